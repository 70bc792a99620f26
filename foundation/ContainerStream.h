#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

// Tags of the value format in which settings trees travel and rest. Programs
// exchange these bytes with stored data of earlier versions: never renumber.
enum TValueType : std::uint8_t {
    vaNull = 0x00,
    vaList = 0x01,
    vaInt8 = 0x02,
    vaInt16 = 0x03,
    vaInt32 = 0x04,
    vaExtended = 0x05,
    vaString = 0x06,
    vaFalse = 0x08,
    vaTrue = 0x09,
    vaLString = 0x0C,
    vaWString = 0x12,
    vaInt64 = 0x13,
    vaUTF8String = 0x14,
    vaDouble = 0x15,
};

// The 10 bytes of an x87 80-bit extended number: 8 bytes of significand with
// an explicit integer bit, then sign and exponent biased by 16383, little
// endian. Every double converts exactly; the way back rounds to the nearest
// double (ties to even), so values written by other programs in full
// extended precision read as the double closest to them.
void DoubleToExtended(double value, unsigned char out[10]);
double ExtendedToDouble(const unsigned char in[10]);

// Sequential encoder of the value format, through a 4096-byte buffer that
// flush() empties into the stream at its current position.
class TGContainerWriter {
public:
    explicit TGContainerWriter(QIODevice* stream);
    TGContainerWriter(const TGContainerWriter&) = delete;
    TGContainerWriter& operator=(const TGContainerWriter&) = delete;

    void writeValue(TValueType value) { put(char(value)); }
    // vaInt8, vaInt16 or vaInt32, the shortest that holds the value.
    void writeInteger(qint32 value);
    void writeBoolean(bool value) { put(char(value ? vaTrue : vaFalse)); }
    // Always vaExtended.
    void writeNumber(double value);
    // vaWString, vaUTF8String, vaString or vaLString by the text's content.
    void writeText(const QString& text);
    void writeRaw(const char* data, qint64 size);
    // Raises EWriteError when the stream takes fewer bytes than given.
    void flush();

private:
    void put(char c)
    {
        if (m_used == kBuffer)
            flush();
        m_buffer[m_used++] = c;
    }

    static constexpr int kBuffer = 4096;
    QIODevice* m_stream;
    int m_used = 0;
    char m_buffer[kBuffer];
};

// Sequential decoder of the value format through a 4096-byte read buffer.
// Tags other than those accepted at a place raise EReadError "Invalid
// property value"; a stream that ends inside a value, or a size that is more
// than the stream still holds, raises EReadError "Stream read error". No size
// read from the stream is allocated before it has been checked against the
// bytes that remain.
class TGContainerReader {
public:
    explicit TGContainerReader(QIODevice* stream);
    TGContainerReader(const TGContainerReader&) = delete;
    TGContainerReader& operator=(const TGContainerReader&) = delete;

    TValueType readValue() { return TValueType(std::uint8_t(get())); }
    void readListBegin();
    void readListEnd();
    qint32 readInteger();
    bool readBoolean();
    double readNumber();
    QString readText();
    QByteArray readRaw(qint64 size);
    // Puts a random-access stream back just after the last byte decoded, so
    // that other data may follow in the same stream.
    void finish();
    // Puts a random-access stream back where decoding began.
    void rewind();

private:
    char get()
    {
        if (m_pos == m_end)
            refill(1);
        return m_buffer[m_pos++];
    }
    void take(char* out, qint64 size);
    void refill(qint64 wanted);
    qint64 remaining() const; // -1 when the stream cannot tell

    static constexpr int kBuffer = 4096;
    QIODevice* m_stream;
    qint64 m_start = 0;
    bool m_sequential = false;
    int m_pos = 0;
    int m_end = 0;
    char m_buffer[kBuffer];
};
