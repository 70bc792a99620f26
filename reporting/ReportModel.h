#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "frame/ReportingInterface.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TADOQuery;
class TBrowserFilter;
class TCustomADODataSet;
class TOrderAndGroupingSettings;
class TReport;
class TReportCategory;
class TReportManager;
class TReportManagerItem;

// The class of the reports a manager makes: by name, with what makes an
// empty object of that class (the constructors then fill it).
struct TReportClass {
    QString ClassName;
    std::function<std::unique_ptr<TReport>()> create;
};
// The class of the base report (its generator is the base generator).
TReportClass ReportClassOf();

// The dialogs the categories and reports open; the category and report
// dialogs fill it, tests put a fake in. OK answers true.
class IReportManagerDialogs {
public:
    virtual ~IReportManagerDialogs();
    // The category's query text with the report variables for parameters.
    virtual bool editCategorySQL(TReportCategory& category, TGConfigurationContainer* reportVariables) = 0;
    // Description and the visibility of the window's filter panels.
    virtual bool editCategoryProperties(TReportCategory& category, const QStringList& filterPanels) = 0;
    virtual bool editReportProperties(TReport& report, TGConfigurationContainer* ccf,
        TGConfigurationContainer* reportVariables, const QStringList& filterPanels)
        = 0;
};
void SetReportManagerDialogs(std::shared_ptr<IReportManagerDialogs> dialogs);
IReportManagerDialogs* ReportManagerDialogs();

// The log source of every statement of the report manager's objects.
inline const QString ReportManagerLogSource = QStringLiteral("Manažer sestav");

// The categories of one report manager number; freeing the manager frees
// them, a category freed elsewhere leaves the list.
class TReportManager {
public:
    TReportManager(int _managerNumber, TReportClass _reportClass, TGConfigurationContainer* _ccf);
    virtual ~TReportManager();
    TReportManager(const TReportManager&) = delete;
    TReportManager& operator=(const TReportManager&) = delete;
    static std::unique_ptr<TReportManager> CreateCustom(
        int _managerNumber, TReportClass _reportClass, TGConfigurationContainer* _ccf);

    int managerNumber() const { return FManagerNumber; }
    const TReportClass& reportClass() const { return FReportClass; }
    TGConfigurationContainer* ccf() const { return m_ccf; }
    int Count() const { return int(m_categories.size()); }
    TReportCategory* Items(int i) const { return m_categories.at(size_t(i)); }

    // Exact comparison, as keys are compared.
    TReportCategory* findCategoryByName(const QString& name) const;
    TReportCategory* findCategoryByTitle(const QString& title) const;
    bool categoryExistsInDB(const QString& categoryName) const;
    // The stored title as well, when the row exists.
    bool categoryExistsInDB(const QString& categoryName, QString& categoryTitle) const;

    // What the reports print with: the current category and report and the
    // orderings, filters and (for a columnal report) groupings that apply to
    // their query. None of them without a current category.
    TReportCategory* currentCategory() const { return FCurrentCategory; }
    TReport* currentReport() const { return FCurrentReport; }
    TOrderAndGroupingSettings* currentOrderSettings() const { return FCurrentOrderSettings.get(); }
    TBrowserFilter* currentFilterSettings() const { return FCurrentFilterSettings.get(); }
    TOrderAndGroupingSettings* currentGoupingSettings() const { return FCurrentGoupingSettings.get(); }
    // Stores the settings of the category that was current; the report (or
    // none) must be one of the category's.
    void setCurrentCategoyAndReport(TReportCategory* _currentCategory, TReport* _currentReport);
    // After the current category was deleted: nothing is stored.
    void unsetCurrentCategoryWithoutStoringSettings();
    // CATEGORY_NAME, FILTER_NAME, FILTER, ORDERING_NAME and ORDERING.
    void addReportSpecificVariables(TGConfigurationContainer* _reportVariablesCCF) const;

    // The stored user categories, appended after those the window made, and
    // the headers of their stored reports (the definitions stay unread).
    void loadUserDefinedCategoriesFromDatabase();
    void loadUserDefinedReportsFromDatabase();
    // Frees what the signed-in user may not see.
    void adjustReportManagerContentsAccordingToRights();

    // Import of an exchange file or container: the new category or report,
    // stored and owned by the importer; none when the user kept a stored
    // report. _replacedObject gets the loaded report the new one replaces
    // (the caller frees it).
    TReportManagerItem* loadCategoryOrReportFromFile(const QString& _fileName, TReport*& _replacedObject);
    TReportManagerItem* loadCategoryOrReportFromCCF(const QString& newtitle,
        const TGConfigurationContainer* contentsCCF, const QString& _filename, TReport*& _replacedObject);
    void loadContentFromFile(const QString& _fileName);
    void LoadContentFromCCF(const TGConfigurationContainer* contentsCCF, const QString& _filename);
    // Every category but the fixed ones, with its reports.
    void saveContentToFile(const QString& _fileName);
    void saveContentToCCF(TGConfigurationContainer* _destinationCCF);

    // ---- the window's views. Their items own the entry objects they carry
    // (TReportViewItem); categories and reports stay the manager's.
    static void clearPopupMenuFavouriteReportLists(QMenu* _pm);
    // "<Všechny sestavy>" and the user's own and the public lists, as
    // checkable actions of one exclusive group.
    void loadPopupMenuFavouriteReportLists(QMenu* _pm, const std::function<void(QAction*)>& _clickHandler);
    static void clearTreeView(QTreeWidget* _treeView);
    void mapToTreeView(QTreeWidget* _treeView, bool _showExtendedInfo);
    void mapToTreeView_FL(
        QTreeWidget* _treeView, bool _showExtendedInfo, const QString& _listName, const QString& _userName);
    static void clearListView(QTreeWidget* _listView);
    void mapToListView(QTreeWidget* _listView, bool _showExtendedInfo);
    void mapToListView_FL(
        QTreeWidget* _listView, bool _showExtendedInfo, const QString& _listName, const QString& _userName);
    static void clearTreeViewFavourites(QTreeWidget* _treeView);
    // One list of the user when _listName is given, else every list the
    // signed-in user owns or that is public.
    void mapToTreeViewFavourites(
        QTreeWidget* _treeView, bool _showExtendedInfo, const QString& _listName, const QString& _userName);

private:
    friend class TReportCategory;
    void add(TReportCategory* category) { m_categories.push_back(category); }
    void remove(TReportCategory* category);
    void freeCurrentSettings();
    // A report going away takes the settings over its query with it.
    void forgetReport(TReport* report);

    int FManagerNumber;
    TReportClass FReportClass;
    TGConfigurationContainer* m_ccf;
    std::vector<TReportCategory*> m_categories;
    TReportCategory* FCurrentCategory = nullptr;
    TReport* FCurrentReport = nullptr;
    std::unique_ptr<TOrderAndGroupingSettings> FCurrentOrderSettings;
    std::unique_ptr<TBrowserFilter> FCurrentFilterSettings;
    std::unique_ptr<TOrderAndGroupingSettings> FCurrentGoupingSettings;
};

// What a category and a report keep alike: their contents container and
// the header values it holds.
class TReportManagerItem {
public:
    TReportManagerItem(const TReportManagerItem&) = delete;
    TReportManagerItem& operator=(const TReportManagerItem&) = delete;

    TGConfigurationContainer* contentsCCF() const { return FContentsCCF.get(); }
    QString originalSQLText() const;
    void setOriginalSQLText(const QString& value);
    TDateTime createDateTime() const;
    void setCreateDateTime(TDateTime value);
    TDateTime lastChangeDateTime() const;
    void setLastChangeDateTime(TDateTime value);
    TGConfigurationContainer* filterPanelCCF() const;

    virtual ~TReportManagerItem();

protected:
    TReportManagerItem();
    // A report names it its original description.
    QString description() const;
    void setDescription(const QString& value);
    // The panel's visibility as these contents store it; visible unless
    // they say not.
    bool storedFilterPanelVisibility(const QString& _filterPanel) const;

    TGContainerPtr FContentsCCF;
};

// A group of reports printing from one query: one SYS_RMRC row.
class TReportCategory : public TReportManagerItem {
public:
    virtual ~TReportCategory();
    TReportCategory(const TReportCategory&) = delete;
    TReportCategory& operator=(const TReportCategory&) = delete;

    // Each constructor adds the category at the end of the manager's list;
    // the manager owns it.
    static TReportCategory* CreateCustom(TReportManager* _ownerReportManager, bool _fixed, bool _isSystem,
        const QString& _categoryName, const QString& _categoryTitle, const QString& _ownerName, bool _isPublic,
        TADOQuery* _query, const QString& _SQLText);
    static TReportCategory* CreateAsCopy(TReportManager* _ownerReportManager, TReportCategory* _patternCategory,
        const QString& _categoryName, const QString& _categoryTitle, const QString& _ownerName);
    static TReportCategory* LoadFromDataSetRecord(TReportManager* _ownerReportManager, TCustomADODataSet& _dataSet);
    static TReportCategory* LoadFromCCF(TReportManager* _ownerReportManager, const QString& _categoryName,
        const QString& _categoryTitle, const QString& _ownerName, const TGConfigurationContainer* _contentsCCF,
        const TReportClass& reportclass);

    static QString titleToName(const QString& _title);

    TGConfigurationContainer* settingsCCF();
    QString categoryName;
    QString categoryTitle;
    bool fixed = false;
    QString ownerName;
    bool isSystem = false;
    bool isPublic = false;
    bool modified = false;
    using TReportManagerItem::description;
    using TReportManagerItem::setDescription;
    TReportManager* ownerReportManager() const { return FOwnerReportManager; }
    int managerNumber() const { return FOwnerReportManager->managerNumber(); }
    TADOQuery* query() const { return FQuery; }
    bool printOnlySums();
    void setPrintOnlySums(bool value);

    int Count() const { return int(m_reports.size()); }
    TReport* Items(int i) const { return m_reports.at(size_t(i)); }

    QString getDisplayLabel(bool _extendedInfo) const;
    QString getCategoryAttributes() const;
    void loadSettingsCCFFromDatabase();
    void storeSettingsCCFToDatabase();
    void openQueryForEdit(TGConfigurationContainer* _reportVariablesCCF);
    void storeToDatabase();
    void storeReportsToDatabase();
    void loadReportsFromCCF(const TGConfigurationContainer* _sourceCCF, const TReportClass& reportclass);
    void saveReportsToCCF(TGConfigurationContainer* _destinationCCF);
    void saveToCCF(TGConfigurationContainer* _destinationCCF, bool savereports);
    void saveToFile(const QString& _destinationDirectory);
    QTreeWidgetItem* findTreeNode(QTreeWidget* _treeView) const;
    TReport* findReportByName(const QString& nameOfReport) const;
    bool reportExistsInDB(const QString& nameOfReport) const;
    bool reportExistsInDB(const QString& nameOfReport, TDateTime& _lastChangeDateTime) const;
    bool reportExistsInDB(const QString& nameOfReport, bool& _isPublic) const;
    bool reportExistsInDB(const QString& nameOfReport, TDateTime& _lastChangeDateTime, bool& _isPublic) const;
    bool anyReportInDB() const;
    // The panel by its object name; visible unless the contents say not.
    virtual bool getFilterPanelVisibility(const QString& _filterPanel) const;

    bool editDialog(TGConfigurationContainer* _reportVariablesCCF, bool _new);
    bool editPropertiesDialog(const QStringList& _filterPanelList);
    bool renameDialog();
    bool deleteDialog();
    void ChangePublicStatus();

protected:
    explicit TReportCategory(TReportManager* owner);

private:
    friend class TReport;
    void add(TReport* report) { m_reports.push_back(report); }
    void remove(TReport* report);
    void makeOwnQuery();
    static TReportManager* checkedOwner(TReportManager* owner);

    TReportManager* FOwnerReportManager;
    TADOQuery* FQuery = nullptr;
    std::unique_ptr<TADOQuery> m_ownQuery;
    TGContainerPtr FSettingsCCF;
    std::vector<TReport*> m_reports;
};

// One report of a category: one SYS_RMRE row.
class TReport : public TReportManagerItem {
public:
    TReport();
    virtual ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // The constructors make an object of the class and add it at the end of
    // the category's list (none: the report stands alone).
    static TReport* CreateCustom(const TReportClass& cls, TReportCategory* _ownerCategory, bool _fixed, bool _isSystem,
        const QString& _typeCode, const QString& _reportName, const QString& _reportTitle, const QString& _ownerName,
        bool _isPublic, bool _modified, const QString& _description, bool _useOwnSQLText, const QString& _SQLText,
        TADOQuery* _query);
    static TReport* CreateAsCopy(const TReportClass& cls, TReportCategory* _ownerCategory, TReport* _patternReport,
        const QString& _reportName, const QString& _reportTitle, const QString& _ownerName);
    static TReport* LoadFromDataSetRecord(
        const TReportClass& cls, TReportCategory* _ownerCategory, TCustomADODataSet& _dataSet);
    static TReport* LoadFromCCF(const TReportClass& cls, TReportCategory* _ownerCategory, const QString& _reportName,
        const QString& _reportTitle, const QString& _ownerName, const TGConfigurationContainer* _contentsCCF);

    static int supportedType_Count() { return 4; }
    static QString getSupportedType_Code(int index);
    static QString getSupportedType_Title(int index);
    static QString titleToName(const QString& _title);
    virtual TReportGeneratorClass getReportGeneratorClass() const;

    QString reportName;
    QString ReportTitle;
    bool fixed = false;
    QString ownerName;
    bool isSystem = false;
    bool isPublic = false;
    bool modified = false;
    bool reportCCFLoaded() const { return ReportCCFLoaded; }

    QString typeCode() const;
    void setTypeCode(const QString& value);
    QString originalDescription() const;
    void setOriginalDescription(const QString& value);
    bool useOwnSQLText() const;
    void setUseOwnSQLText(bool value);
    QString translatedReportTitle() const;
    void setTranslatedReportTitle(const QString& value);
    QString translatedDescription() const;
    void setTranslatedDescription(const QString& value);
    TGConfigurationContainer* reportCCF() const;
    TReportCategory* ownerCategory() const { return FOwnerCategory; }
    int managerNumber() const { return FOwnerCategory ? FOwnerCategory->managerNumber() : 0; }
    TADOQuery* query() const { return FQuery; }

    TGConfigurationContainer* GetCurrentTranslationCCF() const;
    QString getDisplayLabel(bool _extendedInfo) const;
    QString getFavouriteReportDisplayLabel(const QString& _favouriteReportName, bool _extendedInfo) const;
    QString getReportAttributes() const;
    void CreateQuery();
    TADOQuery* getReportQuery() const;
    virtual void reloadFromDataSet(TCustomADODataSet& _dataSet);
    virtual void reloadFromDatabase();
    virtual void loadFromDatabaseIfNotAlreadyLoaded();
    virtual void storeToDatabase();
    virtual void saveToCCF(TGConfigurationContainer* _destinationCCF);
    virtual void saveToFile(const QString& _destinationDirectory);
    virtual bool getFilterPanelVisibility(const QString& _filterPanel) const;

    // The query for its field list, without rows; errors are shown.
    void openQueryForEdit(TGConfigurationContainer* _reportVariablesCCF);
    // The query with the current ordering, filter, grouping and the user's
    // row restrictions; errors are raised.
    void openQueryForPrint(TGConfigurationContainer* _reportVariablesCCF);

    // Stored as a verifier; an empty password removes it.
    bool hasPassword() const;
    void setPassword(const QString& value);
    // False on Cancel; a wrong entry raises "Neplatné heslo!".
    bool InputAndCheckPassword();
    bool userCanModify() const;

    virtual void print(const QString& _favouriteReportName, TGConfigurationContainer* _reportVariablesCCF,
        bool _showPrintDialog, int _printerIndex, int _copies, const QString& _GroupFieldNames, bool _OnlySums);
    virtual void preview(TGConfigurationContainer* _ccf, const QString& _favouriteReportName,
        TGConfigurationContainer* _reportVariablesCCF, const QString& _GroupFieldNames, bool _OnlySums);
    // True when the definition was changed and stored.
    virtual bool editDialog(TGConfigurationContainer* _ccf, const QString& _favouriteReportName,
        TGConfigurationContainer* _reportVariablesCCF, bool _new);
    virtual bool editPropertiesDialog(TGConfigurationContainer* _ccf, TGConfigurationContainer* _reportVariablesCCF,
        const QStringList& _filterPanelList);
    virtual bool renameDialog();
    // True when the row is gone; the caller frees the object.
    virtual bool deleteDialog();
    void ChangePublicStatus();

private:
    // The definition an editor works on is a copy: it becomes the report's
    // only when the editor saves or answers true.
    void takeOverDefinition(const TGConfigurationContainer& edited);
    TSaveReportHandler saveHandlerFor(const TGConfigurationContainer* edited);
    static TReport* made(const TReportClass& cls, TReportCategory* owner);

    TReportCategory* FOwnerCategory = nullptr;
    TADOQuery* FQuery = nullptr;
    std::unique_ptr<TADOQuery> m_ownQuery;
    bool ReportCCFLoaded = true;
};

// The display label of a category or report: the title and, with extended
// info, the owner, the last change and the attributes.
QString ReportManagerDisplayLabel(
    const QString& title, bool extendedInfo, const QString& owner, TDateTime lastChange, const QString& attributes);
