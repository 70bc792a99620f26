#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/ThreadObjectList.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>

class TADOConnection;
class TAgentSpool;
class TAbstractThreadedLogWriter;
class TOnLineConnectionTesterLink;
class TOnLinePendingRecord;
class TTerminalSettings;
class TTerminalSettingsList;

REFEKTA_DECLARE_EXCEPTION(TOnLineHistoryWriterException, Exception)

// Stores dispenses as pick-ups and marks the diner's open orders dispensed.
// Handlers call writeHistoryRecord on their own connections at once (several
// at the same moment); with threaded data writing the writer's own thread
// writes the queued records instead.
//
// A dispense is one transaction: its pick-ups, the orders they consume and
// the duplicate test that comes first. Writers of one working relation follow
// one another (the employment's lock), so two writers of one event store it
// once, and an order is consumed by at most one pick-up.
class TOnLineThreadedHistoryWriter : public TThreadObjectList {
    Q_OBJECT
public:
    // Blocks until the running thread has tried its connection; true when
    // the connection opened.
    bool waitConnected();
    TOnLineThreadedHistoryWriter(bool CreateSuspended, const QString& connectionString,
                                 TOnLineConnectionTesterLink* dbConnectionTester,
                                 TAbstractThreadedLogWriter* logWriter, const TTerminalSettingsList* termSettingsList);
    // Writes what is queued, then ends.
    ~TOnLineThreadedHistoryWriter() override;

    void addHistoryRecord(const TOnLinePendingRecord& record);
    // True when the record was stored now, false for a dispense stored
    // before; raises with the record's text line on failure.
    bool writeHistoryRecord(TADOConnection* connection, const TOnLinePendingRecord& record);

    // After each commit of a dispense by the writer's own thread (the data
    // log line and the canteen event); set before the thread starts.
    std::function<void(const TOnLinePendingRecord&)> afterStored;

    // The agent's spool: a record the thread has stored (or refused for its
    // data) leaves it; one whose write met a lost database stays.
    void setSpool(TAgentSpool* spool) { m_spool = spool; }
    TAgentSpool* spool() const { return m_spool; }
    static QString spoolFolderName() { return QStringLiteral("OnlineSpool"); }
    // Writes the records of spools that agents no longer running left, on
    // the connection; a record that fails for its data is logged and
    // dropped. Returns the number written.
    int replaySpools(TADOConnection* connection);

    // ---- the steps, public for the tests
    bool writeDispenseRecord(TADOConnection* connection, const TTerminalSettings& settings,
                             const TOnLinePendingRecord& record);
    bool dispenseExists(TADOConnection* connection, const TOnLinePendingRecord& record);
    static int findMenuItemID(TADOConnection* connection, const QString& canteenCode, TDateTime day, int menuItem,
                              const QString& menuType);
    // The holder of the card at the event (blocked cards too); the second
    // card code when the terminal uses it.
    static bool findWorkingRelationAccordingToKeyID(TADOConnection* connection, const TTerminalSettings& settings,
                                                    const QString& keyID, TDateTime eventTimestamp, QString& rc,
                                                    QString& osobniCislo, TDateTime& datumNastupu);
    // Order records, which no request of the agent produces.
    void writeOrderRecord(TADOConnection* connection, const TTerminalSettings& settings,
                          const TOnLinePendingRecord& record);
    void writeCancelRecord(TADOConnection* connection, const TOnLinePendingRecord& record);
    void cancelOrders(TADOConnection* connection, const TOnLinePendingRecord& record, TDateTime day,
                      const QString& menuType);
    TDateTime getLastOrderTime(TADOConnection* connection, const TOnLinePendingRecord& record, TDateTime day,
                               const QString& menuType);

    static QString recordLegend();

protected:
    void Execute() override;

private:
    void setConnected(bool opened);
    std::mutex m_connectedMutex;
    std::condition_variable m_connectedWake;
    int m_connectedState = 0; // 0 not yet, 1 opened, -1 failed
    QString connectionString;
    TOnLineConnectionTesterLink* dbConnectionTester;
    TAbstractThreadedLogWriter* logWriter;
    const TTerminalSettingsList* termSettingsList;
    TAgentSpool* m_spool = nullptr;
};

// Tests only: called at named points of a dispense's writing
// ("duplicita" after the duplicate test, "objednavky" after the open
// orders were read), inside its transaction.
using TOnLineHistoryWriterSeam = std::function<void(const QString& point)>;
void SetOnLineHistoryWriterSeam(TOnLineHistoryWriterSeam seam);
// Passes a named point of the write path to the seam (also from the
// handlers: "zapsano" after a commit before the answer is queued, "spool"
// after the spool append).
void OnLineHistoryWriterSeamPoint(const char* point);
