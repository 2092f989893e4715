#pragma once
// The dense-area density of the automatic retopology's faces: the freeze
// weights painted on the current volume's surface ("MarkDenseAreas") carried
// over to the working record's triangles as a density factor between 1 and
// the wizard's density modulator.

#include "app/services/threader.h"
#include "comms/core/math.h"
#include "voxel/brush/cell_box_index.h"

namespace voxel {
class VolumeObject;
}

namespace retopo {

struct CrossFieldQuadrangulator;

// Weights at or below this count as unmarked when a volume is scanned.
constexpr int kDenseWeightThreshold = 10;
// How far along a face's normal the baker looks on either side.
constexpr float kDenseSearchDistance = 4.0f;

// A parallel worker: worker i of N takes faces i, i + N, i + 2N, ... and
// writes only their density.
class FreezeBaker : public app::Threader {
public:
    FreezeBaker();

    CrossFieldQuadrangulator* engine = nullptr;  // not owned
    voxel::VolumeSurfaceProbe probe;
    comms::cMat4 transform;      // face positions and normals into the probe's (world) space
    float searchDistance = 0;
    float densityModulator = 0;  // the factor at full weight

    // density = (modulator - 1) * w / 65536 + 1 on a hit of weight w, else 1.
    void Run(int first, int stride) override;
};

// True when some vertex of the volume's cell meshes has a freeze weight
// above kDenseWeightThreshold.
bool HasDenseAreaWeights(voxel::VolumeObject& volume);

// The density of every face of the engine: 1.0 everywhere unless the source
// volume carries dense-area weights, else baked on the parallel workers
// against the shown volumes' surfaces. faceToWorld maps the engine's
// positions into world space.
void BakeDenseAreaDensity(CrossFieldQuadrangulator& engine, voxel::VolumeObject& source,
                          const comms::cMat4& faceToWorld, float densityModulator);

}  // namespace retopo
