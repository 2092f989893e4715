// Pictures: the default backgrounds, the environment, three material
// textures, the default pen pattern and the bug-report page's pictures; and
// the default colour swatches.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/artgen/artgen.h"
#include "tools/artgen/canvas.h"

namespace artgen {

namespace {

// Fractal noise in 0..1 that tiles over `size` pixels.
float Fractal(int x, int y, int size, unsigned seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int period = 4; period <= 64; period *= 2) {
        const float scale = float(period) / float(size);
        sum += amplitude * TiledNoise((float(x) + 0.5f) * scale, (float(y) + 0.5f) * scale, period, seed + unsigned(period));
        weight += amplitude;
        amplitude *= 0.6f;
    }
    return sum / weight;
}

// A latitude-longitude sky: zenith to horizon, then a darker ground, with
// faint clouds above the horizon. Tiles around the horizontal direction.
Canvas Sky(int width, int height, float brightness) {
    Canvas c(width, height);
    const Rgba zenith = Hex(0x3C5A82), horizon = Hex(0xB8C8D8), ground = Hex(0x4A4842), nadir = Hex(0x2A2926);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float t = (float(y) + 0.5f) / float(height);  // 0 up, 1 down
            Rgba p;
            if (t < 0.5f) {
                const float s = std::pow(t / 0.5f, 2.2f);
                p = Mix(zenith, horizon, s);
                const float cloud = Fractal(x * 256 / width, y * 256 / width, 256, 7);
                p = Mix(p, Grey(0.95f), std::clamp((cloud - 0.55f) * 2.5f, 0.0f, 1.0f) * s * 0.6f);
            } else {
                p = Mix(ground, nadir, std::pow((t - 0.5f) / 0.5f, 0.7f));
            }
            p.r *= brightness;
            p.g *= brightness;
            p.b *= brightness;
            p.a = 1;
            c.At(x, y) = p;
        }
    return c;
}

// The picture background: the default background colour with a soft light
// from above and darker corners.
Canvas Backdrop() {
    const int n = 512;
    Canvas c(n, n);
    const Rgba base = Hex(0x556271);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (float(x) + 0.5f) / n - 0.5f, v = (float(y) + 0.5f) / n - 0.35f;
            const float light = 1.25f - 0.9f * std::sqrt(u * u + v * v);
            c.At(x, y) = {base.r * light, base.g * light, base.b * light, 1};
        }
    return c;
}

// A rough grey pattern that tiles in both directions.
Canvas Rock() {
    const int n = 256;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float v = Fractal(x, y, n, 1);
            const float cracks = std::fabs(Fractal(x, y, n, 99) - 0.5f) * 2;
            const float g = std::clamp((v - 0.5f) * 1.8f + 0.5f, 0.0f, 1.0f) * (0.75f + 0.25f * std::sqrt(cracks));
            c.At(x, y) = Grey(g);
        }
    return c;
}

Canvas Flat(int width, int height, Rgba colour) { return Canvas(width, height, colour); }

// The diffuse lighting ramp: dark to light with a warm middle.
Canvas DiffuseWarp() {
    Canvas c(256, 4);
    for (int x = 0; x < 256; ++x) {
        const float t = (float(x) + 0.5f) / 256;
        const Rgba p = t < 0.5f ? Mix(Hex(0x1A1820), Hex(0x8A6E5E), t / 0.5f) : Mix(Hex(0x8A6E5E), Hex(0xFFF6EA), (t - 0.5f) / 0.5f);
        for (int y = 0; y < 4; ++y) c.At(x, y) = p;
    }
    return c;
}

// The bug-report page: a banner and the three parts of its table's ground.
Canvas Banner() {
    Canvas c(640, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 640; ++x) c.At(x, y) = Mix(Hex(0x303A46), Hex(0x556271), float(y) / 63.0f);
    // A mark: three overlapping rings.
    for (int i = 0; i < 3; ++i)
        c.Draw([i](float px, float py) {
            return std::fabs(CircleDistance(px, py, 40 + 18 * float(i), 32, 16)) - 2.5f;
        }, Mix(Hex(0xFF6300), Hex(0xADADAD), float(i) / 2));
    return c;
}

// The freeze overlay patterns, 64 x 64 and tiled over the frozen areas.
Canvas FreezePattern(int kind) {
    const int n = 64;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float v = 0;
            switch (kind) {
            case 0: v = ((x / 8) + (y / 8)) % 2 ? 0.85f : 0.35f; break;      // chess
            case 1: v = 0; break;                                            // black
            case 2: v = 1; break;                                            // white
            case 3: v = ((x + y) / 6) % 2 ? 0.9f : 0.3f; break;              // dashes
            case 4: v = ((x - y + n) / 6) % 2 ? 0.9f : 0.3f; break;          // dashes the other way
            default: v = TiledNoise(float(x), float(y), 16, 7) > 0.72f ? 1.0f : 0.4f; break;  // snow
            }
            c.At(x, y) = Grey(v);
        }
    return c;
}

Canvas TablePart(int height, float topValue, float bottomValue, bool roundTop, bool roundBottom) {
    Canvas c(640, height, Hex(0xFFFFFF));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 640; ++x)
            c.At(x, y) = Mix(Grey(topValue), Grey(bottomValue), height > 1 ? float(y) / float(height - 1) : 0.0f);
    if (roundTop || roundBottom) {
        const float h = float(height);
        c.Set([=](float px, float py) {
            const float d = BoxDistance(px, py, 0, roundTop ? 0 : -20, 640, roundBottom ? h : h + 20, 10);
            return -d;  // outside the rounded box
        }, Grey(1.0f));
    }
    return c;
}

// The sky object of the panorama background: a unit sphere seen from inside
// (faces wound towards the centre), 32 columns by 16 rows, whose texture
// coordinates are the equirectangular layout of "textures/skybox.dds" (u
// round the vertical axis, v from the top).
std::string SkyObject() {
    constexpr int kColumns = 32, kRows = 16;
    constexpr double kPi = 3.14159265358979323846;
    std::string obj = "# Sky object of the panorama background\n";
    char line[96];
    for (int i = 0; i <= kRows; ++i)
        for (int j = 0; j <= kColumns; ++j) {
            const double theta = kPi * i / kRows, phi = 2 * kPi * j / kColumns;
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", std::sin(theta) * std::cos(phi), std::cos(theta),
                          std::sin(theta) * std::sin(phi));
            obj += line;
        }
    for (int i = 0; i <= kRows; ++i)
        for (int j = 0; j <= kColumns; ++j) {
            std::snprintf(line, sizeof line, "vt %.6f %.6f\n", double(j) / kColumns, double(i) / kRows);
            obj += line;
        }
    auto at = [](int i, int j) { return i * (kColumns + 1) + j + 1; };
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kColumns; ++j) {
            const int a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d);
            obj += line;
        }
    return obj;
}

}  // namespace

bool MakePictures(const std::string& root) {
    bool ok = true;
    auto save = [&](const std::string& name, const Canvas& c, int format) {
        ok = SaveImage(root, name, c.ToImage(format)) && ok;
    };
    using comms::cImage;
    save("textures/stdimage.dds", Backdrop(), cImage::Rgb8);
    save("textures/skybox.dds", Sky(1024, 512, 1.0f), cImage::Rgb8);
    save("textures/sky.dds", Sky(256, 128, 1.1f), cImage::Rgb8);
    const std::string sky = SkyObject();
    ok = SaveBytes(root, "textures/sky_object.obj", std::vector<unsigned char>(sky.begin(), sky.end())) && ok;
    save("textures/White_d.dds", Flat(8, 8, Grey(1.0f)), cImage::Rgb8);
    save("textures/Blue_n.dds", Flat(8, 8, Rgba{128.0f / 255, 128.0f / 255, 1.0f, 1}), cImage::Rgb8);
    save("textures/DiffuseWarp.dds", DiffuseWarp(), cImage::Rgb8);
    save("textures/pens/rock.tga", Rock(), cImage::R8);
    const char* const freeze[6] = {"chess", "black", "white", "dashes", "dashes2", "snow"};
    for (int i = 0; i < 6; ++i) save(std::string("textures/") + freeze[i] + ".dds", FreezePattern(i), cImage::Rgb8);
    save("textures/default.dds", Flat(8, 8, Grey(1.0f)), cImage::Rgba8);
    save("Bugreport/images/cap_quillom.jpg", Banner(), cImage::Rgb8);
    save("Bugreport/images/big_table_bkg_top.jpg", TablePart(24, 0.86f, 0.95f, true, false), cImage::Rgb8);
    save("Bugreport/images/big_table_bkg_middle.jpg", TablePart(8, 0.95f, 0.95f, false, false), cImage::Rgb8);
    save("Bugreport/images/big_table_bkg_bottom.jpg", TablePart(24, 0.95f, 0.86f, false, true), cImage::Rgb8);
    return ok;
}

bool MakeSwatches(const std::string& root) {
    // Greys, then the primaries and secondaries, then a few warm and earth
    // tones: 0xRRGGBB.
    static const unsigned kSwatches[] = {
        0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFFFFFF, 0xFF0000, 0xFF8000, 0xFFFF00,
        0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0x800000, 0x808000, 0x008000, 0x008080,
        0x000080, 0x800080, 0xF0C8A0, 0xC08060, 0x804020, 0x604830, 0x90A070, 0x5070A0,
    };
    // Version 1 of the Adobe colour swatch layout, big-endian words: the
    // version, the count, and per colour the space (0, RGB) and four words.
    std::vector<unsigned char> bytes;
    auto word = [&](unsigned v) {
        bytes.push_back((unsigned char)(v >> 8));
        bytes.push_back((unsigned char)(v & 0xFF));
    };
    const unsigned count = sizeof kSwatches / sizeof kSwatches[0];
    word(1);
    word(count);
    for (unsigned rgb : kSwatches) {
        word(0);
        for (int shift = 16; shift >= 0; shift -= 8) word(((rgb >> shift) & 0xFF) * 257);
        word(0);
    }
    return SaveBytes(root, "default.aco", bytes);
}

namespace {

constexpr float kTwoPi = 6.2831853f;

// The UV checkers, one tile each (the faces repeat it eight times over the
// UV square): 0 plain white (no checker), 1 two by two squares, 2 a four by
// four board of tinted squares with a mark in each that shows which way is
// up and which is right.
Canvas UvChecker(int kind) {
    const int n = 64;
    Canvas c(n, n, Grey(1.0f));
    if (kind == 0) return c;
    if (kind == 1) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) c.At(x, y) = ((x / 32) + (y / 32)) % 2 ? Grey(0.25f) : Grey(0.92f);
        return c;
    }
    static const unsigned kTints[4] = {0xE05050, 0x50B050, 0x5070E0, 0xE0C040};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int cx = x / 16, cy = y / 16;
            const Rgba tint = Hex(kTints[(cx + 2 * cy) % 4]);
            c.At(x, y) = (cx + cy) % 2 ? Mix(tint, Grey(0.1f), 0.45f) : Mix(tint, Grey(1.0f), 0.45f);
        }
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx) {
            const float x0 = float(cx * 16), y0 = float(cy * 16);
            // An "L": its upright towards the top of the picture, its foot to the right.
            c.Draw([=](float px, float py) { return SegmentDistance(px, py, x0 + 5, y0 + 4, x0 + 5, y0 + 12, 1); }, Grey(1.0f, 0.85f));
            c.Draw([=](float px, float py) { return SegmentDistance(px, py, x0 + 5, y0 + 12, x0 + 11, y0 + 12, 1); }, Grey(1.0f, 0.85f));
        }
    return c;
}

// A default silhouette for the sketch planes: white on black, the shape
// inside. Seen from the side (x and z) a pawn: a head, a waisted body and a
// foot; seen from above (y) its round outline.
Canvas Silhouette(bool fromAbove) {
    const int n = 256;
    Canvas c(n, n, Grey(0.0f));
    if (fromAbove) {
        c.Draw([](float px, float py) { return CircleDistance(px, py, 128, 128, 80); }, Grey(1.0f));
        return c;
    }
    c.Draw([](float px, float py) { return CircleDistance(px, py, 128, 62, 34); }, Grey(1.0f));
    c.Draw([](float px, float py) {
        // The body's half-width from the neck (y 92) down to the foot (y 196).
        if (py < 88 || py > 200) return 1e3f;
        const float t = std::clamp((py - 92) / 104, 0.0f, 1.0f);
        const float half = 18 + 44 * t * t;
        return std::fabs(px - 128) - half;
    }, Grey(1.0f));
    c.Draw([](float px, float py) { return BoxDistance(px, py, 48, 196, 208, 222, 8); }, Grey(1.0f));
    return c;
}

// The picture tool's default picture: rows of overlapping scales, and the
// matching depth (each scale rising towards its free edge).
float ScaleHeight(int x, int y, int width, int height, float* shade) {
    const float cellW = float(width) / 16, cellH = float(height) / 4;
    float best = 0, tone = 0;
    for (int row = -1; row <= 4; ++row) {
        const float offset = (row % 2) ? cellW / 2 : 0;
        for (int col = -1; col <= 16; ++col) {
            const float cx = float(col) * cellW + offset, cy = float(row) * cellH;
            float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            dx = std::fmod(dx + float(width) * 1.5f, float(width)) - float(width) / 2;
            const float r = std::sqrt(dx * dx / (cellW * cellW * 0.36f) + dy * dy / (cellH * cellH * 0.81f));
            if (r < 1 && dy > -cellH * 0.2f) {
                const float h = (1 - r) * 0.6f + std::clamp(dy / cellH, 0.0f, 1.0f) * 0.4f;
                if (h > best) best = h, tone = TiledNoise(float(col + 16), float(row + 4), 16, 11);
            }
        }
    }
    *shade = tone;
    return best;
}

void SnakeSkin(Canvas* colour, Canvas* depth) {
    const int w = colour->Width(), h = colour->Height();
    const Rgba dark = Hex(0x2E3A1E), light = Hex(0x9AA45A), belly = Hex(0xD8C890);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float tone = 0;
            const float height = ScaleHeight(x, y, w, h, &tone);
            // Diamonds of the lighter colour along the back.
            const float u = float(x) / float(w) * kTwoPi * 4, band = std::fabs(float(y) / float(h) - 0.5f) * 2;
            const float diamond = std::clamp(1 - band * 1.6f - 0.5f * std::fabs(std::sin(u)), 0.0f, 1.0f);
            Rgba p = Mix(dark, light, 0.25f + 0.5f * tone);
            p = Mix(p, belly, diamond * 0.8f);
            const float lit = 0.45f + 0.55f * height;
            colour->At(x, y) = {p.r * lit, p.g * lit, p.b * lit, 1};
            depth->At(x, y) = Grey(height);
        }
}

// The picture slot's placeholder: a framed landscape glyph (a hill and a
// sun) on a grey board.
Canvas ChoosePicture() {
    const int n = 128;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) c.At(x, y) = ((x / 16) + (y / 16)) % 2 ? Grey(0.42f) : Grey(0.5f);
    c.Draw([](float px, float py) { return std::fabs(BoxDistance(px, py, 24, 32, 104, 96, 4) + 2) - 2; }, Grey(0.85f));
    c.Draw([](float px, float py) { return CircleDistance(px, py, 82, 52, 9); }, Grey(0.85f));
    c.Draw([](float px, float py) { return TriangleDistance(px, py, 30, 90, 58, 50, 86, 90); }, Grey(0.85f));
    c.Draw([](float px, float py) { return TriangleDistance(px, py, 62, 90, 80, 66, 98, 90); }, Grey(0.75f));
    return c;
}

// A dark ramp, black on the left to a dim grey on the right.
Canvas DarkRamp() {
    Canvas c(256, 4);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 4; ++y) c.At(x, y) = Grey(0.35f * (float(x) + 0.5f) / 256);
    return c;
}

}  // namespace

bool MakeToolPictures(const std::string& root) {
    bool ok = true;
    auto save = [&](const std::string& name, const Canvas& c, int format) {
        ok = SaveImage(root, name, c.ToImage(format)) && ok;
    };
    using comms::cImage;
    // The paint model's defaults: the colour of a model without a texture,
    // the normal texture of one without relief (white, no gloss) and the
    // specular colour of one without a specular texture.
    save("textures/grey.dds", Flat(8, 8, Grey(0.5f)), cImage::Rgb8);
    save("textures/whitet.dds", Flat(8, 8, Grey(1.0f, 0.0f)), cImage::Rgba8);
    save("textures/emptygrey.dds", Flat(8, 8, Grey(0.5f)), cImage::Rgb8);
    // The textures that the surface shaders sample as CustomSampler1 to 8,
    // white until the user chooses pictures, in the base shader's folder and
    // in the installed custom shader's.
    for (int k = 1; k <= 8; ++k) {
        const std::string file = "CustomSampler" + std::to_string(k) + ".dds";
        save("Shaders/" + file, Flat(8, 8, Grey(1.0f)), cImage::Rgba8);
        save("Shaders/Custom/Default/" + file, Flat(8, 8, Grey(1.0f)), cImage::Rgba8);
    }
    // The texture of the immediate triangle batches: white, so that they
    // keep their vertex colours.
    save("Levels/Uv/Uv_d.dds", Flat(8, 8, Grey(1.0f)), cImage::Rgba8);
    for (int k = 0; k < 3; ++k) save("textures/checker" + std::to_string(k) + ".tga", UvChecker(k), cImage::Rgb8);
    save("textures/x.png", Silhouette(false), cImage::Rgba8);
    save("textures/y.png", Silhouette(true), cImage::Rgba8);
    save("textures/z.png", Silhouette(false), cImage::Rgba8);
    Canvas skin(512, 128), skinDepth(512, 128);
    SnakeSkin(&skin, &skinDepth);
    save("textures/Pictures/Snake skin.jpg", skin, cImage::Rgb8);
    save("textures/Pictures/Snake skin depth.jpg", skinDepth, cImage::Rgb8);
    save("textures/Pictures/ChooseTexture.dds", ChoosePicture(), cImage::Rgb8);
    save("textures/darkgrad.tga", DarkRamp(), cImage::Rgb8);
    return ok;
}

}  // namespace artgen
