#pragma once

// The report windows of a windowed program: the progress window while a
// report is prepared (its Cancel terminates the preparation), the one error
// box of a failed preparation outside silent mode, the modal preview and
// printing. Windows appear only on the thread of the program's windows;
// elsewhere (the print service's threads) preparing shows nothing and the
// preview and the print dialog are refused.

#include "platform/report/Report.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// Installs the report windows into the engine; call once at start-up.
void registerReportUIClasses();

// True on the thread of a windowed program's windows.
bool FrxOnWindowThread();

// The editor that the preview's edit button opens on the shown report's
// template (the designer registers one); it answers whether it changed the
// template. Null removes it, and with it the edit button.
using TfrxReportEditor = std::function<bool(TfrxReport& report, QWidget* owner)>;
void FrxSetReportEditor(TfrxReportEditor editor);
bool FrxHasReportEditor();
bool FrxEditReport(TfrxReport& report, QWidget* owner);

// Builds the window of a dialog page (TfrxDialogPage) from its controls and
// shows it modally through the dialog service; each control's value goes
// into its stored properties, so the report's script and expressions read
// it ([Edit1.Text]). Handlers of OnActivate, OnClick and OnChange run in the
// report's script. Gives the modal result (a button's ModalResult).
int FrxShowDialogPage(TfrxReport& report, TfrxComponent& page, QWidget* owner);

// An error box through the dialog service.
void FrxShowErrorBox(QWidget* owner, const QString& caption, const QString& text);

// The engine's progress window: shown without blocking; Cancel calls the
// handler (preparing sets the report's Terminated).
class TfrxProgressWindow : public QDialog {
    Q_OBJECT
public:
    TfrxProgressWindow(const QString& caption, std::function<void()> onCancel, QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const;
    QPushButton* CancelButton() const { return m_cancel; }

private:
    QLabel* m_label;
    QPushButton* m_cancel;
};
