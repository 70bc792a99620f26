/*
 * Lists the people in Osoba, narrowed by a panel of quick filters and, when switched on, by a tree
 * of divisions. The handlers of the filter controls run through guardedHandler, store their value
 * in the configuration container and then refilter. getStaticFilter builds the SQL condition from
 * that container and from the tree's current node, not from the panel's widgets. Nothing is
 * refiltered until initializeBrowser has filled the controls and set m_initialized, and m_loading
 * silences the handlers while code changes the widgets. The tree reads Q_Strom, whose opening
 * first checks the helper table HierarchieRozdeleni.
 */
#include "domain/persons/B_HierarchieOsob.h"

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBSQLUtils.h"
#include "database/DBSecurity.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/AHierarchy.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString HierarchyTable = QStringLiteral("HierarchieRozdeleni");
// The lists below pair up by position: first the type, then the code. KodTypuRozdeleni goes with
// RozdeleniRodice, TypPodrizene and TypNadrazene, and Kod with Rodic, KodPodrizene and
// KodNadrazene. selectedTreeDivision also relies on the code being second here.
const QString TreeKey = QStringLiteral("KodTypuRozdeleni;Kod");
const QString ParentLink = QStringLiteral("RozdeleniRodice;Rodic");
const QString SubordinateKey = QStringLiteral("TypPodrizene;KodPodrizene");
const QString SuperiorKey = QStringLiteral("TypNadrazene;KodNadrazene");

// Asked by checkHierarchyTable when the helper table no longer agrees with the divisions. The text
// warns that the update must not run on several computers at once; nothing in this class enforces
// that.
const QString HierarchyQuestion = QStringLiteral(
    "Tabulku \"hierarchie rozdělení\" je nutno aktualizovat. Zřejmě došlo ke změně (přesunu) některých rozdělení. "
    "Program provede aktualizaci tabulky automaticky. Při větším počtu rozdělení to může chvíli trvat. "
    "\r\n\r\nAktualizace se nesmí provádět na více počítačích najednou! Přejete si provést aktualizaci?");
const QString RegenerateQuestion = QStringLiteral("Opravdu si přejete přegenerovat tabulku s hierarchií rozdělení?"
                                                  "\r\nPři větším počtu rozdělení může operace chvíli trvat.");

TMainDataModule* module()
{
    return MainDM();
}

// Null without a data module, so buildQueries and checkHierarchyTable test the result before using
// it.
TADOConnection* connection()
{
    TMainDataModule* dm = module();
    return dm ? dm->Connection.get() : nullptr;
}

// An empty result means no restriction, and it is also the answer without a data module or its
// security object. Callers must test for it, since an appended "and ()" would be invalid SQL.
QString rowFilterOf(const QString& table)
{
    TMainDataModule* dm = module();
    return dm && dm->security ? dm->security->getTableRestrictionFilter(table) : QString();
}

} // namespace

THierarchieOsobQueries::~THierarchieOsobQueries() = default;

// ---------------------------------------------------------------- construction

THierarchieOsobBrowser::THierarchieOsobBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractHierarchyBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam zaměstnanců"));
    HelpContext = 44170;
    // The queries come first because TreeDataSource is bound to Q_Strom two lines below, and that
    // pointer is null until buildQueries has run.
    buildQueries();
    buildFastFilterPanel();
    TreeDataSource->setDataSet(Q_Strom);
    connect(HierarchyTreeView, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* node, QTreeWidgetItem*) { HierarchyTreeViewChangeHandler(node); });
}

// Closes the queries that feed the combo boxes while the object is still whole. Each Close has its
// own try block, so a failure on one does not keep the others open.
THierarchieOsobBrowser::~THierarchieOsobBrowser()
{
    for (TADOQuery* q : { Q_TypOsoby, Q_TypRozdeleni, Q_Rozdeleni, Q_RozdeleniKod })
        if (q && q->Active()) {
            try {
                q->Close();
            } catch (...) {
                // Nothing may leave a destructor.
            }
        }
}

void THierarchieOsobBrowser::buildQueries()
{
    TADOConnection* c = connection();
    // Creates a query in its owning slot and answers a plain pointer to it, so the Q_ members own
    // nothing and stay valid just as long as the m_ members. Without a connection the query is
    // still created, which lets the rest of the constructor use it.
    auto make = [c](std::unique_ptr<TADOQuery>& slot, const char* name, const QString& sql) {
        slot = std::make_unique<TADOQuery>(QString::fromLatin1(name));
        if (c)
            slot->setConnection(c);
        slot->CursorType = ctStatic;
        slot->SQL().setText(sql);
        return slot.get();
    };
    Q_Osoba = make(m_osoba, "Q_Osoba", QStringLiteral("select Osoba.* from Osoba"));
    Q_Pohlavi = make(m_pohlavi, "Q_Pohlavi", QStringLiteral("select * from S_Pohlavi"));
    Q_Narodnost = make(m_narodnost, "Q_Narodnost", QStringLiteral("select * from Narodnost"));
    Q_Stat = make(m_stat, "Q_Stat", QStringLiteral("select * from Stat"));
    Q_Okres = make(m_okres, "Q_Okres",
        QStringLiteral("select Okres.*, Kraj.Popis as KrajPopis from Okres, Kraj where (Okres.Kraj = Kraj.Kod)"));
    Q_TypOsoby = make(m_typOsoby, "Q_TypOsoby", QStringLiteral("select * from S_TypOsoby order by kod"));
    Q_TypRozdeleni = make(m_typRozdeleni, "Q_TypRozdeleni", QStringLiteral("select kod, popis from TypRozdeleni"));
    Q_Rozdeleni = make(m_rozdeleni, "Q_Rozdeleni", QStringLiteral("select kod, popis from Rozdeleni"));
    Q_RozdeleniKod = make(m_rozdeleniKod, "Q_RozdeleniKod", QStringLiteral("select kod, popis from Rozdeleni"));
    Q_Strom = make(m_strom, "Q_Strom", QStringLiteral("select * from Rozdeleni"));
    // Runs before the tree's rows are read, so that a stale helper table can be rebuilt in time
    // for the tree that is made from them.
    Q_Strom->BeforeOpen += [this](TCustomADODataSet&) { checkHierarchyTable(); };
    // Moving in the tree's dataset changes the division that restricts the list. The tests keep
    // the list from being filtered while the tree is still being built or the controls are being
    // loaded.
    Q_Strom->AfterScroll += [this](TCustomADODataSet&) {
        if (fHierarchyList && fHierarchyCreated && !m_loading)
            refilter();
    };
    // A division added from the tree starts with the type chosen in the panel and today's date of
    // creation, the two columns that getTreeStaticFilter compares.
    Q_Strom->OnNewRecord += [this](TCustomADODataSet& ds) {
        ds.FieldByName(QStringLiteral("KodTypuRozdeleni")).setValue(typRozdeleni());
        ds.FieldByName(QStringLiteral("DatumVytvoreni")).setAsDateTime(Date());
    };
    addPersistentFields();
}

// Creates the fields of Q_Osoba in advance, adds the calculated and looked-up ones and gives them
// their Czech labels. It needs a live connection; without one it adds nothing and m_lookups stays
// empty.
void THierarchieOsobBrowser::addPersistentFields()
{
    TMainDataModule* dm = module();
    if (!dm || !dm->Connection || !dm->Connection->Connected())
        return;
    // The definitions come from an open result: an empty one is enough.
    Q_Osoba->SQL().setText(QStringLiteral("select Osoba.* from Osoba where 1=0"));
    dm->createPersistentFields(*Q_Osoba, false);
    // Back to the full select once the definitions are taken, otherwise the list would stay empty
    // because of the condition 1=0.
    Q_Osoba->SQL().setText(QStringLiteral("select Osoba.* from Osoba"));
    struct Label {
        const char* field;
        const char* label;
    };
    static const Label labels[] = { { "RC", "Rodné číslo" }, { "Jmeno", "Jméno" }, { "Prijmeni", "Příjmení" },
        { "TitulZa", "Titul za" }, { "DatumNarozeni", "Datum narození" }, { "Poznamka", "Poznámka" },
        { "RodneJmeno", "Rodné jméno" }, { "Pohlavi", "Pohlaví" }, { "Narodnost", "Národnost" },
        { "MistoNarozeni", "Místo narození" }, { "OkresNarozeni", "Okres narození" }, { "eMail", "e-mail" },
        { "StatniPrislusnost", "Státní příslušnost (kód)" }, { "PocetDetiProDuchod", "Počet dětí pro důchod" },
        { "PortalisLogin", "Portalis login" }, { "idFotografie", "Id fotografie" },
        { "UzivatelAplikace", "Uživatel aplikace" }, { "UzivatelAD", "Uživatel AD" },
        { "UzivatelAD_Aktivni", "Uživatel AD - aktivní" } };
    // FindField answers null for a column that this database does not have, and such a label is
    // simply passed over. The labels need fromUtf8 for their accents, while the field names are
    // plain ASCII.
    for (const Label& l : labels)
        if (TField* f = Q_Osoba->FindField(QString::fromLatin1(l.field)))
            f->setDisplayLabel(QString::fromUtf8(l.label));
    // Fields without a label of their own show their names.
    for (const char* name : { "Titul", "EPodpis", "Telefon", "Aktivni", "PortalisPassword", "Stredisko",
             "Insert_UserName", "Update_UserName", "Insert_Timestamp", "Update_Timestamp", "VynutitZmenuHesla",
             "PosledniZmenaHesla", "SkupinaPT" })
        if (TField* f = Q_Osoba->FindField(QString::fromLatin1(name)))
            f->setDisplayLabel(QString::fromLatin1(name));
    if (TField* f = Q_Osoba->FindField(QStringLiteral("PortalisPassword")))
        f->Visible = false;
    for (int n = 1; n <= 3; ++n)
        if (TField* f = Q_Osoba->FindField(QStringLiteral("uzivatelska%1").arg(n)))
            f->DisplayWidth = 100;

    TField& full = Q_Osoba->AddField(QStringLiteral("PrijmeniAJmeno"), ftString, 65, fkCalculated);
    full.setDisplayLabel(QStringLiteral("Příjmení a jméno"));
    TField& numbers = Q_Osoba->AddField(QStringLiteral("OsobniCislaCalc"), ftString, 100, fkCalculated);
    numbers.Visible = false;
    // Computed for each row from the two stored columns: surname, a space, first name. The handler
    // captures nothing and works on the dataset it is given.
    Q_Osoba->OnCalcFields += [](TCustomADODataSet& ds) {
        ds.FieldByName(QStringLiteral("PrijmeniAJmeno"))
            .setValue(ds.FieldByName(QStringLiteral("Prijmeni")).AsString() + QLatin1Char(' ')
                + ds.FieldByName(QStringLiteral("Jmeno")).AsString());
    };
    // A database without a code list shows the codes without their texts.
    const QStringList tables = dm->Connection->GetTableNames();
    // Compared without regard to case, since the database may report table names in another case
    // than the one written here.
    auto exists
        = [&tables](const char* table) { return tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive); };
    // Adds a text field that takes the person's code in the key column, finds the row of the
    // source with the same Kod and shows its Popis. Sources are also noted in m_lookups, so
    // initializeBrowser opens just those whose tables exist; opening a query on a missing table
    // would fail.
    auto lookup = [this](const char* name, const char* key, TADOQuery* source, int size, const char* label) {
        m_lookups << source;
        TField& f = Q_Osoba->AddField(QString::fromLatin1(name), ftString, size, fkLookup);
        f.setDisplayLabel(QString::fromUtf8(label));
        f.KeyFields = QString::fromLatin1(key);
        f.LookupDataSet = source;
        f.LookupKeyFields = QStringLiteral("Kod");
        f.LookupResultField = QStringLiteral("Popis");
    };
    if (exists("S_Pohlavi"))
        lookup("Pohlavi_Look", "Pohlavi", Q_Pohlavi, 10, "Pohlaví");
    if (exists("Narodnost"))
        lookup("Narodnost_Look", "Narodnost", Q_Narodnost, 40, "Národnost");
    // Both tables are required because Q_Okres joins Okres with Kraj.
    if (exists("Okres") && exists("Kraj"))
        lookup("Okres_Look", "OkresNarozeni", Q_Okres, 40, "Okres narození");
    if (exists("Stat"))
        lookup("StatniPrislusnost_Look", "StatniPrislusnost", Q_Stat, 40, "Státní příslušnost");
}

// Builds the filter controls and connects them, but leaves them empty and unchecked:
// initializeBrowser fills them from the container. Clicked, idClicked and activated report the
// user's action and not a setChecked or setCurrentIndex from code; a date change may also come
// from code, which is where m_loading in guardedHandler matters.
void THierarchieOsobBrowser::buildFastFilterPanel()
{
    PanelFiltr = new QFrame(PanelFastFilter);
    PanelFiltr->setObjectName(QStringLiteral("PanelFiltr"));
    // A widget can have one layout, so a new one is made just when the panel has none yet.
    if (!PanelFastFilter->layout())
        new QHBoxLayout(PanelFastFilter);
    PanelFastFilter->layout()->addWidget(PanelFiltr);
    PanelFastFilter->setVisible(true);
    auto* row = new QHBoxLayout(PanelFiltr);
    row->setContentsMargins(2, 2, 2, 2);

    auto* state = new QFrame(PanelFiltr);
    auto* stateLayout = new QVBoxLayout(state);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    auto radio = [state, stateLayout](const char* name, const QString& text) {
        auto* r = new QRadioButton(text, state);
        r->setObjectName(QString::fromLatin1(name));
        stateLayout->addWidget(r);
        return r;
    };
    RB_Vsichni = radio("RB_Vsichni", QStringLiteral("Všichni"));
    RB_Aktivni = radio("RB_Aktivni", QStringLiteral("Aktivní"));
    RB_Neaktivni = radio("RB_Neaktivni", QStringLiteral("Neaktivní"));
    // The group makes the three buttons exclusive. Its ids 0, 1 and 2 equal the values that
    // RadioGroupClick stores and getStaticFilter switches on.
    auto* group = new QButtonGroup(state);
    group->addButton(RB_Vsichni, 0);
    group->addButton(RB_Aktivni, 1);
    group->addButton(RB_Neaktivni, 2);
    row->addWidget(state);

    // Creates a check box whose click calls the given method through guardedHandler. The box is
    // not placed in a layout here; the caller does that.
    auto check
        = [this](QWidget* parent, const char* name, const QString& text, void (THierarchieOsobBrowser::*handler)()) {
              auto* c = new QCheckBox(text, parent);
              c->setObjectName(QString::fromLatin1(name));
              connect(c, &QCheckBox::clicked, this, [this, handler] { guardedHandler(handler); });
              return c;
          };
    auto* day = new QFrame(PanelFiltr);
    auto* dayLayout = new QVBoxLayout(day);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    QF_KeDni = check(day, "QF_KeDni", QStringLiteral("Ke dni"), &THierarchieOsobBrowser::QF_KeDniClick);
    DateTimePickerDen = new TDateTimePicker(day);
    DateTimePickerDen->setObjectName(QStringLiteral("DateTimePickerDen"));
    CheckBoxAktualniDen = check(
        day, "CheckBoxAktualniDen", QStringLiteral("&Akt. den"), &THierarchieOsobBrowser::CheckBoxAktualniDenClick);
    dayLayout->addWidget(QF_KeDni);
    dayLayout->addWidget(DateTimePickerDen);
    dayLayout->addWidget(CheckBoxAktualniDen);
    row->addWidget(day);

    auto* division = new QFrame(PanelFiltr);
    auto* divisionLayout = new QVBoxLayout(division);
    divisionLayout->setContentsMargins(0, 0, 0, 0);
    auto* typeRow = new QHBoxLayout;
    L_TypRozdeleni = new QLabel(QStringLiteral("&Typ rozdělení"), division);
    DBLCB_TypRozdeleni = new QComboBox(division);
    DBLCB_TypRozdeleni->setObjectName(QStringLiteral("DBLCB_TypRozdeleni"));
    L_TypRozdeleni->setBuddy(DBLCB_TypRozdeleni);
    typeRow->addWidget(L_TypRozdeleni);
    typeRow->addWidget(DBLCB_TypRozdeleni, 1);
    CB_Hierarchie = check(
        division, "CB_Hierarchie", QStringLiteral("Zobrazit hierarchii"), &THierarchieOsobBrowser::CB_HierarchieClick);
    typeRow->addWidget(CB_Hierarchie);
    divisionLayout->addLayout(typeRow);
    // Holds the controls that choose a division without the tree. They share a frame so that
    // CB_HierarchieClick can hide them together when the tree takes over the choice.
    PanelRozdeleni = new QFrame(division);
    PanelRozdeleni->setObjectName(QStringLiteral("PanelRozdeleni"));
    auto* divisionRow = new QHBoxLayout(PanelRozdeleni);
    divisionRow->setContentsMargins(0, 0, 0, 0);
    CB_JenRozdeleni = check(PanelRozdeleni, "CB_JenRozdeleni", QStringLiteral("Jen rozdělení"),
        &THierarchieOsobBrowser::CB_JenRozdeleniClick);
    // Two views of the same divisions: this box shows their descriptions, the next one their
    // codes. Both carry the code as item data, and a choice in one is copied to the other.
    DBLCB_skupina = new QComboBox(PanelRozdeleni);
    DBLCB_skupina->setObjectName(QStringLiteral("DBLCB_skupina"));
    DBLCB_skupina_kod = new QComboBox(PanelRozdeleni);
    DBLCB_skupina_kod->setObjectName(QStringLiteral("DBLCB_skupina_kod"));
    divisionRow->addWidget(CB_JenRozdeleni);
    divisionRow->addWidget(DBLCB_skupina, 1);
    divisionRow->addWidget(DBLCB_skupina_kod);
    divisionLayout->addWidget(PanelRozdeleni);
    CheckBoxPodrizene = check(division, "CheckBoxPodrizene", QStringLiteral("Včetně podřízených rozdělení"),
        &THierarchieOsobBrowser::CheckBoxPodrizeneClick);
    divisionLayout->addWidget(CheckBoxPodrizene);
    row->addWidget(division, 1);

    auto* type = new QFrame(PanelFiltr);
    auto* typeLayout = new QVBoxLayout(type);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    QF_JenTypOsoby
        = check(type, "QF_JenTypOsoby", QStringLiteral("Jen typ osoby"), &THierarchieOsobBrowser::QF_JenTypOsobyClick);
    QF_TypOsoby = new QComboBox(type);
    QF_TypOsoby->setObjectName(QStringLiteral("QF_TypOsoby"));
    typeLayout->addWidget(QF_JenTypOsoby);
    typeLayout->addWidget(QF_TypOsoby);
    row->addWidget(type);

    connect(group, &QButtonGroup::idClicked, this,
        [this](int) { guardedHandler(&THierarchieOsobBrowser::RadioGroupClick); });
    connect(DateTimePickerDen, &TDateTimePicker::dateChanged, this,
        [this](QDate) { guardedHandler(&THierarchieOsobBrowser::DateTimePickerDenChange); });
    connect(DBLCB_TypRozdeleni, QOverload<int>::of(&QComboBox::activated), this,
        [this](int) { guardedHandler(&THierarchieOsobBrowser::DBLCB_TypRozdeleniClick); });
    connect(DBLCB_skupina, QOverload<int>::of(&QComboBox::activated), this,
        [this](int) { guardedHandler(&THierarchieOsobBrowser::DBLCB_skupinaClick); });
    connect(DBLCB_skupina_kod, QOverload<int>::of(&QComboBox::activated), this,
        [this](int) { guardedHandler(&THierarchieOsobBrowser::DBLCB_skupina_kodClick); });
    connect(QF_TypOsoby, QOverload<int>::of(&QComboBox::activated), this,
        [this](int) { guardedHandler(&THierarchieOsobBrowser::QF_TypOsobyClick); });

    A_PregenerovatHierarchii = new QAction(QStringLiteral("Přegenerovat hierarchii"), this);
    A_PregenerovatHierarchii->setObjectName(QStringLiteral("A_PregenerovatHierarchii"));
    A_PregenerovatHierarchii->setToolTip(QStringLiteral("Přegenerovat hierarchii."));
    connect(A_PregenerovatHierarchii, &QAction::triggered, this,
        [this] { guardedHandler(&THierarchieOsobBrowser::A_PregenerovatHierarchiiExecute); });
    auto* regenerate = new QToolButton(TreeActionsPanel);
    regenerate->setDefaultAction(A_PregenerovatHierarchii);
    // Inserted before the panel's last item: with four items the index is 3 and the old last one
    // moves to 4. The cast requires that the panel's layout really is a QHBoxLayout.
    static_cast<QHBoxLayout*>(TreeActionsPanel->layout())
        ->insertWidget(TreeActionsPanel->layout()->count() - 1, regenerate);
}

// Common entry for the signals of the panel. It drops calls made during loading and stops
// exceptions here, because they must not travel through Qt's event delivery. EAbort ends the
// action silently, other standard exceptions are shown to the user.
void THierarchieOsobBrowser::guardedHandler(void (THierarchieOsobBrowser::*handler)())
{
    if (m_loading)
        return;
    try {
        (this->*handler)();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

void THierarchieOsobBrowser::CreateCustom()
{
    TAbstractHierarchyBrowser::CreateCustom();
    A_NewRecordFromCopy->setEnabled(false);
    setEnableDragAndDropFromGrid(false);
    // The stored width came after the tree setting was applied.
    if (zobrazitHierarchii() && HierarchyPanel->width() <= 0) {
        // The width has to be repaired before the tree is created, and the list is filtered last
        // because its condition depends on the tree's current node.
        ensureTreeWidth();
        CreateHierarchyTree();
        refilter();
    }
}

void THierarchieOsobBrowser::ensureTreeWidth()
{
    // A width stored while the tree was hidden is none: the tree would never
    // be filled.
    const QList<int> sizes = TreeSplitter->sizes();
    // Keeps a usable width as it is. Otherwise the tree gets 200 and the list the rest, out of at
    // least 800: sizes 0 and 1000 become 200 and 800, sizes 0 and 0 become 200 and 600. The
    // explicit resize gives the panel a positive width at once, which is what CreateCustom tests.
    if (sizes.size() == 2 && (sizes[0] <= 0 || HierarchyPanel->width() <= 0)) {
        const int total = qMax(sizes[0] + sizes[1], 800);
        TreeSplitter->setSizes({ 200, total - 200 });
        HierarchyPanel->resize(200, HierarchyPanel->height());
    }
}

TCustomADODataSet* THierarchieOsobBrowser::getBrowserDataSet()
{
    return Q_Osoba;
}

TBrowserFormClass THierarchieOsobBrowser::getBrowserFormClass()
{
    // The form is found by its registered name, so this unit does not depend on the form's header.
    return RegisteredBrowserFormClass(QStringLiteral("TFormMP_Osoba"));
}

TBrowserFormClass THierarchieOsobBrowser::getTreeFormClass()
{
    return RegisteredBrowserFormClass(QStringLiteral("TFormMP_Rozdeleni"));
}

// ---------------------------------------------------------------- state

TGConfigurationContainer* THierarchieOsobBrowser::state() const
{
    // The readers below test this for null and then answer their defaults. The click handlers
    // write through it without a test, so they need a container.
    return ccf;
}

int THierarchieOsobBrowser::radioGroupItemIndex() const
{
    return state() ? state()->currentGetIntegerDefault(KeyRadioGroup, 0) : 0;
}

bool THierarchieOsobBrowser::keDni() const
{
    return state() && state()->currentGetBooleanDefault(KeyKeDni, false);
}

bool THierarchieOsobBrowser::aktualniDen() const
{
    // On by default, also without a container. The default has to match the one passed by
    // CheckBoxAktualniDenClick.
    return !state() || state()->currentGetBooleanDefault(KeyAktualniDen, true);
}

// Today, unless the user has turned the current day off and a container exists; then the stored
// day. The time is cut off because the fallback Now() carries one, and the result is compared with
// whole days. Whether the day is used at all is up to keDni.
TDateTime THierarchieOsobBrowser::referenceDay() const
{
    if (aktualniDen() || !state())
        return Date();
    return CutTime(state()->currentGetDateTimeDefault(KeyDen, Now()));
}

bool THierarchieOsobBrowser::jenRozdeleni() const
{
    return state() && state()->currentGetBooleanDefault(KeyJenRozdeleni, false);
}

// The default 7 must stay the same as the one passed in DBLCB_TypRozdeleniClick, or an unsaved
// choice would be read back as another type.
int THierarchieOsobBrowser::typRozdeleni() const
{
    return state() ? state()->currentGetIntegerDefault(KeyTypRozdeleni, 7) : 7;
}

QString THierarchieOsobBrowser::kodRozdeleni() const
{
    return state() ? state()->currentGetStringDefault(KeyRozdeleni, QString()) : QString();
}

bool THierarchieOsobBrowser::jenTypOsoby() const
{
    return state() && state()->currentGetBooleanDefault(KeyJenTypOsoby, false);
}

int THierarchieOsobBrowser::typOsoby() const
{
    return state() ? state()->currentGetIntegerDefault(KeyTypOsoby, 1) : 1;
}

bool THierarchieOsobBrowser::vcetnePodrizenych() const
{
    return !state() || state()->currentGetBooleanDefault(KeyPodrizene, true);
}

bool THierarchieOsobBrowser::zobrazitHierarchii() const
{
    return state() && state()->currentGetBooleanDefault(KeyHierarchie, false);
}

// True when the tree is shown and stands on the extra item added by AddAdditionalHierarchyItems.
// That item has no record behind it, so it is known by its empty keys together with its user data.
// The setting is tested first because the list of items may outlive the hiding of the tree.
bool THierarchieOsobBrowser::nezarazeniSelected() const
{
    if (!zobrazitHierarchii() || !fHierarchyList)
        return false;
    QTreeWidgetItem* node = HierarchyTreeView->currentItem();
    const THierarchyListItem* item = node ? fHierarchyList->GetItemToNode(node) : nullptr;
    return item && item->keys.isEmpty() && item->userdata == NezarazeniUserData;
}

QString THierarchieOsobBrowser::selectedTreeDivision() const
{
    if (!fHierarchyList)
        return {};
    QTreeWidgetItem* node = HierarchyTreeView->currentItem();
    const THierarchyListItem* item = node ? fHierarchyList->GetItemToNode(node) : nullptr;
    // The item's keys are the tree key, type and code: the tree's dataset
    // need not stand on the node's record yet.
    if (!item || item->keys.size() < 2)
        return {};
    // With the keys 7 and "A1" the answer is "A1". The extra item has no keys and has already been
    // answered with an empty string above.
    return item->keys.at(1).toString();
}

// The code of the division that limits the list, empty for no limit. A visible tree takes
// precedence over the combo boxes, whose stored code is then ignored even if "Jen rozdělení" is
// checked. For the extra item the answer is empty too, so getStaticFilter has to ask
// nezarazeniSelected first.
QString THierarchieOsobBrowser::restrictingDivision() const
{
    if (zobrazitHierarchii())
        return nezarazeniSelected() ? QString() : selectedTreeDivision();
    return jenRozdeleni() ? kodRozdeleni() : QString();
}

// Needs the data module. Callers have either checked it already or got the day from periodFirstDay
// or periodLastDay, which throw without one.
QString THierarchieOsobBrowser::dateSQL(TDateTime day) const
{
    return module()->dateToSQLConst(day, false);
}

// Throws instead of answering a made-up day, because a filter built on a wrong period would
// quietly show wrong people.
TDateTime THierarchieOsobBrowser::periodFirstDay() const
{
    TMainDataModule* dm = module();
    if (!dm || !dm->period)
        throw Exception(QStringLiteral("Aktuální období není v tomto programu k dispozici!"));
    return dm->period->firstDay();
}

TDateTime THierarchieOsobBrowser::periodLastDay() const
{
    TMainDataModule* dm = module();
    if (!dm || !dm->period)
        throw Exception(QStringLiteral("Aktuální období není v tomto programu k dispozici!"));
    return dm->period->lastDay();
}

QString THierarchieOsobBrowser::periodFirstSQL() const
{
    return dateSQL(periodFirstDay());
}

QString THierarchieOsobBrowser::periodLastSQL() const
{
    return dateSQL(periodLastDay());
}

// ---------------------------------------------------------------- initialisation

void THierarchieOsobBrowser::initializeBrowser()
{
    TAbstractHierarchyBrowser::initializeBrowser();
    // Without a data module the method ends here with m_initialized still false, so refilter and
    // FormShow leave the list alone.
    TMainDataModule* dm = module();
    if (!dm)
        return;
    // The titles of the user-defined columns come from the settings. Columns that the table lacks
    // among the twenty are skipped.
    if (dm->settings)
        for (int n = 1; n <= 20; ++n)
            if (TField* f = Q_Osoba->FindField(QStringLiteral("uzivatelska%1").arg(n)))
                f->setDisplayLabel(dm->settings->getTitulekUzivPoleOsoby(n));

    QStringList types { QStringLiteral("select kod, popis from TypRozdeleni"),
        QStringLiteral("where ((Kod<>-1) and (Aktivni=1)) ") };
    // Adds the user's row restriction, so the box offers just the types that this user may see.
    if (const QString f = rowFilterOf(QStringLiteral("typRozdeleni")); !f.isEmpty())
        types << QStringLiteral("and (") + f + QStringLiteral(")");
    Q_TypRozdeleni->Close();
    Q_TypRozdeleni->SQL().setText(types.join(QLatin1Char('\n')));
    Q_TypRozdeleni->Open();

    // Both queries select the same divisions and differ in their order, by description for one box
    // and by code for the other. They are not opened here: reloadDivisionCombos supplies the type
    // in :Kod first.
    for (TADOQuery* q : { Q_Rozdeleni, Q_RozdeleniKod }) {
        // Keeps divisions whose life overlaps the current period. For a period of 1 to 31 March,
        // one created in January and cancelled on 5 March is offered, one cancelled on 28 February
        // is not.
        QStringList sql { QStringLiteral("select kod, popis from Rozdeleni"),
            QStringLiteral("where (KodTypuRozdeleni = :Kod)"),
            QStringLiteral("  and (DatumVytvoreni <= ") + periodLastSQL() + QStringLiteral(")"),
            QStringLiteral("  and ((DatumZruseni >= ") + periodFirstSQL()
                + QStringLiteral(") or (DatumZruseni is null))") };
        if (const QString f = rowFilterOf(QStringLiteral("Rozdeleni")); !f.isEmpty())
            sql << QStringLiteral("and (") + f + QStringLiteral(")");
        sql << (q == Q_Rozdeleni ? QStringLiteral("order by Popis") : QStringLiteral("order by kod"));
        q->Close();
        q->SQL().setText(sql.join(QLatin1Char('\n')));
        // Replacing the SQL text renews the parameters, so the type is set after it and before any
        // value is given.
        q->Parameters().ParamByName(QStringLiteral("Kod")).DataType = ftInteger;
    }

    // From here on the controls are set by code, and their handlers must not store values or
    // filter. The local object clears the flag even when a query throws; otherwise the panel would
    // stay deaf.
    m_loading = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { m_loading };
    DBLCB_TypRozdeleni->clear();
    for (Q_TypRozdeleni->First(); !Q_TypRozdeleni->Eof(); Q_TypRozdeleni->Next())
        DBLCB_TypRozdeleni->addItem(Q_TypRozdeleni->FieldByName(QStringLiteral("popis")).AsString(),
            Q_TypRozdeleni->FieldByName(QStringLiteral("kod")).AsInteger());
    setComboCode(DBLCB_TypRozdeleni, typRozdeleni());
    // The boxes must be filled before a code is selected in them, since setComboCode can find only
    // items that are already there.
    reloadDivisionCombos();
    setComboCode(DBLCB_skupina, kodRozdeleni());
    setComboCode(DBLCB_skupina_kod, kodRozdeleni());

    // An unknown stored value falls back to all people, as it does in getStaticFilter.
    switch (radioGroupItemIndex()) {
    case 1:
        RB_Aktivni->setChecked(true);
        break;
    case 2:
        RB_Neaktivni->setChecked(true);
        break;
    default:
        RB_Vsichni->setChecked(true);
    }
    QF_KeDni->setChecked(keDni());
    DateTimePickerDen->setDate(
        state() ? DateOf(state()->currentGetDateTimeDefault(KeyDen, Now())) : QDate::currentDate());
    CheckBoxAktualniDen->setChecked(aktualniDen());
    CB_JenRozdeleni->setChecked(jenRozdeleni());
    QF_JenTypOsoby->setChecked(jenTypOsoby());
    CheckBoxPodrizene->setChecked(vcetnePodrizenych());
    CB_Hierarchie->setChecked(zobrazitHierarchii());

    Q_TypOsoby->Close();
    Q_TypOsoby->Open();
    QF_TypOsoby->clear();
    for (Q_TypOsoby->First(); !Q_TypOsoby->Eof(); Q_TypOsoby->Next())
        QF_TypOsoby->addItem(Q_TypOsoby->FieldByName(QStringLiteral("popis")).AsString(),
            Q_TypOsoby->FieldByName(QStringLiteral("kod")).AsInteger());
    setComboCode(QF_TypOsoby, typOsoby());
    // The looked-up columns of the list read from these queries, so they are opened before the
    // first filtering below.
    for (TADOQuery* q : m_lookups)
        if (!q->Active())
            q->Open();
    // The order matters: refilter does nothing until m_initialized is set, and the tree's events
    // are ignored while m_loading holds. The call that follows shows or hides the tree to match
    // its check box and filters the list for the first time.
    m_initialized = true;
    m_loading = false;
    CB_HierarchieClick();
}

// Fills both division boxes for the chosen type. The former value of m_loading is put back instead
// of false, because initializeBrowser calls this in the middle of its own loading. No item is
// chosen for the caller; it has to follow with setComboCode.
void THierarchieOsobBrowser::reloadDivisionCombos()
{
    const bool loading = m_loading;
    m_loading = true;
    for (auto [q, combo] :
        { std::pair { Q_Rozdeleni, DBLCB_skupina }, std::pair { Q_RozdeleniKod, DBLCB_skupina_kod } }) {
        q->Close();
        q->Parameters().ParamByName(QStringLiteral("Kod")).Value = typRozdeleni();
        q->Open();
        combo->clear();
        for (q->First(); !q->Eof(); q->Next()) {
            const QString code = q->FieldByName(QStringLiteral("kod")).AsString();
            combo->addItem(combo == DBLCB_skupina ? q->FieldByName(QStringLiteral("popis")).AsString() : code, code);
        }
        q->First();
    }
    m_loading = loading;
}

// Selects the item with the given code, comparing as text so that an integer 7 matches an item
// stored as 7 or "7". A code that is not offered leaves the box without a selection. The old
// m_loading is restored so that nested calls keep the outer silence.
void THierarchieOsobBrowser::setComboCode(QComboBox* combo, const QVariant& code)
{
    const bool loading = m_loading;
    m_loading = true;
    int index = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == code.toString()) {
            index = i;
            break;
        }
    combo->setCurrentIndex(index);
    m_loading = loading;
}

// Filters again on showing, but just after initialisation; before it the controls and the period
// conditions are not ready.
void THierarchieOsobBrowser::FormShow()
{
    TAbstractHierarchyBrowser::FormShow();
    if (m_initialized)
        activateCurrentFilter();
}

void THierarchieOsobBrowser::refilter()
{
    if (m_initialized)
        activateCurrentFilter();
}

// The current-day box has a meaning only with "Ke dni" checked, and the date can be picked only if
// the current day is not used instead.
void THierarchieOsobBrowser::updateDayControls()
{
    CheckBoxAktualniDen->setEnabled(QF_KeDni->isChecked());
    DateTimePickerDen->setEnabled(QF_KeDni->isChecked() && !CheckBoxAktualniDen->isChecked());
}

// ---------------------------------------------------------------- handlers

void THierarchieOsobBrowser::CB_HierarchieClick()
{
    const bool show = CB_Hierarchie->isChecked();
    // Stored before anything else, because restrictingDivision and nezarazeniSelected read the
    // setting and not the check box, and the refilter at the end depends on them.
    state()->currentSetBooleanDefault(KeyHierarchie, show, false);
    HierarchyPanel->setVisible(show);
    if (QWidget* handle = TreeSplitter->handle(1))
        handle->setVisible(show);
    PanelRozdeleni->setVisible(!show);
    if (show) {
        // Opening Q_Strom fires its BeforeOpen, so the user may be asked here about updating the
        // helper table. With the tree hidden the query is closed and costs nothing.
        ensureTreeWidth();
        if (!Q_Strom->Active())
            Q_Strom->Open();
    } else if (Q_Strom->Active()) {
        Q_Strom->Close();
    }
    updateDayControls();
    if (show) {
        applyTreeFilter();
        CreateHierarchyTree();
    }
    // After the tree is rebuilt: its first node is the current one.
    refilter();
}

void THierarchieOsobBrowser::HierarchyTreeViewChangeHandler(QTreeWidgetItem* node)
{
    // The hierarchy browser has moved the tree's dataset to the node before;
    // the custom item moves nothing, and a node whose record was current
    // already does not scroll, so the list filters again here.
    if (node && fHierarchyCreated && !m_loading)
        refilter();
}

void THierarchieOsobBrowser::DBLCB_TypRozdeleniClick()
{
    // The box also reports choosing the same type again. Leaving then keeps the chosen division,
    // which would otherwise be reset to the first one.
    const QVariant chosen = DBLCB_TypRozdeleni->currentData();
    if (!chosen.isValid() || chosen.toInt() == typRozdeleni())
        return;
    state()->currentSetIntegerDefault(KeyTypRozdeleni, chosen.toInt(), 7);
    reloadDivisionCombos();
    // The old code belongs to another type, so the first division by description takes its place
    // in both boxes and in the container. A type without divisions stores an empty code, which
    // means no restriction.
    const QString first = DBLCB_skupina->count() > 0 ? DBLCB_skupina->itemData(0).toString() : QString();
    setComboCode(DBLCB_skupina, first);
    setComboCode(DBLCB_skupina_kod, first);
    state()->currentSetStringDefault(KeyRozdeleni, first, QString());
    refilter();
    if (applyTreeFilter() && zobrazitHierarchii())
        CreateHierarchyTree();
    applyWhereAndOrder();
}

// Stores the code and carries it over to the box with codes. The filter uses it just when "Jen
// rozdělení" is checked and the tree is hidden.
void THierarchieOsobBrowser::DBLCB_skupinaClick()
{
    const QString code = DBLCB_skupina->currentData().toString();
    state()->currentSetStringDefault(KeyRozdeleni, code, QString());
    setComboCode(DBLCB_skupina_kod, code);
    refilter();
}

void THierarchieOsobBrowser::DBLCB_skupina_kodClick()
{
    const QString code = DBLCB_skupina_kod->currentData().toString();
    state()->currentSetStringDefault(KeyRozdeleni, code, QString());
    setComboCode(DBLCB_skupina, code);
    refilter();
}

void THierarchieOsobBrowser::RadioGroupClick()
{
    // Anything but the last two buttons counts as 0, all people.
    const int index = RB_Aktivni->isChecked() ? 1 : RB_Neaktivni->isChecked() ? 2 : 0;
    state()->currentSetIntegerDefault(KeyRadioGroup, index, 0);
    refilter();
}

void THierarchieOsobBrowser::QF_KeDniClick()
{
    state()->currentSetBooleanDefault(KeyKeDni, QF_KeDni->isChecked(), false);
    updateDayControls();
    refilter();
}

// The day is stored without a time. It is kept when the current day is switched on, so switching
// that off again returns to the picked day.
void THierarchieOsobBrowser::DateTimePickerDenChange()
{
    state()->currentSetDateTimeDefault(KeyDen,
        EncodeDate(
            DateTimePickerDen->date().year(), DateTimePickerDen->date().month(), DateTimePickerDen->date().day()),
        0);
    refilter();
}

void THierarchieOsobBrowser::CheckBoxAktualniDenClick()
{
    state()->currentSetBooleanDefault(KeyAktualniDen, CheckBoxAktualniDen->isChecked(), true);
    updateDayControls();
    refilter();
}

void THierarchieOsobBrowser::CB_JenRozdeleniClick()
{
    state()->currentSetBooleanDefault(KeyJenRozdeleni, CB_JenRozdeleni->isChecked(), false);
    refilter();
}

void THierarchieOsobBrowser::QF_JenTypOsobyClick()
{
    state()->currentSetBooleanDefault(KeyJenTypOsoby, QF_JenTypOsoby->isChecked(), false);
    refilter();
}

void THierarchieOsobBrowser::QF_TypOsobyClick()
{
    state()->currentSetIntegerDefault(KeyTypOsoby, QF_TypOsoby->currentData().toInt(), 1);
    refilter();
}

void THierarchieOsobBrowser::CheckBoxPodrizeneClick()
{
    state()->currentSetBooleanDefault(KeyPodrizene, CheckBoxPodrizene->isChecked(), true);
    refilter();
}

// ---------------------------------------------------------------- the division hierarchy

bool THierarchieOsobBrowser::hierarchyTableConsistent(TADOConnection* c)
{
    // Takes the same table, keys and links as regenerateHierarchyTable. The two calls must be
    // changed together, or the check would judge by other columns than the rebuild writes.
    return THierarchyList::CheckHierarchy(
        c, QStringLiteral("Rozdeleni"), TreeKey, ParentLink, HierarchyTable, SuperiorKey, SubordinateKey);
}

// The wait cursor lasts as long as the local object, so it ends with the method even when the
// rebuild throws.
void THierarchieOsobBrowser::regenerateHierarchyTable(TADOConnection* c)
{
    TWaitCursor hourglass;
    THierarchyList::RegenerateHierarchy(
        c, QStringLiteral("Rozdeleni"), TreeKey, ParentLink, HierarchyTable, SuperiorKey, SubordinateKey);
}

// Called before each opening of Q_Strom. The remembered refusal is tested ahead of the comparison,
// so a refusal also spares the database that work. It lives in this object, so a new window asks
// again.
void THierarchieOsobBrowser::checkHierarchyTable()
{
    TADOConnection* c = connection();
    // One refusal holds for the window: the tree opens again with each
    // change of type or filter, and would ask each time.
    if (!c || m_hierarchyDeclined || hierarchyTableConsistent(c))
        return;
    if (QuestMsg(HierarchyQuestion, true))
        regenerateHierarchyTable(c);
    else
        m_hierarchyDeclined = true;
}

// A rebuild on the user's request, done without checking whether it is needed. It does not depend
// on an earlier refusal in checkHierarchyTable.
void THierarchieOsobBrowser::A_PregenerovatHierarchiiExecute()
{
    if (!QuestMsg(RegenerateQuestion, false))
        return;
    regenerateHierarchyTable(connection());
}

void THierarchieOsobBrowser::setupHierarchyList(THierarchyList* list)
{
    list->SetFieldNames(QStringLiteral("Popis"), TreeKey, ParentLink);
    list->SetHierarchyTable(connection(), HierarchyTable, SuperiorKey, SubordinateKey);
}

void THierarchieOsobBrowser::AddAdditionalHierarchyItems(THierarchyList* hierarchy)
{
    // The item for people without a division has no database key. Its user data is the mark by
    // which nezarazeniSelected recognises it, and getStaticFilter then asks for a missing
    // assignment.
    hierarchy->AddCustomItem(QStringLiteral("Nezařazení"), NezarazeniUserData);
}

// Limits the tree to the chosen type and to divisions that exist at some time in the current
// period. The three values go into one arg call, which replaces the markers in a single pass, so a
// percent sign inside a value is not taken for a marker.
QString THierarchieOsobBrowser::getTreeStaticFilter()
{
    return QStringLiteral("(KodTypuRozdeleni = %1)\n  and (DatumVytvoreni <= %2)\n"
                          "  and ((DatumZruseni >= %3) or (DatumZruseni is null))")
        .arg(QString::number(typRozdeleni()), periodLastSQL(), periodFirstSQL());
}

// Offers the bounds of the current period to filters under fixed names. It throws when the program
// has no period.
void THierarchieOsobBrowser::setSQLFilterParameters(TGConfigurationContainer* container)
{
    if (!container)
        return;
    container->currentSetDateTime(QStringLiteral("CURRENT_PERIOD_FIRST_DAY"), periodFirstDay(), true);
    container->currentSetDateTime(QStringLiteral("CURRENT_PERIOD_LAST_DAY"), periodLastDay(), true);
}

// ---------------------------------------------------------------- the static filter

QString THierarchieOsobBrowser::getStaticFilter()
{
    TMainDataModule* dm = module();
    if (!dm)
        return {};
    const TDateTime D = referenceDay();
    // X and Y are the last and first day of the span in question. An employment counts if it began
    // by X and has not ended before Y. For March, one from 10 January to 5 March counts; with "Ke
    // dni" on 10 March both bounds are that day and it does not. Only the chosen branch is
    // evaluated, so a day does not need the period here.
    const QString X = keDni() ? dateSQL(D) : periodLastSQL();
    const QString Y = keDni() ? dateSQL(D) : periodFirstSQL();
    const QString typeCondition = jenTypOsoby() ? QStringLiteral(" and (P.Zamestnanec = %1)").arg(typOsoby())
                                                : QStringLiteral(" and (P.Zamestnanec > 0)");
    const QString base = QStringLiteral("select P.RC from PracovniPomer P where (P.RC = Osoba.RC)");
    QString status;
    // Each branch leaves its last "exists(" open on purpose. The type and division conditions
    // below are thus added inside it and speak of the same employment P; the closing bracket comes
    // at the end.
    switch (radioGroupItemIndex()) {
    case 1:
        status = QStringLiteral("exists(") + base + QStringLiteral(" and (P.DatumNastupu <= ") + X
            + QStringLiteral(") and  ((P.DatumUkonceni is null) or (P.DatumUkonceni >= ") + Y + QStringLiteral("))");
        break;
    case 2:
        // Inactive means no employment of the wanted type within the span, but at least one at
        // some time. The type condition stands in both parts: the first closes here, the second
        // receives it below. Someone without any employment is therefore not inactive.
        status = QStringLiteral("(not exists(") + base + QStringLiteral(" and (P.DatumNastupu <= ") + X
            + QStringLiteral(") and ((P.DatumUkonceni is null) or (P.DatumUkonceni >= ") + Y + QStringLiteral("))")
            + typeCondition + QStringLiteral(")) AND exists(") + base;
        break;
    default:
        // All people: those without any employment, or those with one that meets the conditions
        // below. The first part takes no further condition, so people without employment stay
        // listed whatever type or division is chosen.
        status = QStringLiteral("(not exists(") + base + QStringLiteral(")) OR exists(") + base;
    }
    status += typeCondition;

    const int type = typRozdeleni();
    if (nezarazeniSelected()) {
        // Looks for an employment with no assignment to a division of the chosen type in the
        // current period. Person, personal number and starting day tie the assignment to the one
        // employment P, so a person with two employments appears if either is unassigned.
        status += QStringLiteral(" AND NOT EXISTS (SELECT * FROM RozdeleniOsob "
                                 " WHERE RozdeleniOsob.RC = P.RC "
                                 "   AND RozdeleniOsob.OsobniCislo = P.OsobniCislo "
                                 "   AND RozdeleniOsob.DatumNastupu = P.DatumNastupu "
                                 "   AND RozdeleniOsob.KodTypuRozdeleni = ")
            + QString::number(type) + QStringLiteral("   AND (RozdeleniOsob.PlatnostOd <= ") + periodLastSQL()
            + QStringLiteral(")   AND ((RozdeleniOsob.PlatnostDo >= ") + periodFirstSQL()
            + QStringLiteral(") OR (RozdeleniOsob.PlatnostDo IS NULL)))");
    } else if (const QString code = restrictingDivision(); !code.isEmpty()) {
        // The alias P binds the division to the employment selected above. The check box for
        // subordinate divisions decides whether those below the chosen one count too.
        status += QStringLiteral(" and (")
            + dm->FiltrPodleRozdeleni(type, code, true, 0, vcetnePodrizenych(), QStringLiteral("P"), false)
            + QStringLiteral(")");
    }
    // Closes the exists left open by the switch; without it the condition would not be valid SQL.
    // The user's access to groups is then joined as a separate condition on Osoba.
    status += QStringLiteral(")");
    return ConcatenateWherePartsOfSQL(
        { status, dm->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("Osoba"), true) });
}
