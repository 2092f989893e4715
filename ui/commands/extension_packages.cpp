// Installing an extension package: a ZIP archive of library files stored
// under their paths relative to the program folder, unpacked over them.

#include <cstring>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/io/zip_archive.h"
#include "paint/tools/progress_box.h"
#include "ui/commands/file_commands.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

namespace {

// The progress box in 50 steps, drawn only when the step changes.
void ZipProgress(float fraction) {
    static int last = -1;
    const int step = int(fraction * 50);
    if (step == last) return;
    last = step;
    paint::ShowProgress(step, 50, nullptr);
}

}  // namespace

bool InstallExtensionPackage() {
    static char folder[kFolderBufferSize] = "";
    GetRememberedFolder(kExtensionPackageFolderKey, folder);
    OpenFileDialog dialog;
    dialog.SetFilter("Quillom extension", "*.qlmpack");
    dialog.SetDefaultExtension("qlmpack");
    if (!RunFileDialogRemembered(dialog, folder)) return false;
    SetRememberedFolder(kExtensionPackageFolderKey, folder);
    const char* chosen = dialog.GetFileName();
    if (!chosen || !*chosen) return false;
    // Entries that would land outside the program folder make the whole
    // package refused, with nothing written.
    if (!InstallExtensionPackageFile(chosen)) {
        comms::LogError("Can't install the extension package \"%s\"", chosen);
        return false;
    }
    ShowModalDialog("REBOOT_QLM", " ", DialogButtonsOk, 0);
    voxel::ReloadCustomToolPresets();
    return true;
}

bool InstallExtensionPackageFile(const char* path) {
    return comms::ExtractZipArchive(path, comms::cIO::GetProgramFolder().c_str(), &ZipProgress);
}

}  // namespace ui
