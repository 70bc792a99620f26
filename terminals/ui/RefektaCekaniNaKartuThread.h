#pragma once

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class ITerminalDriverBinding;
class QObject;
class TADOConnection;

// Reads the identification media presented at one terminal, in a loop on a
// thread of its own, and hands each read to its owner window as a queued
// call: the key travels with it (empty when no medium came). A change of
// the error text (registration or communication failing, or healed) is
// handed over the same way. The thread touches neither windows nor the
// database.
class TCekaniNaKartuThread : public QThread {
    Q_OBJECT
public:
    // How long one read waits for a medium, and the pause before a new
    // attempt after a failure.
    static constexpr int ReadTimeoutMs = 2000;
    static constexpr int RetryMs = 2000;
    // The reason of every beginCommunication.
    static constexpr int CommunicationReason = 16;

    // Reads the terminal row at once, in the calling thread, and raises its
    // errors there; the thread then runs unless CreateSuspended.
    TCekaniNaKartuThread(QObject* owner, bool CreateSuspended, TADOConnection* Connection, const QString& KodTerminalu);
    ~TCekaniNaKartuThread() override;

    // Run on the owner's thread: a read has finished with this key; the
    // error text changed (empty: the error cleared).
    std::function<void(const QString& keyId)> OnRead;
    std::function<void(const QString& errorMsg)> OnErrorChanged;

    // Close and reopen the communication after the read in progress.
    void UnloadDriver();
    // Asks the loop to end after the read in progress; a pause ends at once.
    void Terminate();
    bool Terminated() const { return fTerminated.load(); }

    QString KeyId() const;
    QString ErrorMsg() const;

    // ---- fields
    TADOConnection* fConnection = nullptr;
    QString fKodTerminalu;
    QPointer<QObject> fOwnerForm;
    QString t_ID, t_driver, t_parameters;
    int t_kind = 0;
    int t_maxDaysAhead = 0;

    // Tests only: replaces the pauses ("retry" after a failed loop, "read"
    // after a refused read; ms is what is left to wait). The thread goes on
    // when the function returns; an empty function restores the timed pause.
    using TWaitSeam = std::function<void(TCekaniNaKartuThread& thread, const QString& point, int ms)>;
    static void SetWaitSeam(TWaitSeam seam);

protected:
    void run() override;

private:
    void loadTerminalParameters();
    void ExecuteLoop();
    void SetErrorMsg(const QString& text);
    void postRead(const QString& key);
    void pause(const QString& point, int ms);

    mutable QMutex m_lock; // fKeyId, fErrorMsg and the pause
    QWaitCondition m_wake;
    QString fKeyId;
    QString fErrorMsg;
    std::atomic<bool> fUnloadDriver { false };
    std::atomic<bool> fTerminated { false };
};
