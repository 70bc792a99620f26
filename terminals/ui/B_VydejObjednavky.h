#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/CCSBrws.h"

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class TADOQuery;
class TAbstractAppWindow;
class TDataSource;
class TDateTimePicker;
class TDBLookupComboBox;
class TGConfigurationContainer;

// The canteen list of the dispensing browser, kept as a virtual base: it
// goes after every other part of the browser, its combo included.
struct TManualniVydejCanteens {
    virtual ~TManualniVydejCanteens();
    std::unique_ptr<TADOQuery> Q_Refekta;
    std::unique_ptr<TDataSource> DS_Refekta;
};

// "Manuální výdej objednaného jídla": the orders of one day in one canteen
// still waiting to be dispensed, dispensed by hand one by one or all at once,
// each into a pick-up entered by hand.
class TManualniVydejJidlaBrowser : public TAbstractClientServerBrowser,
                                   protected virtual TBrowserOwnedQuery,
                                   public virtual TManualniVydejCanteens {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TManualniVydejJidlaBrowser")
public:
    TManualniVydejJidlaBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TManualniVydejJidlaBrowser() override;

    // The browser over the settings container, shown modally and freed.
    static void Execute(QWidget* owner, TGConfigurationContainer* ccf);

    TCustomADODataSet* getBrowserDataSet() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    QString getStaticFilter() override;

    // Dispenses the current order into a pick-up of its own, both in one
    // transaction; the row then shows its time of dispensing.
    void VydejObjednavku();
    void A_VydatExecute();
    // From the first row to the last; the first refusal or error stops the
    // run and the rows dispensed before it stay dispensed.
    void A_VydatVseExecute();
    void DTP_DateClick();
    void DBLCB_RefektaClick();
    void A_RefreshExecute();
    void A_ZavritExecute();

    // The chosen day (its date) and the stored canteen code.
    TDateTime Datum() const { return m_day; }
    QString ZvolenaRefekta() const;

    TADOQuery* Q_ObjednaneJidlo = nullptr;
    QLabel* L_Header = nullptr;
    QLabel* L_Date = nullptr;
    TDateTimePicker* DTP_Date = nullptr;
    QLabel* L_Refekta = nullptr;
    TDBLookupComboBox* DBLCB_Refekta = nullptr;
    QToolButton* B_Refresh = nullptr;
    QAction* A_Vydat = nullptr;
    QAction* A_VydatVse = nullptr;
    QAction* A_Zavrit = nullptr;
    QPushButton* B_Vydat = nullptr;
    QPushButton* B_VydatVse = nullptr;
    QPushButton* B_Zavrit = nullptr;

protected:
    void FormShow() override;
    void FormHide();
    void hideEvent(QHideEvent* event) override;

private:
    // The canteens of the day, and the stored choice kept only while the
    // list holds it (else the list's first one).
    void openCanteens();
    void keepHeldCanteen();
    void setZvolenaRefekta(const QString& code);
    void reapply();
    TDateTime m_day = 0;
    bool m_ready = false;
    bool m_settingDate = false;
};
