/*
 * Builds the two-page form of a location type and handles its picture. Label, picture, buttons and
 * the F5 key all end in the action A_LoadPicture, whose handler asks for a file, checks it and
 * puts its bytes into the Obrazek field of the current record. Loading and clearing change the
 * record without posting it. The second page holds a nested browser that lives from FormShow to
 * FormHide, or to the destructor at the latest.
 */
#include "domain/persons/divisions/F_TypUmisteni.h"

#include "domain/persons/divisions/BI_Umisteni.h"
#include "domain/persons/divisions/CodeListLookups.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/Picture.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

// An entry is a caption and a pattern parted by a bar, and the kinds within a pattern are parted
// by semicolons. Three entries thus make six pieces, and a new entry has to add two.
QString TypUmisteniPictureFilter()
{
    // Everything the "All" entry names that can be read here; a WMF has no
    // reader, so it stays out of the pattern.
    return QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.ico;*.emf|"
                          "Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico");
}

TFormMP_TypUmisteni::TFormMP_TypUmisteni(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Typ umístění"));
    TabSheetForm->HelpContext = 3030;
    PageControl->setTabText(PageControl->indexOf(TabSheetForm), QStringLiteral("Typ umístění"));
    TabSheetPrirazeneObjekty = AddPage(QStringLiteral("Přiřazené objekty"));
    TabSheetPrirazeneObjekty->setObjectName(QStringLiteral("TabSheetPrirazeneObjekty"));
    TabSheetPrirazeneObjekty->HelpContext = 3040;
    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    DBEditKod = AddCodeListEdit(grid, row, DataSource, "DBEditKod", QStringLiteral("Kod"), QStringLiteral("Kód"));
    DBEditPopis
        = AddCodeListEdit(grid, row, DataSource, "DBEditPopis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    DBEditUroven
        = AddCodeListEdit(grid, row, DataSource, "DBEditUroven", QStringLiteral("Uroven"), QStringLiteral("Úroveň"));
    LabelObrazek = new QLabel(QStringLiteral("Obrázek"), TabSheetForm);
    LabelObrazek->setObjectName(QStringLiteral("LabelObrazek"));
    // QLabel has no clicked signal, so the click on the caption is caught in eventFilter.
    LabelObrazek->installEventFilter(this);
    DBImageObrazek = new TDBImage(TabSheetForm);
    DBImageObrazek->setObjectName(QStringLiteral("DBImageObrazek"));
    DBImageObrazek->setDataSource(DataSource);
    DBImageObrazek->setDataField(QStringLiteral("Obrazek"));
    // Key presses go to the widget that has the focus. Without a focus policy that accepts Tab and
    // click, F5 would not reach the filter on the picture.
    DBImageObrazek->setFocusPolicy(Qt::StrongFocus);
    DBImageObrazek->setMinimumSize(64, 64);
    DBImageObrazek->installEventFilter(this);
    grid->addWidget(LabelObrazek, row, 0);
    grid->addWidget(DBImageObrazek, row++, 1);
    A_LoadPicture = new QAction(QStringLiteral("&Načíst obrázek ze souboru"), this);
    A_LoadPicture->setObjectName(QStringLiteral("A_LoadPicture"));
    A_LoadPicture->setToolTip(QStringLiteral("Stiskem F5 načte obrázek ze souboru"));
    A_ClearPicture = new QAction(QStringLiteral("&Smazat obrázek"), this);
    A_ClearPicture->setObjectName(QStringLiteral("A_ClearPicture"));
    A_ClearPicture->setToolTip(QStringLiteral("Smaže obrázek typu umístění"));
    // Qt does not support exceptions leaving a slot. The actions' handlers can throw, for example
    // on an unreadable file, so the error is shown here and goes no further.
    auto guardedRun = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    };
    connect(A_LoadPicture, &QAction::triggered, this,
        [this, guardedRun] { guardedRun([this] { A_LoadPictureExecute(); }); });
    connect(A_ClearPicture, &QAction::triggered, this,
        [this, guardedRun] { guardedRun([this] { A_ClearPictureExecute(); }); });
    auto* load = new QPushButton(A_LoadPicture->text(), TabSheetForm);
    load->setObjectName(QStringLiteral("B_LoadPicture"));
    load->setToolTip(A_LoadPicture->toolTip());
    // The button triggers the action instead of calling the handler, which keeps the guard above
    // in the path.
    connect(load, &QPushButton::clicked, A_LoadPicture, &QAction::trigger);
    auto* clear = new QPushButton(A_ClearPicture->text(), TabSheetForm);
    clear->setObjectName(QStringLiteral("B_ClearPicture"));
    clear->setToolTip(A_ClearPicture->toolTip());
    connect(clear, &QPushButton::clicked, A_ClearPicture, &QAction::trigger);
    grid->addWidget(load, row, 0);
    grid->addWidget(clear, row++, 1);
}

// The nested browser was given a pointer to m_nestedExtra. Members are destroyed after this body,
// so the browser is taken down while that data still exists.
TFormMP_TypUmisteni::~TFormMP_TypUmisteni()
{
    destroyNestedBrowsers(TabSheetPrirazeneObjekty);
}

// Gives false when the dialog was cancelled and throws when the file is no readable picture. In
// both cases the record has not been touched.
bool TFormMP_TypUmisteni::A_LoadPictureExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.caption = QStringLiteral("Vyberte obrázek typu umístění v podporovaném formátu.");
    request.filter = TypUmisteniPictureFilter();
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return false;
    TPicture picture;
    // Checked before the data set is put into edit mode, so a bad file does not leave the record
    // half opened for change.
    if (!picture.loadFromFile(fileName))
        throw Exception(Format(QStringLiteral("Soubor: \"%s\" neobsahuje podporovaný obrázek!"), { fileName }));
    TCustomADODataSet* ds = mainDataSet();
    // A record that is already being edited or inserted keeps its state; only one that is merely
    // shown has to enter edit mode before a field can be written.
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(QStringLiteral("Obrazek")).setAsBytes(picture.sourceBytes());
    return true;
}

// Follows the same steps as loading: edit mode if needed, then the change of the field, with the
// post left to the usual saving of the record.
void TFormMP_TypUmisteni::A_ClearPictureExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(QStringLiteral("Obrazek")).Clear();
}

void TFormMP_TypUmisteni::FormShow()
{
    TAbstractBrowserMultiPageForm::FormShow();
    // The data source has to be set before the call below, which receives the address of this
    // structure. The class list and the list of extra data run in parallel, one entry each.
    m_nestedExtra.dataSource = DataSource;
    createNestedBrowsers(
        { TNestedBrowserClass::of<TCSBI_Umisteni>() }, { &m_nestedExtra }, TabSheetPrirazeneObjekty, false, QString());
    showRecordPage();
}

// Counterpart of FormShow: the browser is destroyed on hiding and made anew on the next showing.
void TFormMP_TypUmisteni::FormHide()
{
    TAbstractBrowserMultiPageForm::FormHide();
    destroyNestedBrowsers(TabSheetPrirazeneObjekty);
}

void TFormMP_TypUmisteni::PageControlChange()
{
    TAbstractBrowserMultiPageForm::PageControlChange();
}

// Three gestures load a picture: releasing the mouse on the caption, double-clicking the picture,
// and F5 while the picture has the focus. The event type is tested before the cast, as only a key
// press is a QKeyEvent. Which mouse button was used is not looked at.
bool TFormMP_TypUmisteni::eventFilter(QObject* watched, QEvent* event)
{
    const bool onPicture = watched == DBImageObrazek;
    const bool run = (watched == LabelObrazek && event->type() == QEvent::MouseButtonRelease)
        || (onPicture && event->type() == QEvent::MouseButtonDblClick)
        || (onPicture && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5);
    if (run) {
        A_LoadPicture->trigger();
        // The event is consumed here, so the picture does not handle the double click or F5
        // itself. Other events go on to the base class.
        return true;
    }
    return TAbstractBrowserMultiPageForm::eventFilter(watched, event);
}
