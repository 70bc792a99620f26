/*
 * Lists the access groups of persons in a browser window and names the form used for a single
 * record. The base class asks for the data set, the form class and the grid columns through the
 * overrides below.
 */
#include "admin/B_PristupoveSkupiny.h"

#include "admin/F_PristupovaSkupina.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrids.h"

TCSB_PristupoveSkupiny::TCSB_PristupoveSkupiny(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Skupiny osob pro zabezpečení v aplikaci"));
}

TCSB_PristupoveSkupiny::~TCSB_PristupoveSkupiny() = default;

// The query is made at the first call and kept, so later calls return the same object. Without a
// data module it has no connection.
TCustomADODataSet* TCSB_PristupoveSkupiny::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
        if (TAbstractDataModule* dm = MainDataModule())
            m_ownedQuery->setConnection(dm->Connection.get());
        m_ownedQuery->CursorType = ctStatic;
        m_ownedQuery->SQL().setText(QStringLiteral("select *\nfrom PristupovaSkupinaOsob"));
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_PristupoveSkupiny::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFormMP_PristupovaSkupina>();
}

void TCSB_PristupoveSkupiny::createDBGridColumns()
{
    // The base class creates the columns first; only then can the one for Kod be found, in any
    // letter case, and get its accented title.
    TAbstractClientServerBrowser::createDBGridColumns();
    TDBGridColumns& columns = DBGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (columns[i]->FieldName().compare(QLatin1String("Kod"), Qt::CaseInsensitive) == 0)
            columns[i]->setTitleCaption(QStringLiteral("Kód"));
}
