/*
 * Shows the divisions of one type in a plain grid with a choice of types above it, and supplies
 * the pieces of that choice to the hierarchy list as well. The chosen type travels through the
 * settings: a click stores it, getStaticFilter reads it back into aktualniTypRozdeleni, and new
 * records take it from there. The look-up lists are created before the main query, because its
 * look-up fields point at them.
 */
#include "domain/persons/divisions/B_Rozdeleni.h"

#include "database/DBSecurity.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

TADOConnection* connection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

// The added field has no column in the table: it shows the popis of the list row whose kod equals
// the record's key field, so Obec = 12 shows the popis of row 12 in obec. The list is only pointed
// to, not owned.
void addLookupField(TADOQuery& q, const char* name, const QString& label, const char* key, TADOQuery* list)
{
    TField& look = q.AddField(QString::fromLatin1(name), ftString, 40, fkLookup);
    look.setDisplayLabel(label);
    look.KeyFields = QString::fromLatin1(key);
    look.LookupDataSet = list;
    look.LookupKeyFields = QStringLiteral("kod");
    look.LookupResultField = QStringLiteral("popis");
}

} // namespace

// Each branch opens its own where clause, so later conditions can simply be joined with "and".
// Without a row restriction, activeOnly = false gives three lines: the select, the where that
// leaves out 7 and -1, and the order by.
QStringList DivisionTypeListSQL(bool activeOnly)
{
    TAbstractDataModule* dm = MainDataModule();
    const QString restriction
        = dm && dm->security ? dm->security->getTableRestrictionFilter(QStringLiteral("typRozdeleni")) : QString();
    QStringList sql { QStringLiteral("select kod, popis from TypRozdeleni") };
    if (activeOnly) {
        sql << QStringLiteral("where (Aktivni<>0)") << QStringLiteral("and (Kod <> 7)");
        // The brackets keep an "or" inside the restriction from overriding the conditions around
        // it.
        if (!restriction.isEmpty())
            sql << QStringLiteral("and (") + restriction + QLatin1Char(')');
        sql << QStringLiteral("and (Kod <> -1)");
    } else {
        sql << QStringLiteral("where (Kod <> 7) and (Kod <> -1)");
        if (!restriction.isEmpty())
            sql << QStringLiteral("and (") + restriction + QLatin1Char(')');
    }
    sql << QStringLiteral("order by kod");
    return sql;
}

TRozdeleniQueries::~TRozdeleniQueries() = default;

// Both widgets become children of the panel, which deletes them; the caller gets plain pointers.
// The label pointer is written unconditionally and must not be null.
TDBLookupComboBox* NewDivisionTypeFilter(QWidget* panel, TDataSource* types, QLabel** label)
{
    auto* caption = new QLabel(QStringLiteral("&Typ rozdělení"), panel);
    auto* combo = new TDBLookupComboBox(panel);
    combo->setObjectName(QStringLiteral("DBLCB_DruhRozdeleni"));
    combo->setListSource(types);
    combo->setKeyField(QStringLiteral("kod"));
    combo->setListField(QStringLiteral("popis;kod"));
    combo->setDropDownRows(15);
    combo->setMinimumWidth(200);
    caption->setBuddy(combo);
    *label = caption;
    return combo;
}

// A null or invalid key writes nothing, so the previous choice stays. The last argument, 1, is the
// default the lists also use when reading the setting.
bool StoreChosenDivisionType(TDBLookupComboBox* filter, TGConfigurationContainer* ccf)
{
    const QVariant key = filter->KeyValue();
    if (!key.isValid() || key.isNull())
        return false;
    if (ccf)
        ccf->currentSetIntegerDefault(KodZvolenehoDruhuRozdeleni, key.toInt(), 1);
    return true;
}

TCSB_Rozdeleni::TCSB_Rozdeleni(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Rozdělení"));
    HelpContext = 1720;

    QL_Obec = DivisionLookupList("QL_Obec", QStringLiteral("select kod, popis from obec order by popis"));
    QL_Stat = DivisionLookupList("QL_Stat", QStringLiteral("select kod,popis from stat order by popis"));
    auto q = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
    q->setConnection(connection());
    q->CursorType = ctStatic;
    q->SQL().Add(QStringLiteral("select * from Rozdeleni"));
    // The table's own fields come first; the look-up fields added next use its Obec and Stat as
    // keys.
    if (TAbstractDataModule* dm = MainDataModule(); dm && dm->Connection)
        dm->createPersistentFields(*q, false);
    addLookupField(*q, "Obec_Look", QStringLiteral("Obec"), "Obec", QL_Obec.get());
    addLookupField(*q, "Stat_Look", QStringLiteral("Stát"), "Stat", QL_Stat.get());
    ADOQuery = std::move(q);

    QL_TypRozdeleni = DivisionLookupList("QL_TypRozdeleni", DivisionTypeListSQL(false).join(QLatin1Char('\n')));
    DS_TypRozdeleni.setDataSet(QL_TypRozdeleni.get());
    auto* fast = new QHBoxLayout(PanelFastFilter);
    fast->setContentsMargins(4, 2, 4, 2);
    DBLCB_DruhRozdeleni = NewDivisionTypeFilter(PanelFastFilter, &DS_TypRozdeleni, &LabelTypRozdeleni);
    fast->addWidget(LabelTypRozdeleni);
    fast->addWidget(DBLCB_DruhRozdeleni);
    fast->addStretch();
    PanelFastFilter->setVisible(true);
    if (QL_TypRozdeleni->Connection())
        QL_TypRozdeleni->Open();
    aktualniTypRozdeleni = ccf ? ccf->currentGetIntegerDefault(KodZvolenehoDruhuRozdeleni, 1) : 1;
    // Set before Click is connected, so restoring the stored type does not count as a choice by
    // the user.
    DBLCB_DruhRozdeleni->setKeyValue(aktualniTypRozdeleni);
    connect(DBLCB_DruhRozdeleni, &TDBLookupControl::Click, this, [this] {
        try {
            DBLCB_DruhRozdeleniClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
}

TCSB_Rozdeleni::~TCSB_Rozdeleni()
{
    // The combo belongs to a base panel and is destroyed after this class's members, so it is
    // detached from the type list first.
    DBLCB_DruhRozdeleni->setListSource(nullptr);
    QL_TypRozdeleni->Close();
}

TCustomADODataSet* TCSB_Rozdeleni::getBrowserDataSet()
{
    return ADOQuery.get();
}

TBrowserFormClass TCSB_Rozdeleni::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFormMP_Rozdeleni>();
}

// Also updates aktualniTypRozdeleni, which keeps the type given to new records in step with the
// type being filtered.
QString TCSB_Rozdeleni::getStaticFilter()
{
    aktualniTypRozdeleni = ccf ? ccf->currentGetIntegerDefault(KodZvolenehoDruhuRozdeleni, 1) : 1;
    return QStringLiteral("(KodTypuRozdeleni = %1)").arg(aktualniTypRozdeleni);
}

void TCSB_Rozdeleni::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : { "Kod", "Popis", "Vedouci", "DatumVytvoreni", "DatumZruseni", "Ulice", "Mesto",
             "Obec_Look", "PSC", "Stat_Look", "Telefon", "Fax", "Email" })
        columns.Add()->setFieldName(QString::fromLatin1(name));
    // Marks the columns as set by hand, so the grid keeps this selection and order and does not
    // derive columns from the dataset.
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractClientServerBrowser::createDBGridColumns();
}

// The base action runs first, so that the defaults are written into the record it has begun.
void TCSB_Rozdeleni::onNewRecordAction()
{
    TAbstractClientServerBrowser::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).setValue(aktualniTypRozdeleni);
    ds->FieldByName(QStringLiteral("DatumVytvoreni")).setAsDateTime(Date());
}

// The refresh has to follow the storing, since the filter takes the type from the settings.
void TCSB_Rozdeleni::DBLCB_DruhRozdeleniClick()
{
    if (!StoreChosenDivisionType(DBLCB_DruhRozdeleni, ccf))
        return;
    refreshDataSet(true);
}
