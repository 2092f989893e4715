#pragma once
// The model export: the paint model with its maps into any writable mesh
// format (RunModelExport in model_import.h), and the helpers it shares with
// the map export commands.

#include <string>

namespace scene {
class PaintScene;
}

namespace io {

// A path's folder (with its last separator), bare name and extension (with
// its dot); "/" and "\\" both separate.
struct ExportPathParts {
    std::string folder, name, extension;
};
ExportPathParts SplitExportPath(const std::string& path);
// While a text starts with a block of three or more characters repeated
// right after it, the first copy is dropped: "Cube_Cube_color.tga" becomes
// "Cube_color.tga".
void CollapseRepeatedPrefix(std::string& text);
// A name for use inside a file name: "/", "\", ":" and control characters
// become "_"; anything else stays as it is.
std::string FileNamePartOf(const char* name);
// The total depth as a displacement map (the current layer set to none for
// the write and restored); the map's coefficient. encoding: 0 "GREYBASED",
// 1 "ZEROBASED", 2 "ZEROBASED_NORM", 3 "ZEROBASED_ABS".
float ExportDepthDisplacementMap(scene::PaintScene& scene, const char* path, bool restrict, int encoding);
// The tangent-space normal map, the mesh arrays rebuilt from the face corner
// table first.
bool ExportNormalMapFile(scene::PaintScene& scene, const char* path, bool restrict);
// The convention of the tangent-space normal maps written with the
// normal-map export option (0 "NM_3DMAX": green down, 1 "NM_MAYA": green
// up), in the words the model files say it: "DirectX, green down (-Y)" or
// "OpenGL, green up (+Y)".
const char* NormalMapConventionWords(int exportType);
// The export menu's entry: mode 2 (source positions) when withSources is
// set, else mode 0.
bool ExportObjectToFile(const char* path, bool withSources);

}  // namespace io
