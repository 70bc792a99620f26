// The bulk read of identification media from the records a terminal stores:
// the Zelt driver against its simulated terminal (a duplicate among them),
// an ordering terminal of the stub driver, a receive failure that stops the
// run and one that does not.
#include "CardReadingFixture.h"

using namespace cardreadingtest;

// Each case describes a terminal, runs A_Nacist to its end and then compares the messages, the
// stored media and the state of the dialog. Answers to questions are queued beforehand, since the
// questions come up while trigger() is still running.
class TestCardReading : public QObject, TCardReadingFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(); }
    // The dialog is a local of each case, so it is gone before p is released here.
    void cleanup() { tearDown(); }

    void zeltDispensesWithADuplicate()
    {
        TTerminalDriverInterface::setDriverFolder(realDrivers());
        ZeltSimulator sim;
        QVERIFY(sim.start());
        sim.useStatefulTerminal();
        sim.setProduct(4, 12);
        sim.withState([](ZeltSimulator::State& s) {
            int second = 0;
            // The third record repeats the first card. The counter gives the records the seconds 0
            // to 3, so the two records of that card still differ in time.
            for (const char* card : { "1111AAAA", "2222BBBB", "1111AAAA", "3333CCCC" })
                s.records.push_back(zeltDispense(card, second++));
            return 0;
        });
        p->terminal(QStringLiteral("Z1"), 4, QStringLiteral("Zelt_R"),
            QStringLiteral("Type Code=VT\rIP address=127.0.0.1\rUDP port=%1\rComm timeout=400\rComm attempts=3\r"
                           "ACS-Line id format=1")
                .arg(sim.port()));
        const qint64 before = cardCount();
        auto d = dialog(QStringLiteral("Z1"));
        QString detail;
        // The text is kept at the first record, because the dialog has moved on by the time
        // trigger() returns.
        d->recordSeam = [&](int done) {
            if (done == 1)
                detail = d->progressDetail;
        };
        // Yes to the question about the errors opens the viewer, so its catcher has to be in place
        // before the run as well.
        p->dialogs->answerMessage(mrYes);
        QString caption, text;
        p->catchViewer(caption, text);
        d->A_Nacist->trigger();
        QCOMPARE(p->dialogs->messageTexts(), QStringList { kErrorsQuestion });
        QCOMPARE(caption, QStringLiteral("Seznam chyb při načítání ID médií z terminálu"));
        // The duplicate is listed under number 3, written without the leading zeros of the label.
        QVERIFY2(text.contains(QStringLiteral("Označení média: 3")), qPrintable(text));
        QVERIFY2(text.startsWith(QLatin1Char('\n')) || text.startsWith(QStringLiteral("\r\n")), qPrintable(text));
        QCOMPARE(detail, QStringLiteral("Zjišťování počtu záznamů... ..."));
        QCOMPARE(cardCount(), before + 3);
        // The number advances with each record, not with each stored medium. The refused third
        // record uses up 0003, and 3333CCCC therefore gets 0004.
        QCOMPARE(cards(),
            (QStringList { QStringLiteral("0001|1111AAAA00000000|1111AAAA00000000|0|2024-03-05"),
                QStringLiteral("0002|2222BBBB00000000|2222BBBB00000000|0|2024-03-05"),
                QStringLiteral("0004|3333CCCC00000000|3333CCCC00000000|0|2024-03-05") }));
        // The run counts as done although one record was refused: the dialog ends with mrOk.
        QCOMPARE(d->result(), int(mrOk));
        // Each new medium got an ID of its own.
        QCOMPARE(p->scalar(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM Karta")).toLongLong(), cardCount());
    }

    void withoutErrorsTheCountIsShown()
    {
        TTerminalDriverInterface::setDriverFolder(realDrivers());
        ZeltSimulator sim;
        QVERIFY(sim.start());
        sim.useStatefulTerminal();
        sim.setProduct(4, 12);
        sim.withState([](ZeltSimulator::State& s) {
            int second = 0;
            for (const char* card : { "1111AAAA", "2222BBBB", "3333CCCC" })
                s.records.push_back(zeltDispense(card, second++));
            return 0;
        });
        p->terminal(QStringLiteral("Z1"), 4, QStringLiteral("Zelt_R"),
            QStringLiteral("Type Code=VT\rIP address=127.0.0.1\rUDP port=%1\rComm timeout=400\rComm attempts=3\r"
                           "ACS-Line id format=1")
                .arg(sim.port()));
        auto d = dialog(QStringLiteral("Z1"), QStringLiteral("0098"));
        d->A_Nacist->trigger();
        QCOMPARE(p->dialogs->messageTexts(), QStringList { kSuccess3 });
        QCOMPARE(cards().size(), 3);
        // Starting from 0098, the three cards get 0098, 0099 and 0100. The last one in label order
        // shows that the width is kept when the number gains a digit.
        QVERIFY(cards()[2].startsWith(QStringLiteral("0100|")));
        QCOMPARE(d->result(), int(mrOk));
    }

    void orderingStubTerminal()
    {
        // Type 3 is an ordering terminal, type 4 a dispensing one. TextLength=10 matches the ten
        // characters of the code K123456789.
        p->terminal(QStringLiteral("S1"), 3, QStringLiteral("Stub_R"), QStringLiteral("Records=1\r\nTextLength=10"));
        auto d = dialog(QStringLiteral("S1"), QStringLiteral("7"));
        d->A_Nacist->trigger();
        QCOMPARE(p->dialogs->messageTexts(),
            QStringList { QStringLiteral(
                "Načítání ID médií z terminálu proběhlo úspěšně.\nNačteno celkem: 1 ID médií.") });
        // The starting label 7 is stored as entered, without being padded with zeros.
        QCOMPARE(cards(), QStringList { QStringLiteral("7|K123456789|K123456789|0|2024-03-05") });
    }

    void aFailureThatCanContinueGoesOn()
    {
        // Record 2 fails and may be passed; 3 has the code of 1.
        p->terminal(QStringLiteral("S1"), 3, QStringLiteral("Stub_R"),
            QStringLiteral("Records=4\r\nTextLength=10\r\nFailAtRecord=2"));
        auto d = dialog(QStringLiteral("S1"), QStringLiteral("01"));
        // No to the question ends the run without a list of errors, so no viewer has to be caught
        // here.
        p->dialogs->answerMessage(mrNo);
        d->A_Nacist->trigger();
        QCOMPARE(p->dialogs->messageTexts(), QStringList { kErrorsQuestion });
        // One medium is left of the four records, and the run ended with the question about errors
        // instead of the count.
        QCOMPARE(cards(), QStringList { QStringLiteral("01|K123456789|K123456789|0|2024-03-05") });
    }

    void aFailureThatCannotContinueStops()
    {
        const QString records = p->dir.filePath(QStringLiteral("records.txt"));
        {
            // The block closes the file at its end, which writes the buffered lines out before the
            // driver reads them.
            QFile f(records);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // One line is one dispense record, with the key in its third field.
            for (const char* key : { "AAA1", "AAA2", "AAA3" })
                f.write(QByteArray("$;T1;") + key + ";1;1;1;20240304;20240304;11:00:00;0;1\n");
        }
        const QString log = p->dir.filePath(QStringLiteral("calls.log"));
        // The second receive fails. Ordering records are switched off, so that the run deals with
        // dispense records.
        p->terminal(QStringLiteral("R1"), 4, QStringLiteral("Scripted_R"),
            QStringLiteral("Records=%1\r\nCallLog=%2\r\nFailAt=receiveOfDispenseRecord@2\r\nUnsupported=ordersReceivingSupported").arg(records, log));
        auto d = dialog(QStringLiteral("R1"));
        d->A_Nacist->trigger();
        const QStringList shown = p->dialogs->messageTexts();
        // A single message means that the failure text stands alone, with neither the question
        // about errors nor the final count after it.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(QStringLiteral("Chyba při příjmu záznamu výdeje z terminálu!")), qPrintable(shown[0]));
        // What was stored before the failure stays stored: AAA1 is kept, and AAA3 is not reached.
        QCOMPARE(cards(), QStringList { QStringLiteral("0001|AAA1|AAA1|0|2024-03-05") });
        const QStringList calls = p->calls(log);
        QVERIFY2(calls.size() >= 3, qPrintable(calls.join(',')));
        // The session is closed from the inside out even after a failure: first the receiving,
        // then the communication, then the registration of the terminal.
        QCOMPARE(calls.mid(calls.size() - 3),
            (QStringList { QStringLiteral("endOfDispenseReceiving"), QStringLiteral("endCommunication"),
                QStringLiteral("unRegisterTerminal") }));
        QCOMPARE(calls.count(QStringLiteral("unRegisterTerminal")), 1);
        // Unlike a finished run, a stopped one leaves the dialog open.
        QVERIFY(d->isVisible());
    }

};

QTEST_MAIN(TestCardReading)
#include "tst_card_reading.moc"
