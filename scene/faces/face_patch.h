#pragma once
// The per-face jobs that the parallel face loop runs over a scene, and the
// claim of a vertex shared by faces built at the same time.

#include <cstdint>

namespace scene {

// The jobs the parallel face loop (PaintScene::ForEachFaceParallel) hands
// each face; the loop's jobs have no result.
// PaintScene::BuildFacePatch(face, false) on the scene being processed.
void BuildFacePatchJob(int face);
// PaintScene::BuildFacePatch(face, true) on the scene being processed.
void BuildFacePatchWithBaseJob(int face);
// The layer compositing of one face of the scene being processed.
void CompositeFaceCallback(int face);

// Clears a vertex's mark in one atomic step and answers whether it was set:
// of the faces that share the vertex, exactly one claims it.
bool ClaimVertexMark(uint8_t& mark);

}  // namespace scene
