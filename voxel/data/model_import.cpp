// Model import into the layer tree: a model becomes a child layer of its
// own, voxelised once; the same model imported again becomes an instance of
// that layer sized by the scale it was voxelised at.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ClassEngine/hooks.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// The path goes before the extension, so a dot in a folder name does no harm: "a.b/ship.v2.obj"
// gives "ship.v2". A null name, an empty one or a bare ".obj" gives "Model".
std::string ImportedLayerName(const char* meshName) {
    std::string name = meshName ? meshName : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name.empty() ? "Model" : name;
}

namespace {

// A number of the "." or "," decimal rule, wholly used.
bool ParseWord(const std::string& word, double& out) {
    std::string w = word;
    for (char& c : w)
        if (c == ',') c = '.';
    char* end = nullptr;
    // strtod sets errno only on failure, so a value left by an earlier call would fail a good
    // number.
    errno = 0;
    out = std::strtod(w.c_str(), &end);
    // Refuses an empty word, trailing characters as in "12x", values out of range, and the "inf"
    // and "nan" that strtod accepts.
    return end && end != w.c_str() && *end == 0 && errno != ERANGE && std::isfinite(out);
}

}  // namespace

// Reads back the two numbers ImportModel stores in ExData: first the voxel size t, then the
// placement scale d. Words after the second are ignored. The outputs may have been written even
// when the result is false.
bool ReadImportScales(const char* exData, double& first, double& second) {
    std::string words[2];
    int n = 0;
    for (const char* p = exData ? exData : ""; *p && n < 2;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        if (!*p) break;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') words[n] += *p++;
        ++n;
    }
    if (n < 2 || !ParseWord(words[0], first) || !ParseWord(words[1], second)) return false;
    // The placement scale divides the instance's size: a scale that is not
    // above 0 names no size.
    return second > 0;
}

namespace {

// Every branch at or below the tree.
void Subtree(VoxTreeBranch* tree, DynArray<VoxTreeBranch*>& out) { CollectBranches(tree, out); }

void MakeParentCurrent(VoxTreeBranch* parent, VolumeObject* before) {
    if (parent && parent->volume)
        SetCurrentBranch(parent, false);
    else
        MakeVolumeCurrent(before);
}

// Keeps the branch's transform and its volume's equal; a branch without a volume takes only its
// own.
void PlaceBranch(VoxTreeBranch* b, const cMat4& m) {
    b->SetBranchTransform(m);
    if (b->volume) b->volume->SetTransform(m);
}

}  // namespace

bool VoxTreeBranch::ImportModel(comms::PolyMesh& mesh, const cMat4& placement) {
    VolumeObject* before = CurrentVolume;
    // 1., 2.
    const std::string name = ImportedLayerName(mesh.name.c_str());
    VoxTreeBranch* existing = nullptr;
    // Only direct children are compared, by exact name, and the first match wins.
    for (int i = 0; i < ChildObjects.Count() && !existing; ++i)
        if (ChildObjects[i] && name == ChildObjects[i]->Name.c_str()) existing = ChildObjects[i];
    // 3. Negative sub-objects cut every layer here and below.
    if (RespectNegativeVolumes) {
        DynArray<VoxTreeBranch*> layers;
        Subtree(this, layers);
        bool ran = false;
        for (int i = 0; i < mesh.objects.count; ++i) {
            if (!IsNegativeName(mesh.objects[i].Name.c_str())) continue;
            for (int k = 0; k < layers.Count(); ++k) {
                VoxTreeBranch* b = layers[k];
                if (!b || !b->volume || b->Instance) continue;
                // Matrices apply left to right: model to world by the placement, then world into
                // this layer's voxels.
                b->volume->MergeTransformedMesh(mesh, placement * b->volume->worldToVolume, 1, false, false, false, 0,
                                                i);
                ran = true;
            }
        }
        // One undo step covers all the cuts, and none is written if nothing was cut.
        if (ran) WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    }
    // 4. A repeat: an instance of the layer made before.
    if (existing) {
        double t0 = 0, d0 = 0;
        if (!ReadImportScales(existing->ExData.c_str(), t0, d0)) {
            hooks::Log("Model import: layer \"%s\" exists without its import scales; nothing imported", name.c_str());
            return false;
        }
        VoxTreeBranch* inst = existing->Duplicate(true, nullptr, true, false, cMat4::Identity, false, false, false);
        if (!inst) {
            hooks::Log("Model import: no instance of \"%s\" could be made", name.c_str());
            return false;
        }
        DynArray<VoxTreeBranch*> placed;
        CollectBranches(inst, placed);
        for (int i = 0; i < placed.Count(); ++i) {
            VoxTreeBranch* b = placed[i];
            if (!b || (b != inst && !b->volume)) continue;
            // Read the scale before PlaceBranch overwrites it. A layer voxelised with t = 0.5 and
            // d = 2 holds 4 voxels per model unit and has scale 0.5. Repeated at placement scale
            // 3, the factor is 0.5 / 2 = 0.25, the voxel size 0.75, and 4 voxels span 3 units as
            // wanted.
            const float s = MatrixScale(b->transform);
            PlaceBranch(b, cMat4::UniformScaling(float(s / d0)) * placement);
        }
        MakeParentCurrent(this, before);
        return true;
    }
    // 5. A new layer.
    const float density = ExtraIntanceDensity > 0 ? ExtraIntanceDensity : 1.0f;
    // World size of one voxel in the new layer: a branch scale of 1 with density 2 gives 0.5.
    const float t = MatrixScale(transform) / density;
    const float d = MatrixScale(placement);
    // Written as !(x > 0) so that NaN is refused too; both ratios are used as scales below.
    if (!(d > 0) || !(t > 0) || !std::isfinite(d / t) || !std::isfinite(t / d)) {
        hooks::Log("Model import: a placement scale of %g (voxel size %g) cannot be imported", double(d), double(t));
        return false;
    }
    VoxTreeBranch* child = AddChildVolume(cMat4::Identity, name.c_str());
    if (!child || !child->volume) return false;
    // Voxelised in the model's own axes with only the scale d / t; rotation and position stay in
    // the transform, so repeats can place the same voxels differently.
    child->volume->MergeTransformedMesh(mesh, cMat4::UniformScaling(d / t), 0, false, false, false, 1, -1);
    // t / d cancels the d / t of the voxelising, so model points end up exactly where the
    // placement puts them.
    const cMat4 m = cMat4::UniformScaling(t / d) * placement;
    PlaceBranch(child, m);
    for (int i = 0; i < child->ChildObjects.Count(); ++i)
        if (VoxTreeBranch* c = child->ChildObjects[i]; c && c->volume) PlaceBranch(c, c->volume->volumeToWorld * m);
    char text[96];
    // Two of the largest floats take 46 characters each, 94 bytes with the space and the
    // terminator, so the buffer holds any pair.
    std::snprintf(text, sizeof text, "%f %f", double(t), double(d));
    child->ExData.Set(text);
    MakeParentCurrent(this, before);
    return true;
}

// The plain import runs first, so the mirrored ones normally find its layer by name and become
// instances of it. Negative sub-objects cut again at each mirrored placement.
void VoxTreeBranch::ImportModelWithMirrors(comms::PolyMesh& mesh, const cMat4& placement) {
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    ImportModel(mesh, placement);
    // The mirrors about the symmetry centre, one axis at a time, in world
    // space through the volume the centre belongs to.
    VolumeObject* space = volume ? volume : CurrentVolume;
    const cVec3 c = paint::SymmetryCentre;
    for (int axis = 0; axis < 3; ++axis) {
        // Bits 0, 1 and 2 stand for X, Y and Z. Flags of 5 give three imports: the plain one, the
        // X mirror and the Z mirror.
        if (!((paint::SymmetryFlags >> axis) & 1)) continue;
        cMat4 mirror = cMat4::ScalingAroundXYZ(c, axis == 0 ? -1.0f : 1.0f, axis == 1 ? -1.0f : 1.0f,
                                               axis == 2 ? -1.0f : 1.0f);
        // The centre is in the volume's space, so a world point is taken into the volume,
        // reflected there and brought back. Without a volume the reflection acts directly in world
        // space.
        if (space) mirror = space->worldToVolume * mirror * space->volumeToWorld;
        ImportModel(mesh, placement * mirror);
    }
    CommitVolumeBackups();
}

// Imports the current merge object below the current branch, or below the tree's root when no
// branch is current; without an object it does nothing.
void MergeAsNewInstance() {
    VoxTreeBranch* parent = CurrentVoxTreeBranch();
    comms::PolyMesh* object = CurrentMergeObject();
    if (!object) return;
    (parent ? parent : static_cast<VoxTreeBranch*>(&VoxLayerTree))
        ->ImportModelWithMirrors(*object, GetVoxelTool().CHandler.CP.placement[3]);
}

}  // namespace voxel
