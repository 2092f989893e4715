// The voxel tool's scene chunks: the volume record and the cache files.
#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/data/volume_records.h"

namespace voxel {
namespace {

// Round-trips the voxel tool's scene chunks through memory streams, index 0 for the volume record
// and index 1 for the caches. Write and Read both work on the one shared tool, so each sets the
// chunk index just before its call. The test checks the empty forms first, then saves a named
// volume with its layer branch, resets the scene and compares what comes back.
class ToolChunks : public testing::VoxelScene {
protected:
    static void Write(int index, BinStream& s) {
        VoxelSculptTool& tool = GetVoxelTool();
        tool.chunkIndex = index;
        tool.WriteSceneChunk(&s);
    }
    static void Read(int index, MemoryBinStream& s, int end) {
        VoxelSculptTool& tool = GetVoxelTool();
        tool.chunkIndex = index;
        // The reader takes its limit from chunkEnd, which is put back to -1 afterwards so that the
        // shared tool carries no limit into later calls.
        tool.chunkEnd = end;
        s.SetReadPos(0);
        tool.ReadSceneChunk(&s);
        tool.chunkEnd = -1;
    }
    testing_support::TempUserDataFolder data;
};

TEST_F(ToolChunks, EmptyScenesAndAVolumeRoundTrip) {
    MemoryBinStream empty;
    Write(0, empty);
    ASSERT_EQ(empty.Size(), 4);
    EXPECT_EQ(empty.ReadDWORD(), 0xFFFFFFFFu);
    MemoryBinStream caches;
    Write(1, caches);
    ASSERT_EQ(caches.Size(), 4);
    EXPECT_EQ(caches.ReadDWORD(), 0u);
    Read(0, empty, empty.Size());
    EXPECT_EQ(VolumeList.Count(), 0);

    VolumeObject* v = NewVolume();
    v->name.Set("Clay");
    v->GetCell(3, 0, -2, true)->uniform = 0x9000;
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    b->Name.Set("Clay");
    // The branch is tied to its volume by id, and after loading its pointer must lead to the newly
    // read volume.
    b->VobID = v->volumeId;
    CurrentVolume = v;
    MemoryBinStream chunk;
    Write(0, chunk);
    // The counting pass of a save and the write that follows it agree.
    BinStreamCounter counter;
    Write(0, counter);
    EXPECT_EQ(counter.Size(), chunk.Size());

    Reset();
    // Bytes after the chunk's end are not read.
    chunk.WriteDWORD(0x12345678);
    // The extra DWORD made the stream four bytes longer, so Size() - 4 is the true end of the
    // chunk.
    Read(0, chunk, chunk.Size() - 4);
    EXPECT_LE(chunk.ReadPos(), chunk.Size() - 4);
    ASSERT_EQ(VolumeList.Count(), 1);
    EXPECT_STREQ(VolumeList[0]->name.c_str(), "Clay");
    ASSERT_NE(VolumeList[0]->FindCell(3, 0, -2), nullptr);
    EXPECT_EQ(VolumeList[0]->FindCell(3, 0, -2)->uniform, 0x9000);
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(VoxLayerTree.ChildObjects[0]->volume, VolumeList[0]);
}

}  // namespace
}  // namespace voxel
