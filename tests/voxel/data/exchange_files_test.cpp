// The voxel room's small exchange files: the curves' meshes as one mesh,
// profile models brought to unit height and model files loaded as the
// merge object.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "scene/model/paint_scene.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/brush/cloth.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/data/volume_ops.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/tool/merge_files.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/tool_services.h"

namespace voxel {
namespace {

// A mesh of `quads` quads over positions 4 x quads, texture coordinates and
// one normal, every corner naming its own texture coordinate.
comms::PolyMesh* QuadStrip(int quads, float x) {
    auto* m = new comms::PolyMesh();
    for (int q = 0; q < quads; ++q) {
        for (int k = 0; k < 4; ++k) {
            m->positions.Add(comms::cVec3(x + float(q), float(k), 0));
            m->uvs.Add(comms::cVec2(float(k), 0));
        }
        m->AddHeader(4, 7, 3);  // material and object words of the curve's own mesh
        for (int k = 0; k < 4; ++k) m->AddCorner(4 * q + k, 4 * q + k, 0);
    }
    m->normals.Add(comms::cVec3(0, 0, 1));
    return m;
}

TEST(SplineMeshes, CurveMeshesJoinAsOneSplineMesh) {
    CurveSet set;
    for (int i = 0; i < 4; ++i) {
        const float p[3] = {float(i), 0, 0}, r[3] = {1, 1, 1};
        set.AddPoint(p, r);
    }
    for (int c = 0; c < 3; ++c) {
        set.NewCurve();
        set.AppendKnot(c, c, nullptr);
        set.AppendKnot(c, c + 1, nullptr);
    }
    set.curves[0]->mesh = QuadStrip(1, 0);
    // The second curve has no mesh and is left out.
    set.curves[2]->mesh = QuadStrip(2, 10);

    comms::PolyMesh out;
    EXPECT_EQ(BuildCurveExportMesh(set, out), 2);
    ASSERT_EQ(out.objects.count, 1);
    EXPECT_STREQ(out.objects[0].Name.c_str(), "Spline");
    ASSERT_EQ(out.materials.count, 1);
    EXPECT_STREQ(out.materials[0].Name.c_str(), "Spline");
    ASSERT_EQ(out.positions.count, 12);
    EXPECT_FLOAT_EQ(out.positions[4].x, 10);
    ASSERT_EQ(out.polygons.count, 15);
    // Headers lose their material and object words; the third curve's
    // corners move past the first curve's four positions.
    const comms::RawPolyRecord& h = out.polygons[5];
    EXPECT_EQ(h.a, 4);
    EXPECT_EQ(h.b, 0);
    EXPECT_EQ(h.c, 0);
    EXPECT_EQ(out.polygons[11].Position(), 4 + 4);  // its second quad, first corner
    EXPECT_EQ(out.polygons[11].Uv(), 4 + 4);
    EXPECT_EQ(out.polygons[11].Normal(), 1);
    EXPECT_EQ(out.normals.count, 2);
    // What goes to the file reads back whole.
    const std::string folder = testing_support::MakeTempDir("quil_spline_");
    const std::string path = folder + "/spline.obj";
    comms::cMeshIO::Init();
    ASSERT_TRUE(comms::cMeshIO::SaveMesh(&out, path.c_str()));
    comms::PolyMesh* back = comms::cMeshIO::LoadMesh(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->positions.count, 12);
    delete back;
    testing_support::RemoveTree(folder);
}

TEST(SplineProfiles, ProfilesGoToUnitHeightAndFlatOnesStayAsTheyAre) {
    comms::PolyMesh m;
    m.positions.Add(comms::cVec3(0, 10, 2));
    m.positions.Add(comms::cVec3(4, 30, -2));
    ASSERT_TRUE(NormaliseProfileHeight(m));
    EXPECT_FLOAT_EQ(m.positions[0].y, 0);
    EXPECT_FLOAT_EQ(m.positions[1].y, 1);
    EXPECT_FLOAT_EQ(m.positions[0].x, 0);
    EXPECT_FLOAT_EQ(m.positions[1].x, 0.2f);
    EXPECT_FLOAT_EQ(m.positions[1].z, -0.1f);

    comms::PolyMesh flat;
    flat.positions.Add(comms::cVec3(1, 5, 1));
    flat.positions.Add(comms::cVec3(3, 5, 1));
    EXPECT_FALSE(NormaliseProfileHeight(flat));
    EXPECT_FLOAT_EQ(flat.positions[1].x, 3);
    EXPECT_FLOAT_EQ(flat.positions[1].y, 5);
}

class MergeLoad : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        comms::cMeshIO::Init();
        folder = testing_support::MakeTempDir("quil_mergeload_");
        path = folder + "/tri.obj";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("v 1 2 3\nv 4 2 3\nv 1 6 3\nf 1 2 3\n", f);
        std::fclose(f);
        savedScale = scene::AppScene.DisplayScale;
        savedShift = scene::AppScene.ModelShift;
        GetVoxelTool().CHandler.matrix = comms::cMat4::Identity;
    }
    void TearDown() override {
        FreePlacementMesh();
        scene::AppScene.DisplayScale = savedScale;
        scene::AppScene.ModelShift = savedShift;
        Placement.state = 0;
        testing_support::RemoveTree(folder);
        VoxelScene::TearDown();
    }
    std::string folder, path;
    float savedScale = 1;
    comms::cVec3 savedShift{0, 0, 0};
};

TEST_F(MergeLoad, ModelsBecomeTheMergeObjectInTheScenesUnits) {
    struct Case {
        const char* what;
        bool toSceneUnits;
        float scale;
        float firstX;  // of the loaded position (1, 2, 3)
        int state;
    } cases[] = {
        {"as it is", false, 2.0f, 1.0f, 0},
        {"scene of scale 1", true, 1.0f, 1.0f, 0},
        {"scene of scale 2, shift 0.5", true, 2.0f, (1.0f - 0.5f) * 2.0f, 2},
    };
    for (const Case& c : cases) {
        Placement.state = 0;
        scene::AppScene.DisplayScale = c.scale;
        scene::AppScene.ModelShift = comms::cVec3(0.5f, 0, 0);
        ASSERT_TRUE(LoadMeshForMerge(GetVoxelTool(), path.c_str(), c.toSceneUnits)) << c.what;
        ASSERT_TRUE(MergeObjectLoaded());
        ASSERT_EQ(CurrentMergeObject()->positions.count, 3);
        EXPECT_FLOAT_EQ(CurrentMergeObject()->positions[0].x, c.firstX) << c.what;
        EXPECT_EQ(Placement.state, c.state) << c.what;
    }
    // A placement that already shows the scene's scale and shift is left
    // as it is.
    comms::cMat4& P = GetVoxelTool().CHandler.matrix;
    P = comms::cMat4::UniformScaling(2.0f);
    P.At(3, 0) = -1.0f;  // the origin goes to -shift x scale
    ASSERT_TRUE(MergeMeshFile(path.c_str(), false));
    EXPECT_FLOAT_EQ(CurrentMergeObject()->positions[0].x, 1.0f);
    EXPECT_EQ(Placement.state, 2);
    // A file that does not load leaves no merge object.
    EXPECT_FALSE(LoadMergeObject((folder + "/missing.obj").c_str()));
    EXPECT_FALSE(MergeObjectLoaded());
    EXPECT_EQ(CurrentMergeObject(), nullptr);
}

}  // namespace
}  // namespace voxel
