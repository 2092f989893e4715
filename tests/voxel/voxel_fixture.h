#pragma once
// A layer tree and volume list that each test builds from empty and that are
// emptied again afterwards, with the voxel tool's state at its defaults. Each
// test has a user data folder of its own, so that the undo steps of tests
// running side by side never meet.

#include <gtest/gtest.h>

#include "comms/core/half.h"
#include "tests/support/user_data_folder.h"
#include "voxel/settings/extension.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {

class VoxelScene : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    testing_support::TempUserDataFolder userData;

    static void Reset() {
        VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
        VoxLayerTree.volume = nullptr;
        VoxLayerTree.Visible = true;
        VolumeList.ResetMembers(&VolumeList);
        CurrentVolume = nullptr;
        BackedUpVolume = nullptr;
        CurrentVoxMode = 0;
        CurrentVoxExtension = nullptr;
        ProfileExportPreview = false;
        ProfileExportOffset.Set(0, 128, 0);
        CloneTargetVolumes.Free();
        NumAxialClones = 4;
        VoxelChangeCounter = 0;
        // A wait without a running job leaves the cancel byte set.
        SurfaceJob.cancel = 0;
        comms::RandomSeed(0);
    }

    // A new volume standing in VolumeList.
    static VolumeObject* NewVolume() {
        auto* v = new VolumeObject();
        VolumeList.Add(v);
        return v;
    }

    // A child branch one level below its parent.
    static VoxTreeBranch* AddBranch(VoxTreeBranch* parent, VolumeObject* volume, bool instance = false,
                                    bool visible = true) {
        auto* b = new VoxTreeBranch();
        b->volume = volume;
        b->Instance = instance;
        b->Visible = visible;
        b->Level = parent->Level + 1;
        parent->ChildObjects.Add(b);
        return b;
    }

    // The entries of a volume's cell-link table.
    static int CellLinkCount(VolumeObject& volume) {
        int n = 0;
        decltype(volume.cellLinks)::Iterator it;
        volume.cellLinks.Begin(it);
        while (volume.cellLinks.NextIndex(it) >= 0) ++n;
        return n;
    }

    static bool Listed(const VolumeObject* v) {
        for (int i = 0; i < VolumeList.Count(); ++i)
            if (VolumeList[i] == v) return true;
        return false;
    }
};

}  // namespace voxel::testing
