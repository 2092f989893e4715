// Building a face patch: everything derived from the positions of a face's
// micro-vertices (normals, the curved flag and its marker, the normal-map
// layers, the corner vertices), and the per-face jobs of the parallel loop.

#include "scene/faces/face_patch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "comms/core/patches.h"
#include "paint/layers/layers.h"
#include "scene/file/micro_vertex_import.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"

namespace scene {

using comms::cVec3;

namespace {

// The micro-vertex at (c, r) of face f: read directly inside the patch,
// through the neighbour walk outside it; Point is null where there is none.
PatchTexelRef Lookup(PaintScene& s, int f, int c, int r) {
    const FacePatch& face = s.Faces[f];
    if (c >= 0 && r >= 0 && c < face.Width && r < face.Height)
        return {face.MicroVertices + r * face.Width + c, c, r, f, face.Width, face.Height};
    return s.ResolvePatchTexel(f, c, r, nullptr, true);
}

// The normal at a micro-vertex from its four neighbours, continuing into the
// adjacent faces; a neighbour that does not resolve is replaced by the
// micro-vertex itself. False when they span no direction.
bool EstimateNormal(PaintScene& s, const PatchTexelRef& at, cVec3& out) {
    auto position = [&](int c, int r) -> const cVec3& {
        const PatchMicroVertex* p = Lookup(s, at.Face, c, r).Point;
        return p ? p->Position : at.Point->Position;
    };
    cVec3 n = cVec3::Cross(position(at.Column + 1, at.Row) - position(at.Column - 1, at.Row),
                           position(at.Column, at.Row + 1) - position(at.Column, at.Row - 1));
    if (!(n.LengthSq() > 0.0f)) return false;
    n.Normalize();
    out = n;
    return true;
}

// Tangent frame of a face corner for the normal-map layers: with Q = T x B,
// the pair (B x Q, Q x T), not normalised.
void CornerFrame(const FaceCorner& c, cVec3& t, cVec3& b) {
    const cVec3 q = cVec3::Cross(c.Tangent, c.Bitangent);
    t = cVec3::Cross(c.Bitangent, q);
    b = cVec3::Cross(q, c.Tangent);
}

// X0 + u (X1 - X0) + v (X3 - X0) + u v (X0 - X1 + X2 - X3).
cVec3 Bilinear(const cVec3 x[4], float u, float v) {
    return x[0] + (x[1] - x[0]) * u + (x[3] - x[0]) * v + (x[0] - x[1] + x[2] - x[3]) * (u * v);
}

void ApplyNormalMap(PatchMicroVertex* mv, int w, int h, const LayerMicroVertex* texels, const cVec3 frameT[4],
                    const cVec3 frameB[4]) {
    for (int j = 0; j < h; ++j) {
        const float v = (float(j) + 0.5f) / float(h);
        for (int i = 0; i < w; ++i) {
            const float u = (float(i) + 0.5f) / float(w);
            const cVec3 t = Bilinear(frameT, u, v);
            const cVec3 b = Bilinear(frameB, u, v);
            const LayerMicroVertex& texel = texels[j * w + i];
            const float s = texel.Opacity;
            const float c1 = float((texel.Color >> 16) & 0xFF) - 128.0f;
            const float c2 = float((texel.Color >> 8) & 0xFF) - 128.0f;
            const float c3 = float(texel.Color & 0xFF) - 128.0f;
            cVec3 n(s * c1, s * c2, s * c3 + (1.0f - s) * 127.0f);
            n.Normalize();
            PatchMicroVertex& m = mv[j * w + i];
            cVec3 bent = t * n.x - b * n.y + m.Normal * n.z;
            if (bent.LengthSq() > 0.0f) m.Normal = bent.Normalized();
        }
    }
}

}  // namespace

bool ClaimVertexMark(uint8_t& mark) { return std::atomic_ref<uint8_t>(mark).exchange(0, std::memory_order_acq_rel) != 0; }

void PaintScene::BuildFacePatch(int f, bool copyBaseNormals) {
    if (f < 0 || f >= Faces.NValues) return;
    FacePatch& face = Faces[f];
    PatchMicroVertex* mv = face.MicroVertices;
    const int w = face.Width, h = face.Height;
    if (!mv || w <= 0 || h <= 0) return;

    // Flat reference: the bilinear patch through the four corner micro-vertices.
    const cVec3 p00 = mv[0].Position, p10 = mv[w - 1].Position;
    const cVec3 p01 = mv[(h - 1) * w].Position, p11 = mv[(h - 1) * w + w - 1].Position;
    const float length = (p00 - p01).Length() + (p10 - p11).Length();
    const cVec3 du = p10 - p00, dv = p01 - p00, duv = p11 - p10 - p01 + p00;
    // With a single row or column there is no reference to measure against.
    const bool measure = w > 1 && h > 1;
    float dmax = 0.0f;
    int markerU = w / 2, markerV = h / 2;

    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            PatchMicroVertex& m = mv[j * w + i];
            if (i > 0 && j > 0 && i < w - 1 && j < h - 1) {
                // Inside the patch the four neighbours are read directly, as
                // EstimateNormal reads them.
                cVec3 n = cVec3::Cross(mv[j * w + i + 1].Position - mv[j * w + i - 1].Position,
                                       mv[(j + 1) * w + i].Position - mv[(j - 1) * w + i].Position);
                if (n.LengthSq() > 0.0f) {
                    n.Normalize();
                    m.Normal = n;
                }
            } else {
                cVec3 n;
                if (EstimateNormal(*this, PatchTexelRef{&m, i, j, f, w, h}, n)) m.Normal = n;
            }
            if (copyBaseNormals) m.BaseNormal = m.Normal;
            if (!measure) continue;
            const float u = float(i) / float(w - 1), v = float(j) / float(h - 1);
            const float d = (m.Position - (p00 + du * u + dv * v + duv * (u * v))).LengthSq();
            if (d > dmax) {
                dmax = d;
                markerU = i;
                markerV = j;
            }
        }
    }
    // A patch is curved when its farthest point lies more than 1 % of the
    // end columns' length off the flat reference (any distance when both
    // columns have zero length).
    const bool curved = w > 2 && h > 2 && dmax > 0.0f && (length == 0.0f || std::sqrt(dmax) / length > 0.01f);
    face.DrawFlag = curved ? 1 : 0;
    face.MarkerU = uint8_t(markerU & 0xFF);
    face.MarkerV = uint8_t(markerV & 0xFF);

    int corners[4];
    const bool haveCorners = FirstFourLoopEntries(*this, f, corners);

    // Normal-map layers, each acting on the normals the previous one left.
    bool framesReady = false;
    cVec3 frameT[4], frameB[4];
    for (const FaceLayerBlock& block : face.LayerBlocks) {
        if (!block.Data || !block.Layer || !block.Layer->Visible || block.Layer->ColorOp != LOP_NORMALMAP) continue;
        if (!framesReady) {
            for (int k = 0; k < 4; ++k) {
                frameT[k] = frameB[k] = cVec3(0.0f, 0.0f, 0.0f);
                if (haveCorners) CornerFrame(Corners[corners[k]], frameT[k], frameB[k]);
            }
            framesReady = true;
        }
        ApplyNormalMap(mv, w, h, block.Data, frameT, frameB);
    }

    // Corner vertices asked for refresh: each patch corner lies between four
    // micro-vertices; the straight continuation of each diagonal to the corner
    // (micro-vertices sit at texel centres) gives the position.
    if (!haveCorners) return;
    static constexpr int kCornerAt[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static constexpr int kInner[4][2] = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}};
    static constexpr int kOuter[4][2] = {{-2, -2}, {-2, 1}, {1, -2}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        const FaceCorner& corner = Corners[corners[k]];
        if (corner.VertexIndex >= uint32_t(Vertices.NValues)) continue;
        SceneVertex& vertex = Vertices[int(corner.VertexIndex)];
        if (!ClaimVertexMark(vertex.Mark)) continue;
        const int cx = kCornerAt[k][0] * w, cy = kCornerAt[k][1] * h;
        cVec3 positionSum(0.0f, 0.0f, 0.0f), normalSum(0.0f, 0.0f, 0.0f);
        int count = 0;
        for (int m = 0; m < 4; ++m) {
            const PatchTexelRef a = Lookup(*this, f, cx + kInner[m][0], cy + kInner[m][1]);
            if (!a.Point) continue;
            const PatchMicroVertex* b = Lookup(*this, f, cx + kOuter[m][0], cy + kOuter[m][1]).Point;
            positionSum += b ? a.Point->Position * 1.5f - b->Position * 0.5f : a.Point->Position;
            // While the base normals are being copied, another face's are
            // written by its own job at this moment: take the value that job
            // writes, computed from positions, which no job changes.
            cVec3 n;
            if (!copyBaseNormals || a.Face == f) normalSum += a.Point->BaseNormal;
            else if (EstimateNormal(*this, a, n)) normalSum += n;
            ++count;
        }
        if (count == 0) continue;
        vertex.Position = positionSum / float(count);
        vertex.Weight = 1.0f;
        if (corner.NormalIndex < uint32_t(Normals.NValues) && normalSum.LengthSq() > 0.0f)
            Normals[int(corner.NormalIndex)] = normalSum.Normalized();
    }
}

void BuildFacePatchJob(int face) { CurrentPaintScene->BuildFacePatch(face, false); }

void BuildFacePatchWithBaseJob(int face) { CurrentPaintScene->BuildFacePatch(face, true); }

void CompositeFaceCallback(int face) { paint::CompositeFaceLayers(*CurrentPaintScene, face); }

// The micro-vertex grid of a face built by the micro-vertex import: a face
// whose counts were set keeps them; any other face gets as many micro-vertices
// along each side as the mean UV length of its two opposite edges holds
// spacings.
// Micro-vertex (i, j) sits at the texel centre ((i + 0.5) / w, (j + 0.5) / h)
// of the face's patch, as the redraw lays it into the face's texture
// footprint: the bilinear patch through the four corners, or, when the model
// is smoothed (MicroVertexSmooth), the bicubic patch through the corners and
// their normals, whose edges depend only on the edge's two corners, so that
// neighbouring faces meet without a crease and the normals taken from the
// positions run on smoothly across the face borders. A face built already is
// left as it is (the build runs once for every material).
void PaintScene::BuildFaceMicroVertices(int f) {
    if (f < 0 || f >= Faces.NValues) return;
    FacePatch& face = Faces[f];
    if (face.MicroVertices) return;
    int corners[4];
    if (!FirstFourLoopEntries(*this, f, corners)) return;
    cVec3 p[4], n[4];
    float u[4], v[4];
    for (int k = 0; k < 4; ++k) {
        if (corners[k] < 0 || corners[k] >= Corners.NValues) return;
        const FaceCorner& c = Corners[corners[k]];
        if (c.VertexIndex >= uint32_t(Vertices.NValues)) return;
        p[k] = Vertices[int(c.VertexIndex)].Position;
        n[k] = c.NormalIndex < uint32_t(Normals.NValues) ? Normals[int(c.NormalIndex)] : cVec3(0.0f, 0.0f, 0.0f);
        u[k] = c.U, v[k] = c.V;
    }
    // The redraw draws a patch of (w + 2) x (h + 2) points in one batch.
    constexpr int kMaxSide = 254;
    int w = face.Width, h = face.Height;
    if (w <= 0 || h <= 0) {
        const float spacing = MicroVertexSpacing > 0.0f && std::isfinite(MicroVertexSpacing) ? MicroVertexSpacing : 1.0f;
        auto side = [&](int a, int b, int c, int d) {
            const float la = std::hypot(u[b] - u[a], v[b] - v[a]), lb = std::hypot(u[c] - u[d], v[c] - v[d]);
            const float count = 0.5f * (la + lb) / spacing;
            return std::isfinite(count) ? int(std::clamp(std::lround(count), 1L, long(kMaxSide))) : 1;
        };
        w = side(0, 1, 2, 3);
        h = side(0, 3, 2, 1);
    }
    w = std::min(w, kMaxSide), h = std::min(h, kMaxSide);
    const size_t count = size_t(w) * size_t(h);
    auto* mv = static_cast<PatchMicroVertex*>(::operator new(count * sizeof(PatchMicroVertex)));
    std::memset(static_cast<void*>(mv), 0, count * sizeof(PatchMicroVertex));
    const cVec3 du = p[1] - p[0], dv = p[3] - p[0], duv = p[2] - p[1] - p[3] + p[0];
    const cVec3 nu = n[1] - n[0], nv = n[3] - n[0], nuv = n[2] - n[1] - n[3] + n[0];
    const bool curved = MicroVertexSmooth != 0;
    comms::BezierQuadPatch patch;
    // u runs from corner 0 to corner 1, v from corner 0 to corner 3.
    if (curved) patch.Setup(p[0], n[0], p[1], n[1], p[3], n[3], p[2], n[2]);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const float s = (float(i) + 0.5f) / float(w), t = (float(j) + 0.5f) / float(h);
            PatchMicroVertex& m = mv[size_t(j) * w + i];
            m.Position = curved ? patch.Evaluate(s, t) : p[0] + du * s + dv * t + duv * (s * t);
            cVec3 normal = n[0] + nu * s + nv * t + nuv * (s * t);
            if (normal.LengthSq() > 0.0f) normal = normal.Normalized();
            m.Normal = m.BaseNormal = normal;
            m.Weight = 1.0f;
        }
    face.Width = int16_t(w);
    face.Height = int16_t(h);
    face.MicroVertices = mv;
    // The positions live in the block of the model's first layer (the
    // composite takes the first block's displacement as the base).
    if (FaceLayerBlock* base = paint::GetFaceLayerData(*this, f, CurrentLayerId, true))
        for (size_t k = 0; k < count; ++k) base->Data[k].Displacement = mv[k].Position;
}

}  // namespace scene
