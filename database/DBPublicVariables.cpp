/*
 * Reads, writes and deletes named variables kept as rows of five database tables, text or BLOB.
 * TDBVariableTable does the row work: its kind decides the table, the key columns and the
 * exception raised. The text classes call it directly with a key list, while the BLOB classes go
 * through TDBBlobVariableAccess, which first turns strings and containers into bytes. A key list
 * runs context, then name, and that order has to match the columns down to the SQL parameters. The
 * variable classes refuse a null or closed connection on construction, so later steps do not test
 * it.
 */
#include "database/DBPublicVariables.h"

#include "database/DBSysConsts.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/CodePage1250.h"

#include <QBuffer>
#include <QFileDevice>

namespace {

// The UTF-8 byte order mark. storeText puts it before a text that code page 1250 cannot hold and
// loadText tests for it, so both must keep using the same three bytes or stored texts become
// unreadable.
const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);

// Throws the exact type E, so a handler for one kind of variable can be chosen by type. Being
// noreturn, it lets the switches below go without a break after each case.
template <class E>
[[noreturn]] void throwAs(const QString& text, const Exception* inner)
{
    // The inner exception is optional: it is attached when a database failure lies behind the
    // error, and left out when the error arises here, as for a missing variable.
    E e(text);
    if (inner)
        e.setInner(*inner);
    throw e;
}

QString methodLine(const QString& method)
{
    return MethodErrorText(method);
}

// Firebird pads CHAR columns with blanks; the other engines give back what was stored.
QString storedText(const TADOConnection* connection, const QString& text)
{
    if (connection->Engine() != TDBEngine::Firebird)
        return text;
    // Only trailing blanks go, leading and inner ones stay: "AB  " has size 4, n falls to 2 and
    // "AB" is returned. A text of blanks alone ends with n at 0 and gives an empty string.
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

// Called from the constructor bodies of the variable classes, so an object that exists had an open
// connection when it was made. A connection closed later is not noticed here; the next query or
// statement meets it.
void checkConnected(TADOConnection* connection, TDBVariableTable::Kind kind, const char* className)
{
    // The pointer is tested first, so a null connection is reported in the same way as a closed
    // one.
    if (connection && connection->Connected())
        return;
    const QString text = Format(
        QStringLiteral("Chyba při vytvoření instance %s, databáze s tabulkou proměnných není připojená!"),
        {QString::fromLatin1(className)});
    switch (kind) {
    case TDBVariableTable::TextContext:
        throwAs<TDBPublicContextVariablesException>(text, nullptr);
    case TDBVariableTable::Blob:
        throwAs<TDBPublicBlobVariablesException>(text, nullptr);
    case TDBVariableTable::BlobGlobal:
        throwAs<TDBPublicGlobalVariablesException>(text, nullptr);
    default:
        throwAs<TDBPublicVariablesException>(text, nullptr);
    }
}

} // namespace

// ---- one variable table

TDBVariableTable::TDBVariableTable(TADOConnection* connection, Kind kind, const QString& applicationID)
    : connection(connection), kind(kind), applicationID(applicationID)
{
}

// The names are constants from DBSysConsts.h and are joined into the SQL as they are; a table name
// cannot be bound as a parameter. BlobGlobal leaves the switch and takes the last return, so every
// path gives a name.
QString TDBVariableTable::table() const
{
    switch (kind) {
    case Text:
        return SYS_VAR;
    case TextContext:
        return SYS_VAR_CONTEXT;
    case Blob:
        return SYS_BVAR;
    case BlobContext:
        return SYS_BVAR_CONTEXT;
    case BlobGlobal:
        break;
    }
    return SYS_BVAR_GLOBAL;
}

QString TDBVariableTable::className() const
{
    switch (kind) {
    case Text:
        return QStringLiteral("TDBPublicVariables");
    case TextContext:
        return QStringLiteral("TDBPublicContextVariables");
    case Blob:
        return QStringLiteral("TDBPublicBlobVariables");
    case BlobContext:
        return QStringLiteral("TDBPublicContextBlobVariables");
    case BlobGlobal:
        break;
    }
    return QStringLiteral("TDBPublicGlobalBlobVariables");
}

// Picks the exception type from kind, so callers of find and raiseNotFound need not know it. The
// last throw after the switch serves BlobGlobal and keeps the promise of noreturn on every path.
void TDBVariableTable::raise(const QString& text, const Exception* inner) const
{
    switch (kind) {
    case Text:
        throwAs<TDBPublicVariablesException>(text, inner);
    case TextContext:
        throwAs<TDBPublicContextVariablesException>(text, inner);
    case Blob:
        throwAs<TDBPublicBlobVariablesException>(text, inner);
    case BlobContext:
        throwAs<TDBPublicContextBlobVariablesException>(text, inner);
    case BlobGlobal:
        break;
    }
    throwAs<TDBPublicGlobalBlobVariablesException>(text, inner);
}

// The order of these columns is a contract with keyValues: position i here is compared with and
// bound to position i there. Changing the order in one place alone would bind a context as a name.
QStringList TDBVariableTable::keyColumns() const
{
    switch (kind) {
    case TextContext:
    case BlobContext:
        return {QStringLiteral("applicationID"), QStringLiteral("GContext"), QStringLiteral("Name")};
    case BlobGlobal:
        return {QStringLiteral("Name")};
    default:
        return {QStringLiteral("applicationID"), QStringLiteral("Name")};
    }
}

// Puts applicationID before the caller's key, except for the global table, which has no such
// column. With application "App" and key {"Print", "Font"} the result is App, Print, Font,
// matching applicationID, GContext, Name. The caller must pass two entries for a context kind and
// one for the others.
QVariantList TDBVariableTable::keyValues(const QStringList& key) const
{
    QVariantList values;
    if (kind != BlobGlobal)
        values.append(applicationID);
    for (const QString& k : key)
        values.append(k);
    return values;
}

// Builds the where clause with a parameter named after each column. For the Text kind it gives
// (applicationID = :applicationID) AND (Name = :Name). The values never enter the SQL text, so
// quotes in a variable name need no escaping.
QString TDBVariableTable::condition() const
{
    QStringList parts;
    // Both places of %1 are filled by the one arg call, which is how the column and its parameter
    // get the same name.
    for (const QString& c : keyColumns())
        parts.append(QStringLiteral("(%1 = :%1)").arg(c));
    return parts.join(QStringLiteral(" AND "));
}

// Looks the key up in two steps: the database narrows the rows by condition(), then the loop
// compares the keys again in memory. The value pointer may be null when only the existence of the
// row matters, as in write. The method name is used only for the error text.
bool TDBVariableTable::find(const QString& method, const QStringList& key, QVariant* value) const
{
    // The query is a local object, so the rows are read, and the value taken out, before the
    // function returns.
    TADOQuery q;
    q.setConnection(connection);
    q.CursorLocation = clUseClient;
    q.LockType = ltReadOnly;
    q.SQL().Add(QStringLiteral("select * from ") + table());
    q.SQL().Add(QStringLiteral("where ") + condition());
    const QStringList columns = keyColumns();
    const QVariantList values = keyValues(key);
    // Parameters are set by name here, while the comparison below uses the index; both rely on
    // columns and values having the same length.
    for (int i = 0; i < columns.size(); ++i)
        q.Parameters().ParamByName(columns.at(i)).Value = values.at(i);
    // Only the opening is guarded. Its failure is raised again as the type of this kind, with the
    // method, the table and the original exception; raise does not return, so the loop below runs
    // only on an open query.
    try {
        q.Open();
    } catch (const Exception& e) {
        raise(methodLine(method) + QStringLiteral("\r\n")
                  + Format(QStringLiteral("Nelze otevřít tabulku: \"%s\" !"), {table()}),
              &e);
    }
    // A row counts only when its key is exactly the one asked for.
    for (q.First(); !q.Eof(); q.Next()) {
        // An engine may compare text without regard to case. If the table holds "FONT" and "Font"
        // and both come back for "Font", the first fails this test and is skipped, and the second
        // is taken. Key columns pass through storedText because a padded "Font   " from Firebird
        // would otherwise never equal "Font".
        bool same = true;
        for (int i = 0; i < columns.size() && same; ++i)
            same = storedText(connection, q.FieldByName(columns.at(i)).AsString()) == values.at(i).toString();
        if (!same)
            continue;
        // The first exact row ends the search, so the value of a further row with the same key
        // would not be read.
        if (value) {
            const TField& f = q.FieldByName(QStringLiteral("Val"));
            // A null Val is still a found row: the caller gets true and an invalid QVariant, which
            // later turns into an empty string or empty bytes.
            if (f.IsNull())
                *value = QVariant();
            else if (kind == Text || kind == TextContext)
                *value = storedText(connection, f.AsString());
            else
                *value = f.AsBytes();
        }
        return true;
    }
    return false;
}

// Updates the row when find sees the key, otherwise inserts it. Values are handed to Execute as a
// plain list, so their order has to follow the order in which the parameters appear in the SQL;
// the two branches build different orders. A failure of Execute leaves as it was thrown, without
// being wrapped by raise.
void TDBVariableTable::write(const QString& method, const QStringList& key, const QVariant& value,
                             const QString& comment) const
{
    const bool exists = find(method, key, nullptr);
    const QStringList columns = keyColumns();
    const QVariantList keys = keyValues(key);
    // The update order starts with Val because set comes before where. With a comment the list
    // becomes value, comment, then the key values; without one it is value, then the key values.
    QVariantList values{value};
    QString sql;
    if (exists) {
        sql = QStringLiteral("update ") + table() + QStringLiteral(" set Val = :Val");
        // An empty comment leaves the stored GComment alone, so a caller that has no comment does
        // not wipe an earlier one. It also means a comment cannot be cleared this way.
        if (!comment.isEmpty()) {
            sql += QStringLiteral(", GComment = :GComment");
            values.append(comment);
        }
        sql += QStringLiteral(" where ") + condition();
        values += keys;
    } else {
        QStringList names = columns;
        names.append(QStringLiteral("Val"));
        // The insert starts over with the key first, since the column list does. For the Text kind
        // without a comment the SQL ends in (applicationID,Name,Val) values
        // (:applicationID,:Name,:Val), and the list is application, name, value.
        values = keys;
        values.append(value);
        if (!comment.isEmpty()) {
            names.append(QStringLiteral("GComment"));
            values.append(comment);
        }
        // The separator ",:" supplies the colon of each parameter but the first, whose colon
        // stands in the opening text. The same names list makes both columns and parameters, so
        // they cannot drift apart.
        sql = QStringLiteral("insert into ") + table() + QStringLiteral(" (") + names.join(QLatin1Char(','))
              + QStringLiteral(") values (:") + names.join(QStringLiteral(",:")) + QLatin1Char(')');
    }
    connection->Execute(sql, values);
}

// Deletes by the where clause alone, with no find before it. A key that matches no row is no error
// here, which lets setValueDefault call it whether or not the variable was ever stored.
void TDBVariableTable::remove(const QStringList& key) const
{
    connection->Execute(QStringLiteral("delete from ") + table() + QStringLiteral(" where ") + condition(),
                        keyValues(key));
}

// Raised by the reading methods when find returns false. No inner exception is given, since the
// query itself succeeded.
void TDBVariableTable::raiseNotFound(const QString& method, const QStringList& key) const
{
    QString text;
    switch (kind) {
    case Text:
        text = QStringLiteral("Veřejná proměnná se jménem: \"%s\" neexistuje!");
        break;
    case TextContext:
        text = QStringLiteral("Veřejná kontextová proměnná se jménem: \"%s\" v kontextu: \"%s\" neexistuje!");
        break;
    case Blob:
        text = QStringLiteral("Veřejná BLOB proměnná se jménem: \"%s\" neexistuje!");
        break;
    case BlobContext:
        text = QStringLiteral("Veřejná kontextová BLOB proměnná se jménem: \"%s\" v kontextu: \"%s\" neexistuje!");
        break;
    case BlobGlobal:
        text = QStringLiteral("Veřejná globální BLOB proměnná se jménem: \"%s\" neexistuje!");
        break;
    }
    // The key is (context, name); the texts name the variable first.
    const QVariantList args = key.size() == 2 ? QVariantList{key.at(1), key.at(0)} : QVariantList{key.value(0)};
    raise(methodLine(method) + QStringLiteral("\r\n") + Format(text, args));
}

// ---- text variables

TDBPublicVariables::TDBPublicVariables(TADOConnection* _connection, const QString& _applicationID)
    : connection(_connection), applicationID(_applicationID),
      m_table(_connection, TDBVariableTable::Text, _applicationID)
{
    // The check can wait until the constructor body because m_table has only stored the pointer so
    // far and has not used it.
    checkConnected(_connection, TDBVariableTable::Text, "TDBPublicVariables");
}

// Creates the variable or replaces its value; the method name passed along appears in the error if
// the lookup inside write fails.
void TDBPublicVariables::setValue(const QString& variableName, const QString& value, const QString& comment)
{
    TWaitCursor wait;
    m_table.write(QStringLiteral("TDBPublicVariables.setValue"), {variableName}, value, comment);
}

// Keeps only values that differ from the default. Storing "10" with default "10" removes the row,
// and getValueDefault with the same default still answers "10". After that, a reader passing
// another default gets that other one. The comment is not used when the row is removed.
void TDBPublicVariables::setValueDefault(const QString& variableName, const QString& value,
                                         const QString& defaultValue, const QString& comment)
{
    if (value == defaultValue)
        deleteVariable(variableName);
    else
        setValue(variableName, value, comment);
}

// For variables that must exist: a missing row raises, while a row whose Val is null gives an
// empty string.
QString TDBPublicVariables::getValue(const QString& variableName)
{
    TWaitCursor wait;
    QVariant v;
    if (!m_table.find(QStringLiteral("TDBPublicVariables.getValue"), {variableName}, &v))
        m_table.raiseNotFound(QStringLiteral("TDBPublicVariables.getValue"), {variableName});
    return v.toString();
}

QString TDBPublicVariables::getValueDefault(const QString& variableName, const QString& defaultValue)
{
    TWaitCursor wait;
    QVariant v;
    // The default stands in for a missing row only. A row with an empty or null Val gives an empty
    // string, and a failing query still raises; DBGetValueDefault is the form that hides failures.
    if (!m_table.find(QStringLiteral("TDBPublicVariables.getValueDefault"), {variableName}, &v))
        return defaultValue;
    return v.toString();
}

void TDBPublicVariables::deleteVariable(const QString& variableName)
{
    TWaitCursor wait;
    m_table.remove({variableName});
}

// The static forms work on a temporary object, so each call repeats the connection check and
// raises if it fails. The object is gone when the call ends, and nothing is cached between calls.
void TDBPublicVariables::DBSetValue(TADOConnection* _connection, const QString& _applicationID,
                                    const QString& variableName, const QString& value, const QString& comment)
{
    TDBPublicVariables(_connection, _applicationID).setValue(variableName, value, comment);
}

void TDBPublicVariables::DBSetValueDefault(TADOConnection* _connection, const QString& _applicationID,
                                           const QString& variableName, const QString& value,
                                           const QString& defaultValue, const QString& comment)
{
    TDBPublicVariables(_connection, _applicationID).setValueDefault(variableName, value, defaultValue, comment);
}

QString TDBPublicVariables::DBGetValue(TADOConnection* _connection, const QString& _applicationID,
                                       const QString& variableName)
{
    return TDBPublicVariables(_connection, _applicationID).getValue(variableName);
}

// Meant for reads that must go on without a database, so a wrong table or a broken query looks the
// same to the caller as an unset variable.
QString TDBPublicVariables::DBGetValueDefault(TADOConnection* _connection, const QString& _applicationID,
                                              const QString& variableName, const QString& defaultValue)
{
    try {
        // Testing the connection first avoids constructing an object whose constructor would only
        // throw. The catch below still covers a connection that fails between this test and the
        // query.
        if (_connection && _connection->Connected())
            return TDBPublicVariables(_connection, _applicationID).getValueDefault(variableName, defaultValue);
    } catch (...) {
    }
    return defaultValue;
}

void TDBPublicVariables::DBDeleteVariable(TADOConnection* _connection, const QString& _applicationID,
                                          const QString& variableName)
{
    TDBPublicVariables(_connection, _applicationID).deleteVariable(variableName);
}

// ---- text variables per context

TDBPublicContextVariables::TDBPublicContextVariables(TADOConnection* _connection, const QString& _applicationID)
    : connection(_connection), applicationID(_applicationID),
      m_table(_connection, TDBVariableTable::TextContext, _applicationID)
{
    checkConnected(_connection, TDBVariableTable::TextContext, "TDBPublicContextVariables");
}

// The key is passed as context, then variable name, the order of keyColumns. Both are strings, so
// the compiler would not notice a swap; the value would land under another key.
void TDBPublicContextVariables::setValue(const QString& context, const QString& variableName, const QString& value,
                                         const QString& comment)
{
    TWaitCursor wait;
    m_table.write(QStringLiteral("TDBPublicContextVariables.setValue"), {context, variableName}, value, comment);
}

// Same rule as for the plain text variables, applied within one context: equality with the default
// removes the row of that context and leaves the same name in other contexts alone.
void TDBPublicContextVariables::setValueDefault(const QString& context, const QString& variableName,
                                                const QString& value, const QString& defaultValue,
                                                const QString& comment)
{
    if (value == defaultValue)
        deleteVariable(context, variableName);
    else
        setValue(context, variableName, value, comment);
}

QString TDBPublicContextVariables::getValue(const QString& context, const QString& variableName)
{
    TWaitCursor wait;
    QVariant v;
    if (!m_table.find(QStringLiteral("TDBPublicContextVariables.getValue"), {context, variableName}, &v))
        m_table.raiseNotFound(QStringLiteral("TDBPublicContextVariables.getValue"), {context, variableName});
    return v.toString();
}

QString TDBPublicContextVariables::getValueDefault(const QString& context, const QString& variableName,
                                                   const QString& defaultValue)
{
    TWaitCursor wait;
    QVariant v;
    // There is no fallback from one context to another: a name stored only under a different
    // context counts as missing and gives the default.
    if (!m_table.find(QStringLiteral("TDBPublicContextVariables.getValueDefault"), {context, variableName}, &v))
        return defaultValue;
    return v.toString();
}

void TDBPublicContextVariables::deleteVariable(const QString& context, const QString& variableName)
{
    TWaitCursor wait;
    m_table.remove({context, variableName});
}

void TDBPublicContextVariables::DBSetValue(TADOConnection* _connection, const QString& _applicationID,
                                           const QString& context, const QString& variableName,
                                           const QString& value, const QString& comment)
{
    TDBPublicContextVariables(_connection, _applicationID).setValue(context, variableName, value, comment);
}

void TDBPublicContextVariables::DBSetValueDefault(TADOConnection* _connection, const QString& _applicationID,
                                                  const QString& context, const QString& variableName,
                                                  const QString& value, const QString& defaultValue,
                                                  const QString& comment)
{
    TDBPublicContextVariables(_connection, _applicationID)
        .setValueDefault(context, variableName, value, defaultValue, comment);
}

QString TDBPublicContextVariables::DBGetValue(TADOConnection* _connection, const QString& _applicationID,
                                              const QString& context, const QString& variableName)
{
    return TDBPublicContextVariables(_connection, _applicationID).getValue(context, variableName);
}

// Swallows every exception, like its counterpart without a context, so the caller cannot tell a
// failure from an absent variable.
QString TDBPublicContextVariables::DBGetValueDefault(TADOConnection* _connection, const QString& _applicationID,
                                                     const QString& context, const QString& variableName,
                                                     const QString& defaultValue)
{
    try {
        if (_connection && _connection->Connected())
            return TDBPublicContextVariables(_connection, _applicationID)
                .getValueDefault(context, variableName, defaultValue);
    } catch (...) {
    }
    return defaultValue;
}

void TDBPublicContextVariables::DBDeleteVariable(TADOConnection* _connection, const QString& _applicationID,
                                                 const QString& context, const QString& variableName)
{
    TDBPublicContextVariables(_connection, _applicationID).deleteVariable(context, variableName);
}

// ---- BLOB variables

namespace {

// Builds the "Class.operation" label for error texts from the kind, since the shared access code
// serves three classes. Anything other than Blob and BlobContext is labelled as the global class,
// so it fits the BLOB kinds only.
QString blobMethod(TDBVariableTable::Kind kind, const char* operation)
{
    const char* cls = kind == TDBVariableTable::Blob          ? "TDBPublicBlobVariables"
                      : kind == TDBVariableTable::BlobContext ? "TDBPublicContextBlobVariables"
                                                              : "TDBPublicGlobalBlobVariables";
    return QString::fromLatin1(cls) + QLatin1Char('.') + QString::fromLatin1(operation);
}

} // namespace

// The one way into the table for all BLOB writes; storeText and storeContainer end here too, so
// their lookup errors also name storeStream.
void TDBBlobVariableAccess::storeBytes(const QStringList& key, QIODevice* stream, const QString& comment)
{
    TWaitCursor wait;
    QByteArray bytes;
    if (stream) {
        // Rewinds first, so the whole content is stored wherever the caller left the position.
        // storeContainer depends on this, because its buffer stands at the end after saving.
        stream->seek(0);
        bytes = stream->readAll();
    }
    // No stream and an empty stream are both written as a null Val. The row still exists
    // afterwards, and loading it gives empty content instead of the error for a missing variable.
    m_table.write(blobMethod(m_table.kind, "storeStream"), key, bytes.isEmpty() ? QVariant() : QVariant(bytes),
                  comment);
}

void TDBBlobVariableAccess::storeText(const QStringList& key, const QString& str, const QString& comment)
{
    // Code page 1250 keeps the bytes that the other programs of a shared
    // database read; a text it cannot hold goes as marked UTF-8 so that no
    // character is lost.
    QByteArray bytes = ToCP1250(str);
    // The conversion is tried backwards to see whether anything was lost. "č" exists in code page
    // 1250, comes back equal and is kept as one byte. "Ω" does not, so it is stored as the three
    // mark bytes and two UTF-8 bytes, five in all.
    if (FromCP1250(bytes) != str)
        bytes = kUtf8Mark + str.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    storeBytes(key, &buffer, comment);
}

// The container must not be null. It is written into memory completely before the database is
// touched, so an exception while saving leaves the stored variable as it was.
void TDBBlobVariableAccess::storeContainer(const QStringList& key, const TGConfigurationContainer* _ccf,
                                           const QString& comment)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    _ccf->saveToStream(&buffer);
    storeBytes(key, &buffer, comment);
}

// Replaces the content of the given stream with the stored bytes. The stream has to be open for
// writing, and its position is left behind the last byte written, so a caller that wants to read
// must rewind.
void TDBBlobVariableAccess::loadBytes(const QStringList& key, QIODevice* stream)
{
    TWaitCursor wait;
    const QString method = blobMethod(m_table.kind, "loadStream");
    QVariant v;
    // The lookup comes before the stream is emptied, so a missing variable or a failed query
    // raises with the target's old content intact.
    if (!m_table.find(method, key, &v))
        m_table.raiseNotFound(method, key);
    // Old content has to go, or a shorter value would leave its tail behind: writing 3 bytes over
    // 10 would keep the last 7. Memory buffers and files can be cut to nothing; on another kind of
    // device the bytes are written at its current position.
    if (auto* buffer = qobject_cast<QBuffer*>(stream)) {
        buffer->buffer().clear();
        buffer->seek(0);
    } else if (auto* file = qobject_cast<QFileDevice*>(stream)) {
        file->resize(0);
        file->seek(0);
    }
    const QByteArray bytes = v.toByteArray();
    // An empty value leaves a buffer or file emptied by the step above, with nothing written.
    if (!bytes.isEmpty())
        stream->write(bytes);
}

// Reverses storeText. The buffer works on bytes itself, so after loadBytes the content can be
// examined there without reading the buffer.
QString TDBBlobVariableAccess::loadText(const QStringList& key)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    loadBytes(key, &buffer);
    // The mark decides the encoding and is cut off, so it does not reach the caller as a
    // character. Content without it is taken as code page 1250.
    if (bytes.startsWith(kUtf8Mark))
        return QString::fromUtf8(bytes.mid(kUtf8Mark.size()));
    return FromCP1250(bytes);
}

void TDBBlobVariableAccess::loadContainer(const QStringList& key, TGConfigurationContainer* _ccf)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    loadBytes(key, &buffer);
    // loadBytes leaves the position at the end of what it wrote; without this rewind the container
    // would find nothing to read.
    buffer.seek(0);
    _ccf->loadFromStream(&buffer);
}


// The base class receives the finished table object and the members are set after it; the
// connection is checked last, in the body.
TDBPublicBlobVariables::TDBPublicBlobVariables(TADOConnection* _connection, const QString& _applicationID)
    : TDBBlobVariableAccess(TDBVariableTable(_connection, TDBVariableTable::Blob, _applicationID)),
      connection(_connection), applicationID(_applicationID)
{
    checkConnected(_connection, TDBVariableTable::Blob, "TDBPublicBlobVariables");
}

void TDBPublicBlobVariables::storeStream(const QString& variableName, QIODevice* stream, const QString& comment)
{
    storeBytes({variableName}, stream, comment);
}
// The encoding is chosen for each call by the text itself, so one variable may change between the
// two forms from one store to the next.
void TDBPublicBlobVariables::storeString(const QString& variableName, const QString& str, const QString& comment)
{
    storeText({variableName}, str, comment);
}
void TDBPublicBlobVariables::storeCCF(const QString& variableName, const TGConfigurationContainer* _ccf,
                                      const QString& comment)
{
    storeContainer({variableName}, _ccf, comment);
}
void TDBPublicBlobVariables::loadStream(const QString& variableName, QIODevice* stream)
{
    loadBytes({variableName}, stream);
}
QString TDBPublicBlobVariables::loadString(const QString& variableName)
{
    return loadText({variableName});
}
void TDBPublicBlobVariables::loadCCF(const QString& variableName, TGConfigurationContainer* _ccf)
{
    loadContainer({variableName}, _ccf);
}
// A missing variable is passed over silently, unlike in the load methods, which raise.
void TDBPublicBlobVariables::deleteVariable(const QString& variableName)
{
    TWaitCursor wait;
    removeVariable({variableName});
}

// The temporary object lives for this statement only, while the stream stays the caller's and is
// neither closed nor deleted here.
void TDBPublicBlobVariables::DBStoreStream(TADOConnection* _connection, const QString& _applicationID,
                                           const QString& variableName, QIODevice* stream, const QString& comment)
{
    TDBPublicBlobVariables(_connection, _applicationID).storeStream(variableName, stream, comment);
}
void TDBPublicBlobVariables::DBStoreString(TADOConnection* _connection, const QString& _applicationID,
                                           const QString& variableName, const QString& str, const QString& comment)
{
    TDBPublicBlobVariables(_connection, _applicationID).storeString(variableName, str, comment);
}
void TDBPublicBlobVariables::DBStoreCCF(TADOConnection* _connection, const QString& _applicationID,
                                        const QString& variableName, const TGConfigurationContainer* _ccf,
                                        const QString& comment)
{
    TDBPublicBlobVariables(_connection, _applicationID).storeCCF(variableName, _ccf, comment);
}
// The BLOB classes have no form with a default: a missing variable or a closed connection reaches
// the caller as an exception.
void TDBPublicBlobVariables::DBLoadStream(TADOConnection* _connection, const QString& _applicationID,
                                          const QString& variableName, QIODevice* stream)
{
    TDBPublicBlobVariables(_connection, _applicationID).loadStream(variableName, stream);
}
void TDBPublicBlobVariables::DBLoadCCF(TADOConnection* _connection, const QString& _applicationID,
                                       const QString& variableName, TGConfigurationContainer* _ccf)
{
    TDBPublicBlobVariables(_connection, _applicationID).loadCCF(variableName, _ccf);
}
QString TDBPublicBlobVariables::DBLoadString(TADOConnection* _connection, const QString& _applicationID,
                                             const QString& variableName)
{
    return TDBPublicBlobVariables(_connection, _applicationID).loadString(variableName);
}
void TDBPublicBlobVariables::DBDeleteVariable(TADOConnection* _connection, const QString& _applicationID,
                                              const QString& variableName)
{
    TDBPublicBlobVariables(_connection, _applicationID).deleteVariable(variableName);
}

// ---- BLOB variables per context

TDBPublicContextBlobVariables::TDBPublicContextBlobVariables(TADOConnection* _connection,
                                                             const QString& _applicationID)
    : TDBBlobVariableAccess(TDBVariableTable(_connection, TDBVariableTable::BlobContext, _applicationID)),
      connection(_connection), applicationID(_applicationID)
{
    checkConnected(_connection, TDBVariableTable::Text, "TDBPublicContextBlobVariables");
}

// The methods of this class differ from the plain BLOB ones only in the key, which has the context
// in front. The encoding and the handling of empty content are the same.
void TDBPublicContextBlobVariables::storeStream(const QString& context, const QString& variableName,
                                                QIODevice* stream, const QString& comment)
{
    storeBytes({context, variableName}, stream, comment);
}
void TDBPublicContextBlobVariables::storeString(const QString& context, const QString& variableName,
                                                const QString& str, const QString& comment)
{
    storeText({context, variableName}, str, comment);
}
void TDBPublicContextBlobVariables::storeCCF(const QString& context, const QString& variableName,
                                             const TGConfigurationContainer* _ccf, const QString& comment)
{
    storeContainer({context, variableName}, _ccf, comment);
}
void TDBPublicContextBlobVariables::loadStream(const QString& context, const QString& variableName,
                                               QIODevice* stream)
{
    loadBytes({context, variableName}, stream);
}
QString TDBPublicContextBlobVariables::loadString(const QString& context, const QString& variableName)
{
    return loadText({context, variableName});
}
// The stored bytes are fetched in full before the container sees them, so a missing variable
// raises without changing the container.
void TDBPublicContextBlobVariables::loadCCF(const QString& context, const QString& variableName,
                                            TGConfigurationContainer* _ccf)
{
    loadContainer({context, variableName}, _ccf);
}
// Removes the name in this context only; rows of the same name under other contexts remain.
void TDBPublicContextBlobVariables::deleteVariable(const QString& context, const QString& variableName)
{
    TWaitCursor wait;
    removeVariable({context, variableName});
}

void TDBPublicContextBlobVariables::DBStoreStream(TADOConnection* _connection, const QString& _applicationID,
                                                  const QString& context, const QString& variableName,
                                                  QIODevice* stream, const QString& comment)
{
    TDBPublicContextBlobVariables(_connection, _applicationID).storeStream(context, variableName, stream, comment);
}
void TDBPublicContextBlobVariables::DBStoreString(TADOConnection* _connection, const QString& _applicationID,
                                                  const QString& context, const QString& variableName,
                                                  const QString& str, const QString& comment)
{
    TDBPublicContextBlobVariables(_connection, _applicationID).storeString(context, variableName, str, comment);
}
void TDBPublicContextBlobVariables::DBStoreCCF(TADOConnection* _connection, const QString& _applicationID,
                                               const QString& context, const QString& variableName,
                                               const TGConfigurationContainer* _ccf, const QString& comment)
{
    TDBPublicContextBlobVariables(_connection, _applicationID).storeCCF(context, variableName, _ccf, comment);
}
void TDBPublicContextBlobVariables::DBLoadStream(TADOConnection* _connection, const QString& _applicationID,
                                                 const QString& context, const QString& variableName,
                                                 QIODevice* stream)
{
    TDBPublicContextBlobVariables(_connection, _applicationID).loadStream(context, variableName, stream);
}
// The container is filled in place and belongs to the caller throughout.
void TDBPublicContextBlobVariables::DBLoadCCF(TADOConnection* _connection, const QString& _applicationID,
                                              const QString& context, const QString& variableName,
                                              TGConfigurationContainer* _ccf)
{
    TDBPublicContextBlobVariables(_connection, _applicationID).loadCCF(context, variableName, _ccf);
}
QString TDBPublicContextBlobVariables::DBLoadString(TADOConnection* _connection, const QString& _applicationID,
                                                    const QString& context, const QString& variableName)
{
    return TDBPublicContextBlobVariables(_connection, _applicationID).loadString(context, variableName);
}
void TDBPublicContextBlobVariables::DBDeleteVariable(TADOConnection* _connection, const QString& _applicationID,
                                                     const QString& context, const QString& variableName)
{
    TDBPublicContextBlobVariables(_connection, _applicationID).deleteVariable(context, variableName);
}

// ---- BLOB variables of all applications

TDBPublicGlobalBlobVariables::TDBPublicGlobalBlobVariables(TADOConnection* _connection)
    : TDBBlobVariableAccess(TDBVariableTable(_connection, TDBVariableTable::BlobGlobal, QString())),
      connection(_connection)
{
    checkConnected(_connection, TDBVariableTable::BlobGlobal, "TDBPublicGlobalBlobVariables");
}

// The key is the name alone, so a store from one application replaces what another stored under
// that name. Names have to be agreed between the applications.
void TDBPublicGlobalBlobVariables::storeStream(const QString& variableName, QIODevice* stream,
                                               const QString& comment)
{
    storeBytes({variableName}, stream, comment);
}
void TDBPublicGlobalBlobVariables::storeString(const QString& variableName, const QString& str,
                                               const QString& comment)
{
    storeText({variableName}, str, comment);
}
void TDBPublicGlobalBlobVariables::storeCCF(const QString& variableName, const TGConfigurationContainer* _ccf,
                                            const QString& comment)
{
    storeContainer({variableName}, _ccf, comment);
}
void TDBPublicGlobalBlobVariables::loadStream(const QString& variableName, QIODevice* stream)
{
    loadBytes({variableName}, stream);
}
QString TDBPublicGlobalBlobVariables::loadString(const QString& variableName)
{
    return loadText({variableName});
}
void TDBPublicGlobalBlobVariables::loadCCF(const QString& variableName, TGConfigurationContainer* _ccf)
{
    loadContainer({variableName}, _ccf);
}
// The row disappears for every application that uses the name, not just for the caller.
void TDBPublicGlobalBlobVariables::deleteVariable(const QString& variableName)
{
    TWaitCursor wait;
    removeVariable({variableName});
}

// Takes no application argument, unlike the static forms of the other classes; otherwise it
// follows the same pattern of a temporary object and its connection check.
void TDBPublicGlobalBlobVariables::DBStoreStream(TADOConnection* _connection, const QString& variableName,
                                                 QIODevice* stream, const QString& comment)
{
    TDBPublicGlobalBlobVariables(_connection).storeStream(variableName, stream, comment);
}
void TDBPublicGlobalBlobVariables::DBStoreString(TADOConnection* _connection, const QString& variableName,
                                                 const QString& str, const QString& comment)
{
    TDBPublicGlobalBlobVariables(_connection).storeString(variableName, str, comment);
}
void TDBPublicGlobalBlobVariables::DBStoreCCF(TADOConnection* _connection, const QString& variableName,
                                              const TGConfigurationContainer* _ccf, const QString& comment)
{
    TDBPublicGlobalBlobVariables(_connection).storeCCF(variableName, _ccf, comment);
}
void TDBPublicGlobalBlobVariables::DBLoadStream(TADOConnection* _connection, const QString& variableName,
                                                QIODevice* stream)
{
    TDBPublicGlobalBlobVariables(_connection).loadStream(variableName, stream);
}
void TDBPublicGlobalBlobVariables::DBLoadCCF(TADOConnection* _connection, const QString& variableName,
                                             TGConfigurationContainer* _ccf)
{
    TDBPublicGlobalBlobVariables(_connection).loadCCF(variableName, _ccf);
}
QString TDBPublicGlobalBlobVariables::DBLoadString(TADOConnection* _connection, const QString& variableName)
{
    return TDBPublicGlobalBlobVariables(_connection).loadString(variableName);
}
void TDBPublicGlobalBlobVariables::DBDeleteVariable(TADOConnection* _connection, const QString& variableName)
{
    TDBPublicGlobalBlobVariables(_connection).deleteVariable(variableName);
}
