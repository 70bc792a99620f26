#pragma once

// Data sources of a report. Templates reach a source by its user name
// ("MainDataSet"). The engine walks a source with First, Next and Eof, and
// steps back with Prior to print a group's footer over the group's last
// record; a caller may take each of those steps over (OnFirst, OnNext,
// OnPrior, OnCheckEOF), for example to walk only the rows selected in a grid.
// As with database cursors, Next on the last record sets Eof and stays on it.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

// Which records a walk covers: from the first or the current record, to the
// last, the current (one record) or a count of records.
enum class TfrxRangeBegin { First, Current };
enum class TfrxRangeEnd { Last, Current, Count };

class TfrxDataSet {
public:
    explicit TfrxDataSet(QString userName = {}) : m_userName(std::move(userName)) {}
    virtual ~TfrxDataSet() = default;

    const QString& UserName() const { return m_userName; }
    void SetUserName(const QString& name) { m_userName = name; }
    // The component name ("frxDBdataSet"); templates may use either name.
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    bool IsNamed(const QString& name) const
    {
        return m_userName.compare(name, Qt::CaseInsensitive) == 0 ||
               (!m_name.isEmpty() && m_name.compare(name, Qt::CaseInsensitive) == 0);
    }

    // When set, each replaces the source's own step.
    std::function<void()> OnFirst;
    std::function<void()> OnNext;
    std::function<void()> OnPrior;
    // Receives the source's own end test and may change it.
    std::function<void(bool& eof)> OnCheckEOF;

    void First();
    void Next();
    void Prior();
    bool Eof();

    void SetRange(TfrxRangeBegin begin, TfrxRangeEnd end, int count = 0);
    TfrxRangeBegin RangeBegin() const { return m_rangeBegin; }
    TfrxRangeEnd RangeEnd() const { return m_rangeEnd; }

    // Field of the current record; names compared without case.
    virtual bool HasField(const QString& field) const = 0;
    virtual QVariant Value(const QString& field) const = 0;
    virtual QStringList FieldNames() const = 0;

protected:
    virtual void DoFirst() = 0;
    virtual void DoNext() = 0;
    virtual void DoPrior() = 0;
    virtual bool DoEof() const = 0;

private:
    bool RangeDone() const;

    QString m_userName;
    QString m_name;
    TfrxRangeBegin m_rangeBegin = TfrxRangeBegin::First;
    TfrxRangeEnd m_rangeEnd = TfrxRangeEnd::Last;
    int m_rangeCount = 0;
    int m_walked = 0; // records moved over since First
};

// Rows held in memory; also the cursor that callers' movers steer.
class TfrxMemoryDataSet : public TfrxDataSet {
public:
    explicit TfrxMemoryDataSet(QString userName = {}, QStringList fields = {});

    void SetFields(const QStringList& fields);
    void AppendRow(QList<QVariant> values);
    void ClearRows();
    int RecordCount() const { return int(m_rows.size()); }
    // 0-based current row.
    int RecNo() const { return m_recNo; }
    // A row at or past the end stands on the last row with Eof set.
    void SetRecNo(int recNo);

    bool HasField(const QString& field) const override { return FieldIndex(field) >= 0; }
    QVariant Value(const QString& field) const override;
    QStringList FieldNames() const override { return m_fields; }
    int FieldIndex(const QString& field) const;

    void DoFirst() override;
    void DoNext() override;
    void DoPrior() override;
    bool DoEof() const override { return m_eof; }

private:
    QStringList m_fields;
    std::vector<QList<QVariant>> m_rows;
    int m_recNo = 0;
    bool m_eof = true;
};

// The rows of one SELECT, read when opened.
class TfrxQueryDataSet : public TfrxMemoryDataSet {
public:
    using TfrxMemoryDataSet::TfrxMemoryDataSet;
    // Fails with ERepError carrying the database's message.
    void Open(const QSqlDatabase& db, const QString& sql);
};
