#pragma once

#include <QString>
#include <QStringList>

class TGConfigurationContainer;

// Creates and restructures the tables of a database from structure
// descriptions. The operations here need no connection.
class TDatabaseCreator {
public:
    // Writes the definitions of the 24 system tables into a DatabaseStructure
    // container, each over any definition of the same name already there
    // (its keys are set, nothing else is removed), then removes every empty
    // container in it. A definition that cannot be set (an element of another
    // type where a system key goes) raises and leaves the container as it was.
    static void addSystemTablesDefinitions(TGConfigurationContainer* dbStructureCCF);
    // Writes the system default records of an application (its administrator,
    // the owner user of shipped items and the group of all users) into a
    // DefaultRecords container; the same guarantee on failure.
    static void addSystemTablesRecordsDefinitions(const QString& applicationID,
        TGConfigurationContainer* dbDefaultRecordsCCF);

    // The names of the system tables in the order of their definitions.
    static const QStringList& systemTableNames();
};
