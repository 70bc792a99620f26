/*
 * Edits named import definitions in a working copy, importyCCF, which LoadSettings fills and
 * StoreSettings hands back. NaplnSeznamDefinic lists the definitions, ZobrazDefinici fills the
 * widgets from one of them, and UlozDefinici writes the widgets back under
 * lastLoadedImpSettingName. A definition describes an import from text files or from a database
 * table, and showPage brings up the page that fits. The two main division codes have to be whole
 * numbers: they are checked when their edit loses the focus and again on saving, where a bad one
 * stops the action that asked for the save.
 */
#include "FM_NastaveniImportuPP.h"

#include "FolderChooser.h"

#include "client/core/PayrollConnectionString.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/DBCStrDg.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString BadTypeCode = QStringLiteral("Špatně zadaný kód typu rozdělení. Typ rozdělení musí být číslo!");

QLineEdit* newEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox* newCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

// The key is kept for the frame's life, because both reading and writing the connection string go
// through PayrollConnectionString with it. The slots are connected after the widgets exist, and
// the last call fills in defaults; with no name shown, UlozDefinici then has nothing to write.
TNastaveniImportuFrame::TNastaveniImportuFrame(QWidget* owner, const QString& cipherKey)
    : QFrame(owner)
    , importyCCF(TGConfigurationContainer::Create())
    , m_cipherKey(cipherKey)
{
    setObjectName(QStringLiteral("NastaveniImportuFrame"));
    auto* layout = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Název"), this));
    CB_Import = new QComboBox(this);
    CB_Import->setObjectName(QStringLiteral("CB_Import"));
    head->addWidget(CB_Import, 1);
    A_Vytvorit = new QAction(QStringLiteral("Vytvořit"), this);
    A_Vytvorit->setObjectName(QStringLiteral("A_Vytvorit"));
    A_Vytvorit->setToolTip(QStringLiteral("Vytvoří nové nastavení importu pod názvem"));
    A_Odstranit = new QAction(QStringLiteral("Odstranit"), this);
    A_Odstranit->setObjectName(QStringLiteral("A_Odstranit"));
    A_Odstranit->setToolTip(QStringLiteral("Odstraní akt. nastavení importu"));
    for (QAction* a : { A_Vytvorit, A_Odstranit }) {
        auto* b = new QPushButton(a->text(), this);
        b->setToolTip(a->toolTip());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        head->addWidget(b);
    }
    layout->addLayout(head);

    L_Nadpis = new QLabel(QStringLiteral("Nastavení aktuálního importu:"), this);
    L_Nadpis->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    layout->addWidget(L_Nadpis);

    auto* typeRow = new QFormLayout;
    CB_Import_Typ = new QComboBox(this);
    CB_Import_Typ->setObjectName(QStringLiteral("CB_Import_Typ"));
    // The order is part of the stored data: UlozDefinici writes the index as "ImportType", 0 for
    // text files and 1 for a database table, and showPage compares with 1.
    CB_Import_Typ->addItems({ QStringLiteral("Z textových souborů"), QStringLiteral("Z tabulky v databázi") });
    typeRow->addRow(QStringLiteral("Typ importu"), CB_Import_Typ);
    layout->addLayout(typeRow);

    PC_Import = new QStackedWidget(this);
    TS_TextoveSoubory = new QWidget(PC_Import);
    TS_TextoveSoubory->setObjectName(QStringLiteral("TS_TextoveSoubory"));
    {
        auto* g = new QGridLayout(TS_TextoveSoubory);
        g->addWidget(new QLabel(QStringLiteral("Adresář importu ze mzdového systému"), TS_TextoveSoubory), 0, 0, 1, 2);
        E_AdresarProSynchronizaciSeMzdama = newEdit(TS_TextoveSoubory, "E_AdresarProSynchronizaciSeMzdama");
        g->addWidget(E_AdresarProSynchronizaciSeMzdama, 1, 0);
        B_Adresar = new QPushButton(QStringLiteral("…"), TS_TextoveSoubory);
        B_Adresar->setObjectName(QStringLiteral("B_Adresar"));
        g->addWidget(B_Adresar, 1, 1);
        CB_ImpOnlyPPomer = newCheck(TS_TextoveSoubory, "CB_ImpOnlyPPomer", QStringLiteral("Importovat jen PPomer.txt"));
        g->addWidget(CB_ImpOnlyPPomer, 2, 0, 1, 2);
    }
    TS_DBTabulka = new QWidget(PC_Import);
    TS_DBTabulka->setObjectName(QStringLiteral("TS_DBTabulka"));
    {
        auto* g = new QGridLayout(TS_DBTabulka);
        g->addWidget(new QLabel(QStringLiteral("Řetězec spojení k databázi "), TS_DBTabulka), 0, 0, 1, 2);
        E_Import_RetezecSpojeni = newEdit(TS_DBTabulka, "E_Import_RetezecSpojeni");
        g->addWidget(E_Import_RetezecSpojeni, 1, 0);
        B_RetezecSpojeni = new QPushButton(QStringLiteral("···"), TS_DBTabulka);
        B_RetezecSpojeni->setObjectName(QStringLiteral("B_RetezecSpojeni"));
        g->addWidget(B_RetezecSpojeni, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Název tabuky pro import"), TS_DBTabulka), 2, 0, 1, 2);
        E_Import_DBTabulka = newEdit(TS_DBTabulka, "E_Import_DBTabulka");
        g->addWidget(E_Import_DBTabulka, 3, 0, 1, 2);
    }
    PC_Import->addWidget(TS_TextoveSoubory);
    PC_Import->addWidget(TS_DBTabulka);
    layout->addWidget(PC_Import);

    auto* codes = new QGridLayout;
    E_Rozdeleni1 = newEdit(this, "E_Rozdeleni1");
    E_Rozdeleni2 = newEdit(this, "E_Rozdeleni2");
    codes->addWidget(new QLabel(QStringLiteral("Kód typu rozdělení 1"), this), 0, 0);
    codes->addWidget(E_Rozdeleni1, 0, 1);
    codes->addWidget(new QLabel(QStringLiteral("(1 = středisko)"), this), 0, 2);
    codes->addWidget(new QLabel(QStringLiteral("Kód typu rozdělení 2"), this), 1, 0);
    codes->addWidget(E_Rozdeleni2, 1, 1);
    codes->addWidget(new QLabel(QStringLiteral("(2 = personální středisko)"), this), 1, 2);
    CB_Import_strediska = newCheck(this, "CB_Import_strediska", QStringLiteral("Importovat rozdělení 1"));
    CB_Import_PersonalniStrediska
        = newCheck(this, "CB_Import_PersonalniStrediska", QStringLiteral("Importovat rozdělení 2"));
    codes->addWidget(CB_Import_strediska, 2, 0, 1, 3);
    codes->addWidget(CB_Import_PersonalniStrediska, 3, 0, 1, 3);
    // Describes one row of the table below. The check box and the edit are given as addresses of
    // the frame's member pointers, since the widgets do not exist yet; the loop creates them and
    // stores them through these addresses.
    struct Typed {
        QCheckBox** check;
        const char* checkName;
        QString caption;
        QLineEdit** edit;
        const char* editName;
        QString label;
    };
    const Typed typed[] = {
        { &CB_Import_Kategorie, "CB_Import_Kategorie", QStringLiteral("Importovat kategorie"),
            &E_Import_KodTypuRProKategorie, "E_Import_KodTypuRProKategorie",
            QStringLiteral("Kód typu rozdělení pro kategorie") },
        { &CB_Import_Funkce, "CB_Import_Funkce", QStringLiteral("Importovat funkce"), &E_Import_KodTypuRProFunkce,
            "E_Import_KodTypuRProFunkce", QStringLiteral("Kód typu rozdělení pro funkce") },
        { &CB_Import_Cinnosti, "CB_Import_Cinnosti", QStringLiteral("Importovat činnosti"),
            &E_Import_KodTypuRProCinnosti, "E_Import_KodTypuRProCinnosti",
            QStringLiteral("Kód typu rozdělení pro činnosti") },
        { &CB_Import_Zpracovatele, "CB_Import_Zpracovatele", QStringLiteral("Importovat zpracovatele"),
            &E_Import_KodTypuRProZpracovatele, "E_Import_KodTypuRProZpracovatele",
            QStringLiteral("Kód typu rozdělení pro zpracovatele") },
    };
    // Rows 0 to 3 are taken by the two codes and their check boxes. The four entries fill rows 4
    // to 7, and the calendars and media follow in rows 8 and 9.
    int row = 4;
    for (const Typed& t : typed) {
        *t.check = newCheck(this, t.checkName, t.caption);
        *t.edit = newEdit(this, t.editName);
        codes->addWidget(*t.check, row, 0);
        codes->addWidget(new QLabel(t.label, this), row, 1);
        codes->addWidget(*t.edit, row, 2);
        ++row;
    }
    CB_Import_Kalendare = newCheck(this, "CB_Import_Kalendare", QStringLiteral("Importovat kalendáře"));
    CB_Import_IDMedia = newCheck(this, "CB_Import_IDMedia", QStringLiteral("Importovat identifikační média"));
    codes->addWidget(CB_Import_Kalendare, row++, 0, 1, 3);
    codes->addWidget(CB_Import_IDMedia, row++, 0, 1, 3);
    layout->addLayout(codes);
    layout->addStretch(1);

    connect(A_Vytvorit, &QAction::triggered, this, &TNastaveniImportuFrame::A_VytvoritExecute);
    connect(A_Odstranit, &QAction::triggered, this, &TNastaveniImportuFrame::A_OdstranitExecute);
    connect(B_Adresar, &QPushButton::clicked, this, &TNastaveniImportuFrame::B_AdresarClick);
    connect(B_RetezecSpojeni, &QPushButton::clicked, this, &TNastaveniImportuFrame::B_RetezecSpojeniClick);
    // The activated signal reports a choice by the user, not setCurrentIndex from code, so filling
    // the widgets starts no save; that is also why ZobrazDefinici calls showPage itself.
    connect(CB_Import, &QComboBox::activated, this, &TNastaveniImportuFrame::CB_ImportChange);
    connect(CB_Import_Typ, &QComboBox::activated, this, &TNastaveniImportuFrame::CB_Import_TypChange);
    // These two edits are watched because their codes are the ones converted strictly in
    // UlozDefinici; the four other type codes fall back to a default there.
    E_Rozdeleni1->installEventFilter(this);
    E_Rozdeleni2->installEventFilter(this);
    ZobrazDefinici(QString());
}

TNastaveniImportuFrame::~TNastaveniImportuFrame() = default;

// Replaces the working copy and drops edits still in the widgets, since nothing calls UlozDefinici
// on this path. A null importy leaves the list empty.
void TNastaveniImportuFrame::LoadSettings(const TGConfigurationContainer* importy)
{
    importyCCF->currentClear();
    if (importy)
        importy->currentCopyTo(importyCCF.get(), true);
    NaplnSeznamDefinic(QString());
}

void TNastaveniImportuFrame::StoreSettings(TGConfigurationContainer* importy)
{
    // Comes first so that the copy includes the edits on screen. If a division code is refused,
    // the exception leaves here and importy is not written to.
    UlozDefinici(lastLoadedImpSettingName);
    importyCCF->currentCopyTo(importy, true);
}

// Rebuilds the list from the working copy and shows one definition: preferredName if found, else
// the first, else none. After a deletion, with "B" and "C" left and an empty preferredName, index
// 0 shows "B". The widgets are overwritten, so edits worth keeping must be saved before the call.
void TNastaveniImportuFrame::NaplnSeznamDefinic(const QString& preferredName)
{
    TWaitCursor wait;
    const QSignalBlocker block(CB_Import);
    CB_Import->clear();
    for (qint32 i = 0; i < importyCCF->currentCount(); ++i)
        CB_Import->addItem(importyCCF->currentNames(i));
    int index = preferredName.isEmpty() ? -1 : CB_Import->findText(preferredName, Qt::MatchExactly);
    if (index < 0 && CB_Import->count() > 0)
        index = 0;
    CB_Import->setCurrentIndex(index);
    ZobrazDefinici(index >= 0 ? CB_Import->itemText(index) : QString());
}

// The name is remembered before the lookup and is the one the next UlozDefinici writes to. An
// empty name, or one without a child container, shows defaults. The defaults used for reading and
// those in UlozDefinici form pairs, item by item; changing one alone would alter what an item that
// is not stored means.
void TNastaveniImportuFrame::ZobrazDefinici(const QString& name)
{
    lastLoadedImpSettingName = name;
    const TGConfigurationContainer* d = name.isEmpty() ? nullptr : ChildContainer(importyCCF.get(), name);
    if (!d) {
        E_Rozdeleni1->setText(QStringLiteral("1"));
        E_Rozdeleni2->setText(QStringLiteral("2"));
        CB_Import_Typ->setCurrentIndex(0);
        E_Import_RetezecSpojeni->clear();
        E_Import_DBTabulka->clear();
        E_AdresarProSynchronizaciSeMzdama->clear();
        for (QCheckBox* c : { CB_Import_Kalendare, CB_Import_IDMedia, CB_Import_strediska,
                 CB_Import_PersonalniStrediska, CB_ImpOnlyPPomer })
            c->setChecked(false);
        showPage();
        return;
    }
    auto integer = [&](const char* item, qint32 def) {
        return QString::number(d->currentGetIntegerDefault(QLatin1String(item), def));
    };
    auto boolean = [&](const char* item) { return d->currentGetBooleanDefault(QLatin1String(item), false); };
    // Only 1 selects the database table. Another stored type, such as 2, is shown as text files,
    // and the next UlozDefinici stores 0 for it.
    CB_Import_Typ->setCurrentIndex(d->currentGetIntegerDefault(QStringLiteral("ImportType"), 0) == 1 ? 1 : 0);
    E_AdresarProSynchronizaciSeMzdama->setText(d->currentGetStringDefault(QStringLiteral("DestDir"), QString()));
    CB_ImpOnlyPPomer->setChecked(boolean("ImpOnlyPPomer"));
    // Not read as a plain string item like the others: PayrollConnectionString has to get the same
    // key here as for the write in UlozDefinici.
    E_Import_RetezecSpojeni->setText(PayrollConnectionString::read(*d, m_cipherKey));
    E_Import_DBTabulka->setText(d->currentGetStringDefault(QStringLiteral("TableName"), QString()));
    E_Rozdeleni1->setText(integer("Rozdeleni1", 1));
    E_Rozdeleni2->setText(integer("Rozdeleni2", 2));
    CB_Import_strediska->setChecked(boolean("ImpCentres"));
    CB_Import_PersonalniStrediska->setChecked(boolean("ImpPersonalCentres"));
    CB_Import_Kategorie->setChecked(boolean("ImpCategories"));
    E_Import_KodTypuRProKategorie->setText(integer("ImpCategoriesTypeCode", 3));
    CB_Import_Funkce->setChecked(boolean("ImpFunctions"));
    E_Import_KodTypuRProFunkce->setText(integer("ImpFunctionsTypeCode", 4));
    CB_Import_Cinnosti->setChecked(boolean("ImpActivities"));
    E_Import_KodTypuRProCinnosti->setText(integer("ImpActivitiesTypeCode", 5));
    CB_Import_Zpracovatele->setChecked(boolean("ImpProcessor"));
    E_Import_KodTypuRProZpracovatele->setText(integer("ImpProcessorTypeCode", 6));
    CB_Import_Kalendare->setChecked(boolean("ImpCalendars"));
    CB_Import_IDMedia->setChecked(boolean("ImpIDMediums"));
    showPage();
}

// Writes the widgets into the named definition, creating it if absent. It can raise, so callers
// run it before they change the working copy in other ways: a refused code then stops creating and
// storing alike.
void TNastaveniImportuFrame::UlozDefinici(const QString& name)
{
    if (name.isEmpty())
        return;
    // The conversions that can fail come first: a refused code leaves the
    // definition as it was.
    const int rozdeleni1 = StrToInt(E_Rozdeleni1->text());
    const int rozdeleni2 = StrToInt(E_Rozdeleni2->text());
    TGConfigurationContainer* d = NeedChildContainer(importyCCF.get(), name);
    // Lenient, unlike the two codes above: an empty or non-numeric text becomes the default. In
    // the categories edit "12" is stored as 12 and "x" as 3.
    auto integer = [&](const char* item, QLineEdit* edit, qint32 def) {
        d->currentSetIntegerDefault(QLatin1String(item), StrToIntDef(edit->text(), def), def);
    };
    auto boolean = [&](const char* item, QCheckBox* c) {
        d->currentSetBooleanDefault(QLatin1String(item), c->isChecked(), false);
    };
    d->currentSetIntegerDefault(QStringLiteral("ImportType"), std::max(0, CB_Import_Typ->currentIndex()), 0);
    d->currentSetStringDefault(QStringLiteral("DestDir"), E_AdresarProSynchronizaciSeMzdama->text(), QString());
    boolean("ImpOnlyPPomer", CB_ImpOnlyPPomer);
    PayrollConnectionString::write(*d, E_Import_RetezecSpojeni->text(), m_cipherKey);
    d->currentSetStringDefault(QStringLiteral("TableName"), E_Import_DBTabulka->text().trimmed(), QString());
    d->currentSetIntegerDefault(QStringLiteral("Rozdeleni1"), rozdeleni1, 1);
    d->currentSetIntegerDefault(QStringLiteral("Rozdeleni2"), rozdeleni2, 2);
    boolean("ImpCentres", CB_Import_strediska);
    boolean("ImpPersonalCentres", CB_Import_PersonalniStrediska);
    boolean("ImpCategories", CB_Import_Kategorie);
    integer("ImpCategoriesTypeCode", E_Import_KodTypuRProKategorie, 3);
    boolean("ImpFunctions", CB_Import_Funkce);
    integer("ImpFunctionsTypeCode", E_Import_KodTypuRProFunkce, 4);
    boolean("ImpActivities", CB_Import_Cinnosti);
    integer("ImpActivitiesTypeCode", E_Import_KodTypuRProCinnosti, 5);
    boolean("ImpProcessor", CB_Import_Zpracovatele);
    integer("ImpProcessorTypeCode", E_Import_KodTypuRProZpracovatele, 6);
    boolean("ImpCalendars", CB_Import_Kalendare);
    boolean("ImpIDMediums", CB_Import_IDMedia);
}

void TNastaveniImportuFrame::A_VytvoritExecute()
{
    QString name;
    for (;;) {
        if (!Input(this, QStringLiteral("Vytvořit nové nastavení importu"), QStringLiteral("Název nastavení importu"),
                40, name))
            return;
        if (name.isEmpty())
            ErrorMsg(QStringLiteral("Název nastavení musí být zadán!"));
        else if (importyCCF->currentFindElement(name))
            ErrorMsg(QStringLiteral("Nastavení importu s takovým názvem již existuje!"));
        else
            break;
    }
    TWaitCursor wait;
    // Saved before the new container is made: a refused code raises here, and no new entry is left
    // behind that the combo box does not list.
    UlozDefinici(lastLoadedImpSettingName);
    NeedChildContainer(importyCCF.get(), name);
    NaplnSeznamDefinic(name);
}

void TNastaveniImportuFrame::A_OdstranitExecute()
{
    const QString name = CB_Import->currentText();
    if (name.isEmpty() || !importyCCF->currentFindElement(name))
        return;
    if (!QuestMsg(QStringLiteral("Opravdu si přejete odstranit nastavení importu s názvem: \"%1\" ?").arg(name), false))
        return;
    importyCCF->currentDeleteItem(name);
    // UlozDefinici would recreate a deleted definition if its name were still remembered. No save
    // precedes the deletion, so a bad code in the shown definition does not prevent removing it.
    if (lastLoadedImpSettingName == name)
        lastLoadedImpSettingName.clear();
    NaplnSeznamDefinic(QString());
}

void TNastaveniImportuFrame::B_AdresarClick()
{
    QString folder = E_AdresarProSynchronizaciSeMzdama->text();
    if (SelectFolder(this, QStringLiteral("Adresář importu ze mzdového systému"), folder))
        E_AdresarProSynchronizaciSeMzdama->setText(folder);
}

void TNastaveniImportuFrame::B_RetezecSpojeniClick()
{
    TConnectionStringDialogForm dialog(this);
    dialog.setConnectionString(E_Import_RetezecSpojeni->text());
    // Only mrOk takes the new string over. It reaches the edit alone; the working copy gets it
    // with the next UlozDefinici.
    if (DialogService().execDialog(&dialog, mrCancel, dialog.windowTitle()) == mrOk)
        E_Import_RetezecSpojeni->setText(dialog.connectionString());
}

void TNastaveniImportuFrame::CB_ImportChange()
{
    // By now the box shows the new choice, so the old definition is found through the remembered
    // name. ZobrazDefinici may follow only after the save, as it overwrites the widgets.
    UlozDefinici(lastLoadedImpSettingName);
    ZobrazDefinici(CB_Import->currentText());
}

void TNastaveniImportuFrame::CB_Import_TypChange()
{
    showPage();
}

void TNastaveniImportuFrame::showPage()
{
    // Chosen by widget and not by index, so the order in which the pages were added does not
    // matter. An index other than 1, -1 included, shows the text files.
    PC_Import->setCurrentWidget(CB_Import_Typ->currentIndex() == 1 ? TS_DBTabulka : TS_TextoveSoubory);
}

// Tells whether the text is a whole number: "12" passes, while "" and "1a" give the message and
// return false. The text itself is left for the user to correct. The edit is also the context of
// the queued call, so the call is dropped if the edit is destroyed first.
bool TNastaveniImportuFrame::RozdeleniExit(QLineEdit* edit)
{
    int value = 0;
    if (TryStrToInt(edit->text(), value))
        return true;
    ErrorMsg(BadTypeCode);
    // The focus is moving on when this runs: it is taken back once it has.
    QMetaObject::invokeMethod(
        edit, [edit] { edit->setFocus(); }, Qt::QueuedConnection);
    return false;
}

bool TNastaveniImportuFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The cast holds because watched has just been compared with the two line edits.
    if (event->type() == QEvent::FocusOut && (watched == E_Rozdeleni1 || watched == E_Rozdeleni2))
        RozdeleniExit(static_cast<QLineEdit*>(watched));
    // The event is passed on whatever the check said: QLineEdit needs its own handling of the lost
    // focus, and RozdeleniExit asks for the focus back separately.
    return QFrame::eventFilter(watched, event);
}
