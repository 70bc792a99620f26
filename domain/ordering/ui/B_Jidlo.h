#pragma once

#include "frame/CCSBrws.h"

namespace mealsui {
class TMealFilters;
}

// The list of whole meals "Celá jídla", with the fast filters of the type
// and the kind, whose codes it keeps from one opening to the next.
class TCSB_Jidlo : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Jidlo")
public:
    TCSB_Jidlo(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_Jidlo() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDataSetFields() override;
    QString getStaticFilter() override;
    void initializeBrowser() override;
    void applyCurrentColumnsSetting() override;
    void postCurrentRecord() override;
    void beforePostAction() override;

    mealsui::TMealFilters* Filters = nullptr;
};

// The display labels of the meal columns.
void SetMealFieldLabels(TCustomADODataSet* ds);
// Posts a meal row; a new one takes the next serial in the same write
// transaction as its insert.
void PostMealRecord(TCustomADODataSet& ds, const std::function<void()>& post);
