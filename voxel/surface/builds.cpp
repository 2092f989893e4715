// Builds of the working mesh: the cells of a set (or a whole volume) become
// the edge, vertex and colour tables of a SurfaceEditMesh. The variants
// differ in which triangles they accept, whether they add a rim of
// neighbouring triangles, how they count valence and whether they rate the
// triangles they take.
#include <cmath>
#include <vector>

#include "voxel/core/cell_set.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

// A bit set that grows in 32-bit words.
class BitSet {
public:
    bool Test(uint32_t i) const { return i / 32 < words_.size() && (words_[i / 32] >> (i % 32) & 1u); }
    void Set(uint32_t i) {
        if (i / 32 >= words_.size()) words_.resize(i / 32 + 1 + words_.size() / 2, 0u);
        words_[i / 32] |= 1u << (i % 32);
    }
    // Clears the first n bits (those a cell of n vertices can use).
    void ClearFirst(int n) {
        const size_t w = (size_t(n) + 31) / 32;
        for (size_t i = 0; i < w && i < words_.size(); ++i) words_[i] = 0;
    }
    void Clear(uint32_t i) {
        if (i / 32 < words_.size()) words_[i / 32] &= ~(1u << (i % 32));
    }

private:
    std::vector<uint32_t> words_;
};

enum class Accept { Region, RegionGrown, Changed, All, Markers };
enum class Rim { None, ByAcceptedIds, EdgeWise };
enum class Boundary { None, Keep, Recount };
enum class Quality { Zero, Inradius, Markers };

struct BuildRule {
    Accept accept;
    bool allCorners;  // every triangle corner of every processed cell is taken in first
    bool idsOnly;     // only meshes that already have ids are processed
    Rim rim;
    Boundary boundary;
    Quality quality;
    bool colours;
    bool aux;
    bool countValence;  // accepted triangles add 1 to the valence of each corner
};

// The triangle at k can be read: all three corners name vertices with ids.
bool Readable(const CellMesh& m, int k) {
    const int limit = m.vertices.Count() < m.vertexIds.Count() ? m.vertices.Count() : m.vertexIds.Count();
    return m.indices[k] < limit && m.indices[k + 1] < limit && m.indices[k + 2] < limit;
}

// The ids of the readable triangle at k, true when one of its corners
// passes the test.
template <class Test>
bool TouchingTriangle(const CellMesh& m, int k, VertexId ids[3], const Test& test) {
    if (!Readable(m, k)) return false;
    bool touches = false;
    for (int c = 0; c < 3; ++c) {
        ids[c] = StoredVertexId(m.vertexIds[m.indices[k + c]]);
        touches = touches || test(ids[c]);
    }
    return touches;
}

class Builder {
public:
    Builder(SurfaceEditMesh& mesh, const BuildRule& rule, uint16_t level, float referenceLength)
        : mesh_(mesh), rule_(rule), level_(level), referenceLength_(referenceLength) {}

    // The first steps every build takes on a cell it processes: colours,
    // the base copy of the vertices, ids for the vertices without one.
    void PrepareCell(CellMesh& m, bool colours) {
        if (colours) EnterColours(m);
        if (m.baseVertices.Count() == 0) m.vertices.CopyTo(m.baseVertices);
        while (m.vertexIds.Count() < m.vertices.Count())
            m.vertexIds.Add(MarkedVertexId(mesh_.volume->vertexIdPool.Take()));
    }

    // Enters every vertex that a triangle of the mesh uses (or, with
    // allVertices, every vertex) into vertexCells with a fresh record.
    void TakeInCorners(CellMesh& m, bool allVertices, bool setKept, const CellCoords* coords) {
        handled_.ClearFirst(m.vertices.Count());
        if (allVertices) {
            const int n = m.vertices.Count() < m.vertexIds.Count() ? m.vertices.Count() : m.vertexIds.Count();
            for (int v = 0; v < n; ++v) TakeIn(m, uint16_t(v), setKept, coords);
            return;
        }
        const int corners = m.indices.Count() / 3 * 3;
        for (int k = 0; k < corners; k += 3) {
            if (!Readable(m, k)) continue;
            for (int c = 0; c < 3; ++c) {
                const uint16_t local = m.indices[k + c];
                if (!handled_.Test(local)) TakeIn(m, local, setKept, coords);
            }
        }
    }

    // Tests every triangle of the mesh and enters the accepted ones.
    void AcceptTriangles(CellMesh& m, uint32_t acceptedState) {
        const int corners = m.indices.Count() / 3 * 3;
        if (!rule_.allCorners) handled_.ClearFirst(m.vertices.Count());
        for (int k = 0; k < corners; k += 3) {
            if (!Readable(m, k) || !Accepts(m, k)) continue;
            VertexId ids[3];
            for (int c = 0; c < 3; ++c) ids[c] = StoredVertexId(m.vertexIds[m.indices[k + c]]);
            if (!rule_.allCorners) {
                for (int c = 0; c < 3; ++c) {
                    const uint16_t local = m.indices[k + c];
                    if (handled_.Test(local)) continue;
                    TakeIn(m, local, true, nullptr);
                    if (!accepted_.Test(uint32_t(ids[c]))) {
                        accepted_.Set(uint32_t(ids[c]));
                        acceptedList_.push_back(ids[c]);
                    }
                }
            }
            for (int c = 2; c >= 0; --c) {
                SurfaceVertex& r = SurfaceVertexTable::At(ids[c]);
                if (rule_.countValence) ++r.valence;
                r.SetFlags(acceptedState);
            }
            const FaceRef face{&m, k, Rate(m, k)};
            for (int c = 0; c < 3; ++c) mesh_.edgeFaces.PushFront(EdgeKey(ids[c], ids[(c + 1) % 3]), face);
        }
    }

    // The rim of BuildFromRegion: every triangle with an accepted corner
    // that misses one of its directed edges joins whole.
    void AddRimByAcceptedIds(CellMesh& m) {
        handled_.ClearFirst(m.vertices.Count());
        const int corners = m.indices.Count() / 3 * 3;
        for (int k = 0; k < corners; k += 3) {
            VertexId ids[3];
            if (!TouchingTriangle(m, k, ids, [](VertexId id) { return accepted_.Test(uint32_t(id)); })) continue;
            bool missing = false;
            for (int c = 0; c < 3 && !missing; ++c) missing = !mesh_.edgeFaces.Get(EdgeKey(ids[c], ids[(c + 1) % 3]));
            if (!missing) continue;
            for (int c = 0; c < 3; ++c) {
                const VertexId from = ids[c], to = ids[(c + 1) % 3];
                if (from == to) continue;
                const uint16_t local = m.indices[k + c];
                if (!handled_.Test(local) && !HasCopyIn(from, m)) {
                    mesh_.vertexCells.PushFront(from, VertexCellRef{&m, local});
                    // A vertex accepted in another cell keeps its record: its
                    // copy here only joins the table.
                    if (!accepted_.Test(uint32_t(from))) {
                        InitRecord(SurfaceVertexTable::At(from), m.vertices[local], true);
                        SurfaceVertexTable::At(from).SetFlags(kStateMember);
                    }
                    handled_.Set(local);
                }
                mesh_.edgeFaces.PushFront(EdgeKey(from, to), FaceRef{&m, k, 0.0f});
                SurfaceVertexTable::At(from).AddFlags(kStateMember);
            }
        }
    }

    // The rim of the all-corner builds: every missing directed edge of a
    // triangle with an in-region corner.
    void AddRimEdgeWise(CellMesh& m) {
        const int corners = m.indices.Count() / 3 * 3;
        for (int k = 0; k < corners; k += 3) {
            VertexId ids[3];
            auto inRegion = [](VertexId id) { return SurfaceVertexTable::At(id).Has(kStateInRegion); };
            if (!TouchingTriangle(m, k, ids, inRegion)) continue;
            for (int c = 0; c < 3; ++c) {
                const VertexId from = ids[c], to = ids[(c + 1) % 3];
                if (from == to || mesh_.edgeFaces.Get(EdgeKey(from, to))) continue;
                mesh_.edgeFaces.PushFront(EdgeKey(from, to), FaceRef{&m, k, 0.0f});
                SurfaceVertex& r = SurfaceVertexTable::At(from);
                ++r.valence;
                r.AddFlags(kStateMember);
            }
        }
    }

    void Finish() {
        // Tidied before the boundary marking walks them: a rehash keeps
        // every node and the order of each chain, so the marking sees the
        // same tables, only with shorter chains.
        mesh_.vertexCells.GrowIfLoaded();
        mesh_.edgeFaces.GrowIfLoaded();
        if (rule_.boundary != Boundary::None) MarkBoundary(mesh_, rule_.boundary == Boundary::Recount);
        for (VertexId id : acceptedList_) accepted_.Clear(uint32_t(id));
        acceptedList_.clear();
    }

    double inradiusSum = 0;
    double referenceInradiusSum = 0;
    int accepted = 0;
    int referenceAccepted = 0;

private:
    void EnterColours(const CellMesh& m) {
        const int ids = m.vertexIds.Count() < m.vertices.Count() ? m.vertexIds.Count() : m.vertices.Count();
        for (int l = m.layers.Count() - 1; l >= 0; --l) {
            const CellMeshLayer& e = m.layers[l];
            const int n = ids < e.Colors.Count() ? ids : e.Colors.Count();
            for (int v = 0; v < n; ++v)
                mesh_.vertexColours.PushFront(StoredVertexId(m.vertexIds[v]), VertexColourEntry{e.Key, e.Colors[v]});
            if (e.Specular.Count() >= m.vertexIds.Count())
                for (int v = 0; v < ids; ++v)
                    mesh_.vertexColours.PushFront(StoredVertexId(m.vertexIds[v]),
                                                  VertexColourEntry{e.Key + kSecondColourKeyOffset, e.Specular[v]});
        }
    }

    bool HasCopyIn(VertexId id, const CellMesh& m) const {
        UniHash<VertexId, VertexCellRef>::Iterator it;
        mesh_.vertexCells.BeginKey(id, it);
        while (const VertexCellRef* r = mesh_.vertexCells.NextValue(it))
            if (r->mesh == &m) return true;
        return false;
    }

    static void InitRecord(SurfaceVertex& r, CellVertex& v, bool setKept) {
        r.valence = 0;
        r.SetBoundary(false);
        if (setKept) r.SetKept(v.edgeCode == kKeptEdgeCode);
        if (!std::isfinite(v.normal[0])) v.normal[0] = v.normal[1] = v.normal[2] = 0;
        r.position.Set(v.position[0], v.position[1], v.position[2]);
        r.normal.Set(v.normal[0], v.normal[1], v.normal[2]);
        r.SetFlags(0);
    }

    void TakeIn(CellMesh& m, uint16_t local, bool setKept, const CellCoords* coords) {
        const VertexId id = StoredVertexId(m.vertexIds[local]);
        mesh_.vertexCells.PushFront(id, VertexCellRef{&m, local});
        if (coords) mesh_.vertexCellCoords.PushFront(id, *coords);
        InitRecord(SurfaceVertexTable::At(id), m.vertices[local], setKept);
        handled_.Set(local);
    }

    bool Accepts(const CellMesh& m, int k) const {
        switch (rule_.accept) {
            case Accept::Region:
                return TriangleInDabRegion(k, m.vertices, m.indices, false);
            case Accept::RegionGrown:
                return TriangleInDabRegion(k, m.vertices, m.indices, true);
            case Accept::Changed:
                return TriangleChanged(k, m, m.indices);
            case Accept::Markers:
                return m.vertices[m.indices[k]].freeze != 0 || m.vertices[m.indices[k + 1]].freeze != 0 ||
                       m.vertices[m.indices[k + 2]].freeze != 0;
            case Accept::All:
                break;
        }
        return true;
    }

    // The quality of an accepted triangle; also sums the inradii the
    // changed builds answer.
    float Rate(const CellMesh& m, int k) {
        if (rule_.quality == Quality::Zero) return 0;
        const CellVertex* v[3] = {&m.vertices[m.indices[k]], &m.vertices[m.indices[k + 1]],
                                  &m.vertices[m.indices[k + 2]]};
        if (rule_.quality == Quality::Markers && v[0]->freeze > level_ && v[1]->freeze > level_ &&
            v[2]->freeze > level_)
            return 0;
        const float r = TriangleInradius(v[0]->position, v[1]->position, v[2]->position);
        inradiusSum += r;
        ++accepted;
        if (rule_.accept == Accept::Changed && k + 2 < m.referenceIndices.Count()) {
            const int n = m.referenceVertices.Count();
            const int a = m.referenceIndices[k], b = m.referenceIndices[k + 1], c = m.referenceIndices[k + 2];
            if (a < n && b < n && c < n) {
                referenceInradiusSum += TriangleInradius(m.referenceVertices[a].position, m.referenceVertices[b].position,
                                                 m.referenceVertices[c].position);
                ++referenceAccepted;
            }
        }
        // A reference length of 0 rates nothing (no division by zero).
        return referenceLength_ != 0 ? r / referenceLength_ : 0;
    }

    SurfaceEditMesh& mesh_;
    const BuildRule& rule_;
    uint16_t level_;
    float referenceLength_;
    // Local indices handled in the current pass over one cell; the ids the
    // current build accepted (cleared again at its end).
    static inline thread_local BitSet handled_;
    static inline thread_local BitSet accepted_;
    static inline thread_local std::vector<VertexId> acceptedList_;
};

CellMesh* MeshOf(const CellSetEntry& e) { return e.cell ? e.cell->mesh : nullptr; }

int CountCells(const CellTriSet& set, bool meshedOnly) {
    if (!meshedOnly) return set.Count();
    int n = 0;
    for (int i = 0; i < set.Count(); ++i) n += MeshOf(set.cells[i]) != nullptr;
    return n;
}

// A build over the cells of a set, by its rule.
Builder RunSetBuild(SurfaceEditMesh& mesh, CellTriSet& set, const BuildRule& rule, bool meshedCount,
                    uint16_t level = 0, float referenceLength = 0) {
    mesh.volume = set.volume;
    mesh.PrepareTables(CountCells(set, meshedCount), rule.aux);
    Builder b(mesh, rule, level, referenceLength);
    if (!mesh.volume) return b;
    auto processed = [&](int i) -> CellMesh* {
        CellMesh* m = MeshOf(set.cells[i]);
        if (!m || (rule.idsOnly && m->vertexIds.Count() == 0)) return nullptr;
        return m;
    };
    if (rule.allCorners) {
        // Every corner is taken in before any triangle is tested, so that a
        // vertex shared by two cells keeps what the first cell's triangles
        // counted.
        for (int i = 0; i < set.Count(); ++i)
            if (CellMesh* m = processed(i)) {
                b.PrepareCell(*m, rule.colours);
                b.TakeInCorners(*m, false, true, nullptr);
            }
        for (int i = 0; i < set.Count(); ++i)
            if (CellMesh* m = processed(i)) b.AcceptTriangles(*m, kStateAccepted);
    } else {
        for (int i = 0; i < set.Count(); ++i)
            if (CellMesh* m = processed(i)) {
                b.PrepareCell(*m, rule.colours);
                b.AcceptTriangles(*m, kStateAccepted);
            }
    }
    if (rule.rim != Rim::None) {
        // The rim looks up edges: shorter chains first (nothing observable
        // changes with a rehash).
        mesh.edgeFaces.GrowIfLoaded();
        mesh.vertexCells.GrowIfLoaded();
    }
    if (rule.rim != Rim::None)
        for (int i = 0; i < set.Count(); ++i) {
            CellMesh* m = MeshOf(set.cells[i]);
            if (!m || m->vertexIds.Count() == 0 || (rule.idsOnly && !processed(i))) continue;
            if (rule.rim == Rim::ByAcceptedIds)
                b.AddRimByAcceptedIds(*m);
            else
                b.AddRimEdgeWise(*m);
        }
    b.Finish();
    return b;
}

}  // namespace

void SurfaceEditMesh::BuildFromRegion(CellTriSet& cells, bool colours) {
    const BuildRule rule{Accept::RegionGrown, false, false, Rim::ByAcceptedIds, Boundary::Recount,
                         Quality::Zero,       colours, false, false};
    RunSetBuild(*this, cells, rule, false);
}

void SurfaceEditMesh::BuildFromRegionCore(CellTriSet& cells) {
    const BuildRule rule{Accept::Region, false, false, Rim::None, Boundary::Recount, Quality::Zero, false, false, false};
    RunSetBuild(*this, cells, rule, false);
}

void SurfaceEditMesh::BuildFromRegionAllVertices(CellTriSet& cells, bool colours) {
    const BuildRule rule{Accept::RegionGrown, true, true, Rim::EdgeWise, Boundary::Keep, Quality::Zero,
                         colours,             true, true};
    RunSetBuild(*this, cells, rule, false);
}

float SurfaceEditMesh::BuildFromChanged(CellTriSet& cells, float referenceLength) {
    const BuildRule rule{Accept::Changed, true, true, Rim::EdgeWise, Boundary::Keep, Quality::Inradius,
                         false,           true, true};
    const Builder b = RunSetBuild(*this, cells, rule, true, 0, referenceLength);
    return b.accepted > 0 ? float(b.inradiusSum / b.accepted) : 0.0f;
}

float SurfaceEditMesh::BuildFromChangedReference(CellTriSet& cells, float referenceLength) {
    const BuildRule rule{Accept::Changed, true, true, Rim::EdgeWise, Boundary::Keep, Quality::Inradius,
                         false,           true, true};
    const Builder b = RunSetBuild(*this, cells, rule, true, 0, referenceLength);
    return b.referenceAccepted > 0 ? float(b.referenceInradiusSum / b.referenceAccepted) : 0.0f;
}

void SurfaceEditMesh::BuildAll(CellTriSet& cells) {
    const BuildRule rule{Accept::All, true, false, Rim::None, Boundary::None, Quality::Zero, false, true, true};
    RunSetBuild(*this, cells, rule, true);
}

void SurfaceEditMesh::BuildFromMarkers(CellTriSet& cells, uint16_t level, float referenceLength) {
    const BuildRule rule{Accept::Markers, true, false, Rim::None, Boundary::Keep, Quality::Markers,
                         false,           true, true};
    RunSetBuild(*this, cells, rule, false, level, referenceLength);
}

namespace {

// The builds that walk the volume's cell table: n counts the meshes with
// ids, every vertex of such a mesh is taken in (with its cell's
// coordinates), then `faces` enters the triangles of each such mesh.
template <class Faces>
void BuildOverVolume(SurfaceEditMesh& mesh, VolumeObject& target, Builder& b, const Faces& faces) {
    mesh.volume = &target;
    using Table = VolumeObject::CellTable;
    auto meshOf = [](const Table::Node* node) -> CellMesh* {
        CellMesh* m = node->value ? node->value->mesh : nullptr;
        return m && m->vertexIds.Count() > 0 ? m : nullptr;
    };
    int n = 0;
    Table::Iterator it;
    target.cells.Begin(it);
    while (const Table::Node* node = target.cells.NextNode(it)) n += meshOf(node) != nullptr;
    mesh.PrepareTables(n, true);
    target.cells.Begin(it);
    while (const Table::Node* node = target.cells.NextNode(it))
        if (CellMesh* m = meshOf(node)) {
            const CellCoords coords{int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)};
            b.PrepareCell(*m, true);
            b.TakeInCorners(*m, true, false, &coords);
        }
    target.cells.Begin(it);
    while (const Table::Node* node = target.cells.NextNode(it))
        if (CellMesh* m = meshOf(node))
            faces(*m, node->value, CellCoords{int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)});
    b.Finish();
}

// Field values at or below this leave a corner out.
constexpr float kFieldThreshold = -5.0f;

}  // namespace

void SurfaceEditMesh::BuildWholeVolume(VolumeObject& target) {
    const BuildRule rule{Accept::All, true, true, Rim::None, Boundary::None, Quality::Zero, true, true, true};
    Builder b(*this, rule, 0, 0);
    BuildOverVolume(*this, target, b,
                    [&](CellMesh& m, VoxelCell*, const CellCoords&) { b.AcceptTriangles(m, kStateWholeVolume); });
}

void SurfaceEditMesh::BuildFromField(VolumeObject& target, float (*field)(float x, float y, float z),
                                     CellTriSet& cells) {
    const BuildRule rule{Accept::All, true, true, Rim::None, Boundary::None, Quality::Zero, true, true, false};
    Builder b(*this, rule, 0, 0);
    cells.volume = &target;
    BuildOverVolume(*this, target, b, [&](CellMesh& m, VoxelCell* cell, const CellCoords& c) {
        bool listed = false;
        const int corners = m.indices.Count() / 3 * 3;
        for (int k = 0; k < corners; k += 3) {
            if (!Readable(m, k)) continue;
            VertexId ids[3];
            for (int i = 0; i < 3; ++i) ids[i] = StoredVertexId(m.vertexIds[m.indices[k + i]]);
            // The first corner above the threshold takes the face; the
            // corners tested before it are pinned.
            bool taken = false;
            for (int i = 0; i < 3 && !taken; ++i) {
                SurfaceVertex& r = SurfaceVertexTable::At(ids[i]);
                taken = field && field(r.position.x, r.position.y, r.position.z) > kFieldThreshold;
                if (!taken) r.SetBoundary(true);
            }
            if (!taken) continue;
            target.MarkCellChanged(c.x, c.y, c.z, true, true);
            // The cell is listed once, with its first taken face: the passes
            // over the set run one job per listed cell.
            if (!listed) cells.AddCell(&target, c.x, c.y, c.z, cell);
            listed = true;
            for (VertexId id : ids) {
                SurfaceVertex& r = SurfaceVertexTable::At(id);
                ++r.valence;
                r.SetFlags(kStateWholeVolume);
            }
            const FaceRef face{&m, k, 0.0f};
            for (int i = 0; i < 3; ++i) edgeFaces.PushFront(EdgeKey(ids[i], ids[(i + 1) % 3]), face);
        }
    });
}

}  // namespace voxel
