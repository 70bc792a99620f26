#pragma once

#include "drivers/common/DriverContract.h"

#include <QString>

// A host's view of one driver library: loaded with dlopen, every export of
// the contract mapped by name, refused unless its interface version is 8.
class DriverHarness {
public:
    DriverHarness() = default;
    ~DriverHarness();
    DriverHarness(const DriverHarness&) = delete;
    DriverHarness& operator=(const DriverHarness&) = delete;

    // False with error() set when the file cannot be loaded, a name is
    // missing or the version is not 8.
    bool load(const QString& path);
    void unload();
    bool isLoaded() const { return m_library != nullptr; }
    const QString& error() const { return m_error; }

#define REFEKTA_DRIVER_POINTER(name, result, args) result(*name) args = nullptr;
    REFEKTA_DRIVER_EXPORTS(REFEKTA_DRIVER_POINTER)
#undef REFEKTA_DRIVER_POINTER

    // Conveniences over the raw functions.
    int registerTerminal_(const QString& terminalID, int kind, int generateDaysAhead, const QString& parameters,
                          QString* errMsg = nullptr);
    QString lastError(int handle);
    QString defaultParams();

    static QString fromBuffer(const char16_t* buffer);

    // Every name of the contract.
    static QStringList exportNames();
    // The dynamic symbols a library file defines, sorted (nm -D --defined-only);
    // empty when nm fails.
    static QStringList definedSymbols(const QString& path);

private:
    void* m_library = nullptr;
    QString m_error;
};
