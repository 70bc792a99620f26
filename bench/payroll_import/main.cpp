// The payroll import of a 5 000-line employment file with a centre, a
// category and a medium per line into the canteen fixture on SQLite, and the
// same file a second time (nothing changes), against the same persons and
// relations stored by plain prepared inserts, one transaction per row, in
// the same run.
#include "BenchUtil.h"

#include "agents/expimp/ImportZMezd.h"
#include "agents/framework/AgentStatusNotificator.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/CodePage1250.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace refektatest;

namespace {

constexpr int kLines = 5000;
constexpr int kRuns = 5;

// For i = 42 this gives 8600000042. The import file and the baseline both take their values from
// these helpers, so the two sides store the same data.
QString rc(int i)
{
    return QStringLiteral("86%1").arg(i, 8, 10, QLatin1Char('0'));
}
QString number(int i)
{
    return QStringLiteral("P%1").arg(i);
}
// A hundred consecutive lines share a centre, which makes 50 codes from S0 to S49.
QString centre(int i)
{
    return QStringLiteral("S%1").arg(i / 100);
}
// Five hundred consecutive lines share a category, which makes ten codes from C0 to C9.
QString category(int i)
{
    return QStringLiteral("C%1").arg(i / 500);
}
// The leading M matters, because main counts the stored media by that prefix.
QString medium(int i)
{
    return QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Builds the whole file in memory once, so that every run imports the same bytes and generating
// them is never part of a measured time.
QByteArray employmentFile()
{
    QByteArray out;
    for (int i = 0; i < kLines; ++i) {
        // Each line has 48 fields joined by 47 semicolons. Fields not set below stay empty but
        // keep their separators, so the filled ones remain at their positions.
        QStringList f(48);
        f[0] = rc(i);
        f[1] = QStringLiteral("Příjmení %1").arg(i);
        f[2] = QStringLiteral("Jméno");
        f[8] = number(i);
        f[9] = QStringLiteral("1.3.2024");
        f[13] = centre(i);
        f[14] = QStringLiteral("Středisko ") + centre(i);
        f[19] = medium(i);
        f[31] = category(i);
        f[32] = QStringLiteral("Kategorie ") + category(i);
        // The conversion to code page 1250 gives one byte per character for the Czech letters, and
        // each line ends with CR and LF.
        out += ToCP1250(f.join(QLatin1Char(';'))) + "\r\n";
    }
    return out;
}

// Both tables stay empty. They are created in the import's database and in the baseline's alike,
// so the two sides start from the same schema. The statements fail if a table already exists, so
// this may run only once per database.
void siblingTables(TADOConnection* c)
{
    c->Execute(QStringLiteral(
        "CREATE TABLE Kalendar (kod VARCHAR(10) PRIMARY KEY, popis VARCHAR(40))"));
    c->Execute(QStringLiteral(
        "CREATE TABLE TypMzdovePolozky (kod VARCHAR(10) PRIMARY KEY, popis VARCHAR(40), DruhMzdovePolozky "
        "SMALLINT, SystemovaPolozka SMALLINT, MzdovaSekce SMALLINT, ZobrazitHodnotuVSekci SMALLINT, "
        "PouzitProZamestnance SMALLINT, PouzitProRozdeleni SMALLINT)"));
}

// Takes a copy, so sorting leaves the caller's order alone. The vector must not be empty. Five
// values give the third smallest, and an even count would give the upper of the two middle ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts in nanoseconds and divides by a million, so fractions of a millisecond are kept.
double elapsedMs(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// The same rows by plain statements: a person, an employment, the centre's
// and the category's division once per code, two memberships, a medium and
// its assignment.
void baseline(TADOConnection& c)
{
    QSqlDatabase db = c.Database();
    QSqlQuery person(db), employment(db), division(db), membership(db), card(db), assignment(db);
    // The statements are prepared once before the loop, so their parsing is paid once and not for
    // each of the 5000 lines.
    person.prepare(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES (?, ?, ?)"));
    employment.prepare(QStringLiteral(
        "INSERT INTO PracovniPomer (rc, osobniCislo, datumNastupu, ID, typMzdy, MaOchrannouLhutu, TypPracovnihoPomeru, "
        "Zamestnanec, ZkusebniDoba) VALUES (?, ?, '2024-03-01 00:00:00', ?, 0, 1, 'HPP', 1, 3)"));
    division.prepare(QStringLiteral(
        "INSERT INTO Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni) VALUES (?, ?, ?, '2024-03-01 00:00:00')"));
    membership.prepare(QStringLiteral("INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, rc, osobniCislo, "
                                      "datumNastupu, PlatnostOd) VALUES (?, ?, ?, ?, '2024-03-01 00:00:00', "
                                      "'2024-03-01 00:00:00')"));
    card.prepare(QStringLiteral("INSERT INTO Karta (Kod, Kod2, ID, OznaceniMedia, DatumPorizeni, Blokovana) VALUES "
                                "(?, ?, ?, ?, '2024-03-01 00:00:00', 0)"));
    assignment.prepare(QStringLiteral("INSERT INTO PrirazeniKarty (KodKarty, RC, OsobniCislo, DatumNastupu, "
                                      "DatumPrideleni, primarni) VALUES (?, ?, ?, '2024-03-01 00:00:00', "
                                      "'2024-03-01 00:00:00', 0)"));
    QSqlQuery last(db);
    last.exec(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM PracovniPomer"));
    last.next();
    // New IDs continue after those the fixture already holds. On an empty table COALESCE turns the
    // null maximum into 0, and numbering starts at 1.
    const int firstEmployment = last.value(0).toInt() + 1;
    last.exec(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM Karta"));
    last.next();
    const int firstCard = last.value(0).toInt() + 1;
    // Binds by position, so each list of values must follow the order of the placeholders. An
    // insert that fails is printed and the loop goes on.
    auto run = [](QSqlQuery& q, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            std::printf("baseline: %s\n", qPrintable(q.lastError().text()));
    };
    for (int i = 0; i < kLines; ++i) {
        // Each line gets its own transaction, so the baseline pays for 5000 commits. One
        // transaction around the loop would make it much faster and change what the ratios in main
        // mean.
        c.BeginTrans();
        run(person, { rc(i), QStringLiteral("Příjmení %1").arg(i), QStringLiteral("Jméno") });
        run(employment, { rc(i), number(i), firstEmployment + i });
        // A new centre begins at every hundredth line, for example S1 at i = 100. Its division is
        // stored here, ahead of the first membership that refers to it.
        if (i % 100 == 0)
            run(division, { 1, centre(i), QStringLiteral("Středisko ") + centre(i) });
        // Categories are divisions of type 3 and centres of type 1. The memberships below must use
        // the same type numbers.
        if (i % 500 == 0)
            run(division, { 3, category(i), QStringLiteral("Kategorie ") + category(i) });
        run(membership, { 1, centre(i), rc(i), number(i) });
        run(membership, { 3, category(i), rc(i), number(i) });
        run(card, { medium(i), medium(i), firstCard + i, medium(i) });
        run(assignment, { medium(i), rc(i), number(i) });
        c.CommitTrans();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray file = employmentFile();
    std::vector<double> first, again, plain;
    // Every run starts from new fixtures. The first import therefore has to insert all rows, and
    // the baseline does not collide with keys stored earlier. The two inner blocks end one fixture
    // before the next is created.
    for (int run = 0; run < kRuns; ++run) {
        {
            TCanteenFixture f(Engine::SQLite);
            TADOConnection* c = f.createOrSkip(__FILE__, __LINE__);
            if (!c)
                return 1;
            siblingTables(c);
            QTemporaryDir dir;
            TGContainerPtr def = TGConfigurationContainer::Create();
            def->currentSetString(QStringLiteral("DestDir"), dir.path(), true);
            for (const char* key : { "ImpOnlyPPomer", "ImpCentres", "ImpCategories", "ImpIDMediums" })
                def->currentSetBoolean(QString::fromLatin1(key), true, true);
            // The file is written anew before each import, so the second finds its input whatever
            // the first did with it. Writing the file and building the manager stay outside the
            // measured time, which covers the import call alone.
            auto once = [&] {
                QFile out(dir.filePath(QStringLiteral("ppomer.txt")));
                out.open(QIODevice::WriteOnly);
                out.write(file);
                out.close();
                TAgentStatusNotificator n(QStringLiteral("bench"), false, false);
                TManagerImportuZMezd m(def.get(), QStringLiteral("bench"), QStringLiteral("REFEKTA"), c);
                return elapsedMs([&] { m.import(n); });
            };
            first.push_back(once());
            // This must follow the first import on the same database, since it measures the case
            // where every line is already stored.
            again.push_back(once());
            QSqlQuery check(c->Database());
            check.exec(QStringLiteral("SELECT COUNT(*) FROM PrirazeniKarty WHERE KodKarty LIKE 'M%'"));
            check.next();
            // The count is taken after both imports. Fewer than 5000 assignments means that lines
            // were lost, and more means that the second import stored some again. In either case
            // the times would say nothing.
            if (check.value(0).toInt() != kLines) {
                std::printf("the import stored %d of %d media\n", check.value(0).toInt(), kLines);
                return 1;
            }
        }
        {
            TCanteenFixture f(Engine::SQLite);
            TADOConnection* c = f.createOrSkip(__FILE__, __LINE__);
            if (!c)
                return 1;
            siblingTables(c);
            // Creating the fixture and the extra tables is not measured, but preparing the
            // statements inside the baseline is.
            plain.push_back(elapsedMs([&] { baseline(*c); }));
        }
    }
    const double base = median(plain);
    std::printf("payroll import of %d lines with centre, category and medium, median of %d runs\n", kLines, kRuns);
    const double r1 = bench::report("import into the fixture", median(first), base);
    const double r2 = bench::report("the same file again", median(again), base);
    // Returns 0 if both imports take at most five times the baseline and 2 if either is slower.
    // The value 1 is kept for a missing database or a wrong count.
    return r1 <= 5 && r2 <= 5 ? 0 : 2;
}
