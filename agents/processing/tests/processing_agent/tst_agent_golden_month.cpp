// The processing agent on the hand-written month, twice, and a client
// settlement during the agent's run (also on Firebird).

#include "AgentRunner.h"

// The first run must produce the expected movements and account rows; the second must leave them
// as they are.
class TestAgentGoldenMonth : public TAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        // Returns from init() on failure, before makeFolder() would need the database.
        QVERIFY(c);
        makeFolder();
    }
    void cleanup()
    {
        // The folder and the borrowed pointer go before the fixture they depend on.
        m_dir.reset();
        c = nullptr;
        m_f.reset();
    }

    void goldenMonth()
    {
        const TGoldenMonth g = LoadGoldenMonth(*m_f);
        setClosed(QDate(2024, 2, 1), true); // the month's earlier rows stay
        TAgentRun r = run({ QStringLiteral("0") });
        // D without a price category.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.finalMessage, QStringLiteral("Při vyúčtování refekty došlo k chybám!"));
        // Fixes the layout of the log as well: the blocks must follow the heading directly, in
        // this order and joined by CRLF.
        QVERIFY2(r.log.contains(
                     QStringLiteral("\r\nChyby při vyúčtování stravy.\r\n") + g.blocks.join(QStringLiteral("\r\n"))),
            qPrintable(r.log));
        // Keeps what the first run stored, by label, for comparison with the second.
        QMap<QString, QStringList> after;
        for (const auto& [label, e] : g.employments) {
            after[label] = MonthMovements(c, *e, g.month, g.orders, g.pickUps);
            QCOMPARE(after[label], g.movements.value(label));
            QCOMPARE(AccountRow(c, *e, g.month), g.rows.value(label));
        }
        r = run({ QStringLiteral("0") });
        // The missing price category is reported again, so the result stays 1 although the data
        // must not change.
        QCOMPARE(r.exitCode, 1);
        for (const auto& [label, e] : g.employments) {
            QCOMPARE(MonthMovements(c, *e, g.month, g.orders, g.pickUps), after[label]);
            QCOMPARE(AccountRow(c, *e, g.month), g.rows.value(label));
        }
        // Every prepaid row carries the latest earlier row's balance.
        QSqlQuery q(c->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT rc, osobniCislo, datumNastupu, obdobi, castka_AktualniStav FROM "
                                      "UcetStravnikaZaObdobi WHERE zpusobUctovani = 1 AND obdobi >= '2024-03-01'")));
        // Counted so that an empty result cannot pass for a successful check.
        int checked = 0;
        while (q.next()) {
            const QDate period = q.value(3).toDate();
            QSqlQuery prev(c->Database());
            // Descending order puts the nearest earlier row first, whether or not it is the month
            // directly before.
            prev.prepare(QStringLiteral("SELECT zpusobUctovani, castka_AktualniStav FROM UcetStravnikaZaObdobi WHERE "
                                        "rc = ? AND osobniCislo = ? AND obdobi < ? ORDER BY obdobi DESC"));
            prev.addBindValue(q.value(0));
            prev.addBindValue(q.value(1));
            prev.addBindValue(c->bindValue(period));
            QVERIFY(prev.exec());
            // Only a prepaid row hands on its balance; with no earlier row, or one of another
            // kind, the month starts from 0.
            const double carried = prev.next() && prev.value(0).toInt() == 1 ? prev.value(1).toDouble() : 0;
            QSqlQuery sum(c->Database());
            // Sums a half-open range, for March from 1 March 00:00 up to but not including 1 April
            // 00:00, so a movement at midnight belongs to one month only. COALESCE gives 0 for a
            // month without movements.
            sum.prepare(
                QStringLiteral("SELECT COALESCE(SUM(Castka), 0) FROM PohybNaUctu WHERE RC = ? AND OsobniCislo = ? "
                               "AND DatumCasPohybu >= ? AND DatumCasPohybu < ?"));
            sum.addBindValue(q.value(0));
            sum.addBindValue(q.value(1));
            sum.addBindValue(c->bindValue(QDateTime(period, QTime(0, 0))));
            sum.addBindValue(c->bindValue(QDateTime(period.addMonths(1), QTime(0, 0))));
            QVERIFY(sum.exec() && sum.next());
            // Balance must equal carried amount plus the month's movements: 100 carried with
            // movements of 50 and -30 must show 120. The small tolerance absorbs rounding of
            // doubles.
            QVERIFY2(std::fabs(q.value(4).toDouble() - carried - sum.value(0).toDouble()) < 1e-8,
                qPrintable(q.value(1).toString() + QLatin1Char(' ') + period.toString()));
            ++checked;
        }
        QCOMPARE(checked, 3); // A of March and April, D of March (April does not concern it)
    }
};

// Settles the same employment and period from the agent's process and from the test's own, and
// checks that each order is charged once. One object is made per database engine.
class TestProcessingAgentTogether : public TAgentTest {
    Q_OBJECT
public:
    explicit TestProcessingAgentTogether(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(m_engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        // A missing connection is accepted here: no folder is made and the test returns at once.
        if (c)
            makeFolder();
    }
    void cleanup()
    {
        // The seam is static and its lambda refers to locals of the test, so it must be cleared
        // even when a failed check has left the test early.
        TMgr_UctovaniStravy_PracovniPomer::SetSettlementSeam({});
        m_dir.reset();
        c = nullptr;
        m_f.reset();
    }
    // The agent holds March of kPrepaid (after February); the client's
    // settlement of the same employment and period lets it go on as it
    // begins, and waits for it.
    void clientDuringTheAgentsRun()
    {
        if (!c)
            return;
        const QDate d(2024, 3, 6);
        const int o1 = m_f->order(kPrepaid, item(d, QStringLiteral("OB"), 1));
        const int o2 = m_f->order(kPrepaid, item(d, QStringLiteral("VE"), 1));
        const QString fifo = makeFifo();
        // February is the first settlement of this run and March the second, hence the 2 in the
        // hold.
        auto e = launch({ QStringLiteral("0"), QStringLiteral("-RC:") + kPrepaid.RC }, QStringLiteral("2:") + fifo);
        QVERIFY(waitUntilHeld(*e));
        // The client gets a connection of its own, as c belongs to the fixture.
        const auto second = m_f->database().openAnother();
        bool released = false;
        TMgr_UctovaniStravy_PracovniPomer::SetSettlementSeam(
            [&](TMgr_UctovaniStravy_PracovniPomer&, const QString& point) {
                // The release has to come from inside the client's call, since that call does not
                // return until the agent has gone on. The flag lets it happen once: a second
                // opening of the pipe would block with no reader left.
                if (point == QLatin1String("waiting") && !released) {
                    released = true;
                    release(fifo);
                }
            });
        QStringList errors;
        TMgr_UctovaniStravy::Create(second.get())
            ->Vyuctovani_PracovniPomer_Obdobi(
                kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), EncodeDateTime(QDate(2024, 3, 1)), errors);
        // Shows that the client really met the agent's open transaction; otherwise the two
        // settlements could simply have followed one another.
        QVERIFY(released);
        const TAgentRun r = finish(*e);
        QCOMPARE(r.exitCode, 0);
        // A double settlement would show as two movements for an order, or as a second account row
        // for March.
        for (int order : { o1, o2 })
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 1 AND IDObjednavky = ?"),
                         { order }),
                1);
        QCOMPARE(rows(kPrepaid, QDate(2024, 3, 1)), 1);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestAgentGoldenMonth golden;
    TestProcessingAgentTogether onSQLite(Engine::SQLite);
    TestProcessingAgentTogether onFirebird(Engine::Firebird);
    // The bitwise or does not short-circuit, so all three suites run even if one fails, and a
    // failure in one of them makes the exit code nonzero.
    return QTest::qExec(&golden, argc, argv) | QTest::qExec(&onSQLite, argc, argv)
        | QTest::qExec(&onFirebird, argc, argv);
}

#include "tst_agent_golden_month.moc"
