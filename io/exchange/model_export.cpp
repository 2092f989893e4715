#include "io/exchange/model_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <set>
#include <vector>

#include "app/services/edge_padding.h"
#include "comms/core/dialogs.h"
#include "comms/core/log.h"
#include "comms/io/mesh_obj.h"
#include "comms/io/meshio.h"
#include "comms/io/meshmaterial.h"
#include "comms/io/meshtext.h"
#include "comms/io/polymesh.h"
#include "io/exchange/export_mesh.h"
#include "io/exchange/export_options.h"
#include "io/exchange/export_state.h"
#include "io/exchange/map_files.h"
#include "io/exchange/model_import.h"
#include "paint/tools/length_units.h"
#include "platform/win32/diskfile.h"
#include "scene/mesh/displacement_maps.h"
#include "scene/mesh/layer_transfer.h"
#include "scene/model/paint_scene.h"
#include "ui/file_commands/bridge_exchange.h"
#include "ui/commands/commands.h"
#include "ui/file_commands/vdisp_params.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "ui/menus/bridge_import.h"
#include "ui/options/option_values.h"

namespace io {

namespace {

constexpr const char* kColourExtensions[] = {"tga", "bmp", "png", "jpg", "tif", "tiff", "exr"};
constexpr const char* kDisplacementExtensions[] = {"bmp", "tga", "png", "tif", "tif", "tif", "tiff", "exr", "exr"};

bool SameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

void RefillLayerNames(scene::PaintScene& scene) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("NZLAYERS");
    e->Clear();
    for (int i = 1; i < scene.Layers.Count(); ++i)
        e->AddName(scene.Layers[i] ? scene.Layers[i]->Name.string.TextOr("") : "");
}

std::string MapFileName(const char* pattern, const std::string& model, const std::string& set, const char* ext) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, pattern, model.c_str(), set.c_str(), ext);
    std::string name = buffer;
    CollapseRepeatedPrefix(name);
    return name;
}

// A map file's state before it is written, to tell afterwards whether this
// export wrote it.
struct MapFileState {
    bool existed = false;
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    static MapFileState Of(const std::string& path) {
        MapFileState s;
        std::error_code e;
        const std::string disk = win32::DiskPath(path.c_str());
        s.existed = std::filesystem::is_regular_file(disk, e);
        if (s.existed) {
            s.time = std::filesystem::last_write_time(disk, e);
            s.size = std::filesystem::file_size(disk, e);
        }
        return s;
    }
    // True when the file is there now and is not the one found before.
    bool WrittenSince(const std::string& path) const {
        const MapFileState now = Of(path);
        if (!now.existed || now.size == 0) return false;
        return !existed || now.time != time || now.size != size;
    }
};

// The switches the export sets for its duration, put back however it ends.
struct ExportSwitches {
    bool specInNormalMap = ui::opt::PenInterface.SaveSpecInNM;
    bool dispInNormalMap = ui::opt::PenInterface.SaveDispInNM;
    ~ExportSwitches() {
        comms::ObjVerticesInFirstGroup = false;
        app::BorderFillFromOptions = false;
        ExportLaterItemFlag = false;
        QuietExport = false;
        ui::opt::PenInterface.SaveSpecInNM = specInNormalMap;
        ui::opt::PenInterface.SaveDispInNM = dispInNormalMap;
    }
};

}  // namespace

ExportPathParts SplitExportPath(const std::string& path) {
    ExportPathParts p;
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    p.folder = path.substr(0, start);
    const std::string file = path.substr(start);
    const size_t dot = file.rfind('.');
    p.name = dot == std::string::npos ? file : file.substr(0, dot);
    p.extension = dot == std::string::npos ? "" : file.substr(dot);
    return p;
}

void CollapseRepeatedPrefix(std::string& text) {
    for (size_t i = 3; 2 * i <= text.size();) {
        if (text.compare(0, i, text, i, i) == 0) {
            text.erase(0, i);
            i = 3;
        } else {
            ++i;
        }
    }
}

std::string FileNamePartOf(const char* name) {
    std::string out = name ? name : "";
    for (char& c : out)
        if (c == '/' || c == '\\' || c == ':' || (unsigned char)c < 32 || c == 127) c = '_';
    return out;
}

float ExportDepthDisplacementMap(scene::PaintScene& scene, const char* path, bool, int encoding) {
    const int previous = scene.CurrentLayerId;
    scene.CurrentLayerId = -1;
    ui::VDispParams params;
    params.SpaceType = 1;
    params.VMapType = std::clamp(encoding, 0, 3);
    const float coefficient = ExportLayerDisplacement(scene, path, params);
    scene.CurrentLayerId = previous;
    return coefficient;
}

bool ExportNormalMapFile(scene::PaintScene& scene, const char* path, bool) {
    RebuildFromFaceMap(scene, 0, 0);
    return ExportNormalMap(scene, path, true, false);
}

const char* NormalMapConventionWords(int exportType) {
    return exportType == 0 ? "DirectX, green down (-Y)" : "OpenGL, green up (+Y)";
}

bool ExportObjectToFile(const char* path, bool withSources) {
    return RunModelExport(scene::AppScene, path, withSources ? 2 : 0);
}

namespace {

// The options as last saved, with what this export decides.
ExportOpt& LoadOptionsForExport(scene::PaintScene& scene, const ExportPathParts& parts, int mode) {
    RefillLayerNames(scene);
    GetTypeHandler<OneMorphInfo>();
    ExportOpt& o = ExportOptions();
    o.Morphs.ResetMembers(&o.Morphs);
    o.LoadXmlFile(ExportOptionsFile());
    ClampExportOptions(o);
    o.MeasurementScale = paint::GeneralPen::MeasureScale;
    o.PickSourcePositions = mode == 2;
    o.TargetIsLwo = SameIgnoringCase(parts.extension, ".LWO");
    return o;
}

// The dialog, unless the mode leaves it out or the bridge's command asked
// to bring the model back without it: false when it is cancelled.
// The line under the options that says which way the normal maps' green
// points and where that is chosen: readers differ, and a map read the other
// way shades every slope inside out.
std::string NormalMapNoteText() {
    // The convention goes in place of the "%s"; the text is never a format.
    std::string text = ui::GetLocalizedText("EXPORT_NMAP_NOTE");
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, ui::GetLocalizedText(ui::opt::NMAP_EXPORT_TYPE == 0 ? "NMAP_GREEN_DOWN" : "NMAP_GREEN_UP"));
    return text;
}

bool AskExportOptions(ExportOpt& o, int mode) {
    if (mode == 1 || mode == 3 || (SilentExport && ui::BridgeSkipExport)) return true;
    if (ui::DialogButtonsOkCancel.empty()) ui::InitDialogButtonSets();
    ui::TextWidget note;
    note.Name = "ExportNormalMapNote";
    note.Text = NormalMapNoteText();
    note.FontSize = 12;
    note.WrapWidth = 480;
    note.TextColour = 0xFFDDDDDDu;
    note.Width = 480;
    note.Height = float(note.GetTextHeight() + 8);
    note.State |= ui::kStateVisible | ui::kStateEnabled;
    // The dialog hands the line back when it closes.
    const int pressed = ui::ShowModalDialog("EXPORT_OPTIONS", "EXPORT_CAPTION", ui::DialogButtonsOkCancel, 0, &o, &note);
    if (pressed != 1) return false;
    ClampExportOptions(o);
    return true;
}

// The options saved, or for the UV export the plain geometry; a low-poly
// export without a low-poly table comes out mid-poly.
void SettleExportOptions(ExportOpt& o, const scene::PaintScene& scene, int mode) {
    if (mode != 1) {
        o.SaveXmlFile(ExportOptionsFile());
    } else {
        o.ExportColor = o.ExportSpecular = o.ExportSpecularColor = false;
        o.ExportEmissive = o.ExportEmissivePower = o.ExportNormalmap = o.ExportDispl = false;
        o.ExportResolution = 0;
        o.Morphs.ResetMembers(&o.Morphs);
        o.PickDepthFromLayer0 = o.PickSourcePositions = false;
    }
    if (o.ExportResolution == 0 && scene.PolygonCorners.NodesInUse() == 0) o.ExportResolution = 1;
}

// The last of the first `sets` UV sets, in list order, whose material list
// holds material m; -1 for none.
int LastUVSetOf(const scene::PaintScene& scene, int sets, int m) {
    int set = -1;
    for (int s = 0; s < sets; ++s) {
        const scene::RTUVSet* uvSet = scene.UVSets[s];
        if (!uvSet) continue;
        for (int k = 0; k < uvSet->MtlsList.Count(); ++k)
            if (uvSet->MtlsList[k] && uvSet->MtlsList[k]->MtlIndex == m) set = s;
    }
    return set;
}

// The mesh material of a paint material: the codec material it was
// imported with, under its name and smoothing, slots 0 to 3 empty.
void FillMeshMaterial(comms::cMeshMaterial& material, const scene::OneMaterial* paintMaterial,
                      const std::string& materialName) {
    if (paintMaterial && paintMaterial->SourceMaterial) {
        paintMaterial->SourceMaterial->CopyPropertiesTo(material);
        for (int k = 0; k < comms::kMeshTextureSlots; ++k)
            material.TextureSlots[k] = paintMaterial->SourceMaterial->TextureSlots[k];
    }
    material.Name.Set(materialName.c_str());
    if (paintMaterial) {
        material.Smoothing = paintMaterial->UseLimitAngle;
        material.SmoothingAngle = paintMaterial->LimitAngle;
    }
    for (int k = 0; k < 4; ++k) material.TextureSlots[k].Path.Set("");
}

// A colour-side map: its option, file name pattern, extension, slot, the
// kind word the bridge gets and its writer.
struct ColourSideMap {
    bool on;
    const char* pattern;
    const char* ext;
    int slot;
    const char* kind;
    bool (*writer)(scene::PaintScene&, const char*);
};

// The maps of a material's UV set, as the exported mesh names them: the
// material's name, the set's name and its file name part, and whether this
// material is the set's first (which writes the maps).
struct SetMaps {
    const std::string& material;
    int set;
    std::string setName, setPart;
    bool first;
};

// What the maps of one export share: where they go, their extensions,
// which UV sets have their maps written, and the maps that failed.
class MapExport {
public:
    MapExport(scene::PaintScene& scene, comms::PolyMesh& mesh, const ExportOpt& o, const ExportPathParts& parts,
              const std::string& mapFolder)
        : scene_(scene), mesh_(mesh), o_(o), parts_(parts), mapFolder_(mapFolder),
          written_(size_t(scene.UVSets.Count()), 0), coefficients_(size_t(scene.UVSets.Count()), 1.0f),
          colourExt_(kColourExtensions[o.ColorFileExtension]), specExt_(kColourExtensions[o.SpecNormExtension]),
          dispExt_(kDisplacementExtensions[o.DisplDepth * 3 + o.DisplExt]), uvSource_(scene::UVSource) {}

    // Material m appended to the mesh, with the maps of its UV set (written
    // by the set's first material).
    void ExportMaterial(int m) {
        const scene::OneMaterial* paintMaterial = scene_.Materials[m];
        const int set = LastUVSetOf(scene_, int(written_.size()), m);
        comms::cMeshMaterial material;
        const std::string materialName = paintMaterial ? paintMaterial->Name.string.TextOr("") : "";
        FillMeshMaterial(material, paintMaterial, materialName);
        const int index = mesh_.materials.Add(material);
        // STL and PLY files name no maps: none is written beside them.
        if (set < 0 || SameIgnoringCase(parts_.extension, ".STL") || SameIgnoringCase(parts_.extension, ".PLY")) return;
        comms::cMeshMaterial& out = mesh_.materials[index];
        SetMaps maps{materialName, set, scene_.UVSets[set]->Name.string.TextOr(""), "", !written_[size_t(set)]};
        written_[size_t(set)] = 1;
        maps.setPart = FileNamePartOf(maps.setName.c_str());
        ExportSetMaps(out, maps);
    }

    const std::set<std::string>& FailedMaps() const { return failedMaps_; }
    // Some tangent-space normal map was written by this export.
    bool WroteNormalMap() const { return wroteNormalMap_; }

private:
    void ExportSetMaps(comms::cMeshMaterial& out, const SetMaps& maps) {
        const ColourSideMap colourSide[] = {
            {o_.ExportColor, "%s_%s_color.%s", colourExt_, 0, "color",
             [](scene::PaintScene& s, const char* p) { return ExportColorTexture(s, p, false); }},
            {o_.ExportSpecular, "%s_%s_specular.%s", specExt_, 1, "specular", &ExportSpecular},
            {o_.ExportSpecularColor, "%s_%s_specular_color.%s", colourExt_, 4, "specular_color", &ExportColorSpecular},
            {o_.ExportEmissive, "%s_%s_emissive.%s", colourExt_, 5, "emissive", &ExportEmissive},
            {o_.ExportEmissivePower, "%s_%s_emissive_power.%s", colourExt_, 6, "emissive_power", &ExportEmissivePower},
        };
        const std::string dispName = MapFileName("%s_%s_disp.%s", parts_.name, maps.setPart, dispExt_);
        const std::string normalName = MapFileName("%s_%s_nmap.%s", parts_.name, maps.setPart, specExt_);
        for (const ColourSideMap& map : colourSide)
            if (map.on && map.slot <= 1)
                out.TextureSlots[map.slot].Path.Set(MapFileName(map.pattern, parts_.name, maps.setPart, map.ext).c_str());
        if (o_.ExportDispl) out.TextureSlots[2].Path.Set(dispName.c_str());
        if (o_.ExportNormalmap) out.TextureSlots[3].Path.Set(normalName.c_str());

        scene_.ActiveTextureSet = maps.set;
        scene_.ActiveMaterial = -2;
        for (const ColourSideMap& map : colourSide)
            if (map.on) ExportColourSideMap(out, maps, map);
        if (o_.ExportDispl) ExportDisplacementMap(out, maps, mapFolder_ + dispName);
        if (o_.ExportNormalmap) ExportNormalMap(out, maps, mapFolder_ + normalName);
    }

    // A map is named only once it is written: one that fails is left out
    // of the model file and reported.
    bool Wrote(bool ok, const MapFileState& before, const std::string& full) {
        if (ok && before.WrittenSince(full)) return true;
        failedMaps_.insert(full);
        return false;
    }

    // Before a map is written: whether it is a later texture of the export,
    // and the file as it was.
    MapFileState StartMap(const std::string& full) {
        ExportLaterItemFlag = anyMapWritten_;
        return MapFileState::Of(full);
    }

    void ExportColourSideMap(comms::cMeshMaterial& out, const SetMaps& maps, const ColourSideMap& map) {
        const std::string full = mapFolder_ + MapFileName(map.pattern, parts_.name, maps.setPart, map.ext);
        if (maps.first) {
            const MapFileState before = StartMap(full);
            Wrote(map.writer(scene_, full.c_str()), before, full);
            anyMapWritten_ = true;
        }
        if (failedMaps_.count(full)) {
            out.TextureSlots[map.slot].Path.Set("");
            return;
        }
        ui::AddBridgeExportedTexture(maps.material, maps.setName, map.kind, full);
        out.TextureSlots[map.slot].Path.Set(full.c_str());
    }

    void ExportDisplacementMap(comms::cMeshMaterial& out, const SetMaps& maps, const std::string& full) {
        float& coefficient = coefficients_[size_t(maps.set)];
        QuietExport = true;
        if (maps.first) {
            const MapFileState before = StartMap(full);
            coefficient = WriteDisplacementMap(full);
            anyMapWritten_ = true;
            if (Wrote(true, before, full))
                ui::AddBridgeExportedTexture(maps.material, maps.setName,
                                             std::string("displacement ") + comms::FloatToText(coefficient), full);
        }
        out.Spare2 = coefficient / 4.0f;
        QuietExport = false;
        if (failedMaps_.count(full)) {
            out.TextureSlots[2].Path.Set("");
        } else if (o_.DisplNorm == 1) {
            out.TextureSlots[2].Path.Set(full.c_str());
        } else {
            char bm[64];
            std::snprintf(bm, sizeof bm, "-bm %f ", double(coefficient));
            out.TextureSlots[2].Path.Set((bm + full).c_str());
        }
    }

    // The displacement map of the current UV set; its coefficient.
    float WriteDisplacementMap(const std::string& full) {
        if (o_.ExportResolution == 1 && o_.DisplDepth == 0 && !ui::AnyUVSetMarked()) {
            // An 8-bit mid-poly map: the detail over the smooth surface
            // that subdividing the written mesh gives back.
            std::vector<comms::cVec3> base(size_t(scene_.Vertices.NValues));
            for (int v = 0; v < scene_.Vertices.NValues; ++v)
                base[size_t(v)] = v < mesh_.positions.count ? mesh_.positions[v] - scene_.ModelShift
                                                            : scene_.Vertices[v].Position;
            scene::InterpolateBaseSurface(scene_, base.data(), int(base.size()));
            return scene::ExportDisplacementMap(scene_, full.c_str(), uvSource_);
        }
        return ExportDepthDisplacementMap(scene_, full.c_str(), uvSource_, o_.DisplNorm);
    }

    void ExportNormalMap(comms::cMeshMaterial& out, const SetMaps& maps, const std::string& full) {
        if (maps.first) {
            const MapFileState before = StartMap(full);
            if (Wrote(ExportNormalMapFile(scene_, full.c_str(), true), before, full)) {
                ui::AddBridgeExportedTexture(maps.material, maps.setName, "normalmap", full);
                wroteNormalMap_ = true;
            }
            anyMapWritten_ = true;
        }
        out.TextureSlots[3].Path.Set(failedMaps_.count(full) ? "" : full.c_str());
    }

    scene::PaintScene& scene_;
    comms::PolyMesh& mesh_;
    const ExportOpt& o_;
    const ExportPathParts& parts_;
    const std::string& mapFolder_;
    std::vector<uint8_t> written_;
    std::vector<float> coefficients_;
    const char* colourExt_;
    const char* specExt_;
    const char* dispExt_;
    const bool uvSource_;
    bool anyMapWritten_ = false;
    bool wroteNormalMap_ = false;
    std::set<std::string> failedMaps_;
};

// The model file, and the maps that could not be written reported. True
// only when the model file was written: a failed write is never reported to
// the caller as a finished export. The files say the convention of a normal
// map the export wrote where their format has room for it.
bool SaveModelFile(comms::PolyMesh& mesh, const std::string& path, const std::set<std::string>& failedMaps,
                   bool wroteNormalMap) {
    comms::ObjVerticesInFirstGroup = true;
    if (wroteNormalMap) comms::ExportedNormalMapConvention = NormalMapConventionWords(ui::opt::NMAP_EXPORT_TYPE);
    const bool saved = comms::cMeshIO::SaveMesh(&mesh, path.c_str());
    comms::ExportedNormalMapConvention.clear();
    comms::ObjVerticesInFirstGroup = false;
    if (!saved) comms::LogMessage("Export: the model could not be written to %s", path.c_str());
    if (!failedMaps.empty()) {
        std::string text = "These maps could not be written and are not named in the model file:";
        for (const std::string& f : failedMaps) {
            text += "\n" + f;
            comms::LogMessage("Export: the map %s could not be written", f.c_str());
        }
        if (!SilentExport) comms::ShowMessage("Export", text.c_str());
    }
    return saved;
}

}  // namespace

bool RunModelExport(scene::PaintScene& scene, const char* pathText, int mode) {
    if (!pathText || !*pathText) return false;
    const std::string path = pathText;
    // 1-2. Where the maps go.
    ui::BridgeExportedTextures().clear();
    BuildExportEnumerators();
    const ExportPathParts parts = SplitExportPath(path);
    std::string mapFolder = parts.folder;
    if (SilentExport && !ui::BridgeTexOutputFolder.empty()) mapFolder = SplitExportPath(ui::BridgeTexOutputFolder).folder;

    // 3-6. The options as last saved, with what this export decides.
    ExportOpt& o = LoadOptionsForExport(scene, parts, mode);
    // 7. The dialog.
    if (!AskExportOptions(o, mode)) return false;
    ExportSwitches switches;
    if (o.ExportSpecularAsNormalmapAlpha) {
        ui::opt::PenInterface.SaveSpecInNM = true;
        ui::opt::PenInterface.SaveDispInNM = false;
    }
    // 9-10.
    SettleExportOptions(o, scene, mode);
    // 11.
    app::BorderFillFromOptions = true;
    app::BorderFillOn = o.CreatePadding;

    // 12-15. Mesh, materials and maps.
    auto mesh = std::make_unique<comms::PolyMesh>();
    ExportMeshState state = BuildExportMesh(scene, *mesh, mode, o);
    MapExport maps(scene, *mesh, o, parts, mapFolder);
    for (int m = 0; m < scene.Materials.Count(); ++m) maps.ExportMaterial(m);
    FinishExportMesh(scene, *mesh, state, path.c_str(), o);

    // 16. The model file.
    const bool saved = SaveModelFile(*mesh, path, maps.FailedMaps(), maps.WroteNormalMap());
    // What the user's export made, in the hint line: the file, and which way
    // its normal map's green points.
    if (saved && (mode == 0 || mode == 2) && !SilentExport) {
        // The names go in place of the "%s"; the text is never a format.
        std::string text = ui::GetLocalizedText(maps.WroteNormalMap() ? "EXPORT_DONE_NMAP" : "EXPORT_DONE");
        size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, parts.name + parts.extension), at += parts.name.size();
        if (at != std::string::npos) at = text.find("%s", at);
        if (at != std::string::npos)
            text.replace(at, 2, ui::GetLocalizedText(ui::opt::NMAP_EXPORT_TYPE == 0 ? "NMAP_GREEN_DOWN" : "NMAP_GREEN_UP"));
        ui::ShowTimedHint(text.c_str(), 10000);
    }
    return saved;
}

}  // namespace io
