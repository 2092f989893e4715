#pragma once
// The menu bar: BuildMenuBar (ui/main_interface.h) runs the menu builders in
// a fixed order; each adds one title with its drop-down at MenuBarX and
// advances it. The builders not built yet are answered in ui/pending.cpp
// (they add nothing).

namespace ui {

class BaseWidget;
class TextMenu;
class TextWidget;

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

// Per-frame highlight of a menu title while the pointer is over it.
void AttachMenuTitleHighlight(TextWidget* title);
// The language-defined links menu ("@ADV_MENU1"); nothing when the language
// file does not define it.
void AddLinksMenu();
// Opens the address of link i of the links menu ("@ADV_URL%d"): only http
// and https addresses, handed to the desktop's opener as one argument; false
// (with a log line) for anything else.
bool OpenLanguageLink(int index);
// The customizing mode on or off: options saved first, then the interface
// is rebuilt with or without the check marks.
void ToggleCustomizeUi();
// The scene holds a paint model face or a current voxel volume.
bool SceneHasContent();

// Menu builders of the bar, in the bar's order.
void AddCommandsMenu();
void AddViewMenu();
void AddTexturesMenu();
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
