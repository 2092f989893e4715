// The live preview of a layer adjustment: the view inside the viewport is
// captured once it has been still for a moment, and each captured pixel is
// recomposited from the layers with the adjustment applied to copies of the
// layer values there. Nothing of the paint model changes.
#include <cmath>

#include "app/startup/app_main.h"
#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "paint/layers/layer_accumulator.h"
#include "paint/layers/layer_ops.h"
#include "paint/strokes/packed_colour.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/commands/commands.h"
#include "ui/options/draw2d.h"

namespace paint {

namespace {

constexpr uint32_t kStillness = 150;   // ms the view rests before a capture
constexpr uint32_t kYieldAfter = 30;   // ms of recomputing before the pointer gets a turn
// The clock and the key are looked at only once the count passes this number; samples skipped at
// the top of the loop are not counted.
constexpr int kPixelsBetweenChecks = 1000;

uint32_t (*g_clock)() = nullptr;
// Times are compared as unsigned differences, which stay right when the 32-bit counter wraps.
uint32_t Now() { return g_clock ? g_clock() : app::Ticks(); }
bool g_viewportSet = false;
float g_viewport[4] = {0, 0, 0, 0};

// The runner's memory, one for all adjustments (one dialog is open at a time).
struct PreviewRunner {
    bool haveView = false;
    comms::cMat4 view;
    float rect[4] = {0, 0, 0, 0};
    int limitObject = 0, limitMaterial = 0;
    bool started = false;
    uint32_t changeTime = 0;
    // ApplyToAllLayers as of the previous call. It keeps samples with a zero mask in the recompute
    // on the first call after the switch goes off.
    bool previousAllLayers = false;
    bool interrupted = false;
    // Lets the very first capture go ahead without waiting for the view to rest.
    bool firstCapturePending = true;
};

PreviewRunner& Runner() {
    static PreviewRunner r;
    return r;
}

// Clamped before the cast, since converting a float outside the byte's range is undefined. The
// fraction is cut off: 0.5 gives 127.
uint8_t OpacityByte(float d) {
    const float v = d * 255.0f;
    return v <= 0.0f ? 0 : (v >= 255.0f ? 255 : uint8_t(v));
}

}  // namespace

void SetLayerOpPreviewClock(uint32_t (*clock)()) { g_clock = clock; }

// Null drops the override, and the rectangle is asked from the ui again.
void SetLayerOpPreviewViewport(const float* viewport) {
    g_viewportSet = viewport != nullptr;
    for (int k = 0; k < 4; ++k) g_viewport[k] = viewport ? viewport[k] : 0.0f;
}

void ResetLayerOpPreviewState() { Runner() = PreviewRunner(); }

// Meant to be called repeatedly: each call compares the view with the last one, captures if it has
// rested, recomputes if needed and draws. The waiting and the restart after an interruption rely
// on state kept in Runner() between calls.
void BasicLayerOp::RunLayerOpPreview() {
    if (!CanPreview() || !Preview) return;
    PreviewRunner& r = Runner();
    if (!r.started) {
        r.started = true;
        r.changeTime = Now();
        r.previousAllLayers = ApplyToAllLayers;
    }
    scene::PaintScene& s = scene::AppScene;

    // The view and the capture rectangle.
    const comms::cMat4* params = comms::RenderSystem::GetSceneParams();
    const comms::cMat4 view = params ? *params : comms::cMat4::Identity;
    float vp[4];
    if (g_viewportSet)
        for (int k = 0; k < 4; ++k) vp[k] = g_viewport[k];
    else
        ui::GetViewportRect(vp);
    // Insets the viewport by fixed margins: 0, 0, 800, 600 becomes 20, 40, 780, 550.
    const float rect[4] = {vp[0] + 20.0f, vp[1] + 40.0f, vp[2] - 20.0f, vp[3] - 50.0f};
    const bool rectChanged = rect[0] != r.rect[0] || rect[1] != r.rect[1] || rect[2] != r.rect[2] || rect[3] != r.rect[3];
    if (!r.haveView || !SameTransformOnProbes(view, r.view) || rectChanged || LimitByObject != r.limitObject ||
        LimitByMaterial != r.limitMaterial) {
        PreviewDirty = true;
        PreviewParamsHash = -1;
        // Restarted on each call that finds a change, so a view in motion keeps pushing the
        // capture back.
        r.changeTime = Now();
        r.limitObject = LimitByObject;
        r.limitMaterial = LimitByMaterial;
    }
    r.haveView = true;
    r.view = view;
    for (int k = 0; k < 4; ++k) r.rect[k] = rect[k];

    // The capture, once the view has rested.
    if (r.firstCapturePending || (PreviewDirty && Now() - r.changeTime > kStillness)) {
        r.firstCapturePending = false;
        PreviewGrid.layerFlag = 1;
        // The limits count one higher than the filters: 0 becomes -1 and 3 becomes 2.
        PreviewGrid.objectFilter = LimitByObject - 1;
        PreviewGrid.materialFilter = LimitByMaterial - 1;
        PreviewGrid.Capture(rect[0], rect[1], rect[2], rect[3]);
        if (!ui::AnyUVSetMarked()) PreviewGrid.ComputeShading();
        PreviewDirty = false;
        // The new samples have no adjusted colours yet; resetting the stored signature makes the
        // comparison below ask for a recompute.
        PreviewParamsHash = -1;
    }

    // The recompute, when a member changed or the last one was cut short.
    const int hash = app::LayerOpSignature(this);
    // A pass that was cut short has already stored its signature, so only the flag brings it back.
    // It then starts again from the first sample.
    if (hash != PreviewParamsHash || r.interrupted) {
        r.interrupted = false;
        uint32_t start = Now();
        int counter = 0;
        PrepareRun();
        const bool includeAll = NeedsNeighbours() || r.previousAllLayers;
        const bool allSamples = NeedsNeighbours();
        scene::OneLayerInfo* current = s.GetLayerById(s.CurrentLayerId);
        for (FillPreviewSample& p : PreviewGrid.samples) {
            if (!includeAll && p.mask == 0 && !ApplyToAllLayers) continue;
            const int f = p.face;
            if (f >= 0 && f < s.Faces.NValues) {
                scene::FacePatch& face = s.Faces[f];
                // A face with a texel list is read from its render target's grid; without a grid
                // the face's own micro-vertices are used.
                scene::MicroVertexGrid* grid = face.TexelList ? s.GetRenderTargetGrid(face.RenderTarget) : nullptr;
                if (grid) {
                    if (ApplyToAllLayers || grid->HasLayerDataAt(p.u, p.v, s.CurrentLayerId, false)) {
                        LayerAccumulator acc;
                        acc.Scene = &s;
                        acc.BeginTexel(0);
                        // A scratch texel that carries only the freeze weight, so the adjustment
                        // never receives the tile's own texel.
                        scene::GridTexel texel{};
                        texel.Freeze = decltype(texel.Freeze)(grid->SampleFreeze(p.u, p.v));
                        for (int i = 0; i < s.Layers.Count(); ++i) {
                            scene::OneLayerInfo* y = s.Layers[i];
                            if (!y || !y->Visible) continue;
                            scene::TileLayerTexel sample{};
                            grid->SampleUV(p.u, p.v, y->LayerID, &sample, false);
                            float k = 1.0f;
                            if (y->LinkedLayer != -1) {
                                scene::TileLayerTexel linked{};
                                grid->SampleUV(p.u, p.v, y->LinkedLayer, &linked, false);
                                // The mask weight is the linked layer's opacity byte: 64 gives
                                // about 0.25, or 0.75 when inverted. It goes to the accumulator
                                // separately and does not alter the sample.
                                k = float(linked.Colour >> 24) / 255.0f;
                                if (y->InverseLinkage) k = 1.0f - k;
                            }
                            if (allSamples || y->LayerID == s.CurrentLayerId) {
                                TexelTarget t;
                                t.Tile = &texel;
                                // Both pointers lead to the local sample, so the adjustment starts
                                // from the layer's stored value and writes only to the copy.
                                t.Current = t.Start = &sample;
                                t.U = p.u;
                                t.V = p.v;
                                t.Weight = 1.0f;
                                t.PixelX = -1;
                                t.Face = 0;
                                t.Layer = y;
                                t.Grid = grid;
                                AdjustTexel(t);
                            }
                            // Added after the adjustment and in list order, since each layer is
                            // blended over those before it.
                            acc.AddTileLayer(sample, *y, i, k);
                        }
                        p.outputColour = PackColor(acc.U);
                        p.coverage = OpacityByte(acc.D);
                    }
                } else if (face.MicroVertices && face.Width > 0 && face.Height > 0) {
                    LayerAccumulator acc;
                    if (acc.PrepareFace(s, f)) {
                        // Column and row are clamped to the face, so the index stays inside its
                        // arrays: at width 64, column 64 becomes 63, and column 3 in row 2 gives
                        // index 131.
                        const int column = p.column < 0 ? 0 : (p.column >= face.Width ? face.Width - 1 : p.column);
                        const int row = p.row < 0 ? 0 : (p.row >= face.Height ? face.Height - 1 : p.row);
                        const int index = column + row * face.Width;
                        acc.BeginTexel(index);
                        PaintTarget target;
                        target.Column = column;
                        target.Row = row;
                        target.Face = f;
                        target.MicroVertex = &face.MicroVertices[index];
                        target.Layer = current;
                        for (int i = 0; i < face.LayerBlocks.NValues; ++i) {
                            scene::FaceLayerBlock& b = face.LayerBlocks[i];
                            // A block without a layer pointer is looked up by id, which makes the
                            // record if it is missing.
                            scene::OneLayerInfo* y = b.Layer ? b.Layer : s.GetLayerById(b.LayerID);
                            if (!y || !y->Visible || !b.Data) continue;
                            // Taken by value: the adjustment below changes this copy and not the
                            // block.
                            scene::LayerMicroVertex value = b.Data[index];
                            if (ApplyToAllLayers || b.LayerID == s.CurrentLayerId) {
                                target.Current = target.Start = &value;
                                target.Layer = y;
                                AdjustFaceMicroVertex(target);
                            }
                            acc.AddFaceLayer(value, *y, i, false);
                        }
                        p.outputColour = PackColor(acc.U);
                        p.coverage = OpacityByte(acc.D);
                    }
                }
            }
            if (++counter > kPixelsBetweenChecks) {
                // Both conditions must hold to stop. Without the key the pass runs on, however
                // long it takes.
                if (Now() - start > kYieldAfter && app::IsKeyPressed(1)) {
                    r.interrupted = true;
                    start = Now();
                    break;
                }
                counter = 0;
            }
        }
        PreviewParamsHash = hash;
        // Textures are built only from a complete pass, so half-updated samples are not turned
        // into tiles.
        if (!r.interrupted) PreviewGrid.BuildTileTextures();
        // Reached after an interruption too, as the break leaves only the sample loop; each
        // PrepareRun is thus paired with a FinishRun.
        FinishRun();
    }
    r.previousAllLayers = ApplyToAllLayers;
    // While a capture is still due the samples belong to an older view, so nothing is drawn.
    if (!PreviewDirty) PreviewGrid.Draw(0, 0);
}

}  // namespace paint
