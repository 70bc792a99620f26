/*
 * Lists the rows of Rozdeleni whose KodTypuRozdeleni is 10 and names TFormMP_CenovaKategorie as
 * the form for a single one. The query, the grid columns and the starting values of a new row come
 * from the shared divisionlist helpers; this class supplies the select, the field captions and the
 * type constant.
 */
#include "domain/accounting/ui/B_CenoveKategorie.h"

#include "domain/accounting/CenoveKategorie.h"
#include "domain/accounting/ui/F_CenovaKategorie.h"
#include "domain/persons/divisions/DivisionKindList.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

TCSB_CenoveKategorie::TCSB_CenoveKategorie(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Cenové kategorie"));
    HelpContext = 14200;
}

TCSB_CenoveKategorie::~TCSB_CenoveKategorie() = default;

TCustomADODataSet* TCSB_CenoveKategorie::getBrowserDataSet()
{
    if (m_ownedQuery)
        return m_ownedQuery.get();
    // Built on the first call and kept in m_ownedQuery, so later calls return the same dataset.
    m_ownedQuery = divisionlist::KindQuery(QStringLiteral("Q_CenoveKategorie"),
        QStringLiteral("select * from Rozdeleni where (KodTypuRozdeleni = 10)"),
        { { "Kod", QStringLiteral("Kód"), 30, true }, { "Popis", {}, 40, true },
            { "DatumVytvoreni", QStringLiteral("Datum vytvoření"), 0, true, true },
            { "DatumZruseni", QStringLiteral("Datum zrušení"), 0, false, true } });
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_CenoveKategorie::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFormMP_CenovaKategorie>();
}

void TCSB_CenoveKategorie::createDBGridColumns()
{
    divisionlist::SetKindGridColumns(DBGrid);
    TAbstractClientServerBrowser::createDBGridColumns();
}

void TCSB_CenoveKategorie::onNewRecordAction()
{
    TAbstractClientServerBrowser::onNewRecordAction();
    // The type set here must agree with the one in the select, or a new row would be missing from
    // the list once it is read again.
    divisionlist::InitNewKindRow(mainDataSet(), TypRozdeleniCenovaKategorie);
}
