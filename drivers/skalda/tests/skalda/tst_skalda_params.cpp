/*
 * Checks how the touchscreen parameters are turned into text and read back, and which values stand
 * in for missing or unreadable ones. Functions ending in _data fill a table, and Qt Test runs the
 * function of the same name once per row. The writing tests compare complete texts, so key order,
 * CRLF line ends and the -1 or 0 form of a boolean are fixed. The reading test starts from altered
 * fields and expects SetParams to bring back the default wherever the text gives no usable value.
 */
#include "drivers/skalda/RefektaTouchscreenParams.h"

#include <QTest>

class tst_SkaldaParams : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaults()
    {
        // The object is const and untouched, so these values can come from construction alone.
        const TRefektaTouchscreenParameters p;
        QCOMPARE(p.TypeCode, QStringLiteral("OT"));
        QCOMPARE(p.IPAddress, QString());
        QCOMPARE(p.Port, 18000);
        QCOMPARE(p.DefaultScreen, 0);
        QCOMPARE(p.AutomaticLogout, 30);
        QCOMPARE(p.ProvestVyuctovani, true);
        // With an empty address the default text has no IP address line at all, and a true
        // settlement flag appears as -1.
        QCOMPARE(TRefektaTouchscreenParameters::GetDefaultParams(),
            QStringLiteral("Type Code=OT\r\nPort=18000\r\nAutomatic logout=30\r\nDefault screen=0\r\n"
                           "Provest vyuctovani=-1\r\n"));
    }

    void paramsText_data()
    {
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("settle");
        QTest::addColumn<QString>("text");
        // The other numbers keep their defaults, so this row shows the address line in its place
        // between type code and port.
        QTest::newRow("address written") << "ONLINE"
                                         << "10.0.0.7" << true
                                         << "Type Code=ONLINE\r\nIP address=10.0.0.7\r\nPort=18000\r\n"
                                            "Automatic logout=30\r\nDefault screen=0\r\nProvest vyuctovani=-1\r\n";
        // An empty type code and an empty address each drop their whole line, while zero and false
        // values are still written.
        QTest::newRow("empty type skipped") << ""
                                            << "" << false
                                            << "Port=18000\r\nAutomatic logout=30\r\nDefault screen=0\r\n"
                                               "Provest vyuctovani=0\r\n";
    }
    void paramsText()
    {
        QFETCH(QString, typeCode);
        QFETCH(QString, address);
        QFETCH(bool, settle);
        QFETCH(QString, text);
        TRefektaTouchscreenParameters p;
        p.TypeCode = typeCode;
        p.IPAddress = address;
        p.ProvestVyuctovani = settle;
        QCOMPARE(p.GetParamsText(), text);
    }

    void setParams_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("logout");
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("settle");
        // An empty text is a full reset to the defaults, not a request to leave the fields alone.
        QTest::newRow("empty") << ""
                               << "OT"
                               << "" << 18000 << 30 << 0 << true;
        // Mixes LF, CRLF and a lone CR as line ends, and the last line has none. A logout of 0 is
        // a real value and must not turn into the default 30.
        QTest::newRow("all set, keys in any case")
            << "type code=OFFLINE\nIP ADDRESS=pokladna\r\nport=1234\rAutomatic Logout=0\r\nDefault screen=2\r\n"
               "Provest vyuctovani=0"
            << "OFFLINE"
            << "pokladna" << 1234 << 0 << 2 << false;
        // Text, nothing and a fraction are not integers, so the fields become 18000, 30 and 0; 2.5
        // is not cut to 2.
        QTest::newRow("no integers") << "Port=x\r\nAutomatic logout=\r\nDefault screen=2.5"
                                     << "OT"
                                     << "" << 18000 << 30 << 0 << true;
        QTest::newRow("empty type") << "Type Code="
                                    << "OT"
                                    << "" << 18000 << 30 << 0 << true;
        // Spaces around a value belong to it, and the number 99999 arrives unchanged.
        QTest::newRow("values kept as written") << "Type Code= ONLINE\r\nIP address= 1.2.3.4 \r\nPort=99999"
                                                << " ONLINE"
                                                << " 1.2.3.4 " << 99999 << 30 << 0 << true;
        // The words are accepted beside the numbers, in either case for false. A number counts as
        // true unless it is 0, as the row with 7 shows.
        QTest::newRow("settle False") << "Provest vyuctovani=False"
                                      << "OT"
                                      << "" << 18000 << 30 << 0 << false;
        QTest::newRow("settle false") << "Provest vyuctovani=false"
                                      << "OT"
                                      << "" << 18000 << 30 << 0 << false;
        QTest::newRow("settle True") << "Provest vyuctovani=True"
                                     << "OT"
                                     << "" << 18000 << 30 << 0 << true;
        QTest::newRow("settle 1") << "Provest vyuctovani=1"
                                  << "OT"
                                  << "" << 18000 << 30 << 0 << true;
        QTest::newRow("settle 7") << "Provest vyuctovani=7"
                                  << "OT"
                                  << "" << 18000 << 30 << 0 << true;
        // An unreadable word gives the default true, although the field held false before the
        // call.
        QTest::newRow("settle unreadable") << "Provest vyuctovani=ne"
                                           << "OT"
                                           << "" << 18000 << 30 << 0 << true;
    }
    void setParams()
    {
        QFETCH(QString, text);
        TRefektaTouchscreenParameters p;
        // These starting values all differ from the defaults, so a key absent from the text fails
        // the test if SetParams leaves its field as it was.
        p.TypeCode = QStringLiteral("X");
        p.IPAddress = QStringLiteral("old");
        p.Port = 1;
        p.AutomaticLogout = 1;
        p.DefaultScreen = 1;
        p.ProvestVyuctovani = false;
        p.SetParams(text);
        // QTEST looks up the expected value by column name in the current row, so the names must
        // match those given to addColumn.
        QTEST(p.TypeCode, "typeCode");
        QTEST(p.IPAddress, "address");
        QTEST(p.Port, "port");
        QTEST(p.AutomaticLogout, "logout");
        QTEST(p.DefaultScreen, "screen");
        QTEST(p.ProvestVyuctovani, "settle");
    }
};

// Runs under QCoreApplication, so no display is needed. The moc file included after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_SkaldaParams)
#include "tst_skalda_params.moc"
