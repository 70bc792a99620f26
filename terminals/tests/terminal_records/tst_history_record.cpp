// The text line of a terminal's history record: the lines written by hand,
// decoding of short, damaged and wrong lines, and every second of a day and
// the days around the ends of the century going through the line unchanged.

#include "terminals/HistoryPendingRecord.h"

#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"

#include <QtTest>

namespace {

// Checks the conversion between a TPendingRecord and its text line of eleven fields separated by
// semicolons, in both directions. Encoding is compared with lines written by hand, decoding with
// the expected fields or the full error text, and the long loops send a record through the line
// and back. fieldsOf() turns a record into one string so that a single comparison covers its
// fields, while failureOf() and wrapped() do the same for errors. The cases share no record; the
// one global state touched is the regional settings, which the case changing them sets back to
// Czech.
const QString kWrap = QStringLiteral("Chyba při dekódování textového záznamu objednávky/výdeje!");
// The inner message for a wrong record mark or an empty field; it is compared letter for letter.
const QString kBadFormat = QStringLiteral("Chybný formát záznmu!");

// Without a time it gives midnight, which is the form of the day field; at(2024, 3, 5, 9) is
// 09:00:00 of that day.
TDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, mi, s));
}

// Builds the whole message expected of a failed decoding: the general text, the offending line, a
// blank line and the inner reason.
QString wrapped(const QString& line, const QString& inner)
{
    return kWrap + QStringLiteral("\r\n") + line + QStringLiteral("\r\n\r\n") + inner;
}

// Decodes into the caller's record and returns the error message, or "none" on success. The record
// is passed by reference so that the caller can check afterwards whether a failure touched it.
QString failureOf(TPendingRecord& r, const QString& line)
{
    try {
        r.setTextRecord(line);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("none");
}

// The fields as one comparable text.
QString fieldsOf(const TPendingRecord& r)
{
    // Both times are printed with milliseconds, so a fraction of a second left over from a
    // conversion shows up as a difference.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
        .arg(r.isOrderRec ? QStringLiteral("order") : QStringLiteral("dispense"), r.inTerminalID, r.keyID)
        .arg(r.menuItem)
        .arg(r.menuType)
        .arg(r.menuCount)
        .arg(QDateTimeFromDateTime(r.day).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
            QDateTimeFromDateTime(r.timeStamp).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
        .arg(r.overrideSameMealType)
        .arg(r.successful ? QStringLiteral("ok") : QStringLiteral("refused"));
}

} // namespace

// Each slot named with _data supplies the rows for the slot of the same name, which QtTest runs
// once per row.
class TestHistoryRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaults()
    {
        const TPendingRecord r;
        // A zero TDateTime prints as 30 December 1899, and the default menu type is -1, the value
        // a record without a menu type carries.
        QCOMPARE(fieldsOf(r), QStringLiteral("order|||0|-1|0|1899-12-30 00:00:00.000|1899-12-30 00:00:00.000|0|ok"));
        // Apart from the order mark, these values all differ from the defaults, so a field
        // forgotten by clone() or by the copying create() would show.
        auto copy = TPendingRecord::create(
            true, QStringLiteral("T1"), QStringLiteral("K"), 1, 2, 3, at(2024, 3, 6), at(2024, 3, 5, 9), 1, false);
        auto again = copy->clone();
        auto fromCopy = TPendingRecord::create(*again);
        QCOMPARE(fieldsOf(*fromCopy), fieldsOf(*copy));
        // Compared with a literal too, because the comparison above would also pass if the first
        // create() had stored something wrong.
        QCOMPARE(fieldsOf(*fromCopy),
            QStringLiteral("order|T1|K|1|2|3|2024-03-06 00:00:00.000|2024-03-05 09:00:00.000|1|refused"));
    }

    // The fields of a line are: mark (# order, $ dispense), terminal, medium, item, menu type,
    // count, day, date and time of the time stamp, override code, success flag.
    void goldenLines_data()
    {
        QTest::addColumn<bool>("order");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("type");
        QTest::addColumn<TDateTime>("day");
        QTest::addColumn<TDateTime>("stamp");
        QTest::addColumn<bool>("successful");
        QTest::addColumn<QString>("line");
        // An order of offer 2 of type 1, one portion for tomorrow, made today
        // at 10:05:07 at T1 with medium 00AB12.
        QTest::newRow("order") << true << 2 << 1 << at(2024, 3, 6) << at(2024, 3, 5, 10, 5, 7) << true
                               << QStringLiteral("#;T1;00AB12;2;1;1;20240306;20240305;10:05:07;0;1");
        // A refused dispense of item 5 without a menu type.
        QTest::newRow("refused dispense") << false << 5 << -1 << at(2024, 3, 5) << at(2024, 3, 5, 12, 31) << false
                                          << QStringLiteral("$;T1;00AB12;5;-1;1;20240305;20240305;12:31:00;0;0");
    }
    // The member and the static encoder must both give the same line, and decoding that line must
    // give back the values it was made from.
    void goldenLines()
    {
        QFETCH(bool, order);
        QFETCH(int, item);
        QFETCH(int, type);
        QFETCH(TDateTime, day);
        QFETCH(TDateTime, stamp);
        QFETCH(bool, successful);
        QFETCH(QString, line);
        const TPendingRecord r(
            order, QStringLiteral("T1"), QStringLiteral("00AB12"), item, type, 1, day, stamp, 0, successful);
        QCOMPARE(r.getTextRecord(), line);
        QCOMPARE(TPendingRecord::encodeTextRecord(
                     order, QStringLiteral("T1"), QStringLiteral("00AB12"), item, type, 1, day, stamp, 0, successful),
            line);
        const TPendingRecord decoded(line);
        QCOMPARE(decoded.isOrderRec, order);
        QCOMPARE(decoded.inTerminalID, QStringLiteral("T1"));
        QCOMPARE(decoded.keyID, QStringLiteral("00AB12"));
        QCOMPARE(decoded.menuItem, item);
        QCOMPARE(decoded.menuType, type);
        QCOMPARE(decoded.menuCount, 1);
        QCOMPARE(decoded.day, day);
        QCOMPARE(decoded.timeStamp, stamp);
        QCOMPARE(decoded.overrideSameMealType, 0);
        QCOMPARE(decoded.successful, successful);
    }

    // The time separator of the regional settings never reaches the line,
    // nor does their date form.
    void encodingIgnoresRegionalSettings()
    {
        // Each of the three changed settings would spoil the line if the encoder used it: a dot
        // between the hours and minutes, a twelve-hour clock, or slashes in the date.
        TFormatSettings fs = TFormatSettings::czech();
        fs.TimeSeparator = QLatin1Char('.');
        fs.LongTimeFormat = QStringLiteral("h.mm.ss AMPM");
        fs.ShortDateFormat = QStringLiteral("yyyy/MM/dd");
        SetFormatSettings(fs);
        const QString line = TPendingRecord::encodeTextRecord(false, QStringLiteral("T2"), QStringLiteral("9"), 1, 2, 1,
            at(2024, 12, 31), at(2024, 12, 31, 23, 59, 59), 2, true);
        // Set back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the changed settings to the following cases.
        SetFormatSettings(TFormatSettings::czech());
        QCOMPARE(line, QStringLiteral("$;T2;9;1;2;1;20241231;20241231;23:59:59;2;1"));
    }

    // A time stamp a hair below a whole second keeps that second, and one a
    // hair below midnight keeps the next day; the milliseconds are cut.
    void timeStampToTheSecond_data()
    {
        QTest::addColumn<TDateTime>("stamp");
        QTest::addColumn<QString>("written");
        const TDateTime day = at(2024, 3, 5);
        // 1e-10 of a day is 8.64 microseconds. Plain cutting would write 10:05:06 here, so the
        // encoder has to absorb such a shortfall before it drops the fraction.
        QTest::newRow("below 10:05:07") << day + (10 * 3600 + 5 * 60 + 7) / 86400.0 - 1e-10
                                        << QStringLiteral("20240305;10:05:07");
        // Here the shortfall crosses the date: the date and the time must move to 6 March
        // together, not give 5 March with 00:00:00.
        QTest::newRow("below midnight") << at(2024, 3, 6) - 1e-11 << QStringLiteral("20240306;00:00:00");
        // The counterpart of the rows above: 12:00:00.999 stays 12:00:00, so rounding to the
        // nearest second would be wrong as well.
        QTest::newRow("milliseconds cut")
            << day + (12 * 3600 + 999.0 / 1000) / 86400.0 << QStringLiteral("20240305;12:00:00");
        QTest::newRow("last second") << day + 86399.4 / 86400.0 << QStringLiteral("20240305;23:59:59");
    }
    void timeStampToTheSecond()
    {
        QFETCH(TDateTime, stamp);
        QFETCH(QString, written);
        const QString line = TPendingRecord::encodeTextRecord(
            true, QStringLiteral("T1"), QStringLiteral("K"), 1, 1, 1, at(2024, 3, 6), stamp, 0, true);
        // The day field is fixed at 6 March; only the date and time of the time stamp vary with
        // the row.
        QCOMPARE(line, QStringLiteral("#;T1;K;1;1;1;20240306;") + written + QStringLiteral(";0;1"));
    }

    // The second column holds the decoded fields for a good line and the whole wrapped message for
    // a bad one; decoding() tells them apart by whether the line failed.
    void decoding_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("fields"); // or the failure's message
        // The first nine fields, up to the time. The rows add their own endings to test the
        // override code, the success flag and whatever follows them.
        const QString head = QStringLiteral("#;T1;00AB12;2;1;1;20240306;20240305;10:05:07");
        QTest::newRow("11th missing") << head + QStringLiteral(";2")
                                      << QStringLiteral("order|T1|00AB12|2|1|1|2024-03-06 00:00:00.000|"
                                                        "2024-03-05 10:05:07.000|2|ok");
        QTest::newRow("11th missing after a final ;")
            << head + QStringLiteral(";2;")
            << QStringLiteral("order|T1|00AB12|2|1|1|2024-03-06 00:00:00.000|2024-03-05 10:05:07.000|2|ok");
        // A line that ends after the time is complete: the override code becomes 0 and the record
        // counts as successful.
        QTest::newRow("10th and 11th missing")
            << head << QStringLiteral("order|T1|00AB12|2|1|1|2024-03-06 00:00:00.000|2024-03-05 10:05:07.000|0|ok");
        // The last two fields are read leniently: an override that is no number becomes 0 without
        // an error, and "00" is not the "0" that means refused.
        QTest::newRow("override x, success 00")
            << head + QStringLiteral(";x;00")
            << QStringLiteral("order|T1|00AB12|2|1|1|2024-03-06 00:00:00.000|2024-03-05 10:05:07.000|0|ok");
        QTest::newRow("negative menu type, refused")
            << QStringLiteral("$;T1;00AB12;5;-1;1;20240305;20240305;12:31:00;0;0")
            << QStringLiteral("dispense|T1|00AB12|5|-1|1|2024-03-05 00:00:00.000|2024-03-05 12:31:00.000|0|refused");
        // Empty fields are accepted here because they come after the eleventh; the same two
        // semicolons one field earlier are an error, as the row with two final ones shows.
        QTest::newRow("empty fields after the 11th ignored")
            << head + QStringLiteral(";0;1;;")
            << QStringLiteral("order|T1|00AB12|2|1|1|2024-03-06 00:00:00.000|2024-03-05 10:05:07.000|0|ok");
        QTest::newRow("fields after the 11th ignored")
            << head + QStringLiteral(";1;0;zbytek")
            << QStringLiteral("order|T1|00AB12|2|1|1|2024-03-06 00:00:00.000|2024-03-05 10:05:07.000|1|refused");

        const QString x = QStringLiteral("X;T1;00AB12;2;1;1;20240306;20240305;10:05:07;0;1");
        QTest::newRow("X line") << x << wrapped(x, kBadFormat);
        const QString emptyKey = QStringLiteral("#;T1;;2;1;1;20240306;20240305;10:05:07;0;1");
        QTest::newRow("empty key") << emptyKey << wrapped(emptyKey, kBadFormat);
        // Read with runs of ';' as one separator, the success flag would
        // have become the override code 1.
        const QString emptyOverride = head + QStringLiteral(";;1");
        QTest::newRow("empty override") << emptyOverride << wrapped(emptyOverride, kBadFormat);
        // The tenth field is 0 and the eleventh is empty but closed by another semicolon, which
        // makes it a bad format. One final semicolon after the tenth is accepted as its end.
        const QString doubled = head + QStringLiteral(";0;;");
        QTest::newRow("two final ;") << doubled << wrapped(doubled, kBadFormat);
        // Unlike the override code, the item must be a valid number, and the message quotes the
        // text that was not.
        const QString number = QStringLiteral("#;T1;00AB12;2x;1;1;20240306;20240305;10:05:07;0;1");
        QTest::newRow("invalid number") << number
                                        << wrapped(number, QStringLiteral("'2x' není platná celočíselná hodnota"));
        // The time stamp is 29 February, valid in the leap year 2024, so the failure can come only
        // from the day field.
        const QString february = QStringLiteral("#;T1;00AB12;2;1;1;20240230;20240229;10:05:07;0;1");
        QTest::newRow("30 February") << february
                                     << wrapped(february, QStringLiteral("Chybný argument pro převod datumu"));
        // The reverse of the row above: the day is valid and the date of the time stamp is not.
        const QString stampDate = QStringLiteral("#;T1;00AB12;2;1;1;20240301;20241301;10:05:07;0;1");
        QTest::newRow("month 13 of the time stamp")
            << stampDate << wrapped(stampDate, QStringLiteral("Chybný argument pro převod datumu"));
        const QString midnight = QStringLiteral("#;T1;00AB12;2;1;1;20240306;20240305;24:00:00;0;1");
        QTest::newRow("24:00:00") << midnight << wrapped(midnight, QStringLiteral("Chybný argument pro převod času"));
        // The year and month take up all six digits, so nothing is left for the day of the month
        // and the message quotes an empty text.
        const QString shortDate = QStringLiteral("$;T1;00AB12;2;1;1;202403;20240305;10:05:07;0;1");
        QTest::newRow("six digits of a day")
            << shortDate << wrapped(shortDate, QStringLiteral("'' není platná celočíselná hodnota"));
        // The sixth field, the count, is the first one missing. It has no default, so it fails as
        // an empty number.
        const QString cut = QStringLiteral("$;T1;00AB12;2;1");
        QTest::newRow("line cut after the type")
            << cut << wrapped(cut, QStringLiteral("'' není platná celočíselná hodnota"));
    }
    void decoding()
    {
        QFETCH(QString, line);
        QFETCH(QString, fields);
        // Starts from a filled record, so that a good line must overwrite old values even where it
        // omits fields: with the last two missing, override 2 and refused must become 0 and ok.
        TPendingRecord r(false, QStringLiteral("OLD"), QStringLiteral("OLDKEY"), 9, 9, 9, at(2023, 1, 1),
            at(2023, 1, 1, 1, 1, 1), 2, false);
        const QString before = fieldsOf(r);
        const QString failure = failureOf(r, line);
        if (failure == QLatin1String("none")) {
            QCOMPARE(fieldsOf(r), fields);
        } else {
            QCOMPARE(failure, fields);
            // A line that does not decode leaves the record as it was.
            QCOMPARE(fieldsOf(r), before);
        }
    }

    // An empty text is neither an error nor a reset: setTextRecord() returns without an exception
    // and the record keeps its values.
    void emptyTextChangesNothing()
    {
        TPendingRecord r(false, QStringLiteral("T2"), QStringLiteral("K"), 3, 4, 5, at(2024, 1, 2),
            at(2024, 1, 2, 3, 4, 5), 1, false);
        const QString before = fieldsOf(r);
        r.setTextRecord(QString());
        QCOMPARE(fieldsOf(r), before);
    }

    // Every second of one day, as a terminal agent computes it from the
    // terminal's clock (a sum of doubles), through the line and back.
    void everySecondOfADay()
    {
        const TDateTime day = at(2024, 2, 29);
        // Differences are counted instead of compared one by one, so that a failure reports how
        // many seconds are affected along with the first such line.
        int mismatches = 0;
        QString first;
        for (int s = 0; s < 86400; ++s) {
            const TDateTime stamp = day + double(s) / 86400.0;
            const QString line = TPendingRecord::encodeTextRecord(
                false, QStringLiteral("T1"), QStringLiteral("K"), 1, 1, 1, day, stamp, 0, true);
            const TPendingRecord back(line);
            // Whole-number arithmetic gives the expected time independently of the doubles: s =
            // 36307 is 10 hours, 5 minutes and 7 seconds.
            const QTime expected(s / 3600, s / 60 % 60, s % 60);
            if (DateOf(back.timeStamp) != QDate(2024, 2, 29) || TimeOf(back.timeStamp) != expected || back.day != day) {
                // The counter is tested before it is raised, so only the first differing line is
                // kept.
                if (!mismatches++)
                    first = line;
            }
        }
        QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 seconds differ, first %2").arg(mismatches).arg(first)));
    }

    // Each row gives the first of nine days: 28 December 1999 runs to 5 January 2000, and 28
    // December 2099 to 5 January 2100.
    void daysAroundTheCentury_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::newRow("1.1.2000") << QDate(1999, 12, 28);
        QTest::newRow("31.12.2099") << QDate(2099, 12, 28);
    }
    void daysAroundTheCentury()
    {
        QFETCH(QDate, first);
        for (QDate d = first; d <= first.addDays(8); d = d.addDays(1)) {
            const TDateTime day = EncodeDateTime(d);
            // The last second of the previous day, so on 1 January the time stamp still lies in
            // the old year while the day is already in the new one.
            const TDateTime stamp = EncodeDateTime(d.addDays(-1), QTime(23, 59, 59));
            const TPendingRecord r(true, QStringLiteral("T1"), QStringLiteral("K"), 7, 3, 2, day, stamp, 1, true);
            const QString line = r.getTextRecord();
            // Checks the written digits as well, since an error made alike in encoding and
            // decoding would cancel out in the round trip. For 1 January 2000 the line must
            // contain 20000101;19991231;23:59:59;
            QVERIFY2(line.contains(d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(';')
                         + d.addDays(-1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(";23:59:59;")),
                qPrintable(line));
            const TPendingRecord back(line);
            QCOMPARE(fieldsOf(back), fieldsOf(r));
        }
    }
};

// Runs the cases with a QCoreApplication, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestHistoryRecord)
#include "tst_history_record.moc"
