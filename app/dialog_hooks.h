#pragma once
// Services that the dialog, input-box and screenshot-upload code asks of
// higher parts (the widget kit's modal dialog and panels, the renderer's
// frame, the view options and snapping, script hooks, the screen read). The
// program fills the table at start-up; tests fill it with their own
// functions. An empty slot takes the absent path its forwarder documents.

#include <cstdint>

#include "comms/core/image.h"
#include "comms/core/str.h"

class BaseClass;

namespace app::dialog_hooks {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct Table {
    // The shared modal dialog: caption and text keys, a button list, style,
    // record, extra widget, per-frame callback and minimum width; answers the
    // 1-based button index (0 when closed otherwise).
    int (*showModalDialog)(const char* caption, const char* text, const char* const* buttons, int buttonCount,
                           int style, BaseClass* record, void* extra, void (*callback)(), int width) = nullptr;
    // The text prompt (label, caption, edit text in and out): true for OK.
    bool (*promptDialog)(const char* label, const char* caption, comms::cStr& text) = nullptr;
    // The one-line input dialog at (x, y) with a width factor: true when confirmed.
    bool (*inputTextDialog)(int x, int y, comms::cStr& text, int widthFactor) = nullptr;
    // Registers a script function by its declaration.
    void (*registerScriptFunction)(const char* declaration, void* function) = nullptr;
    // Runs the script hooks registered to run on every pass.
    void (*runScriptPassHooks)() = nullptr;

    // Renderer frame: present the frame in progress, begin a new one; the
    // nested message loop that asks `goOn` before each iteration.
    void (*endFrame)() = nullptr;
    void (*beginFrame)() = nullptr;
    void (*runNestedLoop)(bool (*goOn)()) = nullptr;
    // Height and rectangle of the current view's (work) viewport.
    float (*viewHeight)() = nullptr;
    bool (*workViewport)(Rect* out) = nullptr;

    // Widget kit: the current widget, its parent, state flags, text colour,
    // redraw mark, screen rectangle; the pointer in window pixels.
    void* (*currentWidget)() = nullptr;
    void* (*widgetParent)(void* widget) = nullptr;
    uint32_t (*widgetStateFlags)(void* widget) = nullptr;
    void (*setWidgetTextColour)(void* widget, uint32_t colour) = nullptr;
    void (*markWidgetRedraw)(void* widget) = nullptr;
    bool (*widgetRect)(void* widget, Rect* out) = nullptr;
    bool (*pointerPos)(float* x, float* y) = nullptr;
    void (*drawRectOutline)(float x, float y, float w, float h, uint32_t colour) = nullptr;
    void (*drawHandle)(float x, float y, float size, uint32_t colour) = nullptr;
    void (*flushDrawing)() = nullptr;

    // View options ("SHOW_GRID", "SNAP_TO_GRID", "SNAP_TO_ORIG_VERTS") and
    // the snapping of a view position.
    bool (*viewOption)(const char* name) = nullptr;
    void (*snapToGrid)(float p[2]) = nullptr;
    void (*snapToOriginalVertex)(float p[2]) = nullptr;

    // Screenshot upload: the window's back buffer; the texts of the upload
    // parameters ("CaptionText", "CentralText", "BrandingText"); the region
    // picker (shows the picture and lets the user edit the region, false on
    // cancel or when the picture cannot be shown); the upload endpoint
    // setting; the user data folder path of a relative file name.
    bool (*readScreen)(comms::cImage& out) = nullptr;
    const char* (*uploadText)(const char* name) = nullptr;
    bool (*pickRegion)(const char* picturePath, float pictureWidth, float pictureHeight) = nullptr;
    const char* (*uploadEndpoint)() = nullptr;
    // Opens a file with the desktop's default program (argument vector).
    bool (*openDocument)(const char* path) = nullptr;
};

Table& Get();

int ShowModalDialog(const char* caption, const char* text, const char* const* buttons, int buttonCount, int style,
                    BaseClass* record, void* extra, void (*callback)(), int width);  // -1
bool PromptDialog(const char* label, const char* caption, comms::cStr& text);  // the engine input box
bool InputTextDialog(int x, int y, comms::cStr& text, int widthFactor);          // the engine input box
void RegisterScriptFunction(const char* declaration, void* function);          // nothing
void RunScriptPassHooks();                                                     // nothing
void EndFrame();                                                               // nothing
void BeginFrame();                                                             // nothing
void RunNestedLoop(bool (*goOn)());  // runs the loop itself, doing nothing per iteration
float ViewHeight();                  // 0
bool WorkViewport(Rect* out);        // false
void* CurrentWidget();               // null
void* WidgetParent(void* widget);    // null
uint32_t WidgetStateFlags(void* widget);  // 0
void SetWidgetTextColour(void* widget, uint32_t colour);
void MarkWidgetRedraw(void* widget);
bool WidgetRect(void* widget, Rect* out);  // false
bool PointerPos(float* x, float* y);       // false
void DrawRectOutline(float x, float y, float w, float h, uint32_t colour);
void DrawHandle(float x, float y, float size, uint32_t colour);
void FlushDrawing();
bool ViewOption(const char* name);  // false
void SnapToGrid(float p[2]);
void SnapToOriginalVertex(float p[2]);
bool ReadScreen(comms::cImage& out);        // false
const char* UploadText(const char* name);   // ""
bool PickRegion(const char* picturePath, float pictureWidth, float pictureHeight);  // false
const char* UploadEndpoint();                // ""
bool OpenDocument(const char* path);         // the desktop opener

}  // namespace app::dialog_hooks
