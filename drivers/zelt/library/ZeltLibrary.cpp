// The Zelt driver library: the contract's frame with the Zelt driver class.
#include "drivers/common/DriverAPI.h"
#include "drivers/zelt/ZeltTerminalAPI.h"

namespace {
[[maybe_unused]] const bool installed = DriverAPIInstall(TerminalAPIClassOf<TZeltTerminalAPI>());
}
