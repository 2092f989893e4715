/*
 * Forwards each service call through a slot of one shared function table, so the callers need no
 * link to the code that provides the service. A slot is looked up again on every call, so filling
 * or clearing it takes effect from the next call. When a slot is empty, the input boxes, the
 * document opener and the nested loop do the work themselves, queries answer with a neutral value,
 * and the remaining calls do nothing.
 */
#include "app/dialog_hooks.h"

#include "comms/core/dialogs.h"
#include "comms/core/services.h"

namespace app::dialog_hooks {

// The table is built on the first call with all slots null, so it can be filled even during static
// initialisation of other source files.
Table& Get() {
    static Table table;
    return table;
}

int ShowModalDialog(const char* caption, const char* text, const char* const* buttons, int buttonCount, int style,
                    BaseClass* record, void* extra, void (*callback)(), int width) {
    // -1 means no dialog was shown, which callers can tell apart from 0, the answer for a dialog
    // closed without a button.
    auto f = Get().showModalDialog;
    return f ? f(caption, text, buttons, buttonCount, style, record, extra, callback, width) : -1;
}
bool PromptDialog(const char* label, const char* caption, comms::cStr& text) {
    if (auto f = Get().promptDialog) return f(label, caption, text);
    // The fallback has no place for label or caption, so both are dropped and only the text is
    // edited.
    return comms::InputBox(0, 0, text, 2);
}
bool InputTextDialog(int x, int y, comms::cStr& text, int widthFactor) {
    if (auto f = Get().inputTextDialog) return f(x, y, text, widthFactor);
    return comms::InputBox(x, y, text, widthFactor);
}
void RegisterScriptFunction(const char* declaration, void* function) {
    if (auto f = Get().registerScriptFunction) f(declaration, function);
}
void RunScriptPassHooks() {
    if (auto f = Get().runScriptPassHooks) f();
}
void EndFrame() {
    if (auto f = Get().endFrame) f();
}
void BeginFrame() {
    if (auto f = Get().beginFrame) f();
}
void RunNestedLoop(bool (*goOn)()) {
    if (auto f = Get().runNestedLoop) return f(goOn);
    // Without a slot the loop spins with no wait or message handling, so goOn itself must bring
    // about the change that makes it return false.
    while (goOn()) {
    }
}
float ViewHeight() { return Get().viewHeight ? Get().viewHeight() : 0.0f; }
bool WorkViewport(Rect* out) { return Get().workViewport ? Get().workViewport(out) : false; }
void* CurrentWidget() { return Get().currentWidget ? Get().currentWidget() : nullptr; }
// A null widget never reaches the slot, so a walk up the parents can end on null without its own
// check.
void* WidgetParent(void* widget) { return Get().widgetParent && widget ? Get().widgetParent(widget) : nullptr; }
uint32_t WidgetStateFlags(void* widget) { return Get().widgetStateFlags ? Get().widgetStateFlags(widget) : 0; }
void SetWidgetTextColour(void* widget, uint32_t colour) {
    if (auto f = Get().setWidgetTextColour) f(widget, colour);
}
void MarkWidgetRedraw(void* widget) {
    if (auto f = Get().markWidgetRedraw) f(widget);
}
bool WidgetRect(void* widget, Rect* out) { return Get().widgetRect ? Get().widgetRect(widget, out) : false; }
bool PointerPos(float* x, float* y) { return Get().pointerPos ? Get().pointerPos(x, y) : false; }
void DrawRectOutline(float x, float y, float w, float h, uint32_t colour) {
    if (auto f = Get().drawRectOutline) f(x, y, w, h, colour);
}
void DrawHandle(float x, float y, float size, uint32_t colour) {
    if (auto f = Get().drawHandle) f(x, y, size, colour);
}
void FlushDrawing() {
    if (auto f = Get().flushDrawing) f();
}
bool ViewOption(const char* name) { return Get().viewOption ? Get().viewOption(name) : false; }
void SnapToGrid(float p[2]) {
    if (auto f = Get().snapToGrid) f(p);
}
void SnapToOriginalVertex(float p[2]) {
    if (auto f = Get().snapToOriginalVertex) f(p);
}
bool ReadScreen(comms::cImage& out) { return Get().readScreen ? Get().readScreen(out) : false; }
const char* UploadText(const char* name) {
    const char* t = Get().uploadText ? Get().uploadText(name) : nullptr;
    // A null answer from a filled slot also becomes the empty string, so callers can use the
    // result without a null check.
    return t ? t : "";
}
bool PickRegion(const char* picturePath, float w, float h) {
    return Get().pickRegion ? Get().pickRegion(picturePath, w, h) : false;
}
const char* UploadEndpoint() {
    const char* t = Get().uploadEndpoint ? Get().uploadEndpoint() : nullptr;
    return t ? t : "";
}
bool OpenDocument(const char* path) {
    if (auto f = Get().openDocument) return f(path);
    return comms::ShellOpen(path, "", false);
}

}  // namespace app::dialog_hooks
