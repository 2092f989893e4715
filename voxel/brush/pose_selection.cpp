// The pose selection stroke: a soft region of a volume's surface grown over
// its cell meshes from the meshed cell nearest to the stroke, weighted by the
// selection shape and written into the volume's merged surface mesh by the
// value mode. The weights show in the cell-mesh normals' lengths.

#include <cmath>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/brush/tool_input.h"
#include "voxel/brush/screen_shape_ops.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/core/volume.h"
#include "voxel/tool/pen_bar.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

int64_t PoseIterationLimit = 80000000;
int64_t PoseCellBudget = 10000000;
float PoseBrushStrength = 0.5f;
bool PoseSelectionChanged = false;

namespace {

constexpr uint8_t kVisited = kCellMark2;

inline cVec3 Pos(const CellVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
inline cVec3 Nrm(const CellVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }
inline float Clamp01(float t) { return t > 0 ? (t < 1 ? t : 1.0f) : 0.0f; }  // no number reads 0

// The falloff of one stroke by its selection shape.
struct PoseFalloff {
    int shape = 0;
    cVec3 p, q, a1, a2;
    float length = 0;
    cVec3 penA, penB, penC;
    float radius = 1;
    float pressure = 1;

    float At(const cVec3& x) const {
        float t = 0;
        switch (shape) {
            case 0:
            case 1:
                t = length != 0 ? 1 - (x - q).Dot(a2) / length : 0.0f;
                break;
            case 2:
                t = length != 0 ? 1 - (p - x).Length() / length : 0.0f;
                break;
            case 3: {
                float along = 0;
                const cVec3 d = paint::SegmentOffset(x, p, q, along);
                const float u = d.Dot(penA) / radius, v = d.Dot(penB) / radius, w = std::fabs(d.Dot(penC)) / radius;
                if (std::fabs(u) < 1 && std::fabs(v) < 1 && w < 1) {
                    const float m =
                        (paint::CurrentPen ? paint::CurrentPen->Depth(u, v, 0) : 1.0f) * PoseMaskOpacity * pressure;
                    t = (1 - w * w) * m;
                    if (t < 0) t = 1;
                }
                return Clamp01(t);
            }
            default:
                return 1;
        }
        t = Clamp01(t);
        if (shape == 1) return 16 * t * t * (1 - t) * (1 - t);
        return t * t * (2 - t) * (2 - t);
    }
};

// The weight shown by a cell vertex's normal, 16.16.
inline float ShownWeight(const CellVertex& v) {
    const float g = (Nrm(v).Length() - 1) * 65536.0f;
    return g > 0 ? g : 0.0f;
}

// The base-level cell of table coordinates that may carry finer-level bits in
// y (above bit 20 of its magnitude).
CellKey BaseLevelCell(int32_t x, int32_t y, int32_t z) {
    while (std::abs(int64_t(y)) > 0x1FFFFF) {
        x /= 2, z /= 2;
        y = y < 0 ? -(-y / 2) : y / 2;
    }
    const int32_t low = int32_t(std::abs(int64_t(y)) & 0xFFFFF);
    return CellKey{x, y < 0 ? -low : low, z};
}

bool HasTriangles(const VoxelCell* c) { return c && c->mesh && c->mesh->indices.Count() > 0; }
bool HasMesh(const VoxelCell* c) { return c && c->mesh && c->mesh->vertices.Count() > 0; }

}  // namespace

int32_t PoseWeightByMode(int mode, int32_t w, int32_t h, float g, float k) {
    switch (mode) {
        case 0:
        case 1:
            // Add and take away as the screen-shape marking combines.
            return ScreenMarkCombine(mode, w, h);
        case 2: {
            const float r = g + float(h) * k;
            return r < 65536 ? int32_t(r) : 65536;
        }
        case 3: {
            const float r = g - float(h) * k;
            return r > 0 ? int32_t(r) : 0;
        }
        default:
            return w;
    }
}

namespace {

// The falloff of the stroke from P to Q seen along D, by its shape.
PoseFalloff StrokeFalloff(VolumeObject& v, const cVec3& P, const cVec3& Q, const cVec3& D, int shape) {
    PoseFalloff fall;
    fall.shape = shape;
    fall.p = P, fall.q = Q;
    fall.a1 = cVec3::Cross(P - Q, D);
    fall.a1.FastNormalize();
    fall.a2 = cVec3::Cross(D, fall.a1);
    fall.a2.FastNormalize();
    fall.length = shape == 2 ? (Q - P).Length() : (P - Q).Dot(fall.a2);
    fall.pressure = paint::AllowDepthVariation ? paint::PenPressure : 1.0f;
    if (shape == 3) {
        v.GetPenFrame(fall.penA, fall.penB, fall.penC, false);
        float r = paint::PenRadius;
        v.WorldLengthToVolume(r);
        fall.radius = r > 1e-6f ? r : 1e-6f;
    }
    return fall;
}

// The stroke's frame: the view direction and the falloff's axes as its rows.
void WriteStrokeFrame(cMat4& F, const cVec3& D, const PoseFalloff& fall) {
    F.SetIdentity();
    const cVec3 rows[3] = {D, -fall.a2, fall.a1};
    for (int r = 0; r < 3; ++r) F.m[4 * r] = rows[r].x, F.m[4 * r + 1] = rows[r].y, F.m[4 * r + 2] = rows[r].z;
}

// The start cell: the meshed cell whose mesh box centre lies nearest to
// the start point, else the cell holding it.
CellKey NearestMeshedCell(VolumeObject& v, const cVec3& start) {
    CellKey first{int32_t(std::lround(start.x / 8 - 0.49999999999)), int32_t(std::lround(start.y / 8 - 0.49999999999)),
                  int32_t(std::lround(start.z / 8 - 0.49999999999))};
    float best = 3.4e38f;
    VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it)) {
        const VoxelCell* c = node->value;
        if (!HasMesh(c)) continue;
        const VolumeBox& b = c->mesh->bounds;
        const cVec3 centre((b.min[0] + b.max[0]) * 0.5f, (b.min[1] + b.max[1]) * 0.5f, (b.min[2] + b.max[2]) * 0.5f);
        const float d = centre.DistanceSq(start);
        if (d < best) {
            best = d;
            first = CellKey{int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)};
        }
    }
    return first;
}

// The growth of the selection over the cell meshes: the first pass spreads
// from the start cell to the cells around the touched ones, the second goes
// over every cell joined once more.
struct PoseGrowth {
    PoseGrowth(VolumeObject& volume, MergedSurfaceMesh& merged, const PoseFalloff& falloff, int valueMode,
               float strength, const CellKey& first)
        : v(volume), M(merged), fall(falloff), mode(valueMode), k(strength), frontier{first}, joined{first} {}

    VolumeObject& v;
    MergedSurfaceMesh& M;
    const PoseFalloff& fall;
    int mode = 0;
    float k = 0;

    std::vector<CellKey> frontier, next, visited, joined;
    std::vector<float> t;
    std::vector<uint8_t> reached, settled;
    std::vector<int32_t> found, index;
    int64_t iterations = 0, budget = 0;
    bool spent = false;

    void Join(int32_t x, int32_t y, int32_t z, VoxelCell* c, std::vector<CellKey>& into) {
        if (!c || (c->flags & kVisited)) return;
        c->flags |= kVisited;
        into.push_back(CellKey{x, y, z});
        visited.push_back(CellKey{x, y, z});
        joined.push_back(CellKey{x, y, z});
    }

    // A neighbour without triangles: its finer children, depth first.
    void JoinDeep(int32_t x, int32_t y, int32_t z, std::vector<CellKey>& into) {
        std::vector<CellKey> stack{CellKey{x, y, z}};
        int guard = 0;
        while (!stack.empty() && ++guard < 100000) {
            const CellKey c = stack.back();
            stack.pop_back();
            VoxelCell* cell = v.FindCell(c.x, c.y, c.z);
            if (!cell) continue;
            if (HasTriangles(cell)) {
                Join(c.x, c.y, c.z, cell, into);
                continue;
            }
            const int64_t ay = std::abs(int64_t(c.y));
            const int64_t level = (ay & 0xFFF00000) > 0x100000 ? (ay & 0xFFF00000) : 0x100000;
            const int64_t yy = ((ay & 0xFFFFF) << 1) + (level << 1);
            if (yy > 0x7FFFFFFF - 1) continue;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    for (int l = 0; l < 2; ++l) {
                        // The finer cells of (x, y, z) are (2x + i, y' + j, 2z + k),
                        // y' carrying y's sign, as the dense split makes them.
                        const int64_t cy = (c.y < 0 ? -yy : yy) + j;
                        const int64_t cx = 2 * int64_t(c.x) + i, cz = 2 * int64_t(c.z) + l;
                        if (cx != int32_t(cx) || cz != int32_t(cz)) continue;
                        if (v.FindCell(int32_t(cx), int32_t(cy), int32_t(cz)))
                            stack.push_back(CellKey{int32_t(cx), int32_t(cy), int32_t(cz)});
                    }
        }
    }

    // The reach spreads over the triangles to every vertex the falloff
    // weighs that shares one with a reached vertex.
    void SpreadReachOverTriangles(const CellMesh& mesh, int n) {
        const int tris = mesh.indices.Count() / 3;
        settled.assign(size_t(tris), 0);
        for (bool changed = true; changed;) {
            changed = false;
            for (int tr = 0; tr < tris; ++tr) {
                if (settled[size_t(tr)]) continue;
                const int c0 = mesh.indices[3 * tr], c1 = mesh.indices[3 * tr + 1], c2 = mesh.indices[3 * tr + 2];
                if (c0 >= n || c1 >= n || c2 >= n) {
                    settled[size_t(tr)] = 1;
                    continue;
                }
                if (!reached[size_t(c0)] && !reached[size_t(c1)] && !reached[size_t(c2)]) continue;
                for (int c : {c0, c1, c2})
                    if (t[size_t(c)] > 0 && !reached[size_t(c)]) reached[size_t(c)] = 1, changed = true;
                settled[size_t(tr)] = 1;
            }
        }
    }

    // The falloff at the cell's vertices, kept where the selection reaches
    // them; true when the cell is touched (all of it reached, or a weighted
    // vertex that is selected already).
    bool WeighCell(const CellMesh& mesh, int n, bool takeAll) {
        t.assign(size_t(n), 0.0f);
        reached.assign(size_t(n), 0);
        found.assign(size_t(n), -1);
        int reachedCount = 0;
        for (int i = 0; i < n; ++i) {
            t[size_t(i)] = fall.At(Pos(mesh.vertices[i]));
            // The merged vertex is looked up once; the cell's own
            // additions below cannot add one for this cell's keys.
            if (const MergedVertex* mv = M.FindVertex(i)) found[size_t(i)] = int32_t(mv - M.vertices.begin());
            const int32_t at = found[size_t(i)];
            if (takeAll || (at >= 0 && M.vertices[at].freeze != 0)) reached[size_t(i)] = 1, ++reachedCount;
        }
        bool touched = reachedCount == n;
        if (touched) return true;
        SpreadReachOverTriangles(mesh, n);
        for (int i = 0; i < n; ++i) {
            if (!reached[size_t(i)]) t[size_t(i)] = 0;
            if (t[size_t(i)] > 0 && !touched) {
                const int32_t at = found[size_t(i)];
                if (at >= 0 && M.vertices[at].freeze != 0) touched = true;
            }
        }
        return touched;
    }

    // The cell's triangles whose corners all have merged vertices.
    void AddCellCorners(const CellMesh& m, int n) {
        for (int c = 0; c + 2 < m.indices.Count(); c += 3) {
            const int a = m.indices[c], b = m.indices[c + 1], d = m.indices[c + 2];
            if (a >= n || b >= n || d >= n) continue;
            if (index[size_t(a)] < 0 || index[size_t(b)] < 0 || index[size_t(d)] < 0) continue;
            M.corners.Add(index[size_t(a)]);
            M.corners.Add(index[size_t(b)]);
            M.corners.Add(index[size_t(d)]);
        }
    }

    // The weights of a touched cell written into its merged vertices (the
    // cell joins the merged mesh first when it is not held yet).
    void WriteCell(const CellKey& key, VoxelCell* cell, int n) {
        const bool held = M.cells.Get(KeyOf(key.x, key.y, key.z)) != nullptr;
        M.SetCurrentCell(&v, cell, key.x, key.y, key.z);
        CellMesh& m = *cell->mesh;
        index.assign(size_t(n), -1);
        for (int i = 0; i < n; ++i) {
            const CellVertex& cv = m.vertices[i];
            int idx = -1;
            if (!held) {
                MergedVertex record;
                record.v.restPos = record.v.pos = record.v.startPos = Pos(cv);
                record.v.restNormal = record.v.normal = Nrm(cv).Normalized();
                idx = M.AddVertex(i, record, true);
            } else {
                idx = found[size_t(i)];
            }
            if (idx < 0) continue;
            index[size_t(i)] = idx;
            MergedVertex& mv = M.vertices[idx];
            cVec3 normal = Nrm(cv);
            const float pattern = EvalBrushPatterns(Pos(cv), &normal);
            const int32_t h = int32_t(t[size_t(i)] * 65536.0f * pattern);
            const int32_t w = PoseWeightByMode(mode, mv.freeze, h, ShownWeight(cv), k);
            if (w != mv.freeze) PoseSelectionChanged = true;
            mv.freeze = w;
        }
        if (!held) {
            AddCellCorners(m, n);
            M.cells.Add(KeyOf(key.x, key.y, key.z), cell);
            // Big selections keep their look-ups short.
            M.vertexMap.GrowIfLoaded();
            M.cells.GrowIfLoaded();
        }
        v.MarkCellChanged(key.x, key.y, key.z, true, false);
    }

    // Spreading to the 26 cells around, at the base level. The volume keeps
    // no table of cell neighbours that could stand in for this walk, and no
    // command turns on a selection mask shared between volumes, so the
    // stroke neither spreads through such a table nor limits or marks cells
    // by such a mask.
    void SpreadAround(const CellKey& key) {
        const CellKey b = BaseLevelCell(key.x, key.y, key.z);
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy && !dz) continue;
                    const int32_t x = b.x + dx, y = b.y + dy, z = b.z + dz;
                    VoxelCell* c = v.FindCell(x, y, z);
                    if (!HasMesh(c) && !(c && c->mesh)) continue;
                    if (HasTriangles(c))
                        Join(x, y, z, c, next);
                    else
                        JoinDeep(x, y, z, next);
                }
    }

    // One cell of the frontier weighed, written when touched and, in the
    // first pass, spread from.
    void VisitCell(size_t f, int pass, bool& takeAll, bool& touchedAny) {
        const CellKey key = frontier[f];
        VoxelCell* cell = v.FindCell(key.x, key.y, key.z);
        if (!HasTriangles(cell)) return;
        CellMesh& mesh = *cell->mesh;
        M.SetCurrentCell(&v, cell, key.x, key.y, key.z);
        if (++budget > PoseCellBudget) {
            spent = true;
            return;
        }
        const int n = mesh.vertices.Count();
        iterations += n;
        const bool touched = WeighCell(mesh, n, takeAll);
        if (touched) {
            touchedAny = true;
            v.BackupCell(key.x, key.y, key.z);
            cell = v.FindCell(key.x, key.y, key.z);
            if (!HasTriangles(cell)) return;
            if (takeAll && f + 1 == frontier.size()) takeAll = false;
            WriteCell(key, cell, n);
        } else {
            cell->flags &= uint8_t(~kVisited);
        }
        if (pass == 0 && (touched || takeAll)) SpreadAround(key);
    }

    void Run(int passes) {
        for (int pass = 0; pass < passes && !spent; ++pass) {
            bool takeAll = pass == 0;
            int takeAllRounds = 0;
            if (pass == 1) frontier = joined;
            bool touchedAny = true;
            while (!frontier.empty() && !spent) {
                if (pass == 0) {
                    if (!(touchedAny || takeAll)) break;
                    if (takeAll && takeAllRounds++ >= 3) break;
                    if (iterations >= PoseIterationLimit || PollStopKeys()) break;
                }
                touchedAny = false;
                next.clear();
                for (size_t f = 0; f < frontier.size() && !spent; ++f) VisitCell(f, pass, takeAll, touchedAny);
                frontier.swap(next);
                if (pass == 1) break;
            }
        }
    }

    // The visited bits are cleared again.
    void ClearVisitedBits() {
        for (const CellKey& c : visited)
            if (VoxelCell* cell = v.FindCell(c.x, c.y, c.z)) cell->flags &= uint8_t(~kVisited);
        UniHash<UniKey3, VoxelCell*>::Iterator it;
        M.cells.Begin(it);
        while (auto* node = M.cells.NextNode(it))
            if (VoxelCell* cell = v.FindCell(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)))
                cell->flags &= uint8_t(~kVisited);
    }
};

// The weights into the normals, and the weighted centre.
cVec3 ShowWeightsInNormals(MergedSurfaceMesh& M) {
    cVec3 sum(0, 0, 0);
    float gsum = 0;
    std::vector<uint8_t> counted(size_t(M.vertices.Count()), 0);
    for (int e = 0; e < M.backMap.Count(); ++e) {
        const MergedBackMapEntry& b = M.backMap[e];
        if (!b.cell || !b.cell->mesh || b.vertex < 0 || b.vertex >= b.cell->mesh->vertices.Count()) continue;
        if (b.merged < 0 || b.merged >= M.vertices.Count()) continue;
        CellVertex& cv = b.cell->mesh->vertices[b.vertex];
        const float w = float(M.vertices[b.merged].freeze) / 65536.0f;
        cVec3 n = Nrm(cv);
        n.Normalize();
        n *= 1 + w;
        cv.normal[0] = n.x, cv.normal[1] = n.y, cv.normal[2] = n.z;
        if (counted[size_t(b.merged)]) continue;
        counted[size_t(b.merged)] = 1;
        const float g = w / (w * w * w * w + 0.001f);
        sum += Pos(cv) * g;
        gsum += g;
    }
    return gsum > 0 ? sum * (1.0f / gsum) : cVec3(0, 0, 0);
}

}  // namespace

cVec3 VolumeObject::PaintPoseSelection(const cVec3& P, const cVec3& Q, const cVec3& D, MergedSurfaceMesh& M,
                                       cMat4& F, int shape, int mode) {
    const PoseFalloff fall = StrokeFalloff(*this, P, Q, D, shape);
    WriteStrokeFrame(F, D, fall);
    const float k = paint::PenPressure * PoseBrushStrength * 0.1f;

    const CellKey first = NearestMeshedCell(*this, shape == 2 ? P : Q);
    PoseGrowth growth(*this, M, fall, mode, k, first);
    growth.Run(mode == 2 ? 1 : 2);
    growth.ClearVisitedBits();

    const cVec3 centre = ShowWeightsInNormals(M);
    F.m[12] = centre.x, F.m[13] = centre.y, F.m[14] = centre.z, F.m[15] = 1;
    return centre;
}

namespace {
// A volume-space point of the operation's volume through a world copy
// transform: out to the world with the volume's placement as it stands in
// this copy, through the copy, and back.
cVec3 PointThroughCopy(const VolumeObject& v, const cMat4& copy, cVec3 p) {
    v.VolumeToWorld(p);
    TransformPoint(copy, p);
    v.WorldToVolume(p);
    return p;
}
}  // namespace

void PoseSelectionPass(const cMat4& copy) {
    PoseStrokeParams& s = PoseStroke;
    VolumeObject* v = s.volume ? s.volume : CurrentVolume;
    if (!v) return;
    const cVec3 p = PointThroughCopy(*v, copy, s.pointP);
    const cVec3 q = PointThroughCopy(*v, copy, s.pointQ);
    cVec3 d = PointThroughCopy(*v, copy, s.pointQ + s.direction) - q;
    d.FastNormalize();
    MergedSurfaceMesh& mesh = s.mesh ? *s.mesh : v->mergedMesh;
    static cMat4 scratchFrame;
    if (s.passes == 0) {
        cMat4 local;
        s.result = v->PaintPoseSelection(p, q, d, mesh, s.frame ? *s.frame : local, s.shape, s.mode);
    } else {
        v->PaintPoseSelection(p, q, d, mesh, scratchFrame, s.shape, s.mode);
    }
    ++s.passes;
}

}  // namespace voxel
