#pragma once

// User formulas: a small expression language with Czech and English words,
// parsed once into a tree and evaluated per record against named variables.

#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TADOConnection;
class TField;

// Errors of the formula language. position is the 1-based index of the last
// character of the symbol at which parsing stopped (one past the end when the
// text ran out), 0 for errors found while evaluating or looking a name up.
class TEvaluatorException : public Exception {
public:
    explicit TEvaluatorException(QString message = {}, int position = 0)
        : Exception(std::move(message)), position(position)
    {
    }
    const char* ClassName() const override { return "TEvaluatorException"; }
    std::unique_ptr<Exception> clone() const override { return std::make_unique<TEvaluatorException>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

    int position = 0;
};

// Division by zero inside a formula.
REFEKTA_DECLARE_EXCEPTION(EEvaluatorZeroDivide, Exception)

enum TEvaluatorDataType { edtnull, edtboolean, edtnumber, edtstring, edtdatetime };

enum TLexSymbol {
    lseof,
    lsor,
    lsand,
    lsnot,
    lsrelop,
    lsaddop,
    lsmultop,
    lsleftbr,
    lsrightbr,
    lssemicolon,
    lscomma,
    lscolon,
    lsdots,
    lsnumber,
    lsidentifier,
    lsnull,
    lsstring,
    lssql,
    lsif,
    lsaverage,
    lscase,
    lsof,
    lsoneparamfunc,
    ls2paramfunc,
    lsmanyparamfunc,
    ls1or2paramfunc,
    lsfunc
};

enum TEvaluatorOperator {
    eonone,
    eoplus,
    eominus,
    eomult,
    eodiv,
    eoless,
    eoeqless,
    eogreater,
    eoeqgreater,
    eoequal,
    eonotequal,
    eoand,
    eoor,
    eonot,
    eomax,
    eomin,
    eoaverage,
    eoint,
    eoround,
    eocut,
    eofltround,
    eofrac,
    eodayofweek,
    eodayof,
    eoyearof,
    eomonthof,
    eoincday,
    eoincmonth,
    eoincyear
};

enum TEvaluatorElementType { eetOperator, eetIf, eetCase, eetCaseLabel, eetConstant, eetVariable, eetSQL, eetFunc };

// One value of a formula. Texts share their buffer, so copying a value never
// allocates; anything else a caller or a field hands in (a BLOB, say) is kept
// as it came, as kind Other.
struct TEvaluatorValue {
    enum Kind { Null, Boolean, Integer, Float, DateTime, String, Other };

    Kind kind = Null;
    union {
        bool b;
        qint64 i;
        double d; // Float and DateTime
    };
    QString s;
    QVariant other;

    TEvaluatorValue() : i(0) {}
    explicit TEvaluatorValue(Kind k) : kind(k), i(0) {}
    static TEvaluatorValue ofBool(bool v) { return with(Boolean, &TEvaluatorValue::b, v); }
    static TEvaluatorValue ofInt(qint64 v) { return with(Integer, &TEvaluatorValue::i, v); }
    static TEvaluatorValue ofFloat(double v) { return with(Float, &TEvaluatorValue::d, v); }
    static TEvaluatorValue ofDateTime(TDateTime v) { return with(DateTime, &TEvaluatorValue::d, v); }
    static TEvaluatorValue ofString(const QString& v) { return with(String, &TEvaluatorValue::s, v); }

    bool isNull() const { return kind == Null; }
    bool isNumeric() const { return kind == Integer || kind == Float; }

    // Dates become QDateTime, whole numbers qlonglong.
    QVariant toVariant() const;
    static TEvaluatorValue fromVariant(const QVariant& v);

private:
    template <typename M, typename T>
    static TEvaluatorValue with(Kind k, M TEvaluatorValue::*member, const T& v)
    {
        TEvaluatorValue r(k);
        r.*member = v;
        return r;
    }
};

// What a variable bound to a field reads: the field's value in the current
// record of its dataset.
class TEvaluatorField {
public:
    virtual ~TEvaluatorField() = default;
    virtual QVariant currentValue() const = 0;
};

// What SQL blocks need of a database connection.
class TEvaluatorConnection {
public:
    virtual ~TEvaluatorConnection() = default;
    // The value written as an SQL literal of the engine (an empty text stays
    // an empty literal).
    virtual QString SQLLiteral(const QVariant& value) const = 0;
    // Runs one query. columnCount is the result's column count, rowCount the
    // number of rows read, at most 2, and firstValue the first row's first column.
    virtual void OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue) = 0;
};

class TEvaluatorVariable {
public:
    TEvaluatorVariable() = default;
    static std::unique_ptr<TEvaluatorVariable> CreateCustom(const QString& varName, const QVariant& varValue,
                                                            TEvaluatorField* varField, const QString& varDesc);

    // The field's current value when bound, else the stored value.
    QVariant getValue() const;
    TEvaluatorValue evaluatorValue() const
    {
        return field ? TEvaluatorValue::fromVariant(field->currentValue()) : m_value;
    }
    const QVariant& storedValue() const { return m_stored; }
    void setStoredValue(const QVariant& v);

    QString name;
    QString desc;
    TEvaluatorField* field = nullptr;
    std::unique_ptr<TEvaluatorField> ownedField; // the reader of a dataset field, when bound to one

private:
    QVariant m_stored;
    TEvaluatorValue m_value; // m_stored converted once, not at every evaluation
};

// Unsorted list of upper-cased names with the variables it owns; a lookup
// takes the first entry whose name matches without regard to case.
class TEvaluatorVariablesList {
public:
    TEvaluatorVariablesList() = default;
    TEvaluatorVariablesList(const TEvaluatorVariablesList&) = delete;
    TEvaluatorVariablesList& operator=(const TEvaluatorVariablesList&) = delete;
    virtual ~TEvaluatorVariablesList();

    void addVariable(const QString& varName, const QString& varDesc, const QVariant& value,
                     TEvaluatorField* varField = nullptr);
    // Bound to a field of a dataset: each evaluation reads its current record.
    void addVariable(const QString& varName, const QString& varDesc, const QVariant& value, TField* varField);
    void removeVariable(const QString& varName);
    void setVariableValue(const QString& varName, const QVariant& value);
    QVariant getVariableValue(const QString& varName) const; // the stored value
    TEvaluatorVariable* getVariable(int index) const;
    virtual void Clear();

    int Count() const { return int(m_items.size()); }
    QString Strings(int index) const { return m_items.at(size_t(index)).upperName; }
    int IndexOf(const QString& varName) const;
    TEvaluatorVariable* Find(const QString& varName) const; // nullptr when absent

    // Grows whenever a variable goes away; parsed formulas refer to the
    // variable objects and are stale once it moved.
    quint64 generation() const { return m_generation; }

private:
    struct Item {
        QString upperName;
        std::unique_ptr<TEvaluatorVariable> variable;
    };
    std::vector<Item> m_items;
    quint64 m_generation = 0;
};

class TEvaluatorElement {
public:
    static std::unique_ptr<TEvaluatorElement> Create(TEvaluatorElementType type);
    static std::unique_ptr<TEvaluatorElement> CreateOperator(TEvaluatorOperator op, TEvaluatorElement* left,
                                                             TEvaluatorElement* right, TEvaluatorDataType dataType);
    static std::unique_ptr<TEvaluatorElement> CreateConstant(const TEvaluatorValue& value, TEvaluatorDataType dataType);
    static std::unique_ptr<TEvaluatorElement> CreateVariable(TEvaluatorVariable* variable);
    static std::unique_ptr<TEvaluatorElement> CreateSQL(const QString& sql, TEvaluatorConnection* connection,
                                                        TEvaluatorVariablesList* variables);

    TEvaluatorValue GetValue() const;
    double GetValueAsDouble() const;
    TEvaluatorValue EvaluateBinaryOperator(const TEvaluatorValue& l, const TEvaluatorValue& r) const;
    static void ConvertOperands(TEvaluatorValue& l, TEvaluatorValue& r);
    static TEvaluatorValue GetNULLWithSameType(const TEvaluatorValue& v);
    TEvaluatorValue GetCaseValue() const;
    bool FindCase(const TEvaluatorValue& selector) const;
    TEvaluatorValue GetSQLValue() const;
    QString ReplaceParamsInSQL() const;

    TEvaluatorElementType elementtype = eetConstant;
    TEvaluatorDataType dataType = edtnull;
    TEvaluatorOperator operator_ = eonone; // "operator" is a C++ word
    TEvaluatorElement* condition = nullptr;
    bool hascondition2 = false;
    TEvaluatorElement* condition2 = nullptr;
    TEvaluatorElement* falseexp = nullptr;
    TEvaluatorElement* trueexp = nullptr;
    TEvaluatorValue value;
    TEvaluatorVariable* variable = nullptr;
    int count = 0;
    TEvaluatorElement* params[4] = {nullptr, nullptr, nullptr, nullptr};
    QString sql;
    TEvaluatorConnection* adoconnection = nullptr;
    TEvaluatorVariablesList* variables = nullptr;
    TEvaluatorElement* left = nullptr;
    TEvaluatorElement* right = nullptr;
    int depth = 1; // longest path to a leaf, bounded so that evaluation cannot exhaust the stack
};

class TExpressionEvaluator {
public:
    TExpressionEvaluator();
    TExpressionEvaluator(const TExpressionEvaluator&) = delete;
    TExpressionEvaluator& operator=(const TExpressionEvaluator&) = delete;
    ~TExpressionEvaluator();

    // SQL blocks take the connection set when the formula is parsed.
    void setADOConnection(TEvaluatorConnection* connection) { adoconnection = connection; }
    void setADOConnection(TADOConnection* connection);
    TEvaluatorConnection* getADOConnection() const { return adoconnection; }

    void addVariable(const QString& varName, const QString& varDesc, const QVariant& value,
                     TEvaluatorField* varField = nullptr);
    void addVariable(const QString& varName, const QString& varDesc, const QVariant& value, TField* varField);
    // Both drop the parsed formula: it refers to the variable objects.
    void removeVariable(const QString& varName);
    void clearListOfVariables();
    TEvaluatorVariable* getVariable(const QString& varName) const;
    TEvaluatorVariablesList* getVariablesList() { return &variables; }
    QVariant getValueOfVariable(const QString& varName) const;
    void setValueOfVariable(const QString& varName, const QVariant& value);

    // An empty text keeps the formula in force; after a failure none is.
    void setFormula(const QString& formula);
    QString getFormula() const { return func; }
    bool hasFormula() const;

    QVariant EvaluateAsVariant() const;
    TEvaluatorValue Evaluate() const;
    double getResultOfFormula() const;
    bool EvaluateAsBoolean() const;

    // Limits that keep hostile formulas from exhausting the stack.
    static constexpr int MaxNesting = 200;
    static constexpr int MaxTreeDepth = 2000;

private:
    friend class TEvaluatorParser;

    void clearElements();
    TEvaluatorElement* add(std::unique_ptr<TEvaluatorElement> e);

    QString func;
    int lastlexpos = 1;
    TLexSymbol lexsymbol = lseof;
    TEvaluatorOperator operator_ = eonone;
    TEvaluatorValue lexnumber;
    QString lexstring;
    int paramcount = 0;
    int symbolEnd = 0; // 1-based position of the current symbol's last character
    int nesting = 0;
    TEvaluatorElement* funcroot = nullptr;
    std::vector<std::unique_ptr<TEvaluatorElement>> elements;
    TEvaluatorVariablesList variables;
    TEvaluatorConnection* adoconnection = nullptr;
    // Readers of data-layer connections set here; parsed SQL blocks keep
    // pointing at them, so they live as long as the evaluator.
    std::vector<std::unique_ptr<TEvaluatorConnection>> ownedConnections;
    quint64 parsedGeneration = 0;
};

// SQL blocks are single read-only queries: IsSingleSelectStatement, which
// the database layer offers to agents too.
#include "database/SqlScanner.h"
