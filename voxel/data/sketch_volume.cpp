// Sketch to volume: the silhouettes painted on or loaded into the three
// reference planes of the sketch mode become one distance field per plane,
// and every cell of the volume that the silhouettes can reach is filled
// with the solid they all agree on. Also the sketch mode's picture choosers.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "paint/pens/reference_painters.h"
#include "paint/strokes/pattern_image.h"
#include "paint/transform/still_image.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/texture_files.h"
#include "voxel/core/region_passes.h"
#include "voxel/core/volume.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/image_helpers.h"
#include "voxel/tool/ruler.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

// One plane's share of the operation.
struct SketchPlaneField {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // row 0 at the top of the picture
    std::vector<float> distance;
    ProjectedPicture picture;
};

// A silhouette pixel: the green byte is 128 or more.
bool InsideSilhouette(uint32_t pixel) { return (pixel & 0x8000u) != 0; }

// The plane's picture: the painted pixels when its painter holds some, else
// the file of its texture. False when there is none.
bool ReadPlanePicture(int slot, int texture, SketchPlaneField& f) {
    int w = 0, h = 0;
    const uint32_t* painted = nullptr;
    if (paint::ReferencePainterPixels(slot, &w, &h, &painted) && painted && w > 0 && h > 0) {
        f.width = w, f.height = h;
        f.pixels.assign(painted, painted + size_t(w) * size_t(h));
        return true;
    }
    const std::string name = ui::GetTextureName(texture);
    if (name.empty()) return false;
    paint::PatternImage image;
    if (!image.LoadFromFile(name.c_str(), false) || !image.Pixels || image.Width <= 0 || image.Height <= 0)
        return false;
    f.width = image.Width, f.height = image.Height;
    f.pixels.resize(size_t(f.width) * size_t(f.height));
    // The pattern picture keeps the file's bottom row first.
    for (int r = 0; r < f.height; ++r)
        std::copy_n(image.Pixels + size_t(f.height - 1 - r) * size_t(f.width), f.width,
                    f.pixels.data() + size_t(r) * size_t(f.width));
    return true;
}

// The length of a world vector in volume units, by the bit-level root.
float VolumeLength(const VolumeObject& v, cVec3 world) {
    v.WorldVectorToVolume(world);
    return FastSqrtFromBits(world.Dot(world));
}

// The placement of a picture: (x, y) in -0.5 .. 0.5 across it to world.
cMat4 PlacementOf(const paint::StillImage& p) {
    const cVec3 rows[4] = {p.AxisX * p.VisibleSizeX, p.AxisY * p.VisibleSizeY, cVec3::Cross(p.AxisX, p.AxisY),
                           p.Center};
    cMat4 m;
    m.SetIdentity();
    for (int r = 0; r < 4; ++r) {
        m[4 * r] = rows[r].x, m[4 * r + 1] = rows[r].y, m[4 * r + 2] = rows[r].z;
        m[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
    }
    return m;
}

}  // namespace

void VolumeObject::BuildFromSketches(VolumeObject& volume, int preSmoothSteps, float softness) {
    ProjectedPictures = PictureSet{};
    ProjectedPictures.softness = softness;
    cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    std::unique_ptr<SketchPlaneField> fields[3];
    for (int i = 0; i < 3; ++i) {
        const paint::StillImage& plane = paint::SImg()[i];
        if (plane.TextureID == -1 || !plane.Visible) continue;
        auto f = std::make_unique<SketchPlaneField>();
        if (!ReadPlanePicture(i, plane.TextureID, *f)) continue;
        const int w = f->width, h = f->height;
        const cMat4 placement = PlacementOf(plane);
        cMat4 toPicture;
        if (!cMat4::Invert(placement * volume.worldToVolume, toPicture)) continue;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                if (!InsideSilhouette(f->pixels[size_t(r) * size_t(w) + size_t(c)])) continue;
                // Rows run down the picture, against its upward axis.
                cVec3 p(float(c) / float(w) - 0.5f, 0.5f - float(r) / float(h), 0.0f);
                TransformPoint(placement, p);
                volume.WorldToVolume(p);
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        const float su = VolumeLength(volume, plane.AxisX * (plane.VisibleSizeX / float(w))) * 0.1f;
        const float sv = VolumeLength(volume, plane.AxisY * (plane.VisibleSizeY / float(h))) * 0.1f;
        f->distance.assign(size_t(w) * size_t(h), 0.0f);
        BrushImage image;
        image.width = w, image.height = h, image.pixels32 = f->pixels.data();
        ImageCrossingDistance(image, f->distance.data(), su, sv);
        if (preSmoothSteps != 0) SmoothDistanceGrid(f->distance.data(), w, h, preSmoothSteps);
        // A pixel with no edge in its row or its column lies wholly on one
        // side: inside the silhouette it counts as deep inside (a picture
        // filled edge to edge leaves the other planes free).
        const float deep = float(std::max(w, h)) * std::max(su, sv);
        for (size_t k = 0; k < f->distance.size(); ++k)
            if (f->distance[k] == kGridNoValue && InsideSilhouette(f->pixels[k])) f->distance[k] = deep;
        f->picture.pixels = f->distance.data();
        f->picture.width = w;
        f->picture.height = h;
        f->picture.matrix = toPicture;
        ProjectedPictures.slots[i] = &f->picture;
        fields[i] = std::move(f);
    }
    // A box flat along an axis is a plane seen edge-on: it still counts.
    if (lo.x <= hi.x) {
        const float e = float(volume.cellEdge);
        const int32_t x0 = int32_t(std::floor((lo.x - 8) / e)), x1 = int32_t(std::floor((hi.x + 8) / e));
        const int32_t y0 = int32_t(std::floor((lo.y - 8) / e)), y1 = int32_t(std::floor((hi.y + 8) / e));
        const int32_t z0 = int32_t(std::floor((lo.z - 8) / e)), z1 = int32_t(std::floor((hi.z + 8) / e));
        DynArray<CellKey> list;
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x) {
                    list.Add(CellKey{x, y, z});
                    volume.MarkCellChanged(x, y, z, false, false);
                }
        // The pass may create cells: they exist before it starts.
        for (int k = 0; k < list.Count(); ++k) volume.GetCell(list[k].x, list[k].y, list[k].z, true, true);
        volume.RunCellPass(list, &VolumeObject::FillCellFromPictures);
        for (int k = 0; k < list.Count(); ++k) volume.MarkCellChanged(list[k].x, list[k].y, list[k].z, false, false);
    }
    ProjectedPictures = PictureSet{};
}

void BuildVolumeFromSketch(int preSmoothSteps, float softness) {
    if (!CurrentVolume) return;
    VolumeObject::BuildFromSketches(*CurrentVolume, preSmoothSteps, softness);
    CurrentVolume->changedMark = 1;
    ++VoxelChangeCounter;
}

void VoxelSculptTool::ApplySketch() {
    BuildVolumeFromSketch(SketchPreSmoothSteps, SketchBevel ? SketchSoftness + 1 : 0.0f);
}

// The sketch plane's picture from a file: the open-file dialog with the
// picture filter in the folder remembered under "PICKIMG".
void PickReferenceImage(int plane) {
    if (plane < 0) plane = paint::GetCurrentPicture(false);
    static char folder[ui::kFolderBufferSize] = "";
    ui::OpenFileDialog dialog;
    paint::SetTextureFileFilter(dialog);
    dialog.SetDefaultExtension("png");
    ui::GetRememberedFolder(ui::kPickImageFolderKey, folder);
    if (!ui::RunFileDialog(dialog, folder, true)) return;
    ui::SetRememberedFolder(ui::kPickImageFolderKey, folder);
    plane = std::clamp(plane, 0, 2);
    paint::LoadReferencePicture(plane, dialog.GetFileName());
    if (paint::SImg()[plane].TextureID != -1) paint::SImg()[plane].Visible = true;
}

void VoxelSculptTool::ChooseXRefImage() { PickReferenceImage(0); }
void VoxelSculptTool::ChooseYRefImage() { PickReferenceImage(1); }
void VoxelSculptTool::ChooseZRefImage() { PickReferenceImage(2); }

}  // namespace voxel
