/*
 * Builds a dialog that shows what a user may do once his own rights and those of his groups are
 * put together. The four rights containers are copied, the security object adds the group rights
 * to the copies, and each copy then feeds one tab page. The pages are set read-only and no code
 * here writes a container back. CreateCustom returns the finished form without showing it, so the
 * caller decides how it is run.
 */
#include "admin/EffectiveUserRightsForm.h"

#include "admin/DBRightsPages.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "frame/ADModule.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A null source gives an empty container, so the code below can pass every copy on without testing
// it.
TGContainerPtr copyOf(const TGConfigurationContainer* ccf)
{
    TGContainerPtr copy = TGConfigurationContainer::Create();
    if (ccf)
        ccf->currentCopyTo(copy.get(), true);
    return copy;
}

} // namespace

TEffectiveUserRightsForm::TEffectiveUserRightsForm(QWidget* owner)
    : TAbstractDBForm(owner)
{
    setObjectName(QStringLiteral("EffectiveUserRightsForm"));
}

TEffectiveUserRightsForm::~TEffectiveUserRightsForm() = default;

TEffectiveUserRightsForm* TEffectiveUserRightsForm::CreateCustom(QWidget* owner,
    const TGConfigurationContainer* RMRightsCCF, const TGConfigurationContainer* DBRightsCCF,
    const TGConfigurationContainer* menuRightsCCF, const TGConfigurationContainer* customRightsCCF,
    const QStringList& invisibleMenuItems, QMenuBar* mainMenu, bool admin, const QString& userName, TSecurity* security,
    TDBStructure* structure)
{
    TAbstractDataModule* module = MainDataModule();
    // The two fallbacks are independent: a caller may pass its own security object and still get
    // the structure of the main module. With no module both may stay null, which is why later uses
    // test them.
    if (!security && module)
        security = module->security.get();
    if (!structure && module)
        structure = module->structure.get();
    auto* form = new TEffectiveUserRightsForm(owner);
    form->setWindowTitle(Format(QStringLiteral("Efektivní práva uživatele: %s"), { userName }));

    // The union is made on copies.
    TGContainerPtr custom = copyOf(customRightsCCF), menu = copyOf(menuRightsCCF), db = copyOf(DBRightsCCF),
                   rm = copyOf(RMRightsCCF);
    // This call merges the group rights into the copies, so it must come before any page loads
    // from them. Without a security object the form shows just the user's own rights.
    if (security)
        security->loadGroupsRightsOfUser(userName, custom.get(), menu.get(), db.get(), rm.get());

    auto* layout = new QVBoxLayout(form);
    form->PageControl = new QTabWidget(form);
    form->PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(form->PageControl);

    auto* customTab = new QWidget(form->PageControl);
    auto* customLayout = new QVBoxLayout(customTab);
    form->CB_Admin = new QCheckBox(QStringLiteral("Administrátor"), customTab);
    form->CB_Admin->setObjectName(QStringLiteral("CB_Admin"));
    // The flag is shown as the caller passed it; the merge above has no part in it.
    form->CB_Admin->setChecked(admin);
    form->CB_Admin->setEnabled(false);
    form->customPage = new TCustomRightsPage(security, customTab);
    form->customPage->loadCustomRightsFrom(custom.get());
    form->customPage->setReadOnly(true);
    customLayout->addWidget(form->CB_Admin);
    customLayout->addWidget(form->customPage);
    form->PageControl->addTab(customTab, QStringLiteral("Uživatelská práva"));

    form->menuPage = new TMenuRightsPage(form->PageControl);
    // The menu tree is built first, because the rights loaded next are shown on its items. The
    // database and report pages below keep the same order: first the list or tree, then the
    // rights.
    form->menuPage->buildMenuTree(mainMenu, invisibleMenuItems);
    form->menuPage->loadMenuRightsFrom(menu.get());
    form->menuPage->setReadOnly(true);
    form->PageControl->addTab(form->menuPage, QStringLiteral("Práva k menu"));

    form->databasePage = new TDatabaseRightsPage(TDatabaseRightsPage::UsersEditor, structure, form->PageControl);
    form->databasePage->setReadOnly(true);
    form->databasePage->loadTableList();
    form->databasePage->loadTableRightsFrom(db.get());
    form->PageControl->addTab(form->databasePage, QStringLiteral("Práva k databázi"));

    form->reportPage = new TReportRightsPage(form->PageControl);
    form->reportPage->setReadOnly(true);
    // The report tree needs both a connection and an application ID. If either source is missing,
    // the step is skipped and the page is still added to the tabs.
    if (security && security->connection && structure)
        form->reportPage->loadReportManagerStructure(security->connection, structure->applicationID());
    form->reportPage->loadReportRightsFrom(rm.get());
    form->PageControl->addTab(form->reportPage, QStringLiteral("Práva k sestavám"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    form->B_Close = new QPushButton(QStringLiteral("&Zavřít"), form);
    form->B_Close->setObjectName(QStringLiteral("B_Close"));
    buttons->addWidget(form->B_Close);
    layout->addLayout(buttons);
    // Closing reports mrCancel, since there is nothing for the caller to accept.
    connect(form->B_Close, &QPushButton::clicked, form, [form] { form->done(mrCancel); });
    form->resize(780, 520);
    return form;
}
