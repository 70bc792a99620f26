/*
 * Serves the windows that work on the data module's datasets, and the maintenance work that needs
 * those datasets out of the way. Open counts are kept in the module's container under "Temp",
 * keyed by dataset, while the list of temporarily closed datasets, the registered references and
 * the delete question's fields are process-wide statics. ShrinkDatabase puts the temporary close
 * and reopen around its work, so it cannot run while another caller holds the datasets closed. A
 * delete passes from the registered references through the question and the right into one
 * transaction with its log row, and looks at the structure's foreign keys only after a failure.
 * SQL run through ExecuteSQL is logged after its outcome is known, as executed or as an error.
 */
#include "frame/ADModule.h"
#include "frame/SQLStatement.h"

#include "database/DBLog.h"
#include "database/DBStructure.h"
#include "database/DBStructureKeys.h"
#include "frame/RecordDeletion.h"
#include "database/DBUtils.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QHash>

#include <optional>

// The dataset services of the data module: counted opening, closing around
// maintenance work, persistent fields, copies and deletes of records, and the
// statement and log wrappers.

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// The datasets closed by temporaryCloseAllDataSets, until they are opened again.
std::optional<QVector<TCustomADODataSet*>>& temporarilyClosed()
{
    // The optional tells "nothing is closed" from "closed, but no dataset was open": the second
    // holds an empty list, and the reopen that follows is still valid. Being static, the list is
    // shared by the whole process and not kept per module.
    static std::optional<QVector<TCustomADODataSet*>> list;
    return list;
}

bool isReplicaOrIdentityColumn(const QString& name)
{
    // These names must match whole, while "Gen_" is a prefix, both in any case: "gen_Photo" is
    // taken, "Generation" is not. Copying a record and creating persistent fields both rely on
    // this one test.
    static const QStringList names { QStringLiteral("s_Generation"), QStringLiteral("s_GUID"),
        QStringLiteral("s_Lineage"), QStringLiteral("rowguid"), QStringLiteral("G_AUTO_SERIAL_ID") };
    return name.startsWith(QLatin1String("Gen_"), Qt::CaseInsensitive) || names.contains(name, Qt::CaseInsensitive);
}

// The same four columns that showRecordChangesInfo reads. A copy made without them does not claim
// the author and times of the record it came from.
const QStringList& changeInfoColumns()
{
    static const QStringList names { QStringLiteral("Insert_UserName"), QStringLiteral("Insert_Timestamp"),
        QStringLiteral("Update_UserName"), QStringLiteral("Update_Timestamp") };
    return names;
}

// Walks from the given container to Temp/openReferences and creates what is missing, so the result
// is not null. Counts placed under "Temp" stay out of the saved configuration file unless a save
// asks for them.
TGConfigurationContainer* referenceCounts(TGConfigurationContainer* ccf)
{
    TGConfigurationContainer* node = ccf;
    for (const QString& name : { QStringLiteral("Temp"), QStringLiteral("openReferences") }) {
        TGConfigurationContainer* child = node->currentFindElement(name);
        // An item of the right name that is not a container cannot hold the next level, so it is
        // deleted and replaced. After the add, the child is looked up again, so that the walk goes
        // on with the item the parent really holds.
        if (!child || !child->isContainer()) {
            if (child)
                node->currentDeleteItem(name);
            node->currentAddItem(name, TGConfigurationContainer::Create());
            child = node->currentFindElement(name);
        }
        node = child;
    }
    return node;
}

// Two datasets of one name in two windows are counted apart.
QString referenceKey(const TCustomADODataSet& dataSet)
{
    // The address is written with two hex digits for each byte of a pointer: a dataset named
    // Orders at 0x1f20 gives "Orders_0000000000001F20" in a 64-bit process. Only the hex part is
    // put in upper case; the name stays as it is.
    return dataSet.Name + QLatin1Char('_')
        + QStringLiteral("%1").arg(quintptr(&dataSet), int(sizeof(quintptr) * 2), 16, QLatin1Char('0')).toUpper();
}

[[noreturn]] void raiseMethodError(const char* method, const QString& text)
{
    throw Exception(MethodErrorText(QString::fromLatin1(method)) + LineBreak + text);
}

// Called before LookupDataSet is dereferenced, so that a look-up field without one ends in a
// message naming the field and the dataset instead of a null dereference.
void checkLookupDataSet(const TCustomADODataSet& dataSet, const TField& field)
{
    if (!field.LookupDataSet)
        throw Exception(Format(QStringLiteral("Lookup pole: \"%s\" v DataSet komponentě: \"%s\", nemá nastavenou "
                                              "vlastnost LookupDataSet!"),
            { field.FieldName(), dataSet.Name }));
}

QString causeText(const std::exception& e)
{
    // The cast gives null for exceptions of other classes, whose text is then taken from what()
    // and read as UTF-8.
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromUtf8(e.what());
}

} // namespace

void TAbstractDataModule::temporaryCloseAllDataSets()
{
    // A second close would replace the list with the datasets open at that moment, and those
    // closed by the first call would not be opened again.
    if (temporarilyClosed())
        raiseMethodError("TAbstractDataModule.temporaryCloseAllDataSets",
            QStringLiteral("DataSety jsou již, voláním této metody, dočasně uzavřeny!"));
    TWaitCursor wait;
    QVector<TCustomADODataSet*> open;
    for (TCustomADODataSet* dataSet : Connection->DataSets())
        if (dataSet->Active())
            open.append(dataSet);
    // The list is stored before the first Close, so that if one of them throws, the reopen still
    // knows all the datasets that were open.
    temporarilyClosed() = open;
    for (TCustomADODataSet* dataSet : open)
        dataSet->Close();
}

void TAbstractDataModule::openAllTemporaryClosedDataSets()
{
    if (!temporarilyClosed())
        raiseMethodError("TAbstractDataModule.openAllTemporaryClosedDataSets",
            QStringLiteral("DataSety nejsou dočasně uzavřeny!"));
    TWaitCursor wait;
    // A dataset freed meanwhile has left the connection's list.
    for (TCustomADODataSet* dataSet : *temporarilyClosed())
        if (Connection->DataSets().contains(dataSet))
            dataSet->Open();
    // Reached only when no Open has thrown. After a failure, the next call goes through the list
    // from its start again, not from the dataset that failed.
    temporarilyClosed().reset();
}

void TAbstractDataModule::openWithReference(TCustomADODataSet& dataSet)
{
    TGConfigurationContainer* counts = referenceCounts(ccf);
    const QString key = referenceKey(dataSet);
    // The new count is worked out here but stored only after the open. From 0, a failing Open
    // leaves 0; a successful one leaves 1, and a second window then makes it 2 without opening
    // again.
    const qint32 count = counts->currentGetIntegerDefault(key, 0) + 1;
    if (!dataSet.Active()) {
        // The class name is compared exactly, so a descendant that reports another name gets
        // neither the parameter fix nor the long timeout. ADO counts the timeout in seconds, so
        // 900 is a quarter of an hour.
        if (dataSet.ClassName() == QLatin1String("TADOQuery")) {
            FixUnknownParamTypes(dataSet);
            dataSet.CommandTimeout = 900;
        }
        dataSet.Open();
    }
    counts->currentSetIntegerDefault(key, count, 0);
}

void TAbstractDataModule::closeWithReference(TCustomADODataSet& dataSet)
{
    // Errors of the container's own type end here. Others, such as a failing Close, pass on to the
    // caller, and the count is then still the old one because it is stored last.
    try {
        TGConfigurationContainer* counts = referenceCounts(ccf);
        const QString key = referenceKey(dataSet);
        qint32 count = counts->currentGetIntegerDefault(key, 0);
        // The count stops at zero: 2 becomes 1 and the dataset stays open, 1 becomes 0 and it
        // closes, and 0 stays 0 and closes a dataset that was opened without a count.
        if (count > 0)
            --count;
        if (count == 0 && dataSet.Active())
            dataSet.Close();
        counts->currentSetIntegerDefault(key, count, 0);
    } catch (const TGContainerException&) {
    }
}

// Look-up datasets are opened before the dataset whose fields read from them, and the recursion
// reaches the look-ups of look-ups. The count goes up once per look-up field, so two fields
// sharing one dataset add two to it.
void TAbstractDataModule::openWithReferenceWithLookUps(TCustomADODataSet& dataSet)
{
    for (TField* field : dataSet.Fields())
        if (field->Lookup()) {
            checkLookupDataSet(dataSet, *field);
            openWithReferenceWithLookUps(*field->LookupDataSet);
        }
    openWithReference(dataSet);
}

void TAbstractDataModule::closeWithReferenceWithLookUps(TCustomADODataSet& dataSet)
{
    // The order is the reverse of opening: the dataset gives up its own count before the datasets
    // its look-up fields read from. Two look-up fields that share one dataset take two off its
    // count.
    closeWithReference(dataSet);
    for (TField* field : dataSet.Fields())
        if (field->Lookup()) {
            checkLookupDataSet(dataSet, *field);
            closeWithReference(*field->LookupDataSet);
        }
}

void TAbstractDataModule::setFieldDisplayLabels(TCustomADODataSet& dataSet)
{
    QHash<QString, int> uses;
    for (TField* field : dataSet.Fields()) {
        const QString title = structure->getFieldTitle(field);
        // A title not met before starts at 0, so its first field gets 1 and keeps the bare title;
        // the number is added from the second use on.
        const int n = ++uses[title];
        field->setDisplayLabel(n == 1 ? title : title + QLatin1Char(' ') + QString::number(n));
    }
}

void TAbstractDataModule::insertRecordAsCopyFromCurrent(
    TCustomADODataSet& dataSet, bool appendRecord, bool skipRecInfoChangesInfoFileds)
{
    TWaitCursor wait;
    if (dataSet.FieldCount() == 0)
        return;
    // A dataset over a join can name the one table that takes its edits. When it does, a field is
    // copied only if the structure traces it to that table; an empty name lets the fields of all
    // tables through.
    const QString uniqueTable = dataSet.UniqueTable();
    QVector<TField*> copied;
    for (TField* field : dataSet.Fields()) {
        // Calculated and look-up fields have no column of their own to write, and replica or
        // identity columns must get new values in the new record.
        if (field->FieldKind() != fkData || isReplicaOrIdentityColumn(field->FieldName()))
            continue;
        if (skipRecInfoChangesInfoFileds && changeInfoColumns().contains(field->FieldName(), Qt::CaseInsensitive))
            continue;
        if (!uniqueTable.isEmpty()) {
            QString table, column;
            structure->getTableAndFieldNameFromField(field, table, column);
            if (table.compare(uniqueTable, Qt::CaseInsensitive) != 0)
                continue;
        }
        copied.append(field);
    }
    // The values are read out before Append or Insert, because from then on the fields belong to
    // the new, empty record. Both lists run in parallel, so values[i] goes back into copied[i].
    QVector<QVariant> values;
    for (TField* field : copied)
        values.append(field->IsBlob() ? QVariant(field->AsBytes()) : field->Value());
    if (appendRecord)
        dataSet.Append();
    else
        dataSet.Insert();
    for (int i = 0; i < copied.size(); ++i) {
        if (copied[i]->IsBlob())
            copied[i]->setAsBytes(values[i].toByteArray());
        else
            copied[i]->setValue(values[i]);
    }
}

namespace {

QList<std::pair<QString, TRecordReference>>& registeredReferences()
{
    static QList<std::pair<QString, TRecordReference>> references;
    return references;
}

QStringList& deleteQuestionFields()
{
    static QStringList fields;
    return fields;
}

} // namespace

void RegisterRecordReference(const QString& masterTable, const TRecordReference& reference)
{
    // A reference counts as known when both table names match in any case and the detail fields
    // are the same names in the same order and case. The master fields are not compared, so the
    // first registration stays in force.
    for (const auto& [table, r] : registeredReferences())
        if (table.compare(masterTable, Qt::CaseInsensitive) == 0
            && r.detailTable.compare(reference.detailTable, Qt::CaseInsensitive) == 0 && r.detailFields == reference.detailFields)
            return;
    registeredReferences().append({ masterTable, reference });
}

// Works as a scope: the constructor keeps the list that stood before and the destructor puts it
// back, so nested objects must end in the reverse order of their creation. The list is
// process-wide and an empty one means the default choice of fields.
TDeleteQuestionFields::TDeleteQuestionFields(const QStringList& fields)
    : m_previous(deleteQuestionFields())
{
    deleteQuestionFields() = fields;
}

TDeleteQuestionFields::~TDeleteQuestionFields()
{
    deleteQuestionFields() = m_previous;
}

QStringList TDeleteQuestionFields::current()
{
    return deleteQuestionFields();
}

// Registered references come from the list filled at run time. The other kind is read from the
// foreign keys in the structure's container, where each table definition lists the keys that point
// from it to its masters.
QList<TRecordReference> RecordReferences(const TAbstractDataModule& module, const QString& table, TReferenceKind kind)
{
    namespace K = DBStructureKeys;
    QList<TRecordReference> out;
    if (kind == TReferenceKind::Registered) {
        for (const auto& [master, r] : registeredReferences())
            if (master.compare(table, Qt::CaseInsensitive) == 0)
                out.append(r);
        return out;
    }
    const TGConfigurationContainer* tables = module.structure ? module.structure->dbStructure() : nullptr;
    // Turns a key's field text into names: "OrderNo, Line" gives OrderNo and Line. Detail and
    // master fields are paired by position, so the order must be kept.
    auto split = [](const QString& text) {
        QStringList names;
        for (const QString& name : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
            names << name.trimmed();
        return names;
    };
    // Without a structure object or its container the loop does not start, and the result is
    // empty.
    for (qint32 i = 0; tables && i < tables->currentCount(); ++i) {
        const TGConfigurationContainer* definition = tables->currentItems(i);
        const TGConfigurationContainer* keys
            = definition && definition->isContainer() ? definition->currentFindElement(K::ForeignKeys) : nullptr;
        if (!keys || !keys->isContainer())
            continue;
        for (qint32 k = 0; k < keys->currentCount(); ++k) {
            const TGConfigurationContainer* key = keys->currentItems(k);
            if (!key->isContainer()
                || key->currentGetStringDefault(K::MasterTableName, QString()).compare(table, Qt::CaseInsensitive) != 0)
                continue;
            // A key without a stored rule is taken as "no action" and is therefore listed as one
            // that can block a delete. With cascade or set null the database deals with the detail
            // rows itself, so such keys are no obstacle.
            const int rule = key->currentGetIntegerDefault(K::DeleteRule, K::frNoAction);
            if (rule == K::frCascade || rule == K::frSetNull)
                continue;
            out.append({ tables->currentNames(i), split(key->currentGetStringDefault(K::DetailTableFields, QString())),
                split(key->currentGetStringDefault(K::MasterTableFields, QString())) });
        }
    }
    return out;
}

// Runs one counting query for each reference and returns the titles of the tables that hold rows
// pointing at the current record. An empty list can also mean that the check could not be made,
// for example without a connection or a table name.
QStringList TablesUsingRecord(
    const TAbstractDataModule& module, const TCustomADODataSet& dataSet, const QString& table, TReferenceKind kind)
{
    QStringList titles;
    if (!module.Connection || table.isEmpty())
        return titles;
    for (const TRecordReference& r : RecordReferences(module, table, kind)) {
        // Without fields the WHERE clause would be empty, and with lists of different lengths the
        // loop below would read past the end of the shorter detail list.
        if (r.detailFields.isEmpty() || r.detailFields.size() != r.masterFields.size())
            continue;
        QStringList conditions;
        QVariantList values;
        bool known = true;
        for (qsizetype i = 0; i < r.masterFields.size() && known; ++i) {
            const TField* f = dataSet.FindField(r.masterFields.at(i));
            if (!f || f->IsNull())
                known = false;
            else {
                // The parameter number is the position in both lists: for OrderNo and Line the
                // text becomes "OrderNo = :p0 AND Line = :p1", and values 0 and 1 are bound to
                // them below.
                conditions << r.detailFields.at(i) + QStringLiteral(" = :p") + QString::number(i);
                values << f->Value();
            }
        }
        // A record without the key (a column the list does not select, an
        // empty one) is left to the database's own keys.
        if (!known)
            continue;
        TADOQuery q;
        q.setConnection(module.Connection.get());
        q.CursorLocation = clUseClient;
        q.SQL().setText(QStringLiteral("SELECT COUNT(*) FROM ") + r.detailTable + QStringLiteral(" WHERE ")
            + conditions.join(QStringLiteral(" AND ")));
        for (qsizetype i = 0; i < values.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p") + QString::number(i)).Value = values.at(i);
        q.Open();
        const qint64 found = q.IsEmpty() ? 0 : q.Fields()[0]->AsLargeInt();
        q.Close();
        const QString title = module.structure ? module.structure->getTableTitle(r.detailTable) : r.detailTable;
        // Several references from one table, such as two key columns to the same master, name its
        // title only once.
        if (found > 0 && !titles.contains(title))
            titles << title;
    }
    return titles;
}

namespace {

// Columns that say nothing to the user about which record it is.
bool describesRecord(const TField& field)
{
    const QString name = field.FieldName();
    if (field.IsBlob() || field.FieldKind() != fkData)
        return false;
    for (const char* prefix : { "Insert_", "Update_" })
        if (name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return false;
    // Matched anywhere in the name and in any case, so that the value of a column such as
    // UserPassword does not appear in the delete question. This filter applies only when no list
    // of question fields is set.
    return !name.contains(QLatin1String("Passw"), Qt::CaseInsensitive)
        && !name.contains(QLatin1String("Heslo"), Qt::CaseInsensitive);
}

// The record's description cut to a few lines of bounded length, so that
// the question fits the screen.
QString shortDescription(const QString& description)
{
    // Ten lines become eight and a closing "...", and a line of 120 characters becomes its first
    // 97 and "...", which is exactly 100.
    const int maxLines = 8, maxLength = 100;
    QStringList lines = description.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    const bool more = lines.size() > maxLines;
    if (more)
        lines = lines.mid(0, maxLines);
    for (QString& line : lines) {
        // Splitting at the carriage return leaves the line feed of a CR LF pair at the start of
        // the next line; it must go before the length is measured.
        line.remove(QLatin1Char('\n'));
        if (line.size() > maxLength)
            line = line.left(maxLength - 3) + QStringLiteral("...");
    }
    if (more)
        lines << QStringLiteral("...");
    return lines.join(QLatin1Char('\r'));
}

} // namespace

// False means only that the user answered no. A closed dataset, a record in use, a missing right
// and a failed delete all raise, so a caller must be ready for both ways out.
bool TAbstractDataModule::deleteWithQuestion(
    TCustomADODataSet& dataSet, bool checkRights, bool logDelete, const QString& srcDescription)
{
    const QStringList describedFields = TDeleteQuestionFields::current();
    if (!dataSet.Active())
        throw Exception(QStringLiteral("Chyba: Pokus o zrušení záznamu uzavřené tabulky!"));
    const QString table = GetDataSetTableName(dataSet);
    const QString title = structure->getTableTitle(table);
    // Both reference checks refuse with this text. Titles A and B are joined as "A", "B" in
    // quotes.
    auto refusal = [&title](const QStringList& users) {
        return Exception(Format(QStringLiteral("Záznam tabulky: \"%s\" nelze zrušit, používají jej záznamy tabulky: %s!"),
            { title, QStringLiteral("\"") + users.join(QStringLiteral("\", \"")) + QStringLiteral("\"") }));
    };
    // A reference without a key of the database would be left pointing at
    // nothing: only this check holds it.
    if (const QStringList users = TablesUsingRecord(*this, dataSet, table, TReferenceKind::Registered);
        !users.isEmpty())
        throw refusal(users);
    QStringList readable;
    for (TField* field : dataSet.Fields()) {
        // With rights checked, a field the user may not read is left out of the question, even
        // when the caller has listed it.
        if (checkRights && !security->getRightTFieldRead(field))
            continue;
        const bool described = describedFields.isEmpty()
            ? describesRecord(*field)
            : describedFields.contains(field->FieldName(), Qt::CaseInsensitive);
        if (described)
            readable << field->FieldName();
    }
    QString description;
    // With no field to name the record by, the description would list every field.
    if (!readable.isEmpty())
        GetRecordDescription(dataSet, 0, false, false, readable.join(QLatin1Char(';')), description);
    description = shortDescription(description);
    if (!QuestMsg(Format(QStringLiteral("Opravdu si přejete zrušit aktuální záznam tabulky: \"%s\" ?"), { title })
                + LineBreak + LineBreak + description,
            false))
        return false;
    // The right is checked before anything is logged, and the log row and the
    // delete stand or fall together.
    if (checkRights && !security->getRightTableDelete(table))
        throw Exception(Format(QStringLiteral("Na rušení záznamů v tabulce: \"%s\" nemáte právo!"), { title }));
    Connection->BeginTrans();
    // Tells whether the transaction still has to be rolled back. The error handler and the catch
    // block can both come to that point for one failure, and the flag keeps the second from
    // rolling back again.
    bool open = true;
    // A failed delete gives up this work before the error handlers run, so
    // that the failure they log stays while the delete rows go.
    const TCustomADODataSet::ErrorEvent handlers = dataSet.OnDeleteError;
    dataSet.OnDeleteError = [&](TCustomADODataSet& d, EDatabaseError& e, TDataAction& action) {
        if (open) {
            open = false;
            Connection->RollbackTrans();
        }
        handlers(d, e, action);
    };
    try {
        // The log row is written while the record and its values are still there, and inside the
        // transaction, so that a failed delete takes the row back with it.
        if (logDelete)
            DBLogDelete(dataSet, srcDescription);
        TWaitCursor wait;
        dataSet.Delete();
        dataSet.OnDeleteError = handlers;
        open = false;
        Connection->CommitTrans();
    } catch (...) {
        // The temporary handler refers to local variables of this method, so the former one must
        // be back on the dataset before the method is left, on this path as well as after a
        // success.
        dataSet.OnDeleteError = handlers;
        if (open)
            Connection->RollbackTrans();
        // A key of the database refused it: the user is told which records
        // still use this one, not the engine's own words.
        QStringList users;
        try {
            users = TablesUsingRecord(*this, dataSet, table, TReferenceKind::StructureKeys);
        } catch (const std::exception&) {
            // The original failure is the one to report then.
        }
        if (!users.isEmpty())
            throw refusal(users);
        // With the inner try finished, this rethrows the failure of the delete itself, with its
        // type unchanged, when no using table was found.
        throw;
    }
    return true;
}

void TAbstractDataModule::showRecordChangesInfo(TCustomADODataSet& dataSet)
{
    TField* insertUser = dataSet.FindField(QStringLiteral("Insert_UserName"));
    TField* insertTime = dataSet.FindField(QStringLiteral("Insert_Timestamp"));
    TField* updateUser = dataSet.FindField(QStringLiteral("Update_UserName"));
    TField* updateTime = dataSet.FindField(QStringLiteral("Update_Timestamp"));
    // One of the four columns is enough to show the message; those missing are left blank by the
    // two helpers below, which accept a null field.
    if (!insertUser && !insertTime && !updateUser && !updateTime)
        return;
    auto text = [](const TField* f) { return f ? f->AsString() : QString(); };
    auto time = [](const TField* f) { return f && !f->IsNull() ? DateTimeToStr(f->AsDateTime()) : QString(); };
    QString description;
    GetRecordDescription(dataSet, 0, false, false, QString(), description);
    const QString line(60, QLatin1Char('_'));
    InfoMsg(Format(_(QStringLiteral("Záznam tabulky: %s")), { GetDataSetTableName(dataSet) }) + LineBreak + line
        + LineBreak + LineBreak + description + LineBreak + LineBreak + line + LineBreak + LineBreak
        + Format(_(QStringLiteral("Vložil:")) + QStringLiteral("\t%s\t%s"), { text(insertUser), time(insertTime) })
        + LineBreak
        + Format(_(QStringLiteral("Editoval:\t%s\t%s")), { text(updateUser), time(updateTime) }));
}

// With raiseIfException false, a failed statement returns normally and the caller learns of it
// only from the log.
void TAbstractDataModule::ExecuteSQL(const QString& SQLText, const QString& srcDescription, bool raiseIfException)
{
    // Only the execution is inside the try. An error while writing the success row is thus not
    // logged as an error of the SQL, and the return in the handler keeps a failed statement from
    // being logged as executed too.
    try {
        Connection->Execute(SQLText);
    } catch (const std::exception& e) {
        DBLogExecuteError(SQLText, causeText(e), srcDescription);
        if (raiseIfException)
            throw;
        return;
    }
    DBLogExecute(SQLText, srcDescription);
}

void TAbstractDataModule::ExecuteSQL(
    const QString& SQLText, const QVariantMap& values, const QString& srcDescription, bool raiseIfException)
{
    TStatement statement;
    statement.sql = SQLText;
    const TConnectedDatabaseType db = getDatabaseType();
    // Each value is added in two forms: as it is, for binding, and as a literal of the connected
    // platform, for the log text. The overload for TStatement then does the execution and the
    // logging.
    for (auto it = values.begin(); it != values.end(); ++it)
        statement.add(it.key(), it.value(), DB_VariantToSQLConst(db, it.value(), false));
    ExecuteSQL(statement, srcDescription, raiseIfException);
}

void TAbstractDataModule::ExecuteSQL(const TStatement& statement, const QString& srcDescription, bool raiseIfException)
{
    try {
        Connection->Execute(statement.sql, statement.boundValues());
    } catch (const std::exception& e) {
        DBLogExecuteError(statement.logText(), causeText(e), srcDescription);
        if (raiseIfException)
            throw;
        return;
    }
    DBLogExecute(statement.logText(), srcDescription);
}

// ---- data-change log

void TAbstractDataModule::DBLogAddRecord(
    const QString& tableName, const QString& eventType, const QString& comment, const QString& srcDescription)
{
    // The source description goes before the comment in this call, the other way round than in the
    // method's own parameters. Like the wrappers below, it writes over the module's connection, so
    // a row written inside a transaction is lost when that is rolled back.
    WriteDBLogRecord(*Connection, getApplicationID(), userName(), tableName, eventType, srcDescription, comment);
}

void TAbstractDataModule::DBLogInsert(const TCustomADODataSet& dataSet, const QString& srcDescription)
{
    WriteDBLogInsert(*Connection, getApplicationID(), userName(), dataSet, srcDescription);
}

void TAbstractDataModule::DBLogUpdate(const TCustomADODataSet& dataSet, const QString& srcDescription)
{
    WriteDBLogUpdate(*Connection, getApplicationID(), userName(), dataSet, srcDescription);
}

void TAbstractDataModule::DBLogDelete(const TCustomADODataSet& dataSet, const QString& srcDescription)
{
    WriteDBLogDelete(*Connection, getApplicationID(), userName(), dataSet, srcDescription);
}

void TAbstractDataModule::DBLogBeforePost(const TCustomADODataSet& dataSet, const QString& srcDescription)
{
    WriteDBLogBeforePost(*Connection, getApplicationID(), userName(), dataSet, srcDescription);
}

void TAbstractDataModule::DBLogExecute(const QString& SQLText, const QString& srcDescription)
{
    WriteDBLogExecute(*Connection, getApplicationID(), userName(), SQLText, srcDescription);
}

void TAbstractDataModule::DBLogExecuteError(const QString& SQLText, const QString& ErrMsg, const QString& srcDescription)
{
    WriteDBLogExecuteError(*Connection, getApplicationID(), userName(), SQLText, ErrMsg, srcDescription);
}

// The dataset ends open or closed as it was found, but an open one is closed and opened on the
// way, and its current record is not restored.
void TAbstractDataModule::createPersistentFields(
    TCustomADODataSet& dataSet, bool skipReplicaAndAutoGeneratedIdentityFields)
{
    // The definitions come from the engine's description of an open result;
    // data fields can be made only while the dataset is closed.
    const bool wasActive = dataSet.Active();
    if (!wasActive)
        dataSet.Open();
    // The definitions are copied out first, because the fields are added after the Close and must
    // not depend on what the dataset keeps then.
    QVector<TFieldDef> definitions;
    for (int i = 0; i < dataSet.FieldDefs().Count(); ++i)
        definitions.append(dataSet.FieldDefs()[i]);
    dataSet.Close();
    for (const TFieldDef& d : definitions) {
        if (d.DataType == ftUnknown || d.DataType == ftADT || d.DataType == ftArray || d.DataType == ftReference
            || d.DataType == ftDataSet)
            continue;
        if (skipReplicaAndAutoGeneratedIdentityFields && isReplicaOrIdentityColumn(d.Name))
            continue;
        // Fields that already exist are kept as they are, so a second call adds no duplicates.
        if (dataSet.FindField(d.Name))
            continue;
        TField& field = dataSet.AddField(d.Name, d.DataType, d.Size, fkData);
        field.Precision = d.Precision;
    }
    // Opened again with the new fields in place, so that the base names of a query can be read
    // before the titles are asked for.
    dataSet.Open();
    if (auto* query = dynamic_cast<TADOQuery*>(&dataSet))
        GetQueryBaseFieldNames(*query, false);
    setFieldDisplayLabels(dataSet);
    if (!wasActive)
        dataSet.Close();
}

// Called by ShrinkDatabase with the connection closed. An override must leave the compacted
// database at the same path, since the reopening uses the unchanged connection string.
void TAbstractDataModule::compactDatabaseFile(const QString& path, const QString& password)
{
    CompactJetDatabase(path, password, false, true);
}

// Handles Access, SQLite and SQL Server; for other platforms it returns without a question or a
// message. A refused question also returns before anything is closed.
void TAbstractDataModule::ShrinkDatabase()
{
    const TConnectedDatabaseType type = getDatabaseType();
    const QString connectionString = Connection->ConnectionString();
    const QString dataSource = GetConnectionStringParam(connectionString, QStringLiteral("Data Source"));
    const QString question = QStringLiteral("Opravdu si přejete komprimovat aktuální databázi?");
    // The connection and the datasets come back also after a failure.
    auto reopen = [this] {
        // After a failed compaction the connection is still closed, while on SQL Server it has
        // usually been opened again for the work. The datasets can follow only once it is open.
        if (!Connection->Connected())
            Connection->Open();
        openAllTemporaryClosedDataSets();
    };
    if (type == cdtAccess || type == cdtSQLite) {
        if (!QuestMsg(QStringLiteral("Akt. databáze") + QStringLiteral(": ") + dataSource + LineBreak + question, false))
            return;
        // The datasets are closed and listed before the connection: once the connection is closed,
        // none would be active any more and the list would come out empty.
        temporaryCloseAllDataSets();
        Connection->Close();
        try {
            compactDatabaseFile(
                dataSource, GetConnectionStringParam(connectionString, QStringLiteral("Jet OLEDB:Database Password")));
        } catch (...) {
            reopen();
            throw;
        }
        reopen();
    } else if (type == cdtMSSQL) {
        // The question names server and database together, as in "SERVER:Sales" for a Data Source
        // of SERVER and an Initial Catalog of Sales.
        if (!QuestMsg(QStringLiteral("Akt. databáze") + QStringLiteral(": ") + dataSource + QStringLiteral(":")
                    + GetConnectionStringParam(connectionString, QStringLiteral("Initial Catalog")) + LineBreak
                    + question,
                false))
            return;
        temporaryCloseAllDataSets();
        Connection->Close();
        try {
            // The connection comes back without any of the module's datasets open, and the
            // reindexing and shrinking run over it. An exception from here on goes through reopen
            // and is then passed to the caller.
            Connection->Open();
            if (QuestMsg(QStringLiteral("Přejete si před komprimací provést i reindexaci tabulek?"), false)) {
                QStringList tables;
                structure->getListOfDBTables(tables);
                std::unique_ptr<TProgressObject> progress(
                    TProgressObject::CreateProgressBar(QStringLiteral("Reindexace tabulek databáze"), false, true, false));
                // One step per table, so the bar is full after the last one. Answering no skips
                // only the reindexing; the shrink still runs.
                progress->SetMaxValue(int(tables.size()));
                progress->Show();
                for (const QString& table : tables) {
                    progress->SetDetailLabelCaption(Format(QStringLiteral("Reindexace tabulky: %s"), { table }));
                    ReindexMSSQLTable(*Connection, table);
                    progress->Step();
                }
            }
            {
                // The inner block ends the splash window before the datasets are opened again and
                // before the success message appears.
                std::unique_ptr<TSplashWindow> splash(TSplashWindow::CreateSplashWindow(
                    nullptr, QStringLiteral("Komprimace databáze") + QStringLiteral("..."), false, false, false));
                ShrinkMSSQLDatabase(*Connection);
            }
        } catch (...) {
            reopen();
            throw;
        }
        reopen();
        InfoMsg(QStringLiteral("Komprimace databáze proběhla úspěšně."));
    }
}
