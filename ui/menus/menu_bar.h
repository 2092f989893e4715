#pragma once
// The menu bar: BuildMenuBar (ui/menus/main_interface.h) runs the menu builders in
// a fixed order; each adds one title with its drop-down at MenuBarX and
// advances it.

namespace ui {

class BaseWidget;
class TextMenu;
class TextWidget;
class WBaseCallback;

// Throws the bar away and builds it again in the fixed order of the
// builders.
void BuildMenuBar();
// Layout of one build: titles from x 0, each its text width plus
// kMenuTitlePad wide, the next 4 pixels further.
constexpr float kMenuTitlePad = 8;
constexpr float kMenuBarHeight = 24;
float& MenuBarX();
// A title of the bar with its drop-down "$MENU_" + key; MenuBarX advances.
// The caption is the key's text, or the text itself when localized is
// false. Null without a bar.
TextMenu* AddMenuBarTitle(const char* key, bool localized = true);
// The same with the drop-down named "$MENU_" + menuKey and the title's hint
// key (none when null or empty).
TextMenu* AddMenuBarTitle(const char* titleKey, const char* menuKey, const char* titleHintKey = nullptr);

// Items of the bar's menus (all customizable): a command on the button-down
// event (the record is taken by the item), a check on a bool (radioGroup not
// 0: turning it on turns off the others of the group in the same menu), and
// a radio value item on an int. The item, or null when the menu cannot take
// one (the record is then released).
TextWidget* AddCommandItem(TextMenu* menu, const char* key, const char* hintKey, WBaseCallback* command);
TextWidget* AddCheckItem(TextMenu* menu, const char* key, const char* hintKey, bool* target, int radioGroup = 0);
TextWidget* AddValueItem(TextMenu* menu, const char* key, const char* hintKey, int* target, int value);
// A default key of an item that yields to the exclusion list of
// "ToolsPresets/undef.txt".
void SetDefaultHotKeyUnlessExcluded(TextWidget* item, int key, bool shift, bool ctrl, bool alt);

// Per-frame highlight of a menu title while the pointer is over it.
void AttachMenuTitleHighlight(TextWidget* title);
// The language-defined links menu ("@ADV_MENU1"); nothing when the language
// file does not define it.
void AddLinksMenu();
// Opens an http or https address in the web browser (one argument, no
// shell); anything else is refused with a log line naming `what`. True when
// handed over.
bool OpenWebAddress(const char* address, const char* what);
// The customizing mode on or off: options saved first, then the interface
// is rebuilt with or without the check marks.
void ToggleCustomizeUi();
// The scene holds a paint model face or a current voxel volume.
bool SceneHasContent();

// Menu builders of the bar, in the bar's order.
void AddCommandsMenu();
void AddViewMenu();
void AddTexturesMenu();
// The three conditions that shape the Textures menu, read once per build:
// the beta tools are shown, the model is painted per pixel, Ptex commands
// are offered and a render target holds Ptex data.
struct TexturesMenuConditions {
    bool beta = false;
    bool perPixel = false;
    bool ptex = false;
};
TexturesMenuConditions CurrentTexturesMenuConditions();
void AddSymmetryMenu();
void AddLayersMenu();
void AddFreezeMenu();
void AddHideMenu();
// Makes sure the layer panels exist.
void EnsureLayerPanels();
void AddWindowsMenu();
void AddScriptsMenu();
void AddHelpMenu();
void AddPressureByColourMenu();

}  // namespace ui
