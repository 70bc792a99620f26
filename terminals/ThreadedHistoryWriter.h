#pragma once

#include "terminals/HistoryPendingRecord.h"

#include "foundation/ThreadObjectList.h"

#include <QString>
#include <QStringList>

#include <functional>

class TADOConnection;
class TMenuItemMappingList;
class TTerminalPropertiesInfo;
class TTerminalPropertiesInfoList;

// Turns terminal history records into orders and pick-ups. Producers queue
// copies of records from any thread; the writer's own thread writes them one
// by one on a connection of its own and ends, when asked to, only after the
// queue is empty. writeHistoryRecord writes one record at once on the
// caller's connection instead (never while the thread runs).
//
// Each record is one transaction (a savepoint of the caller's when one is
// open): a record that fails writes nothing, and its description goes to
// errorList as four lines (an empty one, the message, the field legend and
// the record's text). No failure stops the writer except one of opening its
// connection.
class TThreadedHistoryWriter : public TThreadObjectList {
    Q_OBJECT
public:
    // The lists must outlive the writer; the thread uses them alone while it
    // runs.
    TThreadedHistoryWriter(bool CreateSuspended, const QString& _connectionString,
        TMenuItemMappingList* _menuItMappingList, TTerminalPropertiesInfoList* _termPropInfoList);
    // Asks the thread to end, lets it write what is queued and waits for it.
    // A writer created suspended and never resumed writes nothing then.
    ~TThreadedHistoryWriter() override;

    // What runs after a queued record's rows, on the writer's connection and
    // inside the same transaction (also when the record itself failed and
    // wrote nothing): the caller's note that the record is done with.
    using TRecordStep = std::function<void(TADOConnection* connection)>;
    // Queues a copy; the caller keeps its record.
    void addHistoryRecord(const TPendingRecord& _rec, TRecordStep step = {});
    void writeHistoryRecord(TADOConnection* _connection, const TPendingRecord& _rec);

    // The working relation the medium was assigned to at the moment; false
    // when none.
    static bool findWorkingRelationAccordingToKeyID(TADOConnection* _connection,
        const TTerminalPropertiesInfo& _terminalProperties, const QString& keyID, TDateTime eventTimestamp, QString& rc,
        QString& osobniCislo, TDateTime& datumNastupu);

private:
    bool m_createdSuspended;

public:
    // Read by the owner only after the thread has ended, or when only
    // writeHistoryRecord was used.
    QStringList errorList;

    QString connectionString;
    TMenuItemMappingList* menuItMappingList;
    TTerminalPropertiesInfoList* termPropInfoList;
    TTerminalPropertiesInfo* defaultTerminalProperties = nullptr;

protected:
    void Execute() override;

private:
    void writeRecord(TADOConnection* connection, const TPendingRecord& rec);
};

// Tests only: called at named points of a record's writing ("otevreneObjednavky"
// after a dispense read the diner's open orders, "vlozeniObjednavky" before
// each order row is inserted).
using THistoryWriterSeam = std::function<void(const QString& point)>;
void SetHistoryWriterSeam(THistoryWriterSeam seam);
