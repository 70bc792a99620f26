// Structure files (.sdf) and files of reports and scripts (.rdf) beside the
// programs: the top level, every column definition, the system tables added.
#include "database/DBStructure.h"
#include "database/DBStructureFile.h"
#include "database/DatabaseCreator.h"
#include "foundation/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Input that the loader refuses with an Exception ends the run quietly. Whatever it accepts must
// answer each query that follows, and an exception from those queries is not caught, so it counts
// as a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TDBStructureFile file;
    try {
        file.loadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Exception&) {
        return 0;
    }
    (void)file.applicationID();
    (void)file.applicationTitle();
    (void)file.versionTimeStamp();
    (void)file.dbObjectList();
    (void)file.defaultRecords();
    (void)file.reportManagerStructure();
    (void)StructureChecksum(file.root());

    // A structure file can load and still hold no database part; the pointer is then null and the
    // table checks have nothing to work on.
    TGConfigurationContainer* tables = file.databaseStructure();
    if (!tables)
        return 0;
    for (qint32 t = 0; t < tables->currentCount(); ++t) {
        TGConfigurationContainer* table = tables->currentItems(t);
        // An entry may be a plain value instead of a container, so its kind is tested before
        // anything is looked up in it.
        TGConfigurationContainer* fields = table->isContainer() ? table->currentFindElement(QStringLiteral("Fields")) : nullptr;
        if (!fields || !fields->isContainer())
            continue;
        for (qint32 f = 0; f < fields->currentCount(); ++f) {
            TFieldType type = ftUnknown;
            quint16 fieldSize = 0;
            bool required = false;
            bool primary = false;
            // The try stands inside the loop, so a refused column definition skips that column
            // alone and the rest are still analysed.
            try {
                if (fields->currentItems(f)->isContainer())
                    TDBStructure::analyseFieldDefinition(tables->currentNames(t), fields->currentNames(f),
                        fields->currentItems(f), type, fieldSize, required, primary);
            } catch (const Exception&) {
            }
        }
    }
    // Adding the system tables either succeeds or leaves the tables as they were.
    const QByteArray before = tables->saveToBytes();
    try {
        TDatabaseCreator::addSystemTablesDefinitions(tables);
    } catch (const Exception&) {
        if (tables->saveToBytes() != before)
            std::abort();
        return 0;
    }
    // After a successful call each name the creator lists must be found among the tables.
    for (const QString& name : TDatabaseCreator::systemTableNames())
        if (!tables->currentFindElement(name))
            std::abort();
    return 0;
}
