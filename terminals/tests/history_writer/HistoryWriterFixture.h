#pragma once

// The canteen fixture with what the history writer needs besides: media of
// the diners, the meal mapping of T1 and T2, a kind-1 terminal, and the
// terminal lists loaded over it.

#include "terminals/HistoryPendingRecord.h"
#include "terminals/MenuItemMappingList.h"
#include "terminals/TerminalPropertiesInfoList.h"
#include "terminals/ThreadedHistoryWriter.h"

#include "domain/testing/CanteenFixture.h"
#include "platform/data/ADOConnection.h"

#include <QSqlQuery>
#include <QStringList>

#include <memory>

namespace historywriter {

using namespace refektatest;

// Media: "ABC123" of kPrepaid (second code "XYZ789"), "DEF456" of kBilled,
// "ret01" of kSecondNew returned on 10 March 2024 at 14:00.
// Mapping of T1 and T2: OB 1 -> type 1 item 1 (the seed), OB 2 -> 1/2,
// PO 1 -> 2/1, VE 1 -> 3/1. T2 identifies media by their second code.
// Presets: T1 11:00-13:00 type 1, T2 10:30-12:00 type 1 (the seed).
class THistoryWriterFixture {
public:
    explicit THistoryWriterFixture(Engine engine)
        : f(engine)
    {
    }
    // Null when the engine is absent (the test is skipped then).
    TADOConnection* create(const char* file, int line);
    // The lists and a suspended writer over the current tables.
    void loadLists();

    qint64 count(const QString& sql, const QVariantList& values = {});
    QStringList rows(const QString& sql, const QVariantList& values = {});
    int item(int day, const char* type, int offer)
    {
        return f.itemAt(QDate(2024, 3, day), QString::fromLatin1(type), offer);
    }

    // Writes one record at once; the error lines it left.
    QStringList write(const TPendingRecord& rec);

    TCanteenFixture f;
    TADOConnection* c = nullptr;
    std::unique_ptr<TMenuItemMappingList> mapping;
    std::unique_ptr<TTerminalPropertiesInfoList> terminals;
    std::unique_ptr<TThreadedHistoryWriter> writer;
};

TDateTime at(int d, int h = 0, int mi = 0, int s = 0);
// A record of T1 for a day of March 2024.
TPendingRecord orderRec(const QString& key, int item, int type, int count, int day, TDateTime stamp, int override = 0);
TPendingRecord dispenseRec(const QString& key, int item, int type, int count, int day, TDateTime stamp, bool ok = true);

// Two running writers of the same diners, `records` each (of every four
// records three dispense to kBilled and kPrepaid in turn, the fourth orders
// two portions for kPrepaid), over 60 open orders of each diner: every
// record lands once (the pick-ups and orders expected), no key is taken
// twice and no order is dispensed by two pick-ups (`linked` of them are).
void checkTwoWriters(THistoryWriterFixture& h, int records, int pickUps, int orders, int linked);

} // namespace historywriter
