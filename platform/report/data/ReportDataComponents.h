#pragma once

// The report engine's components over the data-access layer: the report
// data source over a caller's live dataset, the template's own queries with
// their parameters, and the report's default database that those queries run
// on. registerReportDataClasses teaches the engine the template classes.

#include "platform/data/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"

#include <memory>

// Adds TfrxADOQuery and TfrxADODatabase to the classes templates may hold.
// Safe to call more than once.
void registerReportDataClasses();

// The report's default database: the connection its own queries open on.
// Shared by reports on several threads (each thread has its own Qt
// connection); the connection is not owned.
class TfrxADODefaultDatabase : public TfrxDatabase {
public:
    explicit TfrxADODefaultDatabase(TADOConnection* connection) : Connection(connection) {}
    TADOConnection* Connection = nullptr;
};
void FrxSetDefaultDatabase(TfrxReport& report, TADOConnection* connection);
TADOConnection* FrxDefaultDatabase(const TfrxReport& report);

// A report data source over a dataset of the data-access layer, never a
// copy: the engine's steps are the dataset's own moves, so its scroll events
// run. The report neither closes nor reopens the dataset (CloseDataSource
// off): one that is closed when the report starts is opened and stays open.
class TfrxDBDataset : public TfrxDataSet {
public:
    explicit TfrxDBDataset(const QString& name = QStringLiteral("frxDBdataSet"),
                           const QString& userName = QStringLiteral("MainDataSet"));

    // Either a data source (DS_MainDataSource) or a dataset directly.
    void setDataSource(TDataSource* source) { m_source = source; }
    TDataSource* DataSource() const { return m_source; }
    void setDataSet(TCustomADODataSet* dataSet) { m_dataSet = dataSet; }
    TCustomADODataSet* GetDataSet() const;

    bool CloseDataSource = false;
    // Off: BCD values stay numbers of the data layer.
    bool BCDToCurrency = false;

    // Values keep the data layer's types: dates, numbers, BLOB bytes.
    bool HasField(const QString& field) const override;
    QVariant Value(const QString& field) const override;
    // The fields the designer lists.
    QStringList FieldNames() const override;

protected:
    void DoFirst() override;
    void DoNext() override;
    void DoPrior() override;
    bool DoEof() const override;

private:
    TDataSource* m_source = nullptr;
    TCustomADODataSet* m_dataSet = nullptr;
};

// A query of the template, run as the data layer's TADOQuery on the report's
// default database. Parameters (the "Parameters" items: Name, DataType,
// Expression, Value) are bound, never written into the statement; one without
// an expression that is named like a field of its Master takes that field's
// value. The template's own database object (Database) is never used.
class TfrxADOQuery : public TfrxDataSetComponent {
public:
    explicit TfrxADOQuery(const QString& className = QStringLiteral("TfrxADOQuery"));

    QString SQL() const { return Prop(QStringLiteral("SQL.Text")); }
    void SetSQL(const QString& sql) { SetProp(QStringLiteral("SQL.Text"), sql); }
    void SetMaster(const QString& name) { SetProp(QStringLiteral("Master"), name); }
    // Adds or replaces a parameter item.
    void SetParameter(const QString& name, const QString& dataType, const QString& expression,
                      const QString& value = {});

    TfrxDataSet* DataSet() override;
    void OpenDataSet(TfrxReport& report, const std::function<QVariant(const QString&)>& evaluate) override;
    TADOQuery& Query() { return m_query; }

private:
    TfrxComponent* ParametersNode(bool create);

    TADOQuery m_query;
    TfrxDBDataset m_data;
    QVariantList m_boundValues;
    TADOConnection* m_boundConnection = nullptr;
};
