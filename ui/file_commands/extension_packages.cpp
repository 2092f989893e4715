// Extension packages: building one from the ticked library pieces and
// installing one over the program folder.

#include "ui/file_commands/extension_packages.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/io/zip_archive.h"
#include "paint/libraries/item_folders.h"
#include "paint/tools/progress_box.h"
#include "ui/file_commands/command_files.h"
#include "ui/file_commands/file_commands.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/user_folders.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

QUIL_MEMBERS(ExtItem)
QUIL_MEMBERS_END

// A section heading: a line above, then one row of the read-only name and
// the two buttons (widths 4 : 1 : 1), then a line below. Lines, row groups
// and buttons are not written with the record.
QUIL_MEMBERS_DERIVED(ExtSection, ExtItem)
(SetPendingNoSave(), QUIL_DELIMITER("D"));
(SetPendingNoSave(), QUIL_DELIMITER("1143"));
AddMember<_str>(&Name, "*!", "class", sizeof(_str));
for (auto [function, name] : {std::pair{&ExtSection::Select, "Select"}, std::pair{&ExtSection::Deselect, "Deselect"}}) {
    auto* command = _method<ExtSection>::Make(function);
    if (!command) continue;
    // The command runs on the record it is listed for: offset 0.
    SetPendingNoSave();
    RegisterMember(this, command, this, name, nullptr, kClassName, 0, -1);
}
(SetPendingNoSave(), QUIL_DELIMITER("D"));
QUIL_MEMBERS_END

// An element: one row of a check box without text and the read-only name
// (widths 1 : 9).
QUIL_MEMBERS_DERIVED(ExtElement, ExtItem)
(SetPendingNoSave(), QUIL_DELIMITER("912"));
AddMember<_bool>(&Enabled, "*!", "bool", sizeof(bool));
AddMember<_str>(&Name, "*!", "class", sizeof(_str));
QUIL_MEMBERS_END

ExtSection::ExtSection(const char* key, int kind) {
    Kind = kind;
    Name.Set(GetLocalizedText(key));
}

void ExtSection::Select() { Tick(true); }
void ExtSection::Deselect() { Tick(false); }

void ExtSection::Tick(bool on) {
    auto* list = dynamic_cast<ClassArray<ExtItem>*>(GetParent());
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i) {
        ExtItem* row = (*list)[i];
        if (row && row->IsElement && row->Kind == Kind) row->Enabled = on;
    }
}

ExtElement::ExtElement(const char* name, const char* path, int kind, bool isFile) {
    Kind = kind;
    Path.Set(path);
    IsElement = true;
    IsFile = isFile;
    Name.Set(name);
}

namespace {

struct LibrarySection {
    int kind;
    const char* key;
};
constexpr LibrarySection kLibrarySections[] = {
    {kExtBrushes, "[BRUSHES]"},          {kExtStrips, "[STRIPS]"},
    {kExtMaterials, "[MATERIALS]"},      {kExtMasks, "[MASKS]"},
    {kExtVoxelModels, "[VoxelModels]"},  {kExtCurvePatterns, "[VoxelCurvePatterns]"},
};
// The folders outside the item libraries that a package carries.
constexpr const char* kToolsFolder = "ToolsPresets/Custom/";
constexpr const char* kShadersFolder = "Shaders/Custom/";
constexpr const char* kNavigationFolder = "NavigationPresets/";
constexpr const char* kThemesFolder = "OptionsPresets/";

std::string Slashed(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string LastComponent(const char* path) {
    std::string s = Slashed(path);
    while (!s.empty() && s.back() == '/') s.pop_back();
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// The listed entry as a path relative to the program folder.
std::string RelativeToProgram(const char* listed) {
    std::string s = Slashed(listed);
    const std::string program = WithSlash(Slashed(comms::cIO::GetProgramFolder().c_str()));
    if (program.size() > 1 && s.size() >= program.size() &&
        comms::StrNICmp(s.c_str(), program.c_str(), int(program.size())) == 0)
        s.erase(0, program.size());
    return s;
}

void AddFiles(ClassArray<ExtItem>& rows, int kind, const char* key, const char* folder, const char* mask,
              bool keepExtension) {
    rows.Add(new ExtSection(key, kind));
    ClassArray<_str> files;
    app::ListFiles(folder, mask, files);
    for (int i = 0; i < files.Count(); ++i) {
        if (!files[i]) continue;
        const std::string path = RelativeToProgram(files[i]->c_str());
        std::string name = LastComponent(path.c_str());
        if (!keepExtension) name = paint::PathWithoutExtension(name.c_str());
        rows.Add(new ExtElement(name.c_str(), path.c_str(), kind, true));
    }
    files.ResetMembers(&files);
}

// The texture named by a material slot copied beside the staged material;
// the slot then points at the copy's place in the package. The description
// read is written back with only its slot paths changed, not rebuilt from
// the four slots in a cleared node: whatever else it holds (a description
// from another version of the program) would otherwise be lost from the
// package.
void PackMaterial(const std::string& description, const std::string& staged, const std::string& elementPath) {
    XmlNode xml;
    if (!xml.Load(description.c_str())) comms::LogMessage("Material description not read: %s", description.c_str());
    for (int i = 0; i < 4; ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "Pattern%d", i);
        XmlNode* slot = xml.FindChild(tag);
        XmlNode* texture = slot ? slot->FindChild("Texture") : nullptr;
        if (!texture || !*texture->GetValue()) continue;
        const std::string file = PathFileName(texture->GetValue());
        if (file.empty()) continue;
        CopyFileResolved(texture->GetValue(), (staged + file).c_str(), false);
        texture->SetValue((elementPath + file).c_str());
    }
    if (!*xml.GetTag()) xml.SetTag("OnePenStyle");
    xml.SaveFile((staged + PathFileName(description)).c_str());
}

void StageRow(const ExtItem& row, const std::string& staging) {
    const std::string path = Slashed(row.Path.c_str());
    if (path.empty() || path.find("..") != std::string::npos || comms::IsAbsolutePath(path.c_str())) return;
    if (row.IsFile) {
        const std::string target = staging + path;
        comms::cIO::CreateFolders(target.substr(0, target.rfind('/') + 1).c_str());
        CopyFileResolved(path.c_str(), target.c_str(), false);
        return;
    }
    const std::string into = WithSlash(staging + path);
    comms::cIO::CreateFolders(into.c_str());
    ClassArray<_str> files;
    // The listing holds the installation's files and the user's copies.
    app::ListFiles(path.c_str(), row.Kind == kExtMaterials ? "*.xml" : "*.*", files);
    if (row.Kind == kExtMaterials) app::ListFiles(path.c_str(), "*.sml", files);
    for (int i = 0; i < files.Count(); ++i) {
        if (!files[i]) continue;
        const std::string file = files[i]->c_str();
        if (row.Kind == kExtMaterials) {
            comms::cStr full = comms::cIO::FullPath(file.c_str());
            comms::cStr user = full;
            if (comms::cIO::MapToWriteFolder(user) && paint::FileExistsAndReadable(user.c_str())) full = user;
            PackMaterial(full.c_str(), into, WithSlash(path));
        } else {
            CopyFileResolved(file.c_str(), (into + PathFileName(file)).c_str(), false);
        }
    }
    files.ResetMembers(&files);
}

}  // namespace

void ZipProgress(float fraction) {
    static int last = -1;
    const int step = int(fraction * 50);
    if (step == last) return;
    last = step;
    paint::ShowProgress(step, 50, nullptr);
}

void BuildExtensionRows(ClassArray<ExtItem>& rows) {
    for (const LibrarySection& section : kLibrarySections) {
        paint::ItemsFolder& library = paint::LibraryOfKind(section.kind);
        if (library.FolderList.Count() <= 1) continue;
        rows.Add(new ExtSection(section.key, section.kind));
        for (int i = 1; i < library.FolderList.Count(); ++i) {
            if (!library.FolderList[i]) continue;
            const std::string path = WithSlash(RelativeToProgram(library.FolderList[i]->c_str()));
            rows.Add(new ExtElement(LastComponent(path.c_str()).c_str(), path.c_str(), section.kind, false));
        }
    }
    AddFiles(rows, kExtVoxelTools, "[VoxelTools]", kToolsFolder, "*.txt", false);
    rows.Add(new ExtSection("[SHADERS]", kExtShaders));
    ClassArray<_str> shaders;
    app::ListSubfolders(kShadersFolder, shaders);
    for (int i = 0; i < shaders.Count(); ++i) {
        if (!shaders[i]) continue;
        const std::string path = WithSlash(RelativeToProgram(shaders[i]->c_str()));
        rows.Add(new ExtElement(LastComponent(path.c_str()).c_str(), path.c_str(), kExtShaders, false));
    }
    shaders.ResetMembers(&shaders);
    AddFiles(rows, kExtNavigation, "[NAVIGATION]", kNavigationFolder, "*.navigation", true);
    AddFiles(rows, kExtThemes, "[THEMES]", kThemesFolder, "*.Options.xml", true);
}

bool WriteExtensionPackage(ClassArray<ExtItem>& rows, const char* archive) {
    if (!archive || !*archive) return false;
    const std::string staging = WithSlash(Slashed(GetUserDataPath("Temp/TempExtension/").c_str()));
    if (staging.size() <= 1) return false;
    comms::cIO::RemoveFolder(staging.c_str(), true);
    comms::cIO::CreateFolders(staging.c_str());
    for (int i = 0; i < rows.Count(); ++i)
        if (rows[i] && rows[i]->Enabled && rows[i]->IsElement) StageRow(*rows[i], staging);
    return comms::WriteZipArchive(staging.c_str(), archive, false, &ZipProgress);
}

// A package is another user's file and is unpacked over the program folder
// without a question, so an entry may only land in the folders a package is
// made of: anything else (the option files, hot keys, dock layouts, the
// scripts) would be replaced silently by whoever made the package. A package
// built here holds nothing else, so no entry of one is ever turned down.
bool IsExtensionEntryAllowed(const char* name) {
    if (!comms::IsSafeZipEntryName(name)) return false;
    const std::string entry = Slashed(name);
    auto below = [&](const std::string& root) {
        return root.size() > 1 && entry.size() > root.size() &&
               comms::StrNICmp(entry.c_str(), root.c_str(), int(root.size())) == 0;
    };
    for (const LibrarySection& section : kLibrarySections)
        if (below(WithSlash(Slashed(paint::LibraryOfKind(section.kind).GetBasePath())))) return true;
    for (const char* root : {kToolsFolder, kShadersFolder, kNavigationFolder, kThemesFolder})
        if (below(root)) return true;
    return false;
}

bool BuildExtensionPackage() {
    ClassArray<ExtItem> rows;
    BuildExtensionRows(rows);
    const int answer = ShowModalDialog("SelectItemsToPutinArchive", " ", DialogButtonsOkCancel, 0, &rows);
    if (answer != 1) {
        rows.ResetMembers(&rows);
        return false;
    }
    static char folder[kFolderBufferSize] = "";
    SaveFileDialog dialog;
    dialog.SetFilter("Quillom extension", "*.qlmpack");
    dialog.SetDefaultExtension("qlmpack");
    bool written = false;
    if (RunFileDialogRemembered(dialog, folder) && dialog.GetFileName() && *dialog.GetFileName())
        written = WriteExtensionPackage(rows, dialog.GetFileName());
    rows.ResetMembers(&rows);
    return written;
}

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
    // What was unpacked stays; the libraries read it after the restart. The
    // entries left out are named beside the news.
    if (!TellPackageNotInstalled(chosen, UnpackExtensionPackage(chosen))) {
        const std::string refused = RefusedEntriesText();
        if (refused.empty()) ShowModalDialog("REBOOT_QLM", " ", DialogButtonsOk, 0);
        else ShowModalDialog((std::string(GetLocalizedText("REBOOT_QLM")) + "\n" + refused).c_str(), " ", DialogButtonsOk, 0);
    }
    voxel::ReloadCustomToolPresets();
    return true;
}

PackageUnpack UnpackPackage(const char* archive, const char* folder, const std::function<bool(const char*)>& accept,
                            void (*progress)(float)) {
    PackageUnpack u;
    u.unpacked = comms::ExtractZipArchiveSkipping(
        archive, folder,
        [&](const char* name) {
            if (accept && !accept(name)) return false;
            ++u.taken;
            return true;
        },
        progress);
    return u;
}

std::string RefusedEntriesText() {
    const std::vector<std::string>& refused = comms::ZipRefusedEntries();
    if (refused.empty()) return {};
    std::string text = GetLocalizedText("PACKAGE_ENTRIES_REFUSED");
    for (const std::string& line : refused) text += "\n- " + line;
    return text;
}

bool TellPackageNotInstalled(const char* archive, const PackageUnpack& unpack) {
    if (unpack.Installed()) return false;
    std::string why;
    if (!unpack.unpacked && !comms::ZipUnpackRefusal().empty())
        why = comms::ZipUnpackRefusal();
    else if (!unpack.unpacked)
        why = GetLocalizedText("PACKAGE_UNREADABLE");
    else
        why = GetLocalizedText("PACKAGE_NOTHING_TAKEN");
    const std::string name = archive ? archive : "";
    comms::LogError("The package \"%s\" was not installed: %s", name.c_str(), why.c_str());
    std::string text = std::string(GetLocalizedText("PACKAGE_NOT_INSTALLED")) + "\n" + name + "\n" + why;
    const std::string refused = RefusedEntriesText();
    if (!refused.empty()) text += "\n" + refused;
    ShowModalDialog(text.c_str(), " ", DialogButtonsOk, 0);
    return true;
}

PackageUnpack UnpackExtensionPackage(const char* path) {
    return UnpackPackage(path, comms::cIO::GetProgramFolder().c_str(), &IsExtensionEntryAllowed, &ZipProgress);
}

}  // namespace ui
