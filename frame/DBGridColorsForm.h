/*
 * Declares the dialog that edits the settings of a grid through four manager objects, together
 * with its colour button and the interface by which a window names itself. The columns page works
 * on a column collection and two fonts held by the form. The row, filter and user column pages
 * share one pattern: a Fill function for the list, a Show function for the details and a selected
 * function that gives the chosen index.
 */
#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AbstractForm.h"
#include "platform/ui/DBGrids.h"

#include <QPushButton>

#include <memory>

// Used here at most through pointers, so declarations are enough. QPushButton is also included in
// full above because TColorSwatch derives from it.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class TDBGridColumnsSettings;
class TDBGridRowSettingsManager;
class TDBGridUserColumnsManager;
class TUserFilterManager;

// A window whose appearance is edited tells the editor its name for files
// and common copies.
class IAppearanceOwner {
public:
    // Virtual, so that an implementing window can be destroyed through a pointer to this
    // interface.
    virtual ~IAppearanceOwner() = default;
    virtual QString getBrowserClassNameForReports() const = 0;
};

// A colour box that opens the colour dialog when clicked.
class TColorSwatch : public QPushButton {
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget* parent);
    TColor color() const { return m_color; }
    void setColor(TColor color);

private:
    // Gives color() a defined value before the first setColor.
    TColor m_color = clBtnFace;
};

// The one dialog in which a user shapes a browser's grid: column layouts,
// row colours, quick filters and user columns.
class TDBGridColumnsEditorForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBGridColumnsEditorForm")
public:
    TDBGridColumnsEditorForm(QWidget* AOwner, TDBGridColumnsSettings* _DBGridColumnsSettings,
        TDBGridRowSettingsManager* _DBGridRowSettingsManager, TUserFilterManager* _FilterManager,
        TDBGridUserColumnsManager* _UserColumnsManager);
    ~TDBGridColumnsEditorForm() override;

    // Takes the same arguments as the constructor and reports the outcome as a bool, so a caller
    // need not handle the form object itself.
    static bool Execute(QWidget* AOwner, TDBGridColumnsSettings* DBGridColumnsSettings,
        TDBGridRowSettingsManager* DBGridRowSettingsManager, TUserFilterManager* FilterManager,
        TDBGridUserColumnsManager* UserColumnsManager);

    // Images of the column list's entries.
    enum { imgNone = -1, imgUserReadOnly = 1, imgDesignedReadOnly = 2, imgKey = 3 };
    // Custom item roles must lie at or above Qt::UserRole, or they would collide with the roles Qt
    // itself uses. The two values must also differ, so that an entry can carry both images at
    // once.
    static constexpr int ImageRole = Qt::UserRole + 1;
    static constexpr int StateImageRole = Qt::UserRole + 2;

    // The four managers are plain pointers, so nothing in this declaration frees them, and they
    // must outlive the form's use of them.
    TDBGridColumnsSettings* DBGridColumnsSettings;
    TDBGridRowSettingsManager* DBGridRowSettingsManager;
    TUserFilterManager* UserFilterManager;
    TDBGridUserColumnsManager* UserColumnsManager;
    // Owned by the form, unlike the managers above. The load and store functions of
    // TDBGridColumnsSettings take a column collection by reference, so a layout can be loaded into
    // this one without changing the columns of the grid.
    std::unique_ptr<TDBGridColumns> columns;
    // Starts null, so code that reads it must allow for there being no container yet.
    TGConfigurationContainer* ccfOfCurentSetting = nullptr;
    bool propertySettingOrGettingIsPerformed = false;
    // Starts true, unlike the flag above, so code that tests it sees loading in progress until
    // something clears it.
    bool loadingrowsettings = true;
    // Held by value, so changing them here leaves the grid's own fonts alone. They have the types
    // that loadDBGridSetting fills and storeDBGridSetting writes.
    TGridFont titleFont;
    TGridFont listFont;

    // The pointers from here down to B_ColParameter have no initialiser, so each must be assigned
    // before it is read. A widget or action given a Qt parent is deleted with that parent and must
    // not be freed separately.
    QTabWidget* PageControl;
    QWidget* TS_Columns;
    QWidget* TS_Rows;
    QWidget* TS_Filters;
    QWidget* TS_UserColumns;

    QComboBox* ComboBoxJmenoNastaveniSloupcu;
    QTreeWidget* ListViewColumns;
    QLineEdit* EditFontTitulku;
    QLineEdit* EditFontSeznamu;
    QLineEdit* E_Nazev;
    TColorSwatch* P_TitleFontColor;
    TColorSwatch* P_TitleBackgroundColor;
    QComboBox* ComboBoxTitleAlignment;
    QLineEdit* EditWidth;
    TColorSwatch* P_FontColor;
    TColorSwatch* P_BackgroundColor;
    QComboBox* ComboBoxAlignment;

    QTreeWidget* LV_RowSettings;
    QLineEdit* E_Popis;
    QRadioButton* RB_BezPodminky;
    QRadioButton* RB_RozsahHodnot;
    QRadioButton* RB_SlozitaPodminka;
    QComboBox* CB_JmenoPole;
    QLineEdit* E_Hodnoty;
    QPlainTextEdit* M_SlozitaPodminka;
    QRadioButton* RB_VsechnyRadky;
    QRadioButton* RB_LicheRadky;
    QRadioButton* RB_SudeRadky;
    QCheckBox* CB_BarvaPozadi;
    TColorSwatch* P_BarvaPozadi;
    QCheckBox* CB_BarvaTextu;
    TColorSwatch* P_BarvaTextu;
    QCheckBox* CB_UprednostnitPredSloupci;

    QTreeWidget* LV_UserFilters;
    QLineEdit* E_Filter_Name;
    QPlainTextEdit* M_Filter_Condition;
    QTreeWidget* LV_Parameters;
    QTreeWidget* LV_AppParameters;

    QTreeWidget* LV_UserColumns;
    QLineEdit* E_ColumnName;
    QLineEdit* E_ColumnCaption;
    QCheckBox* CB_ColumnEnabled;
    QPlainTextEdit* M_LookupSQL;
    QLineEdit* E_KeyFields;
    QLineEdit* E_LookupKeyFields;
    QLineEdit* E_ResultField;

    QAction* A_OK;
    QAction* A_Cancel;
    QAction* A_New;
    QAction* A_Rename;
    QAction* A_Delete;
    QAction* A_RestoreDefaultSetting;
    QAction* A_TitleFont;
    QAction* A_ListFont;
    QAction* A_Col_First;
    QAction* A_Col_Up;
    QAction* A_Col_Down;
    QAction* A_Col_Last;
    QAction* A_Col_readOnly;
    QAction* A_Col_Invisible;
    QAction* A_Row_New;
    QAction* A_Row_Delete;
    QAction* A_Row_First;
    QAction* A_Row_Up;
    QAction* A_Row_Down;
    QAction* A_Row_Last;
    QAction* A_Row_Save;
    QAction* A_Row_Load;
    QAction* A_Row_SaveForAll;
    QAction* A_Row_LoadCommon;
    QAction* A_Row_EditFormula;
    QAction* A_Row_Source;
    QAction* A_Filter_New;
    QAction* A_Filter_Delete;
    QAction* A_Filter_Save;
    QAction* A_Filter_Load;
    QAction* A_Filter_SaveForAll;
    QAction* A_Filter_LoadCommon;
    QAction* A_Filter_NewParameter;
    QAction* A_Filter_DeleteParameter;
    QAction* A_Filter_ParameterUp;
    QAction* A_Filter_ParameterDown;
    QAction* A_UserColumn_New;
    QAction* A_UserColumn_Delete;
    QAction* A_UserColumn_Save;
    QAction* A_UserColumn_Load;
    QAction* A_UserColumn_SaveForAll;
    QAction* A_UserColumn_LoadCommon;
    QPushButton* B_UserColumnTest;
    QPushButton* B_ColParameter;

    QString BrowserName() const;
    // The columns of the selected list entries, in list order.
    QList<TColumn*> SelectedColumns() const;

    // Change handlers of the property controls (also what a test types).
    void E_NazevChange();
    void EditWidthChange();
    void ComboBoxTitleAlignmentChange();
    void ComboBoxAlignmentChange();
    void ComboBoxJmenoNastaveniSloupcuChange();
    void ListViewColumnsChange();
    void C_RowSettingsChange();
    void Filter_OnExit(bool fromCondition);
    void UserColumn_OnExit(bool fromName);
    void B_UserColumnTestClick();
    void B_ColParameterClick();
    void FormShow();
    void A_Row_SaveForAllExecute();
    void A_Row_LoadCommonExecute();
    void A_Filter_SaveForAllExecute();
    void A_Filter_LoadCommonExecute();
    void A_UserColumn_SaveForAllExecute();
    void A_UserColumn_LoadCommonExecute();
    void A_Filter_NewParameterExecute();

protected:
    // Qt calls closeEvent for the window's close button and reject for Escape, and QDialog's own
    // closeEvent calls reject in turn. A change to one override must therefore be checked against
    // the other, or one way of closing may run the same steps twice.
    void closeEvent(QCloseEvent* event) override;
    // Receives events only from objects on which the form was installed as a filter. Returning
    // true stops an event from reaching its object.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    QWidget* buildColumnsPage();
    QWidget* buildRowsPage();
    QWidget* buildFiltersPage();
    QWidget* buildUserColumnsPage();
    QAction* action(const QString& name, const QString& caption, const QString& hint);

    void FillComboBoxJmenoNastaveniSloupcu();
    void FillListViewColumns();
    void showFonts();
    void moveColumns(int kind);
    void A_Col_readOnlyExecute();
    void A_Col_InvisibleExecute();
    void A_RestoreDefaultSettingExecute();
    void A_NewExecute();
    void A_RenameExecute();
    void A_DeleteExecute();
    void chooseFont(bool title);
    // The member pointer names the TColumn setter that is to receive the colour, for instance
    // setTitleColor or setFontColor, so one function can serve several swatches.
    void swatchClick(TColorSwatch* swatch, void (TColumn::*setter)(TColor));

    void FillRowSettings();
    void ShowRowSettings();
    int selectedRule() const;
    void selectRule(int index);
    void moveRule(int kind);
    // Takes the check box along with the swatch, because a row colour can be switched on or off,
    // while a column colour has no such box.
    void rowSwatchClick(TColorSwatch* swatch, QCheckBox* box);

    void FillFilters(int position);
    void ShowFilter();
    int selectedFilter() const;
    void FillParameters(int position);
    void editParameter(int index);

    void FillUserColumns(int position);
    void ShowUserColumn();
    int selectedUserColumn() const;

    void A_OKExecute();
    void A_CancelExecute();
    void restoreManagers();

    TGContainerPtr m_storedUserColumns;
    bool m_closing = false;
};
