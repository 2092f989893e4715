/*
 * Checks the part of cMeshIO that the formats share: finding a codec by file extension, joining
 * several files into one mesh, turning the axes, and refusing or repairing bad meshes. Most tests
 * write small files through the MeshFiles fixture, load them and compare the mesh, the log or
 * LastLoadNote. The codec list and m_SwapYZ are static, so a test works on state that the whole
 * process shares. The last test calls PolyMesh::Append directly, with the same index rebasing that
 * joined files have to show.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>

#include "comms/io/meshio.h"
#include "tests/comms/io/mesh_fixture.h"

namespace comms {
namespace {

using mesh_testing::Corners;
using mesh_testing::LogLines;
using mesh_testing::MakeMesh;
using MeshIO = mesh_testing::MeshFiles;

// Expects exactly the built-in codecs, so a codec registered earlier in the same process would
// break both the count and the order.
TEST(MeshRegistry, BuiltInCodecsInRegistrationOrder) {
    // Without plug-ins and without the foreign scene codecs of the program.
    ASSERT_EQ(cMeshIO::GetNumCodecs(), 4);
    const char* names[] = {"Obj", "Lwo", "Stl", "Ply"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(cMeshIO::GetCodecName(i), names[i]);
        EXPECT_TRUE(cMeshIO::CanDecode(i));
        EXPECT_TRUE(cMeshIO::CanEncode(i));
    }
    // One past the end gives a null name and -1 gives false: an index out of range is answered,
    // not treated as an error.
    EXPECT_EQ(cMeshIO::GetCodecName(4), nullptr);
    EXPECT_FALSE(cMeshIO::CanDecode(-1));
    // A second registration of a name, in any letter case, is refused.
    LogLines log;
    // The smallest codec that can be passed to AddCodec. It lives on the stack, which is fine only
    // because the registration has to be refused and the count below stays the same.
    struct Dummy : cMeshCodec {
        PolyMesh* Decode(cFile&) override { return nullptr; }
        void Encode(PolyMesh&, cFile&) override {}
    } dummy;
    EXPECT_FALSE(cMeshIO::AddCodec("oBJ", &dummy));
    EXPECT_EQ(cMeshIO::GetNumCodecs(), 4);
    EXPECT_TRUE(LogLines::Lines().empty());
}

TEST(MeshRegistry, CodecByTheLastExtension) {
    // The extension keeps the letter case of the path, while the codec is found in any case. Both
    // slashes end a folder name, so a dot in "dir.obj/model" or "dir.obj\model" does not count,
    // and of several dots the last decides.
    const struct {
        const char* path;
        const char* extension;
        const char* codec;  // registered name, or null
    } cases[] = {
        {"model.obj", "obj", "Obj"},         {"model.OBJ", "OBJ", "Obj"},     {"C:\\a\\b.Lwo", "Lwo", "Lwo"},
        {"/x/y/part.stl", "stl", "Stl"},     {"scan.PLY", "PLY", "Ply"},      {"a.tar.gz", "gz", nullptr},
        {"model.", "", nullptr},             {"model", "", nullptr},          {"dir.obj/model", "", nullptr},
        {"dir.obj\\model", "", nullptr},     {"a.b.obj", "obj", "Obj"},       {"", "", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(MeshFileExtension(c.path).text, c.extension) << c.path;
        cMeshCodec* codec = cMeshIO::FindCodec(c.path);
        if (!c.codec) {
            EXPECT_EQ(codec, nullptr) << c.path;
            continue;
        }
        // The expected codec is looked up through a plain name such as "x.Obj", built from the
        // registered one. The test thus compares codec objects without holding pointers to them.
        cMeshCodec* expected = nullptr;
        for (int i = 0; i < cMeshIO::GetNumCodecs(); ++i)
            if (std::string(cMeshIO::GetCodecName(i)) == c.codec)
                expected = cMeshIO::FindCodec((std::string("x.") + c.codec).c_str());
        EXPECT_EQ(codec, expected) << c.path;
        // Needed beside the comparison above, which would also pass if both lookups gave null.
        EXPECT_NE(codec, nullptr) << c.path;
    }
}

TEST_F(MeshIO, LoadFailuresAreLoggedAndGiveNull) {
    // The second file holds a valid OBJ line under an unknown extension, so it must be the name,
    // not the content, that gets it refused.
    Put("empty.obj", "");
    Put("model.xyz", "v 0 0 0\n");
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {Path("model"), "has no extension."},
        {Path("model."), "has no extension."},
        {Path("missing.obj"), "cMeshIO::LoadMesh(): Can't open file"},
        {Path("empty.obj"), "is empty."},
        {Path("model.xyz"), "cMeshIO::LoadMesh(): No codec for mesh file"},
    };
    for (const auto& c : cases) {
        LogLines log;
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(c.path.c_str()));
        EXPECT_EQ(mesh, nullptr) << c.path;
        EXPECT_TRUE(log.Has(c.message)) << c.path;
    }
    LogLines log;
    EXPECT_EQ(cMeshIO::LoadMesh(nullptr), nullptr);
    EXPECT_TRUE(log.Has("cMeshIO::LoadMesh(): File name is NULL."));
}

// Files name models anywhere on the disk (a scene's curve profile): a name
// of no kind a codec reads is refused without being opened. A pipe under
// such a name would hold the load forever once opened.
TEST_F(MeshIO, ANameOfNoModelKindIsNeverOpened) {
    const std::string pipe = Path("pipe.xyz");
    // Opening a pipe for reading blocks until someone opens it for writing, so a load that opens
    // this one would not return.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The load runs on its own thread, so that a blocked one can be noticed and ended instead of
    // hanging the test.
    auto load = std::async(std::launch::async, [&] { return cMeshIO::LoadMesh(pipe.c_str()); });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Lets a stuck load go on: opening the write end wakes the reader, and closing it gives
        // the reader an end of file. With O_NONBLOCK this open fails at once when nobody is
        // reading, where it would otherwise block too. It has to come before load.get(), which
        // waits for the thread.
        const int w = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
        ADD_FAILURE() << "the pipe was opened as a model";
    }
    EXPECT_EQ(std::unique_ptr<PolyMesh>(load.get()), nullptr);
}

// Names joined by semicolons are loaded in turn and appended, so each index of a later file has to
// move by what the earlier ones brought.
TEST_F(MeshIO, JoinedNamesLoadAsOneMeshWithRebasedIndices) {
    Put("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl red\ng first\nf 1/1 2/1 3/1\n");
    Put("b.obj", "v 5 0 0\nv 6 0 0\nv 5 1 0\nv 5 0 1\nusemtl blue\ng second\nf 1 2 3 4\n");
    // The double and the trailing semicolon leave empty names, which must be skipped without a
    // failure.
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh((Path("a.obj") + ";;" + Path("b.obj") + ";").c_str()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->name.IsEmpty());
    EXPECT_EQ(mesh->positions.count, 7);
    ASSERT_EQ(mesh->objects.count, 2);
    EXPECT_STREQ(mesh->objects[1].Name.text, "second");
    ASSERT_EQ(mesh->materials.count, 2);
    ASSERT_EQ(mesh->textureNames.count, 2);
    EXPECT_STREQ(mesh->textureNames[1].text, "blue");
    // The first file brings 3 positions, so the second one's face 1 2 3 4, which is 0 to 3 counted
    // from zero, becomes 3 to 6.
    EXPECT_EQ(Corners(*mesh), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5, 6}}));
    // The first file's triangle takes records 0 to 3, so 4 is the header of the second file's
    // quad. Its material, texture name and object were all number 0 in their own file and are 1
    // here.
    const RawPolyRecord& second = mesh->polygons[4];
    EXPECT_EQ(second.b, MakeMaterialWord(1, 1));
    EXPECT_EQ(second.c, 1);
    EXPECT_EQ(mesh->polygons[1].b, 0);   // a's texture coordinate
    EXPECT_EQ(mesh->polygons[5].b, -1);  // b's corners have none

    // A part that can't be loaded is left out, and the rest still gives a mesh.
    std::unique_ptr<PolyMesh> alone(cMeshIO::LoadMesh((Path("a.obj") + ";" + Path("missing.obj")).c_str()));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->positions.count, 3);
    // Separators alone give an empty mesh and not null, unlike a single name that fails to load.
    std::unique_ptr<PolyMesh> none(cMeshIO::LoadMesh(";;;"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->positions.count, 0);
}

TEST_F(MeshIO, MaterialsWithoutTexturesGetAUvSetEach) {
    Put("two.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\nusemtl blue\nf 3 2 1\n");
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("two.obj").c_str()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->textureNames.count, 2);
    EXPECT_STREQ(mesh->textureNames[0].text, "red");
    EXPECT_STREQ(mesh->textureNames[1].text, "blue");
    // Records 0 and 4 are the headers of the two triangles. The material word joins the material's
    // index with that of its UV set, and here each material has a set of its own, named after it.
    EXPECT_EQ(mesh->polygons[0].b, MakeMaterialWord(0, 0));
    EXPECT_EQ(mesh->polygons[4].b, MakeMaterialWord(1, 1));
}

// With m_SwapYZ on, a user's file is turned when loaded and turned back when saved. Files in the
// program's own folders are left alone in both directions.
TEST_F(MeshIO, SwapYZRotatesUserFilesOnly) {
    // The folder name decides, in any letter case and with either slash.
    EXPECT_TRUE(IsUserModelPath("C:/Models/a.obj"));
    EXPECT_FALSE(IsUserModelPath("C:/Data/voxstamps/a.obj"));
    EXPECT_FALSE(IsUserModelPath("x\\TOOLSPRESETS\\b.obj"));

    // The turn takes (x, y, z) to (y, z, x), and it must reach points, normals and pivots alike:
    // (1, 2, 3) becomes (2, 3, 1), the normal (0, 0, 1) becomes (0, 1, 0) and the pivot (4, 5, 6)
    // becomes (5, 6, 4).
    const std::string text = "v 1 2 3\nvn 0 0 1\ng o\n#pivot 4 5 6\nf 1//1 1//1 1//1\n";
    Put("user/a.obj", text);
    Put("VoxStamps/a.obj", text);
    cMeshIO::m_SwapYZ = true;
    std::unique_ptr<PolyMesh> user(cMeshIO::LoadMesh(Path("user/a.obj").c_str()));
    std::unique_ptr<PolyMesh> stamp(cMeshIO::LoadMesh(Path("VoxStamps/a.obj").c_str()));
    ASSERT_NE(user, nullptr);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(user->positions[0], cVec3(2, 3, 1));
    EXPECT_EQ(user->normals[0], cVec3(0, 1, 0));
    EXPECT_EQ(user->objects[0].Pivot, cVec3(5, 6, 4));
    EXPECT_EQ(stamp->positions[0], cVec3(1, 2, 3));

    // Saving turns back to the file's axes and leaves the mesh as it was.
    ASSERT_TRUE(cMeshIO::SaveMesh(user.get(), Path("user/b.obj").c_str()));
    EXPECT_EQ(user->positions[0], cVec3(2, 3, 1));
    EXPECT_NE(Get("user/b.obj").find("v 1.000000 2.000000 3.000000"), std::string::npos);
    // The stamp was loaded without a turn and goes to another of the program's folders, so the
    // numbers in the file must be the same again.
    ASSERT_TRUE(cMeshIO::SaveMesh(stamp.get(), Path("toolspresets/b.obj").c_str()));
    EXPECT_NE(Get("toolspresets/b.obj").find("v 1.000000 2.000000 3.000000"), std::string::npos);
    // With the switch off, the load shows what the file really holds, which proves that the save
    // turned the points back.
    cMeshIO::m_SwapYZ = false;
    std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh(Path("user/b.obj").c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->positions[0], cVec3(1, 2, 3));
}

TEST_F(MeshIO, FailedSavesReportFalseAndKeepMeshAndFile) {
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}}));
    // Turned on so that a save that fails midway would leave the caller's points turned if it did
    // not restore them. The checks of the mesh below depend on this.
    cMeshIO::m_SwapYZ = true;
    {
        LogLines log;
        EXPECT_FALSE(cMeshIO::SaveMesh(mesh.get(), Path("a.xyz").c_str()));
        EXPECT_TRUE(log.Has("cMeshIO::SaveMesh(): No codec for mesh file"));
        EXPECT_FALSE(cMeshIO::SaveMesh(mesh.get(), nullptr));
        EXPECT_TRUE(log.Has("cMeshIO::SaveMesh(): File name is NULL."));
        EXPECT_FALSE(cMeshIO::SaveMesh(mesh.get(), Path("noext").c_str()));
        EXPECT_TRUE(log.Has("has no extension."));
    }
    EXPECT_EQ(mesh->positions[0], cVec3(1, 2, 3));

    // The file cannot be written (its temporary name is taken by a folder):
    // false, and the old file stays.
    Put("old.stl", "old content");
    // The save writes under this temporary name first. A folder of that name makes it fail before
    // the old file is touched.
    ASSERT_EQ(mkdir(Path("old.stl.quiltemp").c_str(), 0777), 0);
    EXPECT_FALSE(cMeshIO::SaveMesh(mesh.get(), Path("old.stl").c_str()));
    EXPECT_EQ(Get("old.stl"), "old content");
    EXPECT_EQ(mesh->positions[2], cVec3(7, 8, 9));

    // The disk takes only part of it: false, the old file stays whole.
    std::unique_ptr<PolyMesh> big(MakeMesh({}, {}));
    // 3000 points and 1000 triangles. At about 29 characters a point line, the text comes to over
    // 80,000 bytes, far more than the limit set below.
    for (int i = 0; i < 3000; ++i) big->positions.Add(cVec3(float(i), 0, 0));
    for (int i = 0; i + 2 < 3000; i += 3) {
        big->AddHeader(3, 0, 0);
        for (int k = 0; k < 3; ++k) big->AddCorner(i + k);
    }
    Put("short.obj", "old");
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that the save can report.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so that the old value can be set again
    // afterwards.
    small.rlim_cur = 16384;
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked only after the limit and the signal handler are back, since
    // both apply to the whole process and to whatever else it writes.
    const bool saved_ok = cMeshIO::SaveMesh(big.get(), Path("short.obj").c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(Get("short.obj"), "old");
}

TEST_F(MeshIO, MeshesWithIndicesOutsideTheirListsAreRefused) {
    // OBJ counts from 1 and the messages from 0, so 9 is reported as 8. A negative OBJ index
    // counts back from the end: -4 with 3 positions gives 3 - 4 = -1. PLY counts from 0, so its 3
    // is already one too many. Each file has a single face, so nothing usable is left.
    const struct {
        const char* name;
        const char* text;
        const char* fault;
    } cases[] = {
        {"far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "names position 8 of 3"},
        {"back.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -4\n", "names position -1 of 3"},
        {"uv.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n", "names texture coordinate 1 of 1"},
        {"normal.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//1 3//1\n", "names normal 0 of 0"},
        {"ply.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                    "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                    "0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",
         "names position 3 of 3"},
    };
    for (const auto& c : cases) {
        Put(c.name, c.text);
        LogLines log;
        EXPECT_EQ(cMeshIO::LoadMesh(Path(c.name).c_str()), nullptr) << c.name;
        EXPECT_TRUE(log.Has("cMeshIO::LoadMesh(): Bad mesh in file")) << c.name;
        EXPECT_TRUE(log.Has(c.fault)) << c.name;
    }
    // The same checks guard a save.
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{0, 0, 0}}, {{0, 0, 5}}));
    LogLines log;
    EXPECT_FALSE(cMeshIO::SaveMesh(mesh.get(), Path("bad.obj").c_str()));
    EXPECT_TRUE(log.Has("cMeshIO::SaveMesh(): Bad mesh"));
    // The check comes before any writing: a refused mesh leaves no file behind.
    EXPECT_FALSE(testing_support::PathExists(Path("bad.obj")));
}

// A binary STL of two triangles, the second with a NaN corner.
std::string NanStl() {
    // The usual layout of 80 header bytes, a count and 50 bytes per facet. The helpers below copy
    // numbers as they lie in memory, which matches the format on a little-endian machine.
    std::string b(80, ' ');
    auto u32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [&](float v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    u32(2);
    const float nan = std::nanf("");
    const float tris[2][9] = {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, nan, 0, 0, 0, 0, 1}};
    for (const auto& t : tris) {
        for (int i = 0; i < 3; ++i) f32(0);
        for (float v : t) f32(v);
        b.append(2, '\0');
    }
    return b;
}

// The sound faces of a model stay when some are not: those are left out and
// counted in the load's note; a model of no sound face is refused saying why.
TEST_F(MeshIO, UnsoundFacesAreLeftOutAndCounted) {
    const char* plyHead = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                          "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
                          "0 0 0\n1 0 0\n0 1 0\n1 1 0\n";
    // The corner number in a note is the record's index in the polygon list, headers included. In
    // range.obj the second face has its header at 4 and corners at 5, 6 and 7, so its last corner
    // is 7. The value 1e39 is above the largest float, about 3.4e38, and so becomes infinite. In
    // nan.obj positions 2 and 4 are infinite, which costs the first and the third face.
    const struct {
        const char* name;
        std::string text;
        int faces;         // kept; -1 when the file is refused
        const char* note;  // a part of the load's note
    } cases[] = {
        {"range.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 9\n", 1,
         "1 of its 2 faces were left out (the first: corner 7 names position 8 of 4)"},
        {"range.ply", std::string(plyHead) + "3 0 1 2\n3 0 1 7\n", 1, "1 of its 2 faces were left out"},
        {"nan.obj", "v 0 0 0\nv 1 0 0\nv 1e39 1 0\nv 0 1 0\nv 0 -1e39 0\nf 1 2 3\nf 1 2 4\nf 5 2 4\n", 1,
         "2 of its 3 faces were left out (the first: corner 3 names position 2, which is not a finite point)"},
        {"allnan.obj", "v 1e39 0 0\nv 0 0 -1e39\nv 1 1 1\nf 1 2 3\n", -1, "none of its 1 faces can be used"},
        {"sound.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n", 1, ""},
        {"nan.stl", NanStl(), 1, "1 of its 2 faces were left out"},
    };
    for (const auto& c : cases) {
        Put(c.name, c.text);
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path(c.name).c_str()));
        const std::string note = cMeshIO::LastLoadNote();
        // An empty expected note means that a sound file must leave none at all. This also shows
        // that the note of the file before it is gone.
        if (*c.note) EXPECT_NE(note.find(c.note), std::string::npos) << c.name << ": " << note;
        else EXPECT_EQ(note, "") << c.name;
        if (c.faces < 0) {
            EXPECT_EQ(mesh, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(mesh, nullptr) << c.name;
        cStr fault;
        EXPECT_TRUE(CheckMeshIndices(*mesh, true, &fault)) << c.name << ": " << fault.text;
        int faces = 0;
        // Steps from header to header: a header's a is its number of corners, so the next one lies
        // a + 1 records on.
        for (int h = 0; h < mesh->polygons.count; h += mesh->polygons[h].a + 1) ++faces;
        EXPECT_EQ(faces, c.faces) << c.name;
        // No point of the kept mesh widens its bounds to infinity.
        for (const cVec3& p : mesh->positions)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
    }
    // A zero index refuses the whole OBJ file, and the log says why.
    Put("zero.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\nf 0 0 0\n");
    LogLines log;
    EXPECT_EQ(cMeshIO::LoadMesh(Path("zero.obj").c_str()), nullptr);
    EXPECT_TRUE(log.Has("Zero indices not allowed: \"f 0 0 0\""));
    EXPECT_NE(cMeshIO::LastLoadNote(), "");
}

TEST(PolyMeshAppend, RebasesIndicesAndKeepsNone) {
    std::unique_ptr<PolyMesh> a(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    std::unique_ptr<PolyMesh> b(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2, 3}}));
    // Both meshes get a texture name, while only the second has a texture coordinate, a normal and
    // a colour. This tells an index that has to move from one that stays because the first list
    // was empty.
    a->textureNames.Add(cStr("one"));
    b->textureNames.Add(cStr("two"));
    b->uvs.Add(cVec2(0.5f, 0.5f));
    b->normals.Add(cVec3(0, 0, 1));
    // Corner 1 gets a texture coordinate and corner 2 a normal. The other corners keep -1, so set
    // and unset indices are both appended.
    b->polygons[1].b = 0;
    b->polygons[2].c = 0;
    b->AddHeader(3, MakeMaterialWord(0, 0xFFFF), 0);  // a polygon without a UV set
    for (int k = 0; k < 3; ++k) b->AddCorner(k);
    b->vertexColours.Add(0xff112233);
    a->Append(*b);
    EXPECT_EQ(a->positions.count, 7);
    EXPECT_EQ(a->objects.count, 2);
    EXPECT_EQ(a->materials.count, 2);
    EXPECT_EQ(a->textureNames.count, 2);
    EXPECT_EQ(a->vertexColours.count, 1);
    EXPECT_EQ(Corners(*a), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5, 6}, {3, 4, 5}}));
    // The first mesh has 4 records, so those of the second move by 4: its quad's header is at 4,
    // its corners at 5 to 8 and the triangle's header at 9.
    EXPECT_EQ(a->polygons[4].b, MakeMaterialWord(1, 1));
    EXPECT_EQ(a->polygons[4].c, 1);
    // Stays 0, since the first mesh had no texture coordinates to move it by. The normal in the
    // next line stays 0 for the same reason.
    EXPECT_EQ(a->polygons[5].b, 0);
    EXPECT_EQ(a->polygons[6].c, 0);
    // The mark for none must stay as it is; moved along with the real indices, it would name an
    // entry.
    EXPECT_EQ(a->polygons[6].b, -1);
    // The material moves from 0 to 1, but 0xFFFF means no UV set and must not be counted up: one
    // more would no longer fit in 16 bits.
    EXPECT_EQ(a->polygons[9].b, MakeMaterialWord(1, 0xFFFF));
    cStr fault;
    EXPECT_TRUE(CheckMeshIndices(*a, true, &fault)) << fault.text;
}

}  // namespace
}  // namespace comms
