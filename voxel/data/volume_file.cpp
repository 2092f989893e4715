/*
 * Writes a voxel layer, alone or with the layers below it, to a file of tagged chunks. Both the
 * menu command, which asks for a path, and the direct save of the current layer end in
 * SaveVolumeLayerFile. That function waits for background surface work, lists the volumes and
 * writes the chunks in a fixed order. While the volume records are written, the global layer tree
 * is cut down to the saved branch and then put back, so nothing else may use the tree in that
 * time.
 */
#include "voxel/data/volume_file.h"

#include <deque>
#include <functional>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "scene/model/paint_scene.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/commands/pen_interface.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_savers.h"

namespace voxel {

const LayerSaveMenuItem kLayerSaveMenuItems[2] = {
    {"SaveVoxQX", "SaveVoxQX_HINT", false},
    {"SaveVoxSubtreeQX", "SaveVoxSubtreeQX_HINT", true},
};

namespace {

void WriteFloat(BinStream& s, float v) { s.Write(&v, 4); }

// One chunk: tag, the payload's size from a counting pass, the payload.
void WriteChunk(BinStream& file, uint32_t tag, const std::function<void(BinStream&)>& payload) {
    // The payload runs twice, first into a counter and then into the file, so it must write the
    // same bytes both times and change nothing that it reads. Five floats, for example, give a
    // size of 20 and a chunk of 28 bytes with tag and size.
    BinStreamCounter counter;
    payload(counter);
    file.WriteDWORD(int(tag));
    file.WriteDWORD(counter.Size());
    payload(file);
}

// The branch's volume first; with the subtree then the volumes below it,
// breadth first, each once.
DynArray<VolumeObject*> SavedVolumes(VoxTreeBranch* branch, bool withSubtree) {
    DynArray<VolumeObject*> list;
    auto add = [&](VolumeObject* v) {
        // Layers can share a volume, which must be saved once only; layers without a volume add
        // nothing.
        if (v && list.IndexOf(v) < 0) list.Add(v);
    };
    add(branch->volume);
    if (!withSubtree) return list;
    std::deque<VoxTreeBranch*> queue;
    for (int i = 0; i < branch->ChildObjects.Count(); ++i) queue.push_back(branch->ChildObjects[i]);
    while (!queue.empty()) {
        VoxTreeBranch* b = queue.front();
        queue.pop_front();
        if (!b) continue;
        add(b->volume);
        for (int i = 0; i < b->ChildObjects.Count(); ++i) queue.push_back(b->ChildObjects[i]);
    }
    return list;
}

// The layer tree cut down to the saved branch for the file's trailer, put
// back as it was when the object goes (failures included).
class CutLayerTree {
public:
    CutLayerTree(VoxTreeBranch* branch, bool withSubtree) : branch_(branch), withSubtree_(withSubtree) {
        auto& rootChildren = VoxLayerTree.ChildObjects;
        for (int i = 0; i < rootChildren.Count(); ++i) rootSet_.push_back(rootChildren[i]);
        // Only the count is set to zero; the branches themselves are untouched and their pointers
        // are kept in rootSet_.
        rootChildren.NValues = 0;
        if (!withSubtree_) {
            for (int i = 0; i < branch->ChildObjects.Count(); ++i) children_.push_back(branch->ChildObjects[i]);
            branch->ChildObjects.NValues = 0;
        }
        savedParent_ = branch->parent;
        rootChildren.Add(branch);
        branch->parent = &rootChildren;
        // The saved branch becomes a direct child of the root, at level 1. A branch at level 4
        // gives a shift of 3, so it moves to 1 and its children, if kept, from 5 to 2.
        shift_ = branch->Level - 1;
        Shift(-shift_);
    }
    ~CutLayerTree() {
        // The levels go back before the children are attached again. Children cut off in the
        // constructor were not shifted there and must not be shifted here.
        Shift(shift_);
        if (!withSubtree_)
            for (VoxTreeBranch* c : children_) branch_->ChildObjects.Add(c);
        VoxLayerTree.ChildObjects.NValues = 0;
        for (VoxTreeBranch* b : rootSet_) VoxLayerTree.ChildObjects.Add(b);
        branch_->parent = savedParent_;
    }
    CutLayerTree(const CutLayerTree&) = delete;
    CutLayerTree& operator=(const CutLayerTree&) = delete;

private:
    void Shift(int by) {
        DynArray<VoxTreeBranch*> list;
        CollectBranches(branch_, list);
        for (VoxTreeBranch* b : list) b->Level += by;
    }

    VoxTreeBranch* branch_;
    bool withSubtree_;
    BaseClass* savedParent_ = nullptr;
    int shift_ = 0;
    std::vector<VoxTreeBranch*> rootSet_, children_;
};

}  // namespace

bool SaveVolumeLayerFile(VoxTreeBranch* branch, bool withSubtree, const char* path) {
    // The root itself is refused, because the cut would make it its own child.
    if (!branch || !path || !*path || branch == &VoxLayerTree) return false;
    WaitForSurfaceJob();
    // Made before the stream, so that it is in place for all the writing, and asked only after
    // SaveAs.
    SaveErrorCheck check;
    FILE_WriteBinStream file(nullptr, false);
    if (!file.IsOpen()) return false;
    file.WriteDWORD(int(MakeFourCC("MESH")));
    file.WriteDWORD(1);
    const scene::PaintScene* scene = scene::CurrentPaintScene;
    WriteChunk(file, MakeFourCC("MSSK"), [&](BinStream& s) {
        // Without a scene the chunk is still written in full, with scales of 1 and no shift.
        WriteFloat(s, scene ? scene->DisplayScale : 1.0f);
        WriteFloat(s, scene ? scene->ModelShift.x : 0.0f);
        WriteFloat(s, scene ? scene->ModelShift.y : 0.0f);
        WriteFloat(s, scene ? scene->ModelShift.z : 0.0f);
        WriteFloat(s, scene ? scene->CellSize : 1.0f);
    });
    const DynArray<VolumeObject*> volumes = SavedVolumes(branch, withSubtree);
    // Pending surface edits of the branch's own volume are put into its samples before the cache
    // list and the records are made. A volume in surface mode is left alone.
    if (VolumeObject* own = branch->volume; own && own->surfaceEditPending && !own->surfaceMode) {
        own->RebuildSamplesFromSurface();
        own->surfaceEditPending = 0;
    }
    // One list of cache files for both passes of the chunk.
    const std::vector<CacheFileEntry> cached = ListVolumeCacheFiles(&volumes);
    WriteChunk(file, MakeFourCC("VCSH"), [&](BinStream& s) { WriteVolumeCacheFiles(s, cached); });
    {
        // The braces limit the cut to this chunk, and both passes of WriteChunk run inside it, so
        // they see the same tree.
        CutLayerTree cut(branch, withSubtree);
        WriteChunk(file, MakeFourCC("VOL3"),
                   [&](BinStream& s) { WriteVolumeRecords(branch->volume, s, &volumes, false, false); });
    }
    WriteChunk(file, MakeFourCC("MVSV"), [&](BinStream& s) { WriteMeshInVCellPayload(s, volumes); });
    WriteChunk(file, MakeFourCC("CVSV"), [&](BinStream& s) { WriteColorInVCellPayload(s, volumes); });
    WriteChunk(file, MakeFourCC("OLCO"), [&](BinStream& s) { WriteOldColorPayload(s, volumes); });
    file.SaveAs(path);
    if (check.Succeeded()) return true;
    comms::LogMessage("Layer file not saved: %s\n", path);
    return false;
}

void SaveLayerCommand(VoxTreeBranch* branch, bool withSubtree) {
    // The buffer is static, so the folder last used is still there at the next call; a remembered
    // folder is read over it.
    static char folder[ui::kFolderBufferSize] = "UserData\\";
    ui::ExpandUserDataPath(folder);
    ui::GetRememberedFolder(ui::kSaveMeshFolderKey, folder);
    ui::SaveFileDialog dialog;
    dialog.SetFilter("*.qx", "*.qx");
    dialog.SetDefaultExtension("qx");
    // Cancelling leaves the remembered folder as it was.
    if (!ui::RunFileDialogRemembered(dialog, folder)) return;
    ui::SetRememberedFolder(ui::kSaveMeshFolderKey, folder);
    SaveVolumeLayerFile(branch, withSubtree, dialog.GetFileName());
}

bool SaveCurrentLayerFile(const char* path) {
    // Saves the layer without its children, and returns false when there is no current layer.
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    return b && SaveVolumeLayerFile(b, false, path);
}

}  // namespace voxel
