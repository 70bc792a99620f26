#pragma once

#include "foundation/ui/AbstractForm.h"

#include <QPixmap>

class QAction;
class QIODevice;
class QLabel;
class QPushButton;

// The host program has a main window of its own: the editor's classes
// keep to a namespace so that both can live in one process.
namespace skaldape {

// A picture the terminal application sent, fitted to the window.
class TImageForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TImageForm")
public:
    explicit TImageForm(QWidget* AOwner);
    ~TImageForm() override;

    // Creates the window, loads the stream into it, shows it modally and
    // frees it.
    static void ShowImageFromStream(QWidget* AOwner, QIODevice* stream);
    // From position 0, as a PNG picture; a stream that is none raises.
    void LoadImageFromStream(QIODevice* stream);
    // Asks for a file (default extension "png") and saves the picture in the
    // format its extension names; false when the user gave up.
    bool B_UlozitObrazekClick();

    const QPixmap& picture() const { return m_picture; }

    QLabel* Image = nullptr;
    QPushButton* B_UlozitObrazek = nullptr;
    QAction* A_Zavrit = nullptr;
    QPushButton* B_Zavrit = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QPixmap m_picture;
};

} // namespace skaldape
