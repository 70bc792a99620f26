/*
 * Turns the text form of a configuration container into a tree and back. ReadContainerText()
 * drives a Reader, which keeps one token of look-ahead in m_tok: advance() scans the next one, and
 * the read and take methods consume tokens by recursive descent, a nested container being another
 * round of readEntries(). They start with their first token in m_tok and leave the one behind
 * their own text there, except readEntries(), which stops on the closing token. Writing walks the
 * tree through writeEntry() and writeChildren(), which call each other and append to one string.
 */
#include "database/ContainerText.h"

#include <QBuffer>
#include <QDate>
#include <QTime>

#include <cctype>

namespace {

// Name is an unquoted run of letters, digits and "_", Word any other unquoted run: 12 is scanned
// as Name, -3 and 1.5 as Word. A place that takes a number therefore has to accept both kinds.
enum class Tok { End, Name, Text, Equals, OpenSorted, CloseSorted, OpenUnsorted, CloseUnsorted, Word };

// text is filled for Text, Name and Word only; for Text the escapes are already resolved.
struct Token {
    Tok kind = Tok::End;
    QString text;
    int line = 0;
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

class Reader {
public:
    Reader(const QString& text, const QString& sourceName)
        : m_text(text)
        , m_source(sourceName)
    {
        // Loads the first token, so that readEntries() can start at once.
        advance();
    }

    // Leaves the closing token in m_tok; for a nested container readEntry() steps over it. A
    // bracket of the wrong kind, as in "a { b = 1 ]", reaches readEntry() and fails there, since
    // it is no name.
    void readEntries(TGConfigurationContainer* into, Tok closing)
    {
        while (m_tok.kind != closing) {
            if (m_tok.kind == Tok::End)
                fail(QStringLiteral("missing closing bracket"));
            readEntry(into);
        }
    }

    void expectEnd()
    {
        if (m_tok.kind != Tok::End)
            fail(QStringLiteral("unexpected closing bracket"));
    }

private:
    // Without a line the error is placed at the current token; a caller that has already moved on
    // passes the line it kept.
    [[noreturn]] void fail(const QString& what, int line = -1) const
    {
        throw TGContainerException(
            QStringLiteral("%1:%2: %3").arg(m_source).arg(line < 0 ? m_tok.line : line).arg(what));
    }

    void readEntry(TGConfigurationContainer* into)
    {
        // The words true, float, datetime and binary are special only as values, so they can serve
        // as names here.
        if (m_tok.kind != Tok::Name && m_tok.kind != Tok::Text && m_tok.kind != Tok::Word)
            fail(QStringLiteral("a name was expected"));
        // Copied, because advance() overwrites m_tok.
        const QString name = m_tok.text;
        const int line = m_tok.line;
        advance();
        TGContainerPtr node;
        if (m_tok.kind == Tok::OpenSorted || m_tok.kind == Tok::OpenUnsorted) {
            const bool unsorted = m_tok.kind == Tok::OpenUnsorted;
            advance();
            node = TGConfigurationContainer::Create();
            // Set while the container is still empty, since it decides whether the entries added
            // next are sorted by name or keep their order.
            node->SetisUnSortedContainer(unsorted);
            readEntries(node.get(), unsorted ? Tok::CloseUnsorted : Tok::CloseSorted);
            advance();
        } else if (m_tok.kind == Tok::Equals) {
            advance();
            node = readValue();
        } else {
            fail(QStringLiteral("\"=\", \"{\" or \"[\" was expected after \"%1\"").arg(name));
        }
        // Only the adding is guarded, so an error inside a nested container keeps its own line. A
        // refused name is reported at the line where the entry began, as m_tok is already behind
        // the entry.
        try {
            into->currentAddItem(name, std::move(node));
        } catch (const Exception& e) {
            fail(e.Message(), line);
        }
    }

    // A quoted text is tested first, so "true" in quotes stays a String while the bare word is a
    // Boolean. Without a leading type word the value has to be a whole number: 1.5 is an error,
    // float 1.5 is not.
    TGContainerPtr readValue()
    {
        if (m_tok.kind == Tok::Text)
            return TGConfigurationContainer::CreateString(takeText());
        if (m_tok.kind != Tok::Word && m_tok.kind != Tok::Name)
            fail(QStringLiteral("a value was expected"));
        const QString word = m_tok.text;
        if (word == QLatin1String("true") || word == QLatin1String("false")) {
            advance();
            return TGConfigurationContainer::CreateBoolean(word == QLatin1String("true"));
        }
        if (word == QLatin1String("float")) {
            advance();
            return TGConfigurationContainer::CreateFloat(takeNumber());
        }
        if (word == QLatin1String("datetime")) {
            advance();
            if (m_tok.kind == Tok::Text) {
                // Kept before takeText() moves on, as the token behind the text may stand some
                // lines further down.
                const int line = m_tok.line;
                const QString text = takeText();
                TDateTime value = 0;
                if (!parseDateTime(text, value))
                    fail(QStringLiteral("\"%1\" is no date and time of the form yyyy-MM-dd hh:mm:ss").arg(text), line);
                return TGConfigurationContainer::CreateDateTime(value);
            }
            return TGConfigurationContainer::CreateDateTime(takeNumber());
        }
        if (word == QLatin1String("binary")) {
            advance();
            if (m_tok.kind != Tok::Text)
                fail(QStringLiteral("a quoted hexadecimal text was expected"));
            const int line = m_tok.line;
            const QString hex = takeText();
            const QByteArray latin = hex.toLatin1();
            // Checked before the conversion because fromHex() skips characters that are no digits
            // instead of failing. "0a1bff" gives 3 bytes, "0a1" fails by its odd length, and ""
            // gives an empty object.
            bool ok = hex.size() % 2 == 0 && QString::fromLatin1(latin) == hex;
            for (char c : latin)
                ok = ok && std::isxdigit(static_cast<unsigned char>(c));
            if (!ok)
                fail(QStringLiteral("the binary value is no even run of hexadecimal digits"), line);
            const QByteArray bytes = QByteArray::fromHex(latin);
            return TGConfigurationContainer::CreateBinaryObject(bytes.constData(), qint32(bytes.size()));
        }
        // The whole word must be a decimal number within 32 bits: 2147483647 passes, 2147483648 is
        // refused.
        bool ok = false;
        const qint32 v = word.toInt(&ok, 10);
        if (!ok)
            fail(QStringLiteral("\"%1\" is no value").arg(word));
        advance();
        return TGConfigurationContainer::CreateInteger(v);
    }

    // Joins adjacent quoted parts, also across line breaks: "ab" "cd" gives abcd. The callers make
    // sure that the first part is there.
    QString takeText()
    {
        QString text;
        while (m_tok.kind == Tok::Text) {
            text += m_tok.text;
            advance();
        }
        return text;
    }

    double takeNumber()
    {
        if (m_tok.kind != Tok::Word && m_tok.kind != Tok::Name)
            fail(QStringLiteral("a number was expected"));
        bool ok = false;
        const double v = m_tok.text.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" is no number").arg(m_tok.text));
        advance();
        return v;
    }

    static bool parseDateTime(const QString& text, TDateTime& value)
    {
        const QString date = text.section(QLatin1Char(' '), 0, 0);
        const QString time = text.section(QLatin1Char(' '), 1);
        const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        QTime t(0, 0);
        // The length picks the format: 14:30:00 has 8 characters, 14:30:00.250 has 12 and needs
        // the milliseconds. A date alone means midnight.
        if (!time.isEmpty())
            t = QTime::fromString(time, time.size() > 8 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        if (!d.isValid() || !t.isValid())
            return false;
        value = EncodeDateTime(d, t);
        return true;
    }

    void advance()
    {
        skipBlanks();
        m_tok = Token();
        // Taken after the blanks and comments, so it is the line of the token itself. At the end
        // of the text the token keeps its default kind, Tok::End, however often this is called.
        m_tok.line = m_line;
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text.at(m_pos);
        switch (c.unicode()) {
        case '=':
            ++m_pos;
            m_tok.kind = Tok::Equals;
            return;
        case '{':
            ++m_pos;
            m_tok.kind = Tok::OpenSorted;
            return;
        case '}':
            ++m_pos;
            m_tok.kind = Tok::CloseSorted;
            return;
        case '[':
            ++m_pos;
            m_tok.kind = Tok::OpenUnsorted;
            return;
        case ']':
            ++m_pos;
            m_tok.kind = Tok::CloseUnsorted;
            return;
        case '"':
            m_tok.kind = Tok::Text;
            m_tok.text = quoted();
            return;
        default:
            break;
        }
        // Blanks, comments and the special characters are dealt with above, so the run has at
        // least one character and the scan cannot stand still.
        const qsizetype start = m_pos;
        bool nameOnly = true;
        while (m_pos < m_text.size()) {
            const QChar d = m_text.at(m_pos);
            if (d.isSpace() || QStringLiteral("={}[]\"#").contains(d))
                break;
            nameOnly = nameOnly && isNameChar(d);
            ++m_pos;
        }
        m_tok.kind = nameOnly ? Tok::Name : Tok::Word;
        m_tok.text = m_text.mid(start, m_pos - start);
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\n')) {
                ++m_line;
                ++m_pos;
            } else if (c.isSpace()) {
                ++m_pos;
            } else if (c == QLatin1Char('#')) {
                // The line break itself is left for the next round, which counts it.
                while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('\n'))
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    // Starts with m_pos on the opening quote and returns with it behind the closing one. Since a
    // raw line break is refused here, skipBlanks() is the one place that counts lines.
    QString quoted()
    {
        const int line = m_line;
        ++m_pos;
        QString out;
        while (true) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("the quoted text does not end"), line);
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"'))
                return out;
            if (c == QLatin1Char('\n'))
                fail(QStringLiteral("a line break inside a quoted text (write \\n)"), line);
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                fail(QStringLiteral("the quoted text does not end"), line);
            const QChar e = m_text.at(m_pos++);
            switch (e.unicode()) {
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case '"':
            case '\\':
                out += e;
                break;
            default:
                fail(QStringLiteral("unknown escape \\%1").arg(e), line);
            }
        }
    }

    QString m_text;
    QString m_source;
    qsizetype m_pos = 0;
    int m_line = 1;
    Token m_tok;
};

// ---------------------------------------------------------------- writing

QString quote(const QString& text)
{
    // Writes exactly the escapes that quoted() knows, so a new one has to be added to both.
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// An empty name has to be quoted, as the scanner would otherwise find no token in its place.
QString nameText(const QString& name)
{
    bool bare = !name.isEmpty();
    for (const QChar c : name)
        bare = bare && isNameChar(c);
    return bare ? name : quote(name);
}

QString valueText(const TGConfigurationContainer& node)
{
    switch (node.elementType()) {
    case ccBoolean:
        return node.asBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case ccInteger:
        return QString::number(node.asInteger());
    case ccFloat:
        // 17 significant digits bring the same double back. The word in front keeps 2.0, which is
        // written as 2, from being read as an Integer.
        return QStringLiteral("float ") + QString::number(node.asFloat(), 'g', 17);
    case ccString:
        return quote(node.asString());
    case ccDateTime: {
        const TDateTime v = node.asDateTime();
        QDate d;
        QTime t;
        // The calendar form is used only when encoding it again gives the very same value; a finer
        // fraction of a day is written as a plain number instead.
        if (DecodeDateTime(v, d, t) && EncodeDateTime(d, t) == v)
            return QStringLiteral("datetime ")
                + quote(d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
                    + t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")));
        return QStringLiteral("datetime ") + QString::number(v, 'g', 17);
    }
    case ccBinaryObject: {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        node.currentSaveBinaryObjectValueToStream(&buffer);
        const QByteArray& bytes = buffer.data();
        return QStringLiteral("binary ") + quote(QString::fromLatin1(bytes.toHex()));
    }
    case ccContainer:
        break;
    }
    return {};
}

void writeChildren(const TGConfigurationContainer& node, int depth, QString& out);

void writeEntry(const QString& name, const TGConfigurationContainer& node, int depth, QString& out)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    out += indent + nameText(name);
    if (!node.isContainer()) {
        out += QStringLiteral(" = ") + valueText(node) + QLatin1Char('\n');
        return;
    }
    const QString open = node.isUnSortedContainer() ? QStringLiteral(" [") : QStringLiteral(" {");
    const QString close = node.isUnSortedContainer() ? QStringLiteral("]") : QStringLiteral("}");
    if (node.currentCount() == 0) {
        out += open + QLatin1Char(' ') + close + QLatin1Char('\n');
        return;
    }
    // A container of a few values reads best on one line.
    bool flat = true;
    QString line;
    // Stops at the first nested container, which rules the single line out.
    for (qint32 i = 0; flat && i < node.currentCount(); ++i) {
        const TGConfigurationContainer* c = node.currentItems(i);
        flat = !c->isContainer();
        if (flat)
            line += QLatin1Char(' ') + nameText(node.currentNames(i)) + QStringLiteral(" = ") + valueText(*c);
    }
    // Indent 2, name 4 and values 100 make 106, which stays on one line; the brackets are not
    // counted.
    if (flat && indent.size() + name.size() + line.size() < 118) {
        out += open + line + QLatin1Char(' ') + close + QLatin1Char('\n');
        return;
    }
    out += open + QLatin1Char('\n');
    writeChildren(node, depth + 1, out);
    out += indent + close + QLatin1Char('\n');
}

void writeChildren(const TGConfigurationContainer& node, int depth, QString& out)
{
    for (qint32 i = 0; i < node.currentCount(); ++i)
        writeEntry(node.currentNames(i), *node.currentItems(i), depth, out);
}

} // namespace

TGContainerPtr ReadContainerText(const QString& text, const QString& sourceName)
{
    TGContainerPtr root = TGConfigurationContainer::Create();
    Reader reader(text, sourceName);
    // With Tok::End as the closing token the top level ends with the text, and a stray closing
    // bracket fails in readEntry().
    reader.readEntries(root.get(), Tok::End);
    reader.expectEnd();
    return root;
}

QString WriteContainerText(const TGConfigurationContainer& root)
{
    QString out;
    // The root gets neither name nor brackets; its children start at depth 0.
    writeChildren(root, 0, out);
    return out;
}
