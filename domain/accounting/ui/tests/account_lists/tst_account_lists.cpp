/*
 * Checks the list of account movements and the list of monthly balances, from their filters and
 * stored settings to the display of amounts and their opening from the main window. For each case
 * init() builds a new Program and seeds five movements and four balances. A case then creates a
 * browser with make(), sets its filter controls and compares what ids() or keys() reads with the
 * expected rows. Browsers of one case share the settings container of Program, so a later one sees
 * what an earlier one stored.
 */
#include "../AccountingUiFixture.h"

#include "client/FM_FiltrObdobi.h"
#include "client/FM_FiltrOsoba.h"
#include "client/mainWin.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/accounting/ui/B_PohybNaUctu.h"
#include "domain/accounting/ui/B_UcetStravnikaZaObdobi.h"
#include "domain/persons/F_Osoba.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/FormatFloat.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QtTest>

#include <memory>

using namespace accuitest;

namespace {

// Key of the person whom seed() creates without an employment; movement m5 carries it.
const QString kOrphan = QStringLiteral("9912319999");

} // namespace

// One object serves all the cases, so whatever a case changes has to live in p or be set again by
// seed().
class TestAccountLists : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;
    // IDs of the seeded movements, valid once seed() has run.
    int m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0;

    // Movements: m1 of the prepaid diner at 23:59 today, m2 a deposit at
    // 0:00 tomorrow, m3 of the diner billed afterwards (person type 2), m4
    // of the ended employment in February, m5 of a person without any
    // employment. Balances of March, February and December 2023; the
    // prepaid diner is in access group A.
    void seed()
    {
        TCanteenFixture& f = *p->canteen;
        // This movement and the next enclose the end of the day: the last minute of kToday must
        // pass the "today" condition and midnight after it must not.
        m1 = f.movement(kPrepaid, 1, -60, 1, QDateTime(kToday, QTime(23, 59)));
        m2 = f.movement(kPrepaid, 21, 500, QVariant(), QDateTime(kToday.addDays(1), QTime(0, 0)));
        m3 = f.movement(kBilled, 1, -70, 1, QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
        m4 = f.movement(kEnded, 11, 10, QVariant(), QDateTime(QDate(2024, 2, 10), QTime(12, 0)));
        p->c().Execute(QStringLiteral("UPDATE PracovniPomer SET Zamestnanec = 2 WHERE RC = ?"), { kBilled.RC });
        f.person(kOrphan, QStringLiteral("Bezpracovní"), QStringLiteral("Emil"));
        // An old row without its employment, as imports left them.
        TADOConnection other;
        // The row needs a connection of its own: in SQLite the foreign_keys switch belongs to a
        // connection, so the checks stay as they are on the module's connection.
        other.setConnectionString(f.database().connectionString());
        other.Open();
        other.Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // The row is inserted by hand, so its ID has to be fetched first.
        m5 = f.nextId(QStringLiteral("PohybNaUctu"), QStringLiteral("ID"));
        other.Execute(QStringLiteral("INSERT INTO PohybNaUctu (ID, DatumCasPohybu, TypPohybu, Castka, RC, OsobniCislo, "
                                     "DatumNastupu) VALUES (?, '2024-03-06 10:00:00', 21, 100, ?, '999', "
                                     "'2020-01-01 00:00:00')"),
            { m5, kOrphan });
        other.Close();
        // The expected lists show these four as 101/2024-03, 102/2024-02, 103/2023-12 and
        // 104/2023-12, two of them in the same month so that the year condition has more than one
        // row to find.
        balance(kPrepaid, QDate(2024, 3, 1), 1.005);
        balance(kBilled, QDate(2024, 2, 1), 2.675);
        balance(kEnded, QDate(2023, 12, 1), 0.125);
        balance(kSecondOld, QDate(2023, 12, 1), -0.125);
        f.insert(QStringLiteral("PristupovaSkupinaOsob"), { { "Kod", QStringLiteral("A") }, { "Popis", QStringLiteral("A") } });
        // The membership starts on 1 January 2024 and is given no end; kPrepaid is the one
        // employment put in the group.
        f.insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
            { { "Kod", QStringLiteral("A") }, { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo },
                { "DatumNastupu", kPrepaid.DatumNastupu }, { "PlatnostOd", QDate(2024, 1, 1) } });
    }
    // The period is passed as the first day of its month, and the same total goes into both amount
    // columns.
    void balance(const TEmployment& e, const QDate& period, double total)
    {
        p->canteen->insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu }, { "obdobi", period },
                { "zpusobUctovani", 1 }, { "castka_Celkem", total }, { "castka_AktualniStav", total } });
    }
    template <class T> std::unique_ptr<T> make()
    {
        // The browser has no parent, so the pointer is its sole owner. It has to go before p,
        // whose data module and settings it works with.
        return std::unique_ptr<T>(TAbstractBrowser::Create<T>(nullptr, p->ccf.get(), QString(), nullptr));
    }
    // Applies the filter as the controls stand now and collects the IDs of the rows left. They are
    // sorted, so a literal expected list has to be in ascending order; the cases rely on m1 to m5
    // rising in the order of seeding.
    QList<int> ids(TCSB_PohybNaUctu& b)
    {
        b.activateCurrentFilter();
        QList<int> out;
        TCustomADODataSet* ds = b.mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("ID")).AsInteger();
        std::sort(out.begin(), out.end());
        return out;
    }
    // The counterpart of ids() for balances: a row becomes text such as "102/2024-02", and the
    // list is sorted as text, so expected lists have to be in that order too.
    QStringList keys(TCSB_UcetStravnikaZaObdobi& b)
    {
        b.activateCurrentFilter();
        QStringList out;
        TCustomADODataSet* ds = b.mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("osobniCislo")).AsString() + QLatin1Char('/')
                    + DateOf(ds->FieldByName(QStringLiteral("obdobi")).AsDateTime()).toString(QStringLiteral("yyyy-MM"));
        out.sort();
        return out;
    }
    void chooseJ1(TFiltrRozdeleni_Frame& frame)
    {
        // Setting a control from code is not a click, so each handler is called by hand. The order
        // is that of a user: the box, then the type, then the group.
        frame.CB_QF_JenRozdeleni->setChecked(true);
        frame.CB_QF_JenRozdeleniClick();
        frame.DBLCB_TypRozdeleni->setKeyValue(8);
        frame.DBLCB_TypRozdeleniClick();
        frame.DBLCB_skupina->setKeyValue(QStringLiteral("J1"));
        frame.DBLCB_skupinaClick();
    }
    void noPeriod(TFiltrObdobi_Frame& frame)
    {
        // The movement list starts with the period condition on, which would hide the February row
        // m4, so cases that look at other months call this first.
        frame.CB_JenObdobi->setChecked(false);
        frame.CB_JenObdobiClick();
    }

private slots:
    void init()
    {
        p = std::make_unique<Program>();
        // The registry is global; it is emptied so that nothing from an earlier case remains.
        FrameClassRegistry().clear();
        // Has to come before open(): registration installs the program's own period factory, and
        // open() then puts the fixed one back.
        registerAccountingClasses(FrameClassRegistry());
        if (!p->open())
            QSKIP("no database");
        seed();
    }
    void cleanup()
    {
        // The module goes away before its classes leave the registry.
        p.reset();
        FrameClassRegistry().clear();
    }

    // ---- movements

    void movementConditions_data()
    {
        // The first column lists the conditions to switch on, separated by spaces; the second
        // names the movements that must remain.
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "" << "m1 m2 m3 m4 m5";
        QTest::newRow("person") << "person" << "m1 m2";
        QTest::newRow("movement type") << "type" << "m2 m5";
        // m5 drops out: without an employment it cannot belong to a division.
        QTest::newRow("division") << "division" << "m1 m2 m3 m4";
        // m3 drops out because seed() gave its employment type 2, while m5, which has no
        // employment at all, stays in.
        QTest::newRow("person type") << "persontype" << "m1 m2 m4 m5";
        // m1 at 23:59 is in, m2 one minute later is out.
        QTest::newRow("today") << "today" << "m1";
        // The period is the whole of March, so m2 of tomorrow counts and m4 of February does not.
        QTest::newRow("period") << "period" << "m1 m2 m3 m5";
        // The conditions are joined by "and": of the two movements of the chosen person, m1 is
        // from today but has type 1, and m2 has type 21 but is from tomorrow.
        QTest::newRow("all") << "person type division persontype today" << "";
        // Without the type condition m1 meets all the others.
        QTest::newRow("all but the type") << "person division persontype today" << "m1";
    }
    void movementConditions()
    {
        QFETCH(QString, conditions);
        QFETCH(QString, expected);
        auto b = make<TCSB_PohybNaUctu>();
        // Starts from a list without conditions, so that those named in the data row are the only
        // ones that count.
        noPeriod(*b->FiltrObdobi);
        const QStringList on = conditions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (on.contains(QLatin1String("person"))) {
            // No click handler is called for these boxes; ids() applies the filter after all the
            // controls are set.
            b->CB_Osoba->setChecked(true);
            b->DBLCB_Osoba->setKeyValue(kPrepaid.RC);
        }
        if (on.contains(QLatin1String("type"))) {
            b->CB_TypPohybu->setChecked(true);
            b->DBLCB_TypPohybu->setKeyValue(21);
        }
        if (on.contains(QLatin1String("division")))
            chooseJ1(*b->FiltrRozdeleni);
        if (on.contains(QLatin1String("persontype"))) {
            b->CB_TypOsoby->setChecked(true);
            b->DBLCB_TypOsoby->setKeyValue(1);
        }
        if (on.contains(QLatin1String("today")))
            b->CB_AktualniDen->setChecked(true);
        if (on.contains(QLatin1String("period"))) {
            b->FiltrObdobi->CB_JenObdobi->setChecked(true);
            b->FiltrObdobi->CB_JenObdobiClick();
        }
        const QMap<QString, int> names { { "m1", m1 }, { "m2", m2 }, { "m3", m3 }, { "m4", m4 }, { "m5", m5 } };
        QList<int> want;
        // A name missing from the map gives 0, so a misspelt expectation shows up in the
        // comparison.
        for (const QString& n : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            want << names.value(n);
        std::sort(want.begin(), want.end());
        QCOMPARE(ids(*b), want);
    }

    // Uses click(), which runs the handlers as a user's click does. Switching one box on must
    // clear the other: first m1 alone remains, then the four movements of March.
    void todayAndThePeriodExcludeEachOther()
    {
        auto b = make<TCSB_PohybNaUctu>();
        QVERIFY(b->FiltrObdobi->CB_JenObdobi->isChecked());
        b->CB_AktualniDen->click();
        QVERIFY(b->CB_AktualniDen->isChecked());
        QVERIFY(!b->FiltrObdobi->CB_JenObdobi->isChecked());
        QCOMPARE(ids(*b), QList<int> { m1 });
        b->FiltrObdobi->CB_JenObdobi->click();
        QVERIFY(!b->CB_AktualniDen->isChecked());
        QCOMPARE(ids(*b), (QList<int> { m1, m2, m3, m5 }));
    }

    void settingsAreStoredAndRestored()
    {
        {
            auto b = make<TCSB_PohybNaUctu>();
            b->CB_AktualniDen->click();
            // Stored at once.
            QVERIFY(p->ccf->currentGetBooleanDefault(QStringLiteral("F_AktualniDen"), false));
            b->CB_Osoba->setChecked(true);
            b->DBLCB_Osoba->setKeyValue(kBilled.RC);
            b->CB_TypPohybu->setChecked(true);
            // The box is on but no type is chosen; the second browser below must come up with type
            // 1.
            b->DBLCB_TypPohybu->setKeyValue(QVariant());
            b->CB_TypOsoby->setChecked(true);
            b->DBLCB_TypOsoby->setKeyValue(1);
            // The person is still unsaved at this point. The end of the block destroys the
            // browser, and that writes it, as the next check shows.
            QVERIFY(!p->ccf->currentGetBooleanDefault(QStringLiteral("F_Osoba_Set"), false));
        }
        QVERIFY(p->ccf->currentGetBooleanDefault(QStringLiteral("F_Osoba_Set"), false));
        QCOMPARE(p->ccf->currentGetStringDefault(QStringLiteral("F_Osoba"), QString()), kBilled.RC);
        QVERIFY(p->ccf->currentGetBooleanDefault(QStringLiteral("F_TypPohybu_Set"), false));
        // No chosen type is kept as the default type 1 (the default is not written out).
        QCOMPARE(p->ccf->currentGetIntegerDefault(QStringLiteral("F_TypPohybu"), 1), 1);
        QVERIFY(p->ccf->currentGetBooleanDefault(QStringLiteral("F_TypOsoby_Set"), false));
        // A second browser over the same container has to come up with the stored conditions.
        auto b = make<TCSB_PohybNaUctu>();
        QVERIFY(b->CB_AktualniDen->isChecked());
        QVERIFY(b->CB_Osoba->isChecked());
        QCOMPARE(b->DBLCB_Osoba->KeyValue().toString(), kBilled.RC);
        QVERIFY(b->DBLCB_Osoba->isEnabled());
        QVERIFY(b->CB_TypPohybu->isChecked());
        QCOMPARE(b->DBLCB_TypPohybu->KeyValue().toInt(), 1);
        QVERIFY(b->CB_TypOsoby->isChecked());
    }

    void thePersonListAndThePopUp()
    {
        auto b = make<TCSB_PohybNaUctu>();
        QStringList persons;
        for (b->QL_Osoba->First(); !b->QL_Osoba->Eof(); b->QL_Osoba->Next())
            persons << b->QL_Osoba->FieldByName(QStringLiteral("Prijmeni_Jmeno")).AsString();
        // A person with two employments appears once, and kOrphan, who has a movement but no
        // employment, does not appear.
        QCOMPARE(persons, (QStringList { "Adámek Adam", "Bártová Bára", "Dvořáková Dana" }));
        QCOMPARE(b->windowTitle(), QStringLiteral("Pohyby na účtu"));
        QCOMPARE(b->HelpContext, 17200);
        QVERIFY(!b->A_NewRecord->isEnabled());
        QVERIFY(!b->A_DeleteRecord->isEnabled());
        // The pop-up shows the row's diner.
        noPeriod(*b->FiltrObdobi);
        b->activateCurrentFilter();
        QVERIFY(b->mainDataSet()->Locate(QStringLiteral("ID"), m3));
        QString opened;
        // The answer is set before the action is triggered, because it runs while the dialog is
        // open. If another form came up, opened would stay empty and the comparison would fail.
        p->dialogs->answerDialog([&](QDialog* d) {
            if (auto* form = qobject_cast<TFormMP_Osoba*>(d))
                opened = form->mainDataSet()->FieldByName(QStringLiteral("RC")).AsString();
            return int(mrCancel);
        });
        b->A_ZobrazitKartuStravnika->trigger();
        QCOMPARE(opened, kBilled.RC);
        // On an empty list it opens nothing.
        b->CB_Osoba->setChecked(true);
        // A key that none of the seeded persons has, so the filter leaves no rows.
        b->DBLCB_Osoba->setKeyValue(QStringLiteral("0000000000"));
        b->activateCurrentFilter();
        QVERIFY(b->mainDataSet()->IsEmpty());
        // The number of dialogs shown so far; it must not grow when the action runs without a
        // current row.
        const int before = int(p->dialogs->dialogs.size());
        b->A_ZobrazitKartuStravnika->trigger();
        QCOMPARE(int(p->dialogs->dialogs.size()), before);
    }

    // ---- balances

    void balanceConditions_data()
    {
        // Works like the movement table, but the expected rows are given in the text form and
        // order of keys().
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << "" << QStringList { "101/2024-03", "102/2024-02", "103/2023-12", "104/2023-12" };
        // The year is 2023, which the browser preselects; both December rows belong to it.
        QTest::newRow("year") << "year" << QStringList { "103/2023-12", "104/2023-12" };
        QTest::newRow("period") << "period" << QStringList { "101/2024-03" };
        QTest::newRow("person") << "person" << QStringList { "102/2024-02" };
        // By the whole key: the person's older employment is no member.
        QTest::newRow("division") << "division" << QStringList { "101/2024-03", "102/2024-02", "103/2023-12" };
        // The chosen person has a single balance, in February 2024, so the year 2023 leaves
        // nothing.
        QTest::newRow("all") << "year person division" << QStringList {};
        // Of the two December rows the division keeps 103; the older employment 104 is no member.
        QTest::newRow("year and division") << "year division" << QStringList { "103/2023-12" };
    }
    void balanceConditions()
    {
        QFETCH(QString, conditions);
        QFETCH(QStringList, expected);
        auto b = make<TCSB_UcetStravnikaZaObdobi>();
        noPeriod(*b->FiltrObdobi);
        const QStringList on = conditions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (on.contains(QLatin1String("year"))) {
            b->CB_KalendarniRok->setChecked(true);
            // No year is set by the case: it relies on the preselected one, and this check says so
            // if that changes.
            QCOMPARE(b->DBLCB_KalendarniRok->KeyValue().toInt(), 2023);
        }
        if (on.contains(QLatin1String("period"))) {
            b->FiltrObdobi->CB_JenObdobi->setChecked(true);
            b->FiltrObdobi->CB_JenObdobiClick();
        }
        if (on.contains(QLatin1String("person"))) {
            b->FiltrOsoba->CB_JenOsoba->setChecked(true);
            // The person and period conditions sit in filter frames, whose click handlers are
            // called by hand after each change.
            b->FiltrOsoba->CB_JenOsobaClick();
            b->FiltrOsoba->DBLCB_Osoba->setKeyValue(kBilled.RC);
            b->FiltrOsoba->DBLCB_OsobaClick();
        }
        if (on.contains(QLatin1String("division")))
            chooseJ1(*b->FiltrRozdeleni);
        QCOMPARE(keys(*b), expected);
    }

    // The list offers each year that has a balance once, the newest first. It starts at 2023
    // although kToday is in 2024, and is disabled as long as its box is off. The year and the
    // period exclude each other in both directions.
    void theYearListAndItsExclusions()
    {
        auto b = make<TCSB_UcetStravnikaZaObdobi>();
        QStringList years;
        for (b->QL_KalendarniRok->First(); !b->QL_KalendarniRok->Eof(); b->QL_KalendarniRok->Next())
            years << b->QL_KalendarniRok->FieldByName(QStringLiteral("Rok")).AsString();
        QCOMPARE(years, (QStringList { "2024", "2023" }));
        QCOMPARE(b->DBLCB_KalendarniRok->KeyValue().toInt(), 2023);
        QVERIFY(!b->CB_KalendarniRok->isChecked());
        QVERIFY(!b->DBLCB_KalendarniRok->isEnabled());
        QCOMPARE(b->FiltrObdobi->CB_JenObdobi->text(), QStringLiteral("Období"));
        b->CB_KalendarniRok->click();
        QVERIFY(!b->FiltrObdobi->CB_JenObdobi->isChecked());
        QCOMPARE(keys(*b), (QStringList { "103/2023-12", "104/2023-12" }));
        b->FiltrObdobi->CB_JenObdobi->click();
        QVERIFY(!b->CB_KalendarniRok->isChecked());
        // A click on the year list while the box is off changes nothing.
        b->DBLCB_KalendarniRok->setKeyValue(2024);
        b->DBLCB_KalendarniRokClick();
        // The period condition is still the one in force, so the March row remains although the
        // year list now stands at 2024.
        QCOMPARE(keys(*b), QStringList { "101/2024-03" });
    }

    // With no year to choose, a ticked year box must add no condition to the filter. Both texts
    // looked for would betray one: the comparison itself and the SQLite date function strftime.
    void withoutBalancesTheYearListIsEmpty()
    {
        p->c().Execute(QStringLiteral("DELETE FROM UcetStravnikaZaObdobi"));
        auto b = make<TCSB_UcetStravnikaZaObdobi>();
        QVERIFY(b->QL_KalendarniRok->IsEmpty());
        b->CB_KalendarniRok->setChecked(true);
        QVERIFY(!b->getStaticFilter().contains(QStringLiteral("obdobi) =")));
        QVERIFY(!b->getStaticFilter().contains(QStringLiteral("strftime")));
    }

    void theEditActionOpensThePersonForm()
    {
        auto b = make<TCSB_UcetStravnikaZaObdobi>();
        noPeriod(*b->FiltrObdobi);
        b->activateCurrentFilter();
        // Editing is offered although a new balance cannot be added, because the edit action leads
        // to the diner's own form.
        QVERIFY(b->A_EditRecord->isEnabled());
        QVERIFY(!b->A_NewRecord->isEnabled());
        b->mainDataSet()->First();
        // Read before the form opens, to be compared with the person the form shows.
        const QString rc = b->mainDataSet()->FieldByName(QStringLiteral("rc")).AsString();
        QString opened;
        p->dialogs->answerDialog([&](QDialog* d) {
            if (auto* form = qobject_cast<TFormMP_Osoba*>(d))
                opened = form->mainDataSet()->FieldByName(QStringLiteral("RC")).AsString();
            return int(mrCancel);
        });
        b->editRecord();
        QCOMPARE(opened, rc);
    }

    // ---- the safe form

    void aRestrictedUserSeesOnlyTheGroup()
    {
        // FakeSecurity hands this condition out as the restriction of the group table. Group A
        // holds kPrepaid alone, which leaves the movements m1 and m2 and the March balance.
        p->security->accessGroups = QStringLiteral("PristupovaSkupinaOsob.Kod = 'A'");
        auto m = make<TCSB_PohybNaUctu>();
        noPeriod(*m->FiltrObdobi);
        QCOMPARE(ids(*m), (QList<int> { m1, m2 }));
        auto b = make<TCSB_UcetStravnikaZaObdobi>();
        noPeriod(*b->FiltrObdobi);
        QCOMPARE(keys(*b), QStringList { "101/2024-03" });
        // The same two browsers must show all the rows again, so the restriction has to be read
        // each time the filter is applied, not once at creation.
        p->security->accessGroups.clear();
        QCOMPARE(ids(*m).size(), 5);
        QCOMPARE(keys(*b).size(), 4);
    }

    // ---- amounts

    void amounts_data()
    {
        // The amounts lie on half a cent and must round away from zero. As doubles 1.005 and 2.675
        // are slightly below the half, so rounding the binary value would give 1,00 and 2,67. The
        // value 0.125 is exact, and rounding halves to even would give 0,12.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1.005") << 1.005 << "1,01";
        QTest::newRow("2.675") << 2.675 << "2,68";
        QTest::newRow("0.125") << 0.125 << "0,13";
        QTest::newRow("-0.125") << -0.125 << "-0,13";
        QTest::newRow("1234.5") << 1234.5 << "1 234,50";
        QTest::newRow("0") << 0.0 << "0,00";
    }
    void amounts()
    {
        QFETCH(double, amount);
        QFETCH(QString, shown);
        // Checks the formatting on its own first, with both masks, so that a failure here can be
        // told from one in the browsers' fields below.
        QCOMPARE(FormatFloat(QStringLiteral(",0.00"), amount), shown);
        QCOMPARE(FormatFloat(QStringLiteral(",#0.00"), amount), shown);
        // The amount overwrites a seeded movement and a seeded balance before the browsers are
        // created, so they read the new value.
        p->c().Execute(QStringLiteral("UPDATE PohybNaUctu SET Castka = ? WHERE ID = ?"), { amount, m3 });
        p->c().Execute(QStringLiteral("UPDATE UcetStravnikaZaObdobi SET castka_Celkem = ? WHERE osobniCislo = ?"),
            { amount, kBilled.OsobniCislo });
        auto m = make<TCSB_PohybNaUctu>();
        noPeriod(*m->FiltrObdobi);
        m->activateCurrentFilter();
        QVERIFY(m->mainDataSet()->Locate(QStringLiteral("ID"), m3));
        QCOMPARE(m->mainDataSet()->FieldByName(QStringLiteral("Castka")).DisplayText(), shown);
        auto b = make<TCSB_UcetStravnikaZaObdobi>();
        // Needed here because the changed balance belongs to February, outside the current period.
        noPeriod(*b->FiltrObdobi);
        b->activateCurrentFilter();
        QVERIFY(b->mainDataSet()->Locate(QStringLiteral("osobniCislo"), kBilled.OsobniCislo));
        QCOMPARE(b->mainDataSet()->FieldByName(QStringLiteral("castka_Celkem")).DisplayText(), shown);
    }

    // ---- the main window

    void theMainWindowOpensBoth()
    {
        TMainWindow w;
        // The action's registered name is also the name under which the opened form is looked up
        // below.
        QCOMPARE(w.registeredNameOf(w.A_PohybNaUctu), QStringLiteral("TCSB_PohybNaUctu"));
        QCOMPARE(w.registeredNameOf(w.A_SaldaStravniku), QStringLiteral("TCSB_UcetStravnikaZaObdobi"));
        w.A_PohybNaUctu->trigger();
        // The cast gives null both when no form was opened and when it is of another class, so one
        // check covers both.
        QVERIFY(qobject_cast<TCSB_PohybNaUctu*>(w.findNonModalForm(QStringLiteral("TCSB_PohybNaUctu"), QString())));
        w.A_SaldaStravniku->trigger();
        auto* balances
            = qobject_cast<TCSB_UcetStravnikaZaObdobi*>(w.findNonModalForm(QStringLiteral("TCSB_UcetStravnikaZaObdobi"), QString()));
        QVERIFY(balances);
        QCOMPARE(balances->windowTitle(), QStringLiteral("Měsíční salda strávníků"));
    }

    // Runs only when the variable names a directory; the directory has to exist, as saving fails
    // otherwise.
    void screenshotOfTheMovements()
    {
        const QString target = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        if (target.isEmpty())
            QSKIP("REFEKTA_SCREENSHOT_DIR is not set");
        auto b = make<TCSB_PohybNaUctu>();
        noPeriod(*b->FiltrObdobi);
        b->activateCurrentFilter();
        b->resize(1200, 500);
        b->show();
        // Lets the window handle its pending layout and paint events before it is grabbed.
        QCoreApplication::processEvents();
        QVERIFY(b->grab().save(target + QStringLiteral("/account_movements.png")));
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAccountLists)
#include "tst_account_lists.moc"
