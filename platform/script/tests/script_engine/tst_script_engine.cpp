/*
 * Tests the script engine and the report expressions from outside: source text goes in, and the
 * printed or evaluated text is compared with the expected one. The data tables feed run for whole
 * scripts and ReportHost for expressions, and these two supply the functions, fields and system
 * values that the rows use without declaring them. The remaining tests drive TfsScript or the
 * evaluator directly, for what a row cannot show: registration, exception types, stopping,
 * threads, and state between runs. Expected texts include the Czech messages, the decimal comma
 * and the line:column positions, so a change to any of these shows up here.
 */
#include "foundation/DateTimeValue.h"
#include "platform/script/fsExpression.h"
#include "platform/script/fsScript.h"
#include "platform/script/tests/ScriptRunner.h"

#include <QDate>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// Declared here and not by the engine, so finding this class in a result shows that an exception
// from a handler came through with its own type.
REFEKTA_DECLARE_EXCEPTION(ETestErrorMessage, Exception)

namespace {

// Runs a script with a Print procedure and a few published functions of the
// kinds the program's modules register; returns the printed lines joined
// by "|", or the error as "message na line:col!".
QString run(const QString& source)
{
    // Each call makes its own runner, so variables and registrations of one row cannot reach the
    // next. The script is taken by reference because Print is already registered on it and writes
    // to this runner's list.
    ScriptRunner r;
    TfsScript& s = r.s;
    s.AddMethod(QStringLiteral("procedure AddTo(var Total: Integer; Amount: Integer = 1)"),
                [](TfsMethodHelper& h) {
                    // Parameter 0 is a var parameter, so SetVParam writes through to the caller's
                    // variable. With t = 5, AddTo(t) takes the default amount and stores 6;
                    // addto(t, 10) then stores 16.
                    h.SetVParam(0, TfsVariant(h.GetVParam(0).toInt() + h.GetVParam(1).toInt()));
                    return TfsVariant();
                },
                QStringLiteral("Test"), QStringLiteral("Adds to a variable."));
    // The handler never sets its var parameter; the caller's variable must then keep its value, 16
    // in the row that uses it.
    s.AddMethod(QStringLiteral("procedure Untouched(var X: Integer)"), [](TfsMethodHelper&) { return TfsVariant(); });
    s.AddMethod(QStringLiteral("function Greet(Name: String; Greeting: String = 'Ahoj'): String"),
                [](TfsMethodHelper& h) {
                    // Parameters are numbered in the order of the signature, not of the output:
                    // the greeting is number 1 and may come from the default, so Greet('Eva')
                    // gives 'Ahoj, Eva'.
                    return TfsVariant(h.GetVParam(1).toString() + QStringLiteral(", ") + h.GetVParam(0).toString());
                });
    s.AddMethod(QStringLiteral("function JoinAll(Items: array of String): String"), [](TfsMethodHelper& h) {
        QStringList parts;
        // An empty constructor gives no items, so JoinAll([]) returns empty text. That is why the
        // expected text of its row, 'a+b+c|', ends with a bar.
        for (const auto& it : h.GetVParam(0).items())
            parts.append(it.toString());
        return TfsVariant(parts.join(QLatin1Char('+')));
    });
    s.AddMethod(QStringLiteral("function FirstChar(C: Char): Integer"),
                [](TfsMethodHelper& h) { return TfsVariant(qint64(h.GetVParam(0).toChar())); });
    // A date is a count of days held in a double, so adding days is plain addition: 28.02.2026
    // plus 1 gives 01.03.2026, and the default of 0 leaves the date as it was.
    s.AddMethod(QStringLiteral("function IncDate(D: TDateTime; Days: Integer = 0): TDateTime"),
                [](TfsMethodHelper& h) { return TfsVariant::DateTime(h.GetVParam(0).toFloat() + h.GetVParam(1).toInt()); });
    // The return type is written out because a body that only throws would be deduced as void,
    // which does not fit a handler returning TfsVariant.
    s.AddMethod(QStringLiteral("procedure FailWithMessage(Msg: String)"),
                [](TfsMethodHelper& h) -> TfsVariant { throw ETestErrorMessage(h.GetVParam(0).toString()); });
    // One value the script may assign to and one constant. Both must be entered before the source
    // is compiled, as the script text uses them without declaring them.
    s.AddVariable(QStringLiteral("UserName"), QStringLiteral("String"), TfsVariant(QStringLiteral("novak")));
    s.AddConst(QStringLiteral("CompanyID"), QStringLiteral("Integer"), TfsVariant(qint64(42)));
    return r.run(source);
}

// Test host for report expressions: one record of MainDataSet, the system
// values, and a SUM that adds its argument over three records.
class ReportHost : public TfsExpressionHost {
public:
    // Index into amounts of the record that GetValue reads; it has to stay within 0 to 2 whenever
    // Amount is asked for.
    int record = 0;
    // One entry for each call of Aggregate, as function, band and argument text parted by spaces;
    // the expressions test reads it to check what the evaluator passed on.
    QStringList aggregateCalls;
    const double amounts[3] = {10.0, 20.5, 1204.0};

    // Answers for one data set and, under an empty data set name, for the system values. The data
    // set name, DATE and TIME match in any case; the other names must match exactly. Whatever is
    // not found, an unknown field included, falls through to the exception at the end, so a
    // wrongly parsed reference fails the test instead of giving an empty value.
    TfsVariant GetValue(const QString& dataSet, const QString& name) override
    {
        if (dataSet.compare(QLatin1String("MainDataSet"), Qt::CaseInsensitive) == 0) {
            if (name == QLatin1String("Amount"))
                return TfsVariant(amounts[record]);
            if (name == QLatin1String("Name"))
                return TfsVariant(QStringLiteral("Oběd"));
            if (name == QLatin1String("Zero"))
                return TfsVariant::DateTime(0);
            if (name == QLatin1String("Day"))
                return TfsVariant::DateTime(EncodeDateTime(QDate(2026, 12, 16)));
            if (name == QLatin1String("Count"))
                return TfsVariant(qint64(7));
            if (name == QLatin1String("Empty"))
                return TfsVariant::Null();
        }
        if (dataSet.isEmpty()) {
            if (name.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
                return TfsVariant::DateTime(EncodeDateTime(QDate(2026, 12, 16)));
            if (name.compare(QLatin1String("TIME"), Qt::CaseInsensitive) == 0)
                return TfsVariant::DateTime(10.5 / 24.0);
            if (name == QLatin1String("PAGE#"))
                return TfsVariant(qint64(3));
        }
        throw EfsScriptError(QStringLiteral("Neznámá proměnná '%1'").arg(name), 0, 0);
    }
    // The argument comes as a callback and not as a value, because it has to be worked out anew
    // for each record. It reads its field through GetValue, which follows record, so moving record
    // is what changes the result: 10 + 20.5 + 1204 = 1234.5. The function name is recorded but
    // does not alter the calculation.
    TfsVariant Aggregate(const QString& function, const QString& band, const std::function<TfsVariant()>& argument,
                         const QString& argumentText) override
    {
        aggregateCalls.append(function + QLatin1Char(' ') + band + QLatin1Char(' ') + argumentText);
        double sum = 0;
        const int saved = record;
        for (record = 0; record < 3; ++record)
            sum += argument().toFloat();
        // Put back so that the rest of the expression reads the record that was current before;
        // the loop itself leaves the index at 3, past the last amount.
        record = saved;
        return TfsVariant(sum);
    }
};

} // namespace

// Qt Test runs a slot once for each row that its partner with the _data suffix adds, and a slot
// without a partner once. A failed check ends that call of the slot and the next row still runs.
class TestScriptEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scripts_data();
    void scripts();
    void currency_data();
    void currency();
    void publishedRegistry();
    void handlerExceptionsPassUnchanged();
    void interruptedEndlessLoop();
    void twoThreadsAtOnce();
    void callFromOutside();
    void expressions_data();
    void expressions();
    void reportVariablesAndTexts();
    void reportEngineHook();
};

// Each row is a whole script and the text that run returns for it. Lines and columns in positions
// count from 1. A compile error points at the offending token, such as 3:8 for the b in '  a := b
// + 1;', while a run-time error points at the start of the statement, such as 4:3 for a failing
// index inside a Print call.
void TestScriptEngine::scripts_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    // Headers, declarations, statements.
    QTest::newRow("program and uses headers")
        << "program Demo;\nuses Classes, SysUtils;\nbegin Print('ok'); end." << "ok";
    QTest::newRow("var and const") << "const N = 3; T = 'x';\nvar a, b: Integer;\nbegin a := N; b := a * 2; Print(b); Print(T); end."
                                   << "6|x";
    QTest::newRow("global initialiser") << "var a: Integer = 5;\nbegin Print(a + 1); end." << "6";
    // Both names in 'var a, b' must be references. If the var covered just the first one, y would
    // keep its 2 and the result would be 22.
    QTest::newRow("procedure with locals and var parameter")
        << "procedure Swap(var a, b: Integer);\nvar t: Integer;\nbegin t := a; a := b; b := t; end;\n"
           "var x, y: Integer;\nbegin x := 1; y := 2; Swap(x, y); Print(IntToStr(x) + IntToStr(y)); end."
        << "21";
    QTest::newRow("const and default parameters")
        << "function Mul(const a: Integer; b: Integer = 10): Integer;\nbegin Result := a * b; end;\n"
           "begin Print(Mul(2)); Print(Mul(2, 3)); end."
        << "20|6";
    // Assigning to the function's name sets the result without leaving. F(1) sets 'a' and exits,
    // F(0) goes on and overwrites it with 'b', and together they print 'ab'.
    QTest::newRow("function name as result and exit")
        << "function F(n: Integer): String;\nbegin F := 'a'; if n > 0 then exit; F := 'b'; end;\n"
           "begin Print(F(1) + F(0)); end."
        << "ab";
    // The value given to Exit becomes the result at once; if the body went on, the next statement
    // would turn the 7 into 1.
    QTest::newRow("exit with value") << "function F: Integer; begin Exit(7); Result := 1; end;\nbegin Print(F); end." << "7";
    // B is called above its declaration and without a forward heading, so routine headings have to
    // be known before the bodies are resolved.
    QTest::newRow("call before declaration")
        << "procedure A; begin B; end;\nprocedure B; begin Print('b'); end;\nbegin A; end." << "b";
    // Two routines that call each other: A(2) calls B(1), which prints 1 and calls A(1); that
    // calls B(0), which prints 0, and A(0) stops the chain.
    QTest::newRow("forward declaration")
        << "procedure B(n: Integer); forward;\nprocedure A(n: Integer); begin if n > 0 then B(n - 1); end;\n"
           "procedure B(n: Integer); begin Print(n); A(n); end;\nbegin A(2); end."
        << "1|0";
    QTest::newRow("nested procedure")
        << "procedure Outer;\n  procedure Inner(k: Integer); begin Print(k); if k > 0 then Inner(k - 1); end;\n"
           "begin Inner(1); end;\nbegin Outer; end."
        << "1|0";
    // Both inner routines share the locals and the parameter of the running Outer: total becomes 1
    // * 10 + 2 * 10 = 30, and Twice returns 60.
    QTest::newRow("nested routines see the enclosing locals")
        << "procedure Outer(n: Integer);\nvar total: Integer;\n  procedure AddUp(k: Integer); begin total := total + k * n; end;\n"
           "  function Twice: Integer; begin Result := total * 2; end;\nbegin total := 0; AddUp(1); AddUp(2); Print(Twice); end;\n"
           "begin Outer(10); end."
        << "60";
    // Inner runs after the deeper call has returned and must see the n of its own caller again.
    // The sum is then 0 + 1 + 2 + 3 = 6; an Inner bound to the deepest activation would add 0 each
    // time.
    QTest::newRow("nested routine reads the current activation")
        << "function Depth(n: Integer): Integer;\n  function Inner: Integer; begin Result := n; end;\n"
           "begin if n = 0 then Result := Inner else Result := Depth(n - 1) + Inner; end;\nbegin Print(Depth(3)); end."
        << "6";
    // The write passes through two levels: Q reaches the x of P, and x stands for the global v.
    // Two calls make 1 + 7 + 7 = 15.
    QTest::newRow("nested routine writes an enclosing var parameter")
        << "procedure P(var x: Integer);\n  procedure Q; begin x := x + 7; end;\nbegin Q; Q; end;\nvar v: Integer;\nbegin v := 1; P(v); Print(v); end."
        << "15";
    QTest::newRow("recursion") << "function Fib(n: Integer): Integer;\nbegin if n < 2 then Result := n else Result := Fib(n-1) + Fib(n-2); end;\nbegin Print(Fib(15)); end."
                               << "610";
    QTest::newRow("if else chain") << "var i: Integer;\nbegin for i := 1 to 3 do if i = 1 then Print('one') else if i = 2 then Print('two') else Print('many'); end."
                                   << "one|two|many";
    // Covers a single value, a list and a range. 3 and 4 both fall into 3..9, so the else part
    // must stay silent; a '?' in the output would mean a missed label.
    QTest::newRow("case with ranges, lists and else")
        << "var i: Integer;\nbegin for i := 0 to 4 do case i of 0: Print('zero'); 1, 2: Print('small'); 3..9: begin Print('big'); end; else Print('?'); end; end."
        << "zero|small|small|big|big";
    QTest::newRow("case on a string") << "var s: String;\nbegin s := 'b'; case s of 'a': Print(1); 'b': Print(2); end; end." << "2";
    QTest::newRow("case on a char") << "var c: Char;\nbegin c := 'x'; case c of 'a'..'m': Print(1); 'n'..'z': Print(2); end; end." << "2";
    QTest::newRow("for to and downto")
        << "var i: Integer; s: String;\nbegin for i := 1 to 3 do s := s + IntToStr(i); for i := 3 downto 1 do s := s + IntToStr(i); Print(s); end."
        << "123321";
    // The limit is tested before the first pass, so a start above the end runs the body not even
    // once.
    QTest::newRow("for with empty range") << "var i: Integer;\nbegin for i := 2 to 1 do Print(i); Print('end'); end." << "end";
    QTest::newRow("for over chars") << "var c: Char; s: String;\nbegin for c := 'a' to 'e' do s := s + c; Print(s); end." << "abcde";
    // The even values are skipped by continue after Inc has already run, so the loop still
    // advances. At 7 the break comes before Print, which leaves 1, 3 and 5.
    QTest::newRow("while with break and continue")
        << "var i: Integer;\nbegin i := 0; while i < 10 do begin Inc(i); if i mod 2 = 0 then continue; if i > 6 then break; Print(i); end; end."
        << "1|3|5";
    // The condition is tested after the body: i goes 3, 6, 9 and stops at the first value above 7.
    QTest::newRow("repeat until") << "var i: Integer;\nbegin i := 0; repeat i := i + 3; until i > 7; Print(i); end." << "9";
    QTest::newRow("try except with on and message")
        << "begin try raise Exception.Create('boom'); except on E: Exception do Print('caught ' + E.Message); end; end."
        << "caught boom";
    // Neither exception class is declared in the source, so raise and on have to accept class
    // names they meet for the first time. The handlers are tried by class, not by position: the
    // first one does not match and the second one does.
    QTest::newRow("except picks the matching class")
        << "begin try raise EMine.Create('x'); except on E: EOther do Print('other'); on E: EMine do Print(E.ClassName); end; end."
        << "EMine";
    // A try whose on parts all fail to match must pass the exception outwards, not swallow it.
    QTest::newRow("unmatched class goes on")
        << "begin try try raise EMine.Create('x'); except on E: EOther do Print('other'); end; except Print('outer ' + ExceptionMessage); end; end."
        << "outer x";
    // A raise without an operand sends on the exception being handled, so the outer part still
    // reads the text 'inner'.
    QTest::newRow("bare except and raise again")
        << "begin try try raise Exception.Create('inner'); except Print('log'); raise; end; except Print(ExceptionMessage); end; end."
        << "log|inner";
    // The finally part has to run on both ways out: when exit leaves the procedure and when an
    // exception passes through. In the second case the exception must go on afterwards, which
    // 'caught' shows.
    QTest::newRow("try finally runs on error and on exit")
        << "procedure P; begin try exit; finally Print('fin1'); end; end;\n"
           "begin P; try try raise Exception.Create('e'); finally Print('fin2'); end; except Print('caught'); end; end."
        << "fin1|fin2|caught";
    // An error found by the engine itself can be caught like a raised one, and ExceptionMessage
    // gives its text without the position that an uncaught error carries.
    QTest::newRow("run-time error caught by the script")
        << "var a, b: Integer;\nbegin b := 0; try a := 1 div b; except Print(ExceptionMessage); end; end." << "Dělení nulou";
    QTest::newRow("raise CreateFmt") << "begin try raise Exception.CreateFmt('n=%d', [5]); except Print(ExceptionMessage); end; end." << "n=5";
    // Inside the with, bare names resolve to the record's fields: X = 3, Y = 6, so the sum printed
    // afterwards through p is 9.
    QTest::newRow("with over a record")
        << "type TPoint = record X, Y: Integer; Name: String; end;\nvar p: TPoint;\n"
           "begin with p do begin X := 3; Y := X * 2; Name := 'p'; end; Print(IntToStr(p.X + p.Y) + p.Name); end."
        << "9p";
    // Assigning a record copies its fields. If x and y shared one compound, the write to y.A would
    // also change x.A and print 2 twice.
    QTest::newRow("record copy has value semantics")
        << "type R = record A: Integer; end;\nvar x, y: R;\nbegin x.A := 1; y := x; y.A := 2; Print(x.A); Print(y.A); end."
        << "1|2";

    // Operators.
    QTest::newRow("div mod and integer arithmetic") << "begin Print(17 div 5); Print(17 mod 5); Print(-17 div 5); Print(-17 mod 5); end."
                                                    << "3|2|-3|-2";
    // The slash gives a float even for two integers, and the text uses the decimal comma.
    QTest::newRow("slash gives a float") << "begin Print(FloatToStr(7 / 2)); end." << "3,5";
    QTest::newRow("boolean and or xor not")
        << "begin Print((true and false) or (true xor false)); Print(not true); end." << "True|False";
    // On integers the same words work bit by bit: 12 is 1100 and 10 is 1010, so and gives 1000 = 8
    // and xor gives 0110 = 6. With 3, or fills all four bits, 15. Turning over all bits of 0 gives
    // -1.
    QTest::newRow("bitwise and shl shr not") << "begin Print(12 and 10); Print(12 or 3); Print(12 xor 10); Print(1 shl 4); Print(256 shr 2); Print(not 0); end."
                                             << "8|15|6|16|64|-1";
    QTest::newRow("comparisons") << "begin Print(1 < 2); Print(2 <= 2); Print(3 > 4); Print(3 >= 4); Print('a' < 'b'); Print(1.5 = 1.5); Print(2 <> 2); end."
                                 << "True|True|False|False|True|True|False";
    QTest::newRow("operator precedence") << "begin Print(2 + 3 * 4); Print((2 + 3) * 4); Print(10 - 4 - 3); end." << "14|20|3";
    // Boom prints when it is called, so a right operand evaluated in spite of the false left one
    // would show up as 'evaluated' before 'done'.
    QTest::newRow("short-circuit and") << "function Boom: Boolean; begin Print('evaluated'); Result := true; end;\nbegin if false and Boom then Print('x'); Print('done'); end."
                                       << "done";
    QTest::newRow("in over a set") << "var c: Char;\nbegin c := 'k'; Print(c in ['a'..'z']); Print(5 in [1, 3, 5]); Print(4 in [1, 3, 5]); end."
                                   << "True|True|False";

    // Strings and characters.
    QTest::newRow("doubled quote and char codes") << "var s: String;\nbegin s := 'It''s'#13#10'x'; Print(Length(s)); Print(Ord(s[5])); Print(Copy(s, 1, 4)); end."
                                                  << "7|13|It's";
    // Strings are indexed from 1, so s[2] of 'Abc' is 'b' with code 98. An indexed character must
    // also compare with a one-letter literal.
    QTest::newRow("indexing gives a Char") << "var s: String; c: Char;\nbegin s := 'Abc'; c := s[2]; Print(c); Print(Ord(c)); Print(s[1] = 'A'); end."
                                           << "b|98|True";
    QTest::newRow("assigning a char into a string") << "var s: String;\nbegin s := 'cat'; s[1] := 'b'; Print(s); end." << "bat";
    // Index 3 lies just past the two characters. It has to raise an error and not read beyond the
    // text, and the message names both the index and the place.
    QTest::newRow("index out of range")
        << "var s: String;\nbegin\n  s := 'ab';\n  Print(s[3]);\nend." << "Index 3 je mimo rozsah řetězce na 4:3!";
    // The two leading spaces count, so 'ho' is found at 4. Delete(s, 2, 3) takes 'bcd' out of
    // 'abcdef', and Insert puts 'XY' before the second remaining character. UpperCase has to
    // handle letters beyond ASCII too.
    QTest::newRow("string routines")
        << "var s: String;\nbegin s := '  Ahoj  '; Print('[' + Trim(s) + ']'); Print(UpperCase('abč')); Print(Pos('ho', s)); s := 'abcdef'; Delete(s, 2, 3); Print(s); Insert('XY', s, 2); Print(s); end."
        << "[Ahoj]|ABČ|4|aef|aXYef";
    QTest::newRow("char plus string") << "var c: Char;\nbegin c := 'a'; Print(c + 'b' + c); end." << "aba";

    // Types.
    QTest::newRow("integer widths wrap on store")
        << "var b: Byte; w: Word; i: Integer; c: Cardinal; l: Longint; i6: Int64;\n"
           "begin b := 255; b := b + 1; w := 65535; w := w + 2; i := 2147483647; i := i + 1; c := 0; c := c - 1; l := 5; i6 := 2147483647; i6 := i6 * 4;\n"
           "Print(b); Print(w); Print(i); Print(c); Print(l); Print(i6); end."
        << "0|1|-2147483648|4294967295|5|8589934588";
    // A Currency variable keeps four decimals, so 1.23456 is rounded to 1,2346 on the assignment,
    // before FloatToStr sees it.
    QTest::newRow("float types") << "var e: Extended; d: Double; s: Single; f: Float; c: Currency;\n"
                                    "begin e := 1 / 3; d := e * 3; s := 0.5; f := s + 1; c := 1.23456; Print(FloatToStr(d)); Print(FloatToStr(f)); Print(FloatToStr(c)); end."
                                 << "1|1,5|1,2346";
    // Adding 1 to a date moves it on by one day.
    QTest::newRow("date time and modal result")
        << "var d: TDateTime; m: TModalResult;\nbegin d := EncodeDate(2026, 12, 16) + 1; Print(FormatDateTime('d.m.yyyy', d)); m := mrOk; Print(m); end."
        << "17.12.2026|1";
    // The variable b is read before anything is assigned to it; a Boolean starts as False, so not
    // b gives True.
    QTest::newRow("boolean and char variables") << "var b: Boolean; c: Char;\nbegin b := not b; c := Chr(66); Print(b); Print(c); end." << "True|B";
    // The bounds belong to the variable: Low and High give 1 and 3, not 0 and 2. The sum starts
    // from an untouched s, which is 0: 1 + 4 + 9 = 14.
    QTest::newRow("static array with bounds") << "var a: array[1..3] of Integer; i, s: Integer;\nbegin for i := 1 to 3 do a[i] := i * i; for i := Low(a) to High(a) do s := s + a[i]; Print(s); end."
                                              << "14";
    // 'm[1, 2]' and 'm[1][2]' must name the same element. The row writes in one form and reads in
    // the other, 5 + 3 = 8.
    QTest::newRow("two-dimensional array") << "var m: array[0..1, 0..2] of Integer;\nbegin m[1, 2] := 5; m[0][1] := 3; Print(m[1][2] + m[0, 1]); end." << "8";
    QTest::newRow("static array out of range")
        << "var a: array[1..3] of Integer;\nbegin\n  a[4] := 1;\nend." << "Index 4 je mimo rozsah pole na 3:3!";
    // Dynamic arrays count from 0, so High is one less than the length: 2 after the growth to
    // three items.
    QTest::newRow("dynamic array") << "var a: array of String;\nbegin SetLength(a, 2); a[0] := 'x'; a[1] := 'y'; Print(Length(a)); Print(a[0] + a[1]); SetLength(a, 3); Print(High(a)); end."
                                   << "2|xy|2";
    QTest::newRow("array constructor into an array") << "var a: array of Integer;\nbegin a := [3, 4, 5]; Print(a[2]); end." << "5";
    // The parameter takes both a constructor and a static array whose bounds start at 1. The loop
    // asks Low and High of the parameter, so it does not depend on where the counting starts: 1 +
    // 2 + 3 = 6 and 10 + 20 = 30.
    QTest::newRow("open-array parameter")
        << "function Sum(const items: array of Integer): Integer;\nvar k: Integer;\nbegin Result := 0; for k := Low(items) to High(items) do Result := Result + items[k]; end;\n"
           "var a: array[1..2] of Integer;\nbegin Print(Sum([1, 2, 3])); a[1] := 10; a[2] := 20; Print(Sum(a)); end."
        << "6|30";
    // The open array mixes text, integer and float, so each item has to keep its own type. Format
    // follows the decimal comma as well: '1,50'.
    QTest::newRow("format with array of const")
        << "begin Print(Format('%s-%d-%.2f', ['a', 7, 1.5])); end." << "a-7-1,50";
    // Include and Exclude change the variable in place: [1, 2] becomes [2, 5]. The plus sign joins
    // two sets, after which 7 is a member too.
    QTest::newRow("sets") << "type TS = set of Byte;\nvar s: TS;\nbegin s := [1, 2]; Include(s, 5); Exclude(s, 1); Print(2 in s); Print(1 in s); Print(5 in s); s := s + [7]; Print(7 in s); end."
                          << "True|False|True|True";
    // A fresh variant is unassigned, which is a state apart from Null. Comparing with Null by '='
    // is True for a Null value here, unlike in SQL. The plus sign then follows the content: 5 + 1
    // adds and 'a' + 'b' joins.
    QTest::newRow("variant null and unassigned")
        << "var v: Variant;\nbegin Print(VarIsEmpty(v)); v := Null; Print(VarIsNull(v)); Print(v = Null); v := 5; v := v + 1; Print(v); v := 'a'; Print(v + 'b'); end."
        << "True|True|True|6|ab";
    // The text '12' is converted when it is stored in the Integer, so i + 1 adds numbers and gives
    // 13; the String variable takes the same content as text.
    QTest::newRow("variant to typed variable") << "var v: Variant; i: Integer; s: String;\nbegin v := '12'; i := v; s := v; Print(i + 1); Print(s); end." << "13|12";
    // The compiler cannot know what the variant holds, so the source compiles and the failed
    // conversion appears when the assignment runs. Compare the type mismatch row, where a literal
    // of the wrong type is refused before the run.
    QTest::newRow("variant that does not convert")
        << "var v: Variant; i: Integer;\nbegin\n  v := 'abc';\n  i := v;\nend."
        << "Hodnotu 'abc' nelze převést na typ Integer na 4:3!";
    // A cast to a narrower type keeps the low bits: 300 - 256 = 44 for Byte.
    QTest::newRow("typecasts") << "begin Print(Integer(True)); Print(Char(65)); Print(Byte(300)); Print(Ord('a')); Print(Boolean(0)); Print(String(Chr(67))); end."
                               << "1|A|44|97|False|C";
    QTest::newRow("enumeration") << "type TColor = (Red, Green, Blue);\nvar c: TColor;\nbegin c := Blue; Print(Ord(c)); end." << "2";

    // Names without regard to case.
    QTest::newRow("key words and names in any case")
        << "VAR Counter: INTEGER;\nBEGIN counter := 2; COUNTER := Counter + 1; print(inttostr(COUNTER)); PRINT(IntToStr(counter)); END."
        << "3|3";

    // Published functions.
    QTest::newRow("published var and default parameters")
        << "var t: Integer;\nbegin t := 5; AddTo(t); Print(t); addto(t, 10); Print(t); Untouched(t); Print(t); end." << "6|16|16";
    QTest::newRow("published default text parameter") << "begin Print(Greet('Eva')); Print(GREET('Eva', 'Nazdar')); end."
                                                       << "Ahoj, Eva|Nazdar, Eva";
    // The second call passes an empty constructor, which has no item to take a type from; the
    // declared parameter type must be enough.
    QTest::newRow("published open array") << "begin Print(JoinAll(['a', 'b', 'c'])); Print(JoinAll([])); end." << "a+b+c|";
    // The literal 'A' is a string by form; a one-character literal must be accepted where a Char
    // is declared.
    QTest::newRow("published char parameter takes text") << "begin Print(FirstChar('A')); end." << "65";
    QTest::newRow("published date function") << "begin Print(FormatDateTime('dd.mm.yyyy', IncDate(EncodeDate(2026, 2, 28), 1))); Print(FormatDateTime('dd.mm.yyyy', incdate(EncodeDate(2026, 2, 28)))); end."
                                             << "01.03.2026|28.02.2026";
    // The script may overwrite an injected variable and reads its own value back afterwards.
    QTest::newRow("injected variable and constant") << "begin Print(UserName + IntToStr(CompanyID)); UserName := 'x'; Print(UserName); end." << "novak42|x";
    // StrToIntDef falls back to 3 for 'x', so the sum is 15. Round takes the half to the even
    // neighbour, 2.5 to 2, and Trunc cuts towards zero. VarToStr(Null) is empty, so that line is a
    // lone bar, which between two joining bars makes the three in a row.
    QTest::newRow("standard functions") << "begin Print(IntToStr(StrToInt('12') + StrToIntDef('x', 3))); Print(FormatFloat('#,##0.00', 1234.5)); Print(IIF(1 > 2, 'a', 'b')); Print(VarToStr(Null) + '|'); Print(Round(2.5)); Print(Trunc(-2.7)); end."
                                        << "15|1 234,50|b|||2|-2";

    // Compile errors with their positions.
    QTest::newRow("unknown identifier") << "var a: Integer;\nbegin\n  a := b + 1;\nend." << "Neznámý identifikátor 'b' na 3:8!";
    QTest::newRow("type mismatch") << "var a: Integer;\nbegin\n  a := 'text';\nend." << "Nekompatibilní typy: 'String' a 'Integer' na 3:8!";
    QTest::newRow("missing semicolon") << "var a: Integer;\nbegin\n  a := 1\n  a := 2;\nend." << "Očekává se ';', nalezeno 'a' na 4:3!";
    // The position is that of the opening quote, where the string began, not of the line end where
    // the search for its close gave up.
    QTest::newRow("unterminated string") << "begin\n  Print('abc);\nend." << "Neukončený řetězec na 2:9!";
    // Points at the first argument beyond the declared two, the 'c' in column 23.
    QTest::newRow("too many arguments") << "begin Greet('a', 'b', 'c'); end." << "Příliš mnoho parametrů volání 'Greet' na 1:23!";
    // Greet has one parameter without a default, so the bare name is a call that lacks it.
    QTest::newRow("missing argument") << "begin\n  Print(Greet);\nend." << "Nedostatek parametrů volání 'Greet' na 2:9!";
    QTest::newRow("var argument must be a variable") << "begin AddTo(5); end." << "Parametr 'Total' musí být proměnná na 1:13!";
    QTest::newRow("break outside a loop") << "begin\n  break;\nend." << "break mimo cyklus na 2:3!";
    // Names are compared without regard to case, so A clashes with a. The message spells the name
    // as the second declaration wrote it.
    QTest::newRow("duplicate identifier") << "var a: Integer; A: String;\nbegin end." << "Identifikátor 'A' je již deklarován na 1:17!";

    // Run-time errors with their positions.
    QTest::newRow("division by zero") << "var a, b: Integer;\nbegin\n  b := 0;\n  a := 10 div b;\nend." << "Dělení nulou na 4:3!";
    // Output printed before the failure is kept, because the runner appends the error to the list.
    // The result has the form 'Class: message' without a position.
    QTest::newRow("raise reaches the caller") << "begin\n  Print('before');\n  raise Exception.Create('stop');\nend." << "before|Exception: stop";
    // Recursion without an end has to stop as an error the script can catch, before the native
    // stack runs out and takes the whole process down.
    QTest::newRow("deep recursion fails cleanly")
        << "procedure R(n: Integer); begin R(n + 1); end;\nbegin try R(0); except Print(ExceptionMessage); end; end."
        << "Přetečení zásobníku";
    // The handler's text comes back with its class name and without an added position; the engine
    // must not wrap it in an error of its own.
    QTest::newRow("handler error message passes unchanged")
        << "begin\n  FailWithMessage('Vlastní zpráva');\nend." << "ETestErrorMessage: Vlastní zpráva";
    // Abort leaves as an exception of class EAbort, so the 'b' after it is not printed.
    QTest::newRow("abort from a script") << "begin Print('a'); Abort; Print('b'); end." << "a|EAbort: Operation aborted";
}

void TestScriptEngine::scripts()
{
    // The names here must match the columns that the data slot adds; each row then runs in a
    // script of its own.
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(run(source), expected);
}

// Currency holds ten-thousandths exactly. A double converts as the x87 does
// it: the double times 10000 in 80-bit precision, then to nearest, a tie to
// even; the expected values were worked out that way by hand.
void TestScriptEngine::currency_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // 0.00005 is a little above its decimal text, 2.00005 a little below:
    // rounding the double product (20000.5) would give 2.0001.
    QTest::newRow("decimal ties convert by the double's true value")
        << "var c: Currency;\nbegin c := 0.00005; Print(c); c := 1.23445; Print(c); c := -0.00025; Print(c);"
           " c := 2.00005; Print(c); c := 0.12345; Print(c); end."
        << "0,0001|1,2345|-0,0003|2|0,1235";
    // 1/32 and 3/32 times 10000 are exact halves: 312.5 and 937.5.
    QTest::newRow("exact halves go to even") << "var c: Currency;\nbegin c := 0.03125; Print(c); c := 0.09375; Print(c);"
                                                " c := -0.03125; Print(c); end."
                                             << "0,0312|0,0938|-0,0312";
    // A tenth is exactly 1000 units, and 1000 * 1000 = 1000000 units make 100. The Double holds
    // only an approximation of 0.1, and the error that gathers over the additions makes its
    // comparison with 100 fail.
    QTest::newRow("a thousand tenths make exactly 100")
        << "var c, tenth: Currency; d: Double; i: Integer;\nbegin tenth := 0.1;"
           " for i := 1 to 1000 do begin c := c + tenth; d := d + 0.1; end;"
           " Print(c); Print(c = 100); Print(d = 100); end."
        << "100|True|False";
    // In units the first value is 9000000000000000000, which still fits 64 bits. A double of that
    // size has steps of 0.125, so adding 0.0001 through floats would change nothing. Adding one
    // unit and then taking two away must show in the last decimal.
    QTest::newRow("sums beyond the precision of a double")
        << "var c, d: Currency;\nbegin c := 900000000000000; d := 0.0001; c := c + d; Print(c); c := c - d - d; Print(c); end."
        << "900000000000000,0001|899999999999999,9999";
    // In units this is 1000 + 2000 = 3000, so equality holds. The same sum in doubles comes out
    // slightly above 0.3, which the second comparison would reveal.
    QTest::newRow("exact comparison") << "var x, y, z: Currency;\nbegin x := 0.1; y := 0.2; z := 0.3; Print(x + y = z);"
                                         " Print(x + y > z); Print(z - x = y); end."
                                      << "True|False|True";
    // 0.0003 * 0.5 = 0.00015 and 0.0001 * 0.5 = 0.00005: each a tie, to even.
    QTest::newRow("a product rounds once")
        << "var a, b, h: Currency;\nbegin h := 0.5; a := 1.0001; b := a * a; Print(b); a := 0.0003; Print(a * h);"
           " a := 0.0001; Print(a * h); a := 12.34; Print(a * 3); end."
        << "1,0002|0,0002|0|37,02";
    // Results in units: 10000 / 3 is 3333.33 and goes to 3333, 3 / 2 is a tie and goes to the even
    // 2, 1 / 2 is a tie and goes to 0. For the negative value, -6666.67 goes to -6667.
    QTest::newRow("a quotient rounds once")
        << "var a, b: Currency;\nbegin a := 1; b := 3; Print(a / b); a := 0.0003; Print(a / 2); a := 0.0001; Print(a / 2);"
           " a := -2; Print(a / b); end."
        << "0,3333|0,0002|0|-0,6667";
    // The literal 0.25 is a float, so the product is worked out as one, 0.375, and becomes
    // Currency again only when assigned to c.
    QTest::newRow("with a float the operation is a float one")
        << "var c: Currency; e: Extended;\nbegin c := 1.5; e := c * 0.25; Print(FloatToStr(e)); c := e; Print(c); end."
        << "0,375|0,375";
    // The variant has to keep the Currency tag through the sums: 1000 units plus 1000, times 3, is
    // 6000. The comparison with the literal 0.6 must hold although that literal is a float.
    QTest::newRow("through variants")
        << "var c: Currency; v: Variant;\nbegin c := 0.1; v := c; v := v + c; v := v * 3; Print(v); Print(v = 0.6); c := v; Print(-c); end."
        << "0,6|True|-0,6";
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Trunc cuts towards zero, so
    // -1.75 gives -1.
    QTest::newRow("rounding to an integer") << "var c: Currency;\nbegin c := 2.5; Print(Round(c)); c := 3.5; Print(Round(c)); c := -1.75;"
                                               " Print(Trunc(c)); end."
                                            << "2|4|-1";
    // The start value is 9 * 10^18 units and a signed 64-bit integer ends near 9.22 * 10^18. A
    // hundred times as much cannot be held and must raise an error, not wrap to a wrong amount.
    QTest::newRow("overflow is an error") << "var c: Currency;\nbegin c := 900000000000000;\n c := c * 100; end."
                                          << "Přetečení hodnoty typu Currency na 3:2!";
    // The variable z is never assigned, so it is zero. Currency division has its own path through
    // integer units and must report the same error as div.
    QTest::newRow("division by zero") << "var c, z: Currency;\nbegin c := 1;\n c := c / z; end."
                                      << "Dělení nulou na 3:2!";
}

void TestScriptEngine::currency()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(run(source), expected);
}

// Checks what AddMethod accepts, refuses and keeps. The first method is registered before the
// others because the test later expects it at the front of the list, with its category and
// description unchanged.
void TestScriptEngine::publishedRegistry()
{
    TfsScript s;
    s.AddMethod(QStringLiteral("function IncDate(ADate: TDateTime; Days, Months, Years: Integer): TDateTime"),
                [](TfsMethodHelper& h) { return h.GetVParam(0); }, QStringLiteral("G Date & time functions"),
                QStringLiteral("Vrací <ADate>  s přičteným počtem dní, měsíců, let."));
    // Signature texts as the modules register them, odd spacing and duplicate names included.
    const char* const signatures[] = {
        "function FltMin(F1,F1: Extended): Extended",
        "procedure ErrorMsg (SText: String)",
        "function DelStartSpaces(S: String): String;",
        "function NPos(C: Char; S: string; N: Byte): Byte",
        "function DaysInPeriod(Date1, Date2: TDateTime): Longint",
        "procedure DateDiff(Date1, Date2: TDateTime; var Days, Months, Years: Word)",
        "function WeeksInYear(const AValue: TDateTime): Word",
        "function NumberToCurrencyStr(value:Currency):String",
        "function executeSQLCommand(connection:TADOConnection; SQLText: string; var errMsg:string): boolean",
        "function ConcatenateWherePartsOfSQL(whereParts: array of String):String",
        "function getEventCode:string",
        "function _(S:String):String",
        "function SelectSQLRecord(FormCaption, FormLabel:string; SQL, keyfield, listfield:string):Variant",
        "procedure Directory_Delete(const Path: string; const Recursive: Boolean = False)",
        "function VratDenniVysledek(Q:TfrxADOQuery; typCasoveSlozky:string; typJednotky:integer; datum:TDateTime):double",
        "function Cardinals(a: Cardinal; b: Int64; c: Single; d: Float; e: Double): TModalResult",
    };
    // The handlers do nothing, as only the parsing matters here: AddMethod raises on a signature
    // it cannot read, which would fail the test. Names are accepted that are repeated within one
    // parameter list, consist of an underscore, or use types foreign to the engine.
    for (const char* sig : signatures)
        s.AddMethod(QString::fromUtf8(sig), [](TfsMethodHelper&) { return TfsVariant(); }, QStringLiteral("X"));
    const auto methods = s.Methods();
    QCOMPARE(methods.front().Name, QStringLiteral("IncDate"));
    QCOMPARE(methods.front().Category, QStringLiteral("G Date & time functions"));
    QCOMPARE(methods.front().Description, QStringLiteral("Vrací <ADate>  s přičteným počtem dní, měsíců, let."));
    // FormatDateTime is not registered in this test, so finding it shows that Methods also lists
    // the functions a script inherits.
    bool sawParentFunction = false;
    for (const auto& m : methods)
        sawParentFunction |= m.Name == QLatin1String("FormatDateTime");
    QVERIFY(sawParentFunction);

    // The type after the colon is missing. The error must come at registration, not when a script
    // first calls the function.
    QVERIFY_THROWS_EXCEPTION(EfsScriptError,
                             s.AddMethod(QStringLiteral("function Broken(a: ): Integer"),
                                         [](TfsMethodHelper&) { return TfsVariant(); }));
    // A misspelt leading word stays as registered and declares a procedure,
    // but never one with a result.
    s.AddMethod(QStringLiteral("proocedure Split(const S: String; var a, b: String)"), [](TfsMethodHelper& h) {
        // The results go back through the two var parameters, numbers 1 and 2: 'abc' is split into
        // 'a' and 'bc'.
        h.SetVParam(1, TfsVariant(h.GetVParam(0).toString().left(1)));
        h.SetVParam(2, TfsVariant(h.GetVParam(0).toString().mid(1)));
        return TfsVariant();
    });
    // The signature must come back exactly as it was registered, misspelt word included, since the
    // text is kept and not rebuilt from the parsed parts.
    QString splitText;
    for (const auto& m : s.Methods())
        if (m.Name == QLatin1String("Split"))
            splitText = m.Signature;
    QCOMPARE(splitText, QStringLiteral("proocedure Split(const S: String; var a, b: String)"));
    // With a result type after the parameters the misspelt word can no longer be taken for a
    // procedure, so the registration is refused.
    QVERIFY_THROWS_EXCEPTION(EfsScriptError, s.AddMethod(QStringLiteral("functoin Odd(a: Integer): Integer"),
                                                         [](TfsMethodHelper&) { return TfsVariant(); }));
    // A single word leaves no name after the leading one, so this is refused as well.
    QVERIFY_THROWS_EXCEPTION(EfsScriptError, s.AddMethod(QStringLiteral("Lonely"),
                                                         [](TfsMethodHelper&) { return TfsVariant(); }));
    // Declared before the handler that captures it by reference, and read after the run.
    QString printed;
    s.AddMethod(QStringLiteral("procedure Show(v: String)"), [&printed](TfsMethodHelper& h) {
        printed = h.GetVParam(0).toString();
        return TfsVariant();
    });
    s.SetLines(QStringLiteral("var x, y: String; begin Split('abc', x, y); Show(x + '|' + y); end."));
    // Execute is called without Compile here, so it has to compile the newly set lines itself.
    s.Execute();
    QCOMPARE(printed, QStringLiteral("a|bc"));
}

void TestScriptEngine::handlerExceptionsPassUnchanged()
{
    TfsScript s;
    s.AddMethod(QStringLiteral("procedure Fail"), [](TfsMethodHelper&) -> TfsVariant { throw ETestErrorMessage(QStringLiteral("m")); });
    s.SetLines(QStringLiteral("begin\n  Fail;\nend."));
    QVERIFY(s.Compile());
    // The exact class is asked for: a handler's exception must leave Execute as it was thrown, so
    // that the caller can catch it by type.
    QVERIFY_THROWS_EXCEPTION(ETestErrorMessage, s.Execute());
    // The exception itself carries no position, so the script has to remember where it was, the
    // start of the Fail statement.
    QCOMPARE(s.ErrorPos(), QStringLiteral("2:3"));

    s.SetLines(QStringLiteral("begin Abort; end."));
    QVERIFY_THROWS_EXCEPTION(EAbort, s.Execute());
}

void TestScriptEngine::interruptedEndlessLoop()
{
    // Neither a loop nor an except part may keep a stopped script alive.
    TfsScript s;
    s.SetLines(QStringLiteral("var i: Integer;\nbegin\n  while true do\n    try\n      i := i + 1;\n    except\n    end;\nend."));
    QVERIFY(s.Compile());
    // The delay gives the loop time to start, so that Terminate meets a running script. The thread
    // uses s by reference and must be joined before s is destroyed.
    std::thread stopper([&s] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.Terminate();
    });
    // Tells a run ended by EfsTerminated from one that simply returned, which the catch part alone
    // would not show.
    bool terminated = false;
    try {
        s.Execute();
    } catch (const EfsTerminated& e) {
        terminated = true;
        QCOMPARE(e.Message(), QStringLiteral("Běh skriptu byl přerušen"));
    }
    stopper.join();
    QVERIFY(terminated);
    // The loop had really run, and the variables can still be read after an interrupted run.
    QVERIFY(s.GetVariable(QStringLiteral("i")).toInt() > 0);
    // The flag is cleared after the run: the script runs again.
    s.SetLines(QStringLiteral("var i: Integer;\nbegin i := 1; end."));
    // Had the stop request outlived the first run, this one would end at once with EfsTerminated.
    s.Execute();
    QCOMPARE(s.GetVariable(QStringLiteral("i")).toInt(), 1);
}

void TestScriptEngine::twoThreadsAtOnce()
{
    // The global unit is shared read-only; each thread has its own script.
    const QString source = QStringLiteral(
        "function Fib(n: Integer): Integer;\nbegin if n < 2 then Result := n else Result := Fib(n-1) + Fib(n-2); end;\n"
        "var k: Integer; s: String; total: Integer;\n"
        "begin for k := 1 to 200 do begin s := s + Chr(65 + k mod 26); total := total + Fib(Seed); end; end.");
    // Runs on a second thread, so it makes no test checks itself: a failed check would return from
    // the lambda, not from the test. The results go out through references, a separate set for
    // each thread, and are compared after both joins.
    auto worker = [&source](int seed, qint64& total, QString& text, bool& ok) {
        TfsScript s;
        // The source uses Seed without declaring it, so it has to be entered before Compile.
        s.AddVariable(QStringLiteral("Seed"), QStringLiteral("Integer"), TfsVariant(qint64(seed)));
        s.SetLines(source);
        ok = s.Compile();
        if (!ok)
            return;
        // Variables declared in the source start anew in each run. If they carried over, the five
        // runs would add up and the total would be five times the expected one.
        for (int rep = 0; rep < 5; ++rep)
            s.Execute();
        total = s.GetVariable(QStringLiteral("total")).toInt();
        text = s.GetVariable(QStringLiteral("s")).toString();
    };
    qint64 t1 = 0, t2 = 0;
    QString s1, s2;
    bool ok1 = false, ok2 = false;
    // std::thread copies its arguments, so std::ref is needed for the results to reach the locals
    // here.
    std::thread a(worker, 12, std::ref(t1), std::ref(s1), std::ref(ok1));
    std::thread b(worker, 13, std::ref(t2), std::ref(s2), std::ref(ok2));
    a.join();
    b.join();
    QVERIFY(ok1 && ok2);
    // Fib(12) is 144 and Fib(13) is 233, each added 200 times. Different seeds make a mix-up
    // between the threads visible in the totals.
    QCOMPARE(t1, qint64(200 * 144));
    QCOMPARE(t2, qint64(200 * 233));
    QCOMPARE(s1.size(), 200);
    // The text depends on k and not on the seed, so both threads must build the same one. It
    // starts with B because k starts at 1: Chr(65 + 1).
    QCOMPARE(s1, s2);
    QVERIFY(s1.startsWith(QLatin1String("BCD")));
}

void TestScriptEngine::callFromOutside()
{
    TfsScript s;
    s.SetLines(QStringLiteral("var Calls: Integer;\nfunction Twice(x: Integer; suffix: String = '!'): String;\n"
                              "begin Inc(Calls); Result := IntToStr(x * 2) + suffix; end;\nbegin end."));
    // The script is compiled but not executed: CallFunction can call a routine without a run of
    // the main block before it.
    QVERIFY(s.Compile());
    // The name is found in any case, and the missing second argument takes its default, so 21
    // gives '42!'.
    QCOMPARE(s.CallFunction(QStringLiteral("twice"), {TfsVariant(qint64(21))}).toString(), QStringLiteral("42!"));
    QCOMPARE(s.CallFunction(QStringLiteral("TWICE"), {TfsVariant(qint64(1)), TfsVariant(QStringLiteral("?"))}).toString(),
             QStringLiteral("2?"));
    // Both calls counted in the same global, so variables live on between calls from outside.
    QCOMPARE(s.GetVariable(QStringLiteral("calls")).toInt(), 2);
    QVERIFY_THROWS_EXCEPTION(EfsScriptError, s.CallFunction(QStringLiteral("Missing")));

    // A value set between runs is where the next run starts.
    TfsScript t;
    t.AddVariable(QStringLiteral("N"), QStringLiteral("Integer"), TfsVariant(qint64(1)));
    t.SetLines(QStringLiteral("var r: Integer;\nbegin r := N * 2; N := 0; end."));
    QVERIFY(t.Compile());
    t.Execute();
    QCOMPARE(t.GetVariable(QStringLiteral("r")).toInt(), 2);
    // The script itself sets N to 0 at its end, yet each run must begin with the value set from
    // outside. With 5 entered here the next two runs both give 10; a leftover 0 would make the
    // last one give 0.
    t.SetVariable(QStringLiteral("n"), TfsVariant(qint64(5)));
    t.Execute();
    QCOMPARE(t.GetVariable(QStringLiteral("r")).toInt(), 10);
    t.Execute();
    QCOMPARE(t.GetVariable(QStringLiteral("r")).toInt(), 10);
}

// The rows are evaluated against ReportHost. A reference stands in angle brackets with the data
// set, a dot and the quoted field name; system values and aggregates use the same brackets.
void TestScriptEngine::expressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // A zero date counts as no date and prints as empty text; the row below takes the other branch
    // with a real day.
    QTest::newRow("date field with display format, zero prints empty")
        << "IIF(<MainDataSet.\"Zero\">=0,'',FormatDateTime('dd.mm.yyyy',<MainDataSet.\"Zero\">))" << "";
    QTest::newRow("date field with display format")
        << "IIF(<MainDataSet.\"Day\">=0,'',FormatDateTime('dd.mm.yyyy',<MainDataSet.\"Day\">))" << "16.12.2026";
    // The first '>' closes the reference and the '>=' after it is the comparison. Reading '>>' or
    // the longest run of signs as one token would break this: 10 >= 0 is True.
    QTest::newRow("reference followed by >=") << "<MainDataSet.\"Amount\">>=0" << "True";
    QTest::newRow("currency field") << "NumberToCurrencyStr(<MainDataSet.\"Amount\">)" << "10,00 Kč";
    QTest::newRow("numeric field with display format") << "FormatFloat('#,##0.00',<MainDataSet.\"Amount\">)" << "10,00";
    QTest::newRow("bare field reference") << "MainDataSet.\"Name\"" << "Oběd";
    // The outer brackets hold an aggregate whose argument has brackets of its own, so the end has
    // to be found by nesting and not at the first '>'.
    QTest::newRow("band sum") << "NumberToCurrencyStr(<SUM(<MainDataSet.\"Amount\">, MasterDataBand)>)" << "1 234,50 Kč";
    QTest::newRow("band sum with display format") << "FormatFloat('#,##0.00',<SUM(<MainDataSet.\"Amount\">, MasterDataBand)>)"
                                                  << "1 234,50";
    // The same aggregate without outer brackets. No formatting function is applied, so the number
    // prints with as many decimals as it needs and without grouping.
    QTest::newRow("plain band sum") << "SUM(<MainDataSet.\"Amount\">, MasterDataBand)" << "1234,5";
    // The slash in the format stands for the date separator, which is a dot here. The mm after hh
    // means minutes, while the one between day and year means the month.
    QTest::newRow("date and time") << "FORMATDATETIME('dd/mm/yyyy hh:mm', <DATE>+<TIME>)" << "16.12.2026 10:30";
    QTest::newRow("group expression") << "IntToStr(<MainDataSet.\"Count\">)+'  '+DateToStr(<MainDataSet.\"Day\">)"
                                      << "7  16.12.2026";
    // Two texts are joined: '10' for the amount, without trailing decimals, and '10:30:00' for the
    // time.
    QTest::newRow("float and time conversions") << "FloatToStr(<MainDataSet.\"Amount\">)+TimeToStr(<TIME>)" << "1010:30:00";
    // The time part is zero, so it is left out of the text.
    QTest::newRow("date time to text") << "DateTimeToStr(<MainDataSet.\"Day\">)" << "16.12.2026";
    QTest::newRow("null field") << "IIF(<MainDataSet.\"Empty\"> = Null, 'none', 'some')" << "none";
    // The '#' could not be part of an ordinary identifier; the brackets delimit the name, so it
    // reaches the host whole.
    QTest::newRow("page number variable") << "'Strana ' + IntToStr(<PAGE#>)" << "Strana 3";
}

void TestScriptEngine::expressions()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // A fresh host for each row, so the list of aggregate calls starts empty and its size can be
    // compared with 1.
    ReportHost host;
    TfsExpression e;
    QVERIFY2(e.Compile(expression), qPrintable(e.ErrorMsg() + QLatin1Char(' ') + e.ErrorPos()));
    QCOMPARE(e.Evaluate(host).toString(), expected);
    if (expression.contains(QLatin1String("SUM("))) {
        // One call means the sum is not worked out again while the expression is evaluated. The
        // argument text must arrive with its brackets, just as it was written.
        QCOMPARE(host.aggregateCalls.size(), 1);
        QCOMPARE(host.aggregateCalls.front(), QStringLiteral("SUM MasterDataBand <MainDataSet.\"Amount\">"));
    }
}

// Values given to SetVariable are expression texts, evaluated when the variable is used, so a text
// value needs its own quotes. The evaluator looks at these variables as well as at the host's
// values.
void TestScriptEngine::reportVariablesAndTexts()
{
    ReportHost host;
    TfsExpressionEvaluator ev(&host);
    // A name with a leading space and an empty value must be accepted without an error.
    ev.SetVariable(QStringLiteral(" APP"), QString());
    ev.SetVariable(QStringLiteral("S_ReportName"), QStringLiteral("'O''Neil'"));
    ev.SetVariable(QStringLiteral("I_Count"), QStringLiteral("5"));
    // One variable may refer to another: I_Count gives 5, so this one evaluates to 10.
    ev.SetVariable(QStringLiteral("F_Double"), QStringLiteral("<I_Count> * 2"));
    ev.SetVariable(QStringLiteral("B_Flag"), QStringLiteral("True"));
    // A variable that refers to itself can be entered. Evaluating it further down has to raise an
    // error and not recurse without end.
    ev.SetVariable(QStringLiteral("Loop"), QStringLiteral("<Loop> + 1"));
    QCOMPARE(ev.Evaluate(QStringLiteral("<S_ReportName>")).toString(), QStringLiteral("O'Neil"));
    QCOMPARE(ev.Evaluate(QStringLiteral("<F_Double>")).toInt(), 10);
    // A variable is found with and without angle brackets, and the text True gives a Boolean that
    // can serve as a condition.
    QCOMPARE(ev.Evaluate(QStringLiteral("IIF(<B_Flag>, S_ReportName, '')")).toString(), QStringLiteral("O'Neil"));
    // Each part in square brackets is evaluated and replaced by its text. PAGE# is not among the
    // variables set above, so its 3 comes from the host.
    QCOMPARE(ev.ExpandText(QStringLiteral("Strana [PAGE#] z [I_Count]: [S_ReportName]")),
             QStringLiteral("Strana 3 z 5: O'Neil"));
    QCOMPARE(ev.ExpandText(QStringLiteral("[FORMATDATETIME('dd/mm/yyyy hh:mm', <DATE>+<TIME>)]")),
             QStringLiteral("16.12.2026 10:30"));
    // A bracket that is never closed starts no expression, so the text is returned unchanged.
    QCOMPARE(ev.ExpandText(QStringLiteral("no brackets [ unclosed")), QStringLiteral("no brackets [ unclosed"));
    QVERIFY_THROWS_EXCEPTION(EfsScriptError, ev.Evaluate(QStringLiteral("<Loop>")));
    try {
        ev.Evaluate(QStringLiteral("1 +"));
        // Reached only if Evaluate did not throw; without it a missing error would pass unnoticed.
        QFAIL("no error");
    } catch (const EfsScriptError& e) {
        // The position stands inside the message here, and 1:4 is just after the last of the three
        // characters.
        QCOMPARE(e.Message(), QStringLiteral("Neočekávaný konec textu na 1:4!"));
    }
}

void TestScriptEngine::reportEngineHook()
{
    // The report replaces its references by literals before it asks.
    QCOMPARE(fsEvaluate(QStringLiteral("IIF(0=0,'',FormatDateTime('dd.mm.yyyy',0))")).toString(), QString());
    // Grouping uses a space and decimals a comma, whatever the format text itself writes.
    QCOMPARE(fsEvaluate(QStringLiteral("FormatFloat('#,##0.00',1234.5)")).toString(), QStringLiteral("1 234,50"));
    // The sign stands before the amount and the zero before the comma is kept, so a value between
    // -1 and 0 stays readable.
    QCOMPARE(fsEvaluate(QStringLiteral("NumberToCurrencyStr(-0.5)")).toString(), QStringLiteral("-0,50 Kč"));
    // Dates arrive as day numbers counted from 30.12.1899, so 46372 is 16.12.2026.
    QCOMPARE(fsEvaluate(QStringLiteral("IntToStr(7)+'  '+DateToStr(46372)")).toString(), QStringLiteral("7  16.12.2026"));
    QCOMPARE(fsEvaluate(QStringLiteral("2 * 3")).toInt(), 6);
    // No host is passed in, so a name the engine does not know has nowhere to be resolved and must
    // raise.
    QVERIFY_THROWS_EXCEPTION(EfsScriptError, fsEvaluate(QStringLiteral("Unknown + 1")));
    QVERIFY_THROWS_EXCEPTION(EfsScriptError, fsEvaluate(QStringLiteral("(1")));
}

// Runs the slots with a core application object, so no display is needed. The moc output is
// included below because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestScriptEngine)
#include "tst_script_engine.moc"
