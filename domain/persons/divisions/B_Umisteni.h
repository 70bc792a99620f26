#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

// The list of locations, with the name of each location's type.
class TCSB_Umisteni : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Umisteni")
public:
    TCSB_Umisteni(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_Umisteni() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;

    // The look-up list of the type names, kept by the list's own query so
    // that it lives exactly as long as the look-up field that reads it.
    TADOQuery* TypUmisteniList = nullptr;
};
