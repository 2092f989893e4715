/*
 * Places up to three pictures on flat rectangles in the 3D view and lets the user move and scale
 * them with one shared gizmo. By default a drag goes to the plane that faces the camera most
 * directly; the planes behind SImg() are the state shared by editing, drawing and saving. In each
 * frame the current plane is copied into the gizmo, the gizmo handles the pointer, and its result
 * is copied back. Undo steps and the scene chunk use the same record format, and an undo step has
 * to be pushed before the planes change.
 */
#include "paint/transform/still_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/xmlnode.h"
#include "app/input/input_boxes.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/reference_painters.h"
#include "scene/file/undo_drop.h"
#include "scene/file/undo_store.h"
#include "ui/options/texture_files.h"
#include "voxel/primitives/placers.h"

namespace paint {

namespace RS = comms::RenderSystem;
using comms::cVec3;

bool ReferencePicturesShown = false;
bool StillImageEditing = false;

namespace {

// Written as the first DWORD of an undo chunk and returned by StillImgUndo::GetTag. Apply reads
// from the first record on, so the tag has to be consumed before it runs.
constexpr uint32_t kStillImgUndoTag = MakeFourCC("SIMG");
// The standard placement of the X, Y and Z planes.
const cVec3 kNormals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// In each column AxisX cross AxisY gives the normal, for example (1,0,0) x (0,0,-1) = (0,1,0) for
// the Y plane. A flip from the panel negates one axis and so ends that relation.
const cVec3 kAxesX[3] = {{0, 0, -1}, {1, 0, 0}, {1, 0, 0}};
const cVec3 kAxesY[3] = {{0, 1, 0}, {0, 0, -1}, {0, 1, 0}};
voxel::SheetPlacer* Gizmo = nullptr;  // made on first use, kept for the run

// Without a camera the view counts as looking along +Z, which makes the Z plane the current one in
// the standard placement.
cVec3 ViewDirection() {
    const comms::cViewer* camera = RS::GetCamera();
    return camera ? camera->forward : cVec3(0, 0, 1);
}

// An index outside 0..2, such as -1, means the current plane. Hidden and empty planes count here,
// so a picture can be put into a plane that has none yet.
StillImage& PlaneOrCurrent(int index) {
    if (index < 0 || index > 2) index = GetCurrentPicture(false);
    return SImg()[index];
}

// The orientation is set only together with the gizmo's creation; later calls return at once, so
// turns made since then stay.
void EnsurePictureGizmo() {
    if (Gizmo) return;
    Gizmo = new voxel::SheetPlacer();
    for (int i = 0; i < 3; ++i) SetStandardPlacement(i);
}

}  // namespace

void SetStandardPlacement(int index) {
    // Only the orientation is set. Centre and visible size stay as they are, and the resets that
    // want those changed do it themselves.
    index = std::clamp(index, 0, 2);
    StillImage& p = SImg()[index];
    p.Normal = kNormals[index], p.AxisX = kAxesX[index], p.AxisY = kAxesY[index];
}

int GetCurrentPicture(bool onlyShown) {
    const cVec3 d = ViewDirection();
    float best = 0;
    // Plane 0 is also the answer when no plane qualifies, so a caller that passes onlyShown must
    // still test Visible, as StillImageFrameStep does.
    int result = 0;
    for (int i = 0; i < 3; ++i) {
        const StillImage& p = SImg()[i];
        if (onlyShown && (!p.Visible || p.TextureID == -1)) continue;
        // The absolute value makes a plane seen from behind count like one seen from the front.
        // Looking along (0.6, 0, 0.8), the standard planes score 0.6, 0 and 0.8, and plane 2 wins.
        const float e = std::fabs(d.Dot(p.Normal));
        if (e > best) best = e, result = i;
    }
    return result;
}

// The list may name hidden or empty planes; the drawing loop filters them out.
int GetShownPictures(int list[3]) {
    if (StillImage::ShowAllPlanes) {
        for (int i = 0; i < 3; ++i) list[i] = i;
        return 3;
    }
    list[0] = GetCurrentPicture(true);
    return 1;
}

void StillImage::Rotate(float degrees) {
    cVec3 n = Normal;
    // The rotation axis is turned to point away from the viewer, so that the same sign of degrees
    // looks the same from either side. Normal itself is left alone, and the undo step is the
    // caller's task.
    if (ViewDirection().Dot(n) < 0) n = -n;
    const comms::cMat3 m = comms::cMat3::RotationAxisAngle(n, degrees);
    AxisX = AxisX * m;
    AxisY = AxisY * m;
}

void TakePictureSizes(StillImage& p, const comms::cImage& image) {
    p.Loaded = true;
    // World units per pixel of the previous picture, read before the sizes are overwritten. A 256
    // pixel high picture shown 512 high gives 2, so a new 100 x 50 picture appears as 200 x 100.
    // Only the height counts: a separate stretch of the width is not carried over.
    const float scale = p.SizeY != 0 ? p.VisibleSizeY / p.SizeY : 1.0f;
    p.SizeX = float(image.width), p.SizeY = float(image.height);
    // The limits start inverted, so minX stays above maxX when no pixel qualifies; the test after
    // the loop relies on that.
    int minX = 10000, minY = 10000, maxX = -10000, maxY = -10000;
    if (image.data)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.data[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + 1] > 128) {
                    minX = std::min(minX, x), minY = std::min(minY, y);
                    maxX = std::max(maxX, x), maxY = std::max(maxY, y);
                }
    if (minX <= maxX) {
        // Both border pixels belong to the rectangle, hence the + 1: bright columns 3 to 7 give a
        // width of 5.
        const float r[4] = {float(minX), float(minY), float(maxX - minX + 1), float(maxY - minY + 1)};
        std::copy(r, r + 4, p.BrightRect);
    } else {
        std::fill(p.BrightRect, p.BrightRect + 4, 0.0f);
    }
    p.VisibleSizeX = p.SizeX * scale, p.VisibleSizeY = p.SizeY * scale;
}

void LoadPictureIntoPlane(int index, const char* path) {
    StillImage& p = PlaneOrCurrent(index);
    // The old texture goes first, whatever becomes of the new file. After a failed load TextureID
    // is -1, and the textured drawing passes skip the plane.
    if (p.TextureID != -1) RS::DeleteTexture(p.TextureID);
    p.TextureID = -1;
    comms::cImage image;
    if (!path || !*path || !ui::LoadImageRGBA(image, path) || image.width <= 0 || image.height <= 0) return;
    // Needs the old SizeY and VisibleSizeY still in place, since the new world size is derived
    // from them.
    TakePictureSizes(p, image);
    p.TextureID = ui::LoadTextureFile(path, false, false);
    p.Visible = true;
    p.flag = 1;
    ShowPicturePanel(true);
}

void ClearPicture(int index) {
    StillImage& p = PlaneOrCurrent(index);
    if (p.TextureID != -1) RS::DeleteTexture(p.TextureID);
    p.TextureID = -1;
    p.Visible = false;
    // PlaneOrCurrent may have replaced the index, so the slot number is recovered from the address
    // of the plane.
    RefPainter& r = GetRefPainter(int(&p - SImg()));
    // Pixels may belong to someone else and is freed only when OwnsPixels is set; Backup is freed
    // in either case. Both pointers become null, so clearing the same plane twice does no harm.
    if (r.OwnsPixels) delete[] r.Pixels;
    delete[] r.Backup;
    r.Pixels = r.Backup = nullptr;
    r.OwnsPixels = false;
    r.Width = r.Height = 0;
}

void WritePictureRecords(BinStream& stream) {
    for (int i = 0; i < 3; ++i) {
        StillImage& p = SImg()[i];
        XmlNode tree;
        p.SaveToXml(&tree, &p, nullptr);
        DString text;
        tree.Write(text, 0);
        const int length = int(std::strlen(text.TextOr("")));
        // The length includes the closing zero byte: a text of 10 characters is stored as the
        // number 11, 10 characters and a zero, 15 bytes in total.
        stream.WriteDWORD(length + 1);
        if (length > 0) stream.Write(text.TextOr(""), length);
        const char zero = 0;
        stream.Write(&zero, 1);
    }
}

void ReadPictureRecords(BinStream& stream) {
    for (int i = 0; i < 3; ++i) {
        // Bytes that remain after the length field, in signed 64 bits so that a short stream gives
        // a negative number instead of wrapping round. With 100 bytes in all and the position at
        // 90, left is 6, and a record of 7 is refused.
        const int64_t left = int64_t(stream.Size()) - stream.ReadPos() - 4;
        if (left < 0) {
            comms::LogMessage("Reference pictures: record %d missing, the rest kept\n", i);
            return;
        }
        const uint32_t n = stream.ReadDWORD();
        if (int64_t(n) > left) {
            comms::LogMessage("Reference pictures: record %d longer than its chunk, the rest kept\n", i);
            return;
        }
        // The extra zero ends the text for the parser even if the record lacks its own.
        std::vector<char> text(size_t(n) + 1, 0);
        if (n > 0 && stream.Read(text.data(), int(n)) != int(n)) return;
        XmlNode tree;
        // The record's bytes are already consumed, so a text that does not parse costs only its
        // own plane and the next record is read from the right place.
        if (tree.Parse(text.data()) < 0) continue;
        StillImage& p = SImg()[i];
        // A plane that holds a texture keeps it across the load, so an undo brings back the
        // placement without exchanging the picture. The stored id is taken only when the plane has
        // none.
        const int texture = p.TextureID;
        ErrorCollector silent;
        p.LoadFromXml(&tree, &p, &silent, nullptr);
        if (texture != -1) p.TextureID = texture;
        p.flag = 1;
    }
}

// The records hold the planes as they are at the call, so it belongs before the change that is to
// be undone.
void PushPictureUndo() {
    MemoryBinStream stream;
    // A push the store drops (the tools reset by a scene clear) keeps no
    // bytes: the records are not written for it, the push still marks the
    // scene changed. A reverse record, pushed while a step is applied, is
    // always kept.
    const scene::UndoStoreState& store = scene::UndoStore();
    if (!scene::UndoPushesAreDropped() || store.undoing || store.redoing) {
        stream.WriteDWORD(int(kStillImgUndoTag));
        WritePictureRecords(stream);
    }
    scene::PushUndoChunk(stream);
}

void PicturePassAlphas(float opacity, float inside, int* through, int* front) {
    *through = inside > 0 ? int(std::trunc(inside * 255.0f)) : 0;
    // The front pass is blended over the through pass, so its alpha is solved from 1 - (1 -
    // inside)(1 - a) = opacity. Opacity 0.5 with inside 0.25 gives a = 0.333, hence through 63 and
    // front 85. The 1.00001 keeps the divisor above zero at inside 1, and the clamp yields 0 where
    // inside exceeds opacity.
    const float a = std::clamp(1.0f - (1.0f - opacity) / (1.00001f - inside), 0.0f, 1.0f);
    *front = opacity > 0 ? int(std::trunc(a * 255.0f)) : 0;
}

bool StillImagePress() {
    if (!ReferencePicturesShown || !Gizmo) return false;
    Gizmo->OnMouseDown();
    // The press has only touched the gizmo so far; the planes follow in the frame step. The record
    // therefore still holds the placement from before the drag.
    if (Gizmo->IsAnyHandleDragged()) PushPictureUndo();
    StillImageEditing = Gizmo->IsAnyHandleDragged();
    return false;
}

bool StillImageHandlesHavePointer() {
    return ReferencePicturesShown && Gizmo && Gizmo->IsAnyHandleHovered();
}

void ApplyGizmoToPictures(StillImage& p, const cVec3& centre, float sizeX, float sizeY) {
    if (!StillImage::TransformAll) {
        p.VisibleSizeX = sizeX, p.VisibleSizeY = sizeY, p.Center = centre;
        return;
    }
    // A picture collapsed to size 0 cannot be scaled back from it.
    if (p.VisibleSizeX != 0 && p.VisibleSizeY != 0) {
        // Relative changes, 200 to 300 being 0.5. They are taken before the loop because p is one
        // of the three planes and its sizes change inside it.
        const float u = sizeX / p.VisibleSizeX - 1, w = sizeY / p.VisibleSizeY - 1;
        const cVec3 ax = p.AxisX, ay = p.AxisY;
        for (int j = 0; j < 3; ++j) {
            StillImage& q = SImg()[j];
            if (u == 0 && w == 0) break;
            if (u == 0 || w == 0) {
                // One side was stretched: each plane follows as far as its own axes run along that
                // side. In the standard placement, widening the Y plane by half makes the Z plane
                // 1.5 times as wide and leaves the X plane as it was.
                q.VisibleSizeX *= ax.Dot(q.AxisX) * u + 1 + ay.Dot(q.AxisX) * w;
                q.VisibleSizeY *= ax.Dot(q.AxisY) * u + 1 + ay.Dot(q.AxisY) * w;
            } else {
                // Both sides changed, which is handled as uniform scaling: the factor of the width
                // goes to both sides of all planes.
                q.VisibleSizeX *= u + 1, q.VisibleSizeY *= u + 1;
            }
        }
    }
    // Kept as a copy, since p.Center itself moves during the loop. Adding the shift to p brings it
    // to the gizmo's centre.
    const cVec3 t = centre - p.Center;
    for (int j = 0; j < 3; ++j) SImg()[j].Center += t;
}

void StillImageFrameStep() {
    EnsurePictureGizmo();
    StillImage& p = SImg()[GetCurrentPicture(true)];
    // This step only ever clears the flag; the press sets it. It comes before the early return so
    // that hiding the pictures cannot leave the flag on after a drag.
    StillImageEditing = StillImageEditing && Gizmo->IsAnyHandleDragged();
    if (!p.Visible || !ReferencePicturesShown) return;
    // The plane is the master copy: reloading the gizmo each frame lets undo, reset and the
    // panel's changes reach the handles.
    Gizmo->SetSheet(p.Center, p.Normal, p.AxisX, p.AxisY, p.VisibleSizeX, p.VisibleSizeY);
    Gizmo->Process();
    ApplyGizmoToPictures(p, Gizmo->Centre, Gizmo->Width, Gizmo->Height);
}

void StillImageReset() {
    PushPictureUndo();
    for (int i = 0; i < 3; ++i) {
        StillImage& p = SImg()[i];
        SetStandardPlacement(i);
        // Back to one world unit per picture pixel.
        p.VisibleSizeX = p.SizeX, p.VisibleSizeY = p.SizeY;
        p.Center = cVec3(0, 0, 0);
    }
}

void ReleaseStillImageSlot(int slot) { ClearPicture(slot); }

// Numeric entry of the Move (kind 0..2) and Scale (3, 4) commands.
void PictureNumericEntry(int kind, const char* text) {
    if (!text) return;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // A text without a leading number changes nothing: read as 0 it would
    // collapse the picture to no width or height (and the shared scaling of
    // all planes divides by those sizes).
    if (end == text) return;
    PushPictureUndo();
    if (!Gizmo) return;
    // Typed moves are added to the position and scales are percentages: 10 shifts by 10 units, 50
    // halves the side. Only the leading whole number counts, so 12.7 acts as 12.
    if (kind < 3) Gizmo->Centre[kind] += float(v);
    else if (kind == 3) Gizmo->Width *= float(v) / 100.0f;
    else Gizmo->Height *= float(v) / 100.0f;
    Gizmo->SetSheet(Gizmo->Centre, Gizmo->Normal, Gizmo->U, Gizmo->V, Gizmo->Width, Gizmo->Height);
    StillImage& p = SImg()[GetCurrentPicture(true)];
    // Written straight to the current plane, past ApplyGizmoToPictures, so TransformAll plays no
    // part in typed entries. Without this the next frame step would load the old placement into
    // the gizmo again.
    p.Center = Gizmo->Centre, p.VisibleSizeX = Gizmo->Width, p.VisibleSizeY = Gizmo->Height;
}

void StillImageTool::DrawOverlay() {
    EnsurePictureGizmo();
    int list[3];
    const int count = GetShownPictures(list);
    const int shader = RS::GetWorldShader("hud_smooth");
    int through = 0, front = 0;
    PicturePassAlphas(StillImage::PreviewOpacity, StillImage::PreviewOpacityIns, &through, &front);
    // One pass over the listed planes. needTexture false also admits visible planes without a
    // picture.
    auto draw = [&](int alpha, bool needTexture) {
        for (int k = 0; k < count; ++k) {
            const StillImage& p = SImg()[list[k]];
            if (!p.Visible || (needTexture && p.TextureID == -1)) continue;
            const cVec3 x = p.AxisX * p.VisibleSizeX, y = p.AxisY * p.VisibleSizeY;
            // Corners run in zigzag order, lower and then upper pair along AxisY, not around the
            // edge. A negated axis swaps corners while the texture coordinates stay, which is how
            // a flip mirrors the picture.
            const cVec3 corners[4] = {p.Center - x * 0.5f - y * 0.5f, p.Center + x * 0.5f - y * 0.5f,
                                      p.Center - x * 0.5f + y * 0.5f, p.Center + x * 0.5f + y * 0.5f};
            const float uv[4] = {0, 0, 1, 1};
            RS::SetTexture(0, p.TextureID);
            // White with the pass's alpha in the top byte: alpha 63 gives 0x3FFFFFFF.
            RS::QueueWorldQuadUV(corners, uv, 0x00FFFFFFu | uint32_t(alpha) << 24);
            // Each quad has its own texture, so it is sent off before the next SetTexture.
            RS::Flush(true, true, true, true);
        }
    };
    // The pictures are visible from both sides.
    comms::cRender::SetCullMode(comms::CullNone);
    RS::SetShaderOverride(shader);
    if (through > 0) {
        // Without the depth test this pass also shows where the scene covers the pictures; the
        // front pass then adds to the uncovered parts.
        RS::SetDepthTest(false);
        draw(through, true);
    }
    if (count == 3) {
        RS::SetDepthTest(true);
        // Alpha 1 of 255 is next to invisible. This pass runs only when all planes are listed.
        draw(1, false);
    }
    if (front > 0) {
        RS::SetDepthTest(true);
        draw(front, true);
    }
    RS::ResetShaderOverride();
    RS::SetDepthTest(true);
}

void StillImageTool::WriteSceneChunk(BinStream* stream) {
    if (stream) WritePictureRecords(*stream);
}

void StillImageTool::ReadSceneChunk(BinStream* stream) {
    if (stream) ReadPictureRecords(*stream);
}

namespace {
class StillImgUndo : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kStillImgUndoTag; }
    void Apply(BinStream& stream) override { ReadPictureRecords(stream); }
};
}  // namespace

scene::BasicUndoMaker* NewStillImgUndo() { return new StillImgUndo(); }

float StillImage::PreviewOpacity = 0.5f;
float StillImage::PreviewOpacityIns = 0.25f;
bool StillImage::ShowAllPlanes = false;
bool StillImage::TransformAll = false;

void StillImageTool::ResetState() {
    ShowPicturePanel(false);
    // Comes before the slots are released, because its undo record should still hold the old
    // placements and Visible flags.
    StillImageReset();
    for (int slot = 0; slot < 3; ++slot) ReleaseStillImageSlot(slot);
}

StillImage* SImg() {
    static StillImage* planes = [] {
        auto* p = new StillImage[3];  // lives until exit, like the tools
        // The class starts with zero vectors, and a zero normal would score 0 in
        // GetCurrentPicture, so the planes are oriented before anyone sees them.
        for (int i = 0; i < 3; ++i) p[i].Normal = kNormals[i], p[i].AxisX = kAxesX[i], p[i].AxisY = kAxesY[i];
        return p;
    }();
    return planes;
}

StillImageTool& GetStillImageTool() {
    static StillImageTool* tool = new StillImageTool();  // lives until exit, like every tool
    return *tool;
}

}  // namespace paint

// The flag, Loaded and BrightRect fields are not registered; ReadPictureRecords sets flag itself
// after a load.
QUIL_MEMBERS(paint::StillImage)
AddMember<_TextureID>(&TextureID, "TextureID", "int", sizeof(int32_t));
AddMember<_bool>(&Visible, "Visible", "bool", sizeof(bool));
QUIL_MEMBER(_float, SizeX);
QUIL_MEMBER(_float, SizeY);
QUIL_MEMBER(_float, VisibleSizeX);
QUIL_MEMBER(_float, VisibleSizeY);
{
    // The rows must stay in the order of the vectors array below: v = 1, a = 2 registers Normal.z.
    static const char* const kNames[4][3] = {{"Center.x", "Center.y", "Center.z"},
                                             {"Normal.x", "Normal.y", "Normal.z"},
                                             {"AxisX.x", "AxisX.y", "AxisX.z"},
                                             {"AxisY.x", "AxisY.y", "AxisY.z"}};
    comms::cVec3* vectors[4] = {&Center, &Normal, &AxisX, &AxisY};
    for (int v = 0; v < 4; ++v)
        for (int a = 0; a < 3; ++a) AddMember<_float>(&(*vectors[v])[a], kNames[v][a], "float", sizeof(float));
}
// Repeated before each of the four members that are static, shared by all planes instead of held
// per picture.
SetPendingStatic();
AddMember<_float>(&PreviewOpacity, "PreviewOpacity", "float", sizeof(float));
SetPendingStatic();
AddMember<_float>(&PreviewOpacityIns, "PreviewOpacityIns", "float", sizeof(float));
SetPendingStatic();
AddMember<_bool>(&ShowAllPlanes, "ShowAllPlanes", "bool", sizeof(bool));
SetPendingStatic();
AddMember<_bool>(&TransformAll, "TransformAll", "bool", sizeof(bool));
QUIL_MEMBERS_END
