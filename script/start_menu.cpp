// The start menu: its item record, windows, layout, history, favourite page
// and remembered switches.
#include "script/start_menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "ClassEngine/dstring.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "script/commands.h"
#include "script/script_engine.h"
#include "ui/options/draw2d.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/texture_files.h"
#include "ui/options/user_folders.h"
#include "ui/kit/widget_tree.h"

namespace script {

// Loads menu pages from XML into trees of mitem and turns them into widgets inside a movable
// window under the interface root. ShowPage drives this: it loads the page, lets
// BuildStartMenuWindow add the sub-items, create the widgets and lay them out, and then deletes
// the tree, so whatever a widget needs later is copied onto it. Check boxes point straight into
// the switch arrays here, which are read from disk before the widgets are built. A history of
// shown pages serves the way back, and a paint callback keeps the window aligned.
uint8_t StartMenuBools[16] = {};
// A nonzero entry marks a switch that already has a value, which keeps BuildItemWidgets from
// applying the page's default again.
uint8_t StartMenuBoolsSet[16] = {};

namespace {

constexpr const char* kRootPage = "StartMenu/StartMenu.xml";
constexpr const char* kFavouriteFile = "StartMenu/favorite.txt";
constexpr const char* kBoolsFile = "Temp/uibools.dat";
constexpr int kFrameTitle = -17, kFrameClient = -11, kFrameItem = -16, kFrameNone = -1024;

bool g_boolsReady = false;
float g_lastWork[4] = {0, 0, 0, 0};

std::string Localized(const std::string& key) {
    if (key.empty()) return std::string();
    const char* t = ui::GetLocalizedText(key.c_str());
    return t ? t : key;
}

// Where a page or file of the start menu is read from: the user's copy in
// the write folder first, then the installed one beside the program.
std::string ReadablePath(const char* path) {
    comms::cStr full = comms::cIO::FullPath(path);
    comms::cStr mapped = full;
    if (comms::cIO::MapToWriteFolder(mapped) && mapped.text)
        if (FILE* f = ui::OpenFile(mapped.text, "rb")) {
            ui::CloseFile(f);
            return mapped.text;
        }
    return full.text ? full.text : "";
}

std::string ReadWholeFile(const char* path) {
    // A missing, unreadable or empty file all give an empty string, which ShowStartMenu takes as a
    // sign to use the root page.
    DString text;
    if (text.LoadFromFile(ReadablePath(path).c_str()) <= 0) return std::string();
    return text.TextOr("");
}

void EnsureItemClass() {
    if (ClassRegistry::FindPrototype(mitem::kClassName)) return;
    auto* temporary = new mitem;
    BaseClass::RegisterPrototype(temporary, nullptr);
    delete temporary;
}

// The name of the alignment list, filled on first use.
const char* EnsureWinAlignNames() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("WINALIGN");
    if (e->GetCount() > 0) return "WINALIGN";
    // The position in the list is the bit set that AlignStartMenuWindow tests: 1 left, 2 right, 4
    // top, 8 bottom, so RightBottom is 2 + 8 = 10. "03" and "07" fill the combinations without a
    // name of their own; removing them would shift the numbers of the names behind.
    static const char* const kNames[] = {"None", "Left",   "Right", "03",         "Top",        "LeftTop",
                                         "RightTop", "07", "Bottom", "LeftBottom", "RightBottom"};
    for (int i = 0; i < 11; ++i) e->Add(kNames[i], i);
    return "WINALIGN";
}

const float* WorkArea() { return ui::WorkRect(); }

float RootX() {
    ui::BaseWidget* root = ui::InterfaceRoot();
    return root ? root->X : 0.0f;
}
float RootY() {
    ui::BaseWidget* root = ui::InterfaceRoot();
    return root ? root->Y : 0.0f;
}
// Where the interface root stood when the menu was last centred: the menu is
// the root's child, so a root laid out anew moves it off the middle.
float g_lastRoot[2] = {0, 0};

// The frames of the window's title bar change their colour with the hover.
bool HighlightOnHover() {
    ui::BaseWidget* w = ui::GetCurrentWidget();
    if (w) w->Colour = w->IsHovered() ? 0xFFFFFFFFu : 0x80FFFFFFu;
    return false;
}

// The size is that of the page, bound when the callback was made: the window's own Height is only
// the 22 of its title bar.
bool AlignEveryFrame(int bits, int width, int height) {
    AlignStartMenuWindow(ui::GetCurrentWidget(), bits, width, height);
    return false;
}

bool SaveFavoritePage() {
    ui::BaseWidget* w = ui::GetCurrentWidget();
    if (!w || w->AuxText.empty()) return false;
    if (FILE* f = ui::OpenFile(kFavouriteFile, "wb")) {
        // Written without a line end, because BuildStartMenuWindow compares the whole file content
        // with the page path, and SamePath finds texts of different length unequal.
        std::fwrite(w->AuxText.data(), 1, w->AuxText.size(), f);
        ui::CloseFile(f);
    }
    return false;
}

ui::FrameWidget* TitleButton(ui::BaseWidget* window, float x, const char* picture, bool clampedPicture) {
    auto* b = new ui::FrameWidget;
    window->AddChild(b);
    b->X = x;
    b->Y = 3;
    b->Width = b->Height = 16;
    b->FrameTexture = kFrameNone;
    const int texture = ui::LoadTextureFile(picture, clampedPicture, false);
    if (texture != -1) b->SetIcon(texture, 16, 16);
    b->SetCallback(ui::kEventPaint, ui::NewCallback(b, &HighlightOnHover));
    return b;
}

// Shows the page as the start menu when it has items.
void ShowPage(const std::string& path, bool withFavourite, bool reopen) {
    mitem* item = LoadStartMenuPage(path.c_str());
    if (!item) return;
    // Counted before SubItemsFolder is read, so a page has to list at least one item itself to be
    // shown.
    if (item->Items.Count() > 0) {
        ui::BaseWidget* window = BuildStartMenuWindow(item, withFavourite, path.c_str());
        window->Name = "STARTMENU";
        // Has to follow BuildStartMenuWindow, which clears this string.
        if (reopen) StartMenuPageToReopen() = path;
    }
    // The widgets keep no pointer into the items once built.
    delete item;
}

}  // namespace

mitem::mitem() { RegisterMembers(); }

QUIL_MEMBERS(mitem)
QUIL_MEMBER(_int, Columns);
QUIL_MEMBER(_int, Width);
QUIL_MEMBER(_int, Height);
QUIL_MEMBER(_int, hAlign);
QUIL_MEMBER(_int, vAlign);
QUIL_MEMBER(_int, lMargin);
QUIL_MEMBER(_int, rMargin);
QUIL_MEMBER(_int, tMargin);
QUIL_MEMBER(_int, bMargin);
QUIL_MEMBER(_int, BoolIndex);
QUIL_MEMBER(_int, BoolGroup);
QUIL_MEMBER(_int, BoolDefault);
QUIL_MEMBER(_bool, TakeAll);
QUIL_MEMBER(_bool, Frame);
QUIL_MEMBER(_bool, HighlightWithOpacity);
QUIL_MEMBER(_bool, HighlightWithColor);
QUIL_INDEX_MEMBER(WinAlign, EnsureWinAlignNames());
QUIL_MEMBER(_str, Command);
QUIL_MEMBER(_str, Picture);
QUIL_MEMBER(_str, Text);
QUIL_OBJECT_MEMBER(Items);
QUIL_MEMBER(_str, BackAction);
QUIL_MEMBER(_str, SubItemsFolder);
QUIL_MEMBERS_END

std::vector<std::string>& StartMenuHistory() {
    static std::vector<std::string> history;
    return history;
}

std::string& StartMenuPageToReopen() {
    static std::string page;
    return page;
}

// Slashes of both kinds and letters of both cases count as equal, so "Menu\A.xml" matches
// "menu/a.XML". The lengths are compared first, which lets one index walk both texts.
bool SamePath(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x == '\\') x = '/';
        if (y == '\\') y = '/';
        if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y)))
            return false;
    }
    return true;
}

void LoadStartMenuBools() {
    // Zeroed on the first call only: when the file is missing or too short later on, the switches
    // in memory stay as they are.
    if (!g_boolsReady) {
        g_boolsReady = true;
        std::memset(StartMenuBools, 0, sizeof StartMenuBools);
        std::memset(StartMenuBoolsSet, 0, sizeof StartMenuBoolsSet);
    }
    FILE* f = ui::OpenFile(kBoolsFile, "rb");
    if (!f) return;
    // The stored count is not trusted: the file must hold both lists whole.
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < (1u << 20))
        bytes.insert(bytes.end(), chunk, chunk + n);
    ui::CloseFile(f);
    if (bytes.size() < 4) return;
    // The file holds a 4-byte count, low byte first, then that many values, then that many set
    // marks. With a count of 16 the values start at byte 4, the marks at byte 20, and the file is
    // 36 bytes long.
    const uint32_t count = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                           uint32_t(bytes[3]) << 24;
    // Dividing the size instead of doubling the count keeps a huge count from overflowing. A file
    // of 36 bytes allows at most (36 - 4) / 2 = 16.
    if (count > (bytes.size() - 4) / 2) {
        comms::LogMessage("Start menu switches \"%s\": the file is shorter than its count (%u); kept", kBoolsFile,
                          count);
        return;
    }
    const size_t keep = std::min<size_t>(count, 16);
    for (size_t i = 0; i < keep; ++i) StartMenuBools[i] = bytes[4 + i] != 0;
    // The offset uses the stored count, not keep: with 20 stored switches the marks start at byte
    // 24, though only the first 16 are taken.
    for (size_t i = 0; i < keep; ++i) StartMenuBoolsSet[i] = bytes[4 + count + i];
}

void SaveStartMenuBools() {
    uint8_t out[4 + 32] = {16, 0, 0, 0};
    std::memcpy(out + 4, StartMenuBools, 16);
    std::memcpy(out + 20, StartMenuBoolsSet, 16);
    FILE* f = ui::OpenFile(kBoolsFile, "wb");
    const bool ok = f && std::fwrite(out, 1, sizeof out, f) == sizeof out;
    if (f) ui::CloseFile(f);
    if (!ok) comms::LogMessage("Can't save file \"%s\"", kBoolsFile);
}

// The caller owns the returned tree and deletes it, as ShowPage does. An empty path and a page
// that cannot be loaded both give null.
mitem* LoadStartMenuPage(const char* path) {
    if (!path || !*path) return nullptr;
    EnsureItemClass();
    auto* item = new mitem;
    if (!item->LoadXmlFile(ReadablePath(path).c_str())) {
        delete item;
        return nullptr;
    }
    return item;
}

void LoadSubItems(mitem* item) {
    if (!item) return;
    if (item->SubItemsFolder.c_str()[0]) {
        ClassArray<_str> files;
        app::ListFiles(item->SubItemsFolder.c_str(), "*.xml", files);
        for (int i = 0; i < files.Count(); ++i) {
            auto* sub = new mitem;
            sub->LoadXmlFile(ReadablePath(files[i]->c_str()).c_str());
            item->Items.Add(sub);
        }
    }
    // The count is read after the folder's pages were appended, so their own sub-item folders are
    // followed too.
    for (int i = 0; i < item->Items.Count(); ++i) LoadSubItems(item->Items[i]);
}

void BuildItemWidgets(mitem* item, ui::BaseWidget* widget) {
    auto* text = dynamic_cast<ui::TextWidget*>(widget);
    if (item->Picture.c_str()[0]) {
        const int texture = ui::LoadTextureFile(item->Picture.c_str(), true, true);
        if (texture != -1) {
            item->PictureTexture = texture;
            item->PictureWidth = comms::RenderSystem::GetTextureWidth(texture);
            item->PictureHeight = comms::RenderSystem::GetTextureHeight(texture);
            if (text) text->SetIcon(texture, item->PictureWidth, item->PictureHeight);
        }
    }
    if (item->Text.c_str()[0]) {
        item->Caption = Localized(item->Text.c_str());
        if (std::strstr(item->Command.c_str(), "recentqx")) {
            std::string path;
            if (FindRecentSceneFile(path)) {
                const size_t cut = path.find_last_of("/\\");
                // Only the file name goes on the second line: "a/b/tree.dat" shows as "tree.dat",
                // and a path without a slash is shown whole.
                item->Caption += "\n " + (cut == std::string::npos ? path : path.substr(cut + 1));
            } else {
                item->Caption += "\n " + Localized("[not_available]");
            }
        }
        if (text) text->Text = item->Caption;
        widget->Hint = Localized(std::string(item->Text.c_str()) + "_HINT");
        widget->Name = std::string("$START_MENU_") + item->Text.c_str();
    }
    if (item->BoolIndex >= 0 && item->BoolIndex < 16 && text) {
        const int i = item->BoolIndex;
        // The kit binds check boxes to a bool; the switch bytes hold 0 or 1.
        text->CheckTarget = reinterpret_cast<bool*>(&StartMenuBools[i]);
        if (item->BoolGroup != 0) text->RadioGroup = item->BoolGroup;
        // The default counts only while the switch has no mark. With BoolDefault 1 the first build
        // turns it on and marks it; if the user then turns it off and both bytes are saved, the
        // next build finds the mark and leaves it off. A BoolDefault of -1 means no default.
        if (item->BoolDefault != -1 && StartMenuBoolsSet[i] == 0) StartMenuBools[i] = item->BoolDefault != 0;
        StartMenuBoolsSet[i] = 1;
        if (item->hAlign == 0) text->Align = 0;
        if (auto* frame = dynamic_cast<ui::FrameWidget*>(widget)) frame->FrameTexture = kFrameNone;
    }
    if (item->HighlightWithColor)
        if (auto* frame = dynamic_cast<ui::FrameWidget*>(widget)) frame->AutoColours = true;
    if (item->HighlightWithOpacity) widget->SetCallback(ui::kEventPaint, ui::NewCallback(widget, &HighlightOnHover));
    for (int i = 0; i < item->Items.Count(); ++i) {
        mitem* child = item->Items[i];
        auto* w = new ui::FrameWidget;
        w->AuxText = child->Command.c_str();
        w->FrameTexture = child->Frame ? kFrameItem : kFrameNone;
        w->SetCallback(ui::kEventLeftDown, ui::NewCallback(static_cast<ui::BaseWidget*>(w), &InterpretCommand));
        widget->AddChild(w);
        // LayoutItems reaches the widget through this link and passes over items that have none.
        child->ItemWidget = w;
        BuildItemWidgets(child, w);
    }
}

// Only the width and height of area are used, since children are placed relative to their own
// parent. The function positions the children and calls itself for each one through place. It has
// to run twice over a tree, with pass 0 and then 1, because pass 0 may still change item heights.
void LayoutItems(mitem* item, ui::BaseWidget* widget, const float area[4], int pass) {
    auto* text = dynamic_cast<ui::TextWidget*>(widget);
    const float w = area[2], h = area[3];
    // The item's own picture and text.
    if (text && item->PictureTexture != -1 && item->PictureWidth > 0 && item->PictureHeight > 0) {
        const float pw = float(item->PictureWidth), ph = float(item->PictureHeight);
        if (!item->Caption.empty()) {
            // Beside a caption the picture only shrinks, to fit 9 less than the height. A 64 by 64
            // picture in a height of 41 gets s = 32 / 64 and becomes 32 by 32, placed (41 - 32) /
            // 2 = 4 down.
            float s = (h - 9) / ph;
            const float dw = s < 1 ? pw * s : pw, dh = s < 1 ? ph * s : ph;
            text->IconWidth = int(dw);
            text->IconHeight = int(dh);
            text->IconOffsetY = int16_t(int(h - dh) / 2);
            text->IconOffsetX = 3;
            text->Align = item->hAlign == 0 ? 0 : item->hAlign - 1;
            text->IconInset = 4;
        } else {
            // Without a caption the picture may also grow until it meets the width or the height.
            // A 50 by 50 picture in an area of 104 by 54 gets s = min(100 / 50, 50 / 50) = 1;
            // centred, its x is (100 - 50) / 2 + 2 = 27. Alignment 1 drops the margin of that
            // direction and 3 goes to the far edge.
            const float s = std::min((w - (item->hAlign == 1 ? 0 : 4)) / pw, (h - (item->vAlign == 1 ? 0 : 4)) / ph);
            const float dw = pw * s, dh = ph * s;
            text->IconWidth = int(dw);
            text->IconHeight = int(dh);
            const float ox = item->hAlign == 1 ? 0 : item->hAlign == 3 ? w - 4 - dw + 2 : (w - 4 - dw) / 2 + 2;
            const float oy = item->vAlign == 1 ? 0 : item->vAlign == 3 ? h - 4 - dh + 2 : (h - 4 - dh) / 2 + 2;
            text->IconOffsetX = int16_t(int(ox));
            text->IconOffsetY = int16_t(int(oy));
        }
    } else if (text) {
        if (item->hAlign != 0) text->Align = item->hAlign - 1;
        if (item->Text.c_str()[0] && item->Items.Count() == 0) {
            text->WrapWidth = int(w - 6);
            text->TextInset = 3;
            // The parent fixed its row heights before it placed this item, so the measured height
            // takes effect only in pass 1. The wrap width must be set first, as the text height
            // depends on it.
            if (pass == 0 && item->TakeAll) item->Height = text->GetTextHeight();
        }
    }

    // The child items that have widgets, in order.
    std::vector<mitem*> kids;
    for (int i = 0; i < item->Items.Count(); ++i)
        if (item->Items[i]->ItemWidget) kids.push_back(item->Items[i]);
    const int d = int(kids.size());
    if (d == 0) return;
    // D and C are the width and height inside the margins. Further down E is the column width, F
    // the height of a row without a fixed height, t the running top and K the width of a column
    // without its own.
    const float D = w - float(item->lMargin) - float(item->rMargin);
    const float C = h - float(item->tMargin) - float(item->bMargin);

    auto place = [&](mitem* child, float x, float y, float cw, float ch) {
        ui::BaseWidget* cwid = child->ItemWidget;
        cwid->X = float(item->lMargin) + x;
        cwid->Y = float(item->tMargin) + y;
        cwid->Width = cw;
        cwid->Height = ch;
        const float sub[4] = {0, 0, cw, ch};
        LayoutItems(child, cwid, sub, pass);
    };

    if (item->Columns == 0) {
        // No grid: the first child alone, at its own size.
        place(kids[0], 0, 0, float(kids[0]->Width), float(kids[0]->Height));
        return;
    }
    int columns, rows;
    float E, F;
    if (item->Columns > 0) {
        columns = item->Columns;
        // Rounded up: 7 items in 3 columns need (7 + 2) / 3 = 3 rows.
        rows = (d + columns - 1) / columns;
        E = D / float(columns);
        F = rows ? C / float(rows) : 0;
    } else {
        // A negative Columns gives the number of rows instead, and the cells start out square. For
        // -1 with 3 items there are 3 columns; D = 300 makes them 100 wide, and C = 80 then cuts
        // both sides to 80.
        rows = -item->Columns;
        columns = (d + rows - 1) / rows;
        E = columns ? D / float(columns) : D;
        F = E;
        if (E > C) E = F = C;
    }
    // Rows with a fixed height take it; the others share what is left.
    std::vector<int> fixedHeight(size_t(rows), 0);
    int fixedSum = 0, freeRows = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int k = r * columns + c;
            // The tallest fixed item decides the height of its row.
            if (k < d && kids[size_t(k)]->Height != 0)
                fixedHeight[size_t(r)] = std::max(fixedHeight[size_t(r)], kids[size_t(k)]->Height);
        }
        if (fixedHeight[size_t(r)])
            fixedSum += fixedHeight[size_t(r)];
        else
            ++freeRows;
    }
    // With C = 200 and three rows, one of them fixed at 50, the other two get (200 - 50) / 2 = 75
    // each.
    if (freeRows > 0 && freeRows < rows) F = (C - float(fixedSum)) / float(freeRows);
    float t = 0;
    for (int r = 0; r < rows; ++r) {
        const int fixed = fixedHeight[size_t(r)];
        const float rowHeight = fixed ? float(fixed) : F;
        // Taking the difference of two cut-off positions leaves no gap between rows: with F = 33.5
        // the first is 33 high and the second 67 - 33 = 34. For this t must keep its fraction.
        const float whole = fixed ? float(fixed) : float(int(t + F) - int(t));
        int fixedItems = 0;
        float fixedWidths = 0;
        for (int c = 0; c < columns; ++c) {
            const int k = r * columns + c;
            if (k < d && kids[size_t(k)]->Width >= 1) {
                ++fixedItems;
                fixedWidths += float(kids[size_t(k)]->Width);
            }
        }
        // Columns without a width share what the fixed ones leave: four columns of 50 with one
        // item 80 wide give (200 - 80) / 3 = 40. Empty cells of a short last row count as sharing,
        // so its items do not widen. When all are fixed, K goes unused and the other branch just
        // avoids dividing by zero.
        const float K = columns > fixedItems ? (float(columns) * E - fixedWidths) / float(columns - fixedItems)
                                             : float(columns) * E - fixedWidths;
        float x = 0;
        for (int c = 0; c < columns; ++c) {
            const int k = r * columns + c;
            if (k >= d) break;
            mitem* child = kids[size_t(k)];
            const float cw = child->Width >= 1 ? float(child->Width) : K;
            place(child, x, float(int(t)), cw, whole);
            x = child->Width >= 1 ? x + float(child->Width) : float(int(x + K));
        }
        t += rowHeight;
    }
}

void AlignStartMenuWindow(ui::BaseWidget* window, int bits, int width, int height) {
    // This runs on every paint, so without the drag test it would pull the window back under the
    // mouse.
    if (!window || ui::DraggedWidget()) return;
    const float* work = WorkArea();
    const float rootX = RootX(), rootY = RootY();
    if (bits & 1) window->X = work[0] + 4 - rootX;
    if (bits & 2) window->X = work[0] + work[2] - 4 - float(width) - rootX;
    if (bits & 4) window->Y = work[1] + 4 - rootY;
    // The 22 is the title bar, which stands above the page: in a work area 1080 high starting at
    // 0, a page 300 high puts the window at 1080 - 4 - 22 - 300 = 754, less the root's own offset.
    if (bits & 8) window->Y = work[1] + work[3] - 4 - 22 - float(height) - rootY;
    const bool rootMoved = rootX != g_lastRoot[0] || rootY != g_lastRoot[1];
    // A window without alignment is centred again only when the work area or the root has changed
    // since the last time; otherwise it stays where the user dragged it.
    if (bits == 0 && (!std::equal(work, work + 4, g_lastWork) || rootMoved)) {
        window->X = float(int((work[2] - window->Width) / 2)) + work[0] - rootX;
        // Down as well: a window left where a larger work area (the window
        // maximised) had its middle would hang out of a smaller one.
        window->Y = float(int(work[3] - float(height)) / 2) + work[1] - 10 - rootY;
        std::copy(work, work + 4, g_lastWork);
        g_lastRoot[0] = rootX, g_lastRoot[1] = rootY;
    }
}

ui::BaseWidget* BuildStartMenuWindow(mitem* item, bool withFavourite, const char* path) {
    const std::string page = path ? path : "";
    StartMenuPageToReopen().clear();
    // Each window built adds its page here, so the page on show is the last entry, which
    // StartMenuBack counts from.
    StartMenuHistory().push_back(page);
    // Has to come before BuildItemWidgets, which decides on defaults by the loaded marks.
    LoadStartMenuBools();
    LoadSubItems(item);

    const float* work = WorkArea();
    const int W = item->Width, H = item->Height;
    auto* window = new ui::FrameWidget;
    window->FrameTexture = kFrameTitle;
    window->X = float(int(work[2] - float(W)) / 2) + work[0];
    window->Y = float(int(work[3] - float(H)) / 2) + work[1] - 10;
    window->Width = float(W);
    window->Height = 22;
    window->Text = Localized(item->Text.c_str());
    std::copy(work, work + 4, g_lastWork);
    window->MakeMovable(window, true);

    auto* client = new ui::FrameWidget;
    client->X = 0;
    client->Y = 22;
    client->Width = float(W);
    client->Height = float(H);
    BuildItemWidgets(item, client);
    const float area[4] = {0, 22, float(W), float(H)};
    LayoutItems(item, client, area, 0);
    LayoutItems(item, client, area, 1);
    // BuildItemWidgets gave the client the page's own text, which the title bar already shows.
    client->Text.clear();
    client->FrameTexture = kFrameClient;

    // The position was worked out from the work area, while a child's is relative to the root.
    // Recording the root's place as well keeps the first alignment from centring again.
    window->X -= RootX();
    window->Y -= RootY();
    g_lastRoot[0] = RootX(), g_lastRoot[1] = RootY();
    window->AddChild(client);
    client->Y = 22;
    client->Height += 1;
    if (ui::BaseWidget* root = ui::InterfaceRoot())
        root->AddChild(window);
    else
        ui::AddTopLevelWidget(window);
    window->AddHeaderButtons(2, 2, false, false);

    float x = 3;
    if (item->BackAction.c_str()[0]) {
        ui::FrameWidget* back = TitleButton(window, x, "Textures/arrowback.tga", false);
        back->AuxText = item->BackAction.c_str();
        back->SetCallback(ui::kEventLeftDown, ui::NewCallback(static_cast<ui::BaseWidget*>(back), &InterpretCommand));
        x += 20;
    }
    // The button is left out when the page is the favourite already.
    if (withFavourite && !page.empty() && !SamePath(ReadWholeFile(kFavouriteFile), page)) {
        ui::FrameWidget* fav = TitleButton(window, x, "StartMenu/Images/favorite.png", true);
        fav->SetHint("Start_FAVORITES");
        fav->AuxText = page;
        fav->SetCallback(ui::kEventLeftDown, ui::NewCallback(static_cast<ui::BaseWidget*>(fav), &SaveFavoritePage));
    }

    ui::SetCurrentWidget(window);
    AlignStartMenuWindow(window, item->WinAlign, W, H);
    ui::RestoreCurrentWidget();
    window->SetCallback(ui::kEventPaint, ui::NewCallback(static_cast<ui::BaseWidget*>(window), &AlignEveryFrame,
                                                          item->WinAlign, W, H));
    return window;
}

void CloseStartMenu() {
    ui::BaseWidget* root = ui::InterfaceRoot();
    if (!root) return;
    if (ui::BaseWidget* w = root->FindChild("STARTMENU", false)) w->MarkDead();
}

void ShowStartMenu() {
    CloseStartMenu();
    EnsureItemClass();
    std::string page = ReadWholeFile(kFavouriteFile);
    if (page.empty()) page = kRootPage;
    ShowPage(page, false, false);
}

void OpenStartMenuPage(const char* path) { ShowPage(path ? path : "", true, false); }

void StartMenuBack(int steps) {
    std::vector<std::string>& history = StartMenuHistory();
    if (steps < 0 || size_t(steps) >= history.size()) return;
    // Step 0 is the page on show. With history A, B, C and steps 1 the page is B; the list is cut
    // to A, and showing B adds it again, giving A, B. B has to be copied before the cut removes
    // it.
    const std::string page = history[history.size() - size_t(steps) - 1];
    history.resize(history.size() - size_t(steps) - 1);
    ShowPage(page, true, true);
}

void ReopenStartMenuPage() {
    // A copy, because building the window clears the shared string while ShowPage is still using
    // the path. The clear at the end covers a page that could not be shown.
    const std::string page = StartMenuPageToReopen();
    if (!page.empty()) ShowPage(page, true, false);
    StartMenuPageToReopen().clear();
}

}  // namespace script
