/*
 * Lists the rows of the mena table in three columns and names TMenaFormular as their form, all
 * through overrides that the base browser calls.
 */
#include "domain/persons/divisions/B_Mena.h"

#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Mena.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrids.h"

TMenaBrowser::TMenaBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam měn"));
    HelpContext = 1930;
}

TMenaBrowser::~TMenaBrowser() = default;

// The query is made on the first call and kept in m_ownedQuery, so later calls return the same
// dataset and not a second one.
TCustomADODataSet* TMenaBrowser::getBrowserDataSet()
{
    if (!m_ownedQuery)
        m_ownedQuery = CodeListQuery("ADOQuery", QStringLiteral("select * from mena"));
    return m_ownedQuery.get();
}

TBrowserFormClass TMenaBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TMenaFormular>();
}

void TMenaBrowser::createDBGridColumns()
{
    static const char* const fields[] = { "KodMeny_ISO", "PopisMeny", "povolitPlatby" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractClientServerBrowser::createDBGridColumns();
}
