/*
 * Lists the division types by code and description. The SQL reads the whole table, and the static
 * filter leaves out the two reserved types; the query is built at the first request and then
 * reused.
 */
#include "domain/persons/divisions/B_TypRozdeleni.h"

#include "database/DBSQLUtils.h"
#include "domain/persons/divisions/F_TypRozdeleni.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrids.h"

TCSB_TypRozdeleni::TCSB_TypRozdeleni(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Typ rozdělení"));
    HelpContext = 1730;
}

TCSB_TypRozdeleni::~TCSB_TypRozdeleni() = default;

TCustomADODataSet* TCSB_TypRozdeleni::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
        // Without a data module the query is still created, only with no connection set.
        if (TAbstractDataModule* dm = MainDataModule())
            q->setConnection(dm->Connection.get());
        q->CursorType = ctStatic;
        q->SQL().Add(QStringLiteral("select * from TypRozdeleni"));
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

// DivisionTypeListSQL leaves out the same two codes for the type choice, so a change to the
// reserved types has to be made in both places.
QString TCSB_TypRozdeleni::getStaticFilter()
{
    return ConcatenateWherePartsOfSQL({ QStringLiteral("Kod <> 7"), QStringLiteral("Kod <> -1") });
}

TBrowserFormClass TCSB_TypRozdeleni::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_TypRozdeleni>();
}

void TCSB_TypRozdeleni::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    columns.Add()->setFieldName(QStringLiteral("Kod"));
    columns.Add()->setFieldName(QStringLiteral("Popis"));
    // Keeps the grid to these two columns, where it would otherwise derive them from every field
    // of the select.
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractClientServerBrowser::createDBGridColumns();
}
