// Addressing micro-vertices by (face, column, row) where column and row may
// lie outside the face's patch: the walk continues into the neighbouring
// patches across shared edges.

#include <utility>

#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/draw/patch_texel.h"

namespace scene {

namespace {

// Walk limit: a position further out than this many faces is not followed.
constexpr int kMaxWalkSteps = 8;
constexpr uint32_t kSubstituteColor = 0x808080;

enum class Side { Below, Right, Above, Left };

// Maps position p along an edge of a + 1 micro-vertices onto one of b + 1.
int Rescale(int p, int a, int b) {
    if (a == b || p < 0) return p;
    if (p > a) return p + (b - a);
    if (a == 0) return 0;
    return (b * p + a / 2) / a;
}

int Neighbour(const FacePatch& face, Side side) {
    switch (side) {
        case Side::Below: return face.NeighbourBelow;
        case Side::Right: return face.NeighbourRight;
        case Side::Above: return face.NeighbourAbove;
        case Side::Left: return face.NeighbourLeft;
    }
    return -1;
}

bool HasPatch(const FacePatch& face) { return face.MicroVertices && face.Width > 0 && face.Height > 0; }

// Stand-in record handed out when a walk ends on a face without a patch and
// the caller gave none of its own. One per thread: lookups run inside
// parallel face loops.
thread_local PatchMicroVertex defaultSubstitute{};

}  // namespace

PatchTexelRef PaintScene::ResolvePatchTexel(int f, int c, int r, PatchMicroVertex* substitute, bool noSubstitute) {
    if (f < 0 || f >= Faces.NValues) return {nullptr, c, r, f, 0, 0};
    const FacePatch& start = Faces[f];
    if (!HasPatch(start)) return {nullptr, c, r, f, start.Width, start.Height};

    int cur = f;
    int wm = start.Width - 1, hm = start.Height - 1;
    for (int step = 0; step < kMaxWalkSteps; ++step) {
        // The position in cur's own frame, kept for the open-border answer.
        const int ownC = c, ownR = r, ownW = wm + 1, ownH = hm + 1;

        // Turn the patch so that the crossing lies on its left edge: then
        // c < 0 counts the steps past the edge and r runs along it.
        Side side;
        if (r < 0) {
            std::swap(c, r);
            std::swap(wm, hm);
            r = hm - r;
            side = Side::Below;
        } else if (c > wm) {
            c = wm - c;
            r = hm - r;
            side = Side::Right;
        } else if (r > hm) {
            std::swap(c, r);
            std::swap(wm, hm);
            c = wm - c;
            side = Side::Above;
        } else if (c < 0) {
            side = Side::Left;
        } else {
            break;
        }

        const int n = Neighbour(Faces[cur], side);
        if (n < 0 || n >= Faces.NValues) {
            // An open border. Without a substitute there is no micro-vertex;
            // otherwise the nearest one of the face the walk stands on.
            if (noSubstitute) return {nullptr, c, r, cur, 0, 0};
            const FacePatch& here = Faces[cur];
            if (HasPatch(here) && here.Width == ownW && here.Height == ownH) {
                int cc = ownC < 0 ? 0 : (ownC >= ownW ? ownW - 1 : ownC);
                int rc = ownR < 0 ? 0 : (ownR >= ownH ? ownH - 1 : ownR);
                return {here.MicroVertices + rc * ownW + cc, cc, rc, cur, ownW, ownH};
            }
            break;  // the walk stands on a face without patch
        }

        const FacePatch& next = Faces[n];
        const int nw = next.Width, nh = next.Height;
        if (next.NeighbourRight == cur) {
            c = c + nw;
            r = Rescale(r, hm, nh - 1);
        } else if (next.NeighbourLeft == cur) {
            c = -1 - c;
            r = hm - r;
            r = Rescale(r, hm, nh - 1);
        } else if (next.NeighbourBelow == cur) {
            std::swap(c, r);
            r = -1 - r;
            c = Rescale(c, hm, nw - 1);
        } else if (next.NeighbourAbove == cur) {
            std::swap(c, r);
            c = hm - c;
            r = r + nh;
            c = Rescale(c, hm, nw - 1);
        }
        cur = n;
        wm = nw - 1;
        hm = nh - 1;
        if (wm < 0 || hm < 0) break;
    }

    const FacePatch& end = Faces[cur];
    if (HasPatch(end) && end.Width == wm + 1 && end.Height == hm + 1) {
        c = c < 0 ? 0 : (c > wm ? wm : c);
        r = r < 0 ? 0 : (r > hm ? hm : r);
        return {end.MicroVertices + r * (wm + 1) + c, c, r, cur, wm + 1, hm + 1};
    }

    PatchMicroVertex* record = substitute ? substitute : &defaultSubstitute;
    record->Normal.Set(0.0f, 0.0f, 0.0f);
    record->Color = kSubstituteColor;
    record->Freeze = 0.0f;
    record->Weight = 0.0f;
    return {noSubstitute ? nullptr : record, c, r, cur, wm + 1, hm + 1};
}

PatchTexelRef PaintScene::ResolvePatchTexelClamped(int f, int c, int r) {
    PatchTexelRef found = ResolvePatchTexel(f, c, r, nullptr, true);
    if (found.Point) return found;
    int w = (f >= 0 && f < Faces.NValues) ? Faces[f].Width : 0;
    int h = (f >= 0 && f < Faces.NValues) ? Faces[f].Height : 0;
    c = c > w - 1 ? w - 1 : c;
    c = c < 0 ? 0 : c;
    r = r > h - 1 ? h - 1 : r;
    r = r < 0 ? 0 : r;
    return ResolvePatchTexel(f, c, r, nullptr, false);
}

void PaintScene::ComputeMicroVertexNormal(const PatchTexelRef& ref) {
    if (!ref.Point) return;
    PatchTexelRef left = ResolvePatchTexel(ref.Face, ref.Column - 1, ref.Row, nullptr, true);
    PatchTexelRef right = ResolvePatchTexel(ref.Face, ref.Column + 1, ref.Row, nullptr, true);
    PatchTexelRef down = ResolvePatchTexel(ref.Face, ref.Column, ref.Row - 1, nullptr, true);
    PatchTexelRef up = ResolvePatchTexel(ref.Face, ref.Column, ref.Row + 1, nullptr, true);
    if (!left.Point || !right.Point || !down.Point || !up.Point) return;
    comms::cVec3 n = comms::cVec3::Cross(right.Point->Position - left.Point->Position,
                                         up.Point->Position - down.Point->Position);
    n.Normalize();
    ref.Point->Normal = n;
}

}  // namespace scene
