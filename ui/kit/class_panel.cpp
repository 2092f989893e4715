#include "ui/kit/class_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "app/services/font_pages.h"
#include "ui/kit/object_browser.h"
#include "paint/strokes/navy_acceptor.h"
#include "ui/kit/button_manager.h"
#include "ui/kit/curve.h"
#include "ui/kit/curves_window.h"
#include "ui/commands/drag_metadata.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/slider.h"
#include "ui/options/text_draw.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/texture_files.h"
#include "ui/kit/widget_tree.h"

namespace ui {

uint32_t PanelButtonColor = 0;
uint32_t PanelButtonTextColor = 0;

namespace {

constexpr float kRow = kPanelRowHeight;
constexpr float kIndent = 16;
constexpr float kMaxCurveHeight = 450;

// The builder's textures, each loaded on first use.
enum PanelTexture { kRightArrow, kDarkIcons, kLightIcons, kInputField, kMoveArea, kPanelTextureCount };
int PanelTexturesLoaded = 0;
int g_textures[kPanelTextureCount];

int PanelTextureHandle(PanelTexture t) {
    static const char* const kFiles[kPanelTextureCount] = {
        "textures\\RightArrow.dds", "textures/dark/Icons16.tga", "textures/light/Icons16.tga",
        "textures/borders/input_field.tga", "textures/icons/move_area_16.tga"};
    if (!(PanelTexturesLoaded & (1 << t))) {
        g_textures[t] = LoadTextureFile(kFiles[t], false, false);
        PanelTexturesLoaded |= 1 << t;
    }
    return g_textures[t];
}

// The records a panel binds, released when its container dies.
class LiveRecordsOfPanel : public WidgetAttachment {
public:
    ~LiveRecordsOfPanel() override {
        for (size_t i = 0; i < records.size(); ++i) ReleaseLiveRecord(records[i], generations[i]);
    }
    std::vector<BaseClass*> records;
    std::vector<uint64_t> generations;
};
LiveRecordsOfPanel* g_building = nullptr;

void NoteLiveRecord(BaseClass* record) {
    if (!record || !g_building) return;
    if (std::find(g_building->records.begin(), g_building->records.end(), record) != g_building->records.end())
        return;
    g_building->records.push_back(record);
    g_building->generations.push_back(RegisterLiveRecord(record));
}

// The drag record a draggable member row carries.
class DragRecord : public WidgetAttachment {
public:
    DragMetadata meta;
};

bool StartsWith(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }
bool Is(BaseClass* handler, const char* name) { return handler && std::strcmp(handler->GetClassName(), name) == 0; }

std::string Localized(const std::string& key) {
    if (key.empty()) return key;
    if (key[0] == '#') return key.substr(1);
    const char* t = GetLocalizedText(key.c_str());
    return t ? t : key;
}

float TextWidthOf(const std::string& text) { return float(app::MeasureTextWidth(text.c_str())); }

bool AllDigits(const char* s) {
    if (!s || !*s) return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

uint32_t ScanHex(const std::string& s) {
    unsigned v = 0;
    std::sscanf(s.c_str(), "%X", &v);
    return v;
}

// The markers of a member label, taken off in their order (see the builder's
// notes); what is left is the label text.
struct LabelMarkers {
    std::string label, hintKey;
    std::optional<uint32_t> buttonColour, textColour;  // colours the label sets
    bool cut = false;         // a colour marker without its "}": nothing is built
    bool colourOnly = false;  // a "0x" or "fc0x" label: it only sets a colour
    float scale = 1;
    int mask = 0;
    bool scaled = false, colourMarker = false, noHint = false, leftAligned = false, readOnly = false,
         moveIcon = false;
};

LabelMarkers TakeLabelMarkers(const std::string& label) {
    LabelMarkers m;
    std::string& l = m.label;
    l = label;
    if (StartsWith(l, "{0x")) {
        const size_t end = l.find('}');
        if (end == std::string::npos) return m.cut = true, m;
        m.buttonColour = ScanHex(l.substr(3, end - 3));
        m.colourMarker = true;
        l.erase(0, end + 1);
    }
    if (StartsWith(l, "{fc0x")) {
        const size_t end = l.find('}');
        if (end == std::string::npos) return m.cut = true, m;
        m.textColour = ScanHex(l.substr(5, end - 5));
        m.colourMarker = true;
        l.erase(0, end + 1);
    }
    if (const size_t at = l.find("[scale="); at != std::string::npos) {
        const size_t end = l.find(']', at);
        if (end != std::string::npos) {
            m.scale = float(std::atof(l.c_str() + at + 7));
            l.erase(at, end + 1 - at);
        }
    }
    if (StartsWith(l, "`")) {
        const size_t end = l.find('`', 1);
        if (end != std::string::npos) {
            m.mask = std::atoi(l.c_str() + 1);
            l.erase(0, end + 1);
        }
    }
    if (StartsWith(l, "%")) {
        m.scaled = true;
        l.erase(0, 1);
    }
    if (!l.empty()) m.hintKey = l + "_HINT";
    if (StartsWith(l, "0x")) {
        m.buttonColour = ScanHex(l.substr(2));
        m.colourOnly = true;
        return m;
    }
    if (StartsWith(l, "fc0x")) {
        m.textColour = ScanHex(l.substr(4));
        m.colourOnly = true;
        return m;
    }
    if (StartsWith(l, "#")) m.noHint = true, l.erase(0, 1);
    if (StartsWith(l, "~")) l.erase(0, 1);
    if (StartsWith(l, "*")) m.leftAligned = true, l.erase(0, 1);
    if (StartsWith(l, "$")) l.clear();
    if (StartsWith(l, "!")) m.readOnly = true, l.clear();
    if (StartsWith(l, "[^]")) m.readOnly = m.moveIcon = true, l.erase(0, 3);
    if (StartsWith(l, "^")) m.readOnly = true, l.erase(0, 1);
    return m;
}

// What one call builds from: the label's markers and the row's geometry.
struct Row {
    BaseWidget* container;
    PanelRect* rect;
    std::string label;  // the markers taken off
    std::string hintKey;
    std::string name;   // the widget name of the member's widgets
    BaseClass* owner;
    BaseClass* handler;
    void* address;
    void* extra;
    float scale = 1;
    int mask = 0;
    bool scaled = false, colourMarker = false, noHint = false, leftAligned = false, readOnly = false,
         moveIcon = false, stacked = false;
    int depth = 0;
};

template <class W>
W* Add(Row& r, W* w, float x, float y, float width, float height) {
    r.container->AddChild(w);
    w->X = x, w->Y = y, w->Width = width, w->Height = height;
    return w;
}

// A label text that outlives the panel's building: callbacks keep the
// pointer, the row's own string goes when the row is built. Labels are member
// names, so the set stays small.
const char* StableText(const std::string& text) {
    static std::unordered_set<std::string> texts;
    return texts.insert(text).first->c_str();
}

template <class F, class... V>
void Bind(BaseWidget* w, int event, F f, V... values) {
    w->SetCallback(event, NewCallback(&GetButtonManager(), f, values...));
}

void Name(Row& r, BaseWidget* w) {
    if (w->Name.empty()) w->Name = "$" + r.name;
}

// The label widget of a row: 0.6 (or share) of the width side by side, a
// row of its own when stacked. Moves the field rectangle (fx, fy, fw) past
// it; returns null for an empty label.
TextWidget* AddLabel(Row& r, float share, float& fx, float& fy, float& fw, bool sideBySide) {
    const PanelRect& q = *r.rect;
    fx = q.x, fy = q.y, fw = q.w;
    if (r.label.empty()) return nullptr;
    auto* l = new TextWidget;
    l->Text = r.depth > 0 ? r.label : Localized(r.label);
    l->FontSize = 12;
    if (sideBySide) {
        const float lw = std::trunc(q.w * share);
        Add(r, l, q.x, q.y, lw, kRow);
        l->Align = 0;
        fx += lw, fw -= lw;
    } else {
        Add(r, l, q.x, q.y, q.w, kRow);
        l->Align = 1;
        fy += kRow;
    }
    return l;
}

FrameWidget* AddFrame(Row& r, float x, float y, float w, float h) {
    auto* f = new FrameWidget;
    Add(r, f, x, y, w, h);
    f->FontSize = 12;
    return f;
}

void BuildTextField(Row& r) {
    PanelRect& q = *r.rect;
    const bool fileMember = Is(r.handler, "_str") && r.extra && r.depth == 0;
    bool side = !r.stacked;
    if (r.stacked && !fileMember && !r.label.empty() && TextWidthOf(Localized(r.label)) < q.w / 2 - 4) side = true;
    float fx, fy, fw;
    AddLabel(r, 0.6f, fx, fy, fw, side);
    const int scaleFixed = int(r.scale * 1024 * 1024);
    TextWidget* field;
    if (r.readOnly) {
        field = Add(r, new TextWidget, fx, fy, fw, kRow);
        field->Align = r.leftAligned ? 0 : 1;
    } else {
        const float w = fileMember ? fw - 19 : fw;
        FrameWidget* f = AddFrame(r, fx, fy, w, kRow);
        f->FrameTexture = PanelTextureHandle(kInputField) == -1 ? -258 : -13;
        f->OwnColour = f->OwnColour2 = true;
        f->Colour = opt::EditAreaColor1;
        f->TextColour = opt::FontColor1;
        f->Align = 0;
        field = f;
    }
    field->FontSize = 12;
    Name(r, field);
    if (r.scaled)
        Bind(field, kEventPaint, &ButtonManager::ShowScaledValueText, r.owner, r.handler, r.address, scaleFixed);
    else
        Bind(field, kEventPaint, &ButtonManager::ShowValueText, r.owner, r.handler, r.address, r.extra);
    Bind(field, kEventValueRequested, &ButtonManager::BeginValueEdit, r.owner, r.handler, r.address, scaleFixed,
         int(r.scaled));
    Bind(field, kEventValueSupplied, &ButtonManager::CommitValueEdit, r.owner, r.handler, r.address, scaleFixed,
         int(r.scaled));
    if (!r.readOnly) {
        if (fileMember) {
            Bind(field, kEventLeftDown, &ButtonManager::ChooseFileForMember, r.owner, r.handler, r.address,
                 static_cast<const char*>(r.extra));
            Bind(field, kEventFilesDropped, &ButtonManager::SetMemberFromText, r.owner, r.handler, r.address);
            FrameWidget* clear = AddFrame(r, fx + fw - 19, fy, 19, 19);
            clear->FrameTexture = -2;
            auto* icon = new DrawTexRect;
            clear->AddChild(icon);
            icon->SetIcon(-1, 3, 16, 16);
            icon->X = 0, icon->Y = 0, icon->Width = 17, icon->Height = 18;
            Bind(clear, kEventLeftDown, &ButtonManager::ClearStringMember, r.owner, r.handler, r.address);
            // The right-click pop-up: open the file, or its folder.
            FrameWidget* popup = field->AddPropertyPanel(true, 0);
            const struct {
                const char* key;
                bool (ButtonManager::*op)(BaseClass*, BaseClass*, void*);
            } kRows[2] = {{"OPEN_FILE", &ButtonManager::OpenFileOfMember},
                          {"OPEN_CONTAINING_FOLDER", &ButtonManager::OpenFolderOfMember}};
            float rowY = 2;
            for (const auto& row : kRows) {
                auto* item = new FrameWidget;
                popup->AddChild(item);
                item->Name = row.key;
                item->Text = Localized(row.key);
                item->FontSize = 12;
                item->Align = 0;
                item->X = 2, item->Y = rowY, item->Width = std::max(160.0f, TextWidthOf(item->Text) + 12);
                item->Height = kRow;
                Bind(item, kEventLeftDown, row.op, r.owner, r.handler, r.address);
                rowY += kRow;
                popup->Width = std::max(popup->Width, item->Width + 4);
            }
            popup->Height = rowY + 2;
        } else if (r.scaled) {
            Bind(field, kEventLeftDown, &ButtonManager::EditScaledValueInBox, r.owner, r.handler, r.address,
                 scaleFixed, StableText(r.label));
        } else {
            Bind(field, kEventLeftDown, &ButtonManager::EditValueInBox, r.owner, r.handler, r.address, r.extra,
                 StableText(r.label));
        }
    }
    q.h = side ? kRow + 2 : 2 * kRow;
    if (fileMember && !r.noHint) {
        field->SetHint(r.hintKey.c_str());
        field->Hint += std::string("\n") + Localized("EXTRA_OPTIONS");
    }
}

void BuildMethodButton(Row& r) {
    PanelRect& q = *r.rect;
    if (r.label.find("::DeleteElm") != std::string::npos) {
        const float s = std::min(q.h > 0 ? q.h : kRow, 16.0f);
        auto* icon = Add(r, new DrawTexRect, q.x + std::trunc((kRow - s) / 2), q.y + std::trunc((kRow - s) / 2), s, s);
        icon->SetIcon(-1, 3, 16, 16);
        icon->Colour = 0x80FFFFFFu;
        Name(r, icon);
        Bind(icon, kEventPaint, &ButtonManager::HighlightWhenHovered);
        Bind(icon, kEventLeftDown, &ButtonManager::InvokeMethod, r.owner, r.handler, r.address);
        q.w = kRow;
        return;
    }
    FrameWidget* b = AddFrame(r, q.x, q.y, q.w, kRow);
    b->Text = Localized(r.label);
    b->FrameTexture = -16;
    b->AutoColours = true;
    b->HoverColour = 0xFFBBBBBBu;
    b->Align = 1;
    if (PanelButtonColor) {
        b->AutoColours = false;
        b->OwnColour = true;
        b->Colour = PanelButtonColor;
        b->HoverColour = PanelButtonColor;
    }
    if (PanelButtonTextColor) {
        b->OwnColour2 = true;
        b->TextColour = PanelButtonTextColor;
    }
    if (r.mask) {
        b->FrameTexture = -36;
        b->AutoColours = false;
        b->Colour = opt::ButtonsColor1;
        Bind(b, kEventPaint, &ButtonManager::ShowMaskToggle, r.owner, r.mask);
    }
    if (r.moveIcon) {
        auto* icon = new DrawTexRect(PanelTextureHandle(kMoveArea), 0, 1, 1);
        b->AddChild(icon);
        icon->X = 2, icon->Y = 1, icon->Width = icon->Height = 16;
    }
    Name(r, b);
    Bind(b, kEventLeftDown, &ButtonManager::InvokeMethod, r.owner, r.handler, r.address);
    q.h = kRow;
    if (r.colourMarker) PanelButtonColor = PanelButtonTextColor = 0;
}

void BuildBool(Row& r) {
    PanelRect& q = *r.rect;
    const std::string& l = r.label;
    const bool stateIcon = StartsWith(l, "Visible") || l == "Locked" || l == "VoxSurf" || l == "Ghost";
    if (stateIcon) {
        const int mode = StartsWith(l, "Visible") ? 1 : l == "VoxSurf" ? 2 : l == "Ghost" ? 3 : 0;
        const float y = q.y + std::trunc((kRow - 16) / 2) + (mode == 3 ? 1 : 0);
        auto* icon = Add(r, new DrawTexRect, q.x, y, 16, 16);
        Name(r, icon);
        Bind(icon, kEventPaint, &ButtonManager::ShowStateIcon, r.owner, r.handler, r.address, mode);
        Bind(icon, kEventLeftDown, &ButtonManager::ToggleBool, r.owner, r.handler, r.address, 0, StableText(r.label));
        icon->SendEvent(kEventPaint);  // shows the state at once
        q.w = 16;
        return;
    }
    if (l == "OpenState") {
        const float s = kRow - 8;
        FrameWidget* box = AddFrame(r, q.x + 4, q.y + 4, s, s);
        box->Align = 1;
        Name(r, box);
        // The box's text holds the sign, drawn as strokes and not as text.
        box->RemoveCallbacks(kEventPaint);
        box->SetCallback(kEventPaint, NewCallback(box, &FrameWidget::PaintFrame));
        Bind(box, kEventPaint, &ButtonManager::DrawOpenStateBox, r.owner, r.handler, r.address);
        Bind(box, kEventLeftDown, &ButtonManager::ToggleBool, r.owner, r.handler, r.address, 0, StableText(r.label));
        q.w = 16;
        return;
    }
    if (l.find("DependsOnPressure") != std::string::npos) {
        static int sheet = -2;
        if (sheet == -2)
            sheet = PanelTextureHandle((opt::FontColor1 & 0x80) ? kDarkIcons : kLightIcons);
        FrameWidget* box = AddFrame(r, q.x, q.y, kRow, kRow);
        auto* icon = new DrawTexRect(sheet, 0, 4, 4);
        box->AddChild(icon);
        icon->X = icon->Y = 1, icon->Width = icon->Height = 16;
        icon->Colour = 0xC0FFFFFFu;
        Name(r, box);
        Bind(box, kEventPaint, &ButtonManager::ShowPressureToggle, r.owner, r.handler, r.address);
        Bind(box, kEventLeftDown, &ButtonManager::ToggleBool, r.owner, r.handler, r.address, 0, StableText(r.label));
        q.w = kRow;
        return;
    }
    auto* check = Add(r, new TextWidget, q.x, q.y, q.w, kRow);
    std::string text = l;
    // "::" and a number: the radio group ("Chosen::1"); a "::" inside a name
    // ("AppOptions::ShowFalloff") is part of the text key.
    const size_t group = text.rfind("::");
    if (group != std::string::npos && group + 2 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[group + 2]))) {
        check->RadioGroup = std::atoi(text.c_str() + group + 2);
        text.erase(group);
    }
    // A three-character label is a mark, not a word, and shows no text,
    // unless the language table gives it one ("CCW": "Counter-clockwise").
    const std::string shown = Localized(text);
    check->Text = text.size() == 3 && shown == text ? std::string() : shown;
    check->CheckTarget = static_cast<bool*>(r.address);
    check->FontSize = 12;
    check->Align = check->Text.empty() ? 1 : 0;
    Name(r, check);
    Bind(check, kEventValueChanged, &ButtonManager::NotifyMemberChanged, r.owner, r.handler, r.address, 0,
         StableText(r.label));
    q.h = kRow;
}

void BuildIndex(Row& r) {
    PanelRect& q = *r.rect;
    auto* values = static_cast<Enumerator*>(r.extra);
    if (values && values->GetCount() == 0) {
        q.h = 0;
        return;
    }
    float fx, fy, fw;
    const bool side = !r.stacked;
    TextWidget* l = AddLabel(r, 0.6f, fx, fy, fw, side);
    auto* combo = new ComboBox;
    r.container->AddChild(combo);
    combo->X = side && l ? fx - 1 : fx;
    combo->Y = fy - 1;
    combo->Width = side && l ? fw + 1 : fw;
    combo->Height = kRow + 1;
    combo->Bound = static_cast<int*>(r.address);
    combo->Values = values;
    for (int i = 0; values && i < values->GetCount(); ++i) {
        const char* entry = values->GetName(i);
        const std::string hint = entry && std::isdigit(static_cast<unsigned char>(entry[0]))
                                     ? std::string()
                                     : std::string(entry ? entry : "") + "_HINT";
        combo->AddListItem(entry, hint.c_str());
    }
    if (values) {
        const int at = values->IndexOfValue(*combo->Bound);
        combo->Selected = at < 0 ? 0 : at;
    }
    Name(r, combo);
    Bind(combo, kEventValueChanged, &ButtonManager::NotifyMemberChanged, r.owner, r.handler, r.address, 0,
         StableText(r.label));
    q.h = side ? 21 : 40;
}

void BuildSlider(Row& r, bool isFloat) {
    PanelRect& q = *r.rect;
    auto* s = new SimpleSlider;
    r.container->AddChild(s);
    s->Label = Localized(r.label);
    if (isFloat) {
        s->FloatTarget = static_cast<float*>(r.address);
        if (const auto* range = static_cast<const FloatSliderRange*>(r.extra)) {
            s->Minimum = range->minimum, s->Maximum = range->maximum;
            s->Scale = range->scale;
            s->Inverse = range->flag != 0;
        }
        if (r.scaled) s->Scale = DisplayUnitFactor() * r.scale;
    } else {
        s->IntTarget = static_cast<int*>(r.address);
        if (const auto* range = static_cast<const IntSliderRange*>(r.extra))
            s->Minimum = float(range->minimum), s->Maximum = float(range->maximum);
    }
    // The caption above the track (the slider's default look).
    s->X = q.x, s->Y = q.y - 2, s->Width = q.w + 5, s->Height = kRow + 6;
    Name(r, s);
    Bind(s, kEventValueChanged, &ButtonManager::NotifyMemberChanged, r.owner, r.handler, r.address, 0,
         StableText(r.label));
    q.h = kRow;
}

void BuildDelimiter(Row& r) {
    PanelRect& q = *r.rect;
    if (r.label == "D") {
        FrameWidget* line = AddFrame(r, q.x, q.y, q.w, 3);
        line->FrameTexture = -257;
        q.h = 4;
        r.noHint = true;  // a plain line has nothing to explain
        return;
    }
    auto* t = Add(r, new TextWidget, q.x, q.y, q.w, kRow);
    t->Text = Localized(r.label);
    t->FontSize = 12;
    t->Align = r.leftAligned ? 0 : 1;
    if (t->Text.size() >= 24) t->WrapWidth = int(q.w);
    const float h = t->Text.size() >= 24 ? WrappedTextHeight(t->Text.c_str(), q.w, 12) : 16.0f;
    t->Height = std::max(h, kRow);
    q.h = t->Height;
}

void BuildCurves(Row& r, bool array) {
    PanelRect& q = *r.rect;
    auto* w = new CurvesWindow;
    r.container->AddChild(w);
    if (array) {
        auto* curves = static_cast<ClassArray<One2DCurve>*>(r.address);
        for (int i = 0; i < curves->Count(); ++i)
            if ((*curves)[i]) w->curves.Add((*curves)[i]);
    } else {
        w->curves.Add(static_cast<One2DCurve*>(r.address));
    }
    const float side = std::min(q.w, kMaxCurveHeight);
    w->X = q.x, w->Y = q.y, w->Width = q.w, w->Height = side;
    Name(r, w);
    q.h = side;
}

void BuildValue(Row& r) {
    PanelRect& q = *r.rect;
    BaseClass* h = r.handler;
    const char* type = h->GetClassName();
    if (Is(h, "Delimiter")) return BuildDelimiter(r);
    if (Is(h, "CtrlFSlider")) return BuildSlider(r, true);
    if (Is(h, "CtrlISlider")) return BuildSlider(r, false);
    if (h->IsMethod()) return BuildMethodButton(r);
    if (Is(h, "_bool")) return BuildBool(r);
    if (Is(h, "_index") || Is(h, "_listed")) return BuildIndex(r);
    if (Is(h, "_TextureID")) {
        float fx, fy, fw;
        AddLabel(r, 0.6f, fx, fy, fw, !r.stacked);
        FrameWidget* f = AddFrame(r, fx, fy, fw - 19, kRow);
        f->SetHoverColours(opt::HighlightColor1, opt::EditAreaColor1);
        f->Align = 0;
        Name(r, f);
        Bind(f, kEventPaint, &ButtonManager::ShowTextureName, r.owner, r.handler, r.address);
        Bind(f, kEventLeftDown, &ButtonManager::ChooseTexture, r.owner, r.handler, r.address);
        FrameWidget* clear = AddFrame(r, fx + fw - 19, fy, 19, 19);
        clear->Surface = -2;
        clear->SetHint("CLEAR_TEXTURE_HINT");
        auto* icon = new DrawTexRect;
        clear->AddChild(icon);
        icon->SetIcon(-1, 3, 16, 16);
        icon->X = 0, icon->Y = 0, icon->Width = 17, icon->Height = 18;
        icon->Colour = 0xFFB0B0B0u;
        Bind(clear, kEventLeftDown, &ButtonManager::ClearTexture, r.owner, r.handler, r.address);
        q.h = fy - q.y + kRow;
        return;
    }
    if (Is(h, "_color")) {
        float fx, fy, fw;
        AddLabel(r, 0.6f, fx, fy, fw, true);
        FrameWidget* swatch = AddFrame(r, fx, fy, fw, kRow);
        swatch->OwnColour = true;
        Name(r, swatch);
        Bind(swatch, kEventPaint, &ButtonManager::ShowColor, r.owner, r.handler, r.address);
        Bind(swatch, kEventLeftDown, &ButtonManager::PickColor, r.owner, r.handler, r.address);
        q.h = kRow;
        return;
    }
    if (Is(h, "_WinFont")) {
        float fx, fy, fw;
        AddLabel(r, 0.5f, fx, fy, fw, !r.stacked);
        FrameWidget* f = AddFrame(r, fx, fy, fw, kRow);
        f->FrameTexture = PanelTextureHandle(kInputField) == -1 ? -258 : -13;
        f->OwnColour = f->OwnColour2 = true;
        f->Colour = opt::EditAreaColor1;
        f->TextColour = opt::FontColor1;
        f->FontSize = 12;
        Name(r, f);
        // The engine's text font by name; a click opens the font chooser.
        Bind(f, kEventPaint, &ButtonManager::ShowTextFontName, r.owner, r.handler, r.address);
        Bind(f, kEventLeftDown, &ButtonManager::ChooseTextFont, r.owner, r.handler, r.address);
        q.h = fy - q.y + kRow;
        return;
    }
    if (r.label == type || std::strchr(type, '.')) {
        q.h = 0;
        return;
    }
    BuildTextField(r);
}

// Widgets from index `first` of the container on were built for one member:
// the owner's hooks for them.
void RunOwnerHooks(Row& r, size_t first) {
    BaseClass* owner = r.owner;
    if (!owner || !owner->HasMembers()) return;
    std::vector<BaseWidget*> built(r.container->Children.begin() + long(first), r.container->Children.end());
    const char* label = StableText(r.label);
    for (BaseWidget* w : built) owner->OnMemberWidget(const_cast<char*>(label), w);
    int dx = 0, dy = 0;
    if (owner->IsMemberAction(label, &dx, &dy)) {
        for (BaseWidget* w : built) {
            // The handle drags its row: a press on it (the panel's drag
            // scrolling stands aside) moves the row after the first 8 pixels.
            auto* handle = new FrameWidget;
            w->AddChild(handle);
            handle->X = w->Width - 21 + 2 + float(dx), handle->Y = float(dy) + 1;
            handle->Width = handle->Height = 16;
            handle->Colour = 0;
            handle->SetIcon(PanelTextureHandle(kMoveArea), 16, 16);
            handle->State |= kStateVisible | kStateEnabled;
            handle->State2 |= kState2NoDragScroll;
            handle->MakeMovable(w, false);
            Bind(w, kEventDragStarted, &ButtonManager::DragStartOnOwner, owner, label);
            Bind(w, kEventDragEnded, &ButtonManager::DragEndOnOwner, owner, label);
            auto drag = std::make_unique<DragRecord>();
            drag->meta.owner = owner;
            drag->meta.memberName.Set(label);
            w->Attachment = std::move(drag);
        }
    }
    if (owner->IsMemberSpecial(label))
        for (BaseWidget* w : built) Bind(w, kEventDrop, &ButtonManager::DropOnMember, owner, label);
}

void BuildMember(BaseWidget* container, PanelRect& rect, const char* label, BaseClass* owner, BaseClass* handler,
                 void* address, void* extra, const char* idText, int depth);

// The members of a record, one row each (or side by side in digit groups).
// One row of a folder tree: the node's name indented by its depth, a
// plus or minus box for folders, the node's children below it while open.
void BuildFolderRow(BaseWidget* container, PanelRect& rect, app::FolderRoot* node, int depth) {
    const float indent = kIndent * float(node->depth);
    float y = rect.y;
    if (node->isFolder) {
        auto* box = new TextWidget;
        container->AddChild(box);
        box->X = rect.x + indent + 5, box->Y = y + 5, box->Width = box->Height = 10;
        box->Align = 1;
        box->FontSize = 10;
        // The box's text holds the sign, drawn as strokes and not as text.
        box->RemoveCallbacks(kEventPaint);
        box->SetCallback(kEventPaint, NewCallback(&GetButtonManager(), &ButtonManager::DrawFolderSign,
                                                  static_cast<BaseClass*>(node)));
        box->SetCallback(kEventLeftDown, NewCallback(&GetButtonManager(), &ButtonManager::ToggleFolder,
                                                     static_cast<BaseClass*>(node)));
    }
    auto* row = new TextWidget;
    container->AddChild(row);
    row->X = rect.x + indent + 20, row->Y = y, row->Width = std::max(rect.w - indent - 20, 10.0f), row->Height = kRow;
    row->Text = node->Name.c_str() ? node->Name.c_str() : "";
    row->FontSize = 12;
    row->Align = 0;
    row->SetCallback(kEventLeftDown,
                     NewCallback(&GetButtonManager(), &ButtonManager::SelectFile, static_cast<BaseClass*>(node)));
    row->SetCallback(kEventRightDown, NewCallback(&GetButtonManager(), &ButtonManager::OpenFolderRowMenu,
                                                  static_cast<BaseClass*>(node)));
    y += kRow;
    if (node->isFolder && node->isOpen)
        for (app::FolderRoot* child : node->SubItems) {
            if (!child) continue;
            PanelRect sub{rect.x, y, rect.w, kRow};
            BuildFolderRow(container, sub, child, depth + 1);
            y += sub.h;
        }
    rect.h = y - rect.y;
}

void BuildMembers(BaseWidget* container, PanelRect& rect, BaseClass* handler, void* obj, int depth) {
    BaseClass* record = static_cast<BaseClass*>(obj);
    NoteLiveRecord(record);
    const int n = handler->CountListedMembers(obj, 7);
    float y = rect.y;
    const char* className = record->GetClassName();
    for (int i = 0; i < n; ++i) {
        BaseClass* mh = handler->GetListedHandler(i, obj, 7);
        void* ma = handler->GetListedAddress(i, obj, 7);
        if (!mh || !ma || handler->IsListedHiddenInPanel(i, obj, 7)) continue;
        const char* name = handler->GetListedName(i, obj, 7);
        const char* caption = handler->GetListedCaption(i, obj, className, 7);
        const std::string label = caption ? caption : "";
        void* extra = handler->GetListedExtra(i, obj, 7);

        if (Is(mh, "Delimiter") && AllDigits(label.c_str())) {
            const int g = std::atoi(label.c_str());
            const int count = std::min(g % 10, n - 1 - i);
            std::vector<int> weights;
            for (int d = g / 10, k = 0; k < count; ++k, d /= 10) weights.push_back(d % 10 == 0 ? 1 : d % 10);
            int total = 0;
            for (int w : weights) total += w;
            const size_t first = container->Children.size();
            float rowHeight = 0;
            bool undo = false, allButtons = true;
            int before = 0;
            for (int k = 0; k < count; ++k) {
                const int j = i + 1 + k;
                BaseClass* kh = handler->GetListedHandler(j, obj, 7);
                void* ka = handler->GetListedAddress(j, obj, 7);
                const float x0 = std::trunc(rect.x + float(before) * rect.w / float(total));
                before += weights[size_t(k)];
                const float x1 = std::trunc(rect.x + float(before) * rect.w / float(total));
                if (!kh || !ka || handler->IsListedHiddenInPanel(j, obj, 7)) continue;
                const char* kc = handler->GetListedCaption(j, obj, className, 7);
                const std::string kid = std::string(handler->GetListedName(j, obj, 7)) + std::to_string(j);
                if (kh->IsMethod()) {
                    if (allButtons && TextWidthOf(Localized(TakeLabelMarkers(kc ? kc : "").label)) > x1 - x0)
                        undo = true;
                } else {
                    allButtons = false;
                }
                PanelRect sub{x0, y, x1 - x0, kRow};
                BuildMember(container, sub, kc, record, kh, ka, handler->GetListedExtra(j, obj, 7), kid.c_str(),
                            depth);
                rowHeight = std::max(rowHeight, sub.h);
            }
            if (undo) {
                // The buttons do not fit side by side: they get a row each.
                for (size_t c = first; c < container->Children.size(); ++c) {
                    container->Children[c]->Name.clear();
                    container->Children[c]->MarkDead();
                }
                continue;
            }
            y += rowHeight;
            i += count;
            continue;
        }
        if (label == "@NaviControl@" && extra) {
            BuildNaviButtons(container, rect.x, y, 32, static_cast<paint::NavyAcceptor*>(extra), "NAVY_RORATE_HINT",
                             "NAVY_MOVE_HINT", "NAVY_SCALE_HINT", true);
            y += 32;
            continue;
        }
        if (StartsWith(label, "@MENU ")) {
            const std::string key = label.substr(6);
            auto* title = new TextWidget;
            container->AddChild(title);
            title->Text = Localized(key);
            title->FontSize = 12;
            title->Align = 0;
            title->X = rect.x, title->Y = y, title->Width = rect.w, title->Height = kRow;
            auto* arrow = new DrawTexRect(PanelTextureHandle(kRightArrow), 0, 1, 1);
            title->AddChild(arrow);
            arrow->X = rect.w - 20, arrow->Y = 1, arrow->Width = arrow->Height = 16;
            auto* menu = new TextMenu(3, 0, label.c_str());
            title->AddChild(menu);
            menu->X = 0, menu->Y = 0, menu->Width = rect.w, menu->Height = kRow;
            int j = i + 1;
            for (; j < n; ++j) {
                const char* ic = handler->GetListedCaption(j, obj, className, 7);
                std::string item = ic ? ic : "";
                if (item == "@ENDMENU") break;
                BaseClass* ih = handler->GetListedHandler(j, obj, 7);
                void* ia = handler->GetListedAddress(j, obj, 7);
                if (ih && ia && ih->IsMethod()) {
                    if (!item.empty() && item[0] == '~') item.erase(0, 1);
                    const std::string hint = item + "_HINT";
                    if (TextWidget* t = menu->AddTextItem(item.c_str(), hint.c_str()))
                        t->SetCallback(kEventLeftDown, NewCallback(&GetButtonManager(), &ButtonManager::InvokeMethod,
                                                                   record, ih, ia));
                } else {
                    menu->AddSeparator();
                }
            }
            i = j;
            y += kRow;
            continue;
        }
        PanelRect sub{rect.x, y, rect.w, kRow};
        BuildMember(container, sub, label.c_str(), record, mh, ma, extra, name, depth);
        y += sub.h;
    }
    rect.h = y - rect.y;
}

void BuildMember(BaseWidget* container, PanelRect& rect, const char* label, BaseClass* owner, BaseClass* handler,
                 void* address, void* extra, const char* idText, int depth) {
    if (!handler) {
        rect.h = 0;
        return;
    }
    if (handler->HasMembers()) {
        if (!address) address = handler;
        handler = static_cast<BaseClass*>(address);
    }
    const LabelMarkers m = TakeLabelMarkers(label ? label : "");
    if (m.buttonColour) PanelButtonColor = *m.buttonColour;
    if (m.textColour) PanelButtonTextColor = *m.textColour;
    if (m.cut) return;
    if (m.colourOnly) {
        rect = PanelRect{};
        return;
    }
    Row r{container, &rect, m.label, m.hintKey, "", owner, handler, address, extra};
    r.depth = depth;
    r.scale = m.scale;
    r.mask = m.mask;
    r.scaled = m.scaled;
    r.colourMarker = m.colourMarker;
    r.noHint = m.noHint;
    r.leftAligned = m.leftAligned;
    r.readOnly = m.readOnly;
    r.moveIcon = m.moveIcon;
    const std::string& l = r.label;
    r.stacked = rect.w < kStackedPanelWidth;
    if (owner && owner->HasMembers()) {
        const int indent = owner->GetMemberState(r.label.c_str());
        if (indent != 0) rect.x += kIndent * float(indent), rect.w -= kIndent * float(indent);
    }
    r.name = std::string(owner ? owner->GetClassName() : handler->GetClassName()) + "::" +
             (l.empty() ? (idText ? idText : "") : l);

    if (Is(handler, "ObjBrowser") && extra) {
        auto* browser = static_cast<app::ObjBrowser*>(address);
        if (browser->Root.SubItems.Count() == 0 && browser->Root.fullPath.c_str()[0] == 0)
            browser->SetRootFolder(static_cast<const char*>(extra));
        r.extra = extra = nullptr;
    }
    if (Is(handler, "FolderRoot")) {
        BuildFolderRow(container, rect, static_cast<app::FolderRoot*>(address), depth);
        return;
    }
    if (Is(handler, "ClassArray.One2DCurve") || Is(handler, "One2DCurve")) {
        BuildCurves(r, Is(handler, "ClassArray.One2DCurve"));
        return;
    }
    if (handler->HasMembers()) {
        BuildMembers(container, rect, handler, address, depth);
        return;
    }
    const size_t first = container->Children.size();
    BuildValue(r);
    if (!r.noHint && !r.hintKey.empty())
        for (size_t c = first; c < container->Children.size(); ++c)
            if (container->Children[c]->Hint.empty()) container->Children[c]->SetHint(r.hintKey.c_str());
    RunOwnerHooks(r, first);
}

}  // namespace

void BuildClassPanel(BaseWidget* container, PanelRect& rect, const char* label, BaseClass* owner,
                     BaseClass* handler, void* address, void* extra, const char* idText) {
    if (!container) return;
    // The top call keeps the records it binds alive in the registry for as
    // long as the container lives.
    const bool top = g_building == nullptr;
    BaseWidget* keeper = nullptr;
    if (top) {
        keeper = new BaseWidget;
        keeper->Name = "#PANEL_RECORDS";
        keeper->Attachment = std::make_unique<LiveRecordsOfPanel>();
        g_building = static_cast<LiveRecordsOfPanel*>(keeper->Attachment.get());
        NoteLiveRecord(owner);
    }
    BuildMember(container, rect, label, owner, handler, address, extra, idText, 0);
    if (top) {
        g_building = nullptr;
        container->AddChild(keeper);
    }
}

float BuildClassPanel(BaseWidget* container, float width, BaseClass* record) {
    PanelRect rect{4, 0, width, 0};
    BuildClassPanel(container, rect, "", nullptr, record, nullptr, nullptr, nullptr);
    return rect.h;
}

BaseClass* DragSourceObject() {
    // A drop handler runs after the drag ended: the widget being dropped.
    BaseWidget* dragged = WidgetBeingDropped();
    if (!dragged) return nullptr;
    auto* drag = dynamic_cast<DragRecord*>(dragged->Attachment.get());
    return drag ? &drag->meta : nullptr;
}

}  // namespace ui
