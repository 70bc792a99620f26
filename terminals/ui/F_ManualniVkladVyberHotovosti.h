#pragma once

#include "terminals/ui/F_ManualniOperace.h"

class QLineEdit;
class TDateTimePicker;

// One cash movement on a diner's account, paid in, paid out or corrected at
// the desk: written with its running cash number, confirmed in print when
// the application names a report, and settled at once so that the balance
// shows it.
class TForm_ManualniVkladVyberHotovosti : public TManualniOperaceForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_ManualniVkladVyberHotovosti")
public:
    TForm_ManualniVkladVyberHotovosti(
        QWidget* AOwner, const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu);
    ~TForm_ManualniVkladVyberHotovosti() override;

    static int Execute(QWidget* AOwner, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu);

    TDateTimePicker* DTP_DatumPohybu = nullptr;
    TDBLookupComboBox* DBLCB_TypPohybu = nullptr;
    QLabel* L_TypPohybuInfo = nullptr;
    QLineEdit* ME_Castka = nullptr;
    QLineEdit* E_Popis = nullptr;
    QLabel* L_AktualniObdobiCaption = nullptr;
    QLabel* L_AktualniObdobi = nullptr;
    QLabel* L_InfoTisk = nullptr;
    QLabel* L_InfoTisk2 = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_OKBezUzavreni = nullptr;
    TADOQuery* QL_TypPohybu = nullptr;
    TADOQuery* Q_Pohyb = nullptr;

    // The amount with its kind's sign; raises "Chybně zadaná částka".
    double Castka() const;
    void ZapisPohyb(double castka, TDateTime den);
    void TiskPotvrzeni(TCustomADODataSet& pohyb);
    void VyuctujSaldo(QStringList& chyby);

    void DBLCB_TypPohybuClick();
    void DTP_DatumPohybuClick();

protected:
    void FormShow() override;
    void FormHide() override;
    void ProvedOperaci() override;

private:
    void zmenaZaznamu();
    void spust(bool zavrit);
    std::unique_ptr<TDataSource> m_typ;
    bool m_loading = false;
    bool m_bezUzavreni = false;
    bool m_probiha = false;
    // The entry on the screen: written once, and the row its last write took
    // when the commit's answer was lost.
    bool m_zapsano = false;
    int m_rozepsaneID = 0;
    int m_rozepsanePoradi = 0;
};
