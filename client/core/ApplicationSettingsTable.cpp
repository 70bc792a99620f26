/*
 * Holds the key, scope and default of each indexed setting in three constant tables and hands out
 * rows by 1-based index, so that different programs agree on what a missing entry means. The
 * look-ups answer null for an index without a row and leave it to the caller to raise the error
 * through RaiseSettingIndexError. The other helpers build the keys and defaults of numbered
 * captions and find or create child containers.
 */
#include "client/core/ApplicationSettingsTable.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"

namespace {

// A row's position is its index, so inserting or reordering rows would shift the settings behind
// the numbers that callers pass. Index 2, for example, is the second row, with the default 994.
const TStringSettingRow kStrings[StringSettingCount] = {
    { "kodTerminaluProNacitaniKoduIDMedia", assLocal, "" },
    { "casovaSlozkaProImportDotace", assGlobal, "994" },
    { "SestavaProPotvrzeniPlatby", assGlobal, "" },
    { "TouchscreenDenniVysledky", assGlobal, "" },
    { "VydejniMisto", assLocal, "" },
};

const TBooleanSettingRow kBooleans[BooleanSettingCount] = {
    { "PotvrzovatPresunMeziSeznamy", assUser, true },
    { "povolitZamestnanciViceIDMedii", assGlobal, false },
    { "pouzivat2KodyIDMedia", assGlobal, false },
    { "pouzivatNormyVelikostiPorci", assGlobal, false },
    { "KontrolovatDuplicituOsobnichCisel", assGlobal, true },
    { "UkoncovatRozdeleniDlePP", assGlobal, true },
    { "UkoncovatKalendarDlePP", assGlobal, true },
    { "UkoncovatIDMediumDlePP", assGlobal, true },
    { "importovatDotaceZKORVA", assGlobal, false },
    { "potvrditObjednavkuKartou_Touch", assGlobal, false },
    { "PovolitPoruseniPravidelManual", assGlobal, true },
    { "TouchScreenPovolitDochazku", assGlobal, false },
    { "TouchScreenPotvrzeniDruheObjednavky", assGlobal, false },
    { "TouchScreenZpravyFullScreen", assGlobal, false },
    { "TouchScreenProvestVyuctovani", assGlobal, true },
    { "pouzivatProNacitaniKodMedia2", assLocal, false },
    { "BurzaPovolena", assGlobal, false },
};

// Index 4 is not used.
const TIntegerSettingRow kIntegers[IntegerSettingCount] = {
    { "inactivityTime_TouchScreen", assGlobal, 30 },
    { "typVyskyRadku_TouchScreen", assGlobal, 0 },
    { "dobaCekaniNaPotvrzeni_Touch", assLocal, 5 },
    { nullptr, assGlobal, 0 },
    { "ZobrazovanyTypRozdeleniNaSestavach", assGlobal, 7 },
    { "TouchscreenReloadDriverTime", assLocal, 0 },
    { "PrvniTydenProStravovaciPlan", assGlobal, 0 },
    { "PrepsatPolozkuCeleJidlo", assUser, 0 },
};

template <class Row, int N>
const Row* rowAt(const Row (&rows)[N], int index)
{
    // The range is tested before the row is touched. For the integers, 8 gives the last row, 9
    // gives null, and 4 gives null because its row has no key.
    if (index < 1 || index > N || !rows[index - 1].key)
        return nullptr;
    return &rows[index - 1];
}

} // namespace

const TStringSettingRow* StringSettingRow(int index)
{
    return rowAt(kStrings, index);
}

const TBooleanSettingRow* BooleanSettingRow(int index)
{
    return rowAt(kBooleans, index);
}

const TIntegerSettingRow* IntegerSettingRow(int index)
{
    return rowAt(kIntegers, index);
}

void RaiseSettingIndexError(int index, const char* operation)
{
    // Index 6 with "getString" gives "Chyba v nastavení položky s indexem 6 v metodě getString!".
    // The operation is read as Latin-1, so it should be a plain method name.
    throw Exception(Format(QStringLiteral("Chyba v nastavení položky s indexem %d v metodě %s!"),
        { index, QString::fromLatin1(operation) }));
}

QString TitulekUzivPoleOsobyKey(int n)
{
    return QStringLiteral("TitulekUzivPoleOsoby") + QString::number(n);
}

QString TitulekUzivPoleOsobyDefault(int n)
{
    return QString::number(n) + QStringLiteral(". uživatelské pole");
}

TGConfigurationContainer* SettingsChildContainer(TGConfigurationContainer* parent, const QString& name)
{
    TGConfigurationContainer* c = parent->currentFindElement(name);
    if (c && !c->isContainer()) {
        parent->currentDeleteItem(name);
        c = nullptr;
    }
    if (!c) {
        // The parent is asked again after the add, so the result is the element it really holds
        // under that name.
        parent->currentAddItem(name, TGConfigurationContainer::Create());
        c = parent->currentFindElement(name);
    }
    return c;
}
