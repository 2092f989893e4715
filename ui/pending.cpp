// Services of the interface folder that are declared but not built yet: each
// gives the answer its callers take while the service is absent.
#include <cstdio>
#include <cstring>

#include "comms/core/log.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/pen_interface.h"
#include "ui/menus/room_commands.h"
#include "ui/options/app_options.h"
#include "ui/commands/background.h"
#include "ui/commands/commands.h"
#include "ui/commands/file_commands.h"
#include "ui/commands/map_commands.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/interface.h"
#include "ui/commands/import_dialogs.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/navigation.h"
#include "ui/menus/panels.h"
#include "ui/menus/panel_builders.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/menus/room_commands.h"
#include "ui/menus/tools_panel.h"
#include "ui/options/presets.h"

namespace ui {


// Will fill the "MASK" panel with the mask library's grid.



// Will answer the upload endpoint of the settings (slot `uploadEndpoint`).
const char* UploadEndpoint() { return ""; }
// Will show the picture with the upload region for editing in the modal
// dialog with the upload parameters; false on cancel (slot `pickRegion`).
bool PickRegion(const char*, float, float) { return false; }

// Will load "Textures/sky_object.obj" through the mesh codecs and make its
// render mesh; until then the sky box background shows the gradient.
bool EnsureSkyObject(bool) { return false; }



// Will hand the cursor kind to the cursor widget.
void SetCursorKind(int) {}
// Will give the named point waiting to be placed.
bool PendingNamedPoint(const char**, uint32_t*) { return false; }


// Will read the file through the preferences form.
bool LoadOptionsForm(const char* path) {
    const int mask = OptionsSectionMask();
    SetOptionsSectionMask(-1);
    const bool read = Options().LoadXmlFile(path);
    SetOptionsSectionMask(mask);
    return read;
}
// Will run the menu commands of panels and dialogs not built yet.
bool StartPick(int) { return false; }
// Will run the background commands.
void BackgroundCommand(int) {}
// Will run the imports and the store export of the File menu owned elsewhere.
// Will make a dropped file the background.
bool SetDroppedImageAsBackground() { return false; }
// Will give the path the file-open dispatcher is opening.
const char* FileToOpen() { return ""; }

// Will put the pick kept with the current pen mode in place of the pick.
void ApplyPenModePick(scene::SurfacePick&) {}
// Will send a key press to the hot-key routing target.
bool SendKeyToHotKeyTarget(int) { return false; }


// Will answer whether the application claims the left-button-ups (slot
// `claimsLeftButtonUps`).
bool ClaimsLeftButtonUps() { return false; }

// Will rescale the merge settings to the scene scale.
void RescaleMergeSettings() {}


}  // namespace ui
