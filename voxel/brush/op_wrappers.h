#pragma once
// Entry points of voxel operations that take their parameters through
// stored values and run once per symmetry copy of the current volume.

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;

// The cluster dab at every symmetry copy: the stored point (as a point) and
// vector (as a direction) through each copy's transform.
struct ClusterDabInput {
    comms::cVec3 point{0, 0, 0};
    comms::cVec3 vector{0, 0, 0};
};
extern ClusterDabInput ClusterDabStore;
void ClusterDabCopy(const comms::cMat4& copy);
void ClusterDabAllCopies(const comms::cVec3& point, const comms::cVec3& vector);

// The capsule of VolumeObject::CapsuleDab as its field functions read it
// (volume space): start, unit axis, length (never 0), start radius and its
// change to the end, the volume's falloff width and the dab's volume.
struct CapsuleDabField {
    comms::cVec3 start{0, 0, 0};
    comms::cVec3 axis{1, 0, 0};
    float length = 1e-10f;
    float startRadius = 0, radiusChange = 0;
    float falloff = 4;
    VolumeObject* volume = nullptr;
};
extern CapsuleDabField CapsuleDabValues;
// The capsule's occupancy: 0.5 on its surface, growing by 1 per falloff
// width inwards.
float CapsuleDabPlainField(float x, float y, float z);
// The same, limited to the matter of the other shown volumes there.
float CapsuleDabShownVolumesField(float x, float y, float z);
// The capsule dab's subtract switch, set by its starter.
extern bool CapsuleDabSubtract;

// The capsule dab between two world points at every symmetry copy of the
// current volume: the values CapsuleDabCopy reads, then the copies.
struct CapsuleDabInput {
    comms::cVec3 p0{0, 0, 0}, p1{0, 0, 0};
    float r0 = 0, r1 = 0;
    VolumeObject* volume = nullptr;
};
extern CapsuleDabInput CapsuleDabStore;
void CapsuleDabCopy(const comms::cMat4& copy);

// The copy tube between two world points at every symmetry copy of the
// target volume (the copy tool's stroke).
struct CopyTubeDabInput {
    comms::cVec3 p0{0, 0, 0}, p1{0, 0, 0};
    float r0 = 0, r1 = 0;
    bool empty = false;
    VolumeObject* volume = nullptr;
};
extern CopyTubeDabInput CopyTubeDabStore;
void CopyTubeDabCopy(const comms::cMat4& copy);
void CopyTubeDabAllCopies(VolumeObject& target, const comms::cVec3& p0, const comms::cVec3& p1, float r0, float r1,
                          bool empty);

// The hidden-space brush between a volume and its hidden space at every
// symmetry copy of the volume: the matter inside the capsule between two
// world points moves from one volume into the other (forward: into hiding).
struct TwoPointVolumeOpInput {
    VolumeObject* from = nullptr;
    VolumeObject* to = nullptr;
    comms::cVec3 p0{0, 0, 0}, p1{0, 0, 0};
    float r0 = 0, r1 = 0;
};
extern TwoPointVolumeOpInput TwoPointVolumeOpStore;
void TwoPointVolumeOpCopy(const comms::cMat4& copy);
void HiddenSpaceTransferAllCopies(VolumeObject& volume, bool forward, const comms::cVec3& p0, const comms::cVec3& p1,
                                  float r0, float r1);

}  // namespace voxel
