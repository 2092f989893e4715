#pragma once
// The callbacks of class panels: every widget that shows or edits a member of
// a reflected record is bound to one of these operations with the record
// (owner), the member's value-type handler, the member's storage and a few
// extra values. Values move through the handler's own text form, so every
// value type with a text form is edited by the same field. An operation does
// nothing unless its handler and address are set and its owner is a record a
// live panel shows (the registry below). Main thread only.

#include <cstdint>
#include <string>

class BaseClass;

namespace ui {

class BaseWidget;
class TextWidget;

// Records that live panels show: a panel registers each record whose members
// it binds and releases them when its container dies.
uint64_t RegisterLiveRecord(BaseClass* record);
// With the generation RegisterLiveRecord gave: only that record's count
// drops (0: whatever record has the address).
void ReleaseLiveRecord(BaseClass* record, uint64_t generation = 0);
bool IsLiveRecord(const BaseClass* record);
// A record that goes while a panel may still show it: that panel's widgets
// no longer reach its members.
void ForgetLiveRecord(const BaseClass* record);

// The plus or minus sign of an expand box, two one-pixel strokes in the
// colour of the box's text: the box's text, never drawn as text, holds the
// sign ("-" the horizontal stroke, "+" both; any other text none). `drop`
// moves both down (the member boxes sit a pixel lower than the folder
// tree's). Drawn at once, from the box's paint step; a hidden box or one
// whose text colour is see-through shows none.
void DrawExpandSign(TextWidget& box, float drop);

// The member as the handler's text; false without handler or address.
bool MemberText(BaseClass* handler, void* address, void* extra, std::string* out);
// Loads text into the member; false (member unchanged) when the handler
// refuses it.
bool SetMemberText(BaseClass* handler, void* address, void* extra, const char* text);

// The factor from stored lengths to the lengths shown: the measuring scales
// of the pen settings over the scene scale (0 counting as 1).
float DisplayUnitFactor();
// A number shown as the panel shows "%" members: stored x display-unit
// factor x scale (scaleFixed = scale x 2^20; 0 counts as 1), and back.
float ScaledShown(float stored, int scaleFixed);
float ScaledStored(float shown, int scaleFixed);

// The text exchanged with the edit-in-place events (value requested and
// value supplied) of the input fields.
std::string& WidgetValueBuffer();

// Edit-start and edit-commit event numbers of the input fields.
constexpr int kEventValueRequested = 1000000;
constexpr int kEventValueSupplied = 1000001;

class ButtonManager {
public:
    // ---- value fields
    bool ShowValueText(BaseClass* owner, BaseClass* handler, void* address, void* extra);
    bool ShowScaledValueText(BaseClass* owner, BaseClass* handler, void* address, int scaleFixed);
    bool BeginValueEdit(BaseClass* owner, BaseClass* handler, void* address, int scaleFixed, int scaled);
    bool CommitValueEdit(BaseClass* owner, BaseClass* handler, void* address, int scaleFixed, int scaled);
    bool EditValueInBox(BaseClass* owner, BaseClass* handler, void* address, void* extra, const char* label);
    bool EditScaledValueInBox(BaseClass* owner, BaseClass* handler, void* address, int scaleFixed,
                              const char* label);
    // ---- file-name members
    bool ChooseFileForMember(BaseClass* owner, BaseClass* handler, void* address, const char* mask);
    bool SetMemberFromText(BaseClass* owner, BaseClass* handler, void* address);
    bool ClearStringMember(BaseClass* owner, BaseClass* handler, void* address);
    bool OpenFileOfMember(BaseClass* owner, BaseClass* handler, void* address);
    bool OpenFolderOfMember(BaseClass* owner, BaseClass* handler, void* address);
    // ---- textures, colours
    bool ShowTextureName(BaseClass* owner, BaseClass* handler, void* address);
    bool ChooseTexture(BaseClass* owner, BaseClass* handler, void* address);
    bool ClearTexture(BaseClass* owner, BaseClass* handler, void* address);
    bool ShowColor(BaseClass* owner, BaseClass* handler, void* address);
    bool PickColor(BaseClass* owner, BaseClass* handler, void* address);
    // ---- the text font
    bool ShowTextFontName(BaseClass* owner, BaseClass* handler, void* address);
    bool ChooseTextFont(BaseClass* owner, BaseClass* handler, void* address);
    // ---- methods, toggles
    bool InvokeMethod(BaseClass* owner, BaseClass* handler, void* address);
    bool HighlightWhenHovered();
    bool ShowMaskToggle(BaseClass* owner, int mask);
    bool NotifyMemberChanged(BaseClass* owner, BaseClass* handler, void* address, int unused, const char* name);
    bool ToggleBool(BaseClass* owner, BaseClass* handler, void* address, int unused, const char* name);
    bool ShowPressureToggle(BaseClass* owner, BaseClass* handler, void* address);
    bool ShowStateIcon(BaseClass* owner, BaseClass* handler, void* address, int mode);
    bool DrawOpenStateBox(BaseClass* owner, BaseClass* handler, void* address);
    // ---- rows of a folder tree (the node is an app::FolderRoot)
    // Opens or closes a folder; the box shows "-" while open, "+" closed.
    bool ToggleFolder(BaseClass* node);
    bool DrawFolderSign(BaseClass* node);
    // A file becomes the browser's selection (its changed flag set to 1); a
    // folder selects nothing.
    bool SelectFile(BaseClass* node);
    // The row's folder (a folder row's own, a file row's containing one):
    // a folder named in a text box made there; the row removed (a folder
    // only after "ARE_YOU_SURE_DELETE_FOLDER"); a model file, or every file
    // of a chosen file's folder, copied there. Each rescans the tree.
    bool NewFolder(BaseClass* node);
    bool RemoveEntry(BaseClass* node);
    bool AddModelFile(BaseClass* node);
    bool AddFolderFiles(BaseClass* node);
    // The row's menu of those four.
    bool OpenFolderRowMenu(BaseClass* node);
    // ---- drag and drop of member rows
    bool DragStartOnOwner(BaseClass* owner, const char* label);
    bool DragEndOnOwner(BaseClass* owner, const char* label);
    bool DropOnMember(BaseClass* owner, const char* label);
};
ButtonManager& GetButtonManager();

}  // namespace ui
