#pragma once

#include "foundation/ConfigurationContainer.h"
#include "frame/ASSForm.h"
#include "platform/data/DataSet.h"

#include <QMetaClassInfo>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class IScriptEventManager;
class TAbstractBrowser;
class TDBLookupComboBox;

// What a record form does first when it is shown.
enum TTypeOfBrowserFormInitialOperation { bfNone = 0, bfNewRecord = 1, bfNewRecordFromCopy = 2, bfEditRecord = 3 };

// The columns of the jump-by-list of a record form, chosen from the fields
// of the dataset it moves over; kept apart from the form so that the choice
// can be judged without a window.
struct TLookupMoveField {
    QString name;
    QString origin;
    TFieldType type = ftUnknown;
    bool readable = true; // the user may read the field
};
struct TLookupMoveSource {
    QList<TLookupMoveField> fields; // in field order
    bool isQuery = false;
    QString orderBy; // the ORDER BY part of a query's SQL
    bool isTable = false;
    QString indexFieldNames; // of a table, separated by ';'
    // The primary-key fields of the table, in order, with the user's read right.
    QList<std::pair<QString, bool>> primaryKeys;
};
struct TLookupMoveColumns {
    QString keyField; // empty when no field can be the key
    QStringList columns;
    QString listField; // the chosen columns that the dataset has, joined by ';'
};
TLookupMoveColumns ChooseLookupMoveColumns(const TLookupMoveSource& source);
// Field types that a list cannot show as text.
bool LookupMoveFieldTypeUsable(TFieldType type);

// The modal record form that a browser opens to insert, copy or edit one
// record of its dataset, or of a detail query over the browser's data
// source: OK and Storno, navigation over the master with a jump chosen from a
// list, new, copy and delete by the table rights, explicit post and cancel,
// a reports menu with a default report, and the OPEN_REC and CLOSE_REC
// script events. Concrete forms put their data controls on DataPanel, set
// their designed dataset into DataSource in their constructor and vary the
// behaviour through the virtual operations.
//
// A form is made through its class reference (TBrowserFormClass) or Create:
// the construction steps need the derived form whole.
class TAbstractBrowserForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractBrowserForm")
public:
    // The modes in which a browser shows the form.
    enum TBrowserFormMode { bfmNew = bfNewRecord, bfmNewFromCopy = bfNewRecordFromCopy, bfmEdit = bfEditRecord };

    // _ccf is the owner's settings context for this form class. _extraData
    // is the owning browser's data source (the form's designed dataset
    // becomes its detail query), or a dataset to edit, or nothing (the
    // designed dataset is edited).
    TAbstractBrowserForm(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TAbstractBrowserForm() override;

    template <class T> static T* Create(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    {
        std::unique_ptr<T> form(new T(AOwner, _ccf, _extraData));
        form->CreateCustom();
        return form.release();
    }
    // The construction steps that need the derived form: the settings, the
    // script events, the dataset and the rights. Raises the design errors.
    void CreateCustom();

    // Shows the form modally for one record; the modal result, 0 without the
    // read right on the table.
    virtual int showBrowserForm(int BFIOType);

    // ---- fields
    TCustomADODataSet::DataSetEvent FOldBeforePost, FOldAfterPost, FOldOnNewRecord, FOldBeforeScroll, FOldAfterScroll;
    bool FMainDataSetIsDetail = false;
    QPointer<TDBLookupComboBox> selLookup;
    TGConfigurationContainer* contextCCF = nullptr;
    TGConfigurationContainer* userCCF = nullptr;
    QString originalCaption;
    bool FRecordPosted = false;
    std::unique_ptr<IScriptEventManager> scriptEventManager;
    QPointer<QWidget> originalActiveControl;
    QPointer<QWidget> selectReportSenderControl;
    TTypeOfBrowserFormInitialOperation browserFormInitialOperation = bfNone;

    // ---- properties
    TCustomADODataSet* mainDataSet() const;
    TCustomADODataSet* masterDataSet() const;
    bool mainDataSetIsDetail() const { return FMainDataSetIsDetail; }
    bool RecordPosted() const { return FRecordPosted; }
    // The browser that owns the form, if the owner is one.
    TAbstractBrowser* ownerBrowser() const;

    // ---- components
    QFrame* FormPanel = nullptr;
    QFrame* DataPanel = nullptr;
    QFrame* BottomPanel = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolButton *ToolButtonNewRecord = nullptr, *ToolButtonNewFromCopy = nullptr, *ToolButtonDeleteRecord = nullptr,
                *ToolButton_MoveToFirstRecord = nullptr, *ToolButton_MoveToPrevRecord = nullptr,
                *ToolButton_LookupMove = nullptr, *ToolButton_MoveToNextRecord = nullptr,
                *ToolButton_MoveToLastRecord = nullptr, *ToolButton_PostCurrentRecord = nullptr,
                *ToolButton_CancelCurrentRecord = nullptr, *B_Reports = nullptr;
    QFrame* AlignButtonPanel = nullptr;
    QPushButton *B_OK = nullptr, *B_Storno = nullptr;
    QFrame* PrintPanel = nullptr;
    QToolButton* SB_SelectReport = nullptr;
    QPushButton *B_Print = nullptr, *B_Preview = nullptr;
    QMenu* PopupMenuReports = nullptr;
    TDataSource* DataSource = nullptr;

    QAction *A_OK = nullptr, *A_Storno = nullptr, *A_NewRecord = nullptr, *A_NewRecordFromCopy = nullptr,
            *A_DeleteRecord = nullptr, *A_MoveToFirstRecord = nullptr, *A_MoveToPrevRecord = nullptr,
            *A_LookupMove = nullptr, *A_MoveToNextRecord = nullptr, *A_MoveToLastRecord = nullptr,
            *A_PostCurrentRecord = nullptr, *A_CancelCurrentRecord = nullptr, *A_Reports = nullptr,
            *A_PrintDefaultReport = nullptr, *A_PreviewDefaultReport = nullptr, *A_EscapeKeyDown = nullptr,
            *A_NewRecord_F4 = nullptr, *A_DeleteRecord_F8 = nullptr, *A_ShowChangesInfo = nullptr;

    // ---- window and reports
    bool IsFormStateSaved() const override;
    // Dialog borders are fixed; a concrete form that lets the user size it
    // keeps its placement.
    enum TFormBorderStyle { bsDialog, bsSingle, bsSizeable, bsToolWindow, bsSizeToolWin };
    TFormBorderStyle BorderStyle = bsDialog;
    virtual QString getClassNameForReports();
    virtual void addReportVariables(TGConfigurationContainer* variables);
    virtual void showReportsBrowser();
    virtual void fillReportsMenu();
    virtual void reportsMenuClick(QAction* Sender);
    virtual QString getDefaultReportName();
    virtual void setDefaultReportName(const QString& name);
    virtual void popupReportsMenu(QWidget* control);

    // ---- hooks
    virtual void beforePostAction();
    virtual void afterPostAction() { }
    virtual void beforeScrollAction();
    virtual void afterScrollAction();
    virtual void onNewRecordAction();
    virtual bool scriptEventsEnabled() { return true; }

    // ---- record operations
    virtual void postCurrentRecord();
    virtual void cancelCurrentRecord();
    virtual void newRecord();
    virtual void newRecordFromCopy();
    virtual bool deleteRecord();
    virtual void adjustActionsAccordingToRights();

    // ---- not overridable
    void updateNavigationActions();
    void runReport(const QString& name, bool preview);
    void selectDefaultReport(const QString& name);
    void LookupMoveCloseUp();
    // The five dataset handlers that the form chains in while it shows.
    void DataSetBeforePost(TCustomADODataSet& dataSet);
    void DataSetAfterPost(TCustomADODataSet& dataSet);
    void DataSetNewRecord(TCustomADODataSet& dataSet);
    void MasterBeforeScroll(TCustomADODataSet& dataSet);
    void MasterAfterScroll(TCustomADODataSet& dataSet);

    // ---- handlers
    virtual void DataSourceStateChange();
    void A_OKExecute();
    void A_StornoExecute();
    void A_EscapeKeyDownExecute();
    void A_LookupMoveExecute();
    void A_PrintDefaultReportExecute();
    void A_PreviewDefaultReportExecute();
    void SB_SelectReportClick();
    void PopupMenuReportsPopup();
    void moveMaster(void (TCustomADODataSet::*move)());

    // The reports menu's items as shown, with their check marks ("*" first).
    QStringList reportsMenuItems() const;

protected:
    void FormShow() override;
    virtual void FormHide();
    void hideEvent(QHideEvent* event) override;
    void reject() override;

    // Raises OPEN_REC once the events of the current step have run.
    Q_INVOKABLE void openRecordMessage();
    void postOpenRecordMessage();

    // Rights of the logged user on the main table; everything without a
    // data module.
    bool rightRead() const;
    bool rightInsert() const;
    bool rightEdit() const;
    bool rightDelete() const;
    bool ownerCheckDBRights() const;
    bool mainTableIsProtected() const;
    QString mainTableTitle() const;

private:
    void buildComponents();
    void buildActions();
    QAction* newAction(const char* name, const QString& caption, const QKeySequence& key, int image,
        const QString& hint, const std::function<void()>& run);
    QToolButton* addToolButton(QAction* action, const char* name);
    void protectSystemControls();
    void applyControlRights();
    void withSourceEnabled(const std::function<void()>& fn);
    void raiseScriptEvent(const char* eventCode);
    void setScriptEventsActive(bool enabled);
    void focusBack(QWidget* control);
    void chooseReport(QWidget* control);
    TLookupMoveSource lookupMoveSource() const;
    void hookDataSets();
    void unhookDataSets();

    TGContainerPtr m_ownCcf; // settings of a form made without a security object
    QPointer<QWidget> m_owner;
    bool m_constructed = false;
    bool m_hooked = false;
    bool m_showing = false;
    bool m_openedWithReference = false;
    int m_stateHandler = -1;
    TCustomADODataSet* m_hookedMain = nullptr;
    TCustomADODataSet* m_hookedMaster = nullptr;
};

// The class reference of a record form: the name its settings are kept
// under, and its virtual constructor. An empty reference means editing in
// the grid.
struct TBrowserFormClass {
    QString ClassName;
    std::function<TAbstractBrowserForm*(QWidget* owner, TGConfigurationContainer* ccf, void* extraData)> create;
    explicit operator bool() const { return bool(create); }

    template <class T> static TBrowserFormClass of()
    {
        const QMetaObject& mo = T::staticMetaObject;
        const int info = mo.indexOfClassInfo("ClassName");
        return { QString::fromLatin1(info >= 0 ? mo.classInfo(info).value() : mo.className()),
            [](QWidget* owner, TGConfigurationContainer* ccf, void* extra) -> TAbstractBrowserForm* {
                return TAbstractBrowserForm::Create<T>(owner, ccf, extra);
            } };
    }
};

class TFrameClassRegistry;
// The class reference of a record form registered by that name in the
// frame's class registry; empty while it is not registered.
TBrowserFormClass RegisteredBrowserFormClass(const QString& className);
// Registers the form class under the name, for RegisteredBrowserFormClass.
void registerBrowserFormClass(TFrameClassRegistry& registry, const QString& className, const TBrowserFormClass& form);
