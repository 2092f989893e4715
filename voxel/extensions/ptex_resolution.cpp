/*
 * Changes the texel resolution of individual ptex faces and keeps the face selection that says
 * which ones. LocalResTool's commands and brush edit one global list, PtexFaceSelection, and
 * ScaleSelection turns that list into sampling jobs. Each resize runs in a fixed order: build the
 * undo writer, sample all new buffers in parallel from the old ones, install them serially, then
 * recomposite and repack the faces. ResamplePtexFaces takes the same path with explicit sizes, and
 * RunBestFit repeats it, halving or doubling whole groups until the texel total nears a budget.
 * Commands that alter the selection push an undo step first, and SelFaceUndo reads such a step
 * back.
 */
#include "voxel/extensions/ptex_resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <tbb/parallel_for.h>

#include "ClassEngine/binstream.h"
#include "ClassEngine/slider_range.h"
#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/core/log.h"
#include "paint/layers/layers.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/paint_undo.h"
#include "scene/file/undo_store.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/faces/ptex_occupancy.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/extensions/ptex_saver.h"

namespace voxel {

using scene::FacePatch;
using scene::PaintScene;

// Holds indices into the scene's Faces, shared by the commands, the brush, the outline drawing and
// the undo step. Entries need not lie on a ptex plane; ScaleSelection skips those that don't.
// Paths that add faces test a bit set first so that no face is listed twice.
DynArray<int> PtexFaceSelection;
// A percentage, 95 meaning 95 %; BestQuadsFit divides it by 100 before calling RunBestFit. It is
// static, so the last value chosen carries over to the next dialog.
float BestFitParams::FillPercent = 95.0f;

namespace {

// Limits for either side of a patch. RunBestFit tests against 2 and 256 as literals, so a change
// here has to be repeated there. At the top limit a patch has 65536 records, which keeps the int
// products in SampleFace far from overflow.
constexpr int kMinSide = 2, kMaxSide = 256;
// Four characters packed with 'S' in the top byte; SelFaceUndo returns this as its tag.
constexpr uint32_t kSelectionTag = uint32_t('S') << 24 | uint32_t('F') << 16 | uint32_t('U') << 8 | 'N';

PaintScene& Scene() { return scene::AppScene; }

// Takes 64 bits because a scaled side can exceed an int before it is clamped: 256 times 2^30 is
// 2^38.
int ClampSide(int64_t v) { return int(std::clamp<int64_t>(v, kMinSide, kMaxSide)); }

// The filter in front of nearly every resize step. It accepts a face only if its index is valid,
// its render target exists and that target has a ptex occupancy, so callers may pass stale or
// unrelated indices.
bool OnPtexPlane(const PaintScene& s, int f) {
    if (f < 0 || f >= s.Faces.NValues) return false;
    const int rt = s.Faces[f].RenderTarget;
    return rt >= 0 && rt < s.RenderTargets.NValues && s.RenderTargets[rt] && s.RenderTargets[rt]->PtexOccupancy;
}

// Hands over the list as it stands, so it has to run before the selection is changed.
void PushSelection() { scene::PushFaceSelectionUndo(PtexFaceSelection.Values, PtexFaceSelection.NValues); }

// The selection from a bit set over the faces, ascending.
void SelectionFromBits(const BitArray& bits, int from, int to) {
    // The old list is dropped here, so the bits must have been built from it beforehand. Both ends
    // of the range are inclusive; to = -1 gives an empty selection.
    PtexFaceSelection.NValues = 0;
    for (int f = std::max(from, 0); f <= to; ++f)
        if (bits.Test(f)) PtexFaceSelection.Add(f);
}

BitArray SelectionBits() {
    BitArray bits;
    for (int f : PtexFaceSelection) bits.Set(f, true);
    return bits;
}

// A face's new buffers, installed only after every face was sampled.
struct Resampled {
    // The buffers are raw pointers and there is no destructor: Install passes them to the face,
    // and copying or clearing a Resampled frees nothing.
    int face;
    int width, height;
    scene::PatchMicroVertex* vertices;
    std::vector<scene::LayerMicroVertex*> layers;  // one per layer block
};

// One output column's or row's place on the old grid: the nearest record and
// the two bilinear neighbours with the second one's weight.
struct GridStep {
    int nearest, i0, i1;
    float f;
};

// Maps the centre of output cell i of count onto n old records. Enlarging 2 records to 4, cell 1
// has p = 0.375, so nearest is 0, at is 0.25, and the blend is 75 % of record 0 with 25 % of
// record 1. Cell 0 gives at = -0.25, which clamps to record 0 with weight 0, so borders repeat the
// edge record instead of reading outside the grid.
GridStep Step(int i, int count, int n) {
    GridStep g;
    const float p = (i + 0.5f) / count;
    g.nearest = std::min(n - 1, int(p * n));
    const float at = std::clamp(p, 0.0f, 1.0f) * float(n) - 0.5f;
    g.i0 = std::clamp(int(std::floor(at)), 0, n - 1);
    g.i1 = std::min(g.i0 + 1, n - 1);
    g.f = std::clamp(at - float(g.i0), 0.0f, 1.0f);
    return g;
}

// Bilinear between the four nearest micro-vertices.
comms::cVec3 Between(const scene::PatchMicroVertex* v, int w, const GridStep& gx, const GridStep& gy,
                     comms::cVec3 scene::PatchMicroVertex::*field) {
    // Blends along the row first, in both neighbouring rows, then between the rows. The member
    // pointer lets one function serve Position, Normal and BaseNormal.
    const float fx = gx.f, fy = gy.f;
    const comms::cVec3 a = v[gy.i0 * w + gx.i0].*field * (1 - fx) + v[gy.i0 * w + gx.i1].*field * fx;
    const comms::cVec3 b = v[gy.i1 * w + gx.i0].*field * (1 - fx) + v[gy.i1 * w + gx.i1].*field * fx;
    return a * (1 - fy) + b * fy;
}

// The face's first block of the layer that holds texels.
const scene::LayerMicroVertex* LayerBlockOf(const FacePatch& face, int layerId) {
    // Matches by layer id and passes over blocks without data, so an empty block takes its samples
    // from a filled block of the same layer if the face has one.
    for (const scene::FaceLayerBlock& b : face.LayerBlocks)
        if (b.LayerID == layerId && b.Data) return b.Data;
    return nullptr;
}

// Samples the face's present patch at the centres of a w x h grid. Reads
// only the old buffers, so faces may be sampled at the same time.
Resampled SampleFace(const FacePatch& face, int f, int w, int h) {
    Resampled r{f, w, h, nullptr, {}};
    const int count = w * h;
    // Raw storage without construction; the code below has to fill all count records, either with
    // zeros or from the old patch.
    r.vertices = static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex) * count));
    const int ow = face.Width, oh = face.Height;
    // A face with no area or no buffer has nothing to sample; old stays null and the new patch is
    // zeroed.
    const scene::PatchMicroVertex* old = ow > 0 && oh > 0 ? face.MicroVertices : nullptr;
    if (!old) {
        std::memset(static_cast<void*>(r.vertices), 0, sizeof(scene::PatchMicroVertex) * size_t(count));
    } else {
        // The column steps are the same for each row, so they are worked out once per face.
        std::vector<GridStep> columns(size_t(w), GridStep{});
        for (int x = 0; x < w; ++x) columns[size_t(x)] = Step(x, w, ow);
        for (int y = 0; y < h; ++y) {
            const GridStep row = Step(y, h, oh);
            for (int x = 0; x < w; ++x) {
                const GridStep& col = columns[size_t(x)];
                scene::PatchMicroVertex& v = r.vertices[y * w + x];
                // The whole nearest record is copied first, so fields that are not blended keep a
                // value that really occurred. The three vectors are then overwritten with blended
                // ones, and that order matters.
                v = old[row.nearest * ow + col.nearest];
                v.Position = Between(old, ow, col, row, &scene::PatchMicroVertex::Position);
                v.Normal = Between(old, ow, col, row, &scene::PatchMicroVertex::Normal);
                v.BaseNormal = Between(old, ow, col, row, &scene::PatchMicroVertex::BaseNormal);
            }
        }
    }
    // Exactly one buffer is made per block, even where the block had no data, because Install
    // pairs r.layers[b] with LayerBlocks[b] by index.
    for (int b = 0; b < face.LayerBlocks.NValues; ++b) {
        auto* data = static_cast<scene::LayerMicroVertex*>(::operator new(sizeof(scene::LayerMicroVertex) * count));
        scene::ResampleLayerGrid(old ? LayerBlockOf(face, face.LayerBlocks[b].LayerID) : nullptr, ow, oh, data, w, h);
        r.layers.push_back(data);
    }
    return r;
}

struct SampleJob {
    int face, width, height;
};

// Samples every job (in parallel) before any buffer is installed.
std::vector<Resampled> SampleAll(const PaintScene& s, const std::vector<SampleJob>& jobs) {
    // Sized up front so that each task writes only its own slot and no lock is needed. The faces
    // themselves must stay unchanged until the loop has ended.
    std::vector<Resampled> out(jobs.size());
    tbb::parallel_for(size_t(0), jobs.size(), [&](size_t i) {
        out[i] = SampleFace(s.Faces[jobs[i].face], jobs[i].face, jobs[i].width, jobs[i].height);
    });
    return out;
}

// The old buffers go to the undo writer, which frees them once written.
void Install(PaintScene& s, std::vector<Resampled>& all, scene::FullFaceUndoWriter& undo) {
    // Runs serially after all sampling. The old pointer must be given to the undo writer before it
    // is overwritten, or nothing would hold it any more. The int16_t casts lose nothing, since
    // ClampSide keeps sides at 256 or less.
    for (Resampled& r : all) {
        FacePatch& face = s.Faces[r.face];
        undo.Keep(face.MicroVertices);
        face.MicroVertices = r.vertices;
        face.Width = int16_t(r.width);
        face.Height = int16_t(r.height);
        for (int b = 0; b < face.LayerBlocks.NValues && b < int(r.layers.size()); ++b) {
            undo.Keep(face.LayerBlocks[b].Data);
            face.LayerBlocks[b].Data = r.layers[size_t(b)];
        }
        s.SetFaceDirty(r.face);
    }
    // Only forgets the pointers; the buffers now belong to the faces.
    all.clear();
}

// Level is an unsigned byte that carries a signed number: -1 is stored as 255, and PtexFaceLevel
// casts it back to -1.
void SetLevel(FacePatch& face, int level) { face.Level = uint8_t(int8_t(std::clamp(level, -128, 127))); }

// The factor's level step: +1 per doubling, -1 per halving.
int LevelStep(float factor) {
    // Counts halvings or doublings until the factor is close to 1: 8 gives 3, 0.25 gives -2, 1
    // gives 0. The margins of 0.99 and 1.01 absorb rounding, and the limit of 64 ends the loop for
    // a factor of 0, which doubling never changes.
    int k = 0;
    float f = factor;
    if (factor < 1) {
        while (f < 0.99f && k > -64) f *= 2, --k;
    } else {
        while (f > 1.01f && k < 64) f /= 2, ++k;
    }
    return k;
}

// The inverse of LevelStep: 3 gives 8 and -2 gives 0.25. The exponent is held within 30 either way
// so that the shift stays inside an int.
float PowerOfTwo(int d) { return d >= 0 ? float(1 << std::min(d, 30)) : 1.0f / float(1 << std::min(-d, 30)); }

void FinishFaces(PaintScene& s, DynArray<int>& faces, bool refile) {
    // Refreshing comes before repacking, as in ResamplePtexFaces. With refile set, the faces are
    // also put into their cells again.
    RefreshPtexFaces(faces);
    RepackPtexFaces(faces);
    ui::RebuildMaterialsPanel();
    if (refile) s.PutFacesInCells();
    s.UpdateDirtyFaces(false, -1);
}

}  // namespace

int PtexFaceLevel(const PaintScene& s, int face) {
    if (face < 0 || face >= s.Faces.NValues) return 0;
    return int8_t(s.Faces[face].Level);
}

void RefreshPtexFaces(const DynArray<int>& faces) {
    PaintScene& s = Scene();
    // Each listed face once; they join the dirty set for the redraw.
    std::vector<uint8_t> seen(size_t(s.Faces.NValues), 0);
    // Out-of-range indices are dropped, and so are repeats: a face listed twice could otherwise be
    // composited by two workers at once.
    std::vector<int> list;
    list.reserve(size_t(faces.NValues));
    for (int f : faces)
        if (f >= 0 && f < s.Faces.NValues && !seen[size_t(f)]) {
            seen[size_t(f)] = 1;
            list.push_back(f);
            s.SetFaceDirty(f);
        }
    // All composited first, since the normals of a face's border read its
    // neighbours' positions; both passes share out the faces as the workers
    // come free, so that a worker the system holds back delays no others.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, list.size(), 64), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i != r.end(); ++i) paint::CompositeFaceLayers(s, list[i]);
    });
    tbb::parallel_for(tbb::blocked_range<size_t>(0, list.size(), 64), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i != r.end(); ++i) s.BuildFacePatch(list[i], false);
    });
    // Back on the calling thread, once both parallel passes have ended.
    for (int f : list) s.InvalidateFaceCells(f);
    s.UpdateDirtyFaces(false, -1);
}

void RepackPtexFaces(DynArray<int>& faces) {
    PaintScene& s = Scene();
    DynArray<int> list;
    // Faces off the ptex planes are left out, and an empty result skips the relayout altogether.
    for (int f : faces)
        if (OnPtexPlane(s, f)) list.Add(f);
    if (list.NValues > 0) s.RelayoutSubFaceLists(list);
}

void ResamplePtexFaces(const DynArray<int>& faces, const DynArray<PatchSizeRequest>& requests, bool refresh) {
    PaintScene& s = Scene();
    // Faces and requests are paired by index; whatever is left over in the longer list is ignored.
    const int n = std::min(faces.NValues, requests.NValues);
    bool same = true;
    // Stops at the first valid face whose size differs from its request. If there is none, the
    // function returns before any tile is freed or an undo step begun.
    for (int i = 0; i < n && same; ++i) {
        const int f = faces[i];
        if (f < 0 || f >= s.Faces.NValues) continue;
        same = s.Faces[f].Width == requests[i].width && s.Faces[f].Height == requests[i].height;
    }
    if (same) return;
    DynArray<int> listed;
    for (int i = 0; i < n; ++i)
        if (faces[i] >= 0 && faces[i] < s.Faces.NValues) listed.Add(faces[i]);
    for (int f : listed) s.FreePtexTile(f);
    // Written while the faces are sampled and refreshed; the sampled faces
    // hand their old buffers over.
    scene::FullFaceUndoWriter undo(listed.Values, listed.NValues, [&s](int f) { return OnPtexPlane(s, f); });
    std::vector<SampleJob> jobs;
    for (int i = 0; i < n; ++i) {
        const int f = faces[i];
        if (!OnPtexPlane(s, f)) continue;
        // Levels are set and jobs collected after the undo writer exists. The buffers and sizes
        // still belong to the old patches until Install.
        SetLevel(s.Faces[f], requests[i].level);
        jobs.push_back({f, ClampSide(requests[i].width), ClampSide(requests[i].height)});
    }
    std::vector<Resampled> fresh = SampleAll(s, jobs);
    Install(s, fresh, undo);
    if (refresh) RefreshPtexFaces(listed);
    RepackPtexFaces(listed);
    ui::RebuildMaterialsPanel();
    undo.Finish();
}

// ---------------------------------------------------------------------------

void LocalResTool::ScaleSelection(float factor, bool absolute) {
    PaintScene& s = Scene();
    // Written while the faces are sampled and refreshed; the sampled faces
    // hand their old buffers over.
    scene::FullFaceUndoWriter undo(PtexFaceSelection.Values, PtexFaceSelection.NValues,
                                   [&s](int f) { return OnPtexPlane(s, f); });
    // With absolute set, factor names a target level and not a ratio: 8 means level 3. Otherwise
    // each face moves by the same step k.
    const int k = LevelStep(factor);
    std::vector<SampleJob> jobs;
    DynArray<int> changed;
    for (int f : PtexFaceSelection) {
        if (!OnPtexPlane(s, f)) continue;
        FacePatch& face = s.Faces[f];
        // For target level 3, a face at level 1 gets d = 2 and scale 4, so a 16 x 16 patch becomes
        // 64 x 64. A face already at the target gets scale 1.
        const int d = absolute ? k - PtexFaceLevel(s, f) : k;
        const float scale = absolute ? PowerOfTwo(d) : factor;
        SetLevel(face, PtexFaceLevel(s, f) + d);
        // The fraction is cut off before clamping: 5 texels halved give 2. Width and Height still
        // hold the old size here, which SampleFace needs.
        const int w = ClampSide(int64_t(face.Width * scale)), h = ClampSide(int64_t(face.Height * scale));
        s.FreePtexTile(f);
        jobs.push_back({f, w, h});
        changed.Add(f);
    }
    std::vector<Resampled> fresh = SampleAll(s, jobs);
    Install(s, fresh, undo);
    if (changed.NValues > 0) FinishFaces(s, changed, true);
    undo.Finish();
    // The sizes have changed, so the totals shown in the panel are stale until this runs.
    RecountTexels();
}

void LocalResTool::IncResl() { ScaleSelection(2.0f, false); }
void LocalResTool::DecRes() { ScaleSelection(0.5f, false); }

void LocalResTool::ToMaxLevel() {
    // Starts below any level a byte can hold. The highest level found goes to ScaleSelection as a
    // power of two, which LevelStep turns back: levels 0, 1 and 3 give factor 8 and so target
    // level 3. With nothing selected the start value is clamped to -30 and no face is touched.
    int level = -100000;
    for (int f : PtexFaceSelection) level = std::max(level, PtexFaceLevel(Scene(), f));
    ScaleSelection(PowerOfTwo(std::clamp(level, -30, 30)), true);
}

void LocalResTool::ToMinLevel() {
    // Mirrors ToMaxLevel, starting above any possible level and keeping the lowest.
    int level = 100000;
    for (int f : PtexFaceSelection) level = std::min(level, PtexFaceLevel(Scene(), f));
    ScaleSelection(PowerOfTwo(std::clamp(level, -30, 30)), true);
}

void LocalResTool::OptimizeQuads() {
    PaintScene& s = Scene();
    // Gathers the faces of all ptex planes, whatever is selected, and lays them out again without
    // resampling.
    DynArray<int> all;
    for (int f = 0; f < s.Faces.NValues; ++f)
        if (OnPtexPlane(s, f)) all.Add(f);
    RepackPtexFaces(all);
    RecountTexels();
}

void LocalResTool::BestQuadsFit() {
    static BestFitParams params;
    // Any result other than 1 leaves the faces alone. The dialog edits the static FillPercent, so
    // it is read only afterwards.
    if (ui::ShowModalDialog(" ", "PTEX_FIT_HELPER", ui::DialogButtonsOkCancel, 0, &params) != 1) return;
    RunBestFit(BestFitParams::FillPercent / 100.0f);
}

void LocalResTool::RunBestFit(float fill) {
    PaintScene& s = Scene();
    struct Candidate {
        int32_t width, height, face;
        float areaPerTexel;
    };
    static_assert(sizeof(Candidate) == 16);
    int planes = 0, firstPlane = -1;
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (s.RenderTargets[i] && s.RenderTargets[i]->PtexOccupancy) {
            if (firstPlane < 0) firstPlane = i;
            ++planes;
        }
    if (firstPlane < 0) return;
    DynArray<int> corners;
    // Each pass changes a group by at most one factor of two, then sizes are read afresh from the
    // faces. It ends when a pass marks nothing, or after 64 passes at the latest.
    for (int pass = 0; pass < 64; ++pass) {
        // Counts the ptex faces per group, because resizing one face resizes its whole group and
        // the cost has to be multiplied accordingly.
        std::vector<int> groupFaces;
        for (int f = 0; f < s.Faces.NValues; ++f) {
            if (!OnPtexPlane(s, f)) continue;
            const int g = s.MapFaceIndex(f);
            if (g < 0) continue;
            if (g >= int(groupFaces.size())) groupFaces.resize(size_t(g) + 1, 0);
            ++groupFaces[size_t(g)];
        }
        std::vector<Candidate> candidates;
        int64_t total = 0;
        for (int f = 0; f < s.Faces.NValues; ++f) {
            if (!OnPtexPlane(s, f)) continue;
            corners.NValues = 0;
            const int n = s.GetFaceCorners(f, corners);
            double area = 0;
            // Splits the face into a fan of triangles from corner 0 and sums the cross product
            // lengths. Each is twice a triangle's area, hence the halving after the loop.
            for (int j = 2; j < n; ++j) {
                const auto at = [&](int c) { return s.Vertices[int(s.Corners[corners[c]].VertexIndex)].Position; };
                const comms::cVec3 p0 = at(0), a = at(j) - p0, b = at(j - 1) - p0;
                const double cx = double(a.y) * b.z - double(a.z) * b.y, cy = double(a.z) * b.x - double(a.x) * b.z,
                             cz = double(a.x) * b.y - double(a.y) * b.x;
                area += std::sqrt(cx * cx + cy * cy + cz * cz);
            }
            area *= 0.5;
            // Also rejects NaN. Such a face is neither a candidate nor counted in the total.
            if (!(area > 0)) continue;
            const FacePatch& face = s.Faces[f];
            candidates.push_back({face.Width, face.Height, f, float(area / face.Width / face.Height)});
            // Each side counts two texels more than the patch, so a 16 x 16 face takes 18 * 18 =
            // 324. The cost and gain formulas below must use the same margin.
            total += int64_t(face.Width + 2) * (face.Height + 2);
        }
        // Sorted with the coarsest faces, those with the most area per texel, in front. Growing
        // walks from the front and shrinking from the back, so detail evens out over the surface.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.areaPerTexel > b.areaPerTexel; });
        const scene::MRenderTarget& first = *s.RenderTargets[firstPlane];
        const int64_t budget = int64_t(double(first.rtSizeX) * first.rtSizeY * fill);
        if (candidates.empty()) break;
        // From here the selection serves to pass the marked groups to ScaleSelection. What was
        // selected before is lost, and the list is empty after the pass.
        PtexFaceSelection.NValues = 0;
        std::vector<char> marked(groupFaces.size(), 0);
        const bool shrink = budget < total;
        const auto groupOf = [&](int f) { return s.MapFaceIndex(f); };
        if (shrink) {
            for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
                const int g = groupOf(it->face);
                if (g < 0 || g >= int(marked.size()) || marked[size_t(g)]) continue;
                if (it->width <= 2 || it->height <= 2) continue;
                // The texels saved by halving the whole group. For six 16 x 16 faces that is 6 *
                // (18 * 18 - 10 * 10) = 1344.
                const int64_t cost = int64_t(groupFaces[size_t(g)]) *
                                     (int64_t(it->width + 2) * (it->height + 2) -
                                      int64_t(it->width / 2 + 2) * (it->height / 2 + 2));
                // Halving stops before the total would fall below the budget. The sizes altered
                // below are only the candidate's copy; the faces change in ScaleSelection.
                if (total - cost < budget) break;
                it->width /= 2, it->height /= 2, it->areaPerTexel *= 4;
                total -= cost;
                marked[size_t(g)] = 1;
            }
        } else {
            for (Candidate& c : candidates) {
                const int g = groupOf(c.face);
                if (g < 0 || g >= int(marked.size()) || marked[size_t(g)]) continue;
                if (c.width >= 256 || c.height >= 256) continue;
                // The texels added by doubling the whole group: six 16 x 16 faces take 6 * (34 *
                // 34 - 18 * 18) = 4992 more. Growth ends at the first group that would pass the
                // budget.
                const int64_t gain = int64_t(groupFaces[size_t(g)]) *
                                     (int64_t(2 * c.width + 2) * (2 * c.height + 2) -
                                      int64_t(c.width + 2) * (c.height + 2));
                if (total + gain > budget) break;
                c.width *= 2, c.height *= 2, c.areaPerTexel /= 4;
                total += gain;
                marked[size_t(g)] = 1;
            }
        }
        // Expands each marked group to all its faces, so that they are scaled together.
        for (int f = 0; f < s.Faces.NValues; ++f) {
            const int g = groupOf(f);
            if (g >= 0 && g < int(marked.size()) && marked[size_t(g)]) PtexFaceSelection.Add(f);
        }
        const bool any = PtexFaceSelection.NValues > 0;
        if (any) {
            // Each pass that changes something goes through ScaleSelection and so has an undo
            // writer of its own. With several planes the target fill drops by five points after
            // such a pass.
            ScaleSelection(shrink ? 0.5f : 2.0f, false);
            if (planes > 1) fill -= 0.05f;
        }
        PtexFaceSelection.NValues = 0;
        if (!any) break;
    }
    RecountTexels();
}

// ---------------------------------------------------------------------------
// Selection

void LocalResTool::GrowSelectionToGroups() {
    PaintScene& s = Scene();
    // Both bit sets are filled before the list grows, so the second loop appends only faces that
    // were not yet selected. Faces with a negative group index pull in no others.
    BitArray groups, selected = SelectionBits();
    for (int f : PtexFaceSelection) {
        const int g = s.MapFaceIndex(f);
        if (g >= 0) groups.Set(g, true);
    }
    for (int f = 0; f < s.Faces.NValues; ++f) {
        if (selected.Test(f)) continue;
        const int g = s.MapFaceIndex(f);
        if (g >= 0 && groups.Test(g)) PtexFaceSelection.Add(f);
    }
}

void LocalResTool::ShrinkSelectionToGroups() {
    PaintScene& s = Scene();
    // Marks each group that has at least one unselected face. Only faces of unmarked groups are
    // kept: with three of a group's four faces selected, all three go. Selected faces with a
    // negative group index go as well.
    BitArray open, selected = SelectionBits();
    for (int f = 0; f < s.Faces.NValues; ++f) {
        if (selected.Test(f)) continue;
        const int g = s.MapFaceIndex(f);
        if (g >= 0) open.Set(g, true);
    }
    PtexFaceSelection.NValues = 0;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const int g = s.MapFaceIndex(f);
        if (selected.Test(f) && g >= 0 && !open.Test(g)) PtexFaceSelection.Add(f);
    }
}

void LocalResTool::UpdateSelectionFromDab(const int* faces, int count, bool ctrl) {
    BitArray bits = SelectionBits();
    // Bounds of the present selection. Removal can only clear bits, so rebuilding between them is
    // enough; an empty selection leaves high at -1 and the rebuild loop does not run.
    int low = 1 << 30, high = -1;
    for (int f : PtexFaceSelection) low = std::min(low, f), high = std::max(high, f);
    const int faceCount = Scene().Faces.NValues;
    for (int i = 0; i < count; ++i) {
        const int f = faces[i];
        if (f < 0 || f >= faceCount) continue;
        if (ctrl) {
            bits.Set(f, false);
        } else if (!bits.Test(f)) {
            PtexFaceSelection.Add(f);
            bits.Set(f, true);
        }
    }
    // Adding and removing both work on whole groups: touching one face selects its group, and
    // clearing one face clears its group. Removal must shrink here, since growing would bring the
    // cleared face straight back.
    if (ctrl) {
        SelectionFromBits(bits, low, high);
        ShrinkSelectionToGroups();
    } else {
        GrowSelectionToGroups();
    }
    RecountTexels();
}

void LocalResTool::DoDab(float x, float y, float width, float height) {
    const bool ctrl = app::IsCtrlPressed();
    const auto pass = [&] {
        // width and height are half extents: x = 100 and width = 10 cover 90 to 110.
        paint::CollectFacesInRect(paint::Rect{x - width, y - height, 2 * width, 2 * height});
        std::vector<int> faces;
        for (int i = 0; i < paint::DabFaceCount(); ++i) faces.push_back(paint::DabFace(i));
        UpdateSelectionFromDab(faces.data(), int(faces.size()), ctrl);
    };
    // The unmirrored dab comes first, then one pass for each entry of the symmetry order. Ctrl is
    // read once, so all passes either add or remove.
    pass();
    int order[7];
    const int n = paint::SymmetryPassOrder(paint::SymmetryFlags, paint::SymmetryMode, order);
    for (int i = 0; i < n; ++i) {
        paint::BeginSymmetryPass(order[i]);
        pass();
        paint::EndSymmetryPass(order[i]);
    }
}

void LocalResTool::ClearSel() {
    PushSelection();
    PtexFaceSelection.NValues = 0;
    RecountTexels();
}

void LocalResTool::InvSel() {
    PushSelection();
    // The bits are taken before the list is emptied. The inverse covers all faces of the scene, on
    // a ptex plane or not.
    BitArray bits = SelectionBits();
    PtexFaceSelection.NValues = 0;
    for (int f = 0; f < Scene().Faces.NValues; ++f)
        if (!bits.Test(f)) PtexFaceSelection.Add(f);
    RecountTexels();
}

void LocalResTool::ExpandSel() {
    PushSelection();
    PaintScene& s = Scene();
    BitArray bits = SelectionBits();
    // New faces go into the bits, not into the list being walked, so one call adds a single ring
    // of neighbours before it is widened to whole groups.
    for (int f : PtexFaceSelection) {
        if (f < 0 || f >= s.Faces.NValues) continue;
        const FacePatch& p = s.Faces[f];
        for (int n : {p.NeighbourBelow, p.NeighbourAbove, p.NeighbourLeft, p.NeighbourRight})
            if (n >= 0 && n < s.Faces.NValues) bits.Set(n, true);
    }
    SelectionFromBits(bits, 0, s.Faces.NValues - 1);
    GrowSelectionToGroups();
    RecountTexels();
}

void LocalResTool::ContractSel() {
    PushSelection();
    PaintScene& s = Scene();
    const BitArray bits = SelectionBits();
    BitArray kept;
    for (int f : PtexFaceSelection) {
        if (f < 0 || f >= s.Faces.NValues) continue;
        const FacePatch& p = s.Faces[f];
        bool touches = false;
        // Tests against the original selection, so one call removes a single ring. A negative
        // neighbour index does not count as unselected, so faces on an open border stay unless
        // another neighbour is missing from the selection.
        for (int n : {p.NeighbourBelow, p.NeighbourAbove, p.NeighbourLeft, p.NeighbourRight})
            touches = touches || (n >= 0 && !bits.Test(n));
        if (!touches) kept.Set(f, true);
    }
    SelectionFromBits(kept, 0, s.Faces.NValues - 1);
    RecountTexels();
}

void LocalResTool::SelectLevel() {
    char text[app::kInputTextBoxSize] = "0";
    const ui::WidgetRect& view = ui::GetViewRect();
    // Leaving the box without confirming returns before the undo push. Ctrl is read after the box
    // has closed.
    if (!app::InputTextBox(int(view.x + view.width / 2), int(view.y + view.height / 2), text)) return;
    SelectLevelText(text, app::IsCtrlPressed());
}

void LocalResTool::SelectLevelText(const char* text, bool ctrl) {
    PushSelection();
    PaintScene& s = Scene();
    // Text that does not start with a number, or a null pointer, gives level 0.
    const int level = int(std::strtol(text ? text : "", nullptr, 10));
    BitArray bits = SelectionBits();
    for (int f = 0; f < s.Faces.NValues; ++f)
        if (PtexFaceLevel(s, f) == level) bits.Set(f, !ctrl);
    SelectionFromBits(bits, 0, s.Faces.NValues - 1);
    RecountTexels();
}

void LocalResTool::RecountTexels() {
    const PaintScene& s = Scene();
    // Summed in 64 bits and capped for the int fields: 40000 faces of 256 x 256 make about 2.6
    // billion texels, more than an int holds.
    int64_t all = 0, selected = 0;
    for (int f = 0; f < s.Faces.NValues; ++f) all += int64_t(s.Faces[f].Width) * s.Faces[f].Height;
    for (int f : PtexFaceSelection)
        if (f >= 0 && f < s.Faces.NValues) selected += int64_t(s.Faces[f].Width) * s.Faces[f].Height;
    TextelsCount = int(std::min<int64_t>(all, INT32_MAX));
    SelectedTextels = int(std::min<int64_t>(selected, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Tool

void LocalResTool::OnActivate() {
    activated = true;
    RecountTexels();
}

void LocalResTool::ProcessInput() {
    const bool pressed = app::IsKeyPressed(1);
    // Pushed only on the frame the press begins and before the first dab changes anything, so a
    // whole stroke makes one undo step.
    if (pressed && !wasPressed) PushSelection();
    // The free-hand stroke paints the selection here, from the faces the
    // stroke engine gathered under this frame's dab and under each mirrored
    // dab; the area shapes reach the selection through DoDab instead.
    if (pressed && paint::ShapeMode == 0 && paint::PenToolPaintsNow()) {
        const bool ctrl = app::IsCtrlPressed();
        std::vector<int> faces;
        const auto update = [&] {
            faces.clear();
            for (int i = 0; i < paint::DabFaceCount(); ++i) faces.push_back(paint::DabFace(i));
            UpdateSelectionFromDab(faces.data(), int(faces.size()), ctrl);
        };
        update();
        int order[7];
        const int n =
            (paint::SymmetryFlags & 7) ? paint::SymmetryPassOrder(paint::SymmetryFlags & 7, paint::SymmetryMode, order) : 0;
        for (int i = 0; i < n; ++i) {
            paint::BeginSymmetryPass(order[i]);
            // The faces under the mirrored dab have to be gathered inside the pass, before update
            // reads the dab list again.
            paint::ApplyStrokeOperation();
            update();
            paint::EndSymmetryPass(order[i]);
        }
    }
    // Stored after the test above, which compares this frame with the last one.
    wasPressed = pressed;
    PaintScene& s = Scene();
    DynArray<int> corners;
    for (int f : PtexFaceSelection) {
        // The array is reused, so it is emptied before the next face's corners are fetched.
        corners.NValues = 0;
        const int n = s.GetFaceCorners(f, corners);
        for (int j = 0; j + 1 < n; ++j) {
            const auto at = [&](int c) {
                return s.Vertices[int(s.Corners[corners[c]].VertexIndex)].Position * s.DisplayScale;
            };
            app::DrawLine3D(at(j), at(j + 1), 0xFFFFFFFFu, 0xFFFFFFFFu);
        }
    }
}

paint::ToolIcon LocalResTool::GetIcon() {
    paint::ToolIcon icon = paint::GetDefaultToolIcon();
    icon.index = 56;
    return icon;
}

bool LocalResTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    return ui::BuildToolParamsPanel(panel, "PTEX_RESOLUTION", this);
}

bool LocalResTool::IsListed() { return SceneHasPtexPlanes(Scene()); }

LocalResTool& GetLocalResTool() {
    static LocalResTool* tool = new LocalResTool();  // lives until exit, like every tool
    return *tool;
}

namespace {

FloatSliderRange g_fillRange{0.0f, 95.0f, 95.0f, 1.0f, 0};

void Command(LocalResTool* tool, const char* name, void (LocalResTool::*f)()) {
    // A null result from Make leaves the command unregistered.
    if (auto* command = _method<LocalResTool>::Make(f))
        tool->RegisterMember(tool, command, tool, name, nullptr, tool->GetClassName(), 0, -1);
}

// All separators register the same field, so it carries no state of its own.
void Separator(LocalResTool* tool) {
    SetPendingStatic();
    SetPendingNoSave();
    ::RegisterMember<Delimiter>(tool, &tool->separator, "D");
}

}  // namespace

QUIL_MEMBERS(LocalResTool)
GetTypeHandler<_int>();
GetTypeHandler<_index>();
GetTypeHandler<Delimiter>();
Command(this, "ClearSel", &LocalResTool::ClearSel);
Command(this, "InvSel", &LocalResTool::InvSel);
Command(this, "ExpandSel", &LocalResTool::ExpandSel);
Command(this, "ContractSel", &LocalResTool::ContractSel);
Command(this, "SelectLevel", &LocalResTool::SelectLevel);
Separator(this);
Command(this, "IncResl", &LocalResTool::IncResl);
Command(this, "DecRes", &LocalResTool::DecRes);
Command(this, "ToMaxLevel", &LocalResTool::ToMaxLevel);
Command(this, "ToMinLevel", &LocalResTool::ToMinLevel);
Separator(this);
// Filled only while the list is empty, so running this again adds no duplicates. The loop yields
// six names, from #256x256 to #8192x8192.
if (Enumerator* sizes = EnumeratorRegistry::GetOrCreate("PTTSIZE"); sizes->GetCount() == 0)
    for (int side = 256; side <= 8192; side *= 2) {
        char text[32];
        std::snprintf(text, sizeof text, "#%dx%d", side, side);
        sizes->AddName(text);
    }
SetPendingStatic();
AddIndexMember(&ui::opt::PtexTextureSize, "PtexTextureSize", "PTTSIZE");
Command(this, "OptimizeQuads", &LocalResTool::OptimizeQuads);
Command(this, "BestQuadsFit", &LocalResTool::BestQuadsFit);
Separator(this);
AddMember<_int>(&TextelsCount, "^TextelsCount", "int", sizeof(int));
AddMember<_int>(&SelectedTextels, "^SelectedTextels", "int", sizeof(int));
QUIL_MEMBERS_END

QUIL_MEMBERS(BestFitParams)
GetTypeHandler<CtrlFSlider>();
SetPendingStatic();
AddMember<CtrlFSlider>(&BestFitParams::FillPercent, "FillPercent", "float", sizeof(float), &g_fillRange);
QUIL_MEMBERS_END

namespace {

class SelFaceUndo final : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kSelectionTag; }
    void Apply(BinStream& in) override {
        // The current selection is pushed before it is replaced, so applying a step can itself be
        // reversed.
        PushSelection();
        const uint32_t n = in.ReadDWORD();
        const int64_t left = int64_t(in.Size()) - in.ReadPos();
        // The record is a count followed by that many 4-byte face indices. The product is taken in
        // 64 bits, so a huge count cannot wrap round and pass; a count of 3 needs 12 bytes left.
        // On failure the selection stays as it was.
        if (int64_t(n) * 4 > left) {
            comms::LogMessage("Face selection step of %u faces is longer than its record; not applied.", n);
            return;
        }
        PtexFaceSelection.NValues = 0;
        if (n > 0) {
            // Makes room for n entries first, since Read writes straight into the array's storage.
            PtexFaceSelection.AddCopies(0, int(n));
            in.Read(PtexFaceSelection.Values, int(n * 4));
        }
        GetLocalResTool().RecountTexels();
    }
};

}  // namespace

// Returns a new object on each call and keeps no pointer to it.
scene::BasicUndoMaker* NewSelFaceUndo() { return new SelFaceUndo(); }

void RegisterPtexTools() {
    paint::RegisterTool(&GetPtexSaver(), "PTEX_SAVER");
    paint::RegisterTool(&GetLocalResTool(), "PTEX_RES");
}

}  // namespace voxel
