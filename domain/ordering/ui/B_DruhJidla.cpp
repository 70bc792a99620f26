/*
 * Lists the DruhJidla rows and opens a record in TDruhJidlaFormular. The query is built when the
 * data set is first asked for and reused after that.
 */
#include "domain/ordering/ui/B_DruhJidla.h"

#include "domain/ordering/ui/F_DruhJidla.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "platform/data/DataSet.h"

TDruhJidlaBrowser::TDruhJidlaBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Druhy jídel"));
}

TDruhJidlaBrowser::~TDruhJidlaBrowser() = default;

TCustomADODataSet* TDruhJidlaBrowser::getBrowserDataSet()
{
    // The SELECT has no ORDER BY, so the initial row order is left to the database.
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_DruhJidla", QStringLiteral("SELECT * FROM DruhJidla"));
        m_ownedQuery->LockType = ltOptimistic;
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TDruhJidlaBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TDruhJidlaFormular>();
}
