// The order list over 5 000 employments of one canteen with a soup and a
// main meal on each working day of March 2024 (210 000 orders, a third
// dispensed, 5 % cancelled) on SQLite: opened offscreen with the menu
// period on March, to the first painted grid with its record count, and
// re-applied with "Nevydané". The baseline runs the same composed select
// on a bare query of the connection, read to the last row through the same
// dataset layer, in the same run.
#include "BenchUtil.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DatabaseConnectionParameters.h"
#include "domain/ordering/ui/B_ObjednaneJidlo.h"
#include "domain/ordering/ui/OrderingClasses.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kEmployments = 5000;

// Stands in for the user's period with a fixed, open March 2024. It reports itself as loaded from
// the start, and choosing another period is refused, so nothing during the run can shift the range
// of the list.
class Period : public IRefektaPeriod {
public:
    TADOConnection* connection = nullptr;
    void setConnection(TADOConnection* c) override { connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDate(2024, 3, 1); }
    TDateTime lastDay() const override { return EncodeDate(2024, 3, 31); }
    QString description() const override { return QStringLiteral("březen 2024"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // The connection is dereferenced here to write the date in the form its database expects, so
    // setConnection has to be called before either SQL constant is asked for.
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*connection, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*connection, false, lastDay()); }
    bool selectPeriod(bool) override { return false; }
};

class Dialogs : public THeadlessDialogService {
public:
    // Prints the text and then leaves the answer to the headless base class. Nobody sees a message
    // box in an offscreen run, so this is where a complaint from the list becomes visible.
    TModalResult messageBox(const TMessageRequest& request) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return THeadlessDialogService::messageBox(request);
    }
};

void exec(QSqlQuery& q)
{
    // A failed statement is reported and the filling goes on, so the error output is the place to
    // look when the row counts are lower than expected.
    if (!q.exec())
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
}

void fill(TADOConnection& c)
{
    c.BeginTrans();
    QSqlQuery q(c.Database());
    for (const char* sql : { "INSERT INTO Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni) VALUES (8, 'J1', "
                             "'Jídelna', '2024-01-01 00:00:00')",
             "INSERT INTO TypDennihoJidla (Kod, Popis, Poradi) VALUES ('PO', 'Polévka', 1)",
             "INSERT INTO TypDennihoJidla (Kod, Popis, Poradi) VALUES ('OB', 'Oběd', 2)",
             "INSERT INTO Obdobi (aplikace, pocatekObdobi, konecObdobi, popis, Uzavreno) VALUES ('REFEKTA', "
             "'2024-03-01 00:00:00', '2024-03-31 00:00:00', '3/2024', 0)" }) {
        q.prepare(QString::fromUtf8(sql));
        exec(q);
    }
    QList<int> items;
    int id = 0;
    // The loop ends when the date reaches April. Skipping weekends leaves 21 days, and two items
    // on each give the numbers 1 to 42 that the orders refer to.
    for (QDate d(2024, 3, 1); d.month() == 3; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        const QString day = d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        q.prepare(QStringLiteral("INSERT INTO Jidelnicek (KodTypuRozdeleni, Refekta, Den, Potvrzeno) VALUES (8, 'J1', ?, 1)"));
        q.addBindValue(day);
        exec(q);
        for (const char* type : { "PO", "OB" }) {
            q.prepare(QStringLiteral("INSERT INTO PolozkaJidelnicku (ID, KodTypuRozdeleni, Refekta, Den, TypDennihoJidla, "
                                     "CisloNabidky, PopisNabidky, cenaJidla_A, objednavkyNepovoleny) VALUES (?, 8, 'J1', ?, "
                                     "?, 1, ?, 50, 0)"));
            q.addBindValue(++id);
            q.addBindValue(day);
            q.addBindValue(QString::fromLatin1(type));
            q.addBindValue(QStringLiteral("%1 %2").arg(QString::fromLatin1(type), day.left(10)));
            exec(q);
            items << id;
        }
    }
    // The three statements are prepared once and reused for every row. addBindValue starts at the
    // first placeholder again after each exec, so every round must add all values in the order of
    // the columns.
    QSqlQuery o(c.Database()), p(c.Database()), e(c.Database());
    p.prepare(QStringLiteral("INSERT INTO Osoba (RC, Jmeno, Prijmeni) VALUES (?, ?, ?)"));
    e.prepare(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES (?, ?, "
                             "'2020-01-01 00:00:00', ?)"));
    o.prepare(QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, DatumNastupu, "
                             "PoradiVydani, DatumCasObjednani, Uzivatel, DatumCasZruseni, DatumCasVydani) VALUES (?, ?, ?, "
                             "?, '2020-01-01 00:00:00', 1, '2024-02-28 09:00:00', 'bench', ?, ?)"));
    int order = 0;
    for (int n = 0; n < kEmployments; ++n) {
        const QString rc = QStringLiteral("R%1").arg(n, 6, 10, QLatin1Char('0'));
        p.addBindValue(rc);
        p.addBindValue(QStringLiteral("Jan%1").arg(n));
        p.addBindValue(QStringLiteral("Novák%1").arg(n));
        exec(p);
        e.addBindValue(rc);
        e.addBindValue(QString::number(n));
        e.addBindValue(n + 1);
        exec(e);
        // The order number runs on across employments, from 1 to 210000, so the remainders below
        // spread cancelled and dispensed orders over all persons and days.
        for (int item : items) {
            ++order;
            o.addBindValue(order);
            o.addBindValue(item);
            o.addBindValue(rc);
            o.addBindValue(QString::number(n));
            // Every twentieth order is cancelled and every third dispensed, which gives 10500 and
            // 70000. The two are independent: order 60 carries both times. The other orders get a
            // typed null, which is stored as NULL.
            o.addBindValue(order % 20 == 0 ? QVariant(QStringLiteral("2024-02-29 10:00:00")) : QVariant(QMetaType(QMetaType::QString)));
            o.addBindValue(order % 3 == 0 ? QVariant(QStringLiteral("2024-03-15 11:30:00")) : QVariant(QMetaType(QMetaType::QString)));
            exec(o);
        }
    }
    c.CommitTrans();
}

// Opens the text as it stands and steps to the last row, so the cost of fetching everything is
// included. The count returned is compared with that of the list before anything is timed.
int readAll(TADOConnection& c, const QString& sql)
{
    TADOQuery q;
    q.setConnection(&c);
    q.SQL().setText(sql);
    q.Open();
    int rows = 0;
    for (q.First(); !q.Eof(); q.Next())
        ++rows;
    q.Close();
    return rows;
}

// The list painted once, its record count read.
int painted(TCSB_ObjednaneJidlo& list)
{
    // repaint draws at once instead of queuing the request, so the painting falls within the time
    // measured around this call. Events still pending are then handled before the count is read.
    list.DBGrid->viewport()->repaint();
    QCoreApplication::processEvents();
    return list.mainDataSet()->RecordCount();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
    SetOsProgramFilePath(dir.filePath(QStringLiteral("REFEKTA")));
    SetClock([] { return QDateTime(QDate(2024, 3, 20), QTime(12, 0)); });
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    {
        // The database is built over a connection of its own, which is closed before the module
        // opens the same file. The structure has to exist before fill can insert into it.
        TADOConnection c;
        c.setConnectionString(TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(path));
        c.Open();
        refektatest::restructure(c, *refektatest::structureSource(), 1);
        fill(c);
        c.Close();
    }
    // The message service, the configuration and the period factory are all in place before the
    // module is created, so whatever it asks for while starting already gets the bench versions.
    SetDialogService(std::make_shared<Dialogs>());
    TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
    TAbstractDataModule::loadMainConfigurationContainerFromDisk();
    auto params = TDatabaseConnectionParameters::Create(
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
    // The context was moved to the database section to create the parameters and is put back to
    // the root here, so later users of the container do not start from that section.
    TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
    params->setConnectionType(0);
    // The path has to be set before the module is created below, because the module connects by
    // itself and is only asked afterwards whether it succeeded.
    params->SetMDBDatabasePath(path);
    // Ignores both arguments and gives each caller a period object of its own, which holds the
    // connection set on it.
    SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<Period>(); });
    std::unique_ptr<TMainDataModule> module(TAbstractDataModule::Create<TMainDataModule>());
    if (!module->Connection->Connected()) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    TADOConnection& c = *module->Connection;
    TFrameClassRegistry registry;
    registerOrderingClasses(registry);
    TNonModalFormFactory factory = registry.nonModalFormFactory(QStringLiteral("TCSB_ObjednaneJidlo"));

    // "Období jídelníčku" on March is the stored default.
    TGContainerPtr state = TGConfigurationContainer::Create();
    // The list is created through the registered factory by its class name and then owned by the
    // unique_ptr, so it is destroyed when the caller's variable goes out of scope.
    auto open = [&] {
        std::unique_ptr<TCSB_ObjednaneJidlo> list(
            qobject_cast<TCSB_ObjednaneJidlo*>(factory(nullptr, state.get(), QString(), nullptr)));
        list->resize(1200, 700);
        list->show();
        return list;
    };
    QString openedSQL, undispensedSQL;
    int openedRows = 0, undispensedRows = 0;
    {
        auto list = open();
        openedRows = painted(*list);
        // The text is taken after painting, once the list has composed its select. The cast relies
        // on the main data set being a TADOQuery. The baseline thus runs the very select of the
        // list and needs no change when the list's conditions do.
        openedSQL = static_cast<TADOQuery*>(list->mainDataSet())->SQL().Text();
        list->RB_Nevydane->click();
        undispensedRows = painted(*list);
        undispensedSQL = static_cast<TADOQuery*>(list->mainDataSet())->SQL().Text();
        // Moves the choice away from "Nevydané" before this first list is destroyed, as the lists
        // opened later share its state container.
        list->RB_VydejVse->click();
    }
    const int baseOpened = readAll(c, openedSQL);
    const int baseUndispensed = readAll(c, undispensedSQL);
    std::printf("rows: opened %d (baseline %d), undispensed %d (baseline %d)\n", openedRows, baseOpened,
        undispensedRows, baseUndispensed);
    // The timings mean something only if both sides read the same rows. The test for zero is
    // needed because two empty results would also be equal.
    if (openedRows != baseOpened || undispensedRows != baseUndispensed || openedRows == 0) {
        std::fprintf(stderr, "the reads differ\n");
        return 1;
    }
    const double b1 = bench::medianMs(5, [&] { readAll(c, openedSQL); });
    // Each run creates, shows, paints and destroys a list, as the local variable ends with the
    // lambda. The destruction therefore counts towards the candidate.
    const double c1 = bench::medianMs(5, [&] {
        auto list = open();
        painted(*list);
    });
    // This list stays open for the second measurement, so that one covers only the change of the
    // filter and not the opening.
    auto list = open();
    painted(*list);
    const double b2 = bench::medianMs(5, [&] { readAll(c, undispensedSQL); });
    double c2 = 0;
    {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            // Going back to the other choice is painted outside the timing. Without it "Nevydané"
            // would already be checked from the second round on, and clicking it would change
            // nothing.
            list->RB_VydejVse->click();
            painted(*list);
            runs.push_back(bench::medianMs(1, [&] {
                list->RB_Nevydane->click();
                painted(*list);
            }));
        }
        // The median of the five single runs is the third value after sorting. It is worked out
        // here because medianMs would have timed the step back as well.
        std::sort(runs.begin(), runs.end());
        c2 = runs[runs.size() / 2];
    }
    const double r1 = bench::report("order list opened on March", c1, b1);
    const double r2 = bench::report("order list re-applied, Nevydane", c2, b2);
    // The order matters: the list goes before the module whose connection serves its data, and the
    // period factory is removed last.
    list.reset();
    module.reset();
    SetRefektaPeriodFactory(nullptr);
    // Exit code 0 means that both ratios are at most 2.0 and 2 that at least one is higher, while
    // 1 is kept for a missing connection or differing reads.
    return r1 <= 2.0 && r2 <= 2.0 ? 0 : 2;
}
