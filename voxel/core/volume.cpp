/*
 * Sets up and tears down a sculpting volume, carries points and directions between world, volume
 * and instance space, and defines the globals that volumes share. SetTransform keeps the
 * placement, its inverse and the scale in step; the conversion methods only read the matrices.
 * Each conversion picks one matrix and hands it to TransformPoint, or to TransformVector for
 * directions and offsets, and the argument is changed in place. The constructor sizes the pools
 * before a first cell can be allocated, and the destructor hands the cells back while those pools
 * still exist.
 */
#include "voxel/core/volume.h"

#include <cmath>

#include "comms/render/mesh.h"
#include "voxel/tool/room_services.h"
#include "voxel/core/shading_record.h"
#include "voxel/extensions/surface_cache.h"

namespace voxel {

ClassArray<VolumeObject> VolumeList;
VolumeObject* CurrentVolume = nullptr;
VolumeObject* BackedUpVolume = nullptr;
comms::cRect RedrawRect(10000, 10000, -20000, -20000);
uint8_t KeepSnapshots = 0;

// Zero is the free state. The initialisation is constant, so the locks are ready even for
// constructors of other static objects.
std::atomic<uint8_t> CellTableLock{0};
std::atomic<uint8_t> DirtyGridLock{0};
std::atomic<uint8_t> SamplePoolLock{0};
std::atomic<uint8_t> CellPoolLock{0};
std::atomic<uint8_t> MeshPoolLock{0};
std::atomic<uint8_t> BackupListLock{0};
std::atomic<uint8_t> ScratchListLock{0};
std::atomic<uint8_t> VisibleCellListLock{0};

bool VoxelVolumeExists() { return VolumeList.Count() > 0; }

// ---------------------------------------------------------------------------

VolumeObject::VolumeObject() {
    TetraDirections();
    comms::cMat4 identity;
    identity.SetIdentity();
    volumeToWorld = identity;
    worldToVolume = identity;
    SetTransform(identity);
    samplePool.Init(kSampleBlockBytes);
    cellPool.Init(int(sizeof(VoxelCell)));
    meshPool.Init(int(sizeof(CellMesh)));
    surfacePatch.owner = this;
    volumeId = int32_t(uint32_t(reinterpret_cast<uintptr_t>(this)));
}

VolumeObject::~VolumeObject() {
    CellTable::Iterator it;
    cells.Begin(it);
    while (VoxelCell** v = cells.NextValue(it)) FreeCell(*v);
    // The table still points at the headers just freed, so it is emptied before Clear runs.
    cells.Clear();
    Clear();
    // The render data is the volume's own; it goes with the volume.
    ReleaseRenderData();
    // No global pointer is left to a deleted volume.
    if (BackedUpVolume == this) BackedUpVolume = nullptr;
    if (CurrentVolume == this) CurrentVolume = nullptr;
}

// Deleting the linked volume runs its destructor, which comes back here for its own link, so a
// whole chain goes. The nulled pointers make a second call harmless.
void VolumeObject::ReleaseRenderData() {
    delete shadingRecord;
    shadingRecord = nullptr;
    delete linkedVolume;
    linkedVolume = nullptr;
}

void VolumeObject::CompactTables() {
    cells.Compact();
    blockMeshes.Compact();
    coarseDirty.Compact();
    cellDirty.Compact();
    redrawGrid.Compact();
    vertexValues.Compact();
    for (int i = 0; i < octree.levels.Count(); ++i) {
        if (ABOcTreeLevel* level = octree.levels[i]) {
            level->nodes.Compact();
            level->parentMarks.Compact();
        }
    }
}

// ---------------------------------------------------------------------------
// Transforms

void TransformPoint(const comms::cMat4& m, comms::cVec3& p) {
    float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    // With w = 2, (4, 6, 8) becomes (2, 3, 4). An affine matrix gives w = 1 and skips the
    // division.
    if (w != 1.0f) {
        x /= w;
        y /= w;
        z /= w;
    }
    p.Set(x, y, z);
}

namespace {

// Leaves out m[12] to m[14], so a translation does not affect a direction, while scaling still
// changes its length.
void TransformVector(const comms::cMat4& m, comms::cVec3& v) {
    float x = v.x * m[0] + v.y * m[4] + v.z * m[8];
    float y = v.x * m[1] + v.y * m[5] + v.z * m[9];
    float z = v.x * m[2] + v.y * m[6] + v.z * m[10];
    v.Set(x, y, z);
}

void NormalizeExact(comms::cVec3& v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0) v *= 1.0f / len;
}

}  // namespace

bool VolumeObject::SetTransform(const comms::cMat4& m) {
    comms::cMat4 inverse;
    // Inverting into a local first means a refused matrix has touched no member.
    if (!comms::cMat4::Invert(m, inverse)) return false;
    volumeToWorld = m;
    worldToVolume = inverse;
    // This speaks for all axes only under uniform scaling: x doubled, then a quarter turn about z,
    // gives the first column (0, -1, 0) and scale 1.
    scale = std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]);
    return true;
}

void VolumeObject::WorldToVolume(comms::cVec3& p) const { TransformPoint(worldToVolume, p); }
void VolumeObject::WorldVectorToVolume(comms::cVec3& v) const { TransformVector(worldToVolume, v); }
void VolumeObject::WorldDirToVolume(comms::cVec3& v) const {
    TransformVector(worldToVolume, v);
    v.FastNormalize();
}
void VolumeObject::VolumeToWorld(comms::cVec3& p) const { TransformPoint(volumeToWorld, p); }
void VolumeObject::VolumeVectorToWorld(comms::cVec3& v) const { TransformVector(volumeToWorld, v); }
void VolumeObject::VolumeDirToWorld(comms::cVec3& v) const {
    TransformVector(volumeToWorld, v);
    v.FastNormalize();
}

void VolumeInstance::WorldToInstance(comms::cVec3& p) const { TransformPoint(inverse, p); }
void VolumeInstance::WorldVectorToInstance(comms::cVec3& v) const { TransformVector(inverse, v); }
void VolumeInstance::WorldDirToInstance(comms::cVec3& v) const {
    TransformVector(inverse, v);
    NormalizeExact(v);
}
void VolumeInstance::InstanceToWorld(comms::cVec3& p) const { TransformPoint(transform, p); }
void VolumeInstance::InstanceDirToWorld(comms::cVec3& v) const {
    TransformVector(transform, v);
    NormalizeExact(v);
}

}  // namespace voxel
