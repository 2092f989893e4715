#include "paint/pens/pattern_pens.h"

#include <cmath>
#include <vector>

#include "app/services/file_listing.h"
#include "comms/core/cio.h"

namespace paint {

namespace {

// Outline fields share the builder's working state: one build at a time.
std::mutex g_fieldBuildLock;

inline float ClipU(float x) { return (x + 1) * 0.5f; }

}  // namespace

PatternPen::~PatternPen() = default;

float PatternPen::Depth(float x, float y, float lod) {
    ApplyFocalShiftXY(x, y);
    return Clip.SampleHeight(ClipU(x), ClipU(y), lod);
}

float* PatternPen::Color(float* out, float x, float y) {
    ApplyFocalShiftXY(x, y);
    float channels[4];
    Clip.Sample(ClipU(x), ClipU(y), out, channels, 0);
    return out;
}

void PatternPen::ColorAndSpecular(float x, float y, float* colour, float* factors, float lod) {
    ApplyFocalShiftXY(x, y);
    Clip.Sample(ClipU(x), ClipU(y), colour, factors, lod);
    if (SkipEraser) factors[2] = 0;
}

void PatternPen::DeleteItemFiles() {
    if (!Clip.FileName.c_str()[0]) return;
    comms::cIO::RemoveFile(Clip.FileName.c_str());
    _str settings;
    settings.Set(Clip.FileName);
    app::RemovePathExtension(settings);
    std::string xml = settings.c_str();
    xml += ".xml";
    comms::cIO::RemoveFile(xml.c_str());
}

void PatternPen::BuildOutline() {
    const int w = Clip.SizeX, h = Clip.SizeY;
    std::vector<uint32_t> grey(size_t(w) * size_t(h));
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint32_t g = Clip.LiteTexels ? uint32_t(Clip.LiteTexels[i].Alpha * 255)
                                           : (Clip.Texels ? Clip.Texels[i].Color >> 24 : 0u);
        const uint32_t v = g > 255 ? 255 : g;
        grey[i] = 0xFF000000u | v << 16 | v << 8 | v;
    }
    StrokePointList_t points;
    if (!TraceImageOutlines(grey.data(), w, h, points)) return;
    for (StrokePoint& p : points) {
        p.pt2D[0] -= float(w) / 2;
        p.pt2D[1] -= float(h) / 2;
    }
    std::lock_guard<std::mutex> build(g_fieldBuildLock);
    Outline.BuildSmooth(points, false);
}

float PatternPen::EdgeDistance(float x, float y) {
    if (Clip.SizeX <= 0 || Clip.SizeY <= 0 || !Clip.HasTexels()) return 1000.0f;
    if (!outlineBuilt_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> once(outlineLock_);
        if (!outlineBuilt_.load(std::memory_order_relaxed)) {
            BuildOutline();
            outlineBuilt_.store(true, std::memory_order_release);
        }
    }
    if (!Outline.Data) return 1000.0f;
    return Outline.Sample(x * float(Clip.SizeX) / 2, y * float(Clip.SizeY) / 2) / float(Clip.SizeX) * 2;
}

void PatternPen::LoadItemData() { Clip.EnsureLoaded(); }

void PatternPen::FreeItemData() {
    Clip.Clear();
    std::lock_guard<std::mutex> once(outlineLock_);
    Outline.Free();
    outlineBuilt_.store(false, std::memory_order_release);
}

void PatternPen::GetPictureSize(float* width, float* height) {
    if (width) *width = float(Clip.SizeX);
    if (height) *height = float(Clip.SizeY);
}

float StripPen::ClippedDepth(float x, float y) {
    if (x != x) return 0.0f;
    x = x < -1 ? -1.0f : (x > 1 ? 1.0f : x);
    return Depth(x, y, 0) * std::sqrt(1 - x * x);
}

float StripPen::GetAspect() {
    if (Clip.SizeX <= 0 || Clip.SizeY <= 0) return 1.0f;
    return float(Clip.SizeY) / float(Clip.SizeX);
}

}  // namespace paint
