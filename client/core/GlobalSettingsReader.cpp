/*
 * Loads one application's global settings into a container at construction and answers from that
 * copy afterwards, so later changes in the database are not seen. Indexed access passes two gates:
 * checkIndex throws outside the reader's bounds, then the listed test gives an empty value, or
 * ignores the write, for an index that is within bounds but not offered. Only after both does the
 * shared table supply the key and the default.
 */
#include "client/core/GlobalSettingsReader.h"

#include "client/core/ApplicationSettingsTable.h"
#include "database/DBPublicVariables.h"
#include "platform/data/ADOConnection.h"

namespace {

// These bounds are the reader's own and stop short of the table for Booleans (10 of 17) and
// integers (5 of 8): integer 6 raises here although the table has a row for it.
constexpr int ReaderStringBound = 5;
constexpr int ReaderBooleanBound = 10;
constexpr int ReaderIntegerBound = 5;

// The entries the reader offers: the global ones of the client's table.
bool listedString(int index)
{
    return index == 1 || index == 2;
}
bool listedBoolean(int index)
{
    // Boolean 1 is the table's one user-scoped row, so it is left out; 10 is within bounds but not
    // listed, so it reads as false.
    return index >= 2 && index <= 9;
}
bool listedInteger(int index)
{
    return index == 1 || index == 2;
}

void checkIndex(int index, int bound, const char* operation)
{
    if (index < 1 || index > bound)
        RaiseSettingIndexError(index, operation);
}


} // namespace

TGlobalSettingsReader::TGlobalSettingsReader(TADOConnection* connection, const QString& applicationID)
    : m_ccf(TGConfigurationContainer::Create())
{
    // A failure here leaves the constructor as an exception, so no reader exists without loaded
    // settings.
    TDBPublicBlobVariables::DBLoadCCF(connection, applicationID, GlobalApplicationSettingsVariable, m_ccf.get());
}

std::unique_ptr<TGlobalSettingsReader> TGlobalSettingsReader::LoadFromDB(
    const QString& connectionString, const QString& applicationID)
{
    TADOConnection connection;
    connection.LoginPrompt = false;
    connection.KeepConnection = true;
    connection.setConnectionString(connectionString);
    connection.Open();
    auto reader = std::make_unique<TGlobalSettingsReader>(&connection, applicationID);
    // The reader has its copy by now and keeps no pointer to the connection, so this local one can
    // be closed and destroyed.
    connection.Close();
    return reader;
}

std::unique_ptr<TGlobalSettingsReader> TGlobalSettingsReader::LoadFromDB(
    TADOConnection* connection, const QString& applicationID)
{
    return std::make_unique<TGlobalSettingsReader>(connection, applicationID);
}

QString TGlobalSettingsReader::getString(int index) const
{
    checkIndex(index, ReaderStringBound, "getString");
    if (!listedString(index))
        return {};
    // The row is used without a null test, so each index that a listed function accepts must have
    // a row in the table.
    const TStringSettingRow* row = StringSettingRow(index);
    return m_ccf->currentGetStringDefault(QString::fromLatin1(row->key), QString::fromUtf8(row->defaultValue));
}

void TGlobalSettingsReader::setString(int index, const QString& value)
{
    checkIndex(index, ReaderStringBound, "setString");
    if (!listedString(index))
        return;
    const TStringSettingRow* row = StringSettingRow(index);
    // The default goes along because a value equal to it is not kept: setting string 2 to 995
    // stores an entry, and setting it back to 994 removes that entry.
    m_ccf->currentSetStringDefault(QString::fromLatin1(row->key), value, QString::fromUtf8(row->defaultValue));
}

bool TGlobalSettingsReader::getBoolean(int index) const
{
    checkIndex(index, ReaderBooleanBound, "getBoolean");
    if (!listedBoolean(index))
        return false;
    const TBooleanSettingRow* row = BooleanSettingRow(index);
    return m_ccf->currentGetBooleanDefault(QString::fromLatin1(row->key), row->defaultValue);
}

void TGlobalSettingsReader::setBoolean(int index, bool value)
{
    checkIndex(index, ReaderBooleanBound, "setBoolean");
    if (!listedBoolean(index))
        return;
    const TBooleanSettingRow* row = BooleanSettingRow(index);
    m_ccf->currentSetBooleanDefault(QString::fromLatin1(row->key), value, row->defaultValue);
}

int TGlobalSettingsReader::getInteger(int index) const
{
    checkIndex(index, ReaderIntegerBound, "getInteger");
    if (!listedInteger(index))
        return 0;
    const TIntegerSettingRow* row = IntegerSettingRow(index);
    return m_ccf->currentGetIntegerDefault(QString::fromLatin1(row->key), row->defaultValue);
}

void TGlobalSettingsReader::setInteger(int index, int value)
{
    checkIndex(index, ReaderIntegerBound, "setInteger");
    if (!listedInteger(index))
        return;
    const TIntegerSettingRow* row = IntegerSettingRow(index);
    m_ccf->currentSetIntegerDefault(QString::fromLatin1(row->key), value, row->defaultValue);
}

TDateTime TGlobalSettingsReader::installationTimestamp() const
{
    return m_ccf->currentGetDateTimeDefault(InstallationTimestampKey, 0);
}

QString TGlobalSettingsReader::titulekUzivPoleOsoby(int n) const
{
    // The number goes unchecked into both key and default: an unstored 3 looks for
    // "TitulekUzivPoleOsoby3" and gives "3. uživatelské pole".
    return m_ccf->currentGetStringDefault(TitulekUzivPoleOsobyKey(n), TitulekUzivPoleOsobyDefault(n));
}

QString TGlobalSettingsReader::TypyRozdeleniProPracovniPomery() const
{
    return m_ccf->currentGetStringDefault(TypyRozdeleniProPPKey, QString());
}

TGConfigurationContainer* TGlobalSettingsReader::importyCCF()
{
    // Not const, because the look-up may add the container to the copy. The pointer leads into the
    // reader's own container and must not be used after the reader is gone.
    return SettingsChildContainer(m_ccf.get(), ImportyKey);
}

TGConfigurationContainer* TGlobalSettingsReader::exportyCCF()
{
    return SettingsChildContainer(m_ccf.get(), ExportyKey);
}
