#pragma once

#include "platform/data/DataTypes.h"
#include "foundation/DateTimeValue.h"

#include <QString>
#include <QtGlobal>

class TGConfigurationContainer;

// The structure object of a running application. The operations here need no
// object: they read field-definition texts and the shipped files.
class TDBStructure {
public:
    // Reads a field-definition text of a structure description: NAME,
    // NAME(size) or NAME(size,second), the name in any letter case. The table
    // and column names serve only the messages. Raises Exception with the
    // message for an unknown type, a missing or bad size of a type that needs
    // one, or an unknown kind of BLOB.
    static void analyseFieldType(const QString& tableName, const QString& fieldName,
        const QString& fielTypedDefinition, TFieldType& fieldType, quint16& fieldSize);
    // Reads Required and Primary (false when missing) and Type of a column
    // definition and analyses the type; a missing or empty Type raises.
    static void analyseFieldDefinition(const QString& tableName, const QString& fieldName,
        const TGConfigurationContainer* fieldDefinitionCCF, TFieldType& fieldType, quint16& fieldSize,
        bool& fieldRequired, bool& fieldPrimary);

    // VersionTimeStamp of the structure file (.sdf) or of the file of reports
    // and scripts (.rdf) named after the executable; 0 when the file does not
    // exist, cannot be loaded or lacks the stamp.
    static TDateTime getVersionTimestampFromSDFFile();
    static TDateTime getVersionTimestampFromRDFFile();
};
