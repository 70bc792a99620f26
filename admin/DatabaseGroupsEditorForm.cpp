/*
 * Runs the groups side of the rights editor: it creates, copies, renames, deletes and finds
 * groups, changes their members, and moves a group to and from a file. The base form calls its
 * overrides during setUp() for the table, columns, captions and first-page controls, then keeps
 * the visible rights page in step with the current row of Q_Rows. Commands that move or add rows
 * work under a ScrollGuard, which silences the scroll handlers' page store and load, so they store
 * the page first and reload it themselves. Where securityDialogs is set, its callbacks run before
 * the matching database change.
 */
#include "admin/DatabaseGroupsEditorForm.h"

#include "admin/DBRightsPages.h"
#include "admin/SecurityDialogs.h"
#include "database/DBSecurity.h"
#include "database/DBSysConsts.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/NameCollation.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// This name is left out of the users offered for membership in A_AddUserExecute.
const QString BuiltInUser = QStringLiteral("¤");
// askNewName() puts a further sentence after this text, while renaming raises it alone.
const QString NameExists = QStringLiteral("Skupina s takovým názvem již existuje!");
const QString NameRequired = QStringLiteral("Název musí být zadán");
const QString NamePrompt = QStringLiteral("Název skupiny:");

// Label and pattern alternate, separated by bars; chooseFile() turns this form into a Qt filter
// before the dialog gets it.
QString groupFileFilter()
{
    return QStringLiteral("Soubory skupin") + QStringLiteral(" (*.grp)|*.grp|") + QStringLiteral("Všechny soubory")
        + QStringLiteral(" (*.*)|*.*");
}

} // namespace

// The two names fill the slots that differ between editors: panel 0 gives "GroupListPanel.Width"
// and panel 2 gives "P_Poznamka.Width". The keys of panels 1 and 3 are fixed in the base.
QString TDatabaseGroupsEditorForm::panelKey(TPanel panel)
{
    return sharedPanelKey(panel, QStringLiteral("GroupListPanel"), QStringLiteral("P_Poznamka"));
}

// Does only the part that needs no virtual calls. The form is not usable until setUp() has run,
// which CreateCustom() takes care of.
TDatabaseGroupsEditorForm::TDatabaseGroupsEditorForm(QWidget* owner, TGConfigurationContainer* _ccf)
    : TDatabaseRightsEditorForm(owner, _ccf, TDatabaseRightsPage::GroupsEditor)
{
    setObjectName(QStringLiteral("DatabaseGroupsEditorForm"));
    setWindowTitle(QStringLiteral("Editor skupin uživatelů"));
    Q_Rows->Name = QStringLiteral("Q_Groups");
}

// Construction has two phases because setUp() calls the overrides of this class, which the base
// constructor could not reach. The fields are assigned before setUp() because it builds the menu
// tree from mainMenu and invisibleMenuItems.
TDatabaseGroupsEditorForm* TDatabaseGroupsEditorForm::CreateCustom(QWidget* AOwner, const QStringList& invisibleMenuItems,
    QMenuBar* mainMenu, TSecurityDialogs* securityDialogs, TGConfigurationContainer* _ccf)
{
    auto* form = new TDatabaseGroupsEditorForm(AOwner, _ccf);
    form->invisibleMenuItems = invisibleMenuItems;
    form->mainMenu = mainMenu;
    form->securityDialogs = securityDialogs;
    form->setUp();
    return form;
}

QString TDatabaseGroupsEditorForm::rowsTable() const
{
    return SYS_GRP;
}

QString TDatabaseGroupsEditorForm::nameColumn() const
{
    return QStringLiteral("GroupName");
}

// setUp() calls this just before opening Q_Rows. The text and the parameter stay in place, so the
// reopening after a failed delete needs no new preparation.
void TDatabaseGroupsEditorForm::prepareRowsQuery()
{
    Q_Rows->SQL().Clear();
    Q_Rows->SQL().Add(QStringLiteral("select * from ") + SYS_GRP);
    Q_Rows->SQL().Add(QStringLiteral("where applicationID = :applicationID"));
    Q_Rows->SQL().Add(QStringLiteral("order by applicationID, GroupName"));
    Q_Rows->Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID;
}

QString TDatabaseGroupsEditorForm::listTitle() const
{
    return QStringLiteral("Seznam skupin");
}

QString TDatabaseGroupsEditorForm::membersCaption() const
{
    return QStringLiteral("Členové skupiny");
}

QString TDatabaseGroupsEditorForm::membersColumn() const
{
    return QStringLiteral("UserName");
}

// This is the column of the membership table that is matched with currentName(). membersColumn()
// is the other half of the pair, the one shown in the grid.
QString TDatabaseGroupsEditorForm::membersKeyColumn() const
{
    return QStringLiteral("GroupName");
}

// The page numbers are the tab indexes: 1 menu, 2 database, 3 reports. Any other page gives an
// empty text, which the base takes as consent without asking. For example, page 2 with on = false
// asks whether to switch off all database rights of the current group.
QString TDatabaseGroupsEditorForm::allRightsQuestion(int page, bool on) const
{
    const QString group = currentName();
    switch (page) {
    case 1:
        return Format(on ? QStringLiteral("Opravdu si přejete zapnout viditelnost všech položek menu pro skupinu: %s ?")
                         : QStringLiteral("Opravdu si přejete vypnout viditelnost všech položek menu pro skupinu: %s ?"),
            { group });
    case 2:
        return Format(on ? QStringLiteral("Opravdu si přejete zapnout všechna databázová práva pro skupinu: %s ?")
                         : QStringLiteral("Opravdu si přejete vypnout všechna databázová práva pro skupinu: %s ?"),
            { group });
    case 3:
        return Format(on ? QStringLiteral(
                               "Opravdu si přejete zapnout viditelnost všech kategorií a sestav pro skupinu: %s ?")
                         : QStringLiteral(
                               "Opravdu si přejete vypnout viditelnost všech kategorií a sestav pro skupinu: %s ?"),
            { group });
    default:
        return {};
    }
}

// Receives the database page's tableRightHook through the base form. The kinds are 0 read, 1 edit,
// 2 insert and 3 delete; without securityDialogs the change goes unannounced.
void TDatabaseGroupsEditorForm::callTableHook(int kind, const QString& group, const QString& table, bool value)
{
    if (!securityDialogs)
        return;
    switch (kind) {
    case 0:
        securityDialogs->group_setTableRead(group, table, value);
        break;
    case 1:
        securityDialogs->group_setTableEdit(group, table, value);
        break;
    case 2:
        securityDialogs->group_setTableInsert(group, table, value);
        break;
    case 3:
        securityDialogs->group_setTableDelete(group, table, value);
        break;
    default:
        break;
    }
}

// buildLayout() has already created customPage with top as its parent, so here it only moves into
// the titled box.
void TDatabaseGroupsEditorForm::buildFirstPageTop(QWidget* top, QBoxLayout* layout)
{
    auto* rightsBox = new QGroupBox(QStringLiteral("Práva skupiny"), top);
    auto* rightsLayout = new QVBoxLayout(rightsBox);
    customPage->setParent(rightsBox);
    rightsLayout->addWidget(customPage);
    layout->addWidget(rightsBox, 1);
}

// The box is the first child of the bottom splitter, so its width is the one kept as panel 2.
QWidget* TDatabaseGroupsEditorForm::buildFirstPageLeft(QSplitter* parent)
{
    auto* box = new QGroupBox(QStringLiteral("Poznámka"), parent);
    box->setObjectName(QStringLiteral("P_Poznamka"));
    auto* layout = new QVBoxLayout(box);
    DBM_Comment = new TDBMemo(box);
    DBM_Comment->setObjectName(QStringLiteral("DBM_GComment"));
    // Binding to DS_Rows makes the comment follow the current group, so loadPage() has nothing to
    // do for it.
    DBM_Comment->setDataSource(DS_Rows.get());
    DBM_Comment->setDataField(QStringLiteral("GComment"));
    layout->addWidget(DBM_Comment, 1);
    return box;
}

// buildLayout() calls this before buildOwnActions(), which connects both buttons and therefore
// needs them to exist.
QList<QPushButton*> TDatabaseGroupsEditorForm::membersButtons(QWidget* parent)
{
    B_AddUser = new QPushButton(QStringLiteral("Přidat"), parent);
    B_AddUser->setObjectName(QStringLiteral("B_AddUser"));
    B_RemoveUser = new QPushButton(QStringLiteral("Zrušit"), parent);
    B_RemoveUser->setObjectName(QStringLiteral("B_RemoveUser"));
    return { B_AddUser, B_RemoveUser };
}

// Runs at the end of buildLayout(), after the base has made A_Close, because the bar below
// includes that action. Each command goes through newAction(), so an exception raised in it ends
// as a message and an EAbort ends silently.
void TDatabaseGroupsEditorForm::buildOwnActions(QBoxLayout* bar)
{
    const QKeySequence none;
    A_NewGroup = newAction(QStringLiteral("A_NewGroup"), QStringLiteral("&Nová"),
        QStringLiteral("Vytvoří novou skupinu uživatelů"), QKeySequence(Qt::Key_Insert), [this] { A_NewGroupExecute(); });
    A_NewGroupAsCopy = newAction(QStringLiteral("A_NewGroupAsCopy"), QStringLiteral("&Kopie"),
        QStringLiteral("Vytvoří novou skupinu jako kopii aktuální skupiny"), none, [this] { A_NewGroupAsCopyExecute(); });
    A_RenameGroup = newAction(QStringLiteral("A_RenameGroup"), QStringLiteral("&Přejmenovat"),
        QStringLiteral("Změní název aktuální skupiny"), none, [this] { A_RenameGroupExecute(); });
    A_DeleteGroup = newAction(QStringLiteral("A_DeleteGroup"), QStringLiteral("&Zrušit"),
        QStringLiteral("Zruší aktuální skupinu"), QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { A_DeleteGroupExecute(); });
    A_Find_Group = newAction(QStringLiteral("A_Find_Group"), QStringLiteral("&Vyhledat"),
        QStringLiteral("Vyhledá skupinu podle začátku názvu"), QKeySequence(Qt::CTRL | Qt::Key_F),
        [this] { A_Find_GroupExecute(); });
    A_SaveToFile = newAction(QStringLiteral("A_SaveToFile"), QStringLiteral("&Uložit do souboru"),
        QStringLiteral("Uloží aktuální skupinu do souboru"), none, [this] { A_SaveToFileExecute(); });
    A_LoadFromFile = newAction(QStringLiteral("A_LoadFromFile"), QStringLiteral("&Načíst ze souboru"),
        QStringLiteral("Načte skupinu ze souboru"), none, [this] { A_LoadFromFileExecute(); });
    A_AddUser = newAction(QStringLiteral("A_AddUser"), QStringLiteral("Přidat"),
        QStringLiteral("Přidá uživatele do skupiny"), none, [this] { A_AddUserExecute(); });
    A_RemoveUser = newAction(QStringLiteral("A_RemoveUser"), QStringLiteral("Zrušit"),
        QStringLiteral("Odebere uživatele ze skupiny"), none, [this] { A_RemoveUserExecute(); });
    // The two member actions have their buttons under the members grid and are therefore missing
    // from the bar list below.
    connect(B_AddUser, &QPushButton::clicked, A_AddUser, &QAction::trigger);
    connect(B_RemoveUser, &QPushButton::clicked, A_RemoveUser, &QAction::trigger);
    for (QAction* a : { A_NewGroup, A_NewGroupAsCopy, A_RenameGroup, A_DeleteGroup, A_Find_Group, A_SaveToFile,
             A_LoadFromFile, A_Close })
        addBarButton(bar, a);
}

// updateActions() enables these only while the first tab is shown. A disabled QAction ignores its
// shortcut too, so Insert and Ctrl+Delete do nothing on the other tabs. Finding and closing are
// not listed and work on every tab.
QList<QAction*> TDatabaseGroupsEditorForm::firstPageActions() const
{
    return { A_NewGroup, A_NewGroupAsCopy, A_RenameGroup, A_DeleteGroup, A_LoadFromFile, A_SaveToFile };
}

// ---- groups

void TDatabaseGroupsEditorForm::newGroup(bool asCopy)
{
    const bool hasRow = Q_Rows->Active() && !Q_Rows->IsEmpty();
    if (asCopy && !hasRow)
        return;
    // Edits on the visible page belong to the group that is still current, and a copy must contain
    // them. If storing fails, the exception ends the command before a name is asked for.
    if (hasRow)
        storeVisiblePage();
    // Without the guard, Append would fire the scroll handlers, and the page of the old group
    // could be stored or reloaded in the middle of the insert.
    ScrollGuard guard(this);
    const QString source = currentName();
    const QString title = asCopy
        ? Format(QStringLiteral("Vytvoření nové skupiny z kopie aktuální skupiny: %s"), { source })
        : QStringLiteral("Vytvoření nové skupiny");
    // An empty result means the user cancelled, since askNewName() does not accept an empty name.
    // The result is already trimmed, in upper case and checked against the existing groups.
    const QString name = askNewName(title, NamePrompt, QString(), NameExists);
    if (name.isEmpty())
        return;
    if (securityDialogs)
        securityDialogs->group_onCreate(name, asCopy, source);
    // A copy takes the rights and the comment, not the members.
    try {
        if (asCopy)
            dataModule->insertRecordAsCopyFromCurrent(*Q_Rows, true, false);
        else
            Q_Rows->Append();
        // The key columns are set after the copy, so they replace the values taken over from the
        // source row.
        Q_Rows->FieldByName(QStringLiteral("applicationID")).setAsString(applicationID);
        Q_Rows->FieldByName(QStringLiteral("GroupName")).setAsString(name);
        Q_Rows->Post();
    } catch (...) {
        // The failure may come before the insert has begun or after it has ended, so Cancel is
        // called only in an editing state.
        if (Q_Rows->State() == dsInsert || Q_Rows->State() == dsEdit)
            Q_Rows->Cancel();
        reopenMembers();
        // The guard is still alive here, so no scroll handler refills the page; it has to be done
        // by hand before the error goes on to newAction().
        loadVisiblePage();
        throw;
    }
    // Makes the new group current by name, wherever the dataset placed the posted row.
    Q_Rows->Locate(QStringLiteral("GroupName"), name);
    reopenMembers();
    loadVisiblePage();
}

void TDatabaseGroupsEditorForm::A_NewGroupExecute()
{
    newGroup(false);
}

void TDatabaseGroupsEditorForm::A_NewGroupAsCopyExecute()
{
    newGroup(true);
}

// Changes GroupName in the current row. The new name is trimmed and put in upper case before it is
// compared, so " sales " becomes "SALES". Unlike askNewName(), a bad name ends the command with an
// error instead of asking again.
void TDatabaseGroupsEditorForm::A_RenameGroupExecute()
{
    if (!Q_Rows->Active() || Q_Rows->IsEmpty())
        return;
    const QString oldName = currentName();
    QString name = oldName;
    if (!Input(this, QStringLiteral("Změna názvu skupiny"), NamePrompt, MaxNameLength, name))
        return;
    name = name.trimmed().toUpper();
    if (name.isEmpty())
        throw Exception(NameRequired);
    // This must come before nameExists(), which would find the group's own row and report the
    // unchanged name as taken.
    if (name == oldName)
        return;
    if (nameExists(name))
        throw Exception(NameExists);
    if (securityDialogs)
        securityDialogs->group_onRename(oldName, name);
    try {
        Q_Rows->Edit();
        Q_Rows->FieldByName(QStringLiteral("GroupName")).setAsString(name);
        Q_Rows->Post();
    } catch (...) {
        Q_Rows->Cancel();
        throw;
    }
    // Until these two calls the members query is still filtered by the old name, and
    // databasePage->rowName, which loadPage() sets, still passes the old name to the table hook.
    reopenMembers();
    loadVisiblePage();
}

// Deletes the memberships and the group row in one transaction, so a failure in either leaves both
// in place.
void TDatabaseGroupsEditorForm::A_DeleteGroupExecute()
{
    if (!Q_Rows->Active() || Q_Rows->IsEmpty())
        return;
    const QString name = currentName();
    // The second argument is the default answer, here No.
    if (!QuestMsg(Format(QStringLiteral("Opravdu si přejete zrušit skupinu:  %s ?"), { name }), false))
        return;
    {
        // The block limits the guard to the deletion. Otherwise the scroll that follows Delete
        // could store the deleted group's page into the row that becomes current.
        ScrollGuard guard(this);
        if (securityDialogs)
            securityDialogs->group_onDelete(name);
        // The memberships go with the group; a group owns nothing else.
        connection->BeginTrans();
        try {
            connection->Execute(QStringLiteral("delete from ") + SYS_GRPM
                    + QStringLiteral(" where (applicationID = :applicationID) and (GroupName = :name)"),
                { applicationID, name });
            // The members dataset is closed first because the statement above has just removed the
            // rows it was showing.
            Q_Members->Close();
            Q_Rows->Delete();
            connection->CommitTrans();
        } catch (...) {
            connection->RollbackTrans();
            // After the rollback the dataset may no longer match the table, so it is read again
            // from the start.
            Q_Rows->Close();
            Q_Rows->Open();
            reopenMembers();
            loadVisiblePage();
            throw;
        }
        reopenMembers();
    }
    // Shows the group that has become current. When the last group was deleted, loadPage() finds
    // no row and returns.
    loadVisiblePage();
}

void TDatabaseGroupsEditorForm::A_Find_GroupExecute()
{
    findByPrefix(QStringLiteral("Vyhledat skupinu"), QStringLiteral("Název skupiny"));
}

// ---- members

void TDatabaseGroupsEditorForm::A_AddUserExecute()
{
    if (!Q_Rows->Active() || Q_Rows->IsEmpty())
        return;
    const QString group = currentName();
    // Reads one column of names for the given query. Whether :g is bound depends on isNull(), not
    // isEmpty(): the users query has no such parameter and passes QString(), which is null.
    auto names = [this](const QString& sql, const QString& group) {
        QStringList out;
        TADOQuery q;
        q.setConnection(connection);
        q.SQL().Add(sql);
        q.Parameters().ParamByName(QStringLiteral("a")).Value = applicationID;
        if (!group.isNull())
            q.Parameters().ParamByName(QStringLiteral("g")).Value = group;
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString().trimmed();
        return out;
    };
    const QStringList members = names(QStringLiteral("select UserName from ") + SYS_GRPM
            + QStringLiteral(" where (applicationID = :a) and (GroupName = :g)"),
        group);
    QStringList users;
    // Offers the active users that are not yet members. With active users A, B and C and the
    // member B, the list holds A and C.
    for (const QString& u : names(QStringLiteral("select UserName from ") + SYS_USR
                 + QStringLiteral(" where (applicationID = :a) and (GActive <> 0)"),
             QString()))
        if (u != BuiltInUser && !members.contains(u))
            users << u;
    // Sorted here by the program's own name comparison, since the query has no order.
    std::sort(users.begin(), users.end(), [](const QString& a, const QString& b) { return CompareNames(a, b) < 0; });

    const QStringList chosen = chooseNames(QStringLiteral("UserSelectionDialog"), QStringLiteral("Výběr uživatelů"),
        QStringLiteral("Seznam uživatelů"), QStringLiteral("LB_Users"), users);
    if (chosen.isEmpty())
        return;

    std::unique_ptr<TProgressObject> progress(
        TProgressObject::CreateProgressBar(QStringLiteral("Přidávání členů do skupiny"), false, true, false));
    progress->SetMaxValue(int(chosen.size()));
    progress->Show();
    // Each user is posted separately, so when the third of five fails, the first two remain
    // members and the last two are not tried.
    for (const QString& user : chosen) {
        progress->SetDetailLabelCaption(QStringLiteral("Uživatel") + QStringLiteral(": ") + user);
        try {
            Q_Members->Append();
            Q_Members->FieldByName(QStringLiteral("applicationID")).setAsString(applicationID);
            Q_Members->FieldByName(QStringLiteral("GroupName")).setAsString(group);
            Q_Members->FieldByName(QStringLiteral("UserName")).setAsString(user);
            // The callback runs before Post and inside the try, so an exception from it cancels
            // the appended row.
            if (securityDialogs)
                securityDialogs->user_OnAddToGroup(user, group);
            Q_Members->Post();
        } catch (...) {
            Q_Members->Cancel();
            reopenMembers();
            throw;
        }
        progress->Step();
    }
    reopenMembers();
}

// Removes the member on which the members grid stands, after a question whose default answer is
// No.
void TDatabaseGroupsEditorForm::A_RemoveUserExecute()
{
    if (!Q_Members->Active() || Q_Members->IsEmpty())
        return;
    const QString group = currentName();
    const QString user = Q_Members->FieldByName(QStringLiteral("UserName")).AsString().trimmed();
    if (!QuestMsg(Format(QStringLiteral("Opravdu si přejete odebrat uživatele: %s ze skupiny: %s ?"), { user, group }),
            false))
        return;
    if (securityDialogs)
        securityDialogs->user_OnRemoveFromGroup(user, group);
    Q_Members->Delete();
}

// ---- group files

void TDatabaseGroupsEditorForm::A_SaveToFileExecute()
{
    if (!Q_Rows->Active() || Q_Rows->IsEmpty())
        return;
    // The file is written from the row's fields, so edits still on the visible page have to reach
    // the row first.
    storeVisiblePage();
    const QString name = currentName();
    const QString file = chooseFile(true, QStringLiteral("Uložit skupinu"), groupFileFilter(), QStringLiteral("grp"), name);
    if (file.isEmpty())
        return;
    // The file is one container with an element per rights column, named after the column, plus an
    // optional GComment. A_LoadFromFileExecute reads the same names back.
    TGContainerPtr out = TGConfigurationContainer::Create();
    for (const char* column : RightsColumns)
        out->currentAddItem(QString::fromLatin1(column), containerOf(Q_Rows->FieldByName(QString::fromLatin1(column))));
    const QString comment = trimmedRight(Q_Rows->FieldByName(QStringLiteral("GComment")).AsString());
    // An empty comment is not written; when loading, the missing element clears the field.
    if (!comment.isEmpty())
        out->currentSetString(QStringLiteral("GComment"), comment, true);
    out->saveToFile(file);
}

// Creates a group from a file or overwrites an existing one. The name comes from the user, not
// from the file's content, so a group can be loaded under another name.
void TDatabaseGroupsEditorForm::A_LoadFromFileExecute()
{
    const QString file = chooseFile(false, QStringLiteral("Načíst skupinu"), groupFileFilter(), QStringLiteral("grp"), QString());
    if (file.isEmpty())
        return;
    // Only the last suffix is dropped, so "SALES.2.grp" offers "SALES.2", cut to MaxNameLength if
    // longer.
    QString name = QFileInfo(file).completeBaseName().left(MaxNameLength);
    bool overwrite = false;
    for (;;) {
        if (!Input(this, QStringLiteral("Načíst skupinu"), NamePrompt, MaxNameLength, name))
            return;
        name = name.trimmed().toUpper();
        if (name.isEmpty()) {
            ErrorMsg(NameRequired);
            continue;
        }
        // Refusing to overwrite returns to the input with the name kept, so it can be changed.
        // Only a confirmed overwrite leaves the loop with the flag set.
        if (nameExists(name)) {
            if (!QuestMsg(QStringLiteral("Přejete si existující skupinu přepsat?"), false))
                continue;
            overwrite = true;
        }
        break;
    }
    TGContainerPtr in = TGConfigurationContainer::Create();
    // The file is read before any row is touched, so an exception here leaves the groups as they
    // were.
    in->loadFromFile(file);
    if (Q_Rows->Active() && !Q_Rows->IsEmpty())
        storeVisiblePage();
    ScrollGuard guard(this);
    if (overwrite) {
        // The row is found as the program compares names.
        bool found = false;
        // The scan leaves Q_Rows standing on the match, which is the row that Edit() below
        // changes. The guard keeps the passing rows from loading their pages.
        for (Q_Rows->First(); !Q_Rows->Eof(); Q_Rows->Next())
            if (currentName().toUpper() == name) {
                found = true;
                break;
            }
        if (!found)
            return;
    } else if (securityDialogs)
        securityDialogs->group_onCreate(name, false, name);
    // A column missing from the file, or present but not a container, is stored as an empty
    // container, so an overwritten group does not keep its old rights there. The variable "empty"
    // must outlive the call because its raw pointer may be the one used.
    auto storeContainer = [&](const QString& element) {
        const TGConfigurationContainer* c = in->currentFindElement(element);
        TGContainerPtr empty = TGConfigurationContainer::Create();
        (c && c->isContainer() ? c : empty.get())->storeToBlobField(&Q_Rows->FieldByName(element));
    };
    try {
        if (overwrite)
            Q_Rows->Edit();
        else {
            Q_Rows->Append();
            Q_Rows->FieldByName(QStringLiteral("applicationID")).setAsString(applicationID);
            Q_Rows->FieldByName(QStringLiteral("GroupName")).setAsString(name);
        }
        for (const char* column : RightsColumns)
            storeContainer(QString::fromLatin1(column));
        if (in->currentFindElement(QStringLiteral("GComment")))
            Q_Rows->FieldByName(QStringLiteral("GComment")).setAsString(in->currentGetString(QStringLiteral("GComment")));
        else
            Q_Rows->FieldByName(QStringLiteral("GComment")).Clear();
        Q_Rows->Post();
    } catch (...) {
        Q_Rows->Cancel();
        reopenMembers();
        loadVisiblePage();
        throw;
    }
    // An overwritten group is already current; only an appended one has to be found.
    if (!overwrite)
        Q_Rows->Locate(QStringLiteral("GroupName"), name);
    reopenMembers();
    loadVisiblePage();
}
