#pragma once

#include "frame/ABrHForm.h"
#include "platform/ui/DBCtrls.h"

class QLabel;

// A flag of a dispensing point: only 1 is on; any other value (an empty one
// too) shows unticked, and a tick writes 1, an untick 0.
class TDBFlagCheckBox : public TDBCheckBox {
    Q_OBJECT
public:
    explicit TDBFlagCheckBox(QWidget* parent = nullptr);

protected:
    void loadFromField() override;
};

// The record form "Výdejní místo" of one dispensing station.
class TVydejniMistoFormular : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVydejniMistoFormular")
public:
    TVydejniMistoFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TVydejniMistoFormular() override;

    QLabel* HeaderText = nullptr;
    TDBEdit* DBEditKod = nullptr;
    TDBEdit* DBEditPopis = nullptr;
    TDBFlagCheckBox* DBCheckBoxZobrazitJmeno = nullptr;
    TDBFlagCheckBox* DBCheckBoxZobrazitPopisJidla = nullptr;
    TDBEdit* DBEditSirkaSloupcePopis = nullptr;
    TDBEdit* DBEditPocetRadku = nullptr;
    TDBEdit* DBEditMinimalniDobaZobrazeni = nullptr;
    TDBEdit* DBEditMinDobaMeziStravniky = nullptr;

private:
    int m_headerHandler = -1;
};
