/*
 * Scales the opacity of a dab at one texel by a factor taken from the surface there.
 * PaintModulation first asks the cache and returns on a hit; otherwise DependenceMode picks the
 * factor, and the product goes back to the caller and, during a run, into the cache. The table
 * holds no values itself but forwards to the shared pen sample cache, with face, column and row
 * packed into two words.
 */
#include "paint/pens/paint_modulation.h"

#include <algorithm>
#include <cmath>

#include "ClassEngine/spinlock.h"
#include "comms/io/paint_caches.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/surface_ops.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"

namespace paint {

ModulationCacheTable ModulationCache;

namespace {

// Numbering starts at 1, so mode 0 matches no case. The values are compared with DependenceMode,
// so a new entry in the middle would shift the meaning of those after it.
enum Mode : int {
    kDependenceOnRDirect = 1,
    kDependenceOnRInverse,
    kDependenceOnGDirect,
    kDependenceOnGInverse,
    kDependenceOnBDirect,
    kDependenceOnBInverse,
    kDependenceOnRgbDirect,
    kDependenceOnRgbInverse,
    kDependenceOnCurrDirect,
    kDependenceOnCurrInverse,
    kDependenceOnColorMask,
    kDependenceOnHeight,
    kDependenceOnHeightInv,
    kDependenceOnCavity,
    kDependenceOnCavityInv,
};

// Column 5 of row 2 gives 131077. Keys stay distinct while column is within 0..65535 and row is
// below 32768.
UniKey2 KeyOf(int face, int column, int row) { return UniKey2(uint32_t(face), uint32_t(column + 65536 * row)); }

float Clamp01(float x) { return x < 0 ? 0.0f : (x > 1 ? 1.0f : x); }

float SceneScaleNow() {
    const scene::PaintScene* s = scene::CurrentPaintScene ? scene::CurrentPaintScene : &scene::AppScene;
    return s->DisplayScale;
}

// The distance of the shown colour from the pen colour, both 0..255.
float PenColourDistance(const float c[4]) {
    const float* pen = ui::opt::GeneralPen.Color;
    const float d0 = c[0] - 255 * pen[0], d1 = c[1] - 255 * pen[1], d2 = c[2] - 255 * pen[2];
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

// h of the height modes from the start displacement along the normal.
float StartHeight(const PaintTarget& t) {
    // Reads t.Start unchecked, so callers test it first. A missing micro vertex gives a zero
    // normal and thus no height.
    const comms::cVec3 n = t.MicroVertex ? t.MicroVertex->Normal : comms::cVec3(0, 0, 0);
    float h = n.Dot(t.Start->Displacement) * SceneScaleNow() / (HeightScale + 0.00001f);
    // A negative scale measures downwards from 1: with HeightScale -2, display scale 1 and
    // displacement 0.5, h is -0.25 + 1 = 0.75.
    if (HeightScale <= 0) h += 1;
    return Clamp01(h);
}

}  // namespace

bool ModulationCacheTable::Find(int face, int column, int row, float* value) {
    const UniKey2 k = KeyOf(face, column, row);
    return comms::LookupPenSample(k.k1, k.k2, value);
}

void ModulationCacheTable::Store(int face, int column, int row, float value) {
    const UniKey2 k = KeyOf(face, column, row);
    comms::StorePenSample(k.k1, k.k2, value);
}

int ModulationCacheTable::Count() {
    // Takes the lock here because it reads the shared cache directly.
    SpinLock::Scoped guard(&comms::PenSampleCacheLock);
    return comms::PenSampleCache.NodesInUse();
}

void ModulationCacheTable::Clear() { comms::ClearPenSampleCache(); }

void PaintModulation(float* opacity, const PaintTarget& t) {
    // Read once, so that lookup and store agree within a call.
    const bool cached = ModulationCache.InUse;
    if (cached && ModulationCache.Find(t.Face, t.Column, t.Row, opacity)) return;

    float c[4] = {0, 0, 0, 0};
    if (t.MicroVertex) UnpackColor(t.MicroVertex->Color, c);
    float o = *opacity;
    const float ref = AverageColor;
    switch (DependenceMode) {
        // The factor is signed and not clamped: with ref 128, a channel of 192 gives 0.5 and one
        // of 64 gives -0.5.
        case kDependenceOnRDirect: o *= (c[2] - ref) / 128; break;
        case kDependenceOnRInverse: o *= (ref - c[2]) / 128; break;
        case kDependenceOnGDirect: o *= (c[1] - ref) / 128; break;
        case kDependenceOnGInverse: o *= (ref - c[1]) / 128; break;
        case kDependenceOnBDirect: o *= (c[0] - ref) / 128; break;
        case kDependenceOnBInverse: o *= (ref - c[0]) / 128; break;
        case kDependenceOnRgbDirect: o *= ((c[0] + c[1] + c[2]) / 3 - ref) / 128; break;
        case kDependenceOnRgbInverse: o *= (ref - (c[0] + c[1] + c[2]) / 3) / 128; break;
        // Equal colours give 1. The added 1 keeps the divisor from being zero when ColorDistance
        // is 0.
        case kDependenceOnCurrDirect: o *= std::exp(-PenColourDistance(c) / (ColorDistance + 1)); break;
        case kDependenceOnCurrInverse:
            if (t.Start) o *= 1 - std::exp(-PenColourDistance(c) / (ColorDistance + 1));
            break;
        case kDependenceOnColorMask:
            if (t.Start) o *= 1 - t.Start->Opacity;
            break;
        case kDependenceOnHeight:
            // Without a stroke start the result is a fixed 0 or 1 that replaces the incoming
            // opacity.
            if (t.Start) o *= StartHeight(t);
            else o = HeightScale > 0 ? 0.0f : 1.0f;
            break;
        case kDependenceOnHeightInv:
            if (t.Start) o *= 1 - StartHeight(t);
            else o = HeightScale > 0 ? 1.0f : 0.0f;
            break;
        case kDependenceOnCavity:
        case kDependenceOnCavityInv: {
            const scene::PaintScene* s = scene::CurrentPaintScene ? scene::CurrentPaintScene : &scene::AppScene;
            const float q = s->CavityAt(t.Face, t.Column, t.Row);
            const float k = CavityScale;
            // With k = 1, q = 1.5 gives 0.5 direct and 0 inverse; q = -1.5 swaps them.
            o *= DependenceMode == kDependenceOnCavity ? Clamp01(k * k * q / 3) : Clamp01(-k * k * k * q / 3);
            break;
        }
        default: break;
    }
    *opacity = o;
    if (cached) ModulationCache.Store(t.Face, t.Column, t.Row, o);
}

}  // namespace paint
