#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QLabel;
class TDateTimePicker;

// A range of days as a quick filter of a browser. A bound left on today is
// not stored, so the next showing starts at the then-current day.
class TFiltrDatumOdDo_Frame : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFiltrDatumOdDo_Frame")
public:
    explicit TFiltrDatumOdDo_Frame(QWidget* AOwner);
    ~TFiltrDatumOdDo_Frame() override;

    QCheckBox* CB_JenDatum = nullptr;
    QLabel* L_Od = nullptr;
    QLabel* L_Do = nullptr;
    TDateTimePicker* DTP_DatumOd = nullptr;
    TDateTimePicker* DTP_DatumDo = nullptr;
    // Not owned.
    TGConfigurationContainer* ccf = nullptr;

    void SetCcf(TGConfigurationContainer* _ccf, bool loadvalues);
    virtual void LoadDefaultValues();
    virtual void EnableControls();
    // Rows whose field lies in the range, the whole to-day included; empty
    // while the range is off.
    virtual QString GetSQLFilterText(const QString& jmenopole) const;

    void CB_JenDatumClick();
    void DTP_DatumChange();

protected:
    void loadDates();
    // The pickers' days as date-times (midnight).
    TDateTime dateFrom() const;
    TDateTime dateTo() const;
    QPointer<QWidget> m_owner;
    // Set while the pickers are filled from the container: no change is
    // stored or told then.
    int m_loading = 0;
};

// A range of moments: the days of the range with a time of day each.
class TFiltrDatumCasOdDo_Frame : public TFiltrDatumOdDo_Frame {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFiltrDatumCasOdDo_Frame")
public:
    explicit TFiltrDatumCasOdDo_Frame(QWidget* AOwner);

    TDateTimePicker* DTP_CasOd = nullptr;
    TDateTimePicker* DTP_CasDo = nullptr;

    void LoadDefaultValues() override;
    void EnableControls() override;
    // Rows from the from-day at the from-time to the to-day at the to-time,
    // both included.
    QString GetSQLFilterText(const QString& jmenopole) const override;

    void DTP_CasChange();

private:
    // The pickers' times as fractions of a day.
    TDateTime timeFrom() const;
    TDateTime timeTo() const;
};
