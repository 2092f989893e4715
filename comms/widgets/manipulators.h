#pragma once
// The move, rotate and scale manipulators: widgets of layer 1 that edit an
// owner's position, orientation (Euler degrees) and scale in place through
// pointers given at construction. Each keeps a screen-constant size, picks
// its handles with the camera's ray through the pointer and, while it holds
// the mouse capture, writes the dragged value back on every pointer move.
//
// toWorld maps the edited (parent) space into the world, fromWorld back.

#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "comms/widgets/picking.h"
#include "comms/widgets/widget.h"

namespace comms {

class cViewer;

// The last manipulator drag: a middle-button press re-grabs its handle.
struct ManipulatorGrabPair {
    cWidget* widget = nullptr;
    int handle = 0;
};
struct ManipulatorGrabRecord {
    ManipulatorGrabPair move, scale, rotate;
};
extern ManipulatorGrabRecord ManipulatorGrab;

// The "Snap" step of the class explorer form; above 0 every dragged
// component is rounded to a multiple of it.
extern float ManipulatorSnap;

namespace manipulator {
constexpr int kLeftButton = 93;
constexpr int kMiddleButton = 95;
constexpr int kControlKey = 48;

// Where the manipulators ask whether a key is down (tests replace it; null
// restores the input state query).
using KeyDownQuery = bool (*)(int key);
void SetKeyDownQuery(KeyDownQuery query);
bool IsKeyDown(int key);

// 1, -1 or 0 by the sign of v.
float Sign(float v);
// floor(v / Snap + 0.5) * Snap when Snap > 0, else v.
float SnapValue(float v);
// World length of `pixels` screen pixels at a world point; 0 when it cannot
// be found.
float ScreenConstantLength(const cViewer& camera, const cVec3& point, float pixels);
// Reversed forward for an orthographic camera, else the unit vector from the
// point to the eye.
cVec3 ViewDirection(const cViewer& camera, const cVec3& point);
// The camera's ray through the pointer; false without a camera.
bool GetPickRay(cSeg& ray);
// Where a ray (clamped at its start) meets the plane through `point` with
// `normal`.
bool RayPlane(const cSeg& ray, const cVec3& point, const cVec3& normal, cVec3& hit);
}  // namespace manipulator

class cMoveTool : public cWidget {
public:
    int active = 0;  // 0 none, 1-3 axis, 4 plane
    int spaceInUse = 0;
    int spaceRequested = 0;
    float sizePixels = 78;
    float pickFactor = 0.12f;
    float visibleLimit = 0.98f;
    cAngles* orientation = nullptr;
    cVec3* position = nullptr;
    cVec3 pivot{0, 0, 0};
    cSeg axes[3];
    float pickDistance = 0;
    bool axisVisible[3] = {true, true, true};
    cVec3 grabPoint{0, 0, 0};
    cVec3 pivotAtGrab{0, 0, 0};
    cPlane dragPlane{0, 0, 1, 0};
    cSeg dragAxes[3];
    int captureKey = -1;
    cMat4 toWorld, fromWorld;
    bool universal = false;
    int hover = 0;

    cMoveTool(cAngles* orientation, cVec3* position, int space);
    explicit cMoveTool(cVec3* position);
    ~cMoveTool() override;

    void SetMatrices(const cMat4& toWorldMatrix, const cMat4& fromWorldMatrix);
    void SetSpace(int space);
    void SetPosition(cVec3* position);

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;
    bool HitTest(bool covered) override;

    bool UpdateGeometry();
    int PickHandle(bool allowPlaneByControl);
    int GrabHandle(int handle);

private:
    float length_ = 0;
    bool ChooseViewPlane(const cSeg& ray, cVec3& hit);
    bool AxisHiddenByPlane(int j) const;
};

class cRotateTool : public cWidget {
public:
    float sizePixels = 120;
    float sphereFactor = 0.86f;
    float ringTolerance = 0.08f;
    cAngles* orientation = nullptr;
    cVec3* position = nullptr;
    int spaceInUse = 0;
    int spaceRequested = 0;
    int active = 0;  // 0 none, 1 trackball, 2-4 X/Y/Z ring, 5 outer ring
    cVec3 centre{0, 0, 0};
    cVec3 axes[3];
    cVec3 viewDir{0, 0, -1};
    float radius = 0;
    float sphereRadius = 0;
    float ringDistance = 0;
    cVec3 startDir{1, 0, 0};
    cAngles startAngles{0, 0, 0};
    cVec3 curDir{1, 0, 0};
    cVec3 grabAxis{0, 0, 1};
    float angle = 0;
    cMat4 toWorld, fromWorld;
    bool universal = false;
    int captureKey = -1;
    int hover = 0;

    cRotateTool(cAngles* orientation, cVec3* position, int space);
    ~cRotateTool() override;

    void SetSpace(int space);
    void SetMatrices(const cMat4& toWorldMatrix, const cMat4& fromWorldMatrix);

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;
    bool HitTest(bool covered) override;

    bool UpdateGeometry();
    int PickHandle();
    int GrabHandle(int handle);

private:
    bool SpherePoint(const cSeg& ray, cVec3& point) const;
    cVec3 DirectionUnderRay(const cSeg& ray) const;
};

class cScaleTool : public cWidget {
public:
    float sizePixels = 90;
    float pickFactor = 0.12f;
    float visibleLimit = 0.98f;
    cVec3* scale = nullptr;
    cAngles* orientation = nullptr;
    cVec3* position = nullptr;
    int active = 0;  // 0 none, 1-3 X/Y/Z cube, 4 centre
    int captureKey = -1;
    bool controlAtGrab = false;
    cVec3 axes[4];
    cVec3 tips[4];
    float length = 0;
    float pickDistance = 0;
    cSeg pickRay;
    bool handleVisible[4] = {true, true, true, true};
    cVec3 scaleAtGrab{1, 1, 1};
    cVec3 factor{1, 1, 1};
    cVec3 grabPoint{0, 0, 0};
    cMat4 toWorld;
    bool universal = false;
    int hover = 0;

    cScaleTool(cVec3* scale, cAngles* orientation, cVec3* position);
    ~cScaleTool() override;

    void SetMatrix(const cMat4& toWorldMatrix);

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;
    bool HitTest(bool covered) override;

    bool UpdateGeometry();
    int PickHandle();
    int GrabHandle(int handle);

private:
    void Grab(int i);
};

}  // namespace comms
