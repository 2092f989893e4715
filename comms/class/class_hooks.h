#pragma once
// Upward calls of the class library into the widget table. An empty slot means
// there is no widget table: nothing was added to one, so nothing is removed.

namespace comms {
class cSpline;
class cTransform;
}

namespace comms::class_hooks {

// Manipulator kinds of a transform.
enum ManipulatorKind { kScaleManipulator = 0, kRotateManipulator = 1, kMoveManipulator = 2 };

// Commands of a spline's buttons.
enum SplineCommand { kCenterTransform = 0, kSetUniformSampled = 1, kSetAdaptiveSampled = 2 };

struct Table {
    // Takes the widget with this id out of the widget table, deleting it when
    // deleteWidget is set.
    void (*removeWidgetById)(int id, bool deleteWidget) = nullptr;
    // Takes a transform's manipulator out of the widget table and deletes it;
    // `widget` is the manipulator pointer of that kind.
    void (*destroyManipulator)(int kind, void* widget) = nullptr;
    // Runs a button command of a spline.
    void (*splineCommand)(cSpline* spline, int command) = nullptr;
    // Facts of a renderer texture: level-0 width, height and depth (0 for a
    // cube), pixel format (cImage::Format) and level count; false when the
    // handle names no texture.
    bool (*textureInfo)(int texture, int* width, int* height, int* depth, int* format, int* levels) = nullptr;
    // The per-frame update of a transform's manipulators.
    void (*updateTransform)(cTransform* transform) = nullptr;
    // The per-frame update of a spline's editor.
    void (*updateSpline)(cSpline* spline) = nullptr;
};

Table& Get();

void RemoveWidgetById(int id, bool deleteWidget);
void DestroyManipulator(int kind, void* widget);
void RunSplineCommand(cSpline* spline, int command);
// Absent: false, outputs untouched.
bool TextureInfo(int texture, int* width, int* height, int* depth, int* format, int* levels);
void UpdateTransform(cTransform* transform);
void UpdateSpline(cSpline* spline);

}  // namespace comms::class_hooks
