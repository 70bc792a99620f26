// The payroll export's names and formats, which need no database: the
// destination's name, the variable definitions and their formatting.

#include "agents/expimp/tests/payroll_export/PayrollExportFixture.h"

using namespace payrolltest;

// Checks the text side of the export without a database: c stays null and no query is run.
// Destination names go through define() and manager(), single values through the fixture's text(),
// which builds a manager over a dummy template, and variable definitions through the static
// parser. The folder is made once for the whole program, since the cases only build paths in it
// and write no files.
class TestPayrollExportFormats : public PayrollExport {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanupTestCase()
    {
        m_def.reset();
        m_dir.reset();
    }

    void destinationName()
    {
        define(QString(), QStringLiteral("food_%yyyymm%.txt"));
        QCOMPARE(manager(EncodeDate(2024, 5, 1))->destFile(), m_dir->filePath(QStringLiteral("food_202405.txt")));
        // In a file name %% disappears, whereas in a template line it writes a percent sign.
        define(QString(), QStringLiteral("a%%b.txt"));
        QCOMPARE(manager()->destFile(), m_dir->filePath(QStringLiteral("ab.txt")));
    }

    void formats_data()
    {
        using K = TManagerExportuDoMezd;
        QTest::addColumn<QString>("definition");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("formatted");
        // The time formats read the number as hours: 7.5 is 7:30 or 450 minutes in all, while hh
        // and mm alone give the parts 7 and 30.
        QTest::newRow("hh:mm") << "x&hh:mm" << int(K::vkNumber) << QVariant(7.5) << "7:30";
        QTest::newRow("m") << "x&m" << int(K::vkNumber) << QVariant(7.5) << "450";
        QTest::newRow("hh") << "x&hh" << int(K::vkNumber) << QVariant(7.5) << "7";
        QTest::newRow("mm") << "x&mm" << int(K::vkNumber) << QVariant(7.5) << "30";
        // A negative width fills on the left and a positive one on the right. Numbers are filled
        // with zeros, so 12 becomes 00012 or, with its value changed, 12000.
        QTest::newRow("width left") << "x@-5" << int(K::vkNumber) << QVariant(12.0) << "00012";
        QTest::newRow("width right") << "x@5" << int(K::vkNumber) << QVariant(12.0) << "12000";
        QTest::newRow("shortest") << "x" << int(K::vkNumber) << QVariant(12.5) << "12,5";
        // The brackets hold the decimal separator to write; an empty pair writes none, so 12.5
        // becomes 1250.
        QTest::newRow("marker") << "x&0[,]00" << int(K::vkNumber) << QVariant(0.125) << "0,13";
        QTest::newRow("empty marker") << "x&0[]00" << int(K::vkNumber) << QVariant(12.5) << "1250";
        // The nearest doubles to 1.005 and 2.675 lie slightly below them, so rounding the raw
        // binary value would give 1,00 and 2,67. The expected results need rounding by the decimal
        // digits.
        QTest::newRow("1.005") << "x&0.00" << int(K::vkNumber) << QVariant(1.005) << "1,01";
        QTest::newRow("2.675") << "x&0.00" << int(K::vkNumber) << QVariant(2.675) << "2,68";
        QTest::newRow("-0.5") << "x&0.00" << int(K::vkNumber) << QVariant(-0.5) << "-0,50";
        // For text the format is the fill character: ab and six asterisks make the width of 8.
        // Without a format, blanks are used.
        QTest::newRow("text filled with its format") << "x&*@8" << int(K::vkText) << QVariant("ab") << "ab******";
        QTest::newRow("text left with blanks") << "x@-4" << int(K::vkText) << QVariant("ab") << "  ab";
        QTest::newRow("date with a width") << "x&yyyymmdd@10" << int(K::vkDate)
                                           << QVariant(EncodeDate(2024, 3, 5)) << "20240305  ";
        // With no format, a value at midnight prints only the date, and any other also prints the
        // time.
        QTest::newRow("whole day") << "x" << int(K::vkDate) << QVariant(EncodeDate(2024, 3, 5)) << "5.3.2024";
        QTest::newRow("day and time") << "x" << int(K::vkDate)
                                      << QVariant(EncodeDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))) << "5.3.2024 8:09:10";
        // Zero is a real date here, day 0 of the TDateTime count, and is not printed as empty.
        QTest::newRow("zero date") << "x&dd.mm.yyyy" << int(K::vkDate) << QVariant(0.0) << "30.12.1899";
    }
    void formats()
    {
        QFETCH(QString, definition);
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, formatted);
        QCOMPARE(text(definition, TManagerExportuDoMezd::TVariableKind(kind), value), formatted);
    }

    void definitions()
    {
        QString name, format;
        int width = 0;
        // Blanks before the name are dropped, but the one inside the format is kept. The width
        // keeps its sign, which decides the side to fill.
        TManagerExportuDoMezd::parseVariableDefinition(QStringLiteral("  abc&0 .0@-7"), name, format, width);
        QCOMPARE(name, QStringLiteral("abc"));
        QCOMPARE(format, QStringLiteral("0 .0"));
        QCOMPARE(width, -7);
        QString error;
        try {
            TManagerExportuDoMezd::parseVariableDefinition(QStringLiteral("a@x"), name, format, width);
        } catch (const Exception& e) {
            error = e.Message();
        }
        // The message quotes the whole definition between percent signs, as it would stand in a
        // template.
        QCOMPARE(error, QStringLiteral("chybě zadaná šířka proměnné v definici proměnné: %a@x% !"));
    }

};

QTEST_GUILESS_MAIN(TestPayrollExportFormats)

#include "tst_payroll_export_formats.moc"
