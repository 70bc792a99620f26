#pragma once

#include "AbstractForm.h"

class QPushButton;

// A fixed dialog closed by "&OK" (the default button, modal result OK) or
// "&Storno" (also Esc and the window's close button, modal result Cancel),
// placed over its owner when it shows.
class TOkCancelForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TOkCancelForm")
public:
    explicit TOkCancelForm(QWidget* AOwner = nullptr);

    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;

    void reject() override;

protected:
    // The two buttons, 80 by 25 pixels, side by side from the given point.
    void createButtons(int left, int top);
    // Runs each time the form shows, after it is placed.
    virtual void FormShow() = 0;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_owner = nullptr;
};
