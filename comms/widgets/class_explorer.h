#pragma once
// The Class Explorer: a floating form that shows one bound object at a time
// as a tree of editors built from its members, with copy and paste between
// compatible members, reset, list editing, XML load and save, per-binding
// undo and redo, and back and forward through the objects viewed. It is a
// form of the widget table, so it lives beside the widgets; what it knows of
// the objects comes from their row queries (comms/class).

#include <cstdint>

#include "comms/class/class.h"
#include "comms/class/registration.h"
#include "comms/class/xml.h"
#include "comms/core/list.h"
#include "comms/core/str.h"
#include "comms/widgets/form.h"

namespace comms {

class cToolBar;
class cComboBox;

// One remembered value edit; exactly one target is set.
class cExplorerUndo {
public:
    uint8_t OldByte = 0, NewByte = 0;
    int32_t OldInt = 0, NewInt = 0;
    float OldFloat = 0, NewFloat = 0;
    cStr OldText, NewText;
    uint8_t* ByteTarget = nullptr;
    int32_t* IntTarget = nullptr;
    float* FloatTarget = nullptr;
    cStr* TextTarget = nullptr;

    // direction -1 writes the old value, anything else the new one.
    void Apply(int direction);
};

namespace cClassExplorer {

// Toolbar command indices of the buttons.
enum Command {
    kCmdClear = 0, kCmdLoad = 1, kCmdSave = 2, kCmdBack = 3, kCmdForward = 4, kCmdUndo = 5, kCmdRedo = 6,
    kCmdCopy = 7, kCmdPaste = 8, kCmdDelete = 9, kCmdAdd = 10, kCmdMoveUp = 11, kCmdMoveDown = 12,
};

class Stub : public cForm {
public:
    Stub();
    ~Stub() override;

    void OnRender() override;
    void OnChildChanged(int childId, int change, const void* oldValue, const void* newValue) override;
    void SetFocusChild(cWnd* child) override;

    cStr Title{"Class Explorer"};
    int32_t ClearButton = -1, LoadButton = -1, SaveButton = -1, BackButton = -1, ForwardButton = -1,
            UndoButton = -1, RedoButton = -1, CopyButton = -1, PasteButton = -1, DeleteButton = -1,
            AddButton = -1, ClassCombo = -1;
    int32_t ClassIndex = 0;
    cList<cStr> ClassNames;
    cList<cStr> AddableClasses;
    int32_t MoveUpButton = -1, MoveDownButton = -1, ObjectCombo = -1;
    int32_t Current = -1;

    cList<cClass*> RowType;
    cList<cClass*> RowParent;
    cList<void*> RowAddress;
    cList<void*> RowValueAddress;
    cList<void*> RowExtra;
    cList<cWnd*> RowWidget;
    cList<int32_t> RowWidgetId;
    cList<cStr> RowName;

    struct {
        cClass* type = nullptr;
        void* memberAddress = nullptr;
        void* valueAddress = nullptr;
        void* extra = nullptr;
        int32_t widgetKind = 0;
    } Selection;
    bool NeedsRebuild = false;

    cToolBar* toolBar = nullptr;
    cComboBox* objectBox = nullptr;
    cComboBox* classBox = nullptr;
    cList<cStr> objectNames;

    // Operations.
    void ShowBinding();
    void SelectBinding(int index);
    void HistoryBack();
    void HistoryForward();
    void RebuildRows();
    void BuildRows(cWnd* window, cClass* parentObject, cClass* type, void* address, void* extra, const char* label,
                   bool expanded);
    void Refresh(int step);
    void SettleLayout();
    void UpdateRowStates();
    void ReselectRow();
    void PushUndo(cExplorerUndo* record);
    void StepUndo(int step);
    void ClearUndo();
    bool IsClipboardCompatible();
    // Runs a command by its index, as its button does.
    void RunCommand(int command);

    cClassBinding* CurrentBinding();
    int RowOfWidget(const cWnd* w) const;

private:
    int AddRow(cWnd* widget, cClass* type, cClass* parentObject, void* address, void* valueAddress, void* extra,
               const char* name);
    void StoreViewIntoBinding();
    void SetButtonEnabled(int id, bool on);
    void UpdateSelectionButtons();
    cClass* SelectedObject();
    void LoadCommand();
    void SaveCommand();
};

// "ShowClassExplorerOnStartup" -> "Show Class Explorer On Startup": the text
// after the first "::", with blanks before inner capitals and digit runs
// (texts with "_" unchanged).
cStr MakeDisplayLabel(const char* text);
// The type name that decides clipboard compatibility.
cStr GetDisplayTypeName(cClass* type, void* extra);
// The explorer clipboard.
cXmlNode& Clipboard();
// The widget id of the open explorer, -1 when closed.
int& ExplorerId();
// The open explorer, or null.
Stub* GetExplorer();

// The saved window state between openings (valid once the form was placed).
struct SavedWindow {
    bool valid = false;
    cBounds2 rect = EmptyRect();
    int state = kFormNormal;
    float toolBarScroll = 0;
};
SavedWindow& SavedWindowState();

}  // namespace cClassExplorer

void ToggleClassExplorer();
bool IsClassExplorerActive();

}  // namespace comms
