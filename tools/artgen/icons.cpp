// Icon sheets and single icons: plain glyphs on a transparent ground, drawn
// white or dark so that the drawing's colour tints them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/artgen/artgen.h"
#include "tools/artgen/canvas.h"

namespace artgen {

namespace {

constexpr float kPi = 3.14159265f;

// Shapes in a unit cell (0..1 on both axes, y down), scaled to the cell.
struct Cell {
    float x, y, size;
    float X(float u) const { return x + u * size; }
    float Y(float v) const { return y + v * size; }
    float L(float d) const { return d * size; }
};

void Line(Canvas& c, const Cell& k, float u0, float v0, float u1, float v1, float width, Rgba colour) {
    c.Draw([=](float px, float py) { return SegmentDistance(px, py, k.X(u0), k.Y(v0), k.X(u1), k.Y(v1), k.L(width) / 2); },
           colour);
}

void Triangle(Canvas& c, const Cell& k, float u0, float v0, float u1, float v1, float u2, float v2, Rgba colour) {
    c.Draw([=](float px, float py) {
        return TriangleDistance(px, py, k.X(u0), k.Y(v0), k.X(u1), k.Y(v1), k.X(u2), k.Y(v2));
    }, colour);
}

void Disc(Canvas& c, const Cell& k, float u, float v, float r, Rgba colour) {
    c.Draw([=](float px, float py) { return CircleDistance(px, py, k.X(u), k.Y(v), k.L(r)); }, colour);
}

void Ring(Canvas& c, const Cell& k, float u, float v, float r, float width, Rgba colour) {
    c.Draw([=](float px, float py) { return std::fabs(CircleDistance(px, py, k.X(u), k.Y(v), k.L(r))) - k.L(width) / 2; },
           colour);
}

void Box(Canvas& c, const Cell& k, float u0, float v0, float u1, float v1, float radius, Rgba colour) {
    c.Draw([=](float px, float py) { return BoxDistance(px, py, k.X(u0), k.Y(v0), k.X(u1), k.Y(v1), k.L(radius)); },
           colour);
}

void Frame(Canvas& c, const Cell& k, float u0, float v0, float u1, float v1, float radius, float width, Rgba colour) {
    c.Draw([=](float px, float py) {
        return std::fabs(BoxDistance(px, py, k.X(u0), k.Y(v0), k.X(u1), k.Y(v1), k.L(radius)) + k.L(width) / 2) -
               k.L(width) / 2;
    }, colour);
}

// An open eye: the outline of a lens between two arcs and a round pupil.
void Eye(Canvas& c, const Cell& k, Rgba colour) {
    c.Draw([=](float px, float py) {
        const float upper = CircleDistance(px, py, k.X(0.5f), k.Y(0.5f + 0.36f), k.L(0.5f));
        const float lower = CircleDistance(px, py, k.X(0.5f), k.Y(0.5f - 0.36f), k.L(0.5f));
        return std::fabs(std::max(upper, lower)) - k.L(0.09f) / 2;
    }, colour);
    Disc(c, k, 0.5f, 0.5f, 0.11f, colour);
}

// An arrow from (u0, v0) to (u1, v1) with a head.
void Arrow(Canvas& c, const Cell& k, float u0, float v0, float u1, float v1, float width, Rgba colour) {
    const float dx = u1 - u0, dy = v1 - v0, len = std::hypot(dx, dy);
    const float ux = dx / len, uy = dy / len, head = 0.22f;
    const float bx = u1 - ux * head, by = v1 - uy * head;
    Line(c, k, u0, v0, bx, by, width, colour);
    Triangle(c, k, u1, v1, bx - uy * head * 0.8f, by + ux * head * 0.8f, bx + uy * head * 0.8f, by - ux * head * 0.8f,
             colour);
}

// A curved arrow along a circle from angle a0 to a1 (radians, y down).
void CurvedArrow(Canvas& c, const Cell& k, float u, float v, float r, float a0, float a1, float width, Rgba colour) {
    const int steps = 16;
    for (int i = 0; i < steps; ++i) {
        const float t0 = a0 + (a1 - a0) * float(i) / steps, t1 = a0 + (a1 - a0) * float(i + 1) / steps;
        Line(c, k, u + r * std::cos(t0), v + r * std::sin(t0), u + r * std::cos(t1), v + r * std::sin(t1), width, colour);
    }
    const float ex = u + r * std::cos(a1), ey = v + r * std::sin(a1);
    const float dir = a1 > a0 ? 1.0f : -1.0f;
    const float tx = -std::sin(a1) * dir, ty = std::cos(a1) * dir;  // direction of travel
    const float nx = std::cos(a1), ny = std::sin(a1), h = 0.16f;
    Triangle(c, k, ex + tx * h, ey + ty * h, ex + nx * h * 0.8f, ey + ny * h * 0.8f, ex - nx * h * 0.8f,
             ey - ny * h * 0.8f, colour);
}

void Star(Canvas& c, const Cell& k, float u, float v, float r, Rgba colour) {
    for (int i = 0; i < 5; ++i) {
        const float a = -kPi / 2 + float(i) * 2 * kPi / 5;
        const float b0 = a - kPi / 5, b1 = a + kPi / 5, inner = r * 0.42f;
        Triangle(c, k, u + r * std::cos(a), v + r * std::sin(a), u + inner * std::cos(b0), v + inner * std::sin(b0),
                 u + inner * std::cos(b1), v + inner * std::sin(b1), colour);
    }
    Disc(c, k, u, v, r * 0.45f, colour);
}

// One glyph of the tool icon sheet: a base figure by index, varied by a
// second figure so that neighbouring cells differ.
void ToolGlyph(Canvas& c, const Cell& k, int index, Rgba ink) {
    const Rgba soft{ink.r, ink.g, ink.b, ink.a * 0.55f};
    switch (index % 12) {
        case 0: Disc(c, k, 0.5f, 0.5f, 0.28f, ink); break;
        case 1: Ring(c, k, 0.5f, 0.5f, 0.28f, 0.09f, ink); break;
        case 2: Box(c, k, 0.22f, 0.22f, 0.78f, 0.78f, 0.06f, ink); break;
        case 3: Frame(c, k, 0.2f, 0.2f, 0.8f, 0.8f, 0.08f, 0.09f, ink); break;
        case 4: Triangle(c, k, 0.5f, 0.16f, 0.84f, 0.8f, 0.16f, 0.8f, ink); break;
        case 5:
            Line(c, k, 0.22f, 0.78f, 0.74f, 0.26f, 0.14f, ink);
            Disc(c, k, 0.22f, 0.78f, 0.1f, ink);
            break;
        case 6: Star(c, k, 0.5f, 0.52f, 0.34f, ink); break;
        case 7:
            Line(c, k, 0.2f, 0.5f, 0.8f, 0.5f, 0.12f, ink);
            Line(c, k, 0.5f, 0.2f, 0.5f, 0.8f, 0.12f, ink);
            break;
        case 8: Arrow(c, k, 0.2f, 0.8f, 0.8f, 0.2f, 0.1f, ink); break;
        case 9: CurvedArrow(c, k, 0.5f, 0.52f, 0.28f, -kPi * 0.9f, kPi * 0.5f, 0.09f, ink); break;
        case 10:
            for (int i = 0; i < 3; ++i) Line(c, k, 0.2f, 0.3f + 0.2f * float(i), 0.8f, 0.3f + 0.2f * float(i), 0.08f, ink);
            break;
        default:
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) Disc(c, k, 0.27f + 0.23f * float(i), 0.27f + 0.23f * float(j), 0.07f, ink);
            break;
    }
    // The second figure: a small mark in one of four corners.
    const int mark = (index / 12) % 5;
    if (mark == 0) return;
    const float u = (mark == 1 || mark == 3) ? 0.84f : 0.16f, v = mark <= 2 ? 0.16f : 0.84f;
    Disc(c, k, u, v, 0.09f, soft);
}

// One icon of the layer panel's sheet (16 x 16 cells, 16 by 2): add, delete,
// duplicate, shader, empty copy, mirror, resolution, coarser copy, clear,
// cache and restore, stored colour.
void LayerGlyph(Canvas& c, const Cell& k, int index, Rgba ink) {
    switch (index) {
        case 0:
            Line(c, k, 0.2f, 0.5f, 0.8f, 0.5f, 0.14f, ink);
            Line(c, k, 0.5f, 0.2f, 0.5f, 0.8f, 0.14f, ink);
            break;
        case 1:
            Line(c, k, 0.25f, 0.25f, 0.75f, 0.75f, 0.14f, ink);
            Line(c, k, 0.25f, 0.75f, 0.75f, 0.25f, 0.14f, ink);
            break;
        case 2:  // merge down: the upper layer pours into the lower one
            Box(c, k, 0.14f, 0.1f, 0.86f, 0.3f, 0.03f, ink);
            Box(c, k, 0.14f, 0.7f, 0.86f, 0.9f, 0.03f, ink);
            Arrow(c, k, 0.5f, 0.28f, 0.5f, 0.68f, 0.12f, ink);
            break;
        case 4: Arrow(c, k, 0.5f, 0.88f, 0.5f, 0.12f, 0.14f, ink); break;  // move up
        case 5: Arrow(c, k, 0.5f, 0.12f, 0.5f, 0.88f, 0.14f, ink); break;  // move down
        case 3:
            Frame(c, k, 0.14f, 0.14f, 0.62f, 0.62f, 0.05f, 0.09f, ink);
            Box(c, k, 0.38f, 0.38f, 0.86f, 0.86f, 0.05f, ink);
            break;
        case 6: Disc(c, k, 0.5f, 0.5f, 0.32f, ink); break;
        case 7: Frame(c, k, 0.18f, 0.18f, 0.82f, 0.82f, 0.05f, 0.08f, ink); break;
        case 8:
            Line(c, k, 0.5f, 0.12f, 0.5f, 0.88f, 0.07f, ink);
            Triangle(c, k, 0.42f, 0.25f, 0.42f, 0.75f, 0.12f, 0.5f, ink);
            Triangle(c, k, 0.58f, 0.25f, 0.58f, 0.75f, 0.88f, 0.5f, ink);
            break;
        case 9:
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) Box(c, k, 0.14f + 0.26f * float(i), 0.14f + 0.26f * float(j),
                                                0.34f + 0.26f * float(i), 0.34f + 0.26f * float(j), 0.02f, ink);
            break;
        case 10:
            Box(c, k, 0.14f, 0.14f, 0.48f, 0.48f, 0.02f, ink);
            Box(c, k, 0.52f, 0.52f, 0.86f, 0.86f, 0.02f, ink);
            break;
        case 11:
            Frame(c, k, 0.2f, 0.2f, 0.8f, 0.8f, 0.05f, 0.08f, ink);
            Line(c, k, 0.3f, 0.7f, 0.7f, 0.3f, 0.1f, ink);
            break;
        case 12:  // select the group's faces: four faces inside the corners of a selection
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) Box(c, k, 0.26f + 0.28f * float(i), 0.26f + 0.28f * float(j),
                                                0.46f + 0.28f * float(i), 0.46f + 0.28f * float(j), 0.02f, ink);
            for (const float x : {0.1f, 0.9f})
                for (const float y : {0.1f, 0.9f}) {
                    Line(c, k, x, y, x + (x < 0.5f ? 0.2f : -0.2f), y, 0.08f, ink);
                    Line(c, k, x, y, x, y + (y < 0.5f ? 0.2f : -0.2f), 0.08f, ink);
                }
            break;
        case 13:  // the selected faces into the group: a face, an arrow, the group's frame
            Box(c, k, 0.06f, 0.38f, 0.3f, 0.62f, 0.02f, ink);
            Arrow(c, k, 0.3f, 0.5f, 0.7f, 0.5f, 0.1f, ink);
            Frame(c, k, 0.56f, 0.16f, 0.94f, 0.84f, 0.04f, 0.07f, ink);
            break;
        case 14:
            Frame(c, k, 0.14f, 0.5f, 0.86f, 0.88f, 0.04f, 0.08f, ink);
            Arrow(c, k, 0.5f, 0.1f, 0.5f, 0.62f, 0.12f, ink);
            break;
        case 15:
            Frame(c, k, 0.14f, 0.5f, 0.86f, 0.88f, 0.04f, 0.08f, ink);
            Arrow(c, k, 0.5f, 0.66f, 0.5f, 0.1f, 0.12f, ink);
            break;
        case 16:
            Disc(c, k, 0.34f, 0.4f, 0.2f, Hex(0xD04040));
            Disc(c, k, 0.66f, 0.4f, 0.2f, Hex(0x40B040));
            Disc(c, k, 0.5f, 0.68f, 0.2f, Hex(0x4060D0));
            break;
        default: break;
    }
}

// The engine's tool-bar icons (24 x 24 cells).
void ToolBarGlyph(Canvas& c, const Cell& k, int index) {
    const Rgba ink = Hex(0x202020), paper = Hex(0xF4F4F4), accent = Hex(0x3060B0), folder = Hex(0xD8B050);
    switch (index) {
        case 0:  // open
            Box(c, k, 0.12f, 0.3f, 0.88f, 0.8f, 0.04f, folder);
            Frame(c, k, 0.12f, 0.3f, 0.88f, 0.8f, 0.04f, 0.06f, ink);
            Box(c, k, 0.12f, 0.22f, 0.45f, 0.32f, 0.03f, folder);
            break;
        case 1:  // save
            Box(c, k, 0.16f, 0.16f, 0.84f, 0.84f, 0.04f, accent);
            Box(c, k, 0.3f, 0.2f, 0.7f, 0.42f, 0.02f, paper);
            Box(c, k, 0.3f, 0.58f, 0.7f, 0.84f, 0.02f, Hex(0xC0C0C0));
            break;
        case 2: Arrow(c, k, 0.82f, 0.5f, 0.16f, 0.5f, 0.14f, accent); break;  // back
        case 3: Arrow(c, k, 0.18f, 0.5f, 0.84f, 0.5f, 0.14f, accent); break;  // forward
        case 4: CurvedArrow(c, k, 0.52f, 0.56f, 0.28f, 0.0f, -kPi * 1.1f, 0.1f, accent); break;  // undo
        case 5: CurvedArrow(c, k, 0.48f, 0.56f, 0.28f, kPi, kPi * 2.1f, 0.1f, accent); break;   // redo
        case 6:  // copy
            for (int i = 0; i < 2; ++i) {
                const float o = 0.18f * float(i);
                Box(c, k, 0.16f + o, 0.14f + o, 0.62f + o, 0.68f + o, 0.02f, paper);
                Frame(c, k, 0.16f + o, 0.14f + o, 0.62f + o, 0.68f + o, 0.02f, 0.06f, ink);
            }
            break;
        case 7:  // paste
            Box(c, k, 0.18f, 0.18f, 0.82f, 0.88f, 0.04f, folder);
            Box(c, k, 0.3f, 0.3f, 0.7f, 0.8f, 0.02f, paper);
            Box(c, k, 0.36f, 0.1f, 0.64f, 0.24f, 0.03f, ink);
            break;
        case 8:  // clear
            Line(c, k, 0.22f, 0.22f, 0.78f, 0.78f, 0.14f, Hex(0xC03020));
            Line(c, k, 0.78f, 0.22f, 0.22f, 0.78f, 0.14f, Hex(0xC03020));
            break;
        case 9:  // add
            Line(c, k, 0.2f, 0.5f, 0.8f, 0.5f, 0.16f, Hex(0x30A040));
            Line(c, k, 0.5f, 0.2f, 0.5f, 0.8f, 0.16f, Hex(0x30A040));
            break;
        case 10: Arrow(c, k, 0.5f, 0.84f, 0.5f, 0.16f, 0.14f, accent); break;  // move up
        case 11: Arrow(c, k, 0.5f, 0.16f, 0.5f, 0.84f, 0.14f, accent); break;  // move down
        case 12:  // delete
            Box(c, k, 0.26f, 0.3f, 0.74f, 0.86f, 0.04f, Hex(0x909090));
            Box(c, k, 0.18f, 0.2f, 0.82f, 0.28f, 0.02f, ink);
            Box(c, k, 0.4f, 0.12f, 0.6f, 0.2f, 0.02f, ink);
            break;
        case 13: CurvedArrow(c, k, 0.5f, 0.5f, 0.3f, -kPi * 0.4f, kPi * 1.4f, 0.1f, accent); break;  // refresh
        case 14:  // settings
            for (int i = 0; i < 8; ++i) {
                const float a = float(i) * kPi / 4;
                Line(c, k, 0.5f, 0.5f, 0.5f + 0.36f * std::cos(a), 0.5f + 0.36f * std::sin(a), 0.12f, ink);
            }
            Disc(c, k, 0.5f, 0.5f, 0.26f, ink);
            Disc(c, k, 0.5f, 0.5f, 0.1f, paper);
            break;
        default:  // help
            Disc(c, k, 0.5f, 0.5f, 0.38f, accent);
            Ring(c, k, 0.5f, 0.4f, 0.13f, 0.08f, paper);
            Box(c, k, 0.46f, 0.4f, 0.54f, 0.6f, 0.0f, accent);
            Line(c, k, 0.5f, 0.53f, 0.5f, 0.6f, 0.08f, paper);
            Disc(c, k, 0.5f, 0.72f, 0.05f, paper);
            break;
    }
}

// ---- The tools' own pictures ----

struct Point {
    float u, v;
};

// A convex polygon by its corners in order (either winding); with a width,
// only its outline of that width, inside the corners.
void Polygon(Canvas& c, const Cell& k, std::vector<Point> corners, Rgba colour, float width = 0) {
    float area = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % corners.size()];
        area += a.u * b.v - b.u * a.v;
    }
    const float sign = area >= 0 ? 1.0f : -1.0f;
    c.Draw([=](float px, float py) {
        float d = -1e30f;
        for (size_t i = 0; i < corners.size(); ++i) {
            const Point& a = corners[i];
            const Point& b = corners[(i + 1) % corners.size()];
            const float ax = k.X(a.u), ay = k.Y(a.v), ex = k.X(b.u) - ax, ey = k.Y(b.v) - ay;
            const float len = std::hypot(ex, ey);
            if (len <= 0) continue;
            d = std::max(d, -sign * (ex * (py - ay) - ey * (px - ax)) / len);
        }
        return width > 0 ? std::fabs(d + k.L(width) / 2) - k.L(width) / 2 : d;
    }, colour);
}

// A band of the given width along the points, drawn as one shape so that a
// translucent band shows no beads at its joints.
void Path(Canvas& c, const Cell& k, std::vector<Point> points, float width, Rgba colour) {
    c.Draw([=](float px, float py) {
        float d = 1e30f;
        for (size_t i = 0; i + 1 < points.size(); ++i)
            d = std::min(d, SegmentDistance(px, py, k.X(points[i].u), k.Y(points[i].v), k.X(points[i + 1].u),
                                            k.Y(points[i + 1].v), k.L(width) / 2));
        return d;
    }, colour);
}

// The cubic Bezier curve from p0 to p3 with the controls p1 and p2, as points.
std::vector<Point> Bezier(Point p0, Point p1, Point p2, Point p3, int steps = 24) {
    std::vector<Point> out;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps), s = 1 - t;
        const float a = s * s * s, b = 3 * s * s * t, d = 3 * s * t * t, e = t * t * t;
        out.push_back({a * p0.u + b * p1.u + d * p2.u + e * p3.u, a * p0.v + b * p1.v + d * p2.v + e * p3.v});
    }
    return out;
}

// The points of an arc of a circle from angle a0 to a1 (radians, y down).
std::vector<Point> ArcPoints(float u, float v, float r, float a0, float a1, int steps = 20) {
    std::vector<Point> out;
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * float(i) / float(steps);
        out.push_back({u + r * std::cos(a), v + r * std::sin(a)});
    }
    return out;
}

// The corners of a rectangle of the given thickness whose middle line runs
// from a to b.
std::vector<Point> BarCorners(Point a, Point b, float thickness) {
    const float dx = b.u - a.u, dy = b.v - a.v, len = std::hypot(dx, dy);
    const float nx = -dy / len * thickness / 2, ny = dx / len * thickness / 2;
    return {{a.u + nx, a.v + ny}, {b.u + nx, b.v + ny}, {b.u - nx, b.v - ny}, {a.u - nx, a.v - ny}};
}

// Points turned by angle a (radians, clockwise on screen) around (u, v) and
// moved there.
std::vector<Point> Turned(std::vector<Point> points, float u, float v, float a) {
    const float cs = std::cos(a), sn = std::sin(a);
    for (Point& p : points) p = {u + p.u * cs - p.v * sn, v + p.u * sn + p.v * cs};
    return points;
}

// A four-pointed sparkle of radius r.
void Sparkle(Canvas& c, const Cell& k, float u, float v, float r, Rgba colour) {
    const float w = r * 0.3f;
    Polygon(c, k, {{u, v - r}, {u + w, v}, {u, v + r}, {u - w, v}}, colour);
    Polygon(c, k, {{u - r, v}, {u, v - w}, {u + r, v}, {u, v + w}}, colour);
}

// Cuts a clear gap of the given width along a segment, so that what is drawn
// next over it stands apart from what lies below.
void Gap(Canvas& c, const Cell& k, float u0, float v0, float u1, float v1, float width) {
    c.Set([=](float px, float py) { return SegmentDistance(px, py, k.X(u0), k.Y(v0), k.X(u1), k.Y(v1), k.L(width) / 2); },
          Rgba{});
}

// A drop of paint hanging from its point at (u, v - 2.2 r) down to its round
// bottom of radius r around (u, v).
void Drop(Canvas& c, const Cell& k, float u, float v, float r, Rgba colour) {
    const float h = 2.2f * r, s = std::sqrt(h * h - r * r);
    // The tangent points of the lines from the point to the circle.
    const float tv = r * r / h, tu = r * s / h;
    c.Draw([=](float px, float py) {
        const float circle = CircleDistance(px, py, k.X(u), k.Y(v), k.L(r));
        const float cone = TriangleDistance(px, py, k.X(u), k.Y(v - h), k.X(u - tu), k.Y(v - tv), k.X(u + tu),
                                            k.Y(v - tv));
        return std::min(circle, cone);
    }, colour);
}

// Cell numbers of the tool pictures on the tool icon sheet, as the tools name
// them.
enum ToolCell {
    kTextCell = 5,
    kSymmetryCell = 7,
    kRetopoCell = 23,
    kVoxelsCell = 28,
    kSculptCell = 35,
    kDrawCell = 10,
    kAirbrushCell = 11,
    kPickCell = 12,
    kFillCell = 13,
    kCurveCell = 18,
    kFreezeCell = 19,
    kMeasureCell = 20,
    kPicturesCell = 21,
    kPlaneCell = 27,
    kSmudgeCell = 29,
    kChangeColourCell = 30,
    kMagicWandCell = 31,
    kCloneCell = 40,
    kEraserCell = 45,
    kTransformCell = 48,
    kCopyPasteCell = 52,
    kResolutionCell = 56,
    kHideCell = 62,
    kChangeHeightCell = 63,
};

// The picture of the tool whose icon is the given cell of the tool sheet;
// false for a cell that no tool shows.
bool ToolPicture(Canvas& c, const Cell& k, int index, Rgba ink) {
    const Rgba soft{ink.r, ink.g, ink.b, ink.a * 0.5f};
    switch (index) {
        case kDrawCell: {  // a round brush: handle, ferrule and a full tuft drawn to a point
            Line(c, k, 0.9f, 0.1f, 0.6f, 0.4f, 0.13f, ink);
            Polygon(c, k, BarCorners({0.62f, 0.38f}, {0.48f, 0.52f}, 0.22f), ink);
            Gap(c, k, 0.55f, 0.35f, 0.67f, 0.47f, 0.05f);
            Disc(c, k, 0.36f, 0.64f, 0.15f, ink);
            Triangle(c, k, 0.5f, 0.5f, 0.24f, 0.6f, 0.08f, 0.92f, ink);
            Triangle(c, k, 0.5f, 0.5f, 0.4f, 0.76f, 0.08f, 0.92f, ink);
            Gap(c, k, 0.41f, 0.45f, 0.55f, 0.59f, 0.05f);
            return true;
        }
        case kAirbrushCell: {  // a spray can: its cap and nozzle, and the spray of dots
            Box(c, k, 0.4f, 0.38f, 0.84f, 0.94f, 0.08f, ink);
            Box(c, k, 0.48f, 0.28f, 0.76f, 0.36f, 0.02f, ink);
            Box(c, k, 0.55f, 0.14f, 0.69f, 0.28f, 0.02f, ink);
            Box(c, k, 0.46f, 0.17f, 0.56f, 0.23f, 0.0f, ink);
            Box(c, k, 0.46f, 0.54f, 0.78f, 0.76f, 0.02f, soft);
            const Point dots[] = {{0.34f, 0.2f}, {0.24f, 0.12f}, {0.24f, 0.28f}, {0.12f, 0.06f}, {0.12f, 0.2f},
                                  {0.12f, 0.36f}, {0.04f, 0.28f}, {0.04f, 0.12f}};
            for (const Point& p : dots) Disc(c, k, p.u, p.v, 0.045f, ink);
            return true;
        }
        case kChangeColourCell: {  // a drop of two tones and the arrow turning one into the other
            Drop(c, k, 0.42f, 0.64f, 0.25f, ink);
            c.Set([=](float px, float py) {
                return std::max(k.X(0.42f) - px, CircleDistance(px, py, k.X(0.42f), k.Y(0.64f), k.L(0.17f)));
            }, soft);
            CurvedArrow(c, k, 0.5f, 0.5f, 0.42f, -kPi * 0.45f, kPi * 0.05f, 0.09f, ink);
            return true;
        }
        case kChangeHeightCell: {  // a bump raised from the surface and the arrow raising it
            c.Draw([=](float px, float py) {
                const float t = (px - k.X(0.5f)) / k.L(0.26f);
                const float top = k.Y(0.86f) - k.L(0.3f) * std::exp(-t * t);
                return std::max({py - k.Y(0.9f), top - py, k.X(0.06f) - px, px - k.X(0.94f)});
            }, soft);
            Path(c, k, [] {
                std::vector<Point> p;
                for (int i = 0; i <= 32; ++i) {
                    const float u = 0.06f + 0.88f * float(i) / 32, t = (u - 0.5f) / 0.26f;
                    p.push_back({u, 0.86f - 0.3f * std::exp(-t * t)});
                }
                return p;
            }(), 0.08f, ink);
            Arrow(c, k, 0.5f, 0.4f, 0.5f, 0.02f, 0.13f, ink);
            return true;
        }
        case kSmudgeCell: {  // a finger pressing down and the smear it drags behind
            Path(c, k, Bezier({0.54f, 0.74f}, {0.36f, 0.76f}, {0.3f, 0.92f}, {0.04f, 0.9f}), 0.2f, soft);
            // The finger from the top of the cell: its outline, a joint and the nail at its tip.
            c.Draw([=](float px, float py) {
                const float body = SegmentDistance(px, py, k.X(0.8f), k.Y(-0.1f), k.X(0.6f), k.Y(0.56f), k.L(0.17f));
                return std::max(std::fabs(body + k.L(0.04f)) - k.L(0.04f), k.Y(0.0f) - py);
            }, ink);
            c.Draw([=](float px, float py) {
                const float body = SegmentDistance(px, py, k.X(0.8f), k.Y(-0.1f), k.X(0.6f), k.Y(0.56f), k.L(0.13f));
                return std::max(body, k.Y(0.0f) - py);
            }, soft);
            c.Draw([=](float px, float py) {
                return BoxDistance(px, py, k.X(0.52f), k.Y(0.52f), k.X(0.7f), k.Y(0.68f), k.L(0.06f));
            }, ink);
            Line(c, k, 0.6f, 0.24f, 0.82f, 0.3f, 0.05f, ink);
            return true;
        }
        case kCloneCell:  // a rubber stamp: knob, neck, block and the print under it
            Disc(c, k, 0.5f, 0.2f, 0.14f, ink);
            Box(c, k, 0.42f, 0.26f, 0.58f, 0.52f, 0.0f, ink);
            Box(c, k, 0.16f, 0.5f, 0.84f, 0.72f, 0.06f, ink);
            Box(c, k, 0.2f, 0.72f, 0.8f, 0.78f, 0.0f, soft);
            Box(c, k, 0.1f, 0.84f, 0.9f, 0.92f, 0.03f, ink);
            return true;
        case kTransformCell:  // a frame with its corner handles and the arrows of scaling
            Frame(c, k, 0.14f, 0.14f, 0.86f, 0.86f, 0.0f, 0.05f, soft);
            for (const float u : {0.14f, 0.86f})
                for (const float v : {0.14f, 0.86f}) Box(c, k, u - 0.09f, v - 0.09f, u + 0.09f, v + 0.09f, 0.0f, ink);
            Arrow(c, k, 0.5f, 0.5f, 0.72f, 0.28f, 0.08f, ink);
            Arrow(c, k, 0.5f, 0.5f, 0.28f, 0.72f, 0.08f, ink);
            return true;
        case kCopyPasteCell:  // a clipboard with its clip and a written sheet
            Frame(c, k, 0.16f, 0.14f, 0.84f, 0.94f, 0.06f, 0.09f, ink);
            Box(c, k, 0.34f, 0.06f, 0.66f, 0.24f, 0.04f, ink);
            for (int i = 0; i < 3; ++i) {
                const float v = 0.44f + 0.16f * float(i);
                Line(c, k, 0.32f, v, i == 2 ? 0.54f : 0.68f, v, 0.07f, soft);
            }
            return true;
        case kCurveCell: {  // a curve between two points, with the handles that bend it
            Path(c, k, Bezier({0.14f, 0.8f}, {0.26f, 0.18f}, {0.74f, 0.82f}, {0.86f, 0.2f}), 0.08f, ink);
            Line(c, k, 0.14f, 0.8f, 0.22f, 0.38f, 0.04f, soft);
            Line(c, k, 0.86f, 0.2f, 0.78f, 0.62f, 0.04f, soft);
            Disc(c, k, 0.22f, 0.38f, 0.06f, ink);
            Disc(c, k, 0.78f, 0.62f, 0.06f, ink);
            Box(c, k, 0.06f, 0.72f, 0.22f, 0.88f, 0.0f, ink);
            Box(c, k, 0.78f, 0.12f, 0.94f, 0.28f, 0.0f, ink);
            return true;
        }
        case kTextCell:  // a capital T standing on the line it follows
            Box(c, k, 0.14f, 0.1f, 0.86f, 0.26f, 0.02f, ink);
            Box(c, k, 0.41f, 0.1f, 0.59f, 0.74f, 0.02f, ink);
            Box(c, k, 0.1f, 0.12f, 0.2f, 0.32f, 0.02f, ink);
            Box(c, k, 0.8f, 0.12f, 0.9f, 0.32f, 0.02f, ink);
            Path(c, k, Bezier({0.08f, 0.9f}, {0.3f, 0.78f}, {0.7f, 0.78f}, {0.92f, 0.9f}), 0.07f, soft);
            return true;
        case kPicturesCell:  // a framed landscape laid on a curve
            Frame(c, k, 0.08f, 0.1f, 0.92f, 0.7f, 0.03f, 0.07f, ink);
            Triangle(c, k, 0.16f, 0.64f, 0.4f, 0.3f, 0.62f, 0.64f, ink);
            Triangle(c, k, 0.48f, 0.64f, 0.66f, 0.42f, 0.86f, 0.64f, soft);
            Disc(c, k, 0.7f, 0.27f, 0.08f, ink);
            Path(c, k, Bezier({0.06f, 0.86f}, {0.34f, 0.76f}, {0.62f, 0.98f}, {0.94f, 0.84f}), 0.07f, ink);
            return true;
        case kEraserCell: {  // a tilted eraser block, its rubbing end bare, on the rubbed line
            const Point a{0.22f, 0.72f}, b{0.82f, 0.24f};
            const Point m{a.u + (b.u - a.u) * 0.4f, a.v + (b.v - a.v) * 0.4f};
            Polygon(c, k, BarCorners(m, b, 0.38f), ink);
            Polygon(c, k, BarCorners(a, {m.u + 0.02f, m.v - 0.016f}, 0.38f), ink, 0.07f);
            Line(c, k, 0.06f, 0.92f, 0.5f, 0.92f, 0.07f, soft);
            return true;
        }
        case kHideCell:  // an open eye struck through: shown no more
            c.Draw([=](float px, float py) {
                const float upper = CircleDistance(px, py, k.X(0.5f), k.Y(0.5f + 0.3f), k.L(0.56f));
                const float lower = CircleDistance(px, py, k.X(0.5f), k.Y(0.5f - 0.3f), k.L(0.56f));
                return std::fabs(std::max(upper, lower) + k.L(0.05f)) - k.L(0.05f);
            }, ink);
            Disc(c, k, 0.5f, 0.5f, 0.14f, ink);
            Gap(c, k, 0.14f, 0.9f, 0.86f, 0.1f, 0.17f);
            Line(c, k, 0.16f, 0.88f, 0.84f, 0.12f, 0.09f, ink);
            return true;
        case kFreezeCell:  // a snowflake
            for (int i = 0; i < 6; ++i) {
                const float a = float(i) * kPi / 3 - kPi / 2, cs = std::cos(a), sn = std::sin(a);
                Line(c, k, 0.5f, 0.5f, 0.5f + 0.42f * cs, 0.5f + 0.42f * sn, 0.08f, ink);
                const float bu = 0.5f + 0.26f * cs, bv = 0.5f + 0.26f * sn;
                for (const float side : {-1.0f, 1.0f}) {
                    const float b = a + side * kPi / 4;
                    Line(c, k, bu, bv, bu + 0.14f * std::cos(b), bv + 0.14f * std::sin(b), 0.07f, ink);
                }
            }
            return true;
        case kFillCell: {  // a paint bucket tipped over, its paint pouring out
            const float a = kPi * 0.22f;
            const std::vector<Point> body = Turned({{-0.22f, -0.16f}, {0.22f, -0.16f}, {0.17f, 0.24f}, {-0.17f, 0.24f}},
                                                   0.4f, 0.54f, a);
            Polygon(c, k, body, ink);
            Path(c, k, Turned(ArcPoints(0.0f, -0.16f, 0.2f, kPi, 2 * kPi), 0.4f, 0.54f, a), 0.06f, ink);
            // The paint on the lip and its stream down to a drop.
            Path(c, k, {body[1], {0.84f, 0.5f}, {0.84f, 0.62f}}, 0.1f, soft);
            Drop(c, k, 0.84f, 0.8f, 0.09f, ink);
            return true;
        }
        case kMagicWandCell:  // a wand with a sparkle at its tip
            Line(c, k, 0.1f, 0.9f, 0.56f, 0.44f, 0.11f, ink);
            Gap(c, k, 0.48f, 0.42f, 0.58f, 0.52f, 0.04f);
            Sparkle(c, k, 0.68f, 0.32f, 0.26f, ink);
            Sparkle(c, k, 0.9f, 0.7f, 0.09f, ink);
            Sparkle(c, k, 0.3f, 0.14f, 0.09f, ink);
            return true;
        case kPickCell:  // an eye dropper: bulb, collar, glass tube and tip
            Line(c, k, 0.86f, 0.14f, 0.72f, 0.28f, 0.22f, ink);
            Line(c, k, 0.76f, 0.46f, 0.54f, 0.24f, 0.09f, ink);
            c.Draw([=](float px, float py) {
                return std::fabs(SegmentDistance(px, py, k.X(0.6f), k.Y(0.4f), k.X(0.24f), k.Y(0.76f), k.L(0.075f))) -
                       k.L(0.035f);
            }, ink);
            Line(c, k, 0.38f, 0.62f, 0.24f, 0.76f, 0.1f, soft);
            Line(c, k, 0.22f, 0.78f, 0.1f, 0.9f, 0.06f, ink);
            return true;
        case kPlaneCell:  // a flat plane in perspective and the arrow pressing onto it
            Polygon(c, k, {{0.04f, 0.86f}, {0.3f, 0.6f}, {0.96f, 0.6f}, {0.7f, 0.86f}}, soft);
            Polygon(c, k, {{0.04f, 0.86f}, {0.3f, 0.6f}, {0.96f, 0.6f}, {0.7f, 0.86f}}, ink, 0.07f);
            Arrow(c, k, 0.5f, 0.06f, 0.5f, 0.58f, 0.1f, ink);
            return true;
        case kMeasureCell:  // a ruler with its marks and the measured span above it
            Frame(c, k, 0.04f, 0.48f, 0.96f, 0.8f, 0.02f, 0.07f, ink);
            for (int i = 1; i < 8; ++i) {
                const float u = 0.04f + 0.115f * float(i);
                Line(c, k, u, 0.5f, u, i % 2 ? 0.6f : 0.68f, 0.05f, ink);
            }
            Arrow(c, k, 0.5f, 0.26f, 0.06f, 0.26f, 0.07f, ink);
            Arrow(c, k, 0.5f, 0.26f, 0.94f, 0.26f, 0.07f, ink);
            return true;
        case kSymmetryCell:  // a shape and its mirror image about a dashed axis
            for (int i = 0; i < 5; ++i) Box(c, k, 0.46f, 0.06f + 0.19f * float(i), 0.54f, 0.16f + 0.19f * float(i), 0.0f, ink);
            Triangle(c, k, 0.38f, 0.16f, 0.38f, 0.84f, 0.06f, 0.84f, ink);
            c.Draw([=](float px, float py) {
                return std::fabs(TriangleDistance(px, py, k.X(0.62f), k.Y(0.16f), k.X(0.62f), k.Y(0.84f), k.X(0.94f),
                                                  k.Y(0.84f)) + k.L(0.035f)) - k.L(0.035f);
            }, ink);
            return true;
        case kResolutionCell:  // a grid whose squares grow finer towards one corner
            Frame(c, k, 0.1f, 0.1f, 0.9f, 0.9f, 0.0f, 0.07f, ink);
            Line(c, k, 0.5f, 0.1f, 0.5f, 0.9f, 0.06f, ink);
            Line(c, k, 0.1f, 0.5f, 0.9f, 0.5f, 0.06f, ink);
            Line(c, k, 0.3f, 0.1f, 0.3f, 0.5f, 0.05f, ink);
            Line(c, k, 0.1f, 0.3f, 0.5f, 0.3f, 0.05f, ink);
            Line(c, k, 0.2f, 0.1f, 0.2f, 0.3f, 0.04f, ink);
            Line(c, k, 0.1f, 0.2f, 0.3f, 0.2f, 0.04f, ink);
            Box(c, k, 0.54f, 0.54f, 0.86f, 0.86f, 0.0f, soft);
            return true;
        case kSculptCell:  // a modelling tool: handle and the wire loop that carves
            Line(c, k, 0.9f, 0.1f, 0.5f, 0.5f, 0.13f, ink);
            Polygon(c, k, BarCorners({0.52f, 0.48f}, {0.42f, 0.58f}, 0.18f), ink);
            Ring(c, k, 0.28f, 0.72f, 0.17f, 0.08f, ink);
            Path(c, k, Bezier({0.04f, 0.96f}, {0.3f, 0.98f}, {0.6f, 0.86f}, {0.96f, 0.92f}, 16), 0.06f, soft);
            return true;
        case kVoxelsCell: {  // a cube built of smaller cubes
            const Point top{0.5f, 0.08f}, left{0.1f, 0.3f}, right{0.9f, 0.3f}, mid{0.5f, 0.52f};
            const Point leftLow{0.1f, 0.72f}, rightLow{0.9f, 0.72f}, low{0.5f, 0.94f};
            Polygon(c, k, {top, right, mid, left}, soft);
            Polygon(c, k, {left, mid, low, leftLow}, ink);
            Polygon(c, k, {mid, right, rightLow, low}, Rgba{ink.r, ink.g, ink.b, ink.a * 0.8f});
            // The joints between the small cubes.
            Gap(c, k, 0.3f, 0.41f, 0.3f, 0.83f, 0.05f);
            Gap(c, k, 0.1f, 0.51f, 0.5f, 0.73f, 0.05f);
            Gap(c, k, 0.7f, 0.41f, 0.7f, 0.83f, 0.05f);
            Gap(c, k, 0.5f, 0.73f, 0.9f, 0.51f, 0.05f);
            Gap(c, k, 0.3f, 0.19f, 0.7f, 0.41f, 0.04f);
            Gap(c, k, 0.7f, 0.19f, 0.3f, 0.41f, 0.04f);
            return true;
        }
        case kRetopoCell: {  // a net of quads laid over a rounded surface, its corners marked
            auto at = [](int i, int j) {
                const float u = 0.12f + 0.38f * float(i), v = 0.14f + 0.36f * float(j);
                return Point{u, v + 0.08f * (1 - (u - 0.5f) * (u - 0.5f) * 4)};
            };
            for (int i = 0; i < 3; ++i) {
                Path(c, k, {at(i, 0), at(i, 1), at(i, 2)}, 0.06f, ink);
                std::vector<Point> row;
                for (int s = 0; s <= 12; ++s) {
                    const float u = 0.12f + 0.76f * float(s) / 12;
                    row.push_back({u, 0.14f + 0.36f * float(i) + 0.08f * (1 - (u - 0.5f) * (u - 0.5f) * 4)});
                }
                Path(c, k, row, 0.06f, ink);
            }
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) Disc(c, k, at(i, j).u, at(i, j).v, 0.08f, ink);
            return true;
        }
        default: return false;
    }
}

// Check boxes and radio buttons: unchecked, checked, radio off, radio on.
Canvas Checkers(bool lightInk) {
    const Rgba box = lightInk ? Grey(0.16f) : Grey(0.97f), edge = lightInk ? Grey(0.7f) : Grey(0.3f);
    const Rgba mark = lightInk ? Grey(0.92f) : Grey(0.12f);
    Canvas c(64, 16);
    for (int cell = 0; cell < 4; ++cell) {
        const Cell k{float(cell) * 16, 0, 16};
        if (cell < 2) {
            Box(c, k, 0.15f, 0.15f, 0.85f, 0.85f, 0.1f, box);
            Frame(c, k, 0.15f, 0.15f, 0.85f, 0.85f, 0.1f, 0.08f, edge);
        } else {
            Disc(c, k, 0.5f, 0.5f, 0.36f, box);
            Ring(c, k, 0.5f, 0.5f, 0.33f, 0.08f, edge);
        }
        if (cell == 1) {
            Line(c, k, 0.28f, 0.52f, 0.44f, 0.68f, 0.13f, mark);
            Line(c, k, 0.44f, 0.68f, 0.74f, 0.32f, 0.13f, mark);
        }
        if (cell == 3) Disc(c, k, 0.5f, 0.5f, 0.17f, mark);
    }
    return c;
}

// One cell of the 3D mouse's tweak icons (80 x 64), by axis cell: move
// sideways, move up and down, push and pull, tilt, spin, roll.
void Axis(Canvas& c, int cell) {
    const Rgba ink = Grey(1.0f), shade = Grey(1.0f, 0.45f);
    const Cell k{8, 0, 64};
    Disc(c, k, 0.5f, 0.62f, 0.2f, shade);  // the device's cap
    switch (cell) {
        case 0:
            Arrow(c, k, 0.5f, 0.3f, 0.06f, 0.3f, 0.08f, ink);
            Arrow(c, k, 0.5f, 0.3f, 0.94f, 0.3f, 0.08f, ink);
            break;
        case 1:
            Arrow(c, k, 0.5f, 0.48f, 0.5f, 0.05f, 0.08f, ink);
            Arrow(c, k, 0.5f, 0.48f, 0.5f, 0.95f, 0.08f, ink);
            break;
        case 2:
            Arrow(c, k, 0.28f, 0.72f, 0.72f, 0.12f, 0.08f, ink);
            Arrow(c, k, 0.5f, 0.42f, 0.12f, 0.95f, 0.08f, ink);
            break;
        case 3: CurvedArrow(c, k, 0.5f, 0.5f, 0.34f, kPi * 0.6f, kPi * 1.4f, 0.07f, ink); break;
        case 4: CurvedArrow(c, k, 0.5f, 0.42f, 0.34f, kPi * 0.15f, kPi * 0.85f, 0.07f, ink); break;
        default: CurvedArrow(c, k, 0.5f, 0.5f, 0.36f, -kPi * 0.75f, -kPi * 0.25f, 0.07f, ink); break;
    }
}

// The six cells side by side on a 512 x 64 sheet.
Canvas MouseAxes() {
    Canvas c(512, 64);
    for (int index = 0; index < 6; ++index) {
        Canvas cell(80, 64);
        Axis(cell, index);
        c.Blit(cell, index * 80, 0);
    }
    return c;
}

Canvas SpaceMouse() {
    Canvas c(128, 128);
    const Cell k{0, 0, 128};
    Box(c, k, 0.12f, 0.55f, 0.88f, 0.86f, 0.12f, Grey(1.0f, 0.55f));  // the base
    c.Draw([](float px, float py) {
        // The cap: a flattened disc above the base.
        const float dx = (px - 64) / 40, dy = (py - 56) / 22;
        return (std::sqrt(dx * dx + dy * dy) - 1) * 22;
    }, Grey(1.0f));
    c.Draw([](float px, float py) {
        // The rim of the cap.
        const float dx = (px - 64) / 40, dy = (py - 56) / 22;
        return std::fabs((std::sqrt(dx * dx + dy * dy) - 1) * 22 + 1.5f) - 1.5f;
    }, Grey(0.7f));
    return c;
}

}  // namespace

bool MakeIcons(const std::string& root) {
    bool ok = true;
    auto save = [&](const std::string& name, const Canvas& c, int format) {
        ok = SaveImage(root, name, c.ToImage(format)) && ok;
    };
    // Tool icons, 16 x 8 cells of 32: light glyphs for light interface text,
    // dark ones for dark text; the cells of the tools hold the tools' own
    // pictures, the others plain glyphs.
    for (const bool light : {true, false}) {
        Canvas sheet(512, 256);
        const Rgba ink = light ? Grey(0.9f) : Grey(0.16f);
        for (int i = 0; i < 128; ++i) {
            Canvas cell(32, 32);
            if (!ToolPicture(cell, Cell{2, 2, 28}, i, ink)) ToolGlyph(cell, Cell{2, 2, 28}, i, ink);
            sheet.Blit(cell, (i % 16) * 32, (i / 16) * 32);
        }
        save(light ? "textures/light/baseicons.tga" : "textures/dark/baseicons.tga", sheet, comms::cImage::Rgba8);
        save(light ? "textures/light/checkers.tga" : "textures/dark/checkers.tga", Checkers(light), comms::cImage::Rgba8);
        // The property button: three dots, tinted by the interface colour.
        Canvas property(16, 16);
        for (int i = 0; i < 3; ++i) Disc(property, Cell{0, 0, 16}, 0.5f, 0.22f + 0.28f * float(i), 0.1f, Grey(light ? 0.95f : 0.2f));
        save(light ? "textures/light/property.tga" : "textures/dark/property.tga", property, comms::cImage::Rgba8);
        // The navigation bar's icons, 4 x 4 cells of 32.
        Canvas navigation(128, 128);
        for (int i = 0; i < 16; ++i) {
            Canvas cell(32, 32);
            ToolGlyph(cell, Cell{3, 3, 26}, 64 + i, ink);
            navigation.Blit(cell, (i % 4) * 32, (i / 4) * 32);
        }
        save(light ? "textures/light/Navigation.tga" : "textures/dark/Navigation.tga", navigation, comms::cImage::Rgba8);
        Canvas down(16, 16);
        Arrow(down, Cell{1, 1, 14}, 0.5f, 0.15f, 0.5f, 0.85f, 0.2f, ink);
        save(light ? "textures/light/DownArrow.tga" : "textures/dark/DownArrow.tga", down, comms::cImage::Rgba8);
        Canvas layers(256, 32);
        for (int i = 0; i < 32; ++i) {
            Canvas cell(16, 16);
            LayerGlyph(cell, Cell{1, 1, 14}, i, ink);
            layers.Blit(cell, (i % 16) * 16, (i / 16) * 16);
        }
        save(light ? "textures/light/LayersIcons.tga" : "textures/dark/LayersIcons.tga", layers, comms::cImage::Rgba8);
        // The small interface icons, 4 x 4 cells of 16: cell 0 a stroke that
        // swells with the pressure (a pressure toggle that is on), cell 1 a
        // stroke of one width (off), cell 2 a volume in voxel mode (a block),
        // cell 3 one in surface mode (a shell).
        Canvas icons16(64, 64);
        Triangle(icons16, Cell{0 + 1, 1, 14}, 0.05f, 0.5f, 0.95f, 0.15f, 0.95f, 0.85f, ink);
        Line(icons16, Cell{16 + 1, 1, 14}, 0.08f, 0.5f, 0.92f, 0.5f, 0.22f, ink);
        Box(icons16, Cell{32 + 2, 2, 12}, 0.0f, 0.0f, 1.0f, 1.0f, 0.1f, ink);
        Ring(icons16, Cell{48 + 2, 2, 12}, 0.5f, 0.5f, 0.42f, 0.16f, ink);
        save(light ? "textures/light/Icons16.tga" : "textures/dark/Icons16.tga", icons16, comms::cImage::Rgba8);
    }
    Canvas toolbar(384, 24);
    for (int i = 0; i < 16; ++i) {
        Canvas cell(24, 24);
        ToolBarGlyph(cell, Cell{2, 2, 20}, i);
        toolbar.Blit(cell, i * 24, 0);
    }
    save("textures/WindowsStandard/ToolBar.bmp", toolbar, comms::cImage::Rgba8);
    save("textures/SpaceMouse.dds", SpaceMouse(), comms::cImage::Rgba8);
    save("textures/3D-Mouse-icons.dds", MouseAxes(), comms::cImage::Rgba8);

    // The small icon sheet of the interface widgets, cells of 32.
    Canvas small(512, 256);
    for (int i = 0; i < 128; ++i) {
        Canvas cell(32, 32);
        // Cell 42 is the visibility switch of layers and objects.
        if (i == 42)
            Eye(cell, Cell{1, 1, 30}, Grey(0.9f));
        else
            ToolGlyph(cell, Cell{2, 2, 28}, i, Grey(0.9f));
        small.Blit(cell, (i % 16) * 32, (i / 16) * 32);
    }
    save("textures/icons/smallicons.dds", small, comms::cImage::Rgba8);
    // The scroll bar's arrows: up in the left half, down in the right.
    Canvas arrows(32, 16);
    {
        Canvas up(16, 16), downArrow(16, 16);
        Arrow(up, Cell{1, 1, 14}, 0.5f, 0.85f, 0.5f, 0.15f, 0.2f, Grey(0.92f));
        Arrow(downArrow, Cell{1, 1, 14}, 0.5f, 0.15f, 0.5f, 0.85f, 0.2f, Grey(0.92f));
        arrows.Blit(up, 0, 0);
        arrows.Blit(downArrow, 16, 0);
    }
    save("textures/smallicons.dds", arrows, comms::cImage::Rgba8);
    Canvas right(16, 16);
    Arrow(right, Cell{1, 1, 14}, 0.15f, 0.5f, 0.85f, 0.5f, 0.2f, Grey(0.92f));
    save("textures/RightArrow.dds", right, comms::cImage::Rgba8);
    Canvas back(16, 16);
    Arrow(back, Cell{1, 1, 14}, 0.9f, 0.5f, 0.08f, 0.5f, 0.2f, Grey(0.92f));
    save("textures/arrowback.tga", back, comms::cImage::Rgba8);
    // The tools panel: its fold arrow, the group arrows, the strip's double
    // arrow (two cells), the swap-colours arrow and the view switch.
    Canvas fold(16, 32);
    Arrow(fold, Cell{1, 9, 14}, 0.85f, 0.5f, 0.15f, 0.5f, 0.2f, Grey(0.92f));
    save("textures/icons/larrow.tga", fold, comms::cImage::Rgba8);
    Canvas down(16, 16);
    Arrow(down, Cell{1, 1, 14}, 0.5f, 0.15f, 0.5f, 0.85f, 0.2f, Grey(0.92f));
    save("textures/DownArrow.dds", down, comms::cImage::Rgba8);
    Canvas both(32, 16);
    {
        Canvas left(16, 16), twoWays(16, 16);
        Arrow(left, Cell{1, 1, 14}, 0.85f, 0.5f, 0.15f, 0.5f, 0.2f, Grey(0.92f));
        Arrow(twoWays, Cell{1, 1, 14}, 0.5f, 0.5f, 0.9f, 0.5f, 0.2f, Grey(0.92f));
        Arrow(twoWays, Cell{1, 1, 14}, 0.5f, 0.5f, 0.1f, 0.5f, 0.2f, Grey(0.92f));
        both.Blit(left, 0, 0);
        both.Blit(twoWays, 16, 0);
    }
    save("textures/BothSideArrows.tga", both, comms::cImage::Rgba8);
    Canvas swapArrow(16, 16);
    Line(swapArrow, Cell{1, 1, 14}, 0.2f, 0.2f, 0.75f, 0.2f, 0.12f, Grey(1.0f));
    Arrow(swapArrow, Cell{1, 1, 14}, 0.75f, 0.15f, 0.75f, 0.85f, 0.2f, Grey(1.0f));
    save("textures/switchcolors.tga", swapArrow, comms::cImage::Rgba8);
    Canvas textIcon(32, 32);
    for (int row = 0; row < 4; ++row) {
        const float v = 0.22f + 0.19f * float(row);
        Disc(textIcon, Cell{2, 2, 28}, 0.15f, v, 0.06f, Grey(0.92f));
        Line(textIcon, Cell{2, 2, 28}, 0.3f, v, row % 2 ? 0.7f : 0.85f, v, 0.05f, Grey(0.92f));
    }
    save("textures/icons/texticon.tga", textIcon, comms::cImage::Rgba8);
    Canvas favourite(16, 16);
    Star(favourite, Cell{0, 0, 16}, 0.5f, 0.54f, 0.46f, Hex(0xF0C020));
    save("StartMenu/Images/favorite.png", favourite, comms::cImage::Rgba8);
    return ok;
}

namespace {

// A padlock, shut or with its shackle lifted and swung open.
void Padlock(Canvas& c, const Cell& k, bool open, Rgba ink) {
    Box(c, k, 0.2f, 0.46f, 0.8f, 0.92f, 0.08f, ink);
    const float lift = open ? 0.12f : 0.0f, shift = open ? 0.28f : 0.0f;
    const float cx = 0.5f + shift, cy = 0.36f - lift, r = 0.2f;
    const int steps = 12;
    for (int i = 0; i < steps; ++i) {
        const float a0 = kPi + kPi * float(i) / steps, a1 = kPi + kPi * float(i + 1) / steps;
        Line(c, k, cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1), 0.11f,
             ink);
    }
    Line(c, k, cx - r, cy, cx - r, open ? cy + 0.06f : 0.5f, 0.11f, ink);
    Line(c, k, cx + r, cy, cx + r, 0.5f, 0.11f, ink);
    // The keyhole, cut out of the body.
    c.Set([&](float px, float py) { return CircleDistance(px, py, k.X(0.5f), k.Y(0.64f), k.L(0.07f)); }, Rgba{});
}

// A soft-edged white disc of radius `radius` pixels in a square of `size`,
// or its ring of `width` pixels.
Canvas Spot(int size, float radius, float width) {
    Canvas c(size, size);
    const float centre = float(size) / 2;
    c.Draw([=](float px, float py) {
        const float d = CircleDistance(px, py, centre, centre, radius);
        return width > 0 ? std::fabs(d + width / 2) - width / 2 : d;
    }, Grey(1.0f));
    return c;
}

// The cross-sections of thick lines: column x is a line whose half-width is
// x pixels, stretched across the whole height (v from one side of the line
// to the other): solid inside, the outermost row clear so that the rims are
// soft, the thinnest lines fainter.
Canvas LineProfile() {
    const int n = 32;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float across = std::fabs((float(y) + 0.5f) / float(n) * 2 - 1);  // 0 middle, 1 rim
            const float rim = std::clamp((1 - across) * float(n) / 2 - 0.5f, 0.0f, 1.0f);
            const float thin = std::clamp((float(x) + 1) / 3, 0.4f, 1.0f);
            c.At(x, y) = Grey(1.0f, rim * thin);
        }
    return c;
}

// The UV transform control, a 128-pixel square around its centre: the move
// disc, the uniform-scale square in the middle, the scale handles left and
// right (U) and above and below (V), and the four rotation arcs at the rim.
Canvas UvControls() {
    Canvas c(128, 128);
    const Cell k{0, 0, 128};
    const Rgba white = Grey(1.0f), dim = Grey(1.0f, 0.35f);
    c.Draw([](float px, float py) { return CircleDistance(px, py, 64, 64, 27); }, dim);
    Ring(c, k, 0.5f, 0.5f, 27.0f / 128, 2.0f / 128, white);
    Box(c, k, 58.0f / 128, 59.0f / 128, 71.0f / 128, 72.0f / 128, 1.0f / 128, white);
    for (const float g : {19.0f, 98.0f}) Box(c, k, g / 128, 60.0f / 128, (g + 12) / 128, 72.0f / 128, 2.0f / 128, white);
    for (const float h : {20.0f, 99.0f}) Box(c, k, 59.0f / 128, h / 128, 71.0f / 128, (h + 12) / 128, 2.0f / 128, white);
    // Rotation arcs: a quarter of a circle of radius 56 around each axis end.
    for (int side = 0; side < 4; ++side) {
        const float mid = float(side) * kPi / 2, half = 0.28f;
        CurvedArrow(c, k, 0.5f, 0.5f, 53.0f / 128, mid - half, mid + half, 5.0f / 128, white);
    }
    return c;
}

// The round menu's ground: a dark translucent disc with a light rim.
Canvas WheelDisc() {
    Canvas c(256, 256);
    c.Draw([](float px, float py) { return CircleDistance(px, py, 128, 128, 126); },
           [](float px, float py) {
               const float t = std::hypot(px - 128, py - 128) / 126;
               return Mix(Grey(0.24f, 0.82f), Grey(0.12f, 0.9f), t);
           });
    c.Draw([](float px, float py) { return std::fabs(CircleDistance(px, py, 128, 128, 124)) - 1.5f; }, Grey(0.75f, 0.8f));
    return c;
}

}  // namespace

bool MakeWidgetIcons(const std::string& root) {
    bool ok = true;
    auto save = [&](const std::string& name, const Canvas& c, int format) {
        ok = SaveImage(root, name, c.ToImage(format)) && ok;
    };
    const Rgba white = Grey(0.92f);
    // The floating panels' header button: folded (pointing right) and
    // unfolded (pointing down).
    Canvas header(32, 16);
    Triangle(header, Cell{0, 0, 16}, 0.35f, 0.25f, 0.35f, 0.75f, 0.75f, 0.5f, white);
    Triangle(header, Cell{16, 0, 16}, 0.25f, 0.35f, 0.75f, 0.35f, 0.5f, 0.75f, white);
    save("textures/2knopki.tga", header, comms::cImage::Rgba8);
    // The small white icons, four cells of 16: close, fold, unfold, restore.
    Canvas small(64, 16);
    Line(small, Cell{0, 0, 16}, 0.27f, 0.27f, 0.73f, 0.73f, 0.13f, white);
    Line(small, Cell{0, 0, 16}, 0.73f, 0.27f, 0.27f, 0.73f, 0.13f, white);
    Line(small, Cell{16, 0, 16}, 0.25f, 0.7f, 0.75f, 0.7f, 0.13f, white);
    Line(small, Cell{32, 0, 16}, 0.25f, 0.5f, 0.75f, 0.5f, 0.13f, white);
    Line(small, Cell{32, 0, 16}, 0.5f, 0.25f, 0.5f, 0.75f, 0.13f, white);
    Frame(small, Cell{48, 0, 16}, 0.25f, 0.25f, 0.75f, 0.75f, 0.05f, 0.1f, white);
    save("textures/smallwhiteicons.dds", small, comms::cImage::Rgba8);
    Canvas close(16, 16);
    Line(close, Cell{0, 0, 16}, 0.28f, 0.28f, 0.72f, 0.72f, 0.14f, white);
    Line(close, Cell{0, 0, 16}, 0.72f, 0.28f, 0.28f, 0.72f, 0.14f, white);
    save("textures/close.tga", close, comms::cImage::Rgba8);
    // The scroller's edge arrow (turned over for the upper edge).
    Canvas arrowDown(16, 16);
    Triangle(arrowDown, Cell{0, 0, 16}, 0.2f, 0.35f, 0.8f, 0.35f, 0.5f, 0.7f, white);
    save("textures/icons/arrowdown.tga", arrowDown, comms::cImage::Rgba8);
    // The drag handle of movable rows: a grip of six dots.
    Canvas grip(16, 16);
    for (int i = 0; i < 6; ++i) Disc(grip, Cell{0, 0, 16}, 0.38f + 0.24f * float(i % 2), 0.25f + 0.25f * float(i / 2), 0.08f, white);
    save("textures/icons/move_area_16.tga", grip, comms::cImage::Rgba8);
    // The lock sheets, two cells of 16: locked, open.
    for (const bool light : {true, false}) {
        Canvas locks(32, 16);
        const Rgba ink = light ? Grey(0.9f) : Grey(0.16f);
        Padlock(locks, Cell{0, 0, 16}, false, ink);
        Padlock(locks, Cell{16, 0, 16}, true, ink);
        save(light ? "textures/light/Locks.tga" : "textures/dark/Locks.tga", locks, comms::cImage::Rgba8);
    }
    // The curve window's point markers (the disc fills three quarters of the
    // square) and its thick lines' profile.
    save("textures/spot12.png", Spot(32, 12, 0), comms::cImage::Rgba8);
    save("textures/spot12_empty.png", Spot(32, 12, 3), comms::cImage::Rgba8);
    save("textures/lineprofile.png", LineProfile(), comms::cImage::Rgba8);
    save("textures/uv_controls_bw.tga", UvControls(), comms::cImage::Rgba8);
    save("textures/circle.dds", WheelDisc(), comms::cImage::Rgba8);
    return ok;
}

}  // namespace artgen
