// Two running history writers of the same diners on Firebird, 100 records
// each (every statement is a round trip to the server: 200 would take this
// program past its time): every record lands once, no key is taken twice and no order is
// dispensed by two pick-ups.

#include "HistoryWriterFixture.h"

#include "foundation/ClockSeam.h"

#include <QApplication>
#include <QtTest>

using namespace historywriter;

class TestHistoryWriterFirebirdConcurrent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoWriters()
    {
        SetClockForTests([] { return at(5, 9, 30); });
        THistoryWriterFixture h(Engine::Firebird);
        if (h.create(__FILE__, __LINE__))
            // 75 dispenses of each writer (50 of kBilled, 25 of kPrepaid), 25
            // orders of two portions.
            checkTwoWriters(h, 100, 150, 100, 110);
        SetClockForTests(nullptr);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHistoryWriterFirebirdConcurrent test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_writer_firebird_concurrent.moc"
