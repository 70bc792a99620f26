#pragma once

#include "drivers/common/AbstractTerminalAPI.h"
#include "drivers/common/DriverContract.h"
#include "drivers/common/TerminalAPIList.h"

// The exported functions of a driver library. A driver library links this
// frame and installs its driver class once, from a static initialiser:
//
//     static const bool installed = DriverAPIInstall(TerminalAPIClassOf<TMyTerminalAPI>());
//
// Only the 50 names below leave the library (see DriverExports.map).

#define REFEKTA_DRIVER_DECLARE(name, result, args) extern "C" __attribute__((visibility("default"))) result name args;
REFEKTA_DRIVER_EXPORTS(REFEKTA_DRIVER_DECLARE)
#undef REFEKTA_DRIVER_DECLARE

// The one handle list of the loaded library.
TTerminalAPIList& DriverAPIList();
bool DriverAPIInstall(TAbstractTerminalAPIClass driverClass);

// Copies text into a caller buffer of `capacity` code units plus the NUL,
// cutting what does not fit. A null buffer takes nothing.
void CopyToBuffer(char16_t* buffer, int capacity, const QString& text);
QString FromWide(const char16_t* text);
