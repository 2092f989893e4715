// The volumes written out as meshes: the binary STL of the cell triangles,
// the codec mesh of the surfaces, the File menu's export commands and the
// model-library export of a layer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/hooks.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/libraries/model_stamps.h"
#include "paint/tools/length_units.h"
#include "paint/tools/progress_box.h"
#include "scene/mesh/half_edge_mesh.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/user_folders.h"
#include "voxel/brush/quad_export.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/mesh_convert.h"
#include "voxel/core/volume.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/data/voxel_export.h"
#include "voxel/tool/area_dab.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/room_services.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

constexpr char kStlHeader[] = "BINARY STL WITH VOXEL DATA EXPORTD FROM QUILLOM";

// The volumes to write with their world matrices: the current one alone or
// every entry of the scene's instance list.
struct ExportEntry {
    VoxTreeBranch* branch;
    VolumeObject* volume;
    cMat4 world;
};
std::vector<ExportEntry> ExportEntries(VolumeObject* current, bool currentOnly) {
    std::vector<ExportEntry> out;
    if (currentOnly) {
        if (current) out.push_back({FindBranchOfVolume(&VoxLayerTree, current), current, current->volumeToWorld});
        return out;
    }
    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, true);
    for (const VolumeInstance& e : list)
        if (e.volume) out.push_back({e.branch, e.volume, e.transform});
    return out;
}

// An STL keeps Z up: the point laid down for the file (up, +Y, to +Z, the
// front, +Z, to -Y), then turned by the "SwapYZ" option when it is on.
void Put(BinStream& s, const cVec3& p, bool swap) {
    const cVec3 v(p.x, -p.z, p.y);
    const float f[3] = {swap ? v.z : v.x, swap ? v.x : v.y, swap ? v.y : v.z};
    s.Write(f, 12);
}

bool NameHasStl(const char* name, bool ignoreCase) {
    std::string s = name ? name : "";
    if (ignoreCase)
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s.find(".stl") != std::string::npos;
}

bool FileExists(const std::string& path) { return diskfile::Exists(path.c_str()); }

constexpr uint32_t kWeightMapTag = uint32_t('W') << 24 | uint32_t('G') << 16 | uint32_t('H') << 8 | uint32_t('T');

// The weight maps of the paint layers: one "WGHT" map in the mesh per layer
// used as a weight map (a map of that name and tag already in the mesh is
// taken over rather than declared twice), and the extraction's table from
// the layer id to the map index, -(index) - 2 for a signed map, -1 for a
// layer that is no weight map. Ids the table does not hold are skipped.
struct WeightMaps {
    std::vector<std::pair<uint32_t, int32_t>> table;  // (LayerID, entry)
    std::vector<uint8_t> isSigned;                    // by map index of the mesh
    bool any = false;

    void Declare(comms::PolyMesh& mesh) {
        const scene::PaintScene& s = scene::AppScene;
        for (int l = 0; l < s.Layers.NValues; ++l) {
            const scene::OneLayerInfo* layer = s.Layers[l];
            if (!layer || layer->LayerID < 0) continue;
            int32_t entry = -1;
            if (layer->UseAsWeightmap != 0) {
                const char* name = layer->Name.c_str();
                int map = -1;
                for (int c = 0; c < mesh.channels.count && map < 0; ++c)
                    if (mesh.channels[c].type == kWeightMapTag && mesh.channels[c].name == name) map = c;
                if (map < 0) {
                    comms::MeshChannel channel;
                    channel.name.Set(name);
                    channel.type = kWeightMapTag;
                    map = mesh.channels.Add(channel);
                }
                if (isSigned.size() <= size_t(map)) isSigned.resize(size_t(map) + 1, 0);
                isSigned[size_t(map)] = layer->UseAsWeightmap == 2;
                entry = layer->UseAsWeightmap == 2 ? -map - 2 : map;
                any = true;
            }
            // A second layer of the same id (a damaged list) takes the slot.
            bool found = false;
            for (auto& e : table)
                if (e.first == uint32_t(layer->LayerID)) e.second = entry, found = true;
            if (!found) table.emplace_back(uint32_t(layer->LayerID), entry);
        }
    }

    // The table handed to an extraction; none when no layer is a weight map.
    void Attach(ExtractedMesh& ex) const {
        if (!any) return;
        ex.layerMap = std::make_unique<UniHash<uint32_t, int32_t>>(uint32_t(2 * table.size() + 1));
        for (const auto& e : table) ex.layerMap->Add(e.first, e.second);
    }

    // The extraction's weight records as map values: an unsigned weight
    // where it is above 0, a signed one where it is not 0 (a vertex without a
    // value in a map is one the layer left transparent). A vertex named twice
    // for one map, by a cell mesh holding two entries of the layer, keeps the
    // first value.
    void Collect(const ExtractedMesh& ex, comms::cList<comms::ChannelValue>& out) const {
        int32_t vertex = -1;
        std::vector<int32_t> seen;
        for (const ExtractedLayerWeight& w : ex.layerWeights) {
            if (w.layer < 0 || size_t(w.layer) >= isSigned.size()) continue;
            if (w.vertex != vertex) vertex = w.vertex, seen.clear();
            if (std::find(seen.begin(), seen.end(), w.layer) != seen.end()) continue;
            seen.push_back(w.layer);
            if (isSigned[size_t(w.layer)] ? w.weight == 0.0f : !(w.weight > 0.0f)) continue;
            comms::ChannelValue value;
            value.vertex = w.vertex;
            value.channel = w.layer;
            value.dimension = 1;
            value.values[0] = w.weight;
            out.Add(value);
        }
    }
};

// Vertices that stand at one place become one vertex. The extraction welds
// the copies of a vertex by its id (or its lattice edge) only, and two cells
// may hold vertices of one place under different ids, or without either:
// after a boolean and a merge, the seam's vertices came out twice and the
// file was open along it by its own indices. "One place" is within a
// millionth of the mesh's extent, so that rounding cannot keep them apart.
// A triangle that the weld leaves with two equal corners is dropped.
void WeldByPosition(ExtractedMesh& ex) {
    const int n = ex.positions.count;
    if (n == 0) return;
    cVec3 lo = ex.positions[0], hi = ex.positions[0];
    for (int i = 1; i < n; ++i) {
        const cVec3& p = ex.positions[i];
        lo = cVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = cVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    if (!std::isfinite(extent)) return;
    const float eps = extent > 0 ? extent * 1e-6f : 1e-6f;
    auto cellOf = [&](float v, float origin) { return int64_t(std::floor((v - origin) / eps)); };
    struct KeyHash {
        size_t operator()(const std::array<int64_t, 3>& k) const {
            return size_t(k[0] * 73856093) ^ size_t(k[1] * 19349663) ^ size_t(k[2] * 83492791);
        }
    };
    std::unordered_map<std::array<int64_t, 3>, std::vector<int32_t>, KeyHash> grid;
    grid.reserve(size_t(n));
    std::vector<int32_t> target(size_t(n), -1);  // the kept vertex each vertex becomes
    std::vector<int32_t> newIndex(size_t(n), -1);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const cVec3& p = ex.positions[i];
        const std::array<int64_t, 3> key{cellOf(p.x, lo.x), cellOf(p.y, lo.y), cellOf(p.z, lo.z)};
        int32_t found = -1;
        for (int dx = -1; dx <= 1 && found < 0; ++dx)
            for (int dy = -1; dy <= 1 && found < 0; ++dy)
                for (int dz = -1; dz <= 1 && found < 0; ++dz) {
                    const auto it = grid.find({key[0] + dx, key[1] + dy, key[2] + dz});
                    if (it == grid.end()) continue;
                    for (int32_t j : it->second)
                        if ((ex.positions[j] - p).Length() <= eps) {
                            found = j;
                            break;
                        }
                }
        if (found >= 0) {
            target[size_t(i)] = found;
            continue;
        }
        target[size_t(i)] = i;
        newIndex[size_t(i)] = kept++;
        grid[key].push_back(i);
    }
    if (kept == n) return;
    comms::cList<cVec3> positions;
    comms::cList<uint32_t> colours;
    const bool withColours = ex.colours.count == n;
    for (int i = 0; i < n; ++i) {
        if (newIndex[size_t(i)] < 0) continue;
        positions.Add(ex.positions[i]);
        if (withColours) colours.Add(ex.colours[i]);
    }
    comms::cList<int32_t> indices;
    for (int t = 0; t + 2 < ex.indices.count; t += 3) {
        int32_t c[3];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = ex.indices[t + k] & kCornerIndexMask;
            c[k] = v >= 0 && v < n ? newIndex[size_t(target[size_t(v)])] : -1;
        }
        if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        for (int k = 0; k < 3; ++k) indices.Add(c[k]);
    }
    comms::cList<ExtractedLayerWeight> weights;
    for (const ExtractedLayerWeight& w : ex.layerWeights) {
        const int32_t v = w.vertex - ex.indexBase;
        if (v < 0 || v >= n || newIndex[size_t(v)] < 0) continue;
        ExtractedLayerWeight copy = w;
        copy.vertex = newIndex[size_t(v)] + ex.indexBase;
        weights.Add(copy);
    }
    ex.positions = std::move(positions);
    if (withColours) ex.colours = std::move(colours);
    ex.indices = std::move(indices);
    ex.layerWeights = std::move(weights);
}

// A volume's surface as one welded mesh through the matrix: the copies of a
// vertex in neighbouring cells by its id, and vertices at one place by
// their position.
void ExtractWelded(VolumeObject& volume, const cMat4& m, ExtractedMesh& ex, int64_t total, int& appended) {
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->mesh) return;
        AppendCellMesh(&volume, x, y, z, &cell->mesh, ex, m, nullptr);
        if ((appended += cell->mesh->vertices.Count()) >= 20000) {
            appended = 0;
            paint::ShowProgress(int(ex.positions.count), int(total), "");
        }
    });
    WeldByPosition(ex);
}

}  // namespace

cMat4 SceneUnitsTransform() {
    const float scale = scene::AppScene.DisplayScale != 0 ? scene::AppScene.DisplayScale : 1.0f;
    return cMat4::UniformScaling(paint::GeneralPen::MeasureScale / scale) * cMat4::Translation(scene::AppScene.ModelShift);
}

bool WriteVoxelStl(VolumeObject* current, bool currentOnly, BinStream& stream, const cMat4& transform) {
    // 1.
    char header[80];
    std::memset(header, '.', sizeof header);
    std::memcpy(header, kStlHeader, std::strlen(kStlHeader));
    header[78] = '\n';
    header[79] = 0;
    stream.Write(header, 80);
    // 2., 3. Each volume's triangles come from its welded surface: every
    // copy of a vertex is written where the first copy stands. Written cell
    // by cell, the copies of one vertex in two cells could stand a little
    // apart, and the file was open along the cells' border where the OBJ of
    // the same volume was closed.
    const std::vector<ExportEntry> entries = ExportEntries(current, currentOnly);
    std::vector<ExtractedMesh> meshes(entries.size());
    int64_t vertices = 0;
    for (const ExportEntry& e : entries)
        ForEachVolumeCell(*e.volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            if (cell->mesh) vertices += cell->mesh->vertices.Count();
        });
    uint32_t total = 0;
    int appended = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        ExtractWelded(*entries[i].volume, entries[i].world * transform, meshes[i], vertices, appended);
        total += uint32_t(meshes[i].indices.count / 3);
    }
    stream.Write(&total, 4);
    // 4. The facet normal follows the corners' winding, outwards.
    const bool swap = comms::cMeshIO::m_SwapYZ;
    const uint16_t attribute = 2;
    uint32_t written = 0;
    for (const ExtractedMesh& ex : meshes)
        for (int t = 0; t + 2 < ex.indices.count; t += 3) {
            const cVec3 p[3] = {ex.positions[ex.indices[t]], ex.positions[ex.indices[t + 1]],
                                ex.positions[ex.indices[t + 2]]};
            cVec3 normal = cVec3::Cross(p[1] - p[0], p[2] - p[0]);
            const float len = normal.Length();
            if (len > 0) normal = normal * (1.0f / len);
            Put(stream, normal, swap);
            for (const cVec3& q : p) Put(stream, q, swap);
            stream.Write(&attribute, 2);
            if (++written % 30000 == 0) paint::ShowProgress(int(written / 4096), int(total / 4096), "");
        }
    return true;
}

bool VolumesToMesh(VolumeObject* current, const VoxMeshExportOptions& o) {
    if (!o.mesh) return false;
    const std::vector<ExportEntry> entries = ExportEntries(current, o.currentOnly);
    // 2.
    int64_t count = 0;
    for (const ExportEntry& e : entries)
        ForEachVolumeCell(*e.volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            if (cell->mesh) count += cell->mesh->vertices.Count();
        });
    if (count == 0) return false;
    comms::PolyMesh& out = *o.mesh;
    // 3. The merged mesh brings its own material.
    if (!o.merge) {
        comms::cMeshMaterial material;
        material.Name = "VoxMtl";
        out.materials.Add(material);
    }
    if (out.name.IsEmpty()) out.name = "Voxels";
    // 4.
    WeightMaps weights;
    weights.Declare(out);
    comms::cList<comms::ChannelValue> mergedWeights;
    scene::HalfEdgeMesh merged;
    comms::cList<uint32_t> mergedColours;
    bool allColoured = true;
    std::vector<VoxTreeBranch*> mergedLayers;  // per group of the merged mesh
    int appended = 0;
    for (const ExportEntry& e : entries) {
        ExtractedMesh ex;
        ex.withColours = 1;
        // Weight records name the vertices as the mesh they go into will.
        ex.indexBase = o.merge ? merged.vertices.Count() : out.positions.count;
        weights.Attach(ex);
        ExtractWelded(*e.volume, e.world * o.transform, ex, count, appended);
        if (ex.indices.count < 3) continue;
        const char* name = e.branch && e.branch->Name.c_str() ? e.branch->Name.c_str() : "Mesh";
        const bool colours = ex.colours.count == ex.positions.count;
        // 6. Into the half-edge mesh with merge, else straight into the mesh.
        if (o.merge) {
            for (int i = 0; i < ex.indices.count; ++i) ex.indices[i] &= kCornerIndexMask;
            merged.AppendTriangles(ex, name);
            mergedLayers.push_back(e.branch);
            allColoured &= colours;
            for (int i = 0; i < ex.positions.count; ++i) mergedColours.Add(colours ? ex.colours[i] : kLayerGrey);
            weights.Collect(ex, mergedWeights);
            continue;
        }
        comms::MeshObjectInfo object;
        object.Name = name;
        if (e.branch) {
            object.Pivot = e.branch->GizmoCenter;
            object.HasPivot = true;
        }
        const int objectIndex = out.objects.count;
        out.objects.Add(object);
        const int base = out.positions.count;
        for (int t = 0; t + 2 < ex.indices.count; t += 3) {
            out.polygons.Add(comms::RawPolyRecord{3, 0, objectIndex});
            for (int k = 0; k < 3; ++k)
                out.polygons.Add(comms::RawPolyRecord{base + (ex.indices[t + k] & kCornerIndexMask), -1, -1});
        }
        for (int i = 0; i < ex.positions.count; ++i) {
            out.positions.Add(ex.positions[i]);
            if (colours) out.vertexColours.Add(ex.colours[i]);
        }
        if (!colours && out.vertexColours.count > 0) out.vertexColours.Free();
        weights.Collect(ex, out.channelValues);
    }
    // 7. The merged surfaces welded and reduced by the simplifier; a
    // reduction of 0 asks the user.
    if (o.merge && merged.corners.Count() > 0) {
        merged.BuildFromCorners();
        float ratio = o.reduction != 0 ? o.reduction : ReductionParams().ReductionPercent / 100.0f;
        merged.RunSimplification(ratio, o.reduction == 0);
        int faces = 0;
        for (int f = 0; f < merged.faces.Count(); ++f) faces += merged.Face(f)->halfEdge != nullptr;
        if (faces == 0 && o.skipIfEmpty) return true;
        comms::PolyMesh simplified;
        comms::PolyMesh& target = out.positions.count == 0 ? out : simplified;
        const int firstObject = target.objects.count;
        merged.ExportToPolyMesh(target, allColoured ? &mergedColours : nullptr, nullptr, &mergedWeights);
        for (int i = firstObject; i < target.objects.count && i - firstObject < int(mergedLayers.size()); ++i)
            if (VoxTreeBranch* b = mergedLayers[size_t(i - firstObject)]) {
                target.objects[i].Pivot = b->GizmoCenter;
                target.objects[i].HasPivot = true;
            }
        if (&target != &out) {
            // Append leaves the map values behind: they follow re-based.
            const int base = out.positions.count;
            out.Append(simplified);
            for (comms::ChannelValue value : simplified.channelValues) {
                value.vertex += base;
                out.channelValues.Add(value);
            }
        }
    }
    return true;
}

bool ExportVolumesToFile(const char* fileName, bool currentOnly, const cMat4& transform) {
    if (!fileName || !*fileName) return false;
    const cMat4 t = transform * SceneUnitsTransform();
    if (NameHasStl(fileName, true) &&
        ui::ShowModalDialog("SIMPLIFY_MESH_QUEST", " ", ui::DialogButtonsYesNo, 0) != 1) {
        FILE_WriteBinStream file(fileName, false);
        WriteVoxelStl(CurrentVolume, currentOnly, file, t);
        file.Close();
        return true;
    }
    comms::PolyMesh mesh;
    VoxMeshExportOptions o;
    o.extractFlag = !NameHasStl(fileName, false);
    o.currentOnly = currentOnly;
    o.mesh = &mesh;
    o.transform = t;
    o.merge = true;
    VolumesToMesh(CurrentVolume, o);
    return comms::cMeshIO::SaveMesh(&mesh, fileName);
}

bool ExportVolumesWithDialog(int mode, const cMat4& transform, const char* folder) {
    WaitForSurfaceJob();
    char start[ui::kFolderBufferSize];
    // "UserData/" (the commands' own start) stands for the user data folder;
    // left as it is, the dialog found no such folder and opened in the
    // program's.
    const std::string given = folder ? folder : "UserData/";
    const std::string resolved =
        given.compare(0, 9, "UserData/") == 0 ? ui::GetUserDataPath(given.c_str()) : given;
    std::snprintf(start, sizeof start, "%s", resolved.c_str());
    ui::ExpandUserDataPath(start);
    ui::GetRememberedFolder("ExpObj", start);
    ui::SaveFileDialog dialog;
    comms::cMeshIO::Init();
    for (int i = 0; i < comms::cMeshIO::GetNumCodecs(); ++i) {
        if (!comms::cMeshIO::CanEncode(i)) continue;
        std::string ext = comms::cMeshIO::GetCodecName(i) ? comms::cMeshIO::GetCodecName(i) : "";
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext.empty()) continue;
        dialog.SetFilter((ext + " files").c_str(), ("*." + ext).c_str());
    }
    dialog.SetDefaultExtension("obj");
    if (!ui::RunFileDialog(dialog, start, false)) return false;
    ui::SetRememberedFolder("ExpObj", start);
    const char* name = dialog.GetFileName();
    if (mode == 2) {
        comms::PolyMesh mesh;
        ExportVolumesAsQuadMesh(mesh);
        return comms::cMeshIO::SaveMesh(&mesh, name);
    }
    return ExportVolumesToFile(name, mode != 0, transform);
}

std::string CleanLayerFileName(const char* name) {
    std::string s = name ? name : "";
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' || s[i] == '\\') continue;
        if (s[i] == '.' && i + 1 < s.size() && s[i + 1] == '.') {
            ++i;
            continue;
        }
        out += s[i];
    }
    return out.empty() ? std::string("Layer") : out;
}

std::string FreeLibraryFileName(const std::string& folder, const char* layerName) {
    const std::string base = folder + CleanLayerFileName(layerName);
    if (!FileExists(base + ".obj")) return base + ".obj";
    for (int i = 1; i <= 999; ++i) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "_%02d.obj", i);
        if (!FileExists(base + tail)) return base + tail;
    }
    return std::string();
}

bool ExportLayerToModelLibrary(VoxTreeBranch* branch, int kind) {
    if (!branch || !branch->volume) return false;
    WaitForSurfaceJob();
    paint::ModelsFolder& library = kind == 1   ? paint::SplineStampLibrary()
                                   : kind == 2 ? paint::RetopoStampLibrary()
                                               : paint::ObjectStampLibrary();
    std::string folder = library.CurrentFolderPath() ? library.CurrentFolderPath() : "";
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
    const std::string name = FreeLibraryFileName(folder, branch->Name.c_str());
    if (name.empty()) {
        hooks::Log("Library export: every name for \"%s\" up to _999 is taken; nothing written",
                   branch->Name.c_str() ? branch->Name.c_str() : "");
        return false;
    }
    comms::PolyMesh mesh;
    VoxMeshExportOptions o;
    o.currentOnly = true;
    o.mesh = &mesh;
    o.transform = SceneUnitsTransform();
    o.merge = true;
    VolumesToMesh(branch->volume, o);
    // An empty layer makes no model.
    if (mesh.polygons.count == 0) {
        hooks::Log("Library export: \"%s\" has no surface; nothing written",
                   branch->Name.c_str() ? branch->Name.c_str() : "");
        return false;
    }
    if (!comms::cMeshIO::SaveMesh(&mesh, name.c_str())) return false;
    library.AddItem(name.c_str());
    return true;
}

bool ExportPatternForMerge() { return ExportLayerToModelLibrary(CurrentVoxTreeBranch(), 0); }

void ExportVolumeSurfaceMesh(VolumeObject* volume, int, comms::PolyMesh& mesh) {
    if (!volume) return;
    VoxMeshExportOptions o;
    o.currentOnly = true;
    o.mesh = &mesh;
    VolumesToMesh(volume, o);
}

comms::PolyMesh* ExportVolumeSurface(VolumeObject& volume) {
    auto* mesh = new comms::PolyMesh();
    VoxMeshExportOptions o;
    o.currentOnly = true;
    o.mesh = mesh;
    o.transform = volume.worldToVolume;
    if (!VolumesToMesh(&volume, o)) {
        delete mesh;
        return nullptr;
    }
    return mesh;
}

bool ExportVoxelScene() { return ExportVolumesWithDialog(0, cMat4::Identity, "UserData/"); }
bool ExportVoxelObject() { return ExportVolumesWithDialog(1, cMat4::Identity, "UserData/"); }
bool ExportDenseQuads() { return ExportVolumesWithDialog(2, cMat4::Identity, "UserData/"); }
void VoxelSurfacesToMesh(comms::PolyMesh& mesh, bool notStl) {
    WaitForSurfaceJob();
    VoxMeshExportOptions o;
    o.extractFlag = notStl;
    o.mesh = &mesh;
    o.transform = SceneUnitsTransform();
    o.merge = true;
    VolumesToMesh(CurrentVolume, o);
}

bool ExportVoxelMesh(const char* path, bool currentOnly) {
    WaitForSurfaceJob();
    return ExportVolumesToFile(path, currentOnly, cMat4::Identity);
}

}  // namespace voxel
