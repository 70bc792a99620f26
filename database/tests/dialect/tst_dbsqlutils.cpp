/*
 * Checks functions that split a SQL select into its clauses, rebuild it, edit one clause, drop the
 * order by and look up table aliases. Statements are written as one string and cut into a list of
 * lines, the form nearly all the tested functions take. The seven parts travel in a fixed order:
 * select, from, where, group by, having, union, order by. Table-driven tests pair a _data slot
 * with the slot that fetches its rows, while the others work through one statement step by step.
 */
#include "database/DBSQLUtils.h"
#include "foundation/Exceptions.h"

#include <QtTest>

#include <thread>

namespace {
// Empty pieces are kept, so an empty text gives a list holding one empty line, not an empty list.
// The row "empty" therefore tests a single blank line.
QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

// The lines of a list's text: a final line break opens no further line.
QStringList listLines(const QString& text)
{
    // A text such as "select *\nfrom T\n" splits into three entries, the last one empty. Dropping
    // that entry leaves the two real lines, which is what a list cut at a line start looks like.
    QStringList l = lines(text);
    if (text.endsWith(QLatin1Char('\n')))
        l.removeLast();
    return l;
}
} // namespace

// Qt Test runs the private slots as tests and calls a slot once per row of the slot with the same
// name plus _data. Renaming one of a pair without the other breaks that link.
class TestDBSQLUtils : public QObject {
    Q_OBJECT
private slots:
    // Outside literals and quoted names, a line break, tab or run of blanks is expected back as
    // one blank. A clause that is absent is expected as an empty string, so each row still lists
    // seven parts.
    void split_data()
    {
        QTest::addColumn<QString>("sql"); // lines separated by \n
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("four clauses") << "select a, b from T where x = 1 order by a"
                                      << QStringList{"a, b", "T", "x = 1", "", "", "", "a"};
        QTest::newRow("all seven over lines")
            << "SELECT a,\n  count(*)\nFROM T\tt\nWHERE x=1\nGROUP BY a\nHAVING count(*) > 1\nUNION select b, 1 from U\nORDER BY 1"
            << QStringList{"a, count(*)", "T t", "x=1", "a", "count(*) > 1", "select b, 1 from U", "1"};
        // The from within the brackets belongs to the inner select. Only a key word at bracket
        // depth zero may end a part.
        QTest::newRow("from inside a sub-select") << "select (select max(x) from U) as m from T"
                                                  << QStringList{"(select max(x) from U) as m", "T", "", "", "", "", ""};
        // A star next to a key word does not set it apart, so neither select nor from is
        // recognised and all seven parts stay empty. A bracket does set it apart, as the next rows
        // but one show.
        QTest::newRow("no blanks around the key words") << "select*from T"
                                                        << QStringList{"", "", "", "", "", "", ""};
        // Once where has been found, an earlier clause is no longer looked for, so "from T" stays
        // inside the where part.
        QTest::newRow("key words in order only") << "select a where x = 1 from T"
                                                 << QStringList{"a", "", "x = 1 from T", "", "", "", ""};
        QTest::newRow("bracket after the key word") << "select a from(T) where(x=1)"
                                                    << QStringList{"a", "(T)", "(x=1)", "", "", "", ""};
        QTest::newRow("key word after a bracket") << "select f(a)from T"
                                                  << QStringList{"f(a)", "T", "", "", "", "", ""};
        QTest::newRow("text before the first key word is dropped") << "x = 1 where y = 2"
                                                                   << QStringList{"", "", "y = 2", "", "", "", ""};
        QTest::newRow("not a key word inside a name") << "select fromage from T_where"
                                                      << QStringList{"fromage", "T_where", "", "", "", "", ""};
        // The union part takes in the second select with its own from and where, yet the closing
        // order by is still split off as the seventh part.
        QTest::newRow("union keeps the second select whole")
            << "select a from T where b=1 union select a from U where c=2 order by a"
            << QStringList{"a", "T", "b=1", "", "", "select a from U where c=2", "a"};
        QTest::newRow("empty") << "" << QStringList{"", "", "", "", "", "", ""};
        // Literals and quoted identifiers: no key words, no brackets, kept as written.
        QTest::newRow("key word in a literal") << "select 'a from b' from T where n = 'x  where  y'"
                                               << QStringList{"'a from b'", "T", "n = 'x  where  y'", "", "", "", ""};
        QTest::newRow("doubled blanks kept in a literal") << "select a from T where s = 'a  b'"
                                                          << QStringList{"a", "T", "s = 'a  b'", "", "", "", ""};
        QTest::newRow("bracket in a literal") << "select a from T where s = ')' and t = '(('"
                                              << QStringList{"a", "T", "s = ')' and t = '(('", "", "", "", ""};
        QTest::newRow("doubled quote in a literal") << "select 'it''s from' from T"
                                                    << QStringList{"'it''s from'", "T", "", "", "", "", ""};
        QTest::newRow("quoted identifiers") << "select \"from\", [order by], `where` from \"My  Table\""
                                            << QStringList{"\"from\", [order by], `where`", "\"My  Table\"", "", "",
                                                           "", "", ""};
        // Within a literal the break between two list lines is part of the value. It comes back as
        // \r\n instead of being reduced to a blank.
        QTest::newRow("literal over two lines") << "select 'a\nfrom' from T"
                                                << QStringList{"'a\r\nfrom'", "T", "", "", "", "", ""};
    }
    void split()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, parts);
        QString p[7];
        DecomposeSQLSelectClause(lines(sql), p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
        for (int k = 0; k < 7; ++k)
            QCOMPARE(p[k], parts.at(k));
        // Each single-part getter must agree with the full split for the same row.
        QCOMPARE(GetSelectPartOfSQLSelectClause(lines(sql)), parts.at(0));
        QCOMPARE(GetFromPartOfSQLSelectClause(lines(sql)), parts.at(1));
        QCOMPARE(GetWherePartOfSQLSelectClause(lines(sql)), parts.at(2));
        QCOMPARE(GetGroupByPartOfSQLSelectClause(lines(sql)), parts.at(3));
        QCOMPARE(GetHavingPartOfSQLSelectClause(lines(sql)), parts.at(4));
        QCOMPARE(GetUnionPartOfSQLSelectClause(lines(sql)), parts.at(5));
        QCOMPARE(GetOrderByPartOfSQLSelectClause(lines(sql)), parts.at(6));
    }

    void compose()
    {
        QStringList sql = lines(QStringLiteral("SELECT a, b\nFROM T WHERE x = 1\nORDER BY a"));
        QString p[7];
        DecomposeSQLSelectClause(sql, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
        // The list is replaced, not appended to: three input lines become four, one per clause,
        // with the key words in lower case.
        ComposeSQLSelectClause(sql, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
        QCOMPARE(sql, (QStringList{"select a, b", "from T", "where x = 1", "order by a"}));
        // Empty parts write no line at all, so four filled parts out of seven give four lines.
        ComposeSQLSelectClause(sql, "x", "", "", "g", "h", "u", "");
        QCOMPARE(sql, (QStringList{"select x", "group by g", "having h", "union u"}));
    }

    void bracketErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("two open, one closed") << "select ((a) from T";
        // Counting alone would accept this row, with one bracket of each kind. It must fail
        // because the closing one comes before any is open.
        QTest::newRow("closed first") << "select a) from (T";
        QTest::newRow("one closed") << "select a from T)";
    }
    void bracketErrors()
    {
        QFETCH(QString, sql);
        QStringList list = lines(sql);
        const QStringList before = list;
        const QString text =
            QStringLiteral("Chyba ve funkci decomposeSQLSelectClause ! chybný počet závorek v předaném SQL výrazu!");
        try {
            SetWherePartOfSQLSelectClause(list, QStringLiteral("x = 1"));
            QFAIL("no error");
        } catch (const Exception& e) {
            // The catch would also take a derived class, so the class name is compared to pin the
            // exact type.
            QCOMPARE(QString::fromLatin1(e.ClassName()), QStringLiteral("Exception"));
            QCOMPARE(e.Message(), text);
        }
        // A setter that fails must leave the caller's list as it was, so the split has to succeed
        // before anything is written back.
        QCOMPARE(list, before);
        QVERIFY_THROWS_EXCEPTION(Exception, GetFromPartOfSQLSelectClause(list));
    }

    void setParts()
    {
        QStringList sql = lines(QStringLiteral("select a from T where x = 1 order by a"));
        // Setting a part to an empty string removes its clause. The whole list is rebuilt on the
        // way, so the single input line comes back as three.
        SetOrderByPartOfSQLSelectClause(sql, QString());
        QCOMPARE(sql, (QStringList{"select a", "from T", "where x = 1"}));
        SetSelectPartOfSQLSelectClause(sql, QStringLiteral("count(*)"));
        SetFromPartOfSQLSelectClause(sql, QStringLiteral("T t"));
        SetGroupByPartOfSQLSelectClause(sql, QStringLiteral("a"));
        SetHavingPartOfSQLSelectClause(sql, QStringLiteral("count(*) > 1"));
        SetUnionPartOfSQLSelectClause(sql, QStringLiteral("select 1 from U"));
        // The result follows clause order, not the order of these calls. With where removed, group
        // by directly follows from.
        SetWherePartOfSQLSelectClause(sql, QString());
        QCOMPARE(sql, (QStringList{"select count(*)", "from T t", "group by a", "having count(*) > 1",
                                   "union select 1 from U"}));
    }

    void appendWhere()
    {
        QStringList sql = lines(QStringLiteral("select a from T where x = 1 or y = 2"));
        AppendToWherePartOfSQLSelectClause(sql, QStringLiteral("z = 3"));
        // The old condition needs its own brackets because and binds tighter than or. Without
        // them, z = 3 would restrict only y = 2.
        QCOMPARE(sql, (QStringList{"select a", "from T", "where ( x = 1 or y = 2 ) and ( z = 3 )"}));
        sql = lines(QStringLiteral("select a from T order by a"));
        AppendToWherePartOfSQLSelectClause(sql, QStringLiteral("z = 'a  b'"));
        // With no earlier where there is nothing to join with and, and the new clause still lands
        // ahead of order by.
        QCOMPARE(sql, (QStringList{"select a", "from T", "where ( z = 'a  b' )", "order by a"}));
    }

    void concatenateWhere()
    {
        // Empty conditions are skipped without leaving a stray and. If none remain, the result is
        // empty, not a pair of brackets.
        QCOMPARE(ConcatenateWherePartsOfSQL({"", "a = 1", "", "b = 2"}), QStringLiteral("( a = 1 ) and ( b = 2 )"));
        QCOMPARE(ConcatenateWherePartsOfSQL({"", ""}), QString());
        QCOMPARE(ConcatenateWherePartsOfSQL({}), QString());
    }

    void deleteOrderBy_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected"); // empty: the list is not touched
        // The blank before order by stays, since the cut starts exactly at the key word.
        QTest::newRow("plain") << "select * from T order by a" << "select * from T ";
        // The cut runs to the end of the statement across lines, so the trailing "b" goes too. The
        // remaining lines keep their layout, unlike with the setters, which rewrite one line per
        // clause.
        QTest::newRow("over lines") << "select *\nfrom T\nORDER\tBY a,\nb" << "select *\nfrom T\n";
        QTest::newRow("no order by") << "select * from T where x = 1" << "";
        QTest::newRow("only in brackets") << "select * from (select a from U order by a) T" << "";
        QTest::newRow("only in a literal") << "select * from T where s = 'order by x'" << "";
        QTest::newRow("only in a quoted name") << "select \"order by\" from T" << "";
        QTest::newRow("order without by") << "select orders from T" << "";
        QTest::newRow("after a literal") << "select * from T where s = 'order by' order by s"
                                         << "select * from T where s = 'order by' ";
    }
    void deleteOrderBy()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QStringList list = lines(sql);
        const QStringList before = list;
        DeleteOrderByClauseInSQL(list);
        QCOMPARE(list, expected.isEmpty() ? before : listLines(expected));
    }

    void aliases_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("alias");
        QTest::newRow("alias") << "select * from Osoba O left join X on X.a = O.a" << "Osoba" << "O";
        // The word after the table name is a join key word here, not an alias, so the table name
        // itself is returned.
        QTest::newRow("no alias before join") << "select * from Osoba left join X on X.a = Osoba.a" << "Osoba" << "Osoba";
        QTest::newRow("as") << "select * from Osoba as O" << "Osoba" << "O";
        QTest::newRow("case ignored") << "select * from OSOBA o" << "osoba" << "o";
        // A table that does not occur gives back the name passed in, so this result does not tell
        // a missing table from one without an alias.
        QTest::newRow("absent") << "select * from X" << "Osoba" << "Osoba";
        QTest::newRow("alone") << "select * from Osoba" << "Osoba" << "Osoba";
        QTest::newRow("in a list") << "select * from A a1, Osoba O2, B" << "Osoba" << "O2";
        // Rozdeleni is also the start of RozdeleniOsob. A prefix match would wrongly return RO.
        QTest::newRow("whole names only") << "select * from RozdeleniOsob RO, Rozdeleni R" << "Rozdeleni" << "R";
        QTest::newRow("inner join") << "select * from Osoba inner join X on 1=1" << "Osoba" << "Osoba";
        QTest::newRow("joined table") << "select * from A join Osoba O on O.id = A.id" << "Osoba" << "O";
    }
    void aliases()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QString, alias);
        QCOMPARE(GetAliasFromTableName(lines(sql), table), alias);
        QCOMPARE(GetAliasFromTableNameOfText(sql, table), alias);
    }

    void manyThreads()
    {
        // Splitting keeps nothing between calls: threads split at once.
        std::vector<std::thread> threads;
        // Workers only count mismatches, and the comparison that can fail the test is made on the
        // main thread after they finish.
        std::atomic<int> wrong{0};
        for (int t = 0; t < 4; ++t) {
            // The thread number is copied because the loop changes it, while the counter is shared
            // by reference and outlives the joins. Thread 2, for example, expects "T2" and "x =
            // 2", so text leaking from another thread would show.
            threads.emplace_back([t, &wrong] {
                const QStringList sql{QStringLiteral("select a%1 from T%1 where x = %1").arg(t)};
                for (int i = 0; i < 500; ++i) {
                    if (GetFromPartOfSQLSelectClause(sql) != QStringLiteral("T%1").arg(t)
                        || GetWherePartOfSQLSelectClause(sql) != QStringLiteral("x = %1").arg(t))
                        ++wrong;
                }
            });
        }
        for (auto& th : threads)
            th.join();
        QCOMPARE(wrong.load(), 0);
    }
};

// The tests run without an application object, so they must not depend on an event loop. The moc
// include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestDBSQLUtils)
#include "tst_dbsqlutils.moc"
