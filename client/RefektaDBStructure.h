#pragma once

#include "database/DBStructure.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TDatabaseCreator;
class TGConfigurationContainer;

// The canteen's structure object: the restructuring hooks carry the data of
// older program versions across their structure changes. Each dated step runs
// only for an existing database last structured before its date; a step that
// fails leaves its data unconverted, is reported in the application log and
// in the restructuring's log, and the restructuring goes on. The division
// hierarchy is generated again after every restructuring.
class TRefektaDBStructure : public TDBStructure {
public:
    using TDBStructure::TDBStructure;

    // The move of the older person photos into Fotografie; the persons'
    // library installs it (the client lies below it). Without one the step
    // has nothing to run.
    using TPersonPhotoMove = std::function<void(TADOConnection& connection)>;
    static void SetPersonPhotoMove(TPersonPhotoMove move);
    static bool HasPersonPhotoMove();

    // Tests hold or break a step at a named point: "afterDeleteForeignKeys.N"
    // and "after.N" at the start of step N of those hooks,
    // "beforeCreateForeignKeys" at the rebuild, "memberships.reinsert" when
    // the access-group memberships are about to go back into their emptied
    // table. An empty seam restores none.
    static void SetUpgradeSeam(std::function<void(const char* point)> seam);

protected:
    void restructure_afterDeleteForeignKeys(TADOConnection* _restructureConnection, TDatabaseCreator* _DBCreator,
        TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
        const TGConfigurationContainer* _originalMergedDBStructureCCF,
        const TGConfigurationContainer* _newMergedDBStructureCCF) override;
    void restructure_beforeCreateForeignKeys(TADOConnection* _restructureConnection, TDatabaseCreator* _DBCreator,
        TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
        const TGConfigurationContainer* _originalMergedDBStructureCCF,
        const TGConfigurationContainer* _newMergedDBStructureCCF) override;
    void restructure_after(TADOConnection* _restructureConnection, TDatabaseCreator* _DBCreator,
        TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
        const TGConfigurationContainer* _originalMergedDBStructureCCF,
        const TGConfigurationContainer* _newMergedDBStructureCCF) override;

private:
    // Runs one dated step; its failure goes to both logs and is swallowed.
    void runStep(
        TADOConnection* connection, const QString& title, const char* point, const std::function<void()>& step);
    // Lines for both logs that are not a failure of the whole step.
    void report(TADOConnection* connection, const QString& title, const QStringList& lines);

    void numberRows(TADOConnection* connection, TDatabaseCreator* creator, const QString& table);
    void copyPortalPasswords(TADOConnection* connection, TDatabaseCreator* creator,
        const TGConfigurationContainer* originalMerged, const TGConfigurationContainer* newMerged);
    void membershipsPerWorkingRelation(TADOConnection* connection, TDatabaseCreator* creator,
        const TGConfigurationContainer* originalMerged, const TGConfigurationContainer* newMerged);
    void convertUsers(TADOConnection* connection);
};

// The date before which an upgrade rebuilt the tables of SQL Server and
// Oracle, and converted the users' passwords and settings.
TDateTime RefektaUpgradeDate20091208();

// Gives every foreign-key column of a detail table the Type of the master
// column it stands for (paired by position), over all tables until nothing
// changes, so that a type travels along a chain of keys. Keys naming a
// table or a column the structure lacks are passed by. Answers how many
// types it changed.
int PropagateForeignKeyTypes(TGConfigurationContainer* dbStructureCCF);

// The rebuild of every table of the structure on SQL Server and Oracle: each
// table is copied into "tmpu_" + name of the new form, and the old table is
// dropped only once the copy holds as many rows; then the copy takes the
// table's name and gets its secondary indexes. The first table that fails
// stops the rebuild with "Chyba při upgrade tabulky %s !", the cause kept
// inside. rowCount counts a table's rows.
void RebuildTablesForServer(TDatabaseCreator& creator, const TGConfigurationContainer* dbStructureCCF,
    const std::function<qint64(const QString& table)>& rowCount);
