/*
 * Reads and writes the rows that hold report categories, reports and users' settings, with the key
 * values passed as query parameters. A store opens the row by its key, compares the key again
 * exactly, then edits that row or appends a new one and posts it, cancelling the edit on failure.
 * Settings of a category and of a whole manager share one path, told apart by whether a category
 * name is given. Column checks come before the edit starts, so a table of the wrong shape is
 * refused with no edit begun.
 */
#include "reporting/ReportStore.h"

#include "database/DBStructureKeys.h"
#include "database/DBSysConsts.h"
#include "database/DatabaseCreator.h"
#include "foundation/Format.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "reporting/ReportContents.h"

#include <QVariantMap>

namespace {

// The key constants serve both as parameter names and as column names for FieldByName. The
// statements below spell the same names out in their text, so a change here has to be made there
// too.
const QString kApplicationID = QStringLiteral("applicationID");
const QString kManagerNumber = QStringLiteral("ManagerNumber");
const QString kCategoryName = QStringLiteral("CategoryName");
const QString kReportName = QStringLiteral("ReportName");
const QString kUserName = QStringLiteral("UserName");
const QString kSettingsCCF = QStringLiteral("SettingsCCF");
const QString kContentsCCF = QStringLiteral("ContentsCCF");

TAbstractDataModule& module()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        throw TReportManagerException(QStringLiteral("Není vytvořen datový modul aplikace."));
    return *dm;
}

[[noreturn]] void raiseWithCause(const QString& message, const std::exception& cause)
{
    TReportManagerException failure(message);
    if (const auto* e = dynamic_cast<const Exception*>(&cause))
        failure.setInner(*e);
    else
        failure.setInner(Exception(QString::fromUtf8(cause.what())));
    throw failure;
}

QString openFailure(const QString& operation, const QString& table)
{
    return MethodErrorText(operation) + QLatin1Char(' ')
        + Format(QStringLiteral("Nelze otevřít tabulku: \"%s\" !"), { table });
}

// A client-cursor query of the key, open; a table that cannot be opened
// names the operation and keeps the cause.
std::unique_ptr<TADOQuery> openQuery(
    const QString& sql, const QVariantMap& values, const QString& operation, const QString& table)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(module().Connection.get());
    q->CursorLocation = clUseClient;
    q->LockType = ltOptimistic;
    q->SQL().setText(sql);
    // Each key in values must name a parameter of sql, so a condition and its value are added
    // together, as settingsRow does for the category.
    for (auto it = values.begin(); it != values.end(); ++it)
        q->Parameters().ParamByName(it.key()).Value = it.value();
    // Only Open is guarded: a missing data module raises its own message from module() and is not
    // reported as a table that cannot be opened.
    try {
        q->Open();
    } catch (const std::exception& e) {
        raiseWithCause(openFailure(operation, table), e);
    }
    return q;
}

// Key columns are CHAR: engines that pad them give the blanks back.
QString keyText(const TCustomADODataSet& row, const QString& field)
{
    // Only trailing blanks go: a padded "AB  " gives "AB", while leading blanks stay part of the
    // key.
    QString s = row.FieldByName(field).AsString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

TField& blobField(TCustomADODataSet& row, const QString& field, const QString& operation, const QString& table)
{
    // A missing column and one of another type give the same error. The returned field belongs to
    // the dataset, so the reference must not outlive the query it came from.
    TField* f = row.FindField(field);
    if (!f || !f->IsBlob())
        throw TReportManagerException(MethodErrorText(operation) + QLatin1Char(' ')
            + Format(QStringLiteral("Pole: \"%s\", v tabulce: \"%s\", není typu BLOB!"), { field, table }));
    return *f;
}

// The body's values are posted; a failure cancels the edit and is raised
// again.
template <class F> void postOrCancel(TCustomADODataSet& row, F&& body)
{
    // The caller has already called Edit or Append. Whatever body does, including a failing blob
    // write, is covered by the same cancel as Post.
    try {
        body();
        row.Post();
    } catch (...) {
        // Cancel is called only while an edit is still open; the bare throw then passes on the
        // original exception with its type unchanged.
        if (row.State() == dsEdit || row.State() == dsInsert)
            row.Cancel();
        throw;
    }
}

QVariantMap keyValues(int managerNumber)
{
    return { { kApplicationID, TAbstractDataModule::getApplicationID() }, { kManagerNumber, managerNumber } };
}

// Tells whether the current row really is the wanted one. The where clause matches by the
// database's rules, this by exact text: if the database ignores case, a row "Sales" found for
// "SALES" is not the same key, and a store would append instead of overwriting it. Only the column
// values lose their trailing blanks, so the wanted names must come without them.
bool sameKey(const TCustomADODataSet& row, int managerNumber, const QList<std::pair<QString, QString>>& names)
{
    if (row.IsEmpty())
        return false;
    if (keyText(row, kApplicationID) != TAbstractDataModule::getApplicationID()
        || row.FieldByName(kManagerNumber).AsInteger() != managerNumber)
        return false;
    for (const auto& [field, value] : names)
        if (keyText(row, field) != value)
            return false;
    return true;
}

// The row must be in edit or insert state, which is why the stores call it from inside the body
// given to postOrCancel.
void setFlags(TCustomADODataSet& row, bool system, bool isPublic, bool fixed, bool modified)
{
    row.FieldByName(QStringLiteral("GSystem")).setAsBoolean(system);
    row.FieldByName(QStringLiteral("GPublic")).setAsBoolean(isPublic);
    row.FieldByName(QStringLiteral("GFixed")).setAsBoolean(fixed);
    row.FieldByName(QStringLiteral("GModified")).setAsBoolean(modified);
}

bool exists(const QString& sql, const QVariantMap& values, const QString& operation, const QString& table)
{
    // The answer rests on the where clause alone, without the exact comparison of sameKey. The
    // query lives just until the end of this expression.
    return !openQuery(sql, values, operation, table)->IsEmpty();
}

// The settings row of a user: SYS_RMCS with a category, SYS_RMCC without.
std::unique_ptr<TADOQuery> settingsRow(const QString& table, const QString& userName, int managerNumber,
    const QString* categoryName, const QString& operation)
{
    // A null categoryName means there is no category in the key; a pointer to an empty string
    // would still add the condition and look for that name.
    QVariantMap values = keyValues(managerNumber);
    values.insert(kUserName, userName);
    // The table name is put into the text because SQL takes no parameter in that place; the key
    // values stay parameters.
    QString sql = QStringLiteral("select * from %1 where applicationID = :applicationID and UserName = :UserName"
                                 " and ManagerNumber = :ManagerNumber")
                      .arg(table);
    if (categoryName) {
        sql += QStringLiteral(" and CategoryName = :CategoryName");
        values.insert(kCategoryName, *categoryName);
    }
    return openQuery(sql, values, operation, table);
}

bool settingsRowMatches(
    const TCustomADODataSet& row, const QString& userName, int managerNumber, const QString* categoryName)
{
    // The names compared here must follow the conditions settingsRow builds, or a found row would
    // be judged by a different key than it was selected by.
    QList<std::pair<QString, QString>> names { { kUserName, userName } };
    if (categoryName)
        names.append({ kCategoryName, *categoryName });
    return sameKey(row, managerNumber, names);
}

bool loadSettings(const QString& table, const QString& userName, int managerNumber, const QString* categoryName,
    TGConfigurationContainer& settings, const QString& operation)
{
    auto q = settingsRow(table, userName, managerNumber, categoryName, operation);
    // Cleared once the query is open but before the row is judged: without a matching row the
    // caller gets empty settings and false, while a query that fails to open leaves the former
    // settings alone.
    settings.currentClear();
    if (!settingsRowMatches(*q, userName, managerNumber, categoryName))
        return false;
    settings.loadFromBlobField(&blobField(*q, kSettingsCCF, operation, table));
    return true;
}

void storeSettings(const QString& table, const QString& userName, int managerNumber, const QString* categoryName,
    const TGConfigurationContainer& settings, const QString& operation)
{
    auto q = settingsRow(table, userName, managerNumber, categoryName, operation);
    // Checked before Edit or Append, so a wrong column type raises with no edit to cancel. The
    // field stands for the column, not for one row, so it also serves the appended row.
    TField& blob = blobField(*q, kSettingsCCF, operation, table);
    // Decided now and kept, because Append moves to a new row whose key columns are not filled
    // yet, and the body below still has to know which case it is in.
    const bool update = settingsRowMatches(*q, userName, managerNumber, categoryName);
    if (update)
        q->Edit();
    else
        q->Append();
    postOrCancel(*q, [&] {
        // The key is written for a new row only; an existing row already matched it exactly.
        if (!update) {
            q->FieldByName(kApplicationID).setAsString(TAbstractDataModule::getApplicationID());
            q->FieldByName(kUserName).setAsString(userName);
            q->FieldByName(kManagerNumber).setAsInteger(managerNumber);
            if (categoryName)
                q->FieldByName(kCategoryName).setAsString(*categoryName);
        }
        settings.storeToBlobField(&blob);
    });
}

} // namespace

namespace ReportStore {

std::unique_ptr<TADOQuery> openRows(
    const QString& sql, const QVariantMap& values, const QString& operation, const QString& table)
{
    return openQuery(sql, values, operation, table);
}

void checkNameLength(const QString& text)
{
    // A name of exactly ReportManagerNameLength still passes. size() counts UTF-16 units, so a
    // character outside the basic plane counts as two.
    if (text.size() > ReportManagerNameLength)
        throw TReportManagerException(
            Format(QStringLiteral("Název \"%s\" je delší než %d znaků!"), { text, ReportManagerNameLength }));
}

// Inserts or updates one category row. The title is length-checked each time but written only on
// insert, so storing an existing category leaves its stored title as it was.
void storeCategoryRow(const TCategoryRecord& r)
{
    const QString operation = QStringLiteral("TReportCategory.storeToDatabase");
    checkNameLength(r.name);
    checkNameLength(r.title);
    QVariantMap values = keyValues(r.managerNumber);
    values.insert(kCategoryName, r.name);
    auto q = openQuery(QStringLiteral("select * from %1 where applicationID = :applicationID"
                                      " and ManagerNumber = :ManagerNumber and CategoryName = :CategoryName")
                           .arg(SYS_RMRC),
        values, operation, SYS_RMRC);
    // A null pointer marks a fixed category: its contents column is neither checked nor written,
    // and an existing row keeps what it holds there.
    TField* contents = r.fixed ? nullptr : &blobField(*q, QStringLiteral("CategoryCCF"), operation, SYS_RMRC);
    const bool update = sameKey(*q, r.managerNumber, { { kCategoryName, r.name } });
    if (update)
        q->Edit();
    else
        q->Append();
    postOrCancel(*q, [&] {
        if (!update) {
            q->FieldByName(kApplicationID).setAsString(TAbstractDataModule::getApplicationID());
            q->FieldByName(kManagerNumber).setAsInteger(r.managerNumber);
            q->FieldByName(kCategoryName).setAsString(r.name);
            q->FieldByName(QStringLiteral("CategoryTitle")).setAsString(r.title);
        }
        // For a category that is not fixed, null contents are stored as an empty container, which
        // replaces earlier contents instead of keeping them.
        if (contents) {
            if (r.contents)
                r.contents->storeToBlobField(contents);
            else
                TGConfigurationContainer().storeToBlobField(contents);
        }
        q->FieldByName(QStringLiteral("OwnerName")).setAsString(r.ownerName);
        setFlags(*q, r.system, r.isPublic, r.fixed, r.modified);
    });
}

// Inserts or updates one report row, header and definition together. As with categories, the title
// reaches the database on insert only.
void storeReportRow(const TReportRecord& r)
{
    const QString operation = QStringLiteral("TReport.storeToDatabase");
    checkNameLength(r.name);
    checkNameLength(r.title);
    // The raising read: contents without a type are refused before any row
    // is touched (the split itself reads the type with a default).
    TGConfigurationContainer empty;
    // Null contents are replaced by the empty container, which has no type and so meets the same
    // refusal in the next line. The container is declared outside because the pointer is used down
    // to the post.
    const TGConfigurationContainer* contents = r.contents ? r.contents : &empty;
    contents->currentGetString(RM::TypeCode);
    QVariantMap values = keyValues(r.managerNumber);
    values.insert(kCategoryName, r.categoryName);
    values.insert(kReportName, r.name);
    auto q = openQuery(QStringLiteral("select * from %1 where applicationID = :applicationID"
                                      " and ManagerNumber = :ManagerNumber and CategoryName = :CategoryName"
                                      " and ReportName = :ReportName")
                           .arg(SYS_RMRE),
        values, operation, SYS_RMRE);
    // Both calls are made for their check alone: the two columns must be there as BLOBs before the
    // row goes into edit.
    blobField(*q, kContentsCCF, operation, SYS_RMRE);
    blobField(*q, RM::ReportCCF, operation, SYS_RMRE);
    const bool update = sameKey(*q, r.managerNumber, { { kCategoryName, r.categoryName }, { kReportName, r.name } });
    if (update)
        q->Edit();
    else
        q->Append();
    postOrCancel(*q, [&] {
        if (!update) {
            q->FieldByName(kApplicationID).setAsString(TAbstractDataModule::getApplicationID());
            q->FieldByName(kManagerNumber).setAsInteger(r.managerNumber);
            q->FieldByName(kCategoryName).setAsString(r.categoryName);
            q->FieldByName(kReportName).setAsString(r.name);
            q->FieldByName(QStringLiteral("ReportTitle")).setAsString(r.title);
        }
        q->FieldByName(QStringLiteral("OwnerName")).setAsString(r.ownerName);
        // Runs inside the body, so a failure while the contents are written cancels the whole row,
        // key and title included.
        TDatabaseCreator::SetReportContentsToDataSet(contents, *q);
        setFlags(*q, r.system, r.isPublic, r.fixed, r.modified);
    });
}

// Answers whether the definition was read as well; false means contents holds the header only. The
// row must be positioned on the report, as no key is compared here.
bool loadReportContents(TCustomADODataSet& row, TGConfigurationContainer& contents, const QString& operation)
{
    TField& header = blobField(row, kContentsCCF, operation, SYS_RMRE);
    // A row without the definition column is a normal case, as openReportRow can leave it out. A
    // column that is present but not a BLOB still raises, and does so before contents is cleared.
    TField* definition = row.FindField(RM::ReportCCF) ? &blobField(row, RM::ReportCCF, operation, SYS_RMRE) : nullptr;
    contents.currentClear();
    contents.loadFromBlobField(&header);
    if (!definition)
        return false;
    // The header is loaded first and the definition then goes into the container obtained from
    // those contents, so the caller finds both in one place.
    TReportContents report(&contents);
    TGConfigurationContainer* target = report.reportCCF(true);
    target->loadFromBlobField(definition);
    return true;
}

std::unique_ptr<TADOQuery> openReportRow(int managerNumber, const QString& categoryName, const QString& reportName,
    bool withDefinition, const QString& operation)
{
    // No match gives an open but empty query, not an error, so the caller has to test for a row
    // before reading it.
    QVariantMap values = keyValues(managerNumber);
    values.insert(kCategoryName, categoryName);
    values.insert(kReportName, reportName);
    // The definition is selected only on request, which spares reading it for a plain header. The
    // choice carries through to loadReportContents, which returns true just when the column is in
    // the row.
    const QString columns = QStringLiteral("ApplicationID, ManagerNumber, CategoryName, ReportName, ReportTitle, "
                                           "ContentsCCF, OwnerName, GSystem, GPublic, GFixed, GModified")
        + (withDefinition ? QStringLiteral(", ReportCCF") : QString());
    return openQuery(QStringLiteral("select %1 from %2 where applicationID = :applicationID"
                                    " and ManagerNumber = :ManagerNumber and CategoryName = :CategoryName"
                                    " and ReportName = :ReportName")
                         .arg(columns, SYS_RMRE),
        values, operation, SYS_RMRE);
}

bool categoryRowExists(int managerNumber, const QString& categoryName)
{
    QVariantMap values = keyValues(managerNumber);
    values.insert(kCategoryName, categoryName);
    return exists(QStringLiteral("select CategoryName from %1 where applicationID = :applicationID"
                                 " and ManagerNumber = :ManagerNumber and CategoryName = :CategoryName")
                      .arg(SYS_RMRC),
        values, QStringLiteral("TReportCategory.categoryExistsInDB"), SYS_RMRC);
}

bool reportRowExists(int managerNumber, const QString& categoryName, const QString& reportName)
{
    // A report name counts within its category: the same name under two categories means two
    // different rows, so both names belong to the key.
    QVariantMap values = keyValues(managerNumber);
    values.insert(kCategoryName, categoryName);
    values.insert(kReportName, reportName);
    return exists(QStringLiteral("select ReportName from %1 where applicationID = :applicationID"
                                 " and ManagerNumber = :ManagerNumber and CategoryName = :CategoryName"
                                 " and ReportName = :ReportName")
                      .arg(SYS_RMRE),
        values, QStringLiteral("TReportCategory.reportExistsInDB"), SYS_RMRE);
}

bool anyReportRowOfCategory(int managerNumber, const QString& categoryName)
{
    // Same table as reportRowExists but without the report name, so one row of the category is
    // enough for true.
    QVariantMap values = keyValues(managerNumber);
    values.insert(kCategoryName, categoryName);
    return exists(QStringLiteral("select ReportName from %1 where applicationID = :applicationID"
                                 " and ManagerNumber = :ManagerNumber and CategoryName = :CategoryName")
                      .arg(SYS_RMRE),
        values, QStringLiteral("TReportCategory.anyReportInDB"), SYS_RMRE);
}

bool loadCategorySettings(
    const QString& userName, int managerNumber, const QString& categoryName, TGConfigurationContainer& settings)
{
    // Passing the address of categoryName selects the category's row; it is used only during the
    // call, so the reference may be to a temporary.
    return loadSettings(SYS_RMCS, userName, managerNumber, &categoryName, settings,
        QStringLiteral("TReportCategory.loadSettingsCCFFromDatabase"));
}

void storeCategorySettings(
    const QString& userName, int managerNumber, const QString& categoryName, const TGConfigurationContainer& settings)
{
    storeSettings(SYS_RMCS, userName, managerNumber, &categoryName, settings,
        QStringLiteral("TReportCategory.storeSettingsCCFToDatabase"));
}

bool loadManagerSettings(const QString& userName, int managerNumber, TGConfigurationContainer& settings)
{
    // The null category name leaves the key at application, user and manager number, so each user
    // has one set of settings for the whole manager.
    return loadSettings(
        SYS_RMCC, userName, managerNumber, nullptr, settings, QStringLiteral("TAbstractReportManagerForm.Create"));
}

void storeManagerSettings(const QString& userName, int managerNumber, const TGConfigurationContainer& settings)
{
    storeSettings(
        SYS_RMCC, userName, managerNumber, nullptr, settings, QStringLiteral("TAbstractReportManagerForm.Destroy"));
}

} // namespace ReportStore
