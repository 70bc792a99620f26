/*
 * Publishes date and time arithmetic to scripts, with the calculations themselves left to the
 * foundation routines. The constructor declares each row of the table; callMethod then finds the
 * branch by name, reads the arguments by position and converts the result to what the declaration
 * promises. No state is kept between calls. Declaration and branch must agree on argument order
 * and result type, since nothing but the matching name ties them together.
 */
#include "scripting/functions/fs_GDatUtilRTTI.h"

#include "foundation/GDatutil.h"
#include "platform/os/Translation.h"
#include "scripting/functions/fs_ModuleArgs.h"

namespace {

// Each row holds a Pascal-style declaration and the description shown for it. The parameter order
// here fixes the indexes used in callMethod: IncDate takes days, months, years in that order, so
// they are read from indexes 1, 2 and 3.
const struct {
    // The declaration also carries default values: displaySeconds of FloatToTimeString is False
    // when a script leaves it out, and the branch reads index 1 in either case.
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"function IncDate(ADate: TDateTime; Days, Months, Years: Integer): TDateTime",
        u"Vrací <ADate>  s přičteným počtem dní, měsíců, let." },
    { u"function IncYear(ADate: TDateTime; Delta: Integer): TDateTime",
        u"Vrací <ADate> s přičteným počtem <Delta> let." },
    { u"function IncMonth(ADate: TDateTime; Delta: Integer): TDateTime",
        u"Vrací <ADate> s přičteným počtem <Delta> měsíců." },
    { u"function IncDay(ADate: TDateTime; Delta: Integer): TDateTime",
        u"Vrací <ADate> s přičteným počtem <Delta> dnů." },
    { u"function IncTime(ADateTime: TDateTime; Hours, Minutes, Seconds, MSecs: Integer): TDateTime",
        u"Vrací <ADateTime> s přičteným počtem <Hours> hodin, <Minutes> minut, <Seconds> sekund, <MSecs> milisekund." },
    { u"function CutTime(ADateTime: TDateTime): TDateTime",
        u"Vrací hodnotu <ADateTime> bez desetiné části, tzn. nastaví čas na 00:00:00:00." },
    { u"function CutSeconds(ADateTime: TDateTime): TDateTime", u"Vrací hodnotu <dateTime> bez sekund a milisekund." },
    { u"function FirstDayOfWeek(ADate: TDateTime):TDateTime",
        u"Vrací datum prvního dne týdne předaného data <ADate>." },
    { u"function LastDayOfWeek(ADate: TDateTime):TDateTime",
        u"Vrací datum posledního dne týdne předaného data <ADate>." },
    { u"function FirstDayOfMonth(ADate: TDateTime):TDateTime",
        u"Vrací datum prvního dne měsíce předaného data <ADate>." },
    { u"function LastDayOfMonth(ADate: TDateTime):TDateTime",
        u"Vrací datum posledního dne měsíce předaného data <ADate>." },
    { u"function DateBeginOfQuarter(ADate: TDateTime): TDateTime",
        u"Vrací datum prvního dne čtvrtletí předaného data <ADate>." },
    { u"function DateEndOfQuarter(ADate: TDateTime): TDateTime",
        u"Vrací datum posledního dne čtvrtletí předaného data <ADate>." },
    { u"function DateBeginOfHalfYear(ADate: TDateTime): TDateTime",
        u"Vrací datum prvního dne pololetí předaného data <ADate>." },
    { u"function DateEndOfHalfYear(ADate: TDateTime): TDateTime",
        u"Vrací datum posledního dne pololetí předaného data <ADate>." },
    { u"function DateBeginOfYear(ADate: TDateTime): TDateTime",
        u"Vrací datum prvního dne roku předaného data <ADate>." },
    { u"function DateEndOfYear(ADate: TDateTime): TDateTime",
        u"Vrací datum posledního dne roku předaného data <ADate>." },
    { u"function DaysInPeriod(Date1, Date2: TDateTime): Longint",
        u"Varcí počet dnů mezi <Date1> a <Date2>, pokud <Date1> = <Date2> vrací 1." },
    { u"function TimeToFloat(ADateTime:TDateTime):Double",
        u"Převede časový údaj HH:MM:SS na počet hodin v reálném tvaru." },
    { u"function FloatToTime(value:Extended):TDateTime", u"Převede počet hodin v reálném tvaru na tvar dateTime." },
    { u"function FloatToTimeString(value:Extended; displaySeconds:Boolean = False):string",
        u"Převede počet hodin v reálném tvaru na tvar H:MM. Vrátí i více než 24 hodin." },
    { u"function inInterval(intFrom,intTo,timeStamp:TDateTime):boolean",
        u"Vrací zda je <timeStamp> v intervalu <intFrom> - <intTo>." },
    { u"function DayOfTheWeek(AValue: TDateTime): Word", u"Vrací číslo dne v týdnu 1-7 (1 - Pondělí)." },
    { u"function ExtractDay(ADate: TDateTime): Word", u"Vrací číslo dne daného data <ADate>." },
    { u"function ExtractMonth(ADate: TDateTime): Word", u"Vrací číslo měsíce daného data <ADate>." },
    { u"function ExtractYear(ADate: TDateTime): Word", u"Vrací číslo roku daného data <ADate>." },
    { u"procedure DateDiff(Date1, Date2: TDateTime; var Days, Months, Years: Word)",
        u"Vrací rozdíl mezi daty Date1 a Date2 jako počet dní, měsíců a let." },
    { u"function EndOfTheDay(AValue: TDateTime): TDateTime", u"Vrací poslední milisekundu dne předané hodnoty." },
    { u"function WeekOfTheYear(AValue: TDateTime):Word",
        u"Returns the week of the year represented by a TDateTime value. WeekOfTheYear returns a value between 1 and "
        u"53." },
    { u"function WeekOfTheMonth(AValue: TDateTime):Word",
        u"Returns the week of the month represented by a TDateTime value. WeekOfTheMonth returns a value between 1 and "
        u"6." },
    { u"function WeeksInYear(const AValue: TDateTime): Word",
        u"Returns the number of weeks in the year of a specified TDateTime value. WeeksInYear always returns either 52 "
        u"or 53." },
};

} // namespace

// Declares the functions in table order. Adding one takes a row in the table and a branch in
// callMethod; this loop needs no change.
TGDatUtilRTTIModule::TGDatUtilRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    // The category is passed untranslated, while each description goes through the translation
    // before it reaches the engine.
    const QString category = QStringLiteral("G Date & time functions");
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

TfsVariant TGDatUtilRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    using namespace fsargs;
    // A procedure has no result, so DateDiff leaves this Null, as does a name that no branch
    // matches.
    TfsVariant Result = TfsVariant::Null();
    // The table spells this name IncDate and the test incDate, so this branch and the four after
    // it count on a comparison that ignores letter case.
    if (sameName(M, "incDate"))
        Result = dt(IncDate(flt(h, 0), int32(h, 1), int32(h, 2), int32(h, 3)));
    else if (sameName(M, "incYear"))
        Result = dt(IncYear(flt(h, 0), int32(h, 1)));
    else if (sameName(M, "incMonth"))
        Result = dt(IncMonth(flt(h, 0), int32(h, 1)));
    else if (sameName(M, "incDay"))
        Result = dt(IncDay(flt(h, 0), int32(h, 1)));
    else if (sameName(M, "incTime"))
        Result = dt(IncTime(flt(h, 0), int32(h, 1), int32(h, 2), int32(h, 3), int32(h, 4)));
    else if (sameName(M, "CutTime"))
        Result = dt(CutTime(flt(h, 0)));
    else if (sameName(M, "CutSeconds"))
        Result = dt(CutSeconds(flt(h, 0)));
    else if (sameName(M, "FirstDayOfWeek"))
        Result = dt(FirstDayOfWeek(flt(h, 0)));
    else if (sameName(M, "LastDayOfWeek"))
        Result = dt(LastDayOfWeek(flt(h, 0)));
    else if (sameName(M, "FirstDayOfMonth"))
        Result = dt(FirstDayOfMonth(flt(h, 0)));
    else if (sameName(M, "LastDayOfMonth"))
        Result = dt(LastDayOfMonth(flt(h, 0)));
    else if (sameName(M, "DateBeginOfQuarter"))
        Result = dt(DateBeginOfQuarter(flt(h, 0)));
    else if (sameName(M, "DateEndOfQuarter"))
        Result = dt(DateEndOfQuarter(flt(h, 0)));
    else if (sameName(M, "DateBeginOfHalfYear"))
        Result = dt(DateBeginOfHalfYear(flt(h, 0)));
    else if (sameName(M, "DateEndOfHalfYear"))
        Result = dt(DateEndOfHalfYear(flt(h, 0)));
    else if (sameName(M, "DateBeginOfYear"))
        Result = dt(DateBeginOfYear(flt(h, 0)));
    else if (sameName(M, "DateEndOfYear"))
        Result = dt(DateEndOfYear(flt(h, 0)));
    else if (sameName(M, "DaysInPeriod"))
        Result = qint64(DaysInPeriod(flt(h, 0), flt(h, 1)));
    else if (sameName(M, "TimeToFloat"))
        Result = TimeToFloat(flt(h, 0));
    else if (sameName(M, "FloatToTime"))
        Result = dt(FloatToTime(flt(h, 0)));
    else if (sameName(M, "FloatToTimeString"))
        Result = FloatToTimeString(flt(h, 0), boolean(h, 1));
    else if (sameName(M, "inInterval"))
        Result = inInterval(flt(h, 0), flt(h, 1), flt(h, 2));
    else if (sameName(M, "DayOfTheWeek"))
        Result = qint64(DayOfTheWeek(flt(h, 0)));
    else if (sameName(M, "ExtractDay"))
        Result = qint64(ExtractDay(flt(h, 0)));
    else if (sameName(M, "ExtractMonth"))
        Result = qint64(ExtractMonth(flt(h, 0)));
    else if (sameName(M, "ExtractYear"))
        Result = qint64(ExtractYear(flt(h, 0)));
    else if (sameName(M, "DateDiff")) {
        // DateDiff fills three 16-bit variables by reference, matching the Word parameters of its
        // declaration. They are locals because the script's own variables can be reached only
        // through SetVParam.
        quint16 days = 0, months = 0, years = 0;
        // The two dates are indexes 0 and 1, in the order the script gave them.
        DateDiff(flt(h, 0), flt(h, 1), days, months, years);
        // Indexes 2, 3 and 4 are the var parameters Days, Months and Years. The order must match
        // the declaration: exchanging two of them would compile and run, yet give the script days
        // in place of months.
        h.SetVParam(2, TfsVariant(qint64(days)));
        h.SetVParam(3, TfsVariant(qint64(months)));
        h.SetVParam(4, TfsVariant(qint64(years)));
    } else if (sameName(M, "EndOfTheDay"))
        Result = dt(EndOfTheDay(flt(h, 0)));
    else if (sameName(M, "WeekOfTheYear"))
        Result = qint64(WeekOfTheYear(flt(h, 0)));
    else if (sameName(M, "WeekOfTheMonth"))
        Result = qint64(WeekOfTheMonth(flt(h, 0)));
    else if (sameName(M, "WeeksInYear"))
        Result = qint64(WeeksInYear(flt(h, 0)));
    // Handed back for functions and procedures alike; after DateDiff the useful values are already
    // in the script's variables.
    return Result;
}
