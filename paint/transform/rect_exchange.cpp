// The rectangle transform's picture from and to the outside: the clipboard,
// PSD files, the external image editor and the "RECT" store file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ClassEngine/binstream.h"
#include "comms/core/image.h"
#include "comms/core/services.h"
#include "comms/widgets/viewer.h"
#include "comms/render/render.h"
#include "paint/tools/copy_paste_tool.h"
#include "paint/transform/rect_transform_tool.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/user_folders.h"

namespace paint {

namespace {

// Every tile over the rectangle counts as captured: its samples are the
// picture's, not the view's.
void MarkTilesCaptured(PixStorage& store, int x, int y, int w, int h) {
    // Tiles are 32 texels wide, so >> 5 turns a texel position into a tile index. The last texel,
    // not the end, is shifted: x 0 with w 40 reaches 39 >> 5 = 1 and marks tiles 0 and 1. Tiles
    // the store does not have are skipped, not created.
    for (int ty = y >> 5; ty <= (y + std::max(0, h - 1)) >> 5; ++ty)
        for (int tx = x >> 5; tx <= (x + std::max(0, w - 1)) >> 5; ++tx)
            if (PixTile* t = store.FindTile(tx, ty)) t->Captured = true;
}

// The end of a picture's road in: preview, and the quad shown at once.
void ShowPicture() {
    // The preview has to be built first, because its mask depends on ShapeMode. ShapeMode must
    // then become 0, since ProcessInput empties the store and collapses the quad while a shape
    // mode is set.
    BuildPreviewTextures();
    ShapeMode = 0;
}

void ViewportMiddle(float out[2]) {
    out[0] = out[1] = 0;
    if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
        out[0] = camera->ViewportWidth() * 0.5f;
        out[1] = camera->ViewportHeight() * 0.5f;
    }
}

bool FiniteAll(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// A save or open dialog for PSD files from "UserData\"; the chosen path.
bool AskPsdPath(bool save, std::string& path) {
    ui::SaveFileDialog saveDialog;
    ui::OpenFileDialog openDialog;
    ui::BasicFileDialog& dialog = save ? static_cast<ui::BasicFileDialog&>(saveDialog) : openDialog;
    dialog.SetFilter("psd - files", "*.psd");
    dialog.SetDefaultExtension("psd");
    char folder[ui::kFolderBufferSize] = {};
    std::strncpy(folder, ui::kUserDataFolderText, sizeof folder - 1);
    ui::ExpandUserDataPath(folder);
    if (!ui::RunFileDialog(dialog, folder, true)) return false;
    const char* name = dialog.GetFileName();
    if (!name || !*name) return false;
    path = name;
    return true;
}

}  // namespace

// ---- clipboard

void TakePictureAsCapture(const uint8_t* bgra, int w, int h, float cx, float cy) {
    RectTransformState& r = RectState();
    r.store.Clear();
    r.store.TextureMode = false;
    // At scale 1 one store texel is one picture pixel, so the source rectangle below can be given
    // as plain w by h.
    r.store.CaptureScale = 1.0f;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            CapturedTexel* t = r.store.GetTexel(uint32_t(j), uint32_t(i));
            if (!t) continue;
            const uint8_t* p = bgra + (size_t(i) * size_t(w) + size_t(j)) * 4;
            t->Colour[0] = p[0], t->Colour[1] = p[1], t->Colour[2] = p[2];
            t->Specular = 255;
            t->Opacity = 1;
            t->Height = 0;
        }
    MarkTilesCaptured(r.store, 0, 0, w, h);
    r.source[0] = r.source[1] = 0;
    r.source[2] = float(w), r.source[3] = float(h);
    SetRectOutline(r, 0, 0, float(w), float(h));
    CentreRectQuad(r, cx, cy, w, h);
    ShowPicture();
}

void PasteClipboardImage() {
    RectTransformState& r = RectState();
    // The old picture goes before the clipboard is read, so a clipboard without an image leaves
    // the tool empty.
    r.outline.clear();
    r.store.Clear();
    int w = 0, h = 0;
    uint8_t* rgba = ReadClipboardPixels(w, h);
    if (!rgba) return;
    // The clipboard's rows run bottom-up; the capture's run down the screen.
    const size_t rowBytes = size_t(w) * 4;
    std::vector<uint8_t> bgra(rowBytes * size_t(h));
    for (int i = 0; i < h; ++i)
        std::memcpy(&bgra[size_t(i) * rowBytes], rgba + size_t(h - 1 - i) * rowBytes, rowBytes);
    delete[] rgba;
    // TakePictureAsCapture reads blue first, so bytes 0 and 2 of the pixels trade places; bytes 1
    // and 3 stay.
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) std::swap(bgra[4 * i], bgra[4 * i + 2]);
    float pointer[2];
    ShapePointer(pointer);
    TakePictureAsCapture(bgra.data(), w, h, std::floor(pointer[0]), std::floor(pointer[1]));
}

// ---- PSD

void LoadPsdIntoCapture(const char* path) {
    RectTransformState& r = RectState();
    const float s = r.store.CaptureScale;
    // The source rectangle is in screen units and the store in texels: with CaptureScale 2, a
    // source 100 wide asks for 200 texels. SaveCaptureAsPsd scales the same way, so the sizes can
    // be compared directly when a saved picture comes back.
    const float want[4] = {r.source[0] * s, r.source[1] * s, r.source[2] * s, r.source[3] * s};
    float got[4];
    r.store.TextureMode = false;
    r.store.ImportPsd(path, want[0], want[1], want[2], want[3], got);
    MarkTilesCaptured(r.store, int(got[0]), int(got[1]), int(got[2]), int(got[3]));
    const bool sameSize = got[2] == want[2] && got[3] == want[3];
    // Corners 0 and 2 lie diagonally opposite. Clearing the region or pressing Escape puts all
    // corners at the origin, so equal ones mean that there is no quad to keep.
    const bool shown = r.corners[0][0] != r.corners[2][0] || r.corners[0][1] != r.corners[2][1];
    // A picture of the size asked for replaces the pixels alone; quad, source rectangle, outline
    // and scale stay, so an edited picture reappears where the user had placed it.
    if (sameSize && shown) {
        ShowPicture();
        return;
    }
    r.store.CaptureScale = 1.0f;
    for (int k = 0; k < 4; ++k) r.source[k] = got[k];
    float centre[2] = {got[0], got[1]};
    if (got[0] == 0 && got[1] == 0) ViewportMiddle(centre);
    CentreRectQuad(r, centre[0], centre[1], int(got[2]), int(got[3]));
    SetRectOutline(r, got[0], got[1], got[2], got[3]);
    ShowPicture();
}

bool SaveCaptureAsPsd(const char* path) {
    RectTransformState& r = RectState();
    const float s = r.store.CaptureScale;
    return r.store.ExportPsd(path, r.source[0] * s, r.source[1] * s, r.source[2] * s, r.source[3] * s);
}

void RectRegionToPsd() {
    std::string path;
    if (AskPsdPath(true, path)) SaveCaptureAsPsd(path.c_str());
}

void RectRegionFromPsd() {
    std::string path;
    if (AskPsdPath(false, path)) LoadPsdIntoCapture(path.c_str());
}

QUIL_MEMBERS_DERIVED(TransformConnector, io::BaseConnector)
QUIL_MEMBERS_END

void TransformConnector::OnFileChanged() {
    if (!*fileName.c_str()) return;
    LoadPsdIntoCapture(fileName.c_str());
}

void RectRegionEditPsd() {
    const std::string path = ui::GetUserDataPath("Temp/rect.psd");
    if (!SaveCaptureAsPsd(path.c_str())) return;
    // The editor named in the options opens the file; an earlier exchange of
    // the picture is dropped.
    io::EditInExternalEditor(int(kRectEditorConnector), new TransformConnector(), path.c_str());
}

// ---- the "RECT" store file

bool SaveRectStore(const char* path) {
    if (!path) return false;
    FileWriteBinStream out(path);
    if (!out.IsOpen()) return false;
    RectTransformState& r = RectState();
    out.WriteDWORD(int(kRectStoreTag));
    out.Write(&r.store.CaptureScale, 4);
    out.Write(r.source, 16);
    out.Write(r.corners, 32);
    out.Write(r.centre, 8);
    out.WriteDWORD(int(r.outline.size()));
    for (const StrokePoint& p : r.outline) out.Write(p.pt2D, 8);
    r.store.SaveToStream(out);
    out.Close();
    return true;
}

bool LoadRectStore(const char* path) {
    if (!path) return false;
    FileReadBinStream in(path);
    if (!in.IsOpen() || in.Size() < 4 || uint32_t(in.ReadDWORD()) != kRectStoreTag) return false;
    auto left = [&]() { return int64_t(in.Size()) - int64_t(in.ReadPos()); };
    // Everything is read aside first: a damaged file changes nothing.
    float head[15];  // scale, source, corners, centre
    // Fifteen floats take 60 bytes and the point count 4 more, both required before reading. The
    // scale must be above 0 because positions are multiplied by it to find texels.
    if (left() < 15 * 4 + 4 || in.Read(head, 60) != 60 || !FiniteAll(head, 15) || !(head[0] > 0)) return false;
    const uint32_t n = uint32_t(in.ReadDWORD());
    // Checking the count against the bytes left comes before the allocation, so a corrupt count
    // cannot ask for a huge buffer. The product is formed in 64 bits to keep it from wrapping.
    if (int64_t(n) * 8 > left()) return false;
    std::vector<float> points(size_t(n) * 2);
    if (n && in.Read(points.data(), int(n * 8)) != int(n * 8)) return false;
    PixStorage loaded;
    if (!loaded.LoadFromStream(in)) return false;

    RectTransformState& r = RectState();
    // The parsed store is passed on through a memory stream in the same format. If that load
    // fails, the scale, quad and outline are still the old ones.
    MemoryBinStream copy;
    loaded.SaveToStream(copy);
    copy.SetReadPos(0);
    if (!r.store.LoadFromStream(copy)) return false;
    r.store.TextureMode = false;
    r.store.CaptureScale = head[0];
    std::copy_n(head + 1, 4, r.source);
    // In head, 0 is the scale, 1 to 4 the source, 5 to 12 the corner pairs and 13 to 14 the
    // centre; corner 2 thus starts at head[9]. The order has to follow the writes in
    // SaveRectStore.
    for (int i = 0; i < 4; ++i) r.corners[i][0] = head[5 + 2 * i], r.corners[i][1] = head[6 + 2 * i];
    r.centre[0] = head[13], r.centre[1] = head[14];
    r.outline.clear();
    for (uint32_t i = 0; i < n; ++i) r.outline.push_back(MakeStrokePoint(points[2 * i], points[2 * i + 1]));
    // The maps are not in the file and are derived again from the corners.
    UpdateRectMatrices(r);
    ShowPicture();
    return true;
}

}  // namespace paint
