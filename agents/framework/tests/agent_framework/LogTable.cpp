/*
 * Gives the tests a SQLite file with the two tables an agent works on and reads its log back as
 * plain strings. create expects a new file, since its CREATE TABLE statements fail on tables that
 * exist; rows opens a connection of its own, so it can run after the agent has ended.
 */
#include "LogTable.h"

#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

namespace logtable {

QString connectionString(const QString& path)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + path;
}

void create(const QString& path)
{
    TADOConnection c;
    c.setConnectionString(connectionString(path));
    c.Open();
    c.Execute(QStringLiteral("CREATE TABLE SYS_LOG (applicationID CHAR(20) NOT NULL, GTimeStamp TIMESTAMP NOT NULL, "
                             "GTimeStampAddValue SMALLINT NOT NULL, UserName CHAR(25) NOT NULL, "
                             "GComputerName CHAR(25), GNetUser CHAR(25), GCategory CHAR(25), "
                             "GDecription CHAR(120), GComment TEXT, "
                             "PRIMARY KEY (applicationID, GTimeStamp, GTimeStampAddValue, UserName))"));
    c.Execute(QStringLiteral("CREATE TABLE SYS_VAR (applicationID CHAR(20) NOT NULL, Name CHAR(25) NOT NULL, "
                             "Val CHAR(100) NOT NULL, GComment CHAR(100), PRIMARY KEY (applicationID, Name))"));
    c.Close();
}

QStringList rows(const QString& path)
{
    TADOConnection c;
    c.setConnectionString(connectionString(path));
    c.Open();
    TADOQuery q;
    q.setConnection(&c);
    // GTimeStampAddValue orders rows that share a time stamp, which the primary key allows.
    q.SQL().Add(QStringLiteral("select * from SYS_LOG order by GTimeStamp, GTimeStampAddValue"));
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList parts;
        for (const char* name : {"applicationID", "UserName", "GCategory", "GDecription"})
            parts << q.FieldByName(QString::fromLatin1(name)).AsString().trimmed();
        // Not trimmed, unlike the columns above: the carriage returns and line ends of the comment
        // are part of what the tests compare.
        parts << q.FieldByName(QStringLiteral("GComment")).AsString();
        out << parts.join(QLatin1Char('|'));
    }
    q.Close();
    c.Close();
    return out;
}

} // namespace logtable
