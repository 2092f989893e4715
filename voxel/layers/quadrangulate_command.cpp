// The branch menu's quadrangulation: the parameter dialog, the automatic
// retopology of the branch's volume by the method the option chooses, the
// retopology room, and for the merging variants the merge of the result
// into the paint model.

#include <algorithm>

#include "comms/render/render.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/auto/quad_mesher.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/param_records.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/layers/retopo_wizard.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

bool RunClusterQuadrangulation(VolumeObject* volume, VoxTreeBranch* mergeBranch, int kind) {
    QuadranParams& params = QuadrangulationParams();
    if (ui::ShowModalDialog(" ", "QuadranParams", ui::DialogButtonsOkCancel, 0, &params) != 1) return false;
    if (volume) CurrentVolume = volume;
    // The run's progress box draws and presents frames of its own.
    ui::RunOutsideRenderedFrame([&] {
        retopo::QuadrangulateByClusters(params.IntermediateMillions, 2 * std::max(params.NrmSmoothingDegree, 0) + 1,
                                        params.ApproxPolycount);
    });
    paint::ActivateToolByName("RetopoTool");
    retopo::FrameRetopoMesh();
    if (mergeBranch && kind != -1) mergeBranch->MergeRetopoIntoPaint(kind);
    return true;
}

void QuadrangulateBranch(VoxTreeBranch* branch, int kind) {
    if (!branch) return;
    AfterRetopologyChoice = kind;
    SetCurrentBranch(branch, false);
    WaitForSurfaceJob();
    // The application option chooses the method: the wizard of the cross
    // field on, the cluster quadrangulation off.
    if (ui::opt::EdgeLoopFriendlyQuadrangulation) {
        if (ui::ShowModalDialog(" ", "EgeLoopQuadParams", ui::DialogButtonsOkCancel, 0, &EdgeLoopQuadParams()) != 1)
            return;
        if (branch->volume) CurrentVolume = branch->volume;
        MarkDenseAreasStep();
        return;
    }
    RunClusterQuadrangulation(branch->volume, branch, kind);
}

}  // namespace voxel
