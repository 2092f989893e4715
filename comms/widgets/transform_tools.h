#pragma once
// The on-screen move, rotate and scale manipulators: widgets that draw axis
// handles around a point of the 3D view, let the left button pick and drag a
// handle, and write the result through pointers into the owner's variables
// (position, Euler angles in degrees, scale). Sizes are kept constant on
// screen: each is a length in pixels measured at the manipulator's centre.
// They are distinct from the lower-case cMoveTool family
// (manipulators.h) and share only its pure geometry helpers. They work with
// the current camera (widget_hooks::GetCurrentCamera) and hold
// the widget capture for the length of a drag.

#include "comms/core/geometry.h"
#include "comms/widgets/picking.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget.h"

namespace comms {

class CMoveTool : public cWidget {
public:
    CMoveTool();
    void SetTarget(cVec3* position);
    // Recomputes centre, axes and sizes; false (nothing changed) without a
    // target or camera, or when an axis is shorter than 0.001.
    bool UpdateHandles();

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;
    bool HitTest(bool covered) override;

    int activeHandle = 0;  // 0 none, 1-3 axis x, y, z, 4 free move in a plane
    int currentSpace = 0, requestedSpace = 0;
    float arrowScreenSize = 150;
    float centreRatio = 0.1f;
    float hideThreshold = 0.98f;
    cAngles* targetAngles = nullptr;  // space mode 1 only
    cVec3* targetPosition = nullptr;
    cVec3 centre{0, 0, 0};
    cSeg axes[3];
    float centreRadius = 0;
    cVec3 dragStartPoint{0, 0, 0};
    cVec3 startPosition{0, 0, 0};
    cPlane dragPlane{};
    cSeg startAxes[3];
    cMat4 objectMatrix, inverseObjectMatrix;
    bool wideCentre = false;
    bool axisVisible[3] = {true, true, true};
};

class CRotateTool : public cWidget {
public:
    CRotateTool();
    void SetTarget(cAngles* angles, cVec3* position, int mode);
    void SetSpace(int mode);
    void SetMatrix(const cMat4& matrix, const cMat4& inverse);
    bool UpdateHandles();

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;
    bool HitTest(bool covered) override;

    float ringScreenSize = 85;
    float innerRatio = 0.86f;
    float toleranceRatio = 0.08f;
    cAngles* targetAngles = nullptr;
    cVec3* targetPosition = nullptr;
    int currentSpace = 0, requestedSpace = 0;
    int activeHandle = 0;  // 0 none, 1 free, 2-4 rings x, y, z, 5 view ring
    cVec3 centre{0, 0, 0};
    cVec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    cVec3 viewAxis{0, 0, -1};
    float ringRadius = 0, innerRadius = 0, tolerance = 0;
    cVec3 startVector{0, 0, 0};
    cAngles startAngles{0, 0, 0};
    cVec3 currentVector{0, 0, 0};
    cVec3 dragAxis{0, 0, 0};
    float dragAngle = 0;
    cMat4 objectMatrix, inverseObjectMatrix;
    bool noFreeRotation = false;
};

class CScaleTool : public cWidget {
public:
    CScaleTool();
    void SetTarget(cVec3* scale, cAngles* angles, cVec3* position);
    void SetMatrix(const cMat4& matrix);
    bool UpdateHandles();

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;
    bool HitTest(bool covered) override;

    float handleScreenSize = 110;
    float pickRatio = 0.12f;
    float hideThreshold = 0.98f;
    cVec3* targetScale = nullptr;
    cAngles* targetAngles = nullptr;
    cVec3* targetPosition = nullptr;
    int activeHandle = 0;  // 0 none, 1-3 x, y, z, 4 uniform
    cVec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    cVec3 cameraRight{1, 0, 0};
    cVec3 handleEnds[3] = {};
    cVec3 centre{0, 0, 0};
    float length = 0;
    float pickRadius = 0;
    cSeg pickRay;
    bool handleVisible[4] = {true, true, true, true};
    cVec3 startScale{1, 1, 1};
    float factors[3] = {1, 1, 1};
    cVec3 dragStartPoint{0, 0, 0};
    cMat4 objectMatrix;

private:
    // The drag line of a handle: its point and direction.
    cSeg DragLine(int handle) const;
};

}  // namespace comms
