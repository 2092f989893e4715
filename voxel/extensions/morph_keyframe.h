#pragma once
// The snapshots the morph render interpolates between: one per key-frame
// scene file (camera, paint-model vertices and every listed volume), and per
// volume its transform and either its cell samples or its surface vertices,
// with two checksums that tell an unchanged volume at a glance.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "comms/widgets/viewer.h"

namespace scene {
class PaintScene;
}

namespace voxel {

class VolumeObject;
struct VolumeInstance;

// One cell of a voxel-mode snapshot: a uniform value, or a private copy of
// the cell's 729 samples that the snapshot owns.
struct MorphCellValue {
    uint16_t* block = nullptr;  // owned; null for a uniform cell
    uint16_t uniform = 0;
    bool IsBlock() const { return block != nullptr; }
};

struct MorphSurfaceVertex {
    comms::cVec3 position;
    comms::cVec3 normal;
};
static_assert(sizeof(MorphSurfaceVertex) == 24);

class OneVolumeTransform : public BaseClass {
public:
    using CellTable = UniHash<UniKey3, MorphCellValue>;
    static constexpr int kDefaultBuckets = 3517;

    OneVolumeTransform();
    ~OneVolumeTransform() override;
    OneVolumeTransform(const OneVolumeTransform&) = delete;
    OneVolumeTransform& operator=(const OneVolumeTransform&) = delete;

    _str name;  // of the volume's node in the layer tree
    int32_t volumeId = 0;
    comms::cMat4 transform;
    DynArray<MorphSurfaceVertex> surfaceVertices;  // surface mode only
    CellTable cells;                               // voxel mode only
    int32_t surfaceChecksum = 0;
    int32_t cellChecksum = 0;

    // Fills the empty record from a volume-list entry (name and transform of
    // the entry, the volume's surface vertices or its cells).
    void Capture(const VolumeInstance& entry);
    // Frees the copied blocks (never a uniform value), the table, the
    // vertices and the name.
    void Clear();
    // The cell's 729 samples (a uniform cell repeats its value); false when
    // the snapshot holds no such cell.
    bool SampleBlock(int32_t x, int32_t y, int32_t z, uint16_t out[729]) const;
};

// One volume-list entry of the scene being blended: the live target of a
// snapshot's records.
class MorphKeyFrame {
public:
    MorphKeyFrame();
    ~MorphKeyFrame();
    MorphKeyFrame(const MorphKeyFrame&) = delete;
    MorphKeyFrame& operator=(const MorphKeyFrame&) = delete;

    comms::cViewParams cameraView;
    uint32_t cameraValues[4] = {0, 0, 0, 0};
    float orbitDistance = 0;
    comms::cVec3 orbitPivot{0, 0, 0};
    ClassArray<OneVolumeTransform> volumes;  // owns its elements
    DynArray<comms::cVec3> positions;        // of the paint model's vertices
    DynArray<comms::cVec3> normals;          // the paint model's normal array
    _str fileName;

    // Everything emptied (the camera stays).
    void Clear();
    // The scene as it is now: the active camera, every entry of the layer
    // tree's visible volume list and the given paint model's vertices, under
    // the given file name.
    void Capture(const char* sceneFile, const scene::PaintScene& model);
    void Capture(const char* sceneFile);  // of the program's paint model
    // Appends a snapshot of one volume-list entry.
    OneVolumeTransform* CaptureVolume(const VolumeInstance& entry);
    // The record of an entry: the first of the same volume id and node name,
    // else the first of that name; in surface mode only while the volume's
    // vertex count still equals the record's. Null when none fits.
    OneVolumeTransform* FindVolume(const VolumeInstance& entry) const;
    // Everything of `from` moves here (its records re-parented); `from` is
    // left empty.
    void TakeFrom(MorphKeyFrame& from);
    // Sets the scene to this snapshot * (1 - x) + b * x: the volumes that
    // both snapshots know (surface vertices or samples, and the transform),
    // the program's paint model when its counts match both, and the camera
    // with its orbit. What does not match is left as it is.
    void ApplyBlend(const MorphKeyFrame& b, float x) const;
};

}  // namespace voxel
