/*
 * Implements the base list window: one dataset shown in a grid, with quick search, filters,
 * orderings, column layouts, row colours and an optional record form. The constructor builds only
 * widgets and actions; CreateCustom then binds the dataset, checks the rights, applies the stored
 * settings and opens the data. From then on control arrives through the handlers that hookDataSet
 * puts on the dataset and through the data source's events, which keep recordCount and the state
 * texts current. The settings managers share the ccf container and keep their data in named child
 * nodes of it. The destructor takes the handlers off, puts the original SQL back and reopens a
 * dataset that was open before.
 */
#include "frame/ABrowser.h"
#include "frame/RecordDeletion.h"
#include "frame/ToolIcons.h"

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/AAppMain.h"
#include "frame/ADBApp.h"
#include "frame/ADModule.h"
#include "frame/DbGrColS.h"
#include "frame/DbGrFilterS.h"
#include "frame/DbGrRowS.h"
#include "frame/DbGrUserColumns.h"
#include "frame/ScriptingInterface.h"
#include "frame/UserBrowserParam.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A function-local static is constructed at the first call, so a factory may be registered from
// another static initializer whatever the order of initialization. It stays empty until
// SetBrowserFilterFactory is called; CreateCustom tests for that and leaves filter null.
TBrowserFilterFactory& filterFactory()
{
    static TBrowserFilterFactory factory;
    return factory;
}

const QString ActionCategory = QStringLiteral("AbstractBrowserMDIChildForm");
// Key of the custom right that adjustActions asks for; it must match the name under which the
// right is stored, so it is not a text to translate.
const QString XmlRight = QStringLiteral("Export_import_data_in_list_from_to_xml_file");

// Null when there is no main data module or the module has no security object. Callers take null
// as "no restrictions": tableChangeRight grants, applyDBRights lets the list be read and the XML
// actions stay visible.
TSecurity* security()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// Null without a main data module or without a structure object. Callers then fall back: the table
// title becomes the bare table name, no table counts as a system table and new records get no
// defaults from here.
TDBStructure* structure()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->structure.get() : nullptr;
}

// Field types that a grid cannot show as text.
bool unshownFieldType(TFieldType t)
{
    switch (t) {
    case ftUnknown:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
    case ftVariant:
    case ftInterface:
    case ftIDispatch:
        return true;
    // A type that is not listed keeps its column, so a new field type is shown until it is added
    // above.
    default:
        return false;
    }
}

// A column named after a field plus this ending counts as that field's column when
// markOrderedColumn looks for the title to underline.
const QString LookOrdSuffix = QStringLiteral("_LOOK_ORD");

} // namespace

IBrowserFilter::~IBrowserFilter() = default;

// Each browser reads the factory once, in CreateCustom, so it has to be set before the first list
// is created; a later change reaches only lists created after it.
void SetBrowserFilterFactory(TBrowserFilterFactory factory)
{
    filterFactory() = std::move(factory);
}

// ---------------------------------------------------------------- construction

TAbstractBrowser::TAbstractBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNonModalForm(AOwner, _ccf, _IDParameter, _extraData)
{
    // The owner's type is recorded once, here. isMDIChild also looks at the current parent,
    // because a browser may be put into an MDI subwindow without having the application window as
    // its owner.
    m_mdiChild = qobject_cast<TAbstractAppWindow*>(AOwner) != nullptr;
    // Without a container from the caller the browser makes its own, so that settingsNode has a
    // parent for its nodes in either case. ccf is then only a plain pointer to what m_ownCcf
    // holds.
    if (!ccf) {
        m_ownCcf = TGConfigurationContainer::Create();
        ccf = m_ownCcf.get();
    }
    // The components come first: buildActions fills PopupMenuDBGrid and MainMenuGroup, which
    // buildComponents creates.
    buildComponents();
    buildActions();
}

void TAbstractBrowser::buildComponents()
{
    // Created without a parent, so no widget deletes it; the destructor does, after it has
    // detached the grid.
    DataSource = new TDataSource();

    PanelFastFilter = new QFrame(this);
    PanelFastFilter->setObjectName(QStringLiteral("PanelFastFilter"));
    PanelFastFilter->setVisible(false);
    ClientLayout->addWidget(PanelFastFilter);

    GridPanel = new QFrame(this);
    GridPanel->setObjectName(QStringLiteral("GridPanel"));
    auto* gridLayout = new QVBoxLayout(GridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    PanelUserFastFilter = new QFrame(GridPanel);
    PanelUserFastFilter->setObjectName(QStringLiteral("PanelUserFastFilter"));
    PanelUserFastFilter->setVisible(false);
    gridLayout->addWidget(PanelUserFastFilter);

    PanelSelectedFilter = new QFrame(GridPanel);
    PanelSelectedFilter->setObjectName(QStringLiteral("PanelSelectedFilter"));
    PanelSelectedFilter->setVisible(false);
    auto* selected = new QHBoxLayout(PanelSelectedFilter);
    selected->setContentsMargins(4, 2, 4, 2);
    const QString linkStyle = QStringLiteral("QLabel { color: blue; font-weight: bold; }");
    selected->addWidget(new QLabel(QStringLiteral("Filtr:"), PanelSelectedFilter));
    LabelFilterSetting = new QLabel(PanelSelectedFilter);
    LabelFilterSetting->setObjectName(QStringLiteral("LabelFilterSetting"));
    LabelFilterSetting->setStyleSheet(linkStyle);
    selected->addWidget(LabelFilterSetting);
    selected->addWidget(new QLabel(QStringLiteral("Řazení:"), PanelSelectedFilter));
    LabelOrderSetting = new QLabel(PanelSelectedFilter);
    LabelOrderSetting->setObjectName(QStringLiteral("LabelOrderSetting"));
    LabelOrderSetting->setStyleSheet(linkStyle);
    selected->addWidget(LabelOrderSetting);
    selected->addStretch();
    gridLayout->addWidget(PanelSelectedFilter);

    DBGrid = new TDBGrid(GridPanel);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setOptions(dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgTabs
        | dgAlwaysShowSelection | dgConfirmDelete | dgMultiSelect | dgTitleClick);
    // Blue-green-red byte order, as the colours are stored.
    DBGrid->setFixedColor(14997709);
    DBGrid->setDataSource(DataSource);
    gridLayout->addWidget(DBGrid, 1);
    ClientLayout->addWidget(GridPanel, 1);

    QuickSearchPanel = new QFrame(this);
    QuickSearchPanel->setObjectName(QStringLiteral("QuickSearchPanel"));
    QuickSearchPanel->setVisible(false);
    auto* search = new QHBoxLayout(QuickSearchPanel);
    search->setContentsMargins(2, 2, 2, 2);
    QuickSearchEdit = new QLineEdit(QuickSearchPanel);
    QuickSearchEdit->setObjectName(QStringLiteral("QuickSearchEdit"));
    search->addWidget(QuickSearchEdit);
    ClientLayout->addWidget(QuickSearchPanel);

    QuickSearchTimer = new QTimer(this);
    QuickSearchTimer->setObjectName(QStringLiteral("QuickSearchTimer"));
    // Each edit starts the timer again, so the search runs 800 ms after the last one: keys at 0,
    // 300 and 600 ms give one search at 1400 ms. The timer repeats, which is why
    // QuickSearchTimerTimer has to stop it.
    QuickSearchTimer->setInterval(800);
    QuickSearchTimer->setSingleShot(false);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusPanelState = new QLabel(StatusBar);
    StatusPanelState->setMinimumWidth(100);
    StatusPanelCount = new QLabel(StatusBar);
    StatusPanelCount->setMinimumWidth(110);
    StatusBar->addWidget(StatusPanelState);
    StatusBar->addWidget(StatusPanelCount);
    StatusBar->setVisible(false);
    ClientLayout->addWidget(StatusBar);

    PopupMenuOrderSetting = new QMenu(this);
    PopupMenuFilterSetting = new QMenu(this);
    PopupMenuColumnsSetting = new QMenu(this);
    PopupMenuReports = new QMenu(this);
    PopupMenuDBGrid = new QMenu(this);
    MainMenuGroup = new QMenu(QStringLiteral("&Aktuální okno"), this);
    MainMenuGroup->setObjectName(QStringLiteral("MainMenuGroup"));

    connect(DBGrid, &TDBGrid::DblClick, this, [this] { DBGridDblClick(); });
    connect(DBGrid, &TDBGrid::TitleClick, this, [this](TColumn* c) { DBGridTitleClick(c); });
    connect(DBGrid, &TDBGrid::ColEnter, this, [this] { DBGridColEnter(); });
    connect(QuickSearchEdit, &QLineEdit::textEdited, this, [this] { QuickSearchEditChange(); });
    connect(QuickSearchTimer, &QTimer::timeout, this, [this] { QuickSearchTimerTimer(); });
    // focusChanged reports every focus move in the application, so the handler picks out those
    // that leave the panel. A move between two widgets of the panel keeps it open; a move to no
    // widget at all closes it. The connection is kept because the destructor has to cut it before
    // the child widgets go.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && QuickSearchPanel->isVisible() && QuickSearchPanel->isAncestorOf(old)
            && !(now && QuickSearchPanel->isAncestorOf(now)))
            QuickSearchPanelExit();
    });
    // The handle is kept so that the destructor can remove the handler, which captures this. State
    // changes during CreateCustom arrive here as well, but DataSourceStateChange ignores them
    // until m_constructed is set.
    m_stateHandler = DataSource->OnStateChange.add([this](TDataSource&) { DataSourceStateChange(); });
    // A filter on the rows in memory, or a row deleted past the browser,
    // changes them without a change of state: the count follows whenever the
    // rows in memory are no longer as many as counted (a server-side count is
    // a query, so it stays with the browser's own actions).
    DataSource->OnDataChange.add([this](TDataSource& source, TField* field) {
        TCustomADODataSet* ds = source.DataSet();
        // A non-null field reports a change of one value, which cannot change the number of rows.
        // Outside the browse state the edit is still open, and its end is counted by the post,
        // delete or state handlers.
        if (field || !ds || ds != mainDataSet() || !ds->Active() || ds->State() != dsBrowse)
            return;
        auto* q = dynamic_cast<TADOQuery*>(ds);
        if ((q && q->CursorLocation == clUseServer) || ds->RecordCount() == recordCount)
            return;
        // This makes recordCount equal to the dataset's count, so the next notification stops at
        // the test above and costs nothing more.
        countRecords();
        showRecordState();
    });
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, so it has to be mapped
    // through the viewport and not through the grid itself.
    connect(DBGrid, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { PopupMenuDBGrid->popup(DBGrid->viewport()->mapToGlobal(p)); });
    // linkActivated fires only if the label's text contains a link, which is why
    // showCurrentFilterName wraps the name in an anchor. The menu opens 2 pixels below the label.
    connect(LabelFilterSetting, &QLabel::linkActivated, this, [this] {
        PopupMenuFilterSetting->popup(LabelFilterSetting->mapToGlobal(QPoint(0, LabelFilterSetting->height() + 2)));
    });
    connect(LabelOrderSetting, &QLabel::linkActivated, this, [this] {
        PopupMenuOrderSetting->popup(LabelOrderSetting->mapToGlobal(QPoint(0, LabelOrderSetting->height() + 2)));
    });
}

// Creates an action, registers it on the browser and connects it to a member function; a pointer
// to a virtual member still reaches the override of the concrete list. With recordAction set, a
// trigger is ignored while the browser is an MDI child but not the active one, so a record command
// cannot change a list in the background.
QAction* TAbstractBrowser::newAction(const char* name, const QString& caption, const QList<QKeySequence>& keys,
    void (TAbstractBrowser::*run)(), bool recordAction)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("Category", ActionCategory);
    a->setShortcuts(keys);
    // Child windows and embedded lists each have their own: the keys reach
    // only the browser that holds the focus.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, [this, run, recordAction] {
        if (recordAction && isMDIChild() && !isActiveBrowser())
            return;
        (this->*run)();
    });
    return a;
}

void TAbstractBrowser::buildActions()
{
    using K = QKeySequence;
    A_NewRecord = newAction("A_NewRecord", QStringLiteral("&Nový záznam..."),
        { K(Qt::ALT | Qt::Key_Insert), K(Qt::Key_F4) }, &TAbstractBrowser::newRecord, true);
    A_NewRecord->setToolTip(QStringLiteral("Přidat nový záznam do seznamu v aktuálním okně (Alt+Ins,F4)"));
    A_NewRecordFromCopy = newAction("A_NewRecordFromCopy", QStringLiteral("Nový záznam z &kopie aktuálního..."),
        { K(Qt::CTRL | Qt::Key_K) }, &TAbstractBrowser::newRecordFromCopy, true);
    A_EditRecord = newAction("A_EditRecord", QStringLiteral("&Editace záznamu..."),
        { K(Qt::CTRL | Qt::Key_Return), K(Qt::Key_F5) }, &TAbstractBrowser::editRecord, true);
    // Made by hand because deleteRecord returns bool and does not fit the member pointer type that
    // newAction takes. The test for the active MDI child is the same as for the other record
    // actions.
    A_DeleteRecord = new QAction(QStringLiteral("&Zrušit záznam"), this);
    A_DeleteRecord->setObjectName(QStringLiteral("A_DeleteRecord"));
    A_DeleteRecord->setShortcuts({ K(Qt::ALT | Qt::Key_Delete), K(Qt::Key_F8), K(Qt::CTRL | Qt::Key_Delete) });
    A_DeleteRecord->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_DeleteRecord);
    connect(A_DeleteRecord, &QAction::triggered, this, [this] {
        if (isMDIChild() && !isActiveBrowser())
            return;
        deleteRecord();
    });
    // Made by hand because refreshDataSet takes a parameter and more work follows it.
    A_Refresh = new QAction(QStringLiteral("&Obnovit obsah seznamu"), this);
    A_Refresh->setObjectName(QStringLiteral("A_Refresh"));
    A_Refresh->setShortcut(K(Qt::CTRL | Qt::Key_O));
    A_Refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_Refresh);
    connect(A_Refresh, &QAction::triggered, this, [this] {
        refreshDataSet(true);
        // The lookup controls in the fast filter panels have list datasets of their own, which the
        // refresh above does not touch. Only lists that are already active are opened again; a
        // closed one stays closed.
        if (reopenFastFilterLookupsOnRefresh())
            for (QWidget* panel :
                { static_cast<QWidget*>(PanelFastFilter), static_cast<QWidget*>(PanelUserFastFilter) })
                for (TDBLookupControl* c : panel->findChildren<TDBLookupControl*>())
                    if (TCustomADODataSet* list = c->ListSource() ? c->ListSource()->DataSet() : nullptr;
                        list && list->Active())
                        ReopenDataSet(*list, false, true);
    });
    A_QuickSearch = newAction("A_QuickSearch", QStringLiteral("Rychlé &vyhledávání"),
        { K(Qt::CTRL | Qt::Key_F), K(Qt::CTRL | Qt::Key_S) }, &TAbstractBrowser::startQuickSearch);
    A_OrderSetting = newAction("A_OrderSetting", QStringLiteral("Nastavení řazení..."), { K(Qt::CTRL | Qt::Key_R) },
        &TAbstractBrowser::editOrderSettings);
    A_FilterSetting = newAction(
        "A_FilterSetting", QStringLiteral("Nastavení &filtrů..."), {}, &TAbstractBrowser::editFilterSettings);
    A_ColumnsSetting = newAction("A_ColumnsSetting", QStringLiteral("Nastavení vzh&ledu..."),
        { K(Qt::CTRL | Qt::Key_L) }, &TAbstractBrowser::editColumnsSettings);
    A_Reports = newAction("A_Reports", QStringLiteral("Nastavení a &tisk sestav..."), { K(Qt::CTRL | Qt::Key_T) },
        &TAbstractBrowser::showReportsBrowser);
    A_Exports = newAction("A_Exports", QStringLiteral("Nastavení a generování exportů..."), { K(Qt::CTRL | Qt::Key_E) },
        &TAbstractBrowser::showExports);
    A_ExportToXMLFile
        = newAction("A_ExportToXMLFile", QStringLiteral("Export do XML souboru"), {}, &TAbstractBrowser::exportToXML);
    A_ImportFromXMLFile = newAction(
        "A_ImportFromXMLFile", QStringLiteral("Import z XML souboru"), {}, &TAbstractBrowser::importFromXML);
    A_ImportFromCSVFile = newAction(
        "A_ImportFromCSVFile", QStringLiteral("Import z CSV souboru"), {}, &TAbstractBrowser::importFromCSV);
    A_ShowRecordChangesInfo = new QAction(this);
    A_ShowRecordChangesInfo->setObjectName(QStringLiteral("A_ShowRecordChangesInfo"));
    A_ShowRecordChangesInfo->setShortcut(K(Qt::CTRL | Qt::Key_I));
    A_ShowRecordChangesInfo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_ShowRecordChangesInfo);
    connect(A_ShowRecordChangesInfo, &QAction::triggered, this, [this] {
        if (TAbstractDataModule* dm = MainDataModule(); dm && mainDataSet())
            dm->showRecordChangesInfo(*mainDataSet());
    });
    A_ShowSQL = newAction("A_ShowSQL", QStringLiteral("Zobraz aktuální SQL"), { K(Qt::CTRL | Qt::ALT | Qt::Key_B) },
        &TAbstractBrowser::showSQL);

    for (QAction* a : { A_NewRecord, A_NewRecordFromCopy, A_EditRecord, A_DeleteRecord })
        ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction* a : { A_Refresh, A_QuickSearch, A_OrderSetting, A_FilterSetting, A_ColumnsSetting, A_Reports })
        ToolBar->addAction(a);
    GiveToolBarStandardIcons(ToolBar);
    for (QAction* a : { A_NewRecord, A_NewRecordFromCopy, A_EditRecord, A_DeleteRecord, A_Refresh, A_QuickSearch })
        PopupMenuDBGrid->addAction(a);
    // actions() returns what addAction has registered so far, in that order, so the order of
    // creation above is also the order of the menu. An action registered after this loop does not
    // get into MainMenuGroup.
    for (QAction* a : actions())
        MainMenuGroup->addAction(a);
    attachSettingMenus();
}

// Whether the node exists must be asked first, because NeedChildContainer creates a missing one.
// The unsorted flag is set only on a new node, so a node loaded from stored settings keeps the
// flag it came with.
TGConfigurationContainer* TAbstractBrowser::settingsNode(const QString& name, bool unsorted)
{
    const bool existed = ChildContainer(ccf, name) != nullptr;
    TGConfigurationContainer* node = NeedChildContainer(ccf, name);
    if (!existed && unsorted)
        node->SetisUnSortedContainer(true);
    return node;
}

// The order of the steps matters. User columns are loaded before the fields, because
// createDataSetFields adds their fields; the grid columns are made from the fields, and the rights
// and stored layouts work on the columns. Filter and ordering are activated while the dataset is
// closed, and the handlers are attached before it opens. Without the right to read, the settings
// and the open are skipped and an exception ends the creation.
void TAbstractBrowser::CreateCustom()
{
    TWaitCursor hourglass;
    initializeBrowser();
    if (isMDIChild())
        StatusBar->setVisible(false);
    LabelOrderSetting->clear();
    showCurrentFilterName(QString());
    KeyPreview = true;
    QuickSearchTimer->stop();
    TCustomADODataSet* ds = nullptr;
    auto* extraSource = static_cast<TDataSource*>(nullptr);
    // The extra data is optional and each of its two members may be null: dataSet takes precedence
    // over getBrowserDataSet, and dataSource makes this list a detail of that source. The pointer
    // is cast without a check, so callers must pass a TBrowserExtraData.
    if (extraData) {
        auto* obj = static_cast<TBrowserExtraData*>(extraData);
        if (obj->dataSet)
            ds = obj->dataSet;
        extraSource = obj->dataSource;
    }
    if (!ds)
        ds = getBrowserDataSet();
    if (ds)
        DataSource->setDataSet(ds);
    if (!DataSource->DataSet())
        throw Exception(
            Format(QStringLiteral("Ve třídě browseru \"%s\" není přiřazen DataSource.DataSet!"), { ClassName() }));
    createUserColumns();
    createDataSetFields();
    if (extraSource) {
        // The link to a master is a property of TADOQuery, so another dataset class cannot serve
        // as a detail. mainDataSetIsDetail later recognises the detail list by this link.
        auto* q = dynamic_cast<TADOQuery*>(ds);
        if (!q)
            throw Exception(Format(
                QStringLiteral("Ve třídě MDI browseru \"%s\" je potřeba aby detailní dataSet byl třídou TADOQuery!"),
                { ClassName() }));
        q->setDataSource(extraSource);
    }
    CheckFieldOrigins(*ds);
    // Read before the Close below, as the destructor uses it to decide whether to open the dataset
    // again. createDataSetFields may close the dataset for a while but opens it again, so the flag
    // still tells how the dataset was handed over.
    dataSetOriginallyActive = ds->Active();
    ds->Close();
    if (auto* q = dynamic_cast<TADOQuery*>(ds)) {
        // Saved before any filter or ordering is applied: openDataSet falls back to this text when
        // the open fails, and the destructor restores it. m_sqlSaved keeps the destructor from
        // writing an empty SQL when creation raised before this point.
        originalSQL = q->SQL().lines();
        m_sqlSaved = true;
    }
    addDateButtonsToDBEdits(this);
    setDateTimeFieldsEvents(ds);
    createDBGridColumns();
    userCanReadTable = applyDBRights();
    if (userCanReadTable) {
        // No registered factory means that filter stays null; the rest of the creation goes on
        // without it.
        if (filterFactory())
            filter = filterFactory()(QStringLiteral("SYS_FLT"), 0, getExtendedClassName(40), ds,
                settingsNode(QStringLiteral("FilterSettings")));
        createColumnSettingsAndRowSettings();
        createUserFilters();
        fillColumnsMenu();
        applyCurrentColumnsSetting();
        fillOrderMenu();
        activateCurrentOrderSetting();
        fillFilterMenu();
        // A failing user filter is reported and then passed over, so that one bad stored condition
        // does not keep the whole list from opening.
        try {
            activateCurrentFilter();
        } catch (const std::exception& e) {
            ErrorMsg(QStringLiteral("Při aktivaci uživatelského filtru došlo k chybě!") + QStringLiteral("\r\n")
                + QString::fromUtf8(e.what()));
        }
        fillReportsMenu();
    }
    const QString category = ClassName();
    RegisterScriptEventCategory(category,
        { QStringLiteral("BEFORE_POST"), QStringLiteral("AFTER_POST"), QStringLiteral("BEFORE_DELETE"),
            QStringLiteral("AFTER_DELETE") });
    if (TAbstractDataModule* dm = MainDataModule()) {
        // The lambda holds the bare module pointer, so the data module must outlive
        // scriptEventManager. Without a data module or a scripting object the manager stays null
        // and raiseScriptEvent does nothing.
        if (std::unique_ptr<IScripting> scripting = CreateScripting())
            scriptEventManager = scripting->createScriptEventManager(dm->Connection.get(),
                TAbstractDataModule::getApplicationID(), dm->userName(), category,
                [dm](TGConfigurationContainer& variables) { dm->addScriptVariables(&variables); });
    }
    // Attached before the open, so that events raised while opening already pass through the
    // browser. It happens without the right to read as well; the destructor undoes it in both
    // cases.
    hookDataSet();
    if (userCanReadTable) {
        openDataSet();
        countRecords();
        showRecordState();
        adjustActions();
        // Mode 0 creates the record form together with the list. In modes 1 and 2 runBrowserForm
        // or editRecord creates it at first use, and mode 2 also deletes it after each showing.
        if (getBrowserFormClass() && getBrowserFormMode() == 0)
            createBrowserForm();
    }
    // From here on DataSourceStateChange reacts. The states passed through while the list was
    // being set up must not count rows or check rights.
    m_constructed = true;
    if (!userCanReadTable)
        throw Exception(
            Format(QStringLiteral("Na prohlížení záznamů v tabulce: \"%s\" nemáte právo!"), { mainTableTitle() }));
}

// The key names go to the column settings only if the concrete list wants its key columns
// read-only; otherwise a null pointer says that no column is a key. Without a structure object the
// list of names is passed on empty.
void TAbstractBrowser::createColumnSettingsAndRowSettings()
{
    TCustomADODataSet* ds = mainDataSet();
    QStringList keyNames;
    const bool withKeys = getPrimaryColumnsReadOnlyStatusInDBGrid();
    if (withKeys)
        if (TDBStructure* st = structure())
            st->getListOfPrimaryKeyFieldsNames(keyNames, GetDataSetTableName(*ds));
    columnSettings = std::make_unique<TDBGridColumnsSettings>(settingsNode(QStringLiteral("ColumnsSettings")), DBGrid,
        withKeys ? &keyNames : nullptr, getDefaultColumnsReadOnlyStatus());
    rowSettings
        = std::make_unique<TDBGridRowSettingsManager>(settingsNode(QStringLiteral("RowSettings"), true), this, ds);
    rowSettings->AttachToGrid(DBGrid);
    loadRowSettings();
    // Comes last because it works on the rows that loadRowSettings has just taken from the node,
    // from the shared settings or from the built-in pair.
    rowSettings->InitExpressions();
}

TAbstractBrowser::~TAbstractBrowser()
{
    // The base destructors hide the form, which moves the focus.
    disconnect(m_focusConnection);
    // The record form goes first: it was given this browser's data source or dataset, both of
    // which are changed or released below. Deleting a null pointer is harmless if no form was
    // made.
    delete browserForm.data();
    TCustomADODataSet* ds = DataSource ? DataSource->DataSet() : nullptr;
    if (ds) {
        // The dataset is released by the same route by which openDataSet opened it: through the
        // module if there is one, otherwise by a plain Close.
        if (m_openedWithReference) {
            if (TAbstractDataModule* dm = MainDataModule())
                dm->closeWithReferenceWithLookUps(*ds);
            else
                ds->Close();
        }
        resetDateTimeFieldsEvents(ds);
        unhookDataSet();
        scriptEventManager.reset();
        if (auto* q = dynamic_cast<TADOQuery*>(ds)) {
            // Closed even if the SQL has not changed, so that the reopen below runs the query
            // afresh instead of finding it still active.
            if (dataSetOriginallyActive && q->Active())
                q->Close();
            // The SQL is written back only if a filter or an ordering has changed it, and the
            // query is closed before the text is replaced.
            if (m_sqlSaved && q->SQL().lines() != originalSQL) {
                q->Close();
                q->SQL().setText(originalSQL.join(QLatin1Char('\n')));
            }
        }
        if (dataSetOriginallyActive && !ds->Active()) {
            TWaitCursor hourglass;
            try {
                ds->Open();
            } catch (const std::exception&) {
                // A destructor must not raise; the dataset stays closed.
            }
        }
    }
    // The filter values go to the same node from which createUserFilters hands them to the
    // controls. This must come before userFilterSettings is reset, since the parameters belong to
    // it.
    if (userFilterSettings)
        userFilterSettings->Parameters().StoreActualParameterValuesToCcf(
            settingsNode(QStringLiteral("UserDefinedFiltersValues")));
    destroyColumnSettingsAndRowSettings();
    filter.reset();
    userFilterSettings.reset();
    userColumnsSettings.reset();
    // The texts were written into panels of the main window, which outlives this browser, so they
    // would go on describing a closed list.
    if (m_mdiChild)
        if (auto* w = dynamic_cast<TAbstractDBAppWindow*>(FrameMainWindow())) {
            w->setStatusPanelText(0, QString());
            w->setStatusPanelText(1, QString());
        }
    // The state handler captures this and is removed first, then the grid lets go of the source,
    // and only then is the source deleted. Setting the pointer to null makes mainDataSet return
    // null from here on.
    if (DataSource) {
        DataSource->OnStateChange.remove(m_stateHandler);
        DBGrid->setDataSource(nullptr);
        delete DataSource;
        DataSource = nullptr;
    }
}

void TAbstractBrowser::destroyColumnSettingsAndRowSettings()
{
    // The layout is stored only when a named setting is current; an empty name means there is
    // nothing to store it under.
    if (columnSettings && !columnSettings->getCurrentSetting().isEmpty()) {
        try {
            columnSettings->storeColumnsSettingToCCF(columnSettings->getCurrentSetting());
        } catch (const std::exception&) {
            // The layout stays as last stored; a destructor must not raise.
        }
    }
    columnSettings.reset();
    if (rowSettings) {
        // The colour hook is taken off the grid before the manager is destroyed, so that no
        // repaint can reach the manager through it.
        DBGrid->setRowColorHook({});
        rowSettings.reset();
    }
}

// ---------------------------------------------------------------- properties

TCustomADODataSet* TAbstractBrowser::mainDataSet() const
{
    return DataSource ? DataSource->DataSet() : nullptr;
}

bool TAbstractBrowser::mainDataSetIsDetail() const
{
    auto* q = dynamic_cast<TADOQuery*>(mainDataSet());
    return q && q->DataSource();
}

// For a detail list this is the dataset of its master, otherwise the list's own. A source without
// a dataset also falls back to the own one, so the result is null only if there is no main
// dataset. The static_cast relies on mainDataSetIsDetail having checked the type.
TCustomADODataSet* TAbstractBrowser::masterDataSet() const
{
    if (mainDataSetIsDetail())
        if (TCustomADODataSet* master = static_cast<TADOQuery*>(mainDataSet())->DataSource()->DataSet())
            return master;
    return mainDataSet();
}

// Either the browser was created with the application window as its owner, or it sits in an MDI
// subwindow now.
bool TAbstractBrowser::isMDIChild() const
{
    return m_mdiChild || qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

bool TAbstractBrowser::isActiveBrowser() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    // An embedded list is never the active form: its host window is.
    return isWindow() && isActiveWindow();
}

QString TAbstractBrowser::getBrowserClassNameForReports()
{
    return getExtendedClassName(40);
}

// ---------------------------------------------------------------- rights

QString dataSetTableTitle(const TDBStructure* st, TCustomADODataSet* ds)
{
    // No dataset gives an empty table name, and no structure gives the bare name in place of a
    // title, so messages can always be put together.
    const QString table = ds ? GetDataSetTableName(*ds) : QString();
    return st ? st->getTableTitle(table) : table;
}

// Without a security object or a dataset every change is granted, even for a protected table.
// Otherwise the user needs the table right for the given change, and protection overrides a right
// that was granted.
bool tableChangeRight(const TSecurity* sec, TCustomADODataSet* ds, TTableChange change, bool tableProtected)
{
    if (!sec || !ds)
        return true;
    const QString table = GetDataSetTableName(*ds);
    const bool granted = change == TTableChange::Insert ? sec->getRightTableInsert(table)
        : change == TTableChange::Edit                  ? sec->getRightTableEdit(table)
                                                        : sec->getRightTableDelete(table);
    return granted && !tableProtected;
}

// True only if the main table is a system table, the user is not an administrator and the concrete
// list wants both the rights check and the protection. A missing security, structure or dataset
// object gives false. The const_casts are there because the two option methods are not const.
bool TAbstractBrowser::mainTableIsProtected() const
{
    TSecurity* sec = security();
    TDBStructure* st = structure();
    TCustomADODataSet* ds = mainDataSet();
    if (!sec || !st || !ds || sec->admin || !const_cast<TAbstractBrowser*>(this)->checkDBRights()
        || !const_cast<TAbstractBrowser*>(this)->protectSystemTables())
        return false;
    return st->isSystemTable(GetDataSetTableName(*ds));
}

bool TAbstractBrowser::rightInsert() const
{
    return tableChangeRight(security(), mainDataSet(), TTableChange::Insert, mainTableIsProtected());
}

bool TAbstractBrowser::rightEdit() const
{
    return tableChangeRight(security(), mainDataSet(), TTableChange::Edit, mainTableIsProtected());
}

bool TAbstractBrowser::rightDelete() const
{
    return tableChangeRight(security(), mainDataSet(), TTableChange::Delete, mainTableIsProtected());
}

QString TAbstractBrowser::mainTableTitle() const
{
    return dataSetTableTitle(structure(), mainDataSet());
}

// Returns whether the user may read the list; true as well if the list opts out of the check or
// there is no security object. The fast filter controls, the restriction filter and the system
// columns are dealt with only for a readable table, since otherwise CreateCustom never opens it.
bool TAbstractBrowser::applyDBRights()
{
    if (!checkDBRights())
        return true;
    TSecurity* sec = security();
    if (!sec)
        return true;
    const bool canRead = sec->adjustDBGridAccordingToDBRights(DBGrid);
    if (canRead) {
        for (QWidget* panel : { static_cast<QWidget*>(PanelFastFilter), static_cast<QWidget*>(PanelUserFastFilter) }) {
            bool editable = true;
            sec->adjustControlAccordingToDBRights(panel, editable);
        }
        dataSetRestrictionFilter = sec->getDataSetRestrictionFilter(*mainDataSet());
        protectSystemColumns();
    }
    return canRead;
}

// Columns of system tables stay read-only in generic grids for users who
// are not administrators: judged by the list's main table and by where each
// field comes from, so a joined column of such a table is caught too.
void TAbstractBrowser::protectSystemColumns()
{
    TSecurity* sec = security();
    TDBStructure* st = structure();
    if (!sec || !st || sec->admin || !protectSystemTables())
        return;
    // When the main table itself is protected, every column is locked without asking where its
    // field comes from.
    const bool whole = mainTableIsProtected();
    TDBGridColumns& columns = DBGrid->Columns();
    // In the customized state the grid keeps these column objects instead of making them again
    // from the fields, so the read-only flags set below stay in force.
    if (columns.Count() > 0)
        columns.setState(TDBGridColumns::csCustomized);
    for (int i = 0; i < columns.Count(); ++i) {
        TColumn* column = columns[i];
        bool system = whole;
        if (!system)
            if (TField* f = column->Field()) {
                // Asks for the real table behind the field, as a join can bring in columns of
                // other tables. If the origin cannot be found, the column keeps the setting it
                // had.
                QString table, name;
                if (sec->structure && sec->structure->getTableAndFieldNameFromField(*f, table, name))
                    system = st->isSystemTable(table);
            }
        if (system)
            column->setReadOnly(true);
    }
}

// Starts from the table rights and from there only takes away. Without a record form a read-only
// grid leaves no place to type a new record, and editing by the action is off because editRecord
// needs a form. An edit in the grid itself is judged in DataSourceStateChange.
void TAbstractBrowser::adjustActions()
{
    TCustomADODataSet* ds = mainDataSet();
    A_NewRecord->setEnabled(rightInsert());
    A_NewRecordFromCopy->setEnabled(rightInsert());
    A_DeleteRecord->setEnabled(rightDelete());
    if (!getBrowserFormClass()) {
        if (DBGrid->ReadOnly()) {
            A_NewRecord->setEnabled(false);
            A_NewRecordFromCopy->setEnabled(false);
        }
        A_EditRecord->setEnabled(false);
    } else if (mainTableIsProtected()) {
        // A system table of a generic list is shown, never written.
        A_EditRecord->setEnabled(false);
    }
    // A dataset that cannot be modified allows no delete in any case. New records stay possible if
    // the form is given the data source, and go off if it works on this dataset directly.
    if (ds && ds->Active() && !ds->CanModify()) {
        if (!passDataSourceToBrowserForm()) {
            A_NewRecord->setEnabled(false);
            A_NewRecordFromCopy->setEnabled(false);
        }
        A_DeleteRecord->setEnabled(false);
    }
    TSecurity* sec = security();
    const bool xml = !sec || sec->getCustomRight(XmlRight);
    A_ExportToXMLFile->setVisible(xml);
    A_ImportFromXMLFile->setVisible(xml);
}

// ---------------------------------------------------------------- dataset

void TAbstractBrowser::hookDataSet()
{
    TCustomADODataSet* ds = mainDataSet();
    FOldBeforeScroll = ds->BeforeScroll;
    FOldAfterScroll = ds->AfterScroll;
    FOldBeforePost = ds->BeforePost;
    FOldAfterPost = ds->AfterPost;
    FOldOnNewRecord = ds->OnNewRecord;
    FOldBeforeDelete = ds->BeforeDelete;
    FOldAfterDelete = ds->AfterDelete;
    ds->BeforeScroll = [this](TCustomADODataSet& d) {
        beforeScrollAction();
        FOldBeforeScroll(d);
    };
    ds->AfterScroll = [this](TCustomADODataSet& d) {
        FOldAfterScroll(d);
        afterScrollAction();
    };
    ds->BeforePost = [this](TCustomADODataSet& d) {
        beforePostAction();
        FOldBeforePost(d);
    };
    ds->AfterPost = [this](TCustomADODataSet& d) {
        FOldAfterPost(d);
        afterPostAction();
    };
    ds->OnNewRecord = [this](TCustomADODataSet& d) {
        FOldOnNewRecord(d);
        onNewRecordAction();
    };
    ds->BeforeDelete = [this](TCustomADODataSet& d) {
        beforeDeleteAction();
        FOldBeforeDelete(d);
    };
    ds->AfterDelete = [this](TCustomADODataSet& d) {
        FOldAfterDelete(d);
        afterDeleteAction();
    };
    m_hooked = true;
}

// Puts the saved handlers back by plain assignment, so a handler set on the dataset after
// hookDataSet is overwritten. The main dataset must still be the one that was hooked; m_hooked
// makes a second call, or one after an aborted creation, do nothing.
void TAbstractBrowser::unhookDataSet()
{
    if (!m_hooked)
        return;
    TCustomADODataSet* ds = mainDataSet();
    ds->BeforeScroll = FOldBeforeScroll;
    ds->AfterScroll = FOldAfterScroll;
    ds->BeforePost = FOldBeforePost;
    ds->AfterPost = FOldAfterPost;
    ds->OnNewRecord = FOldOnNewRecord;
    ds->BeforeDelete = FOldBeforeDelete;
    ds->AfterDelete = FOldAfterDelete;
    m_hooked = false;
}

void TAbstractBrowser::openDataSet()
{
    TCustomADODataSet* ds = mainDataSet();
    TAbstractDataModule* dm = MainDataModule();
    auto open = [&] {
        if (dm)
            dm->openWithReferenceWithLookUps(*ds);
        else
            ds->Open();
        // Set only after a successful open, so the destructor never releases a dataset that failed
        // to open. It is also set after a plain Open; the destructor then finds no module either
        // and closes plainly.
        m_openedWithReference = true;
    };
    try {
        open();
    } catch (const std::exception&) {
        auto* q = dynamic_cast<TADOQuery*>(ds);
        // Only a query has SQL to put back, so for other datasets the error goes on to the caller.
        // If the original SQL fails too, the second exception is not caught here.
        if (!q)
            throw;
        // A stored filter or ordering may have made the SQL invalid: the
        // list opens with the SQL it was given.
        if (q->Active())
            q->Close();
        q->SQL().setText(originalSQL.join(QLatin1Char('\n')));
        open();
    }
}

void TAbstractBrowser::createDataSetFields()
{
    TCustomADODataSet* ds = mainDataSet();
    // Fields made by an open are gone after the close that follows: only
    // fields that outlive it count as the dataset's own.
    const bool wasActive = ds->Active();
    // Closing shows which kind of fields they are: a query that had five fields while open and
    // none after the close gets persistent fields below, while one that still has them is opened
    // again and keeps them.
    if (wasActive && ds->FieldCount() > 0) {
        ds->Close();
        if (ds->FieldCount() > 0)
            ds->Open();
    }
    if (ds->FieldCount() == 0) {
        if (TAbstractDataModule* dm = MainDataModule())
            dm->createPersistentFields(*ds, false);
    } else if (auto* q = dynamic_cast<TADOQuery*>(ds)) {
        GetQueryBaseFieldNames(*q, true);
    }
    if (wasActive && !ds->Active())
        ds->Open();
    // Comes last, so the user's own columns are added to a dataset that already has its regular
    // fields.
    if (auto* q = dynamic_cast<TADOQuery*>(ds); q && userColumnsSettings)
        userColumnsSettings->CreateFields(*q, DBGrid);
}

void TAbstractBrowser::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    // A concrete list that has defined its own columns keeps them; columns are generated only for
    // a grid still in its default state.
    if (columns.State() == TDBGridColumns::csCustomized)
        return;
    TCustomADODataSet* ds = mainDataSet();
    columns.BeginUpdate();
    // Made from the fields the dataset keeps while closed, and kept as made.
    columns.Clear();
    for (TField* f : ds->Fields())
        if (f->Visible)
            columns.Add()->setFieldName(f->FieldName());
    columns.setState(TDBGridColumns::csCustomized);
    // Goes backwards because Delete shifts the later columns down: after column 3 of 0 to 4 is
    // deleted, the old 4 becomes 3 and has already been handled. Going forwards would skip a
    // column after each deletion.
    for (int i = columns.Count() - 1; i >= 0; --i) {
        TColumn* column = columns[i];
        // A width of 250 is left alone, while 251 and more becomes 200, so that one long text
        // field does not fill the window.
        if (column->Width() > 250)
            column->setWidth(200);
        TField* f = column->Field();
        if (!f || !f->Visible || unshownFieldType(f->DataType())) {
            columns.Delete(i);
            continue;
        }
        if (userColumnsSettings && userColumnsSettings->FieldByName(f->FieldName()))
            column->NoButton = true;
    }
    columns.EndUpdate();
}

// A closed dataset leaves the last count unchanged, and showRecordState does not show it in that
// case. With a server-side cursor the number comes from a separate query; otherwise the dataset
// knows it from its rows.
void TAbstractBrowser::countRecords()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    auto* q = dynamic_cast<TADOQuery*>(ds);
    if (q && q->CursorLocation == clUseServer)
        recordCount = getRecordCountFromQuery(*q);
    else
        recordCount = ds->RecordCount();
}

// Czech uses three plural forms: 1 gives "1 záznam", 3 gives "3 záznamy", and 5 or 22 give "5
// záznamů" and "22 záznamů". Zero or less gives an empty text, so an empty list shows no count.
QString TAbstractBrowser::recordCountText(int count)
{
    if (count < 1)
        return {};
    if (count == 1)
        return Format(QStringLiteral("%d záznam"), { count });
    if (count <= 4)
        return Format(QStringLiteral("%d záznamy"), { count });
    return Format(QStringLiteral("%d záznamů"), { count });
}

// Only editing, inserting and filtering have a text; in the browse state the panel is empty. The
// count is shown only while the dataset is open.
void TAbstractBrowser::showRecordState()
{
    TCustomADODataSet* ds = mainDataSet();
    QString state;
    if (ds) {
        switch (ds->State()) {
        case dsEdit:
            state = QStringLiteral("Editace");
            break;
        case dsInsert:
            state = QStringLiteral("Vkládání");
            break;
        case dsFilter:
            state = QStringLiteral("Filtrování");
            break;
        default:
            break;
        }
    }
    const QString count = ds && ds->Active() ? recordCountText(recordCount) : QString();
    setStateTexts(state, count);
}

void TAbstractBrowser::setStateTexts(const QString& state, const QString& count)
{
    // Remembered before the place of display is chosen, so recordStateText and recordCountText
    // give the same answer for MDI and embedded lists.
    m_stateText = state;
    m_countText = count;
    // MDI children share panels 0 and 1 of the main window, which is why FormActivate writes the
    // texts again. If the main window is of another class, the texts go to the browser's own
    // status bar.
    if (isMDIChild())
        if (auto* w = dynamic_cast<TAbstractDBAppWindow*>(FrameMainWindow())) {
            w->setStatusPanelText(0, state);
            w->setStatusPanelText(1, count);
            return;
        }
    StatusPanelState->setText(state);
    StatusPanelCount->setText(count);
}

QString TAbstractBrowser::recordStateText() const
{
    return m_stateText;
}

QString TAbstractBrowser::recordCountText() const
{
    return m_countText;
}

void TAbstractBrowser::raiseScriptEvent(const char* eventCode)
{
    if (scriptEventManager && scriptEventsEnabled())
        scriptEventManager->executeEvent(QString::fromLatin1(eventCode), mainDataSet());
}

// ---------------------------------------------------------------- record hooks

void TAbstractBrowser::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    TSecurity* sec = security();
    if (sec)
        sec->checkDataSetRecordValueAccordingToRestriction(*ds);
    raiseScriptEvent("BEFORE_POST");
    SetAuditFields(*ds, sec ? sec->userName : QString(), Now());
}

// The count and the state texts are brought up to date before the script event, so a script that
// raises does not leave old numbers on display. afterDeleteAction keeps the same order.
void TAbstractBrowser::afterPostAction()
{
    FDataSetChanged = true;
    countRecords();
    showRecordState();
    raiseScriptEvent("AFTER_POST");
}

void TAbstractBrowser::onNewRecordAction()
{
    TCustomADODataSet* ds = mainDataSet();
    // Defaults are set only while the dataset is really inserting. Its earlier OnNewRecord handler
    // has run by then, as hookDataSet calls it first.
    if (ds->State() == dsInsert)
        if (TDBStructure* st = structure())
            st->setDefaultValuesToDataSetFields(ds, false);
}

void TAbstractBrowser::beforeDeleteAction()
{
    raiseScriptEvent("BEFORE_DELETE");
}

void TAbstractBrowser::afterDeleteAction()
{
    FDataSetChanged = true;
    countRecords();
    showRecordState();
    raiseScriptEvent("AFTER_DELETE");
}

// Saves an edit in progress before another operation starts. Post passes through the handlers of
// hookDataSet and may raise; newRecord and newRecordFromCopy then stop before anything new is
// begun.
void TAbstractBrowser::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert))
        ds->Post();
}

// ---------------------------------------------------------------- record operations

void TAbstractBrowser::createBrowserForm()
{
    const TBrowserFormClass formClass = getBrowserFormClass();
    if (!formClass)
        return;
    TGConfigurationContainer* node = NeedChildContainer(ccf, formClass.ClassName);
    // The type behind the void pointer depends on passDataSourceToBrowserForm, and the form must
    // cast it back to exactly that type: TDataSource if true, TCustomADODataSet if false. Changing
    // one side alone gives an invalid pointer with no compiler warning.
    void* extra = passDataSourceToBrowserForm() ? static_cast<void*>(DataSource) : static_cast<void*>(mainDataSet());
    browserForm = formClass.create(this, node, extra);
}

// Creates the form if modes 1 or 2 have none yet, shows it, and refreshes the list if a record was
// posted. In mode 0 the form exists since CreateCustom; if there is none, the call does nothing.
void TAbstractBrowser::runBrowserForm(int mode)
{
    if (!browserForm && getBrowserFormClass() && (getBrowserFormMode() == 1 || getBrowserFormMode() == 2))
        createBrowserForm();
    if (!browserForm)
        return;
    // A QPointer becomes null when its object is deleted, so a form that is destroyed while it is
    // shown is neither read nor deleted again below.
    QPointer<TAbstractBrowserForm> form = browserForm;
    auto freeForMode2 = [&] {
        if (getBrowserFormMode() == 2 && form) {
            delete form.data();
            browserForm = nullptr;
        }
    };
    try {
        // Cleared before each showing: in modes 0 and 1 the same form is used again, and a post
        // from an earlier showing would otherwise cause a refresh.
        form->FRecordPosted = false;
        form->showBrowserForm(mode);
        if (form && form->FRecordPosted && refreshAfterRecordFormPost())
            refreshDataSet(true);
    } catch (...) {
        // Mode 2 must not leave the form behind even when showing it or refreshing the list
        // raises, so it is freed on this path too before the exception goes on.
        freeForMode2();
        throw;
    }
    freeForMode2();
}

void TAbstractBrowser::newRecord()
{
    postCurrentRecord();
    if (getBrowserFormClass()) {
        runBrowserForm(TAbstractBrowserForm::bfmNew);
        return;
    }
    // Without a form the record is typed straight into the grid, starting in its first column. The
    // right is tested here too, because the method can be called without going through the action
    // that adjustActions disables.
    if (rightInsert() && !DBGrid->ReadOnly()) {
        if (DBGrid->isVisible() && DBGrid->isEnabled()) {
            DBGrid->setFocus();
            DBGrid->setSelectedIndex(0);
        }
        mainDataSet()->Insert();
    }
}

void TAbstractBrowser::newRecordFromCopy()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || ds->IsEmpty())
        return;
    // The pending edit is posted first, so the copy is taken from the saved record. The test for
    // an empty list comes earlier still, since there would be nothing to copy.
    postCurrentRecord();
    if (getBrowserFormClass()) {
        runBrowserForm(TAbstractBrowserForm::bfmNewFromCopy);
        return;
    }
    if (rightInsert() && !DBGrid->ReadOnly())
        if (TAbstractDataModule* dm = MainDataModule())
            dm->insertRecordAsCopyFromCurrent(*ds, false, true);
}

void TAbstractBrowser::editRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || ds->IsEmpty())
        return;
    if (!getBrowserFormClass())
        return;
    if (!browserForm && (getBrowserFormMode() == 1 || getBrowserFormMode() == 2))
        createBrowserForm();
    // Brings the row up to date before the form shows it. This is done only in the browse state,
    // so that an edit or insert in progress is not disturbed.
    if (ds->Active() && ds->State() == dsBrowse)
        ds->Resync();
    runBrowserForm(TAbstractBrowserForm::bfmEdit);
}

// Returns true only if the record was really deleted; no data module, a closed or empty dataset
// and a refused question all give false.
bool TAbstractBrowser::deleteRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    TAbstractDataModule* dm = MainDataModule();
    if (!dm)
        return false;
    // The question names the record by what the list shows of it.
    QStringList shown;
    TDBGridColumns& columns = DBGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (TColumn* column = columns[i]; column->Visible() && !column->FieldName().isEmpty())
            shown << column->FieldName();
    bool deleted = false;
    {
        // The field names are to hold only while the question is asked, so the object lives in a
        // block of its own that ends before the records are counted.
        TDeleteQuestionFields described(shown);
        deleted = dm->deleteWithQuestion(*ds, true, false, ClassName());
    }
    if (deleted) {
        countRecords();
        showRecordState();
    }
    return deleted;
}

// Reopens the dataset with activateCurrentFilter as part of the reopening, and keeps the grid
// quiet meanwhile. DisableControls must be matched by exactly one EnableControls, on the failing
// path too, or the grid would stay frozen. A closed dataset is left closed.
void TAbstractBrowser::refreshDataSet(bool restoreRecPosition)
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    TWaitCursor hourglass;
    ds->DisableControls();
    try {
        // The selection refers to rows of the old result, which may be gone after the reopen.
        DBGrid->SelectedRows().Clear();
        ReopenDataSet(*ds, true, restoreRecPosition, [this](TCustomADODataSet&) { activateCurrentFilter(); });
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
    countRecords();
    showRecordState();
}

// At this level only the two fast filter panels are handed over for adjusting. It runs during
// creation, at each refresh and when a user filter control changes.
void TAbstractBrowser::activateCurrentFilter()
{
    AdjustFastFilterControls(PanelFastFilter);
    AdjustFastFilterControls(PanelUserFastFilter);
}

// The label takes rich text, so the name is escaped; a name such as A<B would otherwise be read as
// the start of a tag. An empty name hides the whole panel, including the ordering label that
// stands in it.
void TAbstractBrowser::showCurrentFilterName(const QString& filterName)
{
    LabelFilterSetting->setText(
        filterName.isEmpty() ? QString() : QStringLiteral("<a href=\"#\">%1</a>").arg(filterName.toHtmlEscaped()));
    PanelSelectedFilter->setVisible(!filterName.isEmpty());
}

// ---------------------------------------------------------------- settings managers

void TAbstractBrowser::loadDefaultRowSettings()
{
    // Alternate grey shading of the rows.
    TDBGridRowSettingsRec even;
    even.backgroundcolor = 0xE1E1E1;
    even.textcolor = -1;
    even.rowtype = rrtEVEN;
    even.conditiontype = rctNONE;
    // Copied from the even row, so the two records differ only in the background and the row type.
    // In both greys the three bytes are equal, so the byte order of the colours does not matter.
    TDBGridRowSettingsRec odd = even;
    odd.backgroundcolor = 0xF0F0F0;
    odd.rowtype = rrtODD;
    rowSettings->LoadSettingsFromArray({ even, odd });
}

// Three sources in turn, each asked only if the one before gave no rows: the settings already in
// the container, the settings shared by all users under the list's name, and the built-in shading.
// An empty name skips the shared ones.
void TAbstractBrowser::loadRowSettings()
{
    if (rowSettings->GetCount() == 0) {
        const QString name = getBrowserClassNameForReports();
        if (!name.isEmpty())
            rowSettings->LoadAllUsersSettings(name);
    }
    if (rowSettings->GetCount() == 0)
        loadDefaultRowSettings();
}

void TAbstractBrowser::createUserFilters()
{
    userFilterSettings = std::make_unique<TUserFilterManager>(settingsNode(QStringLiteral("UserFastFilters"), true));
    const QString name = getBrowserClassNameForReports();
    if (!name.isEmpty())
        userFilterSettings->LoadAllUsersSettingsWhenEmpty(name);
    PanelUserFastFilter->setVisible(false);
    // The panel appears only if the filters have parameters to fill in. Each change in its
    // controls calls activateCurrentFilter, and the values come from the node into which the
    // destructor writes them.
    if (userFilterSettings->Parameters().Count() > 0) {
        userFilterSettings->Parameters().CreateControlsForUserParameters(
            PanelUserFastFilter, [this] { activateCurrentFilter(); },
            settingsNode(QStringLiteral("UserDefinedFiltersValues")));
        PanelUserFastFilter->setVisible(true);
    }
}

// Must run before createDataSetFields and createDBGridColumns, which both consult
// userColumnsSettings.
void TAbstractBrowser::createUserColumns()
{
    userColumnsSettings = std::make_unique<TDBGridUserColumnsManager>(settingsNode(QStringLiteral("UserColumns")));
    const QString name = getBrowserClassNameForReports();
    if (!name.isEmpty())
        userColumnsSettings->LoadAllUsersSettingsWhenEmpty(name);
}

// ---------------------------------------------------------------- quick search

void TAbstractBrowser::startQuickSearch()
{
    // This sets nameOfSearchedField, which the next test relies on. A list with no searched field
    // can still be searched if canSearchWithoutOrder says so; otherwise the user is told to choose
    // an ordering first.
    findSearchedField();
    if (!nameOfSearchedField.isEmpty() || canSearchWithoutOrder()) {
        if (QuickSearchPanel->isVisible()) {
            // If the panel is already open, the old text stays but is selected, so typing replaces
            // it; a newly opened panel starts empty.
            QuickSearchEdit->selectAll();
        } else {
            QuickSearchEdit->clear();
            QuickSearchPanel->setVisible(true);
        }
        QuickSearchEdit->setFocus();
    } else {
        WarnInfoMsg(Format(QStringLiteral("V seznamu: \"%s\" nelze vyhledávat.\r\nNejprve je nutno nastavit způsob "
                                          "řazení, tzn. podle které položky se bude vyhledávat!"),
            { windowTitle() }));
    }
}

// The timer is stopped as well, so that a search still waiting does not move the list after the
// panel has closed.
void TAbstractBrowser::hideQuickSearch()
{
    QuickSearchTimer->stop();
    QuickSearchPanel->setVisible(false);
}

// Connected to textEdited, which reports only changes made by the user, so the clear in
// startQuickSearch starts no search.
void TAbstractBrowser::QuickSearchEditChange()
{
    QuickSearchTimer->start();
}

void TAbstractBrowser::QuickSearchTimerTimer()
{
    // Stopped before the search, so a long or failing search is not started again by the repeating
    // timer.
    QuickSearchTimer->stop();
    TWaitCursor hourglass;
    runQuickSearch();
}

void TAbstractBrowser::QuickSearchPanelExit()
{
    hideQuickSearch();
}

// In the search box the key belongs to the text, so the delay starts again and the base class is
// not asked what Delete means for the form.
bool TAbstractBrowser::HandleDeleteKey(Qt::KeyboardModifiers shift)
{
    if (QApplication::focusWidget() == QuickSearchEdit) {
        QuickSearchTimer->start();
        return false;
    }
    return TAbstractNonModalForm::HandleDeleteKey(shift);
}

bool TAbstractBrowser::HandleInsertKey(Qt::KeyboardModifiers shift)
{
    if (QApplication::focusWidget() == QuickSearchEdit) {
        QuickSearchTimer->start();
        return false;
    }
    return TAbstractNonModalForm::HandleInsertKey(shift);
}

// Moving the focus to the grid also closes the search panel and drops a waiting search, through
// the focus handler in buildComponents. The list then moves one record from where the search had
// left it; HandleUpKey does the same the other way.
bool TAbstractBrowser::HandleDownKey(Qt::KeyboardModifiers shift)
{
    if (QApplication::focusWidget() == QuickSearchEdit) {
        DBGrid->setFocus();
        if (TCustomADODataSet* ds = mainDataSet(); ds && ds->Active())
            ds->Next();
        return true;
    }
    return TAbstractNonModalForm::HandleDownKey(shift);
}

bool TAbstractBrowser::HandleUpKey(Qt::KeyboardModifiers shift)
{
    if (QApplication::focusWidget() == QuickSearchEdit) {
        DBGrid->setFocus();
        if (TCustomADODataSet* ds = mainDataSet(); ds && ds->Active())
            ds->Prior();
        return true;
    }
    return TAbstractNonModalForm::HandleUpKey(shift);
}

// ---------------------------------------------------------------- grid events

void TAbstractBrowser::DBGridDblClick()
{
    lastMouseClickY = -1;
    // A remembered title means that the double click fell on a column heading, so the list is
    // ordered by that column; otherwise the record is edited. The pointer is cleared before
    // orderByColumn, so it is not left behind if that call raises or rebuilds the columns.
    if (lastClickedTitleOfColumn) {
        TColumn* column = lastClickedTitleOfColumn;
        lastClickedTitleOfColumn = nullptr;
        orderByColumn(column);
        return;
    }
    A_EditRecord->trigger();
}

// A single click on a title only remembers the column; the double click that may follow uses it.
// Moving to another column or pressing on another row forgets it.
void TAbstractBrowser::DBGridTitleClick(TColumn* column)
{
    lastClickedTitleOfColumn = column;
}

void TAbstractBrowser::DBGridColEnter()
{
    lastClickedTitleOfColumn = nullptr;
}

void TAbstractBrowser::DBGridMouseDown(int y, int row)
{
    lastMouseClickY = y;
    if (row != DBGrid->gridModel().currentRow())
        lastClickedTitleOfColumn = nullptr;
}

// Moving the mouse over another row forgets the title only in a free-standing or MDI list; an
// embedded list keeps it until a press or a change of column.
void TAbstractBrowser::DBGridMouseMoveToRow(int row)
{
    if (!parentWidget() || isMDIChild())
        if (row != DBGrid->gridModel().currentRow())
            lastClickedTitleOfColumn = nullptr;
}

// Underlines the title of the column by which the list is ordered and clears all others. The field
// is sought by name and then by origin, since an ordering may name the column of the base table. A
// column fits by its own name or with the ending added: for field CITY both CITY and CITY_LOOK_ORD
// are marked. If no field is found, every mark is cleared.
void TAbstractBrowser::markOrderedColumn(const QString& fieldName)
{
    TCustomADODataSet* ds = DBGrid->DataSet();
    if (!ds)
        return;
    TField* field = ds->FindField(fieldName);
    if (!field)
        field = FindFieldByOrigin(*ds, fieldName);
    TDBGridColumns& columns = DBGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        TColumn* column = columns[i];
        bool mark = false;
        if (field) {
            const QString name = column->FieldName();
            if (name.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                mark = true;
            else if (name.size() > LookOrdSuffix.size() && name.endsWith(LookOrdSuffix, Qt::CaseInsensitive)
                && name.left(name.size() - LookOrdSuffix.size()).compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                mark = true;
        }
        if (column->TitleUnderline() != mark) {
            // The width is put back after the title changes, so that marking a column cannot alter
            // the user's layout.
            const int width = column->Width();
            column->setTitleUnderline(mark);
            column->setWidth(width);
        }
    }
}

void TAbstractBrowser::FormActivate()
{
    TAbstractNonModalForm::FormActivate();
    TWaitCursor hourglass;
    adjustKeyColumnsReadOnly();
    showRecordState();
    // Every browser gives its group the same object name in buildComponents, and that is how
    // another list's group is recognised. actions() returns a copy of the list, so removing an
    // entry inside the loop does not disturb it.
    if (isMDIChild())
        if (TAbstractAppWindow* w = FrameMainWindow(); w && w->MainMenu) {
            // One menu of the current window: another list's that its
            // deactivation did not take away goes now.
            for (QAction* item : w->MainMenu->actions())
                if (item != MainMenuGroup->menuAction() && item->menu()
                    && item->menu()->objectName() == MainMenuGroup->objectName())
                    w->MainMenu->removeAction(item);
            // Adding a menu that is already there would move it to the end of the bar, so repeated
            // activation leaves it in place.
            if (!w->MainMenu->actions().contains(MainMenuGroup->menuAction()))
                w->MainMenu->addMenu(MainMenuGroup);
        }
}

void TAbstractBrowser::FormDeactivate()
{
    TAbstractNonModalForm::FormDeactivate();
    if (TAbstractAppWindow* w = FrameMainWindow(); w && w->MainMenu)
        w->MainMenu->removeAction(MainMenuGroup->menuAction());
}

void TAbstractBrowser::adjustKeyColumnsReadOnly()
{
    if (columnSettings)
        columnSettings->changeKeyColumnsReadOnlyStatusAccordingToDataSetState();
}

// Reacts to each change of state: it refuses an edit or insert for which the user has no right,
// then brings the count, the texts and the key columns up to date. The rights are judged here only
// if the change comes from the active browser or from its own grid.
void TAbstractBrowser::DataSourceStateChange()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !m_constructed)
        return;
    QWidget* focus = QApplication::focusWidget();
    // A grid edit of an embedded list counts as well: its browser is not
    // the active window, yet the change comes from its own grid.
    const bool fromOwnGrid = focus && (focus == DBGrid || DBGrid->isAncestorOf(focus));
    if (isActiveBrowser() || fromOwnGrid) {
        if (ds->State() == dsInsert && !rightInsert()) {
            // Cancelled before the exception is raised, so the dataset is no longer inserting when
            // the message appears and the grid holds no half-made record. The edit case below
            // works the same way.
            ds->Cancel();
            showRecordState();
            throw Exception(Format(
                QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!"), { mainTableTitle() }));
        }
        if (ds->State() == dsEdit && !rightEdit()) {
            ds->Cancel();
            showRecordState();
            throw Exception(
                Format(QStringLiteral("Na editaci záznamů v tabulce: \"%s\" nemáte právo!"), { mainTableTitle() }));
        }
    }
    // A cancelled insert, a reopen or a requery changes the rows without a
    // post or a delete of ours: the count follows whatever the rows are now.
    if (ds->State() == dsBrowse)
        countRecords();
    showRecordState();
    adjustKeyColumnsReadOnly();
}

// ---------------------------------------------------------------- wheel and dragging

bool TAbstractBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (DBGrid && watched == DBGrid->viewport()) {
        switch (event->type()) {
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            TCustomADODataSet* ds = mainDataSet();
            // With the focus in the grid the wheel moves the current record instead of scrolling
            // the view. Without the focus, or with a closed dataset, the grid handles the wheel
            // itself.
            if (DBGrid->hasFocus() && ds && ds->Active()) {
                const int delta = wheel->angleDelta().y();
                // One notch of a usual wheel reports 120, so 240 moves two records. Finer devices
                // send less, such as 30, which divides to 0 and is raised to one record so that
                // the movement is not lost.
                int notches = qAbs(delta) / 120;
                if (notches == 0)
                    notches = 1;
                for (int i = 0; i < notches; ++i)
                    delta <= 0 ? ds->Next() : ds->Prior();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int y = int(mouse->position().y());
            // The filter sees the press before the grid does, so currentRow is still the row from
            // before the click, which is what DBGridMouseDown compares with.
            DBGridMouseDown(y, DBGrid->rowAt(y));
            if (dragDropSupport() && mouse->button() == Qt::LeftButton) {
                m_dragStart = mouse->position().toPoint();
                // Queued, so that the grid first handles the press and moves to the clicked row;
                // only then does BeginGridDrag allow a drag. It is called by name, so the method
                // must stay known to the meta-object system under this name.
                QMetaObject::invokeMethod(this, "BeginGridDrag", Qt::QueuedConnection);
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            DBGridMouseMoveToRow(DBGrid->rowAt(int(mouse->position().y())));
            // A drag begins only after the mouse has moved far enough with the left button held.
            // The distance is the sum of both directions: with a limit of 10 pixels, 6 across and
            // 4 down are enough.
            if (m_dragPending && (mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before exec, which returns only after the drop; the release of the
                // button goes to the drag and would not clear the flag here.
                m_dragPending = false;
                auto* drag = new QDrag(DBGrid);
                auto* data = new QMimeData;
                data->setData(QStringLiteral("application/x-refekta-browser"), ClassName().toUtf8());
                drag->setMimeData(data);
                drag->exec(Qt::CopyAction);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            m_dragPending = false;
            break;
        default:
            break;
        }
    }
    if (QuickSearchEdit && watched == QuickSearchEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter and Escape both end the search by moving the focus to the grid, and the focus
        // handler then hides the panel. The key is consumed, so it does not reach the form as a
        // confirmation or a cancel.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            DBGrid->setFocus();
            return true;
        }
    }
    return TAbstractNonModalForm::eventFilter(watched, event);
}

void TAbstractBrowser::BeginGridDrag()
{
    m_dragPending = true;
}
