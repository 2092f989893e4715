#pragma once
// One step of the exact fit as a parallel job: either the attraction pass
// (forces, torques and radial sums that pull the volume's surface towards the
// target point cloud) or the colouring pass (every vertex coloured by its
// signed distance to the target). Cell k of the volume belongs to worker k mod N.

#include <cstdint>

#include "voxel/extensions/fit_extension.h"
#include "app/services/threader.h"
#include "comms/core/math.h"

namespace app {

// The surface mesh of one cell as the job reads it.
struct FitCellMesh {
    int vertexCount = 0;
    const uint8_t* vertices = nullptr;  // vertex records, position (three floats, local space) first
    int vertexStride = 12;              // bytes from one record to the next
    uint32_t* distanceColours = nullptr;  // the "DistanceMask" layer (ARGB per vertex), null when absent
};

// The cells of a volume in table order; what the job is given in place of the
// volume itself. Calls come from all workers at once and must not change anything.
class FitVolumeCells {
public:
    virtual ~FitVolumeCells() = default;
    // Steps over the used cells of the cell table in table order, starting
    // from cursor 0. False at the end; otherwise mesh is the cell's surface
    // mesh, or null for a cell without one.
    virtual bool NextCell(int& cursor, const FitCellMesh*& mesh) const = 0;
};

class AttSpace : public Threader {
public:
    comms::cVec3 force[kMaxWorkers];
    comms::cVec3 torque[kMaxWorkers];
    float radial[kMaxWorkers];
    const FitVolumeCells* volume = nullptr;
    comms::cVec3 centre{0, 0, 0};  // of the fitted object, world
    comms::cMat4 transform;        // the volume's, local to world
    float cellSize = 1.0f;         // of the cloud
    const FitExt* fit = nullptr;   // whose point cloud is read
    bool colourPass = false;       // the last step colours instead of attracting
    float colourScale = 1.0f;      // distances are divided by it before colouring

    AttSpace();
    // All sums of every worker to zero.
    void ZeroSums();
    // The sums of all workers, added in worker order.
    void TotalSums(comms::cVec3& forceSum, comms::cVec3& torqueSum, float& radialSum) const;

    void Run(int worker, int count) override;

    // Signed distance of a world position to the nearest disc of the cloud in
    // the 5-6 cells around it per axis; 0 when none is found.
    float SignedDistance(const comms::cVec3& v) const;

private:
    void Attract(int worker, const FitCellMesh& mesh);
    void Colour(const FitCellMesh& mesh);
    bool WorldPosition(const FitCellMesh& mesh, int vertex, comms::cVec3& world) const;
};

}  // namespace app
