#pragma once

#include "domain/ordering/ui/ATouchscreenDialog.h"

class QPushButton;

// The pause of the dispensing screen: go on dispensing, or close the
// station.
class TVydejPauzaDialog : public TAbstractTouchscreenDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVydejPauzaDialog")
public:
    // The modal result of "Výdej" (mrClose is "Konec").
    static constexpr int mrContinue = 11;

    explicit TVydejPauzaDialog(QWidget* AOwner = nullptr);
    ~TVydejPauzaDialog() override;

    QPushButton* B_Vydej = nullptr;
    QPushButton* B_Konec = nullptr;

    // Shows the dialog modally and gives its modal result.
    static int Execute(QWidget* AOwner);
};
