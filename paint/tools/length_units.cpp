/*
 * Turns a length into short text that ends with the display unit's name. FormatLength multiplies
 * the value by two global scales, picks the decimals from the size of the result and prints into
 * one of four shared buffers. The unit comes from the measure tool and affects only the name:
 * changing it alone does not convert the number.
 */
#include "paint/tools/length_units.h"

#include <cmath>
#include <cstdio>

#include "ClassEngine/baseclass.h"
#include "paint/tools/measure_tool.h"

namespace paint {

namespace GeneralPen {
float MeasureScale = 1.0f;
float UnitsScale = 1.0f;
float SceneScale = 1.0f;
}  // namespace GeneralPen

const char* const kUnitItems[kUnitCount] = {"METERS", "MILLIMETERS", "CENTIMETERS", "KILOMETERS",
                                            "FOOTS",  "INCHES",      "YARDS",       "MILES"};
const float kUnitsPerMetre[kUnitCount] = {1.0f, 1000.0f, 100.0f, 0.001f, 3.28083f, 39.36996f, 1.09361f, 0.0006213712f};
const char* const kUnitNames[kUnitCount] = {"m", "mm", "cm", "km", "ft", "in", "yd", "mi"};

namespace {

constexpr int kFormatBufferSize = 32;
char g_buffers[4][kFormatBufferSize];

}  // namespace

void RegisterUnitList() {
    Enumerator* list = EnumeratorRegistry::GetOrCreate("METRICS");
    // A list that already has entries is left alone, so repeated calls add no duplicates.
    if (list->GetCount() != 0) return;
    for (int i = 0; i < kUnitCount; ++i) list->Add(kUnitItems[i], i);
}

int ValidUnit(int unit) { return unit >= 0 && unit < kUnitCount ? unit : kDefaultUnit; }

int DisplayUnit() { return ValidUnit(GetMeasureTool().displayUnits); }
const char* UnitName() { return kUnitNames[DisplayUnit()]; }

const char* FormatLength(float value, int slot) {
    // The second modulo brings negative slots into range: -1 becomes 3. The text lasts until the
    // next call with the same slot.
    char* out = g_buffers[((slot % 4) + 4) % 4];
    const float v = GeneralPen::MeasureScale * GeneralPen::UnitsScale * value;
    const float a = std::fabs(v);
    const char* unit = UnitName();
    // Written as a negation so that NaN, which fails the comparison, enters this branch and is
    // printed with "%g".
    if (!(a < 1000.0f)) {
        // "%d" of the value cut to an integer; beyond the int range (or not
        // a number) the text says so rather than printing a wrapped value.
        if (std::isfinite(v) && a < 2147483648.0f)
            std::snprintf(out, kFormatBufferSize, "%d%s", int(v), unit);
        else
            std::snprintf(out, kFormatBufferSize, "%g%s", double(v), unit);
        return out;
    }
    // Larger values get fewer decimals: 0.5 prints as 0.5000, 25 as 25.00 and 250 as 250.0.
    const char* format = a < 0.00001f ? "%f%s"
                         : a < 0.0001f ? "%.07f%s"
                         : a < 0.001f  ? "%.06f%s"
                         : a < 0.01f   ? "%.05f%s"
                         : a < 1.0f    ? "%.04f%s"
                         : a < 10.0f   ? "%.03f%s"
                         : a < 100.0f  ? "%.02f%s"
                                       : "%.01f%s";
    std::snprintf(out, kFormatBufferSize, format, double(v), unit);
    return out;
}

}  // namespace paint
