#pragma once

#include "database/DBPlatform.h"

#include <QString>

#include <functional>

class TADOConnection;

// Rebuilding the access groups from the divisions of one type: one group per
// division, its members those of the division (or, through the hierarchy, of
// every division under it). No widgets: the utilities agent links these too.
//
// Each procedure is one statement and writes its data-change log row only
// when both the application ID and the user name are given; errors pass to
// the caller.

// Every access group goes; their members go with them through the key.
void SyncAccessGroups_DeleteGroups(
    TADOConnection& connection, const QString& applicationID, const QString& userName);
void SyncAccessGroups_CreateFromDivisions(
    TADOConnection& connection, int divisionType, const QString& applicationID, const QString& userName);
void SyncAccessGroups_AssignPersons(TADOConnection& connection, int divisionType, const QString& applicationID,
    const QString& userName, bool applyHierarchy);

// The three in one transaction (a savepoint of the caller's): a failure
// leaves the previous groups and members as they were and is raised again.
// beforeStep, when given, hears 1, 2 and 3 before the delete, the groups and
// the members.
void SyncAccessGroups_Run(TADOConnection& connection, int divisionType, const QString& applicationID,
    const QString& userName, bool applyHierarchy, const std::function<void(int step)>& beforeStep = {});

// The member insert in the dialect of the platform. Through the hierarchy,
// memberships of one working relation starting on one day in several
// divisions merge into one row that stays open-ended when any of them is.
QString SyncAccessGroups_AssignPersonsSQL(TConnectedDatabaseType db, int divisionType, bool applyHierarchy);
