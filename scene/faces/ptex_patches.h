#pragma once
// The run parameters of a Ptex patch build (PaintScene::BuildPtexQuadPatch)
// and the picture untextured materials are sampled from.

#include "comms/core/image.h"

namespace scene {

// Set by the caller before a build run and kept until it ends; every face of
// the run shares them.
struct PtexBuildRun {
    int materialFilter = -1;  // a material index; -1: every material, sizes as set
    float texelSize = 1.0f / 512.0f;  // UV units per texel
    bool curved = false;      // micro-vertices on the bicubic patch of the corner normals
    // The loaded texture picture of a material (8-bit, pixels as the picture
    // loader gives them, rows from the top of the picture), null when it has
    // none; null: no material is textured.
    const comms::cImage* (*materialTexture)(int material) = nullptr;
};
extern PtexBuildRun PtexRun;

// "textures\grey.dds" as the import loads it; untextured faces sample it
// (mid-grey while it is empty).
extern comms::cImage DefaultSamplingImage;

}  // namespace scene
