#pragma once
// The application side of the bridge's exchange folders: the applications
// that placed a folder with "run.txt" there, and the answer files an export
// leaves for them ("textures.txt", "last_saved_qx_file.txt", "export.txt").
// The files are written by other programs: any bytes, any size, CR LF or LF.
// Main thread only.

#include <string>
#include <vector>

namespace ui {

struct BridgeApplication {
    std::string Name;            // the application folder's own name
    std::string RunCommand;      // "run.txt"
    std::string RunParameters;   // "params.txt"
    std::string ExportFilePath;  // FolderPath + "export.txt"
    std::string FolderPath;      // ends in a separator
    std::string Extension = "obj";  // "extension.txt"
    std::string ProcessName;     // "process.txt", else the run command's file name without extension
    bool NeedFullTexturePath = false;  // "need_full_tex_path.txt" exists
};

// The applications in discovery order (the current version's exchange folder
// first); an index into it is what the export items carry.
std::vector<BridgeApplication>& BridgeApplications();
// Rebuilds BridgeApplications from the exchange folders; a name found in an
// earlier folder wins.
void RegisterBridgeApplications();

// The texture lines of the export in progress: four per written map
// (material, UV set, kind word, full path). Emptied at the start of every
// export and by the writers below.
std::vector<std::string>& BridgeExportedTextures();
void AddBridgeExportedTexture(const std::string& material, const std::string& uvSet, const std::string& kind,
                              const std::string& path);

// Writes "textures.txt" (each line ending in CR LF), "last_saved_qx_file.txt"
// (the last saved scene's path, only when a scene was saved) and "export.txt"
// (exactly the text) into every exchange folder, each through a temporary
// file renamed over it, then empties BridgeExportedTextures.
void WriteBridgeExportFiles(const std::string& exportText);
// The same with the export text written to `target` (an application's
// ExportFilePath) in place of the exchange folders' "export.txt".
void WriteBridgeExportFilesTo(const std::string& exportText, const std::string& target);

// Writes the bytes to a temporary file beside path (its folders made) and
// renames it over path; false, with the old file intact, on any failure.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

}  // namespace ui
