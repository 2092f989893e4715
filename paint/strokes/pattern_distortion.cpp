/*
 * Keeps a square, wrapping grid of texture displacements, lets strokes edit it and bakes it into a
 * picture's distorted pixels. Smoothing and pushing share one walk over the nodes in reach of the
 * dab, which first snapshots the grid when no snapshot is held. Editing changes the nodes alone;
 * the pixels follow only when a refresh resamples the picture through the grid. Undo records and
 * stored grids share one form, a node count followed by the nodes. Replaying an undo step first
 * records the present grid as the opposite step, then loads the stored one and refreshes the
 * pixels.
 */
#include "paint/strokes/pattern_distortion.h"

#include <cmath>
#include <new>

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/pool.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/pattern_image.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/strokes/picture_sampling.h"
#include "scene/file/undo_store.h"

namespace paint {

using comms::cMat4;
using comms::cVec4;

// At 1 RefreshDistortion does nothing; RefreshDistortionGroup works only at 0.
int PaintOrDistortMode = 0;
int PenChangeStamp = -1;

namespace {

constexpr uint32_t kDistortTag = MakeFourCC("DSTR");
// The most nodes a record or file may carry.
constexpr uint32_t kMaxNodes = 1u << 24;

// The C++ remainder keeps the sign of i, so -1 with n = 8 gives -1 and is lifted to 7.
int Wrap(int i, int n) {
    const int r = i % n;
    return r < 0 ? r + n : r;
}

// The offset to the nearest repetition: the fractional part, above 0.5 less 1.
float NearestRepeat(float d) {
    d -= std::floor(d);
    return d > 0.5f ? d - 1.0f : d;
}

// Rises smoothly from 0 at f = 0 to 1 at f = 1, with zero slope at both ends; f = 0.5 gives 0.25 *
// 2.25 = 0.5625.
float Bump(float f) { return f * f * (2 - f) * (2 - f); }

// The largest N with N x N <= n.
int SideOf(uint32_t n) {
    // The floating-point root is only a first guess; the two loops settle it in integers, so 10
    // nodes give 3 and 16 give 4.
    int64_t s = int64_t(std::sqrt(double(n)));
    while (s * s > int64_t(n)) --s;
    while ((s + 1) * (s + 1) <= int64_t(n)) ++s;
    return int(s);
}

}  // namespace

// The caller owns the returned grid. A negative size becomes 0, an empty grid that displaces
// nothing.
DistortionGrid* DistortionGrid::MakeZero(int size) {
    auto* grid = new DistortionGrid();
    grid->Size = size > 0 ? size : 0;
    grid->Nodes.assign(size_t(grid->Size) * size_t(grid->Size), DistortionNode{});
    return grid;
}

// Indices wrap in both directions. An entry the chosen array doesn't hold, as with an empty
// Backup, reads as zero displacement.
DistortionNode DistortionGrid::Node(int column, int row, bool fromBackup) const {
    const std::vector<DistortionNode>& nodes = fromBackup ? Backup : Nodes;
    if (Size <= 0) return {};
    const size_t at = size_t(Wrap(row, Size)) * size_t(Size) + size_t(Wrap(column, Size));
    return at < nodes.size() ? nodes[at] : DistortionNode{};
}

// Bilinear between four nodes, wrapping at the edges: with Size 4, u = 0.375 gives fu = 1.5,
// halfway between columns 1 and 2.
DistortionNode DistortionGrid::Sample(float u, float v) const {
    if (Size <= 0) return {};
    const float fu = float(Size) * u, fv = float(Size) * v;
    const float fi = std::floor(fu), fj = std::floor(fv);
    // Written as negated comparisons so that NaN fails too; the limit keeps the int conversions
    // and the i + 1 and j + 1 below in range.
    if (!(std::fabs(fi) < 2e9f) || !(std::fabs(fj) < 2e9f)) return {};
    const int i = int(fi), j = int(fj);
    const float fx = fu - fi, fy = fv - fj;
    const DistortionNode g00 = Node(i, j, false), g10 = Node(i + 1, j, false);
    const DistortionNode g01 = Node(i, j + 1, false), g11 = Node(i + 1, j + 1, false);
    DistortionNode r;
    r.du = g00.du + (g10.du - g00.du) * fx + (g01.du - g00.du) * fy + (g11.du - g10.du - g01.du + g00.du) * fx * fy;
    r.dv = g00.dv + (g10.dv - g00.dv) * fx + (g01.dv - g00.dv) * fy + (g11.dv - g10.dv - g01.dv + g00.dv) * fx * fy;
    return r;
}

template <class Visit>
bool DistortionGrid::ForNodesInReach(float x, float y, float radius, const cMat4& placement, Visit visit) {
    cMat4 inverse;
    // Tested before anything is touched: with a placement that can't be inverted, neither the
    // nodes nor the snapshot change.
    if (Size <= 0 || !cMat4::Invert(placement, inverse)) return false;
    // Only the first edit after the snapshot was cleared copies the nodes; later dabs keep that
    // earlier state.
    if (Backup.empty()) Backup = Nodes;
    const cVec4 c = cVec4(x, y, 0, 1) * placement;
    const size_t count = size_t(Size) * size_t(Size);
    if (Nodes.size() < count) Nodes.resize(count);
    for (int j = 0; j < Size; ++j)
        for (int i = 0; i < Size; ++i) {
            const float dx = NearestRepeat(float(i) / float(Size) - c.x);
            const float dy = NearestRepeat(float(j) / float(Size) - c.y);
            // The offset is taken back through the inverse with w = 0, so translation drops out
            // and the distance is in the units of radius.
            const cVec4 s = cVec4(dx, dy, 0, 0) * inverse;
            const float f = std::sqrt(s.x * s.x + s.y * s.y) / radius;
            // The negated test also skips the NaN that a zero radius gives at the centre itself.
            if (!(f < 1.0f)) continue;
            visit(i, j, Nodes[size_t(j) * size_t(Size) + size_t(i)], f);
        }
    return true;
}

void DistortionGrid::Smooth(float x, float y, float radius, const cMat4& placement) {
    const float k = SmoothDegree;
    // Nodes change in place, so a node visited later averages neighbours already smoothed in this
    // pass.
    ForNodesInReach(x, y, radius, placement, [&](int i, int j, DistortionNode& node, float f) {
        const float w = 1.0f - k * Bump(f);
        const DistortionNode a = Node(i + 1, j, false), b = Node(i - 1, j, false);
        const DistortionNode c = Node(i, j + 1, false), d = Node(i, j - 1, false);
        const float au = (a.du + b.du + c.du + d.du) / 4, av = (a.dv + b.dv + c.dv + d.dv) / 4;
        node.du = node.du * (1 - w) + au * w;
        node.dv = node.dv * (1 - w) + av * w;
    });
}

void DistortionGrid::Push(float x, float y, float radius, float du, float dv, const cMat4& placement) {
    ForNodesInReach(x, y, radius, placement, [&](int, int, DistortionNode& node, float f) {
        // Full shift at the dab centre, fading to none at the rim; halfway out a node takes 0.4375
        // of it.
        const float a = 1.0f - Bump(f);
        node.du += a * du;
        node.dv += a * dv;
    });
}

// Rebuilds the distorted pixels from the undistorted ones, so repeated calls don't accumulate.
// Without source pixels, or when the allocation fails, DistortedPixels stays null. The picture's
// raised change stamp is returned.
int DistortionGrid::ApplyTo(PatternImage& picture) const {
    delete[] picture.DistortedPixels;
    picture.DistortedPixels = nullptr;
    // The samplers read the undistorted pixels while the new ones are made.
    uint32_t* held = picture.CorrectedPixels;
    picture.CorrectedPixels = nullptr;
    uint32_t* made = nullptr;
    const int w = picture.Width, h = picture.Height;
    if (picture.Pixels && w > 0 && h > 0) made = new (std::nothrow) uint32_t[size_t(w) * size_t(h)];
    if (made) {
        const float none[4] = {0, 0, 0, 0};
        for (int j = 0; j < h; ++j)
            for (int k = 0; k < w; ++k) {
                const size_t i = size_t(j) * size_t(w) + size_t(k);
                const float u = float(k) / float(w), v = float(j) / float(h);
                const DistortionNode d = Sample(u, v);
                // Undisplaced pixels are copied exactly, without a pass through sampling and
                // rounding.
                if (d.du * d.du + d.dv * d.dv == 0) {
                    made[i] = picture.Pixels[i];
                    continue;
                }
                float c[4];
                // Displacements are fractions of the picture: du = 0.25 on a width of 256 reads 64
                // pixels further along.
                SampleTextureBilinear(picture, u + d.du, v + d.dv, true, false, none, c);
                made[i] = PackColor(c);
            }
    }
    // The held pointer has to be back before the colour corrections below run.
    picture.CorrectedPixels = held;
    picture.DistortedPixels = made;
    picture.ApplyColorCorrection(picture.Pixels, true);
    picture.ApplyColorCorrection(picture.DistortedPixels, false);
    return ++picture.ChangeStamp;
}

void RefreshDistortion(PatternImage& picture) {
    if (PaintOrDistortMode == 1) return;
    if (picture.Distortion) {
        picture.Distortion->ApplyTo(picture);
        return;
    }
    delete[] picture.DistortedPixels;
    picture.DistortedPixels = nullptr;
}

// One picture's grid is applied to every filled slot; null slots are skipped.
void RefreshDistortionGroup(PatternImage& picture, PatternImage* const slots[4]) {
    if (PaintOrDistortMode != 0) return;
    for (int k = 0; k < 4; ++k) {
        PatternImage* slot = slots[k];
        if (!slot) continue;
        if (picture.Distortion) {
            picture.Distortion->ApplyTo(*slot);
        } else {
            delete[] slot->DistortedPixels;
            slot->DistortedPixels = nullptr;
        }
    }
}

// A missing grid is written as count 0, which reads back as no grid. The side isn't stored; the
// reader derives it from the count.
void WriteDistortion(BinStream& out, const DistortionGrid* grid) {
    const uint32_t n = grid ? uint32_t(grid->Nodes.size()) : 0;
    out.WriteDWORD(int(n));
    if (n) out.Write(grid->Nodes.data(), int(n * sizeof(DistortionNode)));
}

void WriteDistortUndo(PatternImage& picture) {
    MemoryBinStream step;
    step.WriteDWORD(int(kDistortTag));
    // The identity is written also when the picture has no grid: a record of
    // identity 0 would name no picture, and the counterpart of undoing a grid
    // reset (the grid-less state) could then never be redone.
    step.WriteDWORD(int(picture.Identity));
    WriteDistortion(step, picture.Distortion);
    // With the snapshot emptied, the next edit takes a fresh one.
    if (picture.Distortion) picture.Distortion->Backup.clear();
    scene::PushUndoChunk(step);
}

void ReadDistortion(BinStream& in, PatternImage& picture) {
    // The old grid goes first, so a refused or cut-off record leaves the picture without one.
    delete picture.Distortion;
    picture.Distortion = nullptr;
    const int left = BinaryBytesLeft(&in);
    if (left >= 4) {
        const uint32_t n = in.ReadDWORD();
        // The product is formed in 64 bits so that a huge count can't wrap past the test; 36 bytes
        // left admit at most 4 nodes.
        if (n != 0 && (n > kMaxNodes || uint64_t(n) * 8 > uint64_t(left - 4))) {
            hooks::Log("Distortion grid of %u nodes refused: the record holds %d bytes after its count", n, left - 4);
        } else if (n != 0) {
            auto* grid = new DistortionGrid();
            grid->Size = SideOf(n);
            grid->Nodes.resize(n);
            in.Read(grid->Nodes.data(), int(n * sizeof(DistortionNode)));
            picture.Distortion = grid;
        }
    } else if (left > 0) {
        hooks::Log("Distortion grid record cut off");
    }
    // Raised on every path, refused records included, since the old grid is gone in any case.
    ++PenChangeStamp;
}

namespace {

class DistortUndo final : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kDistortTag; }
    void Apply(BinStream& in) override {
        // The stream is expected to stand at the picture's identity, just past the tag.
        if (BinaryBytesLeft(&in) < 4) return;
        const uint32_t id = in.ReadDWORD();
        PatternImage* picture = FindPatternImage(id);
        if (!picture) return;
        // The state this step replaces becomes its counterpart (redo or undo).
        WriteDistortUndo(*picture);
        // Has to follow the counterpart's writing, because it deletes the grid that was recorded
        // there.
        ReadDistortion(in, *picture);
        PatternImage* slots[4] = {nullptr, nullptr, nullptr, nullptr};
        if (MaterialSlotsOfPicture(*picture, slots)) RefreshDistortionGroup(*picture, slots);
        else RefreshDistortion(*picture);
    }
};

}  // namespace

scene::BasicUndoMaker* NewDistortUndo() { return new DistortUndo(); }

}  // namespace paint
