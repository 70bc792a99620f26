/*
 * Shows the terminals allotted to one canteen as a list nested in another record's form. The query
 * is built on the first request and kept for later ones; it selects by the kind and code of the
 * allotment, two parameters that get no value in this class. The grid is read-only, and a record
 * opens in TForm_Terminal.
 */
#include "terminals/ui/BI_Terminal_Refekta.h"

#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"
#include "terminals/ui/F_Terminal.h"

TCSBI_Terminal_Refekta::TCSBI_Terminal_Refekta(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(_(QStringLiteral("Terminály refekty")));
    DBGrid->setReadOnly(true);
}

TCSBI_Terminal_Refekta::~TCSBI_Terminal_Refekta() = default;

TCustomADODataSet* TCSBI_Terminal_Refekta::getBrowserDataSet()
{
    // Later calls must get the same object, since its fields and settings are made just once.
    if (m_ownedQuery)
        return m_ownedQuery.get();
    auto q = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
    q->CursorType = ctStatic;
    q->SQL().setText(QStringLiteral(
        "select * from Terminal where kodTypuRozdeleni = :kodTypuRozdeleni and kodRozdeleni = :kod"));
    q->setUniqueTable(QStringLiteral("Terminal"));
    if (TAbstractDataModule* dm = MainDataModule(); dm && dm->Connection) {
        q->setConnection(dm->Connection.get());
        // The fields have to exist before they can be given captions; without a connection the
        // query is returned bare.
        dm->createPersistentFields(*q, false);
        if (TField* f = q->FindField(QStringLiteral("Kod")))
            f->setDisplayLabel(_(QStringLiteral("Kód")));
        if (TField* f = q->FindField(QStringLiteral("TextNaTerminalu")))
            f->setDisplayLabel(_(QStringLiteral("Text na terminálu")));
    }
    m_ownedQuery = std::move(q);
    return m_ownedQuery.get();
}

TBrowserFormClass TCSBI_Terminal_Refekta::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_Terminal>();
}

void TCSBI_Terminal_Refekta::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : { "Kod", "Popis", "TextNaTerminalu" })
        columns.Add()->setFieldName(QString::fromLatin1(name));
    // Marks the columns as set by hand before the base class takes its turn.
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractNestedBrowser::createDBGridColumns();
}
