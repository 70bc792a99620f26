/*
 * Declares a list frame that holds its query through a virtual base; C++ destroys virtual bases
 * last, so the query outlives the frame part that shows it.
 */
#pragma once

#include "frame/CCSBrws.h"

// The list of menu templates "Seznam šablon jídelníčku".
class TSablonaJidelnickuBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSablonaJidelnickuBrowser")
public:
    TSablonaJidelnickuBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TSablonaJidelnickuBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
};
