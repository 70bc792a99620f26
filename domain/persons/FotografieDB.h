#pragma once

// Pictures of persons and meals in the table Fotografie, one picture a row:
// storing, loading and deleting rows, a person's photo, and the move of the
// older person photos out of FotkaOsoby.

#include "foundation/Exceptions.h"

#include <QString>

#include <memory>

class IBlobField;
class TADOConnection;
class TADOQuery;
class TCustomADODataSet;
class TGConfigurationContainer;
class TImage;
class TPicture;
class QWidget;

REFEKTA_DECLARE_EXCEPTION(EFotografieException, Exception)

// The kind names of the column typ, in the order a picture is tested.
QString FotografieTypOf(const TPicture& picture);

// Writes typ and foto of the current row; false, and the row untouched, when
// there is no picture. A kind that cannot be stored raises before the row
// is put into edit state.
bool SavePictureToDataSet(TCustomADODataSet& dataSet, const TPicture* picture, bool post);
// The row id in edit state, or a new row with the next number; popis set.
std::unique_ptr<TADOQuery> OpenFotografieRow(TADOConnection& connection, const QString& description, int id);
// The row's id, 0 when nothing was stored (the row keeps its description).
int SavePictureToDatabase(TADOConnection& connection, const QString& description, const TPicture* picture, int id);
int SaveCCFPictureToDatabase(
    TADOConnection& connection, const QString& description, TGConfigurationContainer* container);
int SaveCCFBlobPictureToDatabase(TADOConnection& connection, const QString& description, IBlobField& field);
void LoadPictureFromDataSet(const TCustomADODataSet& dataSet, TPicture* picture);
void LoadPictureFromDatabase(TADOConnection& connection, int id, TPicture* picture);
void DeletePictureFromDatabase(TADOConnection& connection, int id);
void ConvertFotkaOsobyToFotografie(TADOConnection& connection);

// Asks for a picture file under the caption and reads it into picture; false
// when the choice was cancelled, a raise when the file holds no picture
// that can be read.
bool ChoosePictureFile(QWidget* owner, const QString& caption, TPicture& picture);

// The same over an image control's picture; a missing control is a missing
// picture. Loading into a control shows the picture (or none, when the row
// has none or reading it failed).
bool SaveImageToDataSet(TCustomADODataSet& dataSet, const TImage* image, bool post);
int SaveImageControlToDatabase(TADOConnection& connection, const QString& description, const TImage* image, int id);
void LoadImageFromDataSet(const TCustomADODataSet& dataSet, TImage* image);
void LoadImageControlFromDatabase(TADOConnection& connection, int id, TImage* image);

// A person dataset has idFotografie, prijmeni and jmeno.
void StorePersonPicture(TCustomADODataSet& person, const TPicture* picture);
void DeletePersonPicture(TCustomADODataSet& person);
void LoadPersonPictureByRC(TADOConnection& connection, const QString& RC, TPicture* picture);
void LoadPersonPictureByRC(TADOConnection& connection, const QString& RC, TImage* image);
