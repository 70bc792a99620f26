#pragma once

#include "AdministrationInterface.h"

#include <QString>

class TADOConnection;

// The applications connected from one computer (the trimmed name, as the
// connection registry keeps it), joined by ", ".
QString VelConnectedApplications(TADOConnection* connection, const QString& computerName);

// The "Aplikace" column (150 pixels) that the maker-level programs add to
// the administration's list of connected computers.
IAdministration::TComputerRosterColumnProvider VelComputerRosterColumns(TADOConnection* connection);
