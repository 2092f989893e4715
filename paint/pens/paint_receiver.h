#pragma once
// Flat paint receivers: while one is current the pen paints straight into an
// RGBA picture shown on the screen (the pen's mask, the material's colour
// picture, a reference picture) instead of into the paint model's layers.
//
// The frame step drives the current receiver once per frame (ReceiverFrame):
// it syncs it with its source, begins a stroke when the button goes down,
// stamps the frame's dabs and uploads the picture while it is held, ends the
// stroke with one undo step when it is let go, and drops the receiver when it
// no longer wants to stay current. A completed selection shape is filled in
// one call (FillMaskShape) instead of the dabs.
//
// Pixels are 32-bit words whose bytes in memory are red, green, blue, alpha;
// row 0 first. Main thread only.

#include <cstdint>

class BinStream;

namespace paint {

class BrushDabList;

// The changed pixels of one picture quadrant, inclusive bounds; a point is
// taken only inside the clip size.
struct DirtyRect {
    int32_t MinX = 10000, MinY = 10000, MaxX = 0, MaxY = 0;
    int32_t ClipWidth = 10000, ClipHeight = 10000;

    void Reset(int clipWidth, int clipHeight) {
        MinX = MinY = 10000;
        MaxX = MaxY = 0;
        ClipWidth = clipWidth, ClipHeight = clipHeight;
    }
    void Add(int x, int y) {
        if (x < 0 || y < 0 || x >= ClipWidth || y >= ClipHeight) return;
        if (x < MinX) MinX = x;
        if (y < MinY) MinY = y;
        if (x > MaxX) MaxX = x;
        if (y > MaxY) MaxY = y;
    }
    bool Empty() const { return MaxX < MinX || MaxY < MinY; }
};
static_assert(sizeof(DirtyRect) == 24);

class PaintAcceptor2D {
public:
    virtual ~PaintAcceptor2D();
    PaintAcceptor2D(const PaintAcceptor2D&) = delete;
    PaintAcceptor2D& operator=(const PaintAcceptor2D&) = delete;

    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t* Pixels = nullptr;  // the source's unless OwnsPixels (then new[])
    uint32_t* Backup = nullptr;  // new[]: the picture when the stroke began
    bool Modified = false;       // changes not yet stored or discarded
    bool GreyMask = false;       // grey levels; erasing paints black
    bool OwnsPixels = false;
    bool Tiles = true;           // the picture repeats across its edges
    bool OpaqueWhite = false;    // white at full strength, whatever the pen
    bool MirrorFirst = false;    // a mirrored pass across x
    bool MirrorSecond = false;   // a mirrored pass across y
    DirtyRect DirtyRects[4];     // quadrant (x >= W/2) + 2 (y >= H/2)

    // The operations, in this order.
    virtual void ReservedHook(uint32_t, uint32_t, uint32_t, uint32_t) {}
    // Screen pixel (view-relative) to picture pixel and the view direction.
    virtual bool ScreenToPicture(const float screen[2], float picture[2], float direction[3]);
    virtual bool PictureToScreen(const float picture[2], float screen[2]);
    // Fills the current selection shape (SelectionShapeRect and its outline)
    // as one undoable stroke.
    virtual void FillMaskShape();
    // Builds the frame's dabs and stamps them.
    virtual void StampDabs();
    virtual void AfterStamp() {}
    virtual void SyncWithSource() {}
    virtual bool ReservedQuery(uint32_t) { return false; }
    virtual void UploadTexture() {}
    virtual void EndStroke() {}
    // One undo step of the stroke (nothing without a backup).
    virtual void PushUndo();
    virtual void BeginStroke() {}
    virtual bool StaysCurrent() { return true; }
    virtual void Finish() {}
    virtual void Draw() {}
    virtual bool IsCursorOutside() { return false; }

    // The dabs of the list stamped into the picture (the body of StampDabs
    // after the list is built): flood fill over 16 x 16 tiles from the first
    // dab, once per mirrored pass.
    void StampDabList(BrushDabList& list, bool erase, bool smooth);
    // One pixel smoothed over its 3 x 3 neighbourhood (diagonals 0.74, the
    // others by "SMOOTH_DEG"), when the falloff there is above 0.
    void SmoothPixel(int x, int y, float falloff);
    // The selection shape filled (the body of FillMaskShape after the shape
    // field is built), without the undo step.
    void FillShape(bool erase);

    // Fixed for the life of the process; names the receiver in undo steps.
    uint32_t Identity() const { return identity_; }
    // Undo steps apply to it also while it is not current.
    virtual bool TakesUndoWhenIdle() const { return false; }
    void ResetDirtyRects();
    void RecordDirty(int x, int y);
    int PassCount() const;
    // The picture point mirrored for pass i.
    void MirrorForPass(int pass, float& x, float& y) const;
    // A pixel coordinate wrapped into the picture; false when it lies outside
    // and the picture does not repeat.
    bool WrapPixel(int& x, int& y) const;
    // The receiver with that identity, or null.
    static PaintAcceptor2D* ByIdentity(uint32_t identity);

protected:
    PaintAcceptor2D();

private:
    uint32_t identity_ = 0;
};

// The RGBA base of the receivers: the shared texture upload.
class PaintAcceptor2D_RGBA : public PaintAcceptor2D {
public:
    void ReservedHook(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    // The picture into the texture: only the dirty rectangles when the
    // texture is RGBA8 of the picture's size and not shared by two
    // reference pictures, else a new texture (wrap or clamp sampling by
    // Tiles) in place of the old one. The handle to keep.
    int UploadPicture(int texture);
};

// Normalised device coordinates to pixels of the current view, relative to
// its top-left corner (the view's origin is not added).
void NdcToViewport(float& x, float& y);

// Where strokes go instead of the paint model; null for the model.
extern PaintAcceptor2D* ActivePaintReceiver;

// The frame step's turn of the current receiver: held is the stroke
// condition of this frame, wasHeld that of the previous one; shapeType is
// the selection shape type (0 free hand: dabs are stamped).
void ReceiverFrame(bool held, bool wasHeld, int shapeType);

// The picture undo payload: u32 width, u32 height, u32 n and n mask words
// (bit k set where byte k differs), then the previous byte of every set bit.
// True when some byte differs.
bool WritePictureDiff(BinStream& out, const uint32_t* current, const uint32_t* previous, int width, int height);
// Restores a receiver's picture from a step (identity, then the payload) and
// pushes the step that brings back the present picture. Steps for another
// receiver or another picture size are ignored; a damaged step changes no
// byte outside the picture.
void ApplyPictureUndo(BinStream& step);

}  // namespace paint
