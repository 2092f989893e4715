// The command object and the file dialog routine of the commands.
#include "ui/commands/pen_interface.h"

#include <cstring>

#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "ui/options/app_options.h"
#include "ui/kit/input_routing.h"
#include "ui/options/user_folders.h"

namespace ui {

namespace {

void CopyToBuffer(char* buffer, const char* text, size_t length) {
    if (length > size_t(kFolderBufferSize - 1)) length = kFolderBufferSize - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}

}  // namespace

PenInterface* GetPenInterface() {
    static PenInterface* object = new PenInterface();
    return object;
}

void ExpandUserDataPath(char* buffer) {
    if (!buffer || std::strcmp(buffer, kUserDataFolderText) != 0) return;
    const std::string path = GetUserDataPath("UserData/");
    if (path.empty() || path.size() >= size_t(kFolderBufferSize)) {
        comms::LogMessage("The user data folder does not fit a folder buffer: %s", path.c_str());
        return;
    }
    CopyToBuffer(buffer, path.c_str(), path.size());
}

std::string FileDialogKey(const BasicFileDialog& dialog) {
    std::string key;
    for (const comms::cStr& e : dialog.Extensions()) key += e.text ? e.text : "";
    for (size_t at = key.find("Fbx"); at != std::string::npos; at = key.find("Fbx", at)) key.erase(at, 3);
    return key;
}

bool RunFileDialog(BasicFileDialog& dialog, char* folderBuffer, bool remember, const char* proposedFile) {
    if (!folderBuffer) return false;
    const std::string key = FileDialogKey(dialog);
    if (remember) GetRememberedFolder(key.c_str(), folderBuffer);
    dialog.SetFileName(proposedFile && proposedFile[0] ? proposedFile : folderBuffer);
    const bool shown = dialog.Show();
    // What the answer leads to (an import, a save), or the view the dialog
    // covered, is drawn before the program may rest.
    app::RequestNextFrame();
    if (!shown) return false;
    // The engine answers with backslashes; the folders are kept with "/".
    std::string chosen = dialog.GetFileName() ? dialog.GetFileName() : "";
    for (char& c : chosen)
        if (c == '\\') c = '/';
    const size_t last = chosen.rfind('/');
    CopyToBuffer(folderBuffer, chosen.c_str(), last == std::string::npos ? 0 : last + 1);
    if (remember) SetRememberedFolder(key.c_str(), folderBuffer);
    ClearViewPress();
    Options().SaveAllOptions(true, true, true);
    return true;
}

bool RunFileDialogRemembered(BasicFileDialog& dialog, char* folderBuffer) {
    return RunFileDialog(dialog, folderBuffer, true);
}

}  // namespace ui
