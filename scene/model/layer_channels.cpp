// Reading and writing one channel of a layer's face texel or texel-store
// sample, for the channel copy between layers.
#include "scene/model/layer_channels.h"

#include <algorithm>
#include <cmath>

#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"

namespace scene {

namespace {

// A scale of zero reads as 1, so the depth write can divide by the result and an unset scale
// leaves depths as they are.
float Scale(float displayScale) { return displayScale != 0.0f ? displayScale : 1.0f; }

// Channels 0, 1, 2 name red, green and blue: bits 16, 8 and 0 of the colour.
int ShiftOf(int channel) { return 16 - 8 * channel; }

// The byte at shift as 0 to 1; the cast to float comes before the division, so 128 gives about
// 0.502 and not 0.
float ByteValue(uint32_t colour, int shift) { return float((colour >> shift) & 0xFF) / 255.0f; }

// The weights add up to 1, so a grey reads back as its own byte value: 0x808080 gives 128 / 255,
// while pure red gives 0.3.
float Luminosity(uint32_t colour) {
    return 0.3f * ByteValue(colour, 16) + 0.59f * ByteValue(colour, 8) + 0.11f * ByteValue(colour, 0);
}

// f is the share of the old value: 0 gives next, 1 gives old. The writers pass the freeze here.
float Blend(float next, float old, float f) { return next * (1.0f - f) + old * f; }

// Byte by byte, each rounded to nearest.
uint32_t BlendBytes(uint32_t next, uint32_t old, float f) {
    uint32_t out = 0;
    // All four bytes are blended, the top one too; ColourWord leaves that byte equal on both
    // sides, so it comes out unchanged.
    for (int shift = 0; shift < 32; shift += 8) {
        const float b = Blend(float((next >> shift) & 0xFF), float((old >> shift) & 0xFF), f);
        out |= uint32_t(std::clamp(std::lround(b), 0L, 255L)) << shift;
    }
    return out;
}

// What the record should hold before freeze is applied. The factor scales both value and weight:
// setting value 0.8, weight 1 with factor 0.5 gives {0.4, 0.5}. Blend, add and subtract hand back
// the weight that was read, so they cannot raise coverage by themselves.
ChannelValue Combine(ChannelValue read, int method, float value, float weight, float factor) {
    const float b = value * factor, c = weight * factor;
    switch (method) {
        case 0:
        case 1: return {b, c};
        // With both weights zero there is no mean to take, and the read value stays instead of a
        // division by zero. At factor 1, {0.2, 1} blended with {0.8, 1} gives 0.5.
        case 2: return {read.weight + c > 0.0f ? (read.value * read.weight + b * c) / (read.weight + c) : read.value,
                        read.weight};
        case 3: return {read.value + b * c, read.weight};
        case 4: return {read.value - b * c, read.weight};
        default: return read;
    }
}

// The colour word of channels 0 to 3 before the freeze blend: the old word
// with the channel's byte (all three for 3) set from v.
uint32_t ColourWord(uint32_t old, int channel, float v) {
    // Add and subtract can leave v outside 0 to 1, so it is clamped before the cast, which is
    // undefined for a negative float. The cast truncates: 0.5 becomes 127.
    const uint32_t n = uint32_t(std::clamp(v * 255.0f, 0.0f, 255.0f));
    if (channel == 3) return (old & 0xFF000000u) | (n << 16) | (n << 8) | n;
    const int shift = ShiftOf(channel);
    return (old & ~(0xFFu << shift)) | (n << shift);
}

}  // namespace

// Colour and luminosity carry the texel's opacity as their weight; alpha, specular and depth carry
// 1. On a face the top byte of Color is specular and coverage is the separate Opacity. Depth is
// the part of the displacement along the base normal, so a sideways shift reads as 0.
ChannelValue ReadFaceTexelChannel(const PatchMicroVertex& m, const LayerMicroVertex& t, int channel, float ds) {
    switch (channel) {
        case 0:
        case 1:
        case 2: return {ByteValue(t.Color, ShiftOf(channel)), t.Opacity};
        case 3: return {Luminosity(t.Color), t.Opacity};
        case 4: return {t.Opacity, 1.0f};
        case 5: return {ByteValue(t.Color, 24), 1.0f};
        case 6: return {m.BaseNormal.Dot(t.Displacement) * Scale(ds), 1.0f};
        default: return {0.0f, t.Opacity};
    }
}

// The store packs its sample differently from a face texel: the top byte of Colour is coverage,
// Specular has a byte of its own, and Depth is already a single number needing no normal.
ChannelValue ReadGridSampleChannel(const TileLayerTexel& s, int channel, float ds) {
    const float alpha = ByteValue(s.Colour, 24);
    switch (channel) {
        case 0:
        case 1:
        case 2: return {ByteValue(s.Colour, ShiftOf(channel)), alpha};
        case 3: return {Luminosity(s.Colour), alpha};
        case 4: return {alpha, 1.0f};
        case 5: return {float(s.Specular) / 255.0f, 1.0f};
        case 6: return {s.Depth * Scale(ds), 1.0f};
        default: return {0.0f, alpha};
    }
}

// Reads the channel, lets Combine work out the new value and weight, then mixes that with the old
// record by freeze. The result therefore depends on what the texel holds now, except for methods 0
// and 1, which ignore the value read.
bool WriteFaceTexelChannel(const PatchMicroVertex& m, LayerMicroVertex& t, int channel, int method, float value,
                           float weight, float factor, float ds) {
    const auto [v, w] = Combine(ReadFaceTexelChannel(m, t, channel, ds), method, value, weight, factor);
    const float f = m.Freeze;
    bool changed = false;
    switch (channel) {
        case 0:
        case 1:
        case 2:
        case 3: {
            uint32_t c = ColourWord(t.Color, channel, v);
            float cov = std::min(w, 1.0f);
            if (f > 0.0f) {
                c = BlendBytes(c, t.Color, f);
                // The coverage keeps the frozen share too, so that a fully
                // frozen record stays as it is.
                cov = Blend(cov, t.Opacity, f);
            }
            if (c != t.Color) t.Color = c, changed = true;
            // A colour write only ever raises opacity. Setting red with value 0 and weight 0
            // blackens that byte but leaves the coverage; lowering it takes channel 4.
            if (cov > t.Opacity) t.Opacity = cov, changed = true;
            break;
        }
        case 4: {
            // Alpha is value times weight, so a colour value sent into alpha counts only as far as
            // its source is covered: 0.8 at opacity 0.5 gives 0.4.
            float a = std::clamp(v * w, 0.0f, 1.0f);
            if (f > 0.0f) a = Blend(a, t.Opacity, f);
            if (a != t.Opacity) t.Opacity = a, changed = true;
            break;
        }
        case 5: {
            float s = std::clamp(v * 255.0f, 0.0f, 255.0f);
            s = s * (1.0f - f) + float(t.Color >> 24) * w * f;
            const uint32_t c = (t.Color & 0x00FFFFFFu) | (uint32_t(std::clamp(s, 0.0f, 255.0f)) << 24);
            if (c != t.Color) t.Color = c, changed = true;
            break;
        }
        case 6: {
            // Back from display units, undoing the multiplication in the read: at scale 2 a depth
            // of 0.5 reads as 1 and is stored as 0.5 again.
            const float d = v * w / Scale(ds);
            // The new share lies wholly along the base normal; a sideways part of the old
            // displacement survives only in proportion to f.
            const comms::cVec3 p = m.BaseNormal * d * (1.0f - f) + t.Displacement * f;
            if ((p - t.Displacement).LengthSq() > 0.0f) t.Displacement = p, changed = true;
            break;
        }
        default: break;
    }
    return changed;
}

// The store's counterpart of WriteFaceTexelChannel, with the same order of read, combine and
// freeze. Freeze is a 16-bit integer here, 65535 meaning fully frozen, so it is brought to 0 to 1
// first.
bool WriteGridSampleChannel(const GridTexel& g, TileLayerTexel& s, int channel, int method, float value,
                            float weight, float factor, float ds) {
    const auto [v, w] = Combine(ReadGridSampleChannel(s, channel, ds), method, value, weight, factor);
    const float f = float(g.Freeze) / 65535.0f;
    const float oldCoverage = ByteValue(s.Colour, 24);
    bool changed = false;
    switch (channel) {
        case 0:
        case 1:
        case 2:
        case 3: {
            uint32_t c = ColourWord(s.Colour, channel, v);
            float cov = std::min(w, 1.0f);
            if (f > 0.0f) {
                c = BlendBytes(c, s.Colour, f);
                cov = Blend(cov, oldCoverage, f);
            }
            if (c != s.Colour) s.Colour = c, changed = true;
            // The colour assignment above kept the top byte, so this still compares with the old
            // coverage, and again coverage can only rise.
            if (cov * 255.0f > float(s.Colour >> 24)) {
                s.Colour = (s.Colour & 0x00FFFFFFu) | (uint32_t(std::clamp(cov * 255.0f, 0.0f, 255.0f)) << 24);
                changed = true;
            }
            break;
        }
        case 4: {
            float a = std::clamp(v * w, 0.0f, 1.0f);
            if (f > 0.0f) a = Blend(a, oldCoverage, f);
            if (a != oldCoverage) {
                s.Colour = (s.Colour & 0x00FFFFFFu) | (uint32_t(a * 255.0f) << 24);
                changed = true;
            }
            break;
        }
        case 5: {
            float sp = std::clamp(v * 255.0f, 0.0f, 255.0f);
            sp = sp * (1.0f - f) + float(s.Specular) * w * f;
            if (sp != float(s.Specular)) s.Specular = uint8_t(std::clamp(sp, 0.0f, 255.0f)), changed = true;
            break;
        }
        case 6: {
            // Depth is mixed in scene units, after the display scale is divided out, because
            // s.Depth is stored unscaled.
            const float d = Blend(v * w / Scale(ds), s.Depth, f);
            if (std::fabs(d - s.Depth) > 0.0f) s.Depth = d, changed = true;
            break;
        }
        default: break;
    }
    return changed;
}

}  // namespace scene
