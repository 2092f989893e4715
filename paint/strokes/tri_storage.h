#pragma once
// The surface under a screen point (or at a texture position) for the clone
// tool, which paints with surface taken from elsewhere on the model: two box
// trees over the paint model (world and texture space) find the nearest hit,
// the hit is cached per 1/2048 pixel until the camera moves, and the colour,
// specular, opacity and height there come from the right source: the texel
// grid of a per-pixel face, the micro-vertex patch of a face, or the vertex
// colours of a voxel cell mesh.
//
// Threads: Pick and SampleSurface may run on several threads at once (the
// clone tool's per-point passes): the cache is read and filled under a spin
// lock, the pick itself runs outside it. Update and ReleaseTrees run on the
// main thread outside those passes.

#include <cstdint>
#include <vector>

#include "ClassEngine/pool.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/extensions/box_tree.h"

namespace scene {
class MicroVertexGrid;
}
namespace voxel {
class VolumeObject;
struct CellMesh;
}  // namespace voxel

namespace paint {

// One pick: kind -1 nothing hit, 0 a voxel triangle, 1 a face painted per
// pixel whose render target has a texel grid, 2 a face with a patch.
struct SurfaceHit {
    int Kind = -1;
    voxel::VolumeObject* Object = nullptr;  // kind 0
    const voxel::CellMesh* Mesh = nullptr;  // kind 0
    int Triangle = 0;                       // first index of the triangle in Mesh
    float W1 = 0, W2 = 0;                   // weights of its second and third corner
    int Face = -1;                          // kinds 1 and 2
    scene::MicroVertexGrid* Grid = nullptr; // kind 1
    float S = 0, T = 0;                     // face coordinates (0..1 over a quad)
    float U = 0, V = 0;                     // texture coordinates (texels in texture mode)
};

class TriStorage {
public:
    TriStorage();
    ~TriStorage();
    TriStorage(const TriStorage&) = delete;
    TriStorage& operator=(const TriStorage&) = delete;

    UniHash<UniKey2, SurfaceHit> Cache{4093};
    comms::cMat4 CacheView = comms::cMat4::Zero;
    comms::cVec3 AxisScale{1, 1, 1};  // pick rays are multiplied by it
    BlockPool Nodes;
    voxel::BoxTreeNode* WorldTree = nullptr;
    voxel::BoxTreeNode* TextureTree = nullptr;
    int Key = 0;
    std::vector<comms::cVec3> Positions;  // every vertex x scene scale
    bool TextureFlag = false;             // read texels (the texture view)
    // Read what the view shows there (every visible layer composited), not
    // the current layer alone.
    bool ThroughAllLayers = false;

    void ReleaseTrees();
    // Vertex count; with volumes also 1024 per volume, 77831 per undo step
    // and 1234321 with the texture flag.
    int ChangeKey() const;
    // Every frame: a new view empties the cache; a new key rebuilds the trees.
    void Update();
    // The nearest hit under window point (x, y), or at texel (x, y) of the
    // faces' render targets in texture mode; cached.
    bool Pick(float x, float y, SurfaceHit& out, bool textureMode);
    // The surface there; (0, 0, 128, 128, 128, 0, 0) where nothing is hit.
    void SampleSurface(float x, float y, CapturedTexel& out, bool textureMode);
    // The surface at a hit (what SampleSurface reads after its pick).
    void SampleHit(const SurfaceHit& hit, CapturedTexel& out) const;

    // The cache key of a point: 1/2048 pixel, texture picks apart.
    static UniKey2 CacheKey(float x, float y, bool textureMode);
    // Face coordinates of a hit on the fan triangle (c0, c(k-1), ck).
    static void FaceCoordinates(int k, float w1, float w2, float* s, float* t);

private:
    void Build();
};

// The clone tool's store (one for the whole run).
TriStorage& CloneSurfaceStore();

}  // namespace paint
