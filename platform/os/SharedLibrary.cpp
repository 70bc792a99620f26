/*
 * Loads libraries by a checked name and ties each handle to an object that closes it. Loading
 * checks the name, builds the path and opens the file under the process-wide lock; the destructor
 * takes the same lock.
 */
#include "SharedLibrary.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

TSharedLibrary::TSharedLibrary(void* handle, QString name, QString fileName)
    : m_handle(handle), m_name(std::move(name)), m_fileName(std::move(fileName))
{
}

TSharedLibrary::~TSharedLibrary()
{
    std::lock_guard lock(loaderMutex());
    ::dlclose(m_handle);
}

std::recursive_mutex& TSharedLibrary::loaderMutex()
{
    // Recursive, because a library's static initialisers run inside the load and may load another
    // library on the same thread.
    static std::recursive_mutex m;
    return m;
}

bool TSharedLibrary::isValidName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    return true;
}

QString TSharedLibrary::fileNameFor(const QString& folder, const QString& name)
{
    QString dir = folder;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir + QStringLiteral("/lib") + name + QStringLiteral(".so");
}

std::unique_ptr<TSharedLibrary> TSharedLibrary::load(const QString& folder, const QString& name, QString* error)
{
    if (!isValidName(name)) {
        if (error)
            *error = QStringLiteral("Neplatný název knihovny: \"%1\"").arg(name);
        return nullptr;
    }
    const QString file = fileNameFor(folder, name);
    std::lock_guard lock(loaderMutex());
    // Undefined functions are bound at once, so a missing one fails the load here and not a later
    // call; the library's symbols stay out of the lookup for others.
    void* handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            // Reading the message also clears it, so it is fetched once and kept.
            const char* why = ::dlerror();
            *error = why ? QString::fromLocal8Bit(why) : file;
        }
        return nullptr;
    }
    return std::unique_ptr<TSharedLibrary>(new TSharedLibrary(handle, name, file));
}

void* TSharedLibrary::resolve(const char* symbol) const
{
    // The address is good only while this object lives.
    return ::dlsym(m_handle, symbol);
}

QStringList TSharedLibrary::list(const QString& folder)
{
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("lib*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& f : files) {
        // Six characters are "lib" and ".so": "libZelt_R.so" has 12, so 6 are taken from position
        // 3. A bare "lib.so" gives an empty name, which is refused.
        const QString name = f.mid(3, f.size() - 6);
        if (isValidName(name))
            names << name;
    }
    return names;
}
