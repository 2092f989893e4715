// Feeds arbitrary bytes to the scene loader as a ".qx" file, with every tool
// registered as at start-up, so that the voxel tool's chunks ("VOL3",
// "VCSH", "MVSV", "CVSV", "OLCO", "RFSV") and the freeze tool's reach their
// readers beside the model's own. A damaged scene loads what is sound and
// nothing may crash, hang, leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/app_state.h"
#include "fuzz/fuzz_files.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/file/scene_files.h"
#include "scene/model/elements.h"
#include "voxel/data/volume_records.h"
#include "voxel/settings/render_params.h"
#include "voxel/tool/voxel_tool.h"

namespace {

// Off for the warm-up, which writes the seeds only to load them.
bool g_keepSeeds = true;

void Save(scene::PaintScene& s, const char* name) {
    const std::string path = fuzz_files::PathOf(name);
    if (!scene::SaveSceneFile(s, path.c_str())) std::exit(1);
    if (g_keepSeeds) fuzz_files::KeepSeed(path, name);
}

void WriteSeeds() {
    fuzz_app::Begin();
    {  // a painted model and two volumes
        fuzz_app::ResetVolumes();
        scene::PaintScene s;
        fuzz_app::BuildPaintedModel(s);
        voxel::CurrentVolume = fuzz_app::SculptedVolume("Clay", 0);
        fuzz_app::SculptedVolume("Rock", 2);
        Save(s, "painted_two_volumes.qx");
    }
    {  // one volume parked in its cache file, which the scene carries
        fuzz_app::ResetVolumes();
        scene::PaintScene s;
        voxel::VolumeObject* parked = fuzz_app::SculptedVolume("Parked", 3);
        voxel::CurrentVolume = fuzz_app::SculptedVolume("Open", 4);
        if (!voxel::WriteVolumeCacheFile(*parked)) std::exit(1);
        Save(s, "cached_volume.qx");
    }
    {  // the model alone
        fuzz_app::ResetVolumes();
        scene::PaintScene s;
        fuzz_app::BuildPaintedModel(s);
        Save(s, "model.qx");
    }
    {  // every chunk kind the writer makes: the model with its source
       // positions, subdivision weights, locked normals, a vertex map and its
       // type, the exchange's return path, and a volume
        fuzz_app::ResetVolumes();
        scene::PaintScene s;
        fuzz_app::BuildPaintedModel(s);
        for (const scene::SceneVertex& v : s.Vertices) s.SourcePositions.Add(v.Position);
        for (int k = 0; k < 4; ++k) s.SubdivisionWeights.Add(scene::SubdivisionWeight{k, k + 1, 0.25f * float(k)});
        s.LockedNormals.Set(1, true);
        s.LockedNormals.Set(5, true);
        auto* type = new scene::VMapType();
        type->Name.Set("weight");
        type->Type = 0x57474854;
        s.VMapTypes.Add(type);
        s.VertexMapValues.Add(3u, scene::VertexMapValue{{0, 1, 2, 3, 4, 5}});
        s.ExchangeReturnPath.Set("Exchange/return");
        voxel::CurrentVolume = fuzz_app::SculptedVolume("Clay", 5);
        Save(s, "every_chunk.qx");
    }
    fuzz_app::ResetVolumes();
}

// Loads a file into the one scene and lets go of what the load read.
void LoadAndLetGo(const char* path) {
    // One scene for every input, as the program loads each file into its
    // one scene: the load empties it first, and its large tables are made
    // once rather than at each input.
    static scene::PaintScene& s = *new scene::PaintScene();
    (void)scene::LoadSceneFile(s, path);
    // What the load read is let go before the input ends rather than by the
    // next load: the scene, the list of what it lost, and the retopo meshes
    // the retopo and UV tools read from their chunks. The fuzzer counts each
    // input's allocations against its frees and runs an input again when
    // more stays allocated; held over to the next input, this state made
    // about a quarter of all runs such repeats.
    s.Clear(true);
    scene::ForgetLastSceneLoad();
    retopo::GlobalRetopoTool().ResetState();
    retopo::GlobalUVMapTool().ResetState();
    // Likewise the voxel tool's curves and the render tool's extra lights
    // that the input's chunks filled (the next scene's clear resets both
    // before it reads anything), and the list of material names, which is
    // made anew from the emptied scene. Left over, they had the fuzzer run
    // one input in five again for its leak check.
    voxel::GetVoxelTool().Curves.Clear();
    voxel::GetVoxelTool().TextCurves.Clear();
    voxel::ResetExtraLights();
    scene::RebuildMaterialTypeList(s);
    // And the vertex map table's storage, which the scene's clear keeps for
    // the next load and which a vertex map chunk's reader frees before it
    // reads: held over, it was freed by whichever later input read such a
    // chunk, and made anew by the one after, so that nine in ten of the
    // inputs the fuzzer ran again were ones reading a vertex map.
    s.VertexMapValues.Free();
}

// The words of the load's loss messages, one for each kind of chunk, are
// looked up once and kept by the text tables. Asked for here, before the
// first input, they are not counted against the first input that names each
// kind, which the fuzzer would otherwise run again for its leak check.
void LookUpChunkWords() {
    for (const char* tag : {"MESH", "RNDR", "NSYZ", "NBLN", "MSSK", "PAUV", "MEAS", "CAMP", "LNRM", "EPTH",
                            "SYPL", "SSPC", "LR01", "MTLS", "MTEX", "OBJS", "RNTS", "UVST", "SUBD", "VMAP",
                            "VMTP", "POS0", "UVS0", "SAR7", "SAR6", "SAR5", "MAQ2", "MAQ1", "PBF1", "SURF",
                            "SUR1", "SUR2", "SUR9", "VOL3", "VOLH", "VCSH", "VCUR", "STIL", "CLMS", "????"})
        (void)scene::DescribeSceneChunk(tag);
}

// Before the first input: the chunk words, and one load of each seed, so that
// what the program makes once and keeps (the class names of the scene's
// lists, the tools' tables, the first volume's caches) is made here, not
// counted against the first input that reaches it, which the fuzzer would
// run again and follow with a full leak check.
void WarmUp() {
    g_keepSeeds = false;
    WriteSeeds();
    g_keepSeeds = true;
    LookUpChunkWords();
    // The parked volume's cache file first: each load's end empties "Cache".
    for (const char* name : {"cached_volume.qx", "painted_two_volumes.qx", "model.qx", "every_chunk.qx"}) {
        const std::string path = fuzz_files::PathOf(name);
        fuzz_app::Begin();
        LoadAndLetGo(path.c_str());
        fuzz_app::End();
        std::remove(path.c_str());
    }
}

}  // namespace

// A scene's inputs differ a hundredfold in what they cost: a damaged header
// stops the load at once, a whole scene builds its volumes and texel grids.
// libFuzzer's input schedule is told to weigh each input by its time, so
// that the quick variants of what the corpus reaches are mutated more and
// more inputs run in the same time; over 5 minutes the corpora it makes
// reach as much of the program as those of the plain schedule.
QUIL_FUZZ_SEEDS_THEN_WITH_FLAGS(WriteSeeds, WarmUp, {"-entropic_scale_per_exec_time=1"})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    fuzz_app::Begin();
    const std::string path = fuzz_files::Put("input.qx", data, size);
    LoadAndLetGo(path.c_str());
    fuzz_app::End();
    return 0;
}
