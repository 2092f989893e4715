/*
 * Turns surface picks into a distance, one step per frame. ProcessInput first brings the shared
 * GeneralPen::MeasureScale in line with the two units, then moves one end of the segment: the
 * first while the pen is up, the second while it is down. Both ends are kept divided by
 * DisplayScale and multiplied back only for drawing. The scene chunk carries the scale together
 * with the units, and reading it sets the remembered units too, so the stored scale is not
 * recomputed at the next frame.
 */
#include "paint/tools/measure_tool.h"
#include "app/frame/paint_room_state.h"

#include <cmath>
#include <cstring>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/members.h"
#include "app/startup/app_main.h"
#include "app/frame/overlay_drawing.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/press_position.h"
#include "ui/panels/panels.h"

namespace paint {

namespace {

constexpr uint32_t kMeasureLineColour = 0xFFFF0000;

// Copies the bit pattern, so 1.0f becomes 0x3F800000 and comes back exactly through BitsFloat; a
// plain conversion would lose the fraction.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// A unit value read from a file; false (and a log line) for values outside
// the unit list, which are not taken.
bool ReadUnit(uint32_t value, int* out) {
    // The unsigned comparison also refuses negative values: -1 arrives as 0xFFFFFFFF. On refusal
    // *out stays as it was.
    if (value >= uint32_t(kUnitCount)) {
        hooks::Log("MeasureTool: unit value %u outside the unit list, ignored", value);
        return false;
    }
    *out = int(value);
    return true;
}

}  // namespace

QUIL_MEMBERS(MeasureTool)
AddIndexMember(&sceneUnits, "SrcValues", "METRICS");
AddIndexMember(&displayUnits, "DstValues", "METRICS");
SetPendingStatic();
AddMember<_float>(&GeneralPen::MeasureScale, "GeneralPen::MeasureScale", "float", sizeof(float));
SetPendingStatic();
AddMember<_float>(&GeneralPen::UnitsScale, "UnitsScale", "float", sizeof(float));
AddMember<_float>(&Length, "Length", "float", sizeof(float));
QUIL_MEMBERS_END

MeasureTool::MeasureTool() {
    RegisterUnitList();
    RegisterMembers();
}

void MeasureTool::UpdateMeasureScale() {
    // Unchanged units leave the scale alone, which is what lets a scale read from a scene chunk
    // survive.
    if (sceneUnits == lastSceneUnits && displayUnits == lastDisplayUnits) return;
    // Display units per scene unit: with 1 per metre for the scene and 100 for the display the
    // scale is 100, and a distance of 2 reads 200.
    GeneralPen::MeasureScale = kUnitsPerMetre[ValidUnit(displayUnits)] / kUnitsPerMetre[ValidUnit(sceneUnits)];
    lastSceneUnits = sceneUnits;
    lastDisplayUnits = displayUnits;
}

void MeasureTool::ProcessInput() {
    UpdateMeasureScale();
    // The pen is down with a tablet's pen or while the mouse draws a stroke.
    const bool down = app::Frame().penDown || app::PaintRoom().strokeActive;
    const bool pressed = down && !wasDown;
    // Updated before the early returns below, so a press beside the surface counts as one press
    // and not as a new one in each frame.
    wasDown = down;
    const scene::SurfacePick& hit = scene::AppScene.PenHit;
    const float s = scene::AppScene.DisplayScale;
    // The first point is where the button went down, also when the frame
    // took the press with later moves (a slow frame sees the pointer past
    // the press).
    scene::SurfacePick press;
    // When this pick misses, the first point stays where the last hover left it.
    if (pressed && s != 0.0f && PickAtViewPoint(scene::LastCursorPosition, press) && press.Hit)
        firstPoint[0] = press.Point.x / s, firstPoint[1] = press.Point.y / s, firstPoint[2] = press.Point.z / s;
    // Off the surface neither end moves, no line is drawn and Length keeps its last value.
    if (!hit.Hit) return;
    if (s == 0.0f) return;
    const float picked[3] = {hit.Point.x / s, hit.Point.y / s, hit.Point.z / s};
    if (down) {
        std::memcpy(secondPoint, picked, sizeof secondPoint);
        const comms::cVec3 a(firstPoint[0] * s, firstPoint[1] * s, firstPoint[2] * s);
        const comms::cVec3 b(secondPoint[0] * s, secondPoint[1] * s, secondPoint[2] * s);
        app::DrawLine3D(a, b, kMeasureLineColour, kMeasureLineColour);
        // Measured on the stored points, so DisplayScale has no influence: differences of 3, 4 and
        // 0 give 5, times the measure scale.
        const float dx = secondPoint[0] - firstPoint[0], dy = secondPoint[1] - firstPoint[1],
                    dz = secondPoint[2] - firstPoint[2];
        Length = std::sqrt(dx * dx + dy * dy + dz * dz) * GeneralPen::MeasureScale;
    } else {
        std::memcpy(firstPoint, picked, sizeof firstPoint);
    }
}

ToolIcon MeasureTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 20;
    return icon;
}

bool MeasureTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    return ui::BuildToolParamsPanel(panel, "MEASURE_TOOL", this);
}

void MeasureTool::WriteSceneChunk(BinStream* stream) {
    if (!stream) return;
    stream->WriteDWORD(int(kMeasureRecordVersion));
    stream->WriteDWORD(int(FloatBits(GeneralPen::MeasureScale)));
    stream->WriteDWORD(sceneUnits);
    stream->WriteDWORD(displayUnits);
}

void MeasureTool::ReadSceneChunk(BinStream* stream) {
    if (!stream) return;
    const uint32_t version = stream->ReadDWORD();
    if (version != 1 && version != 2) return;
    GeneralPen::MeasureScale = BitsFloat(stream->ReadDWORD());
    // A version 1 record ends after the scale, so the units stay as they are.
    if (version != 2) return;
    const uint32_t src = stream->ReadDWORD();
    const uint32_t dst = stream->ReadDWORD();
    int unit = 0;
    // Both values are already read here, so a refused first unit does not shift the second.
    if (ReadUnit(src, &unit)) sceneUnits = lastSceneUnits = unit;
    if (ReadUnit(dst, &unit)) displayUnits = lastDisplayUnits = unit;
}

MeasureTool& GetMeasureTool() {
    static MeasureTool* tool = new MeasureTool();  // lives until exit, like every tool
    return *tool;
}

}  // namespace paint
