// The retopology mesh as a codec polygon mesh: the whole mesh, the shown
// faces (optionally of one group) or the selected faces. Positions leave
// the paint model's space (divided by the scene scale, moved by the scene
// shift), may be pushed out along the normals, and with symmetry on in the
// retopology mesh are snapped onto the mirror plane, where faces lying
// wholly on the plane are dropped.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/mesh/limit_surface.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

// What the exports read of the program state, taken once per export.
struct ExportFrame {
    const ClusteredMesh& mesh;
    bool snap = false;
    bool flip = false;
    float tolerance = 0;
    float inverseScale = 1;
    cVec3 shift{0, 0, 0};
    float normalOffset = 0;

    ExportFrame(const ClusteredMesh& m, float offset) : mesh(m), normalOffset(offset) {
        snap = (paint::SymmetryFlags & 7) != 0 && m.RetopoMode;
        if (snap) {
            flip = GetUVMapTool()->InvSymmDirection;
            tolerance = ui::opt::SymmSnapValue;
        }
        if (const scene::PaintScene* s = scene::CurrentPaintScene) {
            // A scene without a usable scale exports unscaled.
            const float scale = s->DisplayScale;
            if (std::isfinite(scale) && scale != 0) inverseScale = 1.0f / scale;
            shift = s->ModelShift;
        }
    }

    cVec3 Position(int v) const {
        cVec3 p = mesh.PositionOf(v);
        cVec3 n = v >= 0 && v < mesh.Normals.NValues ? mesh.Normals[v] : cVec3(0, 0, 0);
        if (snap) mesh.SnapToSymmetryPlane(p, flip, tolerance, &n);
        const cVec3 q = p + n * normalOffset;
        return q * inverseScale + shift;
    }

    // False for a face whose every corner lies within the snap distance of
    // the mirror plane.
    bool KeepFace(const DynArray<int>& ring) const {
        if (!snap) return true;
        for (int j = 0; j + 1 < ring.NValues; ++j) {
            cVec3 p = mesh.PositionOf(ring[j]);
            if (mesh.SnapToSymmetryPlane(p, flip, tolerance) == 1) return true;
        }
        return false;
    }
};

// The closed rings of a face as stored.
void ClosedRing(const UniHash<int, int>& table, int face, DynArray<int>& out) {
    out.NValues = 0;
    ForEachRingEntry(table, face, [&](int v) { out.Add(v); });
}

// The corner a quad is written from. A quad with a corner of more than
// 180 degrees (a dart, which an automatic retopology leaves now and then
// beside a pole) split on the diagonal that misses that corner gives a
// triangle outside the quad, folded over its neighbours in space and in the
// UV layout; readers that fan a quad from its first corner (OBJ readers,
// the paint model's quick quads) split it so. Such a quad is written from
// the first corner whose fan stays inside it in the layout and in space;
// every other polygon from its stored first corner.
int FanStart(const ClusteredMesh& mesh, const DynArray<int>& ring, const DynArray<int>& uvRing) {
    constexpr int n = 4;
    if (ring.NValues != n + 1) return 0;
    cVec3 p[n];
    for (int k = 0; k < n; ++k) p[k] = mesh.PositionOf(ring[k]);
    cVec3 normal(0, 0, 0);
    for (int k = 0; k < n; ++k) normal = normal + cVec3::Cross(p[k], p[(k + 1) % n]);
    const bool spatial = normal.Length() > 0;
    cVec2 t[n];
    bool layout = uvRing.NValues >= n;
    for (int k = 0; k < n && layout; ++k) {
        const int uv = uvRing[k];
        if (uv < 0 || uv >= mesh.UVVerts.NValues) layout = false;
        else t[k] = cVec2(mesh.UVVerts[uv].TexU, mesh.UVVerts[uv].TexV);
    }
    double area = 0;
    if (layout) {
        for (int k = 0; k < n; ++k) area += double(t[k].x) * t[(k + 1) % n].y - double(t[k].y) * t[(k + 1) % n].x;
        layout = area != 0;
    }
    // Whether the triangle a, b, c turns as the whole quad does.
    auto inSpace = [&](int a, int b, int c) {
        return !spatial || cVec3::Cross(p[b] - p[a], p[c] - p[a]).Dot(normal) > 0;
    };
    auto inLayout = [&](int a, int b, int c) {
        if (!layout) return true;
        const double d = double(t[b].x - t[a].x) * (t[c].y - t[a].y) - double(t[b].y - t[a].y) * (t[c].x - t[a].x);
        return (d > 0) == (area > 0) && d != 0;
    };
    auto fans = [&](int r, bool space, bool uv) {
        const int a = r, b = (r + 1) % n, c = (r + 2) % n, d = (r + 3) % n;
        return (!space || (inSpace(a, b, c) && inSpace(a, c, d))) && (!uv || (inLayout(a, b, c) && inLayout(a, c, d)));
    };
    for (const auto& [space, uv] : {std::pair{true, true}, std::pair{false, true}, std::pair{true, false}})
        for (int r = 0; r < n; ++r)
            if (fans(r, space, uv)) return r;
    return 0;
}

// Writes face's polygon through the index maps (null: the same index);
// false when the face has no ring or lies on the mirror plane.
bool WritePolygon(const ExportFrame& frame, comms::PolyMesh& target, int face, int material, const int* vertMap,
                  const int* uvMap, DynArray<int>& ring, DynArray<int>& uvRing) {
    const ClusteredMesh& mesh = frame.mesh;
    ClosedRing(mesh.FaceVerts, face, ring);
    if (ring.NValues == 0) return false;
    if (!frame.KeepFace(ring)) return false;
    ClosedRing(mesh.FaceUVs, face, uvRing);
    target.AddHeader(ring.NValues - 1, comms::MakeMaterialWord(material, 0), 0);
    const int start = FanStart(mesh, ring, uvRing);
    for (int i = 0; i + 1 < ring.NValues; ++i) {
        const int j = (i + start) % (ring.NValues - 1);
        const int v = ring[j];
        int uv = j < uvRing.NValues ? uvRing[j] : -1;
        if (uv >= mesh.UVVerts.NValues) uv = -1;
        target.AddCorner(vertMap ? vertMap[v] : v, uv < 0 ? -1 : (uvMap ? uvMap[uv] : uv), -1);
    }
    return true;
}

// The first candidate of k = 0 .. 9999 that taken refuses, else the last.
std::string FirstFree(const std::function<std::string(int)>& candidate,
                      const std::function<bool(const std::string&)>& taken) {
    std::string name;
    for (int k = 0; k <= 9999; ++k) {
        name = candidate(k);
        if (!taken(name)) break;
    }
    return name;
}

template <class T>
bool NameIn(const ClassArray<T>& list, const std::string& name) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && name == list[i]->Name.c_str()) return true;
    return false;
}

bool SceneMaterialNamed(const std::string& name) {
    const scene::PaintScene* s = scene::CurrentPaintScene;
    return s && NameIn(s->Materials, name);
}

bool SceneSubObjectNamed(const std::string& name) {
    const scene::PaintScene* s = scene::CurrentPaintScene;
    return s && NameIn(s->SubObjects, name);
}

// A given name loses its folder and its last extension; otherwise the base
// (the group names joined by the caller) is made unique among the scene's
// materials with a number behind it.
std::string ObjectName(const char* name, const std::string& base) {
    if (name) {
        std::string s = name;
        const size_t slash = s.find_last_of("/\\");
        if (slash != std::string::npos) s.erase(0, slash + 1);
        const size_t dot = s.rfind('.');
        if (dot != std::string::npos) s.erase(dot);
        return s;
    }
    return FirstFree([&](int k) { return k == 0 ? base : base + std::to_string(k); }, SceneMaterialNamed);
}

// Group names joined by "_", stopping once the text passes 40 characters.
std::string JoinGroupNames(const ClusteredMesh& mesh, const DynArray<bool>* used) {
    int last = -1;
    for (int g = 0; g < mesh.Groups.Count(); ++g)
        if (!used || (*used)[g]) last = g;
    if (last < 0) return "RetopoSurface";
    std::string base;
    for (int g = 0; g <= last; ++g) {
        if (used && !(*used)[g]) continue;
        base += mesh.Groups[g] ? mesh.Groups[g]->Name.c_str() : "";
        if (g != last) base += "_";
        if (base.size() > 40) break;
    }
    return base;
}

const char* GroupName(const ClusteredMesh& mesh, int g) {
    return g >= 0 && g < mesh.Groups.Count() && mesh.Groups[g] ? mesh.Groups[g]->Name.c_str() : "";
}

void AddObject(comms::PolyMesh& target, const std::string& objectName) {
    comms::MeshObjectInfo& object = target.objects[target.objects.Add(comms::MeshObjectInfo())];
    object.Name = objectName.c_str();
    target.textureNames.Add(comms::cStr(objectName.c_str()));
}

void AddMaterial(comms::PolyMesh& target, const std::string& name, const char* diffuse) {
    comms::cMeshMaterial& m = target.materials[target.materials.Add(comms::cMeshMaterial())];
    m.Name = name.c_str();
    m.TextureSlots[0].Path = diffuse;
}

}  // namespace

bool ClusteredMesh::ExportToMesh(comms::PolyMesh& target, const char* name, float normalOffset) {
    const ExportFrame frame(*this, normalOffset);
    for (int v = 0; v < Positions.NValues; ++v) target.positions.Add(frame.Position(v));
    for (int t = 0; t < UVVerts.NValues; ++t) target.uvs.Add(cVec2(UVVerts[t].TexU, 1.0f - UVVerts[t].TexV));
    // The corners index the lists just appended.
    const int vertBase = target.positions.count - Positions.NValues;
    const int uvBase = target.uvs.count - UVVerts.NValues;
    DynArray<int> vertMap, uvMap, ring, uvRing;
    const bool offset = vertBase != 0 || uvBase != 0;
    if (offset) {
        for (int v = 0; v < Positions.NValues; ++v) vertMap.Add(vertBase + v);
        for (int t = 0; t < UVVerts.NValues; ++t) uvMap.Add(uvBase + t);
    }
    bool wrote = false;
    for (int f = 0; f < Faces.NValues; ++f) {
        int material = Faces[f].Group;
        if (material < 0 || material >= Groups.Count()) material = 0;
        wrote |= WritePolygon(frame, target, f, material, offset ? vertMap.Values : nullptr,
                              offset ? uvMap.Values : nullptr, ring, uvRing);
    }
    const std::string objectName = ObjectName(name, JoinGroupNames(*this, nullptr));
    AddObject(target, objectName);
    for (int g = 0; g < Groups.Count(); ++g) {
        const std::string group = GroupName(*this, g);
        const std::string material = FirstFree(
            [&](int k) { return k == 0 ? group : group + "_" + std::to_string(k); }, SceneSubObjectNamed);
        AddMaterial(target, material, objectName.c_str());
    }
    // Every polygon names material 0 at least.
    if (Groups.Count() == 0) AddMaterial(target, objectName, objectName.c_str());
    if (MergeCoarsedMeshOn()) scene::FitCoarseMesh(target);
    return wrote;
}

bool ClusteredMesh::ExportShownToMesh(comms::PolyMesh& target, float normalOffset, const char* name, int group) {
    // Without groups the faces count as one row of group 0.
    const int G = Groups.Count() > 0 ? Groups.Count() : 1;
    for (auto& face : Faces) {
        if (face.Group >= Groups.Count()) face.Group = 0;
        if (face.UVSet >= UVSets.Count() || face.UVSet < 0) face.UVSet = 0;
    }
    int highest = -1;
    for (const auto& face : Faces)
        if (face.Shown && face.UVSet > highest) highest = face.UVSet;
    while (UVSets.Count() <= highest) {
        std::string setName;
        for (int k = 0;; ++k) {
            setName = "UvSet" + std::to_string(k);
            if (!NameIn(UVSets, setName)) break;
        }
        auto* set = new RetopoUVSet();
        set->Name.Set(setName.c_str());
        set->SetParent(&UVSets);
        UVSets.Add(set);
    }
    const int S = UVSets.Count() > 0 ? UVSets.Count() : 1;

    DynArray<int> table;
    for (int i = 0; i < G * S; ++i) table.Add(-1);
    DynArray<bool> faceUsed, vertUsed, uvUsed, groupUsed;
    for (int f = 0; f < Faces.NValues; ++f) faceUsed.Add(false);
    for (int v = 0; v < Positions.NValues; ++v) vertUsed.Add(false);
    for (int t = 0; t < UVVerts.NValues; ++t) uvUsed.Add(false);
    for (int g = 0; g < Groups.Count(); ++g) groupUsed.Add(false);
    auto row = [&](int g) { return g < 0 || g >= G ? 0 : g; };
    for (int f = 0; f < Faces.NValues; ++f) {
        const ClusteredFace& face = Faces[f];
        if (!face.Shown || (group != -1 && face.Group != group)) continue;
        faceUsed[f] = true;
        ForEachRingEntry(FaceVerts, f, [&](int v) {
            if (v >= 0 && v < vertUsed.NValues) vertUsed[v] = true;
        });
        ForEachRingEntry(FaceUVs, f, [&](int t) {
            if (t >= 0 && t < uvUsed.NValues) uvUsed[t] = true;
        });
        const int g = row(face.Group);
        if (g < groupUsed.NValues) groupUsed[g] = true;
        table[g * S + face.UVSet] = 0;
    }
    int materials = 0;
    for (int i = 0; i < table.NValues; ++i)
        if (table[i] == 0) table[i] = materials++;

    const ExportFrame frame(*this, normalOffset);
    DynArray<int> vertMap, uvMap, ring, uvRing;
    for (int v = 0; v < Positions.NValues; ++v) {
        vertMap.Add(-1);
        if (!vertUsed[v]) continue;
        vertMap[v] = target.positions.Add(frame.Position(v));
    }
    for (int t = 0; t < UVVerts.NValues; ++t) {
        uvMap.Add(-1);
        if (!uvUsed[t]) continue;
        uvMap[t] = target.uvs.Add(cVec2(UVVerts[t].TexU, 1.0f - UVVerts[t].TexV));
    }
    bool wrote = false;
    for (int f = 0; f < Faces.NValues; ++f) {
        if (!faceUsed[f]) continue;
        const int material = table[row(Faces[f].Group) * S + Faces[f].UVSet];
        wrote |= WritePolygon(frame, target, f, material, vertMap.Values, uvMap.Values, ring, uvRing);
    }
    const bool anyGroup = [&] {
        for (bool b : groupUsed)
            if (b) return true;
        return false;
    }();
    const std::string objectName = ObjectName(name, anyGroup ? JoinGroupNames(*this, &groupUsed) : "RetopoSurface");
    AddObject(target, objectName);
    for (int g = 0; g < G; ++g)
        for (int s = 0; s < S; ++s) {
            if (table[g * S + s] < 0) continue;
            const char* setName = s < UVSets.Count() && UVSets[s] ? UVSets[s]->Name.c_str() : "";
            const std::string groupName = Groups.Count() > 0 ? GroupName(*this, g) : objectName;
            AddMaterial(target, groupName + "_" + setName, setName);
        }
    if (MergeCoarsedMeshOn()) scene::FitCoarseMesh(target);
    return wrote;
}

bool ClusteredMesh::ExportSelectedToMesh(comms::PolyMesh& target, float normalOffset, const char* name) {
    DynArray<bool> marked, shown;
    for (int f = 0; f < Faces.NValues; ++f) {
        marked.Add(false);
        shown.Add(Faces[f].Shown);
    }
    for (int f : SelFaces)
        if (f >= 0 && f < Faces.NValues) marked[f] = true;
    for (int f = 0; f < Faces.NValues; ++f)
        if (!marked[f]) Faces[f].Shown = false;
    const bool wrote = ExportShownToMesh(target, normalOffset, name, -1);
    for (int f = 0; f < Faces.NValues; ++f) Faces[f].Shown = shown[f];
    return wrote;
}

}  // namespace retopo
