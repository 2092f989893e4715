// The reader of the bridge's "import.txt".
#include "ui/bridge_import.h"

namespace ui {

std::string BridgeResultPath;

}  // namespace ui
