/*
 * Carries painted freeze weights from a voxel surface to the engine's faces as density factors. A
 * scan of the source volume comes first, and without a heavy enough vertex each face simply gets
 * 1. Otherwise one baker is filled in and its strided workers share its probe and matrix.
 */
#include "retopo/auto/freeze_baker.h"

#include "retopo/auto/cross_field_engine.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"

namespace retopo {

FreezeBaker::FreezeBaker() { transform.SetZero(); }

void FreezeBaker::Run(int first, int stride) {
    // A stride below 1 would keep the loop from advancing.
    if (!engine || stride < 1) return;
    const int n = engine->FaceCount();
    const float* m = transform.m;
    for (int f = first; f < n; f += stride) {
        CrossFieldFace& face = engine->faces[f];
        comms::cVec3 p = face.centroid;
        voxel::TransformPoint(transform, p);
        const comms::cVec3& a = face.normal;
        // Leaves out the matrix's translation row, since a normal is a direction; normalising
        // later removes any scale.
        comms::cVec3 d(a.x * m[0] + a.y * m[4] + a.z * m[8], a.x * m[1] + a.y * m[5] + a.z * m[9],
                       a.x * m[2] + a.y * m[6] + a.z * m[10]);
        // Stays 1 on a miss. With modulator 3, a hit of weight 32768 gives 2 * 0.5 + 1 = 2.
        float density = 1.0f;
        voxel::SurfaceProbeHit hit;
        // A degenerate face has no normal to look along.
        if (d.Normalize() > 0 && probe.Probe(p, d, searchDistance, hit))
            density = (densityModulator - 1.0f) * hit.weight / 65536.0f + 1.0f;
        face.density = density;
    }
}

bool HasDenseAreaWeights(voxel::VolumeObject& volume) {
    bool found = false;
    voxel::ForEachVolumeCell(volume, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
        const voxel::CellMesh* mesh = cell->mesh;
        // Returning leaves only this cell's callback, so later cells test the flag.
        if (found || !mesh) return;
        for (int i = 0; i < mesh->vertices.Count(); ++i)
            if (mesh->vertices[i].freeze > kDenseWeightThreshold) {
                found = true;
                return;
            }
    });
    return found;
}

void BakeDenseAreaDensity(CrossFieldQuadrangulator& engine, voxel::VolumeObject& source,
                          const comms::cMat4& faceToWorld, float densityModulator) {
    if (!HasDenseAreaWeights(source)) {
        for (int f = 0; f < engine.FaceCount(); ++f) engine.faces[f].density = 1.0f;
        return;
    }
    FreezeBaker baker;
    baker.probe.Prepare();
    baker.engine = &engine;
    baker.transform = faceToWorld;
    baker.searchDistance = kDenseSearchDistance;
    baker.densityModulator = densityModulator;
    baker.RunParallel();
}

}  // namespace retopo
