#pragma once

#include "platform/data/DataTypes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class TADOConnection;
class TADOQuery;
class TCustomADODataSet;
class TField;

// One column of a rowset as the XML persistence format of ADO recordsets
// describes it in its schema.
struct TRowsetColumn {
    QString name;
    TFieldType type = ftUnknown;
    int size = 0; // characters of a text, bytes of a binary value
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool autoIncrement = false;
};

// The columns and rows of a recordset; an invalid value is NULL. Values are
// as the dataset's fields give them: texts, whole numbers, doubles, Booleans,
// QDateTime, QByteArray.
struct TRowset {
    QVector<TRowsetColumn> columns;
    QVector<QVector<QVariant>> rows;
};

// The XML persistence format of ADO recordsets (the rowset schema followed by
// one z:row element per row), which other installations read and write:
// its namespaces, data type names and value forms are fixed.
namespace RowsetXml {

// The rowset as a file's bytes (UTF-8).
QByteArray Write(const TRowset& rowset);
// Raises an Exception that names what is wrong (the place in the file for a
// malformed one) before anything is handed back.
TRowset Read(const QByteArray& bytes);

// The data columns of the dataset that pass include (all without one), with
// every row from the first; the dataset is left on its last row. A column
// is not nullable when its field, the engine or required says so.
TRowset FromDataSet(TCustomADODataSet& dataSet, const std::function<bool(const TField&)>& include = {},
    const std::function<bool(const TField&)>& required = {});

// Field types written, and what a type maps to in a schema.
bool Supported(TFieldType type);

// A rowset opened as a dataset: its rows in a private SQLite database held in
// memory, dropped with the object.
class TRowsetDataSet {
public:
    explicit TRowsetDataSet(const TRowset& rowset);
    ~TRowsetDataSet();
    TRowsetDataSet(const TRowsetDataSet&) = delete;
    TRowsetDataSet& operator=(const TRowsetDataSet&) = delete;
    TCustomADODataSet& dataSet();

private:
    std::unique_ptr<TADOConnection> m_connection;
    std::unique_ptr<TADOQuery> m_query;
};

} // namespace RowsetXml
