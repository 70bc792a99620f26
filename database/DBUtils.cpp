/*
 * Gathers the helpers shared by the database code: the log and its purging, serial numbers, table
 * names taken from SQL, parameters filled in from a container, error classification, file
 * maintenance, row copying, field origins and reopening. The log counter is the one changing value
 * kept between calls, guarded by a lock. The text functions follow words, quotes and brackets
 * without fully parsing SQL, so an empty answer has to be expected. Failures are treated
 * differently: logging and purging keep them from the caller, counting returns -1, and many others
 * let the exception through.
 */
#include "database/DBUtils.h"

#include "database/DBInteraction.h"
#include "database/DBPlatform.h"
#include "database/DBSQLUtils.h"
#include "database/DatabaseConnectionParameters.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/Format.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QFile>
#include <QFontMetrics>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <cmath>

#include <memory>
#include <mutex>

namespace {

// One lock of the process makes the counter step and the insert of one log
// row indivisible; the counter is the process's own.
std::mutex g_logMutex;
// Read and changed under g_logMutex. Each process starts at 0, so two processes can use the same
// value; application, timestamp and user are in the key of SYS_LOG as well.
int g_logCounter = 0;

bool isWordSeparator(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' ');
}

// Cuts at blanks alone, so brackets and commas stay inside words: "select a from T(x)" gives
// select, a, from and T(x). Runs of blanks give no empty words.
QStringList sqlWords(const QString& sql)
{
    QStringList words;
    QString word;
    for (QChar c : sql) {
        if (isWordSeparator(c)) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// "T(a" becomes "T"; a word without a bracket comes back whole.
QString upToBracket(const QString& word)
{
    const qsizetype p = word.indexOf(QLatin1Char('('));
    return p < 0 ? word : word.left(p);
}

// Underscore and dollar count as parts of a name, so the end of DATE_FROM or RDB$FROM is not taken
// for the from clause.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The parts are read as UTF-8, because some of the messages searched for are Czech. Letter case
// does not matter, and one hit is enough.
bool containsAnyText(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (text.contains(QString::fromUtf8(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// Shows the splash only where there are windows: services and agents purge
// and compact without any.
struct OptionalSplash {
    explicit OptionalSplash(const QString& text)
        : window(DBSplash(text))
    {
    }
    // Holds the window for the life of the struct, so it is released on leaving the scope, also by
    // an exception. A shared_ptr to void remembers how to delete what it was made from, so the
    // window's type is not needed here.
    std::shared_ptr<void> window;
};

// The last resort for a row that the database did not take: its whole content goes to the log
// writer, or to Qt's warning output when there is none. The database is not asked again.
void reportLostLogRow(const QString& applicationID, const QString& user, const QString& category,
                      const QString& description, const QString& comment, const QString& why)
{
    const QString text =
        Format(QStringLiteral("Záznam do LOG tabulky se nepodařilo uložit: aplikace \"%s\", uživatel \"%s\", "
                              "kategorie \"%s\", popis \"%s\", poznámka \"%s\".\rPříčina: %s"),
               {applicationID, user, category, description, comment, why});
    if (TAbstractThreadedLogWriter* writer = GetLogWriter())
        writer->addLogRecord(text, QStringLiteral("Systém"), QString());
    else
        qWarning().noquote() << text;
}

} // namespace

// ---- application log and system tables

void DB_AddRecordToLog(TADOConnection& connection, const QString& applicationID, const QString& userName,
                       const QString& description, const QString& category, const QString& comment)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    // The cuts here and below equal the column widths in the definition of SYS_LOG, CHAR(25) and
    // CHAR(120). UserName belongs to the key and cannot be null, hence the sign for an empty name.
    const QString user = userName.isEmpty() ? QStringLiteral("¤") : userName.left(25);
    const QString cutCategory = category.left(25);
    const QString cutDescription = description.left(120);
    try {
        // Steps through 1, 2 and so on up to 10001 and then returns to 0, because 10001 is the
        // first value above 10000. This stays within the SMALLINT column, which ends at 32767.
        g_logCounter = g_logCounter > 10000 ? 0 : g_logCounter + 1;
        const TDateTime stamp = Now();
        // The values stand in the order of the placeholders below, so a new column has to go to
        // the same place in both. An empty category or comment is stored as null.
        QVariantList values{applicationID,
                            QDateTimeFromDateTime(stamp),
                            g_logCounter,
                            user,
                            GetLocalComputerName().left(25),
                            GetCurrentUserName().left(25),
                            cutCategory.isEmpty() ? QVariant() : QVariant(cutCategory),
                            cutDescription,
                            comment.isEmpty() ? QVariant() : QVariant(comment)};
        connection.Execute(QStringLiteral("insert into ") + SYS_LOG
                               + QStringLiteral(" (applicationID,GTimeStamp,GTimeStampAddValue,UserName,GComputerName,"
                                                "GNetUser,GCategory,GDecription,GComment)\n"
                                                "values (:applicationID,:GTimeStamp,:GTimeStampAddValue,:UserName,"
                                                ":GComputerName,:GNetUser,:GCategory,:Description,:GComment)"),
                           values);
    } catch (const std::exception& e) {
        // No exception of the insert leaves this function: a lost log row does not break the work
        // that it describes, and reportLostLogRow keeps its content.
        const auto* ex = dynamic_cast<const Exception*>(&e);
        reportLostLogRow(applicationID, user, cutCategory, cutDescription, comment,
                         ex ? ex->Message() : QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportLostLogRow(applicationID, user, cutCategory, cutDescription, comment, QString());
    }
}

// Sets the value from which the next step is taken: after 5 the next row gets 6, and after a value
// above 10000 it gets 0.
void SetLogRowCounter(int value)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logCounter = value;
}

// The number of rows that a log may hold before PurgeLogTable starts to delete.
int PurgeLogThreshold(TConnectedDatabaseType db)
{
    return db == cdtAccess ? 8000 : 50000;
}

int PurgeLogThreshold(TADOConnection& connection)
{
    return PurgeLogThreshold(GetConnectedDatabaseType(connection));
}

// Deletes old rows once the table is large enough. The count and the delete cover all applications
// in the table; applicationID and userName serve the log row that reports the purge. The table
// needs a GTimeStamp column, and description needs a %s for the limit date. An exception from any
// step is dropped, so the caller is not told about it.
void PurgeLogTable(TADOConnection& connection, const QString& tableName, int monthsKept,
                   const QString& applicationID, const QString& userName, const QString& description)
{
    try {
        int count = 0;
        {
            // The inner block ends the life of the query before the delete runs on the same
            // connection.
            TADOQuery q;
            q.setConnection(&connection);
            q.SQL().Add(QStringLiteral("select count(*) as pocetZaznamu from ") + tableName);
            q.Open();
            count = q.FieldByName(QStringLiteral("pocetZaznamu")).AsInteger();
        }
        if (count <= PurgeLogThreshold(connection))
            return;
        // With monthsKept 3 on 15 June the limit is 15 March. The delete uses a strict comparison,
        // so rows from exactly that moment on are kept.
        const TDateTime cutOff = IncMonth(Date(), -monthsKept);
        {
            OptionalSplash splash(QStringLiteral("Probíhá čištění LOG tabulky..."));
            connection.Execute(QStringLiteral("delete from ") + tableName + QStringLiteral(" where (GTimeStamp < :cutOff)"),
                               {QDateTimeFromDateTime(cutOff)});
        }
        DB_AddRecordToLog(connection, applicationID, userName, Format(description, {DateToStr(cutOff)}),
                          QStringLiteral("Systém"));
    } catch (...) {
    }
}

void PurgeLog(TADOConnection& connection, const QString& applicationID, const QString& userName)
{
    PurgeLogTable(connection, SYS_LOG, 3, applicationID, userName,
                  QStringLiteral("Proběhlo čištění log tabulky. Byly vymazány záznamy s datem starším než: %s"));
}

// A query that fails is not turned into false; its exception reaches the caller.
bool ApplicationExistsInDatabase(TADOConnection& connection, const QString& applicationID)
{
    TADOQuery q;
    q.setConnection(&connection);
    q.CursorLocation = clUseClient;
    q.SQL().Add(QStringLiteral("select * from ") + SYS_DDEF);
    q.SQL().Add(QStringLiteral("where (applicationID = :applicationID)"));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID;
    q.Open();
    return !q.IsEmpty();
}

// Tells whether a restructuring was left unfinished, which shows as UncompleteRestruct with the
// value '1' in SYS_VAR, and lists the applications concerned as "A, B". The output is cleared
// first, so it is empty after an answer of false and after an exception.
bool IsRestructuringUncompleted(TADOConnection& connection, QString& applicationIDs)
{
    applicationIDs.clear();
    try {
        TADOQuery q;
        q.setConnection(&connection);
        q.SQL().Add(QStringLiteral("SELECT applicationID"));
        q.SQL().Add(QStringLiteral("FROM ") + SYS_VAR);
        q.SQL().Add(QStringLiteral("WHERE (Name = 'UncompleteRestruct')"));
        q.SQL().Add(QStringLiteral("  AND (Val = '1')"));
        q.SQL().Add(QStringLiteral("ORDER BY applicationID"));
        q.Open();
        QStringList ids;
        // applicationID is a CHAR column, which an engine may return padded with blanks; the trim
        // keeps them out of the list.
        for (q.First(); !q.Eof(); q.Next())
            ids.append(q.FieldByName(QStringLiteral("applicationID")).AsString().trimmed());
        applicationIDs = ids.join(QStringLiteral(", "));
        return !ids.isEmpty();
    } catch (const Exception& e) {
        Exception outer(QStringLiteral("Chyba při čtení stavu dokončení restrukturalizace databáze!"));
        outer.setInner(e);
        throw outer;
    }
}

// ---- keys, counts and values

int getNextRecordSerialNumber(TADOConnection& _connection, const QString& tableName,
                              const QString& serialNumberFieldName, const QString& filtr)
{
    TADOQuery q;
    q.setConnection(&_connection);
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    q.CursorLocation = clUseClient;
    q.SQL().Add(QStringLiteral("select max(") + serialNumberFieldName + QStringLiteral(") as MaxPoradi from ")
                + tableName);
    // The filter is added as it stands, so it has to be a whole clause with its own where, or
    // empty.
    if (!filtr.isEmpty())
        q.SQL().Add(filtr);
    q.Open();
    const TField& f = q.FieldByName(QStringLiteral("MaxPoradi"));
    // MAX over no rows is null, so the first number is 1; a largest value of 41 gives 42. Nothing
    // reserves the number, and a second caller may read the same one; InsertWithNextSerialNumber
    // deals with that.
    return (f.IsNull() ? 0 : f.AsInteger()) + 1;
}

namespace {

// Firebird: the largest number that is committed now, read in an autonomous
// transaction, which sees past the snapshot of the caller's. -1 elsewhere.
int committedLargestSerialNumber(TADOConnection& connection, const QString& tableName,
                                 const QString& serialNumberFieldName, const QString& filtr)
{
    if (connection.Engine() != TDBEngine::Firebird)
        return -1;
    // SUSPEND hands the value out as the single row of the block; without it the block would
    // return no row. The filter again brings its own where.
    const QString sql = QStringLiteral("EXECUTE BLOCK RETURNS (MaxPoradi BIGINT) AS BEGIN IN AUTONOMOUS TRANSACTION DO "
                                       "SELECT MAX(%1) FROM %2 %3 INTO :MaxPoradi; SUSPEND; END")
                            .arg(serialNumberFieldName, tableName, filtr);
    QSqlQuery q(connection.Database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        RaiseSqlError(connection.Engine(), q.lastError(), sql);
    // An empty table gives 0, apart from the -1 of other engines. Neither reaches a number that
    // was tried, as those start at 1.
    return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : 0;
}

} // namespace

// Inserts a row under the next number and returns that number, with a transaction of its own for
// each try. insertRow may run several times, so it has to use the number it is given and do
// nothing outside the transaction that a repeat would spoil.
int InsertWithNextSerialNumber(TADOConnection& connection, const QString& tableName,
                               const QString& serialNumberFieldName, const QString& filtr,
                               const std::function<void(int serialNumber)>& insertRow, int attempts)
{
    // A Firebird snapshot (the caller's transaction) keeps showing the
    // largest number as it was when it began: after a collision the next
    // attempt moves past the number that failed, whatever the read says.
    int failed = 0;
    for (int attempt = 1;; ++attempt) {
        connection.BeginTrans();
        int number = 0;
        try {
            // If 5 was refused and the read still gives 5, the larger of 5 and 5 + 1 moves this
            // try to 6.
            number = qMax(getNextRecordSerialNumber(connection, tableName, serialNumberFieldName, filtr), failed + 1);
            insertRow(number);
            connection.CommitTrans();
            return number;
        } catch (const std::exception& e) {
            // A failing rollback is ignored, so the error of the insert remains the one that is
            // judged and thrown below.
            try {
                connection.RollbackTrans();
            } catch (...) {
            }
            // A key taken meanwhile, or (SQLite) a snapshot another writer has
            // passed: the transaction is begun again.
            const bool keyTaken = ErrorKindOf(e) == TDBErrorKind::PrimaryKeyViolation;
            if (!keyTaken && !IsSQLiteBusySnapshot(e))
                throw;
            if (keyTaken) {
                // Writers that keep inserting would stay ahead of a count
                // from the failed number: the next try starts past every
                // number committed by now. A number that another writer
                // committed is the table moving on, not a failed attempt:
                // the bound counts only tries that no commit explains.
                const int committed
                    = committedLargestSerialNumber(connection, tableName, serialNumberFieldName, filtr);
                // Say 5 was refused and the table now holds 7: the try is not counted, failed
                // becomes 7 and the next number is at least 8. On another engine committed is -1,
                // so the try counts and the next number is at least 6.
                if (committed >= number)
                    --attempt;
                failed = qMax(number, committed);
            }
            // With attempts of 3, the third counted failure passes its own exception on to the
            // caller.
            if (attempt >= attempts)
                throw;
        }
        // Let the writer that took the number finish before asking again.
        // (Firebird's insert has waited for it already, and the next try
        // starts past what it committed: a pause would only let the others
        // take the next numbers first.)
        if (connection.Engine() != TDBEngine::Firebird)
            QThread::usleep(1000 + QRandomGenerator::global()->bounded(4000));
    }
}

// Counts by running a copy of the query with COUNT(*) as its select list and without its order by;
// the query itself is neither changed nor opened. Any failure gives -1, so a caller has to test
// the result before using it as a count.
int getRecordCountFromQuery(TADOQuery& AQuery)
{
    try {
        QStringList lines = AQuery.SQL().lines();
        DeleteOrderByClauseInSQL(lines);
        SetSelectPartOfSQLSelectClause(lines, QStringLiteral("COUNT(*) AS RecCount"));
        TADOQuery q;
        q.setConnection(AQuery.Connection());
        q.LockType = ltReadOnly;
        q.CursorLocation = clUseClient;
        // The parameters go over by name, so that the count binds the same
        // values as the query.
        q.SQL().setText(lines.join(QLatin1Char('\n')));
        // This must follow the setting of the text, since it walks the parameters that the text
        // brought in. One that the original query does not know keeps its initial state.
        for (int i = 0; i < q.Parameters().Count(); ++i) {
            TParameter& p = q.Parameters()[i];
            if (const TParameter* src = AQuery.Parameters().FindParam(p.Name)) {
                p.DataType = src->DataType;
                p.Value = src->Value;
            }
        }
        q.Open();
        return q.FieldByName(QStringLiteral("RecCount")).AsInteger();
    } catch (...) {
        return -1;
    }
}

// Asks the database server for its time, so that stations with different clocks get the same
// answer. Without a connection the local clock is used, but a query that fails on an open
// connection raises.
TDateTime GetServerDateTime(TADOConnection& connection)
{
    TWaitCursor wait;
    if (!connection.Connected())
        return Now();
    QString sql;
    switch (GetConnectedDatabaseType(connection)) {
    case cdtFirebird:
        sql = QStringLiteral("select CURRENT_TIMESTAMP as aktDatumCas from RDB$DATABASE");
        break;
    case cdtOracle:
        sql = QStringLiteral("select sysdate as aktDatumCas from dual");
        break;
    case cdtMSSQL:
    case cdtSybaseASA:
        sql = QStringLiteral("select getdate() as aktDatumCas");
        break;
    default:
        // Access and SQLite have no server; SQLite's CURRENT_TIMESTAMP is UTC.
        return Now();
    }
    TADOQuery q;
    q.setConnection(&connection);
    q.LockType = ltReadOnly;
    q.CursorLocation = clUseClient;
    q.SQL().Add(sql);
    q.Open();
    return q.FieldByName(QStringLiteral("aktDatumCas")).AsDateTime();
}

// Stamps the row in progress with a user and a time. The state of the dataset decides which pair
// of fields is used, so call it after Append or Edit and before Post; in any other state it does
// nothing.
void SetAuditFields(TCustomADODataSet& dataSet, const QString& userName, TDateTime timestamp)
{
    QString userField, timeField;
    if (dataSet.State() == dsInsert) {
        userField = Insert_UserName;
        timeField = Insert_Timestamp;
    } else if (dataSet.State() == dsEdit) {
        userField = Update_UserName;
        timeField = Update_Timestamp;
    } else {
        return;
    }
    if (TField* f = dataSet.FindField(userField))
        f->setAsString(userName);
    if (TField* f = dataSet.FindField(timeField))
        f->setAsDateTime(timestamp);
}

// ---- names in SQL

QString GetTableNameFromSQL(const QString& SQL)
{
    const QStringList words = sqlWords(SQL);
    if (words.isEmpty())
        return {};
    const QString first = words.at(0);
    if (first.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0) {
        // "insert into T(a)" and "insert T (a)": the name ends at a bracket.
        QString rest = words.mid(1).join(QLatin1Char(' '));
        // The blank put before each bracket makes the name a word of its own: "into T(a)" gives
        // into, T and (a).
        QStringList w = sqlWords(QString(rest).replace(QLatin1Char('('), QStringLiteral(" (")));
        if (w.isEmpty())
            return {};
        if (w.at(0).compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0)
            return w.size() > 1 ? upToBracket(w.at(1)) : QString();
        return upToBracket(w.at(0));
    }
    // Update takes the second word and delete the third, so delete is expected in the form "delete
    // from T".
    if (first.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0)
        return words.size() > 1 ? words.at(1) : QString();
    if (first.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0)
        return words.size() > 2 ? words.at(2) : QString();
    return GetTableNameFromSelect(SQL);
}

// Returns the word after the first from that stands outside brackets, so "extract(year from D)" or
// a subquery in the select list does not mislead it. For "from A, B" the answer is A. For "from
// (select ...)" it is empty, since the bracket ends the name before it begins.
QString GetTableNameFromSelect(const QString& SQL)
{
    int depth = 0;
    const qsizetype n = SQL.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = SQL.at(i);
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        // A closing bracket without an opening one is ignored; a depth below 0 would hide every
        // later from.
        if (c == QLatin1Char(')')) {
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth != 0 || i + 4 > n || SQL.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) != 0)
            continue;
        // Only the word itself: a column such as "DateFrom" is no clause.
        if ((i > 0 && isIdentifierChar(SQL.at(i - 1))) || (i + 4 < n && isIdentifierChar(SQL.at(i + 4))))
            continue;
        qsizetype p = i + 4;
        while (p < n && (isWordSeparator(SQL.at(p)) || SQL.at(p) == QChar(26)))
            ++p;
        QString name;
        for (; p < n; ++p) {
            const QChar d = SQL.at(p);
            if (isWordSeparator(d) || d == QChar(26) || d == QLatin1Char('(') || d == QLatin1Char(')')
                || d == QLatin1Char(','))
                break;
            name += d;
        }
        return name;
    }
    return {};
}

QString GetQueryTableName(const TADOQuery& query)
{
    return GetTableNameFromSelect(query.SQL().Text());
}

// A query has its name read from the SQL. The command text of a TADODataSet is the name itself for
// the four kinds listed below and is searched as a select for others. A dataset of another class
// gives an empty name.
QString GetDataSetTableName(const TCustomADODataSet& dataSet)
{
    if (const auto* q = dynamic_cast<const TADOQuery*>(&dataSet))
        return GetQueryTableName(*q);
    if (const auto* t = dynamic_cast<const TADOTable*>(&dataSet))
        return t->TableName().section(QLatin1Char('.'), 0, 0);
    if (const auto* d = dynamic_cast<const TADODataSet*>(&dataSet)) {
        switch (d->CommandType) {
        case cmdTable:
        case cmdStoredProc:
        case cmdFile:
        case cmdTableDirect:
            return d->CommandText();
        default:
            return GetTableNameFromSelect(d->CommandText());
        }
    }
    return {};
}

QString GetConnectionStringParam(const QString& connectionString, const QString& key)
{
    return ConnectionStringValue(connectionString, key);
}

// Parameters that already have a type keep it, so types set before the call win; those without one
// get the same fixed description as input parameters.
void FixUnknownParamTypes(TCustomADODataSet& dataSet)
{
    TParameters& params = dataSet.Parameters();
    for (int i = 0; i < params.Count(); ++i) {
        TParameter& p = params[i];
        if (p.DataType != ftUnknown)
            continue;
        p.DataType = ftFixedChar;
        p.Direction = pdInput;
        p.Size = 510;
        p.Precision = 255;
        p.NumericScale = 255;
    }
}

namespace {

// A parameter name runs up to the first of these characters: in ":Od)" it is Od. Underscore and
// dollar are not among them and belong to the name.
bool endsParameterName(QChar c)
{
    static const QString ends = QStringLiteral("\t\n\r !()*+,-./;<=>[]|:'\"`");
    return ends.contains(c);
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

// The literal of one container value; false when the element cannot serve.
bool parameterLiteral(TADOConnection* connection, const TGConfigurationContainer* element, const QString& name,
                      QString& literal)
{
    if (!element)
        return false;
    switch (element->elementType()) {
    case ccBoolean:
        literal = element->asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    case ccInteger:
        literal = QString::number(element->asInteger());
        return true;
    case ccFloat:
        // The decimal sign of the regional settings becomes a point, because SQL would read the
        // comma in 1,5 as a separator between two values.
        literal = FloatToStr(element->asFloat()).replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        return true;
    case ccDateTime: {
        if (!connection)
            throw Exception(Format(QStringLiteral("Chyba při přiřazení hodnoty parametru: \"%s\", datum nelze "
                                                  "převést bez databázového spojení."),
                                   {name}));
        const TDateTime v = element->asDateTime();
        // A time of midnight counts as a date without time and takes the date form. The form of
        // the constant depends on the engine, hence the need for a connection.
        literal = TimeOf(v).msecsSinceStartOfDay() != 0 ? DB_DateTimeToSQLConst(*connection, false, v)
                                                        : DB_DateToSQLConst(*connection, false, v);
        return true;
    }
    case ccString: {
        const QString s = element->asString();
        // A name that begins with an underscore has its string put in as it stands, without
        // quotes. Other strings are quoted with inner apostrophes doubled: O'Neil becomes
        // 'O''Neil'.
        if (name.startsWith(QLatin1Char('_')))
            literal = s;
        else
            literal = QLatin1Char('\'') + QString(s).replace(QLatin1String("'"), QLatin1String("''"))
                      + QLatin1Char('\'');
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Copies the SQL and replaces each :name outside quoted text with a literal; nothing is bound.
// With Id = 7, "a = :Id and b = ':Id'" becomes "a = 7 and b = ':Id'". A name without a usable
// value raises or stays as :name, depending on raiseOnMissing. The result is assigned at the very
// end, so an exception leaves it untouched, and it may be the same string as the input.
void ApplyCCFParamsToSQL(TADOConnection* connection, const TGConfigurationContainer* params, const QString& SQL,
                         QString& resultSQL, bool raiseOnMissing)
{
    QString out;
    out.reserve(SQL.size());
    QChar quote; // the quote that opened the literal being copied
    const qsizetype n = SQL.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = SQL.at(i);
        if (!quote.isNull()) {
            out += c;
            // A doubled quote inside a literal closes it and at once opens a new one, so such text
            // is still copied unchanged.
            if (c == quote)
                quote = QChar();
            ++i;
            continue;
        }
        if (isQuote(c)) {
            quote = c;
            out += c;
            ++i;
            continue;
        }
        if (c != QLatin1Char(':')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && !endsParameterName(SQL.at(j)))
            ++j;
        const QString name = SQL.mid(i + 1, j - i - 1);
        i = j;
        // A colon with no name behind it is copied as it is: of "a::b" the first colon goes out,
        // and the second then starts the name b.
        if (name.isEmpty()) {
            out += c;
            continue;
        }
        QString literal;
        const TGConfigurationContainer* element = params ? params->currentFindElement(name) : nullptr;
        if (parameterLiteral(connection, element, name, literal)) {
            out += literal;
        } else if (raiseOnMissing) {
            throw Exception(Format(QStringLiteral("Chyba při přiřazení hodnoty parametru: \"%s\", hodnota parametru "
                                                  "s takovým názvem neexistuje."),
                                   {name}));
        } else {
            out += QLatin1Char(':') + name;
        }
    }
    resultSQL = out;
}

// The lines are joined first, because quoted text may run across them. A value that contains a
// line break gives back more lines than went in.
void ApplyCCFParamsToSQLList(TADOConnection* connection, const TGConfigurationContainer* params, QStringList& SQL,
                             bool raiseOnMissing)
{
    QString result;
    ApplyCCFParamsToSQL(connection, params, SQL.join(QLatin1Char('\n')), result, raiseOnMissing);
    SQL = result.split(QLatin1Char('\n'));
}

// ---- error classification

bool IsPrimaryKeyViolation(std::exception& e)
{
    auto* ex = dynamic_cast<EDatabaseError*>(&e);
    if (!ex)
        return false;
    // Either sign is enough, a known fragment of the message or the classified kind of the error.
    if (!containsAnyText(ex->Message(), {"Violation of PRIMARY", "ORA-00001"})
        && ErrorKindOf(e) != TDBErrorKind::PrimaryKeyViolation)
        return false;
    // This changes the caught exception itself, hence the parameter that is not const. Call the
    // function once per exception, as a second call would put the sentence in front again.
    ex->setMessage(QStringLiteral("Záznam se stejným kódem již v tabulce existuje!\r\n\r\n") + ex->Message());
    return true;
}

// The classified kind is asked first; the fragments, Czech and English, then catch errors whose
// kind does not show the loss. The exception is not changed, unlike in IsPrimaryKeyViolation.
bool IsConnectionLost(const std::exception& e)
{
    const auto* ex = dynamic_cast<const EDatabaseError*>(&e);
    if (!ex)
        return false;
    return ErrorKindOf(e) == TDBErrorKind::ConnectionLost
           || containsAnyText(ex->Message(),
                              {"Neúspěšné připojení", "Connection failure", "[DBNETLIB][ConnectionWrite",
                               "Stávající připojení bylo vynuceně ukončeno",
                               "An existing connection was forcibly closed", "ORA-03114"});
}

// ---- database files and server maintenance

namespace {

// Serves both creating and compacting. The connection is local, so it does not outlive the call
// even when the statement raises.
void openAndRun(const QString& path, const QString& statement)
{
    TADOConnection c;
    c.setConnectionString(TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(path));
    c.Open();
    if (!statement.isEmpty())
        c.Execute(statement);
    c.Close();
}

} // namespace

// The file made here is an SQLite database in spite of the name. The encrypt argument has no
// effect, and a password goes to RaiseDatabaseFilePasswordRefused.
void CreateJetDatabase(const QString& path, const QString& password, bool encrypt)
{
    Q_UNUSED(encrypt);
    if (!password.isEmpty())
        RaiseDatabaseFilePasswordRefused(path);
    TWaitCursor wait;
    // Opening creates the file; the first statement writes its header.
    openAndRun(path, QStringLiteral("PRAGMA user_version = 0"));
}

// Does nothing; the argument is accepted and ignored.
void CreateJetWorkgroupFile(const QString& databasePath)
{
    Q_UNUSED(databasePath);
}

void CompactJetDatabase(const QString& path, const QString& password, bool encrypt, bool showSplash)
{
    Q_UNUSED(encrypt);
    if (!password.isEmpty())
        RaiseDatabaseFilePasswordRefused(path);
    TWaitCursor wait;
    std::unique_ptr<OptionalSplash> splash;
    if (showSplash)
        splash = std::make_unique<OptionalSplash>(
            Format(QStringLiteral("Probíhá oprava a komprimace databáze \"%s\" ..."), {path}));
    // The check has to come before the opening, which would create a missing file, and VACUUM
    // would then run on an empty database instead of reporting the wrong path.
    if (!QFileInfo::exists(path))
        throw Exception(Format(QStringLiteral("Databázový soubor \"%s\" neexistuje!"), {path}));
    openAndRun(path, QStringLiteral("VACUUM"));
}

int GetJetReplicaType(TADOConnection& connection)
{
    Q_UNUSED(connection);
    return 0;
}

// Host and port are passed as empty and 0, since databaseFile may carry them. WIN1250 with the
// collation PXW_CSY gives Czech letters and Czech sorting.
void CreateFirebirdDatabase(const QString& databaseFile, const QString& user, const QString& password)
{
    TWaitCursor wait;
    // The client library reads "host/port:path" itself.
    TADOConnection::CreateFirebirdDatabase(QString(), 0, databaseFile, user, password, QStringLiteral("WIN1250"),
                                           QStringLiteral("PXW_CSY"), 16384);
}

// "Initial Catalog=Sales" in the connection string gives "DBCC SHRINKDATABASE (Sales)". Nothing is
// executed here; ShrinkMSSQLDatabase does that.
QString ShrinkMSSQLDatabaseStatement(const QString& connectionString)
{
    return QStringLiteral("DBCC SHRINKDATABASE (")
        + GetConnectionStringParam(connectionString, QStringLiteral("Initial Catalog")) + QStringLiteral(")");
}

QString ReindexMSSQLTableStatement(const QString& tableName)
{
    return QStringLiteral("DBCC DBREINDEX (") + tableName + QStringLiteral(")");
}

void ShrinkMSSQLDatabase(TADOConnection& connection)
{
    connection.Execute(ShrinkMSSQLDatabaseStatement(connection.ConnectionString()));
}

void ReindexMSSQLTable(TADOConnection& connection, const QString& tableName)
{
    connection.Execute(ReindexMSSQLTableStatement(tableName));
}

// ---- fields and rows

QString getOriginalFieldValue(const TField* field)
{
    if (!field || !field->DataSet())
        throw Exception(Format(QStringLiteral("Chyba ve funkci %s !\r"), {QStringLiteral("getOriginalFieldValue")})
                        + Format(QStringLiteral("Parametr \"%s\" namá přiřazen DataSet!"), {QStringLiteral("field")}));
    // During an edit the answer is the value before it, or empty if that cannot be read. A row
    // being inserted has no former value. In the remaining states the current value is the
    // original one.
    switch (field->DataSet()->State()) {
    case dsEdit:
        try {
            return field->OldValue().toString().trimmed();
        } catch (...) {
            return {};
        }
    case dsInsert:
        return {};
    default:
        return field->AsString().trimmed();
    }
}

// Describes the current row with one line per field, joined by carriage returns. fieldNames is
// split at semicolons, and an empty list means all fields. maxFields counts the fields that passed
// the other filters, and 0 or less sets no limit. With old values, a changed field gets " <old:
// ...>" behind its value. A BLOB is shown by its size.
void GetRecordDescription(const TCustomADODataSet& dataSet, int maxFields, bool withOldValues, bool onlyDataFields,
                          const QString& fieldNames, QString& text)
{
    const QStringList wanted = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A line break inside a value would look like the start of another field, so it is shown as
    // two bars.
    auto lineBreaks = [](QString s) { return s.replace(QStringLiteral("\r\n"), QStringLiteral("||")); };
    std::vector<const TField*> fields;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField* f = dataSet.Fields().Fields(i);
        const bool dataField = f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc;
        if (onlyDataFields && !dataField)
            continue;
        if (!wanted.isEmpty() && !wanted.contains(f->FieldName(), Qt::CaseInsensitive))
            continue;
        if (maxFields > 0 && int(fields.size()) >= maxFields)
            break;
        fields.push_back(f);
    }
    // The values line up on the main window's text, 48 pixels a tab; without
    // a window one tab separates.
    QFont mainFont;
    const bool mainForm = DBMainWindowFont(mainFont);
    const QFontMetrics metrics(mainForm ? mainFont : QFont());
    int tabStop = 0;
    // With labels 30 and 100 pixels wide, the second sets the stop to 100 / 48 + 1 = 3. The first
    // then gets 3 - 0 = 3 tabs and the second 3 - 2 = 1, so each label is followed by at least one
    // tab.
    if (mainForm)
        for (const TField* f : fields)
            tabStop = std::max(tabStop, metrics.horizontalAdvance(f->DisplayName()) / 48 + 1);
    QStringList lines;
    for (const TField* f : fields) {
        const bool dataField = f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc;
        QString value = f->IsBlob() ? Format(QStringLiteral("(Size: %d)"), {int(f->AsBytes().size())})
                                    : lineBreaks(f->AsString().trimmed());
        if (withOldValues && dataField) {
            const QString old = getOriginalFieldValue(f).trimmed();
            if (old != f->AsString().trimmed())
                value += QStringLiteral(" <old: ") + lineBreaks(old) + QLatin1Char('>');
        }
        const int tabs = mainForm ? tabStop - metrics.horizontalAdvance(f->DisplayName()) / 48 : 1;
        lines.append(f->DisplayName() + QLatin1Char(':') + QString(tabs, QLatin1Char('\t')) + value);
    }
    text = lines.join(QLatin1Char('\r'));
}

// Copies fields between the current rows of two datasets. Items are split at semicolons: "A"
// copies A to A, and "A:B" copies A of the source to B of the destination. The call does not post,
// so the caller must have the destination in an editable state and finish the row itself.
void copyFieldVaules(const TCustomADODataSet& source, TCustomADODataSet& destination, const QString& fieldNames,
                     bool onlyIfNull)
{
    for (const QString& item : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList names = item.split(QLatin1Char(':'));
        // An empty side, as in "A:" or ":B", is an error as well. It raises when the item is
        // reached, after earlier items have been copied.
        if (names.size() > 2 || names.contains(QString()))
            throw Exception(Format(QStringLiteral("Chyba v metodě %s !\r"), {QStringLiteral("copyFieldVaules")})
                            + QStringLiteral("Špatně zadán seznam polí (parametr fieldNames)!"));
        TField& target = destination.FieldByName(names.last());
        if (onlyIfNull && !target.IsNull())
            continue;
        target.setValue(source.FieldByName(names.first()).Value());
    }
}

// ---- copying rows

namespace {

// A float within the tolerance of a whole number is that number, so that a
// representation error (2.9999999999999996) does not lose one when truncated.
qint64 truncatedTowardZero(double v)
{
    // Outside the tolerance the fraction is dropped: 2.7 gives 2 and -2.7 gives -2.
    const double nearest = std::round(v);
    if (std::fabs(v - nearest) < 1e-8)
        return qint64(nearest);
    return qint64(std::trunc(v));
}

// Chooses the conversion by the pair of types, and the first test that holds wins, so the order
// matters. Pairs of Boolean and number come first, then a float going into an integer, which is
// cut. Text BLOBs are tested before BLOBs in general, so that text is passed as a string and not
// as raw bytes.
void copyFieldValue(const TField& s, TField& d)
{
    const TFieldType st = s.DataType(), dt = d.DataType();
    const bool dNumeric = IsIntegerType(dt) || IsFloatType(dt);
    const bool sNumeric = IsIntegerType(st) || IsFloatType(st);
    if (dNumeric && st == ftBoolean)
        d.setAsInteger(s.AsBoolean() ? 1 : 0);
    else if (dt == ftBoolean && sNumeric)
        d.setAsBoolean(std::fabs(s.AsFloat()) >= 1e-8);
    else if (IsIntegerType(dt) && IsFloatType(st))
        d.setValue(truncatedTowardZero(s.AsFloat()));
    else if (IsTextBlobType(st) || IsTextBlobType(dt))
        d.setAsString(s.AsString());
    else if (s.IsBlob() && d.IsBlob())
        d.setAsBytes(s.AsBytes());
    else
        d.setValue(s.Value());
}

// The value of a default expression as the structure writes it: a quoted
// text (a date as 'YYYY-MM-DD HH:MM:SS'), TRUE, FALSE, NULL or a number with
// '.' as its decimal point, never read by the regional settings.
void setDefaultExpression(TField& d, const QString& expression)
{
    const QString e = expression.trimmed();
    const TFieldType t = d.DataType();
    // The size test keeps a lone apostrophe from counting as both ends. Of 'O''Neil' the text
    // O'Neil is left.
    if (e.size() >= 2 && e.startsWith(QLatin1Char('\'')) && e.endsWith(QLatin1Char('\''))) {
        const QString text = e.mid(1, e.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        if (IsDateTimeType(t)) {
            // The forms are tried from the most exact to the bare date, and the first valid one is
            // used. Text that fits none of them is assigned as a string below.
            for (const QString& form : {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                        QStringLiteral("yyyy-MM-dd")}) {
                const QDateTime v = QDateTime::fromString(text, form);
                if (v.isValid()) {
                    d.setAsDateTime(DateTimeFromQDateTime(v));
                    return;
                }
            }
        }
        d.setAsString(text);
        return;
    }
    bool isNumber = false;
    const double number = e.toDouble(&isNumber);
    if (e.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        d.setAsBoolean(true);
    else if (e.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        d.setAsBoolean(false);
    else if (e.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        d.Clear();
    else if (isNumber && t == ftBoolean)
        d.setAsBoolean(std::fabs(number) >= 1e-8);
    else if (isNumber && IsIntegerType(t))
        d.setValue(qint64(number));
    else if (isNumber && IsFloatType(t))
        d.setAsFloat(number);
    else
        d.setAsString(e);
}

// The stand-in value of a required field without a source value; false for
// a type that has none.
bool setStandInValue(TField& d)
{
    const TFieldType t = d.DataType();
    if (IsStringType(t) || IsBlobType(t))
        d.setAsString(QStringLiteral("¤"));
    else if (t == ftBoolean)
        d.setAsBoolean(false);
    else if (IsIntegerType(t) || IsFloatType(t))
        d.setAsInteger(0);
    else if (IsDateTimeType(t))
        d.setAsDateTime(0);
    else
        return false;
    return true;
}

} // namespace

int SQL_transferData(IDBProgress* progress, int barIndex, TCustomADODataSet& source,
                     TCustomADODataSet& destination, int requeryInterval, bool ignoreAllErrors,
                     QStringList* errorList, QStringList* filledReport)
{
    if (source.Eof())
        return 0;
    const QString sourceTable = GetDataSetTableName(source);
    if (progress) {
        auto* query = dynamic_cast<TADOQuery*>(&source);
        // A query is counted by a separate statement, which can answer -1; another dataset gives
        // its own record count.
        progress->SetOneMaxValue(barIndex, query ? getRecordCountFromQuery(*query) : source.RecordCount());
        progress->SetOneBarPosition(barIndex, 0);
    }
    struct Pair {
        TField* destination;
        TField* source;
        int filled = 0;
    };
    // Matching once before the loop saves a search by name in every row. A destination field
    // without a counterpart stays in the list with a null source, so it can still be given a
    // default.
    QVector<Pair> pairs;
    for (int i = 0; i < destination.FieldCount(); ++i) {
        TField* d = destination.Fields().Fields(i);
        pairs.append(Pair{d, source.FindField(d->FieldName()), 0});
    }
    bool ignoreAll = ignoreAllErrors;
    QString previousError;
    int sinceRequery = 0;
    int leftOut = 0;
    while (!source.Eof()) {
        if (progress) {
            progress->StepOneBar(barIndex, 1);
            if (progress->ClickedStorno())
                throw Exception(QStringLiteral("Přerušeno uživatelem!"));
        }
        // The test comes before the row is added: with an interval of 2 the destination is
        // requeried before rows 3, 6 and 9. An interval of 0 or less turns this off.
        if (requeryInterval > 0 && ++sinceRequery > requeryInterval) {
            destination.Requery();
            sinceRequery = 0;
        }
        QVector<int> filledNow;
        try {
            destination.Append();
            for (int i = 0; i < pairs.size(); ++i) {
                TField& d = *pairs[i].destination;
                // This field is skipped before Clear, so nothing is written to it, not even null.
                if (d.FieldName().compare(QLatin1String("G_AUTO_SERIAL_ID"), Qt::CaseInsensitive) == 0)
                    continue;
                const TField* s = pairs[i].source;
                // Only stored fields of the source are carried over; a calculated or look-up field
                // counts as having no value.
                if (!s || s->IsNull() || s->FieldKind() != fkData)
                    d.Clear();
                else
                    copyFieldValue(*s, d);
                if (!d.Required || !d.IsNull())
                    continue;
                if (!d.DefaultExpression.isEmpty()) {
                    try {
                        setDefaultExpression(d, d.DefaultExpression);
                    } catch (Exception& e) {
                        e.prependContext(Format(QStringLiteral("Chyba při nastavení implicitní hodnoty: \"%s\" pole: "
                                                               "\"%s\" tabulky: \"%s\" podle definice struktury "
                                                               "databáze!"),
                                                {d.DefaultExpression, d.FieldName(), sourceTable}));
                        throw;
                    }
                } else if (setStandInValue(d)) {
                    filledNow.append(i);
                }
            }
            destination.Post();
            for (int i : filledNow)
                ++pairs[i].filled;
        } catch (const Exception& e) {
            // Drops the half-filled row, so that the next Append does not start while it is still
            // pending.
            if (destination.State() == dsInsert || destination.State() == dsEdit)
                destination.Cancel();
            const QString first = Format(QStringLiteral("Chyba při přenosu dat tabulky: \"%s\"."), {sourceTable});
            const QString errorText = first + QLatin1Char('\r') + e.Message();
            // A message that repeats from row to row is listed once, so a column that fails every
            // time does not flood the list.
            if (errorList && errorText != previousError) {
                errorList->append(first);
                errorList->append(e.Message());
            }
            previousError = errorText;
            if (!ignoreAll) {
                // Answer 1 ends the copy, 2 leaves out this row and asks again at the next error,
                // and 3 leaves out this and later failing rows without asking.
                const int answer = DBThreeButtons(QStringLiteral("Chyba při přenosu dat"), errorText,
                                                  QStringLiteral("Přerušit"), QStringLiteral("Ignorovat"),
                                                  QStringLiteral("Ignorovat vše"), 2);
                if (answer == 1)
                    throw Exception(errorText);
                if (answer == 3)
                    ignoreAll = true;
            }
            ++leftOut;
        }
        // Reached after a posted row and after an ignored error alike; otherwise a refused row
        // would be tried again without end.
        source.Next();
    }
    // One line per field, never per row: the caller's log shows where data
    // was made up rather than carried over.
    if (filledReport)
        for (const Pair& p : pairs)
            if (p.filled > 0)
                filledReport->append(Format(QStringLiteral("Přenos dat tabulky: \"%s\" - povinné pole: \"%s\" bez "
                                                           "zdrojové hodnoty bylo vyplněno náhradní hodnotou v %d "
                                                           "záznamech."),
                                            {sourceTable, p.destination->FieldName(), p.filled}));
    return leftOut;
}

// ---- fields by label and origin

void CheckFieldOrigins(const TCustomADODataSet& dataSet)
{
    // Accepts an empty origin or one with at most one point: "T.A" passes, while "db.T.A" has two
    // and raises. The first bad field ends the check.
    static const QString forbidden = QStringLiteral("\"';! ");
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField* f = dataSet.Fields().Fields(i);
        const QString& origin = f->Origin;
        if (origin.isEmpty())
            continue;
        bool bad = origin.count(QLatin1Char('.')) > 1;
        for (QChar ch : origin)
            bad = bad || forbidden.contains(ch);
        if (bad)
            throw Exception(Format(QStringLiteral("Pole se jménem: \"%s\" v DateSetu : \"%s\" má chybně nastavenou "
                                                  "vlastnost origin.\r\nHodnota této vlastnosti nesmí obsahovat více "
                                                  "teček, nebo znaky: \"  '  ;  !  (mezeru)."),
                                   {f->FieldName(), dataSet.Name}));
    }
}

// Labels are compared exactly, with letter case, and the first match wins.
TField* FindFieldByDisplayLabel(const TCustomADODataSet& dataSet, const QString& label)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields().Fields(i)->DisplayLabel() == label)
            return dataSet.Fields().Fields(i);
    return nullptr;
}

TField* FindFieldByOrigin(const TCustomADODataSet& dataSet, const QString& origin)
{
    // Fields whose origin was not set hold an empty text, so an empty search would return the
    // first of them.
    if (origin.isEmpty())
        return nullptr;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields().Fields(i)->Origin.compare(origin, Qt::CaseInsensitive) == 0)
            return dataSet.Fields().Fields(i);
    return nullptr;
}

namespace {

// Items of a select list: commas inside quoted text or brackets do not split.
QStringList splitSelectItems(const QString& selectPart)
{
    // "a, f(b, 'x,y')" gives two items, with brackets and quotes kept in the text. A doubled
    // apostrophe switches the quoted state twice and so changes nothing.
    QStringList items;
    QString current;
    bool quoted = false;
    int depth = 0;
    for (const QChar ch : selectPart) {
        if (ch == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && ch == QLatin1Char('('))
            ++depth;
        else if (!quoted && ch == QLatin1Char(')') && depth > 0)
            --depth;
        else if (!quoted && depth == 0 && ch == QLatin1Char(',')) {
            items << current;
            current.clear();
            continue;
        }
        current += ch;
    }
    items << current;
    return items;
}

// The first character must be a letter or an underscore, so a number such as 1 is not taken for a
// column.
bool isValidIdent(const QString& s)
{
    if (s.isEmpty() || !(s.at(0).isLetter() || s.at(0) == QLatin1Char('_')))
        return false;
    for (const QChar ch : s)
        if (!(ch.isLetterOrNumber() || ch == QLatin1Char('_')))
            return false;
    return true;
}

const QRegularExpression& blanks()
{
    static const QRegularExpression re(QStringLiteral("[\\t\\n\\r ]+"));
    return re;
}

} // namespace

// Looks for the select item whose last word is the field's name and takes the origin from it: for
// the field Code, "T.Name as Code" gives T.Name. An item with brackets or operators has no single
// column behind it, so the origin becomes the number of the field's definition as text. False
// means that no item settled it, as with "select *".
bool SetFieldOriginFromSQL(TField& field, const QString& selectPart)
{
    for (const QString& raw : splitSelectItems(selectPart)) {
        QStringList words = raw.split(blanks(), Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.first().compare(QLatin1String("DISTINCT"), Qt::CaseInsensitive) == 0)
            words.removeFirst();
        if (words.isEmpty())
            continue;
        const QString item = words.join(QLatin1Char(' '));
        // The point splits as well, so the last word of "T.Name" is Name and a column without an
        // alias is found too.
        const QStringList lastWords = item.split(QRegularExpression(QStringLiteral("[\\t\\n\\r .]+")), Qt::SkipEmptyParts);
        if (lastWords.isEmpty() || lastWords.last().compare(field.FieldName(), Qt::CaseInsensitive) != 0)
            continue;
        static const QRegularExpression operators(QStringLiteral("[()|+\\-*/]"));
        if (!item.contains(operators)) {
            const QString& reference = words.first();
            const QStringList parts = reference.split(QLatin1Char('.'));
            if (std::all_of(parts.begin(), parts.end(), isValidIdent)) {
                field.Origin = reference;
                return true;
            }
            continue;
        }
        TCustomADODataSet* dataSet = field.DataSet();
        const TFieldDef* def = dataSet ? dataSet->FieldDefs().Find(field.FieldName()) : nullptr;
        if (def) {
            field.Origin = QString::number(def->FieldNo);
            return true;
        }
    }
    return false;
}

// Fills in origins in two steps: first from the text of the select list, then, for fields still
// open, from the base table and column reported for a probe query. SQL that cannot be taken apart
// or probed ends the work without an error, and a field that neither step settles keeps the origin
// it had.
void GetQueryBaseFieldNames(TADOQuery& query, bool onlyEmptyOrigins)
{
    const QStringList& sql = query.SQL().lines();
    QString selectPart, fromPart;
    try {
        selectPart = GetSelectPartOfSQLSelectClause(sql);
        fromPart = GetFromPartOfSQLSelectClause(sql);
    } catch (const Exception&) {
        return;
    }
    std::vector<TField*> open;
    for (int i = 0; i < query.FieldCount(); ++i) {
        TField* f = query.Fields().Fields(i);
        if (onlyEmptyOrigins && !f->Origin.trimmed().isEmpty())
            continue;
        if (!SetFieldOriginFromSQL(*f, selectPart))
            open.push_back(f);
    }
    if (open.empty())
        return;
    // The result description alone is wanted: no row is read.
    TADOQuery probe;
    probe.setConnection(query.Connection());
    // The first text is rebuilt without the query's own conditions, and 0=1 lets no row through.
    // The full text of the query is the second try, used when the first cannot be opened.
    const QStringList attempts{QStringLiteral("select ") + selectPart + QStringLiteral(" from ") + fromPart +
                                   QStringLiteral(" where (0=1)"),
                               query.SQL().Text()};
    bool opened = false;
    for (const QString& text : attempts) {
        try {
            probe.SQL().setText(text);
            probe.Open();
            opened = true;
            break;
        } catch (const Exception&) {
        }
    }
    if (!opened)
        return;
    const TFieldDefs& defs = probe.FieldDefs();
    for (TField* f : open) {
        const TFieldDef* def = nullptr;
        // FieldNo counts from 1 and the list from 0. The position is tried first, because it tells
        // apart two columns of the same name; if the name there does not agree, the search by name
        // decides.
        const int no = f->FieldNo();
        if (no > 0 && no <= defs.Count() && defs[no - 1].Name.compare(f->FieldName(), Qt::CaseInsensitive) == 0)
            def = &defs[no - 1];
        if (!def)
            def = defs.Find(f->FieldName());
        if (!def || def->BaseTable.isEmpty() || def->BaseColumn.isEmpty())
            continue;
        // The origin starts with what GetAliasFromTableName finds for the base table in the SQL,
        // so that it matches the way the query refers to the table.
        f->Origin = GetAliasFromTableName(sql, def->BaseTable) + QLatin1Char('.') + def->BaseColumn;
    }
    probe.Close();
}

// ---- reopening datasets and their look-ups

namespace {

void reopenDataSet(TCustomADODataSet& dataSet, bool refreshLookups, bool keepPosition,
                   const std::function<void(TCustomADODataSet&)>& beforeOpen, QSet<TCustomADODataSet*>& done)
{
    // The set is shared by the whole recursion, and a dataset enters it before its look-ups are
    // followed, so a ring of look-ups ends here.
    if (done.contains(&dataSet))
        return;
    done.insert(&dataSet);
    TWaitCursor wait;
    dataSet.DisableControls();
    // The destructor enables the controls on every way out, so an exception from reopening does
    // not leave them disabled.
    struct Enable {
        TCustomADODataSet& ds;
        ~Enable() { ds.EnableControls(); }
    } enable{dataSet};
    // A closed dataset is not opened, but its look-ups are still followed below.
    if (dataSet.Active()) {
        if (dynamic_cast<TADOTable*>(&dataSet)) {
            dataSet.Refresh();
        } else if (dynamic_cast<TADOQuery*>(&dataSet)) {
            TBookmark bookmark;
            // The bookmark has to be taken before Close. It is tested again after Open, because
            // its row may no longer be in the result.
            const bool hadRow = keepPosition && !dataSet.IsEmpty();
            if (hadRow)
                bookmark = dataSet.GetBookmark();
            dataSet.Close();
            // Runs while the query is closed, which lets the caller change its text or parameters
            // for the new run.
            if (beforeOpen)
                beforeOpen(dataSet);
            dataSet.Open();
            if (hadRow && dataSet.BookmarkValid(bookmark))
                dataSet.GotoBookmark(bookmark);
        }
    }
    if (!refreshLookups)
        return;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField* f = dataSet.Fields().Fields(i);
        if (!f->Lookup())
            continue;
        if (!f->LookupDataSet)
            throw Exception(Format(QStringLiteral("Lookup pole: \"%s\" v DataSet komponentě: \"%s\", nemá nastavenou "
                                                  "vlastnost LookupDataSet!"),
                                   {f->FieldName(), dataSet.Name}));
        // Look-up datasets get no callback and do not keep their position; their own look-ups are
        // followed in turn.
        reopenDataSet(*f->LookupDataSet, true, false, {}, done);
    }
}

} // namespace

void ReopenDataSet(TCustomADODataSet& dataSet, bool refreshLookups, bool keepPosition,
                   const std::function<void(TCustomADODataSet&)>& beforeOpen)
{
    // A dataset met twice (look-ups that lead back) is refreshed once.
    QSet<TCustomADODataSet*> done;
    reopenDataSet(dataSet, refreshLookups, keepPosition, beforeOpen, done);
}

// KeyFields is compared as a whole and with letter case, so a look-up over "A;B" is not found for
// the field A.
TField* FindLookupFieldOfKeyField(const TField* field)
{
    if (!field || !field->DataSet())
        return nullptr;
    const TCustomADODataSet& ds = *field->DataSet();
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* f = ds.Fields().Fields(i);
        if (f->Lookup() && f->KeyFields == field->FieldName())
            return f;
    }
    return nullptr;
}

// The field has to belong to the given dataset; one from another dataset gives false even if it
// has a look-up there.
bool HasLookupFieldForKeyField(const TCustomADODataSet& dataSet, const TField* field)
{
    return field && field->DataSet() == &dataSet && FindLookupFieldOfKeyField(field) != nullptr;
}

// Returns the reopened dataset, or null when the field is null, is no look-up or has no look-up
// dataset. Unlike ReopenDataSet, it also opens a dataset that was closed and does not follow
// further look-ups.
TCustomADODataSet* ReopenLookupDataSetOfField(TField* field)
{
    if (!field || !field->Lookup() || !field->LookupDataSet)
        return nullptr;
    field->LookupDataSet->Close();
    field->LookupDataSet->Open();
    return field->LookupDataSet;
}
