/*
 * Forwards calls through the function pointers of one process-wide table. Each wrapper reads its
 * slot and makes the call only when the slot is set, so callers need no check of their own.
 */
#include "comms/class/class_hooks.h"

namespace comms::class_hooks {

Table& Get() {
    // Built on the first call, so code that runs during static initialisation also finds a table,
    // with its slots null.
    static Table table;
    return table;
}

void RemoveWidgetById(int id, bool deleteWidget) {
    if (auto fn = Get().removeWidgetById) fn(id, deleteWidget);
}

void DestroyManipulator(int kind, void* widget) {
    if (auto fn = Get().destroyManipulator) fn(kind, widget);
}

void RunSplineCommand(cSpline* spline, int command) {
    if (auto fn = Get().splineCommand) fn(spline, command);
}

bool TextureInfo(int texture, int* width, int* height, int* depth, int* format, int* levels) {
    if (auto fn = Get().textureInfo) return fn(texture, width, height, depth, format, levels);
    return false;
}

}  // namespace comms::class_hooks

namespace comms::class_hooks {

void UpdateTransform(cTransform* transform) {
    if (auto fn = Get().updateTransform) fn(transform);
}

void UpdateSpline(cSpline* spline) {
    if (auto fn = Get().updateSpline) fn(spline);
}

}  // namespace comms::class_hooks
