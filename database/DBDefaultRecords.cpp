/*
 * Writes the default records of a structure description into the tables of the database.
 * addDefaultRecordsFromCCFFile() opens one query per table, gives its fields the defaults of the
 * structure and hands each record to insertRecordFromCCFDefinition(), which appends a row or edits
 * the one found by its key. Texts become field values through czechValue() and come back through
 * czechText(), so that comparison and log share one notation. The records of a table share its
 * query, so each row has to be posted or cancelled before the next one.
 */
#include "database/CreatorHelpers.h"
#include "database/CzechNotation.h"
#include "database/DBStructureKeys.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "database/DBInteraction.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"

#include <cmath>

namespace K = DBStructureKeys;
using namespace CreatorHelpers;

namespace {

// The kinds whose text goes into the field as written, neither trimmed nor converted.
bool isTextField(const TField& f)
{
    const TFieldType t = f.DataType();
    return IsStringType(t) || IsTextBlobType(t) || t == ftUnknown || t == ftVariant;
}

// With Size 3 "abcd" becomes "abc"; a Size of 0 sets no limit, and text blobs are not cut. Writing
// and comparing both go through here, so a value that was stored cut does not count as changed at
// the next run.
QString cutToField(const TField& f, const QString& text)
{
    if (IsStringType(f.DataType()) && f.Size > 0 && text.size() > f.Size)
        return text.left(f.Size);
    return text;
}

// The value of a text written in the notation of structure descriptions, in
// the form the field keeps. The notation is applied here and never installed
// as the regional settings, which other code may be reading meanwhile.
QVariant czechValue(const TField& f, const QString& text)
{
    if (isTextField(f))
        return cutToField(f, text);
    const QString v = text.trimmed();
    // Blanks alone mean no value for a field that is not text.
    if (v.isEmpty())
        return QVariant();
    const TFieldType t = f.DataType();
    if (IsIntegerType(t) || IsFloatType(t) || IsDateTimeType(t))
        return CzechNotationValue(t, v);
    // Booleans and the rest read the text themselves.
    return f.normalise(text);
}

void setFromCzechText(TField& f, const QString& text)
{
    f.setValue(czechValue(f, text));
}

// The current value in the same notation, for comparing and for the log.
QString czechText(const TField& f)
{
    if (f.IsNull())
        return QString();
    const TFieldType t = f.DataType();
    if (IsFloatType(t))
        return FloatToStr(f.AsFloat(), CzechNotation());
    // Date and time alone are tested before the general date kinds, which would otherwise write
    // both parts.
    if (t == ftDate)
        return DateToStr(f.AsDateTime(), CzechNotation());
    if (t == ftTime)
        return TimeToStr(f.AsDateTime(), CzechNotation());
    if (IsDateTimeType(t))
        return DateTimeToStr(f.AsDateTime(), CzechNotation());
    return f.AsString();
}

// Tells whether writing the text would change the field, so that a row which already agrees is
// neither posted nor logged. Each kind is compared in the form in which equal values look equal.
bool differs(const TField& f, const QString& text)
{
    const TFieldType t = f.DataType();
    if (isTextField(f))
        return f.IsNull() || f.AsString() != cutToField(f, text);
    if (f.IsNull())
        return true;
    if (IsDateTimeType(t)) {
        const TDateTime wanted = DateTimeFromQDateTime(czechValue(f, text).toDateTime());
        // Date values are fractions of a day in floating point, so the same moment may differ in
        // the last digits. Less than half a millisecond, about 5.8e-9 of a day, counts as equal.
        return std::fabs(f.AsDateTime() - wanted) >= 0.5 / MSecsPerDay;
    }
    if (t == ftBoolean)
        return f.AsBoolean() != f.normalise(text).toBool();
    // Other kinds are compared as text in the fixed notation: a float field holding 1.5 gives
    // "1,5".
    return czechText(f) != text;
}

// The text value of a record's column; empty when absent or not a text.
QString recordText(const TGConfigurationContainer* record, const QString& column)
{
    const TGConfigurationContainer* e = record->currentFindElement(column);
    return e && e->isString() ? e->asString() : QString();
}

// "column:value" of the key columns (of every value when there is no key),
// joined by ", ".
QString recordKeyText(const TGConfigurationContainer* record, const QStringList& keys)
{
    QStringList parts;
    if (!keys.isEmpty()) {
        for (const QString& k : keys)
            parts << k + QLatin1Char(':') + recordText(record, k);
    } else {
        for (qint32 i = 0; i < record->currentCount(); ++i)
            if (record->currentItems(i)->isString())
                parts << record->currentNames(i) + QLatin1Char(':') + record->currentItems(i)->asString();
    }
    return parts.join(QStringLiteral(", "));
}

// Table names come from the structure file; only a described table (or a
// system table) reaches the statement.
bool knownTable(const QString& tableName, const TGConfigurationContainer* dbStructureCCF)
{
    if (!IsValidTableName(tableName))
        return false;
    if (ChildContainer(dbStructureCCF, tableName))
        return true;
    // System tables need no entry in the structure and are matched without regard to case.
    for (const QString& n : TDatabaseCreator::systemTableNames())
        if (n.compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Gives the names in the order of the Fields container, for example "A;B" for two key columns and
// ';'. An undescribed table gives an empty text, while a described one without Fields raises.
QString TDatabaseCreator::getPrimaryKeyFieldList(
    const QString& tableName, const TGConfigurationContainer* dbStructureCCF, QChar separator)
{
    const TGConfigurationContainer* table = ChildContainer(dbStructureCCF, tableName);
    if (!table)
        return QString();
    const TGConfigurationContainer* fields = ChildContainer(table, K::Fields);
    if (!fields)
        throw EDatabseCreator(Format(QStringLiteral("Tabulka: \"%s\" nemá definovaná žádná pole!"), { tableName }));
    QStringList keys;
    for (qint32 i = 0; i < fields->currentCount(); ++i) {
        const TGConfigurationContainer* field = fields->currentItems(i);
        if (field->isContainer() && field->currentGetBooleanDefault(K::Primary, false))
            keys << fields->currentNames(i);
    }
    return keys.join(separator);
}

bool TDatabaseCreator::getOnlySQLFlag(const QString& tableName, const TGConfigurationContainer* dbStructureCCF)
{
    const TGConfigurationContainer* table = ChildContainer(dbStructureCCF, tableName);
    // An undescribed table counts as not restricted.
    return table && table->currentGetBooleanDefault(K::OnlySQL, false);
}

// One such record is enough to make addDefaultRecordsFromCCFFile() load the existing rows of the
// table.
bool TDatabaseCreator::existsUpdatableDeafultRecord(const TGConfigurationContainer* dbTableDefaultRecordsCCF)
{
    if (!dbTableDefaultRecordsCCF)
        return false;
    for (qint32 i = 0; i < dbTableDefaultRecordsCCF->currentCount(); ++i) {
        const TGConfigurationContainer* record = dbTableDefaultRecordsCCF->currentItems(i);
        if (record->isContainer() && record->currentGetBooleanDefault(K::UpdateExistingRecord, false))
            return true;
    }
    return false;
}

void TDatabaseCreator::setFieldsRequiredAndDefaultExpressionProperties(
    TCustomADODataSet& dataSet, const TGConfigurationContainer* tableDefinitionCCF, const QString& tableName)
{
    // A system table may have no definition; its fields then stay as they are.
    if (!tableDefinitionCCF)
        return;
    const TGConfigurationContainer* fields = ChildContainer(tableDefinitionCCF, K::Fields);
    if (!fields)
        throw EDatabseCreator(
            MethodErrorText(QStringLiteral("TDatabaseCreator.setFieldsRequiredAndDefaultExpressionProperties"))
            + QStringLiteral("\r\n")
            + QStringLiteral("Předaný konfigurační kontejner s definicí tabulky neobsahuje seznam polí tabulky!"));
    for (qint32 i = 0; i < fields->currentCount(); ++i) {
        const TGConfigurationContainer* column = fields->currentItems(i);
        // Columns that the structure describes but the opened table lacks are passed over.
        TField* f = column->isContainer() ? dataSet.FindField(fields->currentNames(i)) : nullptr;
        if (!f)
            continue;
        f->Required = column->currentGetBooleanDefault(K::Required, false);
        // The literal is built for cdtSQLite whatever the connected database is, because
        // setFieldValuesFromDefaultExpression() evaluates it in the program through
        // DefaultExpressionValue().
        f->DefaultExpression = defaultValueLiteral(cdtSQLite, tableName, fields->currentNames(i), column);
    }
}

void TDatabaseCreator::setFieldValuesFromDefaultExpression(const QString& tableName, TCustomADODataSet& dataSet)
{
    for (TField* f : dataSet.Fields()) {
        // A field that already has a value is left alone, so this has to run after the values of
        // the record are set.
        if (f->FieldKind() != fkData || f->DefaultExpression.trimmed().isEmpty() || !f->IsNull())
            continue;
        try {
            f->setValue(DefaultExpressionValue(f->DefaultExpression));
        } catch (const Exception& e) {
            raiseWrapped(Format(QStringLiteral("Chyba při nastavení implicitní hodnoty: \"%s\" pole: \"%s\" tabulky: "
                                               "\"%s\" podle definice struktury databáze!"),
                             { f->DefaultExpression, f->FieldName(), tableName }),
                e);
        }
    }
}

// Returns false only when Post() fails for another reason than an existing primary key; the
// failure is then in the log. A record that is skipped or needs no change gives true. Errors
// before the post, such as an unknown column or an unreadable value, are raised and end the whole
// load.
bool TDatabaseCreator::insertRecordFromCCFDefinition(const QString& tableName, TCustomADODataSet& dataSet,
    int addingType, const QString& primaryKeyFiledList, const TGConfigurationContainer* defaultRecordCCF,
    QStringList& updatedDefaultRecordsLog)
{
    if (!defaultRecordCCF || !defaultRecordCCF->isContainer() || defaultRecordCCF->currentCount() == 0)
        return true;
    const TGConfigurationContainer* record = defaultRecordCCF;
    try {
        // An addingType of 2 stands for an upgrade, in which such records are left out.
        if (addingType == 2 && record->currentGetBooleanDefault(K::NotInsertIfUpgrade, false))
            return true;
        // Not due yet; from the given moment on the record is taken.
        if (record->currentFindElement(K::InsertSinceDate) && Now() < record->currentGetDateTime(K::InsertSinceDate))
            return true;
        const QStringList keys = primaryKeyFiledList.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QString description;
        bool editing = false;
        if (record->currentFindElement(K::UpdateExistingRecord) && !keys.isEmpty()) {
            description = QStringLiteral("Tabulka") + QStringLiteral(": ") + tableName + QStringLiteral(" (")
                + recordKeyText(record, keys) + QStringLiteral(")") + QStringLiteral("\r\n")
                + QString(60, QLatin1Char('-')) + QStringLiteral("\r\n");
            // A record without every key column finds no row rather than
            // some row that happens to match the part it has.
            QVariantList values;
            for (const QString& k : keys) {
                const QString text = recordText(record, k);
                // Leaves values shorter than keys, which the comparison of sizes below takes as a
                // missing key.
                if (text.isEmpty())
                    break;
                values << czechValue(dataSet.FieldByName(k), text);
            }
            // Locate() gets the key names joined by ';' and the values in the same order. When no
            // row is found the record is appended like any other.
            if (values.size() == keys.size() && dataSet.Locate(keys.join(QLatin1Char(';')), QVariant(values))) {
                dataSet.Edit();
                editing = true;
            }
        }
        if (!editing) {
            dataSet.Append();
        }
        // A new row is posted in any case, an edited one only if a field really changes.
        bool changed = !editing;
        for (qint32 i = 0; i < record->currentCount(); ++i) {
            const TGConfigurationContainer* element = record->currentItems(i);
            // Elements that are not texts are the flags and dates that steer the loading, not
            // columns. An empty text is passed over too, so a record cannot clear a field of an
            // existing row.
            if (!element->isString() || element->asString().isEmpty())
                continue;
            const QString name = record->currentNames(i);
            const QString text = element->asString();
            TField* f = dataSet.FindField(name);
            // A text element is taken for a column, so a misspelt name ends the load instead of
            // being lost.
            if (!f)
                throw EDatabseCreator(Format(QStringLiteral("V definici defaultního záznamu je definována hodnota pole "
                                                            "s názvem: %s, které v dané tabulce neexistuje!"),
                    { name }));
            // Protects single columns of an existing row; a new row still gets the value.
            if (editing && record->currentGetBooleanDefault(name + K::NotUpdateSuffix, false))
                continue;
            if (!differs(*f, text))
                continue;
            // Read before the field is overwritten, for the "original" part of the log.
            const QString old = czechText(*f);
            setFromCzechText(*f, text);
            changed = true;
            description += f->FieldName() + QStringLiteral(": ") + (isTextField(*f) ? cutToField(*f, text) : text)
                + QStringLiteral(" <original: ") + old + QStringLiteral(">") + QStringLiteral("\r\n");
        }
        // Fills only what the record left null. An existing row is not touched, as a null there
        // may be intended.
        if (!editing)
            setFieldValuesFromDefaultExpression(tableName, dataSet);
        if (!changed) {
            // Nothing to write, so the row is released from the edit state without a post.
            cancelRow(dataSet);
            return true;
        }
        if (editing)
            updatedDefaultRecordsLog << description + QStringLiteral("\r\n\r\n");
        try {
            dataSet.Post();
        } catch (const Exception& e) {
            // Without this the failed row would still be pending when the next record moves the
            // dataset, and would be posted again.
            cancelRow(dataSet);
            // The record is already there: every upgrade meets the records it
            // added before.
            if (ErrorKindOf(e) == TDBErrorKind::PrimaryKeyViolation)
                return true;
            updatedDefaultRecordsLog << Format(
                                            QStringLiteral("Implicitní záznam tabulky: \"%s\" (%s) nebyl do databáze "
                                                           "zapsán!"),
                                            { tableName, recordKeyText(record, keys) })
                    + QStringLiteral("\r\n") + e.Message() + QStringLiteral("\r\n\r\n");
            return false;
        }
        return true;
    } catch (const Exception& e) {
        // Also covers errors raised halfway through filling a row. The cause travels on as the
        // inner exception.
        cancelRow(dataSet);
        raiseWrapped(
            Format(QStringLiteral("Chyba při vkládání implicitního záznamu do tabulky: \"%s\" !"), { tableName }), e);
    }
}

// Returns the number of records whose post failed; the reasons are in the log. A table that cannot
// be opened raises, and the tables after it are not processed.
int TDatabaseCreator::addDefaultRecordsFromCCFFile(const TGConfigurationContainer* dbDefaultRecordsCCF,
    const TGConfigurationContainer* dbStructureCCF, int addingType, QStringList& updatedDefaultRecordsLog)
{
    if (addingType != 1 && addingType != 2)
        throw EDatabseCreator(MethodErrorText(QStringLiteral("TDatabaseCreator.addDefaultRecordsFromCCFFile"))
            + QLatin1Char(' ') + Format(QStringLiteral("Chybný parametr: %s !"), { QStringLiteral("addingType") }));
    TADOConnection* connection = requireConnection();
    // Bar 0 counts the tables, bar 1 the records of the current table. The window is closed by the
    // destructor, so the raising paths below need no clean-up.
    ScopedProgress progress(DBCreateProgressBars(
        QStringLiteral("Načítání předdefinovaných implicitních záznamů"), 2, false, true, false));
    progress->SetOneDetailLabelCaption(0,
        QStringLiteral("Databáze") + QStringLiteral(": ")
            + ConnectionStringValue(connection->ConnectionString(), QStringLiteral("Data Source")));
    if (!dbDefaultRecordsCCF)
        return 0;
    progress->SetOneMaxValue(0, dbDefaultRecordsCCF->currentCount());
    int failed = 0;
    for (qint32 i = 0; i < dbDefaultRecordsCCF->currentCount(); ++i) {
        const TGConfigurationContainer* records = dbDefaultRecordsCCF->currentItems(i);
        const QString tableName = dbDefaultRecordsCCF->currentNames(i);
        // On Access the tables marked as OnlySQL are left out; bar 0 still moves on for them.
        if (records->isContainer() && !(m_databaseType == cdtAccess && getOnlySQLFlag(tableName, dbStructureCCF))) {
            const QString keys = getPrimaryKeyFieldList(tableName, dbStructureCCF, QLatin1Char(';'));
            // Prepared once, as both an undescribed table and a failed Open() report it as the
            // outer message.
            const QString openFailure = QStringLiteral("Chyba při vkládádní implicitních záznamů!")
                + QStringLiteral("\r\n") + Format(QStringLiteral("Nelze otevřít tabulku: \"%s\" !"), { tableName });
            if (!knownTable(tableName, dbStructureCCF))
                raiseWrapped(openFailure,
                    EDatabseCreator(
                        Format(QStringLiteral("Tabulka: \"%s\" není popsána ve struktuře databáze!"), { tableName })));
            // Existing rows are read only for a table whose records update them.
            const bool loadRows = !keys.isEmpty() && existsUpdatableDeafultRecord(records);
            // The condition (0=1) gives the columns without a row, which is enough for appending.
            // With rows loaded the keys "A;B" turn into "order by A,B"; replace() works on a copy,
            // because the records still need the list with ';'.
            auto q = clientQuery(connection,
                QStringLiteral("select * from ") + tableName + QLatin1Char(' ')
                    + (loadRows
                            ? QStringLiteral("order by ") + QString(keys).replace(QLatin1Char(';'), QLatin1Char(','))
                            : QStringLiteral("where (0=1)")));
            q->CommandTimeout = 900;
            try {
                q->Open();
            } catch (const Exception& e) {
                raiseWrapped(openFailure, e);
            }
            // Has to follow Open(), since the fields are looked up in the opened dataset, and come
            // before the first record, which takes its defaults from them.
            setFieldsRequiredAndDefaultExpressionProperties(*q, ChildContainer(dbStructureCCF, tableName), tableName);
            progress->SetOneDetailLabelCaption(1, QStringLiteral("Tabulka") + QStringLiteral(": ") + tableName);
            progress->SetOneMaxValue(1, records->currentCount());
            progress->SetOneBarPosition(1, 0);
            for (qint32 r = 0; r < records->currentCount(); ++r) {
                // A failed record is only counted, and the next one is tried on the same query.
                if (!insertRecordFromCCFDefinition(
                        tableName, *q, addingType, keys, records->currentItems(r), updatedDefaultRecordsLog))
                    ++failed;
                progress->StepOneBar(1);
            }
        }
        progress->StepOneBar(0);
    }
    return failed;
}
