// The binary STL of the cell triangles, the codec mesh of the surfaces
// through the simplifier, and the model-library file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ClassEngine/binstream.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "tests/support/modal_answers.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_export.h"
#include "voxel/tool/cell_mesh.h"
#include "voxel/tool/vox_tree.h"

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

TEST_F(VoxelExport, MergedSurfacesGoThroughTheSimplifier) {
    VoxTreeBranch* b = VoxLayerTree.AddChildVolume(comms::cMat4::Identity, "Ball");
    VolumeObject* v = b->volume;
    const testing::LatticeField ball = testing::Ball(0, 0, 0, 12);
    testing::FillCells(*v, -3, 2, -3, 2, -3, 2, [&](int32_t x, int32_t y, int32_t z) { return ball(x, y, z); });
    CommitVolumeBackups();
    std::vector<CellKey> keys;
    ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
    for (const CellKey& k : keys) v->PolygoniseCell(k.x, k.y, k.z);
    b->GizmoCenter = comms::cVec3(1, 2, 3);
    auto faces = [](const comms::PolyMesh& m) {
        int n = 0;
        comms::ForEachRawPolygon(m.polygons, [&](int, int) { ++n; });
        return n;
    };
    // Without the simplifier: one triangle per cell triangle.
    comms::PolyMesh plain;
    VoxMeshExportOptions o;
    o.currentOnly = true;
    o.mesh = &plain;
    ASSERT_TRUE(VolumesToMesh(v, o));
    const int all = faces(plain);
    ASSERT_GT(all, 1000);
    // Merged with a reduction of a half: about half the triangles go, the
    // object keeps the layer's name and pivot, one material "VoxMtl".
    comms::PolyMesh half;
    o.mesh = &half;
    o.merge = true;
    o.reduction = 0.5f;
    ASSERT_TRUE(VolumesToMesh(v, o));
    EXPECT_NEAR(double(faces(half)), all * 0.5, all * 0.05);
    ASSERT_EQ(half.objects.count, 1);
    EXPECT_STREQ(half.objects[0].Name.c_str(), "Ball");
    EXPECT_TRUE(half.objects[0].HasPivot);
    EXPECT_EQ(half.objects[0].Pivot.z, 3.0f);
    ASSERT_EQ(half.materials.count, 1);
    EXPECT_STREQ(half.materials[0].Name.c_str(), "VoxMtl");
    EXPECT_EQ(half.vertexColours.count, half.positions.count);
    // A reduction of 0 asks; cancelled, nothing is reduced.
    comms::PolyMesh asked;
    o.mesh = &asked;
    o.reduction = 0;
    testing_support::ModalAnswers answers({2});
    ASSERT_TRUE(VolumesToMesh(v, o));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |REDUCTION_PARAMS");
    EXPECT_NEAR(double(faces(asked)), double(all), all * 0.01);
    // Nothing to export gives false.
    VolumeObject* none = NewVolume();
    comms::PolyMesh empty;
    o.mesh = &empty;
    EXPECT_FALSE(VolumesToMesh(none, o));
    EXPECT_EQ(empty.positions.count, 0);
}

}  // namespace
}  // namespace voxel
