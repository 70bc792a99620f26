/*
 * Shows the TypDennihoJidla rows in a nested grid, sorted by poradi, with four columns set up in
 * code. The query is made on the first call of getBrowserDataSet and handed out again on later
 * calls, and a record opens in TForm_TypDennihoJidla.
 */
#include "domain/ordering/ui/BI_TypDennihoJidla_Jidelnicek.h"

#include "domain/ordering/ui/F_TypDennihoJidla.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrids.h"

#include <QAction>

TCSBI_TypDennihoJidla_Jidelnicek::TCSBI_TypDennihoJidla_Jidelnicek(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    // Hiding and disabling the action closes the way through the user interface; deleteRecord
    // returning false closes it for callers that don't use the action.
    A_DeleteRecord->setVisible(false);
    A_DeleteRecord->setEnabled(false);
}

TCSBI_TypDennihoJidla_Jidelnicek::~TCSBI_TypDennihoJidla_Jidelnicek() = default;

TCustomADODataSet* TCSBI_TypDennihoJidla_Jidelnicek::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        m_ownedQuery
            = mealsui::ListQuery("Q_TypDennihoJidla", QStringLiteral("SELECT * FROM TypDennihoJidla ORDER BY poradi"));
        m_ownedQuery->LockType = ltOptimistic;
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSBI_TypDennihoJidla_Jidelnicek::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_TypDennihoJidla>();
}

void TCSBI_TypDennihoJidla_Jidelnicek::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : { "Kod", "Popis", "pocatecniCisloNabidky", "pocetPolozekJidelnicku" })
        columns.Add()->setFieldName(QString::fromLatin1(name));
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    // The base method runs last, when the four columns are already in place.
    TAbstractNestedBrowser::createDBGridColumns();
}
