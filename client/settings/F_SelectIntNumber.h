#pragma once

#include "foundation/ui/AbstractForm.h"

class QLabel;
class QPushButton;
class QSpinBox;

// A small dialog that asks for one integer.
class TForm_SelectIntNumber : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_SelectIntNumber")
public:
    explicit TForm_SelectIntNumber(QWidget* AOwner = nullptr);

    QLabel* L_FormLabel = nullptr;
    QSpinBox* SE_Number = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;

    void ShowAndSelectIntNumber(int intNumber);

    // On OK the number takes the dialog's value; otherwise it stays.
    static bool SelectIntNumber(const QString& formCaption, const QString& formLabel, int& intNumber);
};
