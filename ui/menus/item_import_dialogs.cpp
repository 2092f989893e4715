// The add-new cells of the item grids and the import of a whole folder.
#include "ui/menus/item_import_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/str.h"
#include "paint/pens/curvy_shape.h"
#include "paint/libraries/pen_library.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/progress_box.h"
#include "ui/commands/choosers.h"
#include "ui/file_commands/file_commands.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/curve.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/library_panels.h"
#include "platform/win32/diskfile.h"

namespace ui {

namespace {

// Asks the user for files or curve settings and hands the result to ImportPenFile, ImportStripFile
// or ImportMaskFile. The add-new commands share one file dialog and one folder buffer, and a new
// curve pen is built and edited here before it joins the pen list. A folder import first makes and
// selects a library folder, because the import functions write into whichever folder is current.
// It then feeds them the matching files one by one.
constexpr const char* kPenFilterText = "tga,bmp,jpg,abr,obj,lwo,psd,mclp,tif(16bit) - files";
constexpr const char* kPenExtensions = "*.tga;*.bmp;*.png;*.jpg;*.abr;*.obj;*.lwo;*.psd;*.mclp;*.tif";

// The folder the add-new dialogs of pens, strips and masks start in.
char* ShapeFolder() {
    // One buffer serves the pen, strip and mask dialogs; AskShapeFile looks up the folder
    // remembered under its key before each use.
    static char folder[kFolderBufferSize] = "ObjPens\\";
    return folder;
}

// The open dialog of an add-new cell; the chosen path, empty on cancel.
std::string AskShapeFile(const char* filter, const char* extensions, const char* folderKey) {
    char* folder = ShapeFolder();
    GetRememberedFolder(folderKey, folder);
    // The dialog takes a relative folder as lying in its own start folder:
    // it gets the folder in full.
    std::string full = comms::cIO::FullPath(folder).text ? comms::cIO::FullPath(folder).text : "";
    // "D:/Pens" becomes "D:/Pens/", so that the last part reads as a folder and not as a file
    // name.
    if (!full.empty() && full.back() != '/' && full.back() != '\\') full += '/';
    // Copied back only if the path and its closing zero fit the buffer; otherwise the folder stays
    // as it was.
    if (!full.empty() && full.size() < kFolderBufferSize) std::memcpy(folder, full.c_str(), full.size() + 1);
    OpenFileDialog dialog;
    dialog.SetFilter(filter, extensions);
    dialog.SetDefaultExtension("tga");
    if (!RunFileDialog(dialog, folder, false)) return {};
    SetRememberedFolder(folderKey, folder);
    return dialog.GetFileName();
}

// Only curve pens are compared, so a picture pen with the same name does not make the name taken.
bool IsCurvePenNamed(const std::string& name) {
    for (int i = 0; i < paint::PenList.Count(); ++i)
        if (auto* c = dynamic_cast<paint::CurvyShape*>(paint::PenList[i]); c && name == c->Name.c_str()) return true;
    return false;
}

// The two points are (0,0) and (1,1), a straight diagonal with output equal to input. The curve is
// allocated here and handed to the caller.
One2DCurve* StraightCurve(uint32_t colour) {
    auto* curve = new One2DCurve;
    for (const float p : {0.0f, 1.0f}) {
        auto* point = new wCurvePoint;
        point->x = point->y = p;
        point->colour = colour;
        curve->Points.Add(point);
    }
    return curve;
}

// The mask has to begin with "*", which is dropped before the tail is compared. The length test
// comes first because the subtraction would wrap round for a file name shorter than the extension.
bool HasExtension(const std::string& file, const char* mask) {
    const std::string want = mask + 1;  // "*.tga" -> ".tga"
    return file.size() >= want.size() &&
           comms::StrICmp(file.substr(file.size() - want.size()).c_str(), want.c_str()) == 0;
}

}  // namespace

std::string FreeCurvePenName() {
    if (!IsCurvePenNamed("Shape")) return "Shape";
    // With "Shape" and "Shape1" in use, the loop returns "Shape2".
    for (int n = 1; n <= 999; ++n) {
        const std::string name = "Shape" + std::to_string(n);
        if (!IsCurvePenNamed(name)) return name;
    }
    return {};
}

// Returns true on every path, cancelling included, so the result does not tell whether a pen was
// added.
bool AddNewPen() {
    // The answer is the position in the comma-separated list: 0 for curves, 1 for a file. Any
    // other value leaves everything as it was.
    switch (ShowPopupChoiceAtMouse("Use_curves,Open_file")) {
        case 0: {
            auto* pen = new paint::CurvyShape;
            pen->Shape.Add(StraightCurve(0xFF0000FFu));
            pen->Shape.Add(StraightCurve(0xFFFF0000u));
            const std::string name = FreeCurvePenName();
            if (name.empty()) {
                delete pen;
                return true;
            }
            pen->Name.Set(name.c_str());
            // The dialog edits the pen in place. Until AddCurvePen takes it the pen belongs to
            // this function, so any answer but 1 has to delete it.
            if (ShowModalDialog("", " ", DialogButtonsOkCancel, 0, pen) != 1) {
                delete pen;
                return true;
            }
            // Done only after the dialog is accepted, so cancelling leaves the current pen and the
            // mixed list untouched.
            if (paint::CurrentPen) paint::DeactivatePenShape(paint::CurrentPen);
            paint::MixedPenList.Free();
            paint::AddCurvePen(pen);
            ResetItemPanelKey(0);
            return true;
        }
        case 1: {
            const std::string file = AskShapeFile(kPenFilterText, kPenExtensions, kPenShapeFolderKey);
            if (!file.empty()) ImportPenFile(file.c_str(), true);
            return true;
        }
        default: return true;
    }
}

bool AddNewStrip() {
    // Strips use the pens' filter and folder key, so both cells open in the folder last used by
    // either.
    const std::string file = AskShapeFile(kPenFilterText, kPenExtensions, kPenShapeFolderKey);
    if (!file.empty()) ImportStripFile(file.c_str());
    return true;
}

// Masks remember their folder under their own key and are not offered the psd, mclp and tif files
// that pens take.
bool AddNewMask() {
    const std::string file =
        AskShapeFile("tga,bmp,jpg,abr,obj,lwo - files", "*.tga;*.bmp;*.png;*.jpg;*.abr;*.obj;*.lwo", kMaskShapeFolderKey);
    if (!file.empty()) ImportMaskFile(file.c_str());
    return true;
}

bool AddExistPenFolder(int kind) {
    static char folder[kFolderBufferSize] = "UserData\\";
    ExpandUserDataPath(folder);
    GetRememberedFolder(kPenPackageFolderKey, folder);
    OpenFileDialog dialog;
    dialog.SetFilter(kPenFilterText, kPenExtensions);
    dialog.SetDefaultExtension("tga");
    if (!RunFileDialog(dialog, folder, false)) return true;
    comms::LogMessage("PenInterface::AddExistPenFolder : %s", dialog.GetFileName());
    SetRememberedFolder(kPenPackageFolderKey, folder);
    // The chosen file serves to point out its folder; the import takes the folder's matching
    // files, not that file alone.
    ImportFolderIntoLibrary(kind, dialog.GetFileName());
    return true;
}

bool ImportFolderIntoLibrary(int kind, const char* chosenFile) {
    if (!chosenFile || (kind != 0 && kind != 1 && kind != 3)) return false;
    const std::string chosen = chosenFile;
    const size_t sep = chosen.find_last_of("/\\");
    // "C:\a.tga" has its separator at 2 and is refused, as 2 + 1 is not above 3. "C:\Pens\a.tga"
    // has it at 7 and passes.
    if (sep == std::string::npos || sep + 1 <= 3) return false;
    const std::string directory = chosen.substr(0, sep + 1);
    // Searching from sep - 1 steps over the closing separator. For "C:\Pens\a.tga" it finds index
    // 2, and the four characters from 3 up to 7 give the library folder name "Pens".
    const size_t before = directory.find_last_of("/\\", sep - 1);
    const std::string name = directory.substr(before == std::string::npos ? 0 : before + 1,
                                              sep - (before == std::string::npos ? 0 : before + 1));
    paint::ItemsFolder& lib = paint::LibraryOfKind(kind);
    const int index = lib.AddFolder(name.c_str());
    if (index <= 0) return false;
    // This has to come before the imports, which ask the library for its current folder and write
    // there.
    paint::SelectLibraryFolder(kind, index);
    std::vector<std::string> files;
    std::error_code error;
    std::vector<std::string> entries;
    // With the error code, a directory that cannot be opened gives an empty loop instead of an
    // exception. Subfolders are not entered.
    for (const auto& e : std::filesystem::directory_iterator(win32::DiskPath(directory.c_str()), error))
        if (e.is_regular_file(error)) entries.push_back(e.path().string());
    // The directory iterator promises no order; sorting makes the order of the new items
    // repeatable.
    std::sort(entries.begin(), entries.end());
    // The masks form the outer loop, so items are grouped by type and then by name: b.mclp comes
    // before a.tga. Models and brush files are not listed, so no orientation dialog interrupts the
    // run.
    for (const char* mask : {"*.mclp", "*.tga", "*.bmp", "*.png", "*.jpg", "*.psd", "*.tif"})
        for (const std::string& f : entries)
            if (HasExtension(f, mask) && std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    const int count = int(files.size());
    for (int i = 0; i < count; ++i) {
        const char* f = files[size_t(i)].c_str();
        // Pens are imported without becoming current. The results of the imports are not looked
        // at, so one failed file does not stop the rest.
        if (kind == 0) ImportPenFile(f, false);
        else if (kind == 1) ImportStripFile(f);
        else ImportMaskFile(f);
        paint::ShowProgress(i + 1, count, nullptr);
    }
    paint::SelectLibraryFolder(kind, lib.CurrentFolder);
    ResetItemPanelKey(kind);
    return true;
}

}  // namespace ui
