// The watches the frame step runs after the dock check.
#include "app/startup/app_main.h"
#include "io/exchange/external_editor.h"

namespace app {

void AfterDockCheck() {
    RoomChangeWatch();
    io::WatchExternalEditors();
}

}  // namespace app
