/*
 * Edits one meal type: its code-list fields, prices, font colour with a sample text, and icon. The
 * bound edits and check boxes are tied to their fields through DataSource, while the colour box
 * and the image are kept in step by hand. Record changes reach them through followRecord and
 * loadIcon; the user's choices go back through ColorBoxChange and storeIcon. A chosen colour stays
 * in the open record until it is posted, whereas an icon change posts the record at once.
 */
#include "domain/ordering/ui/F_TypDennihoJidla.h"

#include "database/DBSecurity.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "domain/persons/FotografieDB.h"
#include "domain/persons/divisions/CodeListLookups.h"
#include "foundation/Exceptions.h"
#include "foundation/Picture.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ColorBox.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Image.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

using mealsui::RunGuarded;

// When not empty, storeIcon takes this text as the reason of a failure and does not try to write
// the bitmap, so its error branch can be reached on demand.
QString TForm_TypDennihoJidla::IconWriteFailureForTests;

namespace {

const QString kIkona = QStringLiteral("ikona");
const QString kBarvaFont = QStringLiteral("BarvaFont");
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0x000000;

// Only the first line is translated here. The second may be a file name, which must stay as it is,
// so callers translate it themselves where needed.
QString lines(const QString& first, const QString& second)
{
    return _(first) + QStringLiteral("\r\n") + second;
}

} // namespace

TForm_TypDennihoJidla::TForm_TypDennihoJidla(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Typ denního jídla"));
    TDataSource* s = DataSource;
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    DBEditKod = AddCodeListEdit(grid, row, s, "DBEditKod", QStringLiteral("Kod"), QStringLiteral("Kód"));
    DBEditPopis = AddCodeListEdit(grid, row, s, "DBEditPopis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    DBEditPoradi = AddCodeListEdit(grid, row, s, "DBEditPoradi", QStringLiteral("Poradi"), QStringLiteral("Pořadí"));
    DBEditPocatecniCisloNabidky = AddCodeListEdit(grid, row, s, "DBEditPocatecniCisloNabidky",
        QStringLiteral("pocatecniCisloNabidky"), QStringLiteral("Počáteční číslo nabídky"));
    DBEditPocetPolozekJidelnicku = AddCodeListEdit(grid, row, s, "DBEditPocetPolozekJidelnicku",
        QStringLiteral("pocetPolozekJidelnicku"), QStringLiteral("Počet položek v jídelníčku"));
    DBEditPoradiProDotaci = AddCodeListEdit(
        grid, row, s, "DBEditPoradiProDotaci", QStringLiteral("poradiProDotaci"), QStringLiteral("Pořadí pro dotaci"));
    DBEditKonecPrimeBurzy = AddCodeListEdit(grid, row, s, "DBEditKonecPrimeBurzy", QStringLiteral("KonecPrimeBurzy"),
        QStringLiteral("Konec přímé burzy [min]"));
    DBEditKonecBurzy = AddCodeListEdit(
        grid, row, s, "DBEditKonecBurzy", QStringLiteral("KonecBurzy"), QStringLiteral("Konec burzy [min]"));
    // Captures row by reference, so each check box moves the following controls one grid line
    // down.
    auto check = [&](const char* name, const QString& field, const QString& caption) {
        auto* box = mealsui::BoundCheckBox(DataPanel, s, name, field, caption);
        grid->addWidget(box, row++, 1);
        return box;
    };
    DBCheckBoxImplicNabizet = check("DBCheckBoxImplicNabizet", QStringLiteral("ImplicNabizetProObjednani"),
        QStringLiteral("Implicitně nabízet pro objednání"));
    DBCheckBoxObjednavkyNepovoleny = check("DBCheckBoxObjednavkyNepovoleny", QStringLiteral("ObjednavkyNepovoleny"),
        QStringLiteral("Objednávky nepovoleny"));

    auto* priceCaption = new QLabel(QStringLiteral("Cena jídla"), DataPanel);
    priceCaption->setObjectName(QStringLiteral("LabelCena"));
    grid->addWidget(priceCaption, row, 0);
    auto* prices = new QHBoxLayout;
    static const char norms[] = "ABCDE";
    // Index 0 to 4 stands for the letters A to E, in the object names and in the field names
    // alike: i = 2 gives DBEditCenaC bound to cenaJidla_C.
    for (int i = 0; i < 5; ++i) {
        const QString letter = QString(QLatin1Char(norms[i]));
        LabelNorma[i] = new QLabel(letter, DataPanel);
        LabelNorma[i]->setObjectName(QStringLiteral("LabelNorma") + letter);
        DBEditCena[i] = new TDBEdit(DataPanel);
        DBEditCena[i]->setObjectName(QStringLiteral("DBEditCena") + letter);
        DBEditCena[i]->setDataSource(s);
        DBEditCena[i]->setDataField(QStringLiteral("cenaJidla_") + letter);
        DBEditCena[i]->setMaximumWidth(80);
        prices->addWidget(LabelNorma[i]);
        prices->addWidget(DBEditCena[i]);
    }
    prices->addStretch(1);
    grid->addLayout(prices, row++, 1);
    const bool norms5 = mealsui::PortionNormsUsed();
    // Without portion norms a single price remains: all the letters and the edits B to E are
    // hidden, and the edit for cenaJidla_A stands alone beside its caption.
    for (int i = 0; i < 5; ++i) {
        LabelNorma[i]->setVisible(norms5);
        if (i > 0)
            DBEditCena[i]->setVisible(norms5);
    }

    auto* colorCaption = new QLabel(QStringLiteral("Barva písma"), DataPanel);
    grid->addWidget(colorCaption, row, 0);
    auto* colorLine = new QHBoxLayout;
    ColorBoxBarvaFont = new TColorBox(DataPanel);
    ColorBoxBarvaFont->setObjectName(QStringLiteral("ColorBoxBarvaFont"));
    colorLine->addWidget(ColorBoxBarvaFont);
    LabelUkazka = new QLabel(QStringLiteral("Ukázkový text barevné kombinace"), DataPanel);
    LabelUkazka->setObjectName(QStringLiteral("LabelUkazka"));
    LabelUkazka->setAutoFillBackground(true);
    LabelUkazka->setMargin(3);
    colorLine->addWidget(LabelUkazka, 1);
    grid->addLayout(colorLine, row++, 1);
    connect(ColorBoxBarvaFont, &TColorBox::Change, this, [this] { RunGuarded([this] { ColorBoxChange(); }); });

    auto* iconCaption = new QLabel(QStringLiteral("Ikona (32×32)"), DataPanel);
    grid->addWidget(iconCaption, row, 0, Qt::AlignTop);
    ImageIkona = new TImage(DataPanel);
    ImageIkona->setObjectName(QStringLiteral("ImageIkona"));
    // Leaves 4 pixels on each side of a centred 32×32 icon.
    ImageIkona->setFixedSize(40, 40);
    ImageIkona->setCenter(true);
    ImageIkona->setFrameShape(QFrame::StyledPanel);
    ImageIkona->setContextMenuPolicy(Qt::CustomContextMenu);
    ImageIkona->installEventFilter(this);
    grid->addWidget(ImageIkona, row++, 1, Qt::AlignLeft);
    // row now points past the last control, so this empty line takes the spare height and the
    // controls stay together at the top.
    grid->setRowStretch(row, 1);

    PopupMenuIkona = new QMenu(this);
    // The slot runs long after this call has ended, so it holds its own copy of the member pointer
    // instead of a reference to the parameter.
    auto action = [this](const char* name, const QString& caption, void (TForm_TypDennihoJidla::*run)()) {
        auto* a = PopupMenuIkona->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] { RunGuarded([this, run] { (this->*run)(); }); });
        return a;
    };
    A_NactiIkonu = action("A_NactiIkonu", QStringLiteral("Načíst ikonu"), &TForm_TypDennihoJidla::A_NactiIkonuExecute);
    A_UlozIkonu = action("A_UlozIkonu", QStringLiteral("Uložit ikonu"), &TForm_TypDennihoJidla::A_UlozIkonuExecute);
    A_SmazIkonu = action("A_SmazIkonu", QStringLiteral("Smazat ikonu"), &TForm_TypDennihoJidla::A_SmazIkonuExecute);
    // The signal gives a position inside the image, but popup expects screen coordinates.
    connect(ImageIkona, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopupMenuIkona->popup(ImageIkona->mapToGlobal(at)); });

    // A null field means that the record as a whole may have changed; a change of one field
    // refreshes only the colour and does not decode the icon again. While the form is hidden the
    // icon is skipped, and FormShow loads it.
    m_recordHandler = DataSource->OnDataChange.add([this](TDataSource&, TField* field) {
        followRecord();
        if (!field && isVisible())
            loadIcon();
    });
}

TForm_TypDennihoJidla::~TForm_TypDennihoJidla()
{
    // The handler captures this form, so it must be unregistered before the form's controls go
    // away.
    DataSource->OnDataChange.remove(m_recordHandler);
}

void TForm_TypDennihoJidla::FormShow()
{
    TAbstractBrowserForm::FormShow();
    followRecord();
    loadIcon();
}

// A double click on the image is a shortcut for loading an icon. Returning true ends the event
// here, so the image itself does not get it.
bool TForm_TypDennihoJidla::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ImageIkona && event->type() == QEvent::MouseButtonDblClick) {
        RunGuarded([this] { A_NactiIkonuExecute(); });
        return true;
    }
    return TAbstractBrowserForm::eventFilter(watched, event);
}

// Gives a new record white background, black font and the offer-for-ordering flag. A field that
// the query does not contain is passed over.
void TForm_TypDennihoJidla::onNewRecordAction()
{
    TAbstractBrowserForm::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    auto preset = [ds](const char* name, int value) {
        if (TField* f = ds->FindField(QString::fromLatin1(name)))
            f->setAsInteger(value);
    };
    preset("BarvaPozadi", kWhite);
    preset("BarvaFont", kBlack);
    preset("ImplicNabizetProObjednani", 1);
}

// Brings the colour box and the sample in line with the record. clNone stands for no usable record
// or a null colour: the box receives it as it is, while the sample falls back to black text on
// white.
void TForm_TypDennihoJidla::followRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    TColor color = clNone;
    // A record being inserted into an empty table must count as well, so an empty set is refused
    // only outside dsInsert.
    if (ds && ds->Active() && (!ds->IsEmpty() || ds->State() == dsInsert)) {
        const TField& f = ds->FieldByName(kBarvaFont);
        if (!f.IsNull())
            color = TColor(f.AsInteger());
    }
    ColorBoxBarvaFont->setSelected(color);
    QPalette pal = LabelUkazka->palette();
    pal.setColor(QPalette::Window, Qt::white);
    const QColor text = WinColorToQColor(color == clNone ? kBlack : color);
    pal.setColor(QPalette::WindowText, text.isValid() ? text : QColor(Qt::black));
    LabelUkazka->setPalette(pal);
}

void TForm_TypDennihoJidla::ColorBoxChange()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    // Read the choice first: putting the record in edit redraws the box
    // from the stored colour.
    const TColor chosen = ColorBoxBarvaFont->Selected();
    // A record already in edit or insert mode is used as it is. In browse mode it has to be opened
    // first, which needs an existing row.
    if (ds->State() == dsBrowse) {
        if (ds->IsEmpty())
            return;
        ds->Edit();
    }
    ds->FieldByName(kBarvaFont).setAsInteger(chosen);
    followRecord();
}

void TForm_TypDennihoJidla::loadIcon()
{
    TCustomADODataSet* ds = mainDataSet();
    // Clearing comes first, so that no early return below leaves the icon of the previous record
    // on display.
    ImageIkona->clearPicture();
    if (!ds || !ds->Active() || (ds->IsEmpty() && ds->State() != dsInsert))
        return;
    const TField& f = ds->FieldByName(kIkona);
    if (f.IsNull())
        return;
    const QByteArray bytes = f.AsBytes();
    if (bytes.isEmpty())
        return;
    TPicture picture;
    // The format is found from the stored bytes themselves. Data of no known kind and data that
    // fail to decode end in the same message, with the image left blank.
    const TPictureKind kind = TPicture::kindOfData(bytes);
    if (kind == pkNone || !picture.loadFromData(kind, bytes)) {
        ErrorMsg(lines(QStringLiteral("Chyba při načítání ikony z databáze."),
            _(QStringLiteral("Uložená data nejsou obrázek, který lze přečíst."))));
        return;
    }
    ImageIkona->setPicture(picture);
}

// Refuses by throwing, so it must stay the first step of its callers: nothing has been posted and
// no file dialog opened when the right is missing.
void TForm_TypDennihoJidla::checkIconRight() const
{
    TAbstractDataModule* dm = MainDataModule();
    if (dm && dm->security && !dm->security->getRightFieldEdit(QStringLiteral("TypDennihoJidla"), kIkona))
        throw Exception(QStringLiteral("Nemáte práva na editaci ikony"));
}

void TForm_TypDennihoJidla::A_NactiIkonuExecute()
{
    checkIconRight();
    // Pending edits are posted before the file dialog opens, so cancelling the choice does not
    // undo them. storeIcon then opens the record again for the icon alone.
    postCurrentRecord();
    TPicture picture;
    if (!ChoosePictureFile(this, QStringLiteral("Ikona typu jídla"), picture))
        return;
    storeIcon(picture);
}

// Exports the picture on display without reading the record again. It changes no data, so the edit
// right is not asked for.
void TForm_TypDennihoJidla::A_UlozIkonuExecute()
{
    const TPicture& picture = ImageIkona->Picture();
    if (picture.isEmpty())
        return;
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.caption = QStringLiteral("Uložit ikonu");
    request.filter = QStringLiteral("Bitmapy (*.bmp)");
    request.defaultExtension = QStringLiteral("bmp");
    request.owner = this;
    const QString fileName = ChooseFileToSave(request);
    if (fileName.isEmpty())
        return;
    TPicture bitmap;
    // Converted whatever kind is displayed, so that the content matches the bmp extension offered
    // in the dialog.
    bitmap.setImage(picture.image(), pkBitmap);
    if (!bitmap.saveToFile(fileName))
        throw Exception(lines(QStringLiteral("Ikonu se nepodařilo uložit do souboru."), fileName));
}

void TForm_TypDennihoJidla::A_SmazIkonuExecute()
{
    checkIconRight();
    postCurrentRecord();
    // An empty picture is the signal for storeIcon to clear the field.
    storeIcon(TPicture());
}

// Common end of loading and deleting: opens the record if needed, sets or clears the icon field
// and posts. Without an active set, or with an empty one in browse mode, it returns without doing
// anything.
void TForm_TypDennihoJidla::storeIcon(const TPicture& picture)
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    if (ds->State() == dsBrowse) {
        if (ds->IsEmpty())
            return;
        ds->Edit();
    }
    TField& f = ds->FieldByName(kIkona);
    if (picture.isEmpty()) {
        f.Clear();
        ImageIkona->clearPicture();
    } else {
        // Stored as a bitmap whatever file it came from.
        TPicture bitmap;
        bitmap.setImage(picture.image(), pkBitmap);
        QByteArray bytes;
        QString reason;
        if (!IconWriteFailureForTests.isEmpty())
            reason = IconWriteFailureForTests;
        else if (!bitmap.saveToData(bytes))
            reason = _(QStringLiteral("Obrázek nelze zapsat jako bitmapu."));
        // The field and the image change together and only when the bitmap was written; after a
        // failure both keep the former icon. The image gets the converted bitmap, so the user sees
        // what was stored.
        if (reason.isEmpty()) {
            f.setAsBytes(bytes);
            ImageIkona->setPicture(bitmap);
        } else {
            ErrorMsg(lines(QStringLiteral("Chyba při ukládání ikony do databáze."), reason));
        }
    }
    postCurrentRecord();
}
