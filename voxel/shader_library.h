#pragma once
// The library of custom surface shaders under "Shaders/Custom/": the shader
// switches every loaded surface shader is compiled with, the thumbnails of
// the shader panel and the commands of its entries.

namespace voxel {

// Sets SurfaceShaderFlags to shadows (bit 0) and the occlusion pass (bit 1);
// when that changes the value, every volume instance's shader is released
// and loaded again with the new defines.
void SetSurfaceShaderFlags(bool shadows, bool occlusionPass);

}  // namespace voxel
