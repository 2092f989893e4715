#pragma once
// The user's item libraries (pens, strips, materials, masks and model
// stamps): each is a base folder under the program and write folders, split
// into sub-folders. Exactly one folder is loaded at a time: folder 0
// ("default") is the base folder itself, folders 1 onward its direct
// sub-folders in sorted order. Loading a folder turns its files into the
// library's items, extension by extension, so that a kind which keeps one
// item per base name keeps the file of the earliest extension.
//
// Main thread only.

#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace paint {

class ItemsFolder {
public:
    ItemsFolder();
    virtual ~ItemsFolder();
    ItemsFolder(const ItemsFolder&) = delete;
    ItemsFolder& operator=(const ItemsFolder&) = delete;

    ClassArray<_str> FolderList;  // "default", then the sub-folder paths
    int CurrentFolder = 0;

    // --- the kind's own operations ---
    // The base folder, relative, ending in a backslash.
    virtual const char* GetBasePath();
    // Item extension i (no dot), null after the last.
    virtual const char* GetExtension(int i);
    // Extension i of the sibling files that travel with an item, null after
    // the last.
    virtual const char* GetSidecarExtension(int i);
    virtual void ClearItems();
    virtual void AddItem(const char* file);
    // The file of item i, null when it has none.
    virtual const char* GetItemFile(int i);
    virtual void DeleteItem(int i);
    virtual void OnLoaded();
    // The number of items (for the commands that address items by index).
    virtual int ItemCount();

    // --- folder operations ---
    void ScanFolders();
    void Load(int folder);
    // The folder's path with a trailing backslash (folder 0: the base path).
    // GetFolderPath, CurrentFolderPath and GetFolderName share one text buffer
    // that the next call of any of them overwrites.
    const char* GetFolderPath(int folder);
    const char* CurrentFolderPath();
    // The last part of the folder's path ("default" for folder 0).
    const char* GetFolderName(int folder);
    // Loads the first folder whose entry equals path (also with a backslash
    // appended to the entry); "default" when none does.
    void SelectFolderByPath(const char* path);
    // Creates a direct sub-folder; its index (0 when it does not appear).
    // Names with "/", "\" or ".." are refused with nothing written.
    int AddFolder(const char* name);
    // Renames folder i (not folder 0); its new index, i on failure.
    int RenameFolder(int folder, const char* name);
    // After asking, removes folder i (never folder 0) with its files and
    // loads the folder then at the current index.
    void DeleteFolder(int folder);
    // Moves item i with its sibling files into the folder; an item whose
    // copies fail stays where it is, with all of its files.
    void MoveItem(int item, int folder);

private:
    int FindFolder(const char* path) const;
};

// The library of a kind: 0 pens, 1 strips, 2 materials, 3 masks, 4 model
// stamps, 5 spline models, 6 retopology models; any other value selects the
// masks.
ItemsFolder& LibraryOfKind(int kind);

// The start-up load of every library (nothing when pens are already listed):
// each scans its folders and loads "default"; then the colour shaders are
// made and "Presets.xml" is loaded.
void LoadItemLibraries();

// True when a folder name typed by the user names a direct sub-folder: not
// empty, no separators, no "..", none of the characters other systems
// reserve in file names (< > : " | ? * and control characters), and no
// trailing space or dot (both vanish when the library is copied elsewhere).
bool IsPlainFolderName(const char* name);

// The file opens for reading (its write-folder copy first).
bool FileExistsAndReadable(const char* path);
// The path without its extension (unchanged when the last dot lies in a
// folder part or there is none).
std::string PathWithoutExtension(const char* path);

}  // namespace paint
