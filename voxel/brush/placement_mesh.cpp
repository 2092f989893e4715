// The placement mesh of the voxel tool and polygon mesh subdivision.
#include "voxel/brush/placement_mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "retopo/auto/quad_mesher.h"
#include "scene/mesh/subd_weights.h"
#include "script/script_engine.h"
#include "voxel/brush/cloth.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/layers/model_preview.h"
#include "voxel/brush/polymesh_services.h"

namespace voxel {

PlacementState Placement;

// Both pointers are cleared after the delete, so calling this again does nothing.
void FreePlacementMesh() {
    delete MergeObject.preview;
    MergeObject.preview = nullptr;
    delete MergeObject.mesh;
    MergeObject.mesh = nullptr;
}

namespace {

void RebuildPreview(bool decimated) {
    delete MergeObject.preview;
    MergeObject.preview = nullptr;
    if (!MergeObject.mesh) return;
    MergeObject.preview = decimated ? BuildPreviewMeshLarge(*MergeObject.mesh) : BuildPreviewMesh(*MergeObject.mesh);
    // The areas are refreshed together with the preview, so each change of the mesh has to pass
    // through here. Without a mesh the old areas stay as they are.
    MeshProjectedAreas(*MergeObject.mesh, MergeObject.projectedAreas);
}

}  // namespace

void SetPlacementMesh(comms::PolyMesh* mesh, bool decimatedPreview) {
    if (!mesh) return;
    // 1.
    if (mesh != MergeObject.mesh) {
        FreePlacementMesh();
        MergeObjectFromSculpture = false;  // the caller says when it is a piece of the sculpture
    }
    Placement.present = true;
    MergeObject.mesh = mesh;
    // 2. The first object with a pivot places the model.
    for (const comms::MeshObjectInfo& o : mesh->objects)
        if (o.HasPivot) {
            // The pivot goes through the placement matrix as it stands at this moment. Without any
            // pivot, position and state keep their values.
            const comms::cVec4 p = Placement.matrix.TransformPoint(o.Pivot);
            Placement.position = comms::cVec3(p.x, p.y, p.z);
            Placement.state = 0;
            break;
        }
    // 3.
    DropUnusedObjectsAndMaterials(*mesh);
    // 4.
    comms::cVec3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // The running bound is the first argument, so a NaN coordinate compares false and leaves it
    // unchanged.
    for (const comms::cVec3& p : mesh->positions)
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
    Placement.boxMin = lo;
    Placement.boxMax = hi;
    // 5. A scripted command keeps its own sizes.
    float r = 0, planar = 1;
    // While a script runs, r stays 0 and the scale set by the command survives the check below.
    if (!script::IsScriptRunning()) {
        planar = 0;
        for (const comms::cVec3& p : mesh->positions) {
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
                r = std::max(r, p.Length());
                planar = std::max(planar, std::sqrt(p.x * p.x + p.y * p.y));
            }
        }
    }
    Placement.radius = r;
    if (r > 0) {
        // Brings the farthest vertex to a distance of 150: a radius of 30 gives a scale of 5.
        Placement.scale = comms::cVec3(150.0f / r, 150.0f / r, 150.0f / r);
        Placement.secondVector = comms::cVec3(0, 0, 0);
    }
    // Zero means that all measured vertices lie on the Z axis, or that there are none.
    Placement.planarExtent = planar == 0 ? 1.0f : planar;
    // 6. and 7.
    RebuildPreview(decimatedPreview);
}

void SubdividePlacementMesh() {
    if (!MergeObject.mesh || HasCloth()) return;
    // The old mesh is freed by the call and replaced by its result. Bounds, radius and scale are
    // not recomputed.
    MergeObject.mesh = SubdividePolyMesh(MergeObject.mesh, 1, true);
    RebuildPreview(true);
}

void ReducePlacementMesh() {
    comms::PolyMesh* mesh = MergeObject.mesh;
    if (!mesh) return;
    // Detached first, so that SetPlacementMesh treats the mesh as a new one and clears
    // MergeObjectFromSculpture.
    MergeObject.mesh = nullptr;
    // The holes closed with fans, so that the mesh encloses matter.
    retopo::CloseMeshHoles(*mesh, true, 1000000);
    SetPlacementMesh(mesh, true);
}

comms::PolyMesh* SubdividePolyMesh(comms::PolyMesh* mesh, int times, bool deleteInput) {
    if (!mesh) return nullptr;
    auto* current = new comms::PolyMesh();
    // Work starts on a copy, so the input stays intact until the end and zero steps still return a
    // separate mesh the caller owns.
    current->Append(*mesh);
    for (int i = 0; i < times; ++i) {
        auto* next = new comms::PolyMesh();
        scene::SubdWeights step;
        step.Subdivide(*current, *next, nullptr, false, false, false);
        // The subdivision takes no object or material lists along.
        if (next->objects.count == 0)
            for (const comms::MeshObjectInfo& o : current->objects) next->objects.Add(o);
        if (next->materials.count == 0)
            for (const comms::cMeshMaterial& m : current->materials) next->materials.Add(m);
        // Freed only after its object and material lists have been handed on to the next step.
        delete current;
        current = next;
    }
    if (deleteInput) delete mesh;
    return current;
}

}  // namespace voxel
