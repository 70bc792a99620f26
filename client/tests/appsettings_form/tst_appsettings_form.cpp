/*
 * Drives the settings dialog and its two smaller companions on an SQLite database, checking what
 * they show, what OK and Cancel leave in storage, and what happens when a save fails. A Fixture
 * sets up the process-wide ids and class registry, the database and the client's module, in that
 * order; open() then shows a form on the module's settings object and select() brings up a page by
 * its number. The reread functions load new settings objects, so a check sees what was stored and
 * not what the form or the module holds in memory. The table from bindings() pairs a control with
 * its setting and its scope, and one test runs all of its rows through save and reload. Answers to
 * prompts and modal dialogs are queued on the fixture's dialogs object before the action that asks
 * for them.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "client/RefektaProgram.h"
#include "client/core/ADSettings.h"
#include "client/core/SecurityKeys.h"
#include "client/mainDM.h"
#include "client/mainWin.h"
#include "client/settings/FM_NastaveniExportu.h"
#include "client/settings/FM_NastaveniImportuPP.h"
#include "client/settings/FM_Nastaveni_VyberSloupcu.h"
#include "client/settings/F_NastaveniAplikace.h"
#include "client/settings/F_NastaveniRozdeleniPP.h"
#include "client/settings/F_NastaveniTouchscreenu.h"
#include "client/settings/RefektaSettings.h"

#include "frame/ClassRegistry.h"
#include "frame/VelADMod.h"
#include "platform/ui/DBCtrls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <functional>

using namespace dbapptest;

namespace {

// The same id stands as a literal in StructureText and in the SYS_RPT rows below. Changing it here
// alone would separate the module from its structure and its reports.
const QString Refekta = QStringLiteral("REFEKTA");

// The tables the settings pages list from, in the canteen program's
// structure (the attendance table is the other application's).
const QString StructureText = QStringLiteral(R"x(
ApplicationID = "REFEKTA"
ApplicationTitle = "Refekta"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  Terminal {
    Title = "Terminál" Number = 1
    Fields [
      Kod { Type = "VARCHAR(10)" Title = "Kód" Primary = true Required = true }
      Popis { Type = "VARCHAR(40)" Title = "Popis" }
      KodUrceni { Type = "SMALLINT" Title = "Určení" }
    ]
  }
  VydejniMisto {
    Title = "Výdejní místo" Number = 2
    Fields [
      Kod { Type = "VARCHAR(10)" Title = "Kód" Primary = true Required = true }
      Popis { Type = "VARCHAR(40)" Title = "Popis" }
    ]
  }
  TypRozdeleni {
    Title = "Typ rozdělení" Number = 3
    Fields [
      Kod { Type = "INTEGER" Title = "Kód" Primary = true Required = true }
      Popis { Type = "VARCHAR(40)" Title = "Popis" }
    ]
  }
  Touchscreen {
    Title = "Touchscreen" Number = 4
    Fields [
      KodTerminalu { Type = "VARCHAR(10)" Title = "Kód terminálu" Primary = true Required = true }
      Nastaveni { Type = "BLOB(0,0)" Title = "Nastavení" }
    ]
  }
  TypCasoveSlozkyMzdy {
    Title = "Typ časové složky" Number = 5
    Fields [
      Kod { Type = "VARCHAR(10)" Title = "Kód" Primary = true Required = true }
      Popis { Type = "VARCHAR(40)" Title = "Popis" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// The real main data module with one override: it takes its structure class from the fixture's
// FakeStructure.
class TestMainModule : public TMainDataModule {
public:
    // Overridden because Create() in the fixture builds a whole module, and this is where that
    // module learns which structure to work with.
    TDBStructureClass getDBStructureClass() override { return DBStructureClassOf<FakeStructure>(); }
};

// The canteen program's folder and database with a few terminals,
// dispensing points, division types, time components and reports; the
// client's module started on it.
class Fixture : public dmtest::Fixture {
public:
    // Steps run from global to local: process-wide ids and registry first, then the structure
    // text, then the database file, and last the module, which is created on all of them. A
    // failing QVERIFY in here returns from the constructor, leaving module null.
    Fixture()
    {
        TAbstractDataModule::setApplicationID(Refekta);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        // The registry is shared by the whole process, so it is emptied before the frame's classes
        // go in. One test adds the client's classes on top, and they must not reach the next
        // fixture.
        FrameClassRegistry().clear();
        registerFrameClasses(FrameClassRegistry());
        // Static, so the folder lasts until the process ends and all fixtures of one run share the
        // template. The first fixture builds and fills a database and saves it there; later ones
        // copy the file instead of repeating the restructure.
        static QTemporaryDir templates;
        const QString copy = templates.filePath(QStringLiteral("template.sqlite"));
        writeStructureText(StructureText);
        // The file's existence is the only mark that the template is ready. It is written after
        // the structure and the rows are in place, so a fixture that returns early at the QVERIFY
        // leaves no half-built template behind.
        if (!QFileInfo::exists(copy)) {
            {
                // The connection lives in its own block, so it and the structure object using it
                // are gone before the rows are inserted and the file is copied.
                TADOConnection c;
                c.setConnectionString(sqliteText(databasePath()));
                c.Open();
                TDBStructure s(&c, Refekta);
                QVERIFY(s.restructureDatabase(&c, QString(), 1, true, true, false));
                c.Close();
            }
            // The rows are chosen so that lists must filter. Of the three terminals, page 2010 is
            // expected to offer two, T1 and T2 with KodUrceni 3 and 4 but not T9 with 1. Of the
            // two reports, only the one with GPublic 1 is expected. The counts and positions in
            // the tests rest on these rows, so a row added here shifts them.
            for (const char* sql : {
                     "INSERT INTO Terminal (Kod, Popis, KodUrceni) VALUES ('T1', 'Jídelna', 3)",
                     "INSERT INTO Terminal (Kod, Popis, KodUrceni) VALUES ('T2', 'Výdej', 4)",
                     "INSERT INTO Terminal (Kod, Popis, KodUrceni) VALUES ('T9', 'Docházka', 1)",
                     "INSERT INTO VydejniMisto (Kod, Popis) VALUES ('V1', 'Hlavní výdej')",
                     "INSERT INTO VydejniMisto (Kod, Popis) VALUES ('V2', 'Bufet')",
                     "INSERT INTO TypRozdeleni (Kod, Popis) VALUES (1, 'Středisko')",
                     "INSERT INTO TypRozdeleni (Kod, Popis) VALUES (7, 'Kategorie')",
                     "INSERT INTO TypRozdeleni (Kod, Popis) VALUES (9, 'Provoz')",
                     "INSERT INTO TypRozdeleni (Kod, Popis) VALUES (11, 'Role')",
                     "INSERT INTO TypCasoveSlozkyMzdy (Kod, Popis) VALUES ('990', 'Obědy')",
                     "INSERT INTO TypCasoveSlozkyMzdy (Kod, Popis) VALUES ('994', 'Dotace')",
                     "INSERT INTO SYS_RPT (applicationID, UserName, ReportName, BrowserClassName, GSystem, GPublic, "
                     "GModified) VALUES ('REFEKTA', '¤', 'Potvrzení platby', 'TCSB_PohybNaUctu', 0, 1, 0)",
                     "INSERT INTO SYS_RPT (applicationID, UserName, ReportName, BrowserClassName, GSystem, GPublic, "
                     "GModified) VALUES ('REFEKTA', '¤', 'Soukromá', 'TCSB_PohybNaUctu', 0, 0, 0)",
                 })
                execute(QString::fromUtf8(sql));
            // Taken after the inserts, so that a copied database starts with the same rows as this
            // first one.
            QFile::copy(databasePath(), copy);
        } else {
            // QFile::copy() does not overwrite an existing file; without the removal it would fail
            // and leave whatever database was there.
            QFile::remove(databasePath());
            QFile::copy(copy, databasePath());
        }
        // The module is created after this call because it works on the database selected here.
        useDatabase();
        module = TAbstractDataModule::Create<TestMainModule>();
    }
    ~Fixture()
    {
        // The module goes first, while the program type and the registered classes it was started
        // with still stand. Then both are reset, as they would otherwise carry over into the next
        // test.
        module.reset();
        TVelAbstractDataModule::SetTypeOfProgram(0);
        FrameClassRegistry().clear();
    }

    // A SYS_DDEF row with this id is all it takes for the form to treat the attendance application
    // as installed. The tests call this before they open a form.
    void installKorva() { execute(QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES ('KORVA')")); }

    // A form shown on the module's settings.
    std::unique_ptr<TNastaveniAplikaceForm> open(TRefektaApplicationSettings* s = nullptr)
    {
        // The form is handed a plain pointer and works on that very object, so settings passed in
        // by a caller must outlive the form. With no argument it edits the module's own settings,
        // and OK changes those in memory as well as in storage.
        auto form = std::make_unique<TNastaveniAplikaceForm>(nullptr, s ? s : module->settings.get());
        form->show();
        return form;
    }
    // Making a node current is what opens its page. On the first visit this also opens the lookup
    // queries of the page, so tests that read or set a lookup box select its page first.
    static void select(TNastaveniAplikaceForm& form, int state) { form.TV->setCurrentItem(form.nodeOf(state)); }

    // Settings objects that read one scope only, as another program would.
    std::unique_ptr<TRefektaApplicationSettings> reread(const QString& scope)
    {
        // Just the named scope is loaded and the rest stays at its defaults, so a value saved in
        // the wrong scope is not found. The scope "directory" matches no branch and gives an
        // object with nothing loaded; the directory rows of bindings() ignore it and read the
        // other argument.
        auto s = std::make_unique<TRefektaApplicationSettings>();
        if (scope == QLatin1String("local"))
            s->loadLocalSettings();
        else if (scope == QLatin1String("global"))
            s->loadGlobalSettings();
        else if (scope == QLatin1String("user"))
            s->getCurrentUserSettings();
        return s;
    }
    std::unique_ptr<TRefektaApplicationSettings> rereadAll()
    {
        // Used where a form is to show all three scopes at once. A form opened on a single-scope
        // object would show defaults for the other two.
        auto s = std::make_unique<TRefektaApplicationSettings>();
        s->loadLocalSettings();
        s->loadGlobalSettings();
        s->getCurrentUserSettings();
        return s;
    }
    std::unique_ptr<TActiveDirectorySettings> rereadDirectory()
    {
        // The directory settings are a separate object, read over the module's connection and not
        // through one of the load functions above. The tests make this load fail or succeed by
        // renaming a table on that same connection.
        auto ad = std::make_unique<TActiveDirectorySettings>(DefaultDirectoryPasswordKey());
        ad->LoadSettings(module->Connection.get());
        return ad;
    }
    QStringList errorTexts() const
    {
        // Counts from the start of the fixture, since messages are never cleared here. Tests
        // therefore compare running totals, such as 1 after the first failed save and 2 after the
        // second. Questions and warnings are left out.
        QStringList out;
        for (const TMessageRequest& m : dialogs->messages)
            if (m.type == TMsgDlgType::mtError)
                out << m.text;
        return out;
    }

    // Owned here, yet reset by hand in the destructor, because its end has to come before the
    // global resets there.
    std::unique_ptr<TestMainModule> module;
};

QString b(bool v)
{
    // Gives ticks a text form, so that the expected, the shown and the stored value of a row can
    // all be compared as strings whatever the control is.
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// One control of the form: what a user sets, how the form shows it and how
// its scope keeps it.
struct Binding {
    // Only a label for failure messages; no control is looked up by it. E_UzivPoleOsob9, for
    // instance, stands for element 8 of an array.
    const char* control;
    // Passed to Fixture::reread(), so the spelling has to match its branches.
    const char* scope; // user, local, global, directory
    // Has to differ from what a new form shows. Otherwise the row would pass even if the control
    // were never saved.
    QString expected;
    // Gets the fixture too, because some controls are set through an action that asks for a name
    // or a file, and the answer is queued there.
    std::function<void(TNastaveniAplikaceForm&, Fixture&)> set;
    std::function<QString(TNastaveniAplikaceForm&)> shown;
    // Takes both kinds of settings object and reads from one of them, which lets all rows share
    // one signature.
    std::function<QString(const TRefektaApplicationSettings&, const TActiveDirectorySettings&)> stored;
};

// Builds the table from four helpers for the common control types and from written-out rows for
// the rest. Helpers take pointers to members, so a row names the box and the getter once and works
// on any form or settings object. In the written-out rows the boxes count from 0 and the getter
// from 1: E_UzivPoleOsob[8] pairs with getTitulekUzivPoleOsoby(9).
QList<Binding> bindings()
{
    using F = TNastaveniAplikaceForm;
    using S = TRefektaApplicationSettings;
    using A = TActiveDirectorySettings;
    // Rows that pass false are for boxes a new form shows ticked; rows that pass true are for
    // unticked ones. If a default changes, the value in its row has to be turned round.
    auto check = [](const char* name, const char* scope, bool value, QCheckBox* F::*box, bool (S::*get)() const) {
        return Binding { name, scope, b(value), [box, value](F& f, Fixture&) { (f.*box)->setChecked(value); },
            [box](F& f) { return b((f.*box)->isChecked()); }, [get](const S& s, const A&) { return b((s.*get)()); } };
    };
    // QSpinBox::setValue() silently clamps to the box's range. A row therefore also checks the
    // range: with a maximum of 99999 the value 100000 would come back as 99999, and with a minimum
    // of 0 the value -8 would come back as 0.
    auto spin = [](const char* name, const char* scope, int value, QSpinBox* F::*box, int (S::*get)() const) {
        return Binding { name, scope, QString::number(value),
            [box, value](F& f, Fixture&) { (f.*box)->setValue(value); },
            [box](F& f) { return QString::number((f.*box)->value()); },
            [get](const S& s, const A&) { return QString::number((s.*get)()); } };
    };
    // A lookup box is compared by its key, not by the text it displays. The pages holding these
    // boxes must have been visited so that their lists are open.
    auto lookup = [](const char* name, const char* scope, const char* key, TDBLookupComboBox* F::*box,
                      QString (S::*get)() const) {
        // Decoded as UTF-8 because some keys hold Czech letters. The lambdas capture the QString
        // by value, as they run long after this helper has returned.
        const QString k = QString::fromUtf8(key);
        return Binding { name, scope, k, [box, k](F& f, Fixture&) { (f.*box)->setKeyValue(k); },
            [box](F& f) { return (f.*box)->KeyValue().toString(); },
            [get](const S& s, const A&) { return (s.*get)(); } };
    };
    // For text fields of the directory page. The scope is fixed and the getter belongs to the
    // directory object.
    auto edit = [](const char* name, const char* value, QLineEdit* F::*e, QString (A::*get)() const) {
        const QString v = QString::fromUtf8(value);
        return Binding { name, "directory", v, [e, v](F& f, Fixture&) { (f.*e)->setText(v); },
            [e](F& f) { return (f.*e)->text(); }, [get](const S&, const A& a) { return (a.*get)(); } };
    };
    return {
        check("CheckBoxPotvrzovatDotaz", "user", false, &F::CheckBoxPotvrzovatDotaz, &S::PotvrzovatPresunMeziSeznamy),
        Binding { "CB_PrepsatPolozkuCeleJidlo", "user", QStringLiteral("2"),
            [](F& f, Fixture&) { f.CB_PrepsatPolozkuCeleJidlo->setCurrentIndex(2); },
            [](F& f) { return QString::number(f.CB_PrepsatPolozkuCeleJidlo->currentIndex()); },
            [](const S& s, const A&) { return QString::number(s.PrepsatPolozkuCeleJidlo()); } },
        lookup("DBLCB_TerminalProNacteniKoduIDMedia", "local", "T2", &F::DBLCB_TerminalProNacteniKoduIDMedia,
            &S::kodTerminaluProNacitaniKoduIDMedia),
        check("CB_PouzitKodMedia2", "local", true, &F::CB_PouzitKodMedia2, &S::pouzivatProNacitaniKodMedia2),
        lookup("DBLCB_VydejniMisto", "local", "V2", &F::DBLCB_VydejniMisto, &S::VydejniMisto),
        check("CB_KontrolovatDuplicituOsobnichCisel", "global", false, &F::CB_KontrolovatDuplicituOsobnichCisel,
            &S::KontrolovatDuplicituOsobnichCisel),
        check(
            "CB_UkoncovatRozdeleniDlePP", "global", false, &F::CB_UkoncovatRozdeleniDlePP, &S::UkoncovatRozdeleniDlePP),
        check("CB_UkoncovatKalendarDlePP", "global", false, &F::CB_UkoncovatKalendarDlePP, &S::UkoncovatKalendarDlePP),
        check("CB_UkoncovatIDMediumDlePP", "global", false, &F::CB_UkoncovatIDMediumDlePP, &S::UkoncovatIDMediumDlePP),
        Binding { "NastaveniImportuFrame", "global", QStringLiteral("Mzdy|/srv/mzdy"),
            [](F& f, Fixture& fx) {
                // Queued first, because the action asks for the new entry's name while it is being
                // triggered.
                fx.dialogs->answerText(QStringLiteral("Mzdy"));
                f.NastaveniImportuFrame->A_Vytvorit->trigger();
                // Set after the entry has been created and is the current one, so the folder is
                // kept under "Mzdy".
                f.NastaveniImportuFrame->E_AdresarProSynchronizaciSeMzdama->setText(QStringLiteral("/srv/mzdy"));
            },
            [](F& f) {
                // Joins the entry's name and its folder, so one comparison covers both:
                // "Mzdy|/srv/mzdy".
                return f.NastaveniImportuFrame->CB_Import->currentText() + QLatin1Char('|')
                    + f.NastaveniImportuFrame->E_AdresarProSynchronizaciSeMzdama->text();
            },
            [](const S& s, const A&) {
                // Looks the entry up by name among the stored ones. If it was not saved, the
                // result is an empty string, which fails the comparison instead of dereferencing
                // null.
                const TGConfigurationContainer* d = ChildContainer(s.importyCCF(), QStringLiteral("Mzdy"));
                return d ? QStringLiteral("Mzdy|") + d->currentGetStringDefault(QStringLiteral("DestDir"), QString())
                         : QString();
            } },
        Binding { "NastaveniExportuFrame", "global", QStringLiteral("Strava|/srv/strava.txt"),
            [](F& f, Fixture& fx) {
                // Works as in the import row: the name is answered before the action runs, and the
                // file is filled in once the entry exists.
                fx.dialogs->answerText(QStringLiteral("Strava"));
                f.NastaveniExportuFrame->A_Vytvorit->trigger();
                f.NastaveniExportuFrame->E_Export_CilovySoubor->setText(QStringLiteral("/srv/strava.txt"));
            },
            [](F& f) {
                return f.NastaveniExportuFrame->CB_Export->currentText() + QLatin1Char('|')
                    + f.NastaveniExportuFrame->E_Export_CilovySoubor->text();
            },
            [](const S& s, const A&) {
                // The same lookup as for imports, but in the export container and with the key
                // DestFile.
                const TGConfigurationContainer* d = ChildContainer(s.exportyCCF(), QStringLiteral("Strava"));
                return d ? QStringLiteral("Strava|") + d->currentGetStringDefault(QStringLiteral("DestFile"), QString())
                         : QString();
            } },
        check("CB_PovolitZamestnanciViceIDMedii", "global", true, &F::CB_PovolitZamestnanciViceIDMedii,
            &S::povolitZamestnanciViceIDMedii),
        check("CB_Pouzivat2KodyIDMedia", "global", true, &F::CB_Pouzivat2KodyIDMedia, &S::pouzivat2KodyIDMedia),
        check("CB_importovatDotaceZKORVA", "global", true, &F::CB_importovatDotaceZKORVA, &S::importovatDotaceZKORVA),
        lookup("DBLCB_casovaSlozkaProImportDotace", "global", "990", &F::DBLCB_casovaSlozkaProImportDotace,
            &S::casovaSlozkaProImportDotace),
        Binding { "E_UzivPoleOsob1", "global", QStringLiteral("Oddělení"),
            [](F& f, Fixture&) { f.E_UzivPoleOsob[0]->setText(QStringLiteral("Oddělení")); },
            [](F& f) { return f.E_UzivPoleOsob[0]->text(); },
            [](const S& s, const A&) { return s.getTitulekUzivPoleOsoby(1); } },
        Binding { "E_UzivPoleOsob9", "global", QStringLiteral("Směna"),
            [](F& f, Fixture&) { f.E_UzivPoleOsob[8]->setText(QStringLiteral("Směna")); },
            [](F& f) { return f.E_UzivPoleOsob[8]->text(); },
            [](const S& s, const A&) { return s.getTitulekUzivPoleOsoby(9); } },
        Binding { "PP_CLB_TypyRozdeleni", "global", QStringLiteral("1;9"),
            [](F& f, Fixture&) {
                // The list is by code: 1, 7, 9, 11.
                f.PP_CLB_TypyRozdeleni->item(0)->setCheckState(Qt::Checked);
                // Items 0 and 2 are the codes 1 and 9, hence the expected "1;9". Leaving out 7
                // between them shows that ticks are collected and not a range.
                f.PP_CLB_TypyRozdeleni->item(2)->setCheckState(Qt::Checked);
            },
            [](F& f) { return TNastaveniRozdeleniPPFormular::VratNastaveniRozdeleni(f.PP_CLB_TypyRozdeleni); },
            [](const S& s, const A&) { return s.TypyRozdeleniProPracovniPomery(); } },
        check("CB_PoruseniPravidelPriManualu", "global", false, &F::CB_PoruseniPravidelPriManualu,
            &S::PovolitPoruseniPravidelManual),
        // Beyond the usual bounds of a spin edit.
        spin("SE_InactivityTime_TouchScreen", "global", 100000, &F::SE_InactivityTime_TouchScreen,
            &S::inactivityTime_TouchScreen),
        Binding { "CB_TypVyskyRadku_TouchScreen", "global", QStringLiteral("3"),
            [](F& f, Fixture&) { f.CB_TypVyskyRadku_TouchScreen->setCurrentIndex(3); },
            [](F& f) { return QString::number(f.CB_TypVyskyRadku_TouchScreen->currentIndex()); },
            [](const S& s, const A&) { return QString::number(s.typVyskyRadku_TouchScreen()); } },
        spin(
            "E_DobaCekaniNaPotvrzeni", "local", -8, &F::E_DobaCekaniNaPotvrzeni, &S::DobaCekaniNaPotvrzeni_TouchScreen),
        check("CB_PotvrzeniObjednavky_Touchscreen", "global", true, &F::CB_PotvrzeniObjednavky_Touchscreen,
            &S::PotvrzeniObjednavkyKartou_TouchScreen),
        spin("SE_ReloadDriver_Touchscreen", "local", 12, &F::SE_ReloadDriver_Touchscreen,
            &S::TouchscreenReloadDriverTime),
        check("CB_PotvrzeniDruheObjednavky", "global", true, &F::CB_PotvrzeniDruheObjednavky,
            &S::PotvrzeniDruheObjednavky_TouchScreen),
        check("CB_Touch_CelaObrazovka", "global", true, &F::CB_Touch_CelaObrazovka, &S::ZpravyFullscreen_TouchScreen),
        check("CB_Touch_ProvestVyuctovani", "global", false, &F::CB_Touch_ProvestVyuctovani,
            &S::TouchScreenProvestVyuctovani),
        Binding { "I_Touchscreen", "global", QStringLiteral("5x4"),
            [](F& f, Fixture& fx) {
                // Width and height differ, so that a mix-up of the two would show as 4x5.
                QImage image(5, 4, QImage::Format_RGB32);
                image.fill(Qt::blue);
                const QString file = fx.dir.filePath(QStringLiteral("pozadi.png"));
                // In a lambda QVERIFY returns from the lambda alone. The test goes on after a
                // failure here, though it is already marked as failed.
                QVERIFY(image.save(file, "PNG"));
                // The action asks for a file while it runs, so the path has to be waiting for it.
                fx.dialogs->answerFile(file);
                f.A_NacistObrazek->trigger();
            },
            [](F& f) { return QStringLiteral("%1x%2").arg(f.obrazek.width()).arg(f.obrazek.height()); },
            [](const S& s, const A&) {
                // Reads the picture back through the settings, so the stored bytes must still
                // decode as an image and not merely be present.
                TPicture p;
                s.NactiObrazekProTouchscreen(&p);
                return QStringLiteral("%1x%2").arg(p.width()).arg(p.height());
            } },
        check("CB_PovolitDochazku", "global", true, &F::CB_PovolitDochazku, &S::TouchScreenPovolitDochazku),
        Binding { "Frame_Nastaveni_DenniVysledky", "global", QStringLiteral("Obědy:#H_990"),
            [](F& f, Fixture&) {
                // The frame turns its list into one string, with the text and the code joined by a
                // colon: "Obědy" and "#H_990" give "Obědy:#H_990".
                f.Frame_Nastaveni_DenniVysledky->VlozPolozkuDoListView(
                    QStringLiteral("Obědy"), QStringLiteral("#H_990"), true);
            },
            [](F& f) { return f.Frame_Nastaveni_DenniVysledky->VytvorRetezecZListView(); },
            [](const S& s, const A&) { return s.TouchscreenDenniVysledky(); } },
        lookup("DBLCB_SestavaProPotvrzeniPlatby", "global", "Potvrzení platby", &F::DBLCB_SestavaProPotvrzeniPlatby,
            &S::SestavaProPotvrzeniPlatby),
        check("CB_Burza", "global", true, &F::CB_Burza, &S::BurzaPovolena),
        edit("E_AD_NazevDomeny", "firma.cz", &F::E_AD_NazevDomeny, &A::NazevDomeny),
        edit("E_AD_KontejnerNovychUzivatelu", "OU=Lide,DC=firma,DC=cz", &F::E_AD_KontejnerNovychUzivatelu,
            &A::KontejnerNovychUzivatelu),
        edit("E_AD_ImplicitniHesloUzivatele", "Start123", &F::E_AD_ImplicitniHesloUzivatele,
            &A::ImplicitniHesloUzivatele),
        Binding { "CB_PristupDoADPresDanehoUzivatele", "directory", QStringLiteral("true"),
            [](F& f, Fixture&) { f.CB_PristupDoADPresDanehoUzivatele->click(); },
            [](F& f) { return b(f.CB_PristupDoADPresDanehoUzivatele->isChecked()); },
            [](const S&, const A& a) { return b(a.PristupDoADPresDanehoUzivatele()); } },
        edit("E_AD_NazevUzivateleDomeny", "spravce", &F::E_AD_NazevUzivateleDomeny, &A::NazevUzivateleDomeny),
        edit("E_AD_HesloUzivateleDomeny", "Tajne9", &F::E_AD_HesloUzivateleDomeny, &A::HesloUzivateleDomeny),
        Binding { "DBLCB_AD_TypRozdeleniProRoleAD", "directory", QStringLiteral("9"),
            [](F& f, Fixture&) {
                // The first visit to this page replaces the box's list source, so the key is set
                // afterwards, on the list the user would pick from. This is why the calling test
                // does not visit 3300 beforehand.
                Fixture::select(f, 3300);
                // Set as a number, since the code column is an integer; both readers turn it into
                // the text "9".
                f.DBLCB_AD_TypRozdeleniProRoleAD->setKeyValue(9);
            },
            [](F& f) { return f.DBLCB_AD_TypRozdeleniProRoleAD->KeyValue().toString(); },
            [](const S&, const A& a) { return QString::number(a.TypRozdeleniProRoleAD()); } },
    };
}

} // namespace

// Each test builds its own fixture and so starts from the template's rows. The exception is
// pagesOfTheTree(), which keeps one fixture and one form across its data rows.
class TestAppSettingsForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- bindings

    void everyControlReadsBackFromItsScope()
    {
        Fixture fx;
        // Needed before the form opens. Without it the attendance page is replaced by a notice and
        // the box behind CB_PovolitDochazku does not follow the stored value.
        fx.installKorva();
        const QList<Binding> table = bindings();
        {
            auto form = fx.open();
            // Opens the lookup lists of terminals, dispensing points, time components and reports,
            // so that the rows can set their keys. Page 3300 is left to the row that needs it.
            for (int state : { 2010, 3018, 3160 })
                Fixture::select(*form, state);
            for (const Binding& row : table) {
                // Guards the table itself: a row whose value is already shown would prove nothing
                // about saving.
                QVERIFY2(row.shown(*form) != row.expected, row.control);
                row.set(*form, fx);
            }
            // All rows are set before this single OK, so controls that overwrite each other's
            // settings are caught too.
            form->A_OK->trigger();
            QCOMPARE(form->result(), int(mrOk));
            QVERIFY(!form->isVisible());
        }
        QVERIFY(fx.errorTexts().isEmpty());
        // Loaded once, as it is the same for all rows. The other scopes are loaded anew for each
        // row.
        const auto ad = fx.rereadDirectory();
        for (const Binding& row : table) {
            const auto scoped = fx.reread(QString::fromLatin1(row.scope));
            // The control's name is added to both sides, so it cannot affect the result but
            // appears in the failure text.
            QCOMPARE(row.stored(*scoped, *ad) + QStringLiteral(" (") + QLatin1String(row.control) + QLatin1Char(')'),
                row.expected + QStringLiteral(" (") + QLatin1String(row.control) + QLatin1Char(')'));
        }
        // A new form on what another program reads shows the same.
        const auto all = fx.rereadAll();
        // The object behind the pointer is declared before the form and is therefore destroyed
        // after it, as the form keeps using it.
        auto again = fx.open(all.get());
        // This time 3300 is visited as well, because nothing sets that page's box here and it has
        // to show the stored key by itself.
        for (int state : { 2010, 3018, 3160, 3300 })
            Fixture::select(*again, state);
        for (const Binding& row : table)
            QCOMPARE(row.shown(*again) + QLatin1Char(' ') + QLatin1String(row.control),
                row.expected + QLatin1Char(' ') + QLatin1String(row.control));
    }

    // A stored row height that the combo box has no entry for is shown as no selection. Cancel
    // must leave it alone, while OK writes the index as it stands, so 7 becomes -1.
    void rowHeightOutsideTheList()
    {
        Fixture fx;
        TRefektaApplicationSettings& s = *fx.module->settings;
        s.settypVyskyRadku_TouchScreen(7);
        // Stored as well as set, so that the number is in the database before OK replaces it
        // there.
        s.storeGlobalSettings();
        {
            auto form = fx.open();
            QCOMPARE(form->CB_TypVyskyRadku_TouchScreen->currentIndex(), -1);
            form->A_Cancel->trigger();
            QCOMPARE(form->result(), int(mrCancel));
        }
        // Showing the form was enough to turn 7 into "nothing selected" on screen; this proves
        // that it did not also change the settings.
        QCOMPARE(s.typVyskyRadku_TouchScreen(), 7);
        {
            auto form = fx.open();
            QCOMPARE(form->CB_TypVyskyRadku_TouchScreen->currentIndex(), -1);
            form->A_OK->trigger();
            QCOMPARE(form->result(), int(mrOk));
        }
        // Read from storage, not from the module's object, so the -1 is known to have been
        // written.
        QCOMPARE(fx.reread(QStringLiteral("global"))->typVyskyRadku_TouchScreen(), -1);
    }

    void cancelledFormChangesNothing()
    {
        Fixture fx;
        TRefektaApplicationSettings& s = *fx.module->settings;
        // Snapshots of the whole containers catch a change to any key, not just to the two boxes
        // ticked below. One of those boxes belongs to the global scope and one to the local scope.
        const QByteArray global = s.FGlobalSettingsCCF->saveToBytes();
        const QByteArray local = s.FLocalSettingsCCF->saveToBytes();
        auto form = fx.open();
        form->CB_Burza->setChecked(true);
        form->CB_PouzitKodMedia2->setChecked(true);
        form->A_Cancel->trigger();
        QCOMPARE(s.FGlobalSettingsCCF->saveToBytes(), global);
        QCOMPARE(s.FLocalSettingsCCF->saveToBytes(), local);
        // The bytes above are the settings in memory; this looks at the stored ones.
        QVERIFY(!fx.reread(QStringLiteral("global"))->BurzaPovolena());
    }

    void noReportChosenStoresAnEmptyName()
    {
        Fixture fx;
        fx.module->settings->setSestavaProPotvrzeniPlatby(QStringLiteral("Potvrzení platby"));
        fx.module->settings->storeGlobalSettings();
        auto form = fx.open();
        // The report list opens on the first visit to this page, and it must be open before its
        // rows can be counted.
        Fixture::select(*form, 3160);
        QCOMPARE(form->DBLCB_SestavaProPotvrzeniPlatby->KeyValue().toString(), QStringLiteral("Potvrzení platby"));
        // Only the public report of the account movements is offered.
        QCOMPARE(form->DBLCB_SestavaProPotvrzeniPlatby->ListCount(), 1);
        // An invalid QVariant means that no row is chosen. It has to be stored as an empty name,
        // so that the earlier report does not survive.
        form->DBLCB_SestavaProPotvrzeniPlatby->setKeyValue(QVariant());
        form->A_OK->trigger();
        QCOMPARE(form->result(), int(mrOk));
        QCOMPARE(fx.reread(QStringLiteral("global"))->SestavaProPotvrzeniPlatby(), QString());
    }

    // ---- division types

    void divisionTypesTicked_data()
    {
        // Each row is matched against the codes 1, 12, A and a. In "2;1a" neither part equals a
        // code, though 2 occurs in 12 and 1 begins 1a, so nothing may be ticked. Empty parts
        // between separators are skipped.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("whole words") << "12;a" << QStringList { "12", "a" };
        QTest::newRow("runs of separators") << ";;12;;;a;" << QStringList { "12", "a" };
        QTest::newRow("no part of a word") << "2;1a" << QStringList {};
        QTest::newRow("letter case") << "A" << QStringList { "A" };
        QTest::newRow("nothing") << "" << QStringList {};
    }
    void divisionTypesTicked()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, ticked);
        Fixture fx;
        // Codes as text, so that letter case counts.
        fx.module->Connection->Execute(QStringLiteral("DELETE FROM TypRozdeleni"));
        // The template's table has an integer code column, which could not hold "A" and "a". It is
        // replaced in this fixture's own database, so other tests are not touched.
        fx.module->Connection->Execute(QStringLiteral("DROP TABLE TypRozdeleni"));
        fx.module->Connection->Execute(
            QStringLiteral("CREATE TABLE TypRozdeleni (Kod VARCHAR(10), Popis VARCHAR(40))"));
        // Bound as text parameters, so 1 and 12 are stored as strings like the two letters.
        for (const char* kod : { "1", "12", "A", "a" })
            fx.module->Connection->Execute(
                QStringLiteral("INSERT INTO TypRozdeleni (Kod, Popis) VALUES (?, 'x')"), { QString::fromLatin1(kod) });
        QListWidget list;
        // Filling works on any list widget and needs no dialog, which lets the settings page and
        // the dialog share it.
        TNastaveniRozdeleniPPFormular::NaplnListBox(&list, chosen);
        QStringList texts, checked;
        for (int i = 0; i < list.count(); ++i) {
            texts << list.item(i)->text();
            // Takes the part before the first blank, which is the code: "12 - x" gives "12".
            if (list.item(i)->checkState() == Qt::Checked)
                checked << list.item(i)->text().section(QLatin1Char(' '), 0, 0);
        }
        // Text order puts 1 before 12 and the capital letter before the small one. The ticked
        // codes are collected in this order too.
        QCOMPARE(texts, (QStringList { "1 - x", "12 - x", "A - x", "a - x" }));
        QCOMPARE(checked, ticked);
    }

    // The code is what stands before the first blank or dash: "12 - x" and "12-x" both give 12,
    // and "1 2 - x" gives 1. Codes are joined in list order without sorting, so 9 before 3 stays
    // "9;3".
    void divisionTypesJoined_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaced dash") << QStringList { "12 - x" } << "12";
        QTest::newRow("plain dash") << QStringList { "12-x" } << "12";
        QTest::newRow("cut at a blank") << QStringList { "1 2 - x" } << "1";
        QTest::newRow("list order") << QStringList { "9 - b", "3 - a" } << "9;3";
        QTest::newRow("nothing ticked") << QStringList {} << "";
    }
    void divisionTypesJoined()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, expected);
        QListWidget list;
        // Present in every row, so a result with 7 in it means that unticked items were taken as
        // well. The list owns the item because it is passed as the parent.
        auto* unticked = new QListWidgetItem(QStringLiteral("7 - nezvolený"), &list);
        unticked->setCheckState(Qt::Unchecked);
        // The parent argument both appends the item to the list and hands over its ownership, so
        // nothing has to be deleted here.
        for (const QString& text : items)
            (new QListWidgetItem(text, &list))->setCheckState(Qt::Checked);
        QCOMPARE(TNastaveniRozdeleniPPFormular::VratNastaveniRozdeleni(&list), expected);
    }

    void divisionTypesDialog()
    {
        Fixture fx;
        QString result;
        // The callback stands in for the user and runs when the dialog would wait for input; the
        // int it returns is the dialog's result. It cannot use QVERIFY, which returns without a
        // value, so it answers mrCancel when something is wrong and the check after the call
        // fails.
        fx.dialogs->answerDialog([](QDialog* d) {
            auto* form = qobject_cast<TNastaveniRozdeleniPPFormular*>(d);
            if (!form)
                return int(mrCancel);
            form->show();
            // 1, 7, 9, 11: 7 was chosen; 11 is added.
            if (form->CLB_TypyRozdeleni->count() != 4 || form->CLB_TypyRozdeleni->item(1)->checkState() != Qt::Checked)
                return int(mrCancel);
            // Item 3 is the code 11. Together with 7, ticked from the text passed in, this gives
            // "7;11".
            form->CLB_TypyRozdeleni->item(3)->setCheckState(Qt::Checked);
            form->B_OK->click();
            return form->result();
        });
        // Returns true when the dialog was confirmed, and only then is the result expected to be
        // rewritten.
        QVERIFY(TNastaveniRozdeleniPPFormular::NastaveniSkupin(nullptr, QStringLiteral("7"), result));
        QCOMPARE(result, QStringLiteral("7;11"));
        fx.dialogs->answerDialog([](QDialog* d) {
            auto* form = qobject_cast<TNastaveniRozdeleniPPFormular*>(d);
            form->show();
            // This tick would make the text "1;7;11" if it were taken over. Storno has to drop it
            // and leave the caller's string as it was.
            form->CLB_TypyRozdeleni->item(0)->setCheckState(Qt::Checked);
            form->B_Storno->click();
            return form->result();
        });
        QVERIFY(!TNastaveniRozdeleniPPFormular::NastaveniSkupin(nullptr, QStringLiteral("7;11"), result));
        QCOMPARE(result, QStringLiteral("7;11"));
    }

    // ---- attendance

    void withoutKorvaTheAttendanceIsOff()
    {
        Fixture fx;
        // The setting is on to begin with, so the unticked box below can only come from the
        // missing application and not from a default.
        fx.module->settings->setTouchScreenPovolitDochazku(true);
        fx.module->settings->storeGlobalSettings();
        auto form = fx.open();
        Fixture::select(*form, 3155);
        // The node stays in the tree, but it leads to a sheet with a notice instead of the
        // attendance options.
        QCOMPARE(form->PC->currentWidget(), form->TS_DochazkaNeni);
        QCOMPARE(form->L_DochazkaNeni->text(),
            QStringLiteral("Tato funkce je přístupná jen když je nainstalována i aplikace Korva!"));
        QCOMPARE(form->L_Nadpis->text(), QStringLiteral("Korva"));
        QVERIFY(!form->CB_PovolitDochazku->isChecked());
        form->A_OK->trigger();
        QCOMPARE(form->result(), int(mrOk));
        // OK saves what the form shows. The unticked box thus overwrites the stored true, although
        // the user never saw it.
        QVERIFY(!fx.reread(QStringLiteral("global"))->TouchScreenPovolitDochazku());
    }

    void withKorvaTheAttendanceFollowsTheBox()
    {
        Fixture fx;
        fx.installKorva();
        fx.module->settings->setTouchScreenPovolitDochazku(true);
        // The order matters. The first round stores true, so the second again opens with the box
        // ticked, as checked in both; with false first, the next round would open unticked.
        for (bool ticked : { true, false }) {
            auto form = fx.open();
            Fixture::select(*form, 3155);
            QCOMPARE(form->PC->currentWidget(), form->TS_Dochazka);
            QCOMPARE(form->L_Nadpis->text(), QStringLiteral("Touchscreen - zobrazení docházky"));
            // With the application installed the page has its own help number. In the tree test,
            // without it, the same node has none.
            QCOMPARE(form->HelpContext, 11350);
            QVERIFY(form->CB_PovolitDochazku->isChecked());
            // The frame's editing is off for this page.
            QVERIFY(form->Frame_Nastaveni_DenniVysledky->CB_PovolitEditaci->isHidden());
            form->CB_PovolitDochazku->setChecked(ticked);
            form->A_OK->trigger();
            QCOMPARE(fx.reread(QStringLiteral("global"))->TouchScreenPovolitDochazku(), ticked);
        }
    }

    // ---- directory page

    void directoryAccountFollowsTheBox()
    {
        Fixture fx;
        auto form = fx.open();
        Fixture::select(*form, 3300);
        // Reads label and edit of the account name, then label and edit of the password, so the
        // four are compared in one go and must switch together.
        auto enabled = [&] {
            return QList<bool> { form->L_AD_NazevUzivateleDomeny->isEnabled(),
                form->E_AD_NazevUzivateleDomeny->isEnabled(), form->L_AD_HesloUzivateleDomeny->isEnabled(),
                form->E_AD_HesloUzivateleDomeny->isEnabled() };
        };
        QCOMPARE(enabled(), QList<bool>(4, false));
        // click() also emits clicked(), as a user's mouse would, while setChecked() emits just the
        // toggling signals.
        form->CB_PristupDoADPresDanehoUzivatele->click();
        QCOMPARE(enabled(), QList<bool>(4, true));
        form->CB_PristupDoADPresDanehoUzivatele->click();
        QCOMPARE(enabled(), QList<bool>(4, false));
        QCOMPARE(form->E_AD_HesloUzivateleDomeny->echoMode(), QLineEdit::Password);
        QCOMPARE(form->E_AD_ImplicitniHesloUzivatele->echoMode(), QLineEdit::Password);
        // The third click leaves the box ticked, and this is the state that OK stores.
        form->CB_PristupDoADPresDanehoUzivatele->click();
        form->A_OK->trigger();
        // A stored tick enables the account at load.
        auto again = fx.open();
        // No page is selected on this form, so the enabled fields have to come from loading and
        // not from a visit to the directory page.
        QVERIFY(again->CB_PristupDoADPresDanehoUzivatele->isChecked());
        QVERIFY(again->E_AD_NazevUzivateleDomeny->isEnabled());
        QVERIFY(again->E_AD_HesloUzivateleDomeny->isEnabled());
    }

    // Breaks the directory save by renaming the table it needs. The form must report each failure,
    // stay open with its values, and close once a save goes through or the user cancels.
    void failingDirectorySaveKeepsTheFormOpen()
    {
        Fixture fx;
        TADOConnection& c = *fx.module->Connection;
        {
            auto form = fx.open();
            // Renamed after the form has opened, so that loading still works and the failure comes
            // from saving alone.
            c.Execute(QStringLiteral("ALTER TABLE SYS_BVAR_GLOBAL RENAME TO SYS_BVAR_GLOBAL_X"));
            form->CB_Burza->setChecked(true);
            form->E_AD_NazevDomeny->setText(QStringLiteral("firma.cz"));
            form->A_OK->trigger();
            QCOMPARE(fx.errorTexts().size(), 1);
            QVERIFY(form->isVisible());
            // Still 0, neither mrOk nor mrCancel, as the dialog has not been finished.
            QCOMPARE(form->result(), 0);
            // The scopes are not saved as one unit: the global part is stored although the
            // directory part failed.
            QVERIFY(fx.reread(QStringLiteral("global"))->BurzaPovolena());
            // A second failure shows again; Storno leaves.
            form->A_OK->trigger();
            QCOMPARE(fx.errorTexts().size(), 2);
            QVERIFY(form->isVisible());
            form->A_Cancel->trigger();
            QVERIFY(!form->isVisible());
            QCOMPARE(form->result(), int(mrCancel));
        }
        {
            // The table is put back for opening the second form, taken away for its first OK and
            // put back again for its second. The same form must therefore recover from the failure
            // with the values it still holds.
            c.Execute(QStringLiteral("ALTER TABLE SYS_BVAR_GLOBAL_X RENAME TO SYS_BVAR_GLOBAL"));
            auto form = fx.open();
            c.Execute(QStringLiteral("ALTER TABLE SYS_BVAR_GLOBAL RENAME TO SYS_BVAR_GLOBAL_X"));
            form->E_AD_NazevDomeny->setText(QStringLiteral("firma.cz"));
            form->A_OK->trigger();
            QCOMPARE(fx.errorTexts().size(), 3);
            QVERIFY(form->isVisible());
            c.Execute(QStringLiteral("ALTER TABLE SYS_BVAR_GLOBAL_X RENAME TO SYS_BVAR_GLOBAL"));
            form->A_OK->trigger();
            // Still three, so the successful save added no message to those of the earlier
            // attempts.
            QCOMPARE(fx.errorTexts().size(), 3);
            QVERIFY(!form->isVisible());
            QCOMPARE(form->result(), int(mrOk));
        }
        QCOMPARE(fx.rereadDirectory()->NazevDomeny(), QStringLiteral("firma.cz"));
    }

    // The counterpart of the failing directory save: here the local part fails, and the global and
    // directory parts must be stored all the same.
    void unwritableLocalFileKeepsTheFormOpen()
    {
        Fixture fx;
        auto form = fx.open();
        // The program's folder of local settings is taken by a regular file.
        const QString folder = fx.dir.filePath(QStringLiteral("common/REFEKTA"));
        // A folder of that name would let the save succeed, so it is removed first. mkpath() makes
        // sure its parent exists; then a plain file takes the name, and no settings file can be
        // created beneath it.
        QDir(folder).removeRecursively();
        QDir().mkpath(fx.dir.filePath(QStringLiteral("common")));
        fx.writeText(QStringLiteral("common/REFEKTA"), "a regular file");
        // One change for each place of storage: local, global and directory. The checks at the end
        // can then tell which of them got through.
        form->CB_PouzitKodMedia2->setChecked(true);
        form->CB_Burza->setChecked(true);
        form->E_AD_NazevDomeny->setText(QStringLiteral("firma.cz"));
        form->A_OK->trigger();
        QCOMPARE(fx.errorTexts().size(), 1);
        QVERIFY(fx.errorTexts().first().contains(QStringLiteral("místního nastavení aplikace")));
        QVERIFY(form->isVisible());
        QVERIFY(fx.reread(QStringLiteral("global"))->BurzaPovolena());
        QCOMPARE(fx.rereadDirectory()->NazevDomeny(), QStringLiteral("firma.cz"));
    }

    // A value the form refuses is treated differently from a failed write: it is found before
    // anything is saved, so no part is stored, not even the valid changes.
    void refusedDivisionCodeStoresNothing()
    {
        Fixture fx;
        TRefektaApplicationSettings& s = *fx.module->settings;
        auto form = fx.open();
        Fixture::select(*form, 3012);
        // The import entry has to exist before a division code can be typed into it, and creating
        // it asks for a name.
        fx.dialogs->answerText(QStringLiteral("Mzdy"));
        form->NastaveniImportuFrame->A_Vytvorit->trigger();
        form->NastaveniImportuFrame->E_Rozdeleni1->setText(QStringLiteral("x1"));
        form->CB_Burza->setChecked(true);
        form->E_AD_NazevDomeny->setText(QStringLiteral("firma.cz"));
        // Taken after the import entry has been created and edited, so any difference comes from
        // the OK below.
        const QByteArray before = s.FGlobalSettingsCCF->saveToBytes();
        // The count so far is remembered, because creating the entry may already have left
        // messages. The check asks for at least one more, whatever its type.
        const int messages = int(fx.dialogs->messages.size());
        form->A_OK->trigger();
        QVERIFY(fx.dialogs->messages.size() > messages);
        QVERIFY(form->isVisible());
        QCOMPARE(form->result(), 0);
        // The import entry's edits and the ticked box must not have reached the settings in memory
        // either.
        QCOMPARE(s.FGlobalSettingsCCF->saveToBytes(), before);
        QVERIFY(!fx.reread(QStringLiteral("global"))->BurzaPovolena());
        QCOMPARE(fx.rereadDirectory()->NazevDomeny(), QString());
        // Once the code is a number OK goes through.
        form->NastaveniImportuFrame->E_Rozdeleni1->setText(QStringLiteral("21"));
        form->A_OK->trigger();
        QCOMPARE(form->result(), int(mrOk));
        QVERIFY(fx.reread(QStringLiteral("global"))->BurzaPovolena());
    }

    // ---- picture

    void failingPictureLoadIsShownAndTheRestLoads()
    {
        Fixture fx;
        TRefektaApplicationSettings& s = *fx.module->settings;
        // The bytes begin with the letters PNG but do not decode as an image. They are put into
        // the module's object in memory, which is the one the form loads from, so nothing has to
        // be stored first.
        s.FGlobalSettingsCCF->currentSetBinaryObject(
            QStringLiteral("ObrazekTouchscreen"), QByteArray("PNGnot a picture"), true);
        // Something else for the form to load, which shows that the failing picture did not stop
        // the rest.
        s.setBurzaPovolena(true);
        auto form = fx.open();
        QCOMPARE(fx.errorTexts().size(), 1);
        QVERIFY(fx.errorTexts().first().startsWith(QStringLiteral("Chyba při načítání obrázku pro touchscreen:\n")));
        QVERIFY(form->obrazek.isEmpty());
        QVERIFY(form->CB_Burza->isChecked());
    }

    void clearingThePictureAsksFirst()
    {
        Fixture fx;
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        TPicture picture;
        picture.setImage(image, pkPng);
        // The picture is placed in the settings in memory, from where the form picks it up as it
        // opens.
        fx.module->settings->UlozObrazekProTouchscreen(&picture);
        auto form = fx.open();
        QVERIFY(!form->obrazek.isEmpty());
        // The first answer declines, so the picture must still be there afterwards. The second
        // answer, queued later, confirms.
        fx.dialogs->answerMessage(mrCancel);
        form->A_ZrusitObrazek->trigger();
        // Exactly one, so opening the form with a valid picture reported nothing.
        QCOMPARE(fx.dialogs->messages.size(), 1);
        // A reference into the message list. It is used up before the second question, because
        // appending to the list may move its elements.
        const TMessageRequest& asked = fx.dialogs->messages.first();
        QCOMPARE(asked.text, QStringLiteral("Opravdu chcete zrušit obrázek?"));
        QCOMPARE(asked.type, TMsgDlgType::mtWarning);
        QCOMPARE(asked.buttons, TMsgDlgButtons(mbOK | mbCancel));
        // Cancel is the default, so pressing Enter by mistake keeps the picture.
        QCOMPARE(asked.defaultResult, mrCancel);
        QVERIFY(!form->obrazek.isEmpty());
        fx.dialogs->answerMessage(mrOk);
        form->A_ZrusitObrazek->trigger();
        QVERIFY(form->obrazek.isEmpty());
        form->A_OK->trigger();
        // The element itself has to be gone from the stored settings; an empty value left under
        // that name would fail this check.
        QVERIFY(!fx.reread(QStringLiteral("global"))
                     ->FGlobalSettingsCCF->currentFindElement(QStringLiteral("ObrazekTouchscreen")));
    }

    // ---- tree and pages

    void pagesOfTheTree_data()
    {
        // A row is a node: its number, its text, its parent's number with 0 for the top level, the
        // sheet it opens, the heading above the sheet and its help number with 0 for none. Text
        // and heading may differ, as with "Export" and "Export dat".
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("parent");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("help");
        // Names each row by its page number, so a failure points to the node. Texts are decoded as
        // UTF-8 for their Czech letters.
        auto row = [](int state, const char* text, int parent, const char* sheet, const char* caption, int help) {
            QTest::addRow("%d", state) << state << QString::fromUtf8(text) << parent << sheet
                                       << QString::fromUtf8(caption) << help;
        };
        row(1000, "Uživatelské nastavení", 0, "TS_UserSettings", "Uživatelské nastavení", 1870);
        row(1010, "Vlastnosti formulářů", 1000, "TS_VlastnostiFormularu", "Vlastnosti formulářů", 1880);
        row(2000, "Lokální nastavení", 0, "TS_LocalSettings", "Lokální nastavení", 10660);
        row(2010, "Načítání ID média", 2000, "TS_NacitaniIDMedia", "Načítání ID média", 10670);
        row(3000, "Společné nastavení", 0, "TS_GlobalSettings", "Společné nastavení", 11100);
        row(3010, "Pracovní poměry", 3000, "TS_PracovniPomery", "Pracovní poměry", 1810);
        row(3012, "Import pracovních poměrů", 3000, "TS_ImportPP", "Import pracovních poměrů", 1830);
        row(3013, "Export", 3000, "TS_Export", "Export dat", 1835);
        row(3015, "ID média", 3000, "TS_IDMedia", "ID Média", 1800);
        row(3018, "Dotace", 3000, "TS_Dotace", "Dotace", 11400);
        row(3120, "Uživatelská pole osob", 3000, "TS_UzivatelskaPoleOsob", "Titulky uživatelských polí osob", 1820);
        row(3130, "Seznam pracovních poměrů", 3000, "TS_SeznamPracovnichPomeru", "Seznam pracovních poměrů", 11600);
        row(3140, "Refekta", 3000, "TS_Refekta", "Refekta", 11700);
        row(3150, "Touchscreen", 3000, "TS_Touchscreen", "Touchscreen", 11300);
        // Without the attendance application: no help of its own.
        row(3155, "Korva", 3150, "TS_DochazkaNeni", "Korva", 0);
        row(3160, "Tisk", 3000, "TS_Tisk", "Tisk", 11500);
        row(3170, "Burza", 3000, "TS_Burza", "Burza", 11550);
        row(3300, "Active directory", 3000, "TS_ActiveDirectory", "Active directory", 0);
    }
    void pagesOfTheTree()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(int, parent);
        QFETCH(QString, sheet);
        QFETCH(QString, caption);
        QFETCH(int, help);
        // One form walks the whole tree; the last row lets it go, whatever happened.
        static std::unique_ptr<Fixture> fx;
        // Declared after the fixture and released before it, because the form works on the
        // settings owned by the fixture's module.
        static std::unique_ptr<TNastaveniAplikaceForm> form;
        // A failing check returns from the function at once, so cleanup at its end would be
        // skipped. The destructor of a local object runs on that way out too.
        struct Last {
            int state;
            ~Last()
            {
                // Relies on 3300 being the last data row. A page added after it would build a
                // second fixture and form that nothing here releases; the condition then has to
                // move to the new last row.
                if (state == 3300) {
                    form.reset();
                    fx.reset();
                }
            }
        } last { state };
        // Runs for the first row only, which is also where the state of a newly opened form is
        // checked.
        if (!fx) {
            fx = std::make_unique<Fixture>();
            form = fx->open();
            QCOMPARE(form->L_Nadpis->text(), QStringLiteral("Uživatelské nastavení"));
            int nodes = 0;
            // Visits all nodes at all levels, counts them and requires those with children to be
            // expanded.
            for (QTreeWidgetItemIterator it(form->TV); *it; ++it, ++nodes)
                if ((*it)->childCount() > 0)
                    QVERIFY((*it)->isExpanded());
            // Equals the number of data rows, so a node added to the tree without a row here is
            // noticed. Both have to be changed together.
            QCOMPARE(nodes, 18);
            QCOMPARE(form->TV->editTriggers(), QAbstractItemView::NoEditTriggers);
        }
        QTreeWidgetItem* node = form->nodeOf(state);
        QVERIFY(node);
        QCOMPARE(node->text(0), text);
        // Nodes carry their page number in the user role of column 0. A top-level node has no
        // parent and counts as 0.
        QCOMPARE(node->parent() ? node->parent()->data(0, Qt::UserRole).toInt() : 0, parent);
        // A page without help keeps the help of the page before.
        form->HelpContext = 4242;
        Fixture::select(*form, state);
        // Called directly because selecting a node that is already current emits no change signal,
        // and the heading and help number would then not be applied again.
        form->TVClick();
        QCOMPARE(form->PC->currentWidget()->objectName(), sheet);
        QCOMPARE(form->L_Nadpis->text(), caption);
        // For example, page 3155 has 0 in the table, so the 4242 set above must still stand.
        QCOMPARE(form->HelpContext, help > 0 ? help : 4242);
    }

    // A page's lookup query opens when the page is first shown and is not run again later. A row
    // inserted in between must therefore not appear when the page is visited a second time.
    void lookupsOpenOnTheFirstVisit()
    {
        Fixture fx;
        auto form = fx.open();
        // The exception: it is already open before any page is visited.
        QVERIFY(form->QL_TypRozdeleni->Active());
        struct Visit {
            int state;
            TADOQuery* query;
            TDBLookupComboBox* box;
            // How many rows the list offers on the first visit, after the query's own filtering.
            int rows;
            // A row of the same kind as those already offered, so running the query again would
            // raise the count by one. The new terminal T3, for instance, has KodUrceni 4 like T2.
            const char* insert;
        };
        const QList<Visit> visits {
            { 2010, form->QL_Terminal, form->DBLCB_TerminalProNacteniKoduIDMedia, 2,
                "INSERT INTO Terminal (Kod, Popis, KodUrceni) VALUES ('T3', 'Nový', 4)" },
            { 2010, form->QL_VydejniMisto, form->DBLCB_VydejniMisto, 2,
                "INSERT INTO VydejniMisto (Kod, Popis) VALUES ('V3', 'Nové')" },
            { 3018, form->QL_TypCasoveSlozkyMzdy, form->DBLCB_casovaSlozkaProImportDotace, 2,
                "INSERT INTO TypCasoveSlozkyMzdy (Kod, Popis) VALUES ('995', 'Nová')" },
            { 3160, form->QL_SestavaProPlatbu, form->DBLCB_SestavaProPotvrzeniPlatby, 1,
                "INSERT INTO SYS_RPT (applicationID, UserName, ReportName, BrowserClassName, GSystem, GPublic, "
                "GModified) VALUES ('REFEKTA', '¤', 'Nová', 'TCSB_PohybNaUctu', 0, 1, 0)" },
        };
        // A loop of its own, ahead of the visits, because two entries share page 2010 and visiting
        // it for the first opens the query of the second as well.
        for (const Visit& v : visits)
            QVERIFY(!v.query->Active());
        for (const Visit& v : visits) {
            Fixture::select(*form, v.state);
            QVERIFY(v.query->Active());
            QCOMPARE(v.box->ListCount(), v.rows);
            fx.module->Connection->Execute(QString::fromUtf8(v.insert));
            // Another page has to be selected in between; selecting the current one again would
            // not count as a return.
            Fixture::select(*form, 1000);
            Fixture::select(*form, v.state);
            QCOMPARE(v.box->ListCount(), v.rows);
        }
    }

    void missingAttendanceTableLeavesTheListEmpty()
    {
        Fixture fx;
        // Dropped before the form opens. The table belongs to the other application, so the form
        // has to cope without it.
        fx.module->Connection->Execute(QStringLiteral("DROP TABLE TypCasoveSlozkyMzdy"));
        auto form = fx.open();
        Fixture::select(*form, 3018);
        QCOMPARE(form->PC->currentWidget(), form->TS_Dotace);
        QCOMPARE(form->DBLCB_casovaSlozkaProImportDotace->ListCount(), 0);
        form->CB_importovatDotaceZKORVA->setChecked(true);
        form->A_OK->trigger();
        QCOMPARE(form->result(), int(mrOk));
        const auto stored = fx.reread(QStringLiteral("global"));
        QVERIFY(stored->importovatDotaceZKORVA());
        // No step in this test chooses 994. The setting keeps its value through OK although the
        // list has no row to show it with.
        QCOMPARE(stored->casovaSlozkaProImportDotace(), QStringLiteral("994"));
    }

    void directoryBoxGetsItsOwnList()
    {
        Fixture fx;
        auto form = fx.open();
        // Taken before the page is visited, to show that the first visit replaces it.
        TDataSource* shared = form->DBLCB_AD_TypRozdeleniProRoleAD->ListSource();
        Fixture::select(*form, 3300);
        TDataSource* own = form->DBLCB_AD_TypRozdeleniProRoleAD->ListSource();
        QVERIFY(own != shared);
        // With a data set of its own, moving through this list does not move the row of the shared
        // query.
        QVERIFY(own->DataSet() != form->QL_TypRozdeleni);
        Fixture::select(*form, 1000);
        Fixture::select(*form, 3300);
        // The second visit must keep the source made on the first instead of making another.
        QCOMPARE(form->DBLCB_AD_TypRozdeleniProRoleAD->ListSource(), own);
        QCOMPARE(form->DBLCB_AD_TypRozdeleniProRoleAD->ListCount(), 4);
    }

    // ---- Esc

    void escClosesAnOpenListFirst()
    {
        // The same action that closes the form first closes an open list, so a single Esc never
        // does both. Checked for a plain combo box and for a lookup box, then with the list
        // closed.
        Fixture fx;
        auto form = fx.open();
        Fixture::select(*form, 1010);
        QComboBox* combo = form->CB_PrepsatPolozkuCeleJidlo;
        combo->setFocus();
        combo->showPopup();
        QVERIFY(combo->view()->isVisible());
        form->A_Cancel->trigger();
        QVERIFY(!combo->view()->isVisible());
        QVERIFY(form->isVisible());

        Fixture::select(*form, 2010);
        TDBLookupComboBox* lookup = form->DBLCB_TerminalProNacteniKoduIDMedia;
        lookup->setKeyValue(QStringLiteral("T1"));
        lookup->setFocus();
        lookup->showPopup();
        QVERIFY(lookup->ListVisible());
        // Moves the highlight to the second row without choosing it. Closing the list must drop
        // the highlight and keep the key T1.
        lookup->view()->setCurrentIndex(lookup->view()->model()->index(1, 0));
        form->A_Cancel->trigger();
        QVERIFY(!lookup->ListVisible());
        QCOMPARE(lookup->KeyValue().toString(), QStringLiteral("T1"));
        QVERIFY(form->isVisible());

        // Sent as a real key press to the focused box. With no list open it has to reach the form
        // and cancel it.
        QTest::keyClick(lookup, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(mrCancel));
    }

    // ---- touch-screen settings of a terminal

    void touchscreenOfATerminal()
    {
        // Walks one terminal through a cancelled dialog, a saved one, a second look at what was
        // saved, and one opened with the read right alone.
        Fixture fx;
        TADOQuery terminal;
        terminal.setConnection(fx.module->Connection.get());
        // Execute() receives this query and works on its record, so it has to be open and to
        // deliver the code and the description shown in the dialog.
        terminal.SQL().setText(QStringLiteral("SELECT Kod, Popis FROM Terminal WHERE Kod = 'T1'"));
        terminal.Open();
        QStringList shown;
        // Queues an answer, opens the dialog and leaves what it showed in shown. The values are
        // noted before edit runs, so they are what was loaded; to see saved values the dialog has
        // to be opened again.
        auto read = [&](int result, std::function<void(TNastaveniTouchscreenuFormular&)> edit) {
            // The result and the edit function are copied into the callback; shown is taken by
            // reference because the test reads it afterwards.
            fx.dialogs->answerDialog([&shown, result, edit](QDialog* d) {
                auto* form = qobject_cast<TNastaveniTouchscreenuFormular*>(d);
                if (!form)
                    return int(mrCancel);
                shown = QStringList { form->DBT_Popis->text(), form->E_KodServisniKarty->text(),
                    form->CB_VychoziObrazovka->currentText(), QString::number(form->SE_Logout->value()),
                    b(form->editable()) };
                // A null function means that the dialog is only looked at.
                if (edit)
                    edit(*form);
                (result == mrOk ? form->A_OK : form->A_Storno)->trigger();
                return form->result();
            });
            TNastaveniTouchscreenuFormular::Execute(nullptr, &terminal);
        };
        read(mrCancel, nullptr);
        QCOMPARE(shown, (QStringList { "Jídelna", "", "Poslední použitá", "0", "true" }));
        // Neither opening nor cancelling may create a record for the terminal.
        QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Touchscreen")).toInt(), 0);

        read(mrOk, [](TNastaveniTouchscreenuFormular& f) {
            f.E_KodServisniKarty->setText(QStringLiteral("S-0042"));
            f.CB_VychoziObrazovka->setCurrentIndex(3);
            f.SE_Logout->setValue(120);
        });
        QCOMPARE(fx.scalar(QStringLiteral("SELECT KodTerminalu FROM Touchscreen")).toString(), QStringLiteral("T1"));
        // Opened again just to read: entry 3 of the list comes back as its text, next to the saved
        // card code and the 120.
        read(mrCancel, nullptr);
        QCOMPARE(shown, (QStringList { "Jídelna", "S-0042", "Refekta (přihlášení strávníka)", "120", "true" }));

        // Only the read right on the table.
        TSecurity& security = *fx.module->security;
        // An administrator would pass regardless of rights, so the flag is dropped before the read
        // right on this one table is granted.
        security.admin = false;
        NeedChildContainer(security.DBRightsCCF.get(), QStringLiteral("Touchscreen"))
            ->currentSetBoolean(QStringLiteral("__READ__"), true, true);
        const QByteArray stored = fx.scalar(QStringLiteral("SELECT Nastaveni FROM Touchscreen")).toByteArray();
        bool readOnly = false;
        read(mrOk, [&readOnly](TNastaveniTouchscreenuFormular& f) {
            // A combo box has no read-only mode as the edits have, so it is expected to be
            // disabled.
            readOnly = f.E_KodServisniKarty->isReadOnly() && f.SE_Logout->isReadOnly()
                && !f.CB_VychoziObrazovka->isEnabled();
            // Read-only blocks typing but not setText(), so the field really holds another text
            // when OK is triggered. The stored bytes must stay the same even then.
            f.E_KodServisniKarty->setText(QStringLiteral("jiná"));
        });
        QVERIFY(readOnly);
        QCOMPARE(shown.last(), QStringLiteral("false"));
        QCOMPARE(fx.scalar(QStringLiteral("SELECT Nastaveni FROM Touchscreen")).toByteArray(), stored);
        terminal.Close();
    }

    // ---- the main window's command

    void mainWindowOpensTheFormOnTheModulesSettings()
    {
        Fixture fx;
        // Adds the client's forms to the frame's classes from the fixture, before the window is
        // created, because its command finds the form by its registered name.
        registerClientClasses(FrameClassRegistry());
        QVERIFY(FrameClassRegistry().modalEntry(QStringLiteral("TNastaveniAplikaceForm")));
        TMainWindow window;
        window.show();
        // Delivers the events that showing the window has posted, so the window is complete before
        // its action is examined.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(window.registeredNameOf(window.A_NastaveniAplikace), QStringLiteral("TNastaveniAplikaceForm"));
        TRefektaApplicationSettings* given = nullptr;
        // Queued before the action is triggered, because the form opens modally and the trigger
        // returns after it has closed.
        fx.dialogs->answerDialog([&given](QDialog* d) {
            auto* form = qobject_cast<TNastaveniAplikaceForm*>(d);
            if (!form)
                return int(mrCancel);
            given = form->settings;
            form->show();
            form->CB_Burza->setChecked(true);
            form->A_OK->trigger();
            return form->result();
        });
        QVERIFY(window.A_NastaveniAplikace->isEnabled());
        window.A_NastaveniAplikace->trigger();
        // Compares addresses: the form must edit the module's own object and not a copy. That is
        // why the change shows in the module at once, while the reread proves that it was stored.
        QCOMPARE(given, fx.module->settings.get());
        QVERIFY(fx.module->settings->BurzaPovolena());
        QVERIFY(fx.reread(QStringLiteral("global"))->BurzaPovolena());
        window.close();
    }
};

int main(int argc, char** argv)
{
    // Set before the application object exists, since Qt picks its platform plugin while
    // constructing it. The tests then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestAppSettingsForm t;
    // The exit code is the number of failed tests, so 0 means that all passed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_appsettings_form.moc"
