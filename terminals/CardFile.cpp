/*
 * Reads and writes a text file of cards, one record a line. CardFileLines turns raw bytes into
 * clean lines, and ParseCardFileLine turns one such line into a record through the small field
 * readers above it. CardFileLine goes the other way, for texts the caller has first put to
 * CardFileFieldWritable. An absent value is written as an empty field and read back as absent.
 */
#include "terminals/CardFile.h"

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/Translation.h"

#include <QStringDecoder>

namespace {

// Numbers of the file, whatever the regional settings say.
const TFormatSettings& fileNumbers()
{
    static const TFormatSettings fs = [] {
        TFormatSettings s;
        s.DecimalSeparator = QLatin1Char('.');
        s.ThousandSeparator = QChar(0x2007);
        return s;
    }();
    return fs;
}

bool isNone(const QString& field)
{
    return field.isEmpty() || field == QLatin1String("null");
}

QDate dayOf(const QString& field)
{
    if (isNone(field))
        return {};
    // Length and digits are tested before the text is cut up, so "2024-1-5" is refused although it
    // has eight characters. QDate then judges the calendar: "20240230" gives an invalid day and
    // raises too.
    bool digits = field.size() == 8;
    for (QChar c : field)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const QDate day = digits ? QDate(field.left(4).toInt(), field.mid(4, 2).toInt(), field.mid(6, 2).toInt()) : QDate();
    if (!day.isValid())
        throw Exception(Format(_(QStringLiteral("Chybně zapsané datum \"%s\" (očekává se rrrrmmdd)!")), { field }));
    return day;
}

std::optional<int> integerOf(const QString& field)
{
    if (isNone(field))
        return std::nullopt;
    bool ok = false;
    const int value = field.toInt(&ok);
    if (!ok)
        throw Exception(Format(_(QStringLiteral("Chybně zapsané celé číslo \"%s\"!")), { field }));
    return value;
}

std::optional<double> numberOf(const QString& field)
{
    if (isNone(field))
        return std::nullopt;
    double value = 0;
    if (!TryStrToFloat(field, value, fileNumbers()))
        throw Exception(Format(_(QStringLiteral("Chybně zapsané číslo \"%s\"!")), { field }));
    return value;
}

QString dayText(const QDate& day)
{
    return day.isValid() ? day.toString(QStringLiteral("yyyyMMdd")) : QString();
}

} // namespace

QStringList CardFileLines(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder(bytes.mid(2));
    } else {
        text = FromCP1250(bytes);
    }
    QStringList lines;
    qsizetype start = 0;
    // The loop runs one step past the end, so that a last line without a line end is taken too.
    // For "a\r\nb" it cuts at 1 ("a"), at 2 (empty, dropped) and at 4 ("b").
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        const QString line = text.mid(start, i - start).trimmed();
        if (!line.isEmpty())
            lines << line;
        start = i + 1;
    }
    return lines;
}

TCardFileRecord ParseCardFileLine(const QString& line)
{
    QStringList fields = line.trimmed().split(QLatin1Char(';'));
    // A short line is padded so that the indexes below exist: "A1;B2" gains six empty fields,
    // which read as no value. Fields after the eighth are ignored.
    while (fields.size() < 8)
        fields << QString();
    auto text = [&](int i) { return isNone(fields[i]) ? QString() : fields[i]; };
    TCardFileRecord r;
    r.Kod = text(0);
    r.Kod2 = text(1);
    r.OznaceniMedia = text(2);
    r.DatumPorizeni = dayOf(fields[3]);
    r.DatumVyrazeni = dayOf(fields[4]);
    r.Blokovana = integerOf(fields[5]);
    r.ZpusobVyrazeni = integerOf(fields[6]);
    r.ZalohaNaKartu = numberOf(fields[7]);
    return r;
}

QByteArray CardFileLine(const TCardFileRecord& r)
{
    // The order must match the indexes in ParseCardFileLine. A present 0 is written as "0", while
    // an absent number leaves its field empty.
    const QStringList fields { r.Kod, r.Kod2, r.OznaceniMedia, dayText(r.DatumPorizeni), dayText(r.DatumVyrazeni),
        r.Blokovana ? QString::number(*r.Blokovana) : QString(),
        r.ZpusobVyrazeni ? QString::number(*r.ZpusobVyrazeni) : QString(),
        r.ZalohaNaKartu ? FloatToStr(*r.ZalohaNaKartu, fileNumbers()) : QString() };
    return ToCP1250(fields.join(QLatin1Char(';')) + QStringLiteral("\r\n"));
}

bool CardFileFieldWritable(const QString& text)
{
    // A ';' would push the later fields one place on, and a CR or LF would make two lines of one.
    return !text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}
