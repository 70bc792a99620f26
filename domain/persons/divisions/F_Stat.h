#pragma once

#include "frame/ABrForm.h"
#include "frame/ABrowser.h"

#include <memory>

class QFrame;
class QLabel;
class TCodeListLookups;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TNBR_Stat_KurzMeny;

// The record form of a state: its own currency, the current rates of the
// other currencies and the rate history of the chosen one.
class TStatFormular : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TStatFormular")
public:
    TStatFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TStatFormular() override;

    // "Výběr měny".
    void MenaLookup();
    // Requeries the current rates and the other currencies, keeping the
    // chosen currency.
    void refreshRates();
    // The nested history, while the form shows.
    TNBR_Stat_KurzMeny* historyBrowser() const;

    std::unique_ptr<TADOQuery> Q_Mena, Q_AktualniKurzy, Q_OstatniMeny;
    std::unique_ptr<TDataSource> DS_Mena, DS_OstatniMeny;
    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBLookupComboBox* DBLookupComboBoxMena = nullptr;
    QLabel* LabelMena = nullptr;
    TDBEdit* DBEditCiselnyKod = nullptr;
    TDBEdit* DBEditCiselnyKodISO3166 = nullptr;
    TDBGrid* DBGridAktualniKurzy = nullptr;
    QFrame* PanelHistorieKurzu = nullptr;
    TCodeListLookups* Lookups = nullptr;

protected:
    void FormShow() override;
    void FormHide() override;

private:
    void calcOstatniMeny(TCustomADODataSet& ds);
    TBrowserExtraData m_historyExtra;
    int m_scrollHandler = -1;
};
