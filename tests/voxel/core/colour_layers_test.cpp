// Compositing of the cell meshes' colour layers and the voxel side of the
// paint layer commands.
#include <gtest/gtest.h>

#include <set>

#include "paint/layers/blend_modes.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "ui/commands/layer_commands.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_layers.h"

namespace voxel {
namespace {

class ColourLayers : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        scene::AppScene.Layers.ResetMembers(&scene::AppScene.Layers);
        for (int id = 0; id < 3; ++id) AddLayer(id);
        savedChannels[0] = ui::opt::EnableChannels[1], savedChannels[1] = ui::opt::EnableChannels[3];
        ui::opt::EnableChannels[1] = true, ui::opt::EnableChannels[3] = false;
    }
    void TearDown() override {
        scene::AppScene.Layers.ResetMembers(&scene::AppScene.Layers);
        scene::AppScene.RebuildLayerIndex();
        ui::opt::EnableChannels[1] = savedChannels[0], ui::opt::EnableChannels[3] = savedChannels[1];
        VoxelScene::TearDown();
    }
    static scene::OneLayerInfo* AddLayer(int id) {
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = id;
        scene::AppScene.Layers.Add(layer);
        scene::AppScene.RebuildLayerIndex();
        return layer;
    }
    static scene::OneLayerInfo& Layer(int id) { return *scene::AppScene.Layers[id]; }

    // A surface-mode volume whose cell (0, 0, 0) has a mesh of n vertices.
    CellMesh& Mesh(int n = 3) {
        volume = NewVolume();
        volume->surfaceMode = 1;
        VoxelCell* cell = volume->GetCell(0, 0, 0, true);
        cell->EnsureMesh();
        CellVertex v{};
        for (int i = 0; i < n; ++i) cell->mesh->vertices.Add(v);
        return *cell->mesh;
    }
    static void SetColours(CellMesh& m, int key, uint32_t c) {
        CellMeshLayer* e = m.GetLayer(key);
        for (int i = 0; i < e->Colors.Count(); ++i) e->Colors[i] = c;
    }
    static uint32_t Result(CellMesh& m, int v = 0) { return m.layers[0].Colors[v]; }

    VolumeObject* volume = nullptr;
    bool savedChannels[2];
};

TEST_F(ColourLayers, CompositeTable) {
    struct Case {
        const char* name;
        int op;            // ColorOp of layer 1
        bool visible;      // layer 1
        uint32_t base;     // colour of layer 0
        uint32_t over;     // colour of layer 1 (0: no entry)
        uint32_t colour;   // expected result colour
        int emissive;      // expected emissive, -1: no array
    };
    const Case cases[] = {
        {"base alone", 0, true, 0xFF203040u, 0, 0xFF203040u, -1},
        {"no coverage", 0, true, 0x00203040u, 0, 0x00FFFFFFu, -1},
        {"invisible layer", 0, false, 0xFF203040u, 0xFF0000FFu, 0xFF203040u, -1},
        {"normal-map layer", 26, true, 0xFF203040u, 0xFF0000FFu, 0xFF203040u, -1},
        {"plain layer over base", 0, true, 0xFF203040u, 0xFF0000FFu, 0xFF0000FFu, -1},
        {"damaged op counts as plain", 99, true, 0xFF203040u, 0xFF0000FFu, 0xFF0000FFu, -1},
        {"highlight adds no colour", 29, true, 0xFF203040u, 0xFF00FF00u, 0xFF203040u, 255},
        {"emissive adds colour", 28, true, 0xFF203040u, 0xFF00FF00u, 0xFF00FF00u, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Layer(1).ColorOp = c.op;
        Layer(1).Visible = c.visible;
        CellMesh& m = Mesh();
        SetColours(m, 0, c.base);
        if (c.over) SetColours(m, 1, c.over);
        m.CompositeLayers();
        EXPECT_EQ(Result(m), c.colour);
        if (c.emissive < 0) {
            EXPECT_EQ(m.layers[0].Emissive.Count(), 0);
        } else {
            ASSERT_EQ(m.layers[0].Emissive.Count(), 3);
            EXPECT_EQ(m.layers[0].Emissive[0], c.emissive);
        }
        Layer(1).ColorOp = 0;
        Layer(1).Visible = true;
    }
}

TEST_F(ColourLayers, ColourSpecularTintsAndStaleEmissiveIsRebuilt) {
    Layer(1).ColorOp = paint::kBlendColorSpecular;
    CellMesh& m = Mesh();
    SetColours(m, 0, 0xFF203040u);
    SetColours(m, 1, 0xFF112233u);
    m.GetLayer(0)->Specular.AddValues(100u, 3);
    // A result emissive array of the wrong size from an older mesh.
    m.layers[0].Emissive.AddValues(uint8_t(77), 1);
    m.CompositeLayers();
    EXPECT_EQ(Result(m), 0xFF203040u);  // no colour from the tint layer
    ASSERT_EQ(m.layers[0].Specular.Count(), 3);
    EXPECT_EQ(m.layers[0].Specular[1], 0x11223364u);  // amount 100, tint the layer's colour
    ASSERT_EQ(m.layers[0].Emissive.Count(), 3);
    EXPECT_EQ(m.layers[0].Emissive[2], 0);
}

TEST_F(ColourLayers, ShortColourArraysAndMissingMaskCountAsNothing) {
    Layer(1).LinkedLayer = 2;  // layer 2 has no entry in the mesh
    CellMesh& m = Mesh();
    SetColours(m, 0, 0xFF203040u);
    SetColours(m, 1, 0xFF0000FFu);
    m.CompositeLayers();
    EXPECT_EQ(Result(m), 0xFF203040u);
    Layer(1).InverseLinkage = true;  // acts unmasked
    m.CompositeLayers();
    EXPECT_EQ(Result(m), 0xFF0000FFu);
    // Layer 1's colours cut short: the vertices past them see only the base.
    Layer(1).InverseLinkage = false, Layer(1).LinkedLayer = -1;
    CellMeshLayer* e = m.FindLayer(1);
    int at = 0;
    for (int i = 0; i < m.layers.Count(); ++i)
        if (m.layers[i].Key == 1) at = i;
    m.layers[at].Colors.RemoveRange(1, 2);
    (void)e;
    m.CompositeLayers();
    EXPECT_EQ(Result(m, 0), 0xFF0000FFu);
    EXPECT_EQ(Result(m, 2), 0xFF203040u);
}

TEST_F(ColourLayers, DeleteUnfrozenOnBaseGivesOpaqueGrey) {
    CellMesh& m = Mesh();
    SetColours(m, 0, 0x10203040u);
    SetColours(m, 1, 0xFF0000FFu);
    m.vertices[1].freeze = 65535;
    DeleteUnfrozenPartsOnVolumes(0);
    EXPECT_EQ(m.FindLayer(0)->Colors[0], 0xFF808080u);
    EXPECT_NE(m.FindLayer(0)->Colors[1], 0xFF808080u);  // frozen: almost kept
    DeleteUnfrozenPartsOnVolumes(1);
    EXPECT_EQ(m.FindLayer(1)->Colors[0] >> 24, 0u);
    EXPECT_EQ(m.FindLayer(1)->Colors[1] >> 24, 254u);
    EXPECT_NE(volume->FindCell(0, 0, 0)->backup, nullptr);  // backed up for undo
}

// The layer menu's "DEL_UNFROZEN_PARTS" reaches the volumes only while they
// are shown in the paint room with the beta tools on.
TEST_F(ColourLayers, TheDeleteUnfrozenCommandReachesVolumesWithBothOptions) {
    const bool shown = ui::ShowVoxelsInPaintRoom, beta = ui::opt::ShowBetaTools;
    struct Case {
        bool shown, beta;
        uint32_t alpha;
    } cases[] = {{true, false, 0xFF}, {false, true, 0xFF}, {true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shown << c.beta);
        CellMesh& m = Mesh();
        SetColours(m, 1, 0xFF2040C0u);
        ui::ShowVoxelsInPaintRoom = c.shown, ui::opt::ShowBetaTools = c.beta;
        ui::DeleteUnfrozenPartsCommand(1);
        EXPECT_EQ(m.FindLayer(1)->Colors[0] >> 24, c.alpha);
        EXPECT_EQ(m.FindLayer(1)->Colors[0] & 0xFFFFFFu, 0x2040C0u);
    }
    ui::ShowVoxelsInPaintRoom = shown, ui::opt::ShowBetaTools = beta;
}

TEST_F(ColourLayers, MaskWithoutEntryRemovesLayerUnlessInverted) {
    for (const bool inverse : {false, true}) {
        SCOPED_TRACE(inverse);
        Reset();
        Layer(1).LinkedLayer = 2;
        Layer(1).InverseLinkage = inverse;
        CellMesh& m = Mesh();
        SetColours(m, 1, 0xFF0000FFu);
        ApplyLayerMaskOnVolumes(1);
        EXPECT_EQ(Layer(1).LinkedLayer, -1);
        EXPECT_EQ(m.FindLayer(1) != nullptr, inverse);
    }
    // With an entry: the mask's alpha scales the layer's.
    Reset();
    Layer(1).LinkedLayer = 2;
    Layer(1).InverseLinkage = false;
    CellMesh& m = Mesh();
    SetColours(m, 1, 0xFF0000FFu);
    SetColours(m, 2, 0x80000000u);
    ApplyLayerMaskOnVolumes(1);
    EXPECT_EQ(m.FindLayer(1)->Colors[0], 0x800000FFu);
}

TEST_F(ColourLayers, MergeDownBakesTheMaskFirst) {
    // Layer 1 is masked by layer 2, which is merged into it.
    Layer(1).LinkedLayer = 2;
    CellMesh& m = Mesh();
    SetColours(m, 0, 0xFF808080u);
    SetColours(m, 1, 0xFF0000FFu);
    SetColours(m, 2, 0x00000000u);
    m.FindLayer(2)->Colors[0] = 0xFF00FF00u;
    MergeLayerDownOnVolumes(2);
    EXPECT_EQ(Layer(1).LinkedLayer, -1);
    EXPECT_EQ(m.FindLayer(2), nullptr);
    // Vertex 0: the mask let layer 1 through and layer 2 lies over it.
    EXPECT_EQ(m.FindLayer(1)->Colors[0], 0xFF00FF00u);
    // Vertex 1: the empty mask cleared layer 1 there, and layer 2 adds nothing.
    EXPECT_EQ(m.FindLayer(1)->Colors[1] >> 24, 0u);
}

TEST_F(ColourLayers, DissolveBakesAllOrNothing) {
    Layer(1).ColorOp = paint::kBlendDissolve;
    Layer(1).ColorTransparency = 0.5f;
    CellMesh& m = Mesh(200);
    SetColours(m, 0, 0xFF808080u);
    SetColours(m, 1, 0xFF0000FFu);
    ApplyLayerBlendToVolumes(1);
    std::set<uint32_t> alphas;
    for (int i = 0; i < 200; ++i) alphas.insert(m.FindLayer(1)->Colors[i] >> 24);
    EXPECT_EQ(alphas, (std::set<uint32_t>{0u, 255u}));
    // A plain layer is left alone.
    Layer(2).ColorTransparency = 1;
    SetColours(m, 2, 0x400000FFu);
    ApplyLayerBlendToVolumes(2);
    EXPECT_EQ(m.FindLayer(2)->Colors[0], 0x400000FFu);
}

TEST_F(ColourLayers, DuplicateFlattenAndRecomposite) {
    CellMesh& m = Mesh();
    SetColours(m, 0, 0xFF808080u);
    SetColours(m, 1, 0xFF0000FFu);
    DuplicateLayerOnVolumes(1, 2);
    EXPECT_EQ(m.FindLayer(2)->Colors[2], 0xFF0000FFu);
    EXPECT_EQ(Result(m), 0xFF0000FFu);
    FlattenLayersOnVolumes();
    EXPECT_EQ(m.layers.Count(), 2);
    EXPECT_EQ(m.FindLayer(0)->Colors[0], 0xFF0000FFu);
}

// A paint function that paints red over vertices above x = 1 and records
// what it was handed.
float PaintRed(float, void* context, float, float) {
    auto* t = static_cast<paint::TexelTarget*>(context);
    if (!t->Voxel || t->Voxel->position.x < 1) return 0;
    t->Current->Colour = 0xFFFF0000u;
    t->Current->Specular = 77;
    return 1;
}

TEST_F(ColourLayers, PaintCellVerticesWritesTheLayerAndRecomposites) {
    CellMesh& m = Mesh(3);
    for (int i = 0; i < 3; ++i) m.vertices[i].position[0] = float(i), m.vertices[i].normal[2] = 1;
    SetColours(m, 0, 0xFF808080u);
    const bool savedDirect = paint::Stroke.DirectPoints;
    const bool savedSpecular = ui::opt::EnableChannels[3];
    paint::Stroke.DirectPoints = true;
    ui::opt::EnableChannels[3] = true;
    DynArray<CellKey> cells;
    cells.Add(CellKey{0, 0, 0});
    cells.Add(CellKey{5, 5, 5});  // no such cell: nothing happens there
    VoxelPaintJob job;
    job.volume = volume;
    job.instance.SetIdentity();
    job.cells = &cells;
    job.layer = 1;
    job.layerInfo = &Layer(1);
    job.paint = PaintRed;
    PaintCells(job);
    paint::Stroke.DirectPoints = savedDirect;
    ui::opt::EnableChannels[3] = savedSpecular;
    const CellMeshLayer* e = m.FindLayer(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Colors[0], 0u);  // x = 0: left as it was (transparent)
    EXPECT_EQ(e->Colors[2], 0xFFFF0000u);
    ASSERT_EQ(e->Specular.Count(), 3);
    EXPECT_EQ(e->Specular[2], 77u);
    EXPECT_EQ(Result(m, 2), 0xFFFF0000u);
    EXPECT_EQ(Result(m, 0), 0xFF808080u);
    EXPECT_NE(volume->FindCell(0, 0, 0)->backup, nullptr);
    EXPECT_EQ(volume->FindCell(5, 5, 5), nullptr);
}

// The layer panel's delete and freeze commands carry over into the cell
// meshes: a deleted layer's entry leaves every mesh, which then composites
// the layers left; a layer's opacity becomes the vertices' freeze only while
// the volumes carry paint layers.
TEST_F(ColourLayers, DeleteAndFreezeByOpacityReachTheVolumes) {
    CellMesh& m = Mesh(2);
    SetColours(m, 0, 0xFF102030u);
    SetColours(m, 2, 0xFFA0B0C0u);
    m.FindLayer(2)->Colors[1] = 0x80A0B0C0u;
    m.CompositeLayers();
    EXPECT_EQ(Result(m, 0), 0xFFA0B0C0u);

    struct Case {
        bool carry;
        bool inverse;
        uint16_t freeze[2];
    } cases[] = {
        {false, false, {0, 0}},
        {true, false, {65535, 0x8000}},
        {true, true, {0, 65535 - 0x8000}},
    };
    const bool keptRoom = ui::ShowVoxelsInPaintRoom, keptBeta = ui::opt::ShowBetaTools;
    for (const Case& c : cases) {
        for (CellVertex* v : {&m.vertices[0], &m.vertices[1]}) v->freeze = 0, v->normal[2] = 1;
        ui::ShowVoxelsInPaintRoom = c.carry, ui::opt::ShowBetaTools = c.carry;
        paint::FreezeByLayerOpacity(scene::AppScene, 2, c.inverse);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(m.vertices[i].freeze, c.freeze[i]) << c.carry << c.inverse << i;
            EXPECT_NEAR(m.vertices[i].normal[2], 1 + c.freeze[i] / 65535.0f, 1e-3f);
        }
    }
    // Only a shown volume in surface mode takes the freeze.
    ui::ShowVoxelsInPaintRoom = true, ui::opt::ShowBetaTools = true;
    for (const auto& [visible, surface] : {std::pair<uint8_t, uint8_t>{0, 1}, {1, 0}}) {
        for (CellVertex* v : {&m.vertices[0], &m.vertices[1]}) v->freeze = 0, v->normal[2] = 1;
        volume->visible = visible, volume->surfaceMode = surface;
        paint::FreezeByLayerOpacity(scene::AppScene, 2, false);
        EXPECT_EQ(m.vertices[0].freeze, 0) << int(visible) << int(surface);
        EXPECT_EQ(m.vertices[0].normal[2], 1.0f);
    }
    volume->visible = 1, volume->surfaceMode = 1;
    ui::ShowVoxelsInPaintRoom = keptRoom, ui::opt::ShowBetaTools = keptBeta;

    paint::DeleteLayer(scene::AppScene, 2, false);
    EXPECT_EQ(m.FindLayer(2), nullptr);
    EXPECT_EQ(Result(m, 0), 0xFF102030u);
    EXPECT_EQ(Result(m, 1), 0xFF102030u);
    EXPECT_NE(volume->FindCell(0, 0, 0)->backup, nullptr);
}

// Bringing a mesh in line with the layer list: the result entry first, one
// entry per key (a later one laid over the first), the entries in list order
// and fitted to the vertex count, a key the list lacks last.
TEST_F(ColourLayers, SyncOrdersMergesAndRecomposites) {
    CellMesh& m = Mesh(3);
    auto add = [&](int32_t key, uint32_t colour, int count) {
        CellMeshLayer e{};
        e.Key = key;
        const int i = m.layers.AddValues(e, 1);
        m.layers[i].Colors.AddValues(colour, count);
    };
    add(2, 0xFF0000FFu, 3);
    add(9, 0xFFFFFFFFu, 3);  // no such layer
    add(0, 0xFF808080u, 2);  // one value short
    add(1, 0x00000000u, 3);
    add(2, 0x80FF0000u, 3);  // a second entry of layer 2
    m.SyncColorLayers();
    const int32_t order[] = {-1, 0, 1, 2, 9};
    ASSERT_EQ(m.layers.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.layers[i].Key, order[i]) << i;
        EXPECT_EQ(m.layers[i].Colors.Count(), 3) << i;
    }
    EXPECT_EQ(m.layers[1].Colors[2], kLayerGrey);  // padded with its default
    float c[4];
    paint::UnpackColor(m.layers[3].Colors[0], c);
    EXPECT_NEAR(c[0], 127, 1);  // blue: 255 x (1 - 128/255)
    EXPECT_NEAR(c[2], 128, 1);  // red: 255 x 128/255
    EXPECT_EQ(m.layers[3].Colors[0] >> 24, 255u);
    EXPECT_NE(Result(m, 0), kLayerGrey);  // recomposited
}

}  // namespace
}  // namespace voxel
