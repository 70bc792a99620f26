#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/TObject.h"

#include "frame/ABrowser.h"
#include "frame/ADBForm.h"

#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class TADOQuery;
class TCustomADODataSet;
class TDataSource;
class TDBGrid;
class TListFilterForm;

// A filter file that does not belong here or cannot be taken in.
REFEKTA_DECLARE_EXCEPTION(EFilterFileError, Exception)

// What a filter file brings: its filter (the four file keys taken out) and
// its public flag.
struct TFilterFileContent {
    TGContainerPtr filter;
    int gPublic = 0;
};

// The named filters of one list, kept per user in a filter table (SYS_FLT
// for browsers, SYS_RMCF and SYS_RMRF for report categories and reports):
// which filters the user sees, which one is in use, their dialogs, and the
// WHERE text of a filter. It holds no state of its own beyond the settings
// node of the context; nothing given to it is owned. A browser reaches it
// as its IBrowserFilter.
class TBrowserFilter : public TObject, public IBrowserFilter {
public:
    // ExtendedBrowserClassName only for the tables that have that column.
    TBrowserFilter(const QString& FiltersTableName, int TypeNumber, const QString& BrowserClassName,
        TCustomADODataSet* DataSet, TGConfigurationContainer* UserSettingCcfFilter,
        const QString& ExtendedBrowserClassName = QString());
    ~TBrowserFilter() override;

    TGConfigurationContainer* UserSettingCcfFilter;
    QString FiltersTableName;
    int TypeNumber;
    QString BrowserClassName;
    QString ExtendedBrowserClassName;
    TCustomADODataSet* BrowserDataSet;

    // Appends the visible filter names, ordered by name; the index of the
    // first appended name equal to the actual filter, or -1.
    int GetFiltersList(QStringList& AStringList) const override;
    QString GetActualFilter() const override;
    // An empty value removes the key.
    void SetActualFilter(const QString& Value) override;
    bool GetOnlyUserFilters() const;
    void SetOnlyUserFilters(bool Value);

    // The list dialog, modal.
    void ExecuteListFilterDialog(TGConfigurationContainer* SQLFilterParametersCCF) override;
    // The filter editor over the container, modal; true when it closed with OK.
    virtual bool ExecuteEditFilterDialog(const QString& FilterName, TGConfigurationContainer* FilterCcf, bool CanModify,
        TGConfigurationContainer* SQLFilterParametersCCF);
    // The named filter's WHERE condition in parentheses; empty for an empty
    // name, an absent filter or an empty filter. Of several visible rows of
    // that name the current user's own wins. Errors of the stored filter pass on.
    QString GetQueryFilter(
        const QString& FilterName, const TGConfigurationContainer* SQLFilterParametersCCF) const override;

    // ---- what the dialog shares
    // Users and rights in force: only then do filters belong to users.
    static bool UsersAndRights();
    static bool IsAdministrator();
    static QString CurrentUserName();
    static bool MayPublish();
    static bool MayDefineOwnConditions();
    // The context's rows: application, type number, class names. The
    // values are the parameters :fltApp, :fltType, :fltClass, :fltExt.
    QString ContextCondition() const;
    // The context and, under users and rights, the rows the user may see
    // (only his own ones when onlyOwn); :fltUser is the user. forDialog
    // limits the rows of a program without users to those of "¤".
    QString VisibleCondition(bool onlyOwn, bool forDialog) const;
    // Puts the values of the parameters of these conditions into the query.
    void BindParameters(TADOQuery& query) const;
    // Whether the current user already has a filter of the name in this context.
    bool UserHasFilter(const QString& FilterName) const;
    // How many characters the table's FilterName column holds.
    int FilterNameSize() const;

    // Reads a filter file's container for this context: the file type, the
    // class names, and (for a user who may not write own SQL conditions) no
    // own condition; raises EFilterFileError with the user's message.
    TFilterFileContent ReadFilterFile(const TGConfigurationContainer& file) const;
    static TFilterFileContent ReadFilterFile(const TGConfigurationContainer& file, const QString& browserClassName,
        const QString& extendedBrowserClassName, bool mayDefineOwnConditions);
    // The container of a filter file of the filter (copied, keys added).
    TGContainerPtr FilterFileContainer(const TGConfigurationContainer& filter, int gPublic) const;
    static bool HoldsOwnCondition(const TGConfigurationContainer& filter);
};

// The dialog "Seznam filtrů" over the filters of one handler.
class TListFilterForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TListFilterForm")
public:
    TListFilterForm(QWidget* AOwner, TBrowserFilter* ABrowserFilter, TGConfigurationContainer* SQLFilterParametersCCF);
    ~TListFilterForm() override;

    TDBGrid* DBCtrlGridFilters = nullptr;
    std::unique_ptr<TADOQuery> Q_SysFilter;
    std::unique_ptr<TDataSource> D_SYSFilter;
    QAction* A_New = nullptr;
    QAction* A_NewAsCopy = nullptr;
    QAction* A_Edit = nullptr;
    QAction* A_Rename = nullptr;
    QAction* A_Delete = nullptr;
    QAction* A_Use_Filter = nullptr;
    QAction* A_NoFilter = nullptr;
    QAction* A_Load = nullptr;
    QAction* A_Save = nullptr;
    QCheckBox* CheckBoxJenVlastni = nullptr;
    QFrame* BevelJenVlastni = nullptr;

    TBrowserFilter* BrowserFilter;
    TGConfigurationContainer* SQLFilterParametersCCF;

    void A_NewExecute();
    void A_NewAsCopyExecute();
    void A_EditExecute();
    void A_RenameExecute();
    void A_DeleteExecute();
    void A_Use_FilterExecute();
    void A_NoFilterExecute();
    void A_LoadExecute();
    void A_SaveExecute();
    void CheckBoxJenVlastniClick();

    // The rights of the current row on the actions and the "Veřejný" column.
    void applyRights();
    // Whether "Veřejný" may be changed on the current row, as last applied.
    bool publicEditable() const { return m_publicEditable; }
    // The button that has the focus after an action (tests ask).
    QWidget* buttonOf(QAction* action) const;

    // Posts a pending change of "Veřejný" before the dialog closes; when the
    // post fails the change is undone, shown, and the dialog stays open.
    void done(int r) override;

private:
    QString currentName() const;
    QString currentUser() const;
    // Asks for a name until it is not empty and not taken by the user (or
    // equals `unchanged`); false when cancelled.
    bool askName(const QString& title, const QString& proposal, const QString& takenMessage, const QString& unchanged,
        QString& name);
    // A new row of the current user; false (the error shown, the row
    // cancelled) when it could not be stored.
    bool appendFilter(const QString& name, const TGConfigurationContainer& filter, int gPublic);
    void reopenAt(const QString& user, const QString& name);
    void newFilter(bool asCopy);
    void setQueryCondition();
    bool m_publicEditable = false;
    int m_gPublicColumn = -1;
};
