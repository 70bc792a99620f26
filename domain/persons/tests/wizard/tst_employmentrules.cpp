/*
 * Tests the rules around the end date of an employment: which membership, medium and calendar rows
 * follow a new date, and that this cascade and the post of the relation succeed or fail together.
 * It also covers the personal number, the media and canteens offered for an entry day, and some
 * display helpers. TRulesTest holds the tests that run on both SQLite and Firebird, through one
 * subclass for each. The database is built once per engine in initTestCase, so a test that changes
 * it must restore it, by a rollback or by scope guards.
 */
#include "domain/persons/OsobaPruvodceDotazy.h"
#include "domain/persons/RefektaGuiUtils.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace refektatest;

namespace {

// The relation whose end date the tests change. It shares its RC with kEarlier and its entry date
// with kOther, so neither value alone is enough to find its rows.
const TEmployment kE { QStringLiteral("9101010000"), QStringLiteral("910"), QDate(2024, 1, 1) };
// The same person's earlier relation, and another person: their rows must
// never follow kE's end date.
const TEmployment kEarlier { QStringLiteral("9101010000"), QStringLiteral("909"), QDate(2020, 1, 1) };
const TEmployment kOther { QStringLiteral("9202020000"), QStringLiteral("920"), QDate(2024, 1, 1) };

// The year is fixed at 2024, a leap year, so d(2, 29) is a valid date.
QDate d(int month, int day)
{
    return QDate(2024, month, day);
}
// An invalid date becomes 0, which stands for "no end date" in the calls below. The case tables
// can therefore write {} for an open end.
TDateTime t(const QDate& date)
{
    return date.isValid() ? EncodeDateTime(date) : 0;
}

// Chooses the table a row goes to in insertRow and is read from in endOf. A failing case prints it
// as a number from 0 to 2.
enum TTable { Membership, Medium, Calendar };

// One row of kE (or of another relation) before the change and what its
// end must be afterwards.
struct TRowCase {
    // Table, type, code and owner together identify a row when its end is read back, so they must
    // not repeat within one case.
    TTable table;
    int type; // membership type; for media and calendars unused
    const char* code;
    // An invalid to or expected date means an open end. Rows that must stay as they are repeat the
    // same date in both.
    QDate from, to, expected;
    // Most rows belong to kE; the others name their owner to show that the cascade leaves them
    // alone.
    const TEmployment* owner = &kE;
};

// One change of the end date with the rows it meets. The same fields describe ending (oldEnd
// empty), reopening (newEnd empty) and moving from one date to another.
struct TCascadeCase {
    const char* name;
    QDate oldEnd, newEnd;
    // Passed on to the cascade in this order. A table whose switch is off keeps its rows, as the
    // case with every switch off shows.
    bool memberships, calendars, media;
    // Calendars follow only when KORVA or HOLVA is registered. With neither, row C1 stays open
    // although the calendar switch is on.
    const char* registered; // application registered beside REFEKTA, or null
    std::vector<TRowCase> rows;
    // The message does not depend on rows having changed: it also comes when there are none. It is
    // left out when both dates are equal, when every switch is off, or when calendars alone are
    // asked for without their applications.
    bool message;
};

// Types: 20 forbids duplicates, 21 forbids gaps, 22 neither; -1 work places.
const std::vector<TCascadeCase>& kCascadeCases()
{
    // Built on the first call and kept, so indexes and name pointers stay valid. Example for the
    // first case, ending on 31 March: 22 A open since 1 January and 20 A starting on 31 March both
    // get that end; 22 B starting on 1 April stays open, 21 A keeps its earlier 15 February, and
    // work place W is left alone. In the reopening case 20 A stays closed because 20 B continues
    // from 1 April, while 22 A opens again because its type allows duplicates.
    static const std::vector<TCascadeCase> cases = {
        { "ending on 31 March", {}, d(3, 31), true, false, false, nullptr,
            { { Membership, 22, "A", d(1, 1), {}, d(3, 31) }, { Membership, 20, "A", d(3, 31), {}, d(3, 31) },
                { Membership, 22, "B", d(4, 1), {}, {} }, { Membership, 21, "A", d(1, 1), d(2, 15), d(2, 15) },
                { Membership, -1, "W", d(1, 1), {}, {} }, { Membership, 22, "A", d(1, 1), {}, {}, &kEarlier },
                { Membership, 22, "A", d(1, 1), {}, {}, &kOther } },
            true },
        { "reopening blocked by a continuing no-duplicate membership", d(3, 31), {}, true, false, false, nullptr,
            { { Membership, 20, "A", d(1, 1), d(3, 31), d(3, 31) }, { Membership, 20, "B", d(4, 1), {}, {} },
                { Membership, 22, "A", d(1, 1), d(3, 31), {} }, { Membership, 22, "B", d(4, 1), {}, {} },
                { Membership, 21, "A", d(1, 1), d(3, 31), {} }, { Membership, -1, "W", d(1, 1), d(3, 31), d(3, 31) },
                { Membership, 22, "A", d(1, 1), d(3, 31), d(3, 31), &kOther } },
            true },
        { "reopening of a no-duplicate type that ended", d(3, 31), {}, true, false, false, nullptr,
            { { Membership, 20, "A", d(1, 1), d(3, 31), {} }, { Membership, 20, "B", d(1, 1), d(2, 28), d(2, 28) } },
            true },
        { "moving later blocked by a start between the dates", d(3, 31), d(6, 30), true, false, false, nullptr,
            { { Membership, 20, "A", d(1, 1), d(3, 31), d(3, 31) },
                { Membership, 20, "B", d(5, 1), d(5, 31), d(5, 31) },
                { Membership, 22, "A", d(1, 1), d(3, 31), d(6, 30) },
                { Membership, 22, "B", d(5, 1), d(5, 31), d(5, 31) },
                { Membership, 21, "A", d(1, 1), d(3, 31), d(6, 30) } },
            true },
        { "moving later blocked by a start after the new date", d(3, 31), d(4, 30), true, false, false, nullptr,
            { { Membership, 22, "A", d(1, 1), d(3, 31), d(3, 31) }, { Membership, 22, "B", d(5, 1), {}, {} },
                { Membership, 21, "A", d(1, 1), d(3, 31), d(4, 30) } },
            true },
        { "moving earlier blocked by the row's own start", d(3, 31), d(2, 29), true, false, false, nullptr,
            { { Membership, 22, "A", d(3, 1), d(3, 31), d(3, 31) },
                { Membership, 20, "A", d(1, 1), d(3, 31), d(2, 29) },
                { Membership, 21, "A", d(1, 1), d(3, 31), d(3, 31) }, { Membership, 21, "B", d(4, 1), {}, {} } },
            true },
        { "two media ending on the old date move together", d(3, 31), d(6, 30), false, false, true, nullptr,
            { { Medium, 0, "K1", d(1, 1), d(3, 31), d(6, 30) }, { Medium, 0, "K2", d(2, 1), d(3, 31), d(6, 30) },
                { Medium, 0, "K3", d(1, 1), d(2, 1), d(2, 1) } },
            true },
        { "a medium assigned between the dates stops both", d(3, 31), d(6, 30), false, false, true, nullptr,
            { { Medium, 0, "K1", d(1, 1), d(3, 31), d(3, 31) }, { Medium, 0, "K2", d(2, 1), d(3, 31), d(3, 31) },
                { Medium, 0, "K3", d(4, 15), d(4, 20), d(4, 20) } },
            true },
        { "moving earlier, a medium assigned after the old date stops both", d(3, 31), d(2, 29), false, false, true,
            nullptr,
            { { Medium, 0, "K1", d(1, 1), d(3, 31), d(3, 31) }, { Medium, 0, "K2", d(2, 1), d(3, 31), d(3, 31) },
                { Medium, 0, "K3", d(8, 1), {}, {} } },
            true },
        { "moving earlier, both media move", d(3, 31), d(2, 29), false, false, true, nullptr,
            { { Medium, 0, "K1", d(1, 1), d(3, 31), d(2, 29) }, { Medium, 0, "K2", d(2, 1), d(3, 31), d(2, 29) } },
            true },
        { "reopening two media", d(3, 31), {}, false, false, true, nullptr,
            { { Medium, 0, "K1", d(1, 1), d(3, 31), {} }, { Medium, 0, "K2", d(2, 1), d(3, 31), {} } }, true },
        { "reopening media blocked by a continuing one", d(3, 31), {}, false, false, true, nullptr,
            { { Medium, 0, "K1", d(1, 1), d(3, 31), d(3, 31) }, { Medium, 0, "K2", d(4, 1), {}, {} } }, true },
        { "ending media", {}, d(3, 31), false, false, true, nullptr,
            { { Medium, 0, "K1", d(1, 1), {}, d(3, 31) }, { Medium, 0, "K2", d(4, 1), {}, {} },
                { Medium, 0, "K3", d(1, 1), {}, {}, &kOther } },
            true },
        { "calendars with KORVA", {}, d(3, 31), false, true, false, "KORVA",
            { { Calendar, 0, "C1", d(1, 1), {}, d(3, 31) }, { Calendar, 0, "C2", d(4, 1), {}, {} } }, true },
        { "calendars with HOLVA", d(3, 31), d(5, 31), false, true, false, "HOLVA",
            { { Calendar, 0, "C1", d(1, 1), d(3, 31), d(5, 31) } }, true },
        { "calendars without the applications", {}, d(3, 31), false, true, false, nullptr,
            { { Calendar, 0, "C1", d(1, 1), {}, {} } }, false },
        { "every switch off", {}, d(3, 31), false, false, false, "KORVA",
            { { Membership, 22, "A", d(1, 1), {}, {} }, { Medium, 0, "K1", d(1, 1), {}, {} },
                { Calendar, 0, "C1", d(1, 1), {}, {} } },
            false },
        { "the same end date", d(3, 31), d(3, 31), true, true, true, "KORVA",
            { { Membership, 22, "A", d(1, 1), d(3, 31), d(3, 31) }, { Medium, 0, "K1", d(1, 1), d(3, 31), d(3, 31) } },
            false },
        { "ending with no rows still tells", {}, d(3, 31), true, false, false, nullptr, {}, true },
    };
    return cases;
}

// Qt Test also runs the private slots a class inherits, so each test written here runs once for
// every subclass. The subclass only chooses the engine.
class TRulesTest : public QObject {
    Q_OBJECT

public:
    explicit TRulesTest(Engine engine)
        : m_engine(engine)
    {
    }

protected:
    Engine m_engine;
    // Owns the database that c points into.
    std::unique_ptr<TCanteenFixture> m_f;
    // Null when the engine's database could not be made and again after cleanup, so a test that
    // needs the database checks it first.
    TADOConnection* c = nullptr;
    // Shared with the application's dialog service: tests queue answers here and read back the
    // messages shown.
    std::shared_ptr<TScriptedDialogService> dialogs;

    // Writes the row as it is before the change. The expected date is not used here.
    void insertRow(const TRowCase& r)
    {
        const TEmployment& e = *r.owner;
        // An open end is stored as null, not as a date of its own.
        const QVariant to = r.to.isValid() ? QVariant(r.to) : QVariant();
        switch (r.table) {
        case Membership:
            // The code is put together as in initTestCase: type 20 with code A gives D20A, which
            // must exist in Rozdeleni.
            m_f->membership(e, r.type, QStringLiteral("D%1%2").arg(r.type).arg(QLatin1String(r.code)), r.from, to);
            break;
        case Medium:
            // Media are assigned and returned at a point in time, so the dates go in as midnight,
            // unlike the plain dates of the other two tables.
            m_f->insert(QStringLiteral("PrirazeniKarty"),
                { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                    { "KodKarty", QLatin1String(r.code) }, { "DatumPrideleni", QDateTime(r.from, QTime(0, 0)) },
                    { "DatumVraceni", r.to.isValid() ? QVariant(QDateTime(r.to, QTime(0, 0))) : QVariant() } });
            break;
        case Calendar:
            m_f->insert(QStringLiteral("PrirazeniKalendare"),
                { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                    { "KodKalendare", QLatin1String(r.code) }, { "PlatnostOd", r.from }, { "PlatnostDo", to } });
            break;
        }
    }
    // Reads the end the row has now. An open end gives an invalid date, while a row that has
    // vanished gives 1 January of year 1, so a deleted row can never pass for an open one.
    QDate endOf(const TRowCase& r)
    {
        const TEmployment& e = *r.owner;
        TADOQuery q;
        q.setConnection(c);
        QString sql;
        switch (r.table) {
        case Membership:
            sql = QStringLiteral("select PlatnostDo from RozdeleniOsob where RC = :RC and OsobniCislo = :OC and "
                                 "KodTypuRozdeleni = %1 and Rozdeleni = '%2'")
                      .arg(r.type)
                      .arg(QStringLiteral("D%1%2").arg(r.type).arg(QLatin1String(r.code)));
            break;
        case Medium:
            sql = QStringLiteral("select DatumVraceni from PrirazeniKarty where RC = :RC and OsobniCislo = :OC and "
                                 "KodKarty = '%1'")
                      .arg(QLatin1String(r.code));
            break;
        case Calendar:
            sql = QStringLiteral("select PlatnostDo from PrirazeniKalendare where RC = :RC and OsobniCislo = :OC "
                                 "and KodKalendare = '%1'")
                      .arg(QLatin1String(r.code));
            break;
        }
        q.SQL().setText(sql);
        // RC and number are enough here without the entry date, since kE and kEarlier have
        // different numbers.
        q.Parameters().ParamByName(QStringLiteral("RC")).Value = e.RC;
        q.Parameters().ParamByName(QStringLiteral("OC")).Value = e.OsobniCislo;
        q.Open();
        if (q.Eof())
            return QDate(1, 1, 1);
        TField* f = q.Fields().Fields(0);
        if (f->IsNull())
            return {};
        QDate date;
        QTime time;
        // Media carry a time, so only the date part is kept for the comparison.
        DecodeDateTime(f->AsDateTime(), date, time);
        return date;
    }
    // Reads the stored end of kE, not the value in an edited dataset. It relies on the row created
    // in initTestCase and so does not test for an empty result.
    QVariant endOfRelation()
    {
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("select DatumUkonceni from PracovniPomer where RC = :RC and OsobniCislo = :OC"));
        q.Parameters().ParamByName(QStringLiteral("RC")).Value = kE.RC;
        q.Parameters().ParamByName(QStringLiteral("OC")).Value = kE.OsobniCislo;
        q.Open();
        return q.Fields().Fields(0)->IsNull() ? QVariant() : QVariant(q.Fields().Fields(0)->AsDateTime());
    }
    // F1 free; F2 held by kOther until 1 June; F3 blocked; F4 discarded on
    // 15 May; JN a canteen created on 15 May.
    void offerRows()
    {
        // Adds rows that would remain for the next test, so both callers open a transaction first
        // and roll it back. The ids 101 to 104 are set by hand.
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("F1") }, { "ID", 101 }, { "OznaceniMedia", QStringLiteral("F1") } });
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("F2") }, { "ID", 102 }, { "OznaceniMedia", QStringLiteral("F2") } });
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("F3") }, { "ID", 103 }, { "OznaceniMedia", QStringLiteral("F3") },
                { "Blokovana", 1 } });
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("F4") }, { "ID", 104 }, { "OznaceniMedia", QStringLiteral("F4") },
                { "DatumVyrazeni", d(5, 15) } });
        // Ends on 1 June and not in an open assignment, so that one medium can be tested as held
        // before that day and as free on it.
        m_f->insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", kOther.RC }, { "OsobniCislo", kOther.OsobniCislo }, { "DatumNastupu", kOther.DatumNastupu },
                { "KodKarty", QStringLiteral("F2") }, { "DatumPrideleni", QDateTime(d(1, 1), QTime(0, 0)) },
                { "DatumVraceni", QDateTime(d(6, 1), QTime(0, 0)) } });
        m_f->insert(QStringLiteral("Rozdeleni"),
            { { "KodTypuRozdeleni", 8 }, { "Kod", QStringLiteral("JN") }, { "Popis", QStringLiteral("Nová") },
                { "DatumVytvoreni", d(5, 15) } });
    }
    // Keeps only codes with the given prefix, so other rows such as the media K1 to K3 do not
    // disturb the comparison. The result is sorted, as the order of the statement is not under
    // test.
    QStringList codes(const QString& sql, const QString& column, const QString& prefix)
    {
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(sql);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            if (q.FieldByName(column).AsString().startsWith(prefix))
                out << q.FieldByName(column).AsString();
        out.sort();
        return out;
    }
    // Names kE in every case, whoever owns the rows. Rows of the other relations are in the tables
    // only to be left alone.
    void cascade(const TCascadeCase& k)
    {
        // For ending on 31 March this passes 0 as the old date and 31 March as the new one.
        CascadeEmploymentEndDate(*c, kE.RC, kE.OsobniCislo, t(kE.DatumNastupu), t(k.oldEnd), t(k.newEnd), k.memberships,
            k.calendars, k.media);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(m_engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        // Set up before the check for a null connection: init() uses it before each test, and
        // duplicateQuestion runs without a database.
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        if (!c)
            return;
        // The calendar table belongs to the attendance applications; a
        // fixture table of the columns the cascade reads stands for it.
        c->Execute(QStringLiteral("create table PrirazeniKalendare (RC varchar(15) not null, OsobniCislo "
                                  "varchar(15) not null, DatumNastupu date not null, KodKalendare varchar(10) not "
                                  "null, PlatnostOd date not null, PlatnostDo date)"));
        // The flags behind the types in the cases: 20 forbids duplicates, 21 forbids gaps, while
        // 22 and the work places -1 forbid neither.
        const struct {
            int kod, duplicates, gaps;
        } types[] = { { 20, 1, 0 }, { 21, 0, 1 }, { 22, 0, 0 }, { -1, 0, 0 } };
        for (const auto& ty : types) {
            m_f->insert(QStringLiteral("TypRozdeleni"),
                { { "Kod", ty.kod }, { "Popis", QStringLiteral("typ %1").arg(ty.kod) },
                    { "ZakazatDuplicitu", ty.duplicates }, { "ZakazatMezery", ty.gaps } });
            // Gives every type the codes A, B and W, twelve divisions in all. They date from 2000,
            // long before the dates in the cases.
            for (const char* code : { "A", "B", "W" })
                m_f->insert(QStringLiteral("Rozdeleni"),
                    { { "KodTypuRozdeleni", ty.kod },
                        { "Kod", QStringLiteral("D%1%2").arg(ty.kod).arg(QLatin1String(code)) },
                        { "Popis", QStringLiteral("dělení") }, { "DatumVytvoreni", QDate(2000, 1, 1) } });
        }
        for (const char* code : { "K1", "K2", "K3" })
            m_f->insert(QStringLiteral("Karta"),
                { { "Kod", QLatin1String(code) }, { "ID", m_f->nextId(QStringLiteral("Karta"), QStringLiteral("ID")) },
                    { "OznaceniMedia", QLatin1String(code) } });
        // Two persons are enough for three relations, since kEarlier has the RC of kE. These rows
        // stay in place for all tests of the engine.
        m_f->person(kE.RC, QStringLiteral("Nová"), QStringLiteral("Eva"));
        m_f->person(kOther.RC, QStringLiteral("Jiný"), QStringLiteral("Jan"));
        m_f->employment(kE);
        m_f->employment(kEarlier);
        m_f->employment(kOther);
    }
    void cleanupTestCase()
    {
        // The pointer leads into the fixture, so it is cleared before the fixture goes.
        c = nullptr;
        m_f.reset();
        SetDialogService(nullptr);
    }
    // Runs before every data row, so each test counts only its own messages.
    void init() { dialogs->messages.clear(); }

    void cascadeCases_data()
    {
        // Passes just the index; the test looks the case up in the same list.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < kCascadeCases().size(); ++i)
            QTest::newRow(kCascadeCases()[i].name) << int(i);
    }
    void cascadeCases()
    {
        if (!c)
            QSKIP("no database");
        QFETCH(int, index);
        const TCascadeCase& k = kCascadeCases()[size_t(index)];
        // Each case's rows live in a transaction undone afterwards.
        c->BeginTrans();
        // A failed QVERIFY2 or QCOMPARE returns from the function at once, so the rollback must
        // sit in a guard. Otherwise the rows of one case would meet those of the next.
        auto undo = qScopeGuard([&] { c->RollbackTrans(); });
        if (k.registered)
            c->Execute(
                QStringLiteral("insert into SYS_DDEF (applicationID) values (?)"), { QLatin1String(k.registered) });
        for (const TRowCase& r : k.rows)
            insertRow(r);
        cascade(k);
        // Checks each row of the case, also those that must not change, so a cascade that reaches
        // too far fails as well.
        for (const TRowCase& r : k.rows)
            QVERIFY2(endOf(r) == r.expected,
                qPrintable(QStringLiteral("%1 %2 %3: %4")
                               .arg(int(r.table))
                               .arg(r.type)
                               .arg(QLatin1String(r.code))
                               .arg(endOf(r).toString(Qt::ISODate))));
        // One message for the whole cascade, however many tables or rows were involved.
        QCOMPARE(dialogs->messages.size(), k.message ? 1 : 0);
        if (k.message) {
            // The text is the same for every case, even when only one of the tables it mentions
            // was asked for.
            QCOMPARE(dialogs->messages[0].text,
                QStringLiteral("Byla provedena změna datumu ukončení.\rByly upraveny datumy platností rozdělení,\r"
                               "přiřazeného kalendáře, ID média,\ra přiřazeného pracovního místa,\r"
                               "které je však potřeba zkontrolovat."));
            QCOMPARE(int(dialogs->messages[0].type), int(TMsgDlgType::mtInformation));
        }
    }

    void personalNumber_data()
    {
        // duplicate is the expected result, so true means the number is already taken by another
        // relation.
        QTest::addColumn<QString>("rc");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QDate>("entry");
        QTest::addColumn<bool>("duplicate");
        // The relation must not collide with itself, or saving it again without a change would
        // raise the question.
        QTest::newRow("the relation's own number") << kE.RC << kE.OsobniCislo << kE.DatumNastupu << false;
        // Number and RC agree, but the entry date differs, so this counts as a second relation
        // that uses the same number.
        QTest::newRow("the same person on another entry date") << kE.RC << kE.OsobniCislo << QDate(2025, 1, 1) << true;
        QTest::newRow("another person") << kOther.RC << kE.OsobniCislo << kE.DatumNastupu << true;
        QTest::newRow("an unused number") << kE.RC << QStringLiteral("999") << kE.DatumNastupu << false;
        // The quote must be treated as part of the number and not end the text in the statement.
        QTest::newRow("a quote in the number") << kE.RC << QStringLiteral("9'10") << kE.DatumNastupu << false;
    }
    void personalNumber()
    {
        if (!c)
            QSKIP("no database");
        QFETCH(QString, rc);
        QFETCH(QString, number);
        QFETCH(QDate, entry);
        QFETCH(bool, duplicate);
        // True reports a number in use, so read the result as "duplicate" and not as "unique".
        QCOMPARE(CheckPersonalNumberUnique(*c, rc, number, t(entry)), duplicate);
    }
    void duplicateQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("Yes") << int(mrYes) << true;
        QTest::newRow("No") << int(mrNo) << false;
    }
    void duplicateQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, allowed);
        // The answer is queued first, because the question is asked and answered within the next
        // call.
        dialogs->answerMessage(TModalResult(answer));
        QCOMPARE(ConfirmDuplicatePersonalNumber(), allowed);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].text,
            QStringLiteral("Toto osobní číslo je již použito.\rPovolit uložení duplicitního osobního čísla?"));
        // No is the default button, so confirming without reading does not allow the duplicate.
        QCOMPARE(int(dialogs->messages[0].defaultResult), int(mrNo));
    }

    // ---- what the person wizard offers for an entry date

    void entryDayOffers_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<QStringList>("canteens");
        // F1 is free throughout and F4 until it is discarded on 15 May. F2 is held since 1
        // January, and the blocked F3 is never offered.
        QTest::newRow("28 February") << QDate(2024, 2, 28) << QStringList { "F1", "F4" } << QStringList { "J1", "J2" };
        // The end day itself no longer counts for a canteen: J2 is offered on 28 February but not
        // on the 29th.
        QTest::newRow("J2 dissolved on the day")
            << QDate(2024, 2, 29) << QStringList { "F1", "F4" } << QStringList { "J1" };
        QTest::newRow("F2 returned after the day")
            << QDate(2024, 5, 1) << QStringList { "F1", "F4" } << QStringList { "J1" };
        // The return day already counts as free, so F2 is back on 1 June. F4 has been gone since
        // 15 May, and the canteen JN, created that day, has joined.
        QTest::newRow("F2 returned on the day, F4 discarded")
            << QDate(2024, 6, 1) << QStringList { "F1", "F2" } << QStringList { "J1", "JN" };
    }
    void entryDayOffers()
    {
        if (!c)
            QSKIP("no database");
        QFETCH(QDate, day);
        QFETCH(QStringList, media);
        QFETCH(QStringList, canteens);
        // Opened before the rows go in, since offerRows adds the same rows for every data row.
        c->BeginTrans();
        auto undo = qScopeGuard([&] { c->RollbackTrans(); });
        offerRows();
        QCOMPARE(codes(FreeMediaSQL(*c, t(day)), QStringLiteral("Kod"), QStringLiteral("F")), media);
        QCOMPARE(codes(DivisionsOnDaySQL(*c, 8, t(day)), QStringLiteral("Kod"), QStringLiteral("J")), canteens);
        // Type 10 offers the same single entry on each of the tested days.
        QCOMPARE(codes(DivisionsOnDaySQL(*c, 10, t(day)), QStringLiteral("Kod"), QStringLiteral("Z")),
            QStringList { "ZAL" });
    }
    void readMedium_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        QTest::newRow("free") << QStringLiteral("F1") << int(TReadMedium::Free);
        // F2 is returned on 1 June, and the test asks about 1 May.
        QTest::newRow("held on the day") << QStringLiteral("F2") << int(TReadMedium::Held);
        // A blocked medium is reported like a held one: it exists, but cannot be given out.
        QTest::newRow("blocked") << QStringLiteral("F3") << int(TReadMedium::Held);
        QTest::newRow("unknown") << QStringLiteral("X9") << int(TReadMedium::Unknown);
        // The whole text is looked up as one code, quotes included, and no medium has it.
        QTest::newRow("a quote") << QStringLiteral("F1' or '1'='1") << int(TReadMedium::Unknown);
        // An empty code is a case of its own and not an unknown medium.
        QTest::newRow("nothing read") << QString() << int(TReadMedium::None);
    }
    void readMedium()
    {
        if (!c)
            QSKIP("no database");
        QFETCH(QString, code);
        QFETCH(int, kind);
        c->BeginTrans();
        auto undo = qScopeGuard([&] { c->RollbackTrans(); });
        offerRows();
        QCOMPARE(int(ClassifyReadMedium(*c, code, t(QDate(2024, 5, 1)))), kind);
    }

    // The cascade and the post of the relation stand or fall together.
    void failureLeavesEverything_data()
    {
        // Also chooses the failure: a prefix means that the calendar step fails, an empty one that
        // the post does.
        QTest::addColumn<QString>("prefix");
        QTest::newRow("calendars") << QStringLiteral("Chyba při změně datumu přiřazeného kalendáře. Chyba :");
        QTest::newRow("post") << QString();
    }
    void failureLeavesEverything()
    {
        if (!c)
            QSKIP("no database");
        QFETCH(QString, prefix);
        const bool calendarFails = !prefix.isEmpty();
        // Open before and open afterwards. Both would get 31 March if the cascade were kept.
        const std::vector<TRowCase> rows
            = { { Membership, 22, "A", d(1, 1), {}, {} }, { Medium, 0, "K1", d(1, 1), {}, {} } };
        c->BeginTrans();
        for (const TRowCase& r : rows)
            insertRow(r);
        // Needed for the calendar step to run at all; without a registered application it would be
        // skipped and could not fail.
        c->Execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KORVA')"));
        // Committed so that PostEmploymentWithCascade begins outside any transaction, as its own
        // one is under test here. The rows must therefore be deleted by hand in the guard below.
        c->CommitTrans();
        auto tidy = qScopeGuard([&] {
            c->Execute(QStringLiteral("delete from RozdeleniOsob where RC = ? and OsobniCislo = ?"),
                { kE.RC, kE.OsobniCislo });
            c->Execute(QStringLiteral("delete from PrirazeniKarty where RC = ? and OsobniCislo = ?"),
                { kE.RC, kE.OsobniCislo });
            c->Execute(QStringLiteral("delete from SYS_DDEF where applicationID = 'KORVA'"));
        });
        // The calendar step fails on a missing table: the last of the three,
        // so both earlier steps have written when it fails.
        if (calendarFails)
            c->Execute(QStringLiteral("drop table PrirazeniKalendare"));
        // Guards run in reverse order, so the table is back before the rows are deleted. Later
        // tests on this engine need it with the same columns as in initTestCase.
        auto restore = qScopeGuard([&] {
            if (calendarFails)
                c->Execute(QStringLiteral("create table PrirazeniKalendare (RC varchar(15) not null, OsobniCislo "
                                          "varchar(15) not null, DatumNastupu date not null, KodKalendare "
                                          "varchar(10) not null, PlatnostOd date not null, PlatnostDo date)"));
        });
        // Declared after both guards, so the query is destroyed before they drop or delete
        // anything.
        TADOQuery relation;
        relation.setConnection(c);
        relation.SQL().setText(QStringLiteral("select * from PracovniPomer where RC = :RC and OsobniCislo = :OC"));
        relation.Parameters().ParamByName(QStringLiteral("RC")).Value = kE.RC;
        relation.Parameters().ParamByName(QStringLiteral("OC")).Value = kE.OsobniCislo;
        relation.Open();
        // The relation stays in edit state with the new end until the callback posts it, so the
        // caller decides how the post is done while the function decides when.
        relation.Edit();
        relation.FieldByName(QStringLiteral("DatumUkonceni")).setAsDateTime(t(d(3, 31)));
        const QString message = failureOf([&] {
            PostEmploymentWithCascade(
                *c, kE.RC, kE.OsobniCislo, t(kE.DatumNastupu), 0, t(d(3, 31)), true, true, true, [&] {
                    // The write has already gone through when the exception is thrown, so only a
                    // rollback can explain an unchanged row at the end.
                    relation.Post();
                    // What the data layer raises after its write (the after-post steps).
                    if (!calendarFails)
                        throw Exception(QStringLiteral("zápis odmítnut"));
                });
        });
        if (calendarFails) {
            QVERIFY2(message.startsWith(prefix), qPrintable(message));
            QVERIFY2(message.size() > prefix.size(), qPrintable(message)); // the database's own words follow
        } else {
            QCOMPARE(message, QStringLiteral("zápis odmítnut"));
        }
        // Leaves the edit state that a failed attempt may have kept, so nothing is posted later by
        // accident.
        relation.Cancel();
        // The failure must end the transaction, or later work on the connection would join it
        // unnoticed.
        QVERIFY(!c->InTransaction());
        // No message may announce changed dates when they were all taken back.
        QCOMPARE(dialogs->messages.size(), 0);
        for (const TRowCase& r : rows)
            QCOMPARE(endOf(r), QDate());
        // An invalid variant is what endOfRelation returns for null, so the relation has no end
        // date in the database.
        QCOMPARE(endOfRelation(), QVariant());
    }

    void postWithCascadeCommitsBoth()
    {
        if (!c)
            QSKIP("no database");
        const TRowCase row { Membership, 22, "A", d(1, 1), {}, d(3, 31) };
        // Written outside a transaction, for the same reason as in the failure test, and removed
        // by the guard.
        insertRow(row);
        auto tidy = qScopeGuard([&] {
            c->Execute(QStringLiteral("delete from RozdeleniOsob where RC = ? and OsobniCislo = ?"),
                { kE.RC, kE.OsobniCislo });
            // Clears the end date of all relations. None had one at the start, so this restores
            // the state the other tests expect.
            c->Execute(QStringLiteral("update PracovniPomer set DatumUkonceni = null"));
        });
        TADOQuery relation;
        relation.setConnection(c);
        relation.SQL().setText(QStringLiteral("select * from PracovniPomer where RC = :RC and OsobniCislo = :OC"));
        relation.Parameters().ParamByName(QStringLiteral("RC")).Value = kE.RC;
        relation.Parameters().ParamByName(QStringLiteral("OC")).Value = kE.OsobniCislo;
        relation.Open();
        relation.Edit();
        relation.FieldByName(QStringLiteral("DatumUkonceni")).setAsDateTime(t(d(3, 31)));
        // Starts with the failing value, so the check below also fails if the box never appears.
        bool boxInTransaction = true;
        dialogs->answerMessage([&](const TMessageRequest&) {
            // Records the state while the box is up. The box waits for the user, and an open
            // transaction would hold its locks for just as long.
            boxInTransaction = c->InTransaction();
            return mrOk;
        });
        PostEmploymentWithCascade(*c, kE.RC, kE.OsobniCislo, t(kE.DatumNastupu), 0, t(d(3, 31)), true, false, false,
            [&] { relation.Post(); });
        QVERIFY(!c->InTransaction());
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY(!boxInTransaction);
        QCOMPARE(endOf(row), d(3, 31));
        // The relation itself carries the date too, so both halves were committed and not just the
        // cascade.
        QCOMPARE(endOfRelation(), QVariant(t(d(3, 31))));
    }
};

// Adds two display tests to the shared ones, so these run on SQLite alone. The price rule needs no
// database.
class TestEmploymentRules : public TRulesTest {
    Q_OBJECT
public:
    TestEmploymentRules()
        : TRulesTest(Engine::SQLite)
    {
    }

private Q_SLOTS:
    void priceRule_data()
    {
        // label, field and explanation are the values expected after the call; shown applies to
        // the caption, the value label and the edit together.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("explanation");
        // Kind 0 differs from an unknown kind in one point: it clears the explanation, while label
        // and field keep what they had.
        QTest::newRow("0 full price") << 0 << false << QStringLiteral("před") << QStringLiteral("Puvodni") << QString();
        QTest::newRow("1 fixed price") << 1 << true << QStringLiteral("účtovaná cena =")
                                       << QStringLiteral("PevnaCenaJidla")
                                       << QStringLiteral(
                                              "[Kč] ---> je účtována pevná cena bez ohledu na cenu v jídelníčku)");
        QTest::newRow("2 money") << 2 << true << QStringLiteral("výše dotace =") << QStringLiteral("Dotace_Castka")
                                 << QStringLiteral("[Kč] ---> účtovaná cena = ( cena jídla - peněžní dotace )");
        // Money and percent share the label but read different fields, so a mixed-up field would
        // show only in the field column.
        QTest::newRow("3 percent") << 3 << true << QStringLiteral("výše dotace =") << QStringLiteral("Dotace_Procentni")
                                   << QStringLiteral("[%] ---> účtovaná cena = ( cena jídla - % z ceny jídla )");
        // An unknown kind changes nothing, so the old explanation remains.
        QTest::newRow("4 unknown") << 4 << false << QStringLiteral("před") << QStringLiteral("Puvodni")
                                   << QStringLiteral("původní");
        QTest::newRow("-1 unknown") << -1 << false << QStringLiteral("před") << QStringLiteral("Puvodni")
                                    << QStringLiteral("původní");
    }
    void priceRule()
    {
        QFETCH(int, kind);
        QFETCH(bool, shown);
        QFETCH(QString, label);
        QFETCH(QString, field);
        QFETCH(QString, explanation);
        // The labels and the edit are its children and are deleted with it.
        QWidget window;
        auto* caption = new QLabel(QStringLiteral("Pravidlo"), &window);
        auto* value = new QLabel(QStringLiteral("před"), &window);
        auto* edit = new TDBEdit(&window);
        edit->setDataField(QStringLiteral("Puvodni"));
        auto* text = new QLabel(QStringLiteral("původní"), &window);
        // A kind that is not known leaves even the visibility alone: start
        // hidden so that showing would tell.
        caption->setVisible(false);
        value->setVisible(false);
        edit->setVisible(false);
        // A child counts as visible only when its window is shown, so without this isVisible()
        // would be false for every kind.
        window.show();
        PriceRuleDescription(kind, caption, value, edit, text);
        QCOMPARE(caption->isVisible(), shown);
        QCOMPARE(value->isVisible(), shown);
        QCOMPARE(edit->isVisible(), shown);
        QCOMPARE(value->text(), label);
        QCOMPARE(edit->DataField(), field);
        QCOMPARE(text->text(), explanation);
    }
    void accountFormats()
    {
        if (!c)
            QSKIP("no database");
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("select * from UcetStravnikaZaObdobi"));
        // The query must be open first: the formats are set on its fields, and no rows are needed
        // for that.
        q.Open();
        SetAccountAmountFormats(q);
        for (const char* name : { "castka_Celkem", "castka_Dotace", "castka_Uhradit", "castka_VkladyHotove",
                 "castka_VyberyHotove", "castka_SumaOperaciHotove", "castka_AktualniStav" })
            QCOMPARE(q.FieldByName(QLatin1String(name)).DisplayFormat, QStringLiteral(",#0.00"));
        // A count is not an amount and keeps its empty format, so the helper must pick its fields
        // and not format every number.
        QCOMPARE(q.FieldByName(QStringLiteral("pocet_Odebrano")).DisplayFormat, QString());
    }
};

// Adds nothing but the engine, so the inherited tests run here unchanged.
class TestEmploymentRulesFirebird : public TRulesTest {
    Q_OBJECT
public:
    TestEmploymentRulesFirebird()
        : TRulesTest(Engine::Firebird)
    {
    }
};

} // namespace

// Written out because two test objects have to run in one program, whereas QTEST_MAIN takes a
// single class. The price rule test uses widgets, so the application object comes first.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestEmploymentRules sqlite;
    TestEmploymentRulesFirebird firebird;
    // The single | evaluates both sides, so Firebird is tested even after a failure on SQLite. The
    // exit code is 0 only if both runs return 0.
    return QTest::qExec(&sqlite, argc, argv) | QTest::qExec(&firebird, argc, argv);
}

#include "tst_employmentrules.moc"
