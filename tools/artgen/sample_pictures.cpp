// The previews of the start window's sample cells: one folder per row, the
// file name naming the sample.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/artgen/artgen.h"
#include "tools/artgen/canvas.h"

namespace artgen {

namespace {

// The drawing code below uses literal pixel positions for a 96-pixel cell (48 is the middle), so
// changing this value alone resizes the canvas without scaling or recentring the shapes.
constexpr int kCell = 96;
constexpr float kPi = 3.14159265358979f;

// Takes a unit normal in picture axes: x right, y down, z towards the viewer. The weights form a
// nearly unit light direction from the upper left and front. A normal facing the viewer (0, 0, 1)
// gets diffuse 0.62, so k is about 0.78, plus a highlight of about 0.12. The 0.28 keeps the unlit
// side from going black. Alpha is forced to 1, whatever the input colour has.
Rgba Lit(const Rgba& c, float nx, float ny, float nz) {
    const float diffuse = std::max(0.0f, nx * -0.5f + ny * -0.6f + nz * 0.62f);
    const float shine = std::pow(std::max(0.0f, nz * 0.9f + diffuse * 0.1f), 24.0f) * 0.3f;
    const float k = 0.28f + 0.8f * diffuse;
    return {c.r * k + shine, c.g * k + shine, c.b * k + shine, 1};
}

// A lit sphere; `surface` colours each point by its normal.
void Ball(Canvas& c, float cx, float cy, float r, const std::function<Rgba(float, float, float)>& surface) {
    c.Draw([=](float x, float y) { return CircleDistance(x, y, cx, cy, r); },
           [=](float x, float y) {
               const float nx = (x - cx) / r, ny = (y - cy) / r;
               // Clamped because a point on or just past the rim can make the difference negative,
               // and the root would then be NaN.
               const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
               return Lit(surface(nx, ny, nz), nx, ny, nz);
           });
}

void Ball(Canvas& c, float cx, float cy, float r, Rgba colour) {
    Ball(c, cx, cy, r, [colour](float, float, float) { return colour; });
}

// A torus seen from above and in front: a ring of tube sections.
void Ring(Canvas& c, float cx, float cy, float R, float tube, Rgba colour) {
    // The far half first, so the near half covers it.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 96; ++k) {
            const float a = float(k) / 96 * 2 * kPi;
            // Picture y grows downwards, so a positive sine puts the section below the centre,
            // which is the near side.
            const bool near = std::sin(a) > 0;
            if (near != (pass == 1)) continue;
            // The factor 0.45 flattens the circle of centres into an ellipse, while the tube
            // sections themselves stay round.
            const float x = cx + std::cos(a) * R, y = cy + std::sin(a) * R * 0.45f;
            Ball(c, x, y, tube, colour);
        }
}

Rgba Band(float nx, float ny, Rgba base, Rgba paint) {
    // The stripe passes through the centre and slopes down to the right. It reaches 0.22 of the
    // radius above and below its middle line, about 8 pixels each way on the 38-pixel sphere.
    return std::fabs(ny - nx * 0.45f) < 0.22f ? paint : base;
}

// A grid of quads in perspective: the plane sample.
void Plane(Canvas& c, Rgba fill, Rgba wire) {
    auto at = [](float u, float v, float& x, float& y) {
        // Dividing by depth narrows the far edge: at v = 0 the plane runs from x 8 to 88 at y 76,
        // at v = 1 from about 25.8 to 70.2 at y 48.2. Straight lines stay straight under this
        // mapping, so projecting the end points is enough.
        const float depth = 1 + v * 0.8f;
        x = 48 + (u - 0.5f) * 80 / depth;
        y = 76 - v * 50 / depth;
    };
    float x[4], y[4];
    // The corners go round the outline in order. The two triangles in the fill share the diagonal
    // from corner 0 to corner 2, and another order would leave part of the quad unfilled.
    at(0, 0, x[0], y[0]);
    at(1, 0, x[1], y[1]);
    at(1, 1, x[2], y[2]);
    at(0, 1, x[3], y[3]);
    c.Draw([=](float px, float py) {
        return std::min(TriangleDistance(px, py, x[0], y[0], x[1], y[1], x[2], y[2]),
                        TriangleDistance(px, py, x[0], y[0], x[2], y[2], x[3], y[3]));
    }, fill);
    // Nine lines each way, both borders included, give eight by eight quads.
    for (int k = 0; k <= 8; ++k) {
        const float t = float(k) / 8;
        float ax, ay, bx, by;
        at(t, 0, ax, ay);
        at(t, 1, bx, by);
        c.Draw([=](float px, float py) { return SegmentDistance(px, py, ax, ay, bx, by, 0.6f); }, wire);
        at(0, t, ax, ay);
        at(1, t, bx, by);
        c.Draw([=](float px, float py) { return SegmentDistance(px, py, ax, ay, bx, by, 0.6f); }, wire);
    }
}

// A folder with a plus: a model of the user's own.
void OwnModel(Canvas& c, Rgba plus) {
    c.Draw([](float x, float y) { return std::min(BoxDistance(x, y, 14, 24, 42, 34, 3), BoxDistance(x, y, 14, 30, 82, 76, 4)); },
           Hex(0xC99A3C));
    // Drawn over the darker back, so only the tab and a strip along the top of the back still
    // show.
    c.Draw([](float x, float y) { return BoxDistance(x, y, 14, 38, 82, 76, 4); }, Hex(0xE9B955));
    c.Draw([](float x, float y) { return std::min(BoxDistance(x, y, 45, 44, 51, 70, 1), BoxDistance(x, y, 35, 54, 61, 60, 1)); },
           plus);
}

// A dot pattern over the surface: the micro-vertex row; a painted band: the
// per-pixel row.
Rgba Dotted(float nx, float ny, Rgba base) {
    const float u = nx * 6, v = ny * 6;
    // The offset from the nearest grid point, from -0.5 to 0.5. Dots are a sixth of the radius
    // apart, and the limit 0.06 gives each a radius of about 0.24 of that spacing.
    const float du = u - std::round(u), dv = v - std::round(v);
    return du * du + dv * dv < 0.06f ? Grey(0.95f) : base;
}

// A failed save clears `ok` but the remaining pictures are still attempted, because the save
// stands to the left of the &&. The caller's flag carries the result, and the return value repeats
// it.
bool MakeRow(const std::string& root, const std::string& folder, bool microVertex, bool& ok) {
    const Rgba clay = Hex(0xC9C2B8), paint = Hex(0xE8452C), accent = microVertex ? Hex(0x5D9BD5) : paint;
    auto save = [&](const std::string& name, const Canvas& c) {
        ok = SaveImage(root, folder + name, c.ToImage(comms::cImage::Rgba8)) && ok;
    };
    auto surface = [&](float nx, float ny, float) {
        return microVertex ? Dotted(nx, ny, Hex(0x5D9BD5)) : Band(nx, ny, clay, paint);
    };
    {
        Canvas c(kCell, kCell);
        Ball(c, 48, 48, 38, surface);
        save("Sphere.png", c);
    }
    {
        Canvas c(kCell, kCell);
        Ring(c, 48, 50, 28, 11, microVertex ? Hex(0x5D9BD5) : clay);
        // Repaints the ring's frontmost section with a band: same tube radius, at the lowest point
        // of the flattened circle, y = 50 + 28 * 0.45 = 62.6.
        if (!microVertex) Ball(c, 48, 50 + 28 * 0.45f, 11, [&](float nx, float ny, float) { return Band(nx, ny, clay, paint); });
        save("Torus.png", c);
    }
    {
        Canvas c(kCell, kCell);
        Plane(c, microVertex ? Hex(0x5D9BD5) : clay, Grey(0.15f, 0.6f));
        if (!microVertex)
            c.Draw([](float x, float y) { return CircleDistance(x, y, 50, 58, 9); }, paint);
        save("plane1x1.png", c);
    }
    {
        Canvas c(kCell, kCell);
        OwnModel(c, accent);
        save("your_custom.png", c);
    }
    return ok;
}

// The code is the index into kVoxelNames in MakeSamplePictures, so the cases and the names must
// keep the same order.
Canvas VoxelCell(int code) {
    Canvas c(kCell, kCell);
    const Rgba clay = Hex(0xB98A6A);
    switch (code) {
        case 0: {  // a model dropped into clay
            Ball(c, 48, 62, 26, clay);
            // The arrow's tip at y 40 lies below the ball's top at y 36, so it must be drawn after
            // the ball to stay visible.
            c.Draw([](float x, float y) { return std::min(SegmentDistance(x, y, 48, 10, 48, 30, 3),
                                                          TriangleDistance(x, y, 38, 28, 58, 28, 48, 40)); },
                   Hex(0xE0E0E0));
            break;
        }
        case 1:  // an empty volume: its bounding box, dashed
            for (int k = 0; k < 12; ++k) {
                const float t0 = float(k) / 12, t1 = t0 + 0.5f / 12;
                auto edge = [&](float ax, float ay, float bx, float by) {
                    c.Draw([=](float x, float y) {
                        return SegmentDistance(x, y, ax + (bx - ax) * t0, ay + (by - ay) * t0, ax + (bx - ax) * t1,
                                               ay + (by - ay) * t1, 1.2f);
                    }, Grey(0.85f));
                };
                edge(20, 20, 76, 20), edge(76, 20, 76, 76), edge(76, 76, 20, 76), edge(20, 76, 20, 20);
            }
            break;
        case 2: Ball(c, 48, 48, 12, clay); break;
        case 3: Ball(c, 48, 48, 24, clay); break;
        case 4: Ball(c, 48, 48, 40, clay); break;
        case 5: {  // a cube in three shades
            const float cx = 48, cy = 50, s = 26;
            // Four x, y pairs round the top face: (48, 24), (74, 37), (48, 50), (22, 37). The side
            // faces reuse the last three corners and drop them by s, so the faces meet without
            // gaps.
            const float top[8] = {cx, cy - s, cx + s, cy - s / 2, cx, cy, cx - s, cy - s / 2};
            c.Draw([=](float x, float y) {
                return std::min(TriangleDistance(x, y, top[0], top[1], top[2], top[3], top[4], top[5]),
                                TriangleDistance(x, y, top[0], top[1], top[4], top[5], top[6], top[7]));
            }, Mix(clay, Grey(1), 0.25f));
            c.Draw([=](float x, float y) {
                return std::min(TriangleDistance(x, y, cx - s, cy - s / 2, cx, cy, cx, cy + s),
                                TriangleDistance(x, y, cx - s, cy - s / 2, cx, cy + s, cx - s, cy + s / 2));
            }, clay);
            c.Draw([=](float x, float y) {
                return std::min(TriangleDistance(x, y, cx, cy, cx + s, cy - s / 2, cx + s, cy + s / 2),
                                TriangleDistance(x, y, cx, cy, cx + s, cy + s / 2, cx, cy + s));
            }, Mix(clay, Grey(0), 0.35f));
            break;
        }
        default: {  // a cylinder
            const float cx = 48, top = 26, bottom = 70, r = 24;
            c.Draw([=](float x, float y) {
                // How far the curved base hangs below `bottom`: 8.4 pixels in the middle, 0 at the
                // sides. The clamp covers points beyond the radius.
                const float e = std::sqrt(std::max(0.0f, 1 - (x - cx) * (x - cx) / (r * r))) * r * 0.35f;
                return std::max(std::fabs(x - cx) - r, std::max(top - y, y - (bottom + e)));
            }, [=](float x, float) { return Lit(clay, (x - cx) / r, 0, std::sqrt(std::max(0.0f, 1 - (x - cx) * (x - cx) / (r * r)))); });
            // The cap goes on last because its ellipse, y 17.6 to 34.4, hides the body's straight
            // upper edge at y 26. The value is exact straight above and below the centre but grows
            // more slowly than the true distance towards the sides.
            c.Draw([=](float x, float y) {
                const float dx = (x - cx) / r, dy = (y - top) / (r * 0.35f);
                return (std::sqrt(dx * dx + dy * dy) - 1) * r * 0.35f;
            }, Mix(clay, Grey(1), 0.25f));
            break;
        }
    }
    return c;
}

}  // namespace

bool MakeSamplePictures(const std::string& root) {
    bool ok = true;
    // Both rows report through `ok`, so their return values are not needed.
    MakeRow(root, "Samples/Previews/MicroVertex/", true, ok);
    MakeRow(root, "Samples/Previews/PerPixel/", false, ok);
    static const char* const kVoxelNames[] = {"merge", "empty", "sphere20", "sphere40", "sphere80", "cube", "cylinder"};
    // The bound must match the number of names, and a code above 5 draws the cylinder.
    for (int i = 0; i < 7; ++i)
        ok = SaveImage(root, std::string("Samples/Previews/Voxels/") + kVoxelNames[i] + ".png",
                       VoxelCell(i).ToImage(comms::cImage::Rgba8)) && ok;
    return ok;
}

}  // namespace artgen
