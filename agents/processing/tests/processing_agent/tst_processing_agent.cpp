// The processing agent as a program: the task, -RC:, the order of the open
// periods, an abort, the months without a period row and a database without
// global settings.

#include "AgentRunner.h"

// Each test starts from its own SQLite canteen database and folder, made in init(), so rows
// written by one test never reach the next. The tests set what the agent reports (exit code, log,
// final message) against the rows it leaves in the database, so that a right message over wrong
// data still fails.
class TestProcessingAgent : public TAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        // QVERIFY leaves init() when there is no connection, and Qt Test then skips the test
        // function, so the tests use c without checking it.
        QVERIFY(c);
        makeFolder();
    }
    void cleanup()
    {
        m_dir.reset();
        c = nullptr;
        m_f.reset();
    }

    void wrongTask_data()
    {
        // Both rows must be refused: 1 is a number the agent has no task for, and an empty list
        // gives no number at all.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("task 1") << QStringList { "1" };
        QTest::newRow("no task") << QStringList {};
    }
    void wrongTask()
    {
        QFETCH(QStringList, arguments);
        // With an order waiting, the zero accounts checked at the end show that the agent refused
        // to work and not that it had nothing to settle.
        m_f->order(kPrepaid, item(QDate(2024, 3, 5), QStringLiteral("OB"), 1));
        const TAgentRun r = run(arguments);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.log.contains(QStringLiteral("\r\nChybně zadáno číslo úlohy!")), qPrintable(r.log));
        QCOMPARE(r.finalMessage, QStringLiteral("Chyba při provedení úlohy agenta \"Refekta_Agent_Processing\" !"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 0);
    }

    void personWhoseEmploymentEndedYesterday()
    {
        const TEmployment e { QStringLiteral("9303039999"), QStringLiteral("301"), QDate(2022, 1, 1) };
        m_f->person(e.RC, QStringLiteral("Odešlý"), QStringLiteral("Karel"));
        // The employment ends the day before kToday, so -RC: selects a person with nothing left to
        // settle. That is no error: the run ends with 0 and writes neither accounts nor movements.
        m_f->employment(e, kToday.addDays(-1));
        m_f->membership(e, 10, QStringLiteral("ZAL"), QDate(2024, 1, 1));
        m_f->order(e, item(QDate(2024, 3, 5), QStringLiteral("OB"), 1));
        const TAgentRun r = run({ QStringLiteral("0"), QStringLiteral("-RC:") + e.RC });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.finalMessage, QStringLiteral("Vyúčtování refekty proběhlo úspěšně."));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 0);
    }

    // Of one person's three employments only the one that began before
    // today and has not ended is settled, in every open period.
    void employmentThatBeginsToday()
    {
        // Shares its RC with kSecondOld and kSecondNew, so -RC: covers all three and only their
        // start and end dates decide which is settled.
        const TEmployment today { kSecondOld.RC, QStringLiteral("106"), kToday };
        m_f->employment(today);
        m_f->membership(today, 10, QStringLiteral("ZAL"), kToday);
        m_f->order(today, item(QDate(2024, 3, 5), QStringLiteral("OB"), 1));
        const TAgentRun r = run({ QStringLiteral("0"), QStringLiteral("-RC:") + kSecondOld.RC });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(rows(today, QDate(2024, 3, 1)), 0);
        // Ended on 31 December 2023, before today.
        QCOMPARE(rows(kSecondOld, QDate(2024, 3, 1)), 0);
        QCOMPARE(rows(kSecondNew, QDate(2024, 3, 1)), 1);
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE rc <> ?"), { kSecondOld.RC }), 0);
    }

    // January open before the closed February; March then April, so that
    // April's balance carries March's deposit.
    void openPeriodsOldestFirst()
    {
        setClosed(QDate(2024, 1, 1), false);
        setClosed(QDate(2024, 2, 1), true);
        // The deposit lies in March alone. April can show 100 only when March was settled before
        // it and passed its closing balance on.
        m_f->movement(kPrepaid, TP_VkladHotovosti, 100, QVariant(), QDateTime(QDate(2024, 3, 2), QTime(8, 0)));
        // Gives the reopened January something to settle; the first check still expects no row
        // before March, because the closed February comes after it.
        m_f->pickUp(kEnded, QDateTime(QDate(2024, 1, 12), QTime(11, 30)));
        const TAgentRun r = run({ QStringLiteral("0") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE obdobi < ?"), { QDate(2024, 3, 1) }),
            0);
        // Compared within a small tolerance, so that rounding in a stored fraction does not fail
        // the test.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE rc = ? AND obdobi = ? AND "
                                      "ABS(castka_AktualniStav - 100) < 0.00000001"),
                     { kPrepaid.RC, QDate(2024, 4, 1) }),
            1);
    }

    // Held in the first settlement of February; the abort arrives, the
    // settlement ends, nothing more is settled.
    void abortDuringTheFirstPeriod()
    {
        const QString fifo = makeFifo();
        auto e = launch({ QStringLiteral("0") }, QStringLiteral("1:") + fifo);
        QVERIFY(waitUntilHeld(*e));
        QCOMPARE(e->status()->statusType(), 3);
        QVERIFY(e->status()->abortAvailable());
        QCOMPARE(
            e->status()->currStatusWindowCaption(), QStringLiteral("Zpracování vyúčtování stravy za období: 02/2024"));
        // The request must go out while the agent is still held. After release(fifo) it could
        // start the next period before the abort reached it.
        e->sendAbortRequest();
        e->loadStatusFormAgent();
        release(fifo);
        const TAgentRun r = finish(*e);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.finalMessage, QStringLiteral("Úloha agenta \"Refekta_Agent_Processing\" přerušena uživatelem!"));
        // The month under way is finished and keeps its one row; the months after it have none.
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE obdobi = ?"), { QDate(2024, 2, 1) }),
            1);
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE obdobi > ?"), { QDate(2024, 2, 1) }),
            0);
    }

    void monthWithoutPeriod()
    {
        // The orders of 5 March now fall in a month without a period. One order each for kPrepaid
        // and kBilled makes the 2 employments named in the log.
        c->Execute(QStringLiteral("DELETE FROM Obdobi WHERE pocatekObdobi = ?"), { c->bindValue(QDate(2024, 3, 1)) });
        const QDate d(2024, 3, 5);
        m_f->order(kPrepaid, item(d, QStringLiteral("OB"), 1));
        m_f->order(kBilled, item(d, QStringLiteral("OB"), 1));
        const TAgentRun r = run({ QStringLiteral("0") });
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.finalMessage, QStringLiteral("Při vyúčtování refekty došlo k chybám!"));
        QVERIFY2(r.log.contains(QStringLiteral("Chyby při vyúčtování stravy.\r\n\r\nPro měsíc od 01.03.2024 neexistuje "
                                               "účetní období, objednávky, odběry a pohyby na účtu v něm nebyly "
                                               "vyúčtovány.\r\nPočet dotčených pracovních poměrů: 2.")),
            qPrintable(r.log));
        // The missing March makes the run end with 1 but does not stop the later open period.
        QCOMPARE(rows(kPrepaid, QDate(2024, 4, 1)), 1);
    }

    void withoutGlobalSettings()
    {
        TDBPublicBlobVariables::DBDeleteVariable(c, QStringLiteral("REFEKTA"), GlobalApplicationSettingsVariable);
        // Provokes the same failure in the test itself to learn its text, so the log is checked
        // without repeating the wording here.
        const QString readerError = failureOf([&] { TGlobalSettingsReader reader(c, QStringLiteral("REFEKTA")); });
        QVERIFY(readerError != QLatin1String("none"));
        m_f->order(kPrepaid, item(QDate(2024, 3, 5), QStringLiteral("OB"), 1));
        const TAgentRun r = run({ QStringLiteral("0") });
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.log.contains(readerError), qPrintable(r.log));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 0);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestProcessingAgent agent;
    return QTest::qExec(&agent, argc, argv);
}

#include "tst_processing_agent.moc"
