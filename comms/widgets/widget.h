#pragma once
// The widget base and the global widget table: 33 layers of widgets, drawn
// bottom first and fed the frame's input events top first. The table owns the
// widgets registered in it and deletes them; it defers deletions and raises
// asked for while it walks its layers, so a handler may delete any widget,
// itself included.

#include "comms/core/str.h"

namespace comms {

class cTheme;

class cWidget {
public:
    virtual ~cWidget() = default;
    virtual bool OnKeyDown(int key);
    virtual bool OnKeyUp(int key);
    // Defaults: consumed while this widget holds the capture.
    virtual bool OnMouseMove();
    virtual bool OnChar(int code, bool isKey);
    virtual void OnContactDown(int key);
    virtual void OnContactUp(int key);
    virtual void OnContactMove(int key);
    virtual void OnRender();
    // A dead widget is deleted by the next frame's sweep.
    virtual bool IsDead();
    // true claims the pointer; `covered` tells that a widget above claimed it.
    virtual bool HitTest(bool covered);
    virtual bool GetCursor(int& cursor);
    virtual bool GetHint(cStr& text, cTheme*& theme);
    virtual void OnRaise();
};

constexpr int kWidgetLayers = 33;

inline int WidgetIdLayer(int id) { return id >> 16; }
inline int WidgetIdIndex(int id) { return id & 0xFFFF; }

// The table. Ids are layer << 16 | index, -1 for none.
int AddWidget(cWidget* widget, int layer);
void RemoveWidget(cWidget* widget, bool deleteIt);
void RemoveWidgetById(int id, bool deleteIt);
void RaiseWidget(cWidget* widget);
void RaiseWidgetById(int id);
int FindWidgetId(const cWidget* widget);
cWidget* GetWidgetById(int id);
int GetWidgetLayer(const cWidget* widget);
// One layer, or every layer for -1; layer 4 also draws the pointer hint.
void DrawWidgets(int layer);

// Mouse capture.
void CaptureWidgetId(int id);
void CaptureWidget(cWidget* widget);
void CaptureCurrentWidget();
void ReleaseWidgetCapture();
namespace widget_capture {
// The capture's widget id, -1 when none; read inline because every handler
// of every widget asks whether it holds the capture.
extern int id;
bool IsWidgetCapturedById(const cWidget* widget);
}  // namespace widget_capture
inline bool IsAnyWidgetCaptured() { return widget_capture::id != -1; }
inline bool IsCaptureId(int id) { return widget_capture::id != -1 && widget_capture::id == id; }
inline bool IsWidgetCaptured(const cWidget* widget) {
    return widget_capture::id != -1 && widget_capture::IsWidgetCapturedById(widget);
}
// Deletes every widget and empties the table (shutdown and tests).
void ClearWidgets();

// Fills the widget slots of the ClassEngine and class-library hook tables.
void InstallWidgetHooks();

namespace cWidgets {
// The frame's input: the queued events in order to the widgets; then a key
// or button pressed and released among them reads as held for the rest of
// the frame (cInput::HoldQuickPressesForTheFrame).
void HandleInputEvents();
}

}  // namespace comms
