#include "comms/io/meshio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/text_primitives.h"
#include "comms/io/io_hooks.h"
#include "comms/io/mesh_lwo.h"
#include "comms/io/mesh_obj.h"
#include "comms/io/mesh_ply.h"
#include "comms/io/mesh_stl.h"
#include "platform/win32/library.h"

namespace comms {

bool cMeshIO::m_SwapYZ = false;

namespace {

struct Registry {
    bool started = false;
    cList<MeshCodecEntry> entries;
};

// The codecs stay registered until the process ends (a plug-in's codec
// lives in its library, which is never unloaded): the registry is never
// taken down.
Registry& R() {
    static Registry* registry = new Registry();
    return *registry;
}

// The three exports of a codec library, by the names of the program's
// Windows builds and, for libraries built for this platform, by the same
// declarations' names under its C++ ABI.
struct Export {
    const char* decorated;
    const char* platform;
};
constexpr Export kGetNumMeshCodecs = {"?GetNumMeshCodecs@@YAHXZ", "_Z16GetNumMeshCodecsv"};
constexpr Export kGetMeshCodecName = {"?GetMeshCodecName@@YAPBDH@Z", "_Z16GetMeshCodecNamei"};
constexpr Export kGetMeshCodec = {"?GetMeshCodec@@YAPAVcMeshCodec@comms@@H@Z", "_Z12GetMeshCodeci"};

void* FindExport(void* library, const Export& e) {
    void* p = win32::GetProcAddress(library, e.decorated);
    return p ? p : win32::GetProcAddress(library, e.platform);
}

void LoadPlugins() {
    cList<cStr> files;
    cIO::ListFiles("Plugins\\MeshCodecs", files, true);
    cList<cStr> libraries;
    for (const cStr& f : files)
        if (f.EndsWith(".dll", true)) libraries.Add(f);
    std::stable_sort(libraries.begin(), libraries.end(),
                     [](const cStr& a, const cStr& b) { return ComparePaths(a.text, b.text) < 0; });
    using CountFn = int (*)();
    using NameFn = const char* (*)(int);
    using CodecFn = cMeshCodec* (*)(int);
    for (const cStr& f : libraries) {
        void* library = win32::LoadLibraryA(cIO::FullPath(f.text).text);
        if (!library) continue;
        auto count = reinterpret_cast<CountFn>(FindExport(library, kGetNumMeshCodecs));
        auto name = reinterpret_cast<NameFn>(FindExport(library, kGetMeshCodecName));
        auto codec = reinterpret_cast<CodecFn>(FindExport(library, kGetMeshCodec));
        if (!count || !name || !codec) continue;  // the library stays loaded
        const int n = count();
        for (int j = 0; j < n; ++j) {
            cMeshCodec* c = codec(j);
            const char* extension = name(j);
            if (c && extension) cMeshIO::AddCodec(extension, c);
        }
    }
}

template <class Codec>
void AddBuiltIn(const char* name) {
    Codec* codec = new Codec();
    if (!cMeshIO::AddCodec(name, codec)) delete codec;
}

void AddMade(const char* name, cMeshCodec* (*make)()) {
    if (!make) return;
    cMeshCodec* codec = make();
    if (codec && !cMeshIO::AddCodec(name, codec)) delete codec;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Gives every material a UV set of its own (named like it) when the codec
// left the texture names empty.
int FindTextureName(const PolyMesh& mesh, const std::string& name) {
    for (int i = 0; i < mesh.textureNames.count; ++i)
        if (name == mesh.textureNames[i].text) return i;
    return -1;
}

void OneUvSetPerMaterial(PolyMesh& mesh) {
    if (mesh.textureNames.count != 0) return;
    for (const cMeshMaterial& m : mesh.materials) mesh.textureNames.Add(m.Name);
    for (int h = 0; h >= 0 && h < mesh.polygons.count;) {
        RawPolyRecord& header = mesh.polygons[h];
        const int material = MaterialOfWord(header.b);
        header.b = MakeMaterialWord(material, material);
        if (header.a < 0 || h + 1 + int64_t(header.a) > mesh.polygons.count) break;  // refused by the check
        h += header.a + 1;
    }
}

// Materials that share a UV set but name different colour maps each get a
// set of their own (named like the material), so each map keeps its own
// texture set; the first map of a set keeps the set.
void OneUvSetPerColourMap(PolyMesh& mesh) {
    if (mesh.textureNames.count == 0) return;
    std::map<std::pair<int, std::string>, int> setOf;  // (set, map) -> set
    std::map<int, std::string> firstMap;
    for (int h = 0; h >= 0 && h < mesh.polygons.count;) {
        RawPolyRecord& header = mesh.polygons[h];
        if (header.a < 0 || h + 1 + int64_t(header.a) > mesh.polygons.count) break;  // refused by the check
        const int material = MaterialOfWord(header.b), set = TextureOfWord(header.b);
        h += header.a + 1;
        if (material >= mesh.materials.count || set >= mesh.textureNames.count) continue;
        const std::string map = mesh.materials[material].TextureSlots[0].Path.text;
        if (map.empty()) continue;
        auto first = firstMap.emplace(set, map).first;
        if (first->second == map) continue;
        auto it = setOf.find({set, map});
        if (it == setOf.end()) {
            if (mesh.textureNames.count >= 0xFFFF) continue;
            std::string name = mesh.materials[material].Name.text;
            for (int k = 1; name.empty() || FindTextureName(mesh, name) >= 0; ++k)
                name = std::string(mesh.materials[material].Name.text) + std::to_string(k);
            it = setOf.emplace(std::make_pair(set, map), mesh.textureNames.Add(cStr(name.c_str()))).first;
        }
        header.b = MakeMaterialWord(material, it->second);
    }
}

thread_local std::string t_loadNote;
thread_local std::string t_shortfall;
thread_local std::string t_refusal;

bool IsFinitePoint(const cVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The fault of the polygon at header h (its header whole), or false when it
// is sound: its corners name existing elements and, when `decoded`, it names
// an object, material and UV set that exist and finite positions only.
bool PolygonFault(const PolyMesh& mesh, int h, bool decoded, cStr* fault) {
    auto fail = [fault](cStr text) {
        if (fault) *fault = text;
        return true;
    };
    const int positions = mesh.positions.count, uvs = mesh.uvs.count, normals = mesh.normals.count;
    const RawPolyRecord& header = mesh.polygons[h];
    if (decoded) {
        const int material = MaterialOfWord(header.b), texture = TextureOfWord(header.b);
        if (mesh.materials.count > 0 && material >= mesh.materials.count)
            return fail(cStr::Format("polygon at %d names material %d of %d", h, material, mesh.materials.count));
        const bool textureOk =
            texture == 0xFFFF || (mesh.textureNames.count > 0 ? texture < mesh.textureNames.count : texture == 0);
        if (!textureOk)
            return fail(cStr::Format("polygon at %d names UV set %d of %d", h, texture, mesh.textureNames.count));
        if (header.c < 0 || header.c >= mesh.objects.count)
            return fail(cStr::Format("polygon at %d names object %d of %d", h, header.c, mesh.objects.count));
    }
    for (int k = h + 1; k <= h + header.a; ++k) {
        const RawPolyRecord& c = mesh.polygons[k];
        if (c.a < 0 || c.a >= positions)
            return fail(cStr::Format("corner %d names position %d of %d", k, c.a, positions));
        if (decoded && !IsFinitePoint(mesh.positions[c.a]))
            return fail(cStr::Format("corner %d names position %d, which is not a finite point", k, c.a));
        if (c.b != -1 && (c.b < 0 || c.b >= uvs))
            return fail(cStr::Format("corner %d names texture coordinate %d of %d", k, c.b, uvs));
        if (c.c != -1 && (c.c < 0 || c.c >= normals))
            return fail(cStr::Format("corner %d names normal %d of %d", k, c.c, normals));
    }
    return false;
}

// Leaves out the polygons with a fault, keeping the others in order; the
// count left out, of `total` polygons, and the first fault. Stops (leaving
// the rest to the check) where the stream itself is broken. Positions that
// are not finite points then take a finite one of the mesh, so that they
// widen no bounds.
int DropUnsoundPolygons(PolyMesh& mesh, int* total, cStr* first) {
    int dropped = 0, kept = 0, to = 0;
    const int count = mesh.polygons.count;
    int h = 0;
    for (; h < count;) {
        const RawPolyRecord header = mesh.polygons[h];
        if (header.a < 0 || int64_t(h) + 1 + header.a > count) break;
        cStr fault;
        if (PolygonFault(mesh, h, true, &fault)) {
            if (dropped++ == 0 && first) *first = fault;
        } else {
            ++kept;
            if (to != h)
                std::memmove(&mesh.polygons[to], &mesh.polygons[h], sizeof(RawPolyRecord) * size_t(header.a + 1));
            to += header.a + 1;
        }
        h += header.a + 1;
    }
    *total = kept + dropped;
    if (dropped > 0 && h == count) mesh.polygons.count = to;
    else if (dropped > 0) {
        // A broken tail: the check refuses the mesh; keep it as it was read.
        return 0;
    }
    const cVec3* finite = nullptr;
    for (const cVec3& p : mesh.positions)
        if (IsFinitePoint(p)) {
            finite = &p;
            break;
        }
    const cVec3 stand = finite ? *finite : cVec3(0, 0, 0);
    for (cVec3& p : mesh.positions)
        if (!IsFinitePoint(p)) p = stand;
    return dropped;
}

}  // namespace

const std::string& cMeshIO::LastLoadNote() { return t_loadNote; }
const std::string& cMeshIO::LastLoadShortfall() { return t_shortfall; }

void NoteMeshShortfall(const std::string& what) {
    if (what.empty()) return;
    t_shortfall += (t_shortfall.empty() ? "" : "; ") + what;
}

void NoteMeshRefusal(const std::string& why) { t_refusal = why; }

cStr MeshFileExtension(const char* path) {
    if (!path) return cStr();
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p)) name = p + 1;
    const char* dot = std::strrchr(name, '.');
    if (!dot || !dot[1]) return cStr();
    return cStr(dot + 1);
}

void cMeshIO::Init() {
    Registry& r = R();
    if (r.started) return;
    r.started = true;  // the registrations below come back here
    LoadPlugins();
    const io_hooks::Table& hooks = io_hooks::Get();
    AddBuiltIn<cMeshObj>("Obj");
    AddBuiltIn<cMeshLwo>("Lwo");
    AddMade("Fbx", hooks.makeFbxCodec);
    AddBuiltIn<cMeshStl>("Stl");
    AddBuiltIn<cMeshPly>("Ply");
    AddMade("dae", hooks.makeColladaCodec);
}

bool cMeshIO::AddCodec(const char* name, cMeshCodec* codec) {
    Init();
    if (!name || !codec) return false;
    for (const MeshCodecEntry& e : R().entries)
        if (StrICmp(e.Name.text, name) == 0) return false;
    MeshCodecEntry entry;
    entry.Name.Set(name);
    entry.Codec = codec;
    R().entries.Add(entry);
    LogMessage("cMeshIO::AddCodec(): Added \"%s\" mesh codec.", name);
    return true;
}

int cMeshIO::GetNumCodecs() {
    Init();
    return R().entries.count;
}

const char* cMeshIO::GetCodecName(int i) {
    Init();
    if (i < 0 || i >= R().entries.count) return nullptr;
    return R().entries[i].Name.text;
}

bool cMeshIO::CanEncode(int i) {
    Init();
    if (i < 0 || i >= R().entries.count) return false;
    return R().entries[i].Codec->CanEncode();
}

bool cMeshIO::CanDecode(int i) {
    Init();
    if (i < 0 || i >= R().entries.count) return false;
    return R().entries[i].Codec->CanDecode();
}

cMeshCodec* cMeshIO::FindCodec(const char* path) {
    Init();
    const cStr extension = MeshFileExtension(path);
    if (extension.IsEmpty()) return nullptr;
    for (const MeshCodecEntry& e : R().entries)
        if (StrICmp(e.Name.text, extension.text) == 0) return e.Codec;
    return nullptr;
}

PolyMesh* cMeshIO::LoadMesh(const char* path) {
    Init();
    t_loadNote.clear();
    t_shortfall.clear();
    t_refusal.clear();
    if (!path) {
        LogError("cMeshIO::LoadMesh(): File name is NULL.");
        return nullptr;
    }
    if (std::strchr(path, ';')) {
        PolyMesh* joined = new PolyMesh();
        cList<cStr> parts;
        cStr::Split(path, parts, ";");
        for (const cStr& part : parts) {
            if (part.IsEmpty()) continue;
            PolyMesh* one = LoadMesh(part.text);
            if (!one) continue;
            joined->Append(*one);
            delete one;
        }
        return joined;
    }
    const cStr full = cIO::FullPath(path);
    if (MeshFileExtension(full.text).IsEmpty()) {
        LogError("cMeshIO::LoadMesh(): File name \"%s\" has no extension.", full.text);
        return nullptr;
    }
    // A name of no kind a codec reads is never opened: files name models
    // anywhere on the disk (a scene's curve profiles), and only files a
    // reader takes are read for them.
    cMeshCodec* codec = FindCodec(full.text);
    if (!codec) {
        LogError("cMeshIO::LoadMesh(): No codec for mesh file \"%s\".", full.text);
        return nullptr;
    }
    cFile file;
    if (!file.Open(full.text, false)) {
        LogError("cMeshIO::LoadMesh(): Can't open file \"%s\".", full.text);
        return nullptr;
    }
    if (file.Size() <= 0) {
        LogError("cMeshIO::LoadMesh(): File \"%s\" is empty.", full.text);
        return nullptr;
    }
    LogMessage("cMeshIO::LoadMesh(): Loaded mesh file \"%s\".", full.text);
    PolyMesh* mesh = codec->Decode(file);
    file.Close();
    if (!mesh) {
        t_loadNote = !t_refusal.empty() ? t_refusal
                                        : "the file is damaged or not of the kind its name says (the log tells where)";
        t_shortfall.clear();
        return nullptr;
    }
    if (!t_shortfall.empty()) LogError("cMeshIO::LoadMesh(): File \"%s\" is damaged: %s.", full.text, t_shortfall.c_str());
    OneUvSetPerMaterial(*mesh);
    int total = 0;
    cStr first;
    const int dropped = DropUnsoundPolygons(*mesh, &total, &first);
    OneUvSetPerColourMap(*mesh);
    cStr fault;
    if (dropped > 0 && dropped == total) {
        t_loadNote = cStr::Format("none of its %d faces can be used (%s)", total, first.text).text;
        LogError("cMeshIO::LoadMesh(): Bad mesh in file \"%s\": %s.", full.text, t_loadNote.c_str());
        delete mesh;
        return nullptr;
    }
    if (!CheckMeshIndices(*mesh, true, &fault)) {
        t_loadNote = std::string("the file is damaged: ") + fault.text;
        LogError("cMeshIO::LoadMesh(): Bad mesh in file \"%s\": %s.", full.text, fault.text);
        delete mesh;
        return nullptr;
    }
    if (dropped > 0) {
        t_loadNote = cStr::Format("%d of its %d faces were left out (the first: %s)", dropped, total, first.text).text;
        LogError("cMeshIO::LoadMesh(): File \"%s\": %s.", full.text, t_loadNote.c_str());
    }
    if (m_SwapYZ && IsUserModelPath(path)) SwapYZAxes(*mesh, false);
    return mesh;
}

bool cMeshIO::SaveMesh(PolyMesh* mesh, const char* path) {
    Init();
    if (!path) {
        LogError("cMeshIO::SaveMesh(): File name is NULL.");
        return false;
    }
    if (MeshFileExtension(path).IsEmpty()) {
        LogError("cMeshIO::SaveMesh(): File name \"%s\" has no extension.", path);
        return false;
    }
    cMeshCodec* codec = FindCodec(path);
    if (!codec) {
        LogError("cMeshIO::SaveMesh(): No codec for mesh file \"%s\".", path);
        return false;
    }
    cStr fault;
    if (!mesh || !CheckMeshIndices(*mesh, false, &fault)) {
        LogError("cMeshIO::SaveMesh(): Bad mesh for file \"%s\": %s.", path, mesh ? fault.text : "no mesh");
        return false;
    }
    cFile file;
    if (!file.Open(path, true)) {
        LogError("cMeshIO::SaveMesh(): Can't create file \"%s\".", path);
        return false;
    }
    const bool swap = m_SwapYZ && IsUserModelPath(path);
    // STL and PLY files keep Z up, as CAD programs and Blender write and
    // read them (and as the import, which stands such a file upright,
    // takes them): the model is laid down for the file and stood up again.
    const bool zUp = IsUserModelPath(path) && KeepsZUp(path);
    if (zUp) LayDownForZUp(*mesh, true);
    if (swap) SwapYZAxes(*mesh, true);
    codec->Encode(*mesh, file);
    if (swap) SwapYZAxes(*mesh, false);
    if (zUp) LayDownForZUp(*mesh, false);
    if (!file.Close()) {
        LogError("cMeshIO::SaveMesh(): Can't write file \"%s\".", path);
        return false;
    }
    return true;
}

void SwapYZAxes(PolyMesh& mesh, bool toFile) {
    auto rotate = [toFile](cVec3& v) {
        v = toFile ? cVec3(v.z, v.x, v.y) : cVec3(v.y, v.z, v.x);
    };
    for (cVec3& p : mesh.positions) rotate(p);
    for (cVec3& n : mesh.normals) rotate(n);
    for (MeshObjectInfo& o : mesh.objects) rotate(o.Pivot);
}

void LayDownForZUp(PolyMesh& mesh, bool toFile) {
    // Up (+Y) becomes +Z and the front (+Z) faces -Y. A zero stays +0 (no
    // "-0" in the file).
    auto turn = [toFile](cVec3& v) {
        v = toFile ? cVec3(v.x, 0.0f - v.z, v.y) : cVec3(v.x, v.z, 0.0f - v.y);
    };
    for (cVec3& p : mesh.positions) turn(p);
    for (cVec3& n : mesh.normals) turn(n);
    for (MeshObjectInfo& o : mesh.objects) turn(o.Pivot);
}

bool KeepsZUp(const char* path) {
    return IsStlPath(path) || StrICmp(MeshFileExtension(path).text, "ply") == 0;
}

bool IsUserModelPath(const char* path) {
    if (!path) return true;
    const cStr p(path);
    return p.Find("VoxStamps", true) < 0 && p.Find("ToolsPresets", true) < 0;
}

bool IsStlPath(const char* path) { return path && cStr(path).Find(".stl", true) >= 0; }

bool CheckMeshIndices(const PolyMesh& mesh, bool decoded, cStr* fault) {
    auto fail = [fault](cStr text) {
        if (fault) *fault = text;
        return false;
    };
    const int positions = mesh.positions.count;
    const int polygons = mesh.polygons.count;
    for (int h = 0; h < polygons;) {
        const RawPolyRecord& header = mesh.polygons[h];
        if (header.a < 0 || int64_t(h) + 1 + header.a > polygons)
            return fail(cStr::Format("polygon at %d has %d corners past the stream's end", h, header.a));
        if (PolygonFault(mesh, h, decoded, fault)) return false;
        h += header.a + 1;
    }
    if (!decoded) return true;
    for (int i = 0; i < mesh.channelValues.count; ++i) {
        const ChannelValue& v = mesh.channelValues[i];
        if (v.vertex < 0 || v.vertex >= positions || v.channel < 0 || v.channel >= mesh.channels.count ||
            v.dimension < 0 || v.dimension > 4)
            return fail(cStr::Format("vertex map value %d names vertex %d of map %d", i, v.vertex, v.channel));
    }
    for (const MorphTarget* t : mesh.morphTargets)
        if (!t || t->offsets.count != positions) return fail(cStr("a morph target does not fit the positions"));
    return true;
}

}  // namespace comms
