// Colours as a painter picks them: from the colour picker, from the model
// under the pointer (V), from the swatch palette and from the round menu's
// table, each painted as a stroke with the first pen in the real program,
// then seen on the screen and in the colour map of an export in every
// picture format, read back by the picture libraries themselves. Every
// colour has three different channels, so that red and blue taken for one
// another show.
#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "io/exchange/export_options.h"
#include "io/exchange/model_import.h"
#include "paint/libraries/swatches.h"
#include "paint/pens/texel_paint.h"
#include "scene/model/paint_scene.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/modal_answers.h"
#include "tests/support/plate_obj.h"
#include "tests/support/tga_bytes.h"
#include "ui/commands/color_picker.h"
#include "ui/commands/palette_commands.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"

namespace {

using road::Key;
using road::Post;
using road::Script;
using road::Shot;

struct Rgb {
    int r, g, b;
};

int Distance(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }



std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int U8(const std::string& d, size_t i) { return i < d.size() ? uint8_t(d[i]) : 0; }
int U16(const std::string& d, size_t i) { return U8(d, i) | U8(d, i + 1) << 8; }
int U32(const std::string& d, size_t i) { return U16(d, i) | U16(d, i + 2) << 16; }

// The pixels of a picture file as the format's own definition reads them
// (the libraries of PNG, TIFF and OpenEXR; TGA and BMP by their headers), in
// no particular order; empty when the file is none of those.
std::vector<Rgb> PixelsOf(const std::string& path) {
    std::vector<Rgb> out;
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext == ".png") {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return out;
        for (size_t i = 0; i + 2 < px.size(); i += 3) out.push_back({px[i], px[i + 1], px[i + 2]});
    } else if (ext == ".tif" || ext == ".tiff") {
        TIFF* t = TIFFOpen(path.c_str(), "r");
        if (!t) return out;
        uint32_t w = 0, h = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        std::vector<uint32_t> px(size_t(w) * h);
        if (w && h && TIFFReadRGBAImage(t, w, h, px.data(), 0))
            for (uint32_t p : px) out.push_back({int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))});
        TIFFClose(t);
    } else if (ext == ".exr") {
        // Linear values, as EXR readers take them, or display values: each
        // pixel in the reading whose channels land on whole bytes.
        try {
            Imf::RgbaInputFile file(path.c_str());
            const Imath::Box2i dw = file.dataWindow();
            const int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
            Imf::Array2D<Imf::Rgba> px(h, w);
            file.setFrameBuffer(&px[0][0] - dw.min.x - dw.min.y * w, 1, w);
            file.readPixels(dw.min.y, dw.max.y);
            auto display = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            auto encoded = [](float v) {
                v = std::clamp(v, 0.0f, 1.0f);
                const float s = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
                return int(std::lround(s * 255));
            };
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Imf::Rgba& p = px[y][x];
                    out.push_back({display(p.r), display(p.g), display(p.b)});
                    out.push_back({encoded(p.r), encoded(p.g), encoded(p.b)});
                }
        } catch (...) {
        }
    } else if (ext == ".tga") {
        const std::string d = ReadBytes(path);
        const int type = U8(d, 2), w = U16(d, 12), h = U16(d, 14), bytes = U8(d, 16) / 8;
        size_t at = 18 + size_t(U8(d, 0));
        if ((bytes != 3 && bytes != 4) || (type != 2 && type != 10)) return out;
        const size_t n = size_t(w) * size_t(h);
        while (out.size() < n && at < d.size()) {
            int run = 1;
            bool packed = false;
            if (type == 10) {
                const int head = U8(d, at++);
                run = (head & 0x7F) + 1;
                packed = head & 0x80;
            }
            for (int k = 0; k < run && out.size() < n; ++k) {
                out.push_back({U8(d, at + 2), U8(d, at + 1), U8(d, at)});
                if (!packed || k == run - 1) at += size_t(bytes);
            }
        }
    } else if (ext == ".bmp") {
        const std::string d = ReadBytes(path);
        const size_t offset = size_t(U32(d, 10));
        const int w = U32(d, 18), h = std::abs(int32_t(U32(d, 22))), bits = U16(d, 28);
        if (bits != 24 && bits != 32) return out;
        const size_t row = (size_t(w) * size_t(bits / 8) + 3) / 4 * 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t at = offset + size_t(y) * row + size_t(x) * size_t(bits / 8);
                out.push_back({U8(d, at + 2), U8(d, at + 1), U8(d, at)});
            }
    }
    return out;
}

int Near(const std::vector<Rgb>& pixels, const Rgb& c, int within = 30) {
    return int(std::count_if(pixels.begin(), pixels.end(), [&](const Rgb& p) { return Distance(p, c) <= within; }));
}

// The rows the strokes follow over the grey plate the shot shows in the
// work view: count rows spread evenly over the plate's height, each with the
// middle three fifths of its grey span.
void PlateRows(const Shot& shot, int count, int* rows, int (*spans)[2]) {
    const float* w = app::Frame().workViewport;
    const int x0 = int(w[0]) + 2, x1 = int(w[0] + w[2]) - 2, y0 = int(w[1]) + 2, y1 = int(w[1] + w[3]) - 2;
    auto grey = [&](int x, int y) {
        const uint8_t* p = shot.At(x, y);
        return Distance({p[0], p[1], p[2]}, {128, 128, 128}) <= 6;
    };
    int top = y1, bottom = y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (grey(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    for (int k = 0; k < count; ++k) {
        const int y = top + (bottom - top) * (2 * k + 2) / (2 * count + 2);
        int first = x1, last = x0;
        for (int x = x0; x < x1; ++x)
            if (grey(x, y)) first = std::min(first, x), last = std::max(last, x);
        rows[k] = y;
        spans[k][0] = first + (last - first) / 5, spans[k][1] = last - (last - first) / 5;
    }
}

// The pen, down at the span's start, dragged in steps to its end and
// lifted; then a few frames for the stroke to finish.
void DragStroke(Script& script, const int& row, const int (&span)[2], int steps) {
    road::DragAlong(script, [&] { return road::DragRow{span[0], span[1], row}; }, steps);
    script.Wait(4);
}

// The pointer off the model and the frames settled, for a shot of what the
// strokes left.
void PointerAway(Script& script) {
    script.Do([] { Post(win32::WM_MOUSEMOVE, 0, 4, 4); });
    script.Wait(10);
}

class ColourRoad : public road::ProgramRun {};

struct Source {
    const char* name;
    Rgb colour;
};

TEST_F(ColourRoad, EveryWayOfTakingAColourPaintsItAsPickedOnScreenAndInEveryMap) {
    const std::string obj = user + "/plate.obj";
    std::ofstream(obj) << "mtllib plate.mtl\nusemtl skin\n" << testing_support::PlateObj(16);
    std::ofstream(user + "/plate.mtl") << "newmtl skin\nmap_Kd plate.tga\n";
    const Rgb orange{230, 120, 20};  // the texture's, taken with V
    // The texture's left quarter orange, the rest grey.
    std::ofstream(user + "/plate.tga", std::ios::binary) << testing_support::Tga24(256, 256, [&](int, int col) {
        return col < 64 ? std::array<uint8_t, 3>{uint8_t(orange.r), uint8_t(orange.g), uint8_t(orange.b)}
                        : std::array<uint8_t, 3>{128, 128, 128};
    });
    const Source sources[] = {
        {"colour picker", {40, 160, 220}},
        {"V over the model", orange},
        {"swatch palette", {200, 60, 120}},
        {"round menu table", {90, 200, 50}},
    };
    constexpr int kSources = int(std::size(sources));

    testing_support::ModalAnswers answers({1});  // "Ok" of the import question
    auto* script = new Script;
    // Where the plate shows on the screen: its orange quarter, and the grey
    // span of the rows that the strokes follow.
    int orangeAt[2] = {0, 0};
    int rows[kSources] = {}, spans[kSources][2] = {};
    Rgb penTaken[kSources] = {}, onScreen[kSources] = {};
    Shot shot;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(5);
    road::Chord(*script, {'2'});  // the unlit colour view: the paint shows as it is
    script->Wait(4);
    script->Do([&] {
        shot.Take();
        const float* w = app::Frame().workViewport;
        const int x0 = int(w[0]) + 2, x1 = int(w[0] + w[2]) - 2, y0 = int(w[1]) + 2, y1 = int(w[1] + w[3]) - 2;
        auto at = [&](int x, int y) {
            const uint8_t* p = shot.At(x, y);
            return Rgb{p[0], p[1], p[2]};
        };
        long ox = 0, oy = 0, on = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Distance(at(x, y), orange) <= 12) ox += x, oy += y, ++on;
        if (on) orangeAt[0] = int(ox / on), orangeAt[1] = int(oy / on);
        PlateRows(shot, kSources, rows, spans);
    });
    const auto pen = [] {
        const float* c = ui::opt::GeneralPen.Color;  // blue, green, red
        return Rgb{int(std::lround(c[2] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[0] * 255))};
    };
    const auto word = [](const Rgb& c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b); };
    for (int k = 0; k < kSources; ++k) {
        const Rgb c = sources[k].colour;
        switch (k) {
        case 0:  // a drag over the dock picker sets its first slot
            script->Do([c] {
                const float bgr[3] = {c.b / 255.0f, c.g / 255.0f, c.r / 255.0f};
                ui::ColorPicker().SetColor(0, bgr);
            });
            break;
        case 1:  // V with the pointer over the texture's coloured quarter
            script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, orangeAt[0], orangeAt[1]); });
            script->Wait(3);
            script->Do([] { Key(win32::WM_KEYDOWN, 'V'); });
            script->Do([] { Key(win32::WM_KEYUP, 'V'); });
            script->Wait(3);
            break;
        case 2:  // a swatch of the palette clicked
            script->Do([c, word] {
                paint::SwatchPalette.Add(word(c));
                ui::PickPaletteColor(paint::SwatchPalette.NValues - 1);
            });
            break;
        default:  // a slot of the round colour menu's table clicked
            script->Do([c, word] {
                ui::LoadPaletteTable64();
                ui::PaletteTable64[7] = word(c);
                ui::RoundMenuPick(7);
            });
            break;
        }
        script->Do([&, k] {
            penTaken[k] = pen();
            Post(win32::WM_MOUSEMOVE, 0, spans[k][0], rows[k]);
            Post(win32::WM_LBUTTONDOWN, 1, spans[k][0], rows[k]);
        });
        DragStroke(*script, rows[k], spans[k], 12);
    }
    PointerAway(*script);
    script->Do([&] {
        shot.Take();
        // The stroke's middle third as the screen shows it: the pixel nearest
        // the colour (the pen's dabs leave no pixel of the swapped colour).
        for (int k = 0; k < kSources; ++k) {
            const int from = (2 * spans[k][0] + spans[k][1]) / 3, to = (spans[k][0] + 2 * spans[k][1]) / 3;
            onScreen[k] = {0, 0, 0};
            for (int x = from; x <= to; ++x) {
                const uint8_t* p = shot.At(x, rows[k]);
                const Rgb c{p[0], p[1], p[2]};
                if (Distance(c, sources[k].colour) < Distance(onScreen[k], sources[k].colour)) onScreen[k] = c;
            }
        }
    });
    // The colour map in every picture format the export writes.
    std::vector<std::string> maps;
    script->Do([&] {
        io::ExportOpt& o = io::ExportOptions();
        o.ExportSpecular = o.ExportNormalmap = false;
        for (int extension : {0, 1, 2, 4, 6}) {  // TGA, BMP, PNG, TIF, EXR
            const std::string folder = user + "/export" + std::to_string(extension);
            std::filesystem::create_directories(folder);
            o.ColorFileExtension = extension;
            io::SaveExportOptions();
            if (!io::RunModelExport(scene::AppScene, (folder + "/plate.obj").c_str(), 3)) continue;
            for (const auto& e : std::filesystem::directory_iterator(folder)) {
                const std::string ext = e.path().extension().string();
                if (ext != ".obj" && ext != ".mtl") maps.push_back(e.path().string());
            }
        }
    });
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    for (int k = 0; k < kSources; ++k) {
        SCOPED_TRACE(sources[k].name);
        const Rgb want = sources[k].colour;
        EXPECT_LE(Distance(penTaken[k], want), 3) << "pen " << penTaken[k].r << "," << penTaken[k].g << ","
                                                   << penTaken[k].b;
        EXPECT_LE(Distance(onScreen[k], want), 24)
            << "screen " << onScreen[k].r << "," << onScreen[k].g << "," << onScreen[k].b;
    }
    std::set<std::string> kinds;
    for (const std::string& map : maps) {
        SCOPED_TRACE(map);
        const std::vector<Rgb> pixels = PixelsOf(map);
        if (pixels.empty()) continue;
        kinds.insert(std::filesystem::path(map).extension().string());
        for (const Source& s : sources) {
            SCOPED_TRACE(s.name);
            const Rgb swapped{s.colour.b, s.colour.g, s.colour.r};
            EXPECT_GT(Near(pixels, s.colour), 100);
            EXPECT_EQ(Near(pixels, swapped), 0);
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{".bmp", ".exr", ".png", ".tga", ".tif"}));
}

// The list of the colour channel's usage pop-up under the pen bar, wherever
// the interface holds it.
ui::ComboBox* ColourList() {
    for (ui::BaseWidget* top : ui::TopLevelWidgets())
        if (top && !top->Dead)
            if (auto* list = dynamic_cast<ui::ComboBox*>(top->FindChild("ChannelColourChoice", true))) return list;
    return nullptr;
}

// A primary swatch of the interface (the tools panel's, or the colour
// channel panel's), by its hint.
ui::BaseWidget* PrimarySwatch() {
    const std::string hint = ui::GetLocalizedText("SEL_COLOR_HINT");
    std::function<ui::BaseWidget*(ui::BaseWidget*)> find = [&](ui::BaseWidget* w) -> ui::BaseWidget* {
        if (!w || w->Dead) return nullptr;
        if (w->Hint == hint) return w;
        for (ui::BaseWidget* c : w->Children)
            if (ui::BaseWidget* f = find(c)) return f;
        return nullptr;
    };
    for (ui::BaseWidget* top : ui::TopLevelWidgets())
        if (ui::BaseWidget* f = find(top)) return f;
    return nullptr;
}

// The colour list of the pen's colour channel ("USE_COLOR") as a painter
// uses it: red as the first colour and green as the second in the dock
// picker, then one stroke for each entry of the list, chosen in the list
// itself. The first entry paints red alone; the second paints some dabs
// green; the third blends the two, so that red and green both show in one
// pixel. A right click on the primary swatch then switches the colour off:
// the fourth stroke paints white.
TEST_F(ColourRoad, TheColourListAndTheSwatchSwitchPaintWhatTheyShow) {
    const std::string obj = user + "/plate.obj";
    std::ofstream(obj) << "mtllib plate.mtl\nusemtl skin\n" << testing_support::PlateObj(16);
    std::ofstream(user + "/plate.mtl") << "newmtl skin\nmap_Kd plate.tga\n";
    std::ofstream(user + "/plate.tga", std::ios::binary)
        << testing_support::Tga24(256, 256, [](int, int) { return std::array<uint8_t, 3>{128, 128, 128}; });
    constexpr int kModes = 3;  // "USE_1ST_COLOR", "USE_ONEOF_COLORS", "USE_RANDOM_COLOR"
    constexpr int kStrokes = kModes + 1;  // and one with the colour switched off

    testing_support::ModalAnswers answers({1});  // "Ok" of the import question
    auto* script = new Script;
    int rows[kStrokes] = {}, spans[kStrokes][2] = {};
    bool listFound[kModes] = {}, swatchFound = false, colourOffAfterClick = false;
    float second[3] = {-1, -1, -1};
    // Per stroke: pixels of its middle third that are red alone, green alone,
    // and red and green together.
    int red[kStrokes] = {}, green[kStrokes] = {}, both[kStrokes] = {}, white[kStrokes] = {}, seen[kStrokes] = {};
    Shot shot;
    script->Until([] { return scene::AppScene.Faces.Count() > 0 && ColourList() != nullptr; });
    script->Wait(5);
    road::Chord(*script, {'2'});  // the unlit colour view
    script->Wait(4);
    script->Do([&] {
        shot.Take();
        PlateRows(shot, kStrokes, rows, spans);
        // Red first, green second, as a drag over the dock picker's two
        // slots sets them (blue, green, red).
        const float redBgr[3] = {0, 0, 1}, greenBgr[3] = {0, 1, 0};
        ui::ColorPicker().SetColor(0, redBgr);
        ui::ColorPicker().SetColor(1, greenBgr);
        for (int i = 0; i < 3; ++i) second[i] = ui::opt::GeneralPen.Color2[i];
    });
    for (int k = 0; k < kStrokes; ++k) {
        script->Until([&, k] {
            // The entry chosen in the colour channel's list, as a click on it
            // in the drop-down does; for the last stroke the first entry and
            // a right click on the primary swatch. A list the interface is
            // building anew is waited for.
            ui::ComboBox* list = ColourList();
            if (!list) return false;
            if (k < kModes) listFound[k] = true;
            list->Choose(k < kModes ? k : 0);
            if (k == kModes) {
                ui::BaseWidget* swatch = PrimarySwatch();
                swatchFound = swatch != nullptr;
                if (swatch) swatch->SendEvent(ui::kEventRightUp);
                colourOffAfterClick = !paint::UseCurrentColor;
            }
            Post(win32::WM_MOUSEMOVE, 0, spans[k][0], rows[k]);
            Post(win32::WM_LBUTTONDOWN, 1, spans[k][0], rows[k]);
            return true;
        });
        DragStroke(*script, rows[k], spans[k], 24);
    }
    PointerAway(*script);
    script->Do([&] {
        shot.Take();
        for (int k = 0; k < kStrokes; ++k) {
            const int from = (2 * spans[k][0] + spans[k][1]) / 3, to = (spans[k][0] + 2 * spans[k][1]) / 3;
            for (int x = from; x <= to; ++x)
                for (int dy = -2; dy <= 2; ++dy) {
                    const uint8_t* p = shot.At(x, rows[k] + dy);
                    ++seen[k];
                    if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white[k];
                    // Blue stays 0 in paint of red and green; the grey
                    // between dabs and its blends hold as much blue as green.
                    if (p[2] > 25) continue;
                    if (p[0] > 200 && p[1] < 40) ++red[k];
                    else if (p[1] > 200 && p[0] < 40) ++green[k];
                    else if (p[0] > 50 && p[1] > 50) ++both[k];
                }
        }
        // The list back to its first entry and the colour on, for the rest
        // of the process.
        paint::ColorChoice = 0;
        paint::UseCurrentColor = true;
    });
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    EXPECT_FLOAT_EQ(second[0], 0.0f);
    EXPECT_FLOAT_EQ(second[1], 1.0f);
    EXPECT_FLOAT_EQ(second[2], 0.0f);
    for (int k = 0; k < kStrokes; ++k) {
        if (k < kModes) EXPECT_TRUE(listFound[k]) << "list entry " << k;
        std::printf("stroke %d: red %d, green %d, both %d, white %d of %d pixels\n", k, red[k], green[k], both[k],
                    white[k], seen[k]);
    }
    // The first colour alone.
    EXPECT_GT(red[0], seen[0] / 2);
    EXPECT_EQ(green[0], 0);
    EXPECT_EQ(both[0], 0);
    // One of the two for each dab: green shows beside red.
    EXPECT_GT(green[1], 0);
    EXPECT_GT(red[1], 0);
    // Blends of the two.
    EXPECT_GT(both[2], 10);
    // The colour switched off: white, no red.
    EXPECT_TRUE(swatchFound);
    EXPECT_TRUE(colourOffAfterClick);
    EXPECT_GT(white[kModes], seen[kModes] / 4);
    EXPECT_EQ(red[kModes], 0);
}

}  // namespace
