// Icon and preview draw callbacks, list commands, small option-bar widgets
// and theme switches of the panels.
#include "ui/commands/panel_callbacks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup/app_main.h"
#include "app/services/dialog_utils.h"
#include "app/input/input_boxes.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_cursor.h"
#include "paint/tools/colour_dependence.h"
#include "paint/fill/fill_preview.h"
#include "paint/pens/paint_modulation.h"
#include "paint/strokes/packed_colour.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_styles.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/draw/scene_draw.h"
#include "ui/options/app_options.h"
#include "ui/file_commands/command_files.h"
#include "ui/options/draw2d.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/icons.h"
#include "app/input/input_queries.h"
#include "ui/kit/input_routing.h"
#include "ui/options/navigation.h"
#include "ui/options/texture_view.h"
#include "ui/commands/item_previews.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/preset_commands.h"
#include "ui/options/presets.h"
#include "ui/commands/shared_commands.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/texture_files.h"
#include "ui/commands/widget_state.h"

namespace ui {

namespace {

// Draws the panels' icons, library cells, texture editor view, channel row and paint preview pane,
// and carries out their clicks. Many callbacks find their widget through GetCurrentWidget and
// rewrite its texture cell, corner colours or State on every paint, so the widgets hold no truth
// of their own. The texture callbacks share one TextureEditorView: drawing sets its origin, a
// press starts a pan, and the drag callback moves and ends it. The preview pane keeps a PaneState
// between paints, captures samples once the view has rested, and recolours them when the pen
// settings change.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (alpha & 0xFFu) << 24 | (colour & 0x00FFFFFFu); }

DrawTexRect* CurrentPicture() { return dynamic_cast<DrawTexRect*>(GetCurrentWidget()); }

// The theme is asked on each call and both textures are kept by the caller, so a theme switch
// shows at the next paint and going back needs no second pair of slots.
int ThemeTexture(OnceTexture& dark, OnceTexture& light, const char* darkName, const char* lightName) {
    return IsUiStateBit7Clear() ? dark.Get(darkName) : light.Get(lightName);
}

void SetAllCorners(DrawTexRect* picture, uint32_t colour) {
    for (uint32_t& c : picture->CornerColours) c = colour;
}

int SnowTexture() {
    static OnceTexture snow;
    return snow.Get("Textures\\snow.dds");
}

}  // namespace

int GetLocksTexture() {
    static OnceTexture dark, light;
    return ThemeTexture(dark, light, "Textures/dark/Locks.tga", "Textures/light/Locks.tga");
}

int GetNavigationTexture() {
    static OnceTexture dark, light;
    return ThemeTexture(dark, light, "Textures\\dark\\Navigation.tga", "Textures\\light\\Navigation.tga");
}

bool SetNarrowLeftPanel(bool on) {
    opt::NarrowLeftPanel = on;
    app::Frame().rebuildRequest = true;
    Options().SaveAllOptions(true, true, true);
    return false;
}

// ---------------------------------------------------------------------------
// Icons

int DrawModeIconCell(int mode, int subMode) {
    // Rows are mode, sub-mode, cell, and both keys must match. Mode 0 has a row per shape, the
    // other modes only one for sub-mode 0: (0, 3) gives 41, while (1, 3) gives -1.
    static const int kTable[19][3] = {{0, 0, 14},  {1, 0, 15},  {7, 0, 22},  {8, 0, 24},  {2, 0, 16},
                                      {3, 0, 17},  {4, 0, 36},  {5, 0, 46},  {20, 0, 4},  {6, 0, 61},
                                      {11, 0, 60}, {0, 11, 49}, {0, 1, 44},  {0, 2, 50},  {0, 3, 41},
                                      {0, 14, 51}, {0, 4, 55},  {0, 5, 39},  {9, 0, 37}};
    for (const auto& e : kTable)
        if (e[0] == mode && e[1] == subMode) return e[2];
    return -1;
}

bool DrawModeIcon() {
    DrawTexRect* picture = CurrentPicture();
    if (!picture) return false;
    const int cell = DrawModeIconCell(paint::StrokeMode, paint::ShapeMode);
    if (cell < 0) {
        // Zero corners make the picture fully transparent. The same widget is painted again later,
        // so the white set below is needed to bring it back once a mode has a cell.
        SetAllCorners(picture, 0);
        return false;
    }
    SetAllCorners(picture, 0xFFFFFFFFu);
    // The base icon sheet is cut by its own grid; another texture in 32-pixel
    // cells.
    const IconSheet base = GetBaseIconSheetGrid();
    if (picture->Textures[0] == base.texture && base.columns > 0)
        picture->SetIcon(base.texture, cell, base.columns, base.rows);
    else
        picture->SetIconByCellSize(picture->Textures[0], cell, 32, 32);
    return false;
}

bool DrawLockIcon(bool* lock) {
    // A null lock is drawn like an open one, with cell 1.
    if (DrawTexRect* picture = CurrentPicture()) picture->SetIcon(GetLocksTexture(), lock && *lock ? 0 : 1, 2, 1);
    return false;
}

bool DrawValueToggle(bool* flag) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !flag) return false;
    // The flag is read anew at each paint and copied into the widget, so a change made elsewhere
    // shows without any notice to the button. The flag must outlive the button.
    const bool on = *flag;
    if (auto* t = dynamic_cast<TextWidget*>(w)) t->Pressed = on;
    w->Colour = WithAlpha(opt::InterfaceColor1, on ? 0xFF : 0x40);
    for (BaseWidget* c : w->Children) {
        auto* icon = dynamic_cast<DrawTexRect*>(c);
        if (!icon) continue;
        SetAllCorners(icon, icon->IsHovered() ? 0xFFFFFFFFu : 0xD0FFFFFFu);
        icon->SetIcon(icon->Textures[0], on ? 0 : 1, 4, 4);
        // Only the first picture among the children is the icon; later ones keep their look.
        break;
    }
    paint::BasicTool* tool = paint::AnyToolActive() ? paint::GetActiveTool() : nullptr;
    // The flag's address tells which toggle this is. Only the radius variation button is dimmed
    // and disabled, and only while the active tool locks it; the other branch enables it again
    // once the tool changes.
    if (flag == &AllowRadiusVariation && tool && tool->LocksRadiusVariation()) {
        w->Colour = WithAlpha(w->Colour, 0x40);
        w->State &= uint8_t(~kStateEnabled);
    } else {
        w->State |= kStateEnabled;
    }
    return false;
}

bool DrawCameraToggleIcon(bool* on) {
    if (DrawTexRect* picture = CurrentPicture()) picture->SetIcon(picture->Textures[0], on && *on ? 11 : 7, 4, 4);
    return false;
}

// ---------------------------------------------------------------------------
// List commands

bool RenamePresetCommand(int index) {
    PresetsManager& presets = Presets();
    if (index < 0 || index >= presets.Presets.NValues || !presets.Presets[index]) return true;
    OnePreset& preset = *presets.Presets[index];
    BaseWidget* clicked = GetCurrentWidget();
    char text[app::kInputTextBoxSize] = {};
    std::snprintf(text, sizeof text, "%s", preset.Name.c_str());
    const int x = clicked ? int(clicked->ScreenX + clicked->Width / 2) : 0;
    const int y = clicked ? int(clicked->ScreenY + clicked->Height / 2) : 0;
    // The old command and its hot key are looked up before the rename, because the command is
    // built from the name that is about to be overwritten.
    const std::string oldCommand = std::string("preset_item_") + preset.Name.c_str();
    OneHotKey* key = FindHotKey(oldCommand.c_str());
    // An empty name would leave the preset without a command of its own.
    if (!app::InputTextBox(x, y, text) || !text[0]) return true;
    preset.Name.Set(text);
    // The new name is kept at once, as every change of the list is, and the
    // list shows it from the next frame on.
    presets.Save(kPresetsFile);
    ++PresetsChangeCount;
    if (key) {
        const std::string command = std::string("preset_item_") + text;
        // The key follows the preset: renaming Soft to Hard turns the ID preset_item_Soft into
        // preset_item_Hard, and the clicked widget becomes $preset_item_Hard. The widget gets its
        // name first, so that ApplyHotKeysToWidgets sees the new command.
        key->ID.Set(command.c_str());
        Options().SaveAllOptions(false, true, true);
        if (clicked) {
            clicked->Name = "$" + command;
            ApplyHotKeysToWidgets(clicked);
        }
    }
    return true;
}

bool DeleteMaterialCommand(int index) {
    // Index 0 stands for no material and cannot be deleted.
    if (index < 1 || index >= paint::MaterialCount()) return false;
    if (!app::AskYesNo("ARE_YOU_SURE_DELETE_MTL", "DELETING_MTL")) return false;
    // Read before the removal, since afterwards the current index may already have been adjusted
    // and could no longer be compared with the deleted one.
    const int before = paint::CurrentMaterialIndex();
    paint::RemoveMaterial(index);
    const int last = paint::MaterialCount() - 1;
    // The deleted current material leaves its place to the next one (the one
    // before at the end of the list); deleting another keeps the current one.
    const int current = index == before ? before : paint::CurrentMaterialIndex();
    // With 5 materials and the last, index 4, current and deleted, last is 3 and the clamp gives
    // 3. The inner max keeps the upper bound at 0 for an empty list, as clamp needs bounds in
    // order.
    paint::SetCurrentMaterial(std::clamp(current, 0, std::max(last, 0)));
    SaveMaterialFolder();
    return true;
}

bool DrawLibraryItemIcon(int index, int code) {
    DrawTexRect* picture = CurrentPicture();
    if (!picture || index < 0) return false;
    int count = 0, preview = -1;
    // The code chooses the library: 0 to 2 the model libraries counted from kModelStampLibrary, -4
    // pen shapes, -3 strips, -2 materials, other values masks. Each branch asks for a preview only
    // after checking the index against that library's count.
    if (code >= 0 && code <= 2) {
        count = paint::ModelItemCount(paint::kModelStampLibrary + code);
        if (index < count) preview = paint::ModelItemPreview(paint::kModelStampLibrary + code, index);
    } else if (code == -4 || code == -3) {
        count = code == -4 ? paint::PenShapeCount() : paint::StripCount();
        if (index < count) {
            paint::BasicPenShape* shape = code == -4 ? paint::PenShapeAt(index) : paint::StripAt(index);
            preview = shape ? shape->GetColorPreview() : -1;
            // A shape without a colour preview falls back to its depth preview.
            if (shape && preview < 0) preview = shape->GetDepthPreview();
        }
    } else if (code == -2) {
        count = paint::MaterialCount();
        if (index < count) preview = paint::MaterialPreview(index);
    } else {
        count = paint::MaskCount();
        if (index < count) preview = paint::MaskTexture(index);
    }
    // A cell past the end of the library keeps whatever the picture held; only an existing item
    // without a preview gets the snow texture.
    if (index >= count) return false;
    picture->Shader = HudSmoothShader();
    picture->Textures[0] = preview >= 0 ? preview : SnowTexture();
    return false;
}

bool SelectMaskCommand(int index) {
    paint::SelectMask(index);
    // The click is the mask's: it goes to nothing under the cell.
    return true;
}

bool DeleteMaskCommand(int index) {
    // A negative index deletes without asking: -3 removes mask 3 at once, 3 asks first. The value
    // is widened before its sign is turned, because the smallest int has no positive counterpart.
    // Mask 0 is refused.
    const long long magnitude = index < 0 ? -static_cast<long long>(index) : index;
    if (magnitude < 1 || magnitude >= paint::MaskCount()) return false;
    const int which = int(magnitude);
    if (index > 0 && !app::AskYesNo("ARE_YOU_SURE_DELETE_MASK", "DELETING_MASK")) return false;
    // The mask after the deleted one moves into its place; a mask before it
    // stays current.
    int current = paint::CurrentMaskIndex;
    // With mask 5 current, deleting mask 2 makes it 4, the same mask at its new place. Deleting
    // mask 5 itself leaves 5, which is then the following mask or, at the end of the list, is
    // clamped to the last.
    if (which < current) --current;
    // The current mask is given up before the library deletes the item, so CurrentMask does not
    // point at a deleted one.
    if (paint::CurrentMask) paint::CurrentMask->Release();
    paint::CurrentMask = nullptr;
    paint::MasksLibrary().DeleteItem(which);
    current = std::clamp(current, 0, std::max(paint::MaskCount() - 1, 0));
    // Index and pointer both say no mask when SelectMask runs, so it does not start from an index
    // that belonged to the list before the deletion.
    paint::CurrentMaskIndex = 0;
    paint::SelectMask(current);
    return true;
}

bool ClearMaskCommand() {
    paint::ClearCurrentMask();
    return false;
}

bool DrawMaterialListItem(int index, BaseWidget* widget) {
    // An index of -1 means the current material. When none is current this becomes 0, and the next
    // test draws nothing.
    if (index == -1) index = paint::CurrentMaterialIndex();
    if (!widget || index < 1 || index >= paint::MaterialCount()) return false;
    auto* picture = dynamic_cast<DrawTexRect*>(widget);
    bool present[3] = {true, true, true};
    paint::MaterialPictures(index, present);
    // Markers appear only when a picture is missing, so a complete material stays unmarked.
    if (!(present[0] && present[1] && present[2])) {
        // Markers for the pictures the material has, one after another.
        const IconSheet atlas = GetDefaultIconSheet();
        float x = widget->ScreenX + 2;
        for (int k = 0; k < 3; ++k) {
            if (!present[k]) continue;
            // The cell follows the picture's slot and the position follows the count drawn so far:
            // with the first and third present, cell 57 is drawn at 2 pixels from the left edge
            // and cell 59 at 14, without a gap.
            DrawIconCellAt(x, widget->ScreenY + 2, atlas.texture, 12, 57 + k, 0xFFFFFFFFu);
            x += 12;
        }
    }
    if (picture) {
        const int preview = paint::MaterialPreview(index);
        picture->Textures[0] = preview;
        picture->Uv[0] = picture->Uv[1] = 0;
        picture->Uv[2] = picture->Uv[3] = 1;
        // A material without a preview is made transparent, and the white is set again as soon as
        // it has one.
        SetAllCorners(picture, preview >= 0 ? 0xFFFFFFFFu : 0);
    }
    if (index == paint::CurrentMaterialIndex()) DrawSelectionFrame(widget);
    return false;
}

// ---------------------------------------------------------------------------
// The texture editor's view

TextureEditorView& TextureEditor() {
    // One view for the whole run, made on the first call. The draw, press, drag and rectangle
    // callbacks all work on it.
    static TextureEditorView view;
    return view;
}

bool DrawTexturePreview(bool) {
    DrawTexRect* picture = CurrentPicture();
    if (!picture) return false;
    TextureEditorView& view = TextureEditor();
    // Refreshed at each paint, so the origin follows the panel when it is moved.
    view.OriginX = picture->ScreenX;
    view.OriginY = picture->ScreenY;
    scene::PaintScene& s = scene::AppScene;
    if (view.UVSet < 0 || view.UVSet >= s.RenderTargets.NValues) view.UVSet = 0;
    // The fallback to set 0 does not help when there are no render targets at all, so the bound is
    // tested again, along with an empty entry.
    if (view.UVSet >= s.RenderTargets.NValues || !s.RenderTargets[view.UVSet]) return false;
    const scene::MRenderTarget& target = *s.RenderTargets[view.UVSet];
    picture->Textures[0] = target.Textures[0];
    picture->Textures[1] = target.Textures[1];
    picture->Textures[2] = view.PreviewBackground;
    static const char* const kShaders[4] = {"tex_preview", "tex_preview_nrm", "tex_preview_alpha", "tex_preview_all"};
    // The value -2 means not asked for yet. All eight shaders are requested on the first paint
    // that gets here and their numbers kept, including a negative answer, which is tested before
    // use.
    static int screen[4] = {-2, -2, -2, -2}, own[4] = {-2, -2, -2, -2};
    if (screen[0] == -2)
        for (int i = 0; i < 4; ++i) {
            screen[i] = comms::RenderSystem::GetScreenShader(kShaders[i]);
            // The texel-store variants take the view's own vertices, as the
            // screen shaders do.
            own[i] = comms::RenderSystem::LoadShader(kShaders[i], comms::VF_PosColorTex2,
                                                     "#define SCREEN_SPACE\n#define FORDP");
        }
    const int mode = std::clamp(view.PreviewMode, 0, 3);
    // A UV set that has a grid is drawn by the texel-store variant, the others by the screen
    // shader of the same name.
    const int shader = s.GetRenderTargetGrid(view.UVSet) ? own[mode] : screen[mode];
    picture->Shader = shader;
    if (shader >= 0) {
        // The shader is made current before its constants are set, and both are skipped when it
        // has no valid number.
        comms::RenderSystem::SetShader(shader);
        scene::SetSceneShaderConstants(shader, 1.0f);
    }
    paint::DrawPenCursor2D();
    return false;
}

bool TexturePreviewPress() {
    // A point pick waiting for the next press (an object a tool places)
    // takes the model point under the pointer here as in the 3D view.
    const scene::SurfacePick& hit = scene::AppScene.PenHit;
    if (paint::GetPendingPointPick() && hit.Hit && hit.TextureHit && !TextureViewReportsTexels) {
        const float point[3] = {hit.Point.x, hit.Point.y, hit.Point.z};
        return paint::TakePendingPointPick(point);
    }
    // The tool is asked after a pending point pick and before panning. When it takes the press,
    // Navigating is not set here, so this press starts no pan.
    if (paint::ToolTakesTextureViewPress()) return false;
    return TexturePreviewPanPress();
}

bool TexturePreviewPanPress() {
    TextureEditorView& view = TextureEditor();
    view.Navigating = true;
    // Marks that PanLastX and PanLastY still belong to an earlier pan; the next drag call only
    // records the pointer and clears this.
    view.NavigationStarted = true;
    return false;
}

bool TextureEditorRightDown() {
    // A click on a spline point goes first; the right button pans only when no point takes it.
    if (paint::SplinePointRightClick()) return true;
    return TexturePreviewPanPress();
}

bool TexturePreviewDrag() {
    // The tool hears of the drag in every case, even while the view is being panned.
    paint::ToolTextureViewDrag();
    // A press the tool did not take pans the view while its button is held;
    // the texture follows the pointer (a navigation binding in progress
    // moves it instead).
    TextureEditorView& view = TextureEditor();
    if (!view.Navigating) return false;
    // The release is noticed here, by polling, and not through an event of its own, so a pan ends
    // at the first drag call that finds neither button down.
    if (!LeftButtonDown() && !app::IsKeyPressed(4)) {
        view.Navigating = view.NavigationStarted = false;
        return false;
    }
    // Both start at the last position, so a read that leaves them unchanged counts as no movement.
    int x = view.PanLastX, y = view.PanLastY;
    ReadPointerPosition(&x, &y);
    // The first call of a pan moves nothing; otherwise the view would jump by the distance from
    // where the previous pan ended. Later steps turn the vertical sign: a pointer going from (50,
    // 100) to (55, 110) pans by 5 and -10.
    if (view.NavigationStarted)
        view.NavigationStarted = false;
    else if (NavActionIndex() == -1 && (x != view.PanLastX || y != view.PanLastY))
        PanTextureView(float(x - view.PanLastX), float(view.PanLastY - y));
    // Kept up to date even while a navigation binding moves the view, so panning goes on from the
    // pointer's present place when the binding ends.
    view.PanLastX = x, view.PanLastY = y;
    return false;
}

bool StoreTexturePreviewRect() {
    if (const BaseWidget* w = GetCurrentWidget()) {
        // On screen: the pointer is tested against it.
        float* r = TextureEditor().Rect;
        // Left, top, width and height, not two corners.
        r[0] = w->ScreenX;
        r[1] = w->ScreenY;
        r[2] = w->Width;
        r[3] = w->Height;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Small widgets

namespace {

bool SendCodeTo(BaseWidget* target, int code) { return target && target->SendEvent(code); }

bool HoverIconColour() {
    DrawTexRect* picture = CurrentPicture();
    if (picture) SetAllCorners(picture, picture->IsHovered() ? 0xFFFFFFFFu : 0xD0FFFFFFu);
    return false;
}

// The parent takes the picture as a child, so callers only finish setting it up and do not delete
// it.
DrawTexRect* NewPicture(BaseWidget* parent, float x, float y, float w, float h) {
    auto* picture = new DrawTexRect;
    picture->X = x;
    picture->Y = y;
    picture->Width = w;
    picture->Height = h;
    picture->State |= kStateVisible | kStateEnabled;
    parent->AddChild(picture);
    return picture;
}

BaseWidget* OptionBarB() { return PenPanel; }

}  // namespace

void AddIconButtonRow(BaseWidget* parent, float x, float, float height, BaseWidget* target, const char* key1,
                      const char* key2, const char* key3, const char* fourth, uint32_t textColour) {
    if (!parent) return;
    const char* keys[4] = {key1, key2, key3, fourth};
    const int icons[4] = {1, 2, 3, 0};
    // A textColour of 0 asks for the default text colour, so it cannot be used to request a
    // transparent one.
    const uint32_t colour = textColour ? textColour : TextColourWithAlpha(0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i) {
        if (!keys[i]) continue;
        DrawTexRect* button = NewPicture(parent, x, 0, height, height);
        button->SetIcon(GetNavigationTexture(), icons[i], 4, 4);
        SetAllCorners(button, colour);
        button->SetHint(keys[i]);
        // The code belongs to the key's slot, while x advances only for buttons that exist. With
        // key2 null, x = 10 and height = 20, the buttons stand at 10, 30 and 50 and send 256, 258
        // and 259. The target is held by pointer, so it must live as long as the buttons.
        button->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &SendCodeTo, target, 256 + i));
        x += height;
    }
}

bool ChooseSlotTexture(int* out) {
    // Kept between calls so the next dialog starts from the same folder; it is also stored under
    // its own key once a file is chosen.
    static char folder[kFolderBufferSize] = "";
    OpenFileDialog dialog;
    dialog.SetFilter("tga,bmp,jpg,png,dds - files", "*.tga;*.bmp;*.png;*.jpg;*.dds");
    if (!RunFileDialogRemembered(dialog, folder)) return false;
    SetRememberedFolder("SEL_TEXT", folder);
    const int texture = LoadTextureFile(dialog.GetFileName(), false, false);
    // A file that does not load leaves the slot's old texture in place, and the call still reports
    // true because a file was chosen.
    if (out && texture >= 0) *out = texture;
    return true;
}

DrawTexRect* AddBarIcon26(int texture) {
    BaseWidget* bar = OptionBarB();
    if (!bar) return nullptr;
    // The free position is worked out before NewPicture adds the child, so the icon does not count
    // itself.
    DrawTexRect* picture = NewPicture(bar, GetToolBarNextX(bar), -3, 26, 26);
    picture->Textures[0] = texture;
    return picture;
}

DrawTexRect* AddBarIcon(const char* hintKey, int cell, int texture, bool hover) {
    BaseWidget* bar = OptionBarB();
    if (!bar) return nullptr;
    DrawTexRect* picture = NewPicture(bar, GetToolBarNextX(bar), 0, bar->Height, bar->Height);
    picture->SetIcon(texture, cell, 0, 0);
    if (texture > 0) picture->SetIconByCellSize(texture, cell, 32, 32);
    picture->SetHint(hintKey);
    if (hover) picture->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &HoverIconColour));
    return picture;
}

// ---------------------------------------------------------------------------
// The paint channels row

namespace {

bool ValidChannel(int channel) { return channel >= 0 && channel < 4; }

// The channel is used as an index without a test here, as in the helpers below; callers must pass
// it through ValidChannel first.
bool ChannelOn(int channel) {
    bool channels[4] = {false, false, false, false};
    paint::GetPenChannels(channels);
    return channels[channel];
}

void SetChannelOn(int channel, bool on) {
    bool channels[4] = {false, false, false, false};
    // The pen's channels are written as a set of four, so the others are read first and passed
    // back unchanged.
    paint::GetPenChannels(channels);
    channels[channel] = on;
    paint::SetPenChannels(channels);
}

// The channel paints without the current material's picture: no material,
// or the material does not use that picture.
bool ChannelBlank(int channel) {
    const paint::OnePenStyle* style = paint::CurrentPenStyle;
    return !style || !style->PictureInUse[channel];
}

// The channel picture's texture, loaded the first time a file is shown and
// kept for the run; a file that does not load is not tried again.
struct ChannelTexture {
    std::string file;
    int texture = -1;
    bool failed = false;
};

int ChannelPictureTexture(int channel, const char* file) {
    static ChannelTexture cache[4];
    ChannelTexture& c = cache[channel];
    if (c.file != file) {
        // A channel owns one texture. When its file changes the old texture is deleted, so a
        // number returned earlier must not be kept past that; GetChannelPicture asks again at each
        // call.
        if (c.texture != -1) comms::RenderSystem::DeleteTexture(c.texture);
        c.file = file;
        c.texture = -1;
        // A new file name gets a fresh try even if the one before it failed.
        c.failed = false;
    }
    if (c.texture == -1 && !c.failed) {
        c.texture = LoadTextureFile(file, false, false);
        c.failed = c.texture < 0;
        if (c.failed) c.texture = -1;
    }
    return c.texture;
}

}  // namespace

bool SelectChannelTexture(int channel) {
    if (!ValidChannel(channel)) return false;
    const bool logging = comms::IsLogEnabled();
    if (logging) comms::LogMessage("Select texture: %d", channel);
    if (paint::CurrentPenStyle) {
        paint::CurrentPenStyle->SelectChannelPicture(channel);
        paint::SyncPenPictures();
    }
    if (logging) comms::LogMessage("Select texture done");
    // The channel is switched on even when there is no current pen style to select a picture for.
    SetChannelOn(channel, true);
    return false;
}

bool GetChannelPicture(int channel, DrawTexRect* picture) {
    if (!picture || !ValidChannel(channel)) return false;
    const paint::OnePenStyle* style = paint::CurrentPenStyle;
    // No style and a style without a file are treated alike, and both show the placeholder cell.
    const char* file = style ? style->ChannelFiles[channel].c_str() : "";
    picture->Shader = HudSmoothShader();
    if (!file || !*file) {
        picture->SetIcon(paint::GetIconSheetTexture(), 47, 4, 16);
        return false;
    }
    const int shared = SnowTexture();
    const int own = ChannelPictureTexture(channel, file);
    // While its own picture is unavailable the channel shows the snow texture, which also fills
    // the two other stages.
    picture->Textures[0] = own != -1 ? own : shared;
    picture->Textures[1] = picture->Textures[2] = shared;
    // The whole texture is asked for explicitly, because the same widget shows a single icon cell
    // when the channel has no file.
    picture->Uv[0] = picture->Uv[1] = 0;
    picture->Uv[2] = picture->Uv[3] = 1;
    return false;
}

bool SetChannelBlank(int channel, bool blank) {
    if (!ValidChannel(channel)) return false;
    if (paint::OnePenStyle* style = paint::CurrentPenStyle) {
        style->PictureInUse[channel] = blank ? 0 : 1;
        // The style's flag is changed first, so the pen pictures are synchronised with the new
        // state. Both choices, blank or not, then switch the channel on.
        paint::SyncPenPictures();
    }
    SetChannelOn(channel, true);
    SaveMaterialFolder();
    return false;
}

bool DisableChannel(int channel) {
    if (!ValidChannel(channel)) return false;
    SetChannelOn(channel, false);
    SaveMaterialFolder();
    return false;
}

namespace {

bool ShowIf(BaseWidget* widget, bool shown) {
    if (!widget) return false;
    // Only the visible bit changes, and the other state bits are kept. For an invalid channel the
    // callers below stop before this, leaving the widget as it was.
    if (shown)
        widget->State |= kStateVisible;
    else
        widget->State &= uint8_t(~kStateVisible);
    return false;
}

}  // namespace

bool ShowIfChannelDisabled(int channel, BaseWidget* widget) {
    return ValidChannel(channel) && ShowIf(widget, !ChannelOn(channel));
}
bool ShowIfChannelBlank(int channel, BaseWidget* widget) {
    return ValidChannel(channel) && ShowIf(widget, ChannelBlank(channel));
}
bool ShowIfChannelNotBlank(int channel, BaseWidget* widget) {
    return ValidChannel(channel) && ShowIf(widget, !ChannelBlank(channel));
}

bool ConsumeClick() {
    // The view must not go on seeing a held button after the click has been taken here.
    ClearViewPress();
    return true;
}

bool ToggleOrthoView() {
    OrthographicView = !OrthographicView;
    return true;
}

// ---------------------------------------------------------------------------
// Themes

bool ApplyThemePreset(int item) {
    static const char* const kPresets[4] = {
        "OptionsPresets\\DefaultDark.Options.xml", "OptionsPresets\\DefaultLight.Options.xml",
        "OptionsPresets\\DefaultGrey.Options.xml", "OptionsPresets\\DefaultYellow.Options.xml"};
    // An item outside 0 to 3 changes nothing.
    if (item >= 0 && item < 4) LoadOptionsPreset(kPresets[item]);
    return false;
}

bool ApplyClassicThemePreset(bool classic) {
    LoadOptionsPreset(classic ? "OptionsPresets\\WindowsXP.Options.xml" : "OptionsPresets\\OldDarkStyle.Options.xml");
    return false;
}

// ---------------------------------------------------------------------------
// The paint preview pane

bool PaintPreviewLinked = false;
// Counted in the settings number, so switching it recolours the captured samples without a new
// capture.
bool PaintPreviewGreyscale = false;

namespace {

// What the preview pane remembers from one paint to the next. While stale is set the captured
// samples belong to an older view or rectangle, and staleSince holds the time of the last movement
// seen. The matrix means nothing until seenMatrix is set.
struct PaneState {
    int settings = 0;
    bool recoloured = false;
    bool stale = true;
    bool forceRefresh = false;
    bool seenMatrix = false;
    uint32_t staleSince = 0;
    comms::cMat4 matrix;
    float rect[4] = {0, 0, 0, 0};
};
PaneState& Pane() {
    static PaneState state;
    return state;
}

// The pen colour 0..255 with the specular degree as the fourth channel when
// the pen paints specular.
void PenColour255(float out[4]) {
    bool channels[4] = {false, true, false, false};
    paint::GetPenChannels(channels);
    for (int k = 0; k < 3; ++k) out[k] = std::clamp(opt::GeneralPen.Color[k], 0.0f, 1.0f) * 255.0f;
    out[3] = channels[3] ? std::min(opt::GeneralPen.SpecularDegree, 1.0f) * 255.0f : 0.0f;
}

// A packed colour's components in byte order (blue, green, red, alpha: the
// pen colour's order) and back, clamped to bytes.
void Unpack(uint32_t c, float out[4]) { paint::UnpackColor(c, out); }
uint32_t Pack(const float c[4]) {
    // Fractions are dropped, not rounded, and values outside a byte are clamped: 0, 127.9, 255,
    // 300 packs to 0xFFFF7F00.
    auto b = [](float v) { return uint32_t(std::clamp(int(v), 0, 255)); };
    return b(c[3]) << 24 | b(c[2]) << 16 | b(c[1]) << 8 | b(c[0]);
}

}  // namespace

int PaintPreviewSettingsNumber() {
    const opt::GeneralPenOptions& p = opt::GeneralPen;
    bool channels[4] = {false, false, false, false};
    paint::GetPenChannels(channels);
    const float params = p.PenRadius + p.ColorOpacity + p.SpecularDegree + p.Falloff + p.FocalShift + p.DeepDegree;
    const float colour = p.Color[0] + p.Color[1] + p.Color[2];
    // A number to compare with the one from the last recolouring, with no meaning by itself. The
    // factor 1000 makes small steps count: opacity going from 0.5 to 0.6 moves it by about 100.
    return int(params * 1000) + int(colour * 1000) + int(channels[1]) + int(channels[3]) +
           int(PaintPreviewGreyscale) + paint::CurrentPenIndex;
}

void RecolourPreviewSamples(paint::FillPreviewGrid& grid, bool greyscale) {
    const scene::PaintScene& s = scene::AppScene;
    float pen[4];
    PenColour255(pen);
    const bool modulated = paint::DependenceMode != 0;
    for (int i = 0; i < grid.samples.NValues; ++i) {
        paint::FillPreviewSample& sample = grid.samples[i];
        // A sample may lie on no face, and its face and cell are checked against the scene as it
        // is now. Skipped samples keep the output colour they had.
        if (sample.face < 0 || sample.face >= s.Faces.NValues) continue;
        const scene::FacePatch& face = s.Faces[sample.face];
        if (!face.MicroVertices || sample.column < 0 || sample.row < 0 || sample.column >= face.Width ||
            sample.row >= face.Height)
            continue;
        // Without a dependence mode the weight stays 1, so the pen colour replaces the surface
        // colour entirely.
        float t = 1.0f;
        if (modulated) {
            paint::PaintTarget target;
            target.Face = sample.face;
            target.Column = sample.column;
            target.Row = sample.row;
            target.MicroVertex = &face.MicroVertices[sample.row * face.Width + sample.column];
            paint::PaintModulation(&t, target);
        }
        t = std::clamp(t, 0.0f, 1.0f);
        if (greyscale) {
            // The factor is 0x010101, which repeats the byte in the three low bytes and leaves the
            // top one 0: t = 0.5 gives 127, hence 0x007F7F7F.
            sample.outputColour = uint32_t(t * 255) * 65793u;
            continue;
        }
        float own[4];
        Unpack(sample.baseColour, own);
        // The blend starts from baseColour, which is not changed, so recolouring again and again
        // does not pile up. A component of 200 under a pen value of 100 with t = 0.25 becomes 175.
        for (int k = 0; k < 4; ++k) own[k] = own[k] * (1 - t) + pen[k] * t;
        sample.outputColour = Pack(own);
    }
}

bool DrawPaintPreviewPane() {
    BaseWidget* w = GetCurrentWidget();
    if (!w) return false;
    const InputState& in = Input();
    const float px = float(in.MouseX), py = float(in.MouseY);
    // The link from the pane to the pointer.
    if (PaintPreviewLinked) {
        const float* screen = ScreenRect();
        // The link leaves from the side facing the middle of the screen. A pane at 100 with width
        // 200 has its centre at 200; with screen[2] at 1920 that is below 960, so the line starts
        // at its right edge, 300.
        const float side = w->ScreenX + w->Width / 2 < screen[2] / 2 ? w->ScreenX + w->Width : w->ScreenX;
        const float sy = w->ScreenY + w->Height / 2;
        const uint32_t colour = WithAlpha(opt::InterfaceColor1, 0x80);
        // Four lines one pixel apart, at offsets -2 to 1, make one thick line.
        for (int k = -2; k < 2; ++k) DrawLineZ1(side, sy + float(k), px, py + float(k), 0, colour);
        // A red cross marks the pointer while it is within 5 pixels of the link's starting point
        // in both directions.
        if (std::abs(px - side) <= 5 && std::abs(py - sy) <= 5) {
            DrawLineZ1(px - 6, py - 6, px + 6, py + 6, 0, 0xFFFF0000u);
            DrawLineZ1(px - 6, py + 6, px + 6, py - 6, 0, 0xFFFF0000u);
        }
        comms::RenderSystem::FlushAll();
        if (LeftButtonDown()) PaintPreviewLinked = false;
    }
    // Tested after the link is drawn, so a folded pane still shows its link but captures and draws
    // nothing.
    if (w->Height <= 5) return false;
    PaneState& pane = Pane();
    paint::FillPreviewGrid& grid = paint::FillToolPreview();
    const int settings = PaintPreviewSettingsNumber();
    bool recolour = settings != pane.settings || grid.samples.NValues == 0;
    const float rect[4] = {w->ScreenX, w->ScreenY, w->Width, w->Height};
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    const uint32_t now = app::Ticks();
    const bool moved = !std::equal(rect, rect + 4, pane.rect);
    if ((camera && (!pane.seenMatrix || !paint::SameTransformOnProbes(camera->view, pane.matrix))) || moved) {
        pane.stale = true;
        // Every movement of the camera or the pane restarts the wait, so the capture comes only
        // after both have rested for 100 ticks and not on each frame of a drag.
        pane.staleSince = now;
    }
    if (camera) {
        pane.matrix = camera->view;
        pane.seenMatrix = true;
    }
    std::copy(rect, rect + 4, pane.rect);
    // Unsigned subtraction stays right when the counter wraps: now = 20 and staleSince =
    // 4294967286 give 30.
    if (pane.forceRefresh || (pane.stale && now - pane.staleSince >= 100)) {
        grid.Capture(rect[0], rect[1], rect[2], rect[3]);
        pane.stale = pane.forceRefresh = false;
        // New samples need colours even when the pen settings are the same.
        recolour = true;
    }
    // Until the new capture nothing is drawn, since the old samples would not match the view. A
    // settings change seen meanwhile is not lost, because the capture itself asks for recolouring.
    if (pane.stale) return false;
    if (recolour) {
        RecolourPreviewSamples(grid, PaintPreviewGreyscale);
        // Stored only once the samples carry these settings, so an unfinished change is found
        // again at the next paint.
        pane.settings = settings;
        // The tiles are built after the samples have their new colours and before they are drawn;
        // with nothing changed, the ones from an earlier paint are drawn again.
        grid.BuildTileTextures();
    }
    grid.Draw(0, 0);
    return false;
}

}  // namespace ui
