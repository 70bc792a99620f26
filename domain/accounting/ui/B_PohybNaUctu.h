/*
 * Declares the movement list, whose widgets are public members and whose query is held by the base
 * TBrowserOwnedQuery. The filter handlers lead to the private refilter, and getStaticFilter turns
 * the state of the widgets into SQL. The frame must run initializeBrowser before the filters take
 * effect.
 */
#pragma once

// The read-only lists over the diners' accounts: the account movements and
// the monthly balances, each with its fast filters.

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"
#include "platform/data/DataSet.h"

#include <memory>

class QCheckBox;
class TDBLookupComboBox;
class TFiltrObdobi_Frame;
class TFiltrOsoba_Frame;
class TFiltrRozdeleni_Frame;

// "Pohyby na účtu".
class TCSB_PohybNaUctu : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_PohybNaUctu")
public:
    TCSB_PohybNaUctu(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_PohybNaUctu() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void initializeBrowser() override;
    QString getStaticFilter() override;

    void CB_AktualniDenClick();
    void CB_OsobaClick();
    void CB_TypPohybuClick();
    void CB_TypOsobyClick();
    void A_ZobrazitKartuStravnikaExecute();
    void enableLookups();

    QCheckBox *CB_AktualniDen = nullptr, *CB_Osoba = nullptr, *CB_TypPohybu = nullptr, *CB_TypOsoby = nullptr;
    TDBLookupComboBox *DBLCB_Osoba = nullptr, *DBLCB_TypPohybu = nullptr, *DBLCB_TypOsoby = nullptr;
    TFiltrRozdeleni_Frame* FiltrRozdeleni = nullptr;
    TFiltrObdobi_Frame* FiltrObdobi = nullptr;
    QAction* A_ZobrazitKartuStravnika = nullptr;
    TADOQuery* Q_TypPohybu = nullptr; // owned by the browser's query
    std::unique_ptr<TADOQuery> QL_Osoba, QL_TypPohybu, QL_TypOsoby;
    // Set as list sources of the combo boxes, so the destructor detaches them before these members
    // are destroyed.
    std::unique_ptr<TDataSource> DS_Osoba, DS_TypPohybu, DS_TypOsoby;

private:
    void storeSettings();
    void refilter();
    // Becomes true once the stored filters are restored; until then they are neither applied nor
    // saved.
    bool m_initialized = false;
};
