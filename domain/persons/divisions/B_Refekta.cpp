/*
 * Lists the divisions of type 8 out of the table shared by all types, and gives records added here
 * that same type. The condition is part of the query's SQL, so no static filter is overridden; the
 * field captions and widths go to KindQuery along with it.
 */
#include "domain/persons/divisions/B_Refekta.h"

#include "domain/persons/divisions/DivisionKindList.h"
#include "domain/persons/divisions/F_Refekta.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

TCSB_Refekta::TCSB_Refekta(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Refekty"));
    HelpContext = 13700;
}

TCSB_Refekta::~TCSB_Refekta() = default;

TCustomADODataSet* TCSB_Refekta::getBrowserDataSet()
{
    if (m_ownedQuery)
        return m_ownedQuery.get();
    m_ownedQuery = divisionlist::KindQuery(QStringLiteral("Q_Refekta"),
        QStringLiteral("SELECT * FROM Rozdeleni WHERE (kodTypuRozdeleni = 8)"),
        { { "Kod", QStringLiteral("Kód"), 30 }, { "Popis", {}, 40 }, { "Vedouci" },
            { "DatumVytvoreni", {}, 0, {}, true }, { "DatumZruseni", {}, 0, {}, true } });
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_Refekta::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFormMP_Refekta>();
}

void TCSB_Refekta::createDBGridColumns()
{
    divisionlist::SetKindGridColumns(DBGrid);
    TAbstractClientServerBrowser::createDBGridColumns();
}

// TypRozdeleniRefekta must agree with the 8 written in the SQL of getBrowserDataSet, otherwise a
// new record would not appear in the list it was added to.
void TCSB_Refekta::onNewRecordAction()
{
    TAbstractClientServerBrowser::onNewRecordAction();
    divisionlist::InitNewKindRow(mainDataSet(), TypRozdeleniRefekta);
}
