// The material and mask options panel over the view, and the colour
// corrections it hands to the material's pictures.
#include "ui/panels/material_options.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "ClassEngine/baseclass.h"
#include "app/startup/app_main.h"
#include "paint/pens/material_overlay.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_styles.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/item_previews.h"
#include "ui/commands/material_commands.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/scene_panels.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/navigation_bar.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/options/draw2d.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"

namespace ui {

// Builds a floating options panel and keeps it in step with the current material and mask. The
// first build also creates a watcher widget; from then on its paint callback decides whether the
// panel is wanted, rebuilds a stale one and sets its visible bit. One static PanelState carries
// the facts of the last build between frames. Slider values live in the current material's
// correction array, or in a spare one, and SyncPictureAdjustments copies them into a picture, or
// the other way round for one call after ReloadPictureAdjustments.
const int kMaterialOpacityPercent[kMaterialOpacityChoices] = {5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 100};

namespace {

constexpr float kWidth = 742;
constexpr float kCaption = 20;
constexpr float kTopArea = 48;
constexpr float kButton = 50;
constexpr float kColumn = 60;
constexpr float kRow = 18;

// Lives in static storage, so the addresses handed out from it (mapType to a combo box, spare to
// the sliders) outlast each rebuild of the panel.
struct PanelState {
    BaseWidget* panel = nullptr;  // watched
    BaseWidget* watch = nullptr;  // watched
    bool builtMore = false;
    bool shown = false;
    int material = -2;
    int mapType = 0;
    // The corrections while no material holds them.
    float spare[6] = {0, 1, 1, 0, 0, 1};
    // One-shot: set by ReloadPictureAdjustments and cleared by the next SyncPictureAdjustments.
    bool reload = false;
};
PanelState& S() {
    static PanelState s;
    return s;
}

// Six values in the order hue, saturation, value, brightness, contrast, gamma. The slider table
// and SyncPictureAdjustments both index by this order, so a change to it has to be made in all of
// them.
float* Corrections() {
    return paint::CurrentPenStyle ? paint::CurrentPenStyle->ColorAdjustments : S().spare;
}

// The panel is wanted while the material paints a picture or a mask is
// chosen.
bool PanelWanted() {
    // Tested first, so a chosen mask shows the panel even with no material.
    if (paint::CurrentMask) return true;
    const paint::OnePenStyle* m = paint::CurrentPenStyle;
    if (!m || paint::CurrentMaterialIndex() <= 0) return false;
    // A channel counts only when it is switched on and has either a loaded picture or a file name,
    // so a picture that is named but not loaded is enough.
    for (int c = 0; c < 4; ++c)
        if (m->PictureInUse[c] && (m->Pictures[c] || m->ChannelFiles[c].c_str()[0])) return true;
    return false;
}

// Every frame, on a widget of its own that stays visible: shows the panel
// while it is wanted, and builds it again when it turns visible, when the
// More state changed or when another material became current.
bool WatchMaterialPanel() {
    PanelState& s = S();
    const bool wanted = PanelWanted();
    // s.shown still holds the last frame's answer here, which is how the turn to visible is
    // noticed; it must be updated after this test. The rebuild on a new material index also gives
    // the sliders the new material's array.
    if (wanted && (!s.panel || !s.shown || s.builtMore != MaterialExtraOptionsOpen ||
                   s.material != paint::CurrentMaterialIndex()))
        BuildMaterialOptionsPanel();
    s.shown = wanted;
    // Comes after the build because a new panel starts hidden. Only the visible bit changes; the
    // enabled bit stays as the build set it.
    if (s.panel) {
        if (wanted)
            s.panel->State |= kStateVisible;
        else
            s.panel->State &= uint8_t(~kStateVisible);
    }
    return false;
}

TextWidget* Current() { return dynamic_cast<TextWidget*>(GetCurrentWidget()); }

// Paint callback of the More/Less button: its caption is highlighted while the navigation target
// is anything but 0, and goes back to the normal colour at 0.
bool ShowNavigationTarget() {
    if (TextWidget* w = Current()) {
        w->OwnColour = true;
        w->TextColour = paint::NavyTarget != 0 ? opt::FontHighlightColor1 : opt::FontColor1;
    }
    return false;
}

// The combo box is bound to S().mapType, so the choice is read from there and passed on to the
// pattern code.
bool SetMapType() {
    paint::SetPatternMappingType(S().mapType);
    return false;
}

// The opposite direction, on each paint: picks up a mapping type changed elsewhere. Any type other
// than 1 shows as the first row.
bool ShowMapType() {
    S().mapType = paint::PatternMappingType();
    if (auto* combo = dynamic_cast<ComboBox*>(GetCurrentWidget())) combo->Selected = S().mapType == 1 ? 1 : 0;
    return false;
}

// Only target 1 steers the mask pattern; any other value steers the material pattern. The casts
// bring both to the common base that NavigationButton takes.
bool PatternNavigation(int code) {
    paint::NavyAcceptor* target = paint::NavyTarget == 1 ? static_cast<paint::NavyAcceptor*>(&paint::MaskPattern)
                                                         : static_cast<paint::NavyAcceptor*>(&paint::MaterialPattern);
    NavigationButton(code, target);
    return true;
}

// Registry lists are found again by name on the next build, so only an empty one is filled;
// otherwise each rebuild would append the same rows again. The hint key is the row key plus a
// suffix: "NAVY_MTL" gets "NAVY_MTL_HINT".
Enumerator* Fill(Enumerator* list, std::initializer_list<const char*> keys, bool hints) {
    if (list->OwnCount() == 0)
        for (const char* k : keys) {
            const int at = list->AddName(k);
            if (hints) list->SetHint(at, (std::string(k) + "_HINT").c_str());
        }
    return list;
}

// With a null list the box is returned empty and unbound, and the caller adds the rows and the
// selection. A bound value that the list lacks shows as row 0, while the variable itself is left
// alone.
ComboBox* Combo(BaseWidget* parent, const char* name, const char* hint, Enumerator* list, int* bound, float x, float y,
                float width) {
    auto* combo = PlaceWidget(parent, new ComboBox, x, y, width, kRow);
    combo->Name = name;
    combo->ItemFontSize = 12;
    combo->SetHint(hint);
    if (!list) return combo;
    combo->SetEnumerator(list);
    combo->Bound = bound;
    if (bound) {
        const int at = list->IndexOfValue(*bound);
        combo->Selected = at < 0 ? 0 : at;
    }
    return combo;
}

// Slot k starts at 2 + 50k, so the seven buttons 0 to 6 end at 352, where the mask combo box
// begins. The widget name comes from the untranslated key and so does not vary with the language.
FrameWidget* Button(BaseWidget* parent, int k, const char* caption, const char* hint) {
    auto* b = PlaceWidget(parent, new FrameWidget, 2 + kButton * float(k), 1, kButton, kRow);
    b->Text = GetLocalizedText(caption);
    b->Name = std::string("Mtl") + caption;
    b->FontSize = 12;
    b->SetHint(hint);
    return b;
}

// Runs a paint callback during the build, so that the widget has its text or selection before its
// first paint. Such callbacks find their widget through GetCurrentWidget, hence the set and
// restore around the call, which must stay paired.
template <class F, class... A>
void RunNow(BaseWidget* w, F f, A... args) {
    SetCurrentWidget(w);
    f(args...);
    RestoreCurrentWidget();
}

}  // namespace

// Returns an index into kMaterialOpacityPercent. A later entry has to be closer by more than 1e-6,
// so ties keep the lower percentage: 0.25 is equally far from 20 and 30 and gives index 3, which
// is 20%.
int NearestMaterialOpacityChoice(float opacity) {
    int best = 0;
    for (int i = 1; i < kMaterialOpacityChoices; ++i)
        if (std::fabs(float(kMaterialOpacityPercent[i]) / 100.0f - opacity) <
            std::fabs(float(kMaterialOpacityPercent[best]) / 100.0f - opacity) - 1e-6f)
            best = i;
    return best;
}

// Always starts from scratch: the old panel is marked dead and its pointer dropped before the new
// one is made. The result is left hidden for WatchMaterialPanel to show.
void BuildMaterialOptionsPanel() {
    PanelState& s = S();
    if (s.panel) s.panel->MarkDead();
    s.panel = nullptr;
    BaseWidget* root = InterfaceRoot();
    // Made once and kept over rebuilds. It cannot be a child of the panel, which is hidden at
    // times and replaced on each build.
    if (!s.watch) {
        s.watch = new BaseWidget;
        s.watch->Name = "MaterialPanelWatch";
        s.watch->State |= kStateVisible | kStateEnabled;
        s.watch->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &WatchMaterialPanel));
        if (root)
            root->AddChild(s.watch);
        else
            AddTopLevelWidget(s.watch);
        WatchWidgetPointer(&s.watch);
    }
    PenInterface* pi = GetPenInterface();

    // 1. The area: the 3D view, less 40 on the left.
    WidgetRect area = GetViewRect();
    if (BaseWidget* central = CentralDockSpace())
        area = {central->ScreenX, central->ScreenY, central->Width, central->Height};
    area.x += 40;
    area.width -= 40;
    const bool more = MaterialExtraOptionsOpen;
    auto* P = new BaseWidget;
    P->Name = "MaterialOptions";
    // Centred in screen coordinates, then made relative to the root that will hold it. A view at x
    // 0 and 1942 wide becomes x 40 and 1902 wide, so the panel lands at 580 + 40 = 620 when the
    // root is at 0.
    P->X = (area.width - kWidth) / 2 + area.x - (root ? root->ScreenX : 0);
    P->Y = kTopArea + 20;
    P->Width = kWidth;
    // 61 in all when closed, 115 when open: the extra 54 are three slider rows of 18.
    P->Height = kCaption + (more ? 95 : 41);
    P->State |= kStateEnabled;
    P->State &= uint8_t(~kStateVisible);
    if (root)
        root->AddChild(P);
    else
        AddTopLevelWidget(P);
    s.panel = P;
    WatchWidgetPointer(&s.panel);
    // Records what this build was made for; WatchMaterialPanel compares against these two values
    // to decide on the next rebuild.
    s.builtMore = more;
    s.material = paint::CurrentMaterialIndex();

    auto* header = PlaceWidget(P, new FrameWidget, 0, 0, kWidth, kCaption);
    header->Text = GetLocalizedText("CHANGE_MTL_OPACITY");
    header->FontSize = 12;
    header->Colour = opt::InterfaceColor1;
    header->MakeMovable(P, false);
    auto* C = PlaceWidget(P, new FrameWidget, 0, kCaption, kWidth, P->Height - kCaption);
    C->Name = "MaterialOptionsContent";
    C->Colour = opt::InterfaceColor1;

    // Row 1.
    FrameWidget* moreLess = Button(C, 0, more ? "Less" : "More", "TOGGLE_MORE_LESS");
    moreLess->SetCallback(kEventLeftDown, NewCallback(pi, &PatternBarToggle, 2));
    moreLess->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(moreLess), &ShowNavigationTarget));
    Button(C, 1, "Tiling", "TILE_CONTROL")->SetCallback(kEventLeftDown, NewCallback(pi, &PatternBarToggle, 7));
    FrameWidget* preview = Button(C, 2, "Shown", "TOGGLE_TEX_PREVIEW");
    // Replaces the name "MtlShown" that Button derived from the caption key.
    preview->Name = "MtlPreview";
    preview->SetCallback(kEventLeftDown, NewCallback(pi, &PatternBarToggle, 0));
    preview->SetCallback(kEventKeyDown, NewCallback(pi, &PatternBarToggle, 1));
    preview->SetCallback(kEventPaint, NewCallback(pi, &TilingPreviewText));
    RunNow(preview, &TilingPreviewText);
    FrameWidget* lock = Button(C, 3, "Lock", "TOGGLE_LOCK_SCALE");
    lock->Name = "MtlLock";
    lock->SetCallback(kEventLeftDown, NewCallback(pi, &CycleLockScale));
    lock->SetCallback(kEventPaint, NewCallback(pi, &LockButtonText));
    RunNow(lock, &LockButtonText);
    Button(C, 4, "Reset", "RESET_HINT")->SetCallback(kEventLeftDown, NewCallback(pi, &ResetPatternTransform));
    Button(C, 5, "FlipX", "FLIPX_HINT")->SetCallback(kEventLeftDown, NewCallback(pi, &FlipPatternX));
    Button(C, 6, "FlipY", "FLIPY_HINT")->SetCallback(kEventLeftDown, NewCallback(pi, &FlipPatternY));
    {
        auto* mask = PlaceWidget(C, new ComboBox, 352, 1, 190, kRow);
        mask->Name = "MtlMaskMode";
        mask->ItemFontSize = 12;
        mask->SetEnumerator(
            Fill(EnumeratorRegistry::GetOrCreate("MASK_MODE"),
                 {"Mask_clips_drawing", "Mask_keeps_average_surface_level", "Invert_mask"}, true));
        mask->SetCallback(kEventValueChanged, NewCallback(static_cast<BaseWidget*>(mask), &StencilChoicePick));
        mask->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(mask), &StencilChoiceDraw));
        RunNow(mask, &StencilChoiceDraw);
    }

    // The corrections of the material's colour picture.
    if (more) {
        // The sliders are given addresses inside this array, so they edit the material that was
        // current at build time.
        float* c = Corrections();
        // Rows are listed in screen order, two to a line, while index points into the correction
        // array: Brightness is second here but is element 3.
        const struct {
            const char* key;
            int index;
            float minimum, maximum, scale;
            float x, y;
        } rows[6] = {
            {"Hue", 0, -180, 180, 1, 2, 38},          {"Brightness", 3, -1, 1, 100, 214, 38},
            {"Saturation", 1, 0, 2, 100, 2, 56},      {"Contrast", 4, -1, 1, 100, 214, 56},
            {"Lightness", 2, 0, 2, 100, 2, 74},       {"GammaCorrection", 5, 0, 3, 100, 214, 74},
        };
        for (const auto& r : rows) {
            auto* slider = PlaceWidget(C, new SimpleSlider(opt::InterfaceColor1, &c[r.index], r.minimum, r.maximum), r.x,
                                       r.y, 3.5f * kColumn + 1, 17);
            slider->Label = GetLocalizedText(r.key);
            slider->Name = std::string("Mtl") + r.key;
            slider->Scale = r.scale;
            slider->LabelSize = 12;
            slider->Compact = false;
        }
    }

    // Row 2: the combo boxes in columns of 60.
    paint::BasicTool* tool = paint::GetActiveTool();
    const bool cube = tool && tool->AllowsMapTypeChoice();
    // Column numbers, with x = 2 + 60 * column. With the map type box the others start at 122, 182
    // and 302; without it at 2, 62 and 242. Either way the last one ends at 542, where the
    // navigation handles begin.
    const float opacityAt = cube ? 2 : 0, distortAt = cube ? 3 : 1, navigationAt = cube ? 5 : 4, end = 9;
    if (cube) {
        // Reduced to 0 or 1 before Combo looks the value up in the two-row list.
        s.mapType = paint::PatternMappingType() == 1 ? 1 : 0;
        ComboBox* map = Combo(C, "MtlMapType", "MAPTYPE_HINT", Fill(EnumeratorRegistry::GetOrCreate("MTL_MAPTYPE"), {"MTL_CAMERA", "MTL_CUBE"}, true),
                              &s.mapType, 2, 20, 2 * kColumn);
        map->SetCallback(kEventValueChanged, NewCallback(static_cast<BaseWidget*>(map), &SetMapType));
        map->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(map), &ShowMapType));
    }
    // No shared list and no bound variable: the rows are added below in table order, so a row
    // number is also an index into kMaterialOpacityPercent.
    ComboBox* opacity =
        Combo(C, "MtlOpacity", "OPACITY_HINT", nullptr, nullptr, 2 + opacityAt * kColumn, 20, kColumn);
    // "#" shows the percentage as it stands.
    for (int p : kMaterialOpacityPercent)
        opacity->AddListItem(("#" + std::to_string(p) + "%").c_str(), "OPACITY_VAL_HINT");
    // The shown choice is the opacity the material overlay is drawn with.
    opacity->Selected = NearestMaterialOpacityChoice(paint::OverlayOpacity);
    opacity->SetCallback(kEventValueChanged, NewCallback(GetPenInterface(), &OpacityChoice));
    opacity->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(opacity), &OpacityListDraw));
    RunNow(opacity, &OpacityListDraw);
    Combo(C, "MtlPaintOrDistort", "PAINT_OR_DISTORT",
          Fill(EnumeratorRegistry::GetOrCreate("PAINT_OR_DISTORT"),
               {"PAINT_MTL", "DISTORT_GRID", "RESET_GRID", "STORE_GRID", "RESTORE_GRID", "PaintOverTheImage"}, true),
          &paint::PaintOrDistortMode, 2 + distortAt * kColumn, 20, (navigationAt - distortAt) * kColumn);
    Combo(C, "MtlNavigation", "NAVY_HINT", Fill(EnumeratorRegistry::GetOrCreate("NAVY_TARGET"), {"NAVY_MTL", "NAVY_MASK", "NAVY_BOTH"}, true),
          &paint::NavyTarget, 2 + navigationAt * kColumn, 20, (end - navigationAt) * kColumn);

    // The navigation handles of the target's pattern, and the clear button.
    const int sheet = GetNavigationIcons();
    // Position, size, cell in the icon sheet, and the code PatternNavigation passes on. Cell 2 is
    // used by two handles, told apart only by their codes.
    const struct {
        float x, y, w, h;
        int cell, code;
    } handles[4] = {{542, 1, 36, 36, 1, 256}, {578, 1, 36, 36, 2, 257}, {614, 1, 36, 36, 3, 258},
                    {654, -1, 28, 40, 2, 264}};
    for (const auto& h : handles) {
        auto* icon = PlaceWidget(C, new DrawTexRect(sheet, h.cell, 4, 4), h.x, h.y, h.w, h.h);
        icon->Name = "MtlNavy" + std::to_string(h.code);
        icon->SetHoverColours(0xFFFFFFFFu, 0xA0FFFFFFu);
        icon->SetCallback(kEventLeftDown, NewCallback(pi, &PatternNavigation, h.code));
    }
    auto* clear = PlaceWidget(C, new DrawTexRect(-1, 0, 0, 0), 686, 1, 36, 36);
    clear->Name = "MtlClear";
    clear->SetHoverColours(0xFFFFFFFFu, 0xA0FFFFFFu);
    clear->SetCallback(kEventLeftDown, NewCallback(pi, &ClearMaskAndMaterial));
    P->ArrangeChildren();
}

// Makes the next SyncPictureAdjustments read the picture's values into the sliders' array instead
// of overwriting the picture with them.
void ReloadPictureAdjustments() { S().reload = true; }

// Normally the corrections win: moving Hue from 0 to 30 makes c[0] differ from HueShift, which is
// overwritten, and the picture is corrected anew.
void SyncPictureAdjustments(paint::PatternImage& picture) {
    float* c = Corrections();
    float* own[6] = {&picture.HueShift, &picture.Saturation, &picture.Value,
                     &picture.Brightness, &picture.Contrast, &picture.Gamma};
    // The flag is used up by the first picture synchronised after the request. Both sides are
    // equal afterwards, so no correction pass is run.
    if (S().reload) {
        S().reload = false;
        for (int i = 0; i < 6; ++i) c[i] = *own[i];
        return;
    }
    bool changed = false;
    // Exact comparison suits values that are plain copies of each other; an untouched slider never
    // counts as a change.
    for (int i = 0; i < 6; ++i)
        if (*own[i] != c[i]) *own[i] = c[i], changed = true;
    // Without this exit each call would repeat the correction pass and move LastAdjustmentTime.
    if (!changed) return;
    // Works from the distorted pixels when there are any, so that an applied distortion is not
    // lost, and from Pixels otherwise.
    picture.ApplyColorCorrection(picture.DistortedPixels ? picture.DistortedPixels : picture.Pixels, true);
    paint::LastAdjustmentTime = int64_t(app::Ticks());
}

}  // namespace ui
