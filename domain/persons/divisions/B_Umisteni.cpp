/*
 * Lists locations and shows the type of each by its description, through a look-up field over a
 * second query. The main query owns that second query, and the browser keeps just a plain pointer
 * to it in TypUmisteniList. The pointer is set in getBrowserDataSet, which therefore has to run
 * before createDataSetFields.
 */
#include "domain/persons/divisions/B_Umisteni.h"

#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Umisteni.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

namespace {

class TUmisteniQuery : public TADOQuery {
public:
    using TADOQuery::TADOQuery;
    // typList is destroyed before the TADOQuery base, so the look-up field must drop its pointer
    // to the list while the list still exists.
    ~TUmisteniQuery() override
    {
        if (TField* look = FindField(QStringLiteral("TypUmisteniLook")))
            look->LookupDataSet = nullptr;
    }
    std::unique_ptr<TADOQuery> typList;
};

} // namespace

TCSB_Umisteni::TCSB_Umisteni(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Umístění"));
    HelpContext = 3000;
}

TCSB_Umisteni::~TCSB_Umisteni() = default;

TCustomADODataSet* TCSB_Umisteni::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = std::make_unique<TUmisteniQuery>(QStringLiteral("ADOQuery"));
        // CodeListQuery returns a plain TADOQuery, so this temporary one only lends its
        // connection, cursor type and SQL to the derived query.
        std::unique_ptr<TADOQuery> model = CodeListQuery("ADOQuery", QStringLiteral("select * from Umisteni"));
        q->setConnection(model->Connection());
        q->CursorType = model->CursorType;
        q->SQL().setText(model->SQL().Text());
        q->typList = CodeListQuery("Q_TypUmisteni", QStringLiteral("select Kod, Popis from TypUmisteni"));
        TypUmisteniList = q->typList.get();
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_Umisteni::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_Umisteni>();
}

// If the look-up field is already there, nothing is done, so repeated calls do not add it twice.
// The dataset is closed while the field is added and reopened only if it was open before.
void TCSB_Umisteni::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    if (ds->FindField(QStringLiteral("TypUmisteniLook")))
        return;
    const bool wasActive = ds->Active();
    ds->Close();
    TField& look = ds->AddField(QStringLiteral("TypUmisteniLook"), ftString, 40, fkLookup);
    look.setDisplayLabel(QStringLiteral("Typ umístění"));
    look.KeyFields = QStringLiteral("KodTypuUmisteni");
    look.LookupDataSet = TypUmisteniList;
    look.LookupKeyFields = QStringLiteral("Kod");
    look.LookupResultField = QStringLiteral("Popis");
    // The type list is opened ahead of the main dataset, so descriptions can be found as soon as
    // its records are read.
    if (TypUmisteniList->Connection())
        TypUmisteniList->Open();
    if (wasActive)
        ds->Open();
}

void TCSB_Umisteni::createDBGridColumns()
{
    static const char* const fields[] = { "Kod", "TypUmisteniLook", "Popis", "PouzivanOd", "PouzivanDo", "Mesto",
        "Ulice", "Stat", "PSC", "Telefon", "Fax", "Email", "Patro", "CisloMistnosti", "KapacitaMistnosti" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractClientServerBrowser::createDBGridColumns();
}
