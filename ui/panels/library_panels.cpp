// The item library docks and the model stamp docks: grids of previews with
// their property menus, context menus, drops and add-new cells.
#include "ui/panels/library_panels.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/pens/brush_dabs.h"
#include "paint/libraries/model_stamps.h"
#include "paint/pens/pattern_pens.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/libraries/pen_library.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_styles.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "ui/file_commands/file_commands.h"
#include "ui/commands/item_previews.h"
#include "ui/commands/material_commands.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/pen_menu.h"
#include "ui/file_commands/pen_packages.h"
#include "ui/commands/preset_commands.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/class_panel.h"
#include "ui/kit/docking.h"
#include "ui/kit/folders.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/scroller.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/interface.h"
#include "ui/menus/item_import_dialogs.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panel_builders.h"
#include "ui/menus/room_commands.h"
#include "ui/options/option_values.h"
#include "voxel/tool/tool_services.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

namespace {

// This weight is far larger than an ordinary item count plus pixel sizes, so the selected index
// dominates a panel key and a new selection is not offset by a small resize.
constexpr int kIndexWeight = 183456;
constexpr uint32_t kCellBackground = 0xE0000000u;
constexpr float kPanelX = -220, kPanelWidth = 200, kPanelHeight = 340;

// Panel numbers of the Windows menu.
constexpr int kPensNumber = 9, kStripsNumber = 10, kMasksNumber = 11, kMaterialsNumber = 12, kPenOptNumber = 25;

// Each slot holds the key its panel was last filled with. A paint that computes the same key
// leaves the widgets alone, and -1 asks for a fill at the next paint.
int gKeys[4] = {-1, -1, -1, -1};  // by library kind 0..3
int gPenOptKey = -1;
int gModelKeys[3] = {-1, -1, -1};

// KeepDock and CreateModelsPanel hand the addresses of these pointers to WatchWidgetPointer, so
// they need static storage. The Create functions take null to mean that the dock has to be made.
BaseWidget* gPens = nullptr;
BaseWidget* gPenOpt = nullptr;
BaseWidget* gStrips = nullptr;
BaseWidget* gMasks = nullptr;
BaseWidget* gMaterials = nullptr;
BaseWidget* gModels[3] = {};

// Returns the option itself rather than its value, with null for an unknown group. Read sizes
// through PreviewSizeOfGroup, which handles null and out-of-range values. Groups are not library
// kinds: masks are group 2 and materials are group 3, the reverse of their kinds.
int* SizeOfGroup(int group) {
    switch (group) {
        case 0: return &opt::PenIconSize;
        case 1: return &opt::StripIconSize;
        case 2: return &opt::MaskIconSize;
        case 3: return &opt::MtlIconSize;
        case 4: return &opt::ModelsIconSize;
        default: return nullptr;
    }
}

// Kinds other than pens, strips and materials fall through to the mask count, so model libraries
// must be counted with ModelItemCount instead.
int ItemCountOf(int kind) {
    switch (kind) {
        case paint::kPenLibrary: return paint::PenList.NValues;
        case paint::kStripLibrary: return paint::StripList.NValues;
        case paint::kMaterialLibrary: return paint::MaterialCount();
        default: return paint::MaskCount();
    }
}

// The folder is cut before the extension is looked for, so a dot in a folder name cannot shorten
// the result. "a.b/tex.v2.png" gives "tex.v2.png", or "tex.v2" without the extension, because just
// the last dot counts. A null path gives an empty string.
std::string FileNameOnly(const char* path, bool keepExtension) {
    std::string s = path ? path : "";
    const size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s.erase(0, slash + 1);
    if (!keepExtension)
        if (const size_t dot = s.rfind('.'); dot != std::string::npos) s.erase(dot);
    return s;
}

// A material is named by its first picture: the colour (slot 1), else the
// depth (slot 0), else the specular (slot 3) file, without its folder.
std::string MaterialCellHint(int index) {
    // Empty slots are passed over and the first file found ends the search. With no colour file
    // and a depth file "mtl/wood_d.png", the hint starts with "wood_d.png" on its own line. A bad
    // index or a material without these files leaves the localized text alone.
    std::string hint;
    if (index >= 0 && index < paint::MaterialList.Count())
        if (const paint::OnePenStyle* m = paint::MaterialList[index])
            for (const int slot : {1, 0, 3})
                if (const char* f = m->ChannelFiles[slot].c_str(); f && *f) {
                    hint = FileNameOnly(f, true) + "\n";
                    break;
                }
    return hint + GetLocalizedText("SELECT_MTL_HINT");
}

// The first frame shows the picture already: its paint runs at once (only
// while there is a renderer to draw its frame with).
void FirstPaint(BaseWidget* picture) {
    if (!comms::cRender::GetRenderer()) return;
    // Paint callbacks find their target through the current widget, so the picture has to be
    // current while the event is sent. The caller must have set the paint callback before this
    // point, or the event finds nothing to run.
    SetCurrentWidget(picture);
    picture->SendEvent(kEventPaint);
    RestoreCurrentWidget();
}

// ---- per-frame pictures and clicks that the item commands do not offer

// "DELETE_MTL" of a material picture: asked and done by the material
// command; the panel is built again after a deletion.
bool DeleteMaterialEntry(int index) {
    if (DeleteMaterialCommand(index)) ResetItemPanelKey(paint::kMaterialLibrary);
    return true;
}

// "DELETE_MASK" of a mask picture: asked and done by the mask command, which
// keeps a current mask; the panel is built again after a deletion.
bool DeleteMaskEntry(int index) {
    if (DeleteMaskCommand(index)) ResetItemPanelKey(paint::kMaskLibrary);
    return true;
}

bool EditMaterialItem(int index) {
    EditMaterialTextures(index);
    return true;
}

// The four library panel keys do not include folder names or the current folder, so the folder
// commands below clear the key themselves. For example, switching between two folders of ten
// strips each, with the same strip index, would leave the key equal and the old cells on show.
bool NewFolderCommand(int kind, BaseWidget* entry) {
    NewLibraryFolder(kind, entry);
    ResetItemPanelKey(kind);
    return true;
}
bool RenameFolderCommand(int kind, BaseWidget* entry, int folder) {
    RenameLibraryFolder(kind, entry, folder);
    ResetItemPanelKey(kind);
    return true;
}
bool DeleteFolderCommand(int kind, int folder) {
    DeleteLibraryFolder(kind, folder);
    ResetItemPanelKey(kind);
    return true;
}
// The property menu binds the current folder number when it is built, and its rename and delete
// rows depend on it. Clearing the key here therefore renews the menu as well as the cells.
bool SelectFolderCommand(int kind, int folder) {
    SelectLibraryFolder(kind, folder);
    ResetItemPanelKey(kind);
    return true;
}
// The current folder number may stay the same after a move while its contents differ, so the key
// is cleared rather than trusted to change.
bool MoveItemCommand(int kind, BaseWidget* item, int folder) {
    MoveLibraryItem(kind, item, folder);
    ResetItemPanelKey(kind);
    return true;
}
bool AddExistFolderCommand(int kind) {
    if (kind == paint::kMaterialLibrary) AddExistMtlFolder(kind);
    else AddExistPenFolder(kind);
    ResetItemPanelKey(kind);
    return true;
}
bool OpenPenOptions() {
    ShowPanelByNumber(kPenOptNumber);
    return true;
}
// The arguments are bound as index then kind, the reverse of the folder commands and of
// DeleteLibraryItem. Any answer other than 1 leaves the library untouched, and the result is true
// either way.
bool DeleteModelCommand(int index, int kind) {
    if (ShowModalDialog("DELETE_MODEL", " ", DialogButtonsOkCancel, 0) != 1) return true;
    paint::DeleteLibraryItem(kind, index);
    return true;
}

// A caption row of a property or context menu bound to a command.
BaseWidget* MenuRow(BaseWidget* menu, const char* key, const char* hint, WBaseCallback* command) {
    // MenuRow takes ownership of the command: it goes to the row, or is deleted here when no row
    // was made, so callers must not use or free it afterwards. A null command makes a row that
    // does nothing. The returned row can be null.
    BaseWidget* row = menu->AddCaption(key, hint, false);
    if (row && command) row->SetCallback(kEventLeftDown, command);
    else if (command) delete command;
    return row;
}

// The "--> folder" rows of every folder but the current one.
void AddMoveRows(BaseWidget* menu, int kind, BaseWidget* item, const char* hint) {
    // Rows bind folder numbers, not names, so a menu must be built again when the folder list
    // changes. A library with just its current folder gets no rows.
    paint::ItemsFolder& lib = paint::LibraryOfKind(kind);
    PenInterface* pi = GetPenInterface();
    for (int f = 0; f < lib.FolderList.Count(); ++f) {
        if (f == lib.CurrentFolder) continue;
        char text[600];
        // A folder name too long for the buffer is cut in the caption; the move is unaffected
        // because the callback carries the number f.
        std::snprintf(text, sizeof text, "#--> %s", lib.GetFolderName(f));
        MenuRow(menu, text, hint, NewCallback(pi, &MoveItemCommand, kind, item, f));
    }
}

// The pen menu is filled each time it opens, since the pen may have changed:
// a curve pen's here, a pattern pen's by the pen commands.
bool FillPenMenu(int index, BaseWidget* item) {
    // Runs as the menu's before-popup callback, so the current widget is the menu and not the
    // pen's picture; the picture comes in as `item` for the move rows. The index is looked up anew
    // at each opening, and a pen that no longer exists leaves the menu as it was.
    BaseWidget* menu = GetCurrentWidget();
    paint::BasicPenShape* pen = paint::PenShapeAt(index);
    if (!menu || !pen) return false;
    // Pattern pens are tested first and leave the whole menu to BuildPenContextMenu. A pen that is
    // neither a pattern pen nor a curve pen gets no rows from here.
    if (auto* pattern = dynamic_cast<paint::PatternPen*>(pen)) {
        BuildPenContextMenu(menu, index, pattern, item);
        return false;
    }
    if (!paint::IsCurvePen(pen)) return false;
    // The rows of the previous opening are dropped and the height starts again from zero;
    // otherwise each opening would add a second set below the first.
    menu->MarkChildrenDead();
    menu->Height = 0;
    PenInterface* pi = GetPenInterface();
    MenuRow(menu, "ID_PENOPTLIST", "", NewCallback(pi, &OpenPenOptions));
    MenuRow(menu, "EditCurve", "EditCurve_HINT", NewCallback(pi, &EditCurvePen, index));
    MenuRow(menu, "DELETE_PEN", "DELETE_PEN_HINT", NewCallback(pi, &DeletePen, index));
    AddMoveRows(menu, paint::kPenLibrary, item, "COPY_PEN");
    return false;
}

// What sets one library panel apart from another. `kind` selects the library and its commands,
// while `group` selects the icon size option; the two numbers differ for materials and masks, so
// they must not be swapped.
struct PanelTraits {
    int kind;
    int group;
    const char* scroller;
    const char* folderHint;
    const char* addHint;
};

// The literal kind numbers must equal the library constants, because later code passes t.kind to
// LibraryOfKind and compares it with those constants. Any kind not listed is treated as the masks.
PanelTraits TraitsOf(int kind) {
    switch (kind) {
        case paint::kPenLibrary: return {0, 0, "PENS", "PEN_SHAPE_FOLDER_HINT", "ADD_NEW_PEN_HINT"};
        case paint::kStripLibrary: return {1, 1, "STRIPS", "STRIP_SHAPE_FOLDER_HINT", "ADD_NEW_PEN_STRIP_HINT"};
        case paint::kMaterialLibrary: return {2, 3, "MTL2", "SELECT_MTL_SHAPE_FOLDER_HINT", "ADD_NEW_MTL_HINT"};
        default: return {3, 2, "MTLS", "STRIP_SHAPE_FOLDER_HINT", "ADD_NEW_PEN_MASK_HINT"};
    }
}

// "Folder" opens the list of the library's folders beside its row.
void AddFolderList(BaseWidget* menu, const PanelTraits& t, bool models) {
    PenInterface* pi = GetPenInterface();
    paint::ItemsFolder& lib = paint::LibraryOfKind(t.kind);
    // Model panels put the folder rows straight into the property menu and use nothing of the
    // traits but the kind. The other libraries get one "Folder" row with a popup list behind it.
    if (models) {
        for (int f = 0; f < lib.FolderList.Count(); ++f)
            MenuRow(menu, lib.GetFolderName(f), "", NewCallback(pi, &SelectFolderCommand, t.kind, f));
        return;
    }
    BaseWidget* row = menu->AddCaption("Folder", t.folderHint, false);
    if (!row) return;
    FrameWidget* list = row->AddPropertyPanel(true, 0);
    // Unlike the move rows, this list includes the current folder; choosing it again just leads to
    // a new fill.
    for (int f = 0; f < lib.FolderList.Count(); ++f) {
        const std::string key = std::string("#") + lib.GetFolderName(f);
        MenuRow(list, key.c_str(), "", NewCallback(pi, &SelectFolderCommand, t.kind, f));
    }
    // The list is opened by the row's own click handler, which places it relative to that row. The
    // list belongs to the row, so it goes when the menu is rebuilt.
    WBaseCallback* open = NewCallback(row, &BaseWidget::ShowPopupAtPointer, static_cast<BaseWidget*>(list), 0.0f);
    open->StopIfHandled = 1;
    row->SetCallback(kEventLeftDown, open);
}

// The position in the table is the size number handed on: 0 is "Tiny" and 3 is "Huge".
// ComputeLibraryGrid turns 0 to 3 into least cell widths of 16 to 64, or 32 to 128 for models, so
// a fifth name would need the range checks widened too.
void AddSizeRows(BaseWidget* menu, int group) {
    static const char* const kSizes[4] = {"Tiny", "Normal", "Large", "Huge"};
    for (int s = 0; s < 4; ++s) MenuRow(menu, kSizes[s], "", NewCallback(GetPenInterface(), &SetIconSize, group, s));
}

// Built again at every fill of the panel, so the folder state read here stays fixed until the next
// fill. Commands that change the folders must clear the panel key to renew it.
void AddPropertyMenu(BaseWidget* panel, const PanelTraits& t) {
    FrameWidget* menu = panel->AddPropertyButton();
    if (!menu) return;
    PenInterface* pi = GetPenInterface();
    paint::ItemsFolder& lib = paint::LibraryOfKind(t.kind);
    // Folder 0 is the library's base folder: it is offered neither for renaming nor for deletion,
    // and for pens no package is made from it.
    const bool pastBase = lib.CurrentFolder != 0;
    if (t.kind == paint::kPenLibrary) {
        MenuRow(menu, "RefreshPensPreview", "", NewCallback(pi, &ReleasePatternTextures, 0));
        MenuRow(menu, "ID_PENOPTLIST", "", NewCallback(pi, &OpenPenOptions));
    } else if (t.kind == paint::kStripLibrary) {
        MenuRow(menu, "RefreshStripsPreview", "", NewCallback(pi, &ReleasePatternTextures, 1));
    }
    // Rows whose command needs the row itself are made by hand here and below, since MenuRow takes
    // a finished callback before its row exists.
    if (BaseWidget* row = menu->AddCaption("ADD_FOLDER", "ADD_FOLDER_HINT", false))
        row->SetCallback(kEventLeftDown, NewCallback(pi, &NewFolderCommand, t.kind, row));
    MenuRow(menu, "ADD_EXIST_FOLDER", t.kind == paint::kMaterialLibrary ? "ADD_EXIST_MTL_FOLDER" : "ADD_EXIST_FOLDER_HINT",
            NewCallback(pi, &AddExistFolderCommand, t.kind));
    if (t.kind == paint::kPenLibrary) {
        if (BaseWidget* row = menu->AddCaption("ADD_PACKAGE", "ADD_PACKAGE_HINT", false))
            row->SetCallback(kEventLeftDown, NewCallback(pi, &InstallPenPackage, t.kind, row));
        if (pastBase)
            if (BaseWidget* row = menu->AddCaption("CREATE_PACKAGE", "CREATE_PACKAGE_HINT", false))
                row->SetCallback(kEventLeftDown, NewCallback(pi, &BuildPenPackage, t.kind, row));
    }
    if (pastBase) {
        if (BaseWidget* row = menu->AddCaption("RENAME_FOLDER", "RENAME_FOLDER_HINT", false))
            row->SetCallback(kEventLeftDown, NewCallback(pi, &RenameFolderCommand, t.kind, row, lib.CurrentFolder));
        MenuRow(menu, "DELETE_FOLDER", "DELETE_FOLDER_HINT", NewCallback(pi, &DeleteFolderCommand, t.kind, lib.CurrentFolder));
    }
    AddFolderList(menu, t, false);
    menu->AddCaption("", "", false);
    AddSizeRows(menu, t.group);
}

// The picture of item i and its menus.
void AddItemCell(BaseWidget* grid, const PanelTraits& t, int i, const float r[4]) {
    // Builds a background cell holding a picture of the same size, then the picture's paint
    // callback, its click and its menu. The index i is bound into these callbacks, so the cells
    // are valid only for the list they were built from.
    PenInterface* pi = GetPenInterface();
    auto* cell = PlaceWidget(grid, new PanelWidget, r[0], r[1], r[2], r[3]);
    cell->Colour = kCellBackground;
    auto* picture = PlaceWidget(cell, new DrawTexRect, 0, 0, r[2], r[3]);
    for (uint32_t& c : picture->CornerColours) c = 0xFFFFFFFFu;
    picture->Shader = HudSmoothShader();
    if (t.kind == paint::kPenLibrary) {
        // Pen pictures are drawn with their vertical texture coordinate reversed, unlike the other
        // libraries. UpdatePenOptionsPanel sets the same pair for its preview, so change both
        // together.
        picture->Uv[1] = 1;
        picture->Uv[3] = -1;
    }
    // Entry 0 of strips, materials and masks is the empty choice: it shows a fixed icon on a clear
    // background and has no paint callback. It still gets a click handler below, which selects
    // index 0. Pens have no such entry, so pen 0 is an ordinary item.
    if (t.kind != paint::kPenLibrary && i == 0) {
        static const char* const kNone[4] = {"", "SELECT_NO_STRIP_HINT", "ADD_NEW_MTL_HINT", "SELECT_NO_MASK_HINT"};
        picture->SetHint(kNone[t.kind]);
        picture->SetIcon(0, 0, 4, 16);
        cell->Colour = 0;
    } else {
        WBaseCallback* draw = nullptr;
        switch (t.kind) {
            case paint::kPenLibrary:
                picture->Hint = "@@@PEN" + std::to_string(i);
                draw = NewCallback(pi, &PenItemDraw, i);
                break;
            case paint::kStripLibrary:
                picture->Hint = "@@@STR" + std::to_string(i);
                draw = NewCallback(pi, &StripItemDraw, i);
                break;
            case paint::kMaterialLibrary:
                picture->Hint = MaterialCellHint(i);
                draw = NewCallback(pi, &DrawMaterialListItem, i, static_cast<BaseWidget*>(picture));
                break;
            default:
                // Masks are named by file without folder or extension: "masks/dots.png" shows as
                // "dots" above the selection text.
                picture->Hint = FileNameOnly(paint::LibraryOfKind(3).GetItemFile(i), false) + "\n" +
                                GetLocalizedText("SELECT_MASK_HINT");
                draw = NewCallback(pi, &MaskItemDraw, i);
                break;
        }
        // The paint callback has to be in place before FirstPaint, which sends the paint event at
        // once.
        picture->SetCallback(kEventPaint, draw);
        FirstPaint(picture);
    }
    switch (t.kind) {
        case paint::kPenLibrary: picture->SetCallback(kEventLeftDown, NewCallback(pi, &ChoosePen, i)); break;
        case paint::kStripLibrary: picture->SetCallback(kEventLeftDown, NewCallback(pi, &SelectStrip, i)); break;
        case paint::kMaterialLibrary: picture->SetCallback(kEventLeftDown, NewCallback(pi, &SelectMaterial, i)); break;
        default: picture->SetCallback(kEventLeftDown, NewCallback(pi, &SelectMaskCommand, i)); break;
    }
    // The empty choice stops here without a context menu, so it cannot be deleted or moved to
    // another folder.
    if (i == 0 && t.kind != paint::kPenLibrary) return;
    FrameWidget* menu = picture->AddPropertyPanel(true, 0);
    if (t.kind == paint::kPenLibrary) {
        // The pen menu stays empty until it opens; FillPenMenu then chooses the rows by the type
        // the pen has at that moment.
        menu->SetCallback(kEventBeforePopup, NewCallback(pi, &FillPenMenu, i, static_cast<BaseWidget*>(picture)));
    } else if (t.kind == paint::kStripLibrary) {
        // The save, read and connect rows bind the strip's pointer while deletion and moving use
        // the index or the picture, so these rows must not outlive a change of the strip list. A
        // strip that is not a pattern pen keeps an empty menu.
        auto* strip = dynamic_cast<paint::PatternPen*>(paint::StripAt(i));
        if (!strip) return;
        MenuRow(menu, "DELETE_STRIP", "DELETE_STRIP_HINT", NewCallback(pi, &DeleteStrip, i));
        MenuRow(menu, "SAVE_TO_PSDTIF", "SAVE_TO_PSDTIF_HINT", NewCallback(pi, &SavePenToFile, strip));
        MenuRow(menu, "READ_FROM_PSDTIF", "READ_FROM_PSDTIF_HINT", NewCallback(pi, &ReadPenFromFile, strip));
        MenuRow(menu, "CONNECT_TO_PS", "CONNECT_TO_PS_HINT", NewCallback(pi, &ConnectPenToEditorPsd, strip));
        MenuRow(menu, "CONNECT_TO_PSTIF", "CONNECT_TO_PS_HINT", NewCallback(pi, &ConnectPenToEditorTif, strip));
        AddMoveRows(menu, t.kind, picture, "COPY_PEN");
    } else if (t.kind == paint::kMaskLibrary) {
        MenuRow(menu, "DELETE_MASK", "DELETE_MASK_HINT", NewCallback(pi, &DeleteMaskEntry, i));
        AddMoveRows(menu, t.kind, picture, "COPY_PEN");
    } else {
        MenuRow(menu, "DELETE_MTL", "DELETE_MTL_HINT", NewCallback(pi, &DeleteMaterialEntry, i));
        MenuRow(menu, "EDIT_MTL", "EDIT_MTL_HINT", NewCallback(pi, &EditMaterialItem, i));
        AddMoveRows(menu, t.kind, picture, "COPY_PEN");
    }
}

// The plus cell is a picture placed directly in the grid, without the background cell an item has.
// The command passes to the picture's click handler.
DrawTexRect* AddNewCell(BaseWidget* grid, const float r[4], const char* hint, WBaseCallback* command) {
    auto* plus = PlaceWidget(grid, new DrawTexRect, r[0], r[1], r[2], r[3]);
    plus->SetIcon(0, 2, 4, 16);
    for (uint32_t& c : plus->CornerColours) c = 0xFFFFFFFFu;
    plus->SetHint(hint);
    plus->SetCallback(kEventLeftDown, command);
    return plus;
}

// The grid's cells go straight into the panel, which takes the file drops
// and holds the scroller.
BaseWidget* AddGridArea(BaseWidget* panel, WBaseCallback* drop) {
    // The same panel is filled many times, so the earlier drop handler is removed first and one
    // drop runs one handler. The returned grid is the panel itself, which means later calls on
    // either name act on the same widget.
    panel->RemoveCallbacks(kEventFilesDropped);
    if (drop) panel->SetCallback(kEventFilesDropped, drop);
    return panel;
}

// The body of the four library docks' paint callbacks, run with the dock as current widget. It
// compares keys, and on a difference replaces the children with a new menu, item cells and a plus
// cell. It returns false on every path, whether or not it rebuilt.
bool BuildLibraryPanel(int kind) {
    BaseWidget* panel = GetCurrentWidget();
    if (!panel) return false;
    const int count = ItemCountOf(kind);
    const int key = LibraryPanelKey(kind, count, panel->Width, panel->Height);
    // An equal key is not enough: a panel that has lost its children is filled even then. This
    // return must stay ahead of the NewCallback calls below, which would otherwise create commands
    // that nobody owns.
    if (key == gKeys[kind] && !panel->Children.empty()) return false;
    // The key holds the size from before the fill. If fitting the dock below changes its height,
    // the next paint computes another key and fills once more.
    gKeys[kind] = key;
    const PanelTraits t = TraitsOf(kind);
    panel->MarkChildrenDead();
    AddPropertyMenu(panel, t);
    PenInterface* pi = GetPenInterface();
    WBaseCallback* drop = nullptr;
    WBaseCallback* add = nullptr;
    switch (kind) {
        case paint::kPenLibrary:
            drop = NewCallback(pi, &DropFileOnPens, 0);
            add = NewCallback(pi, &AddNewPen);
            break;
        case paint::kStripLibrary:
            drop = NewCallback(pi, &DropFileOnPens, 1);
            add = NewCallback(pi, &AddNewStrip);
            break;
        case paint::kMaterialLibrary:
            drop = NewCallback(pi, &CreateMaterialFromDroppedFile, -1);
            add = NewCallback(pi, &AddNewMaterial);
            break;
        default:
            drop = NewCallback(pi, &DropFileOnMasks);
            add = NewCallback(pi, &AddNewMask);
            break;
    }
    BaseWidget* grid = AddGridArea(panel, drop);
    const LibraryGrid g = ComputeLibraryGrid(panel->Width, PreviewSizeOfGroup(t.group), count, opt::HideScrollers, false);
    float r[4];
    // The loop runs one step past the items, and that last step places the plus cell. It happens
    // exactly once, even for an empty library, so `add` always gets its owner.
    for (int i = 0; i <= count; ++i) {
        LibraryCellRect(g, i, r);
        if (i < count) AddItemCell(grid, t, i, r);
        else AddNewCell(grid, r, t.addHint, add);
    }
    FitDockPanelToContent(panel);
    grid->AddVScroller(t.scroller, false);
    grid->State &= uint8_t(~kStateClips);
    panel->ArrangeChildren();
    return false;
}

FrameWidget* MakeDock(const char* name, float x, float y, float w, float h) {
    return CreateDockPanel(name, name, x, y, w, h, true, 40, 3000, 50, 3000, false, false, true);
}

// A new library panel alone in a window of its own, outside the dock spaces,
// takes the height of its grid at its next fill; where it shares its window
// with other panels (tabs) or sits in a dock space, the window keeps its size.
void FitWhenAlone(BaseWidget* panel) {
    // Accepts null because making a dock can fail. The flag is set when the parent holds no other
    // live frame widget; overlays and dead widgets do not count as neighbours.
    if (!panel || panel->IsInDockSpace()) return;
    if (BaseWidget* frame = panel->GetParentWidget())
        for (BaseWidget* c : frame->Children)
            if (c && c != panel && !c->Dead && !(c->Flags2 & kFlag2Overlay) && dynamic_cast<FrameWidget*>(c)) return;
    panel->Flags2 |= kFlag2FitToContent;
}

// `ref` must be a variable that outlives the dock, since its address is registered for watching.
// If no dock was made, `ref` stays null and the next Create call tries again.
void KeepDock(BaseWidget*& ref, FrameWidget* dock, bool (*builder)(), int number) {
    if (!dock) return;
    ref = dock;
    WatchWidgetPointer(&ref);
    // The builders work on the current widget, so the dock is made current for this first fill.
    // Afterwards the paint callback runs the same builder, and its key check keeps the later
    // paints cheap.
    SetCurrentWidget(dock);
    builder();
    RestoreCurrentWidget();
    dock->SetCallback(kEventPaint, NewCallback(GetPenInterface(), builder));
    SetPanelByNumber(number, dock);
}

// Indexed by the panel number p used throughout the model code: 0, 1 and 2 stand for these names
// in this order, and p plus kModelStampLibrary is the library kind.
const char* const kModelPanelNames[3] = {"Models", "Splines", "RtpModels"};

bool StoreDraggedModel(int panel) { return StoreDraggedItemAsModel(panel); }

}  // namespace

// The model's file, and its preview picture shown inside the hint when it
// has one.
std::string ModelCellHint(int kind, int index) {
    // The path line is always there; the picture line needs a preview number of 0 or more, a
    // renderer and a texture record with a name. For a texture named "t1" the second line is "{img
    // t1}".
    std::string hint = paint::ModelItemPath(kind, index) + "\n";
    const int preview = paint::ModelItemPreview(kind, index);
    if (preview < 0 || !comms::cRender::GetRenderer()) return hint;
    const comms::cTextureRecord* record = comms::cRender::GetTextureRecord(preview);
    if (record && record->name.text && *record->name.text) hint += std::string("{img ") + record->name.text + "}\n";
    return hint;
}

namespace {

}  // namespace

// ---------------------------------------------------------------------------
// Geometry and keys

LibraryGrid ComputeLibraryGrid(float width, int sizeIndex, int count, bool hideScrollers, bool models) {
    // A least cell width first gives the column count, then the cells are widened to share the
    // row. Width 200 with scrollers leaves 184; size 1 asks for 32, which gives 5 columns of 36.
    // Ten items plus the plus cell then need (10 + 5) / 5 = 3 rows. Models use double the unit and
    // reserve room for one further cell. The lower bounds of 1 keep a very narrow panel from
    // dividing by zero.
    LibraryGrid g;
    const int usable = int(width) - (hideScrollers ? -3 : 16);
    const int unit = (std::clamp(sizeIndex, 0, 3) + 1) * (models ? 32 : 16);
    g.columns = std::max(1, usable / unit);
    g.cell = std::max(1, usable / g.columns);
    g.rows = models ? (count + g.columns + 1) / g.columns : (count + g.columns) / g.columns;
    return g;
}

// Columns are filled from the largest x down to 0. With 5 columns of 36, item 0 is at x 144, y 0,
// and item 6 is at x 108, y 36. The side is one less than the cell, which leaves a gap of 1
// between neighbours. The grid must have at least one column.
void LibraryCellRect(const LibraryGrid& g, int i, float rect[4]) {
    const int r = i / g.columns, c = i % g.columns;
    rect[0] = float((g.columns - 1 - c) * g.cell);
    rect[1] = float(r * g.cell);
    rect[2] = rect[3] = float(g.cell - 1);
}

// Sums what the layout depends on and adds the weighted selection. Ten strips in a 200 by 340
// panel at size 1 give 11 + 200 + 340 + 1 = 552; with strip 2 current the key is 552 + 2 * 183456
// = 367464. Changes that enter no term, such as a folder's name, need ResetItemPanelKey.
int LibraryPanelKey(int kind, int count, float width, float height) {
    auto base = [&](int group) { return int(float(count + 1) + width + height + float(PreviewSizeOfGroup(group))); };
    switch (kind) {
        case paint::kPenLibrary: return base(0) + paint::CurrentMaterialIndex() * kIndexWeight;
        case paint::kStripLibrary: return base(1) + paint::CurrentStripIndex * kIndexWeight;
        case paint::kMaterialLibrary: {
            const int v = base(2);
            return int(float(paint::CurrentMaterialIndex() * kIndexWeight + v) + width + height +
                       float(PreviewSizeOfGroup(3)));
        }
        default: return base(2) + paint::CurrentStripIndex * kIndexWeight;
    }
}

// Folder names enter letter by letter, weighted by position in the name and by folder number, so
// swapping two different letters or reordering folders normally changes the key. A single folder
// "ab" adds 1 * 97 + 2 * 98 = 293. The sum is kept unsigned so that long lists wrap around instead
// of overflowing a signed int.
int ModelsPanelKey(int count, float width, float height, int sizeIndex, const std::vector<std::string>& folders) {
    uint32_t key = uint32_t(int(float(count + 1) + width + height + float(sizeIndex)));
    for (size_t f = 0; f < folders.size(); ++f)
        for (size_t j = 0; j < folders[f].size(); ++j)
            key += uint32_t(j + 1) * uint32_t(uint8_t(folders[f][j])) * uint32_t(f + 1);
    return int(key);
}

// The current pen is weighted like the selection in the library keys, so choosing another pen
// brings the options panel up to date at its next paint. Values edited inside the same pen do not
// enter the key.
int PenOptionsPanelKey(int penCount, float width, float height, int sizeIndex, int currentPen) {
    return int(float(penCount + 1) + width + height + float(sizeIndex)) + currentPen * kIndexWeight;
}

// A kind from 0 to 3 clears that panel alone, and the pen library takes the pen options panel with
// it. Any other kind, such as the -1 passed by the Create functions, clears all keys including
// those of the model panels. Nothing is rebuilt here; that waits for each panel's next paint.
void ResetItemPanelKey(int kind) {
    if (kind >= 0 && kind < 4) {
        gKeys[kind] = -1;
        if (kind == paint::kPenLibrary) gPenOptKey = -1;
        return;
    }
    for (int& k : gKeys) k = -1;
    for (int& k : gModelKeys) k = -1;
    gPenOptKey = -1;
}

// Makes the pen options panel fill again at its next paint even though pen, count and size are
// unchanged.
void RefreshPenPreview() { gPenOptKey = -1; }

// Values outside 0 to 3 and unknown groups count as size 1, so the keys and the grid agree on the
// size in use.
int PreviewSizeOfGroup(int group) {
    const int* size = SizeOfGroup(group);
    return size && *size >= 0 && *size <= 3 ? *size : 1;
}

// ---------------------------------------------------------------------------
// Builders

bool BuildPensPanel() { return BuildLibraryPanel(paint::kPenLibrary); }
bool BuildStripsPanel() { return BuildLibraryPanel(paint::kStripLibrary); }
bool BuildMasksPanel() { return BuildLibraryPanel(paint::kMaskLibrary); }
bool BuildMaterialsPanel() { return BuildLibraryPanel(paint::kMaterialLibrary); }

// Shows the current pen's picture above its editable fields. The index is bound into the picture's
// callbacks, which stays right because a change of CurrentPenIndex changes the key and leads to a
// new fill.
bool UpdatePenOptionsPanel() {
    BaseWidget* panel = GetCurrentWidget();
    if (!panel) return false;
    const int index = paint::CurrentPenIndex;
    const int key = PenOptionsPanelKey(paint::PenList.NValues, panel->Width, panel->Height, PreviewSizeOfGroup(0), index);
    if (key == gPenOptKey && !panel->Children.empty()) return false;
    gPenOptKey = key;
    panel->MarkChildrenDead();
    PenInterface* pi = GetPenInterface();
    auto* back = PlaceWidget(panel, new PanelWidget, 0, 0, 40, 40);
    back->Colour = kCellBackground;
    auto* picture = PlaceWidget(back, new DrawTexRect, 0, 0, 40, 40);
    picture->Uv[1] = 1;
    picture->Uv[3] = -1;
    picture->Shader = HudSmoothShader();
    picture->Hint = "@@@PEN" + std::to_string(index);
    picture->SetCallback(kEventPaint, NewCallback(pi, &PenItemDraw, index));
    FirstPaint(picture);
    picture->SetCallback(kEventLeftDown, NewCallback(pi, &ChoosePen, index));
    // The field box needs more than 8 units of height, so a panel 58 high or lower shows the
    // picture alone. At a height of 340 the box starts at 47 and is 290 high.
    if (panel->Height - 50 > 8) {
        auto* box = PlaceWidget(panel, new BaseWidget, 0, 47, panel->Width, panel->Height - 50);
        // Without a current pen the box stays empty. The class panel is made narrower by the
        // scroller's width so that its fields do not lie under the scroller.
        if (paint::BasicPenShape* pen = paint::CurrentPen) {
            PanelRect rect{2, 6, box->Width - float(PanelScrollerWidth), box->Height};
            BuildClassPanel(box, rect, "", nullptr, pen, nullptr, nullptr, nullptr);
        }
        box->AddVScroller("PENOPT", false);
    }
    panel->ArrangeChildren();
    return false;
}

void CreatePenAndStripPanels(float y) {
    // Noted before the docks are made, because afterwards the pointers no longer tell new docks
    // from old ones. Only new docks are considered for fitting, so an existing window keeps the
    // size it has.
    const bool pens = !gPens, strips = !gStrips;
    if (!gPens) KeepDock(gPens, MakeDock("Pen", kPanelX, y, kPanelWidth, kPanelHeight), &BuildPensPanel, kPensNumber);
    if (!gPenOpt)
        KeepDock(gPenOpt, MakeDock("PenOpt", kPanelX, y, kPanelWidth, kPanelHeight), &UpdatePenOptionsPanel,
                 kPenOptNumber);
    if (!gStrips)
        KeepDock(gStrips, MakeDock("STRIPS", kPanelX, y, kPanelWidth, kPanelHeight), &BuildStripsPanel, kStripsNumber);
    if (pens) FitWhenAlone(gPens);
    if (strips) FitWhenAlone(gStrips);
    // KeepDock has already filled the new docks, before FitWhenAlone could flag them. Clearing the
    // keys brings another fill in which the flags are present.
    ResetItemPanelKey(-1);
}

void CreateMaskAndMaterialPanels(float y) {
    // Taken before creation for the same reason as in CreatePenAndStripPanels: docks that already
    // exist are not fitted again.
    const bool materials = !gMaterials, masks = !gMasks;
    if (!gMaterials)
        KeepDock(gMaterials, MakeDock("Materials", kPanelX, y, kPanelWidth, kPanelHeight), &BuildMaterialsPanel,
                 kMaterialsNumber);
    if (!gMasks) {
        // The masks strip opens one panel button high at the right edge.
        const float height = CompactLayout ? 40 : 56;
        FrameWidget* dock = MakeDock("MASK", -200, y, 200, height);
        // Position and size are written again after creation, so the masks strip has these values
        // when KeepDock fills it and computes its key.
        if (dock) dock->X = -200, dock->Y = y, dock->Width = 200, dock->Height = height;
        KeepDock(gMasks, dock, &BuildMasksPanel, kMasksNumber);
    }
    if (materials) FitWhenAlone(gMaterials);
    if (masks) FitWhenAlone(gMasks);
    ResetItemPanelKey(-1);
}

// ---------------------------------------------------------------------------
// Model stamps

namespace {

// Makes the panel a tab of the dock window that holds the panel of the
// group (the "Pen" panel); with showTab the panel becomes the shown tab. A
// window the panel leaves and that holds no other panel goes.
void AddPanelToDockGroup(BaseWidget* panel, BaseWidget* groupPanel, bool showTab) {
    // Without a live group panel, or a live header around it, the panel stays where it is.
    // CreateModelsPanel relies on this when no "Pen" dock exists.
    if (!panel || !groupPanel || groupPanel->Dead) return;
    auto* target = static_cast<DockableHeader*>(FindDockableHeader(groupPanel->GetParentWidget()));
    if (!target || target->Dead) return;
    BaseWidget* old = FindDockableHeader(panel->GetParentWidget());
    // A panel already under the target header is not moved. Otherwise it leaves its parent before
    // it is added, and the old header is tested for remaining tabs after the move, when this panel
    // no longer counts.
    if (old != target) {
        if (panel->GetParentWidget()) panel->RemoveFromParent();
        target->AddChild(panel);
        if (old && TabPanels(old).empty()) old->MarkDead();
        target->State |= kStateVisible;
    }
    if (showTab) target->ActiveTab = panel->Name;
    target->ArrangeChildren();
}

}  // namespace

// Safe to call again for an existing panel: it is reused, but its position, size, colour and
// visibility are set anew. Returns null for p outside 0 to 2 or when the dock cannot be made.
BaseWidget* CreateModelsPanel(int p, bool showTab) {
    if (p < 0 || p > 2) return nullptr;
    BaseWidget*& ref = gModels[p];
    if (!ref) {
        FrameWidget* dock = MakeDock(kModelPanelNames[p], -200, 200, 200, 300);
        if (!dock) return nullptr;
        ref = dock;
        WatchWidgetPointer(&ref);
        FitWhenAlone(dock);
    }
    BaseWidget* panel = ref;
    panel->X = -200, panel->Y = 200, panel->Width = 200, panel->Height = 300;
    panel->State |= kStateVisible;
    if (auto* frame = dynamic_cast<FrameWidget*>(panel)) {
        frame->Colour = opt::InterfaceColor1;
        frame->Surface = -3;
    }
    SetCurrentWidget(panel);
    // Clearing the key makes the BuildModelsPanel call below fill the panel even if nothing in its
    // key has changed.
    gModelKeys[p] = -1;
    // The move into the group comes before the fill, so the grid is computed from the width the
    // panel has in its final window.
    if (!panel->IsInDockSpace()) AddPanelToDockGroup(panel, gPens, showTab);
    BuildModelsPanel(p);
    RestoreCurrentWidget();
    // Repeated calls would otherwise pile up paint callbacks on the reused panel.
    panel->RemoveCallbacks(kEventPaint);
    panel->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &BuildModelsPanel, p));
    return panel;
}

// Searches the dock root's tree for a widget of this name; with no root or a null name the answer
// is false.
bool DockLayoutHas(const char* name) {
    BaseWidget* docks = DockRoot();
    return docks && name && docks->FindChild(name, true) != nullptr;
}

// The model docks' counterpart of BuildLibraryPanel, with the same rule of current widget, key
// check and rebuild. It also takes dropped items, and its folder rows sit directly in the property
// menu.
bool BuildModelsPanel(int p) {
    BaseWidget* panel = GetCurrentWidget();
    if (!panel || p < 0 || p > 2) return false;
    const int kind = p + paint::kModelStampLibrary;
    paint::ItemsFolder& lib = paint::LibraryOfKind(kind);
    const int count = paint::ModelItemCount(kind);
    std::vector<std::string> folders;
    // The names are collected on every paint because they are part of the key; a renamed, added or
    // removed folder thus leads to a new menu.
    for (int f = 0; f < lib.FolderList.Count(); ++f) folders.emplace_back(lib.GetFolderName(f));
    // The library's change count is added so that changes which alter neither the item count nor
    // the folders can still cause a fill.
    const int key = ModelsPanelKey(count, panel->Width, panel->Height, PreviewSizeOfGroup(4), folders) +
                    paint::ModelLibraryChangeCount();
    if (key == gModelKeys[p] && !panel->Children.empty()) return false;
    gModelKeys[p] = key;
    panel->MarkChildrenDead();
    PenInterface* pi = GetPenInterface();
    // Removed before it is set, so that after many fills a drop is still stored once.
    panel->RemoveCallbacks(kEventDrop);
    panel->SetCallback(kEventDrop, NewCallback(pi, &StoreDraggedModel, p));

    if (FrameWidget* menu = panel->AddPropertyButton()) {
        if (BaseWidget* row = menu->AddCaption("ADD_MFOLDER", "ADD_MFOLDER_HINT", false))
            row->SetCallback(kEventLeftDown, NewCallback(pi, &NewFolderCommand, kind, row));
        if (lib.CurrentFolder != 0) {
            if (BaseWidget* row = menu->AddCaption("RENAME_MFOLDER", "RENAME_MFOLDER_HINT", false))
                row->SetCallback(kEventLeftDown, NewCallback(pi, &RenameFolderCommand, kind, row, lib.CurrentFolder));
            MenuRow(menu, "DELETE_MFOLDER", "DELETE_MFOLDER_HINT",
                    NewCallback(pi, &DeleteFolderCommand, kind, lib.CurrentFolder));
        }
        menu->AddCaption("", "", false);
        // AddFolderList reads just the kind when `models` is true; the other fields fill the
        // structure.
        AddFolderList(menu, PanelTraits{kind, 4, "MTLS", "", ""}, true);
        menu->AddCaption("", "", false);
        AddSizeRows(menu, 4);
    }
    BaseWidget* grid = AddGridArea(panel, NewCallback(pi, &AddOpenedFileToLibrary, p));
    const LibraryGrid g = ComputeLibraryGrid(panel->Width, PreviewSizeOfGroup(4), count, opt::HideScrollers, true);
    float r[4];
    for (int i = 0; i <= count; ++i) {
        LibraryCellRect(g, i, r);
        // The last step places the plus cell and ends the loop before any item cell is made for
        // index count. The "Splines" panel, p 1, adds a spline profile, while the other two add a
        // model to their own library.
        if (i == count) {
            if (p == 1) AddNewCell(grid, r, "ADD_NEW_CURVE_HINT", NewCallback(pi, &AddNewSplineProfile));
            else AddNewCell(grid, r, "ADD_NEW_MODEL_HINT", NewCallback(pi, &AddNewModelToLibrary, p));
            break;
        }
        auto* cell = PlaceWidget(grid, new PanelWidget, r[0], r[1], r[2], r[3]);
        cell->Colour = kCellBackground;
        auto* picture = PlaceWidget(cell, new DrawTexRect, 0, 0, r[2], r[3]);
        picture->Hint = ModelCellHint(kind, i);
        // Item callbacks here take the panel number p, whereas the delete and rename rows take the
        // library kind. Passing one for the other would address the wrong library.
        picture->SetCallback(kEventPaint, NewCallback(pi, &DrawLibraryItemIcon, i, p));
        FirstPaint(picture);
        picture->SetCallback(kEventLeftDown, NewCallback(pi, &PickModel, i, p));
        FrameWidget* menu = picture->AddPropertyPanel(true, 0);
        MenuRow(menu, "DELETE_MODEL", "DELETE_MODEL_HINT", NewCallback(pi, &DeleteModelCommand, i, kind));
        MenuRow(menu, "RENAME_MODEL", "RENAME_MODEL_HINT", NewCallback(pi, &RenameModelItem, i, kind));
        menu->AddCaption("", "", false);
        AddMoveRows(menu, kind, picture, "MOVE_MODEL");
    }
    FitDockPanelToContent(panel);
    grid->AddVScroller("MTLS", false);
    panel->ArrangeChildren();
    return false;
}

// A click on a model goes either to the retopo tool or to the voxel tool. It returns false for a
// bad panel number and true otherwise, even if the item index is out of range.
bool PickModel(int i, int p) {
    if (p < 0 || p > 2) return false;
    const int kind = p + paint::kModelStampLibrary;
    const int count = paint::ModelItemCount(kind);
    paint::BasicTool* active = paint::GetActiveTool();
    // With the retopo tool active the file is imported as a mesh and the function ends, leaving
    // the voxel mode and the picked item unchanged.
    if (active && std::strcmp(active->name.c_str(), "RetopoTool") == 0) {
        if (i >= 0 && i < count) retopo::ImportMeshFileToRetopo(paint::ModelItemPath(kind, i).c_str());
        return true;
    }
    // The voxel tool's own mode numbers, not positions in its mode list.
    voxel::VoxelSculptTool& tool = voxel::GetVoxelTool();
    // Mode 38 takes a model from any of the three panels and is never left. Panel 0 otherwise
    // wants mode 31, and panels 1 and 2 accept 33 to 35. So a click in panel 1 keeps mode 34 but
    // changes 31 to 33. The mode is settled before the index is checked, so a bad index can still
    // switch it.
    const int m = voxel::CurrentVoxMode;
    if (p == 0) {
        if (m != 31 && m != 38) tool.SelectMode(31, true);
    } else if (m != 38 && (m < 33 || m > 35)) {
        tool.SelectMode(33, true);
    }
    if (i >= 0 && i < count) {
        // The cast relies on the three model kinds being held as ModelsFolder, the type that has
        // PickedItem.
        auto& lib = static_cast<paint::ModelsFolder&>(paint::LibraryOfKind(kind));
        const std::string path = paint::ModelItemPath(kind, i);
        lib.PickedItem.Set(path.c_str());
        // The primitives mode takes it as the model of its custom primitive.
        if (voxel::CurrentVoxMode == 38) voxel::CustomPrimitiveModel = path;
    }
    return true;
}

}  // namespace ui
