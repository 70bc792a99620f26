/*
 * Publishes the database core's routines to scripts through a table of declarations and a
 * dispatcher. The constructor declares each row to the engine; when a script calls one, callMethod
 * compares the name, fetches the arguments by position through fsargs and hands back the result as
 * a variant. Declaration, name test and argument index form one contract that the compiler cannot
 * check, so a parameter moved in the table must be moved in the dispatcher too. The helpers in
 * between serve calls that need more than passing arguments on: a var parameter, a nil connection,
 * a failure turned into a value.
 */
#include "scripting/functions/fs_DBUtilsRTTI.h"

#include "database/DBPlatform.h"
#include "database/DBUtils.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"
#include "scripting/functions/fs_ModuleArgs.h"

namespace {

// A row needs a branch of the same name in callMethod; without one the call would quietly return
// Null. Default values such as filtr = '' stand here alone, since the dispatcher reads that
// argument index on each call.
const struct {
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"function executeSQLCommand(connection:TADOConnection; SQLText: string; var errMsg:string): boolean",
        u"Provede SQL příkaz SQLText. Vrací true pokud byl příkaz proveden bez chyby, jinak vrací false a nastaví výstupní parametr errMsg." },
    { u"function getRecordCountFromQuery(AQuery: TADOQuery): Longint",
        u"Vrací počet záznamů kolik vrací daný SQL dotaz." },
    { u"function getNextRecordSerialNumber(_connection:TADOConnection; tableName, serialNumberFieldName:string; filtr:string = ''):longint",
        u"Nalezne pro danou tabulku nové jedinečné sériové číslo." },
    { u"function DB_DateTimeToSQLConst(connection:TADOConnection; dt:TDateTime):String",
        u"Převede hodnotu datumu a času do řetězcové konstanty pro vložení do SQL výrazu." },
    { u"function DB_DateToSQLConst(connection:TADOConnection; d:TDateTime):String",
        u"Převede hodnotu datumu do řetězcové konstanty pro vložení do SQL výrazu." },
    { u"function DB_VariantToSQLConst(connection:TADOConnection; _val:Variant; _emptyStringToNull:boolean=true):string",
        u"Převede hodnotu variant do řetězcové konstanty pro vložení do SQL výrazu. Výsledná konstanta je vytvořena podle variant typu předané hodnoty. Parametr connection je potřebný jen pro hodnoty TDateTime, jnak může být nil." },
    { u"function SQLFunc_ExtractYear(connection:TADOConnection; fieldName:String): String",
        u"Vrací část SQL dotazu, která ze zadaného pole vypočítá rok." },
    { u"function SQLFunc_ExtractMonth(connection:TADOConnection; fieldName:String): String",
        u"Vrací část SQL dotazu, která ze zadaného pole vypočítá měsíc." },
    { u"function SQLFunc_ExtractDay(connection:TADOConnection; fieldName:String):String",
        u"Vrací část SQL dotazu, která ze zadaného pole vypočítá den." },
    { u"function SQLFunc_AddYear(connection:TADOConnection; fieldName,yearCount_Expression:String): String",
        u"Vrací SQL funkci pro přičtení roků k datumovému poli" },
    { u"function SQLFunc_AddMonth(connection:TADOConnection; fieldName,monthCount_Expression:String): String",
        u"Vrací SQL funkci pro přičtení měsíců k datumovému poli" },
    { u"function SQLFunc_AddDay(connection:TADOConnection; fieldName,dayCount_Expression:String):String",
        u"Vrací SQL funkci pro přičtení dnů k datumovému poli" },
    { u"function SQL_StrConcatOperator(connection:TADOConnection):String",
        u"Vrací SQL operátor pro spojování řetězců" },
    { u"procedure DB_AddRecordToLog(connection:TADOConnection; applicationID,userName,description:string; category:string = ''; comment:string='')",
        u"Přídá záznam do systémového logu." },
    { u"function IsDataSetInInsertState(DataSet: TDataSet): Boolean",
        u"Vrací zda je dataSet ve vkládacím režimu (dsInsert)." },
    { u"function IsDataSetInEditState(DataSet: TDataSet): Boolean",
        u"Vrací zda je dataSet v editačním režimu (dsEdit)." },
};

// Gives the connection as a reference, for routines that cannot do without one. Calls that accept
// nil use ObjectParam instead and keep the pointer.
TADOConnection& connection(TfsMethodHelper& h, int i)
{
    return fsargs::object<TADOConnection>(h, i, QStringLiteral("TADOConnection"));
}

// The object is declared to scripts as TDataSet but handled here as TCustomADODataSet, which is
// why the class name and the template type differ.
TDataSetState stateOf(TfsMethodHelper& h)
{
    return fsargs::object<TCustomADODataSet>(h, 0, QStringLiteral("TDataSet")).State();
}

// Scripts run any statement they are given: they are programs that users
// write and the administrator stores. A failure is told in the result.
bool executeSQLCommand(TfsMethodHelper& h)
{
    // The arguments are fetched inside the try as well, so a standard exception raised while
    // reading them also ends as false with a message.
    try {
        connection(h, 0).Execute(fsargs::str(h, 1));
        return true;
    } catch (const std::exception& e) {
        // Exception carries its text as a QString, so that is preferred; for another standard
        // exception the 8-bit what() is converted from the local encoding.
        const auto* ex = dynamic_cast<const Exception*>(&e);
        // Index 2 is the var parameter errMsg, counted from zero as declared. On success it is not
        // touched, so the script must test the result before reading it.
        h.SetVParam(2, TfsVariant(ex ? ex->Message() : QString::fromLocal8Bit(e.what())));
        return false;
    }
}

// Never fails, as the count itself: no query, or a handle that is no longer
// valid, counts -1.
int recordCount(TfsMethodHelper& h)
{
    // The handle lookup sits inside the try too, because a stale handle can raise there. A nil
    // query skips the if and falls through to the same -1.
    try {
        if (auto* query = static_cast<TADOQuery*>(h.ObjectParam(0, QStringLiteral("TADOQuery"))))
            return getRecordCountFromQuery(*query);
    } catch (const Exception&) {
    }
    return -1;
}

// Hands the connection on as a pointer, nil included, instead of using connection(), which yields
// a reference.
QString variantConst(TfsMethodHelper& h)
{
    // The connection matters for dates only, and may be nil for the rest.
    const auto* cn = static_cast<const TADOConnection*>(h.ObjectParam(0, QStringLiteral("TADOConnection")));
    // Index 2 is _emptyStringToNull, declared with the default true.
    return DB_VariantToSQLConst(cn, h.GetVParam(1).toQVariant(), fsargs::boolean(h, 2));
}

// Indexes 1 to 5 follow the declaration: applicationID, userName, description, category, comment.
// The last two are optional for the script and default to an empty text.
void addRecordToLog(TfsMethodHelper& h)
{
    // Like the log itself, a call without a connection loses nothing but its row.
    if (auto* cn = static_cast<TADOConnection*>(h.ObjectParam(0, QStringLiteral("TADOConnection"))))
        DB_AddRecordToLog(*cn, fsargs::str(h, 1), fsargs::str(h, 2), fsargs::str(h, 3), fsargs::str(h, 4),
            fsargs::str(h, 5));
}

} // namespace

TDBUtilsRTTIModule::TDBUtilsRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    // The category goes in as it stands; the descriptions alone pass through the translation.
    const QString category = QStringLiteral("G Database Utilities");
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

// Tests the names one after another and runs the first match. The two date literal routines get a
// fixed false that the script declaration does not offer as a parameter.
TfsVariant TDBUtilsRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    using namespace fsargs;
    // Stays Null for the procedure DB_AddRecordToLog and for a name that no branch knows.
    TfsVariant Result = TfsVariant::Null();
    if (sameName(M, "executeSQLCommand"))
        Result = executeSQLCommand(h);
    else if (sameName(M, "getRecordCountFromQuery"))
        Result = recordCount(h);
    else if (sameName(M, "getNextRecordSerialNumber"))
        Result = getNextRecordSerialNumber(connection(h, 0), str(h, 1), str(h, 2), str(h, 3));
    else if (sameName(M, "DB_DateTimeToSQLConst"))
        Result = DB_DateTimeToSQLConst(connection(h, 0), false, flt(h, 1));
    else if (sameName(M, "DB_DateToSQLConst"))
        Result = DB_DateToSQLConst(connection(h, 0), false, flt(h, 1));
    else if (sameName(M, "DB_VariantToSQLConst"))
        Result = variantConst(h);
    else if (sameName(M, "SQLFunc_ExtractYear"))
        Result = SQLFunc_ExtractYear(connection(h, 0), str(h, 1));
    else if (sameName(M, "SQLFunc_ExtractMonth"))
        Result = SQLFunc_ExtractMonth(connection(h, 0), str(h, 1));
    else if (sameName(M, "SQLFunc_ExtractDay"))
        Result = SQLFunc_ExtractDay(connection(h, 0), str(h, 1));
    else if (sameName(M, "SQLFunc_AddYear"))
        Result = SQLFunc_AddYear(connection(h, 0), str(h, 1), str(h, 2));
    else if (sameName(M, "SQLFunc_AddMonth"))
        Result = SQLFunc_AddMonth(connection(h, 0), str(h, 1), str(h, 2));
    else if (sameName(M, "SQLFunc_AddDay"))
        Result = SQLFunc_AddDay(connection(h, 0), str(h, 1), str(h, 2));
    else if (sameName(M, "SQL_StrConcatOperator"))
        Result = SQL_StrConcatOperator(connection(h, 0));
    else if (sameName(M, "DB_AddRecordToLog"))
        addRecordToLog(h);
    else if (sameName(M, "IsDataSetInInsertState"))
        Result = stateOf(h) == dsInsert;
    else if (sameName(M, "IsDataSetInEditState"))
        Result = stateOf(h) == dsEdit;
    return Result;
}
