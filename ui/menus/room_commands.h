#pragma once
// Commands that several menus and panels share: bringing a panel forward by
// its number, and the mirroring of a layer's paint between the two halves
// of the model that the topological symmetry paired. The room switch is
// SwitchRoom (ui/panels/panels.h). Main thread only.

#include <functional>
#include <set>
#include <string>

namespace ui {

class BaseWidget;

// Keeps a window that its owner opened (not the room's page) in the rooms
// that showed it. Entering a room, or its page being laid out anew, applies
// the room's stored page, which knows nothing of such a window and hides it:
// for a few frames after that, a room that showed the window when it was
// left gets it back through `reopen`. A room that never showed it, or in
// which the person closed it, does not; except the window's home room (its
// room key, or none), which shows it when first entered. Call Frame in
// every frame in which the owner looks after the window (null: nothing);
// the frames between need no call.
class KeepShownInRoom {
public:
    explicit KeepShownInRoom(const char* homeRoom = nullptr) : home_(homeRoom ? homeRoom : "") {}
    void Frame(BaseWidget* panel, const std::function<void()>& reopen);
    // The owner opened the window in the current room, perhaps just before
    // the page was laid out in the same frame.
    void ShownHere();
    // Whether the window was last seen shown in the room (kept across
    // interface rebuilds, which make the window anew).
    bool WasShownIn(int room) const { return shownIn_.count(room) != 0; }
    bool SeenAnywhere() const { return seen_; }

private:
    std::set<int> shownIn_;
    std::string home_;
    bool homeEntered_ = false, seen_ = false;
    int lastGeneration_ = -1, lastRoom_ = -1, settling_ = 0;
};

// Once a frame: the panels that the numbers reach and that a person opens
// (not the pop-ups) stay in the rooms in which they were open.
void KeepNumberedPanelsInRooms();
// Part of it: the palette, the dock picker and the texture editor.
void KeepCommandPanelsInRooms();

// The panels the numbers reach (0..25); each builder hands its panel over
// here. The reference reads null once the panel dies.
constexpr int kPanelNumbers = 26;
BaseWidget* PanelByNumber(int code);
void SetPanelByNumber(int code, BaseWidget* panel);
// Opens the panel in its dock (or brings a floating one forward), pops it up
// at the pointer, or on a dock header click the one or the other by how
// long the left button was held (200 ms or more: the pop-up).
void OpenDockPanel(BaseWidget* panel);
void PopUpPanelAtPointer(BaseWidget* panel);
void DockHeaderClicked(BaseWidget* panel);
// The item-library dock panels: 0 "Models", 1 "Splines", 2 "RtpModels",
// made shown or hidden; and whether the current dock layout holds a dock of
// that name (ui/panels/library_panels.cpp).
BaseWidget* CreateModelsPanel(int index, bool shown);
bool DockLayoutHas(const char* name);
// Moves widget into the dock frame of that name (the frame's children of the
// widget's name go to the sweep); setTitle names the frame after the widget.
// Nothing without such a frame or without a parent of the widget.
void MoveWidgetToDock(BaseWidget* widget, const char* frameName, bool setTitle);
// Draw and button-up callback of floating panels: the current widget moves
// 40 % of the way to (x, y) per call and snaps there once within 30 pixels
// (x and y distances added); nothing while the left button is held.
bool GlideWidgetTo(float x, float y);
// Once a frame: when the current room is not one of the listed rooms
// within the ten page slots that "Pages.txt" allows, the first such room is
// switched to. Nothing while no room is listed or none is allowed.
void ValidateRoomPage();
// Reaches panel `code`; codes outside the table and panels that do not
// exist do nothing. False.
bool ShowPanelByNumber(int code);
// Operation 0 duplicates the layer and flips the copy, 1 flips it, 2 and 3
// copy one half onto the other; layer -1 is the current layer. Without a
// set-up symmetry the user is asked to set it up. False.
bool LayerSymmetryCommand(int layer, int operation);

// Pop-ups reached by their numbers that other commands open.
void ShowQuickMenuCommand();
void OpenUVSetManager();

}  // namespace ui
