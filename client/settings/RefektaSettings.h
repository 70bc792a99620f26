#pragma once

#include "client/settings/AAppSet.h"
#include "foundation/DateTimeValue.h"

class TPicture;

// The canteen's options as typed properties, each with its fixed scope,
// key and default (ApplicationSettingsTable). A value equal to its default is
// not stored, so a later change of the default changes the effective value.
// A user-scope setting read before the user scope is bound gives its
// default, and writing it changes nothing.
class TRefektaApplicationSettings : public TAbstractApplicationSettings {
public:
    QString getString(int index) const;
    void setString(int index, const QString& value);
    bool getBoolean(int index) const;
    void setBoolean(int index, bool value);
    int getInteger(int index) const;
    void setInteger(int index, int value);

#define REFEKTA_SETTING(Type, Name, Get, Set, Index)                                                              \
    Type Name() const { return Get(Index); }                                                                      \
    void set##Name(const Type& value) { Set(Index, value); }
    REFEKTA_SETTING(QString, kodTerminaluProNacitaniKoduIDMedia, getString, setString, 1)
    REFEKTA_SETTING(QString, casovaSlozkaProImportDotace, getString, setString, 2)
    REFEKTA_SETTING(QString, SestavaProPotvrzeniPlatby, getString, setString, 3)
    REFEKTA_SETTING(QString, TouchscreenDenniVysledky, getString, setString, 4)
    REFEKTA_SETTING(QString, VydejniMisto, getString, setString, 5)
    REFEKTA_SETTING(bool, PotvrzovatPresunMeziSeznamy, getBoolean, setBoolean, 1)
    REFEKTA_SETTING(bool, povolitZamestnanciViceIDMedii, getBoolean, setBoolean, 2)
    REFEKTA_SETTING(bool, pouzivat2KodyIDMedia, getBoolean, setBoolean, 3)
    REFEKTA_SETTING(bool, pouzivatNormyVelikostiPorci, getBoolean, setBoolean, 4)
    REFEKTA_SETTING(bool, KontrolovatDuplicituOsobnichCisel, getBoolean, setBoolean, 5)
    REFEKTA_SETTING(bool, UkoncovatRozdeleniDlePP, getBoolean, setBoolean, 6)
    REFEKTA_SETTING(bool, UkoncovatKalendarDlePP, getBoolean, setBoolean, 7)
    REFEKTA_SETTING(bool, UkoncovatIDMediumDlePP, getBoolean, setBoolean, 8)
    REFEKTA_SETTING(bool, importovatDotaceZKORVA, getBoolean, setBoolean, 9)
    REFEKTA_SETTING(bool, PotvrzeniObjednavkyKartou_TouchScreen, getBoolean, setBoolean, 10)
    REFEKTA_SETTING(bool, PovolitPoruseniPravidelManual, getBoolean, setBoolean, 11)
    REFEKTA_SETTING(bool, TouchScreenPovolitDochazku, getBoolean, setBoolean, 12)
    REFEKTA_SETTING(bool, PotvrzeniDruheObjednavky_TouchScreen, getBoolean, setBoolean, 13)
    REFEKTA_SETTING(bool, ZpravyFullscreen_TouchScreen, getBoolean, setBoolean, 14)
    REFEKTA_SETTING(bool, TouchScreenProvestVyuctovani, getBoolean, setBoolean, 15)
    REFEKTA_SETTING(bool, pouzivatProNacitaniKodMedia2, getBoolean, setBoolean, 16)
    REFEKTA_SETTING(bool, BurzaPovolena, getBoolean, setBoolean, 17)
    REFEKTA_SETTING(int, inactivityTime_TouchScreen, getInteger, setInteger, 1)
    REFEKTA_SETTING(int, typVyskyRadku_TouchScreen, getInteger, setInteger, 2)
    REFEKTA_SETTING(int, DobaCekaniNaPotvrzeni_TouchScreen, getInteger, setInteger, 3)
    REFEKTA_SETTING(int, TouchscreenReloadDriverTime, getInteger, setInteger, 6)
    REFEKTA_SETTING(int, PrvniTydenProStravovaciPlan, getInteger, setInteger, 7)
    REFEKTA_SETTING(int, PrepsatPolozkuCeleJidlo, getInteger, setInteger, 8)
#undef REFEKTA_SETTING
    // Read only.
    int ZobrazovanyTypRozdeleniNaSestavach() const { return getInteger(5); }

    TDateTime installationTimestamp() const;
    void setInstallationTimestamp(TDateTime value);
    QString getTitulekUzivPoleOsoby(int index) const;
    void setTitulekUzivPoleOsoby(int index, const QString& value);
    QString TypyRozdeleniProPracovniPomery() const;
    void setTypyRozdeleniProPracovniPomery(const QString& value);
    // "Importy" and "Exporty", created when missing.
    TGConfigurationContainer* importyCCF() const;
    TGConfigurationContainer* exportyCCF() const;

    // The stored touch-screen picture into the image's picture (cleared when
    // none is stored); an image without a picture object raises.
    void NactiObrazekProTouchscreen(TPicture* picture) const;
    // Stores the picture; none (or an empty one) deletes the stored picture.
    void UlozObrazekProTouchscreen(const TPicture* picture);
};
