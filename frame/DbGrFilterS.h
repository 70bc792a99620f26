#pragma once

#include "foundation/ConfigurationContainer.h"
#include "frame/UserBrowserParam.h"

#include <QString>

#include <memory>
#include <vector>

class QTreeWidget;
class TADOConnection;

// A named SQL condition of a browser's quick filters, which may name the
// shared parameters as `:name`.
class TUserFilter {
public:
    explicit TUserFilter(const QString& AName);
    virtual ~TUserFilter() = default;
    virtual void LoadFromCcf(const QString& AName, const TGConfigurationContainer* ccf);
    virtual void SaveToCcf(TGConfigurationContainer* ccf) const;

    QString filtername;
    QString filtersql;
};

// The quick filters of one browser with their parameters, kept in the
// browser's `\UserFastFilters` node.
class TUserFilterManager {
public:
    explicit TUserFilterManager(TGConfigurationContainer* _ccf);
    virtual ~TUserFilterManager();
    TUserFilterManager(const TUserFilterManager&) = delete;
    TUserFilterManager& operator=(const TUserFilterManager&) = delete;

    int Count() const { return int(m_items.size()); }
    TUserFilter* GetUserFilterItem(int index) const { return m_items.at(size_t(index)).get(); }
    TUserFilter* UserFilterItem(int index) const { return GetUserFilterItem(index); }
    TGConfigurationContainer* Ccf() const { return fCcf; }
    TUserBrowserParameterList& Parameters() { return *fParameters; }

    // A name holding '/', '\' or '|' is refused: the container would store it as a path.
    int AddFilter(const QString& name);
    void RemoveFilter(int index);
    void AddParametersFromSQL(const QString& sql);
    void LoadParametersToListView(QTreeWidget* listview) const;
    void LoadFromCcf(TGConfigurationContainer* accf);
    void SaveToCcf(TGConfigurationContainer* accf) const;
    void SaveToFile(const QString& filename, const QString& browsername) const;
    // False when the file belongs to another browser and the user declines.
    bool LoadFromFile(const QString& filename, const QString& browsername);
    // Only an administrator stores the common copy.
    void SaveAllUsersSettings(const QString& browsername) const;
    // Any failure, a missing copy included, keeps the present set.
    void LoadAllUsersSettings(const QString& browsername);
    // What a browser does when it opens: without filters of its own the
    // user sees the common copy.
    void LoadAllUsersSettingsWhenEmpty(const QString& browsername);

    // The conditions of all filters with the present parameter values, each
    // in brackets and joined by "and"; empty without filters. A condition
    // that cannot be expanded raises, naming the filter.
    QString GetActualSQLFilter(TADOConnection* connection = nullptr) const;

private:
    TGConfigurationContainer* fCcf;
    std::unique_ptr<TUserBrowserParameterList> fParameters;
    std::vector<std::unique_ptr<TUserFilter>> m_items;
};

// Shared by the user columns and the quick filters.
namespace browsercustomisation {
// Raises for a name that the container cannot store under its own name.
void CheckStorableName(const QString& name);
// The exchange file's content; false when it belongs to another browser
// and the user declines to go on.
bool ReadExchangeFile(const QString& filename, const QString& browsername, TGContainerPtr& settings);
void WriteExchangeFile(const QString& filename, const QString& browsername, const TGConfigurationContainer& settings);
void StoreCommonCopy(const QString& variable, const QString& comment, const QString& browsername,
    const TGConfigurationContainer& settings);
// Null when there is none or it cannot be read.
TGContainerPtr LoadCommonCopy(const QString& variable, const QString& browsername);
} // namespace browsercustomisation
