#pragma once

// The database agent: runs a file of SQL statements on the database
// (task 0) or backs the database up by the means its engine offers (task 1):
// a SQLite database as a snapshot packed into an archive, SQL Server by the
// server into a file, Firebird through gbak.

#include "agents/framework/AbstractAgentApp.h"
#include "database/DBPlatform.h"

#include <functional>

class TDBAgentApplication : public TAbstractAgentApplication {
public:
    using TAbstractAgentApplication::TAbstractAgentApplication;

    QString script() const;
    // -destination: with its "<format>" sections as the current date and time.
    QString destination() const;

    QString getHelpText() const override;
    void execute() override;

    // The backup by the given engine, on the agent's open connection.
    void backup(std::unique_ptr<TADOConnection>& connection, TConnectedDatabaseType engine);

    // Total bytes the archive of a SQLite backup reads, for its progress.
    quint32 totalVolumeSize = 0;

private:
    void runScript(TADOConnection& connection);
    void backupSQLite(std::unique_ptr<TADOConnection>& connection);
    void backupSqlServer(TADOConnection& connection);
    void backupFirebird(TADOConnection& connection);
};

// The agent's program block, titled "REFEKTA DB agent"; prepare sees the
// agent before it runs.
int RunDBAgent(int argc, char** argv, const std::function<void(TDBAgentApplication&)>& prepare = {});
