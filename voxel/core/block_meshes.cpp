// Coarse-block render meshes and their screen rectangles, the block mesh
// table fill, empty-cell clean-up and the render result targets.
#include "voxel/core/block_meshes.h"

#include <vector>

#include "comms/core/geometry.h"
#include "comms/render/lifetime.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/vertexformat.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {

int VoxelSurfaceShader = -1;
DynArray<BlockRectItem> BlockRectList;
VolumeObject* BlockRectVolume = nullptr;

namespace {

const comms::cRect kEmptyRect(10000, 10000, -20000, -20000);

// The cells of block (bx, by, bz) that are drawn, z-major, then y, then x.
template <class Fn>
void ForEachBlockCell(VolumeObject& volume, int32_t bx, int32_t by, int32_t bz, Fn fn) {
    const int32_t s = volume.coarseBlockSize;
    for (int32_t i = 0; i < s; ++i)
        for (int32_t j = 0; j < s; ++j)
            for (int32_t k = 0; k < s; ++k) {
                VoxelCell* c = volume.FindCell(WrapAdd(bx * s, k), WrapAdd(by * s, j), WrapAdd(bz * s, i));
                if (!c || !c->mesh || (c->flags & kCellMark)) continue;
                fn(c);
            }
}

void UniteStoredRect(comms::cRect& r, const CellMesh& mesh) {
    const int16_t* s = mesh.screenRect;
    if (s[2] > 0) r.Union(comms::cRect(float(s[0]), float(s[1]), float(s[2]), float(s[3])));
}

}  // namespace

int VoxelSurfaceVertexFormat() {
    static int format = -1;
    static uint32_t generation = 0;
    if (!comms::cRender::GetRenderer()) return -1;
    if (generation != comms::cRender::RendererGeneration()) {
        comms::VertexFormatDesc desc;
        comms::BuildVoxelSurfaceFormat(desc);
        format = comms::cRender::RegisterVertexFormat(&desc);
        generation = comms::cRender::RendererGeneration();
    }
    return format;
}

comms::StaticMesh* VolumeObject::MergeBlockMesh(int32_t bx, int32_t by, int32_t bz, comms::cRect& rect,
                                                VolumeBox& box) {
    thread_local DynArray<CellMesh*> listed;
    listed.NValues = 0;
    rect = kEmptyRect;
    int64_t vertexTotal = 0, indexTotal = 0;
    ForEachBlockCell(*this, bx, by, bz, [&](VoxelCell* c) {
        box.Grow(c->mesh->bounds);
        vertexTotal += c->mesh->vertices.Count();
        indexTotal += c->mesh->indices.Count();
        listed.Add(c->mesh);
        UniteStoredRect(rect, *c->mesh);
    });
    if (vertexTotal == 0 || indexTotal == 0) return nullptr;
    auto* mesh = new comms::StaticMesh();
    // The vertex array is sized here from the record the cell meshes are
    // written as, whatever the renderer (if any) reports for the format.
    mesh->Create(0, int(indexTotal), VoxelSurfaceVertexFormat());
    mesh->stride = int(sizeof(CellRenderVertex));
    mesh->vertexCapacity = int(vertexTotal);
    auto* vertices = static_cast<CellRenderVertex*>(mesh->GetVertices());
    // 32-bit indices once the block may hold more vertices than 16 bits name.
    void* triangles = mesh->GetVertexCapacity() >= 65000 ? static_cast<void*>(mesh->GetIndices32())
                                                          : static_cast<void*>(mesh->GetIndices16());
    for (int i = 0; i < listed.Count(); ++i) AppendCellMeshToRenderMesh(*mesh, vertices, triangles, *listed[i]);
    return mesh;
}

void VolumeObject::UploadBlockMesh(comms::StaticMesh* mesh) {
    if (!mesh) return;
    if (comms::cRender::GetRenderer()) {
        mesh->UploadBuffers();
        if (VoxelSurfaceShader >= 0) mesh->SetShader(VoxelSurfaceShader);
    } else {
        mesh->shader = VoxelSurfaceShader;
    }
}

comms::StaticMesh* VolumeObject::BuildBlockMesh(int32_t bx, int32_t by, int32_t bz, comms::cRect& rect,
                                                VolumeBox& box) {
    comms::StaticMesh* mesh = MergeBlockMesh(bx, by, bz, rect, box);
    UploadBlockMesh(mesh);
    return mesh;
}

void VolumeObject::UpdateBlockScreenRect(int32_t bx, int32_t by, int32_t bz, BlockMeshEntry& entry) {
    entry.stamp = VoxelChangeCounter;
    comms::cRect r = kEmptyRect;
    ForEachBlockCell(*this, bx, by, bz, [&](VoxelCell* c) {
        c->UpdateScreenRect(VoxelChangeCounter);
        UniteStoredRect(r, *c->mesh);
    });
    const comms::cRect out = r.width > 0 ? r : comms::cRect(-10000, -10000, 0, 0);
    entry.rect[0] = out.x, entry.rect[1] = out.y, entry.rect[2] = out.width, entry.rect[3] = out.height;
}

void VolumeObject::BuildAllBlockMeshes() {
    UpdateSceneBounds();
    const int32_t s = coarseBlockSize;
    int32_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = minCell[a] / s - (minCell[a] < 0 ? 1 : 0);
        hi[a] = maxCell[a] / s;
    }
    for (int32_t bz = lo[2]; bz <= hi[2]; ++bz)
        for (int32_t by = lo[1]; by <= hi[1]; ++by)
            for (int32_t bx = lo[0]; bx <= hi[0]; ++bx) {
                comms::cRect rect(0, 0, 0, 0);
                VolumeBox box = VolumeBox::Empty();
                comms::StaticMesh* mesh = BuildBlockMesh(bx, by, bz, rect, box);
                const UniKey3 key = KeyOf(bx, by, bz);
                // The block's old entry is replaced, not stacked: it would
                // leak and be drawn twice; a block without triangles now
                // loses its entry.
                UniHash<UniKey3, BlockMeshEntry>::Iterator it;
                blockMeshes.BeginKey(key, it);
                while (BlockMeshEntry* old = blockMeshes.NextValue(it)) {
                    delete old->mesh;
                    old->mesh = nullptr;
                }
                blockMeshes.RemoveNth(key, -1);
                if (!mesh) continue;
                BlockMeshEntry entry;
                entry.mesh = mesh;
                entry.rect[0] = rect.x, entry.rect[1] = rect.y, entry.rect[2] = rect.width,
                entry.rect[3] = rect.height;
                entry.box = box;
                entry.stamp = VoxelChangeCounter;
                blockMeshes.PushFront(key, entry);
            }
}

void RefreshBlockRectBody(int i) {
    if (i < 0 || i >= BlockRectList.Count() || !BlockRectVolume) return;
    const BlockRectItem& item = BlockRectList[i];
    if (!item.entry || item.entry->stamp == VoxelChangeCounter) return;
    BlockRectVolume->UpdateBlockScreenRect(item.bx, item.by, item.bz, *item.entry);
}

void VolumeObject::DropEmptyCells() {
    std::vector<CellKey> empty;
    CellTable::Iterator it;
    cells.Begin(it);
    for (int i = cells.NextIndex(it); i >= 0; i = cells.NextIndex(it)) {
        const CellTable::Node* node = cells.NodeAt(i);
        const VoxelCell* c = node->value;
        // A cell with a backup copy still carries the edit's undo state.
        if (c && !c->samples && c->uniform == 0 && !c->mesh && !c->backup)
            empty.push_back({int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)});
    }
    if (!empty.empty()) {
        for (const CellKey& k : empty) RemoveCell(k.x, k.y, k.z);
        octree.ClearOctreeLevels();
        octreeRebuild = 1;
    }
    samplePool.Compact();
    cellPool.Compact();
    meshPool.Compact();
}

// ---------------------------------------------------------------------------
// Render results

void RenderResultTargets::Release() {
    for (int& t : textures) {
        if (t != -1 && comms::cRender::GetRenderer()) comms::cRender::DeleteTexture(t);
        t = -1;
    }
    frameCounter = 0;
}

void RenderResultTargets::Clear(bool release) {
    if (release) Release();
    if (textures[0] != -1 && comms::cRender::GetRenderer()) {
        comms::cRender::PushRenderTargets(&textures[0], 1, -1, nullptr, false);
        const comms::cColor clear(0, 0, 0, 0);
        comms::cRender::ClearBuffers(true, true, &clear, 1.0f);
        comms::cRender::SetWorldMatrix(comms::cMat4::Identity);
        comms::cRender::PopRenderTargets();
    }
    frameCounter = 0;
    name.Set("");
}

}  // namespace voxel
