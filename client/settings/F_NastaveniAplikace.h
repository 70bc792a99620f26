#pragma once

#include "foundation/Picture.h"
#include "foundation/ui/AbstractForm.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TActiveDirectorySettings;
class TADOConnection;
class TADOQuery;
class TDataSource;
class TDBLookupComboBox;
class TFrame_Nastaveni_DenniVysledky;
class TNastaveniExportuFrame;
class TNastaveniImportuFrame;
class TRefektaApplicationSettings;

// "Nastavení aplikace": every page of the client's settings in one dialog. A
// tree chooses the page; each control edits its setting in that setting's own
// scope (user, local or global), or the directory settings, or the payroll
// definitions. Loading only reads the settings object; OK writes the controls
// into it and stores the user, local and global scopes and the directory
// settings, each attempted even when an earlier one fails. After a failure
// the form stays open so that nothing is lost unseen.
class TNastaveniAplikaceForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNastaveniAplikaceForm")
public:
    // The settings object stays the caller's.
    TNastaveniAplikaceForm(QWidget* AOwner, TRefektaApplicationSettings* _settings);
    ~TNastaveniAplikaceForm() override;

    TRefektaApplicationSettings* settings = nullptr;
    std::unique_ptr<TActiveDirectorySettings> activeDirectorySettings;

    QTreeWidget* TV = nullptr;
    QLabel* L_Nadpis = nullptr;
    QStackedWidget* PC = nullptr;
    QWidget *TS_UserSettings = nullptr, *TS_VlastnostiFormularu = nullptr, *TS_LocalSettings = nullptr,
            *TS_NacitaniIDMedia = nullptr, *TS_GlobalSettings = nullptr, *TS_PracovniPomery = nullptr,
            *TS_ImportPP = nullptr, *TS_Export = nullptr, *TS_IDMedia = nullptr, *TS_Dotace = nullptr,
            *TS_UzivatelskaPoleOsob = nullptr, *TS_SeznamPracovnichPomeru = nullptr, *TS_Refekta = nullptr,
            *TS_Touchscreen = nullptr, *TS_Dochazka = nullptr, *TS_DochazkaNeni = nullptr, *TS_Tisk = nullptr,
            *TS_Burza = nullptr, *TS_ActiveDirectory = nullptr;

    TADOQuery *QL_Terminal = nullptr, *QL_VydejniMisto = nullptr, *QL_TypCasoveSlozkyMzdy = nullptr,
              *QL_SestavaProPlatbu = nullptr, *QL_TypRozdeleni = nullptr;

    // 1010
    QCheckBox* CheckBoxPotvrzovatDotaz = nullptr;
    QComboBox* CB_PrepsatPolozkuCeleJidlo = nullptr;
    // 2010
    TDBLookupComboBox* DBLCB_TerminalProNacteniKoduIDMedia = nullptr;
    QCheckBox* CB_PouzitKodMedia2 = nullptr;
    TDBLookupComboBox* DBLCB_VydejniMisto = nullptr;
    // 3010
    QCheckBox *CB_KontrolovatDuplicituOsobnichCisel = nullptr, *CB_UkoncovatRozdeleniDlePP = nullptr,
              *CB_UkoncovatKalendarDlePP = nullptr, *CB_UkoncovatIDMediumDlePP = nullptr;
    // 3012, 3013
    TNastaveniImportuFrame* NastaveniImportuFrame = nullptr;
    TNastaveniExportuFrame* NastaveniExportuFrame = nullptr;
    // 3015
    QCheckBox *CB_PovolitZamestnanciViceIDMedii = nullptr, *CB_Pouzivat2KodyIDMedia = nullptr;
    // 3018
    QCheckBox* CB_importovatDotaceZKORVA = nullptr;
    TDBLookupComboBox* DBLCB_casovaSlozkaProImportDotace = nullptr;
    // 3120: E_UzivPoleOsob[0] .. [8] are E_UzivPoleOsob1 .. 9
    QLineEdit* E_UzivPoleOsob[9] = {};
    // 3130
    QListWidget* PP_CLB_TypyRozdeleni = nullptr;
    // 3140
    QCheckBox* CB_PoruseniPravidelPriManualu = nullptr;
    // 3150
    QSpinBox* SE_InactivityTime_TouchScreen = nullptr;
    QComboBox* CB_TypVyskyRadku_TouchScreen = nullptr;
    QSpinBox* E_DobaCekaniNaPotvrzeni = nullptr;
    QCheckBox* CB_PotvrzeniObjednavky_Touchscreen = nullptr;
    QSpinBox* SE_ReloadDriver_Touchscreen = nullptr;
    QCheckBox *CB_PotvrzeniDruheObjednavky = nullptr, *CB_Touch_CelaObrazovka = nullptr,
              *CB_Touch_ProvestVyuctovani = nullptr;
    QLabel* I_Touchscreen = nullptr;
    QAction *A_NacistObrazek = nullptr, *A_UlozitObrazek = nullptr, *A_ZrusitObrazek = nullptr;
    // 3155
    QCheckBox* CB_PovolitDochazku = nullptr;
    TFrame_Nastaveni_DenniVysledky* Frame_Nastaveni_DenniVysledky = nullptr;
    QLabel* L_DochazkaNeni = nullptr;
    // 3160
    TDBLookupComboBox* DBLCB_SestavaProPotvrzeniPlatby = nullptr;
    // 3170
    QCheckBox* CB_Burza = nullptr;
    // 3300
    QLineEdit *E_AD_NazevDomeny = nullptr, *E_AD_KontejnerNovychUzivatelu = nullptr,
              *E_AD_ImplicitniHesloUzivatele = nullptr;
    QCheckBox* CB_PristupDoADPresDanehoUzivatele = nullptr;
    QLabel *L_AD_NazevUzivateleDomeny = nullptr, *L_AD_HesloUzivateleDomeny = nullptr;
    QLineEdit *E_AD_NazevUzivateleDomeny = nullptr, *E_AD_HesloUzivateleDomeny = nullptr;
    TDBLookupComboBox* DBLCB_AD_TypRozdeleniProRoleAD = nullptr;

    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;

    // The picture the page shows.
    TPicture obrazek;

    void NactiHodnoty();
    // Raises (nothing written into the settings) when a payroll definition
    // cannot be stored.
    void UlozHodnoty();
    // The page of the selected node.
    void TVClick();
    void CB_PristupDoADPresDanehoUzivateleClick();
    void A_NacistObrazekExecute();
    void A_UlozitObrazekExecute();
    void A_ZrusitObrazekExecute();
    void A_OKExecute();
    void A_CancelExecute();

    // The tree node of a state index; null when there is none.
    QTreeWidgetItem* nodeOf(int stateIndex) const;
    bool korvaInstalled();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page;
    void buildTree();
    void buildPages();
    void showPicture();
    static void openOnce(TADOQuery* query, bool ignoreFailure);
    TADOQuery* newLookup(const QString& sql, bool readOnly, std::unique_ptr<TDataSource>& source);

    TADOConnection* m_connection = nullptr;
    // The look-up queries; their sources below go first.
    std::vector<std::unique_ptr<TADOQuery>> m_queries;
    std::unique_ptr<TDataSource> DS_Terminal, DS_VydejniMisto, DS_TypCasoveSlozkyMzdy, DS_SestavaProPlatbu,
        DS_TypRozdeleni;
    std::optional<bool> m_korva;
    bool m_shown = false;
    bool m_cloned = false;
};
