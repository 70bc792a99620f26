/*
 * Tests the global settings reader, the directory settings and the key helpers, with SQLite files
 * behind the tests that load or store, so that values really pass through the database and back. A
 * test that needs a database makes its own Database object, whose temporary folder disappears with
 * it, so no state carries over from one test to the next. Failures are compared by their exact
 * text where the message matters and by exception type elsewhere.
 */
#include "client/core/ADSettings.h"
#include "database/tests/TestFailures.h"
#include "client/core/GlobalSettingsReader.h"
#include "client/core/SecurityKeys.h"
#include "database/DBPublicVariables.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/SecretCipher.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString App = QStringLiteral("REFEKTA");

using testdb::failureOf;

// A SQLite database with the system tables.
class Database {
public:
    Database()
    {
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path());
        connection.Open();
        // The table definitions are first collected in a container, from which createDatabase then
        // builds the tables.
        TGContainerPtr all = TGConfigurationContainer::Create();
        TDatabaseCreator::addSystemTablesDefinitions(all.get());
        TDatabaseCreator creator(&connection, App);
        creator.createDatabase(all.get(), false, nullptr);
        // Enters the application under whose ID the reader tests store their variable.
        connection.Execute(QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES (?)"), { App });
    }
    QString path() const { return dir.filePath(QStringLiteral("settings.db")); }
    // The stored bytes of a global BLOB variable as text, to look for plain values in.
    QByteArray storedGlobal(const QString& name)
    {
        // Loads into a fresh container and serialises that, which shows the values as stored,
        // before a settings object decrypts them.
        TGConfigurationContainer c;
        TDBPublicGlobalBlobVariables::DBLoadCCF(&connection, name, &c);
        return c.saveToBytes();
    }

    // Declared before the connection and therefore destroyed after it, so the folder with the
    // database file is removed last.
    QTemporaryDir dir;
    TADOConnection connection;
};

} // namespace

class TestCoreSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- the global settings reader

    void readerNeedsStoredSettings()
    {
        Database db;
        // A new database has no settings variable yet, so the constructor must throw instead of
        // going on with defaults.
        QVERIFY_THROWS_EXCEPTION(TDBPublicBlobVariablesException, TGlobalSettingsReader(&db.connection, App));
    }

    void readerDefaultsAndValues()
    {
        Database db;
        TGConfigurationContainer stored;
        stored.currentSetBoolean(QStringLiteral("povolitZamestnanciViceIDMedii"), true, true);
        stored.currentSetInteger(QStringLiteral("inactivityTime_TouchScreen"), 45, true);
        stored.currentSetString(QStringLiteral("TitulekUzivPoleOsoby2"), QStringLiteral("Oddělení"), true);
        TDBPublicBlobVariables::DBStoreCCF(
            &db.connection, App, QStringLiteral("GlobalApplicationSettings"), &stored, QStringLiteral("test"));
        // Stored values win over the table (45 instead of 30), while absent keys take its
        // defaults, such as 994 and true for Boolean 5. Caption 2 comes from the container;
        // caption 3 was not stored and is built from its number.
        TGlobalSettingsReader r(&db.connection, App);
        QCOMPARE(r.casovaSlozkaProImportDotace(), QStringLiteral("994"));
        QCOMPARE(r.kodTerminaluProNacitaniKoduIDMedia(), QString());
        QVERIFY(r.povolitZamestnanciViceIDMedii());
        QVERIFY(r.KontrolovatDuplicituOsobnichCisel());
        QVERIFY(!r.importovatDotaceZKORVA());
        QCOMPARE(r.inactivityTime_TouchScreen(), 45);
        QCOMPARE(r.typVyskyRadku_TouchScreen(), 0);
        QCOMPARE(r.titulekUzivPoleOsoby(2), QStringLiteral("Oddělení"));
        QCOMPARE(r.titulekUzivPoleOsoby(3), QStringLiteral("3. uživatelské pole"));
        // Nothing named "Importy" was stored, so this call has to create the container.
        QVERIFY(r.importyCCF()->isContainer());
        // Setters change only the copy.
        r.setString(2, QStringLiteral("995"));
        QCOMPARE(r.getString(2), QStringLiteral("995"));
        // A second reader loads from the database again and still gets the default, which proves
        // that 995 stayed in the first copy.
        QCOMPARE(TGlobalSettingsReader(&db.connection, App).getString(2), QStringLiteral("994"));
        r.setString(2, QStringLiteral("994"));
        // Writing the default back must remove the entry, not store 994.
        QVERIFY(!r.globalSettingsCCF()->currentFindElement(QStringLiteral("casovaSlozkaProImportDotace")));
    }

    // The rows lie just outside the bounds or on the last index within them, which is accepted
    // though not offered. The message "none" stands for a call that raises nothing.
    void readerBounds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");
        QTest::newRow("string 6") << "string" << 6 << "Chyba v nastavení položky s indexem 6 v metodě getString!";
        QTest::newRow("string 0") << "string" << 0 << "Chyba v nastavení položky s indexem 0 v metodě getString!";
        QTest::newRow("boolean 11") << "boolean" << 11 << "Chyba v nastavení položky s indexem 11 v metodě getBoolean!";
        QTest::newRow("integer 6") << "integer" << 6 << "Chyba v nastavení položky s indexem 6 v metodě getInteger!";
        QTest::newRow("string 5 unused") << "string" << 5 << "none";
        QTest::newRow("boolean 10 unused") << "boolean" << 10 << "none";
        QTest::newRow("integer 5 unused") << "integer" << 5 << "none";
    }
    void readerBounds()
    {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(QString, message);
        Database db;
        TGConfigurationContainer stored;
        // Even an empty container has to be stored, because the reader cannot be constructed
        // without the variable.
        TDBPublicBlobVariables::DBStoreCCF(
            &db.connection, App, QStringLiteral("GlobalApplicationSettings"), &stored, QString());
        TGlobalSettingsReader r(&db.connection, App);
        QCOMPARE(failureOf([&] {
            if (kind == QLatin1String("string"))
                r.getString(index);
            else if (kind == QLatin1String("boolean"))
                r.getBoolean(index);
            else
                r.getInteger(index);
        }),
            message);
        // Adding 100 puts the index outside the integer bounds in each failing row (0 becomes 100,
        // 11 becomes 111). The check uses the integer setter whatever the kind, so the message
        // names setInteger.
        if (message.startsWith(QLatin1String("Chyba")))
            QCOMPARE(failureOf([&] { r.setInteger(index + 100, 1); }),
                QStringLiteral("Chyba v nastavení položky s indexem %1 v metodě setInteger!").arg(index + 100));
    }

    void readerOpensItsOwnConnection()
    {
        Database db;
        TGConfigurationContainer stored;
        stored.currentSetString(QStringLiteral("casovaSlozkaProImportDotace"), QStringLiteral("990"), true);
        TDBPublicBlobVariables::DBStoreCCF(
            &db.connection, App, QStringLiteral("GlobalApplicationSettings"), &stored, QString());
        // With the test's connection closed, the load can only succeed through the connection that
        // LoadFromDB opens itself.
        db.connection.Close();
        auto r = TGlobalSettingsReader::LoadFromDB(QStringLiteral("Provider=SQLite;Data Source=") + db.path(), App);
        QCOMPARE(r->casovaSlozkaProImportDotace(), QStringLiteral("990"));
        // SQLite can create a missing file but not the missing folders "x/y", so opening fails and
        // the error must reach the caller.
        QVERIFY_THROWS_EXCEPTION(std::exception,
            TGlobalSettingsReader::LoadFromDB(
                QStringLiteral("Provider=SQLite;Data Source=") + db.dir.filePath(QStringLiteral("x/y/none.db")), App));
    }

    // ---- directory settings

    void directoryDefaults()
    {
        Database db;
        TActiveDirectorySettings s(DefaultDirectoryPasswordKey());
        // This value is set before the load and never saved. As the database has no such variable,
        // LoadSettings must reset it to the default and not leave it standing.
        s.ccf->currentSetString(QStringLiteral("NazevDomeny"), QStringLiteral("stará"), true);
        s.LoadSettings(&db.connection);
        QCOMPARE(s.NazevDomeny(), QString());
        QCOMPARE(s.KontejnerNovychUzivatelu(), QString());
        QVERIFY(!s.PristupDoADPresDanehoUzivatele());
        QCOMPARE(s.TypRozdeleniProRoleAD(), 11);
        s.setTypRozdeleniProRoleAD(12);
        s.SaveSettings(&db.connection);
        QVERIFY(db.storedGlobal(QStringLiteral("AciveDirectorySettings")).size() > 0);
        // 12 differs from the default 11 and is kept as an entry; setting 11 again removes it. The
        // second save and the fresh object show that the removal reaches the database too.
        s.setTypRozdeleniProRoleAD(11);
        QVERIFY(!s.ccf->currentFindElement(QStringLiteral("TypRozdeleniProRoleAD")));
        s.SaveSettings(&db.connection);
        TActiveDirectorySettings again(DefaultDirectoryPasswordKey());
        again.LoadSettings(&db.connection);
        QCOMPARE(again.TypRozdeleniProRoleAD(), 11);
        QVERIFY(!again.ccf->currentFindElement(QStringLiteral("TypRozdeleniProRoleAD")));
        // The indexes sit at the edges: 6 is one past the five strings, 2 is one past the single
        // Boolean, and 0 lies below the 1-based range.
        QCOMPARE(failureOf([&] { again.getString(6); }),
            QStringLiteral("Chyba v nastavení položky s indexem 6 v metodě getString!"));
        QCOMPARE(failureOf([&] { again.getGlobalBoolean(2); }),
            QStringLiteral("Chyba v nastavení položky s indexem 2 v metodě getGlobalBoolean!"));
        QCOMPARE(failureOf([&] { again.setInteger(0, 1); }),
            QStringLiteral("Chyba v nastavení položky s indexem 0 v metodě setInteger!"));
    }

    void directoryLoadFailurePassesOn()
    {
        Database db;
        // Without its table the variable is not merely missing but unreadable. LoadSettings may
        // absorb only the first case, so this failure has to come through.
        db.connection.Execute(QStringLiteral("DROP TABLE SYS_BVAR_GLOBAL"));
        TActiveDirectorySettings s(DefaultDirectoryPasswordKey());
        QVERIFY_THROWS_EXCEPTION(TDBPublicGlobalBlobVariablesException, s.LoadSettings(&db.connection));
    }

    void passwordRoundTrip()
    {
        Database db;
        // Key and passwords contain accented letters, so the round trip also covers the conversion
        // of text to bytes around the cipher.
        const QString key = QStringLiteral("klíč instalace");
        TActiveDirectorySettings s(key);
        s.setNazevDomeny(QStringLiteral("firma.local"));
        s.setImplicitniHesloUzivatele(QStringLiteral("Začátek2024"));
        s.setHesloUzivateleDomeny(QStringLiteral("TajnéHeslo!"));
        s.SaveSettings(&db.connection);
        const QByteArray stored = db.storedGlobal(QStringLiteral("AciveDirectorySettings"));
        // Each password is searched for as UTF-8 and as UTF-16, so plain text is found in either
        // encoding. The length is doubled because a QChar takes two bytes.
        for (const QString& secret : { QStringLiteral("Začátek2024"), QStringLiteral("TajnéHeslo!") }) {
            QVERIFY(!stored.contains(secret.toUtf8()));
            QVERIFY(!stored.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)));
        }
        TActiveDirectorySettings read(key);
        read.LoadSettings(&db.connection);
        QCOMPARE(read.ImplicitniHesloUzivatele(), QStringLiteral("Začátek2024"));
        QCOMPARE(read.HesloUzivateleDomeny(), QStringLiteral("TajnéHeslo!"));
        // Reading the container directly bypasses the getter and must show the encrypted form that
        // the getter has just turned into plain text.
        QVERIFY(IsEncryptedSecret(read.ccf->currentGetString(QStringLiteral("HesloUzivateleDomeny"))));
        // Another key cannot read it.
        TActiveDirectorySettings other(QStringLiteral("jiný klíč"));
        // Loading works even with the wrong key, because a password is decrypted only when its
        // getter is called. The domain name is not encrypted and stays readable.
        other.LoadSettings(&db.connection);
        QVERIFY_THROWS_EXCEPTION(ESecretCipherError, other.HesloUzivateleDomeny());
        QCOMPARE(other.NazevDomeny(), QStringLiteral("firma.local"));
    }

    void legacyAndTamperedPasswords()
    {
        TActiveDirectorySettings s(DefaultDirectoryPasswordKey());
        // Written past the setter, so the container holds plain text as an old installation would
        // have left it; the getter must return it unchanged.
        s.ccf->currentSetString(QStringLiteral("HesloUzivateleDomeny"), QStringLiteral("staré heslo"), true);
        QCOMPARE(s.HesloUzivateleDomeny(), QStringLiteral("staré heslo"));
        s.setHesloUzivateleDomeny(QStringLiteral("nové heslo"));
        QString stored = s.ccf->currentGetString(QStringLiteral("HesloUzivateleDomeny"));
        QVERIFY(IsEncryptedSecret(stored));
        // Each write takes a new nonce.
        s.setHesloUzivateleDomeny(QStringLiteral("nové heslo"));
        QVERIFY(s.ccf->currentGetString(QStringLiteral("HesloUzivateleDomeny")) != stored);
        stored = s.ccf->currentGetString(QStringLiteral("HesloUzivateleDomeny"));
        // The reference changes the stored text in place. An "A" becomes "B" and any other
        // character becomes "A", so the value is certain to differ from what was encrypted.
        QChar& c = stored[stored.size() - 3];
        c = c == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        s.ccf->currentSetString(QStringLiteral("HesloUzivateleDomeny"), stored, true);
        QCOMPARE(failureOf([&] { s.HesloUzivateleDomeny(); }),
            QStringLiteral("Uloženou šifrovanou hodnotu nelze přečíst: klíč se neshoduje nebo je hodnota poškozena!"));
        // The prefix marks the text as encrypted, so the malformed rest must raise an error and
        // not be returned as an old plain password.
        s.ccf->currentSetString(QStringLiteral("HesloUzivateleDomeny"), SecretCipherPrefix + QStringLiteral("!!"), true);
        QVERIFY_THROWS_EXCEPTION(ESecretCipherError, s.HesloUzivateleDomeny());
        // An empty password stays empty, not an encrypted empty text.
        s.setHesloUzivateleDomeny(QString());
        QVERIFY(!s.ccf->currentFindElement(QStringLiteral("HesloUzivateleDomeny")));
    }

    // ---- the key helpers

    void keyHelpers()
    {
        // Goes through three states: no "Security" context, an empty one, and one with both
        // values. The first two must give the built-in defaults.
        TGConfigurationContainer program;
        QCOMPARE(DirectoryPasswordKey(&program), DefaultDirectoryPasswordKey());
        QCOMPARE(ScriptKeyByte(&program), DefaultScriptKeyByte);
        TGConfigurationContainer* security = program.setContext(QStringLiteral("\\Security"), true);
        // Returns the current context to the root before the helpers look for "Security", while
        // the pointer from the call above still leads to the child for the writes below.
        program.setContext(QStringLiteral("\\"), false);
        QCOMPARE(DirectoryPasswordKey(&program), DefaultDirectoryPasswordKey());
        security->currentSetString(QStringLiteral("DirectoryPasswordKey"), QStringLiteral("vlastní"), true);
        security->currentSetInteger(QStringLiteral("ScriptKeyByte"), 0x3C, true);
        QCOMPARE(DirectoryPasswordKey(&program), QStringLiteral("vlastní"));
        QCOMPARE(ScriptKeyByte(&program), quint8(0x3C));
    }

    void noWidgets()
    {
        // On Linux this file lists the libraries mapped into the running process, so the test also
        // notices Qt Widgets when it is pulled in indirectly by another library.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libQt6Widgets"));
    }
};

// Runs the tests under QCoreApplication, without a GUI. The moc file is included below because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCoreSettings)
#include "tst_coresettings.moc"
