/*
 * Loads a driver library, fills one function pointer per contract export and offers QString
 * wrappers around calls that return text. load() must succeed before the pointers or the wrappers
 * built on them are used; unload() sets the pointers back to null. The contract's macro list
 * drives the mapping, the clearing and the list of names, so the three stay in step.
 */
#include "drivers/common/harness/DriverHarness.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <dlfcn.h>

#include <vector>

DriverHarness::~DriverHarness()
{
    unload();
}

bool DriverHarness::load(const QString& path)
{
    unload();
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps the equal export names of several drivers apart.
    m_library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        m_error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    // Names are gathered over the whole contract, so the error lists all that are missing.
    QStringList missing;
#define REFEKTA_DRIVER_MAP(name, result, args)                                         \
    name = reinterpret_cast<result(*) args>(dlsym(m_library, #name));                 \
    if (!name)                                                                          \
        missing << QStringLiteral(#name);
    REFEKTA_DRIVER_EXPORTS(REFEKTA_DRIVER_MAP)
#undef REFEKTA_DRIVER_MAP
    if (!missing.isEmpty()) {
        m_error = QStringLiteral("missing exports: ") + missing.join(QStringLiteral(", "));
        unload();
        return false;
    }
    if (terminalInterfaceVersion() != DriverABI::InterfaceVersion) {
        // The message is built before unload(), which nulls the very pointer it calls.
        m_error = QStringLiteral("interface version %1").arg(terminalInterfaceVersion());
        unload();
        return false;
    }
    return true;
}

void DriverHarness::unload()
{
    if (m_library)
        dlclose(m_library);
    m_library = nullptr;
#define REFEKTA_DRIVER_CLEAR(name, result, args) name = nullptr;
    REFEKTA_DRIVER_EXPORTS(REFEKTA_DRIVER_CLEAR)
#undef REFEKTA_DRIVER_CLEAR
}

QString DriverHarness::fromBuffer(const char16_t* buffer)
{
    return QString::fromUtf16(buffer);
}

int DriverHarness::registerTerminal_(const QString& terminalID, int kind, int generateDaysAhead,
                                     const QString& parameters, QString* errMsg)
{
    // The extra unit stays zero when the driver fills the whole capacity, so fromBuffer() finds an
    // end.
    std::vector<char16_t> message(DriverABI::MessageCapacity + 1, u'\0');
    const int handle = registerTerminal(reinterpret_cast<const char16_t*>(terminalID.utf16()), kind,
                                        generateDaysAhead, reinterpret_cast<const char16_t*>(parameters.utf16()),
                                        message.data());
    if (errMsg)
        *errMsg = fromBuffer(message.data());
    return handle;
}

QString DriverHarness::lastError(int handle)
{
    std::vector<char16_t> message(DriverABI::MessageCapacity + 1, u'\0');
    getLastErrorMsg(handle, message.data());
    return fromBuffer(message.data());
}

QString DriverHarness::defaultParams()
{
    std::vector<char16_t> params(DriverABI::ParamsCapacity + 1, u'\0');
    getDeafutParams(params.data());
    return fromBuffer(params.data());
}

QStringList DriverHarness::exportNames()
{
    QStringList names;
#define REFEKTA_DRIVER_NAME(name, result, args) names << QStringLiteral(#name);
    REFEKTA_DRIVER_EXPORTS(REFEKTA_DRIVER_NAME)
#undef REFEKTA_DRIVER_NAME
    return names;
}

QStringList DriverHarness::definedSymbols(const QString& path)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), path});
    // nm gets ten seconds; a time-out counts as a failure.
    if (!nm.waitForFinished(10000) || nm.exitCode() != 0)
        return {};
    QStringList names;
    // The name is the last column: "0000000000001139 T menuSupported" gives menuSupported.
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << line.split(' ', Qt::SkipEmptyParts).last();
    names.sort();
    return names;
}
