#include "paint/tools/stroke_helpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/length_units.h"
#include "paint/strokes/packed_colour.h"
#include "scene/model/paint_scene.h"
#include "ui/panels/panels.h"
#include "ui/options/text_draw.h"

namespace paint {

namespace {

constexpr float kSecondLineOffset = 18.0f;

void OutlinedText(float x, float y, const std::string& text) {
    if (text.empty()) return;
    const float offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& o : offsets) ui::DrawText12(x + o[0], y + o[1], text.c_str(), 0xFF000000);
    ui::DrawText12(x, y, text.c_str(), 0xFFFFFFFF);
}

}  // namespace

float GetUnitsPerPixel() {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return 1.0f;
    const comms::cVec3& eye = camera->params.eye;
    const comms::cVec3& p = scene::AppScene.PenHit.Point;
    const float dx = eye.x - p.x, dy = eye.y - p.y, dz = eye.z - p.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float scale = scene::AppScene.DisplayScale;
    if (distance == 0.0f || scale == 0.0f) return 1.0f;
    return GeneralPen::MeasureScale / scale / distance;
}

std::string SizeLabelPixels(float width, float height) {
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d pix", int(width), int(height));
    return text;
}

std::string SizeLabelUnits(float width, float height) {
    if (!ui::OrthographicView) return {};
    const float upp = GetUnitsPerPixel();
    if (!(upp > 0.0f)) return {};
    char text[96];
    std::snprintf(text, sizeof text, "%.04g x %.04g %s", double(width * upp), double(height * upp), UnitName());
    return text;
}

void DrawSizeLabel(float x, float y, float width, float height) {
    OutlinedText(x, y, SizeLabelPixels(width, height));
    OutlinedText(x, y + kSecondLineOffset, SizeLabelUnits(width, height));
}

uint32_t BrightColourOf(float x, float y, float z) {
    return PackColor(127 * x + 128, 127 * y + 128, 127 * z + 128, 255);
}

uint32_t RandomBrightColour() {
    static std::mt19937 random(0x5eed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    float x = 0, y = 0, z = 0, length = 0;
    while (length < 1e-6f) {
        x = normal(random), y = normal(random), z = normal(random);
        length = std::sqrt(x * x + y * y + z * z);
    }
    return BrightColourOf(x / length, y / length, z / length);
}

void CurveDirectionAverage(float out[3]) {
    float sum[3] = {0, 0, 0};
    const int count = CurvePointCount();
    for (int i = 0; i < count; ++i) {
        float d[3] = {0, 0, 0};
        if (!CurvePointDirection(i, d)) continue;
        for (int a = 0; a < 3; ++a) sum[a] += d[a];
    }
    const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    for (int a = 0; a < 3; ++a) out[a] = length > 0.0f ? sum[a] / length : 0.0f;
}

void DrawStrokeLine(PointTransform transform, const float from[2], const float to[2], uint32_t colour) {
    float x0 = from[0], y0 = from[1], x1 = to[0], y1 = to[1];
    if (transform) {
        transform(&x0, &y0);
        transform(&x1, &y1);
    }
    comms::RenderSystem::QueueScreenLineColor(x0, y0, x1, y1, 0.0f, colour);
}

namespace {
constexpr size_t kCurvePointFloats = sizeof(StrokePoint) / sizeof(float);
static_assert(kCurvePointFloats * sizeof(float) == sizeof(StrokePoint));
}  // namespace

std::vector<float> CopyCurvePoints() {
    const int n = StrokePointList.NValues;
    std::vector<float> out(size_t(n > 0 ? n : 0) * kCurvePointFloats);
    if (n > 0) std::memcpy(out.data(), StrokePointList.Values, out.size() * sizeof(float));
    return out;
}

void RestoreCurvePoints(const std::vector<float>& points) {
    StrokePointList.NValues = 0;
    const size_t n = points.size() / kCurvePointFloats;
    for (size_t i = 0; i < n; ++i) {
        StrokePoint p;
        std::memcpy(&p, points.data() + i * kCurvePointFloats, sizeof p);
        StrokePointList.Add(p);
    }
}

}  // namespace paint
