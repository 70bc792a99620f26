/*
 * Opens and reopens database connections, checking the database file before each Open because
 * SQLite would create a missing one.
 */
#include "terminal-agents/online/OnLineConnections.h"

#include "agents/framework/AbstractAgentApp.h"
#include "platform/data/ADOConnection.h"

std::unique_ptr<TADOConnection> openOnLineConnection(const QString& connectionString)
{
    CheckAgentDatabaseFile(connectionString);
    auto connection = std::make_unique<TADOConnection>();
    connection->setConnectionString(connectionString);
    connection->KeepConnection = true;
    connection->LoginPrompt = false;
    connection->Open();
    return connection;
}

void reopenOnLineConnection(TADOConnection& connection)
{
    if (connection.Connected())
        connection.Close();
    // Checked again, since the file may have disappeared after the first opening. By now the
    // connection is closed, and it stays closed if the check throws.
    CheckAgentDatabaseFile(connection.ConnectionString());
    connection.Open();
}
