// Which terminals the terminal agent takes: this computer's, and those its
// options list.
#include "AgentFixture.h"

using namespace agenttest;

namespace {

// Runs task 4 with different filters and compares the codes in registered() with the expected
// ones, order included. The task merely gives the agent something to do at each terminal; the
// choice of terminals is what is tested.
class TestTerminalAgentSelection : public QObject, TAgentFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void selection_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("terminals");
        QTest::newRow("every terminal of this computer")
            << QStringList { QStringLiteral("4") }
            << QStringList { QStringLiteral("A"), QStringLiteral("C2"), QStringLiteral("T1"), QStringLiteral("T2"),
                   QStringLiteral("Y"), QStringLiteral("a") };
        // B and X are missing from the full list above, and naming them does not bring them in.
        // The terminal "a" is left out as well, so codes are matched by case.
        QTest::newRow("listed codes, exactly")
            << QStringList { QStringLiteral("4"), QStringLiteral("-terminals:A;B;X") } << QStringList { QStringLiteral("A") };
        QTest::newRow("lines") << QStringList { QStringLiteral("4"), QStringLiteral("-lines:L1;L2") }
                               << QStringList { QStringLiteral("A") };
        QTest::newRow("canteens") << QStringList { QStringLiteral("4"), QStringLiteral("-canteens:J2") }
                                  << QStringList { QStringLiteral("C2") };
    }

    void selection()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, terminals);
        const TAgentRun r = run(arguments);
        // The list comparison also fixes the order, in which capitals come before small letters:
        // "Y", then "a".
        QCOMPARE(registered(), terminals);
        QVERIFY2(r.result == 0, qPrintable(r.log));
        QCOMPARE(r.exitCode, 0);
    }
};

} // namespace

QTEST_MAIN(TestTerminalAgentSelection)
#include "tst_terminal_agent_selection.moc"
