#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class TDateTimePicker;
class QFrame;
class QLabel;
class QRadioButton;
class TADOQuery;
class TDataSource;
class TDBLookupComboBox;

// ",#0.00" in the regional settings: thousands grouped, two decimals.
QString PersonDetailAmountText(double value);

// The choice of days of a person's detail list: an accounting period, today,
// everything, or a range of two days. It keeps its choice in the list's
// settings under F_TypObdobi, F_Obdobi_DatumOd and F_Obdobi_DatumDo.
class TPersonDetailDateRange : public QObject {
    Q_OBJECT
public:
    enum { toObdobi = 0, toDnes = 1, toVse = 2, toDatumOdDo = 3 };

    // The controls go into the layout of the panel. With
    // applicationAsParameter the period list takes the application as a
    // bound parameter, otherwise as a literal.
    TPersonDetailDateRange(QWidget* panel, QBoxLayout* layout, bool applicationAsParameter);
    ~TPersonDetailDateRange() override;

    QRadioButton* RB_Obdobi = nullptr; // "Období -->"
    QRadioButton* RB_Dnes = nullptr;
    QRadioButton* RB_Vse = nullptr;
    QRadioButton* RB_DatumOd = nullptr; // "Datum od"
    TDBLookupComboBox* DBLCB_Obdobi = nullptr;
    QLabel* L_Do = nullptr;
    TDateTimePicker* DTP_DatumOd = nullptr;
    TDateTimePicker* DTP_DatumDo = nullptr;
    std::unique_ptr<TADOQuery> QL_Obdobi;
    std::unique_ptr<TDataSource> DS_Obdobi;

    // Called after every change of the choice.
    std::function<void()> onChange;

    // Restores the choice from the settings, opens the period list and
    // chooses the current period in it.
    void initialize(TGConfigurationContainer* settings);
    // Writes the pickers' days into the settings.
    void storeDates();
    void closeLists();

    int typObdobi() const;
    // The first day and the day after the last; false for everything.
    bool range(TDateTime& from, TDateTime& toExclusive) const;
    // The condition on the column; empty for everything.
    QString condition(const QString& column) const;
    // filtrovatDatum, datumOd and datumDo of a totals query.
    void setTotalsParameters(TADOQuery& query) const;
    void enableControls();

    void RB_Click();
    void DTP_Change();

private:
    void changed();
    TGConfigurationContainer* m_ccf = nullptr;
    int m_loading = 0;
};

// Keeps the look-up lists of a browser alive until the browser's base has
// closed the look-up fields that read them.
class TBrowserOwnedLists {
public:
    virtual ~TBrowserOwnedLists();

protected:
    std::vector<std::unique_ptr<TADOQuery>> m_ownedLists;
};

// A read-only nested list of the rows of one working relation of a person:
// its query and totals take RC, OsobniCislo and DatumNastupu from the
// master, the person form's working-relation data source.
class TPersonDetailBrowser : public TAbstractNestedBrowser,
                             protected virtual TBrowserOwnedQuery,
                             protected virtual TBrowserOwnedLists {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPersonDetailBrowser")
public:
    ~TPersonDetailBrowser() override;

    TCustomADODataSet* getBrowserDataSet() override;
    bool getDefaultColumnsReadOnlyStatus() override { return true; }

    // The working-relation data source the browser follows; null without one.
    TDataSource* masterSource() const;

    QFrame* TotalsPanel = nullptr;

protected:
    TPersonDetailBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);

    // The list's SQL.
    virtual QString browserSQL() = 0;

    struct TFieldLabel {
        const char* field;
        const char* label;
        const char* format = nullptr;
    };
    void setFieldLabels(std::initializer_list<TFieldLabel> labels);
    // The grid shows these fields in this order (those the query has).
    void setGridColumns(const QStringList& fields);
    // A query of the browser's connection following the master.
    std::unique_ptr<TADOQuery> newDetailQuery(const QString& name, const QString& sql);
    // Reopens a totals query over the master with the range's parameters.
    void reopenTotals(TADOQuery& query, const TPersonDetailDateRange* range);
    // A look-up list of the browser's connection, opened; the browser owns it.
    TADOQuery* newListQuery(const QString& name, const QString& sql);

    QBoxLayout* fastFilterLayout();
    QBoxLayout* totalsLayout();
};
