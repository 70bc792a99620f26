#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

// The list of division types. Types 7 and -1 are kept for the system and
// never listed.
class TCSB_TypRozdeleni : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_TypRozdeleni")
public:
    TCSB_TypRozdeleni(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_TypRozdeleni() override;

    TCustomADODataSet* getBrowserDataSet() override;
    QString getStaticFilter() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
};
