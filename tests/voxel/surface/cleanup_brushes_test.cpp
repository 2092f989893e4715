// CleanClay, HookBase and PinHoles: their members and answers, where they
// stand in the built-in order, HookBase's attachment to the tool's surface
// modes, and their dabs and stroke ends on a polygonised ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "ClassEngine/slider_range.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/stroke_state.h"
#include "scene/file/undo_store.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/core/cell_set.h"
#include "voxel/settings/extension.h"
#include "voxel/surface/cleanup_brushes.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/voxel_tool.h"
#include "tests/voxel/surface/member_names.h"
#include "tests/voxel/surface/hand_mesh.h"

namespace voxel::testing {
namespace {

// RegisterMembers runs first because the slider entry is looked up in the object's member list.
// The entry's extra is cast unchecked, so the name has to be that of a float slider member.
float SliderDefault(BaseClass& object, const char* name) {
    object.RegisterMembers();
    return static_cast<FloatSliderRange*>(object.GetMemberEntryByName(name)->extra)->defaultValue;
}

TEST(CleanupBrushes, MembersDefaultsAndAnswers) {
    // These are statics, so they can be spoiled before any object exists. Each gets a value that
    // construction does not give, 7 against 0.5 for Detail for instance, so the checks below see
    // the constructors at work and not values left over from start-up.
    CleanClay::Detail = 7;
    CleanClay::CollisionAction = kCleanAverage;
    HookBase::Detail = 2;
    PinHoles::Smoothing = 0.7f;
    CleanClay::strokeDabs = 2;
    CleanClay::averageTarget = 0.25f;
    CleanClay::reconstructOnSurface = 0;
    CleanClay clean;
    HookBase hook;
    PinHoles pins;
    // All names are compared as one string, so the order in which the members are registered
    // counts as much as which ones there are.
    EXPECT_EQ(MemberNames(clean), "Detail CollisionAction");
    EXPECT_EQ(MemberNames(hook), "Detail Smoothing ActionType ActionList");
    EXPECT_EQ(MemberNames(pins), "Detail Smoothing");
    // Construction puts the class-wide values back.
    EXPECT_FLOAT_EQ(CleanClay::Detail, 0.5f);
    EXPECT_EQ(CleanClay::CollisionAction, kCleanReduce);
    EXPECT_FLOAT_EQ(HookBase::Detail, 0.0f);
    EXPECT_FLOAT_EQ(HookBase::Smoothing, 0.0f);
    EXPECT_FLOAT_EQ(PinHoles::Detail, 1.2f);
    EXPECT_FLOAT_EQ(PinHoles::Smoothing, 0.1f);
    // So do the working values of a stroke.
    EXPECT_EQ(CleanClay::strokeDabs, 0);
    EXPECT_FLOAT_EQ(CleanClay::averageTarget, 0.0f);
    EXPECT_EQ(CleanClay::reconstructOnSurface, 1);
    // A slider's default is separate from the value that construction sets: Detail starts at 0.5
    // while its slider defaults to 0.8, and HookBase's Smoothing starts at 0 with a slider default
    // of 0.9.
    EXPECT_FLOAT_EQ(SliderDefault(clean, "Detail"), 0.8f);
    EXPECT_FLOAT_EQ(SliderDefault(hook, "Smoothing"), 0.9f);
    Enumerator* methods = EnumeratorRegistry::GetOrCreate("CleanMethod");
    // The assertion ends the test here if the list is shorter, before GetName(2) asks for an entry
    // that is not there.
    ASSERT_EQ(methods->GetCount(), 4);
    EXPECT_STREQ(methods->GetName(2), "RECONSTRUCT");
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("LCEnumerator")->GetCount(), 2);

    // One row per tool with its expected answers. optionC stands for both PenOptionQueryC and
    // PenOptionQueryD, which have to agree for these three tools.
    struct Row {
        VoxelExtension* e;
        const char* name;
        const char* hint;
        int anchor, strokeKind, strokeFlags;
        bool voxelList, optionC, airbrush;
    } rows[] = {
        {&clean, "CleanClay", "CleanClay_HINT", -3, 2, 1, false, true, true},
        {&hook, "HookBase", "HookBase_HINT", 0, 2, 1, false, true, false},
        {&pins, "PinHoles", "PinHoles_HINT", -3, 2, 0, false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(r.e->GetName(), r.name);
        EXPECT_STREQ(r.e->GetClassName(), r.name);
        EXPECT_STREQ(r.e->GetHintKey(), r.hint);
        EXPECT_EQ(r.e->SurfaceListAnchor(), r.anchor) << r.name;
        EXPECT_EQ(r.e->StrokeKind(), r.strokeKind) << r.name;
        EXPECT_EQ(r.e->StrokeFlags(), r.strokeFlags) << r.name;
        EXPECT_EQ(r.e->InVoxelList(), r.voxelList) << r.name;
        EXPECT_EQ(r.e->PenOptionQueryC(), r.optionC) << r.name;
        EXPECT_EQ(r.e->PenOptionQueryD(), r.optionC) << r.name;
        EXPECT_EQ(r.e->IsAirbrushStroke(), r.airbrush) << r.name;
        EXPECT_FALSE(r.e->HasVoxelTarget()) << r.name;
        EXPECT_FALSE(r.e->OnPrimaryPress()) << r.name;
        // The caller owns the new instance and deletes it. Making a CleanClay also runs its
        // constructor, so the method is back at kCleanReduce when the StrokeKind checks after the
        // loop begin.
        BaseClass* made = r.e->CreateInstance();
        EXPECT_STREQ(made->GetClassName(), r.name);
        delete made;
    }
    // The stroke class follows the method at once.
    CleanClay::CollisionAction = kCleanReconstruct;
    EXPECT_EQ(clean.StrokeKind(), 1);
    CleanClay::CollisionAction = kCleanAverage;
    EXPECT_EQ(clean.StrokeKind(), 2);
    // The method is a static and outlives this test, so it is left at the value that construction
    // gives.
    CleanClay::CollisionAction = kCleanReduce;
}

// The tools work through globals: the dab list, the stroke points, the symmetry flags, the pen and
// the extension list. This fixture gives each test the same starting state for them and puts the
// pen's own values back afterwards.
class CleanupScene : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        // The list starts empty, so a test has just the extensions it registers itself. Some cases
        // depend on that, such as a clean-up action run while no CleanClay is registered.
        VoxelExtensionList.ResetMembers(&VoxelExtensionList);
        paint::DabList.Clear();
        // Equal current and previous points describe a pen that does not move. The RECONSTRUCT
        // test relies on this.
        paint::Stroke.CurPoint.Set(0, 0, 0);
        paint::Stroke.PrevPoint.Set(0, 0, 0);
        paint::SymmetryFlags = 0;
        // The pen settings are read before the next lines overwrite the radius; TearDown writes
        // both back.
        radius = ui::opt::GeneralPen.PenRadius;
        deep = ui::opt::GeneralPen.DeepDegree;
        ui::opt::GeneralPen.PenRadius = 1.0f;
        RemoveStretching = false;
        CleanClay::strokeDabs = 0;
        CleanClay::averageTarget = 0;
    }
    void TearDown() override {
        paint::DabList.Clear();
        paint::SymmetryFlags = 0;
        paint::Stroke.FlipFrame = false;
        ui::opt::GeneralPen.PenRadius = radius;
        ui::opt::GeneralPen.DeepDegree = deep;
        RemoveStretching = false;
        VoxelExtensionList.ResetMembers(&VoxelExtensionList);
        // Backups made by a test's strokes are committed while the scene still stands, hence
        // before the base class takes it down.
        CommitVolumeBackups();
        SurfaceScene::TearDown();
    }

    // A polygonised ball in eight cells, with ids and its octree, made the
    // current volume.
    static VolumeObject* MakeBall() {
        VolumeObject* v = NewSurfaceVolume();
        // The range -1 to 0 holds two cells along each axis, so 2 x 2 x 2 = 8. With centre x 0.3
        // and radius 5.5 the ball reaches x = 5.8, which is where many tests below put their dab.
        PolygoniseField(*v, -1, 0, Ball(0.3f, -0.2f, 0.1f, 5.5f));
        BuildOctree(*v);
        // ApplyDab takes no volume argument, so the ball has to be made current before a tool can
        // work on it.
        CurrentVolume = v;
        return v;
    }
    // Adds to the list and does not clear it. A test that wants a single dab after an earlier one
    // has to empty DabList first.
    static void Dab(const comms::cVec3& centre, float r) {
        paint::BrushDab d;
        d.Place(centre, r);
        paint::DabList.AddDab(d);
    }
    // Every cell mesh's bytes, cell by cell.
    static std::vector<std::vector<char>> Snapshot(VolumeObject& v) {
        // Raw bytes are compared, so the smallest change in a vertex or an index shows. Cells
        // without a mesh are left out, so a mesh that appears or vanishes changes the number of
        // entries.
        std::vector<std::vector<char>> out;
        VolumeObject::CellTable::Iterator it;
        v.cells.Begin(it);
        while (auto* node = v.cells.NextNode(it)) {
            const CellMesh* m = node->value ? node->value->mesh : nullptr;
            if (!m) continue;
            std::vector<char> bytes(reinterpret_cast<const char*>(m->vertices.Data()),
                                    reinterpret_cast<const char*>(m->vertices.Data() + m->vertices.Count()));
            bytes.insert(bytes.end(), reinterpret_cast<const char*>(m->indices.Data()),
                         reinterpret_cast<const char*>(m->indices.Data() + m->indices.Count()));
            out.push_back(std::move(bytes));
        }
        return out;
    }

    float radius = 0, deep = 0;
};

TEST_F(CleanupScene, TheBuiltInOrderFixesTheModeNumbers) {
    RegisterBuiltInExtensions();
    std::vector<std::string> names;
    for (int i = 0; i < VoxelExtensionCount(); ++i) {
        // Each takes its row's number, whichever rows are built.
        EXPECT_EQ(VoxelExtensionAt(i)->ModeId, BuiltInExtensionMode(VoxelExtensionAt(i)->GetClassName()));
        names.push_back(VoxelExtensionAt(i)->GetClassName());
    }
    EXPECT_EQ(BuiltInExtensionMode("FitExtension"), 216);
    EXPECT_EQ(BuiltInExtensionMode("CloseHoleExt"), 219);
    EXPECT_EQ(BuiltInExtensionMode("Custom"), 0);
    VoxelExtension* fit = FindExtensionByMode(216);
    ASSERT_NE(fit, nullptr);
    EXPECT_STREQ(fit->GetClassName(), "FitExtension");
    // The scene chunks of the savers follow the volume's two, in list order.
    const char* tags[] = {"MVSV", "CVSV", "OLCO", "RFSV", "FITT"};
    for (int i = 0; i < 5; ++i) {
        GetVoxelTool().chunkIndex = 2 + i;
        // The tag packs its four characters with the first in the highest byte: "MVSV" becomes
        // 0x4D565356. Each character is widened to uint32_t before its shift, so the top byte does
        // not run into an int's sign bit.
        const uint32_t want = uint32_t(tags[i][0]) << 24 | uint32_t(tags[i][1]) << 16 | uint32_t(tags[i][2]) << 8 |
                              uint32_t(tags[i][3]);
        EXPECT_EQ(GetVoxelTool().GetSceneChunkTag(), want) << tags[i];
    }
    // The voxel tool is shared, so the index used for asking the tags must not stay behind.
    GetVoxelTool().chunkIndex = 0;
    // A custom tool registered after them takes 220, whatever its class.
    auto* custom = new CleanClay();
    RegisterVoxelExtension(custom);
    EXPECT_EQ(custom->ModeId, kFirstCustomExtensionMode);
    const std::vector<std::string> head = {
        "MeshInVCellSaver", "ColorInVCellSaver", "OldColorSaver", "VoxIndentTool", "VoxLayerTool", "VoxExtrudeTool",
        "BridgeTool",       "ReconstructTool",   "PaintHoleTool", "PinHoles",      "RefSaver",     "HookBase",
        "CleanClay"};
    // Without this check a shorter list would make the range below run past the end of names.
    ASSERT_GE(names.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + long(head.size())), head);
    // names was filled before the custom tool was registered, so its last entry is the last
    // built-in extension.
    EXPECT_EQ(names.back(), "CloseHoleExt");
    // A second run adds nothing and renumbers nothing.
    const int count = VoxelExtensionCount();
    RegisterBuiltInExtensions();
    EXPECT_EQ(VoxelExtensionCount(), count);
    EXPECT_EQ(custom->ModeId, kFirstCustomExtensionMode);
}

TEST_F(CleanupScene, HookBaseJoinsTheSurfaceModesOnlyWithRemoveStretching) {
    VolumeObject* v = NewSurfaceVolume();
    HookBase hook;
    // The first six rows vary only the mode: 17, 41 and 60 attach, while 40 and 61 just outside
    // that range and 52 within it do not. The last four keep mode 45 and break one condition each:
    // stretching off, a proxy present, no surface mode, no current volume.
    struct Case {
        bool volume, surface, cached, stretching;
        int mode;
        bool attached;
    } cases[] = {
        {true, true, false, true, 17, true},   {true, true, false, true, 41, true},
        {true, true, false, true, 60, true},   {true, true, false, true, 52, false},
        {true, true, false, true, 40, false},  {true, true, false, true, 61, false},
        {true, true, false, false, 45, false}, {true, true, true, true, 45, false},
        {true, false, false, true, 45, false}, {false, true, false, true, 45, false},
    };
    for (const Case& c : cases) {
        // The volume's own fields are set even when no volume is current, so the last row can fail
        // only for want of a CurrentVolume.
        CurrentVolume = c.volume ? v : nullptr;
        v->surfaceMode = c.surface;
        v->proxy = c.cached;
        RemoveStretching = c.stretching;
        EXPECT_EQ(hook.IsAttachedToMode(c.mode), c.attached) << c.mode << c.surface << c.cached << c.stretching;
    }
    // The last row left CurrentVolume null. The lookup below needs a surface volume without a
    // proxy, or HookBase would not attach to mode 45.
    v->proxy = 0;
    v->surfaceMode = 1;
    CurrentVolume = v;
    // The stroke end finds it through the mode it is attached to.
    RegisterHookAndCleanClay();
    CurrentVoxMode = 45;
    RemoveStretching = true;
    ASSERT_NE(GetActiveExtension(), nullptr);
    EXPECT_STREQ(GetActiveExtension()->GetClassName(), "HookBase");
    // Nothing is registered anew in between: the lookup asks IsAttachedToMode afresh, so clearing
    // the flag is enough to drop the hook.
    RemoveStretching = false;
    EXPECT_EQ(GetActiveExtension(), nullptr);
}

TEST_F(CleanupScene, DetailIsClampedAtEveryDab) {
    MakeBall();
    CleanClay clean;
    PinHoles pins;
    // One value below the range, one above it and one inside: Detail runs from 0 to 10, so -1
    // becomes 0, 25 becomes 10 and 2.5 stays.
    struct Case {
        float set, clamped;
    } cases[] = {{-1, 0}, {25, 10}, {2.5f, 2.5f}};
    for (const Case& c : cases) {
        CleanClay::Detail = c.set;
        // The dab list is empty here, so the clamping does not depend on there being a dab to
        // carry out.
        clean.ApplyDab();
        EXPECT_FLOAT_EQ(CleanClay::Detail, c.clamped) << c.set;
        PinHoles::Detail = c.set;
        PinHoles::Smoothing = c.set;
        pins.ApplyDab();
        EXPECT_FLOAT_EQ(PinHoles::Detail, c.clamped) << c.set;
        // Smoothing runs only from 0 to 1, so 25 and 2.5 both end at 1.
        EXPECT_FLOAT_EQ(PinHoles::Smoothing, c.set < 0 ? 0.0f : 1.0f) << c.set;
    }
}

TEST_F(CleanupScene, APinHolesDabChangesNothing) {
    VolumeObject* v = MakeBall();
    // The dab sits on the ball's surface, at 0.3 + 5.5 = 5.8 along x. It does reach triangles, so
    // an unchanged snapshot means that the tool left them alone and not that it missed.
    Dab(comms::cVec3(5.8f, -0.2f, 0.1f), 3.0f);
    const auto before = Snapshot(*v);
    PinHoles pins;
    pins.ApplyDab();
    EXPECT_EQ(Snapshot(*v), before);
}

TEST_F(CleanupScene, TheDabCounterCountsDabsNotMirrorCopies) {
    MakeBall();
    CleanClay clean;
    // With REDUCE and DECIMATE the counter goes round in fours: the fourth dab takes it from 3 to
    // 0 and the fifth to 1. With AVERAGE it stops at 3, since falling back to 0 would make the
    // tool measure its target again in the middle of a stroke.
    struct Case {
        int method;
        int symmetry;
        std::vector<int> counts;  // after each dab
    } cases[] = {
        {kCleanReduce, 0, {1, 2, 3, 0, 1}},
        {kCleanAverage, 0, {1, 2, 3, 3, 3}},
        {kCleanDecimate, 1, {1, 2, 3, 0, 1}},
        {kCleanAverage, 5, {1, 2, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        CleanClay::CollisionAction = c.method;
        CleanClay::strokeDabs = 0;
        // Symmetry 1 and 5 ask for mirror copies, yet the expected counts are those of the plain
        // rows: one step for each call of ApplyDab, however many copies it makes.
        paint::SymmetryFlags = c.symmetry;
        for (size_t i = 0; i < c.counts.size(); ++i) {
            clean.ApplyDab();
            EXPECT_EQ(CleanClay::strokeDabs, c.counts[i]) << c.method << " " << c.symmetry << " dab " << i;
        }
        // The end of the stroke zeroes the counter from whatever it had reached, 1 after the
        // REDUCE row and 3 after the AVERAGE rows.
        clean.FinishStroke(CurrentVolume);
        EXPECT_EQ(CleanClay::strokeDabs, 0);
    }
    paint::SymmetryFlags = 0;
}

TEST_F(CleanupScene, AverageMeasuresItsTargetOncePerStroke) {
    VolumeObject* v = MakeBall();
    Dab(comms::cVec3(5.8f, -0.2f, 0.1f), 3.0f);
    CleanClay clean;
    CleanClay::CollisionAction = kCleanAverage;
    // The counter is 0 here, and that is what makes this dab measure the target.
    clean.ApplyDab();
    // The measured length depends on the polygonised mesh, so the checks only hold it between wide
    // bounds. They do rule out the 0 that was there before.
    const float measured = CleanClay::averageTarget;
    EXPECT_GT(measured, 0.1f);
    EXPECT_LT(measured, 2.0f);
    // The next dabs of the stroke keep it.
    CleanClay::averageTarget = 0.25f;
    // 0.25 was planted by hand. A dab that measured again would overwrite it, so finding it after
    // two more dabs shows that the target was only read.
    clean.ApplyDab();
    clean.ApplyDab();
    EXPECT_FLOAT_EQ(CleanClay::averageTarget, 0.25f);
    // A new stroke measures again.
    clean.FinishStroke(v);
    clean.ApplyDab();
    EXPECT_NE(CleanClay::averageTarget, 0.25f);
    EXPECT_GT(CleanClay::averageTarget, 0.1f);
    ExpectVolumeClosedAndWelded(*v);
}

TEST_F(CleanupScene, ReconstructWithoutMovementRefines) {
    VolumeObject* v = MakeBall();
    Dab(comms::cVec3(5.8f, -0.2f, 0.1f), 3.0f);
    CleanClay clean;
    CleanClay::CollisionAction = kCleanReconstruct;
    // SetUp left both stroke points at the origin, so the pen has not moved and Detail alone calls
    // for the refinement.
    CleanClay::Detail = 2.0f;
    const int before = LiveTriangles(*v);
    clean.ApplyDab();
    const int refined = LiveTriangles(*v);
    EXPECT_GT(refined, before);
    ExpectVolumeClosedAndWelded(*v);
    // Detail 0 leaves a still pen's surface as it is.
    CleanClay::Detail = 0;
    clean.ApplyDab();
    // Only growth is ruled out here; the triangle count may fall.
    EXPECT_LE(LiveTriangles(*v), refined);
    ExpectVolumeClosedAndWelded(*v);
}

TEST_F(CleanupScene, TheCleanupMethodsKeepTheSurfaceClosed) {
    // RECONSTRUCT is not in this list because the test above covers it. Each method gets a new
    // ball, as the one before has already been changed.
    for (int method : {kCleanReduce, kCleanDecimate, kCleanAverage}) {
        VolumeObject* v = MakeBall();
        Dab(comms::cVec3(5.8f, -0.2f, 0.1f), 3.0f);
        CleanClay clean;
        // Method and Detail are set after the object is built, since construction would put both
        // back to their defaults.
        CleanClay::CollisionAction = method;
        CleanClay::Detail = 0.2f;
        for (int i = 0; i < 3; ++i) clean.ApplyDab();
        ExpectVolumeClosedAndWelded(*v);
        EXPECT_EQ(v->changedMark, 1);
        paint::DabList.Clear();
        VolumeList.ResetMembers(&VolumeList);
    }
}

TEST_F(CleanupScene, TheToolsCleanupActionSetsTheMethodForOneCall) {
    VolumeObject* v = MakeBall();
    Dab(comms::cVec3(5.8f, -0.2f, 0.1f), 3.0f);
    RunCleanClayAction(kCleanAverage, nullptr);  // no CleanClay registered: nothing
    EXPECT_EQ(CleanClay::strokeDabs, 0);
    RegisterHookAndCleanClay();
    // Set after the registration for the same reason as above: building a CleanClay would
    // overwrite both values, and the last checks need to find them again.
    CleanClay::CollisionAction = kCleanDecimate;
    CleanClay::Detail = 0.3f;
    const float detail = 1.2f;
    // RECONSTRUCT gives its count back, so that the AVERAGE call after it
    // still measures its target.
    RunCleanClayAction(kCleanReconstruct, nullptr);
    EXPECT_EQ(CleanClay::strokeDabs, 0);
    RunCleanClayAction(kCleanAverage, &detail);
    EXPECT_EQ(CleanClay::strokeDabs, 1);
    EXPECT_GT(CleanClay::averageTarget, 0.1f);
    // The calls ran RECONSTRUCT and AVERAGE, the second with a detail of 1.2, yet the settings
    // read as they did before: the action puts back what it changed.
    EXPECT_EQ(CleanClay::CollisionAction, kCleanDecimate);
    EXPECT_FLOAT_EQ(CleanClay::Detail, 0.3f);
    EXPECT_EQ(v->changedMark, 1);
    ExpectVolumeClosedAndWelded(*v);
}

// The ball's cells touched by a stroke (their stroke-start copies made),
// then blown up by the factor about the ball's centre.
void StretchBall(VolumeObject& v, float factor) {
    // The gather goes by the dabs of the stroke, so the caller has to place one over the ball
    // beforehand.
    CellTriSet touched;
    touched.GatherCells(v, 0.0f);
    for (int i = 0; i < touched.Count(); ++i) {
        CellMesh* m = touched.cells[i].cell->mesh;
        for (int k = 0; k < m->vertices.Count(); ++k) {
            float* p = m->vertices[k].position;
            // Scaling is about the ball's centre: with factor 5, a vertex at x = 5.8 moves to 0.3
            // + 5.5 * 5 = 27.8. Cells that share a vertex hold copies of it, and the same formula
            // on equal copies keeps them equal.
            p[0] = 0.3f + (p[0] - 0.3f) * factor;
            p[1] = -0.2f + (p[1] + 0.2f) * factor;
            p[2] = 0.1f + (p[2] - 0.1f) * factor;
        }
    }
}

TEST_F(CleanupScene, HookBaseRemeshesTheStretchedCellsByMode) {
    int triangles[2] = {0, 0};
    const int modes[2] = {45, 17};
    for (int i = 0; i < 2; ++i) {
        VolumeObject* v = MakeBall();
        Dab(comms::cVec3(0.3f, -0.2f, 0.1f), 20.0f);
        // Stretching moves vertices but adds no triangle, so the count taken here is a fair start
        // for judging the remesh.
        const int before = LiveTriangles(*v);
        StretchBall(*v, 5.0f);
        CurrentVoxMode = modes[i];
        // A pen smaller than a voxel: the target length lies below 0.6.
        ui::opt::GeneralPen.PenRadius = 0.5f;
        ui::opt::GeneralPen.DeepDegree = 0.25f;
        HookBase hook;
        hook.FinishStroke(v);
        // Construction left both values at 0, so FinishStroke itself chose them: Detail by the
        // mode, 1.5 for 17 and 0.7 for 45, and Smoothing alike for both.
        EXPECT_FLOAT_EQ(HookBase::Detail, modes[i] == 17 ? 1.5f : 0.7f);
        EXPECT_FLOAT_EQ(HookBase::Smoothing, 0.75f);
        triangles[i] = LiveTriangles(*v);
        EXPECT_GT(triangles[i], before) << modes[i];
        ExpectVolumeClosedAndWelded(*v);
        paint::DabList.Clear();
        // StretchBall made stroke-start copies of the cells. They are committed before the volume
        // list is emptied and the next ball is built.
        CommitVolumeBackups();
        VolumeList.ResetMembers(&VolumeList);
    }
    // Mode 17 refines in two series of rounds, mode 45 once.
    EXPECT_GT(triangles[1], triangles[0]);
}


// ---- PinHoles

class PinHolesScene : public CleanupScene {
protected:
    void TearDown() override {
        // The undo store is global and one test moves its cursor, so it goes back to a fresh state
        // for the tests that follow.
        scene::UndoStore() = scene::UndoStoreState{};
        CleanupScene::TearDown();
    }
    // The ball with its caps beyond |x - 0.3| = 3 cut away: two holes.
    static VolumeObject* HollowBall() {
        VolumeObject* v = MakeBall();
        VolumeObject::CellTable::Iterator ct;
        v->cells.Begin(ct);
        while (auto* node = v->cells.NextNode(ct)) {
            if (!node->value || !node->value->mesh) continue;
            CellMesh& m = *node->value->mesh;
            for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
                bool cap = false;
                // One corner beyond the limit is enough to drop a triangle, so what is left lies
                // within x = -2.7 and x = 3.3. The tests aim their brush at these two rims.
                for (int k = 0; k < 3; ++k) cap |= std::fabs(m.vertices[m.indices[t + k]].position[0] - 0.3f) > 3.0f;
                // Three equal indices mark the triangle as dead without shifting the array under
                // the loop. CompactVolumeTriangles then removes the dead ones from all cells at
                // once.
                if (cap) m.indices[t] = m.indices[t + 1] = m.indices[t + 2];
            }
        }
        CompactVolumeTriangles(*v);
        return v;
    }
    static int Holes(VolumeObject& v) {
        int largest = 0, smallest = 0, holes = 0;
        // The volume's own count is used rather than the tool's holeIds, so the tests compare the
        // tool with an independent answer.
        v.CountSurfaceHoles(largest, smallest, holes);
        return holes;
    }
    // A dab of radius 1.5 on the ball at (x, y) (z above the centre).
    static void BrushAt(float x, float y) {
        // The previous dab goes first, so the press finds just the hole near the new place.
        paint::DabList.Clear();
        const float dx = x - 0.3f, dy = y + 0.2f;
        // 30.25 is 5.5 squared. For (3.3, -0.2) dx is 3, so z is 0.1 + sqrt(21.25), about 4.71,
        // which is on the rim of the right-hand hole. The max keeps a point outside the ball's
        // outline from giving the root of a negative number.
        Dab(comms::cVec3(x, y, 0.1f + std::sqrt(std::max(0.0f, 30.25f - dx * dx - dy * dy))), 1.5f);
    }
};

TEST_F(PinHolesScene, AClosedBallHasNoHoles) {
    VolumeObject* v = MakeBall();
    PinHoles pins;
    pins.OnActivate();
    EXPECT_EQ(pins.holeIds.NValues, 0);
    BrushAt(5.7f, -0.2f);
    const auto before = Snapshot(*v);
    EXPECT_FALSE(pins.OnPrimaryPress());
    EXPECT_FALSE(pins.OnPrimaryRelease());
    EXPECT_EQ(Snapshot(*v), before);
}

TEST_F(PinHolesScene, OnlyTheHoleUnderTheBrushIsFilledAndTheOtherWaits) {
    VolumeObject* v = HollowBall();
    ASSERT_EQ(Holes(*v), 2);
    PinHoles pins;
    pins.OnActivate();
    ASSERT_EQ(pins.holeIds.NValues, 2);
    // A release without a press, and a press away from both holes, do nothing.
    EXPECT_FALSE(pins.OnPrimaryRelease());
    // At x = 0.3 the brush is 3 away from either rim along x, twice its radius of 1.5.
    BrushAt(0.3f, 5.2f);
    EXPECT_FALSE(pins.OnPrimaryPress());

    BrushAt(3.3f, -0.2f);
    ASSERT_TRUE(pins.OnPrimaryPress());
    ASSERT_EQ(pins.holesUnderBrush.NValues, 1);
    // The relaxation moves only the filler's new vertices: the rim keeps its
    // place but for the filler's own slight rounding of its corners.
    std::vector<std::pair<VertexId, comms::cVec3>> rim;
    HoleLoopTable::Iterator li;
    // The rim is recorded between press and release: the press has to name the hole first, and the
    // release then fills it and takes it off the list.
    pins.holeVertices.BeginKey(pins.holesUnderBrush[0], li);
    // The vertex is looked up through vertexCells at each call, so the same lambda gives the old
    // place before the release and the new one after it.
    auto cellPosition = [&](VertexId id) {
        const VertexCellRef* c = pins.workMesh->vertexCells.Get(id);
        const float* q = c->mesh->vertices[c->localIndex].position;
        return comms::cVec3(q[0], q[1], q[2]);
    };
    while (const uint32_t* id = pins.holeVertices.NextValue(li))
        rim.push_back({StoredVertexId(*id), cellPosition(StoredVertexId(*id))});
    // Guards against an empty or tiny rim, with which the loop over it further down would pass
    // without testing much.
    ASSERT_GT(rim.size(), 6u);
    EXPECT_TRUE(pins.OnPrimaryRelease());
    EXPECT_EQ(Holes(*v), 1);
    EXPECT_EQ(pins.holeIds.NValues, 1);
    for (const auto& [id, p] : rim) {
        const comms::cVec3 moved = cellPosition(id) - p;
        EXPECT_LT(moved.Length(), 0.1f) << id;
    }
    // A second release fills nothing more.
    EXPECT_FALSE(pins.OnPrimaryRelease());

    // The other hole, without a new scan.
    const int stamp = pins.scanStamp;
    BrushAt(-2.7f, -0.2f);
    ASSERT_TRUE(pins.OnPrimaryPress());
    EXPECT_EQ(pins.scanStamp, stamp);
    EXPECT_TRUE(pins.OnPrimaryRelease());
    EXPECT_EQ(Holes(*v), 0);
    ExpectVolumeClosedAndWelded(*v);
    // The patches carry the ball's curve on out of their rims' planes, and
    // stay within reach of the ball.
    float lowest = 0, highest = 0;
    VolumeObject::CellTable::Iterator ct;
    v->cells.Begin(ct);
    while (auto* node = v->cells.NextNode(ct)) {
        const CellMesh* m = node->value ? node->value->mesh : nullptr;
        // The test of m in the loop condition skips cells that have no mesh.
        for (int i = 0; m && i < m->vertices.Count(); ++i) {
            const float* p = m->vertices[i].position;
            const float d = std::sqrt((p[0] - 0.3f) * (p[0] - 0.3f) + (p[1] + 0.2f) * (p[1] + 0.2f) +
                                      (p[2] - 0.1f) * (p[2] - 0.1f));
            // The bounds are loose, twice the radius of 5.5 outwards and 2 inwards; they catch
            // patch vertices that shoot off or fall towards the centre.
            EXPECT_LT(d, 11.0f);
            EXPECT_GT(d, 2.0f);
            lowest = std::min(lowest, p[0]);
            highest = std::max(highest, p[0]);
        }
    }
    // The rims lie within 3.3 and -2.7, so a flat patch would end there. Both limits ask for at
    // least 0.7 more: 3.3 + 0.7 = 4.0 and -2.7 - 0.7 = -3.4.
    EXPECT_GT(highest, 4.0f);
    EXPECT_LT(lowest, -3.4f);
}

TEST_F(PinHolesScene, AnUndoBehindTheStampScansAgain) {
    VolumeObject* v = HollowBall();
    // What an undo of the fill brings back.
    struct Kept {
        VoxelCell* cell;
        std::vector<CellVertex> vertices;
        std::vector<uint16_t> indices;
        std::vector<uint32_t> ids;
    };
    std::vector<Kept> kept;
    VolumeObject::CellTable::Iterator ct;
    v->cells.Begin(ct);
    while (auto* node = v->cells.NextNode(ct)) {
        const CellMesh* m = node->value ? node->value->mesh : nullptr;
        if (!m) continue;
        // The arrays are copied by value, as the fill is about to change the originals. The cell
        // pointer is kept as it is, so the cells themselves have to live on until the contents are
        // put back.
        kept.push_back({node->value,
                        std::vector<CellVertex>(m->vertices.Data(), m->vertices.Data() + m->vertices.Count()),
                        std::vector<uint16_t>(m->indices.Data(), m->indices.Data() + m->indices.Count()),
                        std::vector<uint32_t>(m->vertexIds.Data(), m->vertexIds.Data() + m->vertexIds.Count())});
    }
    // The cursor is set before OnActivate because the scan takes its stamp from it.
    scene::UndoStore().cursor = 4;
    PinHoles pins;
    pins.OnActivate();
    EXPECT_EQ(pins.scanStamp, 4);
    BrushAt(3.3f, -0.2f);
    ASSERT_TRUE(pins.OnPrimaryPress());
    ASSERT_TRUE(pins.OnPrimaryRelease());
    EXPECT_EQ(Holes(*v), 1);
    for (const Kept& k : kept) {
        CellMesh& m = *k.cell->mesh;
        // The mesh object stays and only its arrays are refilled, in contrast to the next test,
        // where the cell gets a new mesh.
        m.vertices.Free();
        m.indices.Free();
        m.vertexIds.Free();
        for (const CellVertex& x : k.vertices) m.vertices.Add(x);
        for (uint16_t x : k.indices) m.indices.Add(x);
        for (uint32_t x : k.ids) m.vertexIds.Add(x);
    }
    ASSERT_EQ(Holes(*v), 2);
    // The step number is back at or below the stamp: the press scans again
    // and finds the hole.
    scene::UndoStore().cursor = 3;
    ASSERT_TRUE(pins.OnPrimaryPress());
    // After the fill the tool knew of one hole. Two again can only come from a new scan, and the
    // stamp of 3 is the cursor that this scan saw.
    EXPECT_EQ(pins.holeIds.NValues, 2);
    EXPECT_EQ(pins.scanStamp, 3);
    EXPECT_TRUE(pins.OnPrimaryRelease());
    EXPECT_EQ(Holes(*v), 1);
}

TEST_F(PinHolesScene, AnotherEditOfTheCellsMakesTheScanStale) {
    VolumeObject* v = HollowBall();
    PinHoles pins;
    pins.OnActivate();
    BrushAt(3.3f, -0.2f);
    ASSERT_TRUE(pins.OnPrimaryPress());
    // Another tool gives a cell a new mesh between the press and the release.
    VolumeObject::CellTable::Iterator ct;
    v->cells.Begin(ct);
    auto* node = v->cells.NextNode(ct);
    while (node && (!node->value || !node->value->mesh)) node = v->cells.NextNode(ct);
    ASSERT_NE(node, nullptr);
    // The cell's mesh is replaced while the tool holds a scan made on the old one. Acting on that
    // scan would reach into a mesh that no longer exists, so the release has to refuse.
    node->value->FreeMesh();
    node->value->EnsureMesh();
    EXPECT_FALSE(pins.OnPrimaryRelease());
    // The next press works on a new scan.
    EXPECT_TRUE(pins.OnPrimaryPress());
    EXPECT_TRUE(pins.OnPrimaryRelease());
}

}  // namespace
}  // namespace voxel::testing
