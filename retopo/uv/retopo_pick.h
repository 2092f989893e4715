#pragma once
// The vertex, edge or face of the retopology mesh under a window point.

#include "retopo/mesh/clustered_mesh.h"

namespace retopo {

// Casts the pick ray under window pixel (x, y) (y down) against the shown
// faces of the current UV set that face the viewer, then chooses the
// nearest vertex, edge or the face by world distances. excludedVertex is
// never answered in the vertex-only mode. Nothing under the point: every
// index -1.
RetopoPick PickRetopoElement(ClusteredMesh& mesh, int x, int y, bool pickVertices, bool pickEdges, bool pickFaces,
                             bool checkSurface, int excludedVertex);

// The window pixel (y down) under the pointer as the pointer queries give it
// (app::GetCursorPos2D: y up from the viewport's bottom), the point whose
// pick ray runs through the pixel the view draws under the pointer.
comms::cVec2 PointerWindowPoint();
// The same for a pointer position given in the frame of app::GetCursorPos2D.
comms::cVec2 PointerWindowPoint(float x, float y);

}  // namespace retopo
