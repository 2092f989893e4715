// Model import into the layer tree: names, the import scales, instances of
// a repeat and the density of new layers.
#include <gtest/gtest.h>

#include <cmath>

#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "tests/voxel/voxel_fixture.h"
#include "tests/voxel/tool_state_reset.h"
#include "voxel/data/volume_ops.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// A cube of side 10 centred on the origin. The bits of i pick the corner, 1 for x, 2 for y and 4
// for z, so corner 0 is (-5, -5, -5) and corner 5 is (5, -5, 5). The faces index from 0 with no
// base offset, so the mesh must come in empty.
void Box(comms::PolyMesh& m, const char* name) {
    m.name = name;
    for (int i = 0; i < 8; ++i) m.positions.Add(cVec3(i & 1 ? 5.0f : -5.0f, i & 2 ? 5.0f : -5.0f, i & 4 ? 5.0f : -5.0f));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        m.AddHeader(4, 0, 0);
        for (int k : f) m.AddCorner(k);
    }
}

bool Finite(const cMat4& m) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i])) return false;
    return true;
}

// The settings and symmetry flags are globals, so they are reset on both sides of a test: one
// test's density or mirror axes must not reach the next.
class ModelImport : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        ResetToolSettings();
        paint::SymmetryFlags = 0;
    }
    void TearDown() override {
        ResetToolSettings();
        paint::SymmetryFlags = 0;
        VoxelScene::TearDown();
    }
};

TEST(ModelImportNames, LayerNamesAndImportScales) {
    // Both kinds of slash end a folder, and only the last dot starts the extension, so
    // "Head.final" keeps its inner dot.
    EXPECT_EQ(ImportedLayerName("C:\\models/sub\\Head.final.obj"), "Head.final");
    EXPECT_EQ(ImportedLayerName("/home/a/Torso.stl"), "Torso");
    EXPECT_EQ(ImportedLayerName("Arm"), "Arm");
    EXPECT_EQ(ImportedLayerName(""), "Model");
    EXPECT_EQ(ImportedLayerName("/models/.obj"), "Model");
    EXPECT_EQ(ImportedLayerName(nullptr), "Model");
    struct Case {
        const char* text;
        bool ok;
        // Compared only where ok is true. The cases take a comma as the decimal mark and ignore a
        // separate trailing word, but refuse text glued to a number, as in "2x", and scales that
        // are zero, negative or not finite.
        double second;
    } cases[] = {{"1.000000 2.000000", true, 2}, {"0,5 2,5", true, 2.5}, {"  3 4  extra", true, 4},
                 {"0 0", false, 0},  {"1 -2", false, 0},   {"1 inf", false, 0},
                 {"1 nan", false, 0}, {"abc 1", false, 0},  {"1", false, 0},  {"", false, 0}, {"1 2x", false, 0}};
    for (const Case& c : cases) {
        double a = 0, b = 0;
        EXPECT_EQ(ReadImportScales(c.text, a, b), c.ok) << c.text;
        if (c.ok) EXPECT_DOUBLE_EQ(b, c.second) << c.text;
    }
}

TEST_F(ModelImport, ARepeatBecomesASharedInstanceSizedByTheFirstScale) {
    VoxTreeBranch* parent = VoxLayerTree.AddChildVolume(cMat4::Identity, "Scene");
    comms::PolyMesh mesh;
    Box(mesh, "C:/models/Head.obj");
    ExtraIntanceDensity = 0;  // the parent's voxel size
    ASSERT_TRUE(parent->ImportModel(mesh, cMat4::UniformScaling(2) * cMat4::TranslationXYZ(10, 0, 0)));
    ASSERT_EQ(parent->ChildObjects.Count(), 1);
    VoxTreeBranch* head = parent->ChildObjects[0];
    EXPECT_STREQ(head->Name.c_str(), "Head");
    double t = 0, d = 0;
    // ExData keeps two scales: first the layer transform's own, here 1, then the one the mesh was
    // voxelised at, here 2. A later repeat is sized from them.
    ASSERT_TRUE(ReadImportScales(head->ExData.c_str(), t, d));
    EXPECT_DOUBLE_EQ(t, 1.0);
    EXPECT_DOUBLE_EQ(d, 2.0);
    EXPECT_NEAR(MatrixScale(head->transform), 1.0f, 1e-5f);
    // Voxelised at twice its size: the box reaches 10 voxels from its centre.
    EXPECT_GE(head->volume->SampleTrilinear(8, 0, 0, false), 32768.0f);
    // Also shows that the shift by 10 stays out of the voxels: baked in, the box would span 0 to
    // 20 and hold this point.
    EXPECT_LT(head->volume->SampleTrilinear(12, 0, 0, false), 32768.0f);
    EXPECT_EQ(CurrentVolume, parent->volume);

    const int cells = head->volume->cells.NodesInUse();
    ASSERT_TRUE(parent->ImportModel(mesh, cMat4::UniformScaling(4)));
    ASSERT_EQ(parent->ChildObjects.Count(), 2);
    VoxTreeBranch* inst = parent->ChildObjects[1];
    EXPECT_NE(std::string(inst->Name.c_str()).find("Head_inst"), std::string::npos) << inst->Name.c_str();
    EXPECT_TRUE(inst->Instance);
    // Both layers point at one volume, so a change to its voxels shows in both.
    EXPECT_EQ(inst->volume, head->volume);
    EXPECT_EQ(head->volume->cells.NodesInUse(), cells);  // not voxelised again
    // Here 1 / 2 x 4 = 2: the shared box, 20 voxels wide, shows at 40, which is the mesh's 10
    // times 4.
    EXPECT_NEAR(MatrixScale(inst->transform), 2.0f, 1e-5f);  // s / D0 x 4
    EXPECT_TRUE(Finite(inst->transform));
    EXPECT_TRUE(Finite(inst->inverse));
}

TEST_F(ModelImport, DensityBadScalesAndDamagedScales) {
    VoxTreeBranch* parent = VoxLayerTree.AddChildVolume(cMat4::Identity, "Scene");
    comms::PolyMesh mesh;
    Box(mesh, "");
    ExtraIntanceDensity = 2;
    ASSERT_TRUE(parent->ImportModel(mesh, cMat4::Identity));
    VoxTreeBranch* model = parent->ChildObjects[0];
    EXPECT_STREQ(model->Name.c_str(), "Model");
    EXPECT_NEAR(MatrixScale(model->transform), 0.5f, 1e-5f);  // half the parent's voxel size
    // A placement of scale 0 is refused.
    comms::PolyMesh other;
    // A name of its own keeps this from counting as a repeat of the first model.
    Box(other, "Other");
    EXPECT_FALSE(parent->ImportModel(other, cMat4::UniformScaling(0)));
    EXPECT_EQ(parent->ChildObjects.Count(), 1);
    // A damaged ExData gives no instance and no NaN.
    model->ExData.Set("0 0");
    // The same mesh again is a repeat, which needs the stored scales; "0 0" does not read as a
    // valid pair, so the import fails and adds no child.
    EXPECT_FALSE(parent->ImportModel(mesh, cMat4::Identity));
    EXPECT_EQ(parent->ChildObjects.Count(), 1);
    EXPECT_TRUE(Finite(model->transform));
}

TEST_F(ModelImport, MirrorsImportOncePerAxis) {
    VoxTreeBranch* parent = VoxLayerTree.AddChildVolume(cMat4::Identity, "Scene");
    comms::PolyMesh mesh;
    Box(mesh, "Ear");
    paint::SymmetryFlags = 4;  // Z alone: the layer and one mirrored instance
    parent->ImportModelWithMirrors(mesh, cMat4::TranslationXYZ(0, 0, 20));
    ASSERT_EQ(parent->ChildObjects.Count(), 2);
    EXPECT_TRUE(parent->ChildObjects[1]->Instance);
    EXPECT_NEAR(parent->ChildObjects[1]->transform[14], -20.0f, 1e-4f);
    paint::SymmetryFlags = 1 | 2;  // X and Y: three more imports, not four
    parent->ImportModelWithMirrors(mesh, cMat4::Identity);
    // The 2 layers from before plus 3: the plain placement, its X mirror and its Y mirror. The
    // copy mirrored in both axes, which a mesh merge does make, is left out here.
    EXPECT_EQ(parent->ChildObjects.Count(), 5);
}

}  // namespace
}  // namespace voxel
