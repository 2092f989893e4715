/*
 * Checks four separate things: creating scene classes from their registered names, the enumerator
 * for UV smoothing, the stream format of a drawn stroke, and the symmetry clip plane. The
 * registries are reached through static calls and shared by the tests. The clip test works on
 * globals of the paint namespace, so it sets each input it needs and puts neutral values back at
 * its end.
 */
#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/symmetry_clip.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_utilities.h"
#include "scene/model/uv_tool_records.h"
#include "voxel/settings/curve_records.h"

namespace scene {
namespace {

const char* const kSceneClasses[] = {"CtrlFSlider",   "CtrlISlider", "OneMaterial", "OneSubObject", "OneLayerInfo",
                                     "MRenderTarget", "OneMtlInUVSet", "RTUVSet",   "ObjBrowser"};

void ExpectCreatableByName() {
    for (const char* name : kSceneClasses) {
        BaseClass* prototype = ClassRegistry::FindPrototype(name);
        // A failed ASSERT returns from this helper only: the remaining names are not tried, but
        // the calling test still goes on to its own check.
        ASSERT_NE(prototype, nullptr) << name;
        BaseClass* made = prototype->CreateInstance();
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->GetClassName(), name);
        delete made;
    }
}

TEST(ClassRegistration, TheNineClassesAreCreatableByName) {
    RegisterPaintSceneClasses();
    ExpectCreatableByName();
    EXPECT_NE(EnumeratorRegistry::GetOrCreate("MTLTYPE"), nullptr);
}

TEST(ClassRegistration, UvSmoothingRegistersItsNamesOnceAndReadsBadValuesAsNone) {
    uv_smoothing a, b;
    a.RegisterMembers();
    // The second object registers the same names again; the count of 4 below shows that no
    // duplicates were added.
    b.RegisterMembers();
    Enumerator* names = EnumeratorRegistry::GetOrCreate("UV_SMOOTHING");
    ASSERT_EQ(names->OwnCount(), 4);
    EXPECT_STREQ(names->GetName(3), "KEEP_UV_CORNERS");
    EXPECT_EQ(UVImportSmoothing().Mode(), 0);
    // 7 lies outside the four registered names, so Mode() falls back to 0, while 2 comes through
    // unchanged.
    a.UvSmoothType = 7;
    EXPECT_EQ(a.Mode(), 0);
    a.UvSmoothType = 2;
    EXPECT_EQ(a.Mode(), 2);
}

TEST(ClassRegistration, ADrawnStrokeRoundTripsAndAHostileCountIsRefused) {
    OneDrawnStroke empty;
    empty.StartVertex = 3, empty.EndVertex = -4, empty.Finished = true;
    MemoryBinStream stream;
    empty.Write(stream);
    EXPECT_EQ(stream.Size(), 4 * 7);  // count, two ints, three flags, count
    OneDrawnStroke back;
    stream.SetReadPos(0);
    ASSERT_TRUE(back.Read(stream));
    EXPECT_EQ(back.EndVertex, -4);
    EXPECT_TRUE(back.Finished);
    EXPECT_FALSE(back.Closed);

    OneDrawnStroke full;
    full.Points.Add(DrawnStrokePoint{comms::cVec3(1, 2, 3), comms::cVec3(4, 5, 6)});
    full.Knots.Add(DrawnStrokeKnot{comms::cVec3(7, 0, 0), comms::cVec3(0, 0, 0), 9, {0, 0, 0}});
    MemoryBinStream two;
    full.Write(two);
    two.SetReadPos(0);
    ASSERT_TRUE(back.Read(two));
    ASSERT_EQ(back.Points.Count(), 1);
    EXPECT_EQ(back.Points[0].Direction.z, 6.0f);
    ASSERT_EQ(back.Knots.Count(), 1);
    EXPECT_EQ(back.Knots[0].Sharp, 9);

    MemoryBinStream hostile;
    // The first word is the point count. Only 20 bytes follow it, far too few for that many points
    // of 24 bytes.
    hostile.WriteDWORD(0x7FFFFFFF);
    for (int i = 0; i < 5; ++i) hostile.WriteDWORD(0);
    hostile.SetReadPos(0);
    EXPECT_FALSE(back.Read(hostile));
    // back held one point from the previous read, so a refused read leaves the list empty rather
    // than keeping old points.
    EXPECT_EQ(back.Points.Count(), 0);
}

TEST(ClassRegistration, SplineCurveArrayTakesItsNameFromTheBaseClass) {
    voxel::SplineCurveArray curves;
    EXPECT_STREQ(curves.GetClassName(), "ClassArray.BaseClass");
    EXPECT_STREQ(curves.GetElementClassName(), "BaseClass");
    curves.Add(new voxel::SplineCurve);
    BaseClass* made = curves.CreateInstance();
    // The source array holds one curve, so a count of 0 shows that CreateInstance makes an empty
    // array and not a copy.
    EXPECT_EQ(static_cast<voxel::SplineCurveArray*>(made)->Count(), 0);
    delete made;
}

TEST(SymmetryClip, TheHighestMirrorAxisGivesTheNormalTurnedAwayFromThePen) {
    paint::SymmetryClipPlane& clip = paint::SymmetryClip;
    paint::SymmetryFlags = 0;
    // Starts as true so that the false below must come from the update.
    clip.Active = true;
    UpdateSymmetryClipPlane();
    EXPECT_FALSE(clip.Active);

    // Both x (1) and z (4) are mirrored and z wins. The pen at z = 2 is on the positive side of
    // the centre, so the normal is -1 in z.
    paint::SymmetryFlags = 1 | 4;
    paint::SymmetryCentre = comms::cVec3(0, 0, 0);
    paint::Stroke.RefPoint = comms::cVec3(0, 0, 2);
    UpdateSymmetryClipPlane();
    EXPECT_TRUE(clip.Active);
    EXPECT_EQ(clip.Normal.z, -1.0f);
    EXPECT_EQ(clip.Normal.x, 0.0f);

    paint::SymmetryFlags = 0;
    paint::Stroke.RefPoint = comms::cVec3(0, 0, 0);
    clip.Active = false;
}

}  // namespace
}  // namespace scene
