#pragma once

// A database program for window tests: the data-module fixture's program
// folder and SQLite database, a module whose structure object and connect a
// test can steer, and recording stand-ins of the scripting and the security
// dialogs.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "frame/ANMForm.h"
#include "frame/ClassRegistry.h"
#include "frame/ScriptingInterface.h"
#include "frame/SecurityDialogsInterface.h"

#include <optional>

namespace dbapptest {

// The structure as a test wants it; unset answers are the real ones.
class FakeStructure : public TDBStructure {
public:
    using TDBStructure::TDBStructure;
    std::optional<bool> loaded;
    std::optional<int> uncompleted;
    QString otherApplications;
    QString failure;
    struct Run {
        int defaultRecords;
        bool fast;
    };
    QList<Run> runs;
    int loads = 0;

    bool DBStructureCorrectlyLoadedFromDatabase() const override
    {
        return loaded ? *loaded : TDBStructure::DBStructureCorrectlyLoadedFromDatabase();
    }
    int GetrestructuringUncompleted() override
    {
        if (!uncompleted)
            return TDBStructure::GetrestructuringUncompleted();
        // The application codes go into the base class's field before the number is returned, as
        // the window's warning lists those names next to the count.
        FUncompleteRestructuringApplicationCode = otherApplications;
        return *uncompleted;
    }
    // Leaves the database untouched. The run is appended before the failure is thrown, so a
    // failing run is in the list too.
    bool restructureDatabase(TADOConnection*, const QString&, int addingDefaultRecordsType, bool, bool,
        bool fastRestructuralization) override
    {
        runs.append({ addingDefaultRecordsType, fastRestructuralization });
        if (!failure.isEmpty())
            throw Exception(failure);
        return true;
    }
    // Counts and then really loads, so a test can tell whether the reload after a restructuring
    // was reached.
    void loadDBStructureFromDatabase() override
    {
        ++loads;
        TDBStructure::loadDBStructureFromDatabase();
    }
    void setReplicaType(int type) { FMDBReplicaType = type; }
};

class TestModule : public TAbstractDataModule {
public:
    // A set value replaces the real connect entirely, and the connection stays in whatever state
    // it had; unset means the real one runs.
    std::optional<int> connectResult;
    int connects = 0;
    int upgrades = 0;

    TDBStructureClass getDBStructureClass() override { return DBStructureClassOf<FakeStructure>(); }
    int connectToDatabase(bool performLogin, bool lookupParams) override
    {
        ++connects;
        if (connectResult)
            return *connectResult;
        return TAbstractDataModule::connectToDatabase(performLogin, lookupParams);
    }
    // Does not call the base class: an upgrade is counted and reported as successful without
    // changing the database.
    bool upgradeApplicationStartProcedure() override
    {
        ++upgrades;
        return true;
    }
    // The cast holds because getDBStructureClass names FakeStructure as the class to create. The
    // structure must already exist.
    FakeStructure& fake() { return *static_cast<FakeStructure*>(structure.get()); }
};

// What the scripting was asked and answers.
struct ScriptingScript {
    QStringList events; // raised event codes
    QStringList executed; // "category/script"
    QStringList edited; // "category/script" of the user-value editing
    bool selectResult = true;
    QString selectedCategory = QStringLiteral("CAT");
    QString selectedScript = QStringLiteral("Skript1");
    bool listEdited = false;
    int listEdits = 0;
    // Elements "name" -> title; a title "-" is a separator, the hint is
    // "category|script".
    QList<std::pair<QString, QString>> menu;
    // When not empty, a raised event is first recorded and then throws an Exception with this
    // text.
    QString eventFailure;
};

class FakeEventManager : public IScriptEventManager {
public:
    explicit FakeEventManager(std::shared_ptr<ScriptingScript> s)
        : m_s(std::move(s))
    {
    }
    // A disabled manager returns false and records nothing, so the events list holds just what was
    // raised while enabled.
    bool executeEvent(const QString& eventCode, TCustomADODataSet*) override
    {
        if (!m_enabled)
            return false;
        m_s->events << eventCode;
        if (!m_s->eventFailure.isEmpty())
            throw Exception(m_s->eventFailure);
        return true;
    }
    bool Enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }

private:
    std::shared_ptr<ScriptingScript> m_s;
    bool m_enabled = true;
};

class FakeScriptManager : public IScriptManager {
public:
    explicit FakeScriptManager(std::shared_ptr<ScriptingScript> s)
        : m_s(std::move(s))
    {
    }
    // Nothing is run; category "CAT" and script "Skript1" are recorded as "CAT/Skript1".
    void executeScript(const QString& category, const QString& script) override
    {
        m_s->executed << category + QLatin1Char('/') + script;
    }
    bool editUserVarValues(const QString& category, const QString& script, TGConfigurationContainer*) override
    {
        m_s->edited << category + QLatin1Char('/') + script;
        return true;
    }

private:
    std::shared_ptr<ScriptingScript> m_s;
};

// Hands the same script struct to every manager it creates, so events, runs and edits from
// different managers end up in one record.
class FakeScripting : public IScripting {
public:
    explicit FakeScripting(std::shared_ptr<ScriptingScript> s)
        : m_s(std::move(s))
    {
    }
    std::unique_ptr<IScriptEventManager> createScriptEventManager(
        TADOConnection*, const QString&, const QString&, const QString&, const TFrameScriptVariablesEvent&) override
    {
        return std::make_unique<FakeEventManager>(m_s);
    }
    std::unique_ptr<IScriptManager> createScriptManager(
        TADOConnection*, const QString&, const QString&, const TFrameScriptVariablesEvent&) override
    {
        return std::make_unique<FakeScriptManager>(m_s);
    }
    // Fills both names even when the answer is false, so a caller that ignores the result would go
    // on with a plausible script.
    bool selectScript(QWidget*, QString& category, QString& script) override
    {
        category = m_s->selectedCategory;
        script = m_s->selectedScript;
        return m_s->selectResult;
    }
    bool editUserScriptList(QWidget*) override
    {
        ++m_s->listEdits;
        return m_s->listEdited;
    }
    TGContainerPtr loadUserScriptsDefinitions() override
    {
        TGContainerPtr root = TGConfigurationContainer::Create();
        // Set before the children are added, so the menu keeps the order of the list and is not
        // sorted by name.
        root->SetisUnSortedContainer(true);
        for (const auto& [name, title] : m_s->menu) {
            TGConfigurationContainer* e = NeedChildContainer(root.get(), name);
            e->currentSetString(QStringLiteral("Title"), title, true);
        }
        return root;
    }
    QString userScript_getTitle(const TGConfigurationContainer* e) override
    {
        return e->currentGetStringDefault(QStringLiteral("Title"), QString());
    }
    bool userScript_isSeparator(const TGConfigurationContainer* e) override
    {
        return userScript_getTitle(e) == QLatin1String("-");
    }
    // Built from the title and not from the element name: an element "Druhy" titled "Uzávěrka"
    // gives "CAT|Uzávěrka", and that title is what gets recorded as the script.
    QString userScript_getMenuHint(const TGConfigurationContainer* e) override
    {
        return QStringLiteral("CAT|") + userScript_getTitle(e);
    }
    void userScript_getCategoryAndScriptNameFromMenuHint(const QString& hint, QString& c, QString& s) override
    {
        c = hint.section(QLatin1Char('|'), 0, 0);
        // Takes everything after the first bar, so a title with a bar of its own survives:
        // "CAT|a|b" gives "CAT" and "a|b".
        s = hint.section(QLatin1Char('|'), 1);
    }

private:
    std::shared_ptr<ScriptingScript> m_s;
};

struct SecurityDialogsScript {
    int changes = 0;
    bool changeResult = true;
};

class FakeSecurityDialogs : public ISecurityDialogs {
public:
    explicit FakeSecurityDialogs(std::shared_ptr<SecurityDialogsScript> s)
        : m_s(std::move(s))
    {
    }
    // The call is counted whatever the answer, so a refused change is seen as asked.
    bool changePasswordDialog() override
    {
        ++m_s->changes;
        return m_s->changeResult;
    }

private:
    std::shared_ptr<SecurityDialogsScript> m_s;
};

} // namespace dbapptest
