/*
 * Keeps a flat grid over the view, draws it and snaps pointer positions to it. One shared state
 * holds rotation, origin and scale; BuildGridMatrices combines it with the Grid2DSize option into
 * a matrix and its inverse, which the two conversion functions read. Grid snapping and line
 * building therefore rebuild the matrices first and stop when there is no inverse. Both work in
 * grid units, where main lines lie at whole numbers, and convert back to pixels. The vertex snap
 * is independent of the grid and also moves the model's pen hit point. The text fields read and
 * change the same state.
 */
#include "ui/commands/grid2d.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "app/input/input_boxes.h"
#include "ui/kit/localized_text.h"
#include "comms/core/parsefloat.h"
#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"

namespace ui {

// The grid dialog's record: no data of its own, its members are the grid
// options themselves, so the grid follows each edit at once.
class SCustomGrid : public BaseClass {
    QUIL_REFLECTED(SCustomGrid)
};

}  // namespace ui

// Each member is registered by the address of a global option instead of a field of the record, so
// SetPendingStatic has to come before every AddMember.
QUIL_MEMBERS(ui::SCustomGrid)
SetPendingStatic();
AddMember<_float>(&ui::opt::GridStep3D, "GridStep3D", "float", sizeof(float));
SetPendingStatic();
AddMember<_int>(&ui::opt::GridSubSections, "GridSubSections", "int", sizeof(int));
SetPendingStatic();
AddMember<_int>(&ui::opt::GridStepsCount, "GridStepsCount", "int", sizeof(int));
QUIL_MEMBERS_END

namespace ui {

using comms::cMat3;
using comms::cVec2;
using comms::cVec3;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kMaxSnapRadius = 20.0f;
constexpr float kVertexSnapPixels = 16.0f;
// Lines per direction beyond which the grid is not drawn (a step far below
// a pixel would otherwise stall the frame).
constexpr double kMaxLinesPerAxis = 4096.0;
// Upper bound for the option Grid2DSub, which multiplies the number of lines drawn.
constexpr int kMaxSubLines = 64;

// The step on screen: a Grid2DSize of 32 with a scale of 1.5 gives 48 pixels. SetGridFieldValue
// solves the same product for the scale.
float StepPixels() { return static_cast<float>(opt::Grid2DSize) * Grid2D().scale; }

// Replaces the top byte and keeps the colour: 0xFF203040 with alpha 128 gives 0x80203040. Alpha
// must stay within 0..255.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// Text keys in field order; the indices must agree with FieldValue and SetGridFieldValue.
const char* const kFieldLabels[4] = {"gRotation", "x", "y", "gSize"};

// Any index other than 0, 1 or 2 reads the step, so callers check the range first.
float FieldValue(int index) {
    const Grid2DState& g = Grid2D();
    switch (index) {
    case 0: return g.rotation * 180.0f / kPi;
    case 1: return g.originX;
    case 2: return g.originY;
    default: return StepPixels();
    }
}

// World point to window pixels, depth as z (-1000 behind the camera); false
// when there is no way to project.
bool Project(cVec3& p) {
    paint::WorldToScreenClipped(p);
    return p.z != -1000.0f;
}

}  // namespace

bool ViewOption(const char* name) {
    if (!name) return false;
    const Grid2DState& g = Grid2D();
    if (!std::strcmp(name, "SHOW_GRID")) return g.shown;
    if (!std::strcmp(name, "SNAP_TO_GRID")) return g.snap;
    if (!std::strcmp(name, "SNAP_TO_ORIG_VERTS")) return g.vertexSnap;
    return false;
}

Grid2DState& Grid2D() {
    static Grid2DState state;
    return state;
}

void SnapPointer2D(float& x, float& y) {
    // The snap needs two switches: visibility is tested here, the snap option in
    // SnapPointerToGrid.
    if (!Grid2D().shown) return;
    float p[2] = {x, y};
    SnapPointerToGrid(p);
    x = p[0], y = p[1];
}

void SnapPointerToPoints(float& x, float& y) {
    float p[2] = {x, y};
    SnapPointerToVertex(p);
    x = p[0], y = p[1];
}

// Must run after a change of state or step size and before a conversion. With a rotation of 90
// degrees, a step of 32 and the origin at (100, 100), grid point (1, 0) lands on pixel (100, 68)
// and (0, 1) on (132, 100).
void BuildGridMatrices() {
    Grid2DState& g = Grid2D();
    const float c = std::cos(g.rotation), s = std::sin(g.rotation), d = StepPixels();
    cMat3 m;
    m.m[0] = c * d, m.m[1] = -s * d, m.m[2] = 0;
    m.m[3] = s * d, m.m[4] = c * d, m.m[5] = 0;
    m.m[6] = g.originX, m.m[7] = g.originY, m.m[8] = 1;
    g.matrix = m;
    g.invertible = cMat3::Invert(m, g.inverse);
}

cVec2 ScreenToGrid(const cVec2& p) {
    // The third component of 1 lets the matrix's last row, the translation, take effect.
    const cVec3 r = cVec3(p.x, p.y, 1) * Grid2D().inverse;
    return {r.x, r.y};
}

cVec2 GridToScreen(const cVec2& p) {
    const cVec3 r = cVec3(p.x, p.y, 1) * Grid2D().matrix;
    return {r.x, r.y};
}

// A step of 32 gives 12.8 pixels; from a step of 50 upwards the limit of 20 applies.
float GridSnapRadius() { return std::fmin(StepPixels() / 2.5f, kMaxSnapRadius); }

void SnapPointerToGrid(float p[2]) {
    const Grid2DState& g = Grid2D();
    if (opt::Grid2DSize <= 0 || !g.snap) return;
    BuildGridMatrices();
    if (!g.invertible) return;
    const float d = StepPixels();
    // The radius is converted to grid units to compare with fractions of a step. It is at most
    // 0.4, so a coordinate can't be near both neighbouring lines at once.
    const float r = GridSnapRadius() / d;
    cVec2 q = ScreenToGrid(cVec2(p[0], p[1]));
    // Each axis snaps on its own, so a point may move onto one line without reaching a crossing.
    // With a radius of 0.4, 3.3 becomes 3, 3.7 becomes 4 and 3.5 stays.
    for (float* v : {&q.x, &q.y}) {
        const float base = std::floor(*v);
        const float f = *v - base;
        if (r > f) *v = base;
        if (r > 1 - f) *v += 1 - f;
    }
    const cVec2 s = GridToScreen(q);
    // A result that isn't finite leaves the pointer where it was.
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return;
    p[0] = s.x, p[1] = s.y;
}

void SnapPointerToVertex(float p[2]) {
    int count = 0;
    const int* faces = paint::VertexSnapFaces(&count);
    SnapPointerToVertexOf(p, faces, count);
}

void SnapPointerToVertexOf(float p[2], const int* faces, int count) {
    if (!Grid2D().vertexSnap) return;
    if (!faces || count <= 0) return;
    scene::PaintScene& model = scene::CurrentPaintScene ? *scene::CurrentPaintScene : scene::AppScene;
    // A reference, since the hit point is both the centre of the search and, after a snap, its
    // result.
    cVec3& picked = model.PenHit.Point;
    const int vertexCount = model.Vertices.Count();
    bool found = false;
    float bestDistance = 0;
    cVec3 best;
    for (int i = 0; i < count; ++i) {
        const int face = model.MapFaceIndex(faces[i]);
        if (face < 0 || face >= model.Faces.Count()) continue;
        scene::ForEachFaceCorner(model, face, [&](int, int corner) {
            if (corner < 0 || corner >= model.Corners.Count()) return true;
            const int v = static_cast<int>(model.Corners[corner].VertexIndex);
            if (v < 0 || v >= vertexCount) return true;
            // The display scale brings the vertex into the space of the hit point it is compared
            // with.
            const cVec3 position = model.Vertices[v].Position * model.DisplayScale;
            // The nearest vertex is chosen by distance in space from the hit point, not on screen.
            // Only that one vertex is then tested against the pointer; on a tie the first one
            // found stays.
            const float distance = (position - picked).Length();
            if (!found || distance < bestDistance) found = true, bestDistance = distance, best = position;
            return true;
        });
    }
    if (!found) return;
    cVec3 screen = best;
    if (!Project(screen)) return;
    const float dx = screen.x - p[0], dy = screen.y - p[1];
    // An offset of (9, 12) pixels is 15 long and snaps; (12, 12) is about 17 and doesn't. Pointer
    // and hit point change together or not at all.
    if (std::sqrt(dx * dx + dy * dy) < kVertexSnapPixels) {
        p[0] = screen.x, p[1] = screen.y;
        picked = best;
    }
}

void GridLines(const comms::cBounds2& view, std::vector<GridLine>& out) {
    out.clear();
    if (opt::Grid2DSize <= 0) return;
    BuildGridMatrices();
    if (!Grid2D().invertible) return;
    // Under rotation any corner of the view can hold the smallest or largest grid coordinate, so
    // all four are converted.
    const cVec2 corners[4] = {ScreenToGrid({view.x0, view.y0}), ScreenToGrid({view.x1, view.y0}),
                              ScreenToGrid({view.x0, view.y1}), ScreenToGrid({view.x1, view.y1})};
    float lo[2] = {corners[0].x, corners[0].y}, hi[2] = {corners[0].x, corners[0].y};
    for (const cVec2& c : corners) {
        lo[0] = std::fmin(lo[0], c.x), hi[0] = std::fmax(hi[0], c.x);
        lo[1] = std::fmin(lo[1], c.y), hi[1] = std::fmax(hi[1], c.y);
    }
    // This test must come before the conversion to int and the loops, which need finite, limited
    // bounds. The output is already empty at this point.
    for (int a = 0; a < 2; ++a)
        if (!std::isfinite(lo[a]) || !std::isfinite(hi[a]) || double(hi[a]) - double(lo[a]) > kMaxLinesPerAxis)
            return;
    const int lower[2] = {static_cast<int>(lo[0]), static_cast<int>(lo[1])};
    const int upper[2] = {static_cast<int>(hi[0]) + 1, static_cast<int>(hi[1]) + 1};
    const int sub = opt::Grid2DSub < 0 ? 0 : (opt::Grid2DSub > kMaxSubLines ? kMaxSubLines : opt::Grid2DSub);
    const uint32_t main = WithAlpha(opt::Grid2DColor, 128), minor = WithAlpha(opt::Grid2DColor, 64);
    auto line = [&](cVec2 a, cVec2 b, uint32_t colour) { out.push_back({GridToScreen(a), GridToScreen(b), colour}); };
    for (int a = 0; a < 2; ++a) {
        const int b = 1 - a;
        // Swaps the coordinates for the second direction, so one loop body produces both families
        // of lines.
        auto at = [&](float along, float across) { return a == 0 ? cVec2(along, across) : cVec2(across, along); };
        for (int v = lower[a]; v <= upper[a]; ++v) {
            line(at(float(v), float(lower[b])), at(float(v), float(upper[b])), main);
            for (int i = 1; i <= sub; ++i) {
                // Minor lines divide the step evenly: three of them lie at 0.25, 0.5 and 0.75
                // after the main line.
                const float w = float(v) + float(i) / float(sub + 1);
                line(at(w, float(lower[b])), at(w, float(upper[b])), minor);
            }
        }
    }
}

void DrawGrid() {
    if (opt::Grid2DSize <= 0) return;
    std::vector<GridLine> lines;
    GridLines(comms::widget_hooks::GetViewportRect(), lines);
    for (const GridLine& l : lines)
        comms::RenderSystem::QueueScreenLineColor(l.from.x, l.from.y, l.to.x, l.to.y, 1.0f, l.colour);
    comms::RenderSystem::FlushAll();
}

std::string GridFieldText(int index) {
    if (index < 0 || index > 3) return {};
    char value[64];
    std::snprintf(value, sizeof value, "%.01f", FieldValue(index));
    return std::string(GetLocalizedText(kFieldLabels[index])) + ": " + value;
}

bool SetGridFieldValue(int index, float value) {
    // Rejects infinities and NaN before they can reach the matrices.
    if (!std::isfinite(value)) return false;
    Grid2DState& g = Grid2D();
    switch (index) {
    case 0:
        g.rotation = value * kPi / 180.0f;
        g.lastRotation = g.rotation;
        return true;
    case 1: g.originX = value; return true;
    case 2: g.originY = value; return true;
    case 3:
        // A step of zero or below would leave the grid without an inverse.
        if (opt::Grid2DSize <= 0 || value <= 0) return false;
        // Only the scale changes, the option stays: typing 48 with a Grid2DSize of 32 stores 1.5.
        g.scale = value / static_cast<float>(opt::Grid2DSize);
        return true;
    default: return false;
    }
}

// The result says that the click was handled, so it is true even when the box is cancelled or the
// value refused.
bool EditGridField(int index, float fieldX, float fieldY) {
    if (index < 0 || index > 3) return false;
    char buffer[app::kInputTextBoxSize];
    std::snprintf(buffer, sizeof buffer, "%.01f", FieldValue(index));
    if (app::InputTextBox(static_cast<int>(fieldX + 64), static_cast<int>(fieldY + 8), buffer))
        SetGridFieldValue(index, comms::ParseFloat(buffer));
    return true;
}

namespace {

// The clicked field is the current widget; the text box opens beside it.
bool EditCurrentField(int index) {
    const BaseWidget* field = GetCurrentWidget();
    return field && EditGridField(index, field->ScreenX, field->ScreenY);
}

}  // namespace

bool EditGridRotation() { return EditCurrentField(0); }
bool EditGridOriginX() { return EditCurrentField(1); }
bool EditGridOriginY() { return EditCurrentField(2); }
bool EditGridStep() { return EditCurrentField(3); }

bool CustomizeGrid() {
    // A local record is enough, because the edited values live in the global options and outlast
    // it.
    SCustomGrid record;
    static const char* const kOk[] = {"Ok"};
    ShowModalDialogKeys("GRID_DESC", " ", kOk, 1, 0, &record, nullptr, nullptr, 525);
    return true;
}

}  // namespace ui
