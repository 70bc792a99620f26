// Records per second from four producer threads through one threaded file log
// writer, beside one thread writing the same records straight to a QFile.

#include "BenchUtil.h"

#include "foundation/DateTimeValue.h"
#include "foundation/ThreadedLogWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kProducers = 4;
constexpr int kPerProducer = 50000;
// The label given to bench::report spells out 200000 and 4 as text, so a change of either constant
// has to be repeated there.
constexpr int kRecords = kProducers * kPerProducer;
constexpr int kRuns = 7;

QString description(int producer, int i)
{
    // The text depends only on the two numbers, so both contenders write the same set of
    // descriptions even though their order in the file differs.
    return QStringLiteral("Záznam č. %1 vlákna %2").arg(i).arg(producer);
}

const QString kCategory = QStringLiteral("Výkon");
const QString kComment = QStringLiteral("komentář k záznamu");

void throughWriter(const QString& path)
{
    // Each run starts without the file of the run before, so the size compared in main is that of
    // one run and not of all seven.
    QFile::remove(path);
    TThreadedFileLogWriter writer(false, QString(), 0, path);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&writer, p] {
            // The loop counter p is captured by value because it moves on while the thread runs.
            // The writer is captured by reference and shared by all four threads.
            for (int i = 0; i < kPerProducer; ++i)
                writer.addLogRecord(description(p, i), kCategory, kComment);
        });
    // The joins come before the writer goes out of scope, as the threads hold a reference to it. A
    // std::thread destroyed while still joinable would also end the program.
    for (auto& t : producers)
        t.join();
    // The writer's destruction waits until every record is in the file.
}

void straightToFile(const QString& path)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        std::abort();
    for (int p = 0; p < kProducers; ++p)
        for (int i = 0; i < kPerProducer; ++i) {
            TPendingLOGRecord r;
            r.timeStamp = Now();
            r.description = description(p, i);
            r.category = kCategory;
            r.comment = kComment;
            file.write(TThreadedFileLogWriter::formatRecord(r));
        }
    file.close();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString candidatePath = dir.path() + "/writer.log";
    const QString baselinePath = dir.path() + "/direct.log";

    const double candidate = bench::medianMs(kRuns, [&] { throughWriter(candidatePath); });
    const double baseline = bench::medianMs(kRuns, [&] { straightToFile(baselinePath); });
    // Only sizes are compared, since the interleaving of four threads varies between runs. A
    // difference prints a warning and leaves the exit code at 0.
    if (QFileInfo(candidatePath).size() != QFileInfo(baselinePath).size())
        std::printf("warning: the two files differ in size (%lld, %lld)\n", QFileInfo(candidatePath).size(),
                    QFileInfo(baselinePath).size());

    bench::report("200000 records, 4 producers vs 1 thread", candidate, baseline);
    // The medians are in milliseconds, so they are divided by 1000 first: 200000 records in 2000
    // ms give 100000 records/s.
    std::printf("threaded writer: %.0f records/s (target 50000)\n", kRecords / (candidate / 1000.0));
    std::printf("straight QFile:  %.0f records/s\n", kRecords / (baseline / 1000.0));
    return 0;
}
