#include "domain/accounting/ui/B_CenoveKategorie.h"

#include "domain/accounting/CenoveKategorie.h"
#include "domain/accounting/ui/F_CenovaKategorie.h"
#include "foundation/DateTimeValue.h"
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
    auto q = std::make_unique<TADOQuery>(QStringLiteral("Q_CenoveKategorie"));
    q->CursorType = ctStatic;
    q->SQL().Add(QStringLiteral("select * from Rozdeleni where (KodTypuRozdeleni = 10)"));
    if (TAbstractDataModule* dm = MainDataModule(); dm && dm->Connection) {
        q->setConnection(dm->Connection.get());
        dm->createPersistentFields(*q, false);
        // The list shows the category's own columns; the rest are carried.
        for (TField* f : q->Fields())
            f->Visible = false;
        auto declare = [&](const char* name, const QString& label, bool required, int size) {
            TField* f = q->FindField(QString::fromLatin1(name));
            if (!f)
                return f;
            f->Visible = true;
            f->Required = required;
            if (!label.isEmpty())
                f->setDisplayLabel(label);
            if (size > 0)
                f->Size = size;
            return f;
        };
        declare("Kod", QStringLiteral("Kód"), true, 30);
        declare("Popis", QString(), true, 40);
        if (TField* f = declare("DatumVytvoreni", QStringLiteral("Datum vytvoření"), true, 0))
            f->DisplayFormat = QStringLiteral("d/m/yyyy");
        if (TField* f = declare("DatumZruseni", QStringLiteral("Datum zrušení"), false, 0))
            f->DisplayFormat = QStringLiteral("d/m/yyyy");
    }
    m_ownedQuery = std::move(q);
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_CenoveKategorie::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFormMP_CenovaKategorie>();
}

void TCSB_CenoveKategorie::createDBGridColumns()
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

void TCSB_CenoveKategorie::onNewRecordAction()
{
    TAbstractClientServerBrowser::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).setValue(TypRozdeleniCenovaKategorie);
    ds->FieldByName(QStringLiteral("DatumVytvoreni")).setAsDateTime(Date());
}
