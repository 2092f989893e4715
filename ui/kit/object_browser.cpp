/*
 * Keeps a tree of folders and readable model files in step with the disk. SetRootFolder fills in
 * the root and Rescan reuses it; both go through Refresh, which lists each folder, matches the
 * entries to existing nodes by full path and deletes the nodes no longer found. Matched nodes
 * survive a rescan together with their state, such as isOpen.
 */
#include "ui/kit/object_browser.h"

#include <algorithm>
#include <cstring>

#include "app/services/file_listing.h"
#include "io/exchange/mesh_codec_lists.h"
#include "comms/io/meshio.h"
#include "comms/core/cio.h"
#include "comms/core/text_primitives.h"

namespace app {

using comms::cIO;
using comms::cList;
using comms::cStr;

QUIL_MEMBERS(FolderRoot)
QUIL_STR_MEMBER(Name);
// The mask 3 of an open folder contains this 2; the mask 1 of a closed one does not.
AddObjectMember(SubItems, "SubItems", 2);
QUIL_MEMBERS_END

int FolderRoot::GetMemberMask() { return isOpen ? 3 : 1; }

QUIL_MEMBERS(ObjBrowser)
QUIL_OBJECT_MEMBER(Root);
QUIL_MEMBERS_END

namespace {

// Folder links may loop; no real tree is this deep.
constexpr int kMaxTreeDepth = 64;

void SortPaths(cList<cStr>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const cStr& a, const cStr& b) { return comms::ComparePaths(a.text, b.text) < 0; });
}

cStr LastComponent(const char* path) {
    // Trailing separators go first, since nothing follows the last one: "models/" must give
    // "models", not an empty name.
    cStr p(path);
    while (p.length > 0 && (p.text[p.length - 1] == '\\' || p.text[p.length - 1] == '/')) p.Truncate(p.length - 1);
    return PathFileName(p.text);
}

// True when a codec that can read claims the file: its name ends, without
// case, with the codec's extension (no dot needed before it).
bool IsReadableModel(const cStr& file) {
    const int n = GetMeshCodecCount();
    for (int i = 0; i < n; ++i) {
        if (!MeshCodecCanRead(i)) continue;
        const char* ext = comms::cMeshIO::GetCodecName(i);
        // An empty extension is skipped because every file name would end with it.
        if (ext && *ext && file.EndsWith(ext, true)) return true;
    }
    return false;
}

}  // namespace

// Compares paths exactly, case included. A new child comes back without a path, so the caller must
// set fullPath before the next lookup can find it. New children go to the end of SubItems, behind
// those kept from an earlier scan.
FolderRoot* FolderRoot::FindOrAddChild(const char* path) {
    for (FolderRoot* child : SubItems)
        if (std::strcmp(child->fullPath.c_str(), path) == 0) return child;
    FolderRoot* child = new FolderRoot();
    SubItems.Add(child);
    return child;
}

void FolderRoot::Refresh() { RefreshBelow(kMaxTreeDepth); }

void FolderRoot::RefreshBelow(int levels) {
    cList<cStr> folders;
    // At level 0 no subfolders are listed, which ends a loop of links; files are still read.
    if (levels > 0) cIO::ListFolders(fullPath.c_str(), folders);
    SortPaths(folders);
    for (FolderRoot* child : SubItems) child->seen = 0;

    for (const cStr& f : folders) {
        FolderRoot* child = FindOrAddChild(f.text);
        child->depth = depth + 1;
        child->owner = owner;
        child->isFolder = 1;
        // The path, depth and owner must be set before the recursion, which lists this path and
        // hands the other two down.
        child->fullPath.Set(f.text);
        child->Name.Set(LastComponent(f.text).text);
        child->seen = 1;
        child->RefreshBelow(levels - 1);
    }

    cList<cStr> files;
    cIO::ListFiles(fullPath.c_str(), files, true);
    SortPaths(files);
    for (const cStr& f : files) {
        if (!IsReadableModel(f)) continue;
        FolderRoot* child = FindOrAddChild(f.text);
        child->depth = depth + 1;
        child->seen = 1;
        child->owner = owner;
        child->isFolder = 0;
        child->fullPath.Set(f.text);
        child->Name.Set(LastComponent(f.text).text);
    }

    int kept = 0;
    // Closes the gaps in place, keeping the order: with B gone, A B C becomes A C and kept is 2.
    // Pointers to a deleted child held elsewhere become invalid.
    for (int i = 0; i < SubItems.NValues; ++i) {
        FolderRoot* child = SubItems.Values[i];
        if (child->seen)
            SubItems.Values[kept++] = child;
        else
            delete child;
    }
    SubItems.NValues = kept;
}

void ObjBrowser::SetRootFolder(const char* path) {
    Root.isFolder = 1;
    Root.owner = this;
    Root.fullPath.Set(cIO::FullPath(path).text);
    // The name comes from the path as given, not from the resolved one above.
    Root.Name.Set(LastComponent(path).text);
    Root.isRoot = 1;
    Root.Refresh();
}

void ObjBrowser::Rescan() {
    Root.owner = this;
    Root.Refresh();
}

}  // namespace app
