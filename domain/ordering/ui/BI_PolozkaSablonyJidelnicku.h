#pragma once

#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

#include <memory>

class QFrame;
class TADOQuery;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

// The items of one menu template, with a grid and an edit panel: the offer
// and the weekdays on which it is used. Two items of the template with the
// same offer number and type never share a weekday.
class TPolozkaSablonyJidelnickuBrowser : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPolozkaSablonyJidelnickuBrowser")
public:
    TPolozkaSablonyJidelnickuBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TPolozkaSablonyJidelnickuBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    void createDBGridColumns() override;
    void beforePostAction() override;
    void postCurrentRecord() override;

    // The weekday columns, Monday first.
    static const char* const WeekdayFields[7];

    QFrame* EditPanel = nullptr;
    TDBEdit* DBEditCisloNabidky = nullptr;
    TDBEdit* DBEditPopisNabidky = nullptr;
    TDBLookupComboBox* DBLCB_TypDennihoJidla = nullptr;
    TDBEdit* DBEditPopisVTerminalu = nullptr;
    TDBEdit* DBEditPopisJazyk2 = nullptr;
    TDBCheckBox* DBCheckBoxObjednavkyNepovoleny = nullptr;
    TDBCheckBox* DBCheckBoxOmezitMaxPocet = nullptr;
    TDBEdit* DBEditMaxPocetObjOsoby = nullptr;
    TDBEdit* DBEditMaxPocetPorci[5] = {};
    TDBEdit* DBEditCena[5] = {};
    TDBCheckBox* DBCheckBoxDen[7] = {};
    std::unique_ptr<TADOQuery> Q_TypDennihoJidla;
    std::unique_ptr<TDataSource> DS_TypDennihoJidla;

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    // The template's serial from the master record; 0 without one.
    int templateSerial() const;
    void checkOverlap();
};
