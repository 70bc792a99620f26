#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/CCSBrws.h"
#include "platform/ui/DBGrids.h"

#include <memory>

class QCalendarWidget;
class QCheckBox;
class QDateEdit;
class QLabel;
class QToolButton;
class TADOQuery;
class TDBLookupComboBox;
class TDataSource;

// The canteen lists of the daily overview, kept as a virtual base: the
// frame closes the list with its look-ups after every other part is gone.
struct TDailyOverviewCanteens {
    virtual ~TDailyOverviewCanteens();
    std::unique_ptr<TADOQuery> Q_Refekta, Q_RefektaLookup;
    std::unique_ptr<TDataSource> DS_Refekta;
};

// "Denní přehled objednávek": how many portions of each offer are ordered
// for one day, canteen by canteen; cancelled orders do not count,
// dispensed ones do.
class TPrehledDennichObjednavekBrowser : public TAbstractClientServerBrowser,
                                         protected virtual TBrowserOwnedQuery,
                                         public virtual TDailyOverviewCanteens {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPrehledDennichObjednavekBrowser")
public:
    TPrehledDennichObjednavekBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TPrehledDennichObjednavekBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void initializeBrowser() override;
    QString getStaticFilter() override;
    bool onlyOriginalOrder() override { return true; }

    // The day shown (its date).
    TDateTime Datum() const;
    // Goes to the day: calendar, picker, labels, the canteen look-up valid
    // that day, and the filter applied.
    void NastavDatum(TDateTime den);
    // The day moved by days, or by calendar months (clipped to the month's
    // end); the focus then goes to the grid.
    void PosunDny(int days);
    void PosunMesice(int months);

    QCalendarWidget* Kalendar = nullptr;
    QDateEdit* DTP_Datum = nullptr;
    QLabel* LabelDenVTydnu = nullptr;
    QLabel* LabelMesic = nullptr;
    QToolButton *B_DenZpet = nullptr, *B_DenVpred = nullptr, *B_TydenZpet = nullptr, *B_TydenVpred = nullptr,
                *B_MesicZpet = nullptr, *B_MesicVpred = nullptr;
    QAction *A_DenZpet = nullptr, *A_DenVpred = nullptr, *A_TydenZpet = nullptr, *A_TydenVpred = nullptr,
            *A_MesicZpet = nullptr, *A_MesicVpred = nullptr;
    QCheckBox* CB_Refekta = nullptr;
    TDBLookupComboBox* DBLCB_Refekta = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeSettings();
    void reapply();
    void openCanteens(TDateTime day);
    void afterButton(TDateTime day);
    TDateTime m_day = 0;
    bool m_ready = false;
    bool m_settingDate = false;
    QCalendarWidget* m_popup = nullptr; // the picker's drop-down
};
