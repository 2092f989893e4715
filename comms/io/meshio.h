#pragma once

#include <string>
// The mesh codec registry: every subsystem reads and writes polygon meshes
// in exchange formats through cMeshIO, which picks the codec by the file
// name's extension. Codecs are registered under an extension (the text after
// the last dot, compared without ASCII case): first those of the plug-in
// libraries in "Plugins\MeshCodecs", then the built-in ones, so a plug-in
// that registers a built-in extension replaces that codec.
//
// The registry and the codecs run on the main thread, one load or save at a
// time (the codecs keep their reading state in their objects).

#include "comms/core/str.h"
#include "comms/io/meshfile.h"
#include "comms/io/polymesh.h"

namespace comms {

// The base of every mesh codec, built-in or from a plug-in library. The
// virtual operations keep this order: destructor, Decode, Encode, CanEncode,
// CanDecode.
class cMeshCodec {
public:
    virtual ~cMeshCodec() = default;
    // Reads the open file into a new mesh that the caller owns; null when the
    // file cannot be read (the codec logs why).
    virtual PolyMesh* Decode(cFile& file) = 0;
    // Writes the mesh into the file opened for writing.
    virtual void Encode(PolyMesh& mesh, cFile& file) = 0;
    virtual bool CanEncode() { return true; }
    virtual bool CanDecode() { return true; }
};

// The common frame of a text codec's Decode: null for a file at its end,
// else a new mesh named after the file that fill(file, mesh) fills; the mesh
// is deleted and null returned when fill fails.
template <class Fill>
PolyMesh* DecodeNamedMesh(cFile& file, Fill fill) {
    if (file.AtEnd()) return nullptr;
    PolyMesh* mesh = new PolyMesh();
    mesh->name = file.Name;
    if (fill(file, *mesh)) return mesh;
    delete mesh;
    return nullptr;
}

struct MeshCodecEntry {
    cStr Name;  // the extension without its dot, as registered
    cMeshCodec* Codec = nullptr;
};

class cMeshIO {
public:
    // The "SwapYZ" option: meshes are rotated between the file's axes and the
    // program's on load and save (files of the program's own libraries
    // excepted, see IsUserModelPath).
    static bool m_SwapYZ;

    // Starts the registry on its first call: the plug-in codecs in file-name
    // order, then "Obj", "Lwo", "Fbx", "Stl", "Ply" and "dae" (the foreign
    // scene codecs when the program provides them). Later calls do nothing.
    static void Init();
    // Registers the codec under the name; false (nothing logged) when that
    // name is taken already, ASCII case ignored. The registry keeps the codec
    // for the rest of the run; a refused codec stays the caller's.
    static bool AddCodec(const char* name, cMeshCodec* codec);

    // Reads a mesh file, or several whose names are joined by ";" into one
    // mesh. The caller owns the result; null on failure (logged). Every
    // decoded mesh is checked: a polygon whose indices do not fit the lists,
    // or that names a position that is not a finite point, is left out and
    // the rest kept; a mesh with no sound polygon left, or whose polygon
    // stream is broken, is refused.
    static PolyMesh* LoadMesh(const char* path);
    // Why the calling thread's last LoadMesh refused its file or left
    // polygons out, in the user's words; empty when it read whole.
    static const std::string& LastLoadNote();
    // What the calling thread's last LoadMesh found missing from a file it
    // kept what it could of (a count past the file's end, a file cut inside
    // a face), in the user's words; empty when the file held all it promised.
    static const std::string& LastLoadShortfall();
    // Writes the mesh with the codec of the path's extension. True when the
    // file was written whole; on failure an existing file keeps its old
    // content and the mesh is back as it was.
    static bool SaveMesh(PolyMesh* mesh, const char* path);

    // The registry by position, in registration order.
    static int GetNumCodecs();
    static const char* GetCodecName(int i);  // null outside the registry
    static bool CanEncode(int i);
    static bool CanDecode(int i);

    // The codec registered under the extension of path (the text after the
    // last dot of the last component), or null.
    static cMeshCodec* FindCodec(const char* path);
};

// Codecs call these while decoding. A file that holds less than its header or
// its syntax promises is read as far as it is sound and the shortfall noted
// (several notes are joined); a file refused gets its reason noted, which
// LoadMesh then gives as its note in place of the general one.
void NoteMeshShortfall(const std::string& what);
void NoteMeshRefusal(const std::string& why);

// The extension of a path: the text after the last dot of its last component
// (after the last slash or backslash); empty when there is none or the name
// ends in a dot.
cStr MeshFileExtension(const char* path);

// The axis rotation of the "SwapYZ" option over every position, normal and
// object pivot: loading maps (x, y, z) to (y, z, x), saving (toFile) to
// (z, x, y), the inverse.
void SwapYZAxes(PolyMesh& mesh, bool toFile);

// True when a model path lies outside the program's own libraries: it holds
// neither "VoxStamps" nor "ToolsPresets", ASCII case ignored.
bool IsUserModelPath(const char* path);
// True when ".stl" occurs anywhere in the path, letters compared without case.
bool IsStlPath(const char* path);
// True for the formats whose files keep Z up: STL and PLY.
bool KeepsZUp(const char* path);
// The turn between the program's Y up and a Z-up file over every position,
// normal and object pivot: saving (toFile) maps (x, y, z) to (x, -z, y),
// loading to (x, z, -y), the inverse.
void LayDownForZUp(PolyMesh& mesh, bool toFile);

// Checks what the users of a mesh rely on: the polygon stream is whole, every
// corner names a position (and a texture coordinate and normal, or -1), and,
// when `decoded`, every polygon names an object and a material and UV set
// that exist (when there are any), and vertex map values and morph targets
// fit the positions. False with the first fault described in `fault`.
bool CheckMeshIndices(const PolyMesh& mesh, bool decoded, cStr* fault);

}  // namespace comms
