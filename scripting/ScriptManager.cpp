/*
 * Stores, edits, runs, exports and imports the scripts kept in the SYS_SCR table. A row holds one
 * blob container with the source, password and variable definitions, and another with the user's
 * variable values. Where a method has a form taking names and one taking a row, the first looks
 * the row up through findScript() and calls the second. A run goes from the row to its containers,
 * then to source text and variable values, and ends in m_script, which is reused from run to run.
 * Editing goes through a separately registered editor service.
 */
#include "scripting/ScriptManager.h"

#include "database/DBPasswordHash.h"
#include "database/DBUtils.h"
#include "foundation/ContainerStream.h"
#include "foundation/DateTimeValue.h"
#include "foundation/GStrUtil.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/os/CodePage1250.h"
#include "platform/script/data/fsDBRTTI.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <mutex>

namespace {

const QString kSourceCode = QStringLiteral("SourceCode");
const QString kCryptedSourceCode = QStringLiteral("CryptedSourceCode");
const QString kPWD = QStringLiteral("PWD");
const QString kSalt = QStringLiteral("Salt");
const QString kHash = QStringLiteral("Hash");
const QString kVariableDefinitions = QStringLiteral("VariableDefinitions");
const QString kDefaultValue = QStringLiteral("DefaultValue");
const QString kCreateDateTime = QStringLiteral("CreateDateTime");
const QString kComment = QStringLiteral("Comment");
// Both a column of SYS_SCR and the name under which an exported file carries the category.
const QString kCategory = QStringLiteral("ScriptCategoryName");
const QString kLogCategory = QStringLiteral("Manažer skriptů");

// The verifier's work factor; stored verifiers depend on it, so it never changes.
constexpr int kPasswordIterations = 10000;
// Must stay a multiple of 4: the salt is filled as 32-bit words, here 16 / 4 = 4 of them.
constexpr int kSaltSize = 16;

// Scrambles and unscrambles the source of scripts that have a password. A stored source needs the
// same byte to read back, so the byte has to be set before such scripts are loaded or saved.
std::atomic<quint8> g_keyByte { DefaultScriptKeyByte };
std::mutex g_editorLock;
std::shared_ptr<TScriptEditorService> g_editor;

QString notFoundText(const QString& categoryName, const QString& scriptName)
{
    return QStringLiteral("Skript s názvem \"%1\" v kategorii \"%2\" nenalezen!").arg(scriptName, categoryName);
}

// Key columns are CHAR: engines that pad them give the blanks back.
QString keyText(TCustomADODataSet& row, const QString& field)
{
    // Trims blanks at the end only, so a name padded to a fixed width, like ABC and three blanks,
    // comes back as ABC and equals the name a caller uses.
    QString s = row.FieldByName(field).AsString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

TGContainerPtr blobContainer(TCustomADODataSet& row, const QString& field)
{
    // The container is a separate object: changes to it reach the row only through
    // storeToBlobField() and a Post().
    TGContainerPtr cc = TGConfigurationContainer::Create();
    cc->loadFromBlobField(&row.FieldByName(field));
    return cc;
}

QByteArray scrambled(QByteArray bytes)
{
    // XOR with the same byte undoes itself, so one function serves both ways: with a key of 1,
    // byte 0x41 becomes 0x40 and then 0x41 again.
    const char key = char(ScriptKeyByte());
    for (char& b : bytes)
        b = char(b ^ key);
    return bytes;
}

// Only the letters A to Z ignore their case in a script password.
QString upperAsciiLetters(QString text)
{
    // heslo and HESLO come out equal, while č and Č stay different. Stored hashes are made from
    // this form, so a wider case folding would stop some existing passwords from matching.
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return text;
}

QByteArray passwordHash(const QByteArray& salt, const QString& entry)
{
    return Pbkdf2HmacSha256(upperAsciiLetters(entry).toUtf8(), salt, kPasswordIterations);
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // taken does not depend on where the bytes differ.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

// Runs the body; a failure cancels the row's changes and is raised again.
template <class F> void postOrCancel(TCustomADODataSet& row, F&& body)
{
    // The row must already be in edit or insert state. A failure in Post() itself is handled like
    // one in the body, so the row is not left half edited, and the bare throw keeps the error's
    // class.
    try {
        body();
        row.Post();
    } catch (...) {
        row.Cancel();
        throw;
    }
}

void putInEdit(TCustomADODataSet& row)
{
    // An edit or insert already under way is kept, which lets editScript() save a new row from
    // newScript() as an insert.
    if (row.State() != dsEdit && row.State() != dsInsert)
        row.Edit();
}

} // namespace

void SetScriptEditorService(std::shared_ptr<TScriptEditorService> service)
{
    std::lock_guard<std::mutex> lock(g_editorLock);
    g_editor = std::move(service);
}

TScriptEditorService* ScriptEditorService()
{
    // The pointer is borrowed and holds as long as this service stays registered; null means that
    // none is set, which callers must test for.
    std::lock_guard<std::mutex> lock(g_editorLock);
    return g_editor.get();
}

void SetScriptKeyByte(quint8 keyByte)
{
    g_keyByte = keyByte;
}
quint8 ScriptKeyByte()
{
    return g_keyByte;
}

bool TScriptPassword::matches(const QString& entry) const
{
    // A verifier without a hash matches nothing; that is how an unreadable password element keeps
    // its script locked. A script without a password accepts whatever is entered.
    switch (kind) {
    case Verifier:
        return !hash.isEmpty() && sameBytes(passwordHash(salt, entry), hash);
    case OldText:
        return upperAsciiLetters(entry) == upperAsciiLetters(oldText);
    default:
        return true;
    }
}

// ---------------------------------------------------------------- manager

TScriptManager::TScriptManager(TADOConnection* connection, const QString& applicationID, const QString& userName,
    TAddScriptVariablesEvent addScriptVariablesEvent)
    : FConnection(connection)
    , FApplicationID(applicationID)
    , FUserName(userName)
    , AddScriptVariablesEvent(std::move(addScriptVariablesEvent))
{
}

TScriptManager::~TScriptManager() = default;

std::unique_ptr<TCustomADODataSet> TScriptManager::findScript(
    const QString& categoryName, const QString& scriptName, bool mustExist)
{
    // When mustExist is false the result may be an open but empty data set, which newScript() and
    // loadScriptFromFile() use to insert into. The caller owns the data set and must keep it alive
    // while it works with the row.
    TWaitCursor wait;
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(FConnection);
    q->SQL().setText(QStringLiteral("SELECT * FROM SYS_SCR WHERE applicationID = :applicationID"
                                    " AND ScriptCategoryName = :category AND ScriptName = :name"));
    q->Parameters().ParamByName(QStringLiteral("applicationID")).Value = FApplicationID;
    q->Parameters().ParamByName(QStringLiteral("category")).Value = categoryName;
    q->Parameters().ParamByName(QStringLiteral("name")).Value = scriptName;
    q->Open();
    if (mustExist && q->IsEmpty())
        throw Exception(notFoundText(categoryName, scriptName));
    return q;
}

void TScriptManager::loadCategoryList(QStringList& list)
{
    TWaitCursor wait;
    list.clear();
    TADOQuery q;
    q.setConnection(FConnection);
    q.SQL().setText(
        QStringLiteral("SELECT DISTINCT ScriptCategoryName FROM SYS_SCR WHERE applicationID = :applicationID"
                       " ORDER BY ScriptCategoryName"));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = FApplicationID;
    for (q.Open(); !q.Eof(); q.Next())
        list.append(keyText(q, kCategory));
}

void TScriptManager::loadScriptList(const QString& categoryName, QStringList& list)
{
    loadScriptNames(FConnection, FApplicationID, categoryName, list);
}

void TScriptManager::loadScriptNames(TADOConnection* connection, const QString& applicationID,
    const QString& categoryName, QStringList& list)
{
    TWaitCursor wait;
    // Needs no manager object, so TScriptEventManager can call it too. The database's sort order
    // is kept in the list and becomes the order in which an event runs its scripts.
    list.clear();
    TADOQuery q;
    q.setConnection(connection);
    q.LockType = ltReadOnly;
    q.CursorLocation = clUseClient;
    q.SQL().setText(QStringLiteral("SELECT ScriptName FROM SYS_SCR WHERE applicationID = :applicationID"
                                   " AND ScriptCategoryName = :category ORDER BY ScriptName"));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID;
    q.Parameters().ParamByName(QStringLiteral("category")).Value = categoryName;
    for (q.Open(); !q.Eof(); q.Next())
        list.append(keyText(q, QStringLiteral("ScriptName")));
}

bool TScriptManager::scriptExists(const QString& categoryName, const QString& scriptName)
{
    return !findScript(categoryName, scriptName, false)->IsEmpty();
}

// ---------------------------------------------------------------- editing

bool TScriptManager::newScript(const QString& categoryName, const QString& scriptName,
    const TGConfigurationContainer* scriptCCF, const QString& comment)
{
    auto row = findScript(categoryName, scriptName, false);
    // The key columns are set before editing, since editScript() reads the name and category back
    // from the row. Nothing is posted here; the save handler inside editScript() does that.
    row->Insert();
    row->FieldByName(QStringLiteral("applicationID")).setAsString(FApplicationID);
    row->FieldByName(kCategory).setAsString(categoryName);
    row->FieldByName(QStringLiteral("ScriptName")).setAsString(scriptName);
    row->FieldByName(QStringLiteral("GSystem")).setAsInteger(0);
    row->FieldByName(QStringLiteral("GModified")).setAsInteger(1);
    if (scriptCCF)
        scriptCCF->storeToBlobField(&row->FieldByName(QStringLiteral("ScriptCCF")));
    if (!comment.isEmpty())
        row->FieldByName(QStringLiteral("GComment")).setAsString(comment);
    bool saved = false;
    // A failed save has already cancelled the row in postOrCancel(), and a successful one has
    // posted it; the state tests below keep Cancel() for a row still being inserted.
    try {
        saved = editScript(*row);
    } catch (...) {
        if (row->State() == dsInsert)
            row->Cancel();
        throw;
    }
    // Closed without saving: the row never reaches the database.
    if (row->State() == dsInsert)
        row->Cancel();
    return saved;
}

bool TScriptManager::editScript(const QString& categoryName, const QString& scriptName)
{
    auto row = findScript(categoryName, scriptName, true);
    return editScript(*row);
}

// The order matters: the password is checked first, then the source is read as a test, then
// m_script gets the variables a run would have, and only then does the editor open. False means a
// cancelled prompt, a wrong password or an editor closed without saving.
bool TScriptManager::editScript(TCustomADODataSet& row)
{
    TGContainerPtr scriptCCF = blobContainer(row, QStringLiteral("ScriptCCF"));
    TGContainerPtr userValues = blobContainer(row, QStringLiteral("UserVarValuesCCF"));
    const TScriptPassword password = loadScriptPasswordFromCCF(*scriptCCF);
    if (password.kind != TScriptPassword::None) {
        QString entry;
        if (!InputPassword(nullptr, QStringLiteral("Heslo"), QStringLiteral("Skript je uzamčen zadejte heslo:"), 0,
                QLatin1Char('*'), entry))
            return false;
        if (!password.matches(entry)) {
            ErrorMsg(QStringLiteral("Neplatné heslo!"));
            return false;
        }
        // A recoverable password of an earlier version becomes a verifier at the next save.
        if (password.kind == TScriptPassword::OldText)
            saveScriptPasswordToCCF(*scriptCCF, entry);
    }
    // A source that does not read back stops here, before anything can save over it.
    (void)loadSourceCodeFromCCF(*scriptCCF);

    m_script.Clear();
    m_script.SetParent(&TfsScript::GlobalUnit());
    {
        TGContainerPtr values = createVarValuesCCF(*scriptCCF, userValues.get());
        addScriptItems(values.get());
    }
    TScriptEditorService* editor = ScriptEditorService();
    if (!editor)
        throw Exception(QStringLiteral("Editor skriptů není v tomto programu k dispozici!"));

    bool saved = false;
    // The handler borrows row and saved, so the editor may call it only during editScript(). It
    // can be called repeatedly: the first save of a new row is an insert and stamps
    // CreateDateTime, and later ones reopen the row as an edit. saved is set after the post, so a
    // failed save does not count.
    const TSaveScriptHandler save = [&row, &saved](TGConfigurationContainer& editedCCF, const QString& comment) {
        putInEdit(row);
        postOrCancel(row, [&] {
            if (row.State() == dsInsert)
                editedCCF.currentSetDateTime(kCreateDateTime, Now(), true);
            editedCCF.storeToBlobField(&row.FieldByName(QStringLiteral("ScriptCCF")));
            row.FieldByName(QStringLiteral("GComment")).setAsString(comment);
            row.FieldByName(QStringLiteral("GModified")).setAsInteger(1);
        });
        saved = true;
    };
    editor->editScript(*this, *scriptCCF, *userValues, keyText(row, QStringLiteral("ScriptName")),
        keyText(row, kCategory), row.FieldByName(QStringLiteral("GComment")).AsString(), save);
    return saved;
}

bool TScriptManager::deleteScript(const QString& categoryName, const QString& scriptName)
{
    auto row = findScript(categoryName, scriptName, true);
    return deleteScript(*row);
}

bool TScriptManager::deleteScript(TCustomADODataSet& row)
{
    // Both texts are read before the delete, because the log entry needs them when the row is
    // gone. Declining the question returns false with nothing changed.
    const QString category = keyText(row, kCategory);
    const QString name = keyText(row, QStringLiteral("ScriptName"));
    if (!QuestMsg(
            QStringLiteral("Opravdu si přejete zrušit skript s názvem \"%1\" v kategorii \"%2\"?").arg(name, category),
            false))
        return false;
    row.Delete();
    DB_AddRecordToLog(*FConnection, FApplicationID, FUserName,
        QStringLiteral("Zrušen skript s názvem \"%1\" v kategorii \"%2\".").arg(name, category), kLogCategory);
    return true;
}

// ---------------------------------------------------------------- running

void TScriptManager::executeScript(const QString& categoryName, const QString& scriptName)
{
    auto row = findScript(categoryName, scriptName, true);
    executeScript(*row);
}

void TScriptManager::executeScript(TCustomADODataSet& row)
{
    // A script row without a container has nothing to run and is passed over without an error.
    if (row.FieldByName(QStringLiteral("ScriptCCF")).IsNull())
        return;
    TGContainerPtr scriptCCF = blobContainer(row, QStringLiteral("ScriptCCF"));
    TGContainerPtr userValues = blobContainer(row, QStringLiteral("UserVarValuesCCF"));
    executeScript(*scriptCCF, *userValues);
}

void TScriptManager::executeScript(
    const TGConfigurationContainer& scriptCCF, const TGConfigurationContainer& userVarValuesCCF)
{
    // Definitions supply the defaults and the user's values override them; values may be null,
    // which addScriptItems() takes as no user variables.
    TGContainerPtr values = createVarValuesCCF(scriptCCF, &userVarValuesCCF);
    executeScript(loadSourceCodeFromCCF(scriptCCF), values.get());
}

void TScriptManager::executeScript(const QString& sourceCode, const TGConfigurationContainer* varValuesCCF)
{
    // The manager may run several scripts one after another, so what the previous one declared is
    // cleared first.
    m_script.Clear();
    m_script.SetLines(sourceCode);
    m_script.SetParent(&TfsScript::GlobalUnit());
    // What the script left (its windows among them) goes with the run, also
    // when it fails: a window never outlives the script that made it.
    struct FreeAtEnd {
        TfsScript& script;
        ~FreeAtEnd() { script.FreeObjects(); }
    } freeAtEnd { m_script };
    // Variables go in before Compile(), as the source can only be resolved against names already
    // declared. A TErrorMessageException passes unchanged, while any other Exception gets the
    // heading in front of its text.
    try {
        addScriptItems(varValuesCCF);
        if (!m_script.Compile())
            throw EfsScriptError(QStringLiteral("%1 na %2!").arg(m_script.ErrorMsg(), m_script.ErrorPos()),
                m_script.ErrorLine(), m_script.ErrorCol());
        m_script.Execute();
    } catch (const TErrorMessageException&) {
        throw;
    } catch (const Exception& e) {
        // The class stays, so that a silent abort stays silent.
        std::unique_ptr<Exception> failure = e.clone();
        failure->prependContext(QStringLiteral("Chyba při provedení skriptu!"), QStringLiteral("\r\n"));
        failure->raise();
    }
}

void TScriptManager::addScriptItems(const TGConfigurationContainer* varValuesCCF)
{
    if (FConnection)
        fsAddConnectionVariable(m_script, QStringLiteral("connection"), FConnection);
    // The owner fills a fresh container at each call, so application variables carry current
    // values into every run.
    if (AddScriptVariablesEvent) {
        TGContainerPtr variables = TGConfigurationContainer::Create();
        AddScriptVariablesEvent(*variables);
        addVariables(m_script, *variables);
    }
    // Added last, a user variable wins over an application variable of its name.
    if (varValuesCCF)
        addVariables(m_script, *varValuesCCF);
}

void TScriptManager::addVariables(TfsScript& script, const TGConfigurationContainer& values)
{
    const qint32 n = values.currentGetCountOfElements();
    for (qint32 k = 0; k < n; ++k) {
        const TGConfigurationContainer* e = values.currentGetElement(k);
        const QString name = values.currentGetNameOfElement(k);
        // The element's type picks the script type; integers are widened to 64 bits. Elements of
        // other kinds, such as nested containers or binary objects, are skipped without an error.
        switch (e->elementType()) {
        case ccBoolean:
            script.AddVariable(name, QStringLiteral("Boolean"), TfsVariant(e->asBoolean()));
            break;
        case ccInteger:
            script.AddVariable(name, QStringLiteral("Integer"), TfsVariant(qint64(e->asInteger())));
            break;
        case ccFloat:
            script.AddVariable(name, QStringLiteral("Extended"), TfsVariant(e->asFloat()));
            break;
        case ccString:
            script.AddVariable(name, QStringLiteral("String"), TfsVariant(e->asString()));
            break;
        case ccDateTime:
            script.AddVariable(name, QStringLiteral("TDateTime"), TfsVariant::DateTime(e->asDateTime()));
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------- user values

void TScriptManager::saveUserVarValuesToCCF(
    const QString& categoryName, const QString& scriptName, TGConfigurationContainer& ccf)
{
    // Copies from the database into ccf; loadUserVarValuesFromCCF() goes the other way.
    std::unique_ptr<TCustomADODataSet> row;
    try {
        row = findScript(categoryName, scriptName, true);
    } catch (Exception& e) {
        e.prependContext(QStringLiteral("Chyba při načítání hodnot uživatelských proměnných z databáze!"));
        throw;
    }
    saveUserVarValuesToCCF(*row, ccf);
}

void TScriptManager::saveUserVarValuesToCCF(TCustomADODataSet& row, TGConfigurationContainer& ccf)
{
    ccf.loadFromBlobField(&row.FieldByName(QStringLiteral("UserVarValuesCCF")));
}

void TScriptManager::loadUserVarValuesFromCCF(
    const QString& categoryName, const QString& scriptName, const TGConfigurationContainer& ccf)
{
    std::unique_ptr<TCustomADODataSet> row;
    try {
        row = findScript(categoryName, scriptName, true);
    } catch (Exception& e) {
        e.prependContext(QStringLiteral("Chyba při ukládání hodnot uživatelských proměnných do databáze!"));
        throw;
    }
    // Called outside the try block, because the row overload adds the same heading itself and it
    // would otherwise appear twice.
    loadUserVarValuesFromCCF(*row, ccf);
}

void TScriptManager::loadUserVarValuesFromCCF(TCustomADODataSet& row, const TGConfigurationContainer& ccf)
{
    try {
        putInEdit(row);
        postOrCancel(row, [&] { ccf.storeToBlobField(&row.FieldByName(QStringLiteral("UserVarValuesCCF"))); });
    } catch (Exception& e) {
        e.prependContext(QStringLiteral("Chyba při ukládání hodnot uživatelských proměnných do databáze!"));
        throw;
    }
}

bool TScriptManager::editUserVarValues(
    const QString& categoryName, const QString& scriptName, TGConfigurationContainer* settings)
{
    auto row = findScript(categoryName, scriptName, true);
    return editUserVarValues(*row, settings);
}

bool TScriptManager::editUserVarValues(TCustomADODataSet& row, TGConfigurationContainer* settings)
{
    TGContainerPtr scriptCCF = blobContainer(row, QStringLiteral("ScriptCCF"));
    TGContainerPtr userValues = blobContainer(row, QStringLiteral("UserVarValuesCCF"));
    TScriptEditorService* editor = ScriptEditorService();
    if (!editor)
        throw Exception(QStringLiteral("Editor skriptů není v tomto programu k dispozici!"));
    // The editor changes userValues in place; they are written to the row only when it returns
    // true, so a cancelled dialog leaves the database as it was.
    if (!editor->editUserVarValues(*scriptCCF, *userValues, settings))
        return false;
    loadUserVarValuesFromCCF(row, *userValues);
    return true;
}

// ---------------------------------------------------------------- files

void TScriptManager::saveScriptToFile(const QString& categoryName, const QString& scriptName, const QString& folder)
{
    auto row = findScript(categoryName, scriptName, true);
    saveScriptToFile(*row, folder);
}

void TScriptManager::saveScriptToFile(TCustomADODataSet& row, const QString& folder)
{
    const QString name = keyText(row, QStringLiteral("ScriptName"));
    // The file is named by the script: a name must not lead out of the folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        throw Exception(
            QStringLiteral("Skript s názvem \"%1\" nelze uložit do souboru: název obsahuje oddělovač cesty!")
                .arg(name));
    TGContainerPtr scriptCCF = blobContainer(row, QStringLiteral("ScriptCCF"));
    // Category and comment are kept in columns, so they are added to this copy for the file;
    // loadScriptFromFile() takes them out again. The row itself is not changed.
    scriptCCF->currentSetString(kCategory, keyText(row, kCategory), true);
    scriptCCF->currentSetString(kComment, row.FieldByName(QStringLiteral("GComment")).AsString(), true);
    // Folder /tmp/out and script Report give /tmp/out/Report.NES, with or without a slash at the
    // folder's end.
    QString fileName = folder;
    if (!fileName.endsWith(QLatin1Char('/')))
        fileName += QLatin1Char('/');
    fileName += name + QStringLiteral(".NES");
    if (QFileInfo::exists(fileName)
        && !QuestMsg(
            QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(fileName), true))
        return;
    scriptCCF->saveToFile(fileName);
}

void TScriptManager::loadScriptFromFile(const QString& fileName)
{
    TGContainerPtr scriptCCF = TGConfigurationContainer::Create();
    scriptCCF->loadFromFile(fileName);
    const QString category = scriptCCF->currentGetString(kCategory);
    // Strips just the last suffix: Report.v2.NES gives the name Report.v2, matching what
    // saveScriptToFile() wrote. Renaming the file therefore renames the imported script.
    const QString name = QFileInfo(fileName).completeBaseName();
    auto row = findScript(category, name, false);
    // Overwriting replaces the script container and comment but leaves UserVarValuesCCF alone, so
    // values the user entered for the old script stay.
    if (!row->IsEmpty()) {
        if (!QuestMsg(
                QStringLiteral("Skript s názvem \"%1\" v kategorii \"%2\" již existuje.\r\nPřejete si skript přepsat?")
                    .arg(name, category),
                false))
            return;
        row->Edit();
    } else {
        row->Insert();
        row->FieldByName(QStringLiteral("applicationID")).setAsString(FApplicationID);
        row->FieldByName(kCategory).setAsString(category);
        row->FieldByName(QStringLiteral("ScriptName")).setAsString(name);
    }
    postOrCancel(*row, [&] {
        row->FieldByName(QStringLiteral("GSystem")).setAsInteger(0);
        row->FieldByName(QStringLiteral("GModified")).setAsInteger(1);
        row->FieldByName(QStringLiteral("GComment"))
            .setAsString(scriptCCF->currentGetStringDefault(kComment, QString()));
        // Removed after the comment was read and before the store, so the blob does not keep
        // second copies of what the columns hold.
        scriptCCF->currentDeleteItem(kCategory);
        scriptCCF->currentDeleteItem(kComment);
        scriptCCF->storeToBlobField(&row->FieldByName(QStringLiteral("ScriptCCF")));
    });
}

// ---------------------------------------------------------------- containers

QString TScriptManager::loadSourceCodeFromCCF(const TGConfigurationContainer& scriptCCF)
{
    // The presence of PWD alone tells which form to read. A plain script without SourceCode, which
    // is how an empty source is saved, reads back as empty text.
    if (!scriptCCF.currentFindElement(kPWD))
        return scriptCCF.currentGetStringDefault(kSourceCode, QString());
    const TGConfigurationContainer* crypted = scriptCCF.currentFindElement(kCryptedSourceCode);
    if (!crypted)
        return {};
    QByteArray bytes = scrambled(scriptCCF.currentGetBinaryObject(kCryptedSourceCode));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString text;
    // Becomes true when the text parses, finish() raises nothing and no bytes are left over: a
    // text ending at byte 38 of 40 would be refused. A refused source raises, so it is neither run
    // nor edited.
    bool whole = false;
    try {
        TGContainerReader reader(&buffer);
        text = reader.readText();
        reader.finish();
        whole = buffer.pos() == bytes.size();
    } catch (const EStreamError&) {
        whole = false;
    }
    if (!whole)
        throw Exception(QStringLiteral("Zašifrovaný zdrojový text skriptu nelze přečíst: je poškozen,"
                                       " nebo byl uložen s jiným klíčem!"));
    return text;
}

void TScriptManager::saveSourceCodeToCCF(TGConfigurationContainer& scriptCCF, const QString& sourceCode)
{
    // Follows the same rule as loadSourceCodeFromCCF() and deletes the other form, so that a
    // container holds one source. The password has to be set or removed before this call; adding
    // or removing it afterwards would make the reader look for the form that is not there.
    if (!scriptCCF.currentFindElement(kPWD)) {
        scriptCCF.currentDeleteItem(kCryptedSourceCode);
        if (sourceCode.isEmpty())
            scriptCCF.currentDeleteItem(kSourceCode);
        else
            scriptCCF.currentSetString(kSourceCode, sourceCode, true);
        return;
    }
    scriptCCF.currentDeleteItem(kSourceCode);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TGContainerWriter writer(&buffer);
    writer.writeText(sourceCode);
    writer.flush();
    buffer.close();
    scriptCCF.currentSetBinaryObject(kCryptedSourceCode, scrambled(bytes), true);
}

TScriptPassword TScriptManager::loadScriptPasswordFromCCF(const TGConfigurationContainer& scriptCCF)
{
    TScriptPassword p;
    const TGConfigurationContainer* pwd = scriptCCF.currentFindElement(kPWD);
    if (!pwd)
        return p;
    // Binary objects and strings are two forms from which the password text can be recovered, each
    // with its own decoding; the string is decoded as CP1250 bytes and converted back.
    if (pwd->isBinaryObject()) {
        p.kind = TScriptPassword::OldText;
        p.oldText = DecodePassword(scriptCCF.currentGetBinaryObject(kPWD));
    } else if (pwd->isString()) {
        p.kind = TScriptPassword::OldText;
        p.oldText = FromCP1250(ScrambleAnsiPassword(ToCP1250(pwd->asString())));
    } else {
        // A verifier; anything else locks the script with no password that matches.
        p.kind = TScriptPassword::Verifier;
        if (pwd->isContainer()) {
            p.salt = pwd->currentGetBinaryObjectDefault(kSalt);
            p.hash = pwd->currentGetBinaryObjectDefault(kHash);
        }
    }
    return p;
}

void TScriptManager::saveScriptPasswordToCCF(TGConfigurationContainer& scriptCCF, const QString& password)
{
    // The old element goes first, so an empty password simply leaves the script without one.
    // Otherwise a new random salt is drawn, so saving the same password twice gives different
    // hashes.
    scriptCCF.currentDeleteItem(kPWD);
    if (password.isEmpty())
        return;
    QByteArray salt(kSaltSize, Qt::Uninitialized);
    QRandomGenerator::system()->generate(
        reinterpret_cast<quint32*>(salt.data()), reinterpret_cast<quint32*>(salt.data() + salt.size()));
    TGContainerPtr verifier = TGConfigurationContainer::Create();
    verifier->currentSetBinaryObject(kSalt, salt, true);
    verifier->currentSetBinaryObject(kHash, passwordHash(salt, password), true);
    scriptCCF.currentAddItem(kPWD, std::move(verifier));
}

TGContainerPtr TScriptManager::createVarValuesCCF(
    const TGConfigurationContainer& scriptCCF, const TGConfigurationContainer* userVarValuesCCF)
{
    const TGConfigurationContainer* definitions = scriptCCF.currentFindElement(kVariableDefinitions);
    if (!definitions)
        return nullptr;
    try {
        TGContainerPtr values = TGConfigurationContainer::Create();
        const TGConfigurationContainer* user = userVarValuesCCF;
        const qint32 n = definitions->currentGetCountOfElements();
        // Walks the definitions, so a user value without a definition is dropped, and a definition
        // without DefaultValue is skipped. The default's type decides how the user's value is
        // read. With a default of 10 and a user value of 25 the result is 25; without the user
        // value it is 10.
        for (qint32 k = 0; k < n; ++k) {
            const QString name = definitions->currentGetNameOfElement(k);
            const TGConfigurationContainer* def = definitions->currentGetElement(k)->currentFindElement(kDefaultValue);
            if (!def)
                continue;
            switch (def->elementType()) {
            case ccBoolean:
                values->currentSetBoolean(
                    name, user ? user->currentGetBooleanDefault(name, def->asBoolean()) : def->asBoolean(), true);
                break;
            case ccInteger:
                values->currentSetInteger(
                    name, user ? user->currentGetIntegerDefault(name, def->asInteger()) : def->asInteger(), true);
                break;
            case ccFloat:
                values->currentSetFloat(
                    name, user ? user->currentGetFloatDefault(name, def->asFloat()) : def->asFloat(), true);
                break;
            case ccString:
                values->currentSetString(
                    name, user ? user->currentGetStringDefault(name, def->asString()) : def->asString(), true);
                break;
            case ccDateTime:
                values->currentSetDateTime(
                    name, user ? user->currentGetDateTimeDefault(name, def->asDateTime()) : def->asDateTime(), true);
                break;
            default:
                break;
            }
        }
        return values;
    } catch (const Exception&) {
        // Values that cannot be built: the script runs without its user variables.
        return nullptr;
    }
}
