/*
 * Tests the system helper functions: wait cursor, paths, folders, file names, version, colours,
 * credentials, rights and error texts. Qt Test runs the private slots in the order they are
 * declared, and those with a matching _data slot once per row. Many helpers read state that
 * belongs to the whole process, such as environment variables, the cursor hook, the common data
 * folder, the credential checker and the administrators group. A slot that changes such state puts
 * it back at its end, so that later slots start from the defaults.
 */
#include "foundation/GSysUtil.h"
#include "platform/os/DirectoryCredentials.h"
#include "platform/os/OsEnvironment.h"

#include <QtTest>

#include <cerrno>
#include <grp.h>
#include <unistd.h>

namespace {

// Answers as told and remembers what it was asked.
class FakeChecker : public TCredentialChecker {
public:
    bool answer = true;
    int calls = 0;
    // Keeps a copy of the request, so a test can look at it after the call has returned. It means
    // something only once calls is above 0.
    TCredentialRequest last;
    bool check(const TCredentialRequest& request) override
    {
        ++calls;
        last = request;
        return answer;
    }
};

// Creates the file or empties an existing one, then writes the content; the QFile closes it on
// leaving. QVERIFY2 returns from this helper alone, so after a failed open the test is marked as
// failed but the calling slot runs on.
void writeFile(const QString& path, const QByteArray& content = "x")
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

} // namespace

class TestSysUtil : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves the QStandardPaths locations to separate test folders, which keeps
    // specialFolders() away from the user's real data folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void waitCounter()
    {
        // The hook holds a reference to this local list, so it has to be removed before the slot
        // ends.
        QList<bool> cursor; // true = hourglass shown, false = arrow shown
        SetWaitCursorHook([&cursor](bool hourglass) { cursor << hourglass; });
        QCOMPARE(WaitCounter(), 0);
        BeginWait();
        BeginWait();
        EndWait();
        // Two begins and one end leave the count at 1 and have called the hook once: only the step
        // from 0 to 1 shows the hourglass, and only the step back to 0 shows the arrow.
        QCOMPARE(cursor, QList<bool>({true}));
        QCOMPARE(WaitCounter(), 1);
        EndWait();
        QCOMPARE(cursor, QList<bool>({true, false}));
        EndWait(); // unmatched: nothing happens
        QCOMPARE(WaitCounter(), 0);
        QCOMPARE(cursor, QList<bool>({true, false}));
        // Shows that the unmatched end did not push the count to -1. From -1 this call would reach
        // 0 and the hourglass would stay away.
        BeginWait();
        QCOMPARE(cursor, QList<bool>({true, false, true}));
        QCOMPARE(WaitCounter(), 1);
        EndWait();
        // Unwinding destroys the TWaitCursor before the handler is entered, so the count is back
        // at 0 although no EndWait was written here.
        try {
            TWaitCursor wait;
            QCOMPARE(WaitCounter(), 1);
            throw Exception(QStringLiteral("inside"));
        } catch (const Exception&) {
        }
        QCOMPARE(WaitCounter(), 0);
        SetWaitCursorHook({});
    }

    // Either kind of slash at the end counts as a delimiter and is kept as it is; otherwise a
    // forward slash is added. An empty path stays empty, since adding a slash would turn it into
    // the root folder.
    void addPathDelimiter_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/var/data" << "/var/data/";
        QTest::newRow("slash end") << "/tmp/" << "/tmp/";
        QTest::newRow("backslash end") << "C:\\Data\\" << "C:\\Data\\";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("drive letter has no rule") << "c" << "c/";
        QTest::newRow("relative") << "data" << "data/";
    }
    void addPathDelimiter()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(AddPathDelimiter(path), expected);
    }

    void tempPath()
    {
        QTemporaryDir dir;
        qputenv("TMPDIR", dir.path().toLocal8Bit());
        QCOMPARE(SysTempPath(), dir.path() + "/");
        qunsetenv("TMPDIR");
        // Without TMPDIR the folder depends on the machine, so only the closing slash can be
        // checked.
        QVERIFY(SysTempPath().endsWith('/'));
    }

    void specialFolders()
    {
        QCOMPARE(GetSpecialFolderPath(CSIDL_PROGRAM_FILES, false), QCoreApplication::applicationDirPath());

        QTemporaryDir dir;
        const QString common = dir.path() + "/common/data";
        SetOsCommonDataFolder(common);
        // With false the path is only reported and nothing is created. With true, below, the
        // folder is made together with its missing parent "common".
        QCOMPARE(GetSpecialFolderPath(CSIDL_COMMON_APPDATA, false), common);
        QVERIFY(!QFileInfo::exists(common));
        QCOMPARE(GetSpecialFolderPath(CSIDL_COMMON_APPDATA, true), common);
        QVERIFY(QFileInfo(common).isDir());

        // A configured folder that cannot hold files gives the user's data folder.
        const QString blocked = dir.path() + "/file";
        // An ordinary file stands where a parent folder would be needed, so "/sub" below it can't
        // be created, whoever runs the test.
        writeFile(blocked);
        SetOsCommonDataFolder(blocked + "/sub");
        const QString fallback =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/refekta";
        QCOMPARE(GetSpecialFolderPath(CSIDL_COMMON_APPDATA, false), fallback);
        SetOsCommonDataFolder(QString());

        try {
            GetSpecialFolderPath(5, false);
            // Reached only when nothing was thrown; QFAIL records the failure and returns.
            QFAIL("an unknown kind must raise");
        } catch (const EOSError& e) {
            QVERIFY2(e.Message().startsWith("Chyba při zjišťování umístění adresáře typu: 5!\r"),
                     qPrintable(e.Message()));
            QVERIFY(e.Message().size() > 48);
        }
    }

    void clearDirectory()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + "/work";
        QVERIFY(QDir().mkpath(root + "/sub/deeper"));
        writeFile(root + "/readonly.txt");
        // The file itself can't be written to. It must still be deleted, as the check after the
        // first ClearDirectory shows.
        QFile::setPermissions(root + "/readonly.txt", QFileDevice::ReadOwner);
        writeFile(root + "/.keep");
        writeFile(root + "/sub/a.txt");
        writeFile(root + "/sub/deeper/b.txt");
        // A link into another folder: the link goes, what it points to stays.
        const QString outside = dir.path() + "/outside";
        QVERIFY(QDir().mkpath(outside));
        writeFile(outside + "/precious.txt");
        QVERIFY(QFile::link(outside, root + "/link"));

        QCOMPARE(ClearDirectory(root, true), false); // .keep stays, so the folder cannot go
        QVERIFY(!QFileInfo::exists(root + "/readonly.txt"));
        QVERIFY(QFileInfo::exists(root + "/.keep"));
        QVERIFY(!QFileInfo::exists(root + "/sub"));
        // isSymLink looks at the link itself. QFileInfo::exists would follow it and so tell about
        // the target instead.
        QVERIFY(!QFileInfo(root + "/link").isSymLink());
        QVERIFY(QFileInfo::exists(outside + "/precious.txt"));

        // With .keep out of the way nothing holds the folder back: false empties it and leaves it
        // standing, true then removes it as well.
        QFile::remove(root + "/.keep");
        writeFile(root + "/c.txt");
        QCOMPARE(ClearDirectory(root, false), true);
        QVERIFY(QFileInfo(root).isDir());
        QCOMPARE(ClearDirectory(root, true), true);
        QVERIFY(!QFileInfo::exists(root));
        QCOMPARE(ClearDirectory(root, false), false); // missing folder
    }

    // Numbers are tried from 0 upwards and the first free name wins. The last argument chooses
    // between the bare name and the name with its folder, where a slash already at the end of the
    // folder is not doubled.
    void uniqueFileName()
    {
        QTemporaryDir dir;
        writeFile(dir.path() + "/log0.txt");
        writeFile(dir.path() + "/log1.txt");
        QCOMPARE(GetUniqueFileName(dir.path(), "log%d.txt", false), QString("log2.txt"));
        QCOMPARE(GetUniqueFileName(dir.path() + "/", "log%d.txt", true), dir.path() + "/log2.txt");
        QCOMPARE(GetUniqueFileName(dir.path(), "log%d.txt", true), dir.path() + "/log2.txt");
        // A folder takes a name just as a file does, so log2.txt is now used and the answer moves
        // on to log3.txt.
        QVERIFY(QDir().mkdir(dir.path() + "/log2.txt"));
        QCOMPARE(GetUniqueFileName(dir.path(), "log%d.txt", false), QString("log3.txt"));
        // Together with log0, log1 and the folder log2, this takes all hundred names from 0 to 99.
        // The search then gives up with an empty string.
        for (int i = 3; i <= 99; ++i)
            writeFile(dir.path() + QString("/log%1.txt").arg(i));
        QCOMPARE(GetUniqueFileName(dir.path(), "log%d.txt", false), QString());
        // The pattern follows printf rules: a precision of 3 pads the number 0 to "000".
        QCOMPARE(GetUniqueFileName(dir.path(), "x%.3d.dat", false), QString("x000.dat"));
    }

    // One to four numbers would be a natural guess, but the rows fix these cases: two numbers are
    // filled up with zeros to four, while five numbers or a word give an empty string.
    void ownFileVersion_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("expected");
        QTest::newRow("four numbers") << "5.2.0.114" << "5.2.0.114";
        QTest::newRow("two numbers") << "5.2" << "5.2.0.0";
        QTest::newRow("not a version") << "beta" << "";
        QTest::newRow("five numbers") << "1.2.3.4.5" << "";
    }
    void ownFileVersion()
    {
        QFETCH(QString, set);
        QFETCH(QString, expected);
        QCoreApplication::setApplicationVersion(set);
        QCOMPARE(GetOwnFileVersion(), expected);
        // Clears the version again; buildVersion() runs next and relies on the program having none
        // of its own.
        QCoreApplication::setApplicationVersion(QString());
    }
    void buildVersion()
    {
        // Without a version of its own the program reports the build's, in four numbers.
        const QStringList parts = GetOwnFileVersion().split('.');
        QCOMPARE(parts.size(), 4);
        for (const QString& p : parts) {
            bool ok = false;
            p.toInt(&ok);
            QVERIFY(ok);
        }
    }

    void names()
    {
        const QString host = OsHostName();
        // The computer name is the host name up to its first dot, so "pc.example" would give "pc".
        QCOMPARE(GetLocalComputerName(), host.section('.', 0, 0));
        QVERIFY(!GetLocalComputerName().contains('.'));
        QVERIFY(!GetCurrentUserName().isEmpty());

        qputenv("USERDOMAIN", "FIRMA");
        QCOMPARE(GetUserDomain(), QString("FIRMA"));
        // A domain name longer than 200 characters is cut to 200: of the 250 letters set here the
        // last 50 are lost.
        qputenv("USERDOMAIN", QByteArray(250, 'D'));
        QCOMPARE(GetUserDomain(), QString(200, 'D'));
        qunsetenv("USERDOMAIN");
        QCOMPARE(GetUserDomain(), QString());
    }

    void standardColors_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << 0 << 0 << 0 << "černá";
        QTest::newRow("1") << 1 << 128 << 0 << 0 << "kaštanová";
        QTest::newRow("2") << 2 << 0 << 128 << 0 << "zelená";
        QTest::newRow("3") << 3 << 128 << 128 << 0 << "olivová";
        QTest::newRow("4") << 4 << 0 << 0 << 128 << "námořnická modř";
        QTest::newRow("5") << 5 << 128 << 0 << 128 << "fialová";
        QTest::newRow("6") << 6 << 0 << 128 << 128 << "šedozelená";
        QTest::newRow("7") << 7 << 128 << 128 << 128 << "šedivá";
        QTest::newRow("8") << 8 << 192 << 192 << 192 << "stříbrná";
        QTest::newRow("9") << 9 << 255 << 0 << 0 << "červená";
        QTest::newRow("10") << 10 << 0 << 255 << 0 << "žlutozelená";
        QTest::newRow("11") << 11 << 255 << 255 << 0 << "žlutá";
        QTest::newRow("12") << 12 << 0 << 0 << 255 << "modrá";
        QTest::newRow("13") << 13 << 255 << 0 << 255 << "fuchsiová";
        QTest::newRow("14") << 14 << 0 << 255 << 255 << "akvamarínová";
        QTest::newRow("15") << 15 << 255 << 255 << 255 << "bílá";
    }
    void standardColors()
    {
        QFETCH(int, index);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QFETCH(QString, name);
        // Red sits in the lowest byte, green in the next and blue in the third. Row 1 (128, 0, 0)
        // gives 0x000080, and row 4 (0, 0, 128) gives 0x800000.
        QCOMPARE(StandardColor(index), TColor(red | (green << 8) | (blue << 16)));
        QCOMPARE(StandardColorName(index), name);
    }
    void colourValues()
    {
        QCOMPARE(RGBColor(0x12, 0x34, 0x56), TColor(0x563412));
        QVERIFY(IsSystemColor(clWindow));
        QVERIFY(!IsSystemColor(RGBColor(255, 255, 255)));
        // The table ends at index 15; an index past it gives an empty name and raises nothing.
        QCOMPARE(StandardColorName(16), QString());
    }

    // A name with a backslash is split into domain and account. A name with "@" is passed on
    // whole, with an empty domain and the principal flag set. A bare name takes its domain from
    // USERDOMAIN.
    void credentialMapping_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("principal");
        QTest::newRow("domain and account") << "FIRMA\\jnovak" << "jnovak" << "FIRMA" << false;
        QTest::newRow("doubled backslash") << "FIRMA\\\\jnovak" << "jnovak" << "FIRMA" << false;
        QTest::newRow("principal") << "jnovak@firma.cz" << "jnovak@firma.cz" << "" << true;
        QTest::newRow("bare name") << "jnovak" << "jnovak" << "MACHINEDOM" << false;
    }
    void credentialMapping()
    {
        QFETCH(QString, user);
        QFETCH(QString, account);
        QFETCH(QString, domain);
        QFETCH(bool, principal);
        auto fake = std::make_shared<FakeChecker>();
        SetCredentialChecker(fake);
        // Set for all rows, so the rows that expect another domain also prove that the environment
        // does not override what the user typed.
        qputenv("USERDOMAIN", "MACHINEDOM");
        QVERIFY(CheckWindowsCredentials(user, "heslo"));
        qunsetenv("USERDOMAIN");
        QCOMPARE(fake->calls, 1);
        QCOMPARE(fake->last.account, account);
        QCOMPARE(fake->last.domain, domain);
        QCOMPARE(fake->last.principal, principal);
        QCOMPARE(fake->last.password, QString("heslo"));
        // Now the checker says no, and its answer must come through as the result.
        fake->answer = false;
        QVERIFY(!CheckWindowsCredentials(user, "heslo"));
        SetCredentialChecker(nullptr);
    }
    // An empty password or a missing account is turned down before the checker is asked. The fake
    // would answer true, and its call count of 0 shows it was never reached.
    void credentialRefusals()
    {
        auto fake = std::make_shared<FakeChecker>();
        SetCredentialChecker(fake);
        QVERIFY(!CheckWindowsCredentials("jnovak", ""));
        QVERIFY(!CheckWindowsCredentials("FIRMA\\", "heslo")); // no account word
        QVERIFY(!CheckWindowsCredentials("", "heslo"));
        QCOMPARE(fake->calls, 0);
        SetCredentialChecker(nullptr);
    }

    void elevation()
    {
        QCOMPARE(IsUACEnabled(), false);
        QCOMPARE(IsProcessElevated(), false);
        QTemporaryDir dir;
        const QString marker = dir.path() + "/started";
        QCOMPARE(RunElevated(nullptr, "/usr/bin/touch", marker), false);
        // Gives a process started by mistake time to create the marker before its absence is
        // checked.
        QTest::qWait(50);
        QVERIFY(!QFileInfo::exists(marker));
    }

    void admin()
    {
        // With no group named, or with one that does not exist, only the superuser counts as
        // administrator.
        SetAdministratorsGroup(QString());
        QCOMPARE(IsUserAdmin(), OsIsSuperUser());
        SetAdministratorsGroup("refekta-no-such-group");
        QCOMPARE(IsUserAdmin(), OsIsSuperUser());
        QCOMPARE(OsIsMemberOfGroup("refekta-no-such-group"), std::optional<bool>(false));
        // The process's own primary group counts as membership.
        const group* own = ::getgrgid(::getegid());
        // getgrgid gives null when the group id has no entry, and the lines below read the name
        // through this pointer.
        QVERIFY(own);
        QCOMPARE(OsIsMemberOfGroup(QString::fromLocal8Bit(own->gr_name)), std::optional<bool>(true));
        SetAdministratorsGroup(QString::fromLocal8Bit(own->gr_name));
        QCOMPARE(IsUserAdmin(), true);
        SetAdministratorsGroup(QString());
    }

    void systemErrors()
    {
        QCOMPARE(SystemErrorMessage(ENOENT), QString("No such file or directory"));
        QCOMPARE(SystemErrorMessage(EACCES), QString("Permission denied"));
        QCOMPARE(IsCtrlKeyDown(), false);
    }
};

// Creates a QCoreApplication without a GUI, which applicationDirPath and qWait need.
QTEST_GUILESS_MAIN(TestSysUtil)
#include "tst_sysutil.moc"
