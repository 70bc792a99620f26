/*
 * Supplies the menu template list with its window title, its query over SablonaJidelnicku and the
 * form type for a record; everything else comes from the base class.
 */
#include "domain/ordering/ui/B_SablonaJidelnicku.h"

#include "domain/ordering/ui/F_SablonaJidelnicku.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "platform/data/DataSet.h"

TSablonaJidelnickuBrowser::TSablonaJidelnickuBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam šablon jídelníčku"));
}

TSablonaJidelnickuBrowser::~TSablonaJidelnickuBrowser() = default;

TCustomADODataSet* TSablonaJidelnickuBrowser::getBrowserDataSet()
{
    // Built on the first call only, so later calls get the same query; the caller receives a bare
    // pointer while the member keeps ownership.
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_SablonaJidelnicku", QStringLiteral("SELECT * FROM SablonaJidelnicku"));
        m_ownedQuery->LockType = ltOptimistic;
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TSablonaJidelnickuBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TSablonaJidelnickuFormular>();
}
