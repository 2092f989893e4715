#pragma once
// Length units and the length formatter. Every length the program shows as
// text goes through FormatLength, which applies the two measuring scales
// (display units per scene unit, and the extra text scale) and appends the
// display unit's name.

#include <string>

namespace paint {

// The pen settings' measuring scales.
namespace GeneralPen {
extern float MeasureScale;  // display units per scene unit, initially 1
extern float UnitsScale;    // extra scale of lengths shown as text, initially 1
extern float SceneScale;    // scale of the scene, initially 1; shown lengths are divided by it
}  // namespace GeneralPen

// The unit list "METRICS": 0 metres .. 7 miles (value = index).
constexpr int kUnitCount = 8;
constexpr int kDefaultUnit = 1;  // millimetres
extern const char* const kUnitItems[kUnitCount];
extern const float kUnitsPerMetre[kUnitCount];
extern const char* const kUnitNames[kUnitCount];
// Registers the "METRICS" list when it is still empty.
void RegisterUnitList();
// A unit value as an index into the tables; values outside the list count
// as the default unit.
int ValidUnit(int unit);

// The display unit the formatter names: the measure tool's display units.
int DisplayUnit();
const char* UnitName();

// MeasureScale x UnitsScale x value, printed with a precision that suits its
// size, then the unit name. The text is built in one of four buffers chosen
// by slot (0-3, taken modulo 4), so four results may appear in one line.
const char* FormatLength(float value, int slot);

}  // namespace paint
