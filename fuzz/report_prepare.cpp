// Report templates as stored, prepared over a small data set: the band
// layout, groups, aggregates and page breaks that loading alone never runs.
#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/data/ReportDataComponents.h"

#include <QDateTime>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Laying out text needs fonts, and fonts need a GUI application.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // kept to the end of the process, as the fonts it loaded are
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    registerReportDataClasses();
    TfrxReport report;
    try {
        report.LoadFromData(bytes);
    } catch (const Exception&) {
        return 0;
    }
    report.SetSilentMode(true);
    TfrxMemoryDataSet main(QStringLiteral("MainDataSet"),
        { QStringLiteral("cislo"), QStringLiteral("jmeno"), QStringLiteral("castka"), QStringLiteral("den"),
            QStringLiteral("skupina") });
    const QDateTime day(QDate(2023, 9, 1), QTime(0, 0));
    for (int i = 0; i < 7; ++i)
        main.AppendRow({ i + 1, QStringLiteral("Nováková %1").arg(i), 12.5 * i - 20, day.addDays(i / 3), i / 3 });
    main.SetName(QStringLiteral("frxDBdataSet"));
    report.AddDataSet(&main);
    report.SetVariable(QStringLiteral("Obdobi"), QStringLiteral("'září 2023'"));
    const bool ok = report.PrepareReport();
    // a preparation that lists errors never answers that it succeeded
    if (ok && !report.Errors().isEmpty())
        std::abort();
    return 0;
}
