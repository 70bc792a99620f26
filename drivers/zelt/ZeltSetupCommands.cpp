// The commands that read and write a Zelt terminal's own state, and the
// connection test report built from them.
#include "drivers/zelt/ZeltAPI.h"

#include "drivers/zelt/ZeltCommandSupport.h"
#include "drivers/zelt/ZeltPacket.h"

#include "foundation/RegionalSettings.h"
#include "platform/os/CodePage1250.h"

#include <QRegularExpression>

#include <cstring>

using namespace ZeltCommand;

namespace {

// The controllers' configuration commands replace a failure by their own text,
// keeping the failure as the inner one.
template <class Operation>
void wrapped(const QString& text, Operation&& operation)
{
    // The object thrown is a plain Exception whatever the operation threw, so callers of these
    // commands cannot select by the type of the original failure. A value returned by the
    // operation is dropped; results must leave through captured references.
    try {
        operation();
    } catch (const Exception& e) {
        Exception outer(text);
        outer.setInner(e);
        throw outer;
    } catch (const std::exception& e) {
        // A standard exception cannot be nested directly, so its what() text, read as local 8-bit,
        // is put into an Exception first.
        Exception outer(text);
        outer.setInner(Exception(QString::fromLocal8Bit(e.what())));
        throw outer;
    }
}

// Copies the first count bytes into a new array, so the record need not outlive the call. A count
// below the record size is how callers send a leading part of it, such as 20 of the 26 network
// bytes.
QByteArray bytesOf(const void* record, int count)
{
    return QByteArray(static_cast<const char*>(record), count);
}

// Data starts at byte 2, behind n and the code. Clearing the record first leaves fields that a
// short answer lacks at 0, and the smaller of the two sizes keeps the write inside the record. The
// answer's own length is not checked here, so n must have been matched before. The raw copy of
// 16-bit fields needs a little-endian host.
void copyAnswer(void* record, int recordSize, const QByteArray& answer, int count)
{
    std::memset(record, 0, size_t(recordSize));
    std::memcpy(record, answer.constData() + 2, size_t(std::min(count, recordSize)));
}

// Packs two decimal digits into the halves of a byte: 47 becomes 0x47. Hundreds drop out, so 123
// would give 0x23; larger numbers must be split first, as setTerminalInfo does with the year.
std::uint8_t toBCD(int value)
{
    return std::uint8_t(((value / 10) % 10) << 4 | (value % 10));
}

// Undoes toBCD: 0x59 gives 59, while 0x5A throws because its low half is no decimal digit. The
// result lies in 0 to 99, so the caller must still check it as a month or an hour.
int fromBCD(std::uint8_t value)
{
    if ((value >> 4) > 9 || (value & 0x0F) > 9)
        throw EConvertError(QStringLiteral("Hodnota 0x%1 není platné číslo BCD!")
                                .arg(QString::number(value, 16).toUpper().rightJustified(2, u'0')));
    return (value >> 4) * 10 + (value & 0x0F);
}

QString ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
}

// Checks the range before the callers cast to char; without it 256 would go out as 0. The text in
// what serves only the message.
int byteValue(const QString& text, const QString& what)
{
    const int value = StrToInt(text.trimmed());
    if (value < 0 || value > 255)
        throw EConvertError(QStringLiteral("Hodnota %1 (%2) není v rozsahu 0-255!").arg(what, text.trimmed()));
    return value;
}

// ---- the report ----

// A value line: the label, tabs up to the value column 32 (one to three of
// them, tab stops every 8 characters), the value.
class Report {
public:
    static QString labelled(const QString& label)
    {
        // Rounds the distance to column 32 up to whole tab stops: a 10-character label gives 29 /
        // 8 = 3 tabs, a 20-character one 19 / 8 = 2. The lower bound keeps one tab after a label
        // that is longer than the column.
        const int tabs = std::clamp((32 - int(label.size()) + 7) / 8, 1, 3);
        return label + QString(tabs, QLatin1Char('\t'));
    }
    void line(const QString& label, const QString& value) { m_text += labelled(label) + value + QLatin1Char('\r'); }
    // Byte fields widen to qint64 here, so they print as numbers and not as characters.
    void line(const QString& label, qint64 value) { line(label, IntToStr(value)); }
    void blank() { m_text += QLatin1Char('\r'); }
    void raw(const QString& text) { m_text += text; }
    void section(const QString& title)
    {
        m_text += title + QLatin1Char('\r') + QString(93, QLatin1Char('-')) + QLatin1Char('\r');
    }
    void endSection() { blank(); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Makes the label from the field name itself, so renaming a field also changes the report. It
// needs a Report called r in the calling scope and is undefined again inside testOfConnection
// after its last use.
#define REFEKTA_FIELD(rec, name) r.line(QStringLiteral(#name ":"), rec.name)

// The door and box fields that terminal and dispensing records begin with.
template <class Record>
void doorFields(Report& r, const Record& c)
{
    // A template, because the two records are unrelated types that merely agree in these names.
    // The controller record lacks several of them, so testOfConnection lists its fields
    // separately.
    REFEKTA_FIELD(c, selLockForBut);
    REFEKTA_FIELD(c, recOpenByButton);
    REFEKTA_FIELD(c, recCloseByButton);
    REFEKTA_FIELD(c, recOpenBox);
    REFEKTA_FIELD(c, recCloseBox);
    REFEKTA_FIELD(c, selLockForCheckedDoor);
    REFEKTA_FIELD(c, recOpenDoorViolent);
    REFEKTA_FIELD(c, recCloseDoorViolent);
    REFEKTA_FIELD(c, recOpenDoorByCard);
    REFEKTA_FIELD(c, recCloseAfterCard);
    REFEKTA_FIELD(c, maxTimeOfOpenningDoor);
    REFEKTA_FIELD(c, recMaxAllowedOpenning);
}

// The on-line client fields every configuration record has.
template <class Record>
void clientFields(Report& r, const Record& c)
{
    REFEKTA_FIELD(c, useClient);
    REFEKTA_FIELD(c, maxNotGoodAnswers);
    REFEKTA_FIELD(c, timeout);
    REFEKTA_FIELD(c, maxTimeForClient);
    REFEKTA_FIELD(c, periodicityCLientIsCon);
    REFEKTA_FIELD(c, periodicityCLientIsNotCon);
}

} // namespace

std::uint8_t TZeltAPI::relayGroupCode(unsigned fourBits)
{
    // Spreads four mask bits over the even bit positions of a byte, the lowest bit to the highest
    // place: 5 (bits 0 and 2) gives 0x40 | 0x04 = 0x44, and 15 gives 0x55. Higher bits of the
    // argument are ignored.
    return std::uint8_t((fourBits & 1 ? 0x40 : 0) | (fourBits & 2 ? 0x10 : 0) | (fourBits & 4 ? 0x04 : 0) |
                        (fourBits & 8 ? 0x01 : 0));
}

void TZeltAPI::watchDogReset(bool _resetSRAM)
{
    withContext(QStringLiteral("Chyba při provedení resetu terminálu.\r"), [&] {
        sendCommand(command(0xA0) + char(_resetSRAM ? 1 : 0));
    });
}

void TZeltAPI::getNetParameters(TTerminalNETParameters& rec)
{
    withContext(QStringLiteral("Chyba při příjmu síťových nastavení z terminálu. "), [&] {
        // n is the offset of the last data byte, so 26 data bytes in bytes 2 to 27 make 27. The
        // other reads of a whole record add one to the data size in the same way.
        const QByteArray answer = requestAnswer(command(0xA1), 27, 0xA1);
        copyAnswer(&rec, sizeof rec, answer, 26);
    });
}

void TZeltAPI::setNetParameters(const TTerminalNETParameters& rec)
{
    withContext(QStringLiteral("Chyba při zápisu síťových nastavení do terminálu. "), [&] {
        // Stops after ONLINE_SERVER_UDP_PORT, so a change the caller makes to the MAC fields has
        // no effect.
        sendCommand(command(0xA2) + bytesOf(&rec, 20));
    });
}

void TZeltAPI::connectionTest()
{
    withContext(QStringLiteral("Chyba při testu spojení s terminálem.\r"), [&] {
        // The body is given whole, with 0xA3 as its command byte, so command() is not used. The
        // answer is dropped: the test passes when requestAnswer returns and fails by its
        // exception.
        requestAnswer(QByteArray::fromHex("A37FFF001055AA"), 8, -1);
    });
}

void TZeltAPI::getTerminalInfo(TTerminalInfoRec& rec)
{
    withContext(QStringLiteral("Chyba při příjmu stavových informací terminálu.\r"), [&] {
        // Bytes 2 to 4 hold day, month and two-digit year, bytes 5 to 7 hour, minute and second,
        // all in BCD; the two counts follow as 16-bit words at 8 and 10.
        const QByteArray a = requestAnswer(command(0xA4), 11, 0xA4);
        try {
            auto b = [&](int i) { return fromBCD(std::uint8_t(a[i])); };
            const int yy = b(4);
            // Two-digit years from 50 up count as 19xx and the rest as 20xx: 0x49 is 2049, 0x50 is
            // 1950.
            const QDate date(yy >= 50 ? 1900 + yy : 2000 + yy, b(3), b(2));
            const int hour = b(5), minute = b(6), second = b(7);
            // fromBCD lets through values such as month 13 or hour 24, so this check comes before
            // rec is touched. After a failure here rec keeps its old contents.
            if (!date.isValid() || !QTime::isValid(hour, minute, second, 0))
                throw EConvertError(QStringLiteral("Neplatné datum nebo čas terminálu!"));
            rec.DateAndTime = EncodeDateTime(date, QTime(hour, minute, second));
            rec.IDCount = word(a, 8);
            rec.RecordCount = word(a, 10);
        } catch (Exception& e) {
            // Changes the caught object and rethrows it, so its type survives; the added text
            // tells an undecodable value from a failed exchange.
            e.prependContext(QStringLiteral("Chyba při dekódovaní stavových informací terminálu!\r"), QString());
            throw;
        }
    });
}

void TZeltAPI::setTerminalInfo(const TTerminalInfoRec& rec, bool _setDateTime)
{
    withContext(QStringLiteral("Chyba při zápisu stavových informací terminálu. "), [&] {
        const QDateTime when = QDateTimeFromDateTime(rec.DateAndTime);
        const QDate d = when.date();
        const QTime t = when.time();
        QByteArray body = command(0xA5);
        // 0x80 in the day and hour places marks a date and time that are not to be set; read as
        // BCD it would be 80, which neither can reach. The other date and time bytes are still
        // filled, so the counts behind them keep their positions.
        body += char(_setDateTime ? toBCD(d.day()) : 0x80);
        body += char(toBCD(d.month()));
        // Unlike the answer read by getTerminalInfo, the request carries the century in a byte of
        // its own: 2024 goes out as 0x20, 0x24.
        body += char(toBCD(d.year() / 100));
        body += char(toBCD(d.year() % 100));
        body += char(_setDateTime ? toBCD(t.hour()) : 0x80);
        body += char(toBCD(t.minute()));
        body += char(toBCD(t.second()));
        // Low byte first. RecordCount is not part of the request, so setting it in rec changes
        // nothing in the terminal.
        body += char(rec.IDCount & 0xFF);
        body += char(rec.IDCount >> 8);
        // For this kind and firmware the body is 12 bytes long instead of 10.
        if (KindOfProduct() == 2 && FirmwareVersion() > 26)
            body += QByteArray(2, '\0');
        sendCommand(body);
    });
}

void TZeltAPI::writeOperation(std::uint8_t _operationID, std::uint8_t _language, const QString& _operationName,
                              bool _last)
{
    withContext(QStringLiteral("Chyba při zápisu názvu operace do terminálu. "), [&] {
        // Firmware below 2 gets both a lower code limit and a shorter name field, so the two
        // values must change together.
        const bool old = FirmwareVersion() < 2;
        const int maxOperation = old ? 15 : 35;
        if (_operationID > maxOperation)
            throw ZeltException(QStringLiteral("Kód opeace v terminálu musí být v rozsahu: 0-%1 !").arg(maxOperation));
        const int nameLength = old ? 13 : 20;
        const QString trimmed = _operationName.trimmed();
        static const QRegularExpression zeros(QStringLiteral("^0+$"));
        // These spellings all mean an operation without a name: the field then goes out as zero
        // bytes and not as spaces.
        const bool blank = trimmed.isEmpty() || trimmed == QLatin1String("0") ||
                           zeros.match(_operationName).hasMatch() || trimmed == QLatin1String("*") ||
                           trimmed.compare(QLatin1String("disable"), Qt::CaseInsensitive) == 0;
        QByteArray name(nameLength, '\0');
        if (!blank) {
            // The cut comes after the conversion, when CP1250 has one byte per character, so the
            // limit counts bytes of the field. Spaces fill the rest: "Start" in a 13-byte field
            // gets 8 of them. Without the padding a short name would pull the flag behind it
            // forward.
            QByteArray ansi = ToCP1250(_operationName).left(nameLength);
            name = ansi + QByteArray(nameLength - ansi.size(), ' ');
        }
        QByteArray body = command(0xAC) + char(_operationID) + char(_language) + name;
        // Up to firmware 16 the body ends with the name, and _last has no effect.
        if (FirmwareVersion() > 16)
            body += char(_last ? 1 : 0);
        sendCommand(body);
    });
}

void TZeltAPI::getFunctionsInfo(TTerminalFunctionsRec& rec)
{
    withContext(QStringLiteral("Chyba při příjmu informací o funkcích terminálu. "), [&] {
        copyAnswer(&rec, sizeof rec, requestAnswer(command(0xAD), 19, 0xAD), 18);
    });
}

void TZeltAPI::getFunctionsInfo_RJ(TTerminalFunctionsRec_RJ& rec)
{
    withContext(QStringLiteral("Chyba při příjmu informací o funkcích terminálu. "), [&] {
        copyAnswer(&rec, sizeof rec, requestAnswer(command(0xAD), 48, 0xAD), 47);
    });
}

void TZeltAPI::setFunctionsInfo(const TTerminalFunctionsRec& rec)
{
    withContext(QStringLiteral("Chyba při zápisu informací o funkcích terminálu. "), [&] {
        sendCommand(command(0xAE) + bytesOf(&rec, 18));
    });
}

void TZeltAPI::setFunctionsInfo_RJ(const TTerminalFunctionsRec_RJ& rec)
{
    withContext(QStringLiteral("Chyba při zápisu informací o funkcích řídící jednotky. "), [&] {
        // Leaves out the last four bytes, readerCount and the three memory sizes. The sizes are
        // set through sendMemoryAllocation instead.
        sendCommand(command(0xAE) + bytesOf(&rec, 43));
    });
}

void TZeltAPI::sendPartOfHexaCode(std::uint8_t _addrBank, std::uint16_t _addr, std::uint8_t _startProgramming,
                                  const std::uint8_t* buffer, std::uint8_t _count)
{
    // Built before the exchange from the values of this call, so a failure during a longer upload
    // names the block at which it stopped.
    const QString context = QStringLiteral("Chyba při zápisu hexa kódu do terminálu. \rAddr bank: $") + hex2(_addrBank) +
                            QStringLiteral("\rAddr: $") + QString::number(_addr, 16).toUpper().rightJustified(4, u'0') +
                            QStringLiteral("\rStart programming: $") + hex2(_startProgramming) +
                            QStringLiteral("\rCount: ") + IntToStr(_count) + QStringLiteral("\r\r");
    withContext(context, [&] {
        // Six bytes stand before the code, so the largest n leaves room for 50 code bytes in the
        // 62-byte form (56 - 6) and 45 in the old one (51 - 6). _count itself is not checked in
        // this method.
        QByteArray body = command(0xB0) + char(_startProgramming) + char(_count) + char(_addr & 0xFF) +
                          char(_addr >> 8) + char(_addrBank);
        // A null buffer is not read; the header then goes out alone, with _count as given.
        body += bytesOf(buffer, buffer ? _count : 0);
        sendCommand(body);
    });
}

void TZeltAPI::writeOperationLockMask(std::uint8_t _operationID, std::uint32_t _lockMask)
{
    withContext(QStringLiteral("Chyba při zápisu masky povolených zámků operace: ") + IntToStr(_operationID) +
                    QStringLiteral(" do terminálu. "),
                [&] {
                    // The limit for old firmware is 17 here, while writeOperation stops at 15 and
                    // writeDefaultOperationTime at 16.
                    const int maxOperation = FirmwareVersion() < 2 ? 17 : 35;
                    if (_operationID > maxOperation)
                        throw ZeltException(
                            QStringLiteral("Kód opeace v terminálu musí být v rozsahu: 0-%1 !").arg(maxOperation));
                    // Only the two lowest mask bits count: 1 gives 0x40, 2 gives 0x10 and 3 gives
                    // 0x50. writeReaderRelayMask uses the same command code with eight mask bytes
                    // instead of one.
                    sendCommand(command(0xB3) + char(_operationID) + char(relayGroupCode(_lockMask & 0x3)));
                });
}

void TZeltAPI::writeReaderRelayMask(std::uint8_t _readerID, std::uint32_t _relayMask)
{
    withContext(QStringLiteral("Chyba při zápisu masky spínaní relé pro čtečku: ") + IntToStr(_readerID) +
                    QStringLiteral(" do terminálu. "),
                [&] {
                    if (_readerID < 1 || _readerID > 16)
                        throw ZeltException(QStringLiteral("Číslo čtečky musí být v rozsahu 1-16 !"));
                    QByteArray body = command(0xB3) + char(_readerID);
                    // Eight groups of four bits, lowest group first: the mask 0x00010001 puts 0x40
                    // in groups 0 and 4 and 0 in the others.
                    for (int group = 0; group < 8; ++group)
                        body += char(relayGroupCode((_relayMask >> (4 * group)) & 0xF));
                    sendCommand(body);
                });
}

void TZeltAPI::writeDefaultOperationTime(const QString& _defOperTimeList)
{
    withContext(QStringLiteral("Chyba při zápisu časů implicitních operací do terminálu!"), [&] {
        const int maxOperation = FirmwareVersion() < 2 ? 16 : 35;
        QByteArray entries;
        int count = 0;
        // The whole list is parsed before anything is sent, so one bad entry leaves the terminal
        // as it was. "8:00:1;16:30:2" becomes count 2 and the bytes 8, 0, 1, 16, 30, 2.
        for (const QString& entry : _defOperTimeList.split(QLatin1Char(';'))) {
            // Lets a list end in a semicolon or hold blank entries without failing on the
            // three-part check.
            if (entry.trimmed().isEmpty())
                continue;
            const QStringList parts = entry.split(QLatin1Char(':'));
            if (parts.size() != 3)
                throw EConvertError(QStringLiteral("Záznam \"%1\" nemá tvar hodina:minuta:operace!").arg(entry));
            const int hour = byteValue(parts[0], QStringLiteral("hodina"));
            const int minute = byteValue(parts[1], QStringLiteral("minuta"));
            const int operation = byteValue(parts[2], QStringLiteral("operace"));
            if (operation > maxOperation)
                throw ZeltException(
                    QStringLiteral("Kód implicitní opeace v záznamu musí být v rozsahu: 0-%1 !").arg(maxOperation));
            entries += char(hour);
            entries += char(minute);
            entries += char(operation);
            ++count;
        }
        // An empty list sends no command at all, so it cannot be used to clear the times held by
        // the terminal.
        if (count == 0)
            return;
        // One command carries the whole list. At three bytes per entry behind the command and the
        // count, 18 entries fill the 62-byte form, as 2 + 3 * 18 = 56.
        sendCommand(command(0xB5) + char(count) + entries);
    });
}

void TZeltAPI::setConfigurationInfo(const TTerminalConfigurationRec& rec)
{
    withContext(QStringLiteral("Chyba při zápisu konfiguračních dat do terminálu. "), [&] {
        sendCommand(command(0xB6) + bytesOf(&rec, 24));
    });
}

void TZeltAPI::setConfigurationInfo_RJ(const TTerminalConfigurationRec_RJ& rec)
{
    wrapped(QStringLiteral("Chyba při zápisu konfiguračních dat do terminálu."), [&] {
        // From firmware 14 the exchange includes recBegClient and recEndClient; below it they are
        // cut off. getConfigurationInfo_RJ depends on the same limit, so the two must change
        // together.
        sendCommand(command(0xB6) + bytesOf(&rec, FirmwareVersion() >= 14 ? 35 : 33));
    });
}

int TZeltAPI::configurationSize_VT() const
{
    // Reads the stored fields and not FirmwareVersion() and KindOfProduct() as the other commands
    // do. Both fields must already hold the terminal's values, or the wrong length is chosen.
    const int fw = FFirmwareVersion;
    const bool vt = FKindOfProduct == 4;
    // The limits differ by kind: firmware 12 gives 27 bytes for kind 4 but 31 for the others. This
    // test must stay ahead of the next, which would also match the lower versions.
    if ((vt && fw <= 9) || (!vt && fw <= 3))
        return 26;
    if ((vt && fw <= 14) || (!vt && fw <= 9))
        return 27;
    return 31;
}

void TZeltAPI::setConfigurationInfo_VT(const TTerminalConfigurationRec_VT& rec)
{
    withContext(QStringLiteral("Chyba při zápisu konfiguračních dat do terminálu. "), [&] {
        sendCommand(command(0xB6) + bytesOf(&rec, configurationSize_VT()));
    });
}

void TZeltAPI::getConfigurationInfo(TTerminalConfigurationRec& rec)
{
    withContext(QStringLiteral("Chyba při příjmu konfiguračních dat z terminálu. "), [&] {
        copyAnswer(&rec, sizeof rec, requestAnswer(command(0xB7), 25, 0xB7), 24);
    });
}

void TZeltAPI::getConfigurationInfo_RJ(TTerminalConfigurationRec_RJ& rec)
{
    wrapped(QStringLiteral("Chyba při příjmu konfiguračních dat z terminálu."), [&] {
        const bool full = FirmwareVersion() >= 14;
        const QByteArray answer =
            requestAnswer(command(0xB7), full ? 36 : 34, 0xB7, QStringLiteral("Přijata naznámá odpověď!"));
        // With the 33-byte form copyAnswer leaves recBegClient and recEndClient at 0, so a zero
        // there can also mean that the terminal did not send them.
        copyAnswer(&rec, sizeof rec, answer, full ? 35 : 33);
    });
}

void TZeltAPI::getConfigurationInfo_VT(TTerminalConfigurationRec_VT& rec)
{
    withContext(QStringLiteral("Chyba při příjmu konfiguračních dat z terminálu. "), [&] {
        const int size = configurationSize_VT();
        QByteArray request = command(0xB7);
        // The terminal answers with its own record size; any of the known
        // sizes is taken, copying what this kind and firmware exchange.
        QByteArray answer;
        int attempt = 0;
        // Built once and sent again in each round, while the answer gets a new buffer each time,
        // so nothing of a rejected answer stays in it.
        QByteArray packet = newCommand(request);
        for (;;) {
            sendPacket(packet);
            ++attempt;
            answer = newPacket();
            if (!receivePacket(answer, attempt))
                continue;
            const int n = std::uint8_t(answer[0]);
            // 32 is the full 31-byte record plus one. With size 26, an n of 27 or 32 is taken,
            // while 28 is not.
            if (std::uint8_t(answer[1]) == 0xB7 && (n == size + 1 || n == 32))
                break;
            // This limit is for packets that arrived with a wrong code or length; when
            // receivePacket returns false, the loop goes back to sending before it gets here.
            if (attempt >= params->CommAttempts)
                throw ZeltException(QStringLiteral("Přijata chybná odpověď terminálu!"));
        }
        // Both accepted lengths carry at least size bytes, so size decides. With size 26 and n 32,
        // 26 of the 31 bytes are copied, and timeSignal and the fields behind it stay 0.
        copyAnswer(&rec, sizeof rec, answer, std::min(size, std::uint8_t(answer[0]) - 1));
    });
}

void TZeltAPI::getResetCounts(TTerminalResetCountRec& rec)
{
    withContext(QStringLiteral("Chyba při příjmu počítadel jednotlivých druhů resetů! \r"), [&] {
        copyAnswer(&rec, sizeof rec, requestAnswer(command(0xB9), 9, 0xB9), 8);
    });
}

void TZeltAPI::writeButtonRealyMask(std::uint8_t _button, std::uint32_t _relayMask)
{
    withContext(QStringLiteral("Chyba při zápisu masky spínaní relé pro tlačítko č.: ") + IntToStr(_button) +
                    QStringLiteral(" do terminálu. "),
                [&] {
                    if (_button < 1 || _button > 2)
                        throw ZeltException(QStringLiteral("Číslo tlačítka musí být v rozsahu 1-2 !"));
                    QByteArray body = command(0xBA) + char(_button);
                    // Here each relay takes a whole byte of 0 or 1, 32 in all, unlike the packed
                    // groups of writeReaderRelayMask.
                    for (int relay = 0; relay < 32; ++relay)
                        body += char((_relayMask >> relay) & 1);
                    sendCommand(body);
                });
}

std::uint8_t TZeltAPI::getInternalRelayStatusMask()
{
    return withContext(QStringLiteral("Chyba při příjmu stavů interních relé z terminálu. "), [&] {
        const QByteArray answer = requestAnswer(command(0xBB), 49, 0xBB);
        std::uint8_t mask = 0;
        // Condenses the first eight of the 48 status bytes: 1, 0, 1 and then zeros give 0x05. Only
        // the value 1 sets a bit, so any other nonzero status reads as open;
        // getInternalRelayStatusArray returns the bytes unchanged.
        for (int i = 0; i < 8; ++i)
            if (std::uint8_t(answer[2 + i]) == 1)
                mask |= std::uint8_t(1u << i);
        return mask;
    });
}

void TZeltAPI::getInternalRelayStatusArray(std::uint8_t (&status)[48])
{
    withContext(QStringLiteral("Chyba při příjmu stavů interních relé z terminálu. "), [&] {
        const QByteArray answer = requestAnswer(command(0xBB), 49, 0xBB);
        // The parameter is a reference to an array of exactly 48 bytes, so a shorter buffer does
        // not compile and this copy cannot overrun it.
        std::memcpy(status, answer.constData() + 2, 48);
    });
}

void TZeltAPI::setRelayStatus(std::uint8_t _relayIndex, bool _close)
{
    withContext(QStringLiteral("Chyba při nastavení stavu relé č.: ") + IntToStr(_relayIndex) +
                    QStringLiteral(" v terminálu. "),
                [&] { sendCommand(command(0xBC) + char(_relayIndex) + char(_close ? 1 : 0)); });
}

void TZeltAPI::writeEventRelayClosure(std::uint8_t _event, std::uint8_t _relay, std::uint8_t _relayStatus,
                                      std::uint8_t _time)
{
    withContext(QStringLiteral("Chyba při zápisu nastavení spínaní relé při interní události č.: ") +
                    IntToStr(_event) + QStringLiteral(" do terminálu. "),
                [&] {
                    // Only the relay number is checked; event, status and time go out as given.
                    if (_relay < 17 || _relay > 24)
                        throw ZeltException(QStringLiteral(
                            "Číslo relé, pro spínání relé interní údálostí, musí být v rozsahu 17-24 !"));
                    sendCommand(command(0xBD) + char(_event) + char(_relay) + char(_relayStatus) + char(_time));
                });
}

void TZeltAPI::sendReadersActivation(const QString& _code)
{
    withContext(QStringLiteral("Chyba při aktivaci počtu čteček.\r"), [&] {
        static const QRegularExpression separators(QStringLiteral("[ ,;]+"));
        // A run of spaces, commas and semicolons counts as one separator, so "1, 2;3" gives three
        // numbers.
        const QStringList numbers = _code.split(separators, Qt::SkipEmptyParts);
        QByteArray body = command(0xBE);
        // The body always has six places; numbers after the sixth are ignored. For a shorter list
        // value(i) returns an empty string instead of reading past the end, and that text then
        // goes through byteValue.
        for (int i = 0; i < 6; ++i)
            body += char(byteValue(numbers.value(i), QStringLiteral("čtečka %1").arg(i + 1)));
        sendCommand(body);
    });
}

QString TZeltAPI::getReadersCommInfo()
{
    return withContext(QStringLiteral("Chyba při příjmu stavů čteček. "), [&] {
        const QByteArray answer = requestAnswer(command(0xBF), -1, 0xBF);
        QStringList counters;
        // The number of counters is not fixed, so the loop runs to the n that was received: 17
        // gives 16 counters.
        for (int i = 2; i <= std::uint8_t(answer[0]); ++i)
            counters << IntToStr(std::uint8_t(answer[i]));
        return counters.join(QLatin1Char(';'));
    });
}

void TZeltAPI::resetInfoValuses_VT()
{
    withContext(QStringLiteral("Chyba při resetu informačních hodnot v terminálu. "), [&] {
        // Kind 6 gets the command at any firmware, the other kinds only from version 6. Otherwise
        // the method returns without an error, so a caller cannot tell that nothing was reset.
        if (FirmwareVersion() <= 5 && KindOfProduct() != 6)
            return;
        sendCommand(command(0xC8));
    });
}

void TZeltAPI::getExternalDevicesInfo_VT(bool& scanner, bool& display1, bool& display2, std::uint8_t& display1Firmware,
                                         std::uint8_t& display2Firmware)
{
    withContext(QStringLiteral("Chyba při příjmu stavu externích zařízení terminálu! "), [&] {
        const QByteArray a = requestAnswer(command(0xC9), 6, 0xC9);
        // The outputs are set only once the answer is in, so after a failed exchange the caller's
        // values are unchanged.
        scanner = std::uint8_t(a[2]) == 1;
        display1 = std::uint8_t(a[3]) == 1;
        display2 = std::uint8_t(a[4]) == 1;
        display1Firmware = std::uint8_t(a[5]);
        display2Firmware = std::uint8_t(a[6]);
    });
}

void TZeltAPI::sendMemoryAllocation(std::uint8_t _tableofcards, std::uint8_t _tableNextTimeZones, std::uint8_t _events)
{
    withContext(QStringLiteral("Chyba při nastavení alokace paměti.\r"), [&] {
        // The three shares must use up all 100 blocks. Time zones may take 0 of them, cards and
        // events may not, as the next two checks ensure.
        if (int(_tableofcards) + _tableNextTimeZones + _events != 100)
            throw Exception(QStringLiteral("Součet všech alokovaných 8Kb bloků paměti musí být 100!"));
        if (_tableofcards == 0)
            throw Exception(QStringLiteral("Velikost bloku paměti pro uložení karet nesmí být 0!"));
        if (_events == 0)
            throw Exception(QStringLiteral("Velikost bloku paměti pro uložení událostí nesmí být 0!"));
        // The order sent differs from that of the parameters: cards 40, time zones 20 and events
        // 40 go out as 20, 40, 40, matching the order of these fields in TTerminalFunctionsRec_RJ.
        sendCommand(command(0xD0) + char(_tableNextTimeZones) + char(_tableofcards) + char(_events));
    });
}

void TZeltAPI::changeReaderNumber(std::uint8_t _newNumber, std::uint8_t& oldNumber, char& readerFirmware)
{
    withContext(QStringLiteral("Chyba při nastavení nového čísla čtečky. "), [&] {
        // With _newNumber 0 the request still goes out, with 0 as flag and as number, but
        // oldNumber and readerFirmware are not written. A caller that passes 0 must have
        // initialised them.
        const bool given = _newNumber > 0;
        const QByteArray answer =
            requestAnswer(command(0xD1) + char(given ? 1 : 0) + char(3) + char(3) + char(_newNumber) + char(0x33) +
                              char(0xF2),
                          4, 0xD1);
        if (given) {
            oldNumber = std::uint8_t(answer[2]);
            readerFirmware = answer[4];
        }
    });
}

void TZeltAPI::writeActiveReadersMask_and_retryCommDelay()
{
    withContext(QStringLiteral("Chyba při zápisu masky aktivních čteček. "), [&] {
        if (FirmwareVersion() <= 5)
            return;
        QByteArray body = command(0xD2);
        // One byte of 0 or 1 per reader, with bit 0 of readersMask for the first. The delay
        // follows in a single byte, so it has to lie in 0 to 255 to arrive unchanged.
        for (int reader = 0; reader < 16; ++reader)
            body += char((params->readersMask >> reader) & 1);
        body += char(std::uint8_t(params->retryCommWithReaderDelay));
        sendCommand(body);
    });
}

void TZeltAPI::writeAllReadersRelayMask()
{
    // Sends one command for each of the 16 readers. An inactive reader gets mask 0 instead of
    // being skipped, which replaces a mask set earlier. An exception ends the loop with the
    // readers before it already written.
    for (int reader = 1; reader <= 16; ++reader) {
        std::uint32_t mask = 0;
        if (params->readersMask & (1u << (reader - 1))) {
            // Reader 3 gets bits 2 and 18, the mask 0x00040004; readers 9 to 16 get only their own
            // bit, such as 0x800 for reader 12.
            mask = 1u << (reader - 1);
            if (reader <= 8)
                mask |= 1u << (reader + 15);
        }
        writeReaderRelayMask(std::uint8_t(reader), mask);
    }
}

void TZeltAPI::writeAllEventRelayClosure() {}

QString TZeltAPI::getExtDeviceStatusText(bool connected)
{
    return connected ? QStringLiteral("OK") : QStringLiteral("Nepřipojeno");
}

std::uint16_t TZeltAPI::readOrderCount_VT()
{
    return withContext(QStringLiteral("Chyba při příjmu velikosti tabulky počtu objednávek v terminálu!\r"), [&] {
        return word(requestAnswer(command(0xC4), 3, 0xC4), 2);
    });
}

std::uint16_t TZeltAPI::readOrderCount_RJ_VT()
{
    return readOrderCount_VT();
}

QString TZeltAPI::testOfConnection()
{
    // Declared outside the try block so that the handler can still use it. Each part is added as
    // soon as it has been read, and the first failure ends the test.
    Report r;
    try {
        const int kind = KindOfProduct();
        // Chooses the record types further down: these kinds use the _RJ records, while kinds 4
        // and 6 combine the plain functions record with the _VT configuration. The remaining kinds
        // use the plain records for both.
        const bool controller = kind == 2 || kind == 9 || kind == 10;
        r.line(QStringLiteral("Verze firmware: "), FirmwareVersion());
        // Written raw because this line ends in "\r\n\r\n" and not in the single "\r" that line()
        // adds.
        r.raw(Report::labelled(QStringLiteral("Druh produktu: ")) + IntToStr(kind) + QStringLiteral("   (") +
              kindOfProductAsTypeCode(kind) + QStringLiteral(")") +
              (kind == 9 ? QStringLiteral(" - Mifare") : QString()) + QStringLiteral("\r\n\r\n"));

        TTerminalInfoRec info;
        getTerminalInfo(info);
        r.line(QStringLiteral("Datum a čas: "), DateToStr(info.DateAndTime) + QLatin1Char(' ') +
                                                    TimeToStr(info.DateAndTime));
        r.blank();
        r.line(QStringLiteral("Počet karet: "), info.IDCount);
        r.blank();
        if (kind == 4 || kind == 10) {
            r.line(QStringLiteral("Počet objednávek: "), kind == 4 ? readOrderCount_VT() : readOrderCount_RJ_VT());
            r.blank();
        }
        r.line(QStringLiteral("Počet datových záznamů: "), info.RecordCount);
        r.blank();

        TTerminalNETParameters net;
        getNetParameters(net);
        r.section(QStringLiteral("Síťové parametry terminálu:"));
        r.line(QStringLiteral("IP adresa: "), ip(net.IP_MSB, net.IP_2, net.IP_3, net.IP_LSB));
        r.line(QStringLiteral("UDP port: "), net.UDP_PORT);
        r.line(QStringLiteral("Maska: "), ip(net.NETMASK_MSB, net.NETMASK_2, net.NETMASK_3, net.NETMASK_LSB));
        r.line(QStringLiteral("Brána: "), ip(net.GATEWAY_MSB, net.GATEWAY_2, net.GATEWAY_3, net.GATEWAY_LSB));
        r.line(QStringLiteral("On-line server IP: "), ip(net.ONLINE_SERVER_IP_MSB, net.ONLINE_SERVER_IP_2,
                                                          net.ONLINE_SERVER_IP_3, net.ONLINE_SERVER_IP_LSB));
        r.line(QStringLiteral("On-line server UDP port: "), net.ONLINE_SERVER_UDP_PORT);
        r.line(QStringLiteral("MAC adresa: "), QStringList{hex2(net.MAC_MSB), hex2(net.MAC_2), hex2(net.MAC_3),
                                                           hex2(net.MAC_4), hex2(net.MAC_5), hex2(net.MAC_LSB)}
                                                   .join(QLatin1Char('-')));
        r.endSection();

        // Kind 4 is asked only from firmware 7 on, kind 6 at any version; for the rest the section
        // is missing from the report.
        if ((kind == 4 && FirmwareVersion() > 6) || kind == 6) {
            bool scanner = false, d1 = false, d2 = false;
            std::uint8_t fw1 = 0, fw2 = 0;
            getExternalDevicesInfo_VT(scanner, d1, d2, fw1, fw2);
            r.section(QStringLiteral("Stav externích zařízení:"));
            r.line(QStringLiteral("Externí snímač: "), getExtDeviceStatusText(scanner));
            // The firmware number is added only for a connected display.
            auto display = [&](bool on, std::uint8_t fw) {
                return getExtDeviceStatusText(on) +
                       (on ? QStringLiteral("\tfirmware ver.: ") + IntToStr(fw) : QString());
            };
            r.line(QStringLiteral("1. Displej: "), display(d1, fw1));
            r.line(QStringLiteral("2. Displej: "), display(d2, fw2));
            r.endSection();
        }

        auto timeChange = [&](std::uint8_t dayCh, std::uint8_t monthCh, std::uint8_t hourCh) {
            // The low six bits of dayCh are the day in plain binary, not BCD, and 0x40 is the
            // direction; 0 and 0x80 mean that no change is set. So 0x5F is day 31 with +1 hour,
            // and 0x1F day 31 with -1.
            if (dayCh == 0 || dayCh == 0x80 || monthCh == 0)
                return;
            // The record holds no year, so the current one is used. A day that does not exist in
            // it, such as 29 February in a common year, adds nothing to the report.
            const QDate day(QDate::currentDate().year(), monthCh, dayCh & 0x3F);
            if (!day.isValid() || !QTime::isValid(hourCh, 0, 0))
                return;
            r.line(QStringLiteral("Datum čas přechodu času: "),
                   FormatDateTime(QStringLiteral("dd.mm hh:nn"), EncodeDateTime(day, QTime(hourCh, 0))));
            r.raw(dayCh & 0x40 ? QStringLiteral("Posun o +1 hodinu\r") : QStringLiteral("Posun o -1 hodinu\r"));
            r.blank();
        };

        if (controller) {
            TTerminalFunctionsRec_RJ f;
            getFunctionsInfo_RJ(f);
            timeChange(f.dayCh, f.monthCh, f.hourCh);
            r.section(QStringLiteral("Hodnoty funkčních proměnných řídící jednotky:"));
            for (int i = 0; i < 32; ++i)
                r.line(QStringLiteral("timeopenr%1:").arg(i + 1), f.relayTimes[i]);
            r.line(QStringLiteral("dayCh:"), f.dayCh);
            r.line(QStringLiteral("monthCh:"), f.monthCh);
            r.line(QStringLiteral("hourCh:"), f.hourCh);
            for (int i = 0; i < 8; ++i)
                r.line(QStringLiteral("maxtimeofopeningdoor%1:").arg(i + 1), f.openDoorMaxTimes[i]);
            r.line(QStringLiteral("readerCount:"), f.readerCount);
            // A block is 8 KB and the record count is rounded down: 40 blocks are 320 KB, which at
            // 26 bytes per record is 327680 / 26 = 12603 records.
            auto memory = [&](const QString& label, int blocks, int recordSize) {
                r.line(label, IntToStr(blocks) + QStringLiteral(" (") + IntToStr(blocks * 8) +
                                  QStringLiteral(" KB  ->  ") + IntToStr(qint64(blocks) * 8192 / recordSize) +
                                  QStringLiteral(" záznamů %1B)").arg(recordSize));
            };
            // For kind 10 the tableNextTimeZones byte is the share for orders, and an event record
            // takes 13 bytes instead of 11, so both label and divisor change while the fields read
            // stay the same.
            if (kind == 10) {
                memory(QStringLiteral("orders:"), f.tableNextTimeZones, 13);
                memory(QStringLiteral("tableOfCards:"), f.tableOfCards, 26);
                memory(QStringLiteral("events:"), f.events, 13);
            } else {
                memory(QStringLiteral("tableNextTimeZones:"), f.tableNextTimeZones, 29);
                memory(QStringLiteral("tableOfCards:"), f.tableOfCards, 26);
                memory(QStringLiteral("events:"), f.events, 11);
            }
            r.endSection();
        } else {
            TTerminalFunctionsRec f;
            getFunctionsInfo(f);
            timeChange(f.dayCh, f.monthCh, f.hourCh);
            r.section(QStringLiteral("Hodnoty funkčních proměnných terminálu:"));
            // The rezerva bytes are received with the rest but left out of the report.
            r.line(QStringLiteral("language:"), f.language);
            r.line(QStringLiteral("soundKey:"), f.soundKey);
            r.line(QStringLiteral("cause2:"), f.cause2);
            r.line(QStringLiteral("allowing:"), f.allowing);
            r.line(QStringLiteral("allowing2:"), f.allowing2);
            r.line(QStringLiteral("tiLock1:"), f.tiLock1);
            r.line(QStringLiteral("tiLock2:"), f.tiLock2);
            r.line(QStringLiteral("tidipscan:"), f.tidipscan);
            r.line(QStringLiteral("dayCh:"), f.dayCh);
            r.line(QStringLiteral("monthCh:"), f.monthCh);
            r.line(QStringLiteral("hourCh:"), f.hourCh);
            r.line(QStringLiteral("checking:"), f.checking);
            r.endSection();
        }

        if (controller) {
            TTerminalConfigurationRec_RJ c;
            getConfigurationInfo_RJ(c);
            r.section(QStringLiteral("Hodnoty konfiguračních proměnných řídící jednotky:"));
            REFEKTA_FIELD(c, recDoInitNetPar);
            REFEKTA_FIELD(c, recOpenDoorViolent);
            REFEKTA_FIELD(c, recCloseDoorViolent);
            REFEKTA_FIELD(c, recOpenDoorByCard);
            REFEKTA_FIELD(c, recCloseAfterCard);
            REFEKTA_FIELD(c, recMaxAllowedOpenning);
            REFEKTA_FIELD(c, recCloseAfterMaxTime);
            REFEKTA_FIELD(c, recOpenDoorByButton);
            REFEKTA_FIELD(c, recCloseDoorByButton);
            REFEKTA_FIELD(c, recOpenDoorByTiZo);
            REFEKTA_FIELD(c, recCloseDoorByTiZo);
            REFEKTA_FIELD(c, recOpenDoorByPC);
            REFEKTA_FIELD(c, recCloseDoorByPC);
            REFEKTA_FIELD(c, recPushButton);
            REFEKTA_FIELD(c, recReleaseButton);
            REFEKTA_FIELD(c, recOpenTiZo);
            REFEKTA_FIELD(c, recCloseTiZo);
            REFEKTA_FIELD(c, recOpenByPC);
            REFEKTA_FIELD(c, recCloseByPC);
            REFEKTA_FIELD(c, recOpenBox);
            REFEKTA_FIELD(c, recCloseBox);
            clientFields(r, c);
            REFEKTA_FIELD(c, recResets);
            REFEKTA_FIELD(c, numChangesInputs);
            // This label differs from the field name in its capitals, so the macro cannot produce
            // it.
            r.line(QStringLiteral("numByCard:"), c.numbycard);
            REFEKTA_FIELD(c, recBegClient);
            REFEKTA_FIELD(c, recEndClient);
            r.endSection();
        } else if (kind == 4 || kind == 6) {
            TTerminalConfigurationRec_VT c;
            getConfigurationInfo_VT(c);
            r.section(QStringLiteral("Hodnoty konfiguračních proměnných terminálu:"));
            doorFields(r, c);
            // Takes offset 12, where the plain record has returntofbday, so this byte changes its
            // meaning with the record type.
            REFEKTA_FIELD(c, recCloseAfterMaxTime);
            clientFields(r, c);
            REFEKTA_FIELD(c, wayOfReturn);
            r.line(QStringLiteral("numByCard:"), c.numbycard);
            r.line(QStringLiteral("dispWeigh:"), c.dispweigh);
            REFEKTA_FIELD(c, needBut);
            // From here on a 0 may also mean that the terminal's firmware exchanges a shorter
            // record, since getConfigurationInfo_VT clears what it does not copy.
            REFEKTA_FIELD(c, timeSignal);
            REFEKTA_FIELD(c, recResets);
            REFEKTA_FIELD(c, recBegClient);
            REFEKTA_FIELD(c, recEndClient);
            REFEKTA_FIELD(c, checkOfflineIssuing);
            r.endSection();
        } else {
            TTerminalConfigurationRec c;
            getConfigurationInfo(c);
            r.section(QStringLiteral("Hodnoty konfiguračních proměnných terminálu:"));
            doorFields(r, c);
            REFEKTA_FIELD(c, returntofbday);
            clientFields(r, c);
            REFEKTA_FIELD(c, wayOfReturn);
            r.line(QStringLiteral("numByCard:"), c.numbycard);
            r.endSection();
        }
#undef REFEKTA_FIELD

        if (controller) {
            const QStringList counters = getReadersCommInfo().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            r.section(QStringLiteral("Počty neúspěšných pokusů o komunikaci se čtečkama:"));
            // The counters arrive as one joined text and are numbered from 1 by position. A value
            // of 255 marks an inactive reader and is not shown as a count.
            for (int i = 0; i < counters.size(); ++i)
                r.line(QStringLiteral("%1. čtečka: ").arg(i + 1),
                       counters[i] == QLatin1String("255") ? QStringLiteral("-   <neaktivní>") : counters[i]);
            r.endSection();
        }

        TTerminalResetCountRec resets;
        getResetCounts(resets);
        r.section(QStringLiteral("Počty jednotlivých druhů resetů terminálu:"));
        r.line(QStringLiteral("Power fail reset:"), resets.powerFailResetCount);
        r.line(QStringLiteral("External reset:"), resets.externalResetCount);
        r.line(QStringLiteral("Watchdog reset:"), resets.watchDogResetCount);
        r.line(QStringLiteral("Crystal fail reset:"), resets.crystalFailResetCount);
        r.endSection();

        return QStringLiteral("Test spojení proběhl v pořádku.\r\r") + r.text();
    } catch (Exception& e) {
        // Puts the partial report ahead of the reason, so the reader sees how far the test came.
        // The same object is rethrown, which keeps its type for the caller.
        e.setMessage(QStringLiteral("Chyba testu připojení terminálu!\r\r") + r.text() + QLatin1Char('\r') +
                     e.Message());
        throw;
    }
}
