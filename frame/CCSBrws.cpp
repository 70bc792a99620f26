/*
 * Builds a ready-made list browser from either a table name or a caller's dataset. Both factory
 * overloads pack their arguments into one struct and go through createWith, so a dataset travels
 * as extra data while a table name is kept in the browser. For a table, getBrowserDataSet composes
 * the select and the browser owns the query; createDBGridColumns then trims the columns the base
 * class made down to the requested ones.
 */
#include "frame/CCSBrws.h"

#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <QSet>

// Defined here because the unique_ptr needs the complete TADOQuery to delete it, and the header
// only forward-declares that class.
TBrowserOwnedQuery::~TBrowserOwnedQuery() = default;

TCustomClientServerBrowser::TCustomClientServerBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _IDParameter, void* _extraData, const TCustomArguments& arguments,
    std::unique_ptr<TBrowserExtraData> extra)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
    , tableName(arguments.tableName)
    , tableFields(arguments.tableFields)
    , BDGridFields(arguments.BDGridFields)
    , browserFormClass(arguments.browserFormClass)
    , m_extra(std::move(extra))
{
}

TCustomClientServerBrowser::~TCustomClientServerBrowser() = default;

QString TCustomClientServerBrowser::idParameterOf(const TCustomArguments& a)
{
    // A dataset takes precedence over a table name when both are set.
    if (a.dataSet)
        return GetDataSetTableName(*a.dataSet);
    return a.tableName;
}

TCustomClientServerBrowser* TCustomClientServerBrowser::CreateCustom(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _tableName, const QString& _tableFields, const QString& _BDGridFields,
    const TBrowserFormClass& _browserFormClass)
{
    TCustomArguments a;
    a.tableName = _tableName;
    a.tableFields = _tableFields;
    a.BDGridFields = _BDGridFields;
    a.browserFormClass = _browserFormClass;
    return createWith<TCustomClientServerBrowser>(AOwner, _ccf, a);
}

TCustomClientServerBrowser* TCustomClientServerBrowser::CreateCustom(QWidget* AOwner, TGConfigurationContainer* _ccf,
    TCustomADODataSet* _dataSet, const QString& _BDGridFields, const TBrowserFormClass& _browserFormClass)
{
    TCustomArguments a;
    a.dataSet = _dataSet;
    a.BDGridFields = _BDGridFields;
    a.browserFormClass = _browserFormClass;
    return createWith<TCustomClientServerBrowser>(AOwner, _ccf, a);
}

TCustomADODataSet* TCustomClientServerBrowser::getBrowserDataSet()
{
    // The dataset overload leaves tableName empty, so null here means there is no query to build.
    if (tableName.isEmpty())
        return nullptr;
    auto q = std::make_unique<TADOQuery>();
    TAbstractDataModule* dm = MainDataModule();
    if (dm)
        q->setConnection(dm->Connection.get());
    q->CursorLocation = clUseClient;
    QString fields = tableFields.trimmed();
    if (fields.isEmpty())
        fields = QStringLiteral("*");
    // "ID;NAME" becomes "ID,NAME" for the select list; commas already present stay as they are.
    fields.replace(QLatin1Char(';'), QLatin1Char(','));
    q->SQL().Add(QStringLiteral("select ") + fields);
    q->SQL().Add(QStringLiteral("from ") + tableName);
    if (dm)
        dm->createPersistentFields(*q, false);
    // Only a query that got its fields is kept; on an error it goes with q.
    m_ownedQuery = std::move(q);
    // Non-owning alias; another call replaces the owned query and frees the one handed out before.
    query = m_ownedQuery.get();
    return query;
}

void TCustomClientServerBrowser::createDBGridColumns()
{
    TAbstractClientServerBrowser::createDBGridColumns();
    const QString wanted = BDGridFields.trimmed();
    if (wanted.isEmpty() || wanted == QLatin1String("*"))
        return;
    // Upper-cased on both sides, so matching ignores case: "Id; name;" yields ID and NAME.
    QSet<QString> names;
    for (const QString& n : wanted.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names.insert(n.trimmed().toUpper());
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    // Runs backwards because a deletion shifts the columns after it, which have already been
    // checked.
    for (int i = columns.Count() - 1; i >= 0; --i)
        if (!names.contains(columns[i]->FieldName().toUpper()))
            columns.Delete(i);
    columns.EndUpdate();
    // Checked after EndUpdate, so the exception does not leave the grid columns in update mode.
    if (columns.Count() == 0)
        throw Exception(QStringLiteral("Ani jeden z požadovaných sloupců pro zobrazení (parametr konstruktoru "
                                       "_BDGridFields) neodpovída polím v hlavním dataSetu browseru!"));
}
