#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/core/material.h"
#include "comms/core/model.h"
#include "comms/core/winmain.h"
#include "comms/theme/settings_tools.h"
#include "comms/theme/theme.h"
#include "platform/win32/comdlg.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"

namespace comms {
namespace {

using testing_support::PutFile;

// A model codec for "cModel" files whose text lists material names.
class MaterialModelCodec : public cIO::ModelCodec {
public:
    bool CanEncode() override { return false; }
    bool Decode(NamedBuffer& source, cModel& m) override {
        m.Clear();
        cList<cStr> names;
        cStr::Split(std::string(source.Data(), size_t(source.Size())).c_str(), names, " ");
        for (const cStr& n : names) {
            cModelMesh& mesh = m.meshes[m.meshes.Add(cModelMesh())];
            mesh.materialName = n;
        }
        return true;
    }
    bool Encode(const cModel&, NamedBuffer&) override { return false; }
};

// "dds" and "bmp" pictures of 4 x 4 texels, whatever the bytes.
class FakeImageCodec : public cIO::ImageCodec {
public:
    bool Decode(NamedBuffer& source, cImage& t) override {
        if (source.Size() == 0) return false;
        t.Create(cImage::Rgba8, 4, 4, 1, 1);
        return true;
    }
    bool Encode(const cImage&, NamedBuffer&) override { return false; }
};

class TexturedMaterial : public cMaterial {
public:
    std::vector<std::string> textures;
    void CollectTextures(cList<cStr>& names) const override {
        for (const auto& t : textures) names.Add(cStr(t.c_str()));
    }
};

// The report as the log holds it (the log writes paths with "/" and ends
// each entry with a line end): the last entry written.
std::string& LastLogEntry() {
    static std::string entry;
    return entry;
}
void KeepLastEntry(const char* entry) { LastLogEntry() = entry ? entry : ""; }

class SettingsTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cIO::AddModelCodec("cModel", new MaterialModelCodec);
        cIO::AddImageCodec("dds", new FakeImageCodec);
        cIO::AddImageCodec("bmp", new FakeImageCodec);
    }
    void SetUp() override {
        dir = testing_support::MakeTempDir("settingstools");
        saved = cIO::GetProgramFolder().text;
        cIO::DefaultSource()->SetFolder(dir.c_str());
        dialogs.message = [this](const win32::MessageBoxRequest& r) {
            logWindows.push_back(r.caption);
            return 0;
        };
        LastLogEntry().clear();
        SetLogListener(KeepLastEntry);
    }
    void TearDown() override {
        SetLogListener(nullptr);
        cIO::DefaultSource()->SetFolder(saved.c_str());
        cMaterialLibrary::Install(nullptr);
        testing_support::RemoveTree(dir);
    }
    std::string dir, saved;
    testing_support::ScriptedDialogs dialogs;
    std::vector<std::string> logWindows;
};

std::string Rule() { return std::string(60, '-') + "\r\n"; }

TEST_F(SettingsTools, SceneFilesMarkResourcesUsedWhateverTheirCase) {
    PutFile(dir, "Models/a.cModel", "x");
    PutFile(dir, "Models/sub/B.cModel", "x");
    PutFile(dir, "Models/c.cModel", "x");
    PutFile(dir, "Models/notes.txt", "x");
    PutFile(dir, "Xmls/Scene/level.Xml",
            "<Scene>\r\n  <Model>models\\SUB\\b.cmodel</Model>\r\n  <M>Models/a.cModel</M> <X>%s%n</X>\r\n</Scene>\r\n");
    ListUnused(2);
    EXPECT_EQ(LastLogEntry(), Rule() + "Unused Models (1):\r\nModels/c.cModel\r\n");
    EXPECT_EQ(logWindows.size(), 1u);
    // Sounds: two reports, only the second shows the log.
    PutFile(dir, "Sounds/a.MP3", "x");
    PutFile(dir, "Sounds/b.ogg", "x");
    logWindows.clear();
    ListUnused(6);
    EXPECT_EQ(LastLogEntry(), Rule() + "Unused Sounds (1):\r\nSounds/b.ogg\r\n");
    EXPECT_EQ(logWindows.size(), 1u);
}

TEST_F(SettingsTools, ReservedTexturesAndMaterialsAreListedApart) {
    PutFile(dir, "Textures/Particles/spark.dds", "x");
    PutFile(dir, "Textures/Blue_n.dds", "x");
    PutFile(dir, "Textures/used.dds", "x");
    PutFile(dir, "Textures/old.bmp", "x");
    cMaterialLibrary library;
    library.categories.Add(cList<cMaterialSet*>());
    auto* import = new cMaterialSet;
    import->name = "Import";
    auto* metal = new cMaterialSet;
    metal->name = "Metal";
    library.categories[0].Add(import);
    library.categories[0].Add(metal);
    auto* uv = new TexturedMaterial;
    uv->name = "Uv";
    uv->textures = {"Textures\\used.dds"};
    import->Add(uv);
    auto* other = new TexturedMaterial;
    other->name = "Other";
    import->Add(other);
    auto* steel = new TexturedMaterial;
    steel->name = "Steel";
    metal->Add(steel);
    cMaterialLibrary::Install(&library);
    ListUnused(1);
    EXPECT_EQ(LastLogEntry(),
              Rule() + "Reserved textures (2):\r\nTextures/Blue_n.dds\r\nTextures/Particles/spark.dds\r\n\r\n"
                       "Unused textures (1):\r\nTextures/old.bmp\r\n");
    PutFile(dir, "Models/m.cModel", "metal_STEEL");
    ListUnused(0);
    EXPECT_EQ(LastLogEntry(),
              Rule() + "Reserved materials (1):\r\nImport/Uv\r\n\r\nUnused materials (1):\r\nImport/Other\r\n");
    EXPECT_EQ(logWindows.size(), 2u);
}

TEST_F(SettingsTools, TabletCopiesGoBesideTheFirstFolder) {
    struct Case {
        const char* listed;
        const char* target;
    } cases[] = {{"Textures/a/b.dds", "Textures/IPAD/a/b.pvr"},
                 {"Textures\\x.bmp", "Textures\\IPAD/x.pvr"},
                 {"bare.dds", ""}};
    for (const Case& c : cases) EXPECT_STREQ(IpadTexturePath(c.listed).text, c.target) << c.listed;
    PutFile(dir, "Textures/a/b.dds", "x");
    PutFile(dir, "Textures/rock_N.DDS", "x");
    PutFile(dir, "Textures/empty.dds", "");  // does not load: skipped
    // The engine's PVR codec reads PVRTC files but writes none, so every copy
    // stops at the encoder; the folders are made and the attempts logged.
    static std::string logged;
    logged.clear();
    SetLogListener([](const char* entry) { logged += entry; });
    EXPECT_EQ(CompressTexturesIPAD(true), 0);
    EXPECT_TRUE(testing_support::PathExists(dir + "/Textures/IPAD/a"));
    EXPECT_NE(logged.find("Can't encode image \"Textures/IPAD/a/b.pvr\""), std::string::npos) << logged;
    EXPECT_EQ(logged.find("rock_N"), std::string::npos);
    EXPECT_EQ(logged.find("empty.pvr"), std::string::npos);
    logged.clear();
    CompressTexturesIPAD(false);
    SetLogListener(nullptr);
    EXPECT_NE(logged.find("rock_N.pvr"), std::string::npos) << logged;
}

TEST_F(SettingsTools, ParticleImportSavesBesideTheParticles) {
    hooks::Table savedHooks = hooks::Get();
    InstallThemeHooks();
    cImage picture;
    picture.Create(cImage::Rgb8, 16, 16, 1, 1);
    ASSERT_TRUE(cIO::SaveImage((dir + "/spark.png").c_str(), picture));
    testing_support::PutFile(dir, "Textures/Particles/old.dds", "x");
    cIO::SetLastImageFolder((dir + "/").c_str());
    cIO::SetLastImageFile("");
    std::vector<std::string> seen;
    dialogs.fileSession = [&](win32::FileDialogSession& s) {
        seen.push_back(s.Title() + "|" + s.Folder() + "|" + s.Text(win32::kCmb13NameBox));
        if (s.IsOpenDialog()) {
            s.SelectItem("spark.png");
            s.Tick();
            s.PressOk();
        } else {
            s.Cancel();
        }
    };
    ImportParticle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].substr(0, 16), "Load Image File|");
    EXPECT_EQ(seen[1], "Save Image File|" + dir + "/Textures/Particles|spark.dds");
    hooks::Get() = savedHooks;
    cWinMain_SetInactive(false);
}

}  // namespace
}  // namespace comms
