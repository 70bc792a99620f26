#pragma once

#include "client/core/SecurityKeys.h"

#include "foundation/ConfigurationContainer.h"
#include "platform/script/fsScript.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TADOConnection;
class TCustomADODataSet;
class TScriptManager;

// Fills a container with the application variables a script sees.
using TAddScriptVariablesEvent = std::function<void(TGConfigurationContainer& variables)>;
// Stores the editor's script container and comment (the row is posted at once).
using TSaveScriptHandler = std::function<void(TGConfigurationContainer& scriptCCF, const QString& comment)>;

// The windows in which a script is written and its user values are set.
// The script manager opens them; they never touch the database.
class TScriptEditorService {
public:
    virtual ~TScriptEditorService() = default;
    // Modal; the editor works on its own copies and calls save for each save.
    virtual void editScript(TScriptManager& manager, const TGConfigurationContainer& scriptCCF,
        const TGConfigurationContainer& userVarValuesCCF, const QString& scriptName, const QString& categoryName,
        const QString& comment, const TSaveScriptHandler& save)
        = 0;
    // True when closed with OK and a value changed; userVarValuesCCF then holds the values.
    virtual bool editUserVarValues(const TGConfigurationContainer& scriptCCF,
        TGConfigurationContainer& userVarValuesCCF, TGConfigurationContainer* settings)
        = 0;
};

// The service the script managers use; null restores none (editing then fails).
void SetScriptEditorService(std::shared_ptr<TScriptEditorService> service);
TScriptEditorService* ScriptEditorService();

// The key byte of scrambled script sources. Every program of an installation
// must use the same byte, or the others cannot read the locked scripts and
// exported files. Programs install their configured value (the "ScriptKeyByte"
// setting of client/core) at start-up; until then its default applies.
void SetScriptKeyByte(quint8 keyByte);
quint8 ScriptKeyByte();

// A script's password as stored: a verifier, or the text of a value that an
// earlier version wrote.
struct TScriptPassword {
    enum Kind { None, Verifier, OldText } kind = None;
    QByteArray salt;
    QByteArray hash;
    QString oldText;
    // Letters A to Z match in either case; every other letter must match exactly.
    bool matches(const QString& entry) const;
};

// Reads and writes the stored scripts of one application (SYS_SCR) and runs
// them on its one engine.
class TScriptManager {
public:
    TScriptManager(TADOConnection* connection, const QString& applicationID, const QString& userName,
        TAddScriptVariablesEvent addScriptVariablesEvent = {});
    virtual ~TScriptManager();
    TScriptManager(const TScriptManager&) = delete;
    TScriptManager& operator=(const TScriptManager&) = delete;

    TADOConnection* connection() const { return FConnection; }
    const QString& applicationID() const { return FApplicationID; }
    const QString& userName() const { return FUserName; }
    TfsScript& fsScript() { return m_script; }

    void loadCategoryList(QStringList& list);
    void loadScriptList(const QString& categoryName, QStringList& list);
    // The same without a manager: the names of the category's scripts in the
    // order the database sorts them.
    static void loadScriptNames(TADOConnection* connection, const QString& applicationID, const QString& categoryName,
        QStringList& list);
    bool scriptExists(const QString& categoryName, const QString& scriptName);

    bool newScript(const QString& categoryName, const QString& scriptName, const TGConfigurationContainer* scriptCCF,
        const QString& comment);
    bool editScript(const QString& categoryName, const QString& scriptName);
    bool editScript(TCustomADODataSet& row);
    bool deleteScript(const QString& categoryName, const QString& scriptName);
    bool deleteScript(TCustomADODataSet& row);

    void executeScript(const QString& categoryName, const QString& scriptName);
    void executeScript(TCustomADODataSet& row);
    void executeScript(const TGConfigurationContainer& scriptCCF, const TGConfigurationContainer& userVarValuesCCF);
    void executeScript(const QString& sourceCode, const TGConfigurationContainer* varValuesCCF);

    void saveUserVarValuesToCCF(const QString& categoryName, const QString& scriptName, TGConfigurationContainer& ccf);
    void saveUserVarValuesToCCF(TCustomADODataSet& row, TGConfigurationContainer& ccf);
    void loadUserVarValuesFromCCF(
        const QString& categoryName, const QString& scriptName, const TGConfigurationContainer& ccf);
    void loadUserVarValuesFromCCF(TCustomADODataSet& row, const TGConfigurationContainer& ccf);
    bool editUserVarValues(const QString& categoryName, const QString& scriptName, TGConfigurationContainer* settings);
    bool editUserVarValues(TCustomADODataSet& row, TGConfigurationContainer* settings);

    void loadScriptFromFile(const QString& fileName);
    void saveScriptToFile(const QString& categoryName, const QString& scriptName, const QString& folder);
    void saveScriptToFile(TCustomADODataSet& row, const QString& folder);

    // Gives the engine the connection, the application variables and the user variables.
    virtual void addScriptItems(const TGConfigurationContainer* varValuesCCF);

    static QString loadSourceCodeFromCCF(const TGConfigurationContainer& scriptCCF);
    static void saveSourceCodeToCCF(TGConfigurationContainer& scriptCCF, const QString& sourceCode);
    static TScriptPassword loadScriptPasswordFromCCF(const TGConfigurationContainer& scriptCCF);
    static void saveScriptPasswordToCCF(TGConfigurationContainer& scriptCCF, const QString& password);
    // The values of one run or one editing: null without definitions or when
    // the values cannot be built.
    static TGContainerPtr createVarValuesCCF(
        const TGConfigurationContainer& scriptCCF, const TGConfigurationContainer* userVarValuesCCF);

private:
    std::unique_ptr<TCustomADODataSet> findScript(
        const QString& categoryName, const QString& scriptName, bool mustExist);
    static void addVariables(TfsScript& script, const TGConfigurationContainer& values);

    TADOConnection* FConnection;
    QString FApplicationID;
    QString FUserName;
    TAddScriptVariablesEvent AddScriptVariablesEvent;
    TfsScript m_script;
};
