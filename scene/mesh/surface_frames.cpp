// The surface behind texture positions of a texel store: frames, points and
// normal colours at UV points, the object-space normal export, curvature
// from the shading frame records, the tangent-frame rasterisation of a face,
// the old-UV table and the registry of texel-space operations.
#include "scene/mesh/surface_frames.h"

#include <cmath>
#include <limits>

#include "ClassEngine/dynarray.h"
#include "app/services/ring_offsets.h"
#include "paint/strokes/packed_colour.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/tangent_raster.h"
#include "ui/options/option_values.h"

namespace scene {

using comms::cVec2;
using comms::cVec3;

// Holds copies of the corner UVs and plain grid pointers that it does not own. An entry therefore
// survives the corners being rebuilt, but its Grid can be used only while that grid exists.
UniHash<UniKey3, OldUVTriangle> oldUVTriangles;

namespace {

// Corner loops longer than this give no frame.
constexpr int kMaxLoopEntries = 249;

// Null stands for a corner index outside the scene's array. The callers drop the whole triangle in
// that case.
const FaceCorner* CornerOf(const PaintScene& scene, int corner) {
    return corner >= 0 && corner < scene.Corners.NValues ? &scene.Corners[corner] : nullptr;
}

// The comparison is unsigned, so an index of -1 becomes a huge number and fails it. The zero
// vector returned then adds nothing to a blend.
cVec3 NormalOf(const DynArray<cVec3>& normals, const FaceCorner& c) {
    return c.NormalIndex < uint32_t(normals.NValues) ? normals[int(c.NormalIndex)] : cVec3(0, 0, 0);
}

cVec3 PositionOf(const PaintScene& scene, const FaceCorner& c) {
    return c.VertexIndex < uint32_t(scene.Vertices.NValues) ? scene.Vertices[int(c.VertexIndex)].Position
                                                             : cVec3(0, 0, 0);
}

// The plain corners of a face (the closing repeat dropped), kept inline for
// the usual loops.
struct FaceFan {
    // The corners pointer starts out aimed at this array inside the object itself. A FaceFan must
    // be used where it was built, because a copy would still point into the original.
    int inlineCorners[kMaxLoopEntries];
    DynArray<int> longLoop;
    const int* corners = inlineCorners;
    int count = 0;
    int loopEntries = 0;

    // Collects the loop in one pass. Up to 249 corners stay in the inline array; corner 250 moves
    // the whole loop to the heap list.
    FaceFan(const PaintScene& scene, int face) {
        loopEntries = ForEachLoopEntry(scene, face, [&](int corner) {
            if (count < kMaxLoopEntries) {
                inlineCorners[count++] = corner;
                return;
            }
            // True just once, at the first corner that no longer fits. The 249 inline corners are
            // copied first so that longLoop holds the loop from its start and in order.
            if (longLoop.NValues == 0)
                for (int i = 0; i < count; ++i) longLoop.Add(inlineCorners[i]);
            longLoop.Add(corner);
        });
        // The pointer is taken only after the last Add, since a growing array may move its
        // storage.
        if (longLoop.NValues) {
            corners = longLoop.begin();
            count = longLoop.NValues;
        }
        // A loop 7, 8, 9, 7 ends with count 3. Kept, the repeat would add the zero-area fan
        // triangle 7, 9, 7.
        if (count > 1 && corners[count - 1] == corners[0]) --count;
    }
    // Tests the entries reported by the walk, not count. FaceFrameAtUV and ExportObjectNormals ask
    // this first, while RasterizeFaceFrames and RecordOldUVTriangles also handle longer loops.
    bool HasFrame() const { return loopEntries >= 1 && loopEntries <= kMaxLoopEntries; }
};

// The triangle of the list nearest to p and its weights (first on ties).
struct NearestTriangle {
    const FaceCorner* c[3] = {nullptr, nullptr, nullptr};
    float s = 0, t = 0;
    // Measured in barycentric units, not in UV distance, so a miss is judged relative to the size
    // of each triangle.
    float outside = std::numeric_limits<float>::infinity();
    bool found = false;

    void Offer(const PaintScene& scene, const cVec2& p, int i0, int i1, int i2) {
        const FaceCorner* a = CornerOf(scene, i0);
        const FaceCorner* b = CornerOf(scene, i1);
        const FaceCorner* d = CornerOf(scene, i2);
        if (!a || !b || !d) return;
        const UVWeights w = UVTriangleWeights(p, cVec2(a->U, a->V), cVec2(b->U, b->V), cVec2(d->U, d->V));
        // Only a strictly smaller value replaces the current choice: 0.05 beats 0.2, but a second
        // triangle that also contains p (0 against 0) does not.
        if (found && !(w.outside < outside)) return;
        // Infinity passes this test, so a zero-area triangle is accepted when nothing better came
        // before. Its s and t are 0, which makes Blend return the value of its first corner. Any
        // later triangle with a finite value replaces it.
        if (!found && !(w.outside <= outside)) return;
        c[0] = a, c[1] = b, c[2] = d;
        s = w.s, t = w.t, outside = w.outside;
        found = true;
    }
    // r v0 + s v1 + t v2 of a corner attribute.
    template <class F>
    cVec3 Blend(F&& f) const {
        // The weights sum to 1 but are not clamped. For a point outside the triangle the attribute
        // is extrapolated: s = -0.2 and t = 0.5 give the first corner 0.7.
        return f(*c[0]) * (1.0f - s - t) + f(*c[1]) * s + f(*c[2]) * t;
    }
};

// Takes the corners as separate triples. A count of 7 yields two triangles and ignores the last
// index; a null list or a count below 3 leaves found false.
NearestTriangle FromList(const PaintScene& scene, float u, float v, const int* corners, int count) {
    NearestTriangle best;
    const cVec2 p(u, v);
    for (int i = 0; corners && i + 2 < count; i += 3) best.Offer(scene, p, corners[i], corners[i + 1], corners[i + 2]);
    return best;
}

// Fans the polygon around its first corner, so a quad gives 0, 1, 2 and 0, 2, 3. Fewer than three
// corners leave found false.
NearestTriangle FromFan(const PaintScene& scene, float u, float v, const int* corners, int n) {
    NearestTriangle best;
    const cVec2 p(u, v);
    for (int i = 2; i < n; ++i) best.Offer(scene, p, corners[0], corners[i - 1], corners[i]);
    return best;
}

void MakePerpendicular(cVec3& v, const cVec3& axis) { v -= axis * v.Dot(axis); }

// Blends the corner vectors and makes them orthonormal again, since interpolation neither keeps
// unit length nor right angles. Without a triangle all three vectors stay zero.
SurfaceFrame FrameOf(const PaintScene& scene, const NearestTriangle& best) {
    SurfaceFrame f;
    if (!best.found) return f;
    f.N = best.Blend([&](const FaceCorner& c) { return NormalOf(scene.Normals, c); });
    f.N.Normalize();
    const int mode = ui::opt::TBN_Normalisation;
    // For other option values only N is filled, and T and B stay zero.
    if (mode != 0 && mode != 1) return f;
    f.T = best.Blend([](const FaceCorner& c) { return c.Tangent; });
    f.B = best.Blend([](const FaceCorner& c) { return c.Bitangent; });
    // The option decides which vector keeps its direction within the surface plane: T for 0, B for
    // 1. The other one absorbs the correction.
    cVec3& first = mode == 0 ? f.T : f.B;
    cVec3& second = mode == 0 ? f.B : f.T;
    MakePerpendicular(first, f.N);
    first.Normalize();
    MakePerpendicular(second, f.N);
    // The second vector is projected rather than rebuilt by a cross product, so it stays on its
    // own side of the first. Frames of mirrored UVs keep their handedness this way.
    MakePerpendicular(second, first);
    second.Normalize();
    return f;
}

// The object-space normal of a texel from its normal bytes, in the frame's
// tangent space (flat where the texel has no values).
cVec3 TexelNormal(const GridTexel* texel) {
    if (!texel || !texel->IsCoveredOrMargin()) return cVec3(0, 0, 1);
    // Both bytes are centred on 128, so one bias is removed from the sum: 138 and 120 are offsets
    // of 10 and -8 and give 130, an offset of 2.
    int x = int(texel->DepthNormalX) + int(texel->MapNormalX) - 128;
    int y = int(texel->DepthNormalY) + int(texel->MapNormalY) - 128;
    ClampToDisc126(x, y);
    // Completes the offsets to a vector of length 128, as 16384 is 128 squared. Offsets 96 and 0
    // leave 7168, whose root is cut to 84. The floor at 0 keeps the root defined.
    const int d = 16384 - (x - 128) * (x - 128) - (y - 128) * (y - 128);
    const float z = std::trunc(std::sqrt(float(d > 0 ? d : 0)));
    return cVec3(float(x - 128), float(y - 128), z).Normalized();
}

}  // namespace

// ---------------------------------------------------------------- conversions

UVWeights UVTriangleWeights(const cVec2& p, const cVec2& a, const cVec2& b, const cVec2& c) {
    // Solves p - a = s (b - a) + t (c - a) by Cramer's rule. With a = (0, 0), b = (1, 0), c = (0,
    // 1) and p = (1, 0.5), s is 1 and t is 0.5; the first weight is then -0.5, so outside is 0.5.
    const float e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    const float det = e1x * e2y - e2x * e1y;
    // Only a zero or non-finite determinant is rejected. A negative one, from a mirrored triangle,
    // is fine because the division cancels its sign.
    if (!(det != 0.0f) || !std::isfinite(det))
        return {0.0f, 0.0f, std::numeric_limits<float>::infinity()};
    const float px = p.x - a.x, py = p.y - a.y;
    const float s = (px * e2y - e2x * py) / det;
    const float t = (e1x * py - px * e1y) / det;
    const float least = std::fmin(s, std::fmin(t, 1.0f - s - t));
    return {s, t, least < 0.0f ? -least : 0.0f};
}

cVec3 FrameToObject(const SurfaceFrame& f, const cVec3& v) {
    return (f.N * v.x - f.B * v.y + f.T * v.z).Normalized();
}

cVec3 FrameColourToObject(const SurfaceFrame& f, uint32_t colour) {
    float c[4];
    paint::UnpackColor(colour, c);
    return FrameToObject(f, cVec3(c[0] - 128.0f, c[1] - 128.0f, c[2] - 128.0f).Normalized());
}

// For an orthonormal frame this undoes FrameColourToObject, up to the rounding of the channels. A
// vector equal to N gives blue 255 and green and red 128.
uint32_t ObjectToFrameColour(const SurfaceFrame& f, cVec3 v) {
    v.Normalize();
    return paint::PackColor(128.0f + 127.0f * f.N.Dot(v), 128.0f - 127.0f * f.B.Dot(v), 128.0f + 127.0f * f.T.Dot(v),
                            255.0f);
}

void RemoveAxisComponent(cVec3& v, const cVec3& axis) { MakePerpendicular(v, axis); }

// ---------------------------------------------------------------- frames at UV points

SurfaceFrame MicroVertexGrid::FrameAtUV(float u, float v, const int* corners, int count) const {
    if (!Scene) return SurfaceFrame();
    return FrameOf(*Scene, FromList(*Scene, u, v, corners, count));
}

SurfaceFrame MicroVertexGrid::FaceFrameAtUV(int face, float u, float v) const {
    // A missing scene, a face out of range and a loop without a frame all give the zero frame, so
    // callers can recognise failure by a zero N.
    if (!Scene || face < 0 || face >= Scene->Faces.NValues) return SurfaceFrame();
    const FaceFan fan(*Scene, face);
    if (!fan.HasFrame()) return SurfaceFrame();
    return FrameOf(*Scene, FromFan(*Scene, u, v, fan.corners, fan.count));
}

void MicroVertexGrid::PointAtUV(float u, float v, const int* corners, int count, cVec3& position,
                                cVec3& normal) const {
    // Both outputs are cleared first, so each early return leaves zero vectors rather than the
    // caller's old values.
    position = normal = cVec3(0, 0, 0);
    if (!Scene) return;
    const PaintScene& scene = *Scene;
    const NearestTriangle best = FromList(scene, u, v, corners, count);
    if (!best.found) return;
    position = best.Blend([&](const FaceCorner& c) { return PositionOf(scene, c); });
    // The smooth normals are looked up with the same NormalIndex as the ordinary ones, so both
    // arrays have to share one numbering. FrameOf blends scene.Normals instead.
    normal = best.Blend([&](const FaceCorner& c) { return NormalOf(scene.SmoothNormals, c); });
    normal.Normalize();
}

uint32_t MicroVertexGrid::NormalColourAtUV(float u, float v, const int* corners, int count,
                                           const cVec3& normal) const {
    // All three signs are the reverse of ObjectToFrameColour and the scale is 126.5: a normal
    // equal to N gives 1.5 in the first channel, the opposite one 254.5. Where no triangle is
    // found, the zero frame gives 128 in the three colour channels.
    const cVec3 n = normal.Normalized();
    const SurfaceFrame f = FrameAtUV(u, v, corners, count);
    return paint::PackColor(128.0f - 126.5f * f.N.Dot(n), 128.0f + 126.5f * f.B.Dot(n), 128.0f - 126.5f * f.T.Dot(n),
                            255.0f);
}

// ---------------------------------------------------------------- normal map and curvature

bool MicroVertexGrid::ExportObjectNormals(uint32_t* image, int w, int h) {
    if (!image || !SizeMatches(w, h, "object normal export")) return false;
    // Texels that no face lists keep this value. The fill comes before the scene test, so an
    // export without a scene still returns a fully written image.
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) image[i] = 0x17171717u;
    if (!Scene) return true;
    const PaintScene& scene = *Scene;
    for (int face = 0; face < scene.Faces.NValues; ++face) {
        const FacePatch& patch = scene.Faces[face];
        if (!patch.TexelList || scene.GetRenderTargetGrid(patch.RenderTarget) != this) continue;
        const FaceFan fan(scene, face);
        const FaceTexel* texels = patch.TexelList->Texels();
        for (int i = 0; i < patch.TexelList->Count; ++i) {
            const int x = texels[i].X, y = texels[i].Y;
            if (x < 0 || y < 0 || x >= Width || y >= Height) continue;
            SurfaceFrame f;
            // UVs are taken at the texel centre, so x = 3 in a width of 1024 is 3.5 / 1024. A face
            // without a frame keeps f at zero, and its texels come out as 128 in each colour
            // channel.
            if (fan.HasFrame())
                f = FrameOf(scene, FromFan(scene, (float(x) + 0.5f) / float(Width), (float(y) + 0.5f) / float(Height),
                                           fan.corners, fan.count));
            const cVec3 t = TexelNormal(TexelAt(x, y));
            // The minus on N cancels the minus in the packing below. A flat texel with N = (0, 0,
            // 1) gives o = (0, 0, -1) and so 128, 128, 255.
            const cVec3 o = f.T * t.x + f.B * t.y - f.N * t.z;
            // Rows are written bottom up: with a height of 4, y = 0 goes to image row 3. A texel
            // listed by several faces keeps the result of the last one.
            image[size_t(Height - 1 - y) * size_t(Width) + size_t(x)] =
                paint::PackColor(128.0f - 127.0f * o.x, 128.0f - 127.0f * o.y, 128.0f - 127.0f * o.z, 255.0f);
        }
    }
    return true;
}

// Estimates curvature from the flux of the shading normals through a ring of texels around (x, y),
// divided by the ring's area. It only reads FrameRecords2, so the records must have been
// rasterised in a shading mode beforehand; too few of them give 0.
float MicroVertexGrid::CurvatureAt(int x, int y) {
    if (!Scene || app::RingOffsetTable.count <= 2) return 0.0f;
    const comms::cList<app::RingOffset>& ring = app::RingOffsetTable[2];
    constexpr int kMaxRing = 64;
    cVec3 normals[kMaxRing], positions[kMaxRing];
    int count = 0;
    cVec3 normalSum(0, 0, 0), positionSum(0, 0, 0);
    const float scale = Scene->DisplayScale;
    // The shading record of a covered texel, if its tile has the set.
    auto recordOf = [&](int px, int py) -> const FrameRecord* {
        const GridTexel* texel = TexelAt(px, py);
        if (!texel || !texel->IsCovered()) return nullptr;
        // The coordinates are wrapped into the grid and divided by the tile side of 16, which
        // finds the tile that owns the texel.
        const MicroVertexTile* tile = TileAt(PositiveMod(px, Width) >> 4, PositiveMod(py, Height) >> 4);
        if (!tile || !tile->FrameRecords2) return nullptr;
        // Records follow the tile's texel order, so the offset of the texel in its tile is also
        // the index of its record.
        return &tile->FrameRecords2[texel - tile->Texels];
    };
    for (int k = 0; k < ring.count && count < kMaxRing; ++k) {
        const int px = x + ring[k].dx, py = y + ring[k].dy;
        const GridTexel* texel = TexelAt(px, py);
        if (!texel) continue;
        const FrameRecord* r = nullptr;
        // A margin texel has no surface of its own. Its State encodes the covered texel it was
        // filled from, and that texel's record is used.
        if (texel->IsCovered())
            r = recordOf(px, py);
        else if (texel->Kind() == kTexelMargin)
            r = recordOf(StateSourceX(texel->State), StateSourceY(texel->State));
        // Skipped samples leave no gap: the next written one becomes the neighbour in the polygon.
        // The ring order has to be kept for the edge sums below.
        if (!r || !r->IsWritten()) continue;
        normals[count] = cVec3(r->MappedNormal[0], r->MappedNormal[1], r->MappedNormal[2]).Normalized();
        positions[count] = cVec3(r->Position[0], r->Position[1], r->Position[2]) * scale;
        normalSum += normals[count];
        positionSum += positions[count];
        ++count;
    }
    if (count <= 2) return 0.0f;
    const cVec3 centre = positionSum / float(count);
    const cVec3 n = normalSum.Normalized();
    float num = 0.0f, den = 0.0f;
    for (int k = 0; k < count; ++k) {
        // The previous sample, wrapping around: for k = 0 of 8 it is 7, which closes the polygon.
        const int p = (k + count - 1) % count;
        cVec3 a = positions[p] - centre, b = positions[k] - centre;
        MakePerpendicular(a, n);
        MakePerpendicular(b, n);
        cVec3 np = normals[p], nk = normals[k];
        MakePerpendicular(np, n);
        MakePerpendicular(nk, n);
        // The cross product is the edge turned by 90 degrees in the plane, so num sums twice the
        // flux of the normals and den twice the signed area. A square with corners at plus and
        // minus 1, and in-plane normals of half the corner offsets, gives 8 and -8, hence -2.
        // Walking the ring the other way flips both signs and keeps the result.
        num += cVec3::Cross(b - a, n).Dot(np + nk);
        den += cVec3::Cross(b, a).Dot(n);
    }
    // Samples that fall on one line enclose no area and give 0.
    return den != 0.0f ? 2.0f * num / den : 0.0f;
}

// ---------------------------------------------------------------- face frames

void MicroVertexGrid::RasterizeFaceFrames(int face, int mode) {
    if (!Scene || face < 0 || face >= Scene->Faces.NValues || Width <= 0 || Height <= 0) return;
    const PaintScene& scene = *Scene;
    const FaceFan fan(scene, face);
    const int* corners = fan.corners;
    const int n = fan.count;
    RasterTBN op;
    op.grid = this;
    // OnPixel compares these two stamps in mode 0 to decide whether a record is still current, so
    // they must be set before the first triangle.
    op.layerStamp = scene.CurrentLayerId;
    op.faceStamp = face;
    op.mode = mode;
    for (int i = 2; i < n; ++i) {
        const FaceCorner* c[3] = {CornerOf(scene, corners[0]), CornerOf(scene, corners[i - 1]),
                                  CornerOf(scene, corners[i])};
        if (!c[0] || !c[1] || !c[2]) continue;
        // OnPixel reads these members while the triangle is being rasterised, so all of them are
        // set for each triangle first. Indices 0, 1 and 2 must match the order of the points
        // passed below, because b1 and b2 weight the second and third.
        op.tangent0 = c[0]->Tangent, op.tangent1 = c[1]->Tangent, op.tangent2 = c[2]->Tangent;
        op.bitangent0 = c[0]->Bitangent, op.bitangent1 = c[1]->Bitangent, op.bitangent2 = c[2]->Bitangent;
        op.normal0 = NormalOf(scene.Normals, *c[0]);
        op.normal1 = NormalOf(scene.Normals, *c[1]);
        op.normal2 = NormalOf(scene.Normals, *c[2]);
        op.position0 = PositionOf(scene, *c[0]);
        op.position1 = PositionOf(scene, *c[1]);
        op.position2 = PositionOf(scene, *c[2]);
        const float w = float(Width), h = float(Height);
        // UVs are scaled to texel units: U = 0.5 in a width of 1024 becomes 512.
        op.RasterizeTriangle(cVec3(c[0]->U * w, c[0]->V * h, 0), cVec3(c[1]->U * w, c[1]->V * h, 0),
                             cVec3(c[2]->U * w, c[2]->V * h, 0));
    }
}

// ---------------------------------------------------------------- old UV triangles

void RecordOldUVTriangles(PaintScene& scene) {
    oldUVTriangles.Free();
    // Sized for two fan triangles per face, the yield of a quad.
    oldUVTriangles.Rehash(scene.Faces.NValues * 2 + 1);
    for (int face = 0; face < scene.Faces.NValues; ++face) {
        MicroVertexGrid* grid = scene.GetRenderTargetGrid(scene.Faces[face].RenderTarget);
        if (!grid) continue;
        const FaceFan fan(scene, face);
        const int* corners = fan.corners;
        for (int i = 2; i < fan.count; ++i) {
            const FaceCorner* c[3] = {CornerOf(scene, corners[0]), CornerOf(scene, corners[i - 1]),
                                      CornerOf(scene, corners[i])};
            if (!c[0] || !c[1] || !c[2]) continue;
            OldUVTriangle t;
            for (int k = 0; k < 3; ++k) {
                // The UVs are copied by value, because c points into the corner array that is
                // about to change.
                t.UV[k][0] = c[k]->U;
                t.UV[k][1] = c[k]->V;
            }
            t.Grid = grid;
            oldUVTriangles.Add(UniKey3(c[0]->VertexIndex, c[1]->VertexIndex, c[2]->VertexIndex), t);
        }
    }
}

// ---------------------------------------------------------------- texel operations

namespace {
// A static inside a function is built on first use, so operations can be registered from static
// initialisers in whatever order those run. The list runs parallel to TexelOps: entry i of one
// belongs to entry i of the other.
DynArray<SurfaceOperation>& SurfaceOps() {
    static DynArray<SurfaceOperation> list;
    return list;
}
DynArray<SurfaceOperation>& TexelOps() {
    static DynArray<SurfaceOperation> list;
    return list;
}
}  // namespace

void RegisterTexelOperation(SurfaceOperation surfaceOp, SurfaceOperation texelOp) {
    if (!surfaceOp) return;
    for (SurfaceOperation op : SurfaceOps())
        if (op == surfaceOp) return;
    // Both lists grow together here and nowhere else, which keeps their indices paired. A null
    // texelOp is stored too, and FindTexelOperation then returns the same null as for an
    // unregistered operation.
    SurfaceOps().Add(surfaceOp);
    TexelOps().Add(texelOp);
}

SurfaceOperation FindTexelOperation(SurfaceOperation surfaceOp) {
    const DynArray<SurfaceOperation>& ops = SurfaceOps();
    for (int i = 0; i < ops.NValues; ++i)
        if (ops[i] == surfaceOp) return TexelOps()[i];
    return nullptr;
}

}  // namespace scene
