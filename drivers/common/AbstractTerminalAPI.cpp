/*
 * Supplies the default behaviour of a terminal driver, so that a concrete one overrides only what
 * its device can do. Optional features come as a query that answers false, next to begin, send or
 * receive, and end methods that do nothing or hand back neutral results. Operations without a
 * sensible neutral result throw instead. The second half reads driver settings from text with one
 * name=value pair per line: parameterLines() splits it, parameterValue() finds an entry, and the
 * typed getters convert it, fall back to a default when it is empty and turn conversion errors
 * into TAbstractTerminalAPIException.
 */
#include "drivers/common/AbstractTerminalAPI.h"

#include "foundation/RegionalSettings.h"

#include <QRegularExpression>

TAbstractTerminalAPI::TAbstractTerminalAPI(const QString& _terminalID, TKindOfTerminal _kind,
                                           int _generateDaysAhead, const QString& _parameters)
    : FTerminalID(_terminalID), FKind(_kind), FGenerateDaysAhead(_generateDaysAhead), FParameters(_parameters)
{
}

TAbstractTerminalAPI::~TAbstractTerminalAPI() = default;

namespace {
// For methods that have no usable default and must be overridden. Being noreturn, it lets a method
// with a result end in this call without a return statement.
[[noreturn]] void abstractError()
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}
} // namespace

QString TAbstractTerminalAPI::getDeafutParams()
{
    return QString();
}

QString TAbstractTerminalAPI::getNameOfParamsEditorLibrary()
{
    abstractError();
}

void TAbstractTerminalAPI::loadParameters(const QString&)
{
    abstractError();
}

// Keeps the reason and the connection string for the methods called during the session;
// endCommunication() resets both.
void TAbstractTerminalAPI::beginCommunication(int reason, const QString& connectionString)
{
    FReasonOfCommunication = reason;
    FConnectionString = connectionString;
}

void TAbstractTerminalAPI::endCommunication()
{
    FReasonOfCommunication = 0;
    FConnectionString.clear();
}

// Unlike the read functions below, this reports the missing support as its result text and does
// not throw.
QString TAbstractTerminalAPI::testOfConnection()
{
    return QStringLiteral("Terminál nepodporuje test spojení!");
}

// Throws, because an empty result could be taken for a medium that was really read.
QString TAbstractTerminalAPI::readCurrentKeyID(int, bool)
{
    throw TAbstractTerminalAPIException(
        QStringLiteral("Funkce čtení čísla naposleny načteného ID média není terminálem podporována!"));
}

void TAbstractTerminalAPI::readCurrentTemplate(std::uint8_t*, std::int32_t&)
{
    throw TAbstractTerminalAPIException(
        QStringLiteral("Funkce čtení aktuální biometrické šablony není terminálem podporována!"));
}

// These two have no query for support, so they do nothing and can be called on a driver that
// doesn't override them.
void TAbstractTerminalAPI::sendCurrentDateTime(TDateTime) {}
void TAbstractTerminalAPI::sendTerminalSetting(const QString&) {}

bool TAbstractTerminalAPI::menuTypeDescriptionSupported() { return false; }
void TAbstractTerminalAPI::beginOfMenuTypeDescriptionSending(std::uint32_t) {}
void TAbstractTerminalAPI::sendMenuTypeDescriptionItem(int, const char16_t*, bool) {}
void TAbstractTerminalAPI::endOfMenuTypeDescriptionSending() {}

// A driver that overrides this to return true has to override the three sending methods as well,
// otherwise the menu is silently dropped. The same holds for the other groups of this shape.
bool TAbstractTerminalAPI::menuSupported() { return false; }
void TAbstractTerminalAPI::beginOfMenuSending(std::uint32_t, std::uint32_t) {}
void TAbstractTerminalAPI::sendMenuItem(TDateTime, TDateTime, int, int, int, const QString&, const QString&, bool) {}
void TAbstractTerminalAPI::endOfMenuSending() {}

bool TAbstractTerminalAPI::dispenseTimesSupported() { return false; }
void TAbstractTerminalAPI::beginOfDispenseTimesSending(std::uint32_t) {}
void TAbstractTerminalAPI::sendDispenseTime(TDateTime, TDateTime, int, int, int, bool) {}
void TAbstractTerminalAPI::endOfDispenseTimesSending() {}

bool TAbstractTerminalAPI::userInformaitonsAreSupported(bool& templateRequired)
{
    // The output is set even though the answer is false, so the caller never reads an
    // uninitialised flag.
    templateRequired = false;
    return false;
}
bool TAbstractTerminalAPI::templatesAreSupported() { return false; }
void TAbstractTerminalAPI::beginOfUserInfoSending(int, std::uint32_t) {}
void TAbstractTerminalAPI::sendUserInfo(const QString&, const QString&, const QString&, const QString&, int, int,
                                        int, int, bool, bool, bool, bool, double, double, const std::uint8_t*, int,
                                        bool)
{
}
void TAbstractTerminalAPI::endOfUserInfoSending() {}

// Leaves the output argument as the caller passed it, so it means nothing when the answer is
// false.
bool TAbstractTerminalAPI::ordersAreSupported(std::int32_t&) { return false; }
void TAbstractTerminalAPI::beginOfOrdersSending(std::uint32_t) {}
void TAbstractTerminalAPI::sendOrder(const QString&, const QString&, int, int, int, int, int, TDateTime, bool) {}
void TAbstractTerminalAPI::endOfOrdersSending() {}

bool TAbstractTerminalAPI::exchangeOrdersAreSupported() { return false; }
void TAbstractTerminalAPI::beginOfExchangeOrdersSending(std::uint32_t) {}
bool TAbstractTerminalAPI::sendExchangeOrder(const QString&, const QString&, int, int, int, int, int, TDateTime, bool,
                                             bool)
{
    return false;
}
void TAbstractTerminalAPI::endOfExchangeOrdersSending() {}

bool TAbstractTerminalAPI::LOGMessagesSupported() { return false; }
// Announces zero messages and no threaded writing. The two other receiving groups begin in the
// same way.
int TAbstractTerminalAPI::beginLOGMessagesReceiving(bool& threadedWriting)
{
    threadedWriting = false;
    return 0;
}
// Returns true without filling the strings, so they keep whatever the caller had in them.
bool TAbstractTerminalAPI::receiveLOGMessage(QString&, QString&, QString&, QString&) { return true; }
void TAbstractTerminalAPI::endLOGMessagesReceiving() {}

bool TAbstractTerminalAPI::ordersReceivingSupported() { return false; }
int TAbstractTerminalAPI::beginOfOredrsReceiving(bool& threadedWriting)
{
    threadedWriting = false;
    return 0;
}
bool TAbstractTerminalAPI::receiveOfOrderRecord(QString&, QString&, std::int32_t&, std::int32_t&, std::int32_t&,
                                                TDateTime&, TDateTime&, std::int32_t&, bool&)
{
    return true;
}
void TAbstractTerminalAPI::endOfOrderReceiving() {}

bool TAbstractTerminalAPI::dispenseReceivingSupported() { return false; }
int TAbstractTerminalAPI::beginOfDispenseReceiving(bool& threadedWriting)
{
    threadedWriting = false;
    return 0;
}
bool TAbstractTerminalAPI::receiveOfDispenseRecord(QString&, QString&, std::int32_t&, std::int32_t&, std::int32_t&,
                                                   TDateTime&, TDateTime&, bool&, bool&)
{
    return true;
}
void TAbstractTerminalAPI::endOfDispenseReceiving() {}

// ---- parameter readers ----

QStringList TAbstractTerminalAPI::parameterLines(const QString& parameters)
{
    // CR, LF and CR LF all end a line; a final line break adds no empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // The pattern tries CR LF before the single characters; otherwise that pair would count as two
    // breaks with an empty line between them. "A=1\r\nB=2\r\n" splits into "A=1", "B=2" and an
    // empty rest, which is removed. An empty text gives one empty line and so ends as an empty
    // list. Empty lines elsewhere stay, and parameterValue() passes over them.
    QStringList lines = parameters.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The first line with a matching name wins, and case doesn't matter. Only the first equals sign
// divides, so "Key=a=b" gives "a=b". Nothing is trimmed: "Port =5" isn't found under "Port". A
// missing name and an entry with nothing after the sign both give an empty string, so the getters
// treat them alike.
QString TAbstractTerminalAPI::parameterValue(const QString& name, const QStringList& list)
{
    for (const QString& line : list) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

namespace {
QString parameterErrorPrefix(const QString& name)
{
    return QStringLiteral("Chybně zadán parametr: \"") + name + QStringLiteral("\"!");
}

[[noreturn]] void dateEncodeError()
{
    throw EConvertError(QStringLiteral("Neplatný argument pro sestavení data"));
}

[[noreturn]] void timeEncodeError()
{
    throw EConvertError(QStringLiteral("Neplatný argument pro sestavení času"));
}

// Words are the runs between separators; runs of separators count as one.
QStringList words(const QString& text, QChar separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}

// Gives an empty string for a missing word, so the parsers can ask for a fixed position without
// checking the count. Only the upper bound is tested; the index must not be negative.
QString word(const QStringList& list, int index)
{
    return index < list.size() ? list.at(index) : QString();
}

// Expects day, month and year in this order: "24.12.2024" becomes QDate(2024, 12, 24). Words after
// the third are ignored.
QDate parseDatePart(const QString& text)
{
    const QStringList w = words(text, QLatin1Char('.'));
    const int day = StrToInt(word(w, 0));
    const int month = StrToInt(word(w, 1));
    const int year = StrToInt(word(w, 2));
    const QDate date(year, month, day);
    // QDate itself accepts years before 1 and after 9999, so the year needs its own check.
    // isValid() refuses days that don't exist, such as 31.4.
    if (year < 1 || year > 9999 || !date.isValid())
        dateEncodeError();
    return date;
}

// Reads hours and minutes only: "7:30:59" gives 7:30, and "24:00" is refused.
QTime parseTimePart(const QString& text)
{
    const QStringList w = words(text, QLatin1Char(':'));
    const int hours = StrToInt(word(w, 0));
    const int minutes = StrToInt(word(w, 1));
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        timeEncodeError();
    return QTime(hours, minutes);
}
} // namespace

// The default applies only to a missing or empty value. Any other text that isn't one of the four
// words means false, even when the default is true.
bool TAbstractTerminalAPI::getBooleanParameter(const QString& name, const QStringList& list, bool _default)
{
    const QString value = parameterValue(name, list);
    if (value.isEmpty())
        return _default;
    for (const char* yes : {"YES", "True", "ANO", "1"}) {
        if (value.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A limit of -1 means that side is open, so -1 can't serve as a real limit. The default goes
// through the same check as a given value and is refused if it lies outside the range.
int TAbstractTerminalAPI::getIntegerParameter(const QString& name, const QStringList& list, int _default, int min,
                                              int max)
{
    try {
        const QString value = parameterValue(name, list);
        const int result = value.isEmpty() ? _default : StrToInt(value);
        if ((min != -1 && result < min) || (max != -1 && result > max)) {
            // An open side stays blank in the message: a minimum of 1 with no maximum reads "(1 -
            // )".
            const QString range = QStringLiteral("(") + (min != -1 ? IntToStr(min) : QString()) +
                                  QStringLiteral(" - ") + (max != -1 ? IntToStr(max) : QString()) +
                                  QStringLiteral(")");
            throw TAbstractTerminalAPIException(QStringLiteral("Hodnota parametru terminálu je mimo povolený rozsah ") +
                                                range + QStringLiteral(" !"));
        }
        return result;
    } catch (const Exception& e) {
        // Puts the parameter's name before the original message, as the conversion error alone
        // wouldn't tell which setting is wrong.
        throw TAbstractTerminalAPIException(parameterErrorPrefix(name) + QLatin1Char('\r') + e.Message());
    }
}

// Accepts a date with a time, a date alone or a time alone, with spaces between the two parts.
// Words after the second are ignored.
TDateTime TAbstractTerminalAPI::getDateTimeParameter(const QString& name, const QStringList& list,
                                                     TDateTime _default)
{
    try {
        // Trimmed here, unlike in the other getters, so a value of spaces only gives the default.
        const QString value = parameterValue(name, list).trimmed();
        if (value.isEmpty())
            return _default;
        const QStringList parts = words(value, QLatin1Char(' '));
        const QString datePart = word(parts, 0);
        const QString timePart = word(parts, 1);
        if (!timePart.isEmpty())
            return EncodeDateTime(parseDatePart(datePart), parseTimePart(timePart));
        // With a single word, a colon decides: "1.5.2024" is read as a date, "7:30" as a time.
        if (!datePart.contains(QLatin1Char(':')))
            return EncodeDateTime(parseDatePart(datePart));
        // The only word is a time, although it sits in datePart. It is put on the base date, as
        // the result always needs a day.
        return EncodeDateTime(DateTimeBaseDate(), parseTimePart(datePart));
    } catch (const Exception& e) {
        throw TAbstractTerminalAPIException(parameterErrorPrefix(name) + e.Message());
    }
}
