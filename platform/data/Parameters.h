#pragma once

#include "foundation/LivenessToken.h"
#include "platform/data/DataTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>

// A statement with its :name parameters replaced by positional '?' marks, and
// the names in the order of the marks (a name used twice appears twice).
struct TParsedSQL {
    QString sql;
    QStringList names;
};
// Quoted texts, quoted identifiers and comments are left alone, and so are
// "::" and a colon not followed by a name.
TParsedSQL ParseSQLParameters(const QString& sql);

// One named parameter of a statement. Values are always bound, never pasted
// into the statement text.
struct TParameter {
    QString Name;
    TFieldType DataType = ftUnknown;
    TParameterDirection Direction = pdInput;
    int Size = 0;
    int Precision = 0;
    int NumericScale = 0;
    int Attributes = 0;
    QVariant Value;
    TLivenessToken LivenessToken;

    void setNull() { Value = QVariant(); }
    bool IsNull() const { return Value.isNull(); }
};

class TParameters {
public:
    int Count() const { return int(m_items.size()); }
    TParameter& operator[](int index) { return m_items.at(size_t(index)); }
    const TParameter& operator[](int index) const { return m_items.at(size_t(index)); }
    TParameter& Items(int index) { return m_items.at(size_t(index)); }

    TParameter* FindParam(const QString& name);
    const TParameter* FindParam(const QString& name) const;
    TParameter& ParamByName(const QString& name); // raises EDatabaseError when missing
    QVariant ParamValues(const QString& name) const;

    TParameter& AddParameter();
    TParameter& CreateParameter(const QString& name, TFieldType type, TParameterDirection direction, int size,
                                const QVariant& value);
    void Delete(int index);
    void Clear() { m_items.clear(); }

    // Makes the list match the names of a statement: parameters already there
    // keep their type and value, new ones are of unknown type, others go.
    void ParseSQL(const QString& sql);
    void assignNames(const QStringList& names);

private:
    std::deque<TParameter> m_items; // stable addresses
};
