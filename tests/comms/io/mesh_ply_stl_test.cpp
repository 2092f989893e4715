/*
 * Checks how cMeshIO reads and writes PLY and STL. Each test builds a file from text or raw bytes,
 * or has SaveMesh write one, then compares the mesh LoadMesh returns, or the bytes on disk, with
 * exact values. Ply and Stl are two names for one fixture, whose Put, Get and Path handle the
 * files, so the alias only sets the suite name. Several tests index mesh->polygons directly. It is
 * a flat list in which a header record (corner count, material word, object) is followed by one
 * record per corner (position, texture coordinate, normal), so a triangle takes four records.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "comms/io/mesh_ply.h"
#include "comms/io/mesh_stl.h"
#include "tests/comms/io/mesh_fixture.h"

namespace comms {
namespace {

using mesh_testing::Corners;
using mesh_testing::LogLines;
using mesh_testing::MakeMesh;
using Polys = std::vector<std::vector<int>>;
using Ply = mesh_testing::MeshFiles;
using Stl = mesh_testing::MeshFiles;

using mesh_testing::Bytes4;
using mesh_testing::Float4;

// The part of a header after the format line, so that a test can put its own first lines before
// it. In a binary file it calls for 3 vertices of 12 bytes, 36 in all, and then one face of 1 + 4
// * n bytes.
const char* kXyzHeader =
    "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
    "element face 1\nproperty list uchar int vertex_indices\nend_header\n";

// Saves a quad and a triangle and checks the file twice: as raw bytes, then as a loaded mesh.
// Faces of different sizes show that each list carries its own count.
TEST_F(Ply, BinaryRoundTripWithColours) {
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}}, {{0, 1, 2, 3}, {2, 1, 0}}));
    // Only the first colour has an alpha other than zero. One channel is full in each of the
    // others, so that swapped channels would show.
    for (uint32_t c : {0x10203040u, 0x00ff0000u, 0x0000ff00u, 0x000000ffu}) mesh->vertexColours.Add(c);
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("quad.ply").c_str()));
    const std::string bytes = Get("quad.ply");
    EXPECT_EQ(bytes.rfind("ply\nformat binary_little_endian 1.0\ncomment by Quillom\nelement vertex 4\n", 0), 0u);
    // The 11 is the length of "end_header" and its newline, so body is the offset of the first
    // vertex byte.
    const size_t body = bytes.find("end_header\n") + 11;
    // A vertex takes 15 bytes: three floats and three colour bytes, with no alpha. The faces are a
    // count byte with four 4-byte indices (17) and one with three (13), so the body is 60 + 17 +
    // 13 = 90 bytes.
    EXPECT_EQ(bytes.size(), body + 4 * 15 + (1 + 16) + (1 + 12));
    std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh(Path("quad.ply").c_str()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->positions.count, 4);
    // The file keeps Z up: (x, y, z) went in as (x, -z, y).
    for (int i = 0; i < 4; ++i) {
        const cVec3& p = mesh->positions[i];
        // Loading does not turn the axes back, so the two meshes differ by the rotation: point 3
        // goes in as (0, 1, 0.5) and comes back as (0, -0.5, 1).
        EXPECT_EQ(back->positions[i], cVec3(p.x, -p.z, p.y)) << i;
    }
    EXPECT_EQ(Corners(*back), (Polys{{0, 1, 2, 3}, {2, 1, 0}}));
    ASSERT_EQ(back->vertexColours.count, 4);
    // The alpha 0x10 is lost, since the file has no place for it, and comes back as 0xff. Red,
    // green and blue are kept.
    EXPECT_EQ(back->vertexColours[0], 0xff203040u);
    EXPECT_EQ(back->vertexColours[3], 0xff0000ffu);
    EXPECT_STREQ(back->materials[0].Name.text, "plyMaterial");
    EXPECT_STREQ(back->objects[0].Name.text, "plyObject");
    ASSERT_EQ(back->textureNames.count, 1);
    EXPECT_STREQ(back->textureNames[0].text, "plyMaterial");
}

// Reads the same values in both byte orders from a record whose coordinates are out of order and
// not aligned, so the loader has to find x, y and z by the header's offsets.
TEST_F(Ply, BigEndianTwinAndCoordinatesAtTheirOffsets) {
    for (bool big : {false, true}) {
        std::string file = std::string("ply\nformat ") + (big ? "binary_big_endian" : "binary_little_endian") +
                           " 1.0\nelement vertex 3\nproperty float z\nproperty uchar flags\nproperty float y\n"
                           "property float x\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
        // A record is z at offset 0, the one-byte flags at 4, y at 5 and x at 9, 13 bytes
        // together. Vertex 0 is written as 3, 'F', 2, 1 and must load as (1, 2, 3); vertex 2 as 9,
        // 'F', 8, 7.
        for (int i = 0; i < 3; ++i) file += Float4(float(3 * i + 3), big) + "F" + Float4(float(3 * i + 2), big) +
                                            Float4(float(3 * i + 1), big);
        // The corner count is a single byte and the same in both files; only the indices change
        // with the byte order.
        file += std::string(1, '\3') + Bytes4(0, big) + Bytes4(1, big) + Bytes4(2, big);
        Put("twin.ply", file);
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("twin.ply").c_str()));
        ASSERT_NE(mesh, nullptr) << big;
        EXPECT_EQ(mesh->positions[0], cVec3(1, 2, 3)) << big;
        EXPECT_EQ(mesh->positions[2], cVec3(7, 8, 9)) << big;
        EXPECT_EQ(Corners(*mesh), (Polys{{0, 1, 2}})) << big;
        // A uchar property that is not named as a colour must not be taken for one.
        EXPECT_EQ(mesh->vertexColours.count, 0);
    }
}

// Headers that name their types with the sized names (as numpy-based and
// other writers do) read as the classic names: float32 is float, uint8 is
// uchar, int32 and uint32 are int and uint, in the vertex records and in the
// face list.
TEST_F(Ply, SizedTypeNamesReadAsTheirClassicTwins) {
    // Each case mixes sized and classic names. A type read with the wrong size would move all that
    // follows it, so the positions, colours and corners below check the sizes too.
    struct Case {
        const char* vertex;  // the properties after x, y and z
        const char* list;
        int extra;           // bytes of the properties after the coordinates
    } cases[] = {
        {"property uint8 red\nproperty uint8 green\nproperty uint8 blue\n", "list uint8 int32", 3},
        {"property uchar red\nproperty uint8 green\nproperty uchar blue\nproperty int16 flags\n", "list uint8 uint32",
         5},
        {"property int8 a\nproperty uint16 b\nproperty float64 c\nproperty uint8 red\nproperty uint8 green\n"
         "property uint8 blue\n",
         "list uchar int32", 1 + 2 + 8 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::string file = std::string("ply\nformat binary_little_endian 1.0\nelement vertex 3\n") +
                           "property float32 x\nproperty float32 y\nproperty float32 z\n" + c.vertex +
                           "element face 1\nproperty " + c.list + " vertex_indices\nend_header\n";
        const uint8_t rgb[3][3] = {{200, 30, 10}, {20, 210, 40}, {5, 60, 220}};
        for (int i = 0; i < 3; ++i) {
            // The three axes get different values, for example (1.5, 2, -1) for vertex 1, so that
            // a shifted or swapped coordinate can't go unnoticed.
            file += Float4(float(i) + 0.5f) + Float4(float(2 * i)) + Float4(-float(i));
            // Zeros fill the properties before the colours. In the last case these are 1 + 2 + 8 =
            // 11 bytes, so red lands at offset 11 of the 14.
            std::string extra(size_t(c.extra), '\0');
            // The colours are the last three bytes of each record.
            for (int k = 0; k < 3; ++k) extra[size_t(c.extra - 3 + k)] = char(rgb[i][k]);
            // The case with 5 extra bytes has its int16 flags after the colours, so the layout
            // made above does not fit it and is replaced: three colour bytes, then "ab" as the
            // flags.
            if (c.extra == 5) extra = std::string(1, char(rgb[i][0])) + char(rgb[i][1]) + char(rgb[i][2]) + "ab";
            file += extra;
        }
        file += std::string(1, '\3') + Bytes4(0, false) + Bytes4(1, false) + Bytes4(2, false);
        Put("sized.ply", file);
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("sized.ply").c_str()));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->positions.count, 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh->positions[i], cVec3(float(i) + 0.5f, float(2 * i), -float(i)));
        EXPECT_EQ(Corners(*mesh), (Polys{{0, 1, 2}}));
        ASSERT_EQ(mesh->vertexColours.count, 3);
        // Colours are packed as alpha, red, green, blue from the high byte down, with alpha 0xff
        // when the file has none: 200, 30, 10 becomes 0xffc81e0a.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mesh->vertexColours[i],
                      0xff000000u | uint32_t(rgb[i][0]) << 16 | uint32_t(rgb[i][1]) << 8 | uint32_t(rgb[i][2]))
                << i;
    }
}

TEST_F(Ply, AsciiFiles) {
    // The text holds the loose forms the reader has to accept: a decimal comma ("1,5" is 1.5), one
    // line that ends in a carriage return among others that don't, a comment in the header, and a
    // last line without a newline.
    Put("ascii.ply",
        "ply\nformat ascii 1.0\ncomment made by hand\nelement vertex 4\nproperty float x\nproperty float y\n"
        "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nelement face 1\n"
        "property list uchar int vertex_indices\nend_header\n"
        "0 0 0 255 0 0\n1,5 0 0 0 255 0\r\n1 1 0 0 0 255\n0 1 0.25 9 9 9\n4 0 1 2 3");
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("ascii.ply").c_str()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->positions[1], cVec3(1.5f, 0, 0));
    EXPECT_EQ(mesh->positions[3], cVec3(0, 1, 0.25f));
    EXPECT_EQ(Corners(*mesh), (Polys{{0, 1, 2, 3}}));
    ASSERT_EQ(mesh->vertexColours.count, 4);
    EXPECT_EQ(mesh->vertexColours[0], 0xffff0000u);
    EXPECT_EQ(mesh->vertexColours[1], 0xff00ff00u);
    EXPECT_EQ(mesh->vertexColours[2], 0xff0000ffu);
    EXPECT_EQ(mesh->vertexColours[3], 0xff090909u);
}

// Colours written as text: Blender's layout (normals, then uchar colours and
// alpha), float colours of 0..1 and 16-bit ones; a line cut before its
// colours keeps the grey.
TEST_F(Ply, AsciiColoursComeInAsWritten) {
    // The expected colours show the scaling to bytes. Floats are multiplied by 255 and rounded:
    // 0.8 gives 204 (cc), 0.25 gives 63.75 and so 64 (40), 0.1 gives 26 (1a). Of the 16-bit
    // values, 65535 gives ff, 32896 gives 80 and 257 gives 01.
    struct Case {
        const char* name;
        const char* properties;
        const char* line;
        uint32_t colour;
    } cases[] = {
        {"after the normals, with alpha",
         "property float nx\nproperty float ny\nproperty float nz\nproperty uchar red\nproperty uchar green\n"
         "property uchar blue\nproperty uchar alpha\n",
         "0 0 1 200 120 40 255", 0xffc87828u},
        {"floats of 0..1", "property float red\nproperty float green\nproperty float blue\n", "0.8 0.25 0.1",
         0xffcc401au},
        {"16-bit", "property ushort red\nproperty ushort green\nproperty ushort blue\n", "65535 32896 257",
         0xffff8001u},
        {"cut before its colours", "property float red\nproperty float green\nproperty float blue\n", "",
         0xff808080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The face element is declared with a count of zero, so a file of a single point and no
        // faces has to load as well.
        std::string text = std::string("ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                                       "property float z\n") +
                           c.properties + "element face 0\nproperty list uchar int vertex_indices\nend_header\n" +
                           "3 4 5 " + c.line + "\n";
        Put("colours.ply", text);
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("colours.ply").c_str()));
        ASSERT_NE(mesh, nullptr);
        // Holds for the cut line too: its vertex still gets an entry in the list, filled with the
        // grey, so colours stay in step with positions.
        ASSERT_EQ(mesh->vertexColours.count, 1);
        EXPECT_EQ(mesh->vertexColours[0], c.colour);
    }
}

// Texture coordinates a PLY carries per vertex (Blender writes s and t after
// the normals, before the colours) come in on every corner of that vertex,
// in ASCII and in binary files; a property whose name only begins with "s"
// is none.
TEST_F(Ply, PerVertexTextureCoordinatesComeInOnTheCorners) {
    // These fractions are exact in binary and short in decimal, so they pass through the "%g" text
    // unchanged and can be compared with == in all three formats.
    const float uv[3][2] = {{0.125f, 0.75f}, {0.5f, 0.25f}, {0.875f, 0.5f}};
    const std::string head =
        "element vertex 3\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
        "property float ny\nproperty float nz\nproperty float s\nproperty float t\nproperty uchar red\n"
        "property uchar green\nproperty uchar blue\nproperty uchar alpha\nelement face 1\n"
        "property list uchar uint vertex_indices\nend_header\n";
    for (const char* format : {"ascii", "binary_little_endian", "binary_big_endian"}) {
        SCOPED_TRACE(format);
        // The first letter tells the binary formats from ASCII, and "big" within the name then
        // picks the byte order for Float4 and Bytes4.
        const bool binary = format[0] == 'b', big = std::strstr(format, "big") != nullptr;
        std::string file = std::string("ply\nformat ") + format + " 1.0\n" + head;
        for (int i = 0; i < 3; ++i) {
            // In the order of the header: position, normal, then s and t. The four colour bytes
            // follow separately, since they are not floats.
            const float row[8] = {float(i), float(i % 2), 0, 0, 0, 1, uv[i][0], uv[i][1]};
            if (binary) {
                for (float f : row) file += Float4(f, big);
                // The same colour the text line writes: 200, 120, 40 and alpha 255.
                file += std::string("\xc8\x78\x28\xff", 4);
            } else {
                char line[128];
                std::snprintf(line, sizeof line, "%g %g %g %g %g %g %g %g 200 120 40 255\n", row[0], row[1], row[2],
                              row[3], row[4], row[5], row[6], row[7]);
                file += line;
            }
        }
        // The face starts at vertex 2, so corner number and vertex number differ. Coordinates
        // handed out in corner order instead of by vertex would fail below.
        file += binary ? std::string(1, '\3') + Bytes4(2, big) + Bytes4(0, big) + Bytes4(1, big) : "3 2 0 1\n";
        Put("uvs.ply", file);
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("uvs.ply").c_str()));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(Corners(*mesh), (Polys{{2, 0, 1}}));
        // Record 0 is the header, so the corners are 1 to 3. The index b is checked against the
        // list before it is used, and the expected pair is looked up by the corner's position a:
        // corner 1 names vertex 2 and must get (0.875, 0.5).
        for (int k = 1; k <= 3; ++k) {
            const RawPolyRecord& c = mesh->polygons[k];
            ASSERT_GE(c.b, 0) << k;
            ASSERT_LT(c.b, mesh->uvs.count) << k;
            EXPECT_EQ(mesh->uvs[c.b].x, uv[c.a][0]) << k;
            EXPECT_EQ(mesh->uvs[c.b].y, uv[c.a][1]) << k;
        }
        ASSERT_EQ(mesh->vertexColours.count, 3);
        EXPECT_EQ(mesh->vertexColours[1], 0xffc87828u);
    }
    // Neither "scalar_s", which ends in s, nor "tt", which begins with t, is a texture coordinate,
    // so the corners must carry -1, the mark for none.
    Put("scalar.ply", std::string("ply\nformat ascii 1.0\n") +
                          "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                          "property float scalar_s\nproperty float tt\nelement face 1\n"
                          "property list uchar int vertex_indices\nend_header\n0 0 0 1 1\n1 0 0 1 1\n0 1 0 1 1\n"
                          "3 0 1 2\n");
    std::unique_ptr<PolyMesh> plain(cMeshIO::LoadMesh(Path("scalar.ply").c_str()));
    ASSERT_NE(plain, nullptr);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(plain->polygons[k].b, -1) << k;
}

// Each broken file must give a null mesh and a log line that names its own fault, so that a file
// refused for some other reason does not pass.
TEST_F(Ply, HostileAndUnreadableFiles) {
    const std::string xyz = std::string("ply\nformat binary_little_endian 1.0\n") + kXyzHeader;
    std::string triangle;
    for (int i = 0; i < 9; ++i) triangle += Float4(float(i));
    triangle += std::string(1, '\3') + Bytes4(0, false) + Bytes4(1, false) + Bytes4(2, false);
    // The sound file is loaded first. The cases that reuse xyz and triangle are then known to fail
    // by what was changed in them.
    Put("good.ply", xyz + triangle);
    ASSERT_NE(std::unique_ptr<PolyMesh>(cMeshIO::LoadMesh(Path("good.ply").c_str())), nullptr);

    // Some numbers behind the cases: the vertices need 36 bytes, and "short body" keeps 30. In
    // "truncated faces" the count byte is octal 200, or 128 corners, which need 512 bytes where 20
    // follow. The wide record is 12 + 70 * 4 = 292 bytes. Two billion vertices of 12 bytes pass
    // what 32 bits can hold, and 2222222221 is itself above the largest signed 32-bit integer, so
    // the size checks must not wrap.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"upper case", "PLY\n" + std::string(kXyzHeader), "Not a PLY file"},
        {"no end", "ply\nformat ascii 1.0\nelement vertex 3\n", "The header has no end"},
        {"double x", "ply\nformat ascii 1.0\nelement vertex 1\nproperty double x\nproperty float y\n"
                     "property float z\nend_header\n0 0 0\n",
         "No 4-byte x, y and z"},
        {"short body", xyz + triangle.substr(0, 30), "shorter than the header's counts"},
        {"huge count", "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\nproperty float x\n"
                       "property float y\nproperty float z\nend_header\n" + triangle,
         "shorter than the header's counts"},
        {"truncated faces", xyz + triangle.substr(0, 36) + std::string(1, '\200') + std::string(20, '\0'),
         "The faces end early"},
        {"wide record", "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
                        "property float y\nproperty float z\n" + [] {
                            std::string p;
                            for (int i = 0; i < 70; ++i) p += "property float pad" + std::to_string(i) + "\n";
                            return p;
                        }() + "end_header\n" + std::string(292, '\0'),
         "Vertex records over 268 bytes"},
        {"colour first", "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty uchar red\n"
                         "property float x\nproperty float y\nproperty float z\nend_header\n" + std::string(13, '\0'),
         "Colour properties before the coordinates"},
        {"int list", "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                     "property float z\nelement face 1\nproperty list int int vertex_indices\nend_header\n" +
                         triangle + "\0\0\0",
         "not one list of uchar counts"},
        {"edges first", "ply\nformat ascii 1.0\nelement edge 1\nproperty int a\nelement vertex 1\n"
                        "property float x\nproperty float y\nproperty float z\nend_header\n0\n0 0 0\n",
         "not the first two"},
        {"ascii huge counts", "ply\nformat ascii 1.0\nelement vertex 2222222221\nproperty float x\nproperty float y\n"
                              "property float z\nelement face 8\nproperty list uchar int vertex_indices\nend_header\n"
                              "0 0 0\n3 0 1 2\n",
         "shorter than the header's counts"},
        {"ascii short", "ply\nformat ascii 1.0\n" + std::string(kXyzHeader) + "0 0 0\n1 0 0\n0 1 0\n3 0 1\n",
         "A face line lacks corners"},
        {"ascii letters", "ply\nformat ascii 1.0\n" + std::string(kXyzHeader) + "0 0 0\nx y z\n0 1 0\n3 0 1 2\n",
         "A vertex line lacks coordinates"},
    };
    for (const auto& c : cases) {
        Put("hostile.ply", c.bytes);
        LogLines log;
        EXPECT_EQ(cMeshIO::LoadMesh(Path("hostile.ply").c_str()), nullptr) << c.name;
        EXPECT_TRUE(log.Has(c.message)) << c.name;
    }
}

// One binary STL facet of 50 bytes: a normal (12), three corners (36) and two zero bytes at the
// end. The normal is +Z whatever the corners are.
std::string Facet(const float corners[9]) {
    std::string f = Float4(0) + Float4(0) + Float4(1);
    for (int i = 0; i < 9; ++i) f += Float4(corners[i]);
    return f + std::string(2, '\0');
}

// Builds a whole binary STL of 84 + 50 * n bytes. The header text is padded with spaces, or cut,
// to 80 bytes, and the count follows at offset 80. A negative count means the true number of
// facets; any other value is written as given, so a test can make the header disagree with the
// body.
std::string BinaryStl(const std::string& header, const std::vector<std::array<float, 9>>& facets, int count = -1) {
    std::string s = header;
    s.resize(80, ' ');
    s += Bytes4(uint32_t(count < 0 ? int(facets.size()) : count), false);
    for (const auto& f : facets) s += Facet(f.data());
    return s;
}

TEST_F(Stl, BinaryFilesWeldSharedCorners) {
    // The two triangles share the edge from (1, 0, 0) to (0, 1, 0), so six corners weld into four
    // positions. They are numbered as they first appear: the second triangle finds 1, adds 3 and
    // finds 2.
    const std::vector<std::array<float, 9>> two = {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 1, 0}};
    // A header that begins with "solid" does not make a binary file ASCII.
    Put("two.stl", BinaryStl("solid but binary", two));
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("two.stl").c_str()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->positions.count, 4);
    EXPECT_EQ(Corners(*mesh), (Polys{{0, 1, 2}, {1, 3, 2}}));
    EXPECT_STREQ(mesh->objects[0].Name.text, "default");
    EXPECT_STREQ(mesh->materials[0].Name.text, "default");

    // In a model a thousand units across, 0.004 apart merge and 0.006 apart
    // stay two.
    for (const auto& [gap, positions] : {std::pair{0.004f, 7}, std::pair{0.006f, 8}}) {
        // Only the corner (gap, 1, 0) decides the count. The first triangle gives 3 positions, the
        // second adds (1, 1, 0) and the far one 3 more, which makes 7. When the gap is too wide to
        // merge with (0, 1, 0), it adds the eighth.
        const std::vector<std::array<float, 9>> big = {{0, 0, 0, 1, 0, 0, 0, 1, 0},
                                                       {1, 0, 0, 1, 1, 0, gap, 1, 0},
                                                       {1000, 0, 0, 1001, 0, 0, 1000, 1, 0}};
        Put("big.stl", BinaryStl("", big));
        mesh.reset(cMeshIO::LoadMesh(Path("big.stl").c_str()));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->positions.count, positions) << gap;
    }

    // A count above the facets the file holds reads those it holds.
    Put("short.stl", BinaryStl("x", two, 1000000).substr(0, 84 + 50 + 20));
    mesh.reset(cMeshIO::LoadMesh(Path("short.stl").c_str()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Corners(*mesh), (Polys{{0, 1, 2}}));

    // A binary file too short for its header is refused, without a stall.
    Put("tiny.stl", "\x01\x02\x03");
    LogLines log;
    EXPECT_EQ(cMeshIO::LoadMesh(Path("tiny.stl").c_str()), nullptr);
    EXPECT_TRUE(log.Has("too short for a binary STL"));
}

// Facets of a strip of n triangles along x: n / 2 squares w wide.
std::vector<std::array<float, 9>> Strip(int n, float w) {
    // Triangles 2k and 2k + 1 form the square that begins at x = k * w. A strip of n triangles, n
    // even, has n + 2 distinct corners.
    std::vector<std::array<float, 9>> f;
    for (int i = 0; i < n; ++i) {
        // The integer division gives both triangles of a square the same x. The right edge is
        // computed as x + w and the next square's left edge as a product, so the two can differ in
        // the last bit and need a small tolerance to weld.
        const float x = float(i / 2) * w;
        if (i % 2 == 0)
            f.push_back({x, 0, 0, x + w, 0, 0, x, w, 0});
        else
            f.push_back({x + w, 0, 0, x + w, w, 0, x, w, 0});
    }
    return f;
}

// The weld tolerance grows with the model. These cases check that it neither collapses triangles
// that are small beside it nor leaves corners unjoined that coincide.
TEST_F(Stl, SmallAndDenseModelsKeepTheirCorners) {
    const float e = 0.004f;  // a 4 mm tetrahedron in metres
    const std::array<float, 3> t[4] = {{0, 0, 0}, {e, 0, 0}, {0, e, 0}, {0, 0, e}};
    // Makes a facet from three corner numbers of the tetrahedron, so that shared corners are equal
    // bit for bit.
    auto facet = [&](int a, int b, int c) {
        return std::array<float, 9>{t[a][0], t[a][1], t[a][2], t[b][0], t[b][1], t[b][2], t[c][0], t[c][1], t[c][2]};
    };
    // 400 triangles make 200 squares, with 2 * 201 = 402 corners once welded. A fixed tolerance of
    // a few thousandths would join neighbours here.
    std::vector<std::array<float, 9>> dense = Strip(400, 0.001f);  // 0.001 apart over 0.2 units
    // The small triangle's edges are 0.001 long, a fifth of the tolerance. Its three corners and
    // the far triangle's three make 6.
    std::vector<std::array<float, 9>> tinyInBig = {{0, 0, 0, 0.001f, 0, 0, 0, 0.001f, 0},
                                                   {1000, 0, 0, 1001, 0, 0, 1000, 1, 0}};
    std::vector<std::array<float, 9>> twice = {{0, 0, 0, 1e-4f, 0, 0, 0, 1e-4f, 0},
                                               {1e-4f, 0, 0, 1e-4f, 1e-4f, 0, 0, 1e-4f, 0}};
    // The first triangle gives 3 positions. The sliver reuses (0, 0, 0), keeps (0.001, 0, 0) as
    // its own and adds (0, 0, 1); with the far triangle's three that makes 8.
    std::vector<std::array<float, 9>> sliver = {{0, 0, 0, 1, 0, 0, 0, 1, 0},
                                                {0.001f, 0, 0, 0, 0, 0, 0, 0, 1},
                                                {1000, 0, 0, 1001, 0, 0, 1000, 1, 0}};
    struct Case {
        const char* name;
        std::vector<std::array<float, 9>> facets;
        int positions;
    } cases[] = {
        {"tetrahedron", {facet(0, 2, 1), facet(0, 1, 3), facet(1, 2, 3), facet(0, 3, 2)}, 4},
        {"dense strip", dense, 402},
        // The tolerance is 0.005 here, but one triangle's corners stay apart.
        {"tiny triangle in a big model", tinyInBig, 6},
        // Shared corners weld however small the model.
        {"small quad", twice, 4},
        // A sliver whose second corner is an earlier corner exactly and whose
        // first lies within the tolerance of it: the exact one keeps the
        // position, and no two positions are equal.
        {"sliver on an earlier corner", sliver, 8},
    };
    for (const Case& c : cases) {
        Put("small.stl", BinaryStl("", c.facets));
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("small.stl").c_str()));
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(mesh->positions.count, c.positions) << c.name;
        // Compares each pair once, since a count alone would not show two equal positions that
        // should have been one.
        for (int i = 0; i < mesh->positions.count; ++i)
            for (int j = i + 1; j < mesh->positions.count; ++j)
                EXPECT_FALSE(mesh->positions[i] == mesh->positions[j]) << c.name << ": " << i << " and " << j;
        const Polys polys = Corners(*mesh);
        // Welding must not drop a facet: there is one polygon for each, and below, each still has
        // three different corners.
        ASSERT_EQ(polys.size(), c.facets.size()) << c.name;
        for (const auto& p : polys) {
            ASSERT_EQ(p.size(), 3u) << c.name;
            EXPECT_TRUE(p[0] != p[1] && p[1] != p[2] && p[0] != p[2]) << c.name;
        }
    }
}

TEST_F(Stl, AsciiSolidsAndFacets) {
    // The file mixes what the reader has to take: both line endings, a facet of four vertices, a
    // decimal comma, a remark after the numbers, a loop without a facet line and an "endsolid"
    // without a name.
    Put("part.stl",
        "solid part\r\n facet normal 0 0 1\r\n  outer loop\r\n   vertex 0 0 0\r\n   vertex 1 0 0\r\n"
        "   vertex 1 1 0\r\n   vertex 0,5 1 0 # comma\r\n  endloop\r\n endfacet\r\nendsolid part\r\n"
        "solid other\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 1\nendloop\nendfacet\n"
        "endsolid other\nsolid part\nouter loop\nvertex 0 0 0\nvertex 0 0 1\nvertex 0 1 0\nendloop\nendsolid\n");
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("part.stl").c_str()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->objects.count, 2);
    EXPECT_STREQ(mesh->objects[0].Name.text, "part");
    EXPECT_STREQ(mesh->objects[1].Name.text, "other");
    // Corners are welded across solids, not only within one. The second facet finds 0 and 1 and
    // adds (0, 0, 1) as 4; the third finds 0 and 4 and adds (0, 1, 0) as 5.
    EXPECT_EQ(Corners(*mesh), (Polys{{0, 1, 2, 3}, {0, 1, 4}, {0, 4, 5}}));
    EXPECT_EQ(mesh->positions[3], cVec3(0.5f, 1, 0));
    // The quad fills records 0 to 4, so the next headers are at 5 and 9. In a header, c is the
    // object's index.
    EXPECT_EQ(mesh->polygons[5].c, 1);
    EXPECT_EQ(mesh->polygons[9].c, 0);  // the second "solid part" goes on with the first object

    // The vertex line has two numbers instead of three. The whole file is refused, and the message
    // quotes the line.
    Put("bad.stl", "solid x\nouter loop\nvertex 1 2\n");
    LogLines log;
    EXPECT_EQ(cMeshIO::LoadMesh(Path("bad.stl").c_str()), nullptr);
    EXPECT_TRUE(log.Has("cMeshStl::DecodeStl(): Too few position coordinates: \"vertex 1 2\"."));
}

// A file that holds less than its header or its syntax promises keeps the
// whole triangles it holds, and says what is missing.
TEST_F(Stl, CutFilesKeepWhatIsWholeAndSayWhatIsMissing) {
    const std::vector<std::array<float, 9>> ten = Strip(10, 1.0f);
    std::string ascii = "solid cut\n";
    for (int i = 0; i < 60; ++i) {
        const float x = float(i);
        char facet[256];
        std::snprintf(facet, sizeof facet,
                      "facet normal 0 0 1\n outer loop\n  vertex %g 0 0\n  vertex %g 0 0\n  vertex %g 1 0\n endloop\n"
                      "endfacet\n",
                      x, x + 1, x);
        ascii += facet;
    }
    ascii += "endsolid cut\n";
    // Makes sure that the cut below really removes something.
    ASSERT_GT(ascii.size(), 2000u);
    const std::string asciiCut = ascii.substr(0, 2000);
    // The whole facets before the cut, counted in the text itself.
    int loops = 0;
    // A facet counts as whole once its "endloop" is in the text. The expected number comes from
    // the cut text itself and so does not depend on how long "%g" makes each line.
    for (size_t at = asciiCut.find("endloop"); at != std::string::npos; at = asciiCut.find("endloop", at + 1)) ++loops;
    // The binary cut leaves five facets and half of the sixth. The count of 2^31 is written over
    // bytes 80 to 83 of a file with three facets; read as a signed 32-bit number it would be
    // negative, yet the message must give it in full.
    const struct {
        const char* name;
        std::string bytes;
        int triangles;
        std::string told;  // empty: nothing missing
    } cases[] = {
        {"whole binary", BinaryStl("x", ten), 10, ""},
        {"binary cut at half", BinaryStl("x", ten).substr(0, 84 + 50 * 5 + 25), 5,
         "it holds 5 of the 10 triangles its header announces"},
        {"binary count of 2^31", BinaryStl("x", {ten[0], ten[1], ten[2]}).replace(80, 4, Bytes4(0x80000000u, false)), 3,
         "it holds 3 of the 2147483648 triangles its header announces"},
        {"whole text", ascii, 60, ""},
        {"text cut at 2,000 bytes", asciiCut, loops,
         "it ends before its \"endsolid\" line, after " + std::to_string(loops) + " whole facets"},
    };
    for (const auto& c : cases) {
        Put("cut.stl", c.bytes);
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("cut.stl").c_str()));
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(Corners(*mesh).size(), size_t(c.triangles)) << c.name;
        // An empty text means that the load must report nothing. Otherwise the report has to begin
        // with the expected words, and what follows them is left open.
        if (c.told.empty()) EXPECT_EQ(cMeshIO::LastLoadShortfall(), "") << c.name;
        else EXPECT_EQ(cMeshIO::LastLoadShortfall().find(c.told), 0u) << c.name << ": " << cMeshIO::LastLoadShortfall();
    }
}

// Checks the STL writer at fixed byte offsets, then by loading the file again.
TEST_F(Stl, WritesBinaryTrianglesAndAsciiForNoPolygons) {
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, {{0, 1, 2}, {1, 3, 2}}));
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("out.stl").c_str()));
    const std::string bytes = Get("out.stl");
    ASSERT_EQ(bytes.size(), 84u + 2 * 50);
    EXPECT_EQ(bytes.rfind("Exported from Quillom\n", 0), 0u);
    EXPECT_EQ(bytes.substr(80, 4), Bytes4(2, false));
    // Z up in the file: the facet normal +Z of the program's flat sheet is -Y
    // there, the corner (0, 2, 0) is (0, 0, 2); no coordinate is written "-0".
    EXPECT_EQ(bytes.substr(84, 12), Float4(0) + Float4(-1) + Float4(0));
    EXPECT_EQ(bytes.substr(84 + 12 + 12, 12), Float4(2) + Float4(0) + Float4(0));
    EXPECT_EQ(bytes.substr(84 + 12 + 24, 12), Float4(0) + Float4(0) + Float4(2));
    EXPECT_EQ(mesh->positions[2], cVec3(0, 2, 0));  // the caller's mesh as it was
    std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh(Path("out.stl").c_str()));
    ASSERT_NE(back, nullptr);
    // The weld numbers corners by first appearance, 0, 1, 2 and then 3, which for this mesh is the
    // order it had before the save.
    EXPECT_EQ(Corners(*back), Corners(*mesh));

    // With no polygons the writer falls back to a text file that holds an empty solid, and still
    // reports success.
    std::unique_ptr<PolyMesh> empty(MakeMesh({}, {}));
    ASSERT_TRUE(cMeshIO::SaveMesh(empty.get(), Path("empty.stl").c_str()));
    EXPECT_EQ(Get("empty.stl"), "solid object\r\nendsolid object\r\n");
}

}  // namespace
}  // namespace comms
