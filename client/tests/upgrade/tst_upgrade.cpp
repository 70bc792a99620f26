/*
 * Checks how a canteen database of an older structure is brought to the present one. The first
 * tests need no database: they work on structures parsed from text and on recorded SQL statements.
 * The others use an Upgrade, which turns a new SQLite database back into an older one, fills it,
 * and then runs either single hooks or the whole restructuring. The version stamp the upgrade
 * starts from decides which dated steps run, and a callback at named points records those steps or
 * makes one fail. makeOld() drops tables, so rows are inserted after it.
 */
#include "client/RefektaDBStructure.h"
#include "database/ContainerText.h"
#include "database/DBPasswordHash.h"
#include "database/DBStructureFile.h"
#include "database/DBStructureKeys.h"
#include "database/DatabaseCreator.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GStrUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/CodePage1250.h"
#include "platform/ui/DialogService.h"

#include <QDate>
#include <QtTest>

using namespace refektatest;
namespace K = DBStructureKeys;

namespace {

const QString App = QStringLiteral("REFEKTA");

// The tables of the older versions, as the tests make them: NastaveniOsobyProWeb,
// PravaProPortalis and FotkaOsoby existed then only.
const char* const kOldTables = R"SDF(
NastaveniOsobyProWeb {
  Number = 90
  Fields [
    RC          { Type = "VARCHAR(15)" Primary = true Required = true }
    VstupniUdaj { Type = "VARCHAR(40)" }
  ]
}
PravaProPortalis {
  Number = 91
  Fields [
    RC       { Type = "VARCHAR(15)" Primary = true Required = true }
    TypPrava { Type = "VARCHAR(20)" Primary = true Required = true }
    Hodnota  { Type = "VARCHAR(100)" }
    Osoby    { Type = "VARCHAR(200)" }
    Skupiny  { Type = "VARCHAR(200)" }
    Priznak  { Type = "SMALLINT" }
  ]
}
FotkaOsoby {
  Number = 92
  Fields [
    RC    { Type = "VARCHAR(15)" Primary = true Required = true }
    fotka { Type = "BLOB(0,0)" }
  ]
}
)SDF";

// Gives a sub-container and ends the program if the name is not there or holds a plain value, so
// callers can chain calls and delete entries without null checks.
TGConfigurationContainer* child(TGConfigurationContainer* parent, const QString& name)
{
    TGConfigurationContainer* c = parent->currentFindElement(name);
    if (!c || !c->isContainer())
        qFatal("no %s", qPrintable(name));
    return c;
}

// The structure of the client now, with the system tables.
TGContainerPtr newStructure()
{
    // Works on a clone, so that callers such as oldStructure() can delete entries without changing
    // the client's own structure for later tests.
    TGContainerPtr s = structureSource()->currentFindElement(K::DatabaseStructure)->clone();
    TDatabaseCreator::addSystemTablesDefinitions(s.get());
    return s;
}

// The structure of a database of 2009: Osoba without the portal login,
// PracovniPomer without ID, the memberships kept per person (their start
// not yet part of the key), and the tables of that time.
TGContainerPtr oldStructure()
{
    // Starts from the present structure and takes away what it gained since, so the tables that
    // are not touched here stay equal on both sides of the upgrade.
    TGContainerPtr s = newStructure();
    child(child(s.get(), QStringLiteral("Osoba")), K::Fields)->currentDeleteItem(QStringLiteral("PortalisLogin"));
    TGConfigurationContainer* relation = child(s.get(), QStringLiteral("PracovniPomer"));
    child(relation, K::Fields)->currentDeleteItem(QStringLiteral("ID"));
    relation->currentDeleteItem(K::Indexes);
    TGConfigurationContainer* memberships = child(s.get(), QStringLiteral("PrirazeniOsobDoPristSkup"));
    TGConfigurationContainer* membershipFields = child(memberships, K::Fields);
    membershipFields->currentDeleteItem(QStringLiteral("OsobniCislo"));
    membershipFields->currentDeleteItem(QStringLiteral("DatumNastupu"));
    TGConfigurationContainer* from = child(membershipFields, QStringLiteral("PlatnostOd"));
    // Without these two marks a membership may have no start at all. oldMemberships() relies on
    // this for the row that the new key later refuses.
    from->currentDeleteItem(K::Primary);
    from->currentDeleteItem(K::Required);
    memberships->currentDeleteItem(K::Indexes);
    child(memberships, K::ForeignKeys)->currentDeleteItem(QStringLiteral("PatriPracovnimuPomeru"));
    TGContainerPtr old = ReadContainerText(QString::fromUtf8(kOldTables), QStringLiteral("old tables"));
    // The entries are cloned, because the container they were parsed into is released at the end
    // of this function.
    for (qint32 i = 0; i < old->currentCount(); ++i)
        s->currentAddItem(old->currentNames(i), old->currentItems(i)->clone());
    return s;
}

// The hooks, callable one by one.
class TExposed : public TRefektaDBStructure {
public:
    using TRefektaDBStructure::restructure_after;
    using TRefektaDBStructure::restructure_afterDeleteForeignKeys;
    using TRefektaDBStructure::restructure_beforeCreateForeignKeys;
    using TRefektaDBStructure::setRestructureLog;
    using TRefektaDBStructure::TRefektaDBStructure;
};

// Sets the callback for the length of a scope. The callback is static and usually captures locals
// of the test, so it must go even when a failing check leaves the method early. Declare the
// captured variables before the scope object, so that they outlive it.
struct SeamScope {
    explicit SeamScope(std::function<void(const char*)> seam) { TRefektaDBStructure::SetUpgradeSeam(std::move(seam)); }
    ~SeamScope() { TRefektaDBStructure::SetUpgradeSeam(nullptr); }
};

// The bytes an older program stored for the password: what the legacy
// routine turns back into the text. Each byte stands alone, so each is found
// by trying.
QByteArray legacyStoredPassword(const QString& password)
{
    const QByteArray text = ToCP1250(password);
    QByteArray stored;
    // For each position all 256 byte values are tried behind the bytes already found, until the
    // legacy routine gives the wanted character at that position. A password of six characters
    // takes at most 6 * 256 = 1536 calls.
    for (qsizetype i = 0; i < text.size(); ++i)
        for (int b = 0; b < 256; ++b)
            if (ScrambleAnsiPassword(stored + char(b)).at(i) == text.at(i)) {
                stored += char(b);
                break;
            }
    if (stored.size() != text.size())
        qFatal("no legacy form");
    return stored;
}

QVariant day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// Null, but typed as a date, so it can be bound to a date column like a real day.
const QVariant kNoDay = QVariant(QMetaType(QMetaType::QDate));

// One database for one test, with helpers to age it, fill it and read it back. open() has to
// succeed before the other members are used, as they go through the connection it makes.
class Upgrade {
public:
    Upgrade()
        : db(Engine::SQLite)
    {
    }
    // Gives null when no database could be made; the tests then return at once.
    TADOConnection* open() { return db.createOrSkip(__FILE__, __LINE__); }
    TADOConnection& c() { return *db.connection(); }

    // The first column of the first row. Without a row the result is an invalid QVariant, which
    // toInt() turns into 0.
    QVariant value(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        q.Open();
        return q.Eof() ? QVariant() : q.Fields().Fields(0)->Value();
    }
    // The rows of the query, the columns joined by "|", NULL for null.
    QStringList rows(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.Fields().Count(); ++i) {
                const TField* f = q.Fields().Fields(i);
                // Null is tested before the type, so an empty date appears as NULL and not as some
                // day.
                if (f->IsNull())
                    cells << QStringLiteral("NULL");
                else if (f->DataType() == ftDate || f->DataType() == ftDateTime || f->DataType() == ftTimeStamp)
                    cells << QDateTimeFromDateTime(f->AsDateTime()).date().toString(Qt::ISODate);
                else
                    cells << f->AsString();
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Values are bound, one mark for each column, and must come in the order of the columns. Table
    // and column names go into the statement as text.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        c().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values);
    }
    // The database brought back to the structure of 2009, stored with that
    // stamp.
    void makeOld(TDateTime stamp)
    {
        TGContainerPtr old = oldStructure();
        TDatabaseCreator creator(&c(), App);
        // Checks are off because the three tables are dropped while others may still refer to
        // them. They stay off on return, so the old rows can be inserted in any order; the test
        // switches them on again.
        c().setForeignKeys(false);
        for (const QString& table :
            { QStringLiteral("Osoba"), QStringLiteral("PracovniPomer"), QStringLiteral("PrirazeniOsobDoPristSkup") }) {
            // These tables exist in both structures with different columns, so they are dropped
            // first. The three tables of the next loop exist only in the old one and are simply
            // created.
            creator.SQL_deleteTable(table, true);
            creator.SQL_createTable(table, child(old.get(), table), true);
        }
        for (const QString& table : { QStringLiteral("NastaveniOsobyProWeb"), QStringLiteral("PravaProPortalis"),
                 QStringLiteral("FotkaOsoby") })
            creator.SQL_createTable(table, child(old.get(), table), true);
        // Stores the old definitions together with the stamp, so a later restructuring finds an
        // old version to start from. An earlier stamp brings more dated steps into the run.
        creator.storeDBStructureToDatabase(old.get(), nullptr, stamp);
    }
    // Persons, working relations and per-person memberships of 2009.
    void oldMemberships()
    {
        // Only the first person has a portal password already, so the upgrade must not overwrite
        // it; the second has none and can take the one from the web settings.
        const QStringList person { "RC", "Prijmeni", "Jmeno", "PortalisPassword" };
        insert(QStringLiteral("Osoba"), person, { "7001", "Novák", "Jan", "vlastni" });
        insert(QStringLiteral("Osoba"), person, { "7002", "Malá", "Eva", QVariant() });
        insert(QStringLiteral("Osoba"), person, { "7003", "Bez", "Pomeru", QVariant() });
        // Read in this order, not in the order of the key.
        const QStringList relation { "RC", "OsobniCislo", "DatumNastupu" };
        insert(QStringLiteral("PracovniPomer"), relation, { "7002", "201", day(2020, 1, 1) });
        insert(QStringLiteral("PracovniPomer"), relation, { "7001", "102", day(2019, 1, 1) });
        insert(QStringLiteral("PracovniPomer"), relation, { "7001", "101", day(2018, 1, 1) });
        insert(QStringLiteral("PristupovaSkupinaOsob"), { "Kod", "Popis" }, { "S1", "Jedna" });
        insert(QStringLiteral("PristupovaSkupinaOsob"), { "Kod", "Popis" }, { "S2", "Dva" });
        const QStringList membership { "Kod", "RC", "PlatnostOd", "PlatnostDo" };
        // This person has two working relations, so the one row has to become two, one for each
        // relation.
        insert(QStringLiteral("PrirazeniOsobDoPristSkup"), membership, { "S1", "7001", day(2020, 1, 1), kNoDay });
        insert(QStringLiteral("PrirazeniOsobDoPristSkup"), membership,
            { "S2", "7002", day(2021, 1, 1), day(2021, 12, 31) });
        // This person has no working relation, so the membership has nothing to be attached to and
        // is expected in the report of rows not converted.
        insert(QStringLiteral("PrirazeniOsobDoPristSkup"), membership, { "S1", "7003", day(2020, 1, 1), kNoDay });
        // No start: the new key cannot take it.
        insert(QStringLiteral("PrirazeniOsobDoPristSkup"), membership, { "S1", "7002", kNoDay, kNoDay });
    }
    // The whole restructuring to the client's structure file, by the
    // canteen's structure object.
    void restructure()
    {
        // Written before the run starts, because the restructuring takes its target from this
        // file.
        structureSource()->saveToFile(StructureFileName());
        // Scripted boxes replace the real ones, so no question of the run waits for a hand.
        auto dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        try {
            TRefektaDBStructure s(&c(), App);
            s.setCommandLine({});
            if (!s.restructureDatabase(&c(), QStringLiteral("test"), 2, true, true, true))
                qFatal("declined");
        } catch (...) {
            // The dialog service is global, so it is put back on the failing path too before the
            // exception goes on to the test.
            SetDialogService(nullptr);
            throw;
        }
        SetDialogService(nullptr);
    }
    QStringList logComments(const QString& description)
    {
        // The second sort column separates entries with the same time stamp, so last() is the
        // newest one. The description is pasted into the statement and must not contain a quote.
        return rows(QStringLiteral("SELECT GComment FROM SYS_LOG WHERE GDecription = '%1' ORDER BY GTimeStamp, "
                                   "GTimeStampAddValue")
                        .arg(description));
    }

    TRefektaTestDatabase db;
};

// The rows of the membership table now, ordered.
const QString kMembershipRows
    = QStringLiteral("SELECT Kod, RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo FROM PrirazeniOsobDoPristSkup "
                     "ORDER BY Kod, RC, OsobniCislo");

} // namespace

// The tests up to serverRebuildGuards() need no database. Each of the others makes its own, so
// neither rows nor log entries pass from one to the next.
class TestUpgrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- pure structure work

    void foreignKeyTypesFollowTheChain()
    {
        // C points at B, B at A: A's type reaches C.
        TGContainerPtr s = ReadContainerText(QStringLiteral(R"SDF(
A { Number = 1 Fields [ id { Type = "INTEGER" Primary = true } kod { Type = "VARCHAR(20)" } ] }
B { Number = 2
    Fields [ aid { Type = "SMALLINT" Primary = true } akod { Type = "VARCHAR(10)" } ]
    ForeignKeys { KA { MasterTableName = "A" MasterTableFields = "id, kod" DetailTableFields = "aid,akod" } } }
C { Number = 3
    Fields [ baid { Type = "VARCHAR(5)" } ]
    ForeignKeys { KB { MasterTableName = "B" MasterTableFields = "aid" DetailTableFields = " baid " }
                  KX { MasterTableName = "Missing" MasterTableFields = "x" DetailTableFields = "baid" } } }
)SDF"),
            QStringLiteral("chain"));
        // Three columns change: aid to INTEGER, akod to VARCHAR(20) and baid to INTEGER, the last
        // by way of B. The blanks in the field lists do not matter, and the key to a table that is
        // not defined is passed over.
        QCOMPARE(PropagateForeignKeyTypes(s.get()), 3);
        auto type = [&](const char* table, const char* field) {
            return s->currentFindElement(QString::fromLatin1(table))
                ->currentFindElement(K::Fields)
                ->currentFindElement(QString::fromLatin1(field))
                ->currentGetStringDefault(K::Type, QString());
        };
        QCOMPARE(type("B", "aid"), QStringLiteral("INTEGER"));
        QCOMPARE(type("B", "akod"), QStringLiteral("VARCHAR(20)"));
        QCOMPARE(type("C", "baid"), QStringLiteral("INTEGER"));
        QCOMPARE(type("A", "id"), QStringLiteral("INTEGER"));
        // A second pass finds nothing to change: the first one has already carried the types to
        // the end of the chain.
        QCOMPARE(PropagateForeignKeyTypes(s.get()), 0);
    }

    // Two keys ask for different types of the same column, INTEGER and SMALLINT, so no result can
    // satisfy both. Repeating until nothing changes would go on for ever; the test asks only that
    // the call comes back and reports changes, not which type wins.
    void foreignKeyTypesThatDisagreeEnd()
    {
        TGContainerPtr s = ReadContainerText(QStringLiteral(R"SDF(
A { Number = 1 Fields [ id { Type = "INTEGER" } ] }
B { Number = 2 Fields [ id { Type = "SMALLINT" } ] }
C { Number = 3 Fields [ x { Type = "VARCHAR(5)" } ]
    ForeignKeys { KA { MasterTableName = "A" MasterTableFields = "id" DetailTableFields = "x" }
                  KB { MasterTableName = "B" MasterTableFields = "id" DetailTableFields = "x" } } }
)SDF"),
            QStringLiteral("conflict"));
        QVERIFY(PropagateForeignKeyTypes(s.get()) > 0);
    }

    void serverRebuildStatements_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("rename");
        QTest::newRow("SQL Server") << int(cdtMSSQL) << QStringLiteral("EXEC sp_rename 'tmpu_T','T'");
        QTest::newRow("Oracle") << int(cdtOracle) << QStringLiteral("ALTER TABLE  tmpu_T RENAME TO T");
    }
    void serverRebuildStatements()
    {
        QFETCH(int, engine);
        QFETCH(QString, rename);
        TGContainerPtr s = ReadContainerText(QStringLiteral(R"SDF(
T { Number = 5 Fields [ a { Type = "INTEGER" Primary = true Required = true } b { Type = "VARCHAR(10)" } ]
    Indexes { IB { indexFields = "b" } } }
)SDF"),
            QStringLiteral("one table"));
        // Built from an engine and a version instead of a connection, so the statements for both
        // servers can be checked without a server.
        TDatabaseCreator creator(TConnectedDatabaseType(engine), QStringLiteral("11.2"));
        QStringList statements;
        creator.setStatementExecutor([&](const QString& sql) { statements << sql; });
        // The row count is 4 for whatever table is asked, so the copy looks complete and the
        // rebuild goes on to its end.
        RebuildTablesForServer(creator, s.get(), [](const QString&) { return qint64(4); });
        // A temporary table left behind by an interrupted run would block the CREATE that follows,
        // so it is dropped first.
        QCOMPARE(statements.value(0),
            QStringLiteral("DROP TABLE tmpu_T")
                .append(engine == cdtOracle ? QStringLiteral(" CASCADE CONSTRAINTS PURGE") : QString()));
        QVERIFY2(
            statements.value(1).startsWith(QStringLiteral("CREATE TABLE tmpu_T")), qPrintable(statements.value(1)));
        const qsizetype copy = statements.indexOf(QStringLiteral("INSERT INTO tmpu_T (a,b) SELECT a,b FROM T"));
        const qsizetype drop = statements.indexOf(
            QStringLiteral("DROP TABLE T")
                .append(engine == cdtOracle ? QStringLiteral(" CASCADE CONSTRAINTS PURGE") : QString()));
        const qsizetype renamed = statements.indexOf(rename);
        // Statements 0 and 1 are the drop and the create, so the copy can only come later.
        // indexOf() gives -1 for a statement that was never issued, so the chain of comparisons
        // catches that as well as a wrong order.
        QVERIFY2(copy > 1 && drop > copy && renamed > drop, qPrintable(statements.join(QLatin1Char('\n'))));
        // The index comes last, when the table already bears its final name.
        QVERIFY2(statements.last().contains(QStringLiteral("INDEX")), qPrintable(statements.last()));
    }

    void serverRebuildGuards()
    {
        TGContainerPtr s = ReadContainerText(QStringLiteral(R"SDF(
T { Number = 5 Fields [ a { Type = "INTEGER" Primary = true Required = true } ] }
U { Fields [ a { Type = "INTEGER" } ] }
)SDF"),
            QStringLiteral("tables"));
        // A copy short of rows: the old table stays.
        {
            TDatabaseCreator creator(cdtMSSQL);
            QStringList statements;
            creator.setStatementExecutor([&](const QString& sql) { statements << sql; });
            try {
                // T counts 3 rows and its copy 2, so the rebuild has to stop between copying and
                // dropping.
                RebuildTablesForServer(creator, s.get(),
                    [](const QString& table) { return table == QLatin1String("T") ? qint64(3) : qint64(2); });
                QFAIL("no failure");
            } catch (const Exception& e) {
                // The outer exception names the table, the inner one gives the reason.
                QCOMPARE(e.Message(), QStringLiteral("Chyba při upgrade tabulky T !"));
                QVERIFY(e.inner());
                QCOMPARE(e.inner()->Message(),
                    QStringLiteral("Počet záznamů převedených do tabulky: \"tmpu_T\" nesouhlasí s počtem záznamů "
                                   "tabulky: \"T\"!"));
            }
            // This is the point of the guard: as long as the copy is incomplete, the old table
            // holds the only full set of rows.
            QVERIFY(!statements.contains(QStringLiteral("DROP TABLE T")));
        }
        // A rename that fails stops the table with its name.
        {
            TDatabaseCreator creator(cdtMSSQL);
            // Only the rename throws; the other statements succeed without doing anything, and the
            // equal counts let the rebuild get that far.
            creator.setStatementExecutor([&](const QString& sql) {
                if (sql.startsWith(QStringLiteral("EXEC sp_rename")))
                    throw Exception(QStringLiteral("rename refused"));
            });
            QCOMPARE(
                failureOf([&] { RebuildTablesForServer(creator, s.get(), [](const QString&) { return qint64(1); }); }),
                QStringLiteral("Chyba při upgrade tabulky T !"));
        }
        // A definition without its number.
        {
            TGContainerPtr u = ReadContainerText(
                QStringLiteral("U { Fields [ a { Type = \"INTEGER\" } ] }"), QStringLiteral("no number"));
            TDatabaseCreator creator(cdtOracle, QStringLiteral("11.2"));
            QStringList statements;
            creator.setStatementExecutor([&](const QString& sql) { statements << sql; });
            try {
                RebuildTablesForServer(creator, u.get(), [](const QString&) { return qint64(0); });
                QFAIL("no failure");
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), QStringLiteral("Chyba při upgrade tabulky U !"));
                QCOMPARE(e.inner()->Message(),
                    QStringLiteral("Tabulka: \"U\" namá v definici struktury databáze definováno číslo!"));
            }
            // The number is checked before the first statement, so a faulty definition leaves the
            // database untouched, even the temporary table.
            QVERIFY(statements.isEmpty());
        }
    }

    // ---- on databases

    void newDatabaseRunsNoDatedStep()
    {
        Upgrade f;
        if (!f.open())
            return;
        // A is the parent of B, which gives the hierarchy one pair to be built from.
        f.insert(QStringLiteral("Rozdeleni"), { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni" },
            { 8, "A", "Závod", day(2020, 1, 1) });
        f.insert(QStringLiteral("Rozdeleni"),
            { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni", "RozdeleniRodice", "Rodic" },
            { 8, "B", "Dílna", day(2020, 1, 1), 8, "A" });
        // Has a code but no button number. A dated step would copy the 7 over, so the NULL at the
        // end shows that it did not run.
        f.insert(QStringLiteral("MapovaniJidlaVTerminalu"),
            { "Terminal", "TypDennihoJidla", "CisloNabidky", "kodVTerminalu" }, { "T1", "OB", 1, 7 });
        QStringList points;
        SeamScope seam([&](const char* point) { points << QString::fromLatin1(point); });
        TExposed s(&f.c(), App);
        TDatabaseCreator creator(&f.c(), App);
        const TGContainerPtr structure = newStructure();
        // The starting version 0 stands for a new database. The hooks are called in their order
        // within a restructuring, with the same structure as old and new.
        s.restructure_afterDeleteForeignKeys(&f.c(), &creator, 0, 1, structure.get(), structure.get());
        s.restructure_beforeCreateForeignKeys(&f.c(), &creator, 0, 1, structure.get(), structure.get());
        s.restructure_after(&f.c(), &creator, 0, 1, structure.get(), structure.get());
        QCOMPARE(points, QStringList());
        // The hierarchy is filled even though no dated point was passed, so this work does not
        // depend on the version. contains() leaves room for further pairs from the seed.
        QVERIFY(f.rows(QStringLiteral("SELECT TypNadrazene, KodNadrazene, TypPodrizene, KodPodrizene FROM "
                                      "HierarchieRozdeleni"))
                    .contains(QStringLiteral("8|A|8|B")));
        QCOMPARE(f.rows(QStringLiteral("SELECT CisloTlacitkaVTerminalu FROM MapovaniJidlaVTerminalu")),
            QStringList { "NULL" });
    }

    void cardsNumberedBefore200811()
    {
        Upgrade f;
        if (!f.open())
            return;
        TGContainerPtr old = newStructure();
        // Unlike makeOld(), this ages a single table: the cards lose their ID and their indexes,
        // and everything else stays as it is now.
        TGConfigurationContainer* card = child(old.get(), QStringLiteral("Karta"));
        child(card, K::Fields)->currentDeleteItem(QStringLiteral("ID"));
        card->currentDeleteItem(K::Indexes);
        TDatabaseCreator creator(&f.c(), App);
        f.c().setForeignKeys(false);
        creator.SQL_deleteTable(QStringLiteral("Karta"), true);
        creator.SQL_createTable(QStringLiteral("Karta"), card, true);
        for (const char* code : { "K9", "K1", "K5" })
            f.insert(QStringLiteral("Karta"), { "Kod", "OznaceniMedia" }, { code, "karta" });
        QStringList points;
        SeamScope seam([&](const char* point) {
            points << QString::fromLatin1(point);
            // Only the card step may pass. The steps behind it expect tables this database does
            // not have, and making them fail also shows that one failure does not stop the hook.
            if (qstrcmp(point, "afterDeleteForeignKeys.1") != 0)
                throw Exception(QStringLiteral("jen karty"));
        });
        TExposed s(&f.c(), App);
        const TGContainerPtr structure = newStructure();
        // Early enough for the card step to run. databaseOf2009() starts from 1 January 2009 and
        // no longer meets that step, so its limit lies between the two dates.
        s.restructure_afterDeleteForeignKeys(&f.c(), &creator, EncodeDate(2008, 11, 3), 1, old.get(), structure.get());
        f.c().setForeignKeys(true);
        QCOMPARE(points.value(0), QStringLiteral("afterDeleteForeignKeys.1"));
        // The numbers follow the order of insertion, K9, K1, K5, and not the order of the codes.
        QCOMPARE(
            f.rows(QStringLiteral("SELECT Kod, ID FROM Karta ORDER BY ID")), (QStringList { "K9|1", "K1|2", "K5|3" }));
        // Every later step was made to fail; each says so and the hook went on.
        QCOMPARE(f.logComments(QStringLiteral("Chyba při upgrade dat databáze")).size(), 4);
    }

    void photosMoveBefore2008()
    {
        Upgrade f;
        if (!f.open())
            return;
        int moves = 0;
        // Stands in for the real move and only counts its calls, after checking that it received
        // the test's own connection.
        TRefektaDBStructure::SetPersonPhotoMove([&](TADOConnection& c) {
            QCOMPARE(&c, &f.c());
            ++moves;
        });
        TExposed s(&f.c(), App);
        TDatabaseCreator creator(&f.c(), App);
        const TGContainerPtr structure = newStructure();
        // Two runs one day apart: from 26 May 2008 the photos move, from 27 May they do not. One
        // call in all therefore fixes the limit to the day.
        s.restructure_after(&f.c(), &creator, EncodeDate(2008, 5, 26), 1, structure.get(), structure.get());
        s.restructure_after(&f.c(), &creator, EncodeDate(2008, 5, 27), 1, structure.get(), structure.get());
        // Cleared before the check, because a failing QCOMPARE returns at once and the callback
        // refers to locals of this method.
        TRefektaDBStructure::SetPersonPhotoMove(nullptr);
        QCOMPARE(moves, 1);
    }

    void databaseOf2009()
    {
        Upgrade f;
        if (!f.open())
            return;
        f.makeOld(EncodeDate(2009, 1, 1));
        f.oldMemberships();
        // The first person has a portal password already and must keep it; the second has none and
        // gets this text exactly as stored, special characters included.
        f.insert(QStringLiteral("NastaveniOsobyProWeb"), { "RC", "VstupniUdaj" }, { "7001", "z webu" });
        f.insert(QStringLiteral("NastaveniOsobyProWeb"), { "RC", "VstupniUdaj" }, { "7002", "Šifra+/=" });
        const QStringList right { "RC", "TypPrava", "Hodnota", "Osoby", "Skupiny", "Priznak" };
        // Carries a value in each column, so a copy of the right that lost one of them would show.
        f.insert(QStringLiteral("PravaProPortalis"), right, { "7001", "prohlizeni", "1", "7002;7003", "S1", 1 });
        f.insert(QStringLiteral("PravaProPortalis"), right, { "7001", "objednavani", "1", QVariant(), QVariant(), 0 });
        f.insert(QStringLiteral("MapovaniJidlaVTerminalu"),
            { "Terminal", "TypDennihoJidla", "CisloNabidky", "kodVTerminalu" }, { "T1", "OB", 1, 7 });
        f.insert(QStringLiteral("MapovaniJidlaVTerminalu"),
            { "Terminal", "TypDennihoJidla", "CisloNabidky", "kodVTerminalu" }, { "T1", "OB", 2, 9 });
        f.insert(QStringLiteral("FotkaOsoby"), { "RC", "fotka" }, { "7001", QByteArray("x") });
        TGContainerPtr settings = TGConfigurationContainer::Create();
        // One entry the upgrade removes and one it must leave alone, to show that the settings are
        // edited and not thrown away.
        settings->currentSetInteger(QStringLiteral("QuickMenu"), 3, true);
        settings->currentSetInteger(QStringLiteral("Jine"), 1, true);
        const QByteArray hashed = MakeStoredPassword(QStringLiteral("Jiné2"));
        // The first user has the password in its legacy form, the second in the salted form, so
        // converting and leaving alone are both covered.
        f.insert(QStringLiteral("SYS_USR"),
            { "applicationID", "UserName", "GActive", "ADAuthentication", "Passwd", "UserSettingCCF" },
            { App, "NOVAK", 1, 0, legacyStoredPassword(QStringLiteral("Heslo1")), settings->saveToBytes() });
        f.insert(QStringLiteral("SYS_USR"), { "applicationID", "UserName", "GActive", "ADAuthentication", "Passwd" },
            { App, "NOVA", 1, 0, hashed });
        // Switched on only after the old rows are in, since they were inserted with the checks
        // off.
        f.c().setForeignKeys(true);

        QStringList points;
        SeamScope seam([&](const char* point) { points << QString::fromLatin1(point); });
        f.restructure();

        // Counting starts at 2 in both hooks: the card step and the photo move apply to earlier
        // databases only. The reinsertion is a point of its own within step 5.
        QCOMPARE(points,
            (QStringList { "afterDeleteForeignKeys.2", "afterDeleteForeignKeys.3", "afterDeleteForeignKeys.4",
                "afterDeleteForeignKeys.5", "memberships.reinsert", "after.2", "after.3", "after.4" }));
        QCOMPARE(f.logComments(QStringLiteral("Chyba při upgrade dat databáze")), QStringList());
        // The working relations numbered as read.
        QCOMPARE(f.rows(QStringLiteral("SELECT OsobniCislo, ID FROM PracovniPomer ORDER BY ID")),
            (QStringList { "201|1", "102|2", "101|3" }));
        // Osoba in its new form at once; the portal password copied as stored
        // where there was none.
        QCOMPARE(f.rows(QStringLiteral("SELECT RC, PortalisPassword, PortalisLogin FROM Osoba ORDER BY RC")),
            (QStringList { "7001|vlastni|NULL", "7002|Šifra+/=|NULL", "7003|NULL|NULL" }));
        // One membership per working relation; the person without one lost it;
        // the membership without a start could not go back.
        QCOMPARE(f.rows(kMembershipRows),
            (QStringList { "S1|7001|101|2018-01-01|2020-01-01|NULL", "S1|7001|102|2019-01-01|2020-01-01|NULL",
                "S2|7002|201|2020-01-01|2021-01-01|2021-12-31" }));
        // Both rows that could not be converted stand in one log entry.
        const QStringList reported = f.logComments(QStringLiteral("Upgrade dat databáze - nepřevedené záznamy"));
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains(QStringLiteral("\"S1\", \"7003\", 1.1.2020, NULL")), qPrintable(reported[0]));
        // This row did find its relation, 201, and failed only when it was inserted, because
        // PlatnostOd is now required as part of the key.
        QVERIFY2(reported[0].contains(QStringLiteral("Záznam nelze vložit (Kod, RC, OsobniCislo, DatumNastupu, "
                                                     "PlatnostOd, PlatnostDo: \"S1\", \"7002\", \"201\", 1.1.2020, "
                                                     "NULL, NULL)")),
            qPrintable(reported[0]));
        // The entry of the run itself repeats the rejected row, so it can be found there too.
        const QString run = f.logComments(QStringLiteral("Restrukturalizace databáze")).last();
        QVERIFY2(run.contains(QStringLiteral("\"S1\", \"7002\", \"201\", 1.1.2020, NULL, NULL")), qPrintable(run));
        // The users: the salted form, which the check reads as the new one;
        // a password in that form already stays as it is.
        const QByteArray converted
            = f.value(QStringLiteral("SELECT Passwd FROM SYS_USR WHERE UserName = 'NOVAK'")).toByteArray();
        QVERIFY(IsHashedStoredPassword(converted));
        QCOMPARE(CheckStoredPassword(converted, QStringLiteral("Heslo1"), false), TStoredPasswordMatch::Accepted);
        // Compared byte for byte: hashing the hash once more would lock the user out.
        QCOMPARE(f.value(QStringLiteral("SELECT Passwd FROM SYS_USR WHERE UserName = 'NOVA'")).toByteArray(), hashed);
        TGContainerPtr stored = TGConfigurationContainer::Create();
        stored->loadFromBytes(
            f.value(QStringLiteral("SELECT UserSettingCCF FROM SYS_USR WHERE UserName = 'NOVAK'")).toByteArray());
        QVERIFY(!stored->currentFindElement(QStringLiteral("QuickMenu")));
        QCOMPARE(stored->currentGetIntegerDefault(QStringLiteral("Jine"), 0), 1);
        // The portal rights and the terminal buttons.
        QCOMPARE(f.rows(QStringLiteral("SELECT RC, TypPrava, Hodnota, Osoby, Skupiny, Priznak FROM PravaProPortalis "
                                       "ORDER BY TypPrava")),
            (QStringList { "7001|objednavani|1|NULL|NULL|0", "7001|prohl_refekta|1|7002;7003|S1|1",
                "7001|prohlizeni|1|7002;7003|S1|1" }));
        // The button number is taken from kodVTerminalu, 7 and 9.
        QCOMPARE(f.rows(QStringLiteral("SELECT CisloNabidky, CisloTlacitkaVTerminalu FROM MapovaniJidlaVTerminalu "
                                       "ORDER BY CisloNabidky")),
            (QStringList { "1|7", "2|9" }));
        // Photos moved before 2008 only.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM FotkaOsoby")).toInt(), 1);
    }

    void membershipsPerRelationAlready()
    {
        Upgrade f;
        if (!f.open())
            return;
        f.insert(QStringLiteral("Osoba"), { "RC", "Prijmeni" }, { "7001", "Novák" });
        f.insert(QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "ID" },
            { "7001", "101", day(2018, 1, 1), 1 });
        f.insert(QStringLiteral("PristupovaSkupinaOsob"), { "Kod" }, { "S1" });
        f.insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
            { "Kod", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
            { "S1", "7001", "101", day(2018, 1, 1), day(2020, 1, 1), day(2020, 6, 30) });
        QStringList points;
        SeamScope seam([&](const char* point) { points << QString::fromLatin1(point); });
        TExposed s(&f.c(), App);
        TDatabaseCreator creator(&f.c(), App);
        const TGContainerPtr structure = newStructure();
        f.c().setForeignKeys(false);
        // Old and new structure are the same, so the memberships already belong to working
        // relations.
        s.restructure_afterDeleteForeignKeys(
            &f.c(), &creator, EncodeDate(2013, 1, 1), 1, structure.get(), structure.get());
        f.c().setForeignKeys(true);
        // Step 5 is entered, because the version is old enough, but the reinsertion point is not
        // reached: the step looks at the structure as well as the date and leaves the rows alone.
        // Steps 2 to 4 have their limits before 2013.
        QCOMPARE(points, QStringList { "afterDeleteForeignKeys.5" });
        QCOMPARE(f.rows(kMembershipRows), QStringList { "S1|7001|101|2018-01-01|2020-01-01|2020-06-30" });
    }

    void failedReinsertKeepsTheOldRows()
    {
        Upgrade f;
        if (!f.open())
            return;
        f.makeOld(EncodeDate(2013, 1, 1));
        f.oldMemberships();
        SeamScope seam([](const char* point) {
            // Breaks the step at its most delicate point, where the memberships are about to go
            // back into the table.
            if (qstrcmp(point, "memberships.reinsert") == 0)
                throw Exception(QStringLiteral("disk full"));
        });
        TExposed s(&f.c(), App);
        QStringList log;
        s.setRestructureLog(&log, QStringLiteral("test"));
        TDatabaseCreator creator(&f.c(), App);
        const TGContainerPtr previous = oldStructure();
        const TGContainerPtr structure = newStructure();
        s.restructure_afterDeleteForeignKeys(
            &f.c(), &creator, EncodeDate(2013, 1, 1), 1, previous.get(), structure.get());
        f.c().setForeignKeys(true);
        // All four old rows must be there again, including the two a successful run would have
        // rejected. The query names only columns the old table has.
        QCOMPARE(f.rows(QStringLiteral(
                     "SELECT Kod, RC, PlatnostOd, PlatnostDo FROM PrirazeniOsobDoPristSkup ORDER BY RC, Kod")),
            (QStringList { "S1|7001|2020-01-01|NULL", "S1|7002|NULL|NULL", "S2|7002|2021-01-01|2021-12-31",
                "S1|7003|2020-01-01|NULL" }));
        // The message names the step and puts the text of the exception on a line of its own. The
        // same text goes to SYS_LOG and to the log of the run.
        const QString expected = QStringLiteral("Krok upgradu dat: \"Převod přiřazení osob do přístupových skupin na "
                                                "pracovní poměry\" skončil chybou, jeho data nebyla převedena!\r\n"
                                                "disk full");
        QCOMPARE(f.logComments(QStringLiteral("Chyba při upgrade dat databáze")), QStringList { expected });
        QVERIFY2(log.join(QString()).contains(expected), qPrintable(log.join(QString())));
    }

    void failedStepIsReportedAndTheRunCompletes()
    {
        Upgrade f;
        if (!f.open())
            return;
        f.makeOld(EncodeDate(2011, 1, 1));
        f.insert(QStringLiteral("PravaProPortalis"), { "RC", "TypPrava", "Hodnota" }, { "7001", "prohlizeni", "1" });
        f.insert(QStringLiteral("MapovaniJidlaVTerminalu"),
            { "Terminal", "TypDennihoJidla", "CisloNabidky", "kodVTerminalu" }, { "T1", "OB", 1, 7 });
        f.c().setForeignKeys(true);
        SeamScope seam([](const char* point) {
            // Fails the step that copies the portal rights and lets the others pass.
            if (qstrcmp(point, "after.3") == 0)
                throw Exception(QStringLiteral("portal away"));
        });
        f.restructure();
        // One row means that the right was not copied; the button number below shows that the
        // other step still did its work.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM PravaProPortalis")).toInt(), 1);
        QCOMPARE(
            f.rows(QStringLiteral("SELECT CisloTlacitkaVTerminalu FROM MapovaniJidlaVTerminalu")), QStringList { "7" });
        const QString expected = QStringLiteral("Krok upgradu dat: \"Kopie práv portálu \"prohlizeni\" na "
                                                "\"prohl_refekta\"\" skončil chybou, jeho data nebyla převedena!\r\n"
                                                "portal away");
        QCOMPARE(f.logComments(QStringLiteral("Chyba při upgrade dat databáze")), QStringList { expected });
        const QString run = f.logComments(QStringLiteral("Restrukturalizace databáze")).last();
        QVERIFY2(run.contains(expected), qPrintable(run));
        // A failed data step is logged under its own description and does not count as a failure
        // of the restructuring.
        QVERIFY(f.logComments(QStringLiteral("Chyba při restrukturalizaci databáze")).isEmpty());
        // Restructured to the file's version.
        QVERIFY(f.value(QStringLiteral("SELECT VersionTimeStamp FROM SYS_DDEF WHERE applicationID = 'REFEKTA'"))
                    .toDateTime()
            > QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    }
};

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
