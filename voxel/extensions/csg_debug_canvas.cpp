// The boolean's debug pictures: anti-aliased discs and lines, filled
// triangles and a 3 x 5 digit font on an RGBA canvas.
#include "voxel/extensions/csg_debug_canvas.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "comms/widgets/values.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/mesh/raster_op.h"
#include "ui/options/texture_files.h"
#include "voxel/extensions/csg_work.h"

namespace voxel {

// Draws a cut triangle's plane triangulation into one shared RGBA canvas that can then be saved.
// Both Draw functions start with BeginDebugPicture, which creates the canvas the first time, wipes
// it to white and outlines the unit triangle, and then they layer shapes in call order. Discs,
// lines, digits and fills all end in BlendPixel, which does the clipping and the alpha blending.
// Nothing here tests this flag, so callers check it themselves; SaveDebugPicture must follow a
// drawing call, since it writes whatever the canvas holds.
bool BooleanDebugPictures = false;

namespace {

constexpr const char* kDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "..#", ".#.", "###"},
    {"###", "..#", "##.", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
};

// Packed with red in the lowest byte and alpha in the highest: this is black at alpha 64, and the
// edge colour below is opaque red.
constexpr uint32_t kOutlineColour = 0x40000000u;
constexpr uint32_t kEdgeColour = 0xff0000ffu;
constexpr uint32_t kConstraintColour = 0xff00ffffu;
constexpr uint32_t kPointColour = 0x60ff0000u;
constexpr uint32_t kNumberColour = 0xff006060u;

class CanvasRs : public scene::RasterOp {
public:
    CanvasRs(DebugCanvas& c, uint32_t colour) : canvas_(c), colour_(colour) {}
    void OnPixel(int x, int y, float, float, float) override { canvas_.PutPixel(x, y, colour_); }

private:
    DebugCanvas& canvas_;
    uint32_t colour_;
};

// Plane coordinates to pixels.
void Map(const FaceTriangulator::Point& p, float out[2]) {
    // Plane coordinates 0 to 1, stored times kCsgScale, land on pixels 24 to 2024, so 0.5 gives
    // 1024. BeginDebugPicture's outline uses the same two limits, so change them together.
    out[0] = float(double(p.c[0]) / double(kCsgScale) * 2000.0 + 24.0);
    out[1] = float(double(p.c[1]) / double(kCsgScale) * 2000.0 + 24.0);
}

void DrawPoints(DebugCanvas& c, const FaceTriangulator& t) {
    for (size_t i = 0; i < t.points.size(); ++i) {
        float p[2];
        Map(t.points[i], p);
        c.Disc(p[0], p[1], 2, kPointColour);
        c.Number(int(p[0]), int(p[1]), int(i), kNumberColour);
    }
}

void DrawEdges(DebugCanvas& c, const FaceTriangulator& t) {
    for (const auto& e : t.Edges()) {
        float a[2], b[2];
        Map(t.points[size_t(e.first)], a);
        Map(t.points[size_t(e.second)], b);
        c.Line(a[0], a[1], b[0], b[1], kEdgeColour, 1);
    }
}

// Finds a point by its node id, which is not its index in points. The first match wins, and the
// pointer aims into t.points.
const FaceTriangulator::Point* PointOfNode(const FaceTriangulator& t, int node) {
    for (const auto& p : t.points)
        if (p.node == node) return &p;
    return nullptr;
}

}  // namespace

void DebugCanvas::Create(int w, int h) {
    image.Free();
    ui::InitImageRGBA8(image, w, h);
    // Set before Fill, which takes the byte count from them.
    width = w, height = h;
    Fill();
}

void DebugCanvas::Fill() {
    if (image.data && width > 0 && height > 0) std::memset(image.data, 255, size_t(width) * size_t(height) * 4);
}

void DebugCanvas::BlendPixel(int x, int y, uint32_t colour, float alpha) {
    // The shapes don't clip themselves; they rely on this test to drop pixels outside the canvas.
    if (x < 0 || y < 0 || x >= width || y >= height || !image.data) return;
    uint8_t* px = image.data + (size_t(y) * size_t(width) + size_t(x)) * 4;
    float c[4];
    paint::UnpackColor(colour, c);
    // On a 0 to 255 scale: the point colour's alpha of 96 at cover 0.5 gives 48, a weight of about
    // 0.19.
    const float a = c[3] * alpha;
    if (a >= 250) {
        px[0] = uint8_t(c[0]), px[1] = uint8_t(c[1]), px[2] = uint8_t(c[2]), px[3] = 255;
        return;
    }
    const float w = a / 255.0f;
    for (int k = 0; k < 3; ++k) px[k] = uint8_t(float(px[k]) * (1 - w) + c[k] * w);
    px[3] = 255;
}

void DebugCanvas::Disc(float x, float y, float r, uint32_t colour) {
    for (int i = int(std::floor(x - 1 - r)); i <= int(std::floor(x + 2 + r)); ++i)
        for (int j = int(std::floor(y - 1 - r)); j <= int(std::floor(y + 2 + r)); ++j) {
            const float d = std::sqrt((float(i) - x) * (float(i) - x) + (float(j) - y) * (float(j) - y));
            // Cover falls from 1 to 0 across half a pixel around the rim: for r = 2 it is full up
            // to distance 1.75, 0.5 at 2 and zero from 2.25.
            float cover = (r - d) * 2 + 0.5f;
            cover = cover < 0 ? 0 : (cover > 1 ? 1 : cover);
            if (cover > 0) BlendPixel(i, j, colour, cover);
        }
}

void DebugCanvas::Line(float x0, float y0, float x1, float y1, uint32_t colour, float lineWidth) {
    const float h = lineWidth / 2;
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    // Steep lines trade x and y so the loop steps along the longer axis and the slope stays within
    // -1 to 1; the pixels are traded back when blended.
    if (steep) std::swap(x0, y0), std::swap(x1, y1);
    if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
    // After the swaps, equal x means both ends coincide; slope 0 avoids the division and a dot is
    // drawn.
    const float slope = x1 == x0 ? 0 : (y1 - y0) / (x1 - x0);
    // Half the line's extent across the stepping axis, which grows with slope, plus 2 pixels for
    // rounding and the soft rim.
    const int reach = int(std::floor(h * std::sqrt(slope * slope + 1))) + 2;
    for (int i = int(std::floor(x0 - h - 1)); i <= int(std::ceil(x1 + h + 1)); ++i) {
        // Columns beyond an end use that end's centre, so the caps are covered too.
        const float along = float(i) < x0 ? x0 : (float(i) > x1 ? x1 : float(i));
        const int yc = int(std::lround(y0 + slope * (along - x0)));
        for (int j = yc - reach; j <= yc + reach; ++j) {
            float t;
            const float d = paint::PointSegmentDistance2D(float(i), float(j), x0, y0, x1, y1, t);
            float cover = (h - d) * 2 + 0.5f;
            if (cover > 1) cover = 1;
            if (cover > 0) {
                if (steep)
                    BlendPixel(j, i, colour, cover);
                else
                    BlendPixel(i, j, colour, cover);
            }
        }
    }
}

void DebugCanvas::Number(int x, int y, int value, uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    // Starts right of the point's disc and advances 4 pixels a digit, three for the glyph and one
    // as gap: 12 at x = 100 puts its digits at 104 and 108.
    int at = x + 4;
    for (const char* c = text; *c; ++c) {
        // Skips a minus sign, so negative values show only their digits.
        if (*c < '0' || *c > '9') continue;
        const auto& glyph = kDigits[*c - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (glyph[row][col] == '#') PutPixel(at + col, y - 3 + row, colour);
        at += 4;
    }
}

void DebugCanvas::FillTriangle(const float p0[2], const float p1[2], const float p2[2], uint32_t colour) {
    CanvasRs op(*this, colour);
    op.RasterizeTriangle(comms::cVec3(p0[0], p0[1], 0), comms::cVec3(p1[0], p1[1], 0), comms::cVec3(p2[0], p2[1], 0));
}

DebugCanvas& BooleanDebugCanvas() {
    // Allocated on first use and never deleted, so it stays valid through static destruction at
    // exit.
    static DebugCanvas* canvas = new DebugCanvas();
    return *canvas;
}

void BeginDebugPicture() {
    DebugCanvas& c = BooleanDebugCanvas();
    if (c.width == 0) c.Create(2048, 2048);
    c.Fill();
    const float o = 24, e = 2024;
    c.Line(o, o, e, o, kOutlineColour, 1);
    c.Line(o, o, o, e, kOutlineColour, 1);
    c.Line(e, o, o, e, kOutlineColour, 1);
}

void SaveDebugPicture(const char* path) {
    DebugCanvas& c = BooleanDebugCanvas();
    if (c.width > 0) ui::SaveImageFile(c.image, path);
}

void DrawTriangulatorEdges(const FaceTriangulator& t) {
    BeginDebugPicture();
    DebugCanvas& c = BooleanDebugCanvas();
    DrawEdges(c, t);
    DrawPoints(c, t);
}

void DrawTriangulatorResult(const FaceTriangulator& t) {
    BeginDebugPicture();
    DebugCanvas& c = BooleanDebugCanvas();
    // Output holds node ids in threes, while edges and constraints hold indices into points; hence
    // the lookup by node here only.
    for (size_t i = 0; i + 2 < t.output.size(); i += 3) {
        const FaceTriangulator::Point* p[3] = {PointOfNode(t, t.output[i]), PointOfNode(t, t.output[i + 1]),
                                               PointOfNode(t, t.output[i + 2])};
        if (!p[0] || !p[1] || !p[2]) continue;
        float q[3][2];
        for (int k = 0; k < 3; ++k) Map(*p[k], q[k]);
        const comms::cVec3 r = comms::RandomUnitVector();
        // Unit vector components of -1 to 1 map to 1 to 255. Half alpha lets overlapping triangles
        // show through each other.
        const uint32_t colour = paint::PackColor(128 + 127 * r.x, 128 + 127 * r.y, 128 + 127 * r.z, 128);
        c.FillTriangle(q[0], q[1], q[2], colour);
    }
    for (const auto& k : t.constraints) {
        float a[2], b[2];
        Map(t.points[size_t(k.first)], a);
        Map(t.points[size_t(k.second)], b);
        c.Line(a[0], a[1], b[0], b[1], kConstraintColour, 1);
    }
    DrawPoints(c, t);
    // Drawn after the constraints, so red covers the yellow wherever a constraint is also an edge.
    DrawEdges(c, t);
}

}  // namespace voxel
