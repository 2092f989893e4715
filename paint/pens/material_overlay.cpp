/*
 * Runs the flat picture overlay of the pen: it shows the material and mask pictures over the view,
 * lets the user warp them with a distortion grid, and makes them paintable. Once per call the step
 * reads the mode selector, chooses the paint receiver, carries out one-shot grid commands, swaps
 * the pen radius, follows the camera and then either drags the grid or draws the overlay. State
 * that must outlast a frame sits in one static struct. The painters lend a picture's own pixels to
 * the brush and offer to duplicate or store the result when painting finishes.
 */
#include "paint/pens/material_overlay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/reference_painters.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/pens/texel_paint.h"
#include "ui/options/file_dialogs.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "platform/win32/diskfile.h"

namespace paint {

using comms::cMat4;
using comms::cVec3;
using comms::cVec4;
namespace RS = comms::RenderSystem;

// 0 aims at the material and 1 at the mask. With 2, missing grids are made for both, the drag
// edits the material, painting goes to the mask, and the store and restore commands find no
// picture.
int NavyTarget = 0;
// The material panel's opacity list shows 30% at start.
float OverlayOpacity = 0.3f;
// These two hold the pen radius of whichever kind of work is not active; the step swaps them with
// the live radius.
float PictureModeRadius = 100.0f;
float ModelModeRadius = 20.0f;
int DistortionChangeKey = 0;

namespace {

// Values of PaintOrDistortMode. Painting, grid dragging and painting over a picture last until
// changed; reset, store and restore are commands that the step carries out once and then turns
// back to kPaintMtl.
constexpr int kPaintMtl = 0, kDistortGrid = 1, kResetGrid = 2, kStoreGrid = 3, kRestoreGrid = 4, kPaintOver = 5;
// A longer gap than this between two drag steps ends the gesture even with the button still down.
constexpr uint32_t kPausePerGestureMs = 300;
// Share of the cursor's movement handed to the grid: a move of 0.10 in pattern units pushes by
// 0.06.
constexpr float kPushFactor = 0.6f;

// What the step keeps between frames.
struct OverlayState {
    // The receiver and mode of the last step that got as far as the radius swap; comparing them
    // with the present ones detects the moment of a change.
    bool hadReceiver = false;
    int lastMode = 0;
    // Asks for the grids to be applied to the pictures again. It stays set through steps that
    // return early and is cleared once the pictures are handled or there is nothing to show.
    bool reapply = false;
    // The "taken" flags mark that the value after them holds a real sample, so the first frame
    // sees no jump from the default.
    bool cameraTaken = false;
    cMat4 previousCamera = cMat4::Identity;
    bool mouseTaken = false;
    float previousMouse[2] = {0, 0};
    // The drag gesture.
    bool tickTaken = false;
    uint32_t lastTick = 0;
    // Screen point where the gesture started; smoothing and pushing stay centred on it while the
    // cursor moves away.
    float anchor[2] = {0, 0};
    // Set by the first edit of a gesture, so that a whole drag writes one undo entry.
    bool gestureBegun = false;
    // -2 means the shader has not been looked up yet. A negative handle after the lookup leaves
    // the overlay drawn without the override, and a negative constant is not set.
    int shader = -2, tFactor = -1, invMask = -1;
};
OverlayState& State() {
    static OverlayState s;
    return s;
}

// The libraries hand their pictures out read-only for the parallel paint
// passes; on the main thread the overlay edits the same pictures.
PatternImage* Editable(const PatternImage* p) { return const_cast<PatternImage*>(p); }

bool HasPixels(const PatternImage* p) { return p && p->Pixels && p->Width > 0 && p->Height > 0; }

cVec4 Times(float x, float y, float z, const cMat4& m) { return cVec4(x, y, z, 1.0f) * m; }

void ViewSize(float* w, float* h) {
    *w = 640, *h = 480;
    if (const comms::cViewer* camera = RS::GetCamera()) *w = camera->ViewportWidth(), *h = camera->ViewportHeight();
}

// A world point through a view-projection to view pixels; false behind the eye.
bool ProjectWith(const cVec3& p, const cMat4& m, float out[2]) {
    const cVec4 q = Times(p.x, p.y, p.z, m);
    // Written as a negated comparison so that a NaN w is refused together with points on or behind
    // the eye plane.
    if (!(q.w > 1e-6f)) return false;
    out[0] = q.x / q.w, out[1] = q.y / q.w;
    NdcToViewport(out[0], out[1]);
    return std::isfinite(out[0]) && std::isfinite(out[1]);
}

void Mouse(float out[2]) {
    const app::FrameState& f = app::Frame();
    out[0] = f.pointer[0], out[1] = f.pointer[1];
}

// The picture that the store and restore commands act on.
PatternImage* CommandPicture() {
    if (NavyTarget == 0) return MaterialTargetPicture();
    if (NavyTarget == 1) return MaskOverlayPicture();
    return nullptr;
}

void RunGridFileCommand(int mode) {
    PatternImage* picture = CommandPicture();
    if (!picture) return;
    // The buffer is static, so the folder outlives the call; a remembered folder, when there is
    // one, is read over it before the dialog opens.
    static char folder[ui::kFolderBufferSize] = "UserData\\";
    ui::ExpandUserDataPath(folder);
    ui::GetRememberedFolder(ui::kDistortionFolderKey, folder);
    bool chosen = false;
    std::string path;
    if (mode == kStoreGrid) {
        ui::SaveFileDialog dialog;
        dialog.SetFilter("distortion - files", "*.distortion");
        dialog.SetDefaultExtension("distortion");
        chosen = ui::RunFileDialog(dialog, folder, false);
        if (chosen) path = dialog.GetFileName();
    } else {
        ui::OpenFileDialog dialog;
        dialog.SetFilter("distortion - files", "*.distortion");
        chosen = ui::RunFileDialog(dialog, folder, false);
        if (chosen) path = dialog.GetFileName();
    }
    // Cancelling ends here, before the remembered folder is written, so it changes neither the
    // folder nor the grid.
    if (!chosen || path.empty()) return;
    ui::SetRememberedFolder(ui::kDistortionFolderKey, folder);
    if (mode == kStoreGrid) {
        WriteDistortionFile(*picture, path.c_str());
    } else if (ReadDistortionFile(*picture, path.c_str())) {
        // The file only changes this picture's grid; the flag lets the step carry it to the other
        // material pictures.
        State().reapply = true;
    }
}

// Drops the grids of the four material slots and the mask. The undo entry is written while the
// grid still exists, and the warped pixels go with it because they were made from it. The change
// stamp rises even if no picture had a grid.
void ResetGrids() {
    PatternImage* pictures[5] = {nullptr, nullptr, nullptr, nullptr, Editable(PenMask.Picture)};
    for (int i = 0; i < 4; ++i) pictures[i] = Editable(PenMaterial.Pictures[i]);
    for (int i = 0; i < 5; ++i) {
        PatternImage* p = pictures[i];
        if (!p || !p->Distortion) continue;
        bool seen = false;  // a picture in two slots is reset once
        for (int j = 0; j < i; ++j) seen = seen || pictures[j] == p;
        if (seen) continue;
        WriteDistortUndo(*p);
        delete p->Distortion;
        p->Distortion = nullptr;
        delete[] p->DistortedPixels;
        p->DistortedPixels = nullptr;
    }
    ++PenChangeStamp;
    ui::ReloadPictureAdjustments();
}

// The material target's grid onto every switched-on material picture with
// pixels (slots 3, 0, 1), and the mask's grid onto the mask picture.
void ReapplyGrids() {
    if (PatternImage* target = MaterialTargetPicture()) {
        for (int slot : {3, 0, 1}) {
            PatternImage* p = Editable(PenMaterial.Pictures[slot]);
            if (!p || !PenMaterial.InUse[slot] || !HasPixels(p)) continue;
            // The target's grid is laid on the other slots as well, so the layers stay warped
            // alike. Without a grid on the target, just the target is refreshed and the other
            // slots are left as they are.
            if (target->Distortion) target->Distortion->ApplyTo(*p);
            else if (p == target) RefreshDistortion(*p);
        }
    }
    if (PatternImage* mask = MaskOverlayPicture()) RefreshDistortion(*mask);
}

// Keeps the placements attached to the anchor point while the camera moves: it compares the
// anchor's scale and screen position under the last and the current camera, then scales about the
// old position and moves by the difference.
void FollowTheModel(const float* rect) {
    OverlayState& s = State();
    const cMat4* params = RS::GetSceneParams();
    const cMat4 current = params ? params[0] : cMat4::Identity;
    if (!s.cameraTaken) s.previousCamera = current, s.cameraTaken = true;
    const PatternProjectionState& p = PatternProjection;
    if (!rect && p.FollowModel && !CubeMapping && (p.MaterialProjected || p.MaskProjected)) {
        const cVec3 a = p.Anchor;
        // For a perspective camera the scale is 1 / w, so an anchor whose w goes from 10 to 5
        // gives k = 0.1 / 0.2 = 0.5.
        const float k = ScaleAtPoint(a.x, a.y, a.z, s.previousCamera) / ScaleAtPoint(a.x, a.y, a.z, current);
        float p0[2], p1[2];
        // A scale that is not finite and positive (the anchor behind or on
        // the eye plane) would throw the placements away.
        if (std::isfinite(k) && k > 0 && ProjectWith(a, s.previousCamera, p0) && ProjectWith(a, current, p1)) {
            for (TexturePatternTransform* t : {&MaterialPattern, &MaskPattern}) {
                t->Scale(p0[0], p0[1], k, k);
                t->Move(-(p1[0] - p0[0]), p1[1] - p0[1]);
            }
        }
    }
    // Stored even while following is off, so that switching it on does not apply the camera
    // movement made before.
    s.previousCamera = current;
}

// Covers the view, or the given x, y, width and height, with two triangles. Each corner carries
// two texture coordinates, one through the material placement and one through the mask placement.
void DrawFlatOverlay(const float* rect) {
    float x = 0, y = 0, w, h;
    ViewSize(&w, &h);
    if (rect) x = rect[0], y = rect[1], w = rect[2], h = rect[3];
    const float corners[4][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
    float set1[4][2], set2[4][2];
    for (int i = 0; i < 4; ++i) {
        const cVec4 a = Times(corners[i][0], corners[i][1], 0, MaterialPattern.ScreenToPattern);
        const cVec4 b = Times(corners[i][0], corners[i][1], 0, MaskPattern.ScreenToPattern);
        // A zero w is replaced by 1 to keep the division finite.
        const float wa = a.w != 0 ? a.w : 1, wb = b.w != 0 ? b.w : 1;
        set1[i][0] = a.x / wa, set1[i][1] = a.y / wa;
        set2[i][0] = b.x / wb, set2[i][1] = b.y / wb;
    }
    auto triangle = [&](int i, int j, int k) {
        const float a[6] = {set1[i][0], set1[i][1], set1[j][0], set1[j][1], set1[k][0], set1[k][1]};
        const float b[6] = {set2[i][0], set2[i][1], set2[j][0], set2[j][1], set2[k][0], set2[k][1]};
        RS::QueueScreenTriangle(cVec3(corners[i][0], corners[i][1], 0), cVec3(corners[j][0], corners[j][1], 0),
                                cVec3(corners[k][0], corners[k][1], 0), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, a, b);
    };
    // The two triangles share the diagonal between corners 1 and 2, top right and bottom left in
    // view pixels.
    triangle(0, 1, 2);
    triangle(2, 1, 3);
    // Flushed here because the caller drops the shader override right afterwards, and the queued
    // triangles must be drawn while it is still set.
    RS::FlushAll();
}

}  // namespace

// ---- the pictures

PatternImage* MaterialTargetPicture() {
    // Style 0 counts as no material. Otherwise the first slot in the order 1, 0, 3 that is
    // switched on and has a texture is the target.
    if (PenMaterial.StyleIndex == 0) return nullptr;
    for (int slot : {1, 0, 3}) {
        const PatternImage* p = PenMaterial.Pictures[slot];
        if (p && PenMaterial.InUse[slot] && p->Texture != -1) return Editable(p);
    }
    return nullptr;
}

PatternImage* MaskOverlayPicture() { return Editable(PenMask.Picture); }

// ---- the overlay painters

bool OverlayPainter::ScreenToPicture(const float s[2], float p[2], float d[3]) {
    // The placement yields fractions of the picture, which are scaled to pixels: 0.25 across a
    // width of 512 is pixel 128. The third output is the camera's forward axis, or +Z without a
    // camera.
    const cVec4 uv = Times(s[0], s[1], 0, Placement().ScreenToPattern);
    p[0] = float(Width) * uv.x;
    p[1] = float(Height) * uv.y;
    cVec3 forward(0, 0, 1);
    if (const comms::cViewer* camera = RS::GetCamera()) forward = camera->forward;
    d[0] = forward.x, d[1] = forward.y, d[2] = forward.z;
    return true;
}

bool OverlayPainter::PictureToScreen(const float p[2], float s[2]) {
    // Guards the divisions below; the size stays 0 until a source with pixels has been seen. The
    // matrix is the one inverted in BeginStroke, so a placement changed later takes effect here
    // with the next stroke.
    if (Width == 0 || Height == 0) return false;
    const cVec4 q = Times(p[0] / float(Width), p[1] / float(Height), 0, PictureToScreenMatrix);
    s[0] = q.x, s[1] = q.y;
    return true;
}

void OverlayPainter::SyncWithSource() {
    if (PatternImage* p = Source(); HasPixels(p)) Width = p->Width, Height = p->Height;
}

// Pixels points into the source picture and is not owned, so the brush edits the picture itself.
// Backup is an owned copy taken before the stroke, 4 bytes a pixel; it stays null without a source
// or when memory runs out, and anything reading it must allow for that.
void OverlayPainter::BeginStroke() {
    delete[] Backup;
    Backup = nullptr;
    Pixels = nullptr;
    if (PatternImage* p = Source(); HasPixels(p)) {
        Pixels = p->Pixels;
        Width = p->Width, Height = p->Height;
        const size_t n = size_t(Width) * size_t(Height);
        Backup = new (std::nothrow) uint32_t[n];
        if (Backup) std::memcpy(Backup, Pixels, n * 4);
        ResetDirtyRects();
    }
    // A placement that cannot be inverted leaves a zero matrix, which sends every picture point to
    // screen (0, 0) rather than through the inverse of an earlier stroke.
    if (!cMat4::Invert(Placement().ScreenToPattern, PictureToScreenMatrix)) PictureToScreenMatrix = cMat4::Zero;
}

void OverlayPainter::UploadTexture() {
    if (PatternImage* p = Source(); HasPixels(p)) p->Texture = UploadPicture(p->Texture);
}

bool OverlayPainter::StaysCurrent() { return HasPixels(Source()) && PaintOrDistortMode == kPaintOver; }

void OverlayPainter::Finish() {
    if (Modified && HasPixels(Source())) {
        const char* const* keys = FinishKeys();
        // The first key is the question and the next three are the buttons, counted from 1: 1
        // duplicates, 2 stores, and any other answer writes no file.
        const int answer = ui::ShowModalDialogKeys(" ", keys[0], keys + 1, 3, 0, nullptr, nullptr, nullptr, 525);
        if (answer == 1) Duplicate();
        else if (answer == 2) Store();
    }
    Modified = false;
    if (ActivePaintReceiver == this) ActivePaintReceiver = nullptr;
    // Leaving kPaintOver matters: the next step would otherwise make a painter the receiver again.
    PaintOrDistortMode = kPaintMtl;
}

void MaskPainter::BeginStroke() {
    GreyMask = true;
    OverlayPainter::BeginStroke();
}

PatternImage* MaskPainter::Source() const { return MaskOverlayPicture(); }
TexturePatternTransform& MaskPainter::Placement() const { return MaskPattern; }

const char* const* MaskPainter::FinishKeys() const {
    static const char* const keys[4] = {"Mask_was_changed", "Duplicate_mask", "Store_current_mask", "Discard_mask"};
    return keys;
}

void MaskPainter::Duplicate() {
    PatternImage* source = Source();
    auto* copy = new PatternImage();
    // The copy gets a file of its own beside the original, so that it
    // survives a reload and storing it leaves the original alone.
    source->SaveAsNumberedCopy(*copy);
    const std::string written = copy->c_str();
    // An unchanged name means the copy got no file of its own, so the file must not be removed: it
    // is the original's. On success the list keeps the copy; on failure the copy and its file are
    // both dropped here.
    if (written == source->c_str() || !AddMaskItem(copy)) {
        if (written != source->c_str()) std::remove(win32::DiskPath(written.c_str()).c_str());
        delete copy;
    }
}

void MaskPainter::Store() {
    PatternImage* source = Source();
    source->SaveToFile(source->c_str());
    RefreshCurrentMaskPreview();
}

PatternImage* MtlPainter::Source() const {
    // Painting goes to slot 1 alone, whether or not it is switched on, unlike
    // MaterialTargetPicture, which may fall back to slots 0 and 3.
    const PatternImage* p = PenMaterial.StyleIndex != 0 ? PenMaterial.Pictures[1] : nullptr;
    return Editable(p);
}
TexturePatternTransform& MtlPainter::Placement() const { return MaterialPattern; }

const char* const* MtlPainter::FinishKeys() const {
    static const char* const keys[4] = {"Material_was_changed", "Duplicate_material", "Store_current_material",
                                        "Discard_material"};
    return keys;
}

void MtlPainter::Duplicate() {
    // Slots without pixels stay null. Slots that share a picture share its copy too, so the new
    // material keeps the same sharing.
    PatternImage* copies[4] = {nullptr, nullptr, nullptr, nullptr};
    std::string files[4];
    for (int i = 0; i < 4; ++i) {
        const PatternImage* p = PenMaterial.Pictures[i];
        if (!HasPixels(p)) continue;
        bool twice = false;  // one picture in two slots is copied once
        for (int j = 0; j < i; ++j)
            if (PenMaterial.Pictures[j] == p) copies[i] = copies[j], twice = true;
        if (twice) continue;
        copies[i] = new PatternImage();
        p->SaveAsNumberedCopy(*copies[i]);
        // Left empty when the copy has no file of its own, and for slots that reuse a copy, so the
        // cleanup below removes each new file once and never the original.
        files[i] = copies[i]->c_str() != std::string(p->c_str()) ? copies[i]->c_str() : "";
    }
    // When the library refuses the material, the copies still belong to this function; the search
    // through earlier slots keeps a shared copy from being deleted twice.
    if (!AddMaterialItem(copies)) {
        for (int i = 0; i < 4; ++i) {
            if (!files[i].empty()) std::remove(win32::DiskPath(files[i].c_str()).c_str());
            bool seen = false;
            for (int j = 0; j < i; ++j) seen = seen || copies[j] == copies[i];
            if (!seen) delete copies[i];
        }
    }
}

void MtlPainter::Store() {
    PatternImage* source = Source();
    source->SaveToFile(source->c_str());
    RefreshCurrentMaterialPreview();
}

MaskPainter& GetMaskPainter() {
    // Held by pointer and not deleted, so no destructor runs at exit and references to the painter
    // stay valid.
    static MaskPainter* painter = new MaskPainter();  // lives for the whole run
    return *painter;
}
MtlPainter& GetMtlPainter() {
    static MtlPainter* painter = new MtlPainter();
    return *painter;
}

// ---- small routines

float ScaleAtPoint(float x, float y, float z, const cMat4& m) {
    // With perspective the scale is 1 / w: infinite on the eye plane and negative behind it, which
    // the caller has to refuse. A w of exactly 1 is taken as a parallel projection.
    const float w = Times(x, y, z, m).w;
    if (w != 1.0f) return 1.0f / w;
    float sum = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) sum += m.m[4 * r + c] * m.m[4 * r + c];
    // The root of the summed squares is not the scale itself: identity gives about 1.73 and a
    // uniform scale of 2 about 3.46. Callers should use ratios, where the constant cancels, here
    // to 2.
    return std::sqrt(sum);
}

// Adds the entries in thousandths, cut toward zero: 0.5 and -0.2504 add 500 and -250. Smaller
// changes can go unnoticed and different matrices can share a key, so it serves to notice changes,
// not to identify a matrix. Non-finite and huge entries are skipped, since converting them to an
// integer may be undefined.
int MatrixChangeKey(const cMat4& m) {
    int64_t key = 0;
    for (float v : m.m) {
        const double scaled = double(v) * 1000.0;
        if (std::isfinite(scaled) && std::fabs(scaled) < 2.0e9) key += int64_t(scaled);
    }
    return int(uint32_t(uint64_t(key)));
}

void ResetMaterialOverlayForTesting() { State() = OverlayState{}; }

// The frame step's view of the selector.
int MaterialMaskMode() { return PaintOrDistortMode; }
void ResetMaterialMaskMode() { PaintOrDistortMode = kPaintMtl; }
void UpdateMaterialMaskAdjust() { MaterialOverlayStep(nullptr); }

// ---- the grid drag

void DistortionDragStep(PatternImage* material, PatternImage* mask) {
    OverlayState& s = State();
    // Summed as unsigned numbers so that overflow wraps instead of being undefined.
    const int key = int(uint32_t((material ? material->Identity : 0u) + (mask ? mask->Identity : 0u)) +
                        uint32_t(MatrixChangeKey(MaskPattern.ScreenToPattern)) +
                        uint32_t(MatrixChangeKey(MaterialPattern.ScreenToPattern)) + uint32_t(PenChangeStamp));
    // The preview of the warped quad is not drawn; the key only follows the
    // changes.
    if (key != DistortionChangeKey) DistortionChangeKey = key;

    const bool pressed = app::Frame().buttons[0];
    const uint32_t now = app::Ticks();
    if (!s.tickTaken) s.lastTick = now, s.tickTaken = true;
    bool counted = pressed;
    float mouse[2];
    Mouse(mouse);
    // While the button is up, or after a pause, the anchor follows the cursor and no edit is made.
    // Once steps count, the anchor stays put. The unsigned difference remains right when the tick
    // counter wraps: from 0xFFFFFFFB to 5 is 10 ms.
    if (!pressed || now - s.lastTick > kPausePerGestureMs) {
        s.anchor[0] = mouse[0], s.anchor[1] = mouse[1];
        if (material && material->Distortion) material->Distortion->Backup.clear();
        counted = false;
    }
    s.lastTick = now;

    PatternImage* picture = NavyTarget == 1 ? mask : material;
    const cMat4& matrix = NavyTarget == 1 ? MaskPattern.ScreenToPattern : MaterialPattern.ScreenToPattern;
    if (picture && picture->Distortion && counted && PaintOrDistortMode == kDistortGrid) {
        DistortionGrid& grid = *picture->Distortion;
        // Without an earlier sample the cursor is compared with itself, which gives no movement
        // and so no push.
        const float* before = s.mouseTaken ? s.previousMouse : mouse;
        const cVec4 cur = Times(mouse[0], mouse[1], 0, matrix), prev = Times(before[0], before[1], 0, matrix);
        const float r = ui::opt::GeneralPen.PenRadius;
        bool edited = false;
        // Shift smooths around the anchor on every counted step, even with the cursor at rest;
        // pushing needs movement.
        if (app::IsShiftPressed()) {
            if (!s.gestureBegun) WriteDistortUndo(*picture);
            grid.Smooth(s.anchor[0], s.anchor[1], r, matrix);
            edited = true;
        } else if (cur.x != prev.x || cur.y != prev.y) {
            if (!s.gestureBegun) WriteDistortUndo(*picture);
            // The push is previous minus current: a drag from 0.50 to 0.60 in pattern units gives
            // -0.10 * 0.6 = -0.06.
            grid.Push(s.anchor[0], s.anchor[1], r, (prev.x - cur.x) * kPushFactor, (prev.y - cur.y) * kPushFactor,
                      matrix);
            edited = true;
        }
        if (edited) {
            s.gestureBegun = true;
            ++PenChangeStamp;
        }
    }
    // The next counted edit starts a new gesture and writes its own undo entry.
    if (!counted) s.gestureBegun = false;
}

// ---- the step

void MaterialOverlayStep(const float* rect) {
    OverlayState& s = State();
    comms::cRender::SetCullMode(comms::CullNone);
    PickReferencePainter();

    // A tool that offers no map-type choice paints with the camera
    // projection: the cube projection is switched off under it.
    if (CubeMapping && !GetActiveTool()->AllowsMapTypeChoice()) CubeMapping = false;
    // The cube projection shows no flat overlay.
    if (CubeMapping) return;
    // Like the cube projection above, an almost invisible overlay ends the step before the
    // selector is read, so a waiting grid command stays pending until a later step gets past this
    // point.
    if (OverlayOpacity < 0.01f) return;

    MaskPainter& maskPainter = GetMaskPainter();
    MtlPainter& mtlPainter = GetMtlPainter();
    // A reference to the shared selector: assigning to mode below changes it for the rest of the
    // program as well.
    int& mode = PaintOrDistortMode;
    if (mode == kPaintOver) {
        ActivePaintReceiver = NavyTarget != 0 ? static_cast<PaintAcceptor2D*>(&maskPainter) : &mtlPainter;
    } else if (ActivePaintReceiver == &maskPainter || ActivePaintReceiver == &mtlPainter) {
        // Clears the receiver only if it is one of these two painters; another tool's receiver is
        // left alone.
        ActivePaintReceiver = nullptr;
    }

    if (mode == kResetGrid) {
        ResetGrids();
        mode = kPaintMtl;
    } else if (mode == kStoreGrid || mode == kRestoreGrid) {
        const int command = mode;
        // The selector is turned back before the dialog opens, so the command cannot be started
        // again while the dialog is up.
        mode = kPaintMtl;
        RunGridFileCommand(command);
    }

    // The pen radius of picture work and of model work.
    float& radius = ui::opt::GeneralPen.PenRadius;
    const bool receiver = ActivePaintReceiver != nullptr;
    if (receiver) {
        // With a model radius of 20 and a picture radius of 100, a new receiver stores 20 and sets
        // 100. If the user then picks 150, the next line remembers it; when the receiver goes, 20
        // returns, and the next picture work starts at 150.
        if (!s.hadReceiver) ModelModeRadius = radius, radius = PictureModeRadius;
        PictureModeRadius = radius;
    } else if (s.hadReceiver) {
        // Tested before the mode change because both happen together when painting over a picture
        // ends; the radius must be swapped back once, not twice.
        radius = ModelModeRadius;
    } else if (mode != s.lastMode) {
        if (mode != kPaintMtl) {
            ModelModeRadius = radius;
            radius = PictureModeRadius;
        } else {
            PictureModeRadius = radius;
            radius = ModelModeRadius;
            // Back from a grid mode to plain painting, the pictures have to take over the edited
            // grid.
            s.reapply = true;
        }
    }
    s.hadReceiver = receiver;
    s.lastMode = mode;

    PatternImage* target = MaterialTargetPicture();
    PatternImage* mask = MaskOverlayPicture();
    bool shown = mask != nullptr;
    if (PenMaterial.StyleIndex != 0)
        for (int slot = 0; slot < 3; ++slot) shown = shown || (PenMaterial.Pictures[slot] && PenMaterial.InUse[slot]);

    const PatternProjectionState& p = PatternProjection;
    const app::FrameState& f = app::Frame();
    // Display 1 shows the overlay only while button 1 is held and 2 hides it while button 0 is
    // held; dragging a placement handle overrides both. The radius swap is already done here, so
    // hiding the overlay does not upset it.
    if (p.DraggedHandle == 0) {
        if (p.Display == 1 && !f.buttons[1]) return;
        if (p.Display == 2 && f.buttons[0]) return;
    }
    FollowTheModel(rect);

    if (shown) {
        // Looked up once and kept; a failed lookup is not repeated as long as the handle it
        // returns differs from -2.
        if (s.shader == -2) {
            s.shader = RS::GetScreenShader("obj_preview_pen");
            s.tFactor = RS::GetShaderConstant(s.shader, "TFactor");
            s.invMask = RS::GetShaderConstant(s.shader, "InvMask");
        }
        if (s.shader >= 0) {
            RS::SetShaderOverride(s.shader);
            if (s.tFactor >= 0)
                RS::SetShaderVector4({s.shader, s.tFactor, cVec4(OverlayOpacity, OverlayOpacity, OverlayOpacity, OverlayOpacity)});
            if (s.invMask >= 0) RS::SetShaderFloat(s.shader, s.invMask, InvMask ? 1.0f : 0.0f);
        }
        // The colour-adjustment controls of the material act on its target
        // picture before it is shown.
        if (target) ui::SyncPictureAdjustments(*target);
        RS::SetTexture(0, target ? target->Texture : -1);
        RS::SetTexture(1, mask ? mask->Texture : -1);
        if (s.reapply) {
            ReapplyGrids();
            s.reapply = false;
        }
        if (mode == kDistortGrid) {
            // Grids are made on first use, so a picture that is never warped carries none. The
            // stamp tells the rest of the program that the pen changed.
            bool made = false;
            if (target && !target->Distortion && (NavyTarget == 0 || NavyTarget == 2))
                target->Distortion = DistortionGrid::MakeZero(64), made = true;
            if (mask && !mask->Distortion && (NavyTarget == 1 || NavyTarget == 2))
                mask->Distortion = DistortionGrid::MakeZero(64), made = true;
            if (made) ++PenChangeStamp;
        }
        // A grid on either picture sends the step to the drag code in any mode, and no flat
        // overlay is drawn. The drag code itself edits only in kDistortGrid but keeps its anchor
        // and timing current in the others.
        if ((target && target->Distortion) || (mask && mask->Distortion)) {
            DistortionDragStep(target, mask);
        } else {
            DrawFlatOverlay(rect);
        }
        RS::ResetShaderOverride();
        // Taken after the drag step, which needs the position of the previous frame to measure the
        // movement.
        Mouse(s.previousMouse);
        s.mouseTaken = true;
    } else {
        s.reapply = false;
    }
    if (receiver) RS::FlushAll();
}

}  // namespace paint
