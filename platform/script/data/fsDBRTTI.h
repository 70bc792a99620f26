#pragma once

#include <QString>

class TfsScript;
class TADOConnection;

// Publishes TADOConnection, TDataSet, TCustomADODataSet, TADOQuery, TField,
// TParameters and TParameter over the data-access layer. Called once at
// start-up by programs whose scripts use the database.
void fsRegisterDataClasses(TfsScript& unit);

// Lends the program's connection to a script as a variable (the object
// `connection` of the script runner); the script may use it but not free it.
void fsAddConnectionVariable(TfsScript& script, const QString& name, TADOConnection* connection);
