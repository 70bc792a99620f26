/*
 * Holds a report manager's categories and their reports in memory and moves them between database
 * rows, configuration containers and exchange files. A manager owns its categories and a category
 * owns its reports; constructors and destructors add and remove the entries in the owner's list,
 * so the lists follow the objects' lifetimes. The manager also keeps one current category and
 * report, with the order, filter and grouping settings built over their query, and printing reads
 * those settings. Opening a query for editing asks for field names without rows, while opening it
 * for print rebuilds the SQL with filter, ordering and user restriction. A report may be loaded as
 * a header alone, and its full contents must be read before it is copied, edited, exported or
 * stored.
 */
#include "reporting/ReportModel.h"
#include "reporting/ReportModelUtil.h"

#include "database/DBPlatform.h"
#include "database/DBSQLUtils.h"
#include "database/DBSecurity.h"
#include "database/DBSysConsts.h"
#include "database/DBUtils.h"
#include "database/SqlScanner.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/AAppMain.h"
#include "frame/ADModule.h"
#include "frame/BrwsrFlt.h"
#include "frame/OrdGrpSet.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "reporting/ReportContents.h"
#include "reporting/ReportExchange.h"
#include "reporting/ReportExporter.h"
#include "reporting/ReportStore.h"
#include "scripting/ScriptManager.h"

#include <QCoreApplication>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

using namespace ReportModelUtil;

namespace {

const QString kRightCategories = QStringLiteral("Create_edit_delete_report_manager_categories");
const QString kRightPublishCategories = QStringLiteral("Publish_report_manager_categories");

// The static lives inside the function so that it is built on first use, whatever order the
// program's other static objects start in. It stays empty until SetReportManagerDialogs fills it.
std::shared_ptr<IReportManagerDialogs>& dialogsSlot()
{
    static std::shared_ptr<IReportManagerDialogs> d;
    return d;
}

// A long report run keeps the window answering, but only the window thread
// may let its events run.
void letEventsRun(TCustomADODataSet&)
{
    // The instance test comes first because thread() is called through that pointer. In a process
    // without an application object scrolling simply goes on.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

// Builds the query for an item that brings none of its own. The caller owns the result and keeps a
// plain pointer beside it. No SQL is set here; openForFields or openQueryForPrint supplies the
// text just before opening.
std::unique_ptr<TADOQuery> makeReportQuery()
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(module().Connection.get());
    q->LockType = ltReadOnly;
    q->CursorLocation = clUseClient;
    // With parameter checking on, a colon in the user's SQL would be taken for a parameter when
    // the text is assigned. Variables are put into the text by ApplyCCFParamsToSQLList instead.
    q->setParamCheck(false);
    // ADO counts this in seconds, so a report statement may run for 900 / 60 = 15 minutes before
    // it is given up.
    q->CommandTimeout = 900;
    q->AfterScroll = letEventsRun;
    return q;
}

// The safe form of a user's query: one SELECT, nothing after it.
bool acceptableQuery(const QString& sql)
{
    return IsSingleSelectStatement(sql);
}

const QString kNotSingleSelect = QStringLiteral("Dotaz musí být jediný příkaz SELECT.");

// Opens the query without rows for its field list; errors are shown with
// the owner's text and leave the query closed.
void openForFields(TADOQuery& query, const QString& text, bool keepFields, TGConfigurationContainer* variables,
    const QString& failureText)
{
    // Nothing is raised to the caller from the try block: a failure ends as a message and a closed
    // query. Callers that need the fields must therefore test Active() afterwards.
    TWaitCursor wait;
    // An item without SQL is a normal state, for example a new category, so it ends quietly with
    // the query untouched.
    if (text.isEmpty())
        return;
    try {
        // Thrown inside the try block on purpose, so that a refused text reaches the user through
        // the same message as an error from the server.
        if (!acceptableQuery(text))
            throw TReportManagerException(kNotSingleSelect);
        TAbstractDataModule& dm = module();
        QStringList sql = text.split(QLatin1Char('\n'));
        // Sorting is pointless for a result without rows, so the ORDER BY goes before the text is
        // adapted to the database and the variables are filled in.
        DeleteOrderByClauseInSQL(sql);
        ReplaceConcatOperatorInList(dm.getDatabaseType(), sql);
        ApplyCCFParamsToSQLList(dm.Connection.get(), variables, sql, true);
        // The condition is false for every row, so the server describes the columns without
        // sending data.
        AppendToWherePartOfSQLSelectClause(sql, QStringLiteral("(0=1)"));
        query.Close();
        query.SQL().setText(sql.join(QLatin1Char('\n')));
        // A fixed item's query may arrive with fields already set up, and these are kept. With
        // keepFields true and 5 fields the block is skipped; with keepFields true and 0 fields, or
        // with keepFields false, the fields are made anew from the SQL.
        if (!(keepFields && query.FieldCount() > 0)) {
            while (query.FieldCount() > 0)
                query.RemoveField(query.Fields()[0]);
            // The fields have to exist before Open. A data set opened without persistent fields
            // makes temporary ones, which vanish again when it closes.
            dm.createPersistentFields(query, true);
        }
        query.Open();
    } catch (const std::exception& e) {
        // An error can come after the data set has become active, so it is closed here to keep the
        // promise that a failed query is left closed.
        if (query.Active())
            query.Close();
        ErrorMsg(failureText + QStringLiteral("\r\n") + ExceptionMessage(e));
    }
}

// The renaming input box until a usable title, or an empty one for none.
QString askNewTitle(const QString& caption, const QString& prompt, const QString& current, const QString& currentName,
    const QString& emptyText, const std::function<QString(const QString&)>& takenText)
{
    // Declared outside the loop so that a rejected entry is offered again for correction instead
    // of the old title.
    QString title = current;
    for (;;) {
        if (!Input(nullptr, caption, prompt + QLatin1Char(':'), ReportManagerNameLength, title))
            return {};
        const QString name = titleToName(title);
        // The derived names are compared, not the titles. An entry that differs from the old title
        // but yields the same name counts as no change and returns empty, just as Cancel does, so
        // callers cannot tell the two apart.
        if (name == currentName)
            return {};
        // A title can contain characters and still give an empty name. The name is the database
        // key, so the derived value is tested rather than the typed text.
        if (name.isEmpty()) {
            ErrorMsg(emptyText);
            continue;
        }
        // The callback returns the message to show, or an empty string when the title is free.
        // That lets categories and reports share this loop with their own duplicate checks.
        if (const QString taken = takenText(title); !taken.isEmpty()) {
            ErrorMsg(taken + QLatin1Char('\r') + QStringLiteral("Zadejte jiný název."));
            continue;
        }
        return title;
    }
}

// Letters are added in the fixed order M, S, P, F. A modified public item that is neither system
// nor fixed gives "MP"; an item with no flag gives an empty string, and then the label shows no
// attribute part.
QString attributesOf(bool modified, bool system, bool isPublic, bool fixed)
{
    QString a;
    if (modified)
        a += QLatin1Char('M');
    if (system)
        a += QLatin1Char('S');
    if (isPublic)
        a += QLatin1Char('P');
    if (fixed)
        a += QLatin1Char('F');
    return a;
}

// The map keys have to equal the parameter names in the statements that use them. The map takes
// the category name as it is at the time of the call, so a rename must build it before the member
// changes.
QVariantMap categoryKey(const TReportCategory& c)
{
    return { { QStringLiteral("applicationID"), TAbstractDataModule::getApplicationID() },
        { QStringLiteral("ManagerNumber"), c.managerNumber() }, { QStringLiteral("CategoryName"), c.categoryName } };
}

} // namespace

// ---------------------------------------------------------------- helpers

IReportManagerDialogs::~IReportManagerDialogs() = default;

// The slot shares ownership, so the dialogs stay alive while they are set here. Setting new ones
// gives up this share of the previous object, and pointers got earlier from ReportManagerDialogs
// must not be used after that.
void SetReportManagerDialogs(std::shared_ptr<IReportManagerDialogs> dialogs)
{
    dialogsSlot() = std::move(dialogs);
}

// The pointer is borrowed and is null until dialogs have been set. The edit methods treat null
// like a cancelled dialog and return false.
IReportManagerDialogs* ReportManagerDialogs()
{
    return dialogsSlot().get();
}

// Builds the text shown for a category or report. With extended info a title "Sales", owner
// "user1", a change time and attributes "MP" become "Sales  <user1> <date 08:05> <MP>". An empty
// part is left out with its brackets, and so is the built-in owner kOwner.
QString ReportManagerDisplayLabel(
    const QString& title, bool extendedInfo, const QString& owner, TDateTime lastChange, const QString& attributes)
{
    QString label = title;
    if (!extendedInfo)
        return label;
    if (!owner.isEmpty() && owner != kOwner)
        label += QStringLiteral("  <") + owner + QLatin1Char('>');
    // Zero stands for no recorded change time. In the format, "nn" means minutes, since "mm" would
    // be read as the month.
    if (lastChange != 0)
        label += QStringLiteral(" <") + DateToStr(lastChange) + QLatin1Char(' ')
            + FormatDateTime(QStringLiteral("hh:nn"), lastChange) + QLatin1Char('>');
    if (!attributes.isEmpty())
        label += QStringLiteral(" <") + attributes + QLatin1Char('>');
    return label;
}

// Pairs a class name with a factory. TReport::made calls the factory, so a caller can pass another
// report class and have the loaders build objects of that class.
TReportClass ReportClassOf()
{
    return { QStringLiteral("TReport"), [] { return std::make_unique<TReport>(); } };
}

// ---------------------------------------------------------------- manager

TReportManager::TReportManager(int _managerNumber, TReportClass _reportClass, TGConfigurationContainer* _ccf)
    : FManagerNumber(_managerNumber)
    , FReportClass(std::move(_reportClass))
    , m_ccf(_ccf)
{
}

// The settings of the current category are stored first, while the category still exists. The
// current pointers are then cleared before the categories are deleted, so remove() finds nothing
// current to unset.
TReportManager::~TReportManager()
{
    if (FCurrentCategory) {
        try {
            FCurrentCategory->storeSettingsCCFToDatabase();
        } catch (const std::exception& e) {
            // A destructor cannot raise; the settings are lost, not the window.
            qWarning("%s", qUtf8Printable(ExceptionMessage(e)));
        }
    }
    // The settings objects were built over the query of the current category or report. They must
    // go before the deletions below destroy that query.
    freeCurrentSettings();
    FCurrentCategory = nullptr;
    FCurrentReport = nullptr;
    // Each category leaves the list as it goes.
    while (!m_categories.empty())
        delete m_categories.back();
}

// Must run whenever the current category or report changes or is about to disappear, because the
// three objects were given a query that belongs to one of them.
void TReportManager::freeCurrentSettings()
{
    FCurrentOrderSettings.reset();
    FCurrentFilterSettings.reset();
    FCurrentGoupingSettings.reset();
}

// Reached from the destructor of a report through its category. At that moment the report's own
// query still exists, so settings built over it can be released in good order. The category stays
// current, but without settings until setCurrentCategoyAndReport runs again.
void TReportManager::forgetReport(TReport* report)
{
    if (report != FCurrentReport)
        return;
    FCurrentReport = nullptr;
    freeCurrentSettings();
}

// Selects what the print query will be filtered and ordered by. The ownership check comes before
// anything is stored or replaced, so a report from another category leaves the previous selection
// as it was.
void TReportManager::setCurrentCategoyAndReport(TReportCategory* _currentCategory, TReport* _currentReport)
{
    if (_currentReport && _currentReport->ownerCategory() != _currentCategory)
        refuse(QStringLiteral("Aktuálně nastavovaná sestava musí patřit do aktuální kategorie!"));
    // The outgoing category is saved before the pointers move. If storing raises, the old
    // selection is still complete. This also happens when the same category is selected again, for
    // instance with another report.
    if (FCurrentCategory)
        FCurrentCategory->storeSettingsCCFToDatabase();
    FCurrentCategory = _currentCategory;
    FCurrentReport = _currentReport;
    freeCurrentSettings();
    if (!_currentCategory)
        return;
    const TCategorySettings settings(_currentCategory->settingsCCF());
    // Grouping settings exist for columnal reports alone. For other types the grouping pointer
    // stays null, and currentSettingList turns that into an empty list.
    const bool columnal = _currentReport && _currentReport->typeCode().compare(RM::Columnal, Qt::CaseInsensitive) == 0;
    if (_currentReport && _currentReport->useOwnSQLText()) {
        const QString name = _currentReport->reportName;
        // The settings objects below are built over the report's query, so it is made here if the
        // report has none yet. For a fixed report this call does nothing and the query given at
        // its creation is used.
        _currentReport->CreateQuery();
        TADOQuery* q = _currentReport->query();
        // Settings of a report with its own SQL are looked up by the report's name, because its
        // columns need not match those of the category. Reports that use the category's SQL share
        // the category's settings, as set up further down.
        FCurrentOrderSettings = std::make_unique<TOrderAndGroupingSettings>(settings.reportOrderSettings(name), q);
        FCurrentFilterSettings = std::make_unique<TBrowserFilter>(
            SYS_RMRF, FManagerNumber, _currentCategory->categoryName, q, settings.reportFilterSettings(name), name);
        if (columnal)
            FCurrentGoupingSettings
                = std::make_unique<TOrderAndGroupingSettings>(settings.reportGroupingSettings(name), q);
        return;
    }
    TADOQuery* q = _currentCategory->query();
    FCurrentOrderSettings = std::make_unique<TOrderAndGroupingSettings>(settings.orderSettings(), q);
    FCurrentFilterSettings = std::make_unique<TBrowserFilter>(
        SYS_RMCF, FManagerNumber, _currentCategory->categoryName, q, settings.filterSettings());
    if (columnal)
        FCurrentGoupingSettings = std::make_unique<TOrderAndGroupingSettings>(settings.groupingSettings(), q);
}

// Used when a category is being removed. Storing at that point would write settings back for a
// category that may just have been deleted from the database.
void TReportManager::unsetCurrentCategoryWithoutStoringSettings()
{
    FCurrentCategory = nullptr;
    FCurrentReport = nullptr;
    freeCurrentSettings();
}

// Hands the current selection to the report as variables. Five values are written even when there
// is no category or no setting; they are then empty, so a container used again does not keep the
// texts of an earlier report.
void TReportManager::addReportSpecificVariables(TGConfigurationContainer* _reportVariablesCCF) const
{
    if (!_reportVariablesCCF)
        return;
    QString filterName, filter, orderingName, ordering;
    QString categoryName;
    if (FCurrentCategory) {
        categoryName = FCurrentCategory->categoryName;
        if (FCurrentFilterSettings) {
            filterName = FCurrentFilterSettings->GetActualFilter();
            filter = FCurrentFilterSettings->GetQueryFilter(filterName, _reportVariablesCCF);
            // Each line-break character becomes one blank, so the filter fits on one line. A text
            // "A = 1\r\nand B = 2" ends up with two blanks before "and", which SQL ignores.
            filter.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        if (FCurrentOrderSettings) {
            orderingName = FCurrentOrderSettings->getCurrentSetting();
            FCurrentOrderSettings->loadOrderSettingFromCCF(orderingName, ordering);
        }
    }
    _reportVariablesCCF->currentSetString(QStringLiteral("CATEGORY_NAME"), categoryName, true);
    _reportVariablesCCF->currentSetString(QStringLiteral("FILTER_NAME"), filterName, true);
    _reportVariablesCCF->currentSetString(QStringLiteral("FILTER"), filter, true);
    _reportVariablesCCF->currentSetString(QStringLiteral("ORDERING_NAME"), orderingName, true);
    _reportVariablesCCF->currentSetString(QStringLiteral("ORDERING"), ordering, true);
}

std::unique_ptr<TReportManager> TReportManager::CreateCustom(
    int _managerNumber, TReportClass _reportClass, TGConfigurationContainer* _ccf)
{
    return std::make_unique<TReportManager>(_managerNumber, std::move(_reportClass), _ccf);
}

// Takes the category out of the list without deleting it; it is the category's destructor that
// calls this. A current category is unset first, so its settings objects are released while its
// query still exists.
void TReportManager::remove(TReportCategory* category)
{
    if (category == FCurrentCategory)
        unsetCurrentCategoryWithoutStoringSettings();
    m_categories.erase(std::remove(m_categories.begin(), m_categories.end(), category), m_categories.end());
}

// Exact, case-sensitive search among the categories held in memory. Null means not loaded here,
// not absent from the database; renameDialog therefore asks categoryExistsInDB as well.
TReportCategory* TReportManager::findCategoryByName(const QString& name) const
{
    for (TReportCategory* c : m_categories)
        if (c->categoryName == name)
            return c;
    return nullptr;
}

TReportCategory* TReportManager::findCategoryByTitle(const QString& title) const
{
    for (TReportCategory* c : m_categories)
        if (c->categoryTitle == title)
            return c;
    return nullptr;
}

bool TReportManager::categoryExistsInDB(const QString& categoryName) const
{
    return ReportStore::categoryRowExists(FManagerNumber, categoryName);
}

// The title is assigned only when a row is found; otherwise the caller's variable keeps its value.
bool TReportManager::categoryExistsInDB(const QString& categoryName, QString& categoryTitle) const
{
    TADOQuery q;
    q.setConnection(module().Connection.get());
    q.SQL().setText(QStringLiteral("select CategoryTitle from %1 where applicationID = :applicationID and "
                                   "ManagerNumber = :ManagerNumber and CategoryName = :CategoryName")
                        .arg(SYS_RMRC));
    // ParamByName can find these because assigning the text above created the parameters from its
    // colon names. The text must stay ahead of these lines.
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = TAbstractDataModule::getApplicationID();
    q.Parameters().ParamByName(QStringLiteral("ManagerNumber")).Value = FManagerNumber;
    q.Parameters().ParamByName(QStringLiteral("CategoryName")).Value = categoryName;
    q.Open();
    if (q.IsEmpty())
        return false;
    categoryTitle = keyText(q, QStringLiteral("CategoryTitle"));
    return true;
}

// ---------------------------------------------------------------- category or report

TReportManagerItem::TReportManagerItem()
    : FContentsCCF(TGConfigurationContainer::Create())
{
}

TReportManagerItem::~TReportManagerItem() = default;

// Description, SQL text and the two times live inside the contents container, not in members. A
// short-lived TItemContents reads or writes them there, so they travel along whenever the
// container is copied, stored or exported.
QString TReportManagerItem::description() const
{
    return TItemContents(FContentsCCF.get()).description();
}
void TReportManagerItem::setDescription(const QString& value)
{
    TItemContents(FContentsCCF.get()).setDescription(value);
}
QString TReportManagerItem::originalSQLText() const
{
    return TItemContents(FContentsCCF.get()).originalSQLText();
}
void TReportManagerItem::setOriginalSQLText(const QString& value)
{
    TItemContents(FContentsCCF.get()).setOriginalSQLText(value);
}
TDateTime TReportManagerItem::createDateTime() const
{
    return TItemContents(FContentsCCF.get()).createDateTime();
}
void TReportManagerItem::setCreateDateTime(TDateTime value)
{
    TItemContents(FContentsCCF.get()).setCreateDateTime(value);
}
TDateTime TReportManagerItem::lastChangeDateTime() const
{
    return TItemContents(FContentsCCF.get()).lastChangeDateTime();
}
void TReportManagerItem::setLastChangeDateTime(TDateTime value)
{
    TItemContents(FContentsCCF.get()).setLastChangeDateTime(value);
}
TGConfigurationContainer* TReportManagerItem::filterPanelCCF() const
{
    return TItemContents(FContentsCCF.get()).filterPanelCCF();
}

// A panel is visible unless the container says otherwise. A missing container or a missing entry
// for the panel both give true, so a panel added later shows up in items stored before it existed.
bool TReportManagerItem::storedFilterPanelVisibility(const QString& _filterPanel) const
{
    const TGConfigurationContainer* pv = ChildContainerOf(ChildContainerOf(FContentsCCF.get(), RM::FPanelCCF), RM::PV);
    return pv ? pv->currentGetBooleanDefault(_filterPanel, true) : true;
}

// ---------------------------------------------------------------- category

TReportCategory::TReportCategory(TReportManager* owner)
    : FOwnerReportManager(owner)
{
    // The manager's list holds the category from here on, before it has a name or contents. The
    // factories below must therefore delete it when a later step fails, and must check the owner
    // before calling this constructor.
    owner->add(this);
}

// Deletes the reports while the category and its manager can still be reached, since each report's
// destructor calls back into remove(). Only the memory objects go; the database rows stay.
TReportCategory::~TReportCategory()
{
    while (!m_reports.empty())
        delete m_reports.back();
    FOwnerReportManager->remove(this);
}

// Evaluated as the argument of the constructor, so a missing manager is refused before the
// constructor follows the pointer.
TReportManager* TReportCategory::checkedOwner(TReportManager* owner)
{
    if (!owner)
        refuse(QStringLiteral("Chybný typ parametru: _ownerReportManager"));
    return owner;
}

// The manager is told first, so it drops the report as current along with any settings built over
// its query. The report itself is not deleted here, because its own destructor makes this call.
void TReportCategory::remove(TReport* report)
{
    FOwnerReportManager->forgetReport(report);
    m_reports.erase(std::remove(m_reports.begin(), m_reports.end(), report), m_reports.end());
}

// FQuery is the pointer the rest of the code uses; m_ownQuery holds the ownership. For a fixed
// category FQuery points to the caller's query instead and m_ownQuery is not filled.
void TReportCategory::makeOwnQuery()
{
    m_ownQuery = makeReportQuery();
    FQuery = m_ownQuery.get();
}

QString TReportCategory::titleToName(const QString& _title)
{
    // The leading colons matter: without them the name would find this method again and it would
    // call itself without end.
    return ::titleToName(_title);
}

TReportCategory* TReportCategory::CreateCustom(TReportManager* _ownerReportManager, bool _fixed, bool _isSystem,
    const QString& _categoryName, const QString& _categoryTitle, const QString& _ownerName, bool _isPublic,
    TADOQuery* _query, const QString& _SQLText)
{
    // A fixed category is described by the program: its flags come from here and its row supplies
    // just the public flag. A category that is not fixed takes the caller's values and gets its
    // own query, and nothing is written until storeToDatabase is called.
    auto* c = new TReportCategory(checkedOwner(_ownerReportManager));
    try {
        c->categoryName = _categoryName;
        c->categoryTitle = _categoryTitle;
        c->fixed = _fixed;
        TCategoryContents(c->contentsCCF()).markAsCategory();
        if (_fixed) {
            c->ownerName = kOwner;
            c->isSystem = true;
            c->modified = false;
            // The query remains the caller's property and is not deleted with the category. It has
            // to outlive the category, or at least any use of its query.
            c->FQuery = _query;
            if (_query) {
                _query->setParamCheck(false);
                c->setOriginalSQLText(_query->SQL().Text());
            }
            // The inner block ends the lookup query before storeToDatabase may write to the same
            // table.
            bool stored = false;
            {
                TADOQuery q;
                q.setConnection(module().Connection.get());
                q.SQL().setText(QStringLiteral("select GPublic from %1 where applicationID = :applicationID and "
                                               "ManagerNumber = :ManagerNumber and CategoryName = :CategoryName")
                                    .arg(SYS_RMRC));
                const QVariantMap key = categoryKey(*c);
                for (auto it = key.begin(); it != key.end(); ++it)
                    q.Parameters().ParamByName(it.key()).Value = it.value();
                q.Open();
                if (!q.IsEmpty()) {
                    stored = true;
                    c->isPublic = q.FieldByName(QStringLiteral("GPublic")).AsBoolean();
                }
            }
            // On its first appearance a fixed category gets a row of its own. ChangePublicStatus
            // updates that row, so the flag has somewhere to be kept; later runs read it back
            // above.
            if (!stored)
                c->storeToDatabase();
        } else {
            c->ownerName = _ownerName;
            c->isSystem = _isSystem;
            c->isPublic = _isPublic;
            c->modified = true;
            c->setOriginalSQLText(_SQLText);
            c->makeOwnQuery();
        }
    } catch (...) {
        // Deleting the half-built category also takes it out of the manager's list through its
        // destructor, so the caller sees either a complete category or none.
        delete c;
        throw;
    }
    return c;
}

TReportCategory* TReportCategory::CreateAsCopy(TReportManager* _ownerReportManager, TReportCategory* _patternCategory,
    const QString& _categoryName, const QString& _categoryTitle, const QString& _ownerName)
{
    // Copies the contents, such as description and SQL text, but not the reports or the system,
    // public and fixed flags of the pattern. Without a pattern the result is an empty category. It
    // is not stored here.
    auto* c = new TReportCategory(checkedOwner(_ownerReportManager));
    if (_patternCategory)
        _patternCategory->contentsCCF()->currentCopyTo(c->contentsCCF(), true);
    // Repeated after the copy because the contents come from elsewhere and must carry the mark of
    // a category whatever the pattern held.
    TCategoryContents(c->contentsCCF()).markAsCategory();
    c->categoryName = _categoryName;
    c->categoryTitle = _categoryTitle;
    c->ownerName = _ownerName;
    c->modified = true;
    c->makeOwnQuery();
    return c;
}

TReportCategory* TReportCategory::LoadFromDataSetRecord(
    TReportManager* _ownerReportManager, TCustomADODataSet& _dataSet)
{
    // Expects the data set to stand on the wanted row, reads it and does not move it. The new
    // category belongs to the manager; its reports are not loaded here.
    auto* c = new TReportCategory(checkedOwner(_ownerReportManager));
    try {
        // FindField gives null for a missing column, where FieldByName would raise its own error.
        // A missing column and one of the wrong type thus end in the same message.
        TField* contents = _dataSet.FindField(QStringLiteral("CategoryCCF"));
        if (!contents || !contents->IsBlob())
            refuse(MethodErrorText(QStringLiteral("TReportCategory.loadFromDataSetRecord")) + QLatin1Char(' ')
                + Format(QStringLiteral("Pole: \"%s\", v tabulce: \"%s\", není typu BLOB!"),
                    { QStringLiteral("CategoryCCF"), SYS_RMRC }));
        c->contentsCCF()->loadFromBlobField(contents);
        TCategoryContents(c->contentsCCF()).markAsCategory();
        c->categoryName = keyText(_dataSet, QStringLiteral("CategoryName"));
        c->categoryTitle = keyText(_dataSet, QStringLiteral("CategoryTitle"));
        // A row without a title would show as a blank line, so the name stands in for it.
        if (c->categoryTitle.isEmpty())
            c->categoryTitle = c->categoryName;
        c->ownerName = keyText(_dataSet, QStringLiteral("OwnerName"));
        c->isSystem = _dataSet.FieldByName(QStringLiteral("GSystem")).AsBoolean();
        c->isPublic = _dataSet.FieldByName(QStringLiteral("GPublic")).AsBoolean();
        c->modified = _dataSet.FieldByName(QStringLiteral("GModified")).AsBoolean();
        c->makeOwnQuery();
    } catch (...) {
        delete c;
        throw;
    }
    return c;
}

TReportCategory* TReportCategory::LoadFromCCF(TReportManager* _ownerReportManager, const QString& _categoryName,
    const QString& _categoryTitle, const QString& _ownerName, const TGConfigurationContainer* _contentsCCF,
    const TReportClass& reportclass)
{
    checkedOwner(_ownerReportManager);
    // Read whole before anything is added, so that a refused container
    // leaves the manager's list as it was.
    TGContainerPtr contents;
    // Holds the report containers until the category exists. Each pair is a title and the
    // contents; the report's name is worked out from the title later.
    std::vector<std::pair<QString, TGContainerPtr>> reports;
    // A null container is treated as an unknown kind, so it takes the default branch and is
    // refused like any other wrong content.
    switch (_contentsCCF ? ReportExchange::classify(*_contentsCCF) : ReportExchange::TImportKind::Unknown) {
    case ReportExchange::TImportKind::Category:
        contents = _contentsCCF->clone();
        break;
    case ReportExchange::TImportKind::CategoryAndReports: {
        ReportExchange::TCategoryFile file = ReportExchange::readCategoryFile(*_contentsCCF);
        contents = std::move(file.category);
        reports = std::move(file.reports);
        break;
    }
    default:
        refuse(MethodErrorText(QStringLiteral("TReportCategory.loadFromCCF")) + QLatin1Char('\r')
            + QStringLiteral("Předaný konfigurační kontejner není obsahem kategorie!"));
    }
    auto* c = new TReportCategory(_ownerReportManager);
    try {
        c->FContentsCCF = std::move(contents);
        TCategoryContents(c->contentsCCF()).markAsCategory();
        c->categoryName = _categoryName;
        c->categoryTitle = _categoryTitle;
        c->ownerName = _ownerName;
        c->modified = true;
        c->makeOwnQuery();
        // The reports join the category as they are made and take over its owner name. If one is
        // refused, the catch block deletes the category and with it the reports already loaded.
        for (const auto& [title, report] : reports)
            TReport::LoadFromCCF(reportclass, c, ::titleToName(title), title, c->ownerName, report.get());
    } catch (...) {
        delete c;
        throw;
    }
    return c;
}

// Settings are read on first use, since many categories are listed without being opened. The
// container is created before the load so that the load fills this one. The result is owned by the
// category.
TGConfigurationContainer* TReportCategory::settingsCCF()
{
    if (!FSettingsCCF) {
        FSettingsCCF = TGConfigurationContainer::Create();
        loadSettingsCCFFromDatabase();
    }
    return FSettingsCCF.get();
}

bool TReportCategory::printOnlySums()
{
    return TCategorySettings(settingsCCF()).printOnlySums();
}
// Changes the container in memory. The value reaches the database when storeSettingsCCFToDatabase
// next runs, for example when the manager selects another category.
void TReportCategory::setPrintOnlySums(bool value)
{
    TCategorySettings(settingsCCF()).setPrintOnlySums(value);
}

QString TReportCategory::getDisplayLabel(bool _extendedInfo) const
{
    return ReportManagerDisplayLabel(
        categoryTitle, _extendedInfo, ownerName, lastChangeDateTime(), getCategoryAttributes());
}

QString TReportCategory::getCategoryAttributes() const
{
    return attributesOf(modified, isSystem, isPublic, fixed);
}

// Settings are kept for the current user, so two users can order and filter the same category
// differently. An existing container is filled again rather than replaced.
void TReportCategory::loadSettingsCCFFromDatabase()
{
    TWaitCursor wait;
    if (!FSettingsCCF)
        FSettingsCCF = TGConfigurationContainer::Create();
    ReportStore::loadCategorySettings(currentUser(), managerNumber(), categoryName, *FSettingsCCF);
}

void TReportCategory::storeSettingsCCFToDatabase()
{
    TWaitCursor wait;
    // Going through settingsCCF() loads settings that were not read yet. Storing an unopened
    // category thus writes back what the database held instead of an empty container.
    ReportStore::storeCategorySettings(currentUser(), managerNumber(), categoryName, *settingsCCF());
}

// An active query is left as it is, even when the SQL text has changed since. Close it first if
// the fields have to follow a new text.
void TReportCategory::openQueryForEdit(TGConfigurationContainer* _reportVariablesCCF)
{
    if (!FQuery || FQuery->Active())
        return;
    openForFields(*FQuery, originalSQLText(), fixed, _reportVariablesCCF,
        Format(QStringLiteral("Daný SQL dotaz u kategorie: \"%s\" je chybný!"), { categoryName }));
}

void TReportCategory::storeToDatabase()
{
    TWaitCursor wait;
    TCategoryRecord r;
    r.managerNumber = managerNumber();
    r.name = categoryName;
    r.title = categoryTitle;
    r.ownerName = ownerName;
    r.system = isSystem;
    r.isPublic = isPublic;
    r.fixed = fixed;
    r.modified = modified;
    // The record borrows the container for the duration of the store call; ownership stays with
    // the category.
    r.contents = FContentsCCF.get();
    ReportStore::storeCategoryRow(r);
}

void TReportCategory::storeReportsToDatabase()
{
    // Runs over a copy of the list, so the loop does not depend on the list staying unchanged
    // while reports are stored. A report with just its header loaded refuses to be stored; that
    // ends the loop, with the earlier reports already written.
    for (TReport* r : std::vector<TReport*>(m_reports))
        r->storeToDatabase();
}

// Each container in the source is taken as a report whose entry name is its title; plain values
// between them are skipped. A container that is not a report is refused, and the reports loaded
// before it stay in the category.
void TReportCategory::loadReportsFromCCF(const TGConfigurationContainer* _sourceCCF, const TReportClass& reportclass)
{
    if (!_sourceCCF)
        return;
    for (qint32 i = 0; i < _sourceCCF->currentCount(); ++i) {
        const TGConfigurationContainer* element = _sourceCCF->currentItems(i);
        if (!element->isContainer())
            continue;
        const QString title = _sourceCCF->currentNames(i);
        TReport::LoadFromCCF(reportclass, this, ::titleToName(title), title, ownerName, element);
    }
}

// Adds to the destination without clearing it, unlike saveToCCF. A report is written to its own
// node first, so one that refuses to be saved leaves no half-filled entry behind.
void TReportCategory::saveReportsToCCF(TGConfigurationContainer* _destinationCCF)
{
    for (TReport* r : m_reports) {
        TGContainerPtr node = TGConfigurationContainer::Create();
        r->saveToCCF(node.get());
        _destinationCCF->currentAddItem(r->ReportTitle, std::move(node));
    }
}

// Writes one of two forms, and the old content of the destination is lost in both. Without reports
// it is the bare category contents with their type mark; with reports it is the layout of an
// exchange file.
void TReportCategory::saveToCCF(TGConfigurationContainer* _destinationCCF, bool savereports)
{
    _destinationCCF->currentClear();
    if (!savereports) {
        FContentsCCF->currentCopyTo(_destinationCCF, true);
        _destinationCCF->currentSetString(RM::ContainerType, RM::CategoryContainer, true);
        return;
    }
    // These smart pointers keep the report containers alive while the list below holds plain
    // pointers to them. Growth of the vector moves the smart pointers, not the containers, so the
    // plain pointers stay valid. The vector must live until the file content is built.
    std::vector<TGContainerPtr> contents;
    QList<ReportExchange::TExchangeReport> reports;
    for (TReport* r : m_reports) {
        contents.push_back(TGConfigurationContainer::Create());
        r->saveToCCF(contents.back().get());
        reports.append({ r->ReportTitle, contents.back().get() });
    }
    TGContainerPtr file
        = ReportExchange::categoryFileContent(*FContentsCCF, managerNumber(), categoryTitle, categoryName, reports);
    file->currentCopyTo(_destinationCCF, true);
}

void TReportCategory::saveToFile(const QString& _destinationDirectory)
{
    if (fixed)
        refuse(QStringLiteral("Pevnou (systémem definovanou) kategorii nelze uložit do souboru!"));
    const QString fileName
        = ReportExchange::exchangeFileName(_destinationDirectory, categoryTitle, ReportExchange::CategoryExtension);
    TGContainerPtr file = TGConfigurationContainer::Create();
    {
        TWaitCursor wait;
        // Builds the whole content before the file is written. A fixed report in the category
        // refuses to be saved, and in that case no file is written.
        saveToCCF(file.get(), true);
    }
    TWaitCursor wait;
    ReportExchange::saveExchangeFile(fileName, *file);
}

// Relies on the tree being filled with the category's address as a void pointer under Qt::UserRole
// in column 0. Nodes at every depth are visited. Null means there is no tree or no such node.
QTreeWidgetItem* TReportCategory::findTreeNode(QTreeWidget* _treeView) const
{
    if (!_treeView)
        return nullptr;
    for (QTreeWidgetItemIterator it(_treeView); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<void*>() == static_cast<const void*>(this))
            return *it;
    return nullptr;
}

TReport* TReportCategory::findReportByName(const QString& nameOfReport) const
{
    for (TReport* r : m_reports)
        if (r->reportName == nameOfReport)
            return r;
    return nullptr;
}

bool TReportCategory::reportExistsInDB(const QString& nameOfReport) const
{
    return ReportStore::reportRowExists(managerNumber(), categoryName, nameOfReport);
}

// The shorter overloads pass a throwaway variable for the value their caller does not want, and
// the three-argument one does the work.
bool TReportCategory::reportExistsInDB(const QString& nameOfReport, TDateTime& _lastChangeDateTime) const
{
    bool isPublic = false;
    return reportExistsInDB(nameOfReport, _lastChangeDateTime, isPublic);
}

bool TReportCategory::reportExistsInDB(const QString& nameOfReport, bool& _isPublic) const
{
    TDateTime last = 0;
    return reportExistsInDB(nameOfReport, last, _isPublic);
}

bool TReportCategory::reportExistsInDB(
    const QString& nameOfReport, TDateTime& _lastChangeDateTime, bool& _isPublic) const
{
    auto row = ReportStore::openReportRow(
        managerNumber(), categoryName, nameOfReport, false, QStringLiteral("TReportCategory.reportExistsInDB"));
    // Both results are reset before the row is tested, so after a false return they hold zero and
    // false and not the caller's old values.
    _lastChangeDateTime = 0;
    _isPublic = false;
    if (row->IsEmpty())
        return false;
    // The last change time is not a column here but part of the contents, so these are loaded into
    // a temporary container just to read it. No report object is created.
    TGContainerPtr header = TGConfigurationContainer::Create();
    ReportStore::loadReportContents(*row, *header, QStringLiteral("TReportCategory.reportExistsInDB"));
    _lastChangeDateTime = TReportContents(header.get()).lastChangeDateTime();
    _isPublic = row->FieldByName(QStringLiteral("GPublic")).AsInteger() == 1;
    return true;
}

bool TReportCategory::anyReportInDB() const
{
    return ReportStore::anyReportRowOfCategory(managerNumber(), categoryName);
}

bool TReportCategory::getFilterPanelVisibility(const QString& _filterPanel) const
{
    return storedFilterPanelVisibility(_filterPanel);
}

// The right is checked before the dialog appears. The dialog works on this category directly, so
// by the time it reports acceptance the new values are in memory, and what remains is to stamp the
// times and store.
bool TReportCategory::editDialog(TGConfigurationContainer* _reportVariablesCCF, bool _new)
{
    if (!hasRight(kRightCategories))
        refuse(QStringLiteral("Nemáte právo editovat kategorie!"));
    IReportManagerDialogs* d = ReportManagerDialogs();
    if (!d || !d->editCategorySQL(*this, _reportVariablesCCF))
        return false;
    modified = true;
    if (_new)
        setCreateDateTime(Now());
    setLastChangeDateTime(Now());
    storeToDatabase();
    return true;
}

// Unlike editDialog it leaves the creation and change times alone, so the date in the extended
// label does not move after a change of properties.
bool TReportCategory::editPropertiesDialog(const QStringList& _filterPanelList)
{
    if (!hasRight(kRightCategories))
        refuse(QStringLiteral("Nemáte právo editovat kategorie!"));
    IReportManagerDialogs* d = ReportManagerDialogs();
    if (!d || !d->editCategoryProperties(*this, _filterPanelList))
        return false;
    modified = true;
    storeToDatabase();
    return true;
}

bool TReportCategory::renameDialog()
{
    if (fixed)
        refuse(QStringLiteral("Pevnou (systémem definovanou) kategorii nelze přejmenovat!"));
    // System categories can be renamed when the program was started with the maintenance switch.
    // The right and ownership tests below still apply then.
    if (isSystem && !TAbstractAppWindow::commandLineSwitch(QStringLiteral("maintenance")))
        refuse(QStringLiteral("Systémovou kategorii nelze přejmenovat!"));
    if (!hasRight(kRightCategories))
        refuse(QStringLiteral("Nemáte právo editovat kategorie!"));
    if (!isAdministrator() && ownerName != currentUser())
        refuse(Format(QStringLiteral("Na změnu názvu kategorie: \"%s\" nemáte právo.\r\nZměnit název kategorie může "
                                     "pouze její vlastník, nebo správce!"),
            { categoryTitle }));
    const QString title = askNewTitle(QStringLiteral("Změna názvu kategorie"), QStringLiteral("Název kategorie"),
        categoryTitle, categoryName, QStringLiteral("Název kategorie musí být zadán!"), [this](const QString& t) {
            // The name is checked in memory and in the database, because a category may exist in
            // one and not in the other: created but not yet stored, or stored but not loaded here.
            // The name derived from the title is compared, since that is the key.
            const QString name = ::titleToName(t);
            if (FOwnerReportManager->findCategoryByName(name) || FOwnerReportManager->categoryExistsInDB(name))
                return Format(QStringLiteral("Kategorie s názvem: \"%s\" již existuje!"), { name });
            return QString();
        });
    if (title.isEmpty())
        return false;
    const QString newName = ::titleToName(title);
    // Built while categoryName still holds the old name, which the WHERE clause needs to find the
    // row. The new name travels under a separate parameter.
    QVariantMap values = categoryKey(*this);
    values.insert(QStringLiteral("NewName"), newName);
    values.insert(QStringLiteral("NewTitle"), title);
    try {
        module().ExecuteSQL(QStringLiteral("update %1 set CategoryName = :NewName, CategoryTitle = :NewTitle, "
                                           "GModified = 1 where applicationID = :applicationID and ManagerNumber = "
                                           ":ManagerNumber and CategoryName = :CategoryName")
                                .arg(SYS_RMRC),
            values, ReportManagerLogSource, true);
    } catch (const std::exception& e) {
        raiseWithCause(QStringLiteral("Chyba při změně názvu kategorie v odpovídajícím záznamu v databázi!"), e);
    }
    // Reached only after the statement succeeded. A failure has been raised above, so the members
    // go on matching the row.
    categoryName = newName;
    categoryTitle = title;
    modified = true;
    return true;
}

// Deletes the database row and nothing else. After true this object is still in the manager's
// list, and the caller has to delete it.
bool TReportCategory::deleteDialog()
{
    if (fixed)
        refuse(QStringLiteral("Pevnou (systémem definovanou) kategorii nelze zrušit!"));
    if (!hasRight(kRightCategories))
        refuse(QStringLiteral("Nemáte právo rušit kategorie!"));
    if (!isAdministrator() && ownerName != currentUser())
        refuse(Format(QStringLiteral("Na zrušení kategorie: \"%s\" nemáte právo.\r\nZrušit kategorii může pouze její "
                                     "vlastník, nebo správce!"),
            { categoryTitle }));
    // Both places are asked, since the list in memory may be empty merely because the reports have
    // not been loaded, while a report in memory may have no row yet.
    if (!m_reports.empty() || anyReportInDB())
        refuse(Format(QStringLiteral("Kategorie: \"%s\" obsahuje sestavy.\r\nZrušit lze pouze prázdnou kategorii!"),
            { categoryTitle }));
    if (!QuestMsg(
            Format(QStringLiteral("Opravdu si přejete zrušit kategorii s názvem: \"%s\" ?"), { categoryTitle }), false))
        return false;
    try {
        module().ExecuteSQL(QStringLiteral("delete from %1 where applicationID = :applicationID and ManagerNumber = "
                                           ":ManagerNumber and CategoryName = :CategoryName")
                                .arg(SYS_RMRC),
            categoryKey(*this), ReportManagerLogSource, true);
    } catch (const std::exception& e) {
        raiseWithCause(QStringLiteral("Chyba při rušení kategorie z databáze!"), e);
    }
    return true;
}

void TReportCategory::ChangePublicStatus()
{
    // Publishing has a right of its own, separate from editing, and ownership is not asked for.
    // The modified flag and the change time stay as they are.
    if (!hasRight(kRightPublishCategories))
        refuse(QStringLiteral("Nemáte právo zveřejňovat/zneveřejňovat kategorie sestav!"));
    // The flag changes only once the row holds it, so that a failed
    // statement leaves memory and row alike.
    const bool newValue = !isPublic;
    QVariantMap values = categoryKey(*this);
    values.insert(QStringLiteral("GPublic"), newValue ? 1 : 0);
    module().ExecuteSQL(QStringLiteral("update %1 set GPublic = :GPublic where applicationID = :applicationID and "
                                       "ManagerNumber = :ManagerNumber and CategoryName = :CategoryName")
                            .arg(SYS_RMRC),
        values, ReportManagerLogSource, true);
    isPublic = newValue;
}

// ---------------------------------------------------------------- report

namespace {

struct TReportType {
    QString code;
    const char* title;
};

// The position in this table is the index taken by getSupportedType_Code and
// getSupportedType_Title. supportedType_Count must not exceed the number of rows, since both use
// it as their range check.
const TReportType kTypes[] = {
    { RM::Designed, "Sestava v editoru sestav" },
    { RM::Columnal, "Sloupcová sestava" },
    { RM::Export, "Exportní sestava" },
    { RM::OlapTable, "OLAP Tabulka" },
};

} // namespace

TReport::TReport()
{
    // Marked at construction, so even an empty report can be recognised by its contents. Loading
    // or copying replaces the contents, which is why the mark is set again there.
    TReportContents(FContentsCCF.get()).markAsReport();
}

TReport::~TReport()
{
    // A report may have no category. With one, this call takes the report out of its list and out
    // of the manager's current selection.
    if (FOwnerCategory)
        FOwnerCategory->remove(this);
}

// Common start of the report factories. With an owner the new report belongs to the category,
// whose destructor deletes it; without one the caller must delete it. A class without a factory
// gives a plain TReport.
TReport* TReport::made(const TReportClass& cls, TReportCategory* owner)
{
    std::unique_ptr<TReport> r = cls.create ? cls.create() : std::make_unique<TReport>();
    r->FOwnerCategory = owner;
    // The smart pointer still holds the report while it is added. Should adding fail, the report
    // is destroyed and its destructor takes it off the list.
    if (owner)
        owner->add(r.get());
    return r.release();
}

QString TReport::getSupportedType_Code(int index)
{
    // An index out of range gives an empty string rather than an error, so a caller may pass -1
    // for nothing selected.
    return index >= 0 && index < supportedType_Count() ? kTypes[index].code : QString();
}

QString TReport::getSupportedType_Title(int index)
{
    // Translated on each call rather than in the table, so the title follows the language in force
    // at the time.
    return index >= 0 && index < supportedType_Count() ? _(QString::fromUtf8(kTypes[index].title)) : QString();
}

QString TReport::titleToName(const QString& _title)
{
    return ::titleToName(_title);
}

TReportGeneratorClass TReport::getReportGeneratorClass() const
{
    return AbstractReportGeneratorClass();
}

TReport* TReport::CreateCustom(const TReportClass& cls, TReportCategory* _ownerCategory, bool _fixed, bool _isSystem,
    const QString& _typeCode, const QString& _reportName, const QString& _reportTitle, const QString& _ownerName,
    bool _isPublic, bool _modified, const QString& _description, bool _useOwnSQLText, const QString& _SQLText,
    TADOQuery* _query)
{
    // As with categories, a fixed report reads just its public flag from an existing row and is
    // stored if there is none. Other reports are not stored here.
    TReport* r = made(cls, _ownerCategory);
    try {
        r->fixed = _fixed;
        r->isSystem = _isSystem;
        r->setTypeCode(_typeCode);
        r->reportName = _reportName;
        r->ReportTitle = _reportTitle;
        r->ownerName = _ownerName;
        r->isPublic = _isPublic;
        r->modified = _modified;
        r->setOriginalDescription(_description);
        r->setUseOwnSQLText(_useOwnSQLText);
        if (_fixed) {
            // A query given with a fixed report overrides the _useOwnSQLText and _SQLText
            // arguments. It remains the caller's property and must outlive its use by the report.
            if (_query) {
                r->setUseOwnSQLText(true);
                r->setOriginalSQLText(_query->SQL().Text());
                _query->setParamCheck(false);
                r->FQuery = _query;
            }
            bool stored = false;
            // Without a category no row is looked up, so such a fixed report is stored each time
            // it is created.
            if (_ownerCategory) {
                auto row = ReportStore::openReportRow(
                    r->managerNumber(), _ownerCategory->categoryName, _reportName, false, "TReport.CreateCustom");
                if (!row->IsEmpty()) {
                    stored = true;
                    r->isPublic = row->FieldByName(QStringLiteral("GPublic")).AsBoolean();
                }
            }
            if (!stored)
                r->storeToDatabase();
        } else {
            // Only the text is kept. CreateQuery makes the query object when something first needs
            // it, so a long list of reports does not hold one for each.
            r->setOriginalSQLText(_SQLText);
        }
    } catch (...) {
        delete r;
        throw;
    }
    return r;
}

TReport* TReport::CreateAsCopy(const TReportClass& cls, TReportCategory* _ownerCategory, TReport* _patternReport,
    const QString& _reportName, const QString& _reportTitle, const QString& _ownerName)
{
    // A pattern known by its header alone would give a copy without a definition. The load comes
    // before the new report is made, so a failed load leaves the category's list unchanged.
    if (_patternReport)
        _patternReport->loadFromDatabaseIfNotAlreadyLoaded();
    TReport* r = made(cls, _ownerCategory);
    if (_patternReport)
        _patternReport->contentsCCF()->currentCopyTo(r->contentsCCF(), true);
    TReportContents(r->contentsCCF()).markAsReport();
    r->reportName = _reportName;
    r->ReportTitle = _reportTitle;
    r->ownerName = _ownerName;
    r->modified = true;
    return r;
}

TReport* TReport::LoadFromDataSetRecord(
    const TReportClass& cls, TReportCategory* _ownerCategory, TCustomADODataSet& _dataSet)
{
    // The data set must stand on the wanted row. It may carry the header alone; reloadFromDataSet
    // notes which it was, and the rest is read when needed.
    TReport* r = made(cls, _ownerCategory);
    try {
        r->reloadFromDataSet(_dataSet);
    } catch (...) {
        delete r;
        throw;
    }
    return r;
}

TReport* TReport::LoadFromCCF(const TReportClass& cls, TReportCategory* _ownerCategory, const QString& _reportName,
    const QString& _reportTitle, const QString& _ownerName, const TGConfigurationContainer* _contentsCCF)
{
    // Checked before the report is made, so refused content adds nothing to the category.
    if (!_contentsCCF || ReportExchange::classify(*_contentsCCF) != ReportExchange::TImportKind::Report)
        refuse(MethodErrorText(QStringLiteral("TReport.loadFromCCF")) + QLatin1Char('\r')
            + QStringLiteral("Předaný konfigurační kontejner není obsahem sestavy!"));
    TReport* r = made(cls, _ownerCategory);
    _contentsCCF->currentCopyTo(r->contentsCCF(), true);
    // What the exchange file adds is not part of the report.
    for (const QString& extra : { RM::ManagerNumber, RM::OwnerCategoryTitle, RM::OwnerCategoryName })
        r->contentsCCF()->currentDeleteItem(extra);
    r->reportName = _reportName;
    r->ReportTitle = _reportTitle;
    r->ownerName = _ownerName;
    r->modified = true;
    return r;
}

QString TReport::typeCode() const
{
    return TReportContents(FContentsCCF.get()).typeCode();
}
void TReport::setTypeCode(const QString& value)
{
    TReportContents(FContentsCCF.get()).setTypeCode(value);
}
QString TReport::originalDescription() const
{
    return description();
}
void TReport::setOriginalDescription(const QString& value)
{
    setDescription(value);
}
bool TReport::useOwnSQLText() const
{
    return TReportContents(FContentsCCF.get()).useOwnSQLText();
}
void TReport::setUseOwnSQLText(bool value)
{
    TReportContents(FContentsCCF.get()).setUseOwnSQLText(value);
}
TGConfigurationContainer* TReport::reportCCF() const
{
    // The definition belongs to the report and lives inside its contents. Callers may change it in
    // place, but must not delete it.
    return TReportContents(FContentsCCF.get()).reportCCF(true);
}

// May return null when the report has no translation for the current language. The getters below
// then fall back on the original text.
TGConfigurationContainer* TReport::GetCurrentTranslationCCF() const
{
    return TReportContents(FContentsCCF.get()).translation(GetCurrentLanguage(), false);
}

QString TReport::translatedReportTitle() const
{
    const TGConfigurationContainer* t = GetCurrentTranslationCCF();
    return t ? t->currentGetStringDefault(RM::TranslatedTitle, ReportTitle) : ReportTitle;
}

// Without a translation for the current language this changes the original title. The report's
// name, its key in the database, stays the same either way; changing that is the job of
// renameDialog.
void TReport::setTranslatedReportTitle(const QString& value)
{
    if (TGConfigurationContainer* t = GetCurrentTranslationCCF())
        t->currentSetStringDefault(RM::TranslatedTitle, value, ReportTitle);
    else
        ReportTitle = value;
}

QString TReport::translatedDescription() const
{
    const QString description = originalDescription();
    const TGConfigurationContainer* t = GetCurrentTranslationCCF();
    return t ? t->currentGetStringDefault(RM::TranslatedDescription, description) : description;
}

void TReport::setTranslatedDescription(const QString& value)
{
    if (TGConfigurationContainer* t = GetCurrentTranslationCCF())
        t->currentSetStringDefault(RM::TranslatedDescription, value, QString());
    else
        setOriginalDescription(value);
}

QString TReport::getDisplayLabel(bool _extendedInfo) const
{
    return getFavouriteReportDisplayLabel(translatedReportTitle(), _extendedInfo);
}

// Takes the name as an argument so that a favourite can appear under its own name with the same
// owner, time and attributes. getDisplayLabel passes the translated title.
QString TReport::getFavouriteReportDisplayLabel(const QString& _favouriteReportName, bool _extendedInfo) const
{
    return ReportManagerDisplayLabel(
        _favouriteReportName, _extendedInfo, ownerName, lastChangeDateTime(), getReportAttributes());
}

QString TReport::getReportAttributes() const
{
    QString a = attributesOf(modified, isSystem, isPublic, fixed);
    // Appended after the common letters: a modified report with its own SQL shows "MQ".
    if (useOwnSQLText())
        a += QLatin1Char('Q');
    return a;
}

// Can be called repeatedly, as an existing query is kept. A fixed report uses the query it was
// created with, so none is made for it here.
void TReport::CreateQuery()
{
    if (fixed || FQuery)
        return;
    m_ownQuery = makeReportQuery();
    FQuery = m_ownQuery.get();
}

// Gives a borrowed pointer that may be null: a report with its own SQL has no query before
// CreateQuery runs, and a report without a category has none to borrow. Print and preview ask for
// it after openQueryForPrint.
TADOQuery* TReport::getReportQuery() const
{
    if (useOwnSQLText())
        return FQuery;
    return FOwnerCategory ? FOwnerCategory->query() : nullptr;
}

void TReport::reloadFromDataSet(TCustomADODataSet& _dataSet)
{
    // The result tells whether the full contents were in the data set or just the header.
    // loadFromDatabaseIfNotAlreadyLoaded and storeToDatabase depend on this flag.
    ReportCCFLoaded
        = ReportStore::loadReportContents(_dataSet, *FContentsCCF, QStringLiteral("TReport.reloadFromDataSet"));
    fixed = _dataSet.FieldByName(QStringLiteral("GFixed")).AsBoolean();
    reportName = keyText(_dataSet, QStringLiteral("ReportName"));
    ReportTitle = keyText(_dataSet, QStringLiteral("ReportTitle"));
    ownerName = keyText(_dataSet, QStringLiteral("OwnerName"));
    isSystem = _dataSet.FieldByName(QStringLiteral("GSystem")).AsBoolean();
    isPublic = _dataSet.FieldByName(QStringLiteral("GPublic")).AsBoolean();
    modified = _dataSet.FieldByName(QStringLiteral("GModified")).AsBoolean();
    TReportContents(FContentsCCF.get()).markAsReport();
}

void TReport::reloadFromDatabase()
{
    TWaitCursor wait;
    const QString category = FOwnerCategory ? FOwnerCategory->categoryName : QString();
    auto row = ReportStore::openReportRow(
        managerNumber(), category, reportName, true, QStringLiteral("TReport.reloadFromDatabase"));
    // The names are compared once more in memory, exactly. A database that ignores case or
    // trailing blanks could return a row whose name is not quite the one asked for, and the report
    // must not take over another key.
    if (row->IsEmpty() || keyText(*row, QStringLiteral("ReportName")) != reportName
        || keyText(*row, QStringLiteral("CategoryName")) != category)
        refuse(MethodErrorText(QStringLiteral("TReport.reloadFromDatabase")) + QLatin1Char(' ')
            + QStringLiteral("Záznam s obsahem sestavy nebyl v databázi nalezen!"));
    reloadFromDataSet(*row);
}

// The first full load also reads title, owner and flags again from the row. Change those members
// after this call and not before it, or the load overwrites the change.
void TReport::loadFromDatabaseIfNotAlreadyLoaded()
{
    if (!ReportCCFLoaded)
        reloadFromDatabase();
}

void TReport::storeToDatabase()
{
    // The row is written with the contents held in memory. For a report loaded as a header these
    // lack the definition, and storing them would wipe it from the database.
    if (!ReportCCFLoaded)
        refuse(MethodErrorText(QStringLiteral("TReport.storeToDatabase")) + QLatin1Char(' ')
            + QStringLiteral("Obsah sestavy není načten! Načtena je jen hlavička sestavy!"));
    TWaitCursor wait;
    TReportRecord r;
    r.managerNumber = managerNumber();
    r.categoryName = FOwnerCategory ? FOwnerCategory->categoryName : QString();
    r.name = reportName;
    r.title = ReportTitle;
    r.ownerName = ownerName;
    r.system = isSystem;
    r.isPublic = isPublic;
    r.fixed = fixed;
    r.modified = modified;
    r.contents = FContentsCCF.get();
    ReportStore::storeReportRow(r);
}

void TReport::saveToCCF(TGConfigurationContainer* _destinationCCF)
{
    if (fixed)
        refuse(QStringLiteral("Pevnou (systémem definovanou) sestavu nelze uložit do souboru!"));
    TWaitCursor wait;
    // The contents are read in full before the destination is cleared, so a failed load leaves the
    // destination as it was.
    loadFromDatabaseIfNotAlreadyLoaded();
    _destinationCCF->currentClear();
    FContentsCCF->currentCopyTo(_destinationCCF, true);
    // The category's title and name are written beside the contents so that the origin is known.
    // LoadFromCCF removes them again.
    _destinationCCF->currentSetString(
        RM::OwnerCategoryTitle, FOwnerCategory ? FOwnerCategory->categoryTitle : QString(), true);
    _destinationCCF->currentSetString(
        RM::OwnerCategoryName, FOwnerCategory ? FOwnerCategory->categoryName : QString(), true);
}

void TReport::saveToFile(const QString& _destinationDirectory)
{
    if (fixed)
        refuse(QStringLiteral("Pevnou (systémem definovanou) sestavu nelze uložit do souboru!"));
    loadFromDatabaseIfNotAlreadyLoaded();
    const QString fileName
        = ReportExchange::exchangeFileName(_destinationDirectory, ReportTitle, ReportExchange::ReportExtension);
    TGContainerPtr file = ReportExchange::reportFileContent(*FContentsCCF, managerNumber(),
        FOwnerCategory ? FOwnerCategory->categoryTitle : QString(),
        FOwnerCategory ? FOwnerCategory->categoryName : QString());
    TWaitCursor wait;
    ReportExchange::saveExchangeFile(fileName, *file);
}

bool TReport::getFilterPanelVisibility(const QString& _filterPanel) const
{
    const TReportContents contents(FContentsCCF.get());
    // A report may follow its category's choice of panels instead of its own. With no category to
    // follow, the panel counts as visible.
    if (contents.usePVFromCategory())
        return FOwnerCategory ? FOwnerCategory->getFilterPanelVisibility(_filterPanel) : true;
    return storedFilterPanelVisibility(_filterPanel);
}

// ---------------------------------------------------------------- report queries

namespace {

const QString kRightReports = QStringLiteral("Create_edit_delete_report_manager_reports");
const QString kRightPublishReports = QStringLiteral("Publish_report_manager_reports");
const QString kUnknownType = QStringLiteral("Neznámý typ sestavy");

// Type codes are compared without regard to case, so a stored code in another spelling still finds
// its branch.
bool isType(const TReport& r, const QString& code)
{
    return r.typeCode().compare(code, Qt::CaseInsensitive) == 0;
}

bool maintenance()
{
    return TAbstractAppWindow::commandLineSwitch(QStringLiteral("maintenance"));
}

// A report without a category has an empty CategoryName, the same value storeToDatabase writes, so
// its row is found again. The keys here must match the parameters in kReportKeyCondition, and
// renameDialog must call this before the name changes.
QVariantMap reportKey(const TReport& r)
{
    return { { QStringLiteral("applicationID"), TAbstractDataModule::getApplicationID() },
        { QStringLiteral("ManagerNumber"), r.managerNumber() },
        { QStringLiteral("CategoryName"), r.ownerCategory() ? r.ownerCategory()->categoryName : QString() },
        { QStringLiteral("ReportName"), r.reportName } };
}

const QString kReportKeyCondition = QStringLiteral("applicationID = :applicationID and ManagerNumber = "
                                                   ":ManagerNumber and CategoryName = :CategoryName and ReportName = "
                                                   ":ReportName");

// Gives an empty string both when there are no settings and when the chosen one holds blanks, so
// callers need a single test.
QString currentSettingList(const TOrderAndGroupingSettings* settings)
{
    QString list;
    if (settings)
        settings->loadOrderSettingFromCCF(settings->getCurrentSetting(), list);
    return list.trimmed();
}

} // namespace

void TReport::openQueryForEdit(TGConfigurationContainer* _reportVariablesCCF)
{
    // A report without its own SQL opens its category's query, which the category's other reports
    // use as well.
    if (!useOwnSQLText()) {
        if (FOwnerCategory)
            FOwnerCategory->openQueryForEdit(_reportVariablesCCF);
        return;
    }
    CreateQuery();
    if (!FQuery || FQuery->Active())
        return;
    openForFields(*FQuery, originalSQLText(), fixed, _reportVariablesCCF,
        Format(QStringLiteral("Daný SQL dotaz sestavy: \"%s\" je chybný!"), { reportName }));
}

void TReport::openQueryForPrint(TGConfigurationContainer* _reportVariablesCCF)
{
    // Puts the final statement together from the item's SQL, the manager's current settings and
    // the user's restriction, then opens it. Errors are raised to the caller here, where
    // openQueryForEdit shows them and goes on.
    TWaitCursor wait;
    TADOQuery* dataSet = nullptr;
    QString text;
    bool keepFields = false;
    // A report set to use its own SQL but without a text does not fall back on the category's. The
    // data set stays null and the method ends below without opening anything.
    if (useOwnSQLText()) {
        if (!originalSQLText().isEmpty()) {
            CreateQuery();
            dataSet = FQuery;
            text = originalSQLText();
            keepFields = fixed;
        }
    } else if (FOwnerCategory && !FOwnerCategory->originalSQLText().isEmpty()) {
        dataSet = FOwnerCategory->query();
        text = FOwnerCategory->originalSQLText();
        keepFields = FOwnerCategory->fixed;
    }
    if (!dataSet || text.isEmpty())
        return;
    // Checked before the text is taken apart, since the parts below describe one SELECT. The
    // message names the report or the category, depending on which of them holds the SQL.
    if (!acceptableQuery(text))
        refuse((useOwnSQLText() ? Format(QStringLiteral("Daný SQL dotaz sestavy: \"%s\" je chybný!"), { reportName })
                                : Format(QStringLiteral("Daný SQL dotaz u kategorie: \"%s\" je chybný!"),
                                    { FOwnerCategory->categoryName }))
            + QStringLiteral("\r\n") + kNotSingleSelect);

    QString selectPart, fromPart, wherePart, groupByPart, havingPart, unionPart, orderByPart;
    DecomposeSQLSelectClause(text.split(QLatin1Char('\n')), selectPart, fromPart, wherePart, groupByPart, havingPart,
        unionPart, orderByPart);

    TReportManager* manager = FOwnerCategory ? FOwnerCategory->ownerReportManager() : nullptr;
    // A saved ordering replaces the ORDER BY of the query; the query's own applies only when the
    // setting is empty. The settings belong to the manager's current selection and are not looked
    // up for this report, so setCurrentCategoyAndReport must have selected it beforehand.
    QString ordering = manager ? currentSettingList(manager->currentOrderSettings()) : QString();
    if (ordering.isEmpty())
        ordering = orderByPart;
    QString filter;
    if (manager && manager->currentFilterSettings()) {
        TBrowserFilter* f = manager->currentFilterSettings();
        filter = f->GetQueryFilter(f->GetActualFilter(), _reportVariablesCCF);
    }
    if (manager) {
        const QString grouping = currentSettingList(manager->currentGoupingSettings());
        // Group columns go first so that rows of one group come together. Grouping "Region" with
        // ordering "Name" gives "Region, Name"; with a blank ordering it gives "Region" alone,
        // without a trailing comma.
        if (!grouping.isEmpty())
            ordering = ordering.trimmed().isEmpty() ? grouping : grouping + QStringLiteral(", ") + ordering;
    }
    TSecurity* sec = security();
    const bool restricted = sec && !sec->admin;
    // An administrator gets no restriction. For other users it becomes one more condition beside
    // the query's own WHERE and the chosen filter.
    const QString restriction = restricted ? sec->getDataSetRestrictionFilter(*dataSet) : QString();

    QStringList sql;
    ComposeSQLSelectClause(sql, selectPart, fromPart, ConcatenateWherePartsOfSQL({ wherePart, filter, restriction }),
        groupByPart, havingPart, unionPart, ordering);
    TAbstractDataModule& dm = module();
    // Done on the composed statement and not on the original text, so that the filter, ordering
    // and restriction parts are adapted and have their variables filled in too.
    ReplaceConcatOperatorInList(dm.getDatabaseType(), sql);
    ApplyCCFParamsToSQLList(dm.Connection.get(), _reportVariablesCCF, sql, true);

    // The query may still be open without rows from openQueryForEdit, or with the rows of the last
    // print. It is closed before its text is replaced.
    if (dataSet->Active())
        dataSet->Close();
    dataSet->SQL().setText(sql.join(QLatin1Char('\n')));
    // The condition above reaches the top SELECT only; the parts of a UNION
    // and the nested SELECTs are restricted from their own FROM parts, as
    // the lists restrict them.
    if (restricted)
        sec->setQuerySQLRestrictionFilter(*dataSet);
    // The same rule as in openForFields: fields are kept for a fixed query that has some, and
    // otherwise made anew. It comes after the restriction, so the fields are read from the
    // statement that will really run.
    if (dataSet->FieldCount() == 0 || !keepFields) {
        while (dataSet->FieldCount() > 0)
            dataSet->RemoveField(dataSet->Fields()[0]);
        dm.createPersistentFields(*dataSet, true);
    }
    dataSet->Open();
}

// ---------------------------------------------------------------- password and rights

bool TReport::hasPassword() const
{
    return TScriptManager::loadScriptPasswordFromCCF(*FContentsCCF).kind != TScriptPassword::None;
}

// Changes the contents in memory; the report must be stored for the new password to last.
void TReport::setPassword(const QString& value)
{
    TScriptManager::saveScriptPasswordToCCF(*FContentsCCF, value);
}

// False means that the user cancelled, while a wrong password is raised as an error. Callers that
// get false should stop without a further message.
bool TReport::InputAndCheckPassword()
{
    const TScriptPassword password = TScriptManager::loadScriptPasswordFromCCF(*FContentsCCF);
    QString entry;
    if (!InputPassword(nullptr, QStringLiteral("Heslo"), QStringLiteral("Heslo"), 25, QLatin1Char('*'), entry))
        return false;
    if (!password.matches(entry))
        refuse(QStringLiteral("Neplatné heslo!"));
    // A recoverable password of an earlier version gives way to a verifier
    // of the entry, stored with the report's next store.
    if (password.kind == TScriptPassword::OldText)
        setPassword(entry);
    return true;
}

// Lets the owner or an administrator change a report; a system report needs the maintenance switch
// as well, unless it is an OLAP table. editDialog does not refuse on this result but passes it to
// the editor, so a user with the editing right can still open someone else's report.
bool TReport::userCanModify() const
{
    if (!isAdministrator() && ownerName != currentUser())
        return false;
    return !isSystem || maintenance() || isType(*this, RM::OlapTable);
}

// ---------------------------------------------------------------- printing and editing

void TReport::print(const QString& _favouriteReportName, TGConfigurationContainer* _reportVariablesCCF,
    bool _showPrintDialog, int _printerIndex, int _copies, const QString& _GroupFieldNames, bool _OnlySums)
{
    // The load must come first: the type, the SQL text and the definition are all read from the
    // contents. The query is fetched after openQueryForPrint, because that call may be what
    // creates it.
    loadFromDatabaseIfNotAlreadyLoaded();
    openQueryForPrint(_reportVariablesCCF);
    TADOQuery* q = getReportQuery();
    if (isType(*this, RM::Designed)) {
        auto g = getReportGeneratorClass().create(nullptr);
        g->DR_PrintReport(q, _favouriteReportName, ReportTitle, reportCCF(), nullptr, false, _reportVariablesCCF,
            _showPrintDialog, _printerIndex, _copies);
    } else if (isType(*this, RM::Columnal)) {
        auto g = getReportGeneratorClass().create(nullptr);
        g->CR_PrintReport(q, _favouriteReportName, ReportTitle, reportCCF(), nullptr, false, true, _reportVariablesCCF,
            _GroupFieldNames, _OnlySums, _showPrintDialog, _printerIndex, _copies);
    } else if (isType(*this, RM::Export)) {
        // An export without an open query, as when no SQL is defined, ends quietly without output.
        if (q && q->Active()) {
            auto e = CreateReportExporter(q, false, false, nullptr);
            e->exportData(reportCCF()->currentGetIntegerDefault(TypeOfExportItem, 0), reportCCF());
        }
    } else if (!isType(*this, RM::OlapTable)) {
        refuse(kUnknownType);
    }
}

void TReport::preview(TGConfigurationContainer* _ccf, const QString& _favouriteReportName,
    TGConfigurationContainer* _reportVariablesCCF, const QString& _GroupFieldNames, bool _OnlySums)
{
    loadFromDatabaseIfNotAlreadyLoaded();
    openQueryForPrint(_reportVariablesCCF);
    TADOQuery* q = getReportQuery();
    if (isType(*this, RM::Designed)) {
        auto g = getReportGeneratorClass().create(nullptr);
        g->DR_PreviewReport(q, _favouriteReportName, ReportTitle, reportCCF(), nullptr, false, _reportVariablesCCF);
    } else if (isType(*this, RM::Columnal)) {
        auto g = getReportGeneratorClass().create(nullptr);
        g->CR_PreviewReport(q, _favouriteReportName, ReportTitle, reportCCF(), nullptr, false, true,
            _reportVariablesCCF, _GroupFieldNames, _OnlySums);
    } else if (isType(*this, RM::OlapTable)) {
        // The OLAP window may change the schema; it does so on a copy.
        TGContainerPtr edited = reportCCF()->clone();
        auto g = getReportGeneratorClass().create(nullptr);
        // False stands here where editDialog passes the user's right to modify. If the window
        // still reports a change, the copy is taken over and stored below.
        if (g->OLAP_Edit(_ccf, q, _favouriteReportName, ReportTitle, edited.get(), _reportVariablesCCF, false,
                saveHandlerFor(edited.get()))) {
            takeOverDefinition(*edited);
            modified = true;
            // Read after the copy has been taken over, so it is the time recorded in the new
            // definition. Without one the present time of the report is kept.
            setLastChangeDateTime(reportCCF()->currentGetDateTimeDefault(RM::LastChangeDateTime, lastChangeDateTime()));
            storeToDatabase();
        }
    } else if (!isType(*this, RM::Export)) {
        refuse(kUnknownType);
    }
}

void TReport::takeOverDefinition(const TGConfigurationContainer& edited)
{
    // Fills the existing definition instead of replacing the object, so a pointer obtained from
    // reportCCF() earlier can still be used.
    edited.currentCopyTo(reportCCF(), true);
}

// The handler keeps plain pointers to the report and to the edited copy, so it must not be called
// after either is gone. It stores at once: cancelling the editor later drops only what was changed
// since the last save.
TSaveReportHandler TReport::saveHandlerFor(const TGConfigurationContainer* edited)
{
    return [this, edited] {
        takeOverDefinition(*edited);
        storeToDatabase();
    };
}

bool TReport::editDialog(TGConfigurationContainer* _ccf, const QString& _favouriteReportName,
    TGConfigurationContainer* _reportVariablesCCF, bool _new)
{
    if (!hasRight(kRightReports))
        refuse(QStringLiteral("Nemáte právo editovat sestavy!"));
    loadFromDatabaseIfNotAlreadyLoaded();
    TADOQuery* q = getReportQuery();
    // This method does not open the query for these types, so the caller must have run
    // openQueryForEdit successfully before. Designed reports can be edited without data, and OLAP
    // tables open their query further down.
    if ((!q || !q->Active()) && (isType(*this, RM::Columnal) || isType(*this, RM::Export)))
        refuse(QStringLiteral("Není definován SQL dotaz akt. kategorie.\r\nSloupcové a exportní sestavy a předlohy "
                              "hromadné korespondence nelze editovat,\r\npokud kategorie nemá definován platný SQL "
                              "dotaz!"));
    if (fixed)
        refuse(QStringLiteral("Pevnou (systémem definovanou) sestavu nelze editovat!"));
    // OLAP tables skip both the system and the password test.
    const bool olap = isType(*this, RM::OlapTable);
    if (isSystem && !maintenance() && !olap)
        refuse(QStringLiteral("Systémovou sestavu nelze editovat!"));
    if (hasPassword() && !olap && !InputAndCheckPassword())
        return false;

    // The editors change the definition in place and undo nothing on
    // Cancel: they work on a copy, which becomes the report's only when
    // saved or accepted.
    TGContainerPtr edited = reportCCF()->clone();
    const TSaveReportHandler save = saveHandlerFor(edited.get());
    const bool canModify = userCanModify();
    bool changed = false;
    if (isType(*this, RM::Designed)) {
        auto g = getReportGeneratorClass().create(nullptr);
        changed = g->DR_EditReport(
            q, _favouriteReportName, ReportTitle, edited.get(), nullptr, false, _reportVariablesCCF, canModify, save);
    } else if (isType(*this, RM::Columnal)) {
        auto g = getReportGeneratorClass().create(nullptr);
        changed = g->CR_EditReport(q, _favouriteReportName, ReportTitle, edited.get(), nullptr, false, true,
            _reportVariablesCCF, canModify, save);
    } else if (isType(*this, RM::Export)) {
        auto e = CreateReportExporter(q, false, false, nullptr);
        changed = e->editDefinition(ReportTitle, edited.get(), canModify);
    } else if (olap) {
        // An OLAP table is edited over real rows, so the print query is opened rather than the one
        // without rows. The query is asked for again afterwards, because q was fetched earlier and
        // may be null if the report's own query did not exist then.
        openQueryForPrint(_reportVariablesCCF);
        auto g = getReportGeneratorClass().create(nullptr);
        changed = g->OLAP_Edit(_ccf, getReportQuery(), _favouriteReportName, ReportTitle, edited.get(),
            _reportVariablesCCF, canModify, save);
    } else {
        refuse(kUnknownType);
    }
    if (!changed)
        return false;
    // Taken over before the times are read: the lines below look in the report's definition, which
    // holds the editor's values only after this copy. Where the definition has no time, the
    // report's present one is kept.
    takeOverDefinition(*edited);
    modified = true;
    TGConfigurationContainer* definition = reportCCF();
    if (_new)
        setCreateDateTime(definition->currentGetDateTimeDefault(RM::CreateDateTime, createDateTime()));
    setLastChangeDateTime(definition->currentGetDateTimeDefault(RM::LastChangeDateTime, lastChangeDateTime()));
    storeToDatabase();
    return true;
}

// ---------------------------------------------------------------- dialogs

bool TReport::editPropertiesDialog(
    TGConfigurationContainer* _ccf, TGConfigurationContainer* _reportVariablesCCF, const QStringList& _filterPanelList)
{
    if (!hasRight(kRightReports))
        refuse(QStringLiteral("Nemáte právo editovat sestavy!"));
    // Needed even if the dialog shows nothing but header values, because storeToDatabase refuses a
    // report whose contents were not read in full.
    loadFromDatabaseIfNotAlreadyLoaded();
    IReportManagerDialogs* d = ReportManagerDialogs();
    if (!d || !d->editReportProperties(*this, _ccf, _reportVariablesCCF, _filterPanelList))
        return false;
    modified = true;
    storeToDatabase();
    return true;
}

bool TReport::renameDialog()
{
    if (fixed)
        refuse(QStringLiteral("Pevnou (systémem definovanou) sestavu nelze přejmenovat!"));
    if (isSystem && !maintenance())
        refuse(QStringLiteral("Systémovou sestavu nelze přejmenovat!"));
    if (!hasRight(kRightReports))
        refuse(QStringLiteral("Nemáte právo editovat sestavy!"));
    if (!isAdministrator() && ownerName != currentUser())
        refuse(Format(QStringLiteral("Na změnu názvu sestavy: \"%s\" nemáte právo.\r\nZměnit název sestavy může "
                                     "pouze její vlastník, nebo správce!"),
            { ReportTitle }));
    // Done before the input box because a full load searches by the present name and reads title
    // and name again from the row. The box then offers the current title.
    loadFromDatabaseIfNotAlreadyLoaded();
    const QString title = askNewTitle(QStringLiteral("Změna názvu sestavy"), QStringLiteral("Název sestavy"),
        ReportTitle, reportName, QStringLiteral("Název sestavy musí být zadán!"), [this](const QString& t) {
            // Names have to be unique within one category, so memory and database are both asked
            // for this category. Without a category there is nothing to compare with and each name
            // is accepted.
            const QString name = ::titleToName(t);
            if (FOwnerCategory && (FOwnerCategory->findReportByName(name) || FOwnerCategory->reportExistsInDB(name)))
                return Format(QStringLiteral("Sestava s názvem: \"%s\" již v kategorii: \"%s\" existuje!"),
                    { t, FOwnerCategory->categoryName });
            return QString();
        });
    if (title.isEmpty())
        return false;
    const QString newName = ::titleToName(title);
    // Taken while reportName is still the old one, as the WHERE clause searches by it.
    QVariantMap values = reportKey(*this);
    values.insert(QStringLiteral("NewName"), newName);
    values.insert(QStringLiteral("NewTitle"), title);
    try {
        module().ExecuteSQL(QStringLiteral("update %1 set ReportName = :NewName, ReportTitle = :NewTitle, "
                                           "GModified = 1 where %2")
                                .arg(SYS_RMRE, kReportKeyCondition),
            values, ReportManagerLogSource, true);
    } catch (const std::exception& e) {
        raiseWithCause(QStringLiteral("Chyba při změně názvu sestavy v odpovídajícín záznamu v databázi!"), e);
    }
    // The members follow only after the row was changed; a failed statement has left through the
    // error above.
    reportName = newName;
    ReportTitle = title;
    modified = true;
    return true;
}

// As with categories, true means that the row is gone while the object still sits in its
// category's list. The caller has to delete it.
bool TReport::deleteDialog()
{
    if (fixed)
        refuse(QStringLiteral("Pevnou (systémem definovanou) sestavu nelze zrušit!"));
    if (!hasRight(kRightReports))
        refuse(QStringLiteral("Nemáte právo rušit sestavy!"));
    if (!isAdministrator() && ownerName != currentUser())
        refuse(Format(QStringLiteral("Na zrušení sestavy: \"%s\" nemáte právo.\r\nZrušit sestavu může pouze její "
                                     "vlastník, nebo správce!"),
            { ReportTitle }));
    if (!QuestMsg(
            Format(QStringLiteral("Opravdu si přejete zrušit sestavu s názvem: \"%s\" ?"), { ReportTitle }), false))
        return false;
    try {
        module().ExecuteSQL(QStringLiteral("delete from %1 where %2").arg(SYS_RMRE, kReportKeyCondition),
            reportKey(*this), ReportManagerLogSource, true);
    } catch (const std::exception& e) {
        raiseWithCause(QStringLiteral("Chyba při rušení sestavy z databáze!"), e);
    }
    return true;
}

void TReport::ChangePublicStatus()
{
    // Publishing needs a right of its own and no ownership. It works on a report loaded as a
    // header too, since one column is updated and the contents are not written.
    if (!hasRight(kRightPublishReports))
        refuse(QStringLiteral("Nemáte právo zveřejňovat/zneveřejňovat sestavy!"));
    // The flag changes only once the row holds it, so that a failed
    // statement leaves memory and row alike.
    const bool newValue = !isPublic;
    QVariantMap values = reportKey(*this);
    values.insert(QStringLiteral("GPublic"), newValue ? 1 : 0);
    module().ExecuteSQL(QStringLiteral("update %1 set GPublic = :GPublic where %2").arg(SYS_RMRE, kReportKeyCondition),
        values, ReportManagerLogSource, true);
    isPublic = newValue;
}
