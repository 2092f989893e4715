// The render parameters of the voxel surface, their extra lights, the two
// turntable records and the picture-sequence turntable.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ClassEngine/xmlnode.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "tests/support/fake_programs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/menus/interface.h"
#include "voxel/settings/render_params.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/turntable.h"

namespace voxel {
namespace {

// Lists the member names the record reports at this moment. Callers take the list again after each
// change of a switch, because the count and the names follow the record's current state.
std::vector<std::string> Visible(BaseClass& record) {
    std::vector<std::string> names;
    for (int i = 0; i < record.GetMemberCount(); ++i) names.push_back(record.GetMemberName(i));
    return names;
}
bool Has(const std::vector<std::string>& names, const char* name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

// A camera whose viewport is the given size, current for the object's life.
struct ViewOfSize {
    comms::cViewer camera;
    ViewOfSize(float w, float h) {
        camera.params.viewport[0] = camera.params.viewport[1] = 0;
        camera.params.viewport[2] = w;
        camera.params.viewport[3] = h;
        comms::cRender::SetCurrentCamera(&camera);
        // The viewport step of a frame: the work area an earlier view left
        // gives way to this one.
        float work[4];
        ui::SetupVPTM(work);
    }
    // Leaves no current camera rather than the one set before, so a second view made inside the
    // life of a first would end both. The pointer has to be cleared here because the camera is a
    // member and goes away with this object.
    ~ViewOfSize() { comms::cRender::SetCurrentCamera(nullptr); }
};

TEST(RenderParamsRecord, VisibilityFollowsSizeAndSequenceSwitches) {
    RenderParams r;
    struct Case {
        // The first three fields are set on the record, the last four are the rows expected to
        // show for them.
        int viewSize;
        bool sequence, sub;
        bool custom, result, name, range;
    };
    for (const Case& c : {Case{0, false, false, false, true, false, false}, Case{1, false, false, true, true, false, false},
                          Case{0, true, false, false, false, true, false}, Case{0, true, true, false, false, true, true},
                          Case{1, false, true, true, true, false, false}}) {
        // One record serves all the cases, so each pass sets all three switches and nothing
        // carries over. The last case shows that the sub-sequence switch brings up no range while
        // the sequence itself is off.
        r.ViewSize = c.viewSize;
        r.RenderFramesSeq = c.sequence;
        r.RenderSubSequence = c.sub;
        const std::vector<std::string> names = Visible(r);
        EXPECT_EQ(Has(names, "ViewSizeX") && Has(names, "ViewSizeY"), c.custom) << c.viewSize << c.sequence << c.sub;
        EXPECT_EQ(Has(names, "RenderResult"), c.result);
        EXPECT_EQ(Has(names, "SequenceName"), c.name);
        EXPECT_EQ(Has(names, "StartSubFrame") && Has(names, "EndSubFrame"), c.range);
        EXPECT_TRUE(Has(names, "Render") && Has(names, "Lights") && Has(names, "CCW"));
    }
    // The size sum rides above the visibility bits.
    r.ViewSize = 1, r.ViewSizeX = 10, r.ViewSizeY = 20, r.RenderFramesSeq = 0;
    // The sum is 10 + 20 = 30, so the mask is 7680 + 24 = 7704. A new sum of sizes changes the
    // mask even when the same rows stay visible.
    EXPECT_EQ(r.GetMemberMask(), (30 << 8) | 16 | 8);
}

TEST(RenderParamsRecord, WholeScreenTakesTheViewportAndCustomSizesAreKeptInside) {
    // Has to stand before the record is used, since the sizes expected below are those of the
    // current camera's viewport.
    ViewOfSize view(1200, 800);
    RenderParams r;
    _str xml;
    r.SaveXmlToString(&xml);
    // With ViewSize at 0 the size is left out of the saved text, although the record itself holds
    // 1200 x 800 once the save is done.
    EXPECT_EQ(std::string(xml.c_str()).find("ViewSizeX"), std::string::npos) << xml.c_str();
    EXPECT_EQ(r.ViewSizeX, 1200);
    EXPECT_EQ(r.ViewSizeY, 800);

    r.ViewSize = 1;
    r.ViewSizeX = r.ViewSizeY = 5000;
    // Called for its side effect: it cuts each axis to the viewport, 5000 to 1200 and 5000 to 800.
    r.GetMemberMask();
    EXPECT_EQ(r.ViewSizeX, 1200);
    EXPECT_EQ(r.ViewSizeY, 800);
    Enumerator* sizes = EnumeratorRegistry::GetOrCreate("RENDERSIZE");
    ASSERT_EQ(sizes->GetCount(), 10);
    // The list still carries the sizes as they stood before that same call cut them. It takes the
    // next call to name the entries after 1200 x 800.
    EXPECT_STREQ(sizes->GetName(0), "5000 x 5000");
    r.GetMemberMask();
    EXPECT_STREQ(sizes->GetName(0), "1200 x 800");
    EXPECT_STREQ(sizes->GetName(9), "12000 x 8000");
    // A list changed elsewhere (an entry more, a value moved) is built anew:
    // the ten sizes, valued 0 to 9, and nothing else.
    sizes->Add("extra", 3);
    sizes->values[4] = 40;
    r.GetMemberMask();
    ASSERT_EQ(sizes->GetCount(), 10);
    EXPECT_EQ(sizes->GetValueByName("extra"), -1);
    EXPECT_EQ(sizes->GetValue(4), 4);
    // Entry i is the size times i + 1: entry 4 is five times 1200 x 800, and entry 9 above is ten
    // times.
    EXPECT_STREQ(sizes->GetName(4), "6000 x 4000");
    r.SaveXmlToString(&xml);
    EXPECT_NE(std::string(xml.c_str()).find("<ViewSizeX>1200</ViewSizeX>"), std::string::npos) << xml.c_str();
}

// Appends a light and sets all but its colour, which stays as AddLight left it. The list holds
// lights by pointer, so the result stays good while other lights are added or deleted, until this
// one goes.
ExtraLight* Light(RenderParams& r, float x, float y, float power) {
    r.AddLight();
    ExtraLight* l = r.Lights[r.Lights.Count() - 1];
    l->xPos = x, l->yPos = y, l->Power = power;
    return l;
}

TEST(RenderParamsRecord, StateStampGoldenValuesAndHostileNumbers) {
    RenderParams r;
    // (25 + 0.1 + 0) x 1000 + 2 x Use_AA.
    EXPECT_EQ(r.ComputeStateStamp(), 25102u);
    Light(r, 45, 45, 1);
    Light(r, 45, 45, 1);
    // Each light adds its colour (wrapping), then its power and angles.
    EXPECT_EQ(r.ComputeStateStamp(), 4278462974u);
    // A plain C++ conversion of NaN, infinity or 1e30 to a 32-bit integer is undefined. What is
    // asked for here is a stamp that comes out the same twice, not a particular number.
    r.Lights[1]->Power = std::numeric_limits<float>::quiet_NaN();
    r.Lights[0]->xPos = 1e30f;
    r.AO_Percent = -std::numeric_limits<float>::infinity();
    const uint32_t odd = r.ComputeStateStamp();
    EXPECT_EQ(odd, r.ComputeStateStamp());
    // The three rules of the conversion: NaN gives 0, a fraction is dropped toward zero (-1.5
    // becomes -1, all bits set), and a value past 32 bits keeps its low part, so 2^32 + 7 gives 7.
    EXPECT_EQ(StampBits(std::nanl("")), 0u);
    EXPECT_EQ(StampBits(-1.5L), 0xFFFFFFFFu);
    EXPECT_EQ(StampBits(4294967296.0L + 7), 7u);
}

TEST(RenderParamsRecord, LightsShowDeleteOnlyWithCompanyAndTrackEditedAngles) {
    // Uses the shared record, since a light's own methods are handed no list and the edit index is
    // looked for here. It is emptied first because other tests may have left lights in it.
    RenderParams& r = RenderParamsInstance();
    r.Lights.ResetMembers(&r.Lights);
    r.LightEditIndex = -1;
    ExtraLight* a = Light(r, 0, 0, 1);
    EXPECT_FALSE(Has(Visible(*a), "DelLight"));
    EXPECT_TRUE(Has(Visible(*a), "Power"));
    ExtraLight* b = Light(r, 0, 0, 1);
    for (ExtraLight* l : {a, b}) {
        EXPECT_TRUE(Has(Visible(*l), "DelLight"));
        EXPECT_TRUE(Has(Visible(*l), "Power"));
    }
    // The changed member is told by its name in the last argument. Colour and power leave the edit
    // index at -1, while an angle sets it to the light's place in the list, 1 for b.
    b->OnMemberChanged(nullptr, nullptr, nullptr, const_cast<char*>("Color"));
    b->OnMemberChanged(nullptr, nullptr, nullptr, const_cast<char*>("Power"));
    EXPECT_EQ(r.LightEditIndex, -1);
    b->OnMemberChanged(nullptr, nullptr, nullptr, const_cast<char*>("xPos"));
    EXPECT_EQ(r.LightEditIndex, 1);
    EXPECT_EQ(r.LightEdited, 1);

    ExtraLight loose;
    loose.DelLight();  // in no list: nothing
    // b moves from index 1 to 0 but remains the same object. The pointer a is not used after this.
    a->DelLight();
    ASSERT_EQ(r.Lights.Count(), 1);
    EXPECT_EQ(r.Lights[0], b);
    r.Lights.ResetMembers(&r.Lights);
    r.LightEditIndex = -1;
    r.LightEdited = 0;
}

TEST(RenderParamsRecord, FileValuesAreBroughtIntoRange) {
    RenderParams r;
    r.ViewSize = 7;
    r.ViewSizeX = -5;
    r.ViewSizeY = 2000000000;
    r.NumFinalFrames = 0;
    r.StartSubFrame = -3;
    r.EndSubFrame = 99;
    r.AO_Percent = std::numeric_limits<float>::quiet_NaN();
    Light(r, std::numeric_limits<float>::quiet_NaN(), 10, std::numeric_limits<float>::infinity());
    // Finite numbers are moved to the nearest limit, while NaN and infinity are replaced by fixed
    // values: 25 for AO_Percent, 45 for the angle and 1 for the power. The light's good yPos of 10
    // is kept. EndSubFrame goes from 99 to 1, which agrees with NumFinalFrames after its own
    // correction from 0.
    r.Sanitize();
    EXPECT_EQ(r.ViewSize, 0);
    EXPECT_EQ(r.ViewSizeX, 1);
    EXPECT_EQ(r.ViewSizeY, 16384);
    EXPECT_EQ(r.NumFinalFrames, 1);
    EXPECT_EQ(r.StartSubFrame, 0);
    EXPECT_EQ(r.EndSubFrame, 1);
    EXPECT_EQ(r.AO_Percent, 25.0f);
    EXPECT_EQ(r.Lights[0]->xPos, 45.0f);
    EXPECT_EQ(r.Lights[0]->yPos, 10.0f);
    EXPECT_EQ(r.Lights[0]->Power, 1.0f);
}

TEST(RenderParamsRecord, ImagesFolderIsLocalAndMadeBeforeItOpens) {
    testing_support::TempUserDataFolder user;
    testing_support::FakeDesktopOpener opener(user.path);
    RenderParams r;
    EXPECT_EQ(ImagesFolderFor(""), user.path + "/RenderedImages/");
    // With a name the path ends in a backslash, without one in a slash.
    EXPECT_EQ(ImagesFolderFor("spin"), user.path + "/RenderedImages/spin\\");
    r.ShowImagesFolder();
    EXPECT_TRUE(testing_support::PathExists(user.path + "/RenderedImages"));
    const std::string opened = testing_support::WaitForRecord(opener.Record());
    EXPECT_NE(opened.find(user.path + "/RenderedImages"), std::string::npos) << opened;

    // The record of the first opening is removed, or the check below would find it again. The
    // sequence name set next is a web address and must open nothing.
    testing_support::RemoveTree(opener.Record());
    r.SequenceName.Set("http://example.com/x");
    r.ShowImagesFolder();
    EXPECT_TRUE(testing_support::WaitForRecord(opener.Record(), 200).empty());
}

TEST(TurntableRecords, FrameCountsAndSizes) {
    TurnScr scr;
    TurnYT yt;
    struct Case {
        int entered, scr, yt;
    };
    // Both counts have a lower limit of 1. At the top TurnYT stops at 512, while TurnScr takes
    // 1000 as entered.
    for (const Case& c : {Case{0, 1, 1}, Case{-4, 1, 1}, Case{64, 64, 64}, Case{600, 600, 512}, Case{1000, 1000, 512}}) {
        scr.NumFramesInSequence = yt.NumFramesInSequence = c.entered;
        scr.OnMemberChanged(nullptr, nullptr, nullptr, nullptr);
        yt.OnMemberChanged(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(scr.NumFramesInSequence, c.scr) << c.entered;
        EXPECT_EQ(yt.NumFramesInSequence, c.yt) << c.entered;
    }
    // Both records write the same two capture globals, so the one changed last decides the frame
    // size: 1280 x 720 here, then 320 x 200.
    yt.FrameResolution = 1;
    yt.OnMemberChanged(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(CaptureFrameWidth, 1280);
    EXPECT_EQ(CaptureFrameHeight, 720);
    scr.FrameResolutionX = 320, scr.FrameResolutionY = 200;
    scr.OnMemberChanged(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(CaptureFrameWidth, 320);
    EXPECT_EQ(CaptureFrameHeight, 200);
    Enumerator* names = EnumeratorRegistry::GetOrCreate("YT_FrameResolution");
    // The result is dropped; the call is there so that the list of names is filled before it is
    // read.
    yt.GetMemberCount();
    ASSERT_EQ(names->GetCount(), 2);
    EXPECT_STREQ(names->GetName(1), "1280x720");
    EXPECT_STREQ(scr.SequenceName.c_str(), "render");
    // The globals outlive the test, so they are given fixed values again for whatever runs next.
    CaptureFrameWidth = 840, CaptureFrameHeight = 585;
}

TEST(TurntableRecords, StoredSettingsAreBroughtIntoRange) {
    testing_support::TempUserDataFolder user;
    TurnScr& t = TurnScrInstance();
    testing_support::PutFile(user.path, "TurnRender.xml",
                             "<TurnScr><NumFramesInSequence>-7</NumFramesInSequence>"
                             "<FrameResolutionX>999999999</FrameResolutionX>"
                             "<SequenceName>../../outside</SequenceName></TurnScr>");
    EXPECT_TRUE(LoadTurnScr(t));
    EXPECT_EQ(t.NumFramesInSequence, 1);
    EXPECT_EQ(t.FrameResolutionX, 16384);
    // FrameResolutionY is not in the file and reads 480.
    EXPECT_EQ(t.FrameResolutionY, 480);
    EXPECT_STREQ(t.SequenceName.c_str(), "render");
    // Every other name that would put the frames outside "RenderedImages/".
    std::filesystem::create_directories(user.path + "/RenderedImages");
    std::filesystem::create_directories(user.path + "/elsewhere");
    // A real link is needed: "out" is spelled like a folder inside the images folder and is found
    // to lead elsewhere only by asking the file system.
    std::filesystem::create_directory_symlink(user.path + "/elsewhere", user.path + "/RenderedImages/out");
    const struct {
        const char* name;
        const char* kept;
    } names[] = {
        {"spin/round", "spin/round"}, {"/tmp/quil_frames", "render"}, {"..\\..\\outside", "render"},
        {"C:\\frames", "render"},   {"out", "render"},             {"out/deeper", "render"},
        {"a//b", "render"},
    };
    // The record is reused, so a refused name must also replace the one kept by the load before:
    // "render" has to follow "spin/round".
    for (const auto& n : names) {
        testing_support::PutFile(user.path, "TurnRender.xml",
                                 std::string("<TurnScr><SequenceName>") + n.name + "</SequenceName></TurnScr>");
        EXPECT_TRUE(LoadTurnScr(t));
        EXPECT_STREQ(t.SequenceName.c_str(), n.kept) << n.name;
    }
    testing_support::RemoveTree(user.path + "/TurnRender.xml");
    EXPECT_FALSE(LoadTurnScr(t));
    EXPECT_EQ(t.NumFramesInSequence, 64);
}

TEST(TurntableSequence, CancelChangesNothingAndConfirmRestoresTheRenderSettings) {
    testing_support::TempUserDataFolder user;
    testing_support::FakeDesktopOpener opener(user.path);
    RenderParams& r = RenderParamsInstance();
    r.ResetMembers(&r);
    // Values unlike the defaults, so that settings put back after the run can be told from
    // settings merely reset.
    r.AO_Percent = 40;
    r.NumFinalFrames = 12;
    {
        testing_support::ModalAnswers answers({2});
        RenderTurntableScreenshots();
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], " |TurnableParameters");
    }
    // This file appears in a confirmed run, so its absence shows that the cancelled one stopped
    // before writing it.
    EXPECT_FALSE(testing_support::PathExists(user.path + "/rparam2.xml"));

    const std::string program = user.path + "/after.sh", record = user.path + "/after.txt";
    testing_support::WriteFakeProgram(program, record);
    TurnScr& t = TurnScrInstance();
    t.PostRenderCommand.Set(program.c_str());
    t.SequenceName.Set("spin round");
    t.OpenPicturesFolder = 0;
    // The same values now stand in the shared record and in its file, so the run gets them from
    // either.
    t.SaveXmlFile(TurntableFilePath("TurnRender.xml").c_str());
    {
        testing_support::ModalAnswers answers({1});
        RenderTurntableScreenshots();
    }
    EXPECT_TRUE(testing_support::PathExists(user.path + "/rparam2.xml"));
    EXPECT_TRUE(testing_support::PathExists(user.path + "/TurnRender.xml"));
    EXPECT_EQ(r.AO_Percent, 40.0f);
    EXPECT_EQ(r.NumFinalFrames, 12);
    EXPECT_EQ(r.RenderFramesSeq, 0);
    // The folder is the program's one argument, blanks and all.
    const std::string ran = testing_support::WaitForRecord(record);
    // The program gets the folder without the closing backslash that ImagesFolderFor adds.
    const std::string folder = user.path + "/RenderedImages/spin round";
    EXPECT_EQ(ran, program + " " + folder) << ran;
    EXPECT_TRUE(testing_support::PathExists(folder));
    // Both records are shared by the whole process, so the program path and the sequence name must
    // not stay behind.
    r.ResetMembers(&r);
    t.ResetMembers(&t);
}

}  // namespace
}  // namespace voxel
