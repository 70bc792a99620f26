#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

#include <memory>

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

    // The look-up list of the type names.
    std::unique_ptr<TADOQuery> TypUmisteniList;
};
