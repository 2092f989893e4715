// The start window and its sample cells.
#include "ui/commands/start_window.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "ClassEngine/containers.h"
#include "app/services/file_listing.h"
#include "comms/render/render.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/file_menu.h"
#include "ui/options/draw2d.h"
#include "ui/options/texture_files.h"

namespace ui {

namespace {

constexpr const char* kWindowName = "STARTWINDOW";
constexpr const char* kRowFolders[2] = {"Samples/Previews/MicroVertex/", "Samples/Previews/PerPixel/"};
constexpr const char* kRowCaptions[3] = {"Start_MV", "Start_PPP", "VOX_SCULPT_TOOL"};
// The voxel cells, codes 200 to 206 in order.
constexpr const char* kVoxelPreviews[7] = {"merge", "empty", "sphere20", "sphere40", "sphere80", "cube", "cylinder"};
constexpr int kFrameTitle = -17, kFrameClient = -11, kFrameCell = -16;
constexpr float kTitle = 22, kCell = 88, kGap = 8, kCaption = 20;
constexpr int kMaxCells = 100;  // a row's codes end where the next row's begin

// The one state behind all functions here. A position in rows is also the cell's code within its
// row, so entries must stay in the order the cells are built; textures additionally holds the
// voxel previews.
struct StartWindowState {
    BaseWidget* window = nullptr;  // watched: null once marked dead
    int generation = 0;            // raised by every close
    std::vector<int> rows[2];      // preview textures of the model cells
    std::vector<int> textures;     // every preview texture the window holds
};

StartWindowState& State() {
    static StartWindowState state;
    return state;
}

// Sorting and removing duplicates makes sure an id recorded twice is deleted once. All lists end
// empty, so a second call does nothing.
void FreePreviews() {
    StartWindowState& s = State();
    std::sort(s.textures.begin(), s.textures.end());
    s.textures.erase(std::unique(s.textures.begin(), s.textures.end()), s.textures.end());
    for (int texture : s.textures)
        if (texture >= 0) comms::cRender::DeleteTexture(texture);
    s.textures.clear();
    s.rows[0].clear();
    s.rows[1].clear();
}

// The window owns this: however it dies (its close button, a sweep of the
// interface root), its previews go with it, unless a close freed them
// already and a newer window holds the textures now.
struct PreviewRelease : WidgetAttachment {
    explicit PreviewRelease(int g) : generation(g) {}
    // A window built at generation 3 and closed raises the count to 4. When it is destroyed later,
    // 3 no longer matches and the previews of the window built at 4 stay.
    ~PreviewRelease() override {
        if (State().generation == generation) FreePreviews();
    }
    int generation;
};

// The parent receives the new cell through AddChild. A texture of -1 only leaves out the icon; the
// cell still gets its hint and its click.
FrameWidget* Cell(BaseWidget* parent, float x, float y, int texture, int code, const std::string& hintKey) {
    auto* cell = new FrameWidget;
    cell->FrameTexture = kFrameCell;
    cell->AutoColours = true;
    cell->X = x;
    cell->Y = y;
    cell->Width = cell->Height = kCell;
    cell->Name = "$START_SAMPLE_" + std::to_string(code);
    if (texture != -1) {
        // The icon is 88 - 8 = 80 wide and high, and the offset of 4 leaves an equal margin on
        // each side.
        cell->SetIcon(texture, int(kCell - 8), int(kCell - 8));
        cell->IconOffsetX = 4;
        cell->IconOffsetY = 4;
    }
    cell->SetHint(hintKey.c_str());
    cell->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &OpenSampleModel, code));
    parent->AddChild(cell);
    return cell;
}

void Caption(BaseWidget* parent, float y, const char* key, float width) {
    auto* text = new TextWidget;
    text->Text = GetLocalizedText(key);
    text->Align = 0;
    text->X = kGap;
    text->Y = y;
    text->Width = width - 2 * kGap;
    text->Height = kCaption;
    parent->AddChild(text);
}

// Loaded ids are recorded here so that FreePreviews finds them; a preview loaded any other way
// would not be released with the window.
int LoadPreview(const std::string& path) {
    const int texture = LoadTextureFile(path.c_str(), true, false);
    if (texture != -1) State().textures.push_back(texture);
    return texture;
}

}  // namespace

BaseWidget* StartWindow() { return State().window; }

// The folder is cut first, so a dot in a folder name cannot shorten the result. "a.b/cube.v2.png"
// gives "cube.v2"; a name without a dot is returned whole.
std::string SampleNameOfTexture(int texture) {
    std::string path = GetTextureName(texture);
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos) path.erase(dot);
    return path;
}

// Code 103 means row 1, index 3. Voxel codes from 200 up give -1, since their previews are not
// kept in rows.
int SamplePreviewTexture(int code) {
    const StartWindowState& s = State();
    if (!s.window || code < 0 || code >= 2 * kMaxCells) return -1;
    const std::vector<int>& row = s.rows[code / kMaxCells];
    const size_t index = size_t(code % kMaxCells);
    return index < row.size() ? row[index] : -1;
}

void CloseStartWindow() {
    StartWindowState& s = State();
    if (s.window) {
        s.window->MarkDead();
        s.window = nullptr;
    }
    // Raised even when no window was open, and before the next window reads it for its own
    // PreviewRelease.
    ++s.generation;
    FreePreviews();
}

bool ShowStartWindow() {
    BaseWidget* root = InterfaceRoot();
    if (!root) return false;
    // Must come before any preview is loaded, because closing empties the lists that the loops
    // below fill. Without a root the function has already returned and an open window stays.
    CloseStartWindow();
    StartWindowState& s = State();

    // The model rows: every preview of the row's folder, in name order.
    std::vector<std::string> names[2];
    for (int r = 0; r < 2; ++r) {
        ClassArray<_str> files;
        app::ListFiles(kRowFolders[r], "*.png", files);
        for (int i = 0; i < files.Count() && i < kMaxCells; ++i) {
            const int texture = LoadPreview(files[i]->c_str());
            // A failed load takes no place, so codes stay consecutive and names keeps the same
            // indices as the row. The limit of 100 counts files, including those that failed.
            if (texture == -1) continue;
            s.rows[r].push_back(texture);
            names[r].push_back(SampleNameOfTexture(texture));
        }
    }
    // Seven is the least width, enough for the voxel row: 8 + 7 * 96 = 680. A longer model row
    // widens the window.
    size_t columns = 7;
    for (const std::vector<int>& row : s.rows) columns = std::max(columns, row.size());
    const float W = kGap + float(columns) * (kCell + kGap);
    // 20 + 88 + 8 = 116 per row, which makes H 3 * 116 + 8 = 356.
    const float rowHeight = kCaption + kCell + kGap;
    const float H = 3 * rowHeight + kGap;

    auto* window = new FrameWidget;
    window->Name = kWindowName;
    window->FrameTexture = kFrameTitle;
    window->Text = GetLocalizedText("Start_SAMPLES");
    window->Width = W;
    // Only the title bar's height; the client frame hangs below it as a child, so the centring
    // uses H instead.
    window->Height = kTitle;
    const float* work = WorkRect();
    // Halved as an integer to keep whole units: a work width of 1920 and W of 680 give 620. The
    // root's position is subtracted because the window becomes its child.
    window->X = float(int(work[2] - W) / 2) + work[0] - root->X;
    window->Y = float(int(work[3] - H) / 2) + work[1] - 10 - root->Y;
    window->MakeMovable(window, true);
    // Takes the generation as it stands after the close above; an earlier value would never match
    // and the previews would outlive the window.
    window->Attachment = std::make_unique<PreviewRelease>(s.generation);

    auto* client = new FrameWidget;
    client->FrameTexture = kFrameClient;
    client->X = 0;
    client->Y = kTitle;
    client->Width = W;
    client->Height = H + 1;
    window->AddChild(client);

    float y = kGap / 2;
    for (int r = 0; r < 2; ++r) {
        Caption(client, y, kRowCaptions[r], W);
        for (size_t i = 0; i < s.rows[r].size(); ++i)
            Cell(client, kGap + float(i) * (kCell + kGap), y + kCaption, s.rows[r][i], r * kMaxCells + int(i),
                 "SampleModel_" + names[r][i]);
        y += rowHeight;
    }
    Caption(client, y, kRowCaptions[2], W);
    for (int i = 0; i < 7; ++i) {
        const int texture = LoadPreview(std::string("Samples/Previews/Voxels/") + kVoxelPreviews[i] + ".png");
        // The cell is added even when its preview failed to load, so the codes 200 to 206 always
        // stand for the same samples.
        Cell(client, kGap + float(i) * (kCell + kGap), y + kCaption, texture, 200 + i,
             std::string("SampleVoxels_") + kVoxelPreviews[i]);
    }

    root->AddChild(window);
    window->AddHeaderButtons(2, 2, false, false);
    // Set last, so SamplePreviewTexture answers -1 until the window is complete. The watched
    // address is that of the static state and outlives each window.
    s.window = window;
    WatchWidgetPointer(&s.window);
    return true;
}

}  // namespace ui
