/*
 * Provides the common body of the rights editors: a list of rows on the left and four tabs that
 * edit the rights held in the current row. One rule drives it: the visible page is stored into its
 * row before the row, the tab or the form is left, and is loaded again for whatever becomes
 * current. The scroll events of Q_Rows and the tab handler do this, and code that moves rows for
 * its own purposes suspends the former with a ScrollGuard. Subclasses supply table, columns,
 * captions and first-page controls through virtual methods, so setUp() has to run after
 * construction.
 */
#include "admin/DatabaseRightsEditorForm.h"

#include "admin/DBRightsPages.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DBSysConsts.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// Creates the datasets and data sources but opens nothing, because the queries depend on virtual
// methods. Without a main data module, the connection, security and structure are not assigned
// here.
TDatabaseRightsEditorForm::TDatabaseRightsEditorForm(
    QWidget* owner, TGConfigurationContainer* _ccf, int databasePageKind)
    : TAbstractStatusSavingForm(owner, _ccf, QString())
    , m_databasePageKind(databasePageKind)
{
    dataModule = MainDataModule();
    if (dataModule) {
        connection = dataModule->Connection.get();
        security = dataModule->security.get();
        structure = dataModule->structure.get();
    }
    applicationID = TAbstractDataModule::getApplicationID();
    Q_Rows = std::make_unique<TADOQuery>();
    Q_Rows->setConnection(connection);
    Q_Members = std::make_unique<TADOQuery>();
    Q_Members->Name = QStringLiteral("Q_Members");
    Q_Members->setConnection(connection);
    DS_Rows = std::make_unique<TDataSource>(Q_Rows.get());
    DS_Members = std::make_unique<TDataSource>(Q_Members.get());
}

TDatabaseRightsEditorForm::~TDatabaseRightsEditorForm()
{
    // The controls go before the datasets they show.
    delete S_Main;
    S_Main = nullptr;
    if (Q_Rows)
        Q_Rows->Close();
    if (Q_Members)
        Q_Members->Close();
}

// Must be called once, on the fully constructed object. The order matters: sizes need the
// splitters, rights need the menu, table and report lists built first, and the rows are opened
// last.
void TDatabaseRightsEditorForm::setUp()
{
    for (int p = 0; p < 4; ++p)
        m_panelSizes[size_t(p)] = panelSettingDefault(p);
    // For the groups editor this selects by applicationID and GroupName = :rowName, ordered by
    // UserName. The parameters are filled by reopenMembers().
    Q_Members->SQL().Clear();
    Q_Members->SQL().Add(QStringLiteral("select * from ") + SYS_GRPM);
    Q_Members->SQL().Add(QStringLiteral("where (applicationID = :applicationID) and (") + membersKeyColumn()
        + QStringLiteral(" = :rowName)"));
    Q_Members->SQL().Add(QStringLiteral("order by applicationID, ") + membersColumn());

    buildLayout();
    buildRightsActions();

    // Saved sizes replace the defaults one by one, so a missing, non-integer or non-positive entry
    // affects only its own panel.
    if (ccf)
        if (const TGConfigurationContainer* ws = ccf->currentFindElement(QStringLiteral("WindowState"));
            ws && ws->isContainer())
            for (int p = 0; p < 4; ++p)
                // A size the splitters would refuse leaves the default.
                if (const TGConfigurationContainer* e = ws->currentFindElement(panelSettingKey(p));
                    e && e->isInteger() && e->asInteger() > 0)
                    m_panelSizes[size_t(p)] = e->asInteger();
    for (int p = 0; p < 4; ++p)
        setPanelSize(p, m_panelSizes[size_t(p)]);

    menuPage->buildMenuTree(mainMenu, invisibleMenuItems);
    if (menuPage->TV_Menu->topLevelItemCount() > 0)
        menuPage->TV_Menu->topLevelItem(0)->setExpanded(true);
    databasePage->loadTableList();
    if (connection) {
        reportPage->loadReportManagerStructure(connection, applicationID);
        databasePage->loadDescriptions(connection, applicationID);
    }

    // At this moment the row being left is still current, so the page's edits go to the row they
    // were made for.
    Q_Rows->BeforeScroll += [this](TCustomADODataSet&) {
        if (m_scrollGuard == 0)
            storeVisiblePage();
    };
    // The members follow the row even under a guard; only the loading of the page is held back.
    Q_Rows->AfterScroll += [this](TCustomADODataSet&) {
        reopenMembers();
        if (m_scrollGuard == 0)
            loadVisiblePage();
    };
    {
        // Opening the query moves to a row and would fire the handlers just attached, before the
        // first page has been chosen.
        ScrollGuard guard(this);
        prepareRowsQuery();
        Q_Rows->Open();
        reopenMembers();
    }
    // The first tab became current when it was added, before its handler was connected, so page 0
    // has to be loaded explicitly.
    PageControl->setCurrentIndex(0);
    m_page = 0;
    loadVisiblePage();
    updateActions();
}

// Builds three nested splitters: S_Main holds the list and the tabs, S_Basic the upper and lower
// half of the first tab, S_Bottom the subclass's box and the members. The first child of each is
// the one whose size is saved, so the order of creation matters.
void TDatabaseRightsEditorForm::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    S_Main = new QSplitter(Qt::Horizontal, this);
    S_Main->setObjectName(QStringLiteral("S_Main"));
    layout->addWidget(S_Main);

    auto* left = new QWidget(S_Main);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    buildListTop(leftLayout);
    DBG_List = new TDBGrid(left);
    DBG_List->setObjectName(QStringLiteral("DBG_List"));
    DBG_List->setReadOnly(true);
    TColumn* nameColumnOfList = DBG_List->Columns().Add();
    nameColumnOfList->setFieldName(nameColumn());
    nameColumnOfList->setTitleCaption(listTitle());
    DBG_List->setDataSource(DS_Rows.get());
    leftLayout->addWidget(DBG_List, 1);

    PageControl = new QTabWidget(S_Main);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    S_Basic = new QSplitter(Qt::Vertical, PageControl);
    auto* top = new QWidget(S_Basic);
    top->setObjectName(QStringLiteral("P_ZakladniUdaje_Top"));
    auto* topLayout = new QHBoxLayout(top);
    // Created before buildFirstPageTop(), which places it inside its own box.
    customPage = new TCustomRightsPage(security, top);
    buildFirstPageTop(top, topLayout);
    S_Bottom = new QSplitter(Qt::Horizontal, S_Basic);
    buildFirstPageLeft(S_Bottom);
    auto* members = new QGroupBox(membersCaption(), S_Bottom);
    auto* membersLayout = new QVBoxLayout(members);
    DBG_Members = new TDBGrid(members);
    DBG_Members->setObjectName(QStringLiteral("DBG_Members"));
    DBG_Members->setReadOnly(true);
    TColumn* memberColumn = DBG_Members->Columns().Add();
    memberColumn->setFieldName(membersColumn());
    memberColumn->setTitleCaption(membersTitle());
    DBG_Members->setDataSource(DS_Members.get());
    membersLayout->addWidget(DBG_Members, 1);
    auto* memberButtons = new QHBoxLayout;
    for (QPushButton* b : membersButtons(members))
        memberButtons->addWidget(b);
    membersLayout->addLayout(memberButtons);
    // The order of the addTab() calls defines the page numbers 0 to 3 used by storePage(),
    // loadPage() and allRightsQuestion().
    PageControl->addTab(S_Basic, QStringLiteral(" Základní údaje "));

    menuPage = new TMenuRightsPage(PageControl);
    PageControl->addTab(menuPage, QStringLiteral(" Práva na menu "));
    databasePage = new TDatabaseRightsPage(TDatabaseRightsPage::TKind(m_databasePageKind), structure, PageControl);
    // The page knows only the name and table; the subclass decides which callback the change goes
    // to.
    databasePage->tableRightHook = [this](int kind, const QString& name, const QString& table, bool value) {
        callTableHook(kind, name, table, value);
    };
    PageControl->addTab(databasePage, QStringLiteral(" Práva na databázi"));
    reportPage = new TReportRightsPage(PageControl);
    PageControl->addTab(reportPage, QStringLiteral("Práva na sestavy v manažeru sestav"));

    // The signal arrives after the tab has changed, so m_page still names the page being left.
    // Going from 0 to 2 stores page 0 first; if that fails, the tab is set back to 0 and m_page
    // does not change.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == m_page || index < 0)
            return;
        try {
            // An EAbort returns quietly because the page has already shown its error; other
            // exceptions are shown here. Neither may escape into Qt's signal delivery.
            storeVisiblePage();
        } catch (const EAbort&) {
            // The blocker keeps the return to the old tab from being announced as another page
            // change.
            const QSignalBlocker block(PageControl);
            PageControl->setCurrentIndex(m_page);
            return;
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
            const QSignalBlocker block(PageControl);
            PageControl->setCurrentIndex(m_page);
            return;
        }
        // Set before loading, so that after a failed load m_page still agrees with the tab on
        // screen.
        m_page = index;
        try {
            loadPage(index);
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
        updateActions();
    });

    // Extra width goes to the tabs, so the list keeps its size when the form grows.
    S_Main->setStretchFactor(1, 1);
    for (QSplitter* s : { S_Main, S_Basic, S_Bottom })
        connect(s, &QSplitter::splitterMoved, this, [this, s] {
            const QList<int> sizes = s->sizes();
            if (sizes.isEmpty())
                return;
            // Only the first child's size is remembered: S_Main dragged to 250 and 650 puts 250
            // into entry 0. Entry 3, the tables list, belongs to no splitter and is not changed
            // here.
            m_panelSizes[s == S_Main ? 0 : s == S_Basic ? 1 : 2] = sizes.first();
        });

    // Made before buildOwnActions(), which may put it on the bar.
    A_Close = newAction(QStringLiteral("A_Close"), QStringLiteral("&Zavřít"), QString(), QKeySequence(Qt::Key_Escape),
        [this] { A_CloseExecute(); });
    buildOwnActions(bar);
    bar->addStretch();
    resize(900, 600);
}

// Gives the caller a new container. A NULL or zero-length field skips the load and yields an empty
// one, so callers need no check of their own.
TGContainerPtr TDatabaseRightsEditorForm::containerOf(TField& field)
{
    TGContainerPtr c = TGConfigurationContainer::Create();
    if (!field.IsNull() && !field.AsBytes().isEmpty())
        c->loadFromBlobField(&field);
    return c;
}

// Cuts white space at the end only: for "AB  " n goes from 4 to 2. Leading space stays, and a text
// of spaces alone becomes empty.
QString TDatabaseRightsEditorForm::trimmedRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Every command of the form is made here, which gives it one place for errors: EAbort is swallowed
// as a silent stop, other std::exception types are shown. Commands may therefore simply throw to
// give up.
QAction* TDatabaseRightsEditorForm::newAction(const QString& name, const QString& caption, const QString& hint,
    const QKeySequence& key, std::function<void()> run)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // Adding the action to the form makes its shortcut work even when no button or menu shows it.
    addAction(a);
    connect(a, &QAction::triggered, this, [run = std::move(run)] {
        try {
            run();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    return a;
}

// The button's name is derived from the action's by replacing the first two characters, so
// "A_NewGroup" gives "B_NewGroup".
void TDatabaseRightsEditorForm::addBarButton(QBoxLayout* bar, QAction* a)
{
    auto* b = new QPushButton(a->text(), this);
    b->setObjectName(QStringLiteral("B_") + a->objectName().mid(2));
    b->setToolTip(a->toolTip());
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    // A QPushButton does not follow an action by itself, so each change of the action copies its
    // enabled state; updateActions() relies on this.
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    bar->addWidget(b);
}

// There are two layers: actions tied to one list, without a shortcut, and Alt shortcuts that
// choose the target by keyboard focus. Rights are passed as kinds: 0 read, 1 edit, 2 insert, 3
// delete. Columns have only the first two.
void TDatabaseRightsEditorForm::buildRightsActions()
{
    const QKeySequence none;
    auto tables = [this](int kind) { databasePage->toggleTableRight(kind); };
    auto fields = [this](int kind) { databasePage->toggleFieldRight(kind); };
    A_TableRead = newAction(QStringLiteral("A_TableRead"), QString(),
        QStringLiteral("Změnit právo čtení pro vybrané tabulky (Alt+R)"), none, [=] { tables(0); });
    A_TableWrite = newAction(QStringLiteral("A_TableWrite"), QString(),
        QStringLiteral("Změnit právo editace pro vybrané tabulky (Alt+E)"), none, [=] { tables(1); });
    A_TableInsert = newAction(QStringLiteral("A_TableInsert"), QString(),
        QStringLiteral("Změnit právo vkládání nových záznamů pro vybrané tabulky (Alt+I)"), none, [=] { tables(2); });
    A_TableDelete = newAction(QStringLiteral("A_TableDelete"), QString(),
        QStringLiteral("Změnit právo mazání záznamů pro vybrané tabulky (Alt+D)"), none, [=] { tables(3); });
    A_FieldRead = newAction(QStringLiteral("A_FieldRead"), QString(),
        QStringLiteral("Změnit právo čtení pro vybrané položky (Alt+R)"), none, [=] { fields(0); });
    A_FieldWrite = newAction(QStringLiteral("A_FieldWrite"), QString(),
        QStringLiteral("Změnit právo editace pro vybrané položky (Alt+E)"), none, [=] { fields(1); });
    auto onTables = [this] { return databasePage->LV_Tables->hasFocus(); };
    auto onFields = [this] { return databasePage->LV_Fields->hasFocus(); };
    // Alt+R serves both lists, and a key can belong to one enabled action in the window without
    // ambiguity, so focus decides. With the focus elsewhere nothing happens.
    A_ChangeTableOrFieldReadRight = newAction(QStringLiteral("A_ChangeTableOrFieldReadRight"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_R), [=] {
            if (onTables())
                tables(0);
            else if (onFields())
                fields(0);
        });
    A_ChangeTableOrFieldWriteRight = newAction(QStringLiteral("A_ChangeTableOrFieldWriteRight"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_E), [=] {
            if (onTables())
                tables(1);
            else if (onFields())
                fields(1);
        });
    // Insert and delete apply to whole tables, so the fields list is not considered here or in the
    // next action.
    A_ChangeTableInsertRight = newAction(QStringLiteral("A_ChangeTableInsertRight"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_I), [=] {
            if (onTables())
                tables(2);
        });
    A_ChangeTableDeleteRight = newAction(QStringLiteral("A_ChangeTableDeleteRight"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_D), [=] {
            if (onTables())
                tables(3);
        });
    // One shortcut serves the menu tree and the report tree, again chosen by focus.
    A_ChangeItemVisibility = newAction(QStringLiteral("A_ChangeItemVisibility"), QString(), QString(),
        QKeySequence(Qt::ALT | Qt::Key_V), [this] {
            if (menuPage->TV_Menu->hasFocus())
                menuPage->toggleMenuItemRight();
            else if (reportPage->TV_Reports->hasFocus())
                reportPage->toggleReportRight();
        });
    // An empty question counts as confirmed, so a subclass can do without the prompt by returning
    // an empty text.
    auto confirmed = [this](int page, bool on) {
        const QString question = allRightsQuestion(page, on);
        return question.isEmpty() || QuestMsg(question, allRightsDefaultAnswer());
    };
    A_AllDatabaseRights = newAction(QStringLiteral("A_AllDatabaseRights"), QString(),
        QStringLiteral("Zapne všechna databázová práva"), none, [=, this] {
            if (confirmed(2, true))
                databasePage->setAllDatabaseRights(true);
        });
    A_NoDatabaseRights = newAction(QStringLiteral("A_NoDatabaseRights"), QString(),
        QStringLiteral("Vypne všechna databázová práva"), none, [=, this] {
            if (confirmed(2, false))
                databasePage->setAllDatabaseRights(false);
        });
    A_VisibleAllMenuItems = newAction(QStringLiteral("A_VisibleAllMenuItems"), QString(),
        QStringLiteral("Zapne viditelnost u všech položek menu"), none, [=, this] {
            if (confirmed(1, true))
                menuPage->setAllMenuRights(true);
        });
    A_UnvisibleAllMenuItems = newAction(QStringLiteral("A_UnvisibleAllMenuItems"), QString(),
        QStringLiteral("Vypne viditelnost u všech položek menu"), none, [=, this] {
            if (confirmed(1, false))
                menuPage->setAllMenuRights(false);
        });
    A_VisibleAllCategoriesAndReportstems = newAction(QStringLiteral("A_VisibleAllCategoriesAndReportstems"), QString(),
        QStringLiteral("Zapne viditelnost u všech kategorií a sestav"), none, [=, this] {
            if (confirmed(3, true))
                reportPage->setAllReportRights(true);
        });
    A_UnvisibleAllCategoriesAndReportstems = newAction(QStringLiteral("A_UnvisibleAllCategoriesAndReportstems"),
        QString(), QStringLiteral("Vypne viditelnost u všech kategorií a sestav"), none, [=, this] {
            if (confirmed(3, false))
                reportPage->setAllReportRights(false);
        });
}

// ---- list and pages

void TDatabaseRightsEditorForm::postPendingEdits()
{
    // Groups or users go first, then memberships. A row that cannot be posted is reported and its
    // edit cancelled, so closing can continue; datasets that are not being edited are skipped.
    for (TCustomADODataSet* d :
        { static_cast<TCustomADODataSet*>(Q_Rows.get()), static_cast<TCustomADODataSet*>(Q_Members.get()) }) {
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

// Parameters are set between Close and Open, so the new result belongs to the row that is current
// now. Call it after anything that changes the current row or its name.
void TDatabaseRightsEditorForm::reopenMembers()
{
    Q_Members->Close();
    Q_Members->Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID;
    Q_Members->Parameters().ParamByName(QStringLiteral("rowName")).Value = currentName();
    Q_Members->Open();
}

// Gives an empty name when there is no row, so callers may use it without checking the dataset.
// The stored value is trimmed, which makes it comparable with typed names.
QString TDatabaseRightsEditorForm::currentName() const
{
    if (!Q_Rows || !Q_Rows->Active() || Q_Rows->IsEmpty())
        return {};
    return Q_Rows->FieldByName(nameColumn()).AsString().trimmed();
}

// Compares trimmed, upper-case names in the program, so a stored "Sales " matches "SALES". It uses
// a query of its own, which leaves the current row of Q_Rows and the scroll handlers alone.
bool TDatabaseRightsEditorForm::nameExists(const QString& name) const
{
    const QString wanted = name.trimmed().toUpper();
    TADOQuery q;
    q.setConnection(connection);
    q.SQL().Add(QStringLiteral("select ") + nameColumn() + QStringLiteral(" from ") + rowsTable()
        + QStringLiteral(" where applicationID = :a"));
    q.Parameters().ParamByName(QStringLiteral("a")).Value = applicationID;
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        if (q.Fields()[0]->AsString().trimmed().toUpper() == wanted)
            return true;
    return false;
}

// Writes one page into the current row and does nothing when there is none. Failures leave as
// exceptions, and callers rely on that to cancel the move, the tab change or the closing.
void TDatabaseRightsEditorForm::storePage(int index)
{
    TCustomADODataSet* row = Q_Rows.get();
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

// Fills one page from the current row, replacing what it showed. Without a row it returns and the
// page keeps its content.
void TDatabaseRightsEditorForm::loadPage(int index)
{
    TCustomADODataSet* row = Q_Rows.get();
    if (!row->Active() || row->IsEmpty())
        return;
    // Set whichever page is loaded, so the table hook names the right row even before the database
    // page is opened.
    databasePage->rowName = currentName();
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

// Only the visible page can hold unsaved edits, because the tab handler stores the others as they
// are left.
void TDatabaseRightsEditorForm::storeVisiblePage()
{
    // The restriction text is committed before the page is stored.
    if (m_page == 2)
        databasePage->commitFieldRestriction();
    storePage(m_page);
}

void TDatabaseRightsEditorForm::loadVisiblePage()
{
    loadPage(m_page);
}

// Returns false when the tab handler could not store the old page and switched back to it.
bool TDatabaseRightsEditorForm::showPage(int index)
{
    PageControl->setCurrentIndex(index);
    return PageControl->currentIndex() == index;
}

void TDatabaseRightsEditorForm::updateActions()
{
    for (QAction* a : firstPageActions())
        a->setEnabled(m_page == 0);
}

// Finds the first row whose name begins with the text, in either case. The scan starts at the
// first row each time, so repeating the same search gives the same row. For example, "no" is
// sought as "NO" and finds "NORTH".
void TDatabaseRightsEditorForm::findByPrefix(const QString& title, const QString& prompt)
{
    QString text;
    if (!Input(this, title, prompt, 0, text))
        return;
    const QString wanted = text.trimmed().toUpper();
    if (wanted.isEmpty() || !Q_Rows->Active())
        return;
    // Names are compared in the program, so that accented letters match in
    // either case.
    int found = 0;
    {
        // The scan only notes the record number and goes back to the bookmark. The guard prevents
        // storing and loading on the rows passed, and the disabled controls keep the grid still.
        ScrollGuard guard(this);
        const TBookmark here = Q_Rows->GetBookmark();
        Q_Rows->DisableControls();
        for (Q_Rows->First(); !Q_Rows->Eof(); Q_Rows->Next())
            if (Q_Rows->FieldByName(nameColumn()).AsString().trimmed().toUpper().startsWith(wanted)) {
                found = Q_Rows->RecNo();
                break;
            }
        Q_Rows->GotoBookmark(here);
        Q_Rows->EnableControls();
    }
    // The real move happens outside the guard, so the scroll handlers store the page of the old
    // row and load that of the new one. Zero means no match, and then the position stays.
    if (found > 0 && found != Q_Rows->RecNo())
        Q_Rows->setRecNo(found);
}

// Returns the selected names in the order of the list, not of selection. Cancelling and confirming
// without a selection both give an empty list, so callers need one check.
QStringList TDatabaseRightsEditorForm::chooseNames(const QString& dialogName, const QString& title,
    const QString& caption, const QString& listName, const QStringList& names)
{
    QDialog dialog(this);
    dialog.setObjectName(dialogName);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(caption, &dialog);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: navy;"));
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(listName);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->addItems(names);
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
        return {};
    QStringList chosen;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            chosen << list->item(i)->text();
    return chosen;
}

// Asks again until the name is acceptable or the user cancels, keeping the typed text between
// rounds. Only cancelling returns an empty string, so callers can test for that alone.
QString TDatabaseRightsEditorForm::askNewName(const QString& title, const QString& prompt, const QString& offered,
    const QString& taken)
{
    QString name = offered;
    for (;;) {
        if (!Input(this, title, prompt, MaxNameLength, name))
            return {};
        name = name.trimmed().toUpper();
        if (name.isEmpty()) {
            ErrorMsg(QStringLiteral("Název musí být zadán"));
            continue;
        }
        if (nameExists(name)) {
            ErrorMsg(taken + QLatin1Char(' ') + QStringLiteral("Zadejte jiný název."));
            continue;
        }
        return name;
    }
}

// An empty result means that there is nothing to do, either because the user cancelled or because
// the file to open does not exist.
QString TDatabaseRightsEditorForm::chooseFile(
    bool save, const QString& caption, const QString& filter, const QString& extension, const QString& fileName)
{
    TFileRequest request;
    request.kind = save ? TFileDialogKind::Save : TFileDialogKind::Open;
    request.caption = caption;
    request.fileName = fileName;
    request.filter = QtFileDialogFilter(filter);
    request.defaultExtension = extension;
    request.owner = this;
    QString file = save ? ChooseFileToSave(request) : DialogService().chooseFile(request);
    if (file.isEmpty())
        return {};
    // Only a name without a suffix is completed: "SALES" becomes "SALES.grp", while "SALES.txt"
    // stays.
    if (save && QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + extension;
    if (!save && !QFileInfo(file).isFile())
        return {};
    return file;
}

// Stores the visible page, posts open edits, saves the sizes and then closes. When the store
// fails, the form stays open: an EAbort returns here, and other exceptions go to newAction(),
// which shows them.
void TDatabaseRightsEditorForm::A_CloseExecute()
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
    // Set only after the steps that can fail, so a refused close can be tried again; from here on
    // a second call does nothing.
    m_closing = true;
    done(mrCancel);
}

// ---- panel sizes

QString TDatabaseRightsEditorForm::sharedPanelKey(int panel, const QString& listPanel, const QString& firstPageLeftPanel)
{
    // Panel 1 is measured by height, the others by width. The names of panels 0 and 2 come from
    // the subclass, so the editors can use different keys for them.
    switch (panel) {
    case 0:
        return listPanel + QStringLiteral(".Width");
    case 1:
        return QStringLiteral("P_ZakladniUdaje_Top.Height");
    case 2:
        return firstPageLeftPanel + QStringLiteral(".Width");
    case 3:
        return QStringLiteral("TablesListPanel.Width");
    default:
        return {};
    }
}

// These values serve twice: as the sizes before any are saved, and as the defaults passed along
// when SaveFormState() writes.
int TDatabaseRightsEditorForm::panelSettingDefault(int panel)
{
    switch (panel) {
    case 0:
        return 195;
    case 1:
        return 220;
    case 2:
    case 3:
        return 240;
    default:
        return 0;
    }
}

// The panel must be 0 to 3, since it is used directly as an index.
int TDatabaseRightsEditorForm::panelSize(int panel) const
{
    return m_panelSizes[size_t(panel)];
}

// Remembers a size and applies it to the panel's splitter, or to the tables list for panel 3.
// Non-positive sizes and unknown panels are ignored.
void TDatabaseRightsEditorForm::setPanelSize(int panel, int size)
{
    if (size <= 0 || panel < 0 || panel > 3)
        return;
    m_panelSizes[size_t(panel)] = size;
    auto apply = [size](QSplitter* s) {
        const QList<int> sizes = s->sizes();
        // Before the first layout the splitter may report zeros, so the neighbour is given at
        // least 100: size 195 with sizes 0 and 0 gives a total of 295 and thus 195 and 100. With
        // 300 and 600 the total stays 900, giving 195 and 705.
        const int total = std::max(size + 100, sizes.size() > 1 ? sizes[0] + sizes[1] : 0);
        s->setSizes({ size, total - size });
    };
    switch (panel) {
    case 0:
        apply(S_Main);
        break;
    case 1:
        apply(S_Basic);
        break;
    case 2:
        apply(S_Bottom);
        break;
    default:
        databasePage->LV_Tables->setFixedWidth(size);
        break;
    }
}

// Adds the panel sizes to what the base saves, under "WindowState" in the settings node, where
// setUp() reads them. Without a settings node they are not kept.
void TDatabaseRightsEditorForm::SaveFormState()
{
    TAbstractStatusSavingForm::SaveFormState();
    if (!ccf)
        return;
    TGConfigurationContainer* ws = ccf->currentFindElement(QStringLiteral("WindowState"));
    if (!ws) {
        ccf->currentAddItem(QStringLiteral("WindowState"), TGConfigurationContainer::Create());
        // Looked up again because the new container was handed over in the call above and no
        // pointer to it was kept.
        ws = ccf->currentFindElement(QStringLiteral("WindowState"));
    }
    if (!ws->isContainer())
        return;
    for (int p = 0; p < 4; ++p) {
        const QString key = panelSettingKey(p);
        // An entry of another type is removed first, so the integer can take its place under the
        // same key.
        if (const TGConfigurationContainer* e = ws->currentFindElement(key); e && !e->isInteger())
            ws->currentDeleteItem(key);
        ws->currentSetIntegerDefault(key, m_panelSizes[size_t(p)], panelSettingDefault(p));
    }
}

// The splitters get their real extents only when the form is shown, so the sizes set earlier are
// applied again. Panel 3 has a fixed width and needs no repeat.
void TDatabaseRightsEditorForm::FormShow()
{
    TAbstractStatusSavingForm::FormShow();
    for (int p = 0; p < 3; ++p)
        setPanelSize(p, m_panelSizes[size_t(p)]);
}
