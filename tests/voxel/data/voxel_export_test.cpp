// The binary STL of the cell triangles and the model-library file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ClassEngine/binstream.h"
#include "comms/io/meshio.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_export.h"
#include "voxel/tool/cell_mesh.h"

namespace voxel {
namespace {

class VoxelExport : public testing::VoxelScene {};

TEST_F(VoxelExport, StlHeaderCountAndSwappedCorners) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    MemoryBinStream empty;
    WriteVoxelStl(v, true, empty, comms::cMat4::Identity);
    EXPECT_EQ(empty.Size(), 84);
    EXPECT_EQ(std::memcmp(empty.Data(), "BINARY STL WITH VOXEL DATA EXPORTD FROM QUILLOM....", 51), 0);
    EXPECT_EQ(empty.Data()[78], '\n');
    EXPECT_EQ(empty.Data()[79], 0);

    // One whole triangle and one leftover index.
    VoxelCell* cell = v->GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    for (int i = 0; i < 3; ++i) {
        CellVertex c{{1.0f + i * 0, 2.0f, 3.0f}, {0, 0, -1}, kNoLatticeEdge, 0};
        c.position[0] += float(i);
        cell->mesh->vertices.Add(c);
    }
    for (uint16_t i : {0, 1, 2, 0}) cell->mesh->indices.Add(i);
    const bool swap = comms::cMeshIO::m_SwapYZ;
    comms::cMeshIO::m_SwapYZ = true;
    MemoryBinStream one;
    WriteVoxelStl(v, true, one, comms::cMat4::Identity);
    comms::cMeshIO::m_SwapYZ = swap;
    ASSERT_EQ(one.Size(), 84 + 50);
    uint32_t n;
    std::memcpy(&n, one.Data() + 80, 4);
    EXPECT_EQ(n, 1u);
    float first[3];
    std::memcpy(first, one.Data() + 84 + 12, 12);
    EXPECT_FLOAT_EQ(first[0], 3);
    EXPECT_FLOAT_EQ(first[1], 1);
    EXPECT_FLOAT_EQ(first[2], 2);
    uint16_t attribute;
    std::memcpy(&attribute, one.Data() + 84 + 48, 2);
    EXPECT_EQ(attribute, 2);
}

TEST_F(VoxelExport, LibraryNamesCountOnAndLoseFolderParts) {
    const std::string folder = std::string(::testing::TempDir()) + "voxlib_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Head.obj") << "x";
    std::ofstream(folder + "Head_01.obj") << "x";
    EXPECT_EQ(FreeLibraryFileName(folder, "Head"), folder + "Head_02.obj");
    EXPECT_EQ(FreeLibraryFileName(folder, "New"), folder + "New.obj");
    EXPECT_EQ(CleanLayerFileName("../a/b\\c"), "abc");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace voxel
