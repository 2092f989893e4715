// The three lists of shapes the voxel tool offers: the primitives list (the
// built-in shapes, then the free-form presets), the transform gizmo's pose
// list and its merge list, built from the preset folders
// "ToolsPresets/<kind>/Volume/" and "ToolsPresets/<kind>/Surface/".
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "ClassEngine/diskfile.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "platform/win32/diskfile.h"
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

// What tells that a folder's list of entries changed: adding, removing or
// renaming an entry gives the folder a new change time. A folder missing
// under its exact name is stamped by its nearest existing ancestor: making
// it, or any folder on the way to it, changes that ancestor.
struct FolderStamp {
    int depth = -1;  // 0: the folder itself; n: its n-th ancestor; -1: none found
    diskfile::PathStamp stamp;
    bool operator==(const FolderStamp&) const = default;
};

// Only the system's status calls, which cost far less than a listing or
// the search for a name of another case.
FolderStamp StampOf(const std::string& full) {
    FolderStamp f;
    std::string p = diskfile::SystemPath(full.c_str());
    for (int depth = 0; !p.empty(); ++depth) {
        f.stamp = diskfile::StampOfSystemPath(p);
        if (f.stamp.found) {  // a link: what it leads to is listed
            f.depth = depth;
            return f;
        }
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        const size_t cut = p.find_last_of('/');
        if (cut != std::string::npos) p = p.substr(0, cut == 0 ? 1 : cut);
        else p = p == "." ? std::string() : std::string(".");
    }
    return f;
}

// Whether the listing of a folder is told by its stamp: a missing folder
// that the listing would still find under a name of another case is not.
bool StampTellsListing(const std::string& full, const FolderStamp& f) {
    if (full.empty() || f.depth == 0) return true;
    struct stat info {};
    return ::lstat(win32::DiskPath(full.c_str()).c_str(), &info) != 0;
}

// One preset folder as last listed: its two copies (the program folder's and
// the write folder's) with their stamps, and the sorted names.
struct FolderListing {
    std::string full, mapped;
    FolderStamp fullStamp, mappedStamp;
    std::vector<std::string> names;
};

// The preset folders are listed at every reset of the voxel tool (each
// scene load and clear); a listing is kept and used again while both copies
// keep their stamps. A stamp changed within the last two seconds is not
// trusted, and the folder is listed again every time: the system's change
// times are coarser than the clock, so a second change in the same tick
// would keep the stamp.
std::map<std::string, FolderListing>& FolderListings() {
    static std::map<std::string, FolderListing> listings;
    return listings;
}

bool StampSettled(const FolderStamp& f, const timespec& now) { return f.stamp.seconds + 2 < int64_t(now.tv_sec); }

// The sub-folders of a folder in name order (the file system gives none).
void SortedFolders(const char* path, comms::cList<comms::cStr>& out) {
    FolderListing current;
    current.full = comms::cIO::FullPath(path).text;
    comms::cStr mapped(path);
    if (comms::cIO::MapToWriteFolder(mapped)) current.mapped = comms::cIO::FullPath(mapped.text).text;
    current.fullStamp = StampOf(current.full);
    if (!current.mapped.empty()) current.mappedStamp = StampOf(current.mapped);
    auto& listings = FolderListings();
    const auto known = listings.find(path);
    if (known != listings.end()) {
        const FolderListing& k = known->second;
        if (k.full == current.full && k.mapped == current.mapped && k.fullStamp == current.fullStamp &&
            k.mappedStamp == current.mappedStamp) {
            out.Reset();
            for (const std::string& name : k.names) out.Add(comms::cStr(name.c_str()));
            return;
        }
        listings.erase(known);
    }
    comms::cIO::ListFolders(path, out);
    std::sort(out.items, out.items + out.count,
              [](const comms::cStr& a, const comms::cStr& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (!StampSettled(current.fullStamp, now) || !StampSettled(current.mappedStamp, now)) return;
    if (!StampTellsListing(current.full, current.fullStamp) ||
        !StampTellsListing(current.mapped, current.mappedStamp))
        return;
    for (int i = 0; i < out.count; ++i) current.names.emplace_back(out.items[i].c_str());
    listings.emplace(path, std::move(current));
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

void ForgetPresetFolderListings() { FolderListings().clear(); }

void VoxelSculptTool::RefreshPrimitives() {
    // Asked for by the person (or after a preset was saved): every preset
    // folder is read again, whatever its stamps say.
    ForgetPresetFolderListings();
    RebuildPrimitiveLists();
    if (CurrentPrimitiveIndex >= PrimitiveList.Count()) CurrentPrimitiveIndex = 0;
    MarkToolParamWidgets();
}

}  // namespace voxel
