#pragma once

#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

namespace mealsui {
class TMealFilters;
}

// The meals on the menu editor's page "Celá jídla": every meal with its
// type's description and background colour, meals without a type too; a
// drag source, with the meal list's reports.
class TCSBI_Jidlo_Jidelnicek : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBI_Jidlo_Jidelnicek")
public:
    TCSBI_Jidlo_Jidelnicek(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSBI_Jidlo_Jidelnicek() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void applyCurrentColumnsSetting() override;
    QString getStaticFilter() override;
    void initializeBrowser() override;
    bool dragDropSupport() override { return true; }
    QString getBrowserClassNameForReports() override { return QStringLiteral("TCSB_Jidlo"); }
    void postCurrentRecord() override;

    mealsui::TMealFilters* Filters = nullptr;
};
