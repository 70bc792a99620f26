/*
 * Declares a list frame whose query sits in a virtual base, which C++ destroys after the frame
 * itself, so the frame can still reach it while closing.
 */
#pragma once

#include "frame/CCSBrws.h"

// The list of dispensing points "Seznam výdejních míst".
class TVydejniMistoBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVydejniMistoBrowser")
public:
    TVydejniMistoBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TVydejniMistoBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
};
