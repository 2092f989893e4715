#include "io/exchange/layer_exchange.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "io/exchange/export_state.h"
#include "io/exchange/map_files.h"
#include "io/exchange/psd.h"
#include "paint/layers/layers.h"
#include "io/exchange/layer_files.h"
#include "platform/win32/diskfile.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/screen_bake.h"
#include "ui/commands/uv_set_choice.h"
#include "ui/options/option_values.h"
#include "ui/options/user_folders.h"

namespace io {

QUIL_MEMBERS(LayerData)
QUIL_MEMBERS_END
QUIL_MEMBERS_DERIVED(LayersConnector, BaseConnector)
QUIL_MEMBERS_END
QUIL_MEMBERS_DERIVED(LayersZConnector, BaseConnector)
QUIL_MEMBERS_END

using scene::OneLayerInfo;
using scene::PaintScene;

LayerData::LayerData(const char* layerName, int id, uint32_t* exported) : layerId(id), image(exported) {
    name.Set(layerName ? layerName : "");
}

LayerData::~LayerData() { delete[] image; }

namespace {

uint8_t OpacityByte(float transparency) {
    const float v = transparency * 255.0f;
    return uint8_t(v <= 0.0f ? 0 : v >= 255.0f ? 255 : int(v));
}

bool ContainsNoCase(const char* text, const char* part) {
    std::string a(text ? text : "");
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    return a.find(part) != std::string::npos;
}

// The faces that the texture-space images cover: those of the chosen set
// while the images are limited to it.
bool FilterFaces(const PaintScene& s) { return s.ActiveTextureSet >= 0 && paint::UseSecondUVPair; }

// The layers' ids, names and modes in their order: what a take-back can
// change besides the pixels.
std::string LayerListSignature(const PaintScene& s) {
    std::string out;
    for (int i = 0; i < s.Layers.NValues; ++i) {
        const OneLayerInfo* l = s.Layers.Values[i];
        out += std::to_string(l->LayerID) + ':' + std::to_string(l->ColorOp) + ':' + l->Name.c_str() + '\n';
    }
    return out;
}

// The document's pixels of every layer, the references of the connector:
// taken after the bleeding, so that a file saved back unchanged changes
// nothing.
void TakeReferences(psd_Document& doc, ClassArray<LayerData>& layers, int first) {
    for (int i = 0; i < layers.NValues; ++i) {
        delete[] layers.Values[i]->image;
        layers.Values[i]->image = doc.GetLayerARGB(first + i, doc.width, doc.height);
    }
}

}  // namespace

LayerData* MatchLayerData(ClassArray<LayerData>& list, const char* psdName) {
    for (int pass = 0; pass < 3; ++pass) {
        LayerData* found = nullptr;
        for (int i = 0; i < list.NValues; ++i) {
            const char* name = list.Values[i]->name.c_str();
            const bool same = pass == 0 ? std::strcmp(name, psdName ? psdName : "") == 0
                                        : paint::LayerNamesMatch(name, psdName, pass == 2);
            if (same) found = list.Values[i];
        }
        if (found) return found;
    }
    return nullptr;
}

bool ExportCurrentLayerToEditor(PaintScene& s) {
    const std::string path = ui::GetUserDataPath(kLayersExchangeFile);
    s.SyncTextureSize();
    psd_Document doc;
    doc.width = s.TextureWidth;
    doc.height = s.TextureHeight;
    if (doc.width <= 0 || doc.height <= 0) return false;
    OneLayerInfo* layer = s.GetLayerById(s.CurrentLayerId);
    if (!layer) return false;
    uint32_t* wire = paint::RenderUvWireframe(s);
    if (!wire) {
        comms::ShowMessageBox("Not enough memory!", "Critical error!", 0x10);
        return false;
    }
    const bool added = doc.AddLayerFromARGB(wire, "Wireframe");
    delete[] wire;
    if (!added) return false;
    uint32_t* image = s.RenderLayerColorImage(layer->LayerID);
    if (!image || !doc.AddLayerFromARGB(image, layer->Name.c_str())) {
        delete[] image;
        return false;
    }
    doc.layers.Values[1]->blendMode = layer->ColorOp;
    auto* connector = new LayersConnector();
    connector->uvSet = s.ActiveTextureSet;
    connector->layers.Add(new LayerData(layer->Name.c_str(), layer->LayerID, image));
    if (!doc.WritePsd(path.c_str())) {
        delete connector;
        return false;
    }
    EditInExternalEditor(kEditCurrentLayerId, connector, path.c_str());
    return true;
}

bool ExportLayersToEditor(PaintScene& s, bool specular) {
    const std::string path = ui::GetUserDataPath(specular ? kSpecularExchangeFile : kLayersExchangeFile);
    s.SyncTextureSize();
    psd_Document doc;
    doc.width = s.TextureWidth;
    doc.height = s.TextureHeight;
    if (doc.width <= 0 || doc.height <= 0) return false;
    auto* connector = new LayersConnector();
    connector->uvSet = s.ActiveTextureSet;
    connector->specular = specular;
    for (int i = 0; i < s.Layers.NValues; ++i) {
        const OneLayerInfo& layer = *s.Layers.Values[i];
        uint32_t* image = specular ? s.RenderLayerSpecularImage(layer.LayerID) : s.RenderLayerColorImage(layer.LayerID);
        if (!image || !doc.AddLayerFromARGB(image, layer.Name.c_str())) {
            delete[] image;
            delete connector;
            return false;
        }
        psd_Layer& made = *doc.layers.Values[doc.layers.NValues - 1];
        made.blendMode = specular ? 7 : layer.ColorOp;
        made.opacity = layer.ColorOp == 26 ? 64 : OpacityByte(layer.ColorTransparency);
        connector->layers.Add(new LayerData(layer.Name.c_str(), layer.LayerID, image));
    }
    doc.BleedLayers(5);
    TakeReferences(doc, connector->layers, 0);
    // The merged picture is the colour map the program shows (the editor
    // does not know the program's blend modes).
    if (!specular)
        if (uint32_t* picture = s.RenderColorMapImage(s.ActiveTextureSet >= 0)) {
            doc.mergedPicture.assign(picture, picture + size_t(doc.width) * size_t(doc.height));
            delete[] picture;
        }
    if (!doc.WritePsd(path.c_str())) {
        delete connector;
        return false;
    }
    EditInExternalEditor(kEditAllLayersId, connector, path.c_str());
    return true;
}

void LayersConnector::OnFileChanged() {
    PaintScene& s = scene::AppScene;
    psd_Document doc;
    doc.ReadPsd(fileName.c_str());
    if (doc.width == 0) return;
    s.ActiveTextureSet = uvSet;
    s.RefreshTextureSetSize();
    s.SyncTextureSize();
    const int W = s.TextureWidth, H = s.TextureHeight;
    if (doc.width != W || doc.height != H) {
        comms::LogMessage("External edit: %s is %dx%d, the texture %dx%d; not taken back\n", fileName.c_str(),
                          doc.width, doc.height, W, H);
        return;
    }
    // A file still being written, damaged, or saved flattened would delete
    // the layers it lacks: it is left until the next save.
    if (!doc.complete || doc.flattened) {
        comms::LogMessage("External edit: %s is not a complete layered document; not taken back\n",
                          fileName.c_str());
        return;
    }
    if (doc.depth != 8) {
        comms::LogMessage("External edit: %s has %d bits a channel; not taken back\n", fileName.c_str(), doc.depth);
        return;
    }
    const bool filter = FilterFaces(s);
    bool wireframe = false;
    const std::string listBefore = LayerListSignature(s);
    bool changed = false;
    for (int i = 0; i < doc.layers.NValues; ++i) {
        psd_Layer& psd = *doc.layers.Values[i];
        const std::string name = psd.name.c_str();
        if (name == "Wireframe") {
            wireframe = true;
            continue;
        }
        // Grey or alpha-only layers carry no colour: taken as zero pixels they
        // would erase the layer. A layer group's records hold no pixels.
        if (psd.channelBuffers.size() < 3 || psd.IsGroupRecord()) continue;
        LayerData* record = MatchLayerData(layers, name.c_str());
        // A layer deleted since the export comes back under the file's name
        // (asking for it by id would bring it back as a fresh "Layer N").
        if (record && paint::LayerPosition(s, record->layerId) < 0) record = nullptr;
        if (!record) {
            const int id = paint::FindOrAddLayerByName(s, false, name.c_str());
            record = new LayerData(name.c_str(), id, nullptr);
            layers.Add(record);
        }
        uint32_t* pixels = doc.GetLayerARGB(i, W, H);
        if (!pixels) continue;
        if (!record->image || !paint::PixelsMatch(pixels, record->image, W * H)) changed = true;
        if (specular)
            s.ImportLayerSpecularImage(record->layerId, filter, pixels, record->image);
        else
            s.ImportLayerColorImage(record->layerId, filter, pixels, record->image);
        delete[] pixels;
        OneLayerInfo* layer = s.GetLayerById(record->layerId);
        if (!specular && layer) {
            layer->ColorOp = psd.blendMode;
            if (ContainsNoCase(name.c_str(), "normalmap")) layer->ColorOp = 26;
        }
        // The synchronisation below knows the layer by the name it has here.
        if (layer) psd.name.Set(layer->Name.c_str());
    }
    // The current-layer exchange never deletes: its file holds one layer of
    // many, with or without its wireframe.
    if (!wireframe && id != kEditCurrentLayerId) paint::SyncLayersToPsdOrder(s, doc.layers);
    // Nothing of this goes through an undo step, so the scene would otherwise
    // close without asking and lose the edit.
    if (changed || LayerListSignature(s) != listBefore) scene::MarkSceneModified();
}

LayersZConnector::~LayersZConnector() { delete[] depthBuffer; }

bool ExportProjectionToEditor(PaintScene& s, float factor) {
    const std::string path = ui::GetUserDataPath(kProjectionExchangeFile);
    const paint::ScreenProjection view = paint::CurrentScreenProjection();
    // The projections count pixels from the viewport's corner: its origin is
    // 0 and its size the whole screen of the bake.
    const int W = int(view.width * factor), H = int(view.height * factor);
    // PSD documents are at most 30000 pixels a side.
    if (W <= 0 || H <= 0 || W > 30000 || H > 30000) {
        comms::LogMessage("Projection exchange: a view of %dx%d pixels cannot be sent\n", W, H);
        return false;
    }
    psd_Document doc;
    doc.width = W;
    doc.height = H;
    scene::ScreenBake bake;
    s.BakeScreen(bake, 0, 0, W, H, W, H);
    auto* connector = new LayersZConnector();
    connector->width = W;
    connector->height = H;
    for (int i = 0; i < 16; ++i) connector->viewMatrix[i] = bake.view.m[i];
    for (int i = 0; i < s.Layers.NValues; ++i) {
        const OneLayerInfo& layer = *s.Layers.Values[i];
        uint32_t* image = s.BakeLayerImage(bake, layer.LayerID);
        const bool added = doc.AddLayerFromARGB(image, layer.Name.c_str());
        delete[] image;
        if (!added) {
            delete connector;
            return false;
        }
        psd_Layer& made = *doc.layers.Values[doc.layers.NValues - 1];
        made.blendMode = layer.ColorOp;
        made.opacity = layer.ColorOp == 26 ? 64 : OpacityByte(layer.ColorTransparency);
        connector->layers.Add(new LayerData(layer.Name.c_str(), layer.LayerID, nullptr));
    }
    uint32_t* light = s.BakeLightmap(bake, nullptr);
    const bool lit = doc.AddLayerFromARGB(light, "Lightmap");
    delete[] light;
    if (lit) doc.layers.Values[doc.layers.NValues - 1]->blendMode = 10;
    // The references as the file holds them, so that a file saved back
    // unchanged paints nothing.
    TakeReferences(doc, connector->layers, 0);
    if (!lit || !doc.WritePsd(path.c_str())) {
        delete connector;
        return false;
    }
    connector->depthBuffer = bake.TakeDepthBuffer();
    EditInExternalEditor(kEditProjectionId, connector, path.c_str());
    return true;
}

void LayersZConnector::OnFileChanged() {
    PaintScene& s = scene::AppScene;
    psd_Document doc;
    doc.ReadPsd(fileName.c_str());
    if (doc.width == 0 || !depthBuffer || width <= 0 || height <= 0) return;
    if (!doc.complete || doc.flattened || doc.depth != 8) {
        comms::LogMessage("External edit: %s is not a complete 8-bit layered document; not taken back\n",
                          fileName.c_str());
        return;
    }
    comms::cMat4 view;
    for (int i = 0; i < 16; ++i) view.m[i] = viewMatrix[i];
    const size_t count = size_t(width) * size_t(height);
    bool changed = false;
    for (int i = 0; i < doc.layers.NValues; ++i) {
        psd_Layer& psd = *doc.layers.Values[i];
        const std::string name = psd.name.c_str();
        if (name == "Lightmap" || name == "Specmap") continue;
        if (psd.channelBuffers.size() < 3 || psd.IsGroupRecord()) continue;
        LayerData* record = MatchLayerData(layers, name.c_str());
        // A layer deleted since the export comes back under the file's name
        // (asking for it by id would bring it back as a fresh "Layer N").
        if (record && paint::LayerPosition(s, record->layerId) < 0) record = nullptr;
        if (!record) {
            // Kept, so that the next save finds the layer it made.
            const int id = paint::AddLayer(s, false, -1, -1);
            s.GetLayerById(id)->Name.Set(name.c_str());
            record = new LayerData(name.c_str(), id, nullptr);
            layers.Add(record);
        }
        // Resampled to the size the bake had, whatever size the file has now.
        uint32_t* pixels = doc.GetLayerARGB(i, width, height);
        if (!pixels) continue;
        OneLayerInfo* layer = s.GetLayerById(record->layerId);
        if (!record->image || !paint::PixelsMatch(pixels, record->image, int(count))) {
            s.ProjectImageToLayer(record->layerId, width, height, view, depthBuffer, pixels, record->image);
            changed = true;
            layer = s.GetLayerById(record->layerId);
            layer->ColorOp = ContainsNoCase(name.c_str(), "normalmap") ? 26 : psd.blendMode;
        }
        delete[] pixels;
        psd.name.Set(layer->Name.c_str());
    }
    paint::SyncLayersToPsdOrder(s, doc.layers);
    s.CompositeAllFaces(1, 0.0f, 0.0f);
    if (changed) scene::MarkSceneModified();  // no undo step: see LayersConnector
}

std::string LayerSetBase(const char* fileName) {
    std::string base = fileName ? fileName : "";
    for (const char* ext : {".layers_xml", ".color.psd", ".specular.psd", ".depth.exr"}) {
        const size_t n = std::strlen(ext);
        if (base.size() >= n && base.compare(base.size() - n, n, ext) == 0) return base.substr(0, base.size() - n);
    }
    const size_t slash = base.find_last_of("/\\");
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    return base;
}

bool ExportLayerSet(PaintScene& s, const char* path) {
    if (!path || !*path) return false;
    const std::string base = LayerSetBase(path);
    bool ok = paint::ExportColorLayersPsd(s, (base + ".color.psd").c_str());
    ok = paint::ExportSpecularLayersPsd(s, (base + ".specular.psd").c_str()) && ok;
    ok = paint::ExportDepthLayersExr(s, (base + ".depth.exr").c_str()) && ok;
    _str text;
    paint::SaveLayerListXml(s, text);
    const std::string list = base + ".layers_xml";
    FILE* f = std::fopen(win32::DiskPath(list.c_str()).c_str(), "wb");
    const size_t n = std::strlen(text.c_str());
    const bool written = f && std::fwrite(text.c_str(), 1, n, f) == n;
    if (f && std::fclose(f) != 0) ok = false;
    if (!written) comms::LogMessage("Layer set: %s cannot be written\n", list.c_str());
    return ok && written;
}

bool ImportLayerSet(PaintScene& s, const char* path) {
    if (!path || !*path) return false;
    const std::string base = LayerSetBase(path);
    const std::string list = base + ".layers_xml";
    std::string text;
    {
        FILE* f = std::fopen(win32::DiskPath(list.c_str()).c_str(), "rb");
        if (!f) {
            comms::LogMessage("Layer set: %s cannot be read\n", list.c_str());
            return false;
        }
        // The layer list of even a large scene is small text.
        constexpr size_t kMaxText = size_t(64) << 20;
        char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() <= kMaxText) text.append(chunk, got);
        std::fclose(f);
        if (text.size() > kMaxText) {
            comms::LogMessage("Layer set: %s is too large for a layer list; refused\n", list.c_str());
            return false;
        }
        text.resize(std::strlen(text.c_str()));  // up to a stray zero byte
    }
    paint::RestoreLayerListXml(s, text.c_str());
    paint::RefillLayerLinkList(s);
    // Again, now that links stored by name find their layers.
    paint::RestoreLayerListXml(s, text.c_str());
    // A file of the set that is missing leaves its part as it was.
    paint::ImportColorLayersPsd(s, (base + ".color.psd").c_str(), true);
    paint::ImportSpecularLayersPsd(s, (base + ".specular.psd").c_str());
    paint::ImportDepthLayersExr(s, (base + ".depth.exr").c_str());
    paint::RestoreLayerListXml(s, text.c_str());
    return true;
}

void EditInExternalEditor(int command) {
    PaintScene& s = scene::AppScene;
    if (command < 0 || command > 3) return;
    if (command < 3) {
        if (s.Faces.NValues == 0) return;
        if (!ui::AskUVSetToExport(false)) return;
        if (command == 0)
            ExportCurrentLayerToEditor(s);
        else
            ExportLayersToEditor(s, command == 2);
        return;
    }
    if (ui::opt::ProjScaleFactor < 50) ui::opt::ProjScaleFactor = 100;
    if (ui::opt::ProjScaleFactor > 1000) ui::opt::ProjectionThrough = true;
    ExportProjectionToEditor(s, float(ui::opt::ProjScaleFactor) / 100.0f);
}

}  // namespace io
