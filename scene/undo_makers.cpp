// The table of undo makers: one per tag, added in their dispatch order. Rows
// whose records belong to tools not built here join at their places.
#include "paint/pattern_distortion.h"
#include "paint/stroke_shapes.h"
#include "paint/texture_layout_tools.h"
#include "scene/paint_undo.h"
#include "retopo/undo_groups.h"
#include "scene/undo_store.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/primitives.h"
#include "voxel/vox_tree.h"

namespace scene {

void CreateUndoMakers() {
    AddUndoMaker(NewSurfaceUndo());   // "MESH"
    AddUndoMaker(NewFreezeUndo());    // "FRIZ"
    AddUndoMaker(NewLayersUndo());    // "LR01"
    AddUndoMaker(NewCurvesUndo());    // "CURV"
    AddUndoMaker(NewVertUndo());      // "VERT"
    AddUndoMaker(NewVertSelUndo());   // "VSEL"
    // "CLMS" follows here.
    AddUndoMaker(paint::NewOffsetUndo());  // "OFST"
    // "UVTW" follows here.
    AddUndoMaker(voxel::NewVolumeUndo());  // "VOL3"
    AddUndoMaker(NewPlanePicUndo());  // "SUPL"
    // "SIMG" follows here.
    AddUndoMaker(voxel::NewVoxFlipUndo());  // "VFLI"
    AddUndoMaker(paint::NewDistortUndo());  // "DSTR"
    AddUndoMaker(NewPolyHideUndo());  // "PHID"
    AddUndoMaker(voxel::NewVoxPrimUndo());  // "VPRM"
    paint::AddToolUndoMakers();       // "SCUN"
    AddUndoMaker(NewFullFaceUndo());  // "FFUN"
    // "SFUN", "TRUN" follow here.
    AddUndoMaker(NewLocalUndo());     // "LOCL"
    AddUndoMaker(retopo::NewChunkDrop());  // "CHNK"
}

}  // namespace scene
