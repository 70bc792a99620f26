/*
 * Checks how a parameter text of "key=value" lines is turned into the fields of
 * TTerminalParameters, and which values are refused. Two tests fix the fallback values and the
 * built-in default text. The other two are data driven: a _data slot lists rows, and QtTest runs
 * the slot of the same name once per row, passing the columns through QFETCH. Each test function
 * builds its own parameter object, so no state passes from one to the next.
 */
#include "drivers/common/AbstractTerminalAPI.h"
#include "drivers/zelt/ZeltTerminalParameters.h"

#include <QtTest>

class ZeltParametersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // There are two sets of defaults, and this pins down both. A freshly constructed object holds
    // "OT" and a display scan of 3; loading a text with no keys replaces them with an empty type
    // code and 20. Loading therefore doesn't keep the earlier value of a key that is missing from
    // the text.
    void emptyTextGivesKeyDefaults()
    {
        TTerminalParameters p;
        QCOMPARE(p.TypeCode, QStringLiteral("OT"));
        QCOMPARE(p.timeDisplayScan, 3);
        p.loadParameters(QString());
        QCOMPARE(p.TypeCode, QString());
        QCOMPARE(p.IPAddress, QString());
        QCOMPARE(p.UDPPort, 12346);
        QCOMPARE(p.CommTimeout, 5000);
        // The fallback for a missing key is 5 attempts, while the text from defaultParameterText()
        // states 3, so the two aren't interchangeable.
        QCOMPARE(p.CommAttempts, 5);
        QCOMPARE(p.timeDisplayScan, 20);
        QCOMPARE(p.soundkey, true);
        QCOMPARE(p.language, 1);
        QCOMPARE(p.OnLine, false);
        QCOMPARE(p.OnLine_ServerUDPPort, 12348);
        QCOMPARE(p.OnLine_MaxCommAttempts, 3);
        QCOMPARE(p.OnLine_CommTimeout, 200);
        QCOMPARE(p.OnLine_TotalCommTimeOut, 9);
        QCOMPARE(p.OnLine_ConnectionAliveTestInerval, 5);
        QCOMPARE(p.OnLine_ReconnectInerval, 2);
        QCOMPARE(p.dateTimeOfTimeChange, 0.0);
        QCOMPARE(p.readersMask, 0u);
        QCOMPARE(p.relayMask, 0xFFFFFFFFu);
        QCOMPARE(p.presetEventType, 2);
        QCOMPARE(p.requiredNumOfChangedInputs, 50);
        QCOMPARE(p.retryCommWithReaderDelay, 10);
    }

    void defaultTextParses()
    {
        const QString text = TTerminalParameters::defaultParameterText();
        // Lines are separated by a bare CR with none after the last, so 24 separators make 25
        // lines.
        QCOMPARE(text.count(QLatin1Char('\r')), 24);
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QVERIFY(text.startsWith(QStringLiteral("Type Code=OT\rIP address=\rUDP port=12346\rComm timeout=5000\r"
                                               "Comm attempts=3\r")));
        QVERIFY(text.endsWith(QStringLiteral("\rRequired num of changed inputs=50")));
        TTerminalParameters p;
        p.loadParameters(text);
        QCOMPARE(p.TypeCode, QStringLiteral("OT"));
        QCOMPARE(p.CommAttempts, 3);
        QCOMPARE(p.timeDisplayScan, 20);
        QCOMPARE(TTerminalParameters::nameOfParamsEditorLibrary(), QStringLiteral("libZelt_PE_R.so"));
    }

    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("key in lower case") << "comm attempts=2" << "CommAttempts" << "2";
        QTest::newRow("text trimmed") << "IP address=  10.0.0.7  " << "IPAddress" << "10.0.0.7";
        QTest::newRow("type code trimmed") << "TYPE CODE= VT " << "TypeCode" << "VT";
        QTest::newRow("ano is true") << "Online=ano" << "OnLine" << "1";
        QTest::newRow("yes please is false") << "Online=yes please" << "OnLine" << "0";
        // 0 and 25 are the accepted ends of this range; refused_data() tries 26.
        QTest::newRow("signal time 0") << "Output signal time=0" << "OutputSignalTime" << "0";
        QTest::newRow("signal time 25") << "Output signal time=25" << "OutputSignalTime" << "25";
        QTest::newRow("max attempts 250") << "Online max comm attempts=250" << "OnLine_MaxCommAttempts" << "250";
        // The text is signed but the field isn't: -1 wraps to 2^32 - 1, which sets all 32 bits.
        QTest::newRow("readers mask negative") << "Readers mask=-1" << "readersMask" << "4294967295";
        // A lone LF and a CRLF pair end a line just as CR does, and 777 must come out without the
        // CR. The unknown keys A and B don't make the load fail.
        QTest::newRow("lf and crlf lines") << "A=1\nUDP port=777\r\nB=2" << "UDPPort" << "777";
        // Expected text uses the same six decimals as values(), so the doubles are compared as
        // rounded strings.
        QTest::newRow("time change") << "Date time of time change=30.3.2014 2:00" << "dateTimeOfTimeChange"
                                     << QString::number(EncodeDateTime(QDate(2014, 3, 30), QTime(2, 0)), 'f', 6);
        QTest::newRow("time change empty") << "Date time of time change=" << "dateTimeOfTimeChange" << "0.000000";
    }

    void values()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        TTerminalParameters p;
        p.loadParameters(text);
        // Turns the fields into text so that one expected column serves strings, numbers and
        // flags; a bool prints as 1 or 0. A field name absent from this map yields an empty
        // string, which fails the row because no row expects one. A row for a new field needs an
        // entry here as well.
        const QMap<QString, QString> fields{
            {"CommAttempts", QString::number(p.CommAttempts)},
            {"IPAddress", p.IPAddress},
            {"TypeCode", p.TypeCode},
            {"OnLine", QString::number(p.OnLine)},
            {"OutputSignalTime", QString::number(p.OutputSignalTime)},
            {"OnLine_MaxCommAttempts", QString::number(p.OnLine_MaxCommAttempts)},
            {"readersMask", QString::number(p.readersMask)},
            {"UDPPort", QString::number(p.UDPPort)},
            {"dateTimeOfTimeChange", QString::number(p.dateTimeOfTimeChange, 'f', 6)},
        };
        QCOMPARE(fields.value(field), expected);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Where a parameter has no upper limit, as with the port, the message shows the range as
        // "(1 - )".
        const QString range = QStringLiteral("!\rHodnota parametru terminálu je mimo povolený rozsah ");
        QTest::newRow("max attempts 251") << "Online max comm attempts=251"
                                          << "Chybně zadán parametr: \"Online max comm attempts\"" + range +
                                                 "(1 - 250) !";
        QTest::newRow("signal time 26") << "Output signal time=26"
                                        << "Chybně zadán parametr: \"Output signal time\"" + range + "(0 - 25) !";
        QTest::newRow("port 0") << "UDP port=0" << "Chybně zadán parametr: \"UDP port\"" + range + "(1 - ) !";
        QTest::newRow("attempts 0") << "Comm attempts=0"
                                    << "Chybně zadán parametr: \"Comm attempts\"" + range + "(1 - ) !";
        QTest::newRow("language 3") << "Language=3" << "Chybně zadán parametr: \"Language\"" + range + "(0 - 2) !";
        QTest::newRow("scan 131") << "Scan display time=131"
                                  << "Chybně zadán parametr: \"Scan display time\"" + range + "(1 - 130) !";
        QTest::newRow("not a number") << "Comm timeout=5s" << "Chybně zadán parametr: \"Comm timeout\"!\r";
        // The form is valid but February has no 31st, so this row needs a calendar check and not
        // just a parse.
        QTest::newRow("bad date") << "Date time of time change=31.2.2014 2:00"
                                  << "Chybně zadán parametr: \"Date time of time change\"!";
    }

    void refused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        TTerminalParameters p;
        try {
            p.loadParameters(text);
            // Reached only when the load didn't throw; QFAIL records the failure and leaves the
            // function.
            QFAIL("accepted");
        } catch (const TAbstractTerminalAPIException& e) {
            // Only the start is compared, so more text may follow; the "not a number" row stops
            // right after its CR.
            QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
        }
    }
};

QTEST_GUILESS_MAIN(ZeltParametersTest)
#include "tst_zelt_parameters.moc"
