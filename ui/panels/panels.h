#pragma once
// What the scene, the options, the frame step and the input queries ask of
// the rooms, the panels, the 2D texture view, the colour picker, the widget
// kit's view state and the hot-key routing.

#include <cstdint>

#include "comms/core/math.h"

class BaseClass;

namespace comms {
class cWidget;
}

namespace paint {
struct PenPanelItem;
class NavyAcceptor;
}

namespace scene {
struct SurfacePick;
}

namespace ui {

class BaseWidget;
class FrameWidget;

// The vertical scroller width of the panels: -3 for the thin scrollers of the
// theme that hides them, else 16.
extern int PanelScrollerWidth;

// The colour picker's record (ui/commands/color_picker.h).
struct ColorPickerState;
// Fills container with the colour picker widgets for state; ownFrame is set
// for the dock panel (ui/panels/color_picker_panel.cpp). False without a
// container or state.
bool BuildColorPickerPanel(BaseWidget* container, ColorPickerState* state, bool ownFrame);
// Creates the "Picker" dock panel with the dock picker when it does not
// exist.
void OpenColorPickerDock();
// The "Picker" dock panel, null while it does not exist.
BaseWidget* ColorPickerDockPanel();
// Sets slot `code` (0..3) of the dock picker to a colour 0..1 in the pen
// colours' order (blue, green, red).
void SetColorPickerSwatch(int code, float b, float g, float r);

// Adds the row of navigation handles at (x, y) (square buttons of size):
// rotate, move and scale for each hint given, and reset when asked; their
// drags drive target (ui/options/navigation.h), the fourth centres it.
void BuildNaviButtons(BaseWidget* container, float x, float y, float size, paint::NavyAcceptor* target,
                      const char* rotateHint, const char* moveHint, const char* scaleHint, bool reset);

// Stores the current dock page (Part of the layout presets); nothing before
// the interface exists (ui/options/dock_layout.cpp).
void SaveDockPage();
// Restores the current dock page (the room's layout).
void LoadDockPage();
// Writes the current dock arrangement to a one-page layout file, and applies
// one read from such a file to the current page; false when nothing was
// written or applied (no path, no dock space, a file that does not read).
bool SaveDocksLayoutFile(const char* path);
bool LoadDocksLayoutFile(const char* path);
// The dock panel factory of the panel builders: the panel (a FrameWidget
// named `name`) in the dock of its group, or floating (ui/panels/panel_builders.cpp).
FrameWidget* CreatePanel(const char* name, const char* group, const char* captionKey, float x, float y, float width,
                         float height, bool limits, int minWidth, int maxWidth, int minHeight, int maxHeight,
                         bool relative, bool floating, bool dockable);
// The one-value floating slider frame name + "_FW" (260 x 22, hidden, in the
// main panel root) over a float with its minimum, maximum and display factor
// (ui/panels/panel_builders.cpp).
FrameWidget* AddFloatingSlider(const char* name, float* value, float minimum, float maximum, float factor);
// Offers the file dropped on the interface root to the open handlers
// (Input().DroppedFile; ui/menus/drop_choices.cpp).
bool ChooseDroppedFileAction();

// The current room is the Tweak room (its room key "Sculpt").
bool InTweakRoom();
// Maps a pointer position of the 2D texture view (view pixels, y from the
// bottom) to texture space through the view's pan and zoom; false when the
// view is not shown (the caller then takes the view rectangle as the unit
// square).
bool TextureViewToUV(float x, float y, const float view[4], float* u, float* v);
// The 2D texture view's rectangle in the frame of the cursor pick (x, y of its
// lower-left corner, width, height), all zero while the texture editor is off
// screen; false (out untouched) when the program has no texture editor.
bool TextureViewPickRect(float out[4]);
// The render target the 2D texture view shows, the one its pick works on;
// `fallback` when the program has no texture editor.
int TextureViewShownSet(int fallback);
// The 2D texture view's options: keep the last face while the pointer is over
// no face (no switch sets it yet), and report pick positions in texels (on
// while a press in the view paints or places a curve point,
// paint/tools/texture_view_input.cpp). Both off at start.
extern bool TextureViewKeepsLastFace;
extern bool TextureViewReportsTexels;
// The current room number (ui/menus/main_interface.cpp).
int CurrentRoom();
// The frame's pen adjustment: the held step button and the waiting wheel
// delta (ui/commands/pen_modes.cpp).
void HeldKeyPenAdjust();
// The lock toggles beside the pen depth and pen radius sliders (off at start).
bool DepthLinkOn();
bool RadiusLockOn();
// Hides and removes a widget of the interface by name (ui/kit/docking.cpp).
void HideAndRemoveWidget(const char* name);
// Shows or hides the "CONDITIONS" widget when it exists.
void ShowConditions(bool visible);
// The 2D texture view drew the overlay in this frame; clearing that flag
// (ui/panels/texture_editor.cpp).
bool TextureViewDrewOverlay();
void ClearTextureViewOverlay();
// The 2D texture view is the active paint receiver: stroke and overlay points
// are view pixels already, not world points: the pointer is in the view.
bool TextureViewIsPaintReceiver();
// The colour-adjustment controls take the current picture's six values
// again at their next synchronisation (ui/panels/material_options.cpp).
void ReloadPictureAdjustments();
// Shows or hides the "GridNavy" widget, building it when it is to show.
void ShowGridNavy(bool visible);

// ---- what the tool framework asks of the rooms, the top bar and the panels

// Switches the application's room (the slot switchToRoom); a number that is
// no listed room is logged and ignored (ui/menus/room_commands.cpp).
void SwitchRoom(int room);
// Marks the tool's widgets on the top bar for the dead-widget sweep, from the
// first child that is not a plain text item on.
void MarkTopBarToolWidgets();
// Clears the selected menu entry and rebuilds the top menu bar.
void RebuildTopMenu();
// Rebuilds the File menu, which lists the recent files (ui/menus/file_menu.cpp).
void BuildFileMenu();
// The path of the file being opened by name: the file dropped on the
// window whose choices are being served (ui/menus/drop_choices.cpp); empty
// when none.
const char* FileToOpen();
// The options panel and the pen panel; null while they do not exist (the
// interface build makes them, ui/menus/main_interface.cpp).
extern BaseWidget* OptionsPanel;
extern BaseWidget* PenPanel;
// Clears a panel (its children go to the dead-widget sweep).
void ClearPanel(BaseWidget* panel);
// Refreshes the pen preview panel when it exists (ui/panels/library_panels.cpp).
void RefreshPenPreview();
// Asks the presets list to rebuild at its next draw, for the current preset
// section (ui/panels/presets_panel.cpp); the name is not used.
void ShowPresetsOf(const char* name);
// Shows the standard pen sections in the pen panel: the stroke options, the
// three channel switches, the pen options bar, opacity and specular.
void ShowStandardPenSections();
// The pen panel's builders (ui/panels/pen_options_bar.cpp); nothing is added
// while there is no pen panel.
// Stroke smoothing, inverted action and the radius group; with withShape
// also focal shift and falloff.
void AddStrokeOptionsPanel(bool withStroke, bool withShape);
// The switch of paint channel 0 (depth), 1 (colour) or 2 (specular).
void AddChannelToggle(int channel);
// The depth group (its lock and slider only withDepth) and the smoothing
// group.
void BuildPenOptionsBar(bool withDepth);
// The opacity ("PEN_MASK") and specular ("PEN_SPEC") sections.
void AddPenOpacitySection();
void AddPenSpecularSection();
// A captioned section, and a slider of the given width bound to a value.
void AddPanelSection(const char* captionKey);
void AddPanelSlider(const char* captionKey, const char* hintKey, int width, float minimum, float maximum,
                    float* value);
// The pen panel's widgets in order (at most capacity written into out, their
// number into count), the viewport width and the width the panel already
// uses; false when there is no pen panel.
bool PenPanelItems(paint::PenPanelItem* out, int capacity, int* count, float* viewportWidth, float* usedWidth);
// Moves and sizes the pen panel's widgets as laid out.
void ApplyPenPanelItems(const paint::PenPanelItem* items, int count);
// Stores the pen panel's positions for the layout of room 0.
void StoreRoomPenPanelLayout();
// Enables or disables part 0, 1, 3, 4 or 5 of the pen panel.
void SetPenPanelPart(int part, bool enabled);
// The quick-access panel's page byte; false while the panel does not exist
// (ui/menus/quick_menu.cpp).
bool QuickAccessPanelPage(int* pageByte);
// The active tool's page number in the panel builders' numbering; 0 without
// an active tool.
int ActiveToolPage();
// Scrolls a list back to its top.
void ResetScrollPosition(BaseWidget* list);
// The pen bar's live radius-variation switch ("ALLOW_RADIUS_VAR"): the pen
// pressure may change the radius. Off at start; the pen bar's toggle
// (ui/panels/pen_options_bar.cpp) and the pen modes flip it.
extern bool AllowRadiusVariation;
// Refreshes the curve widget of pressure curve i (0 radius .. 4 smoothing)
// from the pen (ui/commands/pen_curve_editor.cpp).
void RefreshPressureCurve(int curve);
// Shows the members of an object as the class panel of the room's tool
// parameters dock panel ("TOOL_PARAM" + room), its tab captioned by the
// key; the panel given by the caller is not used (ui/panels/tool_params_panel.cpp).
// False when nothing was built.
bool BuildToolParamsPanel(BaseWidget* panel, const char* captionKey, BaseClass* object);
// The rows widget of the room's tool parameters panel, which holds the rows
// of the last BuildToolParamsPanel; null while there is none.
BaseWidget* ToolParamsContent();
// A tool (or mode) without parameters to show: the room's tool parameters
// panel, when it floats, is hidden rather than left empty; a docked one
// stays in its dock.
void HideFloatingToolParamsPanel();
// Creates a floating panel window named `name` with the header text of
// headerKey under the root widget, at (x, y) and of the given size, resizable
// within the bounds when asked; null when it cannot be made
// (ui/panels/panel_builders.cpp).
BaseWidget* CreatePanelWindow(const char* name, const char* headerKey, float x, float y, float width, float height,
                              bool resizable, int minWidth, int maxWidth, int minHeight, int maxHeight,
                              bool flagA = false, bool flagB = false, bool flagC = false);

// ---- the View menu's switches that the tools read: "ShowVoxelsInPaintRoom"
// (off at start), the orthographic view "VIEW_ORTHO" (off), the display
// choice (0; no menu item sets it yet).
extern bool ShowVoxelsInPaintRoom;

// An icon toggle of the pen panel bound to a flag, with its hint and icon
// style, on the tool bar; nothing is added while there is none.
void AddPanelToggle(bool* flag, const char* hintKey, int style);

// The object and material pickers of the freeze and hide commands, captioned
// with the asking command's key: the chosen sub-object (or -2 - i for the
// surface-mode volume i of the volume list) or material; -1 when cancelled
// or when there is nothing to choose. A single candidate is taken without
// a question.
int PickObjectDialog(const char* caption);
int PickMaterialDialog(const char* caption);
extern bool OrthographicView;
// The View menu's "VIEW_TEXTURE_FILTERING", "VIEW_DISP" and "VIEW_LOWPOLY"
// (all off at start).
extern bool ViewTextureFiltering;
extern bool ViewDisplacement;
extern bool ViewLowPoly;

// ---- the 2D texture view under the stroke engine

// A point of the 2D texture view (view pixels) to texture coordinates, in
// place (the slot screenToUV); while the view is not shown the point stays,
// taken as texture coordinates already.
void ScreenToUV(float& u, float& v);
// Texture coordinates to a point of the 2D texture view, in place (the
// inverse of ScreenToUV); while the view is not shown the point stays.
void UVToScreen(float& u, float& v);
// The same in texels of the shown texture: ScreenToUV times its size, and a
// texel position divided by it, then UVToScreen.
void ScreenToTexel(float& x, float& y);
void TexelToScreen(float& x, float& y);
// Whether the pen is over the 2D texture view, into over; false while the view
// is not on screen (the stroke engine then takes its pick's texture-hit flag).
bool PenOverTextureView(bool* over);
// Draws a polyline of texel-coordinate points over the 2D texture view
// (width 3, ARGB colour, depth test off) and flushes the batches; nothing
// while the view is not on screen.
void DrawTexturePolyline(const comms::cVec3* points, int count, uint32_t argb);

// One entry of a popup command menu: caption and hint keys (empty caption: a
// separator); a check entry shows and flips *check before its command runs.
struct PopupMenuItem {
    const char* captionKey = "";
    const char* hintKey = "";
    void (*command)() = nullptr;
    bool* check = nullptr;
};
// Opens a popup menu of the entries at (x, y), kept on screen: a menu child
// of the current widget (the main window without one). An entry runs its
// command when pressed; a check entry flips *check first.
void OpenPopupMenu(const PopupMenuItem* items, int count, float x, float y);

// The usage pop-up of paint channel ch (0 depth, 1 colour, 3 specular) under
// its pen bar switch: the per-frame callback of the transparent frame `owner`
// over the switch icon, which makes the pop-up once as its child and shows it
// while the pointer rests on the owner; shader is the screen shader of its
// texture button. False (ui/panels/channel_panels.cpp).
bool BuildChannelPopup(int channel, BaseWidget* owner, int shader);

// Draws the picture a hint text beginning with "@@@" asks for, its top-left
// at (x, y): the card of a pen ("@@@PEN" + index) or of a strip ("@@@STR" +
// index); other texts are offered to the tools in registry order
// (ui/panels/hint_cards.cpp).
void DrawSpecialHint(int x, int y, const char* text);

}  // namespace ui
