/*
 * Lets the report engine read datasets of the data-access layer, either a caller's live one or a
 * query stored in the template. TfrxDBDataset passes the engine's field lookups and moves on to
 * the dataset, and TfrxADOQuery puts such an object over a query of its own. The classes are
 * registered first so that loading a template can create them. The report's default database must
 * be set before OpenDataSet, which binds the parameters and then opens the query on that
 * connection.
 */
#include "platform/report/data/ReportDataComponents.h"

#include "platform/data/DataErrors.h"
#include "platform/os/Translation.h"

#include <mutex>

void registerReportDataClasses()
{
    static std::once_flag once;
    // Threads that call at the same time wait here until the first has finished registering, so
    // none goes on with a partly filled list.
    std::call_once(once, [] {
        FrxRegisterComponentClass(QStringLiteral("TfrxADOQuery"),
                                  [](const QString& c) { return std::make_unique<TfrxADOQuery>(c); });
        // Kept and written back, never connected: a stored template cannot
        // open another database or file. Its queries use the default database.
        FrxRegisterComponentClass(QStringLiteral("TfrxADODatabase"),
                                  [](const QString& c) { return std::make_unique<TfrxComponent>(c); });
        FrxRegisterComponentClass(QStringLiteral("Parameters"),
                                  [](const QString& c) { return std::make_unique<TfrxComponent>(c); });
    });
}

void FrxSetDefaultDatabase(TfrxReport& report, TADOConnection* connection)
{
    // A null connection clears the default database, after which OpenDataSet raises its error. The
    // connection is only pointed to and must outlive its use by the report.
    report.SetDefaultDatabase(connection ? std::make_shared<TfrxADODefaultDatabase>(connection) : nullptr);
}

TADOConnection* FrxDefaultDatabase(const TfrxReport& report)
{
    // No default database and one of another kind both give null.
    auto* db = dynamic_cast<TfrxADODefaultDatabase*>(report.DefaultDatabase());
    return db ? db->Connection : nullptr;
}

// ---------------------------------------------------------------- TfrxDBDataset

TfrxDBDataset::TfrxDBDataset(const QString& name, const QString& userName) : TfrxDataSet(userName) { SetName(name); }

TCustomADODataSet* TfrxDBDataset::GetDataSet() const
{
    // A data source takes precedence even when it has no dataset; m_dataSet is not a fallback
    // then. It is asked on every call, so a change of its dataset takes effect at once.
    if (m_source)
        return m_source->DataSet();
    return m_dataSet;
}

bool TfrxDBDataset::HasField(const QString& field) const
{
    TCustomADODataSet* ds = GetDataSet();
    return ds && ds->FindField(field);
}

QVariant TfrxDBDataset::Value(const QString& field) const
{
    TCustomADODataSet* ds = GetDataSet();
    // Without a current row there is nothing to read, so a closed or empty dataset gives an
    // invalid QVariant, the same as an unknown field.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return {};
    TField* f = ds->FindField(field);
    return f ? f->Value() : QVariant();
}

QStringList TfrxDBDataset::FieldNames() const
{
    TCustomADODataSet* ds = GetDataSet();
    return ds ? ds->GetFieldNames() : QStringList();
}

void TfrxDBDataset::DoFirst()
{
    TCustomADODataSet* ds = GetDataSet();
    if (!ds)
        return;
    // A dataset that is already open is only moved to its first row, and the caller's earlier
    // position is not restored here.
    if (!ds->Active())
        ds->Open();
    ds->First();
}

void TfrxDBDataset::DoNext()
{
    if (TCustomADODataSet* ds = GetDataSet(); ds && ds->Active())
        ds->Next();
}

void TfrxDBDataset::DoPrior()
{
    if (TCustomADODataSet* ds = GetDataSet(); ds && ds->Active())
        ds->Prior();
}

bool TfrxDBDataset::DoEof() const
{
    TCustomADODataSet* ds = GetDataSet();
    // A missing or closed dataset counts as finished, so a loop over it ends at once.
    return !ds || !ds->Active() || ds->Eof();
}

// ---------------------------------------------------------------- TfrxADOQuery

TfrxADOQuery::TfrxADOQuery(const QString& className) : TfrxDataSetComponent(className), m_data({}, {})
{
    // Both objects are members and m_query is declared first, so it outlives the pointer m_data
    // holds. The names start empty and DataSet fills them in.
    m_data.setDataSet(&m_query);
}

TfrxDataSet* TfrxADOQuery::DataSet()
{
    // Name and user name are properties that can change after construction, so they are copied on
    // each call and lookups by name see the current ones.
    m_data.SetName(Name());
    m_data.SetUserName(UserName());
    return &m_data;
}

TfrxComponent* TfrxADOQuery::ParametersNode(bool create)
{
    TfrxComponent* node = ChildOfClass(QStringLiteral("Parameters"));
    if (!node && create)
        node = AddChild(CreateFrxComponent(QStringLiteral("Parameters")));
    return node;
}

void TfrxADOQuery::SetParameter(const QString& name, const QString& dataType, const QString& expression,
                                const QString& value)
{
    TfrxComponent* node = ParametersNode(true);
    TfrxComponent* item = nullptr;
    for (int i = 0; i < node->ChildCount() && !item; ++i)
        if (node->Child(i)->Prop(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0)
            item = node->Child(i);
    if (!item) {
        item = node->AddChild(CreateFrxComponent(QStringLiteral("item")));
        item->SetProp(QStringLiteral("Name"), name);
    }
    item->SetProp(QStringLiteral("DataType"), dataType);
    item->SetProp(QStringLiteral("Expression"), expression);
    // An empty value leaves a stored Value as it is, so this call cannot clear one.
    if (!value.isEmpty())
        item->SetProp(QStringLiteral("Value"), value);
}

void TfrxADOQuery::OpenDataSet(TfrxReport& report, const std::function<QVariant(const QString&)>& evaluate)
{
    // Called for its effect of refreshing the names on m_data.
    DataSet();
    TADOConnection* conn = FrxDefaultDatabase(report);
    if (!conn)
        throw ERepError(_(QStringLiteral("%1: sestava nemá výchozí databázi")).arg(UserName()));
    const TfrxDataSet* master = nullptr;
    if (!Master().trimmed().isEmpty()) {
        master = report.FindAnyDataSet(Master());
        if (!master)
            throw ERepError(_(QStringLiteral("%1: neznámý nadřízený zdroj dat %2")).arg(UserName(), Master()));
    }
    const QString sql = SQL();
    if (m_query.SQL().Text() != sql)
        m_query.SQL().setText(sql);
    struct Bound {
        QString name;
        TFieldType type;
        QVariant value;
    };
    std::vector<Bound> bound;
    QVariantList values;
    if (const TfrxComponent* node = ParametersNode(false))
        for (int i = 0; i < node->ChildCount(); ++i) {
            const TfrxComponent* item = node->Child(i);
            Bound b{item->Prop(QStringLiteral("Name")), ftUnknown, {}};
            FieldTypeFromName(item->Prop(QStringLiteral("DataType")), b.type);
            const QString expr = item->Prop(QStringLiteral("Expression"));
            // The first source that applies wins: the expression, then the master's field of the
            // same name, then the stored Value. The master is read at its current row, so this
            // query has to be opened again after the master moves. With no source the parameter is
            // bound to an invalid QVariant.
            if (!expr.trimmed().isEmpty())
                b.value = evaluate(expr);
            else if (master && master->HasField(b.name))
                b.value = master->Value(b.name);
            else if (item->HasProp(QStringLiteral("Value")))
                b.value = item->Prop(QStringLiteral("Value"));
            // The type is compared along with the value, so the same value under another type runs
            // the query again.
            values << b.value << int(b.type);
            bound.push_back(std::move(b));
        }
    // The same values on the same connection give the same rows.
    if (m_query.Active() && m_boundConnection == conn && values == m_boundValues)
        return;
    m_query.Close();
    // Forgotten before rebinding and stored again only after Open succeeds, so a failed open
    // leaves no values that look bound.
    m_boundValues.clear();
    m_query.setConnection(conn);
    for (const Bound& b : bound) {
        TParameter* p = m_query.Parameters().FindParam(b.name);
        if (!p)
            continue; // not used by the statement
        p->Value = b.value;
        if (b.type != ftUnknown)
            p->DataType = b.type;
    }
    try {
        m_query.Open();
    } catch (const Exception& e) {
        // Errors of the data layer reach the caller as ERepError with the query's user name in
        // front. Errors from evaluate arise before this block and pass through unchanged.
        throw ERepError(QStringLiteral("%1: %2").arg(UserName(), e.Message()));
    }
    m_boundConnection = conn;
    m_boundValues = values;
}
