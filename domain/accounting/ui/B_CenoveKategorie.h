/*
 * Declares a list browser that owns its query and hands it to the base through getBrowserDataSet,
 * overriding besides that just the form class, the grid columns and the new-row step.
 */
#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

// The price categories: the divisions of the price-category type.
class TCSB_CenoveKategorie : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_CenoveKategorie")
public:
    TCSB_CenoveKategorie(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_CenoveKategorie() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
    void onNewRecordAction() override;
};
