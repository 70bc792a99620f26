#pragma once

#include "frame/ADBForm.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QAction;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;
class TADOConnection;
class TADOQuery;
class TDBLookupComboBox;
class TDataSource;

// The terminal a reading of identification media talks to, as the terminal
// list has it.
struct TCardReadingTerminal {
    QString kod;
    QString driver;
    QString parametry;
    int kodUrceni = 0;
    int generateDaysAhead = 0;
};

// Raises when a medium with that code is stored already.
void ThrowWhenCardKnown(TADOConnection& connection, const QString& kod);

class TNacteniKaretZTerminalu_Form;

// The continuous reading at a terminal's reader: the worker talks to the
// driver in its own thread (loaded, registered and freed there) and hands
// each medium read to the dialog by one blocking queued call, so that the
// dialog's controls and the main connection stay on the main thread. The
// dialog stops it through stopNacitacKaret, which keeps serving a pass
// under way.
class TNacitacKaret : public QThread {
    Q_OBJECT
public:
    TNacitacKaret(TNacteniKaretZTerminalu_Form* _nkForm, const QString& _kod, const QString& _parametry,
        const QString& _driverName, int _kind, int _generateDaysAhead);
    // Stops the worker and waits for its end (through the dialog, when it
    // still runs).
    ~TNacitacKaret() override;

    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }

    static QString className() { return QStringLiteral("TNacitacKaret"); }

    TNacteniKaretZTerminalu_Form* const nkForm;
    const QString kod;
    const QString parametry;
    const QString driverName;
    const int kind;
    const int generateDaysAhead;

    // Tests only: called in the worker's thread after each read, before the
    // medium is handed to the dialog.
    static std::function<void(const QString& code)> beforeHandOverSeam;

protected:
    void run() override;

private:
    QString m_connectionString; // the main connection's, read on the main thread
    std::atomic<bool> m_stop { false };
    std::mutex m_endMutex;
    bool m_ended = false; // guarded by m_endMutex
    QEventLoop* m_endLoop = nullptr; // the destructor's wait, guarded by m_endMutex
};

// "Načítání ID médií z terminálu": new identification media from the card
// codes an ordering or dispensing terminal has stored, labelled by a running
// number from the one entered.
class TNacteniKaretZTerminalu_Form : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNacteniKaretZTerminalu_Form")
public:
    explicit TNacteniKaretZTerminalu_Form(QWidget* AOwner);
    ~TNacteniKaretZTerminalu_Form() override;

    // The dialog, modal over the main window.
    static void ShowReading();

    TADOQuery* QL_Terminal = nullptr;
    TDBLookupComboBox* DBLCB_Terminal = nullptr;
    QLineEdit* ME_OznaceniMedia = nullptr;
    QLineEdit* ME_DatumPorizeni = nullptr;
    QLabel* L_chyba = nullptr;
    QAction* A_Nacist = nullptr;
    QAction* A_NacitatPostupne = nullptr;
    QAction* A_Cancel = nullptr;
    QPushButton* B_Nacist = nullptr;
    QPushButton* B_NacitatPostupne = nullptr;
    QPushButton* B_Cancel = nullptr;

    void FormCreate();
    void FormShow();
    void FormHide();
    void FormDestroy();

    // The bulk read of the records the terminal stores; raises on a failed
    // check (nothing started) and on a failure that stops the run.
    void A_NacistExecute();
    // Starts the continuous reading at the reader, or stops it.
    void A_NacitatPostupneExecute();
    void A_CancelExecute();

    // The running worker, or none.
    TNacitacKaret* nacitacKaret = nullptr;
    // Ends a running worker and waits for it in a local event loop, which
    // serves a pass under way.
    void stopNacitacKaret();

    // One pass of the worker, on the main thread: the medium with that code
    // stored under the dialog's label and date.
    void storeReadMedium(const QString& code, bool stopRequested);
    // The worker's driver error, on the main thread.
    void showReaderError(const QString& text);
    // Called on the main thread at the end of each pass and after a
    // worker's error; tests wait for it.
    std::function<void()> passSeam;

    // The chosen terminal after the checks every reading makes; raises.
    TCardReadingTerminal checkedTerminal();

    // Called after each record of the bulk read with the number of records
    // taken; tests look at the progress window there.
    std::function<void(int done)> recordSeam;
    QString progressDetail; // the progress window's detail when the count was asked

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<TDataSource> m_terminaly;
};
