// The exchange with an outside image editor: the watch of the exchange files
// and their stamps, the replacement of a connector by id, the editor's
// argument, and the layer exchanges end to end with the test standing in for
// the editor (renames, reorders, resized files, a missing wireframe), and the
// layer set through its four files.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/appmain.h"
#include "io/exchange/external_editor.h"
#include "io/exchange/layer_exchange.h"
#include "io/exchange/map_files.h"
#include "io/exchange/psd.h"
#include "paint/layers/layers.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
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

TEST_F(LayerExchange, AFileCutShortChangesNothing) {
    const std::string before = Order();
    ASSERT_TRUE(io::ExportLayersToEditor(s, false));
    const std::string path = ui::GetUserDataPath(io::kLayersExchangeFile);
    const std::string whole = testing_support::ReadFile(path);
    // Caught while the editor writes: the layers it has not written yet stay.
    for (size_t keep : {size_t(60), size_t(200), whole.size() / 2, whole.size() - 60}) {
        testing_support::PutFile(fs::path(path).parent_path().string(), "Layers.psd", whole.substr(0, keep));
        Touch(path);
        Watch(400);
        EXPECT_EQ(Order(), before) << keep;
    }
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

}  // namespace
