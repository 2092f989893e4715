// The swatch palette's commands, the 64-colour table and the round colour
// menu's slots.
#include "ui/commands/palette_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/services/file_listing.h"
#include "app/input/input_queries.h"
#include "comms/core/services.h"
#include "paint/pens/colour_ops.h"
#include "paint/libraries/swatches.h"
#include "paint/strokes/packed_colour.h"
#include "ui/file_commands/map_commands.h"
#include "ui/kit/color_picker_dialog.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"

namespace ui {

// Edits the swatch palette in paint::SwatchPalette from panel clicks, swaps it with swatch files,
// and keeps a separate table of 66 words for the round colour menu. Three things outlive a call:
// the table, a flag that it has been loaded, and a stash holding the palette while an export or
// import borrows its place. Menu picks, menu stores and the quick-colour commands load the table
// first, so its files are read on first use. Clicks on swatches are matched by the pointer
// position in Input() and the order of the panel's children.
uint32_t PaletteTable64[kPaletteTableWords] = {};

namespace {

constexpr const char* kTableFile = "ToolsPresets/palette64.dat";
constexpr const char* kShippedTableFile = "ToolsPresets/palette64_def.dat";
constexpr const char* kPaletteFolder = "Palette\\";
constexpr int kQuickColors = 48;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

DynArray<uint32_t>& Palette() { return paint::SwatchPalette; }

DynArray<uint32_t>& Stash() {
    static DynArray<uint32_t> stash;
    return stash;
}

bool& TableLoaded() {
    static bool loaded = false;
    return loaded;
}

// The pen colour (blue, green, red, alpha 0..1) as a palette word.
uint32_t PenColourWord() {
    const float* c = opt::GeneralPen.Color;
    return paint::PackColor(std::clamp(c[0], 0.0f, 1.0f) * 255.0f, std::clamp(c[1], 0.0f, 1.0f) * 255.0f,
                            std::clamp(c[2], 0.0f, 1.0f) * 255.0f, std::clamp(c[3], 0.0f, 1.0f) * 255.0f);
}

void SaveDefaultPalette() { paint::SaveSwatchFile(kDefaultPaletteFile); }

void CopyInto(DynArray<uint32_t>& to, const DynArray<uint32_t>& from) {
    // The target is emptied before the source is read, so passing one array as both would leave it
    // empty.
    to.NValues = 0;
    for (int i = 0; i < from.NValues; ++i) to.Add(from[i]);
}

std::vector<std::string>& PaletteFiles() {
    static std::vector<std::string> files;
    return files;
}

void ListPaletteFiles() {
    comms::cList<comms::cStr> names;
    app::CollectFiles(kPaletteFolder, "*.aco", names);
    std::vector<std::string>& files = PaletteFiles();
    // Each listing replaces the one before, and PaletteFileName reads whatever the last listing
    // held, so PaletteFileCount has to run before names are asked for.
    files.clear();
    for (int i = 0; i < names.count; ++i) files.emplace_back(names[i].c_str());
}

bool ReadTable(const char* path) {
    const comms::FileHandle h = comms::FileOpenRead(path);
    if (h == comms::kInvalidFileHandle) return false;
    uint8_t bytes[kPaletteTableWords * 4];
    const int read = comms::FileRead(h, bytes, int(sizeof bytes));
    comms::FileClose(h);
    // The bytes wait in a local buffer until all 264 have arrived, so a short file leaves
    // PaletteTable64 as it was and the caller can try the next file.
    if (read != int(sizeof bytes)) return false;
    for (int i = 0; i < kPaletteTableWords; ++i)
        PaletteTable64[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                            uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
    return true;
}

}  // namespace

int SwatchIndexUnderCursor(const BaseWidget* panel) {
    if (!panel) return -1;
    const float x = float(Input().MouseX), y = float(Input().MouseY);
    int index = 0;
    for (const BaseWidget* c : panel->Children) {
        // Skipped children do not advance the index, so the counted widgets line up with the
        // swatches. With 10 swatches an eleventh panel widget gets index 10, which gives -1.
        if (!c || c->Dead || c->GetWidgetTypeId() != kTypePanelWidget) continue;
        if (x >= c->ScreenX && x <= c->ScreenX + c->Width && y >= c->ScreenY && y <= c->ScreenY + c->Height)
            return index < Palette().NValues ? index : -1;
        ++index;
    }
    return -1;
}

int PaletteEntryAtMenuPoint(const BaseWidget* panel) {
    InputState& in = Input();
    const int x = in.MouseX, y = in.MouseY;
    // The hit test reads the pointer from the shared input state, so the press position is lent to
    // it and the real one put back before anything else can read it.
    in.MouseX = in.RightPressX;
    in.MouseY = in.RightPressY;
    const int at = SwatchIndexUnderCursor(panel);
    in.MouseX = x;
    in.MouseY = y;
    return at;
}

bool EditPaletteEntry(BaseWidget* panel) {
    const int at = PaletteEntryAtMenuPoint(panel);
    if (at < 0) return false;
    uint32_t colour = Palette()[at];
    // The bound is tested again after the dialog closes, so a palette that shrank meanwhile is not
    // written past its end.
    if (PickColorDialog(&colour) && at < Palette().NValues) Palette()[at] = colour;
    return false;
}

void StashPalette() {
    // The stash is one level deep: a second call before UnstashPalette would replace the saved
    // palette with the borrowed one.
    CopyInto(Stash(), Palette());
    Palette().NValues = 0;
}

void UnstashPalette() {
    CopyInto(Palette(), Stash());
    Stash().NValues = 0;
}

bool InsertPaletteColor(BaseWidget* panel) {
    const int at = SwatchIndexUnderCursor(panel);
    if (at < 0) return true;
    Palette().Insert(at, PenColourWord());
    SaveDefaultPalette();
    return true;
}

bool DeletePaletteColor(BaseWidget* panel, bool all) {
    if (all) {
        Palette().Free();
        return true;
    }
    const int at = SwatchIndexUnderCursor(panel);
    if (at < 0) return true;
    Palette().RemoveRange(at, 1);
    SaveDefaultPalette();
    return true;
}

bool AppendPaletteColor() {
    // Alpha is forced to 255 here, while InsertPaletteColor keeps the pen's own alpha.
    Palette().Add(PenColourWord() | 0xFF000000u);
    return true;
}

int PaletteFileCount() {
    ListPaletteFiles();
    return int(PaletteFiles().size());
}

const char* PaletteFileName(int index) {
    const std::vector<std::string>& files = PaletteFiles();
    return index >= 0 && index < int(files.size()) ? files[size_t(index)].c_str() : "";
}

bool LoadPaletteFile(int index) {
    ListPaletteFiles();
    if (index < 0 || index >= int(PaletteFiles().size())) return true;
    paint::LoadSwatchFile((std::string(kPaletteFolder) + PaletteFiles()[size_t(index)]).c_str());
    SaveDefaultPalette();
    return true;
}

bool PickPaletteColor(int index) {
    if (app::IsUiCapturingInput() || index < 0 || index >= Palette().NValues) return true;
    const bool second = app::IsKeyPressed(2);
    // The press was the swatch's: the view must not see a held button.
    ClearViewPress();
    float c[4];
    paint::UnpackColor(Palette()[index], c);
    // Unpacked components run 0 to 255 and the pen takes 0 to 1: the word 0x80FF0000 unpacks to 0,
    // 0, 255, 128 and sets blue 0, green 0, red 1 and alpha about 0.5.
    paint::SetPenColor(second ? 1 : 0, c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    for (BaseWidget* w = GetCurrentWidget(); w; w = w->GetParentWidget())
        if (w->Floating && w->IsVisible()) {
            // Only the nearest visible floating ancestor closes; one further up stays open.
            w->State &= uint8_t(~(kStateHovered | kStateVisible));
            w->Floating = 0;
            break;
        }
    return true;
}

// ---- the 64-colour table

void LoadPaletteTable64() {
    if (TableLoaded()) return;
    // Set before the reads, so a run without usable files builds the table once and does not try
    // them again until ForgetPaletteTable64.
    TableLoaded() = true;
    if (ReadTable(kTableFile) || ReadTable(kShippedTableFile)) return;
    RebuildPaletteTable64();
}

void RebuildPaletteTable64() {
    PaletteTable64[0] = 0xFFFFFFFFu;
    PaletteTable64[1] = kOpaqueBlack;
    for (int i = 2; i < kPaletteTableWords; ++i) {
        // Slot 2 takes swatch 0. With 10 swatches, slots 2 to 11 are filled from them and 12 to 65
        // become opaque black.
        const int k = i - 2;
        PaletteTable64[i] = k < Palette().NValues ? Palette()[k] : kOpaqueBlack;
    }
    SavePaletteTable64();
}

void SavePaletteTable64() {
    const comms::FileHandle h = comms::FileCreate(kTableFile);
    if (h == comms::kInvalidFileHandle) return;
    uint8_t bytes[kPaletteTableWords * 4];
    // Low byte first, the order ReadTable expects: 0xFF112233 is written as 33 22 11 FF.
    for (int i = 0; i < kPaletteTableWords; ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = uint8_t(PaletteTable64[i] >> (8 * b));
    comms::FileWrite(h, bytes, int(sizeof bytes));
    comms::FileClose(h);
}

void ForgetPaletteTable64() { TableLoaded() = false; }

bool StoreQuickColors() {
    LoadPaletteTable64();
    StashPalette();
    // The export works on the palette itself, so slots 2 to 49 stand in it between stashing and
    // unstashing.
    for (int i = 0; i < kQuickColors; ++i) Palette().Add(PaletteTable64[2 + i]);
    ExportPaletteCommand();
    UnstashPalette();
    return false;
}

bool RestoreQuickColors() {
    LoadPaletteTable64();
    StashPalette();
    // The rebuild reads the imported palette, so it has to come before UnstashPalette. A cancelled
    // or empty import leaves the table alone.
    if (ImportPaletteCommand() && Palette().NValues > 0) RebuildPaletteTable64();
    UnstashPalette();
    return false;
}

// ---- the round colour menu

int RoundMenuIndexAt(float cx, float cy, float r, float px, float py) {
    const float d = std::hypot(cx - px, cy - py);
    // Written as a negated test so that a distance that is not a number also gives -1.
    if (!(d <= 0.64f * r)) return -1;
    if (d < 0.128f * r) return cx - px > 0 ? 0 : 1;
    // For r = 100 and a pointer at px = cx, py = cy - 30, the distance 30 passes only the 25
    // limit, so ring is 1. The angle is a quarter turn, segment is 4 + 4 = 8, and the result is 1
    // + 32 + 2 = 35.
    const int ring = int(d > 0.25f * r) + int(d > 0.372f * r) + int(d > 0.492f * r);
    int segment = int(std::floor(std::atan2(cy - py, cx - px) * 8.0f / 3.1415927f + 4.0f)) % 16;
    // The angle term runs from -4 to 12, so negative segments wrap to 12..15. The largest result
    // is 3 + 60 + 2 = 65, the last table word.
    if (segment < 0) segment += 16;
    return ring + 4 * segment + 2;
}

bool RoundMenuPick(int index) {
    if (index < 0 || index >= kPaletteTableWords) return false;
    LoadPaletteTable64();
    float c[4];
    paint::UnpackColor(PaletteTable64[index], c);
    paint::SetPenColor(0, c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
    return true;
}

bool RoundMenuStore(int index) {
    if (index < 2 || index >= kPaletteTableWords) return false;
    LoadPaletteTable64();
    const float* c = opt::GeneralPen.Color;
    PaletteTable64[index] = paint::PackColor(std::clamp(c[0], 0.0f, 1.0f) * 255.0f,
                                             std::clamp(c[1], 0.0f, 1.0f) * 255.0f,
                                             std::clamp(c[2], 0.0f, 1.0f) * 255.0f, 255.0f);
    SavePaletteTable64();
    return true;
}

}  // namespace ui
