#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/TObject.h"

#include <QString>

class TADOConnection;

// How the system reaches the directory: the global public BLOB variable
// "AciveDirectorySettings" (spelled so: the directory agent reads it). The
// two passwords never stand in the stored container as plain text: they are
// encrypted under the password key when written and decrypted when read; an
// old plain value is still read.
class TActiveDirectorySettings : public TObject {
public:
    // The key is the program's DirectoryPasswordKey.
    explicit TActiveDirectorySettings(const QString& passwordKey);
    ~TActiveDirectorySettings() override;

    // A missing variable leaves every setting at its default; other failures pass on.
    void LoadSettings(TADOConnection* _connection);
    void SaveSettings(TADOConnection* _connection);

    QString getString(int index) const;
    void setString(int index, const QString& value);
    bool getGlobalBoolean(int index) const;
    void setBoolean(int index, bool value);
    int getGlobalInteger(int index) const;
    void setInteger(int index, int value);

    QString NazevDomeny() const { return getString(1); }
    void setNazevDomeny(const QString& v) { setString(1, v); }
    QString KontejnerNovychUzivatelu() const { return getString(2); }
    void setKontejnerNovychUzivatelu(const QString& v) { setString(2, v); }
    QString ImplicitniHesloUzivatele() const { return getString(3); }
    void setImplicitniHesloUzivatele(const QString& v) { setString(3, v); }
    QString NazevUzivateleDomeny() const { return getString(4); }
    void setNazevUzivateleDomeny(const QString& v) { setString(4, v); }
    QString HesloUzivateleDomeny() const { return getString(5); }
    void setHesloUzivateleDomeny(const QString& v) { setString(5, v); }
    bool PristupDoADPresDanehoUzivatele() const { return getGlobalBoolean(1); }
    void setPristupDoADPresDanehoUzivatele(bool v) { setBoolean(1, v); }
    int TypRozdeleniProRoleAD() const { return getGlobalInteger(1); }
    void setTypRozdeleniProRoleAD(int v) { setInteger(1, v); }

    TGContainerPtr ccf;

private:
    QString m_passwordKey;
};
