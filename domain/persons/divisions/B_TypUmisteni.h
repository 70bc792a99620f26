/*
 * Declares a list window over a single query, which the TBrowserOwnedQuery base holds.
 */
#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

// The list of location types.
class TCSB_TypUmisteni : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_TypUmisteni")
public:
    TCSB_TypUmisteni(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_TypUmisteni() override;

    // Creates the query if there is none yet; ownership stays with the browser.
    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
};
