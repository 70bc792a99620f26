#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"

#include <QString>

#include <memory>

class TADOConnection;

// The global scope of the client's application settings, read without the
// client: a copy of the public BLOB variable "GlobalApplicationSettings" of
// one application. It never writes to the database; a variable that cannot
// be read fails the construction (no fallback to the defaults).
class TGlobalSettingsReader {
public:
    // Loads through the open connection.
    TGlobalSettingsReader(TADOConnection* connection, const QString& applicationID);
    // Opens a connection of its own for the load and closes it again.
    static std::unique_ptr<TGlobalSettingsReader> LoadFromDB(
        const QString& connectionString, const QString& applicationID);
    static std::unique_ptr<TGlobalSettingsReader> LoadFromDB(TADOConnection* connection, const QString& applicationID);

    // Strings 1 to 5, Booleans 1 to 10, Integers 1 to 5; indexes within the
    // bounds that the reader does not list give the empty value. Setters
    // change only the copy.
    QString getString(int index) const;
    void setString(int index, const QString& value);
    bool getBoolean(int index) const;
    void setBoolean(int index, bool value);
    int getInteger(int index) const;
    void setInteger(int index, int value);

    QString kodTerminaluProNacitaniKoduIDMedia() const { return getString(1); }
    QString casovaSlozkaProImportDotace() const { return getString(2); }
    bool povolitZamestnanciViceIDMedii() const { return getBoolean(2); }
    bool pouzivat2KodyIDMedia() const { return getBoolean(3); }
    bool pouzivatNormyVelikostiPorci() const { return getBoolean(4); }
    bool KontrolovatDuplicituOsobnichCisel() const { return getBoolean(5); }
    bool UkoncovatRozdeleniDlePP() const { return getBoolean(6); }
    bool UkoncovatKalendarDlePP() const { return getBoolean(7); }
    bool UkoncovatIDMediumDlePP() const { return getBoolean(8); }
    bool importovatDotaceZKORVA() const { return getBoolean(9); }
    int inactivityTime_TouchScreen() const { return getInteger(1); }
    int typVyskyRadku_TouchScreen() const { return getInteger(2); }

    TDateTime installationTimestamp() const;
    QString titulekUzivPoleOsoby(int n) const;
    QString TypyRozdeleniProPracovniPomery() const;
    // The payroll definitions ("Importy", "Exporty"), created when missing.
    TGConfigurationContainer* importyCCF();
    TGConfigurationContainer* exportyCCF();

    TGConfigurationContainer* globalSettingsCCF() const { return m_ccf.get(); }

private:
    TGContainerPtr m_ccf;
};
