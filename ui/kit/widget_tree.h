#pragma once
// The viewport widget kit's widget base and tree: widgets own their children,
// live until they are marked dead and are deleted by the sweep that starts the
// next frame. Layout and the two drawing passes run every frame over the
// top-level trees. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/pool.h"
#include "comms/core/geometry.h"
#include "ui/commands/widget_callbacks.h"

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
// Files dropped on the window: offered to the widgets under the drop point,
// top-most first, with the path in Input().DroppedFile.
constexpr int kEventFilesDropped = 0x12340009;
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
// Right and middle presses on the widget are its own and then the
// navigation's: the 3D view leaves the middle button to it while the pointer
// is over it, and the widgets beneath it (its dock window) never see them.
constexpr uint8_t kState2TakesOtherButtons = 1 << 3;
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
// A panel that takes the height of its content at its next fill (once).
constexpr uint8_t kFlag2FitToContent = 1 << 3;

// Sweep markers written into a widget right before the sweep deletes it.
constexpr uint32_t kSweptHoverTime = 123456;
constexpr uint32_t kSweptLeaveTime = 654321;

class BaseWidget;
class VScroller;
class TextWidget;
class FrameWidget;
class TextMenu;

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

// The class-level operations every widget class answers: class name,
// registration (nothing registered), creation and class record.
#define QUIL_WIDGET_CLASS(ClassName)                                                  \
public:                                                                               \
    static constexpr const char* kClassName = #ClassName;                             \
    const char* GetClassName() const override { return kClassName; }                  \
    BaseClass* CreateInstance() override { return new ClassName(); }                  \
    ClassRecord* GetClassRecord() override {                                          \
        static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);    \
        return record;                                                                \
    }                                                                                 \
    void RegisterMembers() override {                                                 \
        static bool done_ = false;                                                    \
        if (BeginRegisterMembers(done_)) EndRegisterMembers();                        \
    }

class BaseWidget : public BaseClass {
    QUIL_WIDGET_CLASS(BaseWidget)

public:
    BaseWidget();
    ~BaseWidget() override;
    BaseWidget(const BaseWidget&) = delete;
    BaseWidget& operator=(const BaseWidget&) = delete;

    // Widgets from the text and frame pools go back to their pool; others to
    // the general allocator.
    static void operator delete(void* memory);

    // Plain fields to their defaults; name, strings, children and callbacks
    // stay.
    virtual void Reset();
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

    // Sets the hint to the localized text of key (empty for a null or empty
    // key).
    void SetHint(const char* key);

    // ---- events ----
    // Sets the record's event, releases the records of the same event and
    // function (and, unless sameFunctionOnly, the same stored arguments),
    // then appends the record. Returns the record.
    WBaseCallback* SetCallback(int event, WBaseCallback* record, bool sameFunctionOnly = false);
    // The same, reporting whether a matching record was released.
    WBaseCallback* ReplaceCallback(int event, WBaseCallback* record, bool sameFunctionOnly, bool* removed);
    // As SetCallback, the record going to the front of the list.
    WBaseCallback* PrependCallback(int event, WBaseCallback* record, bool sameFunctionOnly = false);
    // As SetCallback, the record running only while owner is a direct child
    // of this widget.
    WBaseCallback* SetOwnedCallback(BaseWidget* owner, int event, WBaseCallback* record,
                                    bool sameFunctionOnly = false);
    void RemoveCallbacks(int event);
    // Runs this widget's callbacks of `event` in order with this widget as
    // the current widget; true when one reported handled.
    bool SendEvent(int event);
    // Paint callback of SetHoverColours.
    bool PaintHoverColours(uint32_t hoverColour, uint32_t normalColour);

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

    // ---- floating panels and pop-ups (ui/kit/floating.cpp) ----
    // Opens child (one of this widget's children) centred on the pointer,
    // kept inside the view, in the pop-up and modal layers. True also when
    // the opening was refused (no pointer, or this widget handled
    // kEventPopupRequested); false when child is not this widget's.
    bool ShowPopupAtPointer(BaseWidget* child, float yOffset);
    // The key combination, pressed while target receives key events, opens
    // this widget at the pointer. A new binding on target replaces the old.
    virtual void BindPopupHotKey(BaseWidget* target, int key, bool shift, bool ctrl, bool alt);
    // Moves this widget before the last named sibling; nothing inside a dock
    // space or without a parent.
    void BringForward();
    // The keep-open (and close) buttons at the top right of a panel.
    void AddHeaderButtons(float offsetFromRight, float y, bool collapsible, bool interactive);
    // One close button of size x size at the top right (an older one of the
    // same size goes to the sweep).
    void AddCloseButton(float size);
    // Writes position, state and size into the placement record of the name.
    void StorePlacement();
    // Takes position, state (and size when asked or keepSize) from the
    // placement record of the name; false without one.
    bool RestorePlacement(bool withSize);

    // Ready-made callbacks of floating panels (this = the bound widget).
    bool CollapseOnPaint(int first);
    bool PopupHotKeyPressed(BaseWidget* popup, int key, int shift, int ctrl, int alt);
    bool ClosePopupUnlessExpanded();
    bool AutoCloseOnLeave(BaseWidget* opener);
    bool OpenAfterHoverDelay(BaseWidget* popup);
    bool DrawHoverFrame();

    // ---- scrollers, menu items, captions and property panels ----
    // (ui/kit/scroller.cpp) Gives this panel its vertical scroller and drag
    // catcher; a non-empty name keeps the scroll state under
    // "#SCROLLER_" + name.
    VScroller* AddVScroller(const std::string& name, bool edgeMode);
    // (ui/kit/menus.cpp) On a TextMenu: a command item "$" + key; group is an
    // optional container; checkHidden asks for the hidden-command test.
    TextWidget* AddTextItem(const char* key, const char* hintKey, BaseWidget* group = nullptr,
                            bool checkHidden = false);
    // On a ComboBox: an item that chooses its position.
    TextWidget* AddListItem(const char* key, const char* hintKey);
    // On a TextMenu: a line after the last listed item.
    void AddSeparator();
    // On a TextMenu: a side menu opened by hovering the item.
    TextMenu* AttachSubMenu(BaseWidget* item, const char* name);
    // A new unnamed side menu of the item, added to owner.
    static TextMenu* AttachPopupMenu(BaseWidget* owner, BaseWidget* item);
    // On any panel: a caption row below the visible children.
    BaseWidget* AddCaption(const char* key, const char* hintKey, bool named);
    BaseWidget* AddLocalizedCaption(const char* key, const char* hintKey, bool named);
    // (ui/kit/folders.cpp) The "PROPPANEL" pop-up opened by a right click on this
    // widget, or by the property icon in its corner.
    FrameWidget* AddPropertyPanel(bool fitWidth, float yOffset);
    FrameWidget* AddPropertyButton();

private:
    friend void AddTopLevelWidget(BaseWidget* widget);
    friend class TextWidget;
    friend void DestroyDeadWidgets();
    friend void SweepDeadChildren(BaseWidget* widget);
    void AutoClosePopup(bool popupPass);
    void PaintSelf();
    bool SubtreeHovered() const;

    BaseWidget* parent_ = nullptr;
    // The pool the object came from (its element size), kept across resets.
    int poolOrigin_ = 0;
};

// The release of widget memory by the pool tag: the frame pool's element size,
// the text pool's, else the general allocator.
struct WidgetPool {
    static void Free(void* memory, int poolTag);
    // Destroys the widget and releases its memory by its PoolTag.
    static void Free(BaseWidget* widget);
    // Zero-filled memory for a widget of `size` from the pool of that element
    // size (`poolTag`); larger objects come from the general allocator.
    static void* Allocate(size_t size, int poolTag);
    static BlockPool& TextPool();
    static BlockPool& FramePool();
    static BlockPool& CallbackPool();
};

// Gives the pools' blocks without an element in use back to the allocator,
// then compacts the ClassEngine's shared pool.
void CompactWidgetPools();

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

// Registers a variable that holds a widget: it reads null once that widget is
// marked dead or destroyed. True when added.
bool WatchWidgetPointer(BaseWidget** variable);
void SetCurrentWidget(BaseWidget* widget);
void RestoreCurrentWidget();
BaseWidget* GetCurrentWidget();
BaseWidget*& MainWindowWidget();
// The dock space that holds every docked window (a top-level widget; null
// until the interface builds it).
BaseWidget*& DockRoot();
BaseWidget*& DraggedWidget();
// The widget whose drag just ended, while its drop is offered to the widgets
// under the pointer (the drag itself is over by then); null otherwise.
BaseWidget*& DroppedWidget();
// What a drop handler is offered: the widget being dropped (the drag has
// ended by the time the drop runs), else the one still dragged.
inline BaseWidget* WidgetBeingDropped() { return DroppedWidget() ? DroppedWidget() : DraggedWidget(); }
BaseWidget*& ResizedFrame();
void ResetWidgetTargets();

// The last command widget ("$" name) clicked with the left button and the
// last one right-clicked, with the tick of the click.
struct CommandClick {
    std::string Name;
    uint32_t Tick = 0;
};
const CommandClick& LastClickedCommand();
const CommandClick& LastRightClickedCommand();

// The view rectangle floating widgets are kept inside (x, y, width, height).
void SetViewRect(const WidgetRect& rect);
const WidgetRect& GetViewRect();
// The kit's clip rectangle (x, y, width, height); setting it also sets the
// renderer's scissor. The full-view rectangle is what widgets drawn outside
// their parent's clipping use.
void SetClipRect(const WidgetRect& rect);
// The renderer's clip rectangle of a kit rectangle in a window screenHeight
// pixels high: the renderer counts y from the bottom (0 or less: as it is).
comms::cBounds2 ScissorOfClipRect(const WidgetRect& rect, float screenHeight);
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
