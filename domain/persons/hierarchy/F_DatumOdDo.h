#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ADBForm.h"

class QAction;
class TDateTimePicker;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The day picker of the date dialogs: the calendar drops down, the day shows
// as d.M.yyyy.
TDateTimePicker* NewDatePicker(QWidget* parent, const char* name);

// A range of days before a batch operation; the caller names the operation
// in the heading and on the confirming button. The days are returned as
// picked, a last day before the first one included.
class TDatumOdOdForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDatumOdOdForm")
public:
    // True when confirmed; only then are the dates written.
    static bool VratDatumOdDo(
        QWidget* AOwner, TDateTime& datumod, TDateTime& datumdo, const QString& caption, const QString& btncaption);

    // The form's creation (CreateCustom): a datumod of 0 is today, a
    // datumdo of 0 is datumod.
    TDatumOdOdForm(
        QWidget* AOwner, TDateTime datumod, TDateTime datumdo, const QString& caption, const QString& btncaption);

    QLabel* TopPanel = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* L_Od = nullptr;
    TDateTimePicker* DTP_DatumOd = nullptr;
    QLabel* L_Do = nullptr;
    TDateTimePicker* DTP_DatumDo = nullptr;
    QPushButton* B_Provest = nullptr;
    QPushButton* B_Zavrit = nullptr;
    QAction* A_Provest = nullptr;
    QAction* A_Storno = nullptr;

    void A_ProvestExecute();
    void A_StornoExecute();
    void reject() override;
};
