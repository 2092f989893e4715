#include "scene/model/paint_scene.h"

#include <new>

#include "scene/model/backup_item.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/mesh/micro_vertex_grid.h"

namespace scene {

PaintScene AppScene;
float SceneReferenceLength = 0;
PaintScene* CurrentPaintScene = &AppScene;

void FacePatch::FreeBuffers() {
    if (MicroVertices) ::operator delete(MicroVertices);
    MicroVertices = nullptr;
    FaceTexelList::Free(TexelList);
    TexelList = nullptr;
    for (FaceLayerBlock& b : LayerBlocks)
        if (b.Data) ::operator delete(b.Data);
    FreeLayerBlocks();
    CachedSnapshot = nullptr;
}

void FacePatch::FreeLayerBlocks() { LayerBlocks.Free(); }

FaceLayerBlock* FacePatch::FindLayerBlock(int layerId) {
    for (FaceLayerBlock& b : LayerBlocks)
        if (b.LayerID == layerId) return &b;
    return nullptr;
}

PaintScene::PaintScene()
    : NormalsDirty(false),
      MeshesDirty(false),
      ExchangeSkipImport(false),
      ExchangeSkipExport(false),
      ExchangeImportActive(false),
      WhiteTexture(-1),
      DrawVariant(0),
      ActiveMaterial(0),
      ActiveTextureSet(0),
      TextureWidth(0),
      TextureHeight(0),
      PreviewImageIndex(-1),
      PreviewTexture(-1),
      PolygonCount(0),
      ModelShift(0.0f, 0.0f, 0.0f),
      VertexMapValues(3517),
      LinkedCorners(3517),
      CornerEdges(1212347),
      FaceCorners(1470993),
      PolygonCorners(1470993),
      DirtyFaces(3000),
      EdgeFaces(1470993),
      CellFaces(1470993),
      CellBounds(4093),
      CoarseCellBounds(4093),
      CoarseCellFaces(1470993),
      CoarseCellFlags(1470993),
      CoarseCellRecords(1470993),
      CellDrawEntries(3517),
      UVGridFaces(3517),
      Bounds(comms::cVec3(1e11f, 1e11f, 1e11f), comms::cVec3(-1e11f, -1e11f, -1e11f)),
      CellSize(1.0f),
      DisplayScale(1.0f),
      FaceLayerData(3000),
      CurrentLayerId(0) {}

PaintScene::~PaintScene() {
    // At exit the application's scene goes after globals it would otherwise
    // empty: a scene being destroyed touches only its own members.
    Destroying = true;
    Clear(true);
    DiscardFaceLayerData();
    // The members go in reverse declaration order; each table frees its own
    // nodes and buckets, each element array deletes its elements.
}

}  // namespace scene
