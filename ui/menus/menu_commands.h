#pragma once
// The command bodies that the items of the menu bar bind (on the command
// object, GetPenInterface). Main thread only.

namespace ui {

class BaseWidget;
class TextMenu;

// ---- tool commands
// Appends the commands of menu group `group` that the registered tools offer,
// in registry order: an empty hint gives a separator, others an item with
// the tool's default key, running RunToolMenuCommand.
void AddToolMenuCommands(int group, TextMenu* menu);
// Group 255 is the program's own: tool 0 undo, tool 1 redo (the stroke
// engine's face buffers are dropped first). Otherwise the tool's command.
// False.
bool RunToolMenuCommand(int tool, int command, int group);

// ---- View menu
// Code 0 opens the texture editor on its colour channel; codes 3..8 choose
// the shading (code - 3); 9 flips the 2D grid. False.
bool SetViewMode(int code);
// Flips the main window between full screen and a window. False.
bool ToggleFullscreen();
// The subdivision settings of the paint model's texture sets in a dialog
// (ui/commands/subpatch_dialog.cpp).
bool AdjustSubpatching();

// ---- Freeze and Hide menus
// Activates "FreezeTool" (0) or "CutFace" (1). False.
bool ActivateFreezeOrCutTool(int which);

// ---- Commands menu
// The options dialog (ui/options/options_dialog.cpp). True.
bool ShowOptions();

// ---- Windows menu
// Creates the colour picker panel when missing and opens it. False.
bool ShowPickerPanel();
// Opens the palette panel. False.
bool ShowPaletteCommand();
// Starts picking from the view: 0 a colour, 2 a layer, 3 the ghosting
// switch (ui/commands/widget_state.cpp).
bool StartPick(int mode);
// The "Shaders" panel, created by the Windows menu once (null before and
// after it dies).
BaseWidget*& ShadersPanel();
// Makes the "Shaders" panel when it does not exist.
void CreateShadersPanel();
// Refills the "Shaders" panel (its answer to the rectangle-changed event).
bool RefillShadersPanel();

// ---- Help menu
// 0 manual, 1 forum, 2 update check, 3 About, 4 the old help file, 5 the
// support upload page, -1 the accountability note, 256 + i link i of the
// language file. True.
bool HelpCommand(int code);
// The address HelpCommand opens for a code; empty for none.
const char* HelpAddress(int code);
// Switches the interface language and asks for a rebuild. True.
bool SelectLanguageCommand(int index);
// Prepares the model upload package for the model-sharing site: the frame
// step builds it three frames later (ui/file_commands/upload_package.h). False.
bool UploadModelToSharingSite();
// "MigrationMaster": asks for the earlier installation and what to take
// from it, then copies (ui/file_commands/migration.h).
bool MigrateUserData();
// Asks the frame step for a screenshot upload. False.
bool RequestScreenshotUploadCommand();

// ---- Scripts menu
// A new script from a template of "Scripts/Templates/"
// (ui/file_commands/script_templates.cpp).
bool NewScriptFromTemplate();

}  // namespace ui
