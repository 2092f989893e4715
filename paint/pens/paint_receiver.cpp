/*
 * Paints brush dabs and filled selection shapes into a picture held as packed 32-bit pixels, and
 * keeps its texture and undo steps in line. ReceiverFrame drives a stroke: it begins one when the
 * pen goes down, stamps and uploads while it is held, and pushes the undo step on release.
 * Painting records what it touched in four dirty rectangles, which UploadPicture consumes and
 * resets. Undo compares Pixels with the Backup of the stroke, and a step names its receiver by
 * identity, so it can be replayed after the receiver has gone idle or been destroyed.
 */
#include "paint/pens/paint_receiver.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "ClassEngine/binstream.h"
#include "ClassEngine/unihash.h"
#include "app/input/input_queries.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/pens/reference_painters.h"
#include "paint/pens/selection_shapes.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/stroke_shapes.h"
#include "scene/file/paint_undo.h"
#include "ui/options/option_values.h"
#include "voxel/brush/stroke_dabs.h"

namespace paint {

using comms::cVec3;

// Does not own the receiver. The destructor and ReceiverFrame set it back to null.
PaintAcceptor2D* ActivePaintReceiver = nullptr;

void NdcToViewport(float& x, float& y) {
    float w = 640, h = 480;
    if (const comms::cViewer* camera = comms::RenderSystem::GetCamera())
        w = camera->ViewportWidth(), h = camera->ViewportHeight();
    // Screen y grows downwards, so y is flipped: (-1, 1) maps to (0, 0), and without a camera (0,
    // 0) maps to (320, 240).
    x = (x + 1) * w / 2;
    y = (1 - y) * h / 2;
}

namespace {

std::vector<PaintAcceptor2D*>& Receivers() {
    // A local static is built on first use, so a receiver constructed during static initialisation
    // still finds the list ready.
    static std::vector<PaintAcceptor2D*> all;
    return all;
}

uint32_t NextIdentity() {
    // The first receiver gets 1. Numbers are not reused until the counter wraps, so a step left by
    // a destroyed receiver does not reach a newer one.
    static uint32_t next = 0;
    return ++next;
}

// The selection shape's screen rectangle of the fill in progress.
float ShapeRect[4] = {0, 0, 0, 0};

// Set bits of a byte (the build has no population count instruction).
struct BitCounts {
    uint8_t n[256];
    constexpr BitCounts() : n() {
        for (int i = 0; i < 256; ++i) n[i] = uint8_t((i & 1) + ((i >> 1) & 1) + ((i >> 2) & 1) + ((i >> 3) & 1) +
                                                    ((i >> 4) & 1) + ((i >> 5) & 1) + ((i >> 6) & 1) + ((i >> 7) & 1));
    }
};
constexpr BitCounts kBits;
inline int Bits(uint32_t m) { return kBits.n[m & 0xFF] + kBits.n[(m >> 8) & 0xFF] + kBits.n[(m >> 16) & 0xFF] + kBits.n[m >> 24]; }

// The caller frees the result with delete[]. Null means an empty picture or a failed allocation.
uint32_t* CopyOf(const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    const size_t n = size_t(width) * size_t(height);
    auto* copy = new (std::nothrow) uint32_t[n];
    if (copy) std::memcpy(copy, pixels, n * 4);
    return copy;
}

}  // namespace

PaintAcceptor2D::PaintAcceptor2D() : identity_(NextIdentity()) { Receivers().push_back(this); }

PaintAcceptor2D::~PaintAcceptor2D() {
    auto& all = Receivers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // Keeps the next frame from calling into a destroyed receiver.
    if (ActivePaintReceiver == this) ActivePaintReceiver = nullptr;
    delete[] Backup;
    // Pixels that are not owned belong to someone else and must not be freed here.
    if (OwnsPixels) delete[] Pixels;
}

PaintAcceptor2D* PaintAcceptor2D::ByIdentity(uint32_t identity) {
    for (PaintAcceptor2D* r : Receivers())
        if (r->identity_ == identity) return r;
    return nullptr;
}

bool PaintAcceptor2D::ScreenToPicture(const float*, float*, float*) { return false; }
// With this default no pixel passes the mapping test in StampDabList or FillShape, so neither
// paints anything.
bool PaintAcceptor2D::PictureToScreen(const float*, float*) { return false; }

void PaintAcceptor2D::ResetDirtyRects() {
    for (DirtyRect& r : DirtyRects) r.Reset(Width, Height);
}

// Expects coordinates already wrapped into the picture. Each quadrant has its own rectangle, so
// marks in opposite corners do not force an upload of everything between them: in a 512 by 512
// picture (300, 10) goes to 1 and (300, 300) to 3.
void PaintAcceptor2D::RecordDirty(int x, int y) {
    const int q = (x >= Width / 2 ? 1 : 0) + (y >= Height / 2 ? 2 : 0);
    DirtyRects[q].Add(x, y);
}

int PaintAcceptor2D::PassCount() const { return (MirrorFirst ? 2 : 1) * (MirrorSecond ? 2 : 1); }

// Bit 0 of the pass mirrors x and bit 1 mirrors y. The mapping is its own inverse (width 100: 10
// to 89 and back to 10), so one function serves both directions.
void PaintAcceptor2D::MirrorForPass(int pass, float& x, float& y) const {
    bool first = (pass & 1) != 0, second = pass / 2 != 0;
    // With only the second mirror on there are just passes 0 and 1, so pass 1 has to mean the y
    // mirror.
    if (MirrorSecond && !MirrorFirst) std::swap(first, second);
    if (first) x = float(Width - 1) - x;
    if (second) y = float(Height - 1) - y;
}

// Returns whether the pixel may be written. Without Tiles the coordinates stay as they are and
// anything outside is refused.
bool PaintAcceptor2D::WrapPixel(int& x, int& y) const {
    if (Width <= 0 || Height <= 0) return false;
    if (!Tiles) return x >= 0 && y >= 0 && x < Width && y < Height;
    x %= Width;
    // The remainder keeps the sign of x: at width 256, -3 stays -3 and becomes 253 here.
    if (x < 0) x += Width;
    y %= Height;
    if (y < 0) y += Height;
    return true;
}

// ---- stamping

void PaintAcceptor2D::StampDabs() {
    // Read once per batch, so all its dabs share one mode. If both keys are down, smoothing wins
    // in the pixel loop.
    const bool erase = app::IsCtrlPressed(), smooth = app::IsShiftPressed();
    voxel::SampleStrokeDabs(DabList, true, true, 0.25f, false);
    StampDabList(DabList, erase, smooth);
}

// Stamps in two steps per mirror pass: a flood fill over 16 by 16 tiles finds where the dabs land,
// then the pixels of those tiles are painted. The list is changed in place, so stamping the same
// list twice would apply the pen opacity twice (0.8 at opacity 0.5 becomes 0.4, then 0.2).
void PaintAcceptor2D::StampDabList(BrushDabList& list, bool erase, bool smooth) {
    const ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    for (BrushDab& d : list.Dabs) {
        if (GreyMask) {
            float g = (d.Color[0] + d.Color[1] + d.Color[2]) / 3.0f;
            if (OpaqueWhite) g = 1;
            // Comes after the white override, so erasing on a grey mask paints black even with
            // OpaqueWhite.
            if (erase) g = 0;
            d.Color[0] = d.Color[1] = d.Color[2] = g;
        }
        if (!OpaqueWhite) d.Color[3] = std::min(1.0f, d.Color[3] * pen.ColorOpacity);
    }
    // Dabs[0] is read below, so an empty list must leave here; AfterStamp still runs.
    if (list.Dabs.Empty() || !Pixels || Width <= 0 || Height <= 0) {
        AfterStamp();
        return;
    }
    // A chained list samples pairs of neighbours, so it is read whole;
    // otherwise each tile reads the dabs that can reach it, in their order.
    const bool chained = list.ToolFlag != 0;
    struct Touched {
        int tx, ty;
        std::vector<int> dabs;
    };
    for (int pass = 0; pass < PassCount(); ++pass) {
        float first[2];
        const float centre[2] = {list.Dabs[0].Center.x, list.Dabs[0].Center.y};
        float direction[3];
        ScreenToPicture(centre, first, direction);
        MirrorForPass(pass, first[0], first[1]);
        // Rejects values that could not be rounded to an int tile index and multiplied back by 16.
        if (!std::isfinite(first[0]) || !std::isfinite(first[1]) || std::fabs(first[0]) > 1e8f ||
            std::fabs(first[1]) > 1e8f)
            continue;
        // 1. The flood fill over tiles finds the touched ones.
        std::vector<UniKey2> work;
        std::vector<Touched> touched;
        UniHash<UniKey2, uint8_t> visited(1021);
        auto visit = [&](int tx, int ty) {
            // Negative tile numbers survive the cast to unsigned and back, so tiles left of or
            // above the picture have keys too.
            const UniKey2 key{uint32_t(tx), uint32_t(ty)};
            if (visited.Get(key)) return;
            // Marked when queued, not when processed, so a tile reached from several neighbours
            // enters the work list once.
            visited.Add(key, 1);
            work.push_back(key);
        };
        // Rounds down to the tile: 40 / 16 = 2.5 gives 2, and -1 / 16 gives -1. Subtracting
        // slightly less than a half keeps exact borders in their own tile, where a full half would
        // round 0 to -1.
        visit(int(std::lround(double(first[0]) / 16.0 - 0.49999999999)),
              int(std::lround(double(first[1]) / 16.0 - 0.49999999999)));
        BrushDabList near;
        near.StripAspect = list.StripAspect;
        near.MaskShapeSet = list.MaskShapeSet;
        near.TipIndexBelow6 = list.TipIndexBelow6;
        int lo[2] = {INT32_MAX, INT32_MAX}, hi[2] = {INT32_MIN, INT32_MIN};
        // Walked by index because visit appends to the vector, which may reallocate it.
        for (size_t w = 0; w < work.size(); ++w) {
            const int tx = int(work[w].k1), ty = int(work[w].k2);
            float c[2] = {float(16 * tx + 8), float(16 * ty + 8)}, sc[2] = {0, 0};
            // The tile is where paint will land; mirroring its centre finds the spot on screen
            // whose dabs it has to receive.
            MirrorForPass(pass, c[0], c[1]);
            if (!PictureToScreen(c, sc)) continue;
            float reach = 0;
            for (int k = 0; k < 4; ++k) {
                float p[2] = {float(16 * (tx + (k & 1))), float(16 * (ty + (k >> 1)))}, q[2] = {0, 0};
                MirrorForPass(pass, p[0], p[1]);
                // Ends up as the largest screen distance from the tile's centre to a corner, about
                // 11.3 when one picture pixel covers one screen pixel.
                if (PictureToScreen(p, q)) reach = std::max(reach, std::hypot(q[0] - sc[0], q[1] - sc[1]));
            }
            Touched t{tx, ty, {}};
            if (!chained) {
                near.Dabs.Clear();
                for (int i = 0; i < list.Dabs.Count(); ++i) {
                    const BrushDab& d = list.Dabs[i];
                    const float dx = d.Center.x - sc[0], dy = d.Center.y - sc[1], dz = d.Center.z;
                    // A generous margin, so that no dab reaching a corner is dropped: radius 10
                    // and reach 11.3 give about 28.
                    const float m = d.Radius + 1.5f * reach + 1.0f;
                    if (dx * dx + dy * dy + dz * dz <= m * m) {
                        near.Dabs.Add(d);
                        t.dabs.push_back(i);
                    }
                }
            }
            // Only tiles that pass queue their neighbours, so the fill stops one ring outside the
            // stroke. The picture's borders do not stop it, which lets strokes run over the edge
            // of a tiled picture.
            if (!(chained ? list : near).IsWithinTipColumn(cVec3(sc[0], sc[1], 0), reach)) continue;
            lo[0] = std::min(lo[0], tx), lo[1] = std::min(lo[1], ty);
            hi[0] = std::max(hi[0], tx), hi[1] = std::max(hi[1], ty);
            touched.push_back(std::move(t));
            visit(tx - 1, ty);
            visit(tx + 1, ty);
            visit(tx, ty - 1);
            visit(tx, ty + 1);
        }
        if (touched.empty()) continue;
        // 2. The pixels of the touched tiles. Smoothing reads what it has
        // just written, and tiles that wrap onto each other share pixels:
        // those run in order, the rest in parallel.
        auto paintTile = [&](const Touched& t, BrushDabList& local, DirtyRect* dirty) {
            const BrushDabList* use = &list;
            if (!chained) {
                local.Dabs.Clear();
                for (int i : t.dabs) local.Dabs.Add(list.Dabs[i]);
                use = &local;
            }
            for (int i = 0; i < 16; ++i)
                for (int j = 0; j < 16; ++j) {
                    int x = 16 * t.tx + j, y = 16 * t.ty + i;
                    float p[2] = {float(x) + 0.5f, float(y) + 0.5f}, sp[2] = {0, 0};
                    MirrorForPass(pass, p[0], p[1]);
                    if (!PictureToScreen(p, sp)) continue;
                    // Wrapping follows the screen lookup on purpose: at width 512, x = 515 is
                    // sampled at its own place on screen but written to pixel 3.
                    if (!WrapPixel(x, y)) continue;
                    // Same quadrant rule as RecordDirty, but into the caller's rectangles, since a
                    // worker must not touch the shared ones.
                    dirty[(x >= Width / 2 ? 1 : 0) + (y >= Height / 2 ? 2 : 0)].Add(x, y);
                    uint32_t& pixel = Pixels[size_t(y) * size_t(Width) + size_t(x)];
                    const cVec3 at(sp[0], sp[1], 0);
                    float colour[4];
                    UnpackColor(pixel, colour);
                    if (smooth) {
                        SmoothPixel(x, y, use->MaxLinearFalloff(at));
                    } else if (erase && !GreyMask) {
                        // Erasing blends onto the inverted alpha, so more coverage means less
                        // opacity: if blended[3] rises from 0 to 0.25, alpha falls from 255 to
                        // 191.25. Only alpha is taken back, so the colour under it stays.
                        float blended[4] = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f,
                                            1.0f - colour[3] / 255.0f};
                        use->StrokeListColor(at, blended);
                        colour[3] = 255.0f - 255.0f * blended[3];
                        ClampColor255(colour);
                        pixel = PackColor(colour);
                    } else {
                        for (float& v : colour) v /= 255.0f;
                        use->StrokeListColor(at, colour);
                        for (float& v : colour) v *= 255.0f;
                        ClampColor255(colour);
                        pixel = PackColor(colour);
                    }
                }
        };
        // Tiles share pixels only if wrapping folds the touched span onto itself: at width 256, 16
        // tile columns fit and 17 (272 pixels) do not. Without Tiles, pixels outside are refused,
        // so there is no overlap.
        const bool unique = !Tiles || (int64_t(hi[0] - lo[0] + 1) * 16 <= Width && int64_t(hi[1] - lo[1] + 1) * 16 <= Height);
        if (smooth || !unique || touched.size() < 4) {
            BrushDabList local;
            local.StripAspect = list.StripAspect, local.MaskShapeSet = list.MaskShapeSet;
            local.TipIndexBelow6 = list.TipIndexBelow6;
            for (const Touched& t : touched) paintTile(t, local, DirtyRects);
        } else {
            std::mutex merge;
            tbb::parallel_for(tbb::blocked_range<size_t>(0, touched.size(), 2), [&](const tbb::blocked_range<size_t>& r) {
                BrushDabList local;
                local.StripAspect = list.StripAspect, local.MaskShapeSet = list.MaskShapeSet;
                local.TipIndexBelow6 = list.TipIndexBelow6;
                DirtyRect dirty[4];
                for (int q = 0; q < 4; ++q) dirty[q].Reset(DirtyRects[q].ClipWidth, DirtyRects[q].ClipHeight);
                for (size_t i = r.begin(); i < r.end(); ++i) paintTile(touched[i], local, dirty);
                // The lock covers only the merge, not the painting.
                std::lock_guard<std::mutex> hold(merge);
                for (int q = 0; q < 4; ++q)
                    if (!dirty[q].Empty()) {
                        // Adding two opposite corners grows the shared rectangle to cover the
                        // worker's whole one.
                        DirtyRects[q].Add(dirty[q].MinX, dirty[q].MinY);
                        DirtyRects[q].Add(dirty[q].MaxX, dirty[q].MaxY);
                    }
            });
        }
    }
    AfterStamp();
}

// Replaces a pixel with the weighted mean of its 3 by 3 neighbourhood. A falloff of 0 makes every
// weight 0, and the test at the end then leaves the pixel alone.
void PaintAcceptor2D::SmoothPixel(int x, int y, float falloff) {
    const float g = 1 - (1 - falloff) * (1 - falloff), wv = g * g;
    const float smoothDegree = SmoothDegree;
    float sum[3] = {0, 0, 0}, alphaSum = 0, weightSum = 0;
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj) {
            int nx = x + dj, ny = y + di;
            if (Tiles) {
                WrapPixel(nx, ny);
            } else {
                // At a border that does not tile, the edge pixel stands in for neighbours outside.
                nx = std::clamp(nx, 0, Width - 1);
                ny = std::clamp(ny, 0, Height - 1);
            }
            float weight = (di != 0 && dj != 0) ? 0.74f : 1.0f;
            // The centre is not scaled, so a smoothing degree of 0 leaves only the pixel itself in
            // the mean.
            if (di != 0 || dj != 0) weight *= smoothDegree;
            weight *= wv;
            float n[4];
            UnpackColor(Pixels[size_t(ny) * size_t(Width) + size_t(nx)], n);
            const float a = n[3] / 255.0f;
            // Colour is weighted by alpha, so a transparent neighbour lowers the opacity without
            // tinting the result with its hidden colour.
            for (int k = 0; k < 3; ++k) sum[k] += n[k] / 255.0f * weight * a;
            alphaSum += weight * a;
            weightSum += weight;
        }
    // A fully transparent neighbourhood has no colour to average and would divide by zero.
    if (weightSum > 0 && alphaSum > 0)
        Pixels[size_t(y) * size_t(Width) + size_t(x)] =
            PackColor(sum[0] / alphaSum * 255.0f, sum[1] / alphaSum * 255.0f, sum[2] / alphaSum * 255.0f,
                      alphaSum / weightSum * 255.0f);
}

// ---- the selection shape

void PaintAcceptor2D::FillMaskShape() {
    const bool erase = app::IsCtrlPressed();
    SelectionShapeBuffer.BuildSmooth(StrokePointList, false);
    // Must precede the fill, which needs Pixels. PushUndo comes last because it drops Backup and,
    // if the pixels are not owned, the pointer to them.
    BeginStroke();
    FillShape(erase);
    UploadTexture();
    PushUndo();
}

// Maps the corners of ShapeRect into the picture, walks the box around them and maps each pixel
// back to the screen to read the shape's value there. The rectangle is x, y, width, height.
void PaintAcceptor2D::FillShape(bool erase) {
    if (!Pixels || Width <= 0 || Height <= 0) {
        AfterStamp();
        return;
    }
    const ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    const float* r = ShapeRect;
    for (int pass = 0; pass < PassCount(); ++pass) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        const float corners[4][2] = {{r[0], r[1]}, {r[0] + r[2], r[1]}, {r[0], r[1] + r[3]}, {r[0] + r[2], r[1] + r[3]}};
        for (const auto& c : corners) {
            float p[2] = {0, 0}, d[3];
            ScreenToPicture(c, p, d);
            MirrorForPass(pass, p[0], p[1]);
            lo[0] = std::min(lo[0], p[0]), lo[1] = std::min(lo[1], p[1]);
            hi[0] = std::max(hi[0], p[0]), hi[1] = std::max(hi[1], p[1]);
        }
        // A box beyond a few pictures of the picture is not walked pixel by pixel.
        const float limit = 4.0f * float(std::max(Width, Height)) + 64.0f;
        // For a 1024 by 512 picture the limit is 4160 in each direction; a pass beyond it is
        // skipped whole.
        if (!(lo[0] >= -limit && lo[1] >= -limit && hi[0] <= limit && hi[1] <= limit)) continue;
        for (int y = int(std::floor(lo[1])); y <= int(std::floor(hi[1])); ++y)
            for (int x = int(std::floor(lo[0])); x <= int(std::floor(hi[0])); ++x) {
                float p[2] = {float(x) + 0.5f, float(y) + 0.5f}, s[2] = {0, 0};
                MirrorForPass(pass, p[0], p[1]);
                if (!PictureToScreen(p, s)) continue;
                // The box around a rotated or skewed rectangle also covers pixels outside it,
                // which are dropped here.
                if (s[0] < r[0] || s[1] < r[1] || s[0] > r[0] + r[2] || s[1] > r[1] + r[3]) continue;
                float v = MaskShapeValue(s[0], s[1]);
                if (!(v > 0)) continue;
                if (!OpaqueWhite) v *= pen.ColorOpacity;
                v = std::min(v, 1.0f);
                int px = x, py = y;
                if (!WrapPixel(px, py)) continue;
                RecordDirty(px, py);
                uint32_t& pixel = Pixels[size_t(py) * size_t(Width) + size_t(px)];
                float c[4];
                UnpackColor(pixel, c);
                if (!erase || GreyMask) {
                    float n[3] = {pen.Color[0], pen.Color[1], pen.Color[2]};
                    if (OpaqueWhite) n[0] = n[1] = n[2] = 1;
                    if (GreyMask && erase) n[0] = n[1] = n[2] = 0;
                    // W is the joint coverage of old and new paint. With S and v both 0.5, W is
                    // 0.75: the old colour counts for a third, the new for two thirds, and alpha
                    // becomes 191.25.
                    const float S = c[3] / 255.0f, W = (1 - v) * S + v;
                    if (W > 0) {
                        for (int k = 0; k < 3; ++k) c[k] = (c[k] * S * (1 - v) + 255.0f * n[k] * v) / W;
                        c[3] = 255.0f * (1 - (1 - S) * (1 - v));
                    }
                } else {
                    // Erasing only thins the alpha: v = 0.25 takes 200 to 150.
                    c[3] = (1 - v) * c[3];
                }
                ClampColor255(c);
                pixel = PackColor(c);
            }
    }
    AfterStamp();
}

bool ReferencePainterTakesArea(const float rect[4]) {
    if (!ActivePaintReceiver) return false;
    // Stored before the call because FillShape reads the rectangle from ShapeRect. False tells the
    // caller that no receiver took the area.
    std::memcpy(ShapeRect, rect, sizeof ShapeRect);
    ActivePaintReceiver->FillMaskShape();
    return true;
}

// ---- the frame

void ReceiverFrame(bool held, bool wasHeld, int shapeType) {
    // Kept in a local because the calls below might change the active receiver; the last line
    // clears it only if it is still this one.
    PaintAcceptor2D* r = ActivePaintReceiver;
    if (!r) return;
    r->SyncWithSource();
    if (held) {
        if (!wasHeld) r->BeginStroke();
        // Other shape types do not stamp while held, though the stroke is still begun and ended.
        if (r->Pixels && shapeType == 0) {
            r->StampDabs();
            r->UploadTexture();
        }
    } else if (wasHeld) {
        r->EndStroke();
        r->PushUndo();
    }
    if (ActivePaintReceiver == r && !r->StaysCurrent()) ActivePaintReceiver = nullptr;
}

// ---- the texture

int PaintAcceptor2D_RGBA::UploadPicture(int texture) {
    namespace R = comms::cRender;
    // Leaves the dirty rectangles as they are, so what was painted stays marked until an upload
    // succeeds.
    if (!Pixels || Width <= 0 || Height <= 0 || !R::GetRenderer()) return texture;
    int users = 0;
    for (int slot = 0; slot < 3; ++slot)
        if (texture != -1 && ReferencePictureTexture(slot) == texture) ++users;
    // A texture shown in more than one reference slot is neither updated nor deleted; this picture
    // gets a new one and the other slots keep theirs.
    const bool shared = users > 1;
    if (texture != -1 && !shared && R::GetTextureFormat(texture) == comms::cImage::Rgba8 &&
        R::GetTextureWidth(texture) == Width && R::GetTextureHeight(texture) == Height) {
        comms::cList<comms::cImage*> images;
        comms::cList<comms::cBounds2> rects;
        for (const DirtyRect& d : DirtyRects) {
            if (d.Empty()) continue;
            const int w = d.MaxX - d.MinX + 1, h = d.MaxY - d.MinY + 1;
            auto* image = new comms::cImage();
            image->Create(comms::cImage::Rgba8, w, h, 1, 1);
            auto* out = reinterpret_cast<uint32_t*>(image->data);
            for (int l = 0; l < h; ++l)
                for (int c = 0; c < w; ++c) {
                    // Texture rows run from the bottom up, so the lowest picture row comes first.
                    // The rectangle is flipped likewise: at height 100, rows 10..19 become 80..90.
                    uint32_t p = Pixels[size_t(d.MaxY - l) * size_t(Width) + size_t(d.MinX + c)];
                    // Swaps the channels in a local copy, so Pixels keeps its own order.
                    SwapPixelRedBlue(p);
                    out[size_t(l) * size_t(w) + size_t(c)] = p;
                }
            images.Add(image);
            rects.Add(comms::cBounds2(float(d.MinX), float(Height - d.MaxY - 1), float(d.MaxX + 1),
                                      float(Height - d.MinY)));
        }
        if (images.count > 0) R::UpdateTexture(texture, images, rects);
        for (int i = 0; i < images.count; ++i) delete images[i];
    } else {
        if (texture != -1 && !shared) R::DeleteTexture(texture);
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, Width, Height, 1, 1);
        auto* out = reinterpret_cast<uint32_t*>(image.data);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                uint32_t p = Pixels[size_t(Height - 1 - y) * size_t(Width) + size_t(x)];
                SwapPixelRedBlue(p);
                out[size_t(y) * size_t(Width) + size_t(x)] = p;
            }
        const bool pow2 = R::GetPow2Upload();
        // A shared render setting, changed for this one upload and then restored.
        R::SetPow2Upload(false);
        texture = R::CreateTextureFromImageWithSampler(
            &image, Tiles ? comms::RenderSystem::GetSamplerLinearWrap() : comms::RenderSystem::GetSamplerLinearClamp());
        R::SetPow2Upload(pow2);
    }
    ResetDirtyRects();
    return texture;
}

// ---- undo

void PaintAcceptor2D::PushUndo() {
    // Backup marks an open stroke; without it there is nothing to compare and no step is pushed.
    if (!Backup) return;
    if (Pixels && Width > 0 && Height > 0) {
        MemoryBinStream step;
        // Identity instead of a pointer, since the receiver may be destroyed before the step is
        // undone.
        step.WriteDWORD(int(Identity()));
        WritePictureDiff(step, Pixels, Backup, Width, Height);
        scene::PushLocalUndo(&ApplyPictureUndo, &step);
    }
    delete[] Backup;
    Backup = nullptr;
    // Borrowed pixels are let go between strokes; ApplyPictureUndo calls BeginStroke when it finds
    // them null.
    if (!OwnsPixels) Pixels = nullptr;
    Modified = true;
}

// Writes width, height, the number of mask words, the mask, and then the previous value of each
// changed byte. ApplyPictureUndo reads them in this order. Returns whether anything differed; a
// null or empty picture still gets a header, with zero words.
bool WritePictureDiff(BinStream& out, const uint32_t* current, const uint32_t* previous, int width, int height) {
    const size_t pixels = current && previous && width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    // Bit k stands for byte k: pixel p owns bits 4p .. 4p + 3, so a mask word
    // covers eight pixels.
    std::vector<uint32_t> mask((pixels + 7) / 8, 0);
    size_t words = 0, changed = 0;
    for (size_t p = 0; p < pixels; ++p) {
        const uint32_t x = current[p] ^ previous[p];
        if (!x) continue;
        // One bit per differing byte: x = 0x00FF0001 gives 5 (bytes 0 and 2). For pixel 9 that
        // lands in word 1, shifted by 4.
        const uint32_t nibble = uint32_t((x & 0xFFu) != 0) | uint32_t((x & 0xFF00u) != 0) << 1 |
                                uint32_t((x & 0xFF0000u) != 0) << 2 | uint32_t((x & 0xFF000000u) != 0) << 3;
        mask[p / 8] |= nibble << ((p % 8) * 4);
        // Ends at the last word with a change, so the untouched tail of the picture costs nothing.
        words = p / 8 + 1;
        changed += size_t(kBits.n[nibble]);
    }
    out.WriteDWORD(width);
    out.WriteDWORD(height);
    out.WriteDWORD(int(words));
    if (words) out.Write(mask.data(), int(words * 4));  // little-endian words
    // Sized by the first pass, so the loop below must pick exactly the bytes counted there.
    std::vector<uint8_t> old(changed);
    uint8_t* o = old.data();
    for (size_t p = 0; p < words * 8 && p < pixels; ++p) {
        const uint32_t x = current[p] ^ previous[p];
        if (!x) continue;
        const uint32_t v = previous[p];
        if ((x & 0xFFu) && (x & 0xFF00u) && (x & 0xFF0000u) && (x & 0xFF000000u)) {
            std::memcpy(o, &v, 4);  // little-endian: bytes in increasing k
            o += 4;
            continue;
        }
        for (int b = 0; b < 4; ++b)
            if ((x >> (8 * b)) & 0xFFu) *o++ = uint8_t(v >> (8 * b));
    }
    if (changed) out.Write(old.data(), int(changed));
    return words > 0;
}

// Puts the old bytes of a step back and pushes the opposite step. A step is dropped if its
// receiver is gone, is idle and does not accept that, or has changed size.
void ApplyPictureUndo(BinStream& step) {
    PaintAcceptor2D* r = PaintAcceptor2D::ByIdentity(step.ReadDWORD());
    if (!r || (r != ActivePaintReceiver && !r->TakesUndoWhenIdle())) return;
    const int width = int(step.ReadDWORD()), height = int(step.ReadDWORD());
    if (width != r->Width || height != r->Height || width <= 0 || height <= 0) return;
    if (!r->Pixels) r->BeginStroke();
    // Checked again because BeginStroke may fail to provide pixels or may change the size.
    if (!r->Pixels || r->Width != width || r->Height != height) return;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // The old bytes go into a copy, since the inverse step needs the present pixels to compare
    // against.
    uint32_t* copy = CopyOf(r->Pixels, width, height);
    if (!copy) return;
    auto* c = reinterpret_cast<uint8_t*>(copy);
    // The mask may not claim more words than the step holds, and bits past
    // the picture are ignored; the old bytes end where the step ends.
    const uint32_t claimed = step.ReadDWORD();
    const size_t left = size_t(std::max(0, step.Size() - step.ReadPos()));
    const size_t words = std::min<size_t>(claimed, left / 4);
    std::vector<uint32_t> mask(words);
    if (words) step.Read(mask.data(), int(words * 4));
    const size_t usable = std::min(words, (bytes + 31) / 32);
    size_t wanted = 0;
    for (size_t i = 0; i < usable; ++i) {
        uint32_t m = mask[i];
        // A 3 by 3 picture has 36 bytes, so its second word keeps only 4 bits (mask 15). The
        // condition also keeps the shift below 32.
        if ((i + 1) * 32 > bytes) m &= (1u << (bytes - i * 32)) - 1;  // bits past the picture
        mask[i] = m;
        wanted += size_t(Bits(m));
    }
    std::vector<uint8_t> old(wanted);
    const size_t got = wanted ? size_t(std::max(0, step.Read(old.data(), int(wanted)))) : 0;
    size_t next = 0, lastPixel = SIZE_MAX;
    for (size_t i = 0; i < usable && next < got; ++i)
        for (uint32_t m = mask[i]; m && next < got; m &= m - 1) {
            const size_t k = i * 32 + size_t(__builtin_ctz(m));
            c[k] = old[next++];
            const size_t pixel = k / 4;
            // Bytes of one pixel follow each other, so remembering the last one records each pixel
            // once.
            if (pixel != lastPixel) {
                lastPixel = pixel;
                r->RecordDirty(int(pixel % size_t(width)), int(pixel / size_t(width)));
            }
        }
    MemoryBinStream inverse;
    inverse.WriteDWORD(int(r->Identity()));
    // The restored copy counts as current and the present pixels as previous, so the step holds
    // what is about to be overwritten. It must be written before the memcpy.
    WritePictureDiff(inverse, copy, r->Pixels, width, height);
    scene::PushLocalUndo(&ApplyPictureUndo, &inverse);
    std::memcpy(r->Pixels, copy, bytes);
    delete[] copy;
    r->UploadTexture();
    // Closes a stroke opened above, so a later PushUndo does not record the undo itself as a
    // stroke.
    delete[] r->Backup;
    r->Backup = nullptr;
}

}  // namespace paint
