// Flat paint receivers over a 32 x 32 picture whose screen is its own pixel
// grid: dab stamping with its mirrored passes, wrapping and erasing, the
// selection shape fill, the texture upload and the picture undo steps.

#include "paint/pens/paint_receiver.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/material_overlay.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/stroke_shapes.h"
#include "scene/file/undo_store.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"

namespace {

using paint::PaintAcceptor2D;

// With pixels 0 to 31, a mirrored pass maps x to 31 - x, which is where the 23 opposite 8 in the
// cases below comes from.
constexpr int kSide = 32;

// Screen point = picture point; owns its picture.
class GridReceiver : public paint::PaintAcceptor2D_RGBA {
public:
    // Starts at -1 for no texture, so the first upload has to create one.
    int texture = -1;
    GridReceiver() {
        Width = Height = kSide;
        OwnsPixels = true;
        Pixels = new uint32_t[kSide * kSide];
        std::fill(Pixels, Pixels + kSide * kSide, 0u);
        ResetDirtyRects();
    }
    bool ScreenToPicture(const float s[2], float p[2], float d[3]) override {
        p[0] = s[0], p[1] = s[1];
        d[0] = d[1] = 0, d[2] = 1;
        // The point is written even when it lies outside the picture; only the return value tells
        // the caller that it missed.
        return s[0] >= 0 && s[1] >= 0 && s[0] < float(Width) && s[1] < float(Height);
    }
    bool PictureToScreen(const float p[2], float s[2]) override {
        s[0] = p[0], s[1] = p[1];
        return Width > 0 && Height > 0;
    }
    // Keeps a copy of the picture from before the stroke, the state the undo step is worked out
    // against. An earlier copy is freed first, and deleting a null pointer is allowed. The dirty
    // rectangles restart with the stroke.
    void BeginStroke() override {
        delete[] Backup;
        Backup = new uint32_t[kSide * kSide];
        std::memcpy(Backup, Pixels, kSide * kSide * 4);
        ResetDirtyRects();
    }
    // UploadPicture takes the old handle and returns the one to keep: the same after an update, a
    // new one when the texture had to be made again.
    void UploadTexture() override { texture = UploadPicture(texture); }
    uint32_t At(int x, int y) const { return Pixels[y * kSide + x]; }
};

// A list of flat dabs of the given radius at screen points.
void Dabs(paint::BrushDabList& list, std::initializer_list<std::pair<float, float>> centres, float radius,
          const float colour[4]) {
    for (auto [x, y] : centres) {
        paint::BrushDab d;
        d.Center = comms::cVec3(x, y, 0);
        d.Radius = radius;
        std::memcpy(d.Color, colour, sizeof d.Color);
        list.AddDab(d);
    }
}

// Component 0 goes to byte 0 of a pixel, so this colour reads 0xFF0000FF in the flat receiver.
const float kRed[4] = {1, 0, 0, 1};

// Gives each test a blank receiver and an empty undo store in a folder of its own. The pen options
// are copied by the member initialiser before SetUp changes the opacity.
class Receivers : public ::testing::Test {
protected:
    GridReceiver r;
    std::string folder;
    ui::opt::GeneralPenOptions savedPen = ui::opt::GeneralPen;

    void SetUp() override {
        folder = std::filesystem::temp_directory_path().string() + "/quil_receiver_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        // Full opacity, so a dab leaves its exact colour and the tests can compare whole pixels.
        ui::opt::GeneralPen.ColorOpacity = 1;
    }
    void TearDown() override {
        // The receiver is a member of this fixture, so the global pointer to it must not outlive
        // the test.
        paint::ActivePaintReceiver = nullptr;
        // Waits for queued writes before the undo store is dropped and the folder removed; a late
        // write would otherwise land in a folder that is gone.
        WaitForAsyncWrites();
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        ui::opt::GeneralPen = savedPen;
        testing_support::RemoveTree(folder);
    }
    int Painted() const {
        int n = 0;
        for (int i = 0; i < kSide * kSide; ++i) n += r.Pixels[i] != 0;
        return n;
    }
};

TEST_F(Receivers, MirroredPassesAndWrapping) {
    struct Case {
        const char* what;
        bool mirrorFirst, mirrorSecond, tiles;
        float x, y;
        std::vector<std::pair<int, int>> painted, clean;
    };
    // The mirrored cases expect 31 - 8 = 23. In the tiled case a dab at x = 1 with radius 3.5
    // reaches down to -2.5, so columns -1 and -2 come back as 31 and 30, while 26 is out of reach.
    const Case cases[] = {
        {"plain", false, false, true, 8, 8, {{8, 8}}, {{23, 8}, {8, 23}}},
        {"second axis alone: two passes", false, true, true, 8, 8, {{8, 8}, {8, 23}}, {{23, 8}, {23, 23}}},
        {"both axes: four passes", true, true, true, 8, 8, {{8, 8}, {23, 8}, {8, 23}, {23, 23}}, {}},
        {"tiled: wraps to the far edge", false, false, true, 1, 16, {{1, 16}, {31, 16}, {30, 16}}, {{26, 16}}},
        {"not tiled: skipped beyond the edge", false, false, false, 1, 16, {{1, 16}, {0, 16}}, {{31, 16}, {30, 16}}},
    };
    for (const Case& c : cases) {
        // All cases share one receiver, so the paint of the case before has to be cleared.
        std::fill(r.Pixels, r.Pixels + kSide * kSide, 0u);
        r.MirrorFirst = c.mirrorFirst, r.MirrorSecond = c.mirrorSecond, r.Tiles = c.tiles;
        // Each mirrored axis doubles the passes: 1, 2 or 4.
        EXPECT_EQ(r.PassCount(), (c.mirrorFirst ? 2 : 1) * (c.mirrorSecond ? 2 : 1));
        paint::BrushDabList list;
        Dabs(list, {{c.x, c.y}}, 3.5f, kRed);
        r.StampDabList(list, false, false);
        for (auto [x, y] : c.painted) EXPECT_EQ(r.At(x, y), 0xFF0000FFu) << c.what << " " << x << "," << y;
        for (auto [x, y] : c.clean) EXPECT_EQ(r.At(x, y), 0u) << c.what << " " << x << "," << y;
    }
    // No dabs: nothing changes.
    std::fill(r.Pixels, r.Pixels + kSide * kSide, 0u);
    paint::BrushDabList none;
    r.StampDabList(none, false, false);
    EXPECT_EQ(Painted(), 0);
}

TEST_F(Receivers, ErasingLowersAlphaOrPaintsBlackInAGreyMask) {
    std::fill(r.Pixels, r.Pixels + kSide * kSide, 0xFF336699u);
    paint::BrushDabList list;
        Dabs(list, {{16, 16}}, 3, kRed);
    // The second argument erases and the third smooths. The red of the dab plays no part in
    // erasing.
    r.StampDabList(list, true, false);
    EXPECT_EQ(r.At(16, 16), 0x00336699u);  // the colour stays, alpha goes
    // Nine pixels from the centre, well beyond the radius of 3.
    EXPECT_EQ(r.At(25, 16), 0xFF336699u);

    r.GreyMask = true;
    std::fill(r.Pixels, r.Pixels + kSide * kSide, 0xFFFFFFFFu);
    paint::BrushDabList grey;
        Dabs(grey, {{16, 16}}, 3, kRed);
    r.StampDabList(grey, true, false);
    // A grey mask has no use for transparency, so erasing writes opaque black where the colour
    // picture lost its alpha.
    EXPECT_EQ(r.At(16, 16), 0xFF000000u);
    // Painting grey: the mean of the pen colour.
    std::fill(r.Pixels, r.Pixels + kSide * kSide, 0u);
    // The mean is (0.9 + 0.3 + 0) / 3 = 0.4, and 0.4 * 255 = 102 = 0x66 in all three colour bytes.
    const float mixed[4] = {0.9f, 0.3f, 0.0f, 1};
    paint::BrushDabList paintGrey;
        Dabs(paintGrey, {{16, 16}}, 3, mixed);
    r.StampDabList(paintGrey, false, false);
    EXPECT_EQ(r.At(16, 16), 0xFF666666u);
}

TEST_F(Receivers, SmoothingLeavesAPixelWithTransparentNeighboursAlone) {
    std::fill(r.Pixels, r.Pixels + kSide * kSide, 0u);
    // Three pixels on an otherwise transparent row: a lone half-opaque one at column 16, and a red
    // and a green one side by side at 20 and 21. The dab at 18 with radius 6 covers all of them.
    r.Pixels[16 * kSide + 16] = 0x80FF0000u;
    r.Pixels[16 * kSide + 20] = 0xFF0000FFu;
    r.Pixels[16 * kSide + 21] = 0xFF00FF00u;
    paint::BrushDabList list;
        Dabs(list, {{18, 16}}, 6, kRed);
    r.StampDabList(list, false, true);
    // The lone pixel keeps its colour (every neighbour has alpha 0); its
    // alpha is averaged over the weights.
    EXPECT_EQ(r.At(16, 16) & 0x00FFFFFFu, 0x00FF0000u);
    const uint32_t between = r.At(20, 16);
    EXPECT_NE(between, 0xFF0000FFu);
    // The neighbour at 21 is opaque, so its green does count in the average, unlike the
    // transparent neighbours of the lone pixel.
    EXPECT_GT((between >> 8) & 0xFF, 0u);  // green came in from the right
}

TEST_F(Receivers, ShapeFillIsOneUndoStepThatUndoesAndRedoes) {
    paint::ActivePaintReceiver = &r;
    ui::opt::GeneralPen.Color[0] = 0, ui::opt::GeneralPen.Color[1] = 0, ui::opt::GeneralPen.Color[2] = 1;
    std::vector<uint32_t> before(r.Pixels, r.Pixels + kSide * kSide);
    // Left, top, width, height: columns 4 to 10 and rows 4 to 6 are filled, so (10, 6) is the last
    // pixel inside and (11, 4) the first beyond the right edge.
    const float area[4] = {4, 4, 7, 3};
    ASSERT_TRUE(paint::ReferencePainterTakesArea(area));
    EXPECT_EQ(r.At(4, 4), 0xFFFF0000u);
    EXPECT_EQ(r.At(10, 6), 0xFFFF0000u);
    EXPECT_EQ(r.At(11, 4), 0u);
    EXPECT_EQ(r.At(4, 8), 0u);
    EXPECT_TRUE(r.Modified);
    // The fill opens and closes its own stroke; once the undo step is pushed the backup is
    // released.
    EXPECT_EQ(r.Backup, nullptr);
    std::vector<uint32_t> after(r.Pixels, r.Pixels + kSide * kSide);
    ASSERT_EQ(scene::UndoStore().cursor, 1);

    scene::UndoStep();
    EXPECT_EQ(std::vector<uint32_t>(r.Pixels, r.Pixels + kSide * kSide), before);
    scene::RedoStep();
    EXPECT_EQ(std::vector<uint32_t>(r.Pixels, r.Pixels + kSide * kSide), after);
    // Undoing a second time shows that the redo left a step behind that can be undone again, with
    // the right old bytes in it.
    scene::UndoStep();
    EXPECT_EQ(std::vector<uint32_t>(r.Pixels, r.Pixels + kSide * kSide), before);

    paint::ActivePaintReceiver = nullptr;
    // Without a current receiver the area is refused, and the caller learns it from the return
    // value.
    EXPECT_FALSE(paint::ReferencePainterTakesArea(area));
}

TEST_F(Receivers, PictureDiffBytes) {
    uint32_t previous[4] = {0x01020304u, 0, 0, 0x0A0B0C0Du};
    uint32_t current[4] = {0x01020304u, 0, 0, 0x0A0B0C0Du};
    // Only single bytes are changed, because the difference is recorded per byte and not per
    // pixel.
    reinterpret_cast<uint8_t*>(current)[1] = 0x77;   // byte 1
    reinterpret_cast<uint8_t*>(current)[13] = 0x55;  // byte 13
    MemoryBinStream out;
    EXPECT_TRUE(paint::WritePictureDiff(out, current, previous, 2, 2));
    // Width, height and number of mask words, then the mask, then the old bytes. Sixteen picture
    // bytes need one word, where bits 1 and 13 make 0x2002, stored low byte first as 02 20 00 00.
    // The old values follow in order: byte 1 of the first pixel was 0x03, and byte 13, in the last
    // pixel, was 0x0C.
    const uint8_t expected[] = {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0x02, 0x20, 0, 0, 0x03, 0x0C};
    ASSERT_EQ(out.Size(), int(sizeof expected));
    EXPECT_EQ(std::memcmp(out.Data(), expected, sizeof expected), 0);
    MemoryBinStream same;
    EXPECT_FALSE(paint::WritePictureDiff(same, previous, previous, 2, 2));
    // Equal pictures still leave the three header words, 12 bytes, in the stream. The return
    // value, not the size, tells whether there is a step to keep.
    EXPECT_EQ(same.Size(), 12);
}

TEST_F(Receivers, ForeignResizedAndDamagedStepsChangeNothingOutside) {
    GridReceiver other;  // never current
    paint::ActivePaintReceiver = &r;
    std::fill(r.Pixels, r.Pixels + kSide * kSide, 0x11111111u);
    const std::vector<uint32_t> before(r.Pixels, r.Pixels + kSide * kSide);
    // Builds a step by hand: receiver identity, width, height, number of mask words, the mask,
    // then the old bytes. Reading has to start at 0 again, after the writes.
    auto step = [](uint32_t id, uint32_t w, uint32_t h, std::vector<uint32_t> mask, std::vector<uint8_t> bytes) {
        auto s = std::make_unique<MemoryBinStream>();
        for (uint32_t v : {id, w, h, uint32_t(mask.size())}) s->WriteDWORD(int(v));
        for (uint32_t v : mask) s->WriteDWORD(int(v));
        if (!bytes.empty()) s->Write(bytes.data(), int(bytes.size()));
        s->SetReadPos(0);
        return s;
    };
    // Three steps that must be refused: one for a receiver that is not current, one for a picture
    // of another size, and one with an identity no receiver here has. Each would write 9 into byte
    // 0 if it were applied.
    paint::ApplyPictureUndo(*step(other.Identity(), kSide, kSide, {1}, {9}));
    paint::ApplyPictureUndo(*step(r.Identity(), 16, 16, {1}, {9}));
    paint::ApplyPictureUndo(*step(0xDEAD, kSide, kSide, {1}, {9}));
    EXPECT_EQ(std::vector<uint32_t>(r.Pixels, r.Pixels + kSide * kSide), before);
    EXPECT_EQ(scene::UndoStore().cursor, 0);

    // A mask reaching past the picture and claiming more words than the
    // step holds, and old bytes that end early.
    std::vector<uint32_t> mask(kSide * kSide * 4 / 32 + 8, 0);
    mask[0] = 0x3;
    mask.back() = 0xFFFFFFFFu;
    auto damaged = step(r.Identity(), kSide, kSide, mask, {0x22, 0x33});
    paint::ApplyPictureUndo(*damaged);
    // Bits 0 and 1 take the two old bytes, 0x22 and 0x33, into the lowest bytes of the first
    // pixel. The bits in the last word lie outside the picture and change nothing.
    EXPECT_EQ(r.At(0, 0), 0x11113322u);
    EXPECT_EQ(std::vector<uint32_t>(r.Pixels + 1, r.Pixels + kSide * kSide),
              std::vector<uint32_t>(before.begin() + 1, before.end()));
    auto claims = step(r.Identity(), kSide, kSide, {}, {});
    // Position 12 is the fourth word, after identity, width and height, so the next write replaces
    // the number of mask words.
    claims->SetWritePos(12);
    claims->WriteDWORD(0x7FFFFFFF);  // n far beyond the step
    claims->SetReadPos(0);
    paint::ApplyPictureUndo(*claims);
    EXPECT_EQ(r.At(0, 0), 0x11113322u);
}

// Records the texture traffic of the uploads.
class UploadRecorder : public render_testing::RecordingRenderer {
public:
    int updates = 0, creates = 0, deletes = 0;
    std::vector<comms::cBounds2> rects;
    std::vector<uint32_t> firstPixels;
    // Copies the pixels during the call, so the tests can look at them after the image is gone.
    // AddTexture hands out the handle and records the size that a later upload compares with the
    // picture's.
    int CreateTextureFromImage(const comms::cImage* image) override {
        ++creates;
        firstPixels.assign(reinterpret_cast<const uint32_t*>(image->data),
                           reinterpret_cast<const uint32_t*>(image->data) + image->width * image->height);
        return AddTexture(image->width, image->height);
    }
    void UpdateTexture(int, const comms::cList<comms::cImage*>& images,
                       const comms::cList<comms::cBounds2>& r) override {
        ++updates;
        // Rectangles of all updates pile up here, while firstPixels holds only the first image of
        // the latest call.
        for (int i = 0; i < r.count; ++i) rects.push_back(r[i]);
        firstPixels.assign(reinterpret_cast<const uint32_t*>(images[0]->data),
                           reinterpret_cast<const uint32_t*>(images[0]->data) + images[0]->width * images[0]->height);
    }
    void DeleteTexture(int) override { ++deletes; }
};

TEST_F(Receivers, UploadsDirtyRectanglesOrRecreatesTheTexture) {
    UploadRecorder renderer;
    r.Pixels[31 * kSide + 0] = 0x000000FFu;  // red, bottom-left of the picture
    r.UploadTexture();  // no texture yet: a full one, upside down, red and blue exchanged
    EXPECT_EQ(renderer.creates, 1);
    ASSERT_EQ(renderer.firstPixels.size(), size_t(kSide * kSide));
    // Picture row 31 becomes texture row 0, and exchanging red and blue turns 0x000000FF into
    // 0x00FF0000.
    EXPECT_EQ(renderer.firstPixels[0], 0x00FF0000u);
    const int first = r.texture;

    // Dirty areas are kept per quadrant of 16 x 16. The first two points share one and merge into
    // columns 2 to 4, rows 3 to 5; the third falls into another, so two rectangles are sent
    // instead of one large one.
    r.RecordDirty(2, 3);
    r.RecordDirty(4, 5);
    r.RecordDirty(20, 30);
    r.Pixels[3 * kSide + 2] = 0x00000011u;
    r.UploadTexture();
    EXPECT_EQ(renderer.updates, 1);
    EXPECT_EQ(r.texture, first);
    ASSERT_EQ(renderer.rects.size(), 2u);  // two quadrants changed
    EXPECT_EQ(renderer.rects[0].x0, 2.0f);
    // The rows are turned over: picture rows 3 to 5 become texture rows 26 to 28, so y0 is 32 - 5
    // - 1 = 26 and the exclusive end y1 is 32 - 3 = 29.
    EXPECT_EQ(renderer.rects[0].y0, float(kSide - 5 - 1));
    EXPECT_EQ(renderer.rects[0].x1, 5.0f);
    EXPECT_EQ(renderer.rects[0].y1, float(kSide - 3));
    // Row 0 of the sub-image is picture row MaxY (5); its last row row 3.
    EXPECT_EQ(renderer.firstPixels[2 * 3 + 0], 0x00110000u);
    // An upload empties the rectangles, so the next one sends only what changed since.
    EXPECT_TRUE(r.DirtyRects[0].Empty());

    // A texture of another size is made again in full.
    renderer.textures[size_t(first)].width = 64;
    r.RecordDirty(1, 1);
    r.UploadTexture();
    EXPECT_EQ(renderer.creates, 2);
    EXPECT_EQ(renderer.deletes, 1);
    EXPECT_NE(r.texture, first);
}

TEST_F(Receivers, TheFrameStepStrokesAndDropsAReceiverThatLeaves) {
    struct Leaving : GridReceiver {
        bool stay = true;
        int begun = 0, ended = 0;
        // Counts, then calls the base version, which makes the backup the undo step needs.
        void BeginStroke() override {
            ++begun;
            GridReceiver::BeginStroke();
        }
        void EndStroke() override { ++ended; }
        bool StaysCurrent() override { return stay; }
    } leaving;
    UploadRecorder renderer;
    paint::ActivePaintReceiver = &leaving;
    // The arguments are the button now, the button a frame ago, and the pen type. Only the change
    // from up to down begins a stroke, so the held frame that follows must not begin another.
    paint::ReceiverFrame(true, false, 1);  // a shape type: no dabs
    paint::ReceiverFrame(true, true, 1);
    EXPECT_EQ(leaving.begun, 1);
    // The release ends the stroke, pushes the undo step and marks the picture as changed, even
    // though no dab was stamped.
    paint::ReceiverFrame(false, true, 1);
    EXPECT_EQ(leaving.ended, 1);
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    EXPECT_TRUE(leaving.Modified);
    leaving.stay = false;
    // The receiver is asked on every frame, also with the button up. Once it declines to stay, the
    // global pointer is cleared; the object itself is a local of the test and is not deleted.
    paint::ReceiverFrame(false, false, 0);
    EXPECT_EQ(paint::ActivePaintReceiver, nullptr);
}

}  // namespace

namespace {

// The pen colour is held blue first, as the paint layers and the library
// pictures hold theirs: a red pen paints red into a material picture, and
// its texture gets red in its first byte like the picture's own texture.
TEST_F(Receivers, ARedPenPaintsRedIntoAMaterialPicture) {
    UploadRecorder renderer;
    comms::cViewer viewer;
    comms::cRender::SetCurrentCamera(&viewer);
    const comms::cMat4 savedPlacement = paint::MaterialPattern.ScreenToPattern;
    paint::MaterialPattern.ScreenToPattern = comms::cMat4::Identity;
    // 1/8 for a picture 8 pixels wide, so window and picture pixels coincide and the area below
    // can be given in picture pixels.
    paint::MaterialPattern.ScreenToPattern.At(0, 0) = paint::MaterialPattern.ScreenToPattern.At(1, 1) = 0.125f;
    paint::PatternImage picture;
    picture.Width = picture.Height = 8;
    picture.Pixels = new uint32_t[64];
    std::fill(picture.Pixels, picture.Pixels + 64, 0xFF000000u);
    paint::PenMaterial.StyleIndex = 1;
    paint::PenMaterial.Pictures[1] = &picture;
    paint::PenMaterial.InUse[1] = true;
    paint::PaintOrDistortMode = 5;
    paint::MtlPainter& painter = paint::GetMtlPainter();
    paint::ActivePaintReceiver = &painter;
    // Component 2 goes to byte 2 of the pixel, so this red reads 0xFFFF0000 in the library
    // picture, where the flat receiver's red-first colour gave 0xFF0000FF.
    const float red[4] = {0, 0, 1, 1};  // blue, green, red, alpha
    std::memcpy(ui::opt::GeneralPen.Color, red, sizeof red);

    const float area[4] = {1, 1, 2, 2};
    ASSERT_TRUE(paint::ReferencePainterTakesArea(area));
    EXPECT_EQ(picture.Pixels[1 * 8 + 1], 0xFFFF0000u);  // red in byte 2 of a library picture
    ASSERT_EQ(renderer.firstPixels.size(), 64u);
    // Picture row 1 of 8 lands in texture row 8 - 1 - 1 = 6, and red moves from byte 2 to byte 0
    // on the way.
    EXPECT_EQ(renderer.firstPixels[6 * 8 + 1], 0xFF0000FFu);  // rows turned over, red first

    // Dabs of the red pen stamp red too.
    painter.BeginStroke();
    paint::BrushDabList list;
    // Centred on pixel (5, 5), outside the area filled before, so red found there can only come
    // from the dab.
    Dabs(list, {{5.5f, 5.5f}}, 1.5f, red);
    painter.StampDabList(list, false, false);
    EXPECT_EQ(picture.Pixels[5 * 8 + 5], 0xFFFF0000u);
    // Closes the stroke opened by BeginStroke above.
    painter.PushUndo();

    // The painter is shared and outlives this test, while the picture and the camera are locals.
    // The changed flag, the receiver, the material's picture pointer and the camera all have to be
    // reset before those locals go away.
    painter.Modified = false;
    paint::ActivePaintReceiver = nullptr;
    paint::PaintOrDistortMode = 0;
    paint::PenMaterial = paint::PenMaterialChannels{};
    paint::MaterialPattern.ScreenToPattern = savedPlacement;
    comms::cRender::SetCurrentCamera(nullptr);
}

}  // namespace
