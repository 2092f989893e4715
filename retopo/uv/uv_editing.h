#pragma once
// Options of UV editing in the UV view.

namespace retopo {

// The UV brush and the relax keep chart borders where they are (the UV
// tool's "PreserveEdges", shown in brush mode); on at start.
extern bool PreserveEdges;

}  // namespace retopo
