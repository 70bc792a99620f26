/*
 * Connects the frame's scripting interfaces to this library's managers. registerScriptingClasses
 * fills the engine's global unit, then installs a factory that makes a TScripting; that object in
 * turn creates an event manager or a script manager. Both are thin adapters that hold their own
 * manager by value and forward calls to it, so results and exceptions reach the frame unchanged.
 * The members for user scripts answer with false, null or empty values.
 */
#include "scripting/ScriptingServices.h"

#include "frame/ScriptingInterface.h"
#include "platform/script/data/fsDBRTTI.h"
#include "scripting/ScriptEventManager.h"
#include "scripting/ScriptManager.h"
#include "scripting/functions/FunctionModules.h"

#include <mutex>

namespace {

class TFrameScriptEventManager : public IScriptEventManager {
public:
    TFrameScriptEventManager(TADOConnection* connection, const QString& applicationID, const QString& userName,
        const QString& scriptCategory, const TFrameScriptVariablesEvent& addScriptVariables)
        : m_manager(connection, applicationID, userName, scriptCategory, addScriptVariables)
    {
    }
    bool executeEvent(const QString& eventCode, TCustomADODataSet* eventDataSet) override
    {
        return m_manager.executeEvent(eventCode, eventDataSet);
    }
    bool Enabled() const override { return m_manager.enabled(); }
    void setEnabled(bool enabled) override { m_manager.setEnabled(enabled); }

private:
    TScriptEventManager m_manager;
};

class TFrameScriptManager : public IScriptManager {
public:
    // The manager keeps the bare connection pointer, so the connection must stay valid for as long
    // as this object runs or edits scripts.
    TFrameScriptManager(TADOConnection* connection, const QString& applicationID, const QString& userName,
        const TFrameScriptVariablesEvent& addScriptVariables)
        : m_manager(connection, applicationID, userName, addScriptVariables)
    {
    }
    void executeScript(const QString& categoryName, const QString& scriptName) override
    {
        // Two strings select the overload that looks up a stored script; the overload that takes
        // source code has a container pointer as its second argument.
        m_manager.executeScript(categoryName, scriptName);
    }
    bool editUserVarValues(
        const QString& categoryName, const QString& scriptName, TGConfigurationContainer* formSettingsCCF) override
    {
        // The window comes from the service given to SetScriptEditorService, which
        // registerScriptingClasses does not install; without one, editing fails.
        return m_manager.editUserVarValues(categoryName, scriptName, formSettingsCCF);
    }

private:
    TScriptManager m_manager;
};

// The events and the script runner. The script choice, the user's script
// menu and its editor have no windows in this library, so they offer nothing
// and the frame hides their actions.
class TScripting : public IScripting {
public:
    std::unique_ptr<IScriptEventManager> createScriptEventManager(TADOConnection* connection,
        const QString& applicationID, const QString& userName, const QString& scriptCategory,
        const TFrameScriptVariablesEvent& addScriptVariables) override
    {
        return std::make_unique<TFrameScriptEventManager>(
            connection, applicationID, userName, scriptCategory, addScriptVariables);
    }
    std::unique_ptr<IScriptManager> createScriptManager(TADOConnection* connection, const QString& applicationID,
        const QString& userName, const TFrameScriptVariablesEvent& addScriptVariables) override
    {
        return std::make_unique<TFrameScriptManager>(connection, applicationID, userName, addScriptVariables);
    }
    bool hasUserScriptWindows() const override { return false; }
    // False means nothing was chosen; both strings keep what the caller had in them.
    bool selectScript(QWidget*, QString&, QString&) override { return false; }
    bool editUserScriptList(QWidget*) override { return false; }
    TGContainerPtr loadUserScriptsDefinitions() override { return nullptr; }
    QString userScript_getTitle(const TGConfigurationContainer*) override { return QString(); }
    bool userScript_isSeparator(const TGConfigurationContainer*) override { return false; }
    QString userScript_getMenuHint(const TGConfigurationContainer*) override { return QString(); }
    void userScript_getCategoryAndScriptNameFromMenuHint(
        const QString&, QString& categoryName, QString& scriptName) override
    {
        // Both results are emptied, so a caller that reuses its strings does not go on with the
        // names of an earlier script.
        categoryName.clear();
        scriptName.clear();
    }
};

} // namespace

void registerScriptingClasses()
{
    // The engine's global unit takes each class once per program.
    static std::once_flag classes;
    // Threads that arrive during the first call wait here until it is done, so none goes on with a
    // half-filled unit. If the registration throws, the flag stays unset and the next call runs it
    // again.
    std::call_once(classes, [] {
        fsRegisterDataClasses(TfsScript::GlobalUnit());
        registerScriptFunctionModules(TfsScript::GlobalUnit());
    });
    // This runs on every call but only puts an equal factory in place. Each TScripting is new and
    // has no fields, so instances share nothing through it.
    SetScriptingFactory([] { return std::make_unique<TScripting>(); });
    SetScriptEventCategoryRegistrar(&TScriptEventManager::registerCategory);
}
