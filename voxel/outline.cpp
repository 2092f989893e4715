// The voxel tool's outline record.
#include "voxel/outline.h"

#include "app/inputquery.h"
#include "paint/stroke_geometry.h"

namespace voxel {

OutlineRecord Outline;

int OutlineRecord::PointUnderCursor() const {
    float pointer[2];
    if (!app::GetCursorPos2D(pointer)) return -1;
    int best = -1;
    // The limit is a squared distance, starting at 64, so no root is taken; an offset of (3, 4)
    // gives 25, which becomes the new limit.
    float bestSq = 8.0f * 8.0f;
    for (int i = 0; i < points.Count(); ++i) {
        comms::cVec3 p = points[i];
        paint::WorldToScreenClipped(p);
        if (p.z == -1000.0f) continue;
        const float dx = p.x - pointer[0], dy = p.y - pointer[1];
        const float d2 = dx * dx + dy * dy;
        // Equality admits a point exactly 8 pixels away and lets the later of two equally near
        // points win.
        if (d2 <= bestSq) {
            bestSq = d2;
            best = i;
        }
    }
    return best;
}

}  // namespace voxel
