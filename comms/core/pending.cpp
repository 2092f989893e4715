// Services of the core library that are declared but not built yet: each
// gives the answer its callers take while the service is absent.
#include "comms/core/winmain.h"

namespace comms {

// Will tell whether the window layer's drawing is suspended.
bool IsDrawingSuspended() { return false; }

}  // namespace comms
