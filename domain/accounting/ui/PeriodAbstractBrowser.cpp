/*
 * Shows one application's rows of the table obdobi and returns the first day of the chosen one.
 * The constructor makes the query and the filter buttons, so getStaticFilter has its inputs before
 * the list opens; CreateCustom then sets up the script events and the result field. The post hooks
 * run one event before and one after a post over the same dataset. TPeriodBrowserChoice owns such
 * a list for a modal choice: locate a day, show, read the result.
 */
#include "domain/accounting/ui/PeriodAbstractBrowser.h"

#include "database/DBPlatform.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GDatutil.h"
#include "frame/ADModule.h"
#include "frame/ScriptingInterface.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QFont>
#include <QHBoxLayout>
#include <QRadioButton>

namespace {

const QString kCategory = QStringLiteral("PERIOD");
const QString kBeforeCreate = QStringLiteral("BEFORE_PERIOD_CREATE");
const QString kAfterCreate = QStringLiteral("AFTER_PERIOD_CREATE");
const QString kCurrentYear = QStringLiteral("AktualniRok");

} // namespace

TPeriodAbstractBrowser::TPeriodAbstractBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _IDParameter, void* _extraData, const QString& _applicationID)
    : TLookUpClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData, TCustomArguments(), nullptr, QString())
    , applicationID(_applicationID)
{
    setWindowTitle(QStringLiteral("Seznam zpracovávaných období"));
    // Kept by the base that outlives the rest of the browser.
    m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("Q_Obdobi"));
    Q_Obdobi = m_ownedQuery.get();
    // Without a data module the query has no connection; getStaticFilter allows for that.
    if (TAbstractDataModule* dm = MainDataModule())
        Q_Obdobi->setConnection(dm->Connection.get());
    Q_Obdobi->CursorLocation = clUseClient;
    Q_Obdobi->SQL().setText(QStringLiteral("select * from obdobi"));
    buildFilterButtons();
}

TPeriodAbstractBrowser::~TPeriodAbstractBrowser()
{
    // The manager holds a callback that captures this object, so it goes first, while the members
    // and the base still exist.
    periodScriptEventManager.reset();
}

void TPeriodAbstractBrowser::buildFilterButtons()
{
    auto* layout = new QHBoxLayout(PanelFastFilter);
    layout->setContentsMargins(6, 2, 6, 2);
    QFont bold = font();
    bold.setBold(true);
    RB_VsechnaObdobi = new QRadioButton(QStringLiteral("Všechna období"), PanelFastFilter);
    RB_VsechnaObdobi->setObjectName(QStringLiteral("RB_VsechnaObdobi"));
    RB_AktualniRok = new QRadioButton(QStringLiteral("Aktuální rok"), PanelFastFilter);
    RB_AktualniRok->setObjectName(QStringLiteral("RB_AktualniRok"));
    for (QRadioButton* b : { RB_VsechnaObdobi, RB_AktualniRok }) {
        b->setFont(bold);
        layout->addWidget(b);
        // setChecked does not emit clicked, so restoring the stored choice below neither filters a
        // list that is not open yet nor writes the setting again.
        connect(b, &QRadioButton::clicked, this, [this] { ZmenaStatickehoFiltruObdobi(); });
    }
    layout->addStretch();
    // Chosen before the list first opens, so that it opens filtered.
    if (ccf->currentGetBooleanDefault(kCurrentYear, false))
        RB_AktualniRok->setChecked(true);
    else
        RB_VsechnaObdobi->setChecked(true);
    PanelFastFilter->setVisible(true);
}

void TPeriodAbstractBrowser::CreateCustom()
{
    TLookUpClientServerBrowser::CreateCustom();
    RegisterScriptEventCategory(kCategory, { kBeforeCreate, kAfterCreate });
    // Without a data module or scripting the manager stays null, and the post hooks skip their
    // events.
    if (TAbstractDataModule* dm = MainDataModule())
        if (std::unique_ptr<IScripting> scripting = CreateScripting())
            periodScriptEventManager = scripting->createScriptEventManager(dm->Connection.get(),
                TAbstractDataModule::getApplicationID(), dm->userName(), kCategory,
                [this](TGConfigurationContainer& variables) { addPeriodScriptVariables(variables); });
    resultFields = QStringLiteral("pocatekObdobi");
    FResultFieldsValues = QVariant();
}

void TPeriodAbstractBrowser::addPeriodScriptVariables(TGConfigurationContainer& variables)
{
    if (TAbstractDataModule* dm = MainDataModule())
        dm->addScriptVariables(&variables);
    TCustomADODataSet* ds = mainDataSet();
    // Both dates are read from the dataset's current row each time the callback runs, not once
    // when it is registered.
    SetDateTimeVariable(&variables, QStringLiteral("PocatekNovehoObdobi"),
        ds->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime());
    SetDateTimeVariable(
        &variables, QStringLiteral("KonecNovehoObdobi"), ds->FieldByName(QStringLiteral("KonecObdobi")).AsDateTime());
}

void TPeriodAbstractBrowser::onNewRecordAction()
{
    TLookUpClientServerBrowser::onNewRecordAction();
    // getStaticFilter shows only rows with this code, so a new row without it would not appear in
    // its own list.
    mainDataSet()->FieldByName(QStringLiteral("aplikace")).setAsString(applicationID);
}

void TPeriodAbstractBrowser::beforePostAction()
{
    TLookUpClientServerBrowser::beforePostAction();
    if (periodScriptEventManager)
        periodScriptEventManager->executeEvent(kBeforeCreate, mainDataSet());
}

void TPeriodAbstractBrowser::afterPostAction()
{
    TLookUpClientServerBrowser::afterPostAction();
    if (periodScriptEventManager)
        periodScriptEventManager->executeEvent(kAfterCreate, mainDataSet());
}

TCustomADODataSet* TPeriodAbstractBrowser::getBrowserDataSet()
{
    return Q_Obdobi;
}

QString TPeriodAbstractBrowser::getStaticFilter()
{
    TADOConnection* connection = Q_Obdobi->Connection();
    QString where
        = QStringLiteral("(aplikace = ") + DB_VariantToSQLConst(connection, applicationID, false) + QStringLiteral(")");
    // Takes the periods that overlap the current year, not only those that start in it. In 2024 a
    // period from 15 December 2023 to 14 January 2024 stays, because it starts by 31 December 2024
    // and ends after 1 January 2024. A period with no end counts as still running. The date
    // constants need a connection, so without one the year condition is left out.
    if (RB_AktualniRok->isChecked() && connection) {
        const int year = ExtractYear(Date());
        where += QStringLiteral(" and (pocatekObdobi <= ")
            + DB_DateToSQLConst(*connection, false, EncodeDate(year, 12, 31)) + QStringLiteral(")")
            + QStringLiteral(" and ((konecObdobi >= ") + DB_DateToSQLConst(*connection, false, EncodeDate(year, 1, 1))
            + QStringLiteral(") or (konecObdobi is null))");
    }
    return where;
}

void TPeriodAbstractBrowser::ZmenaStatickehoFiltruObdobi()
{
    activateCurrentFilter();
    // Only the choice of the current year is stored. The other choice deletes the item, because
    // the constructor reads a missing item as false.
    if (RB_AktualniRok->isChecked())
        ccf->currentSetBoolean(kCurrentYear, true, true);
    else
        ccf->currentDeleteItem(kCurrentYear);
}

// ---------------------------------------------------------------- TPeriodBrowserChoice

TPeriodBrowserChoice::TPeriodBrowserChoice(std::unique_ptr<TPeriodAbstractBrowser> browser)
    : m_browser(std::move(browser))
{
}

TPeriodBrowserChoice::~TPeriodBrowserChoice() = default;

void TPeriodBrowserChoice::locateFirstDay(TDateTime firstDay)
{
    TCustomADODataSet* ds = m_browser->mainDataSet();
    // The result is not checked: a day that is missing, or hidden by the year filter, is no error.
    if (ds && ds->Active())
        ds->Locate(QStringLiteral("PocatekObdobi"), QDateTimeFromDateTime(firstDay));
}

bool TPeriodBrowserChoice::showModal()
{
    // Clears the outcome of an earlier showing, so the comparison below sees only this one.
    m_browser->setResult(mrNone);
    return DialogService().execDialog(m_browser.get(), mrCancel, m_browser->windowTitle()) == mrOk;
}

QVariant TPeriodBrowserChoice::resultValue() const
{
    return m_browser->resultFieldsValues();
}
