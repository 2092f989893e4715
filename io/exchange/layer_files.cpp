/*
 * Turns the scene's paint layers into layered image files and back: colour or specular as a PSD
 * document, depth as an EXR image. An export asks the scene for one flat image per layer, hands
 * each to the document and writes the file last, so a layer that fails ends the export before the
 * path is touched. An import finds its paint layer by name alone, so names are the only link
 * between file and scene. TextureWidth and TextureHeight are shared state that the images depend
 * on, which is why they are synced or set before layers are rendered or written.
 */
#include "io/exchange/layer_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "app/services/edge_padding.h"
#include "comms/core/log.h"
#include "comms/io/exr_image.h"
#include "io/exchange/psd.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "scene/file/paint_undo.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"

namespace paint {

using scene::OneLayerInfo;
using scene::PaintScene;

// Read by RenderUvWireframe: while on and with a texture set active, only that set's faces are
// drawn; otherwise the faces of every set are.
bool UseSecondUVPair = true;

namespace {

// Truncates rather than rounds: 0.5 gives 127.5 and so 127, 1.0 gives 255. Clamping before the
// cast keeps values outside 0 to 1 from wrapping, so 1.2 also ends at 255.
uint8_t OpacityByte(float transparency) { return uint8_t(std::clamp(std::trunc(transparency * 255.0f), 0.0f, 255.0f)); }

// Only text is lowered, so part has to be passed in lower case; a capital letter in it would never
// match. A null text counts as empty.
bool ContainsNoCase(const char* text, const char* part) {
    std::string a(text ? text : ""), b(part);
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    return a.find(b) != std::string::npos;
}

// The last paint layer of exactly that name, or a new one given it.
OneLayerInfo* LayerNamed(PaintScene& s, const char* name) {
    for (int i = s.Layers.NValues - 1; i >= 0; --i)
        if (std::strcmp(s.Layers.Values[i]->Name.c_str(), name) == 0) return s.Layers.Values[i];
    const int id = AddLayer(s, false, -1, -1);
    OneLayerInfo* layer = s.GetLayerById(id);
    // Once named, the layer is found by the next call with the same name, so two file layers of
    // one new name both write into this one instead of adding two.
    layer->Name.Set(name);
    return layer;
}

// Colour or specular layers into one document.
bool ExportLayersPsd(PaintScene& s, const char* path, bool specular) {
    // The size has to be settled before it is copied: every image rendered below is taken to hold
    // exactly width x height pixels.
    s.SyncTextureSize();
    io::psd_Document doc;
    doc.width = s.TextureWidth;
    doc.height = s.TextureHeight;
    if (doc.width <= 0 || doc.height <= 0) return false;
    for (int i = 0; i < s.Layers.NValues; ++i) {
        const OneLayerInfo& layer = *s.Layers.Values[i];
        uint32_t* image = specular ? s.RenderLayerSpecularImage(layer.LayerID) : s.RenderLayerColorImage(layer.LayerID);
        if (!image) return false;  // the document and the layers taken so far are freed with it
        const bool added = doc.AddLayerFromARGB(image, layer.Name.c_str());
        // Freed whether or not the add worked, so nothing below may use the array again.
        delete[] image;
        if (!added) return false;
        io::psd_Layer& made = *doc.layers.Values[doc.layers.NValues - 1];
        // Specular layers all carry one fixed mode. The specular import reads back neither mode,
        // opacity nor visibility.
        made.blendMode = specular ? 7 : layer.ColorOp;
        made.opacity = OpacityByte(layer.ColorTransparency);
        made.hidden = !layer.Visible;
    }
    doc.BleedLayers(ui::opt::BorderEdgesWidth);
    if (!specular) {
        // The merged picture is the colour map the program shows, in every
        // blend mode (an editor's compositing knows none of the program's
        // own modes and would show another picture).
        if (uint32_t* picture = s.RenderColorMapImage(s.ActiveTextureSet >= 0)) {
            // A picture that cannot be made is no error: mergedPicture is left as it was and the
            // file is still written.
            doc.mergedPicture.assign(picture, picture + size_t(doc.width) * size_t(doc.height));
            delete[] picture;
        }
    }
    return doc.WritePsd(path);
}

// The texture size of the document while its layers are written.
struct TextureSizeFor {
    PaintScene& s;
    int w, h;
    // The old size is stored before the body sets the new one, so the destructor has it to put
    // back.
    TextureSizeFor(PaintScene& scene, int width, int height) : s(scene), w(scene.TextureWidth), h(scene.TextureHeight) {
        s.TextureWidth = width;
        s.TextureHeight = height;
    }
    // Runs on every way out of the scope, so a failed write cannot leave the scene at the file's
    // size.
    ~TextureSizeFor() {
        s.TextureWidth = w;
        s.TextureHeight = h;
    }
};

// Keeps the layer's samples in every tile of the current texel store before
// an import writes them (an empty record where the tile has none, so that
// undo takes away what the import adds there).
void BackupImportedLayer(PaintScene& s, int layerId) {
    // Without an active texture set, or without its grid, no samples are kept and the import goes
    // on all the same.
    scene::MicroVertexGrid* grid = s.ActiveTextureSet >= 0 ? s.GetRenderTargetGrid(s.ActiveTextureSet) : nullptr;
    if (!grid) return;
    grid->ForEachTile([&](int, int, scene::MicroVertexTile* tile) { tile->BackupLayer(layerId, true); });
    grid->SnapshotTaken = true;
}

// With undoable the import is one undo step: the layer list as it was and
// every layer it writes, so that undo and redo give back whole layers.
bool ImportLayersPsd(PaintScene& s, const char* path, bool specular, bool keepBlendModes, bool undoable = false) {
    io::psd_Document doc;
    doc.ReadPsd(path);
    // Width 0 is taken as a failed read. The return comes before the first change to the scene.
    if (doc.width == 0) return false;
    if (undoable) {
        // Has to happen before the loop, which may add layers and change visibility, opacity and
        // blend mode: the saved list must show the layers as they were.
        FreeFaceBufferCache();
        SaveLayerListXml(s, s.LayerListXml);
    }
    std::vector<int> imported;
    // The layers come in at the texture's size: a document of another size
    // is resampled onto it.
    s.SyncTextureSize();
    // The document's own size serves only where the scene has no texture size yet.
    const int w = s.TextureWidth > 0 ? s.TextureWidth : doc.width;
    const int h = s.TextureHeight > 0 ? s.TextureHeight : doc.height;
    bool all = true;
    // Indexed like doc.layers, skipped records included, so the same i serves both.
    const std::vector<io::psd_Document::Look> looks = doc.LayerLooks();
    for (int i = 0; i < doc.layers.NValues; ++i) {
        const char* name = doc.layers.Values[i]->name.c_str();
        // A layer group's records hold no pixels of their own.
        if (std::strcmp(name, "Wireframe") == 0 || doc.layers.Values[i]->IsGroupRecord()) continue;
        uint32_t* pixels = doc.GetLayerARGB(i, w, h);
        if (!pixels) continue;
        OneLayerInfo* layer = LayerNamed(s, name);
        // After LayerNamed, because a new layer has no id before it, and ahead of the write,
        // because the samples kept must be the old ones.
        if (undoable) BackupImportedLayer(s, layer->LayerID);
        imported.push_back(layer->LayerID);
        bool written;
        {
            // The inner braces end the size's lifetime right after the write, before the layer's
            // settings are changed.
            TextureSizeFor size(s, w, h);
            written = specular ? s.WriteLayerSpecular(layer->LayerID, pixels, w, h)
                               : s.WriteLayerColor(layer->LayerID, pixels, w, h);
        }
        if (!written) {
            comms::LogMessage("Layers: \"%s\" of %s could not be written into the textures (%d x %d)\n", name, path,
                              w, h);
            // One layer that cannot be written does not stop the others: the rest are still
            // imported, and the result is false at the end.
            all = false;
        }
        if (!specular) {
            // Shown as the editor showed it: switched off where the layer or
            // a group of it was hidden, at the opacity of the layer and its
            // groups.
            layer->Visible = looks[size_t(i)].shown;
            layer->ColorTransparency = looks[size_t(i)].opacity;
        }
        if (!specular && !keepBlendModes) layer->ColorOp = doc.layers.Values[i]->blendMode;
        // Comes after the line above so that it wins over the file's mode, and it applies even
        // when keepBlendModes is set. The test ignores case, so "NormalMap 2" is caught too.
        if (!specular && ContainsNoCase(name, "normalmap")) layer->ColorOp = 26;
        delete[] pixels;
    }
    s.SetAllDirty();
    if (undoable) {
        // The layers' new settings show wherever the layers lie.
        for (int id : imported) RecompositeLayer(s, id);
        // Pushed last, when every layer has its new pixels and settings.
        scene::PushSurfaceUndo(true);
    }
    return all;
}

}  // namespace

bool ExportColorLayersPsd(PaintScene& s, const char* path) { return ExportLayersPsd(s, path, false); }

bool ExportSpecularLayersPsd(PaintScene& s, const char* path) { return ExportLayersPsd(s, path, true); }

bool ExportDepthLayersExr(PaintScene& s, const char* path) {
    s.SyncTextureSize();
    const int w = s.TextureWidth, h = s.TextureHeight;
    if (w <= 0 || h <= 0) return false;
    // One channel per layer, told apart by name.
    if (s.Layers.NValues > comms::ExrImage::kMaxChannels) {
        comms::LogMessage("Depth layers: %d layers do not fit one EXR file of %d channels; nothing written\n",
                          s.Layers.NValues, comms::ExrImage::kMaxChannels);
        return false;
    }
    // Names are compared by their first 63 characters, so two that differ only from the 64th on
    // count as equal and stop the export before a depth image is made.
    std::set<std::string> names;
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (!names.insert(std::string(s.Layers.Values[i]->Name.c_str()).substr(0, 63)).second) {
            comms::LogMessage("Depth layers: two layers are named \"%s\"; nothing written\n",
                              s.Layers.Values[i]->Name.c_str());
            return false;
        }
    comms::ExrImage exr;
    exr.Create(w, h);
    for (int i = 0; i < s.Layers.NValues; ++i) {
        const OneLayerInfo& layer = *s.Layers.Values[i];
        float* depth = s.RenderLayerDepthImage(layer.LayerID);
        // Returning here drops the channels gathered so far; no file has been opened yet.
        if (!depth) return false;
        comms::ExrChannel* c = exr.AddChannel(layer.Name.c_str());
        if (c) std::memcpy(c->samples, depth, sizeof(float) * size_t(w) * size_t(h));
        delete[] depth;
        if (!c) return false;
    }
    try {
        // Save reports failure by throwing, which is turned into a log line and false so that
        // callers see one kind of failure.
        exr.Save(path);
    } catch (const std::exception& e) {
        comms::LogMessage("Depth layers: %s cannot be written (%s)\n", path, e.what());
        return false;
    }
    return true;
}

bool ExportLayerWithWireframePsd(PaintScene& s, int layerId, const char* path) {
    io::psd_Document doc;
    // Takes the scene's size as it stands, without syncing it as the other exports do, so the
    // caller must have settled it.
    doc.width = s.TextureWidth;
    doc.height = s.TextureHeight;
    if (doc.width <= 0 || doc.height <= 0) return false;
    uint32_t* wire = RenderUvWireframe(s);
    if (!wire) return false;
    // The wireframe goes in ahead of the paint layer. An id that no layer has still writes a file,
    // with the wireframe alone in it.
    const bool added = doc.AddLayerFromARGB(wire, "Wireframe");
    delete[] wire;
    if (!added) return false;
    for (int i = 0; i < s.Layers.NValues; ++i) {
        const OneLayerInfo& layer = *s.Layers.Values[i];
        if (layer.LayerID != layerId) continue;
        uint32_t* image = s.RenderLayerColorImage(layer.LayerID);
        if (!image) return false;
        // Up to 64 texels outwards, in steps that never ask the user.
        for (int left = 64; left > 0; left -= 10)
            app::FillTextureEdges32(image, doc.width, doc.height, doc.width * 4, 0u, std::min(left, 10), 0u);
        // The loop above has widened the edges in seven calls, six of 10 texels and one of 4, 64
        // in all. It runs before the add so that the document gets the widened image.
        const bool ok = doc.AddLayerFromARGB(image, layer.Name.c_str());
        delete[] image;
        if (!ok) return false;
        io::psd_Layer& made = *doc.layers.Values[doc.layers.NValues - 1];
        made.blendMode = layer.ColorOp;
        made.opacity = OpacityByte(layer.ColorTransparency);
    }
    return doc.WritePsd(path);
}

bool ImportColorLayersPsd(PaintScene& s, const char* path, bool keepBlendModes) {
    return ImportLayersPsd(s, path, false, keepBlendModes);
}

bool ImportSpecularLayersPsd(PaintScene& s, const char* path) { return ImportLayersPsd(s, path, true, true); }

bool ImportLayersPsdUndoable(PaintScene& s, const char* path, bool specular) {
    // The flag is passed a second time as keepBlendModes: a colour import takes over the file's
    // blend modes, a specular one leaves them alone.
    return ImportLayersPsd(s, path, specular, specular, true);
}

bool ImportDepthLayersExr(PaintScene& s, const char* path) {
    comms::ExrImage exr;
    try {
        // Load can fail in two ways, by returning false and by throwing; both leave before a layer
        // is added or written.
        if (!exr.Load(path)) return false;
    } catch (const std::exception& e) {
        comms::LogMessage("Depth layers: %s cannot be read (%s)\n", path, e.what());
        return false;
    }
    for (int i = 0; i < exr.ChannelCount(); ++i) {
        const comms::ExrChannel& c = *exr.Channel(i);
        if (std::strcmp(c.name, "Wireframe") == 0) continue;
        OneLayerInfo* layer = LayerNamed(s, c.name);
        // Depth goes in at the file's own size, not resampled as the PSD import does, so the
        // scene's size is switched to match for this one write.
        TextureSizeFor size(s, exr.Width(), exr.Height());
        s.WriteLayerDepth(layer->LayerID, c.samples, exr.Width(), exr.Height());
    }
    s.SetAllDirty();
    return true;
}

uint32_t* RenderUvWireframe(PaintScene& s) {
    const int W = s.TextureWidth, H = s.TextureHeight;
    if (W <= 0 || H <= 0) return nullptr;
    // The closing () zeroes the pixels, so whatever no line crosses stays fully transparent.
    auto* image = new (std::nothrow) uint32_t[size_t(W) * size_t(H)]();
    if (!image) return nullptr;
    const bool restrict = UseSecondUVPair && s.ActiveTextureSet >= 0;
    // Joins each valid corner listed under the key to the valid one before it. An index outside
    // Corners is passed over, which joins its neighbours directly.
    auto drawLoop = [&](const UniHash<int, int>& table, int key) {
        UniHash<int, int>::Iterator it;
        table.BeginKey(key, it);
        int px = 0, py = 0;
        bool first = true;
        while (const int* c = table.NextValue(it)) {
            if (*c < 0 || *c >= s.Corners.NValues) continue;
            const scene::FaceCorner& corner = s.Corners[*c];
            // V grows upwards while image rows grow downwards, hence 1 - V: at 1024 x 1024, U 0.25
            // and V 0.75 give x 256 and y 256. U 1 gives x 1024, one past the last column, a pixel
            // the clip rectangle drops.
            const int x = int(std::trunc(float(W) * corner.U)), y = int(std::trunc((1.0f - corner.V) * float(H)));
            if (!first) DrawClippedLine(px, py, x, y, 0xFF808080u, image, W, 0, 0, W, H);
            px = x, py = y, first = false;
        }
    };
    const int polygons = s.CountPolygons();
    if (polygons > 0) {
        for (int p = 0; p < polygons; ++p) {
            // The polygon's render target is read from the face it maps to; a polygon that maps to
            // no valid face is left out.
            const int face = s.UnmapFaceIndex(p);
            if (face < 0 || face >= s.Faces.NValues) continue;
            if (restrict && s.Faces[face].RenderTarget != s.ActiveTextureSet) continue;
            drawLoop(s.PolygonCorners, p);
        }
    } else {
        // A model without its imported polygons: the faces themselves.
        for (int f = 0; f < s.Faces.NValues; ++f) {
            if (restrict && s.Faces[f].RenderTarget != s.ActiveTextureSet) continue;
            drawLoop(s.FaceCorners, f);
        }
    }
    return image;
}

void DrawClippedLine(int x0, int y0, int x1, int y1, uint32_t colour, uint32_t* buffer, int stride, int clipLeft,
                     int clipTop, int clipRight, int clipBottom) {
    // Taken in 64 bits because the difference of two far-apart int ends can overflow an int.
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    // A line whose two ends coincide draws nothing, not even one pixel.
    if (dx == 0 && dy == 0) return;
    auto plot = [&](int64_t x, int64_t y) {
        if (x >= clipLeft && x < clipRight && y >= clipTop && y < clipBottom) buffer[y * stride + x] = colour;
    };
    if (std::llabs(dy) < std::llabs(dx)) {
        // Ends are swapped in pairs so that the walk always ascends. The slope below is worked out
        // afresh from the swapped ends, not from dx and dy.
        if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
        // Only the columns inside the clip rectangle are walked.
        const int64_t from = std::max<int64_t>(x0, clipLeft), to = std::min<int64_t>(x1, int64_t(clipRight) - 1);
        // Here x1 differs from x0, so the division is sound. It truncates: from (0,0) to (4,2) the
        // rows for x 0 to 4 are 0, 0, 1, 1, 2.
        for (int64_t x = from; x <= to; ++x) plot(x, (x - x0) * (int64_t(y1) - y0) / (int64_t(x1) - x0) + y0);
    } else {
        // Steep lines and exact diagonals walk by row, giving one pixel per row without gaps. The
        // ends differ in y, since a zero dy with a nonzero dx takes the other branch.
        if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
        const int64_t from = std::max<int64_t>(y0, clipTop), to = std::min<int64_t>(y1, int64_t(clipBottom) - 1);
        for (int64_t y = from; y <= to; ++y) plot((y - y0) * (int64_t(x1) - x0) / (int64_t(y1) - y0) + x0, y);
    }
}

// The first match wins, unlike LayerNamed, where the last does. A null name is looked up as the
// empty name.
int PsdLayerIndexOfName(const char* layerName, ClassArray<io::psd_Layer>& psd) {
    for (int i = 0; i < psd.NValues; ++i)
        if (std::strcmp(psd.Values[i]->name.c_str(), layerName ? layerName : "") == 0) return i;
    return -1;
}

void SyncLayersToPsdOrder(PaintScene& s, ClassArray<io::psd_Layer>& psd) {
    bool currentDeleted = false;
    // Walked from the end so that a deletion does not shift the layers still to be visited. An
    // empty psd list asks for the deletion of every paint layer.
    for (int i = s.Layers.NValues - 1; i >= 0; --i) {
        OneLayerInfo* layer = s.Layers.Values[i];
        if (PsdLayerIndexOfName(layer->Name.c_str(), psd) != -1) continue;
        if (layer->LayerID == s.CurrentLayerId) currentDeleted = true;
        DeleteLayer(s, layer->LayerID, false);
    }
    bool swappedAny = false;
    // A bubble sort by place in the document. With paint layers A, B, C and a document of C, A,
    // layer B is already gone, A has index 1 and C index 0, so one swap gives C, A. Only a
    // strictly greater index swaps: layers of one name share an index, and swapping them would
    // never end.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 1; i < s.Layers.NValues; ++i) {
            OneLayerInfo*& a = s.Layers.Values[i - 1];
            OneLayerInfo*& b = s.Layers.Values[i];
            if (PsdLayerIndexOfName(a->Name.c_str(), psd) > PsdLayerIndexOfName(b->Name.c_str(), psd)) {
                std::swap(a, b);
                swapped = swappedAny = true;
            }
        }
    }
    if (swappedAny) {
        // The swaps moved bare pointers, so what depends on a layer's position is brought up to
        // date here, and only when the order really changed.
        s.RebuildLayerIndex();
        ReconcileFaceBlocks(s);
        scene::SyncLayerEntriesAllGrids();
    }
    // Read after the deletions. If the current layer went, the last layer without "Normalmap" in
    // its name takes over; this test, unlike the import's, minds case. With no such layer the id
    // read here stays.
    int current = s.CurrentLayerId;
    if (currentDeleted)
        for (int i = 0; i < s.Layers.NValues; ++i)
            if (!std::strstr(s.Layers.Values[i]->Name.c_str(), "Normalmap")) current = s.Layers.Values[i]->LayerID;
    SetCurrentLayer(s, current);
}

bool LayerNamesMatch(const char* a, const char* b, bool ignoreCase) {
    auto trimmed = [](const char* t) {
        std::string s(t ? t : "");
        const char* cut = " ,.;";
        const size_t first = s.find_first_not_of(cut);
        // A name made only of cut characters becomes empty, so " . " matches "" and a null name.
        if (first == std::string::npos) return std::string();
        return s.substr(first, s.find_last_not_of(cut) - first + 1);
    };
    // Only the ends are cut: " Base, " equals "Base", while "a.b" keeps its full stop.
    std::string x = trimmed(a), y = trimmed(b);
    if (ignoreCase) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be where char is signed.
        for (char& c : x) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : y) c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return x == y;
}

// The colour under zero alpha does not count: 0x00FF0000 matches 0x00000000, but 0x01FF0000 does
// not. A count of 0 matches.
bool PixelsMatch(const uint32_t* a, const uint32_t* b, int count) {
    for (int i = 0; i < count; ++i)
        if (!((a[i] >> 24) == 0 && (b[i] >> 24) == 0) && a[i] != b[i]) return false;
    return true;
}

// ---- The file menu's layer exchange (declared by its callers' folders).

bool ExportLayersToExr(PaintScene& s, const char* path) { return ExportDepthLayersExr(s, path); }

bool ExportSpecLayersToPsd(PaintScene& s, const char* path) { return ExportSpecularLayersPsd(s, path); }

}  // namespace paint

namespace io {

bool ExportLayerToPsd(scene::PaintScene& s, int layerId, const char* path) {
    return paint::ExportLayerWithWireframePsd(s, layerId, path);
}

bool ExportLayersToPsd(scene::PaintScene& s, const char* path) { return paint::ExportColorLayersPsd(s, path); }

// Goes through the undoable import, so one undo takes back the whole file.
bool ImportPsdLayers(scene::PaintScene& s, const char* path, bool asSpecular) {
    return paint::ImportLayersPsdUndoable(s, path, asSpecular);
}

bool ImportSpecularLayers(scene::PaintScene& s, const char* path) {
    return paint::ImportLayersPsdUndoable(s, path, true);
}

// Unlike the two PSD imports above, this route keeps no backup and pushes no undo step of its own.
bool ImportDepthLayers(scene::PaintScene& s, const char* path) { return paint::ImportDepthLayersExr(s, path); }

}  // namespace io
