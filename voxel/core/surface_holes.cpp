// Holes of a surface-mode volume: the boundary loops of the welded surface
// counted and measured, and their closing through the surface editing
// engine, with the voxel menu's command around both.
#include <string>

#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/core/surface_holes.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

// Finds the open borders of the surface by collecting directed triangle edges, keeping those
// without an opposite edge and chaining them into loops. Closing loads the whole volume into an
// edit mesh, fills the holes there, then renews the normals and compacts the triangles. Both start
// with AssignVertexIds, because the ids are what joins vertices across cell meshes. The menu
// command counts first, shows the figures and closes after confirmation. The limits here bound the
// number of loops and the length of each walk.
constexpr int kMaxLoops = 10000;
constexpr int kMaxLoopSteps = 1000000;

}  // namespace

// Being static, the record keeps the values for the next time the command runs.
InputContourLength& HoleClosingParams() {
    static InputContourLength params;
    return params;
}

void VolumeObject::CountSurfaceHoles(int& maxSize, int& minSize, int& count) {
    maxSize = minSize = count = 0;
    if (!surfaceMode) return;
    AssignVertexIds();
    // Issued ids minus the freed ones estimate the live vertices; the figure only sizes the hash
    // tables.
    const int64_t inUse = int64_t(vertexIdPool.lastIssued) - vertexIdPool.freeIds.Count();
    const uint32_t edgeBuckets = inUse + 10 > 0 ? uint32_t(inUse + 10) : 32u;
    UniHash<UniKey2, uint8_t> edges(edgeBuckets);
    CellTable::Iterator it;
    cells.Begin(it);
    while (auto* node = cells.NextNode(it)) {
        VoxelCell* cell = GetCell(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), false, true);
        if (!cell || !cell->mesh || cell->mesh->vertexIds.Count() == 0) continue;
        const CellMesh& mesh = *cell->mesh;
        // A corner is usable only if it has both a vertex and an id, so the shorter list sets the
        // limit.
        const int n = mesh.vertices.Count() < mesh.vertexIds.Count() ? mesh.vertices.Count() : mesh.vertexIds.Count();
        const int corners = mesh.indices.Count() / 3 * 3;
        for (int t = 0; t < corners; t += 3) {
            const uint16_t* tri = mesh.indices.Data() + t;
            if (tri[0] >= n || tri[1] >= n || tri[2] >= n) continue;
            // Direction matters: ids 4, 7, 9 enter 4-7, 7-9 and 9-4, and a neighbour with the same
            // winding across the first edge enters 7-4. An edge lacking such a partner is a
            // border.
            for (int k = 0; k < 3; ++k)
                edges.Add(UniKey2(mesh.vertexIds[tri[k]] & kVertexIdMask,
                                  mesh.vertexIds[tri[(k + 1) % 3]] & kVertexIdMask),
                          1);
        }
    }
    // Boundary edge a -> b (no b -> a) entered under b, leading to a.
    const uint32_t mapBuckets = edgeBuckets / 5 > 0 ? edgeBuckets / 5 : 32u;
    UniHash<uint32_t, uint32_t> boundary(mapBuckets);
    {
        UniHash<UniKey2, uint8_t>::Iterator e;
        edges.Begin(e);
        while (auto* node = edges.NextNode(e))
            if (!edges.Get(UniKey2(node->key.k2, node->key.k1))) boundary.Add(node->key.k2, node->key.k1);
    }
    // The large starting value for the smallest loop never reaches the caller, as the results are
    // copied only when a hole was found.
    int largest = 0, smallest = 10000000, holes = 0;
    DynArray<uint32_t> path;
    // Every entry before the first one left has been removed, and removal
    // never refills a node: one walk of the pool finds each round's start.
    UniHash<uint32_t, uint32_t>::Iterator first;
    boundary.Begin(first);
    for (int round = 0; round < kMaxLoops && boundary.NodesInUse() > 0; ++round) {
        auto* start = boundary.NextNode(first);
        if (!start) break;
        path.NValues = 0;
        path.Add(start->key);
        path.Add(start->value);
        bool closed = false;
        for (int step = 0; step < kMaxLoopSteps; ++step) {
            const uint32_t x = *path.Last();
            // The walk goes on only where exactly one border edge continues. At a dead end or
            // where borders touch in one vertex it stops, and the path is not counted as a hole.
            if (boundary.Count(x) != 1) break;
            const uint32_t y = *boundary.Get(x);
            // For a hole 4, 7, 9 the path starts as 4, 7, then gains 9; the next vertex is 4
            // again, so the loop closes with size 3, equal to its edge count.
            if (y == path[0]) {
                closed = true;
                break;
            }
            path.Add(y);
        }
        if (closed) {
            const int size = path.Count();
            if (size < smallest) smallest = size;
            if (size > largest) largest = size;
            ++holes;
        }
        // Paths that did not close are removed as well, so that each round uses up its starting
        // entry and the search can move on.
        for (int i = 0; i < path.Count(); ++i) boundary.RemoveNth(path[i], -1);
    }
    if (holes > 0) {
        maxSize = largest;
        minSize = smallest;
        count = holes;
    }
}

void VolumeObject::CloseSurfaceHoles(float accuracy, int maxContourLength) {
    AssignVertexIds();
    SurfaceEditMesh mesh;
    mesh.Clear();
    mesh.BuildWholeVolume(*this);
    mesh.CloseHoles(false, accuracy, maxContourLength);
    RecomputeVolumeNormals(*this);
    CompactVolumeTriangles(*this);
    mesh.Destroy();
    octreeRebuild = 1;
}

void CloseSurfaceHolesCommand(VolumeObject* volume) {
    if (!volume || volume->proxy) return;
    int largest = 0, smallest = 0, holes = 0;
    volume->CountSurfaceHoles(largest, smallest, holes);
    std::string text = "#";
    if (holes > 0) {
        text += ui::GetLocalizedText("CloseSurfHoles_HINT");
        text += "\n";
        text += ui::GetLocalizedText("MaxHole");
        text += " : " + std::to_string(largest) + "\n";
        text += ui::GetLocalizedText("MinHole");
        text += " : " + std::to_string(smallest) + "\n";
        text += ui::GetLocalizedText("AmountOfHoles");
        text += " : " + std::to_string(holes) + "\n";
    } else {
        text += ui::GetLocalizedText("NoHolesDetected");
    }
    InputContourLength& params = HoleClosingParams();
    // The parameter panel is attached only when there are holes to close.
    const int button = ui::ShowModalDialog(" ", text.c_str(), ui::DialogButtonsOkCancel, 0,
                                           holes > 0 ? &params : nullptr);
    if (button != 1) return;  // "Ok"
    if (!volume->surfaceMode) volume->FinishSurfaceEdit(0);
    volume->CloseSurfaceHoles(params.Accuracy, params.MaxContourLength);
}

}  // namespace voxel

QUIL_MEMBERS(voxel::InputContourLength)
QUIL_MEMBER(_int, MaxContourLength);
AddMember<CtrlFSlider>(&Accuracy, "Accuracy", MemberTypeName<float>(), sizeof(float),
                       new FloatSliderRange{0.0f, 1.0f, 0.2f, 1.0f, 0});
QUIL_MEMBERS_END
