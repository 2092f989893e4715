#pragma once
// The viewport camera: view parameters and every matrix derived from them
// (view, projection, viewport mapping, world <-> pixel), frustum planes and
// pick rays. Row vectors: p' = p M, translation in elements 12 to 14; view
// space is right-handed and looks along -z.

#include "comms/core/geometry.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/widgets/picking.h"
#include "comms/widgets/widget.h"

namespace comms {

struct cFrustumPlane {
    cVec3 normal{0, 0, 0};
    float d = 0;
};

// Corners 0-3 on the near rectangle, 4-7 on the far one, each (-x,-y),
// (+x,-y), (+x,+y), (-x,+y); planes near, far, bottom, top, left, right,
// with normals pointing out of the frustum.
struct cFrustum {
    cVec3 corners[8] = {};
    cFrustumPlane planes[6];
    void UpdatePlanes();
    void Shrink(const cVec2& fraction);
};

struct cViewerDesc {
    cVec3 eye{0, 0, 0};
    cAngles angles{0, 0, 0};
    float fov = 67.5f;
    float nearZ = 0.1f;
    float farZ = 2000.0f;
    bool infiniteFar = false;
    float orthoDepth = 2000.0f;
};

// The block saved by PushState.
struct cViewParams {
    cVec3 eye{0, 0, 0};
    cQuat orientation{0, 0, 0, 1};
    float viewport[4] = {0, 0, 640, 480};  // x0, y0, x1, y1 (y up)
    bool infiniteFar = false;
    float fov = 67.5f;
    float nearZ = 0.1f;
    float farZ = 2000.0f;
    float aspect = 0;  // 0: from the viewport
    bool clipPlaneEnabled = false;
    float clipPlane[4] = {0, 0, 0, 0};
    bool orthographic = false;
    float orthoScale = 1;
    float orthoDepth = 2000.0f;
};

// A camera is a widget; a plain one takes no input and draws nothing.
class cViewer : public cWidget {
public:
    explicit cViewer(const cViewerDesc& desc = cViewerDesc());
    ~cViewer() override = default;

    void UpdateCamera();
    void SetLookAt(const cVec3& eye, const cVec3& target, float fov, const float viewport[4], float nearZ,
                   float farZ);
    void SetProjectionOffset(float x, float y);
    void PushState();
    void PopState();
    void GetFrustum(cFrustum& out, float farDistance) const;
    void GetRay(cSeg& out, const cVec2& screenPoint) const;
    bool IsOutsideFrustum(const cVec3& point) const;
    // Width and height of the viewport as the matrices use them (at least 1).
    float ViewportWidth() const;
    float ViewportHeight() const;

    cViewParams params;
    cList<cViewParams> savedStates;
    cVec3 forward, right, up;
    float aspectUsed = 1;
    float projectionOffset[2] = {0, 0};
    cMat4 view, inverseView;
    cMat4 projection, inverseProjection;
    cMat4 viewportMatrix, inverseViewportMatrix;
    cMat4 viewProjection, inverseViewProjection;
    cMat4 worldToPixel, pixelToWorld;
    cMat4 viewToPixel, pixelToView;
    cFrustumPlane frustumPlanes[6];
};

// Moves the camera along its view direction so that the world box fills the
// screen rectangle (x, y, width, height, pixels); its orientation stays.
// Nothing for an empty box or a rectangle under one pixel wide.
void FitCameraToBox(cViewer& camera, const cBounds& box, const float rect[4]);

// Rotation Rx(x) Ry(y) Rz(z) of angles in degrees as a quaternion.
cQuat QuatFromAngles(const cAngles& a);

}  // namespace comms
