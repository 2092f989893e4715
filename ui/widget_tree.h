#pragma once
// The viewport widget kit's widget base and tree: widgets own their children,
// live until they are marked dead and are deleted by the sweep that starts the
// next frame. Layout and the two drawing passes run every frame over the
// top-level trees. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// Type numbers of the widget classes (low byte 0x7B for every widget class).
constexpr uint32_t kTypeBaseWidget = 123;
constexpr uint32_t kTypeTextWidget = 379;
constexpr uint32_t kTypeComboBox = 635;
constexpr uint32_t kTypePanelWidget = 891;
constexpr uint32_t kTypeDrawTexRect = 1147;
constexpr uint32_t kTypeDockSpace = 1403;
constexpr uint32_t kTypeSimpleSlider = 1659;
constexpr uint32_t kTypeVScroller = 1915;
constexpr uint32_t kTypeTextMenu = 2427;
constexpr uint32_t kTypeFrameWidget = 65915;
constexpr uint32_t kTypeWidgetsFolder = 196987;
constexpr uint32_t kTypeDockableHeader = 16843131;

// Widget events: Windows message numbers for input and painting, the kit's
// own events from 0x12340001.
constexpr int kEventPaint = 15;
constexpr int kEventKeyDown = 256;
constexpr int kEventKeyUp = 257;
constexpr int kEventMouseMove = 512;
constexpr int kEventLeftDown = 513;
constexpr int kEventLeftUp = 514;
constexpr int kEventLeftDouble = 515;
constexpr int kEventRightDown = 516;
constexpr int kEventRightUp = 517;
constexpr int kEventRightDouble = 518;
constexpr int kEventMiddleDown = 519;
constexpr int kEventMiddleUp = 520;
constexpr int kEventMiddleDouble = 521;
constexpr int kEventWheel = 522;
constexpr int kEventValueChanged = 0x12340001;
constexpr int kEventHoverPaint = 0x12340002;
constexpr int kEventResized = 0x12340003;
constexpr int kEventPopupRequested = 0x12340004;
constexpr int kEventDragStarted = 0x12340005;
constexpr int kEventDragEnded = 0x12340006;
constexpr int kEventClosed = 0x12340007;
constexpr int kEventDrop = 0x12340008;
constexpr int kEventActivate = 0x12340009;
constexpr int kEventBeforePopup = 0x1234000A;
constexpr int kEventBuildNow = 0x1234000B;

// State bits.
constexpr uint8_t kStateVisible = 1 << 0;
constexpr uint8_t kStateEnabled = 1 << 1;
constexpr uint8_t kStateClips = 1 << 2;
constexpr uint8_t kStateHovered = 1 << 3;
constexpr uint8_t kStateActive = 1 << 4;
constexpr uint8_t kStateCaptured = 1 << 5;
constexpr uint8_t kStateOpaque = 1 << 6;
constexpr uint8_t kStatePressed = 1 << 7;
// State2 bits.
constexpr uint8_t kState2HoverColourAsIs = 1 << 0;
constexpr uint8_t kState2OutsideClip = 1 << 1;
constexpr uint8_t kState2NoDragScroll = 1 << 2;
// Flags bits.
constexpr uint8_t kFlagAutoWidth = 1 << 0;
constexpr uint8_t kFlagAutoHeight = 1 << 1;
constexpr uint8_t kFlagModal = 1 << 2;
constexpr uint8_t kFlagPopupLayer = 1 << 3;
constexpr uint8_t kFlagExpanded = 1 << 4;
constexpr uint8_t kFlagCollapsible = 1 << 5;
constexpr uint8_t kFlagHotKeyShift = 1 << 6;
constexpr uint8_t kFlagHotKeyAlt = 1 << 7;
// Flags2 bits.
constexpr uint8_t kFlag2HotKeyCtrl = 1 << 0;
constexpr uint8_t kFlag2Overlay = 1 << 1;
constexpr uint8_t kFlag2StoredSize = 1 << 2;

// Sweep markers written into a widget right before the sweep deletes it.
constexpr uint32_t kSweptHoverTime = 123456;
constexpr uint32_t kSweptLeaveTime = 654321;

class BaseWidget;

// One event callback of a widget. `Tag` identifies the bound function for
// replacement (callbacks with equal event and tag replace each other).
struct WBaseCallback {
    int Event = 0;
    bool Expired = false;
    bool StopIfHandled = false;
    // When set, the callback runs only while the owner is a direct child of
    // the widget that sends the event; otherwise it expires.
    BaseWidget* Owner = nullptr;
    const void* Tag = nullptr;
    std::function<bool()> Call;
};

// An object a widget owns and deletes when it dies.
class WidgetAttachment {
public:
    virtual ~WidgetAttachment() = default;
};

struct WidgetRect {
    float x, y, width, height;
};
struct WidgetBounds {
    float left, top, right, bottom;
};

class BaseWidget {
public:
    BaseWidget();
    virtual ~BaseWidget();
    BaseWidget(const BaseWidget&) = delete;
    BaseWidget& operator=(const BaseWidget&) = delete;

    // Plain fields to their defaults; name, strings, children and callbacks
    // stay.
    virtual void Reset();
    virtual const char* ClassName() const { return "BaseWidget"; }
    // The widget to drag when a drag starts on this one.
    virtual BaseWidget* GetDragWidget(float x, float y);
    // Called after a drag of this widget ended.
    virtual void OnDropped();
    virtual std::string GetWidgetClassName() const { return "BaseWidget"; }
    virtual uint32_t GetWidgetTypeId() const { return kTypeBaseWidget; }

    std::string Name;
    std::string AuxText;
    std::vector<BaseWidget*> Children;  // owned
    uint8_t Dead = 0;
    uint8_t State = 0;
    uint8_t State2 = 0;
    uint32_t HoverTime = 0;
    uint32_t LeaveTime = 0;
    int CursorBand = -1;
    int PoolTag = 0;
    int HitOrder = 0;
    float X = 0, Y = 0, Width = 0, Height = 0;
    void* OwnedBlock = nullptr;  // malloc'ed, freed when the widget dies
    float MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
    uint8_t Flags = 0;
    uint8_t Flags2 = 0;
    int HotKey = 0;
    int MinWidth = 0, MaxWidth = 0, MinHeight = 0, MaxHeight = 0;
    int Cursor = -1;
    float ScreenX = -1000, ScreenY = -1000;
    uint32_t Colour = 0xFF808080u;
    std::string Hint;
    uint8_t Floating = 0;
    float FloatX = 0, FloatY = 0;
    std::unique_ptr<WidgetAttachment> Attachment;
    std::vector<WBaseCallback*> Callbacks;

    bool IsVisible() const { return (State & kStateVisible) != 0; }
    bool IsHovered() const { return (State & kStateHovered) != 0; }
    WidgetRect GetRect() const { return {ScreenX, ScreenY, Width, Height}; }

    // ---- events ----
    // Appends a callback for `event`, first removing those of the same event
    // and tag (a null tag matches nothing). Returns the record.
    WBaseCallback* SetCallback(int event, std::function<bool()> call, const void* tag = nullptr,
                               bool stopIfHandled = false);
    WBaseCallback* PrependCallback(int event, std::function<bool()> call, const void* tag = nullptr,
                                   bool stopIfHandled = false);
    void RemoveCallbacks(int event);
    // Runs this widget's callbacks of `event` in order with this widget as
    // the current widget; true when one reported handled.
    bool SendEvent(int event);

    // ---- tree ----
    BaseWidget* AddChild(BaseWidget* child);
    bool RemoveFromParent();
    BaseWidget* FindChild(const std::string& name, bool recursive) const;
    // The widget whose child array holds this one; null for top-level ones.
    BaseWidget* GetParentWidget() const { return parent_; }
    bool IsInDockSpace() const;
    void UpdateScreenPositionChain();

    // ---- layout ----
    void ArrangeChildren();
    WidgetBounds GetChildrenBounds() const;
    WidgetRect GetContentBounds() const;

    // ---- marking ----
    void MarkDead();
    void MarkChildrenDead();

    // ---- drawing ----
    void DrawTree();
    void DrawPopupLayer();
    void SetHoverColours(uint32_t hoverColour, uint32_t normalColour);

private:
    friend void AddTopLevelWidget(BaseWidget* widget);
    friend void DestroyDeadWidgets();
    friend void SweepDeadChildren(BaseWidget* widget);
    void AutoClosePopup(bool popupPass);
    void PaintSelf();
    bool SubtreeHovered() const;

    BaseWidget* parent_ = nullptr;
};

void MarkDeadShallow(BaseWidget* widget);
bool IsDockSpaceOrInside(const BaseWidget* widget);
// The widget itself or its nearest ancestor that is a dockable header.
BaseWidget* FindDockableHeader(BaseWidget* widget);
// The first vertical scroller among the children of the current widget's
// parent; null when none.
BaseWidget* FindSiblingScroller();

// Copies at most outSize - 5 characters of text into out. When maxWidth is
// not negative and the copy (7 characters or more) is too wide, leading
// characters give way to "..."; true when shortened.
bool FitTextStart(const char* text, char* out, size_t outSize, float maxWidth);
// The same copy; a copy of more than 3 characters that is too wide is cut and
// ends in the ellipsis character (0x85 of the interface character set).
void FitTextEnd(const char* text, char* out, size_t outSize, float maxWidth);

// ---- kit state ----
// The roots of all widget trees, in drawing order (owned).
std::vector<BaseWidget*>& TopLevelWidgets();
void AddTopLevelWidget(BaseWidget* widget);
// Deletes every top-level widget (shutdown and tests).
void ClearTopLevelWidgets();

bool WatchWidgetPointer(BaseWidget** variable);
void SetCurrentWidget(BaseWidget* widget);
void RestoreCurrentWidget();
BaseWidget* GetCurrentWidget();
BaseWidget*& MainWindowWidget();
BaseWidget*& DraggedWidget();
BaseWidget*& ResizedFrame();
void ResetWidgetTargets();

bool IsDispatching();
bool IsSweepPending();
bool IsSweeping();

// The view rectangle floating widgets are kept inside (x, y, width, height).
void SetViewRect(const WidgetRect& rect);
const WidgetRect& GetViewRect();
// The kit's clip rectangle (x, y, width, height); setting it also sets the
// renderer's scissor. The full-view rectangle is what widgets drawn outside
// their parent's clipping use.
void SetClipRect(const WidgetRect& rect);
const WidgetRect& GetClipRect();
void SetFullViewRect(const WidgetRect& rect);

// ---- per frame ----
void DestroyDeadWidgets();
void SweepDeadChildren(BaseWidget* widget);
// The first step of every frame.
void GlobalProcessWidgets();
// Layout of every top-level tree, then the normal and the pop-up pass.
void LayoutAndDrawWidgets();

// The tick counter in milliseconds (replaceable by tests).
extern uint32_t (*g_widgetTicks)();

// The two root widgets of the application: the interface root and the hint
// root (null until created).
BaseWidget*& InterfaceRoot();
BaseWidget*& HintRoot();
// Creates both roots at rect (x, y, width, height) and adds them to the
// top-level list, hint root first. A second call keeps the existing ones.
void CreateWidgetRoots(const float rect[4]);
void SetInterfaceRootRect(const float rect[4]);

}  // namespace ui
