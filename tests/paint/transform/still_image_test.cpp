// The reference picture record and its tool's declarations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "paint/transform/still_image.h"

#include <cmath>

#include "ClassEngine/binstream.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "ui/kit/widget_tree.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/option_values.h"

namespace {

// Members are looked up by index, so their order is part of what is fixed here: inserting or
// moving one shifts every index after it.
TEST(StillImage, MembersDefaultsAndSharedValues) {
    paint::StillImage picture;
    // ASSERT rather than EXPECT: the lookups below use indices up to 21, which exist only if the
    // count holds.
    ASSERT_EQ(picture.GetMemberCount(), 22);
    const char* names[] = {"TextureID", "Visible", "SizeX", "SizeY", "VisibleSizeX", "VisibleSizeY", "Center.x"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(picture.GetMemberName(i), names[i]) << i;
    EXPECT_STREQ(picture.GetMemberName(17), "AxisY.z");
    EXPECT_STREQ(picture.GetMemberName(18), "PreviewOpacity");
    EXPECT_STREQ(picture.GetMemberName(21), "TransformAll");
    EXPECT_EQ(picture.TextureID, -1);
    EXPECT_FALSE(picture.Visible);
    EXPECT_EQ(picture.SizeX, 256);
    EXPECT_EQ(picture.VisibleSizeY, 256);
    // A vector takes three slots, one per component. Center starts at 6, so Normal starts at 9,
    // Normal.y is 10 and AxisY.z comes out at 17.
    EXPECT_EQ(picture.GetMemberAddress(10, &picture), &picture.Normal.y);
    // One value for every picture.
    paint::StillImage other;
    EXPECT_EQ(other.GetMemberAddress(18, &other), picture.GetMemberAddress(18, &picture));
    EXPECT_EQ(paint::StillImage::PreviewOpacity, 0.5f);
    EXPECT_EQ(paint::StillImage::PreviewOpacityIns, 0.25f);

    paint::StillImageTool& tool = paint::GetStillImageTool();
    EXPECT_TRUE(tool.staysActive);
    EXPECT_EQ(tool.GetOrderKey(), 1.0f);
    EXPECT_EQ(tool.GetSceneChunkTag(), paint::kStillImageChunkTag);
    EXPECT_STREQ(tool.GetClassName(), "StillImageTool");
}

using comms::cVec3;

// The three planes in their standard placement, 256 x 256, no pictures, seen
// along a chosen direction; restored afterwards.
class ReferencePictures : public ::testing::Test {
protected:
    // The renderer is handed a pointer to this member, so TearDown has to clear the current camera
    // before the fixture is destroyed.
    comms::cViewer viewer;
    void SetUp() override {
        viewer.forward = cVec3(0, 0, 1);
        comms::cRender::SetCurrentCamera(&viewer);
        Standard();
    }
    void TearDown() override {
        Standard();
        comms::cRender::SetCurrentCamera(nullptr);
    }
    // The pictures are reached through SImg() and outlive a single test, so this runs both before
    // and after each one. It does not touch ReferencePicturesShown; a test that sets that flag has
    // to put it back itself.
    static void Standard() {
        for (int i = 0; i < 3; ++i) {
            paint::StillImage& p = paint::SImg()[i];
            paint::SetStandardPlacement(i);
            p.TextureID = -1, p.Visible = false;
            p.SizeX = p.SizeY = p.VisibleSizeX = p.VisibleSizeY = 256;
            p.Center = cVec3(0, 0, 0);
        }
        paint::StillImage::TransformAll = false;
    }
};

TEST_F(ReferencePictures, CurrentPictureFacesTheViewer) {
    // The square root of one half, about 0.7071, keeps the diagonal view direction at unit length.
    const float h = std::sqrt(0.5f);
    struct Case { cVec3 view; bool textured, onlyShown; int expect; };
    const Case cases[] = {
        {{0, -1, 0}, true, true, 1},   // straight down the Y axis
        {{h, 0, h}, true, true, 0},    // 45 degrees between X and Z: the lower plane
        {{0, 0, -1}, true, false, 2},
        {{0, 0, -1}, false, true, 0},  // nothing visible
        {{0, 0, -1}, false, false, 2},
    };
    // Views along -Y and -Z still pick planes 1 and 2, so the sign of the direction does not
    // matter. The diagonal is a tie between planes 0 and 2 and goes to 0. The last two rows share
    // a view: limited to shown pictures with none shown the answer is 0, without that limit it is
    // 2.
    for (const Case& c : cases) {
        viewer.forward = c.view;
        for (int i = 0; i < 3; ++i) {
            paint::SImg()[i].Visible = c.textured;
            paint::SImg()[i].TextureID = c.textured ? 7 + i : -1;
        }
        EXPECT_EQ(paint::GetCurrentPicture(c.onlyShown), c.expect) << c.view.x << c.view.y << c.view.z;
    }
    for (int i = 0; i < 3; ++i) paint::SImg()[i].TextureID = -1;
}

TEST_F(ReferencePictures, LoadedPictureKeepsWorldScaleAndFindsBrightPixels) {
    paint::StillImage& p = paint::SImg()[1];
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 512, 256, 1, 1);
    std::memset(image.data, 0, 512 * 256 * 4);
    paint::TakePictureSizes(p, image);
    // The plane started at 256 world units for 256 pixels, a scale of 1, so an image 512 pixels
    // wide becomes 512 units wide.
    EXPECT_EQ(p.VisibleSizeX, 512);
    EXPECT_EQ(p.VisibleSizeY, 256);
    EXPECT_EQ(p.BrightRect[2], 0);  // green never above 128
    // Halve the world scale: the next picture keeps it.
    p.VisibleSizeX = 256, p.VisibleSizeY = 128;
    // Byte offset of the green channel at column 10, row 20: rows are 512 pixels of 4 bytes, and
    // green is the second byte. 129 is the lowest value that counts as bright.
    image.data[(20 * 512 + 10) * 4 + 1] = 129;
    image.data[(20 * 512 + 11) * 4 + 1] = 128;  // not bright
    paint::TakePictureSizes(p, image);
    // 256 units over 512 pixels is a scale of 0.5, and the new image of 512 x 256 pixels therefore
    // gets 256 x 128 units.
    EXPECT_EQ(p.VisibleSizeX, 256);
    EXPECT_EQ(p.VisibleSizeY, 128);
    // Column, row, width and height. Were the neighbour with 128 counted too, the width would be
    // 2.
    const float expect[4] = {10, 20, 1, 1};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p.BrightRect[k], expect[k]) << k;
}

TEST(ReferencePictureDrawing, PassAlphas) {
    struct Case { float opacity, inside; int through, front; };
    // The expected values fit through = inside * 255 and front = (opacity - inside) / (1 - inside)
    // * 255, cut to whole numbers. For 0.5 and 0.25 that is 63.75, so 63, and a third of 255, so
    // 85. An opacity below the inside value gives a front of 0, not a negative number. With both
    // at 1 the divisor would be 0, and 255 is expected.
    const Case cases[] = {{0.5f, 0.25f, 63, 85}, {0.5f, 0.0f, 0, 127}, {0.2f, 0.25f, 63, 0}, {1.0f, 1.0f, 255, 255}};
    for (const Case& c : cases) {
        // Starting at -1, which no row expects, shows up an output that was never written.
        int through = -1, front = -1;
        paint::PicturePassAlphas(c.opacity, c.inside, &through, &front);
        EXPECT_EQ(through, c.through) << c.opacity << " " << c.inside;
        EXPECT_EQ(front, c.front) << c.opacity << " " << c.inside;
    }
}

TEST_F(ReferencePictures, RecordsRoundTripIntoEmptyAndOccupiedPlanes) {
    paint::SImg()[0].Center = cVec3(1, 2, 3);
    paint::SImg()[2].VisibleSizeX = 40;
    paint::SImg()[2].Visible = true;
    MemoryBinStream stream;
    paint::WritePictureRecords(stream);
    const int size = stream.Size();
    // Back to the defaults, so that the values checked below can only have come from the stream.
    Standard();
    paint::SImg()[2].TextureID = 5;  // already shows a picture: kept
    stream.SetReadPos(0);
    paint::ReadPictureRecords(stream);
    // The reader has to consume exactly what the writer produced, or data following the records
    // would be read from the wrong place.
    EXPECT_EQ(stream.ReadPos(), size);
    EXPECT_EQ(paint::SImg()[0].Center.z, 3);
    EXPECT_EQ(paint::SImg()[2].VisibleSizeX, 40);
    EXPECT_TRUE(paint::SImg()[2].Visible);
    EXPECT_EQ(paint::SImg()[2].TextureID, 5);
    EXPECT_EQ(paint::SImg()[0].TextureID, -1);
    paint::SImg()[2].TextureID = -1;

    // A damaged second length: the first plane is read, the rest kept.
    std::vector<uint8_t> bytes(stream.Data(), stream.Data() + size);
    // Each record is preceded by its length in four bytes, lowest first. The top byte is widened
    // to unsigned before the shift, since shifting it as an int could reach the sign bit.
    const uint32_t first = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    // The second length starts right after the first record, at 4 + first, and + 3 is its highest
    // byte. The length becomes at least 0x7f000000, far more than the stream holds.
    bytes[4 + first + 3] = 0x7f;
    Standard();
    MemoryBinStream damaged;
    damaged.Write(bytes.data(), int(bytes.size()));
    damaged.SetReadPos(0);
    paint::ReadPictureRecords(damaged);
    EXPECT_EQ(paint::SImg()[0].Center.z, 3);
    // The stream held 40 for this plane; 256 shows that nothing after the bad length was applied.
    EXPECT_EQ(paint::SImg()[2].VisibleSizeX, 256);
}

TEST_F(ReferencePictures, RotateFlipAndTransformAll) {
    paint::StillImage& p = paint::SImg()[2];
    for (int i = 0; i < 4; ++i) p.Rotate(90);
    EXPECT_NEAR(p.AxisX.x, 1, 1e-5f);
    EXPECT_NEAR(p.AxisY.y, 1, 1e-5f);
    p.Rotate(90);
    // Only the line the axis lies on is checked, not the direction of the turn, hence the absolute
    // value.
    EXPECT_NEAR(std::fabs(p.AxisX.y), 1, 1e-5f);
    // The quarter turn must be undone first, because the steps below rely on which axes the
    // pictures share.
    paint::SetStandardPlacement(2);

    // Growing the Z picture's width with TransformAll widens the Y picture
    // (same x axis) and leaves the X picture's width (its axis is z).
    paint::StillImage::TransformAll = true;
    // The width goes from 256 to 512, a factor of 2, and it is this factor that is passed on to
    // the Y picture. The move to z = 10 reaches the other pictures as well.
    paint::ApplyGizmoToPictures(p, cVec3(0, 0, 10), 512, 256);
    EXPECT_EQ(p.VisibleSizeX, 512);
    EXPECT_EQ(paint::SImg()[1].VisibleSizeX, 512);
    EXPECT_EQ(paint::SImg()[0].VisibleSizeX, 256);
    EXPECT_EQ(paint::SImg()[0].Center.z, 10);
    // A picture collapsed to 0 moves but is not scaled (no division by 0).
    p.VisibleSizeX = 0;
    paint::ApplyGizmoToPictures(p, cVec3(0, 0, 20), 100, 100);
    EXPECT_EQ(p.VisibleSizeX, 0);
    EXPECT_EQ(paint::SImg()[1].VisibleSizeX, 512);
    EXPECT_EQ(paint::SImg()[1].Center.z, 20);
}


TEST_F(ReferencePictures, NumericEntryMovesAndScalesTheShownPicture) {
    // The Z picture faces the viewer; one frame puts the gizmo on it.
    paint::StillImage& p = paint::SImg()[2];
    p.Visible = true, p.TextureID = 7;
    paint::ReferencePicturesShown = true;
    paint::StillImageFrameStep();
    struct Case {
        int kind;
        const char* text;
        float width, height, z, x;
    } cases[] = {
        {3, "50", 128, 256, 0, 0},        // ScaleX 50 halves the width
        {4, "200.0", 128, 512, 0, 0},     // ScaleY in whole percent
        {2, "-10", 128, 512, -10, 0},     // MoveZ along world -Z
        {0, " 12.5", 128, 512, -10, 12},  // the leading whole number
        {3, "abc", 128, 512, -10, 12},    // no number: nothing changes
        {3, "", 128, 512, -10, 12},
        {4, "-", 128, 512, -10, 12},
    };
    // The rows build on each other: the sizes and centre left by one row are the starting point of
    // the next, so their order matters. For " 12.5" the blank is skipped and the fraction dropped,
    // giving a move of 12.
    for (const Case& c : cases) {
        paint::PictureNumericEntry(c.kind, c.text);
        EXPECT_EQ(p.VisibleSizeX, c.width) << c.text;
        EXPECT_EQ(p.VisibleSizeY, c.height) << c.text;
        EXPECT_EQ(p.Center.z, c.z) << c.text;
        EXPECT_EQ(p.Center.x, c.x) << c.text;
    }
    paint::ReferencePicturesShown = false;
}

// The panel's buttons and sliders wear the interface's highlight colour as
// the options set it.
TEST_F(ReferencePictures, ThePanelTakesTheHighlightColourOfTheOptions) {
    viewer.params.viewport[0] = viewer.params.viewport[1] = 0;
    viewer.params.viewport[2] = 800, viewer.params.viewport[3] = 600;
    const uint32_t kept = ui::opt::HighlightColor1;
    ui::opt::HighlightColor1 = 0xFF2050A0u;
    ui::BaseWidget main;
    main.Width = 800, main.Height = 600;
    ui::BaseWidget* keptMain = ui::MainWindowWidget();
    // The main window now refers to a local widget, so the previous one has to be put back before
    // this function returns.
    ui::MainWindowWidget() = &main;
    // The colour is set before the panel is shown, so the buttons can pick it up.
    paint::ShowPicturePanel(true);
    ui::BaseWidget* root = &main;
    for (const char* name : {"ChooseImage", "Close", "MoveX", "ScaleY"}) {
        // The cast gives null both for a name that is not found and for a widget of another type,
        // so one check covers both.
        auto* button = dynamic_cast<ui::FrameWidget*>(root->FindChild(name, true));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->Colour, 0xFF2050A0u) << name;
    }
    // The panel is hidden while the widget it was shown in is still the main window.
    paint::ShowPicturePanel(false);
    ui::MainWindowWidget() = keptMain;
    ui::opt::HighlightColor1 = kept;
}

}  // namespace
