/*
 * Keeps the rows of a query in memory and gives field access, navigation, filtering, look-ups and
 * editing over them. Opening runs the subclass's select statement, describes its columns, binds
 * fields to them and then either loads all rows or, for a forward-only cursor, passes them one at
 * a time through a single buffer row. Row positions go through m_view when a filter or master link
 * is active, and field reads go through activeRow, which picks the stored row, the edit buffer or
 * a row being scanned. Edits live in m_editRow until Post writes them by primary key. Code that
 * changes rows or view must raise m_rowsVersion, because the look-up index depends on it.
 */
#include "platform/data/DataSet.h"

#include "platform/data/FilterExpression.h"
#include "platform/os/Translation.h"

#include <QAtomicInteger>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

// One counter for all data sets. Each doOpen takes a new number, so a bookmark's row id is trusted
// just for the very read it was taken from; after another read the bookmark has to be found by key
// or record number.
QAtomicInteger<quint64> g_generation;

// These texts are stored untranslated, because they are built during static initialisation; the
// code that throws them passes them through _() at that moment.
const QString kNotEditing = QStringLiteral("Datová sada není v režimu editace ani vkládání");
const QString kInactive = QStringLiteral("Tuto operaci nelze provést nad uzavřenou datovou sadou");
const QString kUnidirectional = QStringLiteral("Tuto operaci nelze provést nad jednosměrnou datovou sadou");
const QString kReadOnly = QStringLiteral("Datovou sadu jen pro čtení nelze měnit");
const QString kRowChanged =
    QStringLiteral("Řádek k aktualizaci nelze najít. Některé hodnoty se mohly od posledního načtení změnit.");

// Kind and size from a declared column type, as the schema statements write them.
TFieldType typeFromDeclared(const QString& declared, int& size, int& precision)
{
    size = 0;
    precision = 0;
    QString d = declared.trimmed().toUpper();
    QList<int> args;
    // Splits "DECIMAL(15,2)" into the base name DECIMAL and the arguments 15 and 2. Without a
    // closing bracket the rest of the text is taken as arguments, and an argument that is not a
    // number becomes 0.
    const int open = int(d.indexOf(QLatin1Char('(')));
    QString base = d;
    if (open >= 0) {
        const int close = int(d.indexOf(QLatin1Char(')'), open));
        const QStringList parts = d.mid(open + 1, (close < 0 ? d.size() : close) - open - 1).split(QLatin1Char(','));
        for (const QString& p : parts)
            args << p.trimmed().toInt();
        // Words after the bracket stay part of the name, so "CHARACTER (20) VARYING" is compared
        // as CHARACTER VARYING with the argument 20.
        base = (d.left(open) + QLatin1Char(' ') + (close < 0 ? QString() : d.mid(close + 1))).simplified();
    }
    base = base.simplified();
    // An argument that was not given reads as 0, which the cases below treat as no length.
    const int a0 = args.value(0), a1 = args.value(1);
    auto is = [&](const char* name) { return base == QLatin1String(name); };
    if (is("SMALLINT") || is("INT2"))
        return ftSmallint;
    if (is("INTEGER") || is("INT") || is("INT4") || is("MEDIUMINT"))
        return ftInteger;
    if (is("BIGINT") || is("INT8"))
        return ftLargeint;
    if (is("TINYINT"))
        return ftShortint;
    if (is("WORD"))
        return ftWord;
    if (is("AUTOINC") || is("COUNTER") || is("AUTOINCREMENT") || is("IDENTITY"))
        return ftAutoInc;
    if (is("BOOLEAN") || is("BOOL") || is("BIT") || is("LOGICAL") || is("YESNO"))
        return ftBoolean;
    if (is("DECIMAL") || is("DEC")) {
        precision = a0;
        size = a1;
        return ftBCD;
    }
    // The arguments decide here: NUMERIC(10,2) becomes a decimal with precision 10 and size 2,
    // while a bare NUMERIC falls to the floating types below. DECIMAL is a decimal either way.
    if (is("NUMERIC") && !args.isEmpty()) {
        precision = a0;
        size = a1;
        return ftBCD;
    }
    if (is("NUMERIC") || is("FLOAT") || is("DOUBLE") || is("DOUBLE PRECISION") || is("REAL") || is("NUMBER"))
        return ftFloat;
    if (is("SINGLE"))
        return ftSingle;
    if (is("EXTENDED"))
        return ftExtended;
    if (is("MONEY") || is("CURRENCY") || is("SMALLMONEY"))
        return ftCurrency;
    if (is("DATE"))
        return ftDate;
    if (is("TIME"))
        return ftTime;
    if (is("TIMESTAMP") || is("DATETIME") || is("SMALLDATETIME"))
        return ftDateTime;
    if (is("CHAR") || is("CHARACTER") || is("NCHAR") || is("NATIONAL CHARACTER")) {
        size = qMax(1, a0);
        return ftFixedWideChar;
    }
    // TEXT with a length, such as TEXT(40), is a string of that size; without one it goes on to
    // the memo types. This test must therefore stay above the memo test.
    if (is("VARCHAR") || is("NVARCHAR") || is("VARCHAR2") || is("NVARCHAR2") || is("CHARACTER VARYING") ||
        is("VARYING CHARACTER") || is("NATIONAL VARCHAR") || is("STRING") || (is("TEXT") && a0 > 0)) {
        size = a0;
        return ftWideString;
    }
    if (is("MEMO") || is("TEXT") || is("CLOB") || is("LONGTEXT") || is("MEDIUMTEXT") || is("LONG VARCHAR") ||
        is("BLOB SUB_TYPE 1") || is("BLOB SUB_TYPE TEXT")) {
        size = a0;
        return ftMemo;
    }
    if (is("NTEXT") || is("NCLOB") || is("WIDEMEMO"))
        return ftWideMemo;
    // The two-argument form is BLOB(size, subtype), and the second number picks the type:
    // BLOB(10,1) is a memo. A BLOB with fewer arguments is handled further down.
    if (is("BLOB") && args.size() >= 2) {
        switch (a1) {
        case 1: return ftMemo;
        case 3: return ftFmtMemo;
        case 4: size = a0; return ftParadoxOle;
        case 5: return ftGraphic;
        default: return ftBlob;
        }
    }
    if (is("BLOB") || is("BLOB SUB_TYPE 0") || is("BLOB SUB_TYPE BINARY") || is("LONGBLOB") || is("BYTEA") ||
        is("OLEOBJECT") || is("LONGBINARY"))
        return ftBlob;
    if (is("IMAGE") || is("GRAPHIC") || is("PICTURE"))
        return ftGraphic;
    if (is("BYTES") || is("BINARY")) {
        size = a0;
        return ftBytes;
    }
    if (is("VARBINARY")) {
        size = a0;
        return ftVarBytes;
    }
    if (is("GUID") || is("UNIQUEIDENTIFIER")) {
        size = 38;
        return ftGuid;
    }
    // SQLite's own affinity rules for names we do not know.
    if (base.contains(QLatin1String("INT")))
        return ftInteger;
    // The order of these tests matters: a name holding both INT and CHAR has already been taken as
    // an integer, as SQLite itself does. What matches none of them ends as a floating number.
    if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("CLOB")) ||
        base.contains(QLatin1String("TEXT"))) {
        size = a0;
        return a0 > 0 ? ftWideString : ftMemo;
    }
    if (base.isEmpty() || base.contains(QLatin1String("BLOB")))
        return ftBlob;
    return ftFloat;
}

// Firebird's type code uses its lowest bit to say that the column may be NULL, so it is cleared
// first: 497 and 496 are the same type. The scale arrives in the field's precision. Text lengths
// are divided by four, the most bytes a UTF-8 character takes, so a column reported with 40 bytes
// has size 10.
TFieldType typeFromFirebird(const QSqlField& f, int& size, int& precision)
{
    size = 0;
    precision = 0;
    const int type = f.typeID() & ~1;
    const int scale = f.precision();
    switch (type) {
    case 500: // SQL_SHORT
    case 496: // SQL_LONG
    case 580: // SQL_INT64
        // A scaled integer counts as a decimal only when the driver also delivers it as a double;
        // otherwise the column keeps its plain integer type.
        if (scale > 0 && f.metaType().id() == QMetaType::Double) {
            size = scale;
            precision = f.length();
            return ftBCD;
        }
        return type == 500 ? ftSmallint : (type == 496 ? ftInteger : ftLargeint);
    case 482: // SQL_FLOAT
    case 480: // SQL_DOUBLE
    case 530: // SQL_D_FLOAT
        return ftFloat;
    case 452: // SQL_TEXT
        size = qMax(1, f.length() / 4); // lengths are in bytes of the UTF8 client set
        return ftFixedWideChar;
    case 448: // SQL_VARYING
        size = f.length() / 4;
        return ftWideString;
    case 570:
        return ftDate;
    case 560:
        return ftTime;
    case 510:
        return ftDateTime;
    case 520: // SQL_BLOB: text BLOBs carry their character set where numbers keep the scale
        return scale != 0 ? ftMemo : ftBlob;
    case 32764:
        return ftBoolean;
    default:
        break;
    }
    return ftUnknown;
}

// Used when neither a declared type nor an engine code is known. Whatever is not listed, including
// an unknown type, is read as a string.
TFieldType typeFromMeta(int metaType)
{
    switch (metaType) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftWideString;
    }
}

// Names are separated by semicolons; spaces around them and empty parts are dropped, so "A; B;"
// gives A and B. An empty text gives an empty list, which callers take as "no fields".
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';')))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

// Decides whether an edited column goes into the UPDATE. NULL equals nothing but NULL, so changing
// NULL to a value or back counts as a change. Byte arrays and pairs of strings are compared
// exactly; everything else goes by value through CompareValues.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return TFilterExpression::CompareValues(a, b) == 0;
}

} // namespace

// Table names are put into SQL text without quotes, so what passes here is a plain identifier with
// at most one prefix before a dot. PAY.ITEMS passes; A.B.C, a name with a space and an empty name
// do not.
bool IsValidTableName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*\\.)?[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

// ================================================================ TDataSource

TDataSource::TDataSource(TCustomADODataSet* dataSet)
{
    setDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    // The loop walks a copy, because sourceDestroyed takes the data set out of m_details while the
    // loop runs.
    for (TCustomADODataSet* d : QVector<TCustomADODataSet*>(m_details))
        d->sourceDestroyed(this);
    setDataSet(nullptr);
}

// The source and its data set point at each other, so the old side is unlinked before the new one
// is set. The early return keeps a repeated call from detaching and attaching the same data set
// again.
void TDataSource::setDataSet(TCustomADODataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addDataSource(this);
}

TDataSetState TDataSource::State() const
{
    return m_dataSet ? m_dataSet->State() : dsInactive;
}

// ================================================================ TSQLStrings

void TSQLStrings::setText(const QString& text)
{
    // An empty text gives no lines at all, where split would give one empty line. The trailing
    // carriage return is removed, so texts with either kind of line end give the same lines. The
    // change handler runs once, after all lines are in place.
    m_lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    for (QString& l : m_lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (onChange)
        onChange();
}

void TSQLStrings::Add(const QString& line)
{
    // The handler runs for each added line. In a TADOQuery that closes the query and parses the
    // whole text again, so setting a long statement in one go is cheaper than adding it by lines.
    m_lines << line;
    if (onChange)
        onChange();
}

void TSQLStrings::Clear()
{
    m_lines.clear();
    if (onChange)
        onChange();
}

// ================================================================ TCustomADODataSet

TCustomADODataSet::TCustomADODataSet(const QString& name) : Name(name)
{
    m_properties[QStringLiteral("Update Criteria")] = 0;
}

TCustomADODataSet::~TCustomADODataSet()
{
    // Close runs event handlers that may throw, and an exception must not leave a destructor.
    try {
        Close();
    } catch (...) {
    }
    setMasterSource(nullptr);
    setParameterSource(nullptr);
    // The pointers are cleared directly instead of through setDataSet, which would call back into
    // this object and change m_sources during the walk.
    for (TDataSource* s : QVector<TDataSource*>(m_sources))
        s->m_dataSet = nullptr;
    m_sources.clear();
    // A look-up field may use its own data set as the source; the pointer is cleared so that
    // nothing reads through it while the members are destroyed.
    for (auto& f : m_ownedFields)
        if (f->LookupDataSet == this)
            f->LookupDataSet = nullptr;
    if (m_connection)
        m_connection->unregisterDataSet(this);
}

// The data set is closed first, while the old connection is still set, because an open stream has
// to be reported as finished and given back to the connection it came from.
void TCustomADODataSet::setConnection(TADOConnection* connection)
{
    if (m_connection == connection)
        return;
    Close();
    if (m_connection)
        m_connection->unregisterDataSet(this);
    m_connection = connection;
    if (m_connection)
        m_connection->registerDataSet(this);
}

// Unlike Close, this calls nothing on the connection and fires no events: the statement is simply
// destroyed, its lease forgotten and the rows dropped. Clearing m_connection also keeps the
// destructor from unregistering with an object that is gone.
void TCustomADODataSet::connectionDestroyed()
{
    m_stream.reset();
    m_streamLease = TStatementLease();
    m_streamRows.clear();
    m_rows.clear();
    m_ids.clear();
    m_view.clear();
    m_viewActive = false;
    m_state = dsInactive;
    m_connection = nullptr;
}

void TCustomADODataSet::checkActive() const
{
    if (m_state == dsInactive)
        throw EDatabaseError(_(kInactive));
}

void TCustomADODataSet::checkInactive(const char* what) const
{
    if (m_state != dsInactive)
        throw EDatabaseError(_(QStringLiteral("Tuto operaci nelze provést nad otevřenou datovou sadou (%1)"))
                                 .arg(QString::fromLatin1(what)));
}

QString TCustomADODataSet::defaultUniqueTable() const
{
    return QString();
}

TFieldDefs& TCustomADODataSet::FieldDefs()
{
    return m_fieldDefs;
}

// ---------------------------------------------------------------- fields

TField* TCustomADODataSet::FindField(const QString& name) const
{
    // The index keys are upper case, so field names are found without regard to case.
    const auto it = m_fieldIndex.constFind(name.toUpper());
    if (it != m_fieldIndex.constEnd())
        return *it;
    return m_fields.FindField(name);
}

TField& TCustomADODataSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return *f;
    throw EDatabaseError(_(QStringLiteral("%1: Pole '%2' nebylo nalezeno")).arg(Name.isEmpty() ? ClassName() : Name, name));
}

QStringList TCustomADODataSet::GetFieldNames() const
{
    QStringList names;
    for (TField* f : m_fields)
        names << f->FieldName();
    return names;
}

TField& TCustomADODataSet::AddField(const QString& name, TFieldType type, int size, TFieldKind kind)
{
    if (FindField(name))
        throw EDatabaseError(_(QStringLiteral("Pole '%1' je v datové sadě dvakrát")).arg(name));
    // A data field needs a column, and columns are bound while opening, so it can be declared just
    // on a closed data set. Calculated and look-up fields have no column and may be added at any
    // time.
    if (Active() && kind == fkData)
        checkInactive("AddField");
    auto f = std::make_unique<TField>(this, name, type, size, kind);
    f->m_persistent = true;
    TField* raw = f.get();
    m_ownedFields.push_back(std::move(f));
    m_fields.m_items.push_back(raw);
    m_fieldIndex.insert(name.toUpper(), raw);
    if (raw->Calculated()) {
        // Calculated values live outside the rows, in m_calcValues, at a fixed slot per field: the
        // third such field gets slot 2. RemoveField does not hand slots back, so the slots of the
        // other fields stay valid.
        raw->m_slot = m_calcSlots++;
        m_calcValues.resize(m_calcSlots);
    }
    return *raw;
}

// The field is taken out of the list and the name index before its owner destroys it, since its
// name is still needed for the index. Pointers to the field are invalid after this call.
void TCustomADODataSet::RemoveField(TField* field)
{
    checkInactive("RemoveField");
    auto& items = m_fields.m_items;
    items.erase(std::remove(items.begin(), items.end(), field), items.end());
    m_fieldIndex.remove(field->FieldName().toUpper());
    for (auto it = m_ownedFields.begin(); it != m_ownedFields.end(); ++it)
        if (it->get() == field) {
            m_ownedFields.erase(it);
            break;
        }
}

// Fields declared through AddField survive a close and merely lose their column; fields made from
// the result are destroyed, and pointers to them become invalid. The raw pointer list is replaced
// before the owning list shrinks, so it does not hold a dead field.
void TCustomADODataSet::clearDynamicFields()
{
    std::vector<TField*> kept;
    for (TField* f : m_fields.m_items)
        if (f->m_persistent) {
            f->m_column = -1;
            kept.push_back(f);
        }
    m_fields.m_items = kept;
    m_ownedFields.erase(std::remove_if(m_ownedFields.begin(), m_ownedFields.end(),
                                       [](const std::unique_ptr<TField>& f) { return !f->m_persistent; }),
                        m_ownedFields.end());
    m_fieldIndex.clear();
    for (TField* f : m_fields.m_items)
        m_fieldIndex.insert(f->FieldName().toUpper(), f);
}

// Builds the field list in result order and then appends the declared calculated and look-up
// fields. For each column a declared field of that name is used first, then a field left from the
// previous read, and a new one is created last.
void TCustomADODataSet::createFields()
{
    std::vector<TField*> dataFields, others;
    for (TField* f : m_fields.m_items)
        if (f->m_persistent && f->FieldKind() != fkData)
            others.push_back(f);
    for (int i = 0; i < m_fieldDefs.Count(); ++i) {
        const TFieldDef& d = m_fieldDefs[i];
        TField* f = nullptr;
        for (TField* p : m_fields.m_items)
            if (p->m_persistent && p->FieldKind() == fkData && p->FieldName().compare(d.Name, Qt::CaseInsensitive) == 0)
                f = p;
        if (!f) {
            // Two columns of one name: the second is reached by position only.
            bool duplicate = false;
            for (TField* p : dataFields)
                if (p->FieldName().compare(d.Name, Qt::CaseInsensitive) == 0)
                    duplicate = true;
            // A repeated name gets the column's index as a suffix: a second NAME at index 3
            // becomes NAME_3. Without it, FindField could not tell the two apart.
            const QString name = duplicate ? QStringLiteral("%1_%2").arg(d.Name).arg(i) : d.Name;
            // A refresh keeps the field objects that its holders know.
            for (const auto& owned : m_ownedFields)
                if (!owned->m_persistent && owned->FieldName() == name &&
                    std::find(dataFields.begin(), dataFields.end(), owned.get()) == dataFields.end()) {
                    f = owned.get();
                    f->m_dataType = d.DataType;
                    f->Size = d.Size;
                    f->Precision = d.Precision;
                }
            if (!f) {
                auto nf = std::make_unique<TField>(this, name, d.DataType, d.Size, fkData);
                nf->Precision = d.Precision;
                f = nf.get();
                m_ownedFields.push_back(std::move(nf));
            }
        }
        f->m_column = i;
        // An Origin set by the caller is kept; otherwise it is filled in as table and column, for
        // example ITEM.CODE.
        if (f->Origin.isEmpty() && !d.BaseTable.isEmpty())
            f->Origin = d.BaseTable + QLatin1Char('.') + (d.BaseColumn.isEmpty() ? d.Name : d.BaseColumn);
        dataFields.push_back(f);
    }
    // A declared data field that still has no column makes the open fail here, with the field's
    // name, instead of later reading as NULL without a word.
    for (TField* p : m_fields.m_items)
        if (p->m_persistent && p->FieldKind() == fkData && p->m_column < 0)
            throw EDatabaseError(_(QStringLiteral("%1: Pole '%2' nebylo nalezeno")).arg(Name.isEmpty() ? ClassName() : Name,
                                                                               p->FieldName()));
    m_fields.m_items = dataFields;
    m_fields.m_items.insert(m_fields.m_items.end(), others.begin(), others.end());
    // Fields created for an earlier result whose columns are no longer there are destroyed now.
    // This comes after m_fields has been replaced, so the list does not point at them.
    m_ownedFields.erase(std::remove_if(m_ownedFields.begin(), m_ownedFields.end(),
                                       [&](const std::unique_ptr<TField>& f) {
                                           return !f->m_persistent &&
                                                  std::find(dataFields.begin(), dataFields.end(), f.get()) ==
                                                      dataFields.end();
                                       }),
                        m_ownedFields.end());
    m_fieldIndex.clear();
    // For two fields of one name the first one stays in the index.
    for (TField* f : m_fields.m_items)
        if (!m_fieldIndex.contains(f->FieldName().toUpper()))
            m_fieldIndex.insert(f->FieldName().toUpper(), f);
}

// ---------------------------------------------------------------- open and close

void TCustomADODataSet::Open()
{
    if (Active())
        return;
    if (!m_connection)
        throw EDatabaseError(_(QStringLiteral("%1: Chybí připojení k databázi")).arg(Name.isEmpty() ? ClassName() : Name));
    if (!m_connection->Connected())
        m_connection->Open();
    // BeforeOpen runs before the statement text is asked for, so a handler can still change the
    // SQL or the parameters. The state turns to dsBrowse only after doOpen has succeeded, and
    // listeners are told after that, when the rows can be read.
    BeforeOpen(*this);
    try {
        doOpen();
    } catch (...) {
        // A failed open leaves the data set as if it had not been opened: no statement, no rows,
        // no fields made from the result. The exception then goes on to the caller.
        endStatement();
        m_rows.clear();
        m_ids.clear();
        m_view.clear();
        m_viewActive = false;
        clearDynamicFields();
        m_fieldDefs.Clear();
        m_state = dsInactive;
        throw;
    }
    m_state = dsBrowse;
    stateChanged();
    AfterOpen(*this);
    dataChanged(nullptr);
    if (!IsEmpty())
        AfterScroll(*this);
}

// The names come in the order of the markers, so binding by position also serves a name used
// twice: ID, DAY, ID binds the same parameter at 0 and 2. A name without a parameter gets one.
// With a parameter source, a master field of the same name overwrites the parameter's value.
void TCustomADODataSet::bindParameters(QSqlQuery& q, const QStringList& names)
{
    TCustomADODataSet* master = m_paramSource ? m_paramSource->DataSet() : nullptr;
    for (int i = 0; i < names.size(); ++i) {
        TParameter* p = m_parameters.FindParam(names[i]);
        if (!p) {
            p = &m_parameters.AddParameter();
            p->Name = names[i];
        }
        if (master) {
            if (TField* mf = master->FindField(names[i])) {
                // A closed master gives NULL, not the value left from the previous binding, so the
                // detail cannot show rows of an earlier master record.
                p->Value = master->Active() && m_masterLinkRecord >= 0 ? mf->Value() : QVariant();
                if (p->DataType == ftUnknown)
                    p->DataType = mf->DataType();
            }
        }
        q.bindValue(i, m_connection->bindValue(p->Value, p->DataType));
    }
}

// Fills m_fieldDefs from the prepared statement. Qt's record does not carry SQLite's declared
// types or source columns, so for SQLite they are read through the sqlite3 handle. The base table
// and column collected here are what writeTarget later uses to decide where an edit is written.
void TCustomADODataSet::describeColumns(QSqlQuery& q)
{
    m_fieldDefs.Clear();
    m_pendingKinds.clear();
    const QSqlRecord rec = q.record();
    const TDBEngine engine = m_connection->Engine();
    sqlite3_stmt* stmt = nullptr;
    sqlite3* db = nullptr;
    if (engine == TDBEngine::SQLite && q.result()) {
        const QVariant h = q.result()->handle();
        // The handle is a bare pointer inside a variant, so its type name is checked before the
        // cast. If it differs, the columns count as undeclared and take their types from the first
        // row.
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(h.data());
        db = TADOConnection::SQLiteHandle(m_connection->Database());
    }
    for (int i = 0; i < rec.count(); ++i) {
        TFieldDef d;
        d.Name = rec.fieldName(i);
        d.FieldNo = i + 1;
        const QSqlField f = rec.field(i);
        if (engine == TDBEngine::SQLite) {
            const char* decl = stmt ? sqlite3_column_decltype(stmt, i) : nullptr;
            const char* table = stmt ? sqlite3_column_table_name(stmt, i) : nullptr;
            const char* column = stmt ? sqlite3_column_origin_name(stmt, i) : nullptr;
            if (table && column) {
                d.BaseTable = QString::fromUtf8(table);
                d.BaseColumn = QString::fromUtf8(column);
                const char *declType = nullptr, *coll = nullptr;
                int notNull = 0, pk = 0, autoinc = 0;
                if (sqlite3_table_column_metadata(db, sqlite3_column_database_name(stmt, i), table, column, &declType,
                                                  &coll, &notNull, &pk, &autoinc) == SQLITE_OK)
                    d.AutoIncrement = autoinc != 0;
            }
            if (decl && *decl) {
                d.DataType = typeFromDeclared(QString::fromUtf8(decl), d.Size, d.Precision);
                // An integer column marked AUTOINCREMENT becomes ftAutoInc, which lets writeRow
                // accept it empty on insert.
                if (d.AutoIncrement && IsIntegerType(d.DataType))
                    d.DataType = ftAutoInc;
            } else {
                // An expression such as COUNT(*) has no declared type. Its index is remembered,
                // and resolvePendingKinds settles the type from the first row's value.
                d.DataType = ftUnknown;
                m_pendingKinds << i;
            }
        } else if (engine == TDBEngine::Firebird) {
            d.DataType = typeFromFirebird(f, d.Size, d.Precision);
            if (d.DataType == ftUnknown)
                d.DataType = typeFromMeta(f.metaType().id());
            d.BaseTable = f.tableName();
            if (!d.BaseTable.isEmpty())
                d.BaseColumn = d.Name;
            d.Required = f.requiredStatus() == QSqlField::Required;
        } else {
            d.DataType = typeFromMeta(f.metaType().id());
            d.Size = qMax(0, f.length());
            d.Precision = qMax(0, f.precision());
            d.BaseTable = f.tableName();
            if (!d.BaseTable.isEmpty())
                d.BaseColumn = d.Name;
        }
        m_fieldDefs.Add(d);
    }
}

// The type of an undeclared column follows its first value: a 64-bit integer gives ftLargeint.
// With no row, or NULL in the first one, it becomes a string of size 255. Fields already created
// are corrected too, except declared ones, which keep the type they were given.
void TCustomADODataSet::resolvePendingKinds(const QVector<QVariant>& firstRow)
{
    for (int i : m_pendingKinds) {
        TFieldDef& d = m_fieldDefs.at(i);
        const QVariant v = i < firstRow.size() ? firstRow[i] : QVariant();
        d.DataType = v.isNull() ? ftWideString : typeFromMeta(v.typeId());
        if (d.DataType == ftWideString)
            d.Size = 255;
        for (TField* f : m_fields.m_items)
            if (f->m_column == i && !f->m_persistent) {
                f->m_dataType = d.DataType;
                f->Size = d.Size;
            }
    }
    m_pendingKinds.clear();
}

// Runs the select and fills the rows; Open and Requery share it, and both must clean up when it
// throws. The order is fixed: columns are described while the statement is alive, fields are bound
// to them, and just then are rows read, since widening, sorting and filtering all work through the
// fields.
void TCustomADODataSet::doOpen()
{
    const QString sql = selectStatement();
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(_(QStringLiteral("%1: Chybí příkaz SQL")).arg(Name.isEmpty() ? ClassName() : Name));
    endStatement();
    QSqlDatabase db = m_connection->Database();
    std::unique_ptr<QSqlQuery> q;
    bool ok;
    // A client-side read runs a statement kept from before: the same few
    // reads run for every employment, day or row a procedure walks.
    const bool kept = bindsParameters() && CursorType == ctOpenForwardOnly && CursorLocation == clUseClient;
    if (kept) {
        // The lease brings the parameter names along, so the SQL is not parsed here, and its
        // generation later tells releaseStream that the statement has to be given back.
        q = m_connection->takeStatement(sql, m_streamLease);
        bindParameters(*q, m_streamLease.names);
        ok = q->exec();
    } else if (bindsParameters()) {
        StatementCache::NoteStatement();
        q = std::make_unique<QSqlQuery>(db);
        // Has to be set before the statement runs. Qt then does not keep fetched rows for moving
        // back, which would double the copy held in m_rows.
        q->setForwardOnly(true);
        const TParsedSQL parsed = ParseSQLParameters(sql);
        StatementCache::NotePrepared();
        ok = q->prepare(parsed.sql);
        if (ok) {
            bindParameters(*q, parsed.names);
            ok = q->exec();
        }
    } else {
        StatementCache::NoteStatement();
        q = std::make_unique<QSqlQuery>(db);
        q->setForwardOnly(true);
        ok = q->exec(sql);
    }
    // Covers a failed prepare as well as a failed execution, since ok holds the result of the last
    // step taken.
    if (!ok)
        RaiseSqlError(m_connection->Engine(), q->lastError(), sql);
    if (!q->isSelect())
        throw EDatabaseError(_(QStringLiteral("Příkaz nevrací žádné záznamy")));
    describeColumns(*q);
    createFields();
    // SQLite stores integers of up to 64 bits in a column whatever its declared type. The columns
    // that look narrower are listed here, so that widenIntegerFields can raise them when a large
    // value arrives. Declared fields are left out and keep their type.
    m_narrowIntegerColumns.clear();
    if (m_connection->Engine() == TDBEngine::SQLite)
        for (TField* f : m_fields.m_items)
            if (f->FieldKind() == fkData && f->m_column >= 0 && !f->m_persistent && IsIntegerType(f->DataType())
                && f->DataType() != ftLargeint)
                m_narrowIntegerColumns << f->m_column;
    m_generation = ++g_generation;
    ++m_rowsVersion;
    m_rows.clear();
    m_ids.clear();
    m_calcValid = false;
    m_editRow.clear();
    const int n = m_fieldDefs.Count();
    // A forward-only cursor keeps one row in m_rows, at position 0, and replaces it on each step.
    // It has no view, so filter, sort and master range do not apply to it, and this branch returns
    // before they are reached.
    if (CursorType == ctOpenForwardOnly) {
        m_streaming = true;
        m_stream = std::move(q);
        // Reports the open read to the connection. It is matched by readFinished in endStatement
        // or finishStatement, whichever ends the stream first.
        m_connection->readOpened(this);
        // A client-side cursor is the whole result in memory: it holds no
        // statement, so no read transaction, once it is open.
        if (CursorLocation == clUseClient)
            finishStatement();
        fetchNextStreamed();
        m_viewActive = false;
        m_pos = m_rows.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_rows.empty();
        return;
    }
    m_streaming = false;
    while (q->next()) {
        Row r;
        r.values.resize(n);
        for (int i = 0; i < n; ++i)
            r.values[i] = q->value(i);
        // Done for every row, because a single large value anywhere in the result is enough to
        // change the field's type.
        widenIntegerFields(r.values);
        m_rows.push_back(std::move(r));
        m_ids.push_back(m_nextId++);
        // A MaxRecords of 0 or less means no limit. The limit holds for this loaded form and not
        // for the streamed one.
        if (MaxRecords > 0 && int(m_rows.size()) >= MaxRecords)
            break;
    }
    // next() returns false for an error as well as at the end of the rows. Without this test a
    // read broken off half way would pass for a complete result.
    if (q->lastError().isValid())
        RaiseSqlError(m_connection->Engine(), q->lastError(), sql);
    q.reset(); // ends the engine's statement (and Firebird's read transaction)
    if (!m_pendingKinds.isEmpty())
        resolvePendingKinds(m_rows.empty() ? QVector<QVariant>() : m_rows.front().values);
    // Sorting comes before the view, because the view stores indexes into m_rows that a later sort
    // would make wrong.
    sortRows();
    rebuildView();
    m_pos = viewCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = viewCount() == 0;
}

// Sort takes precedence over IndexFieldNames; the latter allows no direction words and is always
// ascending. Rows with equal keys keep the order the engine gave them. An unknown field, or one
// without a column, raises an error even when there are too few rows to sort.
void TCustomADODataSet::sortRows()
{
    // "A;B" of the index fields, or "A DESC, B" of Sort
    struct Key {
        int column;
        const TField* field;
        bool descending;
    };
    QVector<Key> keys;
    const bool bySort = !Sort.trimmed().isEmpty();
    const QStringList items = bySort ? Sort.split(QLatin1Char(',')) : IndexFieldNames.split(QLatin1Char(';'));
    for (const QString& item : items) {
        QStringList words = item.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool desc = false;
        if (bySort && words.size() > 1) {
            // Only the last word can be a direction, and the rest is the field name, which may
            // contain spaces: "Start Date DESC" sorts by Start Date downwards.
            desc = words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            if (desc || words.last().compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0)
                words.removeLast();
        }
        TField* f = FindField(words.join(QLatin1Char(' ')));
        if (!f || f->FieldKind() != fkData || f->m_column < 0)
            throw EDatabaseError(_(QStringLiteral("%1: Pole '%2' nebylo nalezeno")).arg(Name.isEmpty() ? ClassName() : Name, words.join(QLatin1Char(' '))));
        keys.append({f->m_column, f, desc});
    }
    if (keys.isEmpty() || m_rows.size() < 2)
        return;
    std::vector<int> order(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Indexes are sorted instead of rows, so that m_rows and m_ids can afterwards be put into the
    // same order; a row must keep its id, or bookmarks would lead to another record.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const Key& k : keys) {
            const QVariant va = k.field->normalise(m_rows[size_t(a)].values[k.column]);
            const QVariant vb = k.field->normalise(m_rows[size_t(b)].values[k.column]);
            int c;
            // NULL counts as smaller than any value, so it comes first in ascending and last in
            // descending order.
            if (va.isNull() || vb.isNull())
                c = va.isNull() == vb.isNull() ? 0 : (va.isNull() ? -1 : 1);
            else
                c = TFilterExpression::CompareValues(va, vb);
            // A comparison result of -2 is treated as a tie, and the next key decides.
            if (c == -2)
                c = 0;
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<Row> rows;
    std::vector<quint32> ids;
    rows.reserve(m_rows.size());
    ids.reserve(m_ids.size());
    for (int i : order) {
        rows.push_back(std::move(m_rows[size_t(i)]));
        ids.push_back(m_ids[size_t(i)]);
    }
    m_rows.swap(rows);
    m_ids.swap(ids);
}

QVector<QVariant> TCustomADODataSet::streamedRow() const
{
    const int n = m_fieldDefs.Count();
    QVector<QVariant> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = m_stream->value(i);
    return values;
}

// A value outside the 32-bit range, such as 3000000000 against the limit of 2147483647, turns its
// column into ftLargeint before any field reads it. The column then leaves the list, and the index
// stays where it is because the next entry has moved into its place.
void TCustomADODataSet::widenIntegerFields(const QVector<QVariant>& values)
{
    for (int i = 0; i < m_narrowIntegerColumns.size();) {
        const int column = m_narrowIntegerColumns[i];
        const QVariant& v = values[column];
        if (v.typeId() == QMetaType::LongLong
            && (v.toLongLong() < std::numeric_limits<int>::min() || v.toLongLong() > std::numeric_limits<int>::max())) {
            m_fieldDefs.at(column).DataType = ftLargeint;
            for (TField* f : m_fields.m_items)
                if (f->m_column == column && f->FieldKind() == fkData)
                    f->m_dataType = ftLargeint;
            m_narrowIntegerColumns.removeAt(i);
            continue;
        }
        ++i;
    }
}

// Gives up the stream together with rows still waiting in m_streamRows. The connection is told
// only when a stream was really open, so a second call does no harm and the reports stay paired.
void TCustomADODataSet::endStatement()
{
    if (m_stream && m_connection)
        m_connection->readFinished(this);
    releaseStream();
    m_streamRows.clear();
    m_streamFailure.clear();
}

// Reads the rest of the result into m_streamRows and lets the statement go, while callers keep
// stepping through the rows as before. An error on the way is not thrown here: its message is
// kept, and fetchNextStreamed raises it once the rows read before it have been handed out. By then
// it is a plain EDatabaseError, which ErrorKindOf judges by its text.
void TCustomADODataSet::finishStatement()
{
    if (!m_stream)
        return;
    while (m_stream->next())
        m_streamRows.push_back(streamedRow());
    if (m_stream->lastError().isValid()) {
        try {
            RaiseSqlError(m_connection->Engine(), m_stream->lastError(), selectStatement());
        } catch (const Exception& e) {
            m_streamFailure = e.Message();
        }
    }
    m_connection->readFinished(this);
    releaseStream();
}

void TCustomADODataSet::releaseStream()
{
    // A non-zero generation marks a statement borrowed from the connection, which goes back for
    // reuse; any other is destroyed by the reset below. The lease is cleared in both cases, so a
    // statement is not returned twice.
    if (m_stream && m_connection && m_streamLease.generation != 0)
        m_connection->giveBackStatement(m_streamLease.sql, m_streamLease, std::move(m_stream));
    m_stream.reset();
    m_streamLease = TStatementLease();
}

// Puts the next row into the single buffer row: first from the rows already drained, then from the
// live statement. At the end it returns false and leaves the last row in the buffer, which is how
// Last comes to stand on it.
bool TCustomADODataSet::fetchNextStreamed()
{
    QVector<QVariant> values;
    if (!m_streamRows.empty()) {
        values = std::move(m_streamRows.front());
        m_streamRows.pop_front();
    } else if (m_stream && m_stream->next()) {
        values = streamedRow();
    } else {
        // The message and the error are copied first, because endStatement clears the one and
        // destroys the statement that holds the other.
        const QString failure = m_streamFailure;
        const QSqlError error = m_stream ? m_stream->lastError() : QSqlError();
        endStatement();
        if (error.isValid())
            RaiseSqlError(m_connection->Engine(), error, selectStatement());
        if (!failure.isEmpty())
            throw EDatabaseError(failure);
        return false;
    }
    if (m_rows.empty()) {
        m_rows.emplace_back();
        m_ids.push_back(0);
    }
    Row& r = m_rows.front();
    widenIntegerFields(values);
    r.values = std::move(values);
    m_ids.front() = m_nextId++;
    if (!m_pendingKinds.isEmpty())
        resolvePendingKinds(r.values);
    m_calcValid = false;
    return true;
}

void TCustomADODataSet::Close()
{
    if (!Active())
        return;
    // BeforeClose still sees the open data set with its rows. An edit in progress is dropped, not
    // posted, so a caller who wants it saved has to post first. Fields made from the result are
    // destroyed here, and listeners hear of the change when they are already gone.
    BeforeClose(*this);
    endStatement();
    m_streaming = false;
    m_rows.clear();
    m_ids.clear();
    m_view.clear();
    m_viewActive = false;
    m_editRow.clear();
    m_modified = false;
    m_calcValid = false;
    m_pos = -1;
    m_bof = m_eof = true;
    clearDynamicFields();
    m_fieldDefs.Clear();
    m_lastMasterValues.clear();
    m_state = dsInactive;
    stateChanged();
    dataChanged(nullptr);
    AfterClose(*this);
}

// ---------------------------------------------------------------- buffers

const QVector<QVariant>* TCustomADODataSet::activeRow() const
{
    // The order of these tests decides which row all fields read. A row being scanned comes first,
    // then the edit buffer, including while calculated fields are worked out during an edit, and
    // last the row at the current position. A null result means there is no row, and fields then
    // read as NULL.
    if (m_overrideRow)
        return m_overrideRow;
    if (m_state == dsEdit || m_state == dsInsert || (m_state == dsCalcFields && !m_editRow.isEmpty()))
        return &m_editRow;
    if (m_pos < 0 || m_pos >= viewCount())
        return nullptr;
    return &m_rows[size_t(rowAt(m_pos))].values;
}

QVariant TCustomADODataSet::rawValue(const TField& f) const
{
    const QVector<QVariant>* row = activeRow();
    if (!row || f.m_column < 0 || f.m_column >= row->size())
        return QVariant();
    return row->at(f.m_column);
}

QVariant TCustomADODataSet::fieldValue(const TField& f) const
{
    switch (f.FieldKind()) {
    case fkData:
        return f.normalise(rawValue(f));
    case fkCalculated:
    case fkInternalCalc:
        return calcValue(f);
    case fkLookup:
        return lookupValue(f);
    default:
        return QVariant();
    }
}

void TCustomADODataSet::ensureCalc() const
{
    // Calculated values belong to the current row, so they are not worked out while another row is
    // being scanned. In a filter or a search calculated fields therefore read as NULL.
    if (m_calcValid || m_overrideRow)
        return;
    auto* self = const_cast<TCustomADODataSet*>(this);
    self->m_calcValues.fill(QVariant(), m_calcSlots);
    if (m_calcSlots == 0 || !activeRow()) {
        m_calcValid = true;
        return;
    }
    const TDataSetState prev = m_state;
    // In this state calculated fields can be set, while setFieldValue refuses data fields, so an
    // OnCalcFields handler cannot change the row it is reading. The earlier state comes back even
    // when the handler throws.
    self->m_state = dsCalcFields;
    m_calcValid = true; // reading other calculated fields inside the handler must not recurse
    try {
        self->OnCalcFields(*self);
    } catch (...) {
        self->m_state = prev;
        throw;
    }
    self->m_state = prev;
}

QVariant TCustomADODataSet::calcValue(const TField& f) const
{
    if (m_overrideRow)
        return QVariant();
    if (m_state != dsCalcFields)
        ensureCalc();
    if (f.m_slot < 0 || f.m_slot >= m_calcValues.size())
        return QVariant();
    return m_calcValues[f.m_slot];
}

QVariant TCustomADODataSet::lookupValue(const TField& f) const
{
    TCustomADODataSet* ds = f.LookupDataSet;
    if (!ds || !ds->Active() || !activeRow())
        return QVariant();
    // Key values are read from this data set's row and searched for in the other one. One missing
    // key value is enough for a NULL result without a search. A single key is passed as it is and
    // several as a list, the form Lookup expects.
    const QStringList keys = splitNames(f.KeyFields);
    if (keys.isEmpty())
        return QVariant();
    QVariantList values;
    for (const QString& k : keys) {
        const QVariant v = FieldByName(k).Value();
        if (v.isNull())
            return QVariant();
        values << v;
    }
    return ds->Lookup(f.LookupKeyFields, values.size() == 1 ? values[0] : QVariant(values), f.LookupResultField);
}

void TCustomADODataSet::setFieldValue(TField& f, const QVariant& v)
{
    if (f.Calculated()) {
        // Outside the handler the pending calculation is run first. Otherwise the next read would
        // run it and overwrite the value stored here.
        if (m_state != dsCalcFields)
            ensureCalc();
        if (f.m_slot >= 0 && f.m_slot < m_calcValues.size())
            m_calcValues[f.m_slot] = v;
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(_(kNotEditing));
    if (f.ReadOnly)
        throw EDatabaseError(_(QStringLiteral("Pole '%1' nelze měnit")).arg(f.DisplayName()));
    if (f.Lookup()) {
        // Choosing a shown value picks the key of the look-up row that has it.
        TCustomADODataSet* ds = f.LookupDataSet;
        const QStringList keys = splitNames(f.KeyFields);
        const QStringList lookupKeys = splitNames(f.LookupKeyFields);
        if (!ds || keys.size() != lookupKeys.size())
            throw EDatabaseError(_(QStringLiteral("Pole '%1' nelze měnit")).arg(f.DisplayName()));
        // Clearing a look-up field clears the key fields behind it, as the look-up field itself
        // stores nothing.
        if (v.isNull()) {
            for (const QString& k : keys)
                FieldByName(k).Clear();
            return;
        }
        // The search runs backwards, from the shown value to the key. One key field gives a bare
        // value and several give a list, so the next line brings both to a list before they are
        // assigned in order.
        const QVariant key = ds->Lookup(f.LookupResultField, v, f.LookupKeyFields);
        if (key.isNull())
            throw EDatabaseError(_(QStringLiteral("Hodnota '%1' není v seznamu hodnot pole '%2'"))
                                     .arg(v.toString(), f.DisplayName()));
        const QVariantList kv = keys.size() == 1 ? QVariantList{key} : key.toList();
        for (int i = 0; i < keys.size(); ++i)
            FieldByName(keys[i]).setValue(kv.value(i));
        dataChanged(&f);
        return;
    }
    if (f.m_column < 0 || f.m_column >= m_editRow.size())
        return;
    const QVariant old = m_editRow[f.m_column];
    // The new value is already in the buffer when OnValidate runs, so the handler reads it through
    // the field itself. If the handler throws, the old value returns, and neither the modified
    // flag nor the listeners are touched.
    m_editRow[f.m_column] = v;
    try {
        f.OnValidate(f);
    } catch (...) {
        m_editRow[f.m_column] = old;
        throw;
    }
    // Records that the caller set this column. On insert a column set to NULL is then written as
    // NULL, while an untouched one is left to the database default.
    if (m_state == dsInsert && f.m_column < m_editAssigned.size())
        m_editAssigned[f.m_column] = true;
    m_modified = true;
    if (AutoCalcFields)
        m_calcValid = false;
    f.OnChange(f);
    dataChanged(&f);
}

QVariant TCustomADODataSet::oldFieldValue(const TField& f) const
{
    if (f.FieldKind() != fkData)
        return f.Value();
    // A new row has no old values. During an edit they come from m_rows, which keeps the row as it
    // was read until the write succeeds; in other states old and current values are the same.
    if (m_state == dsInsert)
        return QVariant();
    if (m_state == dsEdit && m_editRowIndex >= 0 && size_t(m_editRowIndex) < m_rows.size() && f.m_column >= 0)
        return f.normalise(m_rows[size_t(m_editRowIndex)].values.value(f.m_column));
    return f.Value();
}

// ---------------------------------------------------------------- view, filter and range

int TCustomADODataSet::viewCount() const
{
    // Positions count visible rows, while m_rows is indexed by stored rows; rowAt translates
    // between them. With the view {0, 3, 7} there are three records, and position 1 is stored row
    // 3. Without a view both numbers are the same.
    return m_viewActive ? int(m_view.size()) : int(m_rows.size());
}

int TCustomADODataSet::rowAt(int pos) const
{
    return m_viewActive ? m_view[size_t(pos)] : pos;
}

void TCustomADODataSet::setFilter(const QString& filter)
{
    // Parsed and checked before anything is stored, so a faulty filter raises an error and leaves
    // the previous one in force. Field names can be checked only while the data set is open.
    std::unique_ptr<TFilterExpression> parsed;
    if (!filter.trimmed().isEmpty())
        parsed = TFilterExpression::Parse(filter);
    if (parsed && Active())
        for (const QString& name : parsed->FieldNames())
            if (!FindField(name))
                throw EFilterError(_(QStringLiteral("Chybný filtr \"%1\": pole '%2' nebylo nalezeno")).arg(filter, name));
    m_filterText = filter;
    m_filter = std::move(parsed);
    if (Active() && m_filtered) {
        CheckBrowseMode();
        rebuildView();
        m_pos = viewCount() > 0 ? 0 : -1;
        m_bof = true;
        m_eof = viewCount() == 0;
        m_calcValid = false;
        dataChanged(nullptr);
    }
}

void TCustomADODataSet::setFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    if (Active()) {
        // A started edit is posted or cancelled before the view changes under it, and the position
        // then goes to the first visible row.
        CheckBrowseMode();
        rebuildView();
        m_pos = viewCount() > 0 ? 0 : -1;
        m_bof = true;
        m_eof = viewCount() == 0;
        m_calcValid = false;
        dataChanged(nullptr);
    }
}

bool TCustomADODataSet::rowPasses(int rowIndex)
{
    const QVector<QVariant>* row = &m_rows[size_t(rowIndex)].values;
    const QVector<QVariant>* saved = m_overrideRow;
    // All fields now read the tested row in place of the current one, so the filter can use
    // ordinary field access. The guard puts the earlier row back on every return and on an
    // exception; a forgotten pointer would leave the fields reading the wrong record.
    m_overrideRow = row;
    struct Restore {
        TCustomADODataSet* ds;
        const QVector<QVariant>* saved;
        ~Restore() { ds->m_overrideRow = saved; }
    } restore{this, saved};
    TCustomADODataSet* master = m_masterSource ? m_masterSource->DataSet() : nullptr;
    const QStringList masterFields = splitNames(MasterFields);
    if (master && !masterFields.isEmpty()) {
        QStringList detailFields = splitNames(IndexFieldNames);
        // The detail fields are the index fields when both lists have the same length. Otherwise
        // the detail is expected to have fields with the same names as the master's.
        if (detailFields.size() != masterFields.size())
            detailFields = masterFields;
        for (int i = 0; i < masterFields.size(); ++i) {
            // A master that is closed, empty or just inserting a record has no detail rows.
            if (!master->Active() || master->IsEmpty() || master->State() == dsInsert)
                return false;
            const QVariant mv = master->FieldByName(masterFields[i]).Value();
            const QVariant dv = FieldByName(detailFields[i]).Value();
            // NULL on either side does not match, not even another NULL, just as in an SQL join.
            if (mv.isNull() || dv.isNull() || TFilterExpression::CompareValues(mv, dv) != 0)
                return false;
        }
    }
    if (m_filtered) {
        if (m_filter) {
            const QStringList& names = m_filter->FieldNames();
            const bool pass = m_filter->Evaluate([&](int i) { return FieldByName(names[i]).Value(); });
            if (!pass)
                return false;
        }
        if (OnFilterRecord) {
            // A handler that leaves the flag alone lets the row through. It is called only for
            // rows that have already passed the master range and the filter text.
            bool accept = true;
            const TDataSetState prev = m_state;
            m_state = dsFilter;
            try {
                OnFilterRecord(*this, accept);
            } catch (...) {
                m_state = prev;
                throw;
            }
            m_state = prev;
            if (!accept)
                return false;
        }
    }
    return true;
}

void TCustomADODataSet::rebuildView()
{
    // Raised even when no view results, because removing a filter changes the positions too and
    // the look-up index must be built anew.
    ++m_rowsVersion;
    const bool range = m_masterSource && m_masterSource->DataSet() && !splitNames(MasterFields).isEmpty();
    const bool filter = m_filtered && (m_filter || OnFilterRecord);
    m_view.clear();
    // The view is used only when something restricts the rows; otherwise positions index m_rows
    // directly and no list is kept. Row indexes are added in ascending order, so the view keeps
    // the sorting of m_rows.
    m_viewActive = !m_streaming && (range || filter);
    if (!m_viewActive)
        return;
    m_view.reserve(m_rows.size());
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (rowPasses(i))
            m_view.push_back(i);
}

// ---------------------------------------------------------------- navigation

bool TCustomADODataSet::IsEmpty() const
{
    if (!Active())
        return true;
    // A row being inserted counts as a record although it is not among the stored rows yet.
    if (m_state == dsInsert)
        return false;
    return viewCount() == 0;
}

int TCustomADODataSet::RecordCount() const
{
    checkActive();
    // The number of streamed rows is unknown until they have all been read, which -1 stands for.
    if (m_streaming)
        return -1;
    return viewCount();
}

int TCustomADODataSet::RecNo() const
{
    if (!Active() || m_pos < 0)
        return 0;
    if (m_streaming)
        return int(m_ids.empty() ? 0 : m_ids.front());
    if (m_state == dsInsert)
        return m_insertAppend ? viewCount() + 1 : m_pos + 1;
    return m_pos + 1;
}

void TCustomADODataSet::afterMove()
{
    m_calcValid = false;
    dataChanged(nullptr);
}

void TCustomADODataSet::moveTo(int pos, bool fireScroll)
{
    // Settles a pending edit first, which may throw and then leaves the position unchanged. Both
    // end flags are cleared, because the callers pass a position of an existing row.
    CheckBrowseMode();
    if (fireScroll)
        BeforeScroll(*this);
    m_pos = pos;
    m_bof = false;
    m_eof = false;
    afterMove();
    if (fireScroll)
        AfterScroll(*this);
}

void TCustomADODataSet::setRecNo(int recNo)
{
    checkActive();
    if (m_streaming)
        throw EDatabaseError(_(kUnidirectional));
    if (recNo < 1 || recNo > viewCount())
        return;
    moveTo(recNo - 1, true);
}

void TCustomADODataSet::First()
{
    checkActive();
    CheckBrowseMode();
    if (m_streaming) {
        if (RecNo() > 1 || (m_rows.empty() && !m_eof))
            throw EDatabaseError(_(kUnidirectional));
        m_bof = true;
        return;
    }
    BeforeScroll(*this);
    m_pos = viewCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = viewCount() == 0;
    afterMove();
    AfterScroll(*this);
}

void TCustomADODataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    BeforeScroll(*this);
    if (m_streaming) {
        // A stream has to be read through to reach its end; the last row fetched stays in the
        // buffer row.
        while (fetchNextStreamed()) {
        }
    } else {
        m_pos = viewCount() - 1;
    }
    m_eof = true;
    m_bof = viewCount() == 0;
    afterMove();
    AfterScroll(*this);
}

// Returns the steps really made, negative when going back. On the fourth of five rows, MoveBy(3)
// moves once, finds the end, sets m_eof and returns 1, with the position staying on the fifth row.
// A loop that calls Next until the end therefore visits the last row before it stops.
int TCustomADODataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    int moved = 0;
    BeforeScroll(*this);
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = false;
        m_eof = false;
        if (distance > 0) {
            while (moved < distance) {
                if (m_streaming) {
                    if (!fetchNextStreamed()) {
                        m_eof = true;
                        break;
                    }
                    m_pos = 0;
                } else if (m_pos + 1 < viewCount()) {
                    ++m_pos;
                } else {
                    m_eof = true;
                    break;
                }
                ++moved;
            }
        } else {
            if (m_streaming)
                throw EDatabaseError(_(kUnidirectional));
            while (moved > distance) {
                if (m_pos > 0) {
                    --m_pos;
                } else {
                    m_bof = true;
                    break;
                }
                --moved;
            }
        }
        afterMove();
        AfterScroll(*this);
    }
    return moved;
}

void TCustomADODataSet::Next()
{
    MoveBy(1);
}

void TCustomADODataSet::Prior()
{
    MoveBy(-1);
}

// ---------------------------------------------------------------- bookmarks

QVector<TField*> TCustomADODataSet::bookmarkKeyFields() const
{
    // Bookmarks use the same key as writes. A result without one base table, or without its whole
    // primary key, has no such key; that is no error here, as the bookmark then relies on the
    // record number.
    try {
        return writeTarget().keyFields;
    } catch (const std::exception&) {
        return {};
    }
}

QVariantList TCustomADODataSet::keyOfRow(int rowIndex) const
{
    QVariantList key;
    const QVector<TField*> keys = bookmarkKeyFields();
    if (keys.isEmpty())
        return key;
    auto* self = const_cast<TCustomADODataSet*>(this);
    const QVector<QVariant>* saved = m_overrideRow;
    // The row is read through the fields, not from the raw values, so the key is normalised in the
    // same way as the values findRow compares it with.
    self->m_overrideRow = &m_rows[size_t(rowIndex)].values;
    for (TField* f : keys)
        key << f->Value();
    self->m_overrideRow = saved;
    return key;
}

TBookmark TCustomADODataSet::GetBookmark() const
{
    TBookmark bm;
    // A new row, a stream and an empty data set have nothing to return to, and give a null
    // bookmark.
    if (!Active() || m_state == dsInsert || m_pos < 0 || m_pos >= viewCount() || m_streaming)
        return bm;
    const int idx = rowAt(m_pos);
    bm.generation = m_generation;
    bm.rowId = m_ids[size_t(idx)];
    bm.recNo = m_pos + 1;
    bm.key = keyOfRow(idx);
    return bm;
}

namespace {
int findBookmark(const TBookmark& bm, quint64 generation, const std::vector<quint32>& ids,
                 const std::function<int(int)>& rowAt, int count,
                 const std::function<int(const QVariantList&)>& findKey)
{
    // Within one read the row id decides. The remembered record number is tried first, as it is
    // usually still right, and then all visible rows are searched; a deleted or filtered row gives
    // -1 and not its neighbour. After another read the ids mean nothing, so the key is searched
    // for, and the record number serves only when the bookmark has no key.
    if (bm.generation == generation) {
        if (bm.recNo >= 1 && bm.recNo <= count && ids[size_t(rowAt(bm.recNo - 1))] == bm.rowId)
            return bm.recNo - 1;
        for (int p = 0; p < count; ++p)
            if (ids[size_t(rowAt(p))] == bm.rowId)
                return p;
        return -1;
    }
    if (!bm.key.isEmpty())
        return findKey(bm.key);
    return bm.recNo >= 1 && bm.recNo <= count ? bm.recNo - 1 : -1;
}
} // namespace

bool TCustomADODataSet::BookmarkValid(const TBookmark& bm) const
{
    if (bm.isNull() || !Active() || m_streaming)
        return false;
    // A bookmark whose key has a different number of values than the present key cannot be
    // compared, and counts as not found.
    const QVector<TField*> keys = bookmarkKeyFields();
    return findBookmark(
               bm, m_generation, m_ids, [this](int p) { return rowAt(p); }, viewCount(),
               [&](const QVariantList& key) { return keys.size() == key.size() ? findRow(keys, key, 0) : -1; }) >= 0;
}

int TCustomADODataSet::BookmarkRecNo(const TBookmark& bm) const
{
    if (bm.isNull() || !Active() || m_streaming)
        return 0;
    const QVector<TField*> keys = bookmarkKeyFields();
    return findBookmark(
               bm, m_generation, m_ids, [this](int p) { return rowAt(p); }, viewCount(),
               [&](const QVariantList& key) { return keys.size() == key.size() ? findRow(keys, key, 0) : -1; })
        + 1;
}

void TCustomADODataSet::GotoBookmark(const TBookmark& bm)
{
    checkActive();
    const QVector<TField*> keys = bookmarkKeyFields();
    const int pos = bm.isNull() || m_streaming
                        ? -1
                        : findBookmark(
                              bm, m_generation, m_ids, [this](int p) { return rowAt(p); }, viewCount(),
                              [&](const QVariantList& key) { return keys.size() == key.size() ? findRow(keys, key, 0) : -1; });
    // Raised before moveTo, so a failed jump changes neither the position nor a pending edit.
    if (pos < 0)
        throw EDatabaseError(_(QStringLiteral("Záznam nebyl nalezen")));
    moveTo(pos, true);
}

// ---------------------------------------------------------------- locate and look-up

QVector<TField*> TCustomADODataSet::fieldList(const QString& names) const
{
    QVector<TField*> out;
    for (const QString& n : splitNames(names))
        out << &FieldByName(n);
    return out;
}

bool TCustomADODataSet::rowMatches(int rowIndex, const QVector<TField*>& keys, const QVariantList& values,
                                   TLocateOptions o) const
{
    // The fields must already read the tested row, so the caller has to set m_overrideRow first,
    // as findRow does. All keys have to match, and NULL matches only NULL.
    for (int i = 0; i < keys.size(); ++i) {
        TField* f = keys[i];
        const QVariant v = f->Value();
        const QVariant& want = values[i];
        if (want.isNull() || v.isNull()) {
            if (want.isNull() != v.isNull())
                return false;
            continue;
        }
        if (IsStringType(f->DataType()) || IsTextBlobType(f->DataType()) || want.typeId() == QMetaType::QString) {
            // A text wanted in a field that is not text is first compared by value and then by its
            // written form, so the partial and case options work for numbers too.
            if (!IsStringType(f->DataType()) && !IsTextBlobType(f->DataType()) &&
                TFilterExpression::CompareValues(v, want) == 0)
                continue;
            const QString s = v.toString(), w = want.toString();
            const Qt::CaseSensitivity cs = (o & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // With loPartialKey the field has to begin with the wanted text, so "Pra" finds
            // "Praha".
            const bool ok = (o & loPartialKey) ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
            if (!ok)
                return false;
            continue;
        }
        if (TFilterExpression::CompareValues(v, want) != 0)
            return false;
    }
    return true;
}

int TCustomADODataSet::findRow(const QVector<TField*>& keys, const QVariantList& values, TLocateOptions o) const
{
    // Returns a position in the view, not an index into m_rows, and so finds visible rows only.
    // The first match in the present order wins. The earlier override row is put back on both ways
    // out, which matters when a search runs inside a filter or another search.
    auto* self = const_cast<TCustomADODataSet*>(this);
    const QVector<QVariant>* saved = m_overrideRow;
    int found = -1;
    try {
        for (int p = 0; p < viewCount(); ++p) {
            self->m_overrideRow = &m_rows[size_t(rowAt(p))].values;
            if (rowMatches(rowAt(p), keys, values, o)) {
                found = p;
                break;
            }
        }
    } catch (...) {
        self->m_overrideRow = saved;
        throw;
    }
    self->m_overrideRow = saved;
    return found;
}

bool TCustomADODataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    if (m_streaming)
        throw EDatabaseError(_(kUnidirectional));
    const QVector<TField*> keys = fieldList(keyFields);
    // A single key may be given as a bare value or as a list of one; several keys need a list of
    // the same length, otherwise the call raises an error.
    QVariantList values = keys.size() > 1 || keyValues.typeId() == QMetaType::QVariantList ? keyValues.toList()
                                                                                             : QVariantList{keyValues};
    if (values.size() != keys.size())
        throw EDatabaseError(_(QStringLiteral("Hledání záznamu: %1 klíčových polí, ale %2 hodnot")).arg(keys.size()).arg(values.size()));
    // A number given for a date-time key is that date-time.
    for (int i = 0; i < keys.size(); ++i) {
        const int t = values[i].typeId();
        if (keys[i]->DataType() == ftDateTime && (t == QMetaType::Double || t == QMetaType::Float))
            values[i] = QDateTimeFromDateTime(values[i].toDouble());
    }
    const int pos = findRow(keys, values, options);
    // When nothing is found the position stays and no scroll event fires, though a pending edit
    // has already been settled above.
    if (pos < 0)
        return false;
    moveTo(pos, true);
    return true;
}

QVariant TCustomADODataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    // Unlike Locate, this moves nothing, fires no events and leaves a pending edit alone, so it
    // can be used while another data set works out its fields. A closed data set or a wrong number
    // of values gives NULL instead of an error.
    if (!Active() || m_streaming)
        return QVariant();
    const QVector<TField*> keys = fieldList(keyFields);
    QVariantList values = keys.size() > 1 || keyValues.typeId() == QMetaType::QVariantList ? keyValues.toList()
                                                                                             : QVariantList{keyValues};
    if (values.size() != keys.size())
        return QVariant();
    // One key goes through the hash index, several keys through a scan of the visible rows.
    const int pos = keys.size() == 1 ? lookupPosition(keys[0], values[0]) : findRow(keys, values, 0);
    if (pos < 0)
        return QVariant();
    const QVector<TField*> results = fieldList(resultFields);
    const QVector<QVariant>* saved = m_overrideRow;
    // The found row is laid over the current one just while the result fields are read. One result
    // field gives its bare value and several give a list.
    m_overrideRow = &m_rows[size_t(rowAt(pos))].values;
    QVariantList out;
    for (TField* f : results)
        out << f->Value();
    m_overrideRow = saved;
    return out.size() == 1 ? out[0] : QVariant(out);
}

namespace {
// Equal keys give equal texts: numbers by value, dates by millisecond.
QString lookupKeyText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return QLatin1Char('s') + v.toString();
    case QMetaType::QDateTime:
        return QLatin1Char('d') + QString::number(v.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QByteArray:
        return QLatin1Char('b') + QString::fromLatin1(v.toByteArray().toHex());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // A whole number gets the same text as an integer, so 5.0 and 5 both become n5 and find
        // each other. The bound keeps the conversion within 64 bits. Other values are written with
        // 17 digits, enough to tell any two doubles apart.
        if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return QLatin1Char('n') + QString::number(qint64(d));
        return QLatin1Char('n') + QString::number(d, 'g', 17);
    }
    default:
        return QLatin1Char('n') + QString::number(v.toLongLong());
    }
}
} // namespace

int TCustomADODataSet::lookupPosition(TField* key, const QVariant& value) const
{
    // The index holds neither NULL keys nor calculated and look-up fields, so these go through the
    // scan.
    if (value.isNull() || key->FieldKind() != fkData)
        return findRow({key}, {value}, 0);
    LookupIndex& ix = m_lookupIndex;
    // There is one index per data set, for one field, valid for one m_rowsVersion. It is built on
    // first use and again after a change of rows, view or key field; repeated look-ups by the same
    // key cost one hash access each.
    if (ix.field != key || ix.version != m_rowsVersion) {
        ix.field = key;
        ix.version = m_rowsVersion;
        ix.positions.clear();
        ix.positions.reserve(viewCount());
        // Walked from the end, because a later insert replaces an earlier one: the entry that
        // remains is the lowest position, the same row a scan would find.
        for (int p = viewCount() - 1; p >= 0; --p) {
            const QVariant v = key->normalise(m_rows[size_t(rowAt(p))].values.value(key->m_column));
            if (!v.isNull())
                ix.positions.insert(lookupKeyText(v), p); // the first row of a key wins
        }
    }
    // The wanted value is normalised like the stored ones; otherwise equal keys could give
    // different texts and miss each other.
    const QVariant wanted = key->normalise(value);
    if (wanted.isNull())
        return -1;
    return ix.positions.value(lookupKeyText(wanted), -1);
}

// ---------------------------------------------------------------- controls and data sources

void TCustomADODataSet::DisableControls()
{
    // Calls nest: listeners hear nothing until EnableControls has been called as many times.
    ++m_disableCount;
}

void TCustomADODataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    // Everything that happened meanwhile is reported once, the state change before the data
    // change. A surplus EnableControls was already ignored above, so the count does not go below
    // zero.
    if (--m_disableCount == 0) {
        if (m_stateChangedWhileDisabled) {
            m_stateChangedWhileDisabled = false;
            stateChanged();
        }
        if (m_changedWhileDisabled) {
            m_changedWhileDisabled = false;
            dataChanged(nullptr);
        }
    }
}

void TCustomADODataSet::addDataSource(TDataSource* s)
{
    if (!m_sources.contains(s))
        m_sources.append(s);
}

void TCustomADODataSet::removeDataSource(TDataSource* s)
{
    m_sources.removeAll(s);
}

// A null field means that the whole record or the position may have changed, a field means that
// just its value did. Detail data sets react to the null form alone.
void TCustomADODataSet::dataChanged(TField* field)
{
    if (m_disableCount > 0) {
        m_changedWhileDisabled = true;
        return;
    }
    OnDataChange(*this, field);
    for (TDataSource* s : QVector<TDataSource*>(m_sources))
        if (s->Enabled && m_sources.contains(s))
            s->OnDataChange(*s, field);
}

void TCustomADODataSet::stateChanged()
{
    if (m_disableCount > 0) {
        m_stateChangedWhileDisabled = true;
        return;
    }
    OnStateChange(*this);
    for (TDataSource* s : QVector<TDataSource*>(m_sources))
        if (s->Enabled && m_sources.contains(s))
            s->OnStateChange(*s);
}

void TCustomADODataSet::setState(TDataSetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    stateChanged();
}

void TCustomADODataSet::setMasterSource(TDataSource* source)
{
    if (m_masterSource == source)
        return;
    if (m_masterSource && m_masterHandler >= 0)
        m_masterSource->OnDataChange.remove(m_masterHandler);
    // A source that also serves as the parameter source still needs this data set in its list, so
    // that its destructor can report to it.
    if (m_masterSource && m_masterSource != m_paramSource)
        m_masterSource->m_details.removeAll(this);
    m_masterHandler = -1;
    m_masterSource = source;
    if (m_masterSource && !m_masterSource->m_details.contains(this))
        m_masterSource->m_details.append(this);
    // Changes of a single master field are ignored; the detail follows when the master moves or
    // posts, which arrives with a null field.
    if (m_masterSource)
        m_masterHandler = m_masterSource->OnDataChange.add([this](TDataSource&, TField* f) {
            if (!f)
                masterChanged();
        });
    m_lastMasterValues.clear();
    if (Active()) {
        rebuildView();
        m_pos = viewCount() > 0 ? 0 : -1;
        m_bof = true;
        m_eof = viewCount() == 0;
        afterMove();
    }
}

void TCustomADODataSet::setParameterSource(TDataSource* source)
{
    if (m_paramSource == source)
        return;
    if (m_paramSource && m_masterHandler >= 0 && !m_masterSource)
        m_paramSource->OnDataChange.remove(m_masterHandler);
    if (m_paramSource && m_paramSource != m_masterSource)
        m_paramSource->m_details.removeAll(this);
    if (m_masterSource == nullptr)
        m_masterHandler = -1;
    m_paramSource = source;
    if (m_paramSource && !m_paramSource->m_details.contains(this))
        m_paramSource->m_details.append(this);
    // The parameter source is listened to only without a master source, because masterChanged
    // handles the master link first and then returns.
    if (m_paramSource && !m_masterSource)
        m_masterHandler = m_paramSource->OnDataChange.add([this](TDataSource&, TField* f) {
            if (!f)
                masterChanged();
        });
    // Forgetting the last values makes the next master event count as a change.
    m_lastMasterValues.clear();
}

void TCustomADODataSet::sourceDestroyed(TDataSource* s)
{
    // The source goes first: forget it without touching it again.
    if (m_masterSource == s) {
        m_masterSource = nullptr;
        m_masterHandler = -1;
    }
    if (m_paramSource == s) {
        m_paramSource = nullptr;
        if (!m_masterSource)
            m_masterHandler = -1;
    }
    s->m_details.removeAll(this);
}

void TCustomADODataSet::masterChanged()
{
    // Closing, opening and scrolling below run handlers that may bring another master event, which
    // the flag stops. A negative m_masterLinkRecord switches the following off.
    if (!Active() || m_inMasterChange || m_masterLinkRecord < 0)
        return;
    m_inMasterChange = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_inMasterChange};
    if (m_masterSource) {
        TCustomADODataSet* master = m_masterSource->DataSet();
        QVariantList now;
        if (master && master->Active() && !master->IsEmpty())
            for (const QString& n : splitNames(MasterFields))
                now << master->FieldByName(n).Value();
        // Many master events do not change the linked values, and then the detail keeps its
        // position. An empty list, from a closed or empty master, is not taken as unchanged, so
        // the view is rebuilt each time.
        if (!m_lastMasterValues.isEmpty() && now == m_lastMasterValues)
            return;
        m_lastMasterValues = now;
        CheckBrowseMode();
        BeforeScroll(*this);
        rebuildView();
        m_pos = viewCount() > 0 ? 0 : -1;
        m_bof = true;
        m_eof = viewCount() == 0;
        afterMove();
        AfterScroll(*this);
        return;
    }
    if (m_paramSource) {
        TCustomADODataSet* master = m_paramSource->DataSet();
        QVariantList now;
        // The statement's parameter names decide which master fields matter. If one of their
        // values differs, the query is run again with a full Close and Open, since other
        // parameters mean other rows.
        const TParsedSQL parsed = ParseSQLParameters(selectStatement());
        for (const QString& n : parsed.names) {
            TField* f = master ? master->FindField(n) : nullptr;
            now << (f && master->Active() ? f->Value() : QVariant());
        }
        if (now == m_lastMasterValues)
            return;
        m_lastMasterValues = now;
        CheckBrowseMode();
        Close();
        Open();
        // Close has just cleared the remembered values; without setting them again, the next event
        // would reread the same rows.
        m_lastMasterValues = now;
    }
}

// ---------------------------------------------------------------- editing

bool TCustomADODataSet::CanModify() const
{
    // A stream has no stored rows to edit, and a read-only lock forbids it for every kind of data
    // set. A table has its own flag in addition.
    if (!Active() || m_streaming || LockType == ltReadOnly)
        return false;
    if (const auto* t = dynamic_cast<const TADOTable*>(this))
        return !t->ReadOnly;
    return true;
}

void TCustomADODataSet::CheckBrowseMode()
{
    checkActive();
    // Posts a changed row and drops an untouched one. When this returns, no edit is open; if Post
    // fails, its exception stops the caller's move or refresh and the edit stays open.
    if (m_state == dsEdit || m_state == dsInsert) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TCustomADODataSet::Edit()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // With no row to edit, the call starts a new one instead.
    if (viewCount() == 0) {
        Insert();
        return;
    }
    if (!CanModify())
        throw EDatabaseError(_(kReadOnly));
    BeforeEdit(*this);
    // The edit works on a copy. The stored row keeps the values read from the database, which
    // writeRow needs to find the changed columns and to address the row by its old key. The buffer
    // is ready before setState, because listeners read the fields at once.
    m_editRowIndex = rowAt(m_pos);
    m_editRow = m_rows[size_t(m_editRowIndex)].values;
    m_modified = false;
    m_calcValid = false;
    setState(dsEdit);
    AfterEdit(*this);
    dataChanged(nullptr);
}

QVariant DefaultExpressionValue(const QString& expression)
{
    // An empty expression or NULL gives an invalid value, which means no default. A quoted text
    // loses its quotes and has doubled ones reduced, so 'it''s' becomes it's. Then TRUE, FALSE,
    // integers and decimals are tried in turn, and whatever is left, such as CURRENT_DATE, comes
    // back as text.
    QString e = expression.trimmed();
    if (e.isEmpty() || e.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    if (e.size() >= 2 && (e.startsWith(QLatin1Char('\'')) || e.startsWith(QLatin1Char('"'))) && e.endsWith(e[0])) {
        const QChar q = e[0];
        return e.mid(1, e.size() - 2).replace(QString(2, q), QString(q));
    }
    if (e.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (e.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong i = e.toLongLong(&ok);
    if (ok)
        return i;
    const double d = e.toDouble(&ok);
    return ok ? QVariant(d) : QVariant(e);
}

void TCustomADODataSet::initNewRow()
{
    m_editRow = QVector<QVariant>(m_fieldDefs.Count());
    // Defaults are not marked as assigned. They need no mark, because a value that is not NULL
    // goes into the INSERT anyway; the mark only matters for columns that are NULL.
    m_editAssigned = QVector<bool>(m_fieldDefs.Count(), false);
    for (TField* f : m_fields.m_items) {
        if (f->FieldKind() != fkData || f->m_column < 0)
            continue;
        const QVariant v = DefaultExpressionValue(f->DefaultExpression);
        if (v.isValid())
            m_editRow[f->m_column] = f->normalise(v);
    }
}

void TCustomADODataSet::beginInsert(bool append)
{
    checkActive();
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(_(kReadOnly));
    BeforeInsert(*this);
    BeforeScroll(*this);
    // Inserting into an empty data set is the same as appending. Otherwise m_editRowIndex holds
    // the stored row that the new one is to stand before, and -1 means the end.
    m_insertAppend = append || viewCount() == 0;
    m_editRowIndex = m_insertAppend ? -1 : rowAt(m_pos);
    initNewRow();
    m_calcValid = false;
    setState(dsInsert);
    try {
        // The handler may set fields, as the state is already dsInsert. If it throws, the new row
        // is abandoned and the data set returns to browsing.
        OnNewRecord(*this);
    } catch (...) {
        m_editRow.clear();
        setState(dsBrowse);
        throw;
    }
    // Values set by OnNewRecord do not count as a change, so CheckBrowseMode cancels a new row
    // that the user has not touched instead of storing it.
    m_modified = false;
    dataChanged(nullptr);
    AfterInsert(*this);
    AfterScroll(*this);
}

void TCustomADODataSet::Append()
{
    beginInsert(true);
}

void TCustomADODataSet::Insert()
{
    beginInsert(false);
}

TCustomADODataSet::WriteTarget TCustomADODataSet::writeTarget(bool forInsert) const
{
    WriteTarget t;
    // The table to write to is the UniqueTable if set, then the one the subclass names, and last
    // the base table shared by all columns that have one. Columns from two different tables leave
    // it open, and the write is refused.
    t.table = UniqueTable().trimmed();
    if (t.table.isEmpty())
        t.table = defaultUniqueTable().trimmed();
    if (t.table.isEmpty()) {
        // the one base table that the result's columns come from
        for (int i = 0; i < m_fieldDefs.Count(); ++i) {
            const QString b = m_fieldDefs[i].BaseTable;
            if (b.isEmpty())
                continue;
            if (t.table.isEmpty())
                t.table = b;
            else if (t.table.compare(b, Qt::CaseInsensitive) != 0) {
                t.table.clear();
                break;
            }
        }
    }
    if (t.table.isEmpty())
        throw EDatabaseError(_(QStringLiteral("Pro zápis nebo obnovení záznamu chybí údaje o tabulce.")));
    if (!IsValidTableName(t.table))
        throw EDatabaseError(_(QStringLiteral("Neplatný název tabulky \"%1\"")).arg(t.table));
    // An insert can do without a primary key; an update, a delete or a resync needs one to address
    // a single row.
    const QStringList pk = m_connection->PrimaryKeyColumns(t.table);
    if (pk.isEmpty() && !forInsert)
        throw EDatabaseError(_(QStringLiteral("Pro zápis nebo obnovení záznamu chybí údaje o klíči tabulky.")));
    const QStringList tableColumns = m_connection->GetFieldNames(t.table);
    t.keyFields.resize(pk.size());
    for (TField* f : m_fields.m_items) {
        if (f->FieldKind() != fkData || f->m_column < 0)
            continue;
        const TFieldDef& d = m_fieldDefs[f->m_column];
        QString column;
        if (!d.BaseTable.isEmpty()) {
            // The engine reports the bare table name, so a prefix in the target is cut off for the
            // comparison: PAY.ITEMS is compared as ITEMS. Columns of other tables are left out of
            // the write.
            if (d.BaseTable.compare(t.table.section(QLatin1Char('.'), -1), Qt::CaseInsensitive) != 0)
                continue;
            column = d.BaseColumn.isEmpty() ? d.Name : d.BaseColumn;
        } else {
            // When the engine does not say where a column comes from, it belongs to the table if
            // the table has a column of that name.
            for (const QString& c : tableColumns)
                if (c.compare(d.Name, Qt::CaseInsensitive) == 0)
                    column = c;
            if (column.isEmpty())
                continue;
        }
        // A column selected twice is written once, from the first field that shows it.
        bool duplicate = false;
        for (const QString& c : t.columnNames)
            if (c.compare(column, Qt::CaseInsensitive) == 0)
                duplicate = true;
        if (duplicate)
            continue;
        // Key fields are stored in the order of the primary key, so that keyFields[k] and
        // keyColumns[k] belong together in the WHERE conditions.
        for (int k = 0; k < pk.size(); ++k)
            if (pk[k].compare(column, Qt::CaseInsensitive) == 0)
                t.keyFields[k] = f;
        t.columns << f;
        t.columnNames << column;
    }
    // A key column missing from the result would leave the condition incomplete and could hit
    // several rows, so the write is refused.
    for (int k = 0; k < pk.size(); ++k)
        if (!t.keyFields[k])
            throw EDatabaseError(_(QStringLiteral("Pro zápis nebo obnovení záznamu chybí údaje o klíči tabulky.")));
    t.keyColumns = pk;
    return t;
}

void TCustomADODataSet::writeRow()
{
    // Required fields are checked before the database is touched. An automatic number may be empty
    // on insert, since the engine supplies it.
    for (TField* f : m_fields.m_items)
        if (f->Required && f->FieldKind() == fkData && f->IsNull() &&
            !(f->DataType() == ftAutoInc && m_state == dsInsert))
            throw EDatabaseError(_(QStringLiteral("Pole '%1' musí mít hodnotu")).arg(f->DisplayName()));
    const WriteTarget t = writeTarget(m_state == dsInsert);
    // Ends the reads still open on the connection before the statement that writes.
    m_connection->finishReads();
    QSqlDatabase db = m_connection->Database();
    QSqlDriver* drv = db.driver();
    auto ident = [&](const QString& name) { return drv->escapeIdentifier(name, QSqlDriver::FieldName); };
    const TDBEngine engine = m_connection->Engine();
    QSqlQuery q(db);
    if (m_state == dsInsert) {
        QStringList cols, marks;
        QVariantList values;
        bool keyMissing = false;
        for (int i = 0; i < t.columns.size(); ++i) {
            TField* f = t.columns[i];
            const QVariant v = m_editRow[f->m_column];
            if (v.isNull()) {
                if (t.keyFields.contains(f)) {
                    keyMissing = true;
                    continue; // the engine gives the key
                }
                // A field cleared on purpose stores NULL; one left alone
                // takes the column's default.
                if (!m_editAssigned.value(f->m_column))
                    continue;
            }
            cols << ident(t.columnNames[i]);
            marks << QStringLiteral("?");
            values << m_connection->bindValue(f->normalise(v), f->DataType());
        }
        QString sql;
        // With no column to set, a plain column list would be invalid SQL, so the row is made of
        // defaults alone.
        if (cols.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t.table);
        else
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.table, cols.join(QLatin1Char(',')),
                                                                      marks.join(QLatin1Char(',')));
        // Firebird hands back a generated key through RETURNING, in the order of the key columns.
        // For the other engines the driver's last insert id is used, which can fill only a single
        // integer key.
        const bool returning = keyMissing && engine == TDBEngine::Firebird;
        if (returning) {
            QStringList keys;
            for (const QString& k : t.keyColumns)
                keys << ident(k);
            sql += QStringLiteral(" RETURNING ") + keys.join(QLatin1Char(','));
        }
        if (!q.prepare(sql))
            RaiseSqlError(engine, q.lastError(), sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            RaiseSqlError(engine, q.lastError(), sql);
        if (returning && q.next()) {
            for (int k = 0; k < t.keyFields.size(); ++k)
                m_editRow[t.keyFields[k]->m_column] = q.value(k);
        } else if (keyMissing && t.keyFields.size() == 1 && IsIntegerType(t.keyFields[0]->DataType())) {
            const QVariant id = q.lastInsertId();
            if (id.isValid())
                m_editRow[t.keyFields[0]->m_column] = id;
        }
        q.finish();
        // The row joins the memory copy only after the engine has accepted it, already with its
        // generated key, and gets an id of its own.
        Row r;
        r.values = m_editRow;
        int at = m_insertAppend || m_editRowIndex < 0 ? int(m_rows.size()) : m_editRowIndex;
        m_rows.insert(m_rows.begin() + at, std::move(r));
        m_ids.insert(m_ids.begin() + at, m_nextId++);
        ++m_rowsVersion;
        // Stored rows from the insert point on have moved by one, and the view must follow. With
        // the view {0, 2, 3} and the new row at 2, it first becomes {0, 3, 4} and then, with 2 put
        // in at position 1, {0, 2, 3, 4}.
        if (m_viewActive) {
            for (int& v : m_view)
                if (v >= at)
                    ++v;
            // A posted row stays in sight until the next refresh, as it was typed.
            const int vpos = m_insertAppend || m_pos < 0 ? int(m_view.size()) : m_pos;
            m_view.insert(m_view.begin() + vpos, at);
            m_pos = vpos;
        } else {
            m_pos = at;
        }
        if (!ResyncCommand().isEmpty() && !t.keyColumns.isEmpty())
            resyncRow(at, &t);
        return;
    }
    // edit: only the changed columns, the row found by its old key
    const QVector<QVariant>& old = m_rows[size_t(m_editRowIndex)].values;
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < t.columns.size(); ++i) {
        TField* f = t.columns[i];
        const QVariant nv = f->normalise(m_editRow[f->m_column]);
        // Unchanged columns stay out of the statement, so another user's changes to them are not
        // overwritten. If nothing differs, no UPDATE is sent at all.
        if (sameValue(nv, f->normalise(old[f->m_column])))
            continue;
        sets << ident(t.columnNames[i]) + QStringLiteral("=?");
        values << m_connection->bindValue(nv, f->DataType());
    }
    if (!sets.isEmpty()) {
        QStringList where;
        for (int k = 0; k < t.keyFields.size(); ++k) {
            TField* f = t.keyFields[k];
            // The condition uses the key as it was read, so the key itself can be edited. A NULL
            // key part needs IS NULL, because a comparison with = would match no row.
            const QVariant ov = storedKeyValue(*f, old[f->m_column]);
            if (ov.isNull()) {
                where << ident(t.keyColumns[k]) + QStringLiteral(" IS NULL");
            } else {
                where << ident(t.keyColumns[k]) + QStringLiteral("=?");
                values << m_connection->bindValue(ov, f->DataType());
            }
        }
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(t.table, sets.join(QLatin1Char(',')), where.join(QStringLiteral(" AND ")));
        if (!q.prepare(sql))
            RaiseSqlError(engine, q.lastError(), sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            RaiseSqlError(engine, q.lastError(), sql);
        // No row under the old key means that somebody deleted it or changed its key in the
        // meantime. The stored row has not been touched yet, so the edit is still intact.
        if (q.numRowsAffected() == 0)
            throw EADOError(_(kRowChanged), TDBErrorKind::RecordChanged);
        q.finish();
    }
    m_rows[size_t(m_editRowIndex)].values = m_editRow;
    ++m_rowsVersion;
    if (!ResyncCommand().isEmpty())
        resyncRow(m_editRowIndex, &t);
}

QVariant TCustomADODataSet::storedKeyValue(const TField& f, const QVariant& stored) const
{
    // SQLite compares texts as they are: a fixed-width key that another
    // writer stored with its padding is found only by the padded value,
    // which the field's value drops.
    if ((f.DataType() == ftFixedChar || f.DataType() == ftFixedWideChar) && stored.typeId() == QMetaType::QString
        && m_connection->Engine() == TDBEngine::SQLite)
        return stored;
    return f.normalise(stored);
}

void TCustomADODataSet::resyncRow(int rowIndex, const WriteTarget* target)
{
    WriteTarget own;
    // After a write the caller passes the target it has already worked out; Resync has none and
    // lets it be found here.
    if (!target) {
        own = writeTarget();
        target = &own;
    }
    QSqlDatabase db = m_connection->Database();
    const TDBEngine engine = m_connection->Engine();
    QVector<QVariant>& row = m_rows[size_t(rowIndex)].values;
    QString sql = ResyncCommand();
    QVariantList values;
    // The key comes from the row as it stands now, after a write the new one. A command given by
    // the caller has its markers bound by position, in the order of the primary key.
    for (TField* f : target->keyFields)
        values << m_connection->bindValue(storedKeyValue(*f, row[f->m_column]), f->DataType());
    if (sql.isEmpty()) {
        QStringList where;
        for (const QString& k : target->keyColumns)
            where << db.driver()->escapeIdentifier(k, QSqlDriver::FieldName) + QStringLiteral("=?");
        sql = QStringLiteral("SELECT * FROM %1 WHERE %2").arg(target->table, where.join(QStringLiteral(" AND ")));
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        RaiseSqlError(engine, q.lastError(), sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        RaiseSqlError(engine, q.lastError(), sql);
    // A row that cannot be found again is reported as changed by somebody else, not left on
    // display with its old values.
    if (!q.next())
        throw EADOError(_(kRowChanged), TDBErrorKind::RecordChanged);
    const QSqlRecord rec = q.record();
    // Returned columns are matched to the data set's by name, or by the name of the base column
    // when the query shows it under another one. Columns that the statement does not return keep
    // their values.
    for (int c = 0; c < rec.count(); ++c) {
        const QString name = rec.fieldName(c);
        for (int i = 0; i < m_fieldDefs.Count(); ++i) {
            const TFieldDef& d = m_fieldDefs[i];
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0 ||
                (!d.BaseColumn.isEmpty() && d.BaseColumn.compare(name, Qt::CaseInsensitive) == 0 &&
                 d.BaseTable.compare(target->table, Qt::CaseInsensitive) == 0)) {
                row[i] = q.value(c);
            }
        }
    }
    m_calcValid = false;
    ++m_rowsVersion;
}

void TCustomADODataSet::Post()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(_(kNotEditing));
    // The state is still edit or insert here, so a BeforePost handler can fill in fields that are
    // then written.
    BeforePost(*this);
    while (true) {
        try {
            writeRow();
            // A failure goes to OnPostError first. Retry runs writeRow again with whatever the
            // handler has changed; any other action leaves with an exception, and the edit buffer
            // and the state stay, so the user can correct the row.
            break;
        } catch (EDatabaseError& e) {
            TDataAction action = daFail;
            OnPostError(*this, e, action);
            if (action == daRetry)
                continue;
            if (action == daAbort)
                Abort();
            throw;
        }
    }
    m_editRow.clear();
    m_modified = false;
    m_calcValid = false;
    setState(dsBrowse);
    m_bof = m_eof = false;
    AfterPost(*this);
    dataChanged(nullptr);
}

void TCustomADODataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    BeforeCancel(*this);
    const bool wasInsert = m_state == dsInsert;
    m_editRow.clear();
    m_modified = false;
    m_calcValid = false;
    setState(dsBrowse);
    // The stored rows did not change during the insert. The position is only held within them, and
    // becomes -1 when there are none.
    if (wasInsert) {
        m_pos = qMin(m_pos, viewCount() - 1);
        m_eof = viewCount() == 0;
    }
    AfterCancel(*this);
    dataChanged(nullptr);
}

void TCustomADODataSet::Delete()
{
    checkActive();
    // A row not yet stored is simply cancelled, and the database is not asked.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (viewCount() == 0)
        throw EDatabaseError(_(QStringLiteral("Tuto operaci nelze provést nad prázdnou datovou sadou")));
    if (!CanModify())
        throw EDatabaseError(_(kReadOnly));
    if (m_state == dsEdit)
        Cancel();
    BeforeDelete(*this);
    BeforeScroll(*this);
    const int idx = rowAt(m_pos);
    while (true) {
        try {
            // Worked out inside the loop, so that a missing table or key also reaches
            // OnDeleteError like an error of the engine.
            const WriteTarget t = writeTarget();
            m_connection->finishReads();
            QSqlDatabase db = m_connection->Database();
            QStringList where;
            QVariantList values;
            const QVector<QVariant>& row = m_rows[size_t(idx)].values;
            for (int k = 0; k < t.keyFields.size(); ++k) {
                TField* f = t.keyFields[k];
                const QVariant v = storedKeyValue(*f, row[f->m_column]);
                const QString col = db.driver()->escapeIdentifier(t.keyColumns[k], QSqlDriver::FieldName);
                if (v.isNull()) {
                    where << col + QStringLiteral(" IS NULL");
                } else {
                    where << col + QStringLiteral("=?");
                    values << m_connection->bindValue(v, f->DataType());
                }
            }
            const QString sql =
                QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.table, where.join(QStringLiteral(" AND ")));
            QSqlQuery q(db);
            if (!q.prepare(sql))
                RaiseSqlError(m_connection->Engine(), q.lastError(), sql);
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values[i]);
            if (!q.exec())
                RaiseSqlError(m_connection->Engine(), q.lastError(), sql);
            if (q.numRowsAffected() == 0)
                throw EADOError(_(kRowChanged), TDBErrorKind::RecordChanged);
            break;
        } catch (EDatabaseError& e) {
            TDataAction action = daFail;
            OnDeleteError(*this, e, action);
            if (action == daRetry)
                continue;
            if (action == daAbort)
                Abort();
            throw;
        }
    }
    // The row leaves memory only after the engine has deleted it; on an error it stays visible and
    // current.
    dropRow(idx);
    AfterDelete(*this);
    dataChanged(nullptr);
    AfterScroll(*this);
}

void TCustomADODataSet::dropRow(int idx)
{
    // The index must be the row at the current position, because the view entry is erased by
    // m_pos. With the view {0, 2, 3}, position 1 and row 2, the view becomes {0, 3} and, after the
    // shift, {0, 2}. The position then shows the following row, or the last one when the end was
    // removed.
    m_rows.erase(m_rows.begin() + idx);
    ++m_rowsVersion;
    m_ids.erase(m_ids.begin() + idx);
    if (m_viewActive) {
        m_view.erase(m_view.begin() + m_pos);
        for (int& v : m_view)
            if (v > idx)
                --v;
    }
    if (m_pos >= viewCount())
        m_pos = viewCount() - 1;
    m_eof = viewCount() == 0;
    m_bof = viewCount() == 0;
    m_calcValid = false;
}

void TCustomADODataSet::ForgetCurrentRow()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert)
        Cancel();
    if (viewCount() == 0)
        return;
    // Only the memory copy loses the row: no statement runs, and neither the delete nor the scroll
    // events fire.
    const int idx = rowAt(m_pos);
    dropRow(idx);
    dataChanged(nullptr);
}

void TCustomADODataSet::ShowStoredValues(const QVariantMap& values)
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert)
        throw EDatabaseError(_(QStringLiteral("Datová sada je v režimu editace nebo vkládání")));
    if (viewCount() == 0 || values.isEmpty())
        return;
    // Every name is checked before the row changes: all of the values or none.
    QVector<TField*> fields;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        TField& f = FieldByName(it.key());
        if (f.FieldKind() != fkData || f.m_column < 0)
            throw EDatabaseError(_(QStringLiteral("Pole '%1' nelze měnit")).arg(f.DisplayName()));
        fields << &f;
    }
    QVector<QVariant>& row = m_rows[size_t(rowAt(m_pos))].values;
    int i = 0;
    // Puts the values straight into the stored row, with no edit state, no validation and no
    // write, so they should be ones the database already has. Both loops walk the same sorted map,
    // which keeps fields[i] in step with the values.
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i)
        row[fields[i]->m_column] = it.value();
    m_calcValid = false;
    ++m_rowsVersion;
    dataChanged(nullptr);
}

void TCustomADODataSet::Requery()
{
    checkActive();
    CheckBrowseMode();
    BeforeRefresh(*this);
    // The position is remembered by key, since doOpen gives the rows new ids under a new
    // generation.
    const TBookmark bm = GetBookmark();
    const QVector<TField*> keys = bookmarkKeyFields();
    const int oldPos = m_pos;
    // The fields stay the same objects when the columns did not change, so
    // that whatever holds them keeps working.
    QStringList oldNames;
    for (int i = 0; i < m_fieldDefs.Count(); ++i)
        oldNames << m_fieldDefs[i].Name;
    std::vector<Row> rows;
    std::vector<quint32> ids;
    try {
        // The old rows are set aside and come back if the read fails.
        rows.swap(m_rows);
        ids.swap(m_ids);
        doOpen();
    } catch (...) {
        m_rows.swap(rows);
        m_ids.swap(ids);
        throw;
    }
    Q_UNUSED(oldNames);
    int pos = -1;
    if (!bm.isNull() && !bm.key.isEmpty() && keys.size() == bm.key.size())
        pos = findRow(keys, bm.key, 0);
    // A record that is gone, or has no key, is replaced by the nearest position: 9 becomes 5 when
    // six rows are left.
    if (pos < 0 && viewCount() > 0)
        pos = qBound(0, oldPos, viewCount() - 1);
    m_pos = pos;
    m_bof = pos <= 0;
    m_eof = viewCount() == 0;
    m_calcValid = false;
    dataChanged(nullptr);
    AfterRefresh(*this);
}

void TCustomADODataSet::Resync()
{
    checkActive();
    if (m_streaming || m_pos < 0 || m_pos >= viewCount())
        return;
    CheckBrowseMode();
    // Rereads the current row alone; the other rows, the order and the view stay as they are.
    resyncRow(rowAt(m_pos), nullptr);
    dataChanged(nullptr);
}

int TCustomADODataSet::executeStatement(const QString& sql)
{
    if (!m_connection)
        throw EDatabaseError(_(QStringLiteral("%1: Chybí připojení k databázi")).arg(Name.isEmpty() ? ClassName() : Name));
    if (!m_connection->Connected())
        m_connection->Open();
    // Open reads on the connection are finished first, as before the writes of a data set. The
    // statement's rows, if it returns some, are not kept; only the number of affected rows comes
    // back.
    m_connection->finishReads();
    QSqlDatabase db = m_connection->Database();
    QSqlQuery q(db);
    bool ok;
    if (bindsParameters()) {
        const TParsedSQL parsed = ParseSQLParameters(sql);
        ok = q.prepare(parsed.sql);
        if (ok) {
            bindParameters(q, parsed.names);
            ok = q.exec();
        }
    } else {
        ok = q.exec(sql);
    }
    if (!ok)
        RaiseSqlError(m_connection->Engine(), q.lastError(), sql);
    return q.numRowsAffected();
}

// ================================================================ TADOQuery

TADOQuery::TADOQuery(const QString& name) : TCustomADODataSet(name)
{
    // Any change of the text closes an open query, since its rows and fields belong to the old
    // statement, and then renews the parameter list. With the check turned off, the parameters
    // stay as the caller has set them.
    m_sql.onChange = [this] {
        if (Active())
            Close();
        if (m_paramCheck)
            Parameters().ParseSQL(m_sql.Text());
    };
}

void TADOQuery::setParamCheck(bool on)
{
    // Turning the check on parses the present text at once and does not wait for the next change.
    m_paramCheck = on;
    if (on)
        Parameters().ParseSQL(m_sql.Text());
}

int TADOQuery::ExecSQL()
{
    m_rowsAffected = executeStatement(m_sql.Text());
    return m_rowsAffected;
}

// ================================================================ TADOTable

TADOTable::TADOTable(const QString& name) : TCustomADODataSet(name)
{
}

void TADOTable::setTableName(const QString& name)
{
    // An open table refuses a new name with an error, whereas TADOQuery and TADODataSet close
    // themselves when their text changes.
    checkInactive("TableName");
    m_tableName = name.trimmed();
}

QString TADOTable::selectStatement() const
{
    if (m_tableName.isEmpty())
        throw EDatabaseError(_(QStringLiteral("%1: Chybí název tabulky")).arg(Name.isEmpty() ? ClassName() : Name));
    // The name goes into the statement without quotes, so it is checked each time the statement is
    // built.
    if (!IsValidTableName(m_tableName))
        throw EDatabaseError(_(QStringLiteral("Neplatný název tabulky \"%1\"")).arg(m_tableName));
    return QStringLiteral("SELECT * FROM ") + m_tableName;
}

// ================================================================ TADODataSet

TADODataSet::TADODataSet(const QString& name) : TCustomADODataSet(name)
{
}

void TADODataSet::setCommandText(const QString& text)
{
    if (Active())
        Close();
    m_commandText = text;
    // Only a text command can hold parameters; a table or procedure name is not parsed.
    // CommandType is looked at when the text is set, so it has to be set before it.
    if (CommandType == cmdText || CommandType == cmdUnknown)
        Parameters().ParseSQL(text);
}

QString TADODataSet::selectStatement() const
{
    switch (CommandType) {
    case cmdTable:
    case cmdTableDirect:
        if (!IsValidTableName(m_commandText.trimmed()))
            throw EDatabaseError(_(QStringLiteral("Neplatný název tabulky \"%1\"")).arg(m_commandText));
        return QStringLiteral("SELECT * FROM ") + m_commandText.trimmed();
    // A procedure is read like a table, by selecting from its name, and no arguments are passed.
    case cmdStoredProc:
        if (!IsValidTableName(m_commandText.trimmed()))
            throw EDatabaseError(_(QStringLiteral("Neplatný název procedury \"%1\"")).arg(m_commandText));
        return QStringLiteral("SELECT * FROM ") + m_commandText.trimmed();
    case cmdFile:
        throw EDatabaseError(_(QStringLiteral("Datovou sadu nelze otevřít ze souboru")));
    default:
        return m_commandText;
    }
}

QString TADODataSet::defaultUniqueTable() const
{
    // When a whole table is opened by name, its name is the write target, so edits work without
    // UniqueTable. For other commands writeTarget looks at the columns' base tables.
    if (CommandType == cmdTable || CommandType == cmdTableDirect)
        return m_commandText.trimmed();
    return QString();
}
