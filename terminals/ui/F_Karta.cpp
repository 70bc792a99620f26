/*
 * Edits one identification medium: its codes, dates, blocking and biometric template on the first
 * page, and the persons it was assigned to on the second. Most controls are bound to the form's
 * DataSource. The template is not: its line shows only a size, which ZobrazStavSablony has to
 * renew after every scroll, state change, reading or deletion. Codes and templates come from the
 * terminal named in the settings, through the main data module. Posting passes through two
 * overrides, one filling the second code and one giving a new record its number.
 */
#include "terminals/ui/F_Karta.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "terminals/ui/B_Karta.h"
#include "terminals/ui/SF_Karta_Osoby.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Serves both as the caption of the template line and as the category of its log records, so
// rewording it changes the log as well.
const QString kTemplateCategory = QStringLiteral("Biometrická šablona");

// Gives null both when there is no data module and when it is of another kind, so callers have to
// test the result.
TMainDataModule* mainModule()
{
    return dynamic_cast<TMainDataModule*>(MainDataModule());
}

// Returns the code of the terminal to read from, or throws with advice on where to set it. A
// missing module or missing settings count as no terminal, so a returned code is never empty.
QString readingTerminal()
{
    const TMainDataModule* dm = mainModule();
    const QString code = dm && dm->settings ? dm->settings->kodTerminaluProNacitaniKoduIDMedia() : QString();
    if (code.isEmpty())
        throw Exception(_(QStringLiteral("V nastavení aplikace není nastaven terminál ze kterého se bude číst kód ID "
                                         "média!\r\nTerminál je možno nastavit ve formuláři nastavení aplikace na "
                                         "záložce: Načítání ID média.")));
    return code;
}

// Asks for the right to edit one field of the table Karta. Without a data module or its security
// part there is nothing to ask, and the answer is yes.
bool fieldEditRight(const char* field)
{
    TAbstractDataModule* dm = MainDataModule();
    return !dm || !dm->security
        || dm->security->getRightTableFieldEdit(QStringLiteral("Karta"), QString::fromLatin1(field));
}

// Opens the record for changes unless it is open already. A record being inserted must keep its
// state, as postCurrentRecord recognises new media by it.
void editing(TCustomADODataSet* ds)
{
    if (ds && ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
}

} // namespace

TForm_Karta::TForm_Karta(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(_(QStringLiteral("Identifikační médium")));
    HelpContext = 2720;
    PageControl->setTabText(PageControl->indexOf(TabSheetForm), _(QStringLiteral("Formulář záznamu")));
    TabSheetForm->HelpContext = 2700;

    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(8, 4, 8, 4);
    DBT_Kod = new TDBText(HeaderPanel);
    DBT_Kod->setObjectName(QStringLiteral("DBT_Kod"));
    DBT_Kod->setDataSource(DataSource);
    DBT_Kod->setDataField(QStringLiteral("Kod"));
    DBT_ID = new TDBText(HeaderPanel);
    DBT_ID->setObjectName(QStringLiteral("DBT_ID"));
    DBT_ID->setDataSource(DataSource);
    DBT_ID->setDataField(QStringLiteral("ID"));
    header->addWidget(DBT_Kod);
    header->addWidget(new QLabel(QStringLiteral("-"), HeaderPanel));
    header->addWidget(DBT_ID);
    header->addStretch(1);

    // Has to come before the code below that hides the controls for the second code, since it
    // creates them.
    buildFieldsPage();

    TabSheetHistorie = AddPage(_(QStringLiteral("Historie přiřazení osobám")));
    TabSheetHistorie->setObjectName(QStringLiteral("TabSheetHistorie"));
    TabSheetHistorie->HelpContext = 2710;
    auto* history = new QVBoxLayout(TabSheetHistorie);
    history->setContentsMargins(4, 4, 4, 4);
    L_Historie = new QLabel(
        _(QStringLiteral("Každé ID médium musí mít přiřazeno vždy pouze jednu osobu. Výměna osoby je provedena jako "
                         "vrácení předchozího přidělení  osobě a nové přidělení jiné osobě. Vrácení karty osobou "
                         "provede naplnění datumu vrácení dnešním datem. Seznam osob bez přiřazených ID médií je "
                         "tvořen z aktivních osob bez přiřazeného ID média k dnešnímu dni.")),
        TabSheetHistorie);
    L_Historie->setObjectName(QStringLiteral("L_Historie"));
    L_Historie->setWordWrap(true);
    history->addWidget(L_Historie);
    PanelHistorie = new QWidget(TabSheetHistorie);
    PanelHistorie->setObjectName(QStringLiteral("PanelHistorie"));
    history->addWidget(PanelHistorie, 1);

    // "Kód 2" only where media carry two codes.
    const bool twoCodes = UsesTwoMediumCodes();
    for (QWidget* w : std::initializer_list<QWidget*> { L_Kod2, DBE_Kod2, B_NacteniKodu2, L_Kod2Popis })
        w->setVisible(twoCodes);
    // Qt disables a hidden action too, so its keyboard shortcut goes together with the button.
    A_NacteniKodu2Zterminalu->setVisible(twoCodes);
}

TForm_Karta::~TForm_Karta()
{
    // The nested form of holders shows data through this form's DataSource, so it is removed while
    // the form is still whole.
    DestroyNestedShiftForms(PanelHistorie);
    // Takes the list source away from the combo before the form comes apart, as the source and the
    // combo are not destroyed together.
    DBLCB_ZpusobVyrazeni->setListSource(nullptr);
}

// Lays the controls out in a grid through small helpers that share the counter row: label and edit
// place things in the current row, and the caller moves on. So ID takes row 0, Kod with its button
// row 1, Kod2 row 2 and its explanation row 3. A control added without advancing row would land on
// top of the next one.
void TForm_Karta::buildFieldsPage()
{
    TAbstractDataModule* dm = MainDataModule();
    Q_ZpusobVyrazeni = createDataSet<TADOQuery>(QStringLiteral("Q_ZpusobVyrazeni"));
    Q_ZpusobVyrazeni->CursorLocation = clUseClient;
    Q_ZpusobVyrazeni->LockType = ltReadOnly;
    Q_ZpusobVyrazeni->SQL().setText(QStringLiteral("select Kod, Popis from S_ZpusobVyrazeniKarty order by Kod"));
    // The query is only prepared here; FormShow opens it, and leaves it closed if no connection
    // was given.
    if (dm)
        Q_ZpusobVyrazeni->setConnection(dm->Connection.get());
    m_zpusobVyrazeniSource = std::make_unique<TDataSource>(Q_ZpusobVyrazeni);

    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, TabSheetForm);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
        return l;
    };
    // Returns the edit together with its label, so that callers can keep both and hide or enable
    // them as a pair.
    auto edit = [&](const char* name, const char* field, const QString& caption) {
        auto* e = new TDBEdit(TabSheetForm);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource);
        e->setDataField(QString::fromLatin1(field));
        QLabel* l = label(caption, e);
        grid->addWidget(e, row, 1);
        return std::make_pair(e, l);
    };
    // Catches whatever the handler throws as a standard exception, because exceptions must not
    // travel through Qt's signal handling. EAbort ends the action silently, others are shown to
    // the user. The handler is copied into the connection, as the one passed in is a temporary.
    auto action = [this](const char* name, const QString& caption, const QString& hint, const QKeySequence& key,
                      const std::function<void()>& run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [run] {
            try {
                run();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        });
        return a;
    };
    auto button = [&](QAction* a, const char* name) {
        auto* b = new QPushButton(a->text(), TabSheetForm);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(a->toolTip());
        // Reachable by Tab, but a mouse click does not take the focus away from the field being
        // edited.
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] {
            b->setEnabled(a->isEnabled());
            // A button that was hidden on its own stays hidden when its action changes, for
            // instance when the rights enable the action again.
            b->setVisible(a->isVisible() && b->isVisibleTo(b->parentWidget()));
        });
        return b;
    };
    const QString readHint = _(QStringLiteral("Načtení kódu média z terminálu"));
    A_NacteniKoduZterminalu = action("A_NacteniKoduZterminalu", QStringLiteral("..."), readHint,
        QKeySequence(Qt::CTRL | Qt::Key_R), [this] { NactiKodZTerminalu(1); });
    A_NacteniKodu2Zterminalu = action("A_NacteniKodu2Zterminalu", QStringLiteral("..."), readHint,
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), [this] { NactiKodZTerminalu(2); });
    A_NacteniSablony = action("A_NacteniSablony", _(QStringLiteral("Načíst")),
        _(QStringLiteral("Načtení biometrické šablony z terminálu")), {}, [this] { A_NacteniSablonyExecute(); });
    A_VymazatSablonu = action("A_VymazatSablonu", _(QStringLiteral("Vymazat")),
        _(QStringLiteral("Vymazání biometrické šablony ze záznamu")), {}, [this] { A_VymazatSablonuExecute(); });

    DBE_ID = edit("DBE_ID", "ID", QStringLiteral("ID")).first;
    // Shown but not typed in: a new record is posted through PostMediumWithNextID.
    DBE_ID->setReadOnly(true);
    ++row;
    DBE_Kod = edit("DBE_Kod", "Kod", _(QStringLiteral("Kód"))).first;
    B_NacteniKodu = button(A_NacteniKoduZterminalu, "B_NacteniKodu");
    grid->addWidget(B_NacteniKodu, row++, 2);
    auto kod2 = edit("DBE_Kod2", "Kod2", _(QStringLiteral("Kód 2")));
    DBE_Kod2 = kod2.first;
    L_Kod2 = kod2.second;
    B_NacteniKodu2 = button(A_NacteniKodu2Zterminalu, "B_NacteniKodu2");
    grid->addWidget(B_NacteniKodu2, row++, 2);
    L_Kod2Popis = new QLabel(_(QStringLiteral("Kód 2 se používá v případě dvou kódů na jednom médiu (např. "
                                              "bezkontaktní karta v kombinaci s čárovým kódem). U terminálu se určí, "
                                              "který kód bude terminál používat.")),
        TabSheetForm);
    L_Kod2Popis->setObjectName(QStringLiteral("L_Kod2Popis"));
    L_Kod2Popis->setWordWrap(true);
    grid->addWidget(L_Kod2Popis, row++, 1, 1, 2);
    DBE_OznaceniMedia = edit("DBE_OznaceniMedia", "OznaceniMedia", _(QStringLiteral("Označení média"))).first;
    ++row;
    DBE_DatumPorizeni = edit("DBE_DatumPorizeni", "DatumPorizeni", _(QStringLiteral("Datum pořízení"))).first;
    ++row;
    DBE_DatumVyrazeni = edit("DBE_DatumVyrazeni", "DatumVyrazeni", _(QStringLiteral("Datum vyřazení"))).first;
    ++row;
    DBLCB_ZpusobVyrazeni = new TDBLookupComboBox(TabSheetForm);
    DBLCB_ZpusobVyrazeni->setObjectName(QStringLiteral("DBLCB_ZpusobVyrazeni"));
    DBLCB_ZpusobVyrazeni->setDataSource(DataSource);
    DBLCB_ZpusobVyrazeni->setDataField(QStringLiteral("ZpusobVyrazeni"));
    DBLCB_ZpusobVyrazeni->setListSource(m_zpusobVyrazeniSource.get());
    DBLCB_ZpusobVyrazeni->setKeyField(QStringLiteral("Kod"));
    DBLCB_ZpusobVyrazeni->setListField(QStringLiteral("Popis"));
    label(_(QStringLiteral("Způsob vyřazení")), DBLCB_ZpusobVyrazeni);
    grid->addWidget(DBLCB_ZpusobVyrazeni, row++, 1);
    DBCB_Blokovana = new TDBCheckBox(TabSheetForm);
    DBCB_Blokovana->setObjectName(QStringLiteral("DBCB_Blokovana"));
    DBCB_Blokovana->setText(_(QStringLiteral("Blokována")));
    DBCB_Blokovana->setDataSource(DataSource);
    DBCB_Blokovana->setDataField(QStringLiteral("Blokovana"));
    // The field holds 1 or 0, and these texts tie the two states of the box to those values.
    DBCB_Blokovana->setValueChecked(QStringLiteral("1"));
    DBCB_Blokovana->setValueUnchecked(QStringLiteral("0"));
    grid->addWidget(DBCB_Blokovana, row++, 1);
    DBE_ZalohaNaKartu = edit("DBE_ZalohaNaKartu", "ZalohaNaKartu", _(QStringLiteral("Záloha na médium"))).first;
    ++row;
    DBM_Poznamka = new TDBMemo(TabSheetForm);
    DBM_Poznamka->setObjectName(QStringLiteral("DBM_Poznamka"));
    DBM_Poznamka->setDataSource(DataSource);
    DBM_Poznamka->setDataField(QStringLiteral("Poznamka"));
    DBM_Poznamka->setMaximumHeight(80);
    label(_(QStringLiteral("Poznámka")), DBM_Poznamka);
    grid->addWidget(DBM_Poznamka, row++, 1, 1, 2);
    // A plain line edit, not a bound one: the template is binary, so only its size is written
    // here, by ZobrazStavSablony.
    E_Sablona = new QLineEdit(TabSheetForm);
    E_Sablona->setObjectName(QStringLiteral("E_Sablona"));
    E_Sablona->setReadOnly(true);
    L_Sablona = label(kTemplateCategory, E_Sablona);
    grid->addWidget(E_Sablona, row, 1);
    auto* templateButtons = new QHBoxLayout;
    B_NacteniSablony = button(A_NacteniSablony, "B_NacteniSablony");
    B_VymazatSablonu = button(A_VymazatSablonu, "B_VymazatSablonu");
    templateButtons->addWidget(B_NacteniSablony);
    templateButtons->addWidget(B_VymazatSablonu);
    grid->addLayout(templateButtons, row++, 2);
    auto index = edit("DBE_IndexSablony", "IndexSablony", _(QStringLiteral("Index šablony")));
    DBE_IndexSablony = index.first;
    L_IndexSablony = index.second;
    ++row;
    // The empty row below the last control takes up the spare height and keeps the fields together
    // at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

// Each showing begins on the record page. The list of disposal kinds is opened if it has a
// connection and is still closed, and the template line is filled for the current record.
void TForm_Karta::FormShow()
{
    TAbstractBrowserMultiPageForm::FormShow();
    PageControl->setActivePage(TabSheetForm);
    if (Q_ZpusobVyrazeni->Connection() && !Q_ZpusobVyrazeni->Active())
        Q_ZpusobVyrazeni->Open();
    ZobrazStavSablony();
}

void TForm_Karta::FormHide()
{
    TAbstractBrowserMultiPageForm::FormHide();
    // Closing makes the next FormShow read the list again, so kinds added meanwhile turn up.
    Q_ZpusobVyrazeni->Close();
}

void TForm_Karta::PageControlChange()
{
    TAbstractBrowserMultiPageForm::PageControlChange();
    QWidget* page = PageControl->currentWidget();
    // Help follows the visible page, for example 2710 for the history instead of 2700 for the
    // record.
    if (auto* sheet = qobject_cast<TTabSheet*>(page))
        HelpContext = sheet->HelpContext;
    // The form of holders is made or refreshed only when its page is entered, so browsing media on
    // the first page does not load it. It lives in PanelHistorie, which the destructor empties.
    if (page == TabSheetHistorie) {
        const TShiftFormClass holders = TShiftFormClass::of<TSForm_OsobyKIdMediu>();
        CreateOrRefreshNestedShiftForm(holders, DataSource, PanelHistorie);
    }
}

// The template line is not bound to the data and would otherwise keep the size of the previous
// record.
void TForm_Karta::afterScrollAction()
{
    TAbstractBrowserMultiPageForm::afterScrollAction();
    ZobrazStavSablony();
}

void TForm_Karta::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    // Where media carry one code, the second repeats the first: Kod 1234 is stored with Kod2 1234,
    // whatever Kod2 held before. It is done ahead of the base method, while the record is still
    // open for changes.
    if (ds && !UsesTwoMediumCodes())
        ds->FieldByName(QStringLiteral("Kod2")).setAsString(ds->FieldByName(QStringLiteral("Kod")).AsString());
    TAbstractBrowserMultiPageForm::beforePostAction();
}

void TForm_Karta::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    // Changes to an existing medium, and the case without a dataset, go straight to the base
    // method. Only an inserted record needs a number.
    if (!ds || ds->State() != dsInsert) {
        TAbstractBrowserMultiPageForm::postCurrentRecord();
        return;
    }
    // The post itself is handed over as a function. The base class has to be named in it: a plain
    // postCurrentRecord would call this override again without end.
    PostMediumWithNextID(*ds, [this] { TAbstractBrowserMultiPageForm::postCurrentRecord(); });
}

// Runs after the base method so that the settings made here have the last word. Each reading
// action depends on the right to its own field, while loading and deleting the template share one
// right.
void TForm_Karta::adjustActionsAccordingToRights()
{
    TAbstractBrowserMultiPageForm::adjustActionsAccordingToRights();
    A_NacteniKoduZterminalu->setEnabled(fieldEditRight("Kod"));
    A_NacteniKodu2Zterminalu->setEnabled(fieldEditRight("Kod2"));
    // Labels, the size and the index stay enabled even without the right to the template, so the
    // user can still read them.
    for (QWidget* w : std::initializer_list<QWidget*> { L_Sablona, E_Sablona, L_IndexSablony, DBE_IndexSablony })
        w->setEnabled(true);
    const bool templateRight = fieldEditRight("sablona");
    A_NacteniSablony->setEnabled(templateRight);
    A_VymazatSablonu->setEnabled(templateRight);
}

void TForm_Karta::DataSourceStateChange()
{
    TAbstractBrowserMultiPageForm::DataSourceStateChange();
    // A state change may arrive while the form is still being built, before this line edit exists.
    if (E_Sablona)
        ZobrazStavSablony();
}

// Reads a code from the terminal into Kod2 when kod is 2, otherwise into Kod. The value is only
// set in the open record; posting is left to the user.
void TForm_Karta::NactiKodZTerminalu(int kod)
{
    // Called for its check alone: without a terminal in the settings it throws before the record
    // is opened for changes.
    readingTerminal();
    TCustomADODataSet* ds = mainDataSet();
    TMainDataModule* dm = mainModule();
    if (!ds || !dm)
        return;
    // Comes before the reading, so a record that cannot be edited stops the action before the
    // terminal is asked.
    editing(ds);
    const QString code = dm->readCurrentIDMedium(5000, true);
    ds->FieldByName(kod == 2 ? QStringLiteral("Kod2") : QStringLiteral("Kod")).setAsString(code);
}

void TForm_Karta::ZobrazStavSablony()
{
    TCustomADODataSet* ds = mainDataSet();
    TField* f = ds && ds->Active() ? ds->FindField(QStringLiteral("sablona")) : nullptr;
    // A closed dataset, a missing field and a null all count as size 0, just like an empty
    // template, and show as not loaded. A template of 512 bytes shows as "<512 Bytes>".
    const int size = f && !f->IsNull() ? int(f->AsBytes().size()) : 0;
    E_Sablona->setText(size == 0 ? _(QStringLiteral("<Nenačteno>")) : QStringLiteral("<%1 Bytes>").arg(size));
}

void TForm_Karta::A_NacteniSablonyExecute()
{
    // Throws if no terminal is set. The code is kept because the log record below names the
    // terminal.
    const QString terminal = readingTerminal();
    TCustomADODataSet* ds = mainDataSet();
    TMainDataModule* dm = mainModule();
    if (!ds || !dm)
        return;
    int size = 0;
    try {
        size = dm->readCurrentTemplate(&ds->FieldByName(QStringLiteral("sablona")));
    } catch (...) {
        // The reading may have changed the field before it failed, so the line is renewed in this
        // case too. The error then goes on to the action's handler, which shows it, and no log
        // record is written.
        ZobrazStavSablony();
        throw;
    }
    ZobrazStavSablony();
    dm->addRecordToLog(Format(_(QStringLiteral("Načtena šablona z terminálu: %s do ID média s kódem: %s.")),
                           { terminal, ds->FieldByName(QStringLiteral("Kod")).AsString() }),
        kTemplateCategory, Format(_(QStringLiteral("Velikost biometrické šablony: %d")), { size }));
}

void TForm_Karta::A_VymazatSablonuExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    // Nothing is touched or logged unless the user agrees to the question.
    if (!ds || !QuestMsg(_(QStringLiteral("Opravdu si přejete vymazat aktuální biometrickou šablonu?")), false))
        return;
    editing(ds);
    // An empty QVariant makes the field null, which the template line then shows as not loaded.
    ds->FieldByName(QStringLiteral("sablona")).setValue(QVariant());
    if (TAbstractDataModule* dm = MainDataModule())
        dm->addRecordToLog(Format(_(QStringLiteral("Zrušena šablona z ID média s kódem: %s.")),
                               { ds->FieldByName(QStringLiteral("Kod")).AsString() }),
            kTemplateCategory, QString());
    ZobrazStavSablony();
}
