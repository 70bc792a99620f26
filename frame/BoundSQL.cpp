/*
 * Runs SQL text with named parameters and logs it as readable text with the values written in. One
 * scanner finds the parameters both for the list of names and for the log text, so the two agree
 * on what counts as a parameter.
 */
#include "frame/BoundSQL.h"

#include "database/DBLog.h"
#include "database/DBPlatform.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"

namespace {

// A digit cannot start a name, so the colon in an unquoted 12:30 is no parameter.
bool nameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool nameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Calls found(start, length, name) for each parameter outside quoted text.
template <class Found> void scanParameters(const QString& sql, Found found)
{
    // Holds the quote character that opened the current text, null outside. A doubled quote closes
    // and reopens at once, so the text around it stays skipped.
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char(':') || i + 1 >= sql.size() || !nameStart(sql.at(i + 1)))
            continue;
        // The second colon of a "::" pair starts no parameter.
        if (i > 0 && sql.at(i - 1) == QLatin1Char(':'))
            continue;
        qsizetype end = i + 1;
        while (end < sql.size() && nameChar(sql.at(end)))
            ++end;
        // In "a = :id" the colon is at 4 and end is 7, giving found(4, 3, "id"); the loop goes on
        // at 7.
        found(i, end - i, sql.mid(i + 1, end - i - 1));
        i = end - 1;
    }
}

QVariant valueOf(const QVariantMap& values, const QString& name)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    throw Exception(Format(QStringLiteral("Parametr \"%s\" nemá hodnotu!"), { name }));
}

} // namespace

QStringList BoundSQLParameterNames(const QString& SQLText)
{
    QStringList names;
    scanParameters(SQLText, [&](qsizetype, qsizetype, const QString& name) { names << name; });
    return names;
}

QString BoundSQLLogText(const TADOConnection* connection, const QString& SQLText, const QVariantMap& values)
{
    QString out;
    qsizetype copied = 0;
    scanParameters(SQLText, [&](qsizetype start, qsizetype length, const QString& name) {
        out += SQLText.mid(copied, start - copied);
        out += DB_VariantToSQLConst(connection, valueOf(values, name), false);
        copied = start + length;
    });
    out += SQLText.mid(copied);
    return out;
}

void ExecuteSQL(TAbstractDataModule& dataModule, const QString& SQLText, const QVariantMap& values,
    const QString& srcDescription, bool raiseIfException)
{
    TADOConnection& c = *dataModule.Connection;
    // Values go by position, so a repeated name puts its value in the list again. A name without a
    // value raises before the try: nothing is run or logged, whatever raiseIfException says.
    QVariantList ordered;
    for (const QString& name : BoundSQLParameterNames(SQLText))
        ordered << valueOf(values, name);
    const QString logText = BoundSQLLogText(&c, SQLText, values);
    try {
        c.Execute(SQLText, ordered);
    } catch (const std::exception& e) {
        // The failure is logged even when it is not passed on.
        dataModule.DBLogExecuteError(logText, QString::fromUtf8(e.what()), srcDescription);
        if (raiseIfException)
            throw;
        return;
    }
    dataModule.DBLogExecute(logText, srcDescription);
}
