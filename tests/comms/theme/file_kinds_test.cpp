/*
 * Checks the dialogs for models, animations, cameras, images, text, bsp trees and sounds, and the
 * hooks through which the program opens them. Small codecs under made-up extensions build their
 * data from a few words of text, so a test writes a short file, loads it with LoadPreview, then
 * compares the info text and the pixels DrawPreview leaves. The last two tests run whole dialogs
 * through scripted sessions instead. Codecs are registered once for the suite, while the folder is
 * new for each test. Tests that change the hook table keep a copy and put it back at their end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "comms/theme/file_dialogs.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/comdlg.h"
#include "comms/core/dialogs.h"
#include "comms/theme/theme.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"

namespace comms::cWin32 {
namespace {

using testing_support::PutFile;

// Takes the length from the buffer, so NULs inside the data are kept and no terminator is needed.
std::string Content(NamedBuffer& b) { return std::string(b.Data(), size_t(b.Size())); }

// The filter pairs the common dialog is given (NUL separated).
std::string Filter(const FileDialog& d) {
    // The result keeps its inner NULs, so find searches every pair; a C string search would stop
    // after the first name.
    const char* f = d.GetRecord().lpstrFilter;
    size_t n = 0;
    while (f[n] || f[n + 1]) ++n;
    return std::string(f, n + 2);
}

// Whether a dialog kind repaints its pane on every tick.
template <class Kind>
struct Animated : Kind {
    using Kind::Kind;
    // this-> is needed because the base depends on the template parameter, and a bare name would
    // not be looked up in it.
    bool Is() const { return this->animated; }
};

// Models made from the file's text: "cube", "meshes N", "nomesh", "badindex".
void AddCube(cModel& m, const cVec3& at, float size) {
    // The reference points into the list, so no other mesh may be added while it is in use: a
    // growing list may move its elements.
    cModelMesh& mesh = m.meshes[m.meshes.Add(cModelMesh())];
    // The three low bits of i pick the signs of x, y and z: i = 5, binary 101, gives (size, -size,
    // size) before at is added.
    for (int i = 0; i < 8; ++i) {
        ModelStaticVertex v{};
        v.position = at + cVec3(i & 1 ? size : -size, i & 2 ? size : -size, i & 4 ? size : -size);
        v.normal = v.position.Normalized();
        mesh.staticVertices.Add(v);
    }
    // Two triangles for each of the six sides, using the corner numbers made by the bits above.
    // The first two, over corners 0, 1, 2 and 3, form the side at low z.
    const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                              {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& f : faces)
        for (int k : f) mesh.indices.Add(k);
}

class TestModelCodec : public cIO::ModelCodec {
public:
    bool CanEncode() override { return false; }
    // Unknown text fails, but "nomesh" succeeds with an empty model, so a dialog has to turn that
    // one down by itself.
    bool Decode(NamedBuffer& source, cModel& m) override {
        const std::string t = Content(source);
        m.Clear();
        m.isStatic = 1;
        if (t == "cube") {
            AddCube(m, cVec3(0, 0, 0), 1);
        } else if (t.rfind("meshes ", 0) == 0) {
            // substr(7) skips "meshes ". The cubes are two units wide and stand three apart, which
            // leaves a gap of one between neighbours.
            for (int i = 0; i < std::stoi(t.substr(7)); ++i) AddCube(m, cVec3(float(i) * 3, 0, 0), 1);
        } else if (t == "badindex") {
            AddCube(m, cVec3(0, 0, 0), 1);
            // Only eight vertices exist, so 900 lies above the valid range and -4 below it.
            // Entries 5 and 7 fall in the second and third triangles; the others remain drawable.
            m.meshes[0].indices[5] = 900;
            m.meshes[0].indices[7] = -4;
        } else if (t != "nomesh") {
            return false;
        }
        m.UpdateBounds();
        return true;
    }
    bool Encode(const cModel&, NamedBuffer&) override { return false; }
};

// Saying that it can encode is enough to enter the save dialog's list. Encode is still the
// inherited one that returns false, so nothing can be written with it.
class WritingModelCodec : public TestModelCodec {
public:
    bool CanEncode() override { return true; }
};

// Animations: "frames N rate R" with two joints.
class TestAnimCodec : public cIO::AnimCodec {
public:
    bool CanEncode() override { return true; }
    bool Decode(NamedBuffer& source, cAnimData& a) override {
        int frames = 0, rate = 0;
        // Both numbers must be read; text such as "nonsense" fails here, before the animation is
        // touched.
        if (std::sscanf(Content(source).c_str(), "frames %d rate %d", &frames, &rate) != 2) return false;
        a.Clear();
        a.joints.Add(AnimJoint{"root", -1});
        a.joints.Add(AnimJoint{"tip", 0});
        a.frameRate = rate;
        for (int f = 0; f < frames; ++f) {
            cList<JointPose> poses;
            poses.Add(JointPose{cVec3(0, 0, 0), cQuat(0, 0, 0, 1), cVec3(1, 1, 1)});
            // The tip rises one unit a frame, so no two frames are alike, and the bounds below
            // grow with it: frame 0 reaches a height of 1, frame 29 a height of 30.
            poses.Add(JointPose{cVec3(0, float(f + 1), 0), cQuat(0, 0, 0, 1), cVec3(1, 1, 1)});
            a.frames.Add(poses);
            a.frameBounds.Add(cBounds(cVec3(-1, 0, -1), cVec3(1, float(f + 1), 1)));
        }
        return true;
    }
    bool Encode(const cAnimData&, NamedBuffer&) override { return false; }
};

// Cameras: "point" (every key at one spot) or "path".
class TestCameraCodec : public cIO::CameraCodec {
public:
    bool CanEncode() override { return false; }
    bool Decode(NamedBuffer& source, cCamera& c) override {
        const std::string t = Content(source);
        if (t != "point" && t != "path") return false;
        c.clips.Free();
        c.frameRate = 30;
        cCameraClip clip;
        // Four keys: "point" puts them all at (5, 5, 5), a path of no extent, while "path" runs
        // from x = 0 to x = 3.
        for (int i = 0; i < 4; ++i)
            clip.keys.Add(cCameraKey{t == "point" ? cVec3(5, 5, 5) : cVec3(float(i), 0, 0), cQuat(0, 0, 0, 1), 50});
        c.clips.Add(clip);
        return true;
    }
    bool Encode(const cCamera&, NamedBuffer&) override { return false; }
};

// Time stands still unless a test assigns to g_now, which makes the frame numbers exact.
double g_now = 100.0;
double Now() { return g_now; }

class FileKinds : public ::testing::Test {
protected:
    // The codec tables are not part of the fixture, so filling them once serves every test of the
    // suite.
    static void SetUpTestSuite() {
        cIO::AddModelCodec("tmdl", new TestModelCodec);
        cIO::AddModelCodec("wmdl", new WritingModelCodec);
        cIO::AddAnimCodec("tanm", new TestAnimCodec);
        cIO::AddCameraCodec("tcam", new TestCameraCodec);
    }
    void SetUp() override { dir = testing_support::MakeTempDir("filekinds"); }
    void TearDown() override {
        testing_support::RemoveTree(dir);
        // Undoes the time source set by the animation test, so later tests do not read the frozen
        // clock.
        SetTimeSource(nullptr);
        cWinMain_SetInactive(false);
    }
    // Returns the full path so that the call can stand inside LoadPreview's arguments; the
    // temporary string lives until that call has finished.
    std::string Put(const std::string& name, const std::string& text) {
        PutFile(dir, name, text);
        return dir + "/" + name;
    }
    std::string dir;
};

// Counts the pixels that differ from the background in at least one channel. The pane must have
// been filled with that same colour before drawing, or untouched pixels are counted too.
int Lit(const PreviewBitmap& b, PreviewColor background) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const PreviewColor c = b.GetPixel(x, y);
            n += c.r != background.r || c.g != background.g || c.b != background.b;
        }
    return n;
}

TEST_F(FileKinds, ExtensionListsComeFromTheCodecTables) {
    ModelFileDialog open(true, dir.c_str()), save(false, dir.c_str());
    EXPECT_NE(Filter(open).find("tmdl"), std::string::npos);
    EXPECT_NE(Filter(open).find("wmdl"), std::string::npos);
    EXPECT_EQ(Filter(save).find("tmdl"), std::string::npos);  // cannot encode
    EXPECT_NE(Filter(save).find("wmdl"), std::string::npos);
    EXPECT_STREQ(open.GetRecord().lpstrTitle, "Load Model File");
    EXPECT_STREQ(save.GetRecord().lpstrTitle, "Save Model File");
    ImageFileDialog image(false, dir.c_str());
    EXPECT_NE(Filter(image).find("Png"), std::string::npos);  // every image codec, for saving too
    SoundFileDialog sound("Ogg Wav Mp3", dir.c_str());
    EXPECT_STREQ(sound.GetRecord().lpstrTitle, "Load Sounde File");
    // This dialog takes no open flag and is an open dialog by itself.
    EXPECT_TRUE(sound.IsOpen());
    EXPECT_TRUE(Animated<CameraFileDialog>(true, dir.c_str()).Is());
    EXPECT_TRUE(Animated<AnimFileDialog>(true, dir.c_str()).Is());
    EXPECT_FALSE(Animated<XmlFileDialog>(true, dir.c_str()).Is());
}

TEST_F(FileKinds, DraggingTheModelTurnsItAboutTheVerticalAndCarriesOver) {
    ModelFileDialog d(true, dir.c_str());
    cStr info;
    ASSERT_TRUE(d.LoadPreview(Put("a.tmdl", "cube").c_str(), info));
    EXPECT_STREQ(info.text, "Meshes: 1\nVertices: 8\nTriangles: 12");
    PreviewBitmap pane;
    pane.Resize(220, 200);
    pane.Fill({240, 240, 240});
    d.DrawPreview(pane, 0, 0);
    // A loose lower bound out of 44000 pixels: the cube must be plainly there, but its exact size
    // is left open.
    EXPECT_GT(Lit(pane, {240, 240, 240}), 2000);
    // Read after a drawing without drag, so r0 is the starting view. A drag of 90 pixels must then
    // equal RotationY(90), multiplied on the right.
    const cMat3 r0 = d.View().Rotation();
    d.DrawPreview(pane, 90, 0);
    const cMat3 want = r0 * cMat3::RotationY(90);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(d.View().Rotation()[i], want[i], 1e-4f) << i;
    // Another model is seen from the same side: the drag carries over.
    cStr info2;
    ASSERT_TRUE(d.LoadPreview(Put("b.tmdl", "cube").c_str(), info2));
    // The offset is a total, not a step: drawing with 90 again must give the same view, not a
    // further quarter turn.
    d.DrawPreview(pane, 90, 0);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(d.View().Rotation()[i], want[i], 1e-4f) << i;
    // The palette cycles through seven presets.
    EXPECT_EQ(&ModelFileDialog::MeshMaterial(0), &materials::Brass);
    // Indexes wrap, so 7 gives preset 0 and 8 gives preset 1. Addresses are compared, so
    // MeshMaterial has to return the presets themselves and not copies.
    EXPECT_EQ(&ModelFileDialog::MeshMaterial(7), &materials::Brass);
    EXPECT_EQ(&ModelFileDialog::MeshMaterial(8), &materials::Chrome);
    cStr info8;
    // One mesh more than there are presets, so the drawing goes through the wrap too.
    ASSERT_TRUE(d.LoadPreview(Put("c.tmdl", "meshes 8").c_str(), info8));
    d.DrawPreview(pane, 0, 0);
}

TEST_F(FileKinds, DamagedModelsShowNothingAndDoNotCrash) {
    ModelFileDialog d(true, dir.c_str());
    cStr info;
    EXPECT_FALSE(d.LoadPreview(Put("x.tmdl", "garbage").c_str(), info));
    EXPECT_FALSE(d.LoadPreview(Put("y.tmdl", "nomesh").c_str(), info));
    // Unlike the two files above this one is accepted, so it is the drawing that must cope with
    // the indices 900 and -4.
    ASSERT_TRUE(d.LoadPreview(Put("z.tmdl", "badindex").c_str(), info));
    PreviewBitmap pane;
    pane.Resize(50, 40);
    d.DrawPreview(pane, 3, 0);
    PreviewBitmap empty;
    d.DrawPreview(empty, 0, 0);  // a pane of no size
}

TEST_F(FileKinds, AnimationFramesFollowTheClock) {
    // Set before LoadPreview, so the load and t0 fall on the same tick and frame 0 is due at t0.
    SetTimeSource(Now);
    g_now = 100.0;
    AnimFileDialog d(true, dir.c_str());
    cStr info;
    ASSERT_TRUE(d.LoadPreview(Put("w.tanm", "frames 30 rate 30").c_str(), info));
    EXPECT_STREQ(info.text, "Frames: 30\nJoints: 2\nFrame rate: 30");
    const uint32_t t0 = PreviewTickCount();
    EXPECT_EQ(d.FrameAt(t0), 0);
    // Ticks are milliseconds: 500 of them at 30 frames a second give frame 15, and 1000 give frame
    // 30, which wraps to 0 in a clip of 30.
    EXPECT_EQ(d.FrameAt(t0 + 500), 15);
    EXPECT_EQ(d.FrameAt(t0 + 1000), 0);
    g_now = 100.5;
    PreviewBitmap pane;
    pane.Resize(100, 100);
    pane.Fill({240, 240, 240});
    d.DrawPreview(pane, 0, 0);
    int green = 0, blue = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const PreviewColor c = pane.GetPixel(x, y);
            // Only exact colours count, so a blended pixel would be neither green nor blue.
            green += c.r == 0 && c.g == 255 && c.b == 0;
            blue += c.r == 0 && c.g == 0 && c.b == 255;
        }
    EXPECT_GT(green, 50);
    // 2 * 9 = 18 holds only if the discs do not overlap and nothing is drawn over them.
    EXPECT_EQ(blue, 18);  // two joints, a 3 x 3 disc each
    AnimFileDialog none(true, dir.c_str());
    EXPECT_FALSE(none.LoadPreview(Put("bad.tanm", "nonsense").c_str(), info));
    // With no animation loaded there is no frame, which is reported as -1; drawing in that state
    // must be accepted as well.
    EXPECT_EQ(none.FrameAt(0), -1);
    none.DrawPreview(pane, 0, 0);
}

TEST_F(FileKinds, CameraKeysAtOnePointStillPreview) {
    CameraFileDialog d(true, dir.c_str());
    cStr info;
    ASSERT_TRUE(d.LoadPreview(Put("p.tcam", "point").c_str(), info));
    // Four keys at 30 a second last 4 / 30 = 0.133 seconds, shown with two decimals.
    EXPECT_STREQ(info.text, "Cameras: 1\nDuration: 0.13 (Sec)\nFrame rate: 30");
    PreviewBitmap pane;
    pane.Resize(100, 100);
    pane.Fill({240, 240, 240});
    d.DrawPreview(pane, 0, 0);
    // Everything sits at the origin, the pane's centre: the current camera's disc.
    EXPECT_EQ(pane.GetPixel(50, 50).r, 0);
    // Nine pixels are one 3 x 3 disc, the most that a path without extent may draw. The second
    // file has a real path and must draw more.
    EXPECT_LE(Lit(pane, {240, 240, 240}), 9);
    ASSERT_TRUE(d.LoadPreview(Put("q.tcam", "path").c_str(), info));
    d.DrawPreview(pane, 0, 0);
    EXPECT_GT(Lit(pane, {240, 240, 240}), 9);
}

TEST_F(FileKinds, AWideImageIsFittedAndCentred) {
    cImage img;
    img.Create(cImage::Rgb8, 256, 64, 1, 1);
    // Three bytes to a pixel and rows without padding, so pixel i starts at 3 * i.
    for (int i = 0; i < 256 * 64; ++i) img.data[3 * i] = 200, img.data[3 * i + 1] = 10, img.data[3 * i + 2] = 20;
    ASSERT_TRUE(cIO::SaveImage((dir + "/wide.png").c_str(), img));
    ImageFileDialog d(true, dir.c_str());
    cStr info;
    ASSERT_TRUE(d.LoadPreview((dir + "/wide.png").c_str(), info));
    EXPECT_STREQ(info.text, "Size: 256 x 64\nFormat: Rgb8\nType: 2D\nMipmaps: no");
    PreviewBitmap pane;
    pane.Resize(100, 100);
    pane.Fill({240, 240, 240});
    d.DrawPreview(pane, 0, 0);
    for (int y = 0; y < 100; ++y) {
        // Fitted to a width of 100, the image is 64 * 100 / 256 = 25 high. Centred, it spans 37.5
        // to 62.5 and so touches rows 37 to 62. Columns 0, 50 and 99 show that it fills the whole
        // width.
        const bool inside = y >= 37 && y <= 62;
        // Bilinear weights truncate: 200 may come out as 199.
        for (int x : {0, 50, 99}) EXPECT_NEAR(pane.GetPixel(x, y).r, inside ? 200 : 240, 1) << x << "," << y;
    }
    // The file opens with the PNG signature, so the refusal has to come from decoding what follows
    // it.
    EXPECT_FALSE(d.LoadPreview(Put("broken.png", "\x89PNG\r\n\x1a\nnot really").c_str(), info));
}

// The program's own dialog over a scene: the scene file itself has no
// preview, the picture saved beside it ("a.qx.jpg") is shown in its place;
// without one the pane shows the cross.
TEST_F(FileKinds, AFileOfNoPreviewedKindShowsThePictureBesideIt) {
    Put("boat.qx", "QX");
    Put("bare.qx", "QX");
    cImage img;
    img.Create(cImage::Rgb8, 64, 64, 1, 1);
    for (int i = 0; i < 64 * 64; ++i) img.data[3 * i] = 200, img.data[3 * i + 1] = 10, img.data[3 * i + 2] = 20;
    ASSERT_TRUE(cIO::SaveImage((dir + "/boat.qx.jpg").c_str(), img));
    AnyFileDialog d(true, "qx", dir.c_str());
    const PreviewColor face{240, 240, 240};
    PreviewBitmap pane;
    pane.Resize(100, 100);
    cStr info;
    ASSERT_TRUE(d.LoadPreview((dir + "/boat.qx").c_str(), info));
    EXPECT_STREQ(info.text, "Size: 64 x 64\nFormat: Rgb8\nType: 2D\nMipmaps: no");
    pane.Fill(face);
    d.DrawPreview(pane, 0, 0);
    EXPECT_NEAR(pane.GetPixel(50, 50).r, 200, 8);  // a JPEG is near, not exact
    EXPECT_LT(pane.GetPixel(50, 50).g, 40);

    cStr none;
    // The same dialog still holds the boat's picture. Loading a file without one must succeed, add
    // no info text and drop that picture.
    ASSERT_TRUE(d.LoadPreview((dir + "/bare.qx").c_str(), none));  // still a file to choose
    EXPECT_EQ(none.length, 0);
    pane.Fill(face);
    d.DrawPreview(pane, 0, 0);
    const PreviewColor c = pane.GetPixel(50, 50);
    // Excludes the old picture instead of naming the colours of the cross: its pixel, about (200,
    // 10, 20), would meet both conditions.
    EXPECT_FALSE(c.r > 150 && c.g < 60) << "the picture of the file before";
}

TEST_F(FileKinds, TextLinesScrollWithTheDrag) {
    std::string text;
    // Even lines end in two newlines and odd ones in a carriage return and newline. The count of
    // 200 below shows that the blank lines in between are left out.
    for (int i = 0; i < 200; ++i) text += "L" + std::to_string(i) + (i % 2 ? "\r\n" : "\n\n");
    XmlFileDialog d(true, dir.c_str());
    cStr info;
    ASSERT_TRUE(d.LoadPreview(Put("t.Xml", text).c_str(), info));
    EXPECT_STREQ(info.text, "Lines: 200");
    PreviewBitmap pane, want;
    pane.Resize(80, 64);
    want.Resize(80, 64);
    pane.Fill({255, 255, 255});
    want.Fill({255, 255, 255});
    d.DrawPreview(pane, 0, -16 * 10);  // dragged up by ten lines
    for (int i = 0; i < 4; ++i) want.DrawText(("L" + std::to_string(10 + i)).c_str(), 0, 16 * i);
    // Both panes have the same size and fill, so their bytes can differ only through the text
    // drawn.
    EXPECT_EQ(std::memcmp(pane.pixels, want.pixels, size_t(pane.rowBytes) * 64), 0);
    // A text too large is not previewed.
    EXPECT_FALSE(d.LoadPreview(Put("huge.Xml", std::string(kMaxPreviewTextBytes + 1, 'x')).c_str(), info));
}

TEST_F(FileKinds, BspTrianglesComeFromTheMeshLibrary) {
    // A copy of the whole table, because the test replaces three of its entries.
    hooks::Table saved = hooks::Get();
    hooks::Get().decodeBsp = [](void* bsp, void*) {
        // The root only needs a non-null address that outlives the call; the hooks in this test
        // never read through it.
        static int tree = 0;
        static_cast<cBsp*>(bsp)->root = &tree;
        return true;
    };
    hooks::Get().clearBsp = [](void* bsp) { static_cast<cBsp*>(bsp)->root = nullptr; };
    hooks::Get().bspTriangles = [](const void*, void (*add)(void*, const float*), void* ctx) {
        // Nine floats are the three corners of one triangle. Together the two make a 2 x 2 square
        // in the plane z = 0.
        const float t[2][9] = {{-1, -1, 0, 1, -1, 0, 1, 1, 0}, {-1, -1, 0, 1, 1, 0, -1, 1, 0}};
        add(ctx, t[0]);
        add(ctx, t[1]);
    };
    BspFileDialog d(true, dir.c_str());
    cStr info;
    // The explicit length of 7 keeps the NUL and what follows it; a bare literal would end after
    // "cb".
    ASSERT_TRUE(d.LoadPreview(Put("l.cBsp", std::string("cb\0tree", 7)).c_str(), info));
    EXPECT_STREQ(info.text, "Tris: 2");
    PreviewBitmap pane;
    pane.Resize(100, 100);
    pane.Fill({240, 240, 240});
    d.DrawPreview(pane, 0, 0);
    EXPECT_GT(Lit(pane, {240, 240, 240}), 500);
    // The decodeBsp hook above accepts whatever it is given, so this refusal has to come from the
    // dialog's own look at the file.
    EXPECT_FALSE(d.LoadPreview(Put("m.cBsp", "xx").c_str(), info));
    hooks::Get() = saved;
}

TEST_F(FileKinds, SoundsHaveNoDeviceHere) {
    SoundFileDialog d("Ogg Wav Mp3", dir.c_str());
    cStr info;
    EXPECT_FALSE(d.LoadPreview(Put("s.Ogg", "OggS").c_str(), info));
}

TEST_F(FileKinds, TheModelBrowserShowsTheModelDialogThroughItsSlot) {
    hooks::Table saved = hooks::Get();
    InstallThemeHooks();
    Put("Head.tmdl", "cube");
    // Points the remembered folder at the test's own and clears the remembered file, so the
    // browser opens where Head.tmdl lies.
    cIO::SetLastMediaFolder((dir + "/").c_str());
    cIO::SetLastModelFile("");
    testing_support::ScriptedDialogs dialogs;
    std::string title, preview;
    dialogs.fileSession = [&](win32::FileDialogSession& s) {
        title = s.Title();
        s.SelectItem("Head.tmdl");
        s.Tick();
        preview = s.Text(kPreviewInfo);
        s.PressOk();
    };
    cStr out;
    ASSERT_TRUE(cIO::BrowseModelFile(out));
    EXPECT_EQ(title, "Load Model File");
    EXPECT_EQ(preview, "Meshes: 1\nVertices: 8\nTriangles: 12");
    EXPECT_TRUE(out.EndsWith("Head.tmdl")) << out.text;
    // The minimum client size is kept while the main window is sized.
    int rect[4] = {100, 100, 150, 130};
    // The rectangle is left, top, right, bottom. Sizing by the bottom right corner leaves left and
    // top at 100, so the minimum moves the others to 100 + 320 = 420 and 100 + 240 = 340.
    ASSERT_TRUE(hooks::LimitSizing(nullptr, win32::WMSZ_BOTTOMRIGHT, rect, 320, 240));
    EXPECT_EQ(rect[2], 420);
    EXPECT_EQ(rect[3], 340);
    hooks::Get() = saved;
}

cList<cStr> Extensions(std::initializer_list<const char*> items) {
    cList<cStr> l;
    for (const char* i : items) l.Add(cStr(i));
    return l;
}

// Where no dialog program can be asked, the program's open and save dialogs
// are the engine's own with its preview pane: an open dialog takes any file
// of its list (a model previewed, a scene by its name); a save dialog gives
// back the name typed and Return pressed; a dialog shown to nobody says so.
TEST_F(FileKinds, WithoutADialogProgramOpenAndSaveUseTheOwnDialog) {
    hooks::Table saved = hooks::Get();
    InstallThemeHooks();
    Put("Head.tmdl", "cube");
    Put("scene.qx", "QX");
    // Has the name of the scene's picture but is none: scene.qx must stay loadable in spite of it.
    Put("scene.qx.jpg", "not a picture");
    testing_support::ScriptedDialogs dialogs;
    dialogs.file = [](const win32::FileDialogRequest&) {
        win32::FileDialogAnswer a;
        // This answer makes the program fall back on its own dialog, which then runs the
        // fileSession set below.
        a.shown = false;  // no zenity, no kdialog
        return a;
    };
    std::string title, folder, preview;
    bool loadable = false, thumbnailLoadable = false;
    dialogs.fileSession = [&](win32::FileDialogSession& s) {
        title = s.Title();
        folder = s.Folder();
        s.SelectItem("scene.qx");
        s.Tick();
        loadable = s.Enabled(win32::IDOK);
        s.SelectItem("scene.qx.jpg");  // an extension of two parts
        s.Tick();
        thumbnailLoadable = s.Enabled(win32::IDOK);
        s.SelectItem("Head.tmdl");
        s.Tick();
        preview = s.Text(kPreviewInfo);
        s.PressOk();
    };
    cStr out;
    ASSERT_TRUE(comms::ShowOpenFileDialog("", Extensions({"qx", "qx.jpg", "tmdl"}), out, "OwnOpen",
                                          (dir + "/").c_str()));
    EXPECT_EQ(title, "Open");
    // The folder was passed with a slash at its end and comes back without it.
    EXPECT_EQ(folder, dir);
    EXPECT_TRUE(loadable);
    EXPECT_TRUE(thumbnailLoadable);
    EXPECT_EQ(preview, "Meshes: 1\nVertices: 8\nTriangles: 12");
    EXPECT_TRUE(out.EndsWith("Head.tmdl")) << out.text;

    dialogs.fileSession = [&](win32::FileDialogSession& s) {
        title = s.Title();
        s.TypeName("exported");
        s.Tick();
        s.PressOk();
    };
    ASSERT_TRUE(comms::ShowSaveFileDialog("", Extensions({"obj", "lwo"}), out, "OwnSave", "obj",
                                          (dir + "/").c_str()));
    EXPECT_EQ(title, "Save As");
    // "exported" was typed without an extension, so ".obj" was added. DiskPath gives the returned
    // path its form on disk, which is what dir can be compared with.
    EXPECT_EQ(std::string(win32::DiskPath(out.text)), dir + "/exported.obj");

    // No window and no dialog program: the chooser reports that nobody saw it.
    dialogs.fileSession = nullptr;
    // The file answer set above still says that nothing was shown, so with the session gone
    // neither kind of dialog is left.
    char path[64] = "";
    int index = 1;
    EXPECT_EQ(hooks::FileChooser(false, "", "obj", dir.c_str(), "", &index, path, int(sizeof path)), -1);
    hooks::Get() = saved;
}

}  // namespace
}  // namespace comms::cWin32
