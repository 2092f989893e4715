// Draw and action callbacks of the general panels and menus, and the small
// computations the commands share.
#include "ui/commands/widget_state.h"

#include "ui/menus/menu_commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/startup/app_main.h"
#include "app/frame/paint_room_state.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/pens/texel_paint.h"
#include "paint/pens/selection_shapes.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/menus.h"
#include "ui/file_commands/command_files.h"
#include "ui/commands/shared_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/commands/preset_commands.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/volume.h"
#include "voxel/render/surface_frame.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

// Bodies for event callbacks that act on the current widget, the one GetCurrentWidget answers. The
// draw callbacks set its size, colour, state or pressed mark afresh from the options and tool
// state, and the action callbacks change that same state, so the two meet in the globals here and
// in the opt and paint values rather than calling each other. For an action, answering true takes
// the event and false lets it go on. The end of the file holds plain computations that other
// commands share, such as the room kind and the search for a hovered command.
int PanelLayoutChangeCount = 0;
int LockScaleState = 0;
int PickKind = 0;
bool ConditionsOn = false;
// -1 stands for no button; SetHoveredButton writes it and ButtonHot reads it.
int HoveredButtonIndex = -1;
bool MaskClipsDrawing = false;
int SelectedPaletteEntry = -1;
float PressureColorSpan[2] = {0, 0};
int CurrentStartPage = 0;
int CurrentStartChoice = 0;

namespace {

// Null both when there is no current widget and when it is not a text widget, so callers need one
// test only.
TextWidget* CurrentText() { return dynamic_cast<TextWidget*>(GetCurrentWidget()); }

// Replaces the top byte and keeps the other three: 0xFF112233 with alpha 128 becomes 0x80112233.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (alpha & 0xFFu) << 24 | (colour & 0x00FFFFFFu); }

void SetCheck(bool on) {
    if (TextWidget* w = CurrentText()) w->Pressed = on;
}

}  // namespace

// ---------------------------------------------------------------------------
// Choosers

int& ChooserChoice() {
    // -2 means nothing picked yet. It has to be set again before a new question, or ChooserDone
    // answers true at once with the old pick.
    static int choice = -2;
    return choice;
}

bool ChooserRowDraw() {
    TextWidget* row = CurrentText();
    if (!row) return false;
    if (row->IsHovered()) {
        row->Colour = opt::HighlightColor1;
        row->TextColour = opt::FontHighlightColor1;
    } else {
        // Alpha 0 keeps the button's colour but draws the idle row without a visible background.
        row->Colour = WithAlpha(opt::ButtonsColor1, 0);
        row->TextColour = opt::FontColor1;
    }
    row->OwnColour = row->OwnColour2 = true;
    return false;
}

bool ChooserPick(int index) {
    ChooserChoice() = index;
    return false;
}

bool ChooserDone() { return ChooserChoice() != -2; }

bool PopupRowClose() {
    DialogState& d = Dialog();
    // A result is posted only while a dialog is open, so a late click leaves none behind for the
    // next dialog.
    if (d.DialogOpen) d.PendingDialogResult = 1;
    return false;
}

// ---------------------------------------------------------------------------
// The value panel

bool GridNavyHeight() {
    if (BaseWidget* w = GetCurrentWidget()) w->Height = w->IsHovered() ? 48.0f : 32.0f;
    return false;
}

bool GridNavyPlace(BaseWidget* anchor) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !anchor) return false;
    const BaseWidget* parent = w->GetParentWidget();
    // Lines up the right edges. X counts from the parent, so the parent's X is taken off: anchor X
    // 100 and width 200, own width 50, parent X 40 give 210, and 40 + 210 + 50 is the anchor's
    // edge at 300.
    w->X = anchor->X + anchor->Width - w->Width - (parent ? parent->X : 0.0f);
    w->Y = anchor->Y + 20;
    return false;
}

bool FieldIconHotAt(const BaseWidget& field, int offset, float px, float py) {
    // The icon is a 32-pixel square at the given offset. With ScreenX 100 and offset 10, x must
    // lie strictly between 110 and 142. There is no test against the top edge; the hover test
    // stands for it.
    const float left = field.ScreenX + float(offset);
    return field.IsHovered() && py - field.ScreenY < 32 && px > left && px < left + 32;
}

bool FieldIconHot(int offset) {
    BaseWidget* w = GetCurrentWidget();
    if (!w) return false;
    const InputState& in = Input();
    SetCheck(FieldIconHotAt(*w, offset, float(in.MouseX), float(in.MouseY)));
    return false;
}

// ---------------------------------------------------------------------------
// Sizes

bool FitWidthToWidget(BaseWidget* other, int extra) {
    // Here the current widget takes the other's width; the Push functions below go the other way
    // and resize the other widget.
    if (BaseWidget* w = GetCurrentWidget(); w && other) w->Width = other->Width + float(extra);
    return false;
}

bool PushWidthToWidget(BaseWidget* other, int extra) {
    if (BaseWidget* w = GetCurrentWidget(); w && other) other->Width = w->Width + float(extra);
    return false;
}

bool PushHeightToWidget(BaseWidget* other, int a) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !other) return false;
    // The argument carries two modes. Up to 16384 it is a plain addition; above that, a - 32768 is
    // the addition and the other's Y is taken off too, so its lower end follows the current
    // widget's height. With a = 32758, height 600 and Y 40 the result is 600 - 10 - 40 = 550.
    other->Height = a < 16385 ? w->Height + float(a) : w->Height + float(a - 32768) - other->Y;
    return false;
}

bool SectionHeaderWidth() {
    BaseWidget* w = GetCurrentWidget();
    BaseWidget* parent = w ? w->GetParentWidget() : nullptr;
    BaseWidget* grand = parent ? parent->GetParentWidget() : nullptr;
    if (grand) w->Width = grand->Width - 2;
    return false;
}

// ---------------------------------------------------------------------------
// Menus and option bars

bool CycleFreezeView() {
    // The second remainder brings a negative stored value back into 0..5: 5 goes to 0, and -3 goes
    // to 4.
    opt::FreezeViewMode = ((opt::FreezeViewMode + 1) % 6 + 6) % 6;
    return false;
}

bool CycleIconicUI() {
    opt::IconicUI = ((opt::IconicUI + 1) % 5 + 5) % 5;
    ++PanelLayoutChangeCount;
    return false;
}

bool SetIconSize(int kind, int size) {
    int* sizes[] = {&opt::PenIconSize, &opt::StripIconSize, &opt::MaskIconSize, &opt::MtlIconSize,
                    &opt::ModelsIconSize};
    // The kind is the position in the table above, so reordering the table changes what callers
    // set. Other kinds are ignored.
    if (kind >= 0 && kind < 5) *sizes[kind] = size;
    return false;
}

bool FarPlaneDraw() {
    if (BaseWidget* w = GetCurrentWidget()) w->Colour = WithAlpha(w->Colour, paint::EnableFarPlane ? 255 : 128);
    return false;
}

// The toggles take their click: it reaches nothing under them.
bool ToggleRadiusVariation() {
    AllowRadiusVariation = !AllowRadiusVariation;
    return true;
}

bool ToggleDepthVariation() {
    paint::AllowDepthVariation = !paint::AllowDepthVariation;
    return true;
}

bool ToggleByteFlag(bool* flag) {
    if (flag) *flag = !*flag;
    return true;
}

bool ToggleChannel(int channel) {
    bool channels[4];
    // The array has no values until GetPenChannels fills it, so its failure must end the call. All
    // four are read and written back together, which keeps the other three as they were.
    if (channel < 0 || channel > 3 || !paint::GetPenChannels(channels)) return false;
    channels[channel] = !channels[channel];
    paint::SetPenChannels(channels);
    SaveMaterialFolder();
    return true;
}

bool TwoColourHover(uint32_t hoverColour, uint32_t normalColour) {
    if (BaseWidget* w = GetCurrentWidget()) w->Colour = w->IsHovered() ? hoverColour : normalColour;
    return false;
}

bool SwapColors() {
    SwapColors16(opt::GeneralPen.Color, opt::GeneralPen.Color2);
    return false;
}

bool NoColourCheck() {
    SetCheck(!paint::UseCurrentColor);
    return false;
}

bool ToggleUseColour() {
    paint::UseCurrentColor = !paint::UseCurrentColor;
    return false;
}

bool CycleLockScale() {
    LockScaleState = ((LockScaleState + 1) % 2 + 2) % 2;
    return false;
}

bool MaterialSelectedCheck() {
    SetCheck(paint::CurrentMaterialIndex() > 0);
    return false;
}

bool EditCurvesCheck() {
    TextWidget* w = CurrentText();
    // Once pressed, it stays so while the left button is held, even when the pointer leaves the
    // widget.
    if (w) w->Pressed = w->IsHovered() || (w->Pressed && LeftButtonDown());
    return false;
}

bool PickModeButton(int which) {
    app::PaintRoomState& room = app::PaintRoom();
    if (which == 0) room.pickRequest[app::kPickColor] = true;
    if (which == 1) room.pickRequest[app::kPickDepth] = true;
    if (which == 2) {
        room.pickRequest[app::kPickLayer] = true;
        PickKind = 2;
    }
    if (which == 3) PickKind = 3;
    // The voxel pick reads the countdown: 2 a layer pick waits, 3 the
    // ghosting of the picked volume toggles.
    if (which >= 2) room.pickCountdown = PickKind;
    return false;
}

bool StartPick(int mode) { return PickModeButton(mode); }

namespace {

// The capture a press gave the current widget ends with the click.
void ReleaseCurrentCapture() {
    // Clears just the capture bit. The cast is needed because ~ works on int while State is a
    // byte.
    if (BaseWidget* w = GetCurrentWidget()) w->State &= uint8_t(~kStateCaptured);
}

// The choice of a combo box or of a radio group's bound value.
int* ChoiceOf(BaseWidget* w) {
    // The answer points at the live value, so writing through it changes the selection. It is null
    // for other widgets, and callers must test it.
    if (!w) return nullptr;
    if (w->GetWidgetTypeId() == kTypeComboBox) return &static_cast<ComboBox*>(w)->Selected;
    auto* t = dynamic_cast<TextWidget*>(w);
    return t ? t->RadioTarget : nullptr;
}

}  // namespace

bool ToggleConditions() {
    ConditionsOn = !ConditionsOn;
    ShowConditions(ConditionsOn);
    ReleaseCurrentCapture();
    return false;
}

bool SetHoveredButton(int index) {
    HoveredButtonIndex = index;
    ReleaseCurrentCapture();
    return false;
}

bool ButtonHot(int index) {
    BaseWidget* w = GetCurrentWidget();
    if (!w) return false;
    const InputState& in = Input();
    const float px = float(in.MouseX), py = float(in.MouseY);
    // The right and lower edges are excluded, so of two buttons side by side only one contains the
    // pointer.
    const bool inside = px >= w->ScreenX && px < w->ScreenX + w->Width && py >= w->ScreenY && py < w->ScreenY + w->Height;
    SetCheck(inside || index == HoveredButtonIndex);
    return false;
}

bool StencilChoiceDraw() {
    int* choice = ChoiceOf(GetCurrentWidget());
    // The choice packs two switches: 1 for the mask that clips drawing, 2 for both sides. It is
    // not rewritten when both are on, so 3 is never stored here, though StencilChoicePick
    // understands it.
    if (choice && !(opt::ExtrudeMaskBothSides && MaskClipsDrawing))
        *choice = (MaskClipsDrawing ? 1 : 0) + (opt::ExtrudeMaskBothSides ? 2 : 0);
    return false;
}

bool StencilChoicePick() {
    const int* choice = ChoiceOf(GetCurrentWidget());
    if (!choice) return false;
    opt::ExtrudeMaskBothSides = *choice > 1;
    MaskClipsDrawing = (*choice & 1) != 0;
    return false;
}

bool OpacityChoice() {
    BaseWidget* w = GetCurrentWidget();
    if (!w || w->GetWidgetTypeId() != kTypeComboBox) return false;
    auto* combo = static_cast<ComboBox*>(w);
    // The chosen entry names its percentage: "50%", or "#50%" as a key.
    std::string name;
    if (combo->Values && combo->Selected >= 0 && combo->Selected < combo->Values->GetCount()) {
        const char* n = combo->Values->GetName(combo->Selected);
        name = n ? n : "";
    } else if (combo->DropDown) {
        // Selected counts only the living, visible text entries of the drop-down, so others must
        // be skipped without advancing the position.
        int position = 0;
        for (BaseWidget* c : combo->DropDown->Children) {
            auto* item = dynamic_cast<TextWidget*>(c);
            if (!item || item->Dead || !item->IsVisible()) continue;
            if (position++ == combo->Selected) {
                name = item->Text;
                break;
            }
        }
    }
    if (!name.empty() && name[0] == '#') name.erase(0, 1);
    // atoi answers 0 for text without a number, which would make the material fully transparent;
    // such entries are turned away here. "50%" passes, atoi stops at the percent sign, and the
    // opacity becomes 0.5.
    if (name.empty() || name[0] < '0' || name[0] > '9') return false;
    paint::SetCurrentMaterialOpacity(float(std::atoi(name.c_str())) / 100.0f);
    return false;
}

bool OpacityListDraw() {
    BaseWidget* w = GetCurrentWidget();
    if (!w) return false;
    const bool planar = paint::PatternMappingType() == 1;
    // Mapping type 1 disables the list and fades it to alpha 64. Both are set on each draw, so the
    // list recovers by itself when the type changes.
    w->State = planar ? uint8_t(w->State & ~kStateEnabled) : uint8_t(w->State | kStateEnabled);
    w->Colour = WithAlpha(w->Colour, planar ? 64 : 255);
    return false;
}

bool MoreLessDraw() {
    TextWidget* w = CurrentText();
    if (!w) return false;
    if (MaterialExtraOptionsOpen) {
        w->OwnColour = true;
        w->BoxColour = opt::ButtonMOverColor;
        w->Colour = WithAlpha(w->Colour, 128);
        w->TextColour = WithAlpha(opt::FontColor1, 64);
    } else {
        w->OwnColour = false;
        w->Colour = opt::ButtonsColor1;
        w->BoxColour = 0x60B0B0B0u;
    }
    return false;
}

bool DeleteLibraryItem(int item, int kind) {
    // The arguments change places: the callback gets the item first, the library wants the kind
    // first.
    paint::DeleteLibraryItem(kind, item);
    return false;
}

bool ResetPaletteSelection() {
    SelectedPaletteEntry = -1;
    return false;
}

bool GridChanged() {
    // The volumes are drawn whole in the next frame, under the new grid.
    if (voxel::CurrentVolume) voxel::RequestFullSurfaceRefresh();
    return false;
}

bool PressureColorSpanDraw() {
    if (BaseWidget* w = GetCurrentWidget()) {
        // Left and right screen edges of the widget as last drawn, kept for code that runs outside
        // its draw.
        PressureColorSpan[0] = w->ScreenX;
        PressureColorSpan[1] = w->ScreenX + w->Width;
    }
    return false;
}

bool SnapToBottom(int margin) {
    BaseWidget* w = GetCurrentWidget();
    BaseWidget* parent = w ? w->GetParentWidget() : nullptr;
    BaseWidget* dock = DockRoot();
    if (!parent || !dock) return false;
    const float bottom = dock->ScreenY + dock->Height - float(margin);
    // Converts a screen position into the parent's coordinates. With the dock's lower edge at
    // 1000, margin 10, own height 100 and the parent at 200, Y is 990 - 100 - 200 = 690, so the
    // widget ends at 990 on screen.
    w->Y = bottom - w->Height - parent->ScreenY;
    return false;
}

// While false, PageStartHeader leaves the header's visibility as it is.
bool StartHeaderAutoHide = true;

bool PageStartHeader() {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !StartHeaderAutoHide) return false;
    // The header shows only on the first page of an empty scene: no voxel volume and no paint
    // faces.
    const bool shown = CurrentStartPage == 0 && !voxel::CurrentVolume && scene::AppScene.Faces.NValues == 0;
    w->State = shown ? uint8_t(w->State | kStateVisible) : uint8_t(w->State & ~kStateVisible);
    return false;
}

bool StartChoiceCheck(int choice) {
    TextWidget* w = CurrentText();
    if (!w) return false;
    w->Pressed = choice == CurrentStartChoice;
    w->TextColour = WithAlpha(opt::FontColor1, choice == CurrentStartChoice ? 255 : 63);
    return false;
}

bool StartChoiceHover(int choice) {
    // Hovering alone makes the choice, and it stays after the pointer leaves; StartChoiceCheck
    // then draws the chosen entry opaque and the others faint.
    if (BaseWidget* w = GetCurrentWidget(); w && w->IsHovered()) CurrentStartChoice = choice;
    return false;
}

// ---------------------------------------------------------------------------
// The notification line

int NotificationAlpha(int64_t postedAt, int64_t now) {
    const int64_t dt = now - postedAt;
    // -1 means there is nothing to show, either because nothing was posted or because the line has
    // run out. A time slightly ahead of now is accepted and shows at full strength.
    if (postedAt == -1 || dt >= 3000 || dt < -99999) return -1;
    if (dt < 2000) return 255;
    // Fades from 2000 to 3000: at 2500 the integer division takes off 127 and leaves 128.
    return int(std::max<int64_t>(0, 255 - (dt - 2000) * 255 / 1000));
}

// ---------------------------------------------------------------------------
// Shared computations

void SwapFloats(float& a, float& b) { std::swap(a, b); }

void SwapColors16(float a[4], float b[4]) {
    for (int i = 0; i < 4; ++i) std::swap(a[i], b[i]);
}

int NameHash(const char* text) {
    if (!text) return 0;
    unsigned sum = 0;
    // Each byte is weighted by its place, so order counts: "ab" gives 97 + 196 = 293, "ba" gives
    // 98 + 194 = 292. Unsigned arithmetic lets long texts wrap without undefined behaviour, and
    // the byte cast keeps characters above 127 positive.
    for (unsigned i = 0; text[i]; ++i) sum += unsigned(static_cast<unsigned char>(text[i])) * (i + 1);
    return int(sum);
}

bool IsNearZero(float x) { return x > -0.0001f && x < 0.0001f; }

void Clamp01(float& x) { x = std::clamp(x, 0.0f, 1.0f); }

// The delta counts in 256ths: 64 adds a quarter of the range.
void AdjustLightAmbient(float delta) { opt::LightAmbient = std::clamp(opt::LightAmbient + delta / 256, 0.0f, 1.0f); }

void ResetAllLibrarySelections() {
    for (int kind = 0; kind < 5; ++kind) SetLibrarySelection(kind, -1);
}

void ClearRecentList() {
    ClassArray<_str>& recent = opt::RecentFiles();
    recent.ResetMembers(&recent);
}

bool AnyFaceHasPatch() {
    const scene::PaintScene& s = scene::AppScene;
    for (int i = 0; i < s.Faces.NValues; ++i)
        if (s.Faces[i].MicroVertices) return true;
    return false;
}

bool AnyUVSetMarked() {
    const scene::PaintScene& s = scene::AppScene;
    // One render target with a grid is enough. Without any, voxels count too, but only when a
    // volume exists, is shown in the paint room and beta tools are on. The texture-set question
    // uses this to choose between render targets and UV sets.
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (s.GetRenderTargetGrid(i)) return true;
    return voxel::VoxelVolumeExists() && ShowVoxelsInPaintRoom && opt::ShowBetaTools;
}

int RoomKind() {
    const int room = CurrentRoom();
    // Room 4 is reported as 5 while the current volume is in surface mode. The volume is tested
    // before its mode is asked.
    return room == 4 && voxel::CurrentVolume && voxel::InSurfaceMode(voxel::CurrentVolume) ? 5 : room;
}

BaseWidget* FindHoveredCommandWidget(BaseWidget* root) {
    // A hidden or dead widget ends the search for its whole branch.
    if (!root || !root->IsVisible() || root->Dead) return nullptr;
    BaseWidget* found = root->IsHovered() && root->Name.size() > 1 && root->Name[0] == '$' ? root : nullptr;
    // A match below replaces the parent's, and a later child's replaces an earlier one's, so the
    // deepest match of the last matching branch wins. Children are searched even when the parent
    // is not hovered.
    for (BaseWidget* c : root->Children)
        if (BaseWidget* below = FindHoveredCommandWidget(c)) found = below;
    return found;
}

bool IsWidgetShown(const BaseWidget* widget) {
    for (const BaseWidget* w = widget; w; w = w->GetParentWidget())
        if (!w->IsVisible()) return false;
    // Reached when no ancestor is hidden; a null widget skips the loop and counts as not shown.
    return widget != nullptr;
}

void GetHintImageSize(const char* hint, int* width, int* height) {
    int w = 390, h = 96;
    for (int i = 0; i < paint::ToolCount(); ++i) {
        paint::BasicTool* tool = paint::ToolAt(i);
        int tw = 0, th = 0;
        // The first tool that knows the hint decides. Each tool fills its own pair, so one that
        // declines cannot disturb the default of 390 by 96.
        if (tool && tool->GetItemPreviewSize(hint, &tw, &th)) {
            w = tw;
            h = th;
            break;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

void NoOperation() {}

void DebugTrace(const char*) {}

}  // namespace ui
