#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <utility>
#include <vector>

// A statement with its :name parameters, their values, and the literal form
// of each value for the data-change log. The statement itself always runs
// with bound values; the literals only make the logged text readable.
struct TStatement {
    QString sql;
    std::vector<std::pair<QString, QVariant>> values;
    std::vector<QString> literals;

    void add(const QString& name, const QVariant& value, const QString& literal);
    // The text with each :name replaced by its literal.
    QString logText() const;
    // The values in the order their names appear in the text (a name used
    // twice gives its value twice).
    QVariantList boundValues() const;
};
