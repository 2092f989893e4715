#pragma once
// The handle kinds that the placers put into the view: a cube on a line from
// a linked handle, an arrow, a ring whose drag sizes it, two rotators (a
// sector on an axis and a circle facing the camera), a sphere, a disc, a
// frame band, and the connectors that move a face or an edge of linked
// handles. Links are plain pointers to handles of the same placer.
//
// A typed value (the scheme's space-bar entry) is applied in the kind's
// next Draw, which sets DragState 2; a handle moved by a connector or a
// sphere handle is moved at most once per frame (Moved).

#include "voxel/primitives/handles.h"

namespace voxel {

// A cube at Distance along DirA from its link (or at its own position); its
// value is its distance in percent of the distance at the grab (constraint
// 7 or 8) or a scale rate of its window offset (constraint 16).
class CubePrim : public ObjectBasedPrim {
public:
    CubePrim();
    comms::cVec3 DirA{0, 0, 1};  // from the link to the cube; the drag line
    comms::cVec3 DirB{0, 1, 0};  // the cube's second axis
    float Distance = 0;
    comms::cVec3 Offset{0, 0, 0};
    float ScreenSize = 6;  // pixels; 0 or less: a tenth of the link distance
    float ScaleFactor = 1;
    BaseDrawingPrim* Link = nullptr;

    void Draw(uint32_t colour) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
};

// A cone at TipOffset along Dir from its base handle, whose drag moves the
// base (and the target) along; with Ctrl in steps of half SnapStep. Its
// value is the distance moved along Dir since the grab.
class ArrowPrim : public ObjectBasedPrim {
public:
    ArrowPrim();
    comms::cVec3 Dir{0, 1, 0};
    float TipOffset = 6;
    float SnapStep = 1;  // the grid step at construction
    float SnapRest = 0;  // movement not yet taken as a snap step
    float ScreenSize = 0;  // width in pixels; 0 means 12
    BaseDrawingPrim* Base = nullptr;
    BaseDrawingPrim* Target = nullptr;  // moves with the base

    void Draw(uint32_t colour) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
};

// A ring at T between From and To; dragging scales Radius by the pointer's
// distance from the ring. Its value is Radius / ValueScale.
class RingRadiusPrim : public ObjectBasedPrim {
public:
    RingRadiusPrim();
    BaseDrawingPrim* From = nullptr;
    BaseDrawingPrim* To = nullptr;
    float T = 0;
    float Radius = 0;
    float ValueScale = 1;

    void Draw(uint32_t colour) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
};

// A sector at Distance along Dir from its centre handle, turning about Axis
// through the centre; the last step's turn is in DeltaRotation (Ctrl: 45
// degree steps at double speed). Its value is the angle of the grab
// direction, in degrees.
class RotatorPrim : public ObjectBasedPrim {
public:
    RotatorPrim();
    comms::cVec3 Dir{0, 1, 0};
    comms::cVec3 Axis{0, 0, 1};
    float Distance = 6;
    comms::cMat4 DeltaRotation;
    float StepAngle = 0;   // radians, the last step
    float TotalAngle = 0;  // radians since the grab
    float SnapRest = 0;
    BaseDrawingPrim* Centre = nullptr;

    void Draw(uint32_t colour) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
};

// A sphere of ScreenSize pixels; picked by PickRadius (world) or by its
// drawn sphere grown by half.
class BoundSpherePrim : public ObjectBasedPrim {
public:
    BoundSpherePrim();
    float WorldRadius = 0;  // set by every draw
    float PickRadius = 0;
    float ScreenSize = 2.5f;

    void Draw(uint32_t colour) override;
    float HitTest(comms::cSeg ray) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
};

// A circle facing the camera around Centre (or its own position), hit inside
// Radius.
class CircleBoundPrim : public ObjectBasedPrim {
public:
    CircleBoundPrim();
    float Radius = 10;
    BaseDrawingPrim* Centre = nullptr;

    void Draw(uint32_t colour) override;
    float HitTest(comms::cSeg ray) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
};

// A circle facing the camera around its centre handle, hit on the band 0.9
// to 1.1 of Radius; dragging turns about the view direction. Its value is
// the angle turned since the grab, in degrees.
class CircleRotatorPrim : public ObjectBasedPrim {
public:
    CircleRotatorPrim();
    float Radius = 10;
    comms::cMat4 DeltaRotation;
    float StepAngle = 0, TotalAngle = 0, SnapRest = 0;
    BaseDrawingPrim* Centre = nullptr;

    void Draw(uint32_t colour) override;
    float HitTest(comms::cSeg ray) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
};

// A rectangular frame around Pos in the plane of AxisU and AxisV, hit on the
// band between its outer and inner rectangle (full widths), dragged in the
// view plane.
class PlaneBoundPrim : public ObjectBasedPrim {
public:
    PlaneBoundPrim();
    comms::cVec3 AxisU{0, 0, 0}, AxisV{0, 0, 0};
    float OuterU = 0, OuterV = 0, InnerU = 0, InnerV = 0;
    uint8_t DrawOuter = 0, DrawInner = 0;
    float FillOpacity = 0;

    void Draw(uint32_t colour) override;
    float HitTest(comms::cSeg ray) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
    // Corner c: 0-3 of the outer rectangle, 4-7 of the inner one.
    comms::cVec3 Corner(int c) const;
};

// A small cube at the middle of three or more corner handles, whose drag
// moves them all (Ctrl: along the face normal).
class ActiveFaceConnector : public ObjectBasedPrim {
public:
    ActiveFaceConnector();
    DynArray<BaseDrawingPrim*> Corners;

    void Draw(uint32_t colour) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
};

// A line between two handles, drawn as a cylinder while used, whose drag
// moves both ends.
class ActiveLineConnector : public ObjectBasedPrim {
public:
    ActiveLineConnector();
    BaseDrawingPrim* From = nullptr;
    BaseDrawingPrim* To = nullptr;

    void Draw(uint32_t colour) override;
    void Drag(float lastX, float lastY, float curX, float curY) override;
};

// A plain line between two handles; never hit, never dragged.
class PassiveLineConnector : public ObjectBasedPrim {
public:
    PassiveLineConnector();
    BaseDrawingPrim* From = nullptr;
    BaseDrawingPrim* To = nullptr;

    void Draw(uint32_t colour) override;
    void Drag(float, float, float, float) override {}
};

// A circle of radius r around c in the plane facing the camera: 64 line
// segments in the colour.
void DrawViewCircle(const comms::cVec3& c, float r, uint32_t colour);

}  // namespace voxel
