#pragma once

#include "frame/AShiftBrws.h"
#include "frame/CCSBrws.h"

#include <memory>

class QFrame;
class QPushButton;
class TADOQuery;
class TDataSource;
class TDBEdit;
class TDBLookupComboBox;

// The canteen list of the assigned plans, kept as a virtual base: it goes
// after the list's dataset, whose look-up reads it.
struct TStravovaciPlanOsobyCanteens {
    virtual ~TStravovaciPlanOsobyCanteens();
    std::unique_ptr<TADOQuery> m_canteens;
    std::unique_ptr<TDataSource> m_canteenSource;
};

// The meal plans assigned to the working relation of the host: each with its
// validity and canteen, edited in the panel below the list. An individual
// plan for the diner is made and edited from here.
class TStravovaciPlanOsobyBrowser : public TAbstractNestedShiftBrowser,
                                    public virtual TStravovaciPlanOsobyCanteens,
                                    protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TStravovaciPlanOsobyBrowser")
public:
    TStravovaciPlanOsobyBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, const TBrowserFormClass& _browserFormClass);
    ~TStravovaciPlanOsobyBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    void createDBGridColumns() override;

    // "Individuální plán - " and the diner's name, assigned from today to the
    // canteen at the canteen list's position.
    void A_NovyIndividualniExecute();
    // The current assignment's plan in its form; a shared plan is refused.
    void A_UpravitIndividualniExecute();

    // The working relation of the host.
    TCustomADODataSet* workingRelation() const;

    TADOQuery* Q_Prirazene = nullptr;
    TADOQuery* QL_Refekta = nullptr;
    QFrame* PanelEdit = nullptr;
    TDBEdit* DBE_PlatnostOd = nullptr;
    TDBEdit* DBE_PlatnostDo = nullptr;
    TDBLookupComboBox* DBLCB_Refekta = nullptr;
    QAction* A_NovyIndividualni = nullptr;
    QAction* A_UpravitIndividualni = nullptr;
    QPushButton* B_NovyIndividualni = nullptr;
    QPushButton* B_UpravitIndividualni = nullptr;

private:
    TDataSource* m_master = nullptr;
};
