#pragma once

#include <QWidget>

class QLabel;

// The window shown while the program starts: one of three pictures, by the
// language of the translation layer. It frees itself when closed.
class TStartingLogoForm : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TStartingLogoForm")
public:
    explicit TStartingLogoForm(QWidget* owner = nullptr);

    QLabel *StartAppImage256_CZ = nullptr, *StartAppImage256_EN = nullptr, *StartAppImage256_SK = nullptr;

    // Shows the picture of the current language; the Czech one when that
    // language has none.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};
