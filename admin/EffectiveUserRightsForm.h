#pragma once

#include "frame/ADBForm.h"

#include <QStringList>

#include <memory>

class QCheckBox;
class QMenuBar;
class QPushButton;
class QTabWidget;
class TADOConnection;
class TCustomRightsPage;
class TDatabaseRightsPage;
class TDBStructure;
class TGConfigurationContainer;
class TMenuRightsPage;
class TReportRightsPage;
class TSecurity;

// "Efektivní práva uživatele: %s": a user's own rights united with those of
// his groups, read-only. It works on copies: the caller's containers stay
// as they were.
class TEffectiveUserRightsForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TEffectiveUserRightsForm")
public:
    // The security object, the structure and the connection default to the
    // main data module's.
    static TEffectiveUserRightsForm* CreateCustom(QWidget* owner, const TGConfigurationContainer* RMRightsCCF,
        const TGConfigurationContainer* DBRightsCCF, const TGConfigurationContainer* menuRightsCCF,
        const TGConfigurationContainer* customRightsCCF, const QStringList& invisibleMenuItems, QMenuBar* mainMenu,
        bool admin, const QString& userName, TSecurity* security = nullptr, TDBStructure* structure = nullptr);
    ~TEffectiveUserRightsForm() override;

    QTabWidget* PageControl = nullptr;
    TCustomRightsPage* customPage = nullptr;
    QCheckBox* CB_Admin = nullptr;
    TMenuRightsPage* menuPage = nullptr;
    TDatabaseRightsPage* databasePage = nullptr;
    TReportRightsPage* reportPage = nullptr;
    QPushButton* B_Close = nullptr;

private:
    explicit TEffectiveUserRightsForm(QWidget* owner);
};
