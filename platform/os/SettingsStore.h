#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The per-user settings store of one application: an INI file under the
// user's configuration folder (~/.config/Tarnel/<application ID>.ini), keys
// grouped as the programs name them ("Software\Tarnel\REFEKTA" keeps its
// values in the file of REFEKTA).
std::unique_ptr<QSettings> OpenSettingsStore(const QString& applicationID);

// The application ID the OS layer uses when a caller does not name one
// (REFEKTA until the program sets its own).
QString SettingsApplicationID();
void SetSettingsApplicationID(const QString& applicationID);
