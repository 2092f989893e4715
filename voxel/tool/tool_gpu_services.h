#pragma once
// Services of the voxel tool around the brush device, the pen-weighted
// point selection and the world-space cell marker.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "voxel/settings/tables.h"

namespace comms {
class BaseMesh;
}

namespace voxel {

class VolumeObject;

// Once per frame while the device path is on: the pen depth texture is made
// again when the pen, its falloff or its depth changed, the material and
// mask textures when their pictures changed.
void SyncBrushTexturesToGpu();
int64_t PenTextureSignature();
// The pen texture's size: a picture pen's picture, else 256 x 256.
void PenTextureSize(int& width, int& height);

// A point of a set with its pen weight 0..65535.
struct WeightedPoint {
    int32_t index;
    int32_t weight;
};
// Every point closer than r to c, in order, weighted by the current pen's
// depth at distance / r.
void SelectPointsByPen(const comms::cVec3& c, float r, const DynArray<comms::cVec3>& points,
                       DynArray<WeightedPoint>& out);

// The pen-weighted selection of a point set that a tool keeps current: the
// switch, the point set (not owned; world space), the points under the pen
// with their weights, the pen centre they were taken at and whether they
// are valid.
struct PenPointSelection {
    bool enabled = false;
    const DynArray<comms::cVec3>* points = nullptr;
    DynArray<WeightedPoint> result;
    comms::cVec3 centre{0, 0, 0};
    bool valid = false;
};
extern PenPointSelection PenSelection;
// While the switch is on, the point set is not empty and the interface
// does not hold the input: the selection taken again at the cursor point
// with the pen radius.
void SelectPointsByPenNow();

// Draws the mesh once as it is and once mirrored about the symmetry centre
// for every combination of the active symmetry axes.
void DrawWithSymmetry(comms::BaseMesh& mesh);

// The decoration of row i of a list of the volumes: the list's count when
// the row is past its end or there is no current volume; 0 when the row's
// volume is not named as the current one (case aside); otherwise the row's
// rectangle (x, y, width, height) is framed in the highlight colour and 1
// is returned.
int CurrentVolumeRowDecoration(int row, const float rect[4]);

// Marks cells of a world-space grid (toCells takes world points to cell
// coordinates, row vectors); while inactive it marks and finds nothing.
struct CellMarker {
    uint8_t first = 1;
    uint8_t active = 0;
    comms::cMat4 toCells;
    CellMask mask;
    VolumeObject* owner = nullptr;

    CellMarker() { toCells.SetIdentity(); }
    void Reset();
    void Mark(const comms::cVec3& p);
    bool Test(const comms::cVec3& p) const;

private:
    bool CellOf(const comms::cVec3& p, int32_t cell[3]) const;
};

}  // namespace voxel
