/*
 * Checks how a stored filter container becomes the text of an SQL WHERE condition. Containers are
 * written as text, turned into SQL through sqlOf and compared with an expected string or error;
 * the last test instead runs the generated condition on real databases and compares the row IDs
 * found. One open dataset, shared by the tests, supplies the fields, so initTestCase has to
 * succeed before any conversion. The engine choice lives in a static restriction builder, so it is
 * set anew before each conversion.
 */
#include "FilterFixture.h"

#include "database/tests/TestFirebirdDatabase.h"

#include "frame/Editfilt.h"

#include "foundation/Exceptions.h"
#include "platform/data/DataErrors.h"

#include <QtTest>

using namespace flttest;

namespace {

// A list container's text: "each", "any", "none" lists of conditions.
QString cond(const char* field, const QString& op, const QString& value)
{
    QString v = value;
    // Backslashes are doubled before quotes are escaped. In the other order the backslash just
    // added for a quote would itself be doubled, and a quote inside the value would end the text
    // early.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    // The three-argument arg() fills the markers in one pass, so a value that itself contains %1
    // or %2 is left as it is.
    return QStringLiteral("FieldName = \"%1\" Operator = \"%2\" LeftOperand = \"%3\" RightOperand = \"\" "
                          "IsOwnCondition = false")
        .arg(QString::fromLatin1(field), op, v);
}

// Takes every line as a body without braces and numbers it from 0. The result of cond() and of
// another list() have that same shape, so a list can be nested simply by passing it as a line.
QString list(const QString& spojka, const QStringList& lines)
{
    QString r = QStringLiteral("SpojkaSQL = \"%1\" ").arg(spojka);
    // The line text is put in last, after the number, so percent signs within it are not searched
    // for markers.
    for (int i = 0; i < lines.size(); ++i)
        r += QStringLiteral("Line%1 { %2 } ").arg(i).arg(lines[i]);
    return r;
}

// Puts the outermost list into Line0 of the filter's root. A SimpleFilter block stands beside this
// Line0, not inside it.
QString top(const QString& body)
{
    return QStringLiteral("Line0 { ") + body + QStringLiteral(" }");
}

} // namespace

class TestFilterSQL : public QObject {
    Q_OBJECT

private:
    // Owned by hand: created in initTestCase and deleted in cleanupTestCase, after the dataset
    // that uses its connection.
    Fixture* fx = nullptr;
    // Serves for its fields, not its rows. It points at a connection owned by the fixture, so it
    // must be released before fx.
    std::unique_ptr<TADOQuery> ds;
    testdb::EngineConnections engines;
    // The directory is removed when this object is destroyed, by which time cleanupTestCase has
    // closed the databases in it.
    QTemporaryDir engineDir;

    // Builds the condition with the fields of ds but in the dialect of db. The dataset stays the
    // SQLite one, so Firebird's wording can be compared without a Firebird connection.
    QString sqlOf(
        const QString& text, TConnectedDatabaseType db = cdtSQLite, const TGConfigurationContainer* params = nullptr)
    {
        TGContainerPtr c = filter(text);
        TFilterSQLContext context = TFilterSQLContext::ofDataSet(ds.get());
        // Set after ofDataSet, because the context is first derived from the SQLite dataset and
        // would otherwise keep that engine.
        context.databaseType = db;
        // The builder is static and still set for whichever engine was used last, so it is brought
        // into line with the context. The choice stays in force after the call.
        Fixture::useEngine(db);
        return TEditFilterForm::LoadToSQLExpr(context, *ds, c.get(), params);
    }

private slots:
    void initTestCase()
    {
        // Comes first because it stops the clock at noon on 10 May 2024, creates the tables and
        // loads the structure that makes AKTIVNI Boolean.
        fx = new Fixture;
        ds = Fixture::query(fx->module->Connection.get());
        // The texts name the fields; one keeps its origin, which wins.
        for (TField* f : ds->Fields())
            f->Origin.clear();
        // This is why the float case of whereText expects FLTT.CENA, while the other fields appear
        // bare, as JMENO does.
        ds->FieldByName(QStringLiteral("CENA")).Origin = QStringLiteral("FLTT.CENA");
        // Every engine's database gets the same rows. A connection string without the exact text
        // SQLite counts as Firebird, for which createTable passes real date and time values
        // instead of stored text.
        engines.open(engineDir.filePath(QStringLiteral("e.db")), QStringLiteral("filtersql"),
            [](TADOConnection& c) { createTable(c, !c.ConnectionString().contains(QLatin1String("SQLite"))); });
    }
    void cleanupTestCase()
    {
        // The query goes before the fixture, whose destructor frees the connection and then takes
        // back the restriction builder and the test clock.
        ds.reset();
        engines.close();
        delete fx;
    }

    void captions()
    {
        // No dialog exists in this program: the captions come from the table.
        QCOMPARE(FilterOperatorCaption(0), QStringLiteral("="));
        QCOMPARE(FilterOperatorCaption(10), QStringLiteral("obsahuje"));
        QCOMPARE(FilterOperatorCaption(14), QStringLiteral("je prázdné "));
        QCOMPARE(FilterOperatorCaption(21), QStringLiteral("<= dnešní datum"));
        // The trailing blank is significant: the same words without it are operator 12 and with it
        // operator 14. Trimming a stored caption would change which operator is found.
        QCOMPARE(FindFilterOperator(QStringLiteral("je prázdné")), 12);
        QCOMPARE(FindFilterOperator(QStringLiteral("je prázdné ")), 14);
        // The search is case-sensitive, and -1 stands for a caption that is not in the table.
        QCOMPARE(FindFilterOperator(QStringLiteral("OBSAHUJE")), -1);
        QCOMPARE(FilterConjunctionCaption(2), QStringLiteral("žádná"));
        QCOMPARE(FilterConjunctionToSQL(QStringLiteral("alespoň jedna")), QStringLiteral("OR"));
        // Caption and SQL form are converted both ways; AND NOT corresponds to the caption at
        // index 2.
        QCOMPARE(FilterConjunctionCaptionOfSQL(QStringLiteral("AND NOT")), QStringLiteral("žádná"));
        // Operator 16 needs no operand, which is why conditions against today's date may carry a
        // blank or meaningless value.
        QVERIFY(!FilterOperatorTakesValue(16));
        QVERIFY(FilterOperatorTakesValue(11));
    }

    void offered_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("ops");
        // Operator 12 is in no row although captions() finds it: it is still understood in stored
        // filters but not offered for new ones.
        QTest::newRow("string") << int(ftString) << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15 };
        QTest::newRow("wide fixed") << int(ftFixedWideChar)
                                    << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15 };
        QTest::newRow("integer") << int(ftInteger) << QList<int> { 0, 1, 2, 3, 4, 5, 14, 15 };
        QTest::newRow("float") << int(ftFloat) << QList<int> { 0, 1, 2, 3, 4, 5, 14, 15 };
        // A Boolean field has no order, so besides equality and inequality just the two tests for
        // emptiness, 14 and 15, remain.
        QTest::newRow("boolean") << int(ftBoolean) << QList<int> { 0, 1, 14, 15 };
        QTest::newRow("time") << int(ftTime) << QList<int> { 0, 1, 2, 3, 4, 5, 14, 15, 16, 17, 18, 19, 20, 21 };
        // Currency gets both the text operators 6 to 11 and the date operators 16 to 21, unlike
        // integer and float, which get neither group.
        QTest::newRow("currency") << int(
            ftCurrency) << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21 };
    }
    void offered()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, ops);
        QCOMPARE(FilterOperatorsOffered(TFieldType(type)), ops);
    }

    void whereText_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("expected");
        const int lite = cdtSQLite, fb = cdtFirebird;
        const QString a = cond("JMENO", QStringLiteral("="), QStringLiteral("x"));
        const QString b = cond("POCET", QStringLiteral("="), QStringLiteral("5"));
        const QString c = cond("POCET", QStringLiteral(">"), QStringLiteral("7"));
        // The first condition gets a leading NOT and the following ones are joined by AND NOT, so
        // a row passes when no condition holds.
        QTest::newRow("none") << top(list(QStringLiteral("AND NOT"), { a, b })) << lite
                              << QStringLiteral("NOT(JMENO = 'x') AND NOT (POCET = 5)");
        // There are no blanks around AND before a nested list, unlike between plain conditions.
        // The comparison is exact, so spacing counts.
        QTest::newRow("each with nested any")
            << top(list(QStringLiteral("AND"), { a, list(QStringLiteral("OR"), { b, c }) })) << lite
            << QStringLiteral("(JMENO = 'x')AND((POCET = 5) OR (POCET > 7))");
        QTest::newRow("nested first under none")
            << top(list(QStringLiteral("AND NOT"), { list(QStringLiteral("OR"), { b, c }), a })) << lite
            << QStringLiteral("NOT((POCET = 5) OR (POCET > 7)) AND NOT (JMENO = 'x')");
        // The operand is nonsense on purpose: the operator takes its date from the clock and must
        // ignore the value.
        const QString today = cond("NASTUP", QStringLiteral("= dnešní datum"), QStringLiteral("nesmysl"));
        // Today is a half-open interval from midnight to the next midnight, so a value with a time
        // of day on 10 May would match too. The SQLite bounds carry 00:00:00 because createTable
        // stores dates in that text form.
        QTest::newRow("today SQLite")
            << top(list(QStringLiteral("AND"), { today })) << lite
            << QStringLiteral("((NASTUP >= '2024-05-10 00:00:00') AND (NASTUP < ('2024-05-11 00:00:00')))");
        QTest::newRow("today Firebird") << top(list(QStringLiteral("AND"), { today })) << fb
                                        << QStringLiteral("((NASTUP >= '2024-05-10') AND (NASTUP < ('2024-05-11')))");
        QTest::newRow("before today") << top(
            list(QStringLiteral("AND"), { cond("NASTUP", QStringLiteral("< dnešní datum"), QStringLiteral(" ")) }))
                                      << fb << QStringLiteral("(NASTUP < '2024-05-10')");
        // The operand is read day first, so 1.2.2024 becomes 1 February.
        QTest::newRow("date value") << top(
            list(QStringLiteral("AND"), { cond("NASTUP", QStringLiteral(">="), QStringLiteral("1.2.2024")) }))
                                    << fb << QStringLiteral("(NASTUP >= '2024-02-01')");
        QTest::newRow("contains") << top(
            list(QStringLiteral("AND"), { cond("JMENO", QStringLiteral("obsahuje"), QStringLiteral("abc")) }))
                                  << lite << QStringLiteral("(JMENO LIKE '%abc%')");
        QTest::newRow("contains apostrophe")
            << top(list(QStringLiteral("AND"), { cond("JMENO", QStringLiteral("obsahuje"), QStringLiteral("it's")) }))
            << lite << QStringLiteral("(JMENO LIKE '%it''s%')");
        // The percent sign stands in front only, for a match at the end. The apostrophe is
        // doubled, so the rest of the value stays inside the literal and is not read as SQL.
        QTest::newRow("ends, quote breaking out") << top(
            list(QStringLiteral("AND"), { cond("JMENO", QStringLiteral("končí"), QStringLiteral("x' OR 1=1 --")) }))
                                                  << lite << QStringLiteral("(JMENO LIKE '%x'' OR 1=1 --')");
        // The column is a SMALLINT and true is written as not zero, so a stored -1 counts as true
        // just like 1.
        QTest::newRow("true") << top(
            list(QStringLiteral("AND"), { cond("AKTIVNI", QStringLiteral("="), QStringLiteral("True")) }))
                              << fb << QStringLiteral("(AKTIVNI <> 0)");
        QTest::newRow("false") << top(
            list(QStringLiteral("AND"), { cond("AKTIVNI", QStringLiteral("="), QStringLiteral("False")) }))
                               << lite << QStringLiteral("(AKTIVNI = 0)");
        // Not true becomes equal to zero. A NULL satisfies neither form, so such a row is found
        // neither as true nor as false.
        QTest::newRow("not true") << top(
            list(QStringLiteral("AND"), { cond("AKTIVNI", QStringLiteral("<>"), QStringLiteral("True")) }))
                                  << lite << QStringLiteral("(AKTIVNI = 0)");
        // The value is padded and given the day 1899-12-30 to equal the text stored by
        // createTable. As text, a bare 8:30 would match nothing.
        QTest::newRow("time SQLite") << top(
            list(QStringLiteral("AND"), { cond("PRICHOD", QStringLiteral("="), QStringLiteral("8:30")) }))
                                     << lite << QStringLiteral("(PRICHOD = '1899-12-30 08:30:00')");
        QTest::newRow("time Firebird") << top(
            list(QStringLiteral("AND"), { cond("PRICHOD", QStringLiteral("<"), QStringLiteral("8:30")) }))
                                       << fb << QStringLiteral("(PRICHOD < '8:30')");
        // Operator 12, with no trailing blank, must still give the same IS NULL test as the
        // present caption.
        QTest::newRow("empty, old caption")
            << top(list(QStringLiteral("AND"), { cond("JMENO", QStringLiteral("je prázdné"), QStringLiteral(" ")) }))
            << lite << QStringLiteral("(JMENO IS NULL)");
        QTest::newRow("not empty, old caption")
            << top(list(QStringLiteral("AND"), { cond("JMENO", QStringLiteral("není prázdné"), QStringLiteral(" ")) }))
            << lite << QStringLiteral("(NOT(JMENO IS NULL))");
        QTest::newRow("empty with blank")
            << top(list(QStringLiteral("AND"), { cond("POCET", QStringLiteral("je prázdné "), QStringLiteral(" ")) }))
            << lite << QStringLiteral("(POCET IS NULL)");
        // The decimal comma of the input has to become a point, since a comma would separate two
        // values in SQL.
        QTest::newRow("float decimal comma")
            << top(list(QStringLiteral("AND"), { cond("CENA", QStringLiteral(">"), QStringLiteral("1,5")) })) << lite
            << QStringLiteral("(FLTT.CENA > 1.5)");
        // Line1 is absent, yet Line2 must still be read: a missing number does not end the list.
        QTest::newRow("gap of one")
            << QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } Line2 { %2 } }").arg(a, b) << lite
            << QStringLiteral("(JMENO = 'x') AND (POCET = 5)");
        QTest::newRow("gap of four")
            << QStringLiteral("Line0 { SpojkaSQL = \"OR\" Line5 { %2 } Line0 { %1 } }").arg(a, b) << lite
            << QStringLiteral("(JMENO = 'x') OR (POCET = 5)");
        // Lines are taken in numeric order. Sorted as text, Line10 would come before Line9 and the
        // two conditions would change places.
        QTest::newRow("ten lines in number order")
            << QStringLiteral("Line0 { SpojkaSQL = \"OR\" Line10 { %2 } Line9 { %1 } }").arg(a, b) << lite
            << QStringLiteral("(JMENO = 'x') OR (POCET = 5)");
        // SpojkaSQL may hold the caption instead of the SQL word. These three rows expect the same
        // joining as AND, OR and AND NOT.
        QTest::newRow("legacy each") << top(list(QStringLiteral("každá"), { a, b })) << lite
                                     << QStringLiteral("(JMENO = 'x') AND (POCET = 5)");
        QTest::newRow("legacy any") << top(list(QStringLiteral("alespoň jedna"), { a, b })) << lite
                                    << QStringLiteral("(JMENO = 'x') OR (POCET = 5)");
        QTest::newRow("legacy none") << top(list(QStringLiteral("žádná"), { a, b })) << lite
                                     << QStringLiteral("NOT(JMENO = 'x') AND NOT (POCET = 5)");
        // No parameters are passed in this test, so :MIN stays in the text. The written condition
        // is bracketed and joined like any other.
        QTest::newRow("own condition as written") << top(
            list(QStringLiteral("AND"), { QStringLiteral("IsOwnCondition = true OwnCondition = \"POCET > :MIN\""), b }))
                                                  << lite << QStringLiteral("(POCET > :MIN) AND (POCET = 5)");
        // An empty nested list must leave no dangling AND or empty brackets behind.
        QTest::newRow("empty nested list adds nothing")
            << top(list(QStringLiteral("AND"), { a, QStringLiteral("SpojkaSQL = \"OR\"") })) << lite
            << QStringLiteral("(JMENO = 'x')");
        // With nothing to filter the result is an empty string, which Fixture::query takes as a
        // request for no WHERE at all.
        QTest::newRow("empty top list") << top(QStringLiteral("SpojkaSQL = \"AND\"")) << lite << QString();
        QTest::newRow("no filter") << QString() << lite << QString();
        // When the container holds both forms, the list in Line0 is used and SimpleFilter is
        // ignored.
        QTest::newRow("both forms: complex")
            << top(list(QStringLiteral("AND"), { b })) + QStringLiteral(" SimpleFilter { JMENO { TypPodminky = 1 } }")
            << lite << QStringLiteral("(POCET = 5)");
    }
    void whereText()
    {
        QFETCH(QString, container);
        QFETCH(int, engine);
        QFETCH(QString, expected);
        QCOMPARE(sqlOf(container, TConnectedDatabaseType(engine)), expected);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("fragment");
        // Each bad line is the sole condition of a list joined by AND, so the error can come from
        // nothing else.
        auto one = [](const QString& line) { return top(list(QStringLiteral("AND"), { line })); };
        QTest::newRow("unknown caption") << one(cond("JMENO", QStringLiteral("je rovno"), QStringLiteral("x")))
                                         << QStringLiteral("\"je rovno\"");
        QTest::newRow("caption in other case")
            << one(cond("JMENO", QStringLiteral("OBSAHUJE"), QStringLiteral("x"))) << QStringLiteral("\"OBSAHUJE\"");
        QTest::newRow("number not numeric")
            << one(cond("POCET", QStringLiteral("="), QStringLiteral("abc"))) << QStringLiteral("\"abc\"");
        // A numeric operand is written without quotes, so it has to be a number as a whole;
        // starting with 5 is not enough.
        QTest::newRow("number with SQL") << one(cond("POCET", QStringLiteral("="), QStringLiteral("5 OR 1=1")))
                                         << QStringLiteral("není číslo");
        // A blank operand is accepted for the emptiness and today operators, but a comparison with
        // a number needs a value.
        QTest::newRow("number blank") << one(cond("POCET", QStringLiteral(">"), QStringLiteral(" ")))
                                      << QStringLiteral("není číslo");
        QTest::newRow("date not a date") << one(cond("NASTUP", QStringLiteral("="), QStringLiteral("zítra")))
                                         << QStringLiteral("\"zítra\"");
        QTest::newRow("time not a time") << one(cond("PRICHOD", QStringLiteral("="), QStringLiteral("8:x")))
                                         << QStringLiteral("\"8:x\"");
        QTest::newRow("boolean not a truth")
            << one(cond("AKTIVNI", QStringLiteral("="), QStringLiteral("ano"))) << QStringLiteral("\"ano\"");
        // Two conditions are given so that the conjunction is really needed between them. An
        // unknown one must be refused, not copied into the SQL.
        QTest::newRow("conjunction with SQL") << top(list(QStringLiteral("OR 1=1 OR"),
            { cond("POCET", QStringLiteral("="), QStringLiteral("1")),
                cond("POCET", QStringLiteral("="), QStringLiteral("2")) }))
                                              << QStringLiteral("\"OR 1=1 OR\"");
        QTest::newRow("missing field") << one(cond("NENI", QStringLiteral("="), QStringLiteral("1")))
                                       << QStringLiteral("NENI");
    }
    void failures()
    {
        QFETCH(QString, container);
        QFETCH(QString, fragment);
        try {
            sqlOf(container);
            QFAIL("no error");
        } catch (const Exception& e) {
            // The fragment is the offending value or part of the wording, so an error raised for
            // some other reason does not pass.
            QVERIFY2(e.Message().contains(fragment), qPrintable(e.Message()));
        }
    }

    void ownConditionParameters()
    {
        TGContainerPtr params = TGConfigurationContainer::Create();
        params->setInteger(QStringLiteral("MIN"), 4, true);
        params->setString(QStringLiteral("JMENO"), QStringLiteral("O'Neil"), true);
        const QString own = top(list(QStringLiteral("AND"),
            { QStringLiteral("IsOwnCondition = true OwnCondition = \"(POCET > :MIN) OR (JMENO = :JMENO)\"") }));
        // The number is put in bare and the string as a quoted literal with its apostrophe
        // doubled. The outer brackets are added around the whole condition, which keeps its inner
        // OR together.
        QCOMPARE(sqlOf(own, cdtSQLite, params.get()), QStringLiteral("((POCET > 4) OR (JMENO = 'O''Neil'))"));
        const QString lacking = top(
            list(QStringLiteral("AND"), { QStringLiteral("IsOwnCondition = true OwnCondition = \"POCET < :MAX\"") }));
        // Once there are parameters, a name missing among them is an error: MAX is neither MIN nor
        // JMENO.
        QVERIFY_THROWS_EXCEPTION(Exception, sqlOf(lacking, cdtSQLite, params.get()));
        // Without parameters the text stays as written.
        TGContainerPtr none = TGConfigurationContainer::Create();
        QCOMPARE(sqlOf(lacking, cdtSQLite, none.get()), QStringLiteral("(POCET < :MAX)"));
    }

    void simpleText_data()
    {
        QTest::addColumn<QString>("simple");
        QTest::addColumn<QString>("expected");
        // For a string an empty text counts as no value as well as NULL; for a number just NULL
        // does. The names carry FLTT here although initTestCase cleared the field origins.
        QTest::newRow("no value, string") << QStringLiteral("JMENO { TypPodminky = 1 }")
                                          << QStringLiteral("((FLTT.JMENO='') OR (FLTT.JMENO IS NULL))");
        QTest::newRow("no value, number")
            << QStringLiteral("POCET { TypPodminky = 1 }") << QStringLiteral("((FLTT.POCET IS NULL))");
        QTest::newRow("any value, string") << QStringLiteral("JMENO { TypPodminky = 2 }")
                                           << QStringLiteral("(NOT((FLTT.JMENO='') OR (FLTT.JMENO IS NULL)))");
        QTest::newRow("any value, number")
            << QStringLiteral("POCET { TypPodminky = 2 }") << QStringLiteral("(NOT(FLTT.POCET IS NULL))");
        QTest::newRow("two fields") << QStringLiteral("JMENO { TypPodminky = 2 } POCET { TypPodminky = 1 }")
                                    << QStringLiteral("(NOT((FLTT.JMENO='') OR (FLTT.JMENO IS NULL))) AND "
                                                      "((FLTT.POCET IS NULL))");
        // Both ends belong to the range, so 5..7 accepts 5 and 7 themselves.
        QTest::newRow("range") << QStringLiteral("POCET { TypPodminky = 3 RozsahHodnotVycet = \"5..7\" }")
                               << QStringLiteral("((((FLTT.POCET >= 5) and (FLTT.POCET <= 7))))");
        // A range without its text and a field of type 0 restrict nothing, so the result is empty,
        // not a condition that fails for every row.
        QTest::newRow("empty range") << QStringLiteral("POCET { TypPodminky = 3 } JMENO { TypPodminky = 0 }")
                                     << QString();
        // The first field drops out, and the second must then start the text without a leading
        // AND.
        QTest::newRow("empty range text")
            << QStringLiteral("POCET { TypPodminky = 3 RozsahHodnotVycet = \"\" } JMENO { TypPodminky = 1 }")
            << QStringLiteral("((FLTT.JMENO='') OR (FLTT.JMENO IS NULL))");
    }
    void simpleText()
    {
        QFETCH(QString, simple);
        QFETCH(QString, expected);
        QCOMPARE(sqlOf(QStringLiteral("SimpleFilter { ") + simple + QStringLiteral(" }")), expected);
    }

    void simpleFailures()
    {
        // The lower bound is valid and the upper is not, so the whole range is refused instead of
        // being cut down to a single limit.
        QVERIFY_THROWS_EXCEPTION(TSecurityException,
            sqlOf(QStringLiteral("SimpleFilter { POCET { TypPodminky = 3 RozsahHodnotVycet = \"5..x\" } }")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, sqlOf(QStringLiteral("SimpleFilter { NENI { TypPodminky = 1 } }")));
    }

    // The texts run on both engines and find the rows they should.
    void rows_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QList<int>>("ids");
        // The IDs follow from the rows of createTable. For "two fields", JMENO is filled in rows 1
        // and 2 and POCET lies in 5..7 in rows 1 and 3, which leaves 1. For "none of", the NULL
        // test removes rows 2 and 4 and the empty name removes row 3, which again leaves 1.
        const QList<std::tuple<const char*, QString, QList<int>>> cases = {
            { "no value, string", QStringLiteral("SimpleFilter { JMENO { TypPodminky = 1 } }"), { 3, 4 } },
            { "no value, number", QStringLiteral("SimpleFilter { POCET { TypPodminky = 1 } }"), { 2, 4 } },
            { "two fields",
                QStringLiteral("SimpleFilter { JMENO { TypPodminky = 2 } POCET { TypPodminky = 3 "
                               "RozsahHodnotVycet = \"5..7\" } }"),
                { 1 } },
            { "true",
                top(list(QStringLiteral("AND"), { cond("AKTIVNI", QStringLiteral("="), QStringLiteral("True")) })),
                { 1, 2 } },
            { "false",
                top(list(QStringLiteral("AND"), { cond("AKTIVNI", QStringLiteral("="), QStringLiteral("False")) })),
                { 3 } },
            { "time",
                top(list(QStringLiteral("AND"), { cond("PRICHOD", QStringLiteral("="), QStringLiteral("8:30")) })),
                { 1, 4 } },
            { "time before",
                top(list(QStringLiteral("AND"), { cond("PRICHOD", QStringLiteral("<"), QStringLiteral("8:45")) })),
                { 1, 4 } },
            { "today",
                top(list(
                    QStringLiteral("AND"), { cond("NASTUP", QStringLiteral("= dnešní datum"), QStringLiteral(" ")) })),
                { 1 } },
            { "after today",
                top(list(
                    QStringLiteral("AND"), { cond("NASTUP", QStringLiteral("> dnešní datum"), QStringLiteral(" ")) })),
                { 2 } },
            { "contains apostrophe",
                top(list(QStringLiteral("AND"), { cond("JMENO", QStringLiteral("obsahuje"), QStringLiteral("t's")) })),
                { 2 } },
            { "none of",
                top(list(QStringLiteral("AND NOT"),
                    { cond("POCET", QStringLiteral("je prázdné"), QStringLiteral(" ")),
                        cond("JMENO", QStringLiteral("="), QStringLiteral("")) })),
                { 1 } },
        };
        // Every case is repeated for each engine, with the engine's name in front to keep the row
        // names distinct.
        for (const QString& engine : testdb::EngineConnections::names())
            for (const auto& [name, text, expected] : cases)
                QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromUtf8(name)))
                    << engine << text << expected;
    }
    void rows()
    {
        QFETCH(QString, container);
        QFETCH(QList<int>, ids);
        ROW_CONNECTION(engines, c);
        const TConnectedDatabaseType db = GetConnectedDatabaseType(*c);
        // Has to match the connection of this row before the condition is built, since an earlier
        // row may have left the other engine selected.
        Fixture::useEngine(db);
        std::unique_ptr<TADOQuery> q = Fixture::query(c);
        TGContainerPtr f = filter(container);
        // This overload gets no context, and the field origins are left as the query opened them,
        // unlike in the text tests.
        const QString where = TEditFilterForm::LoadToSQLExpr(q.get(), f.get(), nullptr);
        // An empty condition would make the next query return the whole table, so a failed
        // conversion is caught here first.
        QVERIFY(!where.isEmpty());
        std::unique_ptr<TADOQuery> filtered = Fixture::query(c, where);
        QCOMPARE(Fixture::ids(*filtered), ids);
    }
};

// The test class is declared in a .cpp file, so its moc file has to be included after it;
// otherwise the meta-object that lists the test slots would not be linked.
QTEST_MAIN(TestFilterSQL)
#include "tst_filtersql.moc"
