// The database agent running SQL script files on SQLite: encodings, the
// month macros, a failing statement and an abort while a statement waits.

#include "DBAgentRunner.h"

// Each test gets a new database and agent folder from init, so rows and scripts of one test don't
// reach the next.
class TestDBAgent : public TDBAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(Engine::SQLite); }
    void cleanup() { tearDown(); }

    // Both rows hold the same literal in different encodings. Its semicolon also checks that the
    // script isn't cut inside quotes.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBFinsert into skript_t values (1, '\xC4\x8D;');");
        QTest::newRow("code page 1250") << QByteArray("insert into skript_t values (1, '\xE8;');\r\n");
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        makeTable();
        const QString file = writeFile(QStringLiteral("s.sql"), bytes);
        const TAgentRun r = run({ QStringLiteral("0"), QStringLiteral("-script:") + file });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(r.finalMessage, QStringLiteral("SQL skript \"%1\" proveden úspěšně.").arg(file));
        QCOMPARE(values(QStringLiteral("SELECT t FROM skript_t")), QStringList { QStringLiteral("č;") });
    }

    // The month macros on the agent's own day.
    void macrosOnTheAgentsDay()
    {
        makeTable();
        // A January day makes the previous month cross the year: its first day is 1 December 2023,
        // and the current month ends on 31 January 2024. The first macro in the script starts with
        // a small letter to check that case is ignored.
        m_now = QDateTime(QDate(2024, 1, 15), QTime(8, 0));
        const QString file = writeFile(QStringLiteral("m.sql"),
            "insert into skript_t values (1, :pocatekMinulehoMesice);\r\n"
            "insert into skript_t values (2, :KonecAktualnihoMesice);");
        const TAgentRun r = run({ QStringLiteral("0"), QStringLiteral("-script:") + file });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(values(QStringLiteral("SELECT t FROM skript_t ORDER BY n")),
            (QStringList { "2023-12-01 00:00:00", "2024-01-31 00:00:00" }));
    }

    // The table chybi doesn't exist, so the third statement fails: rows 1 and 2 stay, and 4 and 5
    // must not be run.
    void thirdOfFiveFails()
    {
        makeTable();
        const QString file = writeFile(QStringLiteral("f.sql"),
            "insert into skript_t values (1, 'a');\r\ninsert into skript_t values (2, 'b');\r\n"
            "insert into chybi values (3);\r\ninsert into skript_t values (4, 'd');\r\n"
            "insert into skript_t values (5, 'e');\r\n");
        const TAgentRun r = run({ QStringLiteral("0"), QStringLiteral("-script:") + file });
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.finalMessage, QStringLiteral("Chyba při provedení SQL skriptu \"%1\" !").arg(file));
        QCOMPARE(values(QStringLiteral("SELECT n FROM skript_t ORDER BY n")), (QStringList { "1", "2" }));
        // Of the three line breaks before the statement, the last is the script's own, the one
        // after the second ";", because statements are not trimmed.
        const QString expected = QStringLiteral("\r\nChyba při provedení SQL skriptu ze souboru: \"%1\" !\r\n"
                                                "Chybný SQL příkaz:\r\n\r\n\r\ninsert into chybi values (3)\r\n\r\n")
                                     .arg(file);
        QVERIFY2(r.log.contains(expected), qPrintable(r.log));
        QVERIFY2(r.log.contains(QStringLiteral("chybi")), qPrintable(r.log));
        // The failing statement itself contains "chybi", so the check above can't prove that the
        // database's error was logged. This one requires some text after the agent's message.
        QVERIFY2(r.log.section(expected, 1).trimmed().size() > 0, qPrintable(r.log));
    }

    // The third statement waits on the test's write lock while the abort
    // arrives: all five still run, and the run ends aborted.
    void abortDoesNotStopTheScript()
    {
        makeTable();
        const QString file = writeFile(QStringLiteral("a.sql"),
            "select 1;\r\nselect 2;\r\ninsert into skript_t values (3, 'c');\r\n"
            "insert into skript_t values (4, 'd');\r\ninsert into skript_t values (5, 'e');\r\n");
        // The insert makes the open transaction hold SQLite's write lock. The two selects of the
        // script can still run, but its first insert has to wait.
        c->BeginTrans();
        c->Execute(QStringLiteral("insert into skript_t values (0, 'lock')"));
        auto e = launch({ QStringLiteral("0"), QStringLiteral("-script:") + file });
        // Waits until progress reaches the third statement; the isRunning test ends the loop if
        // the agent stops earlier.
        do
            e->loadStatusFormAgent();
        while (e->status()->isRunning() && e->status()->progressCurr() < 3);
        e->sendAbortRequest();
        e->loadStatusFormAgent();
        // The lock is released after the abort has been sent, so the request arrives while the
        // third statement waits. The rollback also removes row 0, which is why the table ends with
        // just 3, 4 and 5.
        c->RollbackTrans();
        const TAgentRun r = finish(*e);
        // An aborted run ends with 2, unlike the 1 of a failed statement, even though the whole
        // script was run.
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(values(QStringLiteral("SELECT n FROM skript_t ORDER BY n")), (QStringList { "3", "4", "5" }));
    }

};

// The result of qExec becomes the exit code, so a failed test makes the program end with a nonzero
// value.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDBAgent test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_agent.moc"
