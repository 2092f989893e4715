#include "ui/kit/button_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "app/input/input_boxes.h"
#include "app/services/font_pages.h"
#include "comms/core/cio.h"
#include "comms/core/parsefloat.h"
#include "comms/core/services.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "platform/win32/shell.h"
#include "paint/tools/length_units.h"
#include "scene/model/scene_utilities.h"
#include "ui/kit/color_picker_dialog.h"
#include "ui/commands/drag_metadata.h"
#include "ui/options/draw2d.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/texture_files.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

// Kept to the end of the process: records of static lifetime (the layer
// tree) forget themselves while the program's statics are destroyed.
struct LiveEntry {
    int count = 0;
    uint64_t generation = 0;  // which record at this address the count is of
};
std::map<const BaseClass*, LiveEntry>& LiveRecords() {
    static auto* records = new std::map<const BaseClass*, LiveEntry>;
    return *records;
}
uint64_t g_nextGeneration = 1;

bool IsClass(BaseClass* handler, const char* name) {
    return handler && std::strcmp(handler->GetClassName(), name) == 0;
}

// The check every operation makes before it touches a member: handler and
// address set, the owner a record a live panel shows, and a member that is an
// object still of the handler's class.
bool MemberOk(BaseClass* owner, BaseClass* handler, void* address) {
    if (!handler || !address) return false;
    if (owner && !IsLiveRecord(owner)) return false;
    if (IsClass(handler, "_str") || handler->HasMembers())
        return std::strcmp(static_cast<BaseClass*>(address)->GetClassName(), handler->GetClassName()) == 0;
    return true;
}

void Notify(BaseClass* owner, BaseClass* handler, void* address, const char* name) {
    if (!owner) return;
    owner->OnMemberChanged(handler, address, nullptr, const_cast<char*>(name));
}

// The widget an operation runs for (set while its event is dispatched).
TextWidget* CurrentText() {
    BaseWidget* w = GetCurrentWidget();
    if (!w) return nullptr;
    const uint32_t type = w->GetWidgetTypeId();
    return type == kTypeTextWidget || type == kTypeFrameWidget ? static_cast<TextWidget*>(w) : nullptr;
}

// Replaces (or removes) a first hint line of the form "[...]" + line break.
void SetValueHintLine(BaseWidget* w, const std::string* full) {
    std::string hint = w->Hint;
    if (hint.size() > 1 && hint[0] == '[') {
        const size_t end = hint.find("]\n");
        if (end != std::string::npos) hint.erase(0, end + 2);
    }
    if (full) hint = "[" + *full + "]\n" + hint;
    w->Hint = hint;
}

std::string FormatFloat(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", double(v));
    return buf;
}

bool NumberOf(BaseClass* handler, void* address, float* out) {
    std::string text;
    if (!MemberText(handler, address, nullptr, &text)) return false;
    *out = comms::ParseFloat(text.c_str());
    return true;
}

std::string ShownScaledText(BaseClass* handler, void* address, int scaleFixed) {
    float v = 0;
    NumberOf(handler, address, &v);
    return FormatFloat(ScaledShown(v, scaleFixed));
}

// Asks for a text at the centre of the current widget, starting with text;
// false on cancel.
bool AskAtWidget(std::string* text) {
    BaseWidget* w = GetCurrentWidget();
    char buf[app::kInputTextBoxSize];
    std::snprintf(buf, sizeof buf, "%s", text->c_str());
    const int x = w ? int(w->ScreenX + w->Width / 2) : 0;
    const int y = w ? int(w->ScreenY + w->Height / 2) : 0;
    if (!app::InputTextBox(x, y, buf)) return false;
    *text = buf;
    return true;
}

// Stores a typed text; the old text comes back when the handler refuses it.
bool StoreOrRestore(BaseClass* handler, void* address, const std::string& typed, const std::string& old) {
    if (SetMemberText(handler, address, nullptr, typed.c_str())) return true;
    SetMemberText(handler, address, nullptr, old.c_str());
    return false;
}

std::string FolderPart(const char* path) {
    std::string p = path ? path : "";
    const size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

}  // namespace

uint64_t RegisterLiveRecord(BaseClass* record) {
    if (!record) return 0;
    LiveEntry& e = LiveRecords()[record];
    if (e.count == 0) e.generation = g_nextGeneration++;
    ++e.count;
    return e.generation;
}

void ReleaseLiveRecord(BaseClass* record, uint64_t generation) {
    auto it = LiveRecords().find(record);
    // A record that went and a new one made at its address: the old panel's
    // release is not the new record's.
    if (it == LiveRecords().end() || (generation != 0 && it->second.generation != generation)) return;
    if (--it->second.count <= 0) LiveRecords().erase(it);
}

bool IsLiveRecord(const BaseClass* record) { return record && LiveRecords().count(record) != 0; }

void ForgetLiveRecord(const BaseClass* record) { LiveRecords().erase(record); }

bool MemberText(BaseClass* handler, void* address, void* extra, std::string* out) {
    if (!handler || !address) return false;
    XmlNode node;
    handler->SaveToXml(&node, address, extra);
    *out = node.GetValue();
    return true;
}

bool SetMemberText(BaseClass* handler, void* address, void* extra, const char* text) {
    if (!handler || !address) return false;
    XmlNode node;
    node.SetValue(text);
    return handler->LoadFromXml(&node, address, nullptr, extra);
}

float DisplayUnitFactor() {
    // A scene scale of 0 would divide by nothing: it counts as 1.
    const float scene = paint::GeneralPen::SceneScale != 0.0f ? paint::GeneralPen::SceneScale : 1.0f;
    return paint::GeneralPen::MeasureScale * paint::GeneralPen::UnitsScale / scene;
}

float ScaledShown(float stored, int scaleFixed) {
    const float scale = scaleFixed ? float(scaleFixed) / 1048576.0f : 1.0f;
    return stored * DisplayUnitFactor() * scale;
}

float ScaledStored(float shown, int scaleFixed) {
    const float scale = scaleFixed ? float(scaleFixed) / 1048576.0f : 1.0f;
    const float f = DisplayUnitFactor() * scale;
    return f != 0 ? shown / f : shown;
}

std::string& WidgetValueBuffer() {
    static std::string buffer;
    return buffer;
}

ButtonManager& GetButtonManager() {
    static ButtonManager manager;
    return manager;
}

bool ButtonManager::ShowValueText(BaseClass* owner, BaseClass* handler, void* address, void* extra) {
    TextWidget* w = CurrentText();
    if (!w || !MemberOk(owner, handler, address)) return false;
    std::string text;
    MemberText(handler, address, extra, &text);
    if (IsClass(handler, "_int")) {
        int v = 0;
        std::sscanf(text.c_str(), "%d", &v);
        char buf[16];
        scene::FormatThousands(v, buf);
        w->Text = buf;
        return false;
    }
    if (IsClass(handler, "_float") && float(app::MeasureTextWidth(text.c_str())) > w->Width - 8) {
        // A number too wide for its field ("-5000.000000") drops the zeros
        // that end its fraction, which say nothing, before its digits are
        // cut off at the field's edge.
        const size_t point = text.find('.');
        if (point != std::string::npos && text.find_first_of("eE") == std::string::npos) {
            size_t end = text.find_last_not_of('0');
            if (end == point) --end;
            text.erase(end + 1);
        }
    }
    if (!IsClass(handler, "_str")) {
        w->Text = text;
        return false;
    }
    // A text too long for the field loses its front; the hint then shows it
    // whole.
    char shown[512];
    const bool cut = FitTextStart(text.c_str(), shown, sizeof shown, w->Width - 8);
    w->Text = shown;
    SetValueHintLine(w, cut ? &text : nullptr);
    return false;
}

bool ButtonManager::ShowScaledValueText(BaseClass* owner, BaseClass* handler, void* address, int scaleFixed) {
    TextWidget* w = CurrentText();
    if (!w || !MemberOk(owner, handler, address)) return false;
    w->Text = ShownScaledText(handler, address, scaleFixed);
    return false;
}

bool ButtonManager::BeginValueEdit(BaseClass* owner, BaseClass* handler, void* address, int scaleFixed,
                                   int scaled) {
    if (!MemberOk(owner, handler, address)) return false;
    std::string text;
    if (scaled)
        text = ShownScaledText(handler, address, scaleFixed);
    else
        MemberText(handler, address, nullptr, &text);
    WidgetValueBuffer() = text;
    return true;
}

bool ButtonManager::CommitValueEdit(BaseClass* owner, BaseClass* handler, void* address, int scaleFixed,
                                    int scaled) {
    if (!MemberOk(owner, handler, address)) return false;
    std::string text = WidgetValueBuffer();
    if (scaled) text = FormatFloat(ScaledStored(comms::ParseFloat(text.c_str()), scaleFixed));
    std::string old;
    MemberText(handler, address, nullptr, &old);
    StoreOrRestore(handler, address, text, old);
    return true;
}

bool ButtonManager::EditValueInBox(BaseClass* owner, BaseClass* handler, void* address, void* extra,
                                   const char* label) {
    if (!MemberOk(owner, handler, address)) return false;
    std::string old;
    MemberText(handler, address, extra, &old);
    std::string typed = old;
    if (!AskAtWidget(&typed)) return true;
    StoreOrRestore(handler, address, typed, old);
    Notify(owner, handler, address, label);
    return true;
}

bool ButtonManager::EditScaledValueInBox(BaseClass* owner, BaseClass* handler, void* address, int scaleFixed,
                                         const char* label) {
    if (!MemberOk(owner, handler, address)) return false;
    std::string old;
    MemberText(handler, address, nullptr, &old);
    std::string typed = ShownScaledText(handler, address, scaleFixed);
    if (!AskAtWidget(&typed)) return true;
    StoreOrRestore(handler, address, FormatFloat(ScaledStored(comms::ParseFloat(typed.c_str()), scaleFixed)), old);
    Notify(owner, handler, address, label);
    return true;
}

bool ButtonManager::ChooseFileForMember(BaseClass* owner, BaseClass* handler, void* address, const char* mask) {
    if (!MemberOk(owner, handler, address) || !mask) return false;
    const bool save = std::strncmp(mask, "save:", 5) == 0;
    const bool load = std::strncmp(mask, "load:", 5) == 0;
    SaveFileDialog saveDialog;
    OpenFileDialog openDialog;
    BasicFileDialog& dialog = save ? static_cast<BasicFileDialog&>(saveDialog) : openDialog;
    if (save || load) {
        std::string patterns = mask + 5;
        bool first = true;
        size_t at = 0;
        while (at <= patterns.size()) {
            size_t end = patterns.find(';', at);
            if (end == std::string::npos) end = patterns.size();
            const std::string p = patterns.substr(at, end - at);
            if (!p.empty() && p[0] == '*') {
                dialog.SetFilter(p.c_str(), p.c_str());
                if (first && save) dialog.SetDefaultExtension(p.c_str());
                first = false;
            }
            at = end + 1;
        }
    } else {
        dialog.SetFilter(mask, mask);
    }
    char folder[kFolderBufferSize] = {0};
    GetRememberedFolder(mask, folder);
    if (!RunFileDialogRemembered(dialog, folder)) return true;
    SetRememberedFolder(mask, folder);
    std::string old;
    MemberText(handler, address, nullptr, &old);
    StoreOrRestore(handler, address, dialog.GetFileName(), old);
    return true;
}

bool ButtonManager::SetMemberFromText(BaseClass* owner, BaseClass* handler, void* address) {
    if (!MemberOk(owner, handler, address) || !IsClass(handler, "_str")) return false;
    static_cast<_str*>(address)->Set(Input().DroppedFile.c_str());
    return true;
}

bool ButtonManager::ClearStringMember(BaseClass* owner, BaseClass* handler, void* address) {
    if (!MemberOk(owner, handler, address) || !IsClass(handler, "_str")) return false;
    static_cast<_str*>(address)->Set("");
    return true;
}

bool ButtonManager::OpenFileOfMember(BaseClass* owner, BaseClass* handler, void* address) {
    if (!MemberOk(owner, handler, address) || !IsClass(handler, "_str")) return false;
    const char* path = static_cast<_str*>(address)->c_str();
    // The text comes from scenes and presets: it goes to the desktop's opener
    // as one argument, so a program it names is shown, never started.
    if (path && *path) win32::Spawn({"xdg-open", path}, false, nullptr);
    return true;
}

bool ButtonManager::OpenFolderOfMember(BaseClass* owner, BaseClass* handler, void* address) {
    if (!MemberOk(owner, handler, address) || !IsClass(handler, "_str")) return false;
    const char* path = static_cast<_str*>(address)->c_str();
    if (*path) comms::ShellExplore(FolderPart(path).c_str());
    return true;
}

bool ButtonManager::ShowTextureName(BaseClass* owner, BaseClass* handler, void* address) {
    TextWidget* w = CurrentText();
    if (!w || !MemberOk(owner, handler, address)) return false;
    const int id = *static_cast<int*>(address);
    if (id == -1) {
        w->Text = GetLocalizedText("SEL_TEXTURE");
        return false;
    }
    const std::string name = GetTextureName(id);
    const size_t cut = name.find_last_of("/\\");
    w->Text = cut == std::string::npos ? name : name.substr(cut + 1);
    return false;
}

bool ButtonManager::ChooseTexture(BaseClass* owner, BaseClass* handler, void* address) {
    if (!MemberOk(owner, handler, address)) return false;
    OpenFileDialog dialog;
    dialog.SetFilter("tga,bmp,jpg,png,dds - files", "*.tga;*.bmp;*.png;*.jpg;*.dds");
    char folder[kFolderBufferSize] = {0};
    GetRememberedFolder(kTextureFolderKey, folder);
    if (!RunFileDialogRemembered(dialog, folder)) return true;
    SetRememberedFolder(kTextureFolderKey, folder);
    const int id = LoadTextureFile(dialog.GetFileName(), false, false);
    if (id != -1) *static_cast<int*>(address) = id;
    Notify(owner, handler, address, nullptr);
    return true;
}

bool ButtonManager::ClearTexture(BaseClass* owner, BaseClass* handler, void* address) {
    if (!MemberOk(owner, handler, address)) return false;
    *static_cast<int*>(address) = -1;
    Notify(owner, handler, address, nullptr);
    return true;
}

bool ButtonManager::ShowColor(BaseClass* owner, BaseClass* handler, void* address) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !MemberOk(owner, handler, address)) return false;
    w->Colour = *static_cast<uint32_t*>(address);
    return false;
}

bool ButtonManager::PickColor(BaseClass* owner, BaseClass* handler, void* address) {
    if (!MemberOk(owner, handler, address)) return false;
    if (PickColorDialog(static_cast<uint32_t*>(address))) Notify(owner, handler, address, nullptr);
    return true;
}

bool ButtonManager::ShowTextFontName(BaseClass* owner, BaseClass* handler, void* address) {
    TextWidget* w = CurrentText();
    if (!w || !MemberOk(owner, handler, address)) return false;
    // A styled face reads as words: "DejaVu Serif:style=Bold" as "DejaVu Serif Bold".
    std::string face = comms::GetTextFontName().text;
    const size_t styled = face.find(":style=");
    if (styled != std::string::npos) face.replace(styled, 7, " ");
    w->Text = face;
    return false;
}

// The chosen font replaces the engine's text font and marks it changed, so
// the text picture is drawn anew in the next frame.
bool ButtonManager::ChooseTextFont(BaseClass* owner, BaseClass* handler, void* address) {
    if (!MemberOk(owner, handler, address)) return false;
    if (comms::ChooseTextFont()) Notify(owner, handler, address, nullptr);
    return true;
}

bool ButtonManager::InvokeMethod(BaseClass* owner, BaseClass* handler, void* address) {
    if (!MemberOk(owner, handler, address) || !handler->IsMethod()) return false;
    handler->Invoke(address, nullptr);
    return true;
}

bool ButtonManager::HighlightWhenHovered() {
    BaseWidget* w = GetCurrentWidget();
    if (w) w->Colour = w->IsHovered() ? 0xFFFFFFFFu : 0x90FFFFFFu;
    return false;
}

bool ButtonManager::ShowMaskToggle(BaseClass* owner, int mask) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !owner || !IsLiveRecord(owner) || w->GetWidgetTypeId() != kTypeFrameWidget) return false;
    auto* f = static_cast<FrameWidget*>(w);
    const bool on = (owner->GetMemberMask() & mask) != 0;
    f->FrameTexture = on ? -35 : -36;
    f->Colour = on ? opt::ButtonDownColor : opt::ButtonsColor1;
    return false;
}

bool ButtonManager::NotifyMemberChanged(BaseClass* owner, BaseClass* handler, void* address, int,
                                        const char* name) {
    if (!owner || !MemberOk(owner, handler, address)) return false;
    Notify(owner, handler, address, name);
    if (BaseClass* parent = owner->GetParent()) parent->OnMemberChanged(handler, address, nullptr,
                                                                        const_cast<char*>(name));
    return false;
}

bool ButtonManager::ToggleBool(BaseClass* owner, BaseClass* handler, void* address, int, const char* name) {
    if (!MemberOk(owner, handler, address)) return false;
    bool& b = *static_cast<bool*>(address);
    b = !b;
    Notify(owner, handler, address, name);
    return true;
}

bool ButtonManager::ShowPressureToggle(BaseClass* owner, BaseClass* handler, void* address) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !MemberOk(owner, handler, address)) return false;
    const bool on = *static_cast<bool*>(address);
    w->Colour = on ? (w->Colour | 0xFF000000u) : ((w->Colour & 0x00FFFFFFu) | 0x40000000u);
    if (!w->Children.empty() && w->Children[0]->GetWidgetTypeId() == kTypeDrawTexRect) {
        auto* icon = static_cast<DrawTexRect*>(w->Children[0]);
        icon->SetIcon(icon->Textures[0], on ? 0 : 1, 4, 4);
        icon->Colour = w->IsHovered() ? 0xFFFFFFFFu : 0xD0FFFFFFu;
    }
    return false;
}

bool ButtonManager::ShowStateIcon(BaseClass* owner, BaseClass* handler, void* address, int mode) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !MemberOk(owner, handler, address) || w->GetWidgetTypeId() != kTypeDrawTexRect) return false;
    auto* icon = static_cast<DrawTexRect*>(w);
    const bool on = *static_cast<bool*>(address);
    const uint32_t fg = opt::FontColor1 | 0xFF000000u;
    const char* hint = nullptr;
    switch (mode) {
        case 1:  // visible
            icon->SetIcon(-1, 42, 16, 16);
            icon->Colour = on ? fg : ((fg & 0x00FFFFFFu) | 0x60000000u);
            break;
        case 2:  // voxel surface
            icon->SetIcon(LoadTextureFile((fg & 0x80) ? "textures/light/Icons16.tga" : "textures/dark/Icons16.tga",
                                          false, false),
                          2 + (on ? 1 : 0), 4, 4);
            icon->Colour = fg;
            hint = on ? "VOXSURF_HINT" : "VOXVOX_HINT";
            break;
        case 3:  // ghost
            icon->SetIcon(-1, 47, 16, 16);
            icon->Colour = on ? 0x40FFFFFFu : 0xFFFFFFFFu;
            hint = "GHOST_HINT";
            break;
        default:  // locked
            icon->SetIcon(LoadTextureFile((fg & 0x80) ? "Textures/light/Locks.tga" : "Textures/dark/Locks.tga", false,
                                          false),
                          on ? 0 : 1, 2, 1);
            icon->Colour = on ? fg : ((fg & 0x00FFFFFFu) | 0x80000000u);
            break;
    }
    if (hint && w->Hint != GetLocalizedText(hint)) w->SetHint(hint);
    return false;
}

void DrawExpandSign(TextWidget& box, float drop) {
    const bool minus = box.Text == "-", plus = box.Text == "+";
    // Outside a frame (a panel being built) there is nothing to draw into.
    if ((!minus && !plus) || !box.IsVisible() || !comms::cRender::GetRenderer()) return;
    // The colour the box's text takes, so that a box whose text is
    // see-through shows no sign either.
    const uint32_t colour =
        (box.OwnColour || box.OwnColour2) ? box.TextColour : TextColourWithAlpha(box.TextColour);
    if ((colour & 0xFF000000u) == 0) return;
    const float x = std::floor(box.ScreenX), y = std::floor(box.ScreenY) + drop;
    const float h = std::trunc(box.Width / 2) - 2;
    if (!(h >= 1) || h > 1000) return;
    // One-pixel filled rectangles, drawn now: what the box queued before is
    // drawn first under its own shader, the strokes follow in the box's order
    // and under the clip that holds while the box paints. (Screen lines wait
    // in a batch of their own and could show after the box's clip is gone.)
    namespace rs = comms::RenderSystem;
    rs::FlushAll();
    rs::ResetShaderOverride();
    FillRect(x + 2, y + 2 + h, 2 * h - 1, 1, colour);
    if (plus) FillRect(x + 1 + h, y + 3, 1, 2 * h - 1, colour);
    rs::FlushAll();
}

bool ButtonManager::DrawOpenStateBox(BaseClass* owner, BaseClass* handler, void* address) {
    TextWidget* w = CurrentText();
    if (!w) return false;
    // The sign of the box: minus while open, plus while closed, a pixel
    // lower than the folder tree's. A member that can no longer be read (its
    // record went while the panel still shows it) keeps the last sign, as
    // the row's other widgets keep their last look.
    if (MemberOk(owner, handler, address)) w->Text = *static_cast<bool*>(address) ? "-" : "+";
    DrawExpandSign(*w, 1);
    return false;
}

bool ButtonManager::DragStartOnOwner(BaseClass* owner, const char* label) {
    if (!owner || !IsLiveRecord(owner)) return false;
    owner->BeginMemberWidget(const_cast<char*>(label));
    return false;
}

bool ButtonManager::DragEndOnOwner(BaseClass* owner, const char* label) {
    if (!owner || !IsLiveRecord(owner)) return false;
    owner->EndMemberWidget(const_cast<char*>(label));
    return false;
}

bool ButtonManager::DropOnMember(BaseClass* owner, const char* label) {
    BaseWidget* w = GetCurrentWidget();
    if (!w || !owner || !IsLiveRecord(owner)) return false;
    // A dropped row still lies under the pointer (its screen place is the
    // drag's until the next layout): it leaves its own drop to the rows and
    // buttons under it.
    if (w == DroppedWidget()) return false;
    auto* meta = dynamic_cast<DragMetadata*>(DragSourceObject());
    if (!meta) return false;
    float x = w->ScreenX, y = w->ScreenY, width = w->Width, height = w->Height;
    owner->DrawMemberWidget(meta->owner, const_cast<char*>(meta->memberName.c_str()), const_cast<char*>(label), &x,
                            &y, &width, &height);
    return true;
}

}  // namespace ui
