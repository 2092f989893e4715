// The voxel benchmark's brush path: one segment per frame along a fixed
// closed curve.
#include "voxel/render/benchmark_path.h"

#include <cmath>

#include "paint/strokes/modificators.h"
#include "paint/pens/pen_shape.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cVec3;

int VoxelBenchmarkKind = 0;
float VoxelBenchmarkRadius = 20.0f;
paint::BasicPenShape* BenchmarkPen = nullptr;

cVec3 BenchmarkPathPoint(float t) {
    return {200.0f * std::cos(0.1f * t), 40.0f * std::cos(0.3512765f * t), 200.0f * std::sin(0.22f * t)};
}

cVec3 BenchmarkPathUp(float t) {
    const cVec3 tangent = BenchmarkPathPoint(t + 0.5f) - BenchmarkPathPoint(t - 0.5f);
    cVec3 up = cVec3::Cross(cVec3::Cross(tangent, cVec3(0, 1, 0)), tangent);
    // The fast estimate, as the dab code normalises: every run of the
    // benchmark has to place exactly the same dabs.
    up.FastNormalize();
    return up;
}

void BenchmarkBrushPathStep(float t) {
    paint::UpdatePatternTransforms();
    const cVec3 now = BenchmarkPathPoint(t), before = BenchmarkPathPoint(t - 1.0f);
    const cVec3 up = BenchmarkPathUp(t - 0.5f);
    const int kind = VoxelBenchmarkKind;
    if (kind == 3 && !BenchmarkPen) {
        if ((BenchmarkPen = paint::PenShapeAt(kBenchmarkPenIndex))) paint::ActivatePenShape(BenchmarkPen);
    } else if (kind != 3 && BenchmarkPen) {
        paint::DeactivatePenShape(BenchmarkPen);
        BenchmarkPen = nullptr;
    }
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    const float r = VoxelBenchmarkRadius;
    if (kind == 1) {
        volume->SegmentDabAllCopies(now, before, r, r, 0);
    } else if (kind == 2 || kind == 3) {
        volume->PenCapsuleDabAllCopies(now, up, 0.5f, before, up, 0.5f, r, r, 0, false, true);
    }
}

}  // namespace voxel
