/*
 * Tests the settings store, directory logon settings, LDAP filter escaping, library loading,
 * folders and removable media. Two tests share one named store and clear it when done. The common
 * data folder, its environment variable and the media source hold for the whole process, so the
 * tests that change them put them back.
 */
#include "platform/os/DirectoryCredentials.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/RemovableMedia.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/SharedLibrary.h"

#include <QtTest>

#include <dlfcn.h>

class TestOsLayer : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before the first test; from then on the standard paths lead to separate
    // test locations, away from the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void settingsStoreIsIniOfTarnel()
    {
        auto store = OpenSettingsStore("REFEKTA_OSTEST");
        // Removes what an interrupted earlier run may have left.
        store->clear();
        store->setValue("LastLoggedUserName", QString("novák"));
        // Writes the file now, since it is opened directly below.
        store->sync();
        QCOMPARE(store->status(), QSettings::NoError);
        const QString expected =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Tarnel/REFEKTA_OSTEST.ini";
        QCOMPARE(store->fileName(), expected);
        QFile f(expected);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Only the key is looked for in the raw file; the accented value is compared through a
        // second store, whatever its form on disk.
        QVERIFY(f.readAll().contains("LastLoggedUserName="));
        QCOMPARE(OpenSettingsStore("REFEKTA_OSTEST")->value("LastLoggedUserName").toString(), QString("novák"));
        store->clear();
    }

    void logonSettingsRoundTrip()
    {
        auto store = OpenSettingsStore("REFEKTA_OSTEST");
        // The defaults show only while the store holds no logon values, hence the clearing at the
        // end of both tests.
        TDirectoryLogonSettings fresh = TDirectoryLogonSettings::read(*store);
        QCOMPARE(fresh.method, QString("ldap"));
        QCOMPARE(fresh.userAttribute, QString("uid"));
        QCOMPARE(fresh.principalAttribute, QString("mail"));
        fresh.method = "pam";
        fresh.pamService = "login";
        fresh.serverUrl = "ldaps://dir.example.test";
        fresh.write(*store);
        const TDirectoryLogonSettings back = TDirectoryLogonSettings::read(*store);
        QCOMPARE(back.method, QString("pam"));
        QCOMPARE(back.pamService, QString("login"));
        QCOMPARE(back.serverUrl, QString("ldaps://dir.example.test"));
        store->clear();
    }

    void filterEscaping()
    {
        // Each special character turns into a backslash and two hex digits: '*' is 0x2a, so "a*b"
        // gives "a\2ab", where the last b is the letter again.
        QCOMPARE(LdapEscapeFilterValue("a*b(c)d\\e"), QString("a\\2ab\\28c\\29d\\5ce"));
        QCOMPARE(LdapEscapeFilterValue("Novák"), QString("Novák"));
    }

    void libraryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("driver") << "Zelt_R" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "../x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dots") << ".." << false;
        QTest::newRow("absolute") << "/usr/lib/x" << false;
    }
    void libraryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(TSharedLibrary::isValidName(name), valid);
        // A name judged invalid must also be refused by load, with a reason.
        if (!valid) {
            QString error;
            QVERIFY(!TSharedLibrary::load("/tmp", name, &error));
            QVERIFY(!error.isEmpty());
        }
    }

    void loadByNameFromFolder()
    {
        // Any real library will do: the one that holds zlibVersion, copied under a driver's name.
        Dl_info info{};
        void* zlib = ::dlopen("libz.so.1", RTLD_NOW);
        QVERIFY(zlib);
        // dladdr gives the path of the file that holds the symbol. The path belongs to the loaded
        // library, so the copy is made before dlclose.
        QVERIFY(::dladdr(::dlsym(zlib, "zlibVersion"), &info) && info.dli_fname);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QString::fromLocal8Bit(info.dli_fname), dir.path() + "/libTest_R.so"));
        ::dlclose(zlib);
        // The same content under a name without the "lib" and ".so" parts; the list below must
        // leave it out and give "Test_R" for libTest_R.so.
        QFile::copy(dir.path() + "/libTest_R.so", dir.path() + "/notalib.txt");

        QCOMPARE(TSharedLibrary::list(dir.path()), QStringList({"Test_R"}));
        QString error;
        auto lib = TSharedLibrary::load(dir.path(), "Test_R", &error);
        QVERIFY2(lib, qPrintable(error));
        QCOMPARE(lib->fileName(), dir.path() + "/libTest_R.so");
        QVERIFY(lib->resolve("zlibVersion"));
        QVERIFY(!lib->resolve("noSuchFunction"));
        QVERIFY(!TSharedLibrary::load(dir.path(), "Missing_R", &error));
        QVERIFY(error.contains("libMissing_R.so"));
    }

    void folders()
    {
        QVERIFY(!OsTempFolder().endsWith('/'));
        QCOMPARE(OsProgramFolder(), QCoreApplication::applicationDirPath());
        QTemporaryDir dir;
        SetOsCommonDataFolder(dir.path() + "/a/b");
        QCOMPARE(OsCommonDataFolder(), dir.path() + "/a/b"); // missing but creatable
        SetOsCommonDataFolder(QString());
        qputenv("REFEKTA_COMMON_DATA", dir.path().toLocal8Bit());
        QCOMPARE(OsCommonDataFolder(), dir.path());
        // The variable would otherwise stay set for the process and hide the default checked next.
        qunsetenv("REFEKTA_COMMON_DATA");
        QCOMPARE(OsConfiguredCommonDataFolder(), QString("/var/lib/refekta"));
    }

    // Only a listed mount point counts as a medium, written with or without
    // a trailing '/'; anything below it, or beside it, does not.
    void removableMedia()
    {
        // A made-up source: one function lists the media, the other gives the space for exactly
        // "/media/usb".
        SetOsRemovableMediaSource(TRemovableMediaSource {
            [] { return QList<TRemovableMedium> { { "/media/usb", "USB" } }; },
            [](const QString& mountPoint) -> std::optional<TMediumSpace> {
                return mountPoint == "/media/usb" ? std::optional(TMediumSpace { 1000, 400 }) : std::nullopt;
            } });
        QCOMPARE(OsRemovableMedia().size(), 1);
        QVERIFY(OsIsRemovableMediumMountPoint("/media/usb"));
        QVERIFY(OsIsRemovableMediumMountPoint("/media/usb/"));
        for (const char* other : { "/media/usb/data", "/media", "/", "", "/media/usb/.." })
            QVERIFY2(!OsIsRemovableMediumMountPoint(other), other);
        // The made-up source knows the path only without the trailing '/', so 400 comes back only
        // if the slash is removed before it is asked.
        QCOMPARE(OsRemovableMediumSpace("/media/usb/")->free, 400);
        QVERIFY(!OsRemovableMediumSpace("/media/usb/data"));
        // Brings back the machine's own list; the made-up mount point need not exist as a folder
        // and could fail the loop below.
        SetOsRemovableMediaSource(std::nullopt);
        // The machine's own list: whatever it holds is mounted and writable.
        for (const TRemovableMedium& m : OsRemovableMedia())
            QVERIFY(QFileInfo(m.mountPoint).isDir());
    }
};

// Creates a QCoreApplication, which applicationDirPath needs, without a GUI.
QTEST_GUILESS_MAIN(TestOsLayer)
#include "tst_oslayer.moc"
