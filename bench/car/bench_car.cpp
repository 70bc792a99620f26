// Packing speed of the archive against gzip -6 on the same 200 MB of mixed
// data: text, a SQLite database and incompressible bytes.
#include "BenchUtil.h"

#include "admin/core/Compress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process with code 1 at the first failed step, so no speeds are printed for incomplete
// data or a failed gzip.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_car: %s\n", what);
        std::exit(1);
    }
}

// Writes numbered lines of words and a price, such as "1;oběd karta menu cena;12.50". Whole lines
// are written until the size is reached, so the file can run over by part of a line.
void WriteText(const QString& path, qint64 bytes)
{
    static const char* words[]
        = { "jídelna", "oběd", "večeře", "polévka", "knedlík", "strávník", "objednávka", "výdej", "karta", "kredit",
              "menu", "řízek", "brambory", "salát", "středisko", "zaměstnanec", "dotace", "cena", "Kč", "datum" };
    // A fixed seed gives the same text in each run, which keeps results comparable.
    QRandomGenerator g(42);
    QFile f(path);
    Check(f.open(QIODevice::WriteOnly), "cannot write the text file");
    QByteArray line;
    qint64 written = 0;
    qint64 row = 0;
    while (written < bytes) {
        line = QByteArray::number(++row) + ';';
        // bounded(12) gives 0 to 11, so a line has 4 to 15 words.
        const int n = 4 + int(g.bounded(12));
        for (int i = 0; i < n; ++i) {
            line += words[g.bounded(int(sizeof words / sizeof *words))];
            line += i + 1 < n ? ' ' : ';';
        }
        line += QByteArray::number(g.bounded(100000) / 100.0, 'f', 2) + "\r\n";
        written += f.write(line);
    }
}

void WriteRandom(const QString& path, qint64 bytes)
{
    QRandomGenerator g(7);
    QFile f(path);
    Check(f.open(QIODevice::WriteOnly), "cannot write the random file");
    // The block can start uninitialized because it is filled before each write.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < bytes; done += block.size()) {
        // fillRange counts 32-bit words, not bytes: 1048576 / 4 = 262144.
        g.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        // The last block is cut to what is left, so the file gets exactly the requested size: 2.5
        // MB is written as 1, 1 and 0.5.
        f.write(block.constData(), std::min<qint64>(block.size(), bytes - done));
    }
}

void WriteSqlite(const QString& path, qint64 rows)
{
    // CREATE TABLE would fail on a database that already has the table.
    QFile::remove(path);
    QProcess p;
    p.start(QStringLiteral("sqlite3"), { path });
    Check(p.waitForStarted(), "sqlite3 is missing");
    // The page size has to be set before the first table creates the database. The recursive query
    // counts x from 1 to rows, and the multiplications with remainders scatter the values without
    // any randomness: x = 1 gives Osoba 74675, Jídlo 446, menu 1 and the price 79.19. Days stay
    // within 1 to 28, so they are valid in every month.
    const QByteArray sql
        = "PRAGMA page_size=4096;"
          "CREATE TABLE OBJEDNAVKY(ID INTEGER PRIMARY KEY, OSOBA TEXT, JIDLO TEXT, CENA REAL, DATUM TEXT);"
          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<"
        + QByteArray::number(rows)
        + ") INSERT INTO OBJEDNAVKY SELECT x, 'Osoba ' || ((x*2654435761)%99991), "
          "printf('Jídlo %d, menu %d', (x*40503)%977, x%7), ((x*7919)%10000)/100.0, "
          "printf('2026-%02d-%02d 00:00:00', 1+x%12, 1+x%28) FROM c;"
          "CREATE INDEX IX_OSOBA ON OBJEDNAVKY(OSOBA);";
    p.write(sql);
    // The shell reads statements until its input ends; without closing the channel it would wait
    // for more and the call below would run into its ten minute limit.
    p.closeWriteChannel();
    Check(p.waitForFinished(600000) && p.exitCode() == 0, "sqlite3 failed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The process id keeps runs at the same time out of each other's directory.
    const QString dir = QDir::tempPath() + QStringLiteral("/bench_car_%1").arg(QCoreApplication::applicationPid());
    const QString data = dir + QStringLiteral("/data");
    QDir().mkpath(data);

    WriteText(data + QStringLiteral("/text.csv"), 80LL << 20);
    WriteSqlite(data + QStringLiteral("/refekta.sqlite"), 900000);
    const qint64 sqliteSize = QFileInfo(data + QStringLiteral("/refekta.sqlite")).size();
    // Random bytes fill what the text and the database leave of 200 MB, so the database has to be
    // written and measured first.
    WriteRandom(data + QStringLiteral("/random.bin"), (200LL << 20) - (80LL << 20) - sqliteSize);
    qint64 total = 0;
    // The size is taken from the files themselves, because the text can run slightly over its 80
    // MB.
    for (const QFileInfo& fi : QDir(data).entryInfoList(QDir::Files))
        total += fi.size();
    const double mb = double(total) / (1 << 20);
    std::printf("data: %.1f MB (text 80 MB, SQLite %.1f MB, random bytes)\n", mb, double(sqliteSize) / (1 << 20));

    TCompressionManager m;
    m.setArchiveName(dir + QStringLiteral("/out.CAR"));
    m.setFilesMaskToCompress(data + QLatin1Char('/'));
    // All the timed runs write to the same archive name.
    m.setOverwriteExistingFiles(true);
    const double carMs = bench::medianMs(5, [&] { m.ExecuteCompression(); });
    const qint64 carSize = QFileInfo(dir + QStringLiteral("/out.CAR")).size();

    const QStringList gzipArgs = { QStringLiteral("-6"), QStringLiteral("-c"), data + QStringLiteral("/random.bin"),
        data + QStringLiteral("/refekta.sqlite"), data + QStringLiteral("/text.csv") };
    const double gzipMs = bench::medianMs(5, [&] {
        QProcess p;
        // The output goes straight to a file, so this process does not spend time passing it
        // through a pipe.
        p.setStandardOutputFile(dir + QStringLiteral("/out.gz"));
        p.start(QStringLiteral("gzip"), gzipArgs);
        Check(p.waitForFinished(600000) && p.exitCode() == 0, "gzip failed");
    });
    const qint64 gzSize = QFileInfo(dir + QStringLiteral("/out.gz")).size();

    // Speeds are by input size, not by bytes written: 200 MB in 4000 ms is 50 MB/s.
    std::printf("archive  %8.1f MB/s  (%.1f MB written)\n", mb / (carMs / 1000), double(carSize) / (1 << 20));
    std::printf("gzip -6  %8.1f MB/s  (%.1f MB written)\n", mb / (gzipMs / 1000), double(gzSize) / (1 << 20));
    bench::report("pack 200 MB (time: archive / gzip)", carMs, gzipMs);
    // Both sides pack the same data, so the ratio of speeds is the inverse ratio of times: 8000 ms
    // for gzip and 10000 ms for the archive give 0.80. The target is only printed and does not
    // affect the exit code.
    std::printf("speed ratio archive/gzip: %.2f (target >= 0.80)\n", gzipMs / carMs);
    QDir(dir).removeRecursively();
    return 0;
}
