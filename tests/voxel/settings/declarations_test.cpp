// The container, command and callback instances of the voxel records and the
// program-wide state of the voxel tool declarations.
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "ClassEngine/containers.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/settings/curve_element.h"
#include "voxel/settings/pick_params.h"
#include "voxel/primitives/primitives.h"
#include "voxel/settings/render_params.h"
#include "voxel/render/shader_params.h"
#include "voxel/settings/tool_globals.h"
#include "ui/commands/widget_callbacks.h"

namespace voxel {
namespace {

// Checks the containers, commands and callbacks of the voxel records, then the program-wide state
// of the voxel tool. The container tests go through the untyped base class to compare names,
// records and index handling. The later tests work on globals such as the pick plane normal, the
// scratch pool and the vertex pass buffers. These outlive a test, so each test that changes them
// puts them back or empties them before it ends.
TEST(VoxelRecordContainers, ClassNamesAndSharedRecords) {
    // Five element classes keep the name of BaseClass: one name, one record.
    ClassArray<SubdWeights> weights;
    ClassArray<VolumeObject> volumes;
    ClassArray<ABOcTreeLevel> levels;
    ClassArray<DbgNumber> numbers;
    ClassArray<ShaderPreviewStrct> previews;
    for (ClassArrayBase* a : std::vector<ClassArrayBase*>{&weights, &volumes, &levels, &numbers, &previews}) {
        EXPECT_STREQ(a->GetClassName(), "ClassArray.BaseClass");
        EXPECT_STREQ(a->GetElementClassName(), "BaseClass");
        EXPECT_EQ(a->GetClassRecord(), weights.GetClassRecord());
    }
    struct Named {
        ClassArrayBase* array;
        const char* name;
        const char* element;
    };
    ClassArray<Pt3D2> points;
    ClassArray<ExShaderParam> params;
    ClassArray<VoxTreeBranch> branches;
    ClassArray<ExtraLight> lights;
    for (const Named& n : {Named{&points, "ClassArray.Pt3D2", "Pt3D2"},
                           Named{&params, "ClassArray.ExShaderParam", "ExShaderParam"},
                           Named{&branches, "ClassArray.VoxTreeBranch", "VoxTreeBranch"},
                           Named{&lights, "ClassArray.ExtraLight", "ExtraLight"}}) {
        EXPECT_STREQ(n.array->GetClassName(), n.name);
        EXPECT_STREQ(n.array->GetElementClassName(), n.element);
        // An element class with a name of its own must not land on the record that the BaseClass
        // arrays share.
        EXPECT_NE(n.array->GetClassRecord(), weights.GetClassRecord());
    }
    ClassPtr<BasePrim> prim;
    EXPECT_STREQ(prim.GetClassName(), "ClassPtr.BasePrim");
}

// The lazily built names and prototypes are built once, whichever thread
// asks first.
TEST(VoxelRecordContainers, FirstQueriesFromManyThreadsAgree) {
    // Sized before the threads start, so each thread writes its own slot and the vectors never
    // reallocate while they run.
    std::vector<const char*> names(8), elements(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            ClassArray<CurvElement> a;
            names[i] = a.GetClassName();
            elements[i] = a.GetElementClassName();
        });
    for (std::thread& t : threads) t.join();
    // The sets compare addresses, not text: one entry means that all eight threads were given the
    // same string, not equal copies.
    EXPECT_EQ(std::set<const char*>(names.begin(), names.end()).size(), 1u);
    EXPECT_EQ(std::set<const char*>(elements.begin(), elements.end()).size(), 1u);
    EXPECT_STREQ(names[0], "ClassArray.CurvElement");
    EXPECT_STREQ(elements[0], "CurvElement");
}

TEST(VoxelRecordContainers, DeleteAtOutsideTheArrayChangesNothing) {
    RenderParams render;
    ClassArray<ExtraLight>& lights = render.Lights;
    lights.Add(new ExtraLight());
    lights.Add(new ExtraLight());
    // Kept to show which element survives: deleting index 0 moves the second light down to index
    // 0.
    ExtraLight* second = lights[1];
    ClassArrayBase* base = &lights;
    EXPECT_FALSE(base->DeleteAt(-1));
    // With two elements the valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(base->DeleteAt(2));
    ASSERT_EQ(lights.Count(), 2);
    EXPECT_TRUE(base->DeleteAt(0));
    ASSERT_EQ(lights.Count(), 1);
    EXPECT_EQ(lights[0], second);

    GetTypeHandler<ExtraLight>();
    // The result is the index of the new element, here 1 because one light is left, and the second
    // argument becomes its parent. A class name that does not fit the array gives -1.
    EXPECT_EQ(base->AddByClassName("ExtraLight", &lights), 1);
    EXPECT_EQ(lights[1]->parent, &lights);
    EXPECT_EQ(base->AddByClassName("Pt3D2", &lights), -1);
}

using LayerRowCallbacks = testing::VoxelScene;

TEST_F(LayerRowCallbacks, PointerHandlerRunsAndDeadRecordsAreMarked) {
    VoxTreeBranch* moving = AddBranch(&VoxLayerTree, NewVolume());
    VoxTreeBranch* target = AddBranch(&VoxLayerTree, NewVolume());
    // The callback is built in a raw buffer so that its bytes can still be read after its
    // destructor has run.
    alignas(ui::wpcallback<VoxTreeBranch>) unsigned char storage[sizeof(ui::wpcallback<VoxTreeBranch>)];
    auto* row = new (storage) ui::wpcallback<VoxTreeBranch>(moving, &VoxTreeBranch::MoveUnder, target);
    EXPECT_EQ(row->Kind, 2);
    EXPECT_EQ(row->Guard, 0xABCDEFABu);
    EXPECT_FALSE(row->Invoke());  // the handler answers false
    ASSERT_EQ(target->ChildObjects.Count(), 1);
    EXPECT_EQ(target->ChildObjects[0], moving);
    // The target hangs directly under the tree's root, so a branch moved below it is at level 2.
    EXPECT_EQ(moving->Level, 2);

    ui::wpcallback<VoxTreeBranch> purge(target, &VoxTreeBranch::PurgeRemovedChildren);
    // The kind follows the handler's form: 2 for one that takes a pointer, 7 here for one called
    // without an argument.
    EXPECT_EQ(purge.Kind, 7);
    moving->removed = true;
    purge.Invoke();
    EXPECT_EQ(target->ChildObjects.Count(), 0);

    // The offset is worked out while the callback is alive; afterwards the word is copied from the
    // buffer without going through the dead object. The destructor overwrites the first argument
    // with a marker, so a stale record can be recognised.
    const size_t offset = size_t(reinterpret_cast<unsigned char*>(&row->Args[0]) - storage);
    row->~wpcallback<VoxTreeBranch>();
    uint32_t word = 0;
    std::memcpy(&word, storage + offset, 4);
    EXPECT_EQ(word, 0xBAADFEEDu);
}

// ---- program-wide state

TEST(VoxelToolGlobals, PickPlaneCommands) {
    EXPECT_EQ(PickPlaneNormal, comms::cVec3(0, 0, 1));
    EXPECT_EQ(AxisMinusX, comms::cVec3(-1, 0, 0));
    PickPlaneParams params;
    // Make hands over a heap object, which the unique_ptr deletes. This case goes through the
    // command object, while the table below calls the members directly.
    std::unique_ptr<_method<PickPlaneParams>> minusX(_method<PickPlaneParams>::Make(&PickPlaneParams::AxisMinusX));
    minusX->Invoke(&params, nullptr);
    EXPECT_EQ(PickPlaneNormal, AxisMinusX);
    struct Case {
        void (PickPlaneParams::*command)();
        comms::cVec3 normal;
    } cases[] = {
        {&PickPlaneParams::AxisX, {1, 0, 0}},  {&PickPlaneParams::AxisY, {0, 1, 0}},
        {&PickPlaneParams::AxisMinusY, {0, -1, 0}}, {&PickPlaneParams::AxisZ, {0, 0, 1}},
        {&PickPlaneParams::AxisMinusZ, {0, 0, -1}}, {&PickPlaneParams::AxisMinusZ, {0, 0, -1}},
    };
    // The last case appears twice on purpose: running a command again must leave the same normal,
    // so it sets the direction and does not flip it.
    for (const Case& c : cases) {
        (params.*c.command)();
        EXPECT_EQ(PickPlaneNormal, c.normal);
    }
    // The normal is program-wide, and the first check of this test expects (0, 0, 1) when it is
    // run again.
    PickPlaneNormal.Set(0, 0, 1);
}

// A task that starts after another returned its record takes that record as
// it was; only tasks that find the pool empty make new ones.
TEST(VoxelToolGlobals, ScratchRecordsCollectTheWorkOfTheirTasks) {
    // Records left by earlier work would be handed out first and spoil the counts, so the pool is
    // emptied before the first take.
    DeleteScratchRecords();
    BrushPassScratch* first = TakeScratch();
    first->positions.Add(comms::cVec3(1, 0, 0));
    first->normalSum = comms::cVec3(0, 0, 1);
    BrushPassScratch* other = TakeScratch();  // the pool is empty: a new record
    EXPECT_NE(other, first);
    EXPECT_EQ(other->positions.Count(), 0);
    EXPECT_EQ(other->normalSum, comms::cVec3(0, 0, 0));
    ReturnScratch(first);
    BrushPassScratch* later = TakeScratch();
    EXPECT_EQ(later, first);
    // Returning a record does not clear it, so the position added by the first task is still there
    // and the next one adds to it.
    EXPECT_EQ(later->positions.Count(), 1);
    later->positions.Add(comms::cVec3(2, 0, 0));
    ReturnScratch(later);
    ReturnScratch(other);
    EXPECT_EQ(ScratchPool.Count(), 2);  // one record per task that found the pool empty
    DeleteScratchRecords();
    EXPECT_EQ(ScratchPool.Count(), 0);
    // Zero means the lock is free, so no path above left it held.
    EXPECT_EQ(ScratchPoolLock.load(), 0);
}

TEST(VoxelToolGlobals, ScratchPoolUnderParallelTasks) {
    DeleteScratchRecords();
    std::vector<std::thread> tasks;
    for (int t = 0; t < 8; ++t)
        tasks.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                BrushPassScratch* s = TakeScratch();
                s->positions.Add(comms::cVec3(float(i), 0, 0));
                ReturnScratch(s);
            }
        });
    for (std::thread& t : tasks) t.join();
    int total = 0;
    for (BrushPassScratch* s : ScratchPool) total += s->positions.Count();
    // Eight tasks add 1000 positions each. The sum is 8000 only if no record is ever held by two
    // tasks at once, as a shared one could lose additions.
    EXPECT_EQ(total, 8000);
    // At most eight records are out at a time and new ones are made only when the pool is empty,
    // so it cannot grow beyond eight.
    EXPECT_LE(ScratchPool.Count(), 8);
    DeleteScratchRecords();
}

TEST(VoxelToolGlobals, VertexPassScratchStartsEmptyAndResets) {
    EXPECT_EQ(VertexPassGrid.BucketCount(), kVertexGridBuckets);
    EXPECT_EQ(VertexPassCells.words.BucketCount(), kCellMaskBuckets);
    EXPECT_EQ(VertexPassCells2.words.BucketCount(), kCellMaskBuckets);
    // The bucket count is known from the start, but the bucket table itself is made only once
    // something is added.
    EXPECT_FALSE(VertexPassGrid.HasBuckets());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(VertexPassTransform[i], 0.0f);
    for (int i = 0; i < kBrushInstanceFrames; ++i) EXPECT_EQ(BrushInstanceShift[i], comms::cVec3(0, 0, 0));

    VertexPassPositions.Add(comms::cVec3(1, 2, 3));
    VertexPassOldPositions2.Add(comms::cVec3(1, 2, 3));
    VertexPassFlags.Set(40, true);
    VertexPassGrid.Add(VertexPassGridKey(comms::cVec3(4.5f, -4.5f, 9.0f)), 7);
    VertexPassCells.Set(1, 2, 3, true);
    VertexPassCells2.Set(1, 2, 3, true);
    VertexPassWorkerLists[31].Add(5);
    VertexPassWorkerCounters[31] = 4;
    // The reset treats its buffers differently: the position list keeps its memory for the next
    // pass, while the worker lists give theirs up and end with a null pointer.
    const int kept = VertexPassPositions.capacity;

    ResetVertexPassScratch();
    EXPECT_EQ(VertexPassPositions.count, 0);
    EXPECT_EQ(VertexPassPositions.capacity, kept);
    EXPECT_EQ(VertexPassOldPositions2.count, 0);
    EXPECT_TRUE(VertexPassFlags.IsEmpty());
    EXPECT_FALSE(VertexPassGrid.HasBuckets());
    EXPECT_EQ(VertexPassGrid.BlockCount(), 0);
    EXPECT_EQ(VertexPassGrid.BucketCount(), kVertexGridBuckets);
    EXPECT_FALSE(VertexPassCells.Test(1, 2, 3));
    EXPECT_EQ(VertexPassCells2.words.BlockCount(), 0);
    EXPECT_EQ(VertexPassWorkerLists[31].Values, nullptr);
    EXPECT_EQ(VertexPassWorkerCounters[31], 0);
}

TEST(VoxelToolGlobals, VertexGridKeyTruncatesTowardZero) {
    // Cells are 3 units wide: 4.5 / 3 = 1.5 gives 1 and -4.5 gives -1. Since truncation goes
    // toward zero, everything between -3 and 3 shares cell 0, while -3.0 itself is in cell -1. A
    // coordinate too large for the integer, such as 1e20, gives INT32_MIN.
    struct Case {
        comms::cVec3 p;
        int32_t x, y, z;
    } cases[] = {
        {{4.5f, -4.5f, 9.0f}, 1, -1, 3},
        {{-2.9f, 2.9f, 0.0f}, 0, 0, 0},
        {{-3.0f, 8.99f, -9.01f}, -1, 2, -3},
        {{1e20f, 0, 0}, INT32_MIN, 0, 0},
    };
    for (const Case& c : cases) {
        const UniKey3 k = VertexPassGridKey(c.p);
        EXPECT_EQ(int32_t(k.k1), c.x) << c.p.x;
        EXPECT_EQ(int32_t(k.k2), c.y) << c.p.y;
        EXPECT_EQ(int32_t(k.k3), c.z) << c.p.z;
    }
}

}  // namespace
}  // namespace voxel
