#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

#include <QString>

#include <functional>

// The texts of the two refusals of the rate history.
extern const QString KurzMenyPlatnostOdText; // "%s" is the latest start day
extern const QString KurzMenyZrusitText;

// The reverse of a rate, to 4 decimals with halves away from zero: the
// amount worth `quantity` units when `amount` units are worth `rate`.
double PrepocetKurzuHodnota(double amount, double quantity, double rate);

// The exchange-rate history of one state and one other currency (the
// master's current row: `Stat`, `KodMeny_ISO` and the state's `MenaStatu`).
// Rows never overlap: a new rate starts after the latest and ends it the
// day before; the latest is open-ended and only it can be deleted, which
// opens the one before again. Each post or delete and its change of the
// neighbouring rate stand or fall together.
class TNBR_Stat_KurzMeny : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNBR_Stat_KurzMeny")
public:
    TNBR_Stat_KurzMeny(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TNBR_Stat_KurzMeny() override;

    TDateTime maxPlatnostOd = 0;
    bool PrepocetKurzu = false;
    // Requeries the lists of the state form after a change of the history.
    std::function<void()> OnRefreshStateForm;

    // The state's own currency M and the chosen currency C of the master.
    QString menaStatu() const;
    QString mena() const;
    QString stat() const;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    bool onlyOriginalOrder() override { return true; }
    void createDataSetFields() override;
    void createDBGridColumns() override;
    void onNewRecordAction() override;
    void beforePostAction() override;
    void afterPostAction() override;
    void beforeDeleteAction() override;
    void afterDeleteAction() override;
    bool deleteRecord() override;

    // Retitles the grid's columns by the master's currencies.
    void retitleColumns();

private:
    void calcFields(TCustomADODataSet& ds);
    void rateChanged(TField& field);
    void reverseRateChanged(TField& field);
    // The latest start day of the state and currency, 0 when none.
    TDateTime latestPlatnostOd();
    // Sets platnostDo of the rate starting on `from`; a null value opens it.
    void setPlatnostDo(TDateTime from, const QVariant& value);
    void finishTransaction(bool commit);
    // After a posted or a deleted rate: the rate before it ends the day
    // before the posted one starts, or is open again after a delete, and the
    // transaction ends; on a failure it is rolled back and the list shows
    // what is stored.
    void settlePreviousRate(bool deleted);
    void refreshStateForm();

    bool m_transaction = false;
    int m_postErrorHandler = -1;
    int m_cancelHandler = -1;
    int m_deleteErrorHandler = -1;
};
