#pragma once
// The voxel room's line of the status bar, the preview box of a custom
// surface shader's hint, and the commands that registered menu extensions
// add to the voxel menus.

#include <cstddef>
#include <string>

#include "ClassEngine/containers.h"

namespace ui {
class TextMenu;
}

namespace voxel {

class VoxTreeBranch;

// Appends to the zero-terminated text in buffer (capacity bytes in all,
// never overrun) the scale of the current volume with its uniformity and the
// triangle counts of the scene and of the current volume; nothing without a
// current volume.
void StatisticsLine(char* buffer, int capacity);
// A triangle count in groups of three digits: "999", "1 005", "1 234 567".
std::string GroupedCount(int count);

// The hint box of a text "@@@SHD" + the path of a custom shader's preview
// picture: its size (260 wide), and the box drawn at (x, y). False for any
// other text, which the hint display then measures and draws itself.
bool MeasureCustomHint(const char* text, int* width, int* height);
bool DrawCustomHint(const char* text, float x, float y);

// A provider of commands for the voxel menus.
class MainMenuExtension : public BaseClass {
public:
    const char* GetClassName() const override { return "MainMenuExtension"; }
    virtual int GetCommandCount() { return 0; }
    virtual const char* GetCommandName(int) { return "???"; }
    virtual const char* GetCommandHint(int) { return "???"; }
    // The submenu's caption key; null: the items go straight into the menu.
    virtual const char* GetGroupName() { return nullptr; }
    virtual const char* GetSectionName() { return "Voxels"; }
    virtual bool InLayerMenu(int) { return false; }
    virtual bool InMainMenu(int) { return false; }
    virtual void RunCommand(int) {}
};

// The registered extensions; empty unless one is added.
ClassArray<MainMenuExtension>& MenuExtensions();

// Adds the commands of the extensions of that section to the menu: those
// offered in the main menu without a branch, in the layer menu with one.
// includeGroups (when given) names the only groups taken, excludeGroups
// (when given) groups left out; withSeparator puts a line before the items
// that go straight into the menu.
void AddMenuExtensions(ui::TextMenu* menu, const char* section, VoxTreeBranch* branch, const char* includeGroups,
                       const char* excludeGroups, bool withSeparator);

}  // namespace voxel
