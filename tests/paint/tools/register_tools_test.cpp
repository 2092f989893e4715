#include "paint/tools/register_tools.h"

#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/user_data_folder.h"
#include "app/startup/startup_hooks.h"
#include "comms/core/cio.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/temp_files.h"

namespace {

std::vector<std::string> g_phases;
app::HookToken g_phase0 = app::HookToken().Register([] { g_phases.push_back("phase 0"); }, 0);
app::HookToken g_phase2 = app::HookToken().Register([] { g_phases.push_back("phase 2"); }, 2);

class NullTiff : public comms::cIO::ImageCodec {
public:
    bool Decode(comms::NamedBuffer&, comms::cImage&) override { return false; }
    bool Encode(const comms::cImage&, comms::NamedBuffer&) override { return false; }
};

class RegisterTools : public paint_testing::ToolTest {
protected:
    testing_support::TempUserDataFolder userData;  // the ring offset cache goes to its "Temp/"
    void SetUp() override {
        ToolTest::SetUp();
        dir = testing_support::MakeTempDir("paint_register");
        ASSERT_EQ(getcwd(oldDir, sizeof oldDir), oldDir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        g_phases.clear();
    }
    void TearDown() override {
        EXPECT_EQ(chdir(oldDir), 0);
        testing_support::RemoveTree(dir);
        ToolTest::TearDown();
    }
    std::string dir;
    char oldDir[4096] = {0};
};

TEST_F(RegisterTools, RunsThePhasesAroundTheRegistration) {
    paint::RegisterAllTools();  // also registers the TIFF codec
    EXPECT_EQ(g_phases, (std::vector<std::string>{"phase 0", "phase 2"}));
    EXPECT_EQ(paint::GetActiveTool(), paint::GetDefaultTool());
}

TEST_F(RegisterTools, TheTiffCodecTakesItsThreeKeys) {
    EXPECT_FALSE(paint::RegisterTiffCodec(nullptr));
    // The table as an earlier start-up left it, without its TIFF keys; put
    // back whole at the end.
    auto& table = comms::cIO::GetImageCodecs();
    const comms::cIO::ImageCodecTable saved = table;
    comms::cIO::ImageCodecTable others;
    for (const auto& entry : saved)
        if (strncasecmp(entry.key.c_str(), "tif", 3) != 0) others.Add(entry);
    table = others;
    NullTiff* made = new NullTiff;
    EXPECT_TRUE(paint::RegisterTiffCodec(made));
    // The codec table matches keys without case, so "tiff" finds "TIFF".
    for (const char* key : {"tif", "TIFF", "tiff"}) {
        bool found = false;
        for (const auto& entry : comms::cIO::GetImageCodecs())
            found = found || (entry.codec == made && strcasecmp(entry.key.c_str(), key) == 0);
        EXPECT_TRUE(found) << key;
    }
    // A second codec finds the keys taken and is not kept.
    EXPECT_FALSE(paint::RegisterTiffCodec(new NullTiff));
    table = saved;
    delete made;
}

}  // namespace
