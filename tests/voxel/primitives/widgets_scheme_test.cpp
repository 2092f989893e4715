// The handle scheme: hover picking, the grab lifecycle over frames, multi-
// select, the two draw passes and typed values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "platform/win32/keyboard.h"
#include "tests/support/dialogs.h"
#include "tests/voxel/handle_view.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"
#include "voxel/primitives/primitives.h"

namespace voxel {
namespace {

using comms::cVec3;

// A handle hit at a fixed depth that notes its drags and draw colours.
class Probe : public BaseDrawingPrim {
public:
    explicit Probe(float d = kHandleMiss) : depth(d) {}
    float depth;
    std::vector<uint32_t> colours;
    int drags = 0;
    float last[4] = {0, 0, 0, 0};

    float HitTest(comms::cSeg) override { return depth; }
    void Draw(uint32_t c) override { colours.push_back(c); }
    void Drag(float a, float b, float c, float d) override {
        ++drags;
        last[0] = a, last[1] = b, last[2] = c, last[3] = d;
    }
};

class Scheme : public testing::HandleView {
protected:
    Probe* Add(float depth) {
        auto* p = new Probe(depth);
        scheme.AddHandle(p);
        return p;
    }
    int Hovered() {
        for (int i = 0; i < scheme.handles.Count(); ++i)
            if (scheme.handles[i]->Hovered) return i;
        return -1;
    }
    WidgetsScheme scheme;
};

TEST_F(Scheme, TheNearestHandleIsHoveredTheEarlierWinsATieAndLowPriorityLosesBy100000) {
    struct Case {
        const char* what;
        std::vector<float> depths;
        std::vector<int> lowPriority;
        bool defaultHover;
        int hovered;
    } cases[] = {
        {"tie", {5, 5}, {}, false, 0},
        {"nearer", {9, 4}, {}, false, 1},
        {"low priority 5 against 90000", {5, 90000}, {0}, false, 1},
        {"low priority 5 against 100006", {5, 100006}, {0}, false, 0},
        {"nothing hit", {kHandleMiss, kHandleMiss}, {}, false, -1},
        {"nothing hit, default hover", {kHandleMiss, kHandleMiss}, {}, true, 0},
        {"a missed low-priority handle stays missed", {kHandleMiss, 7}, {0}, false, 1},
    };
    for (const Case& c : cases) {
        scheme.handles.ResetMembers(&scheme.handles);
        for (float d : c.depths) Add(d);
        for (int i : c.lowPriority) scheme.handles[i]->LowPriority = 1;
        scheme.defaultHover = c.defaultHover;
        scheme.Process();
        EXPECT_EQ(Hovered(), c.hovered) << c.what;
        EXPECT_EQ(scheme.IsAnyHandleHovered(), c.hovered >= 0) << c.what;
    }
    // An invisible handle is neither picked nor drawn.
    scheme.handles.ResetMembers(&scheme.handles);
    Probe* hidden = Add(1);
    Probe* shown = Add(8);
    hidden->Visible = 0;
    scheme.Process();
    EXPECT_EQ(Hovered(), 1);
    EXPECT_TRUE(hidden->colours.empty());
    EXPECT_EQ(shown->colours.size(), 2u);
}

TEST_F(Scheme, AGrabFollowsThePointerOnlyOnceSeenAndCountsDownAfterTheRelease) {
    Probe* h = Add(3);
    h->Pos = cVec3(1, 2, 3);
    PointerTo(100, 50);
    Button(true);
    // A grabbed handle and the button down, but no pointer seen before: no drag.
    h->DragState = 1;
    scheme.Process();
    EXPECT_EQ(h->drags, 0);
    h->DragState = 0;
    Button(false);
    scheme.Process();
    ASSERT_TRUE(h->Hovered);

    ASSERT_TRUE(scheme.OnMouseDown());
    EXPECT_EQ(h->DragState, 1);
    EXPECT_EQ(h->HoldCountdown, 3);
    EXPECT_EQ(h->GrabPos, h->Pos);
    Button(true);
    // A still pointer makes no drag; the handle stays grabbed.
    scheme.Process();
    EXPECT_EQ(h->drags, 0);
    EXPECT_EQ(h->DragState, 1);
    PointerTo(110, 55);
    scheme.Process();
    ASSERT_EQ(h->drags, 1);
    EXPECT_EQ(h->last[0], 100);
    EXPECT_EQ(h->last[1], 50);
    EXPECT_EQ(h->last[2], 110);
    EXPECT_EQ(h->last[3], 55);
    EXPECT_TRUE(scheme.IsAnyHandleDragged());

    // Released: the drag state runs out, then the hold count over the frames.
    Button(false);
    struct Frame {
        int dragState, hold;
    } frames[] = {{0, 2}, {0, 1}, {0, 0}, {0, 0}};
    for (const Frame& f : frames) {
        scheme.Process();
        EXPECT_EQ(h->DragState, f.dragState);
        EXPECT_EQ(h->HoldCountdown, f.hold);
        EXPECT_EQ(scheme.IsAnyHandleHeld(), f.hold > 0);
    }
    EXPECT_FALSE(scheme.IsAnyHandleDragged());
    // A typed value leaves the handle dragged for three frames.
    h->DragState = 3;
    for (int expected : {2, 1, 0}) {
        scheme.Process();
        EXPECT_EQ(h->DragState, expected);
    }
}

TEST_F(Scheme, APressGrabsNothingWithoutAHandleUnderThePointer) {
    Probe* h = Add(kHandleMiss);
    scheme.Process();
    EXPECT_FALSE(scheme.OnMouseDown());
    EXPECT_EQ(h->DragState, 0);
    // A Shift press grabs the selection without a handle under the pointer;
    // a plain one drops the selection.
    h->Selected = 1;
    scheme.multiSelect = 1;
    Key(win32::VK_SHIFT, true);
    EXPECT_TRUE(scheme.OnMouseDown());
    Key(win32::VK_SHIFT, false);
    EXPECT_EQ(h->DragState, 1);
    h->DragState = 0;
    EXPECT_FALSE(scheme.OnMouseDown());
    EXPECT_FALSE(h->Selected);
}

TEST_F(Scheme, MultiSelectTogglesWithShiftAndDragsTheSelectionTogether) {
    scheme.multiSelect = 1;
    Probe* a = Add(kHandleMiss);
    Probe* b = Add(kHandleMiss);
    Probe* c = Add(kHandleMiss);
    Probe* all[3] = {a, b, c};
    auto pressOn = [&](Probe* target, bool shift) {
        for (Probe* p : all) {
            p->DragState = p->HoldCountdown = 0;
            p->depth = p == target ? 1 : kHandleMiss;
        }
        scheme.Process();
        Key(win32::VK_SHIFT, shift);
        const bool grabbed = scheme.OnMouseDown();
        Key(win32::VK_SHIFT, false);
        return grabbed;
    };
    auto state = [&] {
        std::string s;
        for (Probe* p : all) s += std::string(p->Selected ? "S" : "-") + (p->DragState ? "D" : "-") + " ";
        return s;
    };
    pressOn(a, true);
    pressOn(b, true);
    EXPECT_EQ(state(), "SD SD -- ");
    // A plain press on one of the selection drags them all.
    EXPECT_TRUE(pressOn(a, false));
    EXPECT_EQ(state(), "SD SD -- ");
    // Shift on a selected handle unselects it and grabs the rest.
    EXPECT_TRUE(pressOn(a, true));
    EXPECT_EQ(state(), "-- SD -- ");
    EXPECT_FALSE(a->Hovered);
    // A plain press on an unselected handle starts a new selection.
    EXPECT_TRUE(pressOn(c, false));
    EXPECT_EQ(state(), "-- -- SD ");
    // While the stroke mode is not freehand Shift neither toggles nor grabs.
    paint::StrokeMode = paint::kStrokeLines;
    EXPECT_FALSE(pressOn(a, true));
    EXPECT_EQ(state(), "-- -- S- ");
    paint::StrokeMode = 0;
}

TEST_F(Scheme, APressWritesOnePrimitiveStepBeforeItChangesTheHandles) {
    struct Shape : BasePrim {
        WidgetsScheme placer;
        WidgetsScheme* GetPlacer() override { return &placer; }
    };
    auto* shape = new Shape();
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    CurrentPrimitive.object = shape;
    CurrentPrimitiveIndex = 0;
    CurrentVoxMode = 38;
    shape->placer.multiSelect = 1;
    auto* a = new Probe(1);
    auto* b = new Probe(kHandleMiss);
    shape->placer.AddHandle(a);
    shape->placer.AddHandle(b);
    b->Selected = 1;
    shape->placer.Process();
    Key(win32::VK_SHIFT, true);
    EXPECT_TRUE(shape->placer.OnMouseDown());
    Key(win32::VK_SHIFT, false);
    EXPECT_EQ(Steps(), 1);
    // Handles already dragged write nothing more.
    EXPECT_TRUE(shape->placer.OnMouseDown());
    EXPECT_EQ(Steps(), 1);
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
}

TEST_F(Scheme, TwoPassesDrawFaintThenSolidWithTheHighlightAndGreys) {
    Probe* idle = Add(kHandleMiss);
    Probe* hovered = Add(2);
    Probe* disabled = Add(kHandleMiss);
    Probe* selected = Add(kHandleMiss);
    idle->Color = 0xff123456u;
    disabled->Enabled = 0;
    selected->Selected = 1;
    idle->LockedAxis = 1;
    idle->Moved = 1;
    scheme.Process();
    auto colours = [](Probe* p) { return p->colours; };
    EXPECT_EQ(colours(idle), (std::vector<uint32_t>{0x60000000u, 0xff123456u}));
    EXPECT_EQ(colours(hovered), (std::vector<uint32_t>{0xe0ffff00u, 0xffffff00u}));
    EXPECT_EQ(colours(disabled), (std::vector<uint32_t>{0x60000000u, 0xe0808080u}));
    EXPECT_EQ(colours(selected), (std::vector<uint32_t>{0xe0ffff00u, 0xffffff00u}));
    // Nothing dragged: locked axes end; moves are forgotten every frame.
    EXPECT_EQ(idle->LockedAxis, -1);
    EXPECT_EQ(idle->Moved, 0);

    // While a handle is dragged it and the selection are yellow, the others grey.
    for (Probe* p : {idle, hovered, disabled, selected}) p->colours.clear();
    // A plain press on a single-select scheme drops the selection.
    ASSERT_TRUE(scheme.OnMouseDown());
    EXPECT_FALSE(selected->Selected);
    selected->Selected = 1;
    idle->LockedAxis = 1;
    Button(true);
    scheme.Process();
    EXPECT_EQ(colours(hovered), (std::vector<uint32_t>{0xe0ffff00u, 0xffffff00u}));
    EXPECT_EQ(colours(idle), (std::vector<uint32_t>{0x60000000u, 0xff808080u}));
    EXPECT_EQ(colours(selected), (std::vector<uint32_t>{0xe0ffff00u, 0xffffff00u}));
    EXPECT_EQ(idle->LockedAxis, 1);
    // Hover keeps its last answer during the drag.
    EXPECT_TRUE(hovered->Hovered);

    // A scheme that is not shown draws nothing and keeps its state.
    for (Probe* p : {idle, hovered, disabled, selected}) p->colours.clear();
    scheme.shown = 0;
    scheme.Process();
    EXPECT_TRUE(colours(hovered).empty());
    EXPECT_EQ(hovered->DragState, 1);
}

TEST_F(Scheme, QueriesAndProcessGoOnToTheChildScheme) {
    WidgetsScheme child;
    scheme.child = &child;
    auto* h = new Probe(4);
    child.AddHandle(h);
    scheme.Process();
    EXPECT_TRUE(h->Hovered);
    EXPECT_TRUE(scheme.IsAnyHandleHovered());
    EXPECT_TRUE(scheme.OnMouseDown());
    EXPECT_TRUE(scheme.IsAnyHandleDragged());
    EXPECT_TRUE(scheme.IsAnyHandleHeld());
    scheme.child = nullptr;
    EXPECT_FALSE(scheme.IsAnyHandleDragged());
}

TEST_F(Scheme, SpaceTypesTheValueOfTheDraggedHandle) {
    testing_support::ScriptedDialogs boxes;
    std::string typed;
    bool confirm = true;
    std::string shownText;
    boxes.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        shownText = r.text;
        if (confirm) *out = typed;
        return confirm;
    };
    // A dragged handle without a value does nothing, and the key goes on.
    Probe* plain = Add(kHandleMiss);
    plain->DragState = 1;
    EXPECT_FALSE(scheme.OnKey(' '));

    auto* from = new BoundSpherePrim();
    from->Pos = cVec3(0, 0, 0);
    auto* ring = new RingRadiusPrim();
    ring->From = from;
    ring->Radius = 4;
    ring->ValueScale = 2;
    scheme.AddHandle(from);
    scheme.AddHandle(ring);
    ring->DragState = 1;
    ring->Draw(0);
    ASSERT_EQ(ring->Value, 2);

    // Cancelled: nothing changes and the key goes on.
    confirm = false;
    EXPECT_FALSE(scheme.OnKey(' '));
    EXPECT_EQ(ring->Radius, 4);
    EXPECT_EQ(shownText, "2.000000");
    // Typed: applied in this step's draw; the handle counts as dragged.
    confirm = true;
    typed = "3,5";
    EXPECT_TRUE(scheme.OnKey(' '));
    EXPECT_EQ(ring->Radius, 7);
    EXPECT_EQ(ring->OldValue, 2);
    EXPECT_EQ(ring->DragState, 3);
    EXPECT_EQ(ring->ValueEdited, 0);
    // A text without digits counts as 0.
    typed = "abc";
    EXPECT_TRUE(scheme.OnKey(' '));
    EXPECT_EQ(ring->Radius, 0);
    // With a modifier held the space bar is not taken.
    Key(win32::VK_CONTROL, true);
    EXPECT_FALSE(scheme.OnKey(' '));
    Key(win32::VK_CONTROL, false);
}

TEST(DefaultObjectEntries, AnEmptyMeshGetsOneObjectAndOneMaterialNamedObject) {
    comms::PolyMesh mesh;
    EnsureDefaultObjectEntries(mesh);
    ASSERT_EQ(mesh.objects.count, 1);
    ASSERT_EQ(mesh.materials.count, 1);
    EXPECT_STREQ(mesh.objects[0].Name.c_str(), "Object");
    EXPECT_STREQ(mesh.materials[0].Name.c_str(), "Object");
    mesh.objects[0].Name.Set("Kept");
    EnsureDefaultObjectEntries(mesh);
    EXPECT_EQ(mesh.objects.count, 1);
    EXPECT_STREQ(mesh.objects[0].Name.c_str(), "Kept");
}

}  // namespace
}  // namespace voxel
