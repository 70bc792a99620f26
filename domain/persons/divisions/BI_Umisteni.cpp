/*
 * Lists the locations of one location type and fills in that type on new rows. Two queries work
 * side by side: the browser's own reads the locations by the type's code, and TypUmisteniQuery
 * reads the type itself through the host's data source.
 */
#include "domain/persons/divisions/BI_Umisteni.h"

#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Umisteni.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

TCSBI_Umisteni::TCSBI_Umisteni(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
    , TypUmisteniQuery(CodeListQuery("Q_TypUmisteni", QStringLiteral("select * from TypUmisteni where Kod = :Kod")))
{
    // The cast is unchecked, so a caller must pass either null or a TBrowserExtraData. With a data
    // source set, :Kod follows its current row.
    if (auto* extra = static_cast<TBrowserExtraData*>(_extraData); extra && extra->dataSource)
        TypUmisteniQuery->setDataSource(extra->dataSource);
}

TCSBI_Umisteni::~TCSBI_Umisteni() = default;

TCustomADODataSet* TCSBI_Umisteni::getBrowserDataSet()
{
    if (!m_ownedQuery)
        m_ownedQuery = CodeListQuery("ADOQuery", QStringLiteral("select * from Umisteni where KodTypuUmisteni = :Kod"));
    return m_ownedQuery.get();
}

TBrowserFormClass TCSBI_Umisteni::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_Umisteni>();
}

void TCSBI_Umisteni::createDBGridColumns()
{
    static const char* const fields[] = { "Kod", "Popis", "PouzivanOd", "PouzivanDo" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractNestedBrowser::createDBGridColumns();
}

void TCSBI_Umisteni::onNewRecordAction()
{
    TAbstractNestedBrowser::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    // The list selects by KodTypuUmisteni, so a row without the master's code would not appear in
    // it. With a closed or empty master the field is left untouched.
    if (TCustomADODataSet* master = masterDataSet(); master && master->Active() && !master->IsEmpty())
        ds->FieldByName(QStringLiteral("KodTypuUmisteni")).setValue(master->FieldByName(QStringLiteral("Kod")).Value());
    ds->FieldByName(QStringLiteral("Kod")).setValue(QString());
}
