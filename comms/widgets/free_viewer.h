#pragma once
// The orbit camera: the eye circles a pivot (the orbit centre) at a distance.
// Alt + left button orbits, Alt + right button dollies, the middle button
// pans, Alt + wheel moves the pivot along the view; the keypad picks the
// standard views. Application code calls the navigation operations directly
// too. Every operation ends with UpdateFromOrbit.

#include "comms/core/geometry.h"
#include "comms/widgets/viewer.h"

namespace comms {

struct cFreeViewerDesc : cViewerDesc {
    cVec3 homeCentre{0, 0, 0};
    cAngles homeAngles{-28, 45, 0};
    float homeDistance = 20;
    float homeOrthoScale = 20;
};

class cFreeViewer : public cViewer {
public:
    // Drag modes.
    enum { kIdle = 0, kPan = 1, kOrbit = 2, kDolly = 3, kWaitAlt = 4 };

    explicit cFreeViewer(const cFreeViewerDesc& desc = cFreeViewerDesc());

    void UpdateFromOrbit();
    void Reset();
    void SetPerspective();
    // view 0 keeps the ortho scale; 1 to 6 reset it and take that view.
    void SetOrtho(int view);
    // 1 to 6; 0 changes nothing.
    void SetStandardView(int view);

    // delta: pointer motion in pixels, x right, y up.
    void Orbit(const cVec2& delta);
    void Turn(const cVec2& delta);
    void Roll(const cVec2& delta);
    void RollAxis(const cVec2& delta);
    void Dolly(const cVec2& delta);
    void Pan(const cVec2& delta);
    void PanInPlane(const cVec2& delta, const cVec3& normal);
    void Wheel(float notches);
    void SetPivot(const cVec3& point);
    // The eye of the view parameters stays where it is (nothing is
    // recomputed), with centre and distance as they are: the pan offset takes
    // up whatever lies between that eye and the orbit's own, so that the next
    // navigation step starts from the eye shown (a view read back from a
    // file, whose pan offset was not kept, goes on from where it was seen).
    void AdoptEye();
    void SnapToAxes();
    void ApplyTransform(const cMat4& m);
    // Frames box (transformed by m) into screenRect (client pixels).
    void FitBox(const cBounds& box, const cMat4& m, const cBounds2& screenRect);

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    bool GetCursor(int& cursor) override;

    bool inputEnabled = true;
    // False: button presses and the wheel are left to what lies under the
    // pointer (keys still move the view).
    bool buttonsEnabled = true;
    bool showPivot = true;
    cVec3 homeCentre;
    cAngles homeAngles;
    float homeDistance;
    float homeOrthoScale;
    cVec3 centre;
    float distance;
    float orthoScale;
    bool orthographic = false;
    bool offsetMode = false;
    cVec2 panOffset{0, 0};
    int dragMode = kIdle;
    bool pivotShownByWheel = false;
    float panSpeed = 0.001f;
    float rotateSpeed = 0.3f;
    float dollySpeed = 0.2f;
    float rollSpeed = 0.3f;
    float wheelStep = 1.2f;
    float orthoZoomSpeed = 0.002f;
    float orthoScaleLimit = 1000;

private:
    void PanAlong(const cVec2& delta, const cVec3& a1, const cVec3& a2);
    void GamepadFlight();
};

// Engine key indices the viewer and the manipulators react to.
namespace keys {
constexpr int kHome = 30;
constexpr int kAlt = 49;
constexpr int kNumPad1 = 79;
constexpr int kNumPad2 = 80;
constexpr int kNumPad4 = 82;
constexpr int kNumPad5 = 83;
constexpr int kNumPad6 = 84;
constexpr int kNumPad7 = 85;
constexpr int kNumPad8 = 86;
constexpr int kLeftButton = 93;
constexpr int kRightButton = 94;
constexpr int kMiddleButton = 95;
constexpr int kWheelUp = 96;
constexpr int kWheelDown = 97;
constexpr int kLeftTrigger = 120;
}  // namespace keys

}  // namespace comms
