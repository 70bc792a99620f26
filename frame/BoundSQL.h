#pragma once

// The data module's logged execution with bound values: each ":name"
// parameter of the text (outside quotes) takes the value of that name, and
// the data-change log row is the text form's, each value written as the
// dialect's literal in place of its parameter.

#include <QString>
#include <QStringList>
#include <QVariantMap>

class TAbstractDataModule;
class TADOConnection;

void ExecuteSQL(TAbstractDataModule& dataModule, const QString& SQLText, const QVariantMap& values,
    const QString& srcDescription, bool raiseIfException);

// The ":name" parameters of an SQL text in the order they appear (a name
// may repeat), and the text with each replaced by its value's literal; a
// name without a value raises.
QStringList BoundSQLParameterNames(const QString& SQLText);
QString BoundSQLLogText(const TADOConnection* connection, const QString& SQLText, const QVariantMap& values);
