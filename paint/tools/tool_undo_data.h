#pragma once
// What the undo records of the paint model reach of the curve tool and the
// surface sculpt tool.

#include <cstdint>
#include <vector>

namespace paint {

// The five point arrays of the curve tool's curve, one entry per point.
struct CurveArrays {
    std::vector<float> positions;  // 3 floats per point
    std::vector<float> vectors;    // 3 floats per point
    std::vector<uint32_t> first;
    std::vector<uint32_t> second;
    std::vector<uint8_t> flags;
};

// The registry id of the active tool when it is the curve tool, else -1.
int ActiveCurveToolId();
// Copies the curve of the curve tool with that registry id; false when no
// such tool exists.
bool GetCurveArrays(int toolId, CurveArrays& out);
// Clears that tool's curve, takes the arrays (points beyond them at the
// tool's default point) and rebuilds the curve's derived data; false when no
// such tool exists.
bool SetCurveArrays(int toolId, const CurveArrays& in);

// The sculpt tool's selection value of every vertex (*count values), or
// null.
float* SculptSelectionValues(int* count);
// Lets the sculpt tool refresh its lists after its selection values changed.
void RefreshSculptSelection();

}  // namespace paint
