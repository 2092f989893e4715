#pragma once
// Texture sets of the paint model and texture-space operations that are not
// members of PaintScene: the UV scale check of an imported mesh and the pen's
// texel density. The member operations (SetupUVIds, HasUVProblems,
// SmoothSubdividedUVs, SelectFirstTexturedMaterial) are declared with
// PaintScene.

#include <cstdint>

#include "comms/core/math.h"

namespace scene {

// Values of the enumerator "UV_SMOOTHING".
constexpr int kNoUVSmoothing = 0;
constexpr int kKeepUVClustersEdges = 1;
constexpr int kFullUVSmoothing = 2;
constexpr int kKeepUVCorners = 3;

// Vertex markers of one subdivision step.
constexpr uint8_t kOldVertex = 0;
constexpr uint8_t kEdgeVertex = 1;
constexpr uint8_t kFaceVertex = 2;

// World length of one texel under the pen (1.0 at start) and the level of
// detail bias handed to the pen shape when it samples its pattern (0.0 at
// start); written by UpdatePenTexelDensity.
extern float PenTexelSize;
extern float PenPatternLod;

// False, after showing "Probably_Wrong_UV_Set", when the texture coordinates
// of a polygon mesh look as if they were not in unit range: twice the
// texture-space area of the polygons per texture exceeds 10. The mesh is given
// by its texture coordinates and its polygon stream of three-int records (per
// polygon a header {n, material word, object} and n corner records {vertex,
// uv or -1, normal or -1}); corners whose uv index is outside the list count
// as having none, and a polygon running past the end of the stream ends it.
bool CheckMeshUVScale(const comms::cVec2* uvs, int uvCount, const int (*records)[3], int recordCount,
                      int textureNameCount, int materialCount);

// Measures PenTexelSize over the faces under the current dab of the scene
// being processed and derives PenPatternLod from the pen's pattern size.
void UpdatePenTexelDensity();
// The same over the given faces (indices outside the scene are skipped).
void UpdatePenTexelDensity(const int* faces, int count);

class PaintScene;
// ActiveMaterial = the first material with a non-empty name (0 when none);
// ActiveTextureSet = -2 (all sets).
void SelectFirstNamedSubObject(PaintScene& scene);
// Some face of the scene belongs to texture set i.
bool IsTextureSetInUse(const PaintScene& scene, int i);

}  // namespace scene
