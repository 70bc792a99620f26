/*
 * Checks the SQL that TDatabaseCreator makes from structure definitions, first as text and then on
 * real engines. Definitions are parsed from short texts or taken from the built-in system tables.
 * Analysing methods return a statement or a part of one, while the others send statements to an
 * executor, which Recorder replaces with a list. Expected texts are compared whole, down to line
 * breaks and spaces, so a change in the generator shows up here for each platform it touches. The
 * last two tests build the system tables in a SQLite file and on a Firebird server and read the
 * catalogue back.
 */
#include "database/ContainerText.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"

#include "database/tests/TestFailures.h"
#include <QSqlQuery>
#include <QtTest>

#include <functional>

// Lets the enumeration be stored in a test data column and fetched again with QFETCH. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(TConnectedDatabaseType)

namespace {

using testdb::text;
using testdb::failureOf;

// A creator without a connection that keeps the statements it is given.
struct Recorder {
    // The version text matters for Oracle only: a test with 11.2.0.1.0 expects PURGE when a table
    // is dropped, one with an unreadable version does not.
    explicit Recorder(TConnectedDatabaseType db, const QString& oracleVersion = {})
        : creator(db, oracleVersion)
    {
        // The lambda holds the address of this Recorder, so a copy would go on writing into the
        // list of the original. Use it where it was made.
        creator.setStatementExecutor([this](const QString& sql) { statements << sql; });
    }
    TDatabaseCreator creator;
    // Holds the statements in the order they were issued. Tests clear it between steps so that
    // indexes start from 0 again.
    QStringList statements;
};

// The result points into the structure and is not for the caller to delete; keep the structure
// alive while it is in use.
const TGConfigurationContainer* systemTable(const TGConfigurationContainer* s, const char* name)
{
    return s->currentFindElement(QLatin1String(name));
}

// Builds a fresh structure for each call, so a test that changes its copy cannot affect another.
TGContainerPtr systemStructure()
{
    TGContainerPtr s = TGConfigurationContainer::Create();
    TDatabaseCreator::addSystemTablesDefinitions(s.get());
    return s;
}

// The ending shared by the errors about columns, tables, indexes and incomplete keys. Kept in one
// place because the messages are compared in full.
const QString cannot = QStringLiteral("\r\nTuto tabulku nelze vygenerovat!");

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once for each
// row added there. A slot without such a partner runs once. The tests build their own creators and
// structures and so do not depend on their order.
class TestDdl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columnText_data();
    void columnText();
    void columnErrors_data();
    void columnErrors();
    void tableStatements_data();
    void tableStatements();
    void tableErrors_data();
    void tableErrors();
    void foreignKeyRules_data();
    void foreignKeyRules();
    void foreignKeyStatements();
    void foreignKeyMissingKeys_data();
    void foreignKeyMissingKeys();
    void oracleUpdateTrigger();
    void sqlServerTriggerKeys();
    void sqlServerTriggerForDeleteAlone();
    void indexes_data();
    void indexes();
    void otherStatements_data();
    void otherStatements();
    void renameRefusedElsewhere();
    void longNames();
    void firebirdNameLimit_data();
    void firebirdNameLimit();

    // From here on the statements are executed, which shows whether an engine accepts what the
    // text tests only compare.
    void systemTablesOnSQLite();
    void systemTablesOnFirebird();
};

// ---------------------------------------------------------------- columns

void TestDdl::columnText_data()
{
    QTest::addColumn<TConnectedDatabaseType>("db");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("expected");

    // One definition for six platforms: CHAR turns into a type of variable length everywhere, a
    // national one on SQL Server and Oracle, and Access adds compression.
    const QString userName = QStringLiteral("UserName { Type = \"CHAR(25)\" Required = true }");
    QTest::newRow("char access") << cdtAccess << userName << "UserName TEXT(25) WITH COMPRESSION NOT NULL";
    QTest::newRow("char mssql") << cdtMSSQL << userName << "UserName NVARCHAR(25) NOT NULL";
    QTest::newRow("char firebird") << cdtFirebird << userName << "UserName VARCHAR(25) NOT NULL";
    QTest::newRow("char oracle") << cdtOracle << userName << "UserName NVARCHAR2(25) NOT NULL";
    QTest::newRow("char sybase") << cdtSybaseASA << userName << "UserName VARCHAR(25) NOT NULL";
    QTest::newRow("char sqlite") << cdtSQLite << userName << "UserName VARCHAR(25) NOT NULL";

    // BLOB(0,0) holds bytes. Firebird keeps the notation, the others get their own binary type.
    const QString bytes = QStringLiteral("B { Type = \"BLOB(0,0)\" }");
    QTest::newRow("blob00 access") << cdtAccess << bytes << "B IMAGE";
    QTest::newRow("blob00 mssql") << cdtMSSQL << bytes << "B IMAGE";
    QTest::newRow("blob00 firebird") << cdtFirebird << bytes << "B BLOB(0,0)";
    QTest::newRow("blob00 oracle") << cdtOracle << bytes << "B BLOB";
    QTest::newRow("blob00 sybase") << cdtSybaseASA << bytes << "B LONG BINARY";
    QTest::newRow("blob00 sqlite") << cdtSQLite << bytes << "B BLOB";

    // The two spellings are the same thing, long text, and have to give identical columns on each
    // platform.
    for (const char* type : { "BLOB(0,1)", "MEMO" }) {
        const QString memo = QStringLiteral("M { Type = \"%1\" }").arg(QLatin1String(type));
        const QByteArray t(type);
        // The joined tag is a temporary that lives until the end of the statement; newRow keeps
        // its own copy.
        QTest::newRow((t + " access").constData()) << cdtAccess << memo << "M MEMO WITH COMPRESSION";
        QTest::newRow((t + " mssql").constData()) << cdtMSSQL << memo << "M NTEXT";
        QTest::newRow((t + " firebird").constData()) << cdtFirebird << memo << "M BLOB(0,1)";
        QTest::newRow((t + " oracle").constData()) << cdtOracle << memo << "M NCLOB";
        QTest::newRow((t + " sybase").constData()) << cdtSybaseASA << memo << "M LONG VARCHAR";
        QTest::newRow((t + " sqlite").constData()) << cdtSQLite << memo << "M TEXT";
    }
    // A BLOB without numbers is treated as bytes, the same as BLOB(0,0).
    QTest::newRow("blob access") << cdtAccess << "B { Type = \"BLOB\" }" << "B IMAGE";
    QTest::newRow("blob oracle") << cdtOracle << "B { Type = \"BLOB\" }" << "B BLOB";
    QTest::newRow("blob sqlite") << cdtSQLite << "B { Type = \"BLOB\" }" << "B BLOB";
    // A subtype that is not a number passes through as written, whereas the numeric subtype 6 is
    // refused in columnErrors.
    QTest::newRow("blob0x firebird") << cdtFirebird << "B { Type = \"BLOB(0,x)\" }" << "B BLOB(0,x)";

    // INTEGER and SMALLINT share NUMBER(9) on Oracle, so the narrower range of SMALLINT is not
    // kept there.
    QTest::newRow("INTEGER oracle") << cdtOracle << "I { Type = \"INTEGER\" }" << "I NUMBER(9)";
    QTest::newRow("SMALLINT oracle") << cdtOracle << "I { Type = \"SMALLINT\" }" << "I NUMBER(9)";
    // The translation is sensitive to case: the lower-case name is accepted but copied unchanged
    // and not turned into NUMBER(9).
    QTest::newRow("integer oracle") << cdtOracle << "I { Type = \"integer\" }" << "I integer";
    QTest::newRow("BIGINT oracle") << cdtOracle << "I { Type = \"BIGINT\" }" << "I NUMBER(18)";
    // An Oracle type name is accepted on Firebird too and goes out as it came in.
    QTest::newRow("NUMBER firebird") << cdtFirebird << "I { Type = \"NUMBER(9)\" }" << "I NUMBER(9)";
    // Firebird's own FLOAT has single precision, so the column needs DOUBLE PRECISION to hold a
    // double without loss.
    QTest::newRow("FLOAT firebird") << cdtFirebird << "F { Type = \"FLOAT\" }" << "F DOUBLE PRECISION";
    QTest::newRow("FLOAT mssql") << cdtMSSQL << "F { Type = \"FLOAT\" }" << "F FLOAT";
    QTest::newRow("varchar oracle") << cdtOracle << "V { Type = \"VARCHAR(40)\" }" << "V NVARCHAR2(40)";
    // Unlike CHAR, which becomes NVARCHAR on SQL Server, VARCHAR keeps its name there.
    QTest::newRow("varchar mssql") << cdtMSSQL << "V { Type = \"VARCHAR(40)\" }" << "V VARCHAR(40)";
    QTest::newRow("date access") << cdtAccess << "D { Type = \"DATE\" }" << "D DATETIME";
    QTest::newRow("date sybase") << cdtSybaseASA << "D { Type = \"DATE\" }" << "D TIMESTAMP";
    // Oracle's DATE carries a time of day down to the second, so the time part of a TIMESTAMP is
    // kept.
    QTest::newRow("timestamp oracle") << cdtOracle << "D { Type = \"TIMESTAMP\" }" << "D DATE";
    // On SQL Server TIMESTAMP is the name of a row version and not of a point in time, so DATETIME
    // has to be used.
    QTest::newRow("timestamp mssql") << cdtMSSQL << "D { Type = \"TIMESTAMP\" }" << "D DATETIME";
    QTest::newRow("timestamp sqlite") << cdtSQLite << "D { Type = \"TIMESTAMP\" }" << "D TIMESTAMP";
    QTest::newRow("datetime sybase") << cdtSybaseASA << "D { Type = \"DATETIME\" }" << "D TIMESTAMP";
    QTest::newRow("time sqlite") << cdtSQLite << "D { Type = \"TIME\" }" << "D TIME";

    // Firebird 3's own BOOLEAN takes neither -1 nor 1.
    const QString flag = QStringLiteral("A { Type = \"BOOLEAN\" DefaultValue = \"1\" Required = true }");
    // The definition says BOOLEAN, the column becomes SMALLINT, and the default 1 fits it without
    // quotes. The default comes before NOT NULL.
    QTest::newRow("boolean firebird") << cdtFirebird << flag << "A SMALLINT DEFAULT 1 NOT NULL";
    QTest::newRow("boolean sqlite") << cdtSQLite << flag << "A SMALLINT DEFAULT 1 NOT NULL";
    QTest::newRow("boolean mssql") << cdtMSSQL << flag << "A BOOLEAN DEFAULT 1 NOT NULL";

    // The character set is padded with spaces to check trimming. Firebird wants it right behind
    // the type and the collation at the very end, after NOT NULL.
    const QString national
        = QStringLiteral("N { Type = \"VARCHAR(40)\" CharacterSet = \" WIN1250 \" Collation = \"PXW_CSY\" "
                         "DefaultValue = \"Oběd\" Required = true }");
    QTest::newRow("charset firebird") << cdtFirebird << national
                                      << "N VARCHAR(40) CHARACTER SET WIN1250 DEFAULT 'Oběd' NOT NULL COLLATE PXW_CSY";
    // Character set and collation are left out on SQL Server, while the default and NOT NULL stay.
    QTest::newRow("charset mssql") << cdtMSSQL << national << "N VARCHAR(40) DEFAULT 'Oběd' NOT NULL";

    // An apostrophe inside a text default is doubled, so it's becomes 'it''s' and the literal does
    // not end early.
    QTest::newRow("quote default") << cdtSQLite << "N { Type = \"CHAR(10)\" DefaultValue = \"it's\" }"
                                   << "N VARCHAR(10) DEFAULT 'it''s'";
    // Defaults may be written with a decimal comma, but SQL needs a point: 1,5 becomes 1.5. A
    // comma left in would separate two items.
    const QString ratio = QStringLiteral("R { Type = \"FLOAT\" DefaultValue = \"1,5\" }");
    QTest::newRow("float default mssql") << cdtMSSQL << ratio << "R FLOAT DEFAULT 1.5";
    QTest::newRow("float default firebird") << cdtFirebird << ratio << "R DOUBLE PRECISION DEFAULT 1.5";
    // Spaces around the number go and the sign stays: " -12,25 " becomes -12.25.
    QTest::newRow("decimal default") << cdtSQLite << "R { Type = \"DECIMAL(15,2)\" DefaultValue = \" -12,25 \" }"
                                     << "R DECIMAL(15,2) DEFAULT -12.25";
    QTest::newRow("integer default") << cdtOracle << "I { Type = \"INTEGER\" DefaultValue = \"7\" }"
                                     << "I NUMBER(9) DEFAULT 7";
    // Long text columns drop their default without an error.
    QTest::newRow("memo default ignored") << cdtSQLite << "M { Type = \"MEMO\" DefaultValue = \"x\" }" << "M TEXT";
    // A default of spaces alone counts as no default, so no empty DEFAULT clause is written.
    QTest::newRow("empty default") << cdtSQLite << "I { Type = \"INTEGER\" DefaultValue = \"  \" }" << "I INTEGER";

    // Dates in definitions are day.month.year, so 5.3.2024 is the fifth of March and comes out as
    // 2024-03-05. Each engine wraps it in its own literal form, and Access gets no default for it.
    const QString day = QStringLiteral("D { Type = \"DATE\" DefaultValue = \"5.3.2024\" }");
    QTest::newRow("date default access") << cdtAccess << day << "D DATETIME";
    QTest::newRow("date default mssql") << cdtMSSQL << day << "D DATETIME DEFAULT { d '2024-03-05'}";
    QTest::newRow("date default firebird") << cdtFirebird << day << "D DATE DEFAULT '2024-03-05'";
    QTest::newRow("date default oracle") << cdtOracle << day << "D DATE DEFAULT TO_DATE('2024-03-05','YYYY-MM-DD')";
    QTest::newRow("date default sybase") << cdtSybaseASA << day << "D TIMESTAMP DEFAULT '2024-03-05'";
    // SQLite stores the default as text, and even a DATE column gets the midnight time, so that
    // the stored text has the full form.
    QTest::newRow("date default sqlite") << cdtSQLite << day << "D DATE DEFAULT '2024-03-05 00:00:00'";
    const QString moment = QStringLiteral("T { Type = \"TIMESTAMP\" DefaultValue = \"5.3.2024 14:30:15\" }");
    // Firebird's text carries milliseconds, which are .000 here; SQLite's ends with the seconds.
    QTest::newRow("timestamp default firebird") << cdtFirebird << moment
                                                << "T TIMESTAMP DEFAULT '2024-03-05 14:30:15.000'";
    QTest::newRow("timestamp default sqlite") << cdtSQLite << moment << "T TIMESTAMP DEFAULT '2024-03-05 14:30:15'";
    QTest::newRow("timestamp default access") << cdtAccess << moment << "T DATETIME";
}

// Runs the column analysis on the first entry of a parsed definition and compares the text and the
// two flags. No statement is executed, so a bare creator without an executor is enough.
void TestDdl::columnText()
{
    QFETCH(TConnectedDatabaseType, db);
    QFETCH(QString, definition);
    QFETCH(QString, expected);

    const TGContainerPtr c = text(definition);
    const TDatabaseCreator creator(db);
    QString column;
    bool required = false;
    // Starts with the opposite of the expected value, so the last check proves that the call
    // itself cleared the flag.
    bool primary = true;
    // The table name T serves error messages only and does not show up in the column text. Name
    // and definition come from the same position of the container.
    creator.SQL_analyseFieldDefinition(QStringLiteral("T"), c->currentNames(0), c->currentItems(0), column, required, primary);
    QCOMPARE(column, expected);
    // Derives the flag from the expected text: NOT NULL stands at the end, or just before COLLATE
    // when a Firebird collation follows.
    QCOMPARE(required, expected.endsWith(QLatin1String("NOT NULL")) || expected.contains(QLatin1String("NOT NULL COLLATE")));
    QVERIFY(!primary);
}

void TestDdl::columnErrors_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("error");

    // Builds the message about a wrong size. It shows the bare type name, so CHAR(0) and CHAR(x)
    // give the same text.
    auto size = [](const char* type) {
        return QStringLiteral("U tabulky \"T\" v definici pole \"F\" je chybně zadaná velikost u typu \"%1\" !")
                   .arg(QLatin1String(type))
            + cannot;
    };
    QTest::newRow("CHAR(0)") << "F { Type = \"CHAR(0)\" }" << size("CHAR");
    QTest::newRow("CHAR(x)") << "F { Type = \"CHAR(x)\" }" << size("CHAR");
    // The lower-case type is reported in capitals, so here the type is recognised whatever its
    // case.
    QTest::newRow("CHAR") << "F { Type = \"char\" }" << size("CHAR");
    QTest::newRow("NCHAR") << "F { Type = \"NCHAR\" }" << size("NCHAR");
    // Subtypes 0 and 1 are translated; the subtype 6 has no meaning here and stops the column.
    QTest::newRow("BLOB(0,6)") << "F { Type = \"BLOB(0,6)\" }"
                               << "U tabulky \"T\" v definici pole \"F\". Nelze rozeznat druh typu BLOB" + cannot;
    // An unknown type is an error and is not passed on to the engine, although Access itself would
    // take TEXT(10).
    QTest::newRow("unknown") << "F { Type = \"TEXT(10)\" }"
                             << "U tabulky \"T\" v definici pole \"F\" nelze rozeznat typ!" + cannot;
    QTest::newRow("no type") << "F { Title = \"x\" }" << "U tabulky \"T\" v definici pole \"F\" není zadán typ!" + cannot;
    // The star means that any failure will do, because the text of a conversion error is not fixed
    // by this test.
    QTest::newRow("bad float default") << "F { Type = \"FLOAT\" DefaultValue = \"1.5.3\" }" << "*";
    // The year-first form is what the generator writes, but it is not accepted as input, where
    // dates are day.month.year.
    QTest::newRow("bad date default") << "F { Type = \"DATE\" DefaultValue = \"2024-03-05\" }" << "*";
}

void TestDdl::columnErrors()
{
    QFETCH(QString, definition);
    QFETCH(QString, error);
    const TGContainerPtr c = text(definition);
    const TDatabaseCreator creator(cdtFirebird);
    QString column;
    bool required = false;
    bool primary = false;
    // failureOf runs the call and gives the message of its exception, or the word none when
    // nothing was thrown.
    const QString failure = failureOf([&] {
        creator.SQL_analyseFieldDefinition(QStringLiteral("T"), c->currentNames(0), c->currentItems(0), column, required, primary);
    });
    // With a star only the fact of a failure counts; otherwise the message has to match to the
    // last character.
    if (error == QLatin1String("*"))
        QVERIFY(failure != QStringLiteral("none"));
    else
        QCOMPARE(failure, error);
}

// ---------------------------------------------------------------- tables

void TestDdl::tableStatements_data()
{
    QTest::addColumn<TConnectedDatabaseType>("db");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");

    // The key name is PK, the table number, an underscore and the table name: 1004 and SYS_VAR
    // give PK1004_SYS_VAR. Lines end in a bare \r. The foreign key is absent here because SQL
    // Server gets it later through ALTER TABLE.
    QTest::newRow("SYS_VAR mssql") << cdtMSSQL << "SYS_VAR"
                                   << "CREATE TABLE SYS_VAR (\r"
                                      "applicationID NVARCHAR(15) NOT NULL\r"
                                      ", Name NVARCHAR(25) NOT NULL\r"
                                      ", Val NVARCHAR(100) NOT NULL\r"
                                      ", GComment NVARCHAR(100)\r"
                                      ", CONSTRAINT PK1004_SYS_VAR PRIMARY KEY (applicationID,Name)\r"
                                      ")";
    // SQLite cannot add a constraint to an existing table, so the foreign key has to be part of
    // CREATE TABLE.
    QTest::newRow("SYS_VAR sqlite") << cdtSQLite << "SYS_VAR"
                                    << "CREATE TABLE SYS_VAR (\r"
                                       "applicationID VARCHAR(15) NOT NULL\r"
                                       ", Name VARCHAR(25) NOT NULL\r"
                                       ", Val VARCHAR(100) NOT NULL\r"
                                       ", GComment VARCHAR(100)\r"
                                       ", CONSTRAINT PK1004_SYS_VAR PRIMARY KEY (applicationID,Name)\r"
                                       ", CONSTRAINT FK1004_PatriAplikaci FOREIGN KEY (applicationID) REFERENCES "
                                       "SYS_DDEF (applicationID) ON UPDATE CASCADE ON DELETE CASCADE\r"
                                       ")";
    QTest::newRow("SYS_VAR_GLOBAL oracle") << cdtOracle << "SYS_VAR_GLOBAL"
                                           << "CREATE TABLE SYS_VAR_GLOBAL (\r"
                                              "Name NVARCHAR2(40) NOT NULL\r"
                                              ", Val NVARCHAR2(100) NOT NULL\r"
                                              ", GComment NVARCHAR2(100)\r"
                                              ", CONSTRAINT PK1021_SYS_VAR_GLOBAL PRIMARY KEY (Name)\r"
                                              ")";
    // The widest of the four: it covers flags with and without a default, binary columns, a date
    // and a memo in one Access statement, and a key over two columns.
    QTest::newRow("SYS_USR access") << cdtAccess << "SYS_USR"
                                    << "CREATE TABLE SYS_USR (\r"
                                       "applicationID TEXT(15) WITH COMPRESSION NOT NULL\r"
                                       ", UserName TEXT(25) WITH COMPRESSION NOT NULL\r"
                                       ", GActive SMALLINT DEFAULT 1 NOT NULL\r"
                                       ", Passwd IMAGE\r"
                                       ", PasswdChangeTimeStamp DATETIME\r"
                                       ", GAdmin SMALLINT\r"
                                       ", ADAuthentication SMALLINT DEFAULT 0 NOT NULL\r"
                                       ", UserSettingCCF IMAGE\r"
                                       ", CustomRightsCCF IMAGE\r"
                                       ", MenuRightsCCF IMAGE\r"
                                       ", DBRightsCCF IMAGE\r"
                                       ", RMRightsCCF IMAGE\r"
                                       ", FirstName TEXT(25) WITH COMPRESSION\r"
                                       ", Surname TEXT(25) WITH COMPRESSION\r"
                                       ", GComment MEMO WITH COMPRESSION\r"
                                       ", CONSTRAINT PK1001_SYS_USR PRIMARY KEY (applicationID,UserName)\r"
                                       ")";
}

void TestDdl::tableStatements()
{
    QFETCH(TConnectedDatabaseType, db);
    QFETCH(QString, table);
    QFETCH(QString, expected);
    // The analysed table points into this structure, so it has to live to the end of the test.
    const TGContainerPtr s = systemStructure();
    const TDatabaseCreator creator(db);
    // Starts as false, so the check after the call proves that the primary key was reported to the
    // caller.
    bool hasKey = false;
    QCOMPARE(creator.SQL_analyseTableDefinition(table, s->currentFindElement(table), hasKey), expected);
    QVERIFY(hasKey);
}

// The last column holds either an error or a finished statement; tableErrors works out which of
// them it got.
void TestDdl::tableErrors_data()
{
    QTest::addColumn<TConnectedDatabaseType>("db");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("expected");

    // Errors raised while a table is analysed start with this line, so the user learns the table
    // even when the fault lies in one column.
    const QString context = QStringLiteral("Chyba při analýze definice tabulky: 'T'\r");
    // The number is needed because it is built into the names of keys and indexes; without it the
    // table is refused.
    QTest::newRow("no number") << cdtFirebird << "T { Fields [ A { Type = \"INTEGER\" } ] }"
                               << context + "Tabulka: \"T\" namá v definici struktury databáze definováno číslo!" + cannot;
    QTest::newRow("no fields") << cdtFirebird << "T { Number = 3 }"
                               << context + "Tabulka: \"T\" nemá definovaná žádná pole!" + cannot;
    // An empty list of fields has to give the same error as a missing one.
    QTest::newRow("empty fields") << cdtFirebird << "T { Number = 3 Fields [ ] }"
                                  << context + "Tabulka: \"T\" nemá definovaná žádná pole!" + cannot;
    // The error from the column analysis is kept whole behind the line about the table.
    QTest::newRow("bad column") << cdtFirebird << "T { Number = 3 Fields [ A { Type = \"CHAR\" } ] }"
                                << context + "U tabulky \"T\" v definici pole \"A\" je chybně zadaná velikost u typu \"CHAR\" !" + cannot;
    // The table space is written on Oracle only; the next row has the same setting on Firebird and
    // drops it. Without a primary column there is no constraint clause either.
    QTest::newRow("no key, table space")
        << cdtOracle << "T { Number = 3 TableSpace = \"USERS\" Fields [ A { Type = \"INTEGER\" } ] }"
        << "CREATE TABLE T (\rA NUMBER(9)\r) TABLESPACE USERS";
    QTest::newRow("table space elsewhere") << cdtFirebird << "T { Number = 3 TableSpace = \"USERS\" Fields [ A { Type = \"INTEGER\" } ] }"
                                           << "CREATE TABLE T (\rA INTEGER\r)";
    // The dot stays in the table name but would split a constraint name, so the key is called
    // PK3_dbo_T.
    QTest::newRow("dotted name") << cdtMSSQL << "dbo.T { Number = 3 Fields [ A { Type = \"INTEGER\" Primary = true Required = true } ] }"
                                 << "CREATE TABLE dbo.T (\rA INTEGER NOT NULL\r, CONSTRAINT PK3_dbo_T PRIMARY KEY (A)\r)";
}

void TestDdl::tableErrors()
{
    QFETCH(TConnectedDatabaseType, db);
    QFETCH(QString, definition);
    QFETCH(QString, expected);
    const TGContainerPtr s = text(definition);
    const TDatabaseCreator creator(db);
    QString got;
    bool hasKey = false;
    // got stays empty when the analysis throws, and failure is none when it does not, so exactly
    // one of them carries the result.
    const QString failure = failureOf([&] { got = creator.SQL_analyseTableDefinition(s->currentNames(0), s->currentItems(0), hasKey); });
    QCOMPARE(failure == QStringLiteral("none") ? got : failure, expected);
}

// ---------------------------------------------------------------- foreign keys

void TestDdl::foreignKeyRules_data()
{
    // Rule 0 cascades, 1 refuses the change and 2 sets null. The rows show how each platform
    // writes the three.
    QTest::addColumn<TConnectedDatabaseType>("db");
    QTest::addColumn<int>("updateRule");
    QTest::addColumn<int>("deleteRule");
    QTest::addColumn<QString>("rules");

    QTest::newRow("access 0 1") << cdtAccess << 0 << 1 << " ON UPDATE CASCADE ON DELETE NO ACTION";
    QTest::newRow("firebird 2 2") << cdtFirebird << 2 << 2 << " ON UPDATE SET NULL ON DELETE SET NULL";
    QTest::newRow("sqlite 1 0") << cdtSQLite << 1 << 0 << " ON UPDATE NO ACTION ON DELETE CASCADE";
    // NOT FOR REPLICATION closes the clause on SQL Server whatever the rules are.
    QTest::newRow("mssql 0 0") << cdtMSSQL << 0 << 0 << " ON UPDATE CASCADE ON DELETE CASCADE NOT FOR REPLICATION";
    QTest::newRow("mssql 1 1") << cdtMSSQL << 1 << 1 << " ON UPDATE NO ACTION ON DELETE NO ACTION NOT FOR REPLICATION";
    // Rule 2 adds no ON UPDATE or ON DELETE text on SQL Server.
    QTest::newRow("mssql 2 2") << cdtMSSQL << 2 << 2 << " NOT FOR REPLICATION";
    // Oracle has no ON UPDATE clause, so the update rule leaves no trace here; oracleUpdateTrigger
    // covers how it is carried out.
    QTest::newRow("oracle 0 0") << cdtOracle << 0 << 0 << " ON DELETE CASCADE";
    // Refusing is what Oracle does by default, so rule 1 needs no words.
    QTest::newRow("oracle 1 1") << cdtOracle << 1 << 1 << "";
    QTest::newRow("oracle 2 2") << cdtOracle << 2 << 2 << " ON DELETE SET NULL";
    // Sybase spells rule 1 as RESTRICT and not as NO ACTION.
    QTest::newRow("sybase 1 1") << cdtSybaseASA << 1 << 1 << " ON UPDATE RESTRICT ON DELETE RESTRICT";
    QTest::newRow("sybase 0 2") << cdtSybaseASA << 0 << 2 << " ON UPDATE CASCADE ON DELETE SET NULL";
}

void TestDdl::foreignKeyRules()
{
    QFETCH(TConnectedDatabaseType, db);
    QFETCH(int, updateRule);
    QFETCH(int, deleteRule);
    QFETCH(QString, rules);
    // The column lists are copied into the statement as written, with their comma and space, and
    // detail and master columns pair by position: c with a, d with b.
    const TGContainerPtr key = text(QStringLiteral("MasterTableName = \"M\" MasterTableFields = \"a, b\" "
                                                   "DetailTableFields = \"c, d\" UpdateRule = %1 DeleteRule = %2")
                                        .arg(updateRule)
                                        .arg(deleteRule));
    const TDatabaseCreator creator(db);
    // The 7 is the number of the detail table and forms the name FK7_Vazba. The detail table D
    // itself is not in the clause, since the caller puts it in front.
    QCOMPARE(creator.SQL_analyseForeignKayDefinition(QStringLiteral("D"), 7, QStringLiteral("Vazba"), key.get()),
        QStringLiteral("CONSTRAINT FK7_Vazba FOREIGN KEY (c, d) REFERENCES M (a, b)") + rules);
}

// Follows the keys of a table through creating and dropping, then through the cases with nothing
// to do, a failing engine and a definition without a number.
void TestDdl::foreignKeyStatements()
{
    const TGContainerPtr s = systemStructure();
    Recorder mssql(cdtMSSQL);
    mssql.creator.SQL_createTableForeignKeys(QStringLiteral("SYS_VAR"), systemTable(s.get(), "SYS_VAR"));
    QCOMPARE(mssql.statements,
        QStringList { "ALTER TABLE SYS_VAR ADD CONSTRAINT FK1004_PatriAplikaci FOREIGN KEY (applicationID) REFERENCES "
                      "SYS_DDEF (applicationID) ON UPDATE CASCADE ON DELETE CASCADE NOT FOR REPLICATION" });
    // Emptied so that the next comparison sees the drop alone.
    mssql.statements.clear();
    // Dropping has to rebuild the same name, FK1004_PatriAplikaci, from the number and the key
    // name, as nothing else remembers it.
    mssql.creator.SQL_deleteTableForeignKeys(QStringLiteral("SYS_VAR"), systemTable(s.get(), "SYS_VAR"));
    QCOMPARE(mssql.statements, QStringList { "ALTER TABLE SYS_VAR DROP CONSTRAINT FK1004_PatriAplikaci" });

    // The keys live inside CREATE TABLE on SQLite.
    Recorder sqlite(cdtSQLite);
    sqlite.creator.SQL_createTableForeignKeys(QStringLiteral("SYS_VAR"), systemTable(s.get(), "SYS_VAR"));
    sqlite.creator.SQL_deleteTableForeignKeys(QStringLiteral("SYS_VAR"), systemTable(s.get(), "SYS_VAR"));
    QVERIFY(sqlite.statements.isEmpty());

    // Tables without keys make no statements.
    Recorder firebird(cdtFirebird);
    firebird.creator.SQL_createTableForeignKeys(QStringLiteral("SYS_LOG"), systemTable(s.get(), "SYS_LOG"));
    QVERIFY(firebird.statements.isEmpty());

    // A failing key names itself and its table; dropping ignores failures.
    TDatabaseCreator failing(cdtFirebird);
    // An executor that throws stands in for an engine that rejects the statement.
    failing.setStatementExecutor([](const QString&) { throw Exception(QStringLiteral("engine says no")); });
    // The message goes from the table to the key. The engine's text "engine says no" is not part
    // of what is compared.
    QCOMPARE(failureOf([&] { failing.SQL_createTableForeignKeys(QStringLiteral("SYS_VAR"), systemTable(s.get(), "SYS_VAR")); }),
        QStringLiteral("Chyba při vytváření cizích klíčů tabulky: \"SYS_VAR\" !\rChyba při vytváření cizího klíče: 'PatriAplikaci'"));
    // The same executor throws here as well, yet the drop reports nothing: a key that is not in
    // the database must not stop the work.
    QCOMPARE(failureOf([&] { failing.SQL_deleteTableForeignKeys(QStringLiteral("SYS_VAR"), systemTable(s.get(), "SYS_VAR")); }),
        QStringLiteral("none"));

    // The key lacks nearly everything, but the missing table number is found first and is the
    // error reported.
    const TGContainerPtr noNumber = text(QStringLiteral("ForeignKeys { K { MasterTableName = \"M\" } }"));
    QCOMPARE(failureOf([&] { firebird.creator.SQL_createTableForeignKeys(QStringLiteral("T"), noNumber.get()); }),
        QStringLiteral("Chyba při vytváření cizích klíčů tabulky: \"T\" !\rTabulka: \"T\" namá v definici struktury "
                       "databáze definováno číslo!\r\nTéto tabulce nelze vygenerovat cizí klíče!"));
    // Errors of the engine are ignored when dropping, but a definition without a number is still
    // an error, because no key name can be built from it.
    QCOMPARE(failureOf([&] { firebird.creator.SQL_deleteTableForeignKeys(QStringLiteral("T"), noNumber.get()); }),
        QStringLiteral("Chyba při rušení cizích klíčů tabulky: \"T\"!\rTabulka: \"T\" namá v definici struktury "
                       "databáze definováno číslo!\r\nTéto tabulce nelze zrušit cizí klíče!"));
}

void TestDdl::foreignKeyMissingKeys_data()
{
    // missing is the entry taken out of a complete key, message the middle part of the error
    // expected for it.
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message");
    QTest::newRow("master") << "MasterTableName" << "nemá definovaný název master tabulky (proměnná MasterTableName)!";
    QTest::newRow("master fields") << "MasterTableFields"
                                   << "nemá definovaný seznam sloupců master tabulky (proměnná MasterTableFields)!";
    QTest::newRow("detail fields") << "DetailTableFields"
                                   << "nemá definovaný seznam sloupců akt. tabulky (proměnná DetailTableFields)!";
    QTest::newRow("update") << "UpdateRule"
                            << "nemá definováno integritní pravidlo pro změnu klíče v záznamu master tabulky (proměnná UpdateRule)!";
    QTest::newRow("delete") << "DeleteRule"
                            << "nemá definováno integritní pravidlo pro rušení záznamu v master tabulce (proměnná DeleteRule)!";
}

void TestDdl::foreignKeyMissingKeys()
{
    QFETCH(QString, missing);
    QFETCH(QString, message);
    // Starts from a key with the five required entries, so that removing one leaves exactly one
    // reason to fail.
    TGContainerPtr key = text(QStringLiteral(
        "MasterTableName = \"M\" MasterTableFields = \"a\" DetailTableFields = \"b\" UpdateRule = 0 DeleteRule = 0"));
    key->currentDeleteItem(missing);
    const TDatabaseCreator creator(cdtFirebird);
    // The message names both the key and its table, since a key name may occur in more than one
    // table.
    QCOMPARE(failureOf([&] { creator.SQL_analyseForeignKayDefinition(QStringLiteral("D"), 1, QStringLiteral("K"), key.get()); }),
        QStringLiteral("Cizí klíč s názvem: \"K\" u tabulky \"D\"\r\n") + message + cannot);
}

// Oracle cannot cascade a change of the master key by a constraint, so a trigger on the master
// table does it. The test checks a cascade, a set null and a rule that needs no trigger.
void TestDdl::oracleUpdateTrigger()
{
    const TGContainerPtr s = systemStructure();
    Recorder oracle(cdtOracle, QStringLiteral("11.2.0.1.0"));
    oracle.creator.SQL_createTableForeignKeys(QStringLiteral("SYS_GRPM"), systemTable(s.get(), "SYS_GRPM"));
    // The table has two foreign keys, and each makes a constraint followed by its trigger:
    // statements 0 and 1, then 2 and 3.
    QCOMPARE(oracle.statements.size(), 4);
    QCOMPARE(oracle.statements[0],
        QStringLiteral("ALTER TABLE SYS_GRPM ADD CONSTRAINT FK1003_JeClenemSupiny FOREIGN KEY (applicationID, UserName) "
                       "REFERENCES SYS_USR (applicationID, UserName) ON DELETE CASCADE"));
    // The trigger sits on the master SYS_USR and runs for each changed row. It finds the detail
    // rows by the old key values and writes the new ones, pairing the columns by position.
    QCOMPARE(oracle.statements[1],
        QStringLiteral("CREATE OR REPLACE TRIGGER T_FK1003_JeClenemSupiny\r\n"
                       "AFTER UPDATE OF applicationID, UserName ON SYS_USR FOR EACH ROW\r\n"
                       "BEGIN\r\n"
                       "     UPDATE SYS_GRPM SET  applicationID = :NEW.applicationID, UserName = :NEW.UserName\r\n"
                       "     WHERE ( ( applicationID = :OLD.applicationID ) ) and ( UserName = :OLD.UserName );\r\n"
                       "END;"));
    // The second key cascades as well and gets a trigger named after itself.
    QVERIFY(oracle.statements[3].startsWith(QLatin1String("CREATE OR REPLACE TRIGGER T_FK1003_MaCleny\r\n")));

    // Set null writes nulls; no action makes no trigger.
    const TGContainerPtr key = text(QStringLiteral("MasterTableName = \"M\" MasterTableFields = \"a\" "
                                                   "DetailTableFields = \"b\" UpdateRule = 2 DeleteRule = 1"));
    oracle.statements.clear();
    // Called directly, so only the trigger is made and no ALTER TABLE precedes it.
    oracle.creator.SQL_ORA_CREATE_FK_Triggers(QStringLiteral("D"), 9, QStringLiteral("K"), key.get());
    QCOMPARE(oracle.statements,
        QStringList { "CREATE OR REPLACE TRIGGER T_FK9_K\r\nAFTER UPDATE OF a ON M FOR EACH ROW\r\nBEGIN\r\n"
                      "     UPDATE D SET  b = null\r\n     WHERE ( b = :OLD.a );\r\nEND;" });
    oracle.statements.clear();
    oracle.creator.SQL_ORA_DROP_FK_Triggers(QStringLiteral("D"), 9, QStringLiteral("K"), key.get());
    QCOMPARE(oracle.statements, QStringList { "DROP TRIGGER T_FK9_K" });
    // With update rule 1 no trigger is created, so the drop must not name one either.
    key->currentSetInteger(QStringLiteral("UpdateRule"), 1, false);
    oracle.statements.clear();
    oracle.creator.SQL_ORA_CREATE_FK_Triggers(QStringLiteral("D"), 9, QStringLiteral("K"), key.get());
    oracle.creator.SQL_ORA_DROP_FK_Triggers(QStringLiteral("D"), 9, QStringLiteral("K"), key.get());
    QVERIFY(oracle.statements.isEmpty());
}

// Some keys of SQL Server tables are kept up by triggers instead of a constraint. One table with a
// key of each kind shows the two ways side by side, in the order of execution.
void TestDdl::sqlServerTriggerKeys()
{
    const TGContainerPtr s = systemStructure();
    Recorder mssql(cdtMSSQL);
    mssql.creator.SQL_createTableForeignKeys(QStringLiteral("SYS_RMRC"), systemTable(s.get(), "SYS_RMRC"));
    // PatriAplikaci is declared; PatriUzivateli becomes triggers.
    QCOMPARE(mssql.statements.size(), 5);
    QCOMPARE(mssql.statements[0],
        QStringLiteral("ALTER TABLE SYS_RMRC ADD CONSTRAINT FK1012_PatriAplikaci FOREIGN KEY (applicationID) "
                       "REFERENCES SYS_DDEF (applicationID) ON UPDATE CASCADE ON DELETE CASCADE NOT FOR REPLICATION"));
    // The identity column does not change when the key of a user does, so the update trigger can
    // still pair the old row with the new one. It has to exist before the triggers that use it.
    QCOMPARE(mssql.statements[1],
        QStringLiteral("ALTER TABLE SYS_USR ADD G_AUTO_SERIAL_ID integer NOT NULL IDENTITY(1,1) CONSTRAINT UIdent_SYS_USR UNIQUE"));
    // The condition shared by the three triggers: D is the detail table, M the master, and the
    // columns pair by position, OwnerName with UserName.
    const QString join = QStringLiteral("( ( D.applicationID = M.applicationID ) ) and ( D.OwnerName = M.UserName )");
    // Delete rule 1: refuse while detail rows exist.
    QCOMPARE(mssql.statements[2],
        QStringLiteral("CREATE TRIGGER T_FKM_DEL_1012_PatriUzivateli\r\n"
                       "ON SYS_USR FOR DELETE\r\n"
                       "AS\r\n"
                       "BEGIN\r\n"
                       "     IF @@ROWCOUNT <> 0\r\n"
                       "     BEGIN\r\n"
                       "        IF EXISTS (SELECT *\r\n"
                       "                   FROM SYS_RMRC AS D\r\n"
                       "                       JOIN deleted AS M ON ")
            + join
            + QStringLiteral(")\r\n"
                             "        BEGIN\r\n"
                             "             RAISERROR('Table \"SYS_USR\" has detail records in table \"SYS_RMRC\". "
                             "TRANSACTION rolled back.',16,1)             ROLLBACK TRANSACTION\r\n"
                             "        END\r\n"
                             "     END\r\n"
                             "END"));
    // Update rule 0: cascade through the identity column.
    QCOMPARE(mssql.statements[3],
        QStringLiteral("CREATE TRIGGER T_FKM_UPD_1012_PatriUzivateli\r\n"
                       "ON SYS_USR FOR UPDATE\r\n"
                       "AS\r\n"
                       "DECLARE @numrows int\r\n"
                       "BEGIN\r\n"
                       "     SET @numrows = @@ROWCOUNT\r\n"
                       "     IF @numrows <> 0\r\n"
                       "     BEGIN\r\n"
                       "\r\n"
                       "          IF UPDATE(G_AUTO_SERIAL_ID)\r\n"
                       "          BEGIN\r\n"
                       "               RAISERROR('Update of field \"G_AUTO_SERIAL_ID\" on table \"SYS_USR\" is not "
                       "allowed. TRANSACTION rolled back.',16,1)\r\n"
                       "               ROLLBACK TRANSACTION\r\n"
                       "          END\r\n"
                       "          ELSE IF UPDATE(applicationID) OR UPDATE(UserName)\r\n"
                       "          BEGIN\r\n"
                       "        SET NOCOUNT ON\r\n"
                       "        UPDATE SYS_RMRC\r\n"
                       "        SET  applicationID = I.applicationID, OwnerName = I.UserName\r\n"
                       "        FROM SYS_RMRC AS D\r\n"
                       "             JOIN deleted AS M ON ")
            + join
            + QStringLiteral("\r\n"
                             "                 JOIN inserted AS I ON (M.G_AUTO_SERIAL_ID = I.G_AUTO_SERIAL_ID)\r\n"
                             "        SET NOCOUNT OFF\r\n"
                             "\r\n"
                             "          END\r\n"
                             "     END\r\n"
                             "END"));
    // Compares two counts over the inserted rows: those whose key columns are all filled, and
    // those that find a master. If three rows come in and one has no OwnerName, the first count is
    // 2, and two matches are enough. Fewer matches roll the transaction back.
    QCOMPARE(mssql.statements[4],
        QStringLiteral("CREATE TRIGGER T_FKD_1012_PatriUzivateli\r\n"
                       "ON SYS_RMRC FOR INSERT, UPDATE\r\n"
                       "AS\r\n"
                       "BEGIN\r\n"
                       "     DECLARE @numrows int\r\n"
                       "     IF (@@ROWCOUNT <> 0)\r\n"
                       "     BEGIN\r\n"
                       "          IF UPDATE(applicationID) OR UPDATE(OwnerName)\r\n"
                       "          BEGIN\r\n"
                       "               SELECT @numrows = COUNT(*) from inserted where ((applicationID is not null) "
                       "AND (OwnerName is not null))\r\n"
                       "\r\n"
                       "               IF @numrows <> (SELECT count(*) FROM SYS_USR AS M\r\n"
                       "                                JOIN inserted D ON ")
            + join
            + QStringLiteral(")\r\n"
                             "               BEGIN\r\n"
                             "                    RAISERROR('Inserted/updated rows in table \"SYS_RMRC\" do not have "
                             "master record in table \"SYS_USR\". TRANSACTION rolled back.',16,1)\r\n"
                             "                    ROLLBACK TRANSACTION\r\n"
                             "               END\r\n"
                             "          END\r\n"
                             "     END\r\n"
                             "END"));

    mssql.statements.clear();
    mssql.creator.SQL_deleteTableForeignKeys(QStringLiteral("SYS_RMRC"), systemTable(s.get(), "SYS_RMRC"));
    // The constraint is dropped for both keys, although PatriUzivateli was made without one; that
    // attempt may fail, because failures of dropping are ignored. The serial column on SYS_USR
    // stays, as no statement removes it.
    QCOMPARE(mssql.statements,
        (QStringList { "ALTER TABLE SYS_RMRC DROP CONSTRAINT FK1012_PatriAplikaci",
            "ALTER TABLE SYS_RMRC DROP CONSTRAINT FK1012_PatriUzivateli", "DROP TRIGGER T_FKM_DEL_1012_PatriUzivateli",
            "DROP TRIGGER T_FKM_UPD_1012_PatriUzivateli", "DROP TRIGGER T_FKD_1012_PatriUzivateli" }));
}

// The setting GenerateTriggerForDelete is enough to turn a key into triggers. Both rules are 2
// here, so the triggers write nulls instead of refusing or cascading.
void TestDdl::sqlServerTriggerForDeleteAlone()
{
    const TGContainerPtr key = text(QStringLiteral("MasterTableName = \"M\" MasterTableFields = \"a\" DetailTableFields = \"b\" "
                                                   "UpdateRule = 2 DeleteRule = 2 GenerateTriggerForDelete = true"));
    Recorder mssql(cdtMSSQL);
    // An empty clause tells the caller that there is nothing to declare and that the key is left
    // to triggers.
    QCOMPARE(mssql.creator.SQL_analyseForeignKayDefinition(QStringLiteral("D"), 4, QStringLiteral("K"), key.get()), QString());
    // Builds by hand the smallest table that can own a key: a number for the names and a list of
    // keys. The key goes in as a clone.
    const TGContainerPtr table = TGConfigurationContainer::Create();
    table->currentSetInteger(QStringLiteral("Number"), 4, true);
    table->setContext(QStringLiteral("ForeignKeys"), true)->currentAddItem(QStringLiteral("K"), key->clone());
    mssql.creator.SQL_createTableForeignKeys(QStringLiteral("D"), table.get());
    // The serial column and three triggers; the ALTER TABLE that would declare the key is missing.
    QCOMPARE(mssql.statements.size(), 4);
    QVERIFY(mssql.statements[0].startsWith(QLatin1String("ALTER TABLE M ADD G_AUTO_SERIAL_ID")));
    // Set null on delete and on update.
    QVERIFY2(mssql.statements[1].contains(QLatin1String("        UPDATE D\r\n        SET  b = null\r\n        FROM D AS D\r\n")),
        qPrintable(mssql.statements[1]));
    QVERIFY(mssql.statements[2].contains(QLatin1String("        SET  b = null\r\n")));
    // The trigger on the detail table is made with these rules too: a new detail row still needs a
    // master or a null.
    QVERIFY(mssql.statements[3].startsWith(QLatin1String("CREATE TRIGGER T_FKD_4_K\r\nON D FOR INSERT, UPDATE\r\n")));
}

// ---------------------------------------------------------------- indexes

void TestDdl::indexes_data()
{
    // create is the statement for the first of two indexes, drop the one that removes it again.
    QTest::addColumn<TConnectedDatabaseType>("db");
    QTest::addColumn<QString>("create");
    QTest::addColumn<QString>("drop");

    QTest::newRow("firebird") << cdtFirebird << "CREATE UNIQUE DESC INDEX I5_Nazev ON X (Nazev, Kod)" << "DROP INDEX I5_Nazev";
    // Access and SQL Server look an index up within its table, so DROP INDEX has to name the table
    // there; Firebird, Oracle and SQLite do without it.
    QTest::newRow("access") << cdtAccess << "CREATE UNIQUE DESC INDEX I5_Nazev ON X (Nazev, Kod)" << "DROP INDEX I5_Nazev ON X";
    QTest::newRow("mssql") << cdtMSSQL << "CREATE UNIQUE DESC INDEX I5_Nazev ON X (Nazev, Kod)" << "DROP INDEX I5_Nazev ON X";
    QTest::newRow("oracle") << cdtOracle << "CREATE UNIQUE DESC INDEX I5_Nazev ON X (Nazev, Kod)" << "DROP INDEX I5_Nazev";
    // SQLite orders the columns, not the index.
    QTest::newRow("sqlite") << cdtSQLite << "CREATE UNIQUE INDEX I5_Nazev ON X (Nazev DESC, Kod DESC)" << "DROP INDEX I5_Nazev";
}

// Creates two indexes from one definition, drops one of them by name and then tries two incomplete
// definitions.
void TestDdl::indexes()
{
    QFETCH(TConnectedDatabaseType, db);
    QFETCH(QString, create);
    QFETCH(QString, drop);
    // The first index sets its options, the second has only its column and so shows that options
    // do not carry over from one index to the next.
    const TGContainerPtr table = text(QStringLiteral(
        "Number = 5 Indexes { Nazev { indexFields = \"Nazev, Kod\" Unique = true Descending = true Case_insensitive = true } "
        "Prosty { indexFields = \"Kod\" } }"));
    Recorder r(db);
    r.creator.SQL_createScondaryIndexes(QStringLiteral("X"), table.get());
    QCOMPARE(r.statements, (QStringList { create, QStringLiteral("CREATE INDEX I5_Prosty ON X (Kod)") }));
    r.statements.clear();
    // Gets the table number and the plain index name and has to arrive at the same I5_Nazev as the
    // creation did.
    r.creator.SQL_dropIndex(QStringLiteral("X"), 5, QStringLiteral("Nazev"));
    QCOMPARE(r.statements, QStringList { drop });

    // An index without columns is refused before a statement is made.
    const TGContainerPtr bad = text(QStringLiteral("Number = 5 Indexes { Nazev { Unique = true } }"));
    QCOMPARE(failureOf([&] { r.creator.SQL_createScondaryIndexes(QStringLiteral("X"), bad.get()); }),
        QStringLiteral("U tabulky \"X\" v definici indexu \"Nazev\" chybí pole indexu!") + cannot);
    // The table number is part of the index name, so indexes cannot be made without it.
    const TGContainerPtr noNumber = text(QStringLiteral("Indexes { Nazev { indexFields = \"a\" } }"));
    QCOMPARE(failureOf([&] { r.creator.SQL_createScondaryIndexes(QStringLiteral("X"), noNumber.get()); }),
        QStringLiteral("Chyba při vytváření indexu tabulky SQL výrazem\r\nTabulka: \"X\" namá v definici struktury "
                       "databáze definováno číslo!")
            + cannot);
}

// ---------------------------------------------------------------- other statements

void TestDdl::otherStatements_data()
{
    // Each row lists the complete sequence for one platform: drop, rename, copy of the data, added
    // columns and dropped columns.
    QTest::addColumn<TConnectedDatabaseType>("db");
    QTest::addColumn<QString>("oracleVersion");
    QTest::addColumn<QStringList>("expected");

    // There is no rename in this row, because Firebird refuses it. Several columns go into one
    // ALTER TABLE, each with its own ADD or DROP.
    QTest::newRow("firebird") << cdtFirebird << ""
                              << QStringList { "DROP TABLE X", "INSERT INTO X SELECT * FROM TMP_X",
                                     "ALTER TABLE X ADD a INTEGER, ADD b SMALLINT", "ALTER TABLE X DROP a, DROP b" };
    // SQLite changes one column per ALTER TABLE, so two columns make two statements.
    QTest::newRow("sqlite") << cdtSQLite << ""
                            << QStringList { "DROP TABLE X", "ALTER TABLE TMP_X RENAME TO X", "INSERT INTO X SELECT * FROM TMP_X",
                                   "ALTER TABLE X ADD a INTEGER", "ALTER TABLE X ADD b SMALLINT",
                                   "ALTER TABLE X DROP COLUMN a", "ALTER TABLE X DROP COLUMN b" };
    // Renaming the table leaves its primary key called PK5_TMP_X. It is renamed as well, or the
    // name would not match the one built from the number and the final table name.
    QTest::newRow("mssql") << cdtMSSQL << ""
                           << QStringList { "DROP TABLE X", "EXEC sp_rename 'TMP_X','X'", "EXEC sp_rename 'PK5_TMP_X','PK5_X'",
                                  "INSERT INTO X SELECT * FROM TMP_X", "ALTER TABLE X ADD a INTEGER,b SMALLINT",
                                  "ALTER TABLE X DROP COLUMN a,b" };
    // On Oracle the constraint and the index behind it are separate objects, so three renames are
    // needed. PURGE drops the table without leaving it in the recycle bin.
    QTest::newRow("oracle 11") << cdtOracle << "11.2.0.1.0"
                               << QStringList { "DROP TABLE X CASCADE CONSTRAINTS PURGE", "ALTER TABLE  TMP_X RENAME TO X",
                                      "ALTER TABLE  X RENAME CONSTRAINT PK5_TMP_X TO PK5_X",
                                      "ALTER INDEX PK5_TMP_X RENAME TO PK5_X", "INSERT INTO X SELECT * FROM TMP_X",
                                      "ALTER TABLE X ADD a NUMBER(9),b NUMBER(9)", "ALTER TABLE X DROP COLUMN a,b" };
    // A version that cannot be read is no error; the drop merely loses PURGE and the rest stays
    // the same.
    QTest::newRow("oracle abc") << cdtOracle << "abc"
                                << QStringList { "DROP TABLE X CASCADE CONSTRAINTS", "ALTER TABLE  TMP_X RENAME TO X",
                                       "ALTER TABLE  X RENAME CONSTRAINT PK5_TMP_X TO PK5_X",
                                       "ALTER INDEX PK5_TMP_X RENAME TO PK5_X", "INSERT INTO X SELECT * FROM TMP_X",
                                       "ALTER TABLE X ADD a NUMBER(9),b NUMBER(9)", "ALTER TABLE X DROP COLUMN a,b" };
}

// Calls the remaining statements one after another on a single Recorder and compares the whole
// list, so a missing, extra or misplaced statement is noticed.
void TestDdl::otherStatements()
{
    QFETCH(TConnectedDatabaseType, db);
    QFETCH(QString, oracleVersion);
    QFETCH(QStringList, expected);
    Recorder r(db, oracleVersion);
    r.creator.SQL_deleteTable(QStringLiteral("X"), true);
    // The rename throws on Firebird and would end the test; renameRefusedElsewhere covers that
    // case.
    if (db != cdtFirebird)
        r.creator.SQL_renameTable(5, QStringLiteral("TMP_X"), QStringLiteral("X"), true);
    // Source first, target second: the rows go from TMP_X to X.
    r.creator.SQL_appendData(QStringLiteral("TMP_X"), QStringLiteral("X"));
    const TGContainerPtr columns = text(QStringLiteral("a { Type = \"INTEGER\" } b { Type = \"SMALLINT\" }"));
    QStringList texts;
    for (qint32 i = 0; i < columns->currentCount(); ++i) {
        QString t;
        bool required = false;
        bool primary = false;
        // The column texts come from the same creator, so the types follow the platform: INTEGER
        // is NUMBER(9) in the Oracle rows.
        r.creator.SQL_analyseFieldDefinition(QStringLiteral("X"), columns->currentNames(i), columns->currentItems(i), t, required, primary);
        texts << t;
    }
    r.creator.SQL_addFields(QStringLiteral("X"), texts);
    r.creator.SQL_dropFields(QStringLiteral("X"), { QStringLiteral("a"), QStringLiteral("b") });
    QCOMPARE(r.statements, expected);
}

void TestDdl::renameRefusedElsewhere()
{
    for (TConnectedDatabaseType db : { cdtAccess, cdtFirebird, cdtSybaseASA }) {
        // Refusal has to come before anything is executed, which the empty list confirms.
        Recorder r(db);
        QCOMPARE(failureOf([&] { r.creator.SQL_renameTable(5, QStringLiteral("TMP_X"), QStringLiteral("X"), false); }),
            QStringLiteral("Přejmenování tabulek není na aktuální databázové platformě podporováno!"));
        QVERIFY(r.statements.isEmpty());
    }
    // A failed drop is reported only when asked.
    TDatabaseCreator failing(cdtFirebird);
    failing.setStatementExecutor([](const QString&) { throw Exception(QStringLiteral("no such table")); });
    QCOMPARE(failureOf([&] { failing.SQL_deleteTable(QStringLiteral("X"), false); }), QStringLiteral("none"));
    // The message quotes the failed statement. With the flag false the same failure passes in
    // silence.
    QCOMPARE(failureOf([&] { failing.SQL_deleteTable(QStringLiteral("X"), true); }),
        QStringLiteral("Chyba při rušení tabulky SQL výrazem:\r\nDROP TABLE X"));
}

// ---------------------------------------------------------------- names

void TestDdl::longNames()
{
    // The raw string has its own delimiter x, so quotes and brackets can stand in it freely. The
    // two index names differ only in their last letter, which the cut removes.
    const TGContainerPtr s = text(QStringLiteral(R"x(
        JIDLO { Number = 7 Fields [ Kod { Type = "INTEGER" } ]
                Indexes { NAZEV_JIDLA_PRO_JIDELNICEK_A { indexFields = "Kod" }
                          NAZEV_JIDLA_PRO_JIDELNICEK_B { indexFields = "Kod" } }
                ForeignKeys { PATRI_DO_KATEGORIE_JIDEL_B { MasterTableName = "M" MasterTableFields = "a"
                                DetailTableFields = "Kod" UpdateRule = 0 DeleteRule = 0 } } }
        VELMI_DLOUHY_NAZEV_TABULKY_A { Number = 8 Fields [ Kod { Type = "INTEGER" } ] }
    )x"));
    TDatabaseCreator creator(cdtFirebird);
    // Without a structure every name is the plain cut.
    QCOMPARE(creator.indexName(7, QStringLiteral("NAZEV_JIDLA_PRO_JIDELNICEK_B")), QStringLiteral("I7_NAZEV_JIDLA_PRO_JIDELN"));
    // From here on the creator can see which names of the structure collide, so s has to outlive
    // the calls below.
    creator.setStructureNames(s.get());
    // A lone long name keeps its plain cut, which existing databases hold.
    QCOMPARE(creator.primaryKeyName(8, QStringLiteral("VELMI_DLOUHY_NAZEV_TABULKY_A")), QStringLiteral("PK8_VELMI_DLOUHY_NAZEV_TA"));
    QCOMPARE(creator.foreignKeyName(7, QStringLiteral("PATRI_DO_KATEGORIE_JIDEL_B")), QStringLiteral("FK7_PATRI_DO_KATEGORIE_JI"));
    // The first of two names that collide after the cut keeps it; the later
    // one ends in a hash of its whole name.
    QCOMPARE(creator.indexName(7, QStringLiteral("NAZEV_JIDLA_PRO_JIDELNICEK_A")), QStringLiteral("I7_NAZEV_JIDLA_PRO_JIDELN"));
    // Also 25 characters: the first 19 of the full name and six hexadecimal digits of the hash.
    // Since the digits depend on the name alone, the same index gets the same name in each run.
    QCOMPARE(creator.indexName(7, QStringLiteral("NAZEV_JIDLA_PRO_JIDELNICEK_B")), QStringLiteral("I7_NAZEV_JIDLA_PRO_0C8FA0"));

    Recorder r(cdtFirebird);
    r.creator.setStructureNames(s.get());
    // The statements have to use the same names as indexName returned, otherwise a later drop
    // would miss the index.
    r.creator.SQL_createScondaryIndexes(QStringLiteral("JIDLO"), s->currentFindElement(QStringLiteral("JIDLO")));
    QCOMPARE(r.statements, (QStringList { "CREATE INDEX I7_NAZEV_JIDLA_PRO_JIDELN ON JIDLO (Kod)",
                               "CREATE INDEX I7_NAZEV_JIDLA_PRO_0C8FA0 ON JIDLO (Kod)" }));
}

// The limit is 31 bytes. The rows sit just at or above it and name the object that the error has
// to report; an empty name means that the structure passes.
void TestDdl::firebirdNameLimit_data()
{
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QString>("name");

    // The table name has 27 characters, and with TMP_ in front it has exactly 31, the longest that
    // is allowed.
    QTest::newRow("fits") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0 { Number = 1 Fields [ A { Type = \"INTEGER\" } ] }" << "";
    // 26 letters and 6 digits make 32 bytes, so the table name is too long by itself and is
    // reported without TMP_.
    QTest::newRow("table") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 { Number = 1 Fields [ A { Type = \"INTEGER\" } ] }"
                           << "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    // 28 characters fit, but the temporary copy used in restructuring adds TMP_ and reaches 32, so
    // the table is refused in advance.
    QTest::newRow("copy of table") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ01 { Number = 1 Fields [ A { Type = \"INTEGER\" } ] }"
                                   << "TMP_ABCDEFGHIJKLMNOPQRSTUVWXYZ01";
    QTest::newRow("column") << "T { Number = 1 Fields [ ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 { Type = \"INTEGER\" } ] }"
                            << "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    // Bytes count and not characters: the name has 19 characters, but each accented letter takes
    // two bytes in UTF-8, which makes 3 + 32 = 35. Cutting to 25 characters does not help here.
    QTest::newRow("accented index")
        << "T { Number = 1 Fields [ A { Type = \"INTEGER\" } ] Indexes { ŘŘŘŘŘŘŘŘŘŘŘŘŘŘŘŘ { indexFields = \"A\" } } }"
        << "I1_ŘŘŘŘŘŘŘŘŘŘŘŘŘŘŘŘ";
}

void TestDdl::firebirdNameLimit()
{
    QFETCH(QString, structure);
    QFETCH(QString, name);
    const TGContainerPtr s = text(structure);
    const TDatabaseCreator firebird(cdtFirebird);
    const QString failure = failureOf([&] { firebird.checkObjectNameLengths(s.get()); });
    // The row that fits ends here, since there is no message to compare.
    if (name.isEmpty()) {
        QCOMPARE(failure, QStringLiteral("none"));
        return;
    }
    QCOMPARE(failure,
        QStringLiteral("Název databázového objektu \"%1\" má %2 bajtů, databáze Firebird jich dovoluje nejvýše 31!\r\n"
                       "Databázi nelze restrukturalizovat!")
            .arg(name)
            .arg(name.toUtf8().size()));
    // Other engines have longer names.
    QCOMPARE(failureOf([&] { TDatabaseCreator(cdtMSSQL).checkObjectNameLengths(s.get()); }), QStringLiteral("none"));
}

// ---------------------------------------------------------------- on real engines

namespace {

// Builds the complete system schema on an open connection in one transaction. Shared by both
// engine tests, so that they differ only in how they connect and in what they read back.
void createSystemTables(TADOConnection& connection, TDatabaseCreator& creator, const TGConfigurationContainer* s)
{
    creator.setStructureNames(s);
    // Checked before the transaction starts, so an unsuitable name stops the work while the
    // database is still untouched.
    creator.checkObjectNameLengths(s);
    // Has to come before BeginTrans, because SQLite ignores a change of this setting inside a
    // transaction. With the checks off, a table may refer to one that does not exist yet.
    connection.setForeignKeys(false);
    connection.BeginTrans();
    for (const QString& name : TDatabaseCreator::systemTableNames())
        creator.SQL_createTable(name, s->currentFindElement(name), true);
    // A second pass, because a key may point to a table that comes later in the list. On SQLite it
    // makes no statements, as the keys are already part of the tables.
    for (const QString& name : TDatabaseCreator::systemTableNames())
        creator.SQL_createTableForeignKeys(name, s->currentFindElement(name));
    connection.CommitTrans();
    // Switched on again only after the commit, for the same reason; the inserts that follow rely
    // on the checks.
    connection.setForeignKeys(true);
}

// Gives the columns in the order of the definition, in capitals, ready to compare with what an
// engine reports in its own case.
QStringList definedColumns(const TGConfigurationContainer* s, const QString& table)
{
    QStringList names;
    const TGConfigurationContainer* fields = s->currentFindElement(table)->currentFindElement(QStringLiteral("Fields"));
    for (qint32 i = 0; i < fields->currentCount(); ++i)
        names << fields->currentNames(i).toUpper();
    return names;
}

// Takes its list by value, so the caller's list keeps its case.
QStringList upper(QStringList list)
{
    for (QString& s : list)
        s = s.toUpper();
    return list;
}

} // namespace

void TestDdl::systemTablesOnSQLite()
{
    // Declared before the connection and so removed after it, when the database file is no longer
    // open.
    QTemporaryDir dir;
    TADOConnection connection;
    // A connection of type 0 (a Jet text) opens a local SQLite file.
    connection.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(dir.filePath(QStringLiteral("ddl.db"))));
    connection.Open();
    TDatabaseCreator creator(&connection, QStringLiteral("REFEKTA"));
    // The type has to follow from the engine behind the connection and not from the Jet provider
    // named in its text.
    QCOMPARE(creator.connectedDatabaseType(), cdtSQLite);
    const TGContainerPtr s = systemStructure();
    createSystemTables(connection, creator, s.get());

    QStringList expectedTables = TDatabaseCreator::systemTableNames();
    // Sorted without regard to case, the order in which the connection lists its tables.
    expectedTables.sort(Qt::CaseInsensitive);
    QCOMPARE(connection.GetTableNames(), expectedTables);
    // Compares each table column by column, so a missing, extra or misplaced column is found along
    // with its table.
    for (const QString& table : TDatabaseCreator::systemTableNames())
        QCOMPARE(upper(connection.GetFieldNames(table)), definedColumns(s.get(), table));

    QSqlQuery q(connection.Database());
    // Columns 1 to 5 of the answer are name, type, not null, default and position in the primary
    // key.
    QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(SYS_USR)")));
    QStringList declared;
    while (q.next())
        declared << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString() + QLatin1Char(' ')
                + q.value(3).toString() + QLatin1Char(' ') + q.value(4).toString() + QLatin1Char(' ') + q.value(5).toString();
    // A missing default is an empty text and leaves two spaces in a row. The last number is the
    // place in the primary key: 1 and 2 for the first two columns, 0 for those outside it.
    QCOMPARE(declared,
        (QStringList { "applicationID VARCHAR(15) 1  1", "UserName VARCHAR(25) 1  2", "GActive SMALLINT 1 1 0",
            "Passwd BLOB 0  0", "PasswdChangeTimeStamp TIMESTAMP 0  0", "GAdmin SMALLINT 0  0",
            "ADAuthentication SMALLINT 1 0 0", "UserSettingCCF BLOB 0  0", "CustomRightsCCF BLOB 0  0",
            "MenuRightsCCF BLOB 0  0", "DBRightsCCF BLOB 0  0", "RMRightsCCF BLOB 0  0", "FirstName VARCHAR(25) 0  0",
            "Surname VARCHAR(25) 0  0", "GComment TEXT 0  0" }));

    // Columns 2 to 6 of the answer are the master table, the detail column, the master column, the
    // update rule and the delete rule.
    QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_key_list(SYS_RMRC)")));
    QStringList keys;
    while (q.next())
        keys << q.value(2).toString() + QLatin1Char(' ') + q.value(3).toString() + QStringLiteral("->")
                + q.value(4).toString() + QLatin1Char(' ') + q.value(5).toString() + QLatin1Char(' ') + q.value(6).toString();
    // SQLite does not promise an order for its keys, so the list is sorted before it is compared.
    keys.sort();
    // A key over two columns gives one row for each, which is why SYS_USR appears twice. Here the
    // key to the users is a real constraint, where SQL Server needs triggers.
    QCOMPARE(keys,
        (QStringList { "SYS_DDEF applicationID->applicationID CASCADE CASCADE",
            "SYS_USR OwnerName->UserName CASCADE NO ACTION", "SYS_USR applicationID->applicationID CASCADE NO ACTION" }));

    // The keys hold: a user needs its application, and the log outlives both.
    QCOMPARE(failureOf([&] {
        connection.Execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName) VALUES ('REFEKTA', 'X')"));
    }) == QStringLiteral("none"),
        false);
    // With the application in place the insert that failed above is accepted. Masters go in before
    // details: application, user and group, then the membership.
    connection.Execute(QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES ('REFEKTA')"));
    connection.Execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName) VALUES ('REFEKTA', 'X')"));
    connection.Execute(QStringLiteral("INSERT INTO SYS_GRP (applicationID, GroupName) VALUES ('REFEKTA', 'G')"));
    connection.Execute(QStringLiteral("INSERT INTO SYS_GRPM (applicationID, GroupName, UserName) VALUES ('REFEKTA', 'G', 'X')"));
    // Changes a master key that the membership refers to, which works only if the update cascades.
    connection.Execute(QStringLiteral("UPDATE SYS_USR SET UserName = 'Y'"));
    // The inner query reads the default of GActive, which the insert above left out.
    QVERIFY(q.exec(QStringLiteral("SELECT UserName, (SELECT GActive FROM SYS_USR) FROM SYS_GRPM")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Y"));
    QCOMPARE(q.value(1).toInt(), 1);
    // Returns a row for each broken reference, so no row means that the keys hold after the
    // change.
    QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_key_check")));
    QVERIFY(!q.next());
}

// Does the same on a Firebird server named by environment variables, then alters, indexes and
// drops parts of the schema to try the statements of restructuring for real.
void TestDdl::systemTablesOnFirebird()
{
    const QString host = qEnvironmentVariable("FB_HOST");
    const QString work = qEnvironmentVariable("FB_WORKDIR");
    if (host.isEmpty() || work.isEmpty()) {
        // A missing server only skips the test on a developer's machine, but fails it in the
        // automated build, where a skip could go unnoticed.
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("Firebird is not available (FB_HOST and FB_WORKDIR are not set)");
        QSKIP("Firebird is not available (FB_HOST and FB_WORKDIR are not set)");
    }
    // Gives 0 when the variable is not set, and the port is then left out of the connection text.
    const int port = qEnvironmentVariableIntValue("FB_PORT");
    // The random part gives each run its own database, so parallel or broken runs do not meet in
    // one file.
    const QString path = QDir(work).filePath(QStringLiteral("ddl_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    const QString user = qEnvironmentVariable("FB_USER");
    const QString password = qEnvironmentVariable("FB_PASSWORD");
    TADOConnection::CreateFirebirdDatabase(host, port, path, user, password);
    // Runs on each way out of the function, including the return of a failed check, and removes
    // the database file.
    auto cleanup = qScopeGuard([&] { QFile::remove(path); });
    {
        // Lives in an inner block, so it is destroyed, and the file released, before the guard
        // outside removes that file.
        TADOConnection connection;
        connection.setConnectionString(
            QStringLiteral("Provider=LCPI.IBProvider.3;Location=%1%2:%3;User ID=%4;Password=\"%5\";ctype=UTF8")
                .arg(host, port > 0 ? QStringLiteral("/%1").arg(port) : QString(), path, user, password));
        connection.Open();
        TDatabaseCreator creator(&connection, QStringLiteral("REFEKTA"));
        QCOMPARE(creator.connectedDatabaseType(), cdtFirebird);
        const TGContainerPtr s = systemStructure();
        createSystemTables(connection, creator, s.get());

        // Firebird stores unquoted names in capitals, so both sides are brought to capitals before
        // they are sorted and compared.
        QStringList expectedTables = upper(TDatabaseCreator::systemTableNames());
        expectedTables.sort();
        QStringList tables = upper(connection.GetTableNames());
        tables.sort();
        QCOMPARE(tables, expectedTables);
        for (const QString& table : TDatabaseCreator::systemTableNames())
            QCOMPARE(upper(connection.GetFieldNames(table)), definedColumns(s.get(), table));

        QSqlQuery q(connection.Database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'")));
        QVERIFY(q.next());
        // 8 keys to the applications, 10 to the users and 8 others.
        QCOMPARE(q.value(0).toInt(), 26);
        // Ends the open read, so that it does not stand in the way of the ALTER TABLE statements
        // that follow.
        q.finish();

        // The statement forms of restructuring, on Firebird 3.
        const TGContainerPtr columns = text(QStringLiteral(
            "A { Type = \"BOOLEAN\" DefaultValue = \"1\" } B { Type = \"DATE\" DefaultValue = \"5.3.2024\" } "
            "C { Type = \"FLOAT\" DefaultValue = \"1,5\" }"));
        QStringList texts;
        for (qint32 i = 0; i < columns->currentCount(); ++i) {
            QString t;
            bool required = false;
            bool primary = false;
            // SYS_LOG serves here only as the name for error messages; the column texts do not
            // contain it.
            creator.SQL_analyseFieldDefinition(QStringLiteral("SYS_LOG"), columns->currentNames(i), columns->currentItems(i), t, required, primary);
            texts << t;
        }
        creator.SQL_addFields(QStringLiteral("SYS_LOG"), texts);
        // SYS_LOG has nine columns of its own, so the added ones start at position 9, in the order
        // they were given.
        QCOMPARE(upper(connection.GetFieldNames(QStringLiteral("SYS_LOG"))).mid(9), (QStringList { "A", "B", "C" }));
        // Leaves out the three new columns, so their values can only come from the defaults.
        connection.Execute(QStringLiteral("INSERT INTO SYS_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName) "
                                          "VALUES ('REFEKTA', '2024-03-05 10:00:00', 1, 'X')"));
        QVERIFY(q.exec(QStringLiteral("SELECT A, B, C FROM SYS_LOG")));
        QVERIFY(q.next());
        // The BOOLEAN column is a SMALLINT here and gives back the number 1. The date and the
        // decimal comma were translated as well: 5.3.2024 is the fifth of March and 1,5 is 1.5.
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toDate(), QDate(2024, 3, 5));
        QCOMPARE(q.value(2).toDouble(), 1.5);
        q.finish();
        creator.SQL_dropFields(QStringLiteral("SYS_LOG"), { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
        // The table has to be back at exactly its defined columns once the three are dropped.
        QCOMPARE(upper(connection.GetFieldNames(QStringLiteral("SYS_LOG"))), definedColumns(s.get(), QStringLiteral("SYS_LOG")));

        // The structure defines the table without this index, so a small definition of its own
        // supplies one. The number 1019 goes into the name, and the drop below has to use the same
        // number to find it.
        const TGContainerPtr indexed = text(QStringLiteral("Number = 1019 Indexes { Kdy { indexFields = \"GTimeStamp\" Descending = true } }"));
        creator.SQL_createScondaryIndexes(QStringLiteral("SYS_LOG"), indexed.get());
        creator.SQL_dropIndex(QStringLiteral("SYS_LOG"), 1019, QStringLiteral("Kdy"));

        // Failures of dropping are ignored by the method, so the count read next is the real proof
        // that the keys are gone.
        creator.SQL_deleteTableForeignKeys(QStringLiteral("SYS_GRPM"), s->currentFindElement(QStringLiteral("SYS_GRPM")));
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'")));
        QVERIFY(q.next());
        // The table had two foreign keys, and 26 - 2 = 24.
        QCOMPARE(q.value(0).toInt(), 24);
        q.finish();
        // The flag asks for errors to be reported, so a refused drop would end the test here.
        creator.SQL_deleteTable(QStringLiteral("SYS_GRPM"), true);
        QVERIFY(!upper(connection.GetTableNames()).contains(QStringLiteral("SYS_GRPM")));
        connection.Close();
    }
}

// Runs without a graphical application, since no window or dialog is needed here.
QTEST_GUILESS_MAIN(TestDdl)
#include "tst_ddl.moc"
