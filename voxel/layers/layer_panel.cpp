// The layer panel "VoxTree", the decoration of the branch rows and the
// branch's pop-up menu.
#include "voxel/layers/layer_panel.h"
#include "voxel/tool/param_commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>

#include "app/services/dialog_utils.h"
#include "app/input/input_boxes.h"
#include "app/input/key_table.h"
#include "ClassEngine/members.h"
#include "comms/core/input.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/progress_box.h"
#include "paint/tools/tool_registry.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/room_commands.h"
#include "ui/kit/icons.h"
#include "ui/menus/interface.h"
#include "ui/menus/menu_bar.h"
#include "ui/kit/menus.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panel_builders.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/panels/tool_params_panel.h"
#include "ui/kit/ui_basics.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"
#include "ui/commands/drag_metadata.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/widget_tree.h"
#include "voxel/data/volume_file.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/layer_commands.h"
#include "voxel/render/layer_visibility.h"
#include "voxel/layers/merge_files.h"
#include "voxel/primitives/point_clouds.h"
#include "voxel/tool/room_services.h"
#include "voxel/render/shader_params.h"
#include "voxel/core/surface_dab.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_cache.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Revision the standing panel was built for. UpdateLayerPanel compares it with
// ComputeLayerPanelRevision and builds the panel anew when they differ, so whatever the rows show
// must take part in that sum or be brought up to date by a paint callback.
int LayerPanelRevision = -1;
// Goes up after a successful build; frames that keep the standing panel, and builds that give no
// panel, leave it alone.
int LayerPanelBuildCount = 0;

// One object for the whole run. MergePointCloud hands it to the dialog, which edits it in place,
// so the values entered for one cloud are offered again for the next.
CloudParams& PointCloudSettings() {
    static CloudParams params;
    return params;
}

namespace {

// Null makes the next UpdateLayerPanel build a panel whatever the revision says.
ui::BaseWidget* g_panel = nullptr;

// Position i in this table, in kButtonHints and in the switch of PressLayerPanelButton is the same
// button, so moving one entry means moving it in all three. Positions 1 and 9 are also tested by
// number in ButtonDrop, ButtonPaint and AddToolbar.
constexpr int kButtonIcons[10] = {0, 1, 3, 6, 7, 8, 9, 10, 11, 14};
constexpr const char* kButtonHints[10] = {"ADD_NEW_LAYER_HINT",  "DELETE_LAYER_HINT",
                                          "DUPLICATE_LAYER",     "EditCurrObjShaderParam_HINT",
                                          "CloneSpace_HINT",     "MakeSymm_HINT",
                                          "IncRes_HINT",         "CloneDegrade_HINT",
                                          "Clear_HINT",          "Cache_HINT"};
// Icons are 16 x 16 cells of a sheet 16 cells wide and 2 high.
constexpr int kSheetColumns = 16, kSheetRows = 2;

// Each theme has its own slot, filled on first use. The value -2 means not asked for yet; whatever
// else the loader returns is kept, so the paint callbacks can call this every frame without
// loading again.
int LayerIconSheet() {
    static int dark = -2, light = -2;
    const bool isDark = ui::IsUiStateBit7Clear();
    int& t = isDark ? dark : light;
    if (t == -2)
        t = ui::LoadTextureFile(isDark ? "textures/dark/LayersIcons.tga" : "textures/light/LayersIcons.tga", false,
                                false);
    return t;
}

// The caller owns the new icon until AddChild hands it to a parent. HitOrder -1 suits an icon that
// is just decoration; SetupTreeRow sets it to 0 for the cache icon, which takes presses itself.
ui::DrawTexRect* NewIcon(int cell, float x, float y) {
    auto* icon = new ui::DrawTexRect(LayerIconSheet(), cell, kSheetColumns, kSheetRows);
    icon->X = x;
    icon->Y = y;
    icon->Width = icon->Height = 16;
    icon->HitOrder = -1;
    return icon;
}

// The gate object of the panel's plain-function callbacks.
ui::BaseWidget* Gate() {
    // Static, so the pointer held by the callbacks outlives every panel, row and menu that is
    // built and dropped while the program runs.
    static ui::BaseWidget gate;
    return &gate;
}

// Row and menu callbacks hold plain branch pointers from the time they were set up, and the layer
// may have been deleted since. They ask here first, and the pointer counts when it is still found
// in the tree; null fails.
bool Live(VoxTreeBranch* b) { return b && IsInSubtree(&VoxLayerTree, b); }

// ---- toolbar

bool ButtonPress(int i) {
    PressLayerPanelButton(i);
    return true;
}

// A layer row dropped on the delete button deletes that layer; dropped on
// the cache button it toggles the cache of the current volume, as a press.
bool ButtonDrop(int i) {
    // The dragged object carries its owner as metadata. A drag of something other than a layer
    // gives null in one of the two casts, and the drop is refused.
    auto* meta = dynamic_cast<ui::DragMetadata*>(ui::DragSourceObject());
    VoxTreeBranch* b = meta ? dynamic_cast<VoxTreeBranch*>(meta->owner) : nullptr;
    // The root is in the tree as well, so it is excluded by name: dropping it on the delete button
    // must not delete the whole tree.
    if (!Live(b) || b == &VoxLayerTree) return false;
    if (i == 1) {
        b->DeleteWithUndo();
    } else if (i == 9) {
        if (!CurrentVolume) return false;
        ToggleVolumeCache(CurrentVolume);
    } else {
        return false;
    }
    InvalidateLayerPanel();
    return true;
}

// Runs at every paint, so the enabled look and the cache state follow the current volume without a
// rebuild of the panel.
bool ButtonPaint(int i) {
    auto* w = dynamic_cast<ui::FrameWidget*>(ui::GetCurrentWidget());
    if (!w) return false;
    // The button lies over its icon as a separate widget. Enabled, it is fully clear (alpha 0);
    // disabled, it lays white over the icon at alpha 0x60 of 0xFF, about 38 percent.
    w->Colour = (w->State & ui::kStateEnabled) ? 0x00FFFFFFu : 0x60FFFFFFu;
    if (i == 9) {
        const bool cached = CurrentVolume && CurrentVolume->inCache;
        w->SetHint(cached ? "UnCache_HINT" : "Cache_HINT");
        // The icon is a sibling of the button, not its child, so it is looked for by name among
        // the children of the bar. Without a parent the button's own children are searched, which
        // keeps the loop valid.
        for (ui::BaseWidget* c : w->GetParentWidget() ? w->GetParentWidget()->Children : w->Children)
            if (auto* icon = dynamic_cast<ui::DrawTexRect*>(c); icon && icon->Name == "VoxTreeCacheIcon")
                icon->SetIcon(LayerIconSheet(), cached ? 15 : 14, kSheetColumns, kSheetRows);
    }
    return false;
}

bool PlaceToolbar() {
    PlaceBottomBar(ui::GetCurrentWidget());
    return false;
}

void AddToolbar(ui::BaseWidget* panel) {
    auto* bar = new ui::FrameWidget;
    bar->Name = "VoxTreeToolbar";
    bar->Colour = 0x00FFFFFFu;
    bar->State |= ui::kStateVisible | ui::kStateEnabled;
    panel->AddChild(bar);
    bar->X = 1;
    // First placement: in a panel 300 high the bar runs from 277 to 297. The paint callback set
    // below calls PlaceBottomBar to place it again when the panel changes size.
    bar->Y = panel->Height - 23;
    bar->Width = panel->Width - 1;
    bar->Height = 20;
    bar->SetCallback(ui::kEventPaint, ui::NewCallback(Gate(), &PlaceToolbar));
    // Icons are added in a loop of their own, before the buttons. Each is 16 wide in a 20 wide
    // slot, so an inset of 2 centres it: button 3 covers 60 to 80 and its icon 62 to 78.
    for (int i = 0; i < 10; ++i) {
        ui::DrawTexRect* icon = NewIcon(kButtonIcons[i], 20.0f * float(i) + 2, 2);
        if (i == 9) icon->Name = "VoxTreeCacheIcon";
        bar->AddChild(icon);
    }
    for (int i = 0; i < 10; ++i) {
        auto* b = new ui::FrameWidget;
        char name[32];
        std::snprintf(name, sizeof name, "$VoxTreeBtn%d", i);
        b->Name = name;
        b->X = 20.0f * float(i);
        b->Y = 0;
        b->Width = b->Height = 20;
        b->Colour = 0x00FFFFFFu;
        b->HoverColour = 0x40FFFFFFu;
        b->State |= ui::kStateVisible | ui::kStateEnabled;
        b->SetHint(kButtonHints[i]);
        b->SetCallback(ui::kEventLeftDown, ui::NewCallback(Gate(), &ButtonPress, i));
        b->SetCallback(ui::kEventPaint, ui::NewCallback(Gate(), &ButtonPaint, i));
        // Just the two buttons for which ButtonDrop has a case take drops; a new drop target needs
        // a change in both places.
        if (i == 1 || i == 9) b->SetCallback(ui::kEventDrop, ui::NewCallback(Gate(), &ButtonDrop, i));
        bar->AddChild(b);
    }
    // Sent by hand once the children are in, so PlaceToolbar runs now and the bar does not wait
    // for the first frame to be placed.
    bar->SendEvent(ui::kEventPaint);
    bar->SendEvent(ui::kEventResized);
}

// ---- the polygon-count question of a layer that left surface mode

bool PolycountPress() {
    RequestVoxelPolycountCommand();
    return true;
}

// Runs at each paint and reads the parent's size afresh, so the button follows a panel being
// resized.
bool PlacePolycountButton() {
    ui::BaseWidget* button = ui::GetCurrentWidget();
    ui::BaseWidget* panel = button ? button->GetParentWidget() : nullptr;
    if (!panel) return false;
    button->X = 2;
    // The button covers Height - 45 to Height - 25, which leaves 2 above the toolbar's first
    // placement at Height - 23.
    button->Y = panel->Height - 45;
    button->Width = panel->Width - 4;
    button->Height = 20;
    return false;
}

// Above the toolbar while a layer that has just left surface mode waits
// for its polygon count; the command forgets the layer and the panel is
// built again without it.
void AddPolycountButton(ui::BaseWidget* panel) {
    // The remembered pointer is looked up before it is relied on. ComputeLayerPanelRevision makes
    // the same test, so the panel is rebuilt when the answer changes; keep the two conditions
    // alike.
    if (!VoxTreeBranch::FindListed(LayerLeftSurfaceMode)) return;
    auto* button = new ui::FrameWidget;
    button->Name = "$RequestVoxelPolycount";
    button->Text = ui::GetLocalizedText("Enter_required_voxel_polycount");
    button->SetHint("Enter_required_voxel_polycount_HINT");
    button->Colour = 0x00FFFFFFu;
    button->HoverColour = 0x40FFFFFFu;
    button->State |= ui::kStateVisible | ui::kStateEnabled;
    panel->AddChild(button);
    button->SetCallback(ui::kEventLeftDown, ui::NewCallback(Gate(), &PolycountPress));
    button->SetCallback(ui::kEventPaint, ui::NewCallback(Gate(), &PlacePolycountButton));
    button->SendEvent(ui::kEventPaint);
}

// ---- rows

bool RowSync(VoxTreeBranch* b) {
    // The row's paint event drives SyncLayerItem, so the label, the colours and the volume's mode
    // are brought in line while the row is being painted.
    if (!Live(b)) return false;
    SyncLayerItem(b, ui::GetCurrentWidget());
    return false;
}

bool CacheIconPaint(VoxTreeBranch* b) {
    auto* icon = dynamic_cast<ui::DrawTexRect*>(ui::GetCurrentWidget());
    if (!icon || !Live(b) || !b->volume) return false;
    const bool cached = b->volume->inCache != 0;
    icon->SetIcon(LayerIconSheet(), cached ? 15 : 14, kSheetColumns, kSheetRows);
    icon->SetHint(cached ? "UnCache_HINT" : "Cache_HINT");
    // Fully opaque while its row is under the pointer, dimmed otherwise.
    const ui::BaseWidget* row = icon->GetParentWidget();
    icon->Colour = icon->IsHovered() || (row && row->IsHovered()) ? 0xFFFFFFFFu : 0x80FFFFFFu;
    return false;
}

// Works on the row's own volume, while the toolbar's cache button works on the current one. The
// press is answered with true even when there is nothing to toggle.
bool CacheIconPress(VoxTreeBranch* b) {
    if (!Live(b) || !b->volume) return true;
    ToggleVolumeCache(b->volume);
    b->volume->RefreshSurface(true);
    InvalidateLayerPanel();
    return true;
}

bool ColourIconPaint(VoxTreeBranch* b) {
    ui::BaseWidget* icon = ui::GetCurrentWidget();
    if (!icon || !Live(b) || !b->volume) return false;
    bool stored = false;
    // The walk has no early end: after the first cell with stored layers the flag just makes the
    // remaining visits cheap. It runs at every paint of the icon, so keep the test inside it
    // light.
    ForEachVolumeCell(*b->volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!stored && cell->mesh && cell->mesh->layers.Count() > 0) stored = true;
    });
    // Changes the visible bit and keeps the other state bits, in both directions.
    icon->State = stored ? uint8_t(icon->State | ui::kStateVisible) : uint8_t(icon->State & ~ui::kStateVisible);
    return false;
}

// Reached by a double click on the row and from the branch menu. The box opens at the centre of
// whichever widget is current, or at 0, 0 when there is none.
bool RenameBranch(VoxTreeBranch* b) {
    if (!Live(b) || !b->volume) return true;
    ui::BaseWidget* row = ui::GetCurrentWidget();
    char text[app::kInputTextBoxSize] = {};
    // Copies at most kInputTextBoxSize - 1 characters and ends them with a zero; a longer name is
    // cut in the box, and accepting it then stores the cut name.
    std::snprintf(text, sizeof text, "%s", b->volume->name.c_str());
    const int x = row ? int(row->ScreenX + row->Width / 2) : 0;
    const int y = row ? int(row->ScreenY + row->Height / 2) : 0;
    // The branch is checked a second time because it may have left the tree while the box was
    // open.
    if (!app::InputTextBox(x, y, text) || !Live(b)) return true;
    // Both names are set together: the volume's goes into the panel revision, and the branch's
    // labels the layer in the submenus built by OtherBranchItems.
    b->volume->name.Set(text);
    b->Name.Set(text);
    return true;
}

// The row's pop-up: a menu child of the row, filled when it opens, under the
// pointer at the right button's release (the panel's drag catcher keeps the
// press for a drag).
bool RowRightRelease(VoxTreeBranch* b) {
    ui::BaseWidget* row = ui::GetCurrentWidget();
    if (!row) return false;
    ui::TextMenu* menu = nullptr;
    // A menu left from an earlier right click is found by its name and used again, so the row does
    // not gather a new menu child with every click.
    for (ui::BaseWidget* c : row->Children)
        if (auto* m = dynamic_cast<ui::TextMenu*>(c); m && m->Name == "$MENU_VoxBranch") menu = m;
    if (!menu) {
        menu = new ui::TextMenu(3, 0, "VoxBranch");
        menu->FillParent = false;
        menu->ShowHolder = false;
        menu->Width = 0;
        menu->Height = row->Height;
        menu->State |= ui::kStateVisible | ui::kStateEnabled;
        row->AddChild(menu);
    }
    // OpenBranchMenu also answers true for a menu that is already open, hence the second test:
    // such a menu stays where it is. For a layer whose volume is not the current one it answers
    // false and nothing opens.
    if (OpenBranchMenu(b, menu) && !menu->IsOpen()) ui::OpenRowMenuAtPointer(menu, row);
    return true;
}

}  // namespace

int ComputeLayerPanelRevision() {
    // The result is meant for a test of equality and has no order. Customizing the interface
    // counts 1, so switching it on or off rebuilds the panel.
    int revision = app::GetClassLayoutHash(&VoxLayerTree, &VoxLayerTree) + (ui::CustomizingUi() ? 1 : 0);
    for (int i = 0; i < VolumeList.Count(); ++i) {
        const VolumeObject* v = VolumeList[i];
        if (!v) continue;
        const char* name = v->name.c_str();
        for (int k = 0; name[k]; ++k) revision += int(static_cast<unsigned char>(name[k])) * k;
    }
    // The polygon-count button comes and goes with the layer it asks for.
    if (VoxTreeBranch::FindListed(LayerLeftSurfaceMode)) revision += 0x2BAD;
    return revision;
}

// Returns a reference to the pointer itself, so a caller that assigns to it changes which panel
// this code works with.
ui::BaseWidget*& VoxTreePanel() { return g_panel; }

namespace {

// Where the panel's window stood when the tool placed it (screen x); a
// window the user moved since stays where it was put.
float g_placedAt = -1;

// With the tool parameters ending at 331.4 this gives 332 + 4 = 336; ending at 280 it would give
// 284, and the lower bound of 300 holds.
float LayerPanelLeft() { return std::max(300.0f, std::ceil(ui::ToolParamsDefaultRight()) + 4); }

// The tool strip is wider in surface mode than in voxel mode (its longest
// entry is longer): a volume turned into a surface after the panel was
// placed widens it, and the tool parameters panel beside it then covered the
// panel's left columns and its add button. The window the tool placed moves
// along with the strip.
void KeepClearOfToolPanel() {
    if (!g_panel || g_panel->Dead) return;
    ui::BaseWidget* window = ui::FindDockableHeader(g_panel->GetParentWidget());
    // Docked windows are left alone, and so is one that stands more than half a pixel from where
    // it was last placed, since then the user has moved it.
    if (!window || window->IsInDockSpace() || std::fabs(window->ScreenX - g_placedAt) > 0.5f) return;
    const float left = LayerPanelLeft();
    if (std::fabs(left - window->ScreenX) <= 0.5f) return;
    // X is shifted before ScreenX is overwritten, because the shift is the difference to the old
    // screen position: from 300 to 336 both move by 36. The children are arranged after that, from
    // the new position.
    window->X += left - window->ScreenX;
    window->ScreenX = left;
    window->ArrangeChildren();
    // Without this the next call would find the window away from its recorded place, take it for
    // one moved by the user and stop following the strip.
    g_placedAt = left;
}

}  // namespace

void VoxelSculptTool::UpdateLayerPanel() {
    // The room menu "Voxels" needs a current volume: the bar is built again
    // when one appears or goes.
    static bool hadVolume = false;
    // The menu is rebuilt on the frame the answer changes, not on every frame. The new state is
    // recorded even when there is no menu bar yet.
    if (HasCurrentVolume() != hadVolume) {
        hadVolume = HasCurrentVolume();
        if (ui::MenuBarWidget()) ui::RebuildTopMenu();
    }
    // With no current branch the first visible instance is selected, so that the toolbar commands
    // have a layer to work on. An empty list, or an instance without a branch, leaves things as
    // they are.
    if (!CurrentVoxTreeBranch() && VisibleInstances.Count() > 0 && VisibleInstances[0].branch)
        VisibleInstances[0].branch->Select();
    // The panel was opened by the tool, not by the room's page; the voxel
    // room shows it when first entered.
    static ui::KeepShownInRoom keep("Voxels");
    // The lambda captures nothing and reads g_panel when it runs, so it opens the panel standing
    // at that moment.
    keep.Frame(g_panel, [] { ui::OpenDockPanel(g_panel); });
    // Taken before the build and stored after it. If building changes something that counts, the
    // next call sees a different sum and builds again.
    const int revision = ComputeLayerPanelRevision();
    // The usual frame ends here: the panel is kept, and just its place beside the tool parameters
    // is checked.
    if (revision == LayerPanelRevision && g_panel) {
        KeepClearOfToolPanel();
        return;
    }
    // The old panel is marked dead and forgotten before the new one is built, so a failed build
    // leaves null and not a pointer to a dying widget.
    if (g_panel) {
        g_panel->MarkDead();
        g_panel = nullptr;
    }
    float area[4] = {0, 0, 0, 0};
    ui::WorkArea(area);
    // At x 300 the panel stands just right of the tool parameters panel with
    // a narrow tool strip; the strip here is wider, and the tool panel that
    // opens beside it would cover the panel's eyes and its add button, so
    // the panel keeps clear of it.
    const float left = LayerPanelLeft();
    g_panel = ui::BuildClassTreePanel(&VoxLayerTree, "VoxTree", "VoxTree", left, area[1] + 16, 300, 300, true, 80, 640,
                                      80, 2500, true, 25);
    // LayerPanelRevision is not updated on this path and g_panel stays null, so the next call
    // tries again.
    if (!g_panel) return;
    ui::WatchWidgetPointer(&g_panel);
    // Recorded for KeepClearOfToolPanel, which compares the window's position with it to tell a
    // placed window from one the user has moved.
    g_placedAt = left;
    ++LayerPanelBuildCount;
    AddToolbar(g_panel);
    AddPolycountButton(g_panel);
    LayerPanelRevision = revision;
}

void RefreshVoxelLayerTree() { GetVoxelTool().UpdateLayerPanel(); }

void DropLayerPanel() {
    if (g_panel) g_panel->MarkDead();  // hidden now, deleted by the next sweep
    g_panel = nullptr;
    InvalidateLayerPanel();
}

// Serves the toolbar's clicks; i is the button's position in the bar. A number outside the switch
// changes no layer.
void PressLayerPanelButton(int i) {
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    const bool hasVolume = b && b->volume;
    // Buttons 0 to 4 and 7 need a current branch with a volume, and the cases for 1, 2 and 3 use b
    // without a further test. The others work on the current volume or the tool. A new case that
    // uses b must be added to this condition.
    if ((i <= 4 || i == 7) && !hasVolume) return;
    switch (i) {
        case 0: {
            // The undo step is written before the tree changes, so it precedes the new layer.
            WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
            int index = -1;
            VoxTreeBranch* parent = FindParentBranch(&VoxLayerTree, b, index);
            // Both assignments belong to the if, joined by the comma. Without a parent the layer
            // goes to the end of the root: with 3 children index becomes 2 and the insert is at 3.
            // With a parent and the current layer at 1, the insert is at 2.
            if (!parent) parent = &VoxLayerTree, index = parent->ChildObjects.Count() - 1;
            // The new layer goes right after the current one.
            parent->InsertChild(index + 1);
            break;
        }
        case 1: b->DeleteWithUndo(); break;
        case 2: {
            // The identity matrix asks for a copy without an added transform.
            comms::cMat4 identity;
            identity.SetIdentity();
            b->Duplicate(true, nullptr, false, false, identity, true, true, true);
            break;
        }
        case 3: OpenShaderParamsEditor(b->volume->shaderParams); break;
        case 4: CloneSpace(b, true); break;
        case 5: MakeSymmetric(); break;
        case 6: GetVoxelTool().IncreaseResolution(); break;
        case 7: CloneDegrade(b); break;
        case 8: ClearCurrentVolume(); break;
        case 9: ToggleVolumeCache(CurrentVolume); break;
        default: break;
    }
    InvalidateLayerPanel();
}

// Called through OnMemberWidget with a widget made for one member of the branch. Widgets other
// than the Root row leave early, after the inset of a "+" button has been set.
void SetupTreeRow(VoxTreeBranch* b, const char* member, ui::BaseWidget* row) {
    auto* frame = dynamic_cast<ui::FrameWidget*>(row);
    if (!b || !frame) return;
    if (frame->Text == "+") frame->TextInset = -28;
    if (frame->Name != "$VoxTreeBranch::Root" && !(member && std::strcmp(member, "Root") == 0)) return;
    // A branch without a volume gets a fixed text colour and nothing else: no icons, no renaming
    // by double click and no pop-up menu, since those callbacks all need a volume.
    if (!b->volume) {
        frame->OwnColour2 = true;
        frame->TextColour = 0xFFE0E0E0u;
        return;
    }
    // Half of what the row's height leaves over 16 centres the icon: in a row 20 high it starts at
    // 2.
    ui::DrawTexRect* cache = NewIcon(14, 0, (frame->Height - 16) / 2);
    cache->HitOrder = 0;
    cache->SetCallback(ui::kEventPaint, ui::NewCallback(Gate(), &CacheIconPaint, b));
    cache->SetCallback(ui::kEventLeftDown, ui::NewCallback(Gate(), &CacheIconPress, b));
    frame->AddChild(cache);
    // Sent after AddChild because CacheIconPaint looks at the icon's parent row to choose between
    // opaque and dimmed.
    cache->SendEvent(ui::kEventPaint);
    // Cells count from 0 along the rows of the sheet, so 16 is the first cell of the second row.
    ui::DrawTexRect* colour = NewIcon(16, frame->Width - 12, (frame->Height - 16) / 2);
    colour->SetHint("StoredColor_HINT");
    colour->SetCallback(ui::kEventPaint, ui::NewCallback(Gate(), &ColourIconPaint, b));
    frame->AddChild(colour);
    frame->SetCallback(ui::kEventLeftDouble, ui::NewCallback(Gate(), &RenameBranch, b));
    frame->SetCallback(ui::kEventPaint, ui::NewCallback(Gate(), &RowSync, b));
    frame->SetCallback(ui::kEventRightUp, ui::NewCallback(Gate(), &RowRightRelease, b));
    // The first sync is done by hand, so the row has its proper label and colours before it is
    // painted.
    SyncLayerItem(b, frame);
}

// The untyped arguments are the member's name, which SetupTreeRow accepts as null, and the widget
// made for it. The casts rely on this order.
void VoxTreeBranch::OnMemberWidget(void* a, void* b) {
    SetupTreeRow(this, static_cast<const char*>(a), static_cast<ui::BaseWidget*>(b));
}

// An open menu is reported as open and left untouched, since filling it again would clear the
// items under the pointer. A closed one is refilled each time, so it matches the layer's present
// mode and the present list of layers.
bool OpenBranchMenu(VoxTreeBranch* b, ui::TextMenu* menu) {
    if (menu && menu->IsOpen()) return true;
    if (!Live(b) || !b->volume || b->volume != CurrentVolume || b->Instance) return false;
    BuildBranchMenu(b, menu);
    return true;
}

// ---------------------------------------------------------------------------
// The branch menu

namespace {

// Each item's callback checks that its branch is still in the tree.
using BranchCommand = void (*)(VoxTreeBranch*);

// The commands are plain function pointers, so the lambdas in BuildBranchMenu can capture nothing
// and get their branch as the argument. The panel is invalidated even when the branch has gone.
bool RunOnBranch(VoxTreeBranch* b, BranchCommand command) {
    if (Live(b)) command(b);
    InvalidateLayerPanel();
    return true;
}

ui::TextWidget* Item(ui::TextMenu* menu, const char* key, const char* hint, VoxTreeBranch* b, BranchCommand command) {
    // Without an explicit hint the key is derived: "DelVoxTree" gives "DelVoxTree_HINT".
    std::string hintKey = hint ? hint : std::string(key) + "_HINT";
    ui::TextWidget* item = menu->AddTextItem(key, hintKey.c_str());
    if (item) item->SetCallback(ui::kEventLeftDown, ui::NewCallback(Gate(), &RunOnBranch, b, command));
    return item;
}

// Null when the item could not be added. Callers test for it, either directly or inside
// OtherBranchItems.
ui::TextMenu* Sub(ui::TextMenu* menu, const char* key) {
    ui::TextWidget* item = menu->AddTextItem(key, (std::string(key) + "_HINT").c_str());
    return item ? menu->AttachSubMenu(item, key) : nullptr;
}

void MakeCurrent(VoxTreeBranch* b) { MakeBranchCurrent(b); }

// Higher density means a smaller scale, so an increase halves the volume's scale and a decrease
// doubles it.
void ScaleDensity(VoxTreeBranch* b, bool increase) {
    VolumeMenuAction action;
    action.volume = b->volume;
    if (increase)
        HalveVolumeScale(&action);
    else
        DoubleVolumeScale(&action);
    // Raises the counter by the length of the volume list: with 3 volumes it goes up by 3.
    for (int i = 0; i < VolumeList.Count(); ++i) ++VoxelChangeCounter;
}

void Flip(VoxTreeBranch* b, int axis) {
    if (!b->volume) return;
    // The undo call takes the axes but no volume, so the layer has to be current before it. The
    // undo is pushed while the volume is still unflipped.
    MakeCurrent(b);
    PushVoxelFlipUndo(axis == 0, axis == 1, axis == 2);
    b->volume->Flip(axis == 0, axis == 1, axis == 2);
}

// One submenu item per other branch with a volume; the pair's command.
using PairCommand = bool (*)(VoxTreeBranch*, VoxTreeBranch*);

// Both layers may have gone since the menu was filled, so both are checked. The command's result
// is not used, and the panel is invalidated either way.
bool RunOnPair(VoxTreeBranch* b, VoxTreeBranch* other, PairCommand command) {
    if (Live(b) && Live(other) && b != other) {
        command(b, other);
    }
    InvalidateLayerPanel();
    return true;
}

// These small wrappers give member functions and free functions the one signature that PairCommand
// stores.
bool PairMergeTo(VoxTreeBranch* b, VoxTreeBranch* o) { return MergeBranchInto(b, o); }
bool PairMoveTo(VoxTreeBranch* b, VoxTreeBranch* o) { return b->MoveTo(o); }
bool PairSubtract(VoxTreeBranch* b, VoxTreeBranch* o) { return b->SubtractFrom(o); }
bool PairIntersect(VoxTreeBranch* b, VoxTreeBranch* o) { return b->IntersectWith(o); }
bool PairRemoveIntersection(VoxTreeBranch* b, VoxTreeBranch* o) { return b->RemoveIntersectionWith(o); }
bool PairSplit(VoxTreeBranch* b, VoxTreeBranch* o) { return b->SplitWith(o); }
bool PairParent(VoxTreeBranch* b, VoxTreeBranch* o) {
    b->MoveUnder(o);
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    return true;
}

// The root is offered just when withRoot is set, and the loop below skips it so that it cannot
// appear twice. A null submenu is ignored.
void OtherBranchItems(ui::TextMenu* sub, VoxTreeBranch* b, PairCommand command, const char* hint, bool withRoot) {
    if (!sub) return;
    if (withRoot) {
        if (ui::TextWidget* item = sub->AddTextItem("Root", hint ? hint : ""))
            item->SetCallback(ui::kEventLeftDown,
                              ui::NewCallback(Gate(), &RunOnPair, b, static_cast<VoxTreeBranch*>(&VoxLayerTree), command));
    }
    DynArray<VoxTreeBranch*> all;
    CollectBranches(&VoxLayerTree, all);
    for (VoxTreeBranch* o : all) {
        if (o == b || o == &VoxLayerTree || !o->volume) continue;
        // A cached layer is still offered as a new parent, because that command moves the branch
        // within the tree. The address of PairParent is what identifies that case.
        if (o->volume->inCache && command != &PairParent) continue;
        ui::TextWidget* item = sub->AddTextItem(("#" + std::string(o->Name.c_str())).c_str(), hint ? hint : "");
        if (item) item->SetCallback(ui::kEventLeftDown, ui::NewCallback(Gate(), &RunOnPair, b, o, command));
    }
}

}  // namespace

void BuildBranchMenu(VoxTreeBranch* b, ui::TextMenu* menu) {
    if (!menu || !Live(b)) return;
    // The menu widget is kept by its row and filled again at each opening, so the old items must
    // go first or they would pile up.
    menu->Clear();
    // This item and the next pass their hint key in full, because it does not follow from the
    // item's key by adding "_HINT".
    Item(menu, "ShowAll", "AhowAll_HINT", b, [](VoxTreeBranch*) { ShowAllLayers(); });
    Item(menu, "ShowSubtree", "AhowSubtree_HINT", b, [](VoxTreeBranch* x) { ShowSubtree(x); });
    menu->AddSeparator();
    Item(menu, "DelVoxTree", nullptr, b, [](VoxTreeBranch* x) { x->DeleteWithUndo(); });
    Item(menu, "AddVoxTree", nullptr, b, [](VoxTreeBranch* x) { AddVoxTree(x); });
    Item(menu, "RenameVoxTree", nullptr, b, [](VoxTreeBranch* x) { RenameBranch(x); });
    Item(menu, "SaveVoxQX", nullptr, b, [](VoxTreeBranch* x) { SaveLayerCommand(x, false); });
    Item(menu, "SaveVoxSubtreeQX", nullptr, b, [](VoxTreeBranch* x) { SaveLayerCommand(x, true); });
    Item(menu, "MergeVoxQX", nullptr, b, [](VoxTreeBranch* x) { AskAndMergeSceneVolumes(x); });
    AddVoxelMenuExtensions(menu, b);
    Item(menu, "EditShaderSettings", nullptr, b, [](VoxTreeBranch* x) {
        // The volume is tested when the item is pressed, not when the menu is built, since it can
        // change in between.
        if (x->volume) OpenShaderParamsEditor(x->volume->shaderParams);
    });
    if (ui::TextMenu* sub = Sub(menu, "Import")) {
        Item(sub, "MergeCloud", nullptr, b, [](VoxTreeBranch* x) { MergePointCloud(x); });
        Item(sub, "MergeObject", nullptr, b, [](VoxTreeBranch*) { MergeObjectCommand(); });
    }
    if (ui::TextMenu* sub = Sub(menu, "Export")) {
        Item(sub, "ExportScene", nullptr, b, [](VoxTreeBranch*) { ExportVoxelScene(); });
        Item(sub, "ExportObject", nullptr, b, [](VoxTreeBranch* x) {
            // ExportVoxelObject takes no layer, so the chosen one must be made current first. The
            // same holds for the pattern export below.
            MakeCurrent(x);
            ExportVoxelObject();
        });
        Item(sub, "ExportPatternForMerge", nullptr, b, [](VoxTreeBranch* x) {
            MakeCurrent(x);
            ExportPatternForMerge();
        });
        Item(sub, "ExportCurveProfile", nullptr, b, [](VoxTreeBranch* x) { x->ExportSplineProfile(); });
    }
    if (ui::TextMenu* sub = Sub(menu, "Clone")) {
        Item(sub, "CloneInstance", nullptr, b, [](VoxTreeBranch* x) { CloneInstance(x); });
        Item(sub, "CloneVoxTree", nullptr, b, [](VoxTreeBranch* x) { CloneVoxTree(x); });
        Item(sub, "CloneSymm", nullptr, b, [](VoxTreeBranch* x) { CloneSymm(x); });
        Item(sub, "CloneDegrade", nullptr, b, [](VoxTreeBranch* x) { CloneDegrade(x); });
        Item(sub, "CloneSpace", nullptr, b, [](VoxTreeBranch* x) { CloneSpace(x, true); });
    }
    Item(menu, "IncDencity2X", nullptr, b, [](VoxTreeBranch* x) { ScaleDensity(x, true); });
    Item(menu, "DecDencity2X", nullptr, b, [](VoxTreeBranch* x) { ScaleDensity(x, false); });
    Item(menu, "ToGlobalSpace", nullptr, b, [](VoxTreeBranch* x) { x->ToGlobalSpace(); });
    Item(menu, "ToUniformSpace", nullptr, b, [](VoxTreeBranch* x) { x->ToUniformSpace(); });
    Item(menu, "Resample", nullptr, b, [](VoxTreeBranch* x) { OpenResample(x); });
    // The mode is read while the menu is being filled and decides which set of items appears. A
    // command that depends on the mode has to test it again when it runs, as CloseInnerTunnels
    // does.
    if (InSurfaceMode(b->volume)) {
        Item(menu, "CreateSurfaceShell", nullptr, b, [](VoxTreeBranch* x) { RunLayerParamCommand(x, "CreateSurfaceShell"); });
        Item(menu, "CloseSurfaceHoles", nullptr, b, [](VoxTreeBranch* x) { RunLayerParamCommand(x, "CloseSurfaceHoles"); });
        Item(menu, "Decompose", nullptr, b, [](VoxTreeBranch* x) {
            // A cached volume is refused before the layer is made current, so a refusal leaves the
            // current layer as it was.
            if (IsCachedVolume(x->volume)) {
                ShowProxyWarning();
                return;
            }
            MakeCurrent(x);
            DecomposeSurface();
        });
    } else {
        if (ui::TextMenu* sub = Sub(menu, "MakeHull")) {
            Item(sub, "MakeVoxHull", nullptr, b, [](VoxTreeBranch* x) { RunLayerParamCommand(x, "MakeVoxHull"); });
            Item(sub, "MakeSurfHull", nullptr, b, [](VoxTreeBranch* x) { RunLayerParamCommand(x, "MakeSurfHull"); });
        }
        Item(menu, "CloseHoles", nullptr, b, [](VoxTreeBranch* x) { RunLayerParamCommand(x, "CloseHoles"); });
        Item(menu, "CloseInnerTunnels", nullptr, b, [](VoxTreeBranch* x) {
            // The background surface job is waited for first, so the cache and mode tests and the
            // closing itself see the volume after that job has finished.
            WaitForSurfaceJob();
            if (IsCachedVolume(x->volume)) {
                ShowProxyWarning();
                return;
            }
            if (x->volume && !InSurfaceMode(x->volume)) CloseInnerTunnels(x->volume);
        });
    }
    Item(menu, "BakeColorsFromAllVolumes", nullptr, b,
         [](VoxTreeBranch* x) { RunLayerParamCommand(x, "BakeColorsFromAllVolumes"); });
    Item(menu, "ExtrudeVO", nullptr, b, [](VoxTreeBranch* x) { RunLayerParamCommand(x, "ExtrudeVO"); });
    Item(menu, "TransformVoxTree", nullptr, b, [](VoxTreeBranch* x) {
        // SelectMode names no layer, so the chosen one is made current before the tool switches
        // mode. AxialSymmetry below keeps the same order.
        MakeCurrent(x);
        GetVoxelTool().SelectMode(21, true);
    });
    Item(menu, "AxialSymmetry", nullptr, b, [](VoxTreeBranch* x) {
        MakeCurrent(x);
        GetVoxelTool().SelectMode(24, true);
    });
    menu->AddSeparator();
    if (ui::TextMenu* sub = Sub(menu, "AUTOPO")) {
        // The tick is the application option of that name, stored with the
        // option files.
        ui::AddCheckItem(sub, "EdgeLoopFriendlyQuadrangulation", "EdgeLoopFriendlyQuadrangulation_HINT",
                         &ui::opt::EdgeLoopFriendlyQuadrangulation);
        // The quadrangulation items share one command and differ in its second argument: -1 for
        // the plain one, and 1, 0 and 2 for those that merge.
        Item(sub, "Quadrangulate", nullptr, b, [](VoxTreeBranch* x) { QuadrangulateBranch(x, -1); });
        if (ui::PtexAvailable())
            Item(sub, "QuadrangulateAndMergePtex", nullptr, b, [](VoxTreeBranch* x) { QuadrangulateBranch(x, 1); });
        Item(sub, "QuadrangulateAndMerge", nullptr, b, [](VoxTreeBranch* x) { QuadrangulateBranch(x, 0); });
        Item(sub, "QuadrangulateAndMergeDP", nullptr, b, [](VoxTreeBranch* x) { QuadrangulateBranch(x, 2); });
    }
    Item(menu, "CombineChildren", "CombineChildrens_HINT", b, [](VoxTreeBranch* x) { CombineChildren(x); });
    if (ui::TextMenu* sub = Sub(menu, "Flip")) {
        Item(sub, "VoxFlipX", nullptr, b, [](VoxTreeBranch* x) { Flip(x, 0); });
        Item(sub, "VoxFlipY", nullptr, b, [](VoxTreeBranch* x) { Flip(x, 1); });
        Item(sub, "VoxFlipZ", nullptr, b, [](VoxTreeBranch* x) { Flip(x, 2); });
    }
    Item(menu, "MergeVisible", "MergeAllVisible_HINT", b, [](VoxTreeBranch* x) { MergeIntoBranch(x, false); });
    Item(menu, "MergeSubtree", nullptr, b, [](VoxTreeBranch* x) { MergeIntoBranch(x, true); });
    // Sub adds the parent item before the layers are looked at, so with no other suitable layer
    // the item is there and its submenu stays empty.
    OtherBranchItems(Sub(menu, "MergeTo"), b, &PairMergeTo, "MergeToObj_HINT", false);
    OtherBranchItems(Sub(menu, "MoveTo"), b, &PairMoveTo, "MoveToObj_HINT", false);
    OtherBranchItems(Sub(menu, "SubtractFrom"), b, &PairSubtract, nullptr, false);
    OtherBranchItems(Sub(menu, "IntersectWith"), b, &PairIntersect, nullptr, false);
    OtherBranchItems(Sub(menu, "RemoveIntersectionWith"), b, &PairRemoveIntersection, nullptr, false);
    OtherBranchItems(Sub(menu, "SplitWith"), b, &PairSplit, nullptr, false);
    // The one list that offers the root, which lets a nested layer go back to the top level.
    OtherBranchItems(Sub(menu, "ChangeParent"), b, &PairParent, "ChangeParentElm_HINT", true);
}

// ---------------------------------------------------------------------------
// Point clouds

void MergePointCloud(VoxTreeBranch* b) {
    if (!Live(b) || !b->volume) return;
    // A surface job still running in the background is finished before dabs are applied to the
    // volume.
    WaitForSurfaceJob();
    BasicCloud* source = OpenCloudDialog();  // the registry's: read, closed, not deleted
    if (!source) return;
    // UseCUDA is a global switch, so the old value is kept and put back at the end. There is no
    // return between the two, and a new early exit must restore it as well and close the source.
    const bool keepCuda = UseCUDA;
    UseCUDA = false;
    CloudParams& params = PointCloudSettings();
    // The result 1 is the OK button. Any other answer skips the import and goes on to the clean-up
    // below.
    if (ui::ShowModalDialog(" ", "PointsCloudParams", ui::DialogButtonsOkCancel, 0, &params) == 1) {
        int sinceReport = 0;
        auto last = std::chrono::steady_clock::now();
        int read = 0;
        comms::cVec3 p;
        while (source->Next(p)) {
            // CloudScale applies to the position alone: with a scale of 2 the point 1, 0, 3 lands
            // at 2, 0, 6, while the dab keeps CloudSphereRadius as entered.
            p = p * params.CloudScale;
            b->volume->applyBrushDab(p.x, p.y, p.z, params.CloudSphereRadius, false, false);
            ++read, ++sinceReport;
            const auto now = std::chrono::steady_clock::now();
            // Refreshing the surface after every point would be slow, so it waits for the sixth
            // dab since the last report, or for the first dab after more than a second has passed.
            if (sinceReport > 5 || now - last > std::chrono::milliseconds(1000)) {
                b->volume->RefreshSurface();
                // The bar shows how far the file is read, in percent of its
                // points (a count of points against 100 overran the bar on
                // every cloud of more than 100 points).
                paint::ShowProgressText("PCloudProgress", source->GetProgress(), 100);
                sinceReport = 0;
                last = now;
            }
            // The key of index 0 of the key table is Esc (asked by its index:
            // as a key code, 0 names no key and the import could not be
            // stopped).
            if (comms::GetKeyIndexState(0)) break;
        }
    }
    source->Close();  // the mesh is of no further use
    UseCUDA = keepCuda;
}

}  // namespace voxel

// Describes the settings to the class engine, through which the dialog in MergePointCloud can show
// and edit them. A new field of CloudParams needs its own entry here to appear there.
QUIL_MEMBERS(voxel::CloudParams)
QUIL_MEMBER(_float, CloudScale);
QUIL_MEMBER(_float, CloudSphereRadius);
QUIL_MEMBERS_END
