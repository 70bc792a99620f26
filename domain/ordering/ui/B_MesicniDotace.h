#pragma once

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"
#include "platform/data/DataSet.h"

#include <memory>

class QCheckBox;
class TDBLookupComboBox;
class TFiltrObdobi_Frame;
class TFiltrRozdeleni_Frame;

// The person list of the monthly subsidies, kept as a virtual base: the
// frame lets go of the list after every other part is gone.
struct TMesicniDotacePersons {
    virtual ~TMesicniDotacePersons();
    std::unique_ptr<TADOQuery> QL_Osoba;
    std::unique_ptr<TDataSource> DS_Osoba;
};

// "Měsíční dotace": the monthly subsidy claims of every employment, by
// period, person and division; rows are only deleted here.
class TMesicniDotaceBrowser : public TAbstractClientServerBrowser,
                              protected virtual TBrowserOwnedQuery,
                              public virtual TMesicniDotacePersons {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TMesicniDotaceBrowser")
public:
    TMesicniDotaceBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TMesicniDotaceBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    void initializeBrowser() override;
    QString getStaticFilter() override;
    // A claim of a closed period is refused before the question.
    bool deleteRecord() override;

    // The person list for the chosen period (every person with an
    // employment while no period restricts).
    void NaplnOsoby();
    // After a change of the period frame.
    void ZmenaObdobi();

    QCheckBox* CB_Osoba = nullptr;
    TDBLookupComboBox* DBLCB_Osoba = nullptr;
    TFiltrObdobi_Frame* FiltrObdobi = nullptr;
    TFiltrRozdeleni_Frame* FiltrRozdeleni = nullptr;

private:
    void storePerson();
    bool m_initialized = false;
};
