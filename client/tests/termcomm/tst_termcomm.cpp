// The terminal communication form over the canteen fixture: which terminals
// it lists and passes to the terminal agent, the canteen filter, the
// question while dispensing runs, and its column widths.

#include "client/F_TerminalCommunication.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/ui/AgentExecutor.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/OsEnvironment.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

using namespace refektatest;

namespace {

// The seed's today: J2 was dissolved the day before yesterday.
const QDate Today(2024, 3, 2);
// Holds CR LF line ends, while the scripted box records plain LF; dispensingQuestion() converts
// this text before it compares.
const QString Question = QStringLiteral("Na některém ze zvolených terminálů právě probíhá výdej.\r\nPokud budete "
                                        "pokračovat, dojde pravděpodobně k chybám!\r\nPřejete si pokračovat?");
// The description under which a Yes to the question is logged; confirmations() counts the SYS_LOG
// rows that carry exactly this text.
const QString Confirmed = QStringLiteral("Potvrzeno vyčtení/generování terminálů během výdeje");

// The seed (terminals T1 and T2 dispensing at J1 with the windows 11:00-13:00
// and 10:30-12:00), this computer "pc2", the clock at Today and a time of
// day, scripted boxes and a launcher that records.
class Fixture {
public:
    Fixture()
        : canteen(Engine::SQLite)
    {
        // The pointer is null when no database could be made. The rest of the constructor does not
        // need it, and each test method returns at once on a null c.
        c = canteen.createOrSkip(__FILE__, __LINE__);
        // Shared with the global dialog service, so a test can queue answers here and read
        // afterwards which boxes were shown.
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        // Terminal rows name their computer; this is the name they are compared with, in small
        // letters on purpose for onlyThisComputersTerminals().
        SetOsHostName(QStringLiteral("pc2"));
        TAbstractDataModule::setApplicationID(QStringLiteral("REFEKTA"));
        // 9:00 lies before both dispensing windows, so a test that sets no time of its own is not
        // asked the question.
        setTime(QTime(9, 0));
        // Replaces the start of the real agent: the call is only counted and its program, folder
        // and arguments kept for the checks.
        TTerminalCommunicationForm::SetAgentRunner([this](TAgentExecutor& e) {
            ++starts;
            program = e.AgentFileName;
            folder = e.AgentPath;
            arguments = e.AgentArguments;
        });
    }
    ~Fixture()
    {
        // The runner is static and captures this fixture. Left in place, the next form to press OK
        // would write into a destroyed object.
        TTerminalCommunicationForm::SetAgentRunner(nullptr);
        SetClock(nullptr);
        SetOsHostName({});
        SetDialogService(nullptr);
    }

    void setTime(const QTime& time)
    {
        // The time is captured by value, so the clock stands still at that moment, and a further
        // call simply replaces it.
        SetClock([time] { return QDateTime(Today, time); });
    }
    // Adds one terminal row. Kind 3 is listed for the ordering actions 0 and 1, kind 4 for the
    // dispensing actions 2 and 3. The canteen type and the canteen code are set together or both
    // left null, so a terminal without a canteen code belongs to no canteen.
    void terminal(const QString& code, int kind, const QVariant& computer = {}, const QString& canteenCode = {},
        const QVariant& line = {})
    {
        canteen.insert(QStringLiteral("Terminal"),
            { { "Kod", code }, { "Popis", QStringLiteral("Terminál ") + code }, { "Driver", QStringLiteral("Zelt_R") },
                { "KodUrceni", kind }, { "NazevPocitace", computer },
                { "KodTypuRozdeleni", canteenCode.isEmpty() ? QVariant() : QVariant(8) },
                { "KodRozdeleni", canteenCode.isEmpty() ? QVariant() : QVariant(canteenCode) },
                { "remoteBrokerLineCode", line } });
    }
    // Adds a canteen under the same type, 8, that terminal() writes, which is what ties the two
    // rows together. Without a dissolving date the canteen still exists; its creation in 2020 lies
    // well before Today.
    void canteenRow(const QString& code, const QString& name, const QVariant& dissolved = {})
    {
        canteen.insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 8 }, { "Kod", code }, { "Popis", name }, { "DatumVytvoreni", QDate(2020, 1, 1) },
                { "DatumZruseni", dissolved } });
    }
    // The values fixed here come back in the agent's arguments: 25 as "-ct:25" and the user name
    // after "-user:". Without settings of its own the form gets the fixture's container, so it is
    // never handed a null one.
    std::unique_ptr<TTerminalCommunicationForm> form(int action, TGConfigurationContainer* settings = nullptr)
    {
        return std::make_unique<TTerminalCommunicationForm>(
            nullptr, c, 25, QStringLiteral("novak"), settings ? settings : ccf.get(), action);
    }
    // Counts the logged confirmations of this user. A failed query gives -1, which equals neither
    // of the expected counts 0 and 1 and so cannot pass for "nothing logged".
    qint64 confirmations()
    {
        QSqlQuery q(c->Database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM SYS_LOG WHERE GDecription = ? AND GCategory = 'Výdej' AND "
                                 "UserName = 'novak'"));
        q.addBindValue(Confirmed);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }

    TCanteenFixture canteen;
    // The connection got from canteen; the fixture does not delete it.
    TADOConnection* c = nullptr;
    std::shared_ptr<TScriptedDialogService> dialogs;
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    // The counter adds up over all starts, while the fields below describe only the last one.
    int starts = 0;
    QString program, folder;
    QStringList arguments;
};

// Reads the codes from the first column of the widget, not from the form's terminal records, so it
// checks what a user sees, in the order shown.
QStringList listed(const TTerminalCommunicationForm& form)
{
    QStringList rows;
    for (int i = 0; i < form.TerminalsListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = form.TerminalsListView->topLevelItem(i);
        rows << item->text(0);
    }
    return rows;
}

QStringList messageTexts(const TScriptedDialogService& dialogs)
{
    return dialogs.messageTexts();
}

// The canteens the quick filter offers, by their shown names.
QStringList offered(TTerminalCommunicationForm& form)
{
    // Collects the key of each row, such as J1, in the order of the list. A row has to be selected
    // before its key can be read, so the last row stays selected afterwards.
    QStringList names;
    for (int row = 0; row < form.DBLCB_QF_Refekta->ListCount(); ++row) {
        form.DBLCB_QF_Refekta->SelectRow(row);
        names << form.DBLCB_QF_Refekta->KeyValue().toString();
    }
    return names;
}

// Chooses the canteen of that code in the quick filter, as a user does.
void chooseCanteen(TTerminalCommunicationForm& form, const QString& code)
{
    // Selects row after row until the key matches, so the form also passes through the rows before
    // it: on the way to J3 it meets J'4 and J1 first. Only the state after the call should be
    // checked.
    for (int row = 0; row < form.DBLCB_QF_Refekta->ListCount(); ++row) {
        form.DBLCB_QF_Refekta->SelectRow(row);
        if (form.DBLCB_QF_Refekta->KeyValue().toString() == code)
            return;
    }
    // QFAIL ends this helper only. The calling test goes on, with the last row selected.
    QFAIL(qPrintable(QStringLiteral("canteen %1 not offered").arg(code)));
}

} // namespace

// Each case builds its own Fixture and inserts its rows before it creates the form, because the
// form's list is already filled when its constructor returns.
class TestTerminalCommunication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The column "codes" serves twice: as the expected list and, joined by semicolons, as the
    // expected argument for the agent.
    void listingPerAction_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("help");
        QTest::addColumn<QStringList>("codes");
        const QStringList ordering { "O1", "O2" };
        const QStringList dispensing { "T1", "T2" };
        const QStringList both { "O1", "O2", "T1", "T2" };
        QTest::newRow("0 reading orders") << 0 << "Načítání objednávek z terminálů" << 18400 << ordering;
        QTest::newRow("1 generating the menu") << 1 << "Generování jídelníčku do terminálů" << 18300 << ordering;
        QTest::newRow("2 reading dispensed meals") << 2 << "Načítání výdejů jídla z terminálů" << 18600 << dispensing;
        QTest::newRow("3 generating the dispensing")
            << 3 << "Generování (příprava) výdeje do výdejních terminálů" << 18500 << dispensing;
        QTest::newRow("4 date and time") << 4 << "Nastavení data a času terminálů" << 18700 << both;
        // 5 and -1 lie just outside the known actions 0 to 4. They give no caption and no help
        // number, but list both kinds, as action 4 does.
        QTest::newRow("5 unknown") << 5 << "" << 0 << both;
        QTest::newRow("-1 unknown") << -1 << "" << 0 << both;
    }
    void listingPerAction()
    {
        QFETCH(int, action);
        QFETCH(QString, caption);
        QFETCH(int, help);
        QFETCH(QStringList, codes);
        Fixture f;
        if (!f.c)
            return;
        // Inserted as O2, O1 and expected as O1, O2: the list is ordered by code, not by
        // insertion. T1 and T2 come from the seed.
        f.terminal(QStringLiteral("O2"), 3);
        f.terminal(QStringLiteral("O1"), 3);
        f.terminal(QStringLiteral("R1"), 1); // a reader of another kind is never listed
        auto form = f.form(action);
        QCOMPARE(form->actionCaption, caption);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->P_Nadpis->text(), caption);
        QCOMPARE(form->HelpContext, help);
        QCOMPARE(listed(*form), codes);
        QCOMPARE(form->count(), codes.size());
        // The form's records follow the order of the list, and each terminal starts out selected,
        // so OK without a click passes them all.
        for (int i = 0; i < form->count(); ++i) {
            QCOMPARE(form->terminals(i).kod, codes.at(i));
            QVERIFY(form->terminalSelection(i));
        }
        QCOMPARE(form->TerminalsListView->headerItem()->text(0), QStringLiteral("Kód"));
        QCOMPARE(form->TerminalsListView->headerItem()->text(1), QStringLiteral("Popis"));
        QCOMPARE(form->TerminalsListView->headerItem()->text(2), QStringLiteral("Linka"));
        form->A_OK->trigger();
        QCOMPARE(form->result(), int(mrOk));
        // value() gives an empty string when no start was recorded, so the comparison then fails
        // cleanly instead of reading past the end.
        QCOMPARE(f.arguments.value(1), QStringLiteral("-terminals:") + codes.join(QLatin1Char(';')));
        // The action is passed on as it stands, even the unknown ones: action -1 gives "-1" as the
        // first argument.
        QCOMPARE(f.arguments.value(0), QString::number(action));
    }

    void terminalInfoFromTheRow()
    {
        Fixture f;
        if (!f.c)
            return;
        // Written out in full because terminal() fills only some of the columns. The kind is 3, so
        // action 0 lists this row and leaves out the seed's two dispensing terminals, hence the
        // count of one.
        f.canteen.insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("O1") }, { "Popis", QStringLiteral("Objednávky") },
                { "TextNaTerminalu", QStringLiteral("Vítejte") }, { "Driver", QStringLiteral("Zelt_O") },
                { "KodUrceni", 3 }, { "Parametry", QStringLiteral("COM2;9600") },
                { "NazevPocitace", QStringLiteral("PC2") }, { "remoteBrokerLineCode", QStringLiteral("L7") },
                { "BezMonitorovani", 1 }, { "PouzitKodKarty2", 1 }, { "GenerovatNastaveniBezCasu", 0 },
                { "IgnorovatNeznamaIDMedia", 1 }, { "ZapisovatDoLOGSouboru", 1 },
                { "LOGSoubor", QStringLiteral("/var/log/o1.log") } });
        auto form = f.form(0);
        QCOMPARE(form->count(), 1);
        const TTerminalInfo& t = form->terminals(0);
        QCOMPARE(t.kod, QStringLiteral("O1"));
        QCOMPARE(t.popis, QStringLiteral("Objednávky"));
        QCOMPARE(t.textNaTerminalu, QStringLiteral("Vítejte"));
        QCOMPARE(t.kodUrceni, 3);
        QCOMPARE(t.driver, QStringLiteral("Zelt_O"));
        QCOMPARE(t.parametry, QStringLiteral("COM2;9600"));
        QCOMPARE(t.nazevPocitace, QStringLiteral("PC2"));
        QCOMPARE(t.kodLinky, QStringLiteral("L7"));
        QVERIFY(t.bezMonitorovani);
        QVERIFY(t.pouzitKodKarty2);
        // The only flag stored as 0 while the other four are 1, so a mix-up between this column
        // and another would show.
        QVERIFY(!t.generovatNastaveniBezCasu);
        QVERIFY(t.ignorovatNeznamaIDMedia);
        QVERIFY(t.writeToLOG);
        QCOMPARE(t.LOGFile, QStringLiteral("/var/log/o1.log"));
        const QTreeWidgetItem* row = form->TerminalsListView->topLevelItem(0);
        QCOMPARE(row->text(1), QStringLiteral("Objednávky"));
        QCOMPARE(row->text(2), QStringLiteral("L7"));
    }

    void onlyThisComputersTerminals()
    {
        Fixture f;
        if (!f.c)
            return;
        // With the host "pc2", A and D match whatever the case of the letters, and C, which names
        // no computer, is listed everywhere. B names another computer. E shows that the whole name
        // is compared, since "pc22" only begins with it.
        f.terminal(QStringLiteral("A"), 3, QStringLiteral("PC2"));
        f.terminal(QStringLiteral("B"), 3, QStringLiteral("jiny"));
        f.terminal(QStringLiteral("C"), 3, QString());
        f.terminal(QStringLiteral("D"), 3, QStringLiteral("pc2"));
        f.terminal(QStringLiteral("E"), 3, QStringLiteral("pc22"));
        auto form = f.form(0);
        QCOMPARE(listed(*form), (QStringList { "A", "C", "D" }));
        form->A_OK->trigger();
        QCOMPARE(f.arguments.value(1), QStringLiteral("-terminals:A;C;D"));
    }

    void onlyOneCanteen()
    {
        Fixture f;
        if (!f.c)
            return;
        f.canteenRow(QStringLiteral("J3"), QStringLiteral("Jídelna Západ"), Today); // dissolved today: offered
        // The quote in the code would break a condition that pasted it in unescaped; below,
        // choosing this canteen has to list T4 alone.
        f.canteenRow(QStringLiteral("J'4"), QStringLiteral("Bufet"));
        f.terminal(QStringLiteral("T3"), 4, {}, QStringLiteral("J3"));
        f.terminal(QStringLiteral("T4"), 4, {}, QStringLiteral("J'4"));
        auto form = f.form(2);
        QCOMPARE(listed(*form), (QStringList { "T1", "T2", "T3", "T4" }));
        // By name; J2, dissolved before today, is not offered.
        QCOMPARE(offered(*form), (QStringList { "J'4", "J1", "J3" }));
        QCOMPARE(form->CB_QF_JenRefekta->text(), QStringLiteral("Jen refekta"));
        // The caption is grey while the filter is off and turns black when it is ticked.
        QCOMPARE(form->CB_QF_JenRefekta->palette().color(QPalette::WindowText), QColor(128, 128, 128));

        // Choosing while unticked changes nothing.
        chooseCanteen(*form, QStringLiteral("J3"));
        QCOMPARE(listed(*form), (QStringList { "T1", "T2", "T3", "T4" }));
        // Ticking applies the canteen chosen before, J3, at once; it need not be chosen again.
        form->CB_QF_JenRefekta->click();
        QCOMPARE(form->CB_QF_JenRefekta->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QCOMPARE(listed(*form), (QStringList { "T3" }));
        // While the box is ticked, each choice refilters the list immediately.
        chooseCanteen(*form, QStringLiteral("J1"));
        QCOMPARE(listed(*form), (QStringList { "T1", "T2" }));
        chooseCanteen(*form, QStringLiteral("J'4"));
        QCOMPARE(listed(*form), (QStringList { "T4" }));
        form->CB_QF_JenRefekta->click();
        QCOMPARE(form->CB_QF_JenRefekta->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        QCOMPARE(listed(*form), (QStringList { "T1", "T2", "T3", "T4" }));
    }

    void dispensingQuestion_data()
    {
        // An empty "onlyCanteen" leaves the filter off. "asked" and "started" are separate because
        // an action that is not asked about starts the agent anyway.
        QTest::addColumn<int>("action");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("onlyCanteen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("started");
        // T1 runs 11:00-13:00 and T2 10:30-12:00, both at J1.
        QTest::newRow("reading dispensed, Yes") << 2 << QTime(11, 30) << "" << int(mrYes) << true << true;
        QTest::newRow("generating the dispensing, Yes") << 3 << QTime(11, 30) << "" << int(mrYes) << true << true;
        QTest::newRow("No starts nothing") << 2 << QTime(11, 30) << "" << int(mrNo) << true << false;
        // The start belongs to the window: T2 begins at exactly 10:30 and the question comes,
        // while one second earlier, in the next row, it does not.
        QTest::newRow("a window begins") << 2 << QTime(10, 30) << "" << int(mrNo) << true << false;
        QTest::newRow("before any window") << 2 << QTime(10, 29, 59) << "" << int(mrNo) << false << true;
        // The end does not belong to the window: T1 ends at 13:00, and at that very moment nothing
        // is asked.
        QTest::newRow("the last window has ended") << 3 << QTime(13, 0) << "" << int(mrNo) << false << true;
        // 11:30 lies in both windows, so only the action explains the silence. The scripted answer
        // is No, so a question shown by mistake would also prevent the expected start.
        QTest::newRow("reading orders never asks") << 0 << QTime(11, 30) << "" << int(mrNo) << false << true;
        QTest::newRow("generating the menu never asks") << 1 << QTime(11, 30) << "" << int(mrNo) << false << true;
        QTest::newRow("date and time never asks") << 4 << QTime(11, 30) << "" << int(mrNo) << false << true;
        // Filtered to J3 only T3 remains, for which no window is set up, although T1 and T2 at J1
        // are dispensing at that time.
        QTest::newRow("another canteen has no window") << 2 << QTime(11, 30) << "J3" << int(mrNo) << false << true;
        QTest::newRow("the canteen's window runs") << 2 << QTime(11, 30) << "J1" << int(mrNo) << true << false;
    }
    void dispensingQuestion()
    {
        QFETCH(int, action);
        QFETCH(QTime, now);
        QFETCH(QString, onlyCanteen);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, started);
        Fixture f;
        if (!f.c)
            return;
        f.canteenRow(QStringLiteral("J3"), QStringLiteral("Jídelna Západ"));
        f.terminal(QStringLiteral("T3"), 4, {}, QStringLiteral("J3"));
        // Gives the ordering actions 0 and 1 a terminal to pass on; with an empty list OK would
        // stop with an error instead.
        f.terminal(QStringLiteral("O1"), 3, {}, QStringLiteral("J3"));
        f.setTime(now);
        auto form = f.form(action);
        if (!onlyCanteen.isEmpty()) {
            // Ticked first and chosen afterwards, so the filter is already on when the canteen
            // changes.
            form->CB_QF_JenRefekta->click();
            chooseCanteen(*form, onlyCanteen);
        }
        // Queued beforehand, since the box is shown and answered while trigger() runs. In the
        // cases without a question the answer stays unused.
        f.dialogs->answerMessage(TModalResult(answer));
        form->A_OK->trigger();
        // The boxes show CR LF as one line break.
        QCOMPARE(messageTexts(*f.dialogs),
            asked ? QStringList { QString(Question).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) }
                  : QStringList {});
        if (asked) {
            // No is the default button, so a hasty Enter does not disturb the dispensing.
            QCOMPARE(f.dialogs->messages.at(0).defaultResult, mrNo);
            QCOMPARE(f.dialogs->messages.at(0).buttons, TMsgDlgButtons(mbYes | mbNo));
        }
        QCOMPARE(f.starts, started ? 1 : 0);
        // Only a Yes to a question that was really asked is logged; a No or an unasked start
        // leaves no entry.
        QCOMPARE(f.confirmations(), asked && answer == mrYes ? 1 : 0);
        // The form closes with OK whatever the answer.
        QCOMPARE(form->result(), int(mrOk));
    }

    void noTerminalKeepsTheFormOpen()
    {
        Fixture f;
        if (!f.c)
            return;
        // The only ordering terminal belongs to another computer, and action 0 does not list the
        // seed's T1 and T2, so the list is empty.
        f.terminal(QStringLiteral("B"), 3, QStringLiteral("jiny"));
        auto form = f.form(0);
        QCOMPARE(form->count(), 0);
        form->A_OK->trigger();
        QCOMPARE(messageTexts(*f.dialogs), QStringList { QStringLiteral("Není vybrán žádný terminál!") });
        QCOMPARE(f.dialogs->messages.at(0).type, TMsgDlgType::mtError);
        QCOMPARE(f.starts, 0);
        // Zero means that the form has not been closed, unlike after a No to the dispensing
        // question, where it ends with OK.
        QCOMPARE(form->result(), 0);
        // Called directly, the method reports the same text as an exception instead of showing a
        // box.
        QCOMPARE(failureOf([&] { form->RunTerminalAgent(); }), QStringLiteral("Není vybrán žádný terminál!"));
    }

    void agentArguments_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("plain") << "novak";
        // The name contains text that looks like a further argument, "-ct:1"; it must still arrive
        // as part of the user argument.
        QTest::newRow("a quote and blanks") << "Jan \"X\" -ct:1 ml.";
    }
    void agentArguments()
    {
        QFETCH(QString, user);
        Fixture f;
        if (!f.c)
            return;
        for (const char* code : { "C", "A", "B" })
            f.terminal(QString::fromLatin1(code), 3);
        // Built directly because Fixture::form() always passes the same user.
        TTerminalCommunicationForm form(nullptr, f.c, 25, user, f.ccf.get(), 1);
        form.A_OK->trigger();
        QCOMPARE(f.starts, 1);
        QCOMPARE(f.program, QStringLiteral("Refekta_Agent_Terminal.exe"));
        QCOMPARE(f.folder, OsProgramFolder());
        const QStringList expected { "1", "-terminals:A;B;C", "-alwayslog", "-user:" + user, "-ct:25" };
        QCOMPARE(f.arguments, expected);
        // For a name without quotes the list must equal what splitting the quoted command line
        // gives. A quote inside the name would end the quoted part early, so that comparison is
        // made only without one.
        if (!user.contains(QLatin1Char('"')))
            QCOMPARE(f.arguments,
                SplitAgentParameters(Format(QStringLiteral("%d -terminals:\"%s\" -alwayslog -user:\"%s\" -ct:\"%d\""),
                    { 1, QStringLiteral("A;B;C"), user, 25 })));
    }

    void codeWithQuoteAndBlankIsOneArgument()
    {
        Fixture f;
        if (!f.c)
            return;
        // Joined into one command line, this code could split and add a second "-ct:". The count
        // of five and the unchanged last argument show that it stays in one piece.
        f.terminal(QStringLiteral("K \"-ct:1"), 3);
        auto form = f.form(0);
        form->A_OK->trigger();
        QCOMPARE(f.arguments.size(), 5);
        QCOMPARE(f.arguments.at(1), QStringLiteral("-terminals:K \"-ct:1"));
        QCOMPARE(f.arguments.at(4), QStringLiteral("-ct:25"));
    }

    void codesWithoutALine()
    {
        Fixture f;
        if (!f.c)
            return;
        f.terminal(QStringLiteral("A"), 3, {}, {}, QStringLiteral("L1"));
        f.terminal(QStringLiteral("B"), 3, {}, {}, QStringLiteral("L2"));
        f.terminal(QStringLiteral("C"), 3);
        f.terminal(QStringLiteral("D"), 3, {}, {}, QStringLiteral("L1"));
        auto form = f.form(0);
        QCOMPARE(form->GetTerminalCodes(QString()), QStringLiteral("A;B;C;D"));
        // The parameter names the line to leave out: L1 drops A and D. C has no line and stays,
        // and the unknown L9 drops nothing.
        QCOMPARE(form->GetTerminalCodes(QStringLiteral("L1")), QStringLiteral("B;C"));
        QCOMPARE(form->GetTerminalCodes(QStringLiteral("L9")), QStringLiteral("A;B;C;D"));
        form->ClearTerminals();
        QCOMPARE(form->count(), 0);
        QCOMPARE(form->GetTerminalCodes(QString()), QString());
    }

    void columnWidths()
    {
        Fixture f;
        if (!f.c)
            return;
        // Declared outside the blocks, because each form gets only a plain pointer to it and the
        // widths are read after the form is gone.
        TGContainerPtr settings = TGConfigurationContainer::Create();
        {
            auto form = f.form(0, settings.get());
            QCOMPARE(form->TerminalsListView->columnWidth(0), 100);
            QCOMPARE(form->TerminalsListView->columnWidth(1), 250);
        }
        // The widths are checked once the block has destroyed the form. Untouched default widths,
        // 100 and 250, leave no entry.
        QVERIFY(!settings->currentFindElement(QStringLiteral("kodWidth")));
        QVERIFY(!settings->currentFindElement(QStringLiteral("popisWidth")));
        {
            auto form = f.form(0, settings.get());
            form->TerminalsListView->setColumnWidth(0, 60);
        }
        // Only the changed column is stored; the other keeps following its default.
        QCOMPARE(settings->currentGetIntegerDefault(QStringLiteral("kodWidth"), 0), 60);
        QVERIFY(!settings->currentFindElement(QStringLiteral("popisWidth")));
        {
            auto form = f.form(0, settings.get());
            QCOMPARE(form->TerminalsListView->columnWidth(0), 60);
            QCOMPARE(form->TerminalsListView->columnWidth(1), 250);
            form->TerminalsListView->setColumnWidth(0, 100);
            form->TerminalsListView->setColumnWidth(1, 310);
        }
        // Back at its default the width is no longer stored.
        QVERIFY(!settings->currentFindElement(QStringLiteral("kodWidth")));
        QCOMPARE(settings->currentGetIntegerDefault(QStringLiteral("popisWidth"), 0), 310);
        auto form = f.form(0, settings.get());
        QCOMPARE(form->TerminalsListView->columnWidth(1), 310);
    }
};

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is constructed, because Qt picks its platform plug-in
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestTerminalCommunication t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_termcomm.moc"
