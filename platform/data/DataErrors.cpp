#include "platform/data/DataErrors.h"

#include "platform/data/ConnectionString.h"

#include <QSqlError>

EADOError::EADOError(const QString& message, TDBErrorKind kind, const QString& nativeCode)
    : EDatabaseError(message), m_kind(kind), m_native(nativeCode)
{
}

namespace {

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

void RaiseSqlError(TDBEngine engine, const QSqlError& error, const QString& context)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    Q_UNUSED(context);
    throw EADOError(text, ClassifySqlError(engine, error), error.nativeErrorCode());
}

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
    return error.nativeErrorCode() == QString::number(SQLiteBusySnapshot);
}

bool IsSQLiteBusySnapshot(const std::exception& e)
{
    const auto* ado = dynamic_cast<const EADOError*>(&e);
    return ado && ado->NativeCode() == QString::number(SQLiteBusySnapshot);
}
