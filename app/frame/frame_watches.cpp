// The watches the frame step runs after the dock check.
#include "app/startup/appmain.h"
#include "io/exchange/external_editor.h"

namespace app {

void AfterDockCheck() {
    RoomChangeWatch();
    io::WatchExternalEditors();
}

}  // namespace app
