// PinHoles: the scan of the current volume's surface for holes (closed
// loops of open edges), the press that outlines the holes under the brush,
// and the release that fills them, relaxes the new vertices so that the
// patch carries on the curve of its rim, and writes the cells back.
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "comms/widgets/values.h"
#include "paint/strokes/packed_colour.h"
#include "scene/file/undo_store.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/surface/clay_brushes.h"
#include "voxel/surface/cleanup_brushes.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/surface/level_queue.h"

namespace voxel {

using comms::cVec3;

namespace {

// Loops this long or longer are not taken for holes.
constexpr int64_t kMaxHoleLoop = 1000000;
constexpr int kRelaxPasses = 100;
constexpr float kRelaxLift = 0.42f;

bool RimVertex(VertexId id) { return SurfaceVertexTable::At(id).Has(kStateFixedMark); }
const cVec3& PositionOf(VertexId id) { return SurfaceVertexTable::At(id).position; }

int UndoStepNumber() { return scene::UndoStore().cursor; }

void RecordScannedCells(PinHoles& tool) {
    tool.scannedCells.NValues = 0;
    if (!tool.scanCells) return;
    for (int i = 0; i < tool.scanCells->Count(); ++i) {
        CellMesh* m = tool.scanCells->cells[i].cell->mesh;
        tool.scannedCells.Add({m, m ? m->vertices.Count() : 0, m ? m->indices.Count() : 0});
    }
}

// The cells of the scan are still there with the meshes the scan saw.
bool ScanStillValid(const PinHoles& tool, VolumeObject* volume) {
    if (!tool.workMesh || !tool.scanCells || tool.scannedVolume != volume || !volume) return false;
    if (tool.scannedCells.NValues != tool.scanCells->Count()) return false;
    for (int i = 0; i < tool.scanCells->Count(); ++i) {
        const CellSetEntry& e = tool.scanCells->cells[i];
        const PinHoles::ScannedCell& s = tool.scannedCells[i];
        // The cell is only looked into once the volume still holds it.
        if (volume->FindCell(e.x, e.y, e.z) != e.cell || e.cell->mesh != s.mesh) return false;
        if (s.mesh && (s.mesh->vertices.Count() != s.vertices || s.mesh->indices.Count() != s.indices)) return false;
    }
    return true;
}

}  // namespace

PinHoles::~PinHoles() {
    delete workMesh;
    if (scanCells) scanCells->Free();
    delete scanCells;
}

void PinHoles::ApplyDab() {
    Detail = ClampInto(Detail, 0.0f, 10.0f);
    Smoothing = ClampInto(Smoothing, 0.0f, 1.0f);
    ApplyDabToCurrentVolume([](const comms::cMat4&) {});
}

void PinHoles::OnActivate() { ScanHoles(); }

void PinHoles::ScanHoles() {
    FreeVoxelTempBuffers();
    holeVertices.Reset();
    vertexHole.Reset();
    holeIds.NValues = 0;
    holesUnderBrush.NValues = 0;
    boundaryOffsets.Reset();
    holeEdgeCount = 0;
    pendingCells.NValues = 0;
    if (!workMesh) workMesh = new SurfaceEditMesh();
    if (!scanCells) scanCells = new CellTriSet();
    workMesh->Clear();
    scanCells->Reset();
    VolumeObject* volume = CurrentVolume;
    scannedVolume = volume;
    if (!volume) {
        RecordScannedCells(*this);
        return;
    }

    // Every cell with a surface, redrawn.
    volume->AssignVertexIds();
    scanCells->volume = volume;
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->mesh || cell->mesh->indices.Count() < 3) return;
        scanCells->AddCell(volume, x, y, z, cell);
        volume->MarkCellChanged(x, y, z, true, false);
    });
    for (int i = 0; i < scanCells->Count(); ++i) pendingCells.Add(uint8_t(0));
    workMesh->BuildAll(*scanCells);

    // The open edges (their faces' corners highlighted), chained into loops
    // whose vertices get the rim mark.
    UniHash<VertexId, VertexId> boundary(kEditTableBuckets);
    CollectOpenEdges(*workMesh, false, boundary);
    holeEdgeCount += boundary.NodesInUse();
    ChainHoleLoops(boundary, holeVertices, vertexHole, holeIds);
    int kept = 0;
    for (int i = 0; i < holeIds.NValues; ++i) {
        if (int64_t(holeVertices.Count(holeIds[i])) >= kMaxHoleLoop - 2)
            holeVertices.RemoveNth(holeIds[i], -1);
        else
            holeIds[kept++] = holeIds[i];
    }
    holeIds.NValues = kept;

    // Each rim vertex's offset: the sum of its edges turned towards it.
    UniHash<UniKey2, FaceRef>::Iterator e;
    workMesh->edgeFaces.Begin(e);
    while (const auto* node = workMesh->edgeFaces.NextNode(e)) {
        const VertexId v = VertexId(node->key.k1), w = VertexId(node->key.k2);
        if (!RimVertex(v)) continue;
        cVec3* offset = boundaryOffsets.Get(v);
        if (!offset) offset = boundaryOffsets.Add(v, cVec3(0, 0, 0));
        *offset += PositionOf(v) - PositionOf(w);
    }
    RecordScannedCells(*this);
    scanStamp = UndoStepNumber();
}

bool PinHoles::OnPrimaryPress() {
    VolumeObject* volume = CurrentVolume;
    if (!volume) return false;
    const int step = UndoStepNumber();
    // An undo back to (or behind) the last scan or fill, or any other edit
    // of the scanned cells, makes the working mesh stale.
    if ((step > 0 && step <= scanStamp) || !ScanStillValid(*this, volume)) ScanHoles();

    CellTriSet local;
    local.GatherCells(*volume, 0.0f);
    SurfaceEditMesh around;
    around.BuildFromRegionCore(local);
    holesUnderBrush.NValues = 0;
    UniHash<UniKey2, FaceRef>::Iterator it;
    around.edgeFaces.Begin(it);
    while (const auto* node = around.edgeFaces.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        if (a == b || around.edgeFaces.Get(EdgeKey(b, a))) continue;
        const int32_t* ha = vertexHole.Get(a);
        const int32_t* hb = vertexHole.Get(b);
        if (!ha || !hb || *ha != *hb || holeVertices.Count(*ha) == 0) continue;
        if (holesUnderBrush.IndexOf(*ha) < 0) holesUnderBrush.Add(*ha);
    }
    around.Destroy();
    local.Free();
    if (holesUnderBrush.NValues == 0) return false;

    // Which scanned cell holds a mesh.
    std::unordered_map<const CellMesh*, int> cellOf;
    for (int i = 0; i < scanCells->Count(); ++i) cellOf[scanCells->cells[i].cell->mesh] = i;
    for (int h = 0; h < holesUnderBrush.NValues; ++h) {
        const cVec3 u = comms::RandomUnitVector();
        const uint32_t colour = paint::PackColor(128 + 127 * u.x, 128 + 127 * u.y, 128 + 127 * u.z, 255);
        HoleLoopTable::Iterator li;
        holeVertices.BeginKey(holesUnderBrush[h], li);
        const uint32_t* previous = holeVertices.NextValue(li);
        while (previous) {
            const uint32_t* next = holeVertices.NextValue(li);
            if (!next) break;
            const VertexId p = StoredVertexId(*previous);
            SurfaceVertex& r = SurfaceVertexTable::At(p);
            // The filler reads the records: they take the rim's positions
            // and normals from the cells again, since passes after the scan
            // (the last fill's write-back, the build above) reuse them.
            if (const VertexCellRef* copy = workMesh->vertexCells.Get(p);
                copy && copy->mesh && copy->localIndex < copy->mesh->vertices.Count()) {
                const CellVertex& cv = copy->mesh->vertices[copy->localIndex];
                r.position.Set(cv.position[0], cv.position[1], cv.position[2]);
                if (std::isfinite(cv.normal[0]) && std::isfinite(cv.normal[1]) && std::isfinite(cv.normal[2]))
                    r.normal.Set(cv.normal[0], cv.normal[1], cv.normal[2]);
                auto found = cellOf.find(copy->mesh);
                if (found != cellOf.end()) pendingCells[found->second] = 1;
            }
            r.AddFlags(kStateFixedMark);
            previous = next;
        }
        // The outline, once every rim record is up to date.
        holeVertices.BeginKey(holesUnderBrush[h], li);
        previous = holeVertices.NextValue(li);
        while (previous) {
            const uint32_t* next = holeVertices.NextValue(li);
            if (!next) break;
            AppendToScratchList(PositionOf(StoredVertexId(*previous)), PositionOf(StoredVertexId(*next)), colour,
                                colour);
            previous = next;
        }
    }
    return true;
}

bool PinHoles::OnPrimaryRelease() {
    FreeVoxelTempBuffers();
    if (holesUnderBrush.NValues == 0) return false;
    VolumeObject* volume = CurrentVolume;
    if (!ScanStillValid(*this, volume)) {
        // The holes the press found are gone with the cells they were in.
        holesUnderBrush.NValues = 0;
        return false;
    }

    // The rim cells, backed up for undo.
    CellTriSet set;
    set.volume = volume;
    for (int i = 0; i < scanCells->Count() && i < pendingCells.NValues; ++i) {
        if (!pendingCells[i]) continue;
        const CellSetEntry& e = scanCells->cells[i];
        set.AddCell(volume, e.x, e.y, e.z, e.cell);
        volume->GetCell(e.x, e.y, e.z, false, true);
        volume->MarkCellChanged(e.x, e.y, e.z, true, false);
    }

    DynArray<VertexTriple> faces;
    FillHoleLoops(*workMesh, holeVertices, faces, holesUnderBrush);
    for (int h = 0; h < holesUnderBrush.NValues; ++h) {
        holeVertices.RemoveNth(holesUnderBrush[h], -1);
        int kept = 0;
        for (int i = 0; i < holeIds.NValues; ++i)
            if (holeIds[i] != holesUnderBrush[h]) holeIds[kept++] = holeIds[i];
        holeIds.NValues = kept;
    }
    holesUnderBrush.NValues = 0;
    DropRepeatedTriples(faces);

    // The new vertices with their (next, previous) corners, in the order met.
    std::vector<VertexId> order;
    std::unordered_map<VertexId, std::vector<std::pair<VertexId, VertexId>>> corners;
    for (const VertexTriple& t : faces)
        for (int k = 0; k < 3; ++k) {
            const VertexId v = t.v[k];
            if (RimVertex(v)) continue;
            auto& list = corners[v];
            if (list.empty()) order.push_back(v);
            list.push_back({t.v[(k + 1) % 3], t.v[(k + 2) % 3]});
        }
    // Each new vertex's corners, looked up once for all the passes.
    std::vector<const std::vector<std::pair<VertexId, VertexId>>*> fans;
    fans.reserve(order.size());
    for (const VertexId v : order) fans.push_back(&corners[v]);
    for (int pass = 0; pass < kRelaxPasses; ++pass)
        for (size_t i = 0; i < order.size(); ++i) {
            const VertexId v = order[i];
            const auto& list = *fans[i];
            const float k = float(list.size());
            const cVec3 p = PositionOf(v);
            cVec3 centroid(0, 0, 0), normal(0, 0, 0), offset(0, 0, 0);
            for (const auto& [next, previous] : list) {
                const cVec3& q = PositionOf(next);
                centroid += q;
                normal += cVec3::Cross(q - p, PositionOf(previous) - p);
                if (const cVec3* d = boundaryOffsets.Get(next)) offset += *d;
            }
            centroid = centroid / k;
            offset = offset / k;
            const float length = normal.Length();
            cVec3 lift(0, 0, 0);
            if (length > 0 && std::isfinite(length)) {
                normal = normal / length;
                lift = ProjectOnto(offset, normal);
            }
            const cVec3 to = centroid + lift * kRelaxLift;
            if (!std::isfinite(to.x) || !std::isfinite(to.y) || !std::isfinite(to.z)) continue;
            SetVertexPosition(*workMesh, v, to.x, to.y, to.z);
            cVec3* kept = boundaryOffsets.Get(v);
            if (kept)
                *kept = offset;
            else
                boundaryOffsets.Add(v, offset);
        }

    AddTriangles(*workMesh, faces, 0.0f);
    workMesh->WriteBack(set);
    RunParallelTrianglePass(set);
    volume->changedMark = 1;
    for (int i = 0; i < pendingCells.NValues; ++i) pendingCells[i] = 0;
    RecordScannedCells(*this);
    scanStamp = UndoStepNumber();
    return true;
}

}  // namespace voxel
