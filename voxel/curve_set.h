#pragma once
// A set of spline curves of the voxel tool: the tool keeps one for the curves
// mode, one for the text mode and a scratch set of the stroke modes. This
// holds the selection and edit state the tool reads; the curve records and
// their editing join it with the curve code.

#include <cstdint>

#include "ClassEngine/baseclass.h"

class BinStream;

namespace voxel {

class CurveSet : public BaseClass {
public:
    static constexpr const char* kClassName = "CurveSet";
    const char* GetClassName() const override { return kClassName; }

    int curveCount = 0;
    int currentCurve = -1;  // -1 none
    int currentPoint = -1;  // -1 none
    int anchorPoint = -1;
    // 0 idle; 1 after a radius drag began, 3 after a point was inserted; the
    // voxel tool sets other values while it drags.
    int editState = 0;
    // The point under the cursor, -1 none (the tool's per-frame pick).
    int hoverPoint = -1;

    // Draws every curve's mesh with the shader once per symmetry copy of
    // the current volume, then restores the identity world matrix.
    void DrawMeshes(int shader);

    // The set's record (version word 0xC00D0003 first), and its reader
    // (probe: the stroke points may be 52 bytes); false leaves the set as
    // it was.
    void Write(BinStream& stream);
    bool Read(BinStream& stream, bool probe);

    // Drops every curve and the selection.
    void Clear() {
        curveCount = 0;
        currentCurve = currentPoint = anchorPoint = hoverPoint = -1;
        editState = 0;
    }
};

}  // namespace voxel
