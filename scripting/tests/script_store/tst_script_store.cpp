/*
 * Checks the script manager against a real store: how sources and passwords are kept in the script
 * container, how variables reach a running script, which errors come out, and how rows are
 * created, exported, imported and deleted. Most tests run on one SQLite connection whose tables
 * are emptied before each test; one repeats the main row operations on Firebird. A fake editor and
 * a scripted dialog service take the place of the windows, so a test queues its answers first and
 * then calls the manager. Results are read back from the table rather than from the manager
 * wherever the stored form matters.
 */
#include "foundation/GStrUtil.h"
#include "platform/data/DataSet.h"
#include "platform/data/tests/dataset/DataSetFixture.h"
#include "platform/script/data/fsDBRTTI.h"
#include "platform/ui/DialogService.h"
#include "scripting/ScriptManager.h"
#include "scripting/tests/ScriptTables.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

// An exception class that the script manager cannot know, used to check that a foreign error keeps
// its class.
REFEKTA_DECLARE_EXCEPTION(ETestOther, Exception)

namespace {

const QString App = QStringLiteral("REFEKTA");

// The editor and the values window as a test drives them: each opening is
// counted, the script container is changed as the test says and saved (or not).
class FakeEditor : public TScriptEditorService {
public:
    // Counts openings of both windows, so zero proves that neither was reached.
    int opened = 0;
    bool save = true;
    std::function<void(TGConfigurationContainer&)> change;
    QString seenName, seenCategory;
    // Values window: what it sets, and whether it closes with OK.
    std::function<void(TGConfigurationContainer&)> setValues;

    void editScript(TScriptManager&, const TGConfigurationContainer& scriptCCF, const TGConfigurationContainer&,
        const QString& scriptName, const QString& categoryName, const QString& comment,
        const TSaveScriptHandler& saveHandler) override
    {
        ++opened;
        seenName = scriptName;
        seenCategory = categoryName;
        // The container arrives as const, so the change is made on a clone. The stored row can
        // only learn of it through the save handler; with save switched off the editor closes and
        // the change is lost.
        TGContainerPtr copy = scriptCCF.clone();
        if (change)
            change(*copy);
        if (save)
            saveHandler(*copy, comment);
    }
    bool editUserVarValues(
        const TGConfigurationContainer&, TGConfigurationContainer& values, TGConfigurationContainer*) override
    {
        ++opened;
        // Without a setter the window counts as cancelled: the values stay untouched and the
        // caller gets false.
        if (!setValues)
            return false;
        setValues(values);
        return true;
    }
};

QByteArray hex(const char* text)
{
    // fromHex skips characters that are not hex digits, so the spaces in the test data are only
    // there for reading.
    return QByteArray::fromHex(text);
}

QByteArray xored(QByteArray bytes, quint8 key)
{
    // XOR undoes itself, so the same function turns a plain block into the stored one and back.
    // With the key 0x5A, for example, the byte 0x09 becomes 0x53, and 0x53 becomes 0x09 again.
    for (char& b : bytes)
        b = char(b ^ char(key));
    return bytes;
}

TGContainerPtr scriptWithSource(const QString& source)
{
    TGContainerPtr cc = TGConfigurationContainer::Create();
    // No password is set here, so the text is stored readable in the SourceCode element.
    TScriptManager::saveSourceCodeToCCF(*cc, source);
    return cc;
}

// A definition container for one user variable.
void defineVariable(TGConfigurationContainer& scriptCCF, const QString& name, TGContainerPtr defaultValue)
{
    // A definition lies at VariableDefinitions, then the variable's name, then DefaultValue and
    // Description. Setting the context moves the container's current position, and the last line
    // of the function sets it again so that it does not stay on the definitions. The default value
    // is moved in and belongs to the container afterwards.
    TGConfigurationContainer* defs = scriptCCF.setContext(QStringLiteral("VariableDefinitions"), true);
    TGContainerPtr def = TGConfigurationContainer::Create();
    def->currentAddItem(QStringLiteral("DefaultValue"), std::move(defaultValue));
    def->currentSetString(QStringLiteral("Description"), QStringLiteral("Proměnná ") + name, true);
    defs->currentAddItem(name, std::move(def));
    scriptCCF.setContext(QString(), false);
}

} // namespace

class TestScriptStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order of their declaration, with init() before each
    // one. A slot ending in _data supplies the rows for the test of the same name and is not a
    // test itself.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void scrambledSource_data();
    void scrambledSource();
    void unreadableBlockIsNeverSavedOver();
    void passwordSwapsTheSourceElement();
    void passwords_data();
    void passwords();
    void wrongPasswordOpensNoEditor();
    void userVariables();
    void userValuesOfAMissingRow();
    void runErrors_data();
    void runErrors();
    void emptyScriptDoesNothing();
    void exportAndImport();
    void exportRefusesPathNames();
    void newScriptWithoutSave();
    void deleteWritesTheLog();
    void listsAreSortedAndParameterised();
    void rowOperationsOnFirebird();

private:
    void createTables(TADOConnection& c, const TestDatabase& db);
    void storeRow(TADOConnection& c, const QString& category, const QString& name, const TGConfigurationContainer* ccf,
        const TGConfigurationContainer* userValues = nullptr);
    QByteArray rowBlob(TADOConnection& c, const QString& category, const QString& name, const QString& field);
    // What the scripts printed, in order. The Print procedure is registered in the global unit, so
    // scripts run by another manager or on another database write here as well.
    QStringList printed;

    // Declared before the connection, so it is destroyed after it.
    TestDatabase m_db { TestDatabase::SQLite };
    std::unique_ptr<TADOConnection> m_conn;
    // The fake services are shared with the global service slots; the copies here let a test set
    // answers and read what was seen.
    std::shared_ptr<FakeEditor> m_editor;
    std::shared_ptr<TScriptedDialogService> m_dialogs;
};

void TestScriptStore::createTables(TADOConnection& c, const TestDatabase& db)
{
    scripttest::createScriptTables(c, db);
}

void TestScriptStore::initTestCase()
{
    m_conn = m_db.connectOrSkip(__FILE__, __LINE__);
    QVERIFY(m_conn);
    createTables(*m_conn, m_db);
    fsRegisterDataClasses(TfsScript::GlobalUnit());
    TfsScript::GlobalUnit().AddMethod(QStringLiteral("procedure Print(v: Variant)"), [this](TfsMethodHelper& h) {
        printed.append(h.GetVParam(0).toString());
        return TfsVariant();
    });
    // The two procedures differ only in the class they throw. runErrors needs both, because the
    // manager treats a script's own message differently from other errors.
    TfsScript::GlobalUnit().AddMethod(QStringLiteral("procedure RaiseErrorMessage(const Msg: string)"),
        [](TfsMethodHelper& h) -> TfsVariant { throw TErrorMessageException(h.GetVParam(0).toString()); });
    TfsScript::GlobalUnit().AddMethod(QStringLiteral("procedure RaiseOther(const Msg: string)"),
        [](TfsMethodHelper& h) -> TfsVariant { throw ETestOther(h.GetVParam(0).toString()); });
}

void TestScriptStore::init()
{
    m_conn->Execute(QStringLiteral("DELETE FROM SYS_SCR"));
    m_conn->Execute(QStringLiteral("DELETE FROM SYS_LOG"));
    printed.clear();
    // The key byte is global and scrambledSource leaves another one behind, so it is set back
    // before each test.
    SetScriptKeyByte(DefaultScriptKeyByte);
    // New services for each test, so that answers or counts left over from one test cannot reach
    // the next.
    m_editor = std::make_shared<FakeEditor>();
    SetScriptEditorService(m_editor);
    m_dialogs = std::make_shared<TScriptedDialogService>();
    SetDialogService(m_dialogs);
}

void TestScriptStore::cleanupTestCase()
{
    // The global slots are cleared so that they do not keep the fakes alive after the tests.
    SetScriptEditorService(nullptr);
    SetDialogService(nullptr);
    m_conn.reset();
}

void TestScriptStore::storeRow(TADOConnection& c, const QString& category, const QString& name,
    const TGConfigurationContainer* ccf, const TGConfigurationContainer* userValues)
{
    scripttest::storeScriptRow(c, App, category, name, ccf, userValues);
}

QByteArray TestScriptStore::rowBlob(
    TADOConnection& c, const QString& category, const QString& name, const QString& field)
{
    TADOQuery q;
    q.setConnection(&c);
    // The names are passed as parameters, so quotes in them need no care. The application ID is
    // not part of the condition; the rows looked up here are stored under a single one.
    q.SQL().setText(QStringLiteral("SELECT * FROM SYS_SCR WHERE ScriptCategoryName = :c AND ScriptName = :n"));
    q.Parameters().ParamByName(QStringLiteral("c")).Value = category;
    q.Parameters().ParamByName(QStringLiteral("n")).Value = name;
    q.Open();
    // A missing row gives a marker text, so that it cannot be mistaken for a row with an empty
    // blob.
    return q.IsEmpty() ? QByteArray("<no row>") : q.FieldByName(field).AsBytes();
}

// ---------------------------------------------------------------- source scrambling

void TestScriptStore::scrambledSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("plainBlock");
    QTest::newRow("short string") << QStringLiteral("abc") << hex("06036162 63");
    // With 256 characters the length no longer fits into one byte, which holds at most 255.
    QTest::newRow("long string") << QString(256, QLatin1Char('x')) << hex("0C00010000") + QByteArray(256, 'x');
    // "čaj": 4 bytes of UTF-8 for 3 characters.
    QTest::newRow("UTF-8 string") << QStringLiteral("čaj") << hex("1404000000C48D616A");
    // "ččč": 6 bytes of UTF-8, twice the 3 characters.
    QTest::newRow("wide string") << QStringLiteral("ččč") << hex("12030000000D010D010D01");
}

void TestScriptStore::scrambledSource()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, plainBlock);
    // Two keys show that the stored block follows the key byte in use while the source read back
    // stays the same.
    for (const quint8 key : { DefaultScriptKeyByte, quint8(0x5A) }) {
        SetScriptKeyByte(key);
        TGContainerPtr cc = TGConfigurationContainer::Create();
        // The password has to come first: saving the source looks at whether the container has one
        // and then writes CryptedSourceCode instead of SourceCode.
        TScriptManager::saveScriptPasswordToCCF(*cc, QStringLiteral("heslo"));
        TScriptManager::saveSourceCodeToCCF(*cc, source);
        QVERIFY(!cc->currentFindElement(QStringLiteral("SourceCode")));
        QCOMPARE(cc->currentGetBinaryObject(QStringLiteral("CryptedSourceCode")), xored(plainBlock, key));
        QCOMPARE(TScriptManager::loadSourceCodeFromCCF(*cc), source);
    }
}

void TestScriptStore::unreadableBlockIsNeverSavedOver()
{
    const QString unreadable = QStringLiteral("Zašifrovaný zdrojový text skriptu nelze přečíst: je poškozen, nebo byl"
                                              " uložen s jiným klíčem!");
    // The first block is the valid one for "abc" from the rows above with one byte left over. The
    // second ends after a single byte. The third has 0x0A, so 10, where the valid block has its
    // length, with only two bytes behind it.
    const QList<QByteArray> blocks = { hex("0603616263FF"), hex("09"), hex("060A6162") };
    for (const QByteArray& block : blocks) {
        TGContainerPtr cc = TGConfigurationContainer::Create();
        TScriptManager::saveScriptPasswordToCCF(*cc, QStringLiteral("heslo"));
        // The block is written directly into the element, because saving through the manager would
        // produce a readable one.
        cc->currentSetBinaryObject(QStringLiteral("CryptedSourceCode"), xored(block, DefaultScriptKeyByte), true);
        try {
            (void)TScriptManager::loadSourceCodeFromCCF(*cc);
            QFAIL("an unreadable block was read");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), unreadable);
        }
    }
    // Opened for editing with the right password, the row stays as it was.
    TGContainerPtr cc = TGConfigurationContainer::Create();
    TScriptManager::saveScriptPasswordToCCF(*cc, QStringLiteral("heslo"));
    cc->currentSetBinaryObject(QStringLiteral("CryptedSourceCode"), xored(hex("09"), DefaultScriptKeyByte), true);
    storeRow(*m_conn, QStringLiteral("K"), QStringLiteral("Zamceny"), cc.get());
    // The stored bytes are kept for the comparison at the end. The password given below is the
    // right one, so the refusal can only come from the unreadable block.
    const QByteArray before
        = rowBlob(*m_conn, QStringLiteral("K"), QStringLiteral("Zamceny"), QStringLiteral("ScriptCCF"));
    m_dialogs->answerText(QStringLiteral("heslo"));
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    try {
        manager.editScript(QStringLiteral("K"), QStringLiteral("Zamceny"));
        QFAIL("an unreadable script was edited");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), unreadable);
    }
    // The error has to come before the editor opens; an editor opened with no text could save that
    // over the block.
    QCOMPARE(m_editor->opened, 0);
    QCOMPARE(rowBlob(*m_conn, QStringLiteral("K"), QStringLiteral("Zamceny"), QStringLiteral("ScriptCCF")), before);
}

void TestScriptStore::passwordSwapsTheSourceElement()
{
    storeRow(*m_conn, QStringLiteral("K"), QStringLiteral("S"), scriptWithSource(QStringLiteral("begin end.")).get());
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    // Makes an editor change that sets or removes the password. The source is read while the old
    // password and the element holding the source still belong together, and is saved after the
    // password, because that save chooses the element anew.
    auto setPassword = [](const QString& password) {
        return [password](TGConfigurationContainer& cc) {
            const QString source = TScriptManager::loadSourceCodeFromCCF(cc);
            TScriptManager::saveScriptPasswordToCCF(cc, password);
            TScriptManager::saveSourceCodeToCCF(cc, source);
        };
    };
    // Loads the container from the table each time, so the checks see what was really saved and
    // not the editor's copy.
    auto stored = [this] {
        TGContainerPtr cc = TGConfigurationContainer::Create();
        cc->loadFromBytes(rowBlob(*m_conn, QStringLiteral("K"), QStringLiteral("S"), QStringLiteral("ScriptCCF")));
        return cc;
    };
    // The script has no password yet, so no text answer is queued for this first edit.
    m_editor->change = setPassword(QStringLiteral("Heslo"));
    QVERIFY(manager.editScript(QStringLiteral("K"), QStringLiteral("S")));
    TGContainerPtr locked = stored();
    QVERIFY(!locked->currentFindElement(QStringLiteral("SourceCode")));
    QVERIFY(locked->currentFindElement(QStringLiteral("CryptedSourceCode")));
    // A password set this way is stored as a container and not as text or as one binary value, the
    // two older forms.
    QVERIFY(locked->currentFindElement(QStringLiteral("PWD"))->isContainer());
    QCOMPARE(TScriptManager::loadSourceCodeFromCCF(*locked), QStringLiteral("begin end."));

    // "heslo" opens a script locked with "Heslo", since the case of the letters A to Z does not
    // count.
    m_dialogs->answerText(QStringLiteral("heslo"));
    // Without a password both the PWD element and the scrambled block have to go, and the source
    // returns to the readable element.
    m_editor->change = setPassword(QString());
    QVERIFY(manager.editScript(QStringLiteral("K"), QStringLiteral("S")));
    TGContainerPtr open = stored();
    QVERIFY(!open->currentFindElement(QStringLiteral("PWD")));
    QVERIFY(!open->currentFindElement(QStringLiteral("CryptedSourceCode")));
    QCOMPARE(open->currentGetString(QStringLiteral("SourceCode")), QStringLiteral("begin end."));
}

void TestScriptStore::passwords_data()
{
    QTest::addColumn<int>("kind"); // 0 verifier set with "password", 1 legacy binary, 2 legacy String
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("opens");
    // Only the letters A to Z are compared without regard to case. "čAJ" therefore opens "čaj",
    // but "Čaj" does not; the legacy binary rows below follow the same rule with "é" and "É".
    QTest::newRow("verifier, other case of A to Z") << 0 << "Tajne heslo"
                                                    << "tAJNE HESLO" << true;
    QTest::newRow("verifier, Č against č") << 0 << "čaj"
                                           << "Čaj" << false;
    QTest::newRow("verifier, č in its case") << 0 << "čaj"
                                             << "čAJ" << true;
    QTest::newRow("verifier, wrong") << 0 << "Tajne"
                                     << "Tajny" << false;
    QTest::newRow("legacy binary") << 1 << "Tajné"
                                   << "TAJNé" << true;
    QTest::newRow("legacy binary, é against É") << 1 << "Tajné"
                                                << "TAJNÉ" << false;
    // ScrambleAnsiPassword turns the bytes C2 89 into "ab".
    QTest::newRow("legacy String") << 2 << QString::fromUtf8("\u00C2\u2030") << "AB" << true;
}

void TestScriptStore::passwords()
{
    QFETCH(int, kind);
    QFETCH(QString, password);
    QFETCH(QString, entry);
    QFETCH(bool, opens);
    TGContainerPtr cc = TGConfigurationContainer::Create();
    // Only the first kind goes through the manager's own method. The two legacy kinds write the
    // PWD element directly, since that method saves the container form.
    if (kind == 0)
        TScriptManager::saveScriptPasswordToCCF(*cc, password);
    else if (kind == 1)
        cc->currentSetBinaryObject(QStringLiteral("PWD"), EncodePassword(password), true);
    else
        cc->currentSetString(QStringLiteral("PWD"), password, true);
    TScriptManager::saveSourceCodeToCCF(*cc, QStringLiteral("begin end."));
    storeRow(*m_conn, QStringLiteral("K"), QStringLiteral("S"), cc.get());
    m_dialogs->answerText(entry);
    // Queued for the message about a wrong password. In the rows that open the script, this answer
    // is left unused.
    m_dialogs->answerMessage(mrOk);
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    QCOMPARE(manager.editScript(QStringLiteral("K"), QStringLiteral("S")), opens);
    QCOMPARE(m_editor->opened, opens ? 1 : 0);
    if (!opens)
        return;
    // Saved once, the password is a verifier of what was entered.
    TGContainerPtr saved = TGConfigurationContainer::Create();
    // One save is enough to convert the legacy forms: PWD is a container afterwards. What it
    // matches is the text as entered, "AB" for example, and the source must survive the
    // conversion.
    saved->loadFromBytes(rowBlob(*m_conn, QStringLiteral("K"), QStringLiteral("S"), QStringLiteral("ScriptCCF")));
    QVERIFY(saved->currentFindElement(QStringLiteral("PWD"))->isContainer());
    QVERIFY(TScriptManager::loadScriptPasswordFromCCF(*saved).matches(entry));
    QCOMPARE(TScriptManager::loadSourceCodeFromCCF(*saved), QStringLiteral("begin end."));
}

void TestScriptStore::wrongPasswordOpensNoEditor()
{
    TGContainerPtr cc = TGConfigurationContainer::Create();
    TScriptManager::saveScriptPasswordToCCF(*cc, QStringLiteral("heslo"));
    TScriptManager::saveSourceCodeToCCF(*cc, QStringLiteral("begin end."));
    storeRow(*m_conn, QStringLiteral("K"), QStringLiteral("S"), cc.get());
    QStringList questions;
    m_dialogs->answerText(QStringLiteral("spatne"));
    // The answer is a function here, so the text of the message can be recorded before the box is
    // closed with OK.
    m_dialogs->answerMessage([&questions](const TMessageRequest& r) {
        questions.append(r.text);
        return mrOk;
    });
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    QVERIFY(!manager.editScript(QStringLiteral("K"), QStringLiteral("S")));
    QCOMPARE(questions, QStringList { QStringLiteral("Neplatné heslo!") });
    QCOMPARE(m_editor->opened, 0);
}

// ---------------------------------------------------------------- variables

void TestScriptStore::userVariables()
{
    // The script prints one variable for each origin: Pocet has a stored value, Jmeno only a
    // default, and Firma comes from the application alone.
    TGContainerPtr cc = scriptWithSource(QStringLiteral("begin Print(Pocet); Print(Jmeno); Print(Firma); end."));
    defineVariable(*cc, QStringLiteral("Pocet"), TGConfigurationContainer::CreateInteger(3));
    defineVariable(*cc, QStringLiteral("Jmeno"), TGConfigurationContainer::CreateString(QStringLiteral("výchozí")));
    TGContainerPtr values = TGConfigurationContainer::Create();
    values->currentSetInteger(QStringLiteral("Pocet"), 7, true);
    storeRow(*m_conn, QStringLiteral("K"), QStringLiteral("S"), cc.get(), values.get());
    // The manager calls this to fill in the application's variables. Jmeno is set on purpose
    // although the script defines a variable of that name, so the two collide.
    auto appVariables = [](TGConfigurationContainer& v) {
        v.currentSetString(QStringLiteral("Firma"), QStringLiteral("Tarnel"), true);
        v.currentSetString(QStringLiteral("Jmeno"), QStringLiteral("aplikace"), true);
    };
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"), appVariables);
    manager.executeScript(QStringLiteral("K"), QStringLiteral("S"));
    // A stored value is used, a missing one falls back to its default, and a
    // user variable wins over an application variable of its name.
    QCOMPARE(printed, (QStringList { "7", "výchozí", "Tarnel" }));

    // The values go out and back unchanged; the values window stores what it saves.
    TGContainerPtr out = TGConfigurationContainer::Create();
    // The directions are named after the container: "save" copies the values from the row into it,
    // "load" writes them from it into the row.
    manager.saveUserVarValuesToCCF(QStringLiteral("K"), QStringLiteral("S"), *out);
    QCOMPARE(out->currentGetInteger(QStringLiteral("Pocet")), 7);
    out->currentDeleteItem(QStringLiteral("Pocet"));
    // Loading replaces the stored values as a whole. Pocet was removed from the container, so it
    // prints its default 3 afterwards and not the earlier 7.
    manager.loadUserVarValuesFromCCF(QStringLiteral("K"), QStringLiteral("S"), *out);
    printed.clear();
    manager.executeScript(QStringLiteral("K"), QStringLiteral("S"));
    QCOMPARE(printed, (QStringList { "3", "výchozí", "Tarnel" }));

    m_editor->setValues
        = [](TGConfigurationContainer& v) { v.currentSetString(QStringLiteral("Jmeno"), QStringLiteral("Eva"), true); };
    QVERIFY(manager.editUserVarValues(QStringLiteral("K"), QStringLiteral("S"), nullptr));
    printed.clear();
    manager.executeScript(QStringLiteral("K"), QStringLiteral("S"));
    QCOMPARE(printed, (QStringList { "3", "Eva", "Tarnel" }));
    // An empty setter makes the window report a cancel, and the manager passes that on as false.
    m_editor->setValues = {};
    QVERIFY(!manager.editUserVarValues(QStringLiteral("K"), QStringLiteral("S"), nullptr));

    // Without definitions only the connection and the application variables are there.
    storeRow(*m_conn, QStringLiteral("K"), QStringLiteral("Bez"),
        scriptWithSource(QStringLiteral("begin Print(Jmeno); Print(connection.Connected); end.")).get());
    printed.clear();
    manager.executeScript(QStringLiteral("K"), QStringLiteral("Bez"));
    // Jmeno now prints the application's value, because this script defines no variable that would
    // hide it.
    QCOMPARE(printed, (QStringList { "aplikace", "True" }));
}

void TestScriptStore::userValuesOfAMissingRow()
{
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    TGContainerPtr cc = TGConfigurationContainer::Create();
    const QString notFound = QStringLiteral("Skript s názvem \"Nic\" v kategorii \"K\" nenalezen!");
    try {
        manager.saveUserVarValuesToCCF(QStringLiteral("K"), QStringLiteral("Nic"), *cc);
        QFAIL("no error");
    } catch (const Exception& e) {
        // The text speaks of reading from the database, since filling the container reads the row;
        // the opposite direction below reports an error while saving. In both cases the cause
        // follows after a single CR.
        QCOMPARE(e.Message(), "Chyba při načítání hodnot uživatelských proměnných z databáze!\r" + notFound);
    }
    try {
        manager.loadUserVarValuesFromCCF(QStringLiteral("K"), QStringLiteral("Nic"), *cc);
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), "Chyba při ukládání hodnot uživatelských proměnných do databáze!\r" + notFound);
    }
}

// ---------------------------------------------------------------- running

void TestScriptStore::runErrors_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("message");
    // The unknown name stands in the second line after two spaces, which gives the position 2:3.
    QTest::newRow("compile error") << "begin\n  x := 1;\nend."
                                   << "EfsScriptError"
                                   << "Chyba při provedení skriptu!\r\nNeznámý identifikátor 'x' na 2:3!";
    // A message the script raises itself reaches the user as it is. The other rows get an
    // introductory line in front, but the class of the exception stays the same, so callers can
    // still catch it by type.
    QTest::newRow("own message") << "begin RaiseErrorMessage('Chybí období'); end."
                                 << "TErrorMessageException"
                                 << "Chybí období";
    QTest::newRow("other error keeps its class") << "begin RaiseOther('Nelze'); end."
                                                 << "ETestOther"
                                                 << "Chyba při provedení skriptu!\r\nNelze";
    QTest::newRow("abort") << "begin Abort; end."
                           << "EAbort"
                           << "Chyba při provedení skriptu!\r\nOperation aborted";
}

void TestScriptStore::runErrors()
{
    QFETCH(QString, source);
    QFETCH(QString, className);
    QFETCH(QString, message);
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    try {
        // This overload takes the source text itself, so no row has to be stored.
        manager.executeScript(source, nullptr);
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(QString::fromLatin1(e.ClassName()), className);
        QCOMPARE(e.Message(), message);
    }
}

void TestScriptStore::emptyScriptDoesNothing()
{
    // A null container leaves ScriptCCF empty in the row. Running such a script is no error and
    // has no effect.
    storeRow(*m_conn, QStringLiteral("K"), QStringLiteral("Prazdny"), nullptr);
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    manager.executeScript(QStringLiteral("K"), QStringLiteral("Prazdny"));
    QVERIFY(printed.isEmpty());
}

// ---------------------------------------------------------------- files

void TestScriptStore::exportAndImport()
{
    QTemporaryDir dir;
    TGContainerPtr cc = scriptWithSource(QStringLiteral("begin Print('z exportu'); end."));
    TGContainerPtr values = TGConfigurationContainer::Create();
    values->currentSetInteger(QStringLiteral("Pocet"), 7, true);
    storeRow(*m_conn, QStringLiteral("Kategorie A"), QStringLiteral("Vypis"), cc.get(), values.get());
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    manager.saveScriptToFile(QStringLiteral("Kategorie A"), QStringLiteral("Vypis"), dir.path());
    // The file is named after the script alone; the category travels inside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("Vypis.NES") });

    // Into another database.
    TestDatabase other(TestDatabase::SQLite);
    auto conn = other.connectOrSkip(__FILE__, __LINE__);
    QVERIFY(conn);
    createTables(*conn, other);
    TScriptManager target(conn.get(), App, QStringLiteral("novak"));
    target.loadScriptFromFile(dir.filePath(QStringLiteral("Vypis.NES")));
    TADOQuery q;
    q.setConnection(conn.get());
    q.SQL().setText(QStringLiteral("SELECT * FROM SYS_SCR"));
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("ScriptCategoryName")).AsString(), QStringLiteral("Kategorie A"));
    QCOMPARE(q.FieldByName(QStringLiteral("ScriptName")).AsString(), QStringLiteral("Vypis"));
    // The exported row had GSystem 1 and GModified 0. An imported script is marked the other way
    // round, as a modified script that is not a system one.
    QCOMPARE(q.FieldByName(QStringLiteral("GSystem")).AsInteger(), 0);
    QCOMPARE(q.FieldByName(QStringLiteral("GModified")).AsInteger(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("GComment")).AsString(), QStringLiteral("Popis Vypis"));
    // The exported row had Pocet = 7 among its user values; they are not carried over.
    QVERIFY(q.FieldByName(QStringLiteral("UserVarValuesCCF")).IsNull());
    TGContainerPtr imported = TGConfigurationContainer::Create();
    imported->loadFromBlobField(&q.FieldByName(QStringLiteral("ScriptCCF")));
    // Category and comment go back into their own columns, so they must not remain as elements of
    // the stored container.
    QVERIFY(!imported->currentFindElement(QStringLiteral("ScriptCategoryName")));
    QVERIFY(!imported->currentFindElement(QStringLiteral("Comment")));
    target.executeScript(QStringLiteral("Kategorie A"), QStringLiteral("Vypis"));
    QCOMPARE(printed, QStringList { QStringLiteral("z exportu") });

    // A file without an extension gives the script its whole name.
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("Vypis.NES")), dir.filePath(QStringLiteral("BezPripony"))));
    target.loadScriptFromFile(dir.filePath(QStringLiteral("BezPripony")));
    QVERIFY(target.scriptExists(QStringLiteral("Kategorie A"), QStringLiteral("BezPripony")));

    // The existing file is overwritten only after a yes.
    // The message boxes show CR LF as one line break.
    m_dialogs->answerMessage(mrNo);
    manager.saveScriptToFile(QStringLiteral("Kategorie A"), QStringLiteral("Vypis"), dir.path() + QLatin1Char('/'));
    // A single message in the whole test means that the first export, with no file there yet, did
    // not ask. The folder is passed with a trailing slash this time, and the path shown must still
    // have just one separator.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().text,
        QStringLiteral("Soubor: \"%1\" již existuje.\nMá být tento soubor přepsán?")
            .arg(dir.filePath(QStringLiteral("Vypis.NES"))));
}

void TestScriptStore::exportRefusesPathNames()
{
    QTemporaryDir dir;
    // Joined to the folder, this name would lead to the directory above it, so the export has to
    // refuse it before writing.
    storeRow(
        *m_conn, QStringLiteral("K"), QStringLiteral("../ven"), scriptWithSource(QStringLiteral("begin end.")).get());
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    try {
        manager.saveScriptToFile(QStringLiteral("K"), QStringLiteral("../ven"), dir.path());
        QFAIL("a name with a path separator was exported");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(),
            QStringLiteral("Skript s názvem \"../ven\" nelze uložit do souboru: název obsahuje"
                           " oddělovač cesty!"));
    }
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// ---------------------------------------------------------------- rows

void TestScriptStore::newScriptWithoutSave()
{
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    m_editor->save = false;
    // The editor opens but does not save. The manager then answers false, and no row may be left
    // behind.
    QVERIFY(!manager.newScript(QStringLiteral("K"), QStringLiteral("Novy"), nullptr, QString()));
    QCOMPARE(m_editor->opened, 1);
    QVERIFY(!manager.scriptExists(QStringLiteral("K"), QStringLiteral("Novy")));

    m_editor->save = true;
    m_editor->change
        = [](TGConfigurationContainer& cc) { TScriptManager::saveSourceCodeToCCF(cc, QStringLiteral("begin end.")); };
    QVERIFY(manager.newScript(QStringLiteral("K"), QStringLiteral("Novy"), nullptr, QStringLiteral("Můj skript")));
    QCOMPARE(m_editor->seenName, QStringLiteral("Novy"));
    TGContainerPtr saved = TGConfigurationContainer::Create();
    saved->loadFromBytes(rowBlob(*m_conn, QStringLiteral("K"), QStringLiteral("Novy"), QStringLiteral("ScriptCCF")));
    // The container holds more than the editor put in: the creation time has been added by the
    // time the row is stored.
    QVERIFY(saved->currentFindElement(QStringLiteral("CreateDateTime")));
    QCOMPARE(saved->currentGetString(QStringLiteral("SourceCode")), QStringLiteral("begin end."));
}

void TestScriptStore::deleteWritesTheLog()
{
    storeRow(
        *m_conn, QStringLiteral("K"), QStringLiteral("Pryc"), scriptWithSource(QStringLiteral("begin end.")).get());
    // The answers are used in the order they are queued: the first deletion is declined and the
    // second confirmed.
    m_dialogs->answerMessage(mrNo);
    m_dialogs->answerMessage(mrYes);
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    QVERIFY(!manager.deleteScript(QStringLiteral("K"), QStringLiteral("Pryc")));
    QVERIFY(manager.scriptExists(QStringLiteral("K"), QStringLiteral("Pryc")));
    QVERIFY(manager.deleteScript(QStringLiteral("K"), QStringLiteral("Pryc")));
    QVERIFY(!manager.scriptExists(QStringLiteral("K"), QStringLiteral("Pryc")));
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages.last().text,
        QStringLiteral("Opravdu si přejete zrušit skript s názvem \"Pryc\" v kategorii \"K\"?"));
    // No is the preselected answer, so a hasty confirmation does not delete the script.
    QCOMPARE(m_dialogs->messages.last().defaultResult, mrNo);
    TADOQuery log;
    log.setConnection(m_conn.get());
    log.SQL().setText(QStringLiteral("SELECT * FROM SYS_LOG"));
    log.Open();
    // Two attempts but one log row: a declined deletion is not logged.
    QCOMPARE(log.RecordCount(), 1);
    // The log columns are of fixed width and may come back padded with spaces, hence the trimming.
    QCOMPARE(log.FieldByName(QStringLiteral("GCategory")).AsString().trimmed(), QStringLiteral("Manažer skriptů"));
    QCOMPARE(log.FieldByName(QStringLiteral("GDecription")).AsString().trimmed(),
        QStringLiteral("Zrušen skript s názvem \"Pryc\" v kategorii \"K\"."));
}

void TestScriptStore::listsAreSortedAndParameterised()
{
    // Nine rows in three categories, stored unsorted. Each category must be listed once despite
    // its three scripts, and the apostrophe in O'Brien would break a statement put together from
    // plain text.
    for (const char* category : { "Ocel", "O'Brien", "Alfa" })
        for (const char* name : { "z", "a", "m" })
            storeRow(*m_conn, QString::fromUtf8(category), QString::fromUtf8(name),
                scriptWithSource(QStringLiteral("begin end.")).get());
    TScriptManager manager(m_conn.get(), App, QStringLiteral("novak"));
    TScriptManager otherApp(m_conn.get(), QStringLiteral("JINA"), QStringLiteral("novak"));
    QStringList list { QStringLiteral("stale") };
    manager.loadCategoryList(list);
    // The apostrophe has a lower character code than "c", so O'Brien comes before Ocel. The old
    // entry "stale" must be gone.
    QCOMPARE(list, (QStringList { "Alfa", "O'Brien", "Ocel" }));
    manager.loadScriptList(QStringLiteral("O'Brien"), list);
    QCOMPARE(list, (QStringList { "a", "m", "z" }));
    // The same table read under another application ID gives an empty list, so scripts of
    // different applications stay apart.
    otherApp.loadCategoryList(list);
    QVERIFY(list.isEmpty());
}

void TestScriptStore::rowOperationsOnFirebird()
{
    TestDatabase fb(TestDatabase::Firebird);
    auto conn = fb.connectOrSkip(__FILE__, __LINE__);
    // A skip raised inside the helper does not leave this function, so the test has to return by
    // itself when there is no connection.
    if (!conn)
        return;
    createTables(*conn, fb);
    TGContainerPtr cc = scriptWithSource(QStringLiteral("begin Print(Pocet); end."));
    defineVariable(*cc, QStringLiteral("Pocet"), TGConfigurationContainer::CreateInteger(3));
    TScriptManager manager(conn.get(), App, QStringLiteral("novak"));
    // The editor's change copies the prepared container, source and variable definition together,
    // into the one being edited. The row is thus created by the manager itself and not by the
    // helper for test rows.
    m_editor->change = [&cc](TGConfigurationContainer& edited) { cc->currentCopyTo(&edited, true); };
    QVERIFY(manager.newScript(QStringLiteral("Kategorie"), QStringLiteral("Skript"), nullptr, QString()));
    TGContainerPtr values = TGConfigurationContainer::Create();
    values->currentSetInteger(QStringLiteral("Pocet"), 9, true);
    manager.loadUserVarValuesFromCCF(QStringLiteral("Kategorie"), QStringLiteral("Skript"), *values);
    manager.executeScript(QStringLiteral("Kategorie"), QStringLiteral("Skript"));
    // The stored value 9 wins over the default 3, so the values were written to this database and
    // read back from it.
    QCOMPARE(printed, QStringList { QStringLiteral("9") });
    QStringList list;
    manager.loadScriptList(QStringLiteral("Kategorie"), list);
    QCOMPARE(list, QStringList { QStringLiteral("Skript") });
    m_dialogs->answerMessage(mrYes);
    QVERIFY(manager.deleteScript(QStringLiteral("Kategorie"), QStringLiteral("Skript")));
    QVERIFY(!manager.scriptExists(QStringLiteral("Kategorie"), QStringLiteral("Skript")));
}

// Supplies main(). The moc output is included below because the test class with Q_OBJECT is
// defined in this source.
QTEST_MAIN(TestScriptStore)
#include "tst_script_store.moc"
