// Pen packages of the item libraries.
#include "ui/file_commands/pen_packages.h"

#include <string>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/io/zip_archive.h"
#include "ui/file_commands/extension_packages.h"
#include "paint/libraries/item_folders.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/file_dialogs.h"

namespace ui {

namespace {

// Shared by the save and the open dialog. Both read the folder stored under one key, so building
// and installing start from the same remembered place. The caller's buffer must hold
// kFolderBufferSize characters.
void PreparePackageDialog(BasicFileDialog& dialog, char* folder) {
    dialog.SetFilter("pens package (penpack)", "*.penpack");
    dialog.SetDefaultExtension("penpack");
    GetRememberedFolder(kPenPackageFolderKey, folder);
}

}  // namespace

bool WritePenPackage(int library, const char* archive) {
    if (!archive || !*archive) return false;
    paint::ItemsFolder& folder = paint::LibraryOfKind(library);
    // Trailing separators are dropped, and a path with nothing left is refused before the archive
    // is touched.
    std::string path = folder.CurrentFolderPath() ? folder.CurrentFolderPath() : "";
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (path.empty()) return false;
    // The true keeps the sub-folder's own name at the front of each entry, which lets
    // InstallPenPackageFile unpack straight below the library root.
    return comms::WriteZipArchive(path.c_str(), archive, true, nullptr);
}

bool InstallPenPackageFile(int library, const char* archive) {
    paint::ItemsFolder& folder = paint::LibraryOfKind(library);
    const char* base = folder.GetBasePath();
    PackageUnpack unpack;
    if (base && *base && archive) {
        const comms::cStr root = comms::cIO::FullPath(base);
        unpack = UnpackPackage(archive, root.c_str(), nullptr, nullptr);
        // Installed with entries left out: those are named.
        if (!TellPackageNotInstalled(archive, unpack) && !RefusedEntriesText().empty())
            ShowModalDialog((std::string(archive) + "\n" + RefusedEntriesText()).c_str(), " ", DialogButtonsOk, 0);
    }
    // The index is taken before the scan renews the list and checked against the new count: with 5
    // remembered and 4 folders found, folder 0 is loaded.
    const int current = folder.CurrentFolder;
    folder.ScanFolders();
    folder.Load(current >= 0 && current < folder.FolderList.Count() ? current : 0);
    return unpack.Installed();
}

// True even after a cancelled dialog or a failed write; the result of WritePenPackage is not
// passed on.
bool BuildPenPackage(int library, BaseWidget*) {
    static char folder[kFolderBufferSize] = "";
    SaveFileDialog dialog;
    PreparePackageDialog(dialog, folder);
    if (RunFileDialog(dialog, folder, true) && dialog.GetFileName() && *dialog.GetFileName())
        WritePenPackage(library, dialog.GetFileName());
    return true;
}

// The buffer is separate from the one in BuildPenPackage. As there, the result says nothing about
// whether a package went in.
bool InstallPenPackage(int library, BaseWidget*) {
    static char folder[kFolderBufferSize] = "";
    OpenFileDialog dialog;
    PreparePackageDialog(dialog, folder);
    if (RunFileDialog(dialog, folder, true) && dialog.GetFileName() && *dialog.GetFileName())
        InstallPenPackageFile(library, dialog.GetFileName());
    return true;
}

}  // namespace ui
