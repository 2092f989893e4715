// The Layers and Blending docks of the paint layer stack.
#include "ui/panels/layers_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "paint/layers/layer_utilities.h"
#include "paint/layers/layers.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/commands.h"
#include "ui/file_commands/file_commands.h"
#include "ui/commands/layer_commands.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_state.h"
#include "ui/commands/uv_set_choice.h"
#include "ui/kit/class_panel.h"
#include "ui/kit/docking.h"
#include "ui/kit/folders.h"
#include "ui/kit/hints.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_bar.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"
#include "ui/options/option_values.h"

namespace ui {

using scene::OneLayerInfo;
using scene::PaintScene;

namespace {

constexpr float kDefaultX = -200, kDefaultY = 400, kDefaultSize = 200;
constexpr float kRowHeight = 19;
// The list starts where the depth slider ends: that slider sits at 16 and is 26 high.
constexpr float kListTop = 42;
// The dock must be wider than this to get the two sliders. At the default width of exactly 200 it
// has the combos alone.
constexpr float kSliderWidthPast = 200;
// These two numbers are registered in CreateLayerDocks. The row menu opens the Blending dock by
// its number, so both places must use the same one.
constexpr int kLayersPanelNumber = 2;
constexpr int kBlendingPanelNumber = 24;
// Handed to SelectLayer in place of a layer id by the first button under the list.
constexpr int kNewLayerAboveCurrent = -65536;

PaintScene& Scene() { return scene::AppScene; }

// The layer of an id, or null: unlike GetLayerById it never makes one.
OneLayerInfo* FindLayer(int id) {
    const int at = paint::LayerPosition(Scene(), id);
    return at >= 0 ? Scene().Layers[at] : nullptr;
}

struct ColorOpEntry {
    const char* key;
    const char* betaOffKey;  // shown without the beta tools
};
// The position in this table is the blend mode stored in the layer edits, so reordering entries
// changes what a stored mode means. The count 30 comes back in RefillBlendModeLists and as the
// limit 29 in RebuildLayersDock.
constexpr ColorOpEntry kColorOps[30] = {
    {"LOP_STANDART_BLEND", nullptr}, {"Dissolve", nullptr},      {"Darken", nullptr},
    {"Multiply", nullptr},           {"ColorBurn", nullptr},     {"LinearBurn", nullptr},
    {"Lighten", nullptr},            {"Screen", nullptr},        {"ColorDodge", nullptr},
    {"LinearDodge", nullptr},        {"Overlay", nullptr},       {"SoftLight", nullptr},
    {"HardLight", nullptr},          {"VividLight", nullptr},    {"LinearLight", nullptr},
    {"PinLight", nullptr},           {"HardMix", nullptr},       {"Difference", nullptr},
    {"Exclusion", nullptr},          {"Hue", nullptr},           {"Saturation", nullptr},
    {"Color", nullptr},              {"Lightness", nullptr},     {"LOP_MODULATE2X", nullptr},
    {"LOP_ADD", nullptr},            {"LOP_SUBTRACT", nullptr},  {"LOP_NORMALMAP", nullptr},
    {"LOP_COLORSPECULAR", "LOP_COLORSPECULAR_BETA"},
    {"LOP_EMISSIVE", "LOP_EMISSIVE_BETA"},
    {"LOP_HIGHLIGHT", "LOP_HIGHLIGHT_BETA"},
};
// Here too the position is the stored mode; the limits 5 and 4 further down must follow the
// table's length.
constexpr const char* kDepthOps[5] = {"LOP_ADDDEPTH", "LOP_SUBDEPTH", "LOP_MAXDEPTH", "LOP_MAGNIFY", "LOP_MINIFY"};

const char* ShownKey(const ColorOpEntry& op) {
    return op.betaOffKey && !opt::ShowBetaTools ? op.betaOffKey : op.key;
}

// The value lists by which the Blending dock names a layer's blend modes:
// the names of the Layers dock's combos, the position being the mode.
void RefillBlendModeLists() {
    // The registry hands back the same list on later calls, so it is emptied first; otherwise each
    // rebuild of the Blending dock would append the names again. Refilling also picks up a change
    // of ShowBetaTools.
    Enumerator* colour = EnumeratorRegistry::GetOrCreate("$LRCOLOROP");
    colour->Clear();
    for (int i = 0; i < 30; ++i) colour->Add(ShownKey(kColorOps[i]), i);
    Enumerator* depth = EnumeratorRegistry::GetOrCreate("$LRDEPTHOP");
    depth->Clear();
    for (int i = 0; i < 5; ++i) depth->Add(kDepthOps[i], i);
}

// One context menu entry of a row: key, hint key, command (null key: a
// separator).
enum class RowAction {
    kBlendingList, kDuplicate, kSymmetry0, kSymmetry1, kSymmetry2, kSymmetry3, kCopyChannels, kMergeVisible,
    kMergeDown, kMergeUp, kFreeze, kFreezeInverse, kApplyMask, kApplyBlending, kColorToSpecular, kInvertColor,
    kInvertSpecular, kFill, kFillPainted, kZeroDepth, kZeroColor, kZeroSpecular, kSeparator
};
struct RowMenuEntry {
    const char* key;
    const char* hint;
    RowAction action;
};
// The order here is the order in the menu. The key is both the shown text and the item's Name, set
// in BuildRow.
constexpr RowMenuEntry kRowMenu[] = {
    {"SHOW_LAYER_BLENDING_LIST", "SHOW_LAYER_BLENDING_LIST_HINT", RowAction::kBlendingList},
    {"DUPLICATE_LAYER", "DUPLICATE_LAYER", RowAction::kDuplicate},
    {"DUPLICATE_WITH_FLIP", "DUPLICATE_WITH_FLIP_HINT", RowAction::kSymmetry0},
    {"FLIP_LAYER", "FLIP_LAYER_HINT", RowAction::kSymmetry1},
    {"COPY_BLUE_TO_RED", "COPY_BLUE_TO_RED_HINT", RowAction::kSymmetry2},
    {"COPY_RED_TO_BLUE", "COPY_RED_TO_BLUE_HINT", RowAction::kSymmetry3},
    {"Copy_channels", "Copy_channels_HINT", RowAction::kCopyChannels},
    {"", "", RowAction::kSeparator},
    {"MERGE_VISIBLE", "MERGE_VISIBLE_HINT", RowAction::kMergeVisible},
    {"MERGE_DOWN", "MERGE_DOWN_HINT", RowAction::kMergeDown},
    {"MERGE_UP", "MERGE_UP_HINT", RowAction::kMergeUp},
    {"", "", RowAction::kSeparator},
    {"FREEZE_TRANSP", "FREEZE_TRANSP_HINT", RowAction::kFreeze},
    {"FREEZE_TRANSP_INV", "FREEZE_TRANSP_INV_HINT", RowAction::kFreezeInverse},
    {"APPLY_LMASK", "APPLY_LMASK_HINT", RowAction::kApplyMask},
    {"ApplyBlending", "ApplyBlending_HINT", RowAction::kApplyBlending},
    {"", "", RowAction::kSeparator},
    {"COLOR2SPECULAR", "COLOR2SPECULAR_HINT", RowAction::kColorToSpecular},
    {"INVERTCOLOR", "INVERTCOLOR_HINT", RowAction::kInvertColor},
    {"INVERTSPECULAR", "INVERTSPECULAR_HINT", RowAction::kInvertSpecular},
    {"", "", RowAction::kSeparator},
    {"FILLLAYER", "FILLLAYER_HINT", RowAction::kFill},
    {"FILLLAYERTR", "FILLLAYERTRR_HINT", RowAction::kFillPainted},
    {"", "", RowAction::kSeparator},
    {"SETZEROHEIGHT", "SETZEROHEIGHT_HINT", RowAction::kZeroDepth},
    {"SETZEROCOLOR", "SETZEROCOLOR_HINT", RowAction::kZeroColor},
    {"SETZEROSPECULAR", "SETZEROSPECULAR_HINT", RowAction::kZeroSpecular},
};

// Binds the layer id n and not a row position, so a command still means its layer after the stack
// is reordered. The blending list, channel copy and merge visible entries take no layer. A
// separator has no command and gives null.
WBaseCallback* RowCommand(RowAction action, int n) {
    PenInterface* pi = GetPenInterface();
    using Op = LayerChannelOp;
    switch (action) {
        case RowAction::kBlendingList: return NewCallback(pi, &ShowPanelByNumber, kBlendingPanelNumber);
        case RowAction::kDuplicate: return NewCallback(pi, &DuplicateLayerCommand, n);
        case RowAction::kSymmetry0: return NewCallback(pi, &LayerSymmetryCommand, n, 0);
        case RowAction::kSymmetry1: return NewCallback(pi, &LayerSymmetryCommand, n, 1);
        case RowAction::kSymmetry2: return NewCallback(pi, &LayerSymmetryCommand, n, 2);
        case RowAction::kSymmetry3: return NewCallback(pi, &LayerSymmetryCommand, n, 3);
        case RowAction::kCopyChannels: return NewCallback(pi, &paint::RunCopyChannelsDialog);
        case RowAction::kMergeVisible: return NewCallback(pi, &MergeVisibleLayersCommand);
        case RowAction::kMergeDown: return NewCallback(pi, &MergeLayerDownCommand, n);
        case RowAction::kMergeUp: return NewCallback(pi, &MergeLayerUpCommand, n);
        case RowAction::kFreeze: return NewCallback(pi, &FreezeByLayerCommand, n, 0);
        case RowAction::kFreezeInverse: return NewCallback(pi, &FreezeByLayerCommand, n, 1);
        case RowAction::kApplyMask: return NewCallback(pi, &ApplyLayerMaskCommand, n);
        case RowAction::kApplyBlending: return NewCallback(pi, &ApplyBlendingCommand, n);
        case RowAction::kColorToSpecular: return NewCallback(pi, &LayerChannelCommand, n, int(Op::kColorToSpecular));
        case RowAction::kInvertColor: return NewCallback(pi, &LayerChannelCommand, n, int(Op::kInvertColor));
        case RowAction::kInvertSpecular: return NewCallback(pi, &LayerChannelCommand, n, int(Op::kInvertSpecular));
        case RowAction::kFill: return NewCallback(pi, &FillLayerCommand, n, 0);
        case RowAction::kFillPainted: return NewCallback(pi, &FillLayerCommand, n, 1);
        case RowAction::kZeroDepth: return NewCallback(pi, &LayerChannelCommand, n, int(Op::kZeroDepth));
        case RowAction::kZeroColor: return NewCallback(pi, &LayerChannelCommand, n, int(Op::kZeroColor));
        case RowAction::kZeroSpecular: return NewCallback(pi, &LayerChannelCommand, n, int(Op::kZeroSpecular));
        case RowAction::kSeparator: break;
    }
    return nullptr;
}


// The widget and every parent are visible.
bool Shown(const BaseWidget* w) {
    // The test starts with w itself. A null w passes as shown, so a caller that needs a widget
    // checks for null first, as BuildLayersPanel does.
    for (; w; w = w->GetParentWidget())
        if (!w->IsVisible()) return false;
    return true;
}

// Reads back the id that BuildRow wrote into the row's Name. Null, a widget of another name and
// the bare prefix all give -1, which the drop handlers take as "not a layer row".
int LayerIdOfRow(const BaseWidget* w) {
    if (!w) return -1;
    const std::string& name = w->Name;
    const size_t prefix = std::char_traits<char>::length(kLayerRowPrefix);
    if (name.size() <= prefix || name.compare(0, prefix, kLayerRowPrefix) != 0) return -1;
    return std::atoi(name.c_str() + prefix);
}

// The row's context menu opens under the pointer at the right button's
// release.
bool OpenRowMenu(TextMenu* menu) {
    BaseWidget* row = GetCurrentWidget();
    if (!row || !menu) return false;
    OpenRowMenuAtPointer(menu, row);
    return true;
}

// Paint callback of the drag handle, whose parent is the row. The dragged row is tested as well as
// hovering, so that the handle stays visible when the pointer leaves the row during a drag.
bool ShowOnParentHover() {
    BaseWidget* w = GetCurrentWidget();
    BaseWidget* p = w ? w->GetParentWidget() : nullptr;
    if (!p) return false;
    const bool over = p->IsHovered() || w->IsHovered() || DraggedWidget() == p;
    if (auto* t = dynamic_cast<DrawTexRect*>(w))
        for (uint32_t& c : t->CornerColours) c = over ? 0xFFFFFFFFu : 0;
    return false;
}

// Runs when a row's drag starts and works as a pair with RestoreWidgetPosition. Dragging moves the
// row widget itself, so its place in the list is kept in FloatX and FloatY.
bool RememberWidgetPosition() {
    if (BaseWidget* w = GetCurrentWidget()) {
        w->FloatX = w->X;
        w->FloatY = w->Y;
    }
    return false;
}

// Puts the row back at the end of its drag, whether or not the drop was taken. A new order shows
// through the rebuild of the list, not through the moved widget.
bool RestoreWidgetPosition() {
    if (BaseWidget* w = GetCurrentWidget()) {
        w->X = w->FloatX;
        w->Y = w->FloatY;
    }
    return false;
}

// The layer icon sheet: 16 x 2 cells of 16 pixels, shared with the voxel
// layer panel.
constexpr int kLayerSheetColumns = 16, kLayerSheetRows = 2;

// The lowest byte of the font colour decides: below 0x80 the text counts as dark and gets the dark
// icons. RebuildLayersDock asks once per rebuild, so a changed font colour reaches these icons at
// the next one.
int IconSheetOfTheme() {
    static OnceTexture dark, light;
    return (opt::FontColor1 & 0xFFu) < 0x80 ? dark.Get("textures/dark/LayersIcons.tga")
                                            : light.Get("textures/light/LayersIcons.tga");
}

// k is the layer's position in the stack and n its id. Most callbacks bind n; the name's drawing
// and renaming bind k, which holds because LayerListHash depends on the order and has the rows
// built anew. With W = 200 and an allowance of 10 the row spans 28 to 191.
void BuildRow(BaseWidget* list, float W, float allowance, float y, int k, int n, bool perPixel) {
    auto* row = PlaceWidget(list, new FrameWidget, 28, y + 1, W - allowance - 27, 18);
    // LayerIdOfRow parses this name to learn which layer was dragged and which was dropped on, so
    // the prefix and the plain decimal id must stay.
    row->Name = kLayerRowPrefix + std::to_string(n);
    row->SetHint("SELECT_LAYER_HINT");
    row->Colour = 0;
    PenInterface* pi = GetPenInterface();
    row->SetCallback(kEventPaint, NewCallback(pi, &LayerRowSelectDraw, n));
    // Left-down handlers already on the widget go first, so that LayerItemClick does not run
    // beside another one.
    row->RemoveCallbacks(kEventLeftDown);
    row->SetCallback(kEventLeftDown, NewCallback(pi, &LayerItemClick, n));
    row->SetCallback(kEventDrop, NewCallback(pi, &DropLayerCommand));
    row->SetCallback(kEventDragStarted, NewCallback(pi, &RememberWidgetPosition));
    row->SetCallback(kEventDragEnded, NewCallback(pi, &RestoreWidgetPosition));

    auto* handle = PlaceWidget(row, new FrameWidget, W - allowance - 50, 1, 16, 16);
    handle->Name = "LayerHandle";
    handle->Colour = 0;
    static OnceTexture move;
    handle->SetIcon(move.Get("textures/icons/move_area_16.tga"), 16, 16);
    handle->SetCallback(kEventPaint, NewCallback(pi, &ShowOnParentHover));
    // The list's drag scrolling leaves a press on the handle alone, so that
    // the handle drags its row.
    handle->State2 |= kState2NoDragScroll;
    // The layer at position 0 stays in place unless a UV set is marked; without that its handle
    // does not move the row.
    if (perPixel || k > 0) handle->MakeMovable(row, false);

    // Without a marked UV set the bottom row is reduced to its name and handle: no context menu,
    // no eye and no renaming.
    const bool full = k > 0 || perPixel;
    if (full) {
        auto* menu = new TextMenu(3, 0, "LayerRowMenu");
        menu->FillParent = false;
        menu->ShowHolder = false;
        PlaceWidget(row, menu, 0, 0, 0, 18);
        menu->Colour = opt::InterfaceColor1;
        for (const RowMenuEntry& e : kRowMenu) {
            if (e.action == RowAction::kSeparator) {
                menu->AddSeparator();
                continue;
            }
            // Merging down is offered from position 2 up. Position 1 has just the bottom layer
            // beneath it, and position 0 has nothing.
            if (e.action == RowAction::kMergeDown && k <= 1) continue;
            TextWidget* item = menu->AddTextItem(e.key, e.hint, nullptr, false);
            if (!item) continue;
            // Plain items: hot keys and scripts reach only the menus' commands.
            item->Name = e.key;
            item->SetCallback(kEventLeftDown, RowCommand(e.action, n));
            if (e.action == RowAction::kApplyMask)
                item->SetCallback(kEventPaint, NewCallback(pi, &LayerMaskItemState, n));
        }
        row->SetCallback(kEventRightUp, NewCallback(pi, &OpenRowMenu, menu));

        // The eye is a child of the list and not of the row, left of the row's start at 28. So it
        // stays put while the row is dragged, and a click on it does not select the layer.
        auto* eye = PlaceWidget(list, new DrawTexRect, 5, y, 19, 19);
        eye->Name = "eye" + std::to_string(n);
        eye->SetHint("TOGGLE_LAYER_VISIBILITY_HINT");
        eye->SetCallback(kEventPaint, NewCallback(pi, &DrawLayerVisibilityIcon, n));
        eye->SetCallback(kEventLeftDown, NewCallback(pi, &ToggleLayerVisibilityCommand, n));
        // DrawLayerVisibilityIcon works on the current widget. Making the eye current for this one
        // call gives it icon and colour before its first paint event; the restore must follow, or
        // later code would see the eye as current.
        SetCurrentWidget(eye);
        DrawLayerVisibilityIcon(n);
        RestoreCurrentWidget();
    }
    auto* name = PlaceWidget(row, new TextWidget, 2, -1, W - allowance - 50, 19);
    name->FontSize = 12;
    name->Align = 0;
    name->Name = "LayerName";
    name->SetCallback(kEventPaint, NewCallback(pi, &LayerNameDraw, k));
    if (full) name->SetCallback(kEventLeftDouble, NewCallback(pi, &RenameLayer, k));
}

void RebuildLayersDock(BaseWidget* dock) {
    PaintScene& s = Scene();
    // Whole sizes keep the children on whole pixels. The width is written back to the dock, the
    // height is rounded just for the layout here.
    const float W = std::floor(dock->Width), H = std::floor(dock->Height);
    dock->Width = W;
    const bool perPixel = AnyUVSetMarked();
    // Must come before the first PlaceWidget: later it would mark the new children as well.
    dock->MarkChildrenDead();
    // The sliders and combos below keep pointers into this shared record and write their values
    // straight into it, so it has to outlive the widgets.
    LayerEdits& e = CurrentLayerEdits();
    PenInterface* pi = GetPenInterface();

    float comboX = 2;
    if (W > kSliderWidthPast) {
        auto* opacity = PlaceWidget(dock, new SimpleSlider(opt::InterfaceColor1, &e.ColorTransparency.edited, 0, 1), 0, -5,
                            W / 2, 26);
        opacity->Name = "COLOR_OPACITY";
        opacity->Label = GetLocalizedText("COLOR_OPACITY");
        opacity->LabelSize = 12;
        auto* depth = PlaceWidget(dock, new SimpleSlider(opt::InterfaceColor1, &e.DepthTransparency.edited, 0, 2), 0, 16,
                          W / 2, 26);
        depth->Name = "GEOMETRY_MOD";
        depth->Label = GetLocalizedText("GEOMETRY_MOD");
        depth->LabelSize = 12;
        // Opacities read in percent, as on the pen bar and in the Blending dock.
        opacity->Scale = depth->Scale = 100;
        opacity->FitToLabel();
        depth->FitToLabel();
        // Both sliders take the width of the longer label so that the combos line up. Fitted
        // widths of 90 and 104 make both 104, and the combos then start at 101.
        const float widest = std::max(opacity->Width, depth->Width);
        opacity->Width = depth->Width = widest;
        comboX = widest - 3;
    }
    auto* colorOp = PlaceWidget(dock, new ComboBox, comboX, -2, W - comboX - 1, 19);
    colorOp->Name = "LayerColorOp";
    colorOp->SetHint("LAYER_COLOROP_HINT");
    colorOp->ItemFontSize = 12;
    colorOp->Bound = &e.ColorOp.edited;
    // The hint is looked up by the plain key even where the beta-off name is shown.
    for (const ColorOpEntry& op : kColorOps) colorOp->AddListItem(ShownKey(op), (std::string(op.key) + "_HINT").c_str());
    // A stored mode outside the table is limited for the display alone; the value in the record is
    // left as it is.
    colorOp->Selected = std::clamp(e.ColorOp.edited, 0, 29);
    colorOp->SetCallback(kEventValueChanged, NewCallback(pi, &SyncCurrentLayerEdits));
    auto* depthOp = PlaceWidget(dock, new ComboBox, comboX, 19, W - comboX - 1, 19);
    depthOp->Name = "LayerDepthOp";
    depthOp->SetHint("LAYER_DEPTHOP_HINT");
    depthOp->ItemFontSize = 12;
    depthOp->Bound = &e.DepthOp.edited;
    for (const char* key : kDepthOps) depthOp->AddListItem(key, (std::string(key) + "_HINT").c_str());
    depthOp->Selected = std::clamp(e.DepthOp.edited, 0, 4);
    depthOp->SetCallback(kEventValueChanged, NewCallback(pi, &SyncCurrentLayerEdits));

    // This comes to H - 69. Starting at 42, the list ends at H - 27, four pixels above the button
    // strip. A dock 85 or less high gets no list.
    const float listHeight = H - 2 * kRowHeight - 31;
    if (listHeight > 16) {
        auto* list = PlaceWidget(dock, new BaseWidget, 0, kListTop, W, listHeight);
        list->Name = "LayerList";
        const float allowance = float(std::max(PanelScrollerWidth, 0));
        float y = 0;
        // Runs from the top of the stack down, so the last layer is the first row and position 0
        // the lowest. y advances in the loop header, so an empty entry leaves a blank row.
        for (int k = s.Layers.NValues - 1; k >= 0; --k, y += kRowHeight)
            if (const OneLayerInfo* l = s.Layers[k]) BuildRow(list, W, allowance, y, k, l->LayerID, perPixel);
        list->AddVScroller("LAYERS", false);
        // Drawn without the scroller's clip rectangle, which inside a dock
        // panel hides the rows.
        list->State &= uint8_t(~kStateClips);
    }

    auto* strip = PlaceWidget(dock, new FrameWidget, 1, H - 23, W - 1, 20);
    strip->Colour = opt::InterfaceColor1;
    // The sliders are given no callback here. Their edits are picked up because this strip calls
    // SyncCurrentLayerEdits whenever it paints, so the strip is more than a background.
    strip->SetCallback(kEventPaint, NewCallback(pi, &SyncCurrentLayerEdits));
    PlaceWidget(dock, new BaseWidget, 1, H - 22, W - 1, 26);
    const int sheet = IconSheetOfTheme();
    static const char* const kHints[6] = {"ADD_NEW_LAYER_HINT",   "DELETE_LAYER_HINT",    "MERGE_DOWN_HINT",
                                          "DUPLICATE_LAYER",      "MOVE_LAYER_UP_HINT",   "MOVE_LAYER_DOWN_HINT"};
    // Icons and buttons are separate widgets: a 16 pixel icon with its 20 pixel button placed over
    // it, two pixels of margin to each side. Icon i of the sheet, hint i and case i of the switch
    // below belong together.
    for (int i = 0; i < 6; ++i) {
        auto* icon = PlaceWidget(dock, new DrawTexRect, 4 + 20.0f * float(i), H - 21, 16, 16);
        if (sheet >= 0) icon->SetIcon(sheet, i, kLayerSheetColumns, kLayerSheetRows);
        icon->Shader = comms::RenderSystem::GetScreenShader("hud_smooth");
    }
    for (int i = 0; i < 6; ++i) {
        auto* button = PlaceWidget(dock, new PanelWidget, 2 + 20.0f * float(i), H - 22, 20, 20);
        button->Name = std::string("LayerButton") + char('0' + i);
        button->SetHint(kHints[i]);
        button->Colour = 0;
        // The hover colour is translucent since the button lies over its icon.
        button->SetCallback(kEventPaint, NewCallback(pi, &TwoColourHover, 0x60FFFFFFu, 0u));
        WBaseCallback* command = nullptr;
        switch (i) {
            case 0: command = NewCallback(pi, &SelectLayer, kNewLayerAboveCurrent); break;
            case 1:
                // The buttons pass -1 where the row menu passes a layer id, as they belong to no
                // particular row.
                command = NewCallback(pi, &DeleteLayerCommand, -1);
                button->SetCallback(kEventDrop, NewCallback(pi, &DropOnDeleteLayer));
                break;
            case 2: command = NewCallback(pi, &MergeLayerDownCommand, -1); break;
            case 3: command = NewCallback(pi, &DuplicateLayerCommand, -1); break;
            case 4: command = NewCallback(pi, &MoveLayerUpCommand, -1); break;
            case 5: command = NewCallback(pi, &MoveLayerDownCommand, -1); break;
        }
        button->SetCallback(kEventLeftDown, command);
    }
}

void RebuildBlendingDock(BaseWidget* dock, OneLayerInfo* current) {
    dock->MarkChildrenDead();
    dock->SendEvent(kEventPaint);
    dock->SendEvent(kEventPaint);
    // The link and blend mode lists are brought up to date before the class panel is built,
    // because the panel names the layer's values through them.
    paint::RefillLayerLinkList(Scene());
    RefillBlendModeLists();
    PanelRect rect{2, 2, dock->Width - 20, dock->Height - 2};
    // The panel is built over the layer object itself. That is why BlendingHash includes its
    // address and ForgetLayerRecords clears the dock.
    BuildClassPanel(dock, rect, "", nullptr, current, nullptr, nullptr, nullptr);
    dock->AddVScroller("LOPT", false);
}

bool TakeDroppedImage() { return AddLayerWithDroppedImage(); }

// Laying out a page closes the floating windows: after an interface rebuild
// (a new menu bar) the docks come back when they were shown before it.
KeepShownInRoom& LayerDocksKeeper() {
    static KeepShownInRoom keep;
    return keep;
}

void KeepDocksShownAcrossRebuilds() {
    // The keeper follows the Layers dock alone, but both docks are reopened. Layers comes last so
    // that its tab ends up in front.
    LayerDocksKeeper().Frame(LayersDock(), [] {
        OpenDockPanel(BlendingDock());
        OpenDockPanel(LayersDock());
    });
}

// A page layout gives each shown panel of a floating window a window of its
// own; the two layer docks are the two tabs of one "LAYINFO" window, as they
// were made, so two such windows become one again (Layers in front). A dock
// the user tore off (kFlag2WasUndocked) or docked keeps its place.
void KeepLayerDocksTogether() {
    BaseWidget* layers = LayersDock();
    BaseWidget* blending = BlendingDock();
    if (!layers || !blending || ((layers->Flags2 | blending->Flags2) & kFlag2WasUndocked)) return;
    BaseWidget* home = layers->GetParentWidget();
    BaseWidget* other = blending->GetParentWidget();
    // An equal parent means the docks already share a window, and there is nothing to do.
    if (!home || !other || home == other || home->Dead || other->Dead) return;
    if (home->GetWidgetTypeId() != kTypeDockableHeader || other->GetWidgetTypeId() != kTypeDockableHeader) return;
    if (home->IsInDockSpace() || other->IsInDockSpace()) return;
    // Each window must hold exactly its one layer dock. A window that also holds another panel is
    // left alone.
    if (TabPanels(home).size() != 1 || TabPanels(other).size() != 1) return;
    // Taken before the move, since one visible window is enough for the joined one to be shown.
    const bool shown = home->IsVisible() || other->IsVisible();
    blending->RemoveFromParent();
    home->AddChild(blending);
    // The last child, the one just added, is turned in to stand right before Layers: {a, Layers,
    // Blending} becomes {a, Blending, Layers}. The other children keep their order.
    auto& list = home->Children;
    const auto at = std::find(list.begin(), list.end(), layers);
    std::rotate(at, list.end() - 1, list.end());
    home->Name = "LAYINFO";
    static_cast<DockableHeader*>(home)->ActiveTab = "Layers";
    if (shown) home->State |= kStateVisible;
    // The emptied window is dropped last; by now the Blending dock hangs under home and does not
    // go with it.
    other->MarkDead();
}

}  // namespace

// Returns the pointer by reference because CreateLayerDocks fills it and hands its address to
// WatchWidgetPointer, so the storage must be static. It is null until the dock is made.
BaseWidget*& LayersDock() {
    static BaseWidget* dock = nullptr;
    return dock;
}
BaseWidget*& BlendingDock() {
    static BaseWidget* dock = nullptr;
    return dock;
}
// Hash of the list the Layers dock was last built from. Setting it to -1 makes the next visible
// pass rebuild the rows.
int& KeptLayerListHash() {
    static int hash = -1;
    return hash;
}
int& KeptBlendingHash() {
    static int hash = 0;
    return hash;
}

// Each id is weighted by its position so that a swap counts: ids {0, 1} give 2 + 1 + 4 = 7, ids
// {1, 0} give 2 + 2 + 2 = 6, both before the dock's size is added. Names and visibility are left
// out because the rows fetch them at each paint.
int LayerListHash(const PaintScene& s, float layersDockSize) {
    int hash = s.Layers.NValues;
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (const OneLayerInfo* l = s.Layers[i]) hash += (i + 1) * (l->LayerID + 1);
    return int(float(hash) + layersDockSize);
}

// The address of the current layer makes a new selection rebuild the dock. Ids, order and name
// lengths are in it because the dock's link list is refilled from the layers. The sum is unsigned,
// so it may wrap.
int BlendingHash(const PaintScene& s, const OneLayerInfo* current, float docksSize) {
    auto hash = uint32_t(uintptr_t(current));
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (const OneLayerInfo* l = s.Layers[i])
            hash += uint32_t((i + 1) * (l->LayerID + 1)) + uint32_t(std::strlen(l->Name.c_str()));
    return int(hash + uint32_t(int(docksSize)));
}

// Can be called repeatedly: a dock that exists is skipped, while the panel numbers are set again.
// Resetting the hash has the Blending dock filled at the next BuildLayersPanel.
void CreateLayerDocks() {
    KeptBlendingHash() = 0;
    // Blending first, so that the Layers tab is the one shown.
    const char* names[2] = {"Blending", "Layers"};
    BaseWidget** refs[2] = {&BlendingDock(), &LayersDock()};
    // Must be read before the loop, which fills LayersDock.
    const bool fresh = !LayersDock();
    // The first docks come with the model, in the room it opened in. Docks
    // made again by an interface rebuild open only in a room that showed
    // them before it; the keeper brings them back in the others' rooms.
    KeepShownInRoom& keeper = LayerDocksKeeper();
    const bool remade = fresh && keeper.SeenAnywhere();
    // Three cases: the first docks open, remade docks open in a room that showed them before, and
    // in other rooms they are made but stay hidden.
    const bool openHere = !remade || keeper.WasShownIn(CurrentRoom());
    for (int i = 0; i < 2; ++i) {
        if (*refs[i]) continue;
        FrameWidget* dock = CreateDockPanel(names[i], names[i], kDefaultX, kDefaultY, kDefaultSize, kDefaultSize,
                                            true, 40, 3000, 50, 3000, false, false, true);
        if (!dock) continue;
        *refs[i] = dock;
        WatchWidgetPointer(refs[i]);
        dock->SetCallback(kEventFilesDropped, NewCallback(GetPenInterface(), &TakeDroppedImage));
        // A dock window made anew for the group starts hidden.
        if (openHere) OpenDockPanel(dock);
    }
    SetPanelByNumber(kLayersPanelNumber, LayersDock());
    SetPanelByNumber(kBlendingPanelNumber, BlendingDock());
    if (fresh) {
        KeptLayerListHash() = -1;
        // Opened with the model in this room: the page laid out in the
        // same frame must not take them away for good.
        if (openHere) keeper.ShownHere();
    }
}

// The menu bar asks for the docks whenever the scene has content; a scene of
// volumes only has no paint layers to list, and the docks would float empty
// over the view. The panel's own rebuild makes them when a paint model comes.
void EnsureLayerPanels() {
    if (Scene().Faces.NValues > 0) CreateLayerDocks();
}

// Empties the docks but keeps them. Their widgets refer to layer objects, so they must go before
// those do, and the reset hashes have both docks filled again even if the new scene hashes the
// same.
void ForgetLayerRecords() {
    for (BaseWidget* dock : {BlendingDock(), LayersDock()})
        if (dock) dock->MarkChildrenDead();
    KeptBlendingHash() = 0;
    KeptLayerListHash() = -1;
}

// Compares hashes and rebuilds just the dock whose content or size changed. Docks are made,
// reopened and joined first, so that the sizes entering the hashes are those after that work. The
// result is false on both paths.
bool BuildLayersPanel() {
    PaintScene& s = Scene();
    // Nothing to list before a paint model arrives.
    if (s.CurrentLayerId == -1 || s.Faces.NValues == 0) return false;
    OneLayerInfo* current = s.GetLayerById(s.CurrentLayerId);
    if (!LayersDock()) CreateLayerDocks();
    FinishLayerEditOnRelease();
    KeepDocksShownAcrossRebuilds();
    KeepLayerDocksTogether();
    BaseWidget* layers = LayersDock();
    BaseWidget* blending = BlendingDock();
    // Both docks' sizes enter the Blending hash, so resizing either one rebuilds the Blending
    // dock.
    float sizes = 0;
    if (blending) sizes += blending->Width + blending->Height;
    if (layers) sizes += layers->Width + layers->Height;
    const int blendHash = BlendingHash(s, current, sizes);
    if (blending && blendHash != KeptBlendingHash()) {
        KeptBlendingHash() = blendHash;
        RebuildBlendingDock(blending, current);
    }
    const int listHash = LayerListHash(s, layers ? layers->Width + layers->Height : 0);
    // A hidden Layers dock is not rebuilt and its hash is not stored, so the change is still seen
    // when the dock is shown again. The Blending dock above is rebuilt hidden or not.
    if (layers && listHash != KeptLayerListHash() && Shown(layers)) {
        KeptLayerListHash() = listHash;
        RebuildLayersDock(layers);
    }
    return false;
}

// ---- row callbacks

bool LayerRowSelectDraw(int layerId) {
    auto* row = dynamic_cast<FrameWidget*>(GetCurrentWidget());
    if (!row) return false;
    // Colour 0 marks an unlit row. LayerNameDraw reads the alpha of this colour to tell lit rows
    // from the rest.
    const bool lit = layerId == Scene().CurrentLayerId || row->IsHovered();
    row->Colour = lit ? opt::HighlightColor1 : 0;
    // A row's hint shows without the usual delay, fully opaque.
    TooltipAnchor& hint = Tooltip();
    if (row->IsHovered() && hint.set) hint.time = g_widgetTicks() - kTooltipDelayMs - 255;
    return false;
}

// Ctrl+click freezes by the layer, with the same argument as the menu's inverse freeze, and leaves
// the selection alone.
bool LayerItemClick(int layerId) {
    if (app::IsCtrlPressed())
        FreezeByLayerCommand(layerId, 1);
    else
        SelectLayer(layerId);
    // The click was the row's: the view does not see a held button.
    ClearViewPress();
    return false;
}

bool DropLayerCommand() {
    BaseWidget* target = GetCurrentWidget();
    auto* dragged = static_cast<BaseWidget*>(Input().DropPayload);
    if (!dragged || dragged == target || !target) return false;
    // The half decides between above and below. On an 18 high row at 100, a pointer at 108 is in
    // the upper half and one at 109 in the lower.
    const bool upperHalf = float(Input().MouseY) < target->ScreenY + target->Height / 2;
    // A payload that is not a layer row arrives as -1 and is refused in DropLayerOnRow.
    return DropLayerOnRow(LayerIdOfRow(dragged), LayerIdOfRow(target), upperHalf, app::IsAltPressed());
}

bool DropLayerOnRow(int from, int to, bool upperHalf, bool alt) {
    if (from < 0 || !FindLayer(from)) return false;
    // The dragged row's layer is the one that moves.
    SelectLayer(from);
    if (to < 0) return false;
    // A row dropped on itself lets the row beneath take the drop.
    if (from == to && !alt) return false;
    PaintScene& s = Scene();
    // Checked before anything is duplicated, so that a refused Alt drop leaves no stray copy.
    if (!FindLayer(to)) return false;
    // Unless a UV set is marked, nothing goes beneath layer 0: a drop on its lower half counts as
    // above.
    const bool above = upperHalf || (to == 0 && !AnyUVSetMarked());
    // With Alt the copy moves and becomes the selected layer while the original stays. This is
    // also why Alt permits a drop on the layer's own row.
    const int moved = alt ? paint::DuplicateLayer(s, from) : from;
    paint::MoveLayerTo(s, moved, to, above);
    SelectLayer(moved);
    return true;
}

bool DropOnDeleteLayer() {
    // The payload is just checked for being a layer row; the delete then runs with -1, as a click
    // on the button does.
    if (LayerIdOfRow(static_cast<BaseWidget*>(Input().DropPayload)) < 0) return false;
    DeleteLayerCommand(-1);
    return true;
}

// Ids of the layers that were visible before an Alt+click showed one alone. An empty set means
// that the next Alt+click hides the others, a filled one that it restores.
std::vector<int>& LayerSoloSet() {
    static std::vector<int> solo;
    return solo;
}

bool ToggleLayerVisibilityCommand(int layerId) { return FlipLayerVisibility(layerId, app::IsAltPressed()); }

bool FlipLayerVisibility(int layerId, bool alone) {
    PaintScene& s = Scene();
    OneLayerInfo* layer = FindLayer(layerId);
    if (!layer) return false;
    // Taken before any flag changes, so that the saved list holds the old visibility;
    // WriteLayersUndo follows after the changes.
    paint::SaveLayerListXml(s, s.LayerListXml);
    auto show = [&s](OneLayerInfo* l, bool visible) {
        // Layers already in the wanted state are skipped, so SetLayerVisible runs for real
        // changes.
        if (l->Visible != visible) paint::SetLayerVisible(s, l->LayerID, visible);
    };
    std::vector<int>& solo = LayerSoloSet();
    if (alone && !solo.empty()) {
        // The second Alt+click brings back what the first one hid.
        for (int i = 1; i < s.Layers.NValues; ++i)
            if (OneLayerInfo* l = s.Layers[i])
                show(l, l->LayerID == layerId || std::find(solo.begin(), solo.end(), l->LayerID) != solo.end());
        solo.clear();
    } else if (alone) {
        // The visible layers are noted before any is hidden. With 1 and 3 of three layers visible,
        // Alt+click on 3 stores {1, 3} and leaves 3; the next one on 3 brings 1 back. Position 0
        // is left out of all these loops.
        for (int i = 1; i < s.Layers.NValues; ++i)
            if (s.Layers[i] && s.Layers[i]->Visible) solo.push_back(s.Layers[i]->LayerID);
        for (int i = 1; i < s.Layers.NValues; ++i)
            if (OneLayerInfo* l = s.Layers[i]) show(l, l->LayerID == layerId);
    } else {
        paint::SetLayerVisible(s, layerId, !layer->Visible);
    }
    paint::WriteLayersUndo(s, layerId);
    return true;
}

bool DrawLayerVisibilityIcon(int layerId) {
    auto* eye = dynamic_cast<DrawTexRect*>(GetCurrentWidget());
    if (!eye) return false;
    // A layer that no longer exists is drawn as visible, and FindLayer does not create it.
    const OneLayerInfo* layer = FindLayer(layerId);
    const bool hidden = layer && !layer->Visible;
    eye->SetIcon(-1, 42, 0, 0);
    // The widget's own colour stays white: the corner colours alone tint
    // the icon, and a hidden layer's eye is faint.
    eye->Colour = 0xFFFFFFFFu;
    const uint32_t colour = (opt::FontColor1 & 0xFFFFFFu) | (hidden ? 0x60000000u : 0xFF000000u);
    for (uint32_t& c : eye->CornerColours) c = colour;
    return false;
}

bool RenameLayer(int index) {
    BaseWidget* w = GetCurrentWidget();
    PaintScene& s = Scene();
    // index is a stack position bound when the row was built, so it is checked against the present
    // stack before use.
    if (!w || index < 0 || index >= s.Layers.NValues || !s.Layers[index]) return false;
    // A double click away from the name is taken without effect.
    const InputState& in = Input();
    if (float(in.MouseX) < w->ScreenX || float(in.MouseX) > w->ScreenX + w->Width || float(in.MouseY) < w->ScreenY ||
        float(in.MouseY) > w->ScreenY + w->Height)
        return true;
    char text[app::kInputTextBoxSize] = {};
    // The box edits a fixed buffer, so a name longer than that is cut to fit.
    std::snprintf(text, sizeof text, "%s", s.Layers[index]->Name.c_str());
    // The box opens over the name, placed as the other rename boxes are.
    const int cx = int(w->ScreenX + w->Width / 2);
    const int cy = int(w->ScreenY + w->Height / 2);
    // The name changes when the box returns true. No rebuild of the rows is needed, as
    // LayerNameDraw fetches the name at each paint.
    if (app::InputTextBox(cx, cy, text)) s.Layers[index]->Name.Set(text);
    return true;
}

bool LayerNameDraw(int index) {
    auto* text = dynamic_cast<TextWidget*>(GetCurrentWidget());
    PaintScene& s = Scene();
    if (!text || index < 0 || index >= s.Layers.NValues || !s.Layers[index]) return false;
    const OneLayerInfo* l = s.Layers[index];
    text->Text = l->Name.c_str();
    const bool lit = l->LayerID == s.CurrentLayerId || text->IsHovered();
    text->TextColour = lit ? opt::FontHighlightColor1 : opt::FontColor1;
    // The row under a running drag (not the dragged row itself, which
    // follows the pointer) is the drop target: its back colour shows at half
    // alpha, every other row's fully.
    BaseWidget* row = text->GetParentWidget();
    // Relies on LayerRowSelectDraw having set the row's colour. Unlit rows have alpha 0 and stay
    // untouched.
    if (row && (row->Colour >> 24) != 0) {
        const BaseWidget* dragged = DraggedWidget();
        const float x = float(Input().MouseX), y = float(Input().MouseY);
        // The right and lower edges are excluded, so a pointer on a border belongs to one row at
        // most. Just the alpha is replaced below; the highlight colour itself stays.
        const bool target = dragged && dragged != row && x >= row->ScreenX && x < row->ScreenX + row->Width &&
                            y >= row->ScreenY && y < row->ScreenY + row->Height;
        row->Colour = (row->Colour & 0xFFFFFFu) | (target ? 0x80000000u : 0xFF000000u);
    }
    return false;
}

// The path is read from the input state, so this has to run while the drop is being handled.
bool AddLayerWithDroppedImage() { return OpenImageAsNewLayer(Input().DroppedFile.c_str()); }

}  // namespace ui
