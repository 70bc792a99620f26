/*
 * Shows the list of a user-written SQL definition and runs it again when a parameter changes.
 * Initialisation loads the definition, creates the parameter controls, puts the values into the
 * SQL and only then starts the base class. A later change builds the SQL again from browsersql and
 * gives it to the base as its new original text. The destructor writes the values to the same
 * FastFilters container that the controls were created with.
 */
#include "frame/UserBrowser.h"

#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QFrame>

TUserConfigurableBrowser::TUserConfigurableBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
}

TUserConfigurableBrowser::~TUserConfigurableBrowser()
{
    if (parameters) {
        parameters->StoreActualParameterValuesToCcf(fastFilters());
        // The controls go before the list their handlers reach.
        TUserBrowserParameterList::DeleteControlsFromPanel(PanelFastFilter);
    }
}

TUserConfigurableBrowser* TUserConfigurableBrowser::CreateUserBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
{
    TUserConfigurableBrowser* b = Create<TUserConfigurableBrowser>(AOwner, _ccf, _IDParameter, _extraData);
    // The rights may allow deleting; a read-only list still does not.
    if (b->DBGrid->ReadOnly())
        b->A_DeleteRecord->setEnabled(false);
    return b;
}

TGConfigurationContainer* TUserConfigurableBrowser::fastFilters()
{
    return NeedChildContainer(ccf, QStringLiteral("FastFilters"));
}

TCustomADODataSet* TUserConfigurableBrowser::getBrowserDataSet()
{
    return Q_Data;
}

void TUserConfigurableBrowser::initializeBrowser()
{
    parameters = std::make_unique<TUserBrowserParameterList>();
    // m_ownedQuery is inherited, so the query outlives this class's own members; Q_Data is only a
    // plain pointer to it. The connection is set before buildBrowserSQL, which passes it on.
    m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("Q_Data"));
    Q_Data = m_ownedQuery.get();
    if (TAbstractDataModule* dm = MainDataModule())
        Q_Data->setConnection(dm->Connection.get());
    // This container dies at the end of the method, so loadBrowserDefinition must not keep a
    // pointer to the definition.
    const TGContainerPtr definitions = TUserBrowserDefinition::LoadBrowserDefinitions();
    loadBrowserDefinition(definitions->currentFindElement(IDParameter));
    Q_Data->SQL().setText(buildBrowserSQL());
    TAbstractClientServerBrowser::initializeBrowser();
}

void TUserConfigurableBrowser::loadBrowserDefinition(TGConfigurationContainer* definition)
{
    setWindowTitle(TUserBrowserDefinition::GetCaption(definition));
    parameters->LoadFromCcf(definition);
    if (parameters->Count() == 0) {
        PanelFastFilter->setVisible(false);
    } else {
        parameters->CreateControlsForUserParameters(
            PanelFastFilter,
            [this] {
                try {
                    parameterValueChanged();
                } catch (const std::exception& e) {
                    ShowExceptionMessage(e);
                }
            },
            fastFilters());
        PanelFastFilter->setVisible(true);
    }
    browsersql = TUserBrowserDefinition::GetSQL(definition);
    if (browsersql.trimmed().isEmpty())
        throw Exception(_(QStringLiteral("Není zadán SQL dotaz!")));
    DBGrid->setReadOnly(TUserBrowserDefinition::GetReadOnly(definition));
    A_DeleteRecord->setEnabled(!DBGrid->ReadOnly());
    checkdbrights = TUserBrowserDefinition::GetCheckDBRights(definition);
}

QString TUserConfigurableBrowser::buildBrowserSQL()
{
    return parameters->GetSQLWithParameterValues(Q_Data->Connection(), browsersql);
}

bool TUserConfigurableBrowser::deleteRecord()
{
    // Guards calls that do not come through the disabled action.
    if (DBGrid->ReadOnly())
        return false;
    return TAbstractClientServerBrowser::deleteRecord();
}

void TUserConfigurableBrowser::parameterValueChanged()
{
    if (originalSQL.isEmpty())
        return;
    const QString sql = buildBrowserSQL();
    // Kept as lines: a SELECT line and a FROM line become two entries. The select part belongs to
    // the previous text, so it is cleared before the conditions and the order are applied again.
    originalSQL = sql.split(QLatin1Char('\n'));
    originalSelectPart.clear();
    applyWhereAndOrder();
    countRecords();
    showRecordState();
}
