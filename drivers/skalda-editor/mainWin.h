#pragma once

#include "drivers/skalda/RefektaTouchscreenParams.h"
#include "foundation/ui/AbstractForm.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The host program has a main window of its own: the editor's classes
// keep to a namespace so that both can live in one process.
namespace skaldape {

// The editor of a Skalda terminal's parameter text, with a page of
// maintenance commands sent straight to the terminal application.
class TMainWindow : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TMainWindow")
public:
    explicit TMainWindow(const QString& paramsText);
    ~TMainWindow() override;

    TRefektaTouchscreenParameters params;

    // The controls into params; a port that is no integer raises the
    // conversion error.
    void readBack();
    // Sends one command and, when asked, shows the answer; the answer.
    QString sendCommand(const QString& command, bool showAnswer);
    // The connection text of REFEKTA.CCF in the host program's folder.
    static QString databaseConnectionString();
    // Where REFEKTA.CCF is looked for; tests point it elsewhere.
    static void setProgramFolderForTests(const QString& folder);

    void B_ConnectionClick();
    void B_TerminalClick();
    void B_ScreenshotClick();
    void B_OdeslatPrikazClick();
    void B_OKClick();

    QTabWidget* PageControl = nullptr;
    QComboBox* CB_TypeCode = nullptr;
    QLineEdit* E_IPAddress = nullptr;
    QLineEdit* E_Port = nullptr;
    QComboBox* CB_DefaultScreen = nullptr;
    QCheckBox* CB_ProvestVyuctovani = nullptr;
    QSpinBox* SE_AutomaticLogout = nullptr;
    QPushButton* B_Connection = nullptr;
    QPushButton* B_Terminal = nullptr;
    QLineEdit* E_KodTerminalu = nullptr;
    QPushButton* B_Screenshot = nullptr;
    QComboBox* CB_Prikaz = nullptr;
    QPushButton* B_OdeslatPrikaz = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;

    static inline const QString SendingText = QStringLiteral("Odesílání příkazu do terminálu...");
    static inline const QString SentText = QStringLiteral("Příkaz odeslán úspěšně.\rPřijatý řetězec: \r");
    static inline const QString CcfErrorText
        = QStringLiteral("Chyba při načtení řetězce spojení k databázi ze souboru REFEKTA.CCF !");

private:
    void fill();
    // Runs an action of a button: a failure is shown, the window stays.
    void guarded(const std::function<void()>& action);
};

} // namespace skaldape
