#pragma once

// Small probes of a test database's contents and schema, shared by the
// schema tests of the client's tables.

#include "domain/testing/RefektaTestDatabase.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class TADOConnection;

namespace refektatest {

// The first column of the first row; invalid when the statement fails or
// gives no row.
QVariant scalar(TADOConnection* c, const QString& sql, const QVariantList& values = {});
qint64 count(TADOConnection* c, const QString& sql, const QVariantList& values = {});
// True when the database refuses the statement.
bool refused(TADOConnection* c, const QString& sql, const QVariantList& values = {});
bool hasTable(TADOConnection* c, const QString& table);

enum class IndexKind { All, UniqueCreated };
// The column lists of the table's indexes, upper case, "A,B". UniqueCreated
// keeps only the unique indexes made by CREATE INDEX, not those of keys.
QStringList indexColumns(TADOConnection* c, Engine engine, const QString& table, IndexKind kind = IndexKind::All);

} // namespace refektatest
