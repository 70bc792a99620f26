#pragma once

#include "frame/ABrForm.h"

#include <memory>

class QLabel;
class TCodeListLookups;
class TDBEdit;
class TDBLookupComboBox;

// The record form of a town part with its postcode: its state, its
// municipality and its district, the district by its postal code.
class TForm_Mesto : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Mesto")
public:
    TForm_Mesto(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_Mesto() override;

    // "Výběr státu", "Výběr obce", "Výběr okresu".
    void StatLookup();
    void ObecLookup();
    void OkresLookup();
    // The region of the chosen district; empty when none.
    QString krajText() const;

    std::unique_ptr<TADOQuery> Q_Stat, Q_Obec, Q_Okres;
    std::unique_ptr<TDataSource> DS_Stat, DS_Obec, DS_Okres;
    TDBEdit* DBEditPSC = nullptr;
    TDBEdit* DBEditMesto = nullptr;
    TDBLookupComboBox* DBLookupComboBoxStat = nullptr;
    TDBEdit* DBEditPosta = nullptr;
    TDBLookupComboBox* DBLookupComboBoxObec = nullptr;
    TDBLookupComboBox* DBLookupComboBoxOkres = nullptr;
    QLabel *LabelStat = nullptr, *LabelObec = nullptr, *LabelOkres = nullptr;
    QLabel* LabelKrajOkresu = nullptr;
    TCodeListLookups* Lookups = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;

private:
    void showKraj();
    int m_changeHandler = -1;
};
