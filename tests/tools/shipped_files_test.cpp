// The shipped runtime data beside the programs (build/app/): every name the
// program loads, in every spelling its code uses, opens through the engine
// file system; the pictures decode with the size and format their readers
// expect; the fonts, swatches and records read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/image_codecs.h"
#include "comms/render/fonts.h"
#include "comms/theme/font_bake.h"
#include "tests/support/temp_files.h"

namespace {

using comms::cImage;
using comms::cIO;
using comms::NamedBuffer;

// The file system reads from the folder beside the programs, with no write
// folder in front of it; the media codecs are in place before it starts.
class ShippedFiles : public ::testing::Environment {
public:
    void SetUp() override {
        comms::InstallMediaCodecs();
        cIO::Init();
        cIO::DefaultSource()->SetFolder(cIO::FullPath(QUIL_APP_DIR).text);
        cIO::SetWriteFolder("");
    }
};
[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ShippedFiles);

// Every name as the code and its Parts spell it: "/" or "\", "textures" or
// "Textures". The files lie once on disk; the case-insensitive fallback
// finds the other spellings.
const char* const kLoadedNames[] = {
    // Fonts (theme, widgets, frame-rate display).
    "Fonts/Tahoma 8.cFont", "Fonts/Tahoma 8.bmp", "Fonts/Tahoma B8.cFont", "Fonts/Tahoma B8.bmp",
    "Fonts/Calibri 11.cFont", "Fonts/Calibri 11.bmp", "Fonts/Calibri 16.cFont", "Fonts/Calibri 16.bmp",
    "Fonts/Calibri B24.cFont", "Fonts/Calibri B24.bmp", "Fonts/Comic Sans MS BI24.cFont",
    "Fonts/Comic Sans MS BI24.bmp",
    // Skins of the dark and light sets, and the standard button fallback.
    "textures/dark/stdbutton.tga", "textures/light/stdbutton.tga", "textures/dark/stdbutton2.tga",
    "textures/light/stdbutton2.tga", "textures/dark/tabbutton.tga", "textures/light/tabbutton.tga",
    "textures/dark/tabbutton_inactive.tga", "textures/light/tabbutton_inactive.tga",
    "textures/dark/dock_header.tga", "textures/light/dock_header.tga", "textures/dark/tabbutton_line.tga",
    "textures/light/tabbutton_line.tga", "textures/dark/dock_header_plane.tga",
    "textures/light/dock_header_plane.tga",
    "textures\\dock_header_close.tga", "textures\\dock_header_dock.tga", "textures\\stdbutton.tga",
    // The frames of "textures/borders/".
    "textures/borders/buttons.tga", "textures/borders/dialogs.tga", "textures/borders/docked.tga",
    "textures/borders/input_field.tga", "textures/borders/menu.tga", "textures/borders/tool_select_buttons.tga",
    "textures/borders/toolset_internal_buttons.tga", "textures/borders/dialog_header.tga",
    "textures/borders/combo_dropdown_frame.tga", "textures/borders/combo_inner_frame.tga",
    "textures/borders/combo_arrow_frame.tga", "textures/borders/dock_delimiter.tga",
    "textures/borders/undocked.tga", "textures/borders/top_menu_highlight.tga",
    "textures/borders/menu_highlight.tga", "textures/borders/vscrollbar.tga", "textures/borders/viewport.tga",
    "textures/borders/voxtree_item.tga", "textures/borders/voxtree_plus.tga", "textures/borders/layers.tga",
    "textures/borders/bottom_line.tga", "textures/borders/quickpanel.tga", "textures/borders/qpanel_button.tga",
    "textures/borders/class_tab_active.tga", "textures/borders/class_tab_passive.tga",
    "textures/borders/hints.tga", "textures/borders/qpanel_button_Highlight.tga",
    "textures/borders/move_area.tga",
    // Overlays.
    "textures\\grey3.dds", "textures\\vista.dds", "textures\\vista2.dds", "textures\\vista3.dds",
    "textures\\grad2.dds",
    // Icons.
    "textures\\light\\baseicons.tga", "textures\\dark\\baseicons.tga", "textures/dark/checkers.tga",
    "textures/light/checkers.tga", "Textures/WindowsStandard/ToolBar.bmp", "textures\\SpaceMouse.dds",
    "textures\\3D-Mouse-icons.dds", "Textures/arrowback.tga", "StartMenu/Images/favorite.png",
    "textures/icons/larrow.tga", "textures/DownArrow.dds", "textures/BothSideArrows.tga",
    "textures/switchcolors.tga", "textures/icons/texticon.tga", "textures/light/Icons16.tga",
    "textures/dark/Icons16.tga",
    // Backgrounds, environment, materials, the pen pattern.
    "Textures/stdimage.dds", "Textures/skybox.dds", "Textures\\sky.dds", "Textures/Blue_n.dds",
    "Textures/DiffuseWarp.dds", "Textures/White_d.dds", "textures\\pens\\rock.tga",
    // Widget icons: the floating panels' header sheets, the close icons, the
    // scroller's edge arrow, the drag handle, the lock sheets, the curve
    // window's markers and line profile, the UV transform control, the round
    // menu's disc.
    "textures\\2knopki.tga", "textures\\smallwhiteicons.dds", "Textures/close.tga", "textures/close.tga",
    "textures/icons/arrowdown.tga", "textures/icons/move_area_16.tga", "Textures/dark/Locks.tga",
    "Textures/light/Locks.tga", "textures/spot12.png", "textures/spot12_empty.png", "textures/lineprofile.png",
    "textures/uv_controls_bw.tga", "Textures/circle.dds",
    // The paint model's and the surface shaders' defaults, the batches'
    // texture, the UV checkers, the sketch silhouettes, the paint tools'
    // pictures.
    "Textures\\grey.dds", "textures\\grey.dds", "Textures\\whitet.dds", "Textures/emptygrey.dds",
    "Shaders/CustomSampler1.dds", "Shaders/CustomSampler8.dds", "Shaders\\Custom\\Default\\CustomSampler1.dds",
    "Shaders\\Custom\\Default\\CustomSampler8.dds", "Levels/Uv/Uv_d.dds", "textures/checker0.tga",
    "textures/checker1.tga", "textures/checker2.tga", "textures/x.png", "textures/y.png", "textures/z.png",
    "Textures\\Pictures\\Snake skin.jpg", "Textures\\Pictures\\Snake skin depth.jpg",
    "Textures\\Pictures\\ChooseTexture.dds", "Textures/darkgrad.tga",
    // The About box's logo.
    "Textures\\QLM.dds",
    // Texts and records.
    "Languages/English.xml", "Xmls/Settings.xml", "OptionsPresets/DefaultDark.Options.xml", "default.aco",
    // The animated arrow pointer.
    "Cursors/Arrow.ani", "Cursors\\Arrow.ani",
    // The bug-report page.
    "Bugreport/start.html", "Bugreport\\start.html", "Bugreport/end.html", "Bugreport\\end.html",
    "Bugreport/images/big_table_bkg_bottom.jpg", "Bugreport\\images\\big_table_bkg_bottom.jpg",
    "Bugreport/images/big_table_bkg_middle.jpg", "Bugreport\\images\\big_table_bkg_middle.jpg",
    "Bugreport/images/big_table_bkg_top.jpg", "Bugreport\\images\\big_table_bkg_top.jpg",
    "Bugreport/images/cap_quillom.jpg", "Bugreport\\images\\cap_quillom.jpg",
};

TEST(ShippedNames, EveryLoadedNameOpensThroughTheFileSystem) {
    for (const char* name : kLoadedNames) {
        NamedBuffer buffer;
        EXPECT_TRUE(cIO::LoadFile(name, &buffer, false)) << name;
        EXPECT_GT(buffer.Size(), 0) << name;
    }
}

TEST(ShippedNames, OtherSpellingsReachTheSameFile) {
    // One folder on disk, found by the names of either case and separator.
    const std::string app = QUIL_APP_DIR;
    EXPECT_TRUE(testing_support::PathExists(app + "/textures/pens/rock.tga"));
    EXPECT_FALSE(testing_support::PathExists(app + "/Textures")) << "two texture folders shadow each other";
    NamedBuffer a, b, c;
    ASSERT_TRUE(cIO::LoadFile("textures/stdimage.dds", &a, false));
    ASSERT_TRUE(cIO::LoadFile("TEXTURES\\STDIMAGE.DDS", &b, false));
    ASSERT_TRUE(cIO::LoadFile("Textures/StdImage.dds", &c, false));
    ASSERT_EQ(a.Size(), b.Size());
    EXPECT_EQ(std::memcmp(a.Data(), b.Data(), size_t(a.Size())), 0);
    EXPECT_EQ(a.Size(), c.Size());
    NamedBuffer none;
    EXPECT_FALSE(cIO::LoadFile("textures/stdimage2.dds", &none, false));
}

// The pictures with the size and the decoded format their readers take:
// nine-slice skins on the grid of eighths (sizes divisible by 8), icon sheets
// of whole cells, the 3D mouse pictures at the coordinates they are drawn
// with.
struct Picture {
    const char* name;
    int width, height, format;
};

const Picture kPictures[] = {
    {"textures/dark/stdbutton.tga", 32, 32, cImage::Rgba8},
    {"textures/light/tabbutton_line.tga", 32, 32, cImage::Rgba8},
    {"textures\\stdbutton.tga", 32, 32, cImage::Rgba8},
    {"textures/borders/dialogs.tga", 64, 64, cImage::Rgba8},
    {"textures/borders/undocked.tga", 64, 64, cImage::Rgba8},
    {"textures/borders/quickpanel.tga", 64, 64, cImage::Rgba8},
    {"textures/borders/input_field.tga", 32, 32, cImage::Rgba8},
    {"textures/borders/voxtree_plus.tga", 16, 16, cImage::Rgba8},
    {"textures/borders/viewport.tga", 32, 32, cImage::Rgba8},
    {"textures\\dock_header_close.tga", 16, 16, cImage::Rgba8},
    {"textures\\grey3.dds", 64, 64, cImage::Rgba8},
    {"textures\\vista2.dds", 64, 64, cImage::Rgba8},
    {"textures\\light\\baseicons.tga", 512, 256, cImage::Rgba8},  // cells of 32
    {"textures/dark/checkers.tga", 64, 16, cImage::Rgba8},       // four cells of 16
    {"Textures/WindowsStandard/ToolBar.bmp", 384, 24, cImage::Rgba8},  // cells of 24
    {"textures\\SpaceMouse.dds", 128, 128, cImage::Rgba8},
    {"textures\\3D-Mouse-icons.dds", 512, 64, cImage::Rgba8},  // six cells of 80
    {"Textures/arrowback.tga", 16, 16, cImage::Rgba8},
    {"textures/icons/larrow.tga", 16, 32, cImage::Rgba8},
    {"textures/BothSideArrows.tga", 32, 16, cImage::Rgba8},  // two cells of 16
    {"textures/light/Icons16.tga", 64, 64, cImage::Rgba8},  // 4 x 4 cells of 16
    {"StartMenu/Images/favorite.png", 16, 16, cImage::Rgba8},
    {"Textures/stdimage.dds", 512, 512, cImage::Rgb8},
    {"Textures/skybox.dds", 1024, 512, cImage::Rgb8},
    {"Textures\\sky.dds", 256, 128, cImage::Rgb8},
    {"Textures/Blue_n.dds", 8, 8, cImage::Rgb8},
    {"Textures/White_d.dds", 8, 8, cImage::Rgb8},
    {"Textures/DiffuseWarp.dds", 256, 4, cImage::Rgb8},
    {"textures\\pens\\rock.tga", 256, 256, cImage::Rgb8},  // a grey, colour-mapped file
    {"Bugreport/images/cap_quillom.jpg", 640, 64, cImage::Rgb8},
    {"textures\\2knopki.tga", 32, 16, cImage::Rgba8},         // two cells of 16
    {"textures\\smallwhiteicons.dds", 64, 16, cImage::Rgba8},  // four cells of 16
    {"Textures/dark/Locks.tga", 32, 16, cImage::Rgba8},        // two cells of 16
    {"textures/icons/move_area_16.tga", 16, 16, cImage::Rgba8},
    {"textures/lineprofile.png", 32, 32, cImage::Rgba8},  // a column per pixel of half-width
    {"textures/uv_controls_bw.tga", 128, 128, cImage::Rgba8},
    {"textures/x.png", 256, 256, cImage::Rgba8},
    {"Levels/Uv/Uv_d.dds", 8, 8, cImage::Rgba8},
};

// The value of channel c of texel (x, y), y counted from the top.
int Channel(const cImage& image, int x, int y, int c) {
    const int n = cImage::GetChannelCount(image.format);
    return image.data[(size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)) * size_t(n) + size_t(c)];
}

TEST(ShippedPictures, ToolPicturesHoldWhatTheirReadersLookFor) {
    // The sketch silhouettes: inside where green times alpha passes one half,
    // in the middle and not at the rim, so that every wall has an outline.
    for (const char* name : {"textures/x.png", "textures/y.png", "textures/z.png"}) {
        cImage image;
        ASSERT_TRUE(cIO::LoadImage(name, image)) << name;
        ASSERT_EQ(image.format, cImage::Rgba8) << name;
        auto inside = [&](int x, int y) { return Channel(image, x, y, 1) * Channel(image, x, y, 3) > 127 * 255; };
        EXPECT_TRUE(inside(image.width / 2, image.height / 2)) << name;
        EXPECT_FALSE(inside(0, 0)) << name;
        EXPECT_FALSE(inside(image.width - 1, image.height - 1)) << name;
    }
    // Plain white where a texture stands for none: no checker, the
    // batches' texture (the triangles keep their colours), the custom
    // samplers.
    for (const char* name : {"textures/checker0.tga", "Levels/Uv/Uv_d.dds", "Shaders/CustomSampler3.dds"}) {
        cImage image;
        ASSERT_TRUE(cIO::LoadImage(name, image)) << name;
        const int n = cImage::GetChannelCount(image.format);
        for (int i = 0; i < image.width * image.height * n; ++i) ASSERT_EQ(image.data[i], 255) << name;
    }
    // A thick line is solid across its middle and clear at its two rims; a
    // hairline (column 0) still shows.
    cImage profile;
    ASSERT_TRUE(cIO::LoadImage("textures/lineprofile.png", profile));
    EXPECT_EQ(Channel(profile, 24, 16, 3), 255);
    EXPECT_LT(Channel(profile, 24, 0, 3), 128);
    EXPECT_LT(Channel(profile, 24, 31, 3), 128);
    EXPECT_GT(Channel(profile, 0, 16, 3), 80);
}

TEST(ShippedPictures, EachDecodesWithItsSizeAndFormat) {
    for (const Picture& p : kPictures) {
        cImage image;
        ASSERT_TRUE(cIO::LoadImage(p.name, image)) << p.name;
        EXPECT_EQ(image.width, p.width) << p.name;
        EXPECT_EQ(image.height, p.height) << p.name;
        EXPECT_EQ(image.format, p.format) << p.name;
        EXPECT_EQ(image.depth, 1) << p.name;
    }
    // Every skin of the frame table is a nine-slice picture on eighths.
    for (const char* name : kLoadedNames) {
        const std::string n = name;
        if (n.find("borders") == std::string::npos && n.find("stdbutton") == std::string::npos) continue;
        cImage image;
        ASSERT_TRUE(cIO::LoadImage(name, image)) << name;
        EXPECT_EQ(image.width % 8, 0) << name;
        EXPECT_EQ(image.width, image.height) << name;
    }
}

TEST(ShippedPictures, LayerIconCellsThePanelsShowAreDrawn) {
    // 16 x 2 cells of 16: the paint layer bar shows cells 0..5 (add, delete,
    // merge down, duplicate, up, down), the voxel layer bar and rows and the
    // retopology groups' bar the rest. An empty cell is an invisible button.
    for (const char* name : {"textures/dark/LayersIcons.tga", "textures/light/LayersIcons.tga"}) {
        cImage image;
        ASSERT_TRUE(cIO::LoadImage(name, image)) << name;
        ASSERT_EQ(image.width, 256) << name;
        ASSERT_EQ(image.height, 32) << name;
        for (int cell : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
            int inked = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) inked += Channel(image, (cell % 16) * 16 + x, (cell / 16) * 16 + y, 3) > 128;
            EXPECT_GT(inked, 12) << name << " cell " << cell;
        }
    }
}

TEST(ShippedPictures, SkinsAreFlatWhereTheyAreTiled) {
    // The middle half of a skin is repeated to fill an element, and the
    // edges along their length: a texel that differs from its row (or
    // column) there would show as a seam.
    for (const char* name : {"textures/dark/stdbutton.tga", "textures/light/tabbutton.tga", "textures/borders/dialogs.tga",
                             "textures/borders/input_field.tga", "textures/borders/hints.tga"}) {
        cImage image;
        ASSERT_TRUE(cIO::LoadImage(name, image)) << name;
        const int n = image.width, lo = n / 4, hi = 3 * n / 4;
        auto texel = [&](int x, int y) { return image.data + (size_t(y) * size_t(n) + size_t(x)) * 4; };
        for (int y = 0; y < n; ++y)
            for (int x = lo; x < hi; ++x)
                ASSERT_EQ(std::memcmp(texel(x, y), texel(lo, y), 4), 0) << name << " at " << x << ", " << y;
        for (int x = 0; x < n; ++x)
            for (int y = lo; y < hi; ++y)
                ASSERT_EQ(std::memcmp(texel(x, y), texel(x, lo), 4), 0) << name << " at " << x << ", " << y;
    }
}

TEST(ShippedFonts, TablesReadBackWithTheirPagesAndGlyphs) {
    const char* const fonts[] = {"Tahoma 8", "Tahoma B8", "Calibri 11", "Calibri 16", "Calibri B24",
                                 "Comic Sans MS BI24"};
    for (const char* name : fonts) {
        NamedBuffer table;
        ASSERT_TRUE(cIO::LoadFile((std::string("Fonts/") + name + ".cFont").c_str(), &table, false)) << name;
        comms::FontData data;
        ASSERT_TRUE(data.Read(table)) << name;
        EXPECT_EQ(data.border, 1) << name;
        EXPECT_GT(data.lineHeight, 0) << name;
        // ASCII, Latin-1 and Latin Extended-A are all there.
        std::vector<bool> present(65536, false);
        for (const comms::FontGlyph& g : data.glyphs) present[g.code] = true;
        for (unsigned c = 32; c < 127; ++c) EXPECT_TRUE(present[c]) << name << " lacks " << c;
        for (unsigned c = 0xA1; c <= 0x17F; ++c) EXPECT_TRUE(present[c]) << name << " lacks " << c;
        EXPECT_TRUE(present[0x20AC]) << name << " lacks the euro sign";

        cImage page;
        ASSERT_TRUE(cIO::LoadImage((std::string("Fonts/") + name + ".bmp").c_str(), page)) << name;
        bool listed = false;
        for (const auto& size : comms::FontBakeSizes) listed = listed || (size[0] == page.width && size[1] == page.height);
        EXPECT_TRUE(listed) << name << ": " << page.width << " x " << page.height;
        for (const comms::FontGlyph& g : data.glyphs) {
            EXPECT_GE(g.uLeft, 0.0f);
            EXPECT_LE(g.uRight, 1.0f);
            EXPECT_GE(g.vBottom, 0.0f);
            EXPECT_LE(g.vTop, 1.0f);
        }
        // The glyph of "A" has ink on its page.
        for (const comms::FontGlyph& g : data.glyphs) {
            if (g.code != 'A') continue;
            int ink = 0;
            const int x0 = int(g.uLeft * float(page.width)), x1 = int(g.uRight * float(page.width));
            const int y0 = int(g.vBottom * float(page.height)), y1 = int(g.vTop * float(page.height));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) ink += page.data[(size_t(y) * size_t(page.width) + size_t(x)) * 3] > 128;
            EXPECT_GT(ink, 4) << name;
        }
    }
}

// The swatch file in the Adobe layout the swatch reader takes: version 1,
// big-endian words, RGB records.
TEST(ShippedRecords, SwatchesAreAVersionOneRgbPalette) {
    NamedBuffer file;
    ASSERT_TRUE(cIO::LoadFile("default.aco", &file, false));
    const auto* p = reinterpret_cast<const uint8_t*>(file.Data());
    auto word = [&](int i) { return unsigned(p[2 * i] << 8 | p[2 * i + 1]); };
    ASSERT_GE(file.Size(), 4);
    EXPECT_EQ(word(0), 1u);
    const unsigned count = word(1);
    ASSERT_EQ(file.Size(), int(4 + 10 * count));
    EXPECT_GE(count, 8u);
    std::vector<unsigned> swatches;
    for (unsigned i = 0; i < count; ++i) {
        const int at = 2 + int(i) * 5;
        EXPECT_EQ(word(at), 0u) << "colour space of swatch " << i;
        swatches.push_back((word(at + 1) >> 8) << 16 | (word(at + 2) >> 8) << 8 | (word(at + 3) >> 8));
    }
    EXPECT_EQ(swatches.front(), 0x000000u);
    EXPECT_NE(std::find(swatches.begin(), swatches.end(), 0xFFFFFFu), swatches.end());
}

// The arrow pointer: a RIFF "ACON" form of eight 32 x 32 cursor frames, the
// first one resting a second and the glint frames a few jiffies each, the hot
// spot at the tip. Read here from the format, chunk by chunk.
TEST(ShippedRecords, TheArrowIsAnAnimatedCursorOfEightFrames) {
    NamedBuffer file;
    ASSERT_TRUE(cIO::LoadFile("Cursors/Arrow.ani", &file, false));
    const auto* p = reinterpret_cast<const uint8_t*>(file.Data());
    const size_t size = size_t(file.Size());
    auto u16 = [](const uint8_t* q) { return unsigned(q[0] | q[1] << 8); };
    auto u32 = [](const uint8_t* q) { return uint32_t(q[0] | q[1] << 8 | q[2] << 16 | uint32_t(q[3]) << 24); };
    ASSERT_GE(size, 12u);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "RIFF");
    EXPECT_EQ(u32(p + 4) + 8, size);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(p + 8), 4), "ACON");
    const uint8_t* header = nullptr;
    const uint8_t* rates = nullptr;
    std::vector<const uint8_t*> frames;
    for (size_t at = 12; at + 8 <= size;) {
        const std::string tag(reinterpret_cast<const char*>(p + at), 4);
        const uint32_t length = u32(p + at + 4);
        ASSERT_LE(at + 8 + length, size) << tag;
        const uint8_t* body = p + at + 8;
        if (tag == "anih") header = body;
        if (tag == "rate") rates = body;
        if (tag == "LIST" && std::string(reinterpret_cast<const char*>(body), 4) == "fram")
            for (size_t in = 4; in + 8 <= length; in += 8 + u32(body + in + 4) + (u32(body + in + 4) & 1)) {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(body + in), 4), "icon");
                frames.push_back(body + in + 8);
            }
        at += 8 + length + (length & 1);
    }
    ASSERT_NE(header, nullptr);
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(u32(header), 36u);
    EXPECT_EQ(u32(header + 4), 8u);   // frames
    EXPECT_EQ(u32(header + 8), 8u);   // steps
    EXPECT_EQ(u32(header + 32), 1u);  // the frames are cursor files, shown in order
    EXPECT_EQ(u32(rates), 60u);       // one second of the still arrow
    for (int i = 1; i < 8; ++i) EXPECT_EQ(u32(rates + 4 * i), 4u) << i;
    ASSERT_EQ(frames.size(), 8u);

    // Pixel (x, y), rows from the top, of a frame: blue, green, red, alpha,
    // and whether its mask bit leaves it out.
    struct Pixel {
        unsigned b, g, r, a;
        bool masked;
    };
    auto pixel = [&](const uint8_t* cur, int x, int y) {
        const uint8_t* image = cur + u32(cur + 6 + 12);
        const uint8_t* colour = image + 40 + size_t(31 - y) * 128 + size_t(x) * 4;
        const uint8_t* mask = image + 40 + 32 * 128 + size_t(31 - y) * 4;
        return Pixel{colour[0], colour[1], colour[2], colour[3], bool((mask[x / 8] >> (7 - x % 8)) & 1)};
    };
    for (const uint8_t* cur : frames) {
        EXPECT_EQ(u16(cur + 2), 2u);  // a cursor
        EXPECT_EQ(u16(cur + 4), 1u);
        EXPECT_EQ(cur[6], 32);
        EXPECT_EQ(cur[7], 32);
        EXPECT_EQ(u16(cur + 6 + 4), 1u);  // hot spot at the tip
        EXPECT_EQ(u16(cur + 6 + 6), 1u);
        const uint8_t* image = cur + u32(cur + 6 + 12);
        EXPECT_EQ(u32(image), 40u);
        EXPECT_EQ(u32(image + 4), 32u);
        EXPECT_EQ(u32(image + 8), 64u);
        EXPECT_EQ(u16(image + 14), 32u);
        const Pixel tip = pixel(cur, 1, 1), away = pixel(cur, 20, 5);
        EXPECT_EQ(tip.a, 255u);
        EXPECT_EQ(tip.r + tip.g + tip.b, 0u);  // the black outline
        EXPECT_FALSE(tip.masked);
        EXPECT_EQ(away.a, 0u);
        EXPECT_TRUE(away.masked);
    }
    const Pixel still = pixel(frames[0], 3, 8), glint = pixel(frames[3], 3, 8);
    EXPECT_EQ(still.r, 255u);  // white inside the arrow
    EXPECT_EQ(still.g, 255u);
    EXPECT_EQ(still.b, 255u);
    EXPECT_EQ(glint.a, 255u);
    EXPECT_LT(glint.r, glint.g);  // pale blue where the glint passes
    EXPECT_LT(glint.g, glint.b);
    EXPECT_LT(glint.r, 230u);
}

}  // namespace
