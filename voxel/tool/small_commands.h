#pragma once
// Small commands of the voxel tool: the outline-points dialog and the
// texture chooser's pieces. The sketch help and "ClearAllCache" are
// declared with the tool (voxel/tool/voxel_tool.h, voxel/tool/tool_services.h).

#include <string>

namespace voxel {

// The folder of the volume cache files, resolved against the data folder.
constexpr const char* kCacheFolder = "Cache";

// The outline-points dialog of the pen panel ("RectDrawParams_HINT"): the
// outline's first points (at most 16) are edited and picked in the view; on
// "Ok" the outline takes the first max(3, point-count setting + 2) of them
// and "DrawOnPlane" is switched on.
void EditOutlinePoints();

// The folder of a custom shader named "Custom/<folder>/<file>" when the
// custom-shader list holds that folder; empty for any other name (absolute
// paths, "..", extra separators).
std::string CustomShaderFolderOf(const char* shaderName);
// The picture at source stored at target: a ".dds" file (any case) copied
// as it is, any other picture converted. False when it cannot be read or
// written.
bool StoreShaderTexture(const char* source, const std::string& target);

}  // namespace voxel
