// The menu bar: the order of its builders, the title layout, the links menu
// of the language file and the customizing mode.
#include "ui/menus/menu_bar.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup/app_main.h"
#include "app/services/font_pages.h"
#include "comms/core/log.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "ui/options/app_options.h"
#include "ui/options/draw2d.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/user_folders.h"
#include "voxel/tool/room_services.h"

namespace ui {

namespace {

// Builds the menu bar from left to right. BuildMenuBar clears the bar, sets the shared pen
// position MenuBarX to 0 and calls the menu builders in display order; a title placed by
// AddTitleWidget takes that position and moves it on, so the order of calls is the order on
// screen. The item helpers then fill a menu with commands, checks or choices from one integer.
// What appears depends on the active tool, the scene's content, the current room and the
// customizing mode, whose toggle requests a rebuild.
constexpr int kSkinTitleHighlight = -23;

bool PaintTitleHighlight() {
    auto* title = static_cast<TextWidget*>(GetCurrentWidget());
    if (!title) return false;
    title->OwnColour = true;
    if (title->IsHovered()) {
        title->TextColour = opt::FontHighlightColor1;
        // The highlight reaches 4 pixels past the title on both sides and stays 3 inside it at top
        // and bottom. A title at 100 that is 50 wide is lit from 96 to 154, just up to the next
        // title, as titles stand 4 apart.
        const float rect[4] = {title->ScreenX - 4, title->ScreenY + 3, title->Width + 8, title->Height - 6};
        const float region[4] = {0, 0, 1, 1};
        DrawSkinElement(rect, kSkinTitleHighlight, region, opt::ActiveTabColor1, -1, 1, 1);
    } else {
        title->TextColour = opt::FontColor1;
    }
    return false;
}


bool StopCustomizingCommand() {
    ToggleCustomizeUi();
    return true;
}

// Accepts http and https addresses with something after the scheme; a null text is refused.
bool IsWebAddress(const char* text) {
    if (!text) return false;
    const size_t n = std::strlen(text);
    auto starts = [&](const char* prefix) {
        const size_t k = std::strlen(prefix);
        if (n <= k) return false;
        for (size_t i = 0; i < k; ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    for (size_t i = 0; i < n; ++i) {
        // Read as unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not negative and
        // caught by the test for blanks and control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= ' ' || c == 0x7F || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
    }
    return true;
}

}  // namespace

float& MenuBarX() {
    static float x = 0;
    return x;
}

bool SceneHasContent() { return scene::AppScene.Faces.Count() > 0 || voxel::HasCurrentVolume(); }

void AttachMenuTitleHighlight(TextWidget* title) {
    // Put ahead of the paint callbacks the title already has, so that colour and highlight are set
    // before those run.
    if (title) title->PrependCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(title), &PaintTitleHighlight));
}

namespace {

TextMenu* AddTitleWidget(FrameWidget* bar, TextWidget* title, const char* menuKey) {
    title->FontSize = 12;
    title->Align = 1;
    const float w = float(app::MeasureTextWidth(title->Text.c_str())) + kMenuTitlePad;
    title->X = MenuBarX();
    title->Y = 0;
    title->Width = w;
    title->Height = kMenuBarHeight;
    bar->AddChild(title);
    AttachMenuTitleHighlight(title);
    auto* menu = new TextMenu(3, 0, menuKey);
    menu->MenuBarMember = true;
    menu->Colour = opt::InterfaceColor1;
    title->AddChild(menu);
    // The gap of 4 is added after the width: a title 60 wide at 100 puts the next one at 164.
    MenuBarX() += w + 4;
    return menu;
}

}  // namespace

TextMenu* AddMenuBarTitle(const char* key, bool localized) {
    FrameWidget* bar = MenuBarWidget();
    if (!bar || !key) return nullptr;
    auto* title = new TextWidget;
    title->Text = localized ? GetLocalizedText(key) : key;
    return AddTitleWidget(bar, title, key);
}

TextMenu* AddMenuBarTitle(const char* titleKey, const char* menuKey, const char* titleHintKey) {
    FrameWidget* bar = MenuBarWidget();
    if (!bar || !titleKey) return nullptr;
    auto* title = new TextWidget;
    title->Text = GetLocalizedText(titleKey);
    if (titleHintKey && *titleHintKey) title->SetHint(titleHintKey);
    return AddTitleWidget(bar, title, menuKey ? menuKey : titleKey);
}

// Takes over the command: without a menu or an item to hold it, the callback is released here, so
// the caller must not use it after a null return.
TextWidget* AddCommandItem(TextMenu* menu, const char* key, const char* hintKey, WBaseCallback* command) {
    TextWidget* item = menu ? menu->AddTextItem(key, hintKey, nullptr, true) : nullptr;
    if (!item) {
        if (command) ReleaseCallback(command);
        return nullptr;
    }
    if (command) item->SetCallback(kEventLeftDown, command);
    return item;
}

TextWidget* AddCheckItem(TextMenu* menu, const char* key, const char* hintKey, bool* target, int radioGroup) {
    TextWidget* item = menu ? menu->AddTextItem(key, hintKey, nullptr, true) : nullptr;
    // In the customizing mode the check shows the item's visibility instead.
    if (!item || !item->OptionText.empty()) return item;
    // The pointer itself is kept, so the target must outlive the item.
    item->CheckTarget = target;
    item->RadioGroup = radioGroup;
    item->Width = float(item->GetTextWidth());
    return item;
}

TextWidget* AddValueItem(TextMenu* menu, const char* key, const char* hintKey, int* target, int value) {
    TextWidget* item = menu ? menu->AddTextItem(key, hintKey, nullptr, true) : nullptr;
    if (!item || !item->OptionText.empty()) return item;
    // Items that share a target and differ in value form one choice; the target must outlive them
    // all.
    item->RadioTarget = target;
    item->RadioValue = value;
    item->Width = float(item->GetTextWidth());
    return item;
}

// A null item is ignored, so the result of the item helpers can be passed straight in.
void SetDefaultHotKeyUnlessExcluded(TextWidget* item, int key, bool shift, bool ctrl, bool alt) {
    if (item && IsDefaultKeyAllowed(key, shift, ctrl, alt)) SetDefaultHotKeyForWidget(item, key, shift, ctrl, alt);
}


void BuildMenuBar() {
    FrameWidget* bar = MenuBarWidget();
    if (!bar) return;
    bar->MarkChildrenDead();
    // Without this reset a rebuilt bar would start where the last one ended.
    MenuBarX() = 0;
    paint::BasicTool* tool = paint::GetActiveTool();
    BuildFileMenu();
    AddCommandsMenu();
    AddViewMenu();
    if (tool && tool->ShowsTexturesMenu()) AddTexturesMenu();
    if (SceneHasContent()) {
        AddSymmetryMenu();
        if (tool && tool->ShowsLayersMenu()) AddLayersMenu();
        if (tool && tool->ShowsFreezeMenu()) AddFreezeMenu();
        if (tool && tool->ShowsHideMenu()) AddHideMenu();
        if (tool) {
            // The room's menus start at the pen position, cut to whole pixels, and report the
            // width they used: from 412, a result of 80 puts the next title at 492. Zero or less
            // leaves the position alone.
            const int advanced = tool->AddRoomMenus(bar, int(MenuBarX()));
            if (advanced > 0) MenuBarX() += float(advanced);
        }
        EnsureLayerPanels();
    }
    AddWindowsMenu();
    AddScriptsMenu();
    AddHelpMenu();
    AddLinksMenu();
    if (CurrentRoom() == 0) AddPressureByColourMenu();
    if (CustomizingUi()) {
        auto* stop = new FrameWidget;
        stop->Text = GetLocalizedText("[Stop_Customizing]");
        stop->SetHint("Stop_Customizing_HINT");
        const float tw = float(app::MeasureTextWidth(stop->Text.c_str()));
        stop->Width = tw + 20;
        stop->Height = 20;
        // X is relative to the bar, so the bar's screen position must be current before it is
        // subtracted. With a view 1280 wide, a text of 90 and the bar at 0, the button starts at
        // 1170 and ends at the right edge.
        bar->UpdateScreenPositionChain();
        stop->X = GetViewRect().width - tw - 20 - bar->ScreenX;
        stop->Y = 0;
        stop->Colour = 0xFF808080u;
        stop->Name = "StopCustomizing";
        stop->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &StopCustomizingCommand));
        bar->AddChild(stop);
    }
    // The stop button does not move MenuBarX and so does not count here; titles that end at 600
    // give a width of 660.
    bar->Width = 1.1f * MenuBarX();
    // Must follow the last added widget. A rebuild of the room tabs applies keys to the tabs and
    // the tools column, not to this bar.
    ApplyHotKeysToWidgets(bar);
}

void AddLinksMenu() {
    const char* caption = GetLocalizedText("@ADV_MENU1");
    // A leading '@' is taken as the key come back untranslated: a language without this caption
    // gets no links menu.
    if (!caption || caption[0] == '@') return;
    TextMenu* menu = AddMenuBarTitle(caption, false);
    if (!menu) return;
    // The menu was made with the translated caption as its key; this name is the same in every
    // language.
    menu->Name = "$MENU_@ADV_MENU1";
    menu->DropDown->Name = menu->Name;
    for (int i = 0;; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "@ADG_ITEM%d", i);
        const std::string text = GetLocalizedText(key);
        // The first missing number ends the list: with items 0, 1 and 3 defined, only 0 and 1 are
        // added.
        if (text.empty() || text[0] == '@') break;
        TextWidget* item = menu->AddTextItem(text.c_str(), "", nullptr, true);
        // Links are numbered from 256 for HelpCommand, so item 2 sends 258.
        if (item) item->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &HelpCommand, 256 + i));
    }
}

bool OpenWebAddress(const char* address, const char* what) {
    // Addresses come from language files: only a web address goes to the
    // desktop's opener, as one argument.
    if (!IsWebAddress(address)) {
        comms::LogMessage("%s refused: \"%s\" is not an http or https address", what ? what : "Link",
                          address ? address : "");
        return false;
    }
    return ShellExecuteCommand("open", address, "");
}

void ToggleCustomizeUi() {
    // Saved before the flip, while the mode being left is still set.
    Options().SaveAllOptions(false, true, true);
    CustomizingUi() = !CustomizingUi();
    // Only a request: the click may come from the stop button, which a rebuild of the bar marks
    // dead.
    app::Frame().rebuildRequest = true;
    if (BaseWidget* shaders = ShadersPanel()) shaders->SendEvent(kEventResized);
}

}  // namespace ui
