#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/io/io_hooks.h"
#include "comms/io/lwo_format.h"
#include "comms/io/lwo_nodes.h"
#include "comms/io/mesh_lwo.h"
#include "tests/comms/io/mesh_fixture.h"

namespace comms {
namespace {

using mesh_testing::Corners;
using mesh_testing::LogLines;
using mesh_testing::MakeMesh;
using Polys = std::vector<std::vector<int>>;
using Lwo = mesh_testing::MeshFiles;

// Big-endian pieces of an LWO file, built by hand.
std::string U2(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string U4(uint32_t v) { return mesh_testing::Bytes4(v, true); }
std::string F4(float f) { return mesh_testing::Float4(f, true); }
std::string S0(const std::string& s) {
    std::string out = s + '\0';
    if (out.size() & 1) out += '\0';
    return out;
}
std::string Pad(std::string s) {
    if (s.size() & 1) s += '\0';
    return s;
}
std::string Chunk(const char* tag, const std::string& body) { return tag + U4(uint32_t(body.size())) + Pad(body); }
std::string Sub(const char* tag, const std::string& body) { return tag + U2(uint32_t(body.size())) + Pad(body); }
std::string Form(const std::string& chunks, const char* type = "LWO2") {
    return "FORM" + U4(uint32_t(chunks.size() + 4)) + type + chunks;
}
std::string Layer(int number, const std::string& name, float px = 0, float py = 0, float pz = 0) {
    return Chunk("LAYR", U2(uint32_t(number)) + U2(0) + F4(px) + F4(py) + F4(pz) + S0(name));
}
std::string Points(const std::vector<cVec3>& points) {
    std::string body;
    for (const cVec3& p : points) body += F4(p.x) + F4(p.y) + F4(p.z);
    return Chunk("PNTS", body);
}
std::string Faces(const Polys& polys) {
    std::string body = "FACE";
    for (const auto& p : polys) {
        body += U2(uint32_t(p.size()));
        for (int i : p) body += U2(uint32_t(i));
    }
    return Chunk("POLS", body);
}

// The top-level chunks of a written file.
std::vector<std::pair<std::string, std::string>> Chunks(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t p = 12;
    while (p + 8 <= file.size()) {
        const std::string tag = file.substr(p, 4);
        const uint32_t n = (uint32_t(uint8_t(file[p + 4])) << 24) | (uint32_t(uint8_t(file[p + 5])) << 16) |
                           (uint32_t(uint8_t(file[p + 6])) << 8) | uint8_t(file[p + 7]);
        out.push_back({tag, file.substr(p + 8, n)});
        p += 8 + n + (n & 1);
    }
    return out;
}
std::vector<std::string> Tags(const std::string& file) {
    std::vector<std::string> tags;
    for (const auto& c : Chunks(file)) tags.push_back(c.first);
    return tags;
}
int Count(const std::string& file, const std::string& tag) {
    int n = 0;
    for (const auto& c : Chunks(file)) n += c.first == tag;
    return n;
}

TEST_F(Lwo, MeshWithoutMaterialsWritesTheGeometryChunks) {
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}}));
    mesh->materials.Free();
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("plain.lwo").c_str()));
    const std::string file = Get("plain.lwo");
    EXPECT_EQ(file.substr(0, 4), "FORM");
    EXPECT_EQ(file.substr(8, 4), "LWO2");
    EXPECT_EQ(file.substr(4, 4), U4(uint32_t(file.size() - 8)));
    EXPECT_EQ(Tags(file), (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "BBOX", "POLS"}));
    const auto chunks = Chunks(file);
    EXPECT_EQ(chunks[2].second.substr(0, 12), F4(0) + F4(0) + F4(-1));  // z mirrored
    EXPECT_EQ(chunks[4].second, "FACE" + U2(3) + U2(2) + U2(1) + U2(0));  // corners reversed
}

TEST_F(Lwo, WrittenThenReadKeepsPointsCornersAndUvs) {
    // A quad and a triangle sharing the edge 1-2; vertex 1 sits on a UV seam.
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{0, 0, 0}, {1, 0, 0.5f}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}, {}));
    mesh->textureNames.Add(cStr("UVMap"));
    for (const cVec2& t : {cVec2(0, 0), cVec2(0.5f, 0), cVec2(0.5f, 1), cVec2(0, 1), cVec2(0.9f, 0), cVec2(1, 0)})
        mesh->uvs.Add(t);
    mesh->AddHeader(4, MakeMaterialWord(0, 0), 0);
    for (auto c : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 3}}) mesh->AddCorner(c.first, c.second);
    mesh->AddHeader(3, MakeMaterialWord(0, 0), 0);
    for (auto c : {std::pair{1, 4}, {4, 5}, {2, 2}}) mesh->AddCorner(c.first, c.second);
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("uv.lwo").c_str()));
    const std::string file = Get("uv.lwo");
    EXPECT_EQ(Count(file, "VMAP"), 1);
    EXPECT_EQ(Count(file, "VMAD"), 1);
    for (const auto& c : Chunks(file)) {
        if (c.first == "VMAD") {  // both corners of the seam vertex
            EXPECT_EQ(c.second.size(), 4 + 2 + S0("UVMap").size() + 2 * 12);
        } else if (c.first == "VMAP") {  // the other four vertices, once each
            EXPECT_EQ(c.second.size(), 4 + 2 + S0("UVMap").size() + 4 * 10);
        }
    }

    std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh(Path("uv.lwo").c_str()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->positions.count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(back->positions[i], mesh->positions[i]) << i;
    EXPECT_EQ(Corners(*back), Corners(*mesh));
    ASSERT_EQ(back->textureNames.count, 1);
    EXPECT_STREQ(back->textureNames[0].text, "UVMap");
    for (int k = 0; k < mesh->polygons.count; ++k) {
        if (k == 0 || k == 5) {
            EXPECT_EQ(back->polygons[k].b & 0xFFFF, 0);  // material 0
            continue;
        }
        ASSERT_GE(back->polygons[k].b, 0) << k;
        EXPECT_EQ(back->uvs[back->polygons[k].b], mesh->uvs[mesh->polygons[k].b]) << k;
    }
    ASSERT_EQ(back->materials.count, 1);
    EXPECT_STREQ(back->materials[0].Name.text, "skin");
}

TEST_F(Lwo, ClipsAreSharedAndNormalMapsWiredThroughNodes) {
    std::unique_ptr<PolyMesh> mesh(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    mesh->materials[0].TextureSlots[0].Path.Set("C:\\textures\\wood.png");
    mesh->materials[0].TextureSlots[3].Path.Set("C:\\textures\\wood_n.png");
    cMeshMaterial second;
    second.Name.Set("bark");
    second.TextureSlots[1].Path.Set("D:/other/wood.png");
    mesh->materials.Add(second);
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("clips.lwo").c_str()));
    std::string file = Get("clips.lwo");
    std::vector<std::string> clips;
    for (const auto& c : Chunks(file))
        if (c.first == "CLIP") clips.push_back(c.second);
    ASSERT_EQ(clips.size(), 2u);  // wood.png once, wood_n.png
    EXPECT_EQ(clips[0], U4(1) + Sub("STIL", S0("wood.png")) + Sub("FLAG", std::string("\x08\x00\x00\x80", 4)));
    EXPECT_EQ(Count(file, "SURF"), 2);

    // The exchange bridge asks for full paths.
    io_hooks::Get().needFullTexturePath = [] { return true; };
    ASSERT_TRUE(cMeshIO::SaveMesh(mesh.get(), Path("full.lwo").c_str()));
    io_hooks::Get().needFullTexturePath = nullptr;
    EXPECT_NE(Get("full.lwo").find(S0("C:/textures/wood.png")), std::string::npos);  // with the system's separator

    // Read back, the node network is kept; written again, the normal-map node
    // gains a second data tree and a second connection, and the defaults are
    // not added twice.
    std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh(Path("clips.lwo").c_str()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->materials[0].ExtraBlocks.count, 1);
    EXPECT_EQ(back->materials[0].ExtraBlocks[0].tag, LwoTag("NODS"));
    // The reader keeps the normal map in the network only; the material is
    // given it again for the second write.
    back->materials[0].TextureSlots[3].Path.Set("C:\\textures\\wood_n.png");
    ASSERT_TRUE(cMeshIO::SaveMesh(back.get(), Path("again.lwo").c_str()));
    std::unique_ptr<PolyMesh> twice(cMeshIO::LoadMesh(Path("again.lwo").c_str()));
    ASSERT_NE(twice, nullptr);
    const cMeshDataBlock& block = twice->materials[0].ExtraBlocks[0];
    NamedBuffer in;
    in.Set(block.bytes.items, block.bytes.count, "");
    LwoNodeRoot root;
    root.Read(in, 0);
    int nnds = 0;
    for (LwoNode* child : root.children) nnds += child->tag == LwoTag("NNDS");
    EXPECT_EQ(nnds, 1);
    auto* nodes = dynamic_cast<LwoNodeTree*>(root.FindChild(LwoTag("NNDS")));
    ASSERT_NE(nodes, nullptr);
    LwoNodeTree* normal = root.FindOrAddNode("NormalMap", "NormalMap (Vrk)");
    int data = 0;
    for (LwoNode* child : normal->children) data += child->tag == LwoTag("NDTA");
    EXPECT_EQ(data, 2);
    auto* connections = dynamic_cast<LwoNodeTree*>(root.FindChild(LwoTag("NCON")));
    ASSERT_NE(connections, nullptr);
    EXPECT_EQ(connections->children.NValues, 8);
    EXPECT_STREQ(static_cast<LwoNodeString*>(connections->children[0])->text.c_str(), "skin");
    EXPECT_STREQ(static_cast<LwoNodeString*>(connections->children[3])->text.c_str(), "Normal");
    // The surface node of each material exists once.
    int surfaces = 0;
    for (LwoNode* n = nodes->FindString(LwoTag("NSRV"), "Surface"); n; n = nodes->FindString(LwoTag("NSRV"), "Surface", n))
        ++surfaces;
    EXPECT_EQ(surfaces, 1);
}

TEST(LwoNodes, RecordsRoundTripByteForByte) {
    // A payload with an odd-size data record, a six-letter string, a tag that
    // the table does not know and an empty tree.
    const std::string payload = Sub("NVER", std::string("\0\0\1", 3)) + Sub("NSRV", S0("Normal")) +
                                Sub("XYZW", "ab") + Sub("NNDS", Sub("NSRV", S0("Surface")) + Sub("NTAG", "")) +
                                Sub("NCON", "");
    EXPECT_EQ(Sub("NSRV", S0("Normal")).size(), 6u + 8u);
    EXPECT_EQ(Sub("NSRV", S0("Surface")).size(), 6u + 8u);
    NamedBuffer in;
    in.Set(payload.data(), int(payload.size()), "");
    LwoNodeRoot root;
    root.Read(in, 0);
    ASSERT_EQ(root.children.NValues, 5);
    EXPECT_NE(dynamic_cast<LwoNodeData*>(root.children[0]), nullptr);
    EXPECT_NE(dynamic_cast<LwoNodeString*>(root.children[1]), nullptr);
    EXPECT_NE(dynamic_cast<LwoNodeData*>(root.children[2]), nullptr);
    EXPECT_EQ(static_cast<LwoNodeData*>(root.children[0])->bytes.NValues, 3);
    NamedBuffer out;
    root.Write(out);
    EXPECT_EQ(std::string(out.Data(), size_t(out.Size())), payload);
    EXPECT_EQ(root.tag, LwoTag("NODS"));

    LwoNodeRoot empty;
    NamedBuffer nothing;
    empty.Write(nothing);
    EXPECT_EQ(nothing.Size(), 0);
    LwoNodeTree tree;
    tree.tag = LwoTag("NTAG");
    NamedBuffer header;
    tree.Write(header);
    EXPECT_EQ(std::string(header.Data(), size_t(header.Size())), "NTAG" + U2(0));
}

TEST(LwoNodes, SearchesStartAfterTheGivenChild) {
    LwoNodeTree tree;
    LwoNodeString* a = tree.AddString(LwoTag("NSRV"), "Surface");
    LwoNodeString* b = tree.AddString(LwoTag("NSRV"), "Surface");
    LwoNodeTree other;
    LwoNodeString* stranger = other.AddString(LwoTag("NSRV"), "Surface");
    EXPECT_EQ(tree.FindChild(LwoTag("NSRV")), a);
    EXPECT_EQ(tree.FindChild(LwoTag("NSRV"), a), b);
    EXPECT_EQ(tree.FindChild(LwoTag("NSRV"), b), nullptr);
    EXPECT_EQ(tree.FindChild(LwoTag("NSRV"), stranger), nullptr);
    EXPECT_EQ(tree.FindString(LwoTag("NSRV"), "Surface", a), b);
    EXPECT_EQ(tree.FindString(LwoTag("NSRV"), "surface"), nullptr);

    // The first "Surface" server names another node: a second one is added.
    LwoNodeRoot root;
    root.AddDefaults();
    LwoNodeTree* first = root.FindOrAddNode("Surface", "skin");
    EXPECT_EQ(root.FindOrAddNode("Surface", "skin"), first);
    LwoNodeTree* second = root.FindOrAddNode("Surface", "bark");
    EXPECT_NE(second, first);
    EXPECT_NE(root.FindOrAddNode("Surface", "bark"), second);  // only the first server is looked at
    const int children = root.children.NValues;
    root.AddDefaults();
    EXPECT_EQ(root.children.NValues, children);
    LwoNodeRoot bare;
    EXPECT_EQ(bare.FindOrAddNode("Surface", "skin"), nullptr);

    LogLines log;
    LwoNodeData control;
    control.tag = LwoTag("NLOC");
    control.bytes.Add(1);
    control.bytes.Add('A');
    control.Dump(2);
    EXPECT_TRUE(log.Has("  NLOC [data, size=2] []"));
}

TEST_F(Lwo, ReaderLayersSurfacesAndClips) {
    Put("proj/Images/bark.png", "x");
    const std::string body =
        Chunk("TAGS", S0("wood") + S0("bark")) + Layer(0, "", 0, 0, 1) + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
        Faces({{0, 1, 2}, {2, 1, 0}}) + Chunk("PTAG", "SURF" + U2(0) + U2(1)) + Layer(1, "second", 5, 0, 0) +
        Points({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {7, 7, 7}}) + Faces({{0, 1}, {1, 2, 3}}) +
        Chunk("CLIP", U4(3) + Sub("STIL", S0("IMAGES\\bark.png"))) +
        Chunk("SURF", S0("wood") + S0("") + Sub("COLR", F4(0.5f) + F4(0.25f) + F4(1) + U2(0)) +
                          Sub("SMAN", F4(1.0f)) +
                          Sub("BLOK", Sub("IMAP", S0("\x80") + Sub("CHAN", "LUMI")) + Sub("IMAG", U2(3)))) +
        Chunk("SURF", S0("bark") + S0("") +
                          Sub("BLOK", Sub("IMAP", S0("\x80") + Sub("CHAN", "COLR")) + Sub("IMAG", U2(3))));
    Put("proj/objects/tree.lwo", Form(body));
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("proj/objects/tree.lwo").c_str()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->objects.count, 2);
    EXPECT_STREQ(mesh->objects[0].Name.text, "Layer 0");
    EXPECT_STREQ(mesh->objects[1].Name.text, "second");
    ASSERT_EQ(mesh->positions.count, 7);
    EXPECT_EQ(mesh->positions[0], cVec3(0, 0, -1));  // the pivot added, z mirrored
    EXPECT_EQ(mesh->positions[4], cVec3(5, 0, -1));
    EXPECT_EQ(Corners(*mesh), (Polys{{2, 1, 0}, {0, 1, 2}, {3, 4}, {6, 5, 4}}));
    EXPECT_EQ(mesh->polygons[8].c, 1);
    EXPECT_EQ(mesh->polygons[11].c, 1);
    ASSERT_EQ(mesh->materials.count, 2);
    const cMeshMaterial& wood = mesh->materials[0];
    EXPECT_EQ(wood.Color[1], 0.25f);
    EXPECT_TRUE(wood.Smoothing);
    EXPECT_FLOAT_EQ(wood.SmoothingAngle, 3.1415926f - 1.0f);
    EXPECT_TRUE(wood.TextureSlots[0].Path.IsEmpty());  // a luminosity block sets no texture
    const std::string bark = mesh->materials[1].TextureSlots[0].Path.text;
    const std::string images = "\\proj\\Images\\bark.png";
    ASSERT_GT(bark.size(), images.size());
    EXPECT_EQ(bark.substr(bark.size() - images.size()), images) << bark;
    // The first polygon is tagged "bark", the others have no tag: material 0.
    EXPECT_EQ(MaterialOfWord(mesh->polygons[0].b), 1);
    EXPECT_EQ(MaterialOfWord(mesh->polygons[4].b), 0);
    EXPECT_EQ(MaterialOfWord(mesh->polygons[11].b), 0);
    // No UV maps: one UV set per material.
    EXPECT_EQ(mesh->textureNames.count, 2);
}

TEST_F(Lwo, VertexMapsAndDiscontinuousUvs) {
    const std::string body =
        Chunk("TAGS", S0("s")) + Layer(0, "l") + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) +
        Faces({{0, 1, 2}, {1, 3, 2}}) + Chunk("PTAG", "SURF" + U2(0) + U2(0) + U2(1) + U2(0)) +
        Chunk("VMAP", "TXUV" + U2(2) + S0("uv") + U2(0) + F4(0) + F4(0) + U2(1) + F4(1) + F4(0) + U2(2) + F4(0) +
                          F4(1) + U2(3) + F4(1) + F4(1)) +
        Chunk("VMAD", "TXUV" + U2(2) + S0("uv") + U2(1) + U2(1) + F4(0.5f) + F4(0) + U2(2) + U2(1) + F4(0.5f) +
                          F4(1) + U2(2) + U2(1) + F4(0.5f) + F4(1.000001f) + U2(2) + U2(9) + F4(9) + F4(9)) +
        Chunk("VMAP", "RGBA" + U2(4) + S0("Vertex Color") + U2(3) + F4(1) + F4(0.5f) + F4(0) + F4(1)) +
        Chunk("VMAP", "BIGG" + U2(5) + S0("too wide") + U2(0) + F4(1) + F4(1) + F4(1) + F4(1) + F4(1)) +
        Chunk("SURF", S0("s") + S0(""));
    Put("maps.lwo", Form(body));
    std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("maps.lwo").c_str()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->textureNames.count, 1);
    EXPECT_EQ(mesh->uvs.count, 4 + 2);  // two "VMAD" entries closer than 1e-5 share one
    const RawPolyRecord* second = mesh->polygons.items + 4;  // corners 2, 3, 1 after the reversal
    EXPECT_EQ(mesh->uvs[second[1].b], cVec2(0.5f, 1));
    EXPECT_EQ(mesh->uvs[second[2].b], cVec2(1, 1));
    EXPECT_EQ(mesh->uvs[second[3].b], cVec2(0.5f, 0));  // the "VMAD" value wins in its polygon
    EXPECT_EQ(mesh->uvs[mesh->polygons[2].b], cVec2(1, 0));  // and not elsewhere
    EXPECT_EQ(TextureOfWord(mesh->polygons[0].b), 0);
    ASSERT_EQ(mesh->channels.count, 1);
    EXPECT_EQ(mesh->channels[0].type, LwoTag("RGBA"));
    ASSERT_EQ(mesh->channelValues.count, 1);
    EXPECT_EQ(mesh->channelValues[0].vertex, 3);
    EXPECT_EQ(mesh->channelValues[0].values[1], 0.5f);
}

TEST_F(Lwo, OldAndForeignFilesAreRefused) {
    static std::vector<std::string>* seen;
    std::vector<std::string> texts;
    seen = &texts;
    hooks::Get().messageBox = [](const char* caption, const char* text, int) {
        seen->push_back(std::string(caption) + ": " + text);
        return 1;
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"old.lwo", Form(Layer(0, "x"), "LWOB"), "old LWOB layout"},
        {"other.lwo", Form(Layer(0, "x"), "ILBM"), "is not an LWO2 object"},
        {"plain.lwo", "not an IFF file at all", "is not an IFF FORM file"},
    };
    for (const auto& c : cases) {
        Put(c.name, c.bytes);
        LogLines log;
        EXPECT_EQ(cMeshIO::LoadMesh(Path(c.name).c_str()), nullptr) << c.name;
        EXPECT_TRUE(log.Has(c.message)) << c.name;
    }
    hooks::Get().messageBox = nullptr;
    EXPECT_EQ(texts, (std::vector<std::string>{"Warning: OLD_LWO"}));
}

TEST_F(Lwo, HostileFilesEndWithoutAHang) {
    const std::string layer = Layer(0, "l") + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    struct Case {
        const char* name;
        std::string body;
        bool refused;  // null with the index check's log line; otherwise a mesh
    } cases[] = {
        {"point past the end", layer + Faces({{0, 1, 7}}), true},
        {"map value past the end", layer + Chunk("VMAP", "WGHT" + U2(1) + S0("w") + U2(40) + F4(1)), true},
        {"chunk longer than the file", layer + "POLS" + U4(0x7FFFFFF0) + "FACE" + U2(3) + U2(0) + U2(1), false},
        {"polygon cut short", layer + Chunk("POLS", "FACE" + U2(3) + U2(0) + U2(1)), false},
        {"sub-chunks past the surface",
         Chunk("SURF", S0("s") + S0("") + "COLR" + U2(60000) + F4(1)) + layer, false},
        {"nested blocks past their end",
         Chunk("SURF", S0("s") + S0("") + Sub("BLOK", "IMAP" + U2(500) + S0("o") + "CHAN" + U2(999))) + layer, false},
        {"tag only", layer + "PTA", false},
        {"chunks before any layer", Points({{1, 1, 1}}) + Faces({{0, 0, 0}}) + layer, false},
        {"huge index", layer + Chunk("POLS", "FACE" + U2(3) + U4(0xFFFFFFFF) + U2(0) + U2(1)), true},
        {"vmad for no polygon", layer + Chunk("VMAD", "TXUV" + U2(2) + S0("uv") + U2(0) + U2(50) + F4(0) + F4(0)),
         false},
    };
    for (const Case& c : cases) {
        Put("hostile.lwo", Form(c.body));
        LogLines log;
        std::unique_ptr<PolyMesh> mesh(cMeshIO::LoadMesh(Path("hostile.lwo").c_str()));
        if (c.refused) {
            EXPECT_EQ(mesh, nullptr) << c.name;
            EXPECT_TRUE(log.Has("Bad mesh in file")) << c.name;
        } else {
            ASSERT_NE(mesh, nullptr) << c.name;
            cStr fault;
            EXPECT_TRUE(CheckMeshIndices(*mesh, true, &fault)) << c.name << ": " << fault.text;
        }
    }
    // A stored node network nested past the limit is read up to it.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep = Sub("NDTA", deep);
    NamedBuffer in;
    in.Set(deep.data(), int(deep.size()), "");
    LogLines log;
    LwoNodeRoot root;
    root.Read(in, 0);
    EXPECT_TRUE(log.Has("nested deeper than 256 levels"));
    EXPECT_EQ(in.position, in.Size());
}

}  // namespace
}  // namespace comms
