#pragma once
// TopoSymmTool: the topological symmetry of the paint model. The user picks a
// face and its mirror face; a breadth-first walk over the face adjacency then
// pairs every reachable face with its mirror face ("red" faces with their
// "blue" partners), whatever the model's shape in space. With the pairing the
// current layer is copied or flipped across, a pen stroke on one side is
// pulled onto the other, and the stroke engine maps dabs onto the mirror face.
//
// The state is static (one pairing for the program), so the layer menu, the
// clone tool and the stroke engine use it whichever tool is active. Only the
// picked seed pairs are saved (the "SYMM" store files and scene chunk); the
// pairing is recomputed from them.

#include <cstdint>
#include <string>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"

class BinStream;

namespace scene {
class PaintScene;
struct FacePatch;
struct LayerMicroVertex;
}

namespace retopo {

// One direction of a pair: the mirror face, the cyclic offset between the two
// corner rings and the partner's corner count as recorded. Corner k of the
// face corresponds to ring entry (Offset - 1 - k) mod CornerCount of the
// partner.
struct SymmPair {
    int Partner = -1;
    int Offset = 0;
    int CornerCount = 0;
};

struct SymmSeed {
    int First = -1;
    int Second = -1;
};

// The grid reflection of a pair's offset: Z swaps x and y, then X mirrors x,
// then Y mirrors y (the four reflections of a square).
struct SymmFlags {
    bool X = false, Y = false, Z = false;
};
SymmFlags FlagsForOffset(int offset);

// The whole symmetry state.
struct SymmState {
    int WorkMode = 0;  // "SCWORKMODE": 0 SC_MARK_POLY, 1 SC_PEN_COPY
    bool CopyFreeze = false;
    int PickStage = 0;  // 0 not picking, 1 first face next, 2 second face next
    DynArray<SymmSeed> SeedPairs;
    UniHash<int, SymmPair> PairTable{4096};
    DynArray<int> RedFaces, BlueFaces;
    UniHash<int, int> SideTable{4096};  // 0 red, 1 blue (pairs found by a step)
    DynArray<float> VertexFrames;       // nine floats per vertex
    int WalkLimit = 2000000;
    DynArray<int> FaceOriginMap;
};
SymmState& Symm();

constexpr int kSymmMarkPoly = 0;
constexpr int kSymmPenCopy = 1;
constexpr uint32_t kSymmTag = MakeFourCC("SYMM");

class TopoSymmTool : public paint::BasicTool {
    QUIL_REFLECTED(TopoSymmTool)
public:
    TopoSymmTool() = default;
    Delimiter panelSeparator;
    bool active = false;

    float GetOrderKey() override { return 15.0f; }
    bool OnLeftButtonDown() override;
    bool OnRightButtonDown() override;
    bool OnKeyDown(int key) override;
    bool IsActive() override { return active; }
    void OnActivate() override;
    void OnDeactivate() override { active = false; }
    void ProcessInput() override {}
    void ResetState() override;
    const char* GetHintKey() override { return "SYMM_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "SYMM_TOOL_WORK_HINT"; }
    const char* GetNameKey() override { return "SYMM_TOOL"; }
    paint::ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    bool IsListed() override;
    void GetStoreKind(_str* kind, _str* extension) override;
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override;
    void RenderScene() override;
    void WriteSceneChunk(BinStream* stream) override;
    uint32_t GetSceneChunkTag() override { return kSymmTag; }
    void ReadSceneChunk(BinStream* stream) override;

    // The picks: primary stores into the slot of the stage, secondary into
    // the other slot; both run the walk and toggle the stage.
    void PickFace(scene::PaintScene& s, int face, bool secondary);

    // Panel commands.
    void CopyRedToBlue();
    void CopyBlueToRed();
    void FlipLayer();
    void StoreSymm();
    void RestoreSymm();
};

TopoSymmTool& GetTopoSymmTool();
// Registers the tool ("TopoSymmTool").
void RegisterTopoSymmTool();

// ---- saved state: the seed pairs of a model of faceCount faces
// The store file: tag, face count, N, the N pairs.
bool SaveSymmStateFile(const char* path, int faceCount);
// False, nothing changed, for a file that cannot be read, has another tag or
// another face count; else the seed pairs are replaced (no more than the
// data holds, faces outside the model unpicked) and the walk runs.
bool LoadSymmStateFile(scene::PaintScene& s, const char* path);
// The scene chunk: the same without the tag. A chunk of another face count
// is skipped.
void WriteSymmChunk(BinStream& stream, int faceCount);
bool ReadSymmChunk(scene::PaintScene& s, BinStream& stream, int end);

// ---- the pairing walk (topo_symm_walk.cpp); on the given scene

// Rebuilds the pairing from the seed pairs. True when the walk ran to its end
// (the pairing may still be empty); then "SYMM_SUCCESS" is shown for 800 ms
// and the vertex frames are rebuilt.
bool RunPairingWalk(scene::PaintScene& s);
// One int per face: the face itself without subdivision records, else the
// face of the object before subdivision (-1 when not one).
void BuildFaceOriginMap(scene::PaintScene& s, DynArray<int>& out);
// The offset of two faces from their shared edge, -1 when they share none.
int FaceSeedOffset(scene::PaintScene& s, int a, int b);
// The per-vertex frames that carry vectors from the mirror side; built when
// they do not hold one entry per vertex.
void BuildSymmVertexFrames(scene::PaintScene& s);
// The vertex ring of a face (corners + 1 entries, first again at the end;
// -1 for a corner outside the tables), and its corner count.
int FaceRing(const scene::PaintScene& s, int face, DynArray<int>& vertices, DynArray<int>* corners = nullptr);

// ---- the copy across the pairing (topo_symm_copy.cpp)

// The four corner frames of a face as a bilinear patch (nine floats each).
struct CornerFramePatch {
    float S[4][9] = {};
};
// False (patch left incomplete) for a face of fewer than three corners.
bool GatherCornerFrames(scene::PaintScene& s, CornerFramePatch& patch, int face);
void InterpolateCornerFrame(const CornerFramePatch& patch, float u, float v, float out[9]);
// The current layer copied from the red to the blue faces, the other way
// (fromBlue) or swapped (oneWay false).
void CopyAcross(scene::PaintScene& s, bool fromBlue, bool oneWay);
// The texels of face a pulled into face b through their pair's offset; with
// penWeight through the pen weight.
void CopyFaceTexels(scene::PaintScene& s, int a, int b, bool penWeight, int offset);
// The partner's current-layer records resampled from face src through the
// reflection flags into buffer (W x H, the partner's grid); with CopyFreeze
// the partner takes the sampled freeze values.
void ResampleFacePatch(scene::PaintScene& s, scene::LayerMicroVertex* buffer, int W, int H, int src,
                       const SymmFlags& flags);
// Whether a pair's grids can be copied record by record.
bool GridsMatch(const scene::FacePatch& a, const scene::FacePatch& b, int offset);
// The composite and patch refresh of the faces of ForEachFaceParallel's
// kind after a copy, and the normal list normalised.
void RefreshAfterSymmetricCopy(scene::PaintScene& s, int kind);

// ---- the pen copy and the mirror map (topo_symm_pen.cpp)

// A mapping from a face onto its mirror face through its corner quads.
struct MirrorMap {
    comms::cMat4 M = comms::cMat4::Identity;
    comms::cVec3 FaceOrigin{0, 0, 0};
    comms::cVec3 PartnerOrigin{0, 0, 0};

    // False unless the face is a paired quad with a quad partner whose corner
    // matrix can be inverted.
    bool Build(scene::PaintScene& s, int face);
    bool BuildForFaceUnderPointer(scene::PaintScene& s);
    comms::cVec3 MapPoint(const comms::cVec3& p) const;
    comms::cVec3 MapDirection(const comms::cVec3& p, const comms::cVec3& d) const;
    // The mirrored unit axes X, Y, Z at p, one per row.
    comms::cMat3 MapFrame(const comms::cVec3& p) const;
};
// A picked point and normal of a face mapped onto its partner.
bool MirrorPickPoint(scene::PaintScene& s, const comms::cVec3& point, const comms::cVec3& normal, int face,
                     comms::cVec3* pointOut, comms::cVec3* normalOut);
// The pen weight (0..1) of one point; subtract is the freeze share.
float PenCopyWeight(const comms::cVec3& position, const comms::cVec3& normal, float subtract);
// Pulls the paint of each mirror face into the faces under the current dab.
void PenCopyStep(scene::PaintScene& s);

}  // namespace retopo
