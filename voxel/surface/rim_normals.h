#pragma once
// Normal upkeep and rim smoothing over the cells of a CellTriSet for edits
// that rewrite cell meshes directly (the extrude tool's band). A normal's
// length carries the pin weight (1 + pinWeight / 65535); a normal scaled to
// a huge length pins its vertex: it keeps its direction through the sums
// and is never shared with the vertex's copies.

#include <unordered_set>

#include <cstdint>

namespace voxel {

struct CellTriSet;

// With zero, every vertex normal of the set's cells becomes (0, 0, 0)
// first. Then each triangle adds its area-weighted face normal to its three
// corners; every vertex whose id carries no changed mark is normalised and
// scaled by its pin weight.
void AccumulateSetNormals(CellTriSet& set, bool zero);
// Every copy of one vertex within the set's cells (same id; the same
// lattice edge for vertices without id) takes the sum of the copies'
// normals shorter than 100, normalised and scaled by its own pin weight. A
// group without such a normal keeps its normals.
void SyncSharedVertexNormals(CellTriSet& set);
// passes + 1 passes over the selected vertex ids (masked): each moves a
// selected vertex towards the mean of the next corners around it, its
// motion along the normal cut to (1 - strength), weighted by how close its
// pin weight is to the rim's; unselected and unweighted vertices are pinned.
// The first pass backs every cell up. Normals follow after each pass.
void SmoothExtrusionRim(CellTriSet& set, float passes, float strength, const std::unordered_set<uint32_t>& selected);

}  // namespace voxel
