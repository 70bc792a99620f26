/*
 * Lists the Jidlo rows with fast filters for type and kind, and gives new meals their SERIAL. A
 * filter change stores the codes in ccf and activates the filter again, for which getStaticFilter
 * builds the condition. A new row is numbered in one of two places: PostMealRecord when it goes
 * through postCurrentRecord, or beforePostAction when it arrives there without a number.
 */
#include "domain/ordering/ui/B_Jidlo.h"

#include "database/DBUtils.h"
#include "domain/ordering/ui/F_Jidlo.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <QHBoxLayout>

// Fields are looked up with FindField, so a data set that lacks some of these columns is labelled
// as far as it goes; a null data set is left alone.
void SetMealFieldLabels(TCustomADODataSet* ds)
{
    static const char* const labels[][2]
        = { { "SERIAL", "Číslo" }, { "POPIS", "Popis" }, { "popis_Jazyk2", "Popis (2. jazyk)" },
              { "popisVTerminalu", "Popis v terminálu" }, { "ROZSIRUJICIPOPIS", "Rozšiřující popis" },
              { "TYPDENNIHOJIDLA", "Typ jídla" }, { "druhJidla", "Druh jídla" }, { "KODSERIALFOTO", "Fotografie" },
              { "cenaJidla_A", "Cena A" }, { "cenaJidla_B", "Cena B" }, { "cenaJidla_C", "Cena C" },
              { "cenaJidla_D", "Cena D" }, { "cenaJidla_E", "Cena E" }, { "popisTypuJidla", "Popis typu jídla" } };
    if (!ds)
        return;
    for (const auto& l : labels)
        if (TField* f = ds->FindField(QString::fromLatin1(l[0]))) {
            f->setDisplayLabel(QString::fromUtf8(l[1]));
            // The prefix covers the five prices A to E, which then show two decimals, so a price
            // of 12 gets two zeros after the separator.
            if (QString::fromLatin1(l[0]).startsWith(QLatin1String("cenaJidla_")))
                f->DisplayFormat = QStringLiteral("0.00");
        }
}

// Only a row in dsInsert with a connection is numbered; an edited row keeps its SERIAL and is
// simply posted. The number must be written before post runs, since it is stored with the row.
void PostMealRecord(TCustomADODataSet& ds, const std::function<void()>& post)
{
    if (ds.State() != dsInsert || !ds.Connection()) {
        post();
        return;
    }
    InsertWithNextSerialNumber(*ds.Connection(), QStringLiteral("Jidlo"), QStringLiteral("SERIAL"), {}, [&](int n) {
        ds.FieldByName(QStringLiteral("SERIAL")).setAsInteger(n);
        post();
        // A post that the form refused shows its error and leaves the row
        // inserted: nothing was stored under the number.
        if (ds.State() == dsInsert)
            throw EAbort(QString());
    });
}

TCSB_Jidlo::TCSB_Jidlo(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Celá jídla"));
    auto* fast = new QHBoxLayout(PanelFastFilter);
    fast->setContentsMargins(4, 2, 4, 2);
    Filters
        = new mealsui::TMealFilters(PanelFastFilter, fast, QStringLiteral("Typ jídla"), QStringLiteral("Druh jídla"));
    Filters->onChange = [this] {
        Filters->storeCodes(ccf);
        activateCurrentFilter();
    };
    PanelFastFilter->setVisible(true);
}

// The codes are saved while ccf, which belongs to the base part, still exists.
TCSB_Jidlo::~TCSB_Jidlo()
{
    Filters->storeCodes(ccf);
    Filters->closeLists();
}

TCustomADODataSet* TCSB_Jidlo::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_Jidlo", QStringLiteral("SELECT * FROM Jidlo"));
        m_ownedQuery->LockType = ltOptimistic;
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_Jidlo::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_Jidlo>();
}

// The base call comes first because labels can only be put on fields that already exist.
void TCSB_Jidlo::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    SetMealFieldLabels(mainDataSet());
}

// The lists are opened before the stored codes are restored into them.
void TCSB_Jidlo::initializeBrowser()
{
    TAbstractClientServerBrowser::initializeBrowser();
    Filters->openLists();
    Filters->restoreCodes(ccf);
}

QString TCSB_Jidlo::getStaticFilter()
{
    return Filters->condition(
        mainDataSet()->Connection(), QStringLiteral("Jidlo.TypDennihoJidla"), QStringLiteral("Jidlo.DruhJidla"));
}

void TCSB_Jidlo::applyCurrentColumnsSetting()
{
    TAbstractClientServerBrowser::applyCurrentColumnsSetting();
    mealsui::ApplyPortionNormColumns(DBGrid);
}

void TCSB_Jidlo::postCurrentRecord()
{
    // The qualified call goes straight to the base method; an unqualified one would enter this
    // override again and never end.
    PostMealRecord(*mainDataSet(), [this] { TAbstractClientServerBrowser::postCurrentRecord(); });
}

void TCSB_Jidlo::beforePostAction()
{
    TAbstractClientServerBrowser::beforePostAction();
    // A row posted by the grid itself, outside the numbered insert.
    TCustomADODataSet* ds = mainDataSet();
    // The IsNull test keeps a number that PostMealRecord has already written, so a row is not
    // numbered twice.
    if (ds->State() == dsInsert && ds->FieldByName(QStringLiteral("SERIAL")).IsNull() && ds->Connection())
        ds->FieldByName(QStringLiteral("SERIAL"))
            .setAsInteger(
                getNextRecordSerialNumber(*ds->Connection(), QStringLiteral("Jidlo"), QStringLiteral("SERIAL")));
}
