/*
 * Manages users' named lists of favourite reports, from the database rows to the menu and tree
 * items that show them. A list or entry has no numeric key: it is found by application, user,
 * manager number and names, and these values are bound to shared where-conditions. Each changing
 * method checks the right first, then asks the user, then executes the statement, and only after
 * that updates the object in memory. Menu actions and tree items own the list or entry they stand
 * for, so pointers obtained from them last only as long as they do.
 */
#include "reporting/ReportFavourites.h"

#include "database/DBSysConsts.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "reporting/ReportModel.h"
#include "reporting/ReportModelUtil.h"
#include "reporting/ReportStore.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

using namespace ReportModelUtil;

namespace {

const QString kAnotherName = QStringLiteral("Zadejte jiný název.");

QVariantMap listKey(int managerNumber, const QString& userName, const QString& listName)
{
    // The keys must match the parameter names in kListCondition, since the two are always used
    // together.
    return { { QStringLiteral("applicationID"), TAbstractDataModule::getApplicationID() },
        { QStringLiteral("UserName"), userName }, { QStringLiteral("ManagerNumber"), managerNumber },
        { QStringLiteral("ListName"), listName } };
}

const QString kListCondition = QStringLiteral("applicationID = :applicationID and UserName = :UserName and "
                                              "ManagerNumber = :ManagerNumber and ListName = :ListName");

bool mayChange(const QString& owner)
{
    // Makes a list public for reading only: users who see somebody else's list still cannot change
    // it unless they are administrators.
    return isAdministrator() || owner == currentUser();
}

// Whether a row of the statement with these values exists.
bool rowExists(const QString& sql, const QVariantMap& values)
{
    TADOQuery q;
    q.setConnection(module().Connection.get());
    q.SQL().setText(sql);
    // Binds every value by its key, so the statement must contain a parameter for each entry of
    // the map.
    for (auto it = values.begin(); it != values.end(); ++it)
        q.Parameters().ParamByName(it.key()).Value = it.value();
    q.Open();
    return !q.IsEmpty();
}

// Asks for a new name until one is usable; empty when cancelled or left
// as it was.
QString askName(const QString& caption, const QString& prompt, const QString& current, const QString& emptyText,
    const std::function<QString(const QString&)>& takenText)
{
    // Carried from round to round, so after an error the input starts from the rejected text
    // instead of the old name.
    QString name = current;
    for (;;) {
        if (!Input(nullptr, caption, prompt + QLatin1Char(':'), ReportManagerNameLength, name))
            return {};
        // Has to come before the check for taken names, which would find the object's own row and
        // report the unchanged name as already used.
        if (name == current)
            return {};
        // Trimming serves the test only; a name with blanks around it is returned as typed.
        if (name.trimmed().isEmpty()) {
            ErrorMsg(emptyText);
            continue;
        }
        if (const QString taken = takenText(name); !taken.isEmpty()) {
            ErrorMsg(taken + QStringLiteral("\r\n") + kAnotherName);
            continue;
        }
        return name;
    }
}

// A menu action owning the list it stands for.
class TFavouriteListAction : public QAction {
public:
    TFavouriteListAction(const QString& text, QObject* parent, std::unique_ptr<TFavouriteReportList> list)
        : QAction(text, parent)
        , m_list(std::move(list))
    {
    }
    TFavouriteReportList* list() const { return m_list.get(); }

private:
    // Deleting the action deletes the list, so whoever needs the list for longer has to copy its
    // values.
    std::unique_ptr<TFavouriteReportList> m_list;
};

// The dynamic property in which loadPopupMenuFavouriteReportLists leaves the image number for
// FavouriteListImageIndex.
const char* const kImageIndex = "imageIndex";

} // namespace

// ---------------------------------------------------------------- list

TFavouriteReportList::TFavouriteReportList(
    int _managerNumber, const QString& _listName, const QString& _username, bool _isPublic)
    : ListName(_listName)
    , UserName(_username)
    , IsPublic(_isPublic)
    , FManagerNumber(_managerNumber)
{
}

bool TFavouriteReportList::DeleteFavouriteReportListDialog()
{
    // The code relies on refuse() not returning: nothing after it would hold back the question and
    // the delete.
    if (!mayChange(UserName))
        refuse(Format(QStringLiteral("Nemáte právo zrušit seznam oblíbených sestav \"%s\" jiného uživatele (%s)!"),
            { ListName, UserName }));
    if (!QuestMsg(
            Format(QStringLiteral("Opravdu si přejete zrušit seznam oblíbených sestav \"%s\"?"), { ListName }), false))
        return false;
    // Its entries follow by the foreign key.
    module().ExecuteSQL(QStringLiteral("delete from %1 where %2").arg(SYS_RMFL, kListCondition),
        listKey(FManagerNumber, UserName, ListName), ReportManagerLogSource, true);
    return true;
}

bool TFavouriteReportList::RenameFavouriteReportListDialog()
{
    if (!mayChange(UserName))
        refuse(Format(QStringLiteral("Nemáte právo přejmenovat seznam oblíbených sestav \"%s\" jiného uživatele (%s)!"),
            { ListName, UserName }));
    const QString name = askName(QStringLiteral("Změna názvu seznamu oblíbených sestav"),
        QStringLiteral("Název seznamu oblíbených sestav"), ListName,
        QStringLiteral("Název seznamu oblíbených sestav musí být zadán!"), [this](const QString& n) {
            // Looks under the owner of the list, not the current user, so an administrator
            // renaming another user's list is checked against that user's names. The same name
            // under another user is no conflict.
            if (rowExists(QStringLiteral("select ListName from %1 where %2").arg(SYS_RMFL, kListCondition),
                    listKey(FManagerNumber, UserName, n)))
                return Format(QStringLiteral("Seznam oblíbených sestav s názvem \"%s\" již existuje!"), { n });
            return QString();
        });
    if (name.isEmpty())
        return false;
    // The key still holds the old name, which finds the row, while NewName carries the new one.
    // ListName may change only after the statement, or the condition would look for a row that
    // does not exist yet.
    QVariantMap values = listKey(FManagerNumber, UserName, ListName);
    values.insert(QStringLiteral("NewName"), name);
    module().ExecuteSQL(QStringLiteral("update %1 set ListName = :NewName where %2").arg(SYS_RMFL, kListCondition),
        values, ReportManagerLogSource, true);
    ListName = name;
    return true;
}

void TFavouriteReportList::ChangePublicStatus()
{
    if (!mayChange(UserName))
        refuse(Format(QStringLiteral("Nemáte právo zveřejňovat/zneveřejňovat seznam oblíbených sestav \"%s\" jiného "
                                     "uživatele (%s)!"),
            { ListName, UserName }));
    // The flag changes only once the row holds it.
    const bool newValue = !IsPublic;
    // The new flag travels with the key in one map; the where-condition does not use it, the set
    // clause does.
    QVariantMap values = listKey(FManagerNumber, UserName, ListName);
    values.insert(QStringLiteral("GPublic"), newValue ? 1 : 0);
    module().ExecuteSQL(QStringLiteral("update %1 set GPublic = :GPublic where %2").arg(SYS_RMFL, kListCondition),
        values, ReportManagerLogSource, true);
    IsPublic = newValue;
}

// ---------------------------------------------------------------- entry

TReportInfoItem::TReportInfoItem(TReport* _report, bool _isFavouriteReport, const QString& _favouriteReportName,
    const QString& _FRListName, const QString& _FRUserName)
    : FReport(_report)
    , FIsFavouriteReport(_isFavouriteReport)
    , FFavouriteReportName(_isFavouriteReport || !_report ? _favouriteReportName : _report->ReportTitle)
    , FFRListName(_isFavouriteReport ? _FRListName : QString())
    , FFRUserName(_isFavouriteReport ? _FRUserName : QString())
    , FOwnerCategory(_report ? _report->ownerCategory() : nullptr)
{
}

namespace {

QVariantMap entryKey(const TReportInfoItem& item, const QString& entryName)
{
    // The entry name is a separate argument so that renaming can look for a new name with the rest
    // of the key unchanged. User and list name are empty for an item that is not a favourite,
    // which is why the dialogs below turn such items away first.
    QVariantMap key = listKey(item.Report() ? item.Report()->managerNumber() : 0, item.FRUserName(), item.FRListName());
    key.insert(QStringLiteral("FavouriteReportName"), entryName);
    return key;
}

// Built from kListCondition during static initialisation, so it has to stay below it in this same
// source file.
const QString kEntryCondition = kListCondition + QStringLiteral(" and FavouriteReportName = :FavouriteReportName");

} // namespace

bool TReportInfoItem::DeleteFavouriteReportDialog()
{
    // An ordinary report has no row in the table of favourites; false tells the caller that
    // nothing changed.
    if (!FIsFavouriteReport)
        return false;
    if (!mayChange(FFRUserName))
        refuse(Format(QStringLiteral("Nemáte právo zrušit oblíbenou sestavu \"%s\" ze seznamu jiného uživatele (%s)!"),
            { FFavouriteReportName, FFRUserName }));
    if (!QuestMsg(Format(QStringLiteral("Opravdu si přejete zrušit oblíbenou sestavu \"%s\" ze seznamu \"%s\"?"),
                      { FFavouriteReportName, FFRListName }),
            false))
        return false;
    // Removes just the favourite's row; the report itself is not touched.
    module().ExecuteSQL(QStringLiteral("delete from %1 where %2").arg(SYS_RMFR, kEntryCondition),
        entryKey(*this, FFavouriteReportName), ReportManagerLogSource, true);
    return true;
}

bool TReportInfoItem::RenameFavouriteReportDialog()
{
    if (!FIsFavouriteReport)
        return false;
    if (!mayChange(FFRUserName))
        refuse(Format(
            QStringLiteral("Nemáte právo přejmenovat oblíbenou sestavu \"%s\" ze seznamu jiného uživatele (%s)!"),
            { FFavouriteReportName, FFRUserName }));
    const QString name = askName(QStringLiteral("Změna názvu oblíbené sestavy"),
        QStringLiteral("Název oblíbené sestavy"), FFavouriteReportName,
        QStringLiteral("Název oblíbené sestavy musí být zadán!"), [this](const QString& n) {
            // A name counts as taken only within the same list, so one favourite name may occur in
            // several lists.
            if (rowExists(QStringLiteral("select FavouriteReportName from %1 where %2").arg(SYS_RMFR, kEntryCondition),
                    entryKey(*this, n)))
                return Format(QStringLiteral("Oblíbená sestava s názvem \"%s\" již v seznamu \"%s\" existuje!"),
                    { n, FFRListName });
            return QString();
        });
    if (name.isEmpty())
        return false;
    // As with lists, the old name selects the row, and FFavouriteReportName follows once the
    // update has gone through.
    QVariantMap values = entryKey(*this, FFavouriteReportName);
    values.insert(QStringLiteral("NewName"), name);
    module().ExecuteSQL(
        QStringLiteral("update %1 set FavouriteReportName = :NewName where %2").arg(SYS_RMFR, kEntryCondition), values,
        ReportManagerLogSource, true);
    FFavouriteReportName = name;
    return true;
}

// ---------------------------------------------------------------- view items

TReportViewItem::TReportViewItem(TReportCategory* category)
    : QTreeWidgetItem(ItemType)
    , m_category(category)
{
    // The category is only pointed to, not owned. The role stores it as void*, so a reader must
    // know which kind of item it has before casting back.
    setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(category)));
}

TReportViewItem::TReportViewItem(std::unique_ptr<TReportInfoItem> info)
    : QTreeWidgetItem(ItemType)
    , m_info(std::move(info))
{
    // Must read m_info, because the parameter info has been moved from and is null by now. The
    // stored pointer ends with this item.
    setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(m_info.get())));
}

TReportViewItem::TReportViewItem(std::unique_ptr<TFavouriteReportList> list)
    : QTreeWidgetItem(ItemType)
    , m_list(std::move(list))
{
    setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(m_list.get())));
}

TReportViewItem::~TReportViewItem() = default;

TReportViewItem* TReportViewItem::of(QTreeWidgetItem* item)
{
    // The type number is tested before the static cast, so null and items of other kinds give
    // null. This holds as long as no other item class uses the same ItemType.
    return item && item->type() == ItemType ? static_cast<TReportViewItem*>(item) : nullptr;
}

// ---------------------------------------------------------------- the menu of lists

TFavouriteReportList* FavouriteListOfAction(const QAction* action)
{
    // The class has no Q_OBJECT, so qobject_cast could not tell it apart. Null comes back for a
    // null action and for the entry for all reports, which is a plain QAction.
    const auto* a = dynamic_cast<const TFavouriteListAction*>(action);
    return a ? a->list() : nullptr;
}

int FavouriteListImageIndex(const QAction* action)
{
    const QVariant v = action ? action->property(kImageIndex) : QVariant();
    // An action without the property gives -1, as the entry for all reports does.
    return v.isValid() ? v.toInt() : -1;
}

void TReportManager::clearPopupMenuFavouriteReportLists(QMenu* _pm)
{
    if (!_pm)
        return;
    // The actions own their lists; the menu owns the actions and the group.
    const QList<QAction*> actions = _pm->actions();
    // Runs over a copy of the list, since removeAction changes the menu's own. Actions that belong
    // to another object are taken out of the menu but not deleted.
    for (QAction* a : actions) {
        _pm->removeAction(a);
        if (a->parent() == _pm)
            delete a;
    }
    // Without this each reload would leave another group behind as a child of the menu.
    for (QActionGroup* g : _pm->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
        delete g;
}

void TReportManager::loadPopupMenuFavouriteReportLists(QMenu* _pm, const std::function<void(QAction*)>& _clickHandler)
{
    if (!_pm)
        return;
    // The menu is rebuilt from nothing, so list pointers taken from its earlier actions are
    // invalid from here on.
    clearPopupMenuFavouriteReportLists(_pm);
    auto* group = new QActionGroup(_pm);
    // Checking one entry unchecks the others, the entry for all reports included.
    group->setExclusive(true);
    auto add = [&](QAction* a) {
        a->setCheckable(true);
        group->addAction(a);
        _pm->addAction(a);
        // The handler is captured by value because the reference is gone by the time of a click.
        // With the action as context, the connection ends when the action is deleted.
        if (_clickHandler)
            QObject::connect(a, &QAction::triggered, a, [a, _clickHandler] { _clickHandler(a); });
    };
    // Added before the query runs, so it comes first and is there even when the user has no lists.
    add(new QAction(QStringLiteral("<") + QStringLiteral("Všechny sestavy") + QStringLiteral(">"), _pm));

    TADOQuery q;
    q.setConnection(module().Connection.get());
    // Returns the user's own lists and everybody's public ones. Two users may have lists of the
    // same name; both then appear with the same text, in the order of their owners.
    q.SQL().setText(QStringLiteral("select ListName, UserName, GPublic from %1 where applicationID = :applicationID "
                                   "and ManagerNumber = :ManagerNumber and (UserName = :UserName or GPublic = 1) "
                                   "order by ListName, UserName")
                        .arg(SYS_RMFL));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = TAbstractDataModule::getApplicationID();
    q.Parameters().ParamByName(QStringLiteral("ManagerNumber")).Value = FManagerNumber;
    q.Parameters().ParamByName(QStringLiteral("UserName")).Value = currentUser();
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const bool isPublic = q.FieldByName(QStringLiteral("GPublic")).AsInteger() == 1;
        const QString name = keyText(q, QStringLiteral("ListName"));
        // The owner comes from the row rather than from currentUser(), because it is part of the
        // key and decides whether the list may be changed.
        auto* a = new TFavouriteListAction(name, _pm,
            std::make_unique<TFavouriteReportList>(
                FManagerNumber, name, keyText(q, QStringLiteral("UserName")), isPublic));
        // Image 17 marks a public list and 16 a private one, whoever owns it.
        a->setProperty(kImageIndex, isPublic ? 17 : 16);
        add(a);
    }
}
