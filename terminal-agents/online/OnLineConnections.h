#pragma once

#include <QString>

#include <memory>

class TADOConnection;

// The connections of the on-line agent's threads: keep-connection on, no
// login prompt, and never a new empty SQLite file in place of a missing one.
std::unique_ptr<TADOConnection> openOnLineConnection(const QString& connectionString);
// Closes the connection when it is open and opens it again, with the same
// refusal of a missing SQLite file.
void reopenOnLineConnection(TADOConnection& connection);
