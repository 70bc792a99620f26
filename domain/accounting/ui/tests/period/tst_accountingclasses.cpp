/*
 * Checks what registerAccountingClasses() sets up for a client: the period object of the main data
 * module, the period services bound to that module's settings and structure, and the accounting
 * handed to the person lists. Both cases register first and then call open(), so the registration
 * is in place when the module is created. The hooks are global to the process, and the local
 * Fixture clears them in its destructor so that one case does not feed the next.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/TerminalDriverBinding.h"
#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/accounting/VelPeriod.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/persons/PersonListServices.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"

#include <QtTest>

using namespace refektatest;

namespace {

QString sqlitePath(const QString& connectionString)
{
    return ConnectionStringValue(connectionString, QStringLiteral("Data Source"));
}

// The registration of the accounting in a client: its main data module over
// a fresh canteen database.
class Fixture : public dmtest::Fixture {
public:
    Fixture()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
    }
    ~Fixture()
    {
        // The module goes before the hooks are cleared; the member itself would be destroyed only
        // after this body.
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        SetPeriodServices({});
        SetPersonListAccounting(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }
    TMainDataModule* open()
    {
        db = std::make_unique<TRefektaTestDatabase>(Engine::SQLite);
        // When the engine is missing the case is skipped and gets null, so it has to return at
        // once.
        if (!db->createOrSkip(__FILE__, __LINE__))
            return nullptr;
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // Leaves the \Database context again, since the main container keeps its current position
        // between calls.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        params->SetMDBDatabasePath(sqlitePath(db->connectionString()));
        // The connection is not checked here; a case that depends on it verifies Connected() or
        // would fail at its first statement.
        module = TAbstractDataModule::Create<TMainDataModule>();
        return module.get();
    }

    std::unique_ptr<TRefektaTestDatabase> db;
    // Declared after db, so that the module is destroyed before the database it is connected to.
    std::unique_ptr<TMainDataModule> module;
};

} // namespace

class TestAccountingClasses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void moduleMakesTheRefektaPeriod()
    {
        Fixture f;
        TFrameClassRegistry registry;
        registerAccountingClasses(registry);
        TMainDataModule* m = f.open();
        if (!m)
            return;
        QVERIFY(m->Connection->Connected());
        // The module holds the period through a base pointer; the cast proves that the registered
        // class was created and gives access to its own methods.
        auto* period = dynamic_cast<TRefektaPeriod*>(m->period.get());
        QVERIFY(period);
        QCOMPARE(period->applicationID(), QStringLiteral("REFEKTA"));
        QCOMPARE(period->browserClass(), QStringLiteral("TRefektaPeriodBrowser"));
        QCOMPARE(period->connection(), m->Connection.get());
        // The user's settings and the structure are the module's.
        QCOMPARE(PeriodServices().userSettings(), m->security->userSettingCCF);
        QCOMPARE(PeriodServices().structureLoaded(), m->structure->DBStructureCorrectlyLoadedFromDatabase());

        // The logged user's stored period is loaded at the next connection.
        m->security->userSettingCCF->setContext(QStringLiteral("\\Season\\REFEKTA"), true)
            ->currentSetDateTime(QStringLiteral("FirstDay"), EncodeDate(2024, 2, 1), true);
        // The settings container was moved to \Season\REFEKTA for the write and is put back to the
        // root before the period reads from it.
        m->security->userSettingCCF->setContext(QStringLiteral("\\"), false);
        // The row starts on the very day stored as FirstDay, 1 February 2024, which is how the
        // default period is found again.
        m->Connection->Execute(QStringLiteral("INSERT INTO Obdobi (aplikace, pocatekObdobi, konecObdobi, popis, "
                                              "Uzavreno) VALUES ('REFEKTA', '2024-02-01 00:00:00', "
                                              "'2024-02-29 00:00:00', 'Únor 2024', 0)"));
        // The qualified name calls the TVelPeriod implementation directly, without virtual
        // dispatch to an override in TRefektaPeriod.
        QVERIFY(period->TVelPeriod::loadCurrentUserDefaultPeriod());
        QCOMPARE(m->period->description(), QStringLiteral("Únor 2024"));
    }

    // The person lists settle and check periods through the accounting.
    void personListsGetTheAccounting()
    {
        Fixture f;
        // Cleared beforehand, so the pointer checked below can come only from the registration.
        SetPersonListAccounting(nullptr);
        TFrameClassRegistry registry;
        registerAccountingClasses(registry);
        // Taken before any module exists: the accounting gets its connection with each call and
        // does not need one at registration.
        const std::shared_ptr<IPersonListAccounting> accounting = PersonListAccounting();
        QVERIFY(accounting);
        TMainDataModule* m = f.open();
        if (!m)
            return;
        TADOConnection& c = *m->Connection;
        // January is closed (1), February and March are open (0), and the three follow each other
        // without a gap.
        for (const auto& [first, last, closed] : { std::tuple { "2024-01-01", "2024-01-31", 1 },
                 std::tuple { "2024-02-01", "2024-02-29", 0 }, std::tuple { "2024-03-01", "2024-03-31", 0 } })
            c.Execute(QStringLiteral("INSERT INTO Obdobi (aplikace, pocatekObdobi, konecObdobi, popis, Uzavreno) VALUES "
                                     "('REFEKTA', '%1 00:00:00', '%2 00:00:00', 'x', %3)")
                          .arg(QString::fromLatin1(first), QString::fromLatin1(last))
                          .arg(closed));
        QCOMPARE(accounting->Get_PocatekPrvnihoOtevrenehoObdobi(c), EncodeDate(2024, 2, 1));
        // 20 January to 5 February reaches into closed January, and a partial overlap is enough.
        QVERIFY(accounting->JeUzavreneObdobiVIntervalu(c, EncodeDate(2024, 1, 20), EncodeDate(2024, 2, 5)));
        // This interval starts the day after January ends, so it checks the boundary: touching a
        // closed period is not overlapping it.
        QVERIFY(!accounting->JeUzavreneObdobiVIntervalu(c, EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 31)));
        // Without stored global settings the manager refuses before writing.
        QStringList errors;
        bool failed = false;
        try {
            // The refusal has to arrive as an exception; texts collected in errors would not
            // satisfy the case.
            accounting->Vyuctovani_PracovniPomer(c, QStringLiteral("1"), QStringLiteral("1"), EncodeDate(2024, 1, 1), errors);
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
    }
};

QTEST_MAIN(TestAccountingClasses)
#include "tst_accountingclasses.moc"
