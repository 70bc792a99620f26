/*
 * Lets a test drive code that opens administration dialogs without showing a window. The fake
 * keeps no state but a shared pointer to the script, so the test sets functions and results before
 * a call and reads names, flags and contexts after it. The connection entries run the test's
 * functions, the other int entries look up a result by name, and the remaining ones return a fixed
 * value. Names pile up in call order and nothing here clears them.
 */
#pragma once

// The administration as a test scripts it: every entry is recorded by name,
// the two connection entries answer through the test's functions, the rest
// answer Cancel.

#include "frame/AdministrationInterface.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

struct AdministrationScript {
    QStringList calls;
    std::function<int(TDatabaseConnectionParameters*)> parameters;
    // The function receives the caller's store callback and has to call it itself if the choice is
    // to be kept; the fake does not call it.
    std::function<int(TGConfigurationContainer*, const IAdministration::TStoreDatabaseParameters&)> selector;
    // Results of the other modal entries by name (Cancel when absent), and
    // the settings context each was given.
    QMap<QString, int> results;
    // Keyed by the same names as the calls. The pointers are borrowed, and a second call of the
    // same entry overwrites the first.
    QMap<QString, TGConfigurationContainer*> contexts;
    // What the selector was given.
    bool allowEditDBList = false;
    bool allowCreate = false;
    // Stays -1 until the selector is opened, so a test can tell that from a limit of 0 passed in.
    int maxCount = -1;
    // The entries it answers as built; every entry when unset.
    std::function<bool(TAdministrationEntry)> available;
};

class FakeAdministration : public IAdministration {
public:
    // Shared ownership lets the test read the script even after the fake is gone.
    explicit FakeAdministration(std::shared_ptr<AdministrationScript> script)
        : m_script(std::move(script))
    {
    }

    // Asking for availability leaves no trace in the recorded calls.
    bool isAvailable(TAdministrationEntry entry) const override
    {
        return !m_script->available || m_script->available(entry);
    }
    int databaseConnectionParametersDialog(QWidget*, const QString&, TDatabaseConnectionParameters* p, bool) override
    {
        m_script->calls << QStringLiteral("parameters");
        return m_script->parameters ? m_script->parameters(p) : 2;
    }
    int databaseSelectorDialog(QWidget*, TGConfigurationContainer* ccf, TDatabaseConnectionRestrictionType,
        bool allowEditDBList, bool allowCreate, int maxCount, const TStoreDatabaseParameters& store) override
    {
        // The name and the flags are stored before the test's function runs, so the function can
        // already read them.
        m_script->calls << QStringLiteral("selector");
        m_script->allowEditDBList = allowEditDBList;
        m_script->allowCreate = allowCreate;
        m_script->maxCount = maxCount;
        return m_script->selector ? m_script->selector(ccf, store) : 2;
    }
    bool computerRosterDialog(QWidget*, TGConfigurationContainer*, TADOConnection*,
        const TComputerRosterColumnProvider&) override
    {
        return record("roster", false);
    }
    int backupDatabaseDialog(QWidget*, TGConfigurationContainer* ccf) override { return modal("backup", ccf); }
    int restoreDatabaseDialog(QWidget*, TGConfigurationContainer* ccf) override { return modal("restore", ccf); }
    int createReplicaDialog(QWidget*, TGConfigurationContainer* ccf) override { return modal("replica", ccf); }
    int synchronizeWithReplicaDialog(
        QWidget*, const QString&, const QString&, TADOConnection*, TGConfigurationContainer* ccf) override
    {
        return modal("synchronize", ccf);
    }
    int archivaceDialog(QWidget*, TGConfigurationContainer* ccf) override { return modal("archive", ccf); }
    int dearchivaceDialog(QWidget*, TGConfigurationContainer* ccf) override { return modal("dearchive", ccf); }
    // The 0 only gives the template a type; the result is dropped.
    void dbSampleExport(QWidget*, bool, bool) override { record("sampleExport", 0); }
    bool dbSampleImport(QWidget*) override { return record("sampleImport", false); }
    void usersEditor(QWidget*, TGConfigurationContainer*, ISecurityDialogs*, QMenuBar*, const QStringList&,
        const QString&) override
    {
        record("users", 0);
    }
    // T is deduced as the null pointer type here, which converts to the widget pointer on return.
    QWidget* showLogBrowser(QWidget*, TGConfigurationContainer*) override { return record("log", nullptr); }
    QWidget* showDBLogBrowser(QWidget*, TGConfigurationContainer*) override { return record("dblog", nullptr); }
    QWidget* showSQLTerminal(QWidget*, TGConfigurationContainer*) override { return record("sql", nullptr); }
    QWidget* showAccessGroupsBrowser(QWidget*, TGConfigurationContainer*) override
    {
        return record("accessGroups", nullptr);
    }
    void helpdesk(QWidget*, TGConfigurationContainer*, const QString&) override { record("helpdesk", 0); }

private:
    // With results["backup"] = 1 the backup entry returns 1; with no such key it returns 2, which
    // is Cancel.
    int modal(const char* name, TGConfigurationContainer* ccf)
    {
        const QString n = QString::fromLatin1(name);
        m_script->calls << n;
        m_script->contexts[n] = ccf;
        return m_script->results.value(n, 2);
    }
    template <class T>
    T record(const char* name, T result)
    {
        m_script->calls << QString::fromLatin1(name);
        return result;
    }

    std::shared_ptr<AdministrationScript> m_script;
};
