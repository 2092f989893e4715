/*
 * Small dialog and panel helpers that mostly share state kept elsewhere: the dialog state behind
 * ui::Dialog(), the frame countdown and the single upload region. The layout signature walks an
 * object recursively, following either the class record or the members the object lists, and sums
 * what it meets. RefreshScreen and PromptText hand control to nested code and begin a rendered
 * frame again before returning to their caller. EditUploadRegion feeds the current widget, the
 * pointer and the button into EditUploadRegionStep, which draws the region, moves a grabbed corner
 * and clips the result once per call.
 */
#include "app/services/dialog_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "app/input/input_queries.h"
#include "ui/kit/object_browser.h"
#include "comms/core/cio.h"
#include "comms/core/dialogs.h"
#include "comms/render/batches.h"
#include "comms/widgets/widget_hooks.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace app {

namespace {
int g_countdown = 0;
// The order matters: "Yes" is button 1, the result AskYesNo tests for.
const char* const kYesNo[2] = {"Yes", "No"};
}  // namespace

bool AskYesNo(const char* textKey, const char* captionKey) {
    return ui::ShowModalDialogKeys(textKey, captionKey, kYesNo, 2, 2, nullptr, nullptr, nullptr, 525) == 1;
}

int GetLastButtonIndex() { return ui::Dialog().LastDialogResult; }

void ResetDialogPlacement() { ui::Dialog().LastDialogRect = ui::DialogRectF{}; }

bool IsExcludedFromLayout(BaseClass* obj) { return obj->SpareQuery1(); }
bool IsContainerHandler(BaseClass* handler) { return handler->GetContainerKind() != 0; }

// Each visited object contributes its mask, and each visible member contributes its position, its
// address and its own signature. The sums are unsigned so that overflow wraps, which signed
// arithmetic would not guarantee.
int32_t GetClassLayoutHash(BaseClass* obj, void* base) {
    if (!obj) return 0;
    // A constant answer, so no change inside an excluded object can alter the signature.
    if (IsExcludedFromLayout(obj)) return 12345;
    const int mask = obj->GetMemberMask();
    uint32_t h = uint32_t(mask);
    const bool hasMembers = obj->HasMembers();
    ClassRecord* record = obj->GetClassRecord();
    // Registration may create the record, so it has to be fetched again afterwards; the old
    // pointer may be null.
    if (hasMembers && (!record || record->MemberCount() == 0)) {
        obj->RegisterMembers();  // the first object of its class
        record = obj->GetClassRecord();
    }
    int n = record ? record->MemberCount() : 0;
    // Value types (no members, not a container) list nothing: the general
    // path below would give mask + 0 + mask + 100. Taken directly, since
    // every element of a large array reaches it once per member.
    if (n == 0 && !hasMembers && obj->GetContainerKind() == 0) return int32_t(h + uint32_t(mask) + 100u);
    static ClassRecord* const folderRecord = ClassRegistry::GetOrCreateRecord(FolderRoot::kClassName);
    // Setting n to 0 sends the folder into the listing branch below instead of the loop over its
    // record.
    if (n == 2 && record == folderRecord) n = 0;  // a folder node: its listed members count
    for (int i = 0; i < n; ++i) {
        const MemberEntry* m = record->Member(i);
        // A skipped member adds nothing but still uses up its index, so the members after it keep
        // their own position terms.
        if (!m || m->hiddenInPanel || (mask & m->mask) == 0 || !m->handler || IsExcludedFromLayout(m->handler))
            continue;
        h += uint32_t(i + 1);
        // For a static member the offset field already holds the full address; otherwise it is
        // relative to the object at base.
        void* address = m->isStatic ? reinterpret_cast<void*>(m->offset) : static_cast<char*>(base) + m->offset;
        if (address) {
            // A container's content belongs to the live object, so the recursion needs the object
            // at the address. Other handlers describe the member, and the address goes along as
            // their base.
            BaseClass* sub = IsContainerHandler(m->handler) ? static_cast<BaseClass*>(address) : m->handler;
            // A member at i = 2 and address 0x1000 adds 3 from the line above, 0x2000 here, and
            // then its own signature.
            h += uint32_t(uintptr_t(address)) * uint32_t(i) + uint32_t(GetClassLayoutHash(sub, address));
        }
    }
    if (n == 0) {
        const int count = obj->CountListedMembers(base, 7);
        h += uint32_t(count);
        // Filter 7 lists every member (plus a container's "add" line, which
        // has no object), so visible member j is member j of the listed object.
        BaseClass* listed = hasMembers && base ? static_cast<BaseClass*>(base) : obj;
        const int members = listed->GetMemberCount();
        // The count can exceed the number of members, so j is checked before a handler or address
        // is requested. A line without a member still adds its j.
        for (int j = 0; j < count; ++j) {
            BaseClass* sub = j < members ? listed->GetMemberHandler(j) : nullptr;
            void* address = j < members ? listed->GetMemberAddress(j, base) : nullptr;
            if (sub && address && !IsExcludedFromLayout(sub)) {
                if (IsContainerHandler(sub)) sub = static_cast<BaseClass*>(address);
                h += uint32_t(j) * uint32_t(uintptr_t(address)) + uint32_t(GetClassLayoutHash(sub, address));
            }
            h += uint32_t(j);
        }
        h += uint32_t(mask) + 100u;
    }
    return int32_t(h);
}

namespace {
// The nested loop's check: true (the loop ends) once the frames are used up.
bool CountdownDone() {
    // With a count of 2 the check answers false twice and true on the third call.
    if (g_countdown > 0) {
        --g_countdown;
        return false;
    }
    return true;
}
}  // namespace

// The count is shared through g_countdown because the loop takes a plain function pointer.
// Clearing it afterwards leaves nothing over for a later loop.
void RunFramesOfCountdown(int frames) {
    g_countdown = frames;
    ui::GetDialogPlatform().runModalLoop(&CountdownDone);
    g_countdown = 0;
}

// Call it with a frame in progress: that frame is ended before the nested loop runs, and a new one
// is open when the caller continues.
void RefreshScreen() {
    ui::EndRenderedFrame();
    RunFramesOfCountdown(1);
    ui::BeginRenderedFrame();
}

bool PromptText(const char* labelKey, const char* captionKey, char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    // The label says what to type; the caption titles the box.
    const char* label = labelKey ? ui::GetLocalizedText(labelKey) : "";
    const char* caption = captionKey ? ui::GetLocalizedText(captionKey) : "";
    comms::cStr text(buffer);
    const bool ok = comms::InputBox(0, 0, text, 2, label, caption);
    // Runs before the result is tested, so OK and cancel both return with a frame begun.
    ui::BeginRenderedFrame();
    if (!ok) return false;
    // Leaves room for the terminator: with size 8 and ten characters typed, seven are copied and
    // buffer[7] becomes 0. The early test for size 0 keeps size - 1 from wrapping.
    const size_t n = std::min(size - 1, std::strlen(text.c_str()));
    std::memcpy(buffer, text.c_str(), n);
    buffer[n] = 0;
    return true;
}

void GreyLabelIfInactive() {
    auto* label = dynamic_cast<ui::TextWidget*>(ui::GetCurrentWidget());
    if (!label) return;
    ui::BaseWidget* parent = label->GetParentWidget();
    // The row is the label's grandparent. A label without one gets the default colour.
    ui::BaseWidget* row = parent ? parent->GetParentWidget() : nullptr;
    uint32_t colour = 0;
    // A row that does not take input is inactive.
    if (row && !(row->State & ui::kStateEnabled))
        colour = uint32_t(ui::opt::FontColor1);
    label->TextColour = colour;
}

// Only containers and strings must match, and they must match exactly: typeid compares the dynamic
// types, so an object of a derived class is refused. A null on either side is refused first,
// before anything is dereferenced.
bool IsBindingTargetValid(BaseClass* member, const BaseClass* expected) {
    if (!expected || !member) return false;
    const bool isString = std::strcmp(member->GetClassName(), "_str") == 0;
    if (!IsContainerHandler(member) && !isString) return true;
    return typeid(*member) == typeid(*expected);
}

void ResolvePathMember(_str* member) {
    if (!member) return;
    const comms::cStr full = comms::cIO::FullPath(member->c_str());
    member->Set(full.c_str());
}

UploadRegionState& GetUploadRegion() {
    // One region for the whole program, created on first use; the returned reference stays valid
    // between frames, which is how a drag continues from one call to the next.
    static UploadRegionState state;
    return state;
}

void EditUploadRegionStep(UploadRegionState& s, float wx, float wy, float ww, float wh, float mx, float my, bool held) {
    const float W = s.vw, H = s.vh;
    // Without a size there is nothing to scale by and the divisions below would fail. Releasing
    // the button still ends a drag here.
    if (ww <= 0 || wh <= 0 || W <= 0 || H <= 0) {
        if (!held) s.grabbed = -1;
        return;
    }
    // Region units are scaled to the widget for drawing, and px, py reverse this for the pointer.
    // With ww = 400 and W = 800, x = 100 is drawn at wx + 50, and a pointer at wx + 50 gives px =
    // 100.
    const float rx = wx + s.x * ww / W, ry = wy + s.y * wh / H;
    const float rw = s.w * ww / W, rh = s.h * wh / H;
    const float outline[4] = {rx, ry, rx + rw, ry + rh};
    comms::RenderSystem::QueueScreenRectFrame(outline, 0.0f, 0xFFFFFF00u);
    const float corners[4][2] = {{rx, ry}, {rx + rw, ry}, {rx, ry + rh}, {rx + rw, ry + rh}};
    const float px = (mx - wx) * W / ww, py = (my - wy) * H / wh;
    int chosen = -1;
    // Compared with a squared distance, so the reach is about 4.9 pixels: an offset of (4, 2)
    // gives 20 and grabs, (5, 0) gives 25 and does not. On a tie the lower corner number wins.
    float best = 24.0f;
    for (int c = 0; c < 4; ++c) {
        comms::RenderSystem::QueueScreenPointSquare(corners[c][0], corners[c][1], 6.0f, 0xFFFFFF00u);
        if (s.grabbed == -1 && held) {
            // Grabbing is judged in screen pixels, where the handles are drawn.
            const float dx = mx - corners[c][0], dy = my - corners[c][1];
            const float d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                chosen = c;
            }
        }
    }
    if (chosen != -1) {
        s.grabbed = chosen;
        s.lastX = px;
        s.lastY = py;
    }
    if (s.grabbed != -1) {
        s.lastX = px;
        s.lastY = py;
        // The corner opposite the grabbed one stays put, so a size must be computed before the
        // position it depends on is overwritten. For corner 0 with x = 10, w = 50 and px = 20, w
        // becomes 40 and x becomes 20; the right edge stays at 60.
        switch (s.grabbed) {
            case 0:
                s.w = s.x + s.w - px;
                s.h = s.y + s.h - py;
                s.x = px;
                s.y = py;
                break;
            case 1:
                s.h = s.y + s.h - py;
                s.w = px - s.x;
                s.y = py;
                break;
            case 2:
                s.w = s.x + s.w - px;
                s.x = px;
                s.h = py - s.y;
                break;
            default:
                s.w = px - s.x;
                s.h = py - s.y;
                break;
        }
        // Dragging a corner past its opposite gives a negative size, which becomes 1 instead of
        // turning the region over.
        if (s.w < 0) s.w = 1;
        if (s.h < 0) s.h = 1;
        // Clip to the work viewport.
        const float left = std::trunc(s.vx), top = std::trunc(s.vy);
        const float right = std::trunc(s.vx + s.vw), bottom = std::trunc(s.vy + s.vh);
        // Cutting the left or top side also shortens the region, so its far edge does not move: x
        // = -5, w = 30 and left = 0 give x = 0, w = 25.
        if (s.x < left) {
            s.w -= left - s.x;
            s.x = left;
        }
        if (s.y < top) {
            s.h -= top - s.y;
            s.y = top;
        }
        if (s.x + s.w > right) s.w = right - s.x;
        if (s.y + s.h > bottom) s.h = bottom - s.y;
        // A region lying wholly beyond the right or bottom edge ends up negative after the
        // clipping and is reduced to size 0.
        if (s.w < 0) s.w = 0;
        if (s.h < 0) s.h = 0;
    }
    // Cleared only after the move, so the pointer position of the release frame still counts.
    if (!held) s.grabbed = -1;
    comms::RenderSystem::FlushAll();
}

void RefreshUploadViewport(UploadRegionState& s) {
    const comms::cBounds2 viewport = comms::widget_hooks::GetViewportRect();
    s.vx = viewport.x0;
    s.vy = viewport.y0;
    s.vw = viewport.x1 - viewport.x0;
    s.vh = viewport.y1 - viewport.y0;
}

void EditUploadRegion() {
    UploadRegionState& s = GetUploadRegion();
    // The step scales and clips by this rectangle, so it is refreshed before each step.
    RefreshUploadViewport(s);
    const ui::BaseWidget* picture = ui::GetCurrentWidget();
    if (!picture) return;
    const ui::WidgetRect r = picture->GetRect();
    const float mx = float(ui::Input().MouseX), my = float(ui::Input().MouseY);
    EditUploadRegionStep(s, r.x, r.y, r.width, r.height, mx, my, IsKeyPressed(1));
}

}  // namespace app
