#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TADOConnection;
class TCustomADODataSet;

// Fills a container with the application variables that a script sees (the
// data module's handler).
using TFrameScriptVariablesEvent = std::function<void(TGConfigurationContainer& variables)>;

// Raises the script events of one category: runs, in list order, every
// script of the category whose name begins with the event code, any case.
class IScriptEventManager {
public:
    virtual ~IScriptEventManager();
    // True when a script ran; a script's error reaches the caller. Nothing
    // runs while the manager is not enabled.
    virtual bool executeEvent(const QString& eventCode, TCustomADODataSet* eventDataSet) = 0;
    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

// Runs one stored script and edits the stored values of its user variables.
class IScriptManager {
public:
    virtual ~IScriptManager();
    virtual void executeScript(const QString& categoryName, const QString& scriptName) = 0;
    // True when the values were changed.
    virtual bool editUserVarValues(
        const QString& categoryName, const QString& scriptName, TGConfigurationContainer* formSettingsCCF)
        = 0;
};

// What the frame needs of the scripting. The program registers the
// implementation; while none is registered no events are raised and the
// windows hide the script actions.
class IScripting {
public:
    virtual ~IScripting();

    virtual std::unique_ptr<IScriptEventManager> createScriptEventManager(TADOConnection* connection,
        const QString& applicationID, const QString& userName, const QString& scriptCategory,
        const TFrameScriptVariablesEvent& addScriptVariables)
        = 0;
    virtual std::unique_ptr<IScriptManager> createScriptManager(TADOConnection* connection,
        const QString& applicationID, const QString& userName, const TFrameScriptVariablesEvent& addScriptVariables)
        = 0;

    // False while the program has none of the windows of the user's script
    // menu, the script choice and the user values; the frame then hides the
    // actions that open them.
    virtual bool hasUserScriptWindows() const { return true; }

    // The modal choice of a stored script; false when cancelled.
    virtual bool selectScript(QWidget* owner, QString& selectedCategory, QString& selectedScript) = 0;

    // ---- the user's script menu
    // The editor of the menu; true when saved.
    virtual bool editUserScriptList(QWidget* owner) = 0;
    // A new container with one element per menu entry, in menu order.
    virtual TGContainerPtr loadUserScriptsDefinitions() = 0;
    virtual QString userScript_getTitle(const TGConfigurationContainer* element) = 0;
    virtual bool userScript_isSeparator(const TGConfigurationContainer* element) = 0;
    // Category and script of the entry, in the form the next call reads back.
    virtual QString userScript_getMenuHint(const TGConfigurationContainer* element) = 0;
    virtual void userScript_getCategoryAndScriptNameFromMenuHint(
        const QString& hint, QString& categoryName, QString& scriptName)
        = 0;
};

using TScriptingFactory = std::function<std::unique_ptr<IScripting>()>;
void SetScriptingFactory(TScriptingFactory factory);
bool HasScripting();
// Null when no implementation is registered.
std::unique_ptr<IScripting> CreateScripting();

// The categories of script events with their event codes, in the order the
// windows registered them (the script editor offers them). A code already
// registered for the category is ignored.
void RegisterScriptEventCategory(const QString& category, const QStringList& eventCodes);
QStringList RegisteredScriptEventCategories();
QStringList RegisteredScriptEventCodes(const QString& category);

// The scripting keeps the categories its dialogs offer: the registrar it
// installs receives every category registered so far at once, then each
// later registration. Null stops the forwarding.
using TScriptEventCategoryRegistrar = std::function<void(const QString& category, const QStringList& eventCodes)>;
void SetScriptEventCategoryRegistrar(TScriptEventCategoryRegistrar registrar);
