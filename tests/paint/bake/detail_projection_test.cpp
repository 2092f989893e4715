// The detail projection of the retopology merge: a plane model with a
// texel store under a sculpted volume, or above the paint model, receives
// depth, normal and colour; volumes are paired with layers, and the layers
// made for volumes that received nothing go again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "paint/bake/bake_tool.h"
#include "paint/layers/layers.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/tool/bake_sources.h"
#include "voxel/brush/bake_surface.h"
#include "voxel/brush/cell_box_index.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using comms::cVec3;
using paint::BakeTextureTool;
using scene::PaintScene;

constexpr int kSide = 16;
// A normal along the texel's own, packed into its tangent space.
constexpr uint32_t kFlat = 0xFF8080FEu;

// Full below z = 20, empty above, over a ramp of 4 lattice units.
uint16_t PlaneField(int32_t, int32_t, int32_t z) {
    const float d = (20.0f - float(z)) / 4.0f + 0.5f;
    return uint16_t(std::clamp(d, 0.0f, 1.0f) * 65535.0f);
}

class DetailProjection : public voxel::testing::VoxelScene {
protected:
    PaintScene target;
    PaintScene& source = scene::AppScene;
    BakeTextureTool tool;
    scene::MicroVertexGrid* grid = nullptr;
    bool savedNames = false;

    void SetUp() override {
        VoxelScene::SetUp();
        voxel::VisibleInstances.Free();
        source.Clear(false);
        savedNames = ui::opt::BakeWithNamesCorrespondence;
        ui::opt::BakeWithNamesCorrespondence = false;
    }
    void TearDown() override {
        ui::opt::BakeWithNamesCorrespondence = savedNames;
        voxel::VisibleInstances.Free();
        voxel::ReleaseVoxelSurfaceCache();
        source.Clear(false);
        VoxelScene::TearDown();
    }

    // One quad from (x0, y0) to (x1, y1) at height z facing +z, its UVs
    // covering the whole 16 x 16 texel store, layers 0 and 1.
    void PlaneTarget(float x0, float y0, float x1, float y1, float z) {
        for (int id = 0; id < 2; ++id) paint::AddLayer(target, false, -1, id);
        target.CurrentLayerId = 0;
        auto* rt = new scene::MRenderTarget();
        grid = new scene::MicroVertexGrid();
        ASSERT_TRUE(grid->Init(kSide, kSide));
        grid->Scene = &target;
        rt->Grid = grid;
        rt->UseExternalTexture = true;
        target.RenderTargets.Add(rt);
        target.Normals.Add(cVec3(0, 0, 1));
        const float p[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            scene::SceneVertex v{};
            v.Position = cVec3(p[k][0], p[k][1], z);
            v.Weight = 1;
            target.Vertices.Add(v);
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(k);
            c.U = uv[k][0], c.V = uv[k][1];
            c.Tangent = cVec3(1, 0, 0);
            c.Bitangent = cVec3(0, 1, 0);
            target.FaceCorners.Add(0, target.Corners.Add(c));
        }
        target.FaceCorners.Add(0, 0);
        target.Faces.Add(scene::FacePatch());
        target.DisplayScale = 1.0f;
        grid->Build(target, 0, true);
        ASSERT_NE(target.Faces[0].TexelList, nullptr);
    }

    // A shown, current volume holding the plane field, polygonised, in a
    // branch of that name.
    voxel::VolumeObject* PlaneVolume(const char* name) {
        voxel::VolumeObject* v = NewVolume();
        voxel::testing::FillCells(*v, 0, 3, 0, 3, 0, 4, PlaneField);
        for (int cz = 0; cz <= 4; ++cz)
            for (int cy = 0; cy <= 3; ++cy)
                for (int cx = 0; cx <= 3; ++cx) v->PolygoniseCell(cx, cy, cz);
        voxel::VoxTreeBranch* b = AddBranch(&voxel::VoxLayerTree, v);
        b->Name.Set(name);
        voxel::CurrentVolume = v;
        voxel::VisibleInstances.Free();
        voxel::VoxLayerTree.CollectInstances(voxel::VisibleInstances, true, true);
        return v;
    }

    // Texel (x, y)'s sample in the layer, or null.
    scene::TileLayerTexel* Entry(int layerId, int x = 8, int y = 8) {
        scene::MicroVertexTile* tile = grid->TileAt(x >> 4, y >> 4);
        scene::TileLayerEntry* e = tile ? tile->EntryOf(layerId) : nullptr;
        return e ? &e->Texels[(y & 15) * 16 + (x & 15)] : nullptr;
    }
};

TEST_F(DetailProjection, VoxelsAboveThePlaneGiveDepthAndColour) {
    PlaneTarget(10, 10, 12, 12, 18);
    PlaneVolume("Rock");
    // A visible paint model as well: the voxels win.
    scene_testing::BuildQuadGrid(source, 2);
    source.DisplayScale = 1.0f;
    paint::DetectProjectionSources();
    EXPECT_TRUE(paint::ProjectFromVoxels);
    EXPECT_FALSE(paint::ProjectFromPaintModel);

    tool.projectionDepthLayer = 1;
    tool.projectionColourLayer = 0;
    tool.ProjectDetail(source, target);
    scene::TileLayerTexel* d = Entry(1);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->Depth, 2.0f, 0.5f);
    // The volume's normal there, the plane's own, goes into the depth entry's
    // colour word also when depth is projected.
    for (int byte = 0; byte < 4; ++byte)
        EXPECT_NEAR(int((d->Colour >> (8 * byte)) & 0xFF), int((kFlat >> (8 * byte)) & 0xFF), 3) << byte;
    EXPECT_EQ(d->Specular, 0);
    // The colour layer takes the volume's colour there.
    scene::TileLayerTexel* c = Entry(0);
    ASSERT_NE(c, nullptr);
    int specular = 0;
    cVec3 n(0, 0, -1);
    voxel::SurfaceHit hit;
    hit.hit = true;
    EXPECT_EQ(c->Colour, voxel::BlendSurfaceColor(cVec3(11, 11, 19.5f), &specular, &n, &hit));
    // The target took the source's layer list, and the flag is spent.
    EXPECT_FALSE(tool.params.ProjectNormals);
    EXPECT_EQ(target.Faces[0].Visible, 1);
}

TEST_F(DetailProjection, TexelWhoseRayFindsNothingKeepsItsValues) {
    PlaneTarget(10, 10, 12, 12, 60);  // far above the plane
    PlaneVolume("Rock");
    scene::TileCursor cursor(1);
    grid->GetTileLocked(cursor, 8, 8, true, false, false);
    ASSERT_NE(cursor.Entry, nullptr);
    cursor.Sample().Depth = 0.25f;
    cursor.Sample().Colour = 0x11223344u;
    cursor.Sample().Specular = 9;
    tool.projectionDepthLayer = 1;
    tool.ProjectDetail(source, target);
    scene::TileLayerTexel* d = Entry(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Depth, 0.25f);
    EXPECT_EQ(d->Colour, 0x11223344u);
    EXPECT_EQ(d->Specular, 9);
}

TEST_F(DetailProjection, NamesCorrespondenceProjectsEachMaterialFromItsVolumes) {
    PlaneTarget(10, 10, 12, 12, 18);
    PlaneVolume("Rock");
    auto* set = new scene::RTUVSet();
    set->Name.Set("skin");
    target.UVSets.Add(set);
    for (const char* name : {"Rock_skin", "Water"}) {
        auto* m = new scene::OneMaterial();
        m->Name.Set(name);
        target.Materials.Add(m);
    }
    ui::opt::BakeWithNamesCorrespondence = true;
    tool.projectionDepthLayer = 1;
    for (int material : {1, 0}) {
        target.Faces[0].Material = uint16_t(material);
        tool.ProjectDetail(source, target);
        scene::TileLayerTexel* d = Entry(1);
        ASSERT_NE(d, nullptr);
        // "Water" names no volume: its face receives nothing.
        EXPECT_NEAR(d->Depth, material == 0 ? 2.0f : 0.0f, 0.5f) << material;
        EXPECT_EQ(d->Colour, material == 0 ? 0xFF808080u : 0u) << material;
        // Every face and volume is back afterwards.
        EXPECT_EQ(target.Faces[0].Visible, 1);
        EXPECT_EQ(voxel::VisibleInstances.Count(), 1);
    }
}

// Under names correspondence a face made from another face (as subdivision
// makes them) is shown with the material of the face it maps to.
TEST_F(DetailProjection, NamesCorrespondenceGoesByTheMappedFacesMaterial) {
    PlaneTarget(10, 10, 12, 12, 18);
    PlaneVolume("Rock");
    auto* set = new scene::RTUVSet();
    set->Name.Set("skin");
    target.UVSets.Add(set);
    for (const char* name : {"Rock_skin", "Water"}) {
        auto* m = new scene::OneMaterial();
        m->Name.Set(name);
        target.Materials.Add(m);
    }
    // Face 0 ("Water" by itself) was made from face 1 ("Rock_skin").
    target.Faces[0].Material = 1;
    scene::FacePatch origin;
    origin.Material = 0;
    target.Faces.Add(origin);
    target.FaceIndexMap.Free();
    target.FaceIndexMap.Add(1);
    target.FaceIndexMap.Add(1);
    ASSERT_EQ(target.MapFaceIndex(0), 1);
    ui::opt::BakeWithNamesCorrespondence = true;
    tool.projectionDepthLayer = 1;
    tool.ProjectDetail(source, target);
    scene::TileLayerTexel* d = Entry(1);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->Depth, 2.0f, 0.5f);  // projected from the volume named for "Rock_skin"
    EXPECT_EQ(target.Faces[0].Visible, 1);
}

TEST_F(DetailProjection, NormalsFromVoxelsWithOcclusion) {
    PlaneTarget(10, 10, 12, 12, 18);
    PlaneVolume("Rock");
    tool.projectionDepthLayer = 1;
    tool.params.ProjectNormals = true;
    paint::ProjectionOcclusion = true;
    paint::ProjectionOcclusionRadius = 3.0f;
    tool.ProjectDetail(source, target);
    paint::ProjectionOcclusion = false;
    scene::TileLayerTexel* d = Entry(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Depth, 0.0f);
    // The plane's normal is the texel's own: the flat colour of the paint
    // model's surfaces as well.
    for (int byte = 0; byte < 4; ++byte)
        EXPECT_NEAR(int((d->Colour >> (8 * byte)) & 0xFF), int((kFlat >> (8 * byte)) & 0xFF), 3) << byte;
    // Openness of a flat surface: about half or more.
    EXPECT_GE(d->Specular, 120);
}

TEST_F(DetailProjection, PairedVolumeFillsItsOwnLayer) {
    PlaneTarget(10, 10, 12, 12, 18);
    voxel::VolumeObject* v = PlaneVolume("Rock");
    tool.MatchVolumesToLayers(target);
    ASSERT_EQ(tool.volumeLayers.size(), 1u);
    EXPECT_EQ(tool.volumeLayers[0].volume, v);
    const int id = tool.volumeLayers[0].layerId;
    const scene::OneLayerInfo* layer = target.GetLayerById(id);
    EXPECT_STREQ(layer->Name.c_str(), "Rock");
    EXPECT_EQ(layer->ColorOp, 3);
    // A second match finds the layer by its name.
    tool.MatchVolumesToLayers(target);
    EXPECT_EQ(tool.volumeLayers[0].layerId, id);

    // The source names the volume's layer too, as the merge leaves it.
    paint::AddLayer(source, false, -1, 0);
    const int sourceId = paint::AddLayer(source, false, -1, id);
    source.GetLayerById(sourceId)->Name.Set("Rock");
    tool.projectionDepthLayer = 0;
    tool.ProjectDetail(source, target);
    EXPECT_TRUE(tool.volumeLayers[0].used.load());
    scene::TileLayerTexel* e = Entry(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Colour >> 24, 255u);  // the one volume has all the weight
    int specular = 0;
    cVec3 n(0, 0, 1);
    EXPECT_EQ(e->Colour & 0x00FFFFFFu,
              voxel::BlendSurfaceColor(cVec3(11, 11, 19.5f), &specular, &n, nullptr) & 0x00FFFFFFu);
    ASSERT_NE(Entry(0), nullptr);
    EXPECT_NEAR(Entry(0)->Depth, 2.0f, 0.5f);
    // The samples' blended normal, the plane's, is in the depth entry.
    for (int byte = 0; byte < 4; ++byte)
        EXPECT_NEAR(int((Entry(0)->Colour >> (8 * byte)) & 0xFF), int((kFlat >> (8 * byte)) & 0xFF), 3) << byte;
}

TEST_F(DetailProjection, PaintModelBelowGivesDepthOrNormal) {
    scene_testing::BuildQuadGrid(source, 2);
    source.DisplayScale = 1.0f;
    for (bool withTarget : {false, true}) {
        if (withTarget) source.RenderTargets.Add(new scene::MRenderTarget());  // no picture
        for (bool normals : {false, true}) {
            target.Clear(true);
            PlaneTarget(0.5f, 0.5f, 1.5f, 1.5f, 1.0f);
            tool.projectionDepthLayer = 1;
            tool.projectionColourLayer = 0;
            tool.params.ProjectNormals = normals;
            tool.ProjectDetail(source, target);
            EXPECT_FALSE(paint::ProjectFromVoxels);
            scene::TileLayerTexel* d = Entry(1);
            ASSERT_NE(d, nullptr) << normals;
            EXPECT_NEAR(d->Depth, normals ? 0.0f : -1.0f, 1e-4f) << normals;
            EXPECT_EQ(d->Specular, 0) << normals;
            // A plain face whose render target has no picture gives grey; the
            // normal projection packs the face's normal.
            EXPECT_EQ(d->Colour, normals && withTarget ? kFlat : 0xFF808080u) << normals << withTarget;
            scene::TileLayerTexel* c = Entry(0);
            if (normals && withTarget) {
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->Colour, 0xFF808080u);
            }
        }
    }
}

TEST_F(DetailProjection, MicroVertexFaceTakesTheVolumeAsDisplacement) {
    // One face of 4 x 4 micro-vertices at height 18 under the plane at 20.
    scene_testing::BuildPatchedGrid(target, 1, 4, 4, [](float, float) { return 18.0f; });
    target.DisplayScale = 1.0f;
    // Away from the volume's border.
    for (scene::SceneVertex& v : target.Vertices) v.Position = v.Position + cVec3(10, 10, 0);
    for (int i = 0; i < 16; ++i) target.Faces[0].MicroVertices[i].Position += cVec3(10, 10, 0);
    for (int id = 0; id < 2; ++id) paint::AddLayer(target, false, -1, id);
    paint::AddLayer(source, false, -1, 0);
    paint::AddLayer(source, false, -1, 1);
    scene::FaceLayerBlock* base = paint::GetFaceLayerData(target, 0, 0, true);
    ASSERT_NE(base, nullptr);
    for (int i = 0; i < 16; ++i) base->Data[i].Displacement = target.Faces[0].MicroVertices[i].Position;
    PlaneVolume("Rock");
    tool.ProjectDetail(source, target);
    const scene::FaceLayerBlock* b = target.Faces[0].FindLayerBlock(1);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(b->Data[i].Displacement.z, 2.0f, 0.5f) << i;
        EXPECT_NEAR(b->Data[i].Displacement.x, 0.0f, 1e-3f) << i;
        EXPECT_EQ(b->Data[i].Opacity, 1.0f) << i;
        // A volume without a shader bakes in its flat bake colour: white
        // halved for the gain without a material (0x7F each, times 255/256
        // for the white of no picture: 0x7F), times the gain of 2 (254),
        // times the grey 0.5 of an unpainted hit: 127.
        EXPECT_EQ(b->Data[i].Color & 0x00FFFFFFu, 0x7F7F7Fu) << i;
    }
}

TEST_F(DetailProjection, TexelFaceWithTooManyCornersGetsNothing) {
    scene_testing::BuildQuadGrid(source, 2);
    source.DisplayScale = 1.0f;
    PlaneTarget(0.5f, 0.5f, 1.5f, 1.5f, 1.0f);
    for (int k = 0; k < 12; ++k) target.FaceCorners.Add(0, 0);
    tool.projectionDepthLayer = 1;
    tool.ProjectDetail(source, target);
    scene::TileLayerTexel* d = Entry(1);
    EXPECT_TRUE(d == nullptr || (d->Depth == 0 && d->Colour == 0));
}

TEST_F(DetailProjection, UnusedVolumeLayersGoAndAnEmptyListChangesNothing) {
    for (int id : {0, 5, 6}) paint::AddLayer(source, false, -1, id);
    const int before = source.Layers.NValues;
    tool.volumeLayers.clear();
    tool.DropUnusedVolumeLayers();
    EXPECT_EQ(source.Layers.NValues, before);
    // No volume: no pair and no new layer.
    tool.MatchVolumesToLayers(source);
    EXPECT_TRUE(tool.volumeLayers.empty());
    EXPECT_EQ(source.Layers.NValues, before);

    tool.volumeLayers.emplace_back(nullptr, 5);
    tool.volumeLayers.emplace_back(nullptr, 6);
    tool.volumeLayers[0].used = true;
    tool.DropUnusedVolumeLayers();
    EXPECT_EQ(paint::LayerPosition(source, 6), -1);
    EXPECT_GE(paint::LayerPosition(source, 5), 0);
    EXPECT_GE(paint::LayerPosition(source, 0), 0);
}

TEST_F(DetailProjection, MaterialSelectionKeepsTheVolumesNamedForIt) {
    PlaneTarget(10, 10, 12, 12, 18);
    PlaneVolume("Rock");
    voxel::VolumeObject* other = NewVolume();
    voxel::VoxTreeBranch* b = AddBranch(&voxel::VoxLayerTree, other);
    b->Name.Set("Tree Bark");
    voxel::VisibleInstances.Free();
    voxel::VoxLayerTree.CollectInstances(voxel::VisibleInstances, true, true);
    ASSERT_EQ(voxel::VisibleInstances.Count(), 2);
    auto* set = new scene::RTUVSet();
    set->Name.Set("skin");
    target.UVSets.Add(set);
    for (const char* name : {"Rock_skin", "Tree_Bark_skin", "Water"}) {
        auto* m = new scene::OneMaterial();
        m->Name.Set(name);
        target.Materials.Add(m);
    }
    struct Case {
        int material;
        const char* volume;  // null: none
    } cases[] = {{0, "Rock"}, {1, "Tree Bark"}, {2, nullptr}};
    for (const Case& c : cases) {
        tool.SelectVolumesForMaterial(target, c.material);
        if (c.volume) {
            ASSERT_EQ(voxel::VisibleInstances.Count(), 1) << c.material;
            EXPECT_STREQ(voxel::VisibleInstances[0].branch->Name.c_str(), c.volume);
        } else {
            EXPECT_EQ(voxel::VisibleInstances.Count(), 0);
        }
        EXPECT_EQ(target.Faces[0].Visible, target.Faces[0].Material == c.material ? 1 : 0);
    }
    tool.SelectVolumesForMaterial(target, -1);
    EXPECT_EQ(voxel::VisibleInstances.Count(), 2);
    EXPECT_EQ(target.Faces[0].Visible, 1);
}

}  // namespace
