#pragma once

#include "frame/ASSForm.h"

class QCheckBox;
class TDateTimePicker;
class QLabel;
class QPushButton;
class TGConfigurationContainer;

// The validity of new assignments: a start and an optional end. The dates
// go back through the caller's settings context, so that the dates chosen
// last time are offered again; the dates are not checked against each other.
class TForm_DatumyPrirazeni : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_DatumyPrirazeni")
public:
    // ccf: the caller's context "DatumyPrirazeni"; after true the caller
    // reads DTP_PlatnostOd, and DTP_PlatnostDo when CB_PlatnostDo is set.
    static bool Execute(QWidget* AOwner, TGConfigurationContainer* ccf);

    // The form's creation (CreateCustom).
    TForm_DatumyPrirazeni(QWidget* AOwner, void* extraData, const QString& IDParameter, TGConfigurationContainer* ccf);

    QLabel* Label1 = nullptr;
    TDateTimePicker* DTP_PlatnostOd = nullptr;
    TDateTimePicker* DTP_PlatnostDo = nullptr;
    QCheckBox* CB_PlatnostDo = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;

    void CB_PlatnostDoClick();
    void B_OKClick();
};
