#pragma once

#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

// The daily meal types on the menu editor's page "Předplnění", in their
// order; a drag source without ordering settings and without deletion.
class TCSBI_TypDennihoJidla_Jidelnicek : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_TypDennihoJidla_Jidelnicek")
public:
    TCSBI_TypDennihoJidla_Jidelnicek(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_TypDennihoJidla_Jidelnicek() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDBGridColumns() override;
    bool onlyOriginalOrder() override { return true; }
    bool dragDropSupport() override { return true; }
    // The goods type may be removed nowhere: this list deletes nothing.
    bool deleteRecord() override { return false; }
};
