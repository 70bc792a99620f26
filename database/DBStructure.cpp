#include "database/DBStructure.h"

#include "database/DBStructureFile.h"
#include "database/DBStructureKeys.h"
#include "database/FieldDefinitionText.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GStrUtil.h"
#include "foundation/RegionalSettings.h"

#include <limits>

namespace {

// A size or a second value; a text that is no number, or one that a 16-bit
// quantity cannot hold, is not read.
bool readParameter(const QString& text, quint16& value)
{
    int v = 0;
    if (!TryStrToInt(text, v) || v < 0 || v > std::numeric_limits<quint16>::max())
        return false;
    value = quint16(v);
    return true;
}

struct TypeName {
    const char* name;
    TFieldType type;
};

// In the order in which the names are tried; BLOB takes its kind apart.
constexpr TypeName kTypeNames[] = {
    { "SMALLINT", ftSmallint },
    { "INTEGER", ftInteger },
    { "INT", ftInteger },
    { "BIGINT", ftLargeint },
    { "DECIMAL", ftBCD },
    { "NUMERIC", ftFloat },
    { "FLOAT", ftFloat },
    { "CHARACTER", ftWideString },
    { "CHAR", ftWideString },
    { "VARCHAR", ftWideString },
    { "VARCHAR2", ftWideString },
    { "NVARCHAR", ftWideString },
    { "NVARCHAR2", ftWideString },
    { "DATE", ftDate },
    { "BOOLEAN", ftBoolean },
    { "MEMO", ftMemo },
    { "BLOB", ftBlob },
    { "TIME", ftTime },
    { "TIMESTAMP", ftDateTime },
    { "DATETIME", ftDateTime },
    { "MONEY", ftCurrency },
    { "AUTOINC", ftAutoInc },
    { "BYTES", ftBytes },
};

bool needsSize(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftBytes:
    case ftParadoxOle:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void fail(const QString& message)
{
    throw Exception(message);
}

} // namespace

QString FieldTypeBaseName(const QString& definition)
{
    static const TSysCharSet delimiters { '(', ')' };
    return ExtractWord(1, definition, delimiters).toUpper();
}

QString FieldTypeParameters(const QString& definition)
{
    static const TSysCharSet delimiters { '(', ')' };
    return ExtractWord(2, definition, delimiters);
}

QString FieldTypeParameter(const QString& parameters, int n)
{
    static const TSysCharSet delimiters { ',' };
    return ExtractWord(n, parameters, delimiters);
}

void TDBStructure::analyseFieldType(const QString& tableName, const QString& fieldName,
    const QString& fielTypedDefinition, TFieldType& fieldType, quint16& fieldSize)
{
    const QString typeName = FieldTypeBaseName(fielTypedDefinition);
    const QString parameters = FieldTypeParameters(fielTypedDefinition);

    quint16 size = 0;
    quint16 second = 0;
    if (!parameters.isEmpty()) {
        if (readParameter(FieldTypeParameter(parameters, 1), size)) {
            if (!readParameter(FieldTypeParameter(parameters, 2), second))
                second = 0;
        } else {
            size = 0;
        }
    }

    TFieldType type = ftUnknown;
    for (const TypeName& t : kTypeNames) {
        if (typeName == QLatin1String(t.name)) {
            type = t.type;
            break;
        }
    }
    if (type == ftUnknown)
        fail(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" nelze rozeznat typ!"),
            { tableName, fieldName }));
    if (typeName == QLatin1String("BLOB")) {
        switch (second) {
        case 0:
        case 2:
            type = ftBlob;
            break;
        case 1:
            type = ftMemo;
            break;
        case 3:
            type = ftFmtMemo;
            break;
        case 4:
            type = ftParadoxOle;
            break;
        case 5:
            type = ftGraphic;
            break;
        default:
            fail(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\". Nelze rozeznat druh typu BLOB"),
                { tableName, fieldName }));
        }
    }

    if (type == ftMemo && size == 0)
        size = 1;
    if (needsSize(type) && size == 0)
        fail(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" je chybně zadaná velikost u typu \"%s\" !"),
            { tableName, fieldName, typeName }));
    fieldType = type;
    fieldSize = size;
}

void TDBStructure::analyseFieldDefinition(const QString& tableName, const QString& fieldName,
    const TGConfigurationContainer* fieldDefinitionCCF, TFieldType& fieldType, quint16& fieldSize,
    bool& fieldRequired, bool& fieldPrimary)
{
    fieldRequired = fieldDefinitionCCF->currentGetBooleanDefault(DBStructureKeys::Required, false);
    fieldPrimary = fieldDefinitionCCF->currentGetBooleanDefault(DBStructureKeys::Primary, false);
    const QString type = fieldDefinitionCCF->currentGetStringDefault(DBStructureKeys::Type, QString());
    if (type.isEmpty())
        fail(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" není zadán typ!"), { tableName, fieldName }));
    analyseFieldType(tableName, fieldName, type, fieldType, fieldSize);
}

TDateTime TDBStructure::getVersionTimestampFromSDFFile()
{
    return VersionTimeStampOfFile(StructureFileName());
}

TDateTime TDBStructure::getVersionTimestampFromRDFFile()
{
    return VersionTimeStampOfFile(ReportsFileName());
}
