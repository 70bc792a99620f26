/*
 * Turns an engine's QSqlError into an EADOError that carries a readable Czech sentence, the
 * engine's own text, a TDBErrorKind and the native code. RaiseSqlError is the way in:
 * ClassifySqlError finds the kind, enginePlace pulls table and column names out of the error text,
 * engineFailure narrows the kind down, and engineSentence words it. Known numeric codes are tried
 * before the texts, because messages vary with engine and language. ErrorKindOf gives the same
 * kinds for exceptions caught later, and the IsSQLiteBusySnapshot pair recognises one particular
 * SQLite code in either form.
 */
#include "platform/data/DataErrors.h"

#include "platform/data/ConnectionString.h"
#include "platform/os/Translation.h"

#include <QRegularExpression>
#include <QSqlError>

EADOError::EADOError(const QString& message, TDBErrorKind kind, const QString& nativeCode)
    : EDatabaseError(message), m_kind(kind), m_native(nativeCode)
{
}

namespace {

// The parts are decoded as UTF-8 because some of them are Czech messages with accents. Letter case
// is ignored, and an empty list matches nothing.
bool containsAny(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (text.contains(QString::fromUtf8(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// Texts of every engine the programs meet, for errors that reach us without a
// code we know.
TDBErrorKind classifyText(const QString& text)
{
    // The groups are tried from top to bottom and the first hit decides, so a text that holds
    // phrases of two groups gets the kind of the upper one.
    if (containsAny(text, {"Violation of PRIMARY", "ORA-00001", "UNIQUE constraint failed", "Violation of UNIQUE"}))
        return TDBErrorKind::PrimaryKeyViolation;
    if (containsAny(text, {"FOREIGN KEY", "ORA-02291", "ORA-02292", "REFERENCE constraint"}))
        return TDBErrorKind::ForeignKeyViolation;
    if (containsAny(text, {"Neúspěšné připojení", "Connection failure", "[DBNETLIB][ConnectionWrite",
                           "Stávající připojení bylo vynuceně ukončeno", "An existing connection was forcibly closed",
                           "ORA-03114", "Unable to complete network request", "connection lost to database",
                           "connection shutdown", "Error writing data to the connection",
                           "Error reading data from the connection"}))
        return TDBErrorKind::ConnectionLost;
    if (containsAny(text, {"update conflicts with concurrent update", "deadlock", "lock conflict"}))
        return TDBErrorKind::RecordChanged;
    return TDBErrorKind::Other;
}

} // namespace

// A code counts only when it parses as a number and the engine is SQLite or Firebird; everything
// else, including a code that no case names, falls through to classifyText. For SQLite the low
// byte is the primary code: the extended code 522 is 10 + 2 * 256, so masking with 0xff gives 10
// and the error counts as a lost connection.
TDBErrorKind ClassifySqlError(TDBEngine engine, const QSqlError& error)
{
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (ok && engine == TDBEngine::SQLite) {
        switch (code) {
        case 1555: // SQLITE_CONSTRAINT_PRIMARYKEY
        case 2067: // SQLITE_CONSTRAINT_UNIQUE
            return TDBErrorKind::PrimaryKeyViolation;
        case 787: // SQLITE_CONSTRAINT_FOREIGNKEY
            return TDBErrorKind::ForeignKeyViolation;
        default:
            break;
        }
        // SQLITE_CANTOPEN and the I/O errors: the file is gone from under us.
        if ((code & 0xff) == 14 || (code & 0xff) == 10 || (code & 0xff) == 26)
            return TDBErrorKind::ConnectionLost;
    }
    if (ok && engine == TDBEngine::Firebird) {
        switch (code) {
        case -803:
            return TDBErrorKind::PrimaryKeyViolation;
        case -530:
            return TDBErrorKind::ForeignKeyViolation;
        case -913:
            return TDBErrorKind::RecordChanged;
        default:
            break;
        }
    }
    return classifyText(text);
}

namespace {

// Strips one pair of matching quotes, so "Day", [Day] and `Day` all give Day. The size check keeps
// a lone quote character from counting as both its own opening and closing mark.
QString unquoted(QString name)
{
    if (name.size() >= 2
        && ((name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            || (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            || (name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`')))))
        name = name.mid(1, name.size() - 2);
    return name;
}

// The table a statement writes to, else the first one it reads.
QString statementTable(const QString& sql)
{
    // UPDATE OR INSERT INTO has to stand before the plain UPDATE branch: that branch also accepts
    // UPDATE OR and a word, and would then take INTO for the table. The pattern is anchored at the
    // start, so a write inside a later part of the text is not found. INSERT OR REPLACE INTO [Day]
    // gives Day.
    static const QRegularExpression write(
        QStringLiteral(R"re(^\s*(?:UPDATE\s+OR\s+INSERT\s+INTO|INSERT(?:\s+OR\s+\w+)?\s+INTO|REPLACE\s+INTO|MERGE\s+INTO|)re"
                       R"re(UPDATE(?:\s+OR\s+\w+)?|DELETE\s+FROM)\s+("[^"]+"|\[[^\]]+\]|`[^`]+`|[\w$.]+))re"),
        QRegularExpression::CaseInsensitiveOption);
    // Not anchored: it takes the name after the first FROM anywhere in the statement, which for a
    // query with a sub-select in its column list is the table of that sub-select.
    static const QRegularExpression read(QStringLiteral(R"re(\bFROM\s+("[^"]+"|\[[^\]]+\]|`[^`]+`|[\w$.]+))re"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = write.match(sql);
    if (!m.hasMatch())
        m = read.match(sql);
    return m.hasMatch() ? unquoted(m.captured(1)) : QString();
}

struct EnginePlace {
    QString table;
    QString field;
};

// What the engine's own text says of the table and the column.
EnginePlace enginePlace(const QString& text)
{
    // "UNIQUE constraint failed: Item.Code" gives table Item and field Code. When the message
    // lists several columns, the first one is reported.
    static const QRegularExpression sqliteColumn(QStringLiteral(R"re(constraint failed: ([\w$]+)\.([\w$]+))re"));
    static const QRegularExpression firebirdColumn(QStringLiteral(R"re(column "([^"]+)"\."([^"]+)")re"));
    static const QRegularExpression firebirdTable(QStringLiteral(R"re(on table "([^"]+)")re"));
    static const QRegularExpression firebirdKey(QStringLiteral(R"re(key value is \("([^"]+)")re"));
    static const QRegularExpression oracleColumn(QStringLiteral(R"re(column "[^"]+"\."([^"]+)"\."([^"]+)")re"));
    EnginePlace place;
    QRegularExpressionMatch m = sqliteColumn.match(text);
    if (m.hasMatch())
        return {m.captured(1), m.captured(2)};
    // The three-part Oracle name must be tried before the two-part Firebird one. On column
    // "S"."T"."C" the Firebird pattern would also match, and would report S as the table and T as
    // the field.
    m = oracleColumn.match(text);
    if (m.hasMatch())
        return {m.captured(1), m.captured(2)};
    m = firebirdColumn.match(text);
    if (m.hasMatch())
        return {m.captured(1), m.captured(2)};
    // Here table and key column stand in separate parts of the message, so each is filled in by
    // itself and either may stay empty. engineSentence has a wording for each case.
    m = firebirdTable.match(text);
    if (m.hasMatch())
        place.table = m.captured(1);
    m = firebirdKey.match(text);
    if (m.hasMatch())
        place.field = m.captured(1);
    return place;
}

enum class EngineFailure { Other, Duplicate, Referenced, Unreferenced, TooLong, Missing, Busy, ReadOnly, Changed, Lost };

// The kind already found decides first, and just TDBErrorKind::Other goes on to the finer tests. A
// foreign key failure has two directions: a DELETE statement, or a text saying that references are
// present, means that other rows point at this one; otherwise this row points at a missing one.
EngineFailure engineFailure(TDBEngine engine, const QSqlError& error, TDBErrorKind kind, const QString& sql)
{
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    const bool deleting = sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive);
    switch (kind) {
    case TDBErrorKind::PrimaryKeyViolation:
        return EngineFailure::Duplicate;
    case TDBErrorKind::ForeignKeyViolation:
        return deleting || containsAny(text, {"references are present"}) ? EngineFailure::Referenced
                                                                          : EngineFailure::Unreferenced;
    case TDBErrorKind::ConnectionLost:
        return EngineFailure::Lost;
    case TDBErrorKind::RecordChanged:
        return EngineFailure::Changed;
    case TDBErrorKind::Other:
        break;
    }
    if (ok && engine == TDBEngine::SQLite) {
        // The low byte is enough for these codes, so their extended variants land in the same
        // case.
        switch (code & 0xff) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return EngineFailure::Busy;
        case 8: // SQLITE_READONLY
            return EngineFailure::ReadOnly;
        case 18: // SQLITE_TOOBIG
            return EngineFailure::TooLong;
        default:
            break;
        }
        // Compared as a whole code: 1299 is 19 + 5 * 256, and its low byte 19 is shared with the
        // unique and foreign key codes 2067 and 787.
        if (code == 1299) // SQLITE_CONSTRAINT_NOTNULL
            return EngineFailure::Missing;
    }
    if (containsAny(text, {"string right truncation", "string truncation", "would be truncated", "ORA-12899",
                           "value too large"}))
        return EngineFailure::TooLong;
    if (containsAny(text, {"read-only database", "readonly database", "read only database"}))
        return EngineFailure::ReadOnly;
    if (containsAny(text, {"database is locked", "database table is locked", "object in use", "lock time-out"}))
        return EngineFailure::Busy;
    if (containsAny(text, {"NOT NULL constraint failed", "validation error for column", "ORA-01400",
                           "Cannot insert the value NULL"}))
        return EngineFailure::Missing;
    return EngineFailure::Other;
}

// One sentence of ours that says what failed and where.
QString engineSentence(EngineFailure failure, const QString& table, const QString& field)
{
    // Each failure picks its wording by which of the two names is known, down to a sentence
    // without names. The placeholders are fixed, %1 for the table and %2 for the field, and a
    // translation may put them in any order; both names go in with one arg call, so a percent sign
    // inside a name is not taken for a placeholder.
    const bool t = !table.isEmpty();
    const bool f = !field.isEmpty();
    switch (failure) {
    case EngineFailure::Duplicate:
        if (t && f)
            return _(QStringLiteral("V tabulce %1 už je záznam se stejnou hodnotou pole %2.")).arg(table, field);
        return t ? _(QStringLiteral("V tabulce %1 už je záznam se stejným klíčem.")).arg(table)
                 : _(QStringLiteral("Záznam se stejným klíčem už v databázi je."));
    case EngineFailure::Referenced:
        return t ? _(QStringLiteral("Záznam tabulky %1 nelze smazat, odkazují na něj jiné záznamy.")).arg(table)
                 : _(QStringLiteral("Záznam nelze smazat, odkazují na něj jiné záznamy."));
    case EngineFailure::Unreferenced:
        if (t && f)
            return _(QStringLiteral("Pole %2 tabulky %1 odkazuje na záznam, který neexistuje.")).arg(table, field);
        return t ? _(QStringLiteral("Záznam tabulky %1 odkazuje na záznam, který neexistuje.")).arg(table)
                 : _(QStringLiteral("Záznam odkazuje na záznam, který neexistuje."));
    case EngineFailure::TooLong:
        if (t && f)
            return _(QStringLiteral("Hodnota pole %2 tabulky %1 je příliš dlouhá.")).arg(table, field);
        return t ? _(QStringLiteral("Hodnota je pro sloupec tabulky %1 příliš dlouhá.")).arg(table)
                 : _(QStringLiteral("Hodnota je pro svůj sloupec příliš dlouhá."));
    case EngineFailure::Missing:
        if (t && f)
            return _(QStringLiteral("Pole %2 tabulky %1 musí mít hodnotu.")).arg(table, field);
        return t ? _(QStringLiteral("Záznam tabulky %1 nemá hodnotu povinného pole.")).arg(table)
                 : _(QStringLiteral("Záznam nemá hodnotu povinného pole."));
    case EngineFailure::Busy:
        return t ? _(QStringLiteral("Tabulku %1 teď nelze změnit, databázi právě používá jiný program. Zkuste to "
                                    "prosím znovu.")).arg(table)
                 : _(QStringLiteral("Databázi právě používá jiný program. Zkuste to prosím znovu."));
    case EngineFailure::ReadOnly:
        return t ? _(QStringLiteral("Do tabulky %1 nelze zapisovat, databáze je jen pro čtení.")).arg(table)
                 : _(QStringLiteral("Do databáze nelze zapisovat, je jen pro čtení."));
    case EngineFailure::Changed:
        return t ? _(QStringLiteral("Záznam tabulky %1 mezitím změnil jiný uživatel.")).arg(table)
                 : _(QStringLiteral("Záznam mezitím změnil jiný uživatel."));
    case EngineFailure::Lost:
        return _(QStringLiteral("Spojení s databází se přerušilo."));
    case EngineFailure::Other:
        break;
    }
    return t ? _(QStringLiteral("Příkaz nad tabulkou %1 se nezdařil.")).arg(table)
             : _(QStringLiteral("Příkaz databáze se nezdařil."));
}

} // namespace

// The context is the SQL statement that failed. It supplies the table when the engine's text names
// none, and tells a refused delete from a refused insert or update. An empty context is allowed
// and merely gives a less exact sentence.
void RaiseSqlError(TDBEngine engine, const QSqlError& error, const QString& context)
{
    // The database text is preferred, then the combined text of QSqlError, then a fixed phrase, so
    // the message is never left without a second line.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = _(QStringLiteral("Neznámá chyba databáze"));
    const TDBErrorKind kind = ClassifySqlError(engine, error);
    // The user reads what failed where; the engine's own words follow for
    // whoever has to look further.
    const EnginePlace place = enginePlace(text);
    const EngineFailure failure = engineFailure(engine, error, kind, context);
    // A refused delete is the deleted row's table; the engine names the
    // table whose rows refer to it.
    QString table = failure == EngineFailure::Referenced ? statementTable(context) : place.table;
    if (table.isEmpty())
        table = failure == EngineFailure::Referenced ? place.table : statementTable(context);
    // For a refused delete the field is left out, because a column named by the engine need not
    // belong to the table in the sentence.
    const QString sentence = engineSentence(failure, table, failure == EngineFailure::Referenced ? QString() : place.field);
    throw EADOError(sentence + QLatin1Char('\n') + text, kind, error.nativeErrorCode());
}

// EADOError is tested first because it is also an Exception, and its stored kind came from the
// native code as well as the text. Other exceptions of the Exception family are judged by their
// message, and a plain std::exception gives Other.
TDBErrorKind ErrorKindOf(const std::exception& e)
{
    if (const auto* ado = dynamic_cast<const EADOError*>(&e))
        return ado->Kind();
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return classifyText(ex->Message());
    return TDBErrorKind::Other;
}

namespace {
constexpr int SQLiteBusySnapshot = 517; // SQLITE_BUSY | (2 << 8)
}

bool IsSQLiteBusySnapshot(const QSqlError& error)
{
    // Compared as text with "517", the whole extended code, so an ordinary busy error with code 5
    // does not match, nor does an error without a code.
    return error.nativeErrorCode() == QString::number(SQLiteBusySnapshot);
}

bool IsSQLiteBusySnapshot(const std::exception& e)
{
    const auto* ado = dynamic_cast<const EADOError*>(&e);
    return ado && ado->NativeCode() == QString::number(SQLiteBusySnapshot);
}
