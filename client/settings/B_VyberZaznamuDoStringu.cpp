/*
 * Lets the user pick several rows of a table and turns the choice into a text of keys joined by
 * semicolons. VyberZaznamu knows only the abstract TRecordChoiceBrowser, which it gets from a
 * replaceable factory; registerBrowser installs the one that wraps the real grid browser. A
 * factory must therefore be set before the first choice. The keys already in the text are selected
 * before the dialog opens, and the selection is read back after OK.
 */
#include "B_VyberZaznamuDoStringu.h"

#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

namespace {

// The static is made at the first call, so a factory can be set at any point of the start. Until
// then it is an empty function, which VyberZaznamu tests for.
TRecordChoiceBrowserFactory& browserFactory()
{
    static TRecordChoiceBrowserFactory factory;
    return factory;
}

// The record choice over the real browser.
class TBrowserRecordChoice : public TRecordChoiceBrowser {
public:
    explicit TBrowserRecordChoice(std::unique_ptr<TVyberZaznamuDoStringuBrowser> browser)
        : m_browser(std::move(browser))
    {
    }
    void setCaption(const QString& caption) override
    {
        // An empty caption keeps the title the browser already has.
        if (!caption.isEmpty())
            m_browser->setWindowTitle(caption);
    }
    bool selectRow(const QString& keyField, const QString& key) override
    {
        // selectRecord searches in the field named here, so the name must be set first.
        m_browser->fPrimaryFieldName = keyField;
        return m_browser->selectRecord(key);
    }
    bool execute() override
    {
        // Clears the result of an earlier run, so that the answer belongs to this one.
        m_browser->setResult(mrNone);
        return DialogService().execDialog(m_browser.get(), mrCancel, m_browser->windowTitle()) == mrOk;
    }
    QStringList selectedKeys(const QString& keyField) const override
    {
        // The method is const, but constness does not pass through the unique_ptr, so the
        // browser's field can still be set.
        m_browser->fPrimaryFieldName = keyField;
        return m_browser->selectedRecords();
    }

private:
    std::unique_ptr<TVyberZaznamuDoStringuBrowser> m_browser;
};

} // namespace

TRecordChoiceBrowser::~TRecordChoiceBrowser() = default;

TVyberZaznamuDoStringuBrowser::TVyberZaznamuDoStringuBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _IDParameter, void* _extraData, const TCustomArguments& arguments,
    std::unique_ptr<TBrowserExtraData> extra)
    : TLookUpClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData, arguments, std::move(extra), QString())
{
}

TVyberZaznamuDoStringuBrowser::~TVyberZaznamuDoStringuBrowser() = default;

TVyberZaznamuDoStringuBrowser* TVyberZaznamuDoStringuBrowser::createCustom(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _tableName)
{
    TCustomArguments a;
    a.tableName = _tableName;
    return createWith<TVyberZaznamuDoStringuBrowser>(AOwner, _ccf, a);
}

void TVyberZaznamuDoStringuBrowser::CreateCustom()
{
    TLookUpClientServerBrowser::CreateCustom();
    // The base method runs first because the grid is used here; multiple selection is added to the
    // options already set.
    DBGrid->setOptions(DBGrid->Options() | dgMultiSelect);
}

bool TVyberZaznamuDoStringuBrowser::selectRecord(const QString& key)
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || !ds->Locate(fPrimaryFieldName, key))
        return false;
    // A successful Locate leaves the data set on the found row, so the current bookmark is that
    // row's.
    DBGrid->SelectedRows().select(ds->GetBookmark(), true);
    return true;
}

QStringList TVyberZaznamuDoStringuBrowser::selectedRecords()
{
    QStringList keys;
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return keys;
    TBookmarkList& rows = DBGrid->SelectedRows();
    rows.Refresh();
    if (rows.Count() == 0)
        return keys;
    // Reading the keys moves the data set from row to row, so the user's position is remembered
    // and restored afterwards if its bookmark is still valid.
    const TBookmark current = ds->GetBookmark();
    for (int i = 0; i < rows.Count(); ++i) {
        ds->GotoBookmark(rows[i]);
        keys << ds->FieldByName(fPrimaryFieldName).AsString();
    }
    if (ds->BookmarkValid(current))
        ds->GotoBookmark(current);
    return keys;
}

void TVyberZaznamuDoStringuBrowser::registerBrowser()
{
    // createCustom returns a raw pointer; the wrapper takes ownership of it at once and frees the
    // browser when VyberZaznamu ends.
    setBrowserFactory([](QWidget* owner, const QString& tableName, TGConfigurationContainer* stateContainer) {
        return std::unique_ptr<TRecordChoiceBrowser>(std::make_unique<TBrowserRecordChoice>(
            std::unique_ptr<TVyberZaznamuDoStringuBrowser>(createCustom(owner, stateContainer, tableName))));
    });
}

void TVyberZaznamuDoStringuBrowser::setBrowserFactory(TRecordChoiceBrowserFactory factory)
{
    browserFactory() = std::move(factory);
}

// Keys must not contain a semicolon, as it separates them. Empty parts are skipped and unknown
// keys are lost on OK: "12;;99;40" with no row 99 selects 12 and 40 and becomes "12;40" if the
// user changes nothing. OK with no row selected gives an empty text.
bool TVyberZaznamuDoStringuBrowser::VyberZaznamu(QString& records, QWidget* owner, const QString& primaryFieldName,
    const QString& tableName, TGConfigurationContainer* stateContainer, const QString& caption)
{
    CheckWindowThread();
    // Calling an empty std::function would throw bad_function_call; this check gives a message
    // that names the table instead.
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
