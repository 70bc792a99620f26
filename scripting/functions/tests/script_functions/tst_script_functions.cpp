/*
 * Checks the function modules that add utility functions to the scripting engine, from their
 * registered metadata to the results scripts get from them. Registration happens once, in
 * initTestCase, on the shared TfsScript::GlobalUnit(), and the later tests depend on it. One group
 * of tests reads the unit's method list and compares names, order, signatures and descriptions.
 * The other group passes Pascal source through run() and compares the printed text, either as a
 * whole program or as one expression per data row. A small local module covers a registered
 * function that its dispatcher does not handle.
 */
#include "platform/script/fsRTTIModule.h"
#include "platform/script/tests/ScriptRunner.h"
#include "scripting/functions/FunctionModules.h"

#include <QTest>

namespace {

// A module that registers a name it has no branch for.
class SilentModule : public TfsRTTIModule {
public:
    // Registers the function as soon as the object is built. Its category "Test" lacks the "G "
    // prefix, so moduleOrder does not count it, and no registrationTable row lists it.
    explicit SilentModule(TfsScript& s)
        : TfsRTTIModule(s)
    {
        AddMethod(QStringLiteral("function NoBranch(X: Integer): Variant"), QStringLiteral("Test"), QString());
    }

protected:
    // Called with the name of the script function. NoBranch matches no comparison here, so the
    // initial Null is returned; namesIgnoreCase checks that the script sees it as VarIsNull =
    // True.
    TfsVariant callMethod(const QString& M, TfsMethodHelper&) override
    {
        TfsVariant Result = TfsVariant::Null();
        if (sameName(M, "SomethingElse"))
            Result = TfsVariant(qint64(1));
        return Result;
    }
};

// Uses a new ScriptRunner for each call, so no runner is shared between rows or tests. What
// carries over is the global unit with its registered functions. In the expected texts, the
// outputs of successive Print calls are separated by '|'.
QString run(const QString& source)
{
    ScriptRunner r;
    return r.run(source);
}

} // namespace

// Qt Test runs initTestCase before the other slots and pairs each test with the slot of the same
// name plus _data, which supplies its rows. Renaming one of a pair without the other breaks that
// link.
class TestScriptFunctions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void registrationTable_data();
    void registrationTable();
    void descriptionsVerbatim();
    void moduleOrder();
    void namesIgnoreCase();
    void scripts_data();
    void scripts();

private:
    // Owned by the test object, so the module stays alive while the scripts that call NoBranch
    // run.
    std::unique_ptr<SilentModule> m_silent;
};

void TestScriptFunctions::initTestCase()
{
    // Must come before any test reads the method list or runs a script. If the repeated call added
    // entries again, registrationTable would fail, because each name would then appear twice in
    // its category.
    registerScriptFunctionModules(TfsScript::GlobalUnit());
    // A second registration changes nothing.
    registerScriptFunctionModules(TfsScript::GlobalUnit());
    m_silent = std::make_unique<SilentModule>(TfsScript::GlobalUnit());
}

// Each row gives a category and the complete list of its function names in registration order. A
// function added, removed or moved in a module needs the same change here. The row name is just a
// label in the test output.
void TestScriptFunctions::registrationTable_data()
{
    // Column names and types must match the QFETCH calls in registrationTable.
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("TGStrUtilRTTIModule") << "G String functions"
                                         << QStringList { "ReplaceStr", "TranslateStr", "FilterStr", "DelAllSpaces",
                                                "DelChars", "DelStartSpaces", "DelStartCountOfChars", "DelEndSpaces",
                                                "DelStartEndSpaces", "DelDoubleSpaces", "TabToSpace", "NPos",
                                                "BuildStr", "AddCharsLeft", "AddCharsRight", "LeftStrRightSpaces",
                                                "RightStrLeftSpaces", "CenterStr", "CompStr", "CopyToMyChar",
                                                "CopyToSpace", "FirstCharsUpper", "WordCount", "WordPosition",
                                                "ExtractWord", "DeleteNthWord", "WordIndex", "StringPos",
                                                "IsWordPresent", "LastChar", "GetMD5Hash", "GetSHA1Hash" };
    QTest::newRow("TGNumbersRTTIModule") << "G Mathematical functions"
                                         << QStringList { "FltRound", "FltRoundToIncrement", "FltMin", "FltMax",
                                                "FltEqual" };
    QTest::newRow("TGDatUtilRTTIModule") << "G Date & time functions"
                                         << QStringList { "IncDate", "IncYear", "IncMonth", "IncDay", "IncTime",
                                                "CutTime", "CutSeconds", "FirstDayOfWeek", "LastDayOfWeek",
                                                "FirstDayOfMonth", "LastDayOfMonth", "DateBeginOfQuarter",
                                                "DateEndOfQuarter", "DateBeginOfHalfYear", "DateEndOfHalfYear",
                                                "DateBeginOfYear", "DateEndOfYear", "DaysInPeriod", "TimeToFloat",
                                                "FloatToTime", "FloatToTimeString", "inInterval", "DayOfTheWeek",
                                                "ExtractDay", "ExtractMonth", "ExtractYear", "DateDiff", "EndOfTheDay",
                                                "WeekOfTheYear", "WeekOfTheMonth", "WeeksInYear" };
    QTest::newRow("TFormatFcRTTIModule") << "G Format functions"
                                         << QStringList { "NumberToCurrencyStr", "NumberToText" };
    QTest::newRow("TDBUtilsRTTIModule") << "G Database Utilities"
                                        << QStringList { "executeSQLCommand", "getRecordCountFromQuery",
                                               "getNextRecordSerialNumber", "DB_DateTimeToSQLConst", "DB_DateToSQLConst",
                                               "DB_VariantToSQLConst", "SQLFunc_ExtractYear", "SQLFunc_ExtractMonth",
                                               "SQLFunc_ExtractDay", "SQLFunc_AddYear", "SQLFunc_AddMonth",
                                               "SQLFunc_AddDay", "SQL_StrConcatOperator", "DB_AddRecordToLog",
                                               "IsDataSetInInsertState", "IsDataSetInEditState" };
    QTest::newRow("TGSQLUtilsRTTIModule") << "G SQL Utils"
                                          << QStringList { "DecomposeSQLSelectClause", "ComposeSQLSelectClause",
                                                 "GetSelectPartOfSQLSelectClause", "GetFromPartOfSQLSelectClause",
                                                 "GetWherePartOfSQLSelectClause", "GetGroupByPartOfSQLSelectClause",
                                                 "GetHavingPartOfSQLSelectClause", "GetUnionPartOfSQLSelectClause",
                                                 "GetOrderByPartOfSQLSelectClause", "SetSelectPartOfSQLSelectClause",
                                                 "SetFromPartOfSQLSelectClause", "SetWherePartOfSQLSelectClause",
                                                 "SetGroupByPartOfSQLSelectClause", "SetHavingPartOfSQLSelectClause",
                                                 "SetUnionPartOfSQLSelectClause", "SetOrderByPartOfSQLSelectClause",
                                                 "AppendToWherePartOfSQLSelectClause", "DeleteOrderByClauseInSQL",
                                                 "ConcatenateWherePartsOfSQL", "GetAliasFromTableName" };
    QTest::newRow("TPublicvariablesRTTIModule") << "G Public variables"
                                                << QStringList { "SetPublicVarValueDefault",
                                                       "GetPublicVarValueDefault" };
    QTest::newRow("TGEventParametersRTTIModule") << "G Event Parameters"
                                                 << QStringList { "getEventCode", "getEventDataSet" };
}

// Collects the names of one category in the order of the unit's method list. Comparing whole lists
// catches missing, extra, duplicate and reordered names as well as changed letter case.
void TestScriptFunctions::registrationTable()
{
    QFETCH(QString, category);
    QFETCH(QStringList, names);
    QStringList registered;
    for (const TfsMethodInfo& m : TfsScript::GlobalUnit().Methods())
        if (m.Category == category)
            registered.append(m.Name);
    QCOMPARE(registered, names);
}

void TestScriptFunctions::descriptionsVerbatim()
{
    // Keyed by exact name, so letter case matters in these lookups, unlike in scripts. A later
    // entry with the same name overwrites an earlier one, and a missing name yields a default
    // TfsMethodInfo, which makes the comparison fail.
    QHash<QString, TfsMethodInfo> byName;
    for (const TfsMethodInfo& m : TfsScript::GlobalUnit().Methods())
        byName.insert(m.Name, m);
    // The texts are compared character for character, including spelling, spacing and the \r\n
    // line breaks. Any edit to a registered signature or description has to be repeated here.
    QCOMPARE(byName.value("CompStr").Description,
        QStringLiteral("Porovná <S1> a <S2>, case-sensitive.\r\n Vrací : \r\n-1 : <S1> < <S2>\r\n0 : <S1> = <S2>\r\n"
                       "1 : <S1> > <S2>"));
    QCOMPARE(byName.value("DaysInPeriod").Description,
        QStringLiteral("Varcí počet dnů mezi <Date1> a <Date2>, pokud <Date1> = <Date2> vrací 1."));
    QCOMPARE(byName.value("FltMin").Signature, QStringLiteral("function FltMin(F1,F1: Extended): Extended"));
    QCOMPARE(byName.value("NPos").Signature, QStringLiteral("function NPos(C: Char; S: string; N: Byte): Byte"));
    QCOMPARE(byName.value("NumberToCurrencyStr").Signature,
        QStringLiteral("function NumberToCurrencyStr(value:Currency):String"));
    QCOMPARE(byName.value("NumberToCurrencyStr").Category, QStringLiteral("G Format functions"));
    QCOMPARE(byName.value("DecomposeSQLSelectClause").Signature,
        QStringLiteral("proocedure DecomposeSQLSelectClause(const SQL:TStrings;var selectPart,fromPart,wherePart,"
                       "groupByPart,havingPart,unionPart, orderByPart:String)"));
    QCOMPARE(byName.value("GetAliasFromTableName").Description, QStringLiteral("Returns givent table alias of SQL query."));
    QCOMPARE(byName.value("DB_VariantToSQLConst").Description,
        QStringLiteral("Převede hodnotu variant do řetězcové konstanty pro vložení do SQL výrazu. Výsledná konstanta je "
                       "vytvořena podle variant typu předané hodnoty. Parametr connection je potřebný jen pro hodnoty "
                       "TDateTime, jnak může být nil."));
    QCOMPARE(byName.value("getNextRecordSerialNumber").Signature,
        QStringLiteral("function getNextRecordSerialNumber(_connection:TADOConnection; tableName, "
                       "serialNumberFieldName:string; filtr:string = ''):longint"));
    QCOMPARE(byName.value("DB_AddRecordToLog").Description, QStringLiteral("Přídá záznam do systémového logu."));
    QCOMPARE(byName.value("SetPublicVarValueDefault").Description,
        QStringLiteral("Sets public variable value. If value equals default value then public variable is deleted. If "
                       "parameter comment is empty then variable comment is not changed."));
    QCOMPARE(byName.value("getEventDataSet").Signature, QStringLiteral("function getEventDataSet:TDataSet"));
}

void TestScriptFunctions::moduleOrder()
{
    // The modules publish in their fixed order. A category counts where its
    // last function stands: NumberToCurrencyStr keeps the place of the
    // standard library's entry it replaced.
    QStringList categories;
    for (const TfsMethodInfo& m : TfsScript::GlobalUnit().Methods())
        if (m.Category.startsWith(QLatin1String("G "))) {
            // Removing before appending moves a repeated category to its latest position: the
            // sequence A, B, A ends as B, A. At the first occurrence the removal does nothing.
            categories.removeAll(m.Category);
            categories.append(m.Category);
        }
    // Covers "G Utils" and "G IO Utils" too, which have no row in registrationTable.
    QCOMPARE(categories,
        QStringList({ "G Database Utilities", "G Utils", "G String functions", "G Mathematical functions",
            "G Date & time functions", "G Format functions", "G Event Parameters", "G Public variables",
            "G IO Utils", "G SQL Utils" }));
}

void TestScriptFunctions::namesIgnoreCase()
{
    // Three spellings of IncDate each add one day to 31 January 2020. DateDiff returns days,
    // months and years through its last three arguments: from 31 January one month leads to 29
    // February and one more day to 1 March, hence 1, 1, 0. Swapping the two dates gives the same
    // values.
    QCOMPARE(run(QStringLiteral("var d: TDateTime; dd, mm, yy: Word;\n"
                                "begin d := EncodeDate(2020, 1, 31);\n"
                                " Print(FormatDateTime('d.m.yyyy', incdate(d, 1, 0, 0))); "
                                "Print(FormatDateTime('d.m.yyyy', IncDate(d, 1, 0, 0)));"
                                " Print(FormatDateTime('d.m.yyyy', INCDATE(d, 1, 0, 0)));\n"
                                " DateDiff(d, EncodeDate(2020, 3, 1), dd, mm, yy); Print(dd); Print(mm); Print(yy);\n"
                                " DateDiff(EncodeDate(2020, 3, 1), d, dd, mm, yy); Print(dd); Print(mm); Print(yy);\n"
                                " Print(VarIsNull(NoBranch(1))); end.")),
        QStringLiteral("1.2.2020|1.2.2020|1.2.2020|1|1|0|1|1|0|True"));
}

// Each row holds one script expression and the text Print should give for it. Brackets around a
// result make empty strings and outer spaces visible.
void TestScriptFunctions::scripts_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // The literals are decoded as UTF-8 so that the Czech letters reach the script and the
    // comparison intact.
    auto row = [](const char* name, const char* expression, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(expression) << QString::fromUtf8(expected);
    };
    row("ReplaceStr ignores case", "ReplaceStr('aXa', 'x', 'yy')", "ayya");
    row("ReplaceStr with an empty search", "ReplaceStr('abc', '', 'z')", "abc");
    // Characters are mapped by position: a to x, b to y, d to z, while c, e and f stay. When the
    // two lists differ in length, as in the next row, the input comes back unchanged.
    row("TranslateStr", "TranslateStr('abcdef', 'abd', 'xyz')", "xyczef");
    row("TranslateStr of unequal lengths", "TranslateStr('abcdef', 'abd', 'xy')", "abcdef");
    // Removing the inner 'ab' from 'aabb' leaves a new 'ab', which must go as well. A single pass
    // would return 'ab'.
    row("FilterStr removes what a removal forms", "'[' + FilterStr('aabb', 'ab') + ']'", "[]");
    // The last argument says whether empty words are skipped, and leaving it out skips them. With
    // False, 'a,,b' has the words a, empty and b; a delimiter at the very end adds no further
    // word.
    row("WordCount with empty words", "WordCount('a,,b', ',', False)", "3");
    row("WordCount skipping empty words", "WordCount('a,,b', ',')", "2");
    row("WordCount with a delimiter at the end", "WordCount('a,b,', ',', False)", "2");
    row("ExtractWord skipping empty words", "ExtractWord(2, 'a;;b', ';')", "b");
    row("ExtractWord of an empty word", "'[' + ExtractWord(2, 'a;;b', ';', False) + ']'", "[]");
    // Empty words are skipped in the numbering, so word 2 is 'cd', and both commas before it
    // disappear with it. Deleting the first word in the next row also takes the delimiters on both
    // sides.
    row("DeleteNthWord of the last word", "DeleteNthWord(2, 'ab,,cd', ',')", "ab");
    row("DeleteNthWord of the first word", "DeleteNthWord(1, ',ab,cd', ',')", "cd");
    // A word that is not found gives -1. Note the argument order: WordIndex takes the text first,
    // IsWordPresent the word first.
    row("WordIndex is case-sensitive", "WordIndex('Jan Novak', 'novak', ' ')", "-1");
    row("IsWordPresent is case-sensitive", "IsWordPresent('novak', 'Jan Novak', ' ')", "False");
    // Three spaces have to be split: here one goes in front and two behind, while the next row
    // puts two in front. Both fit width div 2 minus length div 2: 2 - 1 = 1 and 3 - 1 = 2.
    row("CenterStr with an odd rest", "'[' + CenterStr('ab', 5) + ']'", "[ ab  ]");
    row("CenterStr with the larger part in front", "'[' + CenterStr('abc', 6) + ']'", "[  abc ]");
    row("LeftStrRightSpaces does not cut", "LeftStrRightSpaces('abcdef', 3)", "abcdef");
    // The registered signature declares a Byte result, yet the position must come back whole.
    // Reduced to a byte, 300 would become 44.
    row("NPos beyond 255", "NPos('a', BuildStr('x', 299) + 'a', 1)", "300");
    row("MD5", "GetMD5Hash('abc')", "900150983CD24FB0D6963F7D28E17F72");
    row("MD5 of a letter above 127 hashes '?'", "GetMD5Hash('čaj')", "FF8E745B20E23916A9BECF055EA612D9");
    // The 0.75 is 18:00, which must survive the month change. 31 January plus one month has no
    // matching day, so the last day of February is used, the 29th in leap year 2020.
    row("IncDate clips to the month's end",
        "FormatDateTime('d.m.yyyy hh:nn', IncDate(EncodeDate(2020, 1, 31) + 0.75, 0, 1, 0))", "29.2.2020 18:00");
    row("IncMonth back from 31 March", "FormatDateTime('d.m.yyyy', IncMonth(EncodeDate(2021, 3, 31), -1))",
        "28.2.2021");
    // 50 000 minutes are 34 days (48 960 minutes) plus 1 040 minutes, that is 17:20, and 34 days
    // after 1 January is 4 February.
    row("IncTime by 50 000 minutes",
        "FormatDateTime('d.m.yyyy hh:nn', IncTime(EncodeDate(2020, 1, 1), 0, 50000, 0, 0))", "4.2.2020 17:20");
    // Both end days count, so equal dates give 1 and not 0.
    row("DaysInPeriod of one day", "DaysInPeriod(EncodeDate(2020, 5, 5), EncodeDate(2020, 5, 5))", "1");
    row("inInterval at its start", "inInterval(EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 2), EncodeDate(2020, 1, 1))",
        "True");
    row("inInterval at its end", "inInterval(EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 2), EncodeDate(2020, 1, 2))",
        "True");
    // The whole day counts as 24 hours and 2:30 as 2.5, while the 45 seconds are dropped. The
    // expected texts use a decimal comma.
    row("TimeToFloat ignores seconds", "FloatToStr(TimeToFloat(1 + EncodeTime(2, 30, 45, 0)))", "26,5");
    // The argument is in hours, and the hour part does not wrap at 24. In the next row, -0.25
    // hours has an hour part of zero, so the minus sign must be kept separately from it.
    row("FloatToTimeString beyond a day", "FloatToTimeString(25.5)", "25:30");
    row("FloatToTimeString negative with seconds", "FloatToTimeString(-0.25, True)", "-0:15:00");
    // Halves move away from zero in both directions. Rounding to even would give 2 and -2 for
    // these two rows.
    row("FltRound half up", "FloatToStr(FltRound(2.5, 0))", "3");
    row("FltRound half down", "FloatToStr(FltRound(-2.5, 0))", "-3");
    // The second argument picks the direction: 1 up, -1 down, 0 nearest. 12.3 lies between the
    // multiples 10 and 15.
    row("FltRoundToIncrement up", "FloatToStr(FltRoundToIncrement(12.3, 1, 5))", "15");
    row("FltRoundToIncrement down", "FloatToStr(FltRoundToIncrement(12.3, -1, 5))", "10");
    // 12.5 / 5 is 2.5, a tie that goes up to 3 * 5 = 15; rounding to even would give 10.
    row("FltRoundToIncrement to nearest", "FloatToStr(FltRoundToIncrement(12.5, 0, 5))", "15");
    row("FltRoundToIncrement tie above 16", "FloatToStr(FltRoundToIncrement(152.5, 0, 1))", "153");
    // 20.125 is exact in binary but 0.01 is not, so the quotient near 2012.5 could land on either
    // side of the tie. The result must still go up.
    row("FltRoundToIncrement tie of hundredths", "FloatToStr(FltRoundToIncrement(20.125, 0, 0.01))", "20,13");
    // 20 December 2020 is a Sunday.
    row("LastDayOfWeek of a Sunday", "FormatDateTime('d.m.yyyy hh:nn', LastDayOfWeek(EncodeDate(2020, 12, 20) + 0.75))",
        "20.12.2020 00:00");
    // Weeks start on Monday, so a Sunday belongs to the week that began six days earlier.
    row("FirstDayOfWeek of a Sunday", "FormatDateTime('d.m.yyyy', FirstDayOfWeek(EncodeDate(2020, 12, 20)))",
        "14.12.2020");
    // 1 January 2021 is a Friday, so by ISO numbering it still lies in the last week of 2020,
    // which has 53 weeks.
    row("WeekOfTheYear of 1 January 2021", "WeekOfTheYear(EncodeDate(2021, 1, 1))", "53");
    row("WeeksInYear 2020", "WeeksInYear(EncodeDate(2020, 6, 1))", "53");
    row("WeeksInYear 2021", "WeeksInYear(EncodeDate(2021, 6, 1))", "52");
    // The registered signature gives both parameters the same name, so the arguments have to be
    // told apart by position. FltMin and FltMax with 3 and 2 show that both values are used.
    row("FltMin by position", "FloatToStr(FltMin(3, 2))", "2");
    row("FltMax by position", "FloatToStr(FltMax(3, 2))", "3");
    row("NumberToText", "NumberToText(1050000)", "jedenmilionpadesáttisíc");
    row("NumberToCurrencyStr", "NumberToCurrencyStr(1234.5)", "1 234,50 Kč");
    row("NumberToCurrencyStr negative", "NumberToCurrencyStr(-0.5)", "-0,50 Kč");
    // 0.125 is exact in binary, so this is a true tie; rounding to even would give 0,12.
    row("NumberToCurrencyStr half away from zero", "NumberToCurrencyStr(0.125)", "0,13 Kč");
}

// Wraps the row's expression in a one-statement program, so a row can hold anything that Print
// accepts as its argument.
void TestScriptFunctions::scripts()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(run(QStringLiteral("begin Print(%1); end.").arg(expression)), expected);
}

// Generates a main() with a QCoreApplication, so the tests need no display. The .moc include after
// it is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestScriptFunctions)
#include "tst_script_functions.moc"
