/*
 * Loads a gettext catalogue into a hash and uses it to translate single strings and the string
 * properties of whole QObject trees. One process-wide state behind a mutex holds the folder, the
 * language, the entries and the lists of ignored classes, ignored properties and handlers. Lookups
 * run under the lock, while tree walks run on a snapshot, so a registration made during a walk
 * counts from the next one. Choose the language and register the exceptions before walking an
 * object: the walk overwrites the source text that serves as the key.
 */
#include "Translation.h"

#include "OsInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaProperty>
#include <QMutex>
#include <QObject>
#include <QVariant>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Catalogue {
    QHash<QString, QString> entries;
};

struct TranslationState {
    // Not recursive: code that holds it must not call gettext or LocaleFolder, which lock it
    // again.
    QMutex mutex;
    QString folder;
    // No catalogue is loaded with this default, so until UseLanguage runs each lookup misses and
    // texts stay as they are.
    QString language = QStringLiteral("cs");
    Catalogue catalogue;
    QStringList ignoredClasses;
    QList<QPair<QString, QString>> ignoredProperties;
    // Searched in order of registration and the first match wins, so a descendant's handler has to
    // be registered before its ancestor's.
    QList<QPair<QString, TTranslationClassHandler>> handlers;
};

TranslationState& state()
{
    // Built on first use, so registrations made from static initialisers elsewhere find it ready.
    static TranslationState s;
    return s;
}

// The caller guarantees that offset + 4 lies within the data; nothing is checked here.
quint32 readWord(const QByteArray& data, qsizetype offset, bool swap)
{
    quint32 v;
    // Copied bytewise because the offset comes from the file and need not be aligned.
    std::memcpy(&v, data.constData() + offset, 4);
    if (swap)
        v = ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24);
    return v;
}

// Reads a .mo file; a damaged file gives an empty catalogue, never a crash.
Catalogue loadCatalogue(const QString& path)
{
    Catalogue cat;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return cat;
    const QByteArray data = f.readAll();
    // The header is seven 32-bit words, 28 bytes, so the reads at offsets 0 to 16 below stay
    // inside the data.
    if (data.size() < 28)
        return cat;
    bool swap = false;
    // Read unswapped: the magic number with its bytes reversed, 0xde120495 for 0x950412de, means
    // that the file has the other byte order and each later word must be swapped.
    const quint32 magic = readWord(data, 0, false);
    if (magic == 0xde120495u)
        swap = true;
    else if (magic != 0x950412deu)
        return cat;
    const quint32 count = readWord(data, 8, swap);
    const quint32 origTable = readWord(data, 12, swap);
    const quint32 transTable = readWord(data, 16, swap);
    const quint64 size = quint64(data.size());
    // A table entry takes 8 bytes, a length and an offset. The sums are 64-bit because a count of
    // 0x20000000 times 8 would wrap to 0 in 32 bits and pass.
    if (quint64(origTable) + quint64(count) * 8 > size || quint64(transTable) + quint64(count) * 8 > size)
        return cat;
    auto stringAt = [&](quint32 table, quint32 i, QByteArray& out) {
        const quint32 len = readWord(data, qsizetype(table) + qsizetype(i) * 8, swap);
        const quint32 off = readWord(data, qsizetype(table) + qsizetype(i) * 8 + 4, swap);
        // A string reaching past the end of the file costs only its own entry; the loop goes on
        // with the next.
        if (quint64(off) + len > size)
            return false;
        out = data.mid(off, len);
        return true;
    };
    for (quint32 i = 0; i < count; ++i) {
        QByteArray orig, trans;
        if (!stringAt(origTable, i, orig) || !stringAt(transTable, i, trans))
            continue;
        if (orig.isEmpty())
            continue; // the header entry
        // Plural entries keep the singular as key and the first form as text.
        const qsizetype nul = orig.indexOf('\0');
        // For example "file\0files" is stored under "file", the text that gettext is asked for.
        if (nul >= 0)
            orig.truncate(nul);
        const qsizetype tnul = trans.indexOf('\0');
        if (tnul >= 0)
            trans.truncate(tnul);
        // Entries without a translation are left out, so their lookup misses and the source text
        // stays.
        if (!trans.isEmpty())
            cat.entries.insert(QString::fromUtf8(orig), QString::fromUtf8(trans));
    }
    return cat;
}

bool classIgnored(const QObject* o, const TranslationState& s)
{
    for (const QString& c : s.ignoredClasses)
        if (ObjectInheritsName(o, c))
            return true;
    return false;
}

bool propertyIgnored(const QObject* o, const QString& property, const TranslationState& s)
{
    // Property names match in any letter case, class names only exactly.
    for (const auto& [cls, prop] : s.ignoredProperties)
        if (prop.compare(property, Qt::CaseInsensitive) == 0 && ObjectInheritsName(o, cls))
            return true;
    return false;
}

// Properties that are never user texts, whatever the catalogue holds.
bool technicalProperty(const char* name)
{
    static const char* const names[] = {"objectName", "styleSheet", "windowFilePath", "inputMask",
                                        "accessibleName", "accessibleDescription", "windowRole",
                                        "documentTitle", "html", "source", "locale", "Name"};
    for (const char* n : names)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

void translateProperties(QObject* o, TranslationState& s)
{
    const QMetaObject* mo = o->metaObject();
    // Counting from 0 takes in the properties inherited from base classes too.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isWritable() || !p.isReadable() || technicalProperty(p.name()))
            continue;
        const int type = p.metaType().id();
        if (type != QMetaType::QString && type != QMetaType::QStringList)
            continue;
        if (propertyIgnored(o, QString::fromLatin1(p.name()), s))
            continue;
        const QVariant v = p.read(o);
        if (type == QMetaType::QString) {
            const QString text = v.toString();
            // A missing key gives an empty string, so a miss needs no check of its own.
            const QString t = s.catalogue.entries.value(text);
            // An unchanged text is not written, which spares a needless call of the setter.
            if (!text.isEmpty() && !t.isEmpty() && t != text)
                p.write(o, t);
        } else {
            QStringList list = v.toStringList();
            bool changed = false;
            for (QString& item : list) {
                const QString t = s.catalogue.entries.value(item);
                if (!item.isEmpty() && !t.isEmpty()) {
                    item = t;
                    changed = true;
                }
            }
            if (changed)
                p.write(o, list);
        }
    }
    // Dynamic properties carry texts of our own controls (captions kept beside Qt's).
    for (const QByteArray& name : o->dynamicPropertyNames()) {
        const QVariant v = o->property(name.constData());
        if (v.typeId() != QMetaType::QString || propertyIgnored(o, QString::fromLatin1(name), s))
            continue;
        const QString t = s.catalogue.entries.value(v.toString());
        if (!t.isEmpty())
            o->setProperty(name.constData(), t);
    }
}

void translateObject(QObject* o, TranslationState& s)
{
    // Tested before the handlers, so ignoring a class beats a handler for it, and the return
    // leaves out its children as well.
    if (classIgnored(o, s))
        return;
    for (const auto& [cls, handler] : s.handlers) {
        if (ObjectInheritsName(o, cls)) {
            // The handler takes over the whole subtree: neither the properties nor the children
            // are walked here afterwards.
            handler(o);
            return;
        }
    }
    translateProperties(o, s);
    // A copy, so that a setter or handler adding children does not disturb the loop.
    const QObjectList children = o->children();
    for (QObject* child : children)
        translateObject(child, s);
}

} // namespace

void SetLocaleFolder(const QString& folder)
{
    QMutexLocker lock(&state().mutex);
    state().folder = folder;
}

QString LocaleFolder()
{
    QMutexLocker lock(&state().mutex);
    // A folder that was set wins; otherwise an installed copy uses the shipped files and any other
    // the program's own folder.
    if (!state().folder.isEmpty())
        return state().folder;
    if (OsIsInstalledCopy())
        return OsShippedFilesFolder() + QStringLiteral("/locale");
    return QCoreApplication::applicationDirPath() + QStringLiteral("/locale");
}

void UseLanguage(const QString& code)
{
    // Folder and file are read before locking: LocaleFolder takes the lock itself, and other
    // threads can go on translating meanwhile.
    const QString folder = LocaleFolder();
    Catalogue cat = loadCatalogue(folder + QLatin1Char('/') + code + QStringLiteral("/LC_MESSAGES/default.mo"));
    QMutexLocker lock(&state().mutex);
    // Set even when no catalogue could be loaded; the old entries are then replaced by none.
    state().language = code;
    state().catalogue = std::move(cat);
}

QString GetCurrentLanguage()
{
    QMutexLocker lock(&state().mutex);
    return state().language;
}

QString gettext(const QString& text)
{
    QMutexLocker lock(&state().mutex);
    const QString t = state().catalogue.entries.value(text);
    return t.isEmpty() ? text : t;
}

QString _(const QString& text)
{
    return gettext(text);
}

void TP_GlobalIgnoreClass(const QString& className)
{
    QMutexLocker lock(&state().mutex);
    if (!state().ignoredClasses.contains(className))
        state().ignoredClasses.append(className);
}

void TP_GlobalIgnoreClassProperty(const QString& className, const QString& propertyName)
{
    QMutexLocker lock(&state().mutex);
    const QPair<QString, QString> entry(className, propertyName);
    if (!state().ignoredProperties.contains(entry))
        state().ignoredProperties.append(entry);
}

void TP_GlobalHandleClass(const QString& className, TTranslationClassHandler handler)
{
    QMutexLocker lock(&state().mutex);
    state().handlers.append({className, std::move(handler)});
}

namespace {
// Handlers call gettext, which takes the lock itself: walks run on a copy.
std::unique_ptr<TranslationState> snapshot()
{
    TranslationState& s = state();
    QMutexLocker lock(&s.mutex);
    // Built field by field because the mutex cannot be copied. Folder and language keep their
    // defaults, as the walks do not read them.
    auto copy = std::make_unique<TranslationState>();
    copy->catalogue = s.catalogue;
    copy->ignoredClasses = s.ignoredClasses;
    copy->ignoredProperties = s.ignoredProperties;
    copy->handlers = s.handlers;
    return copy;
}
} // namespace

void TranslateComponent(QObject* root)
{
    // The temporary snapshot lives until the end of this statement, thus through the whole walk.
    if (root)
        translateObject(root, *snapshot());
}

// Handlers are not consulted here, so a handler may pass its own object without calling itself
// again.
void TranslateProperties(QObject* object)
{
    if (object) {
        auto s = snapshot();
        if (!classIgnored(object, *s))
            translateProperties(object, *s);
    }
}

bool ObjectInheritsName(const QObject* object, const QString& className)
{
    if (!object)
        return false;
    const QByteArray name = className.toLatin1();
    for (const QMetaObject* mo = object->metaObject(); mo; mo = mo->superClass()) {
        if (name == mo->className())
            return true;
        const int info = mo->indexOfClassInfo("ClassName");
        // indexOfClassInfo also finds inherited entries; the offset test accepts only one declared
        // at this level, and a base's entry is compared when the loop gets there. A result of -1
        // fails the test too.
        if (info >= mo->classInfoOffset() && name == mo->classInfo(info).value())
            return true;
    }
    return false;
}
