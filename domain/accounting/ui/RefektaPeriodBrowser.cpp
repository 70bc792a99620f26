/*
 * Lets the user create, close and reopen the monthly periods of one application. A new row gets
 * its first day from the newest stored period; writing that field fills the last day and the
 * description through a change handler, and the post handler moves the day to the first of its
 * month. Closing and opening share setClosedFlag, which checks the right, asks when neighbouring
 * periods are in a conflicting state, posts the flag and logs it. The settlement actions are built
 * but stay hidden and disabled. TObdobiFormular edits a single period row.
 */
#include "domain/accounting/ui/RefektaPeriodBrowser.h"

#include "database/DBSecurity.h"
#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/accounting/ReadQuery.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/GStrUtil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCategory = QStringLiteral("Období");
const QString kNoEditRight = QStringLiteral("Na editaci záznamů období nemáte právo!");

// One hook for the whole process. onNewRecordAction calls it, when set, between reading the newest
// period and using what it read.
std::function<void()>& nextPeriodReadSeam()
{
    static std::function<void()> seam;
    return seam;
}

// Null without a data module, so callers test the pointer before they ask for a right.
TSecurity* currentSecurity()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// A flag other than 0 reads closed, as the accounting reads it.
bool isClosedValue(const TField& field)
{
    return !field.IsNull() && field.AsInteger() != 0;
}

} // namespace

// ---------------------------------------------------------------- TRefektaPeriodBrowser

TPeriodLookupQueries::~TPeriodLookupQueries() = default;

TRefektaPeriodBrowser::TRefektaPeriodBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _IDParameter, void* _extraData, const QString& _applicationID)
    : TPeriodAbstractBrowser(AOwner, _ccf, _IDParameter, _extraData, _applicationID)
{
    HelpContext = 10550;
    BDGridFields = QStringLiteral("PocatekObdobi;KonecObdobi;Popis;Uzavreno_Look");
    // Replaces the base's "select *" before the fields are made from the statement below; the
    // captions and the change handler are attached to those fields.
    Q_Obdobi->SQL().setText(QStringLiteral("select aplikace, PocatekObdobi, KonecObdobi, Popis, Uzavreno from obdobi"));
    TAbstractDataModule* dm = MainDataModule();
    if (dm)
        dm->createPersistentFields(*Q_Obdobi, false);
    struct Caption {
        const char* field;
        const char* label;
        bool required;
    };
    for (const Caption& c : { Caption { "aplikace", "Kód aplikace", false },
             Caption { "PocatekObdobi", "Počátek období", true }, Caption { "KonecObdobi", "Konec období", true },
             Caption { "Popis", "Popis", false }, Caption { "Uzavreno", "Uzavřeno (kód)", true } })
        if (TField* f = Q_Obdobi->FindField(QString::fromUtf8(c.field))) {
            f->setDisplayLabel(QString::fromUtf8(c.label));
            f->Required = c.required;
        }

    m_anoNe = std::make_unique<TADOQuery>(QStringLiteral("Q_AnoNe"));
    Q_AnoNe = m_anoNe.get();
    if (dm)
        Q_AnoNe->setConnection(dm->Connection.get());
    Q_AnoNe->CursorLocation = clUseClient;
    Q_AnoNe->SQL().setText(QStringLiteral("select kod, popis from S_AnoNe order by kod"));
    // The grid shows this field in place of the number: the popis of the S_AnoNe row whose kod
    // equals Uzavreno.
    TField& look = Q_Obdobi->AddField(QStringLiteral("Uzavreno_Look"), ftString, 10, fkLookup);
    look.setDisplayLabel(QStringLiteral("Uzavřeno"));
    look.KeyFields = QStringLiteral("Uzavreno");
    look.LookupDataSet = Q_AnoNe;
    look.LookupKeyFields = QStringLiteral("kod");
    look.LookupResultField = QStringLiteral("popis");
    // The lookup reads its texts from this dataset, so it is opened here; without a connection it
    // stays closed.
    if (Q_AnoNe->Connection())
        Q_AnoNe->Open();

    if (TField* first = Q_Obdobi->FindField(QStringLiteral("PocatekObdobi")))
        first->OnChange = [this](TField& f) { Q_ObdobiPocatekObdobiChange(f); };
    // Set on the dataset and not in the form, so it also covers the rows that newRecord posts
    // without opening a form.
    Q_Obdobi->BeforePost = [this](TCustomADODataSet& d) { Q_ObdobiBeforePost(d); };
    buildActionPanel();
}

TRefektaPeriodBrowser::~TRefektaPeriodBrowser() = default;

TRefektaPeriodBrowser* TRefektaPeriodBrowser::createCustom(
    const QString& applicationID, TGConfigurationContainer* settings, const QString& IDParameter, void* extraData)
{
    return TPeriodAbstractBrowser::createCustom<TRefektaPeriodBrowser>(applicationID, settings, IDParameter, extraData);
}

void TRefektaPeriodBrowser::CreateCustom()
{
    TPeriodAbstractBrowser::CreateCustom();
    A_DeleteRecord->setEnabled(false);
    A_NewRecordFromCopy->setEnabled(false);
    DBGrid->setOptions(DBGrid->Options() | dgRowSelect);
    DBGrid->setReadOnly(true);
    const struct {
        const char* field;
        int width;
    } widths[] = { { "PocatekObdobi", 85 }, { "KonecObdobi", 85 }, { "Popis", 235 } };
    TDBGridColumns& columns = DBGrid->Columns();
    // Columns are matched by field name, not by position, so reordering BDGridFields does not mix
    // up the widths. Uzavreno_Look is not in the table and keeps its own width.
    for (int i = 0; i < columns.Count(); ++i)
        for (const auto& w : widths)
            if (columns[i]->FieldName().compare(QString::fromUtf8(w.field), Qt::CaseInsensitive) == 0)
                columns[i]->setWidth(w.width);
}

void TRefektaPeriodBrowser::buildActionPanel()
{
    auto makeAction = [this](const char* name, const QString& caption, const QString& hint, auto run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setProperty("Category", QStringLiteral("Obdobi"));
        // An exception must not leave a Qt slot, so a failed action ends here in a message. The
        // handlers can therefore throw freely, as setClosedFlag does when the right is missing.
        connect(a, &QAction::triggered, this, [this, run] {
            try {
                (this->*run)();
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        });
        return a;
    };
    A_Otevrit
        = makeAction("A_Otevrit", QStringLiteral("&Otevřít"), QString(), &TRefektaPeriodBrowser::A_OtevritExecute);
    A_Uzavrit
        = makeAction("A_Uzavrit", QStringLiteral("&Uzavřít"), QString(), &TRefektaPeriodBrowser::A_UzavritExecute);
    A_Vyuctovat_JednoObdobi = makeAction("A_Vyuctovat_JednoObdobi", QStringLiteral("Vybrané období"),
        QStringLiteral("Vyúčtovat pouze vybrané období"), &TRefektaPeriodBrowser::A_Vyuctovat_JednoObdobiExecute);
    A_Vyuctovat_VsechnaObdobi = makeAction("A_Vyuctovat_VsechnaObdobi", QStringLiteral("Neuzavřená období"),
        QStringLiteral("Vyúčtovat všechna dosud neuzavřená období"),
        &TRefektaPeriodBrowser::A_Vyuctovat_VsechnaObdobiExecute);

    ActionPanel = new QFrame(ButtonsPanel);
    ActionPanel->setObjectName(QStringLiteral("ActionPanel"));
    auto* layout = new QVBoxLayout(ActionPanel);
    layout->setContentsMargins(0, 12, 0, 0);
    auto button = [this, layout](QAction* a, const char* name) {
        auto* b = new QPushButton(a->text(), ActionPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(a->toolTip());
        // A click goes through the action and so shares its error handling. The text and hint are
        // copied once, and nothing links the button's visible or enabled state to the action's.
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        layout->addWidget(b);
        return b;
    };
    B_Otevrit = button(A_Otevrit, "B_Otevrit");
    B_Uzavrit = button(A_Uzavrit, "B_Uzavrit");
    L_Vyuctovani = new QLabel(QStringLiteral("Vyúčtování"), ActionPanel);
    L_Vyuctovani->setObjectName(QStringLiteral("L_Vyuctovani"));
    L_Vyuctovani->setVisible(false);
    layout->addWidget(L_Vyuctovani);
    B_Vyuctovat_JednoObdobi = button(A_Vyuctovat_JednoObdobi, "B_Vyuctovat_JednoObdobi");
    B_Vyuctovat_VsechnaObdobi = button(A_Vyuctovat_VsechnaObdobi, "B_Vyuctovat_VsechnaObdobi");
    // The in-process settlement is not offered: the processing agent settles.
    for (QAction* a : { A_Vyuctovat_JednoObdobi, A_Vyuctovat_VsechnaObdobi }) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    // The buttons do not follow their actions, so they have to be hidden and disabled separately.
    for (QPushButton* b : { B_Vyuctovat_JednoObdobi, B_Vyuctovat_VsechnaObdobi }) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    if (auto* panel = qobject_cast<QVBoxLayout*>(ButtonsPanel->layout()))
        panel->insertWidget(panel->count() - 1, ActionPanel);
}

TBrowserFormClass TRefektaPeriodBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TObdobiFormular>();
}

QString TRefektaPeriodBrowser::periodDescription(TDateTime firstDay)
{
    // The space in the set marks where a word begins. With Czech month names, 1 March 2024 gives
    // "březen 2024" and then "Březen 2024".
    return FirstCharsUpper(FormatDateTime(QStringLiteral("mmmm yyyy"), firstDay), TSysCharSet({ ' ' }));
}

void TRefektaPeriodBrowser::setNextPeriodReadSeam(std::function<void()> seam)
{
    // An empty function switches the hook off again.
    nextPeriodReadSeam() = std::move(seam);
}

bool TRefektaPeriodBrowser::noPeriodOfApplication()
{
    // Counts in the table itself, so the list's year filter has no influence on the answer.
    const auto q = OpenReadOnlyQuery(Q_Obdobi->Connection(),
        QStringLiteral("select count(PocatekObdobi) as Pocet from Obdobi where aplikace = :aplikace"),
        { { "aplikace", applicationID } });
    return q->FieldByName(QStringLiteral("Pocet")).AsInteger() == 0;
}

void TRefektaPeriodBrowser::logPeriod(const QString& format)
{
    if (TAbstractDataModule* dm = MainDataModule())
        dm->addRecordToLog(format.arg(Q_Obdobi->FieldByName(QStringLiteral("Popis")).AsString()), kCategory, QString());
}

void TRefektaPeriodBrowser::newRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (TSecurity* sec = currentSecurity(); sec && !sec->getRightDataSetInsert(*ds))
        throw Exception(QStringLiteral("Na vytváření nového období nemáte právo!"));
    // An empty list can also mean that the year filter hides every period, so the table is asked
    // too. Only an application with no period at all takes the base's path; otherwise the next
    // period is appended and posted at once.
    if (ds->IsEmpty() && noPeriodOfApplication()) {
        TPeriodAbstractBrowser::newRecord();
        // The first period may not have been completed, so it is logged only when a row with both
        // dates is there.
        if (ds->Active() && !ds->IsEmpty() && !ds->FieldByName(QStringLiteral("KonecObdobi")).IsNull()
            && !ds->FieldByName(QStringLiteral("PocatekObdobi")).IsNull())
            logPeriod(QStringLiteral("Vytvořeno nové období: %1"));
        return;
    }
    // No values are set here: the row relies on onNewRecordAction and the change handler for its
    // application, dates and description.
    ds->Append();
    try {
        ds->Post();
    } catch (...) {
        // Drops the failed row, so the dataset does not stay in insert state, and then passes the
        // error on.
        ds->Cancel();
        throw;
    }
    logPeriod(QStringLiteral("Vytvořeno nové období: %1"));
}

void TRefektaPeriodBrowser::onNewRecordAction()
{
    TPeriodAbstractBrowser::onNewRecordAction();
    QVariant latest;
    {
        // The block ends the wait cursor and the query before the hook runs and the new row is
        // written.
        TWaitCursor hourglass;
        // Asks the table and not the list, where the year filter could hide the newest period and
        // lead to a duplicate month.
        const auto q = OpenReadOnlyQuery(Q_Obdobi->Connection(),
            QStringLiteral("select max(PocatekObdobi) as Posledni from Obdobi where aplikace = :aplikace"),
            { { "aplikace", applicationID } });
        const TField& f = q->FieldByName(QStringLiteral("Posledni"));
        // max over no rows still returns one row, with a null value; latest then stays invalid.
        if (!f.IsNull())
            latest = f.AsDateTime();
    }
    if (nextPeriodReadSeam())
        nextPeriodReadSeam()();
    // The month after the newest period, or the current month when there is none. A newest start
    // of 1 December 2024 gives 1 January 2025. Going to the first of the month before adding one
    // keeps the step independent of the stored day.
    const TDateTime first
        = latest.isNull() ? FirstDayOfMonth(Date()) : FirstDayOfMonth(IncMonth(FirstDayOfMonth(latest.toDouble()), 1));
    // Writing the field fires Q_ObdobiPocatekObdobiChange, which fills KonecObdobi and Popis.
    mainDataSet()->FieldByName(QStringLiteral("PocatekObdobi")).setAsDateTime(first);
}

void TRefektaPeriodBrowser::Q_ObdobiPocatekObdobiChange(TField& field)
{
    // Clearing the first day leaves the last day and the description as they were.
    if (field.IsNull())
        return;
    // For 15 February 2024 14:30 the time is cut off, the last day becomes 29 February 2024 and
    // the description names February 2024. A description typed earlier is overwritten.
    const TDateTime first = CutTime(field.AsDateTime());
    TCustomADODataSet* ds = field.DataSet();
    ds->FieldByName(QStringLiteral("KonecObdobi")).setAsDateTime(LastDayOfMonth(first));
    ds->FieldByName(QStringLiteral("Popis")).setAsString(periodDescription(first));
}

void TRefektaPeriodBrowser::Q_ObdobiBeforePost(TCustomADODataSet& dataSet)
{
    TField& first = dataSet.FieldByName(QStringLiteral("PocatekObdobi"));
    if (first.IsNull())
        return;
    const TDateTime day = first.AsDateTime();
    // 15 March 2024 becomes 1 March 2024. The write fires the change handler again, which resets
    // the description, so it is made only when the day differs; otherwise a description typed by
    // the user survives the post.
    if (day != FirstDayOfMonth(day))
        first.setAsDateTime(FirstDayOfMonth(day));
}

// Returns true without asking when no such period exists; otherwise the user's answer decides. The
// search covers the application's whole table, including periods the year filter hides. Closing
// March calls it with earlier true and closed false, which looks for rows with PocatekObdobi < 1
// March and Uzavreno = 0.
bool TRefektaPeriodBrowser::confirmOtherPeriods(bool earlier, bool closed, const QString& question)
{
    const QString sql = QStringLiteral("select * from Obdobi where (Aplikace = :aplikace) and (PocatekObdobi %1 "
                                       ":pocatek) and %2")
                            .arg(earlier ? QStringLiteral("<") : QStringLiteral(">"),
                                closed ? QStringLiteral("(Uzavreno <> 0)") : QStringLiteral("(Uzavreno = 0)"));
    bool found = false;
    {
        TWaitCursor hourglass;
        const auto q = OpenReadOnlyQuery(Q_Obdobi->Connection(), sql,
            { { "aplikace", applicationID },
                { "pocatek", Q_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).Value() } });
        // One matching row is enough, so the rows are not read. The block ends the wait cursor
        // before the question appears.
        found = !q->Eof();
    }
    return !found || QuestMsg(question, false);
}

void TRefektaPeriodBrowser::setClosedFlag(bool closed)
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds->Active() || ds->IsEmpty())
        return;
    // Checked before the comparison below, so a user without the right gets the message even when
    // the flag already has the wanted value.
    if (TSecurity* sec = currentSecurity(); sec && !sec->getRightDataSetEdit(*ds))
        throw Exception(kNoEditRight);
    // Nothing to change: no question, no post and no log entry.
    if (isClosedValue(ds->FieldByName(QStringLiteral("Uzavreno"))) == closed)
        return;
    // Closing looks back for periods still open, opening looks ahead for periods already closed.
    const bool confirmed = closed
        ? confirmOtherPeriods(true, false,
            QStringLiteral("V seznamu jsou předchozí období, která ještě nejsou uzavřena - pro tato období nebude "
                           "provedeno vyúčtování! Přejete si přesto uzavřít zvolené období?"))
        : confirmOtherPeriods(false, true,
            QStringLiteral("V seznamu jsou následující období, která jsou již uzavřena, proto nebude provedeno "
                           "vyúčtování pro toto období! Přejete si jej přesto otevřít?"));
    if (!confirmed)
        return;
    try {
        // A row already being edited or inserted is kept in that state, so its pending changes are
        // posted together with the flag.
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
        ds->FieldByName(QStringLiteral("Uzavreno")).setAsInteger(closed ? 1 : 0);
        ds->Post();
    } catch (...) {
        // Gives up all pending changes of the row, not only the flag, so the list shows the stored
        // state again.
        ds->Cancel();
        throw;
    }
    // Reached only after a successful post, so a refused or failed change leaves no log entry.
    logPeriod(closed ? QStringLiteral("Období: %1 uzavřeno") : QStringLiteral("Období: %1 otevřeno"));
}

void TRefektaPeriodBrowser::A_OtevritExecute()
{
    setClosedFlag(false);
}

void TRefektaPeriodBrowser::A_UzavritExecute()
{
    setClosedFlag(true);
}

void TRefektaPeriodBrowser::A_Vyuctovat_JednoObdobiExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds->Active() || ds->IsEmpty())
        return;
    QStringList errors;
    {
        // The block restores the cursor and releases the manager before the errors are shown. The
        // manager collects them in the list, and an empty list shows no window.
        TWaitCursor hourglass;
        std::unique_ptr<TMgr_UctovaniStravy> manager = TMgr_UctovaniStravy::Create(MainDataModule()->Connection.get());
        manager->Vyuctovani_Obdobi(CutTime(ds->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime()), errors);
    }
    if (!errors.isEmpty())
        ShowStringListViewer(QStringLiteral("Chyby při vyúčtování období"), errors, true);
}

void TRefektaPeriodBrowser::A_Vyuctovat_VsechnaObdobiExecute()
{
    QStringList errors;
    {
        TWaitCursor hourglass;
        std::unique_ptr<TMgr_UctovaniStravy> manager = TMgr_UctovaniStravy::Create(MainDataModule()->Connection.get());
        // Takes no period from the list, so unlike the action for one period it needs no current
        // row.
        manager->Vyuctovani_Vse(errors);
    }
    if (!errors.isEmpty())
        ShowStringListViewer(QStringLiteral("Chyby při vyúčtování neuzavřených období"), errors, true);
}

// ---------------------------------------------------------------- TObdobiFormular

TObdobiFormular::TObdobiFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Období"));
    HelpContext = 10550;
    auto* header = new QHBoxLayout(HeaderPanel);
    DBT_Popis = new TDBText(HeaderPanel);
    DBT_Popis->setObjectName(QStringLiteral("DBT_Popis"));
    DBT_Popis->setDataSource(DataSource);
    DBT_Popis->setDataField(QStringLiteral("Popis"));
    header->addWidget(DBT_Popis);

    auto* form = new QFormLayout(DataPanel);
    auto edit = [this, form](const char* name, const char* field, const QString& label) {
        auto* e = new TDBEdit(DataPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource);
        e->setDataField(QString::fromLatin1(field));
        form->addRow(label, e);
        return e;
    };
    DBE_PocatekObdobi = edit("DBE_PocatekObdobi", "PocatekObdobi", QStringLiteral("Počátek období"));
    DBE_KonecObdobi = edit("DBE_KonecObdobi", "KonecObdobi", QStringLiteral("Konec období"));
    DBE_KonecObdobi->setReadOnly(true);
    DBE_Popis = edit("DBE_Popis", "Popis", QStringLiteral("Popis"));
    DBCB_Uzavreno = new TDBCheckBox(DataPanel);
    DBCB_Uzavreno->setObjectName(QStringLiteral("DBCB_Uzavreno"));
    DBCB_Uzavreno->setText(QStringLiteral("Uzavřeno"));
    // The same 1 and 0 that setClosedFlag writes.
    DBCB_Uzavreno->setValueChecked(QStringLiteral("1"));
    DBCB_Uzavreno->setValueUnchecked(QStringLiteral("0"));
    DBCB_Uzavreno->setDataSource(DataSource);
    DBCB_Uzavreno->setDataField(QStringLiteral("Uzavreno"));
    form->addRow(QString(), DBCB_Uzavreno);
    DBE_PocatekObdobi->setFocus();
    // The handler captures this form, so its number is kept for the destructor to remove it.
    m_stateHandler = DataSource->OnStateChange.add([this](TDataSource&) { adjustFirstDayEdit(); });
    // The handler hears only later changes; this call sets the edits for the state the dataset is
    // in now.
    adjustFirstDayEdit();
}

TObdobiFormular::~TObdobiFormular()
{
    // The data source may be gone already; if not, it must not keep a handler that points to a
    // destroyed form.
    if (DataSource)
        DataSource->OnStateChange.remove(m_stateHandler);
}

void TObdobiFormular::adjustFirstDayEdit()
{
    TCustomADODataSet* ds = DataSource ? DataSource->DataSet() : nullptr;
    // The first day can be typed only while the row is being inserted. Once it is posted, or when
    // there is no dataset, the edit is read-only.
    DBE_PocatekObdobi->setReadOnly(!ds || ds->State() != dsInsert);
    // The last day is derived from the first by the list's change handler, so it is not typed in
    // any state.
    DBE_KonecObdobi->setReadOnly(true);
}

void TObdobiFormular::adjustActionsAccordingToRights()
{
    // The base goes first, so that whatever it enables according to the rights is switched off
    // again below.
    TAbstractBrowserHeaderForm::adjustActionsAccordingToRights();
    // Periods follow one another: no copies, no deletion, and the next one
    // only from the list.
    A_NewRecord->setEnabled(false);
    A_NewRecordFromCopy->setEnabled(false);
    A_DeleteRecord->setEnabled(false);
    // The F4 and F8 actions are separate objects and may be null; disabling the main actions does
    // not cover them.
    if (A_NewRecord_F4)
        A_NewRecord_F4->setEnabled(false);
    if (A_DeleteRecord_F8)
        A_DeleteRecord_F8->setEnabled(false);
}
