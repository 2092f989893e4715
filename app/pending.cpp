// Services of the app folder that are declared but not built yet: each gives
// the answer its callers take while the service is absent.
#include "app/appmain.h"
#include "app/droptarget.h"

namespace app {

// Will run the other per-frame requests of the housekeeping.
void HousekeepingRequests() {}

}  // namespace app
