#pragma once

#include "foundation/ConfigurationContainer.h"
#include "frame/ABrForm.h"
#include "frame/ANMForm.h"
#include "frame/DbGrRowS.h"
#include "platform/data/DataSet.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTimer;
class TADOConnection;
class TColumn;
class TDBGrid;
class TDBGridColumnsSettings;
class TDBGridUserColumnsManager;
class TExpressionEvaluator;
class TDBStructure;
class TSecurity;
class TUserFilterManager;
class IScriptEventManager;

// The named SQL filters of one list as the browser uses them, in the names
// of the filter handler (TBrowserFilter); the filter units give the
// implementation through SetBrowserFilterFactory. Without one a list has no
// named filters.
class IBrowserFilter {
public:
    virtual ~IBrowserFilter();
    // Appends the visible names; the index of the actual filter's, or -1.
    virtual int GetFiltersList(QStringList& AStringList) const = 0;
    virtual QString GetActualFilter() const = 0;
    virtual void SetActualFilter(const QString& Value) = 0;
    virtual void ExecuteListFilterDialog(TGConfigurationContainer* SQLFilterParametersCCF) = 0;
    // The named filter's WHERE condition; errors of the stored filter pass on.
    virtual QString GetQueryFilter(
        const QString& FilterName, const TGConfigurationContainer* SQLFilterParametersCCF) const = 0;
};
// (filter table, type number, browser class name, dataset, settings node)
using TBrowserFilterFactory
    = std::function<std::unique_ptr<IBrowserFilter>(const QString& FiltersTableName, int TypeNumber,
        const QString& BrowserClassName, TCustomADODataSet* DataSet, TGConfigurationContainer* UserSettingCcfFilter)>;
void SetBrowserFilterFactory(TBrowserFilterFactory factory);

// What a caller hands a browser as its extra data: a dataset to show, or
// the data source of a master list (the browser's query becomes its
// detail), or anything a derived list reads from other.
struct TBrowserExtraData {
    TCustomADODataSet* dataSet = nullptr;
    TDataSource* dataSource = nullptr;
    void* other = nullptr;
};

// The list window over one dataset: a grid with a tool bar, record actions
// that open a record form or edit in the grid, the user's rights, the
// record script events, audit stamps and the record count. Concrete lists
// vary it through the virtual operations.
//
// A browser is made through Create (or a factory that calls it): the
// construction steps call the virtual operations, which must answer for the
// derived class.
enum class TTableChange { Insert, Edit, Delete };
// The user's right to change rows of the dataset's table, as lists and
// record forms grant it: every right without a security object or dataset,
// none on a table that is protected from the user.
bool tableChangeRight(const TSecurity* sec, TCustomADODataSet* ds, TTableChange change, bool tableProtected);
// The title of the dataset's table in the structure, else its name.
QString dataSetTableTitle(const TDBStructure* st, TCustomADODataSet* ds);

class TAbstractBrowser : public TAbstractNonModalForm, public IRowSettingsVariables {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractBrowser")
public:
    ~TAbstractBrowser() override;

    template <class T, class... Args>
    static T* Create(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData = nullptr, Args&&... args)
    {
        std::unique_ptr<T> browser(new T(AOwner, _ccf, _IDParameter, _extraData, std::forward<Args>(args)...));
        browser->CreateCustom();
        return browser.release();
    }

    // ---- fields
    std::unique_ptr<IScriptEventManager> scriptEventManager;
    TCustomADODataSet::DataSetEvent FOldBeforeScroll, FOldAfterScroll, FOldBeforePost, FOldAfterPost, FOldOnNewRecord,
        FOldBeforeDelete, FOldAfterDelete;
    QString dataSetRestrictionFilter;
    bool userCanReadTable = false;
    int lastMouseClickY = -1;
    QPointer<TColumn> lastClickedTitleOfColumn;
    QString nameOfSearchedField;
    int recordCount = 0;
    std::unique_ptr<IBrowserFilter> filter;
    std::unique_ptr<TDBGridColumnsSettings> columnSettings;
    std::unique_ptr<TDBGridRowSettingsManager> rowSettings;
    std::unique_ptr<TUserFilterManager> userFilterSettings;
    std::unique_ptr<TDBGridUserColumnsManager> userColumnsSettings;
    QPointer<TAbstractBrowserForm> browserForm;
    bool dataSetOriginallyActive = false;
    QStringList originalSQL;
    bool FDataSetChanged = false;

    // ---- properties
    TCustomADODataSet* mainDataSet() const;
    bool mainDataSetIsDetail() const;
    TCustomADODataSet* masterDataSet() const;
    bool dataSetChanged() const { return FDataSetChanged; }

    // ---- components
    TDataSource* DataSource = nullptr;
    TDBGrid* DBGrid = nullptr;
    QFrame* QuickSearchPanel = nullptr;
    QLineEdit* QuickSearchEdit = nullptr;
    QTimer* QuickSearchTimer = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanelState = nullptr; // "Stav"
    QLabel* StatusPanelCount = nullptr; // "Počet záznamů"
    QFrame* PanelFastFilter = nullptr;
    QFrame* GridPanel = nullptr;
    QFrame* PanelUserFastFilter = nullptr;
    QFrame* PanelSelectedFilter = nullptr;
    QLabel* LabelFilterSetting = nullptr;
    QLabel* LabelOrderSetting = nullptr;
    QMenu* PopupMenuOrderSetting = nullptr;
    QMenu* PopupMenuFilterSetting = nullptr;
    QMenu* PopupMenuColumnsSetting = nullptr;
    QMenu* PopupMenuReports = nullptr;
    QMenu* PopupMenuDBGrid = nullptr;
    // "&Aktuální okno": the main window shows it while the browser is active.
    QMenu* MainMenuGroup = nullptr;

    QAction *A_NewRecord = nullptr, *A_NewRecordFromCopy = nullptr, *A_EditRecord = nullptr, *A_DeleteRecord = nullptr,
            *A_Refresh = nullptr, *A_QuickSearch = nullptr, *A_OrderSetting = nullptr, *A_FilterSetting = nullptr,
            *A_ColumnsSetting = nullptr, *A_Reports = nullptr, *A_Exports = nullptr, *A_ExportToXMLFile = nullptr,
            *A_ImportFromXMLFile = nullptr, *A_ImportFromCSVFile = nullptr, *A_ShowRecordChangesInfo = nullptr,
            *A_ShowSQL = nullptr;

    // ---- overridable operations
    virtual TBrowserFormClass getBrowserFormClass() { return {}; }
    // 0 created in the constructor and kept, 1 created at first use and
    // kept, 2 created for each operation and freed after it.
    virtual int getBrowserFormMode() { return 1; }
    virtual bool passDataSourceToBrowserForm() { return false; }
    virtual bool getPrimaryColumnsReadOnlyStatusInDBGrid() { return true; }
    virtual bool getDefaultColumnsReadOnlyStatus() { return true; }
    virtual bool checkDBRights() { return true; }
    // Generic lists show system tables read-only to users who are not
    // administrators: anything stored there (filters, public variables) runs
    // in other users' sessions. A list whose purpose is to let such users
    // write a system table answers false.
    virtual bool protectSystemTables() { return true; }
    virtual bool refreshAfterRecordFormPost() { return true; }
    virtual bool reopenFastFilterLookupsOnRefresh() { return true; }
    virtual bool scriptEventsEnabled() { return true; }
    virtual TCustomADODataSet* getBrowserDataSet() { return nullptr; }
    virtual void createDataSetFields();
    virtual void createDBGridColumns();
    virtual bool applyDBRights();
    virtual void loadDefaultRowSettings();
    virtual void loadRowSettings();
    virtual void createUserFilters();
    virtual void createUserColumns();
    virtual void initializeBrowser() { }
    // Ordering and the quick search of an SQL list.
    virtual void editOrderSettings() { }
    virtual void fillOrderMenu() { }
    virtual void orderMenuClick(QAction*) { }
    virtual void activateCurrentOrderSetting() { }
    virtual void orderByColumn(TColumn*) { }
    virtual void findSearchedField() { }
    virtual QString getStaticFilter() { return {}; }
    virtual void setSQLFilterParameters(TGConfigurationContainer*) { }
    virtual void editFilterSettings();
    virtual void fillFilterMenu();
    virtual void filterMenuClick(QAction* item);
    virtual void showCurrentFilterName(const QString& filterName);
    virtual QString getUserFastFilterWhere() { return {}; }
    virtual bool canSearchWithoutOrder() { return false; }
    virtual void startQuickSearch();
    virtual void hideQuickSearch();
    virtual void runQuickSearch() { }
    virtual void editColumnsSettings();
    virtual void fillColumnsMenu();
    virtual void columnsMenuClick(QAction* item);
    virtual void applyCurrentColumnsSetting();
    virtual void showReportsBrowser();
    virtual void fillReportsMenu();
    virtual void reportsMenuClick(QAction* item);
    virtual void showExports();
    virtual bool dragDropSupport() { return false; }
    virtual void markOrderedColumn(const QString& fieldName);
    virtual void countRecords();
    virtual void showRecordState();
    // The class name followed by the ID parameter, cut to 40 characters.
    virtual QString getBrowserClassNameForReports();
    virtual void addReportVariables(TGConfigurationContainer* variables);
    virtual void postCurrentRecord();
    virtual void beforeScrollAction() { }
    virtual void afterScrollAction() { }
    virtual void beforePostAction();
    virtual void afterPostAction();
    virtual void onNewRecordAction();
    virtual void beforeDeleteAction();
    virtual void afterDeleteAction();
    virtual void newRecord();
    virtual void newRecordFromCopy();
    virtual void editRecord();
    virtual bool deleteRecord();
    virtual void refreshDataSet(bool restoreRecPosition);
    virtual void activateCurrentFilter();
    virtual void exportToXML();
    virtual void importFromXML();
    virtual void importFromCSV();
    virtual void showSQL();
    void AddRowSettingsVariables(TExpressionEvaluator*) override { }

    // ---- grid and form events
    void DBGridDblClick();
    void DBGridTitleClick(TColumn* column);
    void DBGridColEnter();
    void DBGridMouseDown(int y, int row);
    void DBGridMouseMoveToRow(int row);
    void FormActivate() override;
    void FormDeactivate() override;
    void DataSourceStateChange();
    void QuickSearchEditChange();
    void QuickSearchTimerTimer();
    void QuickSearchPanelExit();

    // The texts "Stav" and "Počet záznamů" as last shown.
    QString recordStateText() const;
    QString recordCountText() const;
    // The count text of a number of records: empty below 1.
    static QString recordCountText(int count);

    // A browser that is a child window of the main window writes its state
    // into the main window's status bar.
    bool isMDIChild() const;
    // The browser is the active child window, or a window of its own.
    bool isActiveBrowser() const;

protected:
    TAbstractBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);

    // The construction steps, after the derived class is whole.
    void CreateCustom();

    bool HandleDeleteKey(Qt::KeyboardModifiers shift) override;
    bool HandleInsertKey(Qt::KeyboardModifiers shift) override;
    bool HandleDownKey(Qt::KeyboardModifiers shift) override;
    bool HandleUpKey(Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Opens the record form as newRecord, newRecordFromCopy and editRecord do.
    void runBrowserForm(int mode);
    void createBrowserForm();
    // Rights of the logged user on the dataset's main table; everything
    // without a data module.
    bool rightInsert() const;
    bool rightEdit() const;
    bool rightDelete() const;
    bool mainTableIsProtected() const;
    QString mainTableTitle() const;
    // Posts the private drag message; its handler starts the drag.
    Q_INVOKABLE void BeginGridDrag();

private:
    void buildComponents();
    void createColumnSettingsAndRowSettings();
    void destroyColumnSettingsAndRowSettings();
    void adjustKeyColumnsReadOnly();
    void buildActions();
    // The drop-down menus of the filter, layout and report actions, and the
    // report actions hidden while no reporting is registered.
    void attachSettingMenus();
    // 0 the shown rows, 1 the selected ones, -1 cancelled.
    int askReportRecordSet();
    QAction* newAction(const char* name, const QString& caption, const QList<QKeySequence>& keys,
        void (TAbstractBrowser::*run)(), bool recordAction = false);
    void hookDataSet();
    void unhookDataSet();
    void openDataSet();
    void adjustActions();
    void protectSystemColumns();
    TGConfigurationContainer* settingsNode(const QString& name, bool unsorted = false);
    void raiseScriptEvent(const char* eventCode);
    void setStateTexts(const QString& state, const QString& count);

    TGContainerPtr m_ownCcf; // settings of a browser made without a node
    bool m_mdiChild = false;
    bool m_constructed = false;
    bool m_hooked = false;
    bool m_sqlSaved = false;
    bool m_openedWithReference = false;
    bool m_gridReadOnlyBySystemTable = false;
    int m_stateHandler = -1;
    QString m_stateText, m_countText;
    QPoint m_dragStart;
    QMetaObject::Connection m_focusConnection;
    bool m_dragPending = false;
};
