#pragma once
// The program state the scene-side targets start from: every tool registered
// as at start-up (the voxel tool with its savers, the freeze tool), the
// volumes and layer tree emptied before each input, and the small painted
// model and sculpted volumes that the seed writers save.

#include <cstring>

#include <tbb/global_control.h>

#include "comms/core/math.h"
#include "fuzz/fuzz_files.h"
#include "paint/layers/layers.h"
#include "paint/tools/register_tools.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "tests/scene/quad_grid_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"

namespace fuzz_app {

inline void RegisterProgram() {
    static const bool done = [] {
        // One input at a time on one thread: the parallel loops of a small
        // scene cost more in waking workers than they share out.
        static tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        // A texel store of 4096 x 4096 texels takes 2 GB and 24 s under the
        // sanitizers, more than the targets' memory and time limits; a
        // header naming more than 2048 x 2048 texels is refused here as one
        // naming a size no store can have (the largest stores are tested by
        // the unit tests).
        scene::SetLargestStoreTexels(int64_t(1) << 22);
        scene::RegisterPaintSceneClasses();
        paint::RegisterAllTools();
        return true;
    }();
    (void)done;
}

// No volume, an empty layer tree, no current volume.
inline void ResetVolumes() {
    using namespace voxel;
    VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
    VoxLayerTree.volume = nullptr;
    VoxLayerTree.Visible = true;
    VolumeList.ResetMembers(&VolumeList);
    CurrentVolume = nullptr;
    BackedUpVolume = nullptr;
    SurfaceJob.cancel = 0;
}

// Before each input and seed writer: the working folder, the program's
// tools, no volume.
inline void Begin() {
    fuzz_files::Folder();
    RegisterProgram();
    ResetVolumes();
}

// After each input: no volume, no undo step, and no cache file left for the
// next.
inline void End() {
    ResetVolumes();
    scene::ClearUndoStore();
    fuzz_files::EmptySubFolder("Cache");
}

// A volume in surface mode in VolumeList and under the tree's root: a cell of
// varied samples whose mesh has ids and two colour layers (one with
// specular), a uniform cell, and a second mesh cell further out.
inline voxel::VolumeObject* SculptedVolume(const char* name, int salt) {
    using namespace voxel;
    auto* v = new VolumeObject();
    VolumeList.Add(v);
    v->name.Set(name);
    v->surfaceMode = 1;
    for (int cell = 0; cell < 2; ++cell) {
        VoxelCell* c = v->GetCell(cell * 5 - 1, salt, 3, true);
        c->samples = v->AllocSampleBlock();
        for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(i * 97 + salt);
        c->EnsureMesh();
        for (int i = 0; i < 4; ++i) {
            CellVertex vertex{{float(i), 1, float(salt)}, {0, 0, 1}, i == 3 ? uint16_t(5) : kNoLatticeEdge,
                              uint16_t(i * 1000)};
            c->mesh->vertices.Add(vertex);
            c->mesh->vertexIds.Add(uint32_t(40 + i + 8 * cell) | (i == 1 ? kLatticeEdgeIdBit : 0u));
        }
        for (uint16_t t : {0, 1, 2, 1, 3, 2}) c->mesh->indices.Add(t);
        for (int32_t key : {-1, 7}) {
            CellMeshLayer entry{};
            entry.Key = key;
            c->mesh->layers.Add(entry);
            CellMeshLayer& e = c->mesh->layers[c->mesh->layers.Count() - 1];
            for (int i = 0; i < 4; ++i) e.Colors.Add(0xFF000000u | uint32_t(key * 16 + i));
            if (key == 7)
                for (int i = 0; i < 4; ++i) e.Specular.Add(uint32_t(100 + i));
        }
    }
    v->GetCell(0, 0, 0, true)->uniform = 0xFFFF;
    auto* b = new VoxTreeBranch();
    b->volume = v;
    b->Level = VoxLayerTree.Level + 1;
    b->Name.Set(name);
    b->VobID = v->volumeId;
    VoxLayerTree.ChildObjects.Add(b);
    return v;
}

// A painted model: 2 x 2 quads on one material and render target with a
// 32 x 32 texel store, two paint layers, every face a 4 x 4 patch of
// micro-vertices with colour and depth in both layers, a frozen face and a
// partly frozen one, and texels with colour, depth, specular and freeze.
inline void BuildPaintedModel(scene::PaintScene& s) {
    using namespace scene;
    scene_testing::BuildQuadGrid(s, 2);
    for (const SceneVertex& v : s.Vertices) s.Bounds.Extend(v.Position + s.ModelShift);
    s.TextureWidth = s.TextureHeight = 32;
    auto* m = new OneMaterial();
    m->Name.Set("Skin");
    s.Materials.Add(m);
    auto* set = new RTUVSet();
    set->Name.Set("Skin");
    auto* entry = new OneMtlInUVSet();
    entry->MtlIndex = 0;
    set->MtlsList.Add(entry);
    s.UVSets.Add(set);
    auto* rt = new MRenderTarget();
    rt->Name.Set("Skin");
    rt->rtSizeX = rt->rtSizeY = 32;
    s.RenderTargets.Add(rt);
    const int base = paint::AddLayer(s, true, -1, -1);
    const int top = paint::AddLayer(s, true, -1, -1);
    s.GetLayerById(top)->ColorOp = 3;
    s.GetLayerById(top)->Name.Set("Paint");
    for (int f = 0; f < s.Faces.NValues; ++f) {
        FacePatch& p = s.Faces[f];
        p.Material = 0;
        p.RenderTarget = p.TextureSet = 0;
        p.Width = p.Height = 4;
        p.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(16 * sizeof(PatchMicroVertex)));
        std::memset(static_cast<void*>(p.MicroVertices), 0, 16 * sizeof(PatchMicroVertex));
        for (int k = 0; k < 16; ++k) {
            p.MicroVertices[k].Freeze = f == 3 ? 1.0f : f == 2 ? float(k) / 16.0f : 0.0f;
            p.MicroVertices[k].BaseNormal = comms::cVec3(0, 0, 1);
        }
        for (int id : {base, top}) {
            FaceLayerBlock b{};
            b.LayerID = id;
            b.Layer = s.GetLayerById(id);
            b.Data = static_cast<LayerMicroVertex*>(::operator new(16 * sizeof(LayerMicroVertex)));
            const int q = f % 2, r = f / 2;
            for (int k = 0; k < 16; ++k) {
                const comms::cVec3 at(float(q) + float(k % 4) / 3.0f, float(r) + float(k / 4) / 3.0f, 0.0f);
                b.Data[k] = {id == base ? at : comms::cVec3(0, 0, 0.01f * float(k)), 0x80102030u + uint32_t(k * 7 + id),
                             1.0f, 0.0f};
            }
            p.LayerBlocks.Add(b);
        }
        s.UpdateFreezeState(f);
    }
    rt->Grid = new MicroVertexGrid();
    if (!rt->Grid->Init(32, 32)) return;
    rt->Grid->Scene = &s;
    rt->Grid->Build(s, 0, false);
    TileCursor cursor;
    rt->Grid->GetTile(cursor, 3, 3, true, false, false);
    if (MicroVertexTile* tile = rt->Grid->TileAt(0, 0)) {
        tile->Texels[7].Freeze = 9;
        for (int id : {base, top}) {
            TileLayerEntry* e = tile->FindLayer(s, s.GetLayerById(id), true);
            e->Texels[5].Depth = 0.5f + float(id);
            e->Texels[6].Colour = 0xFF00FF00u;
            e->Texels[7].Specular = 200;
        }
    }
    s.ActiveTextureSet = 0;
    s.CellSize = s.ComputeCellSize(s.Bounds);
    s.PutFacesInCells();
    s.SetupUVIds();
}

}  // namespace fuzz_app
