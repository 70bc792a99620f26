#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QString>

#include <memory>
#include <vector>

class TADOConnection;
class TADOQuery;
class TCustomADODataSet;
class TDBGrid;
class TField;

// An extra read-only column of a browser that looks a value up in the rows
// of a query of the user's own.
class TDBGridUserColumn {
public:
    TDBGridUserColumn();
    virtual ~TDBGridUserColumn();
    TDBGridUserColumn(const TDBGridUserColumn&) = delete;
    TDBGridUserColumn& operator=(const TDBGridUserColumn&) = delete;

    void Load(const TGConfigurationContainer* ccf, const QString& name);
    void Save(TGConfigurationContainer* ccf) const;
    void CreateLookupQuery(TADOConnection* connection, const TGConfigurationContainer* ParameteresCcf);
    TField* CreateLookupField(TCustomADODataSet& Q, const TGConfigurationContainer* ParameteresCcf);
    void AddFieldToGrid(TDBGrid* grid) const;
    void CreateField(TCustomADODataSet& Q, const TGConfigurationContainer* ParameteresCcf, TDBGrid* grid);
    static bool CheckKeyFields(const TCustomADODataSet& query, const QString& fields, bool onlyonefield);
    bool CheckFields(const TCustomADODataSet& DataQuery, const TCustomADODataSet& LookupQuery) const;

    TADOQuery* LookupQuery() const { return fLookupQuery.get(); }

    QString FieldName;
    QString DisplayLabel;
    bool Enabled = false;
    int FieldKind = 2;
    QString LookupSQL;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;

private:
    std::unique_ptr<TADOQuery> fLookupQuery;
};

// The user columns of one browser, kept in its `\UserColumns` node.
class TDBGridUserColumnsManager {
public:
    explicit TDBGridUserColumnsManager(TGConfigurationContainer* _ccf);
    virtual ~TDBGridUserColumnsManager();
    TDBGridUserColumnsManager(const TDBGridUserColumnsManager&) = delete;
    TDBGridUserColumnsManager& operator=(const TDBGridUserColumnsManager&) = delete;

    int Count() const { return int(m_items.size()); }
    TDBGridUserColumn* GetField(int index) const { return m_items.at(size_t(index)).get(); }
    TDBGridUserColumn* Fields(int index) const { return GetField(index); }
    TGConfigurationContainer* Ccf() const { return fCcf; }
    TGConfigurationContainer* ParameteresCcf() const { return fParametersCcf.get(); }

    TDBGridUserColumn* FieldByName(const QString& name) const;
    // A name holding '/', '\' or '|' is refused: the container would store it as a path.
    int AddColumn(const QString& fieldname);
    void RemoveColumn(int index);
    // Without clearing, a clashing name asks whether to overwrite it.
    void Load(const TGConfigurationContainer* ccf, bool clearbeforeload);
    void Save(TGConfigurationContainer* ccf) const;
    void SaveToFile(const QString& filename, const QString& browsername) const;
    bool LoadFromFile(const QString& filename, const QString& browsername);
    // Only an administrator stores the common copy.
    void StoreAllUsersSettings(const QString& browsername) const;
    // Any failure, a missing copy included, keeps the present columns.
    void LoadAllUsersSettings(const QString& browsername);
    void LoadAllUsersSettingsWhenEmpty(const QString& browsername);
    void CreateFields(TCustomADODataSet& Q, TDBGrid* grid);

private:
    TGConfigurationContainer* fCcf;
    TGContainerPtr fParametersCcf;
    std::vector<std::unique_ptr<TDBGridUserColumn>> m_items;
};
