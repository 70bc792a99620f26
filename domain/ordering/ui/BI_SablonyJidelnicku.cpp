/*
 * Lists the menu templates in a grid with a single column, the description, and names the form
 * class that belongs to them. The query is created on the first request and then reused.
 */
#include "domain/ordering/ui/BI_SablonyJidelnicku.h"

#include "domain/ordering/ui/F_SablonaJidelnicku.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrids.h"

TCSBI_Sablona_Jidelnicek::TCSBI_Sablona_Jidelnicek(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
}

TCSBI_Sablona_Jidelnicek::~TCSBI_Sablona_Jidelnicek() = default;

TCustomADODataSet* TCSBI_Sablona_Jidelnicek::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_SablonaJidelnicku", QStringLiteral("SELECT * FROM SablonaJidelnicku"));
        m_ownedQuery->LockType = ltOptimistic;
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSBI_Sablona_Jidelnicek::getBrowserFormClass()
{
    return TBrowserFormClass::of<TSablonaJidelnickuFormular>();
}

void TCSBI_Sablona_Jidelnicek::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    columns.Add()->setFieldName(QStringLiteral("popis"));
    // The customized state is set within the update block, before the base method sees the
    // columns.
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractNestedBrowser::createDBGridColumns();
    // The title and width come after the base call and are skipped if the column is not found.
    if (TColumn* c = columns.FindColumn(QStringLiteral("popis"))) {
        c->setTitleCaption(QStringLiteral("Popis šablony"));
        c->setWidth(220);
    }
}
