// The Layers and Textures menus of the menu bar: the layer commands on the
// current layer, and the import, export and adjustment of the paint model's
// maps.
#include "paint/layers/layer_utilities.h"
#include "scene/mesh/layer_transfer.h"
#include "ui/commands/commands.h"
#include "ui/commands/layer_commands.h"
#include "ui/file_commands/map_commands.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/menus.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_commands.h"
#include "ui/menus/room_commands.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

// Builds the Layers and Textures menus out of text items, each tied to a command through a
// callback on the pen interface. Small helpers create an item, then optionally give it a state
// callback and a default hot key; they pass a null item through, so the calls can be nested. The
// Textures menu is shaped by a set of conditions read once at the start of the build, which decide
// which items exist at all. Check items hold the address of an option instead of a command.
constexpr int kVkDelete = 46;
// These two are Windows virtual-key codes: VK_INSERT is 0x2D, or 45, and VK_DELETE above is 0x2E,
// or 46.
constexpr int kVkInsert = 45;
// This and the next two numbers are arguments for ShowPanelByNumber, so they have to agree with
// its numbering.
constexpr int kLayersPanelNumber = 2;
constexpr int kBlendingPanelNumber = 24;
constexpr int kUVSetManagerNumber = 23;
// Passed to SelectLayer in place of a layer number; being negative, it cannot be mistaken for a
// layer's index.
constexpr int kNewLayerAboveCurrent = -65536;

// The trailing values are bound into the callback when the menu is built, so a command gets the
// same arguments on each click. Their number and types have to suit the function's parameters
// after the callback's own.
template <class F, class... V>
TextWidget* Command(TextMenu* menu, const char* key, const char* hint, F function, V... values) {
    return AddCommandItem(menu, key, hint, NewCallback(GetPenInterface(), function, values...));
}

// The item's per-frame state callback.
TextWidget* WithState(TextWidget* item, int mode) {
    // The callback hangs on the item's paint event, so the state is worked out anew as the item is
    // drawn and not fixed when the menu is built. The mode is passed on to LayerItemState
    // untouched.
    if (item) item->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &LayerItemState, mode));
    return item;
}

// Shift comes before Ctrl in the arguments: 'E', false, true is Ctrl+E, and 'E', true, true is
// Ctrl+Shift+E. The key set here is a default.
TextWidget* WithKey(TextWidget* item, int key, bool shift, bool ctrl) {
    if (item) SetDefaultHotKeyForWidget(item, key, shift, ctrl, false);
    return item;
}

// The parent item is made first because the submenu is attached to it; the same key names both.
// Null comes back when there is no parent item, so callers test the result before adding to it.
TextMenu* SubMenu(TextMenu* menu, const char* key) {
    TextWidget* parent = menu->AddTextItem(key, "", nullptr, true);
    return parent ? menu->AttachSubMenu(parent, key) : nullptr;
}

// These four wrappers fix the channel, so that a menu item can call the shared import without
// arguments.
bool ImportSpecularImage() { return ImportLayerChannelFromImage(ImageChannel::kSpecular); }
bool ImportSpecularColourImage() { return ImportLayerChannelFromImage(ImageChannel::kSpecularColor); }
bool ImportEmissiveImage() { return ImportLayerChannelFromImage(ImageChannel::kEmissive); }
// Emissive power is read into the grey emissive channel, while the item above fills the colour
// one.
bool ImportEmissivePowerImage() { return ImportLayerChannelFromImage(ImageChannel::kEmissiveGrey); }

}  // namespace

void AddLayersMenu() {
    TextMenu* menu = AddMenuBarTitle("LAYERS", "LAYERSMENU", "SHOW_LAYERS");
    // Without a menu title there is nothing to attach items to, so the whole menu is left out.
    if (!menu) return;
    WithKey(Command(menu, "SHOW_LAYERS_LIST", "SHOW_LAYERS_LIST_HINT", &ShowPanelByNumber, kLayersPanelNumber), 'L',
            false, false);
    Command(menu, "SHOW_LAYER_BLENDING_LIST", "SHOW_LAYER_BLENDING_LIST_HINT", &ShowPanelByNumber,
            kBlendingPanelNumber);
    menu->AddSeparator();
    // Adding a layer goes through SelectLayer, with the special number in place of an existing
    // layer.
    WithKey(Command(menu, "ADD_NEW_LAYER", "ADD_NEW_LAYER_HINT", &SelectLayer, kNewLayerAboveCurrent), 'N', true,
            true);
    Command(menu, "ADD_LAYER_WITH_NM", "ADD_LAYER_WITH_NM_HINT", &ImportNormalMapLayer);
    // The -1 bound here and in the layer commands below takes the place of a layer number and
    // means the current layer. The 0 outside the inner call is the mode for LayerItemState, not an
    // argument of the command.
    WithKey(WithState(Command(menu, "DUPLICATE_LAYER", "DUPLICATE_LAYER", &DuplicateLayerCommand, -1), 0), 'D', true,
            true);
    WithKey(WithState(Command(menu, "DELETE_LAYER", "DELETE_LAYER_HINT", &DeleteLayerCommand, -1), 0), kVkDelete,
            true, true);
    menu->AddSeparator();
    // Takes no layer number, because it works on the visible layers together. Its Ctrl+Shift+E
    // differs from Merge Down's Ctrl+E by Shift alone.
    WithKey(Command(menu, "MERGE_VISIBLE", "MERGE_VISIBLE_HINT", &MergeVisibleLayersCommand), 'E', true, true);
    // Merge Down asks LayerItemState for mode 1, where Merge Up and Duplicate use 0. Changing the
    // mode changes when the item is available, not what the command does.
    WithKey(WithState(Command(menu, "MERGE_DOWN", "MERGE_DOWN_HINT", &MergeLayerDownCommand, -1), 1), 'E', false,
            true);
    WithState(Command(menu, "MERGE_UP", "MERGE_UP_HINT", &MergeLayerUpCommand, -1), 0);
    menu->AddSeparator();
    Command(menu, "Copy_channels", "Copy_channels_HINT", &paint::RunCopyChannelsDialog);
    // This item has a mode of its own, -2, which is unrelated to the layer number -1 bound to the
    // command.
    WithState(Command(menu, "ApplyBlending", "ApplyBlending_HINT", &ApplyBlendingCommand, -1), -2);
    // The mask item needs LayerMaskItemState instead of the usual state function, so WithState
    // cannot be used and the null test is written out here.
    if (TextWidget* item = Command(menu, "APPLY_LMASK", "APPLY_LMASK_HINT", &ApplyLayerMaskCommand, -1))
        item->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &LayerMaskItemState, -1));
    // Plain Delete clears the unfrozen parts, while deleting the whole layer needs
    // Ctrl+Shift+Delete. The two must stay distinct, as both use the same key code.
    WithKey(Command(menu, "DEL_UNFROZEN_PARTS", "DEL_UNFROZEN_PARTS_HINT", &DeleteUnfrozenPartsCommand, -1), kVkDelete,
            false, false);
    // This item and the next share one command and differ in its last value, 0 here with Insert
    // and 1 there with Ctrl+Insert.
    WithKey(Command(menu, "FILLLAYER", "FILLLAYER_HINT", &FillLayerCommand, -1, 0), kVkInsert, false, false);
    WithKey(Command(menu, "FILLLAYERTR", "FILLLAYERTRR_HINT", &FillLayerCommand, -1, 1), kVkInsert, false, true);
    Command(menu, "Remove_spikes", "Remove_spikes_HINT", &paint::RunRemoveSpikesDialog);
    Command(menu, "Clamp_layer_depth", "Clamp_layer_depth_HINT", &paint::RunClampLayerDepthDialog);
    menu->AddSeparator();
    // The four items call one command, and its last value, 0 to 3, selects the operation.
    // Reordering the items is harmless as long as each key keeps its number.
    if (TextMenu* sub = SubMenu(menu, "SYMM_OP")) {
        WithState(Command(sub, "DUPLICATE_WITH_FLIP", "DUPLICATE_WITH_FLIP_HINT", &LayerSymmetryCommand, -1, 0), 0);
        WithState(Command(sub, "FLIP_LAYER", "FLIP_LAYER_HINT", &LayerSymmetryCommand, -1, 1), 0);
        WithState(Command(sub, "COPY_BLUE_TO_RED", "COPY_BLUE_TO_RED_HINT", &LayerSymmetryCommand, -1, 2), 0);
        WithState(Command(sub, "COPY_RED_TO_BLUE", "COPY_RED_TO_BLUE_HINT", &LayerSymmetryCommand, -1, 3), 0);
    }
    menu->AddSeparator();
    if (TextMenu* sub = SubMenu(menu, "Import")) {
        Command(sub, "IMPORT_LAYERS_FROM_FILE", "IMPORT_LAYERS_FROM_FILE_HINT", &ImportPsdLayersCommand);
        // The same wrapper also serves LOADSPEC in the Textures menu, so a change to it affects
        // both menus.
        Command(sub, "IMPORT_SPECULAR_FROM_FILE", "IMPORT_SPECULAR_FROM_FILE_HINT", &ImportSpecularImage);
        // Of the three imports here, the depth one is given a layer state callback; the other two
        // have none.
        WithState(Command(sub, "IMPORT_DEPTH_FROM_FILE", "IMPORT_DEPTH_FROM_FILE_HINT", &ImportDisplacementCommand),
                  0);
    }
    if (TextMenu* sub = SubMenu(menu, "Export")) {
        Command(sub, "EXPORT_IMAGE_TO_FILE", "EXPORT_IMAGE_TO_FILE_HINT", &ExportLayerImageCommand);
        Command(sub, "EXPORT_LAYERS_TO_FILE", "EXPORT_LAYERS_TO_FILE_HINT", &ExportLayersToPsdCommand);
        Command(sub, "EXPORT_SPECULAR_TO_FILE", "EXPORT_SPECULAR_TO_FILE_HINT", &ExportSpecularCommand);
        WithState(Command(sub, "EXPORT_DEPTH_TO_FILE", "EXPORT_DEPTH_TO_FILE_HINT", &ExportLayerDisplacementCommand),
                  0);
    }
}

TexturesMenuConditions CurrentTexturesMenuConditions() {
    // The fields are filled by position, so the order has to follow the struct's declaration.
    // AnyPtexTarget is called only if PtexAvailable returned true.
    return {opt::ShowBetaTools, AnyUVSetMarked(), PtexAvailable() && AnyPtexTarget()};
}

void AddTexturesMenu() {
    TextMenu* menu = AddMenuBarTitle("Textures", "TEXMENU");
    if (!menu) return;
    // One snapshot serves the whole build, so the Import and Export submenus agree with each
    // other. A condition that changes later has no effect on the items until the menu is built
    // again.
    const TexturesMenuConditions c = CurrentTexturesMenuConditions();
    if (TextMenu* sub = SubMenu(menu, "Import")) {
        Command(sub, "LOADTEX", "LOADTEX_HINT", &ImportTextureCommand);
        Command(sub, "IMPORT_LAYERS_FROM_FILE", "IMPORT_LAYERS_FROM_FILE_HINT", &ImportPsdLayersCommand);
        sub->AddSeparator();
        Command(sub, "LOADSPEC", "LOADSPEC_HINT", &ImportSpecularImage);
        Command(sub, "IMPORT_SPEC_LAYERS_FROM_FILE", "IMPORT_SPEC_LAYERS_FROM_FILE_HINT",
                &ImportSpecularLayersCommand);
        // The colour specular and emissive imports exist only with the beta tools shown; the
        // Export submenu applies the same condition to their counterparts.
        if (c.beta) {
            sub->AddSeparator();
            Command(sub, "LOADSPECCOL", "LOADSPECCOL", &ImportSpecularColourImage);
            sub->AddSeparator();
            Command(sub, "LOADEMISSIVE", "LOADEMISSIVE_HINT", &ImportEmissiveImage);
            Command(sub, "LOADEMISSIVE_BW", "LOADEMISSIVE_BW_HINT", &ImportEmissivePowerImage);
        }
        sub->AddSeparator();
        Command(sub, "LOADLOPOLYTANG", "LOADLOPOLYTANG_HINT", &ImportNormalMapLayer);
        sub->AddSeparator();
        Command(sub, "LOAD_LAYER_DISP", "LOAD_LAYER_DISP_HINT", &ImportDisplacementCommand);
        // Vector displacement is offered only while perPixel is false, here as well as under
        // Export.
        if (!c.perPixel) Command(sub, "LOAD_LAYER_VDISP", "LOAD_LAYER_VDISP_HINT", &ImportVectorDisplacementCommand);
        Command(sub, "IMPORT_DEPTH_LAYERS_FROM_FILE", "IMPORT_DEPTH_LAYERS_FROM_FILE_HINT", &ImportDepthLayersCommand);
        sub->AddSeparator();
        Command(sub, "IMPORT_ALL_LAYERS_FROM_FILES", "IMPORT_ALL_LAYERS_FROM_FILES_HINT", &ImportLayerSetCommand);
        if (c.ptex) {
            sub->AddSeparator();
            // Bound to the option's address, so this check item and its twin under Export show and
            // switch one and the same setting.
            AddCheckItem(sub, "FlipPtexQuads", "FlipPtexQuads_HINT", &opt::FlipPtexQuads);
            Command(sub, "IMPORT_PTEX_COLOR", "IMPORT_PTEX_COLOR_HINT", &ImportPtexColor);
            Command(sub, "IMPORT_PTEX_SPECULAR", "IMPORT_PTEX_SPECULAR_HINT", &ImportPtexSpecular);
            Command(sub, "IMPORT_PTEX_DISP", "IMPORT_PTEX_DISP_HINT", &ImportPtexDisplacement);
            Command(sub, "IMPORT_PTEX_VDISP", "IMPORT_PTEX_VDISP_HINT", &ImportPtexVectorDisplacement);
            Command(sub, "IMPORT_PTEX_ABSPOS", "IMPORT_PTEX_ABSPOS_HINT", &ImportPtexAbsolutePosition);
        }
    }
    if (TextMenu* sub = SubMenu(menu, "Export")) {
        Command(sub, "SAVETEX", "SAVETEX_HINT", &ExportColorTextureCommand);
        Command(sub, "EXPORT_LAYERS_TO_FILE", "EXPORT_LAYERS_TO_FILE_HINT", &ExportLayersToPsdCommand);
        sub->AddSeparator();
        Command(sub, "SAVESPECL", "SAVESPECL_HINT", &ExportSpecularCommand);
        Command(sub, "EXPORT_SPEC_LAYERS_TO_FILE", "EXPORT_SPEC_LAYERS_TO_FILE_HINT", &ExportSpecLayersToPsdCommand);
        if (c.beta) {
            sub->AddSeparator();
            Command(sub, "SAVECOLSPECL", "SAVECOLSPECL_HINT", &ExportColorSpecularCommand);
            sub->AddSeparator();
            Command(sub, "SAVEEMISS", "SAVEEMISS_HINT", &ExportEmissiveCommand);
            Command(sub, "SAVEEMISSPOWR", "SAVEEMISSPOWR_HINT", &ExportEmissivePowerCommand);
        }
        sub->AddSeparator();
        Command(sub, "SAVENM", "SAVENM_HINT", &ExportNormalMapCommand);
        Command(sub, "SAVELOPOLYTANG", "SAVELOPOLYTANG_HINT", &ExportTangentNormalMapCommand);
        // With perPixel true, the layer 0 and mid-poly tangent maps are left out, while the two
        // normal map exports above remain.
        if (!c.perPixel) {
            Command(sub, "SAVELOPOLYTANGLAYER0", "SAVELOPOLYTANGLAYER0_HINT", &ExportTangentNormalMapLayer0Command);
            Command(sub, "SAVEMIDPOLYTANG", "SAVEMIDPOLYTANG_HINT", &ExportMidPolyTangentMapCommand);
        }
        sub->AddSeparator();
        Command(sub, "SAVE_LAYER_DISP", "SAVE_LAYER_DISP_HINT", &ExportLayerDisplacementCommand);
        Command(sub, "SAVE_LAYERS_DISP", "SAVE_LAYERS_DISP_HINT", &ExportLayersDisplacementCommand);
        Command(sub, "EXPORT_DEPTH_LAYERS_TO_FILE", "EXPORT_DEPTH_LAYERS_TO_FILE_HINT", &ExportLayersToExrCommand);
        if (!c.perPixel)
            Command(sub, "SAVE_LAYERS_VDISP", "SAVE_LAYERS_VDISP_HINT", &ExportVectorDisplacementCommand);
        sub->AddSeparator();
        Command(sub, "EXPORT_ALL_LAYERS_TO_FILES", "EXPORT_ALL_LAYERS_TO_FILES_HINT", &ExportLayerSetCommand);
        if (c.ptex) {
            sub->AddSeparator();
            AddCheckItem(sub, "FlipPtexQuads", "FlipPtexQuads_HINT", &opt::FlipPtexQuads);
            // A single command exports all five Ptex maps; the last value picks the channel.
            Command(sub, "EXPORT_PTEX_COLOR_TO_FILE", "EXPORT_PTEX_COLOR_TO_FILE_HINT", &ExportPtexChannel, 0);
            Command(sub, "EXPORT_PTEX_SPECULAR_TO_FILE", "EXPORT_PTEX_SPECULAR_TO_FILE_HINT", &ExportPtexChannel, 1);
            Command(sub, "EXPORT_PTEX_DISP_TO_FILE", "EXPORT_PTEX_DISP_TO_FILE_HINT", &ExportPtexChannel, 2);
            // The channel numbers do not follow the menu order: vector displacement is 4 and
            // absolute position, listed after it, is 3. They belong to ExportPtexChannel and must
            // not be renumbered to match the list.
            Command(sub, "EXPORT_PTEX_VDISP_TO_FILE", "EXPORT_PTEX_VDISP_TO_FILE_HINT", &ExportPtexChannel, 4);
            Command(sub, "EXPORT_PTEX_ABSPOS_TO_FILE", "EXPORT_PTEX_ABSPOS_TO_FILE_HINT", &ExportPtexChannel, 3);
        }
    }
    // Left out with perPixel true, as is the UV set manager further down.
    if (!c.perPixel) AddCheckItem(menu, "UV_SOURCE", "UV_SOURCE_HINT", &scene::UVSource);
    menu->AddSeparator();
    // These four items switch their options directly through the address given, with no command in
    // between, so the options have to outlive the menu.
    AddCheckItem(menu, "SAVESPECINNM", "SAVESPECINNM_HINT", &opt::PenInterface.SaveSpecInNM);
    AddCheckItem(menu, "SAVEDISPINNM", "SAVEDISPINNM_HINT", &opt::PenInterface.SaveDispInNM);
    AddCheckItem(menu, "DontUseAlphaInNM", "DontUseAlphaInNM_HINT", &opt::PenInterface.DontUseAnphaInNM);
    AddCheckItem(menu, "DontUseAnphaAtAll", "DontUseAnphaAtAll_HINT", &opt::PenInterface.DontUseAnphaAtAll);
    menu->AddSeparator();
    if (TextMenu* sub = SubMenu(menu, "Adjust")) {
        using Op = LayerChannelOp;
        // The operation is converted to int, since the callback carries plain values. The Adjust
        // items that use this command bind the same function and differ only in this number.
        Command(sub, "COLOR2SPECULAR", "COLOR2SPECULAR_HINT", &LayerChannelCommand, -1, int(Op::kColorToSpecular));
        Command(sub, "INVERTCOLOR", "INVERTCOLOR_HINT", &LayerChannelCommand, -1, int(Op::kInvertColor));
        Command(sub, "INVERTSPECULAR", "INVERTSPECULAR_HINT", &LayerChannelCommand, -1, int(Op::kInvertSpecular));
        sub->AddSeparator();
        // Zeroing the depth is the one channel operation here with a layer state callback; those
        // for colour and specular have none.
        WithState(Command(sub, "SETZEROHEIGHT", "SETZEROHEIGHT_HINT", &LayerChannelCommand, -1, int(Op::kZeroDepth)),
                  0);
        Command(sub, "SETZEROCOLOR", "SETZEROCOLOR_HINT", &LayerChannelCommand, -1, int(Op::kZeroColor));
        Command(sub, "SETZEROSPECULAR", "SETZEROSPECULAR_HINT", &LayerChannelCommand, -1, int(Op::kZeroSpecular));
        sub->AddSeparator();
        // Appends the tool commands of group 3 to this submenu. The call at the end of the menu
        // does the same with group 2 for the menu itself, so the two numbers must not be swapped.
        AddToolMenuCommands(3, sub);
    }
    Command(menu, "IMPORTUV", "IMPORTUV_HINT", &ImportUVDialog);
    Command(menu, "EXPORTUV", "EXPORTUV_HINT", &ExportUVDialog);
    Command(menu, "SAVE_SL_PAINTMAP", "SAVE_SL_PAINTMAP_HINT", &ExportSubpatchPositionMap);
    menu->AddSeparator();
    Command(menu, "VIEWEDIT_TEXTURES", "VIEWEDIT_TEXTURES_HINT", &SetViewMode, 0);
    if (!c.perPixel) Command(menu, "UVSET_MANAGER", "UVSET_MANAGER_HINT", &ShowPanelByNumber, kUVSetManagerNumber);
    menu->AddSeparator();
    AddToolMenuCommands(2, menu);
}

}  // namespace ui
