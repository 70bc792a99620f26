#pragma once

// The list of meal pick-ups: what the terminals and the manual operations
// wrote, with its fast filters. A pick-up is only edited (its note) or
// deleted here; deleting moves it among the cancelled pick-ups and settles
// the diner's account again.

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"
#include "platform/data/DataSet.h"

#include <memory>

class QCheckBox;
class TDBLookupComboBox;
class TFiltrDatumCasOdDo_Frame;
class TFiltrObdobi_Frame;
class TFiltrRozdeleni_1Typ_Frame;
class TFiltrRozdeleni_Frame;

// The terminal and meal type look-ups, kept as a virtual base: the frame
// lets go of the list after every other part is gone.
struct TPuvodniOdberLookups {
    virtual ~TPuvodniOdberLookups();
    std::unique_ptr<TADOQuery> QL_Terminal, QL_TypDennihoJidla;
    std::unique_ptr<TDataSource> DS_Terminal, DS_TypDennihoJidla;
};

// "Seznam odběrů jídel".
class TCSB_PuvodniOdber : public TAbstractClientServerBrowser,
                          protected virtual TBrowserOwnedQuery,
                          public virtual TPuvodniOdberLookups {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_PuvodniOdber")
    friend class TAbstractBrowser;

public:
    ~TCSB_PuvodniOdber() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void initializeBrowser() override;
    QString getStaticFilter() override;
    void setSQLFilterParameters(TGConfigurationContainer* parameters) override;
    void activateCurrentFilter() override;
    void beforeDeleteAction() override;
    void afterDeleteAction() override;
    bool deleteRecord() override;

    // The list's table and its select without conditions.
    virtual QString tableName() const;
    virtual QString listSelect() const;
    // The select of one row by its ID (a parameter).
    virtual QString resyncSelect() const;

    void CB_TerminalClick();
    void CB_TypJidlaClick();
    void DBLCB_TerminalClick();
    void DBLCB_TypJidlaClick();
    void enableLookups();

    QCheckBox *CB_Terminal = nullptr, *CB_TypJidla = nullptr;
    TDBLookupComboBox *DBLCB_Terminal = nullptr, *DBLCB_TypJidla = nullptr;
    TFiltrRozdeleni_Frame* FiltrRozdeleni = nullptr;
    TFiltrDatumCasOdDo_Frame* FiltrDatumCas = nullptr;
    TFiltrObdobi_Frame* FiltrObdobi = nullptr;
    TFiltrRozdeleni_1Typ_Frame* FiltrRefekta = nullptr;

    // The working relation of the row being deleted, between the two
    // delete events; empty outside a deletion.
    QString del_RC, del_osobniCislo;
    TDateTime del_datumNastupu = 0;

protected:
    TCSB_PuvodniOdber(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    void CreateCustom();
    void afterOpen(TCustomADODataSet& ds);

private:
    // The employment remembered by the delete, settled for all open periods.
    void settleRemembered();
    void clearRemembered();
    bool m_initialized = false;
    // While one fast-filter control clears another: one reapply only.
    int m_quiet = 0;
    // The transaction begun for a delete that no caller's transaction holds.
    bool m_ownTransaction = false;
    // The delete ran inside the caller's transaction: the settlement waits
    // for its commit.
    bool m_settlePending = false;
};
