// The mirror passes of a symmetric stroke: the dab state is switched to one
// mirrored copy (from the per-copy tables the dab placement fills) and back.
#include "comms/render/batches.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/tool/symmetry_cache.h"
#include "scene/picks/surface_pick.h"

namespace paint {

using comms::cMat4;
using comms::cVec3;

namespace {

// One save slot per switched item: passes do not nest.
struct PassSave {
    cVec3 pickPoint, prev, cur, ref, centre, direction, placedDirection, viewDir, viewUp, strokeDir;
    float phase, prevPhase, pressure, prevPressure;
    int pickFace;
    scene::SurfacePick* pick;
    cMat4 viewProjection;
};
// Begin fills this single slot and End reads it back, so a second Begin before End would overwrite
// the stroke's own state; g_inPass blocks that.
PassSave g_save;
bool g_inPass = false;

// Bits 0, 1 and 2 of h flip x, y and z: h = 5 gives (-1, 1, -1).
cVec3 Signs(int h) { return cVec3(h & 1 ? -1.0f : 1.0f, h & 2 ? -1.0f : 1.0f, h & 4 ? -1.0f : 1.0f); }

}  // namespace

// Writes the copy numbers to visit and returns how many there are. Copy 0, the stroke itself, is
// left out. The z bit varies fastest: flags 5 (x and z) give 4, 1, 5, and flags 0 give none. All
// three flags fill the seven places of out.
int SymmetryPassOrder(int flags, int mode, int out[7]) {
    if (mode == -1) {
        out[0] = 1;
        return 1;
    }
    const int bi = flags & 1, bj = (flags >> 1) & 1, bk = (flags >> 2) & 1;
    int n = 0;
    for (int i = 0; i <= bi; ++i)
        for (int j = 0; j <= bj; ++j)
            for (int k = 0; k <= bk; ++k)
                if (i || j || k) out[n++] = i + 2 * j + 4 * k;
    return n;
}

// Scales the offset from the symmetry centre, so a sign of 1 keeps the coordinate: with c.x = 10,
// p.x = 12 and sx = -1 the result is 8.
void MirrorPoint(cVec3& p, float sx, float sy, float sz) {
    const cVec3& c = SymmetryCentre;
    p.Set(c.x + (p.x - c.x) * sx, c.y + (p.y - c.y) * sy, c.z + (p.z - c.z) * sz);
}

// Saves the stroke state, then overwrites it with copy h. The tables must be filled before the
// call. An h outside 1 to 7, or a pass already open, changes nothing.
void BeginSymmetryPass(int h) {
    if (h < 1 || h > 7 || g_inPass) return;
    StrokeState& s = Stroke;
    PassSave& v = g_save;
    v.pick = s.Pick;
    if (v.pick) {
        v.pickPoint = s.Pick->Point;
        v.pickFace = s.Pick->Face;
    }
    v.prev = s.PrevPoint;
    v.cur = s.CurPoint;
    v.ref = s.RefPoint;
    v.centre = s.Centre;
    v.direction = s.PenNormal;
    v.placedDirection = s.DabNormal;
    v.viewDir = s.ViewDir;
    v.viewUp = s.ViewUp;
    v.strokeDir = s.Direction;
    v.phase = s.StripOffset;
    v.prevPhase = s.PrevStripOffset;
    // No table replaces the pressures here; saving them lets EndSymmetryPass undo what happens to
    // them during the pass.
    v.pressure = s.PressureScale;
    v.prevPressure = s.PrevPressureScale;
    v.viewProjection = *comms::RenderSystem::GetSceneParams();
    g_inPass = true;

    // Positions, phases and the pick face from the copy's tables.
    s.CurPoint = s.CopyCur[h];
    s.PrevPoint = s.CopyPrev[h];
    s.RefPoint = s.CopyRef[h];
    s.Centre = s.CopyCentre[h];
    s.DabNormal = s.CopyNormal[h];
    s.StripOffset = s.CopyStripOffset[h];
    s.PrevStripOffset = s.CopyPrevStripOffset[h];
    if (v.pick) {
        s.Pick->Point = s.CopyCur[h];
        s.Pick->Face = s.CopyFace[h];
    }

    if (h == 1 && SymmetryMode == -1) {
        // The retopology mesh's symmetry: directions and the transform follow
        // its local linear map; the mirror signs stay (1, 1, 1).
        retopo::TopoSymmFrame frame;
        // On this return the positions are already switched while the directions are not; g_inPass
        // is set, so EndSymmetryPass still restores everything.
        if (!frame.Prepare()) return;
        const comms::cMat3 l = frame.LocalLinearMap(s.CurPoint);
        s.ViewDir = s.ViewDir * l;
        s.ViewUp = s.ViewUp * l;
        s.PenNormal = s.PenNormal * l;
        comms::RenderSystem::SetSceneParams(cMat4::FromMat3(l, cVec3(0, 0, 0)) * v.viewProjection);
        return;
    }

    const cVec3 sign = Signs(h);
    s.MirrorSigns = sign;
    // t becomes centre - centre * sign: twice the centre on a flipped axis and 0 on the others.
    // With it the matrix mirrors about the centre, as MirrorPoint does, and not about the origin.
    cVec3 t = SymmetryCentre;
    t.MulComponents(sign);
    t = SymmetryCentre - t;
    s.ViewDir.MulComponents(sign);
    s.ViewUp.MulComponents(sign);
    s.PenNormal.MulComponents(sign);
    s.Direction.MulComponents(sign);
    cMat4 m = cMat4::ScalingXYZ(sign.x, sign.y, sign.z);
    m[12] = t.x, m[13] = t.y, m[14] = t.z;
    // The mirror stands on the left, so with row vectors it acts before the view projection.
    comms::RenderSystem::SetSceneParams(m * v.viewProjection);
}

void EndSymmetryPass(int h) {
    if (!g_inPass) return;
    g_inPass = false;
    StrokeState& s = Stroke;
    const PassSave& v = g_save;
    // The copy keeps its own strip offset from dab to dab, so it must be stored before the
    // stroke's offset is put back below.
    if (h >= 1 && h <= 7) s.CopyStripOffset[h] = s.StripOffset;
    s.PrevPoint = v.prev;
    s.CurPoint = v.cur;
    s.RefPoint = v.ref;
    s.Centre = v.centre;
    s.PenNormal = v.direction;
    s.DabNormal = v.placedDirection;
    s.ViewDir = v.viewDir;
    s.ViewUp = v.viewUp;
    s.Direction = v.strokeDir;
    s.StripOffset = v.phase;
    s.PrevStripOffset = v.prevPhase;
    s.PressureScale = v.pressure;
    s.PrevPressureScale = v.prevPressure;
    // Restores through the saved pointer, so the values return to the pick they came from even if
    // Stroke.Pick has changed since.
    if (v.pick) {
        v.pick->Point = v.pickPoint;
        v.pick->Face = v.pickFace;
    }
    comms::RenderSystem::SetSceneParams(v.viewProjection);
    s.MirrorSigns = cVec3(1, 1, 1);
}

}  // namespace paint
