#include "io/exchange/vertex_positions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <memory>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/dynarray.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/exchange/model_import.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "scene/model/elements.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace io {

namespace {

// The paint object's object for a file object's name: the last one of that
// name, else the last one whose name begins with it; -1 for none.
int MatchingSubObject(const scene::PaintScene& s, const char* name) {
    int exact = -1, prefixed = -1;
    const size_t length = std::strlen(name);
    for (int i = 0; i < s.SubObjects.NValues; ++i) {
        const scene::OneSubObject* object = s.SubObjects[i];
        if (!object) continue;
        const char* own = object->Name.c_str();
        if (std::strcmp(own, name) == 0) exact = i;
        else if (std::strncmp(own, name, length) == 0) prefixed = i;
    }
    return exact != -1 ? exact : prefixed;
}

// The positions of the vertices that the polygons of object `object` use,
// in ascending vertex order. The walk stops at a header whose corners run
// past the stream; corners naming no position are passed over.
void ObjectPositions(const comms::PolyMesh& mesh, int object, DynArray<comms::cVec3>& out) {
    BitArray used;
    const int records = mesh.polygons.count;
    for (int p = 0; p < records;) {
        const comms::RawPolyRecord& header = mesh.polygons[p];
        const int n = header.a;
        if (n < 0 || n > records - p - 1) break;
        if (header.c == object)
            for (int k = 1; k <= n; ++k) {
                const int v = mesh.polygons[p + k].a;
                if (v >= 0 && v < mesh.positions.count) used.Set(v, true);
            }
        p += n + 1;
    }
    for (int v = 0; v < mesh.positions.count; ++v)
        if (used.Test(v)) out.Add(mesh.positions[v]);
}

void MoveObjectVertices(scene::PaintScene& s, int subObject, const DynArray<comms::cVec3>& positions) {
    BitArray marked;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        if (s.Faces[f].SubObject != subObject) continue;
        s.InvalidateFaceCells(f);
        scene::ForEachLoopEntry(s, f, [&](int corner) {
            if (corner < 0 || corner >= s.Corners.NValues) return;
            const uint32_t v = s.Corners[corner].VertexIndex;
            if (v < uint32_t(s.Vertices.NValues)) marked.Set(int(v), true);
        });
    }
    int next = 0;
    for (int v = 0; v < s.Vertices.NValues && next < positions.NValues; ++v)
        if (marked.Test(v)) s.Vertices[v].Position = positions[next++] - s.ModelShift;
}

}  // namespace

void ImportVertexPositions(scene::PaintScene& s, const char* path) {
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(path));
    if (mesh) {
        DynArray<comms::cVec3> positions;
        for (int i = 0; i < mesh->objects.count; ++i) {
            const int target = MatchingSubObject(s, mesh->objects[i].Name.c_str());
            if (target == -1) continue;
            positions.NValues = 0;
            ObjectPositions(*mesh, i, positions);
            MoveObjectVertices(s, target, positions);
        }
    } else {
        comms::LogMessage("Vertex positions: %s did not load; nothing moved\n", path ? path : "");
    }

    bool rebuilt = false;
    for (int r = 0; r < s.RenderTargets.NValues; ++r) {
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(r);
        if (!grid) continue;
        if (!rebuilt) RebuildFromFaceMap(s, 0, 0);
        rebuilt = true;
        grid->Build(s, r, false);
    }
}

int CountVolumeTriangles() {
    // Instances share volumes; each volume counts once.
    static voxel::InstanceList instances;
    instances.NValues = 0;
    voxel::VoxLayerTree.CollectInstances(instances, false, false);
    std::unordered_set<const voxel::VolumeObject*> seen;
    int64_t total = 0;
    for (const voxel::VolumeInstance& e : instances)
        if (e.volume && seen.insert(e.volume).second) total += e.volume->TriangleCount();
    return int(std::min<int64_t>(total, INT32_MAX));
}

}  // namespace io
