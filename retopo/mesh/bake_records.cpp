/*
 * Registers the fields of the two bake parameter records and runs the modal scan-depth dialog with
 * its live preview. The dialog saves the tool's extrusion, the view bias and both depths; a
 * callback then derives the drawn lift from the saved values, and closing puts extrusion and bias
 * back whatever the answer. The depths and preview switches are globals, so the dialog's edits
 * reach the preview step directly.
 */
#include "retopo/mesh/bake_records.h"

#include "retopo/uv/uv_map_tool.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"

namespace retopo {

bool PreviewInnerDistance = false;
bool PreviewOuterDistance = true;

AskDPNM& AskDPNMParams() {
    static AskDPNM params;
    return params;
}

QUIL_MEMBERS(AskDPNM)
QUIL_MEMBER(_bool, BakeLocalOcclusion);
QUIL_MEMBER(_float, RayCastingLength);
QUIL_MEMBERS_END

QUIL_MEMBERS(BakeDepth)
SetPendingStatic();
AddMember<_float>(&ui::opt::BakeScanDepthIn, "BakeScanDepthIn", "float", sizeof(float));
SetPendingStatic();
AddMember<_float>(&ui::opt::BakeScanDepthOut, "BakeScanDepthOut", "float", sizeof(float));
// The suffix picks the dialog's display variant.
SetPendingStatic();
RegisterMember(this, GetTypeHandler<_bool>(), &PreviewInnerDistance, "PreviewInnerDistance::1", nullptr,
               GetClassName(), 0, -1);
SetPendingStatic();
RegisterMember(this, GetTypeHandler<_bool>(), &PreviewOuterDistance, "PreviewOuterDistance::1", nullptr,
               GetClassName(), 0, -1);
QUIL_MEMBERS_END

BakeDepth& BakeDepthParams() {
    static BakeDepth params;
    return params;
}

namespace {

float g_savedExtrusion = 0.0f;
float g_savedViewBias = 0.0f;

// The callback receives only an int, so the saved values reach the step through the two globals
// above.
void PreviewCallback(int) { ScanDepthPreviewStep(g_savedExtrusion, g_savedViewBias); }

}  // namespace

// The lift starts from the saved extrusion, not the current one, so repeated calls don't add up:
// 0.5 with an outer depth of 0.2 gives 0.7 each time.
void ScanDepthPreviewStep(float savedExtrusion, float savedViewBias) {
    UV_map_Tool* tool = GetRetopoTool();
    float extrusion = savedExtrusion, bias = savedViewBias;
    if (PreviewOuterDistance) {
        extrusion = savedExtrusion + ui::opt::BakeScanDepthOut;
        bias = 0.0f;
    } else if (PreviewInnerDistance) {
        extrusion = savedExtrusion - ui::opt::BakeScanDepthIn;
        bias = 0.0f;
    }
    if (tool) {
        // Compared before the assignment, so an unchanged lift doesn't mark the mesh as changed.
        if (tool->RetopoExtrusion != extrusion) tool->Mesh.Changed = true;
        tool->RetopoExtrusion = extrusion;
    }
    ui::opt::ViewBias = bias;
}

int RunScanDepthDialog() {
    UV_map_Tool* tool = GetRetopoTool();
    const float savedIn = ui::opt::BakeScanDepthIn, savedOut = ui::opt::BakeScanDepthOut;
    g_savedExtrusion = tool ? tool->RetopoExtrusion : 0.0f;
    g_savedViewBias = ui::opt::ViewBias;
    const int answer =
        ui::ShowModalDialog(" ", "", ui::DialogButtonsOkCancel, 0, &BakeDepthParams(), nullptr, PreviewCallback);
    if (answer == 2) {
        ui::opt::BakeScanDepthIn = savedIn;
        ui::opt::BakeScanDepthOut = savedOut;
    }
    if (tool) {
        if (tool->RetopoExtrusion != g_savedExtrusion) tool->Mesh.Changed = true;
        tool->RetopoExtrusion = g_savedExtrusion;
    }
    ui::opt::ViewBias = g_savedViewBias;
    return answer;
}

}  // namespace retopo
