// The commands that carry the canteen's data to and from a Zelt terminal:
// menus, dispense times, orders, card rows, access plans and the records the
// terminal collects.
#include "drivers/zelt/ZeltAPI.h"

#include "drivers/zelt/ZeltCommandSupport.h"
#include "drivers/zelt/ZeltPacket.h"

#include "foundation/GNumbers.h"
#include "foundation/RegionalSettings.h"
#include "platform/os/CodePage1250.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <utility>

using namespace ZeltCommand;

namespace {

// A value refused because it does not fit its field of the packet.
[[noreturn]] void doesNotFit(const char* field, qint64 value, qint64 min, qint64 max)
{
    throw Exception(QStringLiteral("Hodnota %1 pole \"%2\" je mimo povolený rozsah %3 - %4!")
                        .arg(value)
                        .arg(QString::fromUtf8(field))
                        .arg(min)
                        .arg(max));
}

// Refuses a value instead of cutting it: 256 would otherwise go out as 0.
char byteOf(const char* field, qint64 value)
{
    if (value < 0 || value > 255)
        doesNotFit(field, value, 0, 255);
    return char(value);
}

// Two bytes, low byte first: 258 is sent as 02 01.
QByteArray wordOf(const char* field, qint64 value)
{
    if (value < 0 || value > 65535)
        doesNotFit(field, value, 0, 65535);
    return littleEndian16(unsigned(value));
}

// Four bytes, high byte first, the opposite of wordOf: 1000 becomes 00 00 03 E8.
QByteArray bigEndian32(std::uint32_t value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((value >> shift) & 0xFF);
    return bytes;
}

// A text field in code page 1250, cut and padded with spaces.
QByteArray textField(const QString& text, int length)
{
    // The cut comes after the conversion, so the length counts bytes as sent, and the padding
    // below can never be negative.
    const QByteArray ansi = ToCP1250(text).left(length);
    return ansi + QByteArray(length - ansi.size(), ' ');
}

// Plans as sent: each number + 1, a missing or non-numeric entry 0.
QByteArray planBytes(const QStringList& plans, int from, int count)
{
    QByteArray bytes;
    for (int i = from; i < from + count; ++i) {
        int plan = 0;
        // The list "0;x;5" with a count of 4 gives 1, 0, 6, 0. The sum is made in 64 bits, so the
        // largest int does not overflow before byteOf refuses it; the highest plan that fits is
        // 254.
        if (i < plans.size() && TryStrToInt(plans[i].trimmed(), plan))
            bytes += byteOf("přístupový plán", qint64(plan) + 1);
        else
            bytes += '\0';
    }
    return bytes;
}

QStringList planList(const QString& list)
{
    // Splitting an empty string would give one empty entry, and the list size would then be 1
    // instead of 0.
    return list.isEmpty() ? QStringList() : list.split(QLatin1Char(';'));
}

// Keys of card rows must be 10 characters long at least.
QByteArray cardKey(const QString& keyID)
{
    // Longer keys pass this check, and encodeKeyID uses their first ten characters.
    if (keyID.size() < 10)
        throw Exception(QStringLiteral("Chybná délka kódu identifikačního média: ") + keyID);
    return TZeltAPI::encodeKeyID(keyID);
}

struct DayParts {
    int day, month, year;
};

// The year keeps its four digits; callers reduce it where the field is a single byte.
DayParts dayParts(TDateTime value)
{
    const QDate d = DateOf(value);
    return {d.day(), d.month(), d.year()};
}

QTime timeParts(TDateTime value)
{
    return TimeOf(value);
}

// Puts two decimal digits into the two halves of a byte: 31 becomes 0x31. Hundreds are lost, so
// the value must stay within 0 to 99.
std::uint8_t toBCD(int value)
{
    return std::uint8_t(((value / 10) % 10) << 4 | (value % 10));
}

QString rawHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

const QString kUnknownAnswer = QStringLiteral("Přijata neznámá odpověď!");

} // namespace

// ---- encodings ----

QByteArray TZeltAPI::encodeKeyID(const QString& keyID)
{
    if (keyID.size() < 10)
        throw Exception(QStringLiteral("Chybná délka kódu identifikačního média: ") + keyID);
    // A key that is not hexadecimal would become another card's key.
    for (int i = 0; i < 10; ++i) {
        // fromHex skips characters it does not know instead of failing, so they have to be caught
        // here.
        const char16_t c = keyID[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            throw Exception(QStringLiteral("Kód identifikačního média není šestnáctkový: ") + keyID);
    }
    // "0123456789" becomes the five bytes 01 23 45 67 89; characters after the tenth are ignored.
    return QByteArray::fromHex(keyID.left(10).toLatin1());
}

QString TZeltAPI::decodeKeyID(const QByteArray& fiveBytes)
{
    // The text is in upper case, so a key written with small letters comes back in capitals.
    // Compare keys with that in mind.
    return QString::fromLatin1(fiveBytes.left(5).toHex().toUpper());
}

// Unpacks fields that run across byte borders; b must hold at least four bytes. Bytes 04 55 B6 BC
// with year byte C0 give 17.5.2024 13:45:30. The upper five bits of the year byte count from 2000,
// so years end at 2031. Its lower three bits, and the upper five of the first byte, are ignored
// here, because records keep other data in them.
TDateTime TZeltAPI::decodeTimeStamp(const QByteArray& b, std::uint8_t yearByte)
{
    const auto b7 = std::uint8_t(b[0]), b8 = std::uint8_t(b[1]), b9 = std::uint8_t(b[2]), b10 = std::uint8_t(b[3]);
    const int day = (b7 & 0x07) << 2 | b8 >> 6;
    const int month = (b8 >> 2) & 0x0F;
    const int hour = (b8 & 0x03) << 3 | b9 >> 5;
    const int minute = (b9 & 0x1F) << 1 | b10 >> 7;
    const int second = (b10 >> 1) & 0x3F;
    const QDate date(2000 + (yearByte >> 3), month, day);
    // The bit fields can hold impossible values, such as month 15 or second 63. The exception
    // makes the record count as undecodable.
    if (!date.isValid() || !QTime::isValid(hour, minute, second, 0))
        throw EConvertError(QStringLiteral("Neplatné datum nebo čas záznamu: %1.%2.%3 %4:%5:%6")
                                .arg(day)
                                .arg(month)
                                .arg(2000 + (yearByte >> 3))
                                .arg(hour)
                                .arg(minute)
                                .arg(second));
    return EncodeDateTime(date, QTime(hour, minute, second));
}

qint64 TZeltAPI::hundredths(double amount)
{
    const double scaled = amount * 100.0;
    // 0.29 * 100 comes out just below 29 in binary and would be cut to 28. The small step away
    // from zero repairs that, and copysign does the same for negative amounts. A real fraction is
    // still cut: 0.295 gives 29.
    return qint64(std::trunc(scaled + std::copysign(FltEpsilon, scaled)));
}

// Produces ten bytes whatever the list holds: missing or empty entries become 0, and entries after
// the fifth are ignored. "12,50;;30" gives 1250, 0, 3000, 0, 0, and 1250 is sent as E2 04.
QByteArray TZeltAPI::encodePrices(const QString& prices)
{
    const QStringList parts = prices.split(QLatin1Char(';'));
    QByteArray bytes;
    for (int i = 0; i < 5; ++i) {
        const QString text = parts.value(i).trimmed();
        qint64 value = 0;
        if (!text.isEmpty()) {
            // Host and driver agree whatever the process locale: both
            // separators are taken.
            QString normal = text;
            // After this step a number with both separators, such as "1.234,5", holds two points
            // and is refused.
            normal.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double price = QLocale::c().toDouble(normal, &ok);
            if (!ok || !std::isfinite(price))
                throw Exception(QStringLiteral("Chybně zadaná cena \"%1\" v seznamu cen \"%2\"!").arg(text, prices));
            value = hundredths(price);
        }
        // The field holds 0 to 65535 hundredths, so a negative price or one above 655.35 throws.
        bytes += wordOf("cena", value);
    }
    return bytes;
}

// ---- card rows and plans ----

void TZeltAPI::WriteIthRowOfTable(int _rowNumber, const QString& _keyID, const QString& _jmenoPrijmeni,
                                  TDateTime _date, double _saldo, std::uint32_t _relayAccessMask,
                                  bool _fullRelayAccess, const QString& _accessPlanList)
{
    // The body is built inside the lambda, so a value or key that is refused gets the same context
    // in its message as a failed exchange.
    withContext(QStringLiteral("Chyba při zápisu informací o kartě a saldu do terminálu. "), [&] {
        const DayParts d = dayParts(_date);
        // The balance is in days; 0.3125 is 7.5 hours, thus 7 hours and 30 minutes. The tiny
        // addition keeps a whole hour or minute from being cut to the one below by rounding error.
        const double hoursExact = std::fabs(_saldo) * 24 + 0.0000001;
        const qint64 hours = qint64(std::trunc(hoursExact));
        const int minutes = int(std::trunc((hoursExact - double(hours)) * 60));
        // The hundreds digit has three bits in the packet, so 799 is the largest number of hours
        // it can show.
        if (hours > 799)
            doesNotFit("saldo (hodiny)", hours, 0, 799);
        // A balance within the tolerance of zero gets no minus sign, so a rounding remainder is
        // not sent as negative.
        const bool negative = _saldo < -0.00000001;
        const bool access0 = _relayAccessMask & 1, access1 = _relayAccessMask & 2;
        const QStringList plans = planList(_accessPlanList);
        QByteArray body = command(0xA7) + wordOf("číslo řádku", _rowNumber) + cardKey(_keyID);
        // The month as two decimal digits shares its byte with the first two relay permissions:
        // December with the first relay allowed is 0x92. The same two permissions are repeated in
        // the minutes byte below.
        body += char((access0 ? 0x80 : 0) | (access1 ? 0x40 : 0) | ((d.month / 10) & 0x3) << 4 | (d.month % 10));
        body += char(toBCD(d.day));
        // The hours and minutes are spread as decimal digits over three bytes. For -125 hours 37
        // minutes they are 0x92, 0x53 and 0x70, the last one before the relay flags are added.
        body += char((negative ? 0x80 : 0) | ((hours / 100) & 0x7) << 4 | ((hours / 10) % 10));
        body += char((hours % 10) << 4 | (minutes / 10));
        body += char((minutes % 10) << 4 | (access0 ? 0x08 : 0) | (access1 ? 0x04 : 0) | (_fullRelayAccess ? 0x02 : 0));
        body += QByteArray(2, char(0xFF));
        // The row holds twelve plans, so a longer list is marked here and its further entries are
        // left out. writeAdditionalAccessPlans sends up to 24 in a command of its own.
        body += char(plans.size() >= 13 ? 8 : 0);
        body += textField(_jmenoPrijmeni, 20);
        body += planBytes(plans, 0, 12);
        body += QByteArray(3, '\0');
        sendCommand(body);
    });
}

void TZeltAPI::WriteIthRowOfTable_RJ(int _rowNumber, const QString& _keyID, std::uint32_t _relayAccessMask,
                                     std::uint32_t _relayFullAccessMask, const QString& _accessPlanList)
{
    withContext(QStringLiteral("Chyba při zápisu informací o kartě a saldu do terminálu. "), [&] {
        const QStringList plans = planList(_accessPlanList);
        QByteArray body = command(0xA7) + wordOf("číslo řádku", _rowNumber) + cardKey(_keyID);
        // The access mask goes first, then the full access mask, each as four bytes from the
        // lowest up, with every byte passed through reverseBits.
        for (std::uint32_t mask : {_relayAccessMask, _relayFullAccessMask})
            for (int i = 0; i < 4; ++i)
                body += char(reverseBits(std::uint8_t(mask >> (8 * i))));
        // The mark for more than twelve plans is 0x80 in this row, but 8 in WriteIthRowOfTable.
        body += char(plans.size() >= 13 ? 0x80 : 0);
        body += planBytes(plans, 0, 12);
        sendCommand(body);
    });
}

namespace {
// Builds the part of the row shared by the OT and VT forms: code, row number, key, day and month,
// credit, debet, category and order limit, 20 bytes together. The VT form appends its own fields,
// so the order here must stay as it is.
QByteArray cardRowCommon(int rowNumber, const QString& keyID, TDateTime date, double credit, double debet,
                         int category, int maxOrderCount)
{
    const DayParts d = dayParts(date);
    const qint64 creditValue = TZeltAPI::hundredths(credit);
    // Checked before the cast to 32 bits, which would otherwise turn a large amount into a
    // different one without notice.
    if (creditValue < std::numeric_limits<std::int32_t>::min() || creditValue > std::numeric_limits<std::int32_t>::max())
        doesNotFit("kredit", creditValue, std::numeric_limits<std::int32_t>::min(),
                   std::numeric_limits<std::int32_t>::max());
    // The sign of the debet is dropped, so -5 and 5 are sent alike. The field is unsigned and
    // reaches twice as far as the credit.
    const qint64 debetValue = TZeltAPI::hundredths(std::fabs(debet));
    if (debetValue > std::numeric_limits<std::uint32_t>::max())
        doesNotFit("debet", debetValue, 0, std::numeric_limits<std::uint32_t>::max());
    QByteArray body = command(0xA7) + wordOf("číslo řádku", rowNumber) + cardKey(keyID);
    body += char(d.day);
    body += char(d.month);
    // The credit may be negative and travels in two's complement: -1.50 is -150, sent as FF FF FF
    // 6A.
    body += bigEndian32(std::uint32_t(std::int32_t(creditValue)));
    body += bigEndian32(std::uint32_t(debetValue));
    body += byteOf("kategorie", category);
    body += byteOf("maximální počet objednávek", maxOrderCount);
    return body;
}
} // namespace

void TZeltAPI::WriteIthRowOfTable_OT(int _rowNumber, const QString& _keyID, const QString&, int _category,
                                     int _maxOrderCount, TDateTime _date, double _credit, double _debet)
{
    withContext(QStringLiteral("Chyba při zápisu informací o kartě do terminálu. "), [&] {
        // The name parameter has no use in this form; the row ends after the common part.
        sendCommand(cardRowCommon(_rowNumber, _keyID, _date, _credit, _debet, _category, _maxOrderCount));
    });
}

void TZeltAPI::WriteIthRowOfTable_VT(int _rowNumber, const QString& _keyID, const QString& _jmenoPrijmeni,
                                     int _category, int _maxOrderCount, TDateTime _date, double _credit,
                                     double _debet, int _maxDailyDispenseCount)
{
    withContext(QStringLiteral("Chyba při zápisu informací o kartě do terminálu. "), [&] {
        QByteArray body = cardRowCommon(_rowNumber, _keyID, _date, _credit, _debet, _category, _maxOrderCount);
        body += textField(_jmenoPrijmeni, 20);
        // Kind 4 below firmware 15 and kind 6 up to firmware 9 take a row that ends with the name.
        // The two further bytes go to the others.
        const bool shortRow = (KindOfProduct() == 4 && FirmwareVersion() < 15) ||
                              (KindOfProduct() == 6 && FirmwareVersion() <= 9);
        if (!shortRow) {
            // Zero or a negative limit is sent as 99. Values above 255 are refused, not cut.
            body += byteOf("maximální počet výdejů za den", _maxDailyDispenseCount <= 0 ? 99 : _maxDailyDispenseCount);
            body += '\0';
        }
        sendCommand(body);
    });
}

void TZeltAPI::writeAdditionalAccessPlans(int _rowNumber, const QString& _keyID, const QString& _accessPlanList)
{
    withContext(QStringLiteral("Chyba při zápisu dodatečných přístupových plánů karty do terminálu. "), [&] {
        // Sends 24 plan bytes whatever the list's length, with 0 in the unused places. The first
        // twelve entries of the given list are included, since counting starts at its beginning.
        sendCommand(command(0xB4) + wordOf("číslo řádku", _rowNumber) + cardKey(_keyID) +
                    planBytes(planList(_accessPlanList), 0, 24));
    });
}

void TZeltAPI::writeMenuTypeDescription_OT(int _menuType, const QString& _description)
{
    withContext(QStringLiteral("Chyba při zápisu popisu typu jídla do terminálu! "), [&] {
        if (_menuType < 1 || _menuType > 8)
            throw Exception(QStringLiteral("Chybné číslo typu jídla!\rPovolený rozsah je 1-8! Aktuální hodnota je ") +
                            IntToStr(_menuType) + QStringLiteral("!"));
        // The question mark is added before the cut to 11 bytes: "Oběd" becomes "Oběd?" and six
        // spaces, while a description of 11 characters or more leaves no room for the mark.
        sendCommand(command(0xAC) + char(_menuType) + textField(_description + QLatin1Char('?'), 11));
    });
}

namespace {
QByteArray planTimes(int index, TDateTime from, TDateTime to, std::uint8_t weekDayMask)
{
    // The index is sent plus one, as in planBytes, where 0 marks an empty place. With 254 the byte
    // reaches 255, its largest value.
    if (index < 0 || index > 254)
        throw Exception(QStringLiteral("Chybné číslo přístupového plánu: ") + IntToStr(index) +
                        QStringLiteral("! Povolená hodnota je (0 - 254)"));
    // Only hours and minutes are sent, so seconds in either time are dropped.
    const QTime f = timeParts(from), t = timeParts(to);
    return command(0xB1) + char(index + 1) + char(TZeltAPI::reverseBits(weekDayMask)) + char(f.hour()) +
           char(f.minute()) + char(t.hour()) + char(t.minute());
}
} // namespace

void TZeltAPI::writeAccessPlan(int _index, TDateTime _timeFrom, TDateTime _timeTo, std::uint8_t _weekDayMask)
{
    withContext(QStringLiteral("Chyba při zápisu přístupového plánu do terminálu. "),
                [&] { sendCommand(planTimes(_index, _timeFrom, _timeTo, _weekDayMask)); });
}

void TZeltAPI::writeAccessPlan_RJ(int _index, TDateTime _timeFrom, TDateTime _timeTo, std::uint8_t _weekDayMask,
                                  std::uint16_t _readerMask)
{
    withContext(QStringLiteral("Chyba při zápisu přístupového plánu do terminálu. "), [&] {
        // The command is the common one with two bytes added: the low half of the reader mask,
        // then the high half, both through reverseBits.
        sendCommand(planTimes(_index, _timeFrom, _timeTo, _weekDayMask) +
                    char(reverseBits(std::uint8_t(_readerMask & 0xFF))) +
                    char(reverseBits(std::uint8_t(_readerMask >> 8))));
    });
}

namespace {
QString relayPlansContext(int relay)
{
    return QStringLiteral("Chyba při zápisu seznamu přístupových přístupového pro relé č.: ") + IntToStr(relay) +
           QStringLiteral(" do terminálu. ");
}
} // namespace

void TZeltAPI::writeAccessPlansForRelay(int _relay, const QList<int>& _plans)
{
    withContext(relayPlansContext(_relay), [&] {
        QByteArray body = command(0xB2) + byteOf("relé", _relay);
        // The body grows with the list and is not padded. A list too long for the packet is
        // refused by newCommand, so nothing is sent in part.
        for (int plan : _plans)
            body += byteOf("přístupový plán", qint64(plan) + 1);
        sendCommand(body);
    });
}

void TZeltAPI::writeAccessPlansForRelay_RJ(int _relay, const QList<int>& _plans)
{
    withContext(relayPlansContext(_relay), [&] {
        QByteArray body = command(0xB2) + byteOf("relé", _relay);
        // This form has 48 fixed places: unused ones are 0, and plans after the 48th are not sent.
        for (int i = 0; i < 48; ++i)
            body += i < _plans.size() ? byteOf("přístupový plán", qint64(_plans[i]) + 1) : '\0';
        sendCommand(body);
    });
}

// ---- menus, dispense times, orders ----

void TZeltAPI::writeMenuItem_OT(TDateTime _day, TDateTime _orderMaxDateTime, int _index, int _menuItem,
                                int _menuType, const QString& _mealText, const QString& _prices)
{
    withContext(QStringLiteral("Chyba při zápisu položky menu do terminálu. "), [&] {
        // Positions count from 0 and are sent unchanged, unlike access plans, which are sent plus
        // one.
        if (_index < 0 || _index > 14)
            throw Exception(QStringLiteral("Chybné číslo klávesy pro položku jídelníčku!\rPovolený rozsah je 0-14! "
                                           "Aktuální hodnota je ") +
                            IntToStr(_index) + QStringLiteral("!"));
        const DayParts d = dayParts(_day);
        const DayParts dl = dayParts(_orderMaxDateTime);
        const QTime tl = timeParts(_orderMaxDateTime);
        // The full year takes two bytes, low byte first: 2024 is E8 07.
        QByteArray body = command(0xC0) + char(d.day) + char(d.month) + littleEndian16(unsigned(d.year));
        body += char(_index);
        body += byteOf("typ jídla", _menuType);
        body += byteOf("položka menu", _menuItem);
        // For the order deadline the time goes before the date, while the menu day above stands at
        // the start of the body.
        body += char(tl.hour());
        body += char(tl.minute());
        body += char(dl.day);
        body += char(dl.month);
        body += littleEndian16(unsigned(dl.year));
        body += encodePrices(_prices);
        body += textField(_mealText, 31);
        sendCommand(body);
    });
}

void TZeltAPI::writeMenuItem_VT(TDateTime _day, int _index, int _menuItem, int _menuType, const QString& _mealText,
                                const QString& _prices)
{
    withContext(QStringLiteral("Chyba při zápisu položky menu do terminálu. "), [&] {
        // This form has 16 positions, one more than the OT form.
        if (_index < 0 || _index > 15)
            throw Exception(QStringLiteral("Chybné číslo klávesy pro položku jídelníčku!\rPovolený rozsah je 0-15! "
                                           "Aktuální hodnota je ") +
                            IntToStr(_index) + QStringLiteral("!"));
        // The day is sent to kind 4 from firmware 11 and to kind 6 from firmware 7. Other
        // terminals get the item without a date, and the fields after it move forward by two
        // bytes.
        const bool longForm = (KindOfProduct() == 4 && FirmwareVersion() > 10) ||
                              (KindOfProduct() == 6 && FirmwareVersion() > 6);
        QByteArray body = command(0xC5) + char(_index);
        body += byteOf("typ jídla", _menuType);
        body += byteOf("položka menu", _menuItem);
        if (longForm) {
            const DayParts d = dayParts(_day);
            // Day and month are packed into two bytes with the year. For 17.11.2024 the first is
            // 17 * 8 + 5 = 141, and the second is 24 + 128 = 152, where 128 stands for the odd
            // month. Order records split the month in the same way but keep the year in other
            // bits, so the two codings cannot be exchanged.
            body += char(d.day * 8 + (d.month / 2) % 8);
            body += char(d.year % 100 + (d.month % 2 == 1 ? 128 : 0));
        }
        body += encodePrices(_prices);
        body += textField(_mealText, 40);
        sendCommand(body);
    });
}

void TZeltAPI::writeOrderCount_VT(int _count)
{
    // The size has to fit in two bytes, so a count below 0 or above 65535 throws before anything
    // is sent.
    withContext(QStringLiteral("Chyba při zápisu nestavení velikosti tabulky objednávek! "),
                [&] { sendCommand(command(0xC1) + wordOf("velikost tabulky objednávek", _count)); });
}

void TZeltAPI::writeOrderCount_RJ_VT(int _count)
{
    writeOrderCount_VT(_count);
}

void TZeltAPI::writeDispenseTime_VT(int _index, TDateTime _timeFrom, TDateTime _timeTo, int _menuType,
                                    int _sideDish1, int _sideDish2)
{
    withContext(QStringLiteral("Chyba při zápisu záznamu času výdeje do terminálu. "), [&] {
        // These records count from 1 to 10, while menu items count from 0, so an index cannot be
        // passed from one to the other unchanged.
        if (_index < 1 || _index > 10)
            throw Exception(QStringLiteral("Chybný index záznamu času výdeje!\rPovolený rozsah je 1-10! Aktuální "
                                           "hodnota je ") +
                            IntToStr(_index) + QStringLiteral("!"));
        const QTime f = timeParts(_timeFrom), t = timeParts(_timeTo);
        sendCommand(command(0xC2) + char(_index) + char(f.hour()) + char(f.minute()) + char(t.hour()) +
                    char(t.minute()) + byteOf("typ jídla", _menuType) + byteOf("příloha 1", _sideDish1) +
                    byteOf("příloha 2", _sideDish2));
    });
}

void TZeltAPI::writeDispenseTime_RJ_VT(int _index, TDateTime _timeFrom, TDateTime _timeTo, int _menuType,
                                       int _sideDish1, int _sideDish2)
{
    writeDispenseTime_VT(_index, _timeFrom, _timeTo, _menuType, _sideDish1, _sideDish2);
}

namespace {
// Nine bytes shared by writing and disabling an order. The menu type is sent before the menu item,
// the reverse of the parameter order.
QByteArray orderBytes(const QString& keyID, int menuItem, int menuType, int menuCount, int menuOrder)
{
    return cardKey(keyID) + byteOf("typ jídla", menuType) + byteOf("položka menu", menuItem) +
           byteOf("počet porcí", menuCount) + byteOf("pořadí jídla", menuOrder);
}
} // namespace

void TZeltAPI::writeOrder_VT(int _rowNumber, const QString& _keyID, int _index, int _menuItem, int _menuType,
                             int _menuCount, int _menuOrder, TDateTime _day)
{
    withContext(QStringLiteral("Chyba při zápisu záznamu objednávky! "), [&] {
        const int kind = KindOfProduct(), fw = FirmwareVersion();
        // n is the length of the body with its code byte. Kind 4 gets 17 bytes from firmware 19,
        // 16 from firmware 11 and 13 below that; kind 10 gets 16 and the rest 13. The longer forms
        // add three date bytes, and the longest adds the index as well.
        const int n = kind == 4 ? (fw >= 19 ? 17 : fw >= 11 ? 16 : 13) : kind == 10 ? 16 : 13;
        QByteArray body = command(0xC3) + wordOf("číslo řádku", _rowNumber) +
                          orderBytes(_keyID, _menuItem, _menuType, _menuCount, _menuOrder);
        if (n == 13) {
            body += '\1';
        } else {
            const DayParts d = dayParts(_day);
            body += char(d.day);
            body += char(d.month);
            body += char(d.year % 100);
            if (n == 16) {
                // The closing 1 ends all three forms, so a new field has to go before it.
                body += '\1';
            } else {
                body += byteOf("index", _index);
                body += '\1';
            }
        }
        sendCommand(body);
    });
}

void TZeltAPI::writeOrder_RJ_VT(int _rowNumber, const QString& _keyID, int _menuItem, int _menuType, int _menuCount,
                                int _menuOrder, TDateTime _day)
{
    // The index is passed as 0; the 16-byte form used for kind 10 does not contain it.
    writeOrder_VT(_rowNumber, _keyID, 0, _menuItem, _menuType, _menuCount, _menuOrder, _day);
}

void TZeltAPI::resetMenuItemTable_OT()
{
    withContext(QStringLiteral("Chyba při resetu tabulky položek menu v terminálu. "),
                [&] { sendCommand(command(0xC6)); });
}

void TZeltAPI::resetMenuItemTable_VT()
{
    resetMenuItemTable_OT();
}

void TZeltAPI::disableOrder_VT(const QString& _keyID, int _index, int _menuItem, int _menuType, int _menuCount,
                               int _menuOrder, TDateTime _day)
{
    withContext(QStringLiteral("Chyba při zneplatnění objednávky! "), [&] {
        const int kind = KindOfProduct(), fw = FirmwareVersion();
        // Again the length of the whole body, but without a row number or a closing 1. The limits
        // are not those of writeOrder_VT: for kind 4 the index is added from firmware 20 here and
        // from 19 there.
        const int n = kind == 4 ? (fw >= 20 ? 14 : fw >= 11 ? 13 : 10) : kind == 10 ? 13 : 10;
        QByteArray body = command(0xC7) + orderBytes(_keyID, _menuItem, _menuType, _menuCount, _menuOrder);
        if (n >= 13) {
            const DayParts d = dayParts(_day);
            body += char(d.day);
            body += char(d.month);
            body += char(d.year % 100);
        }
        if (n == 14)
            body += byteOf("index", _index);
        sendCommand(body);
    });
}

void TZeltAPI::disableOrder_RJ_VT(const QString& _keyID, int _menuItem, int _menuType, int _menuCount,
                                  int _menuOrder, TDateTime _day)
{
    disableOrder_VT(_keyID, 0, _menuItem, _menuType, _menuCount, _menuOrder, _day);
}

// ---- records ----

int TZeltAPI::beginRecordReceiving()
{
    TTerminalInfoRec info;
    getTerminalInfo(info);
    // The count is read once, at the start. The receiving methods compare their own position with
    // it to report the last record, so records added later do not move that end.
    currCountOfRecord = info.RecordCount;
    indexOfLastRecord = 0;
    // A record delivered in a reading that was broken off must not be acknowledged by this one.
    pendingAcknowledgement.clear();
    return currCountOfRecord;
}

int TZeltAPI::beginHistoryReceiving()
{
    const int count = beginRecordReceiving();
    // Forgets the record used to recognise repeats, so the first record of a new reading cannot be
    // taken for a copy. A decoded key has ten digits and never equals the empty one set here.
    lastReceived_keyID.clear();
    lastReceived_timestamp = 0;
    lastReceived_operationID = 0;
    return count;
}

// The end methods acknowledge the record delivered last, as no further request will do it. If the
// call is left out, that record stays unacknowledged. After receiveOfHistoryRecord nothing is
// pending, and the call does nothing.
void TZeltAPI::endHistoryReceiving() { acknowledgePendingRecord(); }
int TZeltAPI::beginOrdersReceiving_OT() { return beginRecordReceiving(); }
void TZeltAPI::endOrdersReceiving_OT() { acknowledgePendingRecord(); }
int TZeltAPI::beginDispenseReceiving_VT() { return beginRecordReceiving(); }
void TZeltAPI::endDispenseReceiving_VT() { acknowledgePendingRecord(); }
int TZeltAPI::beginDispenseReceiving_RJ_VT() { return beginRecordReceiving(); }
void TZeltAPI::endDispenseReceiving_RJ_VT() { acknowledgePendingRecord(); }

void TZeltAPI::acknowledgeRecord(const QByteArray& record)
{
    withContext(QStringLiteral("Chyba při zápisu potvzení o přijetí záznamu z terminálu. "), [&] {
        const bool oldController = (KindOfProduct() == 2 || KindOfProduct() == 9) && FirmwareVersion() <= 6;
        // Old controllers get a fixed byte. The others get their record back from byte 2 on, so
        // without its length and code.
        QByteArray packet = newCommand(oldController ? command(0xAA) + char(0x56) : command(0xAA) + record.mid(2));
        sendPacket(packet);
        // Passing the highest attempt number makes silence or a wrong answer throw at once, so the
        // acknowledgement is sent a single time.
        receiveAck(params->CommAttempts);
    });
}

namespace {
// The terminal has removed its record or will send it again; either way the
// record in hand is delivered.
template <class Ack>
void acknowledgeQuietly(Ack&& ack)
{
    try {
        ack();
    } catch (const std::exception&) {
    }
}
} // namespace

void TZeltAPI::acknowledgePendingRecord()
{
    if (pendingAcknowledgement.isEmpty())
        return;
    // The stored record is emptied before the sending, so a failure cannot lead to a second
    // acknowledgement of the same record.
    const QByteArray record = std::exchange(pendingAcknowledgement, QByteArray());
    acknowledgeQuietly([&] { acknowledgeRecord(record); });
}

bool TZeltAPI::receiveRecord(RecordFamily family, QByteArray& record, bool& _afterErrorCanContinue,
                             const std::function<void(const QByteArray&)>& decode)
{
    // Asking for another record means that the caller has kept the previous one, so that one is
    // confirmed before the new request goes out.
    acknowledgePendingRecord();
    // The position moves on with each call, failed ones included. With a count of 0 it starts past
    // the end and the result is never true, so callers have to look at the count first.
    ++indexOfLastRecord;
    const bool last = indexOfLastRecord == currCountOfRecord;
    _afterErrorCanContinue = false;
    const bool history = family == RecordFamily::ControllerHistory;
    // The first byte does not count itself: 12 means a record of 13 bytes and 14 one of 15, hence
    // n + 1 below.
    const int expectedN = history ? 12 : 14;
    QByteArray undecodable;
    try {
        int attempt = 0;
        for (;;) {
            // The first request uses 0xA8 and repeats use 0xA9. Controller history may answer with
            // either code, the other families are accepted with 0xA8 alone.
            QByteArray request = newCommand(command(attempt == 0 ? 0xA8 : 0xA9));
            sendPacket(request);
            ++attempt;
            QByteArray packet = newPacket();
            if (!receivePacket(packet, attempt))
                continue;
            const int n = std::uint8_t(packet[0]);
            const int code = std::uint8_t(packet[1]);
            if (n == expectedN && (code == 0xA8 || (history && code == 0xA9))) {
                record = packet.left(n + 1);
                try {
                    // The decoders check the time stamp and dates before they assign anything, so
                    // a record that fails leaves the caller's variables as they were.
                    decode(record);
                } catch (Exception& e) {
                    // The record is acknowledged although it could not be read, so that the
                    // reading can move on past it. The caller may go on unless this was the last
                    // one, and the raw bytes go into the message.
                    _afterErrorCanContinue = !last;
                    acknowledgeQuietly([&] { acknowledgeRecord(record); });
                    undecodable = record;
                    e.prependContext(family == RecordFamily::Orders
                                         ? QStringLiteral("Chyba při dekódovaní záznamu objednávky přijatého z terminálu!\r")
                                     : family == RecordFamily::Dispenses
                                         ? QStringLiteral("Chyba při dekódovaní záznamu výdeje z terminálu!\r")
                                         : QStringLiteral("Chyba při dekódovaní záznamu přijatého z terminálu!\r\n"),
                                     QString());
                    throw;
                }
                // Nothing is confirmed yet. The record waits here until the next call or the end
                // of the reading.
                pendingAcknowledgement = record;
                return last;
            }
            // An answer of another shape is asked for again while attempts remain.
            if (attempt >= params->CommAttempts)
                throw ZeltException(history ? QStringLiteral("Přijata neznámá odpověď 0x") + hex2(std::uint8_t(code)) +
                                                  QStringLiteral(" !")
                                            : kUnknownAnswer);
        }
    } catch (Exception& e) {
        // The host's error log keeps what could not be decoded.
        const QString data = undecodable.isEmpty() ? QString() : QStringLiteral(" Data: ") + rawHex(undecodable);
        // A history failure is wrapped in a plain Exception with the cause inside, so handlers
        // that look for ZeltException will not see it here. The other two families keep the class
        // of the failure and gain text in front and behind.
        if (history) {
            Exception outer(QStringLiteral("Chyba při příjmu záznamu z terminálu.") + data);
            outer.setInner(e);
            throw outer;
        }
        e.prependContext(family == RecordFamily::Orders ? QStringLiteral("Chyba při příjmu záznamu objednávky z terminálu. ")
                                                        : QStringLiteral("Chyba při příjmu záznamu výdeje z terminálu. "),
                         QString());
        e.setMessage(e.Message() + data);
        throw;
    }
}

bool TZeltAPI::receiveOrderRecord_OT(QString& _keyID, int& _menuItem, int& _menuType, int& _menuCount,
                                     TDateTime& _day, TDateTime& _timestamp, bool& _afterErrorCanContinue)
{
    QByteArray record;
    return receiveRecord(RecordFamily::Orders, record, _afterErrorCanContinue, [&](const QByteArray& r) {
        // Going through an unsigned byte keeps values from 0x80 up positive; a signed char would
        // spoil the shifts below.
        const auto b = [&](int i) { return std::uint8_t(r[i]); };
        const TDateTime stamp = decodeTimeStamp(r.mid(7, 4), b(11));
        // Bytes 8D E0 give 17.11.2024: the day is the upper five bits, the month takes three bits
        // from the first byte and one from the second, and the year has five bits counted from
        // 2000.
        const int day = b(13) >> 3;
        const int month = (b(13) & 0x07) << 1 | b(14) >> 7;
        const int year = 2000 + ((b(14) >> 2) & 0x1F);
        const QDate ordered(year, month, day);
        if (!ordered.isValid())
            throw EConvertError(QStringLiteral("Neplatné datum objednávky: %1.%2.%3").arg(day).arg(month).arg(year));
        _keyID = decodeKeyID(r.mid(2, 5));
        _timestamp = stamp;
        // Byte 11 holds two things: the year of the time stamp in its upper five bits and the menu
        // type in the lower three.
        _menuType = b(11) & 0x07;
        // With bit 0x40 of byte 7 set, the record names one ordered item. When it is clear, the
        // item is -1 and the count 0, and byte 12 is not used.
        if (b(7) & 0x40) {
            _menuItem = b(12);
            _menuCount = 1;
        } else {
            _menuItem = -1;
            _menuCount = 0;
        }
        _day = EncodeDateTime(ordered);
    });
}

namespace {
void decodeDispense(const QByteArray& r, QString& keyID, int& menuItem, int& menuType, int& menuCount, TDateTime& day,
                    TDateTime& timestamp)
{
    const auto b = [&](int i) { return std::uint8_t(r[i]); };
    // Decoded before anything is assigned, because this is the step that can throw.
    const TDateTime stamp = TZeltAPI::decodeTimeStamp(r.mid(7, 4), b(11));
    keyID = TZeltAPI::decodeKeyID(r.mid(2, 5));
    timestamp = stamp;
    menuType = b(11) & 0x07;
    menuItem = b(12);
    menuCount = b(13);
    // The whole part of a TDateTime is the day, so the dispense day is taken from the time stamp.
    // The record has no separate date, unlike an order.
    day = std::floor(stamp);
}
} // namespace

bool TZeltAPI::receiveDispeseRecord_VT(QString& _keyID, int& _menuItem, int& _menuType, int& _menuCount,
                                       TDateTime& _day, TDateTime& _timestamp, bool& _afterErrorCanContinue)
{
    QByteArray record;
    return receiveRecord(RecordFamily::Dispenses, record, _afterErrorCanContinue, [&](const QByteArray& r) {
        decodeDispense(r, _keyID, _menuItem, _menuType, _menuCount, _day, _timestamp);
    });
}

bool TZeltAPI::receiveDispeseRecord_RJ_VT(QString& _keyID, int& _menuItem, int& _menuType, int& _menuCount,
                                          TDateTime& _day, TDateTime& _timestamp, bool& _afterErrorCanContinue)
{
    // The record has the same form for both kinds of terminal, so the decoding is shared.
    return receiveDispeseRecord_VT(_keyID, _menuItem, _menuType, _menuCount, _day, _timestamp,
                                   _afterErrorCanContinue);
}

bool TZeltAPI::receiveOfHistoryRecord_RJ(QString& _keyID, int& _operationID, TDateTime& _timestamp,
                                         bool& _successful, bool& _afterErrorCanContinue)
{
    QByteArray record;
    return receiveRecord(RecordFamily::ControllerHistory, record, _afterErrorCanContinue, [&](const QByteArray& r) {
        // History records keep the year in byte 12 and the operation in byte 11, while orders and
        // dispenses have the year in byte 11.
        const TDateTime stamp = decodeTimeStamp(r.mid(7, 4), std::uint8_t(r[12]));
        _keyID = decodeKeyID(r.mid(2, 5));
        _operationID = std::uint8_t(r[11]);
        _timestamp = stamp;
        // From firmware 20 on, bit 0x08 of byte 7 tells whether the operation succeeded. Older
        // firmware is reported as successful in each case.
        _successful = FirmwareVersion() >= 20 ? (std::uint8_t(r[7]) & 0x08) != 0 : true;
    });
}

// Works apart from receiveRecord: it requests with 0xA8 even on repeats, skips a copy of the
// record accepted last, and acknowledges before it returns, so no record is left pending.
bool TZeltAPI::receiveOfHistoryRecord(QString& _keyID, int& _operationID, TDateTime& _timestamp,
                                      bool& _afterErrorCanContinue)
{
    ++indexOfLastRecord;
    const bool last = indexOfLastRecord == currCountOfRecord;
    _afterErrorCanContinue = false;
    QByteArray undecodable;
    try {
        int attempt = 0;
        // When false, the next pass listens for another packet without sending a request. This is
        // used after an unexpected answer or a copy, since the proper answer may still be on its
        // way.
        bool send = true;
        for (;;) {
            if (send) {
                QByteArray request = newCommand(command(0xA8));
                sendPacket(request);
            }
            // Passes that only listen count as attempts too, which keeps the loop bounded.
            ++attempt;
            QByteArray packet = newPacket();
            if (!receivePacket(packet, attempt)) {
                send = true;
                continue;
            }
            if (std::uint8_t(packet[0]) != 12 || std::uint8_t(packet[1]) != 0xA8) {
                if (attempt >= params->CommAttempts)
                    throw ZeltException(kUnknownAnswer);
                send = false;
                continue;
            }
            const QByteArray record = packet.left(13);
            QString key;
            TDateTime stamp = 0;
            int operation = 0;
            try {
                // Decoding goes into local variables first, so a damaged record or a copy does not
                // disturb the caller's values.
                stamp = decodeTimeStamp(record.mid(7, 4), std::uint8_t(record[12]));
                key = decodeKeyID(record.mid(2, 5));
                operation = std::uint8_t(record[11]);
            } catch (Exception& e) {
                // As in receiveRecord, the damaged record is acknowledged so that the terminal can
                // go on, and the caller may continue unless it was the last.
                _afterErrorCanContinue = !last;
                acknowledgeQuietly([&] { acknowledgeRecord(record); });
                undecodable = record;
                e.prependContext(QStringLiteral("Chyba při dekódovaní záznamu historie údálostí přijatého z terminálu!\r"),
                                 QString());
                throw;
            }
            // Key, time and operation must all agree. The remembered values survive between calls,
            // so a copy that arrives during the next call is recognised too.
            if (key == lastReceived_keyID && stamp == lastReceived_timestamp && operation == lastReceived_operationID) {
                // A second copy of the record accepted last: its answer to an
                // earlier request. The answer to this one is still coming,
                // but a peer that only repeats itself does not hold us for ever.
                if (attempt >= params->CommAttempts)
                    throw ZeltException(QStringLiteral("Vypršel timeout!"));
                send = false;
                continue;
            }
            // Remembered even if the acknowledgement below fails, so the record is recognised when
            // the terminal sends it again.
            lastReceived_keyID = key;
            lastReceived_timestamp = stamp;
            lastReceived_operationID = operation;
            acknowledgeQuietly([&] { acknowledgeRecord(record); });
            _keyID = key;
            _timestamp = stamp;
            _operationID = operation;
            return last;
        }
    } catch (Exception& e) {
        e.prependContext(QStringLiteral("Chyba při příjmu záznamu historie údálostí z terminálu. "), QString());
        // The raw bytes are added for a record that could not be decoded; a failure of the
        // exchange itself has none to show.
        if (!undecodable.isEmpty())
            e.setMessage(e.Message() + QStringLiteral(" Data: ") + rawHex(undecodable));
        throw;
    }
}
