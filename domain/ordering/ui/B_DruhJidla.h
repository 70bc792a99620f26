/*
 * A browser that adds only its title, its query and its record form; the rest of its behaviour
 * comes from the base classes.
 */
#pragma once

#include "frame/CCSBrws.h"

// The list of meal kinds "Druhy jídel".
class TDruhJidlaBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDruhJidlaBrowser")
public:
    TDruhJidlaBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TDruhJidlaBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
};
