/*
 * Carries out the texture resize and the cyclic shift of a square face grid, both on the
 * application's scene and both driven by modal dialogs. A resize measures each UV set, turns it
 * into a dialog row, reads the rows back in the same order and rebuilds render targets and cell
 * meshes once at the end. A shift first checks that the model is a proper grid, then turns
 * fractions into whole cells, and finally moves micro-vertices and layer blocks between faces.
 * Undo takes the same shift path without the dialog, after recording the opposite step.
 */
#include "paint/tools/texture_layout_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/slider_range.h"
#include "comms/core/log.h"
#include "io/exchange/resize_records.h"
#include "paint/layers/layers.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/file/undo_store.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"

namespace paint {

using comms::cVec3;
using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::PaintScene;
using scene::PatchMicroVertex;

// Fractions of the grid side. They are statics, so the short-lived record handed to the dialog and
// the code that reads the result afterwards share the same values.
float uv_shift::u_shift = 0.5f;
float uv_shift::v_shift = 0.5f;
bool uv_shift::inv_shift = false;

namespace {

// Registered by address for both shift sliders, so it has to outlive the registration.
FloatSliderRange g_shiftRange{0.0f, 1.0f, 0.5f, 1.0f, 0};

// Adds the entries only to an empty enumerator, so activating the tool again neither duplicates
// names nor disturbs a list that is already filled.
void FillWhenEmpty(const char* name, std::initializer_list<const char*> entries) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    if (e->GetCount() == 0)
        for (const char* entry : entries) e->AddName(entry);
}

// Builds the shared button sets on first use; an empty set is the sign that this has not happened
// yet.
const ui::DialogButtonSet& OkCancel() {
    if (ui::DialogButtonsOkCancel.empty()) ui::InitDialogButtonSets();
    return ui::DialogButtonsOkCancel;
}

// The five texture-coordinate records of a face's corner loop (the four
// corners and the closing repeat); false for any other count.
bool FiveRecords(const PaintScene& s, int face, float u[5], float v[5]) {
    // Counts every loop entry, also those past the fifth, so a longer loop is rejected and not cut
    // short. The bound on n keeps the writes inside the two arrays, which may be partly filled
    // when the result is false.
    int n = 0;
    bool ok = true;
    scene::ForEachLoopEntry(s, face, [&](int corner) {
        if (n < 5 && corner >= 0 && corner < s.Corners.NValues) {
            u[n] = s.Corners[corner].U;
            v[n] = s.Corners[corner].V;
        } else {
            ok = false;
        }
        ++n;
    });
    return ok && n == 5;
}

// Differences up to 1e-5 count as zero (the square is compared with 1e-10), so rounding noise on
// an axis-aligned edge does not look like a direction.
int Sign(float a, float b) {
    const float d = a - b;
    if (d * d <= 1e-10f) return 0;
    return d > 0 ? 1 : -1;
}

// How a face lies in texture space: gu and gv are the signs of the U and V change from loop corner
// 0 to 1 (along a row of records), fu and fv those from corner 0 to 3 (from row to row). A face
// aligned with the texture axes has gu = 1, fu = 0, gv = 0, fv = 1.
struct Orientation {
    int gu = 0, fu = 0, gv = 0, fv = 0;
    bool operator==(const Orientation& o) const { return gu == o.gu && fu == o.fu && gv == o.gv && fv == o.fv; }
};

// One face's buffers while the grid is exchanged.
struct FaceData {
    // Holds the old micro-vertex buffer from the moment it is taken off the face until
    // ShiftFaceGridCells frees it.
    PatchMicroVertex* points = nullptr;
    DynArray<FaceLayerBlock> blocks;
};

// A negative neighbour index means there is no face on that side.
bool OnGridBorder(const FacePatch& f) {
    return f.NeighbourBelow < 0 || f.NeighbourAbove < 0 || f.NeighbourLeft < 0 || f.NeighbourRight < 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

QUIL_MEMBERS(uv_shift)
GetTypeHandler<CtrlFSlider>();
GetTypeHandler<_bool>();
// The members are statics, so each AddMember below, which takes a plain address, is preceded by
// its own call of this.
SetPendingStatic();
AddMember<CtrlFSlider>(&u_shift, "u_shift", "float", sizeof(float), &g_shiftRange);
SetPendingStatic();
AddMember<CtrlFSlider>(&v_shift, "v_shift", "float", sizeof(float), &g_shiftRange);
SetPendingStatic();
AddMember<_bool>(&inv_shift, "inv_shift", "bool", sizeof(bool));
QUIL_MEMBERS_END

QUIL_MEMBERS(ResizeTool)
QUIL_MEMBERS_END

QUIL_MEMBERS(WrapTool)
QUIL_MEMBERS_END

int SizeIndexFor(int base, int size) {
    // The shift is done in 64 bits because base << 30 would overflow an int. For base 512 and size
    // 1500 the steps 512 and 1024 are too small and 2048 fits, giving 2; a size at or below the
    // base gives 0.
    int i = 0;
    while (i < 30 && (int64_t(base) << i) < size) ++i;
    return i;
}

// ---------------------------------------------------------------------------
// Resize

ToolIcon ResizeTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 60;
    return icon;
}

void ResizeTool::BuildPenPanel() { ui::AddStrokeOptionsPanel(true, true); }

void ResizeTool::OnActivate() {
    PaintScene& s = scene::AppScene;
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (s.RenderTargets.Values[i] && s.RenderTargets.Values[i]->PtexOccupancy) {
            // One target with PtexOccupancy is enough to hand the whole command to the other tool;
            // nothing below runs then.
            ActivateToolByName("PTEX_RES");
            return;
        }
    if (s.Faces.NValues == 0) return;
    FillWhenEmpty("TEXTURE_SIZE_ENUM", {"512", "1024", "2048", "4096"});
    // Rebuilt on each run because the position of an entry carries meaning: 0 is the custom size
    // and entry i stands for 32 << i, so 1 is 64 and 8 is 8192.
    Enumerator* dp = EnumeratorRegistry::GetOrCreate("DPTEXTURE_SIZE_ENUM");
    dp->Clear();
    for (const char* name : {"CustomSize", "64", "128", "256", "512", "1024", "2048", "4096", "8192"}) dp->AddName(name);

    const int sets = s.UVSets.NValues;
    // Per set: micro-vertex count, whether its faces' render target keeps a
    // texel store, and the render targets its faces use.
    std::vector<double> counts(static_cast<size_t>(sets), 0.0);
    std::vector<char> store(static_cast<size_t>(sets), 0);
    std::vector<std::vector<int>> targets(static_cast<size_t>(sets));
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const FacePatch& p = s.Faces[f];
        // A face without a valid set adds neither to a count nor to a target list.
        if (p.TextureSet < 0 || p.TextureSet >= sets) continue;
        counts[size_t(p.TextureSet)] += double(p.Width) * double(p.Height);
        const int rt = p.RenderTarget;
        if (rt < 0 || rt >= s.RenderTargets.NValues || !s.RenderTargets.Values[rt]) continue;
        std::vector<int>& list = targets[size_t(p.TextureSet)];
        // Each target is listed once per set, so the resize loops below do not process it again
        // for every face.
        if (std::find(list.begin(), list.end(), rt) == list.end()) list.push_back(rt);
        // A single target with a texel store puts the whole set on the store path, with a size row
        // and no micro-vertex budget.
        if (s.RenderTargets.Values[rt]->Grid) store[size_t(p.TextureSet)] = 1;
    }

    // The size a texel-store set has now: its store's own. The set's recorded
    // size is not kept in step by every way of making a store (a model
    // opened for painting per pixel builds the store at the size chosen in
    // its import question), and a proposal taken from it offered another
    // size than the one the texture has.
    std::vector<std::pair<int, int>> current(static_cast<size_t>(sets));
    for (int u = 0; u < sets; ++u) {
        const scene::RTUVSet& set = *s.UVSets.Values[u];
        // The recorded size is only the fallback; the first target of the set with a non-empty
        // store overrides it.
        current[size_t(u)] = {set.TexSizeX, set.TexSizeY};
        for (int rt : targets[size_t(u)])
            if (const scene::MicroVertexGrid* grid = s.RenderTargets.Values[rt]->Grid; grid && grid->Width > 0) {
                current[size_t(u)] = {grid->Width, grid->Height};
                break;
            }
    }

    io::TempResize record;
    for (int u = 0; u < sets; ++u) {
        scene::RTUVSet& set = *s.UVSets.Values[u];
        if (store[size_t(u)]) {
            auto* row = new io::ImpUV2();
            row->UVSetName.Set(set.Name.c_str());
            const auto [w, h] = current[size_t(u)];
            // A size of the list (32 << i) is offered as that entry, any other
            // as the custom size.
            row->TEXTURE_SIZE_X = SizeIndexFor(32, w);
            row->TEXTURE_SIZE_Y = SizeIndexFor(32, h);
            row->CUSTOM_SIZE_X = row->CUSTOM_SIZE_Y = 256;
            // Index 0 is reserved for the custom size, so a size that misses the list exactly
            // moves there. 1024 gives index 5 and 32 << 5 matches, so it stays; 1000 also gives 5
            // but does not match, so the row becomes custom with 1000.
            if (row->TEXTURE_SIZE_X == 0 || (int64_t(32) << row->TEXTURE_SIZE_X) != w)
                row->TEXTURE_SIZE_X = 0, row->CUSTOM_SIZE_X = w;
            if (row->TEXTURE_SIZE_Y == 0 || (int64_t(32) << row->TEXTURE_SIZE_Y) != h)
                row->TEXTURE_SIZE_Y = 0, row->CUSTOM_SIZE_Y = h;
            record.DPTexSize.Add(row);
        } else {
            auto* row = new io::ImpUVSet2();
            row->UVSetName.Set(set.Name.c_str());
            // The budget is shown in millions of micro-vertices: 2048 x 2048 in total appears as
            // about 4.19.
            row->MESH_RESOLUTION = float(counts[size_t(u)] / 1000000.0);
            row->TEXTURE_SIZE_X = SizeIndexFor(512, set.TexSizeX);
            row->TEXTURE_SIZE_Y = SizeIndexFor(512, set.TexSizeY);
            record.TexSize.Add(row);
        }
    }
    // Only result 1 goes on. Up to this point the scene has only been read, so leaving here
    // changes nothing in it.
    if (ui::ShowModalDialog("RESIZE_HINT", "RESIZE_CAPTION", OkCancel(), 0, &record) != 1) return;

    s.AssignFacesToUVSets();
    bool changed = false;
    // The two row lists were filled in set order, so one counter per list pairs each set with its
    // row again. The counter must advance even for a set that is then skipped as unchanged.
    int nextStore = 0, nextOther = 0;
    for (int u = 0; u < sets; ++u) {
        scene::RTUVSet& set = *s.UVSets.Values[u];
        if (store[size_t(u)]) {
            if (nextStore >= record.DPTexSize.NValues) continue;
            const io::ImpUV2& row = *record.DPTexSize.Values[nextStore++];
            const int w = io::TextureSizeOfIndex(row.TEXTURE_SIZE_X, row.CUSTOM_SIZE_X);
            const int h = io::TextureSizeOfIndex(row.TEXTURE_SIZE_Y, row.CUSTOM_SIZE_Y);
            // Compared with the size of the store itself, not the recorded one, so a store that
            // already has the chosen size is not resized.
            if (w == current[size_t(u)].first && h == current[size_t(u)].second) continue;
            set.TexSizeX = w;
            set.TexSizeY = h;
            for (int rt : targets[size_t(u)]) {
                // ResizeTexelGrid is given no size, so the new one is stored in the set and the
                // target before the call.
                s.RenderTargets.Values[rt]->rtSizeX = w;
                s.RenderTargets.Values[rt]->rtSizeY = h;
                s.ResizeTexelGrid(rt, true);
            }
            changed = true;
        } else {
            if (nextOther >= record.TexSize.NValues) continue;
            const io::ImpUVSet2& row = *record.TexSize.Values[nextOther++];
            // The clamped indices 0 to 5 give 512 to 16384; index 2, for example, is 2048.
            const int xi = std::clamp(row.TEXTURE_SIZE_X, 0, 5), yi = std::clamp(row.TEXTURE_SIZE_Y, 0, 5);
            set.TexSizeX = std::clamp(512 << xi, 1, 16384);
            set.TexSizeY = std::clamp(512 << yi, 1, 16384);
            const int target = scene::TexelTargetFromMegatexels(row.MESH_RESOLUTION);
            for (int rt : targets[size_t(u)]) {
                s.RenderTargets.Values[rt]->rtSizeX = set.TexSizeX;
                s.RenderTargets.Values[rt]->rtSizeY = set.TexSizeY;
                // Unlike the store path there is no comparison with the old values, so confirming
                // the dialog runs this for every target of the set.
                s.ResizeTexelPatches(target, rt);
            }
            changed = true;
        }
    }
    // Done once after all sets, and skipped when every set was a store that kept its size.
    if (changed) {
        s.CreateRenderTargets(0);
        s.RebuildAllCellMeshes();
    }
}

// ---------------------------------------------------------------------------
// Wrap

int SquareGridSide(const PaintScene& s) {
    const int faces = s.Faces.NValues;
    if (faces <= 0) return 0;
    // Rounding followed by the exact test accepts only true squares: 16 faces give 4, while 15
    // also rounds to 4 but fails because 4 * 4 is not 15.
    const int N = int(std::lround(std::sqrt(double(faces))));
    if (N * N != faces) return 0;
    const int w0 = s.Faces[0].Width;
    for (int f = 0; f < faces; ++f) {
        const FacePatch& p = s.Faces[f];
        // All patches must be square and of one size, since the shift copies buffers between
        // arbitrary faces and may turn them by a quarter.
        if (p.Width <= 0 || p.Width != p.Height || p.Width != w0 || !p.MicroVertices) return 0;
        float u[5], v[5];
        if (!FiveRecords(s, f, u, v)) return 0;
    }
    return N;
}

// Every refusal comes before the first buffer is taken off a face, so a false result leaves the
// scene as it was. After that point the function runs to the end.
bool ShiftFaceGridCells(PaintScene& s, int su, int sv) {
    const int N = SquareGridSide(s);
    if (N == 0) return false;
    // Shifts of any size wrap around the grid.
    su = ((su % N) + N) % N;
    // The % operator keeps the sign of a negative operand, hence the added N: with N = 4 a shift
    // of -1 becomes 3.
    sv = ((sv % N) + N) % N;
    const int faces = N * N;
    std::vector<int> cellFace(static_cast<size_t>(faces), -1);
    std::vector<Orientation> orient(static_cast<size_t>(faces));
    for (int f = 0; f < faces; ++f) {
        float u[5], v[5];
        FiveRecords(s, f, u, v);
        // Entry 0 repeats entry 4, so entries 1 to 4 count each corner once. The mean lies in the
        // middle of the cell, away from its edges where rounding could pick the neighbour: with N
        // = 4 a mean of 0.375 gives 1.5 and so column 1.
        const float mu = (u[1] + u[2] + u[3] + u[4]) / 4.0f, mv = (v[1] + v[2] + v[3] + v[4]) / 4.0f;
        const int col = int(std::floor(float(N) * mu)), row = int(std::floor(float(N) * mv));
        // Texture coordinates outside the grid, or two faces in one cell:
        // not a grid that can be wrapped.
        if (col < 0 || col >= N || row < 0 || row >= N || cellFace[size_t(row * N + col)] != -1) return false;
        cellFace[size_t(row * N + col)] = f;
        orient[size_t(f)] = {Sign(u[1], u[0]), Sign(u[3], u[0]), Sign(v[1], v[0]), Sign(v[3], v[0])};
    }
    cVec3 mean(0, 0, 0);
    for (int i = 0; i < s.Normals.NValues; ++i) mean += s.Normals[i];
    // A zero sum stays zero, which avoids a division by zero. The result is given to every moved
    // micro-vertex below.
    if (mean.LengthSq() > 0) mean = mean / std::sqrt(mean.LengthSq());

    // Every face's buffers are taken out first, so that each destination
    // receives its source's data as it was.
    std::vector<FaceData> old(static_cast<size_t>(faces));
    for (int f = 0; f < faces; ++f) {
        FacePatch& p = s.Faces[f];
        old[size_t(f)].points = p.MicroVertices;
        p.MicroVertices = nullptr;
        // The face's own list has to be empty from here on, because the copied blocks are appended
        // to it.
        old[size_t(f)].blocks = std::move(p.LayerBlocks);
    }
    const int w = s.Faces[0].Width, h = s.Faces[0].Height;
    const size_t n = size_t(w) * size_t(h);
    std::vector<int> noted;
    for (int k = 0; k < N; ++k)
        for (int l = 0; l < N; ++l) {
            const int d = cellFace[size_t(k * N + l)];
            // Each cell pulls from the cell su columns and sv rows further on, wrapping at the
            // edge. With N = 4 and su = 1, column 0 receives column 1 and column 3 receives column
            // 0.
            const int src = cellFace[size_t(((k + sv) % N) * N + (l + su) % N)];
            FacePatch& dst = s.Faces[d];
            const FaceData& from = old[size_t(src)];
            const Orientation& od = orient[size_t(d)];
            const Orientation& os = orient[size_t(src)];
            const bool same = od == os;
            // The micro-vertex of the source that lands on destination record i.
            std::vector<int> map(n);
            for (size_t i = 0; i < n; ++i) map[i] = int(i);
            if (!same) {
                for (int B = 1; B <= h; ++B)
                    for (int R = 1; R <= w; ++R) {
                        // Goes from the destination's record to texture axes and from there to the
                        // source's record. Positions count from 1 so that a negative value can
                        // mean counting from the far end: with w = 4, -1 becomes 4 and -4 becomes
                        // 1. For an aligned destination and a source with gu = -1, R = 1, B = 2
                        // gives S = 1, T = 2, then U = 4, V = 2, so record 4 reads source record
                        // 7.
                        int S = R * od.gu + B * od.fu, T = R * od.gv + B * od.fv;
                        if (S < 0) S = w + S + 1;
                        if (T < 0) T = w + T + 1;
                        int U = S * os.gu + T * os.gv, V = S * os.fu + T * os.fv;
                        if (U < 0) U = w + U + 1;
                        if (V < 0) V = h + V + 1;
                        const int di = R + (B - 1) * w - 1, si = U + (V - 1) * w - 1;
                        // A source position outside the patch is marked -1, and the copies below
                        // then fall back to the record with the same index.
                        if (di >= 0 && size_t(di) < n) map[size_t(di)] = si >= 0 && size_t(si) < n ? si : -1;
                    }
            }
            // Allocated raw, to match the plain ::operator delete that frees these buffers.
            auto* points = static_cast<PatchMicroVertex*>(::operator new(n * sizeof(PatchMicroVertex)));
            for (size_t i = 0; i < n; ++i) {
                points[i] = map[i] >= 0 && from.points ? from.points[map[i]] : (from.points ? from.points[i] : PatchMicroVertex{});
                points[i].Normal = mean;
            }
            dst.MicroVertices = points;
            for (int b = 0; b < from.blocks.NValues; ++b) {
                const FaceLayerBlock& sb = from.blocks[b];
                FaceLayerBlock nb = sb;
                // The struct copy also copied the pointer. It is cleared so that the new block
                // never shares a buffer with the old one, which is freed below; a block without
                // data stays without.
                nb.Data = nullptr;
                if (sb.Data) {
                    nb.Data = static_cast<LayerMicroVertex*>(::operator new(n * sizeof(LayerMicroVertex)));
                    if (same) {
                        std::memcpy(nb.Data, sb.Data, n * sizeof(LayerMicroVertex));
                    } else {
                        for (size_t i = 0; i < n; ++i) nb.Data[i] = sb.Data[map[i] >= 0 ? map[i] : int(i)];
                    }
                }
                dst.LayerBlocks.Add(nb);
            }
            // Neighbour links stay with the face and do not travel with the painting, so a
            // destination that received a border face's data is remembered for a patch rebuild.
            if (OnGridBorder(s.Faces[src])) noted.push_back(d);
        }
    // The destinations hold full copies by now, so the old buffers can go.
    for (FaceData& f : old) {
        ::operator delete(f.points);
        for (int b = 0; b < f.blocks.NValues; ++b) ::operator delete(f.blocks[b].Data);
    }

    // Runs only after every face has its new buffers, and before the layers are composited.
    for (int f : noted) s.BuildFacePatch(f, false);
    for (int f = 0; f < faces; ++f) CompositeFaceLayers(s, f);
    // Each mesh vertex follows the surface of the first face that uses it.
    std::vector<char> placed(static_cast<size_t>(s.Vertices.NValues), 0);
    for (int f = 0; f < faces; ++f) {
        const FacePatch& p = s.Faces[f];
        if (!p.MicroVertices) continue;
        // Records of the four patch corners in loop order: for a 4 x 4 patch these are 0, 3, 15
        // and 12. The closing repeat of the loop is ignored by the test on k.
        const int at[4] = {0, w - 1, (h - 1) * w + (w - 1), (h - 1) * w};
        int k = 0;
        scene::ForEachLoopEntry(s, f, [&](int corner) {
            if (k < 4 && corner >= 0 && corner < s.Corners.NValues) {
                const uint32_t vi = s.Corners[corner].VertexIndex;
                if (vi < uint32_t(s.Vertices.NValues) && !placed[vi]) {
                    placed[vi] = 1;
                    s.Vertices[int(vi)].Position = p.MicroVertices[at[k]].Position;
                }
            }
            ++k;
        });
    }
    s.SetAllDirty();
    return true;
}

// Stores the shift that was made, not its reverse; OffsetUndo::Apply does the negation and reads
// the two floats in this order.
void WriteOffsetUndo(float u, float v) {
    FILE_WriteBinStream out(scene::NextUndoFileName(), false);
    out.WriteDWORD(int(kOffsetUndoTag));
    out.Write(&u, 4);
    out.Write(&v, 4);
    scene::PushUndoChunk(out);
}

bool ShiftFaceGrid(float u, float v, bool interactive) {
    PaintScene& s = scene::AppScene;
    const int N = SquareGridSide(s);
    // Checked before the shift dialog opens, so no values are asked for on a model that cannot be
    // shifted.
    if (N == 0) {
        ui::ShowModalDialog("NO_SQUARE", "NO_SQUARE_CAP", OkCancel(), 0);
        return false;
    }
    if (interactive) {
        uv_shift record;
        if (ui::ShowModalDialog("SHIFT_UV_MSG", "SHIFT_UV_HDR", OkCancel(), 0, &record) == 2) return false;
        u = uv_shift::u_shift;
        v = uv_shift::v_shift;
        // Only the local copies are negated; the slider values stay as entered.
        if (uv_shift::inv_shift) u = -u, v = -v;
    }
    // Truncation toward zero makes opposite shifts cancel exactly: with N = 5, 0.5 gives 2 cells
    // and -0.5 gives -2. Rounding down would give -3, and an undo would end one cell off.
    const int su = int(std::trunc(double(N) * u)), sv = int(std::trunc(double(N) * v));
    // Only the interactive path records a step here, because Apply writes its own before calling
    // with interactive false.
    if (interactive) WriteOffsetUndo(u, v);
    return ShiftFaceGridCells(s, su, sv);
}

// The zeros are replaced by the dialog's values.
void WrapTool::RunMenuCommand(int) { ShiftFaceGrid(0, 0, true); }

namespace {

class OffsetUndo : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kOffsetUndoTag; }
    void Apply(BinStream& stream) override {
        float u = 0, v = 0;
        // Non-finite values are refused before anything is written, since converting them to a
        // cell count is undefined.
        if (stream.Read(&u, 4) != 4 || stream.Read(&v, 4) != 4 || !std::isfinite(u) || !std::isfinite(v)) {
            comms::LogMessage("OFST: refused a short or invalid step\n");
            return;
        }
        // Recorded before the shift, so that applying this new step brings the painting back.
        // Undoing (0.25, 0) writes (-0.25, 0) and shifts by -0.25; applying that one shifts by
        // 0.25 again.
        WriteOffsetUndo(-u, -v);
        ShiftFaceGrid(-u, -v, false);
    }
};

}  // namespace

scene::BasicUndoMaker* NewOffsetUndo() { return new OffsetUndo(); }

ResizeTool& GetResizeTool() {
    // Created on first use and not deleted, so the pointer given to the registry stays valid until
    // the program ends.
    static ResizeTool* tool = new ResizeTool();
    return *tool;
}

WrapTool& GetWrapTool() {
    static WrapTool* tool = new WrapTool();
    return *tool;
}

void RegisterTextureLayoutTools() {
    RegisterTool(&GetWrapTool(), "WrapTool");
    RegisterTool(&GetResizeTool(), "ResizeTool");
}

}  // namespace paint
