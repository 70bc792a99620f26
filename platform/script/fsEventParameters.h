#pragma once

#include <QString>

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
};

class TfsEventScope {
public:
    TfsEventScope(const QString& eventCode, void* dataSet, const QString& dataSetClass = QStringLiteral("TDataSet"));
    ~TfsEventScope();
    TfsEventScope(const TfsEventScope&) = delete;
    TfsEventScope& operator=(const TfsEventScope&) = delete;

    // The innermost event of this thread, or nullptr outside any event.
    static const TfsEventParameters* Current();
};
