// Image and float-grid helpers of the voxel room.
#include "voxel/tool/image_helpers.h"

#include <cmath>
#include <vector>

#include "paint/strokes/packed_colour.h"
#include "voxel/cuda/gpu_device.h"

namespace voxel {

namespace {

// The product is taken in 64 bits so that a huge width and height cannot overflow before the test.
// Staying below 2^28 pixels also keeps the int indices such as y * w + x in range for the callers.
bool HasPixels32(const BrushImage& image) {
    return image.pixels32 && image.width > 0 && image.height > 0 && int64_t(image.width) * image.height < (1 << 28);
}

float Clamp255(float v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

// Gives each 2x2 block one colour, the alpha-weighted mean of its four pixels, so transparent
// pixels do not tint it. One opaque pixel of value 200 among three with alpha 0 gives 200 with
// alpha 63.75. With an odd size the last column or row stays as it was.
void BlockAverage2x2(BrushImage& image) {
    if (!HasPixels32(image)) return;
    const int w = image.width, h = image.height;
    for (int y = 0; y + 1 < h; y += 2)
        for (int x = 0; x + 1 < w; x += 2) {
            uint32_t* p[4] = {&image.pixels32[y * w + x], &image.pixels32[y * w + x + 1],
                              &image.pixels32[(y + 1) * w + x], &image.pixels32[(y + 1) * w + x + 1]};
            float sum[3] = {0, 0, 0}, alpha = 0;
            for (uint32_t* q : p) {
                float c[4];
                paint::UnpackColor(*q, c);
                for (int i = 0; i < 3; ++i) sum[i] += c[i] * c[3];
                alpha += c[3];
            }
            // A block with no alpha has zero sums already; dividing would give NaN.
            if (alpha > 0)
                for (float& s : sum) s /= alpha;
            // The alpha written is the mean of the four, so that an opaque
            // block stays opaque instead of wrapping its byte.
            const uint32_t v = paint::PackColor(Clamp255(sum[0]), Clamp255(sum[1]), Clamp255(sum[2]), alpha / 4);
            for (uint32_t* q : p) *q = v;
        }
}

// Works in place and in scan order: the left and upper neighbours read here are already sharpened,
// the right and lower ones are not, so changing the loop order changes the result. The one-pixel
// border is only read.
void SharpenInPlace(BrushImage& image) {
    if (!HasPixels32(image)) return;
    const int w = image.width, h = image.height;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            float n[4] = {0, 0, 0, 0};
            const int at[4] = {y * w + x - 1, y * w + x + 1, (y + 1) * w + x, (y - 1) * w + x};
            for (int k : at) {
                float c[4];
                paint::UnpackColor(image.pixels32[k], c);
                for (int i = 0; i < 4; ++i) n[i] += c[i];
            }
            if (n[3] > 0) {
                // Four opaque neighbours sum to alpha 1020, so f is 4 and the sums become means.
                // The division also turns n[3] into 255 whenever some neighbour has alpha, and
                // that is the alpha written below.
                const float f = n[3] / 255.0f;
                for (float& v : n) v /= f;
            }
            float c[4];
            paint::UnpackColor(image.pixels32[y * w + x], c);
            // Pushes the pixel away from its neighbours: a centre of 120 with a neighbour mean of
            // 100 becomes 140.
            image.pixels32[y * w + x] = paint::PackColor(Clamp255(2 * c[0] - n[0]), Clamp255(2 * c[1] - n[1]),
                                                         Clamp255(2 * c[2] - n[2]), Clamp255(n[3]));
        }
}

// Zero counts as positive and steps to 1.
float StepAway(float v) { return v < 0 ? v - 1 : v + 1; }

namespace {

// One direction of the crossing distance: lines of `count` pixels, `step`
// apart inside a line, `stride` between lines.
void CrossingLines(const BrushImage& image, float* out, int lines, int count, int lineStride, int step) {
    auto green = [&](int i) { return float((image.pixels32[i] >> 8) & 0xFF); };
    std::vector<int> front, next;
    for (int l = 0; l < lines; ++l) {
        const int base = l * lineStride;
        front.clear();
        for (int i = 0; i + 1 < count; ++i) {
            const int a = base + i * step, b = a + step;
            const float ga = green(a), gb = green(b);
            // Only a pair on opposite sides of 127.5 goes on, which also guarantees that d is not
            // zero.
            if ((ga < 127.5f) == (gb < 127.5f)) continue;
            const float d = std::fabs(gb - ga);
            // Places the crossing between the two pixels by linear interpolation: greens 100 and
            // 200 give -0.275 and 0.725, one pixel apart in total. The sign tells the side,
            // negative below the threshold.
            out[a] = (ga - 127.5f) / d;
            out[b] = (gb - 127.5f) / d;
            front.push_back(i);
            front.push_back(i + 1);
        }
        // Spreads outwards from the crossings one pixel per round, so a pixel takes its value from
        // the crossing that reaches it first. A line without a crossing starts with an empty front
        // and stays kGridUnset.
        while (!front.empty()) {
            next.clear();
            for (int i : front) {
                const float v = out[base + i * step];
                if (v == kGridUnset) continue;
                for (int j : {i - 1, i + 1}) {
                    if (j < 0 || j >= count || out[base + j * step] != kGridUnset) continue;
                    out[base + j * step] = StepAway(v);
                    next.push_back(j);
                }
            }
            front.swap(next);
        }
    }
}

}  // namespace

// Combines a pass along the rows, written straight into out, with one along the columns in T. The
// caller's out must hold width * height floats; it is left untouched when the image is rejected.
void ImageCrossingDistance(const BrushImage& image, float* out, float sx, float sy) {
    if (!HasPixels32(image) || !out) return;
    const int w = image.width, h = image.height;
    const size_t n = size_t(w) * size_t(h);
    std::vector<float> T(n, kGridUnset);
    // CrossingLines recognises unvisited pixels by this value, so both grids must be filled before
    // it runs.
    for (size_t i = 0; i < n; ++i) out[i] = kGridUnset;
    CrossingLines(image, out, h, w, w, 1);
    CrossingLines(image, T.data(), w, h, 1, w);
    for (size_t i = 0; i < n; ++i) {
        const bool a = out[i] != kGridUnset, b = T[i] != kGridUnset;
        const float t = a ? out[i] * sx : 0, u = b ? T[i] * sy : 0;
        if (a && b) {
            const float r = std::sqrt(u * u + t * t);
            // The height of the right triangle with legs t and u, that is the distance to the
            // straight line through both crossings: 3 and 4 give 12 / 5 = 2.4. The sign comes from
            // the row pass.
            out[i] = r > 0 ? t * std::fabs(u) / r : 0;
        } else if (a) {
            out[i] = t;
        } else if (b) {
            out[i] = u;
        } else {
            out[i] = kGridNoValue;
        }
    }
}

void SmoothDistanceGrid(float* values, int width, int height, int rounds) {
    if (!values || width < 3 || height < 3) return;
    std::vector<float> copy(size_t(width) * size_t(height));
    for (int r = 0; r < rounds; ++r) {
        // Each round reads from this snapshot, so the result does not depend on the scan order.
        copy.assign(values, values + copy.size());
        for (int y = 1; y + 1 < height; ++y)
            for (int x = 1; x + 1 < width; ++x) {
                const float c = copy[size_t(y) * width + x];
                // Cells at or below -100000 count as empty: they are neither changed nor averaged
                // into others. A centre of 3 with valid neighbours 5 and 7 becomes 15 / 3 = 5.
                if (!(c > -100000)) continue;
                float sum = c;
                int n = 1;
                for (const size_t k : {size_t(y) * width + x - 1, size_t(y) * width + x + 1, size_t(y + 1) * width + x,
                                       size_t(y - 1) * width + x})
                    if (copy[k] > -100000) sum += copy[k], ++n;
                values[size_t(y) * width + x] = sum / float(n);
            }
    }
}

// Without a usable image the slot receives a null upload of size 0 x 0. When several pixel buffers
// exist, the 16-bit one wins, then the 32-bit one.
bool BrushImageToGpu(int slot, const BrushImage* image, bool invert) {
    if (image && image->width > 0 && image->height > 0 && int64_t(image->width) * image->height < (1 << 26) &&
        (image->pixels16 || image->pixels32 || image->pixels8)) {
        const size_t n = size_t(image->width) * size_t(image->height);
        std::vector<float> values(n);
        for (size_t i = 0; i < n; ++i) {
            float v;
            if (image->pixels16)
                v = float(image->pixels16[i] >> 8) / 255.0f;
            else if (image->pixels32)
                v = float((image->pixels32[i] >> 8) & 0xFF) / 255.0f;
            else
                v = float(image->pixels8[i]) / 255.0f;
            // Inversion applies to slot 2 alone; other slots ignore the flag.
            values[i] = slot == 2 && invert ? 1 - v : v;
        }
        return UploadBrushTexture(values.data(), image->width, image->height, slot);
    }
    return UploadBrushTexture(nullptr, 0, 0, slot);
}

// Starts at 0.75 for x = 0 and has dropped to about 0.00003 at 0.2, so the cut to zero there is
// barely a step.
float ExpFalloff(float x) { return x > 0.2f ? 0.0f : 0.75f * std::exp(-50 * x); }

// Even kinds flip the sign, and 2 and 3 also scale by 100: 0.5 with kind 2 gives -50. An unknown
// kind gives 0.
float SignedScale(float x, int kind) {
    switch (kind) {
        case 0: return -x;
        case 1: return x;
        case 2: return -100 * x;
        case 3: return 100 * x;
        default: return 0;
    }
}

}  // namespace voxel
