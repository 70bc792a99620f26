#pragma once

#include "terminals/ui/F_ManualniOperace.h"

class QCheckBox;
class QPushButton;
class TDBGrid;
class TDateTimePicker;

// A diner's meal orders changed by hand outside the ordering deadlines: an
// order cancelled, or moved to another diner under the target's limits.
// Its operations act at once; the dialog closes with Esc.
class TForm_ManualniZmenaObjednavky : public TManualniOperaceForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_ManualniZmenaObjednavky")
public:
    TForm_ManualniZmenaObjednavky(QWidget* AOwner, TDateTime ADatum, const QString& ARC, const QString& AOsobniCislo,
        TDateTime ADatumNastupu, const QString& ATypDennihoJidla, int ACisloNabidky);
    ~TForm_ManualniZmenaObjednavky() override;

    static int Execute(QWidget* AOwner);
    static int Execute(QWidget* AOwner, TDateTime Datum, const QString& RC, const QString& OsobniCislo,
        TDateTime DatumNastupu, const QString& TypDennihoJidla, int CisloNabidky);

    TDateTime fDatum = 0;
    QString fTypDennihoJidla;
    int fCisloNabidky = 0;

    QLabel* L_Krok1 = nullptr;
    QLabel* L_Krok2 = nullptr;
    QLabel* L_Krok3 = nullptr;
    QLabel* L_Nebo = nullptr;
    TDateTimePicker* DTP_Date = nullptr;
    QCheckBox* CB_VsechnyObjednavkyZObdobi = nullptr;
    TDBGrid* DBG_Jidelnicek = nullptr;
    TDBLookupComboBox* DBLCB_Osoba_Prevest = nullptr;
    TDBLookupComboBox* DBLCB_Osoba_Prevest_osc = nullptr;
    QAction* A_ZrusitObjednavku = nullptr;
    QAction* A_PrevestObjednavkuNaJinouOsobu = nullptr;
    QAction* A_Zavrit = nullptr;
    TADOQuery* Q_ObjednaneJidlo = nullptr;
    TADOQuery* QL_Osoby_Prevest = nullptr;
    TADOQuery* QL_Osoby_Prevest_osc = nullptr;

    void NactiObjednavkyOsoby();
    void A_ZrusitObjednavkuExecute();
    void A_PrevestObjednavkuNaJinouOsobuExecute();
    void PrevedObjednavku();

    void DBLCB_OsobaClick() override;
    void DBLCB_Osoba_oscClick() override;
    void DBLCB_Osoba_PrevestClick();
    void DBLCB_Osoba_Prevest_oscClick();
    void CB_VsechnyObjednavkyZObdobiClick();
    void DTP_DateChange();
    void A_ZavritExecute();

protected:
    void FormShow() override;
    void FormHide() override;

private:
    TDateTime den() const;
    // The selected order's day, after the refusals a cancel and a move share.
    TDateTime zkontrolujVybranou();
    void run(void (TForm_ManualniZmenaObjednavky::*operation)());
    std::unique_ptr<TDataSource> m_objednavky, m_prevest, m_prevestOsc;
    bool m_loading = false;
};
