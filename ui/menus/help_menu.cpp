// The Help menu and its commands: the manual, the uploads, the migration of
// old libraries, the interface language, the community pages, the update
// check and the About box.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/services/language.h"
#include "comms/core/cio.h"
#include "comms/core/services.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/menus.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/user_folders.h"
#include "voxel/tool/tool_services.h"

namespace ui {

namespace {

// The maker's pages.
constexpr const char* kForumPage = "https://quillom.org/forum/";
constexpr const char* kSupportUploadPage = "https://quillom.org/support/upload/";
constexpr const char* kUpdateCheckPage = "https://quillom.org/update/";
// The system the update check names: the page offers this system's builds.
constexpr const char* kSystemName = "LINUX";
constexpr const char* kManualFile = "Quillom-manual.pdf";

// The version text without the marks of the build.
std::string VersionText() {
    std::string text = app::Frame().banner;
    for (const char* mark : {"(DX64)", "(DX)", "(GL64)", "(GL)", "(CUDA)"})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, std::strlen(mark));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string PercentEncoded(const std::string& text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool FileOpens(const std::string& path) {
    const comms::FileHandle f = comms::FileOpenRead(path.c_str());
    if (f == comms::kInvalidFileHandle) return false;
    comms::FileClose(f);
    return true;
}

// The language's text with the name put where it says "%s" (no format
// string: a language file is the user's to edit), else after it.
std::string WithFileName(const char* key, const char* name) {
    std::string text = GetLocalizedText(key);
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, name);
    else
        text += std::string("\n") + name;
    return text;
}

void ShowAbout() {
    // "#": the built text is shown as it stands, not looked up as a key.
    std::string text = "#{img Textures\\QLM.dds}\n{AC}";
    text += app::Frame().banner;
    text += "\n{AL}\n";
    const char* authors = GetLocalizedText("AUTHORS");
    if (authors && std::strcmp(authors, "AUTHORS") != 0) {
        text += authors;
        text += "\n  \n";
    }
    text += GetLocalizedText("ABOUT_TEXT");
    ShowModalDialog(text.c_str(), "ABOUT", DialogButtonsOk, 0);
}

bool UploadTurntableCommand() {
    voxel::UploadTurntable();
    return false;
}
bool VideoSiteCommand(int site) {
    voxel::UploadTurntableToVideoSite(site);
    return false;
}
bool TurntableScreenshotsCommand() {
    voxel::RenderTurntableScreenshots();
    return false;
}

template <class F, class... V>
TextWidget* Command(TextMenu* menu, const char* key, const char* hint, F function, V... values) {
    return AddCommandItem(menu, key, hint, NewCallback(GetPenInterface(), function, values...));
}

}  // namespace

const char* HelpAddress(int code) {
    static std::string address;
    address.clear();
    switch (code) {
    case 0: address = comms::cIO::FullPath(kManualFile).text; break;
    case 1: address = app::Flags().gameStoreMode ? kForumPage : GetLocalizedText("FORUM_URL"); break;
    case 2:
        address = std::string(kUpdateCheckPage) + "?ver=" + PercentEncoded(VersionText()) + ";os=" + kSystemName;
        break;
    case 4: address = "Tolvane-manual.chm"; break;
    case 5: address = kSupportUploadPage; break;
    default:
        if (code >= 256) {
            char key[32];
            std::snprintf(key, sizeof key, "@ADV_URL%d", code - 256);
            address = GetLocalizedText(key);
        }
        break;
    }
    return address.c_str();
}

bool HelpCommand(int code) {
    if (code == 3) {
        ShowAbout();
        return true;
    }
    if (code == -1) {
        ShowModalDialog("SHOW_ACCOUNTABILITY", "ACCOUNTABILITY", DialogButtonsOk, 0);
        return true;
    }
    const std::string address = HelpAddress(code);
    if (address.empty()) return true;
    // A manual that was not installed is said so in a box: the desktop's
    // opener would only tell the error stream.
    if (code == 0 && !FileOpens(address)) {
        // The box names the file that is missing, not the folder the program
        // was built or installed in, which tells the user nothing.
        ShowModalDialog(("#" + WithFileName("MANUAL_MISSING", kManualFile)).c_str(), "READ_MANUAL", DialogButtonsOk,
                        0);
        return true;
    }
    if (code == 2) {
        // The check is the maker's page in the web browser; the box says
        // whether a browser was started, and which page, so that the user
        // can open it by hand where none was.
        const bool opened = OpenWebAddress(address.c_str(), "Update check");
        const std::string text = WithFileName(opened ? "UPDATE_CHECK_OPENED" : "UPDATE_CHECK_FAILED", address.c_str());
        ShowModalDialog(("#" + text).c_str(), "CHECK_UPDATES", DialogButtonsOk, 0);
        return true;
    }
    // The manuals are local files, handed to the desktop as files; every
    // other address must be a web address.
    if (code == 0 || code == 4)
        ShellExecuteCommand("open", address.c_str(), "");
    else
        OpenWebAddress(address.c_str(), "Help address");
    return true;
}

bool SelectLanguageCommand(int index) {
    app::SelectLanguage(index);
    app::Frame().rebuildRequest = true;
    return true;
}

void AddHelpMenu() {
    TextMenu* menu = AddMenuBarTitle("Help", "HELPMENU");
    if (!menu) return;
    if (paint::BasicTool* tool = paint::GetActiveTool()) tool->AddActiveMenuItems(menu, "Help");
    Command(menu, "READ_MANUAL", "", &HelpCommand, 0);
    SetDefaultHotKeyForWidget(Command(menu, "UPLOAD_SCREENSHOT", "", &RequestScreenshotUploadCommand), 83, true,
                              false, true);
    SetDefaultHotKeyForWidget(Command(menu, "UploadToSketchFab", "UploadToSketchFab_HINT", &UploadModelToSharingSite),
                              75, true, false, true);
    SetDefaultHotKeyForWidget(Command(menu, "UPLOAD_TURNABLE", "", &UploadTurntableCommand), 84, true, false, true);
    SetDefaultHotKeyForWidget(Command(menu, "Upload_turnabe_to_YouTube", "", &VideoSiteCommand, 0), 84, true, true,
                              false);
    SetDefaultHotKeyForWidget(Command(menu, "Upload_turnabe_to_Vimeo", "", &VideoSiteCommand, 1), 86, true, true,
                              false);
    Command(menu, "Reender_turnable_screenshots", "", &TurntableScreenshotsCommand);
    Command(menu, "MigrationMaster", "MigrationMaster_HINT", &MigrateUserData);
    menu->AddSeparator();
    if (app::GetLanguageCount() > 0) {
        TextWidget* language = menu->AddTextItem("Language", "", nullptr, true);
        if (TextMenu* sub = language ? menu->AttachSubMenu(language, "Language") : nullptr) {
            for (int i = 0; i < app::GetLanguageCount(); ++i) {
                const std::string key = std::string("#") + GetLocalizedText(app::GetLanguageName(i));
                Command(sub, key.c_str(), "", &SelectLanguageCommand, i);
            }
        }
    }
    Command(menu, "COMMUNITY", "", &HelpCommand, 1);
    if (!app::Flags().simpleVoxelMode) Command(menu, "Send_file_to_support", "", &HelpCommand, 5);
    menu->AddSeparator();
    if (!app::Flags().gameStoreMode) Command(menu, "CHECK_UPDATES", "", &HelpCommand, 2);
    Command(menu, "ABOUT", "", &HelpCommand, 3);
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::BasicTool* tool = paint::ToolAt(i)) tool->AddMenuItems(menu, "Help");
}

}  // namespace ui
