// The screen bake: the visible faces rasterised into the depth and
// reference buffers of an image window, and the two image makers that read
// them (a layer as seen, the two-light lightmap).
#include "scene/picks/screen_bake.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/progress_box.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/face_loop.h"
#include "scene/model/geometry_passes.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/voxel_tool.h"

namespace scene {

using comms::cVec3;

// The division by c.w applies to x and y only. With a screen 800 wide, c.x = 1 and c.w = 2 give
// (0.5 + 1) * 400 = 600.
cVec3 ScreenProjector::Project(const cVec3& p) const {
    const comms::cVec4 c = view.TransformPoint(p);
    return cVec3((c.x / c.w + 1.0f) * float(screenWidth) * 0.5f, (c.y / c.w + 1.0f) * float(screenHeight) * 0.5f,
                 c.z * depthScale);
}

// Rejects a triangle only when all three points lie beyond the same side, and a point exactly on
// the border counts as inside. The test is coarse: (-10, 5), (5, -10), (-10, -10) misses the
// screen but passes, which costs time and draws nothing wrong, since OnPixel checks the window for
// each pixel.
bool IsTriangleOnScreen(const cVec3& p0, const cVec3& p1, const cVec3& p2, int screenWidth, int screenHeight) {
    const float w = float(screenWidth), h = float(screenHeight);
    if (p0.x < 0 && p1.x < 0 && p2.x < 0) return false;
    if (p0.y < 0 && p1.y < 0 && p2.y < 0) return false;
    if (p0.x > w && p1.x > w && p2.x > w) return false;
    if (p0.y > h && p1.y > h && p2.y > h) return false;
    return true;
}

void RastP::OnPixel(int column, int row, float z, float w1, float w2) {
    // Written as a negated comparison so that a NaN depth is dropped along with zero and negative
    // ones.
    if (!refs || !(z > 0.0f)) return;
    const int x = column - windowX, y = row - windowY;
    if (x < 0 || y < 0 || x >= windowWidth || y >= windowHeight) return;
    // Turns the upward y into a top-first row: in a window 10 wide and 4 high, x = 3, y = 0 lands
    // in element 3 * 10 + 3 = 33.
    const size_t i = size_t(windowHeight - 1 - y) * size_t(windowWidth) + size_t(x);
    // The small margin lets a surface at equal depth, or deeper by a rounding error, replace the
    // earlier one, so the draw order decides ties. At large depths the margin vanishes in float
    // precision and only the equal case is left.
    if (depth[i] + 0.00001f < z) return;
    depth[i] = z;
    PixelRef& r = refs[i];
    if (cellMesh) {
        if (!volumeSamples) return;
        // Clamping first keeps a weight that strays slightly outside 0..1 from wrapping in 16
        // bits; 0.25 becomes 4096 and 1 becomes 16384.
        auto weight = [](float w) { return uint16_t(std::clamp(w, 0.0f, 1.0f) * 16384.0f); };
        r.what = kPixelVolume;
        // Each accepted pixel appends a sample. When a nearer triangle covers the pixel later, the
        // reference moves to the new sample and the old one stays in the list without a user.
        r.where = uint32_t(volumeSamples->size());
        volumeSamples->push_back(VolumePixelSample{cellMesh, firstIndex, weight(w1), weight(w2)});
        return;
    }
    const float w0 = 1.0f - w1 - w2;
    const float u = uv[0][0] + (uv[1][0] - uv[0][0]) * w1 + (uv[2][0] - uv[0][0]) * w2;
    const float v = uv[0][1] + (uv[1][1] - uv[0][1]) * w1 + (uv[2][1] - uv[0][1]) * w2;
    r.where = PackBakeUV(u, v);
    if (grid && renderTarget >= 0) {
        float ab[2];
        grid->SampleNormal(ab, u, v);
        // The grid gives two components of a unit normal and the third follows from the length:
        // 0.6 and 0 leave 0.8. The max keeps the root real when the two interpolated components
        // are already longer than 1.
        const float c = std::sqrt(std::max(0.0f, 1.0f - ab[0] * ab[0] - ab[1] * ab[1]));
        const cVec3 N = normal[0] * w0 + normal[1] * w1 + normal[2] * w2;
        const cVec3 T = tangent[0] * w0 + tangent[1] * w1 + tangent[2] * w2;
        const cVec3 B = bitangent[0] * w0 + bitangent[1] * w1 + bitangent[2] * w2;
        cVec3 n = N * c - T * ab[0] - B * ab[1];
        n.Normalize();
        // Adding 128 sets the top bit, by which the image makers tell a packed normal from a face
        // index; the seven bits below it hold targets 0 to 127, so target 3 is stored as 131. The
        // value cannot equal kPixelNothing, because that would need a normal of (1, 1, 1), which
        // is not of unit length.
        r.what = paint::PackColor(n.x * 127.0f + 128.0f, n.y * 127.0f + 128.0f, n.z * 127.0f + 128.0f,
                                  float(renderTarget + 128));
    } else {
        r.what = uint32_t(face);
    }
}

namespace {

// One corner of a triangle of a texel-store face.
struct BakeCorner {
    cVec3 position, tangent, bitangent, normal;
    float uv[2];
    // Screen x and y and depth of the position. Blend does not fill it, so a blended corner must
    // be projected before it is drawn.
    cVec3 projected;
};

// Mixes the corners with weight s on b, t on c and the rest on a. The projected point is left out
// because the perspective division makes it non-linear in s and t. The blended vectors are not
// normalised; OnPixel normalises the final normal.
BakeCorner Blend(const BakeCorner& a, const BakeCorner& b, const BakeCorner& c, float s, float t) {
    const float r = 1.0f - s - t;
    BakeCorner o;
    o.position = a.position * r + b.position * s + c.position * t;
    o.tangent = a.tangent * r + b.tangent * s + c.tangent * t;
    o.bitangent = a.bitangent * r + b.bitangent * s + c.bitangent * t;
    o.normal = a.normal * r + b.normal * s + c.normal * t;
    o.uv[0] = a.uv[0] * r + b.uv[0] * s + c.uv[0] * t;
    o.uv[1] = a.uv[1] * r + b.uv[1] * s + c.uv[1] * t;
    return o;
}

// Loads the corner data that OnPixel interpolates, so it has to run before the triangle is
// rasterised. The corner order must match the projected points, as w1 and w2 belong to corners 1
// and 2.
void Draw(RastP& r, const BakeCorner& a, const BakeCorner& b, const BakeCorner& c) {
    const BakeCorner* k[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        r.tangent[i] = k[i]->tangent;
        r.bitangent[i] = k[i]->bitangent;
        r.normal[i] = k[i]->normal;
        r.uv[i][0] = k[i]->uv[0];
        r.uv[i][1] = k[i]->uv[1];
    }
    r.RasterizeTriangle(a.projected, b.projected, c.projected);
}

bool AllInFront(const cVec3& a, const cVec3& b, const cVec3& c) { return a.z > 0 && b.z > 0 && c.z > 0; }

// The segments of n along the triangle's three edges: the longest in
// projected space among those whose both ends lie in front (0: none).
float LongestSegment(const RastP& r, const BakeCorner* k[3], int n) {
    float longest = 0.0f;
    for (int e = 0; e < 3; ++e) {
        const cVec3 &p = k[e]->position, &q = k[(e + 1) % 3]->position;
        cVec3 prev = k[e]->projected;
        for (int i = 1; i <= n; ++i) {
            // Points are spaced evenly in space and projected one by one, since even steps in
            // space are not even on the screen under perspective. The last one reuses the corner's
            // own projection, so it matches that corner exactly.
            const cVec3 next = i == n ? k[(e + 1) % 3]->projected : r.projector.Project(p + (q - p) * (float(i) / n));
            // The length includes the difference in depth, so a segment running away from the eye
            // counts as longer than the pixels it covers.
            if (prev.z > 0 && next.z > 0) longest = std::max(longest, (next - prev).Length());
            prev = next;
        }
    }
    return longest;
}

// A triangle of a texel-store face, cut into n x n pieces (n a power of two
// up to 64) until no projected piece edge reaches 32 pixels.
void DrawSubdivided(RastP& r, const BakeCorner& a, const BakeCorner& b, const BakeCorner& c) {
    const BakeCorner* k[3] = {&a, &b, &c};
    int n = 1;
    // An edge of 100 pixels parallel to the screen measures 100, 50, then 25, and the loop stops
    // at n = 4. A result of 0 also doubles n, because a finer cut may bring whole segments in
    // front of the eye. After six doublings n is 64 and is used without another measurement.
    for (int step = 0; step < 6; ++step) {
        const float longest = LongestSegment(r, k, n);
        if (longest > 0.0f && longest < 32.0f) break;
        n *= 2;
    }
    const int sw = r.projector.screenWidth, sh = r.projector.screenHeight;
    if (n == 1) {
        if (IsTriangleOnScreen(a.projected, b.projected, c.projected, sw, sh)) Draw(r, a, b, c);
        return;
    }
    const float step = 1.0f / float(n);
    // One row of the barycentric lattice at a time, each point made once.
    auto point = [&](int i, int j) {
        BakeCorner o = Blend(a, b, c, float(i) * step, float(j) * step);
        o.projected = r.projector.Project(o.position);
        return o;
    };
    auto drawPiece = [&](const BakeCorner& p, const BakeCorner& q, const BakeCorner& s) {
        // Testing piece by piece keeps the visible part of a triangle that reaches behind the eye:
        // only the pieces with a corner at or behind depth 0 are lost.
        if (AllInFront(p.projected, q.projected, s.projected) &&
            IsTriangleOnScreen(p.projected, q.projected, s.projected, sw, sh))
            Draw(r, p, q, s);
    };
    // Lattice point (i, j): weight i / n on the second corner, j / n on the
    // third, i + j <= n.
    std::vector<BakeCorner> lower, upper;
    for (int row = 0; row < n; ++row) {
        // Points with i + j = row and i + j = row + 1.
        lower.clear();
        upper.clear();
        for (int j = 0; j <= row; ++j) lower.push_back(point(row - j, j));
        for (int j = 0; j <= row + 1; ++j) upper.push_back(point(row + 1 - j, j));
        for (int j = 0; j <= row; ++j) {
            // (s0, t0), (s0 + 1/n, t0), (s0, t0 + 1/n)
            drawPiece(lower[size_t(j)], upper[size_t(j)], upper[size_t(j) + 1]);
            // The far corner of this second piece lies on the diagonal i + j = row + 2, which on
            // the last row would leave the triangle. With n = 2, row 0 draws two pieces and row 1
            // draws two, n * n in total.
            if (row < n - 1) {
                // (s0 + 1/n, t0 + 1/n), (s0 + 1/n, t0), (s0, t0 + 1/n).
                const BakeCorner d = point(row + 1 - j, j + 1);
                drawPiece(d, upper[size_t(j)], upper[size_t(j) + 1]);
            }
        }
    }
}

// Whether any corner of the face may fall inside the window.
bool IsFaceInRasterWindow(const PaintScene& s, int f, const RastP& r) {
    // The four side flags start true and survive only if every valid corner lies beyond that side,
    // while front needs just one corner with positive depth. A face without a valid corner keeps
    // front false and is skipped.
    bool front = false, left = true, right = true, below = true, above = true;
    const float x0 = float(r.windowX), y0 = float(r.windowY);
    const float x1 = x0 + float(r.windowWidth), y1 = y0 + float(r.windowHeight);
    ForEachLoopEntry(s, f, [&](int c) {
        if (c < 0 || c >= s.Corners.NValues) return;
        const uint32_t vi = s.Corners[c].VertexIndex;
        if (vi >= uint32_t(s.Vertices.NValues)) return;
        const cVec3 p = r.projector.Project(s.Vertices[int(vi)].Position * s.DisplayScale);
        front = front || p.z > 0;
        left = left && p.x < x0;
        right = right && p.x >= x1;
        below = below && p.y < y0;
        above = above && p.y >= y1;
    });
    return front && !left && !right && !below && !above;
}

void BakeTexelStoreFace(PaintScene& s, int f, RastP& r) {
    std::vector<BakeCorner> corners;
    ForEachLoopEntry(s, f, [&](int c) {
        if (c < 0 || c >= s.Corners.NValues) return;
        const FaceCorner& fc = s.Corners[c];
        // A corner with a vertex or normal index out of range is left out, and the polygon closes
        // over the gap; with fewer than three corners left the fan below draws nothing.
        if (fc.VertexIndex >= uint32_t(s.Vertices.NValues) || fc.NormalIndex >= uint32_t(s.Normals.NValues)) return;
        BakeCorner k;
        k.position = s.Vertices[int(fc.VertexIndex)].Position * s.DisplayScale;
        k.uv[0] = fc.U;
        k.uv[1] = fc.V;
        k.tangent = fc.Tangent.Normalized();
        k.bitangent = fc.Bitangent.Normalized();
        k.normal = s.Normals[int(fc.NormalIndex)];
        k.projected = r.projector.Project(k.position);
        corners.push_back(k);
    });
    // Splits the polygon into a fan around corner 0: a quad gives 0, 1, 2 and 0, 2, 3.
    for (size_t k = 2; k < corners.size(); ++k) {
        const BakeCorner &a = corners[0], &b = corners[k - 1], &c = corners[k];
        // One corner in front is enough here, since DrawSubdivided tests the pieces of a cut
        // triangle on their own.
        if (a.projected.z > 0 || b.projected.z > 0 || c.projected.z > 0) DrawSubdivided(r, a, b, c);
    }
}

// A face's patch texel by texel, with the half texel around it: patch
// points -1..W by -1..H, those outside taken from the neighbours.
void BakePatchFace(PaintScene& s, int f, RastP& r) {
    // Patch points sit at texel centres, so the patch alone would end half a texel short of the
    // face's border; the ring of neighbour points closes that gap. Each point is projected once
    // into a table, then every square of four points is drawn as two triangles.
    const FacePatch& face = s.Faces[f];
    const int W = face.Width, H = face.Height;
    const int rowLength = W + 2;
    std::vector<cVec3> projected(size_t(rowLength) * size_t(H + 2));
    std::vector<uint8_t> present(projected.size(), 0);
    for (int y = -1; y <= H; ++y)
        for (int x = -1; x <= W; ++x) {
            const PatchMicroVertex* m = nullptr;
            if (x >= 0 && y >= 0 && x < W && y < H)
                m = &face.MicroVertices[y * W + x];
            else
                m = s.ResolvePatchTexel(f, x, y, nullptr, true).Point;
            if (!m) continue;
            // The shift by one makes room for the ring: point (-1, -1) is element 0 and point (0,
            // 0) is element rowLength + 1.
            const size_t i = size_t(y + 1) * size_t(rowLength) + size_t(x + 1);
            projected[i] = r.projector.Project(m->Position * s.DisplayScale);
            present[i] = 1;
        }
    const int sw = r.projector.screenWidth, sh = r.projector.screenHeight;
    // Takes texel units and returns patch UV. For W = 4 the ring point x = -1 has u = -0.5 / 4 =
    // -0.125 and x = 4 has 4.5 / 4 = 1.125, which is why PackBakeUV has to reach beyond 0..1.
    auto uvAt = [&](float x, float y, float out[2]) {
        out[0] = x / float(W);
        out[1] = y / float(H);
    };
    for (int y = -1; y < H; ++y)
        for (int x = -1; x < W; ++x) {
            const size_t i00 = size_t(y + 1) * size_t(rowLength) + size_t(x + 1);
            const size_t i10 = i00 + 1, i01 = i00 + size_t(rowLength), i11 = i01 + 1;
            // Where a neighbour point could not be resolved, for instance at an open border, the
            // squares that need it are left out.
            if (!present[i00] || !present[i10] || !present[i01] || !present[i11]) continue;
            const cVec3 &p00 = projected[i00], &p10 = projected[i10], &p01 = projected[i01], &p11 = projected[i11];
            const float fx = float(x), fy = float(y);
            // The two triangles share the diagonal p10 to p01 and are tested separately, so one of
            // them can be drawn when the other is not in front. The UVs are set just before each
            // call, in the same corner order as the points.
            if (AllInFront(p00, p10, p01) && IsTriangleOnScreen(p00, p10, p01, sw, sh)) {
                uvAt(fx + 0.5f, fy + 0.5f, r.uv[0]);
                uvAt(fx + 1.5f, fy + 0.5f, r.uv[1]);
                uvAt(fx + 0.5f, fy + 1.5f, r.uv[2]);
                r.RasterizeTriangle(p00, p10, p01);
            }
            if (AllInFront(p11, p01, p10) && IsTriangleOnScreen(p11, p01, p10, sw, sh)) {
                uvAt(fx + 1.5f, fy + 1.5f, r.uv[0]);
                uvAt(fx + 0.5f, fy + 1.5f, r.uv[1]);
                uvAt(fx + 1.5f, fy + 0.5f, r.uv[2]);
                r.RasterizeTriangle(p11, p01, p10);
            }
        }
}

// The cell meshes of the shown volumes, after all faces: each cell whose
// projected box meets the screen, each triangle that lies partly in the
// window and runs counter-clockwise on the screen (cell meshes wind their
// triangles so seen from outside).
void BakeVolumes(RastP& r) {
    const int sw = r.projector.screenWidth, sh = r.projector.screenHeight;
    const float ww = float(r.windowWidth), wh = float(r.windowHeight);
    for (int e = 0; e < voxel::VisibleInstances.Count(); ++e) {
        const voxel::VolumeInstance& entry = voxel::VisibleInstances[e];
        if (!entry.volume) continue;
        voxel::ForEachVolumeCell(*entry.volume, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
            const voxel::CellMesh* mesh = cell->mesh;
            if (!mesh) return;
            const voxel::VolumeBox& b = mesh->bounds;
            // A box with min above max is empty, so the cell has nothing to draw.
            if (b.min[0] > b.max[0] || b.min[1] > b.max[1]) return;
            float lo[2] = {10000.0f, 10000.0f}, hi[2] = {-10000.0f, -10000.0f};
            for (int k = 0; k < 8; ++k) {
                // The bits of k choose min or max for x, y and z: k = 5 is max x, min y, max z.
                // All eight corners are needed because the instance transform and the view can
                // turn the box.
                cVec3 p(k & 1 ? b.max[0] : b.min[0], k & 2 ? b.max[1] : b.min[1], k & 4 ? b.max[2] : b.min[2]);
                entry.InstanceToWorld(p);
                const cVec3 q = r.projector.Project(p);
                lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
                hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
            }
            // A NaN corner leaves the box inverted, as an empty one.
            if (!(hi[0] >= lo[0]) || !(hi[1] >= lo[1])) return;
            if (hi[0] < 0.0f || hi[1] < 0.0f || lo[0] > float(sw) || lo[1] > float(sh)) return;
            // A set cellMesh switches OnPixel to recording volume samples. It is cleared after the
            // cell so that the pointer does not outlast the cell's triangles.
            r.cellMesh = mesh;
            const int vertexCount = mesh->vertices.Count();
            // Rounds down to whole triangles: 8 indices give 6.
            const int n = mesh->indices.Count() - mesh->indices.Count() % 3;
            for (int t = 0; t < n; t += 3) {
                cVec3 p[3];
                bool valid = true;
                for (int k = 0; k < 3 && valid; ++k) {
                    const int v = mesh->indices[t + k];
                    if (v >= vertexCount) {
                        valid = false;
                        break;
                    }
                    const float* q = mesh->vertices[v].position;
                    cVec3 world(q[0], q[1], q[2]);
                    entry.InstanceToWorld(world);
                    p[k] = r.projector.Project(world);
                }
                if (!valid) continue;
                if ((p[0].x < 0 && p[1].x < 0 && p[2].x < 0) || (p[0].x > ww && p[1].x > ww && p[2].x > ww) ||
                    (p[0].y < 0 && p[1].y < 0 && p[2].y < 0) || (p[0].y > wh && p[1].y > wh && p[2].y > wh))
                    continue;
                // Twice the signed area on the screen, positive for counter-clockwise because y
                // grows upwards: (0, 0), (10, 0), (0, 10) give 100. The negated test below also
                // drops triangles of zero area and those with NaN points.
                const float turn = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
                if (!(turn > 0.0f)) continue;
                // Must be set before the rasteriser runs, as OnPixel copies it into each sample.
                r.firstIndex = uint32_t(t);
                r.RasterizeTriangle(p[0], p[1], p[2]);
            }
            r.cellMesh = nullptr;
        });
    }
}

// The corner weights of a voxel sample and its triangle's three vertex
// indices; false when the sample no longer fits its mesh.
bool SampleCorners(const VolumePixelSample& s, int corner[3], float weight[3]) {
    if (!s.mesh) return false;
    const voxel::CellMesh& m = *s.mesh;
    // The first comparison keeps the unsigned subtraction from wrapping. With 6 indices, a first
    // index of 3 leaves 3 and passes, while 4 leaves 2 and fails.
    if (s.firstIndex > uint32_t(m.indices.Count()) || uint32_t(m.indices.Count()) - s.firstIndex < 3) return false;
    for (int k = 0; k < 3; ++k) {
        corner[k] = m.indices[int(s.firstIndex) + k];
        if (corner[k] >= m.vertices.Count()) return false;
    }
    weight[1] = float(s.weight1) / 16384.0f;
    weight[2] = float(s.weight2) / 16384.0f;
    // The first corner takes the remainder, including what truncation cut from the other two, so
    // the three weights still add up to 1.
    weight[0] = 1.0f - weight[1] - weight[2];
    return true;
}

const VolumePixelSample* SampleOf(const ScreenBake& bake, const PixelRef& ref) {
    return ref.where < bake.volumeSamples.size() ? &bake.volumeSamples[ref.where] : nullptr;
}

// A layer's colour on a voxel triangle: the corners' colours weighted by
// their alpha, interpolated. Layer 0 without an entry is the grey base; any
// other layer without one shows nothing.
uint32_t VolumeLayerColour(const VolumePixelSample& s, int layerId) {
    int corner[3];
    float weight[3];
    if (!SampleCorners(s, corner, weight)) return 0;
    const voxel::CellMeshLayer* entry = nullptr;
    for (int l = 0; l < s.mesh->layers.Count() && !entry; ++l)
        if (s.mesh->layers[l].Key == layerId) entry = &s.mesh->layers[l];
    if (!entry) return layerId == 0 ? voxel::kLayerGrey : 0u;
    float sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        float c[4];
        // A corner beyond the layer's colour list takes the layer's default colour.
        paint::UnpackColor(corner[k] < entry->Colors.Count() ? entry->Colors[corner[k]] : entry->DefaultColour(), c);
        // Weighting by alpha keeps a transparent corner from tinting the result. Red 200 at alpha
        // 255 and a corner of alpha 0, each with weight 0.5, sum to 25500 over 127.5, which is 200
        // again.
        for (int i = 0; i < 3; ++i) sum[i] += c[i] * c[3] * weight[k];
        sum[3] += c[3] * weight[k];
    }
    // With a total alpha of 0 the colour sums are 0 as well, so they are left undivided.
    if (sum[3] > 0.0f)
        for (int i = 0; i < 3; ++i) sum[i] /= sum[3];
    paint::ClampColor255(sum);
    return paint::PackColor(sum);
}

// The outward normal on a voxel triangle (cell meshes keep inward ones).
bool VolumeNormal(const VolumePixelSample& s, cVec3& normal) {
    int corner[3];
    float weight[3];
    if (!SampleCorners(s, corner, weight)) return false;
    normal = cVec3(0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        const float* n = s.mesh->vertices[corner[k]].normal;
        // Subtracting turns the inward mesh normals outward while they are being blended.
        normal -= cVec3(n[0], n[1], n[2]) * weight[k];
    }
    normal.Normalize();
    return true;
}

ScreenProjector CurrentProjector(int screenWidth, int screenHeight) {
    const paint::ScreenProjection pr = paint::CurrentScreenProjection();
    ScreenProjector p;
    p.view = pr.viewProjection;
    p.screenWidth = screenWidth;
    p.screenHeight = screenHeight;
    p.depthScale = pr.orthographic ? pr.orthoScale : 1.0f;
    return p;
}

// Guards BakePatchFace, which divides by both sizes and reads the points without a check of its
// own.
bool HasPatch(const FacePatch& f) { return f.MicroVertices && f.Width > 0 && f.Height > 0; }

}  // namespace

// Refills the record for a window of the screen: the screen size sets the projection scale, while
// x, y, width and height cut out the part that is stored. Faces and then volumes are drawn into
// the same two buffers, so the depth test settles which one a pixel shows, and a volume wins a
// tie.
void PaintScene::BakeScreen(ScreenBake& bake, int x, int y, int width, int height, int screenWidth,
                            int screenHeight) {
    delete[] bake.refs;
    delete[] bake.depth;
    // Cleared before the new allocations, so that if one of them throws, the destructor does not
    // free the old buffers a second time.
    bake.refs = nullptr;
    bake.depth = nullptr;
    bake.volumeSamples.clear();
    width = std::max(0, width);
    height = std::max(0, height);
    const size_t n = size_t(width) * size_t(height);
    bake.depth = new float[n];
    std::fill(bake.depth, bake.depth + n, kBakeFarDepth);
    bake.refs = new PixelRef[n];
    // Filling every byte with 0xFF makes each `what` equal to kPixelNothing.
    std::memset(static_cast<void*>(bake.refs), 0xFF, n * sizeof(PixelRef));
    bake.width = width;
    bake.height = height;

    RastP r;
    r.refs = bake.refs;
    r.depth = bake.depth;
    r.projector = CurrentProjector(screenWidth, screenHeight);
    r.windowX = x;
    r.windowY = y;
    r.windowWidth = width;
    r.windowHeight = height;
    // Rows and spans beyond the window are never visited.
    r.clip = true;
    r.clipRect[0] = float(x);
    r.clipRect[1] = float(y);
    r.clipRect[2] = float(width);
    r.clipRect[3] = float(height);
    bake.view = r.projector.view;
    // An empty window still leaves a valid record with its view, its size and buffers of length
    // zero.
    if (n == 0) return;

    for (int f = 0; f < Faces.NValues; ++f) {
        // Reports once in 8192 faces, first at f = 8191; a smaller model shows no progress here.
        if ((f & 0x1FFF) == 0x1FFF) paint::ShowProgressText("SAVCOLOR_PROGRESS", f, Faces.NValues);
        const FacePatch& face = Faces[f];
        if (!face.Visible || !IsFaceInRasterWindow(*this, f, r)) continue;
        r.face = f;
        // A face with a texel list is drawn from its render target even if it also has a patch;
        // when the target has no grid, the face is skipped.
        if (face.TexelList) {
            MicroVertexGrid* grid = GetRenderTargetGrid(face.RenderTarget);
            if (!grid) continue;
            r.grid = grid;
            r.renderTarget = face.RenderTarget;
            BakeTexelStoreFace(*this, f, r);
        } else if (HasPatch(face)) {
            // Resets what an earlier texel-store face left behind; otherwise OnPixel would pack a
            // normal instead of the face index.
            r.grid = nullptr;
            r.renderTarget = -1;
            BakePatchFace(*this, f, r);
        }
    }
    bake.volumeSamples.clear();
    if (ui::opt::ShowBetaTools) {
        r.grid = nullptr;
        // Set only after the faces are done; it gives OnPixel the list its volume samples go into.
        r.volumeSamples = &bake.volumeSamples;
        BakeVolumes(r);
    }
}

// Returns a new array that the caller has to free with delete[]. It starts zeroed, so pixels that
// saw nothing, or whose surface cannot be resolved, stay fully transparent.
uint32_t* PaintScene::BakeLayerImage(const ScreenBake& bake, int layerId) {
    const size_t n = size_t(std::max(0, bake.width)) * size_t(std::max(0, bake.height));
    uint32_t* image = new uint32_t[n]();
    if (!bake.refs) return image;
    for (size_t i = 0; i < n; ++i) {
        const PixelRef& ref = bake.refs[i];
        // This test and the next must come before the others: kPixelNothing has the top bit set
        // and would pass for a packed normal, and kPixelVolume has it clear and would be taken for
        // a face index.
        if (ref.what == kPixelNothing) continue;
        if (ref.what == kPixelVolume) {
            if (const VolumePixelSample* sample = SampleOf(bake, ref)) image[i] = VolumeLayerColour(*sample, layerId);
            continue;
        }
        float u, v;
        UnpackBakeUV(ref.where, u, v);
        if (ref.what & 0x80000000u) {
            // Masking with 0x7F removes the marker bit: byte 131 gives target 3.
            MicroVertexGrid* grid = GetRenderTargetGrid(int((ref.what >> 24) & 0x7F));
            if (!grid) continue;
            TileLayerTexel t{};
            grid->SampleUV(u, v, layerId, &t, false);
            image[i] = t.Colour;
        } else if (ref.what < uint32_t(Faces.NValues) && HasPatch(Faces[int(ref.what)])) {
            LayerMicroVertex m{};
            SampleLayerPoint(int(ref.what), layerId, u, v, m);
            const float c = std::clamp(m.Opacity, 0.0f, 1.0f) * 255.0f;
            // The opacity replaces the top byte of the sampled colour: 0.5 becomes 127 after
            // truncation.
            image[i] = uint32_t(c) << 24 | (m.Color & 0x00FFFFFFu);
        }
    }
    return image;
}

// Shades each recorded pixel and returns the diffuse image; the specular one is made only when an
// output pointer is given. Both arrays pass to the caller. The scene's shading directions are
// overwritten and keep their new values after the return.
uint32_t* PaintScene::BakeLightmap(const ScreenBake& bake, uint32_t** specularOut) {
    const size_t n = size_t(std::max(0, bake.width)) * size_t(std::max(0, bake.height));
    uint32_t* light = new uint32_t[n]();
    uint32_t* specular = specularOut ? new uint32_t[n]() : nullptr;
    // Handed over before the early return, so a bake without references still gives the caller a
    // zeroed specular image.
    if (specularOut) *specularOut = specular;
    if (!bake.refs) return light;

    // Two lights fixed to the camera: the scene light and one from the
    // right, both given in camera axes.
    const paint::ScreenProjection pr = paint::CurrentScreenProjection();
    // Turns a vector in camera axes into world space, so both lights move with the view.
    auto toWorld = [&](const cVec3& c) { return pr.right * c.x + pr.up * c.y + pr.forward * c.z; };
    cVec3 light1(ui::opt::LightDirX, ui::opt::LightDirY, ui::opt::LightDirZ);
    light1.Normalize();
    ShadeLightDirection1 = -toWorld(light1);
    ShadeLightDirection2 = -toWorld(cVec3(0.5f, 0.0f, -0.2f));
    ShadeViewDirection = pr.forward;

    for (size_t i = 0; i < n; ++i) {
        const PixelRef& ref = bake.refs[i];
        if (ref.what == kPixelNothing) continue;
        cVec3 normal;
        // Texel-store and volume pixels keep this full gloss; only patch faces replace it, with
        // the alpha of their sampled colour.
        float gloss = 1.0f;
        bool volume = false;
        if (ref.what == kPixelVolume) {
            const VolumePixelSample* sample = SampleOf(bake, ref);
            if (!sample || !VolumeNormal(*sample, normal)) continue;
            volume = true;
        } else if (ref.what & 0x80000000u) {
            // Reverses the packing in OnPixel: byte 255 gives 1, 128 gives 0 and 1 gives -1. The
            // result is only as exact as the bytes and is not normalised again.
            normal = cVec3((float(ref.what & 0xFF) - 128.0f) / 127.0f, (float((ref.what >> 8) & 0xFF) - 128.0f) / 127.0f,
                           (float((ref.what >> 16) & 0xFF) - 128.0f) / 127.0f);
        } else if (ref.what < uint32_t(Faces.NValues) && HasPatch(Faces[int(ref.what)])) {
            float u, v;
            UnpackBakeUV(ref.where, u, v);
            uint32_t colour = 0;
            SamplePatchShading(int(ref.what), u, v, nullptr, &normal, &colour, nullptr);
            gloss = float(colour >> 24) / 255.0f;
        } else {
            // A face index that is out of range or has lost its patch leaves the pixel at 0 in
            // both images.
            continue;
        }
        uint32_t diffuse = 0, shine = 0;
        ShadeTwoLights(normal, gloss, diffuse, shine);
        light[i] = diffuse;
        // The voxel surfaces have no specular image.
        if (specular) specular[i] = volume ? 0u : shine;
    }
    return light;
}

}  // namespace scene
