#pragma once

#include "ContainerManager.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AbstractForm.h"
#include "platform/ui/DialogService.h"

#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QToolButton;

// The base of dialogs that keep several named variants of one setting in one
// configuration container: the list chooses the current variant, the six
// actions create, copy, rename, delete, load and save variants, and the
// descendant shows the current variant in its own controls. A descendant's
// constructor builds its controls and then calls CreateCustom.
class TForm_Settings_Abstract : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Settings_Abstract")
public:
    ~TForm_Settings_Abstract() override;

    QLabel* L_Setting = nullptr;
    QComboBox* CB_Setting = nullptr;
    QAction* A_New_Setting = nullptr;
    QAction* A_NewFromCopy_Setting = nullptr;
    QAction* A_Rename_Setting = nullptr;
    QAction* A_Del_Setting = nullptr;
    QAction* A_LoadSetting = nullptr;
    QAction* A_SaveSetting = nullptr;

    QString currentSettingName() const;
    TGConfigurationContainer* currentSettingCcf() const;

    // Writes the controls into the current variant, when there is one.
    void StoreCurrentSetting();

    static const QString SettingFileFilter;

protected:
    explicit TForm_Settings_Abstract(QWidget* AOwner);

    // Takes over the container (not owned) and the default variant's name,
    // fills the default values, creates the manager (and with it the default
    // variant of an empty container) and shows the current variant.
    void CreateCustom(TGConfigurationContainer* _mainCcf, const QString& _defaultContainerName);

    virtual void FillDefaultValues(TGConfigurationContainer* ccf) = 0;
    virtual void StoreSettingToCcf(TGConfigurationContainer* ccf) = 0;
    virtual void LoadSettingFromCcf(TGConfigurationContainer* ccf) = 0;
    virtual void AfterCreate() { }

    // Where the six actions' buttons go in a descendant's layout.
    QWidget* settingBar() const { return m_bar; }

    void RefreshList();

    virtual void A_New_SettingExecute();
    virtual void A_NewFromCopy_SettingExecute();
    virtual void A_Rename_SettingExecute();
    virtual void A_Del_SettingExecute();
    virtual void A_LoadSettingExecute();
    virtual void A_SaveSettingExecute();

    TGConfigurationContainer* mainCcf = nullptr;
    QString defaultContainerName;
    TGContainerPtr defaultValuesCcf;
    std::unique_ptr<TContainerManager> containerManager;

private:
    void CB_SettingChange(int index);
    // Asks for a variant name until it is a new one; false when cancelled.
    bool askName(const QString& title, const QString& prompt, int maxChars, const QString& preset, QString& name);
    void guarded(void (TForm_Settings_Abstract::*action)());
    QString chooseSettingFile(TFileDialogKind kind, const QString& caption, const QString& proposed = QString());

    QWidget* m_bar = nullptr;
    bool m_refreshing = false;
};
