// The payroll agent's help text, the export of its base class and the
// -period: option, on the agent object itself.

#include "agents/expimp/RefektaExpImpApp.h"
#include "foundation/ClockSeam.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"

#include <QtTest>

namespace {

// The base class with no export of its own.
class TBaseAgent : public TExportImportAgentApplication {
public:
    using TExportImportAgentApplication::TExportImportAgentApplication;
};

// Element 0 stands for the program path and "0" selects the export. A null option adds no argument
// at all, while an empty string that is not null would still be appended.
QStringList argumentsWith(const QString& option)
{
    QStringList a { QStringLiteral("/opt/refekta/Refekta_Agent_ExpImp"), QStringLiteral("0"), QStringLiteral("-name:M") };
    if (!option.isNull())
        a << option;
    return a;
}

} // namespace

// Builds agent objects in the test's own process and calls their methods directly, so exceptions
// can be caught and their messages compared. Only the arguments and, for the period, the clock
// vary between cases.
class TestPayrollAgentOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, even a failed one, so the
    // clock fixed by period() does not carry over.
    void cleanup() { SetClockForTests({}); }

    void helpText()
    {
        TRefektaExportImportAgentApplication a(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"), argumentsWith({}));
        // Only the payroll part is spelled out. The version comes from GetOwnFileVersion(), and
        // the tail from a qualified call that bypasses the override and returns the framework's
        // own text.
        const QString expected = QStringLiteral("Agent pro Exprt a Import. ver. ") + GetOwnFileVersion()
            + QStringLiteral("\r\n\r\nRefekta_Agent_ExpImp.exe <úloha> -name:<název> [-period:<yyyy-mm>] [... ostatní "
                             "volby]\r\n\r\n<úloha>  - Určuje typ provedené úlohy:\r\n\t\t0 - Export.\r\n\t\t1 - "
                             "Import.\r\n\r\n-name:<název>\t  - Určuje název exportu/importu který bude proveden. Je "
                             "možno definovat více názvů oddělených středníkem.\r\n-period:<yyyy-mm>\t  - Určuje období "
                             "pro export. Pokud není dáno pak je období dáno aktuálním systémovým "
                             "datem.\r\n-SubDivList:<Seznam kódů>\t  - Seznam kódů zvolených rozdělení osob pro export "
                             "pokud je v nastavení exportu aktivována volba rozdělení před exportem.\r\n\r\nOstatní "
                             "volby:\r\n\r\n")
            + a.TAbstractAgentApplication::getHelpText();
        QCOMPARE(a.getHelpText(), expected);
    }

    void baseClassHasNoExport()
    {
        TBaseAgent a(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"), argumentsWith({}));
        QString message;
        try {
            // The null arguments will do because the base class is expected to throw at once. If
            // it did not, message would stay empty and the comparison would fail.
            a.export_(nullptr, nullptr, nullptr);
        } catch (const Exception& e) {
            message = e.Message();
        }
        QCOMPARE(message, QStringLiteral("Chyba: Export není implementován!"));
    }

    void period_data()
    {
        // An invalid QDate in the second column marks a row where period() must throw.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QDate>("first");
        QTest::newRow("a month") << "-period:2024-02" << QDate(2024, 2, 1);
        QTest::newRow("blanks and one digit") << "-period: 2023-7 " << QDate(2023, 7, 1);
        // QString() is null, so this row passes no -period: at all; the next passes the option
        // with nothing after the colon. Both must fall back to the clock's month.
        QTest::newRow("missing: this month") << QString() << QDate(2024, 3, 1);
        QTest::newRow("blank: this month") << "-period:" << QDate(2024, 3, 1);
        QTest::newRow("month 13") << "-period:2024-13" << QDate();
        QTest::newRow("no month") << "-period:2024" << QDate();
        QTest::newRow("not a number") << "-period:2024-ab" << QDate();
    }
    void period()
    {
        QFETCH(QString, option);
        QFETCH(QDate, first);
        // With the clock at 20 March 2024 the fallback must be 1 March: the day and time are
        // dropped.
        SetClockForTests([] { return EncodeDateTime(QDate(2024, 3, 20), QTime(12, 0)); });
        TRefektaExportImportAgentApplication a(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"), argumentsWith(option));
        try {
            const TDateTime value = a.period();
            // Reached only when period() returned, so a row with an invalid date fails here.
            QVERIFY2(first.isValid(), "no failure");
            QCOMPARE(DateOf(value), first);
        } catch (const Exception& e) {
            QVERIFY2(!first.isValid(), qPrintable(e.Message()));
            // The fixed beginning is 39 characters long, so a size above 40 demands that some text
            // explaining the failure follows it.
            QVERIFY2(e.Message().startsWith(QStringLiteral("Neplatná hodnota parametru: -period: !\r"))
                    && e.Message().size() > 40,
                qPrintable(e.Message()));
        }
    }
};

QTEST_MAIN(TestPayrollAgentOptions)
#include "tst_payroll_agent_options.moc"
