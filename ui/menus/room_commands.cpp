// Panel numbers, the room switch and the layer symmetry commands.
#include "ui/menus/room_commands.h"

#include <algorithm>
#include <cmath>

#include "comms/core/log.h"
#include "paint/layers/layers.h"
#include "paint/tools/tool_registry.h"
#include "retopo/tool/symmetry_cache.h"
#include "scene/model/paint_scene.h"
#include "ui/options/app_options.h"
#include "ui/options/dock_layout.h"
#include "ui/file_commands/command_files.h"
#include "ui/kit/docking.h"
#include "ui/kit/input_routing.h"
#include "ui/panels/channel_panels.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/panels/palette_panel.h"
#include "ui/panels/texture_editor.h"
#include "ui/commands/scene_panels.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/tool_services.h"

namespace ui {

namespace {

// Panel numbers index two parallel tables: one holds the widget pointers that builders hand over,
// the other says how ShowPanelByNumber brings the panel up. A per-frame pass gives the panels a
// memory of the rooms they were open in, and reopens them once a room change or a new page layout
// has hidden them. SwitchRoom swaps the dock pages around the change of the room index, and
// ValidateRoomPage goes through it to leave a room that is not allowed. The layer command borrows
// the scene's current layer id and puts it back when it is done.
constexpr uint32_t kPopUpHoldMs = 200;

enum class PanelAction { Open, HeaderClick, PopUp, QuickMenu, UvSets };

// The position in the list is the panel number: 0 opens, 3 is the quick menu, 13 to 22 pop up and
// 23 is the UV set manager. An entry missing at the end would compile and read as Open, the
// enumerator with value 0.
constexpr PanelAction kActions[kPanelNumbers] = {
    PanelAction::Open,        PanelAction::HeaderClick, PanelAction::HeaderClick, PanelAction::QuickMenu,
    PanelAction::HeaderClick, PanelAction::HeaderClick, PanelAction::HeaderClick, PanelAction::HeaderClick,
    PanelAction::HeaderClick, PanelAction::HeaderClick, PanelAction::HeaderClick, PanelAction::HeaderClick,
    PanelAction::HeaderClick, PanelAction::PopUp,       PanelAction::PopUp,       PanelAction::PopUp,
    PanelAction::PopUp,       PanelAction::PopUp,       PanelAction::PopUp,       PanelAction::PopUp,
    PanelAction::PopUp,       PanelAction::PopUp,       PanelAction::PopUp,       PanelAction::UvSets,
    PanelAction::HeaderClick, PanelAction::HeaderClick,
};

}  // namespace

namespace {
// The slots do not own their panels; each is watched, so it reads null after its widget dies.
BaseWidget* g_panels[kPanelNumbers] = {};
}  // namespace

BaseWidget* PanelByNumber(int code) { return code >= 0 && code < kPanelNumbers ? g_panels[code] : nullptr; }

void SetPanelByNumber(int code, BaseWidget* panel) {
    if (code < 0 || code >= kPanelNumbers) return;
    g_panels[code] = panel;
    // The watch gets the address of the slot, not the panel, because it is the slot that must be
    // cleared. Passing null just empties the slot.
    if (panel) WatchWidgetPointer(&g_panels[code]);
}

void KeepShownInRoom::Frame(BaseWidget* panel, const std::function<void()>& reopen) {
    if (!panel) return;
    // A panel whose own flag is set still counts as hidden when one of its ancestors is hidden, as
    // in a closed dock.
    auto shown = [panel] {
        for (const BaseWidget* w = panel; w; w = w->GetParentWidget())
            if (!w->IsVisible()) return false;
        return true;
    };
    const int room = CurrentRoom();
    const int generation = PageLayoutGeneration();
    // The count is in calls, not time. The call that notices the change sets 3 and uses up the
    // first, two more calls follow, and the fourth goes on to record what is shown.
    if (room != lastRoom_ || generation != lastGeneration_) {
        lastRoom_ = room;
        lastGeneration_ = generation;
        settling_ = 3;
    }
    const bool home = !home_.empty() && room == FindRoomIndex(home_.c_str());
    // While settling, the room memory is read but not written. Otherwise the page hiding the
    // window would be taken for the person closing it, and the room would be forgotten.
    if (settling_ > 0) {
        --settling_;
        const bool wanted = shownIn_.count(room) || (home && !homeEntered_);
        if (!shown() && wanted && reopen) reopen();
        return;
    }
    // Set after settling, so that each of the settling calls may still open the window in its home
    // room. From then on shownIn_ alone decides, and a window closed there stays closed.
    if (home) homeEntered_ = true;
    if (shown())
        shownIn_.insert(room);
    else
        shownIn_.erase(room);
}

void KeepShownInRoom::ShownHere() {
    shownIn_.insert(CurrentRoom());
    // Frame does not set this flag, so SeenAnywhere tells whether the owner opened the window, not
    // whether it was seen on screen.
    seen_ = true;
}

void KeepNumberedPanelsInRooms() {
    // The memory belongs to the number, not to the widget, so it outlasts a panel that is rebuilt
    // and handed over again.
    static KeepShownInRoom keepers[kPanelNumbers];
    for (int code = 0; code < kPanelNumbers; ++code) {
        // Pop-ups at the pointer and dialogs close of themselves; the layer
        // docks (2 and 24) keep themselves in their rooms.
        const PanelAction a = kActions[code];
        if (a == PanelAction::PopUp || a == PanelAction::QuickMenu || a == PanelAction::UvSets) continue;
        if (code == 2 || code == 24) continue;
        BaseWidget* panel = g_panels[code];
        // Frame calls the callback before it returns or not at all, so the captured pointer is not
        // kept beyond this call. An empty slot makes Frame return at once.
        keepers[code].Frame(panel, [panel] { OpenDockPanel(panel); });
    }
    KeepCommandPanelsInRooms();
}

void KeepCommandPanelsInRooms() {
    // The palette, the dock picker and the texture editor have commands of
    // their own; they stay in their rooms the same way, also when an
    // interface rebuild made them anew.
    static KeepShownInRoom palette, picker, textureEditor;
    textureEditor.Frame(TextureEditorPanel(), [] { OpenDockPanel(TextureEditorPanel()); });
    palette.Frame(PaletteDockPanel(), [] { OpenDockPanel(PaletteDockPanel()); });
    picker.Frame(ColorPickerDockPanel(), [] { OpenDockPanel(ColorPickerDockPanel()); });
}

void OpenDockPanel(BaseWidget* panel) {
    if (!panel) return;
    panel->State |= kStateVisible;
    BaseWidget* parent = panel->GetParentWidget();
    // A docked panel is seen through its header, so the header gets the tab, chosen by the panel's
    // name, and is made visible as well.
    if (auto* header = static_cast<DockableHeader*>(FindDockableHeader(parent))) {
        header->ActiveTab = panel->Name;
        header->State |= kStateVisible;
        if (header->Floating) header->BringForward();
        return;
    }
    if (panel->Floating) panel->BringForward();
}

void PopUpPanelAtPointer(BaseWidget* panel) {
    if (!panel) return;
    BaseWidget* target = panel;
    // Inside a dock the whole header pops up, with its tabs, instead of the panel alone.
    if (BaseWidget* header = FindDockableHeader(panel->GetParentWidget())) target = header;
    target->State |= kStateVisible;
    if (BaseWidget* parent = target->GetParentWidget())
        parent->ShowPopupAtPointer(target, 0);
}

void DockHeaderClicked(BaseWidget* panel) {
    if (!panel) return;
    // The button must still be down: with a press at tick 1000, a call at 1150 opens the dock and
    // one at 1200 pops the panel up. After a release the dock opens, however long the press was.
    if (LeftButtonDown() && g_widgetTicks() - Input().LastPressTick >= kPopUpHoldMs)
        PopUpPanelAtPointer(panel);
    else
        OpenDockPanel(panel);
}

void MoveWidgetToDock(BaseWidget* widget, const char* frameName, bool setTitle) {
    BaseWidget* docks = DockRoot();
    if (!widget || !frameName || !docks || !widget->GetParentWidget()) return;
    BaseWidget* frame = docks->FindChild(frameName, true);
    if (!frame || frame == widget) return;
    // Done before the loop below: if the widget already sits in this frame, the search for
    // children of the same name would otherwise mark the widget itself dead.
    widget->RemoveFromParent();
    for (BaseWidget* c : frame->Children)
        if (c->Name == widget->Name) c->MarkDead();
    widget->State |= kStateVisible;
    frame->AddChild(widget);
    if (setTitle)
        if (auto* text = dynamic_cast<TextWidget*>(frame)) text->Text = widget->Name;
    frame->ArrangeChildren();
}

bool GlideWidgetTo(float x, float y) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || LeftButtonDown()) return false;
    // From 100 pixels away the distance goes to 60, 36 and 21.6, and the fourth call snaps.
    // Without the snap the widget would creep towards the target in ever smaller steps.
    if (std::fabs(w->X - x) + std::fabs(w->Y - y) < 30) {
        w->X = x;
        w->Y = y;
    } else {
        w->X = 0.6f * w->X + 0.4f * x;
        w->Y = 0.6f * w->Y + 0.4f * y;
    }
    return false;
}

bool ShowPanelByNumber(int code) {
    if (code < 0 || code >= kPanelNumbers) return false;
    // The channel docks are made the first time they are asked for.
    if (code >= 6 && code <= 8 && !PanelByNumber(code)) OpenChannelPanel(code == 8 ? 3 : code - 6);
    // Read after the channel dock may have been made, so the first request already reaches it.
    // Codes 6, 7 and 8 ask for channel panels 0, 1 and 3.
    BaseWidget* panel = PanelByNumber(code);
    switch (kActions[code]) {
        case PanelAction::QuickMenu: ShowQuickMenuCommand(); break;
        case PanelAction::UvSets: OpenUVSetManager(); break;
        case PanelAction::Open: OpenDockPanel(panel); break;
        case PanelAction::HeaderClick: DockHeaderClicked(panel); break;
        case PanelAction::PopUp: PopUpPanelAtPointer(panel); break;
    }
    return false;
}

void SwitchRoom(int room) {
    if (Rooms().empty()) CollectRooms();
    // Scripts and commands may ask for any number: only a listed room within
    // the ten page slots is taken.
    if (room < 0 || size_t(room) >= Rooms().size() || room >= 10) {
        comms::LogMessage("SwitchRoom: there is no room %d", room);
        return;
    }
    // Neither the save nor the load takes a room, so the order counts: the save runs while the old
    // room is current, the load after the index has changed.
    SaveDockPage();
    SetCurrentRoomIndex(room);
    LoadDockPage();
    Options().SaveAllOptions(false, true, true);
    // The model stamp panels that the restored layout docks.
    voxel::EnsureDockedPanels();
}

void ValidateRoomPage() {
    const auto& rooms = Rooms();
    // With 12 rooms listed there are 10 slots, so rooms 10 and 11 are not valid here, which
    // matches the limit in SwitchRoom.
    const int slots = int(std::min<size_t>(rooms.size(), 10));
    auto valid = [&](int room) {
        return room >= 0 && room < slots && IsPageAllowed(rooms[size_t(room)].key.c_str());
    };
    if (slots == 0 || valid(CurrentRoom())) return;
    for (int room = 0; room < slots; ++room)
        if (valid(room)) {
            SwitchRoom(room);
            return;
        }
}

bool LayerSymmetryCommand(int layer, int operation) {
    scene::PaintScene& s = scene::AppScene;
    if (layer == -1) layer = s.CurrentLayerId;
    // Tested after -1 has been replaced, so a current layer with id 0 is refused too.
    if (layer == 0) return false;
    if (!retopo::TopoSymmetryReady()) {
        if (ShowModalDialog("SETUP_TOP_SYMM", "TOP_SYMM_MISS", DialogButtonsOkCancel, 0) == 1)
            paint::ActivateToolByName("TopoSymmTool");
        // After "Ok" just the symmetry tool is activated; the layer operation is not resumed and
        // has to be asked for again.
        return false;
    }
    // MirrorCurrentLayer takes no layer, so the cases below make the wanted layer current for the
    // call.
    const int saved = s.CurrentLayerId;
    switch (operation) {
        case 0: {
            const int copy = paint::DuplicateLayer(s, layer);
            if (copy < 0) break;
            s.CurrentLayerId = copy;
            retopo::MirrorCurrentLayer(0, true);
            break;
        }
        case 1:
            s.CurrentLayerId = layer;
            retopo::MirrorCurrentLayer(0, true);
            break;
        case 2:
            s.CurrentLayerId = layer;
            retopo::MirrorCurrentLayer(1, false);
            break;
        case 3:
            s.CurrentLayerId = layer;
            retopo::MirrorCurrentLayer(0, false);
            break;
        default: break;
    }
    // Reached from each case, also when the duplicate failed, so the user's layer stays current
    // and a new copy is not selected.
    s.CurrentLayerId = saved;
    return false;
}

}  // namespace ui
