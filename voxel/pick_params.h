#pragma once
// The plane-pick records of the voxel tool: the point slots of the outline
// dialog (PickPtParams), the base point records of the picked plane
// (PickPtParams2) and the plane-pick settings (PickPlaneParams) with its six
// axis commands. Their member tables join them with the tool's parameter
// dialogs.

#include <string>

#include "ClassEngine/members.h"
#include "comms/core/math.h"

namespace voxel {

// One point slot of the outline-points dialog.
class PickPtParams : public BaseClass {
    QUIL_VALUE_TYPE(PickPtParams)
};

// One base point record of the picked plane: its caption, its slot and its
// position.
class PickPtParams2 : public BaseClass {
    QUIL_VALUE_TYPE(PickPtParams2)
    std::string Name;
    int Index = 0;
    comms::cVec3 Point{0, 0, 0};
};

// The point handles of the picked plane, one per picked point, and the last
// position of each slot, kept when the point list shrinks.
constexpr int kPickPointSlots = 16;
extern PickPtParams2 PickPointHandles[kPickPointSlots];
extern comms::cVec3 PickPointStore[kPickPointSlots];

// The plane-pick settings: only the BaseClass part; its members are
// program-wide variables. The axis commands set PickPlaneNormal to a unit
// axis.
class PickPlaneParams : public BaseClass {
    QUIL_VALUE_TYPE(PickPlaneParams)

    // 1 << the pick-plane kind. Brings the handles in step with the picked
    // points first: an unnamed handle is named "Point #n", each takes its
    // slot and position (also kept in the store); from "TriangleBased" on the
    // point list is cut or filled from the store to kind + 2 points.
    int GetMemberMask() override;

    void AxisX();       // "X": (1, 0, 0)
    void AxisMinusX();  // "-X": (-1, 0, 0)
    void AxisY();       // "Y": (0, 1, 0)
    void AxisMinusY();  // "-Y": (0, -1, 0)
    void AxisZ();       // "Z": (0, 0, 1)
    void AxisMinusZ();  // "-Z": (0, 0, -1)
};

}  // namespace voxel
