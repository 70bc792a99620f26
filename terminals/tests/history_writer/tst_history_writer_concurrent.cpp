// Two running history writers of the same diners on SQLite, 200 records
// each: every record lands once, no key is taken twice and no order is
// dispensed by two pick-ups.

#include "HistoryWriterFixture.h"

#include "foundation/ClockSeam.h"

#include <QApplication>
#include <QtTest>

using namespace historywriter;

class TestHistoryWriterConcurrent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoWriters()
    {
        SetClockForTests([] { return at(5, 9, 30); });
        THistoryWriterFixture h(Engine::SQLite);
        if (h.create(__FILE__, __LINE__))
            // 150 dispenses of each writer (100 of kBilled, 50 of kPrepaid), 50
            // orders of two portions.
            checkTwoWriters(h, 200, 300, 200, 120);
        SetClockForTests(nullptr);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHistoryWriterConcurrent test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_writer_concurrent.moc"
