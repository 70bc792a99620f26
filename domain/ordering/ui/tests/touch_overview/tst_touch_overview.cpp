// The touch overviews on the canteen fixture: a diner's orders and account
// movements of a month, and his attendance of March 2024 in four views.

#include "domain/ordering/ui/F_PrehledDochazky.h"
#include "domain/ordering/ui/PrehledTouchListBox.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace refektatest;

namespace {

QDateTime at(const QDate& d, int h, int m)
{
    return QDateTime(d, QTime(h, m));
}

// Reads as many cells as the list has columns, so the result also pins the column count. The row
// must exist, so callers check Items().Count() first.
QStringList rowTexts(TTouchListBox& list, int row)
{
    QStringList texts;
    for (int c = 0; c < list.Columns().Count(); ++c)
        texts << list.Items()[row]->GetText(c);
    return texts;
}

QStringList captions(TTouchListBox& list)
{
    QStringList texts;
    for (TTouchListColumn* c : list.Columns())
        texts << c->Caption;
    return texts;
}

// The ratios are relative widths rather than pixels, so the tests can compare them whatever size
// the list has.
QList<int> ratios(TTouchListBox& list)
{
    QList<int> r;
    for (TTouchListColumn* c : list.Columns())
        r << c->WidthRatio;
    return r;
}

// A diner of his own for the attendance.
const TEmployment kWorker { QStringLiteral("9301011001"), QStringLiteral("931"), QDate(2020, 1, 1) };

} // namespace

// The slots share one database, filled once in initTestCase, and only the clock is set again for
// each slot. A slot that changes the data must therefore undo it itself, as periodOfAnotherLength
// does by a rollback and missingTablePasses by renaming the table back. The expected texts and row
// numbers follow from the records inserted there, so a new record in March 2024 can shift several
// slots at once.
class TestTouchOverview : public QObject {
    Q_OBJECT

    std::unique_ptr<TCanteenFixture> m_f;
    // Handed out by the fixture and not deleted here. It is valid from initTestCase until
    // cleanupTestCase.
    TADOConnection* c = nullptr;
    QWidget m_owner;

    // Builds the form for kWorker on the shared connection. The form picks its period and loads
    // the raw records while it is constructed, so the clock and any extra records must be in place
    // before this call. The columns matter only to the view of daily results.
    std::unique_ptr<TPrehledDochazkyFormular> attendance(const QString& columns = {})
    {
        return std::make_unique<TPrehledDochazkyFormular>(
            nullptr, c, kWorker.RC, kWorker.OsobniCislo, entryOf(kWorker), columns, nullptr);
    }
    // Adds one accounting period with both end days included. The form steps through these records
    // and shows popis as the period's name, so each test period needs a text of its own.
    void korvaPeriod(const QDate& from, const QVariant& to, const QString& popis)
    {
        m_f->insert(QStringLiteral("Obdobi"),
            { { "aplikace", QStringLiteral("KORVA") }, { "pocatekObdobi", from }, { "konecObdobi", to },
                { "popis", popis }, { "Uzavreno", 0 } });
    }

private Q_SLOTS:
    // Runs once before all slots. If it fails or skips, Qt Test runs none of them, so the slots
    // need not check the fixture again.
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        // Orders of the prepaid diner: two in March (one dispensed), one
        // cancelled, one of 1 April and one of February.
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 4), QStringLiteral("OB"), 1), {}, at(QDate(2024, 3, 4), 12, 0));
        // With neither optional time given, the order is neither cancelled nor dispensed, which
        // the list shows as "Ne".
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 5), QStringLiteral("PO"), 1));
        // The third argument is the time of cancellation. This order must stay out of the list,
        // which is why March yields two rows and not three.
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("VE"), 1), at(QDate(2024, 3, 2), 8, 0));
        // The menu of a day has to exist before item() can look up its dish. 1 April is the first
        // day past March and guards the upper bound of the month.
        m_f->menu(QStringLiteral("J1"), QDate(2024, 4, 1), true);
        m_f->order(kPrepaid, m_f->item(QStringLiteral("J1"), QDate(2024, 4, 1), QStringLiteral("OB"), 1));
        m_f->menu(QStringLiteral("J1"), QDate(2024, 2, 15), true);
        m_f->order(kPrepaid, m_f->item(QStringLiteral("J1"), QDate(2024, 2, 15), QStringLiteral("OB"), 1));
        // Movements of March.
        int id = m_f->nextId(QStringLiteral("PohybNaUctu"), QStringLiteral("ID"));
        // Each row tests something of its own: a negative amount, an amount ending in half a cent,
        // one with several groups of thousands, and one at midnight on 1 April, which an inclusive
        // upper bound would wrongly count into March.
        const struct {
            QDateTime when;
            int kind;
            double amount;
            const char* text;
        } movements[] = { { at(QDate(2024, 3, 1), 7, 5), 21, -1234.5, "Oprava" },
            { at(QDate(2024, 3, 2), 8, 0), 21, 1.005, "Vklad" },
            { at(QDate(2024, 3, 3), 9, 30), 23, 123456789.005, "Velký vklad" },
            { at(QDate(2024, 4, 1), 0, 0), 21, 7, "Duben" } };
        for (const auto& m : movements)
            m_f->insert(QStringLiteral("PohybNaUctu"),
                { { "ID", id++ }, { "DatumCasPohybu", m.when }, { "TypPohybu", m.kind }, { "Castka", m.amount },
                    { "Mnozstvi", 1.0 }, { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo },
                    { "DatumNastupu", kPrepaid.DatumNastupu }, { "PopisPohybu", QString::fromUtf8(m.text) } });

        // The attendance of March 2024.
        m_f->person(kWorker.RC, QStringLiteral("Pracovitý"), QStringLiteral("Petr"));
        m_f->employment(kWorker);
        // The three periods join without a gap and March is the last. periodChoice relies on both
        // ends: there is nothing to step to before January or after March.
        korvaPeriod(QDate(2024, 1, 1), QDate(2024, 1, 31), QStringLiteral("Leden 2024"));
        korvaPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29), QStringLiteral("Únor 2024"));
        korvaPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("Březen 2024"));
        // The names carry Czech letters, so they are read as UTF-8, while the codes are plain
        // ASCII. P and O occur in the raw records, W in the processed one.
        for (const auto& [kod, popis] :
            { std::pair { "P", "Příchod" }, std::pair { "O", "Odchod" }, std::pair { "W", "Práce" } })
            m_f->insert(QStringLiteral("OperaceDochazky"),
                { { "Kod", QString::fromLatin1(kod) }, { "Popis", QString::fromUtf8(popis) } });
        // These codes become the evaluator's variables _1 and _2, so another type here would also
        // change the count expected in evaluatorVariables.
        for (const auto& [kod, popis] : { std::pair { "1", "Odpracováno" }, std::pair { "2", "Dovolená" } })
            m_f->insert(QStringLiteral("TypCasoveSlozkyMzdy"),
                { { "Kod", QString::fromLatin1(kod) }, { "Popis", QString::fromUtf8(popis) } });
        // Monday 11 March a holiday (2), Tuesday 12 March a bridge day (3),
        // Wednesday 13 March an ordinary day (1).
        m_f->insert(QStringLiteral("DenniUdajKalendare"), { { "Den", QDate(2024, 3, 11) }, { "TypDne", 2 } });
        // Types 2 and 3 both have to mark the day as free in dayRows, though they are different
        // kinds of day.
        m_f->insert(QStringLiteral("DenniUdajKalendare"), { { "Den", QDate(2024, 3, 12) }, { "TypDne", 3 } });
        // An explicit ordinary day must give the same mark as a weekday without a calendar record,
        // such as 4 March.
        m_f->insert(QStringLiteral("DenniUdajKalendare"), { { "Den", QDate(2024, 3, 13) }, { "TypDne", 1 } });
        // Inserts one clock operation as recorded. The grid places it by its date and lists the
        // operations of one day side by side.
        auto raw = [&](const QDateTime& when, const char* op) {
            m_f->insert(QStringLiteral("PuvodniDochazka"),
                { { "RC", kWorker.RC }, { "OsobniCislo", kWorker.OsobniCislo },
                    { "DatumNastupu", kWorker.DatumNastupu }, { "DatumCasOperace", when },
                    { "KodOperace", QString::fromLatin1(op) } });
        };
        raw(at(QDate(2024, 3, 4), 7, 2), "P");
        raw(at(QDate(2024, 3, 4), 15, 31), "O");
        raw(at(QDate(2024, 3, 5), 6, 58), "P");
        // Lies just past March, so it must not add a row or a cell to the March grid.
        raw(at(QDate(2024, 4, 1), 7, 0), "P");
        // Processed: 7:00 less 5 minutes, 8 hours plus 5 and 10 minutes.
        m_f->insert(QStringLiteral("Dochazka"),
            { { "RC", kWorker.RC }, { "OsobniCislo", kWorker.OsobniCislo }, { "DatumNastupu", kWorker.DatumNastupu },
                { "Den", QDate(2024, 3, 4) }, { "DatumCasPocatku", at(QDate(2024, 3, 4), 7, 0) },
                { "DatumCasUkonceni", at(QDate(2024, 3, 4), 15, 0) }, { "DeltaPred", 5.0 / 1440 },
                { "DeltaZa", 10.0 / 1440 }, { "Operace", QStringLiteral("W") } });
        // Inserts the result of one day for one wage component, with three separate quantities:
        // hours, working days and calendar days. The column formulas choose between them.
        auto daily = [&](const QDate& d, const char* type, double hours, double days, double calendar) {
            m_f->insert(QStringLiteral("DenniVysledekVypoctu"),
                { { "RC", kWorker.RC }, { "OsobniCislo", kWorker.OsobniCislo },
                    { "DatumNastupu", kWorker.DatumNastupu }, { "den", d },
                    { "TypCasoveSlozkyMzdy", QString::fromLatin1(type) }, { "Hodiny", hours }, { "Dny", days },
                    { "KalendarniDny", calendar } });
        };
        daily(QDate(2024, 3, 4), "1", 7.5, 1, 1);
        daily(QDate(2024, 3, 5), "1", 4, 0.5, 1);
        // A second component on the same day, so that 5 March must fill several columns from
        // different records.
        daily(QDate(2024, 3, 5), "2", 4, 0.5, 1);
        // A record that exists but holds only zeros. It must look the same as a day without a
        // record, that is, blank.
        daily(QDate(2024, 3, 6), "1", 0, 0, 0);
        // Monthly results are keyed by the first day of the month.
        auto monthly = [&](const char* type, double hours, double days, double calendar) {
            m_f->insert(QStringLiteral("MesicniVysledekVypoctu"),
                { { "RC", kWorker.RC }, { "OsobniCislo", kWorker.OsobniCislo },
                    { "DatumNastupu", kWorker.DatumNastupu }, { "Mesic", QDate(2024, 3, 1) },
                    { "TypCasoveSlozkyMzdy", QString::fromLatin1(type) }, { "Hodiny", hours }, { "Dny", days },
                    { "KalendarniDny", calendar } });
        };
        // The hours and days agree with the daily records (7.5 + 4 and 1 + 0.5), but the calendar
        // days are 0, to show that a zero stays blank.
        monthly("1", 11.5, 1.5, 0);
        // Deliberately not the sum of the daily records: 5 March has 4 hours of this type, here
        // there are 0. The blank cell in monthlyResults thus shows that the view reads this table
        // and does not add up days.
        monthly("2", 0, 0.5, 1);
        m_owner.resize(1000, 600);
    }
    // Fixes today as 20 March 2024 before each slot, so the form opens on March whenever the tests
    // run.
    void init()
    {
        SetClockForTests([] { return EncodeDateTime(QDate(2024, 3, 20), QTime(10, 0)); });
    }
    // Qt Test calls this after a failed slot too, so the clock set in periodChoice never reaches
    // the next one.
    void cleanup() { SetClockForTests({}); }
    void cleanupTestCase()
    {
        // The connection comes from the fixture, so the pointer is dropped before the fixture is
        // destroyed.
        c = nullptr;
        m_f.reset();
    }

    // ---- the overview list

    void listBeforeAnyLoad()
    {
        TPrehledTouchListBox list(&m_owner, c);
        QCOMPARE(int(list.obsah), int(prehled_NIC));
        QVERIFY(list.HeaderVisible);
        QCOMPARE(list.HeaderColor, RGBColor(205, 216, 228));
        QCOMPARE(list.FooterColor, RGBColor(205, 216, 228));
        // With no earlier load there is no diner and no kind of overview to repeat, so a change of
        // period must leave the list empty and without columns.
        list.NastavObdobi(EncodeDateTime(QDate(2024, 3, 1)));
        QCOMPARE(list.Items().Count(), 0);
        QCOMPARE(list.Columns().Count(), 0);
        QCOMPARE(int(list.obsah), int(prehled_NIC));
    }

    void orders()
    {
        TPrehledTouchListBox list(&m_owner, c);
        list.resize(900, 400);
        list.NactiObjednavky(kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), EncodeDateTime(QDate(2024, 3, 1)));
        QCOMPARE(int(list.obsah), int(prehled_OBJEDNAVKY));
        // The second and third columns, the kind of meal and its number, have no caption on
        // purpose.
        QCOMPARE(captions(list), (QStringList { "Datum", "", "", "Popis", "Objednáno", "Vydáno" }));
        QCOMPARE(ratios(list), (QList<int> { 2, 1, 1, 4, 2, 2 }));
        QVERIFY(!list.FooterVisible);
        QCOMPARE(list.Items().Count(), 2);
        // The dispensed order of 4 March comes first, so the rows run by the day of the meal. The
        // cancelled one of 6 March and that of 1 April are absent.
        QCOMPARE(
            rowTexts(list, 0), (QStringList { "4.3.2024", "OB", "1", "OB 1 2024-03-04", "1.3.2024 09:00", "Ano" }));
        QCOMPARE(rowTexts(list, 1), (QStringList { "5.3.2024", "PO", "1", "PO 1 2024-03-05", "1.3.2024 09:00", "Ne" }));
        QCOMPARE(list.SelectedItemIndex(), 0);
        // February through the kept relation.
        list.NastavObdobi(EncodeDateTime(QDate(2024, 2, 1)));
        // NastavObdobi got only a date, so the list must have kept both the diner and the kind of
        // overview from NactiObjednavky.
        QCOMPARE(int(list.obsah), int(prehled_OBJEDNAVKY));
        QCOMPARE(list.Items().Count(), 1);
        QCOMPARE(list.Items()[0]->GetText(0), QStringLiteral("15.2.2024"));
        // A month without orders: the header only, nothing selected.
        list.NastavObdobi(EncodeDateTime(QDate(2024, 5, 1)));
        QCOMPARE(list.Items().Count(), 0);
        QCOMPARE(list.Columns().Count(), 6);
        QCOMPARE(list.SelectedItemIndex(), -1);
        QVERIFY(list.HeaderVisible);
    }

    void movements()
    {
        TPrehledTouchListBox list(&m_owner, c);
        list.resize(900, 400);
        list.NactiPohybyNaUctu(kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), EncodeDateTime(QDate(2024, 3, 1)));
        QCOMPARE(int(list.obsah), int(prehled_POHYBYNAUCTU));
        QCOMPARE(captions(list), (QStringList { "Datum", "Částka", "Typ pohybu", "Popis" }));
        QCOMPARE(ratios(list), (QList<int> { 2, 2, 3, 6 }));
        QCOMPARE(int(list.Columns()[1]->Align), int(taRightJustify));
        // The footer adds the stored amounts and rounds only the total. Adding the rounded rows,
        // -1234.50 + 1.01 + 123456789.01, would end in ,52 instead of the expected ,51.
        QVERIFY(list.FooterVisible);
        QCOMPARE(list.Items().Count(), 3);
        // The type comes from the kind of movement, 21 here, and not from the description. The two
        // texts are crossed in the data so that a mix-up would show.
        QCOMPARE(rowTexts(list, 0), (QStringList { "1.3.2024 07:05", "-1 234,50", "Vklad hotovosti", "Oprava" }));
        // As a double, 1.005 is slightly less than 1.005, so cutting the binary value to two
        // places would give 1,00. The expected 1,01 requires rounding the decimal value half up.
        QCOMPARE(rowTexts(list, 1), (QStringList { "2.3.2024 08:00", "1,01", "Vklad hotovosti", "Vklad" }));
        QCOMPARE(
            rowTexts(list, 2), (QStringList { "3.3.2024 09:30", "123 456 789,01", "Oprava hotovosti", "Velký vklad" }));
        // -1234.5 + 1.005 + 123456789.005
        QCOMPARE(list.Columns()[1]->FooterText, QStringLiteral("123 455 555,51"));
        QCOMPARE(list.SelectedItemIndex(), 0);
        // Movements again, not orders.
        list.NastavObdobi(EncodeDateTime(QDate(2024, 4, 1)));
        QCOMPARE(int(list.obsah), int(prehled_POHYBYNAUCTU));
        QCOMPARE(list.Items().Count(), 1);
        QCOMPARE(list.Items()[0]->GetText(3), QStringLiteral("Duben"));
        // An empty month must also reset what the previous one left: the total goes back to 0,00
        // and the selection to -1.
        list.NastavObdobi(EncodeDateTime(QDate(2024, 5, 1)));
        QCOMPARE(list.Items().Count(), 0);
        QCOMPARE(list.Columns()[1]->FooterText, QStringLiteral("0,00"));
        QCOMPARE(list.SelectedItemIndex(), -1);
    }

    // ---- the attendance

    void dayRows()
    {
        auto f = attendance();
        QCOMPARE(f->windowTitle(), QStringLiteral("Přehled docházky"));
        QCOMPARE(f->DBT_Obdobi->text(), QStringLiteral("Březen 2024"));
        QVERIFY(f->SB_PuvodniDochazka->isChecked());
        TDochazkaGrid* g = f->G_Dochazka;
        // This view has no header row, so a day of March sits in the row of its number less one.
        QCOMPARE(g->RowCount(), 31);
        QCOMPARE(g->Cells(1, 0), QStringLiteral("1.3.2024"));
        QCOMPARE(g->Cells(1, 30), QStringLiteral("31.3.2024"));
        // The mark in column 0 is 1 for a free day. 2 and 3 March are a weekend without any
        // calendar record, 11 and 12 March are free by their records, and the others are working
        // days.
        const struct {
            int day;
            const char* mark;
        } days[] = { { 1, "0" }, { 2, "1" }, { 3, "1" }, { 4, "0" }, { 11, "1" }, { 12, "1" }, { 13, "0" } };
        for (const auto& d : days)
            QCOMPARE(g->Cells(0, d.day - 1), QString::fromLatin1(d.mark));
        // Column 0 only carries the mark, so it stays hidden by having no width.
        QCOMPARE(g->columnWidth(0), 0);
    }

    void rawAndProcessed()
    {
        auto f = attendance();
        TDochazkaGrid* g = f->G_Dochazka;
        // Operations start in column 2 and run by time; row 3 is 4 March.
        QCOMPARE(g->Cells(2, 3), QStringLiteral("07:02 - Příchod"));
        QCOMPARE(g->Cells(3, 3), QStringLiteral("15:31 - Odchod"));
        QCOMPARE(g->Cells(2, 4), QStringLiteral("06:58 - Příchod"));
        QCOMPARE(g->Cells(3, 4), QString());
        // The number of columns follows the day with the most operations: two leading columns and
        // the two of 4 March.
        QVERIFY(g->ColCount() >= 4);
        // A real click, so that the link from the button to the change of view is tested as well.
        QTest::mouseClick(f->SB_ZpracovanaDochazka, Qt::LeftButton);
        QCOMPARE(int(f->zobrazenadata), int(Doch_ZpracovanaDochazka));
        // The deltas are fractions of a day, 5.0 / 1440 being five minutes. The start is 7:00 less
        // 5 minutes, and the length in brackets is 480 + 5 + 10 = 495 minutes, or 8:15.
        QCOMPARE(g->Cells(2, 3), QStringLiteral("06:55   Práce  (08:15)"));
        // 5 March has a raw record but no processed one, so the text of the previous view must
        // have been cleared.
        QCOMPARE(g->Cells(2, 4), QString());
        QCOMPARE(g->RowCount(), 31);
    }

    void dailyResults()
    {
        // Columns are separated by semicolons, each a caption and a formula divided by a colon. A
        // plain _1 gives the hours of type 1, #D_2 the working days of type 2 and #K_2 its
        // calendar days.
        auto f = attendance(QStringLiteral("Práce:_1;Dovolená:#D_2;Kal:#K_2"));
        QTest::mouseClick(f->SB_DenniVysledky, Qt::LeftButton);
        TDochazkaGrid* g = f->G_Dochazka;
        // The captions take row 0 here, so the row now equals the day of the month and 31 days
        // need 32 rows.
        QCOMPARE(g->FixedRows, 1);
        QCOMPARE(g->RowCount(), 32);
        QCOMPARE(g->Cells(2, 0), QStringLiteral("Práce"));
        QCOMPARE(g->Cells(3, 0), QStringLiteral("Dovolená"));
        QCOMPARE(g->Cells(4, 0), QStringLiteral("Kal"));
        QCOMPARE(g->Cells(1, 1), QStringLiteral("1.3.2024"));
        // 4 March: 7.5 hours.
        QCOMPARE(g->Cells(2, 4), QStringLiteral("7:30"));
        QCOMPARE(g->Cells(3, 4), QString());
        QCOMPARE(g->Cells(4, 4), QString());
        // 5 March: 4 hours of work, half a day of leave.
        QCOMPARE(g->Cells(2, 5), QStringLiteral("4:00"));
        // Half a day has no leading zero in this view, unlike the 0,5 of the monthly results.
        QCOMPARE(g->Cells(3, 5), QStringLiteral(",5"));
        QCOMPARE(g->Cells(4, 5), QStringLiteral("1"));
        // 6 March: results of 0, and 7 March none.
        QCOMPARE(g->Cells(2, 6), QString());
        QCOMPARE(g->Cells(2, 7), QString());
    }

    void monthlyResults()
    {
        auto f = attendance();
        // Switches the view directly, without its button.
        f->ZobrazData(Doch_MesicniVysledky);
        TDochazkaGrid* g = f->G_Dochazka;
        QCOMPARE(g->ColCount(), 6);
        QCOMPARE(g->FixedRows, 1);
        // One row of captions and one for each of the two components.
        QCOMPARE(g->RowCount(), 3);
        QCOMPARE(g->Cells(1, 0), QString());
        QCOMPARE(g->Cells(2, 0), QStringLiteral("Časová složka"));
        QCOMPARE(g->Cells(3, 0), QStringLiteral("Hodiny"));
        QCOMPARE(g->Cells(4, 0), QStringLiteral("Pracovní dny"));
        QCOMPARE(g->Cells(5, 0), QStringLiteral("Kalendářní dny"));
        QCOMPARE(g->Cells(1, 1), QStringLiteral("1"));
        QCOMPARE(g->Cells(2, 1), QStringLiteral("Odpracováno"));
        // 11.5 hours are shown as hours and minutes, while the days beside them stay decimal.
        QCOMPARE(g->Cells(3, 1), QStringLiteral("11:30"));
        QCOMPARE(g->Cells(4, 1), QStringLiteral("1,5"));
        QCOMPARE(g->Cells(5, 1), QString());
        QCOMPARE(g->Cells(3, 2), QString());
        QCOMPARE(g->Cells(4, 2), QStringLiteral("0,5"));
        QCOMPARE(g->Cells(5, 2), QStringLiteral("1"));
        // A month without results keeps two rows.
        f->A_PredchoziObdobiExecute();
        QCOMPARE(f->DBT_Obdobi->text(), QStringLiteral("Únor 2024"));
        // The captions and one blank row remain. The code 1 shown for March must be gone from it.
        QCOMPARE(g->RowCount(), 2);
        QCOMPARE(g->Cells(1, 1), QString());
    }

    void formulaThatDoesNotParse()
    {
        // Building the form must succeed even with a bad formula, because the first view does not
        // use the columns. The error may come only with the daily results.
        auto f = attendance(QStringLiteral("Chyba:_1 +* ("));
        const QString failure = failureOf([&] { f->ZobrazData(Doch_DenniVysledky); });
        // failureOf gives "none" when nothing was thrown, so both checks together require an
        // exception with a message.
        QVERIFY(failure != QStringLiteral("none"));
        QVERIFY(!failure.isEmpty());
    }

    void evaluatorVariables()
    {
        // Needs only a connection and no form. Each component type in the table gives one
        // variable, its code after an underscore, starting at 0.
        auto e = TPrehledDochazkyFormular::CreateEvaluator(c);
        QVERIFY(e->getVariable(QStringLiteral("_1")));
        QVERIFY(e->getVariable(QStringLiteral("_2")));
        QCOMPARE(e->getValueOfVariable(QStringLiteral("_1")).toDouble(), 0.0);
        QCOMPARE(e->getVariablesList()->Count(), 2);
    }

    void sizes()
    {
        auto f = attendance();
        f->resize(830, 491);
        f->show();
        // Lets the layout apply the new size first, since Obnov derives the row height from the
        // grid's actual size.
        QCoreApplication::processEvents();
        f->Obnov();
        TDochazkaGrid* g = f->G_Dochazka;
        QVERIFY(g->DefaultRowHeight() >= 15 && g->DefaultRowHeight() <= 30);
        QCOMPARE(g->columnWidth(0), 0);
        QVERIFY(g->columnWidth(1) >= 70);
        const QFontMetrics fm(g->font());
        // The longest operation of March must fit its column, with 10 pixels to spare.
        QVERIFY(g->columnWidth(3) >= fm.horizontalAdvance(QStringLiteral("15:31 - Odchod")) + 10);
        // A short grid still keeps 15 pixels a row.
        f->resize(830, 200);
        QCoreApplication::processEvents();
        f->Obnov();
        // 31 rows of 15 pixels need 465, more than the whole form has, so the height stops at its
        // lower limit.
        QCOMPARE(g->DefaultRowHeight(), 15);
    }

    void drawing()
    {
        auto f = attendance(QStringLiteral("Práce:_1"));
        // Tall enough for the rows sampled below to be visible; a row scrolled out of view would
        // have no pixels in the image.
        f->resize(830, 900);
        f->ZobrazData(Doch_DenniVysledky);
        f->show();
        QCoreApplication::processEvents();
        TDochazkaGrid* g = f->G_Dochazka;
        const QImage image = g->viewport()->grab().toImage();
        // Samples the background of a cell, two pixels from its left edge and at half its height.
        auto cellPixel = [&](int col, int row) {
            const QRect r = g->visualRect(g->model()->index(row, col));
            return image.pixelColor(r.left() + 2, r.center().y());
        };
        QCOMPARE(cellPixel(2, 0), QColor(248, 195, 1));
        // 2 March a Saturday, 11 March a holiday: the grid's colour.
        QCOMPARE(cellPixel(2, 2), QColor(255, 255, 255));
        QCOMPARE(cellPixel(2, 11), QColor(255, 255, 255));
        // 1 March is a Friday and has the colour of a working day, which differs from the white of
        // the free days above.
        QCOMPARE(cellPixel(2, 1), QColor(205, 216, 228));
        // Column 1 in bold blue: some pixel of its text has that colour.
        const QRect day = g->visualRect(g->model()->index(1, 1));
        // Smoothed text blends into the background at its edges, so one pixel of the exact colour
        // is enough, and the search stops there.
        bool blue = false;
        for (int y = day.top(); y <= day.bottom() && !blue; ++y)
            for (int x = day.left(); x <= day.right() && !blue; ++x)
                blue = image.pixelColor(x, y) == QColor(88, 111, 150);
        QVERIFY(blue);
    }

    void periodChoice()
    {
        // March is shown in March; moving past the last stays there.
        auto f = attendance();
        QCOMPARE(f->DBT_Obdobi->text(), QStringLiteral("Březen 2024"));
        f->A_DalsiObdobiExecute();
        QCOMPARE(f->DBT_Obdobi->text(), QStringLiteral("Březen 2024"));
        f->A_PredchoziObdobiExecute();
        f->A_PredchoziObdobiExecute();
        QCOMPARE(f->DBT_Obdobi->text(), QStringLiteral("Leden 2024"));
        QCOMPARE(f->G_Dochazka->RowCount(), 31);
        // January is the first period, so a further step back must change nothing.
        f->A_PredchoziObdobiExecute();
        QCOMPARE(f->DBT_Obdobi->text(), QStringLiteral("Leden 2024"));
        f->A_DalsiObdobiExecute();
        // A step forward reloads the grid as well: February 2024 has 29 days.
        QCOMPARE(f->G_Dochazka->RowCount(), 29);
        // No period for the current month: the last one.
        SetClockForTests([] { return EncodeDateTime(QDate(2024, 7, 2), QTime(10, 0)); });
        auto g = attendance();
        // The clock had to be moved before this form was built, since the period is chosen then.
        // init sets March again for the next slot.
        QCOMPARE(g->DBT_Obdobi->text(), QStringLiteral("Březen 2024"));
    }

    void periodOfAnotherLength()
    {
        // The additional period would change the steps in periodChoice, so it lives only inside a
        // transaction. The form uses the same connection and therefore sees it.
        c->BeginTrans();
        korvaPeriod(QDate(2024, 2, 26), QDate(2024, 3, 25), QStringLiteral("Posunuté"));
        // Records of 27 February and of 27 March, which lies outside its rows.
        for (const QDate& d : { QDate(2024, 2, 27), QDate(2024, 3, 27) })
            m_f->insert(QStringLiteral("PuvodniDochazka"),
                { { "RC", kWorker.RC }, { "OsobniCislo", kWorker.OsobniCislo },
                    { "DatumNastupu", kWorker.DatumNastupu }, { "DatumCasOperace", at(d, 7, 0) },
                    { "KodOperace", QStringLiteral("P") } });
        // 20 March lies in both periods. The form opens on the one that starts later, March, so a
        // single step back reaches the shifted one.
        auto f = attendance();
        // It lies between February and March.
        f->A_PredchoziObdobiExecute();
        // Comes before the checks, because a failing QCOMPARE leaves the slot at once and would
        // keep the transaction open for the slots after it.
        c->RollbackTrans();
        QCOMPARE(f->DBT_Obdobi->text(), QStringLiteral("Posunuté"));
        TDochazkaGrid* g = f->G_Dochazka;
        // Four days of February, 26 to 29, and 25 of March.
        QCOMPARE(g->RowCount(), 29);
        QCOMPARE(g->Cells(1, 0), QStringLiteral("26.2.2024"));
        QCOMPARE(g->Cells(1, 28), QStringLiteral("25.3.2024"));
        // Rows count from the start of the period and not from the day of the month, so 27
        // February is row 1.
        QCOMPARE(g->Cells(2, 1), QStringLiteral("07:00 - Příchod"));
        // 4 March is row 7 of this period.
        QCOMPARE(g->Cells(2, 7), QStringLiteral("07:02 - Příchod"));
        // The period's record is already rolled back, so the form must place the days by the
        // period it has kept. 4 March stays in row 7.
        f->ZobrazData(Doch_ZpracovanaDochazka);
        QCOMPARE(g->Cells(2, 7), QStringLiteral("06:55   Práce  (08:15)"));
    }

    void missingTablePasses()
    {
        c->Execute(QStringLiteral("ALTER TABLE PuvodniDochazka RENAME TO PuvodniDochazka_"));
        // The exception has to come out of the form's constructor and not be swallowed into an
        // empty grid. failureOf catches it, so the table is renamed back in any case.
        const QString failure = failureOf([&] { attendance(); });
        // Stands before the check, since a failed QVERIFY would return and leave the table renamed
        // for the other slots.
        c->Execute(QStringLiteral("ALTER TABLE PuvodniDochazka_ RENAME TO PuvodniDochazka"));
        QVERIFY(failure != QStringLiteral("none"));
    }
};

// Creates the QApplication that the widgets need. The class is declared in a .cpp file, so its moc
// output has to be included below.
QTEST_MAIN(TestTouchOverview)
#include "tst_touch_overview.moc"
