#pragma once
// What the foreign scene targets share: the FBX and Collada mesh codecs in
// the registry, the reader spawner that forks the child process which reads
// a file, smaller limits for that child (so that a run away allocation ends
// it well inside the fuzzer's own limits), and a small mesh that the seed
// writers save.

#include <cstdint>
#include <memory>
#include <string>

#include "ClassEngine/child_run.h"
#include "comms/core/cio.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "fuzz/fuzz_files.h"
#include "io/foreign/foreign_codecs.h"

namespace fuzz_foreign {

// Before the first input, while the process is small: the reader spawner,
// which forks the child of each read far more cheaply than this process
// could (the program starts one in the same way).
inline void StartReaders() { childrun::StartSpawner(); }

inline void Begin() {
    static const bool done = [] {
        fuzz_files::Folder();
        if (!comms::cMeshIO::FindCodec("x.fbx")) comms::cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
        if (!comms::cMeshIO::FindCodec("x.dae")) comms::cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
        childrun::SetReadingLimitsForTesting({uint64_t(512) << 20, 10.0});
        return true;
    }();
    (void)done;
}

// Two objects (a quad and a triangle) on two materials, with texture
// coordinates, normals and a texture on the first material.
inline void MakeMesh(comms::PolyMesh& mesh) {
    using namespace comms;
    for (const char* name : {"Box", "Lid"}) {
        MeshObjectInfo o;
        o.Name.Set(name);
        mesh.objects.Add(o);
    }
    cMeshMaterial red, blue;
    red.Name.Set("Red");
    red.TextureSlots[0].Path.Set("maps/wood.png");
    blue.Name.Set("Blue");
    mesh.materials.Add(red);
    mesh.materials.Add(blue);
    const float pts[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}};
    for (const auto& p : pts) {
        mesh.positions.Add(cVec3(p[0], p[1], p[2]));
        mesh.uvs.Add(cVec2{p[0], p[1]});
    }
    mesh.normals.Add(cVec3(0, 0, 1));
    mesh.AddHeader(4, MakeMaterialWord(0, 0), 0);
    for (int k = 0; k < 4; ++k) mesh.AddCorner(k, k, 0);
    mesh.AddHeader(3, MakeMaterialWord(1, 0), 1);
    for (int k : {0, 1, 4}) mesh.AddCorner(k, k, 0);
}

// Writes the mesh with the codec of the extension and keeps the file as a
// seed (after the pick byte when pick >= 0).
inline void KeepMeshSeed(const char* extension, const char* seedName, int pick = -1) {
    comms::PolyMesh mesh;
    MakeMesh(mesh);
    const std::string path = fuzz_files::PathOf((std::string("seed.") + extension).c_str());
    if (!comms::cMeshIO::SaveMesh(&mesh, path.c_str())) std::exit(1);
    if (pick >= 0)
        fuzz_files::KeepSeedPicked(uint8_t(pick), path, seedName);
    else
        fuzz_files::KeepSeed(path, seedName);
}

// Loads a file through the registry; a mesh that loads must be sound.
inline void LoadChecked(const std::string& path) {
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(path.c_str()));
    if (!mesh) return;
    comms::cStr fault;
    if (!comms::CheckMeshIndices(*mesh, true, &fault)) __builtin_trap();
}

}  // namespace fuzz_foreign
