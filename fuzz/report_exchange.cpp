// Report manager exchange files (.RMR, .RMC, the whole content): read as the
// import reads them, classified, and written again as an export would.
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "reporting/ReportContents.h"
#include "reporting/ReportExchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readImport(const TGConfigurationContainer& content)
{
    switch (ReportExchange::classify(content)) {
    case ReportExchange::TImportKind::Report: {
        TReportContents report(const_cast<TGConfigurationContainer*>(&content));
        (void)report.typeCode();
        (void)report.translation(QStringLiteral("cs"), false);
        TGContainerPtr again = ReportExchange::reportFileContent(content, 0, QStringLiteral("K"), QStringLiteral("K"));
        if (ReportExchange::classify(*again) != ReportExchange::TImportKind::Report)
            std::abort();
        break;
    }
    case ReportExchange::TImportKind::CategoryAndReports: {
        const ReportExchange::TCategoryFile file = ReportExchange::readCategoryFile(content);
        QList<ReportExchange::TExchangeReport> reports;
        for (const auto& [title, contents] : file.reports)
            reports.append({ title, contents.get() });
        // Titles read from one container never differ only in case.
        TGContainerPtr again
            = ReportExchange::categoryFileContent(*file.category, 0, QStringLiteral("K"), QStringLiteral("K"), reports);
        if (ReportExchange::readCategoryFile(*again).reports.size() != file.reports.size())
            std::abort();
        break;
    }
    case ReportExchange::TImportKind::Category:
        (void)TCategoryContents(const_cast<TGConfigurationContainer*>(&content)).originalSQLText();
        break;
    case ReportExchange::TImportKind::Unknown:
        // The whole content: one category file per element of "Categories".
        if (const TGConfigurationContainer* list = ChildContainerOf(&content, RM::Categories))
            for (qint32 i = 0; i < list->currentCount(); ++i)
                if (list->currentItems(i)->isContainer())
                    readImport(*list->currentItems(i));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    TGConfigurationContainer content;
    try {
        content.loadFromBytes(input);
    } catch (const Exception&) {
        return 0;
    }
    try {
        readImport(content);
    } catch (const Exception&) {
        // a file without its parts is refused with the container's own error
    }
    return 0;
}
