/*
 * Assigns texture sets to faces, checks and smooths texture coordinates, measures how large a
 * texel is under the pen, and frees the cells of Ptex tiles. The scene methods work on the shared
 * Faces, Corners and UVSets tables, walking each face through its stored corner loop, which ends
 * with a repeat of its first corner. HasUVProblems and IsTextureSetInUse read the TextureSet of
 * the faces, so the sets must be assigned before they are called. The pen functions leave their
 * results in two globals, PenTexelSize and PenPatternLod.
 */
#include "scene/model/uv_sets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/ptex_occupancy.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "scene/mesh/uv_overlap.h"
#include "ui/kit/modal_dialog.h"

namespace scene {

// Scene length covered by one texel, after DisplayScale. It is 1 for a direct texture hit and 0
// when the faces give no usable area.
float PenTexelSize = 1.0f;
// Returns to 0 at each update and stays there unless a pen pattern with positive size is found.
float PenPatternLod = 0.0f;

// ---------------------------------------------------------------------------
// Texture set of every face

bool PaintScene::SetupUVIds() {
    const int materialCount = Materials.Count();
    // Per material: -1 means no set yet, -2 several sets, otherwise the set index.
    std::vector<int> table(size_t(materialCount), -1);
    bool conflict = false;
    for (int i = 0; i < UVSets.Count(); ++i) {
        const RTUVSet* set = UVSets[i];
        if (!set) continue;
        for (int k = 0; k < set->MtlsList.Count(); ++k) {
            const OneMtlInUVSet* entry = set->MtlsList[k];
            if (!entry) continue;
            const int m = entry->MtlIndex;
            if (m < 0 || m >= materialCount) continue;
            // Being listed twice in one set is no conflict. Once at -2 an entry stays there,
            // because -2 differs from every set index.
            if (table[m] != -1 && table[m] != i) {
                table[m] = -2;
                conflict = true;
            } else {
                table[m] = i;
            }
        }
    }
    for (FacePatch& face : Faces) {
        const int m = face.Material;
        if (m < materialCount) {
            const int v = table[m];
            // A material with no set or several falls back to the face's own render target. For
            // example, a material listed in sets 0 and 2 ends at -2.
            face.TextureSet = int16_t(v >= 0 ? v : face.RenderTarget);
        } else {
            face.TextureSet = -1;
        }
    }
    return conflict;
}

// Falls back to material 0 when none has a texture name; the active set becomes -2 either way.
void PaintScene::SelectFirstTexturedMaterial() {
    ActiveMaterial = 0;
    for (int i = 0; i < Materials.Count(); ++i) {
        if (Materials[i] && Materials[i]->TexName.c_str()[0] != 0) {
            ActiveMaterial = i;
            break;
        }
    }
    ActiveTextureSet = -2;
}

// ---------------------------------------------------------------------------
// UV checks

bool PaintScene::HasUVProblems(int uvSet) {
    if (uvSet < 0) {
        for (int s = 0; s < UVSets.Count(); ++s)
            if (HasUVProblems(s)) return true;
        return false;
    }
    RastUvIntrs counter;
    // Scaling by size minus one puts a coordinate of 1 on the last pixel instead of past it.
    const float xs = float(counter.width - 1), ys = float(counter.height - 1);
    for (int f = 0; f < Faces.Count(); ++f) {
        if (Faces[f].TextureSet != uvSet) continue;
        bool outside = false;
        int k = 0;
        comms::cVec3 first(0, 0, 0), previous(0, 0, 0);
        ForEachLoopEntry(*this, f, [&](int c) {
            if (outside || c < 0 || c >= Corners.Count()) return;
            const float u = Corners[c].U, v = Corners[c].V;
            // Written as a negated test so that a NaN coordinate also counts as outside.
            if (!(u >= 0.0f && v >= 0.0f && u <= 1.0f && v <= 1.0f)) {
                outside = true;
                return;
            }
            const comms::cVec3 p(xs * u, ys * v, 0.0f);
            if (k == 0) first = p;
            // Fans the polygon out from its first corner. The closing repeat adds one last
            // triangle without area.
            if (k >= 2) counter.RasterizeTriangle(p, previous, first);
            previous = p;
            ++k;
        });
        if (outside) return true;
    }
    // Up to 10 overlaps are tolerated.
    return counter.overlaps > 10;
}

// Adds up the texture area of all polygons and warns when it is too large per texture. The records
// form a stream: a header whose first value is the corner count n, then n records whose second
// value is the coordinate index.
bool CheckMeshUVScale(const comms::cVec2* uvs, int uvCount, const int (*records)[3], int recordCount,
                      int textureNameCount, int materialCount) {
    // A missing coordinate reads as the origin and clears has, which lets the fan skip that
    // corner.
    auto coordinate = [&](int i, bool& has) {
        has = uvs && i >= 0 && i < uvCount;
        return has ? uvs[i] : comms::cVec2(0.0f, 0.0f);
    };
    double sum = 0.0;
    for (int h = 0; h < recordCount;) {
        const int n = records[h][0];
        // Comparing with what remains avoids the overflow h + n could cause. The area gathered so
        // far is still judged.
        if (n < 0 || n > recordCount - h - 1) break;  // runs past the stream
        if (n > 2) {
            bool has;
            const comms::cVec2 t0 = coordinate(records[h + 1][1], has);
            comms::cVec2 d = coordinate(records[h + 2][1], has) - t0;
            for (int k = 2; k < n; ++k) {
                comms::cVec2 e(0.0f, 0.0f);
                const comms::cVec2 c = coordinate(records[h + 1 + k][1], has);
                if (has) {
                    e = c - t0;
                    // The cross product is twice the triangle's area, so a polygon filling the
                    // unit square adds 2, and the limit of 10 equals five full squares per
                    // texture.
                    sum += std::fabs(double(e.x) * d.y - double(e.y) * d.x);
                }
                // After a missing corner e is zero, so the next triangle adds nothing either.
                d = e;
            }
        }
        h += n + 1;
    }
    int textures = textureNameCount > 0 ? textureNameCount : materialCount;
    // Keeps the division below valid when there are neither texture names nor materials.
    if (textures < 1) textures = 1;
    if (sum / textures > 10.0) {
        static const char* const kOk[1] = {"OK"};
        ui::ShowModalDialogKeys("Probably_Wrong_UV_Set", " ", kOk, 1, 0, nullptr, nullptr, nullptr, -1);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// UV smoothing after a subdivision

namespace {

// Orders the pair, so both directions of an edge share one key.
uint64_t PairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return uint64_t(uint32_t(a)) << 32 | uint32_t(b);
}

// A corner joined by an edge, and whether that edge is a seam in texture space.
struct Neighbour {
    int corner;
    bool seam;
};

// A small set that keeps its insertion order.
template <class T, class Same>
void AddOnce(std::vector<T>& set, const T& value, Same same) {
    // A linear search, suited to the few entries around a corner.
    for (const T& v : set)
        if (same(v, value)) return;
    set.push_back(value);
}

// Keyed by corners, not vertices: faces that meet at the same vertices through different corners
// have separate entries, each with one face. That is how a seam is recognized.
struct EdgeInfo {
    std::vector<int> corners;  // distinct corners entered for the pair
    int faces = 0;
};

}  // namespace

// Smooths coordinates in two passes, edge points first and old points second, with weights taken
// from each corner's neighbours. The markers are indexed by vertex and tell which pass, if any,
// moves a corner.
void PaintScene::SmoothSubdividedUVs(const uint8_t* markers, int markerCount, int mode, bool alsoSourceUVs) {
    const int cornerCount = Corners.Count();
    if (cornerCount == 0 || !markers) return;
    std::unordered_map<uint64_t, EdgeInfo> edges;
    std::vector<std::vector<int>> diagonals(static_cast<size_t>(cornerCount));
    std::vector<std::vector<Neighbour>> neighbours(static_cast<size_t>(cornerCount));
    std::vector<uint8_t> border(static_cast<size_t>(cornerCount), 0);

    DynArray<int> loop;
    auto forEachPosition = [&](auto&& fn) {
        for (int f = 0; f < Faces.Count(); ++f) {
            // GetFaceCorners appends, so the list is emptied for each face.
            loop.NValues = 0;
            const int g = GetFaceCorners(f, loop);
            bool valid = g > 0;
            for (int j = 0; j < g && valid; ++j) valid = loop[j] >= 0 && loop[j] < cornerCount;
            if (!valid) continue;
            // Passes the previous corner, the corner itself and the one two steps on, which in a
            // quad is the opposite corner.
            for (int j = 0; j < g; ++j) fn(loop[(j + g - 1) % g], loop[j], loop[(j + 2) % g]);
        }
    };
    // Tables: corners and faces of every corner-space edge, and diagonals.
    forEachPosition([&](int p, int c, int q) {
        EdgeInfo& e = edges[PairKey(p, c)];
        AddOnce(e.corners, p, [](int a, int b) { return a == b; });
        AddOnce(e.corners, c, [](int a, int b) { return a == b; });
        ++e.faces;
        AddOnce(diagonals[size_t(c)], q, [](int a, int b) { return a == b; });
        AddOnce(diagonals[size_t(q)], c, [](int a, int b) { return a == b; });
    });
    // Neighbours with their seam marks, and the border corners.
    auto sameCorner = [](const Neighbour& a, const Neighbour& b) { return a.corner == b.corner; };
    forEachPosition([&](int p, int c, int) {
        const EdgeInfo& e = edges[PairKey(p, c)];
        // Two distinct corners are normal for an edge; fewer means it joins a corner to itself.
        const bool seam = e.corners.size() != 2 || e.faces == 1;
        // The mark comes from the same edge entry whenever this pair recurs, so keeping the first
        // copy loses nothing.
        AddOnce(neighbours[size_t(c)], Neighbour{p, seam}, sameCorner);
        AddOnce(neighbours[size_t(p)], Neighbour{c, seam}, sameCorner);
        // An edge of three or more faces also makes its ends border corners, though not a seam.
        if (e.faces != 2) border[size_t(p)] = border[size_t(c)] = 1;
    });

    auto markerOf = [&](int corner) -> int {
        const uint32_t v = Corners[corner].VertexIndex;
        // Vertices past the markers count as face points, which neither pass moves.
        return v < uint32_t(markerCount) ? markers[v] : kFaceVertex;
    };
    const bool keepBorders = mode == kKeepUVClustersEdges;

    // Runs both passes on one pair of coordinates of the corners.
    auto smooth = [&](float FaceCorner::*cu, float FaceCorner::*cv) {
        auto value = [&](int k) { return comms::cVec2(Corners[k].*cu, Corners[k].*cv); };
        // New values wait here until the pass ends, so no corner is computed from a neighbour
        // already moved in the same pass.
        std::vector<std::pair<int, comms::cVec2>> updates;
        auto write = [&] {
            for (const auto& [k, t] : updates) {
                if (keepBorders && border[size_t(k)]) continue;
                Corners[k].*cu = t.x;
                Corners[k].*cv = t.y;
            }
            updates.clear();
        };
        // Edge points.
        for (int k = 0; k < cornerCount; ++k) {
            if (markerOf(k) != kEdgeVertex) continue;
            const auto& list = neighbours[size_t(k)];
            if (list.empty()) continue;
            comms::cVec2 seamSum(0, 0), allSum(0, 0);
            int seams = 0;
            for (const Neighbour& n : list) {
                allSum += value(n.corner);
                if (n.seam) seamSum += value(n.corner), ++seams;
            }
            // On a seam only the seam neighbours count, which keeps the point on the seam line.
            // Elsewhere, an edge point between two quads averages the two edge ends and the two
            // face centres.
            updates.push_back({k, seams > 0 ? seamSum / float(seams) : allSum / float(list.size())});
        }
        write();
        // Old points, from the edge points just written.
        for (int k = 0; k < cornerCount; ++k) {
            if (markerOf(k) != kOldVertex) continue;
            const auto& list = neighbours[size_t(k)];
            const int n = int(list.size());
            if (n == 0) continue;  // a corner of no face keeps its value
            int b = 0;
            comms::cVec2 seamSum(0, 0), allSum(0, 0);
            for (const Neighbour& nb : list) {
                allSum += value(nb.corner);
                if (nb.seam) seamSum += value(nb.corner), ++b;
            }
            // In this mode a corner with just two neighbours, both across seams, is raised to 3 so
            // that the next line leaves it in place.
            if (mode == kKeepUVCorners && n == 2 && b == 2) b = 3;
            if (b >= 3) continue;
            const comms::cVec2 own = value(k);
            if (b == 2) {
                // The weights are 4 + 4 + 6 = 14.
                updates.push_back({k, (seamSum * 4.0f + own * 6.0f) / 14.0f});
                continue;
            }
            comms::cVec2 diagonalSum(0, 0);
            for (int d : diagonals[size_t(k)]) diagonalSum += value(d);
            // Sum of the weights in S: 4 for each neighbour, minus 1 for each diagonal. Four of
            // each give 16 - 4 = 12.
            const float L = float(4 * n - int(diagonals[size_t(k)].size()));
            if (L == 0.0f) continue;
            const comms::cVec2 S = allSum * 4.0f - diagonalSum;
            // The Catmull-Clark rule for old points. The edge points already contain the face
            // centres, so four times their mean minus the centres' mean gives the usual F + 2R.
            // With n = 4 and L = 12 the result is (S / 4 + own) / 4.
            updates.push_back({k, (S * (3.0f / L) + own * float(n - 3)) / float(n)});
        }
        write();
    };
    smooth(&FaceCorner::U, &FaceCorner::V);
    // The tables depend on corner indices alone, so they serve both coordinate pairs.
    if (alsoSourceUVs) smooth(&FaceCorner::SourceU, &FaceCorner::SourceV);
}

// ---------------------------------------------------------------------------
// Pen texel density

void UpdatePenTexelDensity() {
    static std::vector<int> faces;
    faces.clear();
    const int dabFaces = paint::DabFaceCount();
    for (int i = 0; i < dabFaces; ++i) faces.push_back(paint::DabFace(i));
    UpdatePenTexelDensity(faces.data(), int(faces.size()));
}

// Compares the surface area of the given faces with the texel area they cover. Faces without a
// valid render target are left out of both sums.
void UpdatePenTexelDensity(const int* faces, int count) {
    PenPatternLod = 0.0f;
    PaintScene& scene = CurrentPaintScene ? *CurrentPaintScene : AppScene;
    if (scene.PenHit.TextureHit) {
        PenTexelSize = 1.0f;
        return;
    }
    double a3 = 0.0, auv = 0.0;
    for (int i = 0; i < count; ++i) {
        const int f = faces[i];
        if (f < 0 || f >= scene.Faces.Count()) continue;
        const int rt = scene.Faces[f].RenderTarget;
        if (rt < 0 || rt >= scene.RenderTargets.Count() || !scene.RenderTargets[rt]) continue;
        const MRenderTarget& target = *scene.RenderTargets[rt];
        // Multiplied in 64 bits, since large targets could overflow an int.
        const double K = double(int64_t(target.rtSizeX) * int64_t(target.rtSizeY));
        int k = 0;
        bool valid = true;
        comms::cVec3 p0(0, 0, 0), previousP(0, 0, 0);
        comms::cVec2 t0(0, 0), previousT(0, 0);
        ForEachLoopEntry(scene, f, [&](int c) {
            if (!valid) return;
            if (c < 0 || c >= scene.Corners.Count() ||
                scene.Corners[c].VertexIndex >= uint32_t(scene.Vertices.Count())) {
                // The callback cannot stop the walk, so this flag skips the rest; triangles
                // already added stay in the sums.
                valid = false;
                return;
            }
            const FaceCorner& corner = scene.Corners[c];
            const comms::cVec3 p = scene.Vertices[int(corner.VertexIndex)].Position;
            const comms::cVec2 t(corner.U, corner.V);
            if (k == 0) p0 = p, t0 = t;
            const comms::cVec3 P = p - p0;
            const comms::cVec2 T = t - t0;
            if (k >= 2) {
                // Both sums hold twice the area, and the factor cancels in the ratio.
                a3 += comms::cVec3::Cross(previousP, P).Length();
                auv += std::fabs(double(previousT.x) * T.y - double(previousT.y) * T.x) * K;
            }
            previousP = P, previousT = T;
            ++k;
        });
    }
    // Squared because it scales an area.
    a3 *= double(scene.DisplayScale) * double(scene.DisplayScale);
    PenTexelSize = 0.0f;
    if (!(a3 > 0.0 && auv > 0.0)) return;
    // The root turns an area ratio into a length. A unit square filling a 1024 by 1024 target
    // gives 1/1024 at scale 1.
    PenTexelSize = float(std::sqrt(a3 / auv));
    float radius, s, t;
    if (!paint::PenPattern(&radius, &s, &t) || !(radius > 0.0f)) return;
    // With radius 8, s 128 and texel size 1 the logarithm is -2, which gives a level of 1.75.
    if (s > 0.0f) PenPatternLod = float(-std::log2(4.0 * radius / s / PenTexelSize)) - 0.25f;
}

// ---------------------------------------------------------------------------
// Ptex rectangles

namespace {

// The integer cell of a texture position: x - 0.49999999999 in single
// precision, rounded to the nearest integer with ties to even.
int TexelCell(float size, float t) {
    const float product = size * t;
    const float biased = float(double(product) - 0.49999999999);
    const float r = std::nearbyint(biased);
    // Also catches NaN; converting such values to int would be undefined. Products 10.25 and 10.75
    // both give cell 10.
    if (!(r > -1e9f && r < 1e9f)) return 0;
    return int(r);
}

}  // namespace

// Clears the occupancy cells of a quad's tile, including a border one cell wide. The face itself
// is not changed.
void PaintScene::FreePtexTile(int f) {
    if (f < 0 || f >= Faces.Count()) return;
    const FacePatch& face = Faces[f];
    const int rt = face.RenderTarget;
    if (rt < 0 || rt >= RenderTargets.Count() || !RenderTargets[rt]) return;
    MRenderTarget& target = *RenderTargets[rt];
    PtexPlaneOccupancy* occupancy = target.PtexOccupancy;
    if (!occupancy) return;
    int entries = 0, firstCorner = -1;
    ForEachLoopEntry(*this, f, [&](int c) {
        if (entries++ == 0) firstCorner = c;
    });
    // Five entries mean four corners and the closing repeat; the first corner locates the tile.
    if (entries != 5 || firstCorner < 0 || firstCorner >= Corners.Count()) return;
    const int b = TexelCell(float(target.rtSizeX), Corners[firstCorner].U);
    const int c = TexelCell(float(target.rtSizeY), Corners[firstCorner].V);
    // Only the part of the bordered rectangle that lies on the plane.
    const int x0 = std::max(b - 1, 0), x1 = std::min(b + int(face.Width), target.rtSizeX - 1);
    const int y0 = std::max(c - 1, 0), y1 = std::min(c + int(face.Height), target.rtSizeY - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) occupancy->Cells.Set(x + y * target.rtSizeX, false);
    // The hint is only ever lowered here.
    occupancy->StartRowHint = std::min(occupancy->StartRowHint, std::max(c, 0));
}

// Chooses by the material's Name, where SelectFirstTexturedMaterial goes by its texture name; the
// fallbacks are the same.
void SelectFirstNamedSubObject(PaintScene& scene) {
    scene.ActiveMaterial = 0;
    for (int i = 0; i < scene.Materials.Count(); ++i)
        if (scene.Materials[i] && scene.Materials[i]->Name.c_str()[0] != 0) {
            scene.ActiveMaterial = i;
            break;
        }
    scene.ActiveTextureSet = -2;
}

// Scans the faces until the first match, so an unused set costs a full pass.
bool IsTextureSetInUse(const PaintScene& scene, int i) {
    for (int f = 0; f < scene.Faces.Count(); ++f)
        if (scene.Faces[f].TextureSet == i) return true;
    return false;
}

}  // namespace scene
