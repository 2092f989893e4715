#include "paint/tools/register_tools.h"

#include "app/startup/startup_hooks.h"
#include "app/services/ring_offsets.h"
#include "comms/core/cio.h"
#include "comms/io/image_codecs.h"
#include "paint/bake/bake_tool.h"
#include "paint/tools/change_color_tool.h"
#include "paint/tools/change_height_tool.h"
#include "paint/tools/clone_tool.h"
#include "paint/tools/copy_paste_tool.h"
#include "paint/curves/curve_tools.h"
#include "paint/tools/eraser_tool.h"
#include "paint/fill/fill_tool.h"
#include "paint/tools/freeze_tool.h"
#include "paint/tools/hide_tool.h"
#include "paint/layers/layer_ops.h"
#include "paint/tools/measure_tool.h"
#include "paint/bake/occlusion_tool.h"
#include "paint/transform/rect_transform_tool.h"
#include "paint/transform/pick_plane_tools.h"
#include "paint/tools/render_tool.h"
#include "paint/sculpt/sculpt_tool.h"
#include "paint/tools/smudge_tool.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/tools/texture_layout_tools.h"
#include "paint/transform/still_image.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/tool_registry.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/tool/topo_symm_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "voxel/extensions/ptex_resolution.h"

namespace paint {

bool RegisterTiffCodec(comms::cIO::ImageCodec* codec) {
    if (!codec) return false;
    bool kept = false;
    // The same codec reads and writes EXR pictures: the sample image picks the
    // format by the file's extension.
    for (const char* key : {"tif", "TIFF", "tiff", "exr"}) kept = comms::cIO::AddImageCodec(key, codec) || kept;
    if (!kept) delete codec;
    return kept;
}

void RegisterAllTools() {
    app::RunHooks(app::kHookStartup);
    app::LoadOrBuildRingOffsets();
    RegisterTiffCodec(comms::CreateTiffCodec());

    // Each tool source registers its tools here, in this order: "Airbrush",
    // "BakeTexture", "ChangeColor", "ChangeHeight", "CloneTool", "CopyPaste",
    // "PictTool", "CurveTool", "CutFace", "EraserTool", "FillTool" and
    // "MagicWand", "FreezeTool", the eight layer adjustments, "MeasureTool",
    // "OcclusionTool", "WrapTool" and "ResizeTool", "PickTool", "PlaneTool",
    // "SculptTool", "SmudgeTool", "StdPen", "TextTool", "TopoSymmTool",
    // "RectTransformTool", "uv_mapper_tool", "RetopoTool", "StillImageTool",
    // "VOX_SCULPT_TOOL", "RenderTool", "PTEX_SAVER" and "PTEX_RES", then the
    // built-in voxel extensions. The registry sorts them by order key; this
    // order only breaks ties. Sources not yet part of the program register
    // nothing.
    RegisterTool(&GetAirbrushTool(), "Airbrush");
    RegisterBakeTextureTool();
    RegisterChangeColorTool();
    RegisterChangeHeightTool();
    RegisterCloneTool();
    RegisterCopyPasteTool();
    RegisterTool(&GetPictTool(), "PictTool");
    RegisterTool(&GetCurveTool(), "CurveTool");
    RegisterCutFaceTool();
    RegisterEraserTool();
    RegisterFillTools();
    RegisterFreezeTool();
    RegisterLayerOps();
    RegisterTool(&GetMeasureTool(), "MeasureTool");
    RegisterOcclusionTool();
    RegisterTextureLayoutTools();
    RegisterPickTool();
    RegisterPlaneTool();
    RegisterTool(&GetSculptTool(), "SculptTool");
    RegisterSmudgeTool();
    RegisterTool(&GetStdPenTool(), "StdPen");
    RegisterTool(&GetTextTool(), "TextTool");
    retopo::RegisterTopoSymmTool();
    RegisterRectTransformTool();
    retopo::RegisterUVMapTool();
    retopo::RegisterRetopoTool();
    RegisterTool(&GetStillImageTool(), "StillImageTool");
    RegisterTool(&GetRenderTool(), "RenderTool");
    voxel::RegisterPtexTools();
    RegisterPenDabCallbacks();

    app::RunHooks(kHookToolsRegistered);
}

}  // namespace paint
