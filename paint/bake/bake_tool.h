#pragma once
// The texture bake: BakeTextureTool rasterises every face of a low-polygon
// mesh into texture space, and for every covered texel BakeRastr looks along
// the texel's normal for the detailed surface of the scene (the voxel
// volumes, else the visible faces of the paint model) and writes colour,
// specular, both normal maps and displacement into the bake's maps, which are
// then padded and saved (bake_outputs.h). A run is modal; worker threads
// rasterise between the start of a texture set and the end of its progress
// loop.

#include <atomic>
#include <cstdint>
#include <vector>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"
#include "paint/bake/bake_outputs.h"
#include "paint/bake/bake_params.h"
#include "scene/mesh/raster_op.h"

namespace comms {
class PolyMesh;
}
namespace scene {
class AuxMeshCache;
class MicroVertexGrid;
class PaintScene;
}
namespace voxel {
class VolumeObject;
struct VolumeInstance;
}

namespace paint {

class PatternImage;
class BakeTextureTool;

// A bicubic patch over four corners with their normals, in the corner order
// (0, 0), (1, 0), (0, 1), (1, 1): the reference surface of a smoothed quad.
struct BakeSmoothPatch {
    comms::cVec3 C[4][4];  // control points, row index with v
    void Setup(const comms::cVec3 p[4], const comms::cVec3 n[4]);
    comms::cVec3 Evaluate(float u, float v) const;
};

// The per-texel operation of the bake. Every worker has its own copy.
class BakeRastr final : public scene::RasterOp {
public:
    BakeRastr() = default;
    BakeRastr(const BakeRastr& other);
    BakeRastr& operator=(const BakeRastr&) = delete;

    int width = 0, height = 0;
    float inDepth = 12.0f, outDepth = 12.0f;
    uint32_t* colourMap = nullptr;
    uint32_t* specularMap = nullptr;
    uint32_t* tangentNormalMap = nullptr;
    uint32_t* worldNormalMap = nullptr;
    float* vectorDisplacementMap = nullptr;  // never made
    float* displacementMap = nullptr;
    comms::cVec3 P[3], T[3], B[3], N[3];
    const scene::AuxMeshCache* faceFinder = nullptr;
    const BakeSmoothPatch* smoothPatch = nullptr;
    int secondHalf = 0;
    int objectIndex = 0;
    bool filterByObject = false;
    // The detailed surface and the bake whose texture table it reads.
    const scene::PaintScene* source = nullptr;
    const BakeTextureTool* tool = nullptr;
    bool preferOuter = false;
    int normalMapType = 0;  // 0 "NM_3DMAX", 1 "NM_MAYA"

    // Weights a (corner 1) and b (corner 2) of the texel centre.
    void OnPixel(int x, int y, float z, float a, float b) override;
    // Forgets the maps (the driver owns and frees them) and clears the
    // per-object filter.
    void ReleaseOutputs();

private:
    bool Polygon(int index, const comms::cVec3& P, const comms::cVec3& N, const comms::cVec3& Tn,
                 const comms::cVec3& Bn, const comms::cVec3& S, float hitDistance);
    void WriteNormals(int index, const comms::cVec3& n, const comms::cVec3& N, const comms::cVec3& Tn,
                      const comms::cVec3& Bn);
    SmallArray64 candidates;
    DynArray<int> faces;
};

// The stored detail normal of a face of a texel store at (u, v), turned
// from the face's tangent frame into object space (not normalised).
comms::cVec3 StoredDetailNormal(scene::MicroVertexGrid& grid, int face, float u, float v);

// A normal as a packed colour: (x 127 + 128, y 127 + 128, z 127 + 128, 255),
// the first component in byte 0.
uint32_t PackBakeNormal(const comms::cVec3& n);

// One worker's share of a texture set.
struct BakeThreadJob {
    int index = 0, count = 1;
    std::atomic<int> progress{0};
    std::atomic<bool> done{false};
    const std::atomic<bool>* stop = nullptr;
    scene::PaintScene* bakeScene = nullptr;
    const BakeParams* params = nullptr;
    const BakeRastr* shared = nullptr;
    void* thread = nullptr;
    int textureSet = 0;
    int width = 0, height = 0;
};
uint32_t BakeWorkerThread(void* job);

// A voxel volume and the paint layer its detail is projected into; used
// goes from false to true on the projection's workers.
struct VolumeLayerPair {
    voxel::VolumeObject* volume = nullptr;
    int layerId = -1;
    std::atomic<bool> used{false};

    VolumeLayerPair() = default;
    VolumeLayerPair(voxel::VolumeObject* v, int id) : volume(v), layerId(id) {}
    VolumeLayerPair(const VolumeLayerPair& o)
        : volume(o.volume), layerId(o.layerId), used(o.used.load(std::memory_order_relaxed)) {}
    VolumeLayerPair& operator=(const VolumeLayerPair& o) {
        volume = o.volume;
        layerId = o.layerId;
        used.store(o.used.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
};

class BakeTextureTool : public BasicTool {
    QUIL_REFLECTED(BakeTextureTool)
public:
    BakeTextureTool() = default;
    ~BakeTextureTool() override {
        FreeSourceTextures();
        ForgetSavedInstances();
    }

    BakeParams params;
    // Each distinct texture once (owned), and one entry per render target
    // of the source model (null: none).
    std::vector<PatternImage*> loadedTextures;
    std::vector<PatternImage*> targetTextures;

    const char* GetNameKey() override { return "BAKE_TOOL"; }
    const char* GetHintKey() override { return "BAKE_TOOL_HINT"; }
    int GetCategory() override { return 2; }
    bool IsListed() override { return false; }
    int GetMenuCommandCount() override { return 1; }
    const char* GetMenuCommandCaption(int) override { return "BAKE_TOOL"; }
    const char* GetMenuCommandHint(int) override { return "*BAKE_TOOL_HINT"; }
    void RunMenuCommand(int) override { Run(nullptr); }

    void LoadPreset();
    void SavePreset();
    // The bake command; with a mesh file the file is baked onto, smoothed
    // with preserved positions.
    void Run(const char* meshFile);
    // The bake run onto mesh (null: a copy of the paint model). False when
    // nothing was baked: no faces, no memory, or the user broke it off.
    bool BakeToFiles(comms::PolyMesh* mesh, const BakeOutputNames& names);
    void LoadSourceTextures(const scene::PaintScene& scene);
    void FreeSourceTextures();
    // The loaded picture of the source's render target at (u, 1 - v), both
    // wrapping, alpha 255; grey where the target has no picture. False for a
    // render target outside the table.
    bool SampleTargetPicture(int renderTarget, float u, float v, uint32_t& colour) const;

    // ---- detail projection (detail_projection.cpp)
    // The layers of the target that receive the projection: depth (or, with
    // params.ProjectNormals, the packed normal) and colour; -1 none.
    int projectionDepthLayer = -1;
    int projectionColourLayer = -1;
    // The volume-layer pairs of MatchVolumesToLayers.
    std::vector<VolumeLayerPair> volumeLayers;
    // Projects the detail of the scene (the voxel volumes, else the source
    // paint model) into the texels and micro-vertices of the target, which
    // takes the source's layer list. Clears params.ProjectNormals. With
    // byNames every target material takes only the volumes named after it
    // (SelectVolumesForMaterial); the two-argument form follows the option
    // "BakeWithNamesCorrespondence".
    void ProjectDetail(scene::PaintScene& source, scene::PaintScene& target);
    void ProjectDetail(scene::PaintScene& source, scene::PaintScene& target, bool byNames);
    // Pairs every volume of the voxel tool's instance list with the target
    // layer of its name, made (blend 3) when there is none.
    void MatchVolumesToLayers(scene::PaintScene& target);
    // The layers of the paint model made for pairs: compacted when their
    // pair received detail, deleted when not.
    void DropUnusedVolumeLayers();
    // material >= 0: only the volumes whose layer-tree names match the
    // material take part in the ray casts, and only the target faces of that
    // material are shown. -1: every volume, layer and face again.
    void SelectVolumesForMaterial(scene::PaintScene& target, int material);

    // Frees the copy of the voxel tool's ray-cast list that a material
    // selection keeps (the list itself stays as it is).
    void ForgetSavedInstances();

private:
    std::vector<voxel::VolumeInstance>* savedInstances = nullptr;  // owned, while a material is selected
};

// The number of subdivision passes before a bake: the smallest k with
// (faces + 1) x 4^k >= 50000, at least 1 when a face is not a quad.
int BakeSmoothingPasses(const scene::PaintScene& scene);

// Set for a bake run: the surface search prefers the outermost surface.
extern std::atomic<bool> BakePreferOuterDetails;
// Set while the bake's break-off question is open: workers wait.
extern std::atomic<bool> BakePaused;
// Polled every 500 ms during a bake: the user asks to break it off
// (Escape). Tests replace it.
extern bool (*BakeEscapePressed)();

// The sources the detail projection found (DetectProjectionSources): the
// paint model has a visible face; some shown volume has surface polygons.
// When both hold the voxels win and the first is cleared.
extern bool ProjectFromPaintModel;
extern bool ProjectFromVoxels;
void DetectProjectionSources();
// The merge's occlusion switch and its sampling radius (volume units of
// the current volume): a normal projection from voxels writes the openness
// of the hit into the specular.
extern bool ProjectionOcclusion;
extern float ProjectionOcclusionRadius;
// The per-face body of ProjectDetail (runs on the parallel face loop).
void ProjectFaceDetail(int face);

BakeTextureTool& GetBakeTextureTool();
void RegisterBakeTextureTool();

}  // namespace paint
