// The occlusion bake command: its settings dialog, the choice of light
// directions, the per-light depth map and lookup, the normalisation into
// grey levels and the smoothing passes.

#include "paint/bake/occlusion_tool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "ClassEngine/slider_range.h"
#include "comms/core/geometry.h"
#include "paint/layers/layers.h"
#include "paint/strokes/surface_ops.h"
#include "paint/bake/bake_tool.h"
#include "paint/tools/progress_box.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/picks/scene_widget.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"

namespace paint {

using comms::cVec3;
using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::MicroVertexGrid;
using scene::PaintScene;

namespace {

// Sums, for each surface sample, the cosine towards every light that its depth map shows as
// unblocked, and turns the sums into grey. For each light the bake builds a frame, fills the depth
// map through the parallel face task, then looks every paintable sample up in it. Until
// normalisation the layer's own words serve as accumulators: Depth and Colour hold sum and count
// in the texel stores, Emboss holds the sum on patches. They therefore have to be cleared before
// the first light and turned into colours, or cleared again, before the layer is recomposited.
IntSliderRange g_lightsRange{4, 512, 16};
IntSliderRange g_smoothingRange{0, 50, 2};

// Slack in depth map units, which are pixels because the d axis is scaled like the other two. With
// a map depth of 100 a patch point at 98 is lit (97 < 98) and one at 96 is shadowed.
constexpr float kPatchBias = 3.0f;
constexpr float kTexelBias = 5.0f;
// Candidates tried per light; the cost of choosing grows with this times the square of the light
// count.
constexpr int kCandidates = 25;
constexpr int kDiagonals[4][2] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};

// Called both at member registration and before the dialog, so a filled enumerator is left alone
// rather than given duplicates. The order of the names matters: their indices are the values
// compared in ChooseLightDirections and AskParameters.
void FillWhenEmpty(const char* name, std::initializer_list<const char*> names) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    if (e->GetCount() == 0)
        for (const char* n : names) e->AddName(n);
}

const ui::DialogButtonSet& Buttons(const ui::DialogButtonSet& set) {
    if (set.empty()) ui::InitDialogButtonSets();
    return set;
}

// Receiving light needs both flags. A visible face that is not paintable still casts shadows,
// since the depth pass tests Visible alone.
bool IsAcceptor(const FacePatch& f) { return f.Visible && f.Paintable; }

// The running bake: the scene, its depth map and the current light's frame.
struct OcclusionBake {
    PaintScene& s;
    // Taken once from the scene's current layer, so the target layer has to be made current before
    // the bake is constructed. Patch data is fetched through the current layer instead, which
    // therefore must not change during the bake.
    int layerId;
    scene::OneLayerInfo* layer;
    std::unique_ptr<float[]> map;
    cVec3 centre;
    OcclusionFrame frame;  // scaled axes of the current light
    cVec3 light;           // unit direction towards the light

    explicit OcclusionBake(PaintScene& scene)
        : s(scene), layerId(scene.CurrentLayerId), layer(scene.GetLayerById(scene.CurrentLayerId)) {}

    template <class F>
    void ForEachGrid(F&& f) {
        for (int i = 0; i < s.RenderTargets.NValues; ++i)
            if (MicroVertexGrid* g = s.GetRenderTargetGrid(i)) f(*g);
    }
    // Every sample of the layer's entries in the texel stores.
    template <class F>
    void ForEachLayerSample(F&& f) {
        ForEachGrid([&](MicroVertexGrid& g) {
            g.ForEachTile([&](int, int, scene::MicroVertexTile* tile) {
                // Tiles that do not exist and tiles without an entry for this layer are passed
                // over; nothing is created here.
                if (!tile) return;
                if (scene::TileLayerEntry* e = tile->EntryOf(layerId))
                    for (scene::TileLayerTexel& t : e->Texels) f(t);
            });
        });
    }

    // The depth and colour words of the layer cleared in every existing tile
    // (the entry made where missing).
    void ClearTexelStores() {
        ForEachGrid([&](MicroVertexGrid& g) {
            g.SetCurrentLayer(layerId);
            g.ForEachTile([&](int, int, scene::MicroVertexTile* tile) {
                if (!tile) return;
                // Depth starts as the sum of cosines and Colour as the number of lights counted,
                // so both need to be zero before the first light.
                if (scene::TileLayerEntry* e = tile->FindLayer(s, layer, true))
                    for (scene::TileLayerTexel& t : e->Texels) t.Depth = 0.0f, t.Colour = 0;
            });
        });
    }

    void SetupLight(const cVec3& direction) {
        cVec3 d = direction.Normalized();
        cVec3 u = cVec3::Cross(d, cVec3(1, 0, 0));
        // The cross product with x vanishes when the light runs along x, and normalising it would
        // give no usable axis; z is then the substitute.
        if (u.LengthSq() < 1e-12f) u = cVec3::Cross(d, cVec3(0, 0, 1));  // a light along x
        u.Normalize();
        cVec3 m = cVec3::Cross(u, d);
        m.Normalize();
        light = d;
        // The tiny start value keeps the division below finite when there are no vertices or they
        // all sit at the centre.
        float extent = 1e-20f;
        for (const scene::SceneVertex& v : s.Vertices) {
            const cVec3 q = v.Position - centre;
            extent = std::max(extent, std::max(std::fabs(m.Dot(q)), std::fabs(u.Dot(q))));
        }
        // The farthest vertex lands at side / 2.1 from the middle, about 0.476 of the side,
        // against 0.5 at the border. The remaining strip of roughly 2.4 percent leaves room for
        // displaced surface and for the bilinear neighbours.
        const float scale = (float(kOcclusionMapSide) / extent) / 2.1f;
        frame.depth = map.get();
        frame.width = kOcclusionMapSide;
        frame.centre = centre;
        frame.m = m * scale;
        frame.u = u * scale;
        frame.d = d * scale;
    }

    void RenderDepthMap() {
        // Any ordinary depth is larger than -FLT_MAX, so the first triangle over a pixel always
        // replaces it. The refill is needed for each light, as the map is reused.
        std::fill(map.get(), map.get() + size_t(kOcclusionMapSide) * kOcclusionMapSide, -FLT_MAX);
        // The face task has no frame parameter and reads this global, so the copy has to come
        // before the parallel pass.
        OcclusionDepthFrame = frame;
        s.ForEachFaceParallel(0, RasterizeFaceDepthTask, 0, 0);
    }

    // The map's depth under p, bilinear; false where the four pixels do not
    // all lie inside the map.
    bool Lookup(const cVec3& p, float* zmap, float* depth) const {
        const cVec3 q = p - centre;
        const float half = float(kOcclusionMapSide / 2);
        // Half a pixel is taken off because depths belong to pixel centres. A projected x of 10.75
        // becomes 10.25: pixel 10 with weight 0.75 and pixel 11 with 0.25.
        const float px = frame.m.Dot(q) + half - 0.5f, py = frame.u.Dot(q) + half - 0.5f;
        // Written as a negated test so that NaN fails it too; the bound also keeps the conversion
        // to int in range.
        if (!(std::fabs(px) < 1e6f && std::fabs(py) < 1e6f)) return false;
        const int ix = scene::CellOf(px), iy = scene::CellOf(py);
        // The last row and column are excluded because the pixels at + 1 and + side are read as
        // well.
        if (ix < 0 || iy < 0 || ix >= kOcclusionMapSide - 1 || iy >= kOcclusionMapSide - 1) return false;
        const float fx = px - float(ix), fy = py - float(iy);
        const float* row = map.get() + size_t(iy) * kOcclusionMapSide + ix;
        const float z00 = row[0], z10 = row[1], z01 = row[kOcclusionMapSide], z11 = row[kOcclusionMapSide + 1];
        *zmap = z00 + (z10 - z00) * fx + (z01 - z00) * fy + (z11 + z00 - z10 - z01) * fx * fy;
        *depth = frame.d.Dot(q);
        return true;
    }

    void AccumulatePatch(int face, bool firstLight) {
        FaceLayerBlock* block = GetCurrentLayerData(s, face, true);
        if (!block || !block->Data) return;
        const FacePatch& f = s.Faces[face];
        const int count = f.Width * f.Height;
        for (int k = 0; k < count; ++k) {
            scene::LayerMicroVertex& t = block->Data[k];
            // The sum starts here rather than in ClearTexelStores, and ahead of the lookup, so a
            // texel outside the map is cleared as well. If no light runs, ClearAccumulators has to
            // do it.
            if (firstLight) t.Emboss = 0.0f;
            const scene::PatchMicroVertex& mv = f.MicroVertices[k];
            float zmap, depth;
            if (Lookup(mv.Position, &zmap, &depth) && zmap - kPatchBias < depth)
                t.Emboss += std::max(0.0f, mv.Normal.Dot(light));
        }
    }

    void AccumulateTexels(int face) {
        const FacePatch& f = s.Faces[face];
        MicroVertexGrid* g = s.GetRenderTargetGrid(f.RenderTarget);
        if (!g || g->Width <= 0 || g->Height <= 0) return;
        scene::TileCursor cursor(layerId);
        const scene::FaceTexel* texels = f.TexelList->Texels();
        for (int k = 0; k < f.TexelList->Count; ++k) {
            const scene::FaceTexel& t = texels[k];
            const cVec3 n(t.Normal[0], t.Normal[1], t.Normal[2]);
            // Sampled at the texel's centre, hence the added half, and applied along the normal as
            // DrawSubdivided does. The point then lies near the surface that was drawn into the
            // map; without the offset, raised areas would shadow themselves.
            const float sample =
                g->SampleDepth((float(t.X) + 0.5f) / float(g->Width), (float(t.Y) + 0.5f) / float(g->Height));
            float zmap, depth;
            // A point outside the map adds neither light nor count, so this light does not darken
            // its mean.
            if (!Lookup(cVec3(t.Position[0], t.Position[1], t.Position[2]) + n * sample, &zmap, &depth)) continue;
            if (!g->GetTile(cursor, t.X, t.Y, true, true, true)) continue;
            scene::TileLayerEntry* e = cursor.Tile->EntryOf(layerId);
            if (!e) e = cursor.Tile->AddLayerEntry(s, layer);
            if (!e) continue;
            scene::TileLayerTexel& sample2 = e->Texels[cursor.Index];
            if (zmap - kTexelBias < depth) sample2.Depth += std::max(0.0f, n.Dot(light));
            // Counted whether lit or shadowed, which makes Depth / Colour the mean. Where texels
            // of two faces share a sample, both the sums and the counts add up, so the mean stays
            // in range.
            sample2.Colour += 1;
        }
    }

    void Accumulate(bool firstLight) {
        for (int f = 0; f < s.Faces.NValues; ++f) {
            const FacePatch& face = s.Faces[f];
            if (!IsAcceptor(face)) continue;
            if (face.TexelList) {
                // The texel list takes precedence, in the same order as in RasterizeFaceDepth, so
                // a face receives light on the representation it was normally drawn with.
                AccumulateTexels(f);
            } else if (face.MicroVertices && face.Width > 0 && face.Height > 0) {
                AccumulatePatch(f, firstLight);
            }
        }
    }

    // Sums become means, then grey levels of the brightest mean; the
    // texels of locked faces come out transparent.
    void NormaliseTexelStores() {
        float top = 0.0f;
        ForEachLayerSample([&](scene::TileLayerTexel& t) {
            // Samples no light counted keep their zero and avoid a division by zero. The brightest
            // mean is known only after this pass, so the grey levels need a second one.
            if (t.Colour != 0) t.Depth /= float(t.Colour);
            top = std::max(top, t.Depth);
        });
        ForEachLayerSample([&](scene::TileLayerTexel& t) {
            if (top > 0.0f) {
                const int g = std::min(255, int(std::lround(t.Depth * 255.0f / top)));
                // The multiplication copies the grey byte into three channels beneath a full alpha
                // byte. With top = 0.5 a mean of 0.25 gives 127.5, rounded to 128, and so
                // 0xFF808080.
                t.Colour = 0xFF000000u + uint32_t(std::max(0, g)) * 0x010101u;
            } else {
                t.Colour = 0;
            }
            // The word held a light sum; left in place it would remain in the layer as depth.
            t.Depth = 0.0f;
        });
        if (!(top > 0.0f)) return;
        for (const FacePatch& f : s.Faces) {
            if (!f.Visible || f.Paintable || !f.TexelList) continue;
            MicroVertexGrid* g = s.GetRenderTargetGrid(f.RenderTarget);
            if (!g) continue;
            scene::TileCursor cursor(layerId);
            const scene::FaceTexel* texels = f.TexelList->Texels();
            for (int k = 0; k < f.TexelList->Count; ++k) {
                if (!g->GetTile(cursor, texels[k].X, texels[k].Y, false, false, false)) continue;
                // Only the alpha byte is cleared. Without this, samples of locked faces, which
                // gathered no light, would cover the surface in opaque black.
                if (scene::TileLayerEntry* e = cursor.Tile->EntryOf(layerId)) e->Texels[cursor.Index].Colour &= 0x00FFFFFFu;
            }
        }
    }

    // One pass over the patch texels: each takes the mean of its four
    // diagonal neighbours two texels away (across face borders), all
    // faces reading the values of the previous pass.
    void SmoothPatches() {
        // Results are held apart until all faces are done; writing them at once would let later
        // texels mix old and new values. Faces that are not smoothed keep an empty vector, which
        // the write-back loop skips.
        std::vector<std::vector<float>> next(size_t(s.Faces.NValues));
        for (int f = 0; f < s.Faces.NValues; ++f) {
            const FacePatch& face = s.Faces[f];
            if (!IsAcceptor(face) || face.TexelList || !face.MicroVertices || face.Width <= 0 || face.Height <= 0)
                continue;
            std::vector<float>& out = next[size_t(f)];
            out.resize(size_t(face.Width) * face.Height);
            for (int y = 0; y < face.Height; ++y)
                for (int x = 0; x < face.Width; ++x) {
                    float sum = 0.0f;
                    int n = 0;
                    for (const auto& o : kDiagonals) {
                        const scene::PatchTexelRef r = s.ResolvePatchTexel(f, x + o[0], y + o[1], nullptr, true);
                        if (!r.Point || r.Face < 0) continue;
                        FaceLayerBlock* b = GetCurrentLayerData(s, r.Face, true);
                        if (!b || !b->Data) continue;
                        // The index uses the resolved face's own width, since a neighbour across
                        // the border may have another size.
                        sum += b->Data[r.Row * r.Width + r.Column].Emboss;
                        ++n;
                    }
                    const FaceLayerBlock* own = GetCurrentLayerData(s, f, true);
                    // The divisor is the number of neighbours found, so an open border does not
                    // darken: two values 4 and 6 give 5, not 2.5. With none found the texel keeps
                    // its value.
                    out[size_t(y) * face.Width + x] = n ? sum / float(n) : own->Data[y * face.Width + x].Emboss;
                }
        }
        for (int f = 0; f < s.Faces.NValues; ++f) {
            if (next[size_t(f)].empty()) continue;
            FaceLayerBlock* b = GetCurrentLayerData(s, f, true);
            for (size_t k = 0; k < next[size_t(f)].size(); ++k) b->Data[k].Emboss = next[size_t(f)][k];
        }
    }

    // Runs between the two normalisations: texel stores already hold grey levels here, while
    // patches still hold raw sums in Emboss. Zero passes change nothing.
    void Smooth(int passes) {
        for (int pass = 0; pass < passes; ++pass) {
            ShowProgress(pass, passes, ui::GetLocalizedText("SMOOTH_PROGRESS"));
            for (int f = 0; f < s.Faces.NValues; ++f)
                if (IsAcceptor(s.Faces[f]) && s.Faces[f].TexelList) FillFaceTexelsFromNeighbours(s, f);
            SmoothPatches();
        }
    }

    void NormalisePatches() {
        // One maximum for all paintable patches keeps their brightness comparable across faces. It
        // is separate from the maximum of the texel stores.
        float top = 0.0f;
        const auto each = [&](auto&& fn) {
            for (int f = 0; f < s.Faces.NValues; ++f) {
                const FacePatch& face = s.Faces[f];
                if (!IsAcceptor(face) || face.TexelList || !face.MicroVertices || face.Width <= 0 || face.Height <= 0)
                    continue;
                FaceLayerBlock* b = GetCurrentLayerData(s, f, true);
                if (b && b->Data) fn(f, b->Data, face.Width * face.Height);
            }
        };
        each([&](int, scene::LayerMicroVertex* d, int n) {
            for (int k = 0; k < n; ++k) top = std::max(top, d[k].Emboss);
        });
        each([&](int f, scene::LayerMicroVertex* d, int n) {
            for (int k = 0; k < n; ++k) {
                // Sums are scaled straight to the brightest one, without a mean: with top = 12 a
                // sum of 6 gives 127.5, rounded to 128. If nothing was lit the grey is 0 and the
                // division is skipped.
                const int g = top > 0.0f ? std::clamp(int(std::lround(d[k].Emboss * 255.0f / top)), 0, 255) : 0;
                d[k].Color = uint32_t(g) * 0x010101u;
                d[k].Opacity = 1.0f;
                // Cleared before the face is composited below, so the light sum is not taken for
                // relief.
                d[k].Emboss = 0.0f;
            }
            CompositeFaceLayers(s, f);
        });
    }

    // After "Ok" at the stop question: the layer back in its cleared state
    // rather than holding half-summed lights.
    void ClearAccumulators(bool patchesTouched) {
        ForEachLayerSample([](scene::TileLayerTexel& t) { t.Depth = 0.0f, t.Colour = 0; });
        // Before the first light has been accumulated Emboss still holds what the layer had, so an
        // early stop leaves it alone.
        if (!patchesTouched) return;
        for (int f = 0; f < s.Faces.NValues; ++f) {
            FacePatch& face = s.Faces[f];
            if (!IsAcceptor(face) || face.TexelList || !face.MicroVertices) continue;
            if (FaceLayerBlock* b = face.FindLayerBlock(layerId))
                if (b->Data)
                    for (int k = 0; k < face.Width * face.Height; ++k) b->Data[k].Emboss = 0.0f;
        }
    }

    void Refresh() {
        RecompositeLayer(s, layerId);
        s.SetAllDirty();
        s.UpdateDirtyFaces(false, -1);
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Records

QUIL_MEMBERS(AskAboutLights_class)
FillWhenEmpty("OCCLUSION_TYPE_ENUM", {"HEMISPHERE", "SPHERE", "MIDDLE"});
FillWhenEmpty("RENDER_TARGET_ENUM", {"RENDER_NEW_LAYER", "RENDER_CURRENT_LAYER"});
QUIL_INDEX_MEMBER(OCCLUSION_TYPE, "OCCLUSION_TYPE_ENUM");
QUIL_INDEX_MEMBER(RENDER_TARGET, "RENDER_TARGET_ENUM");
AddMember<CtrlISlider>(&LIGHTS_COUNT, "LIGHTS_COUNT", "int", sizeof(int), &g_lightsRange);
AddMember<CtrlISlider>(&POST_SMOOTHING, "POST_SMOOTHING", "int", sizeof(int), &g_smoothingRange);
QUIL_MEMBERS_END

void AskAboutLights_class::ResetMembers(void* obj) {
    // The values are enumerator indices: type 2 is MIDDLE and target 0 is RENDER_NEW_LAYER.
    auto* o = static_cast<AskAboutLights_class*>(obj);
    if (!o) return;
    o->OCCLUSION_TYPE = 2;
    o->LIGHTS_COUNT = 16;
    o->RENDER_TARGET = 0;
    o->POST_SMOOTHING = 0;
}

QUIL_MEMBERS(OcclusionTool)
QUIL_MEMBERS_END

AskAboutLights_class& OcclusionSettings() {
    // Created on first use and kept for the life of the program, so the dialog opens with the
    // choices made last time.
    static AskAboutLights_class* record = new AskAboutLights_class();
    return *record;
}

// ---------------------------------------------------------------------------
// Light directions

int OcclusionLightCount(int requested) { return requested > 0 ? requested / 4 * 4 : 0; }

// Each light is the best of several random candidates: the one whose nearest already chosen
// direction is farthest away. Of two candidates with a largest dot product of 0.9 and 0.2, the
// second wins. This spreads the lights more evenly than plain random picks.
void ChooseLightDirections(int count, int type, DynArray<cVec3>& out) {
    // Directions the caller already had in out are not compared against.
    const int first = out.NValues;
    for (int k = 0; k < count; ++k) {
        float best = 10.0f;
        // Used only if every candidate is the zero vector.
        cVec3 pick(0, 1, 0);
        for (int c = 0; c < kCandidates; ++c) {
            const int a1 = comms::RandomIntInRange(0, 32768);
            const int a2 = comms::RandomIntInRange(0, 32768);
            const int a3 = comms::RandomIntInRange(0, 32768);
            cVec3 v;
            // Type 0 keeps y at or above zero and type 1 covers all directions. Any other value
            // shifts y so that only the lowest eighth of a2's range, below 4096, points downwards.
            if (type == 0) v = cVec3(float(a3 - 16384), float(a2 / 2), float(a1 - 16384));
            else if (type == 1) v = cVec3(float(a3 - 16384), float(a2 - 16384), float(a1 - 16384));
            else v = cVec3(float(a3 - 16384), float(a2 - 4096), float(a1 - 16384));
            if (!(v.LengthSq() > 0.0f)) continue;  // no direction at all
            v.Normalize();
            // With no earlier light this stays at -10, which is below best, so the first usable
            // candidate is taken.
            float closeness = -10.0f;
            for (int j = first; j < out.NValues; ++j) closeness = std::max(closeness, v.Dot(out[j]));
            if (closeness < best) {
                best = closeness;
                pick = v;
            }
        }
        out.Add(pick);
    }
}

// ---------------------------------------------------------------------------
// The bake

OcclusionOutcome BakeOcclusion(PaintScene& s, int lightsCount, int type, int smoothingPasses) {
    for (const FacePatch& f : s.Faces)
        if (f.Visible && !f.Paintable) {
            // Asked before anything is changed, so a refusal leaves the layer as it was. The break
            // below limits it to one question however many faces are locked.
            if (ui::ShowModalDialog("WARN_CAST_ACCEPTOR", "", Buttons(ui::DialogButtonsYesNo), 0) != 1)
                return OcclusionOutcome::Refused;
            break;
        }

    OcclusionBake bake(s);
    bake.map.reset(new float[size_t(kOcclusionMapSide) * kOcclusionMapSide]);
    comms::cBounds box = comms::cBounds::Empty();
    for (const scene::SceneVertex& v : s.Vertices) box.Extend(v.Position);
    bake.centre = s.Vertices.NValues ? box.GetCenter() : cVec3(0, 0, 0);
    bake.ClearTexelStores();

    DynArray<cVec3> lights;
    // Rounded down to a multiple of four: 18 becomes 16, and 3 becomes 0, which skips the loop.
    const int n = OcclusionLightCount(lightsCount);
    ChooseLightDirections(n, type, lights);
    scene::LastKey = 0;

    OcclusionOutcome outcome = OcclusionOutcome::Baked;
    int done = 0;
    for (int i = 0; i < n; ++i) {
        ShowProgress(i, n, ui::GetLocalizedText("OCCLUSION_PROGRESS"));
        // Polled between lights, so stopping never leaves a light partly added. The hook is
        // optional and may be null.
        if (BakeEscapePressed && BakeEscapePressed()) {
            const int answer = ui::ShowModalDialog("STOP_OCCLUSSION", "STOP_OCCLUSSION_HDR",
                                                   Buttons(ui::DialogButtonsOkApplyCancel), 0);
            if (answer == 1) {
                // At i = 0 the patches have not been written yet, at later lights they have.
                bake.ClearAccumulators(i > 0);
                bake.Refresh();
                return OcclusionOutcome::Abandoned;
            }
            if (answer == 2) {
                // Keeps the lights finished so far and goes on to normalisation without smoothing.
                // Scaling to the brightest value still gives the full grey range with fewer
                // lights. Any other answer resumes the bake.
                smoothingPasses = 0;
                outcome = OcclusionOutcome::Applied;
                break;
            }
        }
        bake.SetupLight(lights[i]);
        bake.RenderDepthMap();
        bake.Accumulate(i == 0);
        ++done;
    }
    // Without a single light the patch texels' words were never started.
    if (done == 0) bake.ClearAccumulators(true);

    // The order matters: smoothing works on the stores' colours, which exist only after this call,
    // and on the patch sums, which NormalisePatches wipes.
    bake.NormaliseTexelStores();
    bake.Smooth(smoothingPasses);
    bake.NormalisePatches();
    bake.Refresh();
    return outcome;
}

// ---------------------------------------------------------------------------
// The tool

ToolIcon OcclusionTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 56;
    return icon;
}

bool OcclusionTool::AskParameters(int* type, int* lightsCount, int* smoothingPasses) {
    FillWhenEmpty("OCCLUSION_TYPE_ENUM", {"HEMISPHERE", "SPHERE", "MIDDLE"});
    FillWhenEmpty("RENDER_TARGET_ENUM", {"RENDER_NEW_LAYER", "RENDER_CURRENT_LAYER"});
    AskAboutLights_class& settings = OcclusionSettings();
    const int answer = ui::ShowModalDialog("OCCLUSION_TOOL_WORKHINT", "OCCLUSION_PARAMS",
                                           Buttons(ui::DialogButtonsOkCancel), 1, &settings, nullptr, nullptr,
                                           nullptr, 0, 525);
    // Cancelling returns before a layer is added and leaves the outputs untouched.
    if (answer != 1) return false;
    if (settings.RENDER_TARGET == 0) {
        PaintScene& s = scene::AppScene;
        const int id = AddLayer(s, false, -1, -1);
        // Has to happen before the bake starts, because OcclusionBake picks up the current layer
        // when constructed.
        SetCurrentLayer(s, id);
        if (scene::OneLayerInfo* layer = s.GetLayerById(id)) layer->ColorOp = 3;
    }
    *type = settings.OCCLUSION_TYPE;
    *lightsCount = settings.LIGHTS_COUNT;
    *smoothingPasses = settings.POST_SMOOTHING;
    return true;
}

OcclusionOutcome OcclusionTool::Bake(int lightsCount, int type, int smoothingPasses) {
    return BakeOcclusion(scene::AppScene, lightsCount, type, smoothingPasses);
}

void OcclusionTool::OnActivate() {
    int type = 2, lights = 16, smoothing = 0;
    if (AskParameters(&type, &lights, &smoothing)) Bake(lights, type, smoothing);
}

OcclusionTool& GetOcclusionTool() {
    // Never deleted, so the address handed to RegisterTool stays valid until the program ends.
    static OcclusionTool* tool = new OcclusionTool();
    return *tool;
}

void RegisterOcclusionTool() { RegisterTool(&GetOcclusionTool(), "OcclusionTool"); }

}  // namespace paint
