#pragma once

#include <QString>
#include <QStringList>

// A SELECT statement split into its seven clause texts and joined again,
// textually: select, from, where, group by, having, union, order by. Key words
// count only outside round brackets, string literals and quoted identifiers,
// in that order and as whole words. Splitting keeps no state between calls.
// Unbalanced brackets raise Exception "Chyba ve funkci decomposeSQLSelectClause
// ! chybný počet závorek v předaném SQL výrazu!" and leave the list unchanged.
// Composing rewrites the whole list: one line per non-empty clause, key words
// in lower case.

void DecomposeSQLSelectClause(const QStringList& SQL, QString& selectPart, QString& fromPart, QString& wherePart,
                              QString& groupByPart, QString& havingPart, QString& unionPart, QString& orderByPart);
void ComposeSQLSelectClause(QStringList& SQL, const QString& selectPart, const QString& fromPart,
                            const QString& wherePart, const QString& groupByPart, const QString& havingPart,
                            const QString& unionPart, const QString& orderByPart);

QString GetSelectPartOfSQLSelectClause(const QStringList& SQL);
QString GetFromPartOfSQLSelectClause(const QStringList& SQL);
QString GetWherePartOfSQLSelectClause(const QStringList& SQL);
QString GetGroupByPartOfSQLSelectClause(const QStringList& SQL);
QString GetHavingPartOfSQLSelectClause(const QStringList& SQL);
QString GetUnionPartOfSQLSelectClause(const QStringList& SQL);
QString GetOrderByPartOfSQLSelectClause(const QStringList& SQL);

// An empty part removes the clause.
void SetSelectPartOfSQLSelectClause(QStringList& SQL, const QString& part);
void SetFromPartOfSQLSelectClause(QStringList& SQL, const QString& part);
void SetWherePartOfSQLSelectClause(QStringList& SQL, const QString& part);
void SetGroupByPartOfSQLSelectClause(QStringList& SQL, const QString& part);
void SetHavingPartOfSQLSelectClause(QStringList& SQL, const QString& part);
void SetUnionPartOfSQLSelectClause(QStringList& SQL, const QString& part);
void SetOrderByPartOfSQLSelectClause(QStringList& SQL, const QString& part);

// ( W ) and ( C ), or ( C ) without a where part.
void AppendToWherePartOfSQLSelectClause(QStringList& SQL, const QString& appendpart);
// Removes a top-level ORDER BY and everything after it; the rest of the text
// stays exactly as it was, and a text without one is not touched.
void DeleteOrderByClauseInSQL(QStringList& SQL);
QString ConcatenateWherePartsOfSQL(const QStringList& whereParts);

// The alias under which the table stands in the from clause, or tableName.
QString GetAliasFromTableName(const QStringList& SQL, const QString& tableName);
QString GetAliasFromTableNameOfText(const QString& SQL, const QString& tableName);
