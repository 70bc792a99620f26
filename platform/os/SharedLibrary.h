#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// A shared library loaded by name from one folder: the name "Zelt_R" is the
// file "<folder>/libZelt_R.so". Names holding a path separator or "..", or
// empty names, are refused, so that a name read from data cannot load a file
// from anywhere else. Loading and unloading take one process-wide lock.
class TSharedLibrary {
public:
    ~TSharedLibrary();
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // Null with the reason in *error when the name is refused or the library
    // does not load.
    static std::unique_ptr<TSharedLibrary> load(const QString& folder, const QString& name, QString* error = nullptr);

    // Address of an exported symbol; null when absent.
    void* resolve(const char* symbol) const;
    const QString& name() const { return m_name; }
    const QString& fileName() const { return m_fileName; }

    static bool isValidName(const QString& name);
    static QString fileNameFor(const QString& folder, const QString& name);
    // Names of the libraries in a folder, "lib" and ".so" stripped, sorted.
    static QStringList list(const QString& folder);
    // Held around every load and unload.
    static std::recursive_mutex& loaderMutex();

private:
    TSharedLibrary(void* handle, QString name, QString fileName);

    void* m_handle;
    QString m_name;
    QString m_fileName;
};
