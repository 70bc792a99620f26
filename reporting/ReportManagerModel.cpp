// The report manager's loading, rights, import, export and views.
#include "reporting/ReportModel.h"

#include "database/DBSecurity.h"
#include "database/DBSysConsts.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "reporting/ReportContents.h"
#include "reporting/ReportExchange.h"
#include "reporting/ReportFavourites.h"
#include "reporting/ReportModelUtil.h"
#include "reporting/ReportStore.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>

using namespace ReportModelUtil;

namespace {

// hasRight is asked for these two names in loadCategoryOrReportFromCCF before a category or report
// is created. They are keys, so they must match the stored rights to the letter.
const QString kRightCategories = QStringLiteral("Create_edit_delete_report_manager_categories");
const QString kRightReports = QStringLiteral("Create_edit_delete_report_manager_reports");

// The two parameters that the queries below bind as :applicationID and :ManagerNumber. Callers
// that filter further insert their own keys into the returned map under the names their SQL uses.
QVariantMap managerKey(int managerNumber)
{
    return { { QStringLiteral("applicationID"), TAbstractDataModule::getApplicationID() },
        { QStringLiteral("ManagerNumber"), managerNumber } };
}

// A container's Boolean, false when it or the value is missing.
bool flagOf(const TGConfigurationContainer* c, const QString& name)
{
    if (!c)
        return false;
    // The element is looked up before it is read, so a container that happens to bear the name
    // counts as false instead of being read as a value.
    const TGConfigurationContainer* e = c->currentFindElement(name);
    if (!e || e->isContainer())
        return false;
    // A value that cannot be read as a Boolean ends as false too, so a damaged right hides an
    // entry rather than breaking off the whole pass.
    try {
        return c->currentGetBooleanDefault(name, false);
    } catch (const std::exception&) {
        return false;
    }
}

// A view refilled in one go: no painting, no change signal, the first
// entry selected before the signal comes back.
class TRefill {
public:
    // The blocker is set up in the initializer list, before the body runs, so clear() already
    // happens without signals.
    explicit TRefill(QTreeWidget* view)
        : m_view(view)
        , m_blocker(view)
    {
        m_view->setUpdatesEnabled(false);
        // Clearing deletes the items and with them the info and list objects they own. Pointers
        // taken from the view before a refill must not be used after it.
        m_view->clear();
    }
    // Runs on an exception as well, for instance when a favourites query fails after the view was
    // cleared: painting comes back and the view shows what was added until then. Members are
    // destroyed after this body, so the blocker still holds during setCurrentItem. Code that
    // follows the current item through signals hears nothing and has to read it after the refill.
    ~TRefill()
    {
        if (m_view->topLevelItemCount() > 0)
            m_view->setCurrentItem(m_view->topLevelItem(0));
        m_view->setUpdatesEnabled(true);
    }

private:
    TWaitCursor m_wait;
    QTreeWidget* m_view;
    QSignalBlocker m_blocker;
};

// The order is fixed by the column numbers in listItem: 0 title, 1 attributes, 2 category, 3 user,
// 4 last change. A new column needs its text set there; prepareListView takes the count from this
// list.
const QStringList kListColumns { QStringLiteral("Název"), QStringLiteral("Atributy"), QStringLiteral("Kategorie"),
    QStringLiteral("Uživatel"), QStringLiteral("Poslední změna") };

void prepareListView(QTreeWidget* view, bool extended)
{
    view->setRootIsDecorated(false);
    view->setColumnCount(int(kListColumns.size()));
    view->setHeaderLabels(kListColumns);
    // Columns are hidden rather than left out, so listItem can fill all of them in both modes.
    // Starting at 1 keeps the title visible. The state is set both ways, so a view that was plain
    // before shows its columns again when it is refilled as extended.
    for (int i = 1; i < kListColumns.size(); ++i)
        view->setColumnHidden(i, !extended);
}

QTreeWidgetItem* listItem(std::unique_ptr<TReportInfoItem> info, const QString& caption)
{
    // The report pointer is taken before info is moved into the item, since info is null
    // afterwards. The new item has no parent; it belongs to the caller until it is added to a
    // view.
    TReport* r = info->Report();
    auto* item = new TReportViewItem(std::move(info));
    item->setText(0, caption);
    item->setText(1, r->getReportAttributes());
    item->setText(2, r->ownerCategory() ? r->ownerCategory()->categoryTitle : QString());
    item->setText(3, r->ownerName);
    const TDateTime last = r->lastChangeDateTime();
    // A time of 0 stands for no known change and leaves the cell empty instead of showing a date
    // made from zero.
    item->setText(4, last != 0 ? DateTimeToStr(last) : QString());
    return item;
}

// One entry of a favourite list.
struct TFavouriteEntry {
    // The name is the entry's own label. The category and report names are keys to be looked up
    // among the loaded objects, and the lookup may find nothing.
    QString name;
    QString categoryName;
    QString reportName;
};

} // namespace

// ---------------------------------------------------------------- loading

void TReportManager::loadUserDefinedCategoriesFromDatabase()
{
    TWaitCursor wait;
    const QString operation = QStringLiteral("TReportManager.loadUserDefinedCategoriesFromDatabase");
    // Only rows that are not fixed are taken, and a null GFixed counts as not fixed, the same test
    // as in loadUserDefinedReportsFromDatabase.
    auto q = ReportStore::openRows(QStringLiteral("select * from %1 where applicationID = :applicationID and "
                                                  "ManagerNumber = :ManagerNumber and (GFixed = 0 or GFixed is "
                                                  "null) order by GFixed desc, CategoryTitle")
                                       .arg(SYS_RMRC),
        managerKey(FManagerNumber), operation, SYS_RMRC);
    for (q->First(); !q->Eof(); q->Next())
        TReportCategory::LoadFromDataSetRecord(this, *q);
}

// The categories must be in m_categories first. Rows are handed out category by category, so a
// report whose CategoryName fits none of them is not loaded and raises no error.
void TReportManager::loadUserDefinedReportsFromDatabase()
{
    TWaitCursor wait;
    const QString operation = QStringLiteral("TReportManager.loadUserDefinedReportsFromDatabase");
    try {
        auto q = ReportStore::openRows(
            QStringLiteral("select ApplicationID, ManagerNumber, CategoryName, ReportName, ReportTitle, ContentsCCF, "
                           "OwnerName, GSystem, GPublic, GFixed, GModified from %1 where applicationID = "
                           ":applicationID and ManagerNumber = :ManagerNumber and (GFixed = 0 or GFixed is null) "
                           "order by CategoryName, GFixed desc, ReportName")
                .arg(SYS_RMRE),
            managerKey(FManagerNumber), operation, SYS_RMRE);
        // One query for all; each category takes its rows through the filter.
        QString categoryName;
        // The lambda holds categoryName by reference, so assigning the variable in the loop below
        // changes which rows pass. With rows A, A, B, the pass for A reads two rows and the pass
        // for B one, all from a single query.
        q->OnFilterRecord = [&categoryName](TCustomADODataSet& ds, bool& accept) {
            accept = keyText(ds, QStringLiteral("CategoryName")) == categoryName;
        };
        // The loop walks a copy of the vector, so a change to m_categories while reports are being
        // loaded cannot invalidate its iterators.
        for (TReportCategory* c : std::vector<TReportCategory*>(m_categories)) {
            categoryName = c->categoryName;
            // Switched off and on again so that the rows are filtered anew for the category just
            // set.
            q->setFiltered(false);
            q->setFiltered(true);
            for (q->First(); !q->Eof(); q->Next())
                TReport::LoadFromDataSetRecord(FReportClass, c, *q);
        }
    } catch (const std::exception& e) {
        // A failure of the query or of a single row leaves here under the operation's name with
        // the original exception as its cause. Reports loaded before it are not taken back.
        raiseWithCause(MethodErrorText(operation), e);
    }
}

// ---------------------------------------------------------------- rights

void TReportManager::adjustReportManagerContentsAccordingToRights()
{
    // For an administrator, or with no security object at all, the contents stay as loaded.
    // Otherwise objects are removed from memory only; no row in the database is touched.
    TSecurity* sec = security();
    if (!sec || sec->admin)
        return;
    TWaitCursor wait;
    const QString user = currentUser();
    // The rights are nested: manager number, CategoryRightList, category name, and there the
    // Visible flag and a ReportRightList with one flag per report name. Where a level does not
    // exist the result is null, which flagOf reads as no right.
    const TGConfigurationContainer* categoryRights = ChildContainerOf(
        ChildContainerOf(sec->RMRightsCCF.get(), QString::number(FManagerNumber)), QStringLiteral("CategoryRightList"));
    // Backwards, because a deletion shifts the entries behind it. With three categories, deleting
    // index 1 moves the last one down to 1, and the loop goes on with 0, so none is skipped.
    for (int i = int(m_categories.size()) - 1; i >= 0; --i) {
        TReportCategory* c = m_categories[size_t(i)];
        const TGConfigurationContainer* rights = ChildContainerOf(categoryRights, c->categoryName);
        // One of the three is enough: the right, a public category or being its owner. When none
        // holds, the reports inside are not looked at, so a public report does not keep its
        // category.
        if (!(flagOf(rights, QStringLiteral("Visible")) || c->isPublic || c->ownerName == user)) {
            delete c;
            continue;
        }
        const TGConfigurationContainer* reportRights = ChildContainerOf(rights, QStringLiteral("ReportRightList"));
        // A visible category does not pass its visibility on: its reports are tested one by one by
        // the same three ways. A category may therefore stay with no reports left in it.
        for (int j = c->Count() - 1; j >= 0; --j) {
            TReport* r = c->Items(j);
            if (!(flagOf(reportRights, r->reportName) || r->isPublic || r->ownerName == user))
                delete r;
        }
    }
}

// ---------------------------------------------------------------- import and export

TReportManagerItem* TReportManager::loadCategoryOrReportFromFile(const QString& _fileName, TReport*& _replacedObject)
{
    TGContainerPtr content = TGConfigurationContainer::Create();
    content->loadFromFile(_fileName);
    return loadCategoryOrReportFromCCF(
        ReportExchange::importTitle(_fileName), content.get(), _fileName, _replacedObject);
}

// Returns the new, already stored category or report, and null only when the user declines to
// overwrite one. Other obstacles end in refuse, which must not return: the lines after it use the
// parent without testing it again, and the function ends on such a call without a return value.
TReportManagerItem* TReportManager::loadCategoryOrReportFromCCF(const QString& newtitle,
    const TGConfigurationContainer* contentsCCF, const QString& _filename, TReport*& _replacedObject)
{
    TWaitCursor wait;
    _replacedObject = nullptr;
    const ReportExchange::TImportKind kind
        = contentsCCF ? ReportExchange::classify(*contentsCCF) : ReportExchange::TImportKind::Unknown;
    const QString noContent
        = Format(QStringLiteral("Chyba při načítání kategorie/sestavy \"%s\". Data neobsahují kategorii, ani sestavu!"),
            { newtitle });

    if (kind == ReportExchange::TImportKind::Category || kind == ReportExchange::TImportKind::CategoryAndReports) {
        // The right is tested before anything is created, so a refusal leaves neither an object
        // nor a row behind.
        if (!hasRight(kRightCategories))
            refuse(QStringLiteral("Nemáte právo vytvářet nové kategorie!"));
        const QString name = titleToName(newtitle);
        // The database is asked, not m_categories: a category taken out by
        // adjustReportManagerContentsAccordingToRights is no longer in memory, but its name is
        // still in use.
        if (categoryExistsInDB(name))
            refuse(Format(QStringLiteral("Kategorie s názvem: \"%s\" již existuje!"), { newtitle }) + QLatin1Char('\r')
                + QStringLiteral("Tuto kategorii nelze načíst!"));
        TReportCategory* c
            = TReportCategory::LoadFromCCF(this, name, newtitle, currentUser(), contentsCCF, FReportClass);
        // The category and its reports are stored together or not at all.
        TADOConnection& connection = *module().Connection;
        // A transaction that is already running is joined, neither committed nor rolled back here;
        // after a failure its fate is up to the caller that opened it.
        const bool own = !connection.InTransaction();
        // BeginTrans lies inside the try so that its failure also deletes the new category.
        try {
            if (own)
                connection.BeginTrans();
            c->storeToDatabase();
            c->storeReportsToDatabase();
            if (own)
                connection.CommitTrans();
        } catch (...) {
            // The connection is asked again because the failure may have come from BeginTrans
            // itself or may have ended the transaction already.
            if (own && connection.InTransaction())
                connection.RollbackTrans();
            // The object goes together with its rows, or the manager would go on showing a
            // category that was not stored.
            delete c;
            throw;
        }
        return c;
    }

    if (kind == ReportExchange::TImportKind::Report) {
        if (!hasRight(kRightReports))
            refuse(QStringLiteral("Nemáte právo vytvářet nové sestavy!"));
        QString parentTitle, parentName;
        // Content that does not yield both parent texts cannot be placed. The message names the
        // file if there is one; otherwise the general one is used.
        try {
            parentTitle = contentsCCF->currentGetString(RM::OwnerCategoryTitle);
            parentName = contentsCCF->currentGetString(RM::OwnerCategoryName);
        } catch (const std::exception&) {
            if (!_filename.isEmpty())
                refuse(QStringLiteral("Chyba pří načítání sestavy ze souboru!") + QLatin1Char('\r')
                    + Format(QStringLiteral("Ze souboru sestavy: \"%s\" nelze načíst název rodičovské kategorie!"),
                        { _filename }));
            refuse(noContent);
        }
        if (parentTitle.isEmpty())
            parentTitle = parentName;
        // The parent is looked for in three steps. With title T and name N in the content: first a
        // category titled T, then one named N, then one whose name is what titleToName makes of T.
        // Only loaded categories are found, so one removed for lack of rights ends in the refusal
        // below.
        TReportCategory* parent = findCategoryByTitle(parentTitle);
        if (!parent)
            parent = findCategoryByName(parentName);
        if (!parent)
            parent = findCategoryByName(titleToName(parentTitle));
        if (!parent)
            refuse(Format(QStringLiteral("Nelze nalézt rodičovskou kategorii s názvem: \"%s\"\r\nTato kategorie "
                                         "neexistuje nebo na ní nemáte právo. Před načtením této sestavy je nutno "
                                         "nejprve získat přístup, vytvořit nebo načíst rodičovskou kategorii!"),
                { parentTitle }));
        const QString name = titleToName(newtitle);
        // Memory and database are both consulted because they can differ: a report removed for
        // lack of rights is null here but still has its row, and storing blindly would overwrite
        // another user's work.
        TReport* loaded = parent->findReportByName(name);
        auto row = ReportStore::openReportRow(FManagerNumber, parent->categoryName, name, false,
            QStringLiteral("TReportManager.loadCategoryOrReportFromCCF"));
        if (!row->IsEmpty() || loaded) {
            // Only its owner or an administrator may overwrite a stored
            // report, and no one a fixed one: the import would store it as
            // a user's report beside the program's.
            const bool fixedReport = (loaded && loaded->fixed)
                || (!row->IsEmpty() && row->FieldByName(QStringLiteral("GFixed")).AsBoolean());
            // The stored owner takes precedence over the one in memory. If there is no row, loaded
            // cannot be null, since the enclosing condition let us in for one of the two.
            const QString storedOwner
                = !row->IsEmpty() ? keyText(*row, QStringLiteral("OwnerName")) : loaded->ownerName;
            // The fixed test comes first and binds administrators too. For a report that is not
            // fixed, an administrator may replace anyone's, other users only their own.
            if (fixedReport || !(isAdministrator() || storedOwner == currentUser()))
                refuse(Format(QStringLiteral("Sestavu s názvem: \"%s\" v kategorii: \"%s\" nelze nahradit!\r\nPevnou "
                                             "sestavu nelze nahradit nikdy, sestavu jiného uživatele může nahradit "
                                             "pouze správce."),
                    { newtitle, parent->categoryTitle }));
        }
        // The question depends on the stored row. A report that is in memory without a row goes on
        // unasked, and _replacedObject stays null.
        if (!row->IsEmpty()) {
            TDateTime storedChange = 0;
            parent->reportExistsInDB(name, storedChange);
            // Content without a change time gives 0, so the date shown for the new report in the
            // question is then no real one.
            const TDateTime newChange = contentsCCF->currentGetDateTimeDefault(RM::LastChangeDateTime, 0);
            const QString question = Format(
                QStringLiteral("Sestava s názvem:  \"%s\"  již v kategorii:  \"%s\"   existuje!\r\n\r\nPřejete si "
                               "sestavu:  %s  (%s)\r\npřepsat sestavou:  %s  (%s)  ?"),
                { newtitle, parent->categoryTitle, newtitle, DateTimeToStr(storedChange), newtitle,
                    DateTimeToStr(newChange) });
            // Declining happens before anything is created, so the null result means that nothing
            // has changed.
            if (!QuestMsg(question, false))
                return nullptr;
            // The old object is handed out, not deleted here. It is null when the stored report is
            // not loaded, so null does not prove that no row was overwritten.
            _replacedObject = loaded;
        }
        TReport* r = TReport::LoadFromCCF(FReportClass, parent, name, newtitle, currentUser(), contentsCCF);
        try {
            r->storeToDatabase();
        } catch (...) {
            // Nothing was replaced after all: the output is cleared so that the caller does not
            // discard the old report, and the new object is removed.
            _replacedObject = nullptr;
            delete r;
            throw;
        }
        return r;
    }

    if (!_filename.isEmpty())
        refuse(Format(QStringLiteral("Chyba při načítání kategorie/sestavy ze souboru:\r\n\"%s\". \r\nDaný soubor "
                                     "není obsahem kategorie, ani sestavy!"),
            { _filename }));
    refuse(noContent);
}

void TReportManager::loadContentFromFile(const QString& _fileName)
{
    TGContainerPtr content = TGConfigurationContainer::Create();
    content->loadFromFile(_fileName);
    LoadContentFromCCF(content.get(), _fileName);
}

void TReportManager::LoadContentFromCCF(const TGConfigurationContainer* contentsCCF, const QString& _filename)
{
    // The file name serves only for the messages; the content itself comes in the container.
    const TGConfigurationContainer* categories = ChildContainerOf(contentsCCF, RM::Categories);
    if (!categories)
        refuse(Format(QStringLiteral("Chyba při načítání kategorií a sestav ze souboru:\r\n\"%s\". \r\nDaný soubor "
                                     "neobsahuje seznam kategorií a sestav!"),
            { _filename }));
    TWaitCursor wait;
    // Entries are imported one after another, with the entry's name as title, and the first
    // exception ends the loop. If the second of three categories already exists, the first stays
    // stored, the second is refused and the third is not tried, unless a transaction of the caller
    // spans them all.
    for (qint32 i = 0; i < categories->currentCount(); ++i) {
        TReport* replaced = nullptr;
        loadCategoryOrReportFromCCF(categories->currentNames(i), categories->currentItems(i), _filename, replaced);
    }
}

void TReportManager::saveContentToCCF(TGConfigurationContainer* _destinationCCF)
{
    TWaitCursor wait;
    // This vector owns the containers, while the list below holds bare pointers into them. It has
    // to live until wholeContent has used them; its growth moves the owners, not the containers.
    std::vector<TGContainerPtr> files;
    QList<std::pair<QString, const TGConfigurationContainer*>> categories;
    for (TReportCategory* c : m_categories) {
        // A fixed category is skipped with all its reports, including those a user has added to
        // it.
        if (c->fixed)
            continue;
        files.push_back(TGConfigurationContainer::Create());
        c->saveToCCF(files.back().get(), true);
        categories.append({ c->categoryTitle, files.back().get() });
    }
    TGContainerPtr whole = ReportExchange::wholeContent(categories);
    whole->currentCopyTo(_destinationCCF, true);
}

void TReportManager::saveContentToFile(const QString& _fileName)
{
    TGContainerPtr content = TGConfigurationContainer::Create();
    // The content is complete before the file is written, so an error while collecting leaves an
    // existing file as it was.
    saveContentToCCF(content.get());
    TWaitCursor wait;
    content->saveToFile(_fileName);
}

// ---------------------------------------------------------------- views

void TReportManager::clearTreeView(QTreeWidget* _treeView)
{
    if (_treeView)
        _treeView->clear();
}

void TReportManager::clearListView(QTreeWidget* _listView)
{
    clearTreeView(_listView);
}

void TReportManager::clearTreeViewFavourites(QTreeWidget* _treeView)
{
    clearTreeView(_treeView);
}

void TReportManager::mapToTreeView(QTreeWidget* _treeView, bool _showExtendedInfo)
{
    if (!_treeView)
        return;
    // Items point to categories and reports without owning them, so a view must be cleared or
    // refilled once such an object is deleted. The refill object lives to the end of the function;
    // the first entry is selected only after the loop.
    TRefill refill(_treeView);
    for (TReportCategory* c : m_categories) {
        // A category without reports gets its node too, unlike in mapToTreeView_FL.
        auto* node = new TReportViewItem(c);
        node->setText(0, c->getDisplayLabel(_showExtendedInfo));
        _treeView->addTopLevelItem(node);
        for (int i = 0; i < c->Count(); ++i) {
            TReport* r = c->Items(i);
            auto* child
                = new TReportViewItem(std::make_unique<TReportInfoItem>(r, false, QString(), QString(), QString()));
            child->setText(0, r->getDisplayLabel(_showExtendedInfo));
            node->addChild(child);
        }
    }
}

namespace {

std::vector<TFavouriteEntry> favouriteEntries(int managerNumber, const QString& listName, const QString& userName)
{
    QVariantMap key = managerKey(managerNumber);
    key.insert(QStringLiteral("ListName"), listName);
    key.insert(QStringLiteral("UserName"), userName);
    // The order by CategoryName is what mapToTreeView_FL builds its groups on; without it a
    // category could appear several times.
    auto q = ReportStore::openRows(QStringLiteral("select FavouriteReportName, CategoryName, ReportName from %1 "
                                                  "where applicationID = :applicationID and ManagerNumber = "
                                                  ":ManagerNumber and ListName = :ListName and UserName = :UserName "
                                                  "order by CategoryName, FavouriteReportName")
                                       .arg(SYS_RMFR),
        key, QStringLiteral("TReportManager.favouriteEntries"), SYS_RMFR);
    std::vector<TFavouriteEntry> out;
    for (q->First(); !q->Eof(); q->Next())
        out.push_back({ keyText(*q, QStringLiteral("FavouriteReportName")), keyText(*q, QStringLiteral("CategoryName")),
            keyText(*q, QStringLiteral("ReportName")) });
    return out;
}

} // namespace

void TReportManager::mapToTreeView_FL(
    QTreeWidget* _treeView, bool _showExtendedInfo, const QString& _listName, const QString& _userName)
{
    if (!_treeView)
        return;
    TRefill refill(_treeView);
    TReportCategory* current = nullptr;
    QTreeWidgetItem* node = nullptr;
    for (const TFavouriteEntry& e : favouriteEntries(FManagerNumber, _listName, _userName)) {
        // An entry stores names, so its report may have been renamed, deleted or removed for lack
        // of rights. Such an entry is left out of the view, but its row stays.
        TReportCategory* c = findCategoryByName(e.categoryName);
        TReport* r = c ? c->findReportByName(e.reportName) : nullptr;
        if (!r)
            continue;
        // A group only for the entries that show.
        if (c != current || !node) {
            current = c;
            node = new TReportViewItem(c);
            node->setText(0, c->getDisplayLabel(_showExtendedInfo));
            _treeView->addTopLevelItem(node);
        }
        auto* child = new TReportViewItem(std::make_unique<TReportInfoItem>(r, true, e.name, _listName, _userName));
        child->setText(0, r->getFavouriteReportDisplayLabel(e.name, _showExtendedInfo));
        node->addChild(child);
    }
}

void TReportManager::mapToListView(QTreeWidget* _listView, bool _showExtendedInfo)
{
    if (!_listView)
        return;
    TRefill refill(_listView);
    // The columns are set after the refill has begun, so the change of layout is not painted on
    // its own.
    prepareListView(_listView, _showExtendedInfo);
    for (TReportCategory* c : m_categories)
        for (int i = 0; i < c->Count(); ++i) {
            TReport* r = c->Items(i);
            _listView->addTopLevelItem(
                listItem(std::make_unique<TReportInfoItem>(r, false, QString(), QString(), QString()),
                    r->translatedReportTitle()));
        }
}

void TReportManager::mapToListView_FL(
    QTreeWidget* _listView, bool _showExtendedInfo, const QString& _listName, const QString& _userName)
{
    if (!_listView)
        return;
    TRefill refill(_listView);
    prepareListView(_listView, _showExtendedInfo);
    // The entries keep the order by category although the list shows no groups. The caption is the
    // entry's own name; the other columns describe the report behind it.
    for (const TFavouriteEntry& e : favouriteEntries(FManagerNumber, _listName, _userName)) {
        TReportCategory* c = findCategoryByName(e.categoryName);
        TReport* r = c ? c->findReportByName(e.reportName) : nullptr;
        if (!r)
            continue;
        _listView->addTopLevelItem(
            listItem(std::make_unique<TReportInfoItem>(r, true, e.name, _listName, _userName), e.name));
    }
}

void TReportManager::mapToTreeViewFavourites(
    QTreeWidget* _treeView, bool _showExtendedInfo, const QString& _listName, const QString& _userName)
{
    if (!_treeView)
        return;
    TRefill refill(_treeView);
    QVariantMap values = managerKey(FManagerNumber);
    QString which;
    // With a list name, exactly that list of _userName is shown. Without one, _userName is ignored
    // and the current user sees their own lists and the public ones.
    if (!_listName.isEmpty()) {
        which = QStringLiteral("l.ListName = :ListName and l.UserName = :UserName");
        values.insert(QStringLiteral("ListName"), _listName);
        values.insert(QStringLiteral("UserName"), _userName);
    } else {
        // The parentheses are needed: and binds more tightly than or, so without them public lists
        // of other applications and managers would come in.
        which = QStringLiteral("(l.UserName = :UserName or l.GPublic = 1)");
        values.insert(QStringLiteral("UserName"), currentUser());
    }
    // The left join gives a list without entries one row whose r columns are null, so an empty
    // list still appears.
    auto q = ReportStore::openRows(
        QStringLiteral("select l.ListName, l.UserName, l.GPublic, r.FavouriteReportName, r.CategoryName, "
                       "r.ReportName from %1 l left join %2 r on r.applicationID = l.applicationID and r.UserName = "
                       "l.UserName and r.ManagerNumber = l.ManagerNumber and r.ListName = l.ListName where "
                       "l.applicationID = :applicationID and l.ManagerNumber = :ManagerNumber and %3 order by "
                       "l.ListName, l.UserName, r.FavouriteReportName")
            .arg(SYS_RMFL, SYS_RMFR, which),
        values, QStringLiteral("TReportManager.mapToTreeViewFavourites"), SYS_RMFL);
    QTreeWidgetItem* root = nullptr;
    QString rootList, rootUser;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString list = keyText(*q, QStringLiteral("ListName"));
        const QString user = keyText(*q, QStringLiteral("UserName"));
        // A new root starts when the list or its user changes, which relies on the order by both.
        // Both are compared because two users may have lists of the same name: rows L/u1/x,
        // L/u1/y, L/u2/null give two roots, the second without children.
        if (!root || list != rootList || user != rootUser) {
            rootList = list;
            rootUser = user;
            root = new TReportViewItem(std::make_unique<TFavouriteReportList>(
                FManagerNumber, list, user, q->FieldByName(QStringLiteral("GPublic")).AsInteger() == 1));
            root->setText(0, list);
            _treeView->addTopLevelItem(root);
        }
        // This is the row of an empty list; its root has been added above and there is no entry to
        // look up.
        if (q->FieldByName(QStringLiteral("FavouriteReportName")).IsNull())
            continue;
        TReportCategory* c = findCategoryByName(keyText(*q, QStringLiteral("CategoryName")));
        TReport* r = c ? c->findReportByName(keyText(*q, QStringLiteral("ReportName"))) : nullptr;
        // The list keeps its root even when none of its reports can be found.
        if (!r)
            continue;
        const QString entry = keyText(*q, QStringLiteral("FavouriteReportName"));
        auto* child = new TReportViewItem(std::make_unique<TReportInfoItem>(r, true, entry, list, user));
        child->setText(0, r->getFavouriteReportDisplayLabel(entry, _showExtendedInfo));
        root->addChild(child);
    }
}
