/*
 * Fills a script unit with the constants and functions that its scripts can use. Each function
 * pairs a declaration text with a handler; the handler reads its arguments by position from the
 * helper, mostly through the small readers at the top, and returns a TfsVariant. Procedures return
 * an empty variant, and those with var parameters give results back through SetVParam. Invalid
 * input leaves a handler as an exception, and script errors raised here carry position 0, 0 for
 * the runner to fill in. The category text passed last groups the functions when they are listed.
 */
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "platform/script/fsInternal.h"
#include "platform/script/fsStdLib.h"
#include "platform/os/Translation.h"

#include <QDate>
#include <QRandomGenerator>
#include <QTime>

#include <cmath>

namespace {

// These readers take a position counted from 0, and names that share a type count separately: in
// EncodeDate(Year, Month, Day: Word) the Day is 2. A position outside the list raises from
// GetVParam.
QString p0s(TfsMethodHelper& h, int i) { return h.GetVParam(i).toString(); }
double p0f(TfsMethodHelper& h, int i) { return h.GetVParam(i).toFloat(); }
qint64 p0i(TfsMethodHelper& h, int i) { return h.GetVParam(i).toInt(); }

// Marks the number as a date and time. A plain TfsVariant(double) would lose that, and Format
// below treats the two types differently.
TfsVariant dateTime(double v) { return TfsVariant::DateTime(v); }

QDate checkedDate(qint64 y, qint64 m, qint64 d)
{
    // QDate rejects days that do not exist, such as 29 February 2023, while 29 February 2024
    // passes. The year is limited separately because QDate also accepts years before 1 and after
    // 9999.
    const QDate date{int(y), int(m), int(d)};
    if (y < 1 || y > 9999 || !date.isValid())
        throw EConvertError(_(QStringLiteral("Neplatný argument pro sestavení data")));
    return date;
}

} // namespace

QString NumberToCurrencyStr(double value) { return CurrToStrF(value); }

namespace fs {

// Runs while the global unit is still being created, so everything here must work on u and not
// fetch the unit through fsGlobalUnit().
void registerStandardLibrary(TfsScript& u)
{
    const QString conv = QStringLiteral("Conversion");
    const QString str = QStringLiteral("Strings");
    const QString dt = QStringLiteral("Date & time");
    const QString math = QStringLiteral("Math");
    const QString other = QStringLiteral("Other");

    registerClassLibrary(u);
    u.AddConst(QStringLiteral("Null"), QStringLiteral("Variant"), TfsVariant::Null());
    // The largest signed 32-bit number, 2^31 - 1, although script integers travel as 64-bit
    // values.
    u.AddConst(QStringLiteral("MaxInt"), QStringLiteral("Integer"), TfsVariant(qint64(2147483647)));
    u.AddConst(QStringLiteral("Pi"), QStringLiteral("Extended"), TfsVariant(M_PI));
    // From mrOk to mrNo the numbers equal the Windows dialog results IDOK (1) to IDNO (7). Scripts
    // may compare with the bare numbers, so they must not be renumbered.
    u.AddConst(QStringLiteral("mrNone"), QStringLiteral("TModalResult"), TfsVariant(qint64(0)));
    u.AddConst(QStringLiteral("mrOk"), QStringLiteral("TModalResult"), TfsVariant(qint64(1)));
    u.AddConst(QStringLiteral("mrCancel"), QStringLiteral("TModalResult"), TfsVariant(qint64(2)));
    u.AddConst(QStringLiteral("mrAbort"), QStringLiteral("TModalResult"), TfsVariant(qint64(3)));
    u.AddConst(QStringLiteral("mrRetry"), QStringLiteral("TModalResult"), TfsVariant(qint64(4)));
    u.AddConst(QStringLiteral("mrIgnore"), QStringLiteral("TModalResult"), TfsVariant(qint64(5)));
    u.AddConst(QStringLiteral("mrYes"), QStringLiteral("TModalResult"), TfsVariant(qint64(6)));
    u.AddConst(QStringLiteral("mrNo"), QStringLiteral("TModalResult"), TfsVariant(qint64(7)));

    u.AddMethod(QStringLiteral("function IntToStr(i: Int64): String"),
                [](TfsMethodHelper& h) { return TfsVariant(IntToStr(p0i(h, 0))); }, conv);
    u.AddMethod(QStringLiteral("function StrToInt(s: String): Integer"),
                [](TfsMethodHelper& h) { return TfsVariant(qint64(StrToInt(p0s(h, 0)))); }, conv);
    u.AddMethod(QStringLiteral("function StrToInt64(s: String): Int64"),
                [](TfsMethodHelper& h) { return TfsVariant(StrToInt64(p0s(h, 0))); }, conv);
    // The default is narrowed to 32 bits before the call, in line with the declared Integer.
    u.AddMethod(QStringLiteral("function StrToIntDef(s: String; Default: Integer): Integer"),
                [](TfsMethodHelper& h) { return TfsVariant(qint64(StrToIntDef(p0s(h, 0), int(p0i(h, 1))))); }, conv);
    u.AddMethod(QStringLiteral("function FloatToStr(e: Extended): String"),
                [](TfsMethodHelper& h) { return TfsVariant(FloatToStr(p0f(h, 0))); }, conv);
    u.AddMethod(QStringLiteral("function StrToFloat(s: String): Extended"),
                [](TfsMethodHelper& h) { return TfsVariant(StrToFloat(p0s(h, 0))); }, conv);
    u.AddMethod(QStringLiteral("function StrToFloatDef(s: String; Default: Extended): Extended"),
                [](TfsMethodHelper& h) {
                    double v = 0;
                    // The default is used only when the text does not parse, so
                    // StrToFloatDef('abc', 1.5) gives 1.5 and no exception.
                    return TfsVariant(TryStrToFloat(p0s(h, 0), v) ? v : p0f(h, 1));
                },
                conv);
    u.AddMethod(QStringLiteral("function BoolToStr(B: Boolean): String"),
                [](TfsMethodHelper& h) {
                    // Reads the boolean field directly, which relies on the argument having been
                    // converted to the declared Boolean. The words are not translated, so the text
                    // is the same in every language.
                    return TfsVariant(h.GetVParam(0).b ? QStringLiteral("True") : QStringLiteral("False"));
                },
                conv);
    u.AddMethod(QStringLiteral("function IntToHex(Value: Int64; Digits: Integer): String"),
                [](TfsMethodHelper& h) {
                    // The unsigned cast gives negative numbers their two's complement form: -1
                    // becomes sixteen F digits.
                    QString s = QString::number(quint64(p0i(h, 0)), 16).toUpper();
                    // Digits is a minimum width and does not shorten: 255 with 4 gives 00FF, and
                    // 4096 with 2 gives 1000. The limit of 64 keeps a huge width from building a
                    // huge string.
                    const qint64 digits = std::min<qint64>(p0i(h, 1), 64);
                    while (s.size() < digits)
                        s.prepend(QLatin1Char('0'));
                    return TfsVariant(s);
                },
                conv);
    u.AddMethod(QStringLiteral("function VarToStr(v: Variant): String"),
                [](TfsMethodHelper& h) { return TfsVariant(h.GetVParam(0).toString()); }, conv);
    u.AddMethod(QStringLiteral("function Format(Fmt: String; Args: array of const): String"),
                [](TfsMethodHelper& h) {
                    QVariantList args;
                    // The open array arrives as one array value whose items keep their own types.
                    // Dates are passed as plain numbers, so a number format can be applied to
                    // them.
                    for (const TfsVariant& a : h.GetVParam(1).items())
                        args.append(a.type == TfsVType::DateTime ? QVariant(a.d) : a.toQVariant());
                    return TfsVariant(Format(p0s(h, 0), args));
                },
                str);
    u.AddMethod(QStringLiteral("function FormatFloat(Fmt: String; Value: Extended): String"),
                [](TfsMethodHelper& h) { return TfsVariant(FormatFloat(p0s(h, 0), p0f(h, 1))); }, conv);
    u.AddMethod(QStringLiteral("function NumberToCurrencyStr(value: Currency): String"),
                [](TfsMethodHelper& h) { return TfsVariant(NumberToCurrencyStr(p0f(h, 0))); }, conv);

    // trimmed() removes what Qt counts as white space, including the no-break space. TrimLeft and
    // TrimRight below instead cut characters with codes up to 32, so they keep a no-break space
    // but remove other control characters.
    u.AddMethod(QStringLiteral("function Trim(s: String): String"),
                [](TfsMethodHelper& h) { return TfsVariant(p0s(h, 0).trimmed()); }, str);
    u.AddMethod(QStringLiteral("function TrimLeft(s: String): String"),
                [](TfsMethodHelper& h) {
                    const QString s = p0s(h, 0);
                    qsizetype k = 0;
                    // The length test comes first, so a string of blanks ends with k at its size
                    // and gives an empty result.
                    while (k < s.size() && s.at(k).unicode() <= ' ')
                        ++k;
                    return TfsVariant(s.mid(k));
                },
                str);
    u.AddMethod(QStringLiteral("function TrimRight(s: String): String"),
                [](TfsMethodHelper& h) {
                    QString s = p0s(h, 0);
                    // The empty test must come first, because back() may not be called on an empty
                    // string.
                    while (!s.isEmpty() && s.back().unicode() <= ' ')
                        s.chop(1);
                    return TfsVariant(s);
                },
                str);
    u.AddMethod(QStringLiteral("function UpperCase(s: String): String"),
                [](TfsMethodHelper& h) { return TfsVariant(p0s(h, 0).toUpper()); }, str);
    u.AddMethod(QStringLiteral("function LowerCase(s: String): String"),
                [](TfsMethodHelper& h) { return TfsVariant(p0s(h, 0).toLower()); }, str);
    // Does the same as UpperCase: toUpper() follows Unicode and not the system locale, so accented
    // letters change in both functions.
    u.AddMethod(QStringLiteral("function AnsiUpperCase(s: String): String"),
                [](TfsMethodHelper& h) { return TfsVariant(p0s(h, 0).toUpper()); }, str);
    u.AddMethod(QStringLiteral("function AnsiLowerCase(s: String): String"),
                [](TfsMethodHelper& h) { return TfsVariant(p0s(h, 0).toLower()); }, str);
    // Only the sign of the result has a meaning. The order follows character codes after case
    // folding, not the alphabet of a language, so "z" comes before "á".
    u.AddMethod(QStringLiteral("function CompareText(s1, s2: String): Integer"),
                [](TfsMethodHelper& h) {
                    return TfsVariant(qint64(QString::compare(p0s(h, 0), p0s(h, 1), Qt::CaseInsensitive)));
                },
                str);
    // Here case counts, and capitals have lower codes: "B" sorts before "a".
    u.AddMethod(QStringLiteral("function CompareStr(s1, s2: String): Integer"),
                [](TfsMethodHelper& h) { return TfsVariant(qint64(QString::compare(p0s(h, 0), p0s(h, 1)))); }, str);
    u.AddMethod(QStringLiteral("function SameText(s1, s2: String): Boolean"),
                [](TfsMethodHelper& h) {
                    return TfsVariant(QString::compare(p0s(h, 0), p0s(h, 1), Qt::CaseInsensitive) == 0);
                },
                str);
    u.AddMethod(QStringLiteral("function QuotedStr(s: String): String"),
                [](TfsMethodHelper& h) {
                    QString s = p0s(h, 0);
                    // Inner quotes are doubled before the outer ones are added, otherwise the
                    // outer ones would be doubled too: it's becomes 'it''s'.
                    s.replace(QLatin1Char('\''), QStringLiteral("''"));
                    return TfsVariant(QLatin1Char('\'') + s + QLatin1Char('\''));
                },
                str);
    u.AddMethod(QStringLiteral("function StringOfChar(c: Char; Count: Integer): String"),
                [](TfsMethodHelper& h) {
                    const qint64 n = p0i(h, 1);
                    // Checked before the string is built, so a mistaken count gives a script error
                    // instead of a huge allocation. Exactly 100000000 is still accepted, and zero
                    // or a negative count gives an empty string.
                    if (n > 100000000)
                        throw EfsScriptError(_(QStringLiteral("Neplatná délka %1")).arg(n), 0, 0);
                    return TfsVariant(n <= 0 ? QString() : QString(n, QChar(h.GetVParam(0).toChar())));
                },
                str);

    u.AddMethod(QStringLiteral("function Date: TDateTime"), [](TfsMethodHelper&) { return dateTime(Date()); }, dt);
    u.AddMethod(QStringLiteral("function Now: TDateTime"), [](TfsMethodHelper&) { return dateTime(Now()); }, dt);
    // A date value counts whole days, and its fraction is the time of day, so removing the whole
    // part leaves the time.
    u.AddMethod(QStringLiteral("function Time: TDateTime"),
                [](TfsMethodHelper&) { return dateTime(Now() - std::floor(Now())); }, dt);
    u.AddMethod(QStringLiteral("function FormatDateTime(Fmt: String; DateTime: TDateTime): String"),
                [](TfsMethodHelper& h) { return TfsVariant(FormatDateTime(p0s(h, 0), p0f(h, 1))); }, dt);
    u.AddMethod(QStringLiteral("function DateToStr(e: TDateTime): String"),
                [](TfsMethodHelper& h) { return TfsVariant(DateToStr(p0f(h, 0))); }, dt);
    u.AddMethod(QStringLiteral("function TimeToStr(e: TDateTime): String"),
                [](TfsMethodHelper& h) { return TfsVariant(TimeToStr(p0f(h, 0))); }, dt);
    u.AddMethod(QStringLiteral("function DateTimeToStr(e: TDateTime): String"),
                [](TfsMethodHelper& h) { return TfsVariant(DateTimeToStr(p0f(h, 0))); }, dt);
    u.AddMethod(QStringLiteral("function StrToDate(s: String): TDateTime"),
                [](TfsMethodHelper& h) { return dateTime(StrToDate(p0s(h, 0))); }, dt);
    u.AddMethod(QStringLiteral("function StrToTime(s: String): TDateTime"),
                [](TfsMethodHelper& h) { return dateTime(StrToTime(p0s(h, 0))); }, dt);
    u.AddMethod(QStringLiteral("function StrToDateTime(s: String): TDateTime"),
                [](TfsMethodHelper& h) { return dateTime(StrToDateTime(p0s(h, 0))); }, dt);
    u.AddMethod(QStringLiteral("function EncodeDate(Year, Month, Day: Word): TDateTime"),
                [](TfsMethodHelper& h) {
                    // The parts are checked first, so 30 February raises an error and does not
                    // roll over into March.
                    return dateTime(EncodeDateTime(checkedDate(p0i(h, 0), p0i(h, 1), p0i(h, 2))));
                },
                dt);
    u.AddMethod(QStringLiteral("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime"),
                [](TfsMethodHelper& h) {
                    const qint64 hh = p0i(h, 0), mm = p0i(h, 1), ss = p0i(h, 2), ms = p0i(h, 3);
                    // The latest time accepted is 23:59:59.999, which keeps the result below one
                    // whole day; 24:00 is refused.
                    if (hh > 23 || mm > 59 || ss > 59 || ms > 999)
                        throw EConvertError(_(QStringLiteral("Neplatný argument pro sestavení času")));
                    // The time is added up in milliseconds and divided by the 86400000 in a day:
                    // 18:00 is 64800000 / 86400000 = 0.75.
                    return dateTime((hh * 3600000.0 + mm * 60000.0 + ss * 1000.0 + ms) / 86400000.0);
                },
                dt);
    u.AddMethod(QStringLiteral("procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)"),
                [](TfsMethodHelper& h) {
                    const QDate d = DateOf(p0f(h, 0));
                    // Parameter 0 is the input, so the var parameters start at 1 and must be
                    // written in the order of the declaration.
                    h.SetVParam(1, TfsVariant(qint64(d.year())));
                    h.SetVParam(2, TfsVariant(qint64(d.month())));
                    h.SetVParam(3, TfsVariant(qint64(d.day())));
                    return TfsVariant();
                },
                dt);
    u.AddMethod(QStringLiteral("procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)"),
                [](TfsMethodHelper& h) {
                    // The time is split once, so the four parts belong to the same moment.
                    const QTime t = TimeOf(p0f(h, 0));
                    h.SetVParam(1, TfsVariant(qint64(t.hour())));
                    h.SetVParam(2, TfsVariant(qint64(t.minute())));
                    h.SetVParam(3, TfsVariant(qint64(t.second())));
                    h.SetVParam(4, TfsVariant(qint64(t.msec())));
                    return TfsVariant();
                },
                dt);
    // QDate numbers the days from Monday as 1 to Sunday as 7. The remainder turns 7 into 0 and
    // adding 1 shifts the week: Sunday 7 gives 1, Monday 1 gives 2 and Saturday 6 gives 7.
    u.AddMethod(QStringLiteral("function DayOfWeek(Date: TDateTime): Integer"),
                [](TfsMethodHelper& h) {
                    // Sunday is 1.
                    return TfsVariant(qint64(DateOf(p0f(h, 0)).dayOfWeek() % 7 + 1));
                },
                dt);

    // Cuts towards zero, so -2.7 gives -2 and not -3. The result stays a real number.
    u.AddMethod(QStringLiteral("function Int(e: Extended): Extended"),
                [](TfsMethodHelper& h) { return TfsVariant(std::trunc(p0f(h, 0))); }, math);
    u.AddMethod(QStringLiteral("function Frac(X: Extended): Extended"),
                [](TfsMethodHelper& h) {
                    const double x = p0f(h, 0);
                    // Uses the same cut as Int, so the sign is kept: -2.75 gives -0.75, and Int
                    // and Frac add up to the argument.
                    return TfsVariant(x - std::trunc(x));
                },
                math);
    u.AddMethod(QStringLiteral("function Sqrt(e: Extended): Extended"),
                [](TfsMethodHelper& h) {
                    const double x = p0f(h, 0);
                    // std::sqrt would return NaN for a negative number without raising, and the
                    // script would go on calculating with it.
                    if (x < 0)
                        throw EfsScriptError(_(QStringLiteral("Neplatná operace s reálným číslem")), 0, 0);
                    return TfsVariant(std::sqrt(x));
                },
                math);
    u.AddMethod(QStringLiteral("function Sin(e: Extended): Extended"),
                [](TfsMethodHelper& h) { return TfsVariant(std::sin(p0f(h, 0))); }, math);
    u.AddMethod(QStringLiteral("function Cos(e: Extended): Extended"),
                [](TfsMethodHelper& h) { return TfsVariant(std::cos(p0f(h, 0))); }, math);
    u.AddMethod(QStringLiteral("function Exp(X: Extended): Extended"),
                [](TfsMethodHelper& h) { return TfsVariant(std::exp(p0f(h, 0))); }, math);
    u.AddMethod(QStringLiteral("function Ln(X: Extended): Extended"),
                [](TfsMethodHelper& h) {
                    const double x = p0f(h, 0);
                    // Zero is refused as well, because std::log(0) gives minus infinity and no
                    // exception.
                    if (x <= 0)
                        throw EfsScriptError(_(QStringLiteral("Neplatná operace s reálným číslem")), 0, 0);
                    return TfsVariant(std::log(x));
                },
                math);
    u.AddMethod(QStringLiteral("function Power(Base, Exponent: Extended): Extended"),
                [](TfsMethodHelper& h) { return TfsVariant(std::pow(p0f(h, 0), p0f(h, 1))); }, math);
    u.AddMethod(QStringLiteral("function Random(Range: Integer): Integer"),
                [](TfsMethodHelper& h) {
                    const qint64 r = p0i(h, 0);
                    // The upper bound is excluded: Random(6) gives 0 to 5. The test for zero and
                    // below must come before the unsigned cast, which would turn -1 into an
                    // enormous range. Qt's global generator seeds itself and may be used from
                    // several threads.
                    return TfsVariant(r <= 0 ? qint64(0) : qint64(QRandomGenerator::global()->bounded(quint64(r))));
                },
                math);
    // Returns one of the two arguments unchanged, so it keeps its own type inside the Variant. If
    // they compare as equal, the first one is returned, and Min does the same.
    u.AddMethod(QStringLiteral("function Max(A, B: Variant): Variant"),
                [](TfsMethodHelper& h) {
                    return TfsVariant::compare(h.GetVParam(0), h.GetVParam(1)) >= 0 ? h.GetVParam(0) : h.GetVParam(1);
                },
                math);
    u.AddMethod(QStringLiteral("function Min(A, B: Variant): Variant"),
                [](TfsMethodHelper& h) {
                    return TfsVariant::compare(h.GetVParam(0), h.GetVParam(1)) <= 0 ? h.GetVParam(0) : h.GetVParam(1);
                },
                math);

    // Both values are worked out before the handler is called, so IIF(X <> 0, 10 / X, 0) still
    // divides when X is 0. Such a case needs an if statement in the script.
    u.AddMethod(QStringLiteral("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"),
                [](TfsMethodHelper& h) { return h.GetVParam(0).toBool() ? h.GetVParam(1) : h.GetVParam(2); }, other);
    // Gives the same empty value that GetVariable returns for an unknown name.
    u.AddMethod(QStringLiteral("function Unassigned: Variant"), [](TfsMethodHelper&) { return TfsVariant(); },
                other);
    u.AddMethod(QStringLiteral("procedure ShowMessage(Msg: Variant)"),
                [](TfsMethodHelper& h) {
                    // Both the script and its dialog service may be missing. The message is then
                    // dropped and the script goes on, so a run without dialogs does not fail here.
                    TfsDialogService* d = h.Script ? h.Script->DialogService() : nullptr;
                    if (d)
                        d->ShowMessage(h.GetVParam(0).toString());
                    return TfsVariant();
                },
                other);
    // The return type has to be written out: Abort() does not come back, so the body has no return
    // statement, and a lambda deduced as void would not fit TfsCallMethod.
    u.AddMethod(QStringLiteral("procedure Abort"), [](TfsMethodHelper&) -> TfsVariant { Abort(); }, other);
}

} // namespace fs
