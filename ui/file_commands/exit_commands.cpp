#include "ui/file_commands/exit_commands.h"

#include <cstring>

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_flags.h"
#include "app/reports/crash.h"
#include "comms/core/cio.h"
#include "comms/core/services.h"
#include "comms/render/batches.h"
#include "scene/draw/exit_confirm.h"
#include "scene/model/paint_scene.h"
#include "paint/pens/pen_shape.h"
#include "scene/file/undo_store.h"
#include "ui/kit/modal_dialog.h"
#include "platform/win32/keystore.h"
#include "platform/win32/window.h"
#include "ui/commands/commands.h"
#include "ui/options/folder_states.h"
#include "ui/kit/localized_text.h"

namespace ui {

namespace {

constexpr int kWorthSavingPolygons = 1000;
constexpr unsigned kOkCancelError = 0x01 | 0x10;
constexpr int kIdOk = 1;
// Registry texts longer than this count as absent.
constexpr size_t kRegistryValueBytes = 256;

const scene::PaintScene& Model() {
    return scene::CurrentPaintScene ? *scene::CurrentPaintScene : scene::AppScene;
}

}  // namespace

int AskSaveOnExit(const char* textKey, const char* captionKey) {
    if (DialogButtonsSaveExitCancel.empty()) InitDialogButtonSets();
    return ShowModalDialog(textKey, captionKey, DialogButtonsSaveExitCancel, 2);
}

bool ExitCommand() {
    // The main loop ends after this frame and shuts the program down in order
    // (options saved, renderer released). The exit code is 0: the user asked
    // for the end and it went as asked, and a non-zero code would tell the
    // desktop and any script that the program failed.
    if (!scene::ConfirmExit()) win32::PostQuitMessage(0);
    return true;
}

void OfferSaveAfterCrash() {
    // Settings first, so that they survive whatever follows.
    scene::SaveUserSettings();

    if (Model().PolygonCount <= kWorthSavingPolygons && !scene::IsSceneModified()) return;
    app::AppFlags& flags = app::Flags();
    if (flags.exitConfirmed) return;
    // An offer that could save nothing would only delay the end.
    if (!CanSaveScene()) return;

    const std::string text = GetLocalizedText("SAVE_WORK_CRASH");
    const std::string caption = GetLocalizedText("SAVE_WORK_CRASH_HDR");
    // After a crash the report's watchdog waits for the person (the box, then
    // the file dialog of the save).
    app::ExtendCrashWatchdog(app::kCrashAnswerSeconds);
    if (comms::ShowMessageBox(text.c_str(), caption.c_str(), kOkCancelError) != kIdOk) return;
    app::ExtendCrashWatchdog(app::kCrashAnswerSeconds);

    flags.savingAfterCrash = true;
    SaveSceneAs();
    WaitForAsyncWrites();
}

std::string CloudSaveFolder(const std::string& documents, const char* registryValue) {
    std::string folder = documents + "\\Steam Cloud\\";
    if (!registryValue) return folder;
    const char* mark = std::strstr(registryValue, "steamapps");
    if (!mark) return folder;
    const char* start = mark + std::strlen("steamapps");
    if (!*start) return folder;
    ++start;  // the separator after "steamapps"
    const char* end = std::strchr(start, '\\');
    if (!end) end = std::strchr(start, '/');
    if (!end) return folder;
    folder.append(start, end);
    folder += "\\Quillom\\";
    return folder;
}

bool SaveToCloudFolder() {
    std::string value;
    const bool read = win32::KeyStore::User().Get("HKEY_CURRENT_USER\\Environment\\sourcesdk", &value) &&
                      value.size() < kRegistryValueBytes;
    const std::string folder = CloudSaveFolder(comms::GetDocumentsFolder().c_str(), read ? value.c_str() : nullptr);
    SetRememberedFolder("qx", folder.c_str());
    SetRememberedFolder("SaveFiles", folder.c_str());
    comms::cIO::SetPlace("SaveFiles", folder.c_str());
    return SaveSceneAs();
}

}  // namespace ui
