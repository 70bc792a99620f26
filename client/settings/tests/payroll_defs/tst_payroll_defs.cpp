/*
 * Drives the import and export settings frames, the format editor, the choice dialogs and the
 * storing of the connection string without a user. A scripted dialog service stands in for message
 * boxes and dialogs: a test queues the answers first, triggers the action and then reads what was
 * asked. The usual path is a container given to LoadSettings, edits in the controls,
 * StoreSettings, and a look into the container or into a second frame loaded from it. Edits that
 * have not been stored yet are looked up in the frame's privateCopy().
 */
#include "client/core/GlobalSettingsReader.h"
#include "client/core/PayrollConnectionString.h"
#include "client/settings/FM_NastaveniExportu.h"
#include "client/settings/FM_NastaveniImportuPP.h"
#include "client/settings/F_DefiniceFormatuExportu.h"
#include "client/settings/F_VyberExportu.h"
#include "client/settings/F_VyberImportu.h"
#include "client/settings/FolderChooser.h"
#include "database/DBPublicVariables.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/SecretCipher.h"
#include "frame/DBCStrDg.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The database is created for this application, and the global settings are stored and read back
// under the same name.
const QString App = QStringLiteral("REFEKTA");
// Given to the import frame and to PayrollConnectionString::read alike; reading with another key
// raises, as one of the tests shows.
const QString Key = QStringLiteral("klíč instalace");

// The scripted boxes and dialogs, and a SQLite database with the system
// tables and the division types.
struct Fixture {
    // The scripted service goes in before anything else, so no step of a test can open a real
    // dialog. The system tables have to be created before the SYS_DDEF row can be inserted.
    Fixture()
    {
        SetDialogService(dialogs);
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("s.db"));
        connection.Open();
        // The table definitions are collected in a container first, and the creator then builds
        // the database from that container.
        TGContainerPtr all = TGConfigurationContainer::Create();
        TDatabaseCreator::addSystemTablesDefinitions(all.get());
        TDatabaseCreator(&connection, App).createDatabase(all.get(), false, nullptr);
        connection.Execute(QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES (?)"), { App });
        // The codes matter to the tests: 9 is the type that fillExport selects and that is shown
        // as "Provoz", and 7 is the type an empty export definition falls back to.
        connection.Execute(QStringLiteral("CREATE TABLE typRozdeleni (kod INTEGER PRIMARY KEY, popis VARCHAR(40))"));
        for (const auto& [kod, popis] :
            { std::pair { 1, "Středisko" }, std::pair { 7, "Kategorie" }, std::pair { 9, "Provoz" } })
            connection.Execute(QStringLiteral("INSERT INTO typRozdeleni (kod, popis) VALUES (?, ?)"),
                { kod, QString::fromUtf8(popis) });
    }
    // The scripted service is taken out again, so that answers left in its queue cannot reach the
    // next test.
    ~Fixture() { SetDialogService(nullptr); }

    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    // Declared before the connection and therefore destroyed after it: the connection on the
    // database file is gone when the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<TScriptedDialogService> dialogs = std::make_shared<TScriptedDialogService>();
    TADOConnection connection;
};

// The names of a container's elements in their stored order. A null container gives an empty list
// just as an empty one does, so a test that must tell them apart checks the pointer itself.
QStringList elementNames(const TGConfigurationContainer* c)
{
    QStringList out;
    for (qint32 i = 0; c && i < c->currentCount(); ++i)
        out << c->currentNames(i);
    return out;
}

// Every import control away from its default.
void fillImport(TNastaveniImportuFrame& f)
{
    // The numbers are chosen to be told apart: the six type codes get 11 to 16 against the
    // defaults 1 to 6, so two edits mixed up on the way to the container would show.
    f.CB_Import_Typ->setCurrentIndex(1);
    f.E_AdresarProSynchronizaciSeMzdama->setText(QStringLiteral("/srv/mzdy"));
    f.CB_ImpOnlyPPomer->setChecked(true);
    f.E_Import_RetezecSpojeni->setText(QStringLiteral("Provider=Firebird;User ID=mzdy;Password=TajneHeslo9"));
    // The blanks are there on purpose: the stored and reloaded name is expected without them.
    f.E_Import_DBTabulka->setText(QStringLiteral("  ZAMESTNANCI  "));
    f.E_Rozdeleni1->setText(QStringLiteral("11"));
    f.E_Rozdeleni2->setText(QStringLiteral("12"));
    for (QCheckBox* c :
        { f.CB_Import_strediska, f.CB_Import_PersonalniStrediska, f.CB_Import_Kategorie, f.CB_Import_Funkce,
            f.CB_Import_Cinnosti, f.CB_Import_Zpracovatele, f.CB_Import_Kalendare, f.CB_Import_IDMedia })
        c->setChecked(true);
    f.E_Import_KodTypuRProKategorie->setText(QStringLiteral("13"));
    f.E_Import_KodTypuRProFunkce->setText(QStringLiteral("14"));
    f.E_Import_KodTypuRProCinnosti->setText(QStringLiteral("15"));
    f.E_Import_KodTypuRProZpracovatele->setText(QStringLiteral("16"));
}

void fillExport(TNastaveniExportuFrame& f)
{
    // As with the import, the values differ from what an empty definition shows: type 9 against 7,
    // validity 2 against 0, and the boxes checked.
    f.E_Export_CilovySoubor->setText(QStringLiteral("/srv/export/strava.txt"));
    f.CB_Export_AppendRecords->setChecked(true);
    f.CB_Export_AllowExportInOpenPeriod->setChecked(true);
    // Two lines without a final line break; the stored text is expected to end both of them with
    // CR LF.
    f.M_Export_Format->setPlainText(QStringLiteral("V?A:%rc%\nV?B:%dny%"));
    f.CB_Exp_ZamJineFirmy->setChecked(true);
    f.CB_Exp_JenZvoleneRozdeleni->setChecked(true);
    f.DBLCB_Exp_TypRozdeleni->setKeyValue(9);
    f.CB_Exp_VolbaRozdeleniPredExportem->setChecked(true);
    f.E_Exp_KodyRozdeleni->setText(QStringLiteral("10;20"));
    f.setPlatnostPP(2);
}

// The export definition as the controls show it.
QStringList exportShown(const TNastaveniExportuFrame& f)
{
    // Ten values in a fixed order, which the expected lists in the tests follow: file, append,
    // open period, format lines joined by "|", other firms, chosen divisions only, type key,
    // choice before the export, division codes and validity. Check boxes come out as "1" or "0".
    return { f.E_Export_CilovySoubor->text(), QString::number(f.CB_Export_AppendRecords->isChecked()),
        QString::number(f.CB_Export_AllowExportInOpenPeriod->isChecked()), f.formatLines().join(QLatin1Char('|')),
        QString::number(f.CB_Exp_ZamJineFirmy->isChecked()), QString::number(f.CB_Exp_JenZvoleneRozdeleni->isChecked()),
        f.DBLCB_Exp_TypRozdeleni->KeyValue().toString(),
        QString::number(f.CB_Exp_VolbaRozdeleniPredExportem->isChecked()), f.E_Exp_KodyRozdeleni->text(),
        QString::number(f.platnostPP()) };
}

// A folder chooser answered with a folder.
TScriptedDialogService::DialogAnswer chooseFolder(const QString& folder)
{
    // The folder is captured by value, since the answer runs long after this function has
    // returned. A dialog of another class is cancelled, so a wrong dialog shows up as an action
    // without effect.
    return [folder](QDialog* d) {
        auto* chooser = qobject_cast<TFolderChooserDialog*>(d);
        if (!chooser)
            return int(mrCancel);
        chooser->Edit->setText(folder);
        return int(mrOk);
    };
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot named like a test with "_data"
// appended supplies the rows for it. The tests share no state but the constants, so they can run
// singly.
class TestPayrollDefs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- store and load

    void definitionOfDefaultsIsAnEmptySubContainer()
    {
        // A definition created and stored without an edit leaves an empty child container, because
        // values equal to their defaults are not written. The empty child has to survive all the
        // same, since it alone carries the name.
        Fixture fx;
        TGContainerPtr importy = TGConfigurationContainer::Create();
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        {
            // The frames live in this block only, so the checks below see what reached the
            // containers and nothing that is still held in controls.
            TNastaveniImportuFrame imp(nullptr, Key);
            imp.LoadSettings(importy.get());
            // The name is queued before the trigger, because the action asks for it and finishes
            // within trigger().
            fx.dialogs->answerText(QStringLiteral("Výchozí"));
            imp.A_Vytvorit->trigger();
            imp.StoreSettings(importy.get());
            TNastaveniExportuFrame exp(nullptr, &fx.connection);
            exp.LoadSettings(exporty.get());
            fx.dialogs->answerText(QStringLiteral("Výchozí"));
            exp.A_Vytvorit->trigger();
            exp.StoreSettings(exporty.get());
        }
        for (const TGConfigurationContainer* c : { importy.get(), exporty.get() }) {
            QCOMPARE(elementNames(c), QStringList { QStringLiteral("Výchozí") });
            QVERIFY(c->currentItems(0)->isContainer());
            QCOMPARE(c->currentItems(0)->currentCount(), 0);
        }
        // A fresh frame has to list the definition although there is no element inside it.
        TNastaveniImportuFrame again(nullptr, Key);
        again.LoadSettings(importy.get());
        QCOMPARE(again.CB_Import->count(), 1);
        QCOMPARE(again.CB_Import->currentText(), QStringLiteral("Výchozí"));
        TNastaveniExportuFrame exp(nullptr, &fx.connection);
        exp.LoadSettings(exporty.get());
        QCOMPARE(exp.CB_Export->currentText(), QStringLiteral("Výchozí"));
        // The whole round must pass without a message box.
        QVERIFY(fx.messageTexts().isEmpty());
    }

    void fullImportDefinitionReadsBackEqual()
    {
        // Stores an import definition with each control changed, checks it element by element and
        // then through a second frame. The first half catches a wrong key or type, which two
        // frames with the same mistake would hide from the second half.
        Fixture fx;
        TGContainerPtr importy = TGConfigurationContainer::Create();
        // The definition has to exist before LoadSettings: the frame then shows it, and
        // StoreSettings writes the controls under its name.
        NeedChildContainer(importy.get(), QStringLiteral("Mzdy"));
        {
            TNastaveniImportuFrame f(nullptr, Key);
            f.LoadSettings(importy.get());
            fillImport(f);
            f.StoreSettings(importy.get());
        }
        const TGConfigurationContainer* d = ChildContainer(importy.get(), QStringLiteral("Mzdy"));
        QVERIFY(d);
        QCOMPARE(d->currentGetInteger(QStringLiteral("ImportType")), 1);
        QCOMPARE(d->currentGetString(QStringLiteral("DestDir")), QStringLiteral("/srv/mzdy"));
        // The name was typed with blanks around it.
        QCOMPARE(d->currentGetString(QStringLiteral("TableName")), QStringLiteral("ZAMESTNANCI"));
        QCOMPARE(d->currentGetInteger(QStringLiteral("Rozdeleni1")), 11);
        QCOMPARE(d->currentGetInteger(QStringLiteral("Rozdeleni2")), 12);
        QCOMPARE(d->currentGetInteger(QStringLiteral("ImpCategoriesTypeCode")), 13);
        QCOMPARE(d->currentGetInteger(QStringLiteral("ImpFunctionsTypeCode")), 14);
        QCOMPARE(d->currentGetInteger(QStringLiteral("ImpActivitiesTypeCode")), 15);
        QCOMPARE(d->currentGetInteger(QStringLiteral("ImpProcessorTypeCode")), 16);
        for (const char* b : { "ImpOnlyPPomer", "ImpCentres", "ImpPersonalCentres", "ImpCategories", "ImpFunctions",
                 "ImpActivities", "ImpProcessor", "ImpCalendars", "ImpIDMediums" })
            QVERIFY2(d->currentGetBoolean(QLatin1String(b)), b);
        // The count catches elements that nobody asked for: nine booleans, six type codes, and the
        // type, folder, table name and connection string make 19.
        QCOMPARE(d->currentCount(), 19);

        TNastaveniImportuFrame g(nullptr, Key);
        g.LoadSettings(importy.get());
        // Import type 1 has to bring up the database page on loading as well, not just when the
        // user changes the type.
        QCOMPARE(g.PC_Import->currentWidget(), g.TS_DBTabulka);
        QCOMPARE(g.CB_Import_Typ->currentIndex(), 1);
        QCOMPARE(g.E_AdresarProSynchronizaciSeMzdama->text(), QStringLiteral("/srv/mzdy"));
        // The stored text is encrypted, so it reads back as typed only because this frame was
        // given the same key.
        QCOMPARE(
            g.E_Import_RetezecSpojeni->text(), QStringLiteral("Provider=Firebird;User ID=mzdy;Password=TajneHeslo9"));
        QCOMPARE(g.E_Import_DBTabulka->text(), QStringLiteral("ZAMESTNANCI"));
        QCOMPARE((QStringList { g.E_Rozdeleni1->text(), g.E_Rozdeleni2->text(), g.E_Import_KodTypuRProKategorie->text(),
                     g.E_Import_KodTypuRProFunkce->text(), g.E_Import_KodTypuRProCinnosti->text(),
                     g.E_Import_KodTypuRProZpracovatele->text() }),
            (QStringList { "11", "12", "13", "14", "15", "16" }));
        for (QCheckBox* c : { g.CB_ImpOnlyPPomer, g.CB_Import_strediska, g.CB_Import_PersonalniStrediska,
                 g.CB_Import_Kategorie, g.CB_Import_Funkce, g.CB_Import_Cinnosti, g.CB_Import_Zpracovatele,
                 g.CB_Import_Kalendare, g.CB_Import_IDMedia })
            QVERIFY2(c->isChecked(), qPrintable(c->objectName()));
    }

    void fullExportDefinitionReadsBackEqual()
    {
        // The same round for the export: one frame stores, the container is checked by key, and a
        // second frame must show the same ten values.
        Fixture fx;
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        NeedChildContainer(exporty.get(), QStringLiteral("Strava"));
        {
            TNastaveniExportuFrame f(nullptr, &fx.connection);
            f.LoadSettings(exporty.get());
            fillExport(f);
            f.StoreSettings(exporty.get());
        }
        const TGConfigurationContainer* d = ChildContainer(exporty.get(), QStringLiteral("Strava"));
        QVERIFY(d);
        QCOMPARE(d->currentGetString(QStringLiteral("DestFile")), QStringLiteral("/srv/export/strava.txt"));
        // Both lines end with CR LF, the last one too, whatever line breaks the memo uses.
        QCOMPARE(d->currentGetString(QStringLiteral("Format")), QStringLiteral("V?A:%rc%\r\nV?B:%dny%\r\n"));
        QCOMPARE(d->currentGetInteger(QStringLiteral("TypRozdeleni")), 9);
        QCOMPARE(d->currentGetString(QStringLiteral("KodyRozdeleni")), QStringLiteral("10;20"));
        QCOMPARE(d->currentGetInteger(QStringLiteral("PlatnostPP")), 2);
        for (const char* b : { "AppendToDestFile", "AllowExportInOpenPeriod", "ZamestnanciJineFirmy",
                 "JenZvoleneRozdeleni", "VolbaRozdeleniPredExportem" })
            QVERIFY2(d->currentGetBoolean(QLatin1String(b)), b);
        // Five booleans and the five values checked above make 10. The marker of the .nex files,
        // "ExpDoMezd", is not among them: a plain store does not write it.
        QCOMPARE(d->currentCount(), 10);

        TNastaveniExportuFrame g(nullptr, &fx.connection);
        g.LoadSettings(exporty.get());
        QCOMPARE(exportShown(g),
            (QStringList {
                "/srv/export/strava.txt", "1", "1", "V?A:%rc%|V?B:%dny%", "1", "1", "9", "1", "10;20", "2" }));
        // The container holds just the key 9; the text comes from the typRozdeleni table through
        // the connection.
        QCOMPARE(g.DBLCB_Exp_TypRozdeleni->Text(), QStringLiteral("Provoz"));
    }

    void deletingTheShownDefinitionRemovesIt()
    {
        // Deletes the definition on show, first for the import and then for the export, where the
        // question is refused once before it is accepted.
        Fixture fx;
        TGContainerPtr importy = TGConfigurationContainer::Create();
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        // Each definition gets an element, so that what is deleted is not merely an empty child.
        // "A" comes first and is therefore the one shown after loading.
        for (TGConfigurationContainer* c : { importy.get(), exporty.get() })
            for (const char* name : { "A", "B" })
                NeedChildContainer(c, QString::fromLatin1(name))
                    ->currentSetString(QStringLiteral("DestDir"), QStringLiteral("x"), true);
        TNastaveniImportuFrame imp(nullptr, Key);
        imp.LoadSettings(importy.get());
        fx.dialogs->answerMessage(mrYes);
        imp.A_Odstranit->trigger();
        imp.StoreSettings(importy.get());
        // The store after the deletion must not bring "A" back: the frame has moved on to "B", and
        // the controls are written under that name.
        QCOMPARE(elementNames(importy.get()), QStringList { QStringLiteral("B") });
        QCOMPARE(imp.lastLoadedImpSettingName, QStringLiteral("B"));

        TNastaveniExportuFrame exp(nullptr, &fx.connection);
        exp.LoadSettings(exporty.get());
        // The refusal must leave "A" in place; the second question naming "A" again proves that it
        // did.
        fx.dialogs->answerMessage(mrNo);
        exp.A_Odstranit->trigger();
        fx.dialogs->answerMessage(mrYes);
        exp.A_Odstranit->trigger();
        exp.StoreSettings(exporty.get());
        QCOMPARE(elementNames(exporty.get()), QStringList { QStringLiteral("B") });
        // The two frames word the question slightly differently: the import has a blank before the
        // question mark and the export has none.
        QCOMPARE(fx.messageTexts(),
            (QStringList { QStringLiteral("Opravdu si přejete odstranit nastavení importu s názvem: \"A\" ?"),
                QStringLiteral("Opravdu si přejete odstranit nastavení exportu s názvem: \"A\"?"),
                QStringLiteral("Opravdu si přejete odstranit nastavení exportu s názvem: \"A\"?") }));
        // No is the default button of the question.
        QCOMPARE(fx.dialogs->messages.first().defaultResult, mrNo);
    }

    // ---- UlozDefinici

    void divisionTypeCodeThatIsNoNumberRaises()
    {
        // The first division type code is converted strictly: text that is no number raises
        // EConvertError out of UlozDefinici, unlike the four optional type codes, which fall back
        // to their defaults.
        Fixture fx;
        TGContainerPtr importy = TGConfigurationContainer::Create();
        NeedChildContainer(importy.get(), QStringLiteral("Mzdy"))
            ->currentSetInteger(QStringLiteral("Rozdeleni1"), 5, true);
        TNastaveniImportuFrame f(nullptr, Key);
        f.LoadSettings(importy.get());
        f.E_Rozdeleni1->setText(QStringLiteral("x"));
        // A good edit beside the bad one. Its absence from the definition afterwards shows that
        // the code is converted before anything is written.
        f.E_Import_DBTabulka->setText(QStringLiteral("NOVA"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, f.UlozDefinici(QStringLiteral("Mzdy")));
        // Nothing of the refused edit reached the definition.
        const TGConfigurationContainer* d = ChildContainer(f.privateCopy(), QStringLiteral("Mzdy"));
        QCOMPARE(elementNames(d), QStringList { QStringLiteral("Rozdeleni1") });
        QCOMPARE(d->currentGetInteger(QStringLiteral("Rozdeleni1")), 5);
    }

    void typeCodeThatIsNoNumberStoresItsDefault_data()
    {
        // Each row names an edit by its object name, the element it is stored in and the number it
        // shows when nothing is stored.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("defaultValue");
        QTest::newRow("categories") << "E_Import_KodTypuRProKategorie"
                                    << "ImpCategoriesTypeCode" << 3;
        QTest::newRow("functions") << "E_Import_KodTypuRProFunkce"
                                   << "ImpFunctionsTypeCode" << 4;
        QTest::newRow("activities") << "E_Import_KodTypuRProCinnosti"
                                    << "ImpActivitiesTypeCode" << 5;
        QTest::newRow("processors") << "E_Import_KodTypuRProZpracovatele"
                                    << "ImpProcessorTypeCode" << 6;
    }
    void typeCodeThatIsNoNumberStoresItsDefault()
    {
        QFETCH(QString, edit);
        QFETCH(QString, element);
        QFETCH(int, defaultValue);
        Fixture fx;
        TGContainerPtr importy = TGConfigurationContainer::Create();
        // 9 is none of the defaults 3 to 6, so the edit showing 9 proves that the stored value was
        // loaded.
        NeedChildContainer(importy.get(), QStringLiteral("Mzdy"))->currentSetInteger(element, 9, true);
        TNastaveniImportuFrame f(nullptr, Key);
        f.LoadSettings(importy.get());
        QCOMPARE(f.findChild<QLineEdit*>(edit)->text(), QStringLiteral("9"));
        f.findChild<QLineEdit*>(edit)->setText(QStringLiteral("x"));
        f.StoreSettings(importy.get());
        const TGConfigurationContainer* d = ChildContainer(importy.get(), QStringLiteral("Mzdy"));
        // The text "x" turns into the default, and a default is not stored, so the earlier 9 has
        // to disappear instead of staying behind.
        QVERIFY(!d->currentFindElement(element));
        // The fallback -1 is no possible default here; getting it back confirms that the element
        // is missing and not stored with the default's number.
        QCOMPARE(d->currentGetIntegerDefault(element, -1), -1);
        // Showing the definition again replaces the bad text by the default.
        f.ZobrazDefinici(QStringLiteral("Mzdy"));
        QCOMPARE(f.findChild<QLineEdit*>(edit)->text(), QString::number(defaultValue));
    }

    void leavingABadDivisionTypeCodeKeepsTheFocus()
    {
        // Leaving a division type edit with a bad text gives one message and returns the focus to
        // the edit; with a number the focus moves on.
        Fixture fx;
        TNastaveniImportuFrame f(nullptr, Key);
        // Keyboard focus works only in a visible, active window, hence the show and the activation
        // before the first setFocus.
        f.show();
        QApplication::setActiveWindow(&f);
        for (QLineEdit* edit : { f.E_Rozdeleni1, f.E_Rozdeleni2 }) {
            // Emptied for each edit, so that the counts below concern this edit alone.
            fx.dialogs->messages.clear();
            edit->setFocus();
            QCOMPARE(QApplication::focusWidget(), edit);
            edit->setText(QStringLiteral("x"));
            f.E_Import_KodTypuRProFunkce->setFocus();
            // Posted events are delivered before the check, so a focus change that was merely
            // queued counts too.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(fx.messageTexts(),
                QStringList { QStringLiteral("Špatně zadaný kód typu rozdělení. Typ rozdělení musí být číslo!") });
            QCOMPARE(QApplication::focusWidget(), edit);
            // A number leaves without a word.
            edit->setText(QStringLiteral("4"));
            f.E_Import_KodTypuRProFunkce->setFocus();
            QCoreApplication::sendPostedEvents();
            // Still the one message from the bad text: leaving with the number added none.
            QCOMPARE(fx.dialogs->messages.size(), 1);
            QCOMPARE(QApplication::focusWidget(), f.E_Import_KodTypuRProFunkce);
        }
    }

    // ---- create

    void createRefusesEmptyAndExistingNames()
    {
        // The name prompt comes back after an empty or an existing name until it gets a usable one
        // or is cancelled.
        Fixture fx;
        TGContainerPtr importy = TGConfigurationContainer::Create();
        NeedChildContainer(importy.get(), QStringLiteral("Mzdy"))
            ->currentSetInteger(QStringLiteral("Rozdeleni1"), 8, true);
        TNastaveniImportuFrame f(nullptr, Key);
        f.LoadSettings(importy.get());
        // An edit that has not been stored when the new definition is created; it is looked for in
        // "Mzdy" further down.
        f.E_Rozdeleni2->setText(QStringLiteral("21"));
        // Three answers for a single trigger: the empty name and the existing one are refused with
        // a message each, and the third is taken. This is why three dialogs but two messages are
        // expected.
        fx.dialogs->answerText(QString());
        fx.dialogs->answerText(QStringLiteral("Mzdy"));
        fx.dialogs->answerText(QStringLiteral("Nové"));
        f.A_Vytvorit->trigger();
        QCOMPARE(fx.dialogs->dialogs.size(), 3);
        QCOMPARE(fx.messageTexts(),
            (QStringList { QStringLiteral("Název nastavení musí být zadán!"),
                QStringLiteral("Nastavení importu s takovým názvem již existuje!") }));
        QCOMPARE(f.CB_Import->currentText(), QStringLiteral("Nové"));
        QCOMPARE(f.lastLoadedImpSettingName, QStringLiteral("Nové"));
        // The new definition shows the defaults; the shown one was stored first.
        QCOMPARE((QStringList { f.E_Rozdeleni1->text(), f.E_Rozdeleni2->text(), f.E_Import_KodTypuRProKategorie->text(),
                     f.E_Import_KodTypuRProFunkce->text(), f.E_Import_KodTypuRProCinnosti->text(),
                     f.E_Import_KodTypuRProZpracovatele->text() }),
            (QStringList { "1", "2", "3", "4", "5", "6" }));
        QCOMPARE(f.PC_Import->currentWidget(), f.TS_TextoveSoubory);
        // StoreSettings was not called: the creation itself wrote the 21 into the frame's own copy
        // before the controls were reset for the new definition.
        QCOMPARE(
            ChildContainer(f.privateCopy(), QStringLiteral("Mzdy"))->currentGetInteger(QStringLiteral("Rozdeleni2")),
            21);
        QCOMPARE(elementNames(f.privateCopy()), (QStringList { QStringLiteral("Mzdy"), QStringLiteral("Nové") }));

        // The export frame's texts; cancelling creates nothing.
        TNastaveniExportuFrame e(nullptr, &fx.connection);
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        NeedChildContainer(exporty.get(), QStringLiteral("Strava"));
        e.LoadSettings(exporty.get());
        fx.dialogs->messages.clear();
        fx.dialogs->answerText(QStringLiteral("Strava"));
        // The second prompt is cancelled although it holds a usable name; the text of a cancelled
        // prompt must not count.
        fx.dialogs->answerText(QStringLiteral("Jiný"), mrCancel);
        e.A_Vytvorit->trigger();
        QCOMPARE(fx.messageTexts(), QStringList { QStringLiteral("Nastavení exportu s takovým názvem již existuje!") });
        QCOMPARE(elementNames(e.privateCopy()), QStringList { QStringLiteral("Strava") });
    }

    // ---- ZobrazDefinici

    void missingNameGivesTheEmptyState()
    {
        // Asks both frames to show a definition that does not exist. Most controls return to their
        // empty state, but some keep what they show, and the test pins down which ones.
        Fixture fx;
        TNastaveniImportuFrame f(nullptr, Key);
        // Filled first, since a reset of untouched controls would prove nothing.
        fillImport(f);
        f.ZobrazDefinici(QStringLiteral("není"));
        // The name is remembered even though no definition stands behind it.
        QCOMPARE(f.lastLoadedImpSettingName, QStringLiteral("není"));
        QCOMPARE(f.E_Rozdeleni1->text(), QStringLiteral("1"));
        QCOMPARE(f.E_Rozdeleni2->text(), QStringLiteral("2"));
        QCOMPARE(f.CB_Import_Typ->currentIndex(), 0);
        QCOMPARE(f.PC_Import->currentWidget(), f.TS_TextoveSoubory);
        for (QLineEdit* e : { f.E_Import_RetezecSpojeni, f.E_Import_DBTabulka, f.E_AdresarProSynchronizaciSeMzdama })
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        for (QCheckBox* c : { f.CB_Import_Kalendare, f.CB_Import_IDMedia, f.CB_Import_strediska,
                 f.CB_Import_PersonalniStrediska, f.CB_ImpOnlyPPomer })
            QVERIFY2(!c->isChecked(), qPrintable(c->objectName()));
        // The category, function, activity and processor controls keep what they show.
        for (QCheckBox* c :
            { f.CB_Import_Kategorie, f.CB_Import_Funkce, f.CB_Import_Cinnosti, f.CB_Import_Zpracovatele })
            QVERIFY2(c->isChecked(), qPrintable(c->objectName()));
        QCOMPARE((QStringList { f.E_Import_KodTypuRProKategorie->text(), f.E_Import_KodTypuRProFunkce->text(),
                     f.E_Import_KodTypuRProCinnosti->text(), f.E_Import_KodTypuRProZpracovatele->text() }),
            (QStringList { "13", "14", "15", "16" }));

        TNastaveniExportuFrame e(nullptr, &fx.connection);
        fillExport(e);
        // The expected list has the default type 7 in seventh place and the one box that stays
        // checked in eighth; the other values are empty or 0.
        e.ZobrazDefinici(QString());
        // "Volba rozdělení před exportem" keeps its state.
        QCOMPARE(exportShown(e), (QStringList { "", "0", "0", "", "0", "0", "7", "1", "", "0" }));
    }

    // ---- the export enabling rule

    void exportEnablingRule_data()
    {
        // The rows follow a short rule: the type is enabled when "jen" is set, and the codes when
        // "jen" is set and "volba" is not. With the choice made before the export, fixed codes
        // have no use, while the type is still needed.
        QTest::addColumn<bool>("jen");
        QTest::addColumn<bool>("volba");
        QTest::addColumn<bool>("typEnabled");
        QTest::addColumn<bool>("kodyEnabled");
        QTest::newRow("neither") << false << false << false << false;
        QTest::newRow("choice only") << false << true << false << false;
        QTest::newRow("divisions") << true << false << true << true;
        QTest::newRow("divisions chosen before") << true << true << true << false;
    }
    void exportEnablingRule()
    {
        QFETCH(bool, jen);
        QFETCH(bool, volba);
        QFETCH(bool, typEnabled);
        QFETCH(bool, kodyEnabled);
        // Brings the two boxes into the state of the row by clicks, checks what is enabled, then
        // stores and shows the definition again.
        Fixture fx;
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        NeedChildContainer(exporty.get(), QStringLiteral("Strava"));
        TNastaveniExportuFrame f(nullptr, &fx.connection);
        f.LoadSettings(exporty.get());
        // Type and codes are set while their controls may be disabled, so that the store below can
        // show that disabling loses nothing.
        f.DBLCB_Exp_TypRozdeleni->setKeyValue(9);
        f.E_Exp_KodyRozdeleni->setText(QStringLiteral("1;2"));
        // Clicks as the user gives them: the rule runs on each.
        QVERIFY(!f.CB_Exp_VolbaRozdeleniPredExportem->isEnabled());
        // A click on a disabled box does nothing, and the choice box is enabled only while this
        // one is checked. So this box is always checked first and, for the rows without it,
        // unchecked again at the end.
        f.CB_Exp_JenZvoleneRozdeleni->click();
        if (volba)
            f.CB_Exp_VolbaRozdeleniPredExportem->click();
        if (!jen)
            f.CB_Exp_JenZvoleneRozdeleni->click();
        QCOMPARE(f.CB_Exp_JenZvoleneRozdeleni->isChecked(), jen);
        QCOMPARE(f.L_Exp_TypRozdeleni->isEnabled(), typEnabled);
        QCOMPARE(f.DBLCB_Exp_TypRozdeleni->isEnabled(), typEnabled);
        // The choice box follows the same condition as the type, not that of the codes.
        QCOMPARE(f.CB_Exp_VolbaRozdeleniPredExportem->isEnabled(), typEnabled);
        QCOMPARE(f.L_Exp_KodyRozdeleni->isEnabled(), kodyEnabled);
        QCOMPARE(f.E_Exp_KodyRozdeleni->isEnabled(), kodyEnabled);
        // Disabled controls keep and store their values.
        f.StoreSettings(exporty.get());
        const TGConfigurationContainer* d = ChildContainer(exporty.get(), QStringLiteral("Strava"));
        // The fallback 7 differs from the stored 9, so a value that was not written could not
        // pass.
        QCOMPARE(d->currentGetIntegerDefault(QStringLiteral("TypRozdeleni"), 7), 9);
        QCOMPARE(d->currentGetStringDefault(QStringLiteral("KodyRozdeleni"), QString()), QStringLiteral("1;2"));
        // In the row "choice only" the box is checked and disabled at once, and still has to be
        // stored as true.
        QCOMPARE(d->currentGetBooleanDefault(QStringLiteral("VolbaRozdeleniPredExportem"), false), volba);
        // Showing the definition again applies the rule as well.
        f.ZobrazDefinici(QStringLiteral("Strava"));
        QCOMPARE(f.E_Exp_KodyRozdeleni->isEnabled(), kodyEnabled);
        QCOMPARE(f.DBLCB_Exp_TypRozdeleni->isEnabled(), typEnabled);
    }

    // ---- .nex files

    void nexFileSavesAndLoadsBack()
    {
        // Saves the shown export definition to a file, reads the file in a second frame and
        // compares the two definitions.
        Fixture fx;
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        NeedChildContainer(exporty.get(), QStringLiteral("Strava"));
        TNastaveniExportuFrame f(nullptr, &fx.connection);
        f.LoadSettings(exporty.get());
        fillExport(f);
        // Neither "nový" nor "export" exists, so the save has to go through the question and
        // create both levels.
        const QString folder = fx.dir.filePath(QStringLiteral("nový/export"));
        // The two answers serve different requests: the chooser returns the folder, and the
        // message box then agrees to create it.
        fx.dialogs->answerDialog(chooseFolder(folder));
        fx.dialogs->answerMessage(mrYes); // create the folder
        f.A_UlozitDoSouboru->trigger();
        // The file takes its name from the definition, and loading takes the definition's name
        // from the file, so the name itself is not stored inside.
        const QString file = folder + QStringLiteral("/Strava.nex");
        QVERIFY(QFileInfo::exists(file));
        TGContainerPtr saved = TGConfigurationContainer::Create();
        saved->loadFromFile(file);
        // "ExpDoMezd" marks the file as an export definition; loading refuses a file without it.
        QVERIFY(saved->currentGetBoolean(QStringLiteral("ExpDoMezd")));
        QCOMPARE(saved->currentGetString(QStringLiteral("KodyRozdeleni")), QStringLiteral("10;20"));
        // The marker stands in the definition too.
        QVERIFY(
            ChildContainer(f.privateCopy(), QStringLiteral("Strava"))->currentGetBoolean(QStringLiteral("ExpDoMezd")));

        TNastaveniExportuFrame g(nullptr, &fx.connection);
        // The container dies at the end of this statement, so the frame must not hold on to it
        // after LoadSettings.
        g.LoadSettings(TGConfigurationContainer::Create().get());
        fx.dialogs->answerFile(file);
        g.A_NacistZeSouboru->trigger();
        QCOMPARE(g.CB_Export->currentText(), QStringLiteral("Strava"));
        QCOMPARE(exportShown(g),
            (QStringList {
                "/srv/export/strava.txt", "1", "1", "V?A:%rc%|V?B:%dny%", "1", "1", "9", "1", "10;20", "2" }));
        // Compares all elements, the marker included, which the controls would not show.
        QVERIFY(ChildContainer(g.privateCopy(), QStringLiteral("Strava"))
                    ->currentIsEqual(ChildContainer(f.privateCopy(), QStringLiteral("Strava"))));
        QCOMPARE(fx.dialogs->files.last().filter, QStringLiteral("Nastavení exportu (*.nex)"));
    }

    void nexFileWithoutTheMarkerIsRefused()
    {
        // The file is well formed and even holds an element that export definitions use; just the
        // marker is missing, so the refusal can come from nothing else.
        Fixture fx;
        const QString file = fx.dir.filePath(QStringLiteral("Cizí.nex"));
        TGContainerPtr other = TGConfigurationContainer::Create();
        other->currentSetString(QStringLiteral("DestFile"), QStringLiteral("x"), true);
        other->saveToFile(file);
        TNastaveniExportuFrame f(nullptr, &fx.connection);
        f.LoadSettings(TGConfigurationContainer::Create().get());
        fx.dialogs->answerFile(file);
        // The method is called directly and not through the action, because an exception must not
        // travel through Qt's signal delivery.
        try {
            f.A_NacistZeSouboruExecute();
            QFAIL("a file without the marker was taken");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chybný formát souboru! Načtený soubor není nastavením exportu!"));
        }
        // The refused file must not leave a definition behind in the list.
        QCOMPARE(f.CB_Export->count(), 0);
    }

    void nexFileOfAnExistingNameAsksFirst()
    {
        // Loading a file whose name is taken asks before overwriting: No must leave the frame as
        // it was, and Yes must replace the definition.
        Fixture fx;
        const QString file = fx.dir.filePath(QStringLiteral("Strava.nex"));
        TGContainerPtr loaded = TGConfigurationContainer::Create();
        // Without the marker the file would be refused before the question is reached.
        loaded->currentSetBoolean(QStringLiteral("ExpDoMezd"), true, true);
        loaded->currentSetString(QStringLiteral("DestFile"), QStringLiteral("ze souboru"), true);
        loaded->saveToFile(file);
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        NeedChildContainer(exporty.get(), QStringLiteral("Strava"))
            ->currentSetString(QStringLiteral("DestFile"), QStringLiteral("stávající"), true);
        TNastaveniExportuFrame f(nullptr, &fx.connection);
        f.LoadSettings(exporty.get());
        // A deep copy taken as the reference; comparing with it catches a change in any element,
        // not just in the file name on show.
        const TGContainerPtr before = f.privateCopy()->clone();
        fx.dialogs->answerFile(file);
        fx.dialogs->answerMessage(mrNo);
        f.A_NacistZeSouboru->trigger();
        QCOMPARE(fx.messageTexts(),
            QStringList { QStringLiteral(
                "Nastavení exportu s názvem: \"Strava\" již existuje.\nPřejete si stávající nastavení přepsat?") });
        // No is the default answer, so a hasty Enter does not overwrite.
        QCOMPARE(fx.dialogs->messages.first().defaultResult, mrNo);
        QVERIFY(f.privateCopy()->currentIsEqual(before.get()));
        QCOMPARE(f.E_Export_CilovySoubor->text(), QStringLiteral("stávající"));

        fx.dialogs->answerFile(file);
        fx.dialogs->answerMessage(mrYes);
        f.A_NacistZeSouboru->trigger();
        QCOMPARE(f.E_Export_CilovySoubor->text(), QStringLiteral("ze souboru"));
        // The definition was replaced, not added a second time under the same name.
        QCOMPARE(elementNames(f.privateCopy()), QStringList { QStringLiteral("Strava") });
    }

    void savingWithoutANameRaises()
    {
        // Nothing was loaded, so no definition is shown and there is no name to make a file name
        // from.
        Fixture fx;
        TNastaveniExportuFrame f(nullptr, &fx.connection);
        f.LoadSettings(TGConfigurationContainer::Create().get());
        try {
            f.A_UlozitDoSouboruExecute();
            QFAIL("saved without a name");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Nastavení exportu musí být uloženo pod názvem!"));
        }
        // The error comes before the folder chooser is opened, so the user is not asked for a
        // folder in vain.
        QVERIFY(fx.dialogs->dialogs.isEmpty());
    }

    void loadingANexFileStoresTheShownEditsFirst()
    {
        // Loading a file switches the frame to the new definition. Edits in the one shown before
        // would be lost with the switch, so they have to be written to the frame's copy first.
        Fixture fx;
        const QString file = fx.dir.filePath(QStringLiteral("Nový.nex"));
        TGContainerPtr loaded = TGConfigurationContainer::Create();
        // The marker alone makes a valid file; the other values then show their defaults.
        loaded->currentSetBoolean(QStringLiteral("ExpDoMezd"), true, true);
        loaded->saveToFile(file);
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        NeedChildContainer(exporty.get(), QStringLiteral("Strava"));
        TNastaveniExportuFrame f(nullptr, &fx.connection);
        f.LoadSettings(exporty.get());
        // Left unstored on purpose: no StoreSettings follows in this test.
        f.E_Export_CilovySoubor->setText(QStringLiteral("upravený.txt"));
        fx.dialogs->answerFile(file);
        f.A_NacistZeSouboru->trigger();
        QCOMPARE(f.CB_Export->currentText(), QStringLiteral("Nový"));
        QCOMPARE(
            ChildContainer(f.privateCopy(), QStringLiteral("Strava"))->currentGetString(QStringLiteral("DestFile")),
            QStringLiteral("upravený.txt"));
    }

    // ---- the old .imp conversion

    void oldImpLines_data()
    {
        // The old format has five words to a line: a name, a code and three flags. The name goes
        // behind "V?", the code follows the fixed fields, and each flag decides over one of the
        // last three fields: "1" writes 0, and anything else writes the placeholder for hours,
        // days or calendar days.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("converted");
        const QString fixed = QStringLiteral(":%rc%;%osobniCislo%;%datumNastupu%;%mesic%;");
        // The flags 1, 0, 1 give "0;%dny%;0": only the middle field keeps its placeholder.
        QTest::newRow("example") << "MZDA 101 1 0 1"
                                 << QStringLiteral("V?MZDA") + fixed
                + QStringLiteral("101;%PopisCasoveSlozkyMzdy%;0;%dny%;0");
        // Blanks and semicolons both separate words, and a run of them counts as one separator, so
        // the words are MZDA, 101, 0, 1, 0.
        QTest::newRow("semicolons and runs") << "  MZDA;;101 ; 0;1;0  "
                                             << QStringLiteral("V?MZDA") + fixed
                + QStringLiteral("101;%PopisCasoveSlozkyMzdy%;%hodiny%;0;%kalendarniDny%");
        // A missing word counts as empty: the code field stays blank, and the absent flags leave
        // all three placeholders.
        QTest::newRow("missing words") << "A"
                                       << QStringLiteral("V?A") + fixed
                + QStringLiteral(";%PopisCasoveSlozkyMzdy%;%hodiny%;%dny%;%kalendarniDny%");
        // The flag is compared as text, not as a number, so "01" does not count although its value
        // is 1.
        QTest::newRow("only 1 is a one") << "A B 01 11 true"
                                         << QStringLiteral("V?A") + fixed
                + QStringLiteral("B;%PopisCasoveSlozkyMzdy%;%hodiny%;%dny%;%kalendarniDny%");
        // The sixth and seventh words are ignored; the three flags before them are all 1.
        QTest::newRow("words past five") << "A B 1 1 1 1 X"
                                         << QStringLiteral("V?A") + fixed
                + QStringLiteral("B;%PopisCasoveSlozkyMzdy%;0;0;0");
        // A line without words gives an empty text, not a format line with empty fields.
        QTest::newRow("blank") << " \t " << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void oldImpLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, converted);
        QCOMPARE(ConvertOldHolvaImpLine(line), converted);
    }

    void oldImpFileInCodePage1250()
    {
        // Converts a whole file, first by calling the function and then through the editor's
        // action. The accented name in the third expected line comes out right only if the bytes
        // are decoded with the proper code page.
        Fixture fx;
        const QString fixture = QStringLiteral(REFEKTA_TEST_DATA "/holva_cp1250.imp");
        const QString fixed = QStringLiteral(":%rc%;%osobniCislo%;%datumNastupu%;%mesic%;");
        const QStringList expected {
            QStringLiteral("V?MZDA") + fixed + QStringLiteral("101;%PopisCasoveSlozkyMzdy%;0;%dny%;0"),
            QStringLiteral("V?PRIPL") + fixed
                + QStringLiteral("205;%PopisCasoveSlozkyMzdy%;%hodiny%;0;%kalendarniDny%"),
            QStringLiteral("V?Příplatek") + fixed
                + QStringLiteral("3;%PopisCasoveSlozkyMzdy%;%hodiny%;%dny%;%kalendarniDny%"),
        };
        QFile file(fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The function is given the raw bytes, so the decoding is its own task and not the
        // caller's.
        QCOMPARE(ConvertOldHolvaImp(file.readAll()), expected);

        // Through the editor's action: the memo's lines are replaced; a
        // cancelled choice changes nothing.
        TGContainerPtr state = TGConfigurationContainer::Create();
        TForm_DefiniceFormatuExportu form(nullptr, state.get());
        form.setLines({ QStringLiteral("stará") });
        // No file has been queued for this first trigger, which stands for the cancelled choice.
        form.A_Import_OLDHOLVA_IMP->trigger();
        QCOMPARE(form.lines(), QStringList { QStringLiteral("stará") });
        fx.dialogs->answerFile(fixture);
        form.A_Import_OLDHOLVA_IMP->trigger();
        QCOMPARE(form.lines(), expected);
        QCOMPARE(fx.dialogs->files.first().filter, QStringLiteral("Původní nastavení exportu (*.imp)"));
    }

    void editingTheFormatTakesTheLinesOnOK()
    {
        // Opens the format editor twice from the frame, cancelled the first time and accepted the
        // second; only the accepted lines may reach the memo.
        Fixture fx;
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        NeedChildContainer(exporty.get(), QStringLiteral("Strava"))
            ->currentSetString(QStringLiteral("Format"), QStringLiteral("V?A\r\n"), true);
        TGContainerPtr state = TGConfigurationContainer::Create();
        TNastaveniExportuFrame f(nullptr, &fx.connection);
        f.formatEditorState = state.get();
        f.LoadSettings(exporty.get());
        QStringList seen;
        // Both answers change the lines in the same way and differ just in their result, so the
        // result alone decides what the frame takes.
        for (int result : { int(mrCancel), int(mrOk) })
            fx.dialogs->answerDialog([&seen, result](QDialog* d) {
                auto* form = qobject_cast<TForm_DefiniceFormatuExportu*>(d);
                seen << form->lines();
                form->setLines({ QStringLiteral("V?B"), QStringLiteral("V?C") });
                return result;
            });
        f.A_Editovat->trigger();
        QCOMPARE(f.formatLines(), QStringList { QStringLiteral("V?A") });
        f.A_Editovat->trigger();
        QCOMPARE(f.formatLines(), (QStringList { QStringLiteral("V?B"), QStringLiteral("V?C") }));
        // The second opening offers the old line again: what was typed into the cancelled editor
        // is not carried over.
        QCOMPARE(seen, (QStringList { QStringLiteral("V?A"), QStringLiteral("V?A") }));
        f.StoreSettings(exporty.get());
        QCOMPARE(ChildContainer(exporty.get(), QStringLiteral("Strava"))->currentGetString(QStringLiteral("Format")),
            QStringLiteral("V?B\r\nV?C\r\n"));
    }

    // ---- the choice dialogs

    void importChoice()
    {
        // The import choice returns true only for an accepted choice of an existing import; in the
        // other cases it returns false and empties the name.
        Fixture fx;
        TGContainerPtr state = TGConfigurationContainer::Create();
        TGContainerPtr importy = TGConfigurationContainer::Create();
        // A text from before the call, to show that a failed choice clears it instead of leaving
        // an old name for the caller to use.
        QString name = QStringLiteral("před");
        // The dialog is accepted, but the container is empty: with nothing to choose, OK must not
        // count as a choice.
        fx.dialogs->answerDialog([](QDialog*) { return int(mrOk); });
        QVERIFY(!TVyberImportuForm::Execute(nullptr, state.get(), importy.get(), nullptr, {}, name));
        QVERIFY(name.isEmpty());

        // Added in reverse order. The dialog is expected to sort them, so "Mzdy A" is current at
        // the start and row 1 is "Mzdy B".
        for (const char* n : { "Mzdy B", "Mzdy A" })
            NeedChildContainer(importy.get(), QString::fromUtf8(n));
        QString first, title;
        fx.dialogs->answerDialog([&first, &title](QDialog* d) {
            auto* form = qobject_cast<TVyberImportuForm*>(d);
            first = form->LB_Imports->currentItem()->text();
            title = form->windowTitle();
            form->LB_Imports->setCurrentRow(1);
            return int(mrOk);
        });
        QVERIFY(TVyberImportuForm::Execute(nullptr, state.get(), importy.get(), nullptr, {}, name));
        QCOMPARE(first, QStringLiteral("Mzdy A"));
        QCOMPARE(title, QStringLiteral("Výběr importu"));
        QCOMPARE(name, QStringLiteral("Mzdy B"));
        // A cancel clears the name that the successful choice has just set.
        fx.dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        QVERIFY(!TVyberImportuForm::Execute(nullptr, state.get(), importy.get(), nullptr, {}, name));
        QVERIFY(name.isEmpty());
    }

    void exportChoice()
    {
        // The export choice allows several names, all of them checked at the start, and returns
        // the checked ones joined by semicolons.
        Fixture fx;
        TGContainerPtr state = TGConfigurationContainer::Create();
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        for (const char* n : { "C", "A", "B" })
            NeedChildContainer(exporty.get(), QString::fromLatin1(n));
        QStringList checkedAtStart;
        bool stayedOpen = false;
        // The answer plays a whole session on the form: uncheck all and press OK, which must be
        // refused, then check all, take one out and press OK again.
        fx.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TVyberExportuForm*>(d);
            checkedAtStart = form->checkedNames();
            form->A_ZrusitVyber->trigger();
            form->A_OK->trigger();
            // A result still at 0 means that OK with nothing checked gave its message and did not
            // close the form.
            stayedOpen = form->result() == 0;
            form->A_VybratVse->trigger();
            // The list is sorted, so item 1 is "B" and the joined result becomes "A;C".
            form->CLB_Exports->item(1)->setCheckState(Qt::Unchecked);
            form->A_OK->trigger();
            // The result set by the form's own OK is passed on, so the call succeeds only if that
            // action really accepted.
            return form->result();
        });
        QString names;
        QVERIFY(TVyberExportuForm::Execute(nullptr, state.get(), exporty.get(), names));
        QCOMPARE(checkedAtStart, (QStringList { "A", "B", "C" }));
        QVERIFY(stayedOpen);
        QCOMPARE(fx.messageTexts(), QStringList { QStringLiteral("Není vybrán žádný export!") });
        QCOMPARE(names, QStringLiteral("A;C"));

        fx.dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        QVERIFY(!TVyberExportuForm::Execute(nullptr, state.get(), exporty.get(), names));
        QVERIFY(names.isEmpty());
    }

    void choiceDialogShortcuts()
    {
        // The forms are only constructed, not run, so no scripted service is needed.
        TGContainerPtr state = TGConfigurationContainer::Create();
        TVyberExportuForm e(nullptr, state.get());
        QCOMPARE(e.A_VybratVse->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
        // OK carries a list of shortcuts, so the test looks for the key in the list instead of
        // comparing a single one.
        QVERIFY(e.A_OK->shortcuts().contains(QKeySequence(Qt::Key_F12)));
        QCOMPARE(e.A_Storno->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(e.HelpContext, 54200);
        QVERIFY(e.windowFlags().testFlag(Qt::Tool));
        TVyberImportuForm i(nullptr, state.get());
        QVERIFY(i.A_OK->shortcuts().contains(QKeySequence(Qt::Key_Return)));
        QCOMPARE(i.HelpContext, 54200);
    }

    void choiceDialogsKeepTheirPlacement()
    {
        // Both choice dialogs take their size from the "WindowState" child of the state container
        // and write it back when they close. The same steps run once for each dialog with a fresh
        // state.
        Fixture fx;
        TGContainerPtr exporty = TGConfigurationContainer::Create();
        NeedChildContainer(exporty.get(), QStringLiteral("A"));
        for (bool imports : { true, false }) {
            TGContainerPtr state = TGConfigurationContainer::Create();
            TGConfigurationContainer* ws = NeedChildContainer(state.get(), QStringLiteral("WindowState"));
            for (const auto& [item, value] : { std::pair { "Left", 40 }, std::pair { "Top", 50 },
                     std::pair { "Width", 420 }, std::pair { "Height", 333 } })
                ws->currentSetInteger(QLatin1String(item), value, true);
            QSize shown;
            // The form is shown inside the answer so that the stored placement is applied; the
            // size is noted, and the form is then resized as a user would do it.
            fx.dialogs->answerDialog([&shown](QDialog* d) {
                d->show();
                shown = d->size();
                d->resize(380, 290);
                return int(mrCancel);
            });
            QString out;
            if (imports)
                TVyberImportuForm::Execute(nullptr, state.get(), exporty.get(), nullptr, {}, out);
            else
                TVyberExportuForm::Execute(nullptr, state.get(), exporty.get(), out);
            QCOMPARE(shown, QSize(420, 333));
            // The new size is kept although the dialog was cancelled, and it appears in the same
            // child container that held the old one.
            QCOMPARE(ws->currentGetInteger(QStringLiteral("Width")), 380);
            QCOMPARE(ws->currentGetInteger(QStringLiteral("Height")), 290);
        }
    }

    // ---- "ConnectionString"

    void connectionStringIsStoredEncrypted()
    {
        // The connection string holds a password, so neither the element nor the saved bytes of
        // the whole container may show it, while the right key still gives the text back.
        Fixture fx;
        const QString plain = QStringLiteral("Provider=Firebird;User ID=mzdy;Password=TajneHeslo9");
        TGContainerPtr global = TGConfigurationContainer::Create();
        // The definition lies under "Importy" as in the real global settings, because the reader
        // at the end looks for it there.
        TGConfigurationContainer* importy = NeedChildContainer(global.get(), QStringLiteral("Importy"));
        NeedChildContainer(importy, QStringLiteral("Mzdy"));
        {
            TNastaveniImportuFrame f(nullptr, Key);
            f.LoadSettings(importy);
            f.E_Import_RetezecSpojeni->setText(plain);
            f.StoreSettings(importy);
        }
        const TGConfigurationContainer* d = ChildContainer(importy, QStringLiteral("Mzdy"));
        const QString stored = d->currentGetString(QStringLiteral("ConnectionString"));
        QVERIFY(IsEncryptedSecret(stored));
        QVERIFY(!stored.contains(QStringLiteral("TajneHeslo9")));
        const QByteArray bytes = global->saveToBytes();
        // The saved form may hold text in 8-bit or 16-bit characters, so the password is searched
        // for both ways: 11 characters of two bytes each make the 22 below.
        QVERIFY(!bytes.contains("TajneHeslo9"));
        QVERIFY(!bytes.contains(QByteArray(reinterpret_cast<const char*>(QStringLiteral("TajneHeslo9").utf16()), 22)));
        QCOMPARE(PayrollConnectionString::read(*d, Key), plain);
        // A wrong key raises instead of returning a garbled connection string.
        QVERIFY_THROWS_EXCEPTION(ESecretCipherError, PayrollConnectionString::read(*d, QStringLiteral("jiný klíč")));

        // As the payroll agent reads it: through the global settings reader.
        TDBPublicBlobVariables::DBStoreCCF(
            &fx.connection, App, QStringLiteral("GlobalApplicationSettings"), global.get(), QString());
        // The reader takes the settings from the database by application and variable name, so
        // this path also covers the container's way through the stored BLOB.
        TGlobalSettingsReader reader(&fx.connection, App);
        const TGConfigurationContainer* read = ChildContainer(reader.importyCCF(), QStringLiteral("Mzdy"));
        QVERIFY(read);
        QCOMPARE(PayrollConnectionString::read(*read, Key), plain);
    }

    void legacyPlainConnectionStringIsRead()
    {
        // Definitions may hold the connection string as plain text; it is read unchanged, and the
        // next store replaces it by the encrypted form.
        Fixture fx;
        TGContainerPtr importy = TGConfigurationContainer::Create();
        NeedChildContainer(importy.get(), QStringLiteral("Mzdy"))
            ->currentSetString(
                QStringLiteral("ConnectionString"), QStringLiteral("Provider=SQLite;Data Source=a"), true);
        // The text does not have the encrypted form, so the key plays no part in reading it.
        QCOMPARE(PayrollConnectionString::read(*ChildContainer(importy.get(), QStringLiteral("Mzdy")), Key),
            QStringLiteral("Provider=SQLite;Data Source=a"));
        TNastaveniImportuFrame f(nullptr, Key);
        f.LoadSettings(importy.get());
        QCOMPARE(f.E_Import_RetezecSpojeni->text(), QStringLiteral("Provider=SQLite;Data Source=a"));
        // The next store writes it in the encrypted form; an empty text removes it.
        f.StoreSettings(importy.get());
        const TGConfigurationContainer* d = ChildContainer(importy.get(), QStringLiteral("Mzdy"));
        QVERIFY(IsEncryptedSecret(d->currentGetString(QStringLiteral("ConnectionString"))));
        // An empty connection string is removed and not encrypted, so no element is left that
        // would have to be decrypted.
        f.E_Import_RetezecSpojeni->clear();
        f.StoreSettings(importy.get());
        QVERIFY(!ChildContainer(importy.get(), QStringLiteral("Mzdy"))
                     ->currentFindElement(QStringLiteral("ConnectionString")));
    }

    void connectionStringDialogReplacesTheText()
    {
        // The buttons beside the connection string and the folder open their dialogs over the text
        // in the edit; no definition has to be loaded for that.
        Fixture fx;
        TNastaveniImportuFrame f(nullptr, Key);
        f.E_Import_RetezecSpojeni->setText(QStringLiteral("stará"));
        QString offered;
        // Two answers for two clicks: the first is cancelled and must leave the edit alone, the
        // second is accepted and replaces the text.
        for (int result : { int(mrCancel), int(mrOk) })
            fx.dialogs->answerDialog([&offered, result](QDialog* d) {
                auto* dialog = qobject_cast<TConnectionStringDialogForm*>(d);
                offered = dialog->connectionString();
                dialog->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=nova"));
                return result;
            });
        f.B_RetezecSpojeni->click();
        QCOMPARE(f.E_Import_RetezecSpojeni->text(), QStringLiteral("stará"));
        f.B_RetezecSpojeni->click();
        // Overwritten at each opening, so this is the text offered the second time: still the old
        // one, as the cancelled edit was not kept.
        QCOMPARE(offered, QStringLiteral("stará"));
        QCOMPARE(f.E_Import_RetezecSpojeni->text(), QStringLiteral("Provider=SQLite;Data Source=nova"));

        // The folder chooser replaces the folder.
        fx.dialogs->answerDialog(chooseFolder(fx.dir.path()));
        // The chosen folder exists already, so no question about creating it has to be answered.
        f.B_Adresar->click();
        QCOMPARE(f.E_AdresarProSynchronizaciSeMzdama->text(), fx.dir.path());
        // The import type switches the page at once.
        f.CB_Import_Typ->setCurrentIndex(1);
        // The handler is called directly, so the check does not depend on which signal of the
        // combo box leads to it.
        f.CB_Import_TypChange();
        QCOMPARE(f.PC_Import->currentWidget(), f.TS_DBTabulka);
    }
};

// Supplies main() with an application object, which the widgets need. The test class is declared
// in a source file, so its moc output has to be included below.
QTEST_MAIN(TestPayrollDefs)
#include "tst_payroll_defs.moc"
