/*
 * Lists files and folders in a fixed order, edits paths held in reflected strings and tests once
 * whether the program can create a file. The Collect functions do the listing, sorting and
 * filtering on plain strings; the List functions call them and wrap the resulting names for
 * reflected arrays. The write test depends on a flag that stays cleared after the first run until
 * it is reset.
 */
#include "app/services/file_listing.h"

#include <algorithm>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "ui/kit/modal_dialog.h"
#include "comms/core/cio.h"
#include "comms/core/services.h"
#include "platform/win32/diskfile.h"

namespace app {

using comms::cList;
using comms::cStr;

namespace {

// No real tree is this deep.
constexpr int kMaxListingDepth = 64;

// Being stable, the sort keeps names that differ only in case in the order they were listed.
void SortNoCase(cList<cStr>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const cStr& a, const cStr& b) { return comms::StrICmp(a.text, b.text) < 0; });
}

void CollectRecursive(const char* folder, const char* mask, cList<cStr>& out, int depth) {
    CollectFiles(folder, mask, out);
    // The start folder has depth 0, so folders at depth 64 still list their files but are not
    // descended into.
    if (depth >= kMaxListingDepth) return;
    cList<cStr> folders;
    CollectSubfolders(folder, folders);
    for (const cStr& f : folders) {
        // As in the engine's own recursive listing, a linked folder is listed
        // but not descended into.
        if (win32::IsSymbolicLink(comms::cIO::FullPath(f.text).text)) continue;
        CollectRecursive(f.text, mask, out, depth + 1);
    }
}

bool gWriteCheckPending = true;

}  // namespace

void CollectFiles(const char* folder, const char* mask, cList<cStr>& out) {
    // Sorting happens in a local list, so entries already in out keep their place and only the new
    // ones are ordered.
    cList<cStr> names;
    comms::cIO::ListFiles(folder, names, true);
    SortNoCase(names);
    const bool all = mask && std::strcmp(mask, "*.*") == 0;
    // Only the first mask character is dropped and the rest is compared literally with the end of
    // the name, so a wildcard further on has no special meaning.
    const char* suffix = mask && *mask ? mask + 1 : "";
    for (const cStr& n : names)
        if (all || n.EndsWith(suffix, true)) out.Add(n);
}

void CollectSubfolders(const char* folder, cList<cStr>& out) {
    cList<cStr> names;
    comms::cIO::ListFolders(folder, names);
    SortNoCase(names);
    out.AddArray(names.items, names.count);
}

void CollectFilesRecursive(const char* folder, const char* mask, cList<cStr>& out) {
    CollectRecursive(folder, mask, out, 0);
}

namespace {

void AddStrs(const cList<cStr>& names, ClassArray<_str>& list) {
    for (const cStr& n : names) list.Add(new _str(n.text));
}

}  // namespace

void ListFiles(const char* folder, const char* mask, ClassArray<_str>& list) {
    cList<cStr> names;
    CollectFiles(folder, mask, names);
    AddStrs(names, list);
}

void ListSubfolders(const char* folder, ClassArray<_str>& list) {
    cList<cStr> names;
    CollectSubfolders(folder, names);
    AddStrs(names, list);
}

void ListFilesRecursive(const char* folder, const char* mask, ClassArray<_str>& list) {
    cList<cStr> names;
    CollectFilesRecursive(folder, mask, names);
    AddStrs(names, list);
}

void RemovePathExtension(_str& s) {
    cStr t(s.c_str());
    t.RemoveExtension();
    s.Set(t.text);
}

// Both slash kinds separate folders, and a drive prefix is skipped even without a slash:
// "C:readme.txt" gives "readme.txt". A path ending in a slash gives an empty name.
cStr PathFileName(const char* path) {
    if (!path) return cStr();
    const char* start = path;
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':') start += 2;
    for (const char* p = start; *p; ++p)
        if (*p == '/' || *p == '\\') start = p + 1;
    return cStr(start);
}

void StripPathToFileName(_str& s) {
    cStr name = PathFileName(s.c_str());
    s.Set(name.text);
}

// Compares the class name, so an object reporting another name is refused, as is null.
bool IsStrMember(const BaseClass* o) { return o && std::strcmp(o->GetClassName(), _str::kClassName) == 0; }

void CheckWritePermission() {
    if (!gWriteCheckPending) return;
    // Cleared before the test, so a failure is also reported only once.
    gWriteCheckPending = false;
    // A data folder refused at start-up was put aside for this run; the
    // check below then passes in the folder that stands in for it.
    const bool refused = *UnwritableUserDataFolder() != 0;
    // With a refused data folder no file is created, and the invalid handle leads straight to the
    // message.
    const comms::FileHandle h = refused ? comms::kInvalidFileHandle : comms::FileCreate("testwrite.dat");
    if (h == comms::kInvalidFileHandle) {
        hooks::Log("The program folder cannot be written (testwrite.dat)");
        if (ui::DialogButtonsOk.empty()) ui::InitDialogButtonSets();
        ui::ShowModalDialog("WRITE_PERMISSIONS_PROBLEMS_WIN", " ", ui::DialogButtonsOk, 0, nullptr, nullptr, nullptr,
                            nullptr, 0, 525);
        return;
    }
    // Closed before removal, since Windows does not normally delete a file that is still open.
    comms::FileClose(h);
    comms::cIO::RemoveFile("testwrite.dat");
}

void ResetWritePermissionCheck() { gWriteCheckPending = true; }

}  // namespace app
