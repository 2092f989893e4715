/*
 * Checks the mesh material record, the number-to-text helpers, the cFile reader and writer, and
 * the splitting of texture slot text into options and paths. A shared sample material feeds the
 * construction, copy and binary tests, so its values reappear as the expected results there. The
 * binary tests write into a NamedBuffer, move its position back to 0 and read into a fresh
 * material. The file tests work on real files through a fixture, and the locale test changes
 * process-wide state that it has to put back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <string>

#include "comms/core/namedbuffer.h"
#include "comms/io/meshfile.h"
#include "comms/io/meshmaterial.h"
#include "comms/io/meshtext.h"
#include "tests/comms/io/mesh_fixture.h"

namespace comms {
namespace {

// Neighbouring fields get different values, so a field that is swapped or skipped in copying or
// serializing shows up. The single extra block holds five bytes, which the size and offset sums in
// the binary tests depend on.
cMeshMaterial Sample() {
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f}, diffuse[4] = {0.5f, 0.6f, 0.7f, 0.8f},
                specular[4] = {0.9f, 1.0f, 1.1f, 1.2f};
    cMeshMaterial m("Brass", ambient, diffuse, specular, 40.0f);
    m.Luminosity = 1, m.Reflection = 2, m.Spare1 = 3, m.Transparency = 4, m.Translucency = 5, m.Spare2 = 7;
    m.Smoothing = true;
    m.SmoothingAngle = 0.75f;
    cMeshDataBlock block;
    block.tag = 0x4E4F4453;
    for (uint8_t b : {1, 2, 3, 4, 5}) block.bytes.Add(b);
    m.ExtraBlocks.Add(block);
    m.TextureSlots[0].Path.Set("brass.png");
    return m;
}

TEST(MeshMaterial, PresetConstructorDefaults) {
    const cMeshMaterial m = Sample();
    EXPECT_STREQ(m.Name.text, "Brass");
    EXPECT_FLOAT_EQ(m.Color[0], 1.0f / 255.0f);
    EXPECT_EQ(m.Color[3], 1.0f);
    EXPECT_EQ(m.Ambient[2], 0.3f);
    EXPECT_EQ(m.Glossiness[0], 0.0f);
    EXPECT_EQ(m.Glossiness[3], 1.0f);
    EXPECT_EQ(m.Shininess, 40.0f);
    // The preset constructor numbers each slot by its index, while a default-constructed material
    // has Kind 0 even in slot 5.
    for (int i = 0; i < kMeshTextureSlots; ++i) EXPECT_EQ(m.TextureSlots[i].Kind, i);
    const cMeshMaterial plain;
    EXPECT_EQ(plain.TextureSlots[5].Kind, 0);
}

TEST(MeshMaterial, CopyPropertiesKeepsTheTargetsTextures) {
    const cMeshMaterial source = Sample();
    cMeshMaterial target;
    target.TextureSlots[1].Path.Set("keep.png");
    target.ExtraBlocks.Add(cMeshDataBlock());
    source.CopyPropertiesTo(target);
    EXPECT_STREQ(target.Name.text, "Brass");
    EXPECT_EQ(target.Specular[1], 1.0f);
    EXPECT_EQ(target.Spare2, 7.0f);
    EXPECT_TRUE(target.Smoothing);
    // Blocks are appended, not replaced: the target's own empty block stays at index 0 and the
    // copied one lands at index 1.
    EXPECT_EQ(target.ExtraBlocks.count, 2);
    EXPECT_EQ(target.ExtraBlocks[1].bytes.count, 5);
    EXPECT_TRUE(target.TextureSlots[0].Path.IsEmpty());
    EXPECT_STREQ(target.TextureSlots[1].Path.text, "keep.png");
}

TEST(MeshMaterial, BinaryRecordRoundTrip) {
    const cMeshMaterial source = Sample();
    NamedBuffer buffer;
    // The expected total is 134 bytes. The seven floats are Shininess and the six set one by one
    // in Sample, from Luminosity to Spare2.
    source.WriteBinary(buffer);
    // Blocks (4 + 8 + 5), version, five colours, seven floats, a byte, the angle.
    EXPECT_EQ(buffer.Size(), 4 + 13 + 4 + 80 + 28 + 1 + 4);
    buffer.position = 0;
    cMeshMaterial read;
    // The record carries neither name nor texture paths, so values set before the read must
    // survive it.
    read.Name.Set("mine");
    read.TextureSlots[2].Path.Set("mine.png");
    read.ReadBinary(buffer);
    EXPECT_STREQ(read.Name.text, "mine");
    EXPECT_STREQ(read.TextureSlots[2].Path.text, "mine.png");
    // Comparing bytes demands bit-exact floats, with no rounding on the way through the buffer.
    EXPECT_EQ(std::memcmp(read.Color, source.Color, sizeof read.Color), 0);
    EXPECT_EQ(std::memcmp(read.Glossiness, source.Glossiness, sizeof read.Glossiness), 0);
    EXPECT_EQ(read.Translucency, 5.0f);
    EXPECT_EQ(read.Spare2, 7.0f);
    EXPECT_TRUE(read.Smoothing);
    EXPECT_EQ(read.SmoothingAngle, 0.75f);
    ASSERT_EQ(read.ExtraBlocks.count, 1);
    EXPECT_EQ(read.ExtraBlocks[0].tag, 0x4E4F4453u);
    EXPECT_EQ(read.ExtraBlocks[0].bytes[4], 5);
}

TEST(MeshMaterial, OtherVersionsAndShortRecordsReadOnlyWhatIsThere) {
    NamedBuffer buffer;
    Sample().WriteBinary(buffer);
    // Offset 17 is the low byte of the version, just after the 4 leading bytes and the 13-byte
    // block. A change to Sample's block moves it.
    buffer.bytes[4 + 13] = 2;  // version 2: only the blocks are read
    buffer.position = 0;
    cMeshMaterial read;
    read.ReadBinary(buffer);
    EXPECT_EQ(read.ExtraBlocks.count, 1);
    // 1.0 is the default; Sample's diffuse red is 0.5, so this proves the colours were not read.
    EXPECT_EQ(read.Diffuse[0], 1.0f);
    EXPECT_FALSE(read.Smoothing);

    // A block longer than the record ends the blocks; nothing else is read.
    NamedBuffer hostile;
    // The third value is the block's length: it claims 1 << 30 bytes when none follow.
    for (int32_t v : {3, 7, 1 << 30}) hostile.WriteInt(v);
    hostile.position = 0;
    cMeshMaterial untouched;
    untouched.ReadBinary(hostile);
    EXPECT_EQ(untouched.ExtraBlocks.count, 0);
    EXPECT_EQ(untouched.Diffuse[0], 1.0f);

    // Cut after the colours: the floats read as 0.
    NamedBuffer cut;
    Sample().WriteBinary(cut);
    // Keeps 101 bytes, which ends the record exactly after the fifth colour.
    cut.bytes.count = 4 + 13 + 4 + 80;
    cut.position = 0;
    cMeshMaterial partial;
    partial.ReadBinary(cut);
    EXPECT_EQ(partial.Ambient[1], 0.2f);
    EXPECT_EQ(partial.Spare2, 0.0f);
    EXPECT_EQ(partial.SmoothingAngle, 0.0f);
}

TEST(NumberText, AlwaysADecimalPoint) {
    EXPECT_STREQ(Float3ToText(1.5f, -2.0f, 0.25f), "1.500000 -2.000000 0.250000");
    // 0.0078125 is exactly halfway between 0.007812 and 0.007813, and the tie goes to the even
    // last digit.
    EXPECT_STREQ(Float2ToText(0.0078125f, 1e7f), "0.007812 10000000.000000");
    EXPECT_STREQ(FloatToText(-0.0f), "-0.000000");
    EXPECT_EQ(SafeFloat(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(SafeFloat(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Large but still finite, so it passes unchanged; only infinity and NaN become 0 here.
    EXPECT_EQ(SafeFloat(-3.4e38f), -3.4e38f);
    // The text is edited in place, hence an array and not a pointer to a literal. The separator
    // follows the current locale: comma to point here, point to comma in the loop below.
    char text[] = "0,5 1.25";
    LocalizeDecimalSeparator(text);
    EXPECT_STREQ(text, "0.5 1.25");
    // Under a locale with a decimal comma (when the machine has one).
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        // Locale names differ between machines. The first one that can be set is tested, and with
        // none installed the loop checks nothing.
        if (!std::setlocale(LC_NUMERIC, name)) continue;
        EXPECT_STREQ(Float3ToText(1.5f, -2.0f, 0.25f), "1.500000 -2.000000 0.250000");
        char local[] = "0.5";
        LocalizeDecimalSeparator(local);
        EXPECT_STREQ(local, "0,5");
        break;
    }
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are EXPECT, not ASSERT, because an early return would skip this line. The old name is held
    // in a std::string since later setlocale calls may overwrite the returned text.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

class MeshFile : public mesh_testing::MeshFiles {};

TEST_F(MeshFile, TokensAndLittleEndianValues) {
    Put("tokens.txt", "  solid  name");
    cFile file;
    ASSERT_TRUE(file.Open(Path("tokens.txt").c_str(), false));
    cStr token;
    // Leading delimiters are skipped and a run of them counts as one; a read that finds no further
    // token returns false.
    ASSERT_TRUE(file.ReadToken(token, " \t\r\n", 100));
    EXPECT_STREQ(token.text, "solid");
    ASSERT_TRUE(file.ReadToken(token, " \t\r\n", 100));
    EXPECT_STREQ(token.text, "name");
    EXPECT_FALSE(file.ReadToken(token, " \t\r\n", 100));
    EXPECT_TRUE(file.AtEnd());

    cFile out;
    ASSERT_TRUE(out.Open(Path("values.bin").c_str(), true));
    out.WriteDWord(0x11223344);
    out.WriteWord(0x5566);
    out.WriteFloat(1.0f);
    out.WriteText("ab");
    // 4 + 2 + 4 + 2 bytes: WriteText adds no terminating zero.
    EXPECT_EQ(out.Position(), 12);
    EXPECT_TRUE(out.Close());
    ASSERT_TRUE(file.Open(Path("values.bin").c_str(), false));
    EXPECT_EQ(file.Size(), 12);
    EXPECT_EQ(file.ReadDWord(), 0x11223344u);
    EXPECT_EQ(file.ReadWord(), 0x5566);
    EXPECT_EQ(file.ReadFloat(), 1.0f);
    EXPECT_EQ(file.ReadByte(), 'a');
    file.Rewind();
    // The low byte of 0x11223344 comes first in the file.
    EXPECT_EQ(file.ReadByte(), 0x44);
    char rest[32];
    // One of the 12 bytes is already consumed, so a request for 32 returns the 11 that remain.
    EXPECT_EQ(file.Read(rest, 32), 11);
    EXPECT_EQ(file.ReadDWord(), 0u);  // past the end
    // Nothing open: everything answers 0.
    cFile closed;
    EXPECT_EQ(closed.ReadDWord(), 0u);
    EXPECT_TRUE(closed.AtEnd());
    EXPECT_FALSE(closed.Open(Path("missing").c_str(), false));
    EXPECT_EQ(closed.Size(), 0);
}

// Options keep their trailing space, so options followed by fullPath gives back the slot text,
// apart from backslashes turned into slashes. The folder must match up to a separator: "/outer"
// does not count as inside "/out".
TEST(MapReferenceTest, PathsFromTheModelsFolderWithForwardSlashes) {
    struct Case {
        const char* slot;
        const char* model;
        const char* options;
        const char* full;
        const char* fromModel;
    } cases[] = {
        {"/out/head_main_color.png", "/out/head.obj", "", "/out/head_main_color.png", "head_main_color.png"},
        {"C:\\out\\maps\\a.tga", "C:\\out\\head.fbx", "", "C:/out/maps/a.tga", "maps/a.tga"},
        {"/out/maps/a.tga", "/out\\head.dae", "", "/out/maps/a.tga", "maps/a.tga"},
        // Outside the model's folder the full path stays.
        {"/elsewhere/a.tga", "/out/head.obj", "", "/elsewhere/a.tga", "/elsewhere/a.tga"},
        {"/outer/a.tga", "/out/head.obj", "", "/outer/a.tga", "/outer/a.tga"},
        // Options before the path are kept apart.
        {"-bm 0.250000 /out/head_disp.tif", "/out/head.obj", "-bm 0.250000 ", "/out/head_disp.tif", "head_disp.tif"},
        {"-blendu off -bm 2 x.png", "m.obj", "-blendu off -bm 2 ", "x.png", "x.png"},
        {"", "/out/head.obj", "", "", ""},
    };
    for (const Case& c : cases) {
        const MapReference r = ReferToMap(c.slot, c.model);
        EXPECT_EQ(r.options, c.options) << c.slot;
        EXPECT_EQ(r.fullPath, c.full) << c.slot;
        EXPECT_EQ(r.fromModel, c.fromModel) << c.slot;
    }
}

}  // namespace
}  // namespace comms
