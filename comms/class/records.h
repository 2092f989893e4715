#pragma once
// Ready-made reflected records that other records embed as object members: a
// colour editor, an image swatch bound to a file, a transform with on-screen
// manipulators, and a spline made of nodes.
//
// The widgets these records own (manipulators, node handles, the spline's own
// editing widget) live in the widget table; the records take them out through
// class_hooks when they are released or reset.

#include <cstdint>

#include "comms/class/class.h"
#include "comms/class/class_list.h"
#include "comms/core/curve.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"

namespace comms {

class cScaleTool;
class cRotateTool;
class cMoveTool;

class cColorEdit : public cClass {
public:
    cColor m_Color;
    cVec3 m_Modulator;  // value, minimum, maximum

    cColorEdit();
    COMMS_REFLECTED_CLASS(cColorEdit, "cColorEdit")
    bool IsClass() override { return true; }
    void RegisterMembers() override;
    void SetDefaults() override;
};

class cImageSwatchFile : public cClass {
public:
    int32_t Image = -1;  // texture handle loaded from File; -1 for none
    cStr File;
    cStr Info;
    cStr LoadedFile;     // the path Image was loaded from; not a member

    cImageSwatchFile();
    ~cImageSwatchFile() override;
    COMMS_REFLECTED_CLASS(cImageSwatchFile, "cImageSwatchFile")
    bool IsClass() override { return true; }
    void RegisterMembers() override;
    void SetDefaults() override;
    // " - " and the file name, appended to the row caption; empty without one.
    cStr GetTreeCaption(bool* append) override;
    // Per shown frame: loads File into Image when needed, follows a change of
    // File and describes the texture in Info.
    void Update() override;
    // Rebuilds Info from Image ("256 x 128, Rgba8, 2D, 9 mipmaps").
    void DescribeImage();
};

class cTransform : public cClass {
public:
    cVec3 Scale;
    cAngles Rotate;  // Euler angles in degrees
    cVec3 Translate;
    int32_t ShowManipulator = 0;  // position in "cTransform_Manipulator"
    bool ObjectSpace = false;
    cScaleTool* ScaleManipulator = nullptr;    // owned, in the widget table
    cRotateTool* RotateManipulator = nullptr;  // owned
    cMoveTool* MoveManipulator = nullptr;      // owned
    cMat4 ObjectMatrix;
    cMat4 InverseObjectMatrix;

    cTransform();
    ~cTransform() override;
    COMMS_REFLECTED_CLASS(cTransform, "cTransform")
    bool IsClass() override { return true; }
    void RegisterMembers() override;
    void SetDefaults() override;
    void FreeResources() override;
    // Takes the manipulators out of the widget table first.
    void ResetToDefaults(void* object) override;
    // Creates, feeds and removes the manipulators after ShowManipulator
    // (through class_hooks; nothing without a widget table).
    void Update() override;
    // "ObjectSpace" applies only to "Move", "Rotate" and "Universal".
    bool IsMemberEnabled(const char* memberName) override;
};

class cSpline_Node : public cClass {
public:
    cVec3 CV0;
    cVec3 EP;
    cVec3 CV1;
    cVec3 SavedEP;  // kept by the spline editor; not a member
    int32_t HandleCV0 = -1, HandleEP = -1, HandleCV1 = -1;  // widget ids

    cSpline_Node();
    ~cSpline_Node() override;
    COMMS_REFLECTED_CLASS(cSpline_Node, "cSpline_Node")
    bool IsClass() override { return true; }
    void RegisterMembers() override;
    void SetDefaults() override;
    void FreeResources() override;
    // Takes the handle widgets out of the widget table first.
    void ResetToDefaults(void* object) override;
    // "<index + 1>. Node".
    cStr GetCaption() override;
};

class cSpline : public cClass {
public:
    cTransform Transform;
    cClassList<cSpline_Node> Nodes;
    bool Closed = false;
    int32_t SetUniformSampledNodeCount = 10;
    float SetAdaptiveSampledMaxErrSq = 100.0f;
    int32_t EditingWidget = -1;  // widget id of the spline's own widget side
    // Segment cache, one per pair of consecutive nodes (count 0: stale):
    // control points, normalised arc length at the end (param), bounding
    // sphere and the arc length from the curve's start (length).
    cList<CubicBezier> SampledCurve;
    cBounds SampleBounds;  // box of all segment control points

    cSpline();
    ~cSpline() override;
    COMMS_REFLECTED_CLASS(cSpline, "cSpline")
    bool IsClass() override { return true; }
    void RegisterMembers() override;
    void SetDefaults() override;
    void FreeResources() override;
    // Takes the editing widget out of the widget table (deleting it) first.
    void ResetToDefaults(void* object) override;

    // "Spline", or "<index + 1>. Spline" inside a list of splines.
    cStr GetCaption() override;
    // Shows or hides the editor after the placement's manipulator choice
    // (through class_hooks).
    void Update() override;

    // The button commands (run by the spline editor through class_hooks).
    void CenterTransform();
    void SetUniformSampled();
    void SetAdaptiveSampled();

    // Curve queries. They belong to the spline editor and are defined by the
    // widget library (comms/widgets/spline_edit.cpp): link it to call them.
    // Each but the two range reads first rebuilds a stale cache.
    struct Location {
        int32_t segment = 0;
        float t = 0;
    };
    int SegmentCount() const;  // from the nodes: n, or n - 1 when open
    void RebuildSegments();
    float TotalLength();
    void LengthRange(int segment, float& start, float& end) const;
    void ParamRange(int segment, float& start, float& end) const;
    Location LocateByLength(float s);
    Location LocateByLengthExact(float s);
    Location LocateByParam(float u);
    cVec3 PointAt(const Location& at);
    cVec3 TangentAt(const Location& at);
    cVec3 PointAtParam(float u);
};

}  // namespace comms
