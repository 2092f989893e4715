// New texel budgets for the faces of a render target. Render targets kept in
// a texel store get a new store of their size, built from the faces, and the
// paint of the old store carried over. The others get new patch sizes from
// their faces' texture areas (quads only), their layer data and texel
// records resampled bilinearly across face borders, optionally smoothed,
// and are recomposited.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comms/core/log.h"
#include "io/exchange/model_import.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/tools/progress_box.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/surface_frames.h"
#include "scene/file/undo_store.h"
#include "ui/kit/localized_text.h"

namespace scene {

using comms::cVec3;

namespace {

// Bounds how many texels one patch is meant to hold. The same figure times the number of quads
// gives the total at which Run stops raising its goal.
constexpr int kMaxPatchTexels = 16000;
constexpr int kMinPatchSide = 2;
// Targets within this many texels of the current total change no sizes.
constexpr int kUnchangedWithin = 5000;
// Rounds of the keep loop without a larger total after which it ends.
constexpr int kRoundsWithoutGrowth = 200;
// Sides beyond this are first scaled down along their aspect.
constexpr double kLargestSide = 100000.0;

// The corners of a quad (the loop lists 5 entries), else false.
bool QuadCorners(const PaintScene& scene, int face, int out[4]) {
    // The loop count comes first, so a triangle or larger polygon is rejected without writing to
    // out. Callers must not read out after a false result.
    return scene.FaceCorners.Count(face) == 5 && FirstFourLoopEntries(scene, face, out);
}

// The two mean side lengths of a quad in texels of the render target.
bool QuadSides(const PaintScene& scene, int face, int sizeX, int sizeY, double& a, double& b) {
    // Opposite sides are averaged, so a skewed quad is treated as a rectangle. UV corners (0,0),
    // (0.5,0), (0.5,0.25), (0,0.25) on a 1000 x 800 render target give a = 500 and b = 200.
    int c[4];
    if (!QuadCorners(scene, face, c)) return false;
    double px[4], py[4];
    for (int k = 0; k < 4; ++k) {
        px[k] = double(scene.Corners[c[k]].U) * sizeX;
        py[k] = double(scene.Corners[c[k]].V) * sizeY;
    }
    const auto d = [&](int i, int j) { return std::hypot(px[i] - px[j], py[i] - py[j]); };
    a = (d(0, 1) + d(2, 3)) / 2;
    b = (d(1, 2) + d(3, 0)) / 2;
    // A broken UV would otherwise make the summed area non-finite and spoil the scale for the
    // whole render target. The face still counts as a quad and ends up with the minimum 2 x 2
    // patch.
    if (!std::isfinite(a) || !std::isfinite(b)) a = b = 0;
    return true;
}

// trunc(a / k) and trunc(b / k), at least 2, shrunk along their aspect to
// at most 16,000 texels.
void PatchSize(double a, double b, double k, int& width, int& height) {
    // k is the number of render target texels per patch texel along one side. Sides of 200 and 100
    // with k = 2 give 100 x 50.
    double w = std::trunc(a / k), h = std::trunc(b / k);
    if (!std::isfinite(w) || w < 0) w = 0;
    if (!std::isfinite(h) || h < 0) h = 0;
    const double side = std::fmax(w, h);
    // The shrinking loop below takes one texel off one side per round, so this bound limits its
    // rounds. It also keeps the conversion to int in range.
    if (side > kLargestSide) {
        w = std::trunc(w * kLargestSide / side);
        h = std::trunc(h * kLargestSide / side);
    }
    int W = std::max(int(w), kMinPatchSide), H = std::max(int(h), kMinPatchSide);
    const int w0 = W, h0 = H;
    // e is an integer error term that spreads the decrements over both sides in the ratio w0 : h0.
    // For 400 x 100, four steps come off W for each one off H, and the loop ends at 253 x 63 =
    // 15,939 texels with the 4 : 1 shape nearly kept.
    int64_t e = 0;
    while (int64_t(W) * H > kMaxPatchTexels) {
        if (e < 0) e += w0, --H;
        else e -= h0, --W;
    }
    width = std::max(W, kMinPatchSide);
    height = std::max(H, kMinPatchSide);
}

// A layer sample as the resampling blends it.
struct LayerSample {
    cVec3 vector{0, 0, 0};
    // The defaults are what a texel without a layer record contributes: mid grey with a zero
    // fourth component, no displacement, no opacity and no emboss. Blending beside a face that
    // lacks the layer therefore fades towards these values.
    float colour[4] = {128, 128, 128, 0};
    float opacity = 0, emboss = 0;
};

// Resizes the patches of one render target in a single Run call. Everything is sampled through
// references into the old patches, so new arrays are built beside the old ones and swapped in
// afterwards: first the layer blocks, one layer at a time, then the texel records together with
// Width and Height. Smoothing and compositing follow and work on the new sizes.
class PatchResize {
public:
    PatchResize(PaintScene& scene, int renderTarget) : scene_(scene), rt_(renderTarget) {}

    // target is the wanted total of texels over all faces of the render target. Zero starts from
    // the present total and still resamples; a target close to the present total leaves the
    // patches as they are.
    void Run(int target);

private:
    // Whether ref names a record of its face's own patch.
    bool Real(const PatchTexelRef& ref) const {
        // LayerRecord turns Point into an index by subtracting the start of the face's array,
        // which is meaningful only if Point lies inside that array. Width and Height must
        // therefore still describe the array that MicroVertices points to.
        if (!ref.Point || ref.Face < 0 || ref.Face >= scene_.Faces.NValues) return false;
        const FacePatch& f = scene_.Faces[ref.Face];
        return f.MicroVertices && ref.Point >= f.MicroVertices &&
               ref.Point < f.MicroVertices + size_t(f.Width) * size_t(f.Height);
    }
    // Layer blocks run parallel to the texel records, so a record's offset in its patch is also
    // its index in the block's data. Returns null where the face has no data for this layer.
    const LayerMicroVertex* LayerRecord(const PatchTexelRef& ref, int layerId) {
        if (!Real(ref)) return nullptr;
        FaceLayerBlock* block = scene_.Faces[ref.Face].FindLayerBlock(layerId);
        if (!block || !block->Data) return nullptr;
        return &block->Data[size_t(ref.Point - scene_.Faces[ref.Face].MicroVertices)];
    }
    LayerSample SampleOf(const PatchTexelRef& ref, int layerId) {
        LayerSample s;
        if (const LayerMicroVertex* r = LayerRecord(ref, layerId)) {
            s.vector = r->Displacement;
            paint::UnpackColor(r->Color, s.colour);
            s.opacity = r->Opacity;
            s.emboss = r->Emboss;
        }
        return s;
    }
    void Step() {
        // The first report comes at step 1023 and then one every 2048 steps, so the text lookup
        // and the redraw stay rare.
        if (++step_ % 2048 == 1023) paint::ShowProgress(step_, steps_, ui::GetLocalizedText("RESIZING_OBJ"));
    }
    // The four samples around the centre of new texel (x, y) of an old patch.
    struct Footprint {
        PatchTexelRef refs[4];
        float weights[4];
    };
    Footprint FootprintOf(int face, int x, int y, int width, int height, int w0, int h0) {
        // Texel centres are mapped onto centres, hence the half added before scaling and taken off
        // after. Going from 8 columns to 4, x = 0 gives 0.5 / 4 * 8 - 0.5 = 1.5, an even blend of
        // old columns 1 and 2.
        const float s = (float(x) + 0.5f) / float(width) * float(w0) - 0.5f;
        const float t = (float(y) + 0.5f) / float(height) * float(h0) - 0.5f;
        // Floor is needed because the position can be negative at the border. Going from 4 columns
        // to 8, x = 0 gives -0.25, so i = -1 and fs = 0.75; plain truncation would give i = 0 and
        // a negative weight.
        const int i = int(std::floor(s)), j = int(std::floor(t));
        const float fs = s - float(i), ft = t - float(j);
        Footprint fp;
        const int di[4] = {0, 1, 0, 1}, dj[4] = {0, 0, 1, 1};
        // The four weights add up to 1, in the same order as the offsets in di and dj.
        const float w[4] = {(1 - fs) * (1 - ft), fs * (1 - ft), (1 - fs) * ft, fs * ft};
        for (int k = 0; k < 4; ++k) {
            // Indices may be one step outside the patch on either side; resolving them is left to
            // the scene, which can answer with a texel of another face. The reference is therefore
            // checked by Real before use.
            fp.refs[k] = scene_.ResolvePatchTexelClamped(face, i + di[k], j + dj[k]);
            fp.weights[k] = w[k];
        }
        return fp;
    }

    PaintScene& scene_;
    int rt_;
    int step_ = 0, steps_ = 1;
};

void PatchResize::Run(int target) {
    const MRenderTarget* rt = scene_.RenderTargets[rt_];
    const int sizeX = rt->rtSizeX, sizeY = rt->rtSizeY;
    std::vector<int> faces;
    int64_t T = 0;
    double S = 0;
    // These arrays are indexed by the face's number in the scene, not by its position in faces, so
    // entries of other render targets simply stay zero.
    std::vector<double> sideA(size_t(scene_.Faces.NValues), 0.0), sideB(size_t(scene_.Faces.NValues), 0.0);
    std::vector<char> quad(size_t(scene_.Faces.NValues), 0);
    for (int f = 0; f < scene_.Faces.NValues; ++f) {
        const FacePatch& p = scene_.Faces[f];
        if (p.RenderTarget != rt_) continue;
        faces.push_back(f);
        T += int64_t(p.Width) * p.Height;
        double a, b;
        if (QuadSides(scene_, f, sizeX, sizeY, a, b)) {
            quad[size_t(f)] = 1;
            sideA[size_t(f)] = a, sideB[size_t(f)] = b;
            // S approximates the texture area covered by the quads, in texels of the render
            // target. Other polygons add nothing to it, although their patches do count in T.
            S += a * b;
        }
    }
    const int F = int(faces.size());
    if (F == 0) return;
    const bool keep = target == 0;
    int64_t goal = keep ? T : target;
    // With T = 100,000, a target of 104,000 counts as unchanged and one of 106,000 does not.
    const bool changed = std::llabs(goal - T) > kUnchangedWithin;
    // Without old texels there is nothing to resample from, and T is a divisor further down.
    if (T == 0) return;

    std::vector<int> newW(size_t(scene_.Faces.NValues), 0), newH(size_t(scene_.Faces.NValues), 0);
    if (changed || keep) {
        const auto kOf = [&](int64_t g) {
            // Dividing both sides by k divides the area by k squared, so this k makes the quads'
            // areas add up to g. With S = 4,000,000 and g = 1,000,000, k is 2. Where there is no
            // usable area k falls back to 1.
            const double k = g > 0 ? std::sqrt(S / double(g)) : 0.0;
            return k > 0 && std::isfinite(k) ? k : 1.0;
        };
        double k = kOf(goal);
        int quads = 0;
        for (int f : faces) quads += quad[size_t(f)];
        // The largest total the quads can reach.
        const int64_t reachable = int64_t(quads) * kMaxPatchTexels;
        int64_t best = -1;
        for (int stale = 0;;) {
            int64_t total = 0;
            for (int f : faces) {
                if (!quad[size_t(f)]) {
                    // Faces that are not quads get an empty patch: the loops over their new texels
                    // do nothing, and the allocations below still reserve one record.
                    newW[size_t(f)] = newH[size_t(f)] = 0;
                    continue;
                }
                PatchSize(sideA[size_t(f)], sideB[size_t(f)], k, newW[size_t(f)], newH[size_t(f)]);
                total += int64_t(newW[size_t(f)]) * newH[size_t(f)];
            }
            // An explicit target takes one round, so rounding down and the minimum side may leave
            // the total somewhat off it. Only the keep case goes on to raise the goal.
            if (!keep || total >= goal) break;
            // Without quads or once the total stops growing no larger
            // target is met.
            if (S <= 0 || goal >= reachable) break;
            if (total > best) best = total, stale = 0;
            else if (++stale >= kRoundsWithoutGrowth) break;
            // The goal rises by a thirtieth per round; the minimum of 1 keeps goals below 30
            // moving, where the division gives 0.
            goal += std::max<int64_t>(goal / 30, 1);
            k = kOf(goal);
        }
    }

    int P = 0;
    if (changed || keep) {
        // goal / T is a whole-number quotient. Up to 3 it yields no smoothing pass, 4 yields one
        // and 9 yields two. A shrinking goal gives quotient 0 and thus -1, which is raised to 0.
        P = int(std::sqrt(double(goal / T)) - 1.0);
        if (P < 0) P = 0;
    }
    int blocks = 0;
    for (int f : faces) blocks += scene_.Faces[f].LayerBlocks.NValues;
    // This total only scales the progress display, so an estimate is enough. It counts every face
    // of the scene per smoothing pass, while the passes step through this render target's faces
    // alone.
    steps_ = 2 * F + P * scene_.Faces.NValues + blocks;

    if (changed || keep) {
        ClearUndoStore();

        // Layer data, layer by layer; neighbours read old data until every
        // face of the layer is done.
        for (int l = 0; l < scene_.Layers.NValues; ++l) {
            const OneLayerInfo* layer = scene_.Layers[l];
            if (!layer) continue;
            const int id = layer->LayerID;
            // Holds the finished arrays until the whole layer is sampled. The block pointers must
            // stay valid until the swap, so no layer block may be added to these faces in between.
            std::vector<std::pair<FaceLayerBlock*, LayerMicroVertex*>> made;
            for (int f : faces) {
                FacePatch& p = scene_.Faces[f];
                FaceLayerBlock* block = p.FindLayerBlock(id);
                if (!block) continue;
                Step();
                const int width = newW[size_t(f)], height = newH[size_t(f)];
                // Raw storage from the global operator new, matching the global operator delete
                // that frees block data in the swap below. At least one record is reserved even
                // for an empty patch.
                auto* data = static_cast<LayerMicroVertex*>(
                    ::operator new(sizeof(LayerMicroVertex) * size_t(std::max(width * height, 1))));
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        // p.Width and p.Height are still the old sizes here. They may change only
                        // after the last layer, since each layer's old data is laid out by them.
                        const Footprint fp = FootprintOf(f, x, y, width, height, p.Width, p.Height);
                        LayerSample sum;
                        // The sum must start at zero, but a fresh LayerSample carries grey 128 as
                        // its colour.
                        sum.colour[0] = sum.colour[1] = sum.colour[2] = sum.colour[3] = 0;
                        for (int k = 0; k < 4; ++k) {
                            const LayerSample s = SampleOf(fp.refs[k], id);
                            const float w = fp.weights[k];
                            sum.vector += s.vector * w;
                            for (int c = 0; c < 4; ++c) sum.colour[c] += s.colour[c] * w;
                            sum.opacity += s.opacity * w;
                            sum.emboss += s.emboss * w;
                        }
                        LayerMicroVertex& out = data[size_t(y) * width + x];
                        out.Displacement = sum.vector;
                        out.Color = paint::PackColor(sum.colour);
                        out.Opacity = sum.opacity;
                        out.Emboss = sum.emboss;
                    }
                made.push_back({block, data});
            }
            for (auto& [block, data] : made) {
                ::operator delete(block->Data);
                block->Data = data;
            }
        }

        // Texel records: the stored vector and the shade.
        std::vector<PatchMicroVertex*> records(faces.size(), nullptr);
        for (size_t n = 0; n < faces.size(); ++n) {
            const int f = faces[n];
            const FacePatch& p = scene_.Faces[f];
            Step();
            const int width = newW[size_t(f)], height = newH[size_t(f)];
            auto* data = static_cast<PatchMicroVertex*>(
                ::operator new(sizeof(PatchMicroVertex) * size_t(std::max(width * height, 1))));
            // The loop below adds into BaseNormal and Freeze, so they must start at zero. The
            // fields that are not resampled begin at zero as well.
            std::memset(static_cast<void*>(data), 0, sizeof(PatchMicroVertex) * size_t(std::max(width * height, 1)));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const Footprint fp = FootprintOf(f, x, y, width, height, p.Width, p.Height);
                    PatchMicroVertex& out = data[size_t(y) * width + x];
                    for (int k = 0; k < 4; ++k) {
                        // A reference that is not a real record adds nothing, and the remaining
                        // weights are not scaled up to make good for it.
                        if (!Real(fp.refs[k])) continue;
                        out.BaseNormal += fp.refs[k].Point->BaseNormal * fp.weights[k];
                        out.Freeze += fp.refs[k].Point->Freeze * fp.weights[k];
                    }
                }
            records[n] = data;
        }
        // The swap waits for all faces because footprints reach into neighbours' old arrays.
        // Pointer and sizes change together, since Real and the layer index depend on both.
        for (size_t n = 0; n < faces.size(); ++n) {
            FacePatch& p = scene_.Faces[faces[n]];
            ::operator delete(p.MicroVertices);
            p.MicroVertices = records[n];
            p.Width = int16_t(newW[size_t(faces[n])]);
            p.Height = int16_t(newH[size_t(faces[n])]);
        }

        // Smoothing of the layers' vectors.
        for (int pass = 0; pass < P; ++pass) {
            for (int f : faces) {
                FacePatch& p = scene_.Faces[f];
                Step();
                for (int y = 0; y < p.Height; ++y)
                    for (int x = 0; x < p.Width; ++x) {
                        // The texel itself and its four direct neighbours, with neighbours across
                        // a border supplied by the scene.
                        const PatchTexelRef around[5] = {
                            scene_.ResolvePatchTexelClamped(f, x - 1, y), scene_.ResolvePatchTexelClamped(f, x + 1, y),
                            scene_.ResolvePatchTexelClamped(f, x, y - 1), scene_.ResolvePatchTexelClamped(f, x, y + 1),
                            scene_.ResolvePatchTexelClamped(f, x, y)};
                        for (FaceLayerBlock& block : p.LayerBlocks) {
                            if (!block.Data) continue;
                            cVec3 sum(0, 0, 0);
                            int n = 0;
                            for (const PatchTexelRef& r : around)
                                if (const LayerMicroVertex* s = LayerRecord(r, block.LayerID)) sum += s->Displacement, ++n;
                            // The mean covers just the references that have data for this layer,
                            // so a face without it does not pull the displacement towards zero.
                            // Results are written in place: texels visited later in the same pass
                            // already read smoothed values.
                            if (n) block.Data[size_t(y) * p.Width + x].Displacement = sum / float(n);
                        }
                    }
            }
        }

        // Compositing comes after the smoothing because the passes change the layers'
        // displacements.
        for (int f : faces) paint::CompositeFaceLayers(scene_, f);
    }

    for (int f : faces) {
        if (changed || keep) scene_.BuildFacePatch(f, false);
        // Faces are marked dirty even when no patch was resized.
        scene_.SetFaceDirty(f);
    }
}

}  // namespace

int TexelTargetFromMegatexels(float megatexels) {
    // Written as a negated comparison so that NaN also yields 0, which a patch resize takes as
    // keeping the present total.
    if (!(megatexels > 0.0f)) return 0;
    const float mt = megatexels > float(kMaxMegatexels) ? float(kMaxMegatexels) : megatexels;
    // Clamping comes before the conversion so that the product stays within int, which holds as
    // long as kMaxMegatexels is below 2147. An input of 2.5 gives 2,500,000.
    return int(double(mt) * 1000000.0);
}

void PaintScene::ResizeTexelGrid(int renderTarget, bool releasePrevious) {
    MRenderTarget* rt = RenderTargets[renderTarget];
    const int w = rt->rtSizeX, h = rt->rtSizeY;
    // The check comes before anything is touched, so a refused size leaves the render target with
    // its present store and textures.
    if (w < 1 || h < 1 || w > kMaxGridSide || h > kMaxGridSide) {
        comms::LogMessage("Render target %d: texel store of %d x %d texels refused (1..%d)\n", renderTarget, w, h,
                          kMaxGridSide);
        return;
    }
    io::RebuildFromFaceMap(*this, 0, 0);
    // Null when the render target was in patch form until now; the steps below allow for that.
    MicroVertexGrid* previous = rt->Grid;
    auto* grid = new MicroVertexGrid();
    rt->Grid = grid;
    // The render target's textures are its previous store's: deleting them
    // here, the store lets go of them too.
    for (int& handle : rt->Textures) {
        // A handle of -1 means no texture. Clearing the store's copy matters because the old store
        // may outlive this call and would otherwise still name a deleted texture.
        if (handle != -1 && previous) {
            if (previous->ColourTexture == handle) previous->ColourTexture = -1;
            if (previous->NormalTexture == handle) previous->NormalTexture = -1;
            if (previous->SpecularTexture == handle) previous->SpecularTexture = -1;
        }
        ReleaseTexture(handle);
        handle = -1;
    }
    rt->UseExternalTexture = true;
    grid->Init(w, h);
    grid->Build(*this, renderTarget, true);
    // From here the render target and its new store hold the same handles, which is why the loop
    // above has to clear both on the next resize.
    rt->Textures[kColourTexture] = grid->ColourTexture;
    rt->Textures[kNormalTexture] = grid->NormalTexture;
    rt->Textures[kSpecularTexture] = grid->SpecularTexture;
    if (oldUVTriangles.NodesInUse() == 0) {
        if (previous) previous->TransferLayersTo(*grid);
    } else {
        grid->TransferLayersTo(*grid);
    }
    // The old store is the source of the layer transfer, so it can go only now. When
    // releasePrevious is false the caller must have kept the pointer, as rt->Grid already names
    // the new store.
    if (releasePrevious) delete previous;
}

void PaintScene::ResizeTexelPatches(int target, int renderTarget) {
    if (renderTarget == -1) {
        // The old stores are noted first and deleted only after every render target has been
        // resized, so all of them remain alive during the rebuilds.
        std::vector<MicroVertexGrid*> previous;
        for (int i = 0; i < RenderTargets.NValues; ++i) previous.push_back(RenderTargets[i] ? RenderTargets[i]->Grid : nullptr);
        for (int i = 0; i < RenderTargets.NValues; ++i) ResizeTexelPatchesOf(target, i, false);
        for (int i = 0; i < int(previous.size()); ++i) {
            // A render target that kept its store (patch form) still owns it.
            if (!previous[size_t(i)] || (RenderTargets[i] && RenderTargets[i]->Grid == previous[size_t(i)])) continue;
            // Reached only for stores that were really replaced. A store whose new size was
            // refused is still the render target's Grid and is skipped above.
            delete previous[size_t(i)];
        }
        return;
    }
    ResizeTexelPatchesOf(target, renderTarget, true);
}

void PaintScene::ResizeTexelPatchesOf(int target, int renderTarget, bool releasePrevious) {
    if (renderTarget < 0 || renderTarget >= RenderTargets.NValues || !RenderTargets[renderTarget]) return;
    // A render target with a store is resized by its own texture size, and target is then ignored.
    // A target of -1 moves a render target in patch form to a store.
    if (RenderTargets[renderTarget]->Grid || target == -1) {
        ResizeTexelGrid(renderTarget, releasePrevious);
        return;
    }
    PatchResize(*this, renderTarget).Run(target);
}

}  // namespace scene
