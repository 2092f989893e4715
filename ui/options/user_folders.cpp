/*
 * Works out where the user's files live and opens, copies and tracks files there. UserDataRoot
 * finds the root once, and the undo and exchange folders are derived from it or from the documents
 * folder and cached until ForgetUserDataRoot. OpenFile and CopyFileResolved pass paths through
 * MapToWriteFolder, so writes go to the mapped place and reads try it first. A stream from
 * OpenFile is recorded in a shared list and has to be closed with CloseFile, which removes its
 * record.
 */
#include "ui/options/user_folders.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "ClassEngine/tempfiles.h"
#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/services.h"
#include "platform/win32/diskfile.h"

namespace ui {

QUIL_MEMBERS(OpFileList)
QUIL_MEMBERS_END

namespace {

struct UserFolders {
    std::mutex rootLock;  // the byte streams' writer threads ask for paths too
    bool rootBuilt = false;
    std::string root;
    std::string undo;
    std::string exchange[2];
};

// Allocated once and never deleted, so it stays usable for code that runs while the program exits.
UserFolders& F() {
    static auto* f = new UserFolders;
    return *f;
}

bool EndsInSeparator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

std::string WithSlashes(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string UserDataRoot() {
    UserFolders& f = F();
    std::lock_guard<std::mutex> hold(f.rootLock);
    if (f.rootBuilt) return f.root;
    // Set before the search, so an empty result is remembered too and the folder is not probed
    // again until ForgetUserDataRoot.
    f.rootBuilt = true;
    std::string root = app::GetUserDataFolder();
    if (!root.empty()) {
        if (root.size() > 1 && !EndsInSeparator(root)) root += '/';
    } else {
        const comms::cStr documents = comms::GetDocumentsFolder();
        root = documents.text ? documents.text : "";
        // An unwritable documents folder leaves the root empty. A writable "/home/u/Documents"
        // becomes "/home/u/Documents/QuillomV4/".
        if (root.empty() || !IsFolderWritable(root.c_str())) root.clear();
        if (root.size() > 1) {
            if (!EndsInSeparator(root)) root += '/';
            root += "QuillomV4/";
        }
    }
    f.root = WithSlashes(root.c_str());
    return f.root;
}

// The folders along a full path up to its last separator.
void CreateParentFolders(const comms::cStr& full) {
    const comms::cStr folder = full.GetFolder();
    if (folder.length) comms::cIO::CreateFolders(folder.text);
}

FILE* OpenDisk(const comms::cStr& path, const char* mode) {
    return std::fopen(win32::DiskPath(path.text).c_str(), mode);
}

bool CanOpen(const comms::cStr& path) {
    const win32::FileHandle h = win32::FileOpenRead(path.text);
    if (h == win32::kInvalidFile) return false;
    win32::FileClose(h);
    return true;
}

// The bytes of source written beside target under a temporary name and
// renamed over it once complete and flushed.
bool CopyDiskFile(const char* source, const char* target, bool failIfExists) {
    if (failIfExists && win32::Exists(target)) return false;
    const win32::FileHandle in = win32::FileOpenRead(source);
    if (in == win32::kInvalidFile) return false;
    std::string temp;
    // Beside the target means on the same file system, which the rename needs to replace the
    // target in one step.
    const int out = tempfiles::CreateBeside(win32::DiskPath(target), &temp);
    if (out < 0) {
        win32::FileClose(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const int64_t n = win32::FileRead(in, buffer, sizeof buffer);
        if (n <= 0) break;
        if (win32::FileWrite(out, buffer, n) != n) {
            ok = false;
            break;
        }
    }
    win32::FileClose(in);
    // The calls stand before "&& ok" so they run even after a failed write; the other way round,
    // the short circuit would leave the handle open.
    ok = win32::FileSync(out) && ok;
    ok = win32::FileClose(out) && ok;
    // The target is touched only by this rename; on failure the temporary file is removed and an
    // existing target keeps its contents.
    if (!ok || !win32::RenameFile(temp.c_str(), target)) {
        win32::DeleteFile(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string GetUserDataPath(const char* relative) {
    std::string path = UserDataRoot() + WithSlashes(relative);
    // Callers must expect an empty string here. The length checked is that of the root and the
    // relative part together.
    if (path.size() > size_t(kMaxUserPath)) {
        comms::LogError("User data path too long (%d characters): %.200s...", int(path.size()), path.c_str());
        return {};
    }
    if (!path.empty()) comms::cIO::CreateFolders(path.c_str());
    return path;
}

std::string MakeUserDataPath(const char* relative) { return GetUserDataPath(relative); }

std::string GetUndoFolder() {
    UserFolders& f = F();
    // An empty result is not kept as an answer: the next call tries again.
    if (f.undo.empty()) f.undo = GetUserDataPath("Undo");
    return f.undo;
}

void ForgetUserDataRoot() {
    UserFolders& f = F();
    // UserDataRoot takes this same non-recursive mutex, so calling it from here would deadlock.
    // The undo and exchange paths are cleared as well because they may contain the old root.
    std::lock_guard<std::mutex> hold(f.rootLock);
    f.rootBuilt = false;
    f.root.clear();
    f.undo.clear();
    for (std::string& e : f.exchange) e.clear();
}

std::optional<std::string> GetExchangePath(const char* name, int index) {
    if (index != 0 && index != 1) return std::nullopt;
    std::string& root = F().exchange[index];
    // A user data folder named by the user holds the one exchange folder:
    // nothing is read or written outside it.
    if (app::UserDataFolderIsNamed()) {
        // The second exchange folder lies under the documents folder, so it has no counterpart in
        // a named one.
        if (index == 1) return std::nullopt;
        if (root.empty()) root = UserDataRoot() + "Exchange/";
    } else if (root.empty()) {
        const comms::cStr documents = comms::GetDocumentsFolder();
        std::string folder = documents.text ? documents.text : "";
        if (!folder.empty()) {
            if (!EndsInSeparator(folder)) folder += '/';
            root = WithSlashes(folder.c_str()) + (index == 0 ? "QuillomV4" : "QuillomV3") + "/Exchange/";
        }
    }
    // For index 1, documents in "/home/u/Documents" and the name "a\b.obj" give
    // "/home/u/Documents/QuillomV3/Exchange/a/b.obj". Without a documents folder the root stays
    // empty and just the name is returned.
    return root + WithSlashes(name);
}

bool IsFolderWritable(const char* folder) {
    std::string path = folder ? folder : "";
    if (!path.empty() && !EndsInSeparator(path)) path += '/';
    // Creating a real file is the test. An empty folder name leaves a relative path, which tests
    // the current directory.
    path += "testfile.test";
    const comms::FileHandle h = comms::FileCreate(path.c_str());
    if (h == comms::kInvalidFileHandle) return false;
    comms::FileClose(h);
    comms::cIO::RemoveFile(path.c_str());
    return true;
}

ClassArray<OpFileList>& OpenFileList() {
    static auto* list = new ClassArray<OpFileList>();
    return *list;
}

FILE* OpenFile(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    // Held by the unique_ptr until an open succeeds, so a failed open frees the record and the
    // list holds opened streams only.
    auto entry = std::make_unique<OpFileList>();
    entry->Path = comms::cIO::FullPath(name);
    if (std::strchr(mode, 'w') || std::strchr(mode, 'a')) {
        comms::cIO::MapToWriteFolder(entry->Path);
        CreateParentFolders(entry->Path);
    }
    if (std::strchr(mode, 'r')) {
        // The mapping changes its argument, so it works on a copy; entry->Path must keep the plain
        // path for the attempt below when the mapped file does not open.
        comms::cStr copy = entry->Path;
        if (comms::cIO::MapToWriteFolder(copy))
            if (FILE* f = OpenDisk(copy, mode)) {
                entry->Path = copy;
                entry->File = f;
                OpenFileList().Add(entry.release());
                return f;
            }
    }
    FILE* f = OpenDisk(entry->Path, mode);
    if (!f) return nullptr;
    entry->File = f;
    OpenFileList().Add(entry.release());
    return f;
}

void CloseFile(FILE* stream) {
    if (!stream) return;
    std::fclose(stream);
    ClassArray<OpFileList>& list = OpenFileList();
    for (int i = 0; i < list.Count(); ++i) {
        // A stream that matches no record has still been closed above; it just has no path to
        // treat.
        if (!list[i] || list[i]->File != stream) continue;
        comms::cIO::ClearReadOnly(list[i]->Path.text);
        list.DeleteAt(i);
        return;
    }
}

bool CopyFileResolved(const char* source, const char* destination, bool failIfExists) {
    if (!source || !destination) return false;
    comms::cStr target = comms::cIO::FullPath(destination);
    comms::cIO::MapToWriteFolder(target);
    CreateParentFolders(target);
    comms::cStr from = comms::cIO::FullPath(source);
    comms::cStr mapped = from;
    // The mapped source is taken only if it opens; otherwise the copy reads from the plain path.
    if (comms::cIO::MapToWriteFolder(mapped) && CanOpen(mapped)) from = mapped;
    // Source and target can meet after mapping. That counts as success, even with failIfExists,
    // and nothing is copied.
    if (comms::StrCmp(from.text, target.text) == 0) return true;
    return CopyDiskFile(from.text, target.text, failIfExists);
}

bool CopyFileReplacing(const char* source, const char* target) {
    if (!source || !target) return false;
    // Both paths are used as given, without mapping or creating the target's folders.
    return CopyDiskFile(source, target, false);
}

bool ShellExecuteCommand(const char* verb, const char* target, const char* parameters) {
    // Logged before the checks, so refused requests appear too; null arguments are replaced
    // because %s needs a string.
    comms::LogMessage("Execute (%s) : %s\nParams:%s", verb ? verb : "", target ? target : "",
                      parameters ? parameters : "");
    if (!verb || !target) return false;
    // Verbs are matched case-sensitively, and "explore" ignores the parameters.
    if (std::strcmp(verb, "open") == 0) return comms::ShellOpen(target, parameters, false);
    if (std::strcmp(verb, "explore") == 0) return comms::ShellExplore(target);
    return false;
}

}  // namespace ui
