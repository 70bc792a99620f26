/*
 * Publishes string lists, streams and pictures to scripts and implements the list and stream
 * objects behind them. Each script member is a lambda that finds its object through the helper,
 * takes its parameters by position and returns a TfsVariant, while failures are thrown as
 * exceptions. List members are registered through a wrapper that refreshes the lines before the
 * call and writes them back after it. Objects made by a script are handed to it together with a
 * function that deletes them. registerClassLibrary ties it together and adds a parent class before
 * the classes that name it.
 */
#include "platform/script/fsClassLibrary.h"

#include "foundation/Picture.h"
#include "platform/os/CodePage1250.h"
#include "platform/script/fsConfContRTTI.h"
#include "platform/script/fsInternal.h"
#include "platform/os/Translation.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

// ---------------------------------------------------------------- objects

QString TfsStrings::Text() const
{
    // Each line gets CR LF, the last one included: items a and b give "a\r\nb\r\n", and an empty
    // list gives an empty text. SetText splits this back into the same items unless an item itself
    // contains a line break.
    QString out;
    for (const QString& s : Items) {
        out += s;
        out += QStringLiteral("\r\n");
    }
    return out;
}

// Replaces all lines. CR, LF and CR LF each end one line, so "a\r\n\r\nb" gives a, an empty line
// and b.
void TfsStrings::SetText(const QString& text)
{
    Items.clear();
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            Items.append(line);
            line.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            continue;
        }
        line += c;
    }
    // Only text after the last break still waits here. "a" and "a\r\n" therefore both give one
    // line, with no empty line at the end.
    if (!line.isEmpty())
        Items.append(line);
    // Lines were appended in the order of the text, so a sorted list is put in order once at the
    // end.
    if (Sorted)
        Items.sort(Qt::CaseInsensitive);
}

// Returns the index where the line ended up, which for a sorted list need not be the last one.
int TfsStrings::Add(const QString& s)
{
    if (!Sorted) {
        Items.append(s);
        return int(Items.size() - 1);
    }
    qsizetype k = 0;
    // Passes lines that compare equal as well, so a duplicate is kept and goes after its equals:
    // adding b to a, B, c returns 2.
    while (k < Items.size() && QString::compare(Items.at(k), s, Qt::CaseInsensitive) <= 0)
        ++k;
    Items.insert(k, s);
    return int(k);
}

TfsStream::TfsStream() : m_buffer(std::make_unique<QByteArray>()), m_memory(true)
{
    // The QBuffer works directly on the byte array owned by m_buffer, so what is written to the
    // device is at once visible to Bytes.
    auto buffer = std::make_unique<QBuffer>(m_buffer.get());
    buffer->open(QIODevice::ReadWrite);
    m_device = std::move(buffer);
}

// Takes ownership of a device that the caller has already opened; nothing here opens it.
TfsStream::TfsStream(std::unique_ptr<QIODevice> device) : m_device(std::move(device)) {}

TfsStream::~TfsStream()
{
    // The memory device still refers to the array in m_buffer, so it is destroyed before the
    // members go.
    m_device.reset();
}

// Gives the whole content whatever the current position is. A stream over another device gives an
// empty array, since its m_buffer was not filled by the constructor.
QByteArray TfsStream::Bytes() const { return m_memory ? *m_buffer : QByteArray(); }

// Does nothing for a stream that is not in memory.
void TfsStream::Clear()
{
    if (!m_memory)
        return;
    m_buffer->clear();
    // The array was emptied underneath the device, whose position would otherwise stay where the
    // old content was.
    m_device->seek(0);
}

namespace fs {

namespace {

TfsStrings& strings(TfsMethodHelper& h) { return *h.InstanceAs<TfsStrings>(); }
TfsStream& stream(TfsMethodHelper& h) { return *h.InstanceAs<TfsStream>(); }

// Accepts 0 to size - 1 and throws for the rest. The check is made on 64 bits before narrowing,
// because 4294967296 cut to an int would pass as 0.
int checkedIndex(const TfsStrings& s, qint64 index)
{
    if (index < 0 || index >= s.Items.size())
        throw EListError(_(QStringLiteral("Index seznamu je mimo rozsah (%1)")).arg(index));
    return int(index);
}

// Reports through utf8 whether the mark was there and returns the bytes without it.
QByteArray withoutBom(const QByteArray& bytes, bool& utf8)
{
    utf8 = bytes.startsWith("\xEF\xBB\xBF");
    return utf8 ? bytes.mid(3) : bytes;
}

// Text as the class library reads it: UTF-8 after its byte order mark,
// otherwise the ANSI code page.
QString decodeText(const QByteArray& bytes)
{
    bool utf8 = false;
    const QByteArray body = withoutBom(bytes, utf8);
    // Only the mark decides. UTF-8 without it is read as code page 1250, which changes the
    // characters outside ASCII.
    return utf8 ? QString::fromUtf8(body) : FromCP1250(body);
}

// A partial write counts as a failure, just like the -1 a device returns on an error.
void writeAll(QIODevice* d, const QByteArray& bytes)
{
    if (d->write(bytes) != bytes.size())
        throw EfsScriptError(_(QStringLiteral("Zápis do proudu selhal: %1")).arg(d->errorString()), 0, 0);
}

// Serves the constructors of both TStrings and TStringList: h.Class says which one is being made,
// and TStringList is used when no class is given.
TfsVariant newStrings(TfsMethodHelper& h)
{
    const TfsClassVariable* cls = h.Class ? h.Class : h.Script->FindClass(QStringLiteral("TStringList"));
    auto* obj = new TfsStrings;
    // The deleter receives a bare pointer, so it has to cast back to the very type allocated
    // above.
    return TfsVariant::Object(h.Script->AddObject(obj, cls, [](void* p) { delete static_cast<TfsStrings*>(p); }));
}

// Lines kept elsewhere are read before and written after each member.
TfsCallMethod synced(TfsCallMethod f)
{
    return [f = std::move(f)](TfsMethodHelper& h) {
        // Without an instance there are no lines to read or write, so the member is called
        // directly.
        if (!h.Instance)
            return f(h);
        TfsStrings& s = *h.InstanceAs<TfsStrings>();
        s.Pull();
        // An exception from the member skips Push, so a failed call writes nothing back.
        TfsVariant r = f(h);
        s.Push();
        return r;
    };
}

// List members have to be added through these helpers and not directly on the class, or they would
// work on lines that were not refreshed.
void addMethod(TfsClassVariable& c, const QString& signature, TfsCallMethod f)
{
    c.AddMethod(signature, synced(std::move(f)));
}

void addProperty(TfsClassVariable& c, const QString& name, const QString& type, TfsCallMethod read,
                 TfsCallMethod write = {})
{
    // An absent write function stays empty. Wrapped, it would become a callable that tests as
    // present but has nothing to call.
    c.AddProperty(name, type, synced(std::move(read)), write ? synced(std::move(write)) : TfsCallMethod());
}

void addIndexProperty(TfsClassVariable& c, bool isDefault, const QString& name, const QString& indexTypes,
                      const QString& type, TfsCallMethod f, bool readOnly = false)
{
    // One lambda serves reading and writing and tells them apart by h.Kind; the index is parameter
    // 0 and the value to write is parameter 1.
    if (isDefault)
        c.AddDefaultProperty(name, indexTypes, type, synced(std::move(f)), readOnly);
    else
        c.AddIndexProperty(name, indexTypes, type, synced(std::move(f)), readOnly);
}

void registerStrings(TfsScript& u)
{
    TfsClassVariable& st = u.AddClass(QStringLiteral("TStrings"), QStringLiteral("TPersistent"));
    // The token lives in the object, so a handle is judged by the object it was made for and not
    // by an address that a later object may take over.
    st.SetLiveness([](void* object) { return TfsLiveness(static_cast<TfsStrings*>(object)->LivenessToken.watch()); });
    st.AddConstructor(QStringLiteral("constructor Create"), newStrings);
    addMethod(st, QStringLiteral("function Add(const S: string): Integer"),
                 [](TfsMethodHelper& h) { return TfsVariant(qint64(strings(h).Add(h.GetVParam(0).toString()))); });
    addMethod(st, QStringLiteral("procedure Append(const S: string)"), [](TfsMethodHelper& h) {
        strings(h).Add(h.GetVParam(0).toString());
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("procedure AddStrings(Strings: TStrings)"), [](TfsMethodHelper& h) {
        auto* other = static_cast<TfsStrings*>(h.ObjectParam(0, QStringLiteral("TStrings")));
        if (other) {
            // The wrapper refreshes only the list the method is called on, so the list passed as a
            // parameter is refreshed here.
            other->Pull();
            // The copy lets a list be added to itself: a, b becomes a, b, a, b, while a loop over
            // the live list would change what it walks through. With nil nothing is added.
            const QStringList copy = other->Items;
            for (const QString& s : copy)
                strings(h).Add(s);
        }
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("procedure Assign(Source: TPersistent)"), [](TfsMethodHelper& h) {
        auto* other = static_cast<TfsStrings*>(h.ObjectParam(0, QStringLiteral("TStrings")));
        if (other)
            other->Pull();
        // Assigning nil empties the list. Only the lines are taken over; the Sorted and WriteBOM
        // settings of the target stay as they are.
        strings(h).Items = other ? other->Items : QStringList();
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("procedure Clear"), [](TfsMethodHelper& h) {
        strings(h).Items.clear();
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("procedure Delete(Index: Integer)"), [](TfsMethodHelper& h) {
        TfsStrings& s = strings(h);
        s.Items.removeAt(checkedIndex(s, h.GetVParam(0).toInt()));
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("procedure Exchange(Index1, Index2: Integer)"), [](TfsMethodHelper& h) {
        TfsStrings& s = strings(h);
        // Both indexes are checked before the swap, so a bad one leaves the list unchanged.
        s.Items.swapItemsAt(checkedIndex(s, h.GetVParam(0).toInt()), checkedIndex(s, h.GetVParam(1).toInt()));
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("function IndexOf(const S: string): Integer"), [](TfsMethodHelper& h) {
        const QString want = h.GetVParam(0).toString();
        const TfsStrings& s = strings(h);
        // Returns the first match without regard to case, or -1 when there is none.
        for (qsizetype k = 0; k < s.Items.size(); ++k)
            if (QString::compare(s.Items.at(k), want, Qt::CaseInsensitive) == 0)
                return TfsVariant(qint64(k));
        return TfsVariant(qint64(-1));
    });
    addMethod(st, QStringLiteral("function IndexOfName(const Name: string): Integer"), [](TfsMethodHelper& h) {
        const QString want = h.GetVParam(0).toString();
        const TfsStrings& s = strings(h);
        // Compares the part before the first '='. A line without the sign counts as a name in full
        // here, unlike in Names and Values.
        for (qsizetype k = 0; k < s.Items.size(); ++k)
            if (QString::compare(s.Items.at(k).section(QLatin1Char('='), 0, 0), want, Qt::CaseInsensitive) == 0)
                return TfsVariant(qint64(k));
        return TfsVariant(qint64(-1));
    });
    addMethod(st, QStringLiteral("procedure Insert(Index: Integer; const S: string)"), [](TfsMethodHelper& h) {
        TfsStrings& s = strings(h);
        const qint64 at = h.GetVParam(0).toInt();
        // The index may equal the number of lines, which inserts at the end; checkedIndex would
        // refuse that.
        if (at < 0 || at > s.Items.size())
            throw EListError(_(QStringLiteral("Index seznamu je mimo rozsah (%1)")).arg(at));
        s.Items.insert(at, h.GetVParam(1).toString());
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("procedure LoadFromFile(const FileName: string)"), [](TfsMethodHelper& h) {
        QFile f(h.GetVParam(0).toString());
        if (!f.open(QIODevice::ReadOnly))
            throw EfsScriptError(_(QStringLiteral("Soubor '%1' nelze otevřít: %2")).arg(f.fileName(), f.errorString()), 0, 0);
        // The list is touched only after the file has been opened, so a missing file leaves the
        // old lines in place.
        strings(h).SetText(decodeText(f.readAll()));
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("procedure SaveToFile(const FileName: string)"), [](TfsMethodHelper& h) {
        // QSaveFile writes to a temporary file and replaces the target only in commit, so a
        // failure on the way keeps the previous file.
        QSaveFile f(h.GetVParam(0).toString());
        if (!f.open(QIODevice::WriteOnly))
            throw EfsScriptError(_(QStringLiteral("Soubor '%1' nelze vytvořit: %2")).arg(f.fileName(), f.errorString()), 0, 0);
        writeAll(&f, ToCP1250(strings(h).Text()));
        if (!f.commit())
            throw EfsScriptError(_(QStringLiteral("Soubor '%1' nelze uložit: %2")).arg(f.fileName(), f.errorString()), 0, 0);
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [](TfsMethodHelper& h) {
        auto* s = static_cast<TfsStream*>(h.ObjectParam(0, QStringLiteral("TStream")));
        if (!s)
            throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
        // Reads from the current position to the end. A script that has just filled the stream has
        // to move Position back to 0 first, or it gets an empty list.
        strings(h).SetText(decodeText(s->Device()->readAll()));
        return TfsVariant();
    });
    addMethod(st, QStringLiteral("procedure SaveToStream(Stream: TStream)"), [](TfsMethodHelper& h) {
        auto* s = static_cast<TfsStream*>(h.ObjectParam(0, QStringLiteral("TStream")));
        if (!s)
            throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
        // Writes at the current position of the stream, in code page 1250 and without a mark.
        writeAll(s->Device(), ToCP1250(strings(h).Text()));
        return TfsVariant();
    });
    // The list's whole text in UTF-8, after a byte order mark while WriteBOM is on.
    addMethod(st, QStringLiteral("procedure SaveToStreamAsUTF8(stream:TStream)"), [](TfsMethodHelper& h) {
        auto* s = static_cast<TfsStream*>(h.ObjectParam(0, QStringLiteral("TStream")));
        if (!s)
            throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
        QByteArray bytes = strings(h).Text().toUtf8();
        if (strings(h).WriteBOM)
            bytes.prepend("\xEF\xBB\xBF");
        writeAll(s->Device(), bytes);
        return TfsVariant();
    });
    addProperty(st, QStringLiteral("Count"), QStringLiteral("Integer"),
                   [](TfsMethodHelper& h) { return TfsVariant(qint64(strings(h).Items.size())); });
    addProperty(st, 
        QStringLiteral("Text"), QStringLiteral("String"), [](TfsMethodHelper& h) { return TfsVariant(strings(h).Text()); },
        [](TfsMethodHelper& h) {
            strings(h).SetText(h.GetVParam(0).toString());
            return TfsVariant();
        });
    addProperty(st, 
        QStringLiteral("CommaText"), QStringLiteral("String"),
        [](TfsMethodHelper& h) {
            QStringList parts;
            for (const QString& s : strings(h).Items) {
                // An item is quoted when it is empty or contains a comma, a quote, a space or a
                // control character. Left bare, a single empty item would give an empty text,
                // which reads back as no items.
                bool quote = s.isEmpty();
                for (QChar c : s)
                    if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
                        quote = true;
                QString q = s;
                if (quote) {
                    // Inner quotes are doubled before the outer ones are added, or the outer ones
                    // would be doubled too: d"e becomes "d""e".
                    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                    q = QLatin1Char('"') + q + QLatin1Char('"');
                }
                parts.append(q);
            }
            return TfsVariant(parts.join(QLatin1Char(',')));
        },
        [](TfsMethodHelper& h) {
            TfsStrings& s = strings(h);
            s.Items.clear();
            const QString text = h.GetVParam(0).toString();
            qsizetype i = 0;
            while (i < text.size()) {
                // Blanks before an item are skipped. If nothing follows them, no further item is
                // added.
                while (i < text.size() && text.at(i).unicode() <= ' ')
                    ++i;
                if (i >= text.size())
                    break;
                QString item;
                if (text.at(i) == QLatin1Char('"')) {
                    ++i;
                    while (i < text.size()) {
                        if (text.at(i) == QLatin1Char('"')) {
                            // A doubled quote stands for one quote inside the item, so it has to
                            // be recognised before a single quote is taken as the end: "x ""y"""
                            // gives x "y".
                            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                                item += QLatin1Char('"');
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        item += text.at(i++);
                    }
                    while (i < text.size() && text.at(i) != QLatin1Char(','))
                        ++i;
                } else {
                    while (i < text.size() && text.at(i) != QLatin1Char(',') && text.at(i).unicode() > ' ')
                        item += text.at(i++);
                    while (i < text.size() && text.at(i) != QLatin1Char(','))
                        ++i;
                }
                s.Items.append(item);
                // Steps over the comma that ends the item. When it is the last character the loop
                // stops, so "a," gives one item, while "a,,b" gives an empty one in the middle.
                if (i < text.size() && text.at(i) == QLatin1Char(','))
                    ++i;
            }
            return TfsVariant();
        });
    addProperty(st, 
        QStringLiteral("WriteBOM"), QStringLiteral("Boolean"),
        [](TfsMethodHelper& h) { return TfsVariant(strings(h).WriteBOM); },
        [](TfsMethodHelper& h) {
            // Of the saving methods here only SaveToStreamAsUTF8 looks at this setting.
            strings(h).WriteBOM = h.GetVParam(0).toBool();
            return TfsVariant();
        });
    addIndexProperty(st, true, QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("String"),
                          [](TfsMethodHelper& h) {
                              TfsStrings& s = strings(h);
                              // Writing replaces an existing line only; an index equal to Count is
                              // refused, so a list cannot grow this way.
                              const int k = checkedIndex(s, h.GetVParam(0).toInt());
                              if (h.Kind == TfsMethodHelper::IndexWrite) {
                                  s.Items[k] = h.GetVParam(1).toString();
                                  return TfsVariant();
                              }
                              return TfsVariant(s.Items.at(k));
                          });
    addIndexProperty(st, false, QStringLiteral("Names"), QStringLiteral("Integer"), QStringLiteral("String"),
                        [](TfsMethodHelper& h) {
                            TfsStrings& s = strings(h);
                            const QString line = s.Items.at(checkedIndex(s, h.GetVParam(0).toInt()));
                            // Gives the part before the first '=', so a=b=c has the name a. A line
                            // without the sign has an empty name.
                            return TfsVariant(line.contains(QLatin1Char('=')) ? line.section(QLatin1Char('='), 0, 0)
                                                                              : QString());
                        },
                        true);
    addIndexProperty(st, false, QStringLiteral("Values"), QStringLiteral("String"), QStringLiteral("String"),
                        [](TfsMethodHelper& h) {
                            // Finds the first line with '=' whose name matches without regard to
                            // case, then reads, replaces, removes or adds it.
                            TfsStrings& s = strings(h);
                            const QString name = h.GetVParam(0).toString();
                            qsizetype found = -1;
                            for (qsizetype k = 0; k < s.Items.size(); ++k)
                                if (s.Items.at(k).contains(QLatin1Char('='))
                                    && QString::compare(s.Items.at(k).section(QLatin1Char('='), 0, 0), name,
                                                        Qt::CaseInsensitive)
                                           == 0) {
                                    found = k;
                                    break;
                                }
                            if (h.Kind == TfsMethodHelper::IndexWrite) {
                                const QString value = h.GetVParam(1).toString();
                                // Setting an empty value removes the line, and does nothing when
                                // the name is not there.
                                if (value.isEmpty()) {
                                    if (found >= 0)
                                        s.Items.removeAt(found);
                                } else if (found >= 0) {
                                    // The line is rebuilt with the name as the script wrote it:
                                    // with b=2 in the list, setting Values['B'] to 5 leaves B=5.
                                    s.Items[found] = name + QLatin1Char('=') + value;
                                } else {
                                    // A new name goes through Add, which puts it in its place when
                                    // the list is sorted.
                                    s.Add(name + QLatin1Char('=') + value);
                                }
                                return TfsVariant();
                            }
                            // Takes everything after the first '=', so b=2=3 has the value 2=3. A
                            // missing name and an empty value both read as an empty string.
                            return TfsVariant(found < 0 ? QString() : s.Items.at(found).section(QLatin1Char('='), 1));
                        });

    TfsClassVariable& sl = u.AddClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"));
    sl.AddConstructor(QStringLiteral("constructor Create"), newStrings);
    addMethod(sl, QStringLiteral("procedure Sort"), [](TfsMethodHelper& h) {
        // Sorts once and leaves Sorted as it was, so on an unsorted list later additions still go
        // to the end.
        strings(h).Items.sort(Qt::CaseInsensitive);
        return TfsVariant();
    });
    addProperty(sl, 
        QStringLiteral("Sorted"), QStringLiteral("Boolean"), [](TfsMethodHelper& h) { return TfsVariant(strings(h).Sorted); },
        [](TfsMethodHelper& h) {
            strings(h).Sorted = h.GetVParam(0).toBool();
            // Add looks for the place of a new line by assuming the lines are in order, so they
            // are put in order when the setting is turned on.
            if (strings(h).Sorted)
                strings(h).Items.sort(Qt::CaseInsensitive);
            return TfsVariant();
        });
}

void registerStreams(TfsScript& u)
{
    // The open modes differ in their two lowest bits, while fmCreate sets the whole high byte; the
    // TFileStream constructor tests them that way.
    u.AddConst(QStringLiteral("fmCreate"), QStringLiteral("Integer"), TfsVariant(qint64(0xFF00)));
    u.AddConst(QStringLiteral("fmOpenRead"), QStringLiteral("Integer"), TfsVariant(qint64(0)));
    u.AddConst(QStringLiteral("fmOpenWrite"), QStringLiteral("Integer"), TfsVariant(qint64(1)));
    u.AddConst(QStringLiteral("fmOpenReadWrite"), QStringLiteral("Integer"), TfsVariant(qint64(2)));
    u.AddConst(QStringLiteral("soFromBeginning"), QStringLiteral("Integer"), TfsVariant(qint64(0)));

    TfsClassVariable& s = u.AddClass(QStringLiteral("TStream"), QStringLiteral("TObject"));
    s.SetLiveness([](void* object) { return TfsLiveness(static_cast<TfsStream*>(object)->LivenessToken.watch()); });
    s.AddMethod(QStringLiteral("function CopyFrom(Source: TStream; Count: Int64): Int64"), [](TfsMethodHelper& h) {
        auto* src = static_cast<TfsStream*>(h.ObjectParam(0, QStringLiteral("TStream")));
        if (!src)
            throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
        qint64 count = h.GetVParam(1).toInt();
        // A count of 0 means the whole source from its start. Any other count reads from the
        // current position and may yield less: with 10 bytes and position 4, count 0 copies 10 and
        // count 20 copies 6. The result is the number actually copied.
        if (count == 0) {
            src->Device()->seek(0);
            count = src->Device()->size();
        }
        const QByteArray bytes = src->Device()->read(count);
        writeAll(stream(h).Device(), bytes);
        return TfsVariant(qint64(bytes.size()));
    });
    s.AddMethod(QStringLiteral("function Seek(Offset: Int64; Origin: Word): Int64"), [](TfsMethodHelper& h) {
        QIODevice* d = stream(h).Device();
        const qint64 origin = h.GetVParam(1).toInt();
        // Origin 1 counts from the current position, 2 from the end and other values from the
        // start. In a stream of 10 bytes, offset -3 from the end goes to 7, and -20 is held at 0.
        const qint64 base = origin == 1 ? d->pos() : origin == 2 ? d->size() : 0;
        d->seek(std::max<qint64>(0, base + h.GetVParam(0).toInt()));
        // Returns where the device really is, which need not be the position asked for if the seek
        // failed.
        return TfsVariant(qint64(d->pos()));
    });
    s.AddProperty(QStringLiteral("Size"), QStringLiteral("Int64"),
                  [](TfsMethodHelper& h) { return TfsVariant(qint64(stream(h).Device()->size())); });
    s.AddProperty(
        QStringLiteral("Position"), QStringLiteral("Int64"),
        [](TfsMethodHelper& h) { return TfsVariant(qint64(stream(h).Device()->pos())); },
        [](TfsMethodHelper& h) {
            stream(h).Device()->seek(std::max<qint64>(0, h.GetVParam(0).toInt()));
            return TfsVariant();
        });

    TfsClassVariable& m = u.AddClass(QStringLiteral("TMemoryStream"), QStringLiteral("TStream"));
    m.AddConstructor(QStringLiteral("constructor Create"), [](TfsMethodHelper& h) {
        auto* obj = new TfsStream;
        return TfsVariant::Object(h.Script->AddObject(obj, h.Class, [](void* p) { delete static_cast<TfsStream*>(p); }));
    });
    m.AddMethod(QStringLiteral("procedure Clear"), [](TfsMethodHelper& h) {
        stream(h).Clear();
        return TfsVariant();
    });
    m.AddMethod(QStringLiteral("procedure SaveToFile(const FileName: string)"), [](TfsMethodHelper& h) {
        QSaveFile f(h.GetVParam(0).toString());
        if (!f.open(QIODevice::WriteOnly))
            throw EfsScriptError(_(QStringLiteral("Soubor '%1' nelze vytvořit: %2")).arg(f.fileName(), f.errorString()), 0, 0);
        // Saves the whole content, regardless of the current position.
        writeAll(&f, stream(h).Bytes());
        if (!f.commit())
            throw EfsScriptError(_(QStringLiteral("Soubor '%1' nelze uložit: %2")).arg(f.fileName(), f.errorString()), 0, 0);
        return TfsVariant();
    });
    m.AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: string)"), [](TfsMethodHelper& h) {
        QFile f(h.GetVParam(0).toString());
        if (!f.open(QIODevice::ReadOnly))
            throw EfsScriptError(_(QStringLiteral("Soubor '%1' nelze otevřít: %2")).arg(f.fileName(), f.errorString()), 0, 0);
        // The file is read before the stream is cleared, so a file that cannot be opened leaves
        // the old content alone.
        const QByteArray bytes = f.readAll();
        stream(h).Clear();
        writeAll(stream(h).Device(), bytes);
        // Writing left the position at the end; going back lets the script read from the first
        // byte.
        stream(h).Device()->seek(0);
        return TfsVariant();
    });

    TfsClassVariable& fstr = u.AddClass(QStringLiteral("TFileStream"), QStringLiteral("TStream"));
    fstr.AddConstructor(QStringLiteral("constructor Create(const FileName: string; Mode: Word)"), [](TfsMethodHelper& h) {
        auto file = std::make_unique<QFile>(h.GetVParam(0).toString());
        const qint64 mode = h.GetVParam(1).toInt();
        QIODevice::OpenMode om = QIODevice::ReadOnly;
        // Tested first, because the two lowest bits of fmCreate are 0 and would pass for
        // fmOpenRead. Bits outside these two masks have no effect.
        if ((mode & 0xFF00) == 0xFF00)
            om = QIODevice::ReadWrite | QIODevice::Truncate;
        else if ((mode & 3) == 1)
            om = QIODevice::WriteOnly;
        else if ((mode & 3) == 2)
            om = QIODevice::ReadWrite;
        // Opening comes before the stream object is made, so on failure the file object is
        // released and the script receives no stream.
        if (!file->open(om))
            throw EfsScriptError(_(QStringLiteral("Soubor '%1' nelze otevřít: %2")).arg(file->fileName(), file->errorString()),
                                 0, 0);
        auto* obj = new TfsStream(std::move(file));
        return TfsVariant::Object(h.Script->AddObject(obj, h.Class, [](void* p) { delete static_cast<TfsStream*>(p); }));
    });
}

// Pictures the program lends (the company logo): their size, read only.
void registerPicture(TfsScript& u)
{
    // No constructor is registered here, and both properties have only a read function.
    TfsClassVariable& p = u.AddClass(QStringLiteral("TPicture"), QStringLiteral("TPersistent"));
    p.AddProperty(QStringLiteral("Width"), QStringLiteral("Integer"),
                  [](TfsMethodHelper& h) { return TfsVariant(qint64(h.InstanceAs<TPicture>()->width())); });
    p.AddProperty(QStringLiteral("Height"), QStringLiteral("Integer"),
                  [](TfsMethodHelper& h) { return TfsVariant(qint64(h.InstanceAs<TPicture>()->height())); });
}

} // namespace

void registerClassLibrary(TfsScript& u)
{
    // The root has no parent. The classes below name theirs, so the order follows the inheritance.
    u.AddClass(QStringLiteral("TObject"), QString());
    u.AddClass(QStringLiteral("TPersistent"), QStringLiteral("TObject"));
    // Owners of forms and components: the class names that signatures use.
    u.AddClass(QStringLiteral("TComponent"), QStringLiteral("TPersistent"));
    // These three are registered without members here; fsRegisterFormClasses publishes the
    // members.
    u.AddClass(QStringLiteral("TControl"), QStringLiteral("TComponent"));
    u.AddClass(QStringLiteral("TWinControl"), QStringLiteral("TControl"));
    u.AddClass(QStringLiteral("TCustomForm"), QStringLiteral("TWinControl"));
    registerStrings(u);
    registerStreams(u);
    registerConfigurationContainer(u);
    registerIniFile(u);
    registerPicture(u);
}

} // namespace fs
