// The point under the pointer in the retopology room, around which the view
// turns: the sculpture's surface first, else what the retopology mesh gives
// at that place.
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/uv/retopo_pick.h"
#include "scene/model/uv_tool_records.h"
#include "voxel/data/cursor_point.h"
#include "voxel/extensions/screen_depth.h"

namespace retopo {

namespace {

// The last point the mesh gave.
comms::cVec3 PreviousPickPoint(0, 0, 0);

}  // namespace

void RetopoTool::PickAt(float x, float y) {
    BasicTool::PickAt(x, y);
    if (voxel::VoxelPickFound()) return;
    ClusteredMesh& m = Mesh;
    const int mode = GetWorkMode();
    comms::cVec3 point;
    bool found = false;
    if (m.Hover.Vertex >= 0) {
        point = m.Hover.Position;
        found = true;
    } else if (m.Hover.EdgeA >= 0 || m.Hover.Face >= 0) {
        found = voxel::ProjectScreenPointToDepth(m.Hover.Position, x, y, point);
    } else if ((mode == 3 || mode == 4) && Strokes.StrokeList.Count() > 1 &&
               Strokes.StrokeList[Strokes.StrokeList.Count() - 1] &&
               Strokes.StrokeList[Strokes.StrokeList.Count() - 1]->Points.NValues > 0) {
        const scene::OneDrawnStroke* last = Strokes.StrokeList[Strokes.StrokeList.Count() - 1];
        found = voxel::ProjectScreenPointToDepth(last->Points[last->Points.NValues - 1].Position, x, y, point);
    } else if (mode != 12) {
        // The same pick as the view's hover: through the window pixel under
        // the pointer position.
        const comms::cVec2 window = PointerWindowPoint(x, y);
        m.Hover = PickRetopoElement(m, int(window.x), int(window.y), PicksVertices(), PicksEdges(), PicksFaces(),
                                    mode >= 3, -1);
        if (m.Hover.Vertex >= 0) {
            found = voxel::ProjectScreenPointToDepth(m.Hover.Position, x, y, point);
            m.Hover.Vertex = -1;
        } else if (mode == 14) {
            found = voxel::ProjectScreenPointToDepth(PreviousPickPoint, x, y, point);
        }
    }
    if (!found) return;
    comms::cVec3 inward(0, 0, 1);
    if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) inward = camera->forward;
    voxel::AnswerVoxelPick(point, inward);
    PreviousPickPoint = point;
}

}  // namespace retopo
