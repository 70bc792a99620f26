#include "admin/DatabaseUsersEditorForm.h"

#include "admin/DBRightsPages.h"
#include "admin/EffectiveUserRightsForm.h"
#include "admin/SecurityDialogs.h"
#include "admin/changePasswordDlg.h"
#include "database/DBPasswordHash.h"
#include "database/DBPasswordPolicyManager.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DBSysConsts.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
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
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString SystemCategory = QStringLiteral("Systém");
const QString BuiltInUser = QStringLiteral("¤");
const QString NameExists = QStringLiteral("Uživatel s takovým názvem již existuje!");
const QString NameRequired = QStringLiteral("Název musí být zadán");

QString userFileFilter()
{
    return QStringLiteral("Soubory uživatelů") + QStringLiteral(" (*.usr)|*.usr|") + QStringLiteral("Všechny soubory")
        + QStringLiteral(" (*.*)|*.*");
}

} // namespace

QString TDatabaseUsersEditorForm::panelKey(TPanel panel)
{
    return sharedPanelKey(panel, QStringLiteral("UsersListPanel"), QStringLiteral("P_OsobniUdaje"));
}

TDatabaseUsersEditorForm::TDatabaseUsersEditorForm(QWidget* owner, TGConfigurationContainer* _ccf)
    : TDatabaseRightsEditorForm(owner, _ccf, TDatabaseRightsPage::UsersEditor)
{
    setObjectName(QStringLiteral("DatabaseUsersEditorForm"));
    setWindowTitle(QStringLiteral("Editor uživatelů"));
    Q_Rows->Name = QStringLiteral("Q_Users");
}

TDatabaseUsersEditorForm* TDatabaseUsersEditorForm::CreateCustom(QWidget* AOwner, const QStringList& invisibleMenuItems,
    QMenuBar* mainMenu, TSecurityDialogs* securityDialogs, TGConfigurationContainer* _ccf)
{
    auto* form = new TDatabaseUsersEditorForm(AOwner, _ccf);
    form->invisibleMenuItems = invisibleMenuItems;
    form->mainMenu = mainMenu;
    form->securityDialogs = securityDialogs;
    form->setUp();
    return form;
}

QString TDatabaseUsersEditorForm::rowsTable() const
{
    return SYS_USR;
}

QString TDatabaseUsersEditorForm::nameColumn() const
{
    return QStringLiteral("UserName");
}

QString TDatabaseUsersEditorForm::listTitle() const
{
    return QStringLiteral("Seznam uživatelů");
}

QString TDatabaseUsersEditorForm::membersCaption() const
{
    return QStringLiteral("Členství ve skupinách");
}

QString TDatabaseUsersEditorForm::membersColumn() const
{
    return QStringLiteral("GroupName");
}

QString TDatabaseUsersEditorForm::membersKeyColumn() const
{
    return QStringLiteral("UserName");
}

QString TDatabaseUsersEditorForm::allRightsQuestion(int page, bool on) const
{
    switch (page) {
    case 1:
        return on ? QStringLiteral("Opravdu si přejete zapnout viditelnost u všech položek menu?")
                  : QStringLiteral("Opravdu si přejete vypnout viditelnost u všech položek menu?");
    case 2:
        return on ? QStringLiteral("Opravdu si přejete zapnout všechna databázová práva?")
                  : QStringLiteral("Opravdu si přejete vypnout všechna databázová práva?");
    case 3:
        return on ? QStringLiteral("Opravdu si přejete zapnout viditelnost u všech kategorií a sestav?")
                  : QStringLiteral("Opravdu si přejete vypnout viditelnost u všech kategorií a sestav?");
    default:
        return {};
    }
}

void TDatabaseUsersEditorForm::buildListTop(QVBoxLayout* layout)
{
    QWidget* left = layout->parentWidget();
    left->setObjectName(QStringLiteral("UsersListPanel"));
    CB_QuickFilter = new QComboBox(left);
    CB_QuickFilter->setObjectName(QStringLiteral("CB_QuickFilter"));
    CB_QuickFilter->addItems({ QStringLiteral("Všichni"), QStringLiteral("Aktivní"), QStringLiteral("Neaktivní") });
    layout->addWidget(CB_QuickFilter);
    connect(CB_QuickFilter, &QComboBox::currentIndexChanged, this, [this] {
        try {
            refreshUsers();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
}

// Rights and flags above, personal data and memberships below.
void TDatabaseUsersEditorForm::buildFirstPageTop(QWidget* top, QBoxLayout* layout)
{
    auto* rightsBox = new QGroupBox(QStringLiteral("Práva uživatele"), top);
    auto* rightsLayout = new QVBoxLayout(rightsBox);
    customPage->setParent(rightsBox);
    rightsLayout->addWidget(customPage);
    layout->addWidget(rightsBox, 1);
    auto* flags = new QVBoxLayout;
    auto flag = [&](TDBCheckBox*& box, const QString& caption, const QString& field) {
        box = new TDBCheckBox(top);
        box->setText(caption);
        box->setObjectName(QStringLiteral("DBCB_") + field);
        box->setValueChecked(QStringLiteral("1"));
        box->setValueUnchecked(QStringLiteral("0"));
        box->setDataSource(DS_Rows.get());
        box->setDataField(field);
        flags->addWidget(box);
    };
    flag(DBCB_Admin, QStringLiteral("Správce"), QStringLiteral("GAdmin"));
    flag(DBCB_Active, QStringLiteral("Aktivní"), QStringLiteral("GActive"));
    flag(DBCB_ADAuthentication, QStringLiteral("Autentizace podle active directory"),
        QStringLiteral("ADAuthentication"));
    B_SetPassword = new QPushButton(QStringLiteral("Nastavení &Hesla"), top);
    B_SetPassword->setObjectName(QStringLiteral("B_SetPassword"));
    flags->addWidget(B_SetPassword);
    flags->addStretch();
    layout->addLayout(flags);
}

QWidget* TDatabaseUsersEditorForm::buildFirstPageLeft(QSplitter* parent)
{
    auto* personal = new QGroupBox(QStringLiteral("Osobní údaje"), parent);
    personal->setObjectName(QStringLiteral("P_OsobniUdaje"));
    auto* personalLayout = new QVBoxLayout(personal);
    auto edit = [&](TDBEdit*& e, const QString& caption, const QString& field) {
        personalLayout->addWidget(new QLabel(caption, personal));
        e = new TDBEdit(personal);
        e->setObjectName(QStringLiteral("DBE_") + field);
        e->setDataSource(DS_Rows.get());
        e->setDataField(field);
        personalLayout->addWidget(e);
    };
    edit(DBE_FirstName, QStringLiteral("Jméno"), QStringLiteral("FirstName"));
    edit(DBE_Surname, QStringLiteral("Příjmení"), QStringLiteral("Surname"));
    personalLayout->addWidget(new QLabel(QStringLiteral("Poznámka"), personal));
    DBM_Comment = new TDBMemo(personal);
    DBM_Comment->setObjectName(QStringLiteral("DBM_GComment"));
    DBM_Comment->setDataSource(DS_Rows.get());
    DBM_Comment->setDataField(QStringLiteral("GComment"));
    personalLayout->addWidget(DBM_Comment, 1);
    return personal;
}

QList<QPushButton*> TDatabaseUsersEditorForm::membersButtons(QWidget* parent)
{
    B_AddGroup = new QPushButton(QStringLiteral("Přidat"), parent);
    B_AddGroup->setObjectName(QStringLiteral("B_AddGroup"));
    B_RemoveGroup = new QPushButton(QStringLiteral("Zrušit"), parent);
    B_RemoveGroup->setObjectName(QStringLiteral("B_RemoveGroup"));
    return { B_AddGroup, B_RemoveGroup };
}

void TDatabaseUsersEditorForm::buildOwnActions(QBoxLayout* bar)
{
    const QKeySequence none;
    A_NewUser = newAction(QStringLiteral("A_NewUser"), QStringLiteral("&Nový"),
        QStringLiteral("Vytvoření nového uživatele"), none, [this] { A_NewUserExecute(); });
    A_NewUserAsCopy = newAction(QStringLiteral("A_NewUserAsCopy"), QStringLiteral("Nový z &kopie"),
        QStringLiteral("Vytvoření nového uživatele z kopie aktuálního uživatele"), none,
        [this] { A_NewUserAsCopyExecute(); });
    A_RenameUser = newAction(QStringLiteral("A_RenameUser"), QStringLiteral("Přej&menovat"),
        QStringLiteral("Přejmenovat aktuálního uživatele"), none, [this] { A_RenameUserExecute(); });
    A_DeleteUser = newAction(QStringLiteral("A_DeleteUser"), QStringLiteral("Z&rušit"),
        QStringLiteral("Zrušit aktuálního uživatele"), none, [this] { A_DeleteUserExecute(); });
    A_EffectiveRights = newAction(QStringLiteral("A_EffectiveRights"), QStringLiteral("&Efekt. práva"),
        QStringLiteral("Prohlížet efektivní práva uživatele"), none, [this] { A_EffectiveRightsExecute(); });
    A_Find_User = newAction(QStringLiteral("A_Find_User"), QStringLiteral("Vyhledat"),
        QStringLiteral("Vyhledat uživatele"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { A_Find_UserExecute(); });
    A_Close->setStatusTip(QStringLiteral("Zavřít editor uživatelů"));
    A_Close->setToolTip(A_Close->statusTip());
    A_LoadFromFile = newAction(QStringLiteral("A_LoadFromFile"), QStringLiteral("Načíst..."),
        QStringLiteral("Načíst uživatele ze souboru"), none, [this] { A_LoadFromFileExecute(); });
    A_SaveToFile = newAction(QStringLiteral("A_SaveToFile"), QStringLiteral("Uložit..."),
        QStringLiteral("Uložit uživatele do souboru"), none, [this] { A_SaveToFileExecute(); });
    A_SetPassword = newAction(QStringLiteral("A_SetPassword"), QStringLiteral("Nastavení &Hesla"),
        QStringLiteral("Nastavení hesla aktuálního uživatele"), none, [this] { A_SetPasswordExecute(); });
    A_AddGroup = newAction(QStringLiteral("A_AddGroup"), QStringLiteral("&Přidat členství uživatele ve skupině"),
        QStringLiteral("Přidat členství aktuálního uživatele ve skupině"), none, [this] { A_AddGroupExecute(); });
    A_RemoveGroup = newAction(QStringLiteral("A_RemoveGroup"), QStringLiteral("Z&rušit členství uživatele ve skupině"),
        QStringLiteral("Zrušit členství aktuálního uživatele ve skupině"), none, [this] { A_RemoveGroupExecute(); });

    connect(B_SetPassword, &QPushButton::clicked, A_SetPassword, &QAction::trigger);
    connect(B_AddGroup, &QPushButton::clicked, A_AddGroup, &QAction::trigger);
    connect(B_RemoveGroup, &QPushButton::clicked, A_RemoveGroup, &QAction::trigger);
    for (QAction* a : { A_NewUser, A_NewUserAsCopy, A_RenameUser, A_DeleteUser, A_EffectiveRights, A_LoadFromFile,
             A_SaveToFile, A_Close })
        addBarButton(bar, a);
}

QList<QAction*> TDatabaseUsersEditorForm::firstPageActions() const
{
    return { A_NewUser, A_NewUserAsCopy, A_RenameUser, A_DeleteUser, A_LoadFromFile, A_SaveToFile };
}

// ---- list and pages

void TDatabaseUsersEditorForm::prepareRowsQuery()
{
    Q_Users->SQL().Clear();
    Q_Users->SQL().Add(QStringLiteral("select * from ") + SYS_USR);
    Q_Users->SQL().Add(QStringLiteral("where (applicationID = :applicationID) and (UserName <> :builtIn)"));
    if (CB_QuickFilter->currentIndex() == 1)
        Q_Users->SQL().Add(QStringLiteral("and (GActive <> 0)"));
    else if (CB_QuickFilter->currentIndex() == 2)
        Q_Users->SQL().Add(QStringLiteral("and (GActive = 0)"));
    Q_Users->SQL().Add(QStringLiteral("order by applicationID, userName"));
    Q_Users->Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID;
    Q_Users->Parameters().ParamByName(QStringLiteral("builtIn")).Value = BuiltInUser;
}

void TDatabaseUsersEditorForm::refreshUsers()
{
    storeVisiblePage();
    postPendingEdits();
    {
        ScrollGuard guard(this);
        Q_Users->Close();
        prepareRowsQuery();
        Q_Users->Open();
        reopenMembers();
    }
    loadVisiblePage();
}

void TDatabaseUsersEditorForm::callTableHook(int kind, const QString& user, const QString& table, bool value)
{
    if (!securityDialogs)
        return;
    switch (kind) {
    case 0:
        securityDialogs->user_setTableRead(user, table, value);
        break;
    case 1:
        securityDialogs->user_setTableEdit(user, table, value);
        break;
    case 2:
        securityDialogs->user_setTableInsert(user, table, value);
        break;
    case 3:
        securityDialogs->user_setTableDelete(user, table, value);
        break;
    default:
        break;
    }
}

// ---- users

void TDatabaseUsersEditorForm::newUser(bool asCopy)
{
    const bool hasRow = Q_Users->Active() && !Q_Users->IsEmpty();
    if (asCopy && !hasRow)
        return;
    if (hasRow)
        storeVisiblePage();
    ScrollGuard guard(this);
    const QString source = currentUserName();
    const QString title = asCopy
        ? Format(QStringLiteral("Vytvoření nového uživatele z kopie aktuálního uživatele: %s"), { source })
        : QStringLiteral("Vytvoření nového uživatele");
    const QString name = askNewName(title, QStringLiteral("Název uživatele") + QStringLiteral(":"), QString(), NameExists);
    if (name.isEmpty())
        return;
    if (securityDialogs)
        securityDialogs->user_onCreate(name, asCopy, source);

    // The row and, for a copy, its memberships go in together.
    connection->BeginTrans();
    try {
        if (asCopy) {
            dataModule->insertRecordAsCopyFromCurrent(*Q_Users, true, false);
        } else {
            Q_Users->Append();
            Q_Users->FieldByName(QStringLiteral("GActive")).setAsInteger(1);
            Q_Users->FieldByName(QStringLiteral("GAdmin")).setAsInteger(0);
            Q_Users->FieldByName(QStringLiteral("ADAuthentication")).setAsInteger(0);
        }
        Q_Users->FieldByName(QStringLiteral("applicationID")).setAsString(applicationID);
        Q_Users->FieldByName(QStringLiteral("UserName")).setAsString(name);
        Q_Users->Post();
        if (asCopy)
            connection->Execute(QStringLiteral("insert into ") + SYS_GRPM
                    + QStringLiteral(" (applicationID, GroupName, UserName) select applicationID, GroupName, :newName "
                                     "from ")
                    + SYS_GRPM + QStringLiteral(" where (applicationID = :applicationID) and (UserName = :source)"),
                { name, applicationID, source });
        connection->CommitTrans();
    } catch (...) {
        connection->RollbackTrans();
        if (Q_Users->State() == dsInsert || Q_Users->State() == dsEdit)
            Q_Users->Cancel();
        else {
            // The posted row went with the transaction: the list is read again.
            Q_Users->Close();
            Q_Users->Open();
        }
        reopenMembers();
        loadVisiblePage();
        throw;
    }
    Q_Users->Locate(QStringLiteral("UserName"), name);
    reopenMembers();
    loadVisiblePage();
}

void TDatabaseUsersEditorForm::A_NewUserExecute()
{
    newUser(false);
}

void TDatabaseUsersEditorForm::A_NewUserAsCopyExecute()
{
    newUser(true);
}

void TDatabaseUsersEditorForm::A_RenameUserExecute()
{
    if (!Q_Users->Active() || Q_Users->IsEmpty())
        return;
    const QString oldName = currentUserName();
    if (security && oldName.compare(security->userName.trimmed(), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Nelze přejmenovat aktuálního uživatele!"));
    QString name = oldName;
    if (!Input(this, QStringLiteral("Změna názvu uživatele"), QStringLiteral("Název uživatele") + QStringLiteral(":"),
            MaxNameLength, name))
        return;
    name = name.trimmed().toUpper();
    if (name.isEmpty())
        throw Exception(NameRequired);
    if (name == oldName)
        return;
    if (userNameExists(name))
        throw Exception(NameExists);
    Q_Members->DisableControls();
    struct Thaw {
        TADOQuery* q;
        ~Thaw() { q->EnableControls(); }
    } thaw { Q_Members.get() };
    if (securityDialogs)
        securityDialogs->user_onRename(oldName, name);
    try {
        Q_Users->Edit();
        Q_Users->FieldByName(QStringLiteral("UserName")).setAsString(name);
        Q_Users->Post();
    } catch (...) {
        Q_Users->Cancel();
        throw;
    }
    reopenMembers();
    loadVisiblePage();
}

void TDatabaseUsersEditorForm::A_DeleteUserExecute()
{
    if (!Q_Users->Active() || Q_Users->IsEmpty())
        return;
    const QString name = currentUserName();
    if (security && name.compare(security->userName.trimmed(), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Nelze zrušit aktuálního uživatele!"));
    if (!QuestMsg(Format(QStringLiteral("Opravdu si přejete zrušit uživatele:  %s ?"), { name }), false))
        return;
    {
        ScrollGuard guard(this);
        if (securityDialogs)
            securityDialogs->user_onDelete(name);
        // What he owns passes to the built-in user in the same transaction as
        // his row goes, so that a refused delete leaves the owners as they were.
        const std::pair<QString, QString> owned[] = { { SYS_FLT, QStringLiteral("UserName") },
            { SYS_RPT, QStringLiteral("UserName") }, { SYS_EXPT, QStringLiteral("UserName") },
            { SYS_RMCF, QStringLiteral("UserName") }, { SYS_RMRC, QStringLiteral("OwnerName") },
            { SYS_RMRE, QStringLiteral("OwnerName") } };
        connection->BeginTrans();
        try {
            for (const auto& [table, column] : owned) {
                // A table an older database lacks is passed over.
                connection->BeginTrans();
                try {
                    connection->Execute(QStringLiteral("update ") + table + QStringLiteral(" set ") + column
                            + QStringLiteral(" = :builtIn where (applicationID = :applicationID) and (") + column
                            + QStringLiteral(" = :name)"),
                        { BuiltInUser, applicationID, name });
                    connection->CommitTrans();
                } catch (const std::exception&) {
                    connection->RollbackTrans();
                }
            }
            Q_Users->Delete();
            connection->CommitTrans();
        } catch (...) {
            connection->RollbackTrans();
            Q_Users->Close();
            Q_Users->Open();
            reopenMembers();
            loadVisiblePage();
            throw;
        }
        reopenMembers();
    }
    loadVisiblePage();
}

void TDatabaseUsersEditorForm::A_SetPasswordExecute()
{
    if (!Q_Users->Active() || Q_Users->IsEmpty())
        return;
    const QString name = currentUserName();
    std::unique_ptr<TChangePasswordDialogForm> dialog(TChangePasswordDialogForm::CreateCustom(this, false));
    dialog->setWindowTitle(Format(QStringLiteral("Nastavení hesla uživatele: %s"), { name }));
    if (DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle()) != mrOk)
        return;
    const QString password = dialog->EditNewPassword->text();
    const QString userName = security ? security->userName : QString();
    if (password != dialog->EditVerifyPassword->text()) {
        DB_AddRecordToLog(*connection, applicationID, userName,
            QStringLiteral("Chybný pokus o změnu hesla. Zadaná kontrola hesla neodpovídala nově zadanému heslu!"),
            SystemCategory);
        throw TSecurityException(
            QStringLiteral("Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!"));
    }
    QString message;
    if (security && security->passwordPolicyManager && !security->passwordPolicyManager->ChceckPassword(password, message))
        throw TSecurityException(message);
    if (securityDialogs)
        securityDialogs->user_onSetPassword(name, password);
    try {
        Q_Users->Edit();
        TField& passwd = Q_Users->FieldByName(QStringLiteral("Passwd"));
        if (password.isEmpty())
            passwd.Clear();
        else
            passwd.setAsBytes(MakeStoredPassword(password));
        TField& changed = Q_Users->FieldByName(QStringLiteral("PasswdChangeTimeStamp"));
        const TDateTime now = Now();
        if (changed.IsNull() || now > changed.AsDateTime())
            changed.setAsDateTime(now);
        Q_Users->Post();
    } catch (...) {
        Q_Users->Cancel();
        throw;
    }
    DB_AddRecordToLog(*connection, applicationID, userName,
        Format(QStringLiteral("Změněno heslo uživatele: %s"), { name }), SystemCategory);
}

// ---- memberships

void TDatabaseUsersEditorForm::A_AddGroupExecute()
{
    if (!Q_Users->Active() || Q_Users->IsEmpty())
        return;
    const QString user = currentUserName();
    // The user's groups are left out here, not in SQL: names are compared
    // trimmed, as the rest of the editor compares them.
    auto names = [this](const QString& sql, const QString& user) {
        QStringList out;
        TADOQuery q;
        q.setConnection(connection);
        q.SQL().Add(sql);
        q.Parameters().ParamByName(QStringLiteral("a")).Value = applicationID;
        if (!user.isNull())
            q.Parameters().ParamByName(QStringLiteral("u")).Value = user;
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString().trimmed();
        return out;
    };
    const QStringList member = names(QStringLiteral("select GroupName from ") + SYS_GRPM
            + QStringLiteral(" where (applicationID = :a) and (UserName = :u)"),
        user);
    QStringList groups;
    for (const QString& g :
        names(QStringLiteral("select GroupName from ") + SYS_GRP + QStringLiteral(" where applicationID = :a"), QString()))
        if (!member.contains(g))
            groups << g;
    std::sort(groups.begin(), groups.end(), [](const QString& a, const QString& b) {
        return CompareNames(a, b) < 0;
    });

    const QStringList chosen = chooseNames(QStringLiteral("GroupSelectionDialog"),
        QStringLiteral("Výběr skupiny uživatelů"), QStringLiteral("Seznam skupin"), QStringLiteral("LB_Groups"), groups);
    if (chosen.isEmpty())
        return;

    std::unique_ptr<TProgressObject> progress(TProgressObject::CreateProgressBar(
        QStringLiteral("Přidávání členství ve skupinách"), false, true, false));
    progress->SetMaxValue(int(chosen.size()));
    progress->Show();
    for (const QString& group : chosen) {
        progress->SetDetailLabelCaption(QStringLiteral("Skupina") + QStringLiteral(": ") + group);
        try {
            Q_Members->Append();
            Q_Members->FieldByName(QStringLiteral("applicationID")).setAsString(applicationID);
            Q_Members->FieldByName(QStringLiteral("GroupName")).setAsString(group);
            Q_Members->FieldByName(QStringLiteral("UserName")).setAsString(user);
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

void TDatabaseUsersEditorForm::A_RemoveGroupExecute()
{
    if (!Q_Members->Active() || Q_Members->IsEmpty())
        return;
    const QString user = currentUserName();
    const QString group = Q_Members->FieldByName(QStringLiteral("GroupName")).AsString().trimmed();
    if (!QuestMsg(Format(QStringLiteral("Opravdu si přejete zrušit členství uživatele: %s ze skupiny: %s ?"),
                      { user, group }),
            false))
        return;
    if (securityDialogs)
        securityDialogs->user_OnRemoveFromGroup(user, group);
    Q_Members->Delete();
}

// ---- find, effective rights, close

void TDatabaseUsersEditorForm::A_Find_UserExecute()
{
    findByPrefix(QStringLiteral("Vyhledat uživatele"), QStringLiteral("Název uživatele"));
}

void TDatabaseUsersEditorForm::A_EffectiveRightsExecute()
{
    if (!Q_Users->Active() || Q_Users->IsEmpty())
        return;
    storeVisiblePage();
    for (int page = 0; page < 4; ++page)
        loadPage(page);
    std::unique_ptr<TEffectiveUserRightsForm> form(TEffectiveUserRightsForm::CreateCustom(this, reportPage->rights(),
        databasePage->rights(), menuPage->rights(), customPage->rights(), invisibleMenuItems, mainMenu,
        DBCB_Admin->isChecked(), currentUserName(), security, structure));
    DialogService().execDialog(form.get(), mrCancel, form->windowTitle());
}

// ---- user-account files

void TDatabaseUsersEditorForm::A_SaveToFileExecute()
{
    if (!Q_Users->Active() || Q_Users->IsEmpty())
        return;
    storeVisiblePage();
    const QString name = currentUserName();
    const QString file = chooseFile(true, QStringLiteral("Uložit uživatele"), userFileFilter(), QStringLiteral("usr"), name);
    if (file.isEmpty())
        return;

    TGContainerPtr out = TGConfigurationContainer::Create();
    out->currentAddItem(QStringLiteral("UserSettingCCF"), containerOf(Q_Users->FieldByName(QStringLiteral("UserSettingCCF"))));
    for (const char* column : RightsColumns)
        out->currentAddItem(QString::fromLatin1(column), containerOf(Q_Users->FieldByName(QString::fromLatin1(column))));
    TField& passwd = Q_Users->FieldByName(QStringLiteral("Passwd"));
    if (!passwd.IsNull() && !passwd.AsBytes().isEmpty())
        out->currentSetBinaryObject(QStringLiteral("Passwd"), passwd.AsBytes(), true);
    const int active = Q_Users->FieldByName(QStringLiteral("GActive")).AsInteger();
    if (active != 1)
        out->currentSetInteger(QStringLiteral("GActive"), active, true);
    const int admin = Q_Users->FieldByName(QStringLiteral("GAdmin")).AsInteger();
    if (admin != 0)
        out->currentSetInteger(QStringLiteral("GAdmin"), admin, true);
    for (const QString& column : { QStringLiteral("FirstName"), QStringLiteral("Surname"), QStringLiteral("GComment") }) {
        const QString value = trimmedRight(Q_Users->FieldByName(column).AsString());
        if (!value.isEmpty())
            out->currentSetString(column, value, true);
    }
    out->saveToFile(file);
}

void TDatabaseUsersEditorForm::A_LoadFromFileExecute()
{
    const QString file
        = chooseFile(false, QStringLiteral("Načíst uživatele"), userFileFilter(), QStringLiteral("usr"), QString());
    if (file.isEmpty())
        return;
    QString name = QFileInfo(file).completeBaseName().left(MaxNameLength);
    for (;;) {
        if (!Input(this, QStringLiteral("Načíst uživatele"), QStringLiteral("Název uživatele") + QStringLiteral(":"),
                MaxNameLength, name))
            return;
        name = name.trimmed().toUpper();
        if (name.isEmpty()) {
            ErrorMsg(NameRequired);
            continue;
        }
        if (userNameExists(name)) {
            ErrorMsg(NameExists);
            continue;
        }
        break;
    }
    TGContainerPtr in = TGConfigurationContainer::Create();
    in->loadFromFile(file);
    if (Q_Users->Active() && !Q_Users->IsEmpty())
        storeVisiblePage();
    ScrollGuard guard(this);
    if (securityDialogs)
        securityDialogs->user_onCreate(name, false, name);
    auto storeContainer = [&](const QString& element, const QString& column) {
        const TGConfigurationContainer* c = in->currentFindElement(element);
        TGContainerPtr empty = TGConfigurationContainer::Create();
        (c && c->isContainer() ? c : empty.get())->storeToBlobField(&Q_Users->FieldByName(column));
    };
    try {
        Q_Users->Append();
        Q_Users->FieldByName(QStringLiteral("applicationID")).setAsString(applicationID);
        Q_Users->FieldByName(QStringLiteral("UserName")).setAsString(name);
        storeContainer(QStringLiteral("UserSettingCCF"), QStringLiteral("UserSettingCCF"));
        for (const char* column : RightsColumns)
            storeContainer(QString::fromLatin1(column), QString::fromLatin1(column));
        if (const TGConfigurationContainer* p = in->currentFindElement(QStringLiteral("Passwd")); p && p->isBinaryObject())
            Q_Users->FieldByName(QStringLiteral("Passwd")).setAsBytes(in->currentGetBinaryObject(QStringLiteral("Passwd")));
        auto integer = [&](const QString& element, int defaultValue) {
            const TGConfigurationContainer* e = in->currentFindElement(element);
            return e && e->isInteger() ? e->asInteger() : defaultValue;
        };
        Q_Users->FieldByName(QStringLiteral("GActive")).setAsInteger(integer(QStringLiteral("GActive"), 1));
        Q_Users->FieldByName(QStringLiteral("GAdmin")).setAsInteger(integer(QStringLiteral("GAdmin"), 0));
        Q_Users->FieldByName(QStringLiteral("ADAuthentication")).setAsInteger(0);
        for (const QString& column : { QStringLiteral("FirstName"), QStringLiteral("Surname"), QStringLiteral("GComment") })
            if (in->currentFindElement(column))
                Q_Users->FieldByName(column).setAsString(in->currentGetString(column));
        Q_Users->Post();
    } catch (...) {
        Q_Users->Cancel();
        throw;
    }
    Q_Users->Locate(QStringLiteral("UserName"), name);
    reopenMembers();
    loadVisiblePage();
}
