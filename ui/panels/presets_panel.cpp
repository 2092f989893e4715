// The presets dock, the quick-access slots' drop and release, and the menu of
// a tool mode entry.
#include "ui/panels/presets_panel.h"

#include <cmath>
#include <cstring>

#include "app/input/input_boxes.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/preset_commands.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/tool_copies.h"
#include "ui/commands/widget_state.h"
#include "ui/file_commands/map_commands.h"
#include "ui/kit/folders.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/scroller.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"
#include "ui/panels/tools_panel.h"
#include "ui/options/app_options.h"
#include "ui/options/folder_states.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

// When off, only the first section in the order for the current room is listed.
bool ShowAllPresets = true;

namespace {

constexpr int kPresetsPanelNumber = 1;
constexpr float kItemHeight = 32, kHeaderHeight = 18;
const char* const kSectionNames[7] = {"Paint", "Tweak", "Retopo", "UV", "Voxels", "Surface", "Other"};
// Each row belongs to one current section and holds every section once, the current one first. Row
// 4 reads Voxels, Surface, Retopo, Paint, UV, Tweak, Other.
constexpr int kOrders[7][7] = {
    {0, 1, 2, 3, 4, 5, 6}, {1, 0, 2, 3, 4, 5, 6}, {2, 4, 5, 0, 1, 3, 6}, {3, 0, 1, 2, 4, 5, 6},
    {4, 5, 2, 0, 3, 1, 6}, {5, 4, 2, 0, 3, 1, 6}, {6, 0, 1, 2, 3, 4, 5},
};

BaseWidget* gPanel = nullptr;
// Key and change count of the last built list; BuildPresetList rebuilds when either differs. Real
// keys are at least 1, so -1 forces a rebuild on the next paint.
int gListKey = -1;
int gBuiltChanges = -1;

const char* Text(const _str& s) { return s.c_str() ? s.c_str() : ""; }

// Pairs a text key with a member of PresetsSettings, so that one loop can make all the rows.
struct StoreSwitch {
    const char* key;
    bool PresetsSettings::*flag;
};
const StoreSwitch kSwitches[14] = {
    {"StoreTool", &PresetsSettings::StoreCurrentTool},   {"StoreEMode", &PresetsSettings::StoreEMode},
    {"StorePenShape", &PresetsSettings::StorePenShape},  {"StoreStrip", &PresetsSettings::StoreStrip},
    {"StoreRadius", &PresetsSettings::StoreRadius},      {"StoreDepth", &PresetsSettings::StoreDepth},
    {"StoreFocal", &PresetsSettings::StoreFocal},        {"StoreSmooth", &PresetsSettings::StoreSmooth},
    {"StoreColors", &PresetsSettings::StoreColors},      {"StoreOpacity", &PresetsSettings::StoreOpacity},
    {"StoreSpecular", &PresetsSettings::StoreSpecular},  {"StoreSpeclOpacity", &PresetsSettings::StoreSpeclOpacity},
    {"StoreMaterial", &PresetsSettings::StoreMaterial},  {"StoreFillPattern", &PresetsSettings::StoreFillPattern},
};

bool ToggleSwitch(bool* flag) {
    *flag = !*flag;
    // ShowAllPresets is flipped through here too, and it changes what is listed; dropping the key
    // makes the next paint rebuild the rows.
    gListKey = -1;
    return true;
}

// A check row: its caption shows the switch's state each frame.
bool ShowCheck(bool* flag, const char* key) {
    if (auto* t = dynamic_cast<TextWidget*>(GetCurrentWidget()))
        t->Text = std::string(*flag ? "[x] " : "[  ] ") + GetLocalizedText(key);
    return false;
}

// The callbacks keep flag and key as pointers, so both must outlive the row; the callers pass
// string literals as keys.
void CheckRow(BaseWidget* menu, const char* key, const char* hint, bool* flag) {
    BaseWidget* row = menu->AddCaption(key, hint, false);
    if (!row) return;
    row->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &ToggleSwitch, flag));
    row->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &ShowCheck, flag, key));
}

// Takes ownership of command: the row gets it, or it is deleted when AddCaption gives no row.
// Callers can pass a fresh NewCallback and must not touch it afterwards.
BaseWidget* Row(BaseWidget* menu, const char* key, const char* hint, WBaseCallback* command) {
    BaseWidget* row = menu->AddCaption(key, hint, false);
    if (row) row->SetCallback(kEventLeftDown, command);
    else delete command;
    return row;
}

// A row that opens a list of its own beside it.
BaseWidget* SubList(BaseWidget* menu, const char* key, const char* hint) {
    BaseWidget* row = menu->AddCaption(key, hint, false);
    if (!row) return nullptr;
    FrameWidget* list = row->AddPropertyPanel(true, 0);
    WBaseCallback* open = NewCallback(row, &BaseWidget::ShowPopupAtPointer, static_cast<BaseWidget*>(list), 0.0f);
    open->StopIfHandled = 1;
    row->SetCallback(kEventLeftDown, open);
    return list;
}

void WhatToStore(BaseWidget* menu) {
    BaseWidget* list = SubList(menu, "What_to_store", "What_to_store_HINT");
    if (!list) return;
    PresetsSettings& s = PresSets();
    for (const StoreSwitch& w : kSwitches) {
        const std::string hint = std::string(w.key) + "_HINT";
        // Applying the member pointer to s gives the address of the live flag, so a click writes
        // straight into the settings.
        CheckRow(list, w.key, hint.c_str(), &(s.*w.flag));
    }
}

bool RestorePresetsFile() {
    static char folder[kFolderBufferSize] = "UserData\\";
    ExpandUserDataPath(folder);
    GetRememberedFolder(kPresetsFolderKey, folder);
    OpenFileDialog dialog;
    dialog.SetFilter("preset-files", "*.preset");
    dialog.SetDefaultExtension("preset");
    // A cancelled dialog changes no preset, and the folder is remembered only after a choice.
    if (!RunFileDialog(dialog, folder, false)) return true;
    SetRememberedFolder(kPresetsFolderKey, folder);
    // Only a successful load is written to the current presets file and counted as a change; the
    // raised count makes BuildPresetList rebuild on its next run.
    if (Presets().LoadPresets(dialog.GetFileName(), false)) {
        Presets().Save(kPresetsFile);
        ++PresetsChangeCount;
    }
    return true;
}

// Serves both the menu of the whole list and that of a single preset. Without the item rows index
// is not used, and the list passes -1.
void CommonRows(BaseWidget* menu, bool withItemRows, int index) {
    PenInterface* pi = GetPenInterface();
    Row(menu, "CLEAR_PRESETS", "", NewCallback(pi, &ClearPresets));
    if (withItemRows) Row(menu, "DEL_PRESET", "", NewCallback(pi, &DeletePreset, index));
    WhatToStore(menu);
    if (withItemRows) {
        if (BaseWidget* slots = SubList(menu, "AddToQuickPanel", "AddToQuickPanel_HINT"))
            for (int slot = 0; slot < 10; ++slot) {
                // Slots are labelled like the digit keys: slot 0 shows 1, slot 8 shows 9 and slot
                // 9 shows (9 + 1) % 10 = 0.
                const std::string key = "#" + std::string(GetLocalizedText("Slot #")) + std::to_string((slot + 1) % 10);
                Row(slots, key.c_str(), "", NewCallback(pi, &PlacePresetInQuickAccess, index, slot));
            }
        Row(menu, "RENEW_PRESET", "RENEW_PRESET_HINT", NewCallback(pi, &RenewPreset, index));
    }
    Row(menu, "ADD_PRESET", "ADD_PRESET_HINT", NewCallback(pi, &AddPresetCommand));
    if (withItemRows) {
        Row(menu, "RENAME_PRESET", "", NewCallback(pi, &RenamePresetCommand, index));
    }
    Row(menu, "STORE_PRESETS", "", NewCallback(pi, &SavePresetsFile));
    Row(menu, "RESTORE_PRESETS", "", NewCallback(pi, &RestorePresetsFile));
    menu->AddCaption("", "", false);
    CheckRow(menu, "Show_all_presets", "", &ShowAllPresets);
}

// The panel's own property menu leads with the what-to-store switches.
void PropertyRows(BaseWidget* menu) {
    PenInterface* pi = GetPenInterface();
    WhatToStore(menu);
    Row(menu, "CLEAR_PRESETS", "", NewCallback(pi, &ClearPresets));
    Row(menu, "ADD_PRESET", "ADD_PRESET_HINT", NewCallback(pi, &AddPresetCommand));
    Row(menu, "STORE_PRESETS", "", NewCallback(pi, &SavePresetsFile));
    Row(menu, "RESTORE_PRESETS", "", NewCallback(pi, &RestorePresetsFile));
    CheckRow(menu, "Show_all_presets", "", &ShowAllPresets);
}

// The list's scroller stays 8 pixels shorter than the list's holder.
bool KeepScrollerShort(VScroller* scroller) {
    BaseWidget* holder = GetCurrentWidget();
    // Clamped so that a holder less than 8 pixels high gives 0 and not a negative height.
    if (holder && scroller) scroller->Height = std::max(0.0f, holder->Height - 8);
    return false;
}

}  // namespace

// A section outside 0 to 6 gets the last row, which starts with Other.
const int* PresetSectionOrder(int currentSection) {
    return kOrders[currentSection >= 0 && currentSection < 7 ? currentSection : 6];
}

// With 12 presets, section 4 and all shown the key is 12 + 4 + 1 + 1 = 18. The closing 1 keeps an
// empty list in section 0 above 0, well clear of the -1 that asks for a rebuild.
int PresetListKey(int presetCount, int section, bool showAll) { return presetCount + section + (showAll ? 1 : 0) + 1; }

// The panel is made once and kept in gPanel; later calls only drop the list key, so the rows are
// made again on the next paint. The watch on gPanel lets a call after the panel's death build a
// new one.
BaseWidget* BuildPresetsPanel() {
    if (!gPanel) {
        FrameWidget* panel = CreateDockPanel("PRESETS", "Presets", -300, 48 + 16, 91, 169, true, 80, 240, 80, 2500,
                                             false, false, true);
        if (!panel) return nullptr;
        gPanel = panel;
        WatchWidgetPointer(&gPanel);
        if (FrameWidget* menu = panel->AddPropertyButton()) PropertyRows(menu);
        // The 500 by 500 size is only a start; the paint callbacks below push the panel's own size
        // to the list.
        auto* list = PlaceWidget(panel, new BaseWidget, 1, 1, 500, 500);
        list->Name = "PresetList";
        // The list is as wide as the panel less 1 and reaches 2 pixels above
        // the panel's bottom.
        panel->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &PushWidthToWidget, list, -1));
        panel->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &PushHeightToWidget, list, 32768 - 2));
        list->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &BuildPresetList));
        SetPanelByNumber(kPresetsPanelNumber, panel);
    }
    gListKey = -1;
    return gPanel;
}

// Runs on each paint of PresetList, so the usual way out is the early return once key and change
// count both match.
bool BuildPresetList() {
    BaseWidget* C = GetCurrentWidget();
    if (!C) return false;
    ClonesArray<OnePreset>& presets = Presets().Presets;
    const int section = RoomKind();
    const int key = PresetListKey(presets.Count(), section, ShowAllPresets);
    if (key == gListKey && gBuiltChanges == PresetsChangeCount) return false;
    gListKey = key;
    gBuiltChanges = PresetsChangeCount;
    PenInterface* pi = GetPenInterface();
    // The list, its menu and its scroller are made once and kept, so that a
    // rebuild keeps the scroll position; only the list's rows are made again.
    BaseWidget* L = C->FindChild("PresetItems", false);
    // On the first run, or after the kept list died, the holder is emptied and list, menu and
    // scroller are made together, so none of them is doubled.
    if (!L || L->Dead) {
        C->MarkChildrenDead();
        L = PlaceWidget(C, new BaseWidget, 1, 4, 500, 0);
        L->Name = "PresetItems";
        if (FrameWidget* menu = C->AddPropertyPanel(true, 0)) CommonRows(menu, false, -1);
        VScroller* scroller = C->AddVScroller("", false);
        C->SetOwnedCallback(scroller, kEventPaint, NewCallback(pi, &KeepScrollerShort, scroller));
    }
    L->MarkChildrenDead();
    L->X = 1;
    L->Width = 500;
    L->Height = float(presets.Count()) * kItemHeight;
    float y = 0;
    const int* order = PresetSectionOrder(section);
    for (int position = 0; position < (ShowAllPresets ? 7 : 1); ++position) {
        const int s = order[position];
        int count = 0;
        // Counted first, so that a section without presets gets no header. Null entries are
        // skipped here and in the loop below.
        for (int i = 0; i < presets.Count(); ++i)
            if (presets[i] && PresetRoomKind(*presets[i]) == s) ++count;
        if (count == 0) continue;
        const std::string headerName = std::string("$preset_section_") + kSectionNames[s];
        // Each room keeps its own open sections.
        const bool open = GetSliderState(headerName.c_str(), true).State;
        auto* header = PlaceWidget(L, new FrameWidget, 0, y, L->Width, kHeaderHeight);
        header->Name = headerName;
        header->Text = std::string(open ? " - " : " + ") + GetLocalizedText(kSectionNames[s]);
        header->FontSize = 12;
        // The name's text lives as long as the header that the click is on.
        header->SetCallback(kEventLeftDown, NewCallback(pi, &TogglePresetGroup, header->Name.c_str()));
        header->SetCallback(kEventPaint, NewCallback(pi, &SectionHeaderWidth));
        y += kHeaderHeight;
        for (int i = 0; i < presets.Count(); ++i) {
            if (!presets[i] || PresetRoomKind(*presets[i]) != s) continue;
            // Items of a closed section are still made, parked at x = -1000 and without advancing
            // y, so they exist when ApplyHotKeysToWidgets runs at the end.
            const float x = open ? 0 : -1000;
            auto* item = PlaceWidget(L, new FrameWidget, x, y, 400, kItemHeight);
            item->Name = std::string("$preset_item_") + Text(presets[i]->Name);
            item->Text = Text(presets[i]->Name);
            item->FontSize = 12;
            item->Align = 0;
            item->SetCallback(kEventPaint, NewCallback(pi, &FitWidthToWidget, C, -PanelScrollerWidth));
            item->SetCallback(kEventPaint, NewCallback(pi, &DrawPresetRow, i));
            // Index and place are fixed at build time. ApplyPresetIfUnmoved compares the place
            // with the live position, so a row away from its slot does not apply its preset.
            item->SetCallback(kEventLeftDown, NewCallback(pi, &ApplyPresetIfUnmoved, i, int(x), int(y)));
            if (!open) continue;
            item->Hint = " ";
            // This clear square at the left end is the grip that moves the item; GlideWidgetTo
            // below has the row's own place as its target.
            auto* handle = PlaceWidget(item, new FrameWidget, 0, 0, 32, 32);
            handle->Colour = 0;
            handle->State2 |= kState2NoDragScroll;
            handle->MakeMovable(item, false);
            item->SetCallback(kEventPaint, NewCallback(pi, &GlideWidgetTo, x, y));
            item->SetCallback(kEventDrop, NewCallback(pi, &DropPreset));
            item->SetCallback(kEventLeftDouble, NewCallback(pi, &RenamePresetCommand, i));
            if (FrameWidget* menu = item->AddPropertyPanel(true, 0)) CommonRows(menu, true, i);
            y += kItemHeight;
        }
    }
    // The rows were made anew, so their hot keys have to be attached again.
    ApplyHotKeysToWidgets(C);
    return false;
}

// Codes from 1024 up stand for commands, lower ones for modes: 1030 gives index 6 and true, 6
// gives index 6 and false. RunQuickSlot passes the first kind to RunCommand and the second to
// SetMode.
bool SplitQuickSlotCode(int code, int* index) {
    const bool sub = code >= 1024;
    *index = sub ? code - 1024 : code;
    return sub;
}

namespace {

// A run choice closes the pop-up that offered it (its builder makes it again
// when it is opened next), unless the user pinned it open.
void CloseSlotParent(BaseWidget* slot) {
    BaseWidget* parent = slot->GetParentWidget();
    if (parent && !(parent->Flags & kFlagExpanded)) parent->MarkDead();
}

}  // namespace

bool RunQuickSlot(int code, int x, int y) {
    BaseWidget* w = GetCurrentWidget();
    // x and y were bound when the slot was filled; a slot now standing elsewhere is being moved,
    // not clicked, so nothing runs.
    if (!w || int(w->X) != x || int(w->Y) != y) return true;
    if (code < kPresetQAAction) {
        if (paint::BasicTool* tool = paint::GetActiveTool()) {
            int index = 0;
            if (SplitQuickSlotCode(code, &index)) tool->RunCommand(index);
            else tool->SetMode(index);
        }
        if (BaseWidget* root = InterfaceRoot()) ApplyHotKeysToWidgets(root);
        CloseSlotParent(w);
        return true;
    }
    ClonesArray<OnePreset>& list = Presets().Presets;
    // The preset is found by name, because indexes shift when others are deleted; DropOnQuickSlot
    // put the bare name into the slot's Name. Of equal names the first one runs, and without a
    // match the result is false.
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && w->Name == Text(list[i]->Name)) {
            Presets().ApplyPresetAt(i);
            CloseSlotParent(w);
            return true;
        }
    return false;
}

bool ApplyPresetIfUnmoved(int index, int x, int y) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || DraggedWidget()) return true;
    // The index is tested against the current count because the list may have shrunk since the row
    // was built. The result is true even when nothing is applied.
    if (w->X == float(x) && w->Y == float(y) && index >= 0 && index < Presets().Presets.Count())
        Presets().ApplyPresetAt(index);
    return true;
}

// With no dropped widget, or the slot dropped on itself, the slot is emptied and its stored entry
// removed. Otherwise the name of the dropped widget becomes the slot's command.
bool DropOnQuickSlot(int page, int slot) {
    BaseWidget* s = GetCurrentWidget();
    BaseWidget* d = WidgetBeingDropped();
    if (!s) return false;
    PresetsManager& m = Presets();
    if (!d || d == s) {
        // Zero alpha hides the slot's face but keeps its colour bits; filling the slot sets the
        // alpha back to 255.
        s->Colour &= 0x00FFFFFFu;
        s->Hint.clear();
        if (auto* t = dynamic_cast<TextWidget*>(s)) t->Text.clear();
        s->RemoveCallbacks(kEventLeftDown);
        s->RemoveCallbacks(kEventLeftUp);
        m.RemoveQAItems(page, slot);
        m.Save(kPresetsFile);
        return true;
    }
    std::string command = d->Name;
    // The $ goes first so that the prefix test can match: $preset_item_Soft becomes
    // preset_item_Soft, then Soft with the preset code. Other names start with code 0.
    if (!command.empty() && command[0] == '$') command.erase(0, 1);
    int code = 0;
    if (command.rfind("preset_item_", 0) == 0) {
        command.erase(0, std::strlen("preset_item_"));
        code = kPresetQAAction;
    }
    // A widget without a name, or named only $, leaves the slot as it was.
    if (command.empty()) return false;
    if (m.SetQAItem(page, slot, code, command.c_str())) {
        if (auto* t = dynamic_cast<TextWidget*>(s)) t->Text = GetLocalizedText(command.c_str());
        s->Hint = GetLocalizedText((command + "_HINT").c_str());
        s->Name = command;
        s->Colour |= 0xFF000000u;
        // The release action of an earlier assignment must go first, or it could run beside the
        // new one.
        s->RemoveCallbacks(kEventLeftUp);
        s->SetCallback(kEventLeftUp, NewCallback(GetPenInterface(), &RunQuickSlot, code, int(s->X), int(s->Y)));
    }
    m.Save(kPresetsFile);
    return true;
}

bool ToolButtonMenu(int tool, int list, int mode) {
    BaseWidget* menu = GetCurrentWidget();
    // 0: no copy record behind the entry, 3: a user copy with a name of its
    // own, 1: a built-in tool.
    const int kind = ModeEntryKind(tool, list != 0, mode);
    if (!menu || kind == 0) return false;
    const bool ownName = kind == 3;
    // Old rows and height are dropped before new rows are added, so repeated runs do not pile them
    // up. An entry of kind 0 has returned already, with the menu untouched.
    menu->MarkChildrenDead();
    menu->Height = 0;
    PenInterface* pi = GetPenInterface();
    Row(menu, "DuplicateTool", "DuplicateTool_HINT", NewCallback(pi, &DuplicateTool, tool, list, mode));
    if (ownName) {
        Row(menu, "RenameTool", "RenameTool_HINT", NewCallback(pi, &RenameTool, tool, list, mode));
        Row(menu, "RemoveTool", "RemoveTool_HINT", NewCallback(pi, &RemoveTool, tool, list, mode));
    }
    return false;
}

// ---- what the tool registry and the preset commands ask of the panels

void ShowPresetsOf(const char*) { gListKey = -1; }

// Without an active tool page 0 is taken.
int ActiveToolPage() {
    paint::BasicTool* tool = paint::GetActiveTool();
    return tool ? tool->roomIndex : 0;
}

void ResetScrollPosition(BaseWidget* list) {
    if (!list) return;
    // Looks at direct children only. The event announces the new position, which setting the field
    // alone would not do.
    for (BaseWidget* c : list->Children)
        if (auto* s = dynamic_cast<VScroller*>(c)) {
            s->Position = 0;
            s->SendEvent(kEventValueChanged);
        }
}

}  // namespace ui
