#pragma once

#include "frame/ABrForm.h"

class TDBEdit;
class TDBText;

// The record form of one exchange rate; its captions name the currencies
// as the history computes them. The start day is typed only into a new rate.
class TBRF_KurzMeny : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TBRF_KurzMeny")
public:
    TBRF_KurzMeny(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TBRF_KurzMeny() override;

    TDBEdit* DBEditPlatnostOd = nullptr;
    TDBEdit* DBEditPlatnostDo = nullptr;
    TDBEdit* DBEditKurz = nullptr;
    TDBEdit* DBEditMnozstvi = nullptr;
    TDBEdit* DBEditKurzZpetny = nullptr;
    TDBEdit* DBEditMnozstviZpetne = nullptr;
    TDBText* DBTextPopisKurzu = nullptr;
    TDBText* DBTextPopisKurzuZpetny = nullptr;
    TDBText* DBTextPopisMnozstvi = nullptr;
    TDBText* DBTextPopisMnozstviZpetne = nullptr;

    void DataSourceStateChange() override;
};
