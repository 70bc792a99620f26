// TIniFile for scripts: every read goes to the file and every write replaces
// it at once, as the class library's ini file does; sections and names are
// matched without regard to case, the file is in the ANSI code page unless
// it begins with a UTF-8 byte order mark.

#include "foundation/RegionalSettings.h"
#include "platform/os/CodePage1250.h"
#include "platform/script/fsClassLibrary.h"
#include "platform/script/fsInternal.h"
#include "platform/os/Translation.h"

#include <QFile>
#include <QSaveFile>

namespace fs {

namespace {

// Holds nothing but the path, no file content, so two script objects created on the same file see
// each other's writes.
struct IniFile {
    QString fileName;
};

// The file as it passes from load to save: lines carry no line ends, and utf8 remembers which
// encoding was found, so a rewritten file keeps its encoding and its byte order mark.
struct IniText {
    QStringList lines;
    bool utf8 = false;
};

IniText load(const QString& fileName)
{
    IniText t;
    QFile f(fileName);
    // A file that does not open counts as one with no lines. Reads then fall back to their
    // defaults, and a write starts from nothing with utf8 false, so a newly made file is in the
    // ANSI code page.
    if (!f.open(QIODevice::ReadOnly))
        return t;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        t.utf8 = true;
        // The mark is cut off before decoding; otherwise it would stick to the first line and a
        // section header there would not be recognised.
        bytes = bytes.mid(3);
    }
    const QString text = t.utf8 ? QString::fromUtf8(bytes) : FromCP1250(bytes);
    t.lines = text.split(QLatin1Char('\n'));
    for (QString& l : t.lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Splitting text that ends in a line break leaves one empty piece at the end: "a\n" gives "a"
    // and "". Dropping that one piece keeps save, which ends each line with a break, from adding a
    // blank line at every rewrite. Real blank lines before it stay.
    if (!t.lines.isEmpty() && t.lines.back().isEmpty())
        t.lines.removeLast();
    return t;
}

void save(const QString& fileName, const IniText& t)
{
    QString text;
    for (const QString& l : t.lines)
        text += l + QStringLiteral("\r\n");
    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a
    // failed write leaves the old content as it was. Without the commit nothing would change on
    // disk.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EfsScriptError(_(QStringLiteral("Soubor '%1' nelze vytvořit: %2")).arg(fileName, f.errorString()), 0, 0);
    QByteArray bytes = t.utf8 ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : ToCP1250(text);
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw EfsScriptError(_(QStringLiteral("Soubor '%1' nelze uložit: %2")).arg(fileName, f.errorString()), 0, 0);
}

bool isSection(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    // Both brackets were found, so the text has at least two characters and the length cannot go
    // negative. "[ Main ]" gives "Main" and "[]" gives an empty name.
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Lines of a section: [first, end) after its header; first = -1 when absent.
void sectionRange(const IniText& t, const QString& section, qsizetype& first, qsizetype& end)
{
    // For the lines "[A]", "x=1", "[B]" a search for A gives first = 1 and end = 2. The last
    // section ends at the line count. When the section is absent, end still holds the line count,
    // so callers must test first before they use the range.
    first = -1;
    end = t.lines.size();
    for (qsizetype k = 0; k < t.lines.size(); ++k) {
        QString name;
        if (!isSection(t.lines.at(k), &name))
            continue;
        // This test comes before the name comparison, so any next header closes the section, even
        // one with the same name. Of two sections called alike only the first is found.
        if (first >= 0) {
            end = k;
            return;
        }
        if (QString::compare(name, section, Qt::CaseInsensitive) == 0)
            first = k + 1;
    }
}

bool keyOf(const QString& line, QString& key, QString& value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // An entry needs at least one character before the "="; blank lines, text without "=" and
    // lines starting with ";" are no entries. The split is at the first "=", so "a=b=c" gives key
    // "a" and value "b=c".
    if (eq <= 0 || line.trimmed().startsWith(QLatin1Char(';')))
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return true;
}

// The first matching entry wins. value is set only when the result is true, and an entry with
// nothing after "=" counts as found with an empty value, so it does not lead to the caller's
// default.
bool read(const QString& fileName, const QString& section, const QString& ident, QString& value)
{
    const IniText t = load(fileName);
    qsizetype first, end;
    sectionRange(t, section, first, end);
    if (first < 0)
        return false;
    for (qsizetype k = first; k < end; ++k) {
        QString key, v;
        if (keyOf(t.lines.at(k), key, v) && QString::compare(key, ident, Qt::CaseInsensitive) == 0) {
            value = v;
            return true;
        }
    }
    return false;
}

void write(const QString& fileName, const QString& section, const QString& ident, const QString& value)
{
    // These characters would change the structure of the file: a "]" or a line break could end the
    // header or start a new line, and a "=" in the key would move the split that keyOf makes. The
    // check comes before load, so a refused call leaves the file alone.
    if (section.isEmpty() || ident.isEmpty() || section.contains(QLatin1Char(']')) || ident.contains(QLatin1Char('='))
        || (section + ident + value).contains(QLatin1Char('\n')) || (section + ident + value).contains(QLatin1Char('\r')))
        throw EfsScriptError(_(QStringLiteral("Neplatný název sekce nebo klíče v souboru '%1'")).arg(fileName), 0, 0);
    IniText t = load(fileName);
    qsizetype first, end;
    sectionRange(t, section, first, end);
    const QString line = ident + QLatin1Char('=') + value;
    // The new section goes to the end of the file, header first, so that the entry falls into its
    // range at the next load.
    if (first < 0) {
        t.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        t.lines.append(line);
    } else {
        qsizetype at = -1;
        QString existing;
        for (qsizetype k = first; k < end; ++k) {
            QString key, v;
            if (keyOf(t.lines.at(k), key, v) && QString::compare(key, ident, Qt::CaseInsensitive) == 0) {
                at = k;
                existing = key;
                break;
            }
        }
        if (at >= 0) {
            // The entry keeps the name as it was written first.
            t.lines[at] = existing + QLatin1Char('=') + value;
        } else {
            // After the section's last entry, before any blank lines that close it.
            qsizetype k = end;
            // With "[A]", "x=1", "", "[B]" the range is 1 to 3; k steps back from 3 to 2 and the
            // entry lands right after "x=1". The bound at first keeps it below the header when the
            // section holds only blank lines.
            while (k > first && t.lines.at(k - 1).trimmed().isEmpty())
                --k;
            t.lines.insert(k, line);
        }
    }
    save(fileName, t);
}

// The instance is the IniFile that the constructor below registered, so these helpers fit only
// handlers of this class.
IniFile& ini(TfsMethodHelper& h) { return *h.InstanceAs<IniFile>(); }
QString p(TfsMethodHelper& h, int i) { return h.GetVParam(i).toString(); }

// Raises a script error for nil, so the handlers can use the result without a test of their own.
TfsStrings* stringsParam(TfsMethodHelper& h, int i)
{
    auto* s = static_cast<TfsStrings*>(h.ObjectParam(i, QStringLiteral("TStrings")));
    if (!s)
        throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
    return s;
}

} // namespace

void registerIniFile(TfsScript& u)
{
    TfsClassVariable& c = u.AddClass(QStringLiteral("TIniFile"), QStringLiteral("TObject"));
    c.AddConstructor(QStringLiteral("constructor Create(const FileName: string)"), [](TfsMethodHelper& h) {
        // Only the name is stored; the file is not opened or created here. The object is handed to
        // the script together with a deleter that casts back to IniFile, because AddObject gets it
        // without its type.
        auto* obj = new IniFile{h.GetVParam(0).toString()};
        return TfsVariant::Object(h.Script->AddObject(obj, h.Class, [](void* o) { delete static_cast<IniFile*>(o); }));
    });
    c.AddMethod(QStringLiteral("function ReadString(const Section, Ident, Default: string): string"),
                [](TfsMethodHelper& h) {
                    QString v;
                    return TfsVariant(read(ini(h).fileName, p(h, 0), p(h, 1), v) ? v : p(h, 2));
                });
    c.AddMethod(QStringLiteral("procedure WriteString(const Section, Ident, Value: String)"), [](TfsMethodHelper& h) {
        write(ini(h).fileName, p(h, 0), p(h, 1), p(h, 2));
        return TfsVariant();
    });
    c.AddMethod(QStringLiteral("function ReadInteger(const Section, Ident: string; Default: Longint): Longint"),
                [](TfsMethodHelper& h) {
                    QString v;
                    bool ok = false;
                    qint64 n = 0;
                    if (read(ini(h).fileName, p(h, 0), p(h, 1), v)) {
                        // "0x1F" is read as hexadecimal and gives 31, "31" gives the same in
                        // decimal. A missing key or text that is no whole number leaves ok false,
                        // and the script gets its Default.
                        n = v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toLongLong(&ok, 16)
                                                                                   : v.toLongLong(&ok);
                    }
                    return TfsVariant(ok ? n : h.GetVParam(2).toInt());
                });
    c.AddMethod(QStringLiteral("procedure WriteInteger(const Section, Ident: string; Value: Longint)"),
                [](TfsMethodHelper& h) {
                    write(ini(h).fileName, p(h, 0), p(h, 1), QString::number(h.GetVParam(2).toInt()));
                    return TfsVariant();
                });
    c.AddMethod(QStringLiteral("function ReadBool(const Section, Ident: string; Default: Boolean): Boolean"),
                [](TfsMethodHelper& h) {
                    QString v;
                    bool ok = false;
                    qint64 n = 0;
                    if (read(ini(h).fileName, p(h, 0), p(h, 1), v))
                        n = v.toLongLong(&ok);
                    // Any number other than zero is true, so "2" counts as true. Words such as
                    // "yes" do not convert and give Default.
                    return TfsVariant(ok ? n != 0 : h.GetVParam(2).toBool());
                });
    c.AddMethod(QStringLiteral("procedure WriteBool(const Section, Ident: string; Value: Boolean)"),
                [](TfsMethodHelper& h) {
                    write(ini(h).fileName, p(h, 0), p(h, 1), h.GetVParam(2).toBool() ? QStringLiteral("1") : QStringLiteral("0"));
                    return TfsVariant();
                });
    c.AddMethod(QStringLiteral("function ReadFloat(const Section, Name: string; Default: Double): Double"),
                [](TfsMethodHelper& h) {
                    QString v;
                    double d = 0;
                    // The number is parsed into a local variable, so text that does not convert
                    // ends in Default just like a missing key.
                    if (read(ini(h).fileName, p(h, 0), p(h, 1), v) && TryStrToFloat(v, d))
                        return TfsVariant(d);
                    return TfsVariant(h.GetVParam(2).toFloat());
                });
    c.AddMethod(QStringLiteral("procedure WriteFloat(const Section, Name: string; Value: Double)"),
                [](TfsMethodHelper& h) {
                    write(ini(h).fileName, p(h, 0), p(h, 1), FloatToStr(h.GetVParam(2).toFloat()));
                    return TfsVariant();
                });
    c.AddMethod(QStringLiteral("function SectionExists(const Section: string): Boolean"), [](TfsMethodHelper& h) {
        const IniText t = load(ini(h).fileName);
        qsizetype first, end;
        sectionRange(t, p(h, 0), first, end);
        // A header with no entries also counts as existing: first is then the line after it, even
        // if that equals the line count.
        return TfsVariant(first >= 0);
    });
    c.AddMethod(QStringLiteral("function ValueExists(const Section, Ident: string): Boolean"), [](TfsMethodHelper& h) {
        QString v;
        return TfsVariant(read(ini(h).fileName, p(h, 0), p(h, 1), v));
    });
    c.AddMethod(QStringLiteral("procedure ReadSection(const Section: string; Strings: TStrings)"),
                [](TfsMethodHelper& h) {
                    TfsStrings* out = stringsParam(h, 1);
                    out->Items.clear();
                    const IniText t = load(ini(h).fileName);
                    qsizetype first, end;
                    sectionRange(t, p(h, 0), first, end);
                    // The test of first in the loop condition keeps an absent section from
                    // starting at index -1. The list was cleared before, so it ends up empty in
                    // that case.
                    for (qsizetype k = first; first >= 0 && k < end; ++k) {
                        QString key, v;
                        if (keyOf(t.lines.at(k), key, v))
                            out->Add(key);
                    }
                    out->Push();
                    return TfsVariant();
                });
    c.AddMethod(QStringLiteral("procedure ReadSectionValues(const Section: string; Strings: TStrings)"),
                [](TfsMethodHelper& h) {
                    TfsStrings* out = stringsParam(h, 1);
                    out->Items.clear();
                    const IniText t = load(ini(h).fileName);
                    qsizetype first, end;
                    sectionRange(t, p(h, 0), first, end);
                    for (qsizetype k = first; first >= 0 && k < end; ++k) {
                        QString key, v;
                        // The entry is rebuilt from its trimmed parts: " a = 1 " is listed as
                        // "a=1", while comments and blank lines are left out.
                        if (keyOf(t.lines.at(k), key, v))
                            out->Add(key + QLatin1Char('=') + v);
                    }
                    out->Push();
                    return TfsVariant();
                });
    c.AddMethod(QStringLiteral("procedure ReadSections(Strings: TStrings)"), [](TfsMethodHelper& h) {
        TfsStrings* out = stringsParam(h, 0);
        out->Items.clear();
        for (const QString& l : load(ini(h).fileName).lines) {
            QString name;
            if (isSection(l, &name))
                out->Add(name);
        }
        out->Push();
        return TfsVariant();
    });
    c.AddMethod(QStringLiteral("procedure EraseSection(const Section: string)"), [](TfsMethodHelper& h) {
        IniText t = load(ini(h).fileName);
        qsizetype first, end;
        sectionRange(t, p(h, 0), first, end);
        // An absent section returns before save, so the file is neither rewritten nor created.
        if (first < 0)
            return TfsVariant();
        // first points below the header, so first - 1 takes the header too. Everything up to the
        // next header goes, including comments and closing blank lines.
        t.lines.erase(t.lines.begin() + (first - 1), t.lines.begin() + end);
        save(ini(h).fileName, t);
        return TfsVariant();
    });
    c.AddMethod(QStringLiteral("procedure DeleteKey(const Section, Ident: String)"), [](TfsMethodHelper& h) {
        IniText t = load(ini(h).fileName);
        qsizetype first, end;
        sectionRange(t, p(h, 0), first, end);
        for (qsizetype k = first; first >= 0 && k < end; ++k) {
            QString key, v;
            if (keyOf(t.lines.at(k), key, v) && QString::compare(key, p(h, 1), Qt::CaseInsensitive) == 0) {
                t.lines.removeAt(k);
                // Saving happens only on a match, so a missing key leaves the file untouched. The
                // break is needed because end no longer fits the list once a line is removed.
                save(ini(h).fileName, t);
                break;
            }
        }
        return TfsVariant();
    });
    // Writes are already on disk when they return, so there is nothing to flush; scripts that call
    // it still compile.
    c.AddMethod(QStringLiteral("procedure UpdateFile"), [](TfsMethodHelper&) { return TfsVariant(); });
    c.AddProperty(QStringLiteral("FileName"), QStringLiteral("string"),
                  [](TfsMethodHelper& h) { return TfsVariant(ini(h).fileName); });
}

} // namespace fs
