// The settlement of whole periods against the settlement of one employment
// at a time, on copies of one seeded database: the same rows, the same
// errors. A failing employment in the run over a period, and the reuse of
// prepared statements (SQLite and Firebird).

#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/StatementCache.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace refektatest;

using TPP = TMgr_UctovaniStravy_PracovniPomer;

namespace {

// A server answers each statement over its socket: its month is smaller,
// so that the program stays within its time under the sanitizers; every
// pattern of the seed below (up to i % 17) still occurs in both.
int employmentsOn(Engine engine)
{
    return engine == Engine::SQLite ? 40 : 18;
}

// Number 6 gives RC 9500000006, OsobniCislo G0006 and a start on 1 January 2022; 7 and 8 start one
// and two days later. The zero padding makes sorting by OsobniCislo the same as sorting by i.
// Tests call this again with the same number to find a seeded employment, so it must stay a pure
// function of i.
TEmployment generated(int i)
{
    return { QStringLiteral("95%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')),
        QDate(2022, 1, 1).addDays(i % 3) };
}

QDateTime at(const QDate& d, int h, int m)
{
    return QDateTime(d, QTime(h, m));
}

// Every row of the table in the order of its columns, as text.
QStringList rowsOf(TADOConnection& c, const QString& table, const QString& order)
{
    // Callers may append a WHERE clause to the table name, since the text lands directly between
    // FROM and ORDER BY.
    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    // A failed query comes back as one text row, so it cannot pass for an empty result.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order)))
        return { QStringLiteral("failed: ") + table };
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // NULL gets its own text because toString() would turn it into an empty string, and
            // the two would then compare equal.
            values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// One object runs the tests on one engine. The database is created and seeded once, in
// initTestCase; the settlements run on detached copies of it, so one test's settled rows do not
// reach the next. The statement test also opens transactions on the seeded database itself.
class TestSettlementBatches : public QObject {
    Q_OBJECT
public:
    explicit TestSettlementBatches(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;
    std::unique_ptr<TCanteenFixture> m_f;
    // Obtained from m_f in initTestCase and not deleted here. When it is null, each test returns
    // at once without checking anything.
    TADOConnection* c = nullptr;
    // Paths of the copies made by copy(), kept until cleanupTestCase deletes them.
    QStringList m_files;

    // Two more months: May without a period row (a gap) and June.
    void seed()
    {
        TCanteenFixture& f = *m_f;
        // The whole seed is one transaction and is committed before any test makes a copy.
        c->BeginTrans();
        f.period(QDate(2024, 6, 1), false);
        for (const QDate& d : { QDate(2024, 5, 6), QDate(2024, 6, 3) }) {
            f.menu(QStringLiteral("J1"), d, true);
            f.item(QStringLiteral("J1"), d, QStringLiteral("OB"), 1, 60);
        }
        // The category exists as a row but gets no rules here; employments with i % 5 == 3 belong
        // to it, and the first test expects the error that names it.
        f.insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("BEZ") }, { "Popis", QStringLiteral("Bez pravidel") },
                { "DatumVytvoreni", QDate(2020, 1, 1) } });
        const QDate days[] = { QDate(2024, 3, 4), QDate(2024, 3, 5), QDate(2024, 3, 6), QDate(2024, 3, 7),
            QDate(2024, 3, 8) };
        // The different moduli overlap on purpose of coverage: i = 6 gets category ZAL, an extra
        // order, unsubsidised goods, a 500 movement and daily subsidy rows. Changing a modulus or
        // the number of employments shifts these mixtures, and the tests rely on some of them.
        for (int i = 0; i < employmentsOn(m_engine); ++i) {
            const TEmployment e = generated(i);
            f.person(e.RC, QStringLiteral("Strávník"), QString::number(i));
            // Employments 5, 22 and 39 end in the middle of March, the last two on SQLite only;
            // the others have no end date.
            f.employment(e, i % 17 == 5 ? QVariant(QDate(2024, 3, 15)) : QVariant());
            f.membership(e, 8, QStringLiteral("J1"), e.DatumNastupu);
            // Prepaid, billed afterwards, a category without rules, none.
            static const char* const categories[] = { "ZAL", "ZAL", "SRA", "BEZ", nullptr };
            // Every fifth employment, from i = 4 on, gets no category at all, which leads to the
            // error about a missing price category. The other memberships cover March alone.
            if (const char* category = categories[i % 5])
                f.membership(e, 10, QString::fromLatin1(category), QDate(2024, 3, 1), QDate(2024, 3, 31));
            // The day follows the same i % 5 as the category, so employments in BEZ have their
            // main orders on 7 March.
            const QDate d = days[i % 5];
            f.order(e, f.itemAt(d, QStringLiteral("OB"), 1 + i % 2));
            f.order(e, f.itemAt(d, QStringLiteral("PO"), 1));
            // The extra order falls on the next day of the list and wraps round: for i = 9 the
            // main day is 8 March and the extra one 4 March.
            if (i % 3 == 0)
                f.order(e, f.itemAt(days[(i + 1) % 5], QStringLiteral("VE"), 1), at(QDate(2024, 3, 1), 10, 0));
            if (i % 4 == 1) {
                // A menu meal picked up without an order, two portions.
                const int id = f.pickUp(e, at(d, 12, 0), f.itemAt(d, QStringLiteral("OB"), 2));
                c->Execute(QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = 1, Mnozstvi = 2 WHERE ID = ?"),
                    { id });
            }
            if (i % 4 == 2) {
                // Goods, subsidised or not.
                const int id = f.pickUp(e, at(d, 9, 30));
                // The flag is 1 for i = 2 and 10 and 0 for i = 6 and 14, so both cases occur even
                // among the 18 employments of the smaller seed.
                c->Execute(QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = 1, KodZbozi = 'Z1', Cena = 12.5, "
                                          "Mnozstvi = 3, JeDotovano = ? WHERE ID = ?"),
                    { i % 8 == 2 ? 1 : 0, id });
            }
            if (i % 6 == 0)
                f.movement(e, 21, 500, QVariant(), at(QDate(2024, 3, 2), 8, 0));
            if (i % 6 == 1)
                f.movement(e, 22, -120, QVariant(), at(QDate(2024, 3, 9), 8, 0));
            // The sign alternates: i = 2 gets 7.5 and i = 8 gets -7.5.
            if (i % 6 == 2)
                f.movement(e, 23, i % 12 == 2 ? 7.5 : -7.5, QVariant(), at(QDate(2024, 3, 10), 8, 0));
            if (i % 7 == 3) // a charge whose order no longer exists
                f.movement(e, 1, -60, 1, at(QDate(2024, 3, 4), 0, 0));
            if (i % 2 == 0)
                for (const QDate& day : days)
                    f.insert(QStringLiteral("DenniDotace"),
                        { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                            { "Den", day }, { "narok_PocetDotaci", 1 }, { "narok_PocetDotaciUpraveny", 1 },
                            { "pouzitUpravenyNarok", 0 } });
            // May has a menu but no period row, so these orders (i = 4, 13, ...) give the check
            // for months without a period something to report.
            if (i % 9 == 4)
                f.order(e, f.itemAt(QDate(2024, 5, 6), QStringLiteral("OB"), 1));
            if (i % 10 == 7)
                f.order(e, f.itemAt(QDate(2024, 6, 3), QStringLiteral("OB"), 1));
        }
        c->CommitTrans();
    }

    // Each call makes a new database file with the seeded state and opens its own connection to
    // it. The caller owns the connection.
    std::unique_ptr<TADOConnection> copy()
    {
        QString file;
        const QString text = m_f->database().detachedCopy(file);
        // Noted before the connection is opened, so the file is removed at the end even if Open
        // throws.
        m_files << file;
        auto connection = std::make_unique<TADOConnection>();
        connection->setConnectionString(text);
        connection->Open();
        return connection;
    }

    struct TConcerned {
        QString rc, osobniCislo;
        TDateTime nastup, ukonceni;
    };
    std::vector<TConcerned> employments(TADOConnection& connection)
    {
        std::vector<TConcerned> list;
        TADOQuery q;
        q.setConnection(&connection);
        // The order matters: errors are appended in the order of settlement, and the first test
        // compares the two error lists entry by entry.
        q.SQL().setText(QStringLiteral("select RC, OsobniCislo, DatumNastupu, DatumUkonceni from PracovniPomer order by "
                                       "OsobniCislo"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const TField& end = q.FieldByName(QStringLiteral("DatumUkonceni"));
            // An employment without an end date is passed on as a zero date.
            list.push_back({ q.FieldByName(QStringLiteral("RC")).AsString(),
                q.FieldByName(QStringLiteral("OsobniCislo")).AsString(),
                q.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime(),
                end.IsNull() ? TDateTime(0) : end.AsDateTime() });
        }
        return list;
    }

    // The open periods one employment at a time, each asked on its own
    // whether the period concerns it.
    QStringList settleOneByOne(TADOConnection& connection)
    {
        QStringList errors;
        // The check for gaps comes first, so its messages stand at the head of the list, where the
        // comparison with the run over everything expects them.
        TMgr_UctovaniStravy::Create(&connection)->KontrolaMesicuBezObdobi(errors);
        const std::vector<TConcerned> all = employments(connection);
        // Periods form the outer loop and employments the inner one, which fixes the order of
        // errors and of written movements. May is left out because it has no period row.
        for (const QDate& period : { QDate(2024, 2, 1), QDate(2024, 3, 1), QDate(2024, 4, 1), QDate(2024, 6, 1) })
            for (const TConcerned& e : all)
                if (TMgr_UctovaniStravy::LzeUctovatPP(
                        &connection, EncodeDateTime(period), e.rc, e.osobniCislo, e.nastup, e.ukonceni))
                    TPP::Vyuctovani_PracovniPomer_Obdobi(
                        &connection, false, QString(), e.rc, e.osobniCislo, e.nastup, EncodeDateTime(period), errors);
        return errors;
    }

    void compareTables(TADOConnection& batch, TADOConnection& single)
    {
        // Each sort order names the columns that tell rows apart, so equal contents give equal
        // lists. The rows hold all columns, so the movements must agree in their ID as well.
        static const std::pair<const char*, const char*> tables[] = { { "PohybNaUctu", "ID" },
            { "UcetStravnikaZaObdobi", "RC, OsobniCislo, DatumNastupu, obdobi" },
            { "DenniDotace", "RC, OsobniCislo, DatumNastupu, Den" },
            { "MesicniDotace", "RC, OsobniCislo, DatumNastupu, obdobi" } };
        for (const auto& [table, order] : tables) {
            const QStringList a = rowsOf(batch, QLatin1String(table), QLatin1String(order));
            const QStringList b = rowsOf(single, QLatin1String(table), QLatin1String(order));
            // The sizes are compared first because the loop indexes both lists by the length of
            // one. A failed QCOMPARE returns from this function, not from the test that called it.
            QCOMPARE(a.size(), b.size());
            for (int i = 0; i < a.size(); ++i)
                QCOMPARE(a[i], b[i]);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(m_engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        seed();
    }
    void cleanupTestCase()
    {
        // The fixture is released before the copied files are deleted. The hook is static, shared
        // by the objects of both engines, so it is cleared here too.
        TPP::SetSettlementSeam({});
        m_f.reset();
        for (const QString& file : m_files)
            QFile::remove(file);
    }
    // Qt Test calls this after each test, also after one that failed halfway. The hook holds
    // references to locals of the test that set it, so it must not outlive that test.
    void cleanup() { TPP::SetSettlementSeam({}); }

    // Every movement kind, gap months and errors; a second run over the
    // settled rows as well.
    void sameRowsAsOneEmploymentAtATime()
    {
        if (!c)
            return;
        auto batch = copy();
        auto single = copy();
        // The second run starts from what the first one wrote, so it shows that settling settled
        // rows again also gives the same result both ways.
        for (int run = 1; run <= 2; ++run) {
            QStringList batchErrors;
            TMgr_UctovaniStravy::Create(batch.get())->Vyuctovani_Vse(batchErrors);
            const QStringList singleErrors = settleOneByOne(*single);
            QCOMPARE(batchErrors, singleErrors);
            QVERIFY(batchErrors.contains(QStringLiteral("Pracovní poměr nemá přiřazenou cenovou kategorii.")));
            // The list is joined because only part of the message is looked for; contains() on the
            // list itself matches whole entries.
            QVERIFY(batchErrors.join(QLatin1Char('\n')).contains(QStringLiteral("Pro měsíc od 01.05.2024 neexistuje")));
            QVERIFY(batchErrors.join(QLatin1Char('\n')).contains(QStringLiteral("Cenová kategorie BEZ nemá nastavena")));
            compareTables(*batch, *single);
        }
        // Each kind of movement was written or kept.
        QSqlQuery q(batch->Database());
        // The seed adds kinds 1, 21, 22 and 23 itself through movement(); the list must also hold
        // 2, 3 and 11.
        QVERIFY(q.exec(QStringLiteral("SELECT DISTINCT TypPohybu FROM PohybNaUctu ORDER BY TypPohybu")));
        QList<int> kinds;
        while (q.next())
            kinds << q.value(0).toInt();
        QCOMPARE(kinds, QList<int>({ 1, 2, 3, 11, 21, 22, 23 }));
    }

    // The settlement of one employment fails inside the run over a period:
    // its rows stay as they were, the others are settled, and the error list
    // names it.
    void failingEmploymentUndoneAlone()
    {
        if (!c)
            return;
        auto batch = copy();
        // Number 6 suits the test: it has a seeded movement of 500, so there is a row to preserve,
        // and it starts on 01.01.2022, the date written out in the expected message below. Another
        // number would have to be a multiple of 3 to keep that date.
        const TEmployment failing = generated(6);
        const QString where = QStringLiteral(" WHERE RC = '%1' AND OsobniCislo = '%2'").arg(failing.RC, failing.OsobniCislo);
        const QStringList before = rowsOf(*batch, QStringLiteral("PohybNaUctu") + where, QStringLiteral("ID"));
        TPP::SetSettlementSeam([&](TPP& s, const QString& point) {
            // After part of its work, inside its transaction.
            if (point != QLatin1String("locked") || s.osobniCislo != failing.OsobniCislo)
                return;
            QStringList ignored;
            // The movement is written before the exception so that there is something to undo; if
            // it were not rolled back, the comparison with the rows read before would show it.
            s.VlozPohybNaUctu(21, QStringLiteral("x"), {}, {}, 1, 1, EncodeDateTime(QDate(2024, 3, 3)), ignored);
            throw Exception(QStringLiteral("Zkušební chyba"));
        });
        QStringList errors;
        TMgr_UctovaniStravy::Create(batch.get())->Vyuctovani_Obdobi(EncodeDateTime(QDate(2024, 3, 1)), errors);
        QCOMPARE(rowsOf(*batch, QStringLiteral("PohybNaUctu") + where, QStringLiteral("ID")), before);
        QCOMPARE(rowsOf(*batch, QStringLiteral("UcetStravnikaZaObdobi") + where, QStringLiteral("obdobi")),
            QStringList());
        // The failure is reported as three neighbouring entries: the message, the employment and
        // the exception's text. indexOf gives -1 when the message is absent, so the check must
        // come before the entries after it are read.
        const int at = errors.indexOf(QStringLiteral("Vyúčtování pracovního poměru se nezdařilo, zůstal beze změny."));
        QVERIFY2(at > 0, qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(errors[at + 1], QStringLiteral("RČ: %1. Os.č.: %2. Datum nástupu: 01.01.2022.").arg(failing.RC,
                                     failing.OsobniCislo));
        QCOMPARE(errors[at + 2], QStringLiteral("Chyba: Zkušební chyba."));
        // The employments after it were settled.
        const TEmployment next = generated(7);
        // The period is compared with a literal in the form each engine takes: with a time part on
        // SQLite, as a bare date on Firebird.
        QCOMPARE(rowsOf(*batch,
                     QStringLiteral("UcetStravnikaZaObdobi WHERE RC = '%1' AND obdobi = '%2'")
                         .arg(next.RC, m_engine == Engine::SQLite ? QStringLiteral("2024-03-01 00:00:00")
                                                                  : QStringLiteral("2024-03-01")),
                     QStringLiteral("obdobi"))
                     .size(),
            1);
    }

    // A read run again in one transaction is prepared once; a commit keeps
    // SQLite's statements and ends Firebird's; a rollback drops them.
    void statementsPreparedOncePerTransaction()
    {
        if (!c)
            return;
        // One call runs two statements, a read and an update, so a first use costs two
        // preparations. The update sets a column to itself for an RC such as 7, which none of the
        // generated ten-digit numbers equals.
        auto read = [&](int id) {
            TADOQuery q;
            q.setConnection(c);
            q.CursorType = ctOpenForwardOnly;
            q.LockType = ltReadOnly;
            q.SQL().setText(QStringLiteral("select count(*) from PohybNaUctu where ID > :id"));
            q.Parameters().ParamByName(QStringLiteral("id")).Value = id;
            q.Open();
            c->Execute(QStringLiteral("UPDATE Osoba SET Jmeno = Jmeno WHERE RC = ?"), { QString::number(id) });
        };
        // The counter is static and keeps growing, so only the difference across the work is used.
        auto prepared = [&](const std::function<void()>& work) {
            const qint64 before = StatementCache::Preparations();
            work();
            return StatementCache::Preparations() - before;
        };
        const bool sqlite = m_engine == Engine::SQLite;
        c->BeginTrans();
        // Five rounds with different parameter values still cost two preparations, one for each
        // statement text.
        QCOMPARE(prepared([&] {
            for (int i = 0; i < 5; ++i)
                read(i);
        }),
            2);
        c->CommitTrans();
        c->BeginTrans();
        // This depends on the commit just before: SQLite reuses both statements, Firebird prepares
        // both again.
        QCOMPARE(prepared([&] { read(7); }), sqlite ? 0 : 2);
        c->RollbackTrans();
        c->BeginTrans();
        // After the rollback both engines start afresh, so the count is 2 on either.
        QCOMPARE(prepared([&] { read(8); }), 2);
        c->CommitTrans();

        // The run over a period: a few statements for the whole run on
        // SQLite, a few per employment's transaction on Firebird.
        auto batch = copy();
        const qint64 settled = employmentsOn(m_engine);
        const qint64 n = prepared([&] {
            QStringList errors;
            TMgr_UctovaniStravy::Create(batch.get())->Vyuctovani_Obdobi(EncodeDateTime(QDate(2024, 3, 1)), errors);
        });
        // On SQLite the limit of 60 covers all 40 employments, so even two preparations per
        // employment would fail. On Firebird it grows with the employments: 30 * 18 = 540.
        QVERIFY2(sqlite ? n < 60 : n < 30 * settled, qPrintable(QString::number(n)));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSettlementBatches onSQLite(Engine::SQLite);
    TestSettlementBatches onFirebird(Engine::Firebird);
    // The single bar evaluates both sides, so a failure on one engine does not keep the other from
    // running, and the exit code is nonzero if either failed.
    return QTest::qExec(&onSQLite, argc, argv) | QTest::qExec(&onFirebird, argc, argv);
}

#include "tst_settlement_batches.moc"
