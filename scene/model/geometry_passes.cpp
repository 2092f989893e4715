// Vertex normals and tangent frames of the paint model, and the bilinear
// samplers of face patches and of layer data on them.
#include "scene/model/geometry_passes.h"

#include <algorithm>

#include <cmath>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "scene/mesh/triangulate.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/mesh/tangent_space.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"

namespace scene {

using comms::cVec3;

// Shared by all ShadeTwoLights calls, which use them without normalising; a longer light vector
// therefore gives a brighter result.
comms::cVec3 ShadeLightDirection1(0, 0, 1);
comms::cVec3 ShadeLightDirection2(0, 0, 1);
comms::cVec3 ShadeViewDirection(0, 0, -1);

bool NormalMapFramesFromOwner = false;

// Starts from an axis-aligned frame on a 1 by 1 patch, so that Evaluate still gives usable vectors
// after a false return.
bool FaceFrame::Setup(const PaintScene& scene, int face) {
    for (int k = 0; k < 4; ++k) {
        Tangent[k].Set(1, 0, 0);
        Normal[k].Set(0, 0, 1);
        Bitangent[k].Set(0, 1, 0);
    }
    Width = Height = 1;
    if (face < 0 || face >= scene.Faces.NValues) return false;
    int e[4];
    int n = 0;
    UniHash<int, int>::Iterator it;
    scene.FaceCorners.BeginKey(face, it);
    // Counts the whole loop but stores four entries. The closing repeat is counted too: a triangle
    // has 4 entries, a quad 5, and a larger polygon is represented by its first four corners.
    while (const int* c = scene.FaceCorners.NextValue(it)) {
        if (n < 4) e[n] = *c;
        ++n;
    }
    if (n < 4) return false;
    if (n == 4) e[3] = e[0];  // a triangle: its first corner again
    // All four corners are checked before the first one is copied, so a failure leaves the default
    // frame whole and not half replaced.
    for (int k = 0; k < 4; ++k)
        if (e[k] < 0 || e[k] >= scene.Corners.NValues) return false;
    for (int k = 0; k < 4; ++k) {
        const FaceCorner& c = scene.Corners[e[k]];
        Tangent[k] = c.Tangent;
        Bitangent[k] = c.Bitangent;
        // A corner without a valid normal contributes a zero vector, which shortens the blended
        // normal near it.
        Normal[k] = c.NormalIndex < uint32_t(scene.Normals.NValues) ? scene.Normals[int(c.NormalIndex)]
                                                                    : cVec3(0, 0, 0);
    }
    // At least 1, because Evaluate divides by both.
    Width = std::max<int>(1, scene.Faces[face].Width);
    Height = std::max<int>(1, scene.Faces[face].Height);
    return true;
}

void FaceFrame::Evaluate(float x, float y, cVec3* tangent, cVec3* normal, cVec3* bitangent) const {
    // x and y are texel numbers, moved to the texel centre: column 1 of a patch 4 wide gives a =
    // 0.375. The corners run round the face, so v[3] lies at a = 0, b = 1 and v[2] opposite v[0].
    // In a triangle v[3] equals v[0], and the whole side a = 0 collapses to that corner. The
    // results are not normalised.
    const float a = (x + 0.5f) / float(Width), b = (y + 0.5f) / float(Height);
    auto blend = [&](const cVec3 v[4]) { return v[0] + (v[1] - v[0]) * a + (v[3] - v[0]) * b + (v[2] - v[1] - v[3] + v[0]) * (a * b); };
    if (tangent) *tangent = blend(Tangent);
    if (normal) *normal = blend(Normal);
    if (bitangent) *bitangent = blend(Bitangent);
}

float ClampPaintAmount(float& amount) {
    // Written as a negated comparison so that NaN becomes 0 as well. The caller's variable is
    // changed, and the same value is returned.
    if (!(amount > 0.0f)) amount = 0.0f;
    else if (amount > 1e30f) amount = 1e30f;
    return amount;
}

void ShadeTwoLights(comms::cVec3& n, float g, uint32_t& diffuse, uint32_t& specularOut) {
    // Normalises the caller's own vector, which stays normalised after the call.
    n.Normalize();
    const cVec3 &l1 = ShadeLightDirection1, &l2 = ShadeLightDirection2, &v = ShadeViewDirection;
    // The two lights are added before the clamp, so a light behind the surface takes away from the
    // other one.
    const float d = std::max(0.0f, n.Dot(l1) + n.Dot(l2));
    // Mirrors the view direction at the surface; the highlight depends on how closely this vector
    // meets each light.
    cVec3 r = v - n * (2.0f * n.Dot(v));
    r.Normalize();
    const float s1 = std::max(0.0f, r.Dot(l1)), s2 = std::max(0.0f, r.Dot(l2));
    // The second light counts double. g sets both strength and sharpness: the exponent is 1 at g =
    // 0, 17 at g = 0.5 and 65 at g = 1. The base can exceed 1, so the result can be very large,
    // and grey caps it.
    const float s = std::pow(g * (s1 + 2.0f * s2), 64.0f * g * g + 1.0f);
    // Caps before the integer conversion and turns NaN into 0. Multiplying by 0x010101 copies the
    // byte into three channels: 128 becomes 0xFF808080.
    auto grey = [](float x) {
        float b = x * 255.0f;
        uint32_t q = b >= 255.0f ? 255u : (b > 0.0f ? uint32_t(b) : 0u);
        return 0xFF000000u + q * 0x010101u;
    };
    diffuse = grey(d);
    specularOut = grey(s);
}

namespace {

// The four patch points around (u, v) and the blend weights.
struct PatchQuad {
    PatchTexelRef p[4];  // (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1)
    // Fractions of the way from the first point to the next column and the next row, each from 0
    // up to 1.
    float s = 0, t = 0;
    bool complete = false;
};

bool HasPatch(const PaintScene& scene, int face) {
    if (face < 0 || face >= scene.Faces.NValues) return false;
    const FacePatch& f = scene.Faces[face];
    return f.MicroVertices && f.Width > 0 && f.Height > 0;
}

// A non-finite parameter falls back to the middle of the face. The range reaches past 0..1 so
// callers can sample beyond an edge, yet stays small enough for the texel numbers to convert to
// int.
float SafeParameter(float u) { return std::isfinite(u) ? std::clamp(u, -4.0f, 5.0f) : 0.5f; }

// Finds the four texels around (u, v). With clamped set, ResolvePatchTexelClamped answers for
// columns and rows outside the face, otherwise ResolvePatchTexel does. On false some points may be
// null, and the quad must not be blended.
bool FetchQuad(PaintScene& scene, int face, float u, float v, bool clamped, PatchQuad& q) {
    if (!HasPatch(scene, face)) return false;
    const FacePatch& f = scene.Faces[face];
    // Texel centres lie at half steps, hence the -0.5. With a width of 4, u = 0.5 gives x = 1.5:
    // columns 1 and 2, half each. u = 0 gives x = -0.5, so column -1 is asked for, one step
    // outside the face.
    const float x = float(f.Width) * SafeParameter(u) - 0.5f, y = float(f.Height) * SafeParameter(v) - 0.5f;
    const float fi = std::floor(x), fj = std::floor(y);
    const int i = int(fi), j = int(fj);
    q.s = x - fi;
    q.t = y - fj;
    q.complete = true;
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k moves one column on and bit 1 one row on, which gives the order documented in
        // PatchQuad.
        const int c = i + (k & 1), r = j + (k >> 1);
        q.p[k] = clamped ? scene.ResolvePatchTexelClamped(face, c, r) : scene.ResolvePatchTexel(face, c, r, nullptr, true);
        if (!q.p[k].Point) q.complete = false;
    }
    return q.complete;
}

// Bilinear blend with the second row's points passed third and fourth, unlike corner loops, which
// run round the face. Values 0, 10, 20, 50 at s = 0.5, t = 0.25 give 0 + 5 + 5 + 20 * 0.125 =
// 12.5.
template <class T>
T Blend(const T& a00, const T& a10, const T& a01, const T& a11, float s, float t) {
    return a00 + (a10 - a00) * s + (a01 - a00) * t + (a00 + a11 - a10 - a01) * (s * t);
}

// Blends the unpacked channels one by one; arithmetic on the packed integer would carry from one
// channel into the next.
uint32_t BlendColour(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, float s, float t) {
    float a[4], b[4], c[4], d[4], o[4];
    paint::UnpackColor(c00, a);
    paint::UnpackColor(c10, b);
    paint::UnpackColor(c01, c);
    paint::UnpackColor(c11, d);
    for (int k = 0; k < 4; ++k) o[k] = std::clamp(Blend(a[k], b[k], c[k], d[k], s, t), 0.0f, 255.0f);
    return paint::PackColor(o);
}

// Dereferences without a test, so it may be used only after FetchQuad has returned true.
const PatchMicroVertex& P(const PatchQuad& q, int k) { return *q.p[k].Point; }

// The layer record of a resolved point: the block of its own face.
const LayerMicroVertex* LayerRecord(PaintScene& scene, const PatchTexelRef& ref, int layerId, bool create) {
    // The resolved point may belong to a neighbour of the sampled face, so the block is looked up
    // on ref.Face. Null means there is no usable record, and the callers then put in a default.
    if (ref.Face < 0 || ref.Face >= scene.Faces.NValues || !ref.Point) return nullptr;
    const FacePatch& f = scene.Faces[ref.Face];
    // The record offset below is computed with the face's present width, so a reference resolved
    // for another size is refused.
    if (ref.Width != f.Width || ref.Height != f.Height) return nullptr;
    if (ref.Column < 0 || ref.Row < 0 || ref.Column >= f.Width || ref.Row >= f.Height) return nullptr;
    // With create set, GetFaceLayerData is asked to supply the block, so a mere sample can change
    // the scene. Without it the existing blocks are just searched.
    FaceLayerBlock* block = create ? paint::GetFaceLayerData(scene, ref.Face, layerId, true)
                                   : scene.Faces[ref.Face].FindLayerBlock(layerId);
    if (!block || !block->Data) return nullptr;
    return block->Data + ref.Row * f.Width + ref.Column;
}

// Stands in for a record that does not exist: no displacement, opacity or emboss, and mid-grey
// with a zero top byte. Next to real records it pulls the blended colour towards grey, not black.
LayerMicroVertex DefaultLayerPoint() {
    LayerMicroVertex d{};
    d.Displacement.Set(0, 0, 0);
    d.Color = 0x00808080u;
    d.Opacity = 0.0f;
    d.Emboss = 0.0f;
    return d;
}

// ---- the tangent generator's view of the paint model

struct GeneratorFaces {
    // Generator face numbers are not scene face numbers: faces without a loop are left out and
    // large polygons are split into several.
    PaintScene* scene;
    std::vector<int> first;    // per generator face, into entries; one more at the end
    std::vector<int> entries;  // corner records (the repeated first included)
    // Per corner record, the entry whose frame it keeps: the last one that
    // names it (a corner shared by several faces keeps the last frame).
    std::vector<int> keeper;
};

const FaceCorner* GeneratorCorner(const TangentSpaceMesh& m, int face, int vertex) {
    const GeneratorFaces& g = *static_cast<const GeneratorFaces*>(m.context);
    // Any index out of range gives null. The callbacks then report zeros, and the frame writer
    // drops the result.
    if (face < 0 || size_t(face) + 1 >= g.first.size()) return nullptr;
    const int at = g.first[size_t(face)] + vertex;
    if (vertex < 0 || at >= g.first[size_t(face) + 1]) return nullptr;
    const int c = g.entries[size_t(at)];
    if (c < 0 || c >= g.scene->Corners.NValues) return nullptr;
    return &g.scene->Corners[c];
}

// Calls body(i) for i = 0 .. count - 1, by parallel tasks.
template <class Body>
void ForRange(int count, int grain, Body&& body) {
    // Bodies run concurrently and in no fixed order, so body(i) may write only to data that
    // belongs to i.
    tbb::parallel_for(tbb::blocked_range<int>(0, count, grain), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i) body(i);
    });
}

// The largest corner and face a face-to-corner table names.
struct LargestIndices {
    int corner, face;
};

// One look over the table: its largest indices.
LargestIndices LargestTableIndices(const UniHash<int, int>& table) {
    // Used and free nodes share one pool, so the scan covers the sum of both counts and skips the
    // slots where NodeAt gives null. An empty table yields -1 for both.
    return tbb::parallel_reduce(
        tbb::blocked_range<int>(0, table.NodesInUse() + table.FreeCount(), 65536), LargestIndices{-1, -1},
        [&](const tbb::blocked_range<int>& r, LargestIndices l) {
            for (int i = r.begin(); i < r.end(); ++i)
                if (const auto* node = table.NodeAt(i)) {
                    l.corner = std::max(l.corner, node->value);
                    l.face = std::max(l.face, node->key);
                }
            return l;
        },
        [](LargestIndices a, LargestIndices b) {
            return LargestIndices{std::max(a.corner, b.corner), std::max(a.face, b.face)};
        });
}

// The table's loops with the corners and positions their entries name.
struct LoopCorners {
    const PaintScene& scene;
    const LoopList& loops;
    int nc, nv;

    const FaceCorner* Corner(int c) const { return c >= 0 && c < nc ? &scene.Corners[c] : nullptr; }
    // A missing corner or vertex counts as the origin, so broken loops still give finite geometry.
    cVec3 PositionOf(int c) const {
        const FaceCorner* fc = Corner(c);
        return fc && fc->VertexIndex < uint32_t(nv) ? scene.Vertices[int(fc->VertexIndex)].Position : cVec3(0, 0, 0);
    }
};

// The corners of every normal, in face and loop order: each normal takes its
// shares in the order of the faces whichever worker sums it.
struct NormalCorners {
    std::vector<int> faceSlot;  // entry -> its face
    std::vector<int> first;     // per normal, into entries; one more at the end
    std::vector<int> entries;
};

// A counting sort of loop entries by normal. The workers note each entry's normal, then serial
// passes count, add up and fill. If entries 0, 1, 2 name normals 1, 0, 1, then first becomes {0,
// 1, 3} and entries {1, 0, 2}.
NormalCorners ListCornersByNormal(const LoopCorners& at, int faces, int nn) {
    const LoopList& loops = at.loops;
    const int flat = int(loops.entries.size());
    NormalCorners out;
    std::vector<int> normalOf(size_t(flat), -1);
    out.faceSlot.resize(static_cast<size_t>(flat));
    ForRange(faces, 4096, [&](int f) {
        // Leaves out the closing repeat, whose normalOf stays -1; otherwise a face's first corner
        // would count twice. An empty loop gives n = -1, and neither loop below runs.
        const int n = loops.Size(f) - 1;
        const int* loop = loops.Loop(f);
        for (int k = 0; k <= n; ++k) out.faceSlot[size_t(loops.first[size_t(f)] + k)] = f;
        for (int k = 0; k < n; ++k) {
            const FaceCorner* fc = at.Corner(loop[k]);
            if (fc && fc->NormalIndex < uint32_t(nn)) normalOf[size_t(loops.first[size_t(f)] + k)] = int(fc->NormalIndex);
        }
    });
    out.first.assign(size_t(nn) + 1, 0);
    for (int e = 0; e < flat; ++e)
        if (normalOf[size_t(e)] >= 0) ++out.first[size_t(normalOf[size_t(e)]) + 1];
    for (size_t i = 1; i < out.first.size(); ++i) out.first[i] += out.first[i - 1];
    out.entries.resize(size_t(out.first.back()));
    // A moving copy of the start positions, so that first stays intact for the readers.
    std::vector<int> fill(out.first.begin(), out.first.end() - 1);
    // Walking the entries upwards keeps face order within each normal. Floating-point sums depend
    // on order, so this makes the result the same on every run.
    for (int e = 0; e < flat; ++e)
        if (normalOf[size_t(e)] >= 0) out.entries[size_t(fill[size_t(normalOf[size_t(e)])]++)] = e;
    return out;
}

// The corner triangle at entry e (cross of the edges to the previous and the
// next corner), not normalised.
cVec3 CornerCross(const LoopCorners& at, const NormalCorners& byNormal, int e) {
    const LoopList& loops = at.loops;
    const int f = byNormal.faceSlot[size_t(e)];
    // k must be below n, meaning e is not a closing repeat. The wrap stays within the n corners:
    // in a quad, corner 0 has previous corner 3 and next corner 1.
    const int n = loops.Size(f) - 1, k = e - loops.first[size_t(f)];
    const int* loop = loops.Loop(f);
    const cVec3 here = at.PositionOf(loop[k]);
    const cVec3 prev = at.PositionOf(loop[(k + n - 1) % n]);
    const cVec3 next = at.PositionOf(loop[(k + 1) % n]);
    // The length is twice the triangle's area, so larger corners weigh more in a sum. With this
    // operand order a counter-clockwise face gives a vector pointing away from the viewer, which
    // is why both users reverse it.
    return cVec3::Cross(prev - here, next - here);
}

// Each unlocked normal the reverse of the sum of its corner triangles.
void SumCornerTriangles(PaintScene& s, const LoopCorners& at, const NormalCorners& byNormal) {
    ForRange(s.Normals.NValues, 4096, [&](int i) {
        cVec3 sum(0, 0, 0);
        for (int j = byNormal.first[size_t(i)]; j < byNormal.first[size_t(i) + 1]; ++j)
            sum += CornerCross(at, byNormal, byNormal.entries[size_t(j)]);
        // Locked normals keep their values in both methods.
        if (s.LockedNormals.Test(i)) return;
        // When the triangles cancel out or have no area, the normal keeps the zero that
        // RecomputeNormals gave it.
        if (sum.Normalize() > 0.0f) s.Normals[i] = sum * -1.0f;
    });
}

// Each unlocked normal less the unit normals of its faces, normalised.
void SubtractFaceNormals(PaintScene& s, const LoopCorners& at, const NormalCorners& byNormal, int faces) {
    const LoopList& loops = at.loops;
    // Worked out once per face beforehand, since several normals can draw on the same face.
    std::vector<cVec3> faceNormal(size_t(faces), cVec3(0, 0, 0));
    ForRange(faces, 4096, [&](int f) {
        const int n = loops.Size(f) - 1;
        // No corners, so this face's normal stays zero and adds nothing.
        if (n < 1) return;
        cVec3 faceSum(0, 0, 0);
        for (int k = 0; k < n; ++k) faceSum += CornerCross(at, byNormal, loops.first[size_t(f)] + k);
        // Unit length gives a small face the same say as a large one, unlike the corner triangle
        // method.
        faceSum.Normalize();
        faceNormal[size_t(f)] = faceSum;
    });
    ForRange(s.Normals.NValues, 4096, [&](int i) {
        if (s.LockedNormals.Test(i)) return;
        // Starts from the zero set by RecomputeNormals, so the subtraction yields the reversed
        // sum. A face counts once for each of its corners that names this normal.
        cVec3 v = s.Normals[i];
        for (int j = byNormal.first[size_t(i)]; j < byNormal.first[size_t(i) + 1]; ++j)
            v = v - faceNormal[size_t(byNormal.faceSlot[size_t(byNormal.entries[size_t(j)])])];
        v.Normalize();
        s.Normals[i] = v;
    });
}

// The unlocked normals from the loops by the method (0: corner triangles,
// 1: face normals); the frames start from zero.
void RecomputeNormals(PaintScene& s, const LoopList& loops, int method) {
    const int nc = s.Corners.NValues, nn = s.Normals.NValues, faces = s.Faces.NValues;
    // Must run before the sums, as SubtractFaceNormals continues from the stored value.
    ForRange(nn, 16384, [&](int i) {
        if (!s.LockedNormals.Test(i)) s.Normals[i].Set(0, 0, 0);
    });
    // Corners that no generator face keeps end up with zero frames and not with stale ones. When
    // the normals are not recomputed, this clearing is skipped too.
    ForRange(nc, 16384, [&](int i) {
        s.Corners[i].Tangent.Set(0, 0, 0);
        s.Corners[i].Bitangent.Set(0, 0, 0);
    });
    const LoopCorners at{s, loops, nc, s.Vertices.NValues};
    const NormalCorners byNormal = ListCornersByNormal(at, faces, nn);
    if (method == 0)
        SumCornerTriangles(s, at, byNormal);
    else
        SubtractFaceNormals(s, at, byNormal, faces);
}

// The generator's faces: up to four corners as they are, larger polygons as
// triangles; each corner kept by the last entry that names it.
GeneratorFaces ListGeneratorFaces(PaintScene& s, const LoopList& loops) {
    const int faces = s.Faces.NValues, nc = s.Corners.NValues;
    GeneratorFaces g{&s, {}, {}, {}};
    g.first.reserve(size_t(faces) + 1);
    g.entries.reserve(loops.entries.size() + 16);
    g.first.push_back(0);
    app::TriangulatedPolygon polygon;
    for (int f = 0; f < faces; ++f) {
        const int size = loops.Size(f);
        if (size == 0) continue;
        // Sizes include the closing repeat, so 4 is a triangle and 5 a quad; both are copied
        // unchanged.
        if (size <= 5) {
            g.entries.insert(g.entries.end(), loops.Loop(f), loops.Loop(f) + size);
            g.first.push_back(int(g.entries.size()));
            continue;
        }
        // The polygon object is reused between faces, so its count is reset before new triangles
        // are appended.
        polygon.triangles.count = 0;
        s.AppendFaceTriangles(polygon, f, false);
        for (int t = 0; t + 2 < polygon.triangles.count; t += 3) {
            // Repeats the first corner so that split triangles look like closed loops and the
            // corner count rule stays the same. A hexagon cut into four triangles adds four faces
            // and sixteen entries.
            const int tri[4] = {polygon.triangles[t], polygon.triangles[t + 1], polygon.triangles[t + 2],
                                polygon.triangles[t]};
            g.entries.insert(g.entries.end(), tri, tri + 4);
            g.first.push_back(int(g.entries.size()));
        }
    }
    // A corner that no eligible face names keeps -1 and is not written by the generator.
    g.keeper.assign(size_t(nc), -1);
    for (size_t f = 0; f + 1 < g.first.size(); ++f) {
        const int corners = g.first[f + 1] - g.first[f] - 1;
        if (corners != 3 && corners != 4) continue;  // the generator gives such a face no frames
        // Runs serially in ascending order, so the last entry wins: a corner named at entries 2
        // and 9 ends with 9.
        for (int at = g.first[f]; at < g.first[f] + corners; ++at) {
            const int c = g.entries[size_t(at)];
            if (c >= 0 && c < nc) g.keeper[size_t(c)] = at;
        }
    }
    return g;
}

// The tangent generator over the generator's faces, writing the frames into
// the corners.
void GenerateCornerFrames(GeneratorFaces& g) {
    // The callbacks capture nothing and reach the data through context, so g must outlive the
    // GenerateTangentSpace call.
    TangentSpaceMesh mesh;
    mesh.context = &g;
    mesh.faceCount = [](const TangentSpaceMesh& m) {
        return int(static_cast<const GeneratorFaces*>(m.context)->first.size()) - 1;
    };
    mesh.cornerCount = [](const TangentSpaceMesh& m, int face) {
        const GeneratorFaces& gf = *static_cast<const GeneratorFaces*>(m.context);
        // One less than the stored entries, because the closing repeat is not a corner of its own.
        const int n = gf.first[size_t(face) + 1] - gf.first[size_t(face)];
        return n > 0 ? n - 1 : 0;
    };
    mesh.position = [](const TangentSpaceMesh& m, float out[3], int face, int vertex) {
        const FaceCorner* c = GeneratorCorner(m, face, vertex);
        const PaintScene& s = *static_cast<const GeneratorFaces*>(m.context)->scene;
        cVec3 p(0, 0, 0);
        if (c && c->VertexIndex < uint32_t(s.Vertices.NValues)) p = s.Vertices[int(c->VertexIndex)].Position;
        out[0] = p.x, out[1] = p.y, out[2] = p.z;
    };
    // Reads the scene's current normals, so any recomputation has to be finished before the
    // generator starts.
    mesh.normal = [](const TangentSpaceMesh& m, float out[3], int face, int vertex) {
        const FaceCorner* c = GeneratorCorner(m, face, vertex);
        const PaintScene& s = *static_cast<const GeneratorFaces*>(m.context)->scene;
        cVec3 n(0, 0, 0);
        if (c && c->NormalIndex < uint32_t(s.Normals.NValues)) n = s.Normals[int(c->NormalIndex)];
        out[0] = n.x, out[1] = n.y, out[2] = n.z;
    };
    mesh.texCoord = [](const TangentSpaceMesh& m, float out[2], int face, int vertex) {
        const FaceCorner* c = GeneratorCorner(m, face, vertex);
        out[0] = c ? c->U : 0.0f;
        out[1] = c ? c->V : 0.0f;
    };
    // Only the entry that keeps a corner's frame writes it, so the workers
    // never write one corner twice.
    mesh.frameOut = [](const TangentSpaceMesh& m, const float t[3], const float b[3], float, float, bool, int face,
                       int vertex) {
        const GeneratorFaces& gf = *static_cast<const GeneratorFaces*>(m.context);
        FaceCorner* c = const_cast<FaceCorner*>(GeneratorCorner(m, face, vertex));
        if (!c) return;
        // Recovers the corner's index from its address in the Corners array, in order to look up
        // its keeper.
        const int index = int(c - gf.scene->Corners.Values);
        if (gf.keeper[size_t(index)] != gf.first[size_t(face)] + vertex) return;
        c->Tangent.Set(t[0], t[1], t[2]);
        c->Bitangent.Set(b[0], b[1], b[2]);
    };
    // Allowed because of the keeper test above; without that test two workers could write the same
    // corner.
    mesh.frameOutConcurrent = true;
    GenerateTangentSpace(mesh);
}

// Each corner's frame made orthogonal to its normal; normalised unless raw,
// and then the tangent made orthogonal to the bitangent too. Raw frames make
// one of the two orthogonal to the other as the option says.
void OrthogonaliseFrames(PaintScene& s, bool rawTangents) {
    const int tbn = ui::opt::TBN_Normalisation;
    const int nn = s.Normals.NValues;
    ForRange(s.Corners.NValues, 8192, [&](int i) {
        FaceCorner& c = s.Corners[i];
        // A missing normal becomes zero, and the projections below then remove nothing.
        cVec3 n = c.NormalIndex < uint32_t(nn) ? s.Normals[int(c.NormalIndex)] : cVec3(0, 0, 0);
        n.Normalize();
        // Takes away the part along the normal: with n = (0, 0, 1), a tangent (3, 0, 4) becomes
        // (3, 0, 0). A raw frame keeps that length of 3, otherwise it is scaled to 1.
        c.Tangent = c.Tangent - n * c.Tangent.Dot(n);
        if (!rawTangents) c.Tangent.Normalize();
        c.Bitangent = c.Bitangent - n * c.Bitangent.Dot(n);
        if (!rawTangents) c.Bitangent.Normalize();
        if (!rawTangents) {
            // The bitangent's direction is kept and the tangent gives way, so the order of these
            // steps affects the result.
            c.Tangent = c.Tangent - c.Bitangent * c.Tangent.Dot(c.Bitangent);
            c.Tangent.Normalize();
        } else if (tbn == 0) {
            // Option 0 keeps the tangent and bends the bitangent, option 1 does the reverse, and
            // other values leave both. Projecting on a unit copy keeps the raw length of the kept
            // vector.
            const cVec3 t = c.Tangent.Normalized();
            c.Bitangent = c.Bitangent - t * c.Bitangent.Dot(t);
        } else if (tbn == 1) {
            const cVec3 b = c.Bitangent.Normalized();
            c.Tangent = c.Tangent - b * c.Tangent.Dot(b);
        }
    });
}

}  // namespace

// The order is fixed: the generator reads the new normals, and the last step makes its frames
// orthogonal to those same normals.
void PaintScene::RebuildFromFaceMap(const UniHash<int, int>& table, bool rawTangents) {
    const int entries = table.NodesInUse();
    const LargestIndices largest = LargestTableIndices(table);
    // Also stops for a table whose largest corner is 0, since one corner spans no surface.
    if (entries == 0 || largest.corner <= 0) return;

    const int faces = Faces.NValues;
    LoopList loops;
    ListLoops(table, faces, loops);
    const int method = ui::opt::NormalsCalculationMethod;
    // Normals are recomputed only if Faces reaches every face the table names; otherwise some
    // loops would be missing from the sums. A method other than 0 or 1 keeps the present normals.
    if (faces >= largest.face + 1 && (method == 0 || method == 1)) RecomputeNormals(*this, loops, method);

    GeneratorFaces g = ListGeneratorFaces(*this, loops);
    GenerateCornerFrames(g);
    OrthogonaliseFrames(*this, rawTangents);
}

void PaintScene::NormalsFromPatches() {
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int f = 0; f < Faces.NValues; ++f) {
        if (!HasPatch(*this, f)) continue;
        UniHash<int, int>::Iterator it;
        FaceCorners.BeginKey(f, it);
        // The k-th loop entry is sampled at the k-th patch corner; a skipped entry still advances
        // both, so the pairing holds. A triangle's fourth entry is its first corner again, taken
        // at (0, 1). Where faces share a normal, the last face wins.
        for (int k = 0; k < 4; ++k) {
            const int* c = FaceCorners.NextValue(it);
            if (!c) break;
            if (*c < 0 || *c >= Corners.NValues) continue;
            const uint32_t ni = Corners[*c].NormalIndex;
            if (ni >= uint32_t(Normals.NValues)) continue;
            SamplePatchBaseNormal(&Normals[int(ni)], f, corners[k][0], corners[k][1]);
        }
    }
    // The option is set to -1 for the call so that RebuildFromFaceMap rebuilds the frames without
    // replacing the normals just sampled. It is a global, so the user's value is put back
    // afterwards.
    const int kept = ui::opt::NormalsCalculationMethod;
    ui::opt::NormalsCalculationMethod = -1;
    RebuildFromFaceMap(FaceCorners, false);
    ui::opt::NormalsCalculationMethod = kept;
}

// ---- patch samplers

comms::cVec3* PaintScene::SamplePatchPosition(comms::cVec3* position, int face, float u, float v,
                                              comms::cVec3* normal) {
    PatchQuad q;
    // On failure both outputs keep what the caller had in them; the other samplers write defaults.
    // The blended normal is not normalised.
    if (!FetchQuad(*this, face, u, v, true, q)) return position;
    if (position) *position = Blend(P(q, 0).Position, P(q, 1).Position, P(q, 2).Position, P(q, 3).Position, q.s, q.t);
    if (normal) *normal = Blend(P(q, 0).Normal, P(q, 1).Normal, P(q, 2).Normal, P(q, 3).Normal, q.s, q.t);
    return position;
}

bool PaintScene::SamplePatchShading(int face, float u, float v, comms::cVec3* position, comms::cVec3* normal,
                                    uint32_t* colour, uint8_t* opacity) {
    PatchQuad q;
    // Without a complete quad the outputs get fixed defaults, with opacity 0, and false tells the
    // caller so. The normal given on success is the plain blend and may be shorter than 1.
    if (!FetchQuad(*this, face, u, v, true, q)) {
        if (position) position->Set(0, 0, 0);
        if (normal) normal->Set(0, 0, 1);
        if (colour) *colour = 0xFF808080u;
        if (opacity) *opacity = 0;
        return false;
    }
    if (position) *position = Blend(P(q, 0).Position, P(q, 1).Position, P(q, 2).Position, P(q, 3).Position, q.s, q.t);
    if (normal) *normal = Blend(P(q, 0).Normal, P(q, 1).Normal, P(q, 2).Normal, P(q, 3).Normal, q.s, q.t);
    if (colour) *colour = BlendColour(P(q, 0).Color, P(q, 1).Color, P(q, 2).Color, P(q, 3).Color, q.s, q.t);
    if (opacity) {
        // Truncates, so 0.5 gives 127; values outside 0..1 are capped, and NaN gives 0.
        const float o = Blend(P(q, 0).Weight, P(q, 1).Weight, P(q, 2).Weight, P(q, 3).Weight, q.s, q.t) * 255.0f;
        *opacity = o >= 255.0f ? 255 : (o > 0.0f ? uint8_t(o) : 0);
    }
    return true;
}

// Each output may be null, and unwanted ones are not computed. Unlike SamplePatchShading it
// returns unit normals and leaves the opacity as an unclamped float, but gives no sign of failure
// beyond the defaults.
void PaintScene::SamplePatch(int face, float u, float v, comms::cVec3* position, comms::cVec3* normal,
                             uint32_t* colour, float* opacity, comms::cVec3* baseNormal, float* freeze) {
    PatchQuad q;
    if (!FetchQuad(*this, face, u, v, true, q)) {
        if (position) position->Set(0, 0, 0);
        if (normal) normal->Set(0, 0, 1);
        if (colour) *colour = 0xFF808080u;
        if (opacity) *opacity = 0.0f;
        if (baseNormal) baseNormal->Set(0, 0, 1);
        if (freeze) *freeze = 0.0f;
        return;
    }
    if (position) *position = Blend(P(q, 0).Position, P(q, 1).Position, P(q, 2).Position, P(q, 3).Position, q.s, q.t);
    if (normal) {
        *normal = Blend(P(q, 0).Normal, P(q, 1).Normal, P(q, 2).Normal, P(q, 3).Normal, q.s, q.t);
        // Blending shortens directions that differ: halfway between two perpendicular unit normals
        // the length is about 0.71.
        normal->Normalize();
    }
    if (colour) *colour = BlendColour(P(q, 0).Color, P(q, 1).Color, P(q, 2).Color, P(q, 3).Color, q.s, q.t);
    if (opacity) *opacity = Blend(P(q, 0).Weight, P(q, 1).Weight, P(q, 2).Weight, P(q, 3).Weight, q.s, q.t);
    if (baseNormal) {
        *baseNormal = Blend(P(q, 0).BaseNormal, P(q, 1).BaseNormal, P(q, 2).BaseNormal, P(q, 3).BaseNormal, q.s, q.t);
        baseNormal->Normalize();
    }
    if (freeze) *freeze = Blend(P(q, 0).Freeze, P(q, 1).Freeze, P(q, 2).Freeze, P(q, 3).Freeze, q.s, q.t);
}

void PaintScene::SampleFacePatch(int face, float s, float t, comms::cVec3* position, comms::cVec3* normal,
                                 uint32_t* colour, uint8_t* alpha) {
    // Stays 0 if SamplePatch is not asked for the opacity. The byte conversion follows the same
    // rule as in SamplePatchShading.
    float opacity = 0.0f;
    SamplePatch(face, s, t, position, normal, colour, alpha ? &opacity : nullptr, nullptr, nullptr);
    if (alpha) {
        const float o = opacity * 255.0f;
        *alpha = o >= 255.0f ? 255 : (o > 0.0f ? uint8_t(o) : 0);
    }
}

comms::cVec3* PaintScene::SamplePatchBaseNormal(comms::cVec3* out, int face, float u, float v) {
    PatchQuad q;
    if (!FetchQuad(*this, face, u, v, true, q)) {
        // Failure is shown by a zero vector here, not by the (0, 0, 1) that SamplePatch gives.
        out->Set(0, 0, 0);
        return out;
    }
    *out = Blend(P(q, 0).BaseNormal, P(q, 1).BaseNormal, P(q, 2).BaseNormal, P(q, 3).BaseNormal, q.s, q.t);
    out->Normalize();
    return out;
}

float PaintScene::SamplePatchFreeze(int face, float u, float v) {
    PatchQuad q;
    if (!FetchQuad(*this, face, u, v, true, q)) return 0.0f;
    return Blend(P(q, 0).Freeze, P(q, 1).Freeze, P(q, 2).Freeze, P(q, 3).Freeze, q.s, q.t);
}

comms::cVec3* PaintScene::SampleDetailSurface(comms::cVec3* out, int face, float u, float v) {
    PatchQuad q;
    // Uses the unclamped lookup, so a point across a shared edge can come from the neighbour. The
    // quad is incomplete when one of the four texels is not found.
    if (FetchQuad(*this, face, u, v, false, q)) {
        *out = Blend(P(q, 0).Position, P(q, 1).Position, P(q, 2).Position, P(q, 3).Position, q.s, q.t);
        return out;
    }
    // Beyond an open edge: the face's own corners, (0, 0), (1, 0), (1, 1), (0, 1).
    cVec3 p[4] = {};
    int n = 0;
    UniHash<int, int>::Iterator it;
    FaceCorners.BeginKey(face, it);
    // n advances for an invalid corner too, leaving it at the origin, so the remaining corners
    // keep their places.
    while (n < 4) {
        const int* c = FaceCorners.NextValue(it);
        if (!c) break;
        if (*c >= 0 && *c < Corners.NValues && Corners[*c].VertexIndex < uint32_t(Vertices.NValues))
            p[n] = Vertices[int(Corners[*c].VertexIndex)].Position;
        ++n;
    }
    // For a loop of just three entries; a closed triangle already supplies its first corner as the
    // fourth.
    if (n == 3) p[3] = p[0];
    // Parameters outside 0..1 extend the face's plane: corners at x = 0 and x = 2 with u = 1.25
    // give x = 2.5. The corners are passed as 0, 1, 3, 2, since Blend expects rows and not a loop.
    const float su = SafeParameter(u), sv = SafeParameter(v);
    *out = Blend(p[0], p[1], p[3], p[2], su, sv);
    return out;
}

void PaintScene::SampleLayerPoint(int face, int layerId, float u, float v, LayerMicroVertex& out) {
    PatchQuad q;
    out = DefaultLayerPoint();
    if (!FetchQuad(*this, face, u, v, true, q)) return;
    LayerMicroVertex r[4];
    for (int k = 0; k < 4; ++k) {
        // Asks for the layer block to be made on faces that lack it, so this sampler can modify
        // the scene, and concurrent callers must allow for that.
        const LayerMicroVertex* rec = LayerRecord(*this, q.p[k], layerId, true);
        r[k] = rec ? *rec : DefaultLayerPoint();
    }
    out.Displacement = Blend(r[0].Displacement, r[1].Displacement, r[2].Displacement, r[3].Displacement, q.s, q.t);
    out.Opacity = Blend(r[0].Opacity, r[1].Opacity, r[2].Opacity, r[3].Opacity, q.s, q.t);
    out.Emboss = Blend(r[0].Emboss, r[1].Emboss, r[2].Emboss, r[3].Emboss, q.s, q.t);
    out.Color = BlendColour(r[0].Color, r[1].Color, r[2].Color, r[3].Color, q.s, q.t);
}

comms::cVec3* PaintScene::SampleReferenceSurface(comms::cVec3* out, int face, float u, float v, int layerId) {
    PatchQuad q;
    out->Set(0, 0, 0);
    if (!FetchQuad(*this, face, u, v, true, q)) return out;
    cVec3 d[4];
    for (int k = 0; k < 4; ++k) {
        // Just looks for existing blocks. Faces without the layer count as undisplaced, so the
        // result is a blended offset and not a surface position.
        const LayerMicroVertex* rec = LayerRecord(*this, q.p[k], layerId, false);
        d[k] = rec ? rec->Displacement : cVec3(0, 0, 0);
    }
    *out = Blend(d[0], d[1], d[2], d[3], q.s, q.t);
    return out;
}

namespace {

// The blend of the current layer's records around (u, v); create: the
// blocks are made where missing, else faces without them give the default.
LayerMicroVertex BlendCurrentLayer(PaintScene& scene, int face, float u, float v, bool create, float* freeze) {
    PatchQuad q;
    LayerMicroVertex out = DefaultLayerPoint();
    // Set before the lookup so that a caller asking for it gets 0 when the face has no complete
    // quad.
    if (freeze) *freeze = 0.0f;
    if (!FetchQuad(scene, face, u, v, true, q)) return out;
    LayerMicroVertex r[4];
    for (int k = 0; k < 4; ++k) {
        const LayerMicroVertex* rec = LayerRecord(scene, q.p[k], scene.CurrentLayerId, create);
        r[k] = rec ? *rec : DefaultLayerPoint();
    }
    out.Displacement = Blend(r[0].Displacement, r[1].Displacement, r[2].Displacement, r[3].Displacement, q.s, q.t);
    out.Opacity = Blend(r[0].Opacity, r[1].Opacity, r[2].Opacity, r[3].Opacity, q.s, q.t);
    out.Emboss = Blend(r[0].Emboss, r[1].Emboss, r[2].Emboss, r[3].Emboss, q.s, q.t);
    out.Color = BlendColour(r[0].Color, r[1].Color, r[2].Color, r[3].Color, q.s, q.t);
    // The freeze value comes from the patch points themselves and does not depend on the layer.
    if (freeze) *freeze = Blend(P(q, 0).Freeze, P(q, 1).Freeze, P(q, 2).Freeze, P(q, 3).Freeze, q.s, q.t);
    return out;
}

}  // namespace

void PaintScene::SampleCurrentLayerPoint(int face, float u, float v, LayerMicroVertex& point, bool wantVector,
                                         bool wantRGB, bool wantAlpha, float* freeze) {
    // Missing blocks of the current layer are requested even when none of the want flags is set.
    const LayerMicroVertex b = BlendCurrentLayer(*this, face, u, v, true, freeze);
    if (wantVector) point.Displacement = b.Displacement;
    if (wantRGB || wantAlpha) {
        // Opacity goes with either colour flag, whereas Emboss is not touched. The colour keeps
        // its unwanted part: with just wantRGB, 0x40112233 blended with 0x80AABBCC becomes
        // 0x40AABBCC.
        point.Opacity = b.Opacity;
        const uint32_t rgb = wantRGB ? b.Color & 0x00FFFFFFu : point.Color & 0x00FFFFFFu;
        const uint32_t alpha = wantAlpha ? b.Color & 0xFF000000u : point.Color & 0xFF000000u;
        point.Color = rgb | alpha;
    }
}

void PaintScene::SampleCurrentLayerPointIfAny(int face, float u, float v, LayerMicroVertex& out) {
    // Replaces the whole record, Emboss included, and requests no blocks, so it suits callers that
    // must not alter the layers.
    out = BlendCurrentLayer(*this, face, u, v, false, nullptr);
}

}  // namespace scene
