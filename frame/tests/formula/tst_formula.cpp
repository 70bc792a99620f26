/*
 * Checks the formula evaluator from the outside: a formula goes in as text through setFormula,
 * which parses it, and one of the evaluation calls then returns a value or throws. Data-driven
 * tests get a row from the matching _data function, build a fresh evaluator, add variables or a
 * database connection first, and only then set the formula. The remaining tests follow one
 * evaluator through several steps, to pin down what survives a failed parse, a removed variable or
 * a move to another record. The SQL tests run blocks embedded in formulas against a small SQLite
 * database and also compare the exact statement text sent to it.
 */
#include "FormulaTestUtil.h"

#include "foundation/RegionalSettings.h"
#include "platform/data/DataSet.h"

#include <QTest>

namespace {

// Common tail of the messages about an unknown variable. It starts with a bare carriage return and
// is appended straight after the name, so the expected text is built as prefix, name, tail.
const QString kNoSuch = QStringLiteral("\rtaková proměnná v seznamu proměnných neexistuje!");

// x = 4, y = 2, z = 1, X = 1, Y = 1, n = Null, s = "abc", d = 31.1.2024,
// sun = Sunday 7.1.2024 10:30, t = true.
void addStandardVariables(TExpressionEvaluator& ev)
{
    ev.addVariable(QStringLiteral("x"), QString(), 4);
    ev.addVariable(QStringLiteral("y"), QString(), 2);
    ev.addVariable(QStringLiteral("z"), QString(), 1);
    // The digit in X1 and Y1 matters: names are matched without regard to case and the first match
    // wins, so a variable called X would stay hidden behind x.
    ev.addVariable(QStringLiteral("X1"), QString(), 1);
    ev.addVariable(QStringLiteral("Y1"), QString(), 1);
    // An invalid QVariant is how a variable gets the Null value.
    ev.addVariable(QStringLiteral("n"), QString(), QVariant());
    ev.addVariable(QStringLiteral("s"), QString(), QStringLiteral("abc"));
    // Midnight keeps d a whole day number, so rows such as d + 1 can be compared with a plain
    // date.
    ev.addVariable(QStringLiteral("d"), QString(), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    ev.addVariable(QStringLiteral("sun"), QString(), QDateTime(QDate(2024, 1, 7), QTime(10, 30)));
    ev.addVariable(QStringLiteral("t"), QString(), true);
}

// Turns the kind into a word so that a failed comparison prints "float" against "int" instead of
// two bare numbers. The words must match those in the kind column of values_data.
QString kindOf(const TEvaluatorValue& v)
{
    switch (v.kind) {
    case TEvaluatorValue::Null: return QStringLiteral("null");
    case TEvaluatorValue::Boolean: return QStringLiteral("bool");
    case TEvaluatorValue::Integer: return QStringLiteral("int");
    case TEvaluatorValue::Float: return QStringLiteral("float");
    case TEvaluatorValue::DateTime: return QStringLiteral("date");
    case TEvaluatorValue::String: return QStringLiteral("text");
    default: return QStringLiteral("other");
    }
}

// Builds an expected date in the evaluator's own representation; values() later reads it back from
// the QVariant as a number and compares it with v.d.
TDateTime dt(int y, int m, int d, int h = 0, int mi = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, mi));
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot named like a test plus _data first to
// fill its table. A test without such a slot runs once.
class TestFormula : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void values_data();
    void values();
    void parseErrors_data();
    void parseErrors();
    void evaluationErrors_data();
    void evaluationErrors();
    void resultAsNumber_data();
    void resultAsNumber();
    void resultAsBoolean_data();
    void resultAsBoolean();
    void formulaState();
    void variables();
    void removedVariableDropsFormula();
    void datasetMovingBetweenRecords();
    void deepFormulasAreRefused();
    void sqlBlocks_data();
    void sqlBlocks();
    void sqlBlockErrors_data();
    void sqlBlockErrors();
    void sqlStatementRefused_data();
    void sqlStatementRefused();
    void sqlParameters();
    void sqlWithoutConnection();
    void sqlConnectionLiterals();
    void sqlConnectionRefusesWrites();
    void dataLayerRecords();
};

// Each row gives a formula, the kind its result must have and the value. The kind is checked on
// its own, because 7 and 7.0 would otherwise pass for one another.
void TestFormula::values_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("kind"); // "num" takes a whole or floating-point number
    QTest::addColumn<QVariant>("expected");

    // The formula is read as UTF-8 so that a row may hold letters outside ASCII; the kind words
    // are plain ASCII.
    auto row = [](const char* name, const char* formula, const char* kind, const QVariant& v) {
        QTest::newRow(name) << QString::fromUtf8(formula) << QString::fromLatin1(kind) << v;
    };
    row("precedence", "1+2*3", "int", 7);
    row("unary minus first", "-2*3", "int", -6);
    row("unary minus after operator", "2*-3", "int", -6);
    row("division is floating", "7/2", "float", 3.5);
    row("decimal comma and dot", "1,5 + 1.5", "float", 3.0);
    // A dot with no digit after it does not make the number floating, so "2." stays a whole
    // number.
    row("number with bare dot", "2.", "int", 2);
    row("minus minus", "5 - -2", "int", 7);
    row("plus sign", "+3", "int", 3);
    // The closing bracket need not be of the same shape as the opening one: {1+2] gives 3, times 3
    // is 9.
    row("any brackets match", "{1+2]*3", "int", 9);
    row("max", "max(1;5;3)", "int", 5);
    row("min", "min(3;1;2)", "int", 1);
    row("suma", "suma(1;2;3)", "int", 6);
    row("sum", "sum(1;2)", "int", 3);
    row("soucin", "soucin(2;3;4)", "int", 24);
    // Arguments are separated by semicolons. The comma belongs to the number, so max gets the
    // single argument 1.2 and returns it.
    row("comma in max is a decimal", "max(1,2)", "float", 1.2);
    row("prumer", "prumer(2;4)", "float", 3.0);
    row("average nested", "prumer(suma(1;2);3)", "float", 3.0);
    row("average of one", "average(5)", "float", 5.0);
    // int rounds down, so -2.5 becomes -3, while trunc below cuts toward zero and gives -2. Both
    // return a floating number.
    row("int down", "int(-2.5)", "float", -3.0);
    row("celacast without brackets", "celacast 2.7", "float", 2.0);
    row("trunc toward zero", "trunc(-2.5)", "float", -2.0);
    row("useknout", "useknout(2.9)", "float", 2.0);
    row("frac keeps sign", "frac(-2.5)", "float", -0.5);
    row("desetinnacast", "desetinnacast(3.25)", "float", 0.25);
    row("round to digits", "round(2.345;2)", "float", 2.35);
    row("round to whole", "round(2.345)", "float", 2.0);
    // A half goes up to 3; rounding to the nearest even number would give 2.
    row("round half up", "round(2.5)", "float", 3.0);
    row("round without brackets", "round 2.6", "float", 3.0);
    // A negative digit count rounds to the left of the decimal point: with -2 the step is 100, so
    // 1234 becomes 1200.
    row("round to hundreds", "zaokrouhlit(1234;-2)", "float", 1200.0);
    // The sign of the second argument picks the direction and the third is the step: 2.4 goes up
    // to 3 with step 1, and in the next row 2.6 goes down to 2.5 with step 0.5.
    row("fltroundtoincrement up", "fltroundtoincrement(2.4; 1; 1)", "float", 3.0);
    row("fltroundtoincrement down half", "fltroundtoincrement(2.6; -1; 0,5)", "float", 2.5);
    row("if on variable", "kdyz(x>0;1;2)", "int", 1);
    row("if false", "if(x<0;1;2)", "int", 2);
    row("if number as condition", "kdyz(0; 1; 2)", "int", 2);
    // A text condition is converted, not tested for being empty: 'True' and '2' both count as
    // true, and a text that cannot be converted raises an error, as evaluationErrors shows.
    row("if text True as condition", "kdyz('True'; 1; 2)", "int", 1);
    row("if text number as condition", "kdyz('2'; 1; 2)", "int", 1);
    row("if with texts", "kdyz(1=2 nebo 1=1; 'y'; 'n')", "text", QStringLiteral("y"));
    row("and of comparisons", "X1=1 a Y1=1", "bool", true);
    row("and false", "X1=1 and Y1=2", "bool", false);
    row("or", "X1=2 or Y1=1", "bool", true);
    row("not of comparison", "ne 1 = 2", "bool", true);
    // On a whole number the operator flips the bits, so not 1 is -2; on a truth value it negates.
    // The choice falls at evaluation, since the parser takes both X1 and t for numbers.
    row("not of whole number", "not X1", "int", -2);
    row("not of truth variable", "not t", "bool", false);
    row("and as function", "a(1=1; 2=2; 1=2)", "bool", false);
    row("or as function", "nebo(1=2; 2=2)", "bool", true);
    row("and of one argument", "and(1=1)", "bool", true);
    row("texts concatenated", "'a' + 'b'", "text", QStringLiteral("ab"));
    // The text is converted to a number when the other side is one, so this adds up to 6 and does
    // not join into "51". The row leaves open whether the result is whole or floating.
    row("text meets number", "'5' + 1", "num", 6);
    row("text with decimal comma meets number", "'1,5' + 1", "num", 2.5);
    row("text equals number", "'2' = 2", "bool", true);
    // Lower-case letters have higher codes than upper-case ones, so 'a' is not less than 'B'. A
    // comparison ignoring case would give true.
    row("texts compared case-sensitively", "'a' < 'B'", "bool", false);
    row("texts compared", "'abc' = s", "bool", true);
    // In comparisons Null equals zero, the empty text and another Null. It follows that null <>
    // null and null < null are false, while null <= null is true through the equality.
    row("null equals zero", "null = 0", "bool", true);
    row("null equals empty text", "null = ''", "bool", true);
    row("null equals null", "null = null", "bool", true);
    row("null less than null", "null < null", "bool", false);
    row("null not equal null", "null <> null", "bool", false);
    row("null at most null", "null <= null", "bool", true);
    // A variable holding Null passes the parser as a number and then counts as 0 in a sum or a
    // product. The literal null in the same place is a parse error, see "null plus number".
    row("null variable plus one", "n + 1", "int", 1);
    row("null variable times two", "n * 2", "int", 0);
    // Negation keeps Null as it is instead of turning it into 0.
    row("null variable minus", "-n", "null", QVariant());
    row("null variable concatenated", "n + 'x'", "text", QStringLiteral("x"));
    row("max of nulls", "max(n; n)", "null", QVariant());
    // On a tie max returns its right-hand argument, which shows here only in the kind: the whole 2
    // on the left would give "int".
    row("max tie gives right", "max(2; 2.0)", "float", 2.0);
    // Inside a text its own quote is written twice, while the other kind of quote needs no
    // doubling.
    row("doubled apostrophe", "'It''s'", "text", QStringLiteral("It's"));
    row("apostrophe in double quotes", "\"a'b\"", "text", QStringLiteral("a'b"));
    row("doubled double quote", "\"a\"\"b\"", "text", QStringLiteral("a\"b"));
    row("line break in text", "'a\nb'", "text", QStringLiteral("a\nb"));
    // The blank in "1 ,2" is essential: it ends the number, so the comma separates two labels.
    // Written "1,2" it would be the one label 1.2, as the rows on the decimal comma show. Here x
    // is 4 and falls into 3..5.
    row("case range", "case x of (1 ,2: 'low'; 3..5: 'mid')", "text", QStringLiteral("mid"));
    row("case first label", "case z of (1 ,2: 'low'; 3..5: 'mid')", "text", QStringLiteral("low"));
    row("case second label", "case y of (1 ,2: 'low'; 3..5: 'mid')", "text", QStringLiteral("low"));
    row("case range bounds included", "case 5 of (3..5: 'mid')", "text", QStringLiteral("mid"));
    // With no branch matching the result is Null and not an error: x+5 is 9, outside both
    // branches.
    row("case no match", "case x+5 of (1 ,2: 'low'; 3..5: 'mid')", "null", QVariant());
    row("case comma is a decimal", "case 1.2 of (1,2: 'a')", "text", QStringLiteral("a"));
    row("case comma label is not 1", "case 1 of (1,2: 'a')", "null", QVariant());
    row("case on text", "case s of ('x': 1; 'abc': 2)", "int", 2);
    // A Null selector matches no label, not even 0, although null = 0 is true as a comparison.
    row("case null selector", "case n of (0: 1)", "null", QVariant());
    // Branches are tried in the order written: 3 lies in 1..5, so the exact label 3 after it is
    // never reached.
    row("case first matching branch", "case 3 of (1..5: 'a'; 3: 'b')", "text", QStringLiteral("a"));
    // Days of the week run from Sunday as 1 to Saturday as 7. The next row steps one day back from
    // the Sunday to get 7.
    row("dayofweek Sunday", "dayofweek(sun)", "int", 1);
    row("denvtydnu Saturday", "denvtydnu(incday(sun; -1))", "int", 7);
    row("dayofweek Monday", "dayofweek(incday(sun; 1))", "int", 2);
    row("dayof", "den(d)", "int", 31);
    row("monthof", "mesic(d)", "int", 1);
    row("yearof", "rok(d)", "int", 2024);
    // A plain number serves as a date by counting days from 30 December 1899, so 2 is 1 January
    // 1900.
    row("yearof day count", "yearof(2)", "int", 1900);
    // A day that the target month lacks is cut to its last day: 31 January plus one month is 29
    // February in the leap year 2024.
    row("incmonth to shorter month", "incmonth(d; 1)", "date", dt(2024, 2, 29));
    row("incmonth keeps time", "incmonth(sun; 1)", "date", dt(2024, 2, 7, 10, 30));
    row("incday", "incday(d; 1)", "date", dt(2024, 2, 1));
    // The inner call gives 29 February 2024; a year later that day does not exist, so the result
    // is 28 February 2025.
    row("incyear from leap day", "incyear(incmonth(d; 1); 1)", "date", dt(2025, 2, 28));
    row("date plus days", "d + 1", "date", dt(2024, 2, 1));
    row("date difference", "incday(d; 3) - d", "num", 3);
    row("date compared", "d < sun", "bool", false);
    row("comment line", "// comment\r\n 1+1", "int", 2);
    row("comment at end", "1 // trailing", "int", 1);
    row("slash is division", "6/3", "float", 2.0);
    row("keywords in any case", "KDYZ(1=1; MAX(1;2); 0)", "int", 2);
    // The left operand is the largest signed 64-bit number. Adding 1 must move to floating point
    // and not wrap round to a negative value.
    row("whole number overflow becomes floating", "9223372036854775807 + 1", "float", 9223372036854775808.0);
    // Twenty digits do not fit in 64 bits, so the constant itself is read as a floating number.
    row("long number constant", "99999999999999999999", "float", 1e20);
}

void TestFormula::values()
{
    QFETCH(QString, formula);
    QFETCH(QString, kind);
    QFETCH(QVariant, expected);
    TExpressionEvaluator ev;
    addStandardVariables(ev);
    TEvaluatorValue v;
    // An exception is caught here so that the failed row reports the evaluator's own message.
    try {
        ev.setFormula(formula);
        v = ev.Evaluate();
    } catch (const Exception& e) {
        QFAIL(qPrintable(e.Message()));
    }
    // "num" is not a word that kindOf returns, so such rows need this separate check before the
    // switch.
    if (kind == QLatin1String("num"))
        QVERIFY2(v.isNumeric(), qPrintable(kindOf(v)));
    else
        QCOMPARE(kindOf(v), kind);
    // Branches on the kind that came out, not on the column, so a "num" row is compared correctly
    // whether its result is whole or floating.
    switch (v.kind) {
    case TEvaluatorValue::Null: break;
    case TEvaluatorValue::Boolean: QCOMPARE(v.b, expected.toBool()); break;
    case TEvaluatorValue::Integer: QCOMPARE(v.i, expected.toLongLong()); break;
    case TEvaluatorValue::Float:
    // The tolerance is absolute: for a date 1e-9 of a day is under a tenth of a millisecond, but
    // near 1e20 neighbouring doubles lie thousands apart, so there the value must match exactly.
    // Seventeen digits in the message are enough to tell two doubles apart.
    case TEvaluatorValue::DateTime: QVERIFY2(std::abs(v.d - expected.toDouble()) < 1e-9, qPrintable(QString::number(v.d, 'g', 17))); break;
    case TEvaluatorValue::String: QCOMPARE(v.s, expected.toString()); break;
    default: QFAIL("unexpected kind");
    }
}

// The position counts characters from 1 and marks the last character of the token the parser had
// reached. In "X1 and Y1" the word "and" fills places 4 to 6, so 6 is reported. When the formula
// simply ends, the position is one past its length: "1 +" gives 4.
void TestFormula::parseErrors_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("position"); // -1: a plain error, not of the formula class

    auto row = [](const char* name, const QString& formula, const QString& message, int position) {
        QTest::newRow(name) << formula << message << position;
    };
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    // The types can be compared only after the second result has been read, so the position is
    // that of the closing bracket, character 15.
    row("if results of different types", u("kdyz(1=1;'a';2)"), u("Oba možné výsledky musí být stejného typu"), 15);
    row("if null and number", u("kdyz(1=1;null;2)"), u("Oba možné výsledky musí být stejného typu"), 16);
    // The parser knows no values and treats a variable as a number, so it refuses one where a
    // truth value is required, whatever the variable holds at the time.
    row("variables are numbers to the parser", u("X1 and Y1"), u("Výraz musí mít pravdivostní hodnotu"), 6);
    row("or of numbers", u("1=1 nebo 2"), u("Výraz musí mít pravdivostní hodnotu"), 8);
    row("text times number", u("'a' * 2"), u("Výraz musí mít číselnou hodnotu"), 5);
    row("null plus number", u("null + 1"), u("Výraz musí mít číselnou hodnotu"), 6);
    row("truth value plus number", u("(1=1) + 1"), u("Výraz musí mít číselnou hodnotu"), 7);
    row("truth value compared", u("(1=1) < 2"), u("Výraz musí mít číselnou hodnotu"), 7);
    row("minus text", u("-'a'"), u("Výraz musí mít číselnou hodnotu"), 1);
    // The text is refused once the token after it has been read, hence position 8, the semicolon,
    // and not the text itself.
    row("text in max", u("max('a'; 1)"), u("Výraz musí mít číselnou hodnotu"), 8);
    row("number in and function", u("a(1; 2=2)"), u("Výraz musí mít pravdivostní hodnotu"), 4);
    row("text to round", u("round(1; 'a')"), u("Výraz musí mít číselnou hodnotu"), 13);
    row("unterminated text", u("'abc"), u("Neukončený řetězec"), 5);
    row("unterminated double-quoted text", u("1 + \"ab''"), u("Neukončený řetězec"), 10);
    row("comparisons do not chain", u("x < y < z"), u("Očekává se konec vzorce"), 7);
    row("two numbers", u("1 2"), u("Očekává se konec vzorce"), 3);
    row("equal chain", u("1 = 1 = 1"), u("Očekává se konec vzorce"), 7);
    // Positions of unexpected characters count characters and not UTF-8 bytes: a letter with
    // diacritics after "1 + " is still at 5.
    row("letter with diacritics", u("ČÁST"), u("Neočekávaný znak ve výrazu"), 1);
    row("letter with diacritics later", u("1 + ČÁST"), u("Neočekávaný znak ve výrazu"), 5);
    row("exclamation mark", u("1 ! 2"), u("Neočekávaný znak ve výrazu"), 3);
    row("lone dot", u("1 . 2"), u("Neočekávaný znak ve výrazu"), 3);
    // A failed lookup carries position 0, and the message shows the name in lower case even though
    // the formula has Foo.
    row("unknown variable", u("1 + Foo"), u("Chyba hledání proměnné:foo") + kNoSuch, 0);
    row("variable named like a function", u("den"), u("Očekává se levá závorka"), 4);
    row("blanks only", u("   "), u("Očekává se číslo nebo proměnná"), 4);
    row("comment only", u("// only comment"), u("Očekává se číslo nebo proměnná"), 16);
    row("missing operand", u("1 +"), u("Očekává se číslo nebo proměnná"), 4);
    // The negation word is accepted at the start of a condition but not as an operand of a sum.
    // Its last letter is character 6.
    row("not inside a sum", u("1 + ne 1"), u("Očekává se číslo nebo proměnná"), 6);
    row("missing right bracket", u("(1+2"), u("Očekává se pravá závorka"), 5);
    row("missing right bracket in list", u("max(1;2"), u("Očekává se pravá závorka"), 8);
    row("missing semicolon", u("kdyz(1=1 1; 2)"), u("Očekává se středník"), 10);
    row("missing left bracket", u("kdyz 1"), u("Očekává se levá závorka"), 6);
    row("too many arguments", u("dayofweek(1; 2)"), u("Očekává se pravá závorka"), 12);
    row("too few arguments", u("incday(d)"), u("Očekává se středník"), 9);
    row("missing of", u("case x (1: 2)"), u("Očekává se \"of\""), 8);
    row("missing colon", u("case x of (1 2)"), u("Očekává se dvojetčka"), 14);
    // A semicolon in case promises another branch, so the parser looks for a label and meets the
    // closing bracket at 17.
    row("case trailing semicolon", u("case x of (1: 2;)"), u("Očekává se číslo nebo proměnná"), 17);
    row("unterminated sql", u("sql select 1"), u("Neukončený SQL výraz"), 13);
    // The refusal of the statement is thrown as a plain Exception, which has no position; -1 tells
    // the test to expect that class.
    row("sql not a select", u("sql update T set a=1 sqlend"), u("Je zadán nesprávný SQL výraz - výraz musí začínat SELECT"), -1);
}

void TestFormula::parseErrors()
{
    QFETCH(QString, formula);
    QFETCH(QString, message);
    QFETCH(int, position);
    TExpressionEvaluator ev;
    addStandardVariables(ev);
    try {
        ev.setFormula(formula);
        QFAIL("no error");
    } catch (const TEvaluatorException& e) {
        QVERIFY2(position >= 0, "a formula error where a plain one is due");
        QCOMPARE(e.Message(), message);
        QCOMPARE(e.position, position);
    } catch (const Exception& e) {
        // The exact class name is compared, so some other exception derived from Exception does
        // not pass as the plain one.
        QCOMPARE(QString::fromLatin1(e.ClassName()), QStringLiteral("Exception"));
        QCOMPARE(position, -1);
        QCOMPARE(e.Message(), message);
    }
    // After a failed parse the evaluator must hold no formula at all, not a half-built one.
    QVERIFY(!ev.hasFormula());
}

// These formulas get through the parser, mostly because a variable counts as a number there, and
// fail only once the real value is known.
void TestFormula::evaluationErrors_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("message"); // empty: the text is the platform's

    QTest::newRow("text that is no number") << "s + 1" << "EConvertError" << QString();
    QTest::newRow("division by zero") << "1/0" << "EEvaluatorZeroDivide" << QString();
    // As a condition inside a formula Null is an error, whereas EvaluateAsBoolean turns a Null
    // result into false.
    QTest::newRow("null as condition") << "kdyz(n; 1; 2)" << "EConvertError" << QString();
    QTest::newRow("text as condition") << "kdyz(s; 1; 2)" << "EConvertError" << QString();
    QTest::newRow("null as day count") << "dayof(n)" << "EConvertError" << QString();
    QTest::newRow("text into int") << "int s" << "EConvertError" << QString();
}

void TestFormula::evaluationErrors()
{
    QFETCH(QString, formula);
    QFETCH(QString, className);
    QFETCH(QString, message);
    TExpressionEvaluator ev;
    addStandardVariables(ev);
    // Stands outside the try block so that a parse error cannot be mistaken for the evaluation
    // error the row expects.
    ev.setFormula(formula);
    try {
        (void)ev.Evaluate();
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(QString::fromLatin1(e.ClassName()), className);
        QVERIFY(!e.Message().isEmpty());
        // An empty message column means that only the class is fixed and the text merely has to be
        // non-empty.
        if (!message.isEmpty())
            QCOMPARE(e.Message(), message);
    }
    QVERIFY(ev.hasFormula()); // a failed evaluation keeps the formula
}

void TestFormula::resultAsNumber_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    QTest::newRow("whole") << "2+3" << true << 5.0;
    QTest::newRow("floating") << "7/2" << true << 3.5;
    // As a number true is -1 and not 1. In the text of an SQL statement it is written as 1, see
    // sqlConnectionLiterals.
    QTest::newRow("true is -1") << "1=1" << true << -1.0;
    QTest::newRow("false is 0") << "1=2" << true << 0.0;
    QTest::newRow("text") << "'x'" << false << 0.0;
    QTest::newRow("null") << "n" << false << 0.0;
    // Going through incday gives a result of the date kind, which is not accepted as a number
    // although dates take part in arithmetic.
    QTest::newRow("date") << "incday(d; 0)" << false << 0.0;
}

void TestFormula::resultAsNumber()
{
    QFETCH(QString, formula);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    TExpressionEvaluator ev;
    addStandardVariables(ev);
    ev.setFormula(formula);
    try {
        QCOMPARE(ev.getResultOfFormula(), expected);
        // Catches a row that should have been refused: its expected value is 0.0, so a wrongly
        // returned 0 would get past the comparison above.
        QVERIFY(ok);
    } catch (const TEvaluatorException& e) {
        QVERIFY(!ok);
        QCOMPARE(e.Message(), QStringLiteral("Výraz nemá číselnou hodnotu"));
        QCOMPARE(e.position, 0);
    }
}

void TestFormula::resultAsBoolean_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("expected");
    QTest::newRow("text") << "'x'" << true;
    QTest::newRow("empty text") << "''" << false;
    // Only emptiness counts for a text here: '0' is true, because the text is not converted to a
    // number as it would be in a kdyz condition.
    QTest::newRow("text zero is not empty") << "'0'" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("fraction") << "0.5" << true;
    QTest::newRow("null variable") << "n" << false;
    QTest::newRow("date") << "d" << true;
    QTest::newRow("comparison") << "1<2" << true;
}

void TestFormula::resultAsBoolean()
{
    QFETCH(QString, formula);
    QFETCH(bool, expected);
    TExpressionEvaluator ev;
    addStandardVariables(ev);
    ev.setFormula(formula);
    QCOMPARE(ev.EvaluateAsBoolean(), expected);
}

// Follows one evaluator through the states of having no formula, a good one, an empty one set over
// it, a bad one and a good one again.
void TestFormula::formulaState()
{
    TExpressionEvaluator ev;
    try {
        (void)ev.EvaluateAsVariant();
        QFAIL("no error");
    } catch (const TEvaluatorException& e) {
        QCOMPARE(e.Message(), QStringLiteral("Není zadán správný vzorec"));
        QCOMPARE(e.position, 0);
    }
    ev.setFormula(QStringLiteral("1+1"));
    // Setting an empty formula is not an error and leaves the previous one in force, so the next
    // line still gets 2 from 1+1.
    ev.setFormula(QString());
    QCOMPARE(ev.EvaluateAsVariant(), QVariant(2));
    // A formula that fails to parse does drop the previous one; the evaluation that follows must
    // report that there is none and not return the old 2.
    QVERIFY_THROWS_EXCEPTION(TEvaluatorException, ev.setFormula(QStringLiteral("1+")));
    try {
        (void)ev.getResultOfFormula();
        QFAIL("no error");
    } catch (const TEvaluatorException& e) {
        QCOMPARE(e.Message(), QStringLiteral("Není zadán správný vzorec"));
    }
    ev.setFormula(QStringLiteral("kdyz(1=1; 'a'; 'b')"));
    QCOMPARE(ev.EvaluateAsVariant(), QVariant(QStringLiteral("a")));
    // Evaluation changes nothing: the same formula gives the same value again.
    QCOMPARE(ev.EvaluateAsVariant(), QVariant(QStringLiteral("a")));
}

void TestFormula::variables()
{
    TExpressionEvaluator ev;
    ev.addVariable(QStringLiteral("Castka"), QStringLiteral("Částka"), 10);
    ev.addVariable(QStringLiteral("CASTKA"), QString(), 99); // the first of equal names is found
    ev.addVariable(QStringLiteral("den"), QString(), 3);
    // Equal names are not merged: both spellings of castka stay in the list next to den.
    QCOMPARE(ev.getVariablesList()->Count(), 3);
    // The list gives names in upper case. This is the first entry, added as Castka, and not the
    // duplicate at index 1.
    QCOMPARE(ev.getVariablesList()->Strings(0), QStringLiteral("CASTKA"));
    QCOMPARE(ev.getVariable(QStringLiteral("castka"))->desc, QStringLiteral("Částka"));
    ev.setFormula(QStringLiteral("castka * 2"));
    QCOMPARE(ev.getResultOfFormula(), 20.0);
    // The new value takes effect without parsing the formula again, and its type may change too:
    // the whole 10 becomes 2.5, so the result is 5.
    ev.setValueOfVariable(QStringLiteral("Castka"), 2.5);
    QCOMPARE(ev.getResultOfFormula(), 5.0);
    QCOMPARE(ev.getValueOfVariable(QStringLiteral("castka")), QVariant(2.5));
    // The assignment reached the first of the two equal names, so the second keeps its 99.
    QCOMPARE(ev.getVariablesList()->getVariable(1)->storedValue(), QVariant(99));
    // Indexes run from 0, so with three entries 3 is the first one out of range.
    QVERIFY_THROWS_EXCEPTION(EListError, ev.getVariablesList()->getVariable(3));

    // One call that must fail on an unknown name, with the message due. The label names the call
    // in the output if nothing is thrown.
    struct Case {
        const char* what;
        std::function<void()> call;
        QString message;
    };
    // The lambdas hold a reference to ev, so they may run only while it lives. Unlike a name met
    // inside a formula, these messages keep the spelling Foo as the caller gave it.
    const std::vector<Case> cases = {
        {"get", [&] { (void)ev.getValueOfVariable(QStringLiteral("Foo")); },
         QStringLiteral("Chyba hledání proměnné:Foo") + kNoSuch},
        {"variable", [&] { (void)ev.getVariable(QStringLiteral("Foo")); },
         QStringLiteral("Chyba hledání proměnné:Foo") + kNoSuch},
        {"set", [&] { ev.setValueOfVariable(QStringLiteral("Foo"), 1); },
         QStringLiteral("Chyba při nastavení hodnoty proměnné:Foo") + kNoSuch},
        {"remove", [&] { ev.removeVariable(QStringLiteral("Foo")); },
         QStringLiteral("Chyba při rušení proměnné:Foo") + kNoSuch},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            QFAIL(c.what);
        } catch (const TEvaluatorException& e) {
            QCOMPARE(e.Message(), c.message);
            QCOMPARE(e.position, 0);
        }
    }
    // A keyword wins over a variable of the same name.
    QVERIFY_THROWS_EXCEPTION(TEvaluatorException, ev.setFormula(QStringLiteral("den + 1")));
}

// A parsed formula depends on the variables it was built with, so removing one must discard it;
// otherwise a later evaluation would work with a variable that is gone.
void TestFormula::removedVariableDropsFormula()
{
    TExpressionEvaluator ev;
    ev.addVariable(QStringLiteral("a1"), QString(), 1);
    ev.addVariable(QStringLiteral("b1"), QString(), 2);
    ev.setFormula(QStringLiteral("a1 + 1"));
    ev.addVariable(QStringLiteral("c1"), QString(), 3); // adding keeps the formula
    QCOMPARE(ev.getResultOfFormula(), 2.0);
    ev.removeVariable(QStringLiteral("a1"));
    try {
        (void)ev.getResultOfFormula();
        QFAIL("the formula survived its variable");
    } catch (const TEvaluatorException& e) {
        QCOMPARE(e.Message(), QStringLiteral("Není zadán správný vzorec"));
    }
    ev.setFormula(QStringLiteral("b1 + 1"));
    QCOMPARE(ev.getResultOfFormula(), 3.0);
    // Clearing the list directly, not through the evaluator, must discard the formula as well.
    ev.getVariablesList()->Clear();
    QVERIFY(!ev.hasFormula());
}

// Binds variables to fields, parses a formula once and then only moves the current record, as a
// caller evaluating a whole data set would.
void TestFormula::datasetMovingBetweenRecords()
{
    FakeDataSet ds;
    ds.columns = {QStringLiteral("Stav"), QStringLiteral("Castka"), QStringLiteral("Datum")};
    // The last two columns cover a missing date and a record that is Null throughout. A date built
    // with an empty QTime starts at midnight.
    ds.rows = {
        {1, 150.0, QDateTime(QDate(2024, 3, 3), QTime(12, 0))},
        {1, 50.0, QVariant()},
        {2, 500.0, QDateTime(QDate(2024, 3, 4), QTime())},
        {QVariant(), QVariant(), QVariant()},
    };
    FakeField stav(ds, 0), castka(ds, 1), datum(ds, 2);
    TExpressionEvaluator ev;
    ev.addVariable(QStringLiteral("Stav"), QString(), QVariant(), &stav);
    ev.addVariable(QStringLiteral("Castka"), QString(), QVariant(), &castka);
    ev.addVariable(QStringLiteral("Datum"), QString(), QVariant(), &datum);

    ev.setFormula(QStringLiteral("kdyz(Stav = 1 a Castka > 100; 1; 0)"));
    // Record by record: 1 and 150 satisfies both parts; 50 is not above 100; the state is 2; Null
    // is not equal to 1.
    const QList<double> expected = {1, 0, 0, 0};
    for (int r = 0; r < ds.rows.size(); ++r) {
        ds.current = r;
        QCOMPARE(ev.getResultOfFormula(), expected[r]);
    }
    // The null test keeps records without a date away from denvtydnu and gives them 0.
    ev.setFormula(QStringLiteral("kdyz(Datum = null; 0; denvtydnu(Datum))"));
    const QList<double> days = {1, 0, 2, 0}; // Sunday, none, Monday, none
    for (int r = 0; r < ds.rows.size(); ++r) {
        ds.current = r;
        QCOMPARE(ev.getResultOfFormula(), days[r]);
    }
    // The stored value of a bound variable is not what the formula reads.
    QCOMPARE(ev.getValueOfVariable(QStringLiteral("Stav")), QVariant());
    // getValue on the variable reads the bound field of the current record, while
    // getValueOfVariable above returned the stored value, still Null.
    ds.current = 0;
    QCOMPARE(ev.getVariable(QStringLiteral("Stav"))->getValue(), QVariant(1));
}

void TestFormula::deepFormulasAreRefused()
{
    TExpressionEvaluator ev;
    // Three formulas nest brackets, minus signs and negations 5000 deep. The last has no nesting
    // in its text, only 20000 additions in a row, yet must be refused too. The first lacks its
    // closing brackets, so the limit has to act before they are missed.
    const QStringList formulas = {
        QString(5000, QLatin1Char('(')) + QLatin1Char('1'),
        QString(5000, QLatin1Char('-')) + QLatin1Char('1'),
        QStringLiteral("ne ").repeated(5000) + QStringLiteral("1=1"),
        QStringLiteral("1") + QStringLiteral("+1").repeated(20000),
    };
    for (const QString& f : formulas) {
        try {
            ev.setFormula(f);
            QFAIL("a formula nested this deep was accepted");
        } catch (const TEvaluatorException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Výraz je příliš složitý"));
        }
    }
    // Within the limits nesting still works.
    ev.setFormula(QString(50, QLatin1Char('(')) + QLatin1Char('1') + QString(50, QLatin1Char(')')));
    QCOMPARE(ev.getResultOfFormula(), 1.0);
    // A chain of 500 additions to the initial 1 is still accepted and gives 501.
    ev.setFormula(QStringLiteral("1") + QStringLiteral("+1").repeated(500));
    QCOMPARE(ev.getResultOfFormula(), 501.0);
}

namespace {

// Creates table T, so the database must not have one yet. The expected results of the SQL tests
// rest on these three rows: a name with an apostrophe, one with diacritics and one row with Null
// in both text columns.
void fillTable(SqliteConnection& db)
{
    db.exec(QStringLiteral("create table T (a integer, name varchar(20), tm varchar(5))"));
    db.exec(QStringLiteral("insert into T values (1, 'O''Brien', '12:30')"));
    db.exec(QStringLiteral("insert into T values (2, 'Nováková', '08:00')"));
    db.exec(QStringLiteral("insert into T values (3, null, null)"));
}

} // namespace

void TestFormula::sqlBlocks_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("count") << "sql select count(*) from T sqlend" << QVariant(3);
    QTest::newRow("end word in any case") << "sql select count(*) from T SqlEnd" << QVariant(3);
    QTest::newRow("select in brackets") << "sql select (select max(a) from T) sqlend" << QVariant(3);
    // A query that returns no row gives 0, while a row holding Null gives Null, as two rows
    // further on.
    QTest::newRow("no row gives 0") << "sql select a from T where a > 100 sqlend" << QVariant(0);
    QTest::newRow("one text") << "sql select name from T where a = 2 sqlend" << QVariant(QStringLiteral("Nováková"));
    QTest::newRow("null value") << "sql select name from T where a = 3 sqlend" << QVariant();
    // A block is an ordinary operand: the count 3 times 2 plus 1 is 7.
    QTest::newRow("block in arithmetic") << "sql select count(*) from T sqlend * 2 + 1" << QVariant(7);
    QTest::newRow("trailing semicolon") << "sql select count(*) from T; sqlend" << QVariant(3);
    QTest::newRow("semicolon then comments")
        << "sql select count(*) from T; -- the end\r\n /* more */ sqlend" << QVariant(3);
    QTest::newRow("colon in literal is no parameter")
        << "sql select count(*) from T where tm = '12:30' sqlend" << QVariant(1);
    // The count is 2 and not 3, because comparing the Null name yields Null and SQL leaves that
    // row out.
    QTest::newRow("semicolon in literal") << "sql select count(*) from T where name <> 'a;b' sqlend" << QVariant(2);
    QTest::newRow("leading comment") << "sql -- note\n select 5 sqlend" << QVariant(5);
}

void TestFormula::sqlBlocks()
{
    QFETCH(QString, formula);
    QFETCH(QVariant, expected);
    SqliteConnection db;
    fillTable(db);
    TExpressionEvaluator ev;
    // The connection has to be set before the formula, since a block takes it over while being
    // parsed.
    ev.setADOConnection(&db);
    QVariant v;
    try {
        ev.setFormula(formula);
        v = ev.EvaluateAsVariant();
    } catch (const Exception& e) {
        QFAIL(qPrintable(e.Message()));
    }
    // An invalid expected value stands for Null. The other results are compared as text or as
    // doubles, because the rows do not fix which numeric type comes back.
    if (!expected.isValid())
        QVERIFY(v.isNull());
    else if (expected.typeId() == QMetaType::QString)
        QCOMPARE(v.toString(), expected.toString());
    else
        QCOMPARE(v.toDouble(), expected.toDouble());
}

// The parser accepts these statements; they fail when run. That holds for the unknown parameter
// too: the name is looked up at evaluation and shown as written, Nope.
void TestFormula::sqlBlockErrors_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("message");
    QTest::newRow("several rows") << "sql select a from T sqlend"
                                  << "Je zadán nesprávný SQL výraz - výsledná tabulka má více záznamů";
    QTest::newRow("two columns") << "sql select a, name from T where a = 1 sqlend"
                                 << "Je zadán nesprávný SQL výraz - výsledná tabulka musí mít jedno pole";
    QTest::newRow("unknown parameter") << "sql select count(*) from T where a = :Nope sqlend"
                                       << QStringLiteral("Chyba hledání proměnné:Nope") + kNoSuch;
    // The message quotes the statement with its line break intact. The %1 marks the place of the
    // engine's own text, which the test takes from the inner exception.
    QTest::newRow("database error") << "sql select count(*)\r\nfrom Missing sqlend"
                                    << "Je zadán nesprávný SQL výraz\r\n%1\r\nSQL výraz:\r\n select count(*)\r\nfrom "
                                       "Missing \r\n";
}

void TestFormula::sqlBlockErrors()
{
    QFETCH(QString, formula);
    QFETCH(QString, message);
    SqliteConnection db;
    fillTable(db);
    TExpressionEvaluator ev;
    ev.setADOConnection(&db);
    ev.setFormula(formula);
    try {
        (void)ev.EvaluateAsVariant();
        QFAIL("no error");
    } catch (const TEvaluatorException& e) {
        QCOMPARE(e.position, 0);
        if (message.contains(QLatin1String("%1"))) {
            // Has to come first, as the next line reads the message of the inner exception to fill
            // in the %1.
            QVERIFY(e.inner());
            QCOMPARE(e.Message(), message.arg(e.inner()->Message()));
            QVERIFY(e.inner()->Message().contains(QLatin1String("Missing")));
        } else {
            QCOMPARE(e.Message(), message);
        }
    }
}

// Statements that must be stopped while the formula is being set, before anything goes to the
// database.
void TestFormula::sqlStatementRefused_data()
{
    QTest::addColumn<QString>("formula");
    QTest::newRow("update") << "sql update T set a=1 sqlend";
    QTest::newRow("delete in brackets") << "sql (delete from T) sqlend";
    // A semicolon may be followed only by blanks and comments, so a second statement is refused
    // whatever it is; the next row has a harmless select in that place.
    QTest::newRow("second statement") << "sql select 1; delete from T sqlend";
    QTest::newRow("second select") << "sql select 1; select 2 sqlend";
    QTest::newRow("statement after comment") << "sql select 1; /* x */ delete from T sqlend";
    // This one does begin with SELECT but would create a table, so the first word alone does not
    // decide.
    QTest::newRow("select into") << "sql select a into T2 from T sqlend";
    // The end word closes the block even inside an open literal, so the complaint is about the
    // statement and not about an unterminated block.
    QTest::newRow("unterminated literal") << "sql select 'a sqlend";
    QTest::newRow("unterminated comment") << "sql select 1 /* sqlend";
    QTest::newRow("empty") << "sql sqlend";
    QTest::newRow("literal first") << "sql 'select' sqlend";
    // A leading WITH is refused outright, since a statement that changes data can follow it, as
    // the delete does here.
    QTest::newRow("with") << "sql with q as (select 1) delete from T sqlend";
}

void TestFormula::sqlStatementRefused()
{
    QFETCH(QString, formula);
    SqliteConnection db;
    fillTable(db);
    TExpressionEvaluator ev;
    ev.setADOConnection(&db);
    try {
        ev.setFormula(formula);
        QFAIL("accepted");
    } catch (const TEvaluatorException&) {
        QFAIL("a formula error where a plain one is due");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("Je zadán nesprávný SQL výraz - výraz musí začínat SELECT"));
    }
    // The refusal must happen before anything is sent. The set-up statements run through exec do
    // not appear in this list.
    QVERIFY(db.sent.isEmpty());
    QCOMPARE(db.count(QStringLiteral("T")), 3);
    ev.setFormula(QStringLiteral("sql ((select 1)) sqlend")); // brackets before SELECT pass
}

// Parameters are written into the statement as literals; the test checks both the results and the
// text that was sent.
void TestFormula::sqlParameters()
{
    SqliteConnection db;
    fillTable(db);
    FakeDataSet ds;
    ds.rows = {{1}, {2}};
    FakeField field(ds, 0);
    TExpressionEvaluator ev;
    ev.setADOConnection(&db);
    ev.addVariable(QStringLiteral("Limit"), QString(), 1);
    ev.addVariable(QStringLiteral("Jmeno"), QString(), QStringLiteral("O'Brien"));
    // An empty but not null QString; a default-constructed one would be null, and the point here
    // is an empty text.
    ev.addVariable(QStringLiteral("Prazdny"), QString(), QString(QLatin1String("")));
    ev.addVariable(QStringLiteral("Pole"), QString(), QVariant(), &field);

    // The parameter is written :limit and the variable Limit, so parameter names ignore case as
    // well.
    ev.setFormula(QStringLiteral("sql select count(*) from T where a > :limit sqlend"));
    QCOMPARE(ev.getResultOfFormula(), 2.0);
    // The text between the words sql and sqlend is sent as it stands, including the blanks at both
    // ends; only the parameter is replaced.
    QCOMPARE(db.sent.last(), QStringLiteral(" select count(*) from T where a > 1 "));
    ev.setValueOfVariable(QStringLiteral("Limit"), 2);
    QCOMPARE(ev.getResultOfFormula(), 1.0); // the query runs at every evaluation

    ev.setFormula(QStringLiteral("sql select a from T where name = :Jmeno sqlend"));
    QCOMPARE(ev.getResultOfFormula(), 1.0);
    // The apostrophe inside the value is doubled, so the literal does not end after the O.
    QCOMPARE(db.sent.last(), QStringLiteral(" select a from T where name = 'O''Brien' "));

    // The coalesce turns the Null name of the third row into an empty text, so exactly one row
    // matches.
    ev.setFormula(QStringLiteral("sql select count(*) from T where coalesce(name, '') = :Prazdny sqlend"));
    QCOMPARE(ev.getResultOfFormula(), 1.0); // an empty text stays an empty literal

    // A field-bound variable gives the field's current value.
    ev.setFormula(QStringLiteral("sql select name from T where a = :pole sqlend"));
    // The formula stays the same; moving the current record from 1 to 2 is enough to change the
    // literal and with it the name found.
    ds.current = 0;
    QCOMPARE(ev.EvaluateAsVariant().toString(), QStringLiteral("O'Brien"));
    ds.current = 1;
    QCOMPARE(ev.EvaluateAsVariant().toString(), QStringLiteral("Nováková"));
}

void TestFormula::sqlWithoutConnection()
{
    SqliteConnection db;
    TExpressionEvaluator ev;
    // Parsing a block needs no connection; its absence is reported only at evaluation.
    ev.setFormula(QStringLiteral("sql select 1 sqlend"));
    ev.setADOConnection(&db); // too late: the block took the connection at parse time
    try {
        (void)ev.EvaluateAsVariant();
        QFAIL("no error");
    } catch (const TEvaluatorException& e) {
        QCOMPARE(e.Message(), QStringLiteral("Není nastavena ADOConnection"));
        QCOMPARE(e.position, 0);
    }
    // Setting the same formula again makes the block pick up the connection that is now there.
    ev.setFormula(QStringLiteral("sql select 1 sqlend"));
    QCOMPARE(ev.getResultOfFormula(), 1.0);
}

// Checks the literals for dates, floating numbers and truth values; those for texts and whole
// numbers are covered in sqlParameters.
void TestFormula::sqlConnectionLiterals()
{
    SqliteConnection db;
    db.exec(QStringLiteral("create table D (id integer, at timestamp, amount double precision)"));
    db.exec(QStringLiteral("insert into D values (1, '2024-01-31 08:15:00', 12.5)"));
    TExpressionEvaluator ev;
    ev.setADOConnection(&db);
    ev.addVariable(QStringLiteral("Kdy"), QString(), QDateTime(QDate(2024, 1, 31), QTime(8, 15)));
    ev.addVariable(QStringLiteral("Castka"), QString(), 12.5);
    ev.addVariable(QStringLiteral("Pravda"), QString(), true);
    // The row is found only if all three literals are right. True is written as 1, so the last
    // condition becomes 1 = 1.
    ev.setFormula(QStringLiteral("sql select id from D where at = :Kdy and amount = :Castka and :Pravda = 1 sqlend"));
    QCOMPARE(ev.getResultOfFormula(), 1.0);
    QCOMPARE(db.sent.last(),
             QStringLiteral(" select id from D where at = '2024-01-31 08:15:00' and amount = 12.5 and 1 = 1 "));
}

void TestFormula::sqlConnectionRefusesWrites()
{
    // The engine's own check stands behind the text check of the parser.
    SqliteConnection db;
    fillTable(db);
    int columns = 0, rows = 0;
    QVariant first;
    // Calls the connection directly, past the evaluator, so the parser's check plays no part in
    // this refusal.
    QVERIFY_THROWS_EXCEPTION(Exception, db.OpenQuery(QStringLiteral("delete from T"), columns, rows, first));
    QCOMPARE(db.count(QStringLiteral("T")), 3);
    // Two rows are enough to tell one result from several, which is what the evaluator must know
    // to report too many records. The value kept is that of the first row.
    db.OpenQuery(QStringLiteral("select a from T order by a"), columns, rows, first);
    QCOMPARE(columns, 1);
    QCOMPARE(rows, 2); // reading stops after the second row
    QCOMPARE(first, QVariant(1));
}

// Repeats the moving-record and parameter checks with a real query and its fields in place of the
// fake data set.
void TestFormula::dataLayerRecords()
{
    SqliteConnection db;
    db.exec(QStringLiteral("create table O (id integer primary key, Stav integer, Castka double precision, "
                           "Den timestamp)"));
    db.exec(QStringLiteral("insert into O values (1, 1, 150.5, '2024-01-07 10:30:00')"));
    db.exec(QStringLiteral("insert into O values (2, 1, 99, '2024-01-08 00:00:00')"));
    db.exec(QStringLiteral("insert into O values (3, 2, 500, null)"));
    db.exec(QStringLiteral("insert into O values (4, null, null, '2024-01-13 00:00:00')"));
    TADOQuery q;
    q.setConnection(&db.connection);
    q.SQL().setText(QStringLiteral("select id, Stav, Castka, Den from O order by id"));
    q.Open();

    // Declared after the query and the database, so it is destroyed before them; it keeps pointers
    // to the query's fields.
    TExpressionEvaluator ev;
    // The blocks run on the same connection as the open query, so they see the table while the
    // query stands on one of its records.
    ev.setADOConnection(&db.connection);
    ev.addVariable(QStringLiteral("Stav"), QString(), QVariant(), &q.FieldByName(QStringLiteral("Stav")));
    ev.addVariable(QStringLiteral("Castka"), QString(), QVariant(), &q.FieldByName(QStringLiteral("Castka")));
    // Called Den1 because den is a function name, and a keyword wins over a variable.
    ev.addVariable(QStringLiteral("Den1"), QString(), QVariant(), &q.FieldByName(QStringLiteral("Den")));
    ev.addVariable(QStringLiteral("Id"), QString(), QVariant(), &q.FieldByName(QStringLiteral("id")));

    // A formula with its expected results, one for each record in the order of id.
    struct Expect {
        const char* formula;
        QList<double> perRecord;
    };
    // In the last formula the block asks for the record after the current one: ids 2 and 3 give 99
    // and 500, id 4 has no amount and gives -1, and id 5 does not exist, so the empty result gives
    // 0. In the third, a Null amount counts as 0 and gives 1.
    const Expect cases[] = {
        {"kdyz(Stav = 1 a Castka > 100; 1; 0)", {1, 0, 0, 0}},
        {"kdyz(Den1 = null; 0; denvtydnu(Den1))", {1, 2, 0, 7}},
        {"Castka + 1", {151.5, 100, 501, 1}},
        // The block reads the bound field's current value as its parameter.
        {"sql select count(*) from O where id <= :Id sqlend", {1, 2, 3, 4}},
        {"sql select coalesce(Castka, -1) from O where id = :Id + 1 sqlend", {99, 500, -1, 0}},
    };
    for (const Expect& c : cases) {
        ev.setFormula(QString::fromUtf8(c.formula));
        // Goes back to the first record, because the previous formula left the query at its end.
        q.First();
        for (double expected : c.perRecord) {
            QVERIFY(!q.Eof());
            try {
                QCOMPARE(ev.getResultOfFormula(), expected);
            } catch (const Exception& e) {
                QFAIL(qPrintable(QStringLiteral("%1 at record %2: %3").arg(QLatin1String(c.formula)).arg(q.RecNo()).arg(e.Message())));
            }
            q.Next();
        }
        // Together with the check inside the loop this proves that the query holds exactly as many
        // records as there are expected values.
        QVERIFY(q.Eof());
    }
    // The record with no amount: Null from the field, no replacement to be made.
    q.setRecNo(4);
    // Read as a variant, a Null amount comes through as Null; getResultOfFormula would throw here,
    // as the "null" row of resultAsNumber shows.
    ev.setFormula(QStringLiteral("Castka"));
    QVERIFY(ev.EvaluateAsVariant().isNull());
}

// Supplies main with an application object that needs no display, so the tests can run on a
// machine without one.
QTEST_GUILESS_MAIN(TestFormula)
#include "tst_formula.moc"
