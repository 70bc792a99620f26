/*
 * Keeps an open connection to a database file in a temporary directory and fills it with known
 * rows. The constructor opens the file and calls reset(), which tests may call again to get back
 * to the same starting data. Tests read through query(), which gives an open dataset, or through
 * stored(), which asks the database past the datasets.
 */
#include "DBFormFixture.h"

#include <QSqlQuery>

DBFormFixture::DBFormFixture()
    : m_connection(std::make_unique<TADOConnection>())
{
    m_connection->setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(path()));
    m_connection->Open();
    reset();
}

// Members are destroyed in reverse order of declaration, so the connection goes before the
// temporary directory that holds its file.
DBFormFixture::~DBFormFixture() = default;

void DBFormFixture::reset()
{
    TADOConnection& c = *m_connection;
    c.Execute(QStringLiteral("DROP TABLE IF EXISTS OSOBA"));
    c.Execute(QStringLiteral("DROP TABLE IF EXISTS SYS_DB_LOG"));
    c.Execute(QStringLiteral(
        "CREATE TABLE SYS_DB_LOG (applicationID CHAR(20) NOT NULL, GTimeStamp TIMESTAMP NOT NULL, "
        "GTimeStampAddValue SMALLINT NOT NULL, UserName CHAR(25) NOT NULL, GComputerName CHAR(25), "
        "GNetUser CHAR(25), GTableName CHAR(25), GEventType CHAR(25), GSrcDescription CHAR(120), GComment TEXT, "
        "PRIMARY KEY (applicationID, GTimeStamp, GTimeStampAddValue, UserName))"));
    c.Execute(QStringLiteral("DROP TABLE IF EXISTS KATEGORIE"));
    c.Execute(QStringLiteral("CREATE TABLE KATEGORIE (TYP INTEGER NOT NULL, KOD INTEGER NOT NULL, "
                             "POPIS VARCHAR(30), PRIMARY KEY (TYP, KOD))"));
    c.Execute(QStringLiteral("CREATE TABLE OSOBA (ID INTEGER PRIMARY KEY, JMENO VARCHAR(40), NASTUP DATE, "
                             "PRICHOD TIME, ZMENA DATETIME, KAT_TYP INTEGER, KAT_KOD INTEGER, STAV VARCHAR(1))"));
    const QVariantList cats[] = {{1, 1, QStringLiteral("Strava")}, {1, 2, QStringLiteral("Nápoje")},
        {2, 1, QStringLiteral("Ostatní")}, {2, 2, QStringLiteral("Zboží")}};
    for (const QVariantList& r : cats)
        c.Execute(QStringLiteral("INSERT INTO KATEGORIE (TYP, KOD, POPIS) VALUES (?, ?, ?)"), r);
    // Row 1 has a value in every column and row 2 leaves all but ID and JMENO null, which gives
    // tests a filled and an empty case.
    c.Execute(QStringLiteral("INSERT INTO OSOBA (ID, JMENO, NASTUP, PRICHOD, ZMENA, KAT_TYP, KAT_KOD, STAV) VALUES "
                             "(1, 'Adam', '2024-01-10 00:00:00', '1899-12-30 07:15:00', '2024-02-01 10:20:30', 1, 2, "
                             "'A')"));
    c.Execute(QStringLiteral("INSERT INTO OSOBA (ID, JMENO) VALUES (2, 'Běla')"));
}

// An invalid QVariant stands both for a failed statement and for no row.
QVariant DBFormFixture::stored(const QString& sql)
{
    QSqlQuery q(m_connection->Database());
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

std::unique_ptr<TADOQuery> DBFormFixture::query(const QString& sql)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(m_connection.get());
    q->SQL().setText(sql);
    q->Open();
    return q;
}
