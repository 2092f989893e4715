// The native scene file: round trips, old formats, failures and the
// program's own roads into it (autosave, tool chunks).
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <malloc.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/hooks.h"
#include "app/reports/crash.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "paint/layers/layers.h"
#include "paint/tools/length_units.h"
#include "retopo/uv/uv_rect.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "ui/kit/localized_text.h"
#include "scene/file/undo_store.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"

namespace scene {
namespace {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    uint32_t tag;
    Bytes payload;
};

Bytes ReadAll(const std::string& path) {
    const std::string s = testing_support::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

uint32_t Word(const Bytes& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The chunks after the header; an overrunning chunk ends the list.
std::vector<Chunk> Chunks(const Bytes& file) {
    std::vector<Chunk> out;
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t tag = Word(file, at), size = Word(file, at + 4);
        if (at + 8 + size > file.size()) break;
        out.push_back({tag, Bytes(file.begin() + long(at + 8), file.begin() + long(at + 8 + size))});
        at += 8 + size;
    }
    return out;
}

std::string TagName(uint32_t t) { return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)}; }

// Collects the log lines.
struct LogLines {
    static inline std::vector<std::string> lines;
    static void Listen(const char* text) {
        std::string line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    static int Count(const std::string& part) {
        int n = 0;
        for (const std::string& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
};

// A tool whose one chunk is written straight into the file and is empty.
class DirectTool : public paint_testing::FakeTool {
public:
    int reads = 0;
    uint32_t GetSceneChunkTag() override { return MakeFourCC("DRCT"); }
    bool WritesChunkDirectly() override { return true; }
    void WriteSceneChunk(BinStream*) override {}
    void ReadSceneChunk(BinStream*) override { ++reads; }
};

// Appends a layer of that id (and blend code) to the scene's list.
OneLayerInfo* AddLayer(PaintScene& s, int id, int colorOp = 0) {
    auto* layer = new OneLayerInfo();
    layer->LayerID = id;
    layer->ColorOp = colorOp;
    s.Layers.Add(layer);
    s.RebuildLayerIndex();
    return layer;
}

// 2 x 2 quads: faces 0 and 1 of material 0 on render target 0, which has a
// texel store with two layer entries in one tile; faces 2 and 3 of material
// 1 on render target 1, with 2 x 2 micro-vertices and blocks of both layers.
void BuildPaintedScene(PaintScene& s) {
    scene_testing::BuildQuadGrid(s, 2);
    for (const SceneVertex& v : s.Vertices) s.Bounds.Extend(v.Position + s.ModelShift);
    s.TextureWidth = s.TextureHeight = 512;
    for (const char* name : {"Skin", "Cloth"}) {
        auto* m = new OneMaterial();
        m->Name.Set(name);
        s.Materials.Add(m);
        auto* set = new RTUVSet();
        set->Name.Set(name);
        auto* entry = new OneMtlInUVSet();
        entry->MtlIndex = s.UVSets.Count();
        set->MtlsList.Add(entry);
        s.UVSets.Add(set);
        auto* rt = new MRenderTarget();
        rt->Name.Set(name);
        rt->rtSizeX = rt->rtSizeY = 32;
        s.RenderTargets.Add(rt);
    }
    auto* body = new OneSubObject();
    body->Name.Set("Body");
    s.SubObjects.Add(body);
    AddLayer(s, 0);
    AddLayer(s, 1, 12);
    s.CurrentLayerId = 1;
    s.LockedNormals.Set(3, true);
    s.SourcePositions.Add(comms::cVec3(1, 2, 3));
    for (int f = 0; f < 4; ++f) {
        FacePatch& p = s.Faces[f];
        p.Material = uint16_t(f / 2);
        p.RenderTarget = p.TextureSet = int16_t(f / 2);
        p.Value = 0.5f * float(f);
        if (f < 2) continue;
        p.Width = p.Height = 2;
        p.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(4 * sizeof(PatchMicroVertex)));
        std::memset(static_cast<void*>(p.MicroVertices), 0, 4 * sizeof(PatchMicroVertex));
        for (int k = 0; k < 4; ++k) {
            p.MicroVertices[k].Freeze = f == 3 ? 1.0f : 0.25f * float(k);
            p.MicroVertices[k].BaseNormal = comms::cVec3(0, 0, 1);
        }
        for (int id : {0, 1}) {
            FaceLayerBlock b{};
            b.LayerID = id;
            b.Layer = s.GetLayerById(id);
            b.Data = static_cast<LayerMicroVertex*>(::operator new(4 * sizeof(LayerMicroVertex)));
            // Layer 0 holds the surface itself: the quad's points on the
            // 2 x 2 grid; layer 1 a relative depth of 0.
            const int q = f % 2, r = f / 2;
            for (int k = 0; k < 4; ++k) {
                const comms::cVec3 at(float(q + k % 2), float(r + k / 2), 0.0f);
                b.Data[k] = {id == 0 ? at : comms::cVec3(0, 0, 0), 0x80102030u + uint32_t(k + id), 1.0f, 0.0f};
            }
            p.LayerBlocks.Add(b);
        }
        p.FreezeState = f == 3 ? 2 : 1;
    }
    MRenderTarget& rt = *s.RenderTargets[0];
    rt.Grid = new MicroVertexGrid();
    ASSERT_TRUE(rt.Grid->Init(32, 32));
    rt.Grid->Scene = &s;
    rt.Grid->Build(s, 0, false);
    rt.UseExternalTexture = true;
    TileCursor cursor;
    rt.Grid->GetTile(cursor, 3, 3, true, false, false);
    MicroVertexTile* tile = rt.Grid->TileAt(0, 0);
    ASSERT_NE(tile, nullptr);
    tile->Texels[7].Freeze = 9;
    for (int id : {0, 1}) {
        TileLayerEntry* e = tile->FindLayer(s, s.GetLayerById(id), true);
        e->Texels[5].Depth = 0.5f + float(id);
        e->Texels[6].Colour = 0xFF00FF00u;
        if (id == 1) e->Texels[7].Specular = 200;
    }
    s.CellSize = s.ComputeCellSize(s.Bounds);
    s.PutFacesInCells();
    s.SetupUVIds();
}

class SceneFileTest : public paint_testing::ToolTest {
protected:
    std::string folder;
    void (*savedEngineLog)(const char*) = nullptr;

    void SetUp() override {
        ToolTest::SetUp();
        RegisterPaintSceneClasses();  // as the first frame does
        folder = testing_support::MakeTempDir("quil_scene_file_");
        app::SetUserDataFolderForTesting(folder.c_str());
        LogLines::lines.clear();
        comms::SetLogListener(LogLines::Listen);
        // The engine's log lines reach the program log, as in the program.
        savedEngineLog = hooks::Get().log;
        hooks::Get().log = [](const char* text) { comms::LogMessage("%s", text ? text : ""); };
        FileWriteError().Take(nullptr);
    }
    void TearDown() override {
        ToolTest::TearDown();  // no test's tool outlives its test in the registry
        hooks::Get().log = savedEngineLog;
        comms::SetLogListener(nullptr);
        FileWriteError().Take(nullptr);
        AppScene.Clear(false);
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    std::string Path(const char* name) const { return folder + "/" + name; }

    // A file of the header and the given chunks.
    std::string WriteFile(const char* name, const std::vector<Chunk>& chunks, uint32_t head = MakeFourCC("MESH")) {
        MemoryBinStream s;
        s.WriteDWORD(int(head));
        s.WriteDWORD(1);
        for (const Chunk& c : chunks) {
            s.WriteDWORD(int(c.tag));
            s.WriteDWORD(int(c.payload.size()));
            if (!c.payload.empty()) s.Write(c.payload.data(), int(c.payload.size()));
        }
        const std::string path = Path(name);
        s.SaveAs(path.c_str());
        return path;
    }
};

TEST_F(SceneFileTest, SaveLoadSaveGivesTheSameChunks) {
    DirectTool direct;
    DirectTool* tool = &direct;
    paint::RegisterTool(tool, "DirectTool");
    PaintScene a;
    BuildPaintedScene(a);
    const std::string first = Path("a.qx"), second = Path("b.qx"), third = Path("c.qx");
    ASSERT_TRUE(SaveSceneFile(a, first.c_str()));
    EXPECT_FALSE(IsSceneModified());
    EXPECT_FALSE(testing_support::PathExists(Path("a.tempfile.qx")));

    PaintScene b;
    // Whatever was picked before, the loaded scene opens on its first named
    // material with every texture set shown.
    b.ActiveMaterial = 1;
    b.ActiveTextureSet = 1;
    LogLines::lines.clear();
    ASSERT_TRUE(LoadSceneFile(b, first.c_str()));
    EXPECT_EQ(b.ActiveMaterial, 0);
    EXPECT_EQ(b.ActiveTextureSet, -2);
    EXPECT_EQ(tool->reads, 1);
    EXPECT_EQ(b.Faces.NValues, 4);
    EXPECT_EQ(b.Materials.Count(), 2);
    EXPECT_EQ(b.UVSets.Count(), 2);
    ASSERT_NE(b.RenderTargets[0]->Grid, nullptr);
    EXPECT_TRUE(b.RenderTargets[0]->UseExternalTexture);
    EXPECT_EQ(b.Faces[3].FreezeState, 2);
    EXPECT_EQ(b.Faces[2].FreezeState, 1);
    EXPECT_EQ(b.Faces[2].LayerBlocks.NValues, 2);
    // The micro-vertices' freeze values and base normals, as set above.
    ASSERT_EQ(b.Faces[2].Width * b.Faces[2].Height, 4);
    ASSERT_NE(b.Faces[2].MicroVertices, nullptr);
    for (int k = 0; k < 4; ++k) {
        const PatchMicroVertex& m = b.Faces[2].MicroVertices[k];
        EXPECT_EQ(m.Freeze, 0.25f * float(k)) << k;
        EXPECT_EQ(m.BaseNormal.x, 0.0f) << k;
        EXPECT_EQ(m.BaseNormal.y, 0.0f) << k;
        EXPECT_EQ(m.BaseNormal.z, 1.0f) << k;
    }
    // The log of the load ends with the rebuild in its fixed order.
    const std::vector<std::string> order = {"Faces: done", "SetupUVIds: done", "SetAllDirty: done",
                                            "PutFacesInCells: done", "UpdateDirtyFaces: done", "CreateMeshes: done",
                                            "CreatePaddingInfo: done", "CreatePointsCorrespondence: done",
                                            "CreateTangentSpaceFromBasicNormals: done", "Loading: done"};
    size_t at = 0;
    for (const std::string& line : LogLines::lines)
        if (at < order.size() && line == order[at]) ++at;
    EXPECT_EQ(at, order.size());
    ASSERT_TRUE(SaveSceneFile(b, second.c_str()));
    PaintScene c;
    ASSERT_TRUE(LoadSceneFile(c, second.c_str()));
    ASSERT_TRUE(SaveSceneFile(c, third.c_str()));

    // The first load moves the patches' corner vertices onto their layers
    // (the fixture's geometry is not what a rebuild gives): from then on
    // every chunk stays the same; before, all but the geometry and the scale.
    const std::vector<Chunk> x = Chunks(ReadAll(first)), y = Chunks(ReadAll(second)), z = Chunks(ReadAll(third));
    ASSERT_EQ(x.size(), y.size());
    ASSERT_EQ(y.size(), z.size());
    std::vector<std::string> tags;
    for (size_t i = 0; i < x.size(); ++i) {
        tags.push_back(TagName(x[i].tag));
        EXPECT_EQ(y[i].tag, z[i].tag) << i;
        EXPECT_EQ(y[i].payload, z[i].payload) << TagName(y[i].tag);
        if (tags.back() != "SAR7" && tags.back() != "MSSK") {
            EXPECT_EQ(x[i].payload, y[i].payload) << tags.back();
        }
    }
    const std::vector<std::string> expected = {"RNDR", "NSYZ", "NBLN", "MSSK", "PAUV", "MEAS", "CAMP", "LNRM",
                                               "SYPL", "SSPC", "LR01", "MTLS", "MTEX", "OBJS", "RNTS", "UVST",
                                               "SUBD", "VMAP", "VMTP", "POS0", "UVS0", "SAR7", "MAQ2", "DRCT"};
    EXPECT_EQ(tags, expected);  // no "EPTH" for an empty return path
    EXPECT_EQ(x[6].payload.size(), 68u);
    EXPECT_TRUE(x.back().payload.empty());
    // The texel store keeps its tile's two layer entries and coverage.
    const MicroVertexTile* tile = b.RenderTargets[0]->Grid->TileAt(0, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Texels[7].Freeze, 9);
    ASSERT_NE(tile->EntryOf(0), nullptr);
    ASSERT_NE(tile->EntryOf(1), nullptr);
    EXPECT_EQ(tile->EntryOf(1)->Texels[5].Depth, 1.5f);
    EXPECT_EQ(tile->EntryOf(1)->Texels[7].Specular, 200);
    EXPECT_EQ(tile->EntryOf(0)->Texels[6].Colour, 0xFF00FF00u);
}

// Geometry payloads in the old forms, built field by field.
struct OldFile {
    std::string name;
    uint32_t geometry;
    bool nbln, nsyz, sspc;
};

Bytes Le(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(w >> (8 * k)));
    return b;
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void AppendFloats(Bytes& b, std::initializer_list<float> values) {
    for (float f : values) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Append(b, Le({w}));
    }
}

// One triangle (vertices (0,1,2), (3,4,5), (6,7,8)), one normal (0,1,0).
// Current family: one face of 1 x 1 micro-vertex with one block of layer 0
// (colour alpha 0x80, specular 0.5, displacement (1,2,3)). Oldest family: a
// grid of 1 x 1 micro-vertex.
// "SAR5" to "SAR7" read as "SUR5" to "SUR7".
uint32_t Mapped(uint32_t tag) { return (tag & 0xFF00FFFFu) | uint32_t('U') << 16; }

Bytes Geometry(uint32_t tag, uint32_t textureSets = 0) {
    const bool oldest = tag == MakeFourCC("SURF") || tag == MakeFourCC("SUR1");
    Bytes b = Le({1, oldest ? 0u : 1u, 3, 3, 1});
    for (uint32_t c = 0; c < 3; ++c) {
        Append(b, Le({c, 0}));
        AppendFloats(b, {0, 0});
        Append(b, Le({0, 0, 0, 0, 0, 0}));
        if (!oldest && Mapped(tag) >= MakeFourCC("SUR4")) AppendFloats(b, {0, 0});
    }
    AppendFloats(b, {0, 1, 0});
    for (int v = 0; v < 3; ++v) {
        AppendFloats(b, {float(3 * v), float(3 * v + 1), float(3 * v + 2), 1});
        Append(b, Le({0}));
    }
    Append(b, Le({36, 4, 0, 0, 0, 1, 0, 2, 0, 0}));  // face-to-corner: 0 1 2 0
    Append(b, Le({4, 0}));                             // an empty second table
    Append(b, Le({1}));
    b.push_back(3);
    Append(b, Le({2, 0xFFFFFFFFu, 0, 1}));
    if (oldest) {
        AppendFloats(b, {1, 2, 3, 0, 0, 1});
        Append(b, Le({0x80112233u, 0}));
        if (tag == MakeFourCC("SUR1")) {
            AppendFloats(b, {1.0f});
            Append(b, Le({0}));
            AppendFloats(b, {0, 0, 1});
        }
        return b;
    }
    if (Mapped(tag) >= MakeFourCC("SUR7")) Append(b, Le({textureSets}));  // i16 first, i16 second set
    if (Mapped(tag) >= MakeFourCC("SUR6")) Append(b, Le({0x00010001u}));  // grid 1 x 1
    Append(b, Le({0, 0}));     // sub-object 0, material 0
    AppendFloats(b, {0.25f});  // face value (from SUR5 on)
    AppendFloats(b, {0.0f, 0, 0, 1});       // micro-vertex value and normal
    Append(b, Le({1, 0, 0x80112233u}));
    AppendFloats(b, {1, 2, 3, 0.5f});
    return b;
}

TEST_F(SceneFileTest, OldFilesLoadWithTheirCompatibilityRules) {
    const OldFile cases[] = {
        {"surf", MakeFourCC("SURF"), true, true, true},   {"sur1", MakeFourCC("SUR1"), true, true, true},
        {"sar5", MakeFourCC("SAR5"), true, true, true},   {"noNbln", MakeFourCC("SAR5"), false, true, true},
        {"noNsyz", MakeFourCC("SAR5"), true, false, true}, {"noSspc", MakeFourCC("SAR5"), true, true, false},
    };
    for (const OldFile& c : cases) {
        PaintScene s;
        std::vector<Chunk> chunks;
        if (c.nbln) chunks.push_back({MakeFourCC("NBLN"), {}});
        if (c.nsyz) chunks.push_back({MakeFourCC("NSYZ"), {}});
        if (c.sspc) chunks.push_back({MakeFourCC("SSPC"), {}});
        PaintScene layersOnly;
        AddLayer(layersOnly, 0, 5);
        AddLayer(layersOnly, 1, 12);
        MemoryBinStream layers;
        WriteSceneChunks(layers, layersOnly);
        for (const Chunk& k : Chunks(Bytes(layers.Data(), layers.Data() + layers.Size())))
            if (k.tag == MakeFourCC("LR01") && c.geometry != MakeFourCC("SURF") && c.geometry != MakeFourCC("SUR1"))
                chunks.push_back(k);
        chunks.push_back({c.geometry, Geometry(c.geometry)});
        const std::string path = WriteFile((c.name + ".qx").c_str(), chunks);
        EXPECT_TRUE(LoadSceneFile(s, path.c_str())) << c.name;
        ASSERT_EQ(s.Faces.NValues, 1) << c.name;
        ASSERT_EQ(s.Vertices.NValues, 3) << c.name;
        const comms::cVec3 p = s.Vertices[1].Position;
        EXPECT_EQ(p.y, c.nsyz ? 4.0f : 5.0f) << c.name;
        EXPECT_EQ(p.z, c.nsyz ? 5.0f : 4.0f) << c.name;
        ASSERT_EQ(s.Faces[0].LayerBlocks.NValues, 1) << c.name;
        const LayerMicroVertex& t = s.Faces[0].LayerBlocks[0].Data[0];
        if (c.geometry == MakeFourCC("SURF") || c.geometry == MakeFourCC("SUR1")) {
            EXPECT_EQ(s.Layers.Count(), 1) << c.name;
            EXPECT_EQ(t.Color, 0x80112233u) << c.name;
            EXPECT_EQ(t.Opacity, 1.0f) << c.name;
            EXPECT_EQ(s.Faces[0].FreezeState, c.geometry == MakeFourCC("SUR1") ? 2 : 0) << c.name;
            continue;
        }
        EXPECT_EQ(t.Color >> 24, c.sspc ? 0x80u : 0x40u) << c.name;
        EXPECT_EQ(s.GetLayerById(0)->ColorOp, c.nbln ? 5 : 6) << c.name;
        EXPECT_EQ(s.GetLayerById(1)->ColorOp, 12) << c.name;
        EXPECT_EQ(s.Faces[0].Value, 0.25f) << c.name;
    }
}

// A face's texture set makes the render targets below it only where the
// file declares that many sets (render targets, UV sets or, in a file
// without them, materials); a face naming more goes to the first set, the
// load says so, and the face and its paint load.
TEST_F(SceneFileTest, AFaceNamingAnUndeclaredTextureSetGoesToTheFirstSet) {
    struct Case {
        const char* name;
        int renderTargets, materials;  // declared in the file; 0: no such chunk
        uint32_t set;
        int wantTargets, wantSet;
        bool lost;
    } const cases[] = {
        {"nothing declared, set 0", 0, 0, 0, 1, 0, false},
        {"nothing declared, set 32000", 0, 0, 32000, 1, 0, true},
        {"three materials, set 2", 0, 3, 2, 3, 2, false},
        {"three materials, set 3", 0, 3, 3, 3, 0, true},
        {"two render targets, set 1", 2, 0, 1, 2, 1, false},
        {"two render targets, set 32000 of both words", 2, 0, 32000u | 32000u << 16, 2, 0, true},
    };
    for (const Case& c : cases) {
        PaintScene declared;
        for (int i = 0; i < c.renderTargets; ++i) {
            auto* rt = new MRenderTarget();
            rt->rtSizeX = rt->rtSizeY = 64;
            declared.RenderTargets.Add(rt);
        }
        for (int i = 0; i < c.materials; ++i) declared.Materials.Add(new OneMaterial());
        MemoryBinStream written;
        WriteSceneChunks(written, declared);
        std::vector<Chunk> chunks;
        for (const Chunk& k : Chunks(Bytes(written.Data(), written.Data() + written.Size())))
            if ((k.tag == MakeFourCC("RNTS") && c.renderTargets) || (k.tag == MakeFourCC("MTLS") && c.materials))
                chunks.push_back(k);
        chunks.push_back({MakeFourCC("SAR7"), Geometry(MakeFourCC("SAR7"), c.set)});
        const std::string path = WriteFile("sets.qx", chunks);
        PaintScene s;
        EXPECT_EQ(LoadSceneFile(s, path.c_str()), !c.lost) << c.name;  // a loss is no whole load
        EXPECT_EQ(s.RenderTargets.Count(), c.wantTargets) << c.name;
        ASSERT_EQ(s.Faces.NValues, 1) << c.name;
        EXPECT_EQ(s.Faces[0].RenderTarget, c.wantSet) << c.name;
        ASSERT_EQ(s.Faces[0].LayerBlocks.NValues, 1) << c.name;
        EXPECT_EQ(s.Faces[0].LayerBlocks[0].Data[0].Color, 0x40112233u) << c.name;  // alpha 0x80 x 0.5
        const std::vector<std::string>& lost = LastSceneLoad().lost;
        ASSERT_EQ(lost.size(), c.lost ? 1u : 0u) << c.name;
        if (c.lost) {
            const std::string named = std::to_string((c.set & 0xFFFF) + 1);
            EXPECT_EQ(lost[0], "the texture set of face 1 (it names set " + named + ", the file has " +
                                   std::to_string(c.wantTargets) + (c.wantTargets == 1 ? " texture set" : " texture sets") +
                                   "; it is shown on the first)");
        }
    }
}

TEST_F(SceneFileTest, BadFilesLoadWhatTheyHold) {
    // Header only (a file that holds no scene), a wrong header, an empty
    // file, a missing file: an empty scene that still finishes its load,
    // and none of them a whole load.
    struct Case {
        std::string path;
        bool complete;
    };
    testing_support::PutFile(folder, "empty.qx", "");
    testing_support::PutFile(folder, "tag.qx", "HSEM");  // "MESH" without its version
    // The header and one chunk that claims 0x7FFFFFFE bytes: the running
    // offset of the chunk log must not overflow.
    testing_support::PutFile(folder, "claim.qx", std::string("HSEM\1\0\0\0DCBA\xFE\xFF\xFF\x7F", 16));
    const Case cases[] = {{WriteFile("header.qx", {}), false},
                 {Path("empty.qx"), false},
                 {Path("tag.qx"), false},
                 {Path("claim.qx"), false},
                 {WriteFile("wrong.qx", {{MakeFourCC("RNDR"), Le({8, 8})}}, MakeFourCC("HSEM")), false},
                 {Path("missing.qx"), false}};
    for (const Case& c : cases) {
        PaintScene s;
        LogLines::lines.clear();
        EXPECT_EQ(LoadSceneFile(s, c.path.c_str()), c.complete) << c.path;
        EXPECT_EQ(s.Faces.NValues, 0);
        EXPECT_EQ(LogLines::Count("Loading: done"), 1) << c.path;
    }
    // The header alone opens, and says that it holds no scene.
    {
        PaintScene s;
        EXPECT_FALSE(LoadSceneFile(s, Path("header.qx").c_str()));
        EXPECT_TRUE(LastSceneLoad().opened);
        ASSERT_EQ(LastSceneLoad().lost.size(), 1u);
        EXPECT_NE(LastSceneLoad().lost[0].find("holds nothing after its header"), std::string::npos);
    }
    // An unknown tag is skipped by its size (and logged with its letters
    // from last to first); a truncated chunk ends the list, keeping the
    // chunks before it.
    const Bytes meas = [] {
        Bytes b;
        AppendFloats(b, {2.0f, 3.0f});
        return b;
    }();
    std::string path = WriteFile("cut.qx", {{MakeFourCC("ABCD"), Le({1, 2, 3})}, {MakeFourCC("MEAS"), meas}});
    Bytes file = ReadAll(path);
    Append(file, Le({MakeFourCC("RNDR"), 8, 1}));  // four of eight payload bytes
    {
        MemoryBinStream out;
        out.Write(file.data(), int(file.size()));
        out.SaveAs(path.c_str());
    }
    LogLines::lines.clear();
    PaintScene s;
    EXPECT_FALSE(LoadSceneFile(s, path.c_str()));
    EXPECT_EQ(paint::GeneralPen::MeasureScale, 2.0f);
    EXPECT_EQ(LogLines::Count("Unknown block found in Vrk file: DCBA!"), 1);
    // Each chunk's line gives its offset from the first chunk after the
    // header: 0, then 12 + 8 bytes on.
    EXPECT_EQ(LogLines::Count("00000000 : ABCD : 12 bytes"), 1);
    EXPECT_EQ(LogLines::Count("00000014 : MEAS : 8 bytes"), 1);
    // The load says what it lost: the cut chunk and what came after it. The
    // chunk of no known kind with a tag of capitals is another tool's data:
    // logged above, not a loss.
    EXPECT_TRUE(LastSceneLoad().opened);
    ASSERT_EQ(LastSceneLoad().lost.size(), 1u);
    // What the chunk held in words, with its tag in brackets.
    EXPECT_EQ(LastSceneLoad().lost[0],
              DescribeSceneChunk("RNDR") + " (8 bytes, cut by the end of the file) and everything after it");
    EXPECT_EQ(DescribeSceneChunk("RNDR"), std::string(ui::GetLocalizedText("SceneChunk_RNDR")) + " [RNDR]");
    EXPECT_EQ(DescribeSceneChunk("MAQ1"), std::string(ui::GetLocalizedText("SceneChunk_MAQ2")) + " [MAQ1]");
    EXPECT_EQ(DescribeSceneChunk("ZZZZ"), std::string(ui::GetLocalizedText("SceneChunk_Tool")) + " [ZZZZ]");
    EXPECT_EQ(LogLines::Count("chunk RNDR of 8 bytes runs past the end of the file"), 1);
    paint::GeneralPen::MeasureScale = paint::GeneralPen::UnitsScale = 1.0f;
}

// Where the payloads of the chunks of that tag begin in a file.
std::vector<size_t> PayloadsOf(const Bytes& file, const char* tag) {
    std::vector<size_t> out;
    for (size_t at = 8; at + 8 <= file.size(); at += 8 + Word(file, at + 4))
        if (Word(file, at) == MakeFourCC(tag)) out.push_back(at + 8);
    return out;
}

// A texel store whose header cannot be placed is a loss the damaged-file box
// lists, as a cut chunk is; the rest of the scene loads.
TEST_F(SceneFileTest, ADamagedTexelStoreHeaderIsToldAndTheRestLoads) {
    // Both render targets with a texel store, each store in a chunk of its
    // own; the second one's tile (0, 1) holds a colour.
    PaintScene a;
    BuildPaintedScene(a);
    MRenderTarget& second = *a.RenderTargets[1];
    second.Grid = new MicroVertexGrid();
    ASSERT_TRUE(second.Grid->Init(32, 32));
    second.Grid->Scene = &a;
    second.Grid->Build(a, 1, false);
    second.UseExternalTexture = true;
    TileCursor cursor;
    second.Grid->GetTile(cursor, 3, 19, true, false, false);
    ASSERT_NE(second.Grid->TileAt(0, 1), nullptr);
    second.Grid->TileAt(0, 1)->FindLayer(a, a.GetLayerById(1), true)->Texels[4].Colour = 0xFF0000FFu;
    ASSERT_TRUE(SaveSceneFile(a, Path("two.qx").c_str()));
    const Bytes saved = ReadAll(Path("two.qx"));
    const std::vector<size_t> stores = PayloadsOf(saved, "MAQ2");
    ASSERT_EQ(stores.size(), 2u);
    const std::string size = std::to_string(Word(saved, stores[0] - 4));

    // The first store's header damaged: bytes written over it from an offset.
    struct Case {
        const char* what;
        size_t at;
        Bytes with;
        std::string told;
    };
    const Case cases[] = {
        {"32 bytes of 0xFF", 0, Bytes(32, 0xFF), "it names texture 4294967296 of a scene with 2"},
        {"a size no store can have", 4, Le({0xFFFFFFFFu}), "it gives texture 1 a size of 65535 x 65535 texels"},
        {"no size", 4, Le({0}), "it gives texture 1 a size of 0 x 0 texels"},
    };
    for (const Case& c : cases) {
        Bytes b = saved;
        std::copy(c.with.begin(), c.with.end(), b.begin() + long(stores[0] + c.at));
        MemoryBinStream out;
        out.Write(b.data(), int(b.size()));
        out.SaveAs(Path("damaged.qx").c_str());
        PaintScene s;
        EXPECT_FALSE(LoadSceneFile(s, Path("damaged.qx").c_str())) << c.what;
        // The loss is told, and it reaches the damaged-file box.
        EXPECT_TRUE(LastSceneLoad().opened);
        const std::string told = DescribeSceneChunk("MAQ2") + " (" + size + " bytes; its header is damaged: " + c.told + ")";
        EXPECT_EQ(LastSceneLoad().lost, std::vector<std::string>{told}) << c.what;
        {
            testing_support::ModalAnswers answers({1});
            EXPECT_TRUE(ShowSceneLoadLosses());
            ASSERT_EQ(answers.asked.size(), 1u) << c.what;
            EXPECT_NE(answers.asked[0].find("\n- " + told + "|FileIsBroken"), std::string::npos) << answers.asked[0];
            // The box names the scene first.
            EXPECT_EQ(answers.asked[0].rfind("#" + Path("damaged.qx") + "\n", 0), 0u) << answers.asked[0];
        }
        // What is sound loads: the faces and their paint, the other store.
        EXPECT_EQ(s.Faces.NValues, 4) << c.what;
        EXPECT_EQ(s.Faces[2].LayerBlocks.NValues, 2) << c.what;
        EXPECT_EQ(s.RenderTargets[0]->Grid, nullptr) << c.what;
        ASSERT_NE(s.RenderTargets[1]->Grid, nullptr) << c.what;
        const MicroVertexTile* kept = s.RenderTargets[1]->Grid->TileAt(0, 1);
        ASSERT_NE(kept, nullptr) << c.what;
        ASSERT_NE(kept->EntryOf(1), nullptr) << c.what;
        EXPECT_EQ(kept->EntryOf(1)->Texels[4].Colour, 0xFF0000FFu) << c.what;
    }
}

// The vertex-map table comes back entry for entry, from scenes written now
// and by the earlier versions, with nothing refused on the way.
TEST_F(SceneFileTest, VertexMapEntriesComeBackAsSaved) {
    PaintScene a;
    BuildPaintedScene(a);
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> expected;
    for (uint32_t k = 0; k < 4; ++k) {
        VertexMapValue v{};
        for (uint32_t w = 0; w < 6; ++w) v.Words[w] = 0x1000u * (k + 1) + w;
        a.VertexMapValues.Add(3 * k, v);
        expected.push_back({3 * k, std::vector<uint32_t>(v.Words, v.Words + 6)});
    }
    ASSERT_TRUE(SaveSceneFile(a, Path("now.qx").c_str()));
    const std::vector<Chunk> chunks = Chunks(ReadAll(Path("now.qx")));
    const auto vmap = std::find_if(chunks.begin(), chunks.end(),
                                   [](const Chunk& c) { return c.tag == MakeFourCC("VMAP"); });
    ASSERT_NE(vmap, chunks.end());
    // The payload is the count and the entries (key, 24-byte value).
    EXPECT_EQ(vmap->payload.size(), 4u + 4 * 28);
    EXPECT_EQ(Word(vmap->payload, 0), 4u);

    // The same scene with another payload in its place; the program's
    // earlier versions put the block's length before the block.
    auto withPayload = [&](const char* name, const Bytes& payload) {
        std::vector<Chunk> other = chunks;
        for (Chunk& c : other)
            if (c.tag == MakeFourCC("VMAP")) c.payload = payload;
        return WriteFile(name, other);
    };
    auto lengthFirst = [](const Bytes& block) {
        Bytes payload = Le({uint32_t(block.size())});
        Append(payload, block);
        return payload;
    };
    Bytes countPastEntries = vmap->payload;
    countPastEntries[0] = 5;
    struct Case {
        const char* what;
        std::string path;
        size_t entries;
        bool whole;
    };
    const Case cases[] = {
        {"as written now", Path("now.qx"), 4, true},
        {"as written before", withPayload("before.qx", lengthFirst(vmap->payload)), 4, true},
        {"an empty table as written before", withPayload("empty.qx", lengthFirst(Le({0}))), 0, true},
        {"a count past its entries", withPayload("count.qx", countPastEntries), 0, false},
    };
    for (const Case& c : cases) {
        LogLines::lines.clear();
        PaintScene s;
        EXPECT_EQ(LoadSceneFile(s, c.path.c_str()), c.whole) << c.what;
        if (c.whole) {
            EXPECT_TRUE(LastSceneLoad().lost.empty()) << c.what;
            EXPECT_EQ(LogLines::Count("UniHash::Deserialize"), 0) << c.what;
        } else {
            ASSERT_EQ(LastSceneLoad().lost.size(), 1u) << c.what;
            EXPECT_EQ(LastSceneLoad().lost[0].rfind(DescribeSceneChunk("VMAP"), 0), 0u) << LastSceneLoad().lost[0];
        }
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> read;
        UniHash<uint32_t, VertexMapValue>::Iterator it;
        s.VertexMapValues.Begin(it);
        while (const auto* node = s.VertexMapValues.NextNode(it))
            read.push_back({node->key, std::vector<uint32_t>(node->value.Words, node->value.Words + 6)});
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, std::vector(expected.begin(), expected.begin() + long(c.entries))) << c.what;
    }
}

// The "LR01" payload of a layer list text's XML (the text after its first
// line) with the given current layer.
Bytes LayerChunk(int current, const std::string& xml) {
    Bytes b = Le({uint32_t(current), uint32_t(xml.size() + 1)});
    b.insert(b.end(), xml.begin(), xml.end());
    b.push_back(0);
    return b;
}

// The XML of a list of layers (id, name, linked layer id).
std::string LayerXml(const std::vector<std::tuple<int, const char*, int>>& layers) {
    PaintScene s;
    for (const auto& [id, name, link] : layers) {
        OneLayerInfo* l = AddLayer(s, id);
        l->Name.Set(name);
        l->LinkedLayer = link;
    }
    _str text;
    paint::SaveLayerListXml(s, text);
    return std::strchr(text.c_str(), '\n') + 1;
}

TEST_F(SceneFileTest, TheLayerListChunkResolvesLinksAndRepairsIds) {
    struct Case {
        const char* what;
        Bytes payload;
        std::vector<int> ids;  // in list order
        int link;              // LinkedLayer of the last layer
        const char* lost = nullptr;  // the loss the load lists, if any
    };
    const std::string linked = LayerXml({{0, "Base", -1}, {1, "Mask", -1}, {2, "Paint", 1}});
    Bytes noEnd = Le({0, 5});
    Append(noEnd, Bytes{'<', 'a', '>', 'b', 'c'});
    const Case cases[] = {
        {"links", LayerChunk(2, linked), {0, 1, 2}, 1},
        {"duplicate id", LayerChunk(0, LayerXml({{0, "Base", -1}, {3, "Old", -1}, {3, "New", -1}})), {0, 3}, -1},
        {"id out of range", LayerChunk(0, LayerXml({{0, "Base", -1}, {9000, "Far", -1}, {4, "Near", -1}})), {0, 5, 4}, -1},
        {"text longer than the chunk", Le({0, 4000, 0x41414141}), {0}, -1,
         " (its text claims 4000 bytes, 4 are left in the chunk)"},
        {"no end", noEnd, {0}, -1, " (its text has no end)"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile("layers.qx", {{MakeFourCC("LR01"), c.payload}});
        PaintScene s;
        EXPECT_EQ(LoadSceneFile(s, path.c_str()), c.lost == nullptr) << c.what;
        if (c.lost) {
            EXPECT_EQ(LastSceneLoad().lost, std::vector<std::string>{DescribeSceneChunk("LR01") + c.lost}) << c.what;
        }
        std::vector<int> ids;
        for (int i = 0; i < s.Layers.Count(); ++i) ids.push_back(s.Layers[i]->LayerID);
        EXPECT_EQ(ids, c.ids) << c.what;
        EXPECT_EQ(s.Layers[s.Layers.Count() - 1]->LinkedLayer, c.link) << c.what;
        if (std::string(c.what) == "duplicate id") {
            EXPECT_STREQ(s.Layers[1]->Name.c_str(), "New");
        }
        if (std::string(c.what) == "links") {
            EXPECT_EQ(s.CurrentLayerId, 2);
        }
    }
}

// Damage inside a chunk whose header is sound: a text longer than its
// chunk, text that does not parse, a record past the chunk's end, a part
// record, a chunk of fixed fields cut short, a tag no reader takes. Each is
// listed with its chunk, and the chunk after it still loads.
// A chunk whose length runs past the end is skipped up to the next header of
// a known kind that fits in the file, wherever it lies in the bytes after
// it; the chunk found loads and the skip is listed with its size.
TEST_F(SceneFileTest, ADamagedLengthIsSkippedUpToTheNextKnownChunk) {
    // Junk lengths around the reader's 64 KiB steps: the header found may
    // begin, straddle or follow one.
    for (const size_t junk : {size_t(0), size_t(5), size_t(65533), size_t(65536), size_t(200003)}) {
        Bytes file = Le({MakeFourCC("MESH"), 1, MakeFourCC("RNDR"), 0x7FFFFFF0u});
        file.insert(file.end(), junk, uint8_t(0xEE));
        Append(file, Le({MakeFourCC("MEAS"), 8}));
        AppendFloats(file, {2.0f, 3.0f});
        const std::string path = Path("resync.qx");
        {
            MemoryBinStream out;
            out.Write(file.data(), int(file.size()));
            out.SaveAs(path.c_str());
        }
        paint::GeneralPen::MeasureScale = 1.0f;
        PaintScene s;
        EXPECT_FALSE(LoadSceneFile(s, path.c_str()));
        EXPECT_EQ(paint::GeneralPen::MeasureScale, 2.0f) << junk;
        ASSERT_EQ(LastSceneLoad().lost.size(), 1u) << junk;
        // From the damaged chunk's payload to the found chunk's payload.
        EXPECT_EQ(LastSceneLoad().lost[0], "chunk RNDR (its length is damaged; " + std::to_string(junk + 8) +
                                               " bytes skipped up to chunk MEAS)");
    }
    paint::GeneralPen::MeasureScale = paint::GeneralPen::UnitsScale = 1.0f;
}

// The search skips a known tag whose length does not fit in the file, at
// any place of the bytes, and a second damaged length of the same file is
// searched past as the first.
TEST_F(SceneFileTest, TheSearchAfterADamagedLengthPassesHeadersThatDoNotFit) {
    for (size_t junk = 0; junk < 10; ++junk) {
        const size_t later = 9 - junk;
        Bytes file = Le({MakeFourCC("MESH"), 1, MakeFourCC("RNDR"), 0x7FFFFFF0u});
        file.insert(file.end(), junk, uint8_t(0xEE));
        Append(file, Le({MakeFourCC("MEAS"), 0xFFFFFF00u, MakeFourCC("MEAS"), 8}));
        AppendFloats(file, {2.0f, 3.0f});
        Append(file, Le({MakeFourCC("SYPL"), 0x7FFFFFF0u}));
        file.insert(file.end(), later, uint8_t(0xEE));
        // The last header near the end: a chunk shorter than its fields.
        Append(file, Le({MakeFourCC("MEAS"), 4}));
        AppendFloats(file, {4.0f});
        const std::string path = Path("resync2.qx");
        {
            MemoryBinStream out;
            out.Write(file.data(), int(file.size()));
            out.SaveAs(path.c_str());
        }
        paint::GeneralPen::MeasureScale = paint::GeneralPen::UnitsScale = 1.0f;
        PaintScene s;
        EXPECT_FALSE(LoadSceneFile(s, path.c_str()));
        EXPECT_EQ(paint::GeneralPen::MeasureScale, 4.0f) << junk;
        EXPECT_EQ(paint::GeneralPen::UnitsScale, 0.0f) << junk;
        EXPECT_EQ(LastSceneLoad().lost,
                  (std::vector<std::string>{
                      "chunk RNDR (its length is damaged; " + std::to_string(junk + 16) + " bytes skipped up to chunk MEAS)",
                      "chunk SYPL (its length is damaged; " + std::to_string(later + 8) +
                          " bytes skipped up to chunk MEAS)",
                      DescribeSceneChunk("MEAS") + " (4 bytes of its 8; the rest read as 0)"}))
            << junk;
    }
    paint::GeneralPen::MeasureScale = paint::GeneralPen::UnitsScale = 1.0f;
}

TEST_F(SceneFileTest, DamageInsideBuiltInChunksIsListed) {
    struct Case {
        const char* tag;
        Bytes payload;
        std::string lost;
    };
    Bytes broken = Le({14});
    for (char c : std::string("<array><item>")) broken.push_back(uint8_t(c));
    broken.push_back(0);
    Bytes subd(13, 0);
    Bytes camera(12, 0);
    const Case cases[] = {
        {"MTLS", Le({50, 0x41414141}), DescribeSceneChunk("MTLS") + " (its text claims 50 bytes, 4 are left in the chunk)"},
        {"UVST", Le({9000}), DescribeSceneChunk("UVST") + " (its text claims 9000 bytes, 0 are left in the chunk)"},
        {"RNTS", broken, DescribeSceneChunk("RNTS") + " (its text is damaged; what could be read is kept)"},
        {"MTEX", Le({2, 100, 7}), DescribeSceneChunk("MTEX") + " (record 1 of 2 claims 100 bytes, 4 are left)"},
        {"SUBD", subd, DescribeSceneChunk("SUBD") + " (13 bytes, not whole records of 12; the last 1 bytes dropped)"},
        {"CAMP", camera, DescribeSceneChunk("CAMP") + " (12 bytes of its 68; the rest read as 0)"},
        {"SYPL", Le({1, 2}), DescribeSceneChunk("SYPL") + " (8 bytes of its 20; the rest read as 0)"},
        // A tag no writer gives (a damaged one); a tag of capitals and
        // digits is another tool's chunk, logged only.
        {"QxZW", Le({1}), "chunk QxZW (4 bytes of a kind this program does not read)"},
    };
    Bytes meas;
    AppendFloats(meas, {2.5f, 4.0f});
    for (const Case& c : cases) {
        paint::GeneralPen::MeasureScale = 1.0f;
        const std::string path = WriteFile("inside.qx", {{MakeFourCC(c.tag), c.payload}, {MakeFourCC("MEAS"), meas}});
        PaintScene s;
        EXPECT_FALSE(LoadSceneFile(s, path.c_str())) << c.tag;
        EXPECT_TRUE(LastSceneLoad().opened) << c.tag;
        EXPECT_EQ(LastSceneLoad().lost, std::vector<std::string>{c.lost}) << c.tag;
        EXPECT_EQ(paint::GeneralPen::MeasureScale, 2.5f) << c.tag;
    }
    paint::GeneralPen::MeasureScale = paint::GeneralPen::UnitsScale = 1.0f;
}

TEST_F(SceneFileTest, HostilePayloadsOfEveryBuiltInTagAreRefusedSafely) {
    // Counts and sizes of all ones, and payloads cut short: every reader
    // stays inside its chunk and the next chunk still loads.
    const char* tags[] = {"RNDR", "MSSK", "PAUV", "MEAS", "CAMP", "LNRM", "EPTH", "SYPL", "LR01",
                          "MTLS", "MTEX", "OBJS", "RNTS", "UVST", "SUBD", "VMAP", "VMTP", "POS0",
                          "UVS0", "SAR7", "SAR6", "SAR5", "SUR2", "SURF", "SUR1", "MAQ2", "MAQ1", "PBF1"};
    const Bytes payloads[] = {Bytes(3, 0x41), Bytes(64, 0xFF), Le({1, 0x00400040u, 1, 0, 0, 0xFFFFFFFFu})};
    for (const char* tag : tags)
        for (const Bytes& payload : payloads) {
            const std::string path = WriteFile("hostile.qx", {{MakeFourCC(tag), payload}, {MakeFourCC("MEAS"), Le({0x40000000u, 0x40000000u})}});
            PaintScene s;
            // Whatever a reader refuses is told, and only then is the load
            // incomplete.
            const bool whole = LoadSceneFile(s, path.c_str());
            EXPECT_EQ(whole, LastSceneLoad().lost.empty()) << tag;
            EXPECT_EQ(paint::GeneralPen::MeasureScale, 2.0f) << tag;
            paint::GeneralPen::MeasureScale = 1.0f;
        }
    paint::GeneralPen::UnitsScale = 1.0f;
    retopo::RememberedUVRect[0] = retopo::RememberedUVRect[1] = 0.0f;
    retopo::RememberedUVRect[2] = retopo::RememberedUVRect[3] = 1.0f;
}

TEST_F(SceneFileTest, ASecondGeometryChunkReleasesTheFirstOnesFaces) {
    // One face with a 128 x 128 grid and a layer block, in two chunks.
    constexpr int kSide = 128;
    const Bytes small = Geometry(MakeFourCC("SAR7"));
    Bytes big(small.begin(), small.end() - 60);  // up to the face's grid size
    Append(big, Le({uint32_t(kSide) | uint32_t(kSide) << 16, 0, 0}));
    AppendFloats(big, {0.25f});
    for (int k = 0; k < kSide * kSide; ++k) AppendFloats(big, {0, 0, 0, 1});
    Append(big, Le({1, 0}));
    for (int k = 0; k < kSide * kSide; ++k) {
        Append(big, Le({0x80112233u}));
        AppendFloats(big, {1, 2, 3, 0.5f});
    }
    const std::string path = WriteFile("twice.qx", {{MakeFourCC("SAR7"), big}, {MakeFourCC("SAR7"), big}});
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return int64_t(m.uordblks + m.hblkhd);
    };
    {
        PaintScene warm;
        ASSERT_TRUE(LoadSceneFile(warm, path.c_str()));
        ASSERT_EQ(warm.Faces.NValues, 1);
        EXPECT_EQ(warm.Faces[0].Width, kSide);
    }
    const int64_t before = inUse();
    for (int i = 0; i < 8; ++i) {
        PaintScene s;
        LogLines::lines.clear();
        ASSERT_TRUE(LoadSceneFile(s, path.c_str()));
    }
    // Each leaked first chunk would keep 16384 micro-vertices and texels.
    const int64_t perLoad = int64_t(kSide) * kSide * int64_t(sizeof(PatchMicroVertex) + sizeof(LayerMicroVertex));
    EXPECT_LT(inUse() - before, 2 * perLoad);
}

TEST_F(SceneFileTest, ChunkLinesAreLoggedForTheFirst500Chunks) {
    std::vector<Chunk> chunks(501, Chunk{MakeFourCC("NSYZ"), {}});
    const std::string path = WriteFile("many.qx", chunks);
    PaintScene s;
    EXPECT_TRUE(LoadSceneFile(s, path.c_str()));
    EXPECT_EQ(LogLines::Count(" : NSYZ : 0 bytes"), 500);
    EXPECT_EQ(LogLines::Count("000001F0 : NSYZ"), 1);  // offsets advance by 8 per empty chunk
}

TEST_F(SceneFileTest, FailedAndReadOnlyTargets) {
    PaintScene s;
    BuildPaintedScene(s);
    // A read-only scene file is replaced.
    const std::string target = Path("locked.qx");
    testing_support::PutFile(folder, "locked.qx", "old");
    ::chmod(target.c_str(), 0444);
    EXPECT_TRUE(SaveSceneFile(s, target.c_str()));
    EXPECT_EQ(Chunks(ReadAll(target)).size(), 23u);

    // Opening the preview picture's name opens its scene.
    PaintScene t;
    EXPECT_TRUE(LoadSceneFile(t, (target + ".JPG").c_str()));
    EXPECT_EQ(t.Faces.NValues, 4);
}

TEST_F(SceneFileTest, AnUncreatableTemporaryLeavesTheOldFile) {
    // Without a user data folder the temporary file goes to the folder the
    // process runs in, fixed at its first use: a folder that became a plain
    // file takes no new file, whoever runs the test.
    const std::string work = Path("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(work.c_str()), 0);
    if (std::string(GetTempFilePath()).rfind(work, 0) != 0) {
        ASSERT_EQ(::chdir(old), 0);
        GTEST_SKIP() << "the temporary file's folder was fixed earlier in this process";
    }
    // A plain file takes the folder's place, so it cannot be made again.
    ASSERT_EQ(::rmdir(work.c_str()), 0);
    testing_support::PutFile(folder, "work", "not a folder");
    testing_support::PutFile(folder, "kept.qx", "old scene");
    PaintScene s;
    const bool saved = SaveSceneFile(s, Path("kept.qx").c_str());
    const int code = FileWriteError().Code();
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(testing_support::ReadFile(Path("kept.qx")), "old scene");
}

TEST_F(SceneFileTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    PaintScene s;
    BuildPaintedScene(s);
    testing_support::PutFile(folder, "limited.qx", "old scene");
    const std::string target = Path("limited.qx");
    // The limit ("ulimit -f") and the signal's handling belong to the whole
    // process: only the soft limit is lowered, so both go back as they were.
    struct sigaction oldAction{};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &oldAction), 0);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    app::IgnoreFileSizeSignal();
    rlimit small = old;
    small.rlim_cur = old.rlim_max == RLIM_INFINITY || old.rlim_max > 2048 ? 2048 : old.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveSceneFile(s, target.c_str());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ::sigaction(SIGXFSZ, &oldAction, nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(testing_support::ReadFile(target), "old scene");
}

// The preview picture goes beside its scene only once the scene is written:
// a failed save (over an old scene or a first one) leaves no preview.
TEST_F(SceneFileTest, AFailedSaveWritesNoPreview) {
    PaintScene s;
    BuildPaintedScene(s);
    testing_support::PutFile(folder, "old.qx", "old scene");
    struct sigaction oldAction{};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &oldAction), 0);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    app::IgnoreFileSizeSignal();
    const comms::cStr keptPending = PendingPreviewImagePath;
    for (const char* name : {"old.qx", "new.qx"}) {
        const std::string target = Path(name);
        testing_support::PutFile(folder, "pending.jpg", "the view");
        PendingPreviewImagePath.Set(Path("pending.jpg").c_str());
        rlimit small = old;
        small.rlim_cur = old.rlim_max == RLIM_INFINITY || old.rlim_max > 2048 ? 2048 : old.rlim_max;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = SaveSceneFile(s, target.c_str());
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
        FileWriteError().Take(nullptr);
        EXPECT_FALSE(saved) << name;
        EXPECT_FALSE(testing_support::PathExists(target + ".jpg")) << name;
        // Written whole, the scene takes the preview.
        ASSERT_TRUE(SaveSceneFile(s, target.c_str())) << name;
        EXPECT_EQ(testing_support::ReadFile(target + ".jpg"), "the view") << name;
    }
    ::sigaction(SIGXFSZ, &oldAction, nullptr);
    PendingPreviewImagePath = keptPending;
}

TEST_F(SceneFileTest, AutosaveWritesTheSceneThatLoadsBackEqual) {
    BuildPaintedScene(AppScene);
    app::RotateAutosaves(1);
    // "UserData\" names the user data folder; the resolver may keep it as a
    // folder of its own.
    std::string saved = Path("autosave.qx");
    if (!testing_support::PathExists(saved)) saved = app::UserDataFile("UserData\\autosave.qx");
    ASSERT_TRUE(testing_support::PathExists(saved));
    const Bytes first = ReadAll(saved);
    PaintScene loaded;
    ASSERT_TRUE(LoadSceneFile(loaded, saved.c_str()));
    EXPECT_EQ(loaded.Faces.NValues, AppScene.Faces.NValues);
    EXPECT_EQ(loaded.Vertices.NValues, AppScene.Vertices.NValues);
    const std::string again = Path("again.qx");
    ASSERT_TRUE(SaveSceneFile(loaded, again.c_str()));
    const std::vector<Chunk> x = Chunks(first), y = Chunks(ReadAll(again));
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i].payload, y[i].payload) << TagName(x[i].tag);
}

TEST_F(SceneFileTest, TheRememberedUVRectangleTravelsWithTheScene) {
    PaintScene a;
    BuildPaintedScene(a);
    const float rect[4] = {0.125f, 0.25f, 0.5f, 0.375f};
    std::copy(rect, rect + 4, retopo::RememberedUVRect);
    const std::string path = Path("rect.qx");
    ASSERT_TRUE(SaveSceneFile(a, path.c_str()));
    retopo::RememberedUVRect[0] = retopo::RememberedUVRect[1] = 0.0f;
    retopo::RememberedUVRect[2] = retopo::RememberedUVRect[3] = 1.0f;
    PaintScene b;
    ASSERT_TRUE(LoadSceneFile(b, path.c_str()));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(retopo::RememberedUVRect[k], rect[k]) << k;
    retopo::RememberedUVRect[0] = retopo::RememberedUVRect[1] = 0.0f;
    retopo::RememberedUVRect[2] = retopo::RememberedUVRect[3] = 1.0f;
}

// The view a scene was saved with is the view it opens with, and it goes
// on from there: when the pointer first passes over the model and the orbit
// moves to the point under it, the eye stays where it was saved. A view
// whose eye sat on its orbit opens without a sideways offset (the wheel,
// which an offset stops, still moves it).
TEST_F(SceneFileTest, AReopenedSceneKeepsItsViewWhenThePivotFirstMoves) {
    comms::cViewer* before = comms::cRender::GetCurrentCamera();
    for (const bool pivotMoved : {true, false}) {
        SCOPED_TRACE(pivotMoved ? "pivot off the middle" : "eye on the orbit");
        comms::cFreeViewer seen;
        seen.Orbit(comms::cVec2(40, -25));
        // The pivot followed the pointer off the middle of the view: the eye
        // is displaced sideways from the orbit.
        if (pivotMoved) seen.SetPivot(comms::cVec3(3, -1, 2));
        ASSERT_EQ(seen.offsetMode, pivotMoved);
        comms::cRender::SetCurrentCamera(&seen);
        PaintScene a;
        BuildPaintedScene(a);
        const std::string path = Path("view.qx");
        ASSERT_TRUE(SaveSceneFile(a, path.c_str()));

        comms::cFreeViewer opened;  // the program started anew
        comms::cRender::SetCurrentCamera(&opened);
        PaintScene b;
        ASSERT_TRUE(LoadSceneFile(b, path.c_str()));
        auto expectEye = [&](const char* when) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR((&opened.params.eye.x)[k], (&seen.params.eye.x)[k], 1e-4f) << when << k;
        };
        expectEye("opened ");
        EXPECT_NEAR(opened.distance, seen.distance, 1e-4f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR((&opened.centre.x)[k], (&seen.centre.x)[k], 1e-4f) << k;
        EXPECT_EQ(opened.offsetMode, pivotMoved);
        opened.SetPivot(comms::cVec3(-2, 0.5f, 1));
        expectEye("after the pivot moved ");
    }
    comms::cRender::SetCurrentCamera(before);
}

}  // namespace
}  // namespace scene
