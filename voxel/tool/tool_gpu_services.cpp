// Services of the voxel tool around the brush device and small point and
// cell helpers: the brush textures kept in step with the pen, material and
// mask; the pen-weighted point selection; the world-space cell marker.
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/input/input_queries.h"
#include "comms/core/str.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "voxel/data/cursor_point.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/texel_paint.h"
#include "voxel/cells/cell_walk.h"
#include "voxel/cuda/gpu_device.h"
#include "voxel/tool/image_helpers.h"
#include "voxel/tool/tool_gpu_services.h"

namespace voxel {

namespace {

// What the last sync sent to the device, one signature for each of the three brush textures.
// SyncBrushTexturesToGpu compares fresh signatures with these and uploads only what differs. While
// valid is false every comparison counts as a difference, which matters because a missing picture
// has signature 0, the same as the initial fields.
struct TextureSignatures {
    bool valid = false;
    int64_t pen = 0, material = 0, mask = 0;
    bool maskInverted = false;
};
TextureSignatures LastSignatures;

// A picture's change counter is part of its signature, so that a picture
// edited in place goes up again.
int64_t PictureSignature(const paint::PatternImage* p) {
    if (!p) return 0;
    // Mixes the change counter with the size and parts of the object and pixel addresses, so an
    // edit, a swapped picture or a new pixel buffer each shift the sum; one step of the counter
    // moves it by 1000033.
    return int64_t(p->ChangeStamp) * 1000033 + int64_t(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFF) * 31 +
           int64_t(p->Width) * 7919 + p->Height + int64_t(reinterpret_cast<uintptr_t>(p->Pixels) & 0xFFFF) +
           int64_t(reinterpret_cast<uintptr_t>(p->GreyPixels) & 0xFFFF);
}

// Passes on the picture's own pixel pointers without copying pixels, so the result is good only
// while the picture keeps its buffers. A null picture gives a default BrushImage.
BrushImage ImageOf(const paint::PatternImage* p) {
    BrushImage image;
    if (!p) return image;
    image.width = p->Width;
    image.height = p->Height;
    image.pixels32 = p->Pixels;
    image.pixels8 = p->GreyPixels;
    return image;
}

}  // namespace

int64_t PenTextureSignature() {
    float falloff = 0, deep = 0.5f;
    paint::GetPenParam("GeneralPen::Falloff", &falloff);
    paint::GetPenParam("GeneralPen::DeepDegree", &deep);
    const int64_t identity = int64_t(reinterpret_cast<uintptr_t>(paint::CurrentPen) & 0xFFFFFFF);
    // Falloff and depth count in whole hundredths: a falloff of 0.25 adds 25 * 1000003, and a
    // change that stays within the same hundredth leaves the signature as it was.
    return identity + int64_t(100 * falloff) * 1000003 + int64_t(100 * deep) * 7;
}

void PenTextureSize(int& width, int& height) {
    width = height = 256;
    if (!paint::CurrentPen) return;
    float w = 0, h = 0;
    paint::CurrentPen->GetPictureSize(&w, &h);
    // Both sides must lie in 1..4096, otherwise both stay 256; a NaN fails the test too. Fractions
    // are cut, so 300.7 becomes 300.
    if (w >= 1 && h >= 1 && w <= 4096 && h <= 4096) width = int(w), height = int(h);
}

void SyncBrushTexturesToGpu() {
    // Without a device the signatures stay untouched, so the first call that gets one still
    // uploads.
    if (!InitCudaDevice()) return;
    TextureSignatures& last = LastSignatures;
    const int64_t pen = PenTextureSignature();
    if (!last.valid || pen != last.pen) {
        last.pen = pen;
        int w = 256, h = 256;
        PenTextureSize(w, h);
        float falloff = 0;
        paint::GetPenParam("GeneralPen::Falloff", &falloff);
        std::vector<float> values(size_t(w) * size_t(h));
        for (int j = 0; j < h; ++j)
            for (int k = 0; k < w; ++k) {
                // Maps texels to -1..1 with the centre at half the size: for w = 256, k = 0 gives
                // -1, k = 128 gives 0 and k = 255 gives about 0.992.
                const float u = 2.0f * float(k) / float(w) - 1, v = 2.0f * float(j) / float(h) - 1;
                const float depth = paint::CurrentPen ? paint::CurrentPen->Depth(u, v, 0) : 1.0f;
                // The falloff takes the squared distance from the centre, which reaches 2 at the
                // corner texel; a falloff of 0 leaves the pen depth unscaled.
                const float f = falloff > 0 ? SurfaceBrushFalloff(u * u + v * v, falloff) : 1.0f;
                values[size_t(j) * w + k] = depth * f;
            }
        UploadBrushTexture(values.data(), w, h, 0);
    }
    const paint::PatternImage* material = paint::PenMaterial.StyleIndex ? paint::PenMaterial.Pictures[0] : nullptr;
    const int64_t m = PictureSignature(material);
    if (!last.valid || m != last.material) {
        last.material = m;
        const BrushImage image = ImageOf(material);
        // A null image is passed on when the material is gone, so its removal reaches the device
        // as a change as well.
        BrushImageToGpu(1, material ? &image : nullptr, false);
    }
    // The mask goes up as the pen reads it: inverted with the pen's mask
    // inversion, and again when that is switched.
    const int64_t k = PictureSignature(paint::PenMask.Picture) + (paint::PenMask.Picture ? paint::PenChangeStamp : 0);
    const bool inverted = paint::PenMaskInverted();
    if (!last.valid || k != last.mask || inverted != last.maskInverted) {
        last.mask = k;
        last.maskInverted = inverted;
        const BrushImage image = ImageOf(paint::PenMask.Picture);
        BrushImageToGpu(2, paint::PenMask.Picture ? &image : nullptr, inverted);
    }
    // Set only after all three comparisons, since each of them relies on the old value to force
    // the first upload.
    last.valid = true;
}

void FreeGpuStaging() { ReleaseExtractionArrays(); }

void SelectPointsByPen(const comms::cVec3& c, float r, const DynArray<comms::cVec3>& points,
                       DynArray<WeightedPoint>& out) {
    // Also turns away a NaN radius and keeps the division by r below valid.
    if (!(r > 0)) return;
    for (int i = 0; i < points.Count(); ++i) {
        const float d = (points[i] - c).Length();
        if (!(d < r)) continue;
        // The pen is sampled along its u axis only, so the weight depends on distance alone: 5
        // units away with r = 20 reads the depth at u = 0.25.
        const float depth = paint::CurrentPen ? paint::CurrentPen->Depth(d / r, 0, 0) : 1.0f;
        float w = depth * 65535.0f;
        // Clamps depths outside 0..1; a depth of 0.5 gives 32767 after truncation. Points of
        // weight 0 are still added.
        w = w < 0 ? 0 : (w > 65535 ? 65535 : w);
        out.Add(WeightedPoint{i, int32_t(w)});
    }
}

PenPointSelection PenSelection;

void SelectPointsByPenNow() {
    PenPointSelection& s = PenSelection;
    if (!s.enabled || !s.points || s.points->Count() == 0 || app::IsUiCapturingInput()) return;
    // SelectPointsByPen only appends, so the previous selection has to be emptied first.
    s.result.RemoveRange(0, s.result.Count());
    s.centre = VoxelCursor.point;
    s.valid = true;
    SelectPointsByPen(s.centre, paint::PenRadius, *s.points, s.result);
}

void DrawWithSymmetry(comms::BaseMesh& mesh) {
    const comms::cMat4 kept = comms::cRender::GetWorldMatrix();
    // The vertices are drawn as world coordinates, whatever matrix the caller had set; that matrix
    // is put back at the end.
    comms::cRender::SetWorldMatrix(comms::cMat4::Identity);
    mesh.Draw();
    const int bits = paint::SymmetryFlags;
    const comms::cVec3 c = paint::SymmetryCentre;
    const bool centred = std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
    // Each loop runs to 1 only if its axis bit is set. With bits = 5 (x and z) the combinations
    // are z, x and x with z, so three mirrored draws follow the plain one. A centre that is not
    // finite leaves just the plain draw.
    if ((bits & 7) && centred)
        for (int i = 0; i <= (bits & 1); ++i)
            for (int j = 0; j <= ((bits >> 1) & 1); ++j)
                for (int k = 0; k <= ((bits >> 2) & 1); ++k) {
                    if (!i && !j && !k) continue;
                    const comms::cVec3 scale(i ? -1.0f : 1.0f, j ? -1.0f : 1.0f, k ? -1.0f : 1.0f);
                    comms::cRender::SetWorldMatrix(comms::cMat4::ScalingAround(c, scale));
                    mesh.Draw();
                }
    comms::cRender::SetWorldMatrix(kept);
}

int CurrentVolumeRowDecoration(int row, const float rect[4]) {
    const int count = VolumeList.Count();
    if (row < 0 || row >= count || !CurrentVolume) return count;
    const VolumeObject* v = VolumeList[row];
    // Rows are matched by name, not by pointer, so volumes sharing the current one's name are
    // framed too.
    if (!v || comms::StrICmp(v->name.c_str(), CurrentVolume->name.c_str()) != 0) return 0;
    ui::DrawRectFrame(rect, 0, ui::opt::HighlightColor1);
    return 1;
}

// Leaves toCells as it is; Mark and Test do nothing until active is set again.
void CellMarker::Reset() {
    mask.Free();
    first = 1;
    active = 0;
    owner = nullptr;
}

bool CellMarker::CellOf(const comms::cVec3& p, int32_t cell[3]) const {
    if (!active) return false;
    const float q[3] = {p.x * toCells.m[0] + p.y * toCells.m[4] + p.z * toCells.m[8] + toCells.m[12],
                        p.x * toCells.m[1] + p.y * toCells.m[5] + p.z * toCells.m[9] + toCells.m[13],
                        p.x * toCells.m[2] + p.y * toCells.m[6] + p.z * toCells.m[10] + toCells.m[14]};
    for (int a = 0; a < 3; ++a) {
        // Written as a negated comparison so that NaN fails too; the bound keeps the conversion to
        // int32_t in range.
        if (!(std::fabs(q[a]) < 1e9f)) return false;
        // Floor keeps cells below zero apart: -0.25 falls in cell -1, where a plain cast would put
        // it in cell 0.
        cell[a] = int32_t(std::floor(q[a]));
    }
    return true;
}

void CellMarker::Mark(const comms::cVec3& p) {
    int32_t c[3];
    if (CellOf(p, c)) mask.Set(c[0], c[1], c[2], true);
}

bool CellMarker::Test(const comms::cVec3& p) const {
    int32_t c[3];
    // The order matters: c is filled completely only when CellOf succeeds.
    return CellOf(p, c) && mask.Test(c[0], c[1], c[2]);
}

}  // namespace voxel
