// The processing agent killed at five points of a run over 300 employments.

#include "AgentRunner.h"

#include <QSqlError>

// Reduces each employment's state to one text and compares three kinds of snapshot: before the
// runs, after each kill, and after an uninterrupted run over a copy of the database.
class TestInterruptedRuns : public TAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        makeFolder();
    }
    void cleanup()
    {
        // Folder first, then the borrowed pointer, then the fixture that the pointer came from.
        m_dir.reset();
        c = nullptr;
        m_f.reset();
    }

    // 300 employments of March, killed at five points, while an uninterrupted
    // run settles a copy: after each kill every employment is as that run
    // leaves it or as it was. The employments have no price category (the
    // cheapest settlement that still writes movements and a row in one
    // transaction; each reports the missing category).
    void interruptedRuns()
    {
        setClosed(QDate(2024, 2, 1), true);
        // With February closed and the later months deleted, March is the one period left to
        // settle, so each settlement of a run belongs to a different employment.
        c->Execute(QStringLiteral("DELETE FROM Obdobi WHERE pocatekObdobi > ?"), { c->bindValue(QDate(2024, 3, 1)) });
        const int ob = item(QDate(2024, 3, 4), QStringLiteral("OB"), 1);
        const int ve = item(QDate(2024, 3, 5), QStringLiteral("VE"), 1);
        // The fixture's own five employments are compared too, which makes 305 with the 300 added
        // below.
        QList<TEmployment> all { kPrepaid, kBilled, kEnded, kSecondOld, kSecondNew };
        // One transaction for all the inserts; SQLite would otherwise commit each of them
        // separately, which is far slower.
        c->BeginTrans();
        for (int i = 0; i < 300; ++i) {
            // For i = 7 the RC is 9600000007 and the personal number 5007. The numbers must be
            // distinct, because the snapshots use them as keys.
            const TEmployment e { QStringLiteral("96%1").arg(i, 8, 10, QLatin1Char('0')),
                QStringLiteral("5%1").arg(i, 3, 10, QLatin1Char('0')), QDate(2023, 1, 1) };
            m_f->person(e.RC, QStringLiteral("Strávník"), QString::number(i));
            m_f->employment(e);
            m_f->order(e, ob);
            // Odd employments get a second order, and the deposit grows with i, so states differ:
            // number 7 has two orders and a deposit of 107, number 8 one order and 108.
            if (i % 2)
                m_f->order(e, ve);
            m_f->movement(e, TP_VkladHotovosti, 100 + i, QVariant(), QDateTime(QDate(2024, 3, 2), QTime(8, 0)));
            all << e;
        }
        c->CommitTrans();
        const QDate march(2024, 3, 1);
        // Per personal number: the month's movements without their IDs, and
        // the account row; two statements for all of them.
        auto snapshot = [&](TADOConnection* x) {
            QMap<QString, QStringList> movements;
            QSqlQuery q(x->Database());
            q.prepare(QStringLiteral("SELECT OsobniCislo, TypPohybu, Castka, Mnozstvi, DatumCasPohybu, IDObjednavky, "
                                     "IDPuvodnihoOdberu, PopisPohybu FROM PohybNaUctu WHERE DatumCasPohybu >= ? AND "
                                     "DatumCasPohybu < ?"));
            q.addBindValue(x->bindValue(QDateTime(march, QTime(0, 0))));
            q.addBindValue(x->bindValue(QDateTime(march.addMonths(1), QTime(0, 0))));
            // A failed query gives a map with the single key "failed", which matches no
            // employment, so the error text turns up in the later comparison.
            if (!q.exec())
                return QMap<QString, QString> { { QStringLiteral("failed"), q.lastError().text() } };
            while (q.next()) {
                QStringList fields;
                // Starts at 1 because column 0 is the personal number, used as the key.
                for (int i = 1; i < 8; ++i)
                    fields << q.value(i).toString();
                movements[q.value(0).toString()] << fields.join(QLatin1Char('|'));
            }
            QMap<QString, QString> accounts;
            q.prepare(
                QStringLiteral("SELECT osobniCislo, zpusobUctovani, castka_Celkem, castka_Dotace, castka_Uhradit, "
                               "pocet_NarokNaDotace, pocet_Odebrano, pocet_Dotovano, pocet_Nedotovano, "
                               "castka_VkladyHotove, castka_VyberyHotove, castka_SumaOperaciHotove, "
                               "castka_AktualniStav FROM UcetStravnikaZaObdobi WHERE obdobi = ?"));
            q.addBindValue(x->bindValue(march));
            if (!q.exec())
                return QMap<QString, QString> { { QStringLiteral("failed"), q.lastError().text() } };
            while (q.next()) {
                QStringList fields;
                for (int i = 1; i < 13; ++i)
                    fields << q.value(i).toString();
                accounts[q.value(0).toString()] = fields.join(QLatin1Char('|'));
            }
            QMap<QString, QString> s;
            // Goes through the known employments and not through the rows found, so one without
            // movements or account row still has an entry, ending in "none".
            for (const TEmployment& e : all) {
                QStringList m = movements.value(e.OsobniCislo);
                // The query sets no order, so the texts are sorted to keep row order from counting
                // as a difference.
                m.sort();
                s[e.OsobniCislo] = m.join(QLatin1Char('\n')) + QStringLiteral("\n=")
                    + accounts.value(e.OsobniCislo, QStringLiteral("none"));
            }
            return s;
        };
        const QMap<QString, QString> before = snapshot(c);

        const QString copy = m_dir->filePath(QStringLiteral("uninterrupted.db"));
        QSqlQuery vacuum(c->Database());
        // Writes a complete copy of the database to a new file, taken before any agent has run.
        QVERIFY(vacuum.exec(QStringLiteral("VACUUM INTO '%1'").arg(copy)));
        const QString copyText = TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(copy);
        // From here the agent in m_dir works on the copy and runs alongside the kills below.
        configure(copyText);
        auto reference = launch({ QStringLiteral("0") });

        // The killed agents get a folder of their own, because the configuration in m_dir now
        // names the copy.
        QDir().mkpath(m_dir->filePath(QStringLiteral("main")));
        const QString agent = m_dir->filePath(QStringLiteral("main/") + kAgent);
        QFile::copy(QStringLiteral(REFEKTA_PROCESSING_AGENT), agent);
        QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_PROCESSING_AGENT)));
        const QString mainFolder = m_dir->filePath(QStringLiteral("main"));
        configure(m_f->database().connectionString(), mainFolder);
        QList<QPair<int, QMap<QString, QString>>> killed;
        for (int k : { 0, 1, 2, 150, 299 }) {
            // Holds count from 1, so k = 150 becomes "151:", which leaves 150 settlements finished
            // and the next one open. Nothing follows the colon, so the agent pauses for good and
            // only the kill ends it. The agent sorts by personal number, so each run meets the
            // employments in the same order.
            auto e = launch({ QStringLiteral("0") }, QStringLiteral("%1:").arg(k + 1), mainFolder);
            QVERIFY(waitUntilHeld(*e));
            e->killAgent(true);
            e->getAgentExitCode(true);
            QSqlQuery check(c->Database());
            // Reading after the kill makes SQLite discard what the unfinished transaction wrote;
            // the check then gives the single row "ok" if the file is sound.
            QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
            killed.append({ k, snapshot(c) });
        }
        // The missing price categories make the result 1 here as well.
        QCOMPARE(finish(*reference).exitCode, 1);
        QMap<QString, QString> uninterrupted;
        {
            TADOConnection x;
            x.setConnectionString(copyText);
            x.Open();
            uninterrupted = snapshot(&x);
            x.Close();
        }
        // Also catches a failed snapshot, which would have one entry.
        QCOMPARE(uninterrupted.size(), 305);
        for (const auto& [k, now] : killed) {
            int settled = 0;
            for (auto it = now.begin(); it != now.end(); ++it) {
                // Two states are allowed, fully settled or untouched; a mixture of the two, such
                // as movements without their account row, equals neither and fails.
                const bool asUninterrupted = it.value() == uninterrupted.value(it.key());
                QVERIFY2(asUninterrupted || it.value() == before.value(it.key()),
                    qPrintable(QStringLiteral("%1 after a kill at %2:\n%3").arg(it.key()).arg(k).arg(it.value())));
                // Counts only employments that the run changes. One that looks the same before and
                // after matches both snapshots and would otherwise raise the count above k.
                settled += asUninterrupted && it.value() != before.value(it.key()) ? 1 : 0;
            }
            // Each kill lands in the transaction after the k-th settlement;
            // the earlier runs' work stays.
            QCOMPARE(settled, k);
        }
        // A last run without a hold continues from what the five kills left, and must reach the
        // same state as the run that was never interrupted.
        QCOMPARE(finish(*launch({ QStringLiteral("0") }, {}, mainFolder)).exitCode, 1);
        QCOMPARE(snapshot(c), uninterrupted);
    }
};

// The number of failed tests becomes the exit code, so 0 means success.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestInterruptedRuns runs;
    return QTest::qExec(&runs, argc, argv);
}

#include "tst_interrupted_runs.moc"
