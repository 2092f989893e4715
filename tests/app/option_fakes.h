#pragma once
// Options and pen values answered from maps, for tests of the frame step.

#include <map>
#include <string>

namespace app_testing {

// Fills the option readers (float, int and bool by member name) and the pen
// value reader and writer of app::input_hooks from the two maps, which must
// outlive the installed slots. A name missing from its map is not answered.
void InstallOptionFakes(std::map<std::string, float>* options, std::map<std::string, float>* pen);

}  // namespace app_testing
