#include "comms/widgets/class_explorer.h"

#include <cmath>
#include <cstring>

#include "comms/class/enum.h"
#include "comms/class/members.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/widgets/combo.h"
#include "comms/widgets/composites.h"
#include "comms/widgets/controls.h"
#include "comms/widgets/edit.h"
#include "comms/widgets/manipulators.h"
#include "comms/widgets/panel.h"
#include "comms/widgets/swatch.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

// cExplorerUndo ---------------------------------------------------------------

void cExplorerUndo::Apply(int direction) {
    const bool old = direction == -1;
    if (ByteTarget) *ByteTarget = old ? OldByte : NewByte;
    else if (IntTarget) *IntTarget = old ? OldInt : NewInt;
    else if (FloatTarget) *FloatTarget = old ? OldFloat : NewFloat;
    else if (TextTarget) *TextTarget = old ? OldText : NewText;
}

namespace cClassExplorer {

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* ClassNameOf(cClass* c) {
    const char* n = c ? c->GetClassName() : nullptr;
    return n ? n : "";
}
bool NameIs(cClass* c, const char* name) { return std::strcmp(ClassNameOf(c), name) == 0; }
bool NameStarts(cClass* c, const char* prefix) {
    return std::strncmp(ClassNameOf(c), prefix, std::strlen(prefix)) == 0;
}

cTheme* FormTheme() { return widget_hooks::GetFormTheme(); }

cBounds2 InitialRect() {
    SavedWindow& saved = SavedWindowState();
    if (saved.valid) return saved.rect;
    const cBounds2 vp = widget_hooks::GetViewportRect();
    saved.rect = {vp.x1 - 544.0f, vp.y0 + 16.0f, vp.x1 - 16.0f, vp.y1 - 16.0f};
    saved.state = kFormNormal;
    saved.valid = true;
    return saved.rect;
}

template <class T>
void RemoveAll(cList<T>& list) {
    list.Free();
}

}  // namespace

cStr MakeDisplayLabel(const char* text) {
    cStr s(text);
    const int colons = s.Find("::");
    if (colons >= 0) s = s.Mid(colons + 2);
    if (s.FindChar('_') >= 0) return s;
    cStr out;
    const bool leadingC = s.length > 0 && s[0] == 'c';
    for (int i = 0; i < s.length; ++i) {
        const char c = s[i];
        if (i > 0 && !(i == 1 && leadingC)) {
            const char prev = s[i - 1];
            const bool split = (IsUpper(c) && !IsUpper(prev)) || (IsDigit(c) && !IsDigit(prev));
            if (split && prev != ' ') out.AppendChars(' ', 1);
        }
        out.AppendChars(c, 1);
    }
    return out;
}

cStr GetDisplayTypeName(cClass* type, void* extra) {
    if (!type) return cStr();
    if (NameIs(type, "_cIndex")) {
        cEnum* list = static_cast<cEnum*>(extra);
        return list ? list->EnumName : cStr();
    }
    if (NameIs(type, "_cSliderF") || NameIs(type, "_cEditSliderF")) return cStr("_cFloat");
    if (NameIs(type, "_cSliderI") || NameIs(type, "_cEditSliderI")) return cStr("_cInt");
    for (const char* file :
         {"_cImageFile", "_cModelFile", "_cAnimFile", "_cCameraFile", "_cBspFile", "_cSoundFile", "_cXmlFile"})
        if (NameIs(type, file)) return cStr("_cStr");
    return cStr(ClassNameOf(type));
}

cXmlNode& Clipboard() {
    static cXmlNode* node = new cXmlNode;
    return *node;
}

int& ExplorerId() {
    static int id = -1;
    return id;
}

SavedWindow& SavedWindowState() {
    static SavedWindow saved;
    return saved;
}

Stub* GetExplorer() {
    if (ExplorerId() == -1) return nullptr;
    return dynamic_cast<Stub*>(GetWidgetById(ExplorerId()));
}

// Opening and closing ---------------------------------------------------------

Stub::Stub() : cForm(nullptr, "Class Explorer", InitialRect(), FormTheme()) {
    SavedWindow& saved = SavedWindowState();
    if (saved.state == kFormMaximised) state = kFormMaximised;

    toolBar = new cToolBar(this, true, true);
    AddChild(toolBar);
    toolBar->scroll = saved.toolBarScroll;
    auto separator = [this] { toolBar->AddChild(new cSeparator(toolBar, true)); };
    auto button = [this](const char* label) {
        return toolBar->AddChild(new cButton(toolBar, label, 0, 0, -1, true, true));
    };

    for (const cClassBinding& b : GetClassBindings()) objectNames.Add(b.Name);
    objectBox = new cComboBox(toolBar, &Current, "Object", objectNames, 0, 0, -1, true, true);
    ObjectCombo = toolBar->AddChild(objectBox);
    separator();
    LoadButton = button("Load...");
    SaveButton = button("Save...");
    separator();
    toolBar->AddChild(new cEdit(toolBar, &ManipulatorSnap, "Snap", 0, 0, -1, true, true));
    separator();
    BackButton = button("Back");
    ForwardButton = button("Forward");
    separator();
    UndoButton = button("Undo");
    RedoButton = button("Redo");
    separator();
    CopyButton = button("Copy");
    PasteButton = button("Paste");
    ClearButton = button("Clear");
    separator();
    AddButton = button("Add");
    classBox = new cComboBox(toolBar, &ClassIndex, "Class", ClassNames, 0, 0, -1, true, true);
    classBox->SetTabStop(false);
    ClassCombo = toolBar->AddChild(classBox);
    separator();
    MoveUpButton = button("Move Up");
    MoveDownButton = button("Move Down");
    DeleteButton = button("Delete");
    separator();

    Current = -1;
    cExplorerHistory& history = GetExplorerHistory();
    if (history.position >= 0 && history.position < history.entries.count &&
        history.entries[history.position] < GetClassBindings().count) {
        Current = history.entries[history.position];
        ShowBinding();
    } else if (GetClassBindings().count > 0) {
        SelectBinding(0);
    } else {
        UpdateSelectionButtons();
    }
    if (!Selection.type) MoveFocus(1);
}

Stub::~Stub() {
    ExplorerId() = -1;
    SavedWindow& saved = SavedWindowState();
    saved.rect = windowRect;
    saved.state = state;
    saved.toolBarScroll = toolBar ? toolBar->scroll : 0;
    saved.valid = true;
    StoreViewIntoBinding();
    RowType.Free();
    RowParent.Free();
    RowAddress.Free();
    RowValueAddress.Free();
    RowExtra.Free();
    RowWidget.Free();
    RowWidgetId.Free();
    RowName.Free();
}

cClassBinding* Stub::CurrentBinding() {
    cList<cClassBinding>& list = GetClassBindings();
    return Current >= 0 && Current < list.count ? &list[Current] : nullptr;
}

void Stub::StoreViewIntoBinding() {
    cClassBinding* b = CurrentBinding();
    if (!b) return;
    b->ScrollX = int32_t(std::lround(scrollRect.IsEmpty() ? 0 : scrollRect.x0));
    b->ScrollY = int32_t(std::lround(scrollRect.IsEmpty() ? 0 : scrollRect.y1));
    b->Selection.type = Selection.type;
    b->Selection.memberAddress = Selection.memberAddress;
    b->Selection.valueAddress = Selection.valueAddress;
    b->Selection.extra = Selection.extra;
    b->Selection.widgetKind = Selection.widgetKind;
}

// Bindings and history ----------------------------------------------------------

void Stub::SelectBinding(int index) {
    Current = index;
    cExplorerHistory& h = GetExplorerHistory();
    if (h.position >= 0 && h.position < h.entries.count) h.entries.RemoveRange(h.position + 1, h.entries.count - h.position - 1);
    h.entries.Add(index);
    h.position = h.entries.count - 1;
    ShowBinding();
}

void Stub::ShowBinding() {
    cClassBinding* b = CurrentBinding();
    if (!b) return;
    caption = cStr::Format("%s - %s", b->Name.text, Title.text);
    Selection.type = b->Selection.type;
    Selection.memberAddress = b->Selection.memberAddress;
    Selection.valueAddress = b->Selection.valueAddress;
    Selection.extra = b->Selection.extra;
    Selection.widgetKind = b->Selection.widgetKind;
    RebuildRows();
    UpdateRowStates();
    SettleLayout();
    if (!scrollRect.IsEmpty()) {
        scrollRect.Offset(float(b->ScrollX) - scrollRect.x0, float(b->ScrollY) - scrollRect.y1);
        ClampScroll();
    }
    ReselectRow();
    StepUndo(0);
    SetButtonEnabled(LoadButton, true);
    SetButtonEnabled(SaveButton, true);
    const cExplorerHistory& h = GetExplorerHistory();
    SetButtonEnabled(BackButton, h.position > 0);
    SetButtonEnabled(ForwardButton, h.position + 1 < h.entries.count);
}

void Stub::HistoryBack() {
    cExplorerHistory& h = GetExplorerHistory();
    if (h.position <= 0) return;
    StoreViewIntoBinding();
    --h.position;
    Current = h.entries[h.position];
    ShowBinding();
}

void Stub::HistoryForward() {
    cExplorerHistory& h = GetExplorerHistory();
    if (h.position + 1 >= h.entries.count) return;
    StoreViewIntoBinding();
    ++h.position;
    Current = h.entries[h.position];
    ShowBinding();
}

// Rows ------------------------------------------------------------------------------

int Stub::AddRow(cWnd* widget, cClass* type, cClass* parentObject, void* address, void* valueAddress, void* extra,
                 const char* name) {
    RowType.Add(type);
    RowParent.Add(parentObject);
    RowAddress.Add(address);
    RowValueAddress.Add(valueAddress);
    RowExtra.Add(extra);
    RowWidget.Add(widget);
    RowWidgetId.Add(WidgetId(widget));
    RowName.Add(cStr(name));
    return RowType.count - 1;
}

int Stub::RowOfWidget(const cWnd* w) const {
    for (int i = 0; i < RowWidget.count; ++i)
        if (RowWidget[i] == w) return i;
    return -1;
}

void Stub::RebuildRows() {
    // The row widgets directly under the form go, with everything below them.
    for (cWnd* w : RowWidget)
        if (auto* edit = dynamic_cast<cEdit*>(w)) edit->Unbind();
    // Collected first: deleting one takes every row below it along.
    cList<cWnd*> top;
    for (cWnd* w : RowWidget)
        if (w && w->parent == this && w != objectBox) top.Add(w);
    for (cWnd* w : top) {
        for (int c = 0; c < children.count; ++c)
            if (children[c] == w) {
                children.RemoveRange(c, 1);
                break;
            }
        if (focusedChild) {
            for (cWnd* f = focusedChild; f; f = f->parent)
                if (f == w) {
                    focusedChild = nullptr;
                    break;
                }
        }
        RemoveWidget(w, true);
    }
    RowType.Reset();
    RowParent.Reset();
    RowAddress.Reset();
    RowValueAddress.Reset();
    RowExtra.Reset();
    RowWidget.Reset();
    RowWidgetId.Reset();
    RowName.Free();
    cClassBinding* b = CurrentBinding();
    if (!b || !b->Object) return;
    BuildRows(this, nullptr, b->Object, nullptr, nullptr, nullptr, true);
    AddRow(objectBox, b->Object, nullptr, b->Object, b->Object, nullptr, "");
}

void Stub::BuildRows(cWnd* window, cClass* parentObject, cClass* type, void* address, void* extra,
                     const char* memberLabel, bool expanded) {
    if (!type) return;
    if (type->IsClass()) {
        if (address) type = AsObject(address);
        else address = type;
    }
    cStr label = MakeDisplayLabel(memberLabel ? memberLabel : "");
    if (NameStarts(type, "cClassPtr.") && type->GetMemberCount() > 0)
        if (cClass* first = type->GetMemberType(0)) label = cStr::Format("%s - %s", label.text, ClassNameOf(first));
    bool append = false;
    const cStr treeCaption = type->GetTreeCaption(&append);
    if (!treeCaption.IsEmpty()) label = append ? cStr::Concat(label.text, treeCaption.text) : treeCaption;
    const char* name = memberLabel ? memberLabel : "";

    const int n = type->GetVisibleMemberCount(address, 7);
    if (n < 1) {
        const char* cls = ClassNameOf(type);
        auto is = [cls](const char* x) { return std::strcmp(cls, x) == 0; };
        auto row = [&](cWnd* w, void* value) { AddRow(w, type, parentObject, address, value, extra, name); };
        auto add = [&](cWnd* w) {
            window->AddChild(w);
            row(w, address);
            return w;
        };
        const char* text = label.text;
        if (is("_cFloat")) {
            add(new cEdit(window, static_cast<float*>(address), text, 0, 0, -1, true, true));
        } else if (is("_cInt")) {
            add(new cEdit(window, static_cast<int*>(address), text, 0, 0, -1, true, true));
        } else if (is("_cBool")) {
            add(new cCheckBox(window, static_cast<bool*>(address), text, 0, 0, -1, true, true));
        } else if (is("_cStr")) {
            add(new cEdit(window, static_cast<cStr*>(address), text, 0, 0, -1, true, true));
        } else if (is("_cBind")) {
            add(new cBindButton(window, static_cast<int*>(address), text, 0, 0, -1, true, true));
        } else if (is("_cSliderI") || is("_cSliderF")) {
            static cRangeF unitF{0, 1};
            static cRangeI unitI{0, 1};
            if (is("_cSliderF")) {
                auto* r = extra ? static_cast<cRangeF*>(extra) : &unitF;
                add(new cSlider(window, static_cast<float*>(address), &r->min, &r->max, text, 0, 0, -1, true, true));
            } else {
                auto* r = extra ? static_cast<cRangeI*>(extra) : &unitI;
                add(new cSlider(window, static_cast<int*>(address), &r->min, &r->max, text, 0, 0, -1, true, true));
            }
        } else if (is("_cEditSliderI") || is("_cEditSliderF")) {
            static cRangeF unitF{0, 1};
            static cRangeI unitI{0, 1};
            cEditSlider* s;
            if (is("_cEditSliderF")) {
                auto* r = extra ? static_cast<cRangeF*>(extra) : &unitF;
                s = new cEditSlider(window, static_cast<float*>(address), &r->min, &r->max, text, true, true);
            } else {
                auto* r = extra ? static_cast<cRangeI*>(extra) : &unitI;
                s = new cEditSlider(window, static_cast<int*>(address), &r->min, &r->max, text, true, true);
            }
            add(s);
            row(s->edit, address);
            row(s->slider, address);
        } else if (is("_cSliderRangedI") || is("_cSliderRangedF")) {
            cSliderRanged* s;
            char* base = static_cast<char*>(address);
            if (is("_cSliderRangedF")) {
                float* v = reinterpret_cast<float*>(base);
                s = new cSliderRanged(window, v, v + 1, v + 2, text, true, true);
            } else {
                int* v = reinterpret_cast<int*>(base);
                s = new cSliderRanged(window, v, v + 1, v + 2, text, true, true);
            }
            add(s);
            row(s->valueEdit, base);
            row(s->minEdit, base + 4);
            row(s->maxEdit, base + 8);
            row(s->slider, base);
        } else if (is("_cButton")) {
            add(new cButton(window, text, 0, 0, -1, true, true));
        } else if (is("_cIndex")) {
            cList<cStr> items;
            if (cEnum* list = static_cast<cEnum*>(extra))
                for (int i = 0; i < list->GetCount(); ++i) items.Add(list->GetNameAt(i));
            add(new cComboBox(window, static_cast<int*>(address), text, items, 0, 0, -1, true, true));
        } else if (is("_cSeparator")) {
            add(new cSeparator(window, true));
        } else if (is("_cFloat2") || is("_cFloat3") || is("_cFloat4") || is("_cVec2i") || is("_cVec3i")) {
            const int dim = is("_cFloat2") || is("_cVec2i") ? 2 : (is("_cFloat3") || is("_cVec3i") ? 3 : 4);
            cEditVec* v = (is("_cVec2i") || is("_cVec3i"))
                              ? new cEditVec(dim, window, static_cast<int*>(address), text, true, true)
                              : new cEditVec(dim, window, static_cast<float*>(address), text, true, true);
            add(v);
            for (int k = 0; k < dim; ++k) row(v->Component(k), static_cast<char*>(address) + 4 * k);
        } else if (is("_cImageFile") || is("_cModelFile") || is("_cAnimFile") || is("_cCameraFile") ||
                   is("_cBspFile") || is("_cSoundFile") || is("_cXmlFile")) {
            static const char* kinds[] = {"_cImageFile", "_cModelFile", "_cAnimFile", "_cCameraFile",
                                          "_cBspFile",   "_cSoundFile", "_cXmlFile"};
            auto* f = new cFilePn(window, static_cast<cStr*>(address), text, true, true);
            for (int k = 0; k < 7; ++k)
                if (is(kinds[k])) f->fileType = k;
            add(f);
            row(f->edit, address);
            row(f->button, address);
        } else if (is("_cImageID")) {
            add(new cImageSwatch(window, static_cast<int*>(address), text, 0, 0, -1, true, true));
        } else if (is("_cColor")) {
            add(new cColorSwatch(window, static_cast<cColor*>(address), text, 0, 0, -1, true, true));
        } else if (is("_cLabel")) {
            add(new cLabel(window, static_cast<cStr*>(address), text, 0, 0, -1, true, true));
        }
        return;
    }
    if (!type->IsClass()) return;
    cClass* object = AsObject(address);
    cWnd* inner = nullptr;
    bool buildMembers = false;
    if (parentObject && NameStarts(parentObject, "cClassPtr.")) {
        inner = window;
        auto* panel = dynamic_cast<cPanel*>(window);
        buildMembers = (panel && panel->locked) || (parentObject->ExplorerFlags & 1);
    } else {
        auto* panel = new cPanel(window, label.text, true, true);
        window->AddChild(panel);
        AddRow(panel, type, parentObject, address, address, extra, name);
        if (expanded) {
            panel->caption = MakeDisplayLabel(memberLabel ? memberLabel : "");
            panel->SetLocked(true);
        }
        panel->expanded = expanded || (object->ExplorerFlags & 1);
        inner = panel;
        buildMembers = panel->expanded;
    }
    if (!buildMembers) return;
    const char* className = ClassNameOf(object);
    for (int r = 0; r < n; ++r) {
        BuildRows(inner, object, object->GetVisibleMemberType(r, address, 7),
                  object->GetVisibleMemberAddress(r, address, 7), object->GetVisibleMemberExtra(r, address, 7),
                  object->GetVisibleMemberLabel(r, address, const_cast<char*>(className), 7),
                  object->IsVisibleMemberExpanded(r, address, 7));
    }
}

void Stub::Refresh(int step) {
    if (state == kFormMinimised) return;
    if (step != 0) {
        StoreViewIntoBinding();
        StepUndo(step);
        RebuildRows();
    } else {
        RebuildRows();
        StoreViewIntoBinding();
    }
    UpdateRowStates();
    SettleLayout();
    if (cClassBinding* b = CurrentBinding()) {
        if (!scrollRect.IsEmpty()) {
            scrollRect.Offset(float(b->ScrollX) - scrollRect.x0, float(b->ScrollY) - scrollRect.y1);
            ClampScroll();
        }
        Selection.type = b->Selection.type;
        Selection.memberAddress = b->Selection.memberAddress;
        Selection.valueAddress = b->Selection.valueAddress;
        Selection.extra = b->Selection.extra;
        Selection.widgetKind = b->Selection.widgetKind;
    }
    ReselectRow();
    StepUndo(0);
}

void Stub::SettleLayout() {
    cList<cBounds2> before;
    for (int pass = 0; pass < 16; ++pass) {
        UpdateLayout();
        bool moved = false;
        for (int i = 0; i < RowWidget.count; ++i) {
            cWnd* w = RowWidget[i];
            if (!w) continue;
            w->UpdateLayout();
            const cBounds2 r = w->windowRect;
            if (i >= before.count) {
                before.Add(r);
                moved = true;
                continue;
            }
            const cBounds2& o = before[i];
            if (std::fabs(r.x0 - o.x0) > 0.001f || std::fabs(r.y0 - o.y0) > 0.001f ||
                std::fabs(r.x1 - o.x1) > 0.001f || std::fabs(r.y1 - o.y1) > 0.001f)
                moved = true;
            before[i] = r;
        }
        if (!moved) break;
    }
    if (toolBar) {
        const float keep = toolBar->scroll;
        toolBar->UpdateLayout();
        toolBar->scroll = keep;
    }
}

void Stub::UpdateRowStates() {
    for (int i = 0; i < RowType.count; ++i) {
        if (i > 0 && RowType[i] == RowType[i - 1]) {
            if (RowWidget[i] && RowWidget[i - 1]) RowWidget[i]->enabled = RowWidget[i - 1]->enabled;
            continue;
        }
        bool on = true;
        if (cClass* p = RowParent[i]) {
            cStr name = RowName[i];
            const int colons = name.Find("::");
            if (colons >= 0) name = name.Mid(colons + 2);
            on = p->IsMemberEnabled(name.text);
        }
        if (RowType[i]) RowType[i]->Update();
        if (RowWidget[i] && RowWidget[i] != objectBox) RowWidget[i]->enabled = on;
    }
}

void Stub::ReselectRow() {
    if (Selection.type) {
        for (int i = 0; i < RowType.count; ++i) {
            if (RowType[i] == Selection.type && RowAddress[i] == Selection.memberAddress &&
                RowValueAddress[i] == Selection.valueAddress && RowExtra[i] == Selection.extra && RowWidget[i] &&
                RowWidget[i]->GetKind() == Selection.widgetKind) {
                SetFocusChild(RowWidget[i]);
                return;
            }
        }
    }
    SetFocusChild(nullptr);
    MoveFocus(1);
}

// Selection ---------------------------------------------------------------------

cClass* Stub::SelectedObject() {
    if (!Selection.type || !Selection.type->IsClass()) return nullptr;
    return Selection.memberAddress ? AsObject(Selection.memberAddress) : Selection.type;
}

void Stub::SetButtonEnabled(int id, bool on) {
    if (auto* w = dynamic_cast<cWnd*>(GetWidgetById(id))) w->enabled = on;
}

void Stub::SetFocusChild(cWnd* child) {
    if (child && child == classBox) return;
    cForm::SetFocusChild(child);
    cClassBinding* b = CurrentBinding();
    if (b && b->Object) b->Object->MaskExplorerFlags(b->Object, 1);
    const int row = child ? RowOfWidget(child) : -1;
    if (row >= 0) {
        Selection.type = RowType[row];
        Selection.memberAddress = RowAddress[row];
        Selection.valueAddress = RowValueAddress[row];
        Selection.extra = RowExtra[row];
        Selection.widgetKind = child->GetKind();
    } else {
        Selection.type = nullptr;
        Selection.memberAddress = Selection.valueAddress = Selection.extra = nullptr;
        Selection.widgetKind = 0;
    }
    if (b) {
        b->Selection.type = Selection.type;
        b->Selection.memberAddress = Selection.memberAddress;
        b->Selection.valueAddress = Selection.valueAddress;
        b->Selection.extra = Selection.extra;
        b->Selection.widgetKind = Selection.widgetKind;
    }
    if (cClass* o = SelectedObject()) o->ExplorerFlags |= 2;
    UpdateSelectionButtons();
}

void Stub::UpdateSelectionButtons() {
    const bool any = Selection.type != nullptr;
    SetButtonEnabled(CopyButton, any);
    SetButtonEnabled(ClearButton, any);
    SetButtonEnabled(AddButton, false);
    if (classBox) classBox->visible = false;
    SetButtonEnabled(MoveUpButton, false);
    SetButtonEnabled(MoveDownButton, false);
    SetButtonEnabled(DeleteButton, false);
    cClass* o = SelectedObject();
    if (o && (NameStarts(o, "cClassList.") || (NameStarts(o, "cClassPtr.") && o->GetMemberCount() == 0))) {
        SetButtonEnabled(AddButton, true);
        if (classBox) classBox->visible = true;
        ClassNames.Free();
        cList<cStr> groups;
        cList<int> groupOf;
        const int addRow = o->GetVisibleMemberCount(o, 7) - 1;
        if (!o->GetAddableClasses(ClassNames, groups, groupOf, addRow, o, 7, nullptr, nullptr)) {
            ClassNames.Free();
            if (const char* element = o->GetElementClassName()) ClassNames.Add(cStr(element));
        }
        AddableClasses = ClassNames;
        if (ClassIndex > ClassNames.count - 1) ClassIndex = ClassNames.count - 1;
        if (ClassIndex < 0) ClassIndex = 0;
        if (classBox) classBox->SetItems(ClassNames);
    }
    cClassBinding* b = CurrentBinding();
    if (o && b && o != b->Object) {
        cClass* parentList = o->GetParent();
        if (parentList && NameStarts(parentList, "cClassList.")) {
            const int i = parentList->FindMemberIndex(o);
            const int count = parentList->GetMemberCount();
            SetButtonEnabled(MoveUpButton, i > 0);
            SetButtonEnabled(MoveDownButton, i >= 0 && i < count - 1);
            SetButtonEnabled(DeleteButton, i >= 0);
        }
    }
    SetButtonEnabled(PasteButton, IsClipboardCompatible());
}

bool Stub::IsClipboardCompatible() {
    if (!Selection.type) return false;
    const cStr name = GetDisplayTypeName(Selection.type, Selection.extra);
    return !Clipboard().tag.IsEmpty() && Clipboard().tag == name.text;
}

// Undo ------------------------------------------------------------------------------

void Stub::PushUndo(cExplorerUndo* record) {
    cClassBinding* b = CurrentBinding();
    if (!b || !record) {
        delete record;
        return;
    }
    while (b->UndoPos < b->Undo.count - 1) {
        delete b->Undo[b->Undo.count - 1];
        b->Undo.RemoveRange(b->Undo.count - 1, 1);
    }
    b->Undo.Add(record);
    b->UndoPos = b->Undo.count - 1;
    StepUndo(0);
}

void Stub::StepUndo(int step) {
    cClassBinding* b = CurrentBinding();
    if (!b) {
        SetButtonEnabled(UndoButton, false);
        SetButtonEnabled(RedoButton, false);
        return;
    }
    if (step == 1 && b->UndoPos < b->Undo.count - 1) {
        ++b->UndoPos;
        b->Undo[b->UndoPos]->Apply(1);
    } else if (step == -1 && b->UndoPos >= 0) {
        b->Undo[b->UndoPos]->Apply(-1);
        --b->UndoPos;
    }
    SetButtonEnabled(UndoButton, b->UndoPos >= 0);
    SetButtonEnabled(RedoButton, b->UndoPos < b->Undo.count - 1);
}

void Stub::ClearUndo() {
    cClassBinding* b = CurrentBinding();
    if (!b) return;
    for (cExplorerUndo* r : b->Undo) delete r;
    b->Undo.Free();
    b->UndoPos = -1;
}

// Commands ----------------------------------------------------------------------

void Stub::LoadCommand() {
    cClassBinding* b = CurrentBinding();
    if (!b || !b->Object) return;
    ClearUndo();
    if (!b->Folder.IsEmpty()) cIO::SetLastXmlFolder(b->Folder.text);
    cIO::SetLastXmlFile(b->File.text);
    cStr path;
    if (cIO::BrowseXmlFile(path)) {
        b->Folder = cIO::GetLastXmlFolder();
        b->File = cIO::GetLastXmlFile();
        // The file is parsed before the object is touched: a file that cannot
        // be read or parsed leaves the object as it was.
        cXmlNode root;
        if (root.LoadFile(path.text)) {
            b->Object->Release(b->Object);
            b->Object->ResetToDefaults(b->Object);
            cXmlErrors errors(true);
            b->Object->ReadXml(&root, b->Object, &errors, nullptr);
        } else {
            LogMessage("Class Explorer: \"%s\" could not be read; \"%s\" is unchanged.", path.text, b->Name.text);
        }
        Refresh(0);
    }
    cIO::SetLastXmlFile("");
}

void Stub::SaveCommand() {
    cClassBinding* b = CurrentBinding();
    if (!b || !b->Object) return;
    if (!b->Folder.IsEmpty()) cIO::SetLastXmlFolder(b->Folder.text);
    cIO::SetLastXmlFile(b->File.text);
    cStr path;
    if (cIO::BrowseXmlFileToSave(path)) {
        b->Folder = cIO::GetLastXmlFolder();
        b->File = cIO::GetLastXmlFile();
        if (!b->Object->SaveFile(path.text)) LogMessage("Class Explorer: \"%s\" could not be saved.", path.text);
    }
    cIO::SetLastXmlFile("");
}

void Stub::RunCommand(int command) {
    cClassBinding* b = CurrentBinding();
    switch (command) {
    case kCmdBack: HistoryBack(); break;
    case kCmdForward: HistoryForward(); break;
    case kCmdLoad: LoadCommand(); break;
    case kCmdSave: SaveCommand(); break;
    case kCmdClear:
        if (!Selection.type) break;
        ClearUndo();
        Selection.type->Release(Selection.memberAddress);
        Selection.type->ResetToDefaults(Selection.memberAddress);
        Refresh(0);
        break;
    case kCmdCopy: {
        if (!Selection.type) break;
        cXmlNode& clip = Clipboard();
        clip.Clear();
        Selection.type->WriteXml(&clip, Selection.memberAddress, Selection.extra);
        if (clip.tag.IsEmpty()) clip.SetTag(GetDisplayTypeName(Selection.type, Selection.extra).text);
        Refresh(0);
        break;
    }
    case kCmdPaste: {
        if (!IsClipboardCompatible()) break;
        ClearUndo();
        Selection.type->Release(Selection.memberAddress);
        Selection.type->ResetToDefaults(Selection.memberAddress);
        cXmlErrors errors(true);
        Selection.type->ReadXml(&Clipboard(), Selection.memberAddress, &errors, Selection.extra);
        Refresh(0);
        break;
    }
    case kCmdAdd: {
        cClass* o = SelectedObject();
        if (!o || !(NameStarts(o, "cClassList.") || NameStarts(o, "cClassPtr."))) break;
        if (ClassIndex < 0 || ClassIndex >= ClassNames.count) break;
        o->CreateMemberByName(ClassNames[ClassIndex].text, o);
        Refresh(0);
        break;
    }
    case kCmdMoveUp:
    case kCmdMoveDown:
    case kCmdDelete: {
        cClass* o = SelectedObject();
        if (!o || !b || o == b->Object) break;
        cClass* list = o->GetParent();
        if (!list || !NameStarts(list, "cClassList.")) break;
        const int i = list->FindMemberIndex(o);
        const int count = list->GetMemberCount();
        if (i < 0) break;
        if (command == kCmdMoveUp) {
            if (i > 0) list->MoveMember(i, -1);
        } else if (command == kCmdMoveDown) {
            if (i < count - 1) list->MoveMember(i, 1);
        } else {
            ClearUndo();
            // The selection points into the element about to be freed; it is
            // dropped first so nothing reads through it while the rows rebuild.
            Selection.type = nullptr;
            Selection.memberAddress = Selection.valueAddress = Selection.extra = nullptr;
            Selection.widgetKind = 0;
            StoreViewIntoBinding();
            list->RemoveMembers(i, 1);
        }
        Refresh(0);
        break;
    }
    case kCmdUndo: Refresh(-1); break;
    case kCmdRedo: Refresh(1); break;
    default: break;
    }
}

void Stub::OnChildChanged(int childId, int change, const void* oldValue, const void* newValue) {
    if (childId == -1) return;
    if (change == kChangePressed) {
        const struct {
            int id;
            int command;
        } buttons[] = {{ClearButton, kCmdClear}, {LoadButton, kCmdLoad},         {SaveButton, kCmdSave},
                       {BackButton, kCmdBack},   {ForwardButton, kCmdForward},   {UndoButton, kCmdUndo},
                       {RedoButton, kCmdRedo},   {CopyButton, kCmdCopy},         {PasteButton, kCmdPaste},
                       {DeleteButton, kCmdDelete}, {AddButton, kCmdAdd},         {MoveUpButton, kCmdMoveUp},
                       {MoveDownButton, kCmdMoveDown}};
        for (const auto& b : buttons)
            if (b.id == childId) {
                RunCommand(b.command);
                return;
            }
    }
    if (childId == ObjectCombo) {
        if (change == kChangeIndex && oldValue) {
            const int shown = *static_cast<const int*>(oldValue);
            const int chosen = Current;
            Current = shown;
            StoreViewIntoBinding();
            if (chosen >= 0 && chosen < GetClassBindings().count) SelectBinding(chosen);
            else Current = shown;
        }
        return;
    }
    if (childId == ClassCombo) return;
    int row = -1;
    for (int i = 0; i < RowWidgetId.count; ++i)
        if (RowWidgetId[i] == childId) {
            row = i;
            break;
        }
    if (row < 0) return;
    cClass* type = RowType[row];
    if (change == kChangePressed) {
        if (NameIs(type, "_cButton")) {
            type->Invoke(RowAddress[row], nullptr);
            Refresh(0);
        }
        return;
    }
    if (change == kChangePanel) {
        StoreViewIntoBinding();
        auto* panel = dynamic_cast<cPanel*>(RowWidget[row]);
        if (cClass* o = RowAddress[row] ? AsObject(RowAddress[row]) : nullptr) {
            if (panel && panel->expanded) o->ExplorerFlags |= 1;
            else o->ExplorerFlags &= uint8_t(~1u);
        }
        NeedsRebuild = true;
        return;
    }
    void* target = RowValueAddress[row];
    if (!target) return;
    auto* record = new cExplorerUndo;
    switch (change) {
    case kChangeBool:
        record->ByteTarget = static_cast<uint8_t*>(target);
        // The check box hands its bound value (already the new state).
        record->NewByte = oldValue ? *static_cast<const uint8_t*>(oldValue) : *record->ByteTarget;
        record->OldByte = record->NewByte ? 0 : 1;
        break;
    case kChangeSliderFloat:
    case kChangeEditFloat:
        record->FloatTarget = static_cast<float*>(target);
        record->OldFloat = oldValue ? *static_cast<const float*>(oldValue) : 0;
        record->NewFloat = newValue ? *static_cast<const float*>(newValue) : *record->FloatTarget;
        break;
    case kChangeSliderInt:
    case kChangeEditInt:
    case kChangeKey:
    case kChangeIndex:
        record->IntTarget = static_cast<int32_t*>(target);
        record->OldInt = oldValue ? *static_cast<const int*>(oldValue) : 0;
        record->NewInt = newValue ? *static_cast<const int*>(newValue) : *record->IntTarget;
        break;
    case kChangeText:
    case kChangeFileName:
        record->TextTarget = static_cast<cStr*>(target);
        record->OldText = static_cast<const char*>(oldValue);
        record->NewText = newValue ? cStr(static_cast<const char*>(newValue)) : *record->TextTarget;
        break;
    default:
        delete record;
        return;
    }
    PushUndo(record);
}

void Stub::OnRender() {
    if (NeedsRebuild) {
        Refresh(0);
        NeedsRebuild = false;
    }
    UpdateRowStates();
    cForm::OnRender();
}

}  // namespace cClassExplorer

void ToggleClassExplorer() {
    int& id = cClassExplorer::ExplorerId();
    if (id == -1) {
        auto* form = new cClassExplorer::Stub;
        id = AddWidget(form, 3);
        form->Activate();
    } else {
        const int open = id;
        RemoveWidgetById(open, true);
        id = -1;
    }
}

bool IsClassExplorerActive() {
    cClassExplorer::Stub* e = cClassExplorer::GetExplorer();
    return e && e->GetWindowState() != 0;
}

}  // namespace comms
