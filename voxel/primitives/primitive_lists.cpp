// The three lists of shapes the voxel tool offers: the primitives list (the
// built-in shapes, then the free-form presets), the transform gizmo's pose
// list and its merge list, built from the preset folders
// "ToolsPresets/<kind>/Volume/" and "ToolsPresets/<kind>/Surface/".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "voxel/primitives/geometric_prims.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

bool PrimitiveListsBuilt = false;
int PrimitiveListBuilds = 0;

const char* const kPresetKinds[3] = {"FreeFormPrimitives", "PosePrimitives", "MergePrimitives"};
const char* const kBuiltInShapes[kBuiltInShapeCount] = {"SpherePrim",   "CubPrim",     "EllipsePrim",
                                                        "CylinderPrim", "ConePrim",    "CapsulePrim",
                                                        "TubePrim",     "NGonPrim",    "GearPrim"};

namespace {

// The last component of a folder path; a trailing "/" is dropped.
std::string FolderName(const char* path) {
    std::string p = path ? path : "";
    size_t end = p.size();
    while (end > 0 && (p[end - 1] == '/' || p[end - 1] == '\\')) --end;
    const size_t cut = p.find_last_of("/\\", end ? end - 1 : 0);
    return cut == std::string::npos || end == 0 ? p.substr(0, end) : p.substr(cut + 1, end - cut - 1);
}

// The sub-folders of a folder in name order (the file system gives none).
void SortedFolders(const char* path, comms::cList<comms::cStr>& out) {
    comms::cIO::ListFolders(path, out);
    std::sort(out.items, out.items + out.count,
              [](const comms::cStr& a, const comms::cStr& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
}

FreeFormPrim* NewPreset(ClassArray<BasePrim>& list, const std::string& name, const std::string& sub,
                        const std::string& folder) {
    auto* p = new FreeFormPrim();
    p->ffName.Set(name.c_str());
    p->ffSubName.Set(sub.c_str());
    p->CP.SurfacePath.Set((folder + "/Surface.obj").c_str());
    p->CP.IsSurf = folder.find("/Surface/") != std::string::npos ? 1 : 0;
    p->SetParentRecursive(&list);
    p->CurIndex = list.Add(p);
    return p;
}

}  // namespace

void FillPrimitiveList(ClassArray<BasePrim>& list, int kind) {
    if (kind < 0 || kind > 2) return;
    if (kind == 0) {
        // The built-in shapes are made by class name: their classes are
        // registered here, with the box's closing variant.
        GetTypeHandler<SpherePrim>();
        GetTypeHandler<CubPrim>();
        GetTypeHandler<EllipsePrim>();
        GetTypeHandler<CylinderPrim>();
        GetTypeHandler<ConePrim>();
        GetTypeHandler<CapsulePrim>();
        GetTypeHandler<TubePrim>();
        GetTypeHandler<NGonPrim>();
        GetTypeHandler<GearPrim>();
        GetTypeHandler<CubPrimClose>();
        GetTypeHandler<CustomFFP>();
        const int first = list.Count();
        for (const char* name : kBuiltInShapes) {
            BaseClass* prototype = ClassRegistry::FindPrototype(name);
            auto* shape = prototype ? dynamic_cast<BasePrim*>(prototype->CreateInstance()) : nullptr;
            if (!shape) {
                comms::LogMessage("The built-in shape %s is not available\n", name);
                continue;
            }
            shape->SetParentRecursive(&list);
            list.Add(shape);
        }
        for (int i = first; i < list.Count(); ++i) {
            BasePrim* p = list[i];
            p->GeneralIndex = p->BaseIndex = p->CurIndex = i;
            p->SubIndex = 0;
        }
    }
    const int builtIns = list.Count();
    GetTypeHandler<FreeFormPrim>();
    comms::cList<comms::cStr> presets, roots;
    for (const char* root : {"Volume", "Surface"}) {
        char path[256];
        std::snprintf(path, sizeof path, "ToolsPresets/%s/%s/", kPresetKinds[kind], root);
        SortedFolders(path, roots);
        presets.AddArray(roots.items, roots.count);
    }
    for (int k = 0; k < presets.count; ++k) {
        const std::string folder = presets.items[k].c_str();
        const std::string name = FolderName(folder.c_str());
        comms::cList<comms::cStr> variants;
        SortedFolders(folder.c_str(), variants);
        if (variants.count > 0) {
            const int group = list.Count();
            for (int l = 0; l < variants.count; ++l) {
                const std::string variant = variants.items[l].c_str();
                FreeFormPrim* p = NewPreset(list, name, FolderName(variant.c_str()), variant);
                p->BaseIndex = group;
                p->SubPrim = p->SubIndex = l;
                p->GeneralIndex = k + builtIns;
            }
        } else {
            FreeFormPrim* p = NewPreset(list, name, "", folder);
            p->BaseIndex = k;
            p->SubIndex = 0;
            p->GeneralIndex = k + builtIns;
        }
    }
}

void StrightHandlers::BuildPrimitiveLists() {
    PrimitiveList.ResetMembers(&PrimitiveList);
    FreeFormList.ResetMembers(&FreeFormList);
    MergeList.ResetMembers(&MergeList);
    // The holders own their shapes: emptying them frees the shapes, which
    // nothing else holds, rather than leaving them unreachable.
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    FreeForm.ResetMembers(&FreeForm);
    FillPrimitiveList(PrimitiveList, 0);
    FillPrimitiveList(FreeFormList, 1);
    FillPrimitiveList(MergeList, 2);
    PrimitiveListsBuilt = true;
    ++PrimitiveListBuilds;
}

void RebuildPrimitiveLists() { GetVoxelTool().SHandler.BuildPrimitiveLists(); }

void VoxelSculptTool::RefreshPrimitives() {
    RebuildPrimitiveLists();
    if (CurrentPrimitiveIndex >= PrimitiveList.Count()) CurrentPrimitiveIndex = 0;
    MarkToolParamWidgets();
}

}  // namespace voxel
