// The migration from the previous major version.
#include "ui/file_commands/migration.h"

#include <string>

#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/services.h"
#include "paint/tools/progress_box.h"
#include "ui/file_commands/command_files.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/modal_dialog.h"
#include "ui/menus/menu_commands.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/user_folders.h"

namespace ui {

QUIL_MEMBERS(MigrationParams)
(SetPendingNoSave(), QUIL_DELIMITER("132"));  // the layout row is not written
QUIL_STR_MEMBER(OldLocation);
{
    // The button is listed only when Make returns a command; without one, the record still carries
    // OldLocation and the switches below.
    auto* command = _method<MigrationParams>::Make(&MigrationParams::SelectOldLocation);
    if (command) {
        // The command runs on the record it is listed for: offset 0.
        SetPendingNoSave();
        RegisterMember(this, command, this, "SelectOldLocation", nullptr, kClassName, 0, -1);
    }
}
QUIL_MEMBER(_bool, CopyPens);
QUIL_MEMBER(_bool, CopyStrips);
QUIL_MEMBER(_bool, CopyMaterials);
QUIL_MEMBER(_bool, CopyMasks);
QUIL_MEMBER(_bool, CopyShaders);
QUIL_MEMBER(_bool, CopyVoxelPatterns);
QUIL_MEMBER(_bool, CopyWorkspace);
QUIL_MEMBER(_bool, CopyQX);
QUIL_MEMBERS_END

void MigrationParams::SelectOldLocation() {
    // Static, so the buffer outlives the call and the next press hands the same one to the dialog.
    static char folder[kFolderBufferSize] = "";
    OpenFileDialog dialog;
    dialog.SetFilter("Quillom-executable", "*.app;*.exe");
    // A cancelled dialog or an empty name leaves OldLocation as it was, so a preset path survives.
    if (RunFileDialogRemembered(dialog, folder) && dialog.GetFileName() && *dialog.GetFileName())
        OldLocation.Set(dialog.GetFileName());
}

namespace {

// Null becomes an empty string. RunMigration compares paths and cuts at '/' only, so each path it
// works on has to pass through here first.
std::string Slashed(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// Folds the letters A to Z alone; other letters keep their case, so paths that differ in the case
// of those still count as different.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

enum class Copy { Tree, Materials };

// One category of the copy. The source doubles as the destination: the same relative path is read
// below the old root and written in the current installation or the user data folder.
struct Step {
    bool MigrationParams::*flag;
    const char* caption;
    const char* source;  // below the old root
    bool userData;       // the destination lies in the user data folder
    const char* mask;
    Copy copy;
};

// RunMigration walks the rows from top to bottom, so their order is the order of copying and of
// the progress captions. A new category needs a row here, a flag in MigrationParams and its
// QUIL_MEMBER line.
constexpr Step kSteps[] = {
    {&MigrationParams::CopyPens, "Pens", "textures/patterns/", false, "*.*", Copy::Tree},
    {&MigrationParams::CopyStrips, "Strips", "textures/strips/", false, "*.*", Copy::Tree},
    {&MigrationParams::CopyMaterials, "Materials", "patterns/", false, "*.*", Copy::Materials},
    {&MigrationParams::CopyMasks, "Masks", "textures/masks/", false, "*.*", Copy::Tree},
    {&MigrationParams::CopyQX, "QX", "UserData/", true, "*.qx", Copy::Tree},
    {&MigrationParams::CopyShaders, "Shaders", "Shaders/Custom/", true, "*.*", Copy::Tree},
    {&MigrationParams::CopyVoxelPatterns, "VoxelPatterns", "VoxStamps/", true, "*.*", Copy::Tree},
    {&MigrationParams::CopyWorkspace, "Workspace", "Temp/", true, "*.xml", Copy::Tree},
};

}  // namespace

bool RunMigration(const MigrationParams& params) {
    const std::string old = Slashed(params.OldLocation.c_str());
    std::string program = Slashed(comms::cIO::FullPath("").c_str());
    while (program.size() > 1 && program.back() == '/') program.pop_back();
    // The program path has lost its trailing '/' by now, so "C:/Quillom" is found in
    // "c:/quillom/Quillom.exe". An empty program path would be found in every string, hence the
    // check before it.
    if (!program.empty() && Lower(old).find(Lower(program)) != std::string::npos) return false;
    // The root keeps its last '/', as the sources are appended directly: "D:/Old/app.exe" gives
    // "D:/Old/", and "D:/Old/" stays whole.
    const size_t cut = old.rfind('/');
    const std::string root = cut == std::string::npos ? std::string() : old.substr(0, cut + 1);
    // Without a folder part the listings would read the current installation.
    if (root.empty()) return true;
    for (const Step& step : kSteps) {
        if (!(params.*step.flag)) continue;
        paint::ShowProgress(0, 0, step.caption);
        const std::string source = root + step.source;
        const std::string destination = step.userData ? GetUserDataPath(step.source) : std::string(step.source);
        // Without a destination this category alone is passed over; the later ones still run.
        if (destination.empty()) continue;
        comms::LogMessage("Migration: %s from %s", step.caption, source.c_str());
        // Materials go through their own copy, which is also given the old root besides the source
        // folder.
        if (step.copy == Copy::Materials)
            CopyMaterialsTree(source.c_str(), root.c_str(), destination.c_str(), step.mask);
        else
            CopyFolderTree(source.c_str(), destination.c_str(), step.mask);
    }
    app::Frame().rebuildRequest = true;
    return true;
}

bool MigrateUserData() {
    MigrationParams params;
    params.RegisterMembers();
    std::string documents = Slashed(comms::GetDocumentsFolder().c_str());
    while (!documents.empty() && documents.back() == '/') documents.pop_back();
    // The closing '/' matters: RunMigration cuts after the last one, and without it the root would
    // be the documents folder itself.
    params.OldLocation.Set((documents + "/QuillomV3/").c_str());
    if (ShowModalDialog("MIGRATE_HINT", "MigrationMaster", DialogButtonsOkCancel, 0, &params) != 1) return false;
    // The only false result is the overlap of the two locations, which is why the message can name
    // that cause.
    if (!RunMigration(params)) {
        ShowModalDialog("SAME_PATH", " ", DialogButtonsOk, 0);
        return false;
    }
    ShowModalDialog("MigrationComplete", " ", DialogButtonsOk, 0);
    return true;
}

}  // namespace ui
