// The detail lists of a person's working relation (orders, account
// movements, pick-ups, monthly balances) and the record forms of account
// movements and pick-ups, over the canteen fixture on SQLite.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "domain/persons/BI_ObjednaneJidlo_Osoba.h"
#include "domain/persons/BI_PohybNaUctu_Osoba.h"
#include "domain/persons/BI_PuvodniOdber_Osoba.h"
#include "domain/persons/BI_UcetStravnikaZaObdobi_Osoba.h"
#include "domain/persons/F_Osoba.h"
#include "domain/persons/F_PohybNaUctu.h"
#include "domain/persons/F_PuvodniOdber.h"
#include "domain/persons/PersonDetailClasses.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/GSysUtil.h"
#include "frame/ClassRegistry.h"
#include "frame/LookBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include "platform/ui/ComCtrls.h"
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace refektatest;

namespace {

// Program installs this moment as the clock, so "today" is 6 March 2024 on whatever day the tests
// run. The seeded rows C and D and the expected values of the "Dnes" rows are built around it, so
// moving it means reworking them too.
const QDateTime kNow(QDate(2024, 3, 6), QTime(12, 0));
const QString kNotFound = QStringLiteral("Zaměstnanec s tímto osobním číslem nebyl nalezen.");

// Fills in the year 2024 and leaves the seconds at zero, so at(3, 4, 23, 59) is the last full
// minute of 4 March and at(3, 5, 0, 0) the first moment of the next day.
QDateTime at(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

// The one copy of the accounting period that the fake periods read. Program holds it beside the
// factory, so a case can move the period by writing first and last here, as
// yearListWithoutCurrentYear does. The connection is a borrowed pointer, set through
// FakePeriod::setConnection.
struct PeriodState {
    TADOConnection* connection = nullptr;
    TDateTime first = EncodeDate(2024, 3, 1);
    TDateTime last = EncodeDate(2024, 3, 31);
};

// Stands in for the period object that the domain code asks the factory for. Each call of the
// factory makes a new FakePeriod, yet they share one PeriodState, so a change of the dates or of
// the connection through one is seen by the others.
class FakePeriod : public IRefektaPeriod {
public:
    explicit FakePeriod(std::shared_ptr<PeriodState> state)
        : m_state(std::move(state))
    {
    }
    void setConnection(TADOConnection* c) override { m_state->connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return m_state->first; }
    TDateTime lastDay() const override { return m_state->last; }
    // A fixed text: it stays "3/2024" even while a case has moved the first and last day in the
    // shared state.
    QString description() const override { return QStringLiteral("3/2024"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // Needs a connection, because the form of a date constant depends on the database engine. The
    // pointer is dereferenced unchecked, so setConnection must have been called on one of the
    // fakes before this or lastDaySQLConst.
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_state->connection, false, m_state->first); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_state->connection, false, m_state->last); }
    bool selectPeriod(bool) override { return false; }

private:
    std::shared_ptr<PeriodState> m_state;
};

class TestModule : public TMainDataModule { };

// Rows of both working relations of one person (kSecondNew, kSecondOld) in
// every table the lists read. The rows of kSecondNew are named by the
// moment they carry:
//   A 4 March 23:59, B 5 March 0:00, C 6 March (today) 0:00,
//   D 6 March 23:59, E 7 March 0:00, F 2 April 10:00.
struct Program {
    // Sets up the process-wide hooks before a data module exists: clock, application ID, program
    // type and period factory. The factory lambda keeps its own reference to the shared state and
    // ignores both strings it is given, so whatever period is asked for is March 2024 unless a
    // case has changed the state.
    Program()
        : canteen(Engine::SQLite)
    {
        SetClock([] { return kNow; });
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory(
            [state = period](const QString&, const QString&) { return std::make_unique<FakePeriod>(state); });
    }
    // Takes things down against the order of open(): the query goes before the module, because it
    // runs on the module's connection. The hooks are global, so the factory, program type and
    // clock are cleared last, when the module that could still ask for them is gone.
    ~Program()
    {
        master.reset();
        masterSource.reset();
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        SetClock(nullptr);
    }

    // Builds the database, fills it and then connects a real data module to it, ending with the
    // master query that the detail lists hang on. It returns false when the database could not be
    // made or the module did not connect; initTestCase turns that into a failure, so later code
    // may count on module, master and extra being set.
    bool open()
    {
        if (!canteen.createOrSkip(__FILE__, __LINE__))
            return false;
        // The rows are written through the fixture's own connection before the module opens its
        // connection to the same database.
        seed();
        SetDialogService(f.dialogs);
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // setContext moved the container into the Database section, so this puts it back to the
        // root, where later readers start.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // The path is cut out of the fixture's connection string, so the module opens the very
        // file that was just seeded and not another database.
        params->SetMDBDatabasePath(
            ConnectionStringValue(canteen.database().connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return false;
        master = std::make_unique<TADOQuery>(QStringLiteral("Q_PracovniPomer"));
        master->setConnection(module->Connection.get());
        // Both working relations share the RC, so the query returns two rows. The descending start
        // date puts kSecondNew first, and that is the row the lists show unless a case moves the
        // master, as followsTheMaster does.
        master->SQL().setText(QStringLiteral("select * from PracovniPomer where RC = '%1' order by DatumNastupu desc")
                                  .arg(kSecondNew.RC));
        master->Open();
        masterSource = std::make_unique<TDataSource>(master.get());
        // Each list made by browser() gets this extra data and so takes the master's current
        // working relation as its own.
        extra.dataSource = masterSource.get();
        return true;
    }

    // Writes the rows whose counts and sums the cases expect as literal values. Adding or changing
    // a row here shifts several of them at once: one more March order, for example, changes
    // dateRange, orderCounts, followsTheMaster and pagesOfThePersonForm.
    void seed()
    {
        TCanteenFixture& c = canteen;
        c.menu(QStringLiteral("J1"), QDate(2024, 4, 2), true);
        const int april = c.item(QStringLiteral("J1"), QDate(2024, 4, 2), QStringLiteral("OB"), 1, 60);
        // Orders: 4 March, 5 March picked up, 6 March cancelled, 7 March
        // cancelled after the pick-up, 2 April.
        c.order(kSecondNew, c.itemAt(QDate(2024, 3, 4), QStringLiteral("PO"), 1));
        // The two optional moments of order() are the cancellation first and the pick-up second.
        // The empty braces here mean "not cancelled", so this is the single order that counts as
        // dispensed.
        c.order(kSecondNew, c.itemAt(QDate(2024, 3, 5), QStringLiteral("OB"), 1), {}, at(3, 5, 12, 0));
        c.order(kSecondNew, c.itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 1), at(3, 5, 10, 0));
        // Carries both moments. The list still shows it, but it counts neither as ordered nor as
        // dispensed, because the cancellation wins.
        c.order(kSecondNew, c.itemAt(QDate(2024, 3, 7), QStringLiteral("OB"), 2), at(3, 7, 13, 0), at(3, 7, 12, 0));
        c.order(kSecondNew, april);
        c.order(kSecondOld, c.itemAt(QDate(2024, 3, 8), QStringLiteral("VE"), 1));

        // The amounts are chosen so that each total can be checked by hand. All six give 685; the
        // two of kind 11 give 50 with a quantity of 1 + 2 = 3; kinds 1, 2 and 3 give -60.5 -
        // 1234.5 - 70 = -1365 with a quantity of 3. E, of kind 5, belongs to neither group and has
        // no quantity.
        const struct {
            const char* name;
            QDateTime when;
            int kind;
            double amount;
            QVariant quantity;
        } movements[] = { { "A", at(3, 4, 23, 59), 1, -60.5, 1 }, { "B", at(3, 5, 0, 0), 11, 25, 1 },
            { "C", at(3, 6, 0, 0), 2, -1234.5, 1 }, { "D", at(3, 6, 23, 59), 11, 25, 2 },
            { "E", at(3, 7, 0, 0), 5, 2000, QVariant() }, { "F", at(4, 2, 10, 0), 3, -70, 1 } };
        for (const auto& m : movements) {
            const int id = c.movement(kSecondNew, m.kind, m.amount, m.quantity, m.when);
            // movement() takes no description, so the letter is written afterwards by ID. The
            // cases then recognise a row by PopisPohybu.
            exec(QStringLiteral("UPDATE PohybNaUctu SET PopisPohybu = ? WHERE ID = ?"),
                { QString::fromLatin1(m.name), id });
            // The pick-up gets the same moment and letter as the movement, which lets dateRange
            // compare both lists with one expected set.
            c.pickUp(kSecondNew, m.when, {}, QString::fromLatin1(m.name));
        }
        const int oldMovement = c.movement(kSecondOld, 1, -33, 1, at(3, 6, 11, 0));
        exec(QStringLiteral("UPDATE PohybNaUctu SET PopisPohybu = 'OLD' WHERE ID = ?"), { oldMovement });
        c.pickUp(kSecondOld, at(3, 6, 11, 0), {}, QStringLiteral("OLD"));

        // Three balances in 2024 and two in 2023, each on the first day of its month, so that the
        // year filter has something to keep and something to drop.
        for (const QDate& d :
            { QDate(2023, 11, 1), QDate(2023, 12, 1), QDate(2024, 1, 1), QDate(2024, 2, 1), QDate(2024, 3, 1) })
            c.insert(QStringLiteral("UcetStravnikaZaObdobi"),
                { { "rc", kSecondNew.RC }, { "osobniCislo", kSecondNew.OsobniCislo },
                    { "datumNastupu", kSecondNew.DatumNastupu }, { "obdobi", d }, { "zpusobUctovani", 1 },
                    { "castka_Celkem", 100.0 } });
        // Falls in 2023 on purpose for followsTheMaster: it shows up there once the filter by year
        // is off.
        c.insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", kSecondOld.RC }, { "osobniCislo", kSecondOld.OsobniCislo },
                { "datumNastupu", kSecondOld.DatumNastupu }, { "obdobi", QDate(2023, 12, 1) }, { "zpusobUctovani", 0 },
                { "castka_Celkem", 7.0 } });
        c.insert(QStringLiteral("Zbozi"), { { "Kod", QStringLiteral("K1") }, { "Popis", QStringLiteral("Káva") } });
    }

    // The texts of the messages shown since init() last cleared them, so an empty list means that
    // the case ran without a message.
    QStringList dialogsMessages() const
    {
        return f.dialogs->messageTexts();
    }
    // Runs on the fixture's connection, not on the module's. An open list doesn't notice such a
    // change until it reads its rows again, which is why movementTotals calls refreshDataSet after
    // adding a movement.
    void exec(const QString& sql, const QVariantList& values = {}) { canteen.connection()->Execute(sql, values); }

    // Makes a list the way the registry does, by class name, over the shared master.
    // registerPersonsClasses must have run before, otherwise the factory is empty and qFatal ends
    // the whole run. The caller owns the list; the cast holds because the name was taken from T
    // itself.
    template <class T> std::unique_ptr<T> browser(TGConfigurationContainer* settings = nullptr)
    {
        const TNestedBrowserClass c = TNestedBrowserClass::of<T>();
        const TNonModalFormFactory factory = FrameClassRegistry().nonModalFormFactory(c.ClassName);
        if (!factory)
            qFatal("not registered");
        // Without settings from the caller the list gets an empty container of its own, so one
        // case's choices don't reach another. The container is kept in ownCcfs until Program ends
        // and so outlives the list, which writes its settings when it is destroyed.
        if (!settings) {
            ownCcfs.push_back(TGConfigurationContainer::Create());
            settings = ownCcfs.back().get();
        }
        return std::unique_ptr<T>(static_cast<T*>(factory(nullptr, settings, QString(), &extra)));
    }

    // A column of the rows of a dataset, in their order.
    static QStringList column(TCustomADODataSet* ds, const QString& field, const QString& format = QString())
    {
        QStringList values;
        // A closed dataset gives the word "closed" instead of an empty list, so an expected empty
        // result proves that the query was opened and found no rows.
        if (!ds->Active())
            return { QStringLiteral("closed") };
        // Reading the column moves the cursor through all rows. The bookmark brings it back, so a
        // case can go on with the row it stood on; lookupWritesTheKey reads the current row first
        // and the column after it.
        const TBookmark bm = ds->GetBookmark();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TField& f = ds->FieldByName(field);
            values << (format.isEmpty() ? f.AsString().trimmed()
                                        : QDateTimeFromDateTime(f.AsDateTime()).toString(format));
        }
        if (ds->BookmarkValid(bm))
            ds->GotoBookmark(bm);
        return values;
    }
    // For comparisons where the order of the list doesn't matter. Days as MM-dd and the letters A
    // to F sort the same way as the dates behind them.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // Members are destroyed from the bottom up, after the body of the destructor. The fixtures
    // stand first so that the database and the dialogs are still there while the things built on
    // them go away.
    dmtest::Fixture f;
    std::shared_ptr<PeriodState> period = std::make_shared<PeriodState>();
    TCanteenFixture canteen;
    std::unique_ptr<TestModule> module;
    std::unique_ptr<TADOQuery> master;
    std::unique_ptr<TDataSource> masterSource;
    TBrowserExtraData extra;
    // Containers made by browser(). They are the first members to go when Program is destroyed, so
    // lists made over them must be gone by then; cleanupTestCase sees to that for the shared ones.
    std::vector<TGContainerPtr> ownCcfs;
};

// Chooses the range: 0 the combo's period (with a first day, a gone one when
// the day is not a period), 1 today, 2 everything, 3 the two days.
void choose(TPersonDetailDateRange* r, int typ, const QDate& from = {}, const QDate& to = {})
{
    // The dates are set before the button is clicked, so the click already finds the final range.
    if (typ == 3) {
        r->DTP_DatumOd->setDate(from);
        r->DTP_DatumDo->setDate(to);
        r->RB_DatumOd->click();
    } else if (typ == 0) {
        r->DBLCB_Obdobi->setKeyValue(QDateTime(from, QTime(0, 0)));
        // A shared list may already stand on the period choice, and clicking a checked radio
        // button changes nothing. The detour over RB_Vse makes the second click a real change, so
        // the new key is taken up.
        r->RB_Vse->click();
        r->RB_Obdobi->click();
    } else {
        (typ == 1 ? r->RB_Dnes : r->RB_Vse)->click();
    }
}

} // namespace

// Each case opens lists over the one Program, chooses a range or filter through their controls and
// compares the rows, totals or settings that result. Record forms are driven from inside the
// dialog answer, because editRecord returns only when the dialog has ended. The slots run in the
// order they are declared and share the database, the master's position and the period, so each
// leaves these as it found them.
class TestPersonDetail : public QObject {
    Q_OBJECT
    std::unique_ptr<Program> program;
    // Lists that the rows of a table share: each row sets its choice anew.
    std::unique_ptr<TCSBI_ObjednaneJidlo_Osoba> sharedOrders;
    // These are made on first use and kept to the end. Cases that check what a newly opened list
    // looks like, or that destroy it, call program->browser() instead.
    std::unique_ptr<TCSBI_PohybNaUctu_Osoba> sharedMovements;
    std::unique_ptr<TCSBI_PuvodniOdber_Osoba> sharedPickUps;
    TCSBI_ObjednaneJidlo_Osoba* orders()
    {
        if (!sharedOrders)
            sharedOrders = program->browser<TCSBI_ObjednaneJidlo_Osoba>();
        return sharedOrders.get();
    }
    TCSBI_PohybNaUctu_Osoba* movements()
    {
        if (!sharedMovements)
            sharedMovements = program->browser<TCSBI_PohybNaUctu_Osoba>();
        return sharedMovements.get();
    }
    TCSBI_PuvodniOdber_Osoba* pickUps()
    {
        if (!sharedPickUps)
            sharedPickUps = program->browser<TCSBI_PuvodniOdber_Osoba>();
        return sharedPickUps.get();
    }

private Q_SLOTS:
    // One database for all cases: a case that changes rows puts them back.
    void initTestCase()
    {
        registerPersonsClasses(FrameClassRegistry());
        program = std::make_unique<Program>();
        QVERIFY(program->open());
    }
    // The shared lists go first: they hang on the master's data source and on settings containers
    // that Program owns.
    void cleanupTestCase()
    {
        sharedOrders.reset();
        sharedMovements.reset();
        sharedPickUps.reset();
        program.reset();
    }
    // Qt Test runs this before each case and also before each data row, so dialogsMessages() holds
    // just the messages of the current one.
    void init() { program->f.dialogs->messages.clear(); }

    // The rows around midnight prove both ends of a range. From the 5th to the 6th, B at 0:00 on
    // the first day and D at 23:59 on the last are in, while A, one minute before the start, and
    // E, at 0:00 on the 7th, are out.
    void dateRange_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("orderDays");
        QTest::addColumn<QStringList>("moments");

        const QStringList march { "A", "B", "C", "D", "E" };
        QTest::newRow("Období --> březen")
            << 0 << QDate(2024, 3, 1) << QDate() << QStringList { "03-04", "03-05", "03-06", "03-07" } << march;
        // May 2023 is not among the periods on offer. The lists must come out open and empty, not
        // fall back to the current period or to all rows.
        QTest::newRow("Období --> zrušené") << 0 << QDate(2023, 5, 1) << QDate() << QStringList() << QStringList();
        QTest::newRow("Dnes") << 1 << QDate() << QDate() << QStringList { "03-06" } << QStringList { "C", "D" };
        QTest::newRow("Vše") << 2 << QDate() << QDate() << QStringList { "03-04", "03-05", "03-06", "03-07", "04-02" }
                             << (march + QStringList { "F" });
        QTest::newRow("Datum od 5. do 6.") << 3 << QDate(2024, 3, 5) << QDate(2024, 3, 6)
                                           << QStringList { "03-05", "03-06" } << QStringList { "B", "C", "D" };
        QTest::newRow("Datum od 7. do 7.")
            << 3 << QDate(2024, 3, 7) << QDate(2024, 3, 7) << QStringList { "03-07" } << QStringList { "E" };
    }
    // One choice is applied to the three lists, since they use the same range control. Orders are
    // compared by day, the other two by letter. The order of 6 March is expected although it is
    // cancelled, so the box that hides cancelled orders must be off here.
    void dateRange()
    {
        QFETCH(int, typ);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, orderDays);
        QFETCH(QStringList, moments);
        TCSBI_ObjednaneJidlo_Osoba* orders = this->orders();
        TCSBI_PohybNaUctu_Osoba* movements = this->movements();
        TCSBI_PuvodniOdber_Osoba* pickUps = this->pickUps();
        const QList<TPersonDetailDateRange*> ranges { orders->DateRange, movements->DateRange, pickUps->DateRange };
        for (TPersonDetailDateRange* r : ranges)
            choose(r, typ, from, to);
        QCOMPARE(
            Program::sorted(Program::column(orders->mainDataSet(), QStringLiteral("den"), QStringLiteral("MM-dd"))),
            orderDays);
        QCOMPARE(Program::sorted(Program::column(movements->mainDataSet(), QStringLiteral("PopisPohybu"))), moments);
        QCOMPARE(Program::sorted(Program::column(pickUps->mainDataSet(), QStringLiteral("Popis"))), moments);
        // Just the inputs of the chosen kind may be enabled: the combo for the period, the two
        // dates for the range, none for "Dnes" and "Vše".
        for (TPersonDetailDateRange* r : ranges) {
            QCOMPARE(r->DBLCB_Obdobi->isEnabled(), typ == 0);
            QCOMPARE(r->DTP_DatumOd->isEnabled(), typ == 3);
            QCOMPARE(r->DTP_DatumDo->isEnabled(), typ == 3);
        }
    }

    void periodListStartsOnCurrentPeriod()
    {
        Program& p = *program;
        // A new list and not the shared one, because the shared one keeps the choice of the row
        // that ran before.
        auto pickUps = p.browser<TCSBI_PuvodniOdber_Osoba>();
        TPersonDetailDateRange* r = pickUps->DateRange;
        QCOMPARE(r->RB_Obdobi->isChecked(), true);
        QCOMPARE(r->DBLCB_Obdobi->KeyValue().toDateTime().date(), QDate(2024, 3, 1));
        // The periods are offered newest first, and April is among them although the current
        // period is March, so the start value comes from the period object and not from the top of
        // the list.
        QCOMPARE(Program::column(r->QL_Obdobi.get(), QStringLiteral("PocatekObdobi"), QStringLiteral("yyyy-MM")),
            (QStringList { "2024-04", "2024-03", "2024-02", "2024-01" }));
    }

    // Shows that the choice is stored by the destructor and not only by the handlers of the
    // controls, and that a second list over the same container starts with it.
    void settingsWrittenWhenDestroyed()
    {
        Program& p = *program;
        TGContainerPtr settings = TGConfigurationContainer::Create();
        {
            auto orders = p.browser<TCSBI_ObjednaneJidlo_Osoba>(settings.get());
            orders->DateRange->RB_DatumOd->click();
            // With their signals blocked the date inputs change without the list hearing of it, so
            // the new dates can reach the settings only when the list is destroyed. The blockers
            // are declared after the list and therefore end before it, while the inputs still
            // exist.
            const QSignalBlocker quietFrom(orders->DateRange->DTP_DatumOd);
            const QSignalBlocker quietTo(orders->DateRange->DTP_DatumDo);
            orders->DateRange->DTP_DatumOd->setDate(QDate(2024, 3, 1));
            orders->DateRange->DTP_DatumDo->setDate(QDate(2024, 3, 2));
            // The default of -1 comes back, so nothing has been stored yet and the values found
            // after the block were written by the destructor.
            QCOMPARE(settings->currentGetDateTimeDefault(QStringLiteral("F_Obdobi_DatumOd"), -1), TDateTime(-1));
        }
        QCOMPARE(settings->currentGetIntegerDefault(QStringLiteral("F_TypObdobi"), -1), 3);
        QCOMPARE(settings->currentGetDateTimeDefault(QStringLiteral("F_Obdobi_DatumOd"), -1), EncodeDate(2024, 3, 1));
        QCOMPARE(settings->currentGetDateTimeDefault(QStringLiteral("F_Obdobi_DatumDo"), -1), EncodeDate(2024, 3, 2));
        auto again = p.browser<TCSBI_ObjednaneJidlo_Osoba>(settings.get());
        QVERIFY(again->DateRange->RB_DatumOd->isChecked());
        QCOMPARE(again->DateRange->DTP_DatumDo->date(), QDate(2024, 3, 2));
        // No order lies on 1 or 2 March. The empty result also tells that the dataset is open, as
        // a closed one would give "closed".
        QCOMPARE(Program::column(again->mainDataSet(), QStringLiteral("den"), QStringLiteral("MM-dd")), QStringList());
    }

    // Of the five orders two are cancelled, on 6 and 7 March, which leaves 3 ordered, and of these
    // one was picked up. Hiding the cancelled ones takes the rows from 5 to 3 but leaves both
    // counts alone. From the 5th to the 7th there are three rows, but only that of the 5th counts.
    void orderCounts_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("hideCancelled");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("ordered");
        QTest::addColumn<QString>("dispensed");
        QTest::newRow("Vše, zrušené vidět") << 2 << false << 5 << "3"
                                            << "1";
        QTest::newRow("Vše, zrušené skryté") << 2 << true << 3 << "3"
                                             << "1";
        QTest::newRow("Dnes: jen zrušená") << 1 << false << 1 << "0"
                                           << "0";
        QTest::newRow("Datum od 5. do 7.") << 3 << false << 3 << "1"
                                           << "1";
    }
    void orderCounts()
    {
        QFETCH(int, typ);
        QFETCH(bool, hideCancelled);
        QFETCH(int, rows);
        QFETCH(QString, ordered);
        QFETCH(QString, dispensed);
        TCSBI_ObjednaneJidlo_Osoba* orders = this->orders();
        // click() toggles the box and the list is shared between the rows, so it is clicked only
        // when its state differs. The last row leaves it unticked.
        if (orders->CB_SkrytZrusene->isChecked() != hideCancelled)
            orders->CB_SkrytZrusene->click();
        // The two days matter for choice 3 only; choose() ignores them for 1 and 2.
        choose(orders->DateRange, typ, QDate(2024, 3, 5), QDate(2024, 3, 7));
        QCOMPARE(orders->mainDataSet()->RecordCount(), rows);
        QCOMPARE(orders->pocetObjednavekText(), ordered);
        QCOMPARE(orders->odebranoText(), dispensed);
        QCOMPARE(orders->L_PocetObjednavek->text(), QStringLiteral("Počet objednávek"));
        QCOMPARE(orders->L_Odebrano->text(), QStringLiteral("z toho odebráno"));
    }

    // The number in brackets is the sum of the quantities, not the count of rows: today has one
    // subsidy, D, with a quantity of 2, hence "25,00 (2)". The total for today is C + D = -1234.5
    // + 25 = -1209.5, and with the extra movement -1219.5.
    void movementTotals_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("celkem");
        QTest::addColumn<QString>("dotace");
        QTest::addColumn<QString>("odbery");
        QTest::addColumn<QString>("afterRefresh"); // with one more movement of -10
        QTest::newRow("Vše") << 2 << QDate() << "685,00"
                             << "50,00 (3)"
                             << "-1 365,00 (3)"
                             << "675,00";
        QTest::newRow("Dnes") << 1 << QDate() << "-1 209,50"
                              << "25,00 (2)"
                              << "-1 234,50 (1)"
                              << "-1 219,50";
        QTest::newRow("Datum od 7. do 7.") << 3 << QDate(2024, 3, 7) << "2 000,00"
                                           << "0,00"
                                           << "0,00"
                                           << "1 990,00";
        // The extra movement is dated 1 May 2023, yet the total stays at zero after the refresh: a
        // period that doesn't exist selects nothing, even if a row carries its date.
        QTest::newRow("Období --> zrušené") << 0 << QDate(2023, 5, 1) << "0,00"
                                            << "0,00"
                                            << "0,00"
                                            << "0,00";
    }
    void movementTotals()
    {
        QFETCH(int, typ);
        QFETCH(QDate, from);
        QFETCH(QString, celkem);
        QFETCH(QString, dotace);
        QFETCH(QString, odbery);
        QFETCH(QString, afterRefresh);
        Program& p = *program;
        TCSBI_PohybNaUctu_Osoba* movements = this->movements();
        choose(movements->DateRange, typ, from, from);
        QCOMPARE(movements->celkemText(), celkem);
        QCOMPARE(movements->dotaceText(), dotace);
        QCOMPARE(movements->odberyAObjednavkyText(), odbery);
        // A refresh reads them again.
        const int id = p.canteen.movement(
            kSecondNew, 3, -10, 1, QDateTime(from.isValid() ? from : QDate(2024, 3, 6), QTime(9, 0)));
        movements->refreshDataSet(false);
        const QString again = movements->celkemText();
        // The text is kept and the row deleted before the comparison, because a failing QCOMPARE
        // leaves the function at once and would leave the extra movement behind for the cases that
        // follow.
        p.exec(QStringLiteral("DELETE FROM PohybNaUctu WHERE ID = ?"), { id });
        QCOMPARE(again, afterRefresh);
    }

    void movementLabelsAndReports()
    {
        Program& p = *program;
        auto movements = p.browser<TCSBI_PohybNaUctu_Osoba>();
        TCustomADODataSet* ds = movements->mainDataSet();
        // Reports know this list under another name than its own class name, so the two must not
        // be made equal.
        QCOMPARE(movements->getBrowserClassNameForReports(), QStringLiteral("TCSB_PohybNaUctu"));
        QCOMPARE(ds->FieldByName(QStringLiteral("Castka")).DisplayLabel(), QStringLiteral("Částka"));
        QCOMPARE(ds->FieldByName(QStringLiteral("Castka")).DisplayFormat, QStringLiteral(",0.00"));
        QCOMPARE(ds->FieldByName(QStringLiteral("DatumCasPohybu")).DisplayFormat, QStringLiteral("dd/mm/yyyy hh:mm"));
        movements->DateRange->RB_Vse->click();
        QVERIFY(ds->Locate(QStringLiteral("PopisPohybu"), QStringLiteral("D")));
        QCOMPARE(ds->FieldByName(QStringLiteral("TypPohybuLook")).DisplayLabel(), QStringLiteral("Typ pohybu"));
        // D is of kind 11, and the lookup field turns the number into its text. The case stands on
        // "Vše" so that D is certainly among the rows.
        QCOMPARE(ds->FieldByName(QStringLiteral("TypPohybuLook")).AsString(), QStringLiteral("Dotace"));
        QStringList columns;
        for (int i = 0; i < movements->DBGrid->Columns().Count(); ++i)
            columns << movements->DBGrid->Columns()[i]->FieldName();
        // Fixes the set of columns and their order in the grid; TypPohybuLook is shown and not the
        // bare number of the kind.
        QCOMPARE(columns,
            (QStringList { "ID", "DatumCasPohybu", "TypPohybuLook", "Castka", "Mnozstvi", "PopisPohybu", "IDObjednavky",
                "IDPuvodnihoOdberu" }));
    }

    // Moves the shared master to the older working relation and back. Rows and totals must follow
    // without a refresh from the case itself, and the range chosen before must stay in force.
    void followsTheMaster()
    {
        Program& p = *program;
        auto orders = p.browser<TCSBI_ObjednaneJidlo_Osoba>();
        auto movements = p.browser<TCSBI_PohybNaUctu_Osoba>();
        auto pickUps = p.browser<TCSBI_PuvodniOdber_Osoba>();
        auto balances = p.browser<TCSBI_UcetStravnikaZaObdobi>();
        orders->DateRange->RB_Vse->click();
        movements->DateRange->RB_Vse->click();
        pickUps->DateRange->RB_Vse->click();
        // The box starts ticked, so this click turns the year filter off. With 2024 still in force
        // the single balance of kSecondOld, December 2023, would not be seen.
        balances->CB_KalendarniRok->click();
        QCOMPARE(orders->mainDataSet()->RecordCount(), 5);
        p.master->Next();
        QCOMPARE(p.master->FieldByName(QStringLiteral("OsobniCislo")).AsString(), kSecondOld.OsobniCislo);
        QCOMPARE(Program::column(orders->mainDataSet(), QStringLiteral("den"), QStringLiteral("MM-dd")),
            QStringList { "03-08" });
        QCOMPARE(orders->pocetObjednavekText(), QStringLiteral("1"));
        QCOMPARE(Program::column(movements->mainDataSet(), QStringLiteral("PopisPohybu")), QStringList { "OLD" });
        QCOMPARE(movements->celkemText(), QStringLiteral("-33,00"));
        QCOMPARE(movements->odberyAObjednavkyText(), QStringLiteral("-33,00 (1)"));
        QCOMPARE(Program::column(pickUps->mainDataSet(), QStringLiteral("Popis")), QStringList { "OLD" });
        QCOMPARE(Program::column(balances->mainDataSet(), QStringLiteral("obdobi"), QStringLiteral("yyyy-MM")),
            QStringList { "2023-12" });
        // The master serves the other cases as well, and they expect it on kSecondNew. The return
        // also shows that the first relation's six movements and the total of 685 come back.
        p.master->First();
        QCOMPARE(movements->mainDataSet()->RecordCount(), 6);
        QCOMPARE(movements->celkemText(), QStringLiteral("685,00"));
    }

    // A new list starts with the box ticked and the year of the current period. Years and months
    // both run from the newest down.
    void monthlyBalances()
    {
        Program& p = *program;
        auto balances = p.browser<TCSBI_UcetStravnikaZaObdobi>();
        QCOMPARE(balances->years(), (QStringList { "2024", "2023" }));
        QVERIFY(balances->CB_KalendarniRok->isChecked());
        QCOMPARE(balances->CB_Rok->currentText(), QStringLiteral("2024"));
        TCustomADODataSet* ds = balances->mainDataSet();
        QCOMPARE(Program::column(ds, QStringLiteral("obdobi"), QStringLiteral("yyyy-MM")),
            (QStringList { "2024-03", "2024-02", "2024-01" }));
        // The combo filters only while the box is ticked.
        balances->CB_KalendarniRok->click();
        // Index 1 is 2023. With the box unticked the choice is only remembered, so all five months
        // stay; ticking the box again applies it and leaves the two of 2023.
        balances->CB_Rok->setCurrentIndex(1);
        QCOMPARE(Program::column(ds, QStringLiteral("obdobi"), QStringLiteral("yyyy-MM")),
            (QStringList { "2024-03", "2024-02", "2024-01", "2023-12", "2023-11" }));
        balances->CB_KalendarniRok->click();
        QCOMPARE(Program::column(ds, QStringLiteral("obdobi"), QStringLiteral("yyyy-MM")),
            (QStringList { "2023-12", "2023-11" }));
        QCOMPARE(ds->FieldByName(QStringLiteral("Obdobi")).DisplayText(), QStringLiteral("12.2023"));
        QCOMPARE(ds->FieldByName(QStringLiteral("castka_Celkem")).DisplayFormat, QStringLiteral(",#0.00"));
        QCOMPARE(
            ds->FieldByName(QStringLiteral("Look_ZpusobUctovani")).DisplayLabel(), QStringLiteral("Způsob účtování"));
    }

    void yearListWithoutCurrentYear()
    {
        Program& p = *program;
        // There is no balance in 2025, so the year of the current period is not on offer, and the
        // list has to take the newest one it has.
        p.period->first = EncodeDate(2025, 1, 1);
        p.period->last = EncodeDate(2025, 1, 31);
        auto balances = p.browser<TCSBI_UcetStravnikaZaObdobi>();
        // The period is read while the list is being made, so it can be put back right away. This
        // stands before the checks so that a failing one can't leave 2025 in the shared state.
        p.period->first = EncodeDate(2024, 3, 1);
        p.period->last = EncodeDate(2024, 3, 31);
        QCOMPARE(balances->CB_Rok->currentText(), QStringLiteral("2024"));
        QCOMPARE(balances->mainDataSet()->RecordCount(), 3);
    }

    // A terminal code with an apostrophe has to pass through the filter, the settings and a
    // restored list. If it went into the SQL text as it is, the quote would end the literal early.
    void terminalWithQuote()
    {
        Program& p = *program;
        p.canteen.insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("A'B") }, { "Popis", QStringLiteral("Výdej s apostrofem") },
                { "Driver", QStringLiteral("Zelt_R") }, { "KodUrceni", 4 }, { "PouzitKodKarty2", 0 },
                { "ZapisovatDoLOGSouboru", 0 }, { "GenerovatNastaveniBezCasu", 0 } });
        p.exec(QStringLiteral("UPDATE PuvodniOdber SET Terminal = 'A''B' WHERE Popis IN ('B', 'F')"));
        auto pickUps = p.browser<TCSBI_PuvodniOdber_Osoba>();
        pickUps->DateRange->RB_Vse->click();
        QVERIFY(!pickUps->QF_Terminal->isEnabled());
        pickUps->QF_Terminal->setKeyValue(QStringLiteral("A'B"));
        // setKeyValue only sets the value; emitting the signal stands for the user's choice in the
        // combo. The rows stay at six, because the filter works only while its box is ticked.
        emit pickUps->QF_Terminal->Click();
        QCOMPARE(pickUps->mainDataSet()->RecordCount(), 6);
        pickUps->QF_JenTerminal->click();
        QVERIFY(pickUps->QF_Terminal->isEnabled());
        QCOMPARE(p.dialogsMessages(), QStringList());
        QCOMPARE(Program::sorted(Program::column(pickUps->mainDataSet(), QStringLiteral("Popis"))),
            (QStringList { "B", "F" }));
        // The settings hold the plain code, with no doubled apostrophe. Doubling belongs to the
        // SQL text alone.
        QCOMPARE(
            pickUps->ccf->currentGetStringDefault(QStringLiteral("QF_Terminal"), QString()), QStringLiteral("A'B"));
        // The next showing restores the choice.
        TGConfigurationContainer* settings = pickUps->ccf;
        pickUps.reset();
        auto again = p.browser<TCSBI_PuvodniOdber_Osoba>(settings);
        again->DateRange->RB_Vse->click();
        QVERIFY(again->QF_JenTerminal->isChecked());
        QCOMPARE(again->mainDataSet()->RecordCount(), 2);
        again.reset();
        // The pick-ups are given the terminal T1 first and the terminal is deleted after that, so
        // no row is left pointing to a code that is gone.
        p.exec(QStringLiteral("UPDATE PuvodniOdber SET Terminal = 'T1' WHERE Terminal = 'A''B'"));
        p.exec(QStringLiteral("DELETE FROM Terminal WHERE Kod = 'A''B'"));
    }

    // A rule is written as description, background, row type, condition type, field, values and
    // formula, joined with bars. The background is the number in hex, with blue in the highest
    // byte: CCD7EE is red EE, green D7, blue CC, as rowColoursMatchTheRows shows.
    void rowColours_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QStringList>("rules");
        QTest::newRow("objednávky") << "orders"
                                    << QStringList { "|CCD7EE|0|1|DatumCasZruseni|!NULL|",
                                           "|E6F3E4|0|1|DatumCasVydani|!NULL|" };
        // Gives the day of the month modulo 5, so movements of one day share a colour. Day 6 gives
        // 1 and day 9 gives 4, while days 5, 10, 15 and so on give 0 and match none of the four
        // rules. The text is compared character by character, including the double space.
        const QString f = QStringLiteral("ZAOKROUHLIT(5 *  DESETINNACAST(DEN(DatumCasPohybu) / 5); 0) = %1");
        QTest::newRow("pohyby") << "movements"
                                << QStringList { "1|E4FCF9|0|2|||" + f.arg(1), "2|EEE1D5|0|2|||" + f.arg(2),
                                       "3|D1DCEF|0|2|||" + f.arg(3), "4|E2F3E2|0|2|||" + f.arg(4) };
        QTest::newRow("salda") << "balances"
                               << QStringList { "|E1E1E1|2|0|||", "|F0F0F0|1|0|||",
                                      "|B3E7EA|0|2|||Obdobi = AktualniObdobi" };
    }
    void rowColours()
    {
        QFETCH(QString, browser);
        QFETCH(QStringList, rules);
        Program& p = *program;
        std::unique_ptr<TAbstractBrowser> b;
        if (browser == QLatin1String("orders"))
            b = p.browser<TCSBI_ObjednaneJidlo_Osoba>();
        else if (browser == QLatin1String("movements"))
            b = p.browser<TCSBI_PohybNaUctu_Osoba>();
        else
            b = p.browser<TCSBI_UcetStravnikaZaObdobi>();
        QStringList got;
        for (const TDBGridRowSettingsRec& r : b->rowSettings->settings)
            got << QStringList { r.description, QString::number(r.backgroundcolor, 16).toUpper(),
                QString::number(int(r.rowtype)), QString::number(int(r.conditiontype)), r.fieldname, r.values,
                r.formulastr }
                       .join(QLatin1Char('|'));
        QCOMPARE(got, rules);
    }

    // Applies the rules to real rows, where rowColours compares only their text. The cancelled
    // order of the 6th takes the colour of the first rule, the picked-up order of the 5th that of
    // the second.
    void rowColoursMatchTheRows()
    {
        Program& p = *program;
        auto orders = p.browser<TCSBI_ObjednaneJidlo_Osoba>();
        orders->DateRange->RB_Vse->click();
        TCustomADODataSet* ds = orders->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("den"), QDateTime(QDate(2024, 3, 6), QTime(0, 0))));
        // A start value of -1 is no colour the rules use, so a call that sets nothing can't pass
        // by chance.
        TColor background = -1, text = -1;
        orders->rowSettings->SelectColors(false, false, background, text);
        QCOMPARE(background, RGBColor(0xEE, 0xD7, 0xCC));
        QVERIFY(ds->Locate(QStringLiteral("den"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
        orders->rowSettings->SelectColors(false, false, background, text);
        QCOMPARE(background, RGBColor(0xE4, 0xF3, 0xE6));

        // Day 7: 5 * frac(7 / 5) = 2.
        auto movements = p.browser<TCSBI_PohybNaUctu_Osoba>();
        movements->DateRange->RB_Vse->click();
        TCustomADODataSet* m = movements->mainDataSet();
        QVERIFY(m->Locate(QStringLiteral("PopisPohybu"), QStringLiteral("E")));
        QCOMPARE(movements->rowSettings->EvaluateCondition(0, m, false), false);
        QCOMPARE(movements->rowSettings->EvaluateCondition(1, m, false), true);

        auto balances = p.browser<TCSBI_UcetStravnikaZaObdobi>();
        TCustomADODataSet* b = balances->mainDataSet();
        b->First();
        // Rule 2 is the one for the current period. The newest balance is March, which is the fake
        // period's month, and the next row, February, must not match.
        QCOMPARE(balances->rowSettings->EvaluateCondition(2, b, false), true);
        b->Next();
        QCOMPARE(balances->rowSettings->EvaluateCondition(2, b, false), false);
    }

    // Typing a personal number and leaving the field has to fill in the whole key of the working
    // relation, and only for employees. The number of kEnded is cleared with a message; that of
    // kPrepaid brings RC and start date with it.
    void personalNumberOfNoEmployee()
    {
        Program& p = *program;
        // kEnded is no employee (person type 2).
        p.exec(
            QStringLiteral("UPDATE PracovniPomer SET Zamestnanec = 2 WHERE OsobniCislo = ?"), { kEnded.OsobniCislo });
        auto movements = p.browser<TCSBI_PohybNaUctu_Osoba>();
        movements->DateRange->RB_Vse->click();
        QStringList seen;
        // The answer runs while editRecord is waiting for the dialog. What it sees is collected in
        // seen and compared afterwards, because a QCOMPARE in here would return from the lambda
        // only. A dialog of another type is cancelled, and seen then stays empty.
        p.f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TForm_PohybNaUctu*>(d);
            if (!form)
                return int(mrCancel);
            form->show();
            TCustomADODataSet* ds = form->mainDataSet();
            ds->Edit();
            TField& number = ds->FieldByName(QStringLiteral("OsobniCislo"));
            number.setAsString(kEnded.OsobniCislo);
            // Calls the handler directly in place of moving the focus out of the field.
            form->DBEditOsobniCisloExit();
            seen << (number.IsNull() ? QStringLiteral("cleared") : number.AsString());
            number.setAsString(kPrepaid.OsobniCislo);
            form->DBEditOsobniCisloExit();
            seen << ds->FieldByName(QStringLiteral("RC")).AsString() << number.AsString()
                 << QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime())
                        .date()
                        .toString(Qt::ISODate);
            // The combo and the texts show the chosen employee.
            seen << form->DBText_Prijmeni->text() << form->DBLCB_Zamestnanec->Text();
            // The combo's second employee (by surname): Bártová.
            form->DBLCB_Zamestnanec->SelectRow(1);
            seen << ds->FieldByName(QStringLiteral("RC")).AsString() << number.AsString();
            for (TDBEdit* e : form->findChildren<TDBEdit*>())
                if (e->ReadOnly())
                    seen << QStringLiteral("read-only ") + e->DataField();
            // Drops the edits, so the seeded movement stays as it was for the cases that follow.
            ds->Cancel();
            form->hide();
            return int(mrCancel);
        });
        QCOMPARE(failureOf([&] { movements->editRecord(); }), QStringLiteral("none"));
        QCOMPARE(seen,
            (QStringList { "cleared", kPrepaid.RC, kPrepaid.OsobniCislo, "2020-01-01", QStringLiteral("Adámek"),
                QStringLiteral("Adámek Adam"), kBilled.RC, kBilled.OsobniCislo, "read-only IDObjednavky" }));
        // Exactly one message: the unknown number is reported once, and neither the valid number
        // nor the combo adds another.
        QCOMPARE(p.dialogsMessages(), QStringList { kNotFound });
        p.exec(
            QStringLiteral("UPDATE PracovniPomer SET Zamestnanec = 1 WHERE OsobniCislo = ?"), { kEnded.OsobniCislo });
    }

    // Chooses an employee through the lookup list opened from the record form. The action itself
    // must switch the record from browsing to editing and then write RC, personal number and start
    // date, the three fields that together name a working relation.
    void lookupWritesTheKey()
    {
        Program& p = *program;
        auto movements = p.browser<TCSBI_PohybNaUctu_Osoba>();
        movements->DateRange->RB_Vse->click();
        QStringList seen;
        QStringList listed;
        p.f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TForm_PohybNaUctu*>(d);
            if (!form)
                return int(mrCancel);
            form->show();
            TCustomADODataSet* ds = form->mainDataSet();
            seen << QString::number(int(ds->State()));
            form->A_ZamestnanecExecute();
            seen << QString::number(int(ds->State())) << ds->FieldByName(QStringLiteral("RC")).AsString()
                 << ds->FieldByName(QStringLiteral("OsobniCislo")).AsString()
                 << QDateTimeFromDateTime(ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime())
                        .date()
                        .toString(Qt::ISODate);
            // The form's own employee query must still be open after the lookup list has closed,
            // hence the "1" in the expected values.
            seen << QString::number(form->Q_Zamestnanci->Active());
            ds->Cancel();
            form->hide();
            return int(mrCancel);
        });
        // The second answer meets the lookup list, which opens inside the first dialog while
        // A_ZamestnanecExecute is running. So the answers are given in the order in which the
        // dialogs open.
        p.f.dialogs->answerDialog([&](QDialog* d) {
            auto* look = dynamic_cast<TLookUpClientServerBrowser*>(d);
            if (!look)
                return int(mrCancel);
            TCustomADODataSet* list = look->mainDataSet();
            // Positioned on the record's working relation.
            listed << list->FieldByName(QStringLiteral("OsobniCislo")).AsString();
            listed << Program::column(list, QStringLiteral("ZamestnanecJP"));
            list->Locate(QStringLiteral("OsobniCislo"), kBilled.OsobniCislo);
            look->A_OKExecute();
            // The result set by the OK action is handed on as the result of the dialog, so the
            // form sees a confirmed choice.
            return look->result();
        });
        movements->editRecord();
        QCOMPARE(seen,
            (QStringList { QString::number(int(dsBrowse)), QString::number(int(dsEdit)), kBilled.RC,
                kBilled.OsobniCislo, "2021-05-01", "1" }));
        // Employees by surname and first name.
        QCOMPARE(listed,
            (QStringList { kSecondNew.OsobniCislo, QStringLiteral("Adámek Adam"), QStringLiteral("Bártová Bára"),
                QStringLiteral("Cibulka Cyril"), QStringLiteral("Dvořáková Dana"), QStringLiteral("Dvořáková Dana") }));
    }

    void employeeListText()
    {
        const QStringList sql = ZamestnanciSQL(cdtSQLite, QStringLiteral("X = 1"));
        QCOMPARE(sql.value(3), QStringLiteral("(Osoba.Prijmeni || ' ' || Osoba.Jmeno) as ZamestnanecJP"));
        QCOMPARE(sql.value(6), QStringLiteral(" AND X = 1"));
        QCOMPARE(ZamestnanciSQL(cdtMSSQL, QString()).value(3),
            QStringLiteral("(Osoba.Prijmeni + ' ' + Osoba.Jmeno) as ZamestnanecJP"));
        QCOMPARE(ZamestnanciSQL(cdtFirebird, QString()).size(), 7);
    }

    // Saving a note must read the row again from the database, including columns that come from
    // joined tables. The pick-up gets a menu item and the goods K1, so that popisNabidky and
    // zboziPopis have values to bring back.
    void pickUpNoteRefreshesItsRow()
    {
        Program& p = *program;
        const int item = p.canteen.itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 2);
        const int id = p.canteen.pickUp(kSecondNew, at(3, 6, 12, 30), item, QStringLiteral("bez objednávky"));
        p.exec(QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = 1, KodZbozi = 'K1' WHERE ID = ?"), { id });
        auto pickUps = p.browser<TCSBI_PuvodniOdber_Osoba>();
        pickUps->DateRange->RB_Dnes->click();
        TCustomADODataSet* ds = pickUps->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("ID"), id));
        QMap<QString, QString> refreshed;
        QString failure;
        p.f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TForm_PuvodniOdber*>(d);
            if (!form)
                return int(mrCancel);
            form->show();
            TCustomADODataSet* main = form->mainDataSet();
            // An error while saving is kept as text and checked after editRecord, so that it
            // doesn't run through the dialog code as an exception.
            try {
                main->Edit();
                main->FieldByName(QStringLiteral("Poznamka")).setAsString(QStringLiteral("nová"));
                // Something the resync must bring back from the database.
                main->FieldByName(QStringLiteral("popisNabidky")).setAsString(QStringLiteral("jiný"));
                form->A_OKExecute();
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            for (TField* f : main->Fields())
                if (f->FieldKind() == fkData)
                    refreshed[f->FieldName().toLower()] = f->AsString();
            form->hide();
            return int(mrOk);
        });
        pickUps->editRecord();
        QCOMPARE(failure, QString());
        QCOMPARE(refreshed.value(QStringLiteral("poznamka")), QStringLiteral("nová"));
        QCOMPARE(refreshed.value(QStringLiteral("popisnabidky")), QStringLiteral("OB 2 2024-03-06"));
        QCOMPARE(refreshed.value(QStringLiteral("zbozipopis")), QStringLiteral("Káva"));
        // The list's own row, read anew.
        TADOQuery q;
        q.setConnection(p.module->Connection.get());
        // Uses the list's own SELECT, narrowed to the one row, so the comparison covers every
        // column the list reads and needs no change when a column is added to it.
        q.SQL().setText(
            TCSBI_PuvodniOdber_Osoba::selectAndFromSQL() + QStringLiteral(" WHERE PuvodniOdber.ID = %1").arg(id));
        q.Open();
        QMap<QString, QString> listRow;
        for (TField* f : q.Fields())
            listRow[f->FieldName().toLower()] = f->AsString();
        QCOMPARE(refreshed, listRow);
        q.Close();
        // The list goes before its row is deleted, and the pick-ups are again the six seeded ones
        // and that of kSecondOld.
        pickUps.reset();
        p.exec(QStringLiteral("DELETE FROM PuvodniOdber WHERE ID = ?"), { id });
    }

    // A pick-up is a record of what happened, so of its text fields just the note can be written.
    void pickUpFormIsReadOnly()
    {
        Program& p = *program;
        auto pickUps = p.browser<TCSBI_PuvodniOdber_Osoba>();
        pickUps->DateRange->RB_Vse->click();
        QStringList editable;
        p.f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TForm_PuvodniOdber*>(d);
            if (!form)
                return int(mrCancel);
            form->show();
            for (TDBEdit* e : form->findChildren<TDBEdit*>())
                if (!e->ReadOnly())
                    editable << e->DataField();
            editable << QString::number(form->A_Zamestnanec->isEnabled());
            editable << form->windowTitle();
            // The employee part changes nothing.
            form->DBLCB_Zamestnanec->SelectRow(0);
            editable << QString::number(int(form->mainDataSet()->State()))
                     << form->mainDataSet()->FieldByName(QStringLiteral("OsobniCislo")).AsString();
            form->hide();
            return int(mrCancel);
        });
        pickUps->editRecord();
        QCOMPARE(editable,
            (QStringList { "Poznamka", "0", QStringLiteral("Odběr jídla"), QString::number(int(dsBrowse)),
                kSecondNew.OsobniCislo }));
    }

    // The person form makes each list on the first visit of its page, over
    // its working-relation data source.
    void pagesOfThePersonForm()
    {
        Program& p = *program;
        TADOQuery person;
        person.setConnection(p.module->Connection.get());
        person.SQL().setText(QStringLiteral("select * from Osoba where RC = '%1'").arg(kSecondNew.RC));
        person.Open();
        TGContainerPtr settings = TGConfigurationContainer::Create();
        std::unique_ptr<TFormMP_Osoba> form(
            TAbstractBrowserForm::Create<TFormMP_Osoba>(nullptr, settings.get(), &person));
        form->show();
        // Delivers the events still waiting after show(), so the form has settled before its pages
        // are visited.
        QCoreApplication::sendPostedEvents();
        QMap<int, QString> joined;
        QMap<int, int> rows;
        for (TTabSheet* page : form->RegisteredPageSheets) {
            // The help context picks out the pages of the four detail lists; the form has other
            // pages, which are passed over.
            if (page->HelpContext < 13100 || page->HelpContext > 13400)
                continue;
            form->SetActivePage(page);
            // The list exists only after its page was activated, so the search comes after
            // SetActivePage. The check right below guards the uses of b that follow.
            auto* b = qobject_cast<TPersonDetailBrowser*>(TAbstractNestedBrowser::FindFirstNestedBrowser(page));
            QVERIFY2(b, qPrintable(QString::number(page->HelpContext)));
            QCOMPARE(b->masterSource(), form->DS_PPomer);
            joined[page->HelpContext] = b->ClassName();
            rows[page->HelpContext] = b->mainDataSet()->RecordCount();
            // A second visit makes no other list.
            form->SetActivePage(page);
            QCOMPARE(TAbstractNestedBrowser::FindFirstNestedBrowser(page), static_cast<TAbstractNestedBrowser*>(b));
        }
        QCOMPARE(joined,
            (QMap<int, QString> { { 13100, QStringLiteral("TCSBI_ObjednaneJidlo_Osoba") },
                { 13200, QStringLiteral("TCSBI_PohybNaUctu_Osoba") },
                { 13300, QStringLiteral("TCSBI_PuvodniOdber_Osoba") },
                { 13400, QStringLiteral("TCSBI_UcetStravnikaZaObdobi") } }));
        // The newest working relation first, March chosen, the year 2024.
        QCOMPARE(rows, (QMap<int, int> { { 13100, 4 }, { 13200, 5 }, { 13300, 5 }, { 13400, 3 } }));
        form->hide();
    }

    // The forms and lists must be reachable by their class names alone. An unregistered name gives
    // an empty factory, which is why each one is checked before it is called.
    void registryCreatesByName()
    {
        Program& p = *program;
        const TNonModalFormFactory factory
            = FrameClassRegistry().nonModalFormFactory(QStringLiteral("TCSBI_PuvodniOdber_Osoba"));
        QVERIFY(bool(factory));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        std::unique_ptr<TAbstractNonModalForm> b(factory(nullptr, settings.get(), QString(), &p.extra));
        QCOMPARE(b->ClassName(), QStringLiteral("TCSBI_PuvodniOdber_Osoba"));
        auto* browser = static_cast<TCSBI_PuvodniOdber_Osoba*>(b.get());
        for (const QString& name : { QStringLiteral("TForm_PohybNaUctu"), QStringLiteral("TForm_PuvodniOdber") }) {
            const TBrowserFormFactory create = FrameClassRegistry().browserFormFactory(name);
            QVERIFY2(bool(create), qPrintable(name));
            std::unique_ptr<TAbstractBrowserForm> form(create(nullptr, settings.get(), browser->mainDataSet()));
            QCOMPARE(form->ClassName(), name);
            // A record form works on the dataset it is given and opens none of its own, so both
            // forms must hand back the list's dataset. They are created here but not shown.
            QCOMPARE(form->mainDataSet(), browser->mainDataSet());
        }
        QCOMPARE(bool(FrameClassRegistry().browserFormFactory(QStringLiteral("TForm_Nic"))), false);
        for (const QString& name : { QStringLiteral("TCSBI_ObjednaneJidlo_Osoba"),
                 QStringLiteral("TCSBI_PohybNaUctu_Osoba"), QStringLiteral("TCSBI_UcetStravnikaZaObdobi") })
            QVERIFY2(FrameClassRegistry().isRegistered(name), qPrintable(name));
    }
};

// Supplies main() with the application object that the widgets need. The class with Q_OBJECT is
// declared in this source file, so its generated moc code has to be included at the end.
QTEST_MAIN(TestPersonDetail)
#include "tst_persondetail.moc"
