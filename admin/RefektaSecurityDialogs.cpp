/*
 * Opens the client's users and groups editors as modal dialogs and hooks them into the frame.
 * Registration installs a factory that makes these dialogs for a given security object, and a
 * modal entry that opens the users editor by name. On both ways the editor gets its own context of
 * the user's settings and is destroyed when its dialog ends.
 */
#include "admin/RefektaSecurityDialogs.h"

#include "admin/ExtendedDatabaseGroupsEditorForm.h"
#include "admin/ExtendedDatabaseUsersEditorForm.h"
#include "database/DBSecurity.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/AAppMain.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DialogService.h"

#include <QAction>

#include <memory>

namespace {

// The context of the user's settings in which an editor keeps its own.
TGConfigurationContainer* editorSettings(TSecurity* security, const QString& context)
{
    // With no security or no user settings the editor is given a null container.
    if (!security || !security->userSettingCCF)
        return nullptr;
    TGConfigurationContainer* settings = security->userSettingCCF->setContext(context, true);
    // The settings object is shared, so once the editor's container has been taken its context
    // goes back to the root for whoever uses it next.
    security->userSettingCCF->setContext(QStringLiteral("\\"), false);
    return settings;
}

} // namespace

void TRefektaSecurityDialogs::editUsers(QWidget* owner, QMenuBar* mainMenu, const QStringList& invisibleMenuItems)
{
    std::unique_ptr<TExtendedDatabaseUsersEditorForm> editor(
        TExtendedDatabaseUsersEditorForm::CreateCustom(owner, QString(), invisibleMenuItems, mainMenu, this,
            editorSettings(security, QStringLiteral("\\SecurityDialogs\\UsersEditor"))));
    DialogService().execDialog(editor.get(), mrCancel, editor->windowTitle());
}

void TRefektaSecurityDialogs::editGroups(QWidget* owner, QMenuBar* mainMenu, const QStringList& invisibleMenuItems)
{
    std::unique_ptr<TExtendedDatabaseGroupsEditorForm> editor(
        TExtendedDatabaseGroupsEditorForm::CreateCustom(owner, invisibleMenuItems, mainMenu, this,
            editorSettings(security, QStringLiteral("\\SecurityDialogs\\GroupsEditor"))));
    DialogService().execDialog(editor.get(), mrCancel, editor->windowTitle());
}

void RegisterRefektaSecurityDialogs(TFrameClassRegistry& registry)
{
    SetSecurityDialogsFactory([](TSecurity* security) { return std::make_unique<TRefektaSecurityDialogs>(security); });
    // The entry returns false when there is no data module or no security, in which case nothing
    // was opened. True means only that the editor was shown, whatever the user did in it.
    registry.registerModalEntry(QStringLiteral("TExtendedDatabaseUsersEditorForm"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer*, QVariantMap& args) -> QVariant {
            TAbstractDataModule* dm = MainDataModule();
            if (!dm || !dm->security)
                return false;
            // The plain dialogs on the data module's security, as a person's
            // form has no hooks of its own.
            TSecurityDialogs dialogs(dm->security.get());
            // The menu items hidden in the owner window are passed on by object name; without an
            // owner the list stays empty.
            QStringList invisible;
            if (owner)
                for (const QAction* item : owner->originalInvisibleMainMenuItems)
                    invisible << item->objectName();
            // The editor keeps using dialogs, a local declared before it, so it is destroyed
            // first. Swapping the two declarations would break that order.
            std::unique_ptr<TExtendedDatabaseUsersEditorForm> editor(
                TExtendedDatabaseUsersEditorForm::CreateCustom(owner,
                    args.value(QStringLiteral("OnlyUserName")).toString(), invisible, owner ? owner->MainMenu : nullptr,
                    &dialogs, editorSettings(dm->security.get(), QStringLiteral("\\SecurityDialogs\\UsersEditor"))));
            DialogService().execDialog(editor.get(), mrCancel, editor->windowTitle());
            return true;
        });
}
