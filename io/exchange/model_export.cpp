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
#include "ui/kit/modal_dialog.h"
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

bool ExportObjectToFile(const char* path, bool withSources) {
    return RunModelExport(scene::AppScene, path, withSources ? 2 : 0);
}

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
    RefillLayerNames(scene);
    GetTypeHandler<OneMorphInfo>();
    ExportOpt& o = ExportOptions();
    o.Morphs.ResetMembers(&o.Morphs);
    o.LoadXmlFile(ExportOptionsFile());
    ClampExportOptions(o);
    o.MeasurementScale = paint::GeneralPen::MeasureScale;
    o.PickSourcePositions = mode == 2;
    o.TargetIsLwo = SameIgnoringCase(parts.extension, ".LWO");

    // 7. The dialog.
    if (mode != 1 && mode != 3 && !SilentExport) {
        if (ui::DialogButtonsOkCancel.empty()) ui::InitDialogButtonSets();
        if (ui::ShowModalDialog("EXPORT_OPTIONS", "EXPORT_CAPTION", ui::DialogButtonsOkCancel, 0, &o) != 1)
            return false;
        ClampExportOptions(o);
    }
    ExportSwitches switches;
    if (o.ExportSpecularAsNormalmapAlpha) {
        ui::opt::PenInterface.SaveSpecInNM = true;
        ui::opt::PenInterface.SaveDispInNM = false;
    }
    // 9-10.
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
    // 11.
    app::BorderFillFromOptions = true;
    app::BorderFillOn = o.CreatePadding;

    // 12-15. Mesh, materials and maps.
    auto mesh = std::make_unique<comms::PolyMesh>();
    ExportMeshState state = BuildExportMesh(scene, *mesh, mode, o);
    const int sets = scene.UVSets.Count();
    std::vector<uint8_t> written(size_t(sets), 0);
    std::vector<float> coefficients(size_t(sets), 1.0f);
    const char* colourExt = kColourExtensions[o.ColorFileExtension];
    const char* specExt = kColourExtensions[o.SpecNormExtension];
    const char* dispExt = kDisplacementExtensions[o.DisplDepth * 3 + o.DisplExt];
    const bool uvSource = scene::UVSource;
    bool anyMapWritten = false;
    std::set<std::string> failedMaps;
    for (int m = 0; m < scene.Materials.Count(); ++m) {
        const scene::OneMaterial* paintMaterial = scene.Materials[m];
        int set = -1;
        for (int s = 0; s < sets; ++s) {
            const scene::RTUVSet* uvSet = scene.UVSets[s];
            if (!uvSet) continue;
            for (int k = 0; k < uvSet->MtlsList.Count(); ++k)
                if (uvSet->MtlsList[k] && uvSet->MtlsList[k]->MtlIndex == m) set = s;
        }
        comms::cMeshMaterial material;
        if (paintMaterial && paintMaterial->SourceMaterial) {
            paintMaterial->SourceMaterial->CopyPropertiesTo(material);
            for (int k = 0; k < comms::kMeshTextureSlots; ++k)
                material.TextureSlots[k] = paintMaterial->SourceMaterial->TextureSlots[k];
        }
        const std::string materialName = paintMaterial ? paintMaterial->Name.string.TextOr("") : "";
        material.Name.Set(materialName.c_str());
        if (paintMaterial) {
            material.Smoothing = paintMaterial->UseLimitAngle;
            material.SmoothingAngle = paintMaterial->LimitAngle;
        }
        for (int k = 0; k < 4; ++k) material.TextureSlots[k].Path.Set("");
        const int index = mesh->materials.Add(material);
        if (set < 0) continue;
        comms::cMeshMaterial& out = mesh->materials[index];

        const bool first = !written[size_t(set)];
        written[size_t(set)] = 1;
        const std::string setName = scene.UVSets[set]->Name.string.TextOr("");
        const std::string setPart = FileNamePartOf(setName.c_str());
        struct Map {
            bool on;
            const char* pattern;
            const char* ext;
            int slot;
            const char* kind;
            bool (*writer)(scene::PaintScene&, const char*);
        };
        const Map maps[] = {
            {o.ExportColor, "%s_%s_color.%s", colourExt, 0, "color",
             [](scene::PaintScene& s, const char* p) { return ExportColorTexture(s, p, false); }},
            {o.ExportSpecular, "%s_%s_specular.%s", specExt, 1, "specular", &ExportSpecular},
            {o.ExportSpecularColor, "%s_%s_specular_color.%s", colourExt, 4, "specular_color", &ExportColorSpecular},
            {o.ExportEmissive, "%s_%s_emissive.%s", colourExt, 5, "emissive", &ExportEmissive},
            {o.ExportEmissivePower, "%s_%s_emissive_power.%s", colourExt, 6, "emissive_power", &ExportEmissivePower},
        };
        const std::string dispName = MapFileName("%s_%s_disp.%s", parts.name, setPart, dispExt);
        const std::string normalName = MapFileName("%s_%s_nmap.%s", parts.name, setPart, specExt);
        for (const Map& map : maps)
            if (map.on && map.slot <= 1) out.TextureSlots[map.slot].Path.Set(MapFileName(map.pattern, parts.name, setPart, map.ext).c_str());
        if (o.ExportDispl) out.TextureSlots[2].Path.Set(dispName.c_str());
        if (o.ExportNormalmap) out.TextureSlots[3].Path.Set(normalName.c_str());

        scene.ActiveTextureSet = set;
        scene.ActiveMaterial = -2;
        // A map is named only once it is written: one that fails is left out
        // of the model file and reported.
        auto wrote = [&](bool ok, const MapFileState& before, const std::string& full) {
            if (ok && before.WrittenSince(full)) return true;
            failedMaps.insert(full);
            return false;
        };
        for (const Map& map : maps) {
            if (!map.on) continue;
            const std::string full = mapFolder + MapFileName(map.pattern, parts.name, setPart, map.ext);
            if (first) {
                ExportLaterItemFlag = anyMapWritten;
                const MapFileState before = MapFileState::Of(full);
                wrote(map.writer(scene, full.c_str()), before, full);
                anyMapWritten = true;
            }
            if (failedMaps.count(full)) {
                out.TextureSlots[map.slot].Path.Set("");
                continue;
            }
            ui::AddBridgeExportedTexture(materialName, setName, map.kind, full);
            out.TextureSlots[map.slot].Path.Set(full.c_str());
        }
        if (o.ExportDispl) {
            const std::string full = mapFolder + dispName;
            QuietExport = true;
            if (first) {
                ExportLaterItemFlag = anyMapWritten;
                const MapFileState before = MapFileState::Of(full);
                if (o.ExportResolution == 1 && o.DisplDepth == 0 && !ui::AnyUVSetMarked()) {
                    // An 8-bit mid-poly map: the detail over the smooth surface
                    // that subdividing the written mesh gives back.
                    std::vector<comms::cVec3> base(size_t(scene.Vertices.NValues));
                    for (int v = 0; v < scene.Vertices.NValues; ++v)
                        base[size_t(v)] = v < mesh->positions.count ? mesh->positions[v] - scene.ModelShift
                                                                    : scene.Vertices[v].Position;
                    scene::InterpolateBaseSurface(scene, base.data(), int(base.size()));
                    coefficients[size_t(set)] = scene::ExportDisplacementMap(scene, full.c_str(), uvSource);
                } else {
                    coefficients[size_t(set)] = ExportDepthDisplacementMap(scene, full.c_str(), uvSource, o.DisplNorm);
                }
                anyMapWritten = true;
                if (wrote(true, before, full))
                    ui::AddBridgeExportedTexture(materialName, setName,
                                                 std::string("displacement ") +
                                                     comms::FloatToText(coefficients[size_t(set)]),
                                                 full);
            }
            out.Spare2 = coefficients[size_t(set)] / 4.0f;
            QuietExport = false;
            if (failedMaps.count(full)) {
                out.TextureSlots[2].Path.Set("");
            } else if (o.DisplNorm == 1) {
                out.TextureSlots[2].Path.Set(full.c_str());
            } else {
                char bm[64];
                std::snprintf(bm, sizeof bm, "-bm %f ", double(coefficients[size_t(set)]));
                out.TextureSlots[2].Path.Set((bm + full).c_str());
            }
        }
        if (o.ExportNormalmap) {
            const std::string full = mapFolder + normalName;
            if (first) {
                ExportLaterItemFlag = anyMapWritten;
                const MapFileState before = MapFileState::Of(full);
                if (wrote(ExportNormalMapFile(scene, full.c_str(), true), before, full))
                    ui::AddBridgeExportedTexture(materialName, setName, "normalmap", full);
                anyMapWritten = true;
            }
            out.TextureSlots[3].Path.Set(failedMaps.count(full) ? "" : full.c_str());
        }
    }
    FinishExportMesh(scene, *mesh, state, path.c_str(), o);

    // 16. The model file.
    comms::ObjVerticesInFirstGroup = true;
    const bool saved = comms::cMeshIO::SaveMesh(mesh.get(), path.c_str());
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

}  // namespace io
