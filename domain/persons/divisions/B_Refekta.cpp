#include "domain/persons/divisions/B_Refekta.h"

#include "domain/persons/divisions/F_Refekta.h"
#include "foundation/DateTimeValue.h"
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
    auto q = std::make_unique<TADOQuery>(QStringLiteral("Q_Refekta"));
    q->CursorType = ctStatic;
    q->SQL().Add(QStringLiteral("SELECT * FROM Rozdeleni WHERE (kodTypuRozdeleni = 8)"));
    if (TAbstractDataModule* dm = MainDataModule(); dm && dm->Connection) {
        q->setConnection(dm->Connection.get());
        dm->createPersistentFields(*q, false);
        // The list shows the canteen's own columns; the rest are carried.
        for (TField* f : q->Fields())
            f->Visible = false;
        auto declare = [&](const char* name, const QString& label, int size) {
            TField* f = q->FindField(QString::fromLatin1(name));
            if (!f)
                return f;
            f->Visible = true;
            if (!label.isEmpty())
                f->setDisplayLabel(label);
            if (size > 0)
                f->Size = size;
            return f;
        };
        declare("Kod", QStringLiteral("Kód"), 30);
        declare("Popis", QString(), 40);
        declare("Vedouci", QString(), 0);
        for (const char* day : { "DatumVytvoreni", "DatumZruseni" })
            if (TField* f = declare(day, QString(), 0))
                f->DisplayFormat = QStringLiteral("d/m/yyyy");
    }
    m_ownedQuery = std::move(q);
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_Refekta::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFormMP_Refekta>();
}

void TCSB_Refekta::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : { "Kod", "Popis", "DatumVytvoreni", "DatumZruseni" })
        columns.Add()->setFieldName(QString::fromLatin1(name));
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractClientServerBrowser::createDBGridColumns();
}

void TCSB_Refekta::onNewRecordAction()
{
    TAbstractClientServerBrowser::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).setValue(TypRozdeleniRefekta);
    ds->FieldByName(QStringLiteral("DatumVytvoreni")).setAsDateTime(Date());
}
