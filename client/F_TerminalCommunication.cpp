/*
 * Shows a dialog with the terminals that suit one agent action and runs the external terminal
 * agent for them. The action number decides the caption, the help context and the kind of terminal
 * listed. LoadTerminals fills the tree and m_terminals side by side, and GetTerminalCodes later
 * makes the agent's argument from m_terminals, so the agent gets what the user sees listed.
 * Confirming first passes through ConfirmDispensingNotRunning, where the user may still stop the
 * run. The canteen quick filter narrows both the list and that check.
 */
#include "client/F_TerminalCommunication.h"

#include "database/DBPlatform.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AgentExecutor.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The function-local static is created on first use, so SetAgentRunner does not depend on the
// order in which static objects are initialised. It starts empty, and RunTerminalAgent then
// launches the agent itself.
TTerminalCommunicationForm::TAgentRunner& agentRunner()
{
    static TTerminalCommunicationForm::TAgentRunner runner;
    return runner;
}

constexpr int OrderingTerminal = 3;
constexpr int DispensingTerminal = 4;
// This type number serves twice: it picks the Rozdeleni rows offered in the quick filter and
// restricts the check for running dispensing to the chosen canteen.
constexpr int CanteenDivisionType = 8;

const QString KodWidthKey = QStringLiteral("kodWidth");
const QString PopisWidthKey = QStringLiteral("popisWidth");

// What an action handler raises is shown; the form stays as it was.
template <class F> void guarded(F&& f)
{
    // The handlers run as Qt slots, and Qt does not support exceptions that escape from a slot
    // into its event loop, so they have to end here.
    try {
        f();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

QAction* makeAction(QWidget* form, const QString& name, const QString& text, const QString& hint, int key)
{
    auto* action = new QAction(text, form);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setShortcut(QKeySequence(key));
    // With this context the key works while the focus is in the form or in one of its children. It
    // takes effect through addAction below: a shortcut is tied to the widgets its action was added
    // to, not to the parent of the action.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    form->addAction(action);
    return action;
}

} // namespace

void TTerminalCommunicationForm::SetAgentRunner(TAgentRunner runner)
{
    // The runner is shared by all forms of the process; setting an empty function brings back the
    // real launch.
    agentRunner() = std::move(runner);
}

QString TTerminalCommunicationForm::ActionCaption(int actionType)
{
    switch (actionType) {
    case atReadOrders:
        return QStringLiteral("Načítání objednávek z terminálů");
    case atGenerateMenu:
        return QStringLiteral("Generování jídelníčku do terminálů");
    case atReadDispensing:
        return QStringLiteral("Načítání výdejů jídla z terminálů");
    case atGenerateDispensing:
        return QStringLiteral("Generování (příprava) výdeje do výdejních terminálů");
    case atSetDateTime:
        return QStringLiteral("Nastavení data a času terminálů");
    }
    // The constructor puts this text into the window title and the heading unchecked, so an
    // unknown action number leaves both blank.
    return QString();
}

// The help numbers do not follow the order of the actions: action 0 has 18400 while action 1 has
// 18300. They therefore cannot be computed from the action number.
int TTerminalCommunicationForm::ActionHelpContext(int actionType)
{
    switch (actionType) {
    case atReadOrders:
        return 18400;
    case atGenerateMenu:
        return 18300;
    case atReadDispensing:
        return 18600;
    case atGenerateDispensing:
        return 18500;
    case atSetDateTime:
        return 18700;
    }
    return 0;
}

TTerminalCommunicationForm::TTerminalCommunicationForm(QWidget* owner, TADOConnection* _connection,
    int _agentConnectionTimeout, const QString& _userName, TGConfigurationContainer* _ccf, int _actionType)
    : TAbstractStatusSavingForm(owner, _ccf, QString())
    , connection(_connection)
    , agentConnectionTimeout(_agentConnectionTimeout)
    , userName(_userName)
    , actionType(_actionType)
{
    TWaitCursor wait;
    setObjectName(QStringLiteral("TerminalCommunicationForm"));
    setWindowTitle(QStringLiteral("Výběr terminálů"));
    resize(480, 360);

    auto* layout = new QVBoxLayout(this);
    P_Nadpis = new QLabel(this);
    P_Nadpis->setObjectName(QStringLiteral("P_Nadpis"));
    QFont titleFont = P_Nadpis->font();
    titleFont.setBold(true);
    P_Nadpis->setFont(titleFont);
    P_Nadpis->setAlignment(Qt::AlignCenter);
    layout->addWidget(P_Nadpis);

    auto* quickFilter = new QWidget(this);
    quickFilter->setObjectName(QStringLiteral("P_QuickFilter"));
    auto* filterLayout = new QHBoxLayout(quickFilter);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    CB_QF_JenRefekta = new QCheckBox(QStringLiteral("Jen refekta"), quickFilter);
    CB_QF_JenRefekta->setObjectName(QStringLiteral("CB_QF_JenRefekta"));
    filterLayout->addWidget(CB_QF_JenRefekta);
    DBLCB_QF_Refekta = new TDBLookupComboBox(quickFilter);
    DBLCB_QF_Refekta->setObjectName(QStringLiteral("DBLCB_QF_Refekta"));
    filterLayout->addWidget(DBLCB_QF_Refekta, 1);
    layout->addWidget(quickFilter);

    TerminalsListView = new QTreeWidget(this);
    TerminalsListView->setObjectName(QStringLiteral("TerminalsListView"));
    TerminalsListView->setRootIsDecorated(false);
    TerminalsListView->setHeaderLabels({ QStringLiteral("Kód"), QStringLiteral("Popis"), QStringLiteral("Linka") });
    layout->addWidget(TerminalsListView, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    A_OK = makeAction(this, QStringLiteral("A_OK"), QStringLiteral("&OK"),
        QStringLiteral("Provést operaci pro zvolené terminály"), Qt::Key_F12);
    A_Cancel = makeAction(this, QStringLiteral("A_Cancel"), QStringLiteral("&Storno"),
        QStringLiteral("Uzavřit formulář"), Qt::Key_Escape);
    B_OK = new QPushButton(A_OK->text(), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setToolTip(A_OK->toolTip());
    B_OK->setDefault(true);
    B_Cancel = new QPushButton(A_Cancel->text(), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setToolTip(A_Cancel->toolTip());
    // A button with auto-default takes over the default role when it gets the focus. With it off,
    // OK stays the default button even while Storno has the focus.
    B_Cancel->setAutoDefault(false);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);
    layout->addLayout(buttons);

    connect(A_OK, &QAction::triggered, this, [this] { guarded([this] { A_OKExecute(); }); });
    connect(A_Cancel, &QAction::triggered, this, [this] { guarded([this] { A_CancelExecute(); }); });
    // The buttons trigger the actions instead of calling the handlers, so a click and a shortcut
    // key take the same guarded path.
    connect(B_OK, &QPushButton::clicked, A_OK, &QAction::trigger);
    connect(B_Cancel, &QPushButton::clicked, A_Cancel, &QAction::trigger);
    connect(CB_QF_JenRefekta, &QCheckBox::clicked, this, [this] { guarded([this] { CB_QF_JenRefektaClick(); }); });
    connect(DBLCB_QF_Refekta, &TDBLookupControl::Click, this, [this] { guarded([this] { DBLCB_QF_RefektaClick(); }); });

    actionCaption = ActionCaption(actionType);
    setWindowTitle(actionCaption);
    P_Nadpis->setText(actionCaption);
    HelpContext = ActionHelpContext(actionType);

    // Without a container the default widths apply. The destructor saves under the same keys and
    // with the same defaults, so both places have to change together.
    TerminalsListView->setColumnWidth(
        0, ccf ? ccf->currentGetIntegerDefault(KodWidthKey, DefaultKodWidth) : DefaultKodWidth);
    TerminalsListView->setColumnWidth(
        1, ccf ? ccf->currentGetIntegerDefault(PopisWidthKey, DefaultPopisWidth) : DefaultPopisWidth);

    QL_Refekta = createDataSet<TADOQuery>(QStringLiteral("QL_Refekta"));
    QL_Refekta->setConnection(connection);
    QL_Refekta->LockType = ltReadOnly;
    QL_Refekta->SQL().Add(QStringLiteral("SELECT Kod, Popis FROM Rozdeleni WHERE KodTypuRozdeleni = %1 AND "
                                         "(DatumZruseni IS NULL OR DatumZruseni >= :datum) ORDER BY Popis")
                              .arg(CanteenDivisionType));
    // The parameter is a plain date without a time. A canteen whose DatumZruseni is 10 May is
    // therefore still offered on 10 May and is gone on 11 May.
    QL_Refekta->Parameters().ParamByName(QStringLiteral("datum")).Value = QDateTimeFromDateTime(Date()).date();
    QL_Refekta->Open();
    m_refektaSource = std::make_unique<TDataSource>(QL_Refekta);
    DBLCB_QF_Refekta->setListSource(m_refektaSource.get());
    DBLCB_QF_Refekta->setKeyField(QStringLiteral("kod"));
    DBLCB_QF_Refekta->setListField(QStringLiteral("popis"));

    paintQuickFilter();
    // Loading comes last because it reads the check box, the combo box and the tree, which all
    // have to exist by then.
    LoadTerminals();
}

TTerminalCommunicationForm::~TTerminalCommunicationForm()
{
    TWaitCursor wait;
    if (ccf) {
        // The widths are read while the tree still exists; as a child widget it is deleted later,
        // in the base class.
        ccf->currentSetIntegerDefault(KodWidthKey, TerminalsListView->columnWidth(0), DefaultKodWidth);
        ccf->currentSetIntegerDefault(PopisWidthKey, TerminalsListView->columnWidth(1), DefaultPopisWidth);
    }
    ClearTerminals();
    // The combo box outlives m_refektaSource, which is destroyed with the members before the base
    // class deletes the child widgets. Detaching it here keeps it from using a source that is
    // gone.
    DBLCB_QF_Refekta->setListSource(nullptr);
    QL_Refekta->Close();
}

bool TTerminalCommunicationForm::terminalSelection(int index) const
{
    // This is a range check and nothing more: no choice is stored per terminal. GetTerminalCodes
    // asks it for each index, so a real selection could be added here without changing that loop.
    return index >= 0 && index < count();
}

QString TTerminalCommunicationForm::terminalKindCondition() const
{
    switch (actionType) {
    case atReadOrders:
    case atGenerateMenu:
        return QStringLiteral("KodUrceni = %1").arg(OrderingTerminal);
    case atReadDispensing:
    case atGenerateDispensing:
        return QStringLiteral("KodUrceni = %1").arg(DispensingTerminal);
    }
    // Setting the date and time concerns both kinds of terminal. An action number outside the
    // table ends up here as well.
    return QStringLiteral("KodUrceni IN (%1, %2)").arg(OrderingTerminal).arg(DispensingTerminal);
}

void TTerminalCommunicationForm::LoadTerminals()
{
    TWaitCursor wait;
    // The old entries go before the query runs, so if it fails the list stays empty and a later OK
    // finds no terminal to pass to the agent.
    ClearTerminals();
    const bool onlyCanteen = CB_QF_JenRefekta->isChecked();
    TADOQuery q;
    q.setConnection(connection);
    q.LockType = ltReadOnly;
    q.SQL().Add(QStringLiteral("SELECT * FROM Terminal WHERE ") + terminalKindCondition());
    if (onlyCanteen)
        q.SQL().Add(QStringLiteral("AND KodRozdeleni = :refekta"));
    q.SQL().Add(QStringLiteral("ORDER BY kod"));
    // The parameter is bound under the same condition that adds its name to the text, since the
    // unfiltered statement has no such parameter. If no canteen is chosen and the key is null, no
    // row matches, because in SQL a comparison with NULL is not true.
    if (onlyCanteen)
        q.Parameters().ParamByName(QStringLiteral("refekta")).Value = DBLCB_QF_Refekta->KeyValue();
    q.Open();
    const QString computer = GetLocalComputerName();
    const auto text = [&q](const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); };
    const auto flag = [&q](const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsInteger() == 1; };
    for (q.First(); !q.Eof(); q.Next()) {
        // A terminal with a blank NazevPocitace is listed on every computer, any other one just on
        // the computer it names. Blanks around the name and letter case do not count: " PC1 "
        // matches pc1.
        const QString nazevPocitace = text("NazevPocitace").trimmed();
        if (!nazevPocitace.isEmpty() && nazevPocitace.compare(computer, Qt::CaseInsensitive) != 0)
            continue;
        auto info = std::make_unique<TTerminalInfo>();
        info->kod = text("Kod");
        info->popis = text("Popis");
        info->textNaTerminalu = text("TextNaTerminalu");
        info->kodUrceni = q.FieldByName(QStringLiteral("KodUrceni")).AsInteger();
        info->driver = text("Driver");
        info->parametry = text("Parametry");
        info->nazevPocitace = nazevPocitace;
        info->kodLinky = text("remoteBrokerLineCode");
        info->bezMonitorovani = flag("BezMonitorovani");
        info->pouzitKodKarty2 = flag("PouzitKodKarty2");
        info->generovatNastaveniBezCasu = flag("GenerovatNastaveniBezCasu");
        info->ignorovatNeznamaIDMedia = flag("IgnorovatNeznamaIDMedia");
        info->writeToLOG = flag("ZapisovatDoLOGSouboru");
        info->LOGFile = text("LOGSoubor");
        // The item is made before info is moved away on the next line, as it reads its texts from
        // it. The tree owns the item. Both lists grow in the same order, so row i of the tree as
        // filled here belongs to terminals(i).
        new QTreeWidgetItem(TerminalsListView, { info->kod, info->popis, info->kodLinky });
        m_terminals.push_back(std::move(info));
    }
    q.Close();
}

void TTerminalCommunicationForm::ClearTerminals()
{
    // Tree and vector are emptied together, which keeps their rows matched.
    TerminalsListView->clear();
    m_terminals.clear();
}

QString TTerminalCommunicationForm::GetTerminalCodes(const QString& line) const
{
    QStringList codes;
    // With terminal 1 on line L1 and terminal 2 on line L2, the argument "L1" gives "2" and an
    // empty argument gives "1;2". RunTerminalAgent passes the empty one.
    for (int i = 0; i < count(); ++i)
        if (terminalSelection(i) && (line.isEmpty() || terminals(i).kodLinky != line))
            codes << terminals(i).kod;
    return codes.join(QLatin1Char(';'));
}

bool TTerminalCommunicationForm::ConfirmDispensingNotRunning()
{
    // The other actions do not touch the dispensing terminals' dispensing data as their task, so
    // they go on without a query or a question.
    if (actionType != atReadDispensing && actionType != atGenerateDispensing)
        return true;
    // Windows are stored as times of day on the day zero, so the time of day
    // now is compared in that form.
    const TDateTime now = Now();
    // Subtracting the whole days leaves the fraction of the day: 45000.5 becomes 0.5, which is
    // noon on day zero.
    const QString timeOfDay = DB_DateTimeToSQLConst(*connection, false, now - std::floor(now));
    const bool onlyCanteen = CB_QF_JenRefekta->isChecked();
    TADOQuery q;
    q.setConnection(connection);
    q.LockType = ltReadOnly;
    // The start of a window counts as running and its end does not: for a window from 11:00 to
    // 13:00 the question comes at 11:00 but no longer at 13:00. The place %2 occurs twice and one
    // arg() call fills both.
    q.SQL().Add(QStringLiteral("SELECT CasovaPredvolbaVydeje.Terminal FROM CasovaPredvolbaVydeje INNER JOIN Terminal "
                               "ON CasovaPredvolbaVydeje.Terminal = Terminal.Kod WHERE Terminal.KodUrceni = %1 AND "
                               "CasovaPredvolbaVydeje.CasOd <= %2 AND CasovaPredvolbaVydeje.CasDo > %2")
                    .arg(DispensingTerminal)
                    .arg(timeOfDay));
    if (onlyCanteen) {
        q.SQL().Add(QStringLiteral("AND Terminal.KodTypuRozdeleni = %1 AND Terminal.KodRozdeleni = :refekta")
                        .arg(CanteenDivisionType));
        q.Parameters().ParamByName(QStringLiteral("refekta")).Value = DBLCB_QF_Refekta->KeyValue();
    }
    q.Open();
    const bool running = !q.IsEmpty();
    // The query is closed before the question is shown, so it is not held open while the user
    // makes up his mind.
    q.Close();
    if (!running)
        return true;
    if (!QuestMsg(QStringLiteral("Na některém ze zvolených terminálů právě probíhá výdej.\r\nPokud budete pokračovat, "
                                 "dojde pravděpodobně k chybám!\r\nPřejete si pokračovat?"),
            false))
        return false;
    // The record is written after the user has agreed, so the log shows who went on during
    // dispensing; a refusal leaves no record.
    DB_AddRecordToLog(*connection, TAbstractDataModule::getApplicationID(), userName,
        QStringLiteral("Potvrzeno vyčtení/generování terminálů během výdeje"), QStringLiteral("Výdej"), QString());
    return true;
}

void TTerminalCommunicationForm::RunTerminalAgent()
{
    // For action 1, terminals T1 and T2, user Jan and a timeout of 30, the agent gets five
    // arguments: 1, -terminals:T1;T2, -alwayslog, -user:Jan and -ct:30. The first is the bare
    // action number, so the values of TActionType must not be renumbered without the agent.
    if (ConfirmDispensingNotRunning()) {
        const QString codes = GetTerminalCodes(QString());
        // The exception leaves before done(), so guarded shows the message and the form stays open
        // for another choice of canteen.
        if (codes.isEmpty())
            throw Exception(QStringLiteral("Není vybrán žádný terminál!"));
        // One argument each: a blank or a quote in a code or in the user's
        // name cannot add a switch.
        TAgentExecutor executor(TerminalAgent,
            QStringList { QString::number(actionType), QStringLiteral("-terminals:") + codes,
                QStringLiteral("-alwayslog"), QStringLiteral("-user:") + userName,
                QStringLiteral("-ct:") + QString::number(agentConnectionTimeout) },
            OsProgramFolder());
        // A runner that was set replaces both the launch and the wait, and the form closes when it
        // returns. An exception from it or from the launch skips done(), and the form stays open.
        if (agentRunner()) {
            agentRunner()(executor);
        } else {
            executor.launchAgent(true, true, 50);
            executor.waitForAgent(true, true);
        }
    }
    // The caller uses no result: a refusal at the question closes with OK too.
    done(mrOk);
}

void TTerminalCommunicationForm::A_OKExecute()
{
    RunTerminalAgent();
}

void TTerminalCommunicationForm::A_CancelExecute()
{
    done(mrCancel);
}

void TTerminalCommunicationForm::paintQuickFilter()
{
    // palette() hands out the current palette, so the change is made on a copy and set back. An
    // unticked box is drawn in grey but stays enabled.
    QPalette palette = CB_QF_JenRefekta->palette();
    palette.setColor(QPalette::WindowText, CB_QF_JenRefekta->isChecked() ? QColor(0, 0, 0) : QColor(128, 128, 128));
    CB_QF_JenRefekta->setPalette(palette);
}

void TTerminalCommunicationForm::CB_QF_JenRefektaClick()
{
    paintQuickFilter();
    ClearTerminals();
    LoadTerminals();
}

void TTerminalCommunicationForm::DBLCB_QF_RefektaClick()
{
    // While the box is not ticked the canteen does not restrict the list, so another choice needs
    // no reload. It is picked up when the box is ticked, because LoadTerminals reads the combo box
    // each time.
    if (CB_QF_JenRefekta->isChecked())
        LoadTerminals();
}
