/*
 * Saves and loads small meshes through cMeshIO and compares the outcome with exact file text,
 * index lists or log messages. Writer tests build a PolyMesh in memory, save it under the
 * fixture's Path and search the bytes that Get returns; reader tests write text with Put, load it
 * and look into the mesh. Many checks index mesh->polygons directly, a flat list in which a header
 * record (a corner count, b material word, c object index) is followed by one record per corner (a
 * position, b texture coordinate, c normal, -1 for none). Loads must precede reads of
 * LastLoadShortfall, which tells of the latest one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comms/io/mesh_obj.h"
#include "tests/comms/io/mesh_fixture.h"

namespace comms {
namespace {

using mesh_testing::Corners;
using mesh_testing::LogLines;
using mesh_testing::MakeMesh;
using Obj = mesh_testing::MeshFiles;
using Polys = std::vector<std::vector<int>>;

// Lets expected text be written with plain \n while the comparison is made against CR LF. Pass it
// text without \r: an existing "\r\n" would come out as "\r\r\n".
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Compares whole files rather than fragments, so a change in number format, blank lines or
// statement order shows up here first.
TEST_F(Obj, WritesExactObjAndMtlBytes) {
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    for (const cVec2& t : {cVec2(0, 0), cVec2(1, 0), cVec2(0, 1)}) mesh->uvs.Add(t);
    // Record 0 is the header of the only face, so its corners are records 1 to 3, and they get
    // texture indices 0, 1 and 2. The file counts from 1, which turns these into "1/1 2/2 3/3".
    for (int k = 1; k <= 3; ++k) mesh->polygons[k].b = k - 1;
    mesh->materials[0].Name.Set("red skin");
    mesh->materials[0].TextureSlots[0].Path.Set("tex/red.png");
    // Slot 0 is written as map_Kd and slot 3 as map_bump; the slots left empty yield no line in
    // the expected MTL.
    mesh->materials[0].TextureSlots[3].Path.Set("tex/red_n.png");
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("tri.obj").c_str()));
    EXPECT_EQ(Get("tri.obj"), Crlf("# Wavefront Obj file\n"
                                   "# \n"
                                   "# verts: 3 uv-s: 3\n"
                                   "mtllib tri.mtl\n"
                                   "\ng part\n"
                                   "\nv 0.000000 0.000000 0.000000"
                                   "\nv 1.000000 0.000000 0.000000"
                                   "\nv 0.000000 1.000000 0.000000"
                                   "\n# 3 positions\n"
                                   "\nvt 0.000000 0.000000"
                                   "\nvt 1.000000 0.000000"
                                   "\nvt 0.000000 1.000000"
                                   "\n# 3 texture coordinates\n"
                                   "\n# 0 normals\n"
                                   "\nusemtl red_skin\n"
                                   "f 1/1 2/2 3/3\n"
                                   "\n# 1 faces\n"));
    EXPECT_EQ(Get("tri.mtl"), Crlf("newmtl red_skin\nNs 100.000\nd 1.00000\nillum 2\nKd 1.00000 1.00000 1.00000\n"
                                   "Ka 0.00000 0.00000 0.00000\nKs 1.00000 1.00000 1.00000\n"
                                   "Ke 0.00000e+0 0.00000e+0 0.00000e+0\nmap_Kd tex/red.png\n"
                                   "map_bump tex/red_n.png\n"));
    // The save changes the mesh it is given: the blank replaced in the written name is replaced in
    // the material too. Code that looks up the material by its old name after a save would not
    // find it.
    EXPECT_STREQ(mesh->materials[0].Name.text, "red_skin");
}

// Each text holds three positions, so the expected corners can be worked out by hand: "-3" counts
// back from the end of the list and gives 3 - 3 = 0. In the texture case "1/2" gives texture index
// 1, while "1//1" gives -1 although the file has a vt line.
TEST_F(Obj, ReadCases) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const struct {
        const char* name;
        std::string text;
        Polys corners;
        int uv;  // texture index of the first corner
    } cases[] = {
        {"plain", tri + "f 1 2 3\n", {{0, 1, 2}}, -1},
        {"negative", tri + "f -3 -2 -1\n", {{0, 1, 2}}, -1},
        {"no texture", tri + "vt 0 0\nvn 0 0 1\nf 1//1 2//1 3//1\n", {{0, 1, 2}}, -1},
        {"texture", tri + "vt 0 0\nvt 1 1\nf 1/2 2/1 3/-1\n", {{0, 1, 2}}, 1},
        {"continued", "v 0 0 0\nv 1 \\\n0 0\nv 0 1 0\nf 1 2 \\\r\n 3\n", {{0, 1, 2}}, -1},
        {"two corners", tri + "f 1 2\nf 3 2 1 # comment\n", {{2, 1, 0}}, -1},
        {"blank lines", "\r\n\r\n" + tri + "\n\n\tf\t1  2 3\n", {{0, 1, 2}}, -1},
    };
    for (const auto& c : cases) {
        Put("case.obj", c.text);
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("case.obj").c_str()));
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(Corners(*mesh), c.corners) << c.name;
        // Record 1 is the first corner of the first face kept. In the "two corners" case that is a
        // corner of "f 3 2 1", because "f 1 2" leaves no header behind.
        EXPECT_EQ(mesh->polygons[1].b, c.uv) << c.name;
        // Without g, usemtl or mtllib lines the reader still supplies one object, one material and
        // one UV set, each called "default", so the indices in a face header have something to
        // point at.
        ASSERT_EQ(mesh->objects.count, 1) << c.name;
        EXPECT_STREQ(mesh->objects[0].Name.text, "default") << c.name;
        ASSERT_EQ(mesh->materials.count, 1) << c.name;
        EXPECT_STREQ(mesh->materials[0].Name.text, "default") << c.name;
        ASSERT_EQ(mesh->textureNames.count, 1) << c.name;
        EXPECT_STREQ(mesh->textureNames[0].text, "default") << c.name;
    }
}

// A block of tricky lines that reads the same wherever it stands in a file:
// every index counts back from the end of its list. Comments (trailing, and
// ones that hold face text), line continuations after LF and CR LF, mixed
// line ends, blank lines, tabs, faces without texture coordinates or
// normals, groups taken up again by name, vertex colours and an overlong
// comment line.
std::string TrickyBlock(int commentLength) {
    // The block adds four positions, two texture coordinates and one normal, so "-4/-2/-1" means
    // 0/0/0 in the first block and 4/2/1 in the second. Any v, vt or vn line added here shifts
    // these indices and calls for new counts and strides in the test below.
    return "# block of tricky lines f 1 2 3\n"
           "v 0.5 -1.25e1 3,75\r\n"
           "v  1.0\t2.0 3.0 # trailing comment\n"
           "v 4 5 \\\n6\n"
           "v 7.125 8 9\n"
           "vt 0.25 0.75\n"
           "vt 1 0\r\n"
           "vn 0 0 1\n"
           "\n\r\n"
           "g Body\n"
           "f -4/-2/-1 -3/-1/-1 -2/-2/-1\n"
           "f -3//-1 -2//-1 -1//-1\n"
           "f -4/-2 -3/-1 -1/-2\r\n"
           "f -1 -2 \\\r\n -3 -4\n"
           "#MRGB ff0000ff00ff00ff\n"
           "g Arm\n"
           "f\t-2  -1 -4 # comment f 1 2 3\n"
           "#" + std::string(size_t(commentLength), 'x') + "\n" +
           "usemtl skin\n"
           "f -1 -2 -3\n";
}

TEST_F(Obj, LargeFilesReadInPiecesGiveTheMeshOfOneReading) {
    // One block read alone, then thousands of them in one file of several
    // megabytes: the file's mesh is the block's, repeated. The overlong
    // comment is cut into two lines by the line limit; at 2046 characters
    // the limit falls just before the line end, so a piece cut there does
    // not start a line and the file is read again in one piece.
    for (const int commentLength : {2999, 2046}) {
        // Names the comment length in every failure message, as the same assertions run for both
        // lengths.
        SCOPED_TRACE(commentLength);
        const std::string block = TrickyBlock(commentLength);
        Put("block.obj", block);
        std::unique_ptr<PolyMesh> one(cMeshIO::LoadMesh(Path("block.obj").c_str()));
        ASSERT_NE(one, nullptr);
        ASSERT_EQ(one->positions.count, 4);
        ASSERT_EQ(one->uvs.count, 2);
        ASSERT_EQ(one->normals.count, 1);
        ASSERT_EQ(one->vertexColours.count, 2);
        ASSERT_EQ(one->objects.count, 2);
        // These six faces come from the f lines outside comments; "f 1 2 3" inside a comment must
        // not add a seventh. The fourth has four corners and is joined from two lines by the
        // backslash.
        ASSERT_EQ(Corners(*one), (Polys{{0, 1, 2}, {1, 2, 3}, {0, 1, 3}, {3, 2, 1, 0}, {2, 3, 0}, {3, 2, 1}}));
        // The block is about 3,300 or 2,400 characters long, which gives roughly 1,500 or 2,100
        // copies. Rounding down means that the file holds whole blocks only.
        const int blocks = int(5000000 / block.size());
        std::string text;
        for (int k = 0; k < blocks; ++k) text += block;
        Put("many.obj", text);
        std::unique_ptr<PolyMesh> many(cMeshIO::LoadMesh(Path("many.obj").c_str()));
        ASSERT_NE(many, nullptr);
        ASSERT_EQ(many->positions.count, 4 * blocks);
        ASSERT_EQ(many->uvs.count, 2 * blocks);
        ASSERT_EQ(many->normals.count, blocks);
        ASSERT_EQ(many->vertexColours.count, 2 * blocks);
        // Still two objects: every later "g Body" and "g Arm" goes on with the object of that name
        // from the first block. That is also why the header's object index can be compared below
        // without an offset.
        ASSERT_EQ(many->objects.count, 2);
        // One material serves the faces before the first usemtl as well as those after it, so the
        // material words agree between the first block and the later ones.
        ASSERT_EQ(many->materials.count, 1);
        ASSERT_EQ(many->polygons.count, one->polygons.count * blocks);
        for (int k = 0; k < blocks; ++k) {
            for (int i = 0; i < 4; ++i) ASSERT_EQ(many->positions[4 * k + i], one->positions[i]) << k;
            for (int i = 0; i < 2; ++i) ASSERT_EQ(many->uvs[2 * k + i], one->uvs[i]) << k;
            // Walks from header to header, so r has no step in the loop head. A block has 6
            // headers and 19 corners, 25 records in all, and record r of block k stands at 25 * k
            // + r.
            for (int r = 0; r < one->polygons.count;) {
                const RawPolyRecord& h = one->polygons[r];
                const RawPolyRecord& g = many->polygons[k * one->polygons.count + r];
                ASSERT_EQ(g.a, h.a) << k;
                ASSERT_EQ(g.b, h.b) << k;
                ASSERT_EQ(g.c, h.c) << k;
                for (int c = 1; c <= h.a; ++c) {
                    const RawPolyRecord& x = one->polygons[r + c];
                    const RawPolyRecord& y = many->polygons[k * one->polygons.count + r + c];
                    ASSERT_EQ(y.a, x.a + 4 * k) << k;
                    // A missing index is -1 in every block and must stay so; only real indices
                    // move, by two texture coordinates or one normal per block. For k = 3, texture
                    // index 1 becomes 7 and -1 remains -1.
                    ASSERT_EQ(y.b, x.b < 0 ? x.b : x.b + 2 * k) << k;
                    ASSERT_EQ(y.c, x.c < 0 ? x.c : x.c + k) << k;
                }
                r += h.a + 1;
            }
        }
    }
}

// Covers the group name ending at the first blank ("Body Part" gives "Body"), a decimal comma, and
// the pivot and matrix comments that carry data. The pivot line ahead of the first g must not end
// up as Body's pivot.
TEST_F(Obj, NumbersGroupsPivotsAndInstances) {
    Put("rich.obj",
        "#pivot 9 9 9\n"
        "v 1.5 2,5 3\nv 1 0 0\nv 0 1 0\n"
        "g Body Part\n#pivot 1 2 3\nf 1 2 3\n"
        "g Arm\nf 3 2 1\n"
        "g Body\nf 1 3 2\n"
        "# matrix4x4 \"a\" x \"b\" 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1\nf 2 1 3\n");
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("rich.obj").c_str()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->positions[0], cVec3(1.5f, 2.5f, 3));
    ASSERT_EQ(mesh->objects.count, 3);
    EXPECT_STREQ(mesh->objects[0].Name.text, "Body");
    EXPECT_TRUE(mesh->objects[0].HasPivot);
    EXPECT_EQ(mesh->objects[0].Pivot, cVec3(1, 2, 3));
    EXPECT_STREQ(mesh->objects[1].Name.text, "Arm");
    // The matrix line opens an object of its own, with the two quoted names in reverse order, and
    // the face after it belongs there. Its sixteen numbers are stored in file order, so the 4 of
    // "4 5 6 1" lands in m[12].
    EXPECT_STREQ(mesh->objects[2].Name.text, "NewInstance|b|a");
    EXPECT_FALSE(mesh->objects[2].HasPivot);
    EXPECT_EQ(mesh->objects[2].Transform.m[12], 4.0f);
    EXPECT_EQ(mesh->objects[2].Transform.m[15], 1.0f);
    // Four triangles take four records each, so their headers are at 0, 4, 8 and 12.
    EXPECT_EQ(mesh->polygons[8].c, 0);  // "g Body" went on with the first object
    EXPECT_EQ(mesh->polygons[12].c, 2);
    EXPECT_EQ(mesh->vertexColours.count, 0);
}

// Eight hex digits make one colour, and leftover digits are dropped: 20 digits give two colours,
// 15 give one. Eight characters that are not hex still count as a colour, 0xff808080, so the
// colours after it would keep their places. The count follows the line, not the three positions.
TEST_F(Obj, VertexColourLines) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const struct {
        const char* line;
        std::vector<uint32_t> colours;
    } cases[] = {
        {"#MRGB ff0000ff00ff00ff\n", {0xff0000ff, 0x00ff00ff}},
        {"#MRGB ff0000ff00ff00f\n", {0xff0000ff}},  // 15 digits: the remainder is ignored
        {"#MRGB   ff0000ff00ff00ff1234\n", {0xff0000ff, 0x00ff00ff}},
        {"#MRGB zzzzzzzz\n", {0xff808080}},
    };
    for (const auto& c : cases) {
        Put("mrgb.obj", tri + c.line);
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("mrgb.obj").c_str()));
        ASSERT_NE(mesh, nullptr) << c.line;
        ASSERT_EQ(mesh->vertexColours.count, int(c.colours.size())) << c.line;
        for (size_t i = 0; i < c.colours.size(); ++i) EXPECT_EQ(mesh->vertexColours[int(i)], c.colours[i]) << c.line;
    }
}

// A malformed line costs the whole mesh: LoadMesh returns null and the log quotes the line. The
// quote ends where a comment starts, hence the blank left at the end of "vn 0 1 ".
TEST_F(Obj, MalformedLinesFailTheRead) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"v 0 0\n", "cMeshObj::DecodeObj(): Too few position coordinates: \"v 0 0\"."},
        {"vt 0\n", "cMeshObj::DecodeObj(): Too few texture coordinates: \"vt 0\"."},
        {"vn 0 1 # normal\n", "cMeshObj::DecodeObj(): Too few normal coordinates: \"vn 0 1 \"."},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 0 3\n", "cMeshObj: Zero indices not allowed: \"f 1 0 3\"."},
    };
    for (const auto& c : cases) {
        Put("bad.obj", c.text);
        LogLines log;
        EXPECT_EQ(cMeshIO::LoadMesh(Path("bad.obj").c_str()), nullptr) << c.text;
        EXPECT_TRUE(log.Has(c.message)) << c.text;
    }
    // The next read starts afresh: nothing of the failed file leaks in.
    Put("next.obj", "v 7 7 7\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("next.obj").c_str()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->positions.count, 3);
    EXPECT_EQ(mesh->positions[0], cVec3(7, 7, 7));
}

// A file cut in the middle of a face keeps what it holds and says so; a
// file that simply lacks its last line break is whole.
TEST_F(Obj, AFileCutInAFaceIsToldAndTheRestKept) {
    // Four positions and one complete face, so a result of two faces means that the tail's face
    // was kept, and one that it was dropped.
    const std::string head =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
        "f 1/1/1 2/2/1 3/3/1\n";
    const struct {
        const char* name;
        std::string tail;
        int faces;
        std::string told;
    } cases[] = {
        {"whole, no last line break", "f 1/1/1 3/3/1 4/4/1", 2, ""},
        {"cut after a slash", "f 1/1/1 3/3/1 4/", 2, "it ends in the middle of a face (its last line is \"f 1/1/1 3/3/1 4/\")"},
        {"cut before its normal", "f 1/1/1 3/3/1 4/4", 2, "it ends in the middle of a face"},
        {"cut after two corners", "f 1/1/1 3/3/1", 1, "it ends in the middle of a face"},
        {"a face of two corners inside", "f 1 2\nf 1/1/1 3/3/1 4/4/1\n", 2,
         "1 face names fewer than three corners and was left out"},
    };
    for (const auto& c : cases) {
        Put("cut.obj", head + c.tail);
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("cut.obj").c_str()));
        ASSERT_NE(mesh, nullptr) << c.name;
        // A last corner cut after its slash or before its normal still has a position, so the
        // triangle is kept and only reported. With two corners there is no face to keep, and the
        // message is about the cut, not about too few corners.
        EXPECT_EQ(Corners(*mesh).size(), size_t(c.faces)) << c.name;
        // Position 0 requires the message to begin with the expected text; what follows it is left
        // open.
        if (c.told.empty()) EXPECT_EQ(cMeshIO::LastLoadShortfall(), "") << c.name;
        else EXPECT_EQ(cMeshIO::LastLoadShortfall().find(c.told), 0u) << c.name << ": " << cMeshIO::LastLoadShortfall();
    }
}

TEST_F(Obj, MtlTexturesAndSharedUvSets) {
    // Material a has map_bump but no bump, b has two statements for slot 2, where the later disp
    // wins, and c uses CR LF, so a \r left on its path would spoil the search for the texture.
    Put("scene.mtl",
        "newmtl a\nmap_Kd maps/wood.png\nmap_bump maps/wood_n.png\n"
        "newmtl b\nmap_Kd maps/wood.png\nbump b_bump.png\ndisp b_disp.png\n"
        "newmtl c\r\nmap_Kd elsewhere/wood.png\r\n");
    const std::string tri = "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    Put("shared.obj", tri + "usemtl a\nf 1 2 3\nusemtl b\nf 3 2 1\n");
    // No texture file exists yet, so the paths must come back just as the MTL spells them.
    // Creating maps/wood.png before this load would change what is expected here.
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("shared.obj").c_str()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->materials.count, 2);
    EXPECT_STREQ(mesh->materials[0].TextureSlots[0].Path.text, "maps/wood.png");
    EXPECT_TRUE(mesh->materials[0].TextureSlots[2].Path.IsEmpty());  // "bump " inside "map_bump " does not count
    EXPECT_STREQ(mesh->materials[0].TextureSlots[3].Path.text, "maps/wood_n.png");
    EXPECT_STREQ(mesh->materials[1].TextureSlots[2].Path.text, "b_disp.png");  // "disp " after "bump "
    // Both materials use one texture: one UV set, named after the file.
    ASSERT_EQ(mesh->textureNames.count, 1);
    EXPECT_STREQ(mesh->textureNames[0].text, "wood");
    // Record 4 is the header of the second triangle: material 1, but UV set 0, shared with
    // material 0.
    EXPECT_EQ(mesh->polygons[4].b, MakeMaterialWord(1, 0));
    // A relative path that names a map below the OBJ file's folder finds it there.
    Put("maps/wood.png", "x");
    mesh.reset(cMeshIO::LoadMesh(Path("shared.obj").c_str()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(std::string(mesh->materials[0].TextureSlots[0].Path.text),
              std::string(mesh->name.GetFolder().text) + "maps/wood.png");

    // A texture missing where the MTL names it is found beside the OBJ file;
    // a material that the MTL lacks has no textures.
    Put("wood.png", "x");
    // The MTL names elsewhere/wood.png, which was not created, so the file just written beside the
    // OBJ is taken.
    Put("apart.obj", tri + "usemtl c\nf 1 2 3\nusemtl missing\nf 1 3 2\n");
    mesh.reset(cMeshIO::LoadMesh(Path("apart.obj").c_str()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(std::string(mesh->materials[0].TextureSlots[0].Path.text),
              std::string(mesh->name.GetFolder().text) + "wood.png");
    EXPECT_TRUE(mesh->materials[1].TextureSlots[0].Path.IsEmpty());
    // No shared texture: one UV set per material, named after the materials.
    ASSERT_EQ(mesh->textureNames.count, 2);
    EXPECT_STREQ(mesh->textureNames[0].text, "c");
    EXPECT_STREQ(mesh->textureNames[1].text, "missing");
}

// Map statements with options: the options are taken apart from the file
// name, which is found beside the OBJ file (a name with blanks kept whole,
// a name that only starts with '-' kept as it is).
TEST_F(Obj, MapOptionsAreNotPartOfTheFileName) {
    Put("plain.png", "x");
    Put("with blank.png", "x");
    Put("-dash.png", "x");
    struct Case {
        const char* line;
        int slot;
        const char* file;
    } cases[] = {
        {"map_Kd -s 1 1 1 -o 0 0 0 plain.png", 0, "plain.png"},
        {"map_Kd -o 0.5 plain.png", 0, "plain.png"},
        {"map_Kd -blendu off -blendv off -mm 0 1 -clamp on -texres 512 -imfchan m plain.png", 0, "plain.png"},
        {"map_Ks -s 2 2 with blank.png", 1, "with blank.png"},
        {"map_bump -bm 0.5 plain.png", 3, "plain.png"},
        {"bump -bm 1.0 -t 0.1 0.1 plain.png", 2, "plain.png"},
        {"map_Kd -dash.png", 0, "-dash.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Put("opts.mtl", std::string("newmtl m\n") + c.line + "\n");
        Put("opts.obj", "mtllib opts.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("opts.obj").c_str()));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->materials.count, 1);
        // Compares the complete path, so a leftover option word or a name cut at its blank fails.
        EXPECT_EQ(std::string(mesh->materials[0].TextureSlots[c.slot].Path.text),
                  std::string(mesh->name.GetFolder().text) + c.file);
    }
}

TEST_F(Obj, WriterCornersColoursAndSmoothingGroups) {
    // A strip of triangles over coloured vertices.
    auto strip = [](int n) {
        PolyMesh* mesh = MakeMesh({}, {});
        for (int i = 0; i < n; ++i) {
            mesh->positions.Add(cVec3(float(i), float(i % 2), 0));
            mesh->vertexColours.Add(0xff000000u + uint32_t(i));
        }
        for (int i = 0; i + 2 < n; ++i) {
            mesh->AddHeader(3, 0, 0);
            for (int k = 0; k < 3; ++k) mesh->AddCorner(i + k);
        }
        return mesh;
    };
    std::unique_ptr<PolyMesh> mesh(strip(20));
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("colours.obj").c_str()));
    const std::string text = Get("colours.obj");
    EXPECT_NE(text.find("# 20 positions\r\n# The following MRGB block contains Vertex Color written by Quillom\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("#MRGB ff000000ff000001"), std::string::npos);
    // A row holds 16 colours: the first ends with number 15 (ff00000f), and the remaining four,
    // 0x10 to 0x13, form a shorter row before the closing line.
    EXPECT_NE(text.find("ff00000f\r\n#MRGB ff000010ff000011ff000012ff000013\r\n# End of MRGB block\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("f 1 2 3\r\n"), std::string::npos);
    std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh(Path("colours.obj").c_str()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->vertexColours.count, 20);
    EXPECT_EQ(back->vertexColours[19], 0xff000013u);

    // Exactly one full row, the boundary case: the expected file has no closing line then.
    mesh.reset(strip(16));
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("sixteen.obj").c_str()));
    EXPECT_EQ(Get("sixteen.obj").find("End of MRGB"), std::string::npos);

    // Normals on every corner, more than positions: smoothing groups over
    // edges whose corners share normal indices on both sides.
    std::unique_ptr<PolyMesh> smooth(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {}));
    for (int i = 0; i < 6; ++i) smooth->normals.Add(cVec3(0, 0, 1));
    // Each pair is a position and a normal index. The first and third triangles share edge 1-2
    // with normals 1 and 2 on both sides, so they are in one group. The second meets the first at
    // edge 0-2 with normals 5 and 4 against 0 and 2, and the third at edge 2-3 with 4 against 2 at
    // position 2, so it stands alone.
    const int polys[3][3][2] = {{{0, 0}, {1, 1}, {2, 2}}, {{0, 5}, {2, 4}, {3, 3}}, {{2, 2}, {1, 1}, {3, 3}}};
    for (const auto& p : polys) {
        smooth->AddHeader(3, 0, 0);
        for (const auto& c : p) smooth->AddCorner(c[0], -1, c[1]);
    }
    ASSERT_TRUE(cMeshIO::SaveMesh(smooth.get(), Path("smooth.obj").c_str()));
    const std::string s = Get("smooth.obj");
    // Faces are written group by group, which puts the third triangle ahead of the second. Face
    // order is therefore not kept when smoothing groups are written.
    EXPECT_NE(s.find("s 1\r\nf 1//1 2//2 3//3\r\nf 3//3 2//2 4//4\r\ns 2\r\nf 1//6 3//5 4//4\r\n"), std::string::npos)
        << s;
}

// Each target becomes a full OBJ and MTL pair named after the main file and the target. Its
// positions are base plus offset: (1, 0, 0) + (0, 0, 2) is written as 1 0 2.
TEST_F(Obj, MorphTargetsGoToFilesOfTheirOwn) {
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    auto* smile = new MorphTarget;
    smile->name.Set("smile");
    for (int i = 0; i < 3; ++i) smile->offsets.Add(cVec3(0, 0, 2));
    mesh->morphTargets.Add(smile);
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("a.obj").c_str()));
    // Saving empties the mesh's target list but leaves its positions as they were, so a second
    // save of the same mesh would write no morph files.
    EXPECT_EQ(mesh->morphTargets.count, 0);
    EXPECT_EQ(mesh->positions[1], cVec3(1, 0, 0));
    EXPECT_TRUE(testing_support::PathExists(Path("a_smile.mtl")));
    EXPECT_NE(Get("a_smile.obj").find("\r\nv 1.000000 0.000000 2.000000"), std::string::npos);
    EXPECT_NE(Get("a.obj").find("\r\nv 1.000000 0.000000 0.000000"), std::string::npos);
}

TEST_F(Obj, FirstGroupSwitchPutsEveryElementInTheFirstObject) {
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}));
    MeshObjectInfo second;
    second.Name.Set("second");
    mesh->objects.Add(second);
    // The only face belongs to object 1, leaving object 0 without faces. Its vertices would have
    // no reason to appear under "part" but for the switch.
    mesh->AddHeader(3, 0, 1);
    for (int k = 0; k < 3; ++k) mesh->AddCorner(k);
    ObjVerticesInFirstGroup = true;
    // The result is kept and checked only after the switch is back to false. ASSERT_TRUE leaves
    // the test on failure, and the global would otherwise stay on for the tests that follow.
    const bool saved = cMeshIO::SaveMesh(mesh.get(), Path("first.obj").c_str());
    ObjVerticesInFirstGroup = false;
    ASSERT_TRUE(saved);
    const std::string text = Get("first.obj");
    EXPECT_NE(text.find("\r\ng part\r\n\r\nv 0.000000"), std::string::npos);
    EXPECT_NE(text.find("\r\ng second\r\n\r\n# 0 positions"), std::string::npos);
    // Face indices count through the whole file, not within a group, so "f 1 2 3" under the second
    // group reaches the positions written under the first.
    EXPECT_NE(text.find("usemtl skin\r\nf 1 2 3\r\n"), std::string::npos);
}

}  // namespace
}  // namespace comms
