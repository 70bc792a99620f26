// The payroll export of one month for 5,000 employments with their account
// rows through a four-line template (the personal number, two amounts with
// widths, a date), against one SQL join over the same rows formatted with
// plain QString calls and written with QFile, in the same run. Both files
// must be byte for byte the same.
#include "BenchSeed.h"
#include "BenchUtil.h"

#include "agents/expimp/RefektaExport.h"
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

#include <cstdio>
#include <cstdlib>

using namespace refektatest;

namespace {

constexpr int kEmployments = 5000;
// An odd number of runs leaves one middle value for the median.
constexpr int kRuns = 5;
// The first day of the month, used both as the key Obdobi of the account rows and as the start of
// the period in the baseline.
const QDate kMonth(2024, 3, 1);

using bench::fail;
using bench::run;

// The value repeats every 1000 employments, so i = 1234 gives 234.5. Halves are exact in binary,
// so formatting to two decimals never has to round.
double toPay(int i)
{
    return (i % 1000) + 0.5;
}
// Multiples of 1.25 need at most two decimals and are exact as doubles. The largest, for i = 4999,
// is 6248.75.
double total(int i)
{
    return i * 1.25;
}

// The month's employments and account rows, in place of the fixture's own.
void seed(TCanteenFixture& f)
{
    TADOConnection& c = *f.connection();
    // Rows that refer to an employment or a person go first and Osoba goes last, so no step leaves
    // rows pointing at a deleted parent.
    for (const char* table :
        { "UcetStravnikaZaObdobi", "DenniDotace", "MesicniDotace", "RozdeleniOsob", "PracovniPomer", "Osoba" })
        c.Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // One transaction spans all the inserts, because SQLite would otherwise commit each statement
    // on its own.
    c.BeginTrans();
    bench::TDinerRows diners(c, true);
    QSqlQuery account(c.Database());
    account.prepare(QStringLiteral("INSERT INTO UcetStravnikaZaObdobi (RC, OsobniCislo, DatumNastupu, Obdobi, "
                                   "castka_Uhradit, castka_Celkem) VALUES (?, ?, ?, ?, ?, ?)"));
    // The same converted value goes into the employment and into its account row. The baseline
    // joins the two on DatumNastupu by equality, so they must be stored alike.
    const QVariant entry = c.bindValue(QDate(2020, 1, 1));
    const QVariant month = c.bindValue(kMonth);
    for (int i = 0; i < kEmployments; ++i) {
        // The number is padded to eight digits, so i = 42 gives 9600000042. With equal lengths the
        // text order of RC is the order of i, which settles the order of the records in the file.
        const QString rc = QStringLiteral("96%1").arg(i, 8, 10, QLatin1Char('0'));
        const QString number = QString::number(10000 + i);
        diners.add(i + 1, rc, number, QStringLiteral("Zaměstnanec"), QString::number(i), entry);
        // Values are bound by position in the order of the column list above. After each execution
        // the binding starts again at the first placeholder.
        account.addBindValue(rc);
        account.addBindValue(number);
        account.addBindValue(entry);
        account.addBindValue(month);
        account.addBindValue(toPay(i));
        account.addBindValue(total(i));
        run(account);
    }
    c.CommitTrans();
}

// The last line has no line break, while the baseline writes one after the date, so the files
// match only if the exporter ends each record itself. The amount fields must likewise come out as
// ten characters filled with zeros.
const QString kTemplate = QStringLiteral("%OsobniCislo%\r\n"
                                         "%castka_Uhradit&0[.]00@-10%\r\n"
                                         "%castka_Celkem&0[.]00@-10%\r\n"
                                         "%aktObdobi&dd.mm.yyyy%");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no file ") + path);
    return f.readAll();
}

// The same lines from one join, formatted by hand.
void baseline(TADOConnection& c, const QString& path)
{
    QSqlQuery q(c.Database());
    // Rows are read once from first to last, so the driver need not keep those already passed.
    // This must be set before the query is executed.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT p.OsobniCislo, u.castka_Uhradit, u.castka_Celkem FROM PracovniPomer p JOIN Osoba o ON o.RC = p.RC "
        "JOIN UcetStravnikaZaObdobi u ON u.RC = p.RC AND u.OsobniCislo = p.OsobniCislo AND u.DatumNastupu = "
        "p.DatumNastupu AND u.Obdobi = ? WHERE p.Zamestnanec = 1 AND p.DatumNastupu <= ? AND (p.DatumUkonceni >= ? "
        "OR p.DatumUkonceni IS NULL) ORDER BY o.RC"));
    // The bound values follow the placeholders: the month of the account row, then the last day (1
    // March plus a month less a day is 31 March), then the first day. An employment counts if it
    // began by the last day and had not ended before the first.
    q.addBindValue(c.bindValue(kMonth));
    q.addBindValue(c.bindValue(kMonth.addMonths(1).addDays(-1)));
    q.addBindValue(c.bindValue(kMonth));
    run(q);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write ") + path);
    const QString day = kMonth.toString(QStringLiteral("dd.MM.yyyy"));
    QString text;
    while (q.next()) {
        text.clear();
        text += q.value(0).toString();
        text += QStringLiteral("\r\n");
        // An amount of 234.5 becomes 234.50 and then 0000234.50. A text longer than ten characters
        // would stay whole, as rightJustified does not cut by default.
        text += QString::number(q.value(1).toDouble(), 'f', 2).rightJustified(10, QLatin1Char('0'));
        text += QStringLiteral("\r\n");
        text += QString::number(q.value(2).toDouble(), 'f', 2).rightJustified(10, QLatin1Char('0'));
        text += QStringLiteral("\r\n");
        text += day;
        text += QStringLiteral("\r\n");
        out.write(ToCP1250(text));
    }
    out.close();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TCanteenFixture f(Engine::SQLite);
    TADOConnection* c = f.createOrSkip(__FILE__, __LINE__);
    if (!c)
        fail(QStringLiteral("no SQLite database"));
    seed(f);
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("mzdy.txt"));
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    TGContainerPtr def = TGConfigurationContainer::Create();
    def->currentSetString(QStringLiteral("DestFile"), exported, true);
    def->currentSetString(QStringLiteral("Format"), kTemplate, true);
    // All runs write to the same file. With appending on, it would hold five exports at the end
    // and could not equal the baseline, which truncates its file in each run.
    def->currentSetBoolean(QStringLiteral("AppendToDestFile"), false, true);

    // The notificator and the manager are built inside the measured work, so their construction
    // counts towards the export's time.
    const double candidate = bench::medianMs(kRuns, [&] {
        TAgentStatusNotificator notificator(QStringLiteral("bench"), false, false);
        TManagerExportu_Refekta manager(c, QString(), EncodeDateTime(kMonth), def.get(), QStringLiteral("Mzdy"),
            QStringLiteral("bench"), QStringLiteral("REFEKTA"));
        manager.exportovat(notificator);
    });
    const double base = bench::medianMs(kRuns, [&] { baseline(*c, plain); });
    // Both files now hold the output of their last run. A record takes 43 bytes: five for the
    // number, ten for each amount and for the date, and four line breaks of two bytes.
    const QByteArray a = readAll(exported), b = readAll(plain);
    if (a != b)
        fail(
            QStringLiteral("the export and the plain join wrote different files (%1 and %2 bytes; first lines %3 / %4)")
                .arg(a.size())
                .arg(b.size())
                .arg(QString::fromLatin1(a.left(60)).replace(QLatin1String("\r\n"), QLatin1String("|")),
                    QString::fromLatin1(b.left(60)).replace(QLatin1String("\r\n"), QLatin1String("|"))));
    std::printf("SQLite: %d employments, %lld bytes, median of %d runs\n", kEmployments, qint64(a.size()), kRuns);
    const double ratio = bench::report("payroll export of one month", candidate, base);
    // A slow export only prints this line and the program still returns 0, so the ratio has to be
    // read from the output.
    if (ratio > 5)
        std::printf("over the aim: the export takes more than 5x the plain join\n");
    return 0;
}
