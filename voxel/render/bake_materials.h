#pragma once
// The CPU description of a volume's look for the texture bakers: before a
// bake every shown volume gets a flat bake colour with opacity, a specular
// power and a bake material (voxel/core/shading_record.h) read from its
// surface shader's variables, and a surface-mode volume a voxel proxy to
// sample. The bake clean-up (ReleaseVolumeTempData) releases them.

#include <cstdint>
#include <string>

namespace voxel {

class VolumeObject;

// Every volume shown in the layer tree, once per shown instance.
void PrepareVolumesForBaking();
// The bake colour, specular power, bake material and (surface mode) proxy
// of one volume.
void PrepareVolumeForBaking(VolumeObject& volume);
// Builds the volume's bake material from its shader variables, or updates
// the one an earlier call left; none when no variable names a material.
void BuildBakeMaterial(VolumeObject& volume);
// The mean colour of the picture inside a centred disc (radius the half
// width / 1.3), packed with alpha 255; 0xFFFFFFFF when the picture cannot be
// read or the disc holds no pixel.
uint32_t AverageImageColour(const char* path);
// The file of the volume's shader picture k: "Shaders/" + the shader name
// with each "mcubes" replaced by "CustomSampler<k>.dds".
std::string ShaderPicturePath(const char* shaderName, int k);

// The bake proxy's triangle budget: the volume's triangles kept within
// 30,000 .. 500,000.
int32_t BakeProxyTriangleCount(int64_t triangles);

}  // namespace voxel
