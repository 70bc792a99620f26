#pragma once

#include "platform/script/fsScript.h"

#include <QHash>

#include <functional>
#include <memory>

namespace fs {
struct Program;
}

// What a report supplies to its expressions: values of fields
// (<MainDataSet."F">), of system values (<DATE>, <TIME>, [PAGE#]) and of
// anything else a name refers to, and the band aggregates.
class TfsExpressionHost {
public:
    virtual ~TfsExpressionHost() = default;
    // dataSet is empty for a plain name. Unknown names raise an error.
    virtual TfsVariant GetValue(const QString& dataSet, const QString& name) = 0;
    // SUM(<...>, MasterDataBand) and its kin: argument() evaluates the inner
    // expression at the record the host is positioned on.
    virtual TfsVariant Aggregate(const QString& function, const QString& band,
                                 const std::function<TfsVariant()>& argument, const QString& argumentText);
};

// One compiled report expression.
class TfsExpression {
public:
    explicit TfsExpression(const TfsScript* parent = nullptr);
    ~TfsExpression();

    bool Compile(const QString& text);
    QString ErrorMsg() const { return m_errorMsg; }
    QString ErrorPos() const { return m_errorPos; }
    // Raises EfsScriptError for a failure of the expression itself.
    TfsVariant Evaluate(TfsExpressionHost& host);

private:
    TfsScript m_unit; // its parent lends the functions
    std::unique_ptr<fs::Program> m_program;
    QString m_errorMsg, m_errorPos;
};

// The expressions of one report run: report variables whose values are
// expression texts (S_Name = "'text'"), compiled once and evaluated on
// demand; a name that is no variable goes to the host.
class TfsExpressionEvaluator : public TfsExpressionHost {
public:
    explicit TfsExpressionEvaluator(TfsExpressionHost* host, const TfsScript* parent = nullptr);
    ~TfsExpressionEvaluator() override;

    void SetVariable(const QString& name, const QString& expression);
    bool HasVariable(const QString& name) const;
    void ClearVariables();

    // Evaluates an expression text; raises EfsScriptError when it does not
    // compile ("message na line:col") or fails.
    TfsVariant Evaluate(const QString& expression);
    // A memo text with [expression] segments replaced by their values.
    QString ExpandText(const QString& text);

    TfsVariant GetValue(const QString& dataSet, const QString& name) override;
    TfsVariant Aggregate(const QString& function, const QString& band, const std::function<TfsVariant()>& argument,
                         const QString& argumentText) override;

private:
    TfsExpression& compiled(const QString& text);

    TfsExpressionHost* m_host;
    const TfsScript* m_parent;
    QHash<QString, QString> m_variables; // lower-cased names
    QHash<QString, std::shared_ptr<TfsExpression>> m_cache;
    QStringList m_evaluating;
};

// For the report engine's expression hook: evaluates an expression whose
// references the report already replaced by literal values, with the
// functions of the global unit. Raises EfsScriptError ("message na l:c!").
QVariant fsEvaluate(const QString& expression);
