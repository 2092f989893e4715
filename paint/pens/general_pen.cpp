/*
 * Maps reflected names of the general pen to float members of the options. Reads and writes go
 * through one lookup that returns a pointer into the live options, so a written value is what the
 * next read gives. The 2-D shape query instead asks whichever pen is current.
 */
#include "paint/pens/general_pen.h"

#include <cstring>

#include "paint/pens/pen_shape.h"
#include "ui/options/option_values.h"

namespace paint {

float CurvatureRingRadius = 4.0f;

namespace {

// The prefix is compared without its closing zero, so "GeneralPen::Falloff" leaves "Falloff" to be
// matched whole and with case. A null name, another prefix or an unlisted member gives null, which
// both callers check.
float* Value(const char* name) {
    constexpr const char kPrefix[] = "GeneralPen::";
    if (!name || std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return nullptr;
    const char* member = name + sizeof kPrefix - 1;
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    static const struct {
        const char* name;
        float ui::opt::GeneralPenOptions::*value;
    } kValues[] = {
        {"PenRadius", &ui::opt::GeneralPenOptions::PenRadius},
        {"DeepDegree", &ui::opt::GeneralPenOptions::DeepDegree},
        {"PenRotation", &ui::opt::GeneralPenOptions::PenRotation},
        {"ColorOpacity", &ui::opt::GeneralPenOptions::ColorOpacity},
        {"SpecularDegree", &ui::opt::GeneralPenOptions::SpecularDegree},
        {"Falloff", &ui::opt::GeneralPenOptions::Falloff},
        {"FocalShift", &ui::opt::GeneralPenOptions::FocalShift},
    };
    for (const auto& v : kValues)
        if (std::strcmp(member, v.name) == 0) return &(pen.*v.value);
    return nullptr;
}

}  // namespace

bool GetPenParam(const char* name, float* out) {
    const float* v = Value(name);
    if (!v || !out) return false;
    *out = *v;
    return true;
}

void SetPenParam(const char* name, float value) {
    if (float* v = Value(name)) *v = value;
}

// The current pen's distance to the outline of its picture; a pen without
// an outline lies far inside everywhere.
float PenShapeValue2D(float x, float y) { return CurrentPen ? CurrentPen->EdgeDistance(x, y) : 1000.0f; }

}  // namespace paint
