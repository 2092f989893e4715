#pragma once
// A paint model of 2 x 2 unit quads (positions 0..2 in x and y, UVs 0..1)
// whose corners carry the tangent +x and bitangent +y, with one render target
// holding a 16 x 16 texel store; layers 0 and 1, layer 0 current.

#include <gtest/gtest.h>

#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/options/option_values.h"

namespace testing_frames {

struct FramesFixture : ::testing::Test {
    scene::PaintScene scene;
    scene::MicroVertexGrid* grid = nullptr;
    int savedMode = 0;

    void SetUp() override {
        savedMode = ui::opt::TBN_Normalisation;
        ui::opt::TBN_Normalisation = 0;
        scene_testing::BuildQuadGrid(scene, 2);
        for (scene::FaceCorner& c : scene.Corners) {
            c.Tangent = comms::cVec3(1, 0, 0);
            c.Bitangent = comms::cVec3(0, 1, 0);
        }
        scene.SmoothNormals.Add(comms::cVec3(0, 0, 2));
        for (int id = 0; id < 2; ++id) {
            auto* layer = new scene::OneLayerInfo();
            layer->LayerID = id;
            scene.Layers.Add(layer);
        }
        scene.RebuildLayerIndex();
        scene.CurrentLayerId = 0;
        auto* rt = new scene::MRenderTarget();
        grid = new scene::MicroVertexGrid();
        ASSERT_TRUE(grid->Init(16, 16));
        grid->Scene = &scene;
        rt->Grid = grid;
        scene.RenderTargets.Add(rt);
    }
    void TearDown() override { ui::opt::TBN_Normalisation = savedMode; }

    // A corner of its own (UV, normal), not in any face.
    int Corner(float u, float v, const comms::cVec3& normal) {
        scene::FaceCorner c{};
        c.U = c.SourceU = u;
        c.V = c.SourceV = v;
        c.NormalIndex = uint32_t(scene.Normals.Add(normal));
        c.Tangent = comms::cVec3(1, 0, 0);
        c.Bitangent = comms::cVec3(0, 1, 0);
        return scene.Corners.Add(c);
    }
};

inline void ExpectVec(const comms::cVec3& a, const comms::cVec3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace testing_frames
