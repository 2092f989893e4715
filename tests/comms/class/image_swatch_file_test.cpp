/*
 * Drives an image swatch through its load, release and describe steps with no real textures. Two
 * fake functions are installed in the engine's hook tables: one turns a file name into a handle
 * using Files, the other turns a handle into size and format using Textures. The fixture refills
 * both tables and zeroes the load counter before each test, then takes the hooks out again. Tests
 * change File or Image, call Update or DescribeImage, and check the resulting handle, text and
 * number of loads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "ClassEngine/hooks.h"
#include "comms/class/class_hooks.h"
#include "comms/class/records.h"
#include "comms/core/image.h"

namespace {

using comms::cImage;
using comms::cImageSwatchFile;

// What the fake query reports for one handle. The depth d selects the kind of image in the
// descriptions: 0 gives Cube, 1 gives 1D or 2D, and 8 gives 3D.
struct Facts {
    int w, h, d, format, levels;
};
std::map<std::string, int>& Files() {
    static std::map<std::string, int> f;
    return f;
}
std::map<int, Facts>& Textures() {
    static std::map<int, Facts> t;
    return t;
}
int loads = 0;
int lastSampler = 0;

// Counts failed loads too. The lookup is case-sensitive, so a needless reload of "GOOD.PNG" would
// return -1 and show up in the state test.
int FakeLoad(const char* name, int sampler) {
    ++loads;
    lastSampler = sampler;
    auto it = Files().find(name);
    return it == Files().end() ? -1 : it->second;
}
// Returns false for an unknown handle and leaves the outputs unwritten, so the caller must check
// the result before using them.
bool FakeInfo(int handle, int* w, int* h, int* d, int* format, int* levels) {
    auto it = Textures().find(handle);
    if (it == Textures().end()) return false;
    *w = it->second.w, *h = it->second.h, *d = it->second.d, *format = it->second.format;
    *levels = it->second.levels;
    return true;
}

class ImageSwatchFile : public ::testing::Test {
protected:
    // The tables and the counter are shared by the tests in this file, so they are set afresh here
    // and not left as the previous test had them.
    void SetUp() override {
        loads = 0;
        Files() = {{"good.png", 5}, {"other.png", 6}};
        Textures() = {{5, {256, 128, 1, cImage::Rgba8, 9}}, {6, {64, 1, 1, cImage::R8, 1}}};
        hooks::Get().loadTextureWithSampler = FakeLoad;
        comms::class_hooks::Get().textureInfo = FakeInfo;
    }
    void TearDown() override {
        hooks::Get().loadTextureWithSampler = nullptr;
        comms::class_hooks::Get().textureInfo = nullptr;
    }
};

TEST_F(ImageSwatchFile, StateTable) {
    cImageSwatchFile f;
    EXPECT_EQ(f.Image, -1);
    f.Update();  // no image, no file: nothing
    EXPECT_EQ(loads, 0);

    f.File = "missing.png";  // cannot be loaded: File and Info are cleared
    f.Info = "stale";
    f.Update();
    EXPECT_EQ(f.Image, -1);
    EXPECT_STREQ(f.File.text, "");
    EXPECT_STREQ(f.Info.text, "");

    f.File = "good.png";
    f.Update();
    EXPECT_EQ(f.Image, 5);
    EXPECT_EQ(lastSampler, -1);
    EXPECT_STREQ(f.Info.text, "256 x 128, Rgba8, 2D, 9 mipmaps");
    EXPECT_STREQ(f.LoadedFile.text, "good.png");

    f.File = "GOOD.PNG";  // only the case changed: no reload
    f.Update();
    f.Update();
    EXPECT_EQ(f.Image, 5);
    EXPECT_EQ(loads, 2);  // the missing file and good.png, once each

    f.File = "other.png";  // another file: released now, loaded next frame
    f.Update();
    EXPECT_EQ(f.Image, -1);
    f.Update();
    EXPECT_EQ(f.Image, 6);
    // With height and depth both 1 the image counts as 1D and just the width is printed; a single
    // level reads as "No mipmaps".
    EXPECT_STREQ(f.Info.text, "64, R8, 1D, No mipmaps");

    f.File = "";  // cleared: the image stays, the description goes
    f.Update();
    EXPECT_EQ(f.Image, 6);
    EXPECT_STREQ(f.Info.text, "");
    EXPECT_STREQ(f.LoadedFile.text, "");

    // An image set by its owner without a loaded file takes File as loaded.
    f.File = "good.png";
    f.Update();
    EXPECT_STREQ(f.LoadedFile.text, "good.png");
    // The table gives good.png the handle 5, so a handle still at 6 shows that the name was
    // adopted without a load.
    EXPECT_EQ(f.Image, 6);
}

TEST_F(ImageSwatchFile, DescriptionsOfEveryKind) {
    struct Case {
        Facts facts;
        const char* info;
    };
    const Case cases[] = {
        {{256, 128, 1, cImage::Rgba8, 9}, "256 x 128, Rgba8, 2D, 9 mipmaps"},
        {{16, 16, 8, cImage::Rgb8, 1}, "16 x 16 x 8, Rgb8, 3D, No mipmaps"},
        {{32, 32, 0, cImage::Dxt1, 6}, "32 x 32, Dxt1, Cube, 6 mipmaps"},
        {{0, 0, 1, cImage::Rgba8, 1}, ""},  // neither 1D nor 2D: no description
    };
    for (const Case& c : cases) {
        // Handle 7 is given new facts on each pass, and a new swatch makes sure no text is left
        // over from the case before.
        Textures()[7] = c.facts;
        cImageSwatchFile f;
        f.Image = 7;
        f.DescribeImage();
        EXPECT_STREQ(f.Info.text, c.info);
    }
    cImageSwatchFile f;
    f.Image = 99;  // unknown handle
    f.Info = "x";
    f.DescribeImage();
    EXPECT_STREQ(f.Info.text, "");
}

TEST_F(ImageSwatchFile, Caption) {
    cImageSwatchFile f;
    bool append = false;
    EXPECT_STREQ(f.GetTreeCaption(&append).text, "");
    // The flag started as false, so it is set even when the caption is empty.
    EXPECT_TRUE(append);
    f.File = "a.png";
    EXPECT_STREQ(f.GetTreeCaption(&append).text, " - a.png");
}

}  // namespace
