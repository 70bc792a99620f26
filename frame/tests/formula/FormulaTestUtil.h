#pragma once

#include "frame/Formula.h"
#include "frame/FormulaConnection.h"

#include <memory>

#include "platform/data/ADOConnection.h"

#include <QTemporaryDir>
#include <QVector>

// A dataset stand-in: rows of values and a current record that the fields read.
class FakeDataSet {
public:
    QStringList columns;
    QVector<QVariantList> rows;
    int current = 0;

    QVariant value(int column) const { return rows.at(current).at(column); }
};

class FakeField : public TEvaluatorField {
public:
    FakeField(const FakeDataSet& ds, int column) : m_ds(ds), m_column(column) {}
    QVariant currentValue() const override { return m_ds.value(m_column); }

private:
    const FakeDataSet& m_ds;
    int m_column;
};

// A SQLite database file of the test opened through the data layer; SQL
// blocks go through the formula connection, and the texts sent are kept.
class SqliteConnection : public TEvaluatorConnection {
public:
    SqliteConnection();
    void exec(const QString& sql);
    int count(const QString& table);
    QString SQLLiteral(const QVariant& value) const override;
    void OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue) override;

    TADOConnection connection;
    QStringList sent;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TEvaluatorSQLConnection> m_reader;
};
