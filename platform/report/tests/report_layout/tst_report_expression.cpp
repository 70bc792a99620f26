/*
 * Checks the evaluator of report expressions against a small fake context, without a report or a
 * database. Expanding a text asks the context for fields, variables and aggregates; what the
 * evaluator does not work out itself goes to Hook with those values already written in as
 * literals. Context records what it was handed, so a test can tell a computed result from one that
 * the hook answered. Further tests cover error messages, the search for aggregate calls and the
 * writing of literals.
 */
#include "platform/report/ReportComponents.h"
#include "platform/report/ReportExpression.h"

#include <QTest>

namespace {

// Data set "T" with n = 5, d = 2.5, s = "O'Neil"; variables S_A = 'x''y', V = <T."n"> * 2;
// aggregates answer 42; the hook answers "{expression}" when it is on.
class Context : public TfrxExpressionContext {
public:
    bool hookOn = true;
    QStringList hookCalls;

    // False means that the field is unknown and becomes an error. The field "null" returns true
    // with an invalid value, so an empty field stays apart from a missing one.
    bool FieldValue(const QString& dataSet, const QString& field, QVariant& value) override
    {
        if (dataSet != QLatin1String("T"))
            return false;
        if (field == QLatin1String("n"))
            value = 5;
        else if (field == QLatin1String("d"))
            value = 2.5;
        else if (field == QLatin1String("s"))
            value = QStringLiteral("O'Neil");
        else if (field == QLatin1String("null"))
            value = QVariant();
        else
            return false;
        return true;
    }
    // The variables S_A, V and LOOP are expressions of their own, evaluated in this same context.
    // LOOP therefore asks for itself again each time, and only the evaluator's depth limit ends
    // it.
    bool NamedValue(const QString& name, QVariant& value) override
    {
        if (name.compare(QLatin1String("S_A"), Qt::CaseInsensitive) == 0)
            value = FrxEvaluate(QStringLiteral("'x''y'"), *this);
        else if (name == QLatin1String("V"))
            value = FrxEvaluate(QStringLiteral("<T.\"n\"> * 2"), *this);
        else if (name == QLatin1String("LOOP"))
            value = FrxEvaluate(QStringLiteral("LOOP + 1"), *this);
        else if (name == QLatin1String("PAGE#"))
            value = 3;
        else
            return false;
        return true;
    }
    // The key arrives in normal form: the blank in SUM(<T."n">, MasterData1) is gone before this
    // comparison, so both spellings used in the tests find 42.
    bool AggregateValue(const QString& key, QVariant& value) override
    {
        if (key != QLatin1String("SUM(<T.\"n\">,MasterData1)"))
            return false;
        value = 42;
        return true;
    }
    // With the hook off, the exception leaves through FrxEvaluate with its message unchanged, as
    // the "no hook" row expects.
    QVariant Hook(const QString& expression) override
    {
        if (!hookOn)
            throw ERepError(QStringLiteral("no hook"));
        hookCalls << expression;
        return QStringLiteral("{%1}").arg(expression);
    }
};

} // namespace

class TestReportExpression : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void expandText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("hookCalls");
        QTest::newRow("plain") << "no brackets" << "no brackets" << QStringList{};
        // Results are printed with a decimal comma, 7 / 2 as 3,5, while literals for the hook keep
        // the point, as in 42 + 2.5 below.
        QTest::newRow("arithmetic") << "[1 + 2 * 3] [(1 + 2) * 3] [7 / 2] [-(2 - 5)]" << "7 9 3,5 3" << QStringList{};
        QTest::newRow("texts") << "['a' + 'b'] ['it''s'] ['[x]']" << "ab it's [x]" << QStringList{};
        QTest::newRow("text and number") << "['n=' + T.\"n\"]" << "n=5" << QStringList{};
        // The null field prints nothing, which leaves the blank at the end of the expected text.
        QTest::newRow("fields") << "[T.\"n\"] [<T.\"d\">] [<T.\"s\">] [T.\"null\"]" << "5 2,5 O'Neil " << QStringList{};
        QTest::newRow("field arithmetic") << "[<T.\"n\"> * <T.\"d\">]" << "12,5" << QStringList{};
        QTest::newRow("variables") << "[S_A] [s_a] [<V>] [PAGE#]" << "x'y x'y 10 3" << QStringList{};
        QTest::newRow("aggregate") << "[SUM(<T.\"n\">, MasterData1)]" << "42" << QStringList{};
        QTest::newRow("unclosed bracket") << "a [1 + 1" << "a [1 + 1" << QStringList{};
        QTest::newRow("booleans") << "[True] [False]" << "True False" << QStringList{};
        // Fields become literals before the hook sees them, with quotes doubled so that O'Neil
        // stays one valid text.
        QTest::newRow("function to the hook")
            << "[IIF(<T.\"n\"> > 0, T.\"s\", 'b')]" << "{IIF(5 > 0, 'O''Neil', 'b')}"
            << QStringList{QStringLiteral("IIF(5 > 0, 'O''Neil', 'b')")};
        QTest::newRow("aggregate inside the hook")
            << "[FormatFloat('0.00', SUM(<T.\"n\">,MasterData1) + <T.\"d\">)]"
            << "{FormatFloat('0.00', 42 + 2.5)}" << QStringList{QStringLiteral("FormatFloat('0.00', 42 + 2.5)")};
        QTest::newRow("comparison keeps its operators")
            << "[<T.\"n\"> <> 2]" << "{5 <> 2}" << QStringList{QStringLiteral("5 <> 2")};
        QTest::newRow("unknown name to the hook") << "[Nobody]" << "{Nobody}" << QStringList{QStringLiteral("Nobody")};
        // V is 5 * 2 = 10. The S_A after "X." belongs to another name and Date is unknown, so both
        // stay as written.
        QTest::newRow("variables and page become values")
            << "[Trim(S_A + V) + PAGE# + X.S_A + Date + F(S_A)]" << "{Trim('x''y' + 10) + 3 + X.S_A + Date + F('x''y')}"
            << QStringList{QStringLiteral("Trim('x''y' + 10) + 3 + X.S_A + Date + F('x''y')")};
        // The parenthesis after the name makes it a call, so the value of the variable V is not
        // put in.
        QTest::newRow("function named like a variable") << "[V(1)]" << "{V(1)}" << QStringList{QStringLiteral("V(1)")};
    }

    void expandText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QStringList, hookCalls);
        Context ctx;
        QCOMPARE(FrxExpandText(text, ctx), expected);
        QCOMPARE(ctx.hookCalls, hookCalls);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("hook");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << "T.\"x\"" << true << "neznámé pole T.\"x\"";
        QTest::newRow("unknown data set") << "<Q.\"n\"> + 1" << true << "neznámé pole Q.\"n\"";
        QTest::newRow("division by zero") << "1 / (2 - 2)" << true << "dělení nulou";
        QTest::newRow("text as number") << "T.\"s\" * 2" << true << "'O'Neil' není číslo";
        QTest::newRow("unterminated text") << "'abc" << true << "neukončený text ve výrazu";
        QTest::newRow("aggregate not here") << "SUM(<T.\"d\">, MasterData1)" << true
                                            << "agregační funkce SUM(<T.\"d\">,MasterData1) zde není k dispozici";
        QTest::newRow("no hook") << "Upper('a')" << false << "no hook";
        QTest::newRow("variable refers to itself") << "LOOP" << true << "výraz je vnořen příliš hluboko";
        // Plain parentheses count towards the same depth limit as a variable that refers to
        // itself.
        QTest::newRow("deep nesting") << QString(500, QLatin1Char('(')) + "1" + QString(500, QLatin1Char(')'))
                                      << true << "výraz je vnořen příliš hluboko";
    }

    void failures()
    {
        QFETCH(QString, expression);
        QFETCH(bool, hook);
        QFETCH(QString, message);
        Context ctx;
        ctx.hookOn = hook;
        // QFAIL returns from the test when nothing is thrown. The whole message is compared, so a
        // change of its wording shows up here.
        try {
            FrxEvaluate(expression, ctx);
            QFAIL("no failure");
        } catch (const ERepError& e) {
            QCOMPARE(e.Message(), message);
        }
    }

    // With an error handler given, a failing bracket expands to nothing and the rest goes on: "a",
    // nothing, "b", then 1+1 as "2".
    void failingSegmentLeftEmpty()
    {
        Context ctx;
        QStringList errors;
        const QString text = FrxExpandText(QStringLiteral("a[T.\"x\"]b[1+1]"), ctx,
                                           [&](const Exception& e) { errors << e.Message(); });
        QCOMPARE(text, QStringLiteral("ab2"));
        QCOMPARE(errors, QStringList{QStringLiteral("neznámé pole T.\"x\"")});
    }

    void findAggregates_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("found"); // key | expression | band
        QTest::newRow("sum") << "SUM(<T.\"n\">, MasterData1)"
                             << QStringList{QStringLiteral("SUM(<T.\"n\">,MasterData1)|<T.\"n\">|MasterData1")};
        // The key has the function in upper case and no blanks outside quotes; the expression
        // keeps its inner blanks and loses only those at its ends.
        QTest::newRow("lower case, blanks in quotes kept")
            << "sum( < T.\"a b\" > * 2 ,Band1 )"
            << QStringList{QStringLiteral("SUM(<T.\"a b\">*2,Band1)|< T.\"a b\" > * 2|Band1")};
        // COUNT takes just a band, so its expression is empty. In the SUM key the first > closes
        // the field and the second is the comparison.
        QTest::newRow("count and sum inside a call")
            << "Fmt(COUNT(MasterData1), Sum(IIF(<T.\"n\"> > 1, 1, 0), MasterData1))"
            << QStringList{QStringLiteral("COUNT(MasterData1)||MasterData1"),
                           QStringLiteral("SUM(IIF(<T.\"n\">>1,1,0),MasterData1)|IIF(<T.\"n\"> > 1, 1, 0)|MasterData1")};
        QTest::newRow("in a text or a longer name") << "'SUM(1, B)' + MYSUM(1, B)" << QStringList{};
        QTest::newRow("unclosed") << "SUM(<T.\"n\">, B" << QStringList{};
    }

    void findAggregates()
    {
        QFETCH(QString, expression);
        QFETCH(QStringList, found);
        QStringList calls;
        for (const TfrxAggregateCall& c : FrxFindAggregates(expression))
            calls << c.Key + QLatin1Char('|') + c.Expression + QLatin1Char('|') + c.BandName;
        QCOMPARE(calls, found);
    }

    void literals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        QTest::newRow("text") << QVariant(QStringLiteral("It's")) << "'It''s'";
        // A null QString is still a text and gives empty quotes; only an invalid QVariant gives
        // Null.
        QTest::newRow("empty text") << QVariant(QString()) << "''";
        QTest::newRow("integer") << QVariant(-12) << "-12";
        QTest::newRow("float") << QVariant(2.5) << "2.5";
        QTest::newRow("null") << QVariant() << "Null";
        QTest::newRow("boolean") << QVariant(true) << "True";
    }

    void literals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        QCOMPARE(FrxValueToLiteral(value), literal);
    }
};

QTEST_MAIN(TestReportExpression)
#include "tst_report_expression.moc"
