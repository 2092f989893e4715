// The face tree of the working mesh (see face_tree.h).
#include "voxel/surface/face_tree.h"

#include <algorithm>
#include <cstring>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <xmmintrin.h>

#include <utility>
#include <vector>

#include "ClassEngine/dynarray.h"
#include "voxel/core/volume.h"
#include "voxel/surface/predicates.h"

namespace voxel {

using comms::cVec3;

namespace {

inline const float* CornerPosition(const FaceRef& face, int i) {
    const CellMesh& m = *face.mesh;
    return m.vertices[m.indices[face.firstIndex + i]].position;
}

FaceTreeNode* NewTreeNode(SurfaceEditMesh& mesh) {
    return static_cast<FaceTreeNode*>(mesh.treeNodes.Alloc());
}

}  // namespace

void FaceTree::CornerIds(const FaceRef& face, VertexId out[3]) {
    const CellMesh& m = *face.mesh;
    for (int i = 0; i < 3; ++i) out[i] = StoredVertexId(m.vertexIds[m.indices[face.firstIndex + i]]);
}

VolumeBox FaceTree::FaceBox(const FaceRef& face) {
    VolumeBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (int i = 0; i < 3; ++i) box.Grow(CornerPosition(face, i));
    return box;
}

namespace {

// The corner positions of a face, read from its cell mesh once. The build
// sorts face numbers into these, so every level moves four bytes a face and
// reads the corners from one compact array instead of through the cell
// meshes.
struct BuildCorners {
    float corner[3][3];
};

// The build's corners, face numbers and the spare numbers a split parks its
// second list in; kept between builds, so a build after every dab allocates
// nothing once they have grown.
struct BuildScratch {
    DynArray<BuildCorners> corners;
    DynArray<int32_t> order, spare;
};

BuildScratch& Scratch() {
    thread_local BuildScratch scratch;
    return scratch;
}

// The storage of a released preorder run, handed to the next mesh of this
// thread that builds a tree: a working mesh lives for one edit, and its
// successor would otherwise start on fresh pages.
DynArray<FaceTreeRunNode>& SpareRun() {
    thread_local DynArray<FaceTreeRunNode> spare;
    return spare;
}

// What one build reads: the faces, their corners, the spare numbers and the
// preorder run to fill (null when none is wanted).
struct BuildInput {
    SurfaceEditMesh& mesh;
    const FaceRef* faces;
    const BuildCorners* corners;
    int32_t* spare;
    DynArray<FaceTreeRunNode>* run;
    const FaceTreeLimits& limits;
};

// Builds node over the count faces numbered at order (see BuildNode). The
// split keeps both lists in their old order: the first list is packed
// forward in place, the second goes to spare and is copied behind it, so
// the first child's numbers are order[0, first) and the second's the rest.
void BuildRun(FaceTreeNode* node, const BuildInput& in, int32_t* order, int count, int depth) {
    std::memset(static_cast<void*>(node), 0, sizeof(FaceTreeNode));
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    // The corner sums of all three axes, each added face by face and corner
    // by corner; only the split axis's is used.
    float sum[3] = {0, 0, 0};
    for (int f = 0; f < count; ++f) {
        const BuildCorners& c = in.corners[order[f]];
        for (int i = 0; i < 3; ++i) {
            const float* p = c.corner[i];
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
                sum[a] += p[a];
            }
        }
    }
    for (int a = 0; a < 3; ++a) node->min[a] = lo[a], node->max[a] = hi[a];
    DynArray<FaceTreeRunNode>* run = in.run;
    const int at = run ? run->Add(FaceTreeRunNode{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}, 0, 0, nullptr}) : -1;

    if (depth < in.limits.maxDepth && count > in.limits.minFaces) {
        const float ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
        const int longest = (ex > ey && ex > ez) ? 0 : (ey > ex && ey > ez) ? 1 : 2;
        // Two equally long sides would leave the split to the third axis,
        // however flat the box is along it: the faces of one flat quad would
        // never part, and the leaf would keep only one of them. So a split
        // that sends every face to the first child is tried along the other
        // axes too; faces whose centroids coincide on all three still share
        // one leaf.
        const int others[3][2] = {{1, 2}, {0, 2}, {0, 1}};
        const int axes[3] = {longest, others[longest][0], others[longest][1]};
        int32_t* spare = in.spare;
        int first = count, second = 0;
        for (const int axis : axes) {
            const float split = sum[axis] * (1.0f / 3.0f) / float(count);
            first = second = 0;
            // A split that sends nothing to the second list moves nothing,
            // so the next axis starts from the same order.
            for (int f = 0; f < count; ++f) {
                const int32_t n = order[f];
                const float* c = &in.corners[n].corner[0][axis];
                const float centroid = (c[0] + c[3] + c[6]) * (1.0f / 3.0f);
                if (centroid < split)
                    spare[second++] = n;
                else
                    order[first++] = n;
            }
            if (second > 0) break;
        }
        for (int f = 0; f < second; ++f) order[first + f] = spare[f];
        node->first = NewTreeNode(in.mesh);
        node->second = NewTreeNode(in.mesh);
        BuildRun(node->first, in, order, first, depth + 1);
        BuildRun(node->second, in, order + first, second, depth + 1);
        if (run) (*run)[at].after = run->NValues;
        return;
    }
    if (count > 0) node->face = in.faces[order[0]];
    if (run) {
        FaceTreeRunNode& r = (*run)[at];
        r.after = at + 1;
        r.mesh = node->face.mesh;
        r.firstIndex = node->face.firstIndex;
    }
}

// Reads the corners of the faces and builds node over them, in preorder
// into run when one is given.
void BuildTree(FaceTreeNode* node, SurfaceEditMesh& mesh, const FaceRef* faces, int count, int depth,
               const FaceTreeLimits& limits, DynArray<FaceTreeRunNode>* run) {
    BuildScratch& s = Scratch();
    s.corners.NValues = s.order.NValues = s.spare.NValues = 0;
    s.corners.Reserve(count);
    s.order.Reserve(count);
    s.spare.Reserve(count);
    for (int f = 0; f < count; ++f) {
        BuildCorners& b = s.corners.Values[f];
        for (int i = 0; i < 3; ++i) {
            const float* p = CornerPosition(faces[f], i);
            b.corner[i][0] = p[0], b.corner[i][1] = p[1], b.corner[i][2] = p[2];
        }
        s.order.Values[f] = f;
    }
    const BuildInput in{mesh, faces, s.corners.Values, s.spare.Values, run, limits};
    BuildRun(node, in, s.order.Values, count, depth);
}

}  // namespace

void FaceTree::BuildNode(FaceTreeNode* node, SurfaceEditMesh& mesh, const FaceRef* faces, int count, int depth,
                         const FaceTreeLimits& limits) {
    // Nodes built here may be ones the preorder run stands for.
    mesh.faceTreeRunRoot = nullptr;
    BuildTree(node, mesh, faces, count, depth, limits, nullptr);
}

namespace {

// The walk of QueryIntersections with the query's corner ids read once.
int QueryNode(const FaceTreeNode* node, const VolumeBox& queryBox, const VertexId q[3], VertexId out[3],
              FaceHitTable& hits, SurfaceEditMesh& mesh) {
    for (int a = 0; a < 3; ++a)
        if (queryBox.max[a] < node->min[a] || node->max[a] < queryBox.min[a]) return 0;
    if (!node->first) {
        if (!node->face.mesh) return 0;
        VertexId l[3];
        FaceTree::CornerIds(node->face, l);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (q[i] == l[j]) return 0;
        if (!SurfaceTrianglesIntersect(q[0], q[1], q[2], l[0], l[1], l[2], mesh)) return 0;
        for (int i = 0; i < 3; ++i) out[i] = l[i];
        VertexId s[3] = {q[0], q[1], q[2]};
        std::sort(s, s + 3);
        hits.Add(UniKey3(uint32_t(s[0]), uint32_t(s[1]), uint32_t(s[2])), FaceIds{{l[0], l[1], l[2]}});
        return 1;
    }
    return QueryNode(node->first, queryBox, q, out, hits, mesh) + QueryNode(node->second, queryBox, q, out, hits, mesh);
}

}  // namespace

namespace {

// The walk of a query over the preorder run: the leaves come in the order
// of the tree walk, first child's subtree before the second's. cut(l) tests
// the leaf face with ids l against the query face; the number of cuts.
template <class Cut>
int WalkRun(const SurfaceEditMesh& mesh, const VolumeBox& queryBox, const VertexId q[3], Cut&& cut) {
    const FaceTreeRunNode* run = mesh.faceTreeRun.Values;
    const int end = mesh.faceTreeRun.NValues;
    int found = 0;
    for (int i = 0; i < end;) {
        const FaceTreeRunNode& n = run[i];
        if (queryBox.max[0] < n.min[0] || n.max[0] < queryBox.min[0] || queryBox.max[1] < n.min[1] ||
            n.max[1] < queryBox.min[1] || queryBox.max[2] < n.min[2] || n.max[2] < queryBox.min[2]) {
            i = n.after;
            continue;
        }
        ++i;
        if (n.after != i || !n.mesh) continue;  // an inner node, or a leaf without a face
        VertexId l[3];
        FaceTree::CornerIds(FaceRef{n.mesh, n.firstIndex, 0.0f}, l);
        if (l[0] == q[0] || l[0] == q[1] || l[0] == q[2] || l[1] == q[0] || l[1] == q[1] || l[1] == q[2] ||
            l[2] == q[0] || l[2] == q[1] || l[2] == q[2])
            continue;
        found += cut(l);
    }
    return found;
}

UniKey3 SortedKey(const VertexId q[3]) {
    VertexId s[3] = {q[0], q[1], q[2]};
    std::sort(s, s + 3);
    return UniKey3(uint32_t(s[0]), uint32_t(s[1]), uint32_t(s[2]));
}

// Four neighbouring queries walk the run together: a node's box is tested
// against all four boxes at once, and a subtree is entered while any of the
// queries whose boxes met every box above it meets its box. Each query so
// meets exactly the leaves its own walk would, in the same order.
struct QueryPacket {
    __m128 lo[3], hi[3];
    VertexId q[4][3];
    cVec3 p[4][3];
    std::vector<FaceHit>* hits[4];
};

void WalkPacket(const FaceTreeRunNode* run, int i, int lanes, QueryPacket& k) {
    const FaceTreeRunNode& n = run[i];
    __m128 miss = _mm_setzero_ps();
    for (int a = 0; a < 3; ++a)
        miss = _mm_or_ps(miss, _mm_or_ps(_mm_cmplt_ps(k.hi[a], _mm_set1_ps(n.min[a])),
                                         _mm_cmplt_ps(_mm_set1_ps(n.max[a]), k.lo[a])));
    lanes &= ~_mm_movemask_ps(miss);
    if (!lanes) return;
    if (n.after != i + 1) {
        WalkPacket(run, i + 1, lanes, k);
        WalkPacket(run, run[i + 1].after, lanes, k);
        return;
    }
    if (!n.mesh) return;
    VertexId l[3];
    FaceTree::CornerIds(FaceRef{n.mesh, n.firstIndex, 0.0f}, l);
    cVec3 o[3];
    bool read = false;  // the leaf's corner positions, read for the first lane that tests it
    for (int lane = 0; lane < 4; ++lane) {
        if (!(lanes & (1 << lane))) continue;
        const VertexId* q = k.q[lane];
        if (l[0] == q[0] || l[0] == q[1] || l[0] == q[2] || l[1] == q[0] || l[1] == q[1] || l[1] == q[2] ||
            l[2] == q[0] || l[2] == q[1] || l[2] == q[2])
            continue;
        // SurfaceTrianglesIntersect's test without its marks.
        if (!read) {
            for (int j = 0; j < 3; ++j) o[j] = SurfaceVertexTable::At(l[j]).position;
            read = true;
        }
        const cVec3* p = k.p[lane];
        int sides[3];
        if (!TouchFreeTrianglesIntersect(&p[0].x, &p[1].x, &p[2].x, &o[0].x, &o[1].x, &o[2].x, sides)) continue;
        k.hits[lane]->push_back(
            FaceHit{{{l[0], l[1], l[2]}}, {uint8_t(sides[0]), uint8_t(sides[1]), uint8_t(sides[2])}});
    }
}

// Each chunk of queries of a batch collects its hits by itself; the chunks
// are joined in order afterwards. Kept between batches.
constexpr int kQueryChunk = 128;
struct BatchScratch {
    std::vector<std::vector<FaceHit>> chunks;
};

BatchScratch& Batch() {
    static BatchScratch scratch;
    return scratch;
}

}  // namespace

int FaceTree::QueryIntersections(const FaceTreeNode* node, const VolumeBox& queryBox, const FaceRef& query,
                                 VertexId out[3], FaceHitTable& hits, SurfaceEditMesh& mesh) {
    VertexId q[3];
    CornerIds(query, q);
    if (!node || node != mesh.faceTreeRunRoot) return QueryNode(node, queryBox, q, out, hits, mesh);
    return WalkRun(mesh, queryBox, q, [&](const VertexId l[3]) {
        if (!SurfaceTrianglesIntersect(q[0], q[1], q[2], l[0], l[1], l[2], mesh)) return 0;
        for (int k = 0; k < 3; ++k) out[k] = l[k];
        hits.Add(SortedKey(q), FaceIds{{l[0], l[1], l[2]}});
        return 1;
    });
}

bool FaceTree::QueryAll(SurfaceEditMesh& mesh, const FaceIds* queries, const VolumeBox* boxes, int count,
                        DynArray<FaceHit>& hitList, DynArray<int32_t>& hitStart) {
    hitList.NValues = 0;
    hitStart.NValues = 0;
    if (!mesh.faceTreeRoot || mesh.faceTreeRoot != mesh.faceTreeRunRoot) return false;
    hitStart.AddCopies(0, count + 1);
    const int chunkCount = (count + kQueryChunk - 1) / kQueryChunk;
    std::vector<std::vector<FaceHit>>& chunks = Batch().chunks;
    if (int(chunks.size()) < chunkCount) chunks.resize(size_t(chunkCount));
    int32_t* counts = hitStart.Values + 1;
    // Every record the workers read exists before they start.
    if (mesh.volume) SurfaceVertexTable::Cover(mesh.volume->vertexIdPool.lastIssued + 1);
    tbb::parallel_for(tbb::blocked_range<int>(0, chunkCount, 1), [&](const tbb::blocked_range<int>& r) {
        for (int c = r.begin(); c < r.end(); ++c) {
            std::vector<FaceHit>& found = chunks[size_t(c)];
            found.clear();
            thread_local std::vector<FaceHit> laneHits[4];
            const int last = std::min(count, (c + 1) * kQueryChunk);
            for (int first = c * kQueryChunk; first < last; first += 4) {
                const int lanes = std::min(4, last - first);
                QueryPacket k;
                float lo[3][4], hi[3][4];
                for (int lane = 0; lane < 4; ++lane) {
                    // Unused lanes repeat the last query and are masked off.
                    const int qi = first + std::min(lane, lanes - 1);
                    for (int j = 0; j < 3; ++j) {
                        k.q[lane][j] = queries[qi].v[j];
                        k.p[lane][j] = SurfaceVertexTable::At(queries[qi].v[j]).position;
                    }
                    for (int a = 0; a < 3; ++a) lo[a][lane] = boxes[qi].min[a], hi[a][lane] = boxes[qi].max[a];
                    laneHits[lane].clear();
                    k.hits[lane] = &laneHits[lane];
                }
                for (int a = 0; a < 3; ++a) k.lo[a] = _mm_loadu_ps(lo[a]), k.hi[a] = _mm_loadu_ps(hi[a]);
                if (mesh.faceTreeRun.NValues > 0) WalkPacket(mesh.faceTreeRun.Values, 0, (1 << lanes) - 1, k);
                for (int lane = 0; lane < lanes; ++lane) {
                    counts[first + lane] = int32_t(laneHits[lane].size());
                    found.insert(found.end(), laneHits[lane].begin(), laneHits[lane].end());
                }
            }
        }
    });
    for (int qi = 0; qi < count; ++qi) hitStart[qi + 1] += hitStart[qi];
    hitList.Reserve(hitStart[count]);
    for (int c = 0; c < chunkCount; ++c)
        for (const FaceHit& h : chunks[size_t(c)]) hitList.Add(h);
    return true;
}

void FaceTree::ReleaseRun(DynArray<FaceTreeRunNode>& run) {
    DynArray<FaceTreeRunNode>& spare = SpareRun();
    if (run.MaxValues > spare.MaxValues) std::swap(run, spare);
    run.Free();
}

void SurfaceEditMesh::BuildFaceTree() {
    CollectFaces();
    faceTreeRoot = static_cast<FaceTreeNode*>(treeNodes.Alloc());
    if (faceTreeRun.MaxValues == 0) std::swap(faceTreeRun, SpareRun());
    faceTreeRun.NValues = 0;
    faceTreeRun.Reserve(2 * faces.Count() + 1);
    BuildTree(faceTreeRoot, *this, faces.Values, faces.Count(), 0, FaceTreeLimits{}, &faceTreeRun);
    faceTreeRunRoot = faceTreeRoot;
}

}  // namespace voxel
