// Reads 100 000 rows of six columns from SQLite through a dataset and through a
// bare QSqlQuery loop that keeps the same rows, in the same run; compares time
// and the memory the rows take.
#include "BenchUtil.h"

#include "platform/data/DataSet.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 100000;

// Returns the bytes the program holds from malloc at this moment. Small blocks are counted in
// uordblks and blocks mapped on their own in hblkhd, so both are added, or a large row vector
// could be missed. Only the difference of two calls around a read says anything about the rows.
size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

void fill(TADOConnection& c)
{
    c.Execute(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE DECIMAL(15,2), "
                             "QTY INTEGER, STAMP TIMESTAMP, NOTE VARCHAR(60))"));
    // One transaction spans all the inserts; without it SQLite would commit each of the 100 000
    // rows on its own.
    c.BeginTrans();
    QSqlQuery q(c.Database());
    q.prepare(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
        q.bindValue(0, i + 1);
        q.bindValue(1, QStringLiteral("Jméno %1").arg(i));
        q.bindValue(2, i * 0.25);
        q.bindValue(3, i % 97);
        // The day stays within 1 to 28 and the minute within 0 to 59, so the text is a valid time
        // for every row: i = 61 gives 2024-01-06 10:01:00.
        q.bindValue(4, QStringLiteral("2024-01-%1 10:%2:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
        q.bindValue(5, QStringLiteral("Poznámka k řádku %1").arg(i));
        q.exec();
    }
    c.CommitTrans();
}

const QString kSelect = QStringLiteral("SELECT ID, NAME, PRICE, QTY, STAMP, NOTE FROM T");

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TADOConnection conn;
    conn.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(dir.filePath(QStringLiteral("bench.db"))));
    conn.Open();
    fill(conn);

    long long check = 0;
    auto raw = [&] {
        QSqlQuery q(conn.Database());
        // Forward-only keeps QSqlQuery from caching rows it has passed, so that the vector is the
        // one place that holds them.
        q.setForwardOnly(true);
        q.exec(kSelect);
        QVector<QVector<QVariant>> rows;
        while (q.next()) {
            QVector<QVariant> r(6);
            for (int i = 0; i < 6; ++i)
                r[i] = q.value(i);
            rows.append(std::move(r));
        }
        check += rows.size();
    };
    auto dataset = [&] {
        TADOQuery q;
        q.setConnection(&conn);
        q.SQL().setText(kSelect);
        q.Open();
        check += q.RecordCount();
    };
    raw();
    dataset(); // warm the page cache for both
    // Runs alternate, so that a busy machine slows both alike.
    std::vector<double> rawTimes, dsTimes;
    // Each call times a single run, so the medians are taken here, over nine times a side; index 4
    // after sorting.
    for (int i = 0; i < 9; ++i) {
        rawTimes.push_back(bench::medianMs(1, raw));
        dsTimes.push_back(bench::medianMs(1, dataset));
    }
    std::sort(rawTimes.begin(), rawTimes.end());
    std::sort(dsTimes.begin(), dsTimes.end());
    const double rawMs = rawTimes[rawTimes.size() / 2];
    const double dsMs = dsTimes[dsTimes.size() / 2];
    const double timeRatio = bench::report("read 100000 rows x 6 columns", dsMs, rawMs);

    // memory held by the rows once read
    size_t rawBytes, dsBytes;
    {
        // The rows are still alive at the second measurement, and the enclosing block frees them
        // before the dataset takes its own starting value.
        const size_t before = heapInUse();
        QSqlQuery q(conn.Database());
        q.setForwardOnly(true);
        q.exec(kSelect);
        QVector<QVector<QVariant>> rows;
        while (q.next()) {
            QVector<QVariant> r(6);
            for (int i = 0; i < 6; ++i)
                r[i] = q.value(i);
            rows.append(std::move(r));
        }
        q.finish();
        rawBytes = heapInUse() - before;
        check += rows.size();
    }
    {
        const size_t before = heapInUse();
        TADOQuery q;
        q.setConnection(&conn);
        q.SQL().setText(kSelect);
        q.Open();
        dsBytes = heapInUse() - before;
        check += q.RecordCount();
    }
    const double memRatio = double(dsBytes) / double(rawBytes);
    std::printf("%-40s candidate %10.1f MB   baseline %10.1f MB   ratio %.2f\n", "memory of 100000 rows x 6 columns",
                dsBytes / 1048576.0, rawBytes / 1048576.0, memRatio);
    // The row total is printed so that the reads have a visible result: 22 reads of 100 000 rows
    // give 2200000.
    std::printf("time ratio %.2f (target <= 1.5), memory ratio %.2f (target <= 1.5) [%lld]\n", timeRatio, memRatio, check);
    // The exit code is 0 only when both ratios keep to 1.5.
    return timeRatio <= 1.5 && memRatio <= 1.5 ? 0 : 1;
}
