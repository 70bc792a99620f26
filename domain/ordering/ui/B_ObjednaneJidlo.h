#pragma once

// The list of orders: every ordered meal with its menu item, meal type,
// person and canteen, coloured by its state; only read here.

#include "frame/ACSBrws.h"
#include "frame/CCSBrws.h"

class QAction;
class QRadioButton;
class TFiltrDatumCasOdDo_Frame;
class TFiltrDatumOdDo_Frame;
class TFiltrObdobi_Frame;
class TFiltrRozdeleni_Frame;

// "Seznam objednávek".
class TCSB_ObjednaneJidlo : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_ObjednaneJidlo")
    friend class TAbstractBrowser;

public:
    ~TCSB_ObjednaneJidlo() override;

    TCustomADODataSet* getBrowserDataSet() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void initializeBrowser() override;
    QString getStaticFilter() override;
    void setSQLFilterParameters(TGConfigurationContainer* parameters) override;
    void activateCurrentFilter() override;
    void loadDefaultRowSettings() override;
    // The person of the row, in the person form.
    void editRecord() override;
    void FormShow() override;

    // 0 dispensed only, 1 not dispensed only, 2 all; likewise 0 not
    // cancelled, 1 cancelled, 2 all.
    int vydej() const;
    int zruseni() const;
    // The dispensing-time range applies to dispensed orders only.
    void applyDispensingRule();
    void RB_VydejClick();
    void RB_ZruseniClick();

    QRadioButton *RB_Vydane = nullptr, *RB_Nevydane = nullptr, *RB_VydejVse = nullptr;
    QRadioButton *RB_Nezrusene = nullptr, *RB_Zrusene = nullptr, *RB_ZruseniVse = nullptr;
    TFiltrDatumCasOdDo_Frame* FiltrVydaneVObdobi = nullptr;
    TFiltrRozdeleni_Frame* FiltrRozdeleni = nullptr;
    TFiltrDatumCasOdDo_Frame* FiltrObjednaneVObdobi = nullptr;
    TFiltrDatumOdDo_Frame* FiltrDatumJidelnicku = nullptr;
    TFiltrObdobi_Frame* FiltrObdobi = nullptr;
    QAction* A_Potvrdit = nullptr;

protected:
    TCSB_ObjednaneJidlo(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);

private:
    bool m_initialized = false;
    int m_quiet = 0;
};
