// The look-up of a working relation by its medium over 100 000 assignments
// of 50 000 cards on SQLite, against a primary-key select of one assignment
// row through the same dataset layer, in the same run.
#include "BenchUtil.h"

#include "client/mainDM.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The look-ups step through the cards by 7919, which has no common factor with 50000, so the 2000
// look-ups of one pass meet 2000 different cards. Another card count should keep that property.
constexpr int kCards = 50000;
constexpr int kLookups = 2000;

QString card(int i)
{
    return QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The two tables with the keys and indexes of the client's structure.
void fill(TADOConnection& c)
{
    c.Execute(QStringLiteral("CREATE TABLE Karta (Kod VARCHAR(30) NOT NULL PRIMARY KEY, Kod2 VARCHAR(30), ID INTEGER "
                             "NOT NULL, OznaceniMedia VARCHAR(30) NOT NULL)"));
    c.Execute(QStringLiteral("CREATE INDEX Karta_Kod2 ON Karta (Kod2)"));
    c.Execute(QStringLiteral("CREATE TABLE PrirazeniKarty (RC VARCHAR(15) NOT NULL, OsobniCislo VARCHAR(15) NOT NULL, "
                             "DatumNastupu DATE NOT NULL, KodKarty VARCHAR(30) NOT NULL, DatumPrideleni TIMESTAMP NOT "
                             "NULL, DatumVraceni TIMESTAMP, Primarni SMALLINT, PRIMARY KEY (RC, OsobniCislo, "
                             "DatumNastupu, KodKarty, DatumPrideleni))"));
    c.Execute(QStringLiteral("CREATE INDEX PrirazeniKarty_KodKarty ON PrirazeniKarty (KodKarty)"));
    // One transaction spans all 150000 inserts. Without it SQLite would commit every row by
    // itself, and filling would take far longer.
    c.BeginTrans();
    QSqlQuery k(c.Database());
    k.prepare(QStringLiteral("INSERT INTO Karta VALUES (?, ?, ?, ?)"));
    QSqlQuery a(c.Database());
    a.prepare(QStringLiteral("INSERT INTO PrirazeniKarty VALUES (?, ?, '2020-01-01 00:00:00', ?, ?, ?, 0)"));
    for (int i = 0; i < kCards; ++i) {
        // The statements are prepared once and rebound by position, so the order of these values
        // must follow the column order of the CREATE TABLE statements, as the INSERTs name no
        // columns.
        k.bindValue(0, card(i));
        k.bindValue(1, QStringLiteral("X%1").arg(i));
        k.bindValue(2, i);
        k.bindValue(3, card(i));
        k.exec();
        // An earlier holder who returned the card, and the current one.
        for (int n = 0; n < 2; ++n) {
            // Each card has two holders with consecutive numbers: card 3 belongs first to "6" and
            // then to "7". The baseline relies on this when it asks for 2 * i + 1.
            a.bindValue(0, QString::number(2 * i + n));
            a.bindValue(1, QString::number(n));
            a.bindValue(2, card(i));
            a.bindValue(3, n == 0 ? QStringLiteral("2021-01-01 08:00:00") : QStringLiteral("2023-01-01 08:00:00"));
            // Only the earlier assignment has a return date. The later one keeps NULL there, which
            // marks the card as still held.
            a.bindValue(4, n == 0 ? QVariant(QStringLiteral("2022-12-31 00:00:00")) : QVariant());
            a.exec();
        }
    }
    c.CommitTrans();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TADOConnection conn;
    conn.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(dir.filePath(QStringLiteral("bench.db"))));
    conn.Open();
    fill(conn);
    // The clock is fixed after both assignment dates and after the return of the first, so the
    // data stand in the same relation to the current time on every run.
    SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(12, 0)); });

    int found = 0;
    auto lookup = [&] {
        for (int n = 0; n < kLookups; ++n) {
            // For n = 7 the product is 55433 and the card 5433. The largest product, 1999 * 7919,
            // still fits an int. The baseline uses the same formula, so both sides ask for the
            // same cards in the same order.
            const int i = (n * 7919) % kCards;
            QString rc, oc;
            TDateTime start = 0;
            // Odd look-ups go by the second code, "X" and the bare number, and even ones by the
            // padded first code, so one pass covers both indexed columns equally. The flag and the
            // text have to change together.
            const bool second = n % 2 == 1;
            found += FindWorkingRelationByIDMedium(
                conn, second ? QStringLiteral("X%1").arg(i) : card(i), rc, oc, start, second);
        }
    };
    auto primaryKey = [&] {
        for (int n = 0; n < kLookups; ++n) {
            const int i = (n * 7919) % kCards;
            // The query object is built anew for each row, so setting up the statement is part of
            // the baseline's cost.
            TADOQuery q;
            q.setConnection(&conn);
            q.SQL().Add(QStringLiteral("SELECT RC, OsobniCislo, DatumNastupu FROM PrirazeniKarty WHERE RC = :rc AND "
                                       "OsobniCislo = :oc AND DatumNastupu = '2020-01-01 00:00:00' AND KodKarty = :k "
                                       "AND DatumPrideleni = '2023-01-01 08:00:00'"));
            // These values name the current holder's row, the one written with n = 1. Together
            // with the literals they fill all five key columns, so at most one row can match. The
            // literals must have the exact form used in fill, as SQLite compares them as text.
            q.Parameters().ParamByName(QStringLiteral("rc")).Value = QString::number(2 * i + 1);
            q.Parameters().ParamByName(QStringLiteral("oc")).Value = QStringLiteral("1");
            q.Parameters().ParamByName(QStringLiteral("k")).Value = card(i);
            q.Open();
            found += !q.IsEmpty();
            q.Close();
        }
    };
    // One untimed pass of each side comes first, so neither measurement bears the cost of the
    // first reads. The counter is then reset to leave these passes out of the printed number.
    lookup();
    primaryKey();
    found = 0;
    const double candidate = bench::medianMs(5, lookup);
    const double baseline = bench::medianMs(5, primaryKey);
    // The number of rows found adds up over the later passes of both sides, so it is a multiple of
    // what a single pass finds.
    std::printf("%d look-ups of %d, %d assignments; %d rows found\n", kLookups, kCards, 2 * kCards, found);
    const double ratio = bench::report("medium look-up vs primary-key select", candidate, baseline);
    // A ratio of exactly 3.0 still passes. Anything above it gives exit code 1, so a script can
    // act on the result.
    return ratio <= 3.0 ? 0 : 1;
}
