#include "voxel/pick_params.h"

#include <string>

#include "comms/core/math.h"
#include "voxel/pick_surface.h"
#include "voxel/tool_globals.h"

namespace voxel {

PickPtParams2 PickPointHandles[kPickPointSlots];
comms::cVec3 PickPointStore[kPickPointSlots];

int PickPlaneParams::GetMemberMask() {
    DynArray<comms::cVec3>& points = PickSurface.points;
    for (int i = 0; i < points.Count() && i < kPickPointSlots; ++i) {
        PickPtParams2& h = PickPointHandles[i];
        if (h.Name.empty()) h.Name = "Point #" + std::to_string(i + 1);
        h.Index = i;
        h.Point = points[i];
        PickPointStore[i] = points[i];
    }
    const int kind = PickPlaneKind;
    if (kind >= 1) {
        const int wanted = kind + 2 < kPickPointSlots ? kind + 2 : kPickPointSlots;
        if (points.Count() > wanted) points.RemoveRange(wanted, points.Count() - wanted);
        while (points.Count() < wanted) points.Add(PickPointStore[points.Count()]);
    }
    return 1 << kind;
}

void PickPlaneParams::AxisX() { PickPlaneNormal = comms::cVec3::AxisX; }
void PickPlaneParams::AxisMinusX() { PickPlaneNormal = voxel::AxisMinusX; }
void PickPlaneParams::AxisY() { PickPlaneNormal = comms::cVec3::AxisY; }
void PickPlaneParams::AxisMinusY() { PickPlaneNormal = comms::cVec3::AxisNegY; }
void PickPlaneParams::AxisZ() { PickPlaneNormal = comms::cVec3::AxisZ; }
void PickPlaneParams::AxisMinusZ() { PickPlaneNormal = comms::cVec3::AxisNegZ; }

}  // namespace voxel
