#pragma once
// The library of custom surface shaders under "Shaders/Custom/": the shader
// switches every loaded surface shader is compiled with, the thumbnails of
// the shader panel and the commands of its entries.

#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "voxel/render/shader_params.h"

namespace comms {
class StaticMesh;
}
namespace ui {
class BaseWidget;
}

namespace voxel {

// Sets SurfaceShaderFlags to shadows (bit 0) and the occlusion pass (bit 1);
// when that changes the value, every volume instance's shader is released
// and loaded again with the new defines.
void SetSurfaceShaderFlags(bool shadows, bool occlusionPass);

// The custom shaders shown in the shader panel; owns its entries.
extern ClassArray<ShaderPreviewStrct> ShaderList;
// Bumped whenever a shader folder is written.
extern int ShaderListChanges;
// The shader panel while it is shown (its builder sets it); the list
// commands send it the refresh event 0x12340003.
extern ui::BaseWidget* ShaderPanel;

// A preview entry for every folder of "Shaders/Custom/" (no rendering where
// the thumbnails are newer than the source).
void ScanCustomShaders();
// Empties ShaderList and scans again.
void RebuildShaderList();
// The list entry of the shader (name as "Custom/F/mcubes"): an existing one
// unless force is set; else one from thumbnails no older than the source,
// or one rendered now into "Shaders/%s_256.tga" and "Shaders/%s_64.tga".
// Null when the preview cannot be rendered (no "ToolsPresets/PreviewObject.obj",
// no render targets, or the shader does not compile).
ShaderPreviewStrct* MakeShaderPreview(const char* name, bool force);

// The record of the "SelectShaderParam" dialog: the new shader's folder name
// and the base shader over the list "SHADERSLIST" (shown, not read).
class NewShaderParam : public BaseClass {
    QUIL_REFLECTED(NewShaderParam)
public:
    _str NewShaderName;
    int BaseShader = 0;
};
NewShaderParam& NewShaderSettings();

// Makes the custom shader of folder F the base shader "mcubes".
void SetShaderAsDefault(const char* folder);
// Asks for a new folder name and copies folder F's shader into it; a name
// that is not one plain folder name ("", ".", "..", or one holding "/", "\"
// or ":") is asked for again.
void DuplicateShader(const char* folder);
// Copies the files of custom shader folder F into the folder fresh (both
// plain folder names); the new folder's path "Shaders/Custom/<fresh>/".
std::string CopyCustomShader(const char* folder, const char* fresh);
// Where the program writes a file of that name: the user data folder's copy
// when there is one, else the program folder's (absolute, "/" separators).
std::string ShaderWritePath(const std::string& path);
// Whether a new shader's folder name is one plain folder name.
bool IsPlainFolderName(const std::string& name);

// The commands of the shader panel's entries; nothing for an index outside
// ShaderList.
void ApplyShaderToCurrentVolume(int i);
void ApplyShaderToVisible(int i);
void ApplyShaderToSubtree(int i);
void ConstructNewShaderCommand(int i);
void SelectDefaultShaderCommand(int i);
void EditPermanentShaderSettingsCommand(int i);
void RefreshShaderPreviews(int i);  // -1: every entry
void DeleteShaderCommand(int i);

// Deletes the textures and depth buffers of the depth pre-pass, the shadow
// map and the incremental target; each is made again when next needed.
void ReleaseSurfaceTextures();

// Sets the flat colour of a preview shader's "Color" (packed 0xAARRGGBB; each
// component over 260100, alpha 1) and its scene constants.
void SetPreviewColour(int shader, uint32_t colour);
// The mesh of the spline-profile import and its vertical step (set by that
// import; null when none).
extern comms::StaticMesh* ProfilePreviewMesh;
extern float ProfilePreviewStep;
// Draws nine copies of the profile preview, 50 times enlarged, stacked along
// y by 50 times the step.
void DrawProfileCopies();

}  // namespace voxel
