#pragma once
// The object browser's tree: a folder and everything below it that a mesh
// codec can read (subfolders, and files whose name ends with a reading
// codec's extension), rebuilt from the disk on demand.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace app {

class ObjBrowser;

class FolderRoot : public BaseClass {
    QUIL_REFLECTED(FolderRoot)
    FolderRoot() = default;
    FolderRoot(const FolderRoot&) = delete;
    FolderRoot& operator=(const FolderRoot&) = delete;

    _str Name;       // the last component of the path
    _str fullPath;   // not reflected
    int depth = 0;   // 0 for the root
    uint8_t isFolder = 0;
    uint8_t isRoot = 0;
    uint8_t spare = 0;
    uint8_t seen = 0;  // used during a rescan
    bool isOpen = false;  // the children are shown
    ObjBrowser* owner = nullptr;
    // The children in display order.
    ClassArray<FolderRoot> SubItems;

    // Name always; SubItems only while the folder is open.
    int GetMemberMask() override;

    // Rebuilds this node and, depth first, its subfolders: children found
    // again keep their place, new ones are appended, vanished ones deleted.
    void Refresh();

private:
    FolderRoot* FindOrAddChild(const char* path);
    void RefreshBelow(int levels);
};

class ObjBrowser : public BaseClass {
    QUIL_REFLECTED(ObjBrowser)
    _str selectedPath;
    int selectionChanged = 0;
    FolderRoot Root;

    // Points the browser at a folder and rebuilds the tree.
    void SetRootFolder(const char* path);
    // Rebuilds the tree for the same root.
    void Rescan();
};

}  // namespace app
