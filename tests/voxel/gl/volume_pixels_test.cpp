// A volume holding one ball drawn on the OpenGL renderer with the shipped
// surface shaders: the ball covers the pixels it should, lit from the
// camera's side, and an incremental frame after a second edit changes the
// picture only inside the edit's screen rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/gl/gl_fixture.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/settings/render_params.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/shader_params.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"
#include "paint/tools/render_tool.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/io/image_codecs.h"
#include "tests/support/temp_files.h"
#include "ui/options/texture_files.h"

namespace voxel {
namespace {

using gl_testing::GLWindow;
using gl_testing::LogText;

// A blue that no shade of the grey surface matches.
const comms::cColor kBackground(0.0f, 0.0f, 1.0f, 1.0f);

// The voxel scene's reset, for a fixture that is a window first.
struct Scene : testing::VoxelScene {
    static void Clear() { Reset(); }
    void TestBody() override {}
};

class VolumePixels : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ReadFromProgramFolder(QUIL_APP_DIR);
        Start();
        comms::RenderSystem::ResetForNewRenderer();
        Scene::Clear();
        const float viewport[4] = {0, 0, float(kSize), float(kSize)};
        camera.SetLookAt(comms::cVec3(24, 24, 124), comms::cVec3(24, 24, 24), 40.0f, viewport, 1.0f, 1000.0f);
        comms::cRender::SetCurrentCamera(&camera);
        comms::RenderSystem::SetupVPTM();
        SurfaceShaderFlags = 7;
        SetSurfaceShaderFlags(false, false);
        volume = new VolumeObject();
        VolumeList.Add(volume);
        auto* branch = new VoxTreeBranch();
        branch->volume = volume;
        branch->Level = 1;
        VoxLayerTree.ChildObjects.Add(branch);
        CurrentVolume = volume;
        volume->shaderParams.Load("mcubes");
        // The volume's own pixels only: no ground grid over them.
        showGrid_ = ui::opt::ShowGrid;
        ui::opt::ShowGrid = false;
    }
    void TearDown() override {
        ui::opt::ShowGrid = showGrid_;
        if (started) {
            Scene::Clear();
            comms::cRender::SetCurrentCamera(nullptr);
            comms::RenderSystem::ResetForNewRenderer();
        }
        IncrementalTarget = SurfaceTarget();
        GLWindow::TearDown();
    }
    // Adds a ball of radius r (lattice units) around c: the cells around it
    // get the union of every ball added so far and are marked changed.
    void Ball(float cx, float cy, float cz, float r) {
        balls.push_back({cx, cy, cz, r});
        const int lo[3] = {int(std::floor((cx - r - 4) / 8)), int(std::floor((cy - r - 4) / 8)),
                           int(std::floor((cz - r - 4) / 8))};
        const int hi[3] = {int((cx + r + 4) / 8), int((cy + r + 4) / 8), int((cz + r + 4) / 8)};
        testing::FillCells(*volume, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], [this](int32_t x, int32_t y, int32_t z) {
            uint16_t best = 0;
            for (const auto& b : balls) best = std::max(best, testing::Ball(b[0], b[1], b[2], b[3])(x, y, z));
            return best;
        });
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x) volume->MarkCellChanged(x, y, z, false, false);
    }
    void Frame(bool clear) {
        if (clear) {
            Renderer()->Clear(true, true, &kBackground, 1.0f);
        }
        volume->RefreshSurface(true);
        volume->DrawSurface();
        comms::RenderSystem::FlushAll();
    }
    comms::cImage Screen() {
        comms::cImage screen;
        EXPECT_TRUE(Renderer()->ReadScreen(&screen));
        return screen;
    }
    static bool IsBackground(const comms::cImage& s, int x, int y) {
        int p[3];
        Pixel(s, x, y, p);
        return p[0] <= 2 && p[1] <= 2 && p[2] >= 253;
    }

    // A surface pixel: grey, not too dark (the background colours are not).
    static bool IsSurface(const comms::cImage& s, int x, int y) {
        int p[3];
        Pixel(s, x, y, p);
        return p[0] > 20 && std::abs(p[0] - p[1]) <= 3 && std::abs(p[1] - p[2]) <= 3;
    }
    // The pixel rectangle (x0, y0, x1, y1; y up) of a box of volume space.
    std::array<int, 4> PixelsOf(const comms::cVec3& lo, const comms::cVec3& hi) {
        std::array<int, 4> r = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
        for (int c = 0; c < 8; ++c) {
            const comms::cVec4 p = comms::cVec4(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z, 1) *
                                   camera.viewProjection;
            const int x = int(std::floor((p.x / p.w * 0.5f + 0.5f) * kSize)), y = int(std::floor((p.y / p.w * 0.5f + 0.5f) * kSize));
            r[0] = std::min(r[0], x), r[1] = std::min(r[1], y), r[2] = std::max(r[2], x), r[3] = std::max(r[3], y);
        }
        return r;
    }

    comms::cViewer camera;
    bool showGrid_ = true;
    VolumeObject* volume = nullptr;
    std::vector<std::array<float, 4>> balls;
};

TEST_F(VolumePixels, ABallCoversItsDiscLitFromTheCamerasSide) {
    Ball(24, 24, 24, 12);
    FullRedraw = 1;
    Frame(true);
    const comms::cImage s = Screen();
    EXPECT_EQ(LogText().find("rror"), std::string::npos) << LogText();
    // Radius 12 seen from 100 away through 40 degrees: about 66 pixels on a
    // 400-pixel view.
    const int c = kSize / 2;
    int covered = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float d = std::hypot(float(x - c), float(y - c));
            const bool shown = !IsBackground(s, x, y);
            if (d < 60) covered += shown ? 1 : 0;
            if (d > 72 && shown) ++outside;
        }
    EXPECT_GT(covered, int(3.14f * 60 * 60 * 0.97f));
    EXPECT_EQ(outside, 0);
    // Lit, and brighter towards the light (it comes from the camera's lower
    // right) than away from it, where the fill light still shows the shape.
    int middle[3], lit[3], away[3];
    Pixel(s, c, c, middle);
    Pixel(s, c + 30, c - 30, lit);
    Pixel(s, c - 30, c + 30, away);
    EXPECT_GT(middle[0], 70);
    EXPECT_GT(lit[0], away[0] + 30);
    EXPECT_GT(away[0], 25);
}

// A normal longer than 1 carries the vertex's freeze or pose selection: the
// half of the ball whose normals are twice as long shows reddish, the other
// half stays grey.
TEST_F(VolumePixels, LongNormalsShowTheirWeight) {
    Ball(24, 24, 24, 12);
    FullRedraw = 1;
    Frame(true);
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            CellVertex& v = cell->mesh->vertices[i];
            if (v.position[0] > 24)
                for (float& n : v.normal) n *= 2;
        }
        volume->MarkCellChanged(x, y, z, true, false);
    });
    FullRedraw = 1;
    Frame(true);
    const comms::cImage s = Screen();
    const int c = kSize / 2;
    int right[3], left[3];
    Pixel(s, c + 25, c, right);
    Pixel(s, c - 25, c, left);
    EXPECT_GT(right[0], right[1] + 15) << right[0] << " " << right[1];
    EXPECT_LE(std::abs(left[0] - left[1]), 3) << left[0] << " " << left[1];
}

TEST_F(VolumePixels, TheRenderRoomShowsTheBallLitByItsLight) {
    // The render room draws the volumes itself, lit by its one default light
    // and casting shadows, not with the voxel room's pass.
    Ball(24, 24, 24, 12);
    FullRedraw = 1;
    paint::RenderTool& tool = paint::GetRenderTool();
    tool.ResetState();
    Renderer()->Clear(true, true, &kBackground, 1.0f);
    const float light[3] = {LightDirection[0], LightDirection[1], LightDirection[2]};
    tool.RenderScene();
    comms::RenderSystem::FlushAll();
    const comms::cImage s = Screen();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LightDirection[i], light[i]) << "the light comes back";
    const int c = kSize / 2;
    int covered = 0;
    for (int y = c - 50; y < c + 50; ++y)
        for (int x = c - 50; x < c + 50; ++x)
            if (std::hypot(float(x - c), float(y - c)) < 50 && !IsBackground(s, x, y)) ++covered;
    EXPECT_GT(covered, int(3.14f * 50 * 50 * 0.97f)) << LogText();
    // Lit at the strength of the render settings' brightness, not a
    // hundredth of it.
    int brightest = 0;
    for (int y = c - 40; y < c + 40; ++y)
        for (int x = c - 40; x < c + 40; ++x) {
            int p[3];
            Pixel(s, x, y, p);
            brightest = std::max(brightest, p[0]);
        }
    EXPECT_GT(brightest, 120);
    // The default light comes from the upper right, towards the camera: that
    // side of the ball is lit and casts no shadow over itself, the other lies
    // in the ball's own shade.
    int towards[3], from[3];
    Pixel(s, c + 30, c + 30, towards);
    Pixel(s, c - 30, c - 30, from);
    EXPECT_GT(towards[0], from[0] + 30);
    EXPECT_GT(towards[0], 100);
}

uint32_t FakeNow = 0;
uint32_t FakeClock() { return FakeNow; }

TEST_F(VolumePixels, AnIncrementalFrameChangesOnlyTheEditedArea) {
    auto* savedClock = SurfaceClock;
    SurfaceClock = FakeClock;
    IncrementalRender = true;
    CastShadows = false;
    IncrementalDrawingAllowed = true;
    FakeNow = 500000;
    Ball(24, 24, 24, 12);
    Frame(true);  // within 300 ms of the start: a full frame onto the screen
    const comms::cImage full = Screen();
    FakeNow += 400;
    Frame(true);  // the first still frame: full, through the incremental target
    // Another texture made since (a glyph page, say) is what the texture
    // unit holds last: the copy-back binds its own target all the same.
    comms::cImage red;
    red.Create(comms::cImage::Rgba8, 4, 4, 1, 1);
    for (int i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(red.data)[i] = 0xFF0000FFu;
    const int other = comms::cRender::CreateTextureFromImageWithSampler(&red, comms::RenderSystem::GetSamplerLinearClamp());
    EXPECT_GE(other, 0);
    FakeNow += 100;
    Frame(true);
    EXPECT_EQ(IncrementalFrame, 1);
    EXPECT_GT(CopyBacks, 0);
    const comms::cImage before = Screen();
    // The target comes back the right way up and in place.
    int moved = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) moved += IsSurface(full, x, y) != IsSurface(before, x, y) ? 1 : 0;
    EXPECT_LT(moved, 40);

    // A second, small ball to the right: the next frame changes pixels, and
    // only inside the screen rectangle of the changed cells.
    Ball(48, 24, 24, 5);
    FakeNow += 100;
    Frame(false);
    EXPECT_EQ(IncrementalFrame, 1);
    const comms::cImage after = Screen();
    const auto area = PixelsOf(comms::cVec3(32, 8, 8), comms::cVec3(64, 40, 40));
    int inside = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int a[3], b[3];
            Pixel(before, x, y, a);
            Pixel(after, x, y, b);
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
            const bool in = x >= area[0] - 2 && x <= area[2] + 2 && y >= area[1] - 2 && y <= area[3] + 2;
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    comms::cRender::DeleteTexture(other);
    SurfaceClock = savedClock;
}

TEST_F(VolumePixels, AShaderThumbnailShowsThePreviewModel) {
    // The thumbnails go to a user data folder of the test's own, as TGA.
    static const bool codecs = [] {
        comms::InstallMediaCodecs();
        comms::cIO::RegisterBuiltinCodecs();
        return true;
    }();
    (void)codecs;
    const std::string user = testing_support::MakeTempDir("quil_thumbnails_");
    comms::cIO::SetWriteFolder(user.c_str());
    ShaderList.ResetMembers(&ShaderList);
    ShaderPreviewStrct* e = MakeShaderPreview("Custom/Default/mcubes", true);
    ASSERT_NE(e, nullptr) << LogText();
    EXPECT_GE(e->texture, 0);
    EXPECT_EQ(ShaderList.Count(), 1);
    comms::cImage big, small;
    ASSERT_TRUE(ui::LoadImageRGBA(big, (user + "/Shaders/Custom/Default/mcubes_256.tga").c_str()));
    ASSERT_TRUE(ui::LoadImageRGBA(small, (user + "/Shaders/Custom/Default/mcubes_64.tga").c_str()));
    EXPECT_EQ(big.width, 256);
    EXPECT_EQ(big.height, 256);
    EXPECT_EQ(small.width, 64);
    EXPECT_EQ(small.height, 64);
    // The model fills the middle, lit; the corners stay clear.
    const uint8_t* middle = big.data + (128 * 256 + 128) * 4;
    const uint8_t* corner = big.data;
    EXPECT_GT(middle[3], 200);
    EXPECT_GT(int(middle[0]) + middle[1] + middle[2], 90);
    EXPECT_EQ(corner[3], 0);
    // A second scan reuses the files, which are newer than the source.
    ShaderList.ResetMembers(&ShaderList);
    EXPECT_NE(MakeShaderPreview("Custom/Default/mcubes", false), nullptr);
    ShaderList.ResetMembers(&ShaderList);
    comms::cIO::SetWriteFolder("");
    testing_support::RemoveTree(user);
}

}  // namespace
}  // namespace voxel
