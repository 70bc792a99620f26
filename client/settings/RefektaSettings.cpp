/*
 * Reads and writes the application's options in configuration containers. The indexed accessors
 * take scope, key and default from a table row, so getter and setter of one index agree on all
 * three. The remaining methods work straight on the global container with keys of their own and do
 * not test it for null, so it has to be there before they are called.
 */
#include "client/settings/RefektaSettings.h"

#include "foundation/Picture.h"

namespace {

const QString PictureKey = QStringLiteral("ObrazekTouchscreen");

// Gives the table row as a reference. An index without a row is reported with its number and the
// accessor's name; RaiseSettingIndexError must not return, since the null row would be
// dereferenced next.
template <class Row>
const Row& checkedRow(const Row* row, int index, const char* operation)
{
    if (!row)
        RaiseSettingIndexError(index, operation);
    return *row;
}


} // namespace

QString TRefektaApplicationSettings::getString(int index) const
{
    const TStringSettingRow& row = checkedRow(StringSettingRow(index), index, "getString");
    // Defaults are read as UTF-8 because they may hold accented text, while the keys are read as
    // Latin-1. The setter has to decode both the same way, or a value equal to the default would
    // not be recognised.
    const QString defaultValue = QString::fromUtf8(row.defaultValue);
    const TGConfigurationContainer* c = scopeContainer(row.scope);
    return c ? c->currentGetStringDefault(QString::fromLatin1(row.key), defaultValue) : defaultValue;
}

void TRefektaApplicationSettings::setString(int index, const QString& value)
{
    const TStringSettingRow& row = checkedRow(StringSettingRow(index), index, "setString");
    // Without a container for the scope the value is dropped silently; the index has been checked
    // by then, so a wrong index raises in either case.
    if (TGConfigurationContainer* c = scopeContainer(row.scope))
        c->currentSetStringDefault(QString::fromLatin1(row.key), value, QString::fromUtf8(row.defaultValue));
}

bool TRefektaApplicationSettings::getBoolean(int index) const
{
    const TBooleanSettingRow& row = checkedRow(BooleanSettingRow(index), index, "getBoolean");
    const TGConfigurationContainer* c = scopeContainer(row.scope);
    return c ? c->currentGetBooleanDefault(QString::fromLatin1(row.key), row.defaultValue) : row.defaultValue;
}

void TRefektaApplicationSettings::setBoolean(int index, bool value)
{
    const TBooleanSettingRow& row = checkedRow(BooleanSettingRow(index), index, "setBoolean");
    if (TGConfigurationContainer* c = scopeContainer(row.scope))
        c->currentSetBooleanDefault(QString::fromLatin1(row.key), value, row.defaultValue);
}

int TRefektaApplicationSettings::getInteger(int index) const
{
    const TIntegerSettingRow& row = checkedRow(IntegerSettingRow(index), index, "getInteger");
    const TGConfigurationContainer* c = scopeContainer(row.scope);
    return c ? c->currentGetIntegerDefault(QString::fromLatin1(row.key), row.defaultValue) : row.defaultValue;
}

void TRefektaApplicationSettings::setInteger(int index, int value)
{
    const TIntegerSettingRow& row = checkedRow(IntegerSettingRow(index), index, "setInteger");
    if (TGConfigurationContainer* c = scopeContainer(row.scope))
        c->currentSetIntegerDefault(QString::fromLatin1(row.key), value, row.defaultValue);
}

TDateTime TRefektaApplicationSettings::installationTimestamp() const
{
    // A timestamp that was never stored reads as 0, so 0 cannot be told from a missing one.
    return FGlobalSettingsCCF->currentGetDateTimeDefault(InstallationTimestampKey, 0);
}

void TRefektaApplicationSettings::setInstallationTimestamp(TDateTime value)
{
    FGlobalSettingsCCF->currentSetDateTimeDefault(InstallationTimestampKey, value, 0);
}

QString TRefektaApplicationSettings::getTitulekUzivPoleOsoby(int index) const
{
    // Key and default both follow from the index; the setter has to use the same pair.
    return FGlobalSettingsCCF->currentGetStringDefault(TitulekUzivPoleOsobyKey(index), TitulekUzivPoleOsobyDefault(index));
}

void TRefektaApplicationSettings::setTitulekUzivPoleOsoby(int index, const QString& value)
{
    FGlobalSettingsCCF->currentSetStringDefault(TitulekUzivPoleOsobyKey(index), value, TitulekUzivPoleOsobyDefault(index));
}

QString TRefektaApplicationSettings::TypyRozdeleniProPracovniPomery() const
{
    return FGlobalSettingsCCF->currentGetStringDefault(TypyRozdeleniProPPKey, QString());
}

void TRefektaApplicationSettings::setTypyRozdeleniProPracovniPomery(const QString& value)
{
    FGlobalSettingsCCF->currentSetStringDefault(TypyRozdeleniProPPKey, value, QString());
}

// Const for this object only: the call may still add the child container to the global settings.
TGConfigurationContainer* TRefektaApplicationSettings::importyCCF() const
{
    return SettingsChildContainer(FGlobalSettingsCCF, ImportyKey);
}

TGConfigurationContainer* TRefektaApplicationSettings::exportyCCF() const
{
    return SettingsChildContainer(FGlobalSettingsCCF, ExportyKey);
}

void TRefektaApplicationSettings::NactiObrazekProTouchscreen(TPicture* picture) const
{
    if (!picture)
        throw Exception(QStringLiteral("Chyba v metodě NactiObrazekProTouchscreen!"));
    // Cleared before the lookup, so the caller never keeps an older picture when nothing is
    // stored.
    picture->clear();
    const TGConfigurationContainer* stored = FGlobalSettingsCCF->currentFindElement(PictureKey);
    // An element of another kind under the key counts as no picture.
    if (stored && stored->isBinaryObject())
        FGlobalSettingsCCF->currentGetBinaryObjectAsPicture(PictureKey, *picture);
}

void TRefektaApplicationSettings::UlozObrazekProTouchscreen(const TPicture* picture)
{
    if (!picture || picture->isEmpty()) {
        // The element is looked up first, so that removing a picture that was never stored does
        // nothing.
        if (FGlobalSettingsCCF->currentFindElement(PictureKey))
            FGlobalSettingsCCF->currentDeleteItem(PictureKey);
        return;
    }
    FGlobalSettingsCCF->currentSetPictureAsBinaryObject(PictureKey, *picture, true);
}
