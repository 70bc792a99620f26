/*
 * Loads the report categories, reports, form reports and scripts shipped with the application from
 * configuration containers into database tables, keeping what users made or changed there. Each
 * loader opens client queries narrowed to m_applicationID, walks its container and describes an
 * item as key values plus callbacks. One shared routine then finds the row, chooses between
 * inserting, updating, leaving and skipping, and posts it. The callbacks work on the same query as
 * that routine, so they depend on its cursor and edit state. Categories are written before their
 * reports, which are filed under the category's key. A user's row that cannot be renamed is
 * counted and, given a log, reported, and the load goes on.
 */
#include "database/CreatorHelpers.h"
#include "database/DBStructureKeys.h"
#include "database/DBSysConsts.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "database/DBInteraction.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <functional>

namespace K = DBStructureKeys;
using namespace CreatorHelpers;

namespace {

// Written as the owner of shipped categories, reports and form reports. The form report loader
// also selects its rows by this value, so changing it would make rows loaded earlier invisible to
// that loader.
const QString kOwner = QStringLiteral("¤");
const QString kApplicationID = QStringLiteral("applicationID");
// True marks a row as shipped, false as a user's own. The loaders set it on each row they write,
// which is how the next load recognises the row and updates it instead of moving it aside.
const QString kGSystem = QStringLiteral("GSystem");
// True on a shipped row protects it from being overwritten by a later load. The loaders clear it
// whenever they write a row, so the row stays open to updates until the flag is set again.
const QString kGModified = QStringLiteral("GModified");
const QString kGPublic = QStringLiteral("GPublic");
const QString kGFixed = QStringLiteral("GFixed");
const QString kOwnerName = QStringLiteral("OwnerName");
const QString kManagerNumber = QStringLiteral("ManagerNumber");
const QString kCategoryName = QStringLiteral("CategoryName");
const QString kCategoryTitle = QStringLiteral("CategoryTitle");
const QString kReportName = QStringLiteral("ReportName");
const QString kReportTitle = QStringLiteral("ReportTitle");
const QString kBrowserClassName = QStringLiteral("BrowserClassName");
const QString kScriptCategoryName = QStringLiteral("ScriptCategoryName");
const QString kScriptName = QStringLiteral("ScriptName");

// Numbered names of moved user reports end in "_01" to "_99"; the last one
// is taken even when it exists, and its post then fails.
constexpr int kLastNumber = 99;

using TFieldValues = QList<QPair<QString, QVariant>>;

// Write leaves the query in edit or insert state, waiting for values and a post. Leave means a
// shipped row changed by a user, Skip a user's row that could not be renamed; after either of them
// nothing may be set or posted.
enum class TRowAction { Write, Leave, Skip };

// The defaults describe the plain case, a new or updated row with nothing moved. The flag renamed
// is set only after the renamed row was posted, while newName is filled before the attempt, so a
// Skip can still tell which name was refused.
struct TPreparedRow {
    TRowAction action = TRowAction::Write;
    bool renamed = false; // a user's row of the name was moved aside
    QString newName; // the name it was to get
    QString error; // why it could not be moved (Skip)
};

// The SQL must contain the parameter :applicationID. The query is returned closed, so that a
// caller can set further parameters before opening it, as the form report loader does with
// userName.
std::unique_ptr<TADOQuery> applicationQuery(
    TADOConnection* connection, const QString& sql, const QString& applicationID)
{
    auto q = clientQuery(connection, sql);
    q->Parameters().ParamByName(kApplicationID).Value = applicationID;
    return q;
}

// The common replacement rule: a new row for a new item, the shipped row
// updated unless a user changed it, a user's row of the name moved aside
// first (moveAside gives its new key and title, and may move the cursor).
// With Write the query is in edit or insert state.
TPreparedRow prepareRow(TADOQuery& q, const QString& keyFields, const QVariantList& keyValues,
    const std::function<TFieldValues()>& moveAside)
{
    TPreparedRow result;
    // The key fields leave out applicationID, since the query holds the rows of one application
    // only.
    if (!q.Locate(keyFields, QVariant(keyValues))) {
        q.Append();
        return result;
    }
    // Flags are Booleans: Access keeps true as -1.
    if (q.FieldByName(kGSystem).AsBoolean()) {
        if (q.FieldByName(kGModified).AsBoolean())
            result.action = TRowAction::Leave;
        else
            q.Edit();
        return result;
    }
    // Remember the user's row before calling moveAside: searching for a free name uses Locate,
    // which can leave the cursor on another row, and the edit below would then rename the wrong
    // one.
    const TBookmark userRow = q.GetBookmark();
    const TFieldValues values = moveAside();
    result.newName = values.isEmpty() ? QString() : values.first().second.toString();
    // A refused rename, for instance because the new name is taken, must not end the whole load.
    // The pending edit is cancelled so that the query can be used for the next item, and the
    // reason is kept for the log.
    try {
        q.GotoBookmark(userRow);
        q.Edit();
        for (const auto& [field, value] : values)
            q.FieldByName(field).setValue(value);
        q.Post();
    } catch (const Exception& e) {
        cancelRow(q);
        result.action = TRowAction::Skip;
        result.error = e.Message();
        return result;
    }
    result.renamed = true;
    // Only now is the name free. Appending before the rename was posted would put two rows with
    // the same key side by side.
    q.Append();
    return result;
}

// One shipped item: its row prepared by the common rule and written, or a
// skip reported when the user's item of the name could not be moved aside.
struct TShippedItem {
    // Field names separated by semicolons, in the same order as keyValues, as Locate expects them.
    QString keyFields;
    QVariantList keyValues;
    // The first pair must be the name that belongs to the key, because prepareRow reports that
    // value as newName. It is called with the cursor on the user's row, so the old values can be
    // read until the callback itself moves the cursor.
    std::function<TFieldValues()> moveAside;
    // Runs with the query in edit or insert state and must not post. The key fields are set only
    // on insert; on an update the row was found by them and already holds them.
    std::function<void()> setValues;
    QString failure; // the loader's message when the row cannot be written
    // A function and not a ready text like failure, because the refused name is known only after
    // the attempt to move the row.
    std::function<QString(const QString&)> skipText; // of the name that could not be taken
};

// Returns the prepared row so that a caller can react to a skip or a rename. A skip raises the
// count even when log is null. Leave returns without a count or a message, since keeping a user's
// changes is an expected result.
TPreparedRow writeShippedItem(TADOQuery& q, const TShippedItem& item, QStringList* log, int& skipped)
{
    const TPreparedRow row = prepareRow(q, item.keyFields, item.keyValues, item.moveAside);
    if (row.action == TRowAction::Skip) {
        ++skipped;
        if (log)
            *log << item.skipText(row.newName) + QStringLiteral("\r\n") + row.error;
    }
    if (row.action != TRowAction::Write)
        return row;
    // The values and the post share one try, so a bad field value is reported with the item's own
    // message just like a refused post. The row is cancelled first, so the query is not left in
    // edit or insert state when the error goes out.
    try {
        item.setValues();
        q.Post();
    } catch (const Exception& e) {
        cancelRow(q);
        raiseWrapped(item.failure, e);
    }
    return row;
}

// The lists of form reports and of scripts: groups (browser classes, script
// categories) of items, the bar counting the groups.
void forEachGroupItem(const TGConfigurationContainer* list, IDBProgress* progress,
    const std::function<void(const QString& group, const QString& item, const TGConfigurationContainer*)>& load)
{
    // The bar steps before the group is checked, so entries that are not containers count too and
    // the bar still reaches its maximum. Such entries are passed over without a message, among the
    // groups and among the items.
    progress->SetMaxValue(list->currentCount());
    for (qint32 g = 0; g < list->currentCount(); ++g) {
        const TGConfigurationContainer* group = list->currentItems(g);
        progress->Step();
        if (!group->isContainer())
            continue;
        for (qint32 i = 0; i < group->currentCount(); ++i) {
            const TGConfigurationContainer* item = group->currentItems(i);
            if (!item->isContainer())
                continue;
            progress->SetDetailLabelCaption(group->currentNames(i));
            load(list->currentNames(g), group->currentNames(i), item);
        }
    }
}

// One less than the column holds, and "_".
QString cutName(const TADOQuery& q, const QString& field, const QString& value)
{
    // With a size of 40, a name of 40 characters keeps its first 39 and gets "_", so it still fits
    // and differs from the original unless that already ended in "_". A short "Sales" becomes
    // "Sales_". When the field gives no positive size, 40 is assumed.
    const int size = q.FieldByName(field).Size > 0 ? q.FieldByName(field).Size : 40;
    return value.left(size - 1) + QLatin1Char('_');
}

// Pads to two digits: 7 gives "_07" and 12 gives "_12". The suffix is thus three characters long
// up to 99, which with the 37 characters kept by the callers makes 40 at most.
QString numberSuffix(int i)
{
    return QLatin1Char('_') + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

// The first numbered name of a user's report that no row of the query has.
int freeNumber(TADOQuery& q, const QString& keyFields, const QVariantList& keyPrefix, const QString& name)
{
    // If "Sales_01" exists and "Sales_02" does not, the result is 2. At 99 the search ends without
    // another Locate, so the loop is bounded. Locate moves the cursor, so callers must read what
    // they need from the current row beforehand.
    for (int i = 1;; ++i) {
        QVariantList values = keyPrefix;
        values << name.left(37) + numberSuffix(i);
        if (i >= kLastNumber || !q.Locate(keyFields, QVariant(values)))
            return i;
    }
}

} // namespace

// Splits one report definition over two blob fields: the header goes to ContentsCCF and the report
// body, taken out of the header, to ReportCCF. The dataset must already be in edit or insert
// state, and posting is left to the caller. A null definition stores two empty containers.
void TDatabaseCreator::SetReportContentsToDataSet(
    const TGConfigurationContainer* RMCurrentReportContentsCCF, TCustomADODataSet& dataSet)
{
    // Work on a clone, because the report body is removed from the header below and the caller's
    // container must stay whole.
    TGContainerPtr header
        = RMCurrentReportContentsCCF ? RMCurrentReportContentsCCF->clone() : TGConfigurationContainer::Create();
    const QString typeCode = header->currentGetStringDefault(K::TypeCode, QString());
    TGContainerPtr report = header->currentRemoveItem(K::ReportCCF);
    const bool hadReport = report != nullptr;
    // A missing body, or one that is not a container, is replaced by an empty container, so the
    // field gets valid content and not what an updated row held before.
    if (!report || !report->isContainer())
        report = TGConfigurationContainer::Create();
    // For a designed report the translations are put back into the header under the path they had,
    // so ContentsCCF carries them without the rest of the body. The type is compared without
    // regard to case.
    if (hadReport && typeCode.compare(QLatin1String("DESIGNED"), Qt::CaseInsensitive) == 0) {
        if (const TGConfigurationContainer* translations
            = ChildContainer(report.get(), QStringLiteral("Translations"))) {
            TGConfigurationContainer* copy
                = header->setUnSortedContext(K::ReportCCF + QStringLiteral("/Translations"), true);
            translations->currentCopyTo(copy, true);
            header->setContext(QString(), false);
        }
    }
    auto blob = [&](const QString& name) -> TField& {
        TField* f = dataSet.FindField(name);
        if (!f || !f->IsBlob())
            throw EDatabseCreator(MethodErrorText(QStringLiteral("TDatabaseCreator.SetReportContentsToDataSet"))
                + QLatin1Char(' ')
                + Format(QStringLiteral("Pole: \"%s\", v tabulce: \"%s\", není typu BLOB!"), { name, SYS_RMRE }));
        return *f;
    };
    // Both fields are looked up before either is stored, so a missing field or one of the wrong
    // type raises the error before the row is touched.
    TField& contents = blob(QStringLiteral("ContentsCCF"));
    TField& reportField = blob(K::ReportCCF);
    header->storeToBlobField(&contents);
    report->storeToBlobField(&reportField);
}

// Walks managers, their categories and the reports in each, and returns how many items were
// skipped. A skipped category counts once: with five reports in it the result grows by 1, not by
// 6. A definition without its required contents raises an error and ends the load; rows posted
// before it are not taken back here.
int TDatabaseCreator::addReportManagerCategoriesAndReportsFromCCFFile(
    const TGConfigurationContainer* reportManagerStructureCCF, QStringList* log)
{
    if (!reportManagerStructureCCF || reportManagerStructureCCF->currentCount() == 0)
        return 0;
    TADOConnection* connection = requireConnection();
    // Bar 0 counts the categories of the current manager, bar 1 the reports of the current
    // category; both are set back to zero when their list changes.
    ScopedProgress progress(DBCreateProgressBars(
        QStringLiteral("Načítání kategorií a sestav do manažeru sestav"), 2, false, true, false));
    auto categories = applicationQuery(connection,
        QStringLiteral("select * from ") + SYS_RMRC + QStringLiteral(" where (applicationID = :applicationID)")
            + QStringLiteral(" order by ManagerNumber,CategoryName"),
        m_applicationID);
    auto reports = applicationQuery(connection,
        QStringLiteral("select * from ") + SYS_RMRE + QStringLiteral(" where (applicationID = :applicationID)")
            + QStringLiteral(" order by ManagerNumber, CategoryName, ReportName"),
        m_applicationID);
    categories->Open();
    reports->Open();
    const QString categoryKey = kManagerNumber + QLatin1Char(';') + kCategoryName;
    const QString reportKey = categoryKey + QLatin1Char(';') + kReportName;
    int skipped = 0;
    for (qint32 m = 0; m < reportManagerStructureCCF->currentCount(); ++m) {
        const TGConfigurationContainer* manager = reportManagerStructureCCF->currentItems(m);
        if (!manager->isContainer())
            continue;
        const int managerNumber = manager->currentGetIntegerDefault(K::ManagerNumber, 0);
        const TGConfigurationContainer* categoryList = ChildContainer(manager, K::Categories);
        progress->SetOneMaxValue(0, categoryList ? categoryList->currentCount() : 0);
        progress->SetOneBarPosition(0, 0);
        if (!categoryList)
            continue;
        for (qint32 c = 0; c < categoryList->currentCount(); ++c) {
            const TGConfigurationContainer* category = categoryList->currentItems(c);
            if (!category->isContainer())
                continue;
            const QString categoryName = categoryList->currentNames(c);
            progress->SetOneDetailLabelCaption(0, QStringLiteral("Kategorie") + QStringLiteral(": ") + categoryName);
            progress->StepOneBar(0);
            const bool fixed = category->currentGetBooleanDefault(K::Fixed, false);
            const TGConfigurationContainer* contents = ChildContainer(category, K::Contents);
            // Only a fixed category may come without contents. For it CategoryCCF is not written
            // below, so an updated row keeps the content it had.
            if (!fixed && !contents)
                throw EDatabseCreator(
                    Format(QStringLiteral("Chyba při načítání obsahu kategrie sestav: \"%s\"\r\nČíslo "
                                          "manažeru: %d\r\nDefinice kategorie neobsahuje konfigurační "
                                          "kontejner s obsahem!"),
                        { categoryName, managerNumber }));
            // The callbacks capture the loop's variables by reference. That holds because
            // writeShippedItem calls them within this pass; the item must not be kept beyond it.
            TShippedItem item;
            item.keyFields = categoryKey;
            item.keyValues = { managerNumber, categoryName };
            // The title is read straight from the query, which still stands on the user's row
            // here, as cutName does not move the cursor.
            item.moveAside = [&] {
                return TFieldValues {
                    { kCategoryName, cutName(*categories, kCategoryName, categoryName) },
                    { kCategoryTitle,
                        cutName(*categories, kCategoryTitle, categories->FieldByName(kCategoryTitle).AsString()) },
                };
            };
            item.setValues = [&] {
                if (categories->State() == dsInsert) {
                    categories->FieldByName(kApplicationID).setAsString(m_applicationID);
                    categories->FieldByName(kManagerNumber).setAsInteger(managerNumber);
                    categories->FieldByName(kCategoryName).setAsString(categoryName);
                }
                categories->FieldByName(kCategoryTitle)
                    .setAsString(category->currentGetStringDefault(K::CategoryTitle, QString()));
                categories->FieldByName(kOwnerName).setAsString(kOwner);
                categories->FieldByName(kGSystem).setAsInteger(1);
                categories->FieldByName(kGPublic).setAsInteger(0);
                categories->FieldByName(kGModified).setAsInteger(0);
                categories->FieldByName(kGFixed).setAsInteger(fixed ? 1 : 0);
                if (!fixed)
                    contents->storeToBlobField(&categories->FieldByName(QStringLiteral("CategoryCCF")));
            };
            item.failure = Format(
                QStringLiteral("Chyba při vkládání záznamu kategorie: \"%s\" do databáze!\r\nČíslo manažeru: %d !"),
                { categoryName, managerNumber });
            item.skipText = [&](const QString& newName) {
                return Format(
                    QStringLiteral("Systémová kategorie sestav: \"%s\" (číslo manažeru: %d) nebyla načtena ani "
                                   "s jejími sestavami, protože uživatelskou kategorii stejného názvu nelze "
                                   "přejmenovat na: \"%s\"!"),
                    { categoryName, managerNumber, newName });
            };
            // After a skip the name still belongs to the user's category, so loading the reports
            // anyway would file shipped reports under it. A category left alone because a user
            // changed it does still get its reports.
            const TPreparedRow row = writeShippedItem(*categories, item, log, skipped);
            if (row.action == TRowAction::Skip)
                continue;
            // The moved category took its reports along (the key cascades).
            if (row.renamed)
                reports->Requery();

            const TGConfigurationContainer* reportList = ChildContainer(category, K::Reports);
            if (!reportList || reportList->currentCount() == 0)
                continue;
            progress->SetOneMaxValue(1, reportList->currentCount());
            progress->SetOneBarPosition(1, 0);
            for (qint32 r = 0; r < reportList->currentCount(); ++r) {
                const TGConfigurationContainer* report = reportList->currentItems(r);
                if (!report->isContainer())
                    continue;
                const QString reportName = reportList->currentNames(r);
                progress->SetOneDetailLabelCaption(1, QStringLiteral("Sestava") + QStringLiteral(": ") + reportName);
                progress->StepOneBar(1);
                const TGConfigurationContainer* reportContents = ChildContainer(report, K::Contents);
                if (!reportContents)
                    throw EDatabseCreator(Format(QStringLiteral("Chyba při načítání obsahu sestavy: \"%s\". Definice "
                                                                "sestavy neobsahuje konfigurační kontejner s obsahem!"),
                        { reportName }));
                TShippedItem reportItem;
                reportItem.keyFields = reportKey;
                reportItem.keyValues = { managerNumber, categoryName, reportName };
                reportItem.moveAside = [&] {
                    // Take the title first: freeNumber moves the cursor, and afterwards the field
                    // could give the title of another report.
                    const QString title = reports->FieldByName(kReportTitle).AsString();
                    // Name and title get the same number, so "Sales" titled "Sales by month"
                    // becomes "Sales_02" and "Sales by month_02". Only the name is checked for
                    // being free, since the title is not part of the key.
                    const int i = freeNumber(*reports, reportKey, { managerNumber, categoryName }, reportName);
                    return TFieldValues {
                        { kReportName, reportName.left(37) + numberSuffix(i) },
                        { kReportTitle, title.left(37) + numberSuffix(i) },
                    };
                };
                reportItem.setValues = [&] {
                    if (reports->State() == dsInsert) {
                        reports->FieldByName(kApplicationID).setAsString(m_applicationID);
                        reports->FieldByName(kManagerNumber).setAsInteger(managerNumber);
                        reports->FieldByName(kCategoryName).setAsString(categoryName);
                        reports->FieldByName(kReportName).setAsString(reportName);
                        // Set on insert only, so a later update keeps whatever value the row has
                        // by then.
                        reports->FieldByName(kGPublic).setAsInteger(0);
                    }
                    reports->FieldByName(kReportTitle)
                        .setAsString(report->currentGetStringDefault(K::ReportTitle, QString()));
                    SetReportContentsToDataSet(reportContents, *reports);
                    reports->FieldByName(kOwnerName).setAsString(kOwner);
                    reports->FieldByName(kGSystem).setAsInteger(1);
                    reports->FieldByName(kGFixed).setAsInteger(0);
                    reports->FieldByName(kGModified).setAsInteger(0);
                };
                reportItem.failure
                    = Format(QStringLiteral("Chyba při vkládání záznamu sestavy: \"%s\" v kategorii \"%s\" do "
                                            "databáze!\r\nČíslo manažeru: %d !"),
                        { reportName, categoryName, managerNumber });
                reportItem.skipText = [&](const QString& newName) {
                    return Format(
                        QStringLiteral("Systémová sestava: \"%s\" v kategorii \"%s\" (číslo manažeru: %d) nebyla "
                                       "načtena, protože uživatelskou sestavu stejného názvu nelze přejmenovat "
                                       "na: \"%s\"!"),
                        { reportName, categoryName, managerNumber, newName });
                };
                // The result is not needed, as nothing further is stored under a report; skips are
                // already counted and logged.
                writeShippedItem(*reports, reportItem, log, skipped);
            }
        }
    }
    reports->Close();
    categories->Close();
    return skipped;
}

// Only rows whose UserName is kOwner are read, so rows stored under other user names are neither
// compared nor moved. A row here counts as a user's when its system flag is not set. Returns the
// number of skipped reports, and 0 for a null list.
int TDatabaseCreator::addFormReportsFromCCFFile(const TGConfigurationContainer* formReportListCCF, QStringList* log)
{
    if (!formReportListCCF)
        return 0;
    TADOConnection* connection = requireConnection();
    ScopedProgress progress(
        DBCreateProgressBar(QStringLiteral("Načítání formulářových sestav"), false, true, false));
    auto q = applicationQuery(connection,
        QStringLiteral("select * from ") + SYS_RPT + QStringLiteral(" where (applicationID = :applicationID)")
            + QStringLiteral("  and (UserName = :userName)")
            + QStringLiteral(" order by applicationID, UserName, BrowserClassName, ReportName"),
        m_applicationID);
    // Must be set before the query is opened, as it takes part in selecting the rows.
    q->Parameters().ParamByName(QStringLiteral("userName")).Value = kOwner;
    q->Open();
    const QString key = kBrowserClassName + QLatin1Char(';') + kReportName;
    int skipped = 0;
    forEachGroupItem(formReportListCCF, progress.get(),
        [&](const QString& browserClassName, const QString& reportName, const TGConfigurationContainer* report) {
            TShippedItem item;
            item.keyFields = key;
            item.keyValues = { browserClassName, reportName };
            item.moveAside = [&] {
                // Names are numbered within one browser class, so the same name under another
                // class does not use up a number.
                const int i = freeNumber(*q, key, { browserClassName }, reportName);
                return TFieldValues { { kReportName, reportName.left(37) + numberSuffix(i) } };
            };
            item.setValues = [&] {
                if (q->State() == dsInsert) {
                    q->FieldByName(kApplicationID).setAsString(m_applicationID);
                    q->FieldByName(QStringLiteral("UserName")).setAsString(kOwner);
                    q->FieldByName(kBrowserClassName).setAsString(browserClassName);
                    q->FieldByName(kReportName).setAsString(reportName);
                }
                q->FieldByName(QStringLiteral("TypeCode"))
                    .setAsString(report->currentGetStringDefault(K::ReportTypeCode, QString()));
                report->storeToBlobField(&q->FieldByName(K::ReportCCF));
                // Written on updates as well, unlike for the report manager's reports: the shipped
                // value, or 0 if there is none, replaces the one in the row.
                q->FieldByName(kGPublic).setAsInteger(report->currentGetIntegerDefault(K::GPublic, 0));
                q->FieldByName(kGSystem).setAsInteger(1);
                q->FieldByName(kGModified).setAsInteger(0);
            };
            item.failure
                = Format(QStringLiteral("Chyba při vkládání záznamu formulářové sestavy: \"%s\" pro formulář třídy "
                                        "\"%s\" do databáze!"),
                    { reportName, browserClassName });
            item.skipText = [&](const QString& newName) {
                return Format(
                    QStringLiteral("Systémová formulářová sestava: \"%s\" pro formulář třídy \"%s\" nebyla "
                                   "načtena, protože uživatelskou sestavu stejného názvu nelze přejmenovat na: "
                                   "\"%s\"!"),
                    { reportName, browserClassName, newName });
            };
            writeShippedItem(*q, item, log, skipped);
        });
    q->Close();
    return skipped;
}

// Loads scripts by the same rule as the form reports, but over the rows of all owners, as the
// query has no condition on a user name. Returns the number of skipped scripts, and 0 for a null
// list.
int TDatabaseCreator::addScriptsFromCCFFile(const TGConfigurationContainer* scriptListCCF, QStringList* log)
{
    if (!scriptListCCF)
        return 0;
    TADOConnection* connection = requireConnection();
    // The scripts share the window title of the form reports.
    ScopedProgress progress(
        DBCreateProgressBar(QStringLiteral("Načítání formulářových sestav"), false, true, false));
    auto q = applicationQuery(connection,
        QStringLiteral("select * from ") + SYS_SCR + QStringLiteral(" where (applicationID = :applicationID)")
            + QStringLiteral(" order by applicationID, ScriptCategoryName, ScriptName"),
        m_applicationID);
    q->Open();
    const QString key = kScriptCategoryName + QLatin1Char(';') + kScriptName;
    int skipped = 0;
    forEachGroupItem(scriptListCCF, progress.get(),
        [&](const QString& categoryName, const QString& scriptName, const TGConfigurationContainer* script) {
            TShippedItem item;
            item.keyFields = key;
            item.keyValues = { categoryName, scriptName };
            // There is just one candidate name, with no search for a free one. If "Import_" is
            // already taken and the database refuses a second one, the user's "Import" stays in
            // place and the shipped script is skipped.
            item.moveAside = [&] { return TFieldValues { { kScriptName, cutName(*q, kScriptName, scriptName) } }; };
            item.setValues = [&] {
                if (q->State() == dsInsert) {
                    q->FieldByName(kApplicationID).setAsString(m_applicationID);
                    q->FieldByName(kScriptCategoryName).setAsString(categoryName);
                    q->FieldByName(kScriptName).setAsString(scriptName);
                }
                // The whole script container is stored, its comment included; the comment also
                // goes to a column of its own, which is set to an empty text when the script has
                // none.
                script->storeToBlobField(&q->FieldByName(QStringLiteral("ScriptCCF")));
                q->FieldByName(QStringLiteral("GComment"))
                    .setAsString(script->currentGetStringDefault(K::Comment, QString()));
                q->FieldByName(kGSystem).setAsInteger(1);
                q->FieldByName(kGModified).setAsInteger(0);
            };
            item.failure
                = Format(QStringLiteral("Chyba při vkládání záznamu skriptu: \"%s\" v kategorii \"%s\" do databáze!"),
                    { scriptName, categoryName });
            item.skipText = [&](const QString& newName) {
                return Format(
                    QStringLiteral("Systémový skript: \"%s\" v kategorii \"%s\" nebyl načten, protože uživatelský "
                                   "skript stejného názvu nelze přejmenovat na: \"%s\"!"),
                    { scriptName, categoryName, newName });
            };
            writeShippedItem(*q, item, log, skipped);
        });
    q->Close();
    return skipped;
}
