#pragma once

#include <QList>
#include <QString>

#include <functional>

// The tables a SELECT text reads, taken from its FROM part, and the text with
// a condition added for each of them. SQL texts come from users, so what
// cannot be read for certain is refused with Exception, never passed on
// unrestricted.

struct TSQLFromTable {
    QString tableName; // without quotes and schema
    QString alias; // as written, quotes kept; the table as written when it has none
    // The outer join whose ON clause takes the table's condition (the table
    // is on its optional side), or -1 for the WHERE part.
    int onJoin = -1;
    bool fullJoin = false; // on a side of a FULL JOIN
    bool optionalWithoutOn = false; // on the optional side of an outer join without ON
};

struct TSQLFromPart {
    QList<TSQLFromTable> tables;
    // Spans [start, end) of the outer joins' ON conditions in the FROM text.
    QList<QPair<qsizetype, qsizetype>> onConditions;
};

// Reads a FROM part: tables (plain or quoted names, optionally with a schema)
// with optional aliases, derived tables "(select ...) alias", separated by
// commas or [NATURAL] [INNER | CROSS | LEFT/RIGHT/FULL [OUTER]] JOIN with ON or
// USING. Anything else raises Exception.
TSQLFromPart ParseSQLFromPart(const QString& fromPart);

// Gives the condition of one table (empty for none); depth 0 is the
// statement itself, 1 and more its nested SELECTs.
using TSQLTableCondition = std::function<QString(const QString& tableName, const QString& alias, int depth)>;

// The SELECT text with each table's condition added: in the WHERE part, or in
// the ON clause of the outer join whose optional side the table is on, so
// that the other side's rows stay. Nested SELECTs (in any clause and after
// UNION) get their tables' conditions too. A restricted table in a FULL JOIN
// or in an outer join without ON, and texts that are not SELECTs, raise.
QString RestrictSQLSelectText(const QString& SQLText, const TSQLTableCondition& conditionOf);
