/*
 * Lets the user drag an owner's position, orientation and scale with handles drawn in the 3D view.
 * A tool rebuilds its handles in UpdateGeometry from the bound values, its matrix and the current
 * camera, and PickHandle compares them with the pointer's ray and stores where the drag starts.
 * BeginDrag then takes the mouse capture, OnMouseMove writes a new value computed from that stored
 * start, and EndDrag gives the capture back. The tools share the grab record, the snap step and
 * the helpers in the manipulator namespace. A move only has meaning after a press that picked or
 * grabbed a handle, since it reads what the pick stored.
 */
#include "comms/widgets/manipulators.h"

#include <cmath>
#include <cstdio>

#include "comms/core/input.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

// Outlives the drag: EndDrag leaves it alone, which is what lets a later middle-button press find
// the handle again. It holds raw widget pointers, so the tools' destructors clear it through
// ForgetGrab.
ManipulatorGrabRecord ManipulatorGrab;
// Measured in the units of whatever is dragged: parent-space distance for a move, degrees for a
// rotation, plain factor for a scale.
float ManipulatorSnap = 0;

namespace {

const cColor kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kYellow(1, 1, 0, 1), kWhite(1, 1, 1, 1);
const cColor kGrey(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
const cColor kAxisColors[3] = {kRed, kGreen, kBlue};
const char* const kLabelFont = "Calibri 11";

manipulator::KeyDownQuery g_keyQuery = nullptr;

// Drops w without dividing by it, so the matrices given to the tools must be affine.
cVec3 TransformPoint(const cMat4& m, const cVec3& p) {
    cVec4 r = m.TransformPoint(p);
    return {r.x, r.y, r.z};
}

// Row-vector product with the upper 3x3 part: (1, 0, 0) gives m[0], m[1], m[2]. Elements 12 to 14
// take no part, and the result keeps any scale in the matrix, so callers normalise it.
cVec3 TransformDirection(const cMat4& m, const cVec3& d) {
    return {d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
            d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]};
}

bool IsFiniteVec(const cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

cVec3 UnitAxis(int i) { return i == 0 ? cVec3(1, 0, 0) : (i == 1 ? cVec3(0, 1, 0) : cVec3(0, 0, 1)); }

// Normalised copy; the zero vector stays zero.
cVec3 Unit(const cVec3& v) {
    // A NaN length fails the test too and gives the zero vector, which IsUnit then rejects.
    // Callers rely on this pair to detect collapsed directions.
    float len = v.Length();
    return len > 0 ? v * (1.0f / len) : cVec3(0, 0, 0);
}

bool IsUnit(const cVec3& v) { return std::fabs(v.LengthSq() - 1) <= 0.001f; }

void Label(const cVec3& at, float value) {
    // Large enough for any finite float: a sign, 39 digits, the point and two decimals make 43
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    widget_hooks::DrawText3D(kLabelFont, at, kYellow, text);
}

// Starts a drag: capture, and this manipulator's pair in the grab record.
void TakeGrab(cWidget* self, ManipulatorGrabPair ManipulatorGrabRecord::*pair, int handle) {
    CaptureWidget(self);
    // Resets all three pairs, so starting a drag with one tool makes the middle button forget the
    // handle of another.
    ManipulatorGrab = ManipulatorGrabRecord();
    (ManipulatorGrab.*pair).widget = self;
    (ManipulatorGrab.*pair).handle = handle;
}

void ForgetGrab(const cWidget* self, ManipulatorGrabPair ManipulatorGrabRecord::*pair) {
    if ((ManipulatorGrab.*pair).widget == self) ManipulatorGrab = ManipulatorGrabRecord();
}

// A press on a handle: the middle button grabs again the handle of the last
// drag when that was this tool's, the left button picks the handle under the
// pointer. On a grab the tool takes the capture; else false.
template <class Tool, class Pick>
bool BeginDrag(Tool& tool, ManipulatorGrabPair ManipulatorGrabRecord::*pair, int key, Pick pick) {
    if (key == manipulator::kMiddleButton) {
        if ((ManipulatorGrab.*pair).widget == &tool) {
            tool.active = tool.GrabHandle((ManipulatorGrab.*pair).handle);
            tool.captureKey = manipulator::kMiddleButton;
        }
    } else if (key == manipulator::kLeftButton) {
        tool.active = pick();
        tool.captureKey = manipulator::kLeftButton;
    }
    // Reached with active at 0 after a missed pick or a failed re-grab. The capture key was
    // already set by then, so it is put back to -1.
    if (!tool.active) {
        tool.captureKey = -1;
        return false;
    }
    TakeGrab(&tool, pair, tool.active);
    return true;
}

// A release of the key that began the drag ends it (`end` runs before the
// capture goes); true while the tool holds the capture.
template <class Tool, class End>
bool EndDrag(Tool& tool, int key, End end) {
    // While captured, other keys are swallowed too: the result is true, but only the key that
    // began the drag ends it. Releasing the left button does not stop a middle-button drag.
    if (!IsWidgetCaptured(&tool)) return false;
    if (key == tool.captureKey) {
        tool.active = 0;
        end();
        ReleaseWidgetCapture();
        tool.captureKey = -1;
    }
    return true;
}

// The hover test: the handle under the pointer, while no widget is captured.
template <class Tool, class Pick>
bool HoverHandle(Tool& tool, bool covered, Pick pick) {
    tool.hover = 0;
    if (covered) return false;
    if (IsWidgetCaptured(&tool)) return true;
    if (IsAnyWidgetCaptured()) return false;
    // The pick also writes the tool's grab fields, such as grabPoint or startDir. Running it
    // during a drag would move the drag's starting point, so the capture tests must stay ahead of
    // it.
    tool.hover = pick();
    return tool.hover != 0;
}

// The distance from a point to the pick ray (clamped at its start).
float RayDistance(const cSeg& ray, const cVec3& p) { return PointToSegmentDistance(SegClampStart, ray, p); }

// The point of the infinite line `axis` nearest the ray.
cVec3 NearestOnLine(const cSeg& axis, const cSeg& ray) {
    // Only the ray is clamped. The result may lie beyond the arrow's tip or behind the pivot, so a
    // drag can run on past the handle's drawn length.
    cVec3 pa, pb;
    ClosestPointsBetweenSegments(SegClampStart2, axis, ray, pa, pb);
    return pa;
}

}  // namespace

// ---- shared ----------------------------------------------------------------------

namespace manipulator {

void SetKeyDownQuery(KeyDownQuery query) { g_keyQuery = query; }

bool IsKeyDown(int key) { return g_keyQuery ? g_keyQuery(key) : cInput::IsKeyDown(key) != 0; }

float Sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

float SnapValue(float v) {
    // The negated test also treats a NaN step as off. With a step of 0.5, 1.3 becomes floor(2.6 +
    // 0.5) * 0.5 = 1.5; halves round upwards, so -1.25 becomes -1.
    if (!(ManipulatorSnap > 0)) return v;
    return std::floor(v / ManipulatorSnap + 0.5f) * ManipulatorSnap;
}

// Projects the point, shifts it sideways by the pixel count at unchanged depth, projects it back
// and measures the world distance. Callers must treat the 0 of a failure as no geometry.
float ScreenConstantLength(const cViewer& camera, const cVec3& point, float pixels) {
    cVec4 s = camera.worldToPixel.TransformPoint(point);
    if (s.w == 0 || !std::isfinite(s.w)) return 0;
    cVec3 screen(s.x / s.w + pixels, s.y / s.w, s.z / s.w);
    cVec4 back = camera.pixelToWorld.TransformPoint(screen);
    if (back.w == 0 || !std::isfinite(back.w)) return 0;
    cVec3 world(back.x / back.w, back.y / back.w, back.z / back.w);
    float len = (world - point).Length();
    return std::isfinite(len) ? len : 0;
}

// With the eye exactly on the point the result is the zero vector; its dot with an axis is 0, so
// the tools hide no axis for it.
cVec3 ViewDirection(const cViewer& camera, const cVec3& point) {
    if (camera.params.orthographic) return -camera.forward;
    return Unit(camera.params.eye - point);
}

bool GetPickRay(cSeg& ray) {
    cViewer* camera = widget_hooks::GetCurrentCamera();
    if (!camera) return false;
    camera->GetRay(ray, cInput::GetMousePos());
    // A degenerate ray also counts as failure, so callers may use the direction without testing
    // it.
    return !ray.IsDegenerate();
}

bool RayPlane(const cSeg& ray, const cVec3& point, const cVec3& normal, cVec3& hit) {
    cPlane plane;
    plane.Set(point, normal);
    float t = 0;
    cVec3 p;
    // Rejects planes behind the ray's start and overflowing hits. `hit` is written only on
    // success, so a caller's earlier value survives a miss.
    if (!plane.RayIntersect(ray.start, ray.dir, &t, &p) || t < 0 || !IsFiniteVec(p)) return false;
    hit = p;
    return true;
}

}  // namespace manipulator

using namespace manipulator;

// ---- move ------------------------------------------------------------------------

cMoveTool::cMoveTool(cAngles* orientationPtr, cVec3* positionPtr, int space) {
    toWorld.SetIdentity();
    fromWorld.SetIdentity();
    // The order matters: SetPosition clears the orientation, so the pointer is stored after it,
    // and SetSpace does nothing without an orientation, so it comes last.
    SetPosition(positionPtr);
    orientation = orientationPtr;
    SetSpace(space);
}

cMoveTool::cMoveTool(cVec3* positionPtr) {
    toWorld.SetIdentity();
    fromWorld.SetIdentity();
    SetPosition(positionPtr);
}

cMoveTool::~cMoveTool() {
    ForgetGrab(this, &ManipulatorGrabRecord::move);
    if (IsWidgetCaptured(this)) ReleaseWidgetCapture();
}

// The two must be inverses of one another; nothing here checks it. Handles are placed with toWorld
// and the dragged point is written back through fromWorld, so a mismatch would make the object
// jump on the first move.
void cMoveTool::SetMatrices(const cMat4& toWorldMatrix, const cMat4& fromWorldMatrix) {
    toWorld = toWorldMatrix;
    fromWorld = fromWorldMatrix;
}

void cMoveTool::SetSpace(int space) {
    if (!orientation) return;
    // A change during a drag is only noted, because switching the axes under the pointer would
    // disturb it. OnKeyUp puts it into use when the drag ends.
    spaceRequested = space;
    if (!active) spaceInUse = space;
}

void cMoveTool::SetPosition(cVec3* positionPtr) {
    position = positionPtr;
    orientation = nullptr;
    spaceInUse = spaceRequested = 0;
}

bool cMoveTool::UpdateGeometry() {
    if (!position) return false;
    cViewer* camera = widget_hooks::GetCurrentCamera();
    if (!camera) return false;
    pivot = TransformPoint(toWorld, *position);
    length_ = ScreenConstantLength(*camera, pivot, sizePixels);
    if (!IsFiniteVec(pivot) || !std::isfinite(length_)) return false;

    // Normal matrix: the inverse transpose, orthonormalised.
    cMat3 n = toWorld.GetMat3();
    if (cMat3::Invert(n, n))
        n.Transpose();
    else
        n.SetIdentity();
    // Row 0 keeps its direction and the other two are rebuilt around it with cross products, which
    // removes scale and shear and leaves a right-handed set. For a toWorld that doubles x, row 0
    // is (0.5, 0, 0) before and (1, 0, 0) after.
    cVec3 r0 = Unit(n.GetRow(0)), r1 = n.GetRow(1);
    cVec3 r2 = Unit(cVec3::Cross(r0, r1));
    r1 = Unit(cVec3::Cross(r2, r0));
    // A flattened or non-finite matrix leaves rows that are not unit length; the world axes then
    // stand in so that the tool stays usable.
    if (!IsUnit(r0) || !IsUnit(r1) || !IsUnit(r2)) {
        r0 = cVec3(1, 0, 0), r1 = cVec3(0, 1, 0), r2 = cVec3(0, 0, 1);
    }
    n.SetRow(0, r0), n.SetRow(1, r1), n.SetRow(2, r2);

    cMat3 turn;
    // Space 1 with an orientation turns the axes with the object; otherwise they follow the parent
    // space. The turn is applied before n because it leads from object to parent, and n from
    // parent to world.
    bool turned = spaceInUse == 1 && orientation;
    if (turned) turn = cMat3::RotationEuler(orientation->x, orientation->y, orientation->z);
    for (int i = 0; i < 3; ++i) {
        cVec3 e = UnitAxis(i);
        if (turned) e = e * turn;
        e = e * n;
        axes[i].Set(pivot, pivot + e * length_, 0.001f);
        if (axes[i].IsDegenerate() || !IsFiniteVec(axes[i].dir)) return false;
    }
    pickDistance = pickFactor * length_;
    // Visibility is frozen during a drag so that handles do not vanish midway. With the default
    // limit of 0.98 an axis is hidden when it lies within about 11.5 degrees of the line of sight,
    // where pointer movement along it can hardly be measured.
    if (!active) {
        cVec3 view = ViewDirection(*camera, pivot);
        for (int i = 0; i < 3; ++i) axisVisible[i] = std::fabs(view.Dot(axes[i].dir)) <= visibleLimit;
    }
    return true;
}

// The plane of a free move: through the pivot, facing the camera, or
// perpendicular to the hidden axis that points at the viewer.
bool cMoveTool::ChooseViewPlane(const cSeg& ray, cVec3& hit) {
    int lastHidden = -1;
    for (int i = 0; i < 3; ++i)
        if (!axisVisible[i]) lastHidden = i;
    // The camera is used without a test because both callers run UpdateGeometry first, which fails
    // without one.
    cVec3 normal = lastHidden < 0 ? widget_hooks::GetCurrentCamera()->forward : axes[lastHidden].dir;
    dragPlane.Set(pivot, normal);
    return RayPlane(ray, pivot, normal, hit);
}

int cMoveTool::PickHandle(bool allowPlaneByControl) {
    if (!UpdateGeometry()) return 0;
    cSeg ray;
    if (!GetPickRay(ray)) return 0;

    float dist[3];
    cVec3 candidate[3];
    for (int i = 0; i < 3; ++i) {
        if (!axisVisible[i]) {
            // A distance no pick radius reaches, so a hidden axis loses against visible ones and
            // cannot be grabbed by itself.
            dist[i] = 1e30f;
            candidate[i] = pivot;
            continue;
        }
        dist[i] = SegmentToSegmentDistance(SegClampStart | SegClampEnd | SegClampStart2, axes[i], ray);
        candidate[i] = NearestOnLine(axes[i], ray);
    }
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (dist[i] <= dist[k]) k = i;

    cVec3 q;
    float dc = 1e30f;
    // dc stays huge when the ray misses the plane, which rules out a free move that would have no
    // starting point.
    if (ChooseViewPlane(ray, q)) dc = RayDistance(ray, pivot);

    int handle = 0;
    // In universal mode the inner disc belongs to the scale manipulator's
    // centre: free move is the ring around it.
    bool freeMove = universal ? (pickDistance < dc && dc < 2 * pickDistance) : dc < pickDistance;
    // Tested before the axes, which all start at the pivot and would otherwise win there. With the
    // default 78 pixels and factor 0.12 the radius is about 9.4 pixels; in universal mode the ring
    // runs from 9.4 to 18.7.
    if (freeMove) {
        handle = 4;
        grabPoint = q;
    } else if (dist[k] < pickDistance) {
        handle = k + 1;
        grabPoint = candidate[k];
        if (allowPlaneByControl && IsKeyDown(kControlKey)) {
            // The normal is the plain unit vector, not axes[k], and AxisHiddenByPlane compares
            // with the same vectors, so the two must change together. If the ray misses this plane
            // the handle remains the single axis, for which dragPlane is not used.
            cVec3 normal = UnitAxis(k);
            dragPlane.Set(pivot, normal);
            cVec3 hit;
            if (RayPlane(ray, pivot, normal, hit)) {
                handle = 4;
                grabPoint = hit;
            }
        }
    }
    if (handle) {
        // Copies taken at the grab: UpdateGeometry moves axes and pivot along with the object at
        // the next render, and measuring against those would feed the movement back into itself.
        for (int i = 0; i < 3; ++i) dragAxes[i] = axes[i];
        pivotAtGrab = pivot;
    }
    return handle;
}

// Takes hold of a known handle wherever the pointer is, with no distance test. Handle 4 chooses
// the view plane afresh, even when the last drag used a plane picked with Control.
int cMoveTool::GrabHandle(int handle) {
    if (!UpdateGeometry()) return 0;
    cSeg ray;
    if (!GetPickRay(ray)) return 0;
    if (handle >= 1 && handle <= 3) {
        grabPoint = NearestOnLine(axes[handle - 1], ray);
    } else if (handle == 4) {
        cVec3 q;
        if (!ChooseViewPlane(ray, q)) return 0;
        grabPoint = q;
    } else {
        return 0;
    }
    for (int i = 0; i < 3; ++i) dragAxes[i] = axes[i];
    pivotAtGrab = pivot;
    return handle;
}

bool cMoveTool::OnKeyDown(int key) {
    if (IsWidgetCaptured(this)) return true;
    return BeginDrag(*this, &ManipulatorGrabRecord::move, key, [this] { return PickHandle(true); });
}

bool cMoveTool::OnKeyUp(int key) {
    return EndDrag(*this, key, [this] { spaceInUse = spaceRequested; });
}

bool cMoveTool::HitTest(bool covered) {
    // Control is ignored while hovering, so the axis under the pointer is highlighted even when a
    // press would start a plane drag.
    return HoverHandle(*this, covered, [this] { return PickHandle(false); });
}

// During a plane drag the axis that is the plane's normal neither moves nor
// shows.
bool cMoveTool::AxisHiddenByPlane(int j) const {
    if (active != 4) return false;
    cVec3 n = dragPlane.Normal(), e = UnitAxis(j);
    return std::fabs(n.x - e.x) <= 0.001f && std::fabs(n.y - e.y) <= 0.001f && std::fabs(n.z - e.z) <= 0.001f;
}

bool cMoveTool::OnMouseMove() {
    if (!IsWidgetCaptured(this)) return false;
    if (!position || active < 1 || active > 4) return true;
    cSeg ray;
    if (!GetPickRay(ray)) return true;
    // Used when the ray misses the plane: the displacement is then zero and the object returns to
    // where it was grabbed.
    cVec3 p = grabPoint;
    if (active == 4) {
        cVec3 hit;
        if (RayPlane(ray, pivotAtGrab, dragPlane.Normal(), hit)) p = hit;
    } else {
        p = NearestOnLine(dragAxes[active - 1], ray);
    }
    // Adds the whole displacement since the grab to the pivot of that moment, so rounding and
    // snapping do not build up. Pivot x 1, grabbed at 1.5 and pulled to 3.5, gives 1 + 2 = 3 in
    // the world, before fromWorld.
    cVec3 value = TransformPoint(fromWorld, pivotAtGrab + (p - grabPoint));
    if (!IsFiniteVec(value)) return true;
    for (int j = 0; j < 3; ++j) {
        // The other components are left unrounded: dragging along X with a step of 1 does not turn
        // a y of 0.3 into 0.
        bool changed = active == 4 ? !AxisHiddenByPlane(j) : active == j + 1;
        if (changed) value[j] = SnapValue(value[j]);
    }
    *position = value;
    return true;
}

void cMoveTool::OnRender() {
    if (!UpdateGeometry()) return;
    cViewer* camera = widget_hooks::GetCurrentCamera();
    float L = length_;
    bool shown[3];
    for (int j = 0; j < 3; ++j)
        shown[j] = axisVisible[j] && !(active >= 1 && active <= 3 && active != j + 1) && !AxisHiddenByPlane(j);

    // Grey markers show where the object was grabbed, drawn from the frozen copies, while the
    // coloured axes below follow it.
    if (active) {
        float lg = dragAxes[0].length;
        widget_hooks::DrawMarkers3D(&pivotAtGrab, 1, 0.1f * lg, kGrey);
        for (int j = 0; j < 3; ++j) {
            if (!shown[j]) continue;
            cVec3 end = dragAxes[j].end - dragAxes[j].dir * (0.3f * lg);
            widget_hooks::DrawColoredLine3D(pivotAtGrab, end, kGrey);
            widget_hooks::DrawMarkers3D(&end, 1, 0.1f * lg, kGrey);
        }
    }
    for (int j = 0; j < 3; ++j) {
        if (!shown[j]) continue;
        cColor color = (active == j + 1 || (!active && hover == j + 1)) ? kYellow : kAxisColors[j];
        widget_hooks::DrawColoredLine3D(pivot, axes[j].end - axes[j].dir * (0.3f * L), color);
        if (active != 4) widget_hooks::DrawCone3D(axes[j].end, axes[j].dir, 0.06f * L, 0.3f * L, color, 12);
    }
    cColor centreColor = (active == 4 || (!active && hover == 4)) ? kYellow : kWhite;
    // The circle is the outer edge of the free-move area tested in PickHandle; a change to one
    // needs the same change in the other.
    widget_hooks::DrawArc3D(pivot, universal ? 2 * pickDistance : pickDistance, camera->forward, centreColor, 0, 360);
    if (active) {
        for (int j = 0; j < 3; ++j)
            if (shown[j]) Label(axes[j].end + camera->up * (0.2f * L), (*position)[j]);
    }
}

// ---- rotate ----------------------------------------------------------------------

cRotateTool::cRotateTool(cAngles* orientationPtr, cVec3* positionPtr, int space) {
    toWorld.SetIdentity();
    fromWorld.SetIdentity();
    // Both pointers or neither: with one missing the tool stays unbound, UpdateGeometry fails, and
    // it is neither picked nor drawn.
    if (orientationPtr && positionPtr) {
        orientation = orientationPtr;
        position = positionPtr;
    }
    spaceInUse = spaceRequested = space;
    for (int i = 0; i < 3; ++i) axes[i] = UnitAxis(i);
}

cRotateTool::~cRotateTool() {
    ForgetGrab(this, &ManipulatorGrabRecord::rotate);
    if (IsWidgetCaptured(this)) ReleaseWidgetCapture();
}

void cRotateTool::SetSpace(int space) {
    spaceRequested = space;
    if (!active) spaceInUse = space;
}

void cRotateTool::SetMatrices(const cMat4& toWorldMatrix, const cMat4& fromWorldMatrix) {
    toWorld = toWorldMatrix;
    fromWorld = fromWorldMatrix;
}

bool cRotateTool::UpdateGeometry() {
    if (!orientation || !position) return false;
    cViewer* camera = widget_hooks::GetCurrentCamera();
    if (!camera) return false;
    centre = TransformPoint(toWorld, *position);
    cMat3 turn = cMat3::RotationEuler(orientation->x, orientation->y, orientation->z);
    for (int i = 0; i < 3; ++i) {
        // Space 1 takes the object's own axes, the rows of its rotation, into the world; otherwise
        // the rows of toWorld serve directly as the parent's axes.
        cVec3 row = spaceInUse == 1 ? TransformDirection(toWorld, turn.GetRow(i))
                                    : cVec3(toWorld.m[4 * i], toWorld.m[4 * i + 1], toWorld.m[4 * i + 2]);
        axes[i] = Unit(row);
        // A collapsed axis can neither be picked nor drawn.
        if (!IsUnit(axes[i])) return false;
    }
    viewDir = camera->forward;
    radius = ScreenConstantLength(*camera, centre, sizePixels);
    // Written so that NaN fails as well. The minimum also turns away the 0 that
    // ScreenConstantLength returns on failure.
    if (!(radius >= 0.001f) || !IsFiniteVec(centre)) return false;
    sphereRadius = sphereFactor * radius;
    ringDistance = ringTolerance * radius;
    return true;
}

bool cRotateTool::SpherePoint(const cSeg& ray, cVec3& point) const {
    cSphere sphere;
    sphere.x = centre.x, sphere.y = centre.y, sphere.z = centre.z, sphere.radius = sphereRadius;
    float tFar = 0, tNear = 0;
    if (!sphere.RayIntersect(ray.start, ray.dir, tFar, tNear)) return false;
    point = ray.start + ray.dir * tNear;
    return true;
}

// The direction from the centre to the sphere point, or to the ray point
// nearest the centre when the ray misses the sphere.
cVec3 cRotateTool::DirectionUnderRay(const cSeg& ray) const {
    cVec3 p;
    // The fallback lets a drag continue smoothly when the pointer leaves the sphere's outline.
    if (!SpherePoint(ray, p)) p = ray.ClosestPoint(SegClampStart, centre).point;
    return Unit(p - centre);
}

int cRotateTool::PickHandle() {
    if (!UpdateGeometry()) return 0;
    cSeg ray;
    cVec3 P;
    if (!GetPickRay(ray) || !RayPlane(ray, centre, viewDir, P)) return 0;
    // The outer ring is tested first, on the plane facing the camera. With a radius of 1 and the
    // default tolerance it answers from 0.92 to 1.08, clear of the sphere at 0.86.
    if (std::fabs((P - centre).Length() - radius) <= ringDistance) {
        startDir = Unit(P - centre);
        grabAxis = viewDir;
        return 5;
    }
    cVec3 sp;
    if (!SpherePoint(ray, sp)) return 0;
    startDir = Unit(sp - centre);
    float c[3];
    int k = 0;
    // The dot is the sine of the angle between the touched direction and the ring's plane, so the
    // smallest absolute value marks the nearest ring. The default 0.08 accepts about 4.6 degrees
    // on either side.
    for (int i = 0; i < 3; ++i) c[i] = startDir.Dot(axes[i]);
    for (int i = 1; i < 3; ++i)
        if (std::fabs(c[i]) <= std::fabs(c[k])) k = i;
    if (std::fabs(c[k]) < ringTolerance) {
        // Removes the part along the axis, so the drag angle is measured purely within the ring's
        // plane.
        startDir = Unit(startDir - axes[k] * c[k]);
        grabAxis = axes[k];
        return k + 2;
    }
    // Inside the sphere but off the rings is the trackball, which needs no grabAxis because
    // OnMouseMove derives its axis. In universal mode this area is left unclaimed.
    return universal ? 0 : 1;
}

int cRotateTool::GrabHandle(int handle) {
    if (handle < 1 || handle > 5 || !UpdateGeometry()) return 0;
    cSeg ray;
    cVec3 P;
    if (!GetPickRay(ray) || !RayPlane(ray, centre, viewDir, P)) return 0;
    if (handle == 5) {
        startDir = Unit(P - centre);
        grabAxis = viewDir;
        return 5;
    }
    if (handle == 1 && universal) return 0;
    startDir = DirectionUnderRay(ray);
    if (handle >= 2) {
        const cVec3& axis = axes[handle - 2];
        startDir = Unit(startDir - axis * startDir.Dot(axis));
        grabAxis = axis;
    }
    return handle;
}

bool cRotateTool::OnKeyDown(int key) {
    if (IsWidgetCaptured(this)) return true;
    if (!BeginDrag(*this, &ManipulatorGrabRecord::rotate, key, [this] { return PickHandle(); })) return false;
    // Must follow a successful BeginDrag. Later moves apply the whole turn to these angles instead
    // of adding to the last result, and curDir equal to startDir makes the drawn fan start closed.
    startAngles = *orientation;
    curDir = startDir;
    angle = 0;
    return true;
}

bool cRotateTool::OnKeyUp(int key) {
    return EndDrag(*this, key, [this] { spaceInUse = spaceRequested; });
}

bool cRotateTool::HitTest(bool covered) {
    return HoverHandle(*this, covered, [this] { return PickHandle(); });
}

namespace {
// Into (-180, 180]; a non-finite angle (from a degenerate drag) becomes 0
// rather than spreading into the bound orientation.
float WrapAngle(float a) { return std::isfinite(a) ? WrapAngle180(a) : 0.0f; }
}  // namespace

bool cRotateTool::OnMouseMove() {
    if (!IsWidgetCaptured(this)) return false;
    if (!active || !UpdateGeometry()) return true;
    cSeg ray;
    if (!GetPickRay(ray)) return true;
    cVec3 P;
    bool meets = RayPlane(ray, centre, viewDir, P);
    if (active == 5) {
        curDir = meets ? Unit(P - centre) : cVec3(0, 0, 0);
    } else {
        curDir = DirectionUnderRay(ray);
        if (active >= 2 && active <= 4) {
            const cVec3& axis = axes[active - 2];
            curDir = Unit(curDir - axis * curDir.Dot(axis));
        }
    }
    // A missed plane or a direction along the ring's axis leaves no usable vector; the drag then
    // counts as not turned.
    if (!IsUnit(curDir)) curDir = startDir;

    float dot = startDir.Dot(curDir) / (startDir.Length() * curDir.Length());
    // Rounding can push the dot slightly beyond 1 or -1, where acos would return NaN.
    float turnAngle = dot <= -1 ? 180.0f : (dot >= 1 ? 0.0f : std::acos(dot) * RadToDeg);
    cVec3 axis = Unit(cVec3::Cross(startDir, curDir));
    angle = turnAngle;
    if (active != 1) {
        // The cross product points along grabAxis or against it, which tells the direction of the
        // turn. For equal or opposite directions s is 0 and -grabAxis is used, which is right for
        // 0 and 180 degrees alike.
        float s = Sign(grabAxis.Dot(axis));
        axis = s > 0 ? grabAxis : -grabAxis;
        angle = s * turnAngle;
    }
    if (IsUnit(axis)) {
        // The orientation is relative to the parent space, so the world axis is taken there and
        // normalised again to remove any scale.
        cVec3 w = Unit(TransformDirection(fromWorld, axis));
        if (IsUnit(w)) {
            // The unsigned angle is correct here because the axis already carries the sign; using
            // `angle` would reverse it twice.
            cQuat d = cMat3::RotationAxisAngle(w, turnAngle).ToQuat();
            cQuat s = cMat3::RotationEuler(startAngles.x, startAngles.y, startAngles.z).ToQuat();
            cQuat result = cQuat::Multiply(s, d);  // s first, then d
            cAngles out;
            result.ToAngles(out);
            // Wrapped first, then snapped: 200 becomes -160, and with a step of 15 that becomes
            // -165.
            out.x = SnapValue(WrapAngle(out.x));
            out.y = SnapValue(WrapAngle(out.y));
            out.z = SnapValue(WrapAngle(out.z));
            *orientation = out;
        }
    }
    return true;
}

void cRotateTool::OnRender() {
    if (!UpdateGeometry()) return;
    cViewer* camera = widget_hooks::GetCurrentCamera();
    const float R = radius, r86 = sphereRadius;
    auto hot = [&](int h) { return active == h || (!active && hover == h); };
    widget_hooks::SetDepthState(-1);

    if (active) {
        char text[160];
        const float v[3] = {orientation->x, orientation->y, orientation->z};
        int ring = active >= 2 && active <= 4 ? active - 2 : -1;
        int n = 0;
        // The angle of the dragged ring is bracketed, as in "10.00 [20.00] 30.00" for the Y ring.
        // Three finite floats with brackets and spaces need at most 138 characters, so n stays
        // within the buffer.
        for (int i = 0; i < 3; ++i)
            n += std::snprintf(text + n, sizeof text - n, i == ring ? "%s[%.2f]" : "%s%.2f", i ? " " : "", v[i]);
        cStr label;
        if (active == 1 || active == 5)
            label = cStr("[") + cStr(text) + cStr("]");
        else
            label = cStr(text);
        widget_hooks::DrawText3D(kLabelFont, centre + camera->up * (1.2f * R), kYellow, label.c_str());
    }
    if (active >= 2) {
        float r = active == 5 ? R : r86;
        cVec3 marks[3] = {centre, centre + startDir * r, centre + curDir * r};
        widget_hooks::DrawMarkers3D(marks, 3, ringTolerance * R, kGrey);
        widget_hooks::SetBlendState(4, 5, 15);
        cColor fill = kGrey;
        fill.a = 0.5f;
        widget_hooks::DrawArcFan3D(centre, r, startDir, curDir, kGrey, fill, 5);
    }
    widget_hooks::DrawArc3D(centre, r86, camera->forward, cColor(0, 0, 0, 1), 0, 360);
    widget_hooks::DrawArc3D(centre, R, camera->forward, hot(5) ? kYellow : kWhite, 0, 360);
    for (int i = 0; i < 3; ++i)
        widget_hooks::DrawFacingCircle3D(centre, r86, axes[i], hot(i + 2) ? kYellow : kAxisColors[i], 48);
}

// ---- scale -----------------------------------------------------------------------

cScaleTool::cScaleTool(cVec3* scalePtr, cAngles* orientationPtr, cVec3* positionPtr) {
    toWorld.SetIdentity();
    if (scalePtr && orientationPtr && positionPtr) {
        scale = scalePtr;
        orientation = orientationPtr;
        position = positionPtr;
    }
    // Index 3 belongs to the centre handle: its tip is the pivot, and UpdateGeometry sets its axis
    // to the camera's right.
    for (int i = 0; i < 4; ++i) axes[i] = i < 3 ? UnitAxis(i) : cVec3(1, 0, 0), tips[i] = cVec3(0, 0, 0);
}

cScaleTool::~cScaleTool() {
    ForgetGrab(this, &ManipulatorGrabRecord::scale);
    if (IsWidgetCaptured(this)) ReleaseWidgetCapture();
}

void cScaleTool::SetMatrix(const cMat4& toWorldMatrix) { toWorld = toWorldMatrix; }

bool cScaleTool::UpdateGeometry() {
    if (!scale || !orientation || !position) return false;
    cViewer* camera = widget_hooks::GetCurrentCamera();
    if (!camera) return false;
    cVec3 pivot = TransformPoint(toWorld, *position);
    tips[3] = pivot;
    length = ScreenConstantLength(*camera, pivot, sizePixels);
    if (!(length >= 0.001f) || !IsFiniteVec(pivot)) return false;
    cMat3 turn = cMat3::RotationEuler(orientation->x, orientation->y, orientation->z);
    for (int i = 0; i < 3; ++i) {
        // A negative scale puts the handle on the opposite side, so pulling it outwards still
        // enlarges the magnitude. Zero counts as positive.
        float s = (*scale)[i] < 0 ? -1.0f : 1.0f;
        axes[i] = Unit(TransformDirection(toWorld, turn.GetRow(i) * s));
        if (!IsUnit(axes[i])) return false;
        tips[i] = pivot + axes[i] * length;
    }
    axes[3] = camera->right;
    pickDistance = pickFactor * length;
    if (!GetPickRay(pickRay)) return false;
    cVec3 view = ViewDirection(*camera, pivot);
    for (int i = 0; i < 3; ++i) handleVisible[i] = std::fabs(view.Dot(axes[i])) <= visibleLimit;
    handleVisible[3] = true;
    return true;
}

void cScaleTool::Grab(int i) {
    cSeg line;
    line.Set(tips[3], tips[3] + axes[i], 0.001f);
    grabPoint = NearestOnLine(line, pickRay);
    scaleAtGrab = *scale;
    // The drag multiplies this value, and a zero component could never grow again, so it starts
    // from 1.
    for (int j = 0; j < 3; ++j)
        if (scaleAtGrab[j] == 0) scaleAtGrab[j] = 1;
    factor = cVec3(1, 1, 1);
}

int cScaleTool::PickHandle() {
    if (!UpdateGeometry()) return 0;
    float d[4];
    // Distances are measured to the cubes at the tips, not to the lines leading there. On a tie
    // the later index wins, which favours the centre.
    for (int i = 0; i < 4; ++i) d[i] = handleVisible[i] ? RayDistance(pickRay, tips[i]) : 1e30f;
    int k = 0;
    for (int i = 1; i < 4; ++i)
        if (d[i] <= d[k]) k = i;
    if (!(d[k] < pickDistance)) return 0;
    Grab(k);
    return k + 1;
}

int cScaleTool::GrabHandle(int handle) {
    if (handle < 1 || handle > 4 || !UpdateGeometry()) return 0;
    Grab(handle - 1);
    return handle;
}

bool cScaleTool::OnKeyDown(int key) {
    if (IsWidgetCaptured(this)) return true;
    if (!BeginDrag(*this, &ManipulatorGrabRecord::scale, key, [this] { return PickHandle(); })) return false;
    // Read once at the press, so pressing or releasing Control later does not change the drag. The
    // centre handle ignores it.
    controlAtGrab = active >= 1 && active <= 3 && IsKeyDown(kControlKey);
    return true;
}

bool cScaleTool::OnKeyUp(int key) {
    return EndDrag(*this, key, [this] { controlAtGrab = false; });
}

bool cScaleTool::HitTest(bool covered) {
    return HoverHandle(*this, covered, [this] { return PickHandle(); });
}

bool cScaleTool::OnMouseMove() {
    if (!IsWidgetCaptured(this)) return false;
    // The length from the grab is reused because geometry is not rebuilt during a drag; testing it
    // here protects the division below.
    if (!scale || active < 1 || active > 4 || !(length > 0)) return true;
    cSeg ray;
    if (!GetPickRay(ray)) return true;
    float f[4] = {1, 1, 1, 1};
    int i = active - 1;
    cSeg line;
    line.Set(tips[i], tips[i] + axes[i], 0.001f);
    cVec3 p = NearestOnLine(line, ray);
    cVec3 delta = p - grabPoint;
    float s = Sign(delta.Dot(axes[i]));
    // Relative to the handle's length: with length 2, pulling 1 outwards gives 1.5, so a scale of
    // 2 becomes 3. Pushing 2 inwards gives 0, and further in the factor turns negative and
    // mirrors.
    float g = 1 + delta.Length() * s / length;
    if (!std::isfinite(g)) return true;
    if (!controlAtGrab) {
        f[i] = g;
    } else {
        // With Control held at the press, the other two axes scale and the grabbed one keeps its
        // factor of 1.
        for (int j = 0; j < 3; ++j)
            if (j != i) f[j] = g;
    }
    if (active == 4)
        for (int j = 0; j < 3; ++j) f[j] = handleVisible[j] ? f[3] : 1;
    // Kept unsnapped for OnRender, so the cubes follow the pointer smoothly while the stored scale
    // moves in steps.
    factor = cVec3(f[0], f[1], f[2]);
    cVec3 value(scaleAtGrab.x * f[0], scaleAtGrab.y * f[1], scaleAtGrab.z * f[2]);
    for (int j = 0; j < 3; ++j) {
        bool changed = (active == j + 1 && !controlAtGrab) || (active != j + 1 && controlAtGrab) || active == 4;
        if (changed) value[j] = SnapValue(value[j]);
    }
    *scale = value;
    return true;
}

void cScaleTool::OnRender() {
    if (!scale || !orientation || !position) return;
    // Geometry stays as it was at the grab while dragging. Rebuilding it would flip an axis as
    // soon as its scale turned negative and upset the running measurement.
    if (!active && !UpdateGeometry()) return;
    cViewer* camera = widget_hooks::GetCurrentCamera();
    if (!camera || !(length > 0)) return;
    const float L = length;
    const cVec3 pivot = tips[3];
    auto hot = [&](int h) { return active == h || (!active && hover == h); };
    bool shown[3];
    cVec3 end[3];
    for (int j = 0; j < 3; ++j) {
        shown[j] = handleVisible[j] && (!(active >= 1 && active <= 3 && active != j + 1) || controlAtGrab);
        // In a drag the cube is drawn at its stretched place: with L 2 and a factor of 1.5 it sits
        // 3 from the pivot, while the grey marker stays at the old tip.
        end[j] = active ? pivot + axes[j] * (L * factor[j]) : tips[j];
    }
    cQuat turn = cMat3::RotationEuler(orientation->x, orientation->y, orientation->z).ToQuat();
    if (active) {
        for (int j = 0; j < 3; ++j) {
            if (!shown[j]) continue;
            widget_hooks::DrawColoredLine3D(pivot, tips[j], kGrey);
            widget_hooks::DrawMarkers3D(&tips[j], 1, 0.096f * L, kGrey);
        }
    }
    const cColor dim(105 / 255.0f, 105 / 255.0f, 105 / 255.0f, 1);
    for (int j = 0; j < 3; ++j) {
        if (!shown[j]) continue;
        if (!universal) widget_hooks::DrawColoredLine3D(pivot, end[j], dim);
        widget_hooks::DrawBox3D(end[j], 0.12f * L, hot(j + 1) ? kYellow : kAxisColors[j], turn);
    }
    widget_hooks::DrawBox3D(pivot, 0.12f * L, hot(4) ? kYellow : kWhite, turn);
    if (active) {
        for (int j = 0; j < 3; ++j) {
            // In a Control drag the grabbed axis does not change, so its value gets no label.
            if (!shown[j] || (controlAtGrab && active == j + 1)) continue;
            Label(end[j] + camera->up * (0.2f * L), (*scale)[j]);
        }
    }
}

}  // namespace comms
