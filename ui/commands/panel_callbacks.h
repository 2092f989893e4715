#pragma once
// Callbacks that the panel builders attach to their widgets: icons and
// previews drawn into a widget every frame (event 15), clicks of toggles and
// list items, the small icon buttons of the option bars and the theme
// switches. The texture editor's preview and the paint preview pane are the
// two with more logic. Main thread only.

#include <cstdint>

#include "comms/core/math.h"

namespace paint {
class FillPreviewGrid;
}

namespace ui {

class BaseWidget;
class DrawTexRect;
class FrameWidget;

// ---- interface textures in their dark or light variant
int GetLocksTexture();
int GetNavigationTexture();

// ---- options
// Sets "NarrowLeftPanel", asks for an interface rebuild and saves every
// option file.
bool SetNarrowLeftPanel(bool on);

// ---- icon draw callbacks
// The icon cell of the drawing mode (stroke mode, shape mode); -1 for a pair
// without an icon.
int DrawModeIconCell(int mode, int subMode);
bool DrawModeIcon();
bool DrawLockIcon(bool* lock);
bool DrawValueToggle(bool* flag);
bool DrawCameraToggleIcon(bool* on);

// ---- list commands
// Renames preset index through a text box at the clicked widget; a hot key
// of the preset keeps working under the new name.
bool RenamePresetCommand(int index);
// Asks, then deletes material index (1 and above) and makes the last
// remaining one current.
bool DeleteMaterialCommand(int index);
// The preview of item index of a library: 0, 1, 2 the model-stamp
// libraries, -4 pens, -3 strips, -2 materials, others masks.
bool DrawLibraryItemIcon(int index, int code);
bool SelectMaskCommand(int index);
// "DELETE_MASK": deletes mask |index| of the masks library (its files too),
// after a confirmation unless the index is negative, and makes the mask at
// the clamped current index current. An index of no mask (0 is "none")
// changes nothing. True when a mask was deleted.
bool DeleteMaskCommand(int index);
bool ClearMaskCommand();
bool DrawMaterialListItem(int index, BaseWidget* widget);

// ---- the paint channels row (0 depth, 1 colour, 2 opacity, 3 specular)
// The switches are the pen's live channel switches (paint::GetPenChannels;
// ToggleChannel of ui/commands/widget_state.h flips one). A channel is
// "blank" while the current material does not use its picture (no material:
// blank).
// Lets the current material choose the channel's picture file ("MTLDIR")
// and switches the channel on.
bool SelectChannelTexture(int channel);
// Fills the picture with the channel's picture of the current material
// (loaded on first use; the shared snow texture when it does not load) over
// the whole texture rectangle, or, without a file, with cell 47 of the base
// icon sheet (4 x 16 cells); both through the smooth screen shader.
bool GetChannelPicture(int channel, DrawTexRect* picture);
// Sets the channel's blank flag, switches it on, saves the material library.
bool SetChannelBlank(int channel, bool blank);
// Switches the channel off and saves the material library.
bool DisableChannel(int channel);
// The widget is visible while the channel is off, blank, not blank.
bool ShowIfChannelDisabled(int channel, BaseWidget* widget);
bool ShowIfChannelBlank(int channel, BaseWidget* widget);
bool ShowIfChannelNotBlank(int channel, BaseWidget* widget);
// Clears the view press; handled.
bool ConsumeClick();
// Flips the orthographic view (the "VIEW_ORTHO" check); handled.
bool ToggleOrthoView();

// ---- the texture editor's view
struct TextureEditorView {
    float OriginX = 0, OriginY = 0;
    float Rect[4] = {0, 0, 0, 0};  // x, y, width, height
    int UVSet = 0;                 // render target shown
    int PreviewMode = 0;           // 0 colour, 1 normal map, 2 alpha, 3 all
    int PreviewBackground = -1;    // texture behind the preview (chess, black, white)
    bool Navigating = false;       // a press started a view navigation
    bool NavigationStarted = false;
    int PanLastX = 0, PanLastY = 0;  // the pointer at the last step of that pan
    // The view transform (ui/panels/texture_editor.h): texels per view pixel,
    // the texture point at the centre is (0.5 + PanU, 0.5 + PanV).
    float Zoom = 1, PanU = 0, PanV = 0;
    float TexWidth = 1, TexHeight = 1;  // the shown render target's size
    int Wireframe = 0;                  // 0 off, 1 and 2 the two corner tables
    bool DrewThisFrame = false;
};
TextureEditorView& TextureEditor();
// The pen's space in the texture editor: the pointer there, the two zoom
// factors and the editor's two axes.
struct TextureEditorCursorSpace {
    float Pointer[2] = {0, 0};
    float Zoom[2] = {1, 1};
    float AxisX[3] = {1, 0, 0};
    float AxisY[3] = {0, 1, 0};
};
// Whether the pointer is in the texture editor (then the 3D pen cursor is not
// drawn), the editor's cursor space, and an editor point mapped to the
// screen (ui/panels/texture_editor.cpp): the pointer relative to the editor's
// origin at the editor's zoom, the point moved by that origin.
bool TextureEditorActive();
TextureEditorCursorSpace TextureEditorCursor();
void TextureEditorToScreen(const float in[3], float out[2]);
bool DrawTexturePreview(bool isCurrent);
// A press on the view: a waiting point pick takes the model point under the
// pointer; else the active tool's stroke when it paints there, otherwise a
// pan of the view while the button is held (the middle button always pans).
bool TexturePreviewPress();
bool TexturePreviewPanPress();
// A right press on the view: cycles the spline point within reach, otherwise
// is left to the navigation as a press on the view.
bool TextureEditorRightDown();
bool TexturePreviewDrag();
bool StoreTexturePreviewRect();

// ---- small widgets of the panels and option bars
// Up to four square buttons from x, stepping by the height: one per non-null
// key (Navigation icons 1, 2, 3) and one for a non-null fourth (icon 0); a
// click sends 256, 257, 258 or 259 to target.
void AddIconButtonRow(BaseWidget* parent, float x, float width, float height, BaseWidget* target, const char* key1,
                      const char* key2, const char* key3, const char* fourth, uint32_t textColour = 0);
// Opens a picture for a texture slot; the texture goes into *out.
bool ChooseSlotTexture(int* out);
DrawTexRect* AddBarIcon26(int texture);
DrawTexRect* AddBarIcon(const char* hintKey, int cell, int texture, bool hover);

// ---- themes
bool ApplyThemePreset(int item);
bool ApplyClassicThemePreset(bool classic);

// ---- the paint preview pane
// The settings number of the pen the pane was recoloured for.
int PaintPreviewSettingsNumber();
// Recolours the samples: the current pen's paint value t at each sample's
// texel blends the sample's own colour toward the pen colour (grey t in
// greyscale mode).
void RecolourPreviewSamples(paint::FillPreviewGrid& grid, bool greyscale);
// The pane's link to the pointer (a line and a cross) while it is on.
extern bool PaintPreviewLinked;
extern bool PaintPreviewGreyscale;
bool DrawPaintPreviewPane();

}  // namespace ui
