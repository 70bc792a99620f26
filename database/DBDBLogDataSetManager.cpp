/*
 * Hooks itself into the events of datasets and writes their posts, deletes and failures to the
 * database log. The manager collects the datasets of an owner and its nested owners and keeps one
 * TLoggedDataSet for each hook; that object swaps the four handlers in its constructor and puts
 * the old ones back in its destructor. The hooks read connection, user and FSuspended from the
 * manager at the time of the event, so a change there applies from the next event on.
 */
#include "database/DBDBLogDataSetManager.h"

#include "database/DBLog.h"
#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <algorithm>

namespace {

QString describe(const TCustomADODataSet& dataSet, bool withOldValues, bool onlyDataFields)
{
    QString text;
    GetRecordDescription(dataSet, 0, withOldValues, onlyDataFields, QString(), text);
    return text;
}

} // namespace

TLoggedDataSet::TLoggedDataSet(TDBLogDataSetManager* _ownerManager, TCustomADODataSet* _dataSet)
    : ownerManager(_ownerManager)
    , dataSetToLog(_dataSet)
    , orig_BeforePost(_dataSet->BeforePost)
    , orig_beforeDelete(_dataSet->BeforeDelete)
    , orig_OnPostError(_dataSet->OnPostError)
    , orig_OnDeleteError(_dataSet->OnDeleteError)
{
    // The old handlers are already saved by the initialisers above. The lambdas hold this, so the
    // object must keep its address; the manager therefore stores it behind a unique_ptr.
    _dataSet->BeforePost = [this](TCustomADODataSet& d) { beforePost(d); };
    _dataSet->BeforeDelete = [this](TCustomADODataSet& d) { beforeDelete(d); };
    _dataSet->OnPostError = [this](TCustomADODataSet& d, EDatabaseError& e, TDataAction& a) { onPostError(d, e, a); };
    _dataSet->OnDeleteError
        = [this](TCustomADODataSet& d, EDatabaseError& e, TDataAction& a) { onDeleteError(d, e, a); };
}

TLoggedDataSet::~TLoggedDataSet()
{
    // Writes through dataSetToLog, so the dataset has to outlive its hook.
    dataSetToLog->BeforePost = orig_BeforePost;
    dataSetToLog->BeforeDelete = orig_beforeDelete;
    dataSetToLog->OnPostError = orig_OnPostError;
    dataSetToLog->OnDeleteError = orig_OnDeleteError;
}

void TLoggedDataSet::beforePost(TCustomADODataSet& dataSet)
{
    // Runs first, so that values it changes get into the log and nothing is logged when it raises.
    orig_BeforePost(dataSet);
    const TDBLogDataSetManager& m = *ownerManager;
    if (m.FSuspended || !m.connection)
        return;
    WriteDBLogBeforePost(*m.connection, m.applicationID, m.userName, dataSet, m.srcDescription);
}

void TLoggedDataSet::beforeDelete(TCustomADODataSet& dataSet)
{
    orig_beforeDelete(dataSet);
    const TDBLogDataSetManager& m = *ownerManager;
    if (m.FSuspended || !m.connection)
        return;
    WriteDBLogDelete(*m.connection, m.applicationID, m.userName, dataSet, m.srcDescription);
}

void TLoggedDataSet::onPostError(TCustomADODataSet& dataSet, EDatabaseError& e, TDataAction& action)
{
    orig_OnPostError(dataSet, e, action);
    const TDBLogDataSetManager& m = *ownerManager;
    if (m.FSuspended || !m.connection)
        return;
    QString comment;
    try {
        // A new row has no old values to show; an edited one is described with them, limited to
        // the data fields. In other states there is nothing to log.
        if (dataSet.State() == dsInsert)
            comment = QStringLiteral("Chyba při vložení nového záznamu!\r\n") + e.Message() + QStringLiteral("\r\n")
                + describe(dataSet, false, false);
        else if (dataSet.State() == dsEdit)
            comment = QStringLiteral("Chyba při uložení editovaného záznamu!\r\n") + e.Message()
                + QStringLiteral("\r\n") + describe(dataSet, true, true);
        else
            return;
        WriteDBLogRecord(*m.connection, m.applicationID, m.userName, GetDataSetTableName(dataSet),
            QStringLiteral("ERROR"), m.srcDescription, comment);
    } catch (...) {
    }
}

void TLoggedDataSet::onDeleteError(TCustomADODataSet& dataSet, EDatabaseError& e, TDataAction& action)
{
    orig_OnDeleteError(dataSet, e, action);
    const TDBLogDataSetManager& m = *ownerManager;
    if (m.FSuspended || !m.connection)
        return;
    try {
        WriteDBLogRecord(*m.connection, m.applicationID, m.userName, GetDataSetTableName(dataSet),
            QStringLiteral("ERROR"), m.srcDescription,
            QStringLiteral("Chyba při rušení záznamu!\r\n") + e.Message() + QStringLiteral("\r\n")
                + describe(dataSet, true, true));
    } catch (...) {
    }
}

TDBLogDataSetManager::TDBLogDataSetManager(const IDataSetOwner* _loggedComponent, TADOConnection* _connection,
    const QString& _applicationID, const QString& _userName, const QString& _srcDescription)
    : loggedComponent(_loggedComponent)
    , connection(_connection)
    , applicationID(_applicationID)
    , userName(_userName)
    , srcDescription(_srcDescription)
{
    addOwned(_loggedComponent);
}

TDBLogDataSetManager::~TDBLogDataSetManager()
{
    // Unhooked in reverse, so that a dataset hooked twice gets its own
    // handlers back.
    while (!m_items.empty())
        m_items.pop_back();
}

// Goes down the tree of owners, the direct datasets first. A dataset met under two owners is
// hooked twice, and its posts are then logged twice.
void TDBLogDataSetManager::addOwned(const IDataSetOwner* owner)
{
    if (!owner)
        return;
    for (TCustomADODataSet* d : owner->ownedDataSets())
        addDataSet(d);
    for (const IDataSetOwner* child : owner->ownedComponents())
        addOwned(child);
}

void TDBLogDataSetManager::addDataSet(TCustomADODataSet* _dataSet)
{
    if (_dataSet)
        m_items.push_back(std::make_unique<TLoggedDataSet>(this, _dataSet));
}

void TDBLogDataSetManager::removeDataSet(TCustomADODataSet* _dataSet)
{
    // Searched from the end, because of several hooks on one dataset the last one has its handlers
    // installed and must go first.
    const auto it = std::find_if(
        m_items.rbegin(), m_items.rend(), [&](const auto& item) { return item->dataSetToLog == _dataSet; });
    if (it == m_items.rend())
        throw Exception(QStringLiteral("Chyba při rušení logování dataSetu v manažeru logování!\r\nDataSet nebyl "
                                       "nalezen!"));
    // base() of a reverse iterator points one element behind it; stepping on first gives the found
    // element itself.
    m_items.erase(std::next(it).base());
}
