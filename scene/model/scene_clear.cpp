#include <cfloat>
#include <new>
#include <optional>

#include "comms/render/mesh.h"
#include "scene/model/backup_item.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_drop.h"
#include "scene/file/undo_store.h"
#include "comms/core/cio.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/length_units.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/commands.h"
#include "ui/commands/scene_panels.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/layers_panel.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/user_folders.h"

namespace scene {

void ClearGlobalState(PaintScene&, int step, bool, bool) {
    switch (step) {
    case 2:
        // The bridge applications see no answer of the scene that is gone.
        for (int i = 0;; ++i) {
            const std::optional<std::string> path = ui::GetExchangePath("last_saved_qx_file.txt", i);
            if (!path) break;
            comms::cIO::RemoveFile(path->c_str());
        }
        break;
    case 4: {
        const paint::ToolResetPass pass;
        paint::ActivateToolByName("StdPen");
        for (int t = 0; t < paint::ToolCount(); ++t)
            if (paint::BasicTool* tool = paint::ToolAt(t)) tool->ResetState();
        paint::GeneralPen::MeasureScale = 1.0f;
        paint::GeneralPen::UnitsScale = 1.0f;
        break;
    }
    case 9: paint::FreeFaceBufferCache(); break;
    case 14:
        // A drag or a frame resize in progress does not outlive the scene
        // whose panels go now.
        ui::ResetWidgetTargets();
        ui::ResetScenePanels();
        break;
    default: break;
    }
}

// Emptying the scene's own members, the scene-file names and the undo store
// happens here; what lives in the other subsystems (exchange answer files,
// tools, widgets, panels) is reset by ClearGlobalState at the points of the
// clearing order.
void PaintScene::Clear(bool keepApplicationState) {
    const bool isGlobal = this == &AppScene && !Destroying;
    auto outside = [&](int step) { ClearGlobalState(*this, step, isGlobal, keepApplicationState); };

    // The layer docks show the records about to be freed.
    if (isGlobal) ui::ForgetLayerRecords();
    // Scene caches.
    outside(1);
    AuxMeshes.Clear();
    FaceBoxIndex.Clear();
    DirtyFaces.Reset();
    LinkedCorners.Reset();
    UVGridFaces.Reset();
    SourceUVs.Free();
    SourceCornerRefs.Free();
    EdgeMarks.Free();
    UVSets.ResetMembers(&UVSets);
    SubFaceLists.ResetMembers(&SubFaceLists);
    LockedNormals.Free();
    NormalsDirty = false;
    PenHit.Face = -1;
    PenHit.Hit = 0;

    if (isGlobal && !keepApplicationState) {
        LastSceneFilePath.Set("");
        // A script's answer for the file dialogs does not outlive its scene.
        ui::PendingDialogFileName().Set("");
        outside(2);
    }

    // Render targets: GPU textures (unless external), then the texel stores.
    for (int i = 0; i < RenderTargets.Count(); ++i) {
        MRenderTarget* rt = RenderTargets[i];
        if (!rt) continue;
        if (!rt->UseExternalTexture) {
            for (int t = 0; t < 3; ++t) {
                ReleaseTexture(rt->Textures[t]);
                rt->Textures[t] = -1;
            }
        }
        rt->DeleteGrid();
    }
    RenderTargets.ResetMembers(&RenderTargets);

    // Resetting the tools pushes undo steps of what they held (the reference
    // pictures' placement); the store is emptied further down in this same
    // clear, so those steps are not written.
    std::optional<UndoPushesDropped> dropped;
    if (!keepApplicationState) {
        dropped.emplace();
        outside(4);
    }

    // Drawable meshes of the cells and of the render targets.
    {
        decltype(CellDrawEntries)::Iterator it;
        CellDrawEntries.Begin(it);
        while (CellDrawEntry** entry = CellDrawEntries.NextValue(it)) delete *entry;
        CellDrawEntries.Reset();
    }
    for (comms::StaticMesh* mesh : RenderTargetMeshes) delete mesh;
    RenderTargetMeshes.Free();
    MeshesDirty = true;

    outside(6);
    FaceSourceMaterials.Free();
    FaceIndexMap.Free();
    FaceIndexUnmap.Free();

    SubdivisionWeights.Free();
    VertexMapValues.Reset();
    VMapTypes.ResetMembers(&VMapTypes);
    PolygonCount = 0;

    if (isGlobal) CurrentSceneName.Set("");
    outside(8);
    ObjectName.Set("");
    if (!keepApplicationState) outside(9);
    outside(10);

    // Geometry and topology.
    SourcePositions.Free();
    Vertices.Free();
    Corners.Free();
    Normals.Free();
    SmoothNormals.Free();
    FaceCorners.Reset();
    PolygonCorners.Reset();
    CornerEdges.Reset();
    EdgeFaces.Reset();
    CellFaces.Reset();
    CellBounds.Reset();
    CoarseCellBounds.Reset();
    CoarseCellFaces.Reset();
    CoarseCellFlags.Reset();
    CoarseCellRecords.Reset();
    Bounds.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    Bounds.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);

    // Layers and elements.
    Layers.ResetMembers(&Layers);
    CurrentLayerId = 0;
    LayerIndex.Free();
    Materials.ResetMembers(&Materials);
    SubObjects.ResetMembers(&SubObjects);

    // Faces with their patches and layer blocks.
    for (FacePatch& f : Faces) f.FreeBuffers();
    Faces.Free();
    LayerListXml.Set("");

    if (!keepApplicationState) {
        DiscardFaceLayerData();
        // Also clears the modified flag: no undo reaches across a load.
        dropped.reset();
        ClearUndoStore();
        outside(14);
    }

    DisplayScale = 1.0f;
    ModelShift.Set(0.0f, 0.0f, 0.0f);
}

}  // namespace scene
