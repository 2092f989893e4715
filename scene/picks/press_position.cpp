#include "scene/picks/press_position.h"

#include "app/input/input_queries.h"

namespace scene {

float LastCursorPosition[2] = {0.0f, 0.0f};

void RecordPressPosition() { app::GetCursorPos2D(LastCursorPosition); }

}  // namespace scene
