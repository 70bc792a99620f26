/*
 * Drives the configuration form for user-defined lists, and the definition store behind it, with
 * the user's answers scripted through the fixture. Some tests hand the form an in-memory
 * container, which it edits in place, and inspect that container directly. Others put definitions
 * in the database with store(), run the static Execute() and read the result back. One Program is
 * shared by the whole run, so each test calls program() first to clear the recorded dialogs and
 * become administrator again. Stored definitions are not cleared there: a test that compares them
 * writes its own first.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/DBPublicVariables.h"
#include "database/DBSecurity.h"
#include "frame/AAppMain.h"
#include "frame/UserBrowserCfg.h"
#include "frame/UserBrowserParam.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// Holds the test database and the data module that works on it. Members are destroyed in reverse
// order of declaration, so the module goes before the fixture it was created on; swapping the two
// fields would reverse that.
struct Program {
    Program()
    {
        // The database is made and put in use before the module is created, and the administrator
        // flag is set last, since it lives in the module's security object.
        f.makeDatabase();
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        module->security->admin = true;
    }
    Fixture f;
    std::unique_ptr<TestModule> module;
};

// The text of what the call raised; empty when it raised nothing.
QString raised(const std::function<void()>& run)
{
    // Only Exception is caught, so any other type passes through and fails the test. An Exception
    // with an empty message would look the same as no exception at all.
    try {
        run();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// The codes come out in container order, so comparing the result with a list checks the order of
// the definitions as well as their presence.
QStringList codes(const TGConfigurationContainer* definitions)
{
    QStringList out;
    for (qint32 i = 0; i < definitions->currentCount(); ++i)
        out << definitions->currentNames(i);
    return out;
}

// The row texts from top to bottom. Compared with codes(), they show that the list box still
// matches the container after an edit.
QStringList listed(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The container is set unsorted so that definitions keep the order they were added or moved to.
// The tests depend on it: a list added later is expected last, even when its code would sort
// first.
TGContainerPtr emptyDefinitions()
{
    TGContainerPtr d = TGConfigurationContainer::Create();
    d->SetisUnSortedContainer(true);
    return d;
}

// Adds a definition under the given code and fills it in. The returned pointer is a child of the
// given container, so it must not outlive it. Both flags default to true, the same state the form
// shows when no list is selected.
TGConfigurationContainer* addDefinition(TGConfigurationContainer* definitions, const QString& code,
    const QString& caption, const QString& sql, bool readOnly = true, bool checkRights = true)
{
    TGConfigurationContainer* d = NeedChildContainer(definitions, code);
    TUserBrowserDefinition::SetCaption(d, caption);
    TUserBrowserDefinition::SetSQL(d, sql);
    TUserBrowserDefinition::SetReadOnly(d, readOnly);
    TUserBrowserDefinition::SetCheckDBRights(d, checkRights);
    return d;
}

// Reads the definition's present parameters first and writes the whole list back, so repeated
// calls append: after "k" and then "n" the definition has both. The new item is filled in before
// SaveToCcf, which is what carries it into the definition.
void addParameter(
    TGConfigurationContainer* definition, const QString& code, TUserBrowserParameterType type, const QString& caption)
{
    TUserBrowserParameterList list;
    list.LoadFromCcf(definition);
    TUserBrowserParameter* p = list.GetParameterItem(list.AddParameter(code));
    p->parametertype = type;
    p->description = caption;
    list.SaveToCcf(definition);
}

// Loads the definitions afresh from the store and serialises them. Equal bytes before and after an
// action mean that nothing stored has changed, the order of the lists included.
QByteArray storedBytes()
{
    return TUserBrowserDefinition::LoadBrowserDefinitions()->saveToBytes();
}

} // namespace

// The slots share m_program, created by the first test that needs it. Each name ending in _data
// supplies the rows for the slot of the same name without the suffix, which then runs once per
// row. As the class is declared in a .cpp file, its moc output has to be included at the end of
// that file.
class TestUserBrowserCfg : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> m_program;
    // Returns the shared program, ready for a new test or data row. Clearing the records lets a
    // test use last(), first() or size() on its own dialogs alone. The administrator flag is set
    // again because some tests switch it off in the shared module.
    Program& program()
    {
        if (!m_program)
            m_program = std::make_unique<Program>();
        m_program->f.dialogs->messages.clear();
        m_program->f.dialogs->dialogs.clear();
        m_program->f.dialogs->files.clear();
        m_program->f.dialogs->folders.clear();
        m_program->module->security->admin = true;
        return *m_program;
    }
    // Stores the definitions as an administrator.
    void store(const TGConfigurationContainer* definitions)
    {
        // The flag is put back afterwards, so a test may act as another user and still prepare
        // lists without the rights check, which only an administrator can store. m_program is used
        // directly here, so program() must have been called before.
        const bool admin = m_program->module->security->admin;
        m_program->module->security->admin = true;
        TUserBrowserDefinition::StoreBrowserDefinitions(definitions);
        m_program->module->security->admin = admin;
    }

private Q_SLOTS:
    // Qt Test calls this once after the last test, so the module and the database are released
    // while the application object in main() still exists.
    void cleanupTestCase() { m_program.reset(); }

    // Follows the form's own container through New, Delete, New as copy and the two moves. No OK
    // is needed, because the form works directly on the container passed to it.
    void newCodesAndDelete()
    {
        Program& pr = program();
        TGContainerPtr defs = emptyDefinitions();
        TUserBrowserConfigurationForm form(nullptr, nullptr, defs.get());
        // Nothing to show: everything empty and off.
        QVERIFY(!form.actualbrowserccf);
        QVERIFY(!form.E_Kod->isEnabled());
        QVERIFY(form.CB_ReadOnly->isChecked() && form.CB_CheckDBRights->isChecked());
        QVERIFY(!form.A_Save->isEnabled() && !form.A_NewAsCopy->isEnabled() && !form.A_Delete->isEnabled());

        // A new list gets the lowest free number. Two calls give 1 and 2; once 1 is deleted, the
        // next call gives 1 again, placed at the end; the copy made after that gets 3.
        form.A_NewExecute();
        form.A_NewExecute();
        QCOMPARE(codes(defs.get()), (QStringList { "Nový seznam 1", "Nový seznam 2" }));
        QCOMPARE(listed(form.LB_Browsers), (QStringList { "Nový seznam 1", "Nový seznam 2" }));
        QCOMPARE(form.actualitem, QStringLiteral("Nový seznam 2"));
        QCOMPARE(TUserBrowserDefinition::GetCaption(defs->currentItems(1)), QStringLiteral("Nový seznam 2"));
        QCOMPARE(form.E_Nadpis->text(), QStringLiteral("Nový seznam 2"));
        QVERIFY(form.E_Kod->isEnabled());

        // The question is answered Storno first, then OK.
        form.LB_Browsers->setCurrentRow(0);
        // Answers are queued before the action, because the action asks its question while it runs
        // and returns only after the answer.
        pr.f.dialogs->answerMessage(mrCancel);
        form.A_DeleteExecute();
        QCOMPARE(defs->currentCount(), 2);
        QCOMPARE(pr.f.dialogs->messages.last().text, QStringLiteral("Opravdu chcete zrušit seznam Nový seznam 1?"));
        QCOMPARE(pr.f.dialogs->messages.last().defaultResult, mrCancel);
        // The row is selected again so that the second attempt surely acts on the first list.
        form.LB_Browsers->setCurrentRow(0);
        pr.f.dialogs->answerMessage(mrOk);
        form.A_DeleteExecute();
        QCOMPARE(codes(defs.get()), (QStringList { "Nový seznam 2" }));
        // Deleting leaves no list current; the one that remains is not selected in its place.
        QVERIFY(!form.actualbrowserccf);
        form.A_NewExecute();
        QCOMPARE(codes(defs.get()), (QStringList { "Nový seznam 2", "Nový seznam 1" }));

        // A copy takes everything of the current one but its code.
        TGConfigurationContainer* d = defs->currentFindElement(QStringLiteral("Nový seznam 1"));
        TUserBrowserDefinition::SetSQL(d, QStringLiteral("select * from DRUH"));
        TUserBrowserDefinition::SetCaption(d, QStringLiteral("Druhy"));
        // The two setters above write to the container past the form, so the list is shown again
        // before it is copied.
        form.ShowBrowser(QStringLiteral("Nový seznam 1"));
        form.A_NewAsCopyExecute();
        QCOMPARE(codes(defs.get()), (QStringList { "Nový seznam 2", "Nový seznam 1", "Nový seznam 3" }));
        const TGConfigurationContainer* copy = defs->currentFindElement(QStringLiteral("Nový seznam 3"));
        QCOMPARE(TUserBrowserDefinition::GetCaption(copy), QStringLiteral("Druhy"));
        QCOMPARE(TUserBrowserDefinition::GetSQL(copy), QStringLiteral("select * from DRUH"));

        // Moving keeps the selection on the moved item.
        form.LB_Browsers->setCurrentRow(2);
        form.A_ItemUpExecute();
        QCOMPARE(codes(defs.get()), (QStringList { "Nový seznam 2", "Nový seznam 3", "Nový seznam 1" }));
        QCOMPARE(listed(form.LB_Browsers), codes(defs.get()));
        QCOMPARE(form.LB_Browsers->currentRow(), 1);
        // The last row has nowhere to go, so moving it down must leave the order as it was.
        form.LB_Browsers->setCurrentRow(2);
        form.A_ItemDownExecute();
        QCOMPARE(codes(defs.get()), (QStringList { "Nový seznam 2", "Nový seznam 3", "Nový seznam 1" }));
    }

    // Runs the form through Execute() twice on the same stored list. Cancelling must leave the
    // stored bytes identical whatever was edited inside, and OK must write the edits.
    void stornoKeepsTheStoredDefinitions()
    {
        Program& pr = program();
        TGContainerPtr defs = emptyDefinitions();
        addDefinition(defs.get(), QStringLiteral("ZAK"), QStringLiteral("Zákazníci"), QStringLiteral("select 1"));
        store(defs.get());
        const QByteArray before = storedBytes();
        TGContainerPtr settings = TGConfigurationContainer::Create();
        // The function runs in place of the user while the dialog is open, and the value it
        // returns becomes the dialog's result. Here it adds a list, renames it to JINY, deletes
        // ZAK and then cancels it all.
        pr.f.dialogs->answerDialog([](QDialog* d) {
            auto* form = qobject_cast<TUserBrowserConfigurationForm*>(d);
            form->A_NewExecute();
            form->E_Kod->setText(QStringLiteral("JINY"));
            form->E_KodExit();
            form->LB_Browsers->setCurrentRow(0);
            form->A_DeleteExecute(); // answered OK below
            return int(mrCancel);
        });
        // Queued before Execute() because the delete inside the scripted dialog uses it up.
        pr.f.dialogs->answerMessage(mrOk);
        QVERIFY(!TUserBrowserConfigurationForm::Execute(nullptr, settings.get()));
        QCOMPARE(storedBytes(), before);

        // OK stores what was edited.
        pr.f.dialogs->answerDialog([](QDialog* d) {
            auto* form = qobject_cast<TUserBrowserConfigurationForm*>(d);
            // The caption is typed without calling E_NadpisExit(), so A_OKExecute() itself has to
            // take over text from an edit that was not left. The caption check at the end of the
            // test depends on this.
            form->A_NewExecute();
            form->E_Nadpis->setText(QStringLiteral("Nový"));
            form->A_OKExecute();
            return form->result();
        });
        QVERIFY(TUserBrowserConfigurationForm::Execute(nullptr, settings.get()));
        TGContainerPtr back = TUserBrowserDefinition::LoadBrowserDefinitions();
        // The new list is numbered 1 and ZAK is still there, which confirms that the cancelled
        // edits left no trace. Changing the caption does not touch the code.
        QCOMPARE(codes(back.get()), (QStringList { "ZAK", "Nový seznam 1" }));
        QCOMPARE(TUserBrowserDefinition::GetCaption(back->currentItems(1)), QStringLiteral("Nový"));
    }

    // With stored text that cannot be read as definitions, Execute() must return false after a
    // single error message and without opening the form, so there is nothing the user could save
    // over the stored value.
    void unreadableDefinitionsOpenNothing()
    {
        Program& pr = program();
        TDBPublicBlobVariables::DBStoreString(pr.module->Connection.get(), App, QStringLiteral("UserDefinedBrowsers"),
            QStringLiteral("poškozeno {"), QStringLiteral("Browsers defined by user"));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        QVERIFY(!TUserBrowserConfigurationForm::Execute(nullptr, settings.get()));
        QVERIFY(pr.f.dialogs->dialogs.isEmpty());
        QCOMPARE(pr.f.dialogs->messages.size(), 1);
        QCOMPARE(pr.f.dialogs->messages.first().type, TMsgDlgType::mtError);
        // The database is shared with the tests that follow, so the damaged value is replaced by
        // an empty set of definitions.
        store(emptyDefinitions().get());
    }

    // Loads three files in one go, one of which clashes with an existing list, then repeats the
    // load with the opposite answer and finally cancels.
    void loadSeveralFiles()
    {
        Program& pr = program();
        QTemporaryDir dir;
        for (const QString& code : { QStringLiteral("Obědy"), QStringLiteral("Večeře"), QStringLiteral("ZAK") }) {
            TGContainerPtr one = TGConfigurationContainer::Create();
            // A file holds the content of one definition at its top level and no code. The code
            // comes from the file name, so "Obědy.brw" loads as "Obědy".
            TUserBrowserDefinition::SetCaption(one.get(), QStringLiteral("Seznam ") + code);
            TUserBrowserDefinition::SetSQL(one.get(), QStringLiteral("select 1"));
            one->saveToFile(dir.filePath(code + QStringLiteral(".brw")));
        }
        TGContainerPtr defs = emptyDefinitions();
        addDefinition(defs.get(), QStringLiteral("ZAK"), QStringLiteral("Původní"), QStringLiteral("select 2"));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        TUserBrowserConfigurationForm form(nullptr, settings.get(), defs.get());
        pr.f.dialogs->answerFiles({ dir.filePath(QStringLiteral("Obědy.brw")),
            dir.filePath(QStringLiteral("Večeře.brw")), dir.filePath(QStringLiteral("ZAK.brw")) });
        // One answer serves three files, since only ZAK is already taken. Declining it skips that
        // file alone; the other two are still added, in the order they were chosen.
        pr.f.dialogs->answerMessage(mrNo); // ZAK exists: kept
        form.A_LoadExecute();
        QCOMPARE(codes(defs.get()), (QStringList { "ZAK", "Obědy", "Večeře" }));
        QCOMPARE(listed(form.LB_Browsers), codes(defs.get()));
        QCOMPARE(TUserBrowserDefinition::GetCaption(defs->currentItems(1)), QStringLiteral("Seznam Obědy"));
        QCOMPARE(TUserBrowserDefinition::GetCaption(defs->currentItems(0)), QStringLiteral("Původní"));
        QCOMPARE(pr.f.dialogs->messages.last().text,
            QStringLiteral("Seznam se zadaným kódem již existuje! Chcete jej nahradit?"));
        QCOMPARE(pr.f.dialogs->messages.last().defaultResult, mrNo);
        // The folder of the chosen files is remembered in the settings container, and the next
        // load offers it as the starting point.
        QCOMPARE(settings->currentGetString(QStringLiteral("OpenInitialDir")), dir.path());
        QCOMPARE(
            pr.f.dialogs->files.last().filter, QStringLiteral("Uživatelské seznamy (*.brw);;Všechny soubory (*.*)"));

        // Replaced on Yes; the next dialog starts in the folder.
        pr.f.dialogs->answerFiles({ dir.filePath(QStringLiteral("ZAK.brw")) });
        pr.f.dialogs->answerMessage(mrYes);
        form.A_LoadExecute();
        // The replacement keeps the position of the old list, so it is still found at index 0.
        QCOMPARE(TUserBrowserDefinition::GetCaption(defs->currentItems(0)), QStringLiteral("Seznam ZAK"));
        QCOMPARE(pr.f.dialogs->files.last().fileName, dir.path());
        // Cancelled: nothing changes.
        form.A_LoadExecute();
        QCOMPARE(defs->currentCount(), 3);
    }

    // The keys column lists what the saved file must contain. A flag left at its default of true
    // is not written, so the first row has three keys and the second, with both flags false, has
    // five.
    void saveAndLoadUnderAnotherCode_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("checkRights");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("both flags by default") << true << true << QStringList { "Caption", "SQL", "Params" };
        QTest::newRow("editable, no rights")
            << false << false << QStringList { "Caption", "SQL", "ReadOnly", "CheckDBRights", "Params" };
    }
    // Saves a list with two parameters to a file, loads the file under another code and compares
    // the two definitions, then checks the question about overwriting.
    void saveAndLoadUnderAnotherCode()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, checkRights);
        QFETCH(QStringList, keys);
        Program& pr = program();
        QTemporaryDir dir;
        TGContainerPtr defs = emptyDefinitions();
        TGConfigurationContainer* d = addDefinition(defs.get(), QStringLiteral("OBEDY"), QStringLiteral("Obědy dne"),
            QStringLiteral("select * from DRUH where Kod = :k and Nazev = :n"), readOnly, checkRights);
        addParameter(d, QStringLiteral("k"), ubpInteger, QStringLiteral("Kód"));
        addParameter(d, QStringLiteral("n"), ubpText, QStringLiteral("Název"));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        TUserBrowserConfigurationForm form(nullptr, settings.get(), defs.get());
        // The form shows the first definition as soon as it is constructed, so the save below
        // needs no selection.
        QCOMPARE(form.actualitem, QStringLiteral("OBEDY"));
        QCOMPARE(form.LV_Parameters->topLevelItemCount(), 2);
        QCOMPARE(form.LV_Parameters->topLevelItem(1)->text(2), QStringLiteral("Název"));

        // Saving asks for a folder only; the file name is made from the code, here OBEDY.brw.
        pr.f.dialogs->answerFolder(dir.path());
        form.A_SaveExecute();
        QVERIFY(pr.f.dialogs->folders.last().allowCreate);
        QCOMPARE(settings->currentGetString(QStringLiteral("SavingDestDir")), dir.path());
        const QString file = dir.filePath(QStringLiteral("OBEDY.brw"));
        TGContainerPtr saved = TGConfigurationContainer::Create();
        saved->loadFromFile(file);
        QStringList savedKeys = codes(saved.get());
        // Both lists are sorted because the test is about which keys are written and not about
        // their order.
        savedKeys.sort();
        keys.sort();
        QCOMPARE(savedKeys, keys);

        // Under another code, as an administrator loads it.
        QVERIFY(QFile::copy(file, dir.filePath(QStringLiteral("JINE.brw"))));
        pr.f.dialogs->answerFiles({ dir.filePath(QStringLiteral("JINE.brw")) });
        form.A_LoadExecute();
        const TGConfigurationContainer* back = defs->currentFindElement(QStringLiteral("JINE"));
        QVERIFY(back);
        QCOMPARE(TUserBrowserDefinition::GetCaption(back), QStringLiteral("Obědy dne"));
        QCOMPARE(
            TUserBrowserDefinition::GetSQL(back), QStringLiteral("select * from DRUH where Kod = :k and Nazev = :n"));
        QCOMPARE(TUserBrowserDefinition::GetReadOnly(back), readOnly);
        QCOMPARE(TUserBrowserDefinition::GetCheckDBRights(back), checkRights);
        QVERIFY(back->currentFindElement(QStringLiteral("Params"))
                    ->currentIsEqual(d->currentFindElement(QStringLiteral("Params"))));

        // An existing file is overwritten only on Yes (No is preset).
        QFile::resize(file, 0);
        pr.f.dialogs->answerFolder(dir.path());
        pr.f.dialogs->answerMessage(mrNo);
        form.A_SaveExecute();
        QCOMPARE(QFileInfo(file).size(), 0);
        QCOMPARE(pr.f.dialogs->messages.last().text,
            QStringLiteral("Soubor: \"%1\" již existuje.\nMá být tento soubor přepsán?").arg(file));
        QCOMPARE(pr.f.dialogs->messages.last().defaultResult, mrNo);
        // The folder dialog opens with the folder remembered from the first save.
        QCOMPARE(pr.f.dialogs->folders.last().folder, dir.path());

        // Nothing to save.
        form.ShowBrowser(QString());
        QCOMPARE(raised([&] { form.A_SaveExecute(); }), QStringLiteral("Vyberte seznam, který chcete uložit!"));
    }

    // An empty error means that the rename must succeed. Codes are compared without regard to
    // case, so "adr" clashes with "ADR"; the list being renamed is left out of that comparison, so
    // "zak" may become "ZAK". A code of two spaces counts as empty.
    void renaming_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("another list's code") << "ADR"
                                             << "Seznam se zadaným kódem již existuje. Zadejte jiný kód!";
        QTest::newRow("another case of it") << "adr"
                                            << "Seznam se zadaným kódem již existuje. Zadejte jiný kód!";
        QTest::newRow("slash") << "A/B"
                               << "Kód seznamu \"A/B\" nesmí obsahovat lomítko, zpětné lomítko ani svislou čáru!";
        QTest::newRow("backslash") << "A\\B"
                                   << "Kód seznamu \"A\\B\" nesmí obsahovat lomítko, zpětné lomítko ani svislou čáru!";
        QTest::newRow("bar") << "A|B"
                             << "Kód seznamu \"A|B\" nesmí obsahovat lomítko, zpětné lomítko ani svislou čáru!";
        QTest::newRow("empty") << "  "
                               << "Kód seznamu musí být zadán!";
        QTest::newRow("free code") << "NOVY"
                                   << "";
        QTest::newRow("its own code in capitals") << "ZAK"
                                                  << "";
    }
    void renaming()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        // Called for its side effects alone: the program must exist and the records must be clear
        // before the form is built.
        program();
        TGContainerPtr defs = emptyDefinitions();
        addDefinition(defs.get(), QStringLiteral("zak"), QStringLiteral("Zákazníci"), QStringLiteral("select 1"));
        addDefinition(defs.get(), QStringLiteral("ADR"), QStringLiteral("Adresy"), QStringLiteral("select 2"));
        TUserBrowserConfigurationForm form(nullptr, nullptr, defs.get());
        // The focus starts in another edit, so finding it in E_Kod after a refusal proves that
        // E_KodExit() moved it back. The form is not shown, so the test asks the form for its
        // focus widget and not the application.
        form.E_Nadpis->setFocus();
        form.E_Kod->setText(code);
        QCOMPARE(raised([&] { form.E_KodExit(); }), error);
        if (!error.isEmpty()) {
            QCOMPARE(codes(defs.get()), (QStringList { "zak", "ADR" }));
            QCOMPARE(form.focusWidget(), form.E_Kod);
        } else {
            // A rename works in place: the list stays first and keeps its caption, and the list
            // box and actualitem take the new code.
            QCOMPARE(codes(defs.get()), (QStringList { code, "ADR" }));
            QCOMPARE(listed(form.LB_Browsers), codes(defs.get()));
            QCOMPARE(form.actualitem, code);
            QCOMPARE(TUserBrowserDefinition::GetCaption(defs->currentItems(0)), QStringLiteral("Zákazníci"));
        }
    }

    // Checks the same rename rules through real focus changes, where no caller can catch the
    // exception: the error must appear as a message instead. The window has to be active, since Qt
    // gives keyboard focus only inside an active window.
    void leavingTheCodeEdit()
    {
        Program& pr = program();
        TGContainerPtr defs = emptyDefinitions();
        addDefinition(defs.get(), QStringLiteral("ZAK"), QStringLiteral("Zákazníci"), QStringLiteral("select 1"));
        addDefinition(defs.get(), QStringLiteral("ADR"), QStringLiteral("Adresy"), QStringLiteral("select 2"));
        TUserBrowserConfigurationForm form(nullptr, nullptr, defs.get());
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.E_Kod->setFocus();
        form.E_Kod->setText(QStringLiteral("ADR"));
        form.E_Nadpis->setFocus();
        // Lets events posted during the focus change run before the focus is checked.
        QCoreApplication::processEvents();
        // The whole list of messages is compared, so a second message caused by the focus jumping
        // back would fail the test.
        QCOMPARE(pr.f.messageTexts(), QStringList { "Seznam se zadaným kódem již existuje. Zadejte jiný kód!" });
        QCOMPARE(QApplication::focusWidget(), form.E_Kod);
        QCOMPARE(codes(defs.get()), (QStringList { "ZAK", "ADR" }));
        // A free code is taken on leaving.
        form.E_Kod->setText(QStringLiteral("KLI"));
        // Moving to another control is enough to commit the code; no message is added, so the
        // count stays at one.
        form.M_SQL->setFocus();
        QCOMPARE(codes(defs.get()), (QStringList { "KLI", "ADR" }));
        QCOMPARE(pr.f.messageTexts().size(), 1);
        form.hide();
    }

    // Edits one list in the form and checks after each step that the definition in the container
    // has followed, with no OK in between.
    void editingADefinition()
    {
        Program& pr = program();
        TGContainerPtr defs = emptyDefinitions();
        addDefinition(defs.get(), QStringLiteral("ZAK"), QStringLiteral("Zákazníci"), QString());
        TUserBrowserConfigurationForm form(nullptr, nullptr, defs.get());
        TGConfigurationContainer* d = defs->currentItems(0);
        form.M_SQL->setPlainText(QStringLiteral("select * from DRUH where Kod = :k and Od >= :AktualniDatum"));
        // Leaving the SQL edit collects its placeholders. Of :k and :AktualniDatum only k becomes
        // a parameter, because the other name belongs to an application variable.
        form.M_SQLExit();
        // The application's variables are no parameters of the list.
        QCOMPARE(form.LV_Parameters->topLevelItemCount(), 1);
        QCOMPARE(form.LV_Parameters->topLevelItem(0)->text(0), QStringLiteral("k"));
        QVERIFY(d->currentFindElement(QStringLiteral("Params"))->currentFindElement(QStringLiteral("k")));
        QVERIFY(form.LV_AppParameters->topLevelItemCount() >= 2);
        form.E_Nadpis->setText(QStringLiteral("Zákazníci 2"));
        form.E_NadpisExit();
        QCOMPARE(TUserBrowserDefinition::GetCaption(d), QStringLiteral("Zákazníci 2"));
        form.CB_ReadOnly->click();
        QVERIFY(!TUserBrowserDefinition::GetReadOnly(d));

        // A new parameter: the code is asked for, then the parameter's dialog.
        pr.f.dialogs->answerText(QStringLiteral("od"));
        pr.f.dialogs->answerDialog([](QDialog*) { return int(mrOk); });
        form.A_NewParameterExecute();
        QCOMPARE(form.LV_Parameters->topLevelItemCount(), 2);
        QVERIFY(d->currentFindElement(QStringLiteral("Params"))->currentFindElement(QStringLiteral("od")));
        // A blank code is refused straight after the prompt, so no answer for a parameter dialog
        // is queued.
        pr.f.dialogs->answerText(QStringLiteral(" "));
        QCOMPARE(raised([&] { form.A_NewParameterExecute(); }), QStringLiteral("Kód parametru musí být zadán!"));
        // A cancelled prompt adds nothing even though a code was typed, so the count stays at 2.
        pr.f.dialogs->answerText(QStringLiteral("x"), mrCancel);
        form.A_NewParameterExecute();
        QCOMPARE(form.parameters->Count(), 2);

        // Moved and removed, the definition following.
        form.LV_Parameters->setCurrentItem(form.LV_Parameters->topLevelItem(1));
        form.A_ParamUpExecute();
        QCOMPARE(d->currentFindElement(QStringLiteral("Params"))->currentNames(0), QStringLiteral("od"));
        QCOMPARE(form.LV_Parameters->currentItem()->text(0), QStringLiteral("od"));
        pr.f.dialogs->answerMessage(mrYes);
        form.A_DeleteParameterExecute();
        QCOMPARE(pr.f.dialogs->messages.last().text, QStringLiteral("Opravdu chcete smazat parametr \"od\"?"));
        QCOMPARE(d->currentFindElement(QStringLiteral("Params"))->currentCount(), 1);

        // An application variable goes in at the caret.
        form.M_SQL->setPlainText(QStringLiteral("where d = "));
        // setPlainText() leaves the caret at the start of the text, so it is moved to the end for
        // the variable to land after "where d = ".
        form.M_SQL->moveCursor(QTextCursor::End);
        form.LV_AppParameters->setCurrentItem(form.LV_AppParameters->topLevelItem(0));
        form.LV_AppParametersDblClick();
        QCOMPARE(
            form.M_SQL->toPlainText(), QStringLiteral("where d = ") + form.LV_AppParameters->topLevelItem(0)->text(0));
    }

    // ---- lists without the rights check

    void uncheckingTheRights_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << true;
        QTest::newRow("other user") << false;
    }
    // An administrator's click clears both the box and the flag in the definition. For another
    // user the box must return to checked, the flag must stay true and a message must explain why,
    // hence !admin as the expected value.
    void uncheckingTheRights()
    {
        QFETCH(bool, admin);
        Program& pr = program();
        pr.module->security->admin = admin;
        TGContainerPtr defs = emptyDefinitions();
        addDefinition(defs.get(), QStringLiteral("ZAK"), QStringLiteral("Zákazníci"), QStringLiteral("select 1"));
        TUserBrowserConfigurationForm form(nullptr, nullptr, defs.get());
        form.CB_CheckDBRights->click();
        QCOMPARE(form.CB_CheckDBRights->isChecked(), !admin);
        QCOMPARE(TUserBrowserDefinition::GetCheckDBRights(defs->currentItems(0)), !admin);
        if (!admin)
            QCOMPARE(pr.f.dialogs->messages.last().text,
                QStringLiteral("Kontrolu databázových práv může u seznamu vypnout jen administrátor!"));
        // Ticking it again is anyone's.
        if (admin) {
            form.CB_CheckDBRights->click();
            QVERIFY(TUserBrowserDefinition::GetCheckDBRights(defs->currentItems(0)));
        }
    }

    // The rows spell out the rule for a list without the rights check. Another user may change its
    // caption or its place, but not its SQL, read-only flag or parameters, and may not add such a
    // list. A checked list's SQL is open to everyone, and an administrator is not refused.
    void storingUncheckedLists_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("refused");
        QTest::newRow("other user, caption") << false << "caption" << false;
        QTest::newRow("other user, order") << false << "order" << false;
        QTest::newRow("other user, SQL") << false << "sql" << true;
        QTest::newRow("other user, read-only") << false << "readonly" << true;
        QTest::newRow("other user, parameters") << false << "params" << true;
        QTest::newRow("other user, new unchecked") << false << "new" << true;
        QTest::newRow("other user, checked list's SQL") << false << "checkedsql" << false;
        QTest::newRow("administrator, SQL") << true << "sql" << false;
        QTest::newRow("administrator, new unchecked") << true << "new" << false;
    }
    // Makes one kind of change inside the opened form and presses OK. The store must then either
    // accept it or refuse it and keep the stored bytes as they were.
    void storingUncheckedLists()
    {
        QFETCH(bool, admin);
        QFETCH(QString, change);
        QFETCH(bool, refused);
        Program& pr = program();
        TGContainerPtr defs = emptyDefinitions();
        // VOLNY is the list without the rights check and ZAK the one with it. They are stored
        // while the test is still an administrator; the row's own role applies from there on.
        addDefinition(defs.get(), QStringLiteral("VOLNY"), QStringLiteral("Bez práv"),
            QStringLiteral("select * from DRUH"), true, false);
        addDefinition(defs.get(), QStringLiteral("ZAK"), QStringLiteral("Zákazníci"), QStringLiteral("select 1"));
        store(defs.get());
        const QByteArray before = storedBytes();
        pr.module->security->admin = admin;

        TGContainerPtr settings = TGConfigurationContainer::Create();
        QString error;
        pr.f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TUserBrowserConfigurationForm*>(d);
            form->ShowBrowser(change == QLatin1String("checkedsql") ? QStringLiteral("ZAK") : QStringLiteral("VOLNY"));
            if (change == QLatin1String("caption")) {
                form->E_Nadpis->setText(QStringLiteral("Jiný nadpis"));
                form->E_NadpisExit();
            } else if (change == QLatin1String("order")) {
                // Moving ZAK up puts it before VOLNY, so the unchecked list changes its place but
                // not its content.
                form->LB_Browsers->setCurrentRow(1);
                form->A_ItemUpExecute();
            } else if (change == QLatin1String("sql") || change == QLatin1String("checkedsql")) {
                form->M_SQL->setPlainText(QStringLiteral("select * from SYS_USR"));
                form->M_SQLExit();
            } else if (change == QLatin1String("readonly")) {
                form->CB_ReadOnly->click();
            } else if (change == QLatin1String("params")) {
                // The parameter is added through the form's own list and saved into the current
                // definition, which skips the prompts that A_NewParameterExecute() would show.
                form->parameters->AddParameter(QStringLiteral("p"));
                form->parameters->SaveToCcf(form->actualbrowserccf);
            } else if (change == QLatin1String("new")) {
                // Added straight to the form's container, past its editors, so that the refusal
                // has to come from pressing OK.
                TGConfigurationContainer* n = addDefinition(form->browsersccf, QStringLiteral("DALSI"),
                    QStringLiteral("Další"), QStringLiteral("select 3"), true, false);
                Q_UNUSED(n);
            }
            // The message is kept for the checks after Execute(). When OK raises, the form is not
            // accepted, and its result makes Execute() return false.
            error = raised([&] { form->A_OKExecute(); });
            return form->result();
        });
        const bool stored = TUserBrowserConfigurationForm::Execute(nullptr, settings.get());
        QCOMPARE(stored, !refused);
        if (refused) {
            QVERIFY2(error.startsWith(QStringLiteral(
                         "Seznam bez kontroly databázových práv může vytvořit nebo změnit jen administrátor!")),
                qPrintable(error));
            QCOMPARE(storedBytes(), before);
        } else {
            QCOMPARE(error, QString());
            // An accepted change must really alter the stored bytes; without this, an OK that
            // stored nothing would pass.
            QVERIFY(storedBytes() != before);
        }
    }

    // Calls the store without any form, to show that the rule is enforced there. The lists being
    // stored are judged against those in the database, not against what the caller says they were.
    void storingChecksWhatIsStoredNow()
    {
        Program& pr = program();
        TGContainerPtr defs = emptyDefinitions();
        addDefinition(defs.get(), QStringLiteral("VOLNY"), QStringLiteral("Bez práv"),
            QStringLiteral("select * from DRUH"), true, false);
        store(defs.get());
        pr.module->security->admin = false;
        // Straight to the store, past any editor.
        TUserBrowserDefinition::SetSQL(defs->currentItems(0), QStringLiteral("select * from SYS_USR"));
        QVERIFY(raised([&] {
            TUserBrowserDefinition::StoreBrowserDefinitions(defs.get());
        }).startsWith(QStringLiteral("Seznam bez kontroly databázových práv")));
        QCOMPARE(TUserBrowserDefinition::GetSQL(TUserBrowserDefinition::LoadBrowserDefinitions()->currentItems(0)),
            QStringLiteral("select * from DRUH"));
        // Ticking the check makes it anyone's.
        TUserBrowserDefinition::SetCheckDBRights(defs->currentItems(0), true);
        TUserBrowserDefinition::StoreBrowserDefinitions(defs.get());
        QVERIFY(TUserBrowserDefinition::GetCheckDBRights(
            TUserBrowserDefinition::LoadBrowserDefinitions()->currentItems(0)));
    }

    void loadingAnUncheckedFile_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << true;
        QTest::newRow("other user") << false;
    }
    // Loads two files in one choice, the second of them without the rights check. An administrator
    // gets both; another user is refused, and the message names the file without its folder.
    void loadingAnUncheckedFile()
    {
        QFETCH(bool, admin);
        Program& pr = program();
        pr.module->security->admin = admin;
        QTemporaryDir dir;
        // PRVNI is the checked list and comes first in the choice. If files were added one by one,
        // it would already be in the container when VOLNY is refused, so the expected count of 0
        // proves that the choice is taken whole or not at all.
        for (const QString& code : { QStringLiteral("PRVNI"), QStringLiteral("VOLNY") }) {
            TGContainerPtr one = TGConfigurationContainer::Create();
            TUserBrowserDefinition::SetSQL(one.get(), QStringLiteral("select 1"));
            TUserBrowserDefinition::SetCheckDBRights(one.get(), code == QLatin1String("PRVNI"));
            one->saveToFile(dir.filePath(code + QStringLiteral(".brw")));
        }
        TGContainerPtr defs = emptyDefinitions();
        TUserBrowserConfigurationForm form(nullptr, nullptr, defs.get());
        pr.f.dialogs->answerFiles(
            { dir.filePath(QStringLiteral("PRVNI.brw")), dir.filePath(QStringLiteral("VOLNY.brw")) });
        const QString error = raised([&] { form.A_LoadExecute(); });
        if (admin) {
            QCOMPARE(error, QString());
            QCOMPARE(codes(defs.get()), (QStringList { "PRVNI", "VOLNY" }));
        } else {
            QCOMPARE(error,
                QStringLiteral("Soubor \"VOLNY.brw\" obsahuje seznam bez kontroly databázových práv, který může "
                               "načíst jen administrátor!"));
            // Nothing of the choice comes in.
            QCOMPARE(defs->currentCount(), 0);
        }
    }

    // A code taken from a file name must meet the same rule as one typed in the form. The bar is
    // allowed in file names on Unix-like systems, so a file can carry a code that is refused here.
    void loadingAFileWithABadCode()
    {
        Program& pr = program();
        QTemporaryDir dir;
        TGContainerPtr one = TGConfigurationContainer::Create();
        TUserBrowserDefinition::SetSQL(one.get(), QStringLiteral("select 1"));
        one->saveToFile(dir.filePath(QStringLiteral("A|B.brw")));
        TGContainerPtr defs = emptyDefinitions();
        TUserBrowserConfigurationForm form(nullptr, nullptr, defs.get());
        pr.f.dialogs->answerFiles({ dir.filePath(QStringLiteral("A|B.brw")) });
        QCOMPARE(raised([&] { form.A_LoadExecute(); }),
            QStringLiteral("Kód seznamu \"A|B\" nesmí obsahovat lomítko, zpětné lomítko ani svislou čáru!"));
        QCOMPARE(defs->currentCount(), 0);
    }
};

// Written out because the tests need TFrameApplication as their application object. It is created
// before the test object and outlives it, as Qt widgets require an application for as long as they
// exist.
int main(int argc, char** argv)
{
    TFrameApplication app(argc, argv);
    TestUserBrowserCfg test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userbrowsercfg.moc"
