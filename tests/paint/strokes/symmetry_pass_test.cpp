// The mirror passes: the dab state switched to one mirrored copy and back.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "paint/strokes/stroke_state.h"
#include "scene/picks/surface_pick.h"

namespace paint {
namespace {

using comms::cMat4;
using comms::cVec3;
namespace RS = comms::RenderSystem;

// Compares raw bytes because == can't do this job: it takes -0 for 0 and never finds a NaN equal
// to itself.
bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Stroke, SymmetryCentre, SymmetryMode and the scene matrix are globals, so the fixture saves them
// before each test and puts them back after it. A test may therefore change them freely, even when
// an assertion fails midway.
class SymmetryPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedStroke_ = Stroke;
        // Copies the matrix, not the pointer, since SetSceneParams below changes what the getter
        // gives.
        savedView_ = *RS::GetSceneParams();
        savedCentre_ = SymmetryCentre;
        savedMode_ = SymmetryMode;
        SymmetryMode = 0;
        SymmetryCentre.Set(0, 0, 0);
        StrokeState& s = Stroke;
        s = StrokeState();
        // Values whose bits a careless copy would change: -0 and a NaN.
        s.PrevPoint.Set(-0.0f, 1, 2);
        s.CurPoint.Set(3, 4, 5);
        s.RefPoint.Set(6, 7, 8);
        s.Centre.Set(1.5f, 2.5f, 3.5f);
        s.PenNormal.Set(0.6f, 0.8f, 0);
        s.DabNormal.Set(0, 0.8f, 0.6f);
        s.ViewDir.Set(0, 0, -1);
        s.ViewUp.Set(std::nanf("7"), 1, 0);
        s.Direction.Set(1, 0, 0);
        s.StripOffset = 2.25f;
        s.PrevStripOffset = 2.0f;
        s.PressureScale = 0.7f;
        s.PrevPressureScale = 0.3f;
        // Slots 1 to 7 are indexed by mirror combination. Each value carries its slot and its
        // table, so a mix-up shows: slot 3 has CopyCur (30, 1, 1), CopyPrev (30, 2, 2), strip
        // offsets 103 and 53, and face 1003.
        for (int h = 1; h < 8; ++h) {
            const float f = float(h);
            s.CopyCur[h].Set(10 * f, 1, 1);
            s.CopyPrev[h].Set(10 * f, 2, 2);
            s.CopyRef[h].Set(10 * f, 3, 3);
            s.CopyCentre[h].Set(10 * f, 4, 4);
            s.CopyNormal[h].Set(0, 0, f);
            s.CopyStripOffset[h] = 100 + f;
            s.CopyPrevStripOffset[h] = 50 + f;
            s.CopyFace[h] = 1000 + h;
        }
        view_.SetIdentity();
        // Nudges the identity by -0.02 to 0.02 per element, so that mirroring an axis visibly
        // changes the matrix: element 5 has 25 % 7 = 4 and gains 0.02.
        for (int i = 0; i < 16; ++i) view_[i] += 0.01f * float(i * i % 7) - 0.02f;
        view_[14] = 3;
        RS::SetSceneParams(view_);
    }
    void TearDown() override {
        Stroke = savedStroke_;
        RS::SetSceneParams(savedView_);
        SymmetryCentre = savedCentre_;
        SymmetryMode = savedMode_;
    }
    // Divides by w because the nudged matrix need not leave it at 1. The point must not have a w
    // of zero.
    static cVec3 Project(const cMat4& m, const cVec3& p) {
        const comms::cVec4 r = m.TransformPoint(p);
        return cVec3(r.x / r.w, r.y / r.w, r.z / r.w);
    }
    cMat4 view_;

private:
    StrokeState savedStroke_;
    cMat4 savedView_;
    cVec3 savedCentre_;
    int savedMode_ = 0;
};

TEST_F(SymmetryPassTest, EveryPassRestoresTheStateBitForBit) {
    scene::SurfacePick pick;
    pick.Point.Set(9, 9, 9);
    pick.Face = 12;
    // The cast gives both list entries the same pointer type; a bare nullptr would stop the list
    // type from being deduced.
    for (scene::SurfacePick* current : {static_cast<scene::SurfacePick*>(nullptr), &pick}) {
        Stroke.Pick = current;
        for (int h = 1; h < 8; ++h) {
            SCOPED_TRACE(testing::Message() << "combination " << h << (current ? " with a pick" : ""));
            // Taken anew for every pass, because the advanced phase stays in the copy's slot: slot
            // 1 starts at 101 in the first round and at 101.5 in the second.
            const StrokeState before = Stroke;
            BeginSymmetryPass(h);
            // Bit 1 mirrors x, bit 2 mirrors y and bit 4 mirrors z, so h = 5 gives (-1, 1, -1).
            const cVec3 sign(h & 1 ? -1.0f : 1.0f, h & 2 ? -1.0f : 1.0f, h & 4 ? -1.0f : 1.0f);
            EXPECT_EQ(Stroke.MirrorSigns, sign);
            EXPECT_EQ(Stroke.CurPoint, before.CopyCur[h]);
            EXPECT_EQ(Stroke.PrevPoint, before.CopyPrev[h]);
            EXPECT_EQ(Stroke.RefPoint, before.CopyRef[h]);
            EXPECT_EQ(Stroke.Centre, before.CopyCentre[h]);
            EXPECT_EQ(Stroke.DabNormal, before.CopyNormal[h]);
            EXPECT_EQ(Stroke.StripOffset, before.CopyStripOffset[h]);
            EXPECT_EQ(Stroke.PrevStripOffset, before.CopyPrevStripOffset[h]);
            // With a pick attached, the pass puts the copy's face into it; without one, the local
            // pick keeps its 12.
            EXPECT_EQ(pick.Face, current ? 1000 + h : 12);
            Stroke.StripOffset += 0.5f;  // the pass advances the copy's phase
            EndSymmetryPass(h);

            const StrokeState& a = Stroke;
            // The state has to come back from a saved copy. Mirroring a second time about a centre
            // at 0 could turn the -0 in PrevPoint into +0.
            EXPECT_TRUE(SameBits(&a.PrevPoint, &before.PrevPoint, sizeof(cVec3)));
            EXPECT_TRUE(SameBits(&a.CurPoint, &before.CurPoint, sizeof(cVec3)));
            EXPECT_TRUE(SameBits(&a.RefPoint, &before.RefPoint, sizeof(cVec3)));
            EXPECT_TRUE(SameBits(&a.Centre, &before.Centre, sizeof(cVec3)));
            EXPECT_TRUE(SameBits(&a.PenNormal, &before.PenNormal, sizeof(cVec3)));
            EXPECT_TRUE(SameBits(&a.DabNormal, &before.DabNormal, sizeof(cVec3)));
            EXPECT_TRUE(SameBits(&a.ViewDir, &before.ViewDir, sizeof(cVec3)));
            EXPECT_TRUE(SameBits(&a.ViewUp, &before.ViewUp, sizeof(cVec3)));
            EXPECT_TRUE(SameBits(&a.Direction, &before.Direction, sizeof(cVec3)));
            EXPECT_TRUE(SameBits(&a.StripOffset, &before.StripOffset, 4));
            EXPECT_TRUE(SameBits(&a.PrevStripOffset, &before.PrevStripOffset, 4));
            EXPECT_TRUE(SameBits(&a.PressureScale, &before.PressureScale, 4));
            EXPECT_TRUE(SameBits(&a.PrevPressureScale, &before.PrevPressureScale, 4));
            EXPECT_EQ(a.MirrorSigns, cVec3(1, 1, 1));
            EXPECT_TRUE(SameBits(RS::GetSceneParams(), &view_, sizeof(cMat4)));
            // The end of the pass stores the live phase in slot h before the stroke's own 2.25
            // returns. Adding 0.5 is exact at these sizes, so plain equality holds.
            EXPECT_EQ(a.CopyStripOffset[h], before.CopyStripOffset[h] + 0.5f);
            EXPECT_EQ(a.CopyFace[h], 1000 + h);  // the pick-face table is only read
            EXPECT_EQ(pick.Face, 12);
            EXPECT_EQ(pick.Point, cVec3(9, 9, 9));
        }
    }
    // An end without a begin changes nothing.
    const StrokeState before = Stroke;
    // Every pass above is already closed. Slot 3 must keep its 104, reached after two rounds, and
    // not take the live 2.25.
    EndSymmetryPass(3);
    EXPECT_EQ(Stroke.CopyStripOffset[3], before.CopyStripOffset[3]);
    EXPECT_EQ(Stroke.StripOffset, before.StripOffset);
}

// During a pass the scene matrix includes the mirror, so a mirrored point projects to where its
// original does under the plain view.
TEST_F(SymmetryPassTest, MirroredViewProjectionLandsOnTheDrawnPoint) {
    const cVec3 drawn(0.3f, 0.7f, -0.4f);
    const cVec3 onScreen = Project(view_, drawn);
    BeginSymmetryPass(2);
    EXPECT_EQ(Stroke.MirrorSigns, cVec3(1, -1, 1));
    EXPECT_EQ(Stroke.PenNormal, cVec3(0.6f, -0.8f, 0));
    EXPECT_EQ(Stroke.ViewDir, cVec3(0, 0, -1));
    // Must be read before EndSymmetryPass, which puts the plain view back.
    const cVec3 mirrored = Project(*RS::GetSceneParams(), cVec3(0.3f, -0.7f, -0.4f));
    EndSymmetryPass(2);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(mirrored[a], onScreen[a], 1e-5f);

    // About a centre off the origin: x = 3 maps to -1.
    SymmetryCentre.Set(1, 0, 0);
    cVec3 p(3, 2, 1);
    MirrorPoint(p, -1, 1, 1);
    EXPECT_EQ(p, cVec3(-1, 2, 1));
    // Signs of 1 leave the point alone, wherever the centre is.
    MirrorPoint(p, 1, 1, 1);
    EXPECT_EQ(p, cVec3(-1, 2, 1));
    // Off the origin, a sign flip alone isn't enough: it would take x = -1 to 1, while the mirror
    // about 1 needs 2 * 1 - (-1) = 3.
    BeginSymmetryPass(1);
    const cVec3 m = Project(*RS::GetSceneParams(), cVec3(-1, 2, 1));
    EndSymmetryPass(1);
    const cVec3 d = Project(view_, cVec3(3, 2, 1));
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(m[a], d[a], 1e-5f);

    BeginSymmetryPass(7);
    const cVec3 s = Stroke.MirrorSigns;
    // Three flips multiply to -1, as any odd number does, which marks a reversal of handedness;
    // two flips give +1.
    EXPECT_EQ(s.x * s.y * s.z, -1.0f);
    EndSymmetryPass(7);
}

// In mode -1 the pass still swaps in the points of slot 1, but signs, pen normal, direction and
// scene matrix stay unmirrored.
TEST_F(SymmetryPassTest, RetopologyPathWithoutAMapping) {
    SymmetryMode = -1;
    const StrokeState before = Stroke;
    BeginSymmetryPass(1);
    EXPECT_EQ(Stroke.CurPoint, before.CopyCur[1]);
    EXPECT_EQ(Stroke.PrevPoint, before.CopyPrev[1]);
    EXPECT_EQ(Stroke.MirrorSigns, cVec3(1, 1, 1));
    EXPECT_EQ(Stroke.PenNormal, before.PenNormal);
    EXPECT_EQ(Stroke.Direction, before.Direction);
    EXPECT_TRUE(SameBits(RS::GetSceneParams(), &view_, sizeof(cMat4)));
    EndSymmetryPass(1);
    EXPECT_EQ(Stroke.CurPoint, before.CurPoint);
    EXPECT_EQ(Stroke.PrevPoint, before.PrevPoint);
}

TEST_F(SymmetryPassTest, PassOrder) {
    // Three axis bits have seven non-empty combinations, the most a case can return.
    int out[7];
    // Modes 0 and 1 list the non-empty subsets of the flags, with z changing fastest, then y, then
    // x: flags 5 give z, x, then both, or 4, 1, 5. Mode -1 gives the single pass 1 even with all
    // flags set.
    const struct {
        int flags, mode;
        std::vector<int> passes;
    } cases[] = {
        {7, 0, {4, 2, 6, 1, 5, 3, 7}},
        {5, 1, {4, 1, 5}},
        {2, 0, {2}},
        {0, 0, {}},
        {7, -1, {1}},
    };
    for (const auto& c : cases) {
        const int n = SymmetryPassOrder(c.flags, c.mode, out);
        // Compares just the first n entries, as the rest of out may hold passes from an earlier
        // case.
        EXPECT_EQ(std::vector<int>(out, out + n), c.passes) << c.flags << " " << c.mode;
    }
}

}  // namespace
}  // namespace paint
