/*
 * Checks the binary record that stores a retopology mesh or just its selection, as used for undo
 * steps. Some tests write a mesh and read it back; others assemble records word by word with the
 * small helpers below, to reach older versions, exact bytes and damaged input. A full record
 * starts with CLMS and runs through clusters, seams, a version tag, texts, positions, UVs and
 * faces to a selection block; a selection record starts with CLSS and holds that block without the
 * geometry. Reading also sets the selection kind on the shared UV map tool, so the fixture resets
 * that state after each test.
 */
#include "retopo/mesh/mesh_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "ClassEngine/binstream.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/uv_tool_records.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using namespace fixture;

// Packs the first letter into the highest byte. Tag("CLMS") is 0x434C4D53, which the stream stores
// low byte first as 53 4D 4C 43, hence "SMLC" when the bytes are read as text. Going through
// uint8_t keeps a signed char from spreading its sign bit over the other letters.
constexpr int Tag(const char* t) {
    return int(uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
               uint32_t(uint8_t(t[3])));
}

// Copies the bit pattern, since WriteDWORD takes an integer: passing 0.25f directly would convert
// the value and store 0.
void Floats(BinStream& s, std::initializer_list<float> values) {
    for (float f : values) {
        int i;
        std::memcpy(&i, &f, 4);
        s.WriteDWORD(i);
    }
}
void Ints(BinStream& s, std::initializer_list<int> values) {
    for (int v : values) s.WriteDWORD(v);
}

// A fixture record: "CLMS", no clusters, an empty seam image, the version.
void Head(BinStream& s, const char* version) {
    // The 4 is the byte size of the seam image, which covers its own count word: 4 + 12 * N bytes
    // for N seams, here with N = 0.
    Ints(s, {Tag("CLMS"), 0, 0, 4, 0, Tag(version)});
}
// Three positions of one triangle.
void Triangle(BinStream& s) {
    Ints(s, {3});
    Floats(s, {0, 0, 0, 1, 0, 0, 0, 1, 0});
}
// The stored length includes the closing zero, so an empty text is the word 1 followed by one zero
// byte.
void Text(BinStream& s, const char* text) {
    const int n = int(std::strlen(text));
    s.WriteDWORD(n + 1);
    s.Write(text, n);
    s.WriteBYTE(0);
}
void Flags(BinStream& s, bool v, bool e, bool f) {
    s.WriteBYTE(v), s.WriteBYTE(e), s.WriteBYTE(f);
}

struct MeshState : ::testing::Test {
    ClusteredMesh mesh;
    MemoryBinStream stream;
    // One tool object is shared by all tests, and both reading and writing a record use its flags.
    // Left as they are, they would leak into the next test, which is why TearDown clears them and
    // the current group.
    UV_map_Tool& tool = *GetUVMapTool();

    void TearDown() override {
        tool.TweakVerts = tool.TweakEdges = tool.TweakFaces = tool.TweakAuto = false;
        tool.Mesh.CurGroup = 0;
    }
    // Rewinds first, so a stream can be read again or directly after it was written. With noAppend
    // true the record replaces the content of the mesh.
    bool ReadBack(ClusteredMesh& into, bool noAppend = true) {
        stream.SetReadPos(0);
        return ReadRetopoMeshState(into, stream, noAppend);
    }
};

TEST_F(MeshState, AFullRecordRoundTrips) {
    Grid(mesh, 2, 1, true);
    mesh.SeamEdges.Add(EdgeKey(1, 4), 1);
    auto* g = new RetopoGroup();
    g->Name.string.Assign("Body");
    g->Visible = false;
    mesh.Groups.Add(g);
    auto* set = new RetopoUVSet();
    // The set list is stored as XML, so a name with markup characters shows that they are escaped
    // on writing and restored on reading.
    set->Name.string.Assign("Skin <&>");
    mesh.UVSets.Add(set);
    const int loose = Vert(mesh, 5, 5, 5);
    mesh.LoosePoints.Add(loose);
    mesh.SelVerts.Add(2), mesh.SelWeights.Add(0.5f);
    mesh.SelEdges.Add(IntPair{1, 2});
    mesh.SelFaces.Add(1);
    mesh.Faces[1].Shown = false;
    ClusterRec rec;
    rec.SeedFace = 1, rec.Id = 1;
    mesh.Clusters.Add(rec);
    mesh.FixedClusters = 1;
    tool.TweakEdges = true;
    WriteRetopoMeshState(mesh, stream);
    EXPECT_FALSE(tool.PreviewJob.Keep);

    // The tag's bytes in the stream show the letters reversed.
    EXPECT_EQ(0, std::memcmp(stream.Data(), "SMLC", 4));
    // Cleared between writing and reading, so that finding it set at the end proves the value came
    // from the stream.
    tool.TweakEdges = false;
    ClusteredMesh back;
    ASSERT_TRUE(ReadBack(back));
    EXPECT_EQ(stream.ReadPos(), stream.Size());
    ASSERT_EQ(back.Faces.Count(), 2);
    EXPECT_EQ(Entries(back.FaceVerts, 1), Entries(mesh.FaceVerts, 1));  // ring order, closed
    EXPECT_EQ(Entries(back.FaceUVs, 0), Entries(mesh.FaceUVs, 0));
    EXPECT_FALSE(back.Faces[1].Shown);
    EXPECT_EQ(back.SeamEdges.Count(EdgeKey(1, 4)), 1);
    ASSERT_EQ(back.Groups.Count(), 1);
    EXPECT_STREQ(back.Groups[0]->Name.string.TextOr(""), "Body");
    EXPECT_FALSE(back.Groups[0]->Visible);
    ASSERT_EQ(back.UVSets.Count(), 1);
    EXPECT_STREQ(back.UVSets[0]->Name.string.TextOr(""), "Skin <&>");
    // A UV vertex is stored as two floats without its mesh vertex; the link is restored from the
    // vertex and UV rings.
    EXPECT_EQ(back.UVVerts[4].Vert, 4);
    EXPECT_EQ(back.UVVerts[4].TexU, mesh.UVVerts[4].TexU);
    EXPECT_EQ(back.Clusters.Count(), 1);
    EXPECT_EQ(back.FixedClusters, 1);
    ASSERT_EQ(back.LoosePoints.Count(), 1);
    EXPECT_EQ(back.Positions[loose].z, 5.0f);
    ASSERT_EQ(back.SelVerts.Count(), 1);
    // The weight was 0.5 when written. Weights are not part of the record, and a selected vertex
    // comes back with full weight.
    EXPECT_EQ(back.SelWeights[0], 1.0f);
    ASSERT_EQ(back.SelEdges.Count(), 1);
    EXPECT_EQ(back.SelFaces[0], 1);
    EXPECT_TRUE(tool.TweakEdges);
    EXPECT_FALSE(tool.TweakAuto);
}

TEST_F(MeshState, AnEmptyMeshStoresAnEmptySeamImageAndReadsBackWithTheDefaultSet) {
    WriteRetopoMeshState(mesh, stream);
    // Skips the tag and the two words before the seam image, 3 * 4 bytes.
    stream.SetReadPos(12);
    EXPECT_EQ(int(stream.ReadDWORD()), 4);  // S
    EXPECT_EQ(int(stream.ReadDWORD()), 0);  // N
    EXPECT_EQ(int(stream.ReadDWORD()), Tag("VER6"));
    // A length of 1 would mean a bare closing zero, the form an empty text takes in hand-made
    // records.
    EXPECT_GT(int(stream.ReadDWORD()), 1);  // an empty list is still XML
    ClusteredMesh back;
    ASSERT_TRUE(ReadBack(back));
    EXPECT_EQ(back.Faces.Count(), 0);
    // The mesh had no UV set when it was written; reading supplies one, so a mesh is not left
    // without a set.
    ASSERT_EQ(back.UVSets.Count(), 1);
    EXPECT_STREQ(back.UVSets[0]->Name.string.TextOr(""), "Default");
    EXPECT_TRUE(tool.TweakAuto);  // no kind stored
}

TEST_F(MeshState, ATriangleStoresClosedRings) {
    Vert(mesh, 0, 0), Vert(mesh, 1, 0), Vert(mesh, 0, 1);
    UVsAtPositions(mesh);
    Face(mesh, {0, 1, 2}, {0, 1, 2});
    Face(mesh, {0, 2, 1});
    Finish(mesh);
    WriteRetopoMeshState(mesh, stream);
    // Behind the faces' count: shown, group, UV set, k, k entries, m, ...
    const uint8_t* d = stream.Data();
    int at = 0;
    // Searches byte by byte, as the position of the tag depends on the blocks before it. "6REV" is
    // VER6 in stream order.
    for (int i = 0; i + 4 <= stream.Size(); ++i)
        if (std::memcmp(d + i, "6REV", 4) == 0) at = i;
    stream.SetReadPos(at + 4);
    auto skip = [&](int bytes) { stream.SetReadPos(stream.ReadPos() + bytes); };
    for (int i = 0; i < 2; ++i) {  // the two texts
        const int n = int(stream.ReadDWORD());
        skip(n);
    }
    // Three positions of three floats take 36 bytes, and three UVs of two floats take 24.
    skip(4 + 36);  // V and the positions
    skip(4 + 24);  // T and the UVs
    EXPECT_EQ(int(stream.ReadDWORD()), 2);
    // One byte for shown and a word each for group and UV set: 1 + 4 + 4.
    skip(9);
    EXPECT_EQ(int(stream.ReadDWORD()), 4);  // k
    skip(16);
    EXPECT_EQ(int(stream.ReadDWORD()), 4);  // m
    // The four UV entries of the first face, then the nine leading bytes of the second.
    skip(16 + 9);
    EXPECT_EQ(int(stream.ReadDWORD()), 4);
    skip(16);
    EXPECT_EQ(int(stream.ReadDWORD()), 0);  // a face without UVs
}

TEST_F(MeshState, OlderVersionsRead) {
    // Gives the fallback a value that differs from both 0 and the stored 2. Versions 1 to 3 hold
    // no group per face, so their face must land in the current group.
    tool.Mesh.CurGroup = 3;
    struct Case {
        const char* version;
        int group, uvSet;
        bool uvs, shown;
    };
    // Each version adds to the one before: 2 brings UVs and UV rings, 3 the shown byte, 4 the
    // group text and index, 5 the UV set index, 6 the UV set text. Where a field is absent, a face
    // is shown and belongs to UV set 0.
    for (const Case& c : {Case{"VER1", 3, 0, false, true}, Case{"VER2", 3, 0, true, true},
                          Case{"VER3", 3, 0, true, false}, Case{"VER4", 2, 0, true, false},
                          Case{"VER5", 2, 1, true, false}, Case{"VER6", 2, 1, true, false}}) {
        SCOPED_TRACE(c.version);
        MemoryBinStream s;
        Head(s, c.version);
        const int v = c.version[3] - '0';
        if (v >= 4) Text(s, "");  // G = 1: an empty text
        if (v >= 6) Text(s, "<ClassArray.RetopoUVSet><RetopoUVSet><Name>A</Name></RetopoUVSet></ClassArray.RetopoUVSet>");
        Triangle(s);
        if (v >= 2) {
            Ints(s, {3});
            Floats(s, {0, 0, 1, 0, 0, 0.25f});
        }
        Ints(s, {1});
        if (v >= 3) s.WriteBYTE(0);
        if (v >= 4) Ints(s, {2});
        if (v >= 5) Ints(s, {1});
        Ints(s, {4, 0, 1, 2, 0});
        // The two rings pair up by position. Against the vertex ring 0 1 2 0, the ring 2 1 0 2
        // puts UV vertex 0 in third place, beside vertex 2; the reversed order keeps a plain index
        // match from passing.
        if (v >= 2) Ints(s, {4, 2, 1, 0, 2});
        Ints(s, {Tag("SEL1")});
        Flags(s, true, false, false);
        Ints(s, {0, 0, 1, 2, 0, 0});  // free lists, one selected vertex, no edges or faces
        ClusteredMesh m;
        s.SetReadPos(0);
        ASSERT_TRUE(ReadRetopoMeshState(m, s, true));
        ASSERT_EQ(m.Faces.Count(), 1);
        EXPECT_EQ(Entries(m.FaceVerts, 0), (std::vector<int>{0, 1, 2, 0}));
        // From version 4 on the face keeps group 2 although the record defines no group at all, so
        // a group index may point past the list after reading.
        EXPECT_EQ(m.Faces[0].Group, c.group);
        EXPECT_EQ(m.Faces[0].UVSet, c.uvSet);
        EXPECT_EQ(m.Faces[0].Shown, c.shown);
        EXPECT_EQ(m.Groups.Count(), 0);
        EXPECT_EQ(m.UVSets.Count(), 1);
        EXPECT_STREQ(m.UVSets[0]->Name.string.TextOr(""), v >= 6 ? "A" : "Default");
        EXPECT_EQ(m.FaceUVs.Count(0), c.uvs ? 4 : 0);
        if (c.uvs) EXPECT_EQ(m.UVVerts[0].Vert, 2);  // the UV ring's first entry at vertex 2
        EXPECT_EQ(m.SelVerts.Count(), 1);
        EXPECT_TRUE(tool.TweakVerts);
        // Normals are not in the record; one per position is made after reading.
        EXPECT_EQ(m.Normals.Count(), 3);
    }
}

TEST_F(MeshState, SelectionBlocksReplaceOnlyWhatTheyHold) {
    Grid(mesh, 2, 1, true);
    mesh.SelUVVerts.Add(1);
    mesh.SelUVEdges.Add(IntPair{4, 1});
    // All three rounds read into the same mesh, so SEL3 has to come last: it replaces the UV
    // selection whose survival the first two rounds check.
    for (const char* sel : {"SEL1", "SEL2", "SEL3"}) {
        SCOPED_TRACE(sel);
        MemoryBinStream s;
        Ints(s, {Tag("CLSS"), Tag(sel)});
        Flags(s, false, false, true);
        Ints(s, {1, 3});                 // selected vertices
        if (sel[3] == '3') Ints(s, {1, 2});  // UV vertices
        Ints(s, {1, 4, 1});              // edges, stored larger first
        if (sel[3] == '3') Ints(s, {1, 5, 2});  // UV edges
        Ints(s, {1, 0});                 // faces
        if (sel[3] == '2') Ints(s, {0});  // no loose points
        Ints(s, {0});
        s.SetReadPos(0);
        ASSERT_TRUE(ReadRetopoMeshState(mesh, s, true));
        EXPECT_EQ(s.ReadPos(), s.Size() - 4);  // the closing 0 stays unread
        EXPECT_EQ(mesh.Faces.Count(), 2);     // the geometry stays
        // A mesh edge is turned to put the smaller vertex first, 4-1 becoming 1-4. The UV edge 5-2
        // below keeps its stored direction.
        EXPECT_EQ(mesh.SelEdges[0], (IntPair{1, 4}));
        EXPECT_EQ(mesh.SelFaces[0], 0);
        EXPECT_TRUE(tool.TweakFaces);
        if (sel[3] == '3') {
            EXPECT_EQ(mesh.SelUVVerts[0], 2);
            EXPECT_EQ(mesh.SelUVEdges[0], (IntPair{5, 2}));
        } else {
            EXPECT_EQ(mesh.SelUVVerts[0], 1);
            EXPECT_EQ(mesh.SelUVEdges[0], (IntPair{4, 1}));
        }
    }
}

TEST_F(MeshState, ASelectionRecordLeavesTheDrawnStrokesOfTheStepAlone) {
    Grid(mesh, 1, 1);
    WriteRetopoSelectionState(mesh, stream);
    // Written right behind the selection record in the same stream, as the next part of a step.
    // One stroke here against two in the reading set makes a wrongly accepted block visible in the
    // count.
    scene::DrawnStrokeSet written;
    written.StrokeList.Add(new scene::OneDrawnStroke());
    written.Write(stream);
    scene::DrawnStrokeSet strokes;
    strokes.StrokeList.Add(new scene::OneDrawnStroke());
    strokes.StrokeList.Add(new scene::OneDrawnStroke());
    ASSERT_TRUE(ReadBack(mesh));
    EXPECT_FALSE(strokes.Read(stream));  // meets the 0 in place of the tag
    EXPECT_EQ(strokes.StrokeList.Count(), 2);
}

TEST_F(MeshState, TruncatedOrOversizedRecordsAreRefusedAndTheMeshStays) {
    ClusteredMesh stored;
    Grid(stored, 3, 3, true);
    WriteRetopoMeshState(stored, stream);
    const int full = stream.Size();
    Grid(mesh, 1, 1);
    // The cuts fall behind the first tag, inside the seam image size, inside the group text, in
    // the middle, and one byte before the end. The target has one face and the record nine, so a
    // read that stored its parts before failing would show.
    for (int cut : {4, 13, 40, full / 2, full - 1}) {
        SCOPED_TRACE(cut);
        MemoryBinStream s;
        s.Write(stream.Data(), cut);
        s.SetReadPos(0);
        EXPECT_FALSE(ReadRetopoMeshState(mesh, s, true));
        EXPECT_EQ(mesh.Faces.Count(), 1);
        EXPECT_EQ(mesh.Positions.Count(), 4);
    }
    // Hostile counts: a negative cluster count, a huge vertex count.
    MemoryBinStream negative;
    Ints(negative, {Tag("CLMS"), 0, -5});
    negative.SetReadPos(0);
    EXPECT_FALSE(ReadRetopoMeshState(mesh, negative, true));
    MemoryBinStream huge;
    Head(huge, "VER3");
    // At 12 bytes per position this count asks for 3,221,225,472 bytes, more than a signed 32-bit
    // int can hold, so the case also covers a size computation that wraps.
    Ints(huge, {0x10000000});
    huge.SetReadPos(0);
    EXPECT_FALSE(ReadRetopoMeshState(mesh, huge, true));
    EXPECT_EQ(mesh.Faces.Count(), 1);
}

TEST_F(MeshState, RingsAndLoosePointsOutsideTheRecordAreDropped) {
    MemoryBinStream s;
    Head(s, "VER2");
    Triangle(s);
    Ints(s, {1});
    Floats(s, {0, 0});
    // One bad index discards the whole UV ring but not the face: its vertex ring 0 1 2 0 is kept.
    Ints(s, {2, 4, 0, 1, 2, 0, 4, 0, 1, 0, 0});  // UV ring names UV vertex 1 of 1
    // The face loses its ring but keeps its slot, so the count stays 2 and later faces would not
    // shift to other indices.
    Ints(s, {4, 0, 1, 7, 0, 0});                 // vertex ring names vertex 7 of 3
    Ints(s, {Tag("SEL2")});
    Flags(s, false, false, false);
    // The leading zeros are two free lists and the selected vertices, edges and faces. A loose
    // point is its vertex index followed by six floats.
    Ints(s, {0, 0, 0, 0, 0, 1, 9});  // one loose point at vertex 9
    Floats(s, {0, 0, 1, 1, 1, 1});
    s.SetReadPos(0);
    ASSERT_TRUE(ReadRetopoMeshState(mesh, s, true));
    ASSERT_EQ(mesh.Faces.Count(), 2);
    EXPECT_EQ(mesh.FaceVerts.Count(0), 4);
    EXPECT_EQ(mesh.FaceUVs.Count(0), 0);
    EXPECT_EQ(mesh.FaceVerts.Count(1), 0);
    EXPECT_EQ(mesh.LoosePoints.Count(), 0);
}

TEST_F(MeshState, AFullRecordIsAppendedToANonEmptyRetopologyMesh) {
    ClusteredMesh stored;
    Grid(stored, 1, 1);
    WriteRetopoMeshState(stored, stream);
    mesh.RetopoMode = true;
    Grid(mesh, 2, 1);
    // The six vertices already present shift the appended ones: the stored ring 0 1 3 2 0 becomes
    // 6 7 9 8 6, and its face takes slot 2 behind faces 0 and 1.
    ASSERT_TRUE(ReadBack(mesh, false));
    EXPECT_EQ(mesh.Faces.Count(), 3);
    EXPECT_EQ(Entries(mesh.FaceVerts, 2), (std::vector<int>{6, 7, 9, 8, 6}));
    ASSERT_TRUE(ReadBack(mesh, true));  // an undo step replaces
    EXPECT_EQ(mesh.Faces.Count(), 1);
}

TEST_F(MeshState, OneSeamedTriangleHasItsGoldenBytesAndRewritesIdentically) {
    Vert(mesh, 0, 0), Vert(mesh, 1, 0), Vert(mesh, 0, 1);
    UVsAtPositions(mesh);
    Face(mesh, {0, 1, 2}, {0, 1, 2});
    Finish(mesh);
    mesh.SeamEdges.Add(EdgeKey(0, 1), 1);
    WriteRetopoMeshState(mesh, stream);
    MemoryBinStream golden;
    // Spelled out by hand, not made by the writer, so a format change made equally in writer and
    // reader still fails here. The seam image is 4 + 12 = 16 bytes: the count 1, the vertices 0
    // and 1, and the value 1.
    Ints(golden, {Tag("CLMS"), 0, 0, 16, 1, 0, 1, 1, Tag("VER6")});
    Text(golden, "<ClassArray.RetopoGroup></ClassArray.RetopoGroup>\n");
    Text(golden, "<ClassArray.RetopoUVSet></ClassArray.RetopoUVSet>\n");
    Ints(golden, {3});
    Floats(golden, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    Ints(golden, {3});
    Floats(golden, {0, 0, 1, 0, 0, 1});
    Ints(golden, {1});
    golden.WriteBYTE(1);
    // Group 0, UV set 0, then both closed rings, each led by its length of 4.
    Ints(golden, {0, 0, 4, 0, 1, 2, 0, 4, 0, 1, 2, 0, Tag("SEL2")});
    Flags(golden, false, false, false);
    Ints(golden, {0, 0, 0, 0, 0, 0});
    ASSERT_EQ(stream.Size(), golden.Size());
    EXPECT_EQ(0, std::memcmp(stream.Data(), golden.Data(), size_t(golden.Size())));

    // A richer mesh: groups, sets, seams, a deleted slot and a loose point
    // come back as they were and write the same bytes again.
    ClusteredMesh rich;
    Grid(rich, 3, 2, true);
    for (const char* name : {"Head", "Body"}) {
        auto* g = new RetopoGroup();
        g->Name.string.Assign(name);
        rich.Groups.Add(g);
    }
    rich.Groups[1]->Visible = false;
    auto* set = new RetopoUVSet();
    set->Name.string.Assign("Second");
    rich.UVSets.Add(set);
    rich.Faces[2].Group = 1, rich.Faces[3].UVSet = 1;
    rich.SeamEdges.Add(EdgeKey(1, 5), 1), rich.SeamEdges.Add(EdgeKey(5, 6), 1);
    rich.DeleteFace(4, true);
    rich.LoosePoints.Add(Vert(rich, 9, 9, 9));
    // The free lists are stored in the record, so they are brought up to date after the deletion
    // and the added vertex.
    rich.RebuildFreeLists();
    MemoryBinStream first, second;
    WriteRetopoMeshState(rich, first);
    ClusteredMesh back;
    first.SetReadPos(0);
    ASSERT_TRUE(ReadRetopoMeshState(back, first, true));
    WriteRetopoMeshState(back, second);
    ASSERT_EQ(first.Size(), second.Size());
    EXPECT_EQ(0, std::memcmp(first.Data(), second.Data(), size_t(first.Size())));
    // Equal bytes cannot show data that both writes leave out in the same way, so the emptied
    // slot, the group and the visibility are checked directly.
    EXPECT_EQ(back.FaceVerts.Count(4), 0);
    EXPECT_EQ(back.Faces[2].Group, 1);
    EXPECT_FALSE(back.Groups[1]->Visible);
}

TEST_F(MeshState, ForeignElementsInTheListsAreLeftOut) {
    MemoryBinStream s;
    Head(s, "VER6");
    // Elements of another class are skipped by their tag, even a known one such as RetopoUVSet in
    // the group list, and the valid group between them is still read. The UV set list holds
    // nothing but a foreign element, so it counts as empty and the default set appears.
    Text(s, "<ClassArray.RetopoGroup><RetopoUVSet><Name>X</Name></RetopoUVSet>"
            "<RetopoGroup><Name>G</Name></RetopoGroup><ClusteredMesh></ClusteredMesh></ClassArray.RetopoGroup>");
    Text(s, "<ClassArray.RetopoUVSet><RetopoGroup><Name>Y</Name></RetopoGroup></ClassArray.RetopoUVSet>");
    Ints(s, {0, 0, 0, Tag("SEL1")});
    Flags(s, false, false, false);
    Ints(s, {0, 0, 0, 0, 0});
    s.SetReadPos(0);
    ASSERT_TRUE(ReadRetopoMeshState(mesh, s, true));
    ASSERT_EQ(mesh.Groups.Count(), 1);
    EXPECT_STREQ(mesh.Groups[0]->Name.string.TextOr(""), "G");
    ASSERT_EQ(mesh.UVSets.Count(), 1);
    EXPECT_STREQ(mesh.UVSets[0]->Name.string.TextOr(""), "Default");
}

TEST_F(MeshState, HostileCountsAreRefused) {
    Grid(mesh, 1, 1);
    struct Case {
        const char* name;
        std::vector<int> words;
    };
    // In the first case one seam needs 16 bytes, not the 20 announced; in the second the size
    // agrees with the count, but the 1000 entries are not there. A ring of 1 << 29 entries would
    // take 2^31 bytes, one more than a signed 32-bit int can hold.
    const std::vector<Case> cases = {
        {"a seam image of the wrong size", {Tag("CLMS"), 0, 0, 20, 1, 0, 1, 1}},
        {"a seam count past the end", {Tag("CLMS"), 0, 0, 4 + 12 * 1000, 1000}},
        {"a text past the end", {Tag("CLMS"), 0, 0, 4, 0, Tag("VER6"), 1 << 30}},
        {"a negative face count", {Tag("CLMS"), 0, 0, 4, 0, Tag("VER3"), 0, 0, -1}},
        {"a ring past the end", {Tag("CLMS"), 0, 0, 4, 0, Tag("VER2"), 0, 0, 1, 1 << 29}},
        {"a selection list past the end", {Tag("CLSS"), Tag("SEL3"), 0, 0x01000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryBinStream s;
        for (int w : c.words) s.WriteDWORD(w);
        s.SetReadPos(0);
        EXPECT_FALSE(ReadRetopoMeshState(mesh, s, true));
        EXPECT_EQ(mesh.FaceVerts.Count(0), 5);
    }
    // A text without its zero reads as far as it goes.
    MemoryBinStream open;
    Head(open, "VER4");
    // The length of 5 covers the five letters with no closing zero. It still fixes where the next
    // block starts, so the counts behind the text stay aligned and the broken XML does not make
    // the record fail.
    open.WriteDWORD(5);
    open.Write("<a><b", 5);
    Ints(open, {0, 0, 0, Tag("SEL1")});
    Flags(open, false, false, false);
    Ints(open, {0, 0, 0, 0, 0});
    open.SetReadPos(0);
    EXPECT_TRUE(ReadRetopoMeshState(mesh, open, true));
}

}  // namespace
}  // namespace retopo
