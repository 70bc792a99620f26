/*
 * Lists meals in a grid with a quick filter by meal type and meal kind above it. A change in the
 * filter calls activateCurrentFilter, and getStaticFilter turns the current choice into a
 * condition on the meal table. The query is built on the first request for the data set, while the
 * filter's own lists are opened by initializeBrowser and closed by the destructor.
 */
#include "domain/ordering/ui/BI_Jidlo_Jidelnicek.h"

#include "domain/ordering/ui/B_Jidlo.h"
#include "domain/ordering/ui/F_Jidlo.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <QHBoxLayout>

TCSBI_Jidlo_Jidelnicek::TCSBI_Jidlo_Jidelnicek(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    auto* fast = new QHBoxLayout(PanelFastFilter);
    fast->setContentsMargins(4, 2, 4, 2);
    Filters = new mealsui::TMealFilters(
        PanelFastFilter, fast, QStringLiteral("Jen typ jídla"), QStringLiteral("Jen druh jídla"));
    Filters->onChange = [this] { activateCurrentFilter(); };
    PanelFastFilter->setVisible(true);
}

// The filter is a child of the panel, so it still exists here; the base widget deletes its
// children only after this body has run.
TCSBI_Jidlo_Jidelnicek::~TCSBI_Jidlo_Jidelnicek()
{
    Filters->closeLists();
}

TCustomADODataSet* TCSBI_Jidlo_Jidelnicek::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_Jidlo",
            QStringLiteral("SELECT Jidlo.*, TypDennihoJidla.Popis AS popisTypuJidla, TypDennihoJidla.BarvaPozadi AS "
                           "barvaPozadiTypuJidla\n"
                           "FROM Jidlo LEFT OUTER JOIN TypDennihoJidla ON (TypDennihoJidla.Kod = "
                           "Jidlo.TypDennihoJidla)"));
        m_ownedQuery->LockType = ltOptimistic;
        // Edits go to the meal table alone.
        m_ownedQuery->AfterOpen.add([](TCustomADODataSet& ds) { ds.setUniqueTable(QStringLiteral("JIDLO")); });
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSBI_Jidlo_Jidelnicek::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_Jidlo>();
}

void TCSBI_Jidlo_Jidelnicek::createDataSetFields()
{
    // The base call goes first because the labels are put on fields that must already exist.
    TAbstractNestedBrowser::createDataSetFields();
    SetMealFieldLabels(mainDataSet());
}

void TCSBI_Jidlo_Jidelnicek::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : { "POPIS", "druhJidla", "TYPDENNIHOJIDLA", "cenaJidla_A", "cenaJidla_B", "cenaJidla_C",
             "cenaJidla_D", "cenaJidla_E" })
        columns.Add()->setFieldName(QString::fromLatin1(name));
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractNestedBrowser::createDBGridColumns();
}

void TCSBI_Jidlo_Jidelnicek::applyCurrentColumnsSetting()
{
    // The portion columns are adjusted last, so that they are laid over the column settings the
    // base has just applied.
    TAbstractNestedBrowser::applyCurrentColumnsSetting();
    mealsui::ApplyPortionNormColumns(DBGrid);
}

void TCSBI_Jidlo_Jidelnicek::initializeBrowser()
{
    TAbstractNestedBrowser::initializeBrowser();
    Filters->openLists();
}

QString TCSBI_Jidlo_Jidelnicek::getStaticFilter()
{
    // The columns carry their table's name because TypDennihoJidla is both a column of Jidlo and
    // the name of the joined table.
    return Filters->condition(
        mainDataSet()->Connection(), QStringLiteral("Jidlo.TypDennihoJidla"), QStringLiteral("Jidlo.DruhJidla"));
}

void TCSBI_Jidlo_Jidelnicek::postCurrentRecord()
{
    // The base post is handed over as a callback, so PostMealRecord decides when it runs.
    PostMealRecord(*mainDataSet(), [this] { TAbstractNestedBrowser::postCurrentRecord(); });
}
