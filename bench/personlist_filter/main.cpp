// The plain person list's full static filter (active in the period, one
// person type, a division with its subordinates, an access group) over
// 20 000 persons, 25 000 working relations and 100 000 memberships on SQLite,
// against a hand-written join of the same conditions, both fetched through
// the same dataset layer in the same run.
#include "BenchUtil.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "database/DatabaseConnectionParameters.h"
#include "domain/persons/B_HierarchieOsob.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kPersons = 20000;
// There are 5000 more relations than persons, so the first 5000 persons get a second one.
constexpr int kRelations = 25000;
// Divided by the relations, this gives four memberships for each.
constexpr int kMemberships = 100000;
// Division codes have two digits, which is enough up to D99.
constexpr int kDivisions = 50;

// A period that is always March 2026, so the filter does not depend on stored user settings. The
// SQL constants are formatted for the connection's database, so setConnection must be called
// before either of them is asked for.
class Period : public IRefektaPeriod {
public:
    TADOConnection* connection = nullptr;
    void setConnection(TADOConnection* c) override { connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    // Both days must agree with the dates written into the baseline in main, or the two queries
    // would select different persons.
    TDateTime firstDay() const override { return EncodeDate(2026, 3, 1); }
    TDateTime lastDay() const override { return EncodeDate(2026, 3, 31); }
    QString description() const override { return QStringLiteral("březen 2026"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*connection, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*connection, false, lastDay()); }
    bool selectPeriod(bool) override { return false; }
};

// A user restricted to access group G0.
class Security : public TSecurity {
public:
    using TSecurity::TSecurity;
    // The condition names the table in full, so a query using it must have PristupovaSkupinaOsob
    // in scope. The last condition of the baseline in main repeats it.
    QString getTableRestrictionFilter(const QString& tableName) const override
    {
        return tableName == QStringLiteral("PristupovaSkupinaOsob") ? QStringLiteral("PristupovaSkupinaOsob.Kod = 'G0'")
                                                                    : QString();
    }
};

// Any question of the module is an error of the set-up: it is printed and
// answered as a program without a screen answers.
class Dialogs : public THeadlessDialogService {
public:
    TModalResult messageBox(const TMessageRequest& request) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return THeadlessDialogService::messageBox(request);
    }
};

// Differs from the main data module only in the security class, through which the group
// restriction reaches the filter.
class Module : public TMainDataModule {
public:
    TSecurityClass getSecurityClass() override { return SecurityClassOf<Security>(); }
};

QString rc(int i)
{
    return QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Divisions D00..D49 of type 2 in a tree of fan-out 7; every relation is in
// four divisions over time, two of them valid in March 2026.
void fill(TADOConnection& c)
{
    // Four groups, G0 to G3, of which the restricted user sees one.
    for (int k = 0; k < 4; ++k)
        c.Execute(QStringLiteral("INSERT INTO PristupovaSkupinaOsob (Kod, Popis) VALUES ('G%1', 'Skupina')").arg(k));
    // All the inserts share one transaction, as some 170 000 separate commits would take far
    // longer than the measurement.
    c.BeginTrans();
    QSqlQuery q(c.Database());
    q.prepare(QStringLiteral("INSERT INTO TypRozdeleni (Kod, Popis, Aktivni) VALUES (2, 'Středisko', 1)"));
    q.exec();
    q.prepare(
        QStringLiteral("INSERT INTO Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni, RozdeleniRodice, Rodic) "
                       "VALUES (2, ?, ?, '2000-01-01', ?, ?)"));
    // The parent of division d is (d - 1) / 7, so D01 to D07 lie under D00 and D08 to D14 under
    // D01. A parent has a lower number than its children and is therefore already stored. The
    // filter on D01 covers eight divisions: D01 itself and D08 to D14, which have no children
    // below D50.
    for (int d = 0; d < kDivisions; ++d) {
        q.bindValue(0, QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0')));
        q.bindValue(1, QStringLiteral("Divize %1").arg(d));
        // The root has neither a parent type nor a parent code, so both are bound as typed nulls.
        q.bindValue(2, d == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(2));
        q.bindValue(3,
            d == 0 ? QVariant(QMetaType(QMetaType::QString))
                   : QVariant(QStringLiteral("D%1").arg((d - 1) / 7, 2, 10, QLatin1Char('0'))));
        q.exec();
    }
    q.prepare(QStringLiteral("INSERT INTO Osoba (RC, Jmeno, Prijmeni) VALUES (?, ?, ?)"));
    for (int i = 0; i < kPersons; ++i) {
        q.bindValue(0, rc(i));
        q.bindValue(1, QStringLiteral("Jan%1").arg(i));
        q.bindValue(2, QStringLiteral("Novák%1").arg(i));
        q.exec();
    }
    QSqlQuery r(c.Database());
    r.prepare(
        QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, DatumUkonceni, Zamestnanec, ID) "
                       "VALUES (?, ?, ?, ?, ?, ?)"));
    QSqlQuery m(c.Database());
    m.prepare(QStringLiteral("INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, DatumNastupu, "
                             "PlatnostOd, PlatnostDo) VALUES (2, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery g(c.Database());
    g.prepare(QStringLiteral("INSERT INTO PrirazeniOsobDoPristSkup (Kod, RC, OsobniCislo, DatumNastupu, PlatnostOd) "
                             "VALUES (?, ?, ?, ?, '2020-01-01')"));
    for (int n = 0; n < kRelations; ++n) {
        // Wraps round after the last person, so relation 20000 is the second one of person
        // R000000.
        const int person = n % kPersons;
        const QString oc = QString::number(n);
        // A second relation starts later than the first. The start date belongs to the key by
        // which the memberships are joined, so the same value is bound in all three inserts.
        const QString entry = n < kPersons ? QStringLiteral("2015-01-01") : QStringLiteral("2024-06-01");
        r.bindValue(0, rc(person));
        r.bindValue(1, oc);
        r.bindValue(2, entry);
        // Every fifth relation ended in January 2026, before the period, and must be filtered out.
        // The others have no end.
        r.bindValue(3, n % 5 == 0 ? QVariant(QStringLiteral("2026-01-31")) : QVariant(QMetaType(QMetaType::QString)));
        // A third of the relations get person type 2, which the filter for type 1 has to reject.
        r.bindValue(4, n % 3 == 0 ? 2 : 1);
        r.bindValue(5, n + 1);
        r.exec();
        for (int k = 0; k < kMemberships / kRelations; ++k) {
            // The steps of 13 give four different divisions for each relation. For n = 1 they are
            // D07, D20, D33 and D46.
            m.bindValue(0, QStringLiteral("D%1").arg((n * 7 + k * 13) % kDivisions, 2, 10, QLatin1Char('0')));
            m.bindValue(1, rc(person));
            m.bindValue(2, oc);
            m.bindValue(3, entry);
            // The first two memberships ended with 2025 and the last two start on the first day of
            // the period, so only the latter may match. For n = 16 the last one falls into D01.
            // That relation is also open, of type 1 and in G0, so person R000016 belongs in the
            // result.
            m.bindValue(4, k < 2 ? QStringLiteral("2016-01-01") : QStringLiteral("2026-03-01"));
            m.bindValue(5, k < 2 ? QVariant(QStringLiteral("2025-12-31")) : QVariant(QMetaType(QMetaType::QString)));
            m.exec();
        }
        // As 20000 is divisible by four, both relations of a person fall into the same group. The
        // baseline can therefore join the groups by RC alone.
        g.bindValue(0, QStringLiteral("G%1").arg(n % 4));
        g.bindValue(1, rc(person));
        g.bindValue(2, oc);
        g.bindValue(3, entry);
        // A mistake in the statement would fail for every row, so only the first error is printed.
        if (!g.exec() && n == 0)
            std::fprintf(stderr, "%s\n", qPrintable(g.lastError().text()));
    }
    c.CommitTrans();
    // Nothing above writes to HierarchieRozdeleni, which the baseline joins. The call comes after
    // the commit, when all divisions and their parents are stored.
    THierarchieOsobBrowser::regenerateHierarchyTable(&c);
}

// Reads every row to the end and takes RC as text, so the time includes the dataset layer's work
// on each row and not just the opening of the query. The result counts the rows whose RC is not
// empty.
int fetch(TADOConnection& c, const QString& sql)
{
    TADOQuery q;
    q.setConnection(&c);
    q.SQL().setText(sql);
    q.Open();
    int rows = 0;
    for (q.First(); !q.Eof(); q.Next())
        rows += q.FieldByName(QStringLiteral("RC")).AsString().isEmpty() ? 0 : 1;
    q.Close();
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform while the application object is constructed, so the variable has to
    // be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
    SetOsProgramFilePath(dir.filePath(QStringLiteral("REFEKTA")));
    // The clock stands at noon on 4 March 2026, inside the period, so the result does not depend
    // on the day the benchmark is run.
    SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(12, 0)); });
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    {
        // The database is built through a connection of its own, which is closed before the module
        // opens the same file.
        TADOConnection c;
        c.setConnectionString(TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(path));
        c.Open();
        refektatest::restructure(c, *refektatest::structureSource(), 1);
        fill(c);
        c.Close();
    }
    // After the restructuring, which puts back the default service.
    SetDialogService(std::make_shared<Dialogs>());
    TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
    TAbstractDataModule::loadMainConfigurationContainerFromDisk();
    auto params = TDatabaseConnectionParameters::Create(
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
    // Puts the shared container back to its root after the step into the Database section above,
    // so later readers do not start from there.
    TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
    params->setConnectionType(0);
    params->SetMDBDatabasePath(path);
    // The factory must be in place before the module is created, and it is removed only after the
    // module is gone.
    SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<Period>(); });
    std::unique_ptr<Module> module(TAbstractDataModule::Create<Module>());
    if (!module->Connection->Connected()) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    TADOConnection& c = *module->Connection;

    // The state stands in for the choices a user would make in the list. Person type 1, division
    // type 2 and division D01 must match the conditions of the baseline.
    TGContainerPtr state = TGConfigurationContainer::Create();
    state->currentSetInteger(THierarchieOsobBrowser::KeyRadioGroup, 1, true);
    state->currentSetBoolean(THierarchieOsobBrowser::KeyJenTypOsoby, true, true);
    state->currentSetInteger(THierarchieOsobBrowser::KeyTypOsoby, 1, true);
    state->currentSetBoolean(THierarchieOsobBrowser::KeyJenRozdeleni, true, true);
    state->currentSetInteger(THierarchieOsobBrowser::KeyTypRozdeleni, 2, true);
    state->currentSetString(THierarchieOsobBrowser::KeyRozdeleni, QStringLiteral("D01"), true);
    std::unique_ptr<THierarchieOsobBrowser> list(
        TAbstractBrowser::Create<THierarchieOsobBrowser>(nullptr, state.get(), QString(), nullptr));
    // The filter text is built once here, so the measurement covers running the query and not
    // composing it. Only Osoba stands in the outer FROM, so a person comes out at most once.
    const QString candidate = QStringLiteral("select Osoba.* from Osoba where ") + list->getStaticFilter();
    // The joins can give one person several rows, for example through two matching memberships, so
    // distinct is needed to make the counts comparable.
    const QString baseline = QStringLiteral(
        "select distinct Osoba.* from Osoba "
        "join PracovniPomer P on P.RC = Osoba.RC "
        "join RozdeleniOsob RO on RO.RC = P.RC and RO.OsobniCislo = P.OsobniCislo and RO.DatumNastupu = P.DatumNastupu "
        "join HierarchieRozdeleni HR on HR.TypPodrizene = RO.KodTypuRozdeleni and HR.KodPodrizene = RO.Rozdeleni "
        "join PrirazeniOsobDoPristSkup POPS on POPS.RC = Osoba.RC "
        "join PristupovaSkupinaOsob on POPS.Kod = PristupovaSkupinaOsob.Kod "
        "where P.DatumNastupu <= '2026-03-31' and (P.DatumUkonceni is null or P.DatumUkonceni >= '2026-03-01') "
        "and P.Zamestnanec = 1 and HR.TypNadrazene = 2 and HR.KodNadrazene = 'D01' "
        "and RO.PlatnostOd <= '2026-03-31' and (RO.PlatnostDo >= '2026-03-01' or RO.PlatnostDo is null) "
        "and POPS.PlatnostOd <= '2026-03-31' and (POPS.PlatnostDo >= '2026-03-01' or POPS.PlatnostDo is null) "
        "and PristupovaSkupinaOsob.Kod = 'G0'");
    // Most inserts in fill do not check their result, so lost rows would show up in these counts.
    for (const char* table :
        { "Osoba", "PracovniPomer", "RozdeleniOsob", "HierarchieRozdeleni", "PrirazeniOsobDoPristSkup" }) {
        TADOQuery n;
        n.setConnection(&c);
        n.SQL().setText(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)));
        n.Open();
        std::printf("%s: %d rows\n", table, n.Fields()[0]->AsInteger());
    }
    // These two reads check the result and also warm the caches for both queries before anything
    // is measured.
    const int rowsCandidate = fetch(c, candidate);
    const int rowsBaseline = fetch(c, baseline);
    std::printf("rows: candidate %d, baseline %d\n", rowsCandidate, rowsBaseline);
    // Two empty results would agree as well, but they would only show that the data or the filter
    // is wrong, so zero rows count as a failure too.
    if (rowsCandidate != rowsBaseline || rowsCandidate == 0) {
        std::fprintf(stderr, "the two reads differ\n");
        return 1;
    }
    double ratio = 0;
    const double b1 = bench::medianMs(5, [&] { fetch(c, baseline); });
    const double c1 = bench::medianMs(5, [&] { fetch(c, candidate); });
    ratio = bench::report("personlist_filter", c1, b1);
    // The list goes before the module it was created under, and the module before the period
    // factory. The reference c points into the module and must not be used after this.
    list.reset();
    module.reset();
    SetRefektaPeriodFactory(nullptr);
    // Returns 0 up to twice the time of the baseline and 2 above that. The value 1 means no
    // connection or differing results.
    return ratio <= 2.0 ? 0 : 2;
}
