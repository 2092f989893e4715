#pragma once
// The painters of the three reference pictures (slots 0, 1, 2 of SImg(),
// paint/transform/still_image.h): flat receivers that paint on the pictures standing
// in the view. Screen points meet the picture's plane; the current painter
// is the one whose shown picture faces the view best (PickReferencePainter).
//
// In the voxel tool's sketch mode (32) the pictures are the silhouettes of a
// shape seen along three axes: the painters paint white and erase black,
// load a default silhouette into an empty plane ("textures/x.png", "y.png",
// "z.png"), mirror the strokes by the sketch symmetry switches, and each
// builds a wall mesh, its picture's outline swept through the depth of the
// sketch, that the "shadowbox_realtime" shader cuts by the other two
// pictures, so that the three silhouettes' intersection shows.
//
// A painter owns its pixels once it has read them: Width x Height words,
// row 0 at the top of the picture, blue in byte 0 like the pen colours.
// Main thread only.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"
#include "paint/pens/paint_receiver.h"
#include "paint/pens/spline_points.h"

namespace comms {
class StaticMesh;
}

namespace paint {

class RefPainter final : public PaintAcceptor2D_RGBA {
public:
    RefPainter();
    ~RefPainter() override;

    int32_t PlaneIndex = 0;
    // (u, v, 0, 1), u and v in 0..1 across the picture from its top-left
    // corner, to clip space: the plane's placement times the view-projection.
    comms::cMat4 PlaneMatrix = comms::cMat4::Identity;
    comms::StaticMesh* WallMesh = nullptr;  // owned; null without a wall
    StrokePointList_t OutlinePoints;        // the picture's outline, input of the wall
    int32_t GeometryKey = 0;                // of the planes when the wall was checked
    bool SketchActive = false;              // sketch mode at the last StaysCurrent
    int32_t SourceTexture = -1;             // the texture the picture was read from

    // Where the view ray under the screen point meets the plane; true only on
    // the picture (always while Tiles). The direction is the plane's normal.
    bool ScreenToPicture(const float screen[2], float picture[2], float direction[3]) override;
    bool PictureToScreen(const float picture[2], float screen[2]) override;
    void AfterStamp() override {}
    // Every frame while current: the sketch flags, the default silhouettes,
    // pictures put in anew read again, the plane matrix and the mirrors.
    void SyncWithSource() override;
    void UploadTexture() override;
    // Reads the plane's picture when it has none or a new one was put in;
    // then the backup of the stroke.
    void BeginStroke() override;
    bool StaysCurrent() override;
    void Finish() override {}
    // The sketch walls, once per frame after the scene.
    void Draw() override;
    bool IsCursorOutside() override;
    bool TakesUndoWhenIdle() const override { return true; }

    // The wall of this picture: BeginStroke, the outline traced, then
    // BuildWallFromOutline.
    void BuildSketchWall();
    // The wall from OutlinePoints: two vertices per outline point at the two
    // ends of the sketch's depth range, six indices per point; no mesh for an
    // empty outline.
    void BuildWallFromOutline();
};

// Receiver i serves SImg()[i]; built once, live until exit.
RefPainter& GetRefPainter(int i);
// While reference pictures are shown, the painter of the shown picture whose
// normal lies most along the view becomes the current receiver (a later one
// wins ties); otherwise the receiver stays as it is.
void PickReferencePainter();

// The slot painter's pixel block (width x height 32-bit values); false when
// it holds none.
bool ReferencePainterPixels(int slot, int* width, int* height, const uint32_t** pixels);
// Replaces the slot painter's pixel block and records its size and slot.
void SetReferencePainterPixels(int slot, int width, int height, std::vector<uint32_t>&& pixels);
// Every painter that holds pixels makes its slot's picture texture from them.
void RefreshReferencePainters();
// The texture handle of the slot's picture, -1 when none is loaded.
int ReferencePictureTexture(int slot);
// Loads a picture file into the slot's texture, records its size and marks
// it put in anew; nothing changes when it cannot be read.
void LoadReferencePicture(int slot, const char* fileName);

}  // namespace paint
