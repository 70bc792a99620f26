/*
 * Shows one row of Fotografie with its picture and stores a picture chosen from a file in its
 * place. The base form's DataSource drives the display: each relevant change report reloads the
 * picture, whose size then sets the size of the control in the scroll box. Saving a new row goes
 * through postCurrentRecord, which hands numbering to the key helper, while beforePostAction
 * numbers an insert that is posted outside it. The flag m_numbering keeps these two from both
 * giving a number to the same row.
 */
#include "domain/persons/F_Fotografie.h"

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DBUtils.h"
#include "domain/persons/FotografieDB.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Image.h"

#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("Fotografie");

} // namespace

TFotografieFormular::TFotografieFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Fotografie (obrázek)"));
    HelpContext = 1940;
    BorderStyle = bsSizeable;

    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(6, 4, 6, 4);
    HeaderText = new TDBText(HeaderPanel);
    HeaderText->setObjectName(QStringLiteral("HeaderText"));
    HeaderText->setDataSource(DataSource);
    HeaderText->setDataField(QStringLiteral("popis"));
    QFont bold = HeaderText->font();
    bold.setBold(true);
    HeaderText->setFont(bold);
    header->addWidget(HeaderText, 1);

    auto* layout = new QVBoxLayout(DataPanel);
    auto* fields = new QFormLayout;
    DBEdit_id = new TDBEdit(DataPanel);
    DBEdit_id->setObjectName(QStringLiteral("DBEdit_id"));
    DBEdit_id->setDataSource(DataSource);
    DBEdit_id->setDataField(QStringLiteral("id"));
    // The id comes from the numbering code at posting, so the user cannot type one.
    DBEdit_id->setReadOnly(true);
    DBEdit_typ = new TDBEdit(DataPanel);
    DBEdit_typ->setObjectName(QStringLiteral("DBEdit_typ"));
    DBEdit_typ->setDataSource(DataSource);
    DBEdit_typ->setDataField(QStringLiteral("typ"));
    DBEdit_typ->setReadOnly(true);
    DBEdit_popis = new TDBEdit(DataPanel);
    DBEdit_popis->setObjectName(QStringLiteral("DBEdit_popis"));
    DBEdit_popis->setDataSource(DataSource);
    DBEdit_popis->setDataField(QStringLiteral("popis"));
    fields->addRow(QStringLiteral("Id"), DBEdit_id);
    fields->addRow(QStringLiteral("Typ"), DBEdit_typ);
    fields->addRow(QStringLiteral("Popis"), DBEdit_popis);
    layout->addLayout(fields);

    ScrollBox = new QScrollArea(DataPanel);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setAlignment(Qt::AlignCenter);
    // The scroll box must leave the control's size alone, because the pictureChanged handler below
    // sets it. A 2000 x 1500 picture makes a 2000 x 1500 control, and the box scrolls over it.
    ScrollBox->setWidgetResizable(false);
    Image = new TImage;
    Image->setObjectName(QStringLiteral("Image"));
    Image->setCenter(true);
    Image->setProportional(true);
    // Double clicks on the picture reach ImageDblClick through this filter and eventFilter.
    Image->installEventFilter(this);
    ScrollBox->setWidget(Image);
    layout->addWidget(ScrollBox, 1);
    // The control takes the picture's size, so that the scroll box shows it whole.
    connect(Image, &TImage::pictureChanged, this, [this] {
        if (Image->Picture().isEmpty())
            Image->resize(0, 0);
        else
            Image->resize(Image->Picture().width(), Image->Picture().height());
    });

    m_dataChangeHandler
        = DataSource->OnDataChange.add([this](TDataSource&, TField* field) { DataSourceDataChange(field); });
}

TFotografieFormular::~TFotografieFormular()
{
    // The handler captures this form, so it must leave the source's list before the form's own
    // part is gone. A value of -1 means that none was added.
    if (m_dataChangeHandler >= 0)
        DataSource->OnDataChange.remove(m_dataChangeHandler);
}

// Numbers an inserted row just before it is posted. While m_numbering is set the id already holds
// the helper's number, and taking another here would overwrite it. Edited rows keep their id.
void TFotografieFormular::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || ds->State() != dsInsert || m_numbering)
        return;
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* connection = dm ? dm->Connection.get() : ds->Connection();
    ds->FieldByName(QStringLiteral("id"))
        .setAsInteger(getNextRecordSerialNumber(*connection, kTable, QStringLiteral("id")));
}

void TFotografieFormular::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* connection = ds ? (dm && dm->Connection ? dm->Connection.get() : ds->Connection()) : nullptr;
    if (!ds || ds->State() != dsInsert || !connection) {
        TAbstractBrowserHeaderForm::postCurrentRecord();
        return;
    }
    // Two writers storing new pictures at once must not take the same number:
    // the number is taken and the row stored in one transaction, and taken
    // again when another writer stored it first.
    m_numbering = true;
    try {
        // The helper may call this body more than once, so each run sets the id afresh. It calls
        // the base class's post, since calling this override would start the numbering again.
        InsertWithNextSerialNumber(*connection, kTable, QStringLiteral("id"), QString(), [&](int number) {
            ds->FieldByName(QStringLiteral("id")).setAsInteger(number);
            TAbstractBrowserHeaderForm::postCurrentRecord();
        });
    } catch (...) {
        // The flag must fall on failure too, or the next insert posted outside this method would
        // get no number from beforePostAction.
        m_numbering = false;
        throw;
    }
    m_numbering = false;
}

void TFotografieFormular::ImageDblClick()
{
    // The right is tested before the file dialog opens, so a user without it is not asked for a
    // file first.
    TAbstractDataModule* dm = MainDataModule();
    if (dm && dm->security && !dm->security->getRightTableEdit(kTable))
        throw Exception(Format(QStringLiteral("Na editaci záznamů v tabulce: \"%s\" nemáte právo!"),
            { dm->structure ? dm->structure->getTableTitle(kTable) : kTable }));
    TPicture picture;
    if (!ChoosePictureFile(this, QStringLiteral("Obrázek"), picture))
        return;
    TCustomADODataSet* ds = mainDataSet();
    TImage chosen;
    chosen.setPicture(picture);
    // Stored first: a kind that cannot be stored leaves the shown picture.
    SaveImageToDataSet(*ds, &chosen, false);
    Image->setPicture(picture);
}

// A null field means that the whole record changed, as after a scroll. A change of one named field
// reloads the picture only for foto, so typing in popis does not read the picture again.
void TFotografieFormular::DataSourceDataChange(TField* field)
{
    if (field && field->FieldName().compare(QLatin1String("foto"), Qt::CaseInsensitive) != 0)
        return;
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active()) {
        Image->clearPicture();
        return;
    }
    try {
        LoadImageFromDataSet(*ds, Image);
    } catch (const std::exception& e) {
        // A picture that cannot be read is reported here, and the error does not travel on into
        // the data source that called.
        ShowExceptionMessage(e);
    }
}

bool TFotografieFormular::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image && event->type() == QEvent::MouseButtonDblClick) {
        try {
            ImageDblClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
        return true;
    }
    return TAbstractBrowserHeaderForm::eventFilter(watched, event);
}
