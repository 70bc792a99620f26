/*
 * Keeps the Active Directory settings in one configuration container, which is loaded from and
 * stored to a single global database variable as a whole. Getters and setters touch only that
 * container in memory, so a change reaches the database only through SaveSettings. Values are
 * addressed by a one-based index within their type. Passwords are encrypted on the way in and
 * decrypted on the way out with the key given to the constructor, so reading them back needs the
 * same key.
 */
#include "client/core/ADSettings.h"

#include "client/core/ApplicationSettingsTable.h"
#include "database/DBPublicVariables.h"
#include "foundation/SecretCipher.h"

namespace {

// Loading and saving share this name; with another spelling, settings already stored would no
// longer be found.
const QString VariableName = QStringLiteral("AciveDirectorySettings");
constexpr int DefaultRoleDivisionType = 11;

// The order is the index callers use, less one: index 3 reads kStrings[2],
// "ImplicitniHesloUzivatele". Reordering must also adjust isPassword.
const char* const kStrings[] = { "NazevDomeny", "KontejnerNovychUzivatelu", "ImplicitniHesloUzivatele",
    "NazevUzivateleDomeny", "HesloUzivateleDomeny" };

bool isPassword(int index)
{
    return index == 3 || index == 5;
}

} // namespace

TActiveDirectorySettings::TActiveDirectorySettings(const QString& passwordKey)
    : ccf(TGConfigurationContainer::Create())
    , m_passwordKey(passwordKey)
{
}

TActiveDirectorySettings::~TActiveDirectorySettings() = default;

void TActiveDirectorySettings::LoadSettings(TADOConnection* _connection)
{
    try {
        TDBPublicGlobalBlobVariables::DBLoadCCF(_connection, VariableName, ccf.get());
    } catch (const TDBPublicGlobalBlobVariablesException& e) {
        // A failure of the database itself comes with its cause; only a
        // missing variable means "not set up yet".
        if (e.inner())
            throw;
        // Drops whatever the container held before, so the getters answer their defaults.
        ccf->currentClear();
    }
}

void TActiveDirectorySettings::SaveSettings(TADOConnection* _connection)
{
    TDBPublicGlobalBlobVariables::DBStoreCCF(_connection, VariableName, ccf.get(), QString());
}

QString TActiveDirectorySettings::getString(int index) const
{
    if (index < 1 || index > 5)
        RaiseSettingIndexError(index, "getString");
    const QString stored = ccf->currentGetStringDefault(QString::fromLatin1(kStrings[index - 1]), QString());
    return isPassword(index) ? DecryptSecret(stored, m_passwordKey) : stored;
}

void TActiveDirectorySettings::setString(int index, const QString& value)
{
    if (index < 1 || index > 5)
        RaiseSettingIndexError(index, "setString");
    // An empty password skips encryption and is stored as it is.
    const QString stored = isPassword(index) && !value.isEmpty() ? EncryptSecret(value, m_passwordKey) : value;
    ccf->currentSetStringDefault(QString::fromLatin1(kStrings[index - 1]), stored, QString());
}

bool TActiveDirectorySettings::getGlobalBoolean(int index) const
{
    if (index != 1)
        RaiseSettingIndexError(index, "getGlobalBoolean");
    return ccf->currentGetBooleanDefault(QStringLiteral("PristupDoADPresDanehoUzivatele"), false);
}

void TActiveDirectorySettings::setBoolean(int index, bool value)
{
    if (index != 1)
        RaiseSettingIndexError(index, "setBoolean");
    ccf->currentSetBooleanDefault(QStringLiteral("PristupDoADPresDanehoUzivatele"), value, false);
}

int TActiveDirectorySettings::getGlobalInteger(int index) const
{
    if (index != 1)
        RaiseSettingIndexError(index, "getGlobalInteger");
    // Reading and writing pass the same default, so both agree on what an absent value means.
    return ccf->currentGetIntegerDefault(QStringLiteral("TypRozdeleniProRoleAD"), DefaultRoleDivisionType);
}

void TActiveDirectorySettings::setInteger(int index, int value)
{
    if (index != 1)
        RaiseSettingIndexError(index, "setInteger");
    ccf->currentSetIntegerDefault(QStringLiteral("TypRozdeleniProRoleAD"), value, DefaultRoleDivisionType);
}
