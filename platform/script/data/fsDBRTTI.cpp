/*
 * Makes the database layer usable from scripts by adding its classes to a script unit. A class is
 * described by signature strings paired with lambdas; a lambda fetches the native object from the
 * TfsMethodHelper, converts the script's arguments, calls the data layer and wraps the result as a
 * TfsVariant. Objects that a script constructs are entered with a deleter, while fields,
 * parameters and lent connections go in without one, because something else owns them.
 * Connections, datasets, fields and parameters also have liveness tokens, which let the script
 * notice that an object behind a handle has gone. Registration must run before a connection
 * variable is added, since that looks its class up by name.
 */
#include "platform/script/data/fsDBRTTI.h"

#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/Parameters.h"
#include "platform/script/fsClassLibrary.h"
#include "platform/script/fsScript.h"
#include "platform/os/Translation.h"

namespace {

// These helpers turn the instance behind a script call into the native object. They dereference at
// once, so each belongs only in handlers of classes whose instances have that native type.
TADOConnection& conn(TfsMethodHelper& h) { return *h.InstanceAs<TADOConnection>(); }
// Serves the handlers of TDataSet, TCustomADODataSet and TADOQuery alike, since TDataSet too is
// backed by TCustomADODataSet here. Query handlers cast the result further to TADOQuery.
TCustomADODataSet& ds(TfsMethodHelper& h) { return *h.InstanceAs<TCustomADODataSet>(); }
TField& field(TfsMethodHelper& h) { return *h.InstanceAs<TField>(); }
TParameter& param(TfsMethodHelper& h) { return *h.InstanceAs<TParameter>(); }
QString text(TfsMethodHelper& h, int i) { return h.GetVParam(i).toString(); }

// A field without a value comes as an invalid or null variant: both are Null.
TfsVariant value(const QVariant& v) { return v.isValid() ? TfsVariant::fromQVariant(v) : TfsVariant::Null(); }
// The counterpart of value(): a script Null becomes an invalid QVariant, which value() turns back
// into Null. Handlers that write a Variant to the data layer pass through here, so both directions
// agree on what empty means.
QVariant toQt(const TfsVariant& v)
{
    // Dates go to the data layer as date-times, not as their day numbers.
    if (v.type == TfsVType::Null)
        return QVariant();
    return v.toQVariant();
}

// Wraps a field for the script, with a null pointer becoming handle 0, which is nil. The empty
// third argument is the place of the deleter: the field belongs to its dataset, so the script gets
// no way to delete it. The dataset's own handle is passed along as the last argument.
TfsVariant fieldHandle(TfsMethodHelper& h, TField* f)
{
    if (!f)
        return TfsVariant::Object(0);
    return h.Script->ObjectValue(f, QStringLiteral("TField"), {}, h.Handle);
}

// A query's SQL text seen as a TStrings: lines are read from and written to
// the query around every member.
class SQLLines : public TfsStrings {
public:
    // Keeps only the pointer to the query's list. Items is filled by Pull, not here, so that it
    // shows the statement as it stands when a member is called.
    explicit SQLLines(TSQLStrings* sql) : m_sql(sql) {}
    void Pull() override { Items = m_sql->lines(); }
    void Push() override
    {
        // A changed statement makes the parameter list anew and ends the fields, so a member that
        // merely reads, such as Count, must not set the text again. When the lines do differ they
        // are joined by line feeds: 'SELECT JMENO FROM OSOBY' and 'WHERE VEK > :vek' become one
        // text of two lines.
        if (Items != m_sql->lines())
            m_sql->setText(Items.join(QLatin1Char('\n')));
    }

private:
    // Not owned: the list is part of the query, and deleting this wrapper leaves it alone.
    TSQLStrings* m_sql;
};

// Registers TDataSet, TCustomADODataSet and TADOQuery, base class first, as each AddClass names
// its parent. The field, parameter and connection classes that the signatures mention have to be
// registered before this runs.
void dataSetClass(TfsScript& u)
{
    // The constants take their numbers from the native enumerations, so a script comparing State
    // with dsEdit compares two integers that cannot drift apart when an enumeration changes.
    u.AddConst(QStringLiteral("dsInactive"), QStringLiteral("Integer"), TfsVariant(qint64(dsInactive)));
    u.AddConst(QStringLiteral("dsBrowse"), QStringLiteral("Integer"), TfsVariant(qint64(dsBrowse)));
    u.AddConst(QStringLiteral("dsEdit"), QStringLiteral("Integer"), TfsVariant(qint64(dsEdit)));
    u.AddConst(QStringLiteral("dsInsert"), QStringLiteral("Integer"), TfsVariant(qint64(dsInsert)));
    u.AddConst(QStringLiteral("loCaseInsensitive"), QStringLiteral("Integer"), TfsVariant(qint64(loCaseInsensitive)));
    u.AddConst(QStringLiteral("loPartialKey"), QStringLiteral("Integer"), TfsVariant(qint64(loPartialKey)));

    TfsClassVariable& d = u.AddClass(QStringLiteral("TDataSet"), QStringLiteral("TComponent"));
    // A program's dataset lent to a script may be deleted under it.
    d.SetLiveness([](void* object) {
        // The object arrives as an untyped pointer, so the cast has to name the native class
        // behind TDataSet. The token is a member of the dataset, and what watch() returns is how
        // the script later learns that the dataset is gone.
        return TfsLiveness(static_cast<TCustomADODataSet*>(object)->LivenessToken.watch());
    });
    // Registers a procedure without parameters from a member pointer. The inner lambda copies the
    // member pointer because it is called long after this function has returned; the reference to
    // d is used only while registering.
    auto proc = [&d](const char* sig, void (TCustomADODataSet::*m)()) {
        d.AddMethod(QString::fromLatin1(sig), [m](TfsMethodHelper& h) {
            (ds(h).*m)();
            // An empty variant is the result of a handler that has nothing to return; property
            // setters end the same way.
            return TfsVariant();
        });
    };
    proc("procedure Open", &TCustomADODataSet::Open);
    proc("procedure Close", &TCustomADODataSet::Close);
    proc("procedure First", &TCustomADODataSet::First);
    proc("procedure Last", &TCustomADODataSet::Last);
    proc("procedure Next", &TCustomADODataSet::Next);
    proc("procedure Prior", &TCustomADODataSet::Prior);
    proc("procedure Append", &TCustomADODataSet::Append);
    proc("procedure Insert", &TCustomADODataSet::Insert);
    proc("procedure Edit", &TCustomADODataSet::Edit);
    proc("procedure Post", &TCustomADODataSet::Post);
    proc("procedure Cancel", &TCustomADODataSet::Cancel);
    proc("procedure Delete", &TCustomADODataSet::Delete);
    proc("procedure Requery", &TCustomADODataSet::Requery);
    proc("procedure DisableControls", &TCustomADODataSet::DisableControls);
    proc("procedure EnableControls", &TCustomADODataSet::EnableControls);
    d.AddMethod(QStringLiteral("procedure Refresh"), [](TfsMethodHelper& h) {
        ds(h).Refresh();
        return TfsVariant();
    });
    d.AddMethod(QStringLiteral("function IsEmpty: Boolean"), [](TfsMethodHelper& h) { return TfsVariant(ds(h).IsEmpty()); });
    // Script integers are 64 bits wide while the dataset works with int, hence a cast on the way
    // in and another on the way out. The qint64 cast also selects the integer form of TfsVariant,
    // which is built from Booleans and strings too.
    d.AddMethod(QStringLiteral("function MoveBy(Distance: Integer): Integer"),
                [](TfsMethodHelper& h) { return TfsVariant(qint64(ds(h).MoveBy(int(h.GetVParam(0).toInt())))); });
    d.AddMethod(QStringLiteral("function FieldByName(const FieldName: string): TField"),
                [](TfsMethodHelper& h) { return fieldHandle(h, &ds(h).FieldByName(text(h, 0))); });
    // FindField yields a pointer, and a null one reaches the script as nil. FieldByName above
    // yields a reference, so its handler has no nil result and a script need not test for one.
    d.AddMethod(QStringLiteral("function FindField(const FieldName: string): TField"),
                [](TfsMethodHelper& h) { return fieldHandle(h, ds(h).FindField(text(h, 0))); });
    d.AddMethod(QStringLiteral("function Locate(const KeyFields: string; const KeyValues: Variant; Options: Integer): Boolean"),
                [](TfsMethodHelper& h) {
                    // The key value goes through toQt, so a script Null is searched for as an
                    // invalid QVariant. The options travel as one plain integer, to be formed from
                    // the lo constants registered above.
                    return TfsVariant(ds(h).Locate(text(h, 0), toQt(h.GetVParam(1)), int(h.GetVParam(2).toInt())));
                });
    d.AddMethod(QStringLiteral("procedure GetFieldNames(List: TStrings)"), [](TfsMethodHelper& h) {
        auto* list = static_cast<TfsStrings*>(h.ObjectParam(0, QStringLiteral("TStrings")));
        // The list is needed to receive the names, so nil is refused here before the dataset is
        // asked for anything.
        if (!list)
            throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
        // The names replace whatever the list held; they are not appended.
        list->Items = ds(h).GetFieldNames();
        // The list may be a view of something else, as SQLLines is. Assigning Items changes only
        // the copy in memory, and Push is what carries it to the source behind it.
        list->Push();
        return TfsVariant();
    });
    d.AddProperty(
        QStringLiteral("Active"), QStringLiteral("Boolean"), [](TfsMethodHelper& h) { return TfsVariant(ds(h).Active()); },
        [](TfsMethodHelper& h) {
            ds(h).setActive(h.GetVParam(0).toBool());
            return TfsVariant();
        });
    d.AddProperty(QStringLiteral("Eof"), QStringLiteral("Boolean"), [](TfsMethodHelper& h) { return TfsVariant(ds(h).Eof()); });
    d.AddProperty(QStringLiteral("Bof"), QStringLiteral("Boolean"), [](TfsMethodHelper& h) { return TfsVariant(ds(h).Bof()); });
    d.AddProperty(QStringLiteral("Modified"), QStringLiteral("Boolean"),
                  [](TfsMethodHelper& h) { return TfsVariant(ds(h).Modified()); });
    d.AddProperty(QStringLiteral("RecordCount"), QStringLiteral("Integer"),
                  [](TfsMethodHelper& h) { return TfsVariant(qint64(ds(h).RecordCount())); });
    d.AddProperty(QStringLiteral("FieldCount"), QStringLiteral("Integer"),
                  [](TfsMethodHelper& h) { return TfsVariant(qint64(ds(h).FieldCount())); });
    d.AddProperty(QStringLiteral("State"), QStringLiteral("Integer"),
                  [](TfsMethodHelper& h) { return TfsVariant(qint64(ds(h).State())); });
    d.AddProperty(
        QStringLiteral("RecNo"), QStringLiteral("Integer"), [](TfsMethodHelper& h) { return TfsVariant(qint64(ds(h).RecNo())); },
        [](TfsMethodHelper& h) {
            ds(h).setRecNo(int(h.GetVParam(0).toInt()));
            return TfsVariant();
        });
    d.AddProperty(
        QStringLiteral("Filter"), QStringLiteral("String"), [](TfsMethodHelper& h) { return TfsVariant(ds(h).Filter()); },
        [](TfsMethodHelper& h) {
            ds(h).setFilter(text(h, 0));
            return TfsVariant();
        });
    d.AddProperty(
        QStringLiteral("Filtered"), QStringLiteral("Boolean"), [](TfsMethodHelper& h) { return TfsVariant(ds(h).Filtered()); },
        [](TfsMethodHelper& h) {
            ds(h).setFiltered(h.GetVParam(0).toBool());
            return TfsVariant();
        });
    d.AddIndexProperty(QStringLiteral("Fields"), QStringLiteral("Integer"), QStringLiteral("TField"),
                       [](TfsMethodHelper& h) {
                           // The index is checked as a 64-bit number and narrowed to int only
                           // afterwards. With three fields, 0 to 2 pass, while -1 and 3 raise
                           // EListError. Were it narrowed first, 4294967296 would turn into 0 and
                           // quietly return the first field.
                           const qint64 k = h.GetVParam(0).toInt();
                           if (k < 0 || k >= ds(h).FieldCount())
                               throw EListError(_(QStringLiteral("Index seznamu je mimo rozsah (%1)")).arg(k));
                           return fieldHandle(h, ds(h).Fields()[int(k)]);
                       },
                       true);
    // The default property is what lets a script write q['JMENO'] without naming a member.
    d.AddDefaultProperty(QStringLiteral("FieldValues"), QStringLiteral("String"), QStringLiteral("Variant"),
                         [](TfsMethodHelper& h) {
                             // One handler serves reading and writing, told apart by Kind.
                             // Parameter 0 is the field name in both cases; parameter 1, the new
                             // value, is used only when writing.
                             if (h.Kind == TfsMethodHelper::IndexWrite) {
                                 ds(h).setFieldValues(text(h, 0), toQt(h.GetVParam(1)));
                                 return TfsVariant();
                             }
                             return value(ds(h).FieldValues(text(h, 0)));
                         });
    TfsClassVariable& c = u.AddClass(QStringLiteral("TCustomADODataSet"), QStringLiteral("TDataSet"));
    c.AddProperty(
        QStringLiteral("Connection"), QStringLiteral("TADOConnection"),
        [](TfsMethodHelper& h) {
            // A dataset without a connection gives nil. Otherwise the connection is handed out
            // with neither a deleter nor the dataset's handle, since it is not part of the
            // dataset.
            TADOConnection* cn = ds(h).Connection();
            return cn ? h.Script->ObjectValue(cn, QStringLiteral("TADOConnection")) : TfsVariant::Object(0);
        },
        [](TfsMethodHelper& h) {
            // There is no nil check here, unlike in GetFieldNames: assigning nil passes a null
            // pointer on to the dataset.
            ds(h).setConnection(static_cast<TADOConnection*>(h.ObjectParam(0, QStringLiteral("TADOConnection"))));
            return TfsVariant();
        });
    c.AddProperty(QStringLiteral("Parameters"), QStringLiteral("TParameters"), [](TfsMethodHelper& h) {
        // The list is a member of the dataset and is passed by address, so it gets no deleter; the
        // dataset's handle goes with it, as it does for fields.
        return h.Script->ObjectValue(&ds(h).Parameters(), QStringLiteral("TParameters"), {}, h.Handle);
    });

    TfsClassVariable& q = u.AddClass(QStringLiteral("TADOQuery"), QStringLiteral("TCustomADODataSet"));
    // AOwner is read but does not become the owner. The query is entered in the script's objects
    // together with a deleter, and that is how it gets freed.
    q.AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](TfsMethodHelper& h) {
        (void)h.ObjectParam(0, QStringLiteral("TComponent"));
        auto* query = new TADOQuery;
        // The deleter must cast back to TADOQuery, because the script holds the object as an
        // untyped pointer and deleting that would not run the destructor.
        return TfsVariant::Object(h.Script->AddObject(query, h.Class, [](void* p) { delete static_cast<TADOQuery*>(p); }));
    });
    q.AddProperty(QStringLiteral("SQL"), QStringLiteral("TStrings"), [](TfsMethodHelper& h) {
        // The cast holds because SQL is registered on TADOQuery alone; the base class offers no
        // SQL text.
        auto& query = static_cast<TADOQuery&>(ds(h));
        TSQLStrings* sql = &query.SQL();
        // Repeated reads of q.SQL must give the same object. In q.SQL.Add(...) called twice, the
        // first read makes a wrapper and the second finds its handle here, so wrappers do not pile
        // up.
        if (const qint64 known = h.Script->FindHandle(sql))
            return TfsVariant::Object(known);
        auto* lines = new SQLLines(sql);
        // The last argument enters the wrapper under the address of the query's own list, which is
        // the key that FindHandle is asked for above. Without it the lookup would have only the
        // wrapper's address to go by and would miss. The deleter removes the wrapper, not the
        // list.
        return TfsVariant::Object(h.Script->AddObject(lines, h.Script->FindClass(QStringLiteral("TStringList")),
                                                      [](void* p) { delete static_cast<SQLLines*>(p); }, h.Handle, sql));
    });
    q.AddMethod(QStringLiteral("function ExecSQL: Integer"),
                [](TfsMethodHelper& h) { return TfsVariant(qint64(static_cast<TADOQuery&>(ds(h)).ExecSQL())); });
    q.AddProperty(QStringLiteral("RowsAffected"), QStringLiteral("Integer"),
                  [](TfsMethodHelper& h) { return TfsVariant(qint64(static_cast<TADOQuery&>(ds(h)).RowsAffected())); });
    q.AddProperty(
        QStringLiteral("ParamCheck"), QStringLiteral("Boolean"),
        [](TfsMethodHelper& h) { return TfsVariant(static_cast<TADOQuery&>(ds(h)).ParamCheck()); },
        [](TfsMethodHelper& h) {
            static_cast<TADOQuery&>(ds(h)).setParamCheck(h.GetVParam(0).toBool());
            return TfsVariant();
        });
}

// Registers TField with no constructor, so scripts obtain fields from a dataset and do not make
// them. The typed accessors share the pattern set up by rw.
void fieldClass(TfsScript& u)
{
    TfsClassVariable& f = u.AddClass(QStringLiteral("TField"), QStringLiteral("TComponent"));
    // A dataset's fields die when it closes or changes its statement.
    f.SetLiveness([](void* object) { return TfsLiveness(static_cast<TField*>(object)->LivenessToken.watch()); });
    f.AddProperty(QStringLiteral("FieldName"), QStringLiteral("String"),
                  [](TfsMethodHelper& h) { return TfsVariant(field(h).FieldName()); });
    // Given as the number of the native enumeration value.
    f.AddProperty(QStringLiteral("DataType"), QStringLiteral("Integer"),
                  [](TfsMethodHelper& h) { return TfsVariant(qint64(field(h).DataType())); });
    f.AddProperty(QStringLiteral("IsNull"), QStringLiteral("Boolean"),
                  [](TfsMethodHelper& h) { return TfsVariant(field(h).IsNull()); });
    f.AddProperty(QStringLiteral("DisplayText"), QStringLiteral("String"),
                  [](TfsMethodHelper& h) { return TfsVariant(field(h).DisplayText()); });
    f.AddProperty(
        QStringLiteral("DisplayLabel"), QStringLiteral("String"),
        [](TfsMethodHelper& h) { return TfsVariant(field(h).DisplayLabel()); },
        [](TfsMethodHelper& h) {
            field(h).setDisplayLabel(text(h, 0));
            return TfsVariant();
        });
    // Shortens the registration of a property that can be both read and written. The handlers are
    // taken by value and moved on, so nothing here refers to the caller's temporaries.
    auto rw = [&f](const char* name, const char* type, TfsCallMethod read, TfsCallMethod write) {
        f.AddProperty(QString::fromLatin1(name), QString::fromLatin1(type), std::move(read), std::move(write));
    };
    // Value and AsVariant have identical handlers under two names, so a change to one has to be
    // made to the other as well. Reading an empty field gives Null, and writing Null hands the
    // field an invalid QVariant.
    rw("Value", "Variant", [](TfsMethodHelper& h) { return value(field(h).Value()); },
       [](TfsMethodHelper& h) {
           field(h).setValue(toQt(h.GetVParam(0)));
           return TfsVariant();
       });
    rw("AsVariant", "Variant", [](TfsMethodHelper& h) { return value(field(h).Value()); },
       [](TfsMethodHelper& h) {
           field(h).setValue(toQt(h.GetVParam(0)));
           return TfsVariant();
       });
    rw("AsString", "String", [](TfsMethodHelper& h) { return TfsVariant(field(h).AsString()); },
       [](TfsMethodHelper& h) {
           field(h).setAsString(text(h, 0));
           return TfsVariant();
       });
    rw("Text", "String", [](TfsMethodHelper& h) { return TfsVariant(field(h).Text()); },
       [](TfsMethodHelper& h) {
           field(h).setText(text(h, 0));
           return TfsVariant();
       });
    // Written values are narrowed to int, so the range of this accessor is that of the field's
    // 32-bit integer and not that of the script's.
    rw("AsInteger", "Integer", [](TfsMethodHelper& h) { return TfsVariant(qint64(field(h).AsInteger())); },
       [](TfsMethodHelper& h) {
           field(h).setAsInteger(int(h.GetVParam(0).toInt()));
           return TfsVariant();
       });
    rw("AsFloat", "Double", [](TfsMethodHelper& h) { return TfsVariant(field(h).AsFloat()); },
       [](TfsMethodHelper& h) {
           field(h).setAsFloat(h.GetVParam(0).toFloat());
           return TfsVariant();
       });
    // Currency values come from the script as floating point; the field does any further
    // conversion.
    rw("AsCurrency", "Currency", [](TfsMethodHelper& h) { return TfsVariant(field(h).AsCurrency()); },
       [](TfsMethodHelper& h) {
           field(h).setAsCurrency(h.GetVParam(0).toFloat());
           return TfsVariant();
       });
    // A date is a floating-point count of days, with 0.5 standing for half a day. Reading builds
    // the variant with DateTime and not from the bare number, so it keeps its date type and toQt
    // can later pass it on as a date-time.
    rw("AsDateTime", "TDateTime", [](TfsMethodHelper& h) { return TfsVariant::DateTime(field(h).AsDateTime()); },
       [](TfsMethodHelper& h) {
           field(h).setAsDateTime(h.GetVParam(0).toFloat());
           return TfsVariant();
       });
    rw("AsBoolean", "Boolean", [](TfsMethodHelper& h) { return TfsVariant(field(h).AsBoolean()); },
       [](TfsMethodHelper& h) {
           field(h).setAsBoolean(h.GetVParam(0).toBool());
           return TfsVariant();
       });
    f.AddMethod(QStringLiteral("procedure Clear"), [](TfsMethodHelper& h) {
        field(h).Clear();
        return TfsVariant();
    });
}

// Registers TParameter before TParameters, whose functions return it. Neither has a constructor: a
// script reaches them through the Parameters property of a dataset.
void parameterClasses(TfsScript& u)
{
    TfsClassVariable& p = u.AddClass(QStringLiteral("TParameter"), QStringLiteral("TPersistent"));
    // The parameter list is made anew whenever the statement changes.
    p.SetLiveness([](void* object) { return TfsLiveness(static_cast<TParameter*>(object)->LivenessToken.watch()); });
    p.AddProperty(QStringLiteral("Name"), QStringLiteral("String"), [](TfsMethodHelper& h) { return TfsVariant(param(h).Name); });
    // Name and Value are plain data members, so a write only stores the value and runs nothing. A
    // script therefore sets its parameters before it calls Open.
    p.AddProperty(
        QStringLiteral("Value"), QStringLiteral("Variant"), [](TfsMethodHelper& h) { return value(param(h).Value); },
        [](TfsMethodHelper& h) {
            param(h).Value = toQt(h.GetVParam(0));
            return TfsVariant();
        });

    TfsClassVariable& ps = u.AddClass(QStringLiteral("TParameters"), QStringLiteral("TPersistent"));
    auto params = [](TfsMethodHelper& h) -> TParameters& { return *h.InstanceAs<TParameters>(); };
    // Does for parameters what fieldHandle does for fields: null becomes nil, no deleter is given,
    // and the handle passed along is that of the parameter list.
    auto paramHandle = [](TfsMethodHelper& h, TParameter* p) {
        return p ? h.Script->ObjectValue(p, QStringLiteral("TParameter"), {}, h.Handle) : TfsVariant::Object(0);
    };
    // As with fields, the ByName form works with a reference and has no nil result, while
    // FindParam below can return nil.
    ps.AddMethod(QStringLiteral("function ParamByName(const Value: string): TParameter"),
                 [params, paramHandle](TfsMethodHelper& h) { return paramHandle(h, &params(h).ParamByName(text(h, 0))); });
    ps.AddMethod(QStringLiteral("function FindParam(const Value: string): TParameter"),
                 [params, paramHandle](TfsMethodHelper& h) { return paramHandle(h, params(h).FindParam(text(h, 0))); });
    ps.AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                   [params](TfsMethodHelper& h) { return TfsVariant(qint64(params(h).Count())); });
}

// The container's members that take a BLOB field, now that fields exist.
void containerBlobMembers(TfsScript& u)
{
    // The container class is registered elsewhere and may be absent from this unit; in that case
    // there is nothing to extend and the function leaves quietly.
    TfsClassVariable* cc = u.FindClass(QStringLiteral("TGConfigurationContainer"));
    if (!cc)
        return;
    // Fetches the field argument for the three members below. It is evaluated as an argument of
    // the container call, so nil raises before the container does any work.
    auto blob = [](TfsMethodHelper& h) -> IBlobField* {
        // The pointer is first cast to TField, the type it was registered with, and turned into
        // IBlobField only on return. That second step lets the compiler adjust the address to the
        // interface part, which a direct cast from an untyped pointer could not do.
        auto* f = static_cast<TField*>(h.ObjectParam(0, QStringLiteral("TField")));
        if (!f)
            throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
        return f;
    };
    cc->AddMethod(QStringLiteral("procedure storeToBlobField(field: TField)"), [blob](TfsMethodHelper& h) {
        h.InstanceAs<TGConfigurationContainer>()->storeToBlobField(blob(h));
        return TfsVariant();
    });
    cc->AddMethod(QStringLiteral("procedure loadFromBlobField(field: TField)"), [blob](TfsMethodHelper& h) {
        h.InstanceAs<TGConfigurationContainer>()->loadFromBlobField(blob(h));
        return TfsVariant();
    });
    cc->AddMethod(QStringLiteral("function currentIsEqualWithBLOB(field: TField): Boolean"), [blob](TfsMethodHelper& h) {
        return TfsVariant(h.InstanceAs<TGConfigurationContainer>()->currentIsEqualWithBLOB(blob(h)));
    });
}

} // namespace

// Adds the connection class itself and then calls the helpers for the rest. The references
// returned by AddClass are used only during registration, while the handlers stay with the unit.
void fsRegisterDataClasses(TfsScript& u)
{
    TfsClassVariable& c = u.AddClass(QStringLiteral("TADOConnection"), QStringLiteral("TComponent"));
    c.SetLiveness([](void* object) { return TfsLiveness(static_cast<TADOConnection*>(object)->LivenessToken.watch()); });
    // Same ownership as for TADOQuery: the script's deleter frees the connection, whatever is
    // passed as AOwner.
    c.AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](TfsMethodHelper& h) {
        (void)h.ObjectParam(0, QStringLiteral("TComponent"));
        auto* cn = new TADOConnection;
        return TfsVariant::Object(h.Script->AddObject(cn, h.Class, [](void* p) { delete static_cast<TADOConnection*>(p); }));
    });
    c.AddMethod(QStringLiteral("procedure Open"), [](TfsMethodHelper& h) {
        conn(h).Open();
        return TfsVariant();
    });
    c.AddMethod(QStringLiteral("procedure Close"), [](TfsMethodHelper& h) {
        conn(h).Close();
        return TfsVariant();
    });
    c.AddMethod(QStringLiteral("function BeginTrans: Integer"),
                [](TfsMethodHelper& h) { return TfsVariant(qint64(conn(h).BeginTrans())); });
    c.AddMethod(QStringLiteral("procedure CommitTrans"), [](TfsMethodHelper& h) {
        conn(h).CommitTrans();
        return TfsVariant();
    });
    c.AddMethod(QStringLiteral("procedure RollbackTrans"), [](TfsMethodHelper& h) {
        conn(h).RollbackTrans();
        return TfsVariant();
    });
    // The count returned by the connection is widened to the script's integer, as for BeginTrans.
    c.AddMethod(QStringLiteral("function Execute(const CommandText: string): Integer"),
                [](TfsMethodHelper& h) { return TfsVariant(qint64(conn(h).Execute(text(h, 0)))); });
    c.AddProperty(
        QStringLiteral("ConnectionString"), QStringLiteral("String"),
        [](TfsMethodHelper& h) { return TfsVariant(conn(h).ConnectionString()); },
        [](TfsMethodHelper& h) {
            conn(h).setConnectionString(text(h, 0));
            return TfsVariant();
        });
    c.AddProperty(
        QStringLiteral("Connected"), QStringLiteral("Boolean"), [](TfsMethodHelper& h) { return TfsVariant(conn(h).Connected()); },
        [](TfsMethodHelper& h) {
            conn(h).setConnected(h.GetVParam(0).toBool());
            return TfsVariant();
        });
    c.AddProperty(QStringLiteral("InTransaction"), QStringLiteral("Boolean"),
                  [](TfsMethodHelper& h) { return TfsVariant(conn(h).InTransaction()); });
    // Classes named in other classes' signatures come first.
    fieldClass(u);
    // The dataset signatures name TField, TParameters and TADOConnection, and the container
    // members name TField, so these two calls can follow only after the classes above are in
    // place.
    parameterClasses(u);
    dataSetClass(u);
    containerBlobMembers(u);
}

void fsAddConnectionVariable(TfsScript& script, const QString& name, TADOConnection* connection)
{
    // No deleter is given, and this is what makes the object lent and not owned. FindClass needs
    // fsRegisterDataClasses to have run, or there is no class to attach the connection to.
    const qint64 h = script.AddObject(connection, script.FindClass(QStringLiteral("TADOConnection")));
    script.AddVariable(name, QStringLiteral("TADOConnection"), TfsVariant::Object(h));
}
