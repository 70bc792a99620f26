#pragma once

// Expressions of report templates: the "[...]" segments of texts, group
// conditions, variable values. The engine itself evaluates literals, field
// references (DataSet."Field", also inside <...>), variables, the system
// variables, aggregates and + - * /; whatever else an expression holds goes,
// with every reference the engine knows (fields, <...>, aggregates, report
// variables, PAGE# and its kin) replaced by its literal value, to the
// expression hook (the script engine's expression mode).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Exception;

class TfrxExpressionContext {
public:
    virtual ~TfrxExpressionContext() = default;
    // False when the data set or the field is unknown.
    virtual bool FieldValue(const QString& dataSet, const QString& field, QVariant& value) = 0;
    // Report variables and system variables (PAGE#, LINE#, DATE ...).
    virtual bool NamedValue(const QString& name, QVariant& value) = 0;
    // An aggregate call by its key (FrxAggregateCall::Key).
    virtual bool AggregateValue(const QString& key, QVariant& value) = 0;
    // Expressions beyond the engine's own; throws ERepError when there is no hook.
    virtual QVariant Hook(const QString& expression) = 0;
    // A report script evaluates the expression as written, before the
    // hook sees it; false when there is no script.
    virtual bool ScriptValue(const QString& expression, QVariant& value)
    {
        Q_UNUSED(expression);
        Q_UNUSED(value);
        return false;
    }
    // An expression the script evaluated once goes there straight away (the
    // script answers fields, variables and aggregates too).
    virtual bool PrefersScript(const QString& expression) const
    {
        Q_UNUSED(expression);
        return false;
    }
};

QVariant FrxEvaluate(const QString& expression, TfrxExpressionContext& context);
// Replaces every "[...]" segment by the text of its value. With onError, a
// segment that fails is left empty and reported there instead of raised.
// format, when given, turns each value into its text instead of FrxValueToText.
QString FrxExpandText(const QString& text, TfrxExpressionContext& context,
                      const std::function<void(const Exception&)>& onError = {},
                      const std::function<QString(const QVariant&)>& format = {});
// The expressions of the "[...]" segments of a text.
QStringList FrxTextExpressions(const QString& text);

QString FrxValueToText(const QVariant& value);
// The value written as an expression that evaluates to it.
QString FrxValueToLiteral(const QVariant& value);
// 'text' with inner quotes doubled.
QString FrxQuoteString(const QString& text);

struct TfrxAggregateCall {
    QString Key;        // the call with blanks outside quotes removed, function upper-cased
    QString Function;   // SUM, COUNT, AVG, MIN or MAX
    QString Expression; // the summed expression (empty for COUNT)
    QString BandName;   // the data band whose records are counted
    // 1: records of the band count while it is invisible; 2: a running total,
    // never reset.
    int Flags = 0;
};
constexpr int frxAggInvisibleBands = 1;
constexpr int frxAggRunningTotal = 2;
QList<TfrxAggregateCall> FrxFindAggregates(const QString& expression);

// Numbers of expressions: texts that read as numbers count, Null is 0;
// anything else raises ERepError.
double FrxToNumber(const QVariant& value);
bool FrxIsInteger(const QVariant& value);
// True, a non-zero number, or the text True / 1.
bool FrxIsTrue(const QVariant& value);
