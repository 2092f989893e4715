#pragma once
// The paint layers: the layer list of the paint model, each face's blocks of
// layer data, and compositing. Layers are named by their LayerID; position 0
// of the list is the bottom layer.

#include <atomic>
#include <cstdint>

#include "ClassEngine/dynarray.h"

class _str;

namespace scene {
class PaintScene;
class OneLayerInfo;
class MicroVertexGrid;
struct FaceLayerBlock;
struct LayerMicroVertex;
struct TileLayerEntry;
}  // namespace scene

namespace paint {

// ---- The layer list (layer_list.cpp)
// Creates a layer (blending reset, named "Layer <id>") and answers its id:
// id -1 takes one more than the largest id in the list. insertAfter -1
// appends; otherwise the layer goes directly above that position, and a
// position beyond the end inserts nothing. With makeCurrent the id becomes
// the current layer id (without touching the texel stores). An id outside
// 0..kMaxLayerId is refused with a log line and layer 0 is answered.
int AddLayer(scene::PaintScene& scene, bool makeCurrent, int insertAfter, int id);
// The first layer whose name is exactly name, or a new layer of that name
// (a null name always adds one, keeping "Layer <id>").
int FindOrAddLayerByName(scene::PaintScene& scene, bool makeCurrent, const char* name);
// Makes id the current layer, in every render target's texel store too.
void SetCurrentLayer(scene::PaintScene& scene, int id);
// Visible of the layer (created when missing).
bool IsLayerVisible(scene::PaintScene& scene, int id);
// Some sub-object and some material of the scene are visible.
bool HasVisibleContent(const scene::PaintScene& scene);
// Refills the enumerator "$LRLINKAGELIST" from the list: "NO_LINK" (-1),
// then each layer's name with its id, a name held once (the later layer's).
void RefillLayerLinkList(const scene::PaintScene& scene);
// out = the current layer id in decimal, "\n", the XML text of the list.
void SaveLayerListXml(scene::PaintScene& scene, _str& out);
// What a restore of the layer list changed in the picture: the layers that
// came, went, moved among the others or changed a setting that compositing
// reads (and the layers masked by such a layer), and the faces that lost or
// reordered blocks.
struct LayerListChanges {
    DynArray<int> Layers;
    DynArray<int> Faces;
};
// Makes the layer list, the current layer id, the faces' blocks and the
// texel stores agree with such a text (nothing when it is empty or equals the
// present text): blocks beyond a face's first of layers the text lacks are
// freed, the others relinked and put in layer order. Does not recomposite;
// with changes, tells the caller what to recomposite. layer_undo.cpp.
void RestoreLayerListXml(scene::PaintScene& scene, const char* text, LayerListChanges* changes = nullptr);
// Recomposites what a restore changed: every listed layer that the list
// still holds (its tiles, faces and volumes) and the listed faces.
void RecompositeLayerListChanges(scene::PaintScene& scene, const LayerListChanges& changes);
// Pushes the "LR01" undo step of the pending layer-list text (LayerListXml,
// the empty text when none) with layerId, then empties the pending text.
void WriteLayersUndo(scene::PaintScene& scene, int layerId);
// In every face with micro-vertices: frees the blocks from block 1 on whose
// layer is not in the list, points every block at its layer and orders the
// blocks by layer position. layer_undo.cpp.
// With touched, the faces whose blocks were freed or reordered are added.
void ReconcileFaceBlocks(scene::PaintScene& scene, DynArray<int>* touched = nullptr);
// Orders one face's blocks by layer position (repeated neighbour swaps).
void OrderFaceBlocks(scene::PaintScene& scene, int face);

// ---- Paint a restored list leaves without its layer (layer_undo.cpp).
// While an undo or redo step is applied, the face blocks and tile entries of
// the layers a restored list lacks are kept aside instead of freed: the other
// steps of the same undo (the face and the tile step of one command) take
// their reverse records from them, so that redo gets that paint back. Freed
// when the undo or redo ends (FreeDetachedLayerData), at once otherwise.
void DetachFaceBlock(int face, int layerId, scene::LayerMicroVertex* data);
void DetachTileEntry(const scene::MicroVertexGrid* grid, int tx, int ty, scene::TileLayerEntry* entry);
// The samples kept aside for the face or tile, or null.
const scene::LayerMicroVertex* DetachedFaceBlock(int face, int layerId);
const scene::TileLayerEntry* DetachedTileEntry(const scene::MicroVertexGrid* grid, int tx, int ty, int layerId);
void FreeDetachedLayerData();
// The layer list as it was when the outermost undo or redo began (kept by
// the undo store, KeepListBeforeUndo): the reverse record of every step of
// that undo carries it, so that a step applied after another of the same
// undo (or a layer made for a moment by one of them) does not give the
// reverse a list the scene never had. Outside an undo, the present list.
void KeepListBeforeUndo(scene::PaintScene& scene);
void ListBeforeUndo(scene::PaintScene& scene, _str& out);

// ---- Layer stack commands (layer_commands.cpp). Each keeps the list, the
// index, the face blocks, the texel-store entries and the volumes in step
// and leaves the current layer as it is.
// Records the layer's data of every face that holds it and of every tile
// into the pending surface undo step, and captures the list text.
void BackupLayerForUndo(scene::PaintScene& scene, int layerId);
void SetLayerVisible(scene::PaintScene& scene, int layerId, bool visible);
// A copy named "<name> copy" directly above the layer, with its settings and
// paint; an "LR01" step. Answers the copy's id.
int DuplicateLayer(scene::PaintScene& scene, int layerId);
// Exchange the layer with its lower (upper) neighbour; an "LR01" step. The
// bottom (top) layer and an id not in the list change nothing, no step.
void MoveLayerDown(scene::PaintScene& scene, int layerId);
void MoveLayerUp(scene::PaintScene& scene, int layerId);
// Puts the layer directly above (or below) targetId, at the bottom for
// targetId -1; an unknown target puts it back where it was. An "LR01" step.
void MoveLayerTo(scene::PaintScene& scene, int layerId, int targetId, bool above);
// Deletes the layer with its paint; withUndo records it first and writes a
// surface undo step.
void DeleteLayer(scene::PaintScene& scene, int layerId, bool withUndo);

// ---- Merging (layer_merge.cpp)
// Merges a visible layer into the nearest visible layer below it (a surface
// undo step first) and deletes it; a hidden layer, or one with no visible
// layer below, is only deleted; layer 0 is kept. Answers the layer that took
// the merge, or layerId.
int MergeLayerDown(scene::PaintScene& scene, int layerId);
// After a Yes to "NOT_UNDOABLE": the composite into the first visible layer
// above the bottom one, the other visible layers deleted, the undo store
// cleared. Answers that layer, -1 when there is none, the current layer when
// declined.
int MergeVisibleLayers(scene::PaintScene& scene);
// Bakes the layer's mask link into its opacity and depth and unlinks it.
void ApplyLayerMask(scene::PaintScene& scene, int layerId);
// Bakes the layer's mask and blending into its paint so that it composites
// plainly to the same look; one surface undo step.
void ApplyLayerBlending(scene::PaintScene& scene, int layerId);

// ---- Content commands (layer_content.cpp); each is one surface undo step
// of the layer's faces and tiles (pushed by the caller's next stroke end, or
// PushSurfaceUndo).
void ClearLayerDepth(scene::PaintScene& scene, int layerId);
void ClearLayerColor(scene::PaintScene& scene, int layerId);
void ClearLayerSpecular(scene::PaintScene& scene, int layerId);
void InvertLayerColor(scene::PaintScene& scene, int layerId);
void InvertLayerSpecular(scene::PaintScene& scene, int layerId);
void ColorToSpecular(scene::PaintScene& scene, int layerId);
// Fills the visible faces that are not fully frozen with the paint colour
// (by the channel switches); keepCoverage fills only where the layer has
// paint and keeps its opacity.
void FillLayer(scene::PaintScene& scene, int layerId, bool keepCoverage);
// The freeze weights become the layer's opacity (1 - it with inverse); a
// "FRIZ" step first.
void FreezeByLayerOpacity(scene::PaintScene& scene, int layerId, bool inverse);

// The application's current layer is hidden (IsLayerVisible: a missing
// layer is made).
bool CurrentLayerHidden();

// ---- Per-face layer data (layer_list.cpp)
// Held while a face block is made; never taken together with
// scene::FaceLayerDataLock.
extern std::atomic<uint8_t> FaceBlockLock;
// The face's block of the layer, or null. With create, a missing block is
// made under FaceBlockLock: its records at their defaults, the layer
// created when missing, the block put by layer position from block 1 on (the
// first block keeps its place). Null for a face without micro-vertices or an
// id outside 0..kMaxLayerId. The pointer lives until the face's block list
// next changes.
scene::FaceLayerBlock* GetFaceLayerData(scene::PaintScene& scene, int face, int layerId, bool create);
scene::FaceLayerBlock* GetCurrentLayerData(scene::PaintScene& scene, int face, bool create);
// The position of the layer with that id in the scene's layer list, -1 when
// it has none.
int LayerPosition(const scene::PaintScene& scene, int layerId);
// Removes the face's block of the layer when no record holds anything: no
// displacement, opacity at most 0.001 and specular byte 0 everywhere.
void DropEmptyFaceLayerBlock(scene::PaintScene& scene, int face, int layerId);

// ---- Compositing
// ---- Compositing (layer_composite.cpp)
// The scene's depth scale: 1024 over the diagonal of its bounding box, 1 for
// an empty or flat box.
float LayerDepthScale(const scene::PaintScene& scene);
// Blends the face's blocks, bottom first, into its micro-vertices: position
// (the first block's displacement as the base, the others through their
// depth modes), colour with the specular sum in byte 3, specular colour with
// the emissive amount in byte 3, and total opacity (Weight); writes the
// blocks' emboss. At most 1024 blocks are read. A face without micro-vertices
// is left alone.
void CompositeFaceLayers(scene::PaintScene& scene, int face);
// Refreshes everything that shows the layer: the texel-store tiles holding
// it, every face holding it (composite, dirty mark, cells, patch), the
// vertices and normals of the scene, and the volumes painted with it.
void RecompositeLayer(scene::PaintScene& scene, int layerId);
// The face part of it for a list of faces: composite, dirty mark, cells,
// patch, then the vertices and normals of the scene.
void RecompositeFaces(scene::PaintScene& scene, const DynArray<int>& faces);
// Rewrites the layer's data in the volumes, every texel store and (when the
// layer is visible and has a blend effect, or with force) every face holding
// it so that it composites plainly to the same look, then resets its
// opacities, modes, contrast, brightness, emboss and specular settings; the
// link to its mask stays. The caller recomposites the faces.
void BakeLayerBlending(scene::PaintScene& scene, int layerId, bool force);
// Its face part with the settings reset, for a caller that has baked the
// layer in the texel stores and the volumes itself (merging down does):
// baking those twice would apply the blending twice.
void BakeLayerBlendingOnFaces(scene::PaintScene& scene, int layerId, bool force);
// The face part of it, for one face.
void BakeFaceLayerBlending(scene::PaintScene& scene, int face, int layerId);

// ---- Texel fill (texel_border_fill.cpp)
// Sets every texel of the face's texel list that has covered neighbours in
// the current layer to their mean colour.
void FillFaceTexelsFromNeighbours(scene::PaintScene& scene, int face);

// ---- Layer stack files of the current export texture set (layer_files.cpp);
// each false when no file was written.
// Every layer's depth into one EXR file; every specular layer into one PSD.
bool ExportLayersToExr(scene::PaintScene& scene, const char* path);
bool ExportSpecLayersToPsd(scene::PaintScene& scene, const char* path);

}  // namespace paint
