#pragma once

#include "frame/ABMPForm.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TADOQuery;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDBText;

// "Identifikační médium": one medium with its codes, dates, deposit and
// finger template, which can be read at this computer's reading terminal,
// and on its second page the medium's holders over time.
class TForm_Karta : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Karta")
public:
    TForm_Karta(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_Karta() override;

    TTabSheet* TabSheetHistorie = nullptr;
    QWidget* PanelHistorie = nullptr;
    QLabel* L_Historie = nullptr;
    TDBText* DBT_Kod = nullptr;
    TDBText* DBT_ID = nullptr;
    TDBEdit* DBE_ID = nullptr;
    TDBEdit* DBE_Kod = nullptr;
    QLabel* L_Kod2 = nullptr;
    TDBEdit* DBE_Kod2 = nullptr;
    QLabel* L_Kod2Popis = nullptr;
    TDBEdit* DBE_OznaceniMedia = nullptr;
    TDBEdit* DBE_DatumPorizeni = nullptr;
    TDBEdit* DBE_DatumVyrazeni = nullptr;
    TDBLookupComboBox* DBLCB_ZpusobVyrazeni = nullptr;
    TDBCheckBox* DBCB_Blokovana = nullptr;
    TDBEdit* DBE_ZalohaNaKartu = nullptr;
    TDBMemo* DBM_Poznamka = nullptr;
    QLabel* L_Sablona = nullptr;
    QLineEdit* E_Sablona = nullptr;
    QLabel* L_IndexSablony = nullptr;
    TDBEdit* DBE_IndexSablony = nullptr;
    QPushButton* B_NacteniKodu = nullptr;
    QPushButton* B_NacteniKodu2 = nullptr;
    QPushButton* B_NacteniSablony = nullptr;
    QPushButton* B_VymazatSablonu = nullptr;
    QAction* A_NacteniKoduZterminalu = nullptr;
    QAction* A_NacteniKodu2Zterminalu = nullptr;
    QAction* A_NacteniSablony = nullptr;
    QAction* A_VymazatSablonu = nullptr;
    TADOQuery* Q_ZpusobVyrazeni = nullptr;

    // Reads the code of the medium held at the reading terminal into Kod
    // (1) or Kod2 (2).
    void NactiKodZTerminalu(int kod);
    // "<Nenačteno>", or the template's size.
    void ZobrazStavSablony();
    void A_NacteniSablonyExecute();
    void A_VymazatSablonuExecute();

    void afterScrollAction() override;
    void beforePostAction() override;
    void postCurrentRecord() override;
    void adjustActionsAccordingToRights() override;
    // A cancelled record shows its stored template again.
    void DataSourceStateChange() override;
    void PageControlChange() override;

protected:
    void FormShow() override;
    void FormHide() override;

private:
    void buildFieldsPage();
    std::unique_ptr<TDataSource> m_zpusobVyrazeniSource;
};
