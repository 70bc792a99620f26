// The terminal record file: history lines appended in code page 1250 with
// CR LF, at once or by the writer's thread.
#include "terminal-agents/offline/ThreadedFileHistoryWriter.h"

#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "platform/os/CodePage1250.h"
#include "terminals/HistoryPendingRecord.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The shared record for these tests: an order by default, served on 5 March but recorded on 4
// March at 10:15:30, so that a swap of the two dates would show in the expected lines.
TPendingRecord order(const QString& key, int item)
{
    return TPendingRecord(true, QStringLiteral("T1"), key, item, 1, 1, EncodeDateTime(QDate(2024, 3, 5)),
        EncodeDateTime(QDate(2024, 3, 4), QTime(10, 15, 30)), 0, true);
}

QByteArray contentOf(const QString& file)
{
    // The marker keeps a file that could not be opened apart from one that is empty.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<missing>");
}

class TestRecordFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void createdThenAppended()
    {
        const QString file = dir.filePath(QStringLiteral("T1.log"));
        QFile::remove(file);
        {
            // The inner block destroys the writer before the file is read back, so the comparison
            // sees everything it wrote.
            TThreadedFileHistoryWriter writer(false, file);
            writer.writeHistoryRecord(order(QStringLiteral("Čížek"), 7));
        }
        // The trailing 0 and 1 are the record's last two arguments, the second being its success
        // flag. The dispense written below turns # into $ and that final 1 into 0.
        const QByteArray first = ToCP1250(QStringLiteral("#;T1;Čížek;7;1;1;20240305;20240304;10:15:30;0;1\r\n"));
        QCOMPARE(contentOf(file), first);
        {
            TThreadedFileHistoryWriter writer(false, file);
            TPendingRecord dispense = order(QStringLiteral("K2"), 3);
            dispense.isOrderRec = false;
            dispense.successful = false;
            writer.writeHistoryRecord(dispense);
        }
        QCOMPARE(contentOf(file), first + QByteArrayLiteral("$;T1;K2;3;1;1;20240305;20240304;10:15:30;0;0\r\n"));
        // The key's letters are single bytes of code page 1250.
        QVERIFY(first.contains("\xC8\xED\x9E" "ek"));
    }

    void fileInAMissingFolder()
    {
        const QString file = dir.filePath(QStringLiteral("missing/T1.log"));
        QString message;
        try {
            // Opening happens in the constructor, so the exception must come without any record
            // having been written.
            TThreadedFileHistoryWriter writer(false, file);
        } catch (const Exception& e) {
            message = e.Message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("Chyba při otevření/vytvoření Log souboru: ") + file
                     + QStringLiteral(" !\r")),
            qPrintable(message));
        // Some text has to follow the fixed prefix and the carriage return; a message ending there
        // would pass the check above but fail this one.
        QVERIFY(message.size() > (QStringLiteral("Chyba při otevření/vytvoření Log souboru: ") + file + " !\r").size());
    }

    void threadedWritingKeepsTheOrder()
    {
        const QString file = dir.filePath(QStringLiteral("threaded.log"));
        QFile::remove(file);
        QByteArray expected;
        {
            // The block's end is the only synchronisation here: destroying the writer has to wait
            // until all 200 queued records are in the file.
            TThreadedFileHistoryWriter writer(true, file);
            for (int i = 1; i <= 200; ++i) {
                writer.writeHistoryRecord(order(QStringLiteral("K%1").arg(i), i));
                // A single arg() fills both places marked %1, so i = 7 gives "#;T1;K7;7;1;1;...".
                expected += QStringLiteral("#;T1;K%1;%1;1;1;20240305;20240304;10:15:30;0;1\r\n").arg(i).toLatin1();
            }
        }
        QCOMPARE(contentOf(file), expected);
    }

    // A device that takes no bytes: the thread ends with the error noted.
    void writeErrorEndsTheThread()
    {
        // On Linux this device opens normally and then refuses each write for lack of space, so
        // the constructor succeeds and the failure arises in the thread.
        TThreadedFileHistoryWriter writer(true, QStringLiteral("/dev/full"));
        writer.writeHistoryRecord(order(QStringLiteral("K1"), 1));
        writer.Terminate();
        // The error list is read only after the thread has ended, so it is complete and no longer
        // changing.
        writer.WaitFor();
        const QStringList errors = writer.errors();
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.value(0), QString());
        QVERIFY(!errors.value(1).isEmpty());
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_record_file.moc"
