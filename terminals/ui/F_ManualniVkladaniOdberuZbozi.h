#pragma once

#include "terminals/ui/F_ManualniOperace.h"

class QLineEdit;
class TDateTimePicker;

// Goods sold outside the menu, taken by a diner and recorded by hand: one
// pick-up row with the goods' code, the quantity and the unit price, which
// the accounting charges later.
class TForm_ManualniVkladaniOdberuZbozi : public TManualniOperaceForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_ManualniVkladaniOdberuZbozi")
public:
    TForm_ManualniVkladaniOdberuZbozi(QWidget* AOwner, TDateTime ADatum, const QString& ARC,
        const QString& AOsobniCislo, TDateTime ADatumNastupu, const QString& ATypDennihoJidla);
    ~TForm_ManualniVkladaniOdberuZbozi() override;

    static int Execute(QWidget* AOwner);
    static int Execute(QWidget* AOwner, TDateTime Datum, const QString& RC, const QString& OsobniCislo,
        TDateTime DatumNastupu, const QString& typDennihoJidla);

    TDateTime fDatum = 0;
    QString fTypDennihoJidla;

    TDateTimePicker* DTP_Date = nullptr;
    TDBLookupComboBox* DBC_Zbozi = nullptr;
    QLineEdit* E_Mnozstvi = nullptr;
    QLineEdit* E_Cena = nullptr;
    QLineEdit* E_Poznamka = nullptr;
    QAction* A_Vlozit = nullptr;
    QAction* A_VlozitBezUzavreni = nullptr;
    TADOQuery* QL_Zbozi = nullptr;

    void VlozOdberZbozi();
    void DTP_DateClick();

protected:
    void FormShow() override;
    void FormHide() override;
    void ProvedOperaci() override { VlozOdberZbozi(); }

private:
    std::unique_ptr<TDataSource> m_zbozi;
    bool m_loading = false;
};
