// The terminal agent program: its task check, its help text and a
// selection that takes no terminal.
#include "AgentFixture.h"

#include "foundation/GSysUtil.h"
#include "terminal-agents/offline/TerminalAgentApp.h"

using namespace agenttest;

namespace {

// Checks the terminal agent in two ways: run() takes a list of arguments and hands back the exit
// code, result, log and final message, while helpText() asks an application object built in this
// process. The fixture is set up and torn down around each test, and registered() then tells which
// terminals the run reached. Together the cases mark a border: a bad task number is a failure, a
// selection that matches no terminal is not.
const QString kCRLF = QStringLiteral("\r\n");

class TestTerminalAgent : public QObject, TAgentFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void badTaskNumber_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The rows fail for different reasons: no argument at all, one that is not a number, and a
        // number past 6, the last task the help text lists.
        QTest::newRow("none") << QStringList {};
        QTest::newRow("x") << QStringList { QStringLiteral("x") };
        QTest::newRow("7") << QStringList { QStringLiteral("7") };
    }
    void badTaskNumber()
    {
        QFETCH(QStringList, arguments);
        const TAgentRun r = run(arguments);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.result, 1);
        QVERIFY2(r.log.contains(QStringLiteral("Chybně zadáno číslo úlohy!")), qPrintable(r.log));
        // A refused task number must stop the run before the first terminal is reached, so no code
        // may be registered.
        QVERIFY(registered().isEmpty());
    }

    void helpText()
    {
        TTerminalAgentApplication agent(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"),
            { QStringLiteral("Refekta_Agent_Terminal") });
        const QString text = agent.getHelpText();
        // The version is asked for at run time, so the expected text needs no change when the
        // number does. Only the terminal agent's own part is spelled out, down to the heading of
        // the other options.
        const QString expected = QStringLiteral("Agent pro komunikaci s terminály. ver. ") + GetOwnFileVersion() + kCRLF
            + kCRLF
            + QStringLiteral("Refekta_Agent_Terminal.exe <úloha> [-terminals:<seznam terminálů>] [-lines:<seznam linek>] "
                             "[-canteens:<seznam jídelen>] [-repeatCount:<počet opakování>] [-repeatDelay:<prodleva>] "
                             "[... ostatní volby]\r\n\r\n"
                             "<úloha>  - Určuje typ provedené úlohy:\r\n"
                             "\t\t0 - Načítání objednávek z terminálů.\r\n"
                             "\t\t1 - Generování jídelníčku do terminálů.\r\n"
                             "\t\t2 - Načítání vydaných jídel z terminálů.\r\n"
                             "\t\t3 - Generování (příprava) výdeje do terminálů.\r\n"
                             "\t\t4 - Generování data a času do terminálů.\r\n"
                             "\t\t5 - Nastavení objednávacího menu do terminálů (Bez generování uživatelů).\r\n"
                             "\r\n"
                             "\t\t6 - Aktualizace objednávek burzy v terminálech.\r\n"
                             "\r\n"
                             "-terminals:<seznam terminálů>\t- Seznam kódů terminálů, oddělených středníkem, pro které "
                             "bude provedena úloha.\r\n"
                             "-lines:<seznam linek>\t\t- Seznam linek terminálů, oddělených středníkem, pro které bude "
                             "provedena úloha.\r\n"
                             "-canteens:<seznam jídelen>\t\t- Seznam jídelen, oddělených středníkem, pro které bude "
                             "provedena úloha.\r\n"
                             "-repeatCount:<počet opakování>\t- Maximální počet opakování úlohy, pro jednotlivé "
                             "terminály, pokud dojde při komunikaci s terminálem k chybě.\r\n"
                             "-repeatDelay:<prodleva>\t\t- Prodleva (v sekundách) před opakováním úlohy pro konkrétní "
                             "terminál.\r\n"
                             "-GLogDir:<cesta do adresáře>\t\t- Cesta do adresáře pro logování odeslaných dat do "
                             "terminálů.\r\n"
                             "\r\n"
                             "Ostatní volby:\r\n"
                             "\r\n");
        QVERIFY2(text.startsWith(expected), qPrintable(text));
        // What follows the prefix has to be the base class's text, no more and no less. The
        // qualified call picks that class's version instead of the override; the check above has
        // already proved the prefix, so its length is the right place to cut.
        QCOMPARE(text.mid(expected.size()), agent.TAbstractAgentApplication::getHelpText());
    }

    void nothingSelected()
    {
        const TAgentRun r = run({ QStringLiteral("0"), QStringLiteral("-terminals:Q") });
        QVERIFY(registered().isEmpty());
        // Selecting nothing counts as success: the result is 0 and the message reports 0 records
        // from 0 terminals.
        QCOMPARE(r.result, 0);
        QCOMPARE(r.finalMessage,
            QStringLiteral("Načítání objednávek z terminálů proběhlo úspěšně\r\nNačteno celkem 0 záznamů z 0 terminálů."));
    }
};

} // namespace

QTEST_MAIN(TestTerminalAgent)
#include "tst_terminal_agent.moc"
