// The driver library Skalda_R: the contract's exports over the Skalda driver class.
#include "drivers/common/DriverAPI.h"
#include "drivers/skalda/SkaldaTerminalAPI.h"

namespace {
[[maybe_unused]] const bool installed = DriverAPIInstall(TerminalAPIClassOf<TSkaldaTerminalAPI>());
}
