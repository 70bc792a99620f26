/*
 * Lets scripts read, replace and rebuild the clauses of a select statement held in a string list.
 * The constructor registers the signatures, and callMethod finds the handler by name, either in
 * the getter and setter tables or in a branch of its own. Functions that change a statement work
 * on a copy of the list's lines and pass it to store, which updates the script's list only if the
 * text differs. Functions that only read take the lines directly and never reach store.
 */
#include "scripting/functions/fs_GSQLUtils.h"

#include "database/DBSQLUtils.h"
#include "platform/os/Translation.h"
#include "scripting/functions/fs_ModuleArgs.h"

namespace {

// A row here only declares the function to scripts. It also needs an entry in kGetters or
// kSetters, or a branch in callMethod, under the same name.
const struct {
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"proocedure DecomposeSQLSelectClause(const SQL:TStrings;var selectPart,fromPart,wherePart,groupByPart,havingPart,unionPart, orderByPart:String)",
        u"Decomposes SQL select to particular parts." },
    { u"procedure ComposeSQLSelectClause(SQL:TStrings;selectPart,fromPart,wherePart,groupByPart,havingPart,unionPart, orderByPart:String)",
        u"Composes SQL select from particular parts." },
    { u"function GetSelectPartOfSQLSelectClause(SQL:TStrings):String",
        u"Returns SELECT part of given SQL query." },
    { u"function GetFromPartOfSQLSelectClause(SQL:TStrings):String",
        u"Returns FROM part of given SQL query." },
    { u"function GetWherePartOfSQLSelectClause(SQL:TStrings):String",
        u"Returns WHERE part of given SQL query." },
    { u"function GetGroupByPartOfSQLSelectClause(SQL:TStrings):String",
        u"Returns GROUP BY part of given SQL query." },
    { u"function GetHavingPartOfSQLSelectClause(SQL:TStrings):String",
        u"Returns HAVING part of given SQL query." },
    { u"function GetUnionPartOfSQLSelectClause(SQL:TStrings):String",
        u"Returns UNION part of given SQL query." },
    { u"function GetOrderByPartOfSQLSelectClause(SQL:TStrings):String",
        u"Returns ORDER BY part of given SQL query." },
    { u"procedure SetSelectPartOfSQLSelectClause(SQL:TStrings;part:String)",
        u"Sets SELECT part to given SQL query." },
    { u"procedure SetFromPartOfSQLSelectClause(SQL:TStrings;part:String)",
        u"Sets FROM part to given SQL query." },
    { u"procedure SetWherePartOfSQLSelectClause(SQL:TStrings;part:String)",
        u"Sets WHERE part to given SQL query." },
    { u"procedure SetGroupByPartOfSQLSelectClause(SQL:TStrings;part:String)",
        u"Sets GROUP BY part to given SQL query." },
    { u"procedure SetHavingPartOfSQLSelectClause(SQL:TStrings;part:String)",
        u"Sets HAVING part to given SQL query." },
    { u"procedure SetUnionPartOfSQLSelectClause(SQL:TStrings;part:String)",
        u"Sets UNION part to given SQL query." },
    { u"procedure SetOrderByPartOfSQLSelectClause(SQL:TStrings;part:String)",
        u"Sets ORDER BY part to given SQL query." },
    { u"procedure AppendToWherePartOfSQLSelectClause(SQL:TStrings; appendpart:String)",
        u"Appends condition to WHERE part of given SQL query." },
    { u"procedure DeleteOrderByClauseInSQL(SQL:TStrings)",
        u"Deletes ORDER BY part of given SQL query." },
    { u"function ConcatenateWherePartsOfSQL(whereParts: array of String):String",
        u"Concatenates WHERE parts of SQL query." },
    { u"function GetAliasFromTableName(SQL:TStrings; tableName:String):String",
        u"Returns givent table alias of SQL query." },
};

using Getter = QString (*)(const QStringList&);
using Setter = void (*)(QStringList&, const QString&);

// Functions that take the statement alone and return one clause as text. A further one of this
// shape needs only a row here and a signature in kFunctions.
const struct {
    const char* name;
    Getter get;
} kGetters[] = {
    { "GetSelectPartOfSQLSelectClause", GetSelectPartOfSQLSelectClause },
    { "GetFromPartOfSQLSelectClause", GetFromPartOfSQLSelectClause },
    { "GetWherePartOfSQLSelectClause", GetWherePartOfSQLSelectClause },
    { "GetGroupByPartOfSQLSelectClause", GetGroupByPartOfSQLSelectClause },
    { "GetHavingPartOfSQLSelectClause", GetHavingPartOfSQLSelectClause },
    { "GetUnionPartOfSQLSelectClause", GetUnionPartOfSQLSelectClause },
    { "GetOrderByPartOfSQLSelectClause", GetOrderByPartOfSQLSelectClause },
};

// Functions that change the statement in place from one text argument.
// AppendToWherePartOfSQLSelectClause is listed too because it has the same parameters, though it
// adds to a clause where the others set one.
const struct {
    const char* name;
    Setter set;
} kSetters[] = {
    { "SetSelectPartOfSQLSelectClause", SetSelectPartOfSQLSelectClause },
    { "SetFromPartOfSQLSelectClause", SetFromPartOfSQLSelectClause },
    { "SetWherePartOfSQLSelectClause", SetWherePartOfSQLSelectClause },
    { "SetGroupByPartOfSQLSelectClause", SetGroupByPartOfSQLSelectClause },
    { "SetHavingPartOfSQLSelectClause", SetHavingPartOfSQLSelectClause },
    { "SetUnionPartOfSQLSelectClause", SetUnionPartOfSQLSelectClause },
    { "SetOrderByPartOfSQLSelectClause", SetOrderByPartOfSQLSelectClause },
    { "AppendToWherePartOfSQLSelectClause", AppendToWherePartOfSQLSelectClause },
};

// The list takes the changed statement; a failed change leaves it as it was.
void store(TfsStrings& list, const QStringList& sql)
{
    // Equal lines in the same order count as unchanged, so the list is not pushed for nothing.
    if (sql == list.Items)
        return;
    // The new lines must be in place before Push, which gets no argument and can work only from
    // the list's own state.
    list.Items = sql;
    list.Push();
}

// Splits the statement at parameter 0 into the var parameters 1 to 7. The statement's own list is
// not changed.
void decompose(TfsMethodHelper& h)
{
    // The order is that of the signature: select, from, where, group by, having, union, order by.
    // It must match the call below as well as the script's parameters.
    QString parts[7];
    DecomposeSQLSelectClause(fsargs::lines(h, 0).Items, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5],
        parts[6]);
    // The shift by one skips the SQL parameter: parts[0], the select part, goes to parameter 1 and
    // parts[6], the order by part, to parameter 7. Empty parts are written too, so the script's
    // variables keep no text from an earlier call.
    for (int i = 0; i < 7; ++i)
        h.SetVParam(i + 1, TfsVariant(parts[i]));
}

// The reverse of decompose: parameters 1 to 7 supply the clauses in the same order, and the result
// goes into the list at parameter 0.
void compose(TfsMethodHelper& h)
{
    using fsargs::str;
    TfsStrings& list = fsargs::lines(h, 0);
    // A copy, so that store can still compare the result with the old lines. Working on list.Items
    // directly would make the two always equal and Push would never run.
    QStringList sql = list.Items;
    ComposeSQLSelectClause(sql, str(h, 1), str(h, 2), str(h, 3), str(h, 4), str(h, 5), str(h, 6), str(h, 7));
    store(list, sql);
}

void deleteOrderBy(TfsMethodHelper& h)
{
    // Held by reference because store has to update the script's own list, not a copy of it.
    TfsStrings& list = fsargs::lines(h, 0);
    QStringList sql = list.Items;
    DeleteOrderByClauseInSQL(sql);
    store(list, sql);
}

// Turns the script's array into a string list, keeping the order of its elements. An empty array
// passes an empty list on.
QString concatenate(TfsMethodHelper& h)
{
    QStringList parts;
    for (const TfsVariant& item : h.GetVParam(0).items())
        parts.append(item.toString());
    return ConcatenateWherePartsOfSQL(parts);
}

} // namespace

TGSQLUtilsRTTIModule::TGSQLUtilsRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    const QString category = QStringLiteral("G SQL Utils");
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

// Tries the two whole-statement functions first, then the tables, then the remaining names. The
// names are all different, so this order does not affect which handler runs.
TfsVariant TGSQLUtilsRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    using namespace fsargs;
    // Returned as it is by the procedures and for an unknown name.
    TfsVariant Result = TfsVariant::Null();
    if (sameName(M, "DecomposeSQLSelectClause")) {
        decompose(h);
        return Result;
    }
    if (sameName(M, "ComposeSQLSelectClause")) {
        compose(h);
        return Result;
    }
    // A getter receives the lines as a constant list, so its result is returned at once with
    // nothing to store.
    for (const auto& g : kGetters)
        if (sameName(M, g.name))
            return g.get(lines(h, 0).Items);
    for (const auto& s : kSetters)
        if (sameName(M, s.name)) {
            // The same steps as in compose: copy the lines, change the copy, store it. If the
            // setter throws, store is not reached and the script's list keeps its lines.
            TfsStrings& list = lines(h, 0);
            QStringList sql = list.Items;
            s.set(sql, str(h, 1));
            store(list, sql);
            return Result;
        }
    if (sameName(M, "DeleteOrderByClauseInSQL"))
        deleteOrderBy(h);
    else if (sameName(M, "ConcatenateWherePartsOfSQL"))
        Result = concatenate(h);
    else if (sameName(M, "GetAliasFromTableName"))
        Result = GetAliasFromTableName(lines(h, 0).Items, str(h, 1));
    return Result;
}
