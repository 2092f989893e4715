#include "paint/pens/stroke_queue.h"

#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_geometry.h"
#include "ui/options/option_values.h"

namespace paint {

using comms::cVec3;

DynArray<QueuedStrokePoint> StrokePointQueue;
bool StrokeTrailing = false;

namespace {

constexpr int kLeftButton = 1;

bool TrailingActive() { return StrokeTrailing && app::IsKeyPressed(kLeftButton); }

}  // namespace

// The frame step paints each frame's pointer hit itself. Points are queued
// only for a stroke that trails the pen (StrokeTrailing), which no stroke
// sets yet: queued beside the frame's own dab every frame, each point would
// be painted twice, and with the queue taken in the frame it is filled no
// line is left to draw (DrawStrokePointQueue).
void PushStrokePoint(const QueuedStrokePoint& point) { StrokePointQueue.Add(point); }

bool HasStrokePoints() {
    const int n = StrokePointQueue.NValues;
    return n > 3 || (n > 0 && !TrailingActive());
}

float StrokeTrailingDistance(const cVec3& point) {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return 0.0f;
    cVec3 a = point, b = point + camera->forward;
    WorldToScreenClipped(a);
    WorldToScreenClipped(b);
    const float dx = a.x - b.x, dy = a.y - b.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    return length > 0 ? 8.0f / (0.5f * length) : 0.0f;
}

bool TakeStrokePointTrailing(QueuedStrokePoint& out, bool trailing, float distance) {
    DynArray<QueuedStrokePoint>& q = StrokePointQueue;
    const int n = q.NValues;
    if (trailing && n > 0) {
        out = q[0];
        if (n <= 1) return true;
        const QueuedStrokePoint last = q[n - 1];
        const float d = out.Position.Distance(last.Position);
        if (d > distance) {
            q.RemoveRange(0, n - 2);
            q[0].Position = last.Position + (out.Position - last.Position) * (distance / d);
            out.Position = q[0].Position;
        }
        return true;
    }
    if (n == 0) return false;
    out = q[0];
    q.RemoveRange(0, 1);
    int drop = 0;
    while (drop < q.NValues && q[drop].PenDown == 0) ++drop;
    if (drop) q.RemoveRange(0, drop);
    return true;
}

bool TakeStrokePoint(QueuedStrokePoint& out) {
    const bool trailing = TrailingActive();
    const int n = StrokePointQueue.NValues;
    const float distance = trailing && n > 0 ? StrokeTrailingDistance(StrokePointQueue[n - 1].Position) : 0.0f;
    return TakeStrokePointTrailing(out, trailing, distance);
}

void DrawStrokePointQueue() {
    const float* c = ui::opt::GeneralPen.Color;
    const uint32_t colour = PackColor(c[0] * 255, c[1] * 255, c[2] * 255, c[3] * 255);
    const DynArray<QueuedStrokePoint>& q = StrokePointQueue;
    for (int i = 0; i + 1 < q.NValues; ++i) app::DrawLine3D(q[i].Position, q[i + 1].Position, colour, colour);
}

bool StrokeHasPendingPoints() { return HasStrokePoints(); }

void FeedStroke() {
    QueuedStrokePoint point;
    // Each taken point is cast onto the model and painted; while trailing,
    // the oldest record stays, so one dab per frame.
    if (TrailingActive()) {
        if (TakeStrokePoint(point)) {
            const float p[3] = {point.Position.x, point.Position.y, point.Position.z};
            SetCursorHit(p, true);
            ApplyFrameDab();
        }
        return;
    }
    while (TakeStrokePoint(point)) {
        const float p[3] = {point.Position.x, point.Position.y, point.Position.z};
        SetCursorHit(p, true);
        ApplyFrameDab();
    }
}

}  // namespace paint
