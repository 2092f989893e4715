// The voxel debug overlay: the debug lists drawn over the frame.
#include "voxel/render/debug_overlay.h"

#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/batches.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/draw/scene_render.h"
#include "ui/options/draw2d.h"
#include "ui/options/text_draw.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {

DynArray<ScratchBox> DebugBoxes;
DynArray<DebugSphere> DebugSpheres;
DynArray<comms::cVec3> DebugScreenPoints;
// Colours pair with elements by index, here and in the other colour lists, so code that adds an
// element without a colour shifts no earlier pair but leaves the tail uncoloured.
DynArray<uint32_t> DebugScreenPointColours;
DynArray<comms::cVec3> DebugScreenLines;
DynArray<uint32_t> DebugScreenLineColours;
DynArray<DebugCell> DebugCells;
DynArray<DebugLabel> DebugLabels;

namespace {

namespace RS = comms::RenderSystem;

constexpr int kEscape = 27;
constexpr uint32_t kMissingColour = 0xFFFF00FFu;

// Guards only the upper end, so i must not be negative. With three points and one colour, point 0
// takes its own colour and points 1 and 2 get kMissingColour.
uint32_t ColourAt(const DynArray<uint32_t>& colours, int i) { return i < colours.Count() ? colours[i] : kMissingColour; }

// The start and end of one list's drawing.
void Begin(bool depthTest) {
    RS::ResetShaderOverride();
    RS::SetDepthTest(depthTest);
}
template <class T>
void End(DynArray<T>& list) {
    // Flushed while this list's depth test is still set, because the next Begin may switch it for
    // whatever is drawn afterwards.
    RS::FlushAll();
    if (app::IsKeyPressed(kEscape)) list.Free();
}
template <class T, class U>
void End(DynArray<T>& list, DynArray<U>& colours) {
    RS::FlushAll();
    // Both lists go together. Colours left behind would be matched by index to the next elements
    // added.
    if (app::IsKeyPressed(kEscape)) list.Free(), colours.Free();
}

void BoxEdges(const comms::cVec3& lo, const comms::cVec3& hi, uint32_t colour) {
    // Bits 0, 1 and 2 of c choose hi over lo for x, y and z, so corner 5 is (hi.x, lo.y, hi.z).
    auto corner = [&](int c) {
        return comms::cVec3(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
    };
    // An edge joins two corners that differ in one bit and is drawn only from the corner where
    // that bit is clear. This halves the 24 corner and bit pairs to the 12 edges; corner 0 starts
    // three and corner 7 none.
    for (int c = 0; c < 8; ++c)
        for (int bit : {1, 2, 4})
            if (!(c & bit)) ui::DrawLine2D(corner(c), corner(c | bit), colour);
}

}  // namespace

// Each section stands alone: an empty list is skipped without touching render state, otherwise
// Begin, the drawing and the flush run in that order. Sections without a depth test draw over what
// earlier ones left.
void DrawVoxelDebugOverlay() {
    if (ScratchPoints.Count() > 0) {
        Begin(false);
        // All the large squares go first and the small ones second, so a point partly covered by a
        // neighbour's large square still shows a pixel in its own colour.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < ScratchPoints.Count(); ++i) {
                // Projected so that a point behind the camera has no depth.
                comms::cVec3 p = ScratchPoints[i];
                // Overwrites its argument with the screen position, hence the copy; the list keeps
                // world positions for the next frame.
                paint::WorldToScreenClipped(p);
                if (p.z <= 0) continue;
                const float side = pass == 0 ? 5.0f : 1.0f;
                ui::FillRect(p.x, p.y, side, side, ColourAt(ScratchPointColours, i));
            }
        End(ScratchPoints, ScratchPointColours);
    }
    if (DebugBoxes.Count() > 0) {
        Begin(true);
        for (int i = 0; i < DebugBoxes.Count(); ++i) {
            const ScratchBox& b = DebugBoxes[i];
            comms::cBounds box = comms::cBounds::Empty();
            box.Extend(comms::cVec3(float(b.min[0]), float(b.min[1]), float(b.min[2])));
            box.Extend(comms::cVec3(float(b.max[0]), float(b.max[1]), float(b.max[2])));
            scene::DrawBoundingBox(box);
        }
        End(DebugBoxes);
    }
    if (ScratchBoxes.Count() > 0) {
        Begin(true);
        for (int i = 0; i < ScratchBoxes.Count(); ++i) {
            const ScratchBox& b = ScratchBoxes[i];
            BoxEdges(comms::cVec3(float(b.min[0]), float(b.min[1]), float(b.min[2])),
                     comms::cVec3(float(b.max[0]), float(b.max[1]), float(b.max[2])), ColourAt(ScratchBoxColours, i));
        }
        End(ScratchBoxes, ScratchBoxColours);
    }
    if (DebugSpheres.Count() > 0) {
        Begin(true);
        for (int i = 0; i < DebugSpheres.Count(); ++i) {
            const DebugSphere& s = DebugSpheres[i];
            app::DrawDebugSphere(s.centre.x, s.centre.y, s.centre.z, s.radius, s.colour, s.radius > 8);
        }
        End(DebugSpheres);
    }
    if (DebugScreenPoints.Count() > 0) {
        Begin(false);
        for (int i = 0; i < DebugScreenPoints.Count(); ++i)
            ui::DrawPointSquare(DebugScreenPoints[i].x, DebugScreenPoints[i].y, 1.0f, ColourAt(DebugScreenPointColours, i));
        End(DebugScreenPoints, DebugScreenPointColours);
    }
    if (DebugScreenLines.Count() > 0) {
        Begin(false);
        for (int i = 0; i + 1 < DebugScreenLines.Count(); i += 2) {
            const comms::cVec3 &a = DebugScreenLines[i], &b = DebugScreenLines[i + 1];
            ui::DrawLineZ(a.x, a.y, b.x, b.y, 0.0f, ColourAt(DebugScreenLineColours, i),
                          ColourAt(DebugScreenLineColours, i + 1));
        }
        End(DebugScreenLines, DebugScreenLineColours);
    }
    if (ScratchSegments.Count() > 0) {
        Begin(true);
        // Clearing the lowest bit drops an unpaired last point, so 5 becomes 4 and a single point
        // draws nothing.
        const int even = ScratchSegments.Count() & ~1;
        for (int i = 0; i < even; i += 2)
            ui::DrawLine2DColors(ScratchSegments[i], ScratchSegments[i + 1], ColourAt(ScratchSegmentColours, i),
                                 ColourAt(ScratchSegmentColours, i + 1));
        End(ScratchSegments, ScratchSegmentColours);
    }
    if (DebugCells.Count() > 0) {
        Begin(true);
        // One edge length serves every listed cell, taken from the current volume or 8 without
        // one. At edge 8, cell (2, 0, -1) spans x 16 to 24, y 0 to 8 and z -8 to 0.
        const float e = CurrentVolume ? float(CurrentVolume->cellEdge) : 8.0f;
        for (int i = 0; i < DebugCells.Count(); ++i) {
            const DebugCell& c = DebugCells[i];
            comms::cBounds box = comms::cBounds::Empty();
            const comms::cVec3 lo(float(c.x) * e, float(c.y) * e, float(c.z) * e);
            box.Extend(lo);
            box.Extend(lo + comms::cVec3(e, e, e));
            scene::DrawBoundingBox(box);
        }
        End(DebugCells);
    }
    if (DebugLabels.Count() > 0) {
        if (app::IsCtrlPressed() && app::IsAltPressed()) {
            Begin(false);
            for (int i = 0; i < DebugLabels.Count(); ++i) {
                const DebugLabel& l = DebugLabels[i];
                comms::cVec3 p = l.position;
                paint::WorldToScreenClipped(p);
                if (p.z <= 0) continue;
                // The extra 2 leaves one pixel on each side of the stated size, and the backing
                // rectangle is centred on the projected point.
                const float w = float(l.width) + 2, h = float(l.height) + 2;
                ui::FillRect(p.x - w / 2, p.y - h / 2, w, h, 0x40000000u);
                // Passed by address, so it is set afresh for each label rather than shared across
                // the loop.
                int limit = 10000;  // one line per label
                ui::DrawTextEx(int(p.x), int(p.y), l.text.c_str(), 12, l.colour, &limit, 0, 0, true);
            }
            RS::FlushAll();
        }
        // Kept outside the Ctrl and Alt test, which is why this section flushes by itself instead
        // of calling End: Escape must empty the labels even when they are hidden.
        if (app::IsKeyPressed(kEscape)) DebugLabels.Free();
    }
}

}  // namespace voxel
