#pragma once

// Report scripts: the template's script (ScriptText) compiled once per
// preparation under the global unit, its event handlers called with Sender,
// the report's objects, Report and Engine reachable by name, and every
// expression beyond the engine's own evaluated in the script's scope.

#include <QString>

#include <functional>

class TfrxReport;
class TfsScript;
class TADOConnection;
class TADOQuery;
class TfsMethodHelper;

// Publishes the report classes to the global unit (once; later calls do
// nothing) and makes every report prepared from now on run its script.
// Belongs to start-up, before reports are prepared on several threads.
void FrxInstallReportScript();

// Objects an owner lends to the report's script by name each time it is
// prepared (FrxLendConnection: `connection`); an empty lender takes the
// loan back. The report must outlive neither the lender's objects.
using TfrxScriptLender = std::function<void(TfsScript& script)>;
void FrxSetScriptLender(TfrxReport& report, TfrxScriptLender lender);
// Lends the connection as the script's `connection`.
void FrxLendConnection(TfrxReport& report, TADOConnection* connection);

// Compiles the report's script with its objects as a preparation would, and
// runs nothing of it (the designer's check, the template fuzz target). False
// with the message and line:col in error when it does not compile.
bool FrxCompileReportScript(TfrxReport& report, QString* error = nullptr);

// The script of the report's last preparation (its variables stay readable
// until the next one); null before the first or without FrxInstallReportScript.
TfsScript* FrxReportScript(const TfrxReport& report);

// For functions published to report scripts that take a template's own
// query (TfrxADOQuery) as argument index: its rows, the query opened on the
// report's default database when it is closed; null for nil.
TADOQuery* FrxScriptQuery(TfsMethodHelper& caller, int index);
