/*
 * Edits one person together with the working relations, photo and dependent lists that belong to
 * them. The person's record comes from the base form's dataset; Q_PPomer follows it by RC, and its
 * source DS_PPomer in turn feeds the header and the pages of the registered classes. Those pages
 * fill only when first selected. A relation's post runs as one transaction across the before-post,
 * after-post and post-error handlers, which share m_ppomerTransaction, m_cascadeRan and
 * m_idAttempts. The destructor takes the nested lists and forms down before the query they read.
 */
#include "domain/persons/F_Osoba.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DBUtils.h"
#include "domain/persons/BI_PracovniPomer.h"
#include "domain/persons/F_OsobaPruvodce.h"
#include "domain/persons/FotografieDB.h"
#include "domain/persons/RefektaGuiUtils.h"
#include "domain/persons/SF_IdMediaOsoby.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/Picture.h"
#include "foundation/ui/GMessags.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Image.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

const QString kPhotoTable = QStringLiteral("Fotografie");

// Null when there is no main module or it is of another class, so callers test the result before
// they read the settings.
TMainDataModule* mainModule()
{
    return dynamic_cast<TMainDataModule*>(MainDataModule());
}

TSecurity* sec()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// Without a known structure the table's own name serves as its title in the messages.
QString tableTitle(const QString& table)
{
    TAbstractDataModule* dm = MainDataModule();
    return dm && dm->structure ? dm->structure->getTableTitle(table) : table;
}

// Turns a field's old value into a date, with 0 for null or anything that is not a valid date. The
// before-post handler relies on 0 meaning "no date" when it compares the old and new end.
TDateTime dateOfVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.canConvert<QDateTime>() && v.toDateTime().isValid())
        return DateTimeFromQDateTime(v.toDateTime());
    return 0;
}

// A page's lists fail in the window's own handlers: the user sees the error.
void shown(const std::function<void()>& handler)
{
    // An EAbort ends the action quietly, and any other standard exception is shown. Neither gets
    // out into the Qt signal that started the handler.
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

// Gives the save dialog's filter and, through extension, the default file extension for the
// picture's kind: pkPng yields "png" with the *.png filter. An unlisted kind clears the extension
// and offers all files.
QString pictureFilter(TPictureKind kind, QString& extension)
{
    switch (kind) {
    case pkJpeg:
        extension = QStringLiteral("jpg");
        return QStringLiteral("JPEG (*.jpg *.jpeg)");
    case pkGif:
        extension = QStringLiteral("gif");
        return QStringLiteral("GIF (*.gif)");
    case pkPng:
        extension = QStringLiteral("png");
        return QStringLiteral("PNG (*.png)");
    case pkBitmap:
        extension = QStringLiteral("bmp");
        return QStringLiteral("Bitmapy (*.bmp)");
    case pkIcon:
        extension = QStringLiteral("ico");
        return QStringLiteral("Ikony (*.ico)");
    default:
        extension.clear();
        return QStringLiteral("Všechny soubory (*.*)");
    }
}

} // namespace

// The order of the entries matters: the constructor makes one sheet for each in this order, and
// the other methods pair entry i with RegisteredPageSheets[i]. The class name also finds the class
// in the registry and forms the widgets' object names.
const QList<TOsobaRegisteredPage>& TFormMP_Osoba::registeredPages()
{
    static const QList<TOsobaRegisteredPage> pages = {
        { QStringLiteral("Způsob platby"), QStringLiteral("ZpusobPlatbyStravneho"),
            QStringLiteral("TPlatbaStravnehoBrowser"), TOsobaRegisteredPage::NestedBrowser, 12810, QString(),
            QString() },
        { QStringLiteral("Stravovací plán"), QStringLiteral("StravovaciPlanOsoby"),
            QStringLiteral("TSForm_StravovaciPlanOsoby"), TOsobaRegisteredPage::ShiftForm, 12820,
            QStringLiteral("StravovaciPlan"), QStringLiteral("Stravovací plán (pro automatické objednávání jídel)") },
        { QStringLiteral("Objednávky jídel"), QStringLiteral("ObjednaneJidlo"),
            QStringLiteral("TCSBI_ObjednaneJidlo_Osoba"), TOsobaRegisteredPage::NestedBrowser, 13100, QString(),
            QString() },
        { QStringLiteral("Pohyby na účtu"), QStringLiteral("PohybNaUctu"), QStringLiteral("TCSBI_PohybNaUctu_Osoba"),
            TOsobaRegisteredPage::NestedBrowser, 13200, QString(), QString() },
        { QStringLiteral("Původní odběry"), QStringLiteral("PuvodniOdber"), QStringLiteral("TCSBI_PuvodniOdber_Osoba"),
            TOsobaRegisteredPage::NestedBrowser, 13300, QString(), QString() },
        { QStringLiteral("Měsíční salda"), QStringLiteral("UcetStravnikaZaObdobi"),
            QStringLiteral("TCSBI_UcetStravnikaZaObdobi"), TOsobaRegisteredPage::NestedBrowser, 13400, QString(),
            QString() },
    };
    return pages;
}

// The order of building is binding. The header binds to DS_PPomer, so the relations' query and
// source come first; the photo actions go into PopupMenuFoto and the focus handler uses
// PanelPPomer, both of which buildMainPage makes.
TFormMP_Osoba::TFormMP_Osoba(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TOsobaCommonFormular(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Strávník"));
    HelpContext = 12400;
    BorderStyle = bsSizeable;

    Q_PPomer = new TADOQuery(QStringLiteral("Q_PPomer"));
    // The smart pointer owns the query, and Q_PPomer is the plain pointer through which the form
    // uses it.
    m_ppomer.reset(Q_PPomer);
    if (TAbstractDataModule* dm = MainDataModule())
        Q_PPomer->setConnection(dm->Connection.get());
    Q_PPomer->SQL().Add(QStringLiteral("select * from PracovniPomer"));
    Q_PPomer->SQL().Add(QStringLiteral("where (RC = :RC)"));
    // The relation entered last comes first, so after opening the header shows the personal number
    // of the newest relation.
    Q_PPomer->SQL().Add(QStringLiteral("order by datumNastupu desc"));
    TParameter& rc = Q_PPomer->Parameters().ParamByName(QStringLiteral("RC"));
    rc.DataType = ftString;
    rc.Size = 15;
    // The person's source supplies the RC parameter from the field of the same name, so the
    // relations follow the person that the form stands on.
    Q_PPomer->setDataSource(DataSource);
    // These four handlers work as a set: the first fills a new row, the second opens the
    // transaction, and the other two end it or let the post try again.
    Q_PPomer->OnNewRecord = [this](TCustomADODataSet& d) { Q_PPomerNewRecord(d); };
    Q_PPomer->BeforePost = [this](TCustomADODataSet& d) { Q_PPomerBeforePost(d); };
    Q_PPomer->AfterPost = [this](TCustomADODataSet& d) { Q_PPomerAfterPost(d); };
    Q_PPomer->OnPostError
        = [this](TCustomADODataSet& d, EDatabaseError& e, TDataAction& action) { Q_PPomerPostError(d, e, action); };
    m_ppomerSource = std::make_unique<TDataSource>(Q_PPomer);
    DS_PPomer = m_ppomerSource.get();
    PPomerExtraData = TBrowserExtraData { nullptr, DS_PPomer, nullptr };

    buildHeader();
    buildMainPage();
    buildUserFieldsPage();

    TabSheetKarty = AddPage(QStringLiteral("ID média"));
    TabSheetKarty->setObjectName(QStringLiteral("TabSheetKarty"));
    TabSheetKarty->HelpContext = 12700;
    // A sheet is made for each entry, even if its class is not registered, so that the indexes of
    // both lists agree. definePages then offers only the registered ones.
    for (const TOsobaRegisteredPage& p : registeredPages()) {
        TTabSheet* sheet = AddPage(p.title);
        sheet->setObjectName(QStringLiteral("TabSheet_") + p.className);
        sheet->HelpContext = p.helpContext;
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        // A page with a caption gets a label and below it a panel for its form. PageControlChange
        // finds that panel by the object name given here, so both places must build the name
        // alike.
        if (!p.caption.isEmpty()) {
            auto* caption = new QLabel(p.caption, sheet);
            layout->addWidget(caption);
            auto* panel = new QFrame(sheet);
            panel->setObjectName(QStringLiteral("Panel_") + p.className);
            layout->addWidget(panel, 1);
        }
        RegisteredPageSheets << sheet;
    }

    // Makes one photo action with its key, its error handling and its place in the photo menu. The
    // handler comes as a member pointer and runs inside shown, so its exceptions end as messages.
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key, const QString& hint,
                      void (TFormMP_Osoba::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // F5, F6 and F8 act only while the focus is in this form or one of its child widgets, so
        // other windows can use the same keys.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (!hint.isEmpty())
            a->setToolTip(hint);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, run] { shown([this, run] { (this->*run)(); }); });
        PopupMenuFoto->addAction(a);
        return a;
    };
    A_NacistFotku = action("A_NacistFotku", QStringLiteral("&Načíst fotku ze souboru"), QKeySequence(Qt::Key_F5),
        QStringLiteral("Stiskem F5 načte fotku ze souboru"), &TFormMP_Osoba::A_NacistFotkuExecute);
    A_UlozitFotku = action("A_UlozitFotku", QStringLiteral("&Uložit fotku do souboru"), QKeySequence(Qt::Key_F6),
        QString(), &TFormMP_Osoba::A_UlozitFotkuExecute);
    A_SmazatFotku = action("A_SmazatFotku", QStringLiteral("&Smazat fotku"), QKeySequence(Qt::Key_F8),
        QStringLiteral("Smaže fotku osoby"), &TFormMP_Osoba::A_SmazatFotkuExecute);

    // The signal reports focus moves in the whole application. Only a move from outside the panel
    // to its inside counts as entering; a step between two widgets in the panel does nothing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) { return w && (w == PanelPPomer || PanelPPomer->isAncestorOf(w)); };
        if (inside(now) && !inside(old))
            shown([this] { PanelPPomerEnter(); });
    });
}

TFormMP_Osoba::~TFormMP_Osoba()
{
    {
        TWaitCursor hourglass;
        // The list in this panel was given Q_PPomer itself as its dataset, so it must be gone
        // before the query is closed below.
        destroyNestedBrowsers(PanelPPomer);
        if (TTabSheet* s = registeredSheet(QStringLiteral("TCSBI_PohybNaUctu_Osoba")))
            destroyNestedBrowsers(s);
        if (TTabSheet* s = registeredSheet(QStringLiteral("TCSBI_UcetStravnikaZaObdobi")))
            destroyNestedBrowsers(s);
    }
    m_placeholder.reset();
    // Every list and form over the working relations goes before the
    // relations' query and source, which are members of this class.
    for (TTabSheet* sheet : RegisteredPageSheets) {
        destroyNestedBrowsers(sheet);
        // PageControlChange puts a shift form into the page's panel, or onto the page itself when
        // it finds no panel. Both places are therefore emptied.
        for (QFrame* panel : sheet->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
            DestroyNestedShiftForms(panel);
        DestroyNestedShiftForms(sheet);
    }
    DestroyNestedShiftForms(TabSheetKarty);
    destroyNestedBrowsers(TabSheetRozdeleni);
    DestroyNestedShiftForms(PanelRozdeleniTyp);
    // The header widgets are children that the base class destroys later than this class's
    // members. Unbound here, they do not hold on to a source that is already deleted.
    DBText_OsobniCislo->setDataSource(nullptr);
    DBGrid_PPomery->setDataSource(nullptr);
    if (Q_PPomer) {
        // The handlers capture this form, so they are removed before Close, which then cannot call
        // back into a half-destroyed object.
        Q_PPomer->OnNewRecord = nullptr;
        Q_PPomer->BeforePost = nullptr;
        Q_PPomer->AfterPost = nullptr;
        Q_PPomer->OnPostError = nullptr;
        Q_PPomer->Close();
        Q_PPomer->setDataSource(nullptr);
    }
}

// The header draws on two sources: the name comes from the person, while the personal number comes
// from the relation on which the grid stands. Selecting another row in the grid therefore changes
// the number shown.
void TFormMP_Osoba::buildHeader()
{
    auto* layout = new QGridLayout(HeaderPanel);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* lOc = new QLabel(QStringLiteral("Os.č."), HeaderPanel);
    DBText_OsobniCislo = new TDBText(HeaderPanel);
    DBText_OsobniCislo->setObjectName(QStringLiteral("DBText_OsobniCislo"));
    DBText_OsobniCislo->setDataSource(DS_PPomer);
    DBText_OsobniCislo->setDataField(QStringLiteral("OsobniCislo"));
    DBText_Jmeno = new TDBText(HeaderPanel);
    DBText_Jmeno->setObjectName(QStringLiteral("DBText_Jmeno"));
    DBText_Jmeno->setDataSource(DataSource);
    DBText_Jmeno->setDataField(QStringLiteral("Jmeno"));
    DBText_Prijmeni = new TDBText(HeaderPanel);
    DBText_Prijmeni->setObjectName(QStringLiteral("DBText_Prijmeni"));
    DBText_Prijmeni->setDataSource(DataSource);
    DBText_Prijmeni->setDataField(QStringLiteral("Prijmeni"));
    ImageHeader = new TImage(HeaderPanel);
    ImageHeader->setObjectName(QStringLiteral("ImageHeader"));
    ImageHeader->setFixedSize(36, 48);
    ImageHeader->setProportional(true);
    ImageHeader->setCenter(true);
    auto* lPP = new QLabel(QStringLiteral("Pracovní poměry"), HeaderPanel);
    DBGrid_PPomery = new TDBGrid(HeaderPanel);
    DBGrid_PPomery->setObjectName(QStringLiteral("DBGrid_PPomery"));
    DBGrid_PPomery->setDataSource(DS_PPomer);
    DBGrid_PPomery->setReadOnly(true);
    DBGrid_PPomery->setOptions(DBGrid_PPomery->Options() | dgRowSelect);
    DBGrid_PPomery->setFixedHeight(64);
    for (const char* f : { "OsobniCislo", "DatumNastupu", "DatumUkonceni", "PoradoveCisloPP" })
        DBGrid_PPomery->Columns().Add()->setFieldName(QString::fromLatin1(f));
    layout->addWidget(ImageHeader, 0, 0, 2, 1);
    layout->addWidget(lOc, 0, 1);
    layout->addWidget(DBText_OsobniCislo, 0, 2);
    layout->addWidget(DBText_Jmeno, 1, 1);
    layout->addWidget(DBText_Prijmeni, 1, 2);
    layout->addWidget(lPP, 0, 3);
    layout->addWidget(DBGrid_PPomery, 1, 3);
    layout->setColumnStretch(3, 1);
}

void TFormMP_Osoba::buildMainPage()
{
    TabSheetForm->setWindowTitle(QStringLiteral("Hlavní údaje"));
    TabSheetForm->HelpContext = 12500;
    auto* layout = new QGridLayout(TabSheetForm);
    auto edit = [this](const char* name, const char* field) {
        auto* e = new TDBEdit(TabSheetForm);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource);
        e->setDataField(QString::fromLatin1(field));
        return e;
    };
    int row = 0;
    // Adds one labelled row and moves the counter on. Seven calls use rows 0 to 6, so the
    // relations' panel below lands in row 7. The photo spans rows 1 to 6 in the third column, so
    // another field here means checking that span too.
    auto put = [&](const QString& label, QWidget* w) {
        layout->addWidget(new QLabel(label, TabSheetForm), row, 0);
        layout->addWidget(w, row, 1);
        ++row;
    };
    put(QStringLiteral("Rodné číslo"), DBEdit_RC = edit("DBEdit_RC", "RC"));
    put(QStringLiteral("Titul"), DBEdit_Titul = edit("DBEdit_Titul", "Titul"));
    put(QStringLiteral("Jméno"), DBEdit_Jmeno = edit("DBEdit_Jmeno", "Jmeno"));
    put(QStringLiteral("Příjmení"), DBEdit_Prijmeni = edit("DBEdit_Prijmeni", "Prijmeni"));
    put(QStringLiteral("Datum narození"), DBEdit_DatumNarozeni = edit("DBEdit_DatumNarozeni", "DatumNarozeni"));
    put(QStringLiteral("Titul za"), DBEdit_TitulZa = edit("DBEdit_TitulZa", "TitulZa"));
    DBMemo_Poznamka = new TDBMemo(TabSheetForm);
    DBMemo_Poznamka->setObjectName(QStringLiteral("DBMemo_Poznamka"));
    DBMemo_Poznamka->setDataSource(DataSource);
    DBMemo_Poznamka->setDataField(QStringLiteral("Poznamka"));
    put(QStringLiteral("Poznámka"), DBMemo_Poznamka);

    L_Foto = new QLabel(QStringLiteral("Fotka (3:4)"), TabSheetForm);
    L_Foto->setObjectName(QStringLiteral("L_Foto"));
    ImageFoto = new TImage(TabSheetForm);
    ImageFoto->setObjectName(QStringLiteral("ImageFoto"));
    // 120 x 160 keeps the 3:4 ratio that the label asks for. A picture of another shape is fitted
    // in without distortion.
    ImageFoto->setFixedSize(120, 160);
    ImageFoto->setProportional(true);
    ImageFoto->setCenter(true);
    ImageFoto->setContextMenuPolicy(Qt::CustomContextMenu);
    ImageFoto->installEventFilter(this);
    // The menu starts empty; the constructor adds the three photo actions after this method
    // returns.
    PopupMenuFoto = new QMenu(this);
    PopupMenuFoto->setObjectName(QStringLiteral("PopupMenuFoto"));
    connect(ImageFoto, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMenuFoto->popup(ImageFoto->mapToGlobal(pos)); });
    layout->addWidget(L_Foto, 0, 2);
    layout->addWidget(ImageFoto, 1, 2, 6, 1);

    PanelPPomer = new QGroupBox(QStringLiteral("Pracovní poměry"), TabSheetForm);
    PanelPPomer->setObjectName(QStringLiteral("PanelPPomer"));
    auto* panelLayout = new QVBoxLayout(PanelPPomer);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelPPomer, row, 0, 1, 3);
    layout->setRowStretch(row, 1);
}

// Builds the nine user fields. The arrays count from 0 and the database fields from 1, so index 0
// belongs to uzivatelska1 and index 8 to uzivatelska9. The labels stay blank until FormShow reads
// their titles from the settings.
void TFormMP_Osoba::buildUserFieldsPage()
{
    TabSheetOstatni = AddPage(QStringLiteral("Ostatní údaje"));
    TabSheetOstatni->setObjectName(QStringLiteral("TabSheetOstatni"));
    TabSheetOstatni->HelpContext = 12600;
    auto* outer = new QVBoxLayout(TabSheetOstatni);
    auto* box = new QGroupBox(QStringLiteral("Ostatní uživatelské údaje"), TabSheetOstatni);
    outer->addWidget(box);
    outer->addStretch(1);
    auto* layout = new QGridLayout(box);
    for (int i = 0; i < 9; ++i) {
        L_Uzivatelska[i] = new QLabel(box);
        L_Uzivatelska[i]->setObjectName(QStringLiteral("L_Uzivatelska%1").arg(i + 1));
        CB_Uzivatelska[i] = new TDBComboBox(box);
        CB_Uzivatelska[i]->setObjectName(QStringLiteral("CB_Uzivatelska%1").arg(i + 1));
        CB_Uzivatelska[i]->setStyle(TDBComboBox::csDropDown);
        CB_Uzivatelska[i]->setDataSource(DataSource);
        CB_Uzivatelska[i]->setDataField(QStringLiteral("uzivatelska%1").arg(i + 1));
        layout->addWidget(L_Uzivatelska[i], i, 0);
        layout->addWidget(CB_Uzivatelska[i], i, 1);
    }
}

void TFormMP_Osoba::CreateCustom()
{
    TOsobaCommonFormular::CreateCustom();
    // The title image's picture when the form is made: the empty frame that
    // stands where a person has no photo.
    m_placeholder = std::make_unique<TPicture>();
    QImage frame(90, 120, QImage::Format_RGB32);
    frame.fill(QColor(205, 216, 228));
    m_placeholder->setImage(frame, pkBitmap);
    // Without the right to read idFotografie, the photo, its label and the header picture are all
    // hidden. With no security object they stay visible.
    const bool photoReadable
        = !sec() || sec()->getRightTableFieldRead(QStringLiteral("Osoba"), QStringLiteral("idFotografie"));
    for (QWidget* w :
        { static_cast<QWidget*>(ImageFoto), static_cast<QWidget*>(L_Foto), static_cast<QWidget*>(ImageHeader) })
        w->setVisible(photoReadable);
}

// Returns a valid reference at any time: the empty static picture serves before CreateCustom has
// made the frame and after the destructor has dropped it.
const TPicture& TFormMP_Osoba::placeholderPicture() const
{
    static const TPicture none;
    return m_placeholder ? *m_placeholder : none;
}

// Finds a page's sheet by class name through the shared index, and returns null for a name that is
// not in the list. The second bound in the loop covers a sheet list that is still shorter than the
// page list.
TTabSheet* TFormMP_Osoba::registeredSheet(const QString& className) const
{
    const QList<TOsobaRegisteredPage>& pages = registeredPages();
    for (int i = 0; i < pages.size() && i < RegisteredPageSheets.size(); ++i)
        if (pages.at(i).className == className)
            return RegisteredPageSheets.at(i);
    return nullptr;
}

// Declares the pages with the table whose right governs each; an empty name ties the page to no
// table. A page whose class is not registered is left out, since PageControlChange would have
// nothing to create on it.
void TFormMP_Osoba::definePages()
{
    AddPageInfo(QStringLiteral("Hlavní údaje"), TabSheetForm, QString(), nullptr);
    AddPageInfo(QStringLiteral("Ostatní údaje"), TabSheetOstatni, QString(), nullptr);
    AddPageInfo(QStringLiteral("ID média"), TabSheetKarty, QStringLiteral("PrirazeniKarty"), nullptr);
    defineDivisionPages();
    const QList<TOsobaRegisteredPage>& pages = registeredPages();
    for (int i = 0; i < pages.size(); ++i)
        if (FrameClassRegistry().isRegistered(pages.at(i).className))
            AddPageInfo(pages.at(i).title, RegisteredPageSheets.at(i), pages.at(i).rightTable, nullptr);
}

// ---------------------------------------------------------------- opening

void TFormMP_Osoba::ZobrazOsobu(QWidget* AOwner, TGConfigurationContainer* ccf, const QString& RC)
{
    // Opens a single person for editing by RC, on a query of its own. An unknown RC raises an
    // exception and no form is made.
    TAbstractDataModule* dm = MainDataModule();
    if (!dm)
        return;
    auto q = std::make_unique<TADOQuery>(QStringLiteral("Q_Osoba"));
    q->setConnection(dm->Connection.get());
    q->SQL().setText(QStringLiteral("select * from Osoba where RC = :RC"));
    TParameter& p = q->Parameters().ParamByName(QStringLiteral("RC"));
    p.DataType = ftString;
    p.Value = RC;
    {
        TWaitCursor hourglass;
        q->Open();
    }
    if (q->IsEmpty())
        throw Exception(QStringLiteral("Osoba se zadaným číslem neexistuje!"));
    // The form works on the query q, which is declared earlier. It is therefore destroyed before
    // q, both on the normal path and when showing it throws.
    std::unique_ptr<TFormMP_Osoba> form(TAbstractBrowserForm::Create<TFormMP_Osoba>(AOwner, ccf, q.get()));
    form->showBrowserForm(bfmEdit);
    form.reset();
}

// The relations are opened before their list is created, because the list takes Q_PPomer as its
// dataset. A query that is already active is not opened again.
void TFormMP_Osoba::FormShow()
{
    TWaitCursor hourglass;
    TOsobaCommonFormular::FormShow();
    if (TCustomADODataSet* person = mainDataSet(); person && person->Active() && !Q_PPomer->Active())
        Q_PPomer->Open();
    createWorkingRelationList();
    loadPhoto();
    if (TMainDataModule* dm = mainModule(); dm && dm->settings)
        for (int i = 0; i < 9; ++i)
            L_Uzivatelska[i]->setText(dm->settings->getTitulekUzivPoleOsoby(i + 1));
    fillUserFieldLists();
}

void TFormMP_Osoba::createWorkingRelationList()
{
    // FormShow may run again for the same form, and a list that already exists is kept.
    if (findFirstNestedBrowser(PanelPPomer))
        return;
    // The list receives the address of this value, so it is kept in a member and not in a local
    // variable.
    m_listExtra = TBrowserExtraData { Q_PPomer, nullptr, nullptr };
    auto* list = qobject_cast<TCSBI_PracovniPomer*>(createNestedBrowsers(
        { TNestedBrowserClass::of<TCSBI_PracovniPomer>() }, { &m_listExtra }, PanelPPomer, false, QString()));
    // The relation's own post runs the cascade, in its transaction.
    if (list)
        list->runsEndDateCascade = false;
}

// Offers the values already stored in each field across all persons, so that the same wording can
// be picked again.
void TFormMP_Osoba::fillUserFieldLists()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        return;
    for (int i = 0; i < 9; ++i)
        FillComboWithDistinctValues(
            *CB_Uzivatelska[i], *dm->Connection, QStringLiteral("Osoba"), QStringLiteral("uzivatelska%1").arg(i + 1));
}

// ---------------------------------------------------------------- record

void TFormMP_Osoba::newRecord()
{
    // Pending edits are stored first, because the wizard works on the same dataset.
    postCurrentRecord();
    // Opened for a new person, the form has nothing to show when the wizard
    // wrote none; opened on a person, it goes on showing that one.
    const bool opening = browserFormInitialOperation == bfNewRecord;
    const int result = runWizard();
    TCustomADODataSet* person = mainDataSet();
    // The form goes on only if the dataset is in browse state and holds a person. When it was
    // opened just for the new person, the wizard must also have ended with OK; otherwise a
    // cancelled wizard leaves the former person on view.
    if ((opening && result != mrOk) || DataSource->State() != dsBrowse || !person || person->IsEmpty()) {
        // While the form is being opened its loop is not entered yet: a
        // close now would leave an empty window behind that holds the modal
        // state, so it ends through the loop.
        if (opening)
            QMetaObject::invokeMethod(this, [this] { done(mrCancel); }, Qt::QueuedConnection);
        else
            close();
        return;
    }
    TWaitCursor hourglass;
    // The wizard may have written relations, so the query is read again. The bookmark must be
    // taken before Close, and it is used only if its row is still there.
    const TBookmark mark = Q_PPomer->Active() ? Q_PPomer->GetBookmark() : TBookmark();
    Q_PPomer->Close();
    Q_PPomer->Open();
    if (!mark.isNull() && Q_PPomer->BookmarkValid(mark))
        Q_PPomer->GotoBookmark(mark);
}

int TFormMP_Osoba::runWizard()
{
    std::unique_ptr<TForm_OsobaPruvodce> wizard(
        TAbstractBrowserForm::Create<TForm_OsobaPruvodce>(this, NeedChildContainer(ccf, WizardClass), mainDataSet()));
    return wizard->showBrowserForm(bfmNew);
}

// Adds a newly stored user value to the combo's list at once, without querying the table again.
// Empty values and those already listed are left out, so no entry appears twice through this path.
void TFormMP_Osoba::afterPostAction()
{
    TOsobaCommonFormular::afterPostAction();
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return;
    for (int i = 0; i < 9; ++i) {
        const TField* f = ds->FindField(QStringLiteral("uzivatelska%1").arg(i + 1));
        if (!f)
            continue;
        const QString value = f->AsString();
        QStringList items = CB_Uzivatelska[i]->Items();
        if (!value.isEmpty() && !items.contains(value)) {
            items << value;
            CB_Uzivatelska[i]->setItems(items);
        }
    }
}

void TFormMP_Osoba::afterScrollAction()
{
    TOsobaCommonFormular::afterScrollAction();
    loadPhoto();
}

// Creates a page's content when the page is first selected, so opening a person does not load
// every list. A later visit finds the existing list or form and leaves it alone.
void TFormMP_Osoba::PageControlChange()
{
    TOsobaCommonFormular::PageControlChange();
    QWidget* page = PageControl->currentWidget();
    // The base class deals with its division pages and returns true when the selected page was one
    // of them.
    if (divisionPageChange())
        return;
    if (page == TabSheetKarty) {
        if (!findFirstNestedShiftForm(TabSheetKarty))
            CreateNestedShiftForm(TShiftFormClass::of<TSForm_IdMediaOsoby>(), DS_PPomer, TabSheetKarty);
        return;
    }
    const QList<TOsobaRegisteredPage>& pages = registeredPages();
    for (int i = 0; i < pages.size(); ++i) {
        if (RegisteredPageSheets.value(i) != page)
            continue;
        const TOsobaRegisteredPage& p = pages.at(i);
        // The two kinds are hosted differently: a shift form goes into the named panel with its
        // own settings container, a list straight onto the page. Both get PPomerExtraData, which
        // carries the relations' source.
        if (p.kind == TOsobaRegisteredPage::ShiftForm) {
            QWidget* panel = page->findChild<QWidget*>(QStringLiteral("Panel_") + p.className);
            if (!panel)
                panel = page;
            if (!findFirstNestedShiftForm(panel))
                CreateRegisteredShiftForm(
                    p.className, this, NeedChildContainer(ccf, p.settingsContext), &PPomerExtraData, panel);
        } else if (!findFirstNestedBrowser(page)) {
            createNestedBrowsers(
                { RegisteredNestedBrowserClass(p.className) }, { &PPomerExtraData }, page, false, QString());
        }
        return;
    }
}

// ---------------------------------------------------------------- working relations

void TFormMP_Osoba::PanelPPomerEnter()
{
    // A person still being edited is stored before the user works with the relations, which find
    // their person by the stored RC.
    TCustomADODataSet* person = mainDataSet();
    if (person && (person->State() == dsEdit || person->State() == dsInsert))
        person->Post();
}

// Gives a new relation its starting values. Without an RC it would belong to nobody, so the
// exception stops it. The ID taken here is provisional: the before-post handler takes a fresh one
// inside the transaction.
void TFormMP_Osoba::Q_PPomerNewRecord(TCustomADODataSet& dataSet)
{
    TCustomADODataSet* person = mainDataSet();
    const QString RC = person ? person->FieldByName(QStringLiteral("RC")).AsString() : QString();
    if (RC.isEmpty())
        throw Exception(QStringLiteral("Nelze vytvořit záznam pracovního poměru, dokuď nebude zadáno RČ zaměstnance."));
    dataSet.FieldByName(QStringLiteral("RC")).setAsString(RC);
    dataSet.FieldByName(QStringLiteral("OsobniCislo")).setAsString(QStringLiteral("1"));
    if (TAbstractDataModule* dm = MainDataModule())
        dataSet.FieldByName(QStringLiteral("ID"))
            .setAsInteger(
                getNextRecordSerialNumber(*dm->Connection, QStringLiteral("PracovniPomer"), QStringLiteral("ID")));
    dataSet.FieldByName(QStringLiteral("DatumNastupu")).setAsDateTime(Date());
    dataSet.FieldByName(QStringLiteral("TypPracovnihoPomeru")).setAsString(QStringLiteral("HPP"));
    dataSet.FieldByName(QStringLiteral("DatumZapisu")).setAsDateTime(Now());
}

// The relation's post is one transaction with its end-date cascade; a new
// relation takes its ID inside it, and again when another writer took the
// number meanwhile. The dataset writes the row itself, so the transaction
// spans this handler, the write and the after-post or post-error handler.
void TFormMP_Osoba::Q_PPomerBeforePost(TCustomADODataSet& dataSet)
{
    if (dataSet.State() != dsEdit && dataSet.State() != dsInsert)
        return;
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        return;
    TADOConnection& c = *dm->Connection;
    TField& end = dataSet.FieldByName(QStringLiteral("DatumUkonceni"));
    // Zero stands for "no end" on both sides. A new relation without an end compares 0 with 0 and
    // starts no cascade; setting, moving or clearing the end makes the two differ.
    const TDateTime oldEnd = dataSet.State() == dsInsert ? 0 : dateOfVariant(end.OldValue());
    const TDateTime newEnd = end.IsNull() ? 0 : end.AsDateTime();
    // The rows of the relation hang on its stored key.
    auto keyText = [&](const char* name) {
        TField& f = dataSet.FieldByName(QString::fromLatin1(name));
        // An edited row may carry a changed key that is not yet stored. If OsobniCislo goes from 1
        // to 2, the dependent rows are still found under 1, so the old value is passed. A new row
        // has no old value and gives the entered one.
        return dataSet.State() == dsInsert ? f.AsString() : f.OldValue().toString();
    };
    const QString RC = keyText("RC");
    const QString OsobniCislo = keyText("OsobniCislo");
    TField& entry = dataSet.FieldByName(QStringLiteral("DatumNastupu"));
    const TDateTime DatumNastupu = dataSet.State() == dsInsert ? entry.AsDateTime() : dateOfVariant(entry.OldValue());

    // The flags are set right after the transaction begins, because the two later handlers act
    // only if m_ppomerTransaction tells them that this one opened it. The attempts start from zero
    // for each post.
    c.BeginTrans();
    m_ppomerTransaction = true;
    m_cascadeRan = false;
    m_idAttempts = 0;
    try {
        if (oldEnd != newEnd) {
            const TMainDataModule* main = mainModule();
            const TRefektaApplicationSettings* s = main ? main->settings.get() : nullptr;
            // The three settings choose whether divisions, the calendar and media end with the
            // relation; without settings all three are off. The result is kept, so that the notice
            // appears only if the steps ran.
            m_cascadeRan = RunEmploymentEndDateSteps(c, RC, OsobniCislo, DatumNastupu, oldEnd, newEnd,
                s && s->UkoncovatRozdeleniDlePP(), s && s->UkoncovatKalendarDlePP(), s && s->UkoncovatIDMediumDlePP());
        }
        if (dataSet.State() == dsInsert)
            dataSet.FieldByName(QStringLiteral("ID"))
                .setAsInteger(getNextRecordSerialNumber(c, QStringLiteral("PracovniPomer"), QStringLiteral("ID")));
    } catch (...) {
        // If the cascade or the numbering fails, the row is not written, so the transaction is
        // closed here. The flag falls first, so that no later handler tries to end it a second
        // time.
        m_ppomerTransaction = false;
        m_cascadeRan = false;
        c.RollbackTrans();
        throw;
    }
}

void TFormMP_Osoba::Q_PPomerAfterPost(TCustomADODataSet&)
{
    // Nothing to commit when the before-post handler returned early, for example without a
    // connection.
    if (!m_ppomerTransaction)
        return;
    m_ppomerTransaction = false;
    TAbstractDataModule* dm = MainDataModule();
    dm->Connection->CommitTrans();
    // The notice comes after the commit, so it is called only for changes that are really stored.
    if (m_cascadeRan) {
        m_cascadeRan = false;
        ShowEmploymentEndDateChanged();
    }
}

void TFormMP_Osoba::Q_PPomerPostError(TCustomADODataSet& dataSet, EDatabaseError& error, TDataAction& action)
{
    if (!m_ppomerTransaction)
        return;
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection& c = *dm->Connection;
    // Only a taken key on an insert is worth another try, since a new ID can cure it. The counter
    // allows 49 retries; the fiftieth failure goes on to the rollback.
    if (dataSet.State() == dsInsert && IsPrimaryKeyViolation(error) && ++m_idAttempts < 50) {
        // The transaction's snapshot may not show the row that took the
        // number (Firebird): the next try moves past the failed number
        // whatever the read says, as the key helper does.
        TField& id = dataSet.FieldByName(QStringLiteral("ID"));
        const int next = getNextRecordSerialNumber(c, QStringLiteral("PracovniPomer"), QStringLiteral("ID"));
        // If ID 120 failed and the table still reports 120 as next, 121 is tried; if it reports
        // 125, that is used. Each retry therefore moves upwards, and the transaction with its
        // cascade stays open meanwhile.
        id.setAsInteger(qMax(next, id.AsInteger() + 1));
        action = daRetry;
        return;
    }
    // The rollback also takes back the cascade's changes, so a relation that was not stored leaves
    // no ended memberships or media behind.
    m_ppomerTransaction = false;
    m_cascadeRan = false;
    c.RollbackTrans();
}

// ---------------------------------------------------------------- photo

void TFormMP_Osoba::showPicture(const TPicture& picture)
{
    // An empty picture is replaced by the grey frame in both places. m_hasPhoto is set from the
    // picture passed in, not from the one shown, so the frame can never be saved to a file as a
    // photo.
    const TPicture& shownPicture = picture.isEmpty() ? placeholderPicture() : picture;
    ImageFoto->setPicture(shownPicture);
    ImageHeader->setPicture(shownPicture);
    m_hasPhoto = !picture.isEmpty();
    A_UlozitFotku->setEnabled(m_hasPhoto);
}

// Reads the photo of the current person. A missing dataset, an empty one, a null id and an id of 0
// all count as no photo and lead to the frame.
void TFormMP_Osoba::loadPhoto()
{
    TCustomADODataSet* person = mainDataSet();
    TAbstractDataModule* dm = MainDataModule();
    TPicture picture;
    if (person && person->Active() && !person->IsEmpty() && dm && dm->Connection) {
        const TField* id = person->FindField(QStringLiteral("idFotografie"));
        if (id && !id->IsNull() && id->AsInteger() != 0) {
            try {
                LoadPictureFromDatabase(*dm->Connection, id->AsInteger(), &picture);
            } catch (const std::exception&) {
                // A photo that cannot be read must not stop scrolling or opening, so it is treated
                // as missing and no message appears.
                picture.clear();
            }
        }
    }
    showPicture(picture);
}

// Replacing a photo needs two rights, one to edit Fotografie and one to change the person's
// reference to it. Both are tested before anything is posted or asked.
void TFormMP_Osoba::A_NacistFotkuExecute()
{
    TSecurity* s = sec();
    if (s && !s->getRightTableEdit(kPhotoTable))
        throw Exception(
            Format(QStringLiteral("Na editaci záznamů v tabulce: \"%s\" nemáte právo!"), { tableTitle(kPhotoTable) }));
    if (s && !s->getRightTableFieldEdit(QStringLiteral("Osoba"), QStringLiteral("IdFotografie")))
        throw Exception(QStringLiteral("Nemáte právo pro změnu fotografie osoby!"));
    // The person's pending edits are stored before the dialog opens, so they stay saved even if
    // the user then chooses no file.
    postCurrentRecord();
    TPicture picture;
    if (!ChoosePictureFile(this, QStringLiteral("Fotka"), picture))
        return;
    TCustomADODataSet* person = mainDataSet();
    // The picture is stored first and shown afterwards, so a failed write leaves the former photo
    // on view.
    StorePersonPicture(*person, &picture);
    showPicture(picture);
}

// Deleting needs the delete right on Fotografie. After a successful deletion an empty picture is
// shown, which brings back the frame and disables the save action.
void TFormMP_Osoba::A_SmazatFotkuExecute()
{
    TSecurity* s = sec();
    if (s && !s->getRightTableDelete(kPhotoTable))
        throw Exception(
            Format(QStringLiteral("Na rušení záznamů v tabulce: \"%s\" nemáte právo!"), { tableTitle(kPhotoTable) }));
    TCustomADODataSet* person = mainDataSet();
    if (!person || person->IsEmpty())
        return;
    DeletePersonPicture(*person);
    showPicture(TPicture());
}

void TFormMP_Osoba::A_UlozitFotkuExecute()
{
    if (!m_hasPhoto)
        return;
    // The picture is taken from the control and not from the database. Its kind selects the
    // filter, so a JPEG is offered as *.jpg.
    const TPicture& picture = ImageFoto->Picture();
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.caption = QStringLiteral("Uložit fotku");
    QString extension;
    request.filter = pictureFilter(picture.kind(), extension);
    request.defaultExtension = extension;
    request.owner = this;
    const QString fileName = ChooseFileToSave(request);
    // An empty name means that the user chose no file, which is not an error.
    if (fileName.isEmpty())
        return;
    if (!picture.saveToFile(fileName))
        throw Exception(Format(QStringLiteral("Fotku nelze uložit do souboru: \"%s\"!"), { fileName }));
}

bool TFormMP_Osoba::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on the photo does the same as F5. Returning true ends the event here; all
    // others go to the base form.
    if (watched == ImageFoto && event->type() == QEvent::MouseButtonDblClick) {
        shown([this] { A_NacistFotkuExecute(); });
        return true;
    }
    return TOsobaCommonFormular::eventFilter(watched, event);
}
