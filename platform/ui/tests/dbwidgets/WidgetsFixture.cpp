/*
 * Builds the SQLite database that the widget tests work on. The constructor opens a file in a
 * temporary directory and reset() fills it; query() then hands out open datasets over the one
 * connection. stored() asks that connection directly, so a test can compare what a dataset shows
 * with what was written. Datasets from query() hold a plain pointer to the connection and must not
 * outlive the fixture.
 */
#include "WidgetsFixture.h"

#include <QSqlQuery>

WidgetsFixture::WidgetsFixture()
    : m_connection(std::make_unique<TADOConnection>())
{
    m_connection->setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(m_dir.filePath(QStringLiteral("w.db"))));
    m_connection->Open();
    reset();
}

// m_connection is declared after m_dir, so it is destroyed first and the directory is deleted
// after it.
WidgetsFixture::~WidgetsFixture() = default;

void WidgetsFixture::reset()
{
    TADOConnection& c = *m_connection;
    // IF EXISTS lets the first call, on an empty file, run like the later ones.
    c.Execute(QStringLiteral("DROP TABLE IF EXISTS OSOBY"));
    c.Execute(QStringLiteral("DROP TABLE IF EXISTS KATEGORIE"));
    c.Execute(QStringLiteral("CREATE TABLE KATEGORIE (ID INTEGER PRIMARY KEY, POPIS VARCHAR(30), KOD VARCHAR(5))"));
    c.Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER PRIMARY KEY, JMENO VARCHAR(40), AKTIVNI SMALLINT, "
                             "STAV VARCHAR(1), POZNAMKA MEMO, KATEGORIE_ID INTEGER, POCET INTEGER)"));
    const QVariantList cats[] = { { 1, QStringLiteral("Strava"), QStringLiteral("S") },
        { 2, QStringLiteral("Nápoje"), QStringLiteral("N") }, { 3, QStringLiteral("Ostatní"), QStringLiteral("O") } };
    for (const QVariantList& r : cats)
        c.Execute(QStringLiteral("INSERT INTO KATEGORIE (ID, POPIS, KOD) VALUES (?, ?, ?)"), r);
    // Tests rely on these values: STAV holds A, N, an X that is neither, and a lower-case a for
    // Dana.
    const QVariantList people[] = {
        { 1, QStringLiteral("Adam"), 1, QStringLiteral("A"), QStringLiteral("první"), 2, 10 },
        { 2, QStringLiteral("Běla"), 0, QStringLiteral("N"), QString(), 1, 20 },
        { 3, QStringLiteral("Cyril"), 1, QStringLiteral("X"), QStringLiteral("třetí"), 3, 30 },
        { 4, QStringLiteral("Dana"), 0, QStringLiteral("a"), QString(), 2, 40 },
        { 5, QStringLiteral("Emil"), 1, QStringLiteral("N"), QString(), 1, 50 },
        { 6, QStringLiteral("Fanda"), 0, QStringLiteral("A"), QString(), 3, 60 },
    };
    for (const QVariantList& r : people)
        c.Execute(QStringLiteral("INSERT INTO OSOBY (ID, JMENO, AKTIVNI, STAV, POZNAMKA, KATEGORIE_ID, POCET) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            r);
}

QVariant WidgetsFixture::stored(const QString& sql)
{
    QSqlQuery q(m_connection->Database());
    // Failed SQL and an empty result both give an invalid QVariant, which reads as an empty text
    // or 0.
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

std::unique_ptr<TADOQuery> WidgetsFixture::query(const QString& sql)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(m_connection.get());
    q->SQL().setText(sql);
    q->Open();
    return q;
}
