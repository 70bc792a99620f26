/*
 * Installs the build into a temporary staging folder and checks the result as a user would meet
 * it: the files that must lie there, the folders an installed copy resolves, and real starts of
 * the client, the service and its agent. The cases share one tree, one configuration folder and
 * mostly one database, so their order matters: the first start creates the database and
 * configuration that the second start and the service case need, and the last two cases take the
 * configuration away again. The client starts either in this process, with its boxes answered by
 * script and its exit code recorded, or as a child process whose environment points into the
 * staging folder.
 */
#include "client/mainDM.h"
#include "database/DBSecurityLogin.h"
#include "database/DBStructureFile.h"
#include "database/DatabaseConnectionParameters.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ADModule.h"
#include "frame/VelADMod.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/OsInstallation.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"
#include "scheduler/manager/SCH_ServiceClient.h"
#include "scheduler/model/SCH_ScheduledTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The suite as `cmake --install` puts it under a staging folder (DESTDIR),
// with the prefix the build was configured for. One installation serves
// every case; the cases run in order, the first start before the later ones.
namespace {

// The final install paths, without the staging folder in front. CMake puts a file at DESTDIR
// followed by its install path, so staged() finds it by joining the two texts.
const QString BinDir = QStringLiteral(REFEKTA_INSTALL_TEST_BINDIR);
const QString DataDir = QStringLiteral(REFEKTA_INSTALL_TEST_DATADIR);
const QString DriverDir = QStringLiteral(REFEKTA_INSTALL_TEST_DRIVERDIR);
const QString ConfigDir = QStringLiteral(REFEKTA_INSTALL_TEST_CONFIGDIR);
const QString ShareDir = QStringLiteral(REFEKTA_INSTALL_TEST_SHAREDIR);
const QString UnitDir = QStringLiteral(REFEKTA_INSTALL_TEST_UNITDIR);

// A bound for a program that should end by itself: one that waits for a hand
// at a box ends the case instead of the run.
constexpr int ProgramBoundMs = 120000;

// The outcome of one program run. An exit code of -1 stands for a program that did not end within
// the bound or did not end normally, so a check for 0 covers a crash and a timeout too.
struct TRun {
    int exitCode = -1;
    QByteArray output;
};

} // namespace

// Qt Test calls initTestCase() first, then the slots in the order of their declaration, then
// cleanupTestCase(); a slot with a _data twin runs once per row. A new case has to be placed with
// care, since the fields below and the files on disk carry over from one case to the next.
class TestInstallation : public QObject {
    Q_OBJECT

    QTemporaryDir m_stage;
    // The common data folder, from which databaseFile() is derived. It has to change together with
    // SetOsCommonDataFolder(), because the tests read this field and the client in this process
    // reads that setting.
    QString m_common;
    // Home folder for child processes, so that their per-user files land in the staging folder and
    // not with whoever runs the suite.
    QString m_home;
    // Folders the probe reports as not writable (the tests run as root).
    QSet<QString> m_readOnly;
    // Replaced at each startClient() and kept afterwards, so that the texts of the boxes can still
    // be read when the module is gone.
    std::shared_ptr<TScriptedDialogService> m_dialogs;
    // Codes the client passed to the exit hook during the latest startClient(), which empties the
    // list first.
    QList<int> m_exitCodes;

    // The path must begin with a slash, since nothing is put between the parts: with a stage of
    // /tmp/s, /usr/bin becomes /tmp/s/usr/bin.
    QString staged(const QString& path) const { return m_stage.path() + path; }
    QString program(const QString& name) const { return staged(BinDir) + QLatin1Char('/') + name; }
    QString configurationFile() const { return staged(ConfigDir) + QStringLiteral("/REFEKTA.CCF"); }
    QString databaseFile() const { return m_common + QStringLiteral("/REFEKTA/data.db"); }

    // Gives a child process the folders that initTestCase() sets in this process by calls, since
    // such settings do not cross a process border.
    QProcessEnvironment environment(bool withScreen) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An inherited value would override the configuration folder that the program finds from
        // its own place.
        env.remove(QStringLiteral("REFEKTA_CONFIG_DIR"));
        env.insert(QStringLiteral("REFEKTA_COMMON_DATA"), m_common);
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
        if (withScreen) {
            // The offscreen platform lets a Qt program with windows run on a machine without a
            // display.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            // Removed even when the caller has them, so that the child cannot use the display of
            // the session that runs the suite.
            for (const char* name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
                env.remove(QString::fromLatin1(name));
        }
        return env;
    }

    // Runs a program to its end and returns its exit code, with standard output and error in one
    // text in the order they were read. A program that cannot be started takes the first branch as
    // well, because waitForFinished() returns false for it.
    TRun run(const QString& file, const QStringList& arguments, bool withScreen = false) const
    {
        QProcess p;
        p.setProcessEnvironment(environment(withScreen));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(file, arguments);
        TRun r;
        // After kill() a second wait is needed: the process must be gone before its remaining
        // output is read and before the QProcess is destroyed. The exit code keeps its initial -1.
        if (!p.waitForFinished(ProgramBoundMs)) {
            p.kill();
            p.waitForFinished();
            r.output = p.readAll();
            qWarning("%s did not end: %s", qPrintable(file), r.output.constData());
            return r;
        }
        r.output = p.readAll();
        // exitCode() means something only after a normal exit, so a crash is turned into -1.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }

    // Counts the log rows that match an SQL LIKE pattern, in which % stands for any run of
    // characters. Each call opens and closes its own connection, so it sees what other processes
    // have written in the meantime. Callers compare a count before with a count after, so rows
    // already present do not matter. The pattern goes into the statement as it is and must not
    // contain an apostrophe.
    int logRows(const QString& pattern) const
    {
        TADOConnection c;
        c.setConnectionString(TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(databaseFile()));
        c.Open();
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().setText(QStringLiteral("SELECT COUNT(*) AS N FROM SYS_LOG WHERE GDecription LIKE '%1'").arg(pattern));
        q.Open();
        const int n = q.FieldByName(QStringLiteral("N")).AsInteger();
        q.Close();
        c.Close();
        return n;
    }

    // The client's start in this process, as the installed program: its
    // boxes answered by script (Enter on each), its end recorded.
    bool startClient(const std::function<void(TScriptedDialogService&)>& answers = {}, QString* failure = nullptr)
    {
        // A new script for each start keeps answers and texts of an earlier start out of this one.
        m_dialogs = std::make_shared<TScriptedDialogService>();
        if (answers)
            answers(*m_dialogs);
        SetDialogService(m_dialogs);
        m_exitCodes.clear();
        ResetApplicationTerminated();
        // The configuration is held for the whole process, so it is read again from disk at each
        // start. Without this, a case that deletes the file would still start with the connection
        // left in memory.
        TAbstractDataModule::loadMainConfigurationContainerFromDisk();
        try {
            // Creating the module is the whole start: the first-start question, the making of the
            // database and the connection all happen in here.
            std::unique_ptr<TMainDataModule> module = TAbstractDataModule::Create<TMainDataModule>();
            // Read while the module still exists. The terminated flag is asked only after the
            // module is destroyed, so a termination requested during its teardown also counts as a
            // failed start.
            const bool connected = module->Connection->Connected();
            module.reset();
            return connected && !ApplicationTerminated();
        } catch (const std::exception& e) {
            // A start that throws is a failed start. A case that expects success passes this
            // pointer to get the reason into its test message.
            if (failure)
                *failure = QString::fromUtf8(e.what());
            return false;
        }
    }

    // Needs an earlier startClient(), which creates m_dialogs.
    QStringList messageTexts() const
    {
        return m_dialogs->messageTexts();
    }

private Q_SLOTS:
    // Installs first and only then points the process-wide settings at the staged tree. When a
    // check in here fails, Qt Test runs none of the cases, so they need not ask whether the tree
    // exists.
    void initTestCase()
    {
        QVERIFY(m_stage.isValid());
        qunsetenv("REFEKTA_CONFIG_DIR");
        m_common = m_stage.filePath(QStringLiteral("common"));
        m_home = m_stage.filePath(QStringLiteral("home"));
        // Only the home folder is made here; the common data folder is left to the client's first
        // start.
        QVERIFY(QDir().mkpath(m_home));
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), m_stage.path());
        install.setProcessEnvironment(env);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(REFEKTA_CMAKE_COMMAND), { QStringLiteral("--install"), QStringLiteral(REFEKTA_BINARY_DIR) });
        QVERIFY(install.waitForFinished(ProgramBoundMs));
        const QByteArray output = install.readAll();
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, output.constData());

        // The set is looked up at each question, so a case changes the answer by adding or
        // removing a folder. The comparison is by exact text, hence the cleanPath() on the
        // entries.
        SetOsFolderWritableProbe([this](const QString& folder) { return !m_readOnly.contains(folder); });
        // A start that gives up would end the test process; with this hook its code is noted and
        // control comes back to the case.
        SetApplicationExit([this](int code) { m_exitCodes << code; });
        // The folder look-ups start from the program's path, so this makes the test process behave
        // as the installed client.
        SetOsProgramFilePath(program(QStringLiteral("REFEKTA")));
        SetOsCommonDataFolder(m_common);
        // An empty list is an override with no arguments; std::nullopt in cleanupTestCase() takes
        // the override away.
        SetLoginCommandLine(QStringList {});
        TAbstractDataModule::setLibraryMode(false);
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        // An ordinary user may not write the program folder.
        m_readOnly << QDir::cleanPath(staged(BinDir));
    }

    // Two of the hooks capture this, so they must be removed before the test object is destroyed.
    void cleanupTestCase()
    {
        SetDialogService(nullptr);
        SetApplicationExit(nullptr);
        SetOsFolderWritableProbe(nullptr);
        SetOsProgramFilePath({});
        SetOsCommonDataFolder({});
        SetLoginCommandLine(std::nullopt);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    // One row per file with its final path, to which installedTree() adds the staging folder. The
    // flag is compared both ways: a library with the execute bit set fails just as a program
    // without it does.
    void installedTree_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        for (const char* name : { "REFEKTA", "Refekta_Service", "Refekta_ServiceManager", "Refekta_Agent_Processing" })
            QTest::newRow(name) << BinDir + QLatin1Char('/') + QString::fromLatin1(name) << true;
        QTest::newRow("Zelt driver") << DriverDir + QStringLiteral("/libZelt_R.so") << false;
        QTest::newRow("Skalda driver") << DriverDir + QStringLiteral("/libSkalda_R.so") << false;
        QTest::newRow("structure") << DataDir + QStringLiteral("/REFEKTA.sdf") << false;
        QTest::newRow("English catalogue") << DataDir + QStringLiteral("/locale/en/LC_MESSAGES/default.mo") << false;
        QTest::newRow("client entry") << ShareDir + QStringLiteral("/applications/refekta.desktop") << false;
        QTest::newRow("manager entry")
            << ShareDir + QStringLiteral("/applications/refekta-service-manager.desktop") << false;
        QTest::newRow("client icon") << ShareDir + QStringLiteral("/icons/hicolor/scalable/apps/refekta.svg") << false;
        QTest::newRow("manager icon")
            << ShareDir + QStringLiteral("/icons/hicolor/scalable/apps/refekta-service-manager.svg") << false;
        QTest::newRow("service unit") << UnitDir + QStringLiteral("/RefektaService.service") << false;
    }
    void installedTree()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo file(staged(path));
        QVERIFY2(file.isFile(), qPrintable(path));
        QCOMPARE(file.isExecutable(), executable);
    }

    void buildOnlyToolsAreNotInstalled()
    {
        for (const char* name : { "sdfgen", "report-render", "pascal-run" })
            QVERIFY2(!QFileInfo::exists(program(QString::fromLatin1(name))), name);
        QVERIFY(!QFileInfo::exists(program(QStringLiteral("REFEKTA.sdf"))));
        // The folder has to come with the installation: the client's configuration and the
        // service's ini are written straight into it by later cases.
        QVERIFY(QFileInfo(staged(ConfigDir)).isDir());
    }

    // The unit is the service's own text for its final place, not for the
    // staging folder.
    void serviceUnitNamesTheInstalledProgram()
    {
        QFile unit(staged(UnitDir) + QStringLiteral("/RefektaService.service"));
        QVERIFY(unit.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(unit.readAll());
        // The leading line break ties the entry to the start of a line. The quotes keep a path
        // with blanks together as one word for systemd, and the final blank shows that more
        // arguments follow.
        QVERIFY2(text.contains(QStringLiteral("\nExecStart=\"%1/Refekta_Service\" --foreground ").arg(BinDir)),
            qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\nUser=refekta\n")));
        QVERIFY(!text.contains(m_stage.path()));
    }

    void desktopEntriesStartInstalledPrograms_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("icon");
        QTest::newRow("client") << "refekta.desktop" << "REFEKTA" << "refekta";
        QTest::newRow("manager") << "refekta-service-manager.desktop" << "Refekta_ServiceManager"
                                 << "refekta-service-manager";
    }
    void desktopEntriesStartInstalledPrograms()
    {
        QFETCH(QString, entry);
        QFETCH(QString, exec);
        QFETCH(QString, icon);
        QFile file(staged(ShareDir) + QStringLiteral("/applications/") + entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        // Whole lines are compared, not parts of them: Exec=REFEKTA passes for the client, while
        // the same entry with an argument behind it would fail.
        for (const QString& line : { QStringLiteral("Type=Application"), QStringLiteral("Exec=") + exec,
                 QStringLiteral("Icon=") + icon })
            QVERIFY2(lines.contains(line), qPrintable(line));
        // Exec holds a bare name, which the desktop finds through PATH. This ties the name to a
        // program that really lies in the staged program folder.
        QVERIFY(QFileInfo(program(exec)).isExecutable());
    }

    // The expected folders carry the staging folder in front, so they can only come from the
    // program path set in initTestCase() and not from the configured prefix.
    void installedCopyFindsItsFolders()
    {
        QVERIFY(OsIsInstalledCopy());
        QCOMPARE(OsShippedFilesFolder(), staged(DataDir));
        QCOMPARE(OsDriverFolder(), staged(DriverDir));
        QCOMPARE(OsConfigurationFolder(), staged(ConfigDir));
        QCOMPARE(StructureFileName(), staged(DataDir) + QStringLiteral("/REFEKTA.sdf"));
        QCOMPARE(LocaleFolder(), staged(DataDir) + QStringLiteral("/locale"));
        // Nothing has been saved yet at this point, so this is the place where a new configuration
        // would go.
        QCOMPARE(TAbstractDataModule::mainConfigurationFileName(), configurationFile());
        // The variable takes precedence over the installed folder, and its trailing slash is gone
        // from the result. It is unset at once because the cases that follow rely on the staged
        // folder.
        qputenv("REFEKTA_CONFIG_DIR", QFile::encodeName(m_stage.filePath(QStringLiteral("elsewhere/"))));
        QCOMPARE(OsConfigurationFolder(), m_stage.filePath(QStringLiteral("elsewhere")));
        qunsetenv("REFEKTA_CONFIG_DIR");
    }

    // A configuration written beside the program before it moved out is
    // still read; a build tree's is moved at the next save, an installed
    // copy's program folder is left as the administrator keeps it.
    void configurationBesideTheProgramIsStillRead_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("build tree") << false;
        QTest::newRow("installed copy") << true;
    }
    // Writes a marked configuration beside the program, loads it, saves it and looks at which
    // files are left. The build-tree row works in a temporary tree of its own; the installed row
    // uses the shared staged folders and therefore has to tidy up.
    void configurationBesideTheProgramIsStillRead()
    {
        QFETCH(bool, installed);
        QTemporaryDir tree;
        const QString folder = installed ? staged(BinDir) : tree.filePath(QStringLiteral("bin"));
        const QString configuration
            = installed ? staged(ConfigDir) : tree.filePath(QStringLiteral("configuration"));
        QVERIFY(QDir().mkpath(folder));
        const QString old = folder + QStringLiteral("/REFEKTA.CCF");
        const QString moved = configuration + QStringLiteral("/REFEKTA.CCF");
        // A file at the new place is preferred to the old one, so with one there the case would
        // not reach the old file.
        QVERIFY(!QFileInfo::exists(moved));
        {
            // The value marks this file: when it is read back after the load, the configuration
            // came from the old place.
            TGContainerPtr c = TGConfigurationContainer::Create();
            c->currentSetString(QStringLiteral("Znacka"), QStringLiteral("stara"), true);
            c->saveToFile(old);
        }
        // In the build-tree row no program lies at this path; the text alone steers the look-up.
        SetOsProgramFilePath(folder + QStringLiteral("/REFEKTA"));
        // Keeps the configuration folder of the build-tree row inside its temporary tree.
        if (!installed)
            qputenv("REFEKTA_CONFIG_DIR", QFile::encodeName(configuration));
        QCOMPARE(TAbstractDataModule::mainConfigurationFileName(), old);
        QVERIFY(TAbstractDataModule::loadMainConfigurationContainerFromDisk());
        QCOMPARE(TAbstractDataModule::getMainConfigurationContainer()->currentGetStringDefault(
                     QStringLiteral("Znacka"), QString()),
            QStringLiteral("stara"));
        QVERIFY(TAbstractDataModule::saveMainConfigurationContainerToDisk(false, false, false));
        // Noted before the clean-up deletes both files and checked after it, since a failing check
        // leaves the method at once and would skip the clean-up.
        const bool oldKept = QFileInfo::exists(old);
        const bool movedWritten = QFileInfo::exists(moved);
        QCOMPARE(TAbstractDataModule::mainConfigurationFileName(), moved);
        qunsetenv("REFEKTA_CONFIG_DIR");
        SetOsProgramFilePath(program(QStringLiteral("REFEKTA")));
        // In the installed row these lie in the shared tree, where a leftover would keep the
        // client from treating the next case as a first start.
        QFile::remove(old);
        QFile::remove(moved);
        // Both files are gone, so this also drops the marker from the configuration in memory.
        TAbstractDataModule::loadMainConfigurationContainerFromDisk();
        QVERIFY(movedWritten);
        // The old file stays in the installed row and is gone in the build-tree row, so the two
        // flags must agree.
        QCOMPARE(oldKept, installed);
    }

    void programsAnswerFromTheTree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // The client, the service and the agent run from the tree in the
        // cases below.
        QTest::newRow("manager") << "Refekta_ServiceManager" << QStringList { "--help" } << "Refekta_ServiceManager";
    }
    void programsAnswerFromTheTree()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // The child gets no display, so the help text has to come out without one.
        const TRun r = run(program(name), arguments);
        QVERIFY2(r.exitCode == 0, r.output.constData());
        QVERIFY2(r.output.contains(expected.toUtf8()), r.output.constData());
    }

    // An ordinary user whose program folder is the administrator's: the
    // connection lands in the configuration folder.
    void firstStartKeepsItsConfigurationInTheConfigurationFolder()
    {
        QString failure;
        // No answer is scripted, so each box gets Enter, and the question is accepted by its
        // default.
        QVERIFY2(startClient({}, &failure), qPrintable(failure + messageTexts().join(QLatin1Char('\n'))));
        QVERIFY(m_exitCodes.isEmpty());
        const QStringList texts = messageTexts();
        QVERIFY2(!texts.isEmpty() && texts.first().startsWith(QStringLiteral("Toto je první start aplikace.")),
            qPrintable(texts.join(QLatin1Char('\n'))));
        QVERIFY(texts.first().contains(databaseFile()));
        // This file and the configuration stay on disk for the next two cases, which connect
        // through them.
        QVERIFY(QFileInfo(databaseFile()).isFile());
        QVERIFY(QFileInfo(configurationFile()).isFile());
        // The probe reports the program folder as not writable, so nothing may be put beside the
        // program.
        QVERIFY(!QFileInfo::exists(program(QStringLiteral("REFEKTA.CCF"))));
    }

    // The installed program itself, started again: it connects at once (a
    // box would hold it until the bound) and logs its user in.
    void secondStartConnectsWithoutTheFirstStartQuestion()
    {
        const int logins = logRows(QStringLiteral("Přihlášení uživatele%"));
        // The hooks of this process do not reach a child, so nobody would answer a box here. The
        // child finds database and configuration through its environment and its own place.
        const TRun r = run(program(QStringLiteral("REFEKTA")),
            { QStringLiteral("/NEQ"), QStringLiteral("/ExitAfterStart") }, true);
        QVERIFY2(r.exitCode == 0, r.output.constData());
        QCOMPARE(logRows(QStringLiteral("Přihlášení uživatele%")), logins + 1);
    }

    // The service from the installed tree reads its ini in the configuration
    // folder and runs the installed agent, which finds the database there.
    void serviceAndItsAgentFindTheConfiguredDatabase()
    {
        // The middle % covers what the agent writes between the fixed parts. The count is taken
        // before the service starts, so that only a run caused here can raise it.
        const QString pattern = QStringLiteral("Úloha agenta%provedena úspěšně.");
        const int before = logRows(pattern);
        quint16 port = 0;
        {
            // Listening on port 0 lets the system pick a free port. The block closes the probe
            // again, so that the service can take the port.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        {
            // The service takes its port from this file, so it must be complete before the start;
            // the end of the block flushes and closes it.
            QFile ini(staged(ConfigDir) + QStringLiteral("/Refekta_Service.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[Setup]\nLogLevel=1\nPort=%1\n").arg(port).toUtf8());
        }
        const QString state = m_stage.filePath(QStringLiteral("service-state"));
        QVERIFY(QDir().mkpath(state));
        // The service says READY=1 on the notify socket once it listens.
        const QString notifyPath = m_stage.filePath(QStringLiteral("notify"));
        // This is systemd's readiness protocol: the service sends a datagram to the socket named
        // in NOTIFY_SOCKET. The socket has to be bound before the service starts, or the message
        // would find no receiver.
        const int notify = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        QVERIFY(notify >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(notifyPath);
        // sun_path has a fixed size, so a long temporary path may not fit. The strict comparison
        // leaves one byte for the terminating zero, which the {} above has already set.
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(notify, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QProcess service;
        QProcessEnvironment env = environment(false);
        env.insert(QStringLiteral("NOTIFY_SOCKET"), notifyPath);
        service.setProcessEnvironment(env);
        // Nobody reads the service's output here, so it goes straight to the output of the test.
        service.setProcessChannelMode(QProcess::ForwardedChannels);
        service.start(program(QStringLiteral("Refekta_Service")),
            { QStringLiteral("--foreground"), QStringLiteral("--state-dir"), state });
        QVERIFY(service.waitForStarted());
        // Waits up to two minutes; poll() returns 1 once the datagram is there and 0 when the time
        // is over.
        pollfd ready { notify, POLLIN, 0 };
        QVERIFY2(::poll(&ready, 1, ProgramBoundMs) == 1, "the service did not report ready");
        char buffer[64] = {};
        QCOMPARE(QByteArray(buffer, int(::recv(notify, buffer, sizeof buffer, 0))), QByteArray("READY=1"));
        ::close(notify);

        // Set up before the task is started, since a watcher made later could miss the agent's
        // write and then wait for a change that is already past.
        QFileSystemWatcher watcher({ databaseFile() });
        QSignalSpy changed(&watcher, &QFileSystemWatcher::fileChanged);
        try {
            TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 5000, port);
            client.connect(true);
            TScheduledTaskValues task;
            task.taskID = 110;
            task.code = QStringLiteral("VYUCTOVANI");
            // The first word names the agent program, and the rest are its arguments.
            task.parameters = QStringLiteral("Refekta_Agent_Processing 0 -alwaysLog");
            TGContainerPtr node = TGConfigurationContainer::Create();
            task.saveToCCF(node.get());
            client.addScheduledTask(node.get());
            client.executeScheduledTask(task.code);
        } catch (const std::exception& e) {
            // QFAIL leaves the method at once, so the service is stopped first and not left
            // running when its QProcess is destroyed.
            service.terminate();
            service.waitForFinished();
            QFAIL(e.what());
        }
        // The agent's record is its last write to the database.
        while (logRows(pattern) == before && changed.wait(ProgramBoundMs)) { }
        // The loop ends with the expected row or when no change comes within the bound; in the
        // latter case this count equals the earlier one and the last check fails. The service is
        // stopped before the checks, so that a wrong count does not leave it running.
        const int after = logRows(pattern);
        service.terminate();
        QVERIFY(service.waitForFinished(ProgramBoundMs));
        // A request to terminate must lead to an orderly end with code 0.
        QCOMPARE(service.exitCode(), 0);
        QCOMPARE(after, before + 1);
    }

    // The configuration is gone but the database is not: the start offers
    // that file by name and, declined, leaves it as it is (taking it is the
    // first start's restructuring of an existing file, which the data
    // module's own tests cover).
    void laterStartOffersTheDatabaseItFinds()
    {
        {
            // The extra table marks this database: found again at the end, it shows that the file
            // was not replaced.
            TADOConnection c;
            c.setConnectionString(
                TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(databaseFile()));
            c.Open();
            c.Execute(QStringLiteral("CREATE TABLE Znacka (Kod INTEGER)"));
            c.Close();
        }
        // Without its configuration the client no longer knows its connection and takes the path
        // of a first start, this time with the database file in place.
        QVERIFY(QFile::remove(configurationFile()));
        QVERIFY(!startClient([](TScriptedDialogService& d) { d.answerMessage(mrNo); }));
        const QStringList texts = messageTexts();
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.first(),
            QStringLiteral("Toto je první start aplikace. Soubor databáze \"%1\" již existuje, přejete si použít "
                           "tuto databázi?")
                .arg(databaseFile()));
        // Declining must not leave a configuration behind.
        QVERIFY(!QFileInfo::exists(configurationFile()));
        TADOConnection c;
        c.setConnectionString(TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(databaseFile()));
        c.Open();
        QVERIFY(c.GetTableNames().contains(QStringLiteral("Znacka"), Qt::CaseInsensitive));
        QVERIFY(c.GetTableNames().contains(QStringLiteral("SYS_LOG"), Qt::CaseInsensitive));
        c.Close();
    }

    // The administrator has not opened the configuration folder to the
    // client's users: one sentence says so, nothing is made, the start ends.
    void readOnlyConfigurationFolderEndsTheFirstStart()
    {
        // Usually gone already; the result is ignored so that this case also works when the one
        // before it has failed.
        QFile::remove(configurationFile());
        // In the new folder no database exists, so the start would have to create one. Field and
        // setting change together, as databaseFile() reads the first and the client the second.
        m_common = m_stage.filePath(QStringLiteral("common2"));
        SetOsCommonDataFolder(m_common);
        m_readOnly << QDir::cleanPath(staged(ConfigDir));
        QVERIFY(!startClient());
        // Put back before the checks, as a failing check would leave the folder closed.
        m_readOnly.remove(QDir::cleanPath(staged(ConfigDir)));
        // One recorded exit with code 1: the start gives up once and does not go on to a second
        // attempt.
        QCOMPARE(m_exitCodes, QList<int> { 1 });
        const QStringList texts = messageTexts();
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.first(),
            QStringLiteral("Do konfigurační složky \"%1\" nelze zapisovat, a proto nelze databázi vytvořit ani uložit "
                           "její připojení: správce musí tuto složku zpřístupnit pro zápis skupině uživatelů "
                           "aplikace, stejně jako společnou složku dat.")
                .arg(staged(ConfigDir)));
        // databaseFile() now points into common2, so this looks for a new database and not at the
        // one of the earlier cases.
        QVERIFY(!QFileInfo::exists(databaseFile()));
        QVERIFY(!QFileInfo::exists(configurationFile()));
    }
};

QTEST_MAIN(TestInstallation)
#include "tst_installation.moc"
