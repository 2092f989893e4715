#pragma once
// The handles of the primitive placers: small widgets in the 3D view that
// the user grabs to move, size and turn a shape. A handle knows nothing of
// the shape; it draws itself, answers how deep the pick ray hits it and
// moves itself (and what it is linked to) for a mouse move. The scheme that
// owns it (voxel/primitives/placers.h) picks, drags and draws its handles
// every frame and reads them back into the shape.
//
// Also here: the drag projection every kind uses, the shared cache of
// handle meshes, the segment frame that places a unit mesh (extent -1..1)
// between two points, and the ray tests of the handles and the gizmo.
// Main thread only.

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "comms/widgets/picking.h"

namespace comms {
class BaseMesh;
class PolyMesh;
class cViewer;
}  // namespace comms

namespace voxel {

// The answer of a pick test that misses: the largest float.
inline constexpr float kHandleMiss = 3.4028235e38f;

// What ObjectBasedPrim::ProjectDragPoint projects onto (the handle's
// Constraint). Values not listed act as kDragViewPlane.
enum DragConstraint : int {
    kDragViewPlane = 0,    // the plane through Anchor facing the camera
    kDragLineX = 1,        // the line through Anchor along world X
    kDragLineY = 2,
    kDragPlaneXY = 3,      // the plane through Anchor with normal world Z
    kDragLineZ = 4,
    kDragPlaneXZ = 5,      // normal world Y
    kDragPlaneYZ = 6,      // normal world X
    kDragFree = 7,         // view plane; X, Y or Z held: that world line; Ctrl: FreeAxis
    kDragCustomLine = 8,   // the line along LineAxis
    kDragCustomPlane = 16  // the plane with normal PlaneNormal
};

// The colours of the world axes.
inline constexpr uint32_t kAxisColours[3] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu};

class BaseDrawingPrim : public BaseClass {
public:
    comms::cVec3 Pos{0, 0, 0};        // world position
    comms::cVec3 Anchor{0, 0, 0};     // where the drag plane or line passes
    comms::cVec3 GrabPos{0, 0, 0};    // Pos when the handle was grabbed
    comms::cVec3 DragPoint{0, 0, 0};  // the last projected point
    comms::cVec3 FreeAxis{0, 1, 0};   // the line of a Ctrl drag under kDragFree
    int32_t HoldCountdown = 0;        // frames still held after a grab
    int32_t DragState = 0;            // non-zero while dragged; 2 after a typed value
    uint8_t Hovered = 0;
    uint8_t Passive = 0;  // the default mesh pick never hits it
    uint8_t Visible = 1;
    uint8_t Moved = 0;    // moved this frame from outside a drag
    uint8_t LowPriority = 0;
    uint8_t Enabled = 1;
    uint8_t Selected = 0;
    uint8_t ValueEdited = 0;  // a typed value waits for the next Draw
    uint8_t HasValue = 0;     // Value carries a number (a radius, a length)
    float OldValue = 0;
    float Value = 0;
    int32_t Constraint = kDragViewPlane;
    int32_t LockedAxis = -1;  // 0, 1, 2 while X, Y or Z locks a free drag
    comms::cVec3 LineAxis{0, 0, 0};
    comms::cVec3 PlaneNormal{0, 0, 0};
    uint32_t Color = 0xff00ff00u;  // ARGB when neither hovered, selected nor disabled

    // Draws the handle in the ARGB colour.
    virtual void Draw(uint32_t colour) { (void)colour; }
    // The depth of the hit along the ray plus the kind's bias; kHandleMiss
    // when missed. Smaller wins.
    virtual float HitTest(comms::cSeg ray) {
        (void)ray;
        return kHandleMiss;
    }
    // Moves the handle for a pointer move from (lastX, lastY) to (curX,
    // curY), pointer coordinates (app::GetCursorPos2D).
    virtual void Drag(float lastX, float lastY, float curX, float curY) {
        (void)lastX, (void)lastY, (void)curX, (void)curY;
    }
};

// A handle drawn from a mesh of the handle mesh cache.
class ObjectBasedPrim : public BaseDrawingPrim {
public:
    ObjectBasedPrim() { Transform.SetIdentity(); }

    comms::PolyMesh* PickMesh = nullptr;  // the cache's; never owned
    comms::BaseMesh* RenderMesh = nullptr;
    comms::cMat4 Transform;  // model matrix of both meshes
    uint8_t PickBySphere = 0;

    void Draw(uint32_t colour) override { DrawMesh(colour); }
    // Disabled or passive: a miss. The mesh, or without one (or with
    // PickBySphere) the sphere through the transformed origin and (1, 1, 1).
    float HitTest(comms::cSeg ray) override;

    // The ray under the pointer point projected onto the Constraint's plane
    // or line through Anchor, stored in DragPoint. False only for a plane
    // parallel to the ray; DragPoint then keeps its value.
    bool ProjectDragPoint(float x, float y);
    // The default draw: RenderMesh through "raw" with Transform, or while
    // dragged along a locked axis the axis cone in the axis colour.
    void DrawMesh(uint32_t colour);
    // Binds the cache entry of the file.
    void SetMesh(const char* file, bool decimating);
    // Anchor at Pos, then Pos moves by the projection of the current point
    // minus that of the last one.
    void TranslatingDrag(float lastX, float lastY, float curX, float curY);

protected:
    // Anchor = at; P1 and P0 of the current and the last point.
    void ProjectPair(const comms::cVec3& at, float lastX, float lastY, float curX, float curY, comms::cVec3& p0,
                     comms::cVec3& p1);
};

// One entry of the handle mesh cache: both meshes may be null (the file
// could not be read).
class HandleMeshEntry : public BaseClass {
public:
    ~HandleMeshEntry() override;
    DString FileName;
    comms::BaseMesh* Render = nullptr;
    comms::PolyMesh* Mesh = nullptr;
    bool Decimating = false;
    uint32_t Generation = 0;  // the renderer Render's buffers belong to
};

// The entry of the file name, compared byte for byte (two spellings of one
// file are two entries); loaded on first use with the decimating or the
// smooth preview builder. Never null; entries live until the program ends.
HandleMeshEntry* GetHandleMesh(const char* file, bool decimating);

// The ray under a pointer point (app::GetCursorPos2D coordinates).
comms::cSeg HandlePickRay(float x, float y);
// The current camera, or null.
comms::cViewer* HandleCamera();
// The unit direction the camera looks along ((0, 0, -1) without a camera).
comms::cVec3 HandleViewDirection();

// The window x of a world point (clipped to the view).
float HandleWindowX(const comms::cVec3& p);

// The world length that `pixels` window pixels span at the point; 0 when
// the projection gives no distance (no camera, a point at the eye).
float PixelsToWorld(const comms::cVec3& point, float pixels);

// The matrix (row vectors) that puts a unit mesh along p1 -> p2: origin at
// p1 + t (p2 - p1), the mesh's Y along the segment (or *axis), X and Z
// across; width and length scale across and along relative to |p2 - p1|.
// side is the across direction to keep (world X when null); sideMode 2
// swaps the two across axes. p1 equal to p2 gives a zero-size frame at p1.
comms::cMat4 MakeSegmentFrame(const comms::cVec3& p1, const comms::cVec3& p2, float t, float width, float length,
                              int sideMode, const comms::cVec3* side = nullptr, const comms::cVec3* axis = nullptr);

// Distances along the ray (its unit direction) or kHandleMiss.
float RayHitSphere(const comms::cSeg& ray, const comms::cVec3& centre, float radius);
float RayHitTriangle(const comms::cSeg& ray, const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c);
// The nearest hit over a fan of every polygon of three or more corners,
// corners taken through the matrix.
float RayHitMesh(const comms::cSeg& ray, const comms::PolyMesh& mesh, const comms::cMat4& transform);

// Draws the cached mesh of the file stretched from p1 to p2 (its Y extent
// -1..1 along the segment, X and Z scaled by radius) in the colour; nothing
// without the mesh or for p1 on p2.
void DrawMeshAlongSegment(const char* file, const comms::cVec3& p1, const comms::cVec3& p2, float radius,
                          uint32_t colour);

// The "raw" shader bound (with the scene's constants), its "Color" set to
// the ARGB colour (as RGBA, 0..1) and the mesh drawn through it with the
// matrix as world transform, then the identity put back; nothing without
// the shader, its constant or the mesh.
void DrawRawMesh(comms::BaseMesh* mesh, const comms::cMat4& transform, uint32_t colour);
// The same with an RGBA colour, without the scene's constants.
void DrawRawMeshRGBA(comms::BaseMesh* mesh, const comms::cMat4& transform, const float rgba[4]);

}  // namespace voxel
