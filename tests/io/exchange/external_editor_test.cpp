// The exchange with an outside image editor: the watch of the exchange files
// and their stamps, the replacement of a connector by id, the editor's
// argument, and the layer exchanges end to end with the test standing in for
// the editor (renames, reorders, resized files, a missing wireframe), the
// projection exchange (bake, edit, paint back), and the layer set through its
// four files.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "io/exchange/external_editor.h"
#include "io/exchange/layer_exchange.h"
#include "io/exchange/map_files.h"
#include "io/exchange/psd.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"
#include "ui/options/user_folders.h"

namespace {

namespace fs = std::filesystem;
using scene::PaintScene;

class CountingConnector : public io::BaseConnector {
    QUIL_REFLECTED(CountingConnector)
public:
    int* calls = nullptr;
    bool* gone = nullptr;
    ~CountingConnector() override {
        if (gone) *gone = true;
    }
    void OnFileChanged() override { ++*calls; }
};

}  // namespace

QUIL_MEMBERS_DERIVED(CountingConnector, io::BaseConnector)
QUIL_MEMBERS_END

namespace {

// The watch's clock only moves forwards, across the tests too.
uint64_t& Now() {
    static uint64_t now = 1000000;
    return now;
}
void Watch(uint64_t step) {
    Now() += step;
    io::WatchExternalEditorsAt(Now());
}

// A save in the editor: the file written now, its stamp a second older.
void Touch(const std::string& path) {
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(path, now);
    if (fs::exists(path + ".temp")) fs::last_write_time(path + ".temp", now - std::chrono::seconds(1));
}

class ExternalEditor : public ::testing::Test {
protected:
    std::string dir;
    std::string savedEditor;
    void SetUp() override {
        dir = testing_support::MakeTempDir("editor");
        app::SetUserDataFolderForTesting(dir.c_str());
        ui::ForgetUserDataRoot();
        savedEditor = ui::opt::EditorPath().c_str();
        // An editor that starts and leaves the file alone.
        ui::opt::EditorPath().Set("/bin/true");
        Watch(0);
    }
    void TearDown() override {
        io::OpenConnectors().ResetMembers(&io::OpenConnectors());
        ui::opt::EditorPath().Set(savedEditor.c_str());
        app::SetUserDataFolderForTesting("");
        ui::ForgetUserDataRoot();
        testing_support::RemoveTree(dir);
    }
    std::string Path(const char* n) const { return dir + "/" + n; }
};

TEST_F(ExternalEditor, EverySaveGivesOneCall) {
    testing_support::PutFile(dir, "x.psd", "data");
    int calls = 0;
    bool gone = false;
    auto* c = new CountingConnector();
    c->calls = &calls;
    c->gone = &gone;
    io::EditInExternalEditor(7, c, Path("x.psd").c_str());
    ASSERT_EQ(io::OpenConnectors().NValues, 1);
    EXPECT_EQ(c->id, 7);
    EXPECT_TRUE(fs::exists(Path("x.psd.temp")));
    Watch(400);
    EXPECT_EQ(calls, 0) << "the fresh stamp is not older than the file";

    // Two saves within 300 ms: one look, one call.
    Touch(Path("x.psd"));
    Watch(100);
    EXPECT_EQ(calls, 0);
    Touch(Path("x.psd"));
    Watch(250);
    EXPECT_EQ(calls, 1);
    Watch(400);
    EXPECT_EQ(calls, 1);

    // A stamp deleted by hand counts as one save.
    fs::remove(Path("x.psd.temp"));
    Watch(400);
    EXPECT_EQ(calls, 2);
    Watch(400);
    EXPECT_EQ(calls, 2);

    // A new exchange of the same id replaces the connector.
    int otherCalls = 0;
    auto* d = new CountingConnector();
    d->calls = &otherCalls;
    io::EditInExternalEditor(7, d, Path("x.psd").c_str());
    EXPECT_TRUE(gone);
    ASSERT_EQ(io::OpenConnectors().NValues, 1);
    EXPECT_EQ(io::OpenConnectors().Values[0], d);
    io::RemoveConnectorsById(7);
    EXPECT_EQ(io::OpenConnectors().NValues, 0);
}

TEST(EditorArgument, QuotedWithSingleSeparators) {
    struct {
        const char* path;
        const char* text;
    } cases[] = {{"C:\\\\Temp\\Layers.psd", "\"C:\\Temp\\Layers.psd\""},
                 {"file://srv/Layers.psd", "\"file:/srv/Layers.psd\""},
                 {"/home/a b/Layers.psd", "\"/home/a b/Layers.psd\""}};
    for (const auto& c : cases) EXPECT_EQ(io::EditorArgumentText(c.path), c.text) << c.path;
    // The path is one argument whatever it holds: a name with quotes and
    // blanks cannot add another.
    EXPECT_EQ(io::EditorArgumentPath("a\" --x \"b"), "a\" --x \"b");
    EXPECT_FALSE(io::StartEditor("", "x"));
    EXPECT_FALSE(io::StartEditor("/no/such/editor", "x"));
}

class LayerExchange : public ExternalEditor {
protected:
    PaintScene& s = scene::AppScene;
    void SetUp() override {
        ExternalEditor::SetUp();
        scene::RegisterPaintSceneClasses();
        s.Clear(false);
        auto* rt = new scene::MRenderTarget();
        rt->Grid = new scene::MicroVertexGrid();
        ASSERT_TRUE(rt->Grid->Init(8, 4));
        rt->Grid->Scene = &s;
        s.RenderTargets.Add(rt);
        s.ActiveTextureSet = 0;
        s.SyncTextureSize();
        for (const char* n : {"Base", "Skin", "Dirt"}) Layer(n);
    }
    void TearDown() override {
        s.Clear(false);
        ExternalEditor::TearDown();
    }
    int Layer(const char* name) {
        const int id = paint::AddLayer(s, false, -1, -1);
        s.GetLayerById(id)->Name.Set(name);
        return id;
    }
    std::string Order() {
        std::string o;
        for (int i = 0; i < s.Layers.NValues; ++i) o += std::string(s.Layers.Values[i]->Name.c_str()) + "|";
        return o;
    }
    // The editor's side: the file read, changed and saved again.
    template <class Change>
    void Edit(const char* file, Change change) {
        const std::string path = ui::GetUserDataPath(file);
        io::psd_Document doc;
        doc.ReadPsd(path.c_str());
        ASSERT_GT(doc.width, 0);
        change(doc);
        ASSERT_TRUE(doc.WritePsd(path.c_str()));
        Touch(path);
        Watch(400);
    }
};

TEST_F(LayerExchange, EditedLayersComeBackByName) {
    const int skin = s.Layers.Values[s.Layers.NValues - 2]->LayerID;
    const std::string before = Order();
    ASSERT_TRUE(io::ExportLayersToEditor(s, false));
    scene::ClearSceneModified();
    // Renames by surrounding blanks and stops or by case find their layers.
    Edit(io::kLayersExchangeFile, [](io::psd_Document& d) {
        for (int i = 0; i < d.layers.NValues; ++i) {
            std::string n = d.layers.Values[i]->name.c_str();
            if (n == "Skin") d.layers.Values[i]->name.Set(" Skin.");
            if (n == "Dirt") d.layers.Values[i]->name.Set("DIRT");
        }
    });
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(s.Layers.Values[s.Layers.NValues - 2]->LayerID, skin);
    EXPECT_FALSE(scene::IsSceneModified()) << "the renames changed nothing";

    // A reorder reorders the paint layers; a normal-map name gets its mode.
    const int count = s.Layers.NValues;
    Edit(io::kLayersExchangeFile, [](io::psd_Document& d) {
        const int n = d.layers.NValues;
        std::swap(d.layers.Values[n - 1], d.layers.Values[n - 2]);
        d.layers.Values[n - 1]->name.Set("Skin normalmap");
    });
    const int n = s.Layers.NValues;
    EXPECT_STREQ(s.Layers.Values[n - 2]->Name.c_str(), "Dirt");
    EXPECT_STREQ(s.Layers.Values[n - 1]->Name.c_str(), "Skin normalmap");
    EXPECT_EQ(s.Layers.Values[n - 1]->ColorOp, 26);
    EXPECT_EQ(n, count) << "the renamed layer replaced the old one";
    EXPECT_TRUE(scene::IsSceneModified()) << "a take-back records no undo step, so it marks the scene";

    // Grey layers carry no colour and are passed over, not imported as zero.
    Edit(io::kLayersExchangeFile, [](io::psd_Document& d) {
        std::vector<uint8_t> grey(32, 9);
        d.AddLayerFromPixels(grey.data(), 1, "Grey");
    });
    EXPECT_EQ(s.Layers.NValues, n);

    // A file of another size is not taken back.
    const std::string now = Order();
    Edit(io::kLayersExchangeFile, [](io::psd_Document& d) {
        d.width = 4;
        d.layers.ResetMembers(&d.layers);
        std::vector<uint32_t> px(16, 0xFF000000u);
        d.AddLayerFromARGB(px.data(), "Other");
    });
    EXPECT_EQ(Order(), now);
}

// A layer deleted in the program after the export, and saved by the editor,
// comes back under the name the file gives it.
TEST_F(LayerExchange, ALayerDeletedSinceTheExportComesBackUnderItsName) {
    ASSERT_TRUE(io::ExportLayersToEditor(s, false));
    const std::string before = Order();
    paint::DeleteLayer(s, s.Layers.Values[s.Layers.NValues - 1]->LayerID, false);  // "Dirt"
    ASSERT_EQ(Order().find("Dirt"), std::string::npos);
    Edit(io::kLayersExchangeFile, [](io::psd_Document&) {});
    EXPECT_EQ(Order(), before);
}

TEST_F(LayerExchange, AFileCutShortChangesNothing) {
    const std::string before = Order();
    ASSERT_TRUE(io::ExportLayersToEditor(s, false));
    const std::string path = ui::GetUserDataPath(io::kLayersExchangeFile);
    const std::string whole = testing_support::ReadFile(path);
    scene::ClearSceneModified();
    // Caught while the editor writes: the layers it has not written yet stay.
    for (size_t keep : {size_t(60), size_t(200), whole.size() / 2, whole.size() - 60}) {
        testing_support::PutFile(fs::path(path).parent_path().string(), "Layers.psd", whole.substr(0, keep));
        Touch(path);
        Watch(400);
        EXPECT_EQ(Order(), before) << keep;
    }
    EXPECT_FALSE(scene::IsSceneModified());
}

TEST_F(LayerExchange, TheCurrentLayerExchangeDeletesNothing) {
    s.CurrentLayerId = s.Layers.Values[1]->LayerID;
    const std::string before = Order();
    ASSERT_TRUE(io::ExportCurrentLayerToEditor(s));
    io::psd_Document doc;
    doc.ReadPsd(ui::GetUserDataPath(io::kLayersExchangeFile).c_str());
    ASSERT_EQ(doc.layers.NValues, 2);
    EXPECT_STREQ(doc.layers.Values[0]->name.c_str(), "Wireframe");
    // The user removes the wireframe: the other layers stay all the same.
    Edit(io::kLayersExchangeFile, [](io::psd_Document& d) { d.layers.RemoveMember(0); });
    EXPECT_EQ(Order(), before);
}

TEST_F(LayerExchange, LayerSetRoundTrip) {
    s.Layers.Values[1]->ColorOp = 3;
    s.Layers.Values[2]->ColorTransparency = 0.5f;
    const std::string before = Order();
    const std::string set = Path("set.layers_xml");
    ASSERT_TRUE(io::ExportLayerSet(s, set.c_str()));
    for (const char* f : {"set.layers_xml", "set.color.psd", "set.specular.psd", "set.depth.exr"})
        EXPECT_TRUE(fs::exists(Path(f))) << f;
    paint::DeleteLayer(s, s.Layers.Values[2]->LayerID, false);
    s.Layers.Values[1]->ColorOp = 0;
    ASSERT_TRUE(io::ImportLayerSet(s, Path("set.color.psd").c_str()));
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(s.Layers.Values[1]->ColorOp, 3);
    EXPECT_FLOAT_EQ(s.Layers.Values[2]->ColorTransparency, 0.5f);
    EXPECT_FALSE(io::ImportLayerSet(s, Path("none.layers_xml").c_str()));
    EXPECT_EQ(Order(), before);
}

// The projection exchange over a 2 x 2 grid of unit quads seen square on
// (screen x = 16 x, y = 16 y, depth 10): patch point (i, j) of face q + 2 r
// lands on pixel column 16 q + 2 i and row 31 - 16 r - 2 j - 1 from the top.
class ProjectionExchange : public LayerExchange {
protected:
    paint::ScreenProjection view;
    int savedFactor = 0;
    bool savedThrough = false;
    void SetUp() override {
        LayerExchange::SetUp();
        s.Clear(false);
        scene_testing::BuildPatchedGrid(s, 2, 8, 8);
        for (const char* n : {"Base", "Skin"}) Layer(n);
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 10, 1};
        for (int i = 0; i < 16; ++i) view.viewProjection.m[i] = m[i];
        view.width = view.height = 32;
        view.orthographic = true;
        paint::SetScreenProjectionOverride(&view);
        savedFactor = ui::opt::ProjScaleFactor;
        savedThrough = ui::opt::ProjectionThrough;
        ui::opt::ProjScaleFactor = 100;
        ui::opt::ProjectionThrough = false;
    }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        ui::opt::ProjScaleFactor = savedFactor;
        ui::opt::ProjectionThrough = savedThrough;
        LayerExchange::TearDown();
    }
    int Id(const char* name) {
        for (int i = 0; i < s.Layers.NValues; ++i)
            if (std::string(s.Layers.Values[i]->Name.c_str()) == name) return s.Layers.Values[i]->LayerID;
        return -1;
    }
    // Every patch point of the layer: colour and coverage (no block: 0, -1).
    std::vector<std::pair<uint32_t, float>> Points(int id) {
        std::vector<std::pair<uint32_t, float>> out;
        for (int f = 0; f < 4; ++f) {
            scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, id, false);
            for (int k = 0; k < 64; ++k)
                out.push_back(b && b->Data ? std::make_pair(b->Data[k].Color, b->Data[k].Opacity)
                                           : std::make_pair(0u, -1.0f));
        }
        return out;
    }
};

TEST_F(ProjectionExchange, AnEditComesBackOnlyWhereItWasMade) {
    const int skin = Id("Skin");
    ASSERT_GE(skin, 0);
    // Half-covered red everywhere: a point written again from its own
    // pixel would come back at 127 / 255.
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 64; ++k) {
            scene::LayerMicroVertex& m = paint::GetFaceLayerData(s, f, skin, true)->Data[k];
            m.Color = 0x00FF0000u;
            m.Opacity = 0.5f;
        }
    ASSERT_TRUE(io::ExportProjectionToEditor(s, 1.0f));
    {
        io::psd_Document doc;
        doc.ReadPsd(ui::GetUserDataPath(io::kProjectionExchangeFile).c_str());
        ASSERT_EQ(doc.width, 32);
        ASSERT_EQ(doc.layers.NValues, s.Layers.NValues + 1);
        EXPECT_STREQ(doc.layers.Values[doc.layers.NValues - 1]->name.c_str(), "Lightmap");
        EXPECT_EQ(doc.layers.Values[doc.layers.NValues - 1]->blendMode, 10);
    }
    const auto untouched = Points(skin);
    const std::string order = Order();

    // Saved back as it was: nothing is painted, and the scene is as saved.
    scene::ClearSceneModified();
    Edit(io::kProjectionExchangeFile, [](io::psd_Document&) {});
    EXPECT_EQ(Points(skin), untouched);
    EXPECT_EQ(Order(), order);
    EXPECT_FALSE(scene::IsSceneModified());

    // Green over pixels 4..11 of columns and rows of the Skin layer.
    Edit(io::kProjectionExchangeFile, [](io::psd_Document& d) {
        for (int i = 0; i < d.layers.NValues; ++i) {
            if (std::string(d.layers.Values[i]->name.c_str()) != "Skin") continue;
            uint32_t* px = d.GetLayerARGB(i, d.width, d.height);
            for (int y = 4; y < 12; ++y)
                for (int x = 4; x < 12; ++x) px[y * d.width + x] = 0xFF00FF00u;
            d.layers.RemoveMember(i);
            d.AddLayerFromARGB(px, "Skin");
            delete[] px;
            break;
        }
    });
    EXPECT_EQ(Order(), order) << "the layers keep their place";
    // No undo step records the edit: the scene must still ask to be saved.
    EXPECT_TRUE(scene::IsSceneModified());
    const auto painted = Points(skin);
    int inside = 0;
    for (int f = 0; f < 4; ++f)
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                const size_t k = size_t(f * 64 + j * 8 + i);
                const int column = 16 * (f % 2) + 2 * i, row = 31 - (16 * (f / 2) + 2 * j + 1);
                if (column >= 6 && column < 10 && row >= 6 && row < 10) {
                    ++inside;
                    EXPECT_EQ(painted[k].first & 0xFFFFFFu, 0x00FF00u) << column << "," << row;
                    EXPECT_NEAR(painted[k].second, 1.0f, 0.01f) << column << "," << row;
                } else if (column < 2 || column >= 14 || row < 2 || row >= 14) {
                    EXPECT_EQ(painted[k], untouched[k]) << column << "," << row;
                }
            }
    EXPECT_EQ(inside, 4);

    // A file saved at another size is read at the size of the bake.
    const std::string path = ui::GetUserDataPath(io::kProjectionExchangeFile);
    io::psd_Document doc, small;
    doc.ReadPsd(path.c_str());
    small.width = small.height = 16;
    for (int i = 0; i < doc.layers.NValues; ++i) {
        uint32_t* px = doc.GetLayerARGB(i, 16, 16);
        small.AddLayerFromARGB(px, doc.layers.Values[i]->name.c_str());
        delete[] px;
    }
    ASSERT_TRUE(small.WritePsd(path.c_str()));
    Touch(path);
    Watch(400);
    EXPECT_EQ(Order(), order);
}

}  // namespace
