// The table of undo makers: one per tag, added in their dispatch order. Rows
// whose records belong to tools not built here join at their places.
#include "paint/strokes/pattern_distortion.h"
#include "paint/transform/still_image.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/texture_layout_tools.h"
#include "scene/file/paint_undo.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/undo_groups.h"
#include "scene/file/undo_store.h"
#include "ui/commands/uv_tweak_undo.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/primitives/primitives.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/extensions/fit_tool.h"
#include "voxel/extensions/ptex_resolution.h"

namespace scene {

void CreateUndoMakers() {
    AddUndoMaker(NewSurfaceUndo());   // "MESH"
    AddUndoMaker(NewFreezeUndo());    // "FRIZ"
    AddUndoMaker(NewLayersUndo());    // "LR01"
    AddUndoMaker(NewCurvesUndo());    // "CURV"
    AddUndoMaker(NewVertUndo());      // "VERT"
    AddUndoMaker(NewVertSelUndo());   // "VSEL"
    AddUndoMaker(retopo::NewRetopoUndo());  // "CLMS"
    AddUndoMaker(paint::NewOffsetUndo());  // "OFST"
    // "UVTW" follows here.
    AddUndoMaker(voxel::NewVolumeUndo());  // "VOL3"
    AddUndoMaker(NewPlanePicUndo());  // "SUPL"
    AddUndoMaker(paint::NewStillImgUndo());  // "SIMG"
    AddUndoMaker(voxel::NewVoxFlipUndo());  // "VFLI"
    AddUndoMaker(paint::NewDistortUndo());  // "DSTR"
    AddUndoMaker(NewPolyHideUndo());  // "PHID"
    AddUndoMaker(voxel::NewVoxPrimUndo());  // "VPRM"
    paint::AddToolUndoMakers();       // "SCUN"
    AddUndoMaker(NewFullFaceUndo());  // "FFUN"
    AddUndoMaker(voxel::NewSelFaceUndo());  // "SFUN"
    AddUndoMaker(retopo::NewTransformerUndo());  // "TRUN"
    AddUndoMaker(NewLocalUndo());     // "LOCL"
    AddUndoMaker(retopo::NewChunkDrop());  // "CHNK"
    AddUndoMaker(voxel::NewFitStateUndo());  // "FITT": the fit tool's pairs
    AddUndoMaker(ui::NewUVTweakUndo());  // "UVTW"
    AddUndoMaker(NewLayerFieldUndo());  // "LFUN"
}

}  // namespace scene
