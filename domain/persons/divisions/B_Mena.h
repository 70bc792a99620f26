/*
 * Declares a list window whose query is made on demand and held by the TBrowserOwnedQuery base.
 */
#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

// The list of currencies.
class TMenaBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TMenaBrowser")
public:
    TMenaBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TMenaBrowser() override;

    // The pointer returned is not the caller's to delete.
    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
};
