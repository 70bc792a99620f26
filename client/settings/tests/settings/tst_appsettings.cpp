/*
 * Checks the application settings object against three stores: global settings in the database,
 * local settings in a file, and user settings held by the data module's security object. A
 * data-driven table runs each listed indexed setting through its default, a changed value and
 * back, watching which container receives the key. The remaining tests cover bad indexes, a
 * missing user container, file and database round trips, field titles and the touchscreen picture.
 * Tests that need the database or user container build a Started object before the settings
 * object; the others use a bare Fixture or none.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"
#include "database/tests/TestFailures.h"

#include "client/settings/RefektaSettings.h"
#include "database/DBPublicVariables.h"
#include "foundation/Picture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

using namespace dmtest;

namespace {

using testdb::failureOf;

// A started module over a fresh database, and the settings object.
struct Started {
    // The database has to exist and be selected before Create() runs, because the module is
    // started on whatever database the fixture has set up.
    Started()
    {
        f.makeDatabase();
        f.useDatabase();
        module = TAbstractDataModule::Create();
    }
    // Members are destroyed in reverse order, so the module goes away before the fixture that
    // holds its database. Swapping the two declarations would tear the database down under a live
    // module.
    Fixture f;
    std::unique_ptr<TAbstractDataModule> module;
};

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row names the accessor kind, its index, the stored key, the scope and the default as
    // text. Scope is an index into the containers array in table(): 0 global, 1 local, 2 user.
    // Changing a key, scope or default in the settings class means changing its row here.
    void table_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("defaultValue");
        // The three helpers put every default into one QString column, so a single test body can
        // serve all kinds: integer 30 becomes "30" and boolean true becomes "true". The row name
        // is built from kind and index, which must stay unique for a failure to be traceable.
        auto s = [](int i, const char* key, int scope, const char* def) {
            QTest::addRow("string %d", i) << "string" << i << key << scope << def;
        };
        auto b = [](int i, const char* key, int scope, bool def) {
            QTest::addRow("boolean %d", i) << "boolean" << i << key << scope << (def ? "true" : "false");
        };
        auto n = [](int i, const char* key, int scope, int def) {
            QTest::addRow("integer %d", i) << "integer" << i << key << scope << QString::number(def);
        };
        s(1, "kodTerminaluProNacitaniKoduIDMedia", 1, "");
        s(2, "casovaSlozkaProImportDotace", 0, "994");
        s(3, "SestavaProPotvrzeniPlatby", 0, "");
        s(4, "TouchscreenDenniVysledky", 0, "");
        s(5, "VydejniMisto", 1, "");
        b(1, "PotvrzovatPresunMeziSeznamy", 2, true);
        b(2, "povolitZamestnanciViceIDMedii", 0, false);
        b(3, "pouzivat2KodyIDMedia", 0, false);
        b(4, "pouzivatNormyVelikostiPorci", 0, false);
        b(5, "KontrolovatDuplicituOsobnichCisel", 0, true);
        b(6, "UkoncovatRozdeleniDlePP", 0, true);
        b(7, "UkoncovatKalendarDlePP", 0, true);
        b(8, "UkoncovatIDMediumDlePP", 0, true);
        b(9, "importovatDotaceZKORVA", 0, false);
        b(10, "potvrditObjednavkuKartou_Touch", 0, false);
        b(11, "PovolitPoruseniPravidelManual", 0, true);
        b(12, "TouchScreenPovolitDochazku", 0, false);
        b(13, "TouchScreenPotvrzeniDruheObjednavky", 0, false);
        b(14, "TouchScreenZpravyFullScreen", 0, false);
        b(15, "TouchScreenProvestVyuctovani", 0, true);
        b(16, "pouzivatProNacitaniKodMedia2", 1, false);
        b(17, "BurzaPovolena", 0, false);
        n(1, "inactivityTime_TouchScreen", 0, 30);
        n(2, "typVyskyRadku_TouchScreen", 0, 0);
        n(3, "dobaCekaniNaPotvrzeni_Touch", 1, 5);
        // The integer indexes jump from 3 to 5 because 4 is not in use; indexErrors() checks that
        // index 4 is refused.
        n(5, "ZobrazovanyTypRozdeleniNaSestavach", 0, 7);
        n(6, "TouchscreenReloadDriverTime", 1, 0);
        n(7, "PrvniTydenProStravovaciPlan", 0, 0);
        n(8, "PrepsatPolozkuCeleJidlo", 2, 0);
    }
    // Runs one setting through its whole life: the default is read with nothing stored, another
    // value is stored in exactly one container, and setting the default again removes the key.
    // Values travel as text and are converted in the two lambdas below.
    void table()
    {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(int, scope);
        QFETCH(QString, defaultValue);
        Started st;
        TRefektaApplicationSettings s;
        // Fills in the user container, which stays null until this call has been made with a
        // running module. Without it the rows of scope 2 would fail at the null check below.
        s.getCurrentUserSettings();
        // The order of this array gives the scope column its meaning, so it must stay global,
        // local, user.
        TGConfigurationContainer* containers[] = { s.FGlobalSettingsCCF, s.FLocalSettingsCCF, s.FUserSettingsCCF };
        TGConfigurationContainer* target = containers[scope];
        QVERIFY(target);
        // Reads through the indexed getter rather than the container, so a default that is not
        // stored anywhere is seen as well.
        auto value = [&]() -> QString {
            if (kind == QLatin1String("string"))
                return s.getString(index);
            if (kind == QLatin1String("boolean"))
                return s.getBoolean(index) ? QStringLiteral("true") : QStringLiteral("false");
            return QString::number(s.getInteger(index));
        };
        auto set = [&](const QString& v) {
            if (kind == QLatin1String("string"))
                s.setString(index, v);
            else if (kind == QLatin1String("boolean"))
                s.setBoolean(index, v == QLatin1String("true"));
            else
                s.setInteger(index, v.toInt());
        };
        QCOMPARE(value(), defaultValue);
        // Picks a value that surely differs from the default: a boolean is inverted, an integer is
        // raised by 3 (30 becomes 33, 0 becomes 3), and a string becomes a word no row uses as its
        // default.
        const QString other = kind == QLatin1String("string")
            ? QStringLiteral("jiná")
            : kind == QLatin1String("boolean") ? (defaultValue == QLatin1String("true") ? "false" : "true")
                                               : QString::number(defaultValue.toInt() + 3);
        set(other);
        QCOMPARE(value(), other);
        QVERIFY(target->currentFindElement(key));
        // The key must be absent from the other two containers; a setting written to the wrong
        // scope would still read back correctly and pass the comparison above.
        for (TGConfigurationContainer* c : containers)
            if (c != target)
                QVERIFY(!c->currentFindElement(key));
        set(defaultValue);
        // Setting the default removes the stored entry instead of writing the default value, so
        // absence of the key means "use the default".
        QVERIFY(!target->currentFindElement(key));
    }

    void indexErrors_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index");
        QTest::newRow("getString 0") << "getString" << 0;
        QTest::newRow("setString 6") << "setString" << 6;
        QTest::newRow("getBoolean 18") << "getBoolean" << 18;
        QTest::newRow("setBoolean 18") << "setBoolean" << 18;
        QTest::newRow("getInteger 9") << "getInteger" << 9;
        // Index 4 lies inside the used range 1 to 8, so a plain upper and lower bound check would
        // not catch it. The other rows sit just outside their ranges: 0 below the strings, 6, 18
        // and 9 above the last string, boolean and integer.
        QTest::newRow("setInteger 4 (not used)") << "setInteger" << 4;
    }
    // The operation name both selects the call and fills %2 of the expected message, so a row must
    // spell the method name exactly. For "setInteger" and 4 the message has to name index 4 and
    // method setInteger. No database or module is needed, as the index is refused without them.
    void indexErrors()
    {
        QFETCH(QString, operation);
        QFETCH(int, index);
        TRefektaApplicationSettings s;
        QCOMPARE(failureOf([&] {
            if (operation == QLatin1String("getString"))
                s.getString(index);
            else if (operation == QLatin1String("setString"))
                s.setString(index, QStringLiteral("x"));
            else if (operation == QLatin1String("getBoolean"))
                s.getBoolean(index);
            else if (operation == QLatin1String("setBoolean"))
                s.setBoolean(index, true);
            else if (operation == QLatin1String("getInteger"))
                s.getInteger(index);
            else
                s.setInteger(index, 1);
        }),
            QStringLiteral("Chyba v nastavení položky s indexem %1 v metodě %2!").arg(index).arg(operation));
    }

    void changedDefaultChangesValue()
    {
        // A stored default is removed, so what a later program reads is its own default.
        TRefektaApplicationSettings s;
        // False differs from the default of boolean 5, so this first call creates the entry that
        // the second call then has to remove.
        s.setBoolean(5, false);
        s.setBoolean(5, true);
        QVERIFY(!s.FGlobalSettingsCCF->currentFindElement(QStringLiteral("KontrolovatDuplicituOsobnichCisel")));
    }

    // Covers use of a user-scope setting while no data module has been created. Reads give the
    // default true, a write is dropped without an error, and getCurrentUserSettings() leaves the
    // container null instead of failing.
    void userScopeBeforeBinding()
    {
        Fixture f;
        TRefektaApplicationSettings s;
        QVERIFY(s.PotvrzovatPresunMeziSeznamy());
        s.setPotvrzovatPresunMeziSeznamy(false);
        // Still true although false was just set: with no user container there is nowhere to keep
        // the value.
        QVERIFY(s.PotvrzovatPresunMeziSeznamy());
        s.getCurrentUserSettings();
        QVERIFY(!s.FUserSettingsCCF);
    }

    // Follows the local settings through their file. The file name is made from the program name,
    // here REFEKTA.CFG, and the folder is created on storing. Each further settings object starts
    // empty, so a value it reads back can only have come from the file.
    void localFile()
    {
        Fixture f;
        TRefektaApplicationSettings s;
        const QString file = f.dir.filePath(QStringLiteral("common/TESTAPP/REFEKTA.CFG"));
        QCOMPARE(TAbstractApplicationSettings::localSettingsFileName(), file);
        // Puts a stray entry in memory before loading. The file does not exist yet, and the count
        // of 0 afterwards shows that loading replaces the memory content even then, rather than
        // merging into it.
        s.FLocalSettingsCCF->currentSetString(QStringLiteral("x"), QStringLiteral("y"), true);
        s.loadLocalSettings();
        QCOMPARE(s.FLocalSettingsCCF->currentCount(), 0);
        s.setVydejniMisto(QStringLiteral("Výdej 2"));
        s.storeLocalSettings();
        QVERIFY(QFileInfo::exists(file));
        TRefektaApplicationSettings again;
        again.loadLocalSettings();
        QCOMPARE(again.VydejniMisto(), QStringLiteral("Výdej 2"));
        // Another executable name, another file.
        f.setProgramPath(f.dir.filePath(QStringLiteral("REFEKTA_TOUCH")));
        // With the program path changed, the file stored above is no longer the one looked up, so
        // the value "Výdej 2" must not appear here.
        TRefektaApplicationSettings touch;
        touch.loadLocalSettings();
        QCOMPARE(touch.VydejniMisto(), QString());
        QCOMPARE(TAbstractApplicationSettings::localSettingsFileName(),
            f.dir.filePath(QStringLiteral("common/TESTAPP/REFEKTA_TOUCH.CFG")));
        // An unreadable file gives the defaults.
        f.writeText(QStringLiteral("common/TESTAPP/REFEKTA_TOUCH.CFG"), "\x07not a container");
        // Sets a value in memory first; otherwise an empty result after the failed read could
        // simply be the initial state and would not show that loading resets to the defaults.
        touch.setVydejniMisto(QStringLiteral("x"));
        touch.loadLocalSettings();
        QCOMPARE(touch.VydejniMisto(), QString());
    }

    // Storing must report a failure when the settings folder cannot be created. A regular file of
    // the same name blocks the folder, which works on any platform without changing access rights.
    void localStoreRefused()
    {
        Fixture f;
        // The application's folder is taken by a regular file.
        QDir().mkpath(f.dir.filePath(QStringLiteral("common")));
        f.writeText(QStringLiteral("common/TESTAPP"), "a regular file");
        TRefektaApplicationSettings s;
        s.setVydejniMisto(QStringLiteral("Výdej 2"));
        // Only the beginning of the message is compared, so the rest of its text is left open.
        QVERIFY(failureOf([&] { s.storeLocalSettings(); }).startsWith(QStringLiteral("Složku místního nastavení")));
    }

    // Covers settings that are reached by name instead of index. The title of a personal field has
    // a default built from its number ("3. uživatelské pole"), is stored under a key ending in
    // that number, and is removed again when set back to that default.
    void titlesAndEntries()
    {
        TRefektaApplicationSettings s;
        QCOMPARE(s.getTitulekUzivPoleOsoby(3), QStringLiteral("3. uživatelské pole"));
        s.setTitulekUzivPoleOsoby(3, QStringLiteral("Oddělení"));
        QCOMPARE(s.FGlobalSettingsCCF->currentGetString(QStringLiteral("TitulekUzivPoleOsoby3")),
            QStringLiteral("Oddělení"));
        s.setTitulekUzivPoleOsoby(3, QStringLiteral("3. uživatelské pole"));
        QVERIFY(!s.FGlobalSettingsCCF->currentFindElement(QStringLiteral("TitulekUzivPoleOsoby3")));
        s.setTypyRozdeleniProPracovniPomery(QStringLiteral("1;2"));
        QCOMPARE(s.FGlobalSettingsCCF->currentGetString(QStringLiteral("TypyRozdeleniProPP")), QStringLiteral("1;2"));
        // Compares pointers, so importyCCF() must hand out the very element inside the global
        // container; a copy would lose whatever is written to it.
        QVERIFY(s.importyCCF() == s.FGlobalSettingsCCF->currentFindElement(QStringLiteral("Importy")));
        QVERIFY(s.exportyCCF()->isContainer());
        // With no timestamp stored, the zero date stands for "not set".
        QCOMPARE(s.installationTimestamp(), TDateTime(0));
    }

    // Stores a picture in the global settings and reads it back, including the null cases: loading
    // into null is an error, while storing null is the way to delete the picture.
    void touchscreenPicture()
    {
        TRefektaApplicationSettings s;
        QCOMPARE(failureOf([&] { s.NactiObrazekProTouchscreen(nullptr); }),
            QStringLiteral("Chyba v metodě NactiObrazekProTouchscreen!"));
        // Builds a small JPEG in memory, so the test needs no image file but does need Qt's JPEG
        // support for saving.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "JPG"));
        TPicture picture;
        QVERIFY(picture.loadFromData(pkJpeg, jpeg));
        s.UlozObrazekProTouchscreen(&picture);
        TPicture loaded;
        s.NactiObrazekProTouchscreen(&loaded);
        QCOMPARE(loaded.kind(), pkJpeg);
        // The bytes must match exactly, which shows that the picture is kept in its original
        // encoding. Encoding a JPEG again could change its bytes.
        QCOMPARE(loaded.sourceBytes(), jpeg);
        s.UlozObrazekProTouchscreen(nullptr);
        QVERIFY(!s.FGlobalSettingsCCF->currentFindElement(QStringLiteral("ObrazekTouchscreen")));
        // The target still holds the picture from the first load, so this also checks that loading
        // a missing picture empties the target instead of leaving it untouched.
        s.NactiObrazekProTouchscreen(&loaded);
        QVERIFY(loaded.isEmpty());
    }

    // Does for the database what localFile() does for the file: loading discards stray entries in
    // memory, and a stored value is visible to a second settings object.
    void globalScope()
    {
        Started st;
        TRefektaApplicationSettings s;
        s.FGlobalSettingsCCF->currentSetString(QStringLiteral("x"), QStringLiteral("y"), true);
        s.loadGlobalSettings();
        QCOMPARE(s.FGlobalSettingsCCF->currentCount(), 0);
        s.setcasovaSlozkaProImportDotace(QStringLiteral("990"));
        s.storeGlobalSettings();
        TRefektaApplicationSettings again;
        again.loadGlobalSettings();
        QCOMPARE(again.casovaSlozkaProImportDotace(), QStringLiteral("990"));
        // Removing the table makes the next load fail. A database error has to surface as an
        // exception here, unlike an unreadable local file, which falls back to the defaults.
        st.module->Connection->Execute(QStringLiteral("DROP TABLE SYS_BVAR"));
        QVERIFY_THROWS_EXCEPTION(TDBPublicBlobVariablesException, again.loadGlobalSettings());
    }

    // Shows where user settings end up: below \UserApplicationSettings in the container owned by
    // the module's security object. The value 2 is used because the default 0 would not be stored
    // at all.
    void userScopeStored()
    {
        Started st;
        TRefektaApplicationSettings s;
        s.getCurrentUserSettings();
        s.setPrepsatPolozkuCeleJidlo(2);
        QCOMPARE(st.module->security->userSettingCCF->setContext(QStringLiteral("\\UserApplicationSettings"), false)
                     ->currentGetInteger(QStringLiteral("PrepsatPolozkuCeleJidlo")),
            2);
        // Moves the shared container's context back to the root, since the lookup above changed
        // it.
        st.module->security->userSettingCCF->setContext(QStringLiteral("\\"), false);
    }
};

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, because the platform plugin is chosen there.
    // It lets the test run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestAppSettings t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_appsettings.moc"
