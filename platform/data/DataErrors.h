#pragma once

#include "foundation/Exceptions.h"

class QSqlError;

// What a failed statement means to the caller, whatever the engine said.
enum class TDBErrorKind {
    Other,
    ConnectionLost,
    PrimaryKeyViolation, // also a unique-key violation: engines do not always tell them apart
    ForeignKeyViolation,
    RecordChanged // the row no longer matches: updated or deleted meanwhile, or an update conflict
};

// A failure of the database layer itself (misuse of a dataset, a missing field).
REFEKTA_DECLARE_EXCEPTION(EDatabaseError, Exception)

// A failure reported by the engine: its own text and our classification.
class EADOError : public EDatabaseError {
public:
    EADOError(const QString& message, TDBErrorKind kind, const QString& nativeCode = {});
    TDBErrorKind Kind() const { return m_kind; }
    const QString& NativeCode() const { return m_native; }
    const char* ClassName() const override { return "EOleException"; }
    std::unique_ptr<Exception> clone() const override { return std::make_unique<EADOError>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

private:
    TDBErrorKind m_kind;
    QString m_native;
};

// A filter text that does not parse.
REFEKTA_DECLARE_EXCEPTION(EFilterError, EDatabaseError)

enum class TDBEngine;
TDBErrorKind ClassifySqlError(TDBEngine engine, const QSqlError& error);
[[noreturn]] void RaiseSqlError(TDBEngine engine, const QSqlError& error, const QString& context = {});

// Classification of any exception: the engine errors by their kind, others Other.
TDBErrorKind ErrorKindOf(const std::exception& e);

// SQLite's SQLITE_BUSY_SNAPSHOT: a write on a connection whose read snapshot
// another writer has passed. The busy handler is never asked for it; the
// write's transaction has to be begun again.
bool IsSQLiteBusySnapshot(const QSqlError& error);
bool IsSQLiteBusySnapshot(const std::exception& e);
