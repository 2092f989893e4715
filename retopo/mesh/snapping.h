#pragma once
// Snapping of retopology vertices onto the sculpture: every operation that
// makes or moves a vertex passes its position through
// ClusteredMesh::SnapToSurface, which follows these options. The method is
// the application option "SnappingMethod2" (ui::opt::SnappingMethod2):
// 0 "SnapToOuter", 1 "SnapToNearestAlongNormal", 2 "SnapToNearestVertex".

namespace retopo {

// Snapping on (panel key "AutoSnap"); on at start.
extern bool AutoSnap;

constexpr int kSnapToOuter = 0;
constexpr int kSnapToNearestAlongNormal = 1;
constexpr int kSnapToNearestVertex = 2;

// Face codes of SnapToSurface beside a face index.
constexpr int kSnapOff = -2;
constexpr int kSnapNearest = -3;

}  // namespace retopo
