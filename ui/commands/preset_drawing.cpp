// The draw callbacks of the presets list's rows and of the tool-mode entries
// (tools panel and quick-access panel), and the opened file added to a
// library.
#include <algorithm>
#include <string>
#include <vector>

#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/file_commands/file_commands.h"
#include "ui/commands/preset_commands.h"
#include "ui/commands/round_menu.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/ui_basics.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"
#include "ui/options/text_draw.h"
#include "voxel/tool/tool_services.h"

namespace ui {

namespace {

// Works out how preset and tool-mode entries look each time their draw callbacks run.
// DrawPresetItem gathers the active tool's mode, the pointer and the group held in RoundMenu(),
// lets LookOfPresetItem choose the colours from those values alone, and writes them into the
// current widget. DrawPresetRow asks PresetRowPictures what to show, then SyncPictures brings the
// row's child squares in line with it. The draw callbacks return false, while adding an opened
// file to a library returns true.
constexpr int kPlainEntry = 10000;
constexpr const char* kPictureName = "PresetPicture:";

const char* Text(const _str& s) { return s.c_str() ? s.c_str() : ""; }

std::string PictureKey(const PresetRowPicture& p) {
    // The key doubles as the widget's name, so it has to tell pictures apart: texture 42 gives
    // "PresetPicture:42", cell 3 of a sheet gives the sheet's name and "#3".
    return kPictureName + (p.texture >= 0 ? std::to_string(p.texture) : p.sheet + "#" + std::to_string(p.cell));
}

// The row's picture squares follow its pictures: kept while they are the
// same ones, made again when any differs.
void SyncPictures(FrameWidget* row, const std::vector<PresetRowPicture>& pictures, float side) {
    // Only live squares with the name prefix count, so other children of the row are left alone
    // and squares marked dead by an earlier call are not picked up again.
    std::vector<DrawTexRect*> shown;
    for (BaseWidget* c : row->Children)
        if (auto* d = dynamic_cast<DrawTexRect*>(c); d && !d->Dead && d->Name.rfind(kPictureName, 0) == 0)
            shown.push_back(d);
    bool same = shown.size() == pictures.size();
    // Compares in order, so the same pictures in another order also count as a change. Without
    // this check each draw would make new widgets.
    for (size_t i = 0; same && i < shown.size(); ++i) same = shown[i]->Name == PictureKey(pictures[i]);
    if (!same) {
        for (DrawTexRect* d : shown) d->MarkDead();
        shown.clear();
        for (const PresetRowPicture& p : pictures) {
            auto* d = p.texture >= 0 ? new DrawTexRect(p.texture, 0, 1, 1)
                                     : new DrawTexRect(p.sheet.c_str(), p.cell, p.columns, p.rows);
            d->Name = PictureKey(p);
            d->Shader = HudSmoothShader();
            row->AddChild(d);
            shown.push_back(d);
        }
    }
    // Placement runs even when nothing was rebuilt, so the squares follow a row that moved or
    // changed height: with side 20 the third starts at 40.
    for (size_t i = 0; i < shown.size(); ++i) {
        DrawTexRect* d = shown[i];
        d->X = d->FloatX = float(i) * side;
        d->Y = d->FloatY = 0;
        d->ScreenX = row->ScreenX + d->X;
        d->ScreenY = row->ScreenY;
        d->Width = d->Height = side;
        d->State |= kStateVisible;
    }
}

}  // namespace

std::string QuickKeyLabel(int quickKey) {
    if (quickKey >= 0 && quickKey <= 8) return std::string(1, char('1' + quickKey));
    if (quickKey == 9) return "0";
    // 10 gives "A" and 35 gives "Z"; RoundMenuKeyIndex is the reverse mapping, so both have to
    // change together.
    if (quickKey >= 10 && quickKey < 36) return std::string(1, char('A' + quickKey - 10));
    return {};
}

uint32_t DimmedItemColour(uint32_t argb) {
    constexpr uint32_t kDim = 0x60808080u;
    uint32_t out = 0;
    // Works per byte so that no channel spills into its neighbour, and rounds down. 0xFFFFFFFF
    // gives 0x5F7F7F7F: alpha 255 * 96 / 256 = 95, the others 255 * 128 / 256 = 127.
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((argb >> shift) & 0xFFu) * ((kDim >> shift) & 0xFFu) / 256u) << shift;
    return out;
}

PresetItemLook LookOfPresetItem(bool current, bool hovered, bool pressed, int group, int quickKey, int shownGroup) {
    PresetItemLook look;
    look.colour = opt::ButtonsColor1;
    look.textColour = opt::FontColor1;
    if (quickKey < kPlainEntry && (current || hovered)) {
        look.current = current;
        // A press under the pointer wins over the current mark, which wins over mere hovering.
        look.colour = hovered && pressed ? opt::ButtonDownColor : current ? opt::HighlightColor1 : opt::ButtonMOverColor;
        if (current && !(hovered && pressed)) look.textColour = opt::FontHighlightColor1;
    }
    if (shownGroup == -1 || group <= 0) return look;
    if (group != shownGroup) {
        look.colour = DimmedItemColour(look.colour);
        look.textColour = 0x80FFFFFFu;
    } else if (quickKey < kPlainEntry) {
        look.keyLabel = QuickKeyLabel(quickKey);
        // Keeps the caption's red, green and blue but fixes alpha at 0xA0: 0xFF204060 becomes
        // 0xA0204060.
        look.keyColour = (look.textColour & 0x00FFFFFFu) | 0xA0000000u;
    }
    return look;
}

bool DrawPresetItem(int preset, int group, int quickKey) {
    auto* f = dynamic_cast<FrameWidget*>(GetCurrentWidget());
    if (!f) return false;
    paint::BasicTool* tool = paint::GetActiveTool();
    const bool current = tool && preset >= 0 && tool->GetModeIndex() == preset;
    const bool hovered = f->IsHovered();
    const PresetItemLook look =
        LookOfPresetItem(current, hovered, hovered && LeftButtonDown(), group, quickKey, RoundMenu().keyGroup);
    f->Selected = look.current;
    f->OwnColour = true;
    f->Colour = look.colour;
    f->TextColour = look.textColour;
    if (!look.keyLabel.empty())
        DrawText12(f->ScreenX + f->Width - 12, f->ScreenY + 1, look.keyLabel.c_str(), look.keyColour);
    return false;
}

std::vector<PresetRowPicture> PresetRowPictures(const OnePreset& p) {
    std::vector<PresetRowPicture> out;
    // Looked up only: a preset's text makes no entry of the icon list.
    IconicText* own = FindIconicText(Text(p.ToolParam));
    // An icon entry without a texture counts as none, and the tool's icon is used instead.
    if (own && own->IconTexture >= 0) {
        out.push_back({own->IconTexture, {}, 0, 1, 1});
    } else if (paint::BasicTool* tool = paint::FindToolByName(Text(p.ToolName))) {
        const paint::ToolIcon icon = tool->GetIcon();
        if (icon.sheet && *icon.sheet) out.push_back({-1, icon.sheet, icon.index, icon.columns, icon.rows});
    }
    // A preview needs both its store flag and a valid handle; when one is left out, the later
    // pictures move left, as no gap is kept.
    if (p.Sets.StorePenShape && p.PenPreview >= 0) out.push_back({p.PenPreview, {}, 0, 1, 1});
    if (p.Sets.StoreStrip && p.StripPreview >= 0) out.push_back({p.StripPreview, {}, 0, 1, 1});
    if (p.Sets.StoreMaterial && p.MtlPreview >= 0) out.push_back({p.MtlPreview, {}, 0, 1, 1});
    return out;
}

bool DrawPresetRow(int index) {
    auto* row = dynamic_cast<FrameWidget*>(GetCurrentWidget());
    if (!row) return false;
    ClonesArray<OnePreset>& list = Presets().Presets;
    if (index < 0 || index >= list.Count() || !list[index]) return false;
    OnePreset& preset = *list[index];
    // Pens read after the presets show their previews once they are there.
    if (preset.PenPreview < 0) preset.PenPreview = GetPenPreviewByName(Text(preset.ShapeName));
    const bool hovered = row->IsHovered(), pressed = hovered && LeftButtonDown();
    row->OwnColour = true;
    row->Colour = !hovered ? 0u : pressed ? opt::ButtonDownColor : opt::ButtonMOverColor;
    row->TextColour = hovered && !pressed ? opt::FontHighlightColor1 : opt::FontColor1;
    row->State |= kStateClips;
    // The caption's inset below counts these pictures: three in a row 20 high give 60 + 3 - 4 =
    // 59, and with the kit's own 4 the text starts at 63.
    const std::vector<PresetRowPicture> pictures = PresetRowPictures(preset);
    SyncPictures(row, pictures, row->Height);
    // The caption starts 3 pixels past the pictures (the kit adds 4 of its
    // own to a left-aligned text).
    row->TextInset = float(pictures.size()) * row->Height + 3 - 4;
    return false;
}

bool AddOpenedFileToLibrary(int kind) {
    const char* opening = FileToOpen();
    // The file being opened wins; the dropped one is used only when that path is null or empty.
    const std::string path = opening && *opening ? opening : Input().DroppedFile;
    if (path.empty()) return true;
    if (kind == 1)
        voxel::ImportSplineProfileFile(path.c_str());
    else
        AddModelToStampFolder(path.c_str(), kind);
    return true;
}

}  // namespace ui
