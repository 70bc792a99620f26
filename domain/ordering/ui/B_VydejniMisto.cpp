/*
 * Supplies the list of dispensing points with its title, its query over VydejniMisto and the form
 * type for a record, leaving the rest to the base class.
 */
#include "domain/ordering/ui/B_VydejniMisto.h"

#include "domain/ordering/ui/F_VydejniMisto.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "platform/data/DataSet.h"

TVydejniMistoBrowser::TVydejniMistoBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam výdejních míst"));
}

TVydejniMistoBrowser::~TVydejniMistoBrowser() = default;

TCustomADODataSet* TVydejniMistoBrowser::getBrowserDataSet()
{
    // The lock type is set once, together with the creation; later calls return the same query,
    // still owned by the member.
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_VydejniMisto", QStringLiteral("SELECT * FROM VydejniMisto"));
        m_ownedQuery->LockType = ltOptimistic;
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TVydejniMistoBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TVydejniMistoFormular>();
}
