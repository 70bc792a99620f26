// Script files and destination names without a database: the cutting into
// statements, the date macros, the decoding and the date-time sections.

#include "agents/db/SqlScript.h"
#include "admin/core/ServerBackup.h"
#include "foundation/DateTimeValue.h"

#include <QtTest>

// Pins down the text functions behind the agent's two tasks by tables of input and expected
// output. For scripts these are the decoding of the bytes, the splitting into lines and statements
// and the date macros; for backups, the destination name and the SQL Server statement. The
// functions get their dates as arguments, so the results do not depend on the day of the run.
class TestSqlScript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rules the rows fix: a semicolon cuts only outside literals, quoted names and comments,
    // the semicolon itself is dropped, and a piece with nothing but blanks or comments is no
    // statement.
    void statements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("statements");
        // The line break after the cut stays at the head of the second statement; pieces are not
        // trimmed.
        QTest::newRow("semicolon in a literal")
            << "insert into t values ('a;b');\r\nselect 1"
            << QStringList { "insert into t values ('a;b')", "\r\nselect 1" };
        // The doubled apostrophe must not end the literal, or the semicolon after it would cut the
        // statement in two.
        QTest::newRow("doubled apostrophe") << "select 'it''s;' from t;"
                                            << QStringList { "select 'it''s;' from t" };
        QTest::newRow("blank after the last") << "update t set n = 1;\r\n  \r\n"
                                              << QStringList { "update t set n = 1" };
        QTest::newRow("comment after the last")
            << "update t set n = 1;\r\n-- done\r\n" << QStringList { "update t set n = 1" };
        // Both characters are inert in the comment: the apostrophe opens no literal and the
        // semicolon cuts nothing until the next line.
        QTest::newRow("semicolon and apostrophe in a line comment")
            << "update t set n = 1 -- it's; done\r\nwhere n = 2;update t set n = 3;"
            << QStringList { "update t set n = 1 -- it's; done\r\nwhere n = 2", "update t set n = 3" };
        QTest::newRow("semicolon and apostrophe in a block comment")
            << "update t /* it's; */ set n = 1;update t set n = 2"
            << QStringList { "update t /* it's; */ set n = 1", "update t set n = 2" };
        QTest::newRow("quoted name") << "select \"a;b\" from t;" << QStringList { "select \"a;b\" from t" };
        // The two empty pieces between the three semicolons vanish, while the blanks around the
        // real statements are kept.
        QTest::newRow("untrimmed") << "  select 1 ;;; select 2  " << QStringList { "  select 1 ", " select 2  " };
        // An unfinished literal is still passed on as a statement, unlike the unfinished comment
        // in the next row, which leaves nothing to execute.
        QTest::newRow("unclosed literal runs to the end")
            << "select 1; select 'a; b" << QStringList { "select 1", " select 'a; b" };
        QTest::newRow("unclosed comment runs to the end")
            << "select 1; /* a; b" << QStringList { "select 1" };
        QTest::newRow("nothing") << "" << QStringList {};
    }
    void statements()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, statements);
        QCOMPARE(SplitSqlStatements(text), statements);
    }

    // The reference date is 15 January 2024, so the previous month lies in 2023 and a slip in the
    // year would show. SQLite gets dates with a time part, Firebird the date alone.
    void macros_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("replaced");
        QTest::newRow("SQLite, previous month in the year before")
            << int(cdtSQLite) << "d between :PocatekMinulehoMesice and :KonecMinulehoMesice"
            << "d between '2023-12-01 00:00:00' and '2023-12-31 00:00:00'";
        // Macro names match in any letter case, and each occurrence in the line is replaced.
        QTest::newRow("SQLite, lower case, twice")
            << int(cdtSQLite) << ":pocatekaktualnihomesice <= d and :POCATEKAKTUALNIHOMESICE < :konecAktualnihoMesice"
            << "'2024-01-01 00:00:00' <= d and '2024-01-01 00:00:00' < '2024-01-31 00:00:00'";
        QTest::newRow("Firebird") << int(cdtFirebird) << ":PocatekMinulehoMesice, :KonecAktualnihoMesice"
                                  << "'2023-12-01', '2024-01-31'";
        // The beginning of a macro name is not a macro and stays as written.
        QTest::newRow("no macro") << int(cdtFirebird) << ":Pocatek" << ":Pocatek";
    }
    void macros()
    {
        QFETCH(int, engine);
        QFETCH(QString, line);
        QFETCH(QString, replaced);
        QCOMPARE(ReplaceDateMacros(line, TConnectedDatabaseType(engine), EncodeDate(2024, 1, 15)), replaced);
    }

    // A byte order mark decides the encoding and does not appear in the text; without one the
    // bytes are read as code page 1250.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF'\xC4\x8D'") << QStringLiteral("'č'");
        QTest::newRow("code page 1250") << QByteArray("'\xE8'") << QStringLiteral("'č'");
        // The same two bytes that gave one letter after the mark give two here, so UTF-8 is not
        // guessed from the content.
        QTest::newRow("UTF-8 without a mark is 1250") << QByteArray("\xC4\x8D") << QStringLiteral("ÄŤ");
        QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE\x0D\x01", 4) << QStringLiteral("č");
        QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\x01\x0D", 4) << QStringLiteral("č");
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeScriptFile(bytes), text);
    }

    // The three kinds of line break count alike, and CR LF is one break. The last break ends its
    // line without opening another, so two breaks after "a" give "a" and one empty line.
    void lines()
    {
        QCOMPARE(ScriptLines(QStringLiteral("a\r\nb\nc\rd")), (QStringList { "a", "b", "c", "d" }));
        QCOMPARE(ScriptLines(QStringLiteral("a\r\n\r\n")), (QStringList { "a", "" }));
    }

    void dateTimeSections_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("date") << "/backup/date<yyyymmdd>.bak" << "/backup/date20240305.bak";
        // In these pictures nn stands for minutes, so 10:20:30 gives 102030; mm is the month.
        QTest::newRow("day and time") << "/bak/day<dd>_time<hhnnss>.bak" << "/bak/day05_time102030.bak";
        // Without the closing bracket everything from "<" on is lost, the extension included.
        QTest::newRow("unclosed") << "/bak/x<yyyy.bak" << "/bak/x";
        QTest::newRow("none") << "/bak/plain.bak" << "/bak/plain.bak";
    }
    void dateTimeSections()
    {
        QFETCH(QString, value);
        QFETCH(QString, expanded);
        QCOMPARE(ExpandDateTimeSections(value, EncodeDateTime(QDate(2024, 3, 5), QTime(10, 20, 30))), expanded);
    }

    // A closing bracket in the name and an apostrophe in the path are doubled; otherwise they
    // would end the identifier or the literal early.
    void sqlServerStatement()
    {
        QCOMPARE(SqlServerBackupStatement(QStringLiteral("a]b"), QStringLiteral("c:\\x'y.bak")),
            QStringLiteral("BACKUP DATABASE [a]]b] TO DISK = 'c:\\x''y.bak' WITH SKIP, INIT"));
    }
};

// These tests need no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestSqlScript)

#include "tst_sql_script.moc"
