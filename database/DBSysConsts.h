/*
 * Holds the names that the database code puts into its SQL and field look-ups, without any logic.
 * DBUtils.cpp uses them to write and purge the log, to read variables and to stamp audit fields.
 * DBSystemTables.cpp spells the table names as its own literals, so a table renamed here must be
 * renamed there too, or queries would name a table that the definitions do not create.
 */
#pragma once

#include <QString>

// The names under which the database code reaches the system tables and the
// audit fields of ordinary tables. They never change while a program runs.
inline const QString SYS_DDEF = QStringLiteral("SYS_DDEF");
inline const QString SYS_VAR = QStringLiteral("SYS_VAR");
inline const QString SYS_VAR_CONTEXT = QStringLiteral("SYS_VAR_CONTEXT");
inline const QString SYS_VAR_GLOBAL = QStringLiteral("SYS_VAR_GLOBAL");
inline const QString SYS_BVAR = QStringLiteral("SYS_BVAR");
inline const QString SYS_BVAR_CONTEXT = QStringLiteral("SYS_BVAR_CONTEXT");
inline const QString SYS_BVAR_GLOBAL = QStringLiteral("SYS_BVAR_GLOBAL");
inline const QString SYS_USR = QStringLiteral("SYS_USR");
inline const QString SYS_GRP = QStringLiteral("SYS_GRP");
inline const QString SYS_GRPM = QStringLiteral("SYS_GRPM");
inline const QString SYS_FLT = QStringLiteral("SYS_FLT");
inline const QString SYS_RPT = QStringLiteral("SYS_RPT");
inline const QString SYS_SCR = QStringLiteral("SYS_SCR");
inline const QString SYS_EXPT = QStringLiteral("SYS_EXPT");
inline const QString SYS_RMRC = QStringLiteral("SYS_RMRC");
inline const QString SYS_RMRE = QStringLiteral("SYS_RMRE");
inline const QString SYS_RMCC = QStringLiteral("SYS_RMCC");
inline const QString SYS_RMCS = QStringLiteral("SYS_RMCS");
inline const QString SYS_RMCF = QStringLiteral("SYS_RMCF");
inline const QString SYS_RMRF = QStringLiteral("SYS_RMRF");
inline const QString SYS_RMFL = QStringLiteral("SYS_RMFL");
inline const QString SYS_RMFR = QStringLiteral("SYS_RMFR");
inline const QString SYS_LOG = QStringLiteral("SYS_LOG");
inline const QString SYS_DB_LOG = QStringLiteral("SYS_DB_LOG");

// SetAuditFields picks the Insert pair for a new row and the Update pair for an edited one; a
// dataset that lacks these fields is passed over.
inline const QString Insert_UserName = QStringLiteral("Insert_UserName");
inline const QString Insert_Timestamp = QStringLiteral("Insert_Timestamp");
inline const QString Update_UserName = QStringLiteral("Update_UserName");
inline const QString Update_Timestamp = QStringLiteral("Update_Timestamp");
