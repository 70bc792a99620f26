#pragma once

#include "platform/script/fsVariant.h"

#include <QString>

#include <memory>

class TfsScript;

// The parameters of the script event being run (its code and data set).
// They are kept per thread as a stack: each event run pushes its own and
// restores the outer event's when it ends, so an event raised inside an
// event script leaves the outer script's parameters as they were; other
// runs on the same thread (a report printed from an event script) see the
// innermost event's parameters, and runs on other threads see none of them.
struct TfsEventParameters {
    QString EventCode;
    void* DataSet = nullptr;
    QString DataSetClass; // the script class the data set is published as
    // Lives as long as the event runs: handles of the event's data set count from it.
    std::shared_ptr<const void> Running;
};

class TfsEventScope {
public:
    TfsEventScope(const QString& eventCode, void* dataSet, const QString& dataSetClass = QStringLiteral("TDataSet"));
    ~TfsEventScope();
    TfsEventScope(const TfsEventScope&) = delete;
    TfsEventScope& operator=(const TfsEventScope&) = delete;

    // The innermost event of this thread, or nullptr outside any event.
    static const TfsEventParameters* Current();
    // The same, for the event manager to set its code and data set once the
    // event has begun.
    static TfsEventParameters* CurrentForUpdate();

    // The innermost event's data set as an object of the script, nil outside
    // events or without a data set. Its handle is valid only while that event
    // runs: a script that keeps it gets the engine's stale-handle error
    // afterwards, even where the data set itself lives on.
    static TfsVariant CurrentDataSet(TfsScript& script);
};
