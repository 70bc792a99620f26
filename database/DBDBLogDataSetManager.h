#pragma once

#include "platform/data/DataSet.h"

#include <QString>

#include <memory>
#include <vector>

class TADOConnection;
class TDBLogDataSetManager;

// What the manager needs of the form or module whose datasets it logs: the
// datasets it owns directly, and its other owned components that own
// datasets in turn (a dataset's own components are not searched).
class IDataSetOwner {
public:
    virtual ~IDataSetOwner() = default;
    virtual std::vector<TCustomADODataSet*> ownedDataSets() const = 0;
    virtual std::vector<const IDataSetOwner*> ownedComponents() const { return {}; }
};

// One hooked dataset: its own handlers are kept and called first by the hooks.
class TLoggedDataSet {
public:
    TLoggedDataSet(TDBLogDataSetManager* _ownerManager, TCustomADODataSet* _dataSet);
    ~TLoggedDataSet();
    TLoggedDataSet(const TLoggedDataSet&) = delete;
    TLoggedDataSet& operator=(const TLoggedDataSet&) = delete;

    TDBLogDataSetManager* ownerManager;
    TCustomADODataSet* dataSetToLog;
    TCustomADODataSet::DataSetEvent orig_BeforePost, orig_beforeDelete;
    TCustomADODataSet::ErrorEvent orig_OnPostError, orig_OnDeleteError;

private:
    void beforePost(TCustomADODataSet& dataSet);
    void beforeDelete(TCustomADODataSet& dataSet);
    void onPostError(TCustomADODataSet& dataSet, EDatabaseError& e, TDataAction& action);
    void onDeleteError(TCustomADODataSet& dataSet, EDatabaseError& e, TDataAction& action);
};

// Logs the posts and deletes of all datasets of a form or module, and their
// failures, without code in the form. While FSuspended is set nothing is logged.
class TDBLogDataSetManager {
public:
    TDBLogDataSetManager(const IDataSetOwner* _loggedComponent, TADOConnection* _connection,
        const QString& _applicationID, const QString& _userName, const QString& _srcDescription);
    ~TDBLogDataSetManager();
    TDBLogDataSetManager(const TDBLogDataSetManager&) = delete;
    TDBLogDataSetManager& operator=(const TDBLogDataSetManager&) = delete;

    void addDataSet(TCustomADODataSet* _dataSet);
    // Raises when the dataset is not hooked.
    void removeDataSet(TCustomADODataSet* _dataSet);
    int Count() const { return int(m_items.size()); }

    const IDataSetOwner* loggedComponent;
    TADOConnection* connection;
    QString applicationID;
    QString userName;
    QString srcDescription;
    bool FSuspended = false;

private:
    void addOwned(const IDataSetOwner* owner);
    std::vector<std::unique_ptr<TLoggedDataSet>> m_items;
};
