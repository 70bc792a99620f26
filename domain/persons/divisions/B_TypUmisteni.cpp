/*
 * Lists the rows of the TypUmisteni table in three columns and names TFormMP_TypUmisteni as their
 * form, through overrides that the base browser calls.
 */
#include "domain/persons/divisions/B_TypUmisteni.h"

#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_TypUmisteni.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrids.h"

TCSB_TypUmisteni::TCSB_TypUmisteni(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Typy umístění"));
    HelpContext = 3020;
}

TCSB_TypUmisteni::~TCSB_TypUmisteni() = default;

// Only the first call creates the query; later calls return the same one.
TCustomADODataSet* TCSB_TypUmisteni::getBrowserDataSet()
{
    if (!m_ownedQuery)
        m_ownedQuery = CodeListQuery("ADOQuery", QStringLiteral("select * from TypUmisteni"));
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_TypUmisteni::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFormMP_TypUmisteni>();
}

void TCSB_TypUmisteni::createDBGridColumns()
{
    // The count passed below comes from the array itself, so a column is added by extending this
    // list alone.
    static const char* const fields[] = { "Kod", "Popis", "Uroven" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractClientServerBrowser::createDBGridColumns();
}
