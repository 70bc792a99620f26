#pragma once

#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

// "Terminály refekty": the terminals of the canteen of the host's record, on
// the canteen's record form; they are changed through their own form only.
class TCSBI_Terminal_Refekta : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_Terminal_Refekta")
public:
    TCSBI_Terminal_Refekta(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_Terminal_Refekta() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
};
