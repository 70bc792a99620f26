#pragma once

// The wizard that edits one property row of a price category and the rule
// of every daily meal type, page by page. The pages are kept in memory:
// "Dále" and "Zpět" write nothing, "Dokončit" writes the row, a copy's
// groups and rules and every rule edited, in one transaction.

#include "frame/ABrHForm.h"
#include "platform/data/DataSet.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

class TPruvodce_NastaveniCenoveKategorie_Form : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPruvodce_NastaveniCenoveKategorie_Form")
public:
    // _extraData is the property browser's dataset.
    TPruvodce_NastaveniCenoveKategorie_Form(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TPruvodce_NastaveniCenoveKategorie_Form() override;

    using TAbstractBrowserForm::CreateCustom;
    // Made by the property browser over its dataset, with its settings
    // sub-context "Pruvodce"; shown by showBrowserForm in mode 1, 2 or 3.
    static TPruvodce_NastaveniCenoveKategorie_Form* CreateCustom(
        QWidget* owner, TCustomADODataSet* dataSet, TGConfigurationContainer* ccf);

    // The copy of one version's groups and rules; the offset of the groups' IDs.
    static int ZkopirujPodrizeneTabulky(const QString& zdrojKategorie, TDateTime zdrojPlatnostOd,
        const QString& novaKategorie, TDateTime novaPlatnostOd);

    enum TStranka { stZpusobUctovani, stDotace, stLimity, stStravovani, stTypJidla, stKonec };

    // ---- record-form hooks
    void newRecord() override;
    void newRecordFromCopy() override;
    // Writes everything kept in one transaction; a failure rolls back,
    // leaves the pages as they were and passes on.
    void postCurrentRecord() override;
    void cancelCurrentRecord() override;
    void afterPostAction() override;

    // ---- navigation
    void A_OKExecute();
    void A_StornoExecute();
    void A_DaleExecute();
    void A_ZpetExecute();
    // False keeps the current page (the validation failed).
    bool PC_MainChanging();
    void PC_MainChange();
    int aktualniStranka() const;

    // ---- the rules of the property record
    void zpusobUctovaniChanged();
    void pravidloDotaceChanged();
    void omezitPocetDotDenCelkemChanged();
    void omezitPocetObjDenCelkemChanged();
    void refreshControls();
    // The current daily meal type's rule record, loaded or made.
    void nactiPravidlaTypuJidla();
    void refreshMealTypeControls();
    void omezitPocetDotDenClick(bool skupina);

    // The value of the rounding list for a stored step; -1 for none.
    static int indexZaokrouhleni(const QVariant& castka);
    // The limit list's item for a stored value; -1 for none.
    static int indexDoLimitu(const QVariant& hodnota);

    bool RezimKopie = false;
    TDateTime PuvodniDatumOd = 0;

    std::unique_ptr<TADOQuery> Q_TypDennihoJidla, Q_ZpusobUctovani, Q_TypPravidlaDotovani, Q_ZpusobZaokrouhlovani,
        Q_PravidloVypoctuDotace, Q_TypZobrazeniCen, Q_TypJidlaAno, Q_TypJidlaNe, Q_DotSkupAno, Q_DotSkupNe,
        Q_DotSkupOmezeni, Q_CenovaKategorie, Q_Firma;
    std::unique_ptr<TDataSource> DS_TypDennihoJidla, DS_ZpusobUctovani, DS_TypPravidlaDotovani,
        DS_ZpusobZaokrouhlovani, DS_PravidloVypoctuDotace, DS_TypZobrazeniCen, DS_TypJidlaAno, DS_TypJidlaNe,
        DS_DotSkupAno, DS_DotSkupNe, DS_DotSkupOmezeni, DS_CenovaKategorie, DS_Firma;
    // The rule record of the meal type on the page: one of the kept ones.
    TADOQuery* Q_PravidlaCenoveKategorie = nullptr;
    std::unique_ptr<TDataSource> DS_PravidlaCenoveKategorie;
    // Each meal type's rule record, kept until "Dokončit" or Storno.
    std::map<QString, std::unique_ptr<TADOQuery>> pravidla;
    bool m_writing = false;

    QStackedWidget* PC_Main = nullptr;
    QWidget *TS_ZpusobUctovani = nullptr, *TS_Dotace = nullptr, *TS_Limity = nullptr, *TS_Stravovani = nullptr,
            *TS_TypJidla = nullptr, *TS_Konec = nullptr;
    QPushButton *B_Zpet = nullptr, *B_Dale = nullptr, *B_Dokoncit = nullptr, *B_StornoPruvodce = nullptr;
    QAction *A_Dale = nullptr, *A_Zpet = nullptr, *A_Dokoncit = nullptr;
    QLabel* L_Kategorie = nullptr;

    TDBEdit* DBE_PlatnostOd = nullptr;
    TDBLookupComboBox* DBLCB_ZpusobUctovani = nullptr;
    TDBEdit* DBE_MinimalniZustatek = nullptr;
    TDBCheckBox* DBCB_UctovatJenOdebrane = nullptr;
    TDBLookupComboBox* DBLCB_ZaokrouhleniVyuctovani = nullptr;
    QComboBox* CB_CastkaZaokrouhleni = nullptr;

    TDBLookupComboBox* DBLCB_PravidloDotace = nullptr;
    TDBEdit* DBE_DenDotace_Castka = nullptr;
    TDBCheckBox* DBCB_DenDotace_Striktne = nullptr;

    TDBCheckBox* DBCB_Omezit_PocetDotDenCelkem = nullptr;
    TDBEdit* DBE_MaxPocetDotNaDenCelkem = nullptr;
    TDBCheckBox* DBCB_Omezit_PocetObjDenCelkem = nullptr;
    TDBEdit* DBE_MaxPocetObjNaDenCelkem = nullptr;
    TDBEdit *DBE_MaximalniDenniDotace = nullptr, *DBE_MaximalniProcentoDotace = nullptr;
    TDBEdit *DBE_Pokladna_DenniLimit = nullptr, *DBE_Pokladna_MesicniLimit = nullptr;
    QComboBox* CB_DoLimituVse = nullptr;
    TDBLookupComboBox* DBLCB_Pokladna_Odberatel = nullptr;

    TDBEdit *DBE_T_CisloKategorie = nullptr, *DBE_T_maxPocetPorci = nullptr, *DBE_MaxPocetVydejuVTerminalu = nullptr;
    TDBCheckBox *DBCB_T_PovolitVydejBezObjedn = nullptr, *DBCB_T_PovolitRuseniObjednavek = nullptr,
                *DBCB_T_PovolitZmenuPoctuObjedn = nullptr;

    QLabel* L_TypJidla = nullptr;
    QTabWidget* PC_TypJidla = nullptr;
    TDBLookupComboBox* DBLCB_PravidloVypoctuDotace = nullptr;
    QLabel *L_PravidloVypoctu = nullptr, *L_Hodnota = nullptr, *L_Vysvetleni = nullptr;
    TDBEdit* DBE_Hodnota = nullptr;
    TDBCheckBox *DBCB_Omezit_PocetDotDen = nullptr, *DBCB_Omezit_PocetDot_Skupina = nullptr;
    TDBEdit* DBE_MaxPocetDotNaDen = nullptr;
    TDBLookupComboBox *DBLCB_TypDennihoJidla_DotaceAno = nullptr, *DBLCB_TypDennihoJidla_DotaceNe = nullptr,
                      *DBLCB_IDDotacniSkup_DotaceAno = nullptr, *DBLCB_IDDotacniSkup_DotaceNe = nullptr,
                      *DBLCB_IDDotacniSkup_OmezeniDot = nullptr;
    TDBCheckBox* DBCB_Omezit_PocetObjDen = nullptr;
    TDBEdit* DBE_MaxPocetObjNaDen = nullptr;
    TDBLookupComboBox* DBLCB_TypZobrazeniCenObjednavek = nullptr;

protected:
    void FormShow() override;
    void reject() override;

private:
    void buildPages();
    void attachHandlers();
    void detachHandlers();
    void attachRuleHandlers(TADOQuery& rule);
    void goTo(int page);
    void updateButtons();
    void enterPage();
    bool validate();
    void refreshPravidloDotaceList();
    void zapisVse();
    TCustomADODataSet* record() const { return mainDataSet(); }
    QString kategorie() const;
    TDateTime platnostOd() const;
    void setEnabledColoured(QWidget* control, bool enabled);

    std::vector<std::pair<QString, int>> m_handlers;
    bool m_validityChecked = false;
    int m_initialMode = 3;
};
