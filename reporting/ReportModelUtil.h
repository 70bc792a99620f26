#pragma once

#include <QString>

#include <exception>

class TAbstractDataModule;
class TCustomADODataSet;
class TSecurity;

// What the report manager's objects share of the program: its data module,
// the signed-in user and his rights, and their failures.
namespace ReportModelUtil {

// The owner of what the program defines.
inline const QString kOwner = QStringLiteral("¤");

// Raises when the program has no data module.
TAbstractDataModule& module();
TSecurity* security();
// Without a security object every right is granted.
bool hasRight(const QString& right);
bool isAdministrator();
QString currentUser();
[[noreturn]] void refuse(const QString& text);
[[noreturn]] void raiseWithCause(const QString& message, const std::exception& cause);
// A key column's value without the CHAR padding.
QString keyText(const TCustomADODataSet& row, const QString& field);

} // namespace ReportModelUtil
