#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

// "Skupiny osob pro zabezpečení v aplikaci": the access groups of persons,
// whose members a restricted user may see.
class TCSB_PristupoveSkupiny : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_PristupoveSkupiny")
public:
    TCSB_PristupoveSkupiny(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_PristupoveSkupiny() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
};
