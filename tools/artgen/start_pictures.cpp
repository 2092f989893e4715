// The pictures of the start menu's tiles and of its favourite button, the
// colour picker's default picture and the program's logo.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/artgen/artgen.h"
#include "tools/artgen/canvas.h"

namespace artgen {

namespace {

constexpr int kTile = 128;
constexpr float kPi = 3.14159265358979f;

Rgba Scaled(const Rgba& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A sphere lit from the upper left, with a highlight; `surface` gives the
// colour of each point (x, y in pixels) before the light.
void ShadedSphere(Canvas& c, float cx, float cy, float r, const Paint& surface) {
    c.Draw([=](float x, float y) { return CircleDistance(x, y, cx, cy, r); },
           [=](float x, float y) {
               const float nx = (x - cx) / r, ny = (y - cy) / r;
               const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
               const float lx = -0.5f, ly = -0.6f, lz = 0.62f;
               const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
               const float shine = std::pow(std::max(0.0f, nz * 0.9f + diffuse * 0.1f), 24.0f) * 0.35f;
               Rgba p = Scaled(surface(x, y), 0.28f + 0.8f * diffuse);
               p.r += shine, p.g += shine, p.b += shine;
               p.a = 1;
               return p;
           });
}

Paint Solid(Rgba c) {
    return [c](float, float) { return c; };
}

void Line(Canvas& c, float ax, float ay, float bx, float by, float width, Rgba colour) {
    c.Draw([=](float x, float y) { return SegmentDistance(x, y, ax, ay, bx, by, width / 2); }, colour);
}

// A grid of lines over a sphere, as seen on its front: meridians and
// parallels.
void SphereGrid(Canvas& c, float cx, float cy, float r, int lines, float width, Rgba colour) {
    for (int i = 1; i < lines; ++i) {
        const float t = float(i) / float(lines);
        const float lat = (t - 0.5f) * kPi;
        const float y = cy + std::sin(lat) * r, half = std::cos(lat) * r;
        c.Draw([=](float px, float py) {
            if (std::fabs(px - cx) > half) return 1e9f;
            return std::fabs(py - y) - width / 2;
        }, colour);
        const float lon = (t - 0.5f) * kPi, k = std::sin(lon);
        c.Draw([=](float px, float py) {
            const float dy = (py - cy) / r;
            if (std::fabs(dy) > 1) return 1e9f;
            const float x = cx + k * r * std::sqrt(1 - dy * dy);
            return std::fabs(px - x) - width / 2;
        }, colour);
    }
}

Canvas PaintTile() {
    Canvas c(kTile, kTile);
    ShadedSphere(c, 60, 66, 46, [](float x, float y) {
        // A band of paint across the sphere.
        const float d = std::fabs((y - 66) - (x - 60) * 0.45f);
        return d < 12 ? Hex(0xE8452C) : Hex(0xC9C2B8);
    });
    // The brush.
    Line(c, 86, 40, 116, 10, 9, Hex(0x8A5A2B));
    Line(c, 80, 46, 90, 36, 11, Hex(0xB0B0B0));
    c.Draw([](float x, float y) { return CircleDistance(x, y, 78, 48, 7); }, Hex(0xE8452C));
    return c;
}

Canvas MicrovertexTile() {
    Canvas c(kTile, kTile);
    ShadedSphere(c, 64, 64, 50, Solid(Hex(0x5D9BD5)));
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            const float u = (float(i) - 4) / 4.5f, v = (float(j) - 4) / 4.5f;
            if (u * u + v * v > 0.92f) continue;
            const float x = 64 + u * 50, y = 64 + v * 50;
            c.Draw([=](float px, float py) { return CircleDistance(px, py, x, y, 2.2f); }, Grey(0.95f, 0.9f));
        }
    return c;
}

Canvas PtexTile() {
    Canvas c(kTile, kTile);
    const Rgba colours[4] = {Hex(0xE8A23A), Hex(0x4FA86B), Hex(0x4C7BD1), Hex(0xC75B8F)};
    // A face split into four patches, drawn slightly in perspective.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            auto corner = [](float u, float v, float& x, float& y) {
                x = 18 + u * 92 + (v - 0.5f) * 14;
                y = 22 + v * 86;
            };
            float x[4], y[4];
            corner(float(i) / 2, float(j) / 2, x[0], y[0]);
            corner(float(i + 1) / 2, float(j) / 2, x[1], y[1]);
            corner(float(i + 1) / 2, float(j + 1) / 2, x[2], y[2]);
            corner(float(i) / 2, float(j + 1) / 2, x[3], y[3]);
            const Rgba fill = colours[j * 2 + i];
            c.Draw([=](float px, float py) {
                return std::min(TriangleDistance(px, py, x[0], y[0], x[1], y[1], x[2], y[2]),
                                TriangleDistance(px, py, x[0], y[0], x[2], y[2], x[3], y[3])) + 1.5f;
            }, fill);
        }
    return c;
}

Canvas VoxelTile() {
    Canvas c(kTile, kTile);
    const Rgba clay = Hex(0xB98A6A);
    ShadedSphere(c, 60, 70, 42, Solid(clay));
    ShadedSphere(c, 88, 44, 20, Solid(clay));
    return c;
}

Canvas SurfaceTile() {
    Canvas c(kTile, kTile);
    ShadedSphere(c, 64, 64, 50, Solid(Hex(0x9FA7B0)));
    // Triangles over the front of the sphere.
    const Rgba wire = Grey(0.15f, 0.55f);
    for (int k = -3; k <= 3; ++k) {
        const float o = float(k) * 16;
        Line(c, 64 + o - 40, 24, 64 + o + 40, 104, 1.2f, wire);
        Line(c, 64 + o + 40, 24, 64 + o - 40, 104, 1.2f, wire);
    }
    for (int k = -2; k <= 2; ++k) Line(c, 20, 64 + float(k) * 16, 108, 64 + float(k) * 16, 1.2f, wire);
    // Only the part over the sphere stays.
    c.Set([](float x, float y) { return -CircleDistance(x, y, 64, 64, 50); }, Rgba{});
    return c;
}

Canvas RetopoTile() {
    Canvas c(kTile, kTile);
    ShadedSphere(c, 64, 64, 50, Solid(Hex(0x8E8E8E)));
    SphereGrid(c, 64, 64, 50, 6, 2.0f, Hex(0xFF8A2A));
    return c;
}

Canvas AutoRetopoTile() {
    Canvas c = RetopoTile();
    // A small gear: the work goes by itself.
    const float gx = 98, gy = 98;
    c.Draw([=](float x, float y) {
        const float a = std::atan2(y - gy, x - gx);
        const float r = 17 + (std::cos(a * 8) > 0 ? 4.0f : 0.0f);
        return CircleDistance(x, y, gx, gy, r);
    }, Hex(0xE0E0E0));
    c.Set([=](float x, float y) { return CircleDistance(x, y, gx, gy, 7); }, Rgba{});
    return c;
}

Canvas RecentTile() {
    Canvas c(kTile, kTile);
    c.Draw([](float x, float y) { return CircleDistance(x, y, 64, 64, 48); }, Hex(0xE9E6DF));
    c.Draw([](float x, float y) { return std::fabs(CircleDistance(x, y, 64, 64, 46)) - 4; }, Hex(0x5A7FA8));
    for (int h = 0; h < 12; ++h) {
        const float a = float(h) * kPi / 6;
        Line(c, 64 + std::cos(a) * 36, 64 + std::sin(a) * 36, 64 + std::cos(a) * 40, 64 + std::sin(a) * 40, 3,
             Grey(0.3f));
    }
    Line(c, 64, 64, 64, 32, 5, Grey(0.2f));
    Line(c, 64, 64, 86, 72, 4, Grey(0.2f));
    return c;
}

Canvas OpenTile() {
    Canvas c(kTile, kTile);
    const Rgba back = Hex(0xC99A3C), front = Hex(0xE9B955);
    c.Draw([](float x, float y) { return std::min(BoxDistance(x, y, 14, 30, 58, 46, 4), BoxDistance(x, y, 14, 38, 114, 104, 5)); },
           back);
    c.Draw([](float x, float y) { return BoxDistance(x, y, 14, 52, 114, 104, 5); }, front);
    // A page peeking out.
    c.Draw([](float x, float y) { return BoxDistance(x, y, 28, 42, 100, 58, 2); }, Grey(0.96f));
    c.Draw([](float x, float y) { return BoxDistance(x, y, 14, 56, 114, 104, 5); }, front);
    return c;
}

Canvas FavouriteStar() {
    Canvas c(16, 16);
    c.Draw([](float x, float y) {
        // A five-pointed star as the union of five thin triangles.
        float d = 1e9f;
        for (int k = 0; k < 5; ++k) {
            const float a = -kPi / 2 + float(k) * 2 * kPi / 5;
            const float b = a + kPi - 0.45f, e = a + kPi + 0.45f;
            d = std::min(d, TriangleDistance(x, y, 8 + std::cos(a) * 7.5f, 8.5f + std::sin(a) * 7.5f,
                                             8 + std::cos(b) * 3.2f, 8.5f + std::sin(b) * 3.2f,
                                             8 + std::cos(e) * 3.2f, 8.5f + std::sin(e) * 3.2f));
        }
        return std::min(d, CircleDistance(x, y, 8, 8.5f, 3.2f));
    }, Hex(0xF2C230));
    return c;
}

// A landscape at dusk with a wide range of colours to pick from: the sky
// from deep blue to orange, a sun, hills, a lake and a meadow.
Canvas PickerSky() {
    const int w = 512, h = 256;
    Canvas c(w, h);
    const float horizon = 150;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = (float(y) + 0.5f) / horizon;
            Rgba p;
            if (t < 1) {
                p = t < 0.6f ? Mix(Hex(0x1E2F6B), Hex(0x7A5C9E), t / 0.6f) : Mix(Hex(0x7A5C9E), Hex(0xF39A4A), (t - 0.6f) / 0.4f);
            } else {
                const float s = (float(y) - horizon) / float(h - horizon);
                p = Mix(Hex(0x2C6E3A), Hex(0x8DB83E), s);
            }
            p.a = 1;
            c.At(x, y) = p;
        }
    c.Draw([](float x, float y) { return CircleDistance(x, y, 360, 84, 24); }, Hex(0xFFE27A), 6.0f);
    // Hills below a wavy line, and a lake in the meadow.
    c.Draw([=](float x, float y) {
        const float ridge = horizon - 18 - 22 * std::sin(x * 0.021f) - 10 * std::sin(x * 0.057f + 1);
        return std::max(ridge - y, y - (horizon + 2));
    }, Hex(0x3B3458));
    c.Draw([=](float x, float y) {
        const float dx = (x - 330) / 130, dy = (y - horizon - 30) / 16;
        return (std::sqrt(dx * dx + dy * dy) - 1) * 16;
    }, Hex(0x4F86C6));
    return c;
}

}  // namespace

bool MakeStartMenuPictures(const std::string& root) {
    bool ok = true;
    auto save = [&](const std::string& name, const Canvas& c, int format) {
        ok = SaveImage(root, name, c.ToImage(format)) && ok;
    };
    const int rgba = comms::cImage::Rgba8;
    save("StartMenu/Images/paint.png", PaintTile(), rgba);
    save("StartMenu/Images/microvertex.png", MicrovertexTile(), rgba);
    save("StartMenu/Images/ptex.png", PtexTile(), rgba);
    save("StartMenu/Images/voxels.png", VoxelTile(), rgba);
    save("StartMenu/Images/surface.png", SurfaceTile(), rgba);
    save("StartMenu/Images/retopo.png", RetopoTile(), rgba);
    save("StartMenu/Images/autoretopo.png", AutoRetopoTile(), rgba);
    save("StartMenu/Images/recent.png", RecentTile(), rgba);
    save("StartMenu/Images/open.png", OpenTile(), rgba);
    save("StartMenu/Images/favorite.png", FavouriteStar(), rgba);
    save("PickData/sky.jpg", PickerSky(), comms::cImage::Rgb8);
    // The program's logo at the head of the About box: the painted sphere.
    save("textures/QLM.dds", PaintTile(), rgba);
    return ok;
}

}  // namespace artgen
