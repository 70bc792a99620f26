#pragma once

#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

// Every menu template, of any canteen, on the menu editor's page "Šablony";
// a drag source.
class TCSBI_Sablona_Jidelnicek : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_Sablona_Jidelnicek")
public:
    TCSBI_Sablona_Jidelnicek(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_Sablona_Jidelnicek() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
    bool dragDropSupport() override { return true; }
};
