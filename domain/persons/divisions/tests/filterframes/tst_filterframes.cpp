/*
 * Exercises the frames that filter a browser by period, by person, by a range of days and by a
 * range of moments. A frame loads its state from a configuration container, its widgets store
 * changes there, and the GetSQLFilterText methods build a condition on the column the caller
 * names. Some tests compare this text, while executed() runs it on each engine against rows placed
 * just inside and outside the bounds. Values equal to their default are removed from the
 * container, and the chosen period is not stored at all. The expected values assume that today is
 * 4 March 2026.
 */
#include "FilterFramesFixture.h"

#include "client/FM_FiltrDatumOdDo.h"
#include "client/FM_FiltrObdobi.h"
#include "client/FM_FiltrOsoba.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>

using namespace fftest;

// Makes Engine usable as a column in addEngines() and in QFETCH.
Q_DECLARE_METATYPE(fftest::Engine)

namespace {

// Four periods of the client (the newest without an end) and one of another
// application.
void seedPeriods(Fixture& f)
{
    // The list of periods shows the newest first, so the tests address April as row 0, March as
    // row 1 and February as row 2.
    const QList<std::tuple<QString, QDate, QDate, QString>> periods {
        { "REFEKTA", QDate(2026, 1, 1), QDate(2026, 1, 31), "leden 2026" },
        { "REFEKTA", QDate(2026, 2, 1), QDate(2026, 2, 28), "únor 2026" },
        { "REFEKTA", QDate(2026, 3, 1), QDate(2026, 3, 31), "březen 2026" },
        { "REFEKTA", QDate(2026, 4, 1), QDate(), "duben 2026" },
        { "JINA", QDate(2026, 5, 1), QDate(2026, 5, 31), "květen 2026" },
    };
    // An invalid QDate marks a missing end. It is turned into a null variant of type QDate, not
    // into a variant holding an invalid date.
    for (const auto& [app, first, last, text] : periods)
        f.insert(QStringLiteral("Obdobi"), { "aplikace", "pocatekObdobi", "konecObdobi", "popis", "Uzavreno" },
            { app, first, last.isValid() ? QVariant(last) : QVariant(QMetaType(QMetaType::QDate)), text, 0 });
}

// Persons with birth moments (a date-time column) around the first days of
// March 2026.
void seedMoments(Fixture& f)
{
    // The moments sit on the edges that the filters must get right: the first and last moment of a
    // day, one minute before 8:00 and exactly 8:00. The labels sort in the order of time, so a
    // list ordered by RC reads chronologically.
    const QList<std::pair<QString, QDateTime>> moments {
        { "m0228", at(2026, 2, 28, 23, 0) },
        { "m0302a", at(2026, 3, 2, 0, 0) },
        { "m0302b", at(2026, 3, 2, 7, 59) },
        { "m0302c", at(2026, 3, 2, 8, 0) },
        { "m0303a", at(2026, 3, 3, 12, 0) },
        { "m0303b", at(2026, 3, 3, 18, 0) },
        { "m0303c", at(2026, 3, 3, 23, 59, 59) },
        { "m0304", at(2026, 3, 4, 0, 0) },
    };
    for (const auto& [rc, moment] : moments)
        f.insert(QStringLiteral("Osoba"), { "RC", "Prijmeni", "DatumNarozeni" }, { rc, QStringLiteral("X"), moment });
}

// Returns the labels whose row meets the condition. Osoba may also hold the rows of personList();
// they are inserted without DatumNarozeni and so do not meet a comparison on it.
QStringList momentsOf(Fixture& f, const QString& condition)
{
    return f.column(QStringLiteral("SELECT RC FROM Osoba WHERE %1 ORDER BY RC").arg(condition));
}

void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::SQLite;
    QTest::newRow("Firebird") << Engine::Firebird;
}

// Checks the period frame on stored rows. It needs seedPeriods() and seedMoments() to have run,
// and it reads Rozdeleni without a type condition, so other divisions in the table could spoil the
// expected list.
void periodExecuted(Fixture& f)
{
    f.browser()->activations = 0;
    // Validity intervals as divisions of one type: from DatumVytvoreni
    // to DatumZruseni.
    const QList<std::tuple<QString, QDate, QDate>> intervals {
        { "inside", QDate(2026, 3, 5), QDate(2026, 3, 20) },
        { "acrossFirst", QDate(2026, 2, 15), QDate(2026, 3, 10) },
        { "acrossLast", QDate(2026, 3, 20), QDate(2026, 4, 10) },
        { "endsOnFirst", QDate(2026, 2, 1), QDate(2026, 3, 1) },
        { "startsOnLast", QDate(2026, 3, 31), QDate() },
        { "openBefore", QDate(2020, 1, 1), QDate() },
        { "openAfter", QDate(2026, 4, 1), QDate() },
        { "before", QDate(2026, 1, 1), QDate(2026, 2, 28) },
        { "after", QDate(2026, 4, 1), QDate(2026, 4, 30) },
    };
    for (const auto& [code, from, to] : intervals)
        f.insert(QStringLiteral("Rozdeleni"), { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni", "DatumZruseni" },
            { 7, code, code, from, to.isValid() ? QVariant(to) : QVariant(QMetaType(QMetaType::QDate)) });
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    TFiltrObdobi_Frame frame(f.browser());
    frame.SetCcf(ccf.get(), true);
    // An interval counts when it starts before 1 April and ends on or after 1 March, or has no
    // end. So endsOnFirst (ends 1 March) and startsOnLast (starts 31 March) are in, while before
    // (ends 28 February) and openAfter (starts 1 April) are out.
    QCOMPARE(
        f.column(QStringLiteral("SELECT Kod FROM Rozdeleni WHERE %1 ORDER BY Kod")
                     .arg(frame.GetSQLFilterText(QStringLiteral("DatumVytvoreni"), QStringLiteral("DatumZruseni")))),
        (QStringList { "acrossFirst", "acrossLast", "endsOnFirst", "inside", "openBefore", "startsOnLast" }));
    // The condition compares with the day after the period's end, 1 April, and uses "less than".
    // The literals come from f.day because they depend on the engine.
    QCOMPARE(frame.GetSQLFilterText(QStringLiteral("A"), QStringLiteral("B")),
        QStringLiteral("(A < %1) AND ((B >= %2) OR (B IS NULL))").arg(f.day(2026, 4, 1), f.day(2026, 3, 1)));
    // The whole last day of a date-time column.
    QCOMPARE(momentsOf(f, frame.GetSQLFilterText(QStringLiteral("DatumNarozeni"), QString())),
        (QStringList { "m0302a", "m0302b", "m0302c", "m0303a", "m0303b", "m0303c", "m0304" }));
    // The equality form compares with the first day of the period, 1 March, which a single row of
    // Obdobi has.
    QCOMPARE(f.column(QStringLiteral("SELECT popis FROM Obdobi WHERE %1")
                          .arg(frame.GetSQLFilterText_Equal(QStringLiteral("pocatekObdobi")))),
        QStringList { "březen 2026" });
    // February: up to its last moment.
    frame.DBLCB_Obdobi->SelectRow(2);
    // The bounds are now 1 February and, exclusive, 1 March, so 28 February 23:00 is inside and 2
    // March is not.
    QCOMPARE(momentsOf(f, frame.GetSQLFilterText(QStringLiteral("DatumNarozeni"), QString())), QStringList { "m0228" });
}

// Checks which persons the frame offers and what choosing one does. It has to run while Osoba
// holds only the persons inserted here, because the list without restrictions is compared in full.
void personList(Fixture& f)
{
    // The helpers called by executed() share one browser, so the count starts again at zero and
    // the checks for 1 and 2 below hold.
    f.browser()->activations = 0;
    const QList<std::tuple<QString, QString, QString, int>> persons {
        { "1", "Adamek", "Jan", 1 },
        { "2", "Benes", "Petr", 0 },
        { "3", "Cech", "Josef", 1 },
        { "4", "Dvorak", "Karel", 1 },
        { "5", "Elias", "Tomas", 0 },
        { "6", "Fiala", "Ivan", 1 },
    };
    for (const auto& [rc, surname, name, active] : persons)
        f.insert(QStringLiteral("Osoba"), { "RC", "Prijmeni", "Jmeno", "Titul", "Aktivni" },
            { rc, surname, name, rc == "3" ? QStringLiteral("Ing.") : QString(), active });
    const QVariant open { QMetaType(QMetaType::QDate) };
    // Set against the range from 1 January to 1 February 2026: 11 ended the day before it, 41
    // starts on its closing day and 51 the day before that. Person 2 has two relations, person 6
    // has none.
    const QList<std::tuple<QString, QString, QDate, QVariant>> relations {
        { "1", "11", QDate(2025, 1, 1), QDate(2025, 12, 31) },
        { "2", "21", QDate(2025, 1, 1), QDate(2026, 1, 1) },
        { "2", "22", QDate(2025, 6, 1), open },
        { "3", "31", QDate(2025, 6, 1), open },
        { "4", "41", QDate(2026, 2, 1), open },
        { "5", "51", QDate(2026, 1, 31), QDate(2026, 6, 30) },
    };
    // Supplies a distinct ID, from 1 to 6, for each working relation.
    int id = 0;
    for (const auto& [rc, oc, start, end] : relations)
        f.insert(QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "DatumUkonceni", "ID" },
            { rc, oc, start, end, ++id });

    TGContainerPtr ccf = TGConfigurationContainer::Create();
    TFiltrOsoba_Frame frame(f.browser());
    frame.SetCcf(ccf.get(), true);
    // Creation only prepares the list.
    QVERIFY(!frame.QL_F_Osoba->Active());
    // The first flag limits the list to active persons, the second to persons with a working
    // relation in the range.
    frame.NastavVyberOsob(false, true, EncodeDate(2026, 1, 1), EncodeDate(2026, 2, 1));
    // The closing day is not part of the range: 41 starts on 1 February and person 4 is missing,
    // while 51 from 31 January brings in person 5. Person 2 appears once despite two relations.
    QCOMPARE(Fixture::keys(*frame.QL_F_Osoba, QStringLiteral("RC")), (QStringList { "2", "3", "5" }));
    frame.QL_F_Osoba->Locate(QStringLiteral("RC"), QStringLiteral("3"));
    QCOMPARE(frame.QL_F_Osoba->FieldByName(QStringLiteral("Prijmeni_Jmeno")).AsString(), QStringLiteral("Cech Josef"));
    QCOMPARE(frame.QL_F_Osoba->FieldByName(QStringLiteral("Titul")).AsString(), QStringLiteral("Ing."));
    // Without bounds every person with a working relation.
    frame.NastavVyberOsob(false, true, 0, 0);
    QCOMPARE(Fixture::keys(*frame.QL_F_Osoba, QStringLiteral("RC")), (QStringList { "1", "2", "3", "4", "5" }));
    // Active persons without regard to working relations: person 6 has none and is listed, persons
    // 2 and 5 are inactive and are not.
    frame.NastavVyberOsob(true, false, 0, 0);
    QCOMPARE(Fixture::keys(*frame.QL_F_Osoba, QStringLiteral("RC")), (QStringList { "1", "3", "4", "6" }));
    frame.NastavVyberOsob(false, false, 0, 0);
    QCOMPARE(Fixture::keys(*frame.QL_F_Osoba, QStringLiteral("RC")), (QStringList { "1", "2", "3", "4", "5", "6" }));

    // Choosing a person stores it and filters.
    frame.CB_JenOsoba->click();
    QCOMPARE(f.browser()->activations, 1);
    QCOMPARE(ccf->currentGetBooleanDefault(QStringLiteral("FM_Osoba_JenOsoba"), false), true);
    // The box alone gives no condition as long as no person is chosen, although it has already
    // activated the browser.
    QCOMPARE(frame.GetSQLFilterText(QStringLiteral("RC")), QString());
    // The last NastavVyberOsob left all six persons in the list, sorted by surname, so row 2 is
    // Cech with RC 3.
    frame.DBLCB_Osoba->SelectRow(2);
    QCOMPARE(f.browser()->activations, 2);
    QCOMPARE(ccf->currentGetStringDefault(QStringLiteral("FM_Osoba_RC"), QString()), QStringLiteral("3"));
    QCOMPARE(frame.GetSQLFilterText(QStringLiteral("Osoba.RC")), QStringLiteral("( Osoba.RC = '3')"));
    QCOMPARE(f.column(QStringLiteral("SELECT Prijmeni FROM Osoba WHERE %1")
                          .arg(frame.GetSQLFilterText(QStringLiteral("Osoba.RC")))),
        QStringList { "Cech" });
}

// Loads the frame for days and the frame for moments from one container, so both start from the
// same stored dates. The rows of seedMoments() must be in place.
void dateExecuted(Fixture& f)
{
    f.browser()->activations = 0;
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    ccf->currentSetBoolean(QStringLiteral("FM_Datum_JenDatum"), true, true);
    // The stored start carries a time, 9:30. The frame for days uses its date alone, which is why
    // m0302a at midnight is expected below.
    ccf->currentSetDateTime(QStringLiteral("FM_Datum_DatumOd"), EncodeDateTime(QDate(2026, 3, 2), QTime(9, 30)), true);
    ccf->currentSetDateTime(QStringLiteral("FM_Datum_DatumDo"), EncodeDate(2026, 3, 3), true);
    TFiltrDatumOdDo_Frame dates(f.browser());
    dates.SetCcf(ccf.get(), true);
    QCOMPARE(dates.DTP_DatumOd->date(), QDate(2026, 3, 2));
    // The last day, 3 March, becomes "before 4 March". That keeps 23:59:59 of the 3rd inside and
    // midnight of the 4th outside.
    QCOMPARE(dates.GetSQLFilterText(QStringLiteral("D")),
        QStringLiteral("(D >= %1 AND D < %2)").arg(f.day(2026, 3, 2), f.day(2026, 3, 4)));
    // 18:00 and the last second of the to-day are inside.
    QCOMPARE(momentsOf(f, dates.GetSQLFilterText(QStringLiteral("DatumNarozeni"))),
        (QStringList { "m0302a", "m0302b", "m0302c", "m0303a", "m0303b", "m0303c" }));

    TFiltrDatumCasOdDo_Frame moments(f.browser());
    moments.SetCcf(ccf.get(), true);
    // The times have keys of their own. None is stored here, so the whole-day defaults apply and
    // the 9:30 inside the stored date is ignored.
    QCOMPARE(moments.DTP_CasOd->time(), QTime(0, 0));
    QCOMPARE(moments.DTP_CasDo->time(), QTime(23, 59, 59));
    // Here the upper bound is a moment that belongs to the range, hence "<=" and not the exclusive
    // next day of the other frame.
    QCOMPARE(moments.GetSQLFilterText(QStringLiteral("D")),
        QStringLiteral("(D >= %1 AND D <= %2)")
            .arg(f.module->dateTimeToSQLConst(EncodeDateTime(QDate(2026, 3, 2), QTime(0, 0)), false),
                f.module->dateTimeToSQLConst(EncodeDateTime(QDate(2026, 3, 3), QTime(23, 59, 59)), false)));
    QCOMPARE(momentsOf(f, moments.GetSQLFilterText(QStringLiteral("DatumNarozeni"))),
        (QStringList { "m0302a", "m0302b", "m0302c", "m0303a", "m0303b", "m0303c" }));
    // Its own times, both included.
    moments.DTP_CasOd->setTime(QTime(8, 0));
    // The times belong to the two ends of one continuous range, from 2 March 8:00 to 3 March
    // 12:00. So 7:59 on the 2nd and 18:00 on the 3rd drop out, and both exact bounds stay.
    moments.DTP_CasDo->setTime(QTime(12, 0));
    QCOMPARE(
        momentsOf(f, moments.GetSQLFilterText(QStringLiteral("DatumNarozeni"))), (QStringList { "m0302c", "m0303a" }));
}

} // namespace

// The slots keep nothing in the class: each one creates its own Fixture and frames. The longer
// checks sit in free functions above, so that executed() can run them one after another on one
// database.
class TestFilterFrames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- the period frame

    void period_unchecked()
    {
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        seedPeriods(f);
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        // The restriction to one period is on by default, so turning it off takes an explicitly
        // stored false.
        ccf->currentSetBoolean(QStringLiteral("OmezeniNaJednoObdobiAktivovano"), false, true);
        TFiltrObdobi_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        QVERIFY(!frame.CB_JenObdobi->isChecked());
        QVERIFY(!frame.DBLCB_Obdobi->isEnabled());
        // Zero means that there is no bound. Both ends are zero while the box is off.
        QCOMPARE(frame.PocatekObdobi(), 0.0);
        QCOMPARE(frame.KonecObdobi(), 0.0);
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("D"), QString()), QString());
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("D"), QStringLiteral("E")), QString());
        QCOMPARE(frame.GetSQLFilterText_Equal(QStringLiteral("D")), QString());
    }

    // Follows the selected period into the bounds and the exact condition text for SQLite.
    void period_conditions()
    {
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        seedPeriods(f);
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TFiltrObdobi_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        // A fresh container restricts to the current period.
        QVERIFY(frame.CB_JenObdobi->isChecked());
        QVERIFY(frame.DBLCB_Obdobi->isEnabled());
        QCOMPARE(frame.DBLCB_Obdobi->Text(), QStringLiteral("březen 2026"));
        QCOMPARE(frame.PocatekObdobi(), EncodeDate(2026, 3, 1));
        QCOMPARE(frame.KonecObdobi(), EncodeDate(2026, 3, 31));
        // KonecObdobi is 31 March, but the condition asks for "before 1 April", so a time during
        // the last day still matches.
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("D"), QString()),
            QStringLiteral("(D >= '2026-03-01 00:00:00') AND (D < '2026-04-01 00:00:00')"));
        QCOMPARE(
            frame.GetSQLFilterText_Equal(QStringLiteral("Obdobi")), QStringLiteral("(Obdobi = '2026-03-01 00:00:00')"));
        // Only the client's periods, newest first.
        QCOMPARE(frame.DBLCB_Obdobi->ListCount(), 4);

        // April has no end: its first day alone.
        frame.DBLCB_Obdobi->SelectRow(0);
        QCOMPARE(frame.DBLCB_Obdobi->Text(), QStringLiteral("duben 2026"));
        QCOMPARE(f.browser()->activations, 1);
        QCOMPARE(frame.PocatekObdobi(), EncodeDate(2026, 4, 1));
        // A period without an end reports 0 here. The condition then covers one day, from 1 April
        // to before 2 April, and does not run on without a limit.
        QCOMPARE(frame.KonecObdobi(), 0.0);
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("D"), QString()),
            QStringLiteral("(D >= '2026-04-01 00:00:00') AND (D < '2026-04-02 00:00:00')"));
        // The chosen period is not stored.
        QCOMPARE(ccf->currentCount(), 0);
    }

    void period_box()
    {
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        seedPeriods(f);
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TFiltrObdobi_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        frame.CB_JenObdobi->click();
        // The default passed in is true, so a result of false can come only from the stored entry.
        QCOMPARE(ccf->currentGetBooleanDefault(QStringLiteral("OmezeniNaJednoObdobiAktivovano"), true), false);
        QVERIFY(ccf->currentFindElement(QStringLiteral("OmezeniNaJednoObdobiAktivovano")));
        QVERIFY(!frame.DBLCB_Obdobi->isEnabled());
        QCOMPARE(f.browser()->activations, 1);
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("D"), QString()), QString());
        frame.CB_JenObdobi->click();
        // Back at its default: removed.
        QVERIFY(!ccf->currentFindElement(QStringLiteral("OmezeniNaJednoObdobiAktivovano")));
        QVERIFY(frame.DBLCB_Obdobi->isEnabled());
        QCOMPARE(f.browser()->activations, 2);
    }

    // ---- the conditions executed on each engine, on one database

    void executed_data() { addEngines(); }
    // The order of the steps matters, because the helpers add rows to tables that others read.
    void executed()
    {
        QFETCH(Engine, engine);
        Fixture f;
        // An engine that does not open ends the data row here, without a check.
        if (!f.open(engine))
            return;
        seedPeriods(f);
        personList(f);
        // A failed QCOMPARE inside a helper leaves only that helper. Without this question the
        // test would carry on with the next steps after a failure.
        if (QTest::currentTestFailed())
            return;
        // Has to follow personList(): the moments are rows of Osoba too and would turn up in its
        // list of persons.
        seedMoments(f);
        periodExecuted(f);
        if (QTest::currentTestFailed())
            return;
        dateExecuted(f);
    }

    // ---- the person frame

    void person_conditions()
    {
        // No persons are seeded: the conditions come from the container and the list is never
        // read.
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        ccf->currentSetBoolean(QStringLiteral("FM_Osoba_JenOsoba"), true, true);
        TFiltrOsoba_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        QVERIFY(frame.DBLCB_Osoba->isEnabled());
        // Checked without a person: no condition.
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("RC")), QString());
        // A stored person counts even before the list is read; a quote stays
        // inside the literal.
        ccf->currentSetString(QStringLiteral("FM_Osoba_RC"), QStringLiteral("1' OR '1' = '1"), true);
        // The frame does not follow later changes made directly in the container; the stored RC
        // takes effect with this reload.
        frame.LoadDefaultValues();
        // Each of the four quotes inside the value is doubled, and one pair encloses the whole, so
        // the text remains a single literal.
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("RC")), QStringLiteral("( RC = '1'' OR ''1'' = ''1')"));
        frame.CB_JenOsoba->click();
        QVERIFY(!frame.DBLCB_Osoba->isEnabled());
        QVERIFY(!ccf->currentFindElement(QStringLiteral("FM_Osoba_JenOsoba")));
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("RC")), QString());
        // The one activation comes from the click. Neither SetCcf nor the reload told the browser.
        QCOMPARE(f.browser()->activations, 1);
        // The list's text joins the names with the engine's operator.
        QVERIFY(frame.QL_F_Osoba->SQL().Text().contains(
            QStringLiteral("Osoba.Prijmeni || ' ' || Osoba.Jmeno AS Prijmeni_Jmeno")));
    }

    // ---- the date frames

    void date_frames()
    {
        // Walks one frame through its box, dates and times. The activation counts are cumulative:
        // the box makes 1, the two date changes 2 and 3, the two time changes 4 and 5.
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TFiltrDatumCasOdDo_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        QCOMPARE(frame.DTP_DatumOd->date(), QDate(2026, 3, 4));
        QCOMPARE(frame.DTP_DatumDo->date(), QDate(2026, 3, 4));
        // While the box is off, the labels are disabled together with the date and time fields.
        for (QWidget* w : std::initializer_list<QWidget*> {
                 frame.L_Od, frame.L_Do, frame.DTP_DatumOd, frame.DTP_DatumDo, frame.DTP_CasOd, frame.DTP_CasDo })
            QVERIFY(!w->isEnabled());
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("D")), QString());
        QCOMPARE(f.browser()->activations, 0);

        frame.CB_JenDatum->click();
        QCOMPARE(f.browser()->activations, 1);
        QVERIFY(frame.DTP_CasDo->isEnabled() && frame.L_Od->isEnabled());
        QCOMPARE(ccf->currentGetBooleanDefault(QStringLiteral("FM_Datum_JenDatum"), false), true);

        // A day away from today is stored, today is not.
        frame.DTP_DatumOd->setDate(QDate(2026, 3, 1));
        QCOMPARE(f.browser()->activations, 2);
        QCOMPARE(ccf->currentGetDateTimeDefault(QStringLiteral("FM_Datum_DatumOd"), 0), EncodeDate(2026, 3, 1));
        QVERIFY(!ccf->currentFindElement(QStringLiteral("FM_Datum_DatumDo")));
        // Returning to today removes the key again. This change activates the browser too, which
        // is why the count after the next one is 4.
        frame.DTP_DatumOd->setDate(QDate(2026, 3, 4));
        QVERIFY(!ccf->currentFindElement(QStringLiteral("FM_Datum_DatumOd")));
        // Times likewise against their defaults.
        frame.DTP_CasOd->setTime(QTime(6, 30));
        QCOMPARE(f.browser()->activations, 4);
        // A time is kept as a fraction of a day: 6:30 is 6.5 hours, so 6.5 / 24.
        QCOMPARE(ccf->currentGetDateTimeDefault(QStringLiteral("FM_Datum_CasOd"), 0), 6.5 / 24);
        QVERIFY(!ccf->currentFindElement(QStringLiteral("FM_Datum_CasDo")));
        frame.DTP_CasOd->setTime(QTime(0, 0));
        QVERIFY(!ccf->currentFindElement(QStringLiteral("FM_Datum_CasOd")));

        // The range that stayed on today shows the next day there.
        SetClock([] { return TestNow.addDays(1); });
        // Only the box is left in the container by now; dates and times are back at their
        // defaults. The new frame therefore takes both dates from the moved clock, 5 March, and
        // finds the box checked.
        TFiltrDatumOdDo_Frame next(f.browser());
        next.SetCcf(ccf.get(), true);
        QCOMPARE(next.DTP_DatumOd->date(), QDate(2026, 3, 5));
        QCOMPARE(next.DTP_DatumDo->date(), QDate(2026, 3, 5));
        QVERIFY(next.CB_JenDatum->isChecked() && next.DTP_DatumDo->isEnabled());
        // Loading tells the browser nothing.
        QCOMPARE(f.browser()->activations, 5);
    }

    // ---- every frame without a container

    void missingContainer()
    {
        // Loading without a container must end in an error, whether it is started through SetCcf
        // or by calling LoadDefaultValues directly.
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        TFiltrObdobi_Frame period(f.browser());
        TFiltrOsoba_Frame person(f.browser());
        TFiltrDatumOdDo_Frame dates(f.browser());
        TFiltrDatumCasOdDo_Frame moments(f.browser());
        QCOMPARE(errorOf([&] { period.SetCcf(nullptr, true); }),
            QStringLiteral("Chyba v metodě TFiltrObdobi_Frame.LoadDefaultValues - není přiřazen ccf kontejner!"));
        QCOMPARE(errorOf([&] { person.LoadDefaultValues(); }),
            QStringLiteral("Chyba v metodě TFiltrOsoba_Frame.LoadDefaultValues - není přiřazen ccf kontejner!"));
        QCOMPARE(errorOf([&] { dates.LoadDefaultValues(); }),
            QStringLiteral("Chyba v metodě TFiltrDatumOdDo_Frame.LoadDefaultValues - není přiřazen ccf kontejner!"));
        // The frame for moments reports the same text as the frame for days, including the name
        // TFiltrDatumOdDo_Frame.
        QCOMPARE(errorOf([&] { moments.LoadDefaultValues(); }),
            QStringLiteral("Chyba v metodě TFiltrDatumOdDo_Frame.LoadDefaultValues - není přiřazen ccf kontejner!"));
        // Without loading, a container is only kept.
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        // An empty text from errorOf means that the call raised no error. With false as second
        // argument SetCcf stores the pointer and leaves the loading to a later call.
        QCOMPARE(errorOf([&] { dates.SetCcf(ccf.get(), false); }), QString());
        QCOMPARE(dates.ccf, ccf.get());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the generated moc code follows it at
// the end.
QTEST_MAIN(TestFilterFrames)
#include "tst_filterframes.moc"
