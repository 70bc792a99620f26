// The rules of a division type for new memberships, the insertion of a
// working relation into a division, the scans of a type's memberships and
// the list and record form of the types.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/mainDM.h"
#include "client/mainWin.h"
#include "database/DBSecurity.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/persons/divisions/B_TypRozdeleni.h"
#include "domain/persons/divisions/F_TypRozdeleni.h"
#include "domain/persons/divisions/U_RozdeleniUtils.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/RegionalSettings.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QSet>
#include <QtTest>

#include <memory>

using refektatest::Engine;

namespace {

// RC, an OC value and DN together identify a working relation: seed() stores them, and the helpers
// and the tested functions look memberships up by them. The same values are also spelled out in
// expected texts, such as "RČ: 7001011234, OČ: 100", so a change here has to be carried over
// there.
const QString RC = QStringLiteral("7001011234");
const QString OC = QStringLiteral("100");
const QString OC2 = QStringLiteral("101");
// The entry date also appears as a literal in expectations: as the start "2020-01-05 00:00" in
// insertion_data() and as "05-01-2020" in unknownType().
const TDateTime DN = EncodeDate(2020, 1, 5);
const QString CRLF = QStringLiteral("\r\n");
// The head ends with its own line break, so the sentences of the broken rules follow directly on
// the next line.
const QString RulesHead = QStringLiteral("Nejsou splněna pravidla nastavená pro daný typ rozdělení:\r\n");

// The year comes last and has a default, so the tables can give just month and day: d(6, 1) is 1
// June 2026 at midnight. The value counts days, so adding 14.5 / 24 makes it 14:30 of the same
// day.
TDateTime d(int m, int day, int y = 2026)
{
    return EncodeDate(y, m, day);
}

// Grants the edit right on a field unless a test has put it in the set, so a fresh module starts
// with nothing denied.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    QSet<QString> deniedFields;
    bool getRightTableFieldEdit(const QString& tableName, const QString& fieldName) const override
    {
        // The key is the exact text "table.field", for example "TypRozdeleni.ZakazatMezery"; a
        // bare field name in the set would deny nothing.
        return !deniedFields.contains(tableName + QLatin1Char('.') + fieldName);
    }
};

class TestModule : public TMainDataModule {
public:
    // The module is told here which security class to use, and the unchecked cast in
    // fakeSecurity() relies on it. Changing one of the two without the other would make the cast
    // invalid.
    TSecurityClass getSecurityClass() override { return SecurityClassOf<FakeSecurity>(); }
    FakeSecurity& fakeSecurity() { return static_cast<FakeSecurity&>(*security); }
};

// A client data module over a fresh database with one person of two working
// relations and the types: 1 without rules, 2 no overlaps, 3 no gaps, 4 no
// changes in closed periods, 5 no overlaps nor gaps, 6 all three, and the
// system's 7 and -1.
class Fixture : public dmtest::Fixture {
public:
    // Both identifiers are static settings, so they have to be in place before open() creates the
    // module. period() writes the same ApplicationID into the periods it stores.
    Fixture()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
    }
    ~Fixture()
    {
        // The module goes first, while the type of program it was created under is still set; only
        // then is that setting returned to 0. The database object outlives the module in either
        // case, because it is declared before it.
        module.reset();
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    // Builds the database, points the shared configuration at it, creates the module from that
    // configuration and fills in the base rows. Returns null when the database is not made or the
    // connection does not come up, so callers must test the result before using the fixture. The
    // returned pointer stays owned by the fixture.
    TestModule* open(Engine engine)
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(engine);
        const TGContainerPtr structure = tables();
        if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
            return nullptr;
        // Making the database put a service of its own in place and took it away.
        SetDialogService(dialogs);
        // The connection parameters are created at the "\Database" context of the shared
        // configuration container, and the context is then put back to the root so that later
        // readers do not start from the wrong place. This has to be finished before the module is
        // created, since nothing is passed to the module directly.
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        // SQLite is given the database path, taken from the "Data Source" part of the connection
        // string, while the other engine receives the whole string.
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(db->connectionString());
        }
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return nullptr;
        seed();
        return module.get();
    }

    // Works by subtraction: it collects the names of the tables not listed in kept and asks for
    // the structure without them. A new test that touches another table of the structure has to
    // add it to kept. The version stamp of the full structure is passed on, or 0 when there is
    // none.
    static TGContainerPtr tables()
    {
        const QStringList kept { "Osoba", "PracovniPomer", "Obdobi", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob" };
        const TGContainerPtr all = refektatest::structureSource();
        const TGConfigurationContainer* t = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        for (qint32 i = 0; i < t->currentCount(); ++i)
            if (!kept.contains(t->currentNames(i)))
                dropped << t->currentNames(i);
        return refektatest::structureWithout(
            dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
    }

    TADOConnection& data() { return *module->Connection; }
    void exec(const QString& sql, const QVariantList& values = {}) { data().Execute(sql, values); }

    // Removes the memberships and types the new database may already hold, so that the types below
    // are the complete list; browserAndRegistry() compares against exactly these codes. The person
    // is inserted before the working relations that refer to it, and their IDs are simply the
    // numbers 100 and 101.
    void seed()
    {
        exec(QStringLiteral("delete from RozdeleniOsob"));
        exec(QStringLiteral("delete from TypRozdeleni"));
        exec(QStringLiteral("insert into Osoba (RC) values (?)"), { RC });
        for (const QString& oc : { OC, OC2 })
            exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) values (?, ?, ?, ?)"),
                { RC, oc, QDateTimeFromDateTime(DN), oc.toInt() });
        // The columns are the code and then the flags against overlaps, gaps and changes in closed
        // periods, so { 5, 1, 1, 0 } forbids the first two. Type 8 has no rules either and serves
        // as one more code in the list that browserAndRegistry() reads.
        const int types[][4] = { { 1, 0, 0, 0 }, { 2, 1, 0, 0 }, { 3, 0, 1, 0 }, { 4, 0, 0, 1 }, { 5, 1, 1, 0 },
            { 6, 1, 1, 1 }, { 7, 0, 0, 0 }, { -1, 0, 0, 0 }, { 8, 0, 0, 0 } };
        for (const auto& t : types)
            exec(QStringLiteral("insert into TypRozdeleni (Kod, Popis, ZakazatDuplicitu, ZakazatMezery, "
                                "ZakazatZmenuVUzavObdobi, Aktivni) values (?, ?, ?, ?, ?, 1)"),
                { t[0], QStringLiteral("Typ %1").arg(t[0]), t[1], t[2], t[3] });
    }
    // Each case starts without memberships, periods and log rows.
    void clear()
    {
        // The person, the working relations and the types are left alone. A case that updates
        // TypRozdeleni therefore changes it for the later cases on the same database unless it
        // puts the values back, as flags() does.
        exec(QStringLiteral("delete from RozdeleniOsob"));
        exec(QStringLiteral("delete from Obdobi"));
        exec(QStringLiteral("delete from SYS_DB_LOG"));
        dialogs->messages.clear();
        dialogs->dialogs.clear();
    }
    // Writes the row directly and so passes by the rules under test, which lets a case set up
    // states that the type itself would refuse. An end of 0 is stored as null, meaning an open
    // membership.
    void membership(int type, const QString& division, const QString& oc, TDateTime od, TDateTime dO)
    {
        exec(QStringLiteral("insert into RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, DatumNastupu, "
                            "PlatnostOd, PlatnostDo) values (?, ?, ?, ?, ?, ?, ?)"),
            { type, division, RC, oc, QDateTimeFromDateTime(DN), QDateTimeFromDateTime(od),
                dO == 0 ? QVariant() : QVariant(QDateTimeFromDateTime(dO)) });
    }
    // An end of 0 becomes null, a period without an end. The closed mark is a number and not a
    // bool because the cases try 0, 1 and 2.
    void period(TDateTime from, TDateTime to, int closed)
    {
        exec(QStringLiteral("insert into Obdobi (aplikace, pocatekObdobi, konecObdobi, Uzavreno) values (?, ?, ?, ?)"),
            { TMainDataModule::ApplicationID, QDateTimeFromDateTime(from),
                to == 0 ? QVariant() : QVariant(QDateTimeFromDateTime(to)), closed });
    }
    // The memberships of the working relation and type as "from|to" (full
    // stored text of the dates), in order of their start.
    QStringList rows(int type, const QString& oc = OC)
    {
        // Only the given working relation of the fixture's person is read, so rows set up for the
        // other one do not show unless asked for. The time of day is kept in the text on purpose:
        // a start stored at 14:30 would differ from "2026-06-01 00:00". A null date gives "-".
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(QStringLiteral("select PlatnostOd, PlatnostDo from RozdeleniOsob where KodTypuRozdeleni = "
                                       ":t and RC = :rc and OsobniCislo = :oc order by PlatnostOd"));
        q.Parameters().ParamByName(QStringLiteral("t")).Value = type;
        q.Parameters().ParamByName(QStringLiteral("rc")).Value = RC;
        q.Parameters().ParamByName(QStringLiteral("oc")).Value = oc;
        q.Open();
        QStringList list;
        for (q.First(); !q.Eof(); q.Next()) {
            auto text = [&q](const char* name) {
                TField& f = q.FieldByName(QString::fromLatin1(name));
                return f.IsNull() ? QStringLiteral("-")
                                  : QDateTimeFromDateTime(f.AsDateTime()).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
            };
            list << text("PlatnostOd") + QLatin1Char('|') + text("PlatnostDo");
        }
        return list;
    }
    // The data-change log as "event|source".
    QStringList log()
    {
        // Rows written within the same time stamp are told apart by the additional value, which
        // keeps an UPDATE ahead of the INSERT that followed it. Both texts are trimmed so that
        // padding blanks do not affect the comparison.
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(QStringLiteral("select GEventType, GSrcDescription, GComment from SYS_DB_LOG order by "
                                       "GTimeStamp, GTimeStampAddValue"));
        q.Open();
        QStringList list;
        for (q.First(); !q.Eof(); q.Next())
            list << q.Fields()[0]->AsString().trimmed() + QLatin1Char('|') + q.Fields()[1]->AsString().trimmed();
        return list;
    }
    // The boxes' texts (the box turns a carriage return into a line break).
    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TestModule> module;
};

// Returns the message of the exception thrown by the call, or an empty text when it ends normally.
// The message is read as UTF-8, which the Czech texts need. An exception not derived from
// std::exception passes through and fails the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// An end left at 0 stands for an open membership, as membership() expects it.
struct Span {
    TDateTime od = 0;
    TDateTime dO = 0;
};
// The mark defaults to closed; the cases that try 0 or 2 give it explicitly.
struct Closed {
    TDateTime from = 0;
    TDateTime to = 0;
    int uzavreno = 1;
};

} // namespace

// The data tables can carry these types only once Qt's meta-type system knows them, and the macro
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Engine)
Q_DECLARE_METATYPE(QList<Span>)
Q_DECLARE_METATYPE(QList<Closed>)

class TestDivisionRules : public QObject {
    Q_OBJECT

    // One database per engine for the table-driven cases; each case clears
    // the memberships it reads.
    std::unique_ptr<Fixture> m_fixture;
    Engine m_engine = Engine::SQLite;

    // Hands out the cached database when the engine is the same and builds a new one otherwise,
    // clearing the case data either way. Changes that clear() does not cover therefore survive
    // from case to case. Null means the database could not be opened.
    Fixture* fixture(Engine engine)
    {
        if (!m_fixture || m_engine != engine) {
            // The old fixture must be gone before the new one is constructed. Were it replaced by
            // the assignment alone, its destructor would run after the new constructor and set the
            // type of program back to 0 under the new module.
            m_fixture.reset();
            m_fixture = std::make_unique<Fixture>();
            m_engine = engine;
            // A fixture that failed to open is dropped, so the next call tries again instead of
            // handing out a half-made one.
            if (!m_fixture->open(engine)) {
                m_fixture.reset();
                return nullptr;
            }
        }
        m_fixture->clear();
        return m_fixture.get();
    }

    static void addEngines()
    {
        QTest::addColumn<Engine>("engine");
        QTest::newRow("SQLite") << Engine::SQLite;
        QTest::newRow("Firebird") << Engine::Firebird;
    }

private slots:
    void cleanupTestCase() { m_fixture.reset(); }

    // Each row gives the memberships and periods present beforehand, the arguments of the
    // insertion and the expected outcome. The cases are built once per engine, so both databases
    // must give the same results.
    void insertion_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<Span>>("existing");
        QTest::addColumn<QList<Closed>>("closed");
        QTest::addColumn<double>("od");
        // 0 means that no end is given; insertion() derives the withEnd argument from it.
        QTest::addColumn<double>("dO");
        QTest::addColumn<bool>("endOpen");
        QTest::addColumn<bool>("firstByEntryDate");
        // Holds just the sentences of the broken rules. The first two sentences end with a blank
        // because the tested code joins them into one line, so that blank belongs to the
        // comparison.
        QTest::addColumn<QString>("failures"); // empty: inserted
        QTest::addColumn<QStringList>("after");
        const QString open = QStringLiteral("-");
        for (Engine e : { Engine::SQLite, Engine::Firebird }) {
            const QByteArray n = e == Engine::SQLite ? "SQLite: " : "Firebird: ";
            // Names the row after the engine and fills the first column, returning the row so that
            // the remaining columns can be streamed in the order of their declaration.
            auto row = [&](const char* tag) -> QTestData& { return QTest::newRow((n + tag).constData()) << e; };
            row("no rules, overlapping open memberships")
                << 1 << QList<Span> { { d(3, 1), 0 } } << QList<Closed> {} << d(4, 1) << 0.0 << false << false
                << QString() << QStringList { "2026-03-01 00:00|-", "2026-04-01 00:00|-" };
            row("first membership under all rules")
                << 6 << QList<Span> {} << QList<Closed> {} << d(6, 1) << 0.0 << false << false << QString()
                << QStringList { "2026-06-01 00:00|-" };
            // The stored row starts on 5 January 2020 and has no end, so it covers the closed
            // March that type 6 protects. It is accepted because the rules are judged with the
            // given 1 June, which lies after the period.
            row("first membership from the entry date; the closed March judged by the given start")
                << 6 << QList<Span> {} << QList<Closed> { { d(3, 1), d(3, 31), 1 } } << d(6, 1) << 0.0 << false << true
                << QString() << QStringList { "2020-01-05 00:00|-" };
            // A membership already exists, so the request for the entry date has no effect and 1
            // June is stored. The uncovered April and May do not matter, as type 1 has no rules.
            row("entry date only for the first membership")
                << 1 << QList<Span> { { d(3, 1), d(3, 31) } } << QList<Closed> {} << d(6, 1) << 0.0 << false << true
                << QString() << QStringList { "2026-03-01 00:00|2026-03-31 00:00", "2026-06-01 00:00|-" };
            // The open membership receives 1 June minus one day, 31 May, as its end. Type 5
            // forbids overlaps and gaps alike, so one day later or earlier would be refused.
            row("open membership ended the day before")
                << 5 << QList<Span> { { d(3, 1), 0 } } << QList<Closed> {} << d(6, 1) << 0.0 << true << false
                << QString() << QStringList { "2026-03-01 00:00|2026-05-31 00:00", "2026-06-01 00:00|-" };
            row("open membership not ended: overlap")
                << 2 << QList<Span> { { d(3, 1), 0 } } << QList<Closed> {} << d(6, 1) << 0.0 << false << false
                << QStringLiteral("Duplicita záznamů. ") << QStringList { "2026-03-01 00:00|-" };
            // End dates are inclusive: 31 May is the last day of the old membership and the first
            // day of the new one, and that single shared day counts as an overlap.
            row("overlap with a bounded one")
                << 2 << QList<Span> { { d(3, 1), d(5, 31) } } << QList<Closed> {} << d(5, 31) << d(6, 30) << false
                << false << QStringLiteral("Duplicita záznamů. ")
                << QStringList { "2026-03-01 00:00|2026-05-31 00:00" };
            row("touching is no overlap")
                << 2 << QList<Span> { { d(3, 1), d(5, 31) } } << QList<Closed> {} << d(6, 1) << d(6, 30) << false
                << false << QString()
                << QStringList { "2026-03-01 00:00|2026-05-31 00:00", "2026-06-01 00:00|2026-06-30 00:00" };
            // The old membership ends on 31 May and the new one starts on 3 June, which leaves 1
            // and 2 June uncovered.
            row("gap of two days") << 3 << QList<Span> { { d(3, 1), d(5, 31) } } << QList<Closed> {} << d(6, 3)
                                   << d(6, 30) << false << false << QStringLiteral("Mezery v časové posloupnosti. ")
                                   << QStringList { "2026-03-01 00:00|2026-05-31 00:00" };
            row("ending the day before the next one starts")
                << 3 << QList<Span> { { d(7, 1), d(7, 31) } } << QList<Closed> {} << d(6, 1) << d(6, 30) << false
                << false << QString()
                << QStringList { "2026-06-01 00:00|2026-06-30 00:00", "2026-07-01 00:00|2026-07-31 00:00" };
            // Type 3 does not forbid overlaps, yet this is refused by the gap rule: the new
            // membership has no end, so the one ending on 30 June cannot be joined to it.
            row("open-ended while another ends later")
                << 3 << QList<Span> { { d(1, 1), d(6, 30) } } << QList<Closed> {} << d(6, 1) << 0.0 << false << false
                << QStringLiteral("Mezery v časové posloupnosti. ")
                << QStringList { "2026-01-01 00:00|2026-06-30 00:00" };
            row("February before a closed March")
                << 4 << QList<Span> {} << QList<Closed> { { d(3, 1), d(3, 31), 1 } } << d(2, 1) << d(2, 28) << false
                << false << QString() << QStringList { "2026-02-01 00:00|2026-02-28 00:00" };
            row("reaching into a closed March")
                << 4 << QList<Span> {} << QList<Closed> { { d(3, 1), d(3, 31), 1 } } << d(2, 1) << d(3, 5) << false
                << false << QStringLiteral("Změny v uzavřeném období.") << QStringList {};
            // Without an end the membership runs through March as well, so a start before the
            // period does not help.
            row("open-ended before a closed March")
                << 4 << QList<Span> {} << QList<Closed> { { d(3, 1), d(3, 31), 1 } } << d(2, 1) << 0.0 << false << false
                << QStringLiteral("Změny v uzavřeném období.") << QStringList {};
            row("open-ended after a closed March")
                << 4 << QList<Span> {} << QList<Closed> { { d(3, 1), d(3, 31), 1 } } << d(4, 1) << 0.0 << false << false
                << QString() << QStringList { "2026-04-01 00:00|-" };
            // For a period the value 2 closes just as 1 does. The flags of a type behave
            // differently: there 2 leaves the rule off, as flags() shows.
            row("March closed with the value 2")
                << 4 << QList<Span> {} << QList<Closed> { { d(3, 1), d(3, 31), 2 } } << d(2, 1) << d(3, 5) << false
                << false << QStringLiteral("Změny v uzavřeném období.") << QStringList {};
            row("March open") << 4 << QList<Span> {} << QList<Closed> { { d(3, 1), d(3, 31), 0 } } << d(2, 1) << d(3, 5)
                              << false << false << QString() << QStringList { "2026-02-01 00:00|2026-03-05 00:00" };
            // With no end the period runs on from 1 March, so May falls into it.
            row("closed period without an end")
                << 4 << QList<Span> {} << QList<Closed> { { d(3, 1), 0, 1 } } << d(5, 1) << d(5, 31) << false << false
                << QStringLiteral("Změny v uzavřeném období.") << QStringList {};
            // The start is given as 14:30 and the end as 06:00; both must be stored at midnight.
            row("time of day dropped") << 1 << QList<Span> {} << QList<Closed> {} << d(6, 1) + 14.5 / 24
                                       << d(6, 30) + 0.25 << false << false << QString()
                                       << QStringList { "2026-06-01 00:00|2026-06-30 00:00" };
        }
    }
    void insertion()
    {
        QFETCH(Engine, engine);
        QFETCH(int, type);
        QFETCH(QList<Span>, existing);
        QFETCH(QList<Closed>, closed);
        QFETCH(double, od);
        QFETCH(double, dO);
        QFETCH(bool, endOpen);
        QFETCH(bool, firstByEntryDate);
        QFETCH(QString, failures);
        QFETCH(QStringList, after);
        Fixture* f = fixture(engine);
        if (!f)
            return;
        // The rows present beforehand go to division D0 and the new one to D1, so a refusal comes
        // from the rules and not from a repeated key.
        for (const Span& s : existing)
            f->membership(type, QStringLiteral("D0"), OC, s.od, s.dO);
        for (const Closed& c : closed)
            f->period(c.from, c.to, c.uzavreno);
        // A membership of the other working relation never counts.
        f->membership(type, QStringLiteral("D0"), OC2, d(1, 1), 0);
        // A refusal by the rules is reported through this list alone: the insertion returns false,
        // no box appears and the stored rows stay as they were.
        QStringList errors;
        const bool inserted = VlozOsobuDoRozdeleni(QString::number(type), QStringLiteral("D1"), RC, OC, DN, od, dO,
            dO != 0, endOpen, firstByEntryDate, errors);
        QCOMPARE(inserted, failures.isEmpty());
        QCOMPARE(f->rows(type), after);
        QCOMPARE(f->messageTexts(), QStringList {});
        if (failures.isEmpty()) {
            QCOMPARE(errors, QStringList {});
        } else {
            QCOMPARE(errors.size(), 1);
            // Only the end of the report is compared here; unknownType() checks the complete text,
            // including the lines that name the working relation.
            QVERIFY2(errors.first().endsWith(CRLF + RulesHead + failures + CRLF + CRLF), qPrintable(errors.first()));
        }
    }

    void allRulesBroken_data() { addEngines(); }
    // The membership asked for, 1 February to 5 March, shares 1 to 5 March with the open one, does
    // not join it day to day, and reaches into the closed March. One exception must name the three
    // faults in that order, and the separate checks must each return false for the same dates.
    void allRulesBroken()
    {
        QFETCH(Engine, engine);
        Fixture* f = fixture(engine);
        if (!f)
            return;
        f->membership(6, QStringLiteral("D0"), OC, d(3, 1), 0);
        f->period(d(3, 1), d(3, 31), 1);
        const QString text
            = errorOf([] { KontrolaOmezeniTypuRozdeleni(QStringLiteral("6"), RC, OC, DN, d(2, 1), d(3, 5)); });
        QCOMPARE(text,
            QStringLiteral("Nejsou splněna pravidla nastavená pro daný typ rozdělení:\r\nDuplicita záznamů. Mezery v "
                           "časové posloupnosti. Změny v uzavřeném období."));
        QVERIFY(!KontrolaDuplicity(QStringLiteral("6"), RC, OC, DN, d(2, 1), d(3, 5)));
        QVERIFY(!KontrolaMezer(QStringLiteral("6"), RC, OC, DN, d(2, 1), d(3, 5)));
        QVERIFY(!KontrolaUzavrenehoObdobi(QStringLiteral("6"), RC, OC, DN, d(2, 1), d(3, 5)));
        // The rules of a type without flags are not consulted.
        QCOMPARE(errorOf([] { KontrolaOmezeniTypuRozdeleni(QStringLiteral("1"), RC, OC, DN, d(2, 1), d(3, 5)); }),
            QString());
        // The answer is true when no membership exists for that combination. The one membership
        // belongs to type 6 and OC, so changing either the working relation or the type turns the
        // result around.
        QVERIFY(!NemaZaznamTypuRozdeleni(QStringLiteral("6"), RC, OC, DN));
        QVERIFY(NemaZaznamTypuRozdeleni(QStringLiteral("6"), RC, OC2, DN));
        QVERIFY(NemaZaznamTypuRozdeleni(QStringLiteral("1"), RC, OC, DN));
    }

    void flags()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        const TTypRozdeleniOmezeni all = Get_TypRozdeleni_OmezeniParams(QStringLiteral("6"));
        QVERIFY(all.zakazatDuplicitu && all.zakazatMezery && all.zakazatZmenuVUzavObdobi);
        // Only the value 1 switches a rule on.
        f->exec(QStringLiteral("update TypRozdeleni set ZakazatDuplicitu = 2, ZakazatMezery = null where Kod = 6"));
        const TTypRozdeleniOmezeni some = Get_TypRozdeleni_OmezeniParams(QStringLiteral("6"));
        QVERIFY(!some.zakazatDuplicitu && !some.zakazatMezery && some.zakazatZmenuVUzavObdobi);
        // clear() does not restore the types, so the flags are put back for whatever runs next on
        // this database.
        f->exec(QStringLiteral("update TypRozdeleni set ZakazatDuplicitu = 1, ZakazatMezery = 1 where Kod = 6"));
    }

    // The reading of the rules raises an exception for a code that is not in TypRozdeleni. The
    // insertion must catch it and turn it into an entry of the error list, with no row stored and
    // no box shown.
    void unknownType()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        const QString raised = QStringLiteral("Chyba v metodě Get_TypRozdeleni_OmezeniParams.\r\nNelze nalézt typ "
                                              "rozdělení 42.");
        QCOMPARE(errorOf([] { Get_TypRozdeleni_OmezeniParams(QStringLiteral("42")); }), raised);
        // The date separator is changed so that the report shows whether it follows the regional
        // settings: the entry date has to come out as 05-01-2020.
        const TFormatSettings kept = FormatSettings();
        TFormatSettings dashes = kept;
        dashes.DateSeparator = QLatin1Char('-');
        SetFormatSettings(dashes);
        // The entry present beforehand must survive, which shows that reports are appended to the
        // caller's list.
        QStringList errors { QStringLiteral("earlier") };
        const bool inserted = VlozOsobuDoRozdeleni(
            QStringLiteral("42"), QStringLiteral("D1"), RC, OC, DN, d(6, 1), 0, false, false, false, errors);
        // Put back before the first comparison: a failing QCOMPARE leaves the function at once,
        // and the changed separator would stay in force for the cases after it.
        SetFormatSettings(kept);
        QVERIFY(!inserted);
        QCOMPARE(errors,
            (QStringList { QStringLiteral("earlier"),
                QString(86, QLatin1Char('=')) + CRLF
                    + QStringLiteral("Pracovnímu poměru RČ: 7001011234, OČ: 100, Datum nástupu: 05-01-2020") + CRLF
                    + QStringLiteral("nelze přiřadit rozdělení D1 typu 42.") + CRLF
                    + QStringLiteral("Zkontrolujte zaměstnanci rozdělení v kartě a proveďte přidělení ručně.") + CRLF
                    + raised + CRLF + CRLF }));
        QCOMPARE(f->rows(42), QStringList {});
        QCOMPARE(f->messageTexts(), QStringList {});
    }

    // Ending the open membership on 31 May would clear the way in March, but the new open-ended
    // one still meets the bounded July membership. The insertion is refused, and the open
    // membership must be found without an end, with nothing logged and no transaction left open.
    void refusalKeepsOpenMembership()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        f->membership(2, QStringLiteral("D0"), OC, d(3, 1), 0);
        f->membership(2, QStringLiteral("D0"), OC, d(7, 1), d(7, 31));
        QStringList errors;
        QVERIFY(!VlozOsobuDoRozdeleni(
            QStringLiteral("2"), QStringLiteral("D1"), RC, OC, DN, d(6, 1), 0, false, true, false, errors));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(f->rows(2), (QStringList { "2026-03-01 00:00|-", "2026-07-01 00:00|2026-07-31 00:00" }));
        QVERIFY(!f->data().InTransaction());
        QCOMPARE(f->log(), QStringList {});
    }

    void insertFailureRollsBack()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        // The new row repeats the key of the open one: the insert fails after
        // the ending has run.
        f->membership(1, QStringLiteral("D1"), OC, d(3, 1), 0);
        QStringList errors;
        QVERIFY(!VlozOsobuDoRozdeleni(
            QStringLiteral("1"), QStringLiteral("D1"), RC, OC, DN, d(3, 1), 0, false, true, false, errors));
        // A failure of the database goes to a message box, not to the error list, which is
        // reserved for refusals.
        QCOMPARE(errors, QStringList {});
        // The end is empty again although the ending had already run, so both steps belong to one
        // transaction.
        QCOMPARE(f->rows(1), QStringList { "2026-03-01 00:00|-" });
        QVERIFY(!f->data().InTransaction());
        const QStringList boxes = f->messageTexts();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Chyba při vkládání osoby do rozdělení.\nChyba V tabulce RozdeleniOsob už je záznam"))
                     && boxes.first().contains(QStringLiteral("\nUNIQUE")),
            qPrintable(boxes.first()));
        QCOMPARE(f->dialogs->messages.first().type, TMsgDlgType::mtError);
        // The ending's own row went with it; the failure stays logged.
        QCOMPARE(f->log(), QStringList { "ERROR|RozdeleniUtils" });
    }

    // The insertion runs inside a transaction opened by the caller. Its failure may undo its own
    // work only: the caller's level stays at 1, and the row the caller wrote for OC2 is still
    // there after the commit.
    void failureInsideCallersTransaction()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        f->membership(1, QStringLiteral("D1"), OC, d(3, 1), 0);
        f->data().BeginTrans();
        f->membership(1, QStringLiteral("D0"), OC2, d(1, 1), 0);
        QStringList errors;
        const bool inserted = VlozOsobuDoRozdeleni(
            QStringLiteral("1"), QStringLiteral("D1"), RC, OC, DN, d(3, 1), 0, false, true, false, errors);
        QCOMPARE(f->data().TransactionLevel(), 1);
        f->data().CommitTrans();
        QVERIFY(!inserted);
        QCOMPARE(f->rows(1), QStringList { "2026-03-01 00:00|-" });
        QCOMPARE(f->rows(1, OC2), QStringList { "2026-01-01 00:00|-" });
        QCOMPARE(f->log(), QStringList { "ERROR|RozdeleniUtils" });
    }

    void endingFailureStopsInsertion()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        f->membership(1, QStringLiteral("D0"), OC, d(3, 1), 0);
        // The trigger aborts updates but lets inserts through. If the insertion carried on after
        // the failed ending, its new row would therefore show up in the table.
        f->exec(QStringLiteral("create trigger ZamcenoRozdeleniOsob before update on RozdeleniOsob "
                               "begin select raise(abort, 'zamceno'); end"));
        QStringList errors;
        const bool inserted = VlozOsobuDoRozdeleni(
            QStringLiteral("1"), QStringLiteral("D1"), RC, OC, DN, d(6, 1), 0, false, true, false, errors);
        // Called on its own, the ending reports its failure in the same way, by returning false,
        // showing a box and logging an error; hence the two equal texts and two log rows below.
        const bool ended = UkonciOtevreneRozdeleni(QStringLiteral("1"), RC, OC, DN, d(5, 31));
        // Dropped before the checks, so that a failing one does not leave the trigger in the
        // shared database.
        f->exec(QStringLiteral("drop trigger ZamcenoRozdeleniOsob"));
        QVERIFY(!inserted);
        QVERIFY(!ended);
        QCOMPARE(errors, QStringList {});
        QCOMPARE(f->rows(1), QStringList { "2026-03-01 00:00|-" });
        QCOMPARE(f->messageTexts(),
            (QStringList { QStringLiteral("Chyba při vkládání osoby do rozdělení.\nChyba Příkaz nad tabulkou RozdeleniOsob se nezdařil.\nzamceno"),
                QStringLiteral("Chyba při vkládání osoby do rozdělení.\nChyba Příkaz nad tabulkou RozdeleniOsob se nezdařil.\nzamceno") }));
        QCOMPARE(f->log(), (QStringList { "ERROR|RozdeleniUtils", "ERROR|RozdeleniUtils" }));
        QVERIFY(!f->data().InTransaction());
    }

    // Follows the successful path through the log: the ending of the open membership is recorded
    // first and the new row second, since the ending has to come before the insertion.
    void successIsLogged()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        f->membership(1, QStringLiteral("D0"), OC, d(3, 1), 0);
        QStringList errors;
        QVERIFY(VlozOsobuDoRozdeleni(
            QStringLiteral("1"), QStringLiteral("D1"), RC, OC, DN, d(6, 1), d(6, 30), true, true, false, errors));
        QCOMPARE(f->log(), (QStringList { "UPDATE|RozdeleniUtils", "INSERT|RozdeleniUtils" }));
        QCOMPARE(
            f->rows(1), (QStringList { "2026-03-01 00:00|2026-05-31 00:00", "2026-06-01 00:00|2026-06-30 00:00" }));
        // Without withEnd the end stays empty whatever was given.
        QVERIFY(VlozOsobuDoRozdeleni(
            QStringLiteral("1"), QStringLiteral("D2"), RC, OC, DN, d(7, 1), d(7, 31), false, false, false, errors));
        // The rows are ordered by start, so the last is the one from 1 July. Its end is empty
        // although 31 July was passed, because withEnd was false.
        QCOMPARE(f->rows(1).last(), QStringLiteral("2026-07-01 00:00|-"));
        QVERIFY(!f->data().InTransaction());
    }

    // The membership that already has an end must keep it, and the single log row shows that just
    // the open one was updated. The given end lies at noon, 30 April plus half a day, and is
    // stored at midnight.
    void endingAlone()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        f->membership(1, QStringLiteral("D0"), OC, d(3, 1), 0);
        f->membership(1, QStringLiteral("D1"), OC, d(1, 1), d(2, 28));
        QVERIFY(UkonciOtevreneRozdeleni(QStringLiteral("1"), RC, OC, DN, d(4, 30) + 0.5));
        QCOMPARE(
            f->rows(1), (QStringList { "2026-01-01 00:00|2026-02-28 00:00", "2026-03-01 00:00|2026-04-30 00:00" }));
        QCOMPARE(f->log(), QStringList { "UPDATE|RozdeleniUtils" });
    }

    // The two counts are the number of lines expected from the overlap scan and the gap scan. The
    // expected lines name OC, so the rows are arranged to have their faults in the first list.
    void scans_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QList<Span>>("first");
        QTest::addColumn<QList<Span>>("second"); // of the other working relation
        QTest::addColumn<int>("overlapLines");
        QTest::addColumn<int>("gapLines");
        for (Engine e : { Engine::SQLite, Engine::Firebird }) {
            const QByteArray n = e == Engine::SQLite ? "SQLite: " : "Firebird: ";
            auto row = [&](const char* tag) -> QTestData& { return QTest::newRow((n + tag).constData()) << e; };
            row("no memberships") << QList<Span> {} << QList<Span> {} << 0 << 0;
            row("following each other") << QList<Span> { { d(1, 1), d(3, 31) }, { d(4, 1), 0 } } << QList<Span> {} << 0
                                        << 0;
            // An open-ended membership followed by another is both an overlap and a break in the
            // sequence, so each scan gives one line.
            row("first open-ended") << QList<Span> { { d(1, 1), 0 }, { d(4, 1), 0 } } << QList<Span> {} << 1 << 1;
            row("gap") << QList<Span> { { d(1, 1), d(3, 31) }, { d(4, 3), d(6, 30) } } << QList<Span> {} << 0 << 1;
            row("same start") << QList<Span> { { d(1, 1), d(1, 31) }, { d(1, 1), d(3, 31) } } << QList<Span> {} << 1
                              << 1;
            // 31 March and 1 May would make a gap within one working relation. No line is
            // expected, because the scan does not compare memberships across relations.
            row("two working relations") << QList<Span> { { d(1, 1), d(3, 31) } }
                                         << QList<Span> { { d(5, 1), d(5, 31) } } << 0 << 0;
            // The pair 31 March and 15 March counts in both scans, the pair 30 April and 5 May in
            // the gap scan only. That makes one overlap line and two gap lines: the gap scan
            // reports neighbours that do not follow day to day, even when they overlap.
            row("three in a row, two faults")
                << QList<Span> { { d(1, 1), d(3, 31) }, { d(3, 15), d(4, 30) }, { d(5, 5), 0 } } << QList<Span> {} << 1
                << 2;
        }
    }
    void scans()
    {
        QFETCH(Engine, engine);
        QFETCH(QList<Span>, first);
        QFETCH(QList<Span>, second);
        QFETCH(int, overlapLines);
        QFETCH(int, gapLines);
        Fixture* f = fixture(engine);
        if (!f)
            return;
        // The counter runs on through both lists, giving every membership its own division. The
        // case with the same start twice would otherwise repeat a key.
        int n = 0;
        for (const Span& s : first)
            f->membership(5, QStringLiteral("D%1").arg(n++), OC, s.od, s.dO);
        for (const Span& s : second)
            f->membership(5, QStringLiteral("D%1").arg(n++), OC2, s.od, s.dO);
        // Another type's memberships are not scanned.
        f->membership(1, QStringLiteral("X"), OC, d(1, 1), 0);
        f->membership(1, QStringLiteral("Y"), OC, d(1, 1), 0);
        const QString date = DateToStr(DN);
        const QStringList overlaps = ScanTypuRozdeleni(f->data(), QStringLiteral("5"), false);
        const QStringList gaps = ScanTypuRozdeleni(f->data(), QStringLiteral("5"), true);
        // A line identifies the working relation and not the membership at fault, so several
        // faults of one relation give the same text repeated.
        QCOMPARE(overlaps,
            QStringList(overlapLines,
                QStringLiteral("Chyba duplicity u zaměstnance s RČ : 7001011234, Os.č.: 100, Nástupem : ") + date));
        QCOMPARE(gaps,
            QStringList(gapLines,
                QStringLiteral("Chyba mezer u zaměstnance s RČ : 7001011234, Os.č.: 100, Nástupem : ") + date));
    }

    // Takes the record form of type 5 through saving, the ticking of its rule boxes and its
    // display. The query and the configuration container are declared before the form, which is
    // handed plain pointers to them, so they outlive it.
    void typeForm()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        // Both rules broken at once: open-ended, then a gap.
        f->membership(5, QStringLiteral("D0"), OC, d(1, 1), 0);
        f->membership(5, QStringLiteral("D1"), OC, d(4, 1), 0);
        TADOQuery q;
        q.setConnection(&f->data());
        q.SQL().setText(QStringLiteral("select * from TypRozdeleni where Kod = 5"));
        q.Open();
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        std::unique_ptr<TForm_TypRozdeleni> form(
            TAbstractBrowserForm::Create<TForm_TypRozdeleni>(nullptr, ccf.get(), &q));
        QCOMPARE(form->windowTitle(), QStringLiteral("Typ rozdělení"));

        // Saving: the gap question (answered No), the gap text, no overlap scan.
        f->dialogs->answerMessage(mrNo);
        // Both rules are on and both are broken, but the gap scan comes first and its exception
        // stops the saving, so no question about overlaps follows. Answering No also means that
        // the viewer is not opened.
        QCOMPARE(errorOf([&] { form->beforePostAction(); }),
            QStringLiteral("Nelze zapnout kontrolu mezer. Odstraňte nejdříve chyby uvedené v hlášení."));
        QCOMPARE(f->messageTexts(),
            QStringList { QStringLiteral("Při kontrole mezer došlo k chybám \nZobrazit tyto chyby?") });
        QCOMPARE(f->dialogs->messages.first().defaultResult, mrYes);
        QCOMPARE(f->dialogs->dialogs, QStringList {});

        // Ticking a rule: the question (Yes shows the viewer), the message,
        // and the box stays ticked.
        f->clear();
        f->membership(5, QStringLiteral("D0"), OC, d(1, 1), 0);
        f->membership(5, QStringLiteral("D1"), OC, d(4, 1), 0);
        // The answers are given in the order in which the form asks: the question, the viewer,
        // then the closing message.
        f->dialogs->answerMessage(mrYes);
        f->dialogs->answerDialog([](QDialog*) { return int(mrOk); });
        f->dialogs->answerMessage(mrOk);
        form->CB_ZakazatDuplicitu->setChecked(true);
        form->CB_ZakazatDuplicituClick();
        QCOMPARE(f->messageTexts(),
            (QStringList { QStringLiteral("Při kontrole duplicity došlo k chybám \nZobrazit tyto chyby?"),
                QStringLiteral("Nelze zapnout kontrolu duplicity. Odstraňte chyby uvedené v hlášení.") }));
        QCOMPARE(f->dialogs->dialogs, QStringList { QStringLiteral("Chyby výpočtu duplicity") });
        QVERIFY(form->CB_ZakazatDuplicitu->isChecked());
        f->clear();
        f->dialogs->answerMessage(mrNo);
        f->dialogs->answerMessage(mrOk);
        // From 31 January to 1 April there is a gap but no overlap, so the texts below can come
        // from the gap scan alone.
        f->membership(5, QStringLiteral("D0"), OC, d(1, 1), d(1, 31));
        f->membership(5, QStringLiteral("D1"), OC, d(4, 1), 0);
        form->CB_ZakazatMezery->setChecked(true);
        form->CB_ZakazatMezeryClick();
        QCOMPARE(f->messageTexts(),
            (QStringList { QStringLiteral("Při kontrole mezer došlo k chybám \nZobrazit tyto chyby?"),
                QStringLiteral("Nelze zapnout kontrolu mezer. Odstraňte nejdříve chyby uvedené v hlášení.") }));
        QVERIFY(form->CB_ZakazatMezery->isChecked());
        // Without faults nothing is asked; unticking never scans.
        f->clear();
        // clear() has removed the memberships, so the overlap scan finds nothing and stays silent.
        form->CB_ZakazatDuplicituClick();
        form->CB_ZakazatMezery->setChecked(false);
        form->CB_ZakazatMezeryClick();
        QCOMPARE(f->messageTexts(), QStringList {});
        // The gap rule is switched off and the overlap rule left on, and the query is reopened so
        // that the form sees the new values. With no memberships stored, saving passes without an
        // exception.
        f->exec(QStringLiteral("update TypRozdeleni set ZakazatMezery = 0, ZakazatDuplicitu = 1 where Kod = 5"));
        q.Close();
        q.Open();
        QCOMPARE(errorOf([&] { form->beforePostAction(); }), QString());

        // Shown: the agendas and their line hidden, the height set.
        form->show();
        QCOMPARE(form->height(), 370);
        QVERIFY(!form->BevelAgendy->isVisible());
        QCOMPARE(form->agendaCheckBoxes.size(), 9);
        for (TDBCheckBox* c : form->agendaCheckBoxes)
            QVERIFY(!c->isVisible());
        QVERIFY(form->CB_ZakazatMezery->isVisible());
        form->hide();
    }

    // A rule box is enabled when the type is active and the user may edit the field. Denying one
    // field must leave the other two boxes enabled, while an inactive type disables all three
    // whatever the rights are.
    void ruleBoxesFollowAktivni_data()
    {
        QTest::addColumn<bool>("aktivni");
        QTest::addColumn<QString>("denied");
        QTest::addColumn<QList<bool>>("enabled"); // duplicity, gaps, closed periods
        QTest::newRow("active") << true << QString() << QList<bool> { true, true, true };
        QTest::newRow("inactive") << false << QString() << QList<bool> { false, false, false };
        QTest::newRow("active, no right on gaps")
            << true << QStringLiteral("ZakazatMezery") << QList<bool> { true, false, true };
        QTest::newRow("active, no right on closed periods")
            << true << QStringLiteral("ZakazatZmenuVUzavObdobi") << QList<bool> { true, true, false };
        QTest::newRow("inactive, no right")
            << false << QStringLiteral("ZakazatDuplicitu") << QList<bool> { false, false, false };
    }
    void ruleBoxesFollowAktivni()
    {
        QFETCH(bool, aktivni);
        QFETCH(QString, denied);
        QFETCH(QList<bool>, enabled);
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        // The module is shared between the rows of the table, so denials must not carry over from
        // one to the next.
        f->module->fakeSecurity().deniedFields.clear();
        if (!denied.isEmpty())
            f->module->fakeSecurity().deniedFields.insert(QStringLiteral("TypRozdeleni.") + denied);
        TADOQuery q;
        q.setConnection(&f->data());
        q.SQL().setText(QStringLiteral("select * from TypRozdeleni where Kod = 1"));
        q.Open();
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        std::unique_ptr<TForm_TypRozdeleni> form(
            TAbstractBrowserForm::Create<TForm_TypRozdeleni>(nullptr, ccf.get(), &q));
        // The handler is called directly once the box is set; it has to work out the state of the
        // rule boxes from the box and the rights.
        form->CB_Aktivni->setChecked(aktivni);
        form->CB_AktivniClick();
        // Cleared before the comparison, which leaves the function when it fails. The boxes
        // already hold the state the handler gave them.
        f->module->fakeSecurity().deniedFields.clear();
        QCOMPARE((QList<bool> { form->CB_ZakazatDuplicitu->isEnabled(), form->CB_ZakazatMezery->isEnabled(),
                     form->CB_ZakazatZmenuVUzavObdobi->isEnabled() }),
            enabled);
    }

    // Follows the way from the menu to the list: the main window's action gives a registered name,
    // the registry gives a factory for that name, and the factory makes the browser whose filter,
    // rows and columns are checked.
    void browserAndRegistry()
    {
        Fixture* f = fixture(Engine::SQLite);
        QVERIFY(f);
        // The registry is shared, so it is emptied before the registration and again at the end,
        // leaving no entries behind for other cases.
        FrameClassRegistry().clear();
        registerPersonsClasses(FrameClassRegistry());
        {
            TMainWindow w;
            QCOMPARE(w.registeredNameOf(w.A_TypyRozdeleni), QStringLiteral("TCSB_TypRozdeleni"));
        }
        const TNonModalFormFactory factory
            = FrameClassRegistry().nonModalFormFactory(QStringLiteral("TCSB_TypRozdeleni"));
        QVERIFY(factory);
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        std::unique_ptr<TAbstractNonModalForm> made(factory(nullptr, ccf.get(), QString(), nullptr));
        auto* browser = dynamic_cast<TCSB_TypRozdeleni*>(made.get());
        QVERIFY(browser);
        // The filter leaves out the system's types, which is why 7 and -1 are missing from the
        // expected codes although seed() stores them.
        QCOMPARE(browser->getStaticFilter(), QStringLiteral("( Kod <> 7 ) and ( Kod <> -1 )"));
        QCOMPARE(browser->getBrowserFormClass().ClassName, QStringLiteral("TForm_TypRozdeleni"));
        TCustomADODataSet* ds = browser->mainDataSet();
        QVERIFY(ds && ds->Active());
        QList<int> codes;
        for (ds->First(); !ds->Eof(); ds->Next())
            codes << ds->FieldByName(QStringLiteral("Kod")).AsInteger();
        // The codes are sorted because the order of the list is not what is checked here.
        std::sort(codes.begin(), codes.end());
        QCOMPARE(codes, (QList<int> { 1, 2, 3, 4, 5, 6, 8 }));
        QStringList columns;
        for (int i = 0; i < browser->DBGrid->Columns().Count(); ++i)
            columns << browser->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(columns, (QStringList { "Kod", "Popis" }));
        // The browser is destroyed before the registry that produced it is emptied.
        made.reset();
        FrameClassRegistry().clear();
    }
};

// Supplies main() with the application object that the forms and windows need. The moc output is
// included below it because the test class is declared in a source file and not in a header.
QTEST_MAIN(TestDivisionRules)
#include "tst_division_rules.moc"
