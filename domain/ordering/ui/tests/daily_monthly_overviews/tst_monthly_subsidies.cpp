// The monthly subsidies: the claims of every employment by period, person
// and division, their person list, and deletion guarded by closed periods.

#include "domain/ordering/ui/tests/OrderingUiFixture.h"

#include "client/FM_FiltrObdobi.h"
#include "client/core/RefektaPeriod.h"
#include "database/DBPlatform.h"
#include "domain/ordering/ui/B_MesicniDotace.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "foundation/ClockSeam.h"
#include "platform/ui/DBCtrls.h"

#include <QAction>
#include <QCheckBox>
#include <QtTest>

#include <memory>

using namespace orderinguitest;
using TMonthly = TMesicniDotaceBrowser;

namespace {

// Claims: the seeded March claim of Adámek, and January and February ones
// of Bártová and of Cibulka (ended 15 February). A person "Ernst" has no
// employment.
void seedClaims(TCanteenFixture& c)
{
    // A claim belongs to one employment, given by RC, personal number and starting date, and to
    // one period, given by the first day of its month. The count goes in as both the current and
    // the original value.
    auto claim = [&c](const TEmployment& e, const QDate& period, int count) {
        c.insert(QStringLiteral("MesicniDotace"),
            { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                { "obdobi", period }, { "Pocet", count }, { "Pocet_Puvodni", count }, { "PouzitUpravenyNarok", 0 } });
    };
    // With Adámek's seeded claim these three make four rows, the total that later checks count on.
    claim(kBilled, QDate(2024, 1, 1), 21);
    claim(kBilled, QDate(2024, 2, 1), 19);
    claim(kEnded, QDate(2024, 2, 1), 10);
    // Without an employment Ernst must stay out of the person list, which shows that the list does
    // not simply take every person.
    c.person(QStringLiteral("9001019999"), QStringLiteral("Ernst"), QStringLiteral("Emil"));
    // Cibulka also belongs to the canteen J2.
    c.membership(kEnded, 8, QStringLiteral("J2"), kEnded.DatumNastupu);
}

// The current accounting period: March 2024.
class MarchPeriod : public IRefektaPeriod {
public:
    // The connection is borrowed, not owned; it has to be set and alive whenever the SQL constants
    // are asked for.
    explicit MarchPeriod(TADOConnection* c)
        : m_connection(c)
    {
    }
    void setConnection(TADOConnection* c) override { m_connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    // Reported as loaded from the start, so the empty load method above is enough.
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDate(2024, 3, 1); }
    TDateTime lastDay() const override { return EncodeDate(2024, 3, 31); }
    QString description() const override { return QStringLiteral("březen 2024"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // The constant is written by the connection's own rules, so the test does not fix one
    // database's date format.
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, lastDay()); }
    // False means that no other period was picked; the current one stays March.
    bool selectPeriod(bool) override { return false; }

private:
    TADOConnection* m_connection = nullptr;
};

bool openWithPeriod(Fixture& f)
{
    if (!f.open(seedClaims))
        return false;
    // The period needs the module's connection, so it is set only after the fixture has opened,
    // and before a form is made. The module owns it from then on.
    f.module->period = std::make_unique<MarchPeriod>(f.module->Connection.get());
    return true;
}

// Holds the clock at 9:00 of one day for as long as it lives. Being an object, it also resets the
// clock when a failed check leaves the case early. Declared before the fixture, it is destroyed
// after it.
struct Today {
    explicit Today(const QDate& d)
    {
        // The day is captured by value, because the function is called long after the
        // constructor's argument has gone.
        SetClockForTests([d] { return EncodeDateTime(d, QTime(9, 0)); });
    }
    ~Today() { SetClockForTests({}); }
};

std::unique_ptr<TMonthly> openMonthly(Fixture& f)
{
    // The form is made by its registered name, as the daily overview's tests do it; an unknown
    // name gives an empty pointer, which the callers check.
    TNonModalFormFactory factory = f.registry.nonModalFormFactory(QStringLiteral("TMesicniDotaceBrowser"));
    if (!factory)
        return {};
    std::unique_ptr<TMonthly> m(qobject_cast<TMonthly*>(factory(nullptr, f.ccf.get(), QString(), nullptr)));
    if (m) {
        m->resize(1100, 600);
        m->show();
    }
    return m;
}

// The rows as "surname|period month|count".
QStringList rows(TMonthly& m)
{
    QStringList out;
    TCustomADODataSet* ds = m.mainDataSet();
    // Reading moves the data set's cursor to the end, so a test that needs a certain row has to
    // locate it afterwards.
    ds->First();
    while (!ds->Eof()) {
        out << QStringLiteral("%1|%2|%3")
                   .arg(ds->FieldByName(QStringLiteral("prijmeni")).AsString())
                   .arg(DateOf(ds->FieldByName(QStringLiteral("obdobi")).AsDateTime()).month())
                   .arg(ds->FieldByName(QStringLiteral("Pocet")).AsInteger());
        ds->Next();
    }
    // Sorted here, so the comparisons do not depend on the browser's own order: "Bártová|1|21"
    // comes before "Bártová|2|19".
    out.sort();
    return out;
}

QStringList persons(TMonthly& m)
{
    QStringList out;
    TADOQuery* q = m.QL_Osoba.get();
    // Not sorted, unlike the claims: the order of the person list is part of what is compared.
    q->First();
    while (!q->Eof()) {
        out << q->FieldByName(QStringLiteral("Prijmeni_Jmeno")).AsString();
        q->Next();
    }
    return out;
}

void choosePeriod(TMonthly& m, bool only, const QDate& first)
{
    m.FiltrObdobi->CB_JenObdobi->setChecked(only);
    // setChecked does not emit clicked, so the user's click is completed by hand.
    Q_EMIT m.FiltrObdobi->CB_JenObdobi->clicked(only);
    // An invalid date leaves the chosen period as it was and changes only the switch.
    if (first.isValid()) {
        // The key is the first day of the month, the same form in which the claims store their
        // period.
        m.FiltrObdobi->DBLCB_Obdobi->setKeyValue(QDateTimeFromDateTime(EncodeDate(first.year(), first.month(), 1)));
        Q_EMIT m.FiltrObdobi->DBLCB_Obdobi->Click();
    }
}

void choosePerson(TMonthly& m, bool only, const QString& rc)
{
    // An empty RC becomes a null key, that is, no person chosen.
    m.DBLCB_Osoba->setKeyValue(rc.isEmpty() ? QVariant() : QVariant(rc));
    Q_EMIT m.DBLCB_Osoba->Click();
    // The person is set before the switch, so the filter already has its value when it is turned
    // on.
    m.CB_Osoba->setChecked(only);
    Q_EMIT m.CB_Osoba->clicked(only);
}

} // namespace

// Opens the monthly subsidies browser over four claims in three months and narrows them by period,
// person and division. The helpers set a control and emit its signal, then the rows are read back
// as sorted text. The deletion case relies on January being closed and February open.
class TestMonthlySubsidies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thePersonListAndThePeriod()
    {
        Today today(QDate(2024, 3, 4));
        Fixture f;
        if (!openWithPeriod(f))
            return;
        auto m = openMonthly(f);
        QVERIFY(m);
        QCOMPARE(m->HelpContext, 16900);
        // Switched off explicitly, so the full lists do not depend on how the form opens.
        choosePeriod(*m, false, {});
        // Every person with an employment; Ernst has none.
        QCOMPARE(persons(*m),
            QStringList({ QStringLiteral("Adámek Adam"), QStringLiteral("Bártová Bára"),
                QStringLiteral("Cibulka Cyril"), QStringLiteral("Dvořáková Dana") }));
        QCOMPARE(rows(*m),
            QStringList({ QStringLiteral("Adámek|3|20"), QStringLiteral("Bártová|1|21"), QStringLiteral("Bártová|2|19"),
                QStringLiteral("Cibulka|2|10") }));
        // While off, the period leaves no condition behind in the filter, not even one that would
        // match every row.
        QVERIFY(!m->getStaticFilter().contains(QStringLiteral("Obdobi")));
        // March: Cibulka ended in February; the open ends count.
        choosePeriod(*m, true, QDate(2024, 3, 1));
        QCOMPARE(persons(*m),
            QStringList(
                { QStringLiteral("Adámek Adam"), QStringLiteral("Bártová Bára"), QStringLiteral("Dvořáková Dana") }));
        QCOMPARE(rows(*m), QStringList({ QStringLiteral("Adámek|3|20") }));
        choosePeriod(*m, true, QDate(2024, 2, 1));
        // An employment counts if it touches the month at all: Cibulka's ended on 15 February, so
        // he is listed for February but not for March.
        QCOMPARE(persons(*m).size(), 4);
        QCOMPARE(rows(*m), QStringList({ QStringLiteral("Bártová|2|19"), QStringLiteral("Cibulka|2|10") }));

        // A person and the period together; then the person alone.
        choosePerson(*m, true, kEnded.RC);
        QCOMPARE(rows(*m), QStringList({ QStringLiteral("Cibulka|2|10") }));
        // March leaves Cibulka out of the list; the stored RC keeps filtering.
        choosePeriod(*m, true, QDate(2024, 3, 1));
        QVERIFY(!persons(*m).contains(QStringLiteral("Cibulka Cyril")));
        // His only claim is from February, so the person and the March period together leave
        // nothing.
        QCOMPARE(rows(*m), QStringList());
        choosePeriod(*m, false, {});
        // The claim returns without the person being chosen again, which shows that the filter
        // kept his RC while the list did not offer him.
        QCOMPARE(rows(*m), QStringList({ QStringLiteral("Cibulka|2|10") }));
        choosePerson(*m, false, kEnded.RC);
        // With the switch off, the chosen person no longer restricts the rows.
        QCOMPARE(rows(*m).size(), 4);
        // The division frame has the chosen period and adds nothing while off.
        QVERIFY(!m->FiltrRozdeleni->CB_QF_JenRozdeleni->isChecked());
    }

    // Division, person and period alone and together, on one list.
    void theFilterAsATable()
    {
        // Each line holds the three switches and the rows expected, joined by spaces; an empty
        // text means no rows. The last line is empty because J2 holds only Cibulka while the
        // chosen person is Bártová.
        const struct {
            bool division, person, period;
            const char* expected;
        } cases[] = { { false, false, false, "Adámek|3|20 Bártová|1|21 Bártová|2|19 Cibulka|2|10" },
            { true, false, false, "Cibulka|2|10" }, { false, true, false, "Bártová|1|21 Bártová|2|19" },
            { false, false, true, "Bártová|2|19 Cibulka|2|10" }, { true, false, true, "Cibulka|2|10" },
            { false, true, true, "Bártová|2|19" }, { true, true, true, "" } };
        Today today(QDate(2024, 3, 4));
        Fixture f;
        if (!openWithPeriod(f))
            return;
        auto m = openMonthly(f);
        QVERIFY(m);
        TFiltrRozdeleni_Frame* d = m->FiltrRozdeleni;
        // The frame is set up once, with type 8 and group J2. Its handlers are called by hand,
        // since setting a value in code is not a click. The loop later turns only the switch, and
        // the choice stays.
        d->CB_QF_JenRozdeleni->setChecked(true);
        d->CB_QF_JenRozdeleniClick();
        d->DBLCB_TypRozdeleni->setKeyValue(8);
        d->DBLCB_TypRozdeleniClick();
        d->DBLCB_skupina->setKeyValue(QStringLiteral("J2"));
        d->DBLCB_skupinaClick();
        for (const auto& c : cases) {
            // February is the period tested, as it is the one month with claims of two people, so
            // each of the other filters can still take one away.
            choosePeriod(*m, c.period, c.period ? QDate(2024, 2, 1) : QDate());
            // Bártová is chosen on every pass, even with the switch off, so an ignored switch
            // would show in the rows.
            choosePerson(*m, c.person, kBilled.RC);
            d->CB_QF_JenRozdeleni->setChecked(c.division);
            d->CB_QF_JenRozdeleniClick();
            // For example, division and period without the person leave "Cibulka|2|10", as
            // Bártová's February claim is outside J2.
            QCOMPARE(rows(*m).join(QLatin1Char(' ')), QString::fromUtf8(c.expected));
        }
    }

    void deletingAClaim()
    {
        Today today(QDate(2024, 3, 4));
        Fixture f;
        if (!openWithPeriod(f))
            return;
        auto m = openMonthly(f);
        QVERIFY(m);
        choosePeriod(*m, false, {});
        TCustomADODataSet* ds = m->mainDataSet();
        // Claims can only be deleted here; adding, copying and editing are all disabled.
        QVERIFY(!m->A_NewRecord->isEnabled());
        QVERIFY(!m->A_NewRecordFromCopy->isEnabled());
        QVERIFY(!m->A_EditRecord->isEnabled());
        // January is closed: refused before the question, the row stays.
        QVERIFY(ds->Locate(QStringLiteral("obdobi"), QDateTimeFromDateTime(EncodeDate(2024, 1, 1))));
        QCOMPARE(
            failureOf([&] { m->deleteRecord(); }), QStringLiteral("Nelze provádět změny! Období je již uzavřené!"));
        // No answer was queued for this attempt, and all four claims are still there.
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM MesicniDotace")), QStringLiteral("4"));
        // February is open: the question, then the row goes.
        QVERIFY(ds->Locate(
            QStringLiteral("RC;obdobi"), QVariantList { kEnded.RC, QDateTimeFromDateTime(EncodeDate(2024, 2, 1)) }));
        f.dialogs->answerMessage(mrYes);
        QCOMPARE(failureOf([&] { m->deleteRecord(); }), QStringLiteral("none"));
        // No answer left over proves that the question was really asked and the row did not go
        // silently.
        QCOMPARE(f.dialogs->pendingAnswers(), 0);
        // Cibulka had just this one claim, so nothing remains under his RC.
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM MesicniDotace WHERE RC = '%1'").arg(kEnded.RC)),
            QStringLiteral("0"));
        // The resync reads a row again with the names.
        QVERIFY(ds->Locate(QStringLiteral("Pocet"), 19));
        // The surname is changed by a separate statement, behind the open data set, which still
        // holds the old one.
        f.data().Execute(QStringLiteral("UPDATE Osoba SET Prijmeni = 'Nová' WHERE RC = '%1'").arg(kBilled.RC));
        ds->Resync();
        QCOMPARE(ds->FieldByName(QStringLiteral("prijmeni")).AsString(), QStringLiteral("Nová"));
        // The unchanged count shows that the cursor stayed on the same claim while its row was
        // read again.
        QCOMPARE(ds->FieldByName(QStringLiteral("Pocet")).AsInteger(), 19);
    }

    void theMainWindowFindsTheBrowser()
    {
        Fixture f;
        // Neither claims nor a period are needed, as only the registration is looked up and no
        // form is made.
        if (!f.open({}))
            return;
        QVERIFY(f.registry.nonModalFormFactory(QStringLiteral("TMesicniDotaceBrowser")));
    }
};

QTEST_MAIN(TestMonthlySubsidies)
#include "tst_monthly_subsidies.moc"
