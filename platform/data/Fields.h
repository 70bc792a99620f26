#pragma once

#include "foundation/BlobField.h"
#include "foundation/DateTimeValue.h"
#include "foundation/LivenessToken.h"
#include "platform/data/DataTypes.h"
#include "platform/data/Event.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

#include <QIODevice>
class TCustomADODataSet;

// What the engine says of one column of a result.
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    int FieldNo = 0; // 1-based position in the result
    bool Required = false;
    bool AutoIncrement = false;
    QString BaseTable;  // empty when the engine cannot tell
    QString BaseColumn;
};

class TFieldDefs {
public:
    int Count() const { return int(m_items.size()); }
    const TFieldDef& operator[](int i) const { return m_items.at(size_t(i)); }
    const TFieldDef* Find(const QString& name) const;
    int IndexOf(const QString& name) const;
    void Clear() { m_items.clear(); }
    void Add(const TFieldDef& def) { m_items.push_back(def); }
    TFieldDef& at(int i) { return m_items.at(size_t(i)); }

private:
    std::vector<TFieldDef> m_items;
};

// One field of a dataset: a column of the result (data), a value the program
// computes for each row (calculated) or a value taken from another dataset by
// key (look-up). Plain settings are public members; values go through the
// As... accessors, which read and write the dataset's current row.
class TField : public IBlobField {
public:
    TField(TCustomADODataSet* dataSet, const QString& fieldName, TFieldType type, int size, TFieldKind kind);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;
    ~TField() override;

    const QString& FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_kind; }
    TCustomADODataSet* DataSet() const { return m_dataSet; }
    int Index() const; // position among the dataset's fields
    int FieldNo() const { return m_column + 1; } // position in the result, 0 for other kinds
    bool IsBlob() const override { return IsBlobType(m_dataType); }
    bool Calculated() const { return m_kind == fkCalculated || m_kind == fkInternalCalc; }
    bool Lookup() const { return m_kind == fkLookup; }

    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    QString DisplayName() const { return DisplayLabel(); }

    int Size = 0;
    int Precision = 0;
    bool Visible = true;
    bool ReadOnly = false;
    bool Required = false;
    QString DefaultExpression; // a literal: 0, 1.5, 'text', NULL, TRUE, FALSE
    QString DisplayFormat;     // FormatDateTime letters for dates, #,##0.00 style for numbers
    QString EditFormat;
    QString EditMask; // the mask of the edits that enter the value
    QString DisplayValues;     // Booleans: "true text;false text"
    int DisplayWidth = 0;
    int Tag = 0;
    // "table.column" (or an alias) the value comes from.
    QString Origin;
    // Look-up: this dataset's key fields (separated by ';'), the dataset and
    // its key fields to search, and the field of it to show.
    QString KeyFields;
    TCustomADODataSet* LookupDataSet = nullptr;
    QString LookupKeyFields;
    QString LookupResultField;
    bool LookupCache = false;

    TEvent<TField&, QString&, bool> OnGetText; // (field, text, display text wanted)
    TEvent<TField&, const QString&> OnSetText;
    TEvent<TField&> OnChange;
    TEvent<TField&> OnValidate;

    // Values, normalised: integers as int or qlonglong, floats as double,
    // dates as QDateTime, Booleans as bool, texts as QString, BLOBs as QByteArray.
    QVariant Value() const;
    void setValue(const QVariant& value);
    QVariant AsVariant() const { return Value(); }
    void setAsVariant(const QVariant& value) { setValue(value); }
    bool IsNull() const override;
    void Clear() { setValue(QVariant()); }

    QString AsString() const;
    void setAsString(const QString& value);
    int AsInteger() const;
    void setAsInteger(int value);
    qint64 AsLargeInt() const;
    void setAsLargeInt(qint64 value);
    double AsFloat() const;
    void setAsFloat(double value);
    double AsCurrency() const { return AsFloat(); }
    void setAsCurrency(double value) { setAsFloat(value); }
    TDateTime AsDateTime() const;
    void setAsDateTime(TDateTime value);
    bool AsBoolean() const;
    void setAsBoolean(bool value);
    QByteArray AsBytes() const override;
    void setAsBytes(const QByteArray& value) override;

    // The value before the current edit; in insert state null.
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }

    QString Text() const;        // edit text
    QString DisplayText() const; // DisplayFormat applied
    void setText(const QString& text);

    std::unique_ptr<QIODevice> CreateBlobStream(TBlobStreamMode mode);
    void LoadFromStream(QIODevice& stream);
    void SaveToStream(QIODevice& stream) const;
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    // Conversion of any stored value to this field's normal form.
    QVariant normalise(const QVariant& raw) const;

    TLivenessToken LivenessToken;

private:
    friend class TCustomADODataSet;
    QString formatNumber(double v, const QString& format) const;
    QString plainText() const;

    TCustomADODataSet* m_dataSet;
    QString m_fieldName;
    QString m_displayLabel;
    TFieldType m_dataType;
    TFieldKind m_kind;
    int m_column = -1; // result column of a data field
    int m_slot = -1;   // calculated value slot
    bool m_persistent = false;
    TField* m_lookupCacheOwner = nullptr;
};

class TFields {
public:
    int Count() const { return int(m_items.size()); }
    TField* operator[](int i) const { return m_items.at(size_t(i)); }
    TField* Fields(int i) const { return m_items.at(size_t(i)); }
    TField* FindField(const QString& name) const;
    TField& FieldByName(const QString& name) const;
    int IndexOf(const TField* field) const;
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    friend class TCustomADODataSet;
    std::vector<TField*> m_items;
};
