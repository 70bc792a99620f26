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
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
constexpr int MaxNameLength = 25;

const char* const RightsColumns[] = { "CustomRightsCCF", "MenuRightsCCF", "DBRightsCCF", "RMRightsCCF" };

QString userFileFilter()
{
    return QStringLiteral("Soubory uživatelů") + QStringLiteral(" (*.usr)|*.usr|") + QStringLiteral("Všechny soubory")
        + QStringLiteral(" (*.*)|*.*");
}

// A rights or settings column as a container; NULL or empty is an empty one.
TGContainerPtr containerOf(TField& field)
{
    TGContainerPtr c = TGConfigurationContainer::Create();
    if (!field.IsNull() && !field.AsBytes().isEmpty())
        c->loadFromBlobField(&field);
    return c;
}

QString trimmedRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Runs the body with the page protocol off; it comes back however the body ends.
class ScrollGuard {
public:
    explicit ScrollGuard(int& counter)
        : m_counter(counter)
    {
        ++m_counter;
    }
    ~ScrollGuard() { --m_counter; }
    ScrollGuard(const ScrollGuard&) = delete;
    ScrollGuard& operator=(const ScrollGuard&) = delete;

private:
    int& m_counter;
};

} // namespace

QString TDatabaseUsersEditorForm::panelKey(TPanel panel)
{
    switch (panel) {
    case UsersListPanel:
        return QStringLiteral("UsersListPanel.Width");
    case P_ZakladniUdaje_Top:
        return QStringLiteral("P_ZakladniUdaje_Top.Height");
    case P_OsobniUdaje:
        return QStringLiteral("P_OsobniUdaje.Width");
    case TablesListPanel:
        return QStringLiteral("TablesListPanel.Width");
    }
    return {};
}

int TDatabaseUsersEditorForm::panelDefault(TPanel panel)
{
    switch (panel) {
    case UsersListPanel:
        return 195;
    case P_ZakladniUdaje_Top:
        return 220;
    case P_OsobniUdaje:
    case TablesListPanel:
        return 240;
    }
    return 0;
}

TDatabaseUsersEditorForm::TDatabaseUsersEditorForm(QWidget* owner, TGConfigurationContainer* _ccf)
    : TAbstractStatusSavingForm(owner, _ccf, QString())
{
    setObjectName(QStringLiteral("DatabaseUsersEditorForm"));
    setWindowTitle(QStringLiteral("Editor uživatelů"));
    dataModule = MainDataModule();
    if (dataModule) {
        connection = dataModule->Connection.get();
        security = dataModule->security.get();
        structure = dataModule->structure.get();
    }
    applicationID = TAbstractDataModule::getApplicationID();
    for (int p = 0; p < 4; ++p)
        m_panelSizes[size_t(p)] = panelDefault(TPanel(p));
}

TDatabaseUsersEditorForm::~TDatabaseUsersEditorForm()
{
    // The controls go before the datasets they show.
    delete S_Main;
    S_Main = nullptr;
    DBG_Users = nullptr;
    DBG_Members = nullptr;
    if (Q_Users)
        Q_Users->Close();
    if (Q_Members)
        Q_Members->Close();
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

void TDatabaseUsersEditorForm::setUp()
{
    Q_Users = std::make_unique<TADOQuery>();
    Q_Users->Name = QStringLiteral("Q_Users");
    Q_Users->setConnection(connection);
    Q_Members = std::make_unique<TADOQuery>();
    Q_Members->Name = QStringLiteral("Q_Members");
    Q_Members->setConnection(connection);
    Q_Members->SQL().Add(QStringLiteral("select * from ") + SYS_GRPM);
    Q_Members->SQL().Add(QStringLiteral("where (applicationID = :applicationID) and (UserName = :userName)"));
    Q_Members->SQL().Add(QStringLiteral("order by applicationID, groupName"));
    DS_Users = std::make_unique<TDataSource>(Q_Users.get());
    DS_Members = std::make_unique<TDataSource>(Q_Members.get());

    buildLayout();
    buildActions();

    if (ccf)
        if (const TGConfigurationContainer* ws = ccf->currentFindElement(QStringLiteral("WindowState"));
            ws && ws->isContainer())
            for (int p = 0; p < 4; ++p)
                if (const TGConfigurationContainer* e = ws->currentFindElement(panelKey(TPanel(p)));
                    e && e->isInteger())
                    setPanelSize(TPanel(p), e->asInteger());
    for (int p = 0; p < 4; ++p)
        setPanelSize(TPanel(p), m_panelSizes[size_t(p)]);

    menuPage->buildMenuTree(mainMenu, invisibleMenuItems);
    if (menuPage->TV_Menu->topLevelItemCount() > 0)
        menuPage->TV_Menu->topLevelItem(0)->setExpanded(true);
    databasePage->loadTableList();
    if (connection) {
        reportPage->loadReportManagerStructure(connection, applicationID);
        databasePage->loadDescriptions(connection, applicationID);
    }

    Q_Users->BeforeScroll += [this](TCustomADODataSet&) {
        if (m_scrollGuard == 0)
            storeVisiblePage();
    };
    Q_Users->AfterScroll += [this](TCustomADODataSet&) {
        reopenMembers();
        if (m_scrollGuard == 0)
            loadVisiblePage();
    };
    {
        ScrollGuard guard(m_scrollGuard);
        prepareUsersQuery();
        Q_Users->Open();
        reopenMembers();
    }
    PageControl->setCurrentIndex(0);
    m_page = 0;
    loadVisiblePage();
    updateActions();
}

void TDatabaseUsersEditorForm::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    S_Main = new QSplitter(Qt::Horizontal, this);
    S_Main->setObjectName(QStringLiteral("S_Main"));
    layout->addWidget(S_Main);

    auto* left = new QWidget(S_Main);
    left->setObjectName(QStringLiteral("UsersListPanel"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    CB_QuickFilter = new QComboBox(left);
    CB_QuickFilter->setObjectName(QStringLiteral("CB_QuickFilter"));
    CB_QuickFilter->addItems({ QStringLiteral("Všichni"), QStringLiteral("Aktivní"), QStringLiteral("Neaktivní") });
    leftLayout->addWidget(CB_QuickFilter);
    DBG_Users = new TDBGrid(left);
    DBG_Users->setObjectName(QStringLiteral("DBG_Users"));
    DBG_Users->setReadOnly(true);
    TColumn* nameColumn = DBG_Users->Columns().Add();
    nameColumn->setFieldName(QStringLiteral("UserName"));
    nameColumn->setTitleCaption(QStringLiteral("Seznam uživatelů"));
    DBG_Users->setDataSource(DS_Users.get());
    leftLayout->addWidget(DBG_Users, 1);
    connect(CB_QuickFilter, &QComboBox::currentIndexChanged, this, [this] {
        try {
            refreshUsers();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });

    PageControl = new QTabWidget(S_Main);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // The first page: rights and flags above, personal data and memberships below.
    S_Basic = new QSplitter(Qt::Vertical, PageControl);
    auto* top = new QWidget(S_Basic);
    top->setObjectName(QStringLiteral("P_ZakladniUdaje_Top"));
    auto* topLayout = new QHBoxLayout(top);
    auto* rightsBox = new QGroupBox(QStringLiteral("Práva uživatele"), top);
    auto* rightsLayout = new QVBoxLayout(rightsBox);
    customPage = new TCustomRightsPage(security, rightsBox);
    rightsLayout->addWidget(customPage);
    topLayout->addWidget(rightsBox, 1);
    auto* flags = new QVBoxLayout;
    auto flag = [&](TDBCheckBox*& box, const QString& caption, const QString& field) {
        box = new TDBCheckBox(top);
        box->setText(caption);
        box->setObjectName(QStringLiteral("DBCB_") + field);
        box->setValueChecked(QStringLiteral("1"));
        box->setValueUnchecked(QStringLiteral("0"));
        box->setDataSource(DS_Users.get());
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
    topLayout->addLayout(flags);

    S_Personal = new QSplitter(Qt::Horizontal, S_Basic);
    auto* personal = new QGroupBox(QStringLiteral("Osobní údaje"), S_Personal);
    personal->setObjectName(QStringLiteral("P_OsobniUdaje"));
    auto* personalLayout = new QVBoxLayout(personal);
    auto edit = [&](TDBEdit*& e, const QString& caption, const QString& field) {
        personalLayout->addWidget(new QLabel(caption, personal));
        e = new TDBEdit(personal);
        e->setObjectName(QStringLiteral("DBE_") + field);
        e->setDataSource(DS_Users.get());
        e->setDataField(field);
        personalLayout->addWidget(e);
    };
    edit(DBE_FirstName, QStringLiteral("Jméno"), QStringLiteral("FirstName"));
    edit(DBE_Surname, QStringLiteral("Příjmení"), QStringLiteral("Surname"));
    personalLayout->addWidget(new QLabel(QStringLiteral("Poznámka"), personal));
    DBM_Comment = new TDBMemo(personal);
    DBM_Comment->setObjectName(QStringLiteral("DBM_GComment"));
    DBM_Comment->setDataSource(DS_Users.get());
    DBM_Comment->setDataField(QStringLiteral("GComment"));
    personalLayout->addWidget(DBM_Comment, 1);

    auto* members = new QGroupBox(QStringLiteral("Členství ve skupinách"), S_Personal);
    auto* membersLayout = new QVBoxLayout(members);
    DBG_Members = new TDBGrid(members);
    DBG_Members->setObjectName(QStringLiteral("DBG_Members"));
    DBG_Members->setReadOnly(true);
    TColumn* groupColumn = DBG_Members->Columns().Add();
    groupColumn->setFieldName(QStringLiteral("GroupName"));
    groupColumn->setTitleCaption(QStringLiteral("Skupina"));
    DBG_Members->setDataSource(DS_Members.get());
    membersLayout->addWidget(DBG_Members, 1);
    auto* memberButtons = new QHBoxLayout;
    B_AddGroup = new QPushButton(QStringLiteral("Přidat"), members);
    B_AddGroup->setObjectName(QStringLiteral("B_AddGroup"));
    B_RemoveGroup = new QPushButton(QStringLiteral("Zrušit"), members);
    B_RemoveGroup->setObjectName(QStringLiteral("B_RemoveGroup"));
    memberButtons->addWidget(B_AddGroup);
    memberButtons->addWidget(B_RemoveGroup);
    membersLayout->addLayout(memberButtons);
    PageControl->addTab(S_Basic, QStringLiteral(" Základní údaje "));

    menuPage = new TMenuRightsPage(PageControl);
    PageControl->addTab(menuPage, QStringLiteral(" Práva na menu "));
    databasePage = new TDatabaseRightsPage(TDatabaseRightsPage::UsersEditor, structure, PageControl);
    databasePage->tableRightHook = [this](int kind, const QString& user, const QString& table, bool value) {
        callTableHook(kind, user, table, value);
    };
    PageControl->addTab(databasePage, QStringLiteral(" Práva na databázi"));
    reportPage = new TReportRightsPage(PageControl);
    PageControl->addTab(reportPage, QStringLiteral("Práva na sestavy v manažeru sestav"));

    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == m_page || index < 0)
            return;
        try {
            // The restriction text is committed before the page goes.
            if (m_page == 2)
                databasePage->commitFieldRestriction();
            storePage(m_page);
        } catch (const EAbort&) {
            const QSignalBlocker block(PageControl);
            PageControl->setCurrentIndex(m_page);
            return;
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
            const QSignalBlocker block(PageControl);
            PageControl->setCurrentIndex(m_page);
            return;
        }
        m_page = index;
        try {
            loadPage(index);
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
        updateActions();
    });

    S_Main->setStretchFactor(1, 1);
    for (QSplitter* s : { S_Main, S_Basic, S_Personal })
        connect(s, &QSplitter::splitterMoved, this, [this, s] {
            const QList<int> sizes = s->sizes();
            if (sizes.isEmpty())
                return;
            if (s == S_Main)
                m_panelSizes[UsersListPanel] = sizes.first();
            else if (s == S_Basic)
                m_panelSizes[P_ZakladniUdaje_Top] = sizes.first();
            else
                m_panelSizes[P_OsobniUdaje] = sizes.first();
        });
    resize(900, 600);
}

void TDatabaseUsersEditorForm::buildActions()
{
    auto action = [this](QAction*& a, const QString& name, const QString& caption, const QString& hint,
                      const QKeySequence& key, std::function<void()> run) {
        a = new QAction(caption, this);
        a->setObjectName(name);
        a->setStatusTip(hint);
        a->setToolTip(hint);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a);
        connect(a, &QAction::triggered, this, [run = std::move(run)] {
            try {
                run();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        });
    };
    const QKeySequence none;
    action(A_NewUser, QStringLiteral("A_NewUser"), QStringLiteral("&Nový"),
        QStringLiteral("Vytvoření nového uživatele"), none, [this] { A_NewUserExecute(); });
    action(A_NewUserAsCopy, QStringLiteral("A_NewUserAsCopy"), QStringLiteral("Nový z &kopie"),
        QStringLiteral("Vytvoření nového uživatele z kopie aktuálního uživatele"), none,
        [this] { A_NewUserAsCopyExecute(); });
    action(A_RenameUser, QStringLiteral("A_RenameUser"), QStringLiteral("Přej&menovat"),
        QStringLiteral("Přejmenovat aktuálního uživatele"), none, [this] { A_RenameUserExecute(); });
    action(A_DeleteUser, QStringLiteral("A_DeleteUser"), QStringLiteral("Z&rušit"),
        QStringLiteral("Zrušit aktuálního uživatele"), none, [this] { A_DeleteUserExecute(); });
    action(A_EffectiveRights, QStringLiteral("A_EffectiveRights"), QStringLiteral("&Efekt. práva"),
        QStringLiteral("Prohlížet efektivní práva uživatele"), none, [this] { A_EffectiveRightsExecute(); });
    action(A_Find_User, QStringLiteral("A_Find_User"), QStringLiteral("Vyhledat"),
        QStringLiteral("Vyhledat uživatele"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { A_Find_UserExecute(); });
    action(A_Close, QStringLiteral("A_Close"), QStringLiteral("&Zavřít"), QStringLiteral("Zavřít editor uživatelů"),
        QKeySequence(Qt::Key_Escape), [this] { A_CloseExecute(); });
    action(A_LoadFromFile, QStringLiteral("A_LoadFromFile"), QStringLiteral("Načíst..."),
        QStringLiteral("Načíst uživatele ze souboru"), none, [this] { A_LoadFromFileExecute(); });
    action(A_SaveToFile, QStringLiteral("A_SaveToFile"), QStringLiteral("Uložit..."),
        QStringLiteral("Uložit uživatele do souboru"), none, [this] { A_SaveToFileExecute(); });
    action(A_SetPassword, QStringLiteral("A_SetPassword"), QStringLiteral("Nastavení &Hesla"),
        QStringLiteral("Nastavení hesla aktuálního uživatele"), none, [this] { A_SetPasswordExecute(); });
    action(A_AddGroup, QStringLiteral("A_AddGroup"), QStringLiteral("&Přidat členství uživatele ve skupině"),
        QStringLiteral("Přidat členství aktuálního uživatele ve skupině"), none, [this] { A_AddGroupExecute(); });
    action(A_RemoveGroup, QStringLiteral("A_RemoveGroup"), QStringLiteral("Z&rušit členství uživatele ve skupině"),
        QStringLiteral("Zrušit členství aktuálního uživatele ve skupině"), none, [this] { A_RemoveGroupExecute(); });

    auto tables = [this](int kind) { databasePage->toggleTableRight(kind); };
    auto fields = [this](int kind) { databasePage->toggleFieldRight(kind); };
    action(A_TableRead, QStringLiteral("A_TableRead"), QString(),
        QStringLiteral("Změnit právo čtení pro vybrané tabulky (Alt+R)"), none, [=] { tables(0); });
    action(A_TableWrite, QStringLiteral("A_TableWrite"), QString(),
        QStringLiteral("Změnit právo editace pro vybrané tabulky (Alt+E)"), none, [=] { tables(1); });
    action(A_TableInsert, QStringLiteral("A_TableInsert"), QString(),
        QStringLiteral("Změnit právo vkládání nových záznamů pro vybrané tabulky (Alt+I)"), none, [=] { tables(2); });
    action(A_TableDelete, QStringLiteral("A_TableDelete"), QString(),
        QStringLiteral("Změnit právo mazání záznamů pro vybrané tabulky (Alt+D)"), none, [=] { tables(3); });
    action(A_FieldRead, QStringLiteral("A_FieldRead"), QString(),
        QStringLiteral("Změnit právo čtení pro vybrané položky (Alt+R)"), none, [=] { fields(0); });
    action(A_FieldWrite, QStringLiteral("A_FieldWrite"), QString(),
        QStringLiteral("Změnit právo editace pro vybrané položky (Alt+E)"), none, [=] { fields(1); });
    auto onTables = [this] { return databasePage->LV_Tables->hasFocus(); };
    auto onFields = [this] { return databasePage->LV_Fields->hasFocus(); };
    action(A_ChangeTableOrFieldReadRight, QStringLiteral("A_ChangeTableOrFieldReadRight"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_R), [=] {
            if (onTables())
                tables(0);
            else if (onFields())
                fields(0);
        });
    action(A_ChangeTableOrFieldWriteRight, QStringLiteral("A_ChangeTableOrFieldWriteRight"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_E), [=] {
            if (onTables())
                tables(1);
            else if (onFields())
                fields(1);
        });
    action(A_ChangeTableInsertRight, QStringLiteral("A_ChangeTableInsertRight"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_I), [=] {
            if (onTables())
                tables(2);
        });
    action(A_ChangeTableDeleteRight, QStringLiteral("A_ChangeTableDeleteRight"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_D), [=] {
            if (onTables())
                tables(3);
        });
    action(A_ChangeItemVisibility, QStringLiteral("A_ChangeItemVisibility"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_V), [this] {
            if (menuPage->TV_Menu->hasFocus())
                menuPage->toggleMenuItemRight();
            else if (reportPage->TV_Reports->hasFocus())
                reportPage->toggleReportRight();
        });
    auto confirmed = [](const QString& question) { return QuestMsg(question, false); };
    action(A_AllDatabaseRights, QStringLiteral("A_AllDatabaseRights"), QString(),
        QStringLiteral("Zapne všechna databázová práva"), none, [=] {
            if (confirmed(QStringLiteral("Opravdu si přejete zapnout všechna databázová práva?")))
                databasePage->setAllDatabaseRights(true);
        });
    action(A_NoDatabaseRights, QStringLiteral("A_NoDatabaseRights"), QString(),
        QStringLiteral("Vypne všechna databázová práva"), none, [=] {
            if (confirmed(QStringLiteral("Opravdu si přejete vypnout všechna databázová práva?")))
                databasePage->setAllDatabaseRights(false);
        });
    action(A_VisibleAllMenuItems, QStringLiteral("A_VisibleAllMenuItems"), QString(),
        QStringLiteral("Zapne viditelnost u všech položek menu"), none, [=] {
            if (confirmed(QStringLiteral("Opravdu si přejete zapnout viditelnost u všech položek menu?")))
                menuPage->setAllMenuRights(true);
        });
    action(A_UnvisibleAllMenuItems, QStringLiteral("A_UnvisibleAllMenuItems"), QString(),
        QStringLiteral("Vypne viditelnost u všech položek menu"), none, [=] {
            if (confirmed(QStringLiteral("Opravdu si přejete vypnout viditelnost u všech položek menu?")))
                menuPage->setAllMenuRights(false);
        });
    action(A_VisibleAllCategoriesAndReportstems, QStringLiteral("A_VisibleAllCategoriesAndReportstems"), QString(),
        QStringLiteral("Zapne viditelnost u všech kategorií a sestav"), none, [=] {
            if (confirmed(QStringLiteral("Opravdu si přejete zapnout viditelnost u všech kategorií a sestav?")))
                reportPage->setAllReportRights(true);
        });
    action(A_UnvisibleAllCategoriesAndReportstems, QStringLiteral("A_UnvisibleAllCategoriesAndReportstems"), QString(),
        QStringLiteral("Vypne viditelnost u všech kategorií a sestav"), none, [=] {
            if (confirmed(QStringLiteral("Opravdu si přejete vypnout viditelnost u všech kategorií a sestav?")))
                reportPage->setAllReportRights(false);
        });

    connect(B_SetPassword, &QPushButton::clicked, A_SetPassword, &QAction::trigger);
    connect(B_AddGroup, &QPushButton::clicked, A_AddGroup, &QAction::trigger);
    connect(B_RemoveGroup, &QPushButton::clicked, A_RemoveGroup, &QAction::trigger);

    // The window's own bar of commands over the list.
    auto* bar = new QHBoxLayout;
    for (QAction* a : { A_NewUser, A_NewUserAsCopy, A_RenameUser, A_DeleteUser, A_EffectiveRights, A_LoadFromFile,
             A_SaveToFile, A_Close }) {
        auto* b = new QPushButton(a->text(), this);
        b->setObjectName(QStringLiteral("B_") + a->objectName().mid(2));
        b->setToolTip(a->toolTip());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        bar->addWidget(b);
    }
    bar->addStretch();
    static_cast<QVBoxLayout*>(layout())->insertLayout(0, bar);
}

// ---- list and pages

void TDatabaseUsersEditorForm::prepareUsersQuery()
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
        ScrollGuard guard(m_scrollGuard);
        Q_Users->Close();
        prepareUsersQuery();
        Q_Users->Open();
        reopenMembers();
    }
    loadVisiblePage();
}

void TDatabaseUsersEditorForm::postPendingEdits()
{
    for (TCustomADODataSet* d : { static_cast<TCustomADODataSet*>(Q_Users.get()), static_cast<TCustomADODataSet*>(Q_Members.get()) }) {
        if (!d->Active() || (d->State() != dsEdit && d->State() != dsInsert))
            continue;
        try {
            d->Post();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
            d->Cancel();
        }
    }
}

void TDatabaseUsersEditorForm::reopenMembers()
{
    Q_Members->Close();
    Q_Members->Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID;
    Q_Members->Parameters().ParamByName(QStringLiteral("userName")).Value = currentUserName();
    Q_Members->Open();
}

QString TDatabaseUsersEditorForm::currentUserName() const
{
    if (!Q_Users || !Q_Users->Active() || Q_Users->IsEmpty())
        return {};
    return Q_Users->FieldByName(QStringLiteral("UserName")).AsString().trimmed();
}

bool TDatabaseUsersEditorForm::userNameExists(const QString& name) const
{
    const QString wanted = name.trimmed().toUpper();
    TADOQuery q;
    q.setConnection(connection);
    q.SQL().Add(QStringLiteral("select UserName from ") + SYS_USR + QStringLiteral(" where applicationID = :a"));
    q.Parameters().ParamByName(QStringLiteral("a")).Value = applicationID;
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        if (q.Fields()[0]->AsString().trimmed().toUpper() == wanted)
            return true;
    return false;
}

void TDatabaseUsersEditorForm::storePage(int index)
{
    TCustomADODataSet* row = Q_Users.get();
    if (!row->Active() || row->IsEmpty())
        return;
    switch (index) {
    case 0:
        // The page shows its own error.
        if (!customPage->storeCustomRights(row))
            throw EAbort();
        break;
    case 1:
        menuPage->storeMenuRights(row);
        break;
    case 2:
        databasePage->storeDatabaseRights(row);
        break;
    case 3:
        reportPage->storeReportRights(row);
        break;
    default:
        break;
    }
}

void TDatabaseUsersEditorForm::loadPage(int index)
{
    TCustomADODataSet* row = Q_Users.get();
    if (!row->Active() || row->IsEmpty())
        return;
    databasePage->rowName = currentUserName();
    switch (index) {
    case 0:
        customPage->loadCustomRights(row);
        break;
    case 1:
        menuPage->loadMenuRights(row);
        break;
    case 2:
        databasePage->loadTableRights(row);
        break;
    case 3:
        reportPage->loadReportRights(row);
        break;
    default:
        break;
    }
}

void TDatabaseUsersEditorForm::storeVisiblePage()
{
    if (m_page == 2)
        databasePage->commitFieldRestriction();
    storePage(m_page);
}

void TDatabaseUsersEditorForm::loadVisiblePage()
{
    loadPage(m_page);
}

bool TDatabaseUsersEditorForm::showPage(int index)
{
    PageControl->setCurrentIndex(index);
    return PageControl->currentIndex() == index;
}

void TDatabaseUsersEditorForm::updateActions()
{
    const bool first = m_page == 0;
    for (QAction* a : { A_NewUser, A_NewUserAsCopy, A_RenameUser, A_DeleteUser, A_LoadFromFile, A_SaveToFile })
        a->setEnabled(first);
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

// ---- panel sizes

int TDatabaseUsersEditorForm::panelSize(TPanel panel) const
{
    return m_panelSizes[size_t(panel)];
}

void TDatabaseUsersEditorForm::setPanelSize(TPanel panel, int size)
{
    if (size <= 0)
        return;
    m_panelSizes[size_t(panel)] = size;
    auto apply = [size](QSplitter* s) {
        QList<int> sizes = s->sizes();
        const int total = std::max(size + 100, sizes.size() > 1 ? sizes[0] + sizes[1] : 0);
        s->setSizes({ size, total - size });
    };
    switch (panel) {
    case UsersListPanel:
        apply(S_Main);
        break;
    case P_ZakladniUdaje_Top:
        apply(S_Basic);
        break;
    case P_OsobniUdaje:
        apply(S_Personal);
        break;
    case TablesListPanel:
        databasePage->LV_Tables->setFixedWidth(size);
        break;
    }
}

void TDatabaseUsersEditorForm::SaveFormState()
{
    TAbstractStatusSavingForm::SaveFormState();
    if (!ccf)
        return;
    TGConfigurationContainer* ws = ccf->currentFindElement(QStringLiteral("WindowState"));
    if (!ws) {
        ccf->currentAddItem(QStringLiteral("WindowState"), TGConfigurationContainer::Create());
        ws = ccf->currentFindElement(QStringLiteral("WindowState"));
    }
    if (!ws->isContainer())
        return;
    for (int p = 0; p < 4; ++p) {
        const QString key = panelKey(TPanel(p));
        if (const TGConfigurationContainer* e = ws->currentFindElement(key); e && !e->isInteger())
            ws->currentDeleteItem(key);
        ws->currentSetIntegerDefault(key, m_panelSizes[size_t(p)], panelDefault(TPanel(p)));
    }
}

void TDatabaseUsersEditorForm::FormShow()
{
    TAbstractStatusSavingForm::FormShow();
    for (int p = 0; p < 3; ++p)
        setPanelSize(TPanel(p), m_panelSizes[size_t(p)]);
}

void TDatabaseUsersEditorForm::closeEvent(QCloseEvent* event)
{
    TAbstractStatusSavingForm::closeEvent(event);
}

// ---- users

QString TDatabaseUsersEditorForm::askNewName(const QString& title, const QString& offered, bool)
{
    QString name = offered;
    for (;;) {
        if (!Input(this, title, QStringLiteral("Název uživatele") + QStringLiteral(":"), MaxNameLength, name))
            return {};
        name = name.trimmed().toUpper();
        if (name.isEmpty()) {
            ErrorMsg(NameRequired);
            continue;
        }
        if (userNameExists(name)) {
            ErrorMsg(NameExists + QLatin1Char(' ') + QStringLiteral("Zadejte jiný název."));
            continue;
        }
        return name;
    }
}

void TDatabaseUsersEditorForm::newUser(bool asCopy)
{
    const bool hasRow = Q_Users->Active() && !Q_Users->IsEmpty();
    if (asCopy && !hasRow)
        return;
    if (hasRow)
        storeVisiblePage();
    ScrollGuard guard(m_scrollGuard);
    const QString source = currentUserName();
    const QString title = asCopy
        ? Format(QStringLiteral("Vytvoření nového uživatele z kopie aktuálního uživatele: %s"), { source })
        : QStringLiteral("Vytvoření nového uživatele");
    const QString name = askNewName(title, QString(), true);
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
        ScrollGuard guard(m_scrollGuard);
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

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("GroupSelectionDialog"));
    dialog.setWindowTitle(QStringLiteral("Výběr skupiny uživatelů"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Seznam skupin"), &dialog);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: navy;"));
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("LB_Groups"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->addItems(groups);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("&Storno"), &dialog);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(mrOk); });
    connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(mrCancel); });
    dialog.resize(260, 250);
    if (DialogService().execDialog(&dialog, mrCancel, dialog.windowTitle()) != mrOk)
        return;
    QStringList chosen;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            chosen << list->item(i)->text();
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
    QString text;
    if (!Input(this, QStringLiteral("Vyhledat uživatele"), QStringLiteral("Název uživatele"), 0, text))
        return;
    const QString wanted = text.trimmed().toUpper();
    if (wanted.isEmpty() || !Q_Users->Active())
        return;
    // Names are compared in the program, so that accented letters match in
    // either case.
    int found = 0;
    {
        ScrollGuard guard(m_scrollGuard);
        const TBookmark here = Q_Users->GetBookmark();
        Q_Users->DisableControls();
        for (Q_Users->First(); !Q_Users->Eof(); Q_Users->Next())
            if (Q_Users->FieldByName(QStringLiteral("UserName")).AsString().trimmed().toUpper().startsWith(wanted)) {
                found = Q_Users->RecNo();
                break;
            }
        Q_Users->GotoBookmark(here);
        Q_Users->EnableControls();
    }
    if (found > 0 && found != Q_Users->RecNo())
        Q_Users->setRecNo(found);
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

void TDatabaseUsersEditorForm::A_CloseExecute()
{
    if (m_closing)
        return;
    try {
        storeVisiblePage();
    } catch (const EAbort&) {
        return;
    }
    postPendingEdits();
    SaveFormState();
    m_closing = true;
    done(mrCancel);
}

// ---- user-account files

void TDatabaseUsersEditorForm::A_SaveToFileExecute()
{
    if (!Q_Users->Active() || Q_Users->IsEmpty())
        return;
    storeVisiblePage();
    const QString name = currentUserName();
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.caption = QStringLiteral("Uložit uživatele");
    request.fileName = name;
    request.filter = QtFileDialogFilter(userFileFilter());
    request.defaultExtension = QStringLiteral("usr");
    request.owner = this;
    QString file = ChooseFileToSave(request);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".usr");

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
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.caption = QStringLiteral("Načíst uživatele");
    request.filter = QtFileDialogFilter(userFileFilter());
    request.defaultExtension = QStringLiteral("usr");
    request.owner = this;
    const QString file = DialogService().chooseFile(request);
    if (file.isEmpty() || !QFileInfo(file).isFile())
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
    ScrollGuard guard(m_scrollGuard);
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
