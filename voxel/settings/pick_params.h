#pragma once
// The plane-pick records of the voxel tool: the point slots of the outline
// dialog (PickPtParams, RectParams), the named points that take a picked
// point (PickAcceptor, PickPtParams2, the base point records of the picked
// plane) and the plane-pick settings (PickPlaneParams) with its six axis
// commands.

#include <cstdint>
#include <string>

#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "comms/widgets/widget.h"

namespace voxel {

// The point slot that the next click in the view fills; -1 while no point
// is being picked.
extern int PickedPointIndex;
// The plane point's forward offset.
extern float MovePlaneForward;

// One point slot of the outline-points dialog.
class PickPtParams : public BaseClass {
    QUIL_REFLECTED(PickPtParams)
    _str Text;  // "1" .. "16" in the dialog record
    int Index = 0;
    float X = 0, Y = 0, Z = 0;
    // "Pick": this slot takes the next click.
    void Pick();
};

// The outline-points dialog record: the outline settings and 16 slots, slot
// i captioned i + 1.
class RectParams : public BaseClass {
    QUIL_REFLECTED(RectParams)
    static constexpr int kSlots = 16;
    RectParams();
    PickPtParams PP[kSlots];
    // 1 << the point-count setting.
    int GetMemberMask() override;
};

// A named point that the application's point picking fills.
class PickAcceptor : public BaseClass {
public:
    static constexpr const char* kClassName = "PickAcceptor";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new PickAcceptor(); }
    std::string Caption;
    uint32_t Color = 0;  // ARGB
    comms::cVec3 Picked{0, 0, 0};
    ~PickAcceptor() override;
    virtual void AcceptPick() {}
};
// The acceptor the point picking serves next, null when none.
extern PickAcceptor* CurrentPickAcceptor;
// Makes the acceptor the one the next left press in the view serves: the
// press's surface point becomes its picked point and AcceptPick runs.
void AwaitPickFor(PickAcceptor* acceptor);
// The named point waiting to be placed (its caption, "Point#" and a number)
// and its ARGB colour; false when none waits.
bool PendingNamedPoint(const char** name, uint32_t* argb);

// One base point record of the picked plane: its caption, its slot and its
// position.
class PickPtParams2 : public PickAcceptor {
    QUIL_REFLECTED(PickPtParams2)
    _str Name;
    int Index = 0;
    comms::cVec3 Point{0, 0, 0};
    // "Pick": this record takes the next picked point, with the colour of
    // its slot (the last colour for slots 7 and above) and the caption
    // "Point#<slot + 1>".
    void Pick();
    // The picked point becomes the record's point and, for a slot that the
    // outline has, the outline's point; the outline is refreshed.
    void AcceptPick() override;
};
// Colours of the base points by slot.
extern const uint32_t kPickPointColours[7];

// The point handles of the picked plane, one per picked point. The last
// position of each slot, kept when the point list shrinks and between runs,
// is the saved point of that number in the options (ui::AppOptions::points).
constexpr int kPickPointSlots = 16;
extern PickPtParams2 PickPointHandles[kPickPointSlots];

// The plane-pick settings: only the BaseClass part; its members are
// program-wide variables. The axis commands set the plane direction
// (FirstDir, and PickPlaneNormal with it) to a unit axis.
class PickPlaneParams : public BaseClass {
    QUIL_REFLECTED(PickPlaneParams)

    // 1 << the pick-plane kind. Brings the handles in step with the picked
    // points first: an unnamed handle is named "Point #n", each takes its
    // slot and position (also kept in the store); from "TriangleBased" on the
    // point list is cut or filled from the store to kind + 2 points.
    int GetMemberMask() override;

    void AxisX();       // "X": (1, 0, 0)
    void AxisMinusX();  // "-X": (-1, 0, 0)
    void AxisY();       // "Y": (0, 1, 0)
    void AxisMinusY();  // "-Y": (0, -1, 0)
    void AxisZ();       // "Z": (0, 0, 1)
    void AxisMinusZ();  // "-Z": (0, 0, -1)
};

// ---- the capture of clicks while the outline-points dialog is open

// The dialog area: the root widget's rectangle grown 28 upwards and 2
// downwards.
struct PickDialogArea {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(float px, float py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};
PickDialogArea PickDialogAreaOf(float x, float y, float width, float height);
// A button press while the dialog is open (code: "LeftButton" 93, "Esc" 0):
// outside the dialog area the left button fills the slot being picked from
// the tool's pick point and the outline takes the points of the first
// max(3, kind + 2) slots; "Esc" stops the picking. True when consumed.
bool PickCaptureMouseDown(RectParams* dialog, const PickDialogArea& area, float px, float py, int code,
                          bool uiCapturing);
// The outline takes the points of the dialog's first max(3, kind + 2)
// slots. A slot holding a coordinate that is not a finite number (typed
// in) leaves the outline as it was, with a log line; false then.
bool OutlineFromSlots(const RectParams& dialog);
// The frame step of the capture: the "Point#n" label beside the pointer
// while a point is being picked outside the dialog area, the slots brought
// in step with outline points the outline code moved, and the outline shape
// rebuilt as if "DrawOnPlane" were on. Without a dialog (null) only the
// outline steps run.
void PickCaptureFrame(RectParams* dialog, const PickDialogArea& area, float px, float py, bool pointer);

// The widget (layer 4) that takes clicks in the view while the
// outline-points dialog is open; the dialog is the open modal dialog when
// it edits a RectParams record.
class PickCapture : public comms::cWidget {
public:
    static constexpr int kLayer = 4;
    void OnRender() override;
    bool OnKeyDown(int key) override;
};

}  // namespace voxel
