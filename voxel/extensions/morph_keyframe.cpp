/*
 * Copies the live scene into key-frame records that can be read after the scene has changed.
 * MorphKeyFrame::Capture empties the record, reads the active camera, passes the layer tree's
 * entries not marked extra to CaptureVolume, then copies the paint model's positions and normals.
 * Each OneVolumeTransform ends up with either surface vertices or a table of cells, whose sample
 * blocks are allocated in its Capture, read by SampleBlock and freed in Clear.
 */
#include "voxel/extensions/morph_keyframe.h"

#include <cstring>

#include "comms/render/batches.h"
#include "comms/widgets/free_viewer.h"
#include "scene/model/paint_scene.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

namespace {

constexpr int kCellSamples = 729;

// Gives the float's bit pattern, not its rounded value: 1.0f becomes 0x3F800000. Checksums add
// these as integers, so there is no rounding and the order of the vertices does not matter.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

OneVolumeTransform::OneVolumeTransform() : cells(kDefaultBuckets) { transform.SetIdentity(); }

OneVolumeTransform::~OneVolumeTransform() { Clear(); }

// The blocks must be deleted before the table is freed, because MorphCellValue has no destructor
// that would do it. The transform keeps its last value.
void OneVolumeTransform::Clear() {
    CellTable::Iterator it;
    cells.Begin(it);
    while (MorphCellValue* v = cells.NextValue(it)) {
        delete[] v->block;
        v->block = nullptr;
    }
    cells.Free();
    surfaceVertices.Free();
    name.string.Assign("");
    volumeId = 0;
    surfaceChecksum = 0;
    cellChecksum = 0;
}

void OneVolumeTransform::Capture(const VolumeInstance& entry) {
    if (entry.branch) name.string.Assign(entry.branch->Name.string.TextOr(""));
    transform = entry.transform;
    VolumeObject* volume = entry.volume;
    // An entry without a volume still leaves a record with its transform and, if it has a branch,
    // its name.
    if (!volume) return;
    volumeId = volume->volumeId;
    if (volume->surfaceMode) {
        uint32_t sum = 0;
        ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            if (!cell->mesh) return;
            const CellVertex* v = cell->mesh->vertices.Data();
            for (int i = 0; i < cell->mesh->VertexCount(); ++i) {
                MorphSurfaceVertex out;
                out.position.Set(v[i].position[0], v[i].position[1], v[i].position[2]);
                out.normal.Set(v[i].normal[0], v[i].normal[1], v[i].normal[2]);
                surfaceVertices.Add(out);
                // Only positions enter the sum, which wraps modulo 2^32; normals are stored but
                // not counted.
                sum += Bits(out.position.x) + Bits(out.position.y) + Bits(out.position.z);
            }
        });
        surfaceChecksum = int32_t(sum);
        return;
    }
    if (!cells.HasBuckets()) cells.Rehash(volume->cells.NodesInUse() + 1);
    uint32_t sum = 0;
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        MorphCellValue value;
        if (!cell->samples) {
            value.uniform = cell->uniform;
            // A uniform cell adds its value once while a block adds every sample: a uniform 5 adds
            // 5, but 729 samples of 5 add 3645.
            sum += cell->uniform;
        } else {
            value.block = new uint16_t[kCellSamples];
            std::memcpy(value.block, cell->samples, sizeof(uint16_t) * kCellSamples);
            for (int i = 0; i < kCellSamples; ++i) sum += value.block[i];
        }
        cells.Add(UniKey3(uint32_t(x), uint32_t(y), uint32_t(z)), value);
    });
    cellChecksum = int32_t(sum);
}

bool OneVolumeTransform::SampleBlock(int32_t x, int32_t y, int32_t z, uint16_t out[729]) const {
    const MorphCellValue* v = cells.Get(UniKey3(uint32_t(x), uint32_t(y), uint32_t(z)));
    // For an unknown cell, out is left untouched.
    if (!v) return false;
    for (int i = 0; i < kCellSamples; ++i) out[i] = v->block ? v->block[i] : v->uniform;
    return true;
}


// ---------------------------------------------------------------------------

MorphKeyFrame::MorphKeyFrame() {
    std::memset(static_cast<void*>(&cameraView), 0, sizeof cameraView);
    cameraView.orthoScale = 1.0f;
}

MorphKeyFrame::~MorphKeyFrame() { Clear(); }

void MorphKeyFrame::Clear() {
    volumes.ResetMembers(&volumes);
    positions.Free();
    normals.Free();
    fileName.string.Assign("");
}

OneVolumeTransform* MorphKeyFrame::CaptureVolume(const VolumeInstance& entry) {
    auto* snapshot = new OneVolumeTransform();
    snapshot->Capture(entry);
    volumes.Add(snapshot);
    return snapshot;
}

void MorphKeyFrame::Capture(const char* sceneFile) { Capture(sceneFile, scene::AppScene); }

void MorphKeyFrame::Capture(const char* sceneFile, const scene::PaintScene& s) {
    Clear();
    fileName.string.Assign(sceneFile ? sceneFile : "");
    // With no active camera the camera fields keep what they held, since Clear does not reset
    // them.
    if (comms::cViewer* camera = comms::RenderSystem::GetActiveCamera()) {
        cameraView = camera->params;
        const float values[4] = {camera->aspectUsed, camera->projectionOffset[0], camera->projectionOffset[1],
                                 camera->params.orthoScale};
        for (int i = 0; i < 4; ++i) cameraValues[i] = Bits(values[i]);
        if (auto* orbit = dynamic_cast<comms::cFreeViewer*>(camera)) {
            orbitDistance = orbit->distance;
            orbitPivot = orbit->centre;
        }
    }
    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, true);
    for (int i = 0; i < list.Count(); ++i)
        if (!list[i].extra) CaptureVolume(list[i]);
    // Positions and normals come from separate arrays, so their counts may differ.
    for (int i = 0; i < s.Vertices.Count(); ++i) positions.Add(s.Vertices[i].Position);
    for (int i = 0; i < s.Normals.Count(); ++i) normals.Add(s.Normals[i]);
}

}  // namespace voxel
