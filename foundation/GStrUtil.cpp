/*
 * Helpers that rework text, cut it into words at a set of delimiters, spell and read numbers, and
 * turn text into digests or rotated password bytes. Texts come in by const reference and results
 * go out as new values; ExtractWordAt also moves a position that its caller keeps between calls.
 * The word functions build on one another: WordPosition finds a start, ExtractWord cuts from
 * there, and WordCount bounds the loops over them. Encoding and decoding of passwords take their
 * amounts from the same rotation function, so a change there makes bytes stored earlier
 * unreadable.
 */
#include "GStrUtil.h"

#include "Exceptions.h"
#include "RegionalSettings.h"
#include "platform/os/CodePage1250.h"

#include <QCryptographicHash>
#include <QStringDecoder>

TSysCharSet::TSysCharSet(std::initializer_list<char> chars)
{
    for (char c : chars)
        insert(static_cast<unsigned char>(c));
}

TSysCharSet TSysCharSet::fromText(const QString& chars)
{
    TSysCharSet set;
    for (char c : ToCP1250(chars))
        set.insert(static_cast<unsigned char>(c));
    return set;
}

// Characters above U+00FF are dropped rather than cut to 8 bits, where they would turn into
// unrelated delimiters.
TSysCharSet TSysCharSet::fromLatin1(const QString& chars)
{
    TSysCharSet set;
    for (QChar c : chars)
        if (c.unicode() <= 0xFF)
            set.insert(static_cast<unsigned char>(c.unicode()));
    return set;
}

// Matches regardless of case, in one pass from left to right. The inserted text is not searched
// again, so a replacement that contains srch is fine.
QString ReplaceStr(const QString& S, const QString& srch, const QString& replace)
{
    // An empty srch would be found at every position without moving from forward, and the loop
    // would not end.
    if (srch.isEmpty())
        return S;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = S.indexOf(srch, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += QStringView(S).mid(from, at - from);
        out += replace;
        from = at + srch.size();
    }
    out += QStringView(S).mid(from);
    return out;
}

// Maps each character once, by its first place in fromStr: "ab" to "ba" swaps the two letters
// instead of turning both into one. Tables of unequal length leave the text unchanged.
QString TranslateStr(const QString& S, const QString& fromStr, const QString& toStr)
{
    if (fromStr.size() != toStr.size())
        return S;
    QString out = S;
    for (QChar& c : out) {
        const qsizetype j = fromStr.indexOf(c);
        if (j >= 0)
            c = toStr.at(j);
    }
    return out;
}

// The texts are removed in list order. An earlier text that comes into being through the removal
// of a later one stays, so the order can change the result.
QString FilterStr(const QString& str, const QStringList& texts)
{
    QString out = str;
    // An empty text must be skipped, as it is found at 0 again after every removal.
    for (const QString& t : texts) {
        if (t.isEmpty())
            continue;
        // Searching again from the start catches occurrences that a removal joins.
        for (qsizetype at = out.indexOf(t); at >= 0; at = out.indexOf(t))
            out.remove(at, t.size());
    }
    return out;
}

QString FilterStr(const QString& str, const QString& text)
{
    return FilterStr(str, QStringList{text});
}

QString DelAllSpaces(const QString& S)
{
    return DelChars(S, QLatin1Char(' '));
}

QString DelChars(const QString& S, QChar Chr)
{
    QString out = S;
    out.remove(Chr);
    return out;
}

QString DelStartSpaces(const QString& S)
{
    qsizetype i = 0;
    while (i < S.size() && S.at(i) == QLatin1Char(' '))
        ++i;
    return S.mid(i);
}

// Removes at most CountOfChars leading characters and stops at the first other one; a zero or
// negative count removes nothing.
QString DelStartCountOfChars(int CountOfChars, QChar Chr, const QString& S)
{
    qsizetype i = 0;
    while (i < CountOfChars && i < S.size() && S.at(i) == Chr)
        ++i;
    return S.mid(i);
}

QString DelEndSpaces(const QString& S)
{
    qsizetype n = S.size();
    while (n > 0 && S.at(n - 1) == QLatin1Char(' '))
        --n;
    return S.left(n);
}

QString DelStartEndSpaces(const QString& S)
{
    return DelEndSpaces(DelStartSpaces(S));
}

// Compares with the source, not with the output, so a run of any length shrinks to its first
// space. A single space at either end stays.
QString DelDoubleSpaces(const QString& S)
{
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S.at(i) == QLatin1Char(' ') && i > 0 && S.at(i - 1) == QLatin1Char(' '))
            continue;
        out += S.at(i);
    }
    return out;
}

// Each tab becomes the same number of spaces, whatever column it stands in. With Numb at 0 or
// below the tabs simply vanish.
QString TabToSpace(const QString& S, int Numb)
{
    QString out = S;
    out.replace(QLatin1Char('\t'), BuildStr(QLatin1Char(' '), Numb));
    return out;
}

QString BuildStr(QChar C, int N)
{
    return N > 0 ? QString(N, C) : QString();
}

// Gives the 1-based place of the Nth occurrence: the second 'a' of "banana" is at 4.
int NPos(QChar C, const QString& S, int N)
{
    if (N <= 0)
        return 0;
    int seen = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S.at(i) == C && ++seen == N)
            return int(i + 1);
    }
    return 0;
}

// N is the width of the result, not the number of characters to add; a longer text is returned
// uncut.
QString AddCharsLeft(QChar C, const QString& S, int N)
{
    return S.size() >= N ? S : BuildStr(C, int(N - S.size())) + S;
}

QString AddCharsRight(QChar C, const QString& S, int N)
{
    return S.size() >= N ? S : S + BuildStr(C, int(N - S.size()));
}

QString LeftStrRightSpaces(const QString& S, int N)
{
    return AddCharsRight(QLatin1Char(' '), S, N);
}

QString RightStrLeftSpaces(const QString& S, int N)
{
    return AddCharsLeft(QLatin1Char(' '), S, N);
}

QString CenterStr(const QString& S, int Len)
{
    if (S.size() >= Len)
        return S;
    // Both halves are rounded down before the subtraction, which decides the side of an odd blank:
    // "abc" in 6 gets 2 spaces before and 1 after, "ab" in 5 gets 1 before and 2 after.
    const int lead = Len / 2 - int(S.size() / 2);
    return AddCharsRight(QLatin1Char(' '), BuildStr(QLatin1Char(' '), lead) + S, Len);
}

// Orders by the numeric values of the code units, not by the Czech alphabet, and reduces the
// result to exactly -1, 0 or 1.
int CompStr(const QString& S1, const QString& S2)
{
    const int c = S1.compare(S2, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QString CopyToMyChar(const QString& S, QChar MyChar)
{
    const qsizetype at = S.indexOf(MyChar);
    return at < 0 ? S : S.left(at);
}

QString CopyToSpace(const QString& S)
{
    return CopyToMyChar(S, QLatin1Char(' '));
}

QChar LastChar(const QString& S)
{
    return S.isEmpty() ? QChar(0) : S.back();
}

int StringPos(const QString& SubStr, const QString& S, bool CaseSensitive)
{
    // indexOf finds an empty text at 0, which would be reported as position 1 instead of not
    // found.
    if (SubStr.isEmpty())
        return 0;
    return int(S.indexOf(SubStr, 0, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) + 1);
}

int IndexOfStrInArray(const QStringList& list, const QString& S)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i) == S)
            return int(i);
    return -1;
}

namespace {

// Only a to z are folded, so names that differ in the case of an accented letter do not match.
QChar asciiUpper(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}

// The length test comes first because it makes the index of '=' valid. Blanks are not trimmed, so
// "Name =x" does not match "Name".
bool itemHasName(QStringView item, const QString& Name)
{
    if (item.size() <= Name.size() || item.at(Name.size()) != QLatin1Char('='))
        return false;
    for (qsizetype i = 0; i < Name.size(); ++i)
        if (asciiUpper(item.at(i)) != asciiUpper(Name.at(i)))
            return false;
    return true;
}

} // namespace

// The first item with the name wins, and its value runs to the next delimiter, further '=' signs
// included. A missing name and an empty value both give an empty text.
QString GetNamedValueFromList(const QString& List, const QString& Name, const TSysCharSet& delimiters)
{
    qsizetype start = 0;
    // The index goes one past the end so that the last item is examined too, although no delimiter
    // closes it.
    for (qsizetype i = 0; i <= List.size(); ++i) {
        if (i < List.size() && !delimiters.contains(List.at(i)))
            continue;
        const QStringView item = QStringView(List).mid(start, i - start);
        if (itemHasName(item, Name))
            return item.mid(Name.size() + 1).toString();
        start = i + 1;
    }
    return {};
}

// Skipping empty words counts the characters that start a word. Otherwise it counts delimiters
// plus one, leaving out a delimiter at the very end: "a;;b" has 3 words and "a;b;" has 2.
// WordPosition keeps the same rule, and the two must agree.
int WordCount(const QString& S, const TSysCharSet& WordDelims, bool SkipEmptyWords)
{
    const qsizetype n = S.size();
    int count = 0;
    if (SkipEmptyWords) {
        for (qsizetype i = 0; i < n; ++i)
            if (!WordDelims.contains(S.at(i)) && (i == 0 || WordDelims.contains(S.at(i - 1))))
                ++count;
        return count;
    }
    if (n == 0)
        return 0;
    count = 1;
    for (qsizetype i = 0; i + 1 < n; ++i)
        if (WordDelims.contains(S.at(i)))
            ++count;
    return count;
}

// For "a;;b", word 2 starts at 4 when empty words are skipped. When they count, it starts at 3, on
// the second delimiter, from which ExtractWord cuts an empty word.
int WordPosition(int N, const QString& S, const TSysCharSet& WordDelims, bool SkipEmptyWords)
{
    const qsizetype n = S.size();
    if (N < 1 || n == 0)
        return 0;
    if (SkipEmptyWords) {
        int count = 0;
        qsizetype i = 0;
        while (i < n) {
            while (i < n && WordDelims.contains(S.at(i)))
                ++i;
            if (i >= n)
                break;
            if (++count == N)
                return int(i + 1);
            while (i < n && !WordDelims.contains(S.at(i)))
                ++i;
        }
        return 0;
    }
    if (N == 1)
        return 1;
    int delims = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Word N follows delimiter N - 1; one that ends the text opens no further word.
        if (WordDelims.contains(S.at(i)) && ++delims == N - 1)
            return i + 1 < n ? int(i + 2) : 0;
    }
    return 0;
}

QString ExtractWord(int N, const QString& S, const TSysCharSet& WordDelims, bool SkipEmptyWords)
{
    const int pos = WordPosition(N, S, WordDelims, SkipEmptyWords);
    if (pos == 0)
        return {};
    qsizetype end = pos - 1;
    while (end < S.size() && !WordDelims.contains(S.at(end)))
        ++end;
    return S.mid(pos - 1, end - (pos - 1));
}

// Reads from Pos up to a delimiter and moves Pos past that single delimiter, so two in a row yield
// an empty word. For "a;b" the calls return "a" with Pos 3, then "b" with Pos 4. A caller is done
// once Pos exceeds the length of the text.
QString ExtractWordAt(const QString& S, int& Pos, const TSysCharSet& WordDelims)
{
    if (Pos < 1)
        Pos = 1;
    qsizetype i = Pos - 1;
    while (i < S.size() && !WordDelims.contains(S.at(i)))
        ++i;
    const QString word = i > Pos - 1 ? S.mid(Pos - 1, i - (Pos - 1)) : QString();
    if (i < S.size())
        ++i;
    Pos = int(i + 1);
    return word;
}

// A word other than the last goes together with the delimiters after it, the last one with those
// before it: from "a;b;c", removing 2 leaves "a;c" and removing 3 leaves "a;b". Removing the first
// word also drops delimiters in front of it, and a sole word leaves nothing.
QString DeleteNthWord(int N, const QString& S, const TSysCharSet& WordDelims)
{
    const int count = WordCount(S, WordDelims);
    if (N < 1 || N > count)
        return S;
    if (N < count) {
        const int from = N == 1 ? 1 : WordPosition(N, S, WordDelims);
        const int next = WordPosition(N + 1, S, WordDelims);
        return S.left(from - 1) + S.mid(next - 1);
    }
    if (count == 1)
        return {};
    qsizetype from = WordPosition(N, S, WordDelims) - 1;
    while (from > 0 && WordDelims.contains(S.at(from - 1)))
        --from;
    return S.left(from);
}

// Numbers words from 1 with empty ones skipped, so the result can be passed to ExtractWord with
// its default arguments. Every step scans the text from its start again.
int WordIndex(const QString& S, const QString& _word, const TSysCharSet& WordDelims, bool CaseSensitive)
{
    const int count = WordCount(S, WordDelims);
    for (int k = 1; k <= count; ++k) {
        const QString w = ExtractWord(k, S, WordDelims);
        if (w == _word || (!CaseSensitive && w.compare(_word, Qt::CaseInsensitive) == 0))
            return k;
    }
    return -1;
}

bool IsWordPresent(const QString& W, const QString& S, const TSysCharSet& WordDelims, bool CaseSensitive)
{
    return WordIndex(S, W, WordDelims, CaseSensitive) != -1;
}

// The whole text is lowered first, so capitals inside a word are lost: "NOVÁK-jan" with '-' as
// delimiter becomes "Novák-Jan".
QString FirstCharsUpper(const QString& S, const TSysCharSet& WordDelims)
{
    QString out = S.toLower();
    for (qsizetype i = 0; i < out.size(); ++i)
        if (!WordDelims.contains(out.at(i)) && (i == 0 || WordDelims.contains(out.at(i - 1))))
            out[i] = out.at(i).toUpper();
    return out;
}

namespace {

// The index is the number itself. Entry 0 is empty so that a zero digit adds nothing, and the
// first two tens are empty because numbers below 20 are taken whole from here.
const char* const kUnits[20] = {"", "jedna", "dva", "tři", "čtyři", "pět", "šest", "sedm", "osm", "devět",
                                "deset", "jedenáct", "dvanáct", "třináct", "čtrnáct", "patnáct", "šestnáct",
                                "sedmnáct", "osmnáct", "devatenáct"};
const char* const kTens[10] = {"", "", "dvacet", "třicet", "čtyřicet", "padesát", "šedesát", "sedmdesát",
                               "osmdesát", "devadesát"};
const char* const kHundreds[10] = {"", "sto", "dvěstě", "třista", "čtyřista", "pětset", "šestset", "sedmset",
                                   "osmset", "devětset"};

QString word(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

[[noreturn]] void numberOutOfRange(qint64 value)
{
    throw EConvertError(QStringLiteral("Číslo %1 nelze vyjádřit slovy, slovy lze vyjádřit jen čísla od 0 do 2 999 999!")
                            .arg(value));
}

} // namespace

// Writes thousands, hundreds and the rest in turn. 21000 gives "dvacetjednatisíc", and 2 to 4
// thousand take the ending "e". Zero gives an empty text, which lets NumberToText append a group
// of zeros without a trace.
QString NumberToTextGroup(qint64 n)
{
    if (n < 0 || n > 99999)
        numberOutOfRange(n);
    QString out;
    if (n >= 20000) {
        out += word(kTens[n / 10000]) + word(kUnits[(n / 1000) % 10]) + QStringLiteral("tisíc");
    } else if (n >= 2000) {
        out += word(kUnits[n / 1000]) + QStringLiteral("tisíc");
        if (n / 1000 >= 2 && n / 1000 <= 4)
            out += QLatin1Char('e');
    } else if (n >= 1000) {
        out += QStringLiteral("jedentisíc");
    }
    if (n >= 100) {
        out += word(kHundreds[(n % 1000) / 100]);
        // Only a number from 100 to 199 gets the prefix: 150 is "jednostopadesát", but 1150 is
        // "jedentisícstopadesát".
        if (n <= 199)
            out.prepend(QStringLiteral("jedno"));
    }
    if ((n % 100) / 10 >= 2)
        out += word(kTens[(n % 100) / 10]);
    out += word(n % 100 >= 20 ? kUnits[n % 10] : kUnits[n % 100]);
    return out;
}

QString NumberToText(qint64 value)
{
    // Checked before the millions are taken off, so that the error names the value the caller
    // passed.
    if (value < 0 || value > 2999999)
        numberOutOfRange(value);
    QString millions;
    if (value >= 2000000) {
        millions = QStringLiteral("dvamiliony");
        value -= 2000000;
    } else if (value >= 1000000) {
        millions = QStringLiteral("jedenmilion");
        value -= 1000000;
    }
    if (value < 100000)
        return millions + NumberToTextGroup(value);
    // Thousands from 100 up exceed the range of one group, so they are spelled as a number of
    // their own: 123456 is split into 123, "tisíc" and 456.
    return millions + NumberToTextGroup(value / 1000) + QStringLiteral("tisíc") + NumberToTextGroup(value % 1000);
}

double StrToFloatTolerant(const QString& S)
{
    QString t = S;
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    const QChar sep = FormatSettings().DecimalSeparator;
    // Both marks become the separator of the current format settings, so a point is not taken as a
    // thousands mark: "1.234" means a little over one.
    t.replace(QLatin1Char('.'), sep);
    t.replace(QLatin1Char(','), sep);
    double value = 0;
    if (!TryStrToFloat(t, value))
        throw Exception(QStringLiteral("Chyba - špatně zadaná číselná hodnota!"));
    return value;
}

namespace {

// A character beyond U+FFFF takes two code units and so contributes two question marks.
QByteArray asciiBytes(const QString& S)
{
    QByteArray bytes(S.size(), '?');
    for (qsizetype i = 0; i < S.size(); ++i)
        if (S.at(i).unicode() <= 0x7F)
            bytes[i] = char(S.at(i).unicode());
    return bytes;
}

// The digits are upper case, which matters to anyone comparing them with digests from elsewhere.
QString hexDigest(const QString& S, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(asciiBytes(S), algorithm).toHex().toUpper());
}

// The shift is done in int and the cast drops what leaves the byte, while the other half brings
// those bits back at the bottom: 0x81 by 1 gives 0x03. k must be 0 to 7.
unsigned char rotateLeft(unsigned char b, int k)
{
    return k == 0 ? b : static_cast<unsigned char>((b << k) | (b >> (8 - k)));
}

unsigned char rotateRight(unsigned char b, int k)
{
    return k == 0 ? b : static_cast<unsigned char>((b >> k) | (b << (8 - k)));
}

// The amounts restart at every 256th byte: index 256 is not rotated, as index 0.
int rotation(qsizetype index)
{
    // 255 gives 3 and 256 gives 0; without the inner remainder 256 would give 4.
    return int((index % 256) % 7);
}

QByteArray rotatedBack(const QByteArray& bytes)
{
    QByteArray plain = bytes;
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = char(rotateRight(static_cast<unsigned char>(plain.at(i)), rotation(i)));
    return plain;
}

} // namespace

QString GetMD5Hash(const QString& S)
{
    return hexDigest(S, QCryptographicHash::Md5);
}

QString GetSHA1Hash(const QString& S)
{
    return hexDigest(S, QCryptographicHash::Sha1);
}

// The amount depends on the index of the UTF-8 byte, not of the character. "AB" is 0x41 0x42 and
// becomes 0x41 0x84, as the first byte is rotated by 0 and the second by 1.
QByteArray EncodePassword(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(rotateLeft(static_cast<unsigned char>(bytes.at(i)), rotation(i)));
    return bytes;
}

namespace {
// A leading byte-order mark is part of the secret, not a marker.
QString decodedUtf8(const QByteArray& bytes, bool& ok)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion runs when the result is assigned to a QString, so hasError may be asked only
    // afterwards.
    QString text = decoder.decode(bytes);
    ok = !decoder.hasError();
    return text;
}
} // namespace

QString DecodePassword(const QByteArray& bytes)
{
    bool ok = false;
    return decodedUtf8(rotatedBack(bytes), ok);
}

// On failure text keeps its former value.
bool TryDecodePassword(const QByteArray& bytes, QString& text)
{
    bool ok = false;
    QString decoded = decodedUtf8(rotatedBack(bytes), ok);
    if (!ok)
        return false;
    text = decoded;
    return true;
}

// Rotates right, with amounts starting one index later, so it does not undo EncodePassword: a
// first byte 0x41 is rotated by 1 to 0xA0.
QByteArray ScrambleAnsiPassword(const QByteArray& text)
{
    QByteArray out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(rotateRight(static_cast<unsigned char>(out.at(i)), rotation(i + 1)));
    return out;
}
