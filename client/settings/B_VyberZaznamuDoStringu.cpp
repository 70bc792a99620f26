#include "B_VyberZaznamuDoStringu.h"

#include "foundation/Exceptions.h"
#include "platform/ui/DialogService.h"

namespace {

TRecordChoiceBrowserFactory& browserFactory()
{
    static TRecordChoiceBrowserFactory factory;
    return factory;
}

} // namespace

TRecordChoiceBrowser::~TRecordChoiceBrowser() = default;

void TVyberZaznamuDoStringuBrowser::setBrowserFactory(TRecordChoiceBrowserFactory factory)
{
    browserFactory() = std::move(factory);
}

bool TVyberZaznamuDoStringuBrowser::VyberZaznamu(QString& records, QWidget* owner, const QString& primaryFieldName,
    const QString& tableName, TGConfigurationContainer* stateContainer, const QString& caption)
{
    CheckWindowThread();
    if (!browserFactory())
        throw Exception(QStringLiteral("Prohlížeč tabulky ") + tableName + QStringLiteral(" není k dispozici."));
    std::unique_ptr<TRecordChoiceBrowser> browser = browserFactory()(owner, tableName, stateContainer);
    browser->setCaption(caption);
    for (const QString& key : records.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        browser->selectRow(primaryFieldName, key);
    if (!browser->execute())
        return false;
    records = browser->selectedKeys(primaryFieldName).join(QLatin1Char(';'));
    return true;
}
