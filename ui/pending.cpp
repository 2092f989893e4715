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
#include "ui/commands/panel_callbacks.h"
#include "ui/menus/room_commands.h"
#include "ui/options/presets.h"

namespace ui {

// Will build the item-library dock panels and read the dock layout's names.
BaseWidget* CreateModelsPanel(int, bool) { return nullptr; }
bool DockLayoutHas(const char*) { return false; }



// Will answer the upload endpoint of the settings (slot `uploadEndpoint`).
const char* UploadEndpoint() { return ""; }
// Will show the picture with the upload region for editing in the modal
// dialog with the upload parameters; false on cancel (slot `pickRegion`).
bool PickRegion(const char*, float, float) { return false; }

// Will load "Textures/sky_object.obj" through the mesh codecs and make its
// render mesh; until then the sky box background shows the gradient.
bool EnsureSkyObject(bool) { return false; }

// Will run the navigation devices and the camera moves (the slot processNavigation).
void ProcessNavy() {}


// Will hand the cursor kind to the cursor widget.
void SetCursorKind(int) {}
// Will answer the lock toggles beside the depth and radius sliders.
bool DepthLinkOn() { return false; }
bool RadiusLockOn() { return false; }
// Will give the named point waiting to be placed.
bool PendingNamedPoint(const char**, uint32_t*) { return false; }
// Will make the colour-adjustment controls reload the picture's values.
void ReloadPictureAdjustments() {}
// Will mark the tool's widgets on the top bar for the dead-widget sweep.
void MarkTopBarToolWidgets() {}
// Will refresh the pen preview panel.
void RefreshPenPreview() {}
// Will open a popup command menu.
void OpenPopupMenu(const PopupMenuItem*, int, float, float) {}
// Will give the quick-access panel's page byte, the active tool's page and
// scroll a list to its top.
bool QuickAccessPanelPage(int*) { return false; }
int ActiveToolPage() { return 0; }
void ResetScrollPosition(BaseWidget*) {}
// Will select and show the presets of a name.
void ShowPresetsOf(const char*) {}
// Will add the pen panel's sections.
void AddStrokeOptionsPanel(bool, bool) {}
void AddChannelToggle(int) {}
void BuildPenOptionsBar(bool) {}
void AddPenOpacitySection() {}
void AddPenSpecularSection() {}
void AddPanelSection(const char*) {}
// Will give the pen panel's widgets, the viewport width and the used width.
bool PenPanelItems(paint::PenPanelItem*, int, int*, float*, float*) { return false; }
// Will move and size the pen panel's widgets.
void ApplyPenPanelItems(const paint::PenPanelItem*, int) {}
// Will store the pen panel's positions for the layout of room 0.
void StoreRoomPenPanelLayout() {}
// Will refresh the curve widget of a pressure curve.
void RefreshPressureCurve(int) {}
// Will map a 2D texture view point to texture coordinates (the slot screenToUV).
void ScreenToUV(float&, float&) {}
void UVToScreen(float&, float&) {}


// Will read the file through the preferences form.
bool LoadOptionsForm(const char* path) {
    const int mask = OptionsSectionMask();
    SetOptionsSectionMask(-1);
    const bool read = Options().LoadXmlFile(path);
    SetOptionsSectionMask(mask);
    return read;
}
// Will add the menu of the bar, with its title.
void AddPressureByColourMenu() {}
// Will write the tangent-space normal map of the middle subdivision level.
bool ExportMidPolyTangentMapCommand() { return false; }
// Will run the menu commands of panels and dialogs not built yet.
bool ShowPaletteCommand() { return false; }
bool StartPick(int) { return false; }
bool MigrateUserData() { return false; }
// Will run the navigation drags and commands of the navigation bar.
bool NavigationButton(int) { return false; }
const char* NavigationLabelText(int) { return ""; }
// Will move the camera to a standard view or a camera preset.
void SetStandardView(int) {}
void CameraPresetCommand(int) {}
// Will set the rotation centre mode.
void SetRotationCentreMode(int) {}
// Will show the navigation settings and load navigation schemes.
void ShowNavigationSettings() {}
void LoadNavigationScheme(const char*) {}
// Will run the background commands.
void BackgroundCommand(int) {}
// Will open the colour wheel or the quick-access panel.
void ShowQuickMenuCommand() {}
// Will empty the event list of the navigation bindings.
void ClearNavigationEvents() {}
// Will build extension packages.
bool BuildExtensionPackage() { return false; }
// Will run the imports and the store export of the File menu owned elsewhere.
// Will make a dropped file a layer, a material or the background.
bool CreateMaterialFromDroppedFile(int) { return false; }
bool SetDroppedImageAsBackground() { return false; }
// Will give the path the file-open dispatcher is opening.
const char* FileToOpen() { return ""; }

// Will map a pointer position of the 2D texture view into texture space.
bool TextureViewToUV(float, float, const float*, float*, float*) { return false; }
// Will put the pick kept with the current pen mode in place of the pick.
void ApplyPenModePick(scene::SurfacePick&) {}
// Will send a key press to the hot-key routing target.
bool SendKeyToHotKeyTarget(int) { return false; }

// Will give the navigation events and the action in progress.
int NavActionIndex() { return -1; }
int NavEventCount() { return 0; }
int NavEventKind(int) { return -1; }
// Will give the pick record saved when the pen-parameter tweak began.
bool TweakStartPick(scene::SurfacePick&) { return false; }
// Will tell whether a camera transition runs or ended within 500 ms.
bool CameraTransitionRecent() { return false; }
// Will load and poll the navigation-device plug-ins.
void LoadNavPlugins() {}
void PollNavPlugins() {}
// Will draw the navigation icons with the "hud" shader.
void DrawHudImage(const char*, float, float, float, float, float, float, float, float, uint32_t) {}
void DrawHudText(const char*, float, float, float, uint32_t) {}
void FlushHud() {}

// Will answer whether the application claims the left-button-ups (slot
// `claimsLeftButtonUps`).
bool ClaimsLeftButtonUps() { return false; }

// Will draw the pen and strip cards of the item library; until then only the
// tools' own previews.
void DrawSpecialHint(int x, int y, const char* text) {
    if (!text || std::strncmp(text, "@@@PEN", 6) == 0 || std::strncmp(text, "@@@STR", 6) == 0) return;
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::BasicTool* tool = paint::ToolAt(i); tool && tool->DrawItemPreview(text, float(x), float(y))) return;
}

// Will build the row of navigation handles.
void BuildNaviButtons(BaseWidget*, float, float, float, paint::NavyAcceptor*, const char*, const char*, const char*,
                      bool) {}
// Will rescale the merge settings to the scene scale.
void RescaleMergeSettings() {}

// Will bring a picture in line with the colour-adjustment controls.
void SyncPictureAdjustments(paint::PatternImage&) {}

}  // namespace ui
