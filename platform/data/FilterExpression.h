#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The filter texts of datasets: comparisons (= <> != < > <= >=), LIKE with
// '%' or '*' for any text and '_' for one character, IS [NOT] NULL, joined by
// AND, OR and NOT, with brackets. Operands are field names (bare or in
// [brackets]), 'texts' (quote doubled inside), numbers, #dates#, NULL, TRUE
// and FALSE. Texts compare without regard to case.
class TFilterExpression {
public:
    // Raises EFilterError for a text that does not parse.
    static std::unique_ptr<TFilterExpression> Parse(const QString& text);
    ~TFilterExpression();

    // Names of the fields used, in order of first use.
    const QStringList& FieldNames() const { return m_fieldNames; }
    // Values of the fields by their index in FieldNames().
    bool Evaluate(const std::function<QVariant(int)>& fieldValue) const;

    // The comparison used by filters and look-ups: -2 when the values cannot
    // be compared (one is null), else -1, 0 or 1.
    static int CompareValues(const QVariant& a, const QVariant& b);
    static bool Like(const QString& value, const QString& pattern);

    struct Node;

private:
    TFilterExpression() = default;
    std::vector<Node> m_nodes;
    int m_root = -1;
    QStringList m_fieldNames;
    friend class TFilterParser;
};
