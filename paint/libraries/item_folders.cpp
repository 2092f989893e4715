/*
 * Keeps a list of folder paths for each library and turns the files of one folder into items
 * through virtual functions that a library kind overrides. ScanFolders rebuilds the list and Load
 * fills the items from an index into it. Adding, renaming and deleting change the disk first and
 * then scan again; adding and renaming look the folder up by path afterwards, because sorting can
 * shift the indices. An index taken before a scan may therefore name another folder after it. The
 * path and name queries write into one static buffer, so callers here copy a result before the
 * next query.
 */
#include "paint/libraries/item_folders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ClassEngine/asyncwrite.h"
#include "app/services/dialog_utils.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/services.h"
#include "comms/core/text_primitives.h"
#include "paint/libraries/model_stamps.h"
#include "paint/libraries/pen_library.h"
#include "paint/pens/pen_styles.h"
#include "platform/win32/diskfile.h"
#include "ui/commands/preset_commands.h"
#include "ui/options/presets.h"
#include "ui/options/user_folders.h"

namespace paint {

namespace {

// The shared text buffer of the folder path and name queries.
std::string& FolderText() {
    // Callers that need the text beyond the next query copy it into a std::string, as Load and
    // MoveItem do.
    static std::string text;
    return text;
}

// Sets the cached selections of the library panels to "none" so that they
// are rebuilt.
void ResetPanelSelections() {
    for (int kind = 0; kind < 5; ++kind) ui::ResetLibrarySelection(kind);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Removes every trailing separator, so "Pens\Oil\\" becomes "Pens\Oil". FolderList entries from 1
// onward are stored in this form, and GetFolderPath adds its single backslash on that basis.
std::string WithoutTrailingSeparator(std::string s) {
    while (!s.empty() && IsSeparator(s.back())) s.pop_back();
    return s;
}

// The disk path of a relative engine path: its write-folder copy when that
// exists, else the program folder's.
std::string ResolvedDiskPath(const char* path) {
    comms::cStr full = comms::cIO::FullPath(path);
    // MapToWriteFolder rewrites its argument in place, so the unmapped path is kept in full for
    // the fallback.
    comms::cStr mapped = full;
    if (comms::cIO::MapToWriteFolder(mapped) && win32::Exists(mapped.text)) return mapped.text;
    return full.text;
}

// Unlike ResolvedDiskPath this does not ask whether anything exists there, since it names a place
// about to be written.
std::string WriteDiskPath(const char* path) {
    comms::cStr full = comms::cIO::FullPath(path);
    comms::cIO::MapToWriteFolder(full);
    return full.text;
}

// Copies source to target and tells whether the target now holds all of the
// source's bytes.
bool CopyChecked(const std::string& source, const std::string& target) {
    if (!FileExistsAndReadable(source.c_str())) return false;
    if (!ui::CopyFileResolved(source.c_str(), target.c_str(), false)) return false;
    const comms::FileHandle a = comms::FileOpenRead(source.c_str());
    const comms::FileHandle b = comms::FileOpenRead(target.c_str());
    // The two failure values differ, so two files that both fail to open never compare as equal.
    // The comparison is of sizes, not contents; an empty source passes with 0 == 0.
    const int sa = a != comms::kInvalidFileHandle ? comms::FileSize(a) : -1;
    const int sb = b != comms::kInvalidFileHandle ? comms::FileSize(b) : -2;
    if (a != comms::kInvalidFileHandle) comms::FileClose(a);
    if (b != comms::kInvalidFileHandle) comms::FileClose(b);
    return sa >= 0 && sa == sb;
}


}  // namespace

bool IsPlainFolderName(const char* name) {
    if (!name || !*name) return false;
    // The cast keeps bytes from 128 up, as in accented letters, from turning negative where char
    // is signed and being refused as control characters. The loop stops before the terminator,
    // which strchr would otherwise find in any string.
    for (const char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 32 || std::strchr("/\\<>:\"|?*", *c)) return false;
    // The name has at least one character here, so the index cannot fall below 0.
    const char last = name[std::strlen(name) - 1];
    if (last == ' ' || last == '.') return false;
    return std::strstr(name, "..") == nullptr;
}

std::string PathWithoutExtension(const char* path) {
    std::string s = path ? path : "";
    const size_t dot = s.rfind('.');
    // A dot before the last separator belongs to a folder: "set.1/oak" stays whole, while
    // "set.1/oak.v2.png" becomes "set.1/oak.v2". A null path gives an empty string.
    const size_t sep = s.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return s;
    return s.substr(0, dot);
}

bool FileExistsAndReadable(const char* path) {
    if (!path || !*path) return false;
    const comms::FileHandle h = comms::FileOpenRead(path);
    if (h == comms::kInvalidFileHandle) return false;
    comms::FileClose(h);
    return true;
}

ItemsFolder::ItemsFolder() = default;
ItemsFolder::~ItemsFolder() = default;

// The defaults describe a library without content: a null base path ends ScanFolders after
// "default", a null extension ends the loop in Load at once, and a count of 0 makes
// DeleteLibraryItem reject every index.
const char* ItemsFolder::GetBasePath() { return nullptr; }
const char* ItemsFolder::GetExtension(int) { return nullptr; }
const char* ItemsFolder::GetSidecarExtension(int) { return nullptr; }
void ItemsFolder::ClearItems() {}
void ItemsFolder::AddItem(const char*) {}
const char* ItemsFolder::GetItemFile(int) { return nullptr; }
void ItemsFolder::DeleteItem(int) {}
void ItemsFolder::OnLoaded() {}
int ItemsFolder::ItemCount() { return 0; }

void ItemsFolder::ScanFolders() {
    // CurrentFolder is left alone here, so a caller that removes a folder has to bring it back
    // into range itself, as DeleteFolder does.
    FolderList.ResetMembers(&FolderList);
    FolderList.Add(new _str("default"));
    const char* base = GetBasePath();
    if (!base || !*base) return;
    comms::cList<comms::cStr> folders;
    comms::cIO::ListFolders(base, folders);
    std::vector<std::string> names;
    for (const comms::cStr& f : folders) names.push_back(WithoutTrailingSeparator(f.text));
    // Sorting uses the engine's path comparison rather than plain string order, and the stable
    // sort keeps the listed order of names that compare equal.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return comms::ComparePaths(a.c_str(), b.c_str()) < 0;
    });
    for (const std::string& n : names) FolderList.Add(new _str(n.c_str()));
}

void ItemsFolder::Load(int folder) {
    // The old items go before the new folder is read. The index is stored unchecked; for one
    // outside the list GetFolderPath falls back to the base folder.
    ClearItems();
    CurrentFolder = folder;
    const std::string path = CurrentFolderPath();
    comms::cList<comms::cStr> files;
    // The loop ends at the first null extension, so a kind must return its extensions without
    // gaps. Files are added in that order, which decides the winner between two files with the
    // same base name.
    for (int i = 0; const char* extension = GetExtension(i); ++i) {
        const std::string mask = std::string("*.") + extension;
        app::CollectFiles(path.c_str(), mask.c_str(), files);
    }
    for (const comms::cStr& f : files) AddItem(f.text);
    OnLoaded();
}

const char* ItemsFolder::GetFolderPath(int folder) {
    std::string& text = FolderText();
    // Folder 0 takes this branch because its entry is the word "default", not a path. Every other
    // entry is a path without a trailing separator.
    if (folder <= 0 || folder >= FolderList.Count() || !FolderList[folder]) {
        const char* base = GetBasePath();
        text = base ? base : "";
    } else {
        text = std::string(FolderList[folder]->c_str()) + "\\";
    }
    return text.c_str();
}

const char* ItemsFolder::CurrentFolderPath() { return GetFolderPath(CurrentFolder); }

const char* ItemsFolder::GetFolderName(int folder) {
    std::string& text = FolderText();
    // Here 0 is a valid index, unlike in GetFolderPath: "default" has no separator and is returned
    // whole, while "Pens\Oil" gives "Oil".
    if (folder < 0 || folder >= FolderList.Count() || !FolderList[folder]) {
        text.clear();
        return text.c_str();
    }
    const std::string entry = FolderList[folder]->c_str();
    const size_t sep = entry.find_last_of("/\\");
    text = sep == std::string::npos ? entry : entry.substr(sep + 1);
    return text.c_str();
}

int ItemsFolder::FindFolder(const char* path) const {
    // The comparison ignores case, so a folder is found even when the disk lists it with other
    // capitals than the user typed.
    for (int i = 0; i < FolderList.Count(); ++i)
        if (FolderList[i] && comms::StrICmp(FolderList[i]->c_str(), path) == 0) return i;
    return -1;
}

void ItemsFolder::SelectFolderByPath(const char* path) {
    int found = 0;
    if (path) {
        for (int i = 0; i < FolderList.Count(); ++i) {
            if (!FolderList[i]) continue;
            const std::string entry = FolderList[i]->c_str();
            if (entry == path || entry + "\\" == path) {
                found = i;
                break;
            }
        }
    }
    // The path is no longer needed at this point, so it may come from the shared buffer that Load
    // overwrites. Nothing is reloaded when the folder is already current.
    if (found != CurrentFolder) Load(found);
}

int ItemsFolder::AddFolder(const char* name) {
    if (!IsPlainFolderName(name)) {
        comms::LogMessage("ItemsFolder::AddFolder : refused name %s", name ? name : "");
        return 0;
    }
    const std::string path = std::string(GetBasePath() ? GetBasePath() : "") + name;
    // The trailing separator keeps a dotted name from being taken for a file.
    const bool made = comms::cIO::CreateFolders((path + "\\").c_str());
    comms::LogMessage("ItemsFolder::AddFolder : %s : %d", path.c_str(), made ? 1 : 0);
    // The new folder gets its index only from a fresh scan, where sorting may place it anywhere
    // after "default".
    ScanFolders();
    const int found = FindFolder(path.c_str());
    ResetPanelSelections();
    return found < 0 ? 0 : found;
}

int ItemsFolder::RenameFolder(int folder, const char* name) {
    // A negative index is answered with 0, one beyond the list with itself.
    if (folder <= 0 || folder >= FolderList.Count() || !FolderList[folder]) return folder <= 0 ? 0 : folder;
    if (!IsPlainFolderName(name)) {
        comms::LogMessage("ItemsFolder::RenameFolder : refused name %s", name ? name : "");
        return folder;
    }
    // Copied because ScanFolders below empties the list that owns the entry.
    const std::string source = FolderList[folder]->c_str();
    const std::string target = std::string(GetBasePath() ? GetBasePath() : "") + name;
    const std::string from = ResolvedDiskPath(source.c_str());
    const std::string to = WriteDiskPath(target.c_str());
    comms::cIO::CreateFolders(GetBasePath());
    // An existing target is never renamed over; the existence test runs first, so RenameFile is
    // not even tried then.
    if (win32::Exists(to.c_str()) || !win32::RenameFile(from.c_str(), to.c_str()))
    {
        comms::LogMessage("ItemsFolder::RenameFolder : cannot rename %s to %s", source.c_str(), target.c_str());
        ::FileWriteError().Set(2, target.c_str());
    }
    ScanFolders();
    const int found = FindFolder(target.c_str());
    return found < 0 ? folder : found;
}

void ItemsFolder::DeleteFolder(int folder) {
    // "default" is the base folder with every sub-folder in it.
    if (folder <= 0 || folder >= FolderList.Count() || !FolderList[folder]) return;
    if (!app::AskYesNo("ARE_YOU_SURE_DELETE_FOLDER", "DELETING_FOLDER")) return;
    // Copied for use after the question, since the entry is part of the list that the scan
    // rebuilds.
    const std::string entry = FolderList[folder]->c_str();
    comms::cList<comms::cStr> files;
    app::CollectFiles(entry.c_str(), "*.*", files);
    for (const comms::cStr& f : files) comms::cIO::RemoveFile(f.text);
    comms::cIO::RemoveFolder(entry.c_str(), true);
    ScanFolders();
    // The list holds at least "default", so the result is never below 0. With four entries and the
    // last one both current and deleted, the count drops to 3 and the index from 3 to 2.
    if (CurrentFolder >= FolderList.Count()) CurrentFolder = FolderList.Count() - 1;
    Load(CurrentFolder);
    ResetPanelSelections();
}

void ItemsFolder::MoveItem(int item, int folder) {
    const char* itemFile = GetItemFile(item);
    if (!itemFile || !*itemFile) return;
    if (folder < 0 || folder >= FolderList.Count()) return;
    const std::string source = itemFile;
    const std::string target = std::string(GetFolderPath(folder)) + app::PathFileName(source.c_str()).text;
    // Moving an item into its own folder must stop here, as the later removal of the source would
    // delete the only file.
    if (comms::ComparePaths(source.c_str(), target.c_str()) == 0) return;
    // Every file of the item is copied before any source is removed, so a
    // failed copy leaves the item whole where it was.
    std::vector<std::pair<std::string, std::string>> moves{{source, target}};
    const std::string sourceStem = PathWithoutExtension(source.c_str()), targetStem = PathWithoutExtension(target.c_str());
    for (int i = 0; const char* e = GetSidecarExtension(i); ++i) {
        const std::string from = sourceStem + "." + e;
        // The item's own file is already the first pair, and a sibling that does not exist must
        // not count as a failed copy that would cancel the move.
        if (from == source || !FileExistsAndReadable(from.c_str())) continue;
        moves.emplace_back(from, targetStem + "." + e);
    }
    for (const auto& m : moves) {
        if (CopyChecked(m.first, m.second)) continue;
        comms::LogMessage("ItemsFolder::MoveItem : cannot copy %s to %s", m.first.c_str(), m.second.c_str());
        for (const auto& done : moves) {
            // Comparing addresses stops the walk at the pair that failed, so the removal covers
            // the pairs copied before it.
            if (&done == &m) break;
            comms::cIO::RemoveFile(done.second.c_str());
        }
        return;
    }
    for (const auto& m : moves) comms::cIO::RemoveFile(m.first.c_str());
    // Runs last, while the index still refers to the moved item.
    DeleteItem(item);
}

ItemsFolder& LibraryOfKind(int kind) {
    switch (kind) {
        case 0: return PensLibrary();
        case 1: return StripsLibrary();
        case 2: return MaterialsLibrary();
        case 4: return ObjectStampLibrary();
        case 5: return SplineStampLibrary();
        case 6: return RetopoStampLibrary();
        default: return MasksLibrary();
    }
}

void LoadItemLibraries() {
    // The pen list stands for all libraries: once it has entries, a second call changes nothing.
    if (PenList.Count() > 0) return;
    ItemsFolder* first[] = {&PensLibrary(), &StripsLibrary(), &MasksLibrary(), &MaterialsLibrary()};
    for (ItemsFolder* f : first) {
        f->ScanFolders();
        f->Load(0);
    }
    ModelsFolder* models[] = {&ObjectStampLibrary(), &SplineStampLibrary(), &RetopoStampLibrary()};
    const char* bases[] = {"VoxStamps\\Objects\\", "VoxStamps\\Splines\\", "VoxStamps\\RtpModels\\"};
    for (int i = 0; i < 3; ++i) {
        // Libraries and base paths are paired by position, so both arrays must keep the same
        // order. The path is set before the scan and the load that depend on it.
        models[i]->BasePath.Set(bases[i]);
        models[i]->ScanFolders();
        models[i]->Load(0);
    }
    // The colour shaders are made with the program (ColorShaderList).
    ui::Presets().LoadPresets(ui::kPresetsFile, true);
}

}  // namespace paint
