/*
 * Builds and runs the settings dialog: a tree on the left selects one sheet of a stacked widget on
 * the right, and the sheets edit values of the shared settings object and of the directory
 * settings. The constructor creates controls and lookup queries, the first show copies the stored
 * values into the controls, and selecting a node opens the queries its sheet needs. OK copies the
 * controls back and then stores scope by scope, closing the form only when every store succeeded.
 * A node's number links the tree table, the item data and the switch in TVClick(), so a new page
 * needs an entry in each.
 */
#include "client/settings/F_NastaveniAplikace.h"

#include "client/core/ADSettings.h"
#include "client/core/PayrollConnectionString.h"
#include "client/core/SecurityKeys.h"
#include "client/settings/FM_NastaveniExportu.h"
#include "client/settings/FM_NastaveniImportuPP.h"
#include "client/settings/FM_Nastaveni_VyberSloupcu.h"
#include "client/settings/F_NastaveniRozdeleniPP.h"
#include "client/settings/RefektaSettings.h"
#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <functional>
#include <limits>

namespace {

// The id korvaInstalled() looks up in the database; the answer decides which sheet node 3155 shows
// and whether attendance can be ticked when the values are loaded.
const QString KorvaApplicationID = QStringLiteral("KORVA");

// The tree: state index, node text, parent's state index (0 for a root).
struct TreeNode {
    // Kept in the item's Qt::UserRole data and used as the case value in TVClick(). It has to be
    // unique, because nodeOf() returns the first match, and it cannot be 0, which stands for "no
    // parent".
    int state;
    const char* text;
    int parent;
};
// A parent has to stand before its children, because buildTree() looks it up among the items
// already added: 3155 finds 3150 only because that row comes earlier. A parent that is not found
// would turn the node into a root.
const TreeNode kTree[] = {
    { 1000, "Uživatelské nastavení", 0 },
    { 1010, "Vlastnosti formulářů", 1000 },
    { 2000, "Lokální nastavení", 0 },
    { 2010, "Načítání ID média", 2000 },
    { 3000, "Společné nastavení", 0 },
    { 3010, "Pracovní poměry", 3000 },
    { 3012, "Import pracovních poměrů", 3000 },
    { 3013, "Export", 3000 },
    { 3015, "ID média", 3000 },
    { 3018, "Dotace", 3000 },
    { 3120, "Uživatelská pole osob", 3000 },
    { 3130, "Seznam pracovních poměrů", 3000 },
    { 3140, "Refekta", 3000 },
    { 3150, "Touchscreen", 3000 },
    { 3155, "Korva", 3150 },
    { 3160, "Tisk", 3000 },
    { 3170, "Burza", 3000 },
    { 3300, "Active directory", 3000 },
};

// The page becomes the Qt parent and so deletes the box; the helpers below give their widgets to
// the page in the same way.
QCheckBox* checkBox(const char* name, const QString& caption, QWidget* page, QLayout* layout)
{
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(QLatin1String(name));
    layout->addWidget(box);
    return box;
}

QLabel* label(const QString& text, QWidget* page, QLayout* layout)
{
    // Word wrap lets the long explanatory sentences break instead of forcing the page to their
    // full width.
    auto* l = new QLabel(text, page);
    l->setWordWrap(true);
    layout->addWidget(l);
    return l;
}

QSpinBox* spinEdit(const char* name, QWidget* page)
{
    auto* spin = new QSpinBox(page);
    spin->setObjectName(QLatin1String(name));
    // A QSpinBox runs from 0 to 99 by default and clamps what it is given. A stored 120 would show
    // as 99 and OK would then write 99 back, so the full int range is allowed.
    spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return spin;
}

// A spin edit with its label before and its unit after.
QSpinBox* spinRow(const char* name, const QString& caption, QWidget* page, QVBoxLayout* layout)
{
    label(caption, page, layout);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    QSpinBox* spin = spinEdit(name, page);
    row->addWidget(spin);
    row->addWidget(new QLabel(QStringLiteral("sekund"), page));
    row->addStretch();
    return spin;
}

TDBLookupComboBox* lookupBox(const char* name, QWidget* page)
{
    auto* box = new TDBLookupComboBox(page);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLineEdit* lineEdit(const char* name, QWidget* page)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// The key of the chosen row as text, empty when nothing is chosen. It is the reverse of
// setKeyText(), so an empty setting passes through load and OK unchanged.
QString keyText(const TDBLookupComboBox* box)
{
    const QVariant key = box->KeyValue();
    return key.isValid() && !key.isNull() ? key.toString() : QString();
}

// A copy of "Importy" or "Exporty" (empty when there is none yet): reading
// must not create them in the shared settings.
TGContainerPtr definitions(const TRefektaApplicationSettings& s, const QString& name)
{
    // The clone belongs to the caller, so changes made to it do not reach the shared settings.
    // UlozHodnoty() relies on this for its trial run.
    const TGConfigurationContainer* stored = ChildContainer(s.FGlobalSettingsCCF, name);
    return stored ? stored->clone() : TGConfigurationContainer::Create();
}

void setKeyText(TDBLookupComboBox* box, const QString& key)
{
    // Empty text becomes an invalid QVariant, meaning no choice, rather than a search for a row
    // whose key is an empty string.
    box->setKeyValue(key.isEmpty() ? QVariant() : QVariant(key));
}

} // namespace

// A page of the tree: its sheet, caption and help context (0 for none).
struct TNastaveniAplikaceForm::Page {
    // Null when the node's number has no case in TVClick(); the stack then keeps its current sheet
    // and the heading is blanked.
    QWidget* sheet;
    QString caption;
    // With 0 the form keeps the help context of the page shown before.
    int helpContext;
};

// The order of the steps matters. The connection has to be known before buildPages(), which hands
// it to the queries and frames, and buildTree() has to run first because it creates PC, the parent
// of every sheet. The settings object is only pointed to, not owned: it must not be null and has
// to outlive the form. The stored values are not shown yet; that waits for showEvent().
TNastaveniAplikaceForm::TNastaveniAplikaceForm(QWidget* AOwner, TRefektaApplicationSettings* _settings)
    : TAbstractForm(AOwner)
{
    TWaitCursor wait;
    setObjectName(QStringLiteral("NastaveniAplikaceForm"));
    setWindowTitle(QStringLiteral("Nastavení aplikace"));
    TAbstractDataModule* module = MainDataModule();
    // Without a main data module the connection stays null, and korvaInstalled() then answers no
    // without asking the database.
    m_connection = module ? module->Connection.get() : nullptr;
    buildTree();
    buildPages();
    // Done before the first show fills the frame's list, so the entries are read with editing
    // already switched off.
    Frame_Nastaveni_DenniVysledky->NastavEditaci(false);
    settings = _settings;
    activeDirectorySettings = std::make_unique<TActiveDirectorySettings>(
        DirectoryPasswordKey(TAbstractDataModule::getMainConfigurationContainer()));
    activeDirectorySettings->LoadSettings(m_connection);
    // This lookup is opened at once, unlike the others, which TVClick() opens when their node is
    // selected. The directory node has no openOnce() call and counts on the query being open.
    QL_TypRozdeleni->Open();
}

TNastaveniAplikaceForm::~TNastaveniAplikaceForm()
{
    // The boxes let go of their lists before the queries go.
    for (TDBLookupComboBox* box : { DBLCB_TerminalProNacteniKoduIDMedia, DBLCB_VydejniMisto,
             DBLCB_casovaSlozkaProImportDotace, DBLCB_SestavaProPotvrzeniPlatby, DBLCB_AD_TypRozdeleniProRoleAD })
        box->setListSource(nullptr);
    if (QL_TypRozdeleni)
        QL_TypRozdeleni->Close();
}

// Creates a query with its data source but does not open it. The query is owned by m_queries, so
// the returned pointer is good for the life of the form; the data source goes into the member
// passed as source, which has to live as long as the lookup box that uses it.
TADOQuery* TNastaveniAplikaceForm::newLookup(const QString& sql, bool readOnly, std::unique_ptr<TDataSource>& source)
{
    m_queries.push_back(std::make_unique<TADOQuery>());
    TADOQuery* query = m_queries.back().get();
    query->setConnection(m_connection);
    query->SQL().setText(sql);
    if (readOnly)
        query->LockType = ltReadOnly;
    source = std::make_unique<TDataSource>(query);
    return query;
}

// Builds the frame of the form: tree, heading, the still empty stack of sheets and the two
// buttons. The signals are connected last, after the items are in place, so filling the tree does
// not call TVClick() while there are no sheets.
void TNastaveniAplikaceForm::buildTree()
{
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter);
    TV = new QTreeWidget(splitter);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const TreeNode& n : kTree) {
        QTreeWidgetItem* parent = n.parent ? nodeOf(n.parent) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TV);
        item->setText(0, QString::fromUtf8(n.text));
        item->setData(0, Qt::UserRole, n.state);
    }
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    L_Nadpis = new QLabel(right);
    L_Nadpis->setObjectName(QStringLiteral("L_Nadpis"));
    QFont bold = L_Nadpis->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    L_Nadpis->setFont(bold);
    rightLayout->addWidget(L_Nadpis);
    PC = new QStackedWidget(right);
    PC->setObjectName(QStringLiteral("PC"));
    rightLayout->addWidget(PC, 1);
    // Index 1 is the right-hand side; it takes the extra width when the form grows, while the tree
    // keeps its own.
    splitter->setStretchFactor(1, 1);

    A_OK = new QAction(QStringLiteral("&OK"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setShortcut(QKeySequence(Qt::Key_F12));
    A_OK->setToolTip(QStringLiteral("Uložit nastavení a uzavřít formulář"));
    A_Cancel = new QAction(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Cancel->setToolTip(QStringLiteral("Zrušit provedené změny a uzavřít formulář"));
    addAction(A_OK);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    for (QAction* a : { A_OK, A_Cancel }) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
    }
    connect(A_OK, &QAction::triggered, this, &TNastaveniAplikaceForm::A_OKExecute);
    // Esc reaches the form as a rejection, after an open list has had it.
    connect(A_Cancel, &QAction::triggered, this, &TNastaveniAplikaceForm::A_CancelExecute);
    // Two signals lead to the same handler: the first covers moves by keyboard or from code, the
    // second a click on the node that is already current. A click on another node therefore runs
    // TVClick() twice, and the second run finds open queries open and selects the same sheet
    // again.
    connect(TV, &QTreeWidget::currentItemChanged, this, &TNastaveniAplikaceForm::TVClick);
    connect(TV, &QTreeWidget::itemClicked, this, &TNastaveniAplikaceForm::TVClick);
}

// Creates all the sheets in advance and ties the lookup boxes to queries that stay closed for now,
// so building the form does not wait for lists that may never be looked at. Sheets are told apart
// by their member pointers, not by their place in the stack, so the order of the blocks here is
// free.
void TNastaveniAplikaceForm::buildPages()
{
    // Creates the sheet, stores it through the reference in its member and returns its layout. The
    // variable l is reused from block to block, so each block has to call this before adding
    // controls, or they would land in the layout of the previous sheet.
    auto sheet = [this](QWidget*& page, const char* name) {
        page = new QWidget(PC);
        page->setObjectName(QLatin1String(name));
        PC->addWidget(page);
        auto* l = new QVBoxLayout(page);
        return l;
    };
    QVBoxLayout* l = nullptr;

    l = sheet(TS_UserSettings, "TS_UserSettings");
    label(QStringLiteral("Uživatelské nastavení je ukládáno do databáze pro každého uživatele zvlášť."),
        TS_UserSettings, l);
    l->addStretch();
    l = sheet(TS_LocalSettings, "TS_LocalSettings");
    label(QStringLiteral("Lokální nastavení se týká pouze počítače, na kterém je aplikace spuštěna, a je ukládáno na "
                         "lokální disk do adresáře windows."),
        TS_LocalSettings, l);
    l->addStretch();
    l = sheet(TS_GlobalSettings, "TS_GlobalSettings");
    label(QStringLiteral("Společné nastavení je ukládáno do databáze a je pro všechny uživatele společné."),
        TS_GlobalSettings, l);
    l->addStretch();

    l = sheet(TS_VlastnostiFormularu, "TS_VlastnostiFormularu");
    CheckBoxPotvrzovatDotaz = checkBox(
        "CheckBoxPotvrzovatDotaz", QStringLiteral("Dotazy při přesunu mezi dvěma seznamy"), TS_VlastnostiFormularu, l);
    label(
        QStringLiteral("Akce při přesunutí (drag&drop) celého jídla na položku jídelníčku"), TS_VlastnostiFormularu, l);
    CB_PrepsatPolozkuCeleJidlo = new QComboBox(TS_VlastnostiFormularu);
    CB_PrepsatPolozkuCeleJidlo->setObjectName(QStringLiteral("CB_PrepsatPolozkuCeleJidlo"));
    // The position in this list is the stored value: 0 asks, 1 overwrites the existing item, 2
    // adds a new one. Reordering the texts would change the meaning of settings already stored.
    CB_PrepsatPolozkuCeleJidlo->addItems({ QStringLiteral("Zeptat se"), QStringLiteral("Přepsat existující položku"),
        QStringLiteral("Přidat novou položku") });
    l->addWidget(CB_PrepsatPolozkuCeleJidlo);
    l->addStretch();

    l = sheet(TS_NacitaniIDMedia, "TS_NacitaniIDMedia");
    label(QStringLiteral("Terminál pro načítání kódu ve formuláři ID média"), TS_NacitaniIDMedia, l);
    DBLCB_TerminalProNacteniKoduIDMedia = lookupBox("DBLCB_TerminalProNacteniKoduIDMedia", TS_NacitaniIDMedia);
    l->addWidget(DBLCB_TerminalProNacteniKoduIDMedia);
    CB_PouzitKodMedia2 = checkBox("CB_PouzitKodMedia2", QStringLiteral("Používat kód média 2"), TS_NacitaniIDMedia, l);
    label(QStringLiteral("Nastavení výdejního místa pro softwarový výdej"), TS_NacitaniIDMedia, l);
    DBLCB_VydejniMisto = lookupBox("DBLCB_VydejniMisto", TS_NacitaniIDMedia);
    l->addWidget(DBLCB_VydejniMisto);
    l->addStretch();
    QL_Terminal = newLookup(
        QStringLiteral("select kod, popis from Terminal where (KodUrceni in (3,4)) order by kod"), true, DS_Terminal);
    DBLCB_TerminalProNacteniKoduIDMedia->setListSource(DS_Terminal.get());
    DBLCB_TerminalProNacteniKoduIDMedia->setKeyField(QStringLiteral("kod"));
    // Two fields are listed, the description and the code, while the key that gets stored is the
    // code alone.
    DBLCB_TerminalProNacteniKoduIDMedia->setListField(QStringLiteral("popis;kod"));
    DBLCB_TerminalProNacteniKoduIDMedia->setDropDownRows(20);
    QL_VydejniMisto
        = newLookup(QStringLiteral("SELECT Kod, Popis FROM VydejniMisto ORDER BY Popis"), true, DS_VydejniMisto);
    DBLCB_VydejniMisto->setListSource(DS_VydejniMisto.get());
    DBLCB_VydejniMisto->setKeyField(QStringLiteral("kod"));
    DBLCB_VydejniMisto->setListField(QStringLiteral("popis;kod"));

    l = sheet(TS_PracovniPomery, "TS_PracovniPomery");
    CB_KontrolovatDuplicituOsobnichCisel = checkBox("CB_KontrolovatDuplicituOsobnichCisel",
        QStringLiteral("Kontrolovat duplicitu osobních čísel"), TS_PracovniPomery, l);
    CB_UkoncovatRozdeleniDlePP = checkBox("CB_UkoncovatRozdeleniDlePP",
        QStringLiteral("Ukončovat rozdělení dle pracovního poměru"), TS_PracovniPomery, l);
    CB_UkoncovatKalendarDlePP = checkBox(
        "CB_UkoncovatKalendarDlePP", QStringLiteral("Ukončovat kalendář dle pracovního poměru"), TS_PracovniPomery, l);
    CB_UkoncovatIDMediumDlePP = checkBox(
        "CB_UkoncovatIDMediumDlePP", QStringLiteral("Ukončovat ID médium dle pracovního poměru"), TS_PracovniPomery, l);
    l->addStretch();

    l = sheet(TS_ImportPP, "TS_ImportPP");
    NastaveniImportuFrame = new TNastaveniImportuFrame(
        TS_ImportPP, PayrollConnectionString::programKey(TAbstractDataModule::getMainConfigurationContainer()));
    NastaveniImportuFrame->setObjectName(QStringLiteral("NastaveniImportuFrame"));
    l->addWidget(NastaveniImportuFrame);
    l = sheet(TS_Export, "TS_Export");
    NastaveniExportuFrame = new TNastaveniExportuFrame(TS_Export, m_connection);
    NastaveniExportuFrame->setObjectName(QStringLiteral("NastaveniExportuFrame"));
    l->addWidget(NastaveniExportuFrame);

    l = sheet(TS_IDMedia, "TS_IDMedia");
    CB_PovolitZamestnanciViceIDMedii = checkBox("CB_PovolitZamestnanciViceIDMedii",
        QStringLiteral("Povolit zaměstnancům přiřazení více ID médií"), TS_IDMedia, l);
    CB_Pouzivat2KodyIDMedia
        = checkBox("CB_Pouzivat2KodyIDMedia", QStringLiteral("Používat 2 kódy ID média"), TS_IDMedia, l);
    l->addStretch();

    l = sheet(TS_Dotace, "TS_Dotace");
    CB_importovatDotaceZKORVA = checkBox("CB_importovatDotaceZKORVA",
        QStringLiteral("Importovat denní dotace při vyúčtování z KORVA (kalendářní dny denních výsledků)"), TS_Dotace,
        l);
    label(QStringLiteral("Typ časové složky pro import"), TS_Dotace, l);
    DBLCB_casovaSlozkaProImportDotace = lookupBox("DBLCB_casovaSlozkaProImportDotace", TS_Dotace);
    l->addWidget(DBLCB_casovaSlozkaProImportDotace);
    l->addStretch();
    QL_TypCasoveSlozkyMzdy = newLookup(
        QStringLiteral("select kod, popis from TypCasoveSlozkyMzdy order by popis"), false, DS_TypCasoveSlozkyMzdy);
    DBLCB_casovaSlozkaProImportDotace->setListSource(DS_TypCasoveSlozkyMzdy.get());
    DBLCB_casovaSlozkaProImportDotace->setKeyField(QStringLiteral("kod"));
    DBLCB_casovaSlozkaProImportDotace->setListField(QStringLiteral("popis"));
    DBLCB_casovaSlozkaProImportDotace->setDropDownRows(15);

    sheet(TS_UzivatelskaPoleOsob, "TS_UzivatelskaPoleOsob");
    {
        // A widget can have only one layout and sheet() has already set a vertical one. Unless it
        // is deleted first, Qt refuses the grid and the fields are not laid out.
        delete TS_UzivatelskaPoleOsob->layout();
        auto* grid = new QGridLayout(TS_UzivatelskaPoleOsob);
        grid->addWidget(new QLabel(QStringLiteral("Titulek"), TS_UzivatelskaPoleOsob), 0, 1);
        // Field i goes to row i + 1 below the heading and is named and numbered from 1: index 0 is
        // "1. Uživatelské pole", E_UzivPoleOsob1 and title number 1 in the settings. The count of
        // 9 is repeated in NactiHodnoty() and UlozHodnoty() and has to change with them.
        for (int i = 0; i < 9; ++i) {
            grid->addWidget(
                new QLabel(QStringLiteral("%1. Uživatelské pole").arg(i + 1), TS_UzivatelskaPoleOsob), i + 1, 0);
            E_UzivPoleOsob[i] = new QLineEdit(TS_UzivatelskaPoleOsob);
            E_UzivPoleOsob[i]->setObjectName(QStringLiteral("E_UzivPoleOsob%1").arg(i + 1));
            grid->addWidget(E_UzivPoleOsob[i], i + 1, 1);
        }
        // Row 10 holds nothing; it takes the spare height so that the nine rows stay together at
        // the top.
        grid->setRowStretch(10, 1);
    }

    l = sheet(TS_SeznamPracovnichPomeru, "TS_SeznamPracovnichPomeru");
    label(QStringLiteral("Vyberte, která rozdělení se budou zobrazovat v Seznamu pracovních poměrů"),
        TS_SeznamPracovnichPomeru, l);
    // Left empty here; NactiHodnoty() fills it from the stored text and UlozHodnoty() turns it
    // back into text.
    PP_CLB_TypyRozdeleni = new QListWidget(TS_SeznamPracovnichPomeru);
    PP_CLB_TypyRozdeleni->setObjectName(QStringLiteral("PP_CLB_TypyRozdeleni"));
    l->addWidget(PP_CLB_TypyRozdeleni);
    label(QStringLiteral("(Pro zobrazení vybraných polí musíte znovu otevřít seznam pracovních poměrů)"),
        TS_SeznamPracovnichPomeru, l);

    l = sheet(TS_Refekta, "TS_Refekta");
    CB_PoruseniPravidelPriManualu = checkBox("CB_PoruseniPravidelPriManualu",
        QStringLiteral("Povolit porušení nastavených pravidel při manuální změně objednávky"), TS_Refekta, l);
    l->addStretch();

    l = sheet(TS_Touchscreen, "TS_Touchscreen");
    SE_InactivityTime_TouchScreen = spinRow("SE_InactivityTime_TouchScreen",
        QStringLiteral("Doba, po které se uzavře touchscreen v případě neaktivity"), TS_Touchscreen, l);
    label(QStringLiteral("Výška řádku položky jídla na Touchscreenu"), TS_Touchscreen, l);
    CB_TypVyskyRadku_TouchScreen = new QComboBox(TS_Touchscreen);
    CB_TypVyskyRadku_TouchScreen->setObjectName(QStringLiteral("CB_TypVyskyRadku_TouchScreen"));
    // As above, the position is the stored value, here 0 to 3. The load and store code test for
    // that range by number, so a fifth entry would be treated as no choice until those tests are
    // widened.
    CB_TypVyskyRadku_TouchScreen->addItems(
        { QStringLiteral("Nastavit automaticky podle rozlišení"), QStringLiteral("Malá výška řádku"),
            QStringLiteral("Střední výška řádku"), QStringLiteral("Velká výška řádku") });
    l->addWidget(CB_TypVyskyRadku_TouchScreen);
    E_DobaCekaniNaPotvrzeni
        = spinRow("E_DobaCekaniNaPotvrzeni", QStringLiteral("Doba, čekání na potvzení objednávky"), TS_Touchscreen, l);
    CB_PotvrzeniObjednavky_Touchscreen = checkBox("CB_PotvrzeniObjednavky_Touchscreen",
        QStringLiteral("Strávník musí objednávku na touchscreenu potvrdit kartou"), TS_Touchscreen, l);
    SE_ReloadDriver_Touchscreen = spinRow("SE_ReloadDriver_Touchscreen",
        QStringLiteral("Doba, po které se uvolní a znovu načte driver čtečky. Pokud není se čtením karet žádný "
                       "problém, ponechte hodnotu 0."),
        TS_Touchscreen, l);
    CB_PotvrzeniDruheObjednavky = checkBox("CB_PotvrzeniDruheObjednavky",
        QStringLiteral("Strávník musí potvrdit druhou a další objednávky"), TS_Touchscreen, l);
    CB_Touch_CelaObrazovka = checkBox(
        "CB_Touch_CelaObrazovka", QStringLiteral("Zobrazit zprávy a dotazy přes celou obrazovku"), TS_Touchscreen, l);
    CB_Touch_ProvestVyuctovani = checkBox("CB_Touch_ProvestVyuctovani",
        QStringLiteral("Provést vyúčtování po objednání nebo zrušení objednávky"), TS_Touchscreen, l);
    label(QStringLiteral("Obrázek pro touchscreen"), TS_Touchscreen, l);
    I_Touchscreen = new QLabel(TS_Touchscreen);
    I_Touchscreen->setObjectName(QStringLiteral("I_Touchscreen"));
    // The picture is stretched to the label's size, whatever its own proportions. The minimum size
    // keeps an area to click even when there is no picture.
    I_Touchscreen->setScaledContents(true);
    I_Touchscreen->setFrameShape(QFrame::Box);
    I_Touchscreen->setMinimumSize(160, 120);
    // With this policy Qt builds the right-click menu from the label's own actions, in the order
    // in which addActions() gets them.
    I_Touchscreen->setContextMenuPolicy(Qt::ActionsContextMenu);
    I_Touchscreen->installEventFilter(this);
    l->addWidget(I_Touchscreen, 1);
    A_NacistObrazek = new QAction(QStringLiteral("Načíst obrázek"), I_Touchscreen);
    A_NacistObrazek->setObjectName(QStringLiteral("A_NacistObrazek"));
    A_UlozitObrazek = new QAction(QStringLiteral("Uložit obrázek"), I_Touchscreen);
    A_UlozitObrazek->setObjectName(QStringLiteral("A_UlozitObrazek"));
    auto* separator = new QAction(I_Touchscreen);
    separator->setSeparator(true);
    A_ZrusitObrazek = new QAction(QStringLiteral("Zrušit obrázek"), I_Touchscreen);
    A_ZrusitObrazek->setObjectName(QStringLiteral("A_ZrusitObrazek"));
    I_Touchscreen->addActions({ A_NacistObrazek, A_UlozitObrazek, separator, A_ZrusitObrazek });
    connect(A_NacistObrazek, &QAction::triggered, this, &TNastaveniAplikaceForm::A_NacistObrazekExecute);
    connect(A_UlozitObrazek, &QAction::triggered, this, &TNastaveniAplikaceForm::A_UlozitObrazekExecute);
    connect(A_ZrusitObrazek, &QAction::triggered, this, &TNastaveniAplikaceForm::A_ZrusitObrazekExecute);

    l = sheet(TS_Dochazka, "TS_Dochazka");
    CB_PovolitDochazku
        = checkBox("CB_PovolitDochazku", QStringLiteral("Povolit docházku v touchscreenu"), TS_Dochazka, l);
    Frame_Nastaveni_DenniVysledky = new TFrame_Nastaveni_DenniVysledky(TS_Dochazka, m_connection);
    Frame_Nastaveni_DenniVysledky->setObjectName(QStringLiteral("Frame_Nastaveni_DenniVysledky"));
    l->addWidget(Frame_Nastaveni_DenniVysledky, 1);
    // Node 3155 has two sheets, and TVClick() shows this one when Korva is not found in the
    // database. The attendance controls exist in either case, so loading and storing can use them
    // without a test.
    l = sheet(TS_DochazkaNeni, "TS_DochazkaNeni");
    L_DochazkaNeni = label(
        QStringLiteral("Tato funkce je přístupná jen když je nainstalována i aplikace Korva!"), TS_DochazkaNeni, l);
    L_DochazkaNeni->setObjectName(QStringLiteral("L_DochazkaNeni"));
    l->addStretch();

    l = sheet(TS_Tisk, "TS_Tisk");
    label(QStringLiteral("Sestava pro tisk potvrzení platby stravného"), TS_Tisk, l);
    DBLCB_SestavaProPotvrzeniPlatby = lookupBox("DBLCB_SestavaProPotvrzeniPlatby", TS_Tisk);
    l->addWidget(DBLCB_SestavaProPotvrzeniPlatby);
    l->addStretch();
    QL_SestavaProPlatbu = newLookup(QStringLiteral("SELECT ReportName FROM SYS_RPT WHERE BrowserClassName = "
                                                   "'TCSB_PohybNaUctu' AND GPublic = 1 ORDER BY ReportName"),
        false, DS_SestavaProPlatbu);
    DBLCB_SestavaProPotvrzeniPlatby->setListSource(DS_SestavaProPlatbu.get());
    // The report's name is both the key and the shown text, so the setting holds the name and a
    // renamed report would no longer match it.
    DBLCB_SestavaProPotvrzeniPlatby->setKeyField(QStringLiteral("ReportName"));
    DBLCB_SestavaProPotvrzeniPlatby->setListField(QStringLiteral("ReportName"));
    DBLCB_SestavaProPotvrzeniPlatby->setDropDownRows(20);

    l = sheet(TS_Burza, "TS_Burza");
    CB_Burza = checkBox("CB_Burza", QStringLiteral("Povolit burzu"), TS_Burza, l);
    label(QStringLiteral("Časové omezení burzy se nastavuje u jednotlivých typů jídel (menu Seznamy - Typy denních "
                         "jídel)"),
        TS_Burza, l);
    l->addStretch();

    sheet(TS_ActiveDirectory, "TS_ActiveDirectory");
    {
        // The vertical layout from sheet() has to go first here too, for the form layout to be
        // accepted.
        delete TS_ActiveDirectory->layout();
        auto* form = new QFormLayout(TS_ActiveDirectory);
        E_AD_NazevDomeny = lineEdit("E_AD_NazevDomeny", TS_ActiveDirectory);
        form->addRow(QStringLiteral("Název domény"), E_AD_NazevDomeny);
        E_AD_KontejnerNovychUzivatelu = lineEdit("E_AD_KontejnerNovychUzivatelu", TS_ActiveDirectory);
        form->addRow(QStringLiteral("Kontejner nových uživatelů (ADsPath)"), E_AD_KontejnerNovychUzivatelu);
        E_AD_ImplicitniHesloUzivatele = lineEdit("E_AD_ImplicitniHesloUzivatele", TS_ActiveDirectory);
        // Only the display is masked; text() still returns what was typed or loaded, which
        // UlozHodnoty() needs.
        E_AD_ImplicitniHesloUzivatele->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("Implicitní heslo nového uživatele"), E_AD_ImplicitniHesloUzivatele);
        CB_PristupDoADPresDanehoUzivatele = new QCheckBox(
            QStringLiteral("Pro přístup do Active Directory použít jiného uživatele"), TS_ActiveDirectory);
        CB_PristupDoADPresDanehoUzivatele->setObjectName(QStringLiteral("CB_PristupDoADPresDanehoUzivatele"));
        form->addRow(CB_PristupDoADPresDanehoUzivatele);
        L_AD_NazevUzivateleDomeny = new QLabel(QStringLiteral("Název uživatele domény"), TS_ActiveDirectory);
        L_AD_NazevUzivateleDomeny->setObjectName(QStringLiteral("L_AD_NazevUzivateleDomeny"));
        E_AD_NazevUzivateleDomeny = lineEdit("E_AD_NazevUzivateleDomeny", TS_ActiveDirectory);
        form->addRow(L_AD_NazevUzivateleDomeny, E_AD_NazevUzivateleDomeny);
        L_AD_HesloUzivateleDomeny = new QLabel(QStringLiteral("Heslo uživatele domény"), TS_ActiveDirectory);
        L_AD_HesloUzivateleDomeny->setObjectName(QStringLiteral("L_AD_HesloUzivateleDomeny"));
        E_AD_HesloUzivateleDomeny = lineEdit("E_AD_HesloUzivateleDomeny", TS_ActiveDirectory);
        E_AD_HesloUzivateleDomeny->setEchoMode(QLineEdit::Password);
        form->addRow(L_AD_HesloUzivateleDomeny, E_AD_HesloUzivateleDomeny);
        DBLCB_AD_TypRozdeleniProRoleAD = lookupBox("DBLCB_AD_TypRozdeleniProRoleAD", TS_ActiveDirectory);
        form->addRow(QStringLiteral("Typ rozdělení pro role v active directory"), DBLCB_AD_TypRozdeleniProRoleAD);
    }
    QL_TypRozdeleni
        = newLookup(QStringLiteral("select kod,popis from typRozdeleni order by popis"), false, DS_TypRozdeleni);
    DBLCB_AD_TypRozdeleniProRoleAD->setListSource(DS_TypRozdeleni.get());
    DBLCB_AD_TypRozdeleniProRoleAD->setKeyField(QStringLiteral("kod"));
    DBLCB_AD_TypRozdeleniProRoleAD->setListField(QStringLiteral("popis"));
    connect(CB_PristupDoADPresDanehoUzivatele, &QCheckBox::clicked, this,
        &TNastaveniAplikaceForm::CB_PristupDoADPresDanehoUzivateleClick);
}

// Searches the whole tree at every level and returns null when no item carries the number. It
// works on a half-built tree as well, which buildTree() uses to find parents.
QTreeWidgetItem* TNastaveniAplikaceForm::nodeOf(int stateIndex) const
{
    for (QTreeWidgetItemIterator it(TV); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == stateIndex)
            return *it;
    return nullptr;
}

bool TNastaveniAplikaceForm::korvaInstalled()
{
    // Tests whether an answer has been stored, not whether the answer is yes. The database is
    // asked at most once per form, so an application installed while the form is open shows up
    // only in the next one.
    if (!m_korva)
        m_korva = m_connection && ApplicationExistsInDatabase(*m_connection, KorvaApplicationID);
    return *m_korva;
}

// Qt can send a show event again, for instance after the form was hidden. The values are loaded on
// the first one only: a second load would overwrite unsaved edits and append the daily results
// entries again, as NaplnDataZRetezce() does not clear its list.
void TNastaveniAplikaceForm::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    if (m_shown)
        return;
    // Set before the work starts, so a load that throws is not repeated by the next show event.
    m_shown = true;
    TWaitCursor wait;
    TV->setCurrentItem(nodeOf(1000));
    // Called directly as well, because setCurrentItem() sends no signal if that node is already
    // current, and the heading and sheet would then stay unset.
    TVClick();
    NactiHodnoty();
    TV->expandAll();
}

// Opens the query on the first visit to its page. With ignoreFailure false an exception passes on
// to the caller; with true it is swallowed and the page appears with an empty list. As the test is
// whether the query is active, one that failed to open is tried again on the next visit.
void TNastaveniAplikaceForm::openOnce(TADOQuery* query, bool ignoreFailure)
{
    if (query->Active())
        return;
    if (!ignoreFailure) {
        query->Open();
        return;
    }
    try {
        query->Open();
    } catch (const std::exception&) {
        // A table of another application: without it the list stays empty.
    }
}

// Shows the sheet of the current node. Each case first opens the queries its sheet needs and only
// then fills in page, so when a query throws, the old sheet, heading and help context all stay
// together.
void TNastaveniAplikaceForm::TVClick()
{
    QTreeWidgetItem* node = TV->currentItem();
    if (!node)
        return;
    TWaitCursor wait;
    const int state = node->data(0, Qt::UserRole).toInt();
    Page page { nullptr, QString(), 0 };
    switch (state) {
    case 1000:
        page = { TS_UserSettings, QStringLiteral("Uživatelské nastavení"), 1870 };
        break;
    case 1010:
        page = { TS_VlastnostiFormularu, QStringLiteral("Vlastnosti formulářů"), 1880 };
        break;
    case 2000:
        page = { TS_LocalSettings, QStringLiteral("Lokální nastavení"), 10660 };
        break;
    case 2010:
        openOnce(QL_Terminal, false);
        openOnce(QL_VydejniMisto, false);
        page = { TS_NacitaniIDMedia, QStringLiteral("Načítání ID média"), 10670 };
        break;
    case 3000:
        page = { TS_GlobalSettings, QStringLiteral("Společné nastavení"), 11100 };
        break;
    case 3010:
        page = { TS_PracovniPomery, QStringLiteral("Pracovní poměry"), 1810 };
        break;
    case 3012:
        page = { TS_ImportPP, QStringLiteral("Import pracovních poměrů"), 1830 };
        break;
    case 3013:
        page = { TS_Export, QStringLiteral("Export dat"), 1835 };
        break;
    case 3015:
        page = { TS_IDMedia, QStringLiteral("ID Média"), 1800 };
        break;
    case 3018:
        // The one lookup whose failure is ignored: the sheet can be used without the list, since
        // the import check box does not depend on it.
        openOnce(QL_TypCasoveSlozkyMzdy, true);
        page = { TS_Dotace, QStringLiteral("Dotace"), 11400 };
        break;
    case 3120:
        page = { TS_UzivatelskaPoleOsob, QStringLiteral("Titulky uživatelských polí osob"), 1820 };
        break;
    case 3130:
        page = { TS_SeznamPracovnichPomeru, QStringLiteral("Seznam pracovních poměrů"), 11600 };
        break;
    case 3140:
        page = { TS_Refekta, QStringLiteral("Refekta"), 11700 };
        break;
    case 3150:
        page = { TS_Touchscreen, QStringLiteral("Touchscreen"), 11300 };
        break;
    case 3155:
        page = korvaInstalled() ? Page { TS_Dochazka, QStringLiteral("Touchscreen - zobrazení docházky"), 11350 }
                                : Page { TS_DochazkaNeni, QStringLiteral("Korva"), 0 };
        break;
    case 3160:
        openOnce(QL_SestavaProPlatbu, false);
        page = { TS_Tisk, QStringLiteral("Tisk"), 11500 };
        break;
    case 3170:
        page = { TS_Burza, QStringLiteral("Burza"), 11550 };
        break;
    case 3300:
        // Done on the first visit only. The flag is set before the call, so a clone that throws is
        // not tried again.
        if (!m_cloned) {
            m_cloned = true;
            CloneLookupListSource(*DBLCB_AD_TypRozdeleniProRoleAD);
        }
        page = { TS_ActiveDirectory, QStringLiteral("Active directory"), 0 };
        break;
    default:
        break;
    }
    if (page.sheet)
        PC->setCurrentWidget(page.sheet);
    // The heading is not always the node's text: node 3013 reads "Export" in the tree and "Export
    // dat" here.
    L_Nadpis->setText(page.sheet ? page.caption : QString());
    if (page.helpContext > 0)
        HelpContext = page.helpContext;
}

// Fills the controls from the settings; UlozHodnoty() is its mirror, so a new setting needs a line
// in both. Most lookup queries are still closed when the keys are set. OK reads the keys back even
// for pages that were never opened, so a box has to hold its key without having its list.
void TNastaveniAplikaceForm::NactiHodnoty()
{
    TRefektaApplicationSettings& s = *settings;
    // 1
    CB_KontrolovatDuplicituOsobnichCisel->setChecked(s.KontrolovatDuplicituOsobnichCisel());
    CB_UkoncovatRozdeleniDlePP->setChecked(s.UkoncovatRozdeleniDlePP());
    CB_UkoncovatKalendarDlePP->setChecked(s.UkoncovatKalendarDlePP());
    CB_UkoncovatIDMediumDlePP->setChecked(s.UkoncovatIDMediumDlePP());
    CB_PovolitZamestnanciViceIDMedii->setChecked(s.povolitZamestnanciViceIDMedii());
    CB_Pouzivat2KodyIDMedia->setChecked(s.pouzivat2KodyIDMedia());
    CB_importovatDotaceZKORVA->setChecked(s.importovatDotaceZKORVA());
    setKeyText(DBLCB_casovaSlozkaProImportDotace, s.casovaSlozkaProImportDotace());
    CheckBoxPotvrzovatDotaz->setChecked(s.PotvrzovatPresunMeziSeznamy());
    // A stored value outside the list, such as 5 with three entries, shows as no choice.
    // UlozHodnoty() skips an index of -1 here, so that value survives OK unless the user picks an
    // entry.
    const int prepsat = s.PrepsatPolozkuCeleJidlo();
    CB_PrepsatPolozkuCeleJidlo->setCurrentIndex(
        prepsat >= 0 && prepsat < CB_PrepsatPolozkuCeleJidlo->count() ? prepsat : -1);
    // 2
    for (int i = 0; i < 9; ++i)
        E_UzivPoleOsob[i]->setText(s.getTitulekUzivPoleOsoby(i + 1));
    // 3
    TNastaveniRozdeleniPPFormular::NaplnListBox(PP_CLB_TypyRozdeleni, s.TypyRozdeleniProPracovniPomery());
    // 4
    setKeyText(DBLCB_TerminalProNacteniKoduIDMedia, s.kodTerminaluProNacitaniKoduIDMedia());
    setKeyText(DBLCB_VydejniMisto, s.VydejniMisto());
    CB_PouzitKodMedia2->setChecked(s.pouzivatProNacitaniKodMedia2());
    // 5: a row height outside the list shows no choice; the stored value
    // stays until OK replaces it.
    SE_InactivityTime_TouchScreen->setValue(s.inactivityTime_TouchScreen());
    SE_ReloadDriver_Touchscreen->setValue(s.TouchscreenReloadDriverTime());
    const int vyska = s.typVyskyRadku_TouchScreen();
    CB_TypVyskyRadku_TouchScreen->setCurrentIndex(vyska >= 0 && vyska <= 3 ? vyska : -1);
    // 6
    setKeyText(DBLCB_SestavaProPotvrzeniPlatby, s.SestavaProPotvrzeniPlatby());
    CB_PoruseniPravidelPriManualu->setChecked(s.PovolitPoruseniPravidelManual());
    CB_PotvrzeniObjednavky_Touchscreen->setChecked(s.PotvrzeniObjednavkyKartou_TouchScreen());
    E_DobaCekaniNaPotvrzeni->setValue(s.DobaCekaniNaPotvrzeni_TouchScreen());
    CB_PotvrzeniDruheObjednavky->setChecked(s.PotvrzeniDruheObjednavky_TouchScreen());
    CB_Touch_CelaObrazovka->setChecked(s.ZpravyFullscreen_TouchScreen());
    CB_Touch_ProvestVyuctovani->setChecked(s.TouchScreenProvestVyuctovani());
    // 7
    try {
        s.NactiObrazekProTouchscreen(&obrazek);
    } catch (const std::exception& e) {
        // The rest of the form still loads; it just goes on with no picture, after a message.
        obrazek.clear();
        ErrorMsg(QStringLiteral("Chyba při načítání obrázku pro touchscreen:") + QStringLiteral("\n") + ExceptionMessage(e));
    }
    showPicture();
    // 8
    Frame_Nastaveni_DenniVysledky->NaplnDataZRetezce(s.TouchscreenDenniVysledky());
    // 9
    CB_PovolitDochazku->setChecked(korvaInstalled() && s.TouchScreenPovolitDochazku());
    // 10
    NastaveniImportuFrame->LoadSettings(definitions(s, ImportyKey).get());
    // The copies are temporaries that end with their statement, so the frames have to take over
    // what they need during LoadSettings().
    NastaveniExportuFrame->LoadSettings(definitions(s, ExportyKey).get());
    // 11
    CB_Burza->setChecked(s.BurzaPovolena());
    // 12
    TActiveDirectorySettings& ad = *activeDirectorySettings;
    E_AD_NazevDomeny->setText(ad.NazevDomeny());
    E_AD_KontejnerNovychUzivatelu->setText(ad.KontejnerNovychUzivatelu());
    E_AD_ImplicitniHesloUzivatele->setText(ad.ImplicitniHesloUzivatele());
    // This key is handled as a number, as toInt() in UlozHodnoty() shows, so the text helper is
    // not used.
    DBLCB_AD_TypRozdeleniProRoleAD->setKeyValue(ad.TypRozdeleniProRoleAD());
    CB_PristupDoADPresDanehoUzivatele->setChecked(ad.PristupDoADPresDanehoUzivatele());
    // setChecked() does not emit clicked(), so the handler is called by hand to match the name and
    // password fields to the loaded state.
    CB_PristupDoADPresDanehoUzivateleClick();
    E_AD_NazevUzivateleDomeny->setText(ad.NazevUzivateleDomeny());
    E_AD_HesloUzivateleDomeny->setText(ad.HesloUzivateleDomeny());
}

// Copies the controls into the settings objects; the store calls follow in A_OKExecute(). An
// exception from the trial run at the top leaves those objects untouched, so checks that can
// refuse input belong there, before the first setter.
void TNastaveniAplikaceForm::UlozHodnoty()
{
    // The payroll definitions are the only values that can be refused: they
    // are tried on copies first, so a refusal leaves the settings as they were.
    {
        // The copies are thrown away at the closing brace. What counts is only whether
        // StoreSettings() throws; the real containers get the same calls further down.
        TGContainerPtr importy = definitions(*settings, ImportyKey);
        TGContainerPtr exporty = definitions(*settings, ExportyKey);
        NastaveniImportuFrame->StoreSettings(importy.get());
        NastaveniExportuFrame->StoreSettings(exporty.get());
    }
    // F12 starts OK without moving the focus, so a number may still be in the middle of being
    // typed. This makes each box take over its text before value() is read.
    for (QSpinBox* spin : { SE_InactivityTime_TouchScreen, E_DobaCekaniNaPotvrzeni, SE_ReloadDriver_Touchscreen })
        spin->interpretText();
    TRefektaApplicationSettings& s = *settings;
    s.setKontrolovatDuplicituOsobnichCisel(CB_KontrolovatDuplicituOsobnichCisel->isChecked());
    s.setUkoncovatRozdeleniDlePP(CB_UkoncovatRozdeleniDlePP->isChecked());
    s.setUkoncovatKalendarDlePP(CB_UkoncovatKalendarDlePP->isChecked());
    s.setUkoncovatIDMediumDlePP(CB_UkoncovatIDMediumDlePP->isChecked());
    s.setpovolitZamestnanciViceIDMedii(CB_PovolitZamestnanciViceIDMedii->isChecked());
    s.setpouzivat2KodyIDMedia(CB_Pouzivat2KodyIDMedia->isChecked());
    s.setimportovatDotaceZKORVA(CB_importovatDotaceZKORVA->isChecked());
    s.setcasovaSlozkaProImportDotace(keyText(DBLCB_casovaSlozkaProImportDotace));
    s.setPotvrzovatPresunMeziSeznamy(CheckBoxPotvrzovatDotaz->isChecked());
    // Index -1 means the stored value was not in the list, and it is left alone. The row height
    // below differs: there -1 itself is stored.
    if (CB_PrepsatPolozkuCeleJidlo->currentIndex() >= 0)
        s.setPrepsatPolozkuCeleJidlo(CB_PrepsatPolozkuCeleJidlo->currentIndex());
    for (int i = 0; i < 9; ++i)
        s.setTitulekUzivPoleOsoby(i + 1, E_UzivPoleOsob[i]->text());
    // Uses the counterpart of NaplnListBox() from the same class, so the text format is known only
    // there.
    s.setTypyRozdeleniProPracovniPomery(TNastaveniRozdeleniPPFormular::VratNastaveniRozdeleni(PP_CLB_TypyRozdeleni));
    s.setkodTerminaluProNacitaniKoduIDMedia(keyText(DBLCB_TerminalProNacteniKoduIDMedia));
    s.setVydejniMisto(keyText(DBLCB_VydejniMisto));
    s.setpouzivatProNacitaniKodMedia2(CB_PouzitKodMedia2->isChecked());
    s.setinactivityTime_TouchScreen(SE_InactivityTime_TouchScreen->value());
    s.setTouchscreenReloadDriverTime(SE_ReloadDriver_Touchscreen->value());
    // No choice (a stored value outside the list) is kept as -1.
    const int vyska = CB_TypVyskyRadku_TouchScreen->currentIndex();
    s.settypVyskyRadku_TouchScreen(vyska >= 0 && vyska <= 3 ? vyska : -1);
    s.setSestavaProPotvrzeniPlatby(keyText(DBLCB_SestavaProPotvrzeniPlatby));
    s.setPovolitPoruseniPravidelManual(CB_PoruseniPravidelPriManualu->isChecked());
    s.setPotvrzeniObjednavkyKartou_TouchScreen(CB_PotvrzeniObjednavky_Touchscreen->isChecked());
    s.setDobaCekaniNaPotvrzeni_TouchScreen(E_DobaCekaniNaPotvrzeni->value());
    s.setPotvrzeniDruheObjednavky_TouchScreen(CB_PotvrzeniDruheObjednavky->isChecked());
    s.setZpravyFullscreen_TouchScreen(CB_Touch_CelaObrazovka->isChecked());
    s.setTouchScreenProvestVyuctovani(CB_Touch_ProvestVyuctovani->isChecked());
    // A picture that cannot be saved is reported but does not stop OK; the remaining values are
    // still copied and stored.
    try {
        s.UlozObrazekProTouchscreen(&obrazek);
    } catch (const std::exception& e) {
        ErrorMsg(QStringLiteral("Chyba při ukládání obrázku pro touchscreen:") + QStringLiteral("\n") + ExceptionMessage(e));
    }
    s.setTouchscreenDenniVysledky(Frame_Nastaveni_DenniVysledky->VytvorRetezecZListView());
    // Without Korva the box was loaded unticked whatever the setting said, and its sheet cannot be
    // reached, so OK then stores false.
    s.setTouchScreenPovolitDochazku(CB_PovolitDochazku->isChecked());
    s.setBurzaPovolena(CB_Burza->isChecked());
    // These write into the containers of the shared settings. The same input has just been
    // accepted on the copies, which is why they can stand this late, after other values have been
    // changed.
    NastaveniImportuFrame->StoreSettings(s.importyCCF());
    NastaveniExportuFrame->StoreSettings(s.exportyCCF());
    TActiveDirectorySettings& ad = *activeDirectorySettings;
    ad.setNazevDomeny(E_AD_NazevDomeny->text());
    ad.setKontejnerNovychUzivatelu(E_AD_KontejnerNovychUzivatelu->text());
    ad.setImplicitniHesloUzivatele(E_AD_ImplicitniHesloUzivatele->text());
    // With nothing chosen the earlier type stays in force. This differs from the text lookups
    // above, where no choice is stored as an empty string.
    const QVariant typ = DBLCB_AD_TypRozdeleniProRoleAD->KeyValue();
    if (typ.isValid() && !typ.isNull())
        ad.setTypRozdeleniProRoleAD(typ.toInt());
    // The name and password are stored even when the box is not ticked, so they are still there if
    // it is ticked again later.
    ad.setPristupDoADPresDanehoUzivatele(CB_PristupDoADPresDanehoUzivatele->isChecked());
    ad.setNazevUzivateleDomeny(E_AD_NazevUzivateleDomeny->text());
    ad.setHesloUzivateleDomeny(E_AD_HesloUzivateleDomeny->text());
}

void TNastaveniAplikaceForm::CB_PristupDoADPresDanehoUzivateleClick()
{
    const bool on = CB_PristupDoADPresDanehoUzivatele->isChecked();
    // The list type is spelled out because labels and edits are different pointer types, from
    // which the compiler cannot deduce a common one. The fields are only disabled, so their text
    // is kept.
    for (QWidget* w : std::initializer_list<QWidget*> { L_AD_NazevUzivateleDomeny, E_AD_NazevUzivateleDomeny,
             L_AD_HesloUzivateleDomeny, E_AD_HesloUzivateleDomeny })
        w->setEnabled(on);
}

// Has to be called after every change of obrazek, as the label holds its own pixmap. An empty
// picture gives a null pixmap, which clears the label.
void TNastaveniAplikaceForm::showPicture()
{
    I_Touchscreen->setPixmap(obrazek.isEmpty() ? QPixmap() : QPixmap::fromImage(obrazek.image()));
}

bool TNastaveniAplikaceForm::eventFilter(QObject* watched, QEvent* event)
{
    // A label has no signal for a double click, so it is caught here and runs the same action as
    // the menu. Returning true ends the event; everything else goes on to the base class.
    if (watched == I_Touchscreen && event->type() == QEvent::MouseButtonDblClick) {
        A_NacistObrazek->trigger();
        return true;
    }
    return TAbstractForm::eventFilter(watched, event);
}

namespace {

// The second filter lets any file through, so a chosen file need not be a picture; loadFromFile()
// decides that.
const QString PictureFilter = QStringLiteral("Obrázky (*.jpg *.jpeg *.bmp *.png *.gif *.ico);;Všechny soubory (*)");

} // namespace

void TNastaveniAplikaceForm::A_NacistObrazekExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.filter = PictureFilter;
    request.owner = this;
    const QString file = DialogService().chooseFile(request);
    if (file.isEmpty())
        return;
    // Loaded into a local picture first, so a file that cannot be read leaves the current one in
    // place.
    TPicture picture;
    if (!picture.loadFromFile(file)) {
        ErrorMsg(QStringLiteral("Chyba při načítání obrázku pro touchscreen:") + QStringLiteral("\n") + file);
        return;
    }
    // Changes only the form's copy; the settings get it when OK is pressed, and Storno drops it.
    obrazek = picture;
    showPicture();
}

// Writes the picture the form holds now, including one just loaded and not yet confirmed with OK.
// A failed save changes nothing in the form.
void TNastaveniAplikaceForm::A_UlozitObrazekExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.filter = PictureFilter;
    request.owner = this;
    const QString file = ChooseFileToSave(request);
    if (file.isEmpty())
        return;
    if (!obrazek.saveToFile(file))
        ErrorMsg(QStringLiteral("Chyba při ukládání obrázku pro touchscreen:") + QStringLiteral("\n") + file);
}

void TNastaveniAplikaceForm::A_ZrusitObrazekExecute()
{
    if (!WarnQuestMsg(QStringLiteral("Opravdu chcete zrušit obrázek?"), false))
        return;
    // Only the form's copy is emptied. UlozHodnoty() passes the empty picture on to the settings,
    // so until OK the removal can still be undone with Storno.
    obrazek.clear();
    showPicture();
}

// Works in two stages: first the controls are copied into the settings objects, then each scope is
// stored. A refusal in the first stage returns before anything is stored and leaves the form open
// for a correction.
void TNastaveniAplikaceForm::A_OKExecute()
{
    TWaitCursor wait;
    try {
        UlozHodnoty();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        return;
    }
    // Every scope is attempted; a failed one keeps the form open, so its
    // edits are not lost unseen.
    bool stored = true;
    // Runs one step, shows its error and remembers it, so that the next step still runs. If the
    // local settings fail, for example, the user, global and directory settings are still stored,
    // the form stays open, and pressing OK again runs all four steps anew.
    auto attempt = [&stored](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            stored = false;
            ShowExceptionMessage(e);
        }
    };
    attempt([this] { settings->storeUserSettings(); });
    attempt([this] { settings->storeLocalSettings(); });
    attempt([this] { settings->storeGlobalSettings(); });
    attempt([this] { activeDirectorySettings->SaveSettings(m_connection); });
    if (stored)
        done(mrOk);
}

// Serves both the Storno button and Esc. The first call closes an open drop-down list and keeps
// the form; with no list open the form ends with mrCancel. Values already copied by an OK that
// failed to store are not taken back here.
void TNastaveniAplikaceForm::A_CancelExecute()
{
    // focusWidget() may be null; both casts then give null as well and the form is simply closed.
    if (auto* lookup = qobject_cast<TDBLookupControl*>(focusWidget())) {
        if (lookup->ListVisible()) {
            lookup->CloseUp(false);
            return;
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(focusWidget())) {
        if (combo->view() && combo->view()->isVisible()) {
            combo->hidePopup();
            return;
        }
    }
    done(mrCancel);
}

// Sends a rejection by Qt down the same path as the button, so that an open list is closed before
// the form is.
void TNastaveniAplikaceForm::reject()
{
    A_CancelExecute();
}
