// Polygon meshes merged into volumes: the size question, "_negative"
// sub-objects, symmetry copies, separate layers and the skin; the layer
// merges with their child layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/localized_text.h"
#include "tests/voxel/voxel_fixture.h"
#include "tests/voxel/tool_state_reset.h"
#include "voxel/data/volume_ops.h"
#include "voxel/tool/gizmo_commands.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// A box of six quads facing outwards, in sub-object `object`.
void AddBox(comms::PolyMesh& m, cVec3 lo, cVec3 hi, int object) {
    const int base = m.positions.count;
    for (int i = 0; i < 8; ++i) m.positions.Add(cVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        m.AddHeader(4, 0, object);
        for (int k : f) m.AddCorner(base + k);
    }
}

void AddObject(comms::PolyMesh& m, const char* name) {
    comms::MeshObjectInfo info;
    info.Name = name;
    m.objects.Add(info);
}

// A flat square in the XY plane of the given area (projected area on XY).
void AddSquare(comms::PolyMesh& m, double area) {
    const float side = float(std::sqrt(area));
    const int base = m.positions.count;
    m.positions.Add(cVec3(0, 0, 0.5f)), m.positions.Add(cVec3(side, 0, 0.5f));
    m.positions.Add(cVec3(side, side, 0.5f)), m.positions.Add(cVec3(0, side, 0.5f));
    m.AddHeader(4, 0, 0);
    for (int k = 0; k < 4; ++k) m.AddCorner(base + k);
}

bool Inside(VolumeObject* v, float x, float y, float z) { return v->SampleTrilinear(x, y, z, false) >= 32768.0f; }

class MeshMerges : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        paint::SymmetryFlags = 0;
        paint::SymmetryMode = 0;
        paint::SymmetryCentre = cVec3(0, 0, 0);
        ResetToolSettings();
    }
    void TearDown() override {
        paint::SymmetryFlags = 0;
        ResetToolSettings();
        VoxelScene::TearDown();
    }
    VolumeObject* LayerVolume() {
        VolumeObject* v = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target")->volume;
        return v;
    }
};

TEST(MergeHelpers, NegativeNamesAndSizeFigures) {
    struct Case {
        const char* name;
        bool negative;
    } cases[] = {{"a_negative_b", true}, {"X_NEGATIVE", true}, {"Hole_Negative", true}, {"_negative", true},
                 {"negative", false}, {"a_negativ", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) EXPECT_EQ(IsNegativeName(c.name), c.negative) << (c.name ? c.name : "null");

    comms::PolyMesh square;
    AddSquare(square, 2500000.0);
    EXPECT_NEAR(MergeSizeFigure(square, cMat4::Identity), 5000000.0, 5.0);
    EXPECT_FALSE(MergeSizeFigure(square, cMat4::Identity) > kBigMergeSize + 10);
    // Millions are rounded in 64 bits: 7.6 millions read as 8, and a figure
    // far beyond 32 bits keeps its value.
    EXPECT_EQ(MergeSizeMillions(7600000.0), 8);
    EXPECT_EQ(MergeSizeMillions(7400000.0), 7);
    EXPECT_EQ(MergeSizeMillions(5.0e15), 5000000000LL);
}

TEST_F(MeshMerges, BigMeshAsksAndARefusalMergesNothing) {
    VolumeObject* v = LayerVolume();
    comms::PolyMesh square;
    AddSquare(square, 3800000.0);  // s = 7,600,000
    ui::ResetTextTables();
    ui::LoadTextTables();
    auto* item = new ui::TextItem;
    item->ID.Set("BigMeshMerging");
    item->Text.Set("About %d million polygons, 100%% sure? %s");
    ui::CurrentTextTable().Add(item);
    ui::RebuildTextIndexes();
    testing_support::ModalAnswers answers({2});
    EXPECT_EQ(v->MergeMesh(square, cMat4::Identity, 0, false, false, 0, -1), 2);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |About 8 million polygons, 100% sure? %s");
    ui::ResetTextTables();
    EXPECT_EQ(v->cells.NodesInUse(), 0);
    EXPECT_EQ(square.positions[2].x, float(std::sqrt(3800000.0)));

    // One sub-object alone is never asked about.
    comms::PolyMesh box;
    AddBox(box, {2, 2, 2}, {12, 12, 12}, 0);
    EXPECT_EQ(v->MergeMesh(box, cMat4::Identity, 0, false, false, 0, 0), 0);
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_TRUE(Inside(v, 7, 7, 7));
}

// The pen merge leaves the size question to the merge: a big mesh is asked
// about once, with the merge's own count; a refusal holds the pen.
TEST_F(MeshMerges, PenMergeAsksOnceAboutABigMesh) {
    VolumeObject* v = LayerVolume();
    EstimatedPolycount = 6000000;  // the frame's estimate agrees
    ui::ResetTextTables();
    ui::LoadTextTables();
    auto* item = new ui::TextItem;
    item->ID.Set("BigMeshMerging");
    item->Text.Set("About %d million polygons?");
    ui::CurrentTextTable().Add(item);
    ui::RebuildTextIndexes();
    for (const int answer : {1, 2}) {
        testing_support::ModalAnswers answers({answer});
        // The sheet is let go once asked about: a yes then merges nothing
        // and stays quick.
        comms::PolyMesh sheet;
        AddSquare(sheet, 2600000.0);  // s = 5,200,000
        answers.onAsk = [&](const std::string&) { sheet.polygons.count = 0; };
        const bool held = MergeWithPen(*v, &sheet, false, false);
        ASSERT_EQ(answers.asked.size(), 1u) << answer;
        EXPECT_EQ(answers.asked[0], " |About 5 million polygons?");
        EXPECT_EQ(held, answer == 2);
    }
    ui::ResetTextTables();
    EXPECT_EQ(v->cells.NodesInUse(), 0);  // an open sheet encloses nothing

    // A small mesh merges without a question.
    comms::PolyMesh box;
    AddBox(box, {2, 2, 2}, {12, 12, 12}, 0);
    testing_support::ModalAnswers none({});
    EXPECT_FALSE(MergeWithPen(*v, &box, false, false));
    EXPECT_TRUE(none.asked.empty());
    EXPECT_TRUE(Inside(v, 7, 7, 7));
}

TEST_F(MeshMerges, NegativeModesInOneVolumeAndTheSkin) {
    comms::PolyMesh mesh;
    AddObject(mesh, "Body");
    AddObject(mesh, "hole_NEGATIVE");
    AddBox(mesh, {0, 0, 0}, {32, 16, 16}, 0);
    AddBox(mesh, {40, 0, 0}, {56, 16, 16}, 1);  // apart from the body
    AddBox(mesh, {8, 4, 4}, {20, 12, 12}, 1);   // inside the body
    // Mode 0 leaves the negative sub-object out.
    VolumeObject* v0 = LayerVolume();
    v0->MergeMesh(mesh, cMat4::Identity, 0, false, false, 0, -1);
    EXPECT_TRUE(Inside(v0, 4, 8, 8));
    EXPECT_TRUE(Inside(v0, 14, 8, 8));
    EXPECT_FALSE(Inside(v0, 48, 8, 8));
    // Mode 1 subtracts it first from what the volume holds, then adds the
    // body (which fills its own overlap again).
    VolumeObject* v1 = LayerVolume();
    comms::PolyMesh old;
    AddBox(old, {36, 0, 0}, {60, 16, 16}, 0);
    v1->MergeMesh(old, cMat4::Identity, 0, false, false, 0, -1);
    ASSERT_TRUE(Inside(v1, 48, 8, 8));
    v1->MergeMesh(mesh, cMat4::Identity, 0, false, false, 1, -1);
    EXPECT_TRUE(Inside(v1, 4, 8, 8));
    EXPECT_TRUE(Inside(v1, 14, 8, 8));
    EXPECT_FALSE(Inside(v1, 48, 8, 8));
    EXPECT_TRUE(Inside(v1, 58, 8, 8));
    // Mode 2 adds every sub-object.
    VolumeObject* v2 = LayerVolume();
    v2->MergeMesh(mesh, cMat4::Identity, 0, false, false, 2, -1);
    EXPECT_TRUE(Inside(v2, 48, 8, 8));
    EXPECT_TRUE(Inside(v2, 14, 8, 8));
    // The skin of negative mode 0 takes the whole mesh: the far box's wall
    // has matter, its middle does not.
    VolumeObject* s = LayerVolume();
    s->MergeMeshAsSkin(mesh, cMat4::Identity, 0, 2.0f, 2.0f, false, 0, -1);
    EXPECT_TRUE(Inside(s, 56, 8, 8));
    EXPECT_FALSE(Inside(s, 48, 8, 8));
    EXPECT_TRUE(Inside(s, 0, 8, 8));
}

TEST_F(MeshMerges, TwoMirrorAxesMergeFourCopies) {
    VolumeObject* v = LayerVolume();
    paint::SymmetryFlags = 1 | 2;
    comms::PolyMesh mesh;
    AddBox(mesh, {20, 20, 2}, {30, 30, 12}, 0);
    const cVec3 kept = mesh.positions[7];
    v->MergeMesh(mesh, cMat4::Identity, 0, false, false, 0, -1);
    for (const cVec3 p : {cVec3(25, 25, 7), cVec3(-25, 25, 7), cVec3(25, -25, 7), cVec3(-25, -25, 7)})
        EXPECT_TRUE(Inside(v, p.x, p.y, p.z)) << p.x << " " << p.y;
    EXPECT_FALSE(Inside(v, 0, 0, 7));
    EXPECT_EQ(mesh.positions[7].x, kept.x);
    EXPECT_EQ(mesh.positions[7].y, kept.y);
    // The polygons are handed back as they came.
    EXPECT_EQ(mesh.polygons[1].a, 0);
    EXPECT_EQ(mesh.polygons[2].a, 2);
}

TEST_F(MeshMerges, SeparateVolumesMakeAChildLayerPerSubObject) {
    VoxTreeBranch* target = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target");
    VolumeObject* v = target->volume;
    comms::PolyMesh mesh;
    AddObject(mesh, "Arm");
    AddObject(mesh, "Leg");
    AddObject(mesh, "cut_negative");
    AddBox(mesh, {0, 0, 0}, {12, 12, 12}, 0);
    AddBox(mesh, {20, 0, 0}, {32, 12, 12}, 1);
    AddBox(mesh, {22, 2, 2}, {30, 10, 10}, 2);
    v->MergeMesh(mesh, cMat4::Identity, 0, false, true, 1, -1);
    ASSERT_EQ(target->ChildObjects.Count(), 2);
    EXPECT_STREQ(target->ChildObjects[0]->Name.c_str(), "Arm");
    EXPECT_STREQ(target->ChildObjects[1]->Name.c_str(), "Leg");
    EXPECT_TRUE(Inside(target->ChildObjects[0]->volume, 6, 6, 6));
    EXPECT_TRUE(Inside(target->ChildObjects[1]->volume, 24, 6, 2));
    EXPECT_FALSE(Inside(target->ChildObjects[0]->volume, 26, 6, 6));
    EXPECT_EQ(CurrentVolume, v);

    // With CutThroughVolumes the negative sub-object runs each layer's own
    // merge: a layer elsewhere in the tree, placed apart, loses matter too.
    VoxTreeBranch* other = VoxLayerTree.AddChildVolume(cMat4::TranslationXYZ(100, 0, 0), "Other");
    comms::PolyMesh slab;
    AddBox(slab, {-90, 0, 0}, {-60, 12, 12}, 0);
    other->volume->MergeMesh(slab, cMat4::TranslationXYZ(100, 0, 0), 0, false, false, 0, -1);
    ASSERT_TRUE(Inside(other->volume, -74, 6, 6));
    CutThroughVolumes = true;
    v->MergeMesh(mesh, cMat4::Identity, 0, false, true, 1, -1);
    EXPECT_FALSE(Inside(other->volume, -74, 6, 6));
    EXPECT_TRUE(Inside(other->volume, -85, 6, 6));
}

// Without voxelising, a skin is the mesh moved by the matrix with an inner
// side the inward thickness below it, closed by walls along the open edges.
TEST_F(MeshMerges, UnvoxelisedSkinOfAnOpenQuadHasTwoSidesTheInwardThicknessApart) {
    comms::PolyMesh quad;
    AddObject(quad, "Other");
    AddObject(quad, "Sheet");
    quad.positions.Add(cVec3(0, 0, 0)), quad.positions.Add(cVec3(10, 0, 0));
    quad.positions.Add(cVec3(10, 10, 0)), quad.positions.Add(cVec3(0, 10, 0));
    quad.AddHeader(4, 0, 1);
    for (int k = 0; k < 4; ++k) quad.AddCorner(k);
    struct Case {
        const char* name;
        cMat4 m;
        float outerZ, innerZ;
    } cases[] = {
        {"moved up 5", cMat4::Translation(cVec3(0, 0, 5)), 5, 3},
        {"mirrored in z", cMat4::ScalingXYZ(1, 1, -1), 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        comms::PolyMesh skin;
        BuildUnvoxelisedSkin(quad, c.m, 1, 2.0f, skin);
        ASSERT_EQ(skin.positions.count, 8);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(skin.positions[i].z, c.outerZ, 1e-5f);
            EXPECT_NEAR(skin.positions[i + 4].z, c.innerZ, 1e-5f);
            EXPECT_NEAR(skin.positions[i + 4].x, skin.positions[i].x, 1e-5f);
        }
        // The one sub-object is the skin's only group, and the shell is
        // closed: every edge is used once each way.
        ASSERT_EQ(skin.objects.count, 1);
        EXPECT_STREQ(skin.objects[0].Name.c_str(), "Sheet");
        std::map<std::pair<int, int>, int> uses;
        int triangles = 0;
        comms::ForEachRawPolygon(skin.polygons, [&](int h, int) {
            ++triangles;
            ASSERT_EQ(skin.polygons[h].a, 3);
            EXPECT_EQ(skin.polygons[h].c, 0);
            for (int k = 0; k < 3; ++k) ++uses[{skin.polygons[h + 1 + k].a, skin.polygons[h + 1 + (k + 1) % 3].a}];
        });
        EXPECT_EQ(triangles, 2 + 2 + 8);
        for (const auto& [edge, n] : uses) {
            EXPECT_EQ(n, 1) << edge.first << "-" << edge.second;
            EXPECT_EQ(uses.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
        }
        // The outer side faces the way the quad did (after the matrix).
        const cVec3 a = skin.positions[skin.polygons[1].a], b = skin.positions[skin.polygons[2].a],
                    d = skin.positions[skin.polygons[3].a];
        EXPECT_GT(cVec3::Cross(b - a, d - a).z * (c.outerZ - c.innerZ), 0.0f);
    }
}

// Merged as skin while the merge keeps the mesh, an open quad becomes the
// volume's surface: a shell whose two sides stand the inward thickness apart.
TEST_F(MeshMerges, AnUnvoxelisedSkinMergeTakesTheShellAsTheSurface) {
    VolumeObject* v = LayerVolume();
    comms::PolyMesh quad;
    quad.positions.Add(cVec3(1, 1, 6)), quad.positions.Add(cVec3(7, 1, 6));
    quad.positions.Add(cVec3(7, 7, 6)), quad.positions.Add(cVec3(1, 7, 6));
    quad.AddHeader(4, 0, 0);
    for (int k = 0; k < 4; ++k) quad.AddCorner(k);
    MergeKeepsMesh = true;
    v->MergeMeshAsSkin(quad, cMat4::Identity, 0, 2.0f, 5.0f, false, 0, -1);
    MergeKeepsMesh = false;
    EXPECT_EQ(v->surfaceMode, 1);
    float lo = 1e9f, hi = -1e9f;
    int triangles = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh* m = cell->mesh;
        if (!m) return;
        triangles += m->indices.Count() / 3;
        for (int i = 0; i < m->vertices.Count(); ++i) {
            lo = std::min(lo, m->vertices[i].position[2]);
            hi = std::max(hi, m->vertices[i].position[2]);
        }
    });
    EXPECT_EQ(triangles, 12);  // two sides of two triangles, four walls of two
    EXPECT_NEAR(hi, 6.0f, 1e-4f);  // the outward thickness plays no part
    EXPECT_NEAR(lo, 4.0f, 1e-4f);
}

TEST_F(MeshMerges, SkinOfAnOpenSheetIsAClosedSlab) {
    VolumeObject* v = LayerVolume();
    comms::PolyMesh sheet;
    sheet.positions.Add(cVec3(0, 0, 10)), sheet.positions.Add(cVec3(20, 0, 10));
    sheet.positions.Add(cVec3(20, 20, 10)), sheet.positions.Add(cVec3(0, 20, 10));
    sheet.AddHeader(4, 0, 0);
    for (int k = 0; k < 4; ++k) sheet.AddCorner(k);
    sheet.AddHeader(2, 0, 0);  // a line: skipped
    sheet.AddCorner(0), sheet.AddCorner(1);
    v->MergeMeshAsSkin(sheet, cMat4::Identity, 0, 3.0f, 1.0f, false, 0, -1);
    EXPECT_TRUE(Inside(v, 10, 10, 10));
    EXPECT_TRUE(Inside(v, 10, 10, 8));
    EXPECT_FALSE(Inside(v, 10, 10, 14));
    EXPECT_FALSE(Inside(v, 10, 10, 5));
    EXPECT_FALSE(Inside(v, 24, 10, 10));
    // Through a mirroring matrix the slab stays solid.
    VolumeObject* m = LayerVolume();
    m->MergeMeshAsSkin(sheet, cMat4::ScalingXYZ(-1, 1, 1), 0, 3.0f, 1.0f, false, 0, -1);
    EXPECT_TRUE(Inside(m, -10, 10, 9));
    // An empty mesh merges nothing.
    comms::PolyMesh empty;
    VolumeObject* e = LayerVolume();
    EXPECT_EQ(e->MergeMesh(empty, cMat4::Identity, 0, false, false, 0, -1), 0);
    e->MergeMeshAsSkin(empty, cMat4::Identity, 0, 1, 1, false, 0, -1);
    EXPECT_EQ(e->cells.NodesInUse(), 0);
}

TEST_F(MeshMerges, LayerMergeTakesNegativeGroupsInAnyCase) {
    VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, "Layer");
    comms::PolyMesh old;
    AddBox(old, {36, 0, 0}, {80, 16, 16}, 0);
    b->volume->MergeMesh(old, cMat4::Identity, 0, false, false, 0, -1);
    comms::PolyMesh mesh;
    AddObject(mesh, "Body");
    AddObject(mesh, "a_negative");
    AddObject(mesh, "B_NEGATIVE");
    AddBox(mesh, {0, 0, 0}, {32, 16, 16}, 0);
    AddBox(mesh, {40, 0, 0}, {56, 16, 16}, 1);
    AddBox(mesh, {60, 0, 0}, {76, 16, 16}, 2);
    AddBox(mesh, {8, 4, 4}, {20, 12, 12}, 2);  // inside the body: added again after
    const cVec3 kept = mesh.positions[5];
    // Handling 1: both negative groups first, then the body.
    b->MergeMesh(mesh, 0, false, false, 1, -1);
    EXPECT_TRUE(Inside(b->volume, 4, 8, 8));
    EXPECT_TRUE(Inside(b->volume, 14, 8, 8));
    EXPECT_FALSE(Inside(b->volume, 48, 8, 8));
    EXPECT_FALSE(Inside(b->volume, 68, 8, 8));
    EXPECT_TRUE(Inside(b->volume, 78, 8, 8));
    // Handling 2 in order: the body, then the negative group that cuts it.
    VoxTreeBranch* c = VoxLayerTree.AddChildVolume(cMat4::Identity, "Ordered");
    c->MergeMesh(mesh, 0, false, false, 2, -1);
    EXPECT_TRUE(Inside(c->volume, 4, 8, 8));
    EXPECT_FALSE(Inside(c->volume, 14, 8, 8));
    // Handling 0 takes every group alike.
    VoxTreeBranch* d = VoxLayerTree.AddChildVolume(cMat4::Identity, "Alike");
    d->MergeMesh(mesh, 0, false, false, 0, -1);
    EXPECT_TRUE(Inside(d->volume, 48, 8, 8));
    // Through a placement the mesh comes back as it was; without vertices
    // nothing is merged.
    VoxTreeBranch* e = VoxLayerTree.AddChildVolume(cMat4::Identity, "Moved");
    e->MergeMeshTransformed(mesh, cMat4::TranslationXYZ(0, 40, 0), 0, false, 1, -1);
    EXPECT_TRUE(Inside(e->volume, 4, 48, 8));
    EXPECT_FALSE(Inside(e->volume, 4, 8, 8));
    EXPECT_EQ(mesh.positions[5].x, kept.x);
    EXPECT_EQ(mesh.positions[5].y, kept.y);
    comms::PolyMesh none;
    e->MergeMeshTransformed(none, cMat4::Identity, 0, false, 1, -1);
    EXPECT_EQ(none.positions.count, 0);
}

TEST_F(MeshMerges, SplitLayerMergeCutsThroughTheSubtree) {
    VoxTreeBranch* parent = VoxLayerTree.AddChildVolume(cMat4::Identity, "Parent");
    VoxTreeBranch* arm = parent->AddChildVolume(cMat4::Identity, "Arm");
    VoxTreeBranch* other = VoxLayerTree.AddChildVolume(cMat4::Identity, "Other");
    comms::PolyMesh slab;
    AddBox(slab, {0, 0, 0}, {64, 16, 16}, 0);
    for (VoxTreeBranch* b : {parent, arm, other}) b->volume->MergeMesh(slab, cMat4::Identity, 0, false, false, 0, -1);
    comms::PolyMesh mesh;
    AddObject(mesh, "Arm");
    AddObject(mesh, "cut_Negative");
    AddObject(mesh, "Leg");
    AddBox(mesh, {0, 30, 0}, {12, 42, 12}, 0);
    AddBox(mesh, {24, 0, 0}, {40, 16, 16}, 1);
    AddBox(mesh, {20, 30, 0}, {32, 42, 12}, 2);
    CutThroughVolumes = true;
    parent->MergeMesh(mesh, 0, false, true, 1, -1);
    // The negative group cut every volume of the subtree, and no other.
    EXPECT_FALSE(Inside(parent->volume, 32, 8, 8));
    EXPECT_FALSE(Inside(arm->volume, 32, 8, 8));
    EXPECT_TRUE(Inside(other->volume, 32, 8, 8));
    EXPECT_TRUE(Inside(parent->volume, 8, 8, 8));
    // The ordinary groups went to child layers of their names, "Arm" into
    // the child that was there.
    ASSERT_EQ(parent->ChildObjects.Count(), 2);
    EXPECT_EQ(parent->ChildObjects[0], arm);
    EXPECT_TRUE(Inside(arm->volume, 6, 36, 6));
    EXPECT_STREQ(parent->ChildObjects[1]->Name.c_str(), "Leg");
    EXPECT_STREQ(parent->ChildObjects[1]->volume->name.c_str(), "Leg");
    EXPECT_EQ(parent->ChildObjects[1]->Level, parent->Level + 1);
    EXPECT_TRUE(Inside(parent->ChildObjects[1]->volume, 26, 36, 6));
    EXPECT_FALSE(Inside(parent->ChildObjects[1]->volume, 6, 36, 6));
    EXPECT_FALSE(Inside(parent->volume, 6, 36, 6));
}

TEST_F(MeshMerges, NewChildLayersAndTheirPlacement) {
    VoxTreeBranch* parent = VoxLayerTree.AddChildVolume(cMat4::Identity, "Parent");
    const cMat4 twice = cMat4::UniformScaling(2.0f);
    parent->volume->SetTransform(twice);
    // A consistent volume placement is taken; the given matrix comes first.
    VoxTreeBranch* a = parent->FindOrAddChild("A", true, nullptr);
    EXPECT_NEAR(MatrixScale(a->transform), 2.0f, 1e-6f);
    EXPECT_EQ(parent->FindOrAddChild("A", true, nullptr), a);
    VoxTreeBranch* again = parent->FindOrAddChild("A", false, nullptr);
    EXPECT_NE(again, a);
    const cMat4 moved = cMat4::TranslationXYZ(5, 0, 0);
    VoxTreeBranch* m = parent->FindOrAddChild("M", true, &moved);
    EXPECT_EQ(m->transform[12], 5.0f);
    EXPECT_NEAR(MatrixScale(m->transform), 1.0f, 1e-6f);
    // Matrices that disagree give the identity.
    parent->volume->worldToVolume = twice;
    VoxTreeBranch* i = parent->FindOrAddChild("I", true, nullptr);
    EXPECT_NEAR(MatrixScale(i->transform), 1.0f, 1e-6f);
    ASSERT_EQ(parent->ChildObjects.Count(), 4);

    // An inserted child keeps its default name and stands where it was put;
    // the panel's button puts it right after the current layer.
    parent->InsertChild(1);
    ASSERT_EQ(parent->ChildObjects.Count(), 5);
    VoxTreeBranch* inserted = parent->ChildObjects[1];
    EXPECT_NE(inserted, again);
    EXPECT_EQ(std::string(inserted->Name.c_str()).rfind("Volume", 0), 0u);
    EXPECT_TRUE(inserted->volume);
    parent->InsertChild(99);
    EXPECT_EQ(parent->ChildObjects.Count(), 6);
}

}  // namespace
}  // namespace voxel
