#pragma once

#include "foundation/ConfigurationContainer.h"
#include "frame/ADBForm.h"
#include "frame/UserBrowserParam.h"

#include <QString>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The editor of the user-defined lists. Everything happens on the copy that
// Execute loaded; only OK stores it.
class TUserBrowserConfigurationForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TUserBrowserConfigurationForm")
public:
    // `_ccf` holds the dialog's folders; `definitions` is the loaded copy.
    TUserBrowserConfigurationForm(
        QWidget* AOwner, TGConfigurationContainer* _ccf, TGConfigurationContainer* definitions);
    ~TUserBrowserConfigurationForm() override;

    // Loads the definitions, shows the editor and, on OK only, stores them.
    // True when stored. Definitions that could not be read open nothing.
    static bool Execute(QWidget* AOwner, TGConfigurationContainer* ccf);

    TGConfigurationContainer* ccf;
    TGConfigurationContainer* browsersccf;
    TGConfigurationContainer* actualbrowserccf = nullptr;
    QString actualitem;
    std::unique_ptr<TUserBrowserParameterList> parameters;
    // The definitions as loaded: what the rights check compares against.
    TGContainerPtr originalbrowsersccf;

    QLabel* L_Nadpis = nullptr;
    QListWidget* LB_Browsers = nullptr;
    QLineEdit* E_Kod = nullptr;
    QLineEdit* E_Nadpis = nullptr;
    QPlainTextEdit* M_SQL = nullptr;
    QTreeWidget* LV_Parameters = nullptr;
    QTreeWidget* LV_AppParameters = nullptr;
    QCheckBox* CB_ReadOnly = nullptr;
    QCheckBox* CB_CheckDBRights = nullptr;
    QAction *A_New = nullptr, *A_NewAsCopy = nullptr, *A_Delete = nullptr, *A_Load = nullptr, *A_Save = nullptr,
            *A_ItemUp = nullptr, *A_ItemDown = nullptr, *A_NewParameter = nullptr, *A_DeleteParameter = nullptr,
            *A_ParamUp = nullptr, *A_ParamDown = nullptr, *A_OK = nullptr, *A_Cancel = nullptr;

    void FormShow();
    void LoadBrowsersList();
    void ShowBrowser(const QString& code);
    // The first free code "Nový seznam N" with a new definition of that caption.
    QString NewBrowser();
    void LoadParametersList();

    void A_NewExecute();
    void A_NewAsCopyExecute();
    void A_DeleteExecute();
    void A_LoadExecute();
    void A_SaveExecute();
    void A_ItemUpExecute();
    void A_ItemDownExecute();
    void A_NewParameterExecute();
    void A_DeleteParameterExecute();
    void A_ParamUpExecute();
    void A_ParamDownExecute();
    void A_OKExecute();
    void A_CancelExecute();
    void LB_BrowsersClick();
    void E_KodExit();
    void E_NadpisExit();
    void M_SQLExit();
    void CB_ReadOnlyClick();
    void CB_CheckDBRightsClick();
    void LV_ParametersDblClick();
    void LV_AppParametersDblClick();
    void EditParameter(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildComponents();
    QAction* newAction(
        const char* name, const QString& caption, const QString& hint, void (TUserBrowserConfigurationForm::*run)());
    void storeParameters();
    void selectParameter(int index);
    int selectedParameter() const;
    void enableDefinitionControls(bool enabled);
    bool m_showing = false;
};
