#include "CodePage1250.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <stdexcept>

namespace {
// Qt's converters are not thread-safe objects, so each thread keeps its own.
QStringEncoder& encoder()
{
    thread_local QStringEncoder e("windows-1250", QStringConverter::Flag::Stateless);
    if (!e.isValid())
        throw std::runtime_error("windows-1250 converter is not available in this Qt build");
    return e;
}
QStringDecoder& decoder()
{
    thread_local QStringDecoder d("windows-1250", QStringConverter::Flag::Stateless);
    if (!d.isValid())
        throw std::runtime_error("windows-1250 converter is not available in this Qt build");
    return d;
}
} // namespace

QByteArray ToCP1250(const QString& text)
{
    QByteArray out = encoder().encode(text);
    encoder().resetState();
    if (!out.contains('\x1A'))
        return out;
    // The converter substitutes 0x1A for what the code page lacks; the programs
    // have always written '?' there. Redo it one code point at a time.
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView cp = QStringView(text).mid(i, len);
        const QByteArray b = encoder().encode(cp);
        encoder().resetState();
        out += (b == "\x1A" && cp != QStringView(u"\x1A")) ? QByteArray("?") : b;
        i += len - 1;
    }
    return out;
}

QString FromCP1250(const QByteArray& bytes)
{
    return FromCP1250(bytes.constData(), bytes.size());
}

QString FromCP1250(const char* data, qsizetype size)
{
    QString out = decoder().decode(QByteArrayView(data, size));
    decoder().resetState();
    return out;
}

QString FromUtf8OrCP1250(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return FromCP1250(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}
