/*
 * Declares the list of monthly balances, in which the year checkbox, the period frame, the person
 * frame and the division frame together decide the filter. The handlers call the private refilter,
 * which leads back to getStaticFilter. Its query is held by the base TBrowserOwnedQuery.
 */
#pragma once

// The monthly balances of the diners' accounts, with their fast filters.

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"
#include "platform/data/DataSet.h"

#include <memory>

class QCheckBox;
class TDBLookupComboBox;
class TFiltrObdobi_Frame;
class TFiltrOsoba_Frame;
class TFiltrRozdeleni_Frame;

// "Měsíční salda strávníků".
class TCSB_UcetStravnikaZaObdobi : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_UcetStravnikaZaObdobi")
public:
    TCSB_UcetStravnikaZaObdobi(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_UcetStravnikaZaObdobi() override;

    TCustomADODataSet* getBrowserDataSet() override;
    void initializeBrowser() override;
    QString getStaticFilter() override;
    // Opens the person form of the row's diner.
    void editRecord() override;

    void CB_KalendarniRokClick();
    void DBLCB_KalendarniRokClick();

    QCheckBox* CB_KalendarniRok = nullptr;
    TDBLookupComboBox* DBLCB_KalendarniRok = nullptr;
    TFiltrObdobi_Frame* FiltrObdobi = nullptr;
    TFiltrOsoba_Frame* FiltrOsoba = nullptr;
    TFiltrRozdeleni_Frame* FiltrRozdeleni = nullptr;
    std::unique_ptr<TADOQuery> QL_KalendarniRok;
    std::unique_ptr<TDataSource> DS_KalendarniRok;

private:
    void refilter();
    // Guards getStaticFilter against reading the filter frames before initializeBrowser has
    // restored them.
    bool m_initialized = false;
    // Identifies the handler on DataSource->OnDataChange for its removal in the destructor; 0
    // means none was added.
    int m_dataHandler = 0;
};
