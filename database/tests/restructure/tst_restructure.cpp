/*
 * Runs one set of restructuring cases twice, first on SQLite and then on Firebird, with a fresh
 * test database for each case. A case writes a structure text to the structure file beside the
 * program, lets TDBStructure bring the open database to it, and then reads the tables, the stored
 * version, the flag in SYS_VAR and the log in SYS_LOG back by SQL. Upgrade cases start with
 * atVersion1(), which fills the database and writes the version 1 file, so a newer file has to be
 * written after that call. The structure file and the installed dialog service are shared by the
 * whole process, so init() and cleanup() set them up and take them away around a case.
 */
#include "database/ContainerText.h"
#include "database/DBInteractionUI.h"
#include "database/DBStructure.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/SQLiteSessionLock.h"
#include "platform/data/tests/dataset/DataSetFixture.h"
#include "platform/os/OsEnvironment.h"
#include "platform/ui/DialogService.h"

#include "database/tests/TestFailures.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testdb::failureOf;

// The same code is written out in structureFile() and in the SQL of storedVersion() and several
// cases, so a change here has to be made there too.
const QString kApp = QStringLiteral("TESTAPP");

// The structure file at a version: two tables, JIDLO referring to DRUH;
// later versions add columns to JIDLO and further tables.
QString structureFile(const char* version, const char* jidloColumns = "", const char* tables = "")
{
    // The three-argument arg() fills %1, %2 and %3 in one pass, so a percent sign inside an
    // inserted column or table text is not taken for a placeholder. With the default arguments %2
    // and %3 simply vanish, which leaves DRUH and JIDLO as described above.
    return QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "%1"
DatabaseStructure {
  DRUH {
    Title = "Druhy jídel"
    Number = 1
    Fields [
      Kod { Type = "SMALLINT" Title = "Kód" Primary = true Required = true }
      Nazev { Type = "varchar(30)" Title = "Název" }
    ]
  }
  JIDLO {
    Title = "Jídla"
    Number = 2
    Fields [
      Kod { Type = "INTEGER" Title = "Kód" Primary = true Required = true }
      Nazev { Type = "varchar(40)" Title = "Název" }
      Druh { Type = "SMALLINT" Title = "Druh" }
      %2
    ]
    ForeignKeys {
      PatriDruhu { MasterTableName = "DRUH" MasterTableFields = "Kod" DetailTableFields = "Druh" UpdateRule = 0 DeleteRule = 2 }
    }
  }
  %3
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { JIDLO { UserDescription = "Nabízená jídla" } }
)x")
        .arg(QString::fromUtf8(version), QString::fromUtf8(jidloColumns), QString::fromUtf8(tables));
}

// Built during static initialization, which works because structureFile() uses literals and its
// arguments alone.
const QString kVersion1 = structureFile("2024-03-05 14:30:00");
// A later version: a new table and a new column of JIDLO.
const QString kVersion2 = structureFile("2024-06-01 08:00:00", R"x(Cena { Type = "FLOAT" Title = "Cena" })x",
    R"x(SKLAD {
    Title = "Sklad"
    Number = 3
    Fields [
      Kod { Type = "INTEGER" Title = "Kód" Primary = true Required = true }
      Mnozstvi { Type = "FLOAT" Title = "Množství" }
    ]
  })x");

// Must equal the time stamp texts given to structureFile() above, since storedVersion() is
// compared with these values exactly.
const TDateTime kV1 = EncodeDateTime(QDate(2024, 3, 5), QTime(14, 30, 0));
const TDateTime kV2 = EncodeDateTime(QDate(2024, 6, 1), QTime(8, 0, 0));

// The complete expected message, line break included; otherSessions() compares it as a whole, not
// by a fragment.
const QString kOthers
    = QStringLiteral("K databázi jsou připojeni jiní uživatelé!\r\nDatabázi nelze restrukturalizovat!");

// No case hands this path to TDBStructure, so the file has to lie where the class looks by itself.
// The refusal text checked in olderStructureFileIsRefused() quotes the same path.
QString sdfPath()
{
    return OsProgramFolder() + QStringLiteral("/tst_restructure.sdf");
}

// The text is parsed into a container and saved from there, so the file has the form that
// saveToFile() writes and not necessarily that of the text passed in.
void writeSdf(const QString& text)
{
    ReadContainerText(text, QStringLiteral("test"))->saveToFile(sdfPath());
}

// Takes the database file from the connection text and asks the platform for its lock name, so
// that OtherProcess locks the very file the platform code looks at.
QString SQLiteSessionLockFile(const QString& connectionString)
{
    return SQLiteSessionLock::lockFileName(ConnectionStringValue(connectionString, QStringLiteral("Data Source")));
}

// The connection text with another user and password.
QString ConnectionUserText(const QString& text, const QString& user, const QString& password)
{
    // Rebuilds the text item by item in the old order: the values of User ID and Password are
    // exchanged whatever the case of their keys, items with a blank key are dropped, and other
    // items pass unchanged. A text without a User ID does not gain one.
    QList<QPair<QString, QString>> items;
    for (const TConnectionStringItem& item : ParseConnectionString(text)) {
        if (item.key.compare(QLatin1String("User ID"), Qt::CaseInsensitive) == 0)
            items.append({ item.key, user });
        else if (item.key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            items.append({ item.key, password });
        else if (!item.key.trimmed().isEmpty())
            items.append({ item.key, item.value });
    }
    return ComposeConnectionString(items);
}

// A program in another process connected to the SQLite file: it holds the
// shared session lock until it is killed.
class OtherProcess {
public:
    // Forks a child that takes the lock and reports one character through a pipe. The parent waits
    // for that character, so when the constructor returns the lock is either held or known to have
    // failed.
    explicit OtherProcess(const QString& lockFile)
    {
        int fds[2];
        // Without a pipe no child is started: m_pid stays -1 and locked() stays false.
        if (pipe(fds) != 0)
            return;
        // Encoded before the fork, so that the child needs nothing but system calls. Only the
        // forking thread lives on in the child, and a lock of the allocator or of Qt held by
        // another thread would stay held there.
        const QByteArray name = QFile::encodeName(lockFile);
        m_pid = fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            // The child opens the file and locks it itself, because fcntl record locks belong to a
            // process and are not inherited through fork().
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0666);
            // Zeroed, so l_start and l_len are 0, which with SEEK_SET covers the file from its
            // beginning to whatever its end becomes.
            struct flock fl { };
            // A read lock is shared: several processes can hold it together, while it keeps
            // another process from getting a write lock.
            fl.l_type = F_RDLCK;
            fl.l_whence = SEEK_SET;
            // F_SETLKW waits while another process holds a conflicting lock, and the parent's
            // read() below waits along with it.
            const char ok = fd >= 0 && fcntl(fd, F_SETLKW, &fl) == 0 ? '1' : '0';
            (void)!write(fds[1], &ok, 1);
            // The child must not leave the constructor, or it would run the rest of the tests a
            // second time on the parent's connections. It sleeps here until the destructor kills
            // it.
            for (;;)
                pause();
        }
        ::close(fds[1]);
        // Starts as '0', so that a read() that brings nothing counts as not locked. That also
        // covers a failed fork(): the last write end is closed above and read() meets the end of
        // the pipe at once.
        char ok = '0';
        (void)!read(fds[0], &ok, 1);
        ::close(fds[0]);
        m_locked = ok == '1';
    }
    // Killing the child releases its lock, since the system drops record locks when a process
    // ends. waitpid() then collects it, so the lock is gone when the destructor returns.
    ~OtherProcess()
    {
        // The test matters for -1 as well as 0: kill() with -1 would signal every process this
        // user may signal.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool locked() const { return m_locked; }

private:
    // Stays -1 when no child was started, which the destructor relies on.
    pid_t m_pid = -1;
    bool m_locked = false;
};

// The database at version 1 with its rows, per engine, made by the first case
// that needs it; the others get a copy.
struct Version1Files {
    // Holds the SQLite copy. The Firebird copy lies in FB_WORKDIR, outside this folder, so the
    // destructor has to remove it by name.
    QTemporaryDir dir;
    // Indexed by the TestDatabase::Engine value, so the engines have to be numbered 0 and 1. An
    // empty entry means that no copy has been made for that engine yet.
    QString files[2];
    ~Version1Files()
    {
        for (const QString& f : files)
            if (!f.isEmpty())
                QFile::remove(f);
    }
};

// The static object is made at the first call and destroyed at program exit, so the copies outlast
// the single cases and both TestRestructure objects.
Version1Files& version1Files()
{
    static Version1Files made;
    return made;
}

// Fails the run where the foreign keys would be created again.
class FailingStructure : public TDBStructure {
public:
    using TDBStructure::TDBStructure;

protected:
    // The base class does its part first, so the exception interrupts an otherwise normal run at a
    // point where the tables are rebuilt and the new version is stored.
    void restructure_beforeCreateForeignKeys(TADOConnection* c, TDatabaseCreator* creator, TDateTime oldVersion,
        TDateTime newVersion, const TGConfigurationContainer* original, const TGConfigurationContainer* merged) override
    {
        TDBStructure::restructure_beforeCreateForeignKeys(c, creator, oldVersion, newVersion, original, merged);
        // failureAfterTheTablesWereRebuilt() expects this text both as the failure and as the end
        // of the log comment.
        throw Exception(QStringLiteral("injected failure"));
    }
};

} // namespace

// Qt Test calls the private slots as cases, with init() before and cleanup() after each. One
// object serves one engine; the methods above the slots query the database through m_conn, so they
// need it open.
class TestRestructure : public QObject {
    Q_OBJECT
public:
    explicit TestRestructure(TestDatabase::Engine engine)
        : m_engine(engine)
    {
    }

private:
    TestDatabase::Engine m_engine;
    std::unique_ptr<TestDatabase> m_db;
    // Declared after m_db, so it is destroyed before the database it is connected to, in the same
    // order that cleanup() keeps.
    std::unique_ptr<TADOConnection> m_conn;
    // Shared with the global dialog service: a case queues its answers here beforehand and
    // afterwards reads which messages and dialogs were shown.
    std::shared_ptr<TScriptedDialogService> m_dialogs;
    bool sqlite() const { return m_engine == TestDatabase::SQLite; }

    // Gives the first value of the first row. A failing statement and an empty result both give an
    // invalid QVariant instead of failing the case.
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(m_conn->Database());
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    // An invalid value converts to 0, so a statement that fails, say because its table is missing,
    // also counts as 0.
    qint64 count(const QString& sql) { return scalar(sql).toLongLong(); }
    // Compared without regard to case, because Firebird reports unquoted names in capitals;
    // hasColumn() does the same for columns.
    bool tableExists(const QString& table)
    {
        for (const QString& n : m_conn->GetTableNames())
            if (n.compare(table, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    bool hasColumn(const QString& table, const QString& column)
    {
        for (const QString& f : m_conn->GetFieldNames(table))
            if (f.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // Not limited to one application, so the flag of another application sharing the database
    // would be counted too.
    qint64 flagRows()
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM SYS_VAR WHERE Name = 'UncompleteRestruct' AND Val = '1'"));
    }
    // The description goes into the SQL text as it is, so it must not contain an apostrophe.
    qint64 logRows(const QString& description)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM SYS_LOG WHERE GDecription = '%1'").arg(description));
    }
    // Returns the comment of the newest matching row, or an empty string when there is none. The
    // second sort key decides between rows written with the same GTimeStamp.
    QString lastLogComment(const QString& description)
    {
        TADOQuery q;
        q.setConnection(m_conn.get());
        q.SQL().setText(QStringLiteral("SELECT GComment FROM SYS_LOG WHERE GDecription = :d ORDER BY GTimeStamp DESC, "
                                       "GTimeStampAddValue DESC"));
        q.Parameters().ParamByName(QStringLiteral("d")).Value = description;
        q.Open();
        return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("GComment")).AsString();
    }
    // Gives 0 when the application has no row in SYS_DDEF, which differs from both kV1 and kV2 and
    // so fails a comparison with them.
    TDateTime storedVersion()
    {
        TADOQuery q;
        q.setConnection(m_conn.get());
        q.SQL().setText(QStringLiteral("SELECT VersionTimeStamp FROM SYS_DDEF WHERE applicationID = 'TESTAPP'"));
        q.Open();
        return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("VersionTimeStamp")).AsDateTime();
    }
    // Mode 1 is used to build a new database and mode 2 to upgrade one; the log names them as
    // generating all default records and just those meant for an upgrade. The command line is set
    // on each call, so the empty default also clears switches left on the same object by an
    // earlier run.
    bool run(TDBStructure& s, int mode = 2, const QStringList& commandLine = {})
    {
        s.setCommandLine(commandLine);
        return s.restructureDatabase(m_conn.get(), QStringLiteral("novak"), mode, true, true, true);
    }
    // A database at version 1 with two kinds and three meals. The first case
    // of an engine makes it by the restructuring; the others get a copy of
    // its file, since making it is most of a case's time on Firebird.
    void atVersion1()
    {
        // Written on both paths below, because a copied database brings no structure file with it
        // and cleanup() has removed the last one. equalVersionsRunAgain() runs straight on this
        // file.
        writeSdf(kVersion1);
        // A reference into the shared record, so the assignment near the end of this method is
        // what the next case finds.
        QString& made = version1Files().files[m_engine];
        if (!made.isEmpty()) {
            // The connection has to let go of the file before it is replaced underneath it.
            m_conn->Close();
            // QFile::copy() does not overwrite, so the empty database made by init() has to go
            // first.
            QFile::remove(m_db->file());
            QVERIFY(QFile::copy(made, m_db->file()));
            // The server's own user opens the file.
            QFile::setPermissions(m_db->file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                    | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                    | QFileDevice::WriteOther);
            m_conn->Open();
            // Proves that the copy is readable and complete before the case builds on it;
            // otherwise a bad copy would look like a fault of the restructuring.
            QCOMPARE(storedVersion(), kV1);
            QCOMPARE(meals(), kMeals);
            return;
        }
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(run(s, 1));
        // The kinds go in before the meals, since the foreign key of JIDLO refuses a Druh that
        // DRUH does not have.
        m_conn->Execute(QStringLiteral("INSERT INTO DRUH (Kod, Nazev) VALUES (1, 'polévky')"));
        m_conn->Execute(QStringLiteral("INSERT INTO DRUH (Kod, Nazev) VALUES (2, 'hlavní')"));
        m_conn->Execute(QStringLiteral("INSERT INTO JIDLO (Kod, Nazev, Druh) VALUES (10, 'gulášová', 1)"));
        m_conn->Execute(QStringLiteral("INSERT INTO JIDLO (Kod, Nazev, Druh) VALUES (11, 'svíčková', 2)"));
        // A NULL Druh is allowed by the foreign key and shows whether an upgrade keeps a missing
        // value missing; meals() gives this row as "12/knedlíky/".
        m_conn->Execute(QStringLiteral("INSERT INTO JIDLO (Kod, Nazev, Druh) VALUES (12, 'knedlíky', NULL)"));
        // Closed while its file is copied, so that the copy is whole.
        m_conn->Close();
        // The random part of the Firebird name keeps test programs that share FB_WORKDIR from
        // meeting in one file.
        const QString file = m_engine == TestDatabase::SQLite
            ? version1Files().dir.filePath(QStringLiteral("version1.db"))
            : QDir(qEnvironmentVariable("FB_WORKDIR"))
                  .filePath(QStringLiteral("restructure_v1_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
        QVERIFY(QFile::copy(m_db->file(), file));
        // Reached only when the copy succeeded, because QVERIFY returns otherwise. After a failed
        // copy the entry stays empty and the next case builds the database again.
        made = file;
        m_conn->Open();
    }
    // Puts the whole table into one string, so that a single comparison catches lost, added and
    // changed rows. The order by Kod makes it repeatable, and NULL becomes an empty part.
    QString meals()
    {
        QStringList rows;
        QSqlQuery q(m_conn->Database());
        q.exec(QStringLiteral("SELECT Kod, Nazev, Druh FROM JIDLO ORDER BY Kod"));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() + QLatin1Char('/')
                    + (q.isNull(2) ? QString() : q.value(2).toString());
        return rows.join(QLatin1Char(';'));
    }
    // Must match the three INSERT statements in atVersion1() character by character.
    const QString kMeals = QStringLiteral("10/gulášová/1;11/svíčková/2;12/knedlíky/");

private Q_SLOTS:
    void init()
    {
        // Every case restructures a database of its own; a copy of an empty
        // one is as fresh as a new one.
        m_db = std::make_unique<TestDatabase>(m_engine, true);
        // The result can be empty, and then the rest of the setup is left out.
        m_conn = m_db->connectOrSkip(__FILE__, __LINE__);
        if (!m_conn)
            return;
        m_dialogs = std::make_shared<TScriptedDialogService>();
        // The service is global to the process. A new one for each case starts with no queued
        // answers and no recorded dialogs, so the counts checked in the cases begin at zero.
        SetDialogService(m_dialogs);
        InstallDatabaseWindows();
    }
    void cleanup()
    {
        // The global service is cleared before the last own reference is dropped, and the
        // connection below goes before the database it is open on.
        SetDialogService(nullptr);
        m_dialogs.reset();
        m_conn.reset();
        m_db.reset();
        // Otherwise the next case could run on the structure of this one without having written
        // its own.
        QFile::remove(sdfPath());
    }

    // The first run on an empty database creates the application's tables and the system tables,
    // stores the version and writes one log row, and it leaves no flag behind.
    void newDatabase()
    {
        writeSdf(kVersion1);
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(run(s, 1));
        QVERIFY(tableExists(QStringLiteral("DRUH")) && tableExists(QStringLiteral("JIDLO")));
        QVERIFY(tableExists(QStringLiteral("SYS_DDEF")) && tableExists(QStringLiteral("SYS_LOG")));
        QCOMPARE(storedVersion(), kV1);
        QCOMPARE(flagRows(), 0);
        QCOMPARE(logRows(QStringLiteral("Restrukturalizace databáze")), 1);
        const QString comment = lastLogComment(QStringLiteral("Restrukturalizace databáze"));
        QVERIFY2(comment.startsWith(QStringLiteral("Parametry databáze:\r\n")), qPrintable(comment));
        QVERIFY(comment.contains(QStringLiteral("Typ restrukturalizace : Rychlá")));
        QVERIFY(comment.contains(QStringLiteral("Typ generování implicitních záznamů : 1 - Generovat všechny "
                                                "impicitní záznamy")));
        QVERIFY(!comment.contains(QStringLiteral("Seznam změněných tabulek")));
        QVERIFY(m_dialogs->dialogs.isEmpty()); // a new database shows no changes
        // The loaded structure is the new one.
        s.loadDBStructureFromDatabase();
        QVERIFY(s.tableExists(QStringLiteral("JIDLO")));
        QVERIFY(s.isSystemTable(QStringLiteral("SYS_USR")));
        QCOMPARE(s.GetrestructuringUncompleted(), 0);
    }

    // Goes from version 1 to version 2: SKLAD and the column Cena appear while the rows of both
    // old tables stay as they were.
    void upgradeKeepsTheRows()
    {
        atVersion1();
        writeSdf(kVersion2);
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(run(s, 2));
        QVERIFY(tableExists(QStringLiteral("SKLAD")));
        QVERIFY(hasColumn(QStringLiteral("JIDLO"), QStringLiteral("Cena")));
        QCOMPARE(meals(), kMeals);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DRUH")), 2);
        QCOMPARE(storedVersion(), kV2);
        QCOMPARE(flagRows(), 0);
        // Compared as a list, so a second dialog or a different one fails the case too.
        QCOMPARE(m_dialogs->dialogs, QStringList { QStringLiteral("Změny v databázi") });
        const QString comment = lastLogComment(QStringLiteral("Restrukturalizace databáze"));
        QVERIFY(comment.contains(QStringLiteral("Seznam změněných tabulek")));
        QVERIFY(comment.contains(QStringLiteral("Typ generování implicitních záznamů : 2 - Generovat jen implicitní "
                                                "záznamy určené pro upgrade")));
        if (sqlite()) {
            // The setting belongs to a connection, so it is read through the very connection that
            // was restructured.
            QCOMPARE(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
            // Kind 9 does not exist, DRUH having just 1 and 2, so the insert has to be refused.
            // failureOf() gives "none" when nothing was thrown.
            QVERIFY(failureOf([&] {
                m_conn->Execute(QStringLiteral("INSERT INTO JIDLO (Kod, Nazev, Druh) VALUES (20, 'x', 9)"));
            }) != QLatin1String("none"));
        }
    }

    // File and database both have kV1. The run is still carried out rather than skipped, and it
    // changes neither the version nor the rows.
    void equalVersionsRunAgain()
    {
        atVersion1();
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(run(s, 2));
        QCOMPARE(storedVersion(), kV1);
        QCOMPARE(meals(), kMeals);
        // One row comes from the run that built version 1 and is part of the copied database; the
        // second comes from this run.
        QCOMPARE(logRows(QStringLiteral("Restrukturalizace databáze")), 2);
        QCOMPARE(flagRows(), 0);
    }

    void noRowOfThisApplicationIsVersionZero()
    {
        // A database that another application created: SYS_DDEF is there,
        // without a row of this one.
        TGContainerPtr system = TGConfigurationContainer::Create();
        // Sets up the system tables alone, then stores a row for JINA with an earlier version, so
        // SYS_DDEF exists but has nothing for kApp.
        TDatabaseCreator::addSystemTablesDefinitions(system.get());
        TDatabaseCreator creator(m_conn.get(), QStringLiteral("JINA"));
        creator.createDatabase(system.get(), false, nullptr);
        TGContainerPtr none = TGConfigurationContainer::Create();
        creator.storeDBStructureToDatabase(none.get(), nullptr, kV1 - 10);
        writeSdf(kVersion1);
        TDBStructure s(m_conn.get(), kApp);
        s.loadDBStructureFromDatabase();
        // A missing row is not a failed load; a row that cannot be read is, as
        // unreadableStoredStructure() shows.
        QVERIFY(!s.DBStructureLoadFailed());
        QVERIFY(run(s, 2));
        QVERIFY(tableExists(QStringLiteral("JIDLO")));
        QCOMPARE(storedVersion(), kV1);
        QCOMPARE(flagRows(), 0);
        // The row of JINA is kept and one for kApp is added beside it.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_DDEF")), 2);
    }

    // The database goes to version 2 first, then a version 1 file is offered. The run throws, logs
    // the error with the message at its end, leaves its flag set and does not touch the stored
    // version.
    void olderStructureFileIsRefused()
    {
        atVersion1();
        writeSdf(kVersion2);
        {
            TDBStructure s(m_conn.get(), kApp);
            QVERIFY(run(s, 2));
        }
        writeSdf(kVersion1);
        TDBStructure s(m_conn.get(), kApp);
        const QString failure = failureOf([&] { run(s, 2); });
        QCOMPARE(failure,
            QStringLiteral(
                "Databázi nelze restrukturalizovat.\r\nČasové razítko definice databáze v systémovém souboru "
                "aplikace je starší\r\nnež časové razítko verze struktury akt. databáze. Je potřeba "
                "nainstalovat novější\r\nverzi systémového souboru aplikace: \"%1\" !")
                .arg(sdfPath()));
        QCOMPARE(flagRows(), 1);
        QCOMPARE(logRows(QStringLiteral("Chyba při restrukturalizaci databáze")), 1);
        QVERIFY(lastLogComment(QStringLiteral("Chyba při restrukturalizaci databáze")).endsWith(failure));
        QCOMPARE(storedVersion(), kV2);
        // The state is cached in the object, so it has to be dropped before the flag left by the
        // failed run can be seen. The result 1 means that this application's own restructuring is
        // unfinished.
        s.reset_restructuringUncompleted();
        QCOMPARE(s.GetrestructuringUncompleted(), 1);
        QCOMPARE(s.uncompleteRestructuringApplicationCode(), kApp);
        // The next successful run deletes the flag.
        writeSdf(kVersion2);
        // A run with a fitting structure file is accepted in spite of the flag.
        QVERIFY(run(s, 2));
        QCOMPARE(flagRows(), 0);
    }

    void otherSessions_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<int>("answer");
        // mrNone stands for no queued answer, as this case is expected to be refused without a
        // question.
        QTest::newRow("without maintenance") << false << int(mrNone);
        QTest::newRow("maintenance, Cancel") << true << int(mrCancel);
        QTest::newRow("maintenance, OK") << true << int(mrOk);
    }
    // With another session present, a run without /maintenance is refused by an exception. With
    // the switch the user is asked: Cancel makes the run return false without an exception, and OK
    // lets it go on.
    void otherSessions()
    {
        QFETCH(bool, maintenance);
        QFETCH(int, answer);
        atVersion1();
        std::unique_ptr<OtherProcess> process;
        std::unique_ptr<TADOConnection> other;
        if (sqlite()) {
            // This program's own second connection is no other session.
            other = std::make_unique<TADOConnection>();
            other->setConnectionString(m_db->connectionString());
            other->Open();
            // Checked before the other process exists, so that the connection opened just above is
            // the one thing that could be miscounted.
            TDBStructure alone(m_conn.get(), kApp);
            QCOMPARE(alone.otherSessions(m_conn.get()), TDBStructure::osNone);
            process = std::make_unique<OtherProcess>(SQLiteSessionLockFile(m_conn->ConnectionString()));
            QVERIFY(process->locked());
        } else {
            // On Firebird a second attachment counts as another session even when it comes from
            // the same program, so no other process is needed.
            other = std::make_unique<TADOConnection>();
            other->setConnectionString(m_db->connectionString());
            other->Open();
        }
        // Not zero: the run that built version 1 has already logged one row, so the checks below
        // count from here.
        const qint64 before = logRows(QStringLiteral("Restrukturalizace databáze"));
        TDBStructure s(m_conn.get(), kApp);
        QCOMPARE(s.otherSessions(m_conn.get()), TDBStructure::osPresent);
        QVERIFY(s.isOtherUserConnected(m_conn.get()));
        // Queued before the run, since the message is answered while restructureDatabase() is
        // still at work.
        if (answer != mrNone)
            m_dialogs->answerMessage(TModalResult(answer));
        const QStringList commandLine = maintenance ? QStringList { QStringLiteral("/maintenance") } : QStringList {};
        // Starts as true, so the comparison with false after Cancel proves that the run really
        // returned it.
        bool result = true;
        const QString failure = failureOf([&] { result = run(s, 2, commandLine); });
        if (!maintenance) {
            QCOMPARE(failure, kOthers);
            QVERIFY(m_dialogs->messages.isEmpty());
        } else {
            QCOMPARE(failure, QStringLiteral("none"));
            QCOMPARE(m_dialogs->messages.size(), 1);
            QCOMPARE(m_dialogs->messages[0].defaultResult, mrCancel);
            QCOMPARE(m_dialogs->messages[0].text,
                QStringLiteral("K databázi jsou připojeni jiní uživatelé, restrukturalizace může způsobit "
                               "nekonzistenci dat v databázi!\nPřejete si přesto pokračovat v restrukturalizaci?"));
            QCOMPARE(result, answer == mrOk);
        }
        // A refusal or a cancelled question comes before the flag is set and is not logged as an
        // error, unlike a run that fails midway.
        QCOMPARE(flagRows(), 0);
        QCOMPARE(logRows(QStringLiteral("Chyba při restrukturalizaci databáze")), 0);
        if (answer == mrOk) {
            // The confirmed run adds one row, and its comment opens with the note that the user
            // was warned and agreed.
            QCOMPARE(logRows(QStringLiteral("Restrukturalizace databáze")), before + 1);
            QVERIFY(lastLogComment(QStringLiteral("Restrukturalizace databáze"))
                        .startsWith(QStringLiteral("\r\nUživatel byl upozorněn že k databázi jsou připojeni jiní "
                                                   "uživatele. Uživatel potvrdil restrukturalizaci!\r\n")));
        } else {
            QCOMPARE(logRows(QStringLiteral("Restrukturalizace databáze")), before);
        }
    }

    // A plain Firebird user sees just his own attachments in the monitoring tables, so the program
    // cannot tell whether others are connected. Unlike a session known to be present, this leads
    // to a question even without /maintenance, and Cancel ends the run quietly.
    void firebirdUserWhoSeesOnlyHisOwnAttachments()
    {
        if (sqlite())
            QSKIP("Firebird only");
        atVersion1();
        const QString user = QStringLiteral("REFEKTA_RESTRUCT");
        const QString password = QStringLiteral("Hes1o");
        TADOConnection admin;
        admin.setConnectionString(m_db->connectionString());
        admin.Open();
        // Removes a user left over from an interrupted run. The statement fails when there is
        // none, and that failure is passed over.
        try {
            admin.Execute(QStringLiteral("DROP USER %1").arg(user));
        } catch (const Exception&) {
        }
        admin.Execute(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(user, password));
        // Same database and options as the test connection, with just the user and the password
        // exchanged.
        const QString userText = ConnectionUserText(m_db->connectionString(), user, password);
        TADOConnection plain;
        plain.setConnectionString(userText);
        plain.Open();
        TDBStructure s(&plain, kApp);
        // At this moment m_conn and admin are both attached, yet the answer has to be osUnknown
        // and not osNone.
        QCOMPARE(s.otherSessions(&plain), TDBStructure::osUnknown);
        m_dialogs->answerMessage(mrCancel);
        QVERIFY(!s.restructureDatabase(&plain, QStringLiteral("novak"), 2, true, true, true));
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages[0].defaultResult, mrCancel);
        QVERIFY(m_dialogs->messages[0].text.startsWith(QStringLiteral("Nelze zjistit, zda jsou k databázi připojeni")));
        // The user's connection is closed before the user is dropped; the checks go through
        // m_conn.
        plain.Close();
        QCOMPARE(flagRows(), 0);
        QCOMPARE(logRows(QStringLiteral("Chyba při restrukturalizaci databáze")), 0);
        admin.Execute(QStringLiteral("DROP USER %1").arg(user));
    }

    // Shows how a script is split and run: a semicolon inside a line or block comment does not
    // start a statement, and a statement the database refuses does not stop the ones after it.
    void externalFunctionScripts()
    {
        writeSdf(kVersion1);
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(run(s, 1)); // on Firebird without the udf folder beside the program
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("fbudf.sql"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // UDF_NO and UDF_NO2 stand in comments behind a semicolon, so a split that ignored
        // comments could create them. UDF_B follows the invalid statement and shows that the
        // script went on.
        f.write("-- a line comment; CREATE TABLE UDF_NO (A INTEGER);\n"
                "CREATE TABLE UDF_A (A INTEGER);\n"
                "/* a block comment; CREATE TABLE UDF_NO2 (A INTEGER); */\n"
                "THIS IS NO STATEMENT;\n"
                "CREATE TABLE UDF_B (A INTEGER);\n");
        // Closing writes out the buffered text before the script is read.
        f.close();
        // A script that does not exist is passed over without an exception.
        TDBStructure::generateFirebirdUDFs(m_conn.get(), dir.filePath(QStringLiteral("missing.sql")));
        TDBStructure::generateFirebirdUDFs(m_conn.get(), script);
        QVERIFY(tableExists(QStringLiteral("UDF_A")));
        QVERIFY(tableExists(QStringLiteral("UDF_B")));
        QVERIFY(!tableExists(QStringLiteral("UDF_NO")));
        QVERIFY(!tableExists(QStringLiteral("UDF_NO2")));
    }

    // Walks through the results of GetrestructuringUncompleted(): 0 for no flag, 1 when this
    // application has one, 2 when just others have one, and -1 when the connection is closed.
    void flagStates()
    {
        writeSdf(kVersion1);
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(run(s, 1));
        // Another application first gets its row in SYS_DDEF through TDatabaseCreator; kApp
        // already has one from the run above.
        auto flag = [&](const QString& app) {
            if (app != kApp) {
                TGContainerPtr none = TGConfigurationContainer::Create();
                TDatabaseCreator(m_conn.get(), app).storeDBStructureToDatabase(none.get(), nullptr, kV1);
            }
            m_conn->Execute(QStringLiteral("INSERT INTO SYS_VAR (applicationID, Name, Val, GComment) VALUES (?, "
                                           "'UncompleteRestruct', '1', 'Uncomplete restructuring flag')"),
                { app });
        };
        s.reset_restructuringUncompleted();
        QCOMPARE(s.GetrestructuringUncompleted(), 0);
        flag(QStringLiteral("JINA"));
        QCOMPARE(s.GetrestructuringUncompleted(), 0); // cached
        s.reset_restructuringUncompleted();
        QCOMPARE(s.GetrestructuringUncompleted(), 2);
        QCOMPARE(s.uncompleteRestructuringApplicationCode(), QStringLiteral("JINA"));
        // Added after JINA but listed before it, so the codes come in alphabetical order and not
        // in that of insertion.
        flag(QStringLiteral("AAA"));
        s.reset_restructuringUncompleted();
        QCOMPARE(s.GetrestructuringUncompleted(), 2);
        QCOMPARE(s.uncompleteRestructuringApplicationCode(), QStringLiteral("AAA, JINA"));
        flag(kApp);
        s.reset_restructuringUncompleted();
        // The application's own flag outweighs those of the others, so the result turns from 2 to
        // 1, while the list still names all three.
        QCOMPARE(s.GetrestructuringUncompleted(), 1);
        QCOMPARE(s.uncompleteRestructuringApplicationCode(), QStringLiteral("AAA, JINA, TESTAPP"));
        // With this switch the flags still in the table are disregarded: the result is 0 and the
        // list is empty.
        s.setCommandLine({ QStringLiteral("-ncur") });
        s.reset_restructuringUncompleted();
        QCOMPARE(s.GetrestructuringUncompleted(), 0);
        QVERIFY(s.uncompleteRestructuringApplicationCode().isEmpty());
        s.setCommandLine({});
        s.clearDBStructure();
        m_conn->Close();
        // The last result was 0, so -1 shows that the closed connection was noticed and no cached
        // value returned.
        QCOMPARE(s.GetrestructuringUncompleted(), -1);
    }

    // An upgrade by one application also extends the rights stored for users and groups of the
    // other one. A new table is granted in full, while a new column follows the rights already
    // held on its table.
    void rightsOnNewTablesForEveryApplication()
    {
        atVersion1();
        // A second application sharing the database.
        TGContainerPtr other = ReadContainerText(
            QStringLiteral("AX { Number = 9 Fields [ Kod { Type = \"INTEGER\" Primary = true Required = true } ] }"),
            QStringLiteral("test"));
        TDatabaseCreator(m_conn.get(), QStringLiteral("JINA"))
            .storeDBStructureToDatabase(other.get(), nullptr, kV1 - 10);
        auto user = [&](const QString& app, const QString& name) {
            m_conn->Execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, ADAuthentication) "
                                           "VALUES (?, ?, 1, 0)"),
                { app, name });
        };
        user(kApp, QStringLiteral("novak"));
        user(QStringLiteral("JINA"), QStringLiteral("svoboda"));
        // The built-in user is one of the system's default records.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_USR WHERE UserName = '¤'")), 1);
        m_conn->Execute(QStringLiteral("INSERT INTO SYS_GRP (applicationID, GroupName) VALUES ('JINA', 'kuchari')"));
        // novak may read JIDLO; svoboda may neither read nor edit it.
        {
            TADOQuery q;
            q.setConnection(m_conn.get());
            q.SQL().setText(QStringLiteral("SELECT * FROM SYS_USR WHERE UserName = 'novak'"));
            q.Open();
            TGContainerPtr rights
                = ReadContainerText(QStringLiteral("JIDLO { __READ__ = true }"), QStringLiteral("test"));
            // The blob can be written only while the row is being edited, and Post() stores it.
            q.Edit();
            rights->storeToBlobField(&q.FieldByName(QStringLiteral("DBRightsCCF")));
            q.Post();
        }
        writeSdf(kVersion2);
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(run(s, 2));
        // Gives an empty container when the row is missing or its rights are NULL, so the checks
        // below then find nothing granted.
        auto rightsOf = [&](const QString& table, const QString& where) {
            TADOQuery q;
            q.setConnection(m_conn.get());
            q.SQL().setText(QStringLiteral("SELECT DBRightsCCF FROM %1 WHERE %2").arg(table, where));
            q.Open();
            TGContainerPtr rights = TGConfigurationContainer::Create();
            if (!q.IsEmpty() && !q.FieldByName(QStringLiteral("DBRightsCCF")).IsNull())
                rights->loadFromBlobField(&q.FieldByName(QStringLiteral("DBRightsCCF")));
            return rights;
        };
        // Follows the path through nested containers and reads the last name as a Boolean. For
        // "SKLAD/Mnozstvi/__READ__" it enters SKLAD, then Mnozstvi, and reads __READ__ there; a
        // missing step or value counts as not granted.
        auto granted = [](const TGConfigurationContainer* rights, const QString& path) {
            const TGConfigurationContainer* c = rights;
            const QStringList names = path.split(QLatin1Char('/'));
            for (int i = 0; c && i < names.size() - 1; ++i)
                c = c->currentFindElement(names[i]);
            return c && c->isContainer() && c->currentGetBooleanDefault(names.last(), false);
        };
        // Two users and a group from both applications. None of them had an entry for SKLAD, so
        // what is found here was added by the run.
        for (const auto& [table, where] :
            std::initializer_list<std::pair<QString, QString>> { { "SYS_USR", "UserName = 'novak'" },
                { "SYS_USR", "UserName = 'svoboda'" }, { "SYS_GRP", "GroupName = 'kuchari'" } }) {
            TGContainerPtr r = rightsOf(table, where);
            for (const char* right : { "__READ__", "__EDIT__", "__INSERT__", "__DELETE__" })
                QVERIFY2(granted(r.get(), QStringLiteral("SKLAD/") + QLatin1String(right)), qPrintable(where));
            QVERIFY(granted(r.get(), QStringLiteral("SKLAD/Mnozstvi/__READ__")));
            QVERIFY(granted(r.get(), QStringLiteral("SKLAD/Mnozstvi/__EDIT__")));
        }
        TGContainerPtr novak = rightsOf(QStringLiteral("SYS_USR"), QStringLiteral("UserName = 'novak'"));
        // The table could be read but not edited, and the new column Cena gets exactly that.
        QVERIFY(granted(novak.get(), QStringLiteral("JIDLO/Cena/__READ__")));
        QVERIFY(!granted(novak.get(), QStringLiteral("JIDLO/Cena/__EDIT__")));
        TGContainerPtr svoboda = rightsOf(QStringLiteral("SYS_USR"), QStringLiteral("UserName = 'svoboda'"));
        // A user without rights on JIDLO gets no entry for it through the new column either.
        QVERIFY(!svoboda->currentFindElement(QStringLiteral("JIDLO")));
        TGContainerPtr builtIn = rightsOf(QStringLiteral("SYS_USR"), QStringLiteral("UserName = '¤'"));
        // The built-in user is left out, so his rights stay empty.
        QCOMPARE(builtIn->currentCount(), 0);
    }

    void passwordsAreMaskedInTheLog()
    {
        // Holds a semicolon and a doubled quotation mark, which inside a quoted value stands for a
        // single one. Masking that stopped at either would leave the rest of the password in the
        // log.
        const QString secret = QStringLiteral("ta;jne\"\"heslo");
        const QString text = m_db->connectionString() + QStringLiteral(";Jet OLEDB:Database Password=\"") + secret
            + QStringLiteral("\"");
        // The connection is opened anew with the extended text, because the log prints the
        // parameters of the connection it ran on.
        m_conn->Close();
        m_conn->setConnectionString(text);
        m_conn->Open();
        writeSdf(kVersion1);
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(run(s, 1));
        const QString comment = lastLogComment(QStringLiteral("Restrukturalizace databáze"));
        QVERIFY(comment.contains(QStringLiteral("Password=*****")));
        // The parts behind the semicolon and behind the quotation mark are looked for separately,
        // so a half-masked password is found too.
        QVERIFY2(!comment.contains(QStringLiteral("jne")) && !comment.contains(QStringLiteral("heslo")),
            qPrintable(comment));
        if (!sqlite())
            QVERIFY(!comment.contains(qEnvironmentVariable("FB_PASSWORD")));
    }

    void defaultRecordsAndTheirReport()
    {
        atVersion1();
        // A copy of the shared text. replace() changes nothing when its pattern is absent, so the
        // patterns below have to match kVersion2 and structureFile() to the letter.
        QString text = kVersion2;
        // the new price is required, so the three meals get a stand-in
        text.replace(QStringLiteral(R"(Cena { Type = "FLOAT" Title = "Cena" })"),
            QStringLiteral(R"(Cena { Type = "FLOAT" Title = "Cena" Required = true })"));
        // Record 1 exists as "polévky" and carries the update mark, so it is overwritten; record 3
        // does not exist and is inserted.
        text.replace(QStringLiteral("DefaultRecords { }"),
            QStringLiteral("DefaultRecords { DRUH {\n"
                           "  000001 { Kod = \"1\" Nazev = \"polévky a saláty\" __UpdateExistingRecord__ = true }\n"
                           "  000002 { Kod = \"3\" Nazev = \"moučníky\" } } }"));
        writeSdf(text);
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(run(s, 2));
        // Three old meals have no price, and each gets 0 in the required column.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM JIDLO WHERE Cena = 0")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT Nazev FROM DRUH WHERE Kod = 1")).toString(),
            QStringLiteral("polévky a saláty"));
        QCOMPARE(scalar(QStringLiteral("SELECT Nazev FROM DRUH WHERE Kod = 3")).toString(), QStringLiteral("moučníky"));
        const QString comment = lastLogComment(QStringLiteral("Restrukturalizace databáze"));
        QVERIFY2(comment.contains(QStringLiteral("\r\nPřepsané implicitní záznamy\r\n") + QString(80, QLatin1Char('-'))
                     + QStringLiteral("\r\n")),
            qPrintable(comment));
        // The report keeps the overwritten value, so the former name of kind 1 can still be read
        // from the log.
        QVERIFY(comment.contains(QStringLiteral("<original: polévky>")));
        // Firebird names the column as its dataset field does, in capitals
        QVERIFY2(comment.contains(QStringLiteral("Přenos dat tabulky: \"JIDLO\" - povinné pole: \"Cena\" bez zdrojové "
                                                 "hodnoty bylo vyplněno náhradní hodnotou v 3 záznamech."),
                     Qt::CaseInsensitive),
            qPrintable(comment));
        QCOMPARE(m_dialogs->dialogs, QStringList { QStringLiteral("Změny v databázi") });
    }

    // Covers the reports file beside the program: missing, present, and older than what the
    // database has.
    void shippedReportsAndScripts()
    {
        atVersion1();
        const QString rdf = OsProgramFolder() + QStringLiteral("/tst_restructure.rdf");
        QFile::remove(rdf);
        TDBStructure s(m_conn.get(), kApp);
        // With false as the last argument a missing file is passed over without a log row; with
        // true, as below, it raises an error and is logged.
        s.restoreReportsAndScripts(m_conn.get(), QStringLiteral("novak"), false);
        QCOMPARE(logRows(QStringLiteral("Obnova sestav/skriptů"))
                + logRows(QStringLiteral("Chyba při obnově sestav/skriptů")),
            0);
        QCOMPARE(failureOf([&] { s.restoreReportsAndScripts(m_conn.get(), QStringLiteral("novak"), true); }),
            QStringLiteral("Chyba při obnově sestav/skriptů!\r\nSoubor: \"%1\" nenalezen!").arg(rdf));
        QCOMPARE(logRows(QStringLiteral("Chyba při obnově sestav/skriptů")), 1);

        ReadContainerText(
            QStringLiteral("ApplicationID = \"TESTAPP\" VersionTimeStamp = datetime \"2024-04-01 08:00:00\" "
                           "ReportManagerStructure { } FormReports { } Scripts { }"),
            QStringLiteral("test"))
            ->saveToFile(rdf);
        s.restoreReportsAndScripts(m_conn.get(), QStringLiteral("novak"), true);
        QCOMPARE(logRows(QStringLiteral("Obnova sestav/skriptů")), 1);
        QCOMPARE(TDatabaseCreator(m_conn.get(), kApp).getReportsTimestampFromDatabase(),
            EncodeDateTime(QDate(2024, 4, 1), QTime(8, 0, 0)));
        // A database with later reports refuses the older file.
        TDatabaseCreator(m_conn.get(), kApp).setReportsTimestampToDatabase(EncodeDate(2025, 1, 1));
        QVERIFY(failureOf([&] {
            s.restoreReportsAndScripts(m_conn.get(), QStringLiteral("novak"), true);
        }).startsWith(QStringLiteral("Sestavy a skripty nelze obnovit.\r\n")));
        QCOMPARE(flagRows(), 0);
        // cleanup() removes just the structure file, so this one is removed here.
        QFile::remove(rdf);
    }

    void unreadableStoredStructure()
    {
        atVersion1();
        // Puts bytes in place of the stored structure that cannot be loaded as one; the row itself
        // stays, which sets this case apart from a database without a row.
        m_conn->Execute(QStringLiteral("UPDATE SYS_DDEF SET DatabaseStructureCCF = ? WHERE applicationID = 'TESTAPP'"),
            { QByteArray("\x01\x02\x03\x04\x05", 5) });
        TDBStructure s(m_conn.get(), kApp);
        s.loadDBStructureFromDatabase();
        QVERIFY(s.DBStructureLoadFailed());
        const QString refusal = failureOf([&] { s.restructureDatabaseWithoutStoredStructure(m_conn.get(), "novak"); });
        QVERIFY2(refusal.startsWith(QStringLiteral("Uloženou definici struktury databáze aplikace v tabulce: "
                                                   "\"SYS_DDEF\" nelze načíst!\r\n")),
            qPrintable(refusal));
        QVERIFY(refusal.endsWith(QStringLiteral("\r\nDatabázi nelze restrukturalizovat jako databázi bez uložené "
                                                "struktury!")));
        // This refusal comes before the flag is set, whereas the upgrade attempted below sets it
        // and leaves it at 1. The meals survive both.
        QCOMPARE(flagRows(), 0);
        QCOMPARE(meals(), kMeals);
        // Nor does an upgrade take the row for an absent one.
        QVERIFY(failureOf([&] { run(s, 2); }) != QLatin1String("none"));
        QCOMPARE(flagRows(), 1);
        QCOMPARE(meals(), kMeals);
    }

    // A failure late in the run does not undo the finished work: the new column, the rows and the
    // new version stay, and the flag and the log show that the run was not completed.
    void failureAfterTheTablesWereRebuilt()
    {
        atVersion1();
        writeSdf(kVersion2);
        FailingStructure s(m_conn.get(), kApp);
        QCOMPARE(failureOf([&] { run(s, 2); }), QStringLiteral("injected failure"));
        QCOMPARE(flagRows(), 1);
        QCOMPARE(logRows(QStringLiteral("Chyba při restrukturalizaci databáze")), 1);
        QVERIFY(lastLogComment(QStringLiteral("Chyba při restrukturalizaci databáze"))
                    .endsWith(QStringLiteral("\r\ninjected failure")));
        QCOMPARE(storedVersion(), kV2); // stored before the hook
        QVERIFY(hasColumn(QStringLiteral("JIDLO"), QStringLiteral("Cena")));
        QCOMPARE(meals(), kMeals);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DRUH")), 2);
        // Enforcement has to be on again even though the run ended in an exception.
        if (sqlite())
            QCOMPARE(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    }
};

// Creates the application object first, as the windows need it, and runs the same cases for both
// engines with the same arguments, so a case named on the command line runs on each.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestRestructure sqlite(TestDatabase::SQLite);
        // qExec() gives a nonzero result when cases fail. The results are combined by OR, so a
        // failure on SQLite does not keep Firebird from being tested and still shows in the exit
        // status.
        status |= QTest::qExec(&sqlite, argc, argv);
    }
    {
        TestRestructure firebird(TestDatabase::Firebird);
        status |= QTest::qExec(&firebird, argc, argv);
    }
    return status;
}

#include "tst_restructure.moc"
