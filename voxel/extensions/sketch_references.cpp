// The sketch mode's reference pictures as the voxel tool sees them: shown
// while the mode is current, and the panel's commands that fill, clear and
// reset the painted silhouettes.
#include <cstring>

#include "comms/render/mesh.h"
#include "paint/pens/reference_painters.h"
#include "paint/transform/still_image.h"
#include "retopo/mesh/undo_groups.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Every byte of the painter's picture set to value, the whole picture
// marked changed and sent to its texture (and its sketch wall rebuilt), as
// one undo step; false when the painter has no picture (no step).
bool FillReference(paint::RefPainter& r, uint8_t value) {
    r.BeginStroke();
    if (!r.Pixels || r.Width <= 0 || r.Height <= 0) return false;
    const int w = r.Width, h = r.Height;
    r.ResetDirtyRects();
    for (int y : {0, h / 2 - 1, h / 2, h - 1})
        for (int x : {0, w / 2 - 1, w / 2, w - 1})
            if (x >= 0 && y >= 0) r.RecordDirty(x, y);
    r.Modified = true;
    std::memset(r.Pixels, value, size_t(w) * size_t(h) * 4);
    r.UploadTexture();
    r.Finish();
    // The picture as it was goes to the undo store; no stroke stays open.
    const bool step = r.Backup != nullptr;
    r.PushUndo();
    return step;
}

paint::RefPainter& CurrentReference() { return paint::GetRefPainter(paint::GetCurrentPicture(false)); }

}  // namespace

// The sketch mode shows the pictures with their panel, whose commands load,
// place and hide them.
void ShowSketchReferences(bool on) {
    paint::ShowPicturePanel(on);
    paint::ReferencePicturesShown = on;
}

void ClearSketchReferences() {
    for (int slot = 0; slot < 3; ++slot) {
        paint::RefPainter& r = paint::GetRefPainter(slot);
        delete r.WallMesh;
        r.WallMesh = nullptr;
        r.SketchActive = false;
        delete[] r.Backup;
        r.Backup = nullptr;
        // A plane without a picture keeps no painted pixels either; a loaded
        // picture and what was painted on it stay.
        if (paint::SImg()[slot].TextureID == -1 && r.Pixels) {
            if (r.OwnsPixels) delete[] r.Pixels;
            r.Pixels = nullptr;
            r.OwnsPixels = false;
            r.Width = r.Height = 0;
        }
    }
}

bool AnySketchReference() {
    for (int slot = 0; slot < 3; ++slot)
        if (paint::SImg()[slot].TextureID != -1) return true;
    return false;
}

void VoxelSculptTool::ClearCurrentRef() { FillReference(CurrentReference(), 0); }

void VoxelSculptTool::FillCurrentRef() { FillReference(CurrentReference(), 255); }

void VoxelSculptTool::ResetSketch() {
    int steps = 0;
    for (int slot = 0; slot < 3; ++slot) steps += FillReference(paint::GetRefPainter(slot), 255) ? 1 : 0;
    paint::StillImageReset();  // the placement's undo step
    ++steps;
    for (int slot = 0; slot < 3; ++slot) {
        paint::StillImage& p = paint::SImg()[slot];
        p.SizeX = p.SizeY = 256.0f;
        p.VisibleSizeX = p.VisibleSizeY = 256.0f;
    }
    // One undo takes the whole reset back: the fills that had a picture and
    // the placement.
    retopo::PushUndoMarker(steps);
}

}  // namespace voxel
