#pragma once
// The UV preview window of the UV tool: a dockable window ("UV_PREV") that
// shows the current UV set's layout in the unit square, the selection, the
// element under the pointer, the UV brush and the transform control that
// moves, scales and turns the selection; while the pointer rests on the
// model it shows the chart under it alone. The window itself is a member
// of the tool (CreatePreviewWindow); these are the pieces its drawing and
// its tests share.

#include <cstdint>

namespace retopo {

class ClusteredMesh;
class UV_map_Tool;

// One step of a drag on the transform control: the pointer moved by
// (dx, dy) pixels while handle grab (100 + handle) was held, with the
// control's centre at (cx, cy) and the pointer now at (px, py). Offsets are
// in UV units (pixels over the view's scales and zoom).
struct UVControlStep {
    float du = 0, dv = 0;
    float angle = 0;
    float scaleU = 1, scaleV = 1;
};
UVControlStep PreviewControlStep(int grab, float dx, float dy, float cx, float cy, float px, float py,
                                 float scaleU, float scaleV, float zoom);

// The transform control is offered: selected points were summed, the
// manipulate switch is on, neither Shift nor Ctrl is held and one of the
// four element switches is on.
bool PreviewShowsControl(const UV_map_Tool& tool, int summedPoints, bool shift, bool ctrl);

// The blend of the island preview: the weighted channels plus half the
// weight sum, over 256, each weight clamped to 0..255.
uint32_t BlendColours(uint32_t a, int weightA, uint32_t b, int weightB);

// The face of the current UV set at (u, v), as ClusteredMesh::PickUVFace
// answers it, kept while the point, the UV set and the layout signature stay
// (an idle frame does not walk the faces again).
int CachedUVFacePick(const ClusteredMesh& mesh, float u, float v);

// The window rectangle (x, y, width, height) that the preview drew in last;
// all zero before.
extern float PreviewDrawnRect[4];

}  // namespace retopo
