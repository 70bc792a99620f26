/*
 * Reads identification media on a worker thread and hands the keys to the owner's thread. The
 * constructor loads the terminal row into plain fields on the calling thread, so the loop works
 * without the database. The loop registers the terminal, opens communication and reads until it is
 * told to stop; when communication cannot be opened, the registration is undone and everything is
 * tried again after a pause. One mutex guards the key, the error text and the pause, and Terminate
 * wakes that pause.
 */
#include "terminals/ui/RefektaCekaniNaKartuThread.h"

#include "client/core/TerminalDriverBinding.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace {

TCekaniNaKartuThread::TWaitSeam& waitSeam()
{
    static TCekaniNaKartuThread::TWaitSeam seam;
    return seam;
}

} // namespace

TCekaniNaKartuThread::TCekaniNaKartuThread(
    QObject* owner, bool CreateSuspended, TADOConnection* Connection, const QString& KodTerminalu)
    : fConnection(Connection)
    , fKodTerminalu(KodTerminalu)
    , fOwnerForm(owner)
{
    loadTerminalParameters();
    if (!CreateSuspended)
        start();
}

TCekaniNaKartuThread::~TCekaniNaKartuThread()
{
    // Joined here, while the members that run() uses still exist; the base destructor would come
    // too late.
    Terminate();
    wait();
}

void TCekaniNaKartuThread::SetWaitSeam(TWaitSeam seam)
{
    waitSeam() = std::move(seam);
}

void TCekaniNaKartuThread::loadTerminalParameters()
{
    if (fKodTerminalu.isEmpty())
        throw Exception(_(QStringLiteral("V nastavení aplikace není nastaven terminál ze kterého se bude číst kód ID "
                                         "média!"))
            + QStringLiteral("\r\n")
            + _(QStringLiteral("Terminál je možno nastavit ve formuláři nastavení aplikace na záložce: Načítání ID "
                               "média.")));
    TADOQuery q;
    q.setConnection(fConnection);
    q.SQL().setText(QStringLiteral("SELECT Kod, Popis, KodUrceni, GenerovatMaxDnuDopredu, PouzitKodKarty2, Driver, "
                                   "Parametry FROM Terminal WHERE Kod = :kod"));
    q.Parameters().ParamByName(QStringLiteral("kod")).Value = fKodTerminalu;
    q.Open();
    if (q.IsEmpty())
        throw Exception(Format(_(QStringLiteral("Chyba při načítání driveru a parametů terminálu s kódem: \"%s\". "
                                                "Záznam terminálu nelze načíst!")),
            { fKodTerminalu }));
    q.First();
    const QString driver = q.FieldByName(QStringLiteral("Driver")).AsString();
    const QString parameters = q.FieldByName(QStringLiteral("Parametry")).AsString();
    if (driver.isEmpty())
        throw Exception(
            Format(_(QStringLiteral("Terminál s kódem: \"%s\" nemá nastavený driver!")), { fKodTerminalu }));
    if (parameters.isEmpty())
        throw Exception(
            Format(_(QStringLiteral("Terminál s kódem: \"%s\" nemá nastavené parametry!")), { fKodTerminalu }));
    // The fields are filled only after all checks have passed. The loop reads them without a lock,
    // since they no longer change once it runs.
    t_ID = q.FieldByName(QStringLiteral("Kod")).AsString();
    t_driver = driver;
    t_parameters = parameters;
    t_kind = q.FieldByName(QStringLiteral("KodUrceni")).AsInteger();
    t_maxDaysAhead = q.FieldByName(QStringLiteral("GenerovatMaxDnuDopredu")).AsInteger();
    q.Close();
}

void TCekaniNaKartuThread::UnloadDriver()
{
    // Only sets a flag, because the driver is used by the loop's thread alone; the loop reopens
    // the communication after a read that succeeds.
    fUnloadDriver = true;
}

void TCekaniNaKartuThread::Terminate()
{
    // The flag changes under the same lock that pause holds between its test and its wait;
    // otherwise the wake-up could fall into that gap and be lost.
    QMutexLocker guard(&m_lock);
    fTerminated = true;
    requestInterruption();
    m_wake.wakeAll();
}

QString TCekaniNaKartuThread::KeyId() const
{
    QMutexLocker guard(&m_lock);
    return fKeyId;
}

QString TCekaniNaKartuThread::ErrorMsg() const
{
    QMutexLocker guard(&m_lock);
    return fErrorMsg;
}

void TCekaniNaKartuThread::pause(const QString& point, int ms)
{
    if (ms <= 0 || fTerminated)
        return;
    if (waitSeam()) {
        waitSeam()(*this, point, ms);
        return;
    }
    QMutexLocker guard(&m_lock);
    QElapsedTimer t;
    t.start();
    // A wait may end early without cause, so the time left is worked out again: woken after 500 of
    // 2000 ms, it waits another 1500.
    while (!fTerminated && t.elapsed() < ms)
        m_wake.wait(&m_lock, QDeadlineTimer(ms - t.elapsed()));
}

void TCekaniNaKartuThread::SetErrorMsg(const QString& text)
{
    {
        QMutexLocker guard(&m_lock);
        // An error that repeats on every retry is posted once.
        if (text == fErrorMsg)
            return;
        fErrorMsg = text;
    }
    if (QObject* owner = fOwnerForm.data())
        QMetaObject::invokeMethod(
            owner,
            [self = QPointer<TCekaniNaKartuThread>(this), text] {
                // The call may arrive after the thread object was deleted; the guarded pointer is
                // then null and the text is dropped.
                if (self && self->OnErrorChanged)
                    self->OnErrorChanged(text);
            },
            Qt::QueuedConnection);
}

void TCekaniNaKartuThread::postRead(const QString& key)
{
    {
        QMutexLocker guard(&m_lock);
        fKeyId = key;
    }
    // Unlike the error text, each finished read is posted, even with an equal or empty key.
    if (QObject* owner = fOwnerForm.data())
        QMetaObject::invokeMethod(
            owner,
            [self = QPointer<TCekaniNaKartuThread>(this), key] {
                if (self && self->OnRead)
                    self->OnRead(key);
            },
            Qt::QueuedConnection);
}

void TCekaniNaKartuThread::run()
{
    while (!fTerminated) {
        try {
            // Returns normally only after Terminate; after an exception everything starts anew
            // with a fresh driver.
            ExecuteLoop();
        } catch (const std::exception& e) {
            SetErrorMsg(QString::fromUtf8(e.what()));
            pause(QStringLiteral("retry"), RetryMs);
        }
    }
}

void TCekaniNaKartuThread::ExecuteLoop()
{
    {
        QMutexLocker guard(&m_lock);
        fKeyId.clear();
    }
    std::unique_ptr<ITerminalDriverBinding> tdi = CreateTerminalDriverBinding(t_driver);
    const int tHandle
        = tdi->registerTerminal(t_ID, tdi->getKindOfTerminalFromDBValue(t_kind), t_parameters, t_maxDaysAhead);
    try {
        tdi->beginCommunication(tHandle, CommunicationReason, QString());
        try {
            // Communication has just been opened, so an earlier error is cleared, and a pending
            // request to reopen is already met.
            SetErrorMsg(QString());
            fUnloadDriver = false;
            while (!fTerminated) {
                QElapsedTimer started;
                started.start();
                try {
                    postRead(tdi->readCurrentKeyID(tHandle, ReadTimeoutMs, false));
                    if (fUnloadDriver) {
                        ZapisTouchscreenDebug(QStringLiteral("TCekaniNaKartuThread - endCommunication"));
                        tdi->endCommunication(tHandle);
                        ZapisTouchscreenDebug(QStringLiteral("TCekaniNaKartuThread - beginCommunication"));
                        tdi->beginCommunication(tHandle, CommunicationReason, QString());
                        fUnloadDriver = false;
                    }
                } catch (const std::exception& e) {
                    ZapisTouchscreenDebug(
                        QStringLiteral("TCekaniNaKartuThread - chyba při čtení karty: ") + QString::fromUtf8(e.what()));
                    // A reader that refuses at once must not spin: the next
                    // read comes when this one would have timed out.
                    pause(QStringLiteral("read"), ReadTimeoutMs - int(started.elapsed()));
                }
            }
        } catch (...) {
            // Undone in reverse order of setup: communication ends first, then the outer handler
            // removes the registration.
            tdi->endCommunication(tHandle);
            throw;
        }
        tdi->endCommunication(tHandle);
    } catch (...) {
        tdi->unRegisterTerminal(tHandle);
        throw;
    }
    tdi->unRegisterTerminal(tHandle);
}
