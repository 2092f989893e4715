#pragma once
// Small cell meshes of surface-mode volumes: vertices and triangles placed
// by hand in the cells of volumes that stand in VolumeList.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "app/frame/paint_room_state.h"
#include "scene/file/undo_store.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel_fixture.h"

namespace voxel::testing {

class SurfaceScene : public VoxelScene {
public:
    static VolumeObject* NewSurfaceVolume() {
        VolumeObject* v = NewVolume();
        v->surfaceMode = 1;
        return v;
    }
    // The cell's mesh, cell and mesh made when missing.
    static CellMesh& MeshAt(VolumeObject& v, int x, int y, int z) {
        VoxelCell* cell = v.GetCell(x, y, z, true);
        cell->EnsureMesh();
        return *cell->mesh;
    }
    static int Vertex(CellMesh& m, float x, float y, float z, float nx = 0, float ny = 0, float nz = 1,
                      uint16_t mask = 0, uint16_t edge = kNoLatticeEdge) {
        CellVertex v{{x, y, z}, {nx, ny, nz}, edge, mask};
        return m.vertices.Add(v);
    }
    static void Triangle(CellMesh& m, int a, int b, int c) {
        for (int i : {a, b, c}) m.indices.Add(uint16_t(i));
    }
    static float Length(const float* n) { return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]); }
    // The cell's value in the cell dirty grid, 0 when unmarked.
    static uint32_t Dirty(VolumeObject& v, int x, int y, int z) {
        const uint32_t* d = v.cellDirty.Get(KeyOf(x, y, z));
        return d ? *d : 0;
    }
    // Level-0 octree nodes from the meshes' vertices, then the levels above.
    static void BuildOctree(VolumeObject& v) {
        VolumeObject::CellTable::Iterator it;
        v.cells.Begin(it);
        while (auto* node = v.cells.NextNode(it)) {
            if (!node->value || !node->value->mesh) continue;
            VolumeBox box = VolumeBox::Empty();
            const CellMesh& m = *node->value->mesh;
            for (int i = 0; i < m.vertices.Count(); ++i) box.Grow(m.vertices[i].position);
            v.octree.SetNode(0, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), box);
        }
        v.octree.Update(v);
    }
};

// A surface scene whose changes write real undo steps: an empty undo store
// with the makers registered, voxel undo on, no stroke running.
class UndoSurfaceScene : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        VoxelUndoSuspended = false;
        VoxelUndoFlagsOnly = false;
        app::PaintRoom().strokeActive = false;
    }
    void TearDown() override {
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        SurfaceScene::TearDown();
    }
};

}  // namespace voxel::testing
