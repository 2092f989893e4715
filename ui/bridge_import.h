#pragma once
// The reader of the bridge's "import.txt": other applications hand over a
// model and its export options through the exchange folders.

#include <string>

namespace ui {

// The path the application that handed over the current model waits on for
// the result; empty when the model did not come through the bridge.
extern std::string BridgeResultPath;

}  // namespace ui
