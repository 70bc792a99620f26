/*
 * Stores pictures as rows of the Fotografie table and reads them back, with the kind kept as a
 * short text in typ and the file bytes in foto. Saving checks the picture first, then updates the
 * row of the given number or inserts one under a new number, which the caller must keep. The
 * person functions hold that number in idFotografie, and the TImage variants wrap the TPicture
 * ones. Unsupported pictures raise EFotografieException, while an empty picture is simply not
 * stored.
 */
#include "domain/persons/FotografieDB.h"

#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/Picture.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Image.h"

#include <array>
#include <utility>

namespace {

const QString kStoreUnsupported
    = QStringLiteral("Chyba při ukládání obrázku do databáze: tento typ obrázku není podporován!");
const QString kLoadUnsupported
    = QStringLiteral("Chyba při načítání obrázku z databáze: tento typ obrázku není podporován!");
const QString kLoadFailed = QStringLiteral("Chyba při načítání obrázku z databáze");
const QString kPersonLoadFailed = QStringLiteral("Chyba při načtení fotografie z databáze!");
const QString kFotkaPicture = QStringLiteral("Fotka_picture");

// The order in which a picture's kind is tested.
const std::array<std::pair<TPictureKind, const char*>, 6> kKinds { {
    { pkBitmap, "BMP" },
    { pkIcon, "ICO" },
    { pkMetafile, "EMF" },
    { pkJpeg, "JPG" },
    { pkGif, "GIF" },
    { pkPng, "PNG" },
} };

// The reverse of FotografieTypOf, tolerant of padding and letter case: " jpg " gives pkJpeg. Text
// outside the table, such as "JPEG", gives pkNone, which the loader turns into an exception.
TPictureKind kindOfTyp(const QString& typ)
{
    for (const auto& [kind, name] : kKinds)
        if (typ.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return kind;
    return pkNone;
}

// The picture's file, checked before any row is touched.
QByteArray storedBytes(const TPicture& picture, QString& typ)
{
    typ = FotografieTypOf(picture);
    QByteArray bytes;
    if (typ.isEmpty() || !picture.saveToData(bytes))
        throw EFotografieException(kStoreUnsupported);
    return bytes;
}

bool hasGraphic(const TPicture* picture)
{
    return picture && !picture->isEmpty();
}

QString personDescription(const TCustomADODataSet& person)
{
    return person.FieldByName(QStringLiteral("prijmeni")).AsString() + QLatin1Char(' ')
        + person.FieldByName(QStringLiteral("jmeno")).AsString();
}

// A dataset already in edit or insert state keeps its pending values; calling Edit is needed only
// from the other states.
void editUnlessEditing(TCustomADODataSet& dataSet)
{
    if (dataSet.State() != dsEdit && dataSet.State() != dsInsert)
        dataSet.Edit();
}

std::unique_ptr<TADOQuery> fotografieQuery(TADOConnection& connection, int id)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(&connection);
    q->SQL().Add(QStringLiteral("SELECT * FROM Fotografie"));
    // Number 0 stands for "no row yet". The impossible condition still opens the query with all
    // its columns, so a row can be appended to it.
    q->SQL().Add(id != 0 ? QStringLiteral("WHERE id = %1").arg(id) : QStringLiteral("WHERE 0 = 1"));
    q->Open();
    return q;
}

} // namespace

QString FotografieTypOf(const TPicture& picture)
{
    for (const auto& [kind, name] : kKinds)
        if (picture.kind() == kind)
            return QString::fromLatin1(name);
    return QString();
}

// Returns false and leaves the dataset alone when there is no picture. With post false the row
// stays in edit state and the caller must post or cancel it.
bool SavePictureToDataSet(TCustomADODataSet& dataSet, const TPicture* picture, bool post)
{
    if (!hasGraphic(picture))
        return false;
    QString typ;
    const QByteArray bytes = storedBytes(*picture, typ);
    editUnlessEditing(dataSet);
    dataSet.FieldByName(QStringLiteral("typ")).setAsString(typ);
    dataSet.FieldByName(QStringLiteral("foto")).setAsBytes(bytes);
    if (post)
        dataSet.Post();
    return true;
}

// The returned query is still in insert or edit state with only the description (and a new row's
// id) filled in. The caller adds the picture, for example with SavePictureToDataSet, and posts.
std::unique_ptr<TADOQuery> OpenFotografieRow(TADOConnection& connection, const QString& description, int id)
{
    std::unique_ptr<TADOQuery> q = fotografieQuery(connection, id);
    if (q->IsEmpty()) {
        // A missing row is never recreated under the asked number.
        q->Append();
        q->FieldByName(QStringLiteral("id"))
            .setAsInteger(getNextRecordSerialNumber(connection, QStringLiteral("Fotografie"), QStringLiteral("id")));
    } else {
        q->Edit();
    }
    q->FieldByName(QStringLiteral("popis")).setAsString(description);
    return q;
}

// Returns the number the picture is stored under, or 0 when there was nothing to store. An
// existing row 7 is updated and 7 comes back; if row 7 is missing, the picture is inserted under a
// new number, so the result may differ from the id passed in.
int SavePictureToDatabase(TADOConnection& connection, const QString& description, const TPicture* picture, int id)
{
    if (!hasGraphic(picture))
        return 0;
    QString typ;
    const QByteArray bytes = storedBytes(*picture, typ);
    std::unique_ptr<TADOQuery> q = fotografieQuery(connection, id);
    if (!q->IsEmpty()) {
        q->Edit();
        q->FieldByName(QStringLiteral("popis")).setAsString(description);
        q->FieldByName(QStringLiteral("typ")).setAsString(typ);
        q->FieldByName(QStringLiteral("foto")).setAsBytes(bytes);
        q->Post();
        return id;
    }
    q->Close();
    // Two writers storing new pictures at once must not take the same number.
    return InsertWithNextSerialNumber(
        connection, QStringLiteral("Fotografie"), QStringLiteral("id"), QString(), [&](int number) {
            connection.Execute(QStringLiteral("INSERT INTO Fotografie (id, typ, popis, foto) VALUES (?, ?, ?, ?)"),
                { number, typ, description, bytes });
        });
}

int SaveCCFPictureToDatabase(
    TADOConnection& connection, const QString& description, TGConfigurationContainer* container)
{
    TPicture picture;
    // A container without the element holds no picture: nothing is stored.
    if (container->currentFindElement(kFotkaPicture))
        container->currentGetBinaryObjectAsPicture(kFotkaPicture, picture);
    // Passing 0 forces a new row, and an untouched empty picture makes the result 0.
    return SavePictureToDatabase(connection, description, &picture, 0);
}

int SaveCCFBlobPictureToDatabase(TADOConnection& connection, const QString& description, IBlobField& field)
{
    if (field.IsNull())
        return 0;
    TGContainerPtr container = TGConfigurationContainer::Create();
    container->loadFromBlobField(&field);
    return SaveCCFPictureToDatabase(connection, description, container.get());
}

void LoadPictureFromDataSet(const TCustomADODataSet& dataSet, TPicture* picture)
{
    if (!picture)
        return;
    // Cleared before any check, so an empty dataset or a null column leaves an empty picture and
    // not the previous one.
    picture->clear();
    if (dataSet.IsEmpty())
        return;
    const TField& foto = dataSet.FieldByName(QStringLiteral("foto"));
    const TField& typ = dataSet.FieldByName(QStringLiteral("typ"));
    if (foto.IsNull() || typ.IsNull())
        return;
    const TPictureKind kind = kindOfTyp(typ.AsString());
    if (kind == pkNone)
        throw EFotografieException(kLoadUnsupported);
    if (!picture->loadFromData(kind, foto.AsBytes())) {
        // A failed decode may leave something behind, so the picture is emptied before the
        // exception leaves.
        picture->clear();
        throw EFotografieException(kLoadFailed);
    }
}

void LoadPictureFromDatabase(TADOConnection& connection, int id, TPicture* picture)
{
    TADOQuery q;
    q.setConnection(&connection);
    q.SQL().setText(QStringLiteral("SELECT * FROM Fotografie WHERE id = %1").arg(id));
    q.Open();
    LoadPictureFromDataSet(q, picture);
}

void DeletePictureFromDatabase(TADOConnection& connection, int id)
{
    connection.Execute(QStringLiteral("DELETE FROM Fotografie WHERE id = %1").arg(id));
}

// Moves each person's picture from FotkaOsoby to Fotografie: insert the new row, link it from
// Osoba, and only then delete the source. A source without a picture gives 0 and is left in place.
// Moved rows are gone from FotkaOsoby, so another run meets only the remaining ones.
void ConvertFotkaOsobyToFotografie(TADOConnection& connection)
{
    TADOQuery q;
    q.setConnection(&connection);
    q.SQL().Add(QStringLiteral("SELECT FotkaOsoby.*, Osoba.Jmeno, Osoba.Prijmeni"));
    q.SQL().Add(QStringLiteral("FROM FotkaOsoby, Osoba"));
    q.SQL().Add(QStringLiteral("WHERE Osoba.RC = FotkaOsoby.RC"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString rc = q.FieldByName(QStringLiteral("RC")).AsString();
        const int id = SaveCCFBlobPictureToDatabase(connection,
            q.FieldByName(QStringLiteral("Prijmeni")).AsString() + QLatin1Char(' ')
                + q.FieldByName(QStringLiteral("Jmeno")).AsString(),
            q.FieldByName(QStringLiteral("fotka")));
        if (id == 0)
            continue;
        connection.Execute(QStringLiteral("UPDATE Osoba SET idFotografie = ? WHERE RC = ?"), { id, rc });
        connection.Execute(QStringLiteral("DELETE FROM FotkaOsoby WHERE RC = ?"), { rc });
    }
}

// The picture is written at once, but the person is edited and posted only when the number
// changes. With idFotografie null and the picture stored as 42, 42 is written to the person;
// replacing picture 42 in place leaves the person record untouched.
void StorePersonPicture(TCustomADODataSet& person, const TPicture* picture)
{
    TField& idField = person.FieldByName(QStringLiteral("idFotografie"));
    const int id = idField.IsNull() ? 0 : idField.AsInteger();
    const int stored = SavePictureToDatabase(*person.Connection(), personDescription(person), picture, id);
    if (stored != 0 && stored != id) {
        editUnlessEditing(person);
        idField.setAsInteger(stored);
        person.Post();
    }
}

void DeletePersonPicture(TCustomADODataSet& person)
{
    TField& idField = person.FieldByName(QStringLiteral("idFotografie"));
    const int id = idField.IsNull() ? 0 : idField.AsInteger();
    editUnlessEditing(person);
    // The link is cleared and posted before the row is deleted, so the person does not point to a
    // deleted picture in between.
    idField.setValue(QVariant());
    person.Post();
    DeletePictureFromDatabase(*person.Connection(), id);
}

// A person without a linked picture yields no rows from the join, which gives an empty picture and
// no error. A failure keeps its exception type and gains a context text.
void LoadPersonPictureByRC(TADOConnection& connection, const QString& RC, TPicture* picture)
{
    try {
        TADOQuery q;
        q.setConnection(&connection);
        q.CursorLocation = clUseClient;
        q.SQL().Add(QStringLiteral("SELECT Fotografie.* FROM Osoba, Fotografie"));
        q.SQL().Add(QStringLiteral("WHERE Fotografie.id = Osoba.idFotografie AND Osoba.rc = :rc"));
        q.Parameters().ParamByName(QStringLiteral("rc")).Value = RC;
        q.Open();
        LoadPictureFromDataSet(q, picture);
    } catch (Exception& e) {
        e.prependContext(kPersonLoadFailed);
        throw;
    }
}

// Loads into a local picture first. On failure the control is blanked before the exception goes
// on, so it cannot keep showing a previously loaded person.
void LoadPersonPictureByRC(TADOConnection& connection, const QString& RC, TImage* image)
{
    if (!image)
        return;
    TPicture picture;
    try {
        LoadPersonPictureByRC(connection, RC, &picture);
    } catch (...) {
        image->clearPicture();
        throw;
    }
    image->setPicture(picture);
}

// A missing control is passed on as a null picture, which the called function treats as nothing to
// save.
bool SaveImageToDataSet(TCustomADODataSet& dataSet, const TImage* image, bool post)
{
    return SavePictureToDataSet(dataSet, image ? &image->Picture() : nullptr, post);
}

int SaveImageControlToDatabase(TADOConnection& connection, const QString& description, const TImage* image, int id)
{
    return SavePictureToDatabase(connection, description, image ? &image->Picture() : nullptr, id);
}

void LoadImageFromDataSet(const TCustomADODataSet& dataSet, TImage* image)
{
    if (!image)
        return;
    TPicture picture;
    try {
        LoadPictureFromDataSet(dataSet, &picture);
    } catch (...) {
        image->clearPicture();
        throw;
    }
    image->setPicture(picture);
}

void LoadImageControlFromDatabase(TADOConnection& connection, int id, TImage* image)
{
    if (!image)
        return;
    TPicture picture;
    try {
        LoadPictureFromDatabase(connection, id, &picture);
    } catch (...) {
        image->clearPicture();
        throw;
    }
    image->setPicture(picture);
}

// Returns false when no file was chosen and leaves the picture as it was. The filter also offers
// all files, so an unreadable choice is possible and raises an exception naming the file.
bool ChoosePictureFile(QWidget* owner, const QString& caption, TPicture& picture)
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.caption = caption;
    request.filter = QStringLiteral("Obrázky (*.bmp *.ico *.emf *.jpg *.jpeg *.gif *.png);;Všechny soubory (*.*)");
    request.owner = owner;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return false;
    if (!picture.loadFromFile(fileName))
        throw Exception(Format(QStringLiteral("Soubor: \"%s\" neobsahuje podporovaný obrázek!"), { fileName }));
    return true;
}
