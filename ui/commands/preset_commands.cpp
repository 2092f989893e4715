// The commands of the presets panel and of the item library panels.
#include "ui/commands/preset_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/services/dialog_utils.h"
#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "comms/render/render.h"
#include "comms/core/log.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/brush_dabs.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/tool_presets.h"
#include "paint/tools/tool_registry.h"
#include "ui/file_commands/command_files.h"
#include "ui/options/folder_states.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/modal_dialog.h"
#include "comms/core/cio.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/tool_copies.h"
#include "ui/commands/widget_state.h"
#include "ui/panels/panels.h"
#include "ui/options/presets.h"
#include "ui/options/texture_files.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/voxel_tool.h"
#include "platform/win32/diskfile.h"

namespace ui {

// Carries out the commands of the presets panel and the library panels, keeping lists, current
// indices, selections and files in step with each other. Preset commands work on the one list in
// Presets(), and PresetsChangeCount rises with changes to that list, so a reader can compare it
// with an earlier value. Pens and strips share DeleteLibraryEntry, which also moves the current
// item. Folder commands leave the work to the paint functions and then forget the panel's
// selection, while renames of files and presets ask for a name first and change the disk
// themselves.
int PresetsChangeCount = 0;

namespace {

// Turns a null string into "", so that the result can go straight to strcmp and to other text
// functions.
const char* Text(const _str& s) { return s.c_str() ? s.c_str() : ""; }

constexpr const char kPresetRowName[] = "$preset_item_";

// The preset index of a "$preset_item_" row, -1 for other widgets.
int PresetRowIndex(const BaseWidget* row) {
    if (!row) return -1;
    const size_t at = row->Name.find(kPresetRowName);
    if (at == std::string::npos) return -1;
    // sizeof counts the closing zero, hence the -1: for "$preset_item_Oil" the rest is "Oil".
    const char* digits = row->Name.c_str() + at + sizeof kPresetRowName - 1;
    // Rows are named after their preset; a name that no preset bears is read
    // as the preset's index.
    const ClonesArray<OnePreset>& list = Presets().Presets;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && std::strcmp(Text(list[i]->Name), digits) == 0) return i;
    char* end = nullptr;
    const long n = std::strtol(digits, &end, 10);
    // Text without a leading number and negative numbers give -1. The upper end is not checked
    // here, so callers have to compare the index with the list.
    return end == digits || n < 0 ? -1 : int(n);
}

// The text box centred on a widget (the current widget without one); false
// when it was not confirmed.
bool AskText(BaseWidget* widget, char* buffer) {
    // With no widget at all the box is placed at 0, 0.
    if (!widget) widget = GetCurrentWidget();
    int x = 0, y = 0;
    if (widget) {
        x = int(widget->ScreenX + widget->Width / 2);
        y = int(widget->ScreenY + widget->Height / 2);
    }
    return app::InputTextBox(x, y, buffer);
}

void CopyText(char* buffer, const std::string& text) {
    // The buffer must hold kInputTextBoxSize bytes; longer text is cut and still ends in a zero.
    std::snprintf(buffer, app::kInputTextBoxSize, "%s", text.c_str());
}

bool FolderHasEntries(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    std::filesystem::directory_iterator it(win32::DiskPath(folder.c_str()), error);
    // A folder that is missing or cannot be read counts as empty; the error code keeps the
    // iterator's constructor from throwing.
    return !error && it != std::filesystem::directory_iterator();
}

void RemoveFile(const std::string& path) {
    // The error is dropped on purpose of the call: a file that does not exist needs no removal.
    std::error_code error;
    std::filesystem::remove(win32::DiskPath(path.c_str()), error);
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(win32::DiskPath(path.c_str()), error);
}

// Removes entry i of the pen (strip) list the way both delete commands do.
bool DeleteLibraryEntry(int i, bool strips) {
    const int count = strips ? paint::StripCount() : paint::PenShapeCount();
    if (count <= 0) return true;
    // The sign decides about the question: 3 asks before it deletes entry 3, while -3 deletes the
    // same entry without asking. Entry 0 has no negative form, so it is never deleted silently.
    const bool ask = i >= 0;
    if (!ask) i = -i;
    // Entry 0 of the strip list is the no-strip entry; indices outside the
    // list change nothing.
    if (i >= count || (strips && i == 0)) return true;
    if (ask && !app::AskYesNo(strips ? "ARE_YOU_SURE_DELETE_STRIP" : "ARE_YOU_SURE_DELETE_PEN",
                              strips ? "DELETING_STRIP" : "DELETING_PEN"))
        return true;
    // References let the same code below change either the strip's or the pen's current pointer
    // and index.
    paint::BasicPenShape*& current = strips ? paint::CurrentStrip : paint::CurrentPen;
    int& currentIndex = strips ? paint::CurrentStripIndex : paint::CurrentPenIndex;
    // Done while the object still exists, since the entry erased below may be the current one.
    if (current) paint::DeactivatePenShape(current);
    paint::BasicPenShape* item = strips ? paint::StripAt(i) : paint::PenShapeAt(i);
    // The item itself removes its files, so this has to come before it is erased from the list.
    if (item) item->DeleteItemFiles();
    if (strips)
        paint::EraseStrip(i);
    else
        paint::ErasePenShape(i);
    const int left = strips ? paint::StripCount() : paint::PenShapeCount();
    // When the last of four entries was current and is deleted, index 3 becomes 2, the new last
    // entry.
    if (currentIndex >= left) currentIndex = left - 1;
    if (currentIndex < 0) {
        // An emptied list has no current item.
        current = nullptr;
        currentIndex = left > 0 ? 0 : -1;
        if (left <= 0) return true;
    }
    current = strips ? paint::StripAt(currentIndex) : paint::PenShapeAt(currentIndex);
    paint::ActivatePenShape(current);
    return true;
}

// Pens, strips, materials, masks and models.
int gLibrarySelection[5] = {-1, -1, -1, -1, -1};

}  // namespace

// ---------------------------------------------------------------------------
// Preset list

bool ClearPresets() {
    // The result is false after either answer, so it does not tell whether the list was cleared.
    if (!app::AskYesNo("SURE_CLEAR_PRESET", "")) return false;
    PresetsManager& m = Presets();
    m.Presets.ResetMembers(&m.Presets);
    ++PresetsChangeCount;
    m.Save(kPresetsFile);
    return false;
}

bool DeletePreset(int index) {
    if (!app::AskYesNo("SURE_DELETE_PRESET", "")) return false;
    PresetsManager& m = Presets();
    // An index outside the list removes nothing and leaves the change count alone, though the file
    // is still written.
    if (index >= 0 && index < m.Presets.Count()) {
        m.Presets.DeleteAt(index);
        ++PresetsChangeCount;
    }
    m.Save(kPresetsFile);
    return false;
}

bool MovePreset(int dragged, int target, bool lowerHalf) {
    ClonesArray<OnePreset>& list = Presets().Presets;
    if (dragged < 0 || dragged >= list.Count() || target < 0) return false;
    // The place is first counted in the list as it stands, dragged entry included. Dragging entry
    // 0 of A B C D onto the lower half of entry 2 gives c = 3.
    int c = lowerHalf ? target + 1 : target;
    if (c == dragged) return false;
    // Taking the entry out moves everything behind it down by one, so the 3 becomes 2 and the
    // result is B C A D.
    if (dragged < c) --c;
    // A target beyond the list means the last place; DropPreset relies on this, as it does not
    // check the upper end of the row's index.
    if (c > list.Count() - 1) c = list.Count() - 1;
    // Its own lower half is the place it already has.
    if (c == dragged) return false;
    OnePreset* moved = list[dragged];
    list.RemoveRange(dragged, 1);  // kept: it goes back in at c
    list.Insert(c, moved);
    if (moved) moved->SetParent(&list);
    ++PresetsChangeCount;
    Presets().Save(kPresetsFile);
    return true;
}

bool DropPreset() {
    BaseWidget* dragged = WidgetBeingDropped();
    BaseWidget* row = GetCurrentWidget();
    const int a = PresetRowIndex(dragged);
    const int c = PresetRowIndex(row);
    if (a < 0 || c < 0 || a >= Presets().Presets.Count()) return false;
    // A drop on the lower half of a row puts the preset behind it, on the upper half before it.
    const bool lower = float(Input().MouseY) > row->ScreenY + row->Height / 2;
    MovePreset(a, c, lower);
    return false;
}

int PresetRoomKind(const OnePreset& preset) {
    paint::BasicTool* tool = paint::FindToolByName(Text(preset.ToolName));
    // 6 stands for a preset whose tool is not found by name.
    if (!tool) return 6;
    // Room 4 is split in two: a preset with VoxSurfMode set counts as 5, any other as 4.
    return tool->roomIndex == 4 && preset.VoxSurfMode ? 5 : tool->roomIndex;
}

bool AddPresetCommand() {
    Presets().AddPreset();
    ++PresetsChangeCount;
    return true;
}

bool RenewPreset(int index) {
    PresetsManager& m = Presets();
    // The preset is captured over itself, so it keeps its place in the list.
    if (index >= 0 && index < m.Presets.Count() && m.Presets[index]) CapturePreset(*m.Presets[index]);
    m.Save(kPresetsFile);
    return true;
}

int QuickSlotPageOfRoom() {
    const int room = CurrentRoom();
    // Each room has two pages, and the second is used only in room 4 with a surface tool: room 3
    // gives 8, room 4 gives 10 or 11.
    return 2 + 2 * room + (room == 4 && voxel::IsSurfaceToolActive() ? 1 : 0);
}

bool PlacePresetInQuickAccess(int index, int key) {
    PresetsManager& m = Presets();
    int pageByte = 0;
    if (!QuickAccessPanelPage(&pageByte)) return true;
    // Keys 0 to 9 go to slots 1 to 10. The slot stores the preset's name and not its index, so
    // moving presets in the list does not change what it refers to.
    if (index < 0 || index >= m.Presets.Count() || !m.Presets[index] || key < 0 || key > 9) return true;
    // The page the open panel shows; the quick-access panel numbers its
    // slots from 1. The change reaches "Presets.xml" with the next save of
    // the presets.
    m.SetQAItem(2 + pageByte + 2 * ActiveToolPage(), key + 1, kPresetQAAction, Text(m.Presets[index]->Name));
    return true;
}

bool TogglePresetGroup(const char* header) {
    SliderState& s = GetSliderState(header, true);
    s.State = !s.State;
    ++PresetsChangeCount;
    return true;
}

// Unlike TogglePresetGroup this leaves the change count alone and resets the scroll position of
// the given list instead.
bool TogglePresetGroupInPlace(const char* header, BaseWidget* list) {
    SliderState& s = GetSliderState(header, false);
    s.State = !s.State;
    ResetScrollPosition(list);
    return true;
}

// ---------------------------------------------------------------------------
// Strips and pens

bool SelectStrip(int index) {
    // The result is false for a valid strip as well, so callers cannot read success from it.
    if (index < 0 || index >= paint::StripCount()) return false;
    if (paint::CurrentStrip) paint::DeactivatePenShape(paint::CurrentStrip);
    // Entry 0 stands for no strip: it becomes current but is not activated.
    if (index == 0) {
        SelectNoStrip();
        return false;
    }
    paint::CurrentStripIndex = index;
    paint::CurrentStrip = paint::StripAt(index);
    paint::ActivatePenShape(paint::CurrentStrip);
    return false;
}

// Does not deactivate the strip that was current; SelectStrip has done so before it calls this.
void SelectNoStrip() {
    paint::CurrentStripIndex = 0;
    paint::CurrentStrip = paint::StripAt(0);
}

bool DeleteStrip(int index) { return DeleteLibraryEntry(index, true); }
bool DeletePen(int index) { return DeleteLibraryEntry(index, false); }

void FitDockPanelToContent(BaseWidget* panel) {
    // Acts only on a waiting request, whose flag is cleared after the fit, so each request resizes
    // the panel once.
    if (!panel || !(panel->Flags2 & kFlag2FitToContent)) return;
    const float content = panel->GetContentBounds().height;
    // Without measured content the flag stays set and a later call tries again. Written this way
    // round, the test also turns away a NaN height.
    if (!(content > 0.0f)) return;
    // The surplus of the frame is measured before the panel's height changes. A panel of 300 in a
    // frame of 330 has 30 around it; content of 190 with margins of 5 and 5 makes the panel 200
    // and the frame 230.
    BaseWidget* frame = panel->GetParentWidget();
    // The frame keeps what it shows around the panel (a dock window's tabs),
    // at least 20 pixels.
    const float chrome = frame ? std::max(20.0f, frame->Height - panel->Height) : 20.0f;
    // The children sit inside the panel's margins.
    panel->Height = std::min(content + panel->MarginTop + panel->MarginBottom, 500.0f);
    panel->Flags2 &= uint8_t(~kFlag2FitToContent);
    if (frame) frame->Height = panel->Height + chrome;
}

// ---------------------------------------------------------------------------
// Item libraries

void ResetLibrarySelection(int kind) {
    // Clears kinds 0 to 2 only, while SetLibrarySelection accepts 0 to 4; kinds 3 and 4 keep their
    // value through the folder commands.
    if (kind >= 0 && kind < 3) gLibrarySelection[kind] = -1;
}

void SetLibrarySelection(int kind, int item) {
    if (kind >= 0 && kind < 5) gLibrarySelection[kind] = item;
}

bool SelectLibraryFolder(int kind, int folder) {
    // The paint:: prefix is needed, since this function has the same name and would otherwise call
    // itself.
    paint::SelectLibraryFolder(kind, folder);
    ResetLibrarySelection(kind);
    return true;
}

bool MoveLibraryItem(int kind, BaseWidget* item, int folder) {
    paint::MoveLibraryItemToFolder(kind, item, folder);
    ResetLibrarySelection(kind);
    return true;
}

bool DeleteLibraryFolder(int kind, int folder) {
    paint::DeleteLibraryFolder(kind, folder);
    ResetLibrarySelection(kind);
    return true;
}

bool RenameLibraryFolder(int kind, BaseWidget* widget, int folder) {
    // A folder with entries in the install directory cannot be renamed, so the user is told before
    // a name is asked for.
    if (FolderHasEntries(paint::LibraryInstallFolder(kind, folder))) {
        ShowModalDialog("Unable_to_rename_folder_in_install_dir", " ", DialogButtonsOk, 0);
        return true;
    }
    char buffer[app::kInputTextBoxSize];
    CopyText(buffer, paint::LibraryFolderName(kind, folder));
    if (!AskText(widget, buffer)) return true;
    // The folder is selected by the index the rename returns and not by the old one, which need
    // not fit any more.
    const int index = paint::RenameLibraryFolder(kind, folder, buffer);
    paint::SelectLibraryFolder(kind, index);
    ResetLibrarySelection(kind);
    return true;
}

bool NewLibraryFolder(int kind, BaseWidget* widget) {
    char buffer[app::kInputTextBoxSize];
    CopyText(buffer, "NewFolder");
    // Nothing has been created yet, so cancelling leaves the library unchanged.
    if (!AskText(widget, buffer)) return true;
    const int index = paint::AddLibraryFolder(kind, buffer);
    paint::SelectLibraryFolder(kind, index);
    ResetLibrarySelection(kind);
    return true;
}

bool RenameModelItem(int index, int kind) {
    if (kind < paint::kModelStampLibrary || kind > paint::kRetopoModelLibrary) return true;
    if (index < 0 || index >= paint::ModelItemCount(kind)) return true;
    // The path is split so that only the name is edited: "Models/cup.obj" gives "Models/", "cup"
    // and "obj", and entering "mug" leads to "Models/mug.obj".
    const std::string old = paint::ModelItemPath(kind, index);
    const std::filesystem::path p(old);
    const std::string folder = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
    const std::string name = p.stem().string();
    std::string extension = p.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    char buffer[app::kInputTextBoxSize];
    CopyText(buffer, name);
    // An unchanged name ends here; further down the item's own file would be reported as one that
    // already exists.
    if (!AskText(nullptr, buffer) || name == buffer) return true;
    // The new name stays inside the item's folder and never replaces another
    // item.
    if (!buffer[0] || std::strpbrk(buffer, "/\\") || std::strstr(buffer, "..")) {
        comms::LogMessage("RenameModelItem : refused name %s", buffer);
        return true;
    }
    const std::string target = folder + buffer + (extension.empty() ? "" : "." + extension);
    if (FileExists(target)) {
        comms::LogMessage("RenameModelItem : %s exists", target.c_str());
        return true;
    }
    // The library takes the new path only after the file has moved, so a failed move leaves both
    // as they were.
    if (!MoveFileReplacing(old.c_str(), target.c_str())) return true;
    paint::SetModelItemPath(kind, index, target.c_str());
    const std::string oldStem = folder + name, newStem = folder + buffer;
    // A preview left under the new name is removed first, so that an item without a preview does
    // not take over a picture of something else.
    RemoveFile(newStem + "_preview.png");
    if (FileExists(oldStem + "_preview.png"))
        MoveFileReplacing((oldStem + "_preview.png").c_str(), (newStem + "_preview.png").c_str());
    RemoveFile(oldStem + ".mtl");
    paint::CountModelLibraryChange();
    return true;
}

bool RenameCustomToolPreset(int tool, bool secondList, int entry) {
    // The entry of the tool's first or second mode list names the preset;
    // only the user's presets (with a name of their own) are renamed.
    voxel::VoxelExtension* preset = FindExtensionForModeEntry(tool, secondList, entry);
    // A null or empty name marks a preset that is not the user's own and ends the command.
    const char* own = preset ? voxel::VoxelExtensionNameString(preset) : nullptr;
    if (!own || !own[0]) return true;
    const std::string old = own;
    char buffer[app::kInputTextBoxSize];
    CopyText(buffer, old);
    if (!AskText(nullptr, buffer) || !buffer[0]) return true;
    // The file name is built from the preset's name, so the old file is removed by the old name
    // before the preset is saved under the new one.
    comms::cIO::RemoveFile(comms::cIO::FullPath(ToolCopyFile(old).c_str()).text);
    voxel::SetVoxelExtensionNameString(preset, buffer);
    paint::SaveExtensionPreset(preset);
    voxel::InvalidateModeLists();
    ++PanelLayoutChangeCount;  // the tools panel lists the modes again
    return true;
}

bool ChoosePen(int index) {
    paint::BasicPenShape* pen = paint::PenShapeAt(index);
    if (!pen) return true;
    // With Ctrl or Shift held only the mark in the library changes; the current pen stays.
    if (app::IsCtrlPressed() || app::IsShiftPressed()) {
        paint::MarkPenInLibrary(index);
        return true;
    }
    paint::DeactivateAllPenShapes();
    // The pen that was current lets its loaded data go, whichever list
    // holds it.
    if (paint::CurrentPen) paint::CurrentPen->FreeItemData();
    paint::MarkPenInLibrary(index);
    // Choosing the current pen again also runs through the release above, so its activation starts
    // from freed data.
    paint::CurrentPen = pen;
    paint::CurrentPenIndex = index;
    paint::ActivatePenShape(pen);
    return true;
}

bool EditCurvePen(int index) {
    paint::BasicPenShape* pen = paint::PenShapeAt(index);
    if (!pen || !paint::IsCurvePen(pen)) return true;
    XmlNode saved;
    // The dialog gets the pen itself and not a copy, so its state is written down beforehand for
    // the case that the user cancels.
    pen->SaveToXml(&saved, pen, nullptr);
    paint::SetCurvePenEditing(pen, true);
    const int answer = ShowModalDialog("", " ", DialogButtonsOkCancel, 0, pen);
    paint::SetCurvePenEditing(pen, false);
    if (answer == 1) {
        paint::ActivatePenShape(pen);
        pen->DepthPreviewTexture = -1;
        paint::RebuildCurvePen(pen);
        paint::SavePenSettings();
    } else {
        // Members are reset before loading, so that a value missing from the saved node does not
        // keep what was edited.
        pen->ResetMembers(pen);
        ErrorCollector silent;
        pen->LoadFromXml(&saved, pen, &silent, nullptr);
        paint::ActivatePenShape(pen);
    }
    return true;
}

bool ReleasePatternTextures(int kind) {
    // Every kind other than the strip library is treated as the pen library.
    const bool strips = kind == paint::kStripLibrary;
    const int count = strips ? paint::StripCount() : paint::PenShapeCount();
    for (int i = 0; i < count; ++i) {
        paint::BasicPenShape* pen = strips ? paint::StripAt(i) : paint::PenShapeAt(i);
        const int texture = paint::PatternPenTexture(pen);
        if (texture == -1) continue;
        // The picture's cached file goes with it, so that the preview is
        // made again from the pen, not read back from the cache.
        const std::string file = GetTextureName(texture);
        // The name was looked up through the texture's handle, so it had to be read before the
        // texture is deleted below.
        if (!file.empty()) RemoveFile(file);
        comms::cRender::DeleteTexture(texture);
        // -1 marks the pen as having no picture, so another run skips it and the deleted handle is
        // not used again.
        paint::SetPatternPenTexture(pen, -1);
    }
    return true;
}

}  // namespace ui
