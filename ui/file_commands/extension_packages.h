#pragma once
// Extension packages: a ZIP archive ".qlmpack" of pieces of the user's
// libraries (pen, strip, material and mask folders, model stamps and curve
// patterns, custom voxel tools, custom shaders, navigation and theme
// presets), each file stored under its path relative to the program folder.
// The choice of what goes in is a list of section headers and element rows
// shown in a modal dialog. Main thread only.

#include <functional>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/str.h"

namespace ui {

// Section numbers of the rows (6 is not used).
enum ExtKind {
    kExtBrushes = 0,
    kExtStrips = 1,
    kExtMaterials = 2,
    kExtMasks = 3,
    kExtVoxelModels = 4,
    kExtCurvePatterns = 5,
    kExtVoxelTools = 7,
    kExtShaders = 8,
    kExtNavigation = 9,
    kExtThemes = 10,
};

// One row of the choice: a section header or an element (a folder or one
// file, its path relative to the program folder).
class ExtItem : public BaseClass {
    QUIL_REFLECTED(ExtItem)
    int Kind = 0;
    comms::cStr Path;
    bool Enabled = false;
    bool IsElement = false;
    bool IsFile = false;
    _str Name;
};

// A section header: its localised key as the name, shown read-only beside
// the buttons "Select" and "Deselect" that tick or clear the elements of its
// kind in the list that owns it.
class ExtSection : public ExtItem {
    QUIL_REFLECTED(ExtSection)
    ExtSection() = default;
    ExtSection(const char* key, int kind);
    void Select();
    void Deselect();

private:
    void Tick(bool on);
};

// An element row: a check box bound to Enabled beside its read-only name.
class ExtElement : public ExtItem {
    QUIL_REFLECTED(ExtElement)
    ExtElement() = default;
    ExtElement(const char* name, const char* path, int kind, bool isFile);
};

// The rows of the choice, all unticked: a section of the libraries 0-5 only
// when its library has a sub-folder; "[VoxelTools]", "[SHADERS]",
// "[NAVIGATION]" and "[THEMES]" always.
void BuildExtensionRows(ClassArray<ExtItem>& rows);
// Stages the ticked rows in "Temp/TempExtension/" of the user data folder
// and packs them into the archive. False when nothing was packed.
bool WriteExtensionPackage(ClassArray<ExtItem>& rows, const char* archive);
// True for an entry name that an extension package may install: below one
// of the library folders, "ToolsPresets/Custom/", "Shaders/Custom/",
// "NavigationPresets/" or "OptionsPresets/" (any separator, any letter case).
bool IsExtensionEntryAllowed(const char* name);

// What unpacking a package from another user came to: whether the unpack
// went through, and how many of its entries were taken (the others skipped).
struct PackageUnpack {
    bool unpacked = false;
    int taken = 0;
    bool Installed() const { return unpacked && taken > 0; }
};
// Unpacks `archive` below `folder`, skipping unsafe names and those that
// `accept` (may be empty) turns down.
PackageUnpack UnpackPackage(const char* archive, const char* folder, const std::function<bool(const char*)>& accept,
                            void (*progress)(float));
// When the package was not installed (it did not open, was refused for its
// size, an entry could not be read or written, or every entry was skipped),
// a box names the package and why, and the log says it too; true then.
bool TellPackageNotInstalled(const char* archive, const PackageUnpack& unpack);
// The entries the last unpack left out, one a line under a heading, each
// with why; empty when none was.
std::string RefusedEntriesText();
// Unpacks an extension package over the program folder (the writes re-rooted
// into the user's write folder where one is set). Entries that would land
// outside the folder or outside the library folders are skipped with a log
// line; not installed for a package that does not open, is refused for its
// size, has an entry that cannot be read or written (entries written before
// it stay), or whose every entry was skipped.
PackageUnpack UnpackExtensionPackage(const char* path);

// The progress box in 50 steps, drawn only when the step changes.
void ZipProgress(float fraction);

}  // namespace ui
