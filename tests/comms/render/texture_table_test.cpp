/*
 * Exercises a texture table's handle reuse, path lookup, reload and unload, then power-of-two
 * sizing and small render helpers. The fixture routes file loading through a hook to FakeLoad,
 * which makes blank images whose widths come from g_files, so a test can tell one load from
 * another by width. A fake device is passed to the calls that upload or release, and its counters
 * and fail switch show when the table touches it. TearDown clears the table before it removes the
 * hook.
 */
#include "comms/render/texture_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/text_primitives.h"
#include "comms/render/render.h"
#include "comms/render/render_hooks.h"
#include "tests/comms/render/nearest_resample.h"

using namespace comms;

namespace {

// A device that records uploads and releases and keeps a token per texture.
class FakeDevice : public cTextureDevice {
public:
    int uploads = 0, releases = 0;
    bool fail = false;
    bool Upload(const cImage& image, cTextureRecord& r, cImage*) override {
        if (fail) return false;
        ++uploads;
        r.width = image.width, r.height = image.height, r.depth = image.depth, r.levels = image.mipCount;
        r.format = image.format;
        // The heap token makes a non-null device mean "uploaded"; Release has to delete it, or the
        // test leaks it.
        r.device = new int(image.width);
        return true;
    }
    void Release(cTextureRecord& r) override {
        // A record with no token is not counted, so releases holds only textures that were really
        // given up.
        if (!r.device) return;
        ++releases;
        delete static_cast<int*>(r.device);
        r.device = nullptr;
    }
};

// Image files by name (any folder, any letter case); widths tell loads apart.
std::vector<std::pair<std::string, int>> g_files;
int g_loads = 0;
bool FakeLoad(const char* path, cImage* image) {
    std::string p = path;
    // Either slash ends the folder part, so "TEXTURES\STONE.PNG" is cut to "STONE.PNG" and then
    // matches "stone.png" without regard to case.
    size_t cut = p.find_last_of("/\\");
    std::string base = cut == std::string::npos ? p : p.substr(cut + 1);
    for (auto& [name, width] : g_files)
        if (StrICmp(name.c_str(), base.c_str()) == 0) {
            // Only a successful load counts; a missing name leaves g_loads as it was.
            ++g_loads;
            image->Create(cImage::Rgba8, width, 2, 1, 1);
            return true;
        }
    return false;
}

class TextureTable : public ::testing::Test {
protected:
    void SetUp() override {
        g_files = {{"stone.png", 4}, {"wood.png", 8}};
        g_loads = 0;
        render_hooks::Get().loadImage = FakeLoad;
    }
    void TearDown() override {
        table.Clear(device);
        render_hooks::Get().loadImage = nullptr;
    }
    int Image(int width) {
        cImage img;
        img.Create(cImage::Rgba8, width, 1, 1, 1);
        return table.CreateFromImage(&img, device);
    }
    FakeDevice device;
    cTextureTable table;
};

TEST_F(TextureTable, DeletedHandlesComeBackLastFreedFirst) {
    // The handles run from 0 to 6 in order. Freeing 3 and then 5 makes the next creations return
    // 5, then 3, and only then the new handle 7.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(Image(1 + i), i);
    table.Delete(3, device);
    table.Delete(5, device);
    // If 5 were listed twice, the second creation below would return 5 again and two textures
    // would share one handle.
    table.Delete(5, device);  // twice: listed once
    EXPECT_TRUE(table.IsFree(3));
    EXPECT_EQ(table.Record(5)->width, 0);
    EXPECT_EQ(table.Record(5)->levels, 1);
    EXPECT_EQ(table.Record(5)->samplerState, -1);
    EXPECT_EQ(Image(9), 5);
    EXPECT_EQ(Image(9), 3);
    EXPECT_EQ(Image(9), 7);
    EXPECT_EQ(table.Record(-1), nullptr);
    EXPECT_EQ(table.Record(8), nullptr);
    table.Delete(42, device);  // invalid: nothing
    EXPECT_EQ(table.freeList.count, 0);
}

TEST_F(TextureTable, FindMatchesEquivalentPathsLoadAlwaysLoads) {
    int a = table.Find("textures/Stone.png", device);
    int b = table.Find("TEXTURES\\STONE.PNG", device);
    ASSERT_GE(a, 0);
    EXPECT_EQ(a, b);
    // A count of one shows that the second Find was answered from the table, not by another load.
    EXPECT_EQ(g_loads, 1);
    EXPECT_FALSE(table.Record(a)->name.IsEmpty());
    int c = table.Load("textures/Stone.png", device);
    EXPECT_NE(c, a);
    EXPECT_EQ(g_loads, 2);
    EXPECT_EQ(table.Find("", device), -1);
    EXPECT_EQ(table.Find("missing.png", device), -1);
    EXPECT_EQ(table.records.count, 2);  // the failed load registered nothing
}

TEST_F(TextureTable, MissingFileThroughTheFileSystemGivesMinusOne) {
    render_hooks::Get().loadImage = nullptr;
    EXPECT_EQ(table.Load("stone.png", device), -1);
    EXPECT_EQ(table.records.count, 0);
}

TEST_F(TextureTable, ReloadKeepsSamplerAndFailureKeepsOld) {
    int t = table.Find("stone.png", device);
    table.SetSampler(t, 2, 3);
    // A new width stands for a file changed on disk: the reload must show 16 where the first load
    // gave 4.
    g_files[0].second = 16;
    ASSERT_TRUE(table.Reload(t, device));
    EXPECT_EQ(table.Record(t)->width, 16);
    EXPECT_EQ(table.Record(t)->samplerState, 2);
    EXPECT_EQ(device.releases, 1);

    // With uploads failing, the old width and token must survive, so the old texture may be
    // released only once its replacement exists.
    device.fail = true;
    EXPECT_FALSE(table.Reload(t, device));
    EXPECT_EQ(table.Record(t)->width, 16);
    EXPECT_NE(table.Record(t)->device, nullptr);
    EXPECT_FALSE(table.Reload(Image(3), device));  // no name
    EXPECT_FALSE(table.Reload(99, device));
}

TEST_F(TextureTable, UnloadKeepsRecordsAndSamplerRules) {
    int named = table.Find("wood.png", device);
    int plain = Image(2);
    // Only the named texture is dropped, since it can be loaded again from its file. The one made
    // from an image has no such source and keeps its device.
    EXPECT_EQ(table.Unload(device), 1);
    EXPECT_EQ(table.Record(named)->device, nullptr);
    EXPECT_EQ(table.Record(named)->width, 8);
    EXPECT_NE(table.Record(plain)->device, nullptr);
    // The emptied record still answers to its name, so handles held elsewhere stay valid.
    EXPECT_EQ(table.Find("wood.png", device), named);

    table.SetSampler(plain, 5, 3);  // no such sampler
    EXPECT_EQ(table.Record(plain)->samplerState, -1);
    table.Delete(plain, device);
    table.SetSampler(plain, 1, 3);  // free handle
    EXPECT_EQ(table.Record(plain)->samplerState, -1);
}


// A side goes up when it reaches three quarters of the next power of two: 100 is at least 96 and
// gives 128, while 80 is below 96 and gives 64. The side of 3 sits exactly on the limit for 4 and
// goes up; 5 is below 6 and goes down to 4.
TEST(Pow2Upload, SidesRoundByTheThreeQuarterRule) {
    hooks::Get().resampleImage = render_testing::NearestResample;
    struct Case {
        int w, h, ew, eh;
    } cases[] = {{100, 60, 128, 64}, {80, 40, 64, 32}, {64, 64, 64, 64}, {3, 5, 4, 4}};
    for (const Case& c : cases) {
        cImage img, scratch;
        img.Create(cImage::Rgba8, c.w, c.h, 1, 1);
        const cImage* out = Pow2UploadImage(&img, &scratch);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->width, c.ew) << c.w;
        EXPECT_EQ(out->height, c.eh) << c.h;
        EXPECT_EQ(img.width, c.w);  // the source stays
    }
    hooks::Get().resampleImage = nullptr;
}

TEST(RenderValues, PrimitiveCountsAndColourBytes) {
    // Left-over vertices are dropped: ten make three triangles. A strip has one line fewer than
    // its vertices, a fan two triangles fewer, and an unknown type counts as zero.
    EXPECT_EQ(PrimitiveCount(PrimTriangles, 10), 3);
    EXPECT_EQ(PrimitiveCount(PrimLines, 5), 2);
    EXPECT_EQ(PrimitiveCount(PrimLineStrip, 5), 4);
    EXPECT_EQ(PrimitiveCount(PrimTriangleFan, 5), 3);
    EXPECT_EQ(PrimitiveCount(PrimPoints, 5), 5);
    EXPECT_EQ(PrimitiveCount(9, 5), 0);
    EXPECT_EQ(PackColorChannel(1.5f), 255);
    EXPECT_EQ(PackColorChannel(-1.0f), 0);
    // 0.5 x 255 = 127.5, which rounds up to 128; truncation would give 127.
    EXPECT_EQ(PackColorChannel(0.5f), 128);
    // This test creates no renderer, so these calls must answer with neutral values.
    EXPECT_EQ(cRender::GetRendererKind(), 0);
    EXPECT_EQ(cRender::DeleteTexture(3), 0);
    GridParams grid;
    EXPECT_EQ(grid.subdivisions, 5);
    EXPECT_TRUE(cRender::GetScissorRect().IsEmpty());
    EXPECT_EQ(cRender::GetCurrentCamera(), nullptr);
}

}  // namespace
