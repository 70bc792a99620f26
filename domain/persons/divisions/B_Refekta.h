#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

// The division type of canteens.
inline constexpr int TypRozdeleniRefekta = 8;

// The canteens: the divisions of the canteen type.
class TCSB_Refekta : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Refekta")
public:
    TCSB_Refekta(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_Refekta() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
    void onNewRecordAction() override;
};
