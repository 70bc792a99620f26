#pragma once

#include "foundation/Exceptions.h"

#include <QString>

// The indexed settings of the client: key, scope and default of each index.
// The client's settings object and the global settings reader of programs
// without the client read the same keys with the same defaults.

enum TApplicationSettingScope { assGlobal = 0, assLocal = 1, assUser = 2 };

struct TStringSettingRow {
    const char* key;
    TApplicationSettingScope scope;
    const char* defaultValue;
};
struct TBooleanSettingRow {
    const char* key;
    TApplicationSettingScope scope;
    bool defaultValue;
};
struct TIntegerSettingRow {
    const char* key;
    TApplicationSettingScope scope;
    int defaultValue;
};

inline constexpr int StringSettingCount = 5;
inline constexpr int BooleanSettingCount = 17;
inline constexpr int IntegerSettingCount = 8;

// Rows by index (1-based); null for an index outside the table or not used.
const TStringSettingRow* StringSettingRow(int index);
const TBooleanSettingRow* BooleanSettingRow(int index);
const TIntegerSettingRow* IntegerSettingRow(int index);

// "Chyba v nastavení položky s indexem %d v metodě %s!"
[[noreturn]] void RaiseSettingIndexError(int index, const char* operation);

// Keys of the other global entries.
inline const QString GlobalApplicationSettingsVariable = QStringLiteral("GlobalApplicationSettings");
inline const QString InstallationTimestampKey = QStringLiteral("InstallationTimestamp");
inline const QString TypyRozdeleniProPPKey = QStringLiteral("TypyRozdeleniProPP");
inline const QString ImportyKey = QStringLiteral("Importy");
inline const QString ExportyKey = QStringLiteral("Exporty");
QString TitulekUzivPoleOsobyKey(int n);

class TGConfigurationContainer;
// The child container of that name, created when missing (a value of that
// name gives way to it); no current context moves.
TGConfigurationContainer* SettingsChildContainer(TGConfigurationContainer* parent, const QString& name);
QString TitulekUzivPoleOsobyDefault(int n);
