/*
 * Encodes integers, numbers and texts as tagged little-endian values and decodes them again, with
 * a buffer between the codec and the stream on both sides. The writer collects bytes until the
 * buffer is full or flush() is called; the reader pulls tags and payloads from its buffer and
 * refills it when it runs empty. On a random-access stream the reader reads ahead, so the stream's
 * own position is past the decoded data until finish() or rewind() corrects it. On a sequential
 * stream it asks for no more than the current value needs. Failures surface as EReadError or
 * EWriteError.
 */
#include "ContainerStream.h"

#include "Exceptions.h"
#include "platform/os/CodePage1250.h"

#include <QIODevice>
#include <QtEndian>

#include <bit>
#include <cstring>
#include <limits>

namespace {

// Being noreturn lets the default branches of the readers' switches end here without a return
// value.
[[noreturn]] void readError()
{
    throw EReadError(QStringLiteral("Stream read error"));
}

[[noreturn]] void invalidValue()
{
    throw EReadError(QStringLiteral("Invalid property value"));
}

// Rounds v / 2^shift to the nearest integer, ties to even.
std::uint64_t shiftRounded(std::uint64_t v, int shift)
{
    if (shift <= 0)
        return v;
    // Past 64 bits the value is below one half and rounds to 0. A shift of exactly 64 can still
    // give 1, when v is above 2^63, so it takes the full path in 128 bits.
    if (shift > 64)
        return 0;
    const unsigned __int128 wide = v;
    const unsigned __int128 q = wide >> shift;
    const unsigned __int128 r = wide - (q << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    std::uint64_t result = std::uint64_t(q);
    // With shift 2, v = 6 (1.5) leaves r == half and an odd quotient 1, so it becomes 2; v = 10
    // (2.5) has the even quotient 2 and stays.
    if (r > half || (r == half && (result & 1)))
        ++result;
    return result;
}

} // namespace

void DoubleToExtended(double value, unsigned char out[10])
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const std::uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int exponent = int((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    std::uint64_t significand = 0;
    int biased = 0;
    if (exponent == 0x7FF) {
        // infinity, or a NaN keeping its payload (the quiet bit lands on bit 62)
        biased = 0x7FFF;
        // The shift by 11 aligns the 52 fraction bits just below the explicit integer bit, 63,
        // which a double leaves implied.
        significand = (std::uint64_t(1) << 63) | (fraction << 11);
    } else if (exponent == 0) {
        if (fraction != 0) {
            // a subnormal double is a normal extended number
            const int top = 63 - std::countl_zero(fraction); // 0..51
            // Moves the highest set bit to bit 63 and lowers the exponent to match. The smallest
            // subnormal, fraction 1, has top 0 and gets significand 2^63 with biased exponent
            // 15309. Zero skips this and keeps both fields 0, leaving the sign alone.
            significand = fraction << (63 - top);
            biased = top - 1074 + 16383;
        }
    } else {
        significand = (std::uint64_t(1) << 63) | (fraction << 11);
        // Rebiasing from 1023 to 16383 cannot overflow, as the extended range is wider: 1.0 goes
        // from 1023 to 16383.
        biased = exponent - 1023 + 16383;
    }
    qToLittleEndian<std::uint64_t>(significand, out);
    qToLittleEndian<std::uint16_t>(std::uint16_t(sign | std::uint16_t(biased)), out + 8);
}

double ExtendedToDouble(const unsigned char in[10])
{
    std::uint64_t significand = qFromLittleEndian<std::uint64_t>(in);
    const std::uint16_t top = qFromLittleEndian<std::uint16_t>(in + 8);
    const std::uint64_t sign = std::uint64_t(top >> 15) << 63;
    const int biased = top & 0x7FFF;
    if (biased == 0x7FFF) {
        const std::uint64_t fraction = significand & ~(std::uint64_t(1) << 63);
        if (fraction == 0)
            return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52));
        std::uint64_t payload = (fraction >> 11) & ((std::uint64_t(1) << 52) - 1);
        // The payload loses its low 11 bits. If nothing is left, bit 51 is set, since a zero
        // fraction would turn the NaN into an infinity.
        if (payload == 0)
            payload = std::uint64_t(1) << 51;
        return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52) | payload);
    }
    if (significand == 0)
        return std::bit_cast<double>(sign);
    // value = significand * 2^(e - 63), e the unbiased exponent of bit 63;
    // extended denormals use the exponent of the smallest normal.
    const int lz = std::countl_zero(significand);
    // Normalizes so that bit 63 is set, with e lowered by the same count; the rounding below
    // relies on a full 64-bit significand.
    significand <<= lz;
    int e = (biased == 0 ? 1 : biased) - 16383 - lz;
    if (e > 1023)
        return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52));
    if (e >= -1022) {
        std::uint64_t m = shiftRounded(significand, 11); // 53 bits, maybe 2^53 after rounding
        // Rounding can carry out of 53 bits: a significand of all ones with e = 0 rounds to 2^53,
        // is halved to 2^52 and e becomes 1, giving 2.0. At e = 1023 the same carry overflows to
        // infinity.
        if (m == (std::uint64_t(1) << 53)) {
            m >>= 1;
            ++e;
            if (e > 1023)
                return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52));
        }
        return std::bit_cast<double>(sign | (std::uint64_t(e + 1023) << 52) | (m & ((std::uint64_t(1) << 52) - 1)));
    }
    // subnormal result: rounding may carry into the smallest normal, which the
    // bit pattern then expresses by itself
    const std::uint64_t m = shiftRounded(significand, 11 + (-1022 - e));
    // Each step of e below -1022 costs one more bit. At e = -1074 the shift is 63, so significand
    // 2^63 gives m = 1, the smallest subnormal; much smaller inputs end as a signed zero.
    return std::bit_cast<double>(sign | m);
}

// ---------------------------------------------------------------- writer

TGContainerWriter::TGContainerWriter(QIODevice* stream)
    : m_stream(stream)
{
}

// No destructor calls this, so the owner must flush after the last value or the buffered bytes
// never reach the stream.
void TGContainerWriter::flush()
{
    if (m_used == 0)
        return;
    const qint64 n = m_used;
    // Reset before the write, so that a flush after a failure does not send the same bytes again.
    m_used = 0;
    if (!m_stream || m_stream->write(m_buffer, n) != n)
        throw EWriteError(QStringLiteral("Stream write error"));
}

void TGContainerWriter::writeRaw(const char* data, qint64 size)
{
    if (size <= 0)
        return;
    // A block of at least the buffer's size goes straight to the stream. What is already buffered
    // must go out first to keep the byte order.
    if (size >= kBuffer) {
        flush();
        if (!m_stream || m_stream->write(data, size) != size)
            throw EWriteError(QStringLiteral("Stream write error"));
        return;
    }
    // Here size is below kBuffer, so after a flush the block is sure to fit.
    if (m_used + size > kBuffer)
        flush();
    std::memcpy(m_buffer + m_used, data, size_t(size));
    m_used += int(size);
}

// The tag is followed by the value in two's complement: 200 does not fit a signed byte and becomes
// vaInt16, C8, 00.
void TGContainerWriter::writeInteger(qint32 value)
{
    char b[5];
    if (value >= -128 && value <= 127) {
        b[0] = char(vaInt8);
        b[1] = char(value);
        writeRaw(b, 2);
    } else if (value >= -32768 && value <= 32767) {
        b[0] = char(vaInt16);
        qToLittleEndian<qint16>(qint16(value), b + 1);
        writeRaw(b, 3);
    } else {
        b[0] = char(vaInt32);
        qToLittleEndian<qint32>(value, b + 1);
        writeRaw(b, 5);
    }
}

void TGContainerWriter::writeNumber(double value)
{
    unsigned char b[11];
    b[0] = vaExtended;
    DoubleToExtended(value, b + 1);
    writeRaw(reinterpret_cast<const char*>(b), 11);
}

// A first pass measures the UTF-8 form without building it, then the encoding is chosen. UTF-16
// wins when UTF-8 would be at least as long: "abč" takes 4 bytes against 6 and goes out as UTF-8.
// An empty text meets 0 >= 0 and is written as vaWString with count 0.
void TGContainerWriter::writeText(const QString& text)
{
    const qsizetype n = text.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    qint64 utf8 = 0;
    bool ascii = true;
    bool unpaired = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            utf8 += 1;
        } else if (c < 0x800) {
            ascii = false;
            utf8 += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            ascii = false;
            utf8 += 4;
            ++i;
        } else {
            ascii = false;
            // A surrogate that reaches this branch has no partner, because valid pairs were
            // consumed together above.
            unpaired = unpaired || QChar::isSurrogate(c);
            utf8 += 3;
        }
    }
    char head[5];
    // A lone surrogate has no UTF-8 form; only UTF-16 keeps such a text intact.
    if (unpaired || utf8 >= 2 * qint64(n)) {
        // The count is in UTF-16 units, not bytes; readText doubles it to get the byte size.
        head[0] = char(vaWString);
        qToLittleEndian<qint32>(qint32(n), head + 1);
        writeRaw(head, 5);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            writeRaw(reinterpret_cast<const char*>(u), 2 * qint64(n));
        } else {
            for (qsizetype i = 0; i < n; ++i) {
                char le[2];
                qToLittleEndian<quint16>(quint16(u[i]), le);
                writeRaw(le, 2);
            }
        }
    } else if (!ascii) {
        const QByteArray bytes = text.toUtf8();
        head[0] = char(vaUTF8String);
        qToLittleEndian<qint32>(qint32(bytes.size()), head + 1);
        writeRaw(head, 5);
        writeRaw(bytes.constData(), bytes.size());
    } else {
        // Pure ASCII here, so Latin-1 loses nothing and bytes equal characters, which lets n serve
        // as the byte count.
        const QByteArray bytes = text.toLatin1();
        if (n <= 255) {
            head[0] = char(vaString);
            head[1] = char(quint8(n));
            writeRaw(head, 2);
        } else {
            head[0] = char(vaLString);
            qToLittleEndian<qint32>(qint32(n), head + 1);
            writeRaw(head, 5);
        }
        writeRaw(bytes.constData(), bytes.size());
    }
}

// ---------------------------------------------------------------- reader

TGContainerReader::TGContainerReader(QIODevice* stream)
    : m_stream(stream)
{
    if (!m_stream)
        readError();
    m_sequential = m_stream->isSequential();
    // The stream may already be part-way in; rewind() returns to this position rather than to 0.
    m_start = m_sequential ? 0 : m_stream->pos();
}

qint64 TGContainerReader::remaining() const
{
    if (m_sequential)
        return -1;
    // Bytes still in the buffer were already taken from the stream, so they are added to what lies
    // beyond its position.
    return (m_end - m_pos) + qMax<qint64>(0, m_stream->size() - m_stream->pos());
}

// Overwrites the buffer, so call it only when m_pos == m_end. A short read is fine, as take()
// loops; zero bytes or an error raises EReadError.
void TGContainerReader::refill(qint64 wanted)
{
    // A sequential stream cannot be put back: never read past what is needed.
    const qint64 ask = m_sequential ? qMin<qint64>(wanted, kBuffer) : kBuffer;
    const qint64 got = m_stream->read(m_buffer, ask);
    if (got <= 0)
        readError();
    m_pos = 0;
    m_end = int(got);
}

void TGContainerReader::take(char* out, qint64 size)
{
    while (size > 0) {
        if (m_pos == m_end) {
            // With the buffer empty, a large request reads directly into the caller's memory;
            // smaller ones and remainders go through refill.
            if (size >= kBuffer) {
                const qint64 got = m_stream->read(out, size);
                if (got <= 0)
                    readError();
                out += got;
                size -= got;
                continue;
            }
            refill(size);
        }
        const qint64 n = qMin<qint64>(size, m_end - m_pos);
        std::memcpy(out, m_buffer + m_pos, size_t(n));
        m_pos += int(n);
        out += n;
        size -= n;
    }
}

QByteArray TGContainerReader::readRaw(qint64 size)
{
    if (size < 0)
        readError();
    if (size == 0)
        return {};
    const qint64 left = remaining();
    // A known length settles the matter before allocating; -1 from a sequential stream leads to
    // the chunked path instead.
    if (left >= 0) {
        if (size > left)
            readError();
        QByteArray bytes(size, Qt::Uninitialized);
        take(bytes.data(), size);
        return bytes;
    }
    // Unknown length: grow with what actually arrives.
    QByteArray bytes;
    // The array runs at most 1 MiB ahead of the data, so a huge false size fails when the stream
    // ends and not on one huge allocation.
    constexpr qint64 kChunk = 1 << 20;
    while (bytes.size() < size) {
        const qint64 n = qMin<qint64>(kChunk, size - bytes.size());
        const qsizetype at = bytes.size();
        bytes.resize(at + n);
        take(bytes.data() + at, n);
    }
    return bytes;
}

void TGContainerReader::readListBegin()
{
    if (readValue() != vaList)
        invalidValue();
}

// A list has no stored count; a vaNull tag where the next element would start closes it.
void TGContainerReader::readListEnd()
{
    if (readValue() != vaNull)
        invalidValue();
}

qint32 TGContainerReader::readInteger()
{
    char b[4];
    switch (readValue()) {
    case vaInt8:
        // The cast to qint8 restores the sign where plain char is unsigned: byte FF reads as -1.
        return qint8(get());
    case vaInt16:
        take(b, 2);
        return qFromLittleEndian<qint16>(b);
    case vaInt32:
        take(b, 4);
        return qFromLittleEndian<qint32>(b);
    default:
        invalidValue();
    }
}

bool TGContainerReader::readBoolean()
{
    switch (readValue()) {
    case vaFalse:
        return false;
    case vaTrue:
        return true;
    default:
        invalidValue();
    }
}

// Accepts more tags than writeNumber produces, integers included. A vaInt64 beyond 2^53 in
// magnitude may be rounded on its way to double.
double TGContainerReader::readNumber()
{
    unsigned char b[10];
    switch (readValue()) {
    case vaExtended:
        take(reinterpret_cast<char*>(b), 10);
        return ExtendedToDouble(b);
    case vaDouble:
        take(reinterpret_cast<char*>(b), 8);
        return std::bit_cast<double>(qFromLittleEndian<quint64>(b));
    case vaInt64:
        take(reinterpret_cast<char*>(b), 8);
        return double(qFromLittleEndian<qint64>(b));
    case vaInt8:
        return qint8(get());
    case vaInt16:
        take(reinterpret_cast<char*>(b), 2);
        return qFromLittleEndian<qint16>(b);
    case vaInt32:
        take(reinterpret_cast<char*>(b), 4);
        return qFromLittleEndian<qint32>(b);
    default:
        invalidValue();
    }
}

QString TGContainerReader::readText()
{
    char b[4];
    const TValueType tag = readValue();
    switch (tag) {
    case vaString:
    case vaLString: {
        qint64 n = 0;
        if (tag == vaString) {
            n = quint8(get());
        } else {
            take(b, 4);
            // The count is signed; a negative one is rejected by readRaw.
            n = qFromLittleEndian<qint32>(b);
        }
        const QByteArray bytes = readRaw(n);
        // One byte from 0x80 up sends the whole text through FromCP1250; pure ASCII takes the
        // direct conversion.
        for (char c : bytes)
            if (quint8(c) >= 0x80)
                return FromCP1250(bytes);
        return QString::fromLatin1(bytes);
    }
    case vaWString: {
        take(b, 4);
        const qint32 n = qFromLittleEndian<qint32>(b);
        if (n < 0)
            readError();
        // The product is formed in 64 bits and cannot overflow. Reading the bytes before creating
        // the string means a false count fails before the string is allocated.
        const QByteArray bytes = readRaw(2 * qint64(n));
        QString text(n, Qt::Uninitialized);
        qFromLittleEndian<quint16>(bytes.constData(), n, text.data());
        return text;
    }
    case vaUTF8String: {
        take(b, 4);
        const QByteArray bytes = readRaw(qFromLittleEndian<qint32>(b));
        return QString::fromUtf8(bytes);
    }
    default:
        invalidValue();
    }
}

void TGContainerReader::finish()
{
    // Steps back over bytes read ahead: with 4096 buffered and 100 decoded, the stream moves back
    // 3996. A sequential stream has none left over, because refill asked for no more than was
    // wanted.
    if (!m_sequential && m_pos != m_end)
        m_stream->seek(m_stream->pos() - (m_end - m_pos));
    m_pos = m_end = 0;
}

void TGContainerReader::rewind()
{
    // A sequential stream cannot seek, so there the call merely empties the buffer and decoding
    // continues from the current place.
    if (!m_sequential)
        m_stream->seek(m_start);
    m_pos = m_end = 0;
}
