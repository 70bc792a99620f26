#pragma once

#include "terminals/ui/F_ManualniOperace.h"

#include <functional>
#include <vector>

class QLineEdit;
class QSpinBox;
class TDateTimePicker;

// A meal of the menu picked up by a diner, recorded by hand as a dispensing
// terminal would: one pick-up row per portion, each serving the diner's next
// open order of the item while one is left.
class TForm_ManualniVkladaniOdberuJidla : public TManualniOperaceForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_ManualniVkladaniOdberuJidla")
public:
    TForm_ManualniVkladaniOdberuJidla(QWidget* AOwner, TDateTime ADatum, const QString& ARC,
        const QString& AOsobniCislo, TDateTime ADatumNastupu, const QString& ATypDennihoJidla);
    ~TForm_ManualniVkladaniOdberuJidla() override;

    static int Execute(QWidget* AOwner);
    static int Execute(QWidget* AOwner, TDateTime Datum, const QString& RC, const QString& OsobniCislo,
        TDateTime DatumNastupu, const QString& typDennihoJidla);

    TDateTime fDatum = 0;
    QString fTypDennihoJidla;

    TDateTimePicker* DTP_Date = nullptr;
    TDBLookupComboBox* DBLCB_Refekta = nullptr;
    TDBLookupComboBox* DBLCB_TypDennihoJidla = nullptr;
    TDBLookupComboBox* DBLCB_PolozkaJidelnicku = nullptr;
    TDBLookupComboBox* DBLCB_PolozkaJidelnicku_CisloNabidky = nullptr;
    QLineEdit* E_Poznamka = nullptr;
    QSpinBox* SE_Pocet = nullptr;
    QAction* A_Vlozit = nullptr;
    QAction* A_VlozitBezUzavreni = nullptr;
    TADOQuery* QL_Refekta = nullptr;
    TADOQuery* QL_TypDennihoJidla = nullptr;
    TADOQuery* QL_PolozkaJidelnicku = nullptr;
    TADOQuery* QL_PolozkaJidelnicku_CisloNabidky = nullptr;

    void NactiPolozkyJidelnicku();
    void ProvedVlozeni();
    // One portion, serving the next of the open orders read for the entry;
    // the caller's transaction holds every portion of the entry.
    void VlozOdber();

    void DTP_DateClick();
    void DBLCB_RefektaClick();
    void DBLCB_TypDennihoJidlaClick();
    void DBLCB_PolozkaJidelnickuClick();
    void DBLCB_PolozkaJidelnicku_CisloNabidkyClick();

protected:
    void FormShow() override;
    void FormHide() override;
    void ProvedOperaci() override { ProvedVlozeni(); }

private:
    TDateTime den() const;
    void otevriRefekty();
    void NactiOtevreneObjednavky();
    std::unique_ptr<TDataSource> m_refekta, m_typ, m_polozka, m_polozkaCislo;
    // The diner's open orders of the item by rank, and the next to serve.
    std::vector<int> m_otevrene;
    std::size_t m_dalsi = 0;
    bool m_loading = false;
};

// Tests only: called with "nacteno" when an entry has read the diner's open
// orders of the item, before its portions mark them.
using TManualniOdberSeam = std::function<void(const QString& point)>;
void SetManualniOdberSeam(TManualniOdberSeam seam);
