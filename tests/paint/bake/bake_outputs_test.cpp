// The bake's maps turned into files: displacement scale and encodings, the
// file kind by name, output names per texture set, and the files of one set.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/io/sample_image.h"
#include "paint/bake/bake_outputs.h"
#include "paint/bake/bake_params.h"
#include "scene/model/paint_scene.h"
#include "tests/support/temp_files.h"

namespace {

using paint::kBakeNoValue;

// The set is created with new and handed to UVSets by pointer. The order of calls fixes its index,
// so the first call makes set 0, the second set 1. The tests below rely on that when they pass a
// set index.
void AddSet(scene::PaintScene& s, const char* name) {
    auto* set = new scene::RTUVSet();
    set->Name.Set(name);
    s.UVSets.Add(set);
}

// An all-zero map still gives a scale of 1.05, the same as a map whose values are 1, so the
// encoders have no division by zero. Zero then lands in the middle of each range: 0.5, 32768 and
// 0x80 per channel.
TEST(BakeOutputsTest, FlatDisplacementEncodings) {
    const int w = 4, h = 4;
    std::vector<float> flat(size_t(w * h), 0.0f);
    const float S = paint::DisplacementScale(flat.data(), w, h);
    EXPECT_FLOAT_EQ(S, 1.05f);
    float f[16];
    uint16_t s16[16];
    uint32_t s8[16];
    paint::EncodeDisplacementFloat(flat.data(), f, 16, S, 0);
    paint::EncodeDisplacement16(flat.data(), s16, 16, S);
    paint::EncodeDisplacement8(flat.data(), s8, 16, S);
    EXPECT_EQ(f[5], 0.5f);
    EXPECT_EQ(s16[5], 32768);
    EXPECT_EQ(s8[5], 0xFF808080u);

    // Texels without a value, and the other float conventions.
    const float values[4] = {kBakeNoValue, 2.1f, -2.1f, 100.0f};
    // With a scale of 2.1 the 16-bit code is value * 32767 / 2.1 + 32768. So 2.1 gives 65535, -2.1
    // gives 1, and 100 is held at 65535 instead of wrapping round. A texel without a value gets
    // the fixed code 1872.
    paint::EncodeDisplacement16(values, s16, 4, 2.1f);
    EXPECT_EQ(s16[0], 1872);
    EXPECT_EQ(s16[1], 65535);
    EXPECT_EQ(s16[2], 1);
    EXPECT_EQ(s16[3], 65535);
    paint::EncodeDisplacement8(values, s8, 4, 2.1f);
    // The empty texel has unequal colour bytes, while a real value has the same byte in all three,
    // as the next two lines show. That keeps a hole distinguishable from a depth.
    EXPECT_EQ(s8[0], 0xFF000080u);
    EXPECT_EQ(s8[1], 0xFFFFFFFFu);
    EXPECT_EQ(s8[2], 0xFF010101u);
    // One row per value and one column per type. Type 1 keeps the value, type 2 divides it by the
    // scale, and type 3 adds 0.5: 2.1 becomes 2.1, 1.0 and 2.6. The 100 in the last row shows that
    // the float forms don't clamp.
    const float want[4][3] = {{2.1f, 1.0f, 2.6f}, {-2.1f, -1.0f, -1.6f}, {100.0f, 100.0f / 2.1f, 100.5f}};
    for (int type = 1; type <= 3; ++type) {
        paint::EncodeDisplacementFloat(values, f, 4, 2.1f, type);
        uint32_t bits;
        // The empty pattern is a NaN as a float and would compare unequal even to itself, so its
        // bits are compared instead.
        std::memcpy(&bits, &f[0], 4);
        EXPECT_EQ(bits, 0xFFFFFFFFu);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(f[i + 1], want[i][type - 1]) << type << " " << i;
    }
}

TEST(BakeOutputsTest, ScaleIgnoresIsolatedSpikesAndEdges) {
    // 5 x 5: a spike in the middle, 1 elsewhere, the border larger still.
    std::vector<float> d(25, 1.0f);
    // Index i is the first row and 20 + i the last.
    for (int i = 0; i < 5; ++i) d[size_t(i)] = d[size_t(20 + i)] = 50.0f;
    // Index 12 is column 2 of row 2, the middle. Neither this 30 nor the 50 of the border rows may
    // reach the scale, or real detail would be squeezed into a small part of the range.
    d[12] = 30.0f;
    EXPECT_FLOAT_EQ(paint::DisplacementScale(d.data(), 5, 5), 1.05f * 1.0f);
    d[6] = kBakeNoValue;  // a texel whose neighbourhood has a hole is not counted
    EXPECT_FLOAT_EQ(paint::DisplacementScale(d.data(), 5, 5), 1.05f);
}

// The spelling decides the kind: "tiff" means float but "tif" means 16 bits. Case doesn't matter,
// and an empty name falls back to 8 bits.
TEST(BakeOutputsTest, KindByName) {
    struct {
        const char* name;
        int kind;
    } cases[] = {{"d.tiff", paint::kDisplacementFloat}, {"D.EXR", paint::kDisplacementFloat},
                 {"d.tif", paint::kDisplacement16Bit}, {"d.png", paint::kDisplacement8Bit},
                 {"", paint::kDisplacement8Bit}};
    for (const auto& c : cases) EXPECT_EQ(paint::DisplacementKindOf(c.name), c.kind) << c.name;
}

TEST(BakeOutputsTest, NamesPerTextureSet) {
    scene::PaintScene s;
    AddSet(s, "A");
    AddSet(s, "B");
    AddSet(s, "../up:x\\y/z");
    // The last two arguments are the set's index and the number of sets. With one set the name
    // stays as it is; with more, "_" and the set's name go in before the extension.
    EXPECT_EQ(paint::MakeBakeOutputName("x.png", s, 0, 1), "x.png");
    EXPECT_EQ(paint::MakeBakeOutputName("x.png", s, 0, 2), "x_A.png");
    EXPECT_EQ(paint::MakeBakeOutputName("x.png", s, 1, 2), "x_B.png");
    EXPECT_EQ(paint::MakeBakeOutputName("C:\\maps\\body.png", s, 0, 2), "C:\\maps\\body_A.png");
    // The dot belongs to the folder, not to an extension, so the suffix goes at the very end.
    EXPECT_EQ(paint::MakeBakeOutputName("/m.d/body", s, 1, 3), "/m.d/body_B");
    // A set name cannot lead the file out of its folder.
    EXPECT_EQ(paint::MakeBakeOutputName("/m/x.png", s, 2, 3), "/m/x___up_x_y_z.png");
    // Index 7 has no set in the scene. The name gets an empty suffix, and nothing is read beyond
    // the list.
    EXPECT_EQ(paint::MakeBakeOutputName("/m/x.png", s, 7, 3), "/m/x_.png");
}

class BakeFiles : public ::testing::Test {
protected:
    std::string dir;
    paint::BakeParams params;
    paint::BakeOutputNames names;
    paint::BakeBuffers buffers;
    scene::PaintScene s;
    void SetUp() override {
        comms::cIO::Init();
        dir = testing_support::MakeTempDir("bakefiles");
        AddSet(s, "A");
    }
    void TearDown() override { testing_support::RemoveTree(dir); }
    std::string Path(const char* n) const { return dir + "/" + n; }
    // An 8 x 8 bake whose middle 4 x 4 texels were reached.
    void Bake(bool pad) {
        params.CreatePadding = pad;
        // A failed ASSERT leaves only this helper; the calling test goes on. Allocate must also
        // put the empty values back, since one test bakes several times with the same buffers.
        ASSERT_TRUE(buffers.Allocate(8, 8, params, names));
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x) {
                const size_t i = size_t(y * 8 + x);
                // A map that wasn't asked for has an empty vector, so each one is tested before it
                // is indexed.
                if (!buffers.Displacement.empty()) buffers.Displacement[i] = 0.0f;
                if (!buffers.Specular.empty()) buffers.Specular[i] = 0xFF000000u | 0x404040u;
                if (!buffers.TangentNormal.empty()) buffers.TangentNormal[i] = 0xFF8080FFu;
                if (!buffers.Colour.empty()) buffers.Colour[i] = 0xFF112233u;
            }
        // Set 0 of 1, so the files get exactly the names that the test then looks for.
        paint::WriteBakeOutputs(buffers, params, names, s, 0, 1);
    }
};

TEST_F(BakeFiles, DisplacementFilesOfEachKind) {
    names.Displacement = Path("d16.tif");
    params.DisplcementMap.Set(names.Displacement.c_str());
    Bake(true);
    comms::SampleImage in;
    ASSERT_TRUE(in.Load(names.Displacement.c_str()));
    EXPECT_EQ(in.GetBitsPerSample(), 16);
    const uint16_t* t = reinterpret_cast<const uint16_t*>(in.GetLayer(0));
    // Texel (3, 3) lies inside the island, which covers 2 to 5 both ways. Column 1 on the next
    // line lies just outside it and has a value only through padding.
    EXPECT_EQ(t[3 * 8 + 3], 32768);
    EXPECT_EQ(t[3 * 8 + 1], 32768);  // padded

    names.Displacement = Path("dfloat.tiff");
    params.DisplcementMap.Set(names.Displacement.c_str());
    Bake(false);
    ASSERT_TRUE(in.Load(names.Displacement.c_str()));
    EXPECT_EQ(in.GetBitsPerSample(), 32);
    uint32_t corner;
    std::memcpy(&corner, in.GetLayer(0), 4);
    EXPECT_EQ(corner, 0xFFFFFFFFu);  // unpadded: the empty pattern stays
    EXPECT_EQ(in.GetSample(3, 3, 0), 0.5f);

    names.Displacement = Path("d.exr");
    params.DisplcementMap.Set(names.Displacement.c_str());
    Bake(true);
    ASSERT_TRUE(in.Load(names.Displacement.c_str()));
    EXPECT_EQ(in.GetSample(1, 1, 0), 0.5f);
    EXPECT_EQ(in.GetSample(3, 3, 0), 0.5f);
}

TEST_F(BakeFiles, SpecularGoesIntoTheNormalMapAlpha) {
    names.TangentNormal = Path("tsnm.png");
    params.StoreSpecularToTSNM = true;
    // No specular name is given, yet the map must exist, because its value 0x40 becomes the alpha
    // byte of the normal: 0xFF8080FF turns into 0x408080FF.
    Bake(true);
    EXPECT_FALSE(buffers.Specular.empty());
    EXPECT_EQ(buffers.TangentNormal[3 * 8 + 3], 0x408080FFu);
    // Padding filled the normals around the island with their neighbours.
    EXPECT_EQ(buffers.TangentNormal[3 * 8 + 1] & 0xFFFFFFu, 0x8080FFu);
    EXPECT_TRUE(testing_support::PathExists(names.TangentNormal));
    EXPECT_FALSE(testing_support::PathExists(Path("spec.png")));
}

TEST(BakeBuffersTest, OnlyTheNamedMapsAreMade) {
    paint::BakeParams p;
    paint::BakeOutputNames n;
    paint::BakeBuffers b;
    // Without names no map is made, but this still counts as success.
    ASSERT_TRUE(b.Allocate(4, 2, p, n));
    EXPECT_TRUE(b.Colour.empty() && b.Specular.empty() && b.Displacement.empty() && b.WorldNormal.empty());
    n.Colour = "c.png";
    n.WorldNormal = "w.png";
    n.Displacement = "d.png";
    ASSERT_TRUE(b.Allocate(4, 2, p, n));
    EXPECT_EQ(b.Colour.size(), 8u);
    EXPECT_EQ(b.Colour[7], paint::kBakeEmptyColour);
    EXPECT_EQ(b.WorldNormal[0], paint::kBakeFlatNormal);
    EXPECT_EQ(b.Displacement[3], kBakeNoValue);
    b.Colour[0] = 1;
    // Refill puts the empty value back over the 1 written above, so the buffers can serve another
    // bake.
    b.Refill();
    EXPECT_EQ(b.Colour[0], paint::kBakeEmptyColour);
    b.Release();
    EXPECT_TRUE(b.Colour.empty());
}

}  // namespace
