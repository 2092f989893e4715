#pragma once
// Custom presets: XML files in "ToolsPresets/Custom/" (with a backup copy in
// "ToolsPresets/Backup/") that keep the parameters of a voxel tool extension
// under its name string, or the parameters of a tool of a given class. The
// voxel extensions come from the voxel extension registry; while it is empty
// only the tool presets load.
//
// Document: the root's children, by tag, any of
//   "VoxelExtension"        the extension's name string
//   "VoxelExtensionParams"  one child: the extension's members (XML saving)
//   "BasicTool"             a tool class name
//   "BasicToolParam"        one child: the members of a tool of that class

#include <string>

class XmlNode;

namespace voxel {
class VoxelExtension;
}

namespace paint {

class BasicTool;

constexpr const char* kCustomPresetFolder = "ToolsPresets/Custom/";
constexpr const char* kBackupPresetFolder = "ToolsPresets/Backup/";

// The file stem of an extension's presets: its name string, else its
// built-in name.
std::string ExtensionPresetName(voxel::VoxelExtension* extension);
// A preset name made safe as a file stem inside the preset folders: "/",
// "\\" and ":" become "_", and ".." becomes "__".
std::string SafePresetFileStem(const std::string& name);

// Writes the extension's preset to the custom file, then to the backup file
// of the same name. False when a file could not be written (the common file
// write error is then pending).
bool SaveExtensionPreset(voxel::VoxelExtension* extension);
// Writes the extension's parameters to its backup file only; false when the
// file could not be written.
bool SaveExtensionBackup(voxel::VoxelExtension* extension);
// SaveExtensionPreset on the voxel tool's current extension when its name
// string is not empty.
void SaveCurrentExtensionPreset();
// Restores the extension's members and name string from its backup file;
// false when the file is missing, broken or incomplete (nothing changes).
bool LoadExtensionBackup(voxel::VoxelExtension* extension);
// The tool a preset document describes: a new instance of the class its
// "BasicTool" names (one of the registered tools' classes) with the members
// of "BasicToolParam" read into it. Not registered; null when the document
// names no registered tool class.
BasicTool* MakeToolFromPreset(XmlNode& doc);
// Reads every "*.txt" file of the custom folder: tool presets become new
// registered tools, extension presets update or create extensions. Files
// that cannot be read or match nothing are skipped. Returns the number of
// presets taken.
int LoadCustomPresets();

}  // namespace paint
