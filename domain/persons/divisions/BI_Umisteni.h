#pragma once

#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

#include <memory>

// The locations of one location type, on the type's record form: its query
// follows the form's data source.
class TCSBI_Umisteni : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_Umisteni")
public:
    TCSBI_Umisteni(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_Umisteni() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    bool getPrimaryColumnsReadOnlyStatusInDBGrid() override { return false; }
    void createDBGridColumns() override;
    void onNewRecordAction() override;

    // The master type, over the same data source.
    std::unique_ptr<TADOQuery> TypUmisteniQuery;
};
