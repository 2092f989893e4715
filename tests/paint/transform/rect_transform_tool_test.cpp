// The rectangle transform tool's declarations and its pen bar switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/transform/rect_transform_tool.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/stroke_shapes.h"
#include "ClassEngine/hooks.h"
#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/image_codecs.h"
#include "platform/win32/clipboard.h"
#include "io/exchange/external_editor.h"
#include "ui/options/option_values.h"
#include "tests/support/user_data_folder.h"
#include <cstring>

namespace {

std::vector<std::string> VisibleNames(BaseClass& object) {
    std::vector<std::string> names;
    for (int i = 0; i < object.GetMemberCount(); ++i) names.push_back(object.GetMemberName(i));
    return names;
}

TEST(RectTransformTool, MembersAndDefaults) {
    paint::RectTransformTool& tool = paint::GetRectTransformTool();
    paint::RectCopyVisibleLayers = false;  // "IncludingLayer0" is not listed
    EXPECT_EQ(VisibleNames(tool),
              (std::vector<std::string>{"DepthMod", "OpacityMod", "SpecularMod", "EraseOldPosition",
                                        "CopyVisibleLayers", "PasteMerged", "3", "ToPSD", "FromPSD", "EditPSD", "2",
                                        "STORE_RECT", "RESTORE_RECT", ""}));
    EXPECT_EQ(paint::RectDepthMod, 1.0f);
    EXPECT_TRUE(paint::RectIncludingLayer0);
    EXPECT_EQ(tool.GetOrderKey(), 5.5f);
    EXPECT_EQ(tool.GetIcon().index, 48);
    _str kind, extension;
    tool.GetStoreKind(&kind, &extension);
    EXPECT_STREQ(kind.c_str(), "Rect");
    EXPECT_STREQ(extension.c_str(), "rect");
    float x = 3, y = 4;
    paint::NormalizeInPlace(x, y);
    EXPECT_FLOAT_EQ(x, 0.6f);
    float zx = 0, zy = 0;
    paint::NormalizeInPlace(zx, zy);
    EXPECT_EQ(zx + zy, 0);
}

// The stored rectangles' pick is known by the type text "CURR_STORE_IDX",
// over the "Rect" list.
TEST(RectTransformTool, StorePickCarriesTheStoreIndexType) {
    ClassRecord* record = paint::GetRectTransformTool().GetClassRecord();
    ASSERT_NE(record, nullptr);
    int picks = 0;
    for (int i = 0; i < record->members.Count(); ++i) {
        const MemberEntry* e = record->members[i];
        if (std::string(e->name).empty() && e->handler == GetTypeHandler<_index>()) {
            ++picks;
            EXPECT_STREQ(e->ownerClass, "CURR_STORE_IDX");
            EXPECT_EQ(e->extra, EnumeratorRegistry::GetOrCreate("Rect"));
        }
    }
    EXPECT_EQ(picks, 1);
}

TEST(RectTransformTool, ActivationSwitchesToTheRectangleOnlyWithoutAShape) {
    paint::RectTransformTool& tool = paint::GetRectTransformTool();
    const int shape = paint::ShapeMode, mode = paint::StrokeMode;
    paint::ShapeMode = 0;
    paint::StrokeMode = 7;
    tool.OnActivate();
    EXPECT_TRUE(tool.IsActive());
    EXPECT_EQ(paint::ShapeMode, paint::kShapeRectangle) << "the rectangle, not the square";
    EXPECT_EQ(paint::StrokeMode, 0);
    tool.OnDeactivate();
    EXPECT_FALSE(tool.IsActive());
    EXPECT_EQ(paint::ShapeMode, 0);
    EXPECT_EQ(paint::StrokeMode, 7);
    paint::ShapeMode = 3;  // a lasso survives both switches
    tool.OnActivate();
    EXPECT_EQ(paint::ShapeMode, 3);
    EXPECT_EQ(paint::StrokeMode, 7);
    tool.OnDeactivate();
    EXPECT_EQ(paint::ShapeMode, 3);
    paint::ShapeMode = shape;
    paint::StrokeMode = mode;
}

}  // namespace

// ---- the quad, the drags, the exchange and the write-back

#include <cmath>
#include <fstream>
#include <iterator>

#include "ClassEngine/binstream.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/stroke_shapes.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"
#include "tests/support/user_data_folder.h"

namespace {

using paint::RectTransformState;

void SetCorners(RectTransformState& r, std::initializer_list<std::pair<float, float>> c) {
    int i = 0;
    for (auto [x, y] : c) r.corners[i][0] = x, r.corners[i][1] = y, ++i;
    paint::UpdateRectMatrices(r);
}

TEST(RectQuad, MapsTheSquareOntoAffinePerspectiveAndFoldedQuads) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<float, float>> corners;
    };
    const Case cases[] = {
        {"parallelogram", {{10, 10}, {30, 10}, {40, 30}, {20, 30}}},
        {"trapezoid", {{0, 0}, {100, 0}, {80, 50}, {20, 50}}},
        {"folded", {{0, 0}, {100, 0}, {0, 50}, {100, 50}}},
    };
    RectTransformState r;
    r.source[0] = 5, r.source[1] = 7, r.source[2] = 100, r.source[3] = 50;
    const float sourceCorners[4][2] = {{5, 7}, {105, 7}, {105, 57}, {5, 57}};
    for (const Case& c : cases) {
        SetCorners(r, c.corners);
        for (int i = 0; i < 4; ++i) {
            float s[2], back[2];
            paint::RectScreenToSource(r, r.corners[i][0], r.corners[i][1], s);
            EXPECT_NEAR(s[0], sourceCorners[i][0], 1e-3f) << c.what << i;
            EXPECT_NEAR(s[1], sourceCorners[i][1], 1e-3f) << c.what << i;
            paint::RectSourceToScreen(r, sourceCorners[i][0], sourceCorners[i][1], back);
            EXPECT_NEAR(back[0], r.corners[i][0], 1e-3f) << c.what << i;
            EXPECT_NEAR(back[1], r.corners[i][1], 1e-3f) << c.what << i;
        }
        float s[2], back[2];
        paint::RectSourceToScreen(r, 30, 20, s);
        paint::RectScreenToSource(r, s[0], s[1], back);
        EXPECT_NEAR(back[0], 30, 1e-2f) << c.what;
        EXPECT_NEAR(back[1], 20, 1e-2f) << c.what;
    }
    // The affine map takes the middle of the source to the middle of the parallelogram.
    SetCorners(r, cases[0].corners);
    EXPECT_EQ(r.quadToSquare.At(0, 2), 0.0f);
    float mid[2];
    paint::RectSourceToScreen(r, 55, 32, mid);
    EXPECT_NEAR(mid[0], 25, 1e-4f);
    EXPECT_NEAR(mid[1], 20, 1e-4f);
    // Three corners on a line keep the last good map.
    const comms::cMat3 kept = r.quadToSquare;
    SetCorners(r, {{0, 0}, {10, 0}, {20, 0}, {0, 0}});
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(std::isfinite(r.quadToSquare[k]));
    EXPECT_EQ(r.quadToSquare.At(2, 0), kept.At(2, 0));
}

TEST(RectQuad, HandleDragsFollowTheKeys) {
    struct Case {
        const char* what;
        float press[2], to[2];
        bool shift, ctrl;
        float expect[4][2];
    };
    const Case cases[] = {
        {"corner, no key: the neighbours slide along the sides from corner 2", {0, 0}, {-10, -20}, false, false,
         {{-10, -20}, {100, -20}, {100, 100}, {-10, 100}}},
        {"corner, Shift: along the diagonal", {0, 0}, {-10, -20}, true, false,
         {{-15, -15}, {100, -15}, {100, 100}, {-15, 100}}},
        {"corner, Ctrl: only the corner", {0, 0}, {-10, -20}, false, true,
         {{-10, -20}, {100, 0}, {100, 100}, {0, 100}}},
        {"edge, no key: slides along its neighbours", {50, 0}, {55, -20}, false, false,
         {{0, -20}, {100, -20}, {100, 100}, {0, 100}}},
        {"edge, Ctrl: both corners by the step", {50, 0}, {55, -20}, false, true,
         {{5, -20}, {105, -20}, {100, 100}, {0, 100}}},
        {"inside: moves", {40, 60}, {45, 50}, false, false, {{5, -10}, {105, -10}, {105, 90}, {5, 90}}},
        // From the direction (1, 0) about the centre to (0, 1): a quarter turn.
        {"outside: turns about the centre", {150, 50}, {50, 150}, false, false,
         {{100, 0}, {100, 100}, {0, 100}, {0, 0}}},
    };
    for (const Case& c : cases) {
        RectTransformState r;
        paint::SetRectQuad(r, 0, 0, 100, 100);
        paint::RectPress(r, c.press);
        paint::RectDrag(r, c.to, true, c.shift, c.ctrl);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(r.corners[i][0], c.expect[i][0], 1e-3f) << c.what << " corner " << i;
            EXPECT_NEAR(r.corners[i][1], c.expect[i][1], 1e-3f) << c.what << " corner " << i;
        }
        float mean[2] = {0, 0};
        for (auto& k : r.corners) mean[0] += k[0] / 4, mean[1] += k[1] / 4;
        EXPECT_NEAR(r.centre[0], mean[0], 1e-3f) << c.what;
        // The button up lets the handle go.
        paint::RectDrag(r, c.to, false, false, false);
        EXPECT_EQ(r.grabbed, -1) << c.what;
    }
    // The last handle within reach wins; a press inside is a move, outside a turn.
    const float square[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_EQ(paint::RectHandleAt(square, 52, 1), 1);
    EXPECT_EQ(paint::RectHandleAt(square, 100, 47), 3);
    EXPECT_EQ(paint::RectHandleAt(square, 3, 3), 0);
    EXPECT_EQ(paint::RectHandleAt(square, 50, 50), -1);
    const float tiny[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(paint::RectHandleAt(tiny, 0, 0), 7);  // the last in reach wins
    EXPECT_TRUE(paint::PointInQuad(square, 10, 10));
    EXPECT_FALSE(paint::PointInQuad(square, 105, 10));
}

TEST(RectQuad, PastedPicturesAreShownCutTo512AboutThePointer) {
    struct Case {
        int w, h;
        float shownW, shownH;
    };
    for (const Case& c : {Case{1024, 512, 512, 256}, Case{300, 1000, 153, 512}, Case{40, 30, 40, 30}}) {
        std::vector<uint8_t> bgra(size_t(c.w) * size_t(c.h) * 4, 0);
        // Bottom-right pixel red: blue, green, red, any.
        uint8_t* last = &bgra[bgra.size() - 4];
        last[2] = 200;
        paint::TakePictureAsCapture(bgra.data(), c.w, c.h, 600, 400);
        RectTransformState& r = paint::RectState();
        EXPECT_EQ(r.corners[2][0] - r.corners[0][0], c.shownW) << c.w;
        EXPECT_EQ(r.corners[2][1] - r.corners[0][1], c.shownH) << c.w;
        EXPECT_EQ(r.corners[0][0], 600 - float(int(c.shownW) / 2)) << c.w;
        EXPECT_EQ(r.centre[0], 600);
        EXPECT_EQ(r.source[2], float(c.w));
        EXPECT_EQ(r.outline.size(), 5u);
        EXPECT_EQ(paint::ShapeMode, 0);
        // The capture keeps every pixel.
        const paint::CapturedTexel* t = r.store.GetCapturedTexel(c.w - 1, c.h - 1, false);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Colour[2], 200);
        EXPECT_EQ(t->Opacity, 1);
        EXPECT_EQ(t->Specular, 255);
    }
    paint::ClearCapturedRegion();
}

// A hand-made clipboard bitmap: 1 x 2 pixels, 24 bits, rows stored bottom
// first. The upper pixel (red 10, green 50, blue 200) is the capture's first row.
TEST(RectQuad, APastedClipboardPictureStandsUpright) {
    hooks::Table& h = hooks::Get();
    const auto encode = h.bmpEncode;
    const auto decode = h.bmpDecode;
    h.bmpDecode = [](void* buffer, void* image) {
        return comms::cCodecBmp().Decode(*static_cast<comms::NamedBuffer*>(buffer), *static_cast<comms::cImage*>(image));
    };
    uint8_t dib[40 + 8] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0};
    const uint8_t rows[8] = {20, 120, 230, 0,   // bottom: blue 20, green 120, red 230
                             200, 50, 10, 0};   // top: blue 200, green 50, red 10
    std::memcpy(dib + 40, rows, sizeof rows);
    ASSERT_TRUE(win32::SetClipboardBitmap(dib, sizeof dib));
    paint::PasteClipboardImage();
    RectTransformState& r = paint::RectState();
    EXPECT_EQ(r.source[2], 1);
    EXPECT_EQ(r.source[3], 2);
    const paint::CapturedTexel* top = r.store.GetCapturedTexel(0, 0, false);
    const paint::CapturedTexel* bottom = r.store.GetCapturedTexel(0, 1, false);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ((std::vector<int>{top->Colour[0], top->Colour[1], top->Colour[2]}), (std::vector<int>{200, 50, 10}));
    EXPECT_EQ((std::vector<int>{bottom->Colour[0], bottom->Colour[1], bottom->Colour[2]}),
              (std::vector<int>{20, 120, 230}));
    paint::ClearCapturedRegion();
    h.bmpEncode = encode;
    h.bmpDecode = decode;
}

TEST(RectQuad, PreviewPicturesCarryColourReliefAndOpacity) {
    // 64 x 64 of red 200, green 10, blue 30 with specular 255; a step in
    // height along x in the right half.
    std::vector<uint8_t> bgra(64 * 64 * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) bgra[i] = 30, bgra[i + 1] = 10, bgra[i + 2] = 200;
    paint::TakePictureAsCapture(bgra.data(), 64, 64, 100, 100);
    RectTransformState& r = paint::RectState();
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x) r.store.GetTexel(uint32_t(x), uint32_t(y))->Height = float(x - 32);
    std::vector<uint32_t> colour(256 * 256), normal(256 * 256);
    paint::BuildRectPreviewImages(colour.data(), normal.data());
    // Red first, specular in the fourth byte; opacity 1 shows as 230.
    EXPECT_EQ(colour[64 * 256 + 32], 0xFF1E0AC8u);
    EXPECT_EQ(normal[64 * 256 + 32], 0xE6018080u);  // flat: (0, 0, -1), into the screen
    const uint32_t sloped = normal[64 * 256 + 200];
    EXPECT_LT(sloped & 0xFF, 0x80u);  // the normal leans against the rise
    EXPECT_EQ(sloped >> 24, 0xE6u);
    paint::ClearCapturedRegion();
}

class RectStore : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("rect_store"); }
    void TearDown() override {
        paint::ClearCapturedRegion();
        paint::RectState().outline.clear();
        testing_support::RemoveTree(dir);
    }
    std::string Path(const char* name) const { return dir + "/" + name; }
    static std::string Bytes(const std::string& path) { return testing_support::ReadFile(path); }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // A 40 x 3 picture with a marked pixel, turned to a sentinel quad.
    void MakePicture() {
        std::vector<uint8_t> bgra(40 * 3 * 4, 10);
        bgra[(2 * 40 + 39) * 4] = 77;
        paint::TakePictureAsCapture(bgra.data(), 40, 3, 100, 100);
        RectTransformState& r = paint::RectState();
        r.corners[1][0] += 7;
        r.store.GetTexel(39, 2)->Height = 0.5f;
        r.store.GetTexel(0, 0)->Height = 0.5f;
    }
    std::string dir;
};

TEST_F(RectStore, RoundTripKeepsTheQuadOutlineAndSamples) {
    MakePicture();
    RectTransformState& r = paint::RectState();
    const float corner1 = r.corners[1][0];
    ASSERT_TRUE(paint::SaveRectStore(Path("a.rect").c_str()));
    const std::string bytes = Bytes(Path("a.rect"));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), "TCER");
    // 4 tag, 60 head, 4 + 5 x 8 outline, the capture of two tiles.
    EXPECT_EQ(bytes.size(), size_t(4 + 60 + 4 + 40 + 8 + 2 * (12 + 1024 * 28)));
    paint::ClearCapturedRegion();
    r.outline.clear();
    ASSERT_TRUE(paint::LoadRectStore(Path("a.rect").c_str()));
    EXPECT_EQ(r.corners[1][0], corner1);
    EXPECT_EQ(r.source[2], 40);
    EXPECT_EQ(r.outline.size(), 5u);
    EXPECT_EQ(r.outline[2].pt2D[0], 40);
    const paint::CapturedTexel* t = r.store.GetCapturedTexel(39, 2, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Colour[0], 77);
    EXPECT_NEAR(t->Height, 0.5f, 1e-6f);
}

TEST_F(RectStore, DamagedAndForeignFilesChangeNothing) {
    MakePicture();
    ASSERT_TRUE(paint::SaveRectStore(Path("a.rect").c_str()));
    const std::string good = Bytes(Path("a.rect"));
    std::string huge = good;
    huge[64] = '\xff', huge[65] = '\xff', huge[66] = '\xff', huge[67] = '\x7f';  // outline count
    std::string foreign = good;
    foreign[0] = 'X';
    const std::string cases[] = {good.substr(0, 4), good.substr(0, 30), good.substr(0, 80), good.substr(0, 1200),
                                 good.substr(0, good.size() - 1), huge, foreign, std::string()};
    RectTransformState& r = paint::RectState();
    r.corners[3][1] = 12345;  // the picture as it stands
    for (const std::string& c : cases) {
        Put(Path("b.rect"), c);
        EXPECT_FALSE(paint::LoadRectStore(Path("b.rect").c_str())) << c.size();
        EXPECT_EQ(r.corners[3][1], 12345) << c.size();
        ASSERT_NE(r.store.GetCapturedTexel(39, 2, false), nullptr) << c.size();
        EXPECT_EQ(r.store.GetCapturedTexel(39, 2, false)->Colour[0], 77) << c.size();
    }
    EXPECT_FALSE(paint::LoadRectStore(Path("missing.rect").c_str()));
}

TEST_F(RectStore, VersionZeroCaptureRecordLoadsOneSlotPerTile) {
    MakePicture();
    ASSERT_TRUE(paint::SaveRectStore(Path("a.rect").c_str()));
    std::string bytes = Bytes(Path("a.rect"));
    // Cut the capture to a version 0 record of one tile without a layer list.
    const size_t capture = 4 + 60 + 4 + 40;
    std::string v0 = bytes.substr(0, capture);
    const uint32_t header = 1;  // version 0, one tile
    v0.append(reinterpret_cast<const char*>(&header), 4);
    v0.append(bytes, capture + 4, 4);       // depth scale
    v0.append(bytes, capture + 8, 8);       // the first tile's key
    v0.append(bytes, capture + 20, 1024 * 28);  // its samples, the layer count skipped
    Put(Path("v0.rect"), v0);
    paint::ClearCapturedRegion();
    ASSERT_TRUE(paint::LoadRectStore(Path("v0.rect").c_str()));
    RectTransformState& r = paint::RectState();
    EXPECT_EQ(r.store.TileCount(), 1);
    EXPECT_FALSE(r.store.AllLayers);
    // A record written with a depth scale of 0 keeps its heights as they are.
    const float zero = 0;
    v0.replace(capture + 4, 4, reinterpret_cast<const char*>(&zero), 4);
    Put(Path("v0.rect"), v0);
    ASSERT_TRUE(paint::LoadRectStore(Path("v0.rect").c_str()));
    // The one tile kept is the first written, either of the two.
    const int x = r.store.FindTile(0, 0) ? 0 : 39, y = x ? 2 : 0;
    const paint::CapturedTexel* t = r.store.GetCapturedTexel(x, y, false);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->Height, 0.5f, 1e-6f);
}

TEST_F(RectStore, PsdOfTheSameSizeKeepsTheQuadAnotherSizeReplacesIt) {
    MakePicture();  // 40 x 3 at the origin of its frame, shown about (100, 100)
    RectTransformState& r = paint::RectState();
    ASSERT_TRUE(paint::SaveCaptureAsPsd(Path("same.psd").c_str()));
    r.corners[2][0] += 30;  // the transform the user made
    paint::UpdateRectMatrices(r);
    const float kept = r.corners[2][0];
    paint::LoadPsdIntoCapture(Path("same.psd").c_str());
    EXPECT_EQ(r.corners[2][0], kept);
    EXPECT_EQ(r.source[2], 40);

    // A damaged file: the message, and the picture as it was.
    Put(Path("bad.psd"), "8BPS but nothing else");
    {
        testing_support::ModalAnswers answers({1});
        paint::LoadPsdIntoCapture(Path("bad.psd").c_str());
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "INCORRECT_PSD|READING_PSD");
    }
    EXPECT_EQ(r.corners[2][0], kept);
    EXPECT_EQ(r.store.GetCapturedTexel(39, 2, false)->Colour[0], 77);

    // Another size: a new quad of the file's size about the source origin.
    std::vector<uint8_t> bgra(20 * 10 * 4, 50);
    paint::TakePictureAsCapture(bgra.data(), 20, 10, 0, 0);
    r.source[0] = 30, r.source[1] = 40;
    ASSERT_TRUE(paint::SaveCaptureAsPsd(Path("other.psd").c_str()));
    MakePicture();
    r.source[0] = 30, r.source[1] = 40;
    paint::LoadPsdIntoCapture(Path("other.psd").c_str());
    EXPECT_EQ(r.source[2], 20);
    EXPECT_EQ(r.source[3], 10);
    EXPECT_EQ(r.centre[0], 30);
    EXPECT_EQ(r.corners[0][0], 20);
    EXPECT_EQ(r.corners[2][1], 45);
    EXPECT_EQ(r.outline.size(), 5u);
}

// "EditPSD" hands the picture to the editor named in the options through the
// exchange watch: one exchange of the picture at a time, and the editor's
// save loads the file back into the capture.
TEST_F(RectStore, TheExternalEditorExchangeLoadsTheSavedPictureBack) {
    const testing_support::TempUserDataFolder data;
    const std::string editor = ui::opt::EditorPath().c_str();
    ui::opt::EditorPath().Set("/bin/true");  // starts and leaves the file alone
    io::OpenConnectors().ResetMembers(&io::OpenConnectors());
    MakePicture();
    paint::RectRegionEditPsd();
    paint::RectRegionEditPsd();
    ClassArray<io::BaseConnector>& open = io::OpenConnectors();
    ASSERT_EQ(open.NValues, 1);
    EXPECT_EQ(uint32_t(open.Values[0]->id), 0xABCD9832u);
    std::string file = open.Values[0]->fileName.c_str();
    for (char& c : file)
        if (c == '\\') c = '/';
    EXPECT_EQ(file.substr(file.size() - 13), "Temp/rect.psd");
    EXPECT_EQ(Bytes(data.path + "/Temp/rect.psd").substr(0, 4), "8BPS");
    // Another picture meanwhile; the editor's save brings the 40 x 3 one back.
    std::vector<uint8_t> bgra(20 * 10 * 4, 50);
    paint::TakePictureAsCapture(bgra.data(), 20, 10, 0, 0);
    RectTransformState& r = paint::RectState();
    ASSERT_EQ(r.source[2], 20);
    open.Values[0]->OnFileChanged();
    EXPECT_EQ(r.source[2], 40);
    EXPECT_EQ(r.source[3], 3);
    EXPECT_EQ(r.store.GetCapturedTexel(39, 2, false)->Colour[0], 77);
    io::OpenConnectors().ResetMembers(&io::OpenConnectors());
    ui::opt::EditorPath().Set(editor.c_str());
}

// The write-back of one micro-vertex and one texel through a quad that
// maps the screen onto the source one to one.
TEST(RectWriteBack, DepthAndColourPerSample) {
    RectTransformState& r = paint::RectState();
    std::vector<uint8_t> bgra(8 * 8 * 4, 0);
    for (size_t i = 0; i < bgra.size(); i += 4) bgra[i + 2] = 255;  // red
    paint::TakePictureAsCapture(bgra.data(), 8, 8, 4, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            r.store.GetTexel(uint32_t(x), uint32_t(y))->Height = 2.0f;
            r.store.GetTexel(uint32_t(x), uint32_t(y))->Opacity = 0.5f;
        }
    paint::SetRectQuad(r, 0, 0, 8, 8);
    paint::ScreenProjection view;
    view.viewProjection.At(0, 0) = 0.25f;  // world (x, y) on window (x, y) of an 8 x 8 view
    view.viewProjection.At(3, 0) = -1;
    view.viewProjection.At(1, 1) = -0.25f;
    view.viewProjection.At(3, 1) = 1;
    view.width = view.height = 8;
    paint::SetScreenProjectionOverride(&view);
    scene::PaintScene& s = scene::AppScene;
    const int savedLayer = s.CurrentLayerId;
    const bool savedAdd = paint::AdditivePenUsage;
    bool* ch = ui::opt::EnableChannels;
    const bool savedCh[4] = {ch[0], ch[1], ch[2], ch[3]};
    s.CurrentLayerId = 1;
    ch[0] = ch[1] = true, ch[3] = false;

    scene::PatchMicroVertex m{};
    m.Position = comms::cVec3(4, 4, 0);
    m.Normal = comms::cVec3(0, 0, 1);
    struct Case {
        bool additive;
        float startDepth, weightOffset, depth;
    };
    // Weight 1 - 0.5^2 = 0.75: additive adds 1.5, maximum keeps the larger.
    for (const Case& c : {Case{true, 1, 0.5f, 2.5f}, Case{false, 1, 0.5f, 1.5f}, Case{false, 3, 0.5f, 3},
                          Case{true, 1, 1.0f, 1}}) {
        paint::AdditivePenUsage = c.additive;
        scene::LayerMicroVertex layer{comms::cVec3(0, 0, c.startDepth), 0x00000000u, 0.0f, 0.0f};
        paint::PaintTarget t;
        t.MicroVertex = &m;
        t.Current = &layer;
        t.PenX = c.weightOffset;
        paint::RectWriteSample(1, &t, 1, 1);
        EXPECT_FLOAT_EQ(layer.Displacement.z, c.depth) << c.additive << c.startDepth;
        if (c.weightOffset < 1) {
            // Coverage 0 blended by 0.75 x 0.5: the picture's colour, coverage 0.375.
            EXPECT_NEAR(layer.Opacity, 0.375f, 1e-5f);
            EXPECT_EQ((layer.Color >> 16) & 0xFF, 255u);
        }
    }
    // Outside the source rectangle nothing changes.
    m.Position = comms::cVec3(20, 4, 0);
    scene::LayerMicroVertex outside{comms::cVec3(0, 0, 1), 0, 0, 0};
    paint::PaintTarget t;
    t.MicroVertex = &m;
    t.Current = &outside;
    EXPECT_EQ(paint::RectWriteSample(1, &t, 1, 1), 0.0f);
    EXPECT_EQ(outside.Displacement.z, 1);

    // A texel half covered by blue: the red comes in by a = 0.5.
    scene::TileLayerTexel texel{0.0f, 0x800000FFu, 0, 0, {0, 0}};
    paint::TexelTarget x;
    x.Current = &texel;
    x.Position = comms::cVec3(4, 4, 0);
    x.Normal = comms::cVec3(0, 0, 1);
    paint::AdditivePenUsage = true;
    paint::Stroke.CullBackfaces = false;
    paint::RectOpacityMod = 2;
    EXPECT_FLOAT_EQ(paint::RectWriteTexel(1, &x, 1, 1), 1.0f);
    paint::RectOpacityMod = 1;
    EXPECT_FLOAT_EQ(texel.Depth, 2.0f);
    EXPECT_EQ(texel.Colour >> 24, 255u);  // (1 - 1) x 0.5 + 1
    EXPECT_EQ((texel.Colour >> 16) & 0xFF, 255u);
    EXPECT_EQ(texel.Colour & 0xFF, 0u);
    paint::Stroke.CullBackfaces = true;

    paint::AdditivePenUsage = savedAdd;
    for (int i = 0; i < 4; ++i) ch[i] = savedCh[i];
    s.CurrentLayerId = savedLayer;
    paint::SetScreenProjectionOverride(nullptr);
    paint::ClearCapturedRegion();
}

}  // namespace

// ---- capture and apply on a paint model, with the undo steps

#include <filesystem>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/modificators.h"
#include "scene/file/undo_store.h"
#include "scene/model/layer_info.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/patched_grid_fixture.h"

namespace {

using comms::cVec3;

// 2 x 2 unit quads with 4 x 4 micro-vertices, seen from above: world (x, y)
// on window (10 x, 10 y). Layers 0 (the base surface), 1 and 2, layer 1
// current.
class RectApply : public paint_testing::ToolTest {
protected:
    scene::PaintScene& s = scene::AppScene;
    std::string folder;
    paint::ScreenProjection view;
    float savedBorder = paint::BorderWidth;
    bool savedIgnore = paint::IgnoreBackfaces, savedAdd = paint::AdditivePenUsage;
    bool savedCopy = paint::RectCopyVisibleLayers, savedMerged = paint::RectPasteMerged;

    void SetUp() override {
        ToolTest::SetUp();
        scene::RegisterPaintSceneClasses();
        folder = std::filesystem::current_path().string() + "/rect_apply_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        s.Clear(false);
        scene_testing::BuildPatchedGrid(s, 2, 4, 4);
        s.DisplayScale = 1;
        paint::AddLayer(s, false, -1, 0);
        paint::AddLayer(s, false, -1, 1);
        paint::AddLayer(s, false, -1, 2);
        paint::SetCurrentLayer(s, 1);
        // The base layer holds the surface the layers above are composited on.
        for (int f = 0; f < s.Faces.NValues; ++f) {
            scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, 0, true);
            for (int i = 0; i < 16; ++i) b->Data[i].Displacement = s.Faces[f].MicroVertices[i].Position;
        }
        view.viewProjection.At(0, 0) = 0.1f;
        view.viewProjection.At(3, 0) = -1;
        view.viewProjection.At(1, 1) = -0.1f;
        view.viewProjection.At(3, 1) = 1;
        view.viewProjection.At(3, 2) = 1;
        view.width = view.height = 200;
        paint::SetScreenProjectionOverride(&view);
        paint::Stroke.Scene = &s;
        paint::Stroke.ViewDir = cVec3(0, 0, -1);
        paint::BorderWidth = 0;
        paint::IgnoreBackfaces = false;
        paint::AdditivePenUsage = true;
    }
    void TearDown() override {
        paint::ClearCapturedRegion();
        paint::SetScreenProjectionOverride(nullptr);
        paint::ResetStrokeState();
        paint::BorderWidth = savedBorder;
        paint::IgnoreBackfaces = savedIgnore;
        paint::AdditivePenUsage = savedAdd;
        paint::RectCopyVisibleLayers = savedCopy;
        paint::RectPasteMerged = savedMerged;
        paint::ShapeMode = 0;
        s.Clear(false);
        WaitForAsyncWrites();
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        ToolTest::TearDown();
    }
    void Paint(int face, int layer, uint32_t colour, float depth) {
        scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, face, layer, true);
        ASSERT_NE(b, nullptr);
        for (int i = 0; i < 16; ++i) b->Data[i] = {cVec3(0, 0, depth), colour, 1.0f, 0};
    }
    // Layer sample (1, 1) of a face: red and depth, or (-1, 0) without data.
    std::pair<int, float> At(int face, int layer) {
        const scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, face, layer, false);
        if (!b || !b->Data) return {-1, 0.0f};
        const scene::LayerMicroVertex& m = b->Data[5];
        return {m.Opacity > 0.5f ? int((m.Color >> 16) & 0xFF) : -1, m.Displacement.z};
    }
    void StampTwiceAndUndo(bool copyLayers, bool merged, int layersWritten);
    // Captures face 0 (window 0..10) and moves the quad onto face 1.
    void CaptureAndMove() {
        paint::StrokeShapeState& shape = paint::ShapeState();
        shape.rect[0] = shape.rect[1] = 0;
        shape.rect[2] = shape.rect[3] = 10;
        paint::ShapeMode = paint::kShapeRectangle;
        paint::CaptureRectRegion(0, 0, 10, 10);
        paint::RectTransformState& r = paint::RectState();
        ASSERT_EQ(paint::ShapeMode, 0);
        ASSERT_EQ(r.corners[2][0], 10);
        for (auto& c : r.corners) c[0] += 10;
        paint::UpdateRectMatrices(r);
    }
};

// Two stamps, two undo steps, each taking back every layer it wrote.
void RectApply::StampTwiceAndUndo(bool copyLayers, bool merged, int layersWritten) {
    Paint(0, 1, 0x00C80000u, 0.5f);   // red 200 on layer 1
    Paint(0, 2, 0x00640000u, 0.25f);  // red 100 on layer 2
    for (int layer : {1, 2}) paint::GetFaceLayerData(s, 1, layer, true);  // blank blocks on face 1
    paint::RectCopyVisibleLayers = copyLayers;
    paint::RectPasteMerged = merged;
    CaptureAndMove();
    if (merged) paint::RectState().store.AllLayers = false;  // as Enter does
    const int before = scene::UndoStore().cursor;
    EXPECT_EQ(paint::ApplyRectTransform(), layersWritten);
    const auto once1 = At(1, 1), once2 = At(1, 2);
    EXPECT_EQ(paint::ApplyRectTransform(), layersWritten);
    // Per apply: a step per layer and the marker.
    EXPECT_EQ(scene::UndoStore().cursor, before + 2 * (layersWritten + 1));
    EXPECT_EQ(s.CurrentLayerId, 1);
    EXPECT_EQ(paint::ShapeMode, 0);
    // Layer 1 takes the picture (red 200, or the merged red 100 on top);
    // layer 2 only with the layers copied one by one.
    EXPECT_EQ(once1.first, merged ? 100 : 200);
    EXPECT_GT(once1.second, 0.2f);
    EXPECT_GT(At(1, 1).second, once1.second);  // the second stamp adds to the first
    if (copyLayers && !merged) {
        EXPECT_EQ(once2.first, 100);
        EXPECT_NEAR(once2.second, 0.25f, 0.01f);
    } else {
        EXPECT_EQ(once2.first, -1);
        EXPECT_EQ(At(1, 2).first, -1);
    }
    scene::UndoStep();
    EXPECT_EQ(At(1, 1), once1);
    EXPECT_EQ(At(1, 2), once2);
    scene::UndoStep();
    EXPECT_EQ(At(1, 1).first, -1);
    EXPECT_NEAR(At(1, 1).second, 0.0f, 1e-6f);
    EXPECT_EQ(At(1, 2).first, -1);
    EXPECT_NEAR(At(1, 2).second, 0.0f, 1e-6f);
    EXPECT_EQ(scene::UndoStore().cursor, before);
    EXPECT_EQ(At(0, 1).first, 200);  // the source stays
}

TEST_F(RectApply, StampIntoTheCurrentLayer) { StampTwiceAndUndo(false, false, 1); }
TEST_F(RectApply, StampEachCopiedLayerIntoItsOwn) { StampTwiceAndUndo(true, false, 2); }
TEST_F(RectApply, StampTheMergedPictureIntoTheCurrentLayer) { StampTwiceAndUndo(true, true, 1); }

TEST_F(RectApply, EraseAtCaptureCanBeUndone) {
    Paint(0, 1, 0x00C80000u, 0.5f);
    const bool savedErase = paint::RectEraseOldPosition;
    paint::RectEraseOldPosition = true;
    const int before = scene::UndoStore().cursor;
    CaptureAndMove();
    paint::RectEraseOldPosition = savedErase;
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);  // one layer: no marker
    EXPECT_NEAR(At(0, 1).second, 0.0f, 1e-4f);
    EXPECT_EQ(At(0, 1).first, -1);
    scene::UndoStep();
    EXPECT_EQ(At(0, 1).first, 200);
    EXPECT_NEAR(At(0, 1).second, 0.5f, 1e-4f);
    // The picture was taken before the erase.
    paint::ApplyRectTransform();
    EXPECT_EQ(At(1, 1).first, 200);
}

}  // namespace
