// The container, command and callback instances of the voxel records, made
// once here. Five element classes keep the class name of BaseClass
// (SubdWeights, ABOcTreeLevel, VolumeObject, DbgNumber, ShaderPreviewStrct):
// their arrays all answer "ClassArray.BaseClass" and share one class record.
#include "ClassEngine/containers.h"
#include "ui/commands/widget_callbacks.h"
#include "voxel/settings/curve_element.h"
#include "voxel/settings/pick_params.h"
#include "voxel/primitives/primitives.h"
#include "voxel/settings/render_params.h"
#include "voxel/render/shader_params.h"
#include "voxel/settings/tool_globals.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

template class ClassArray<voxel::Pt3D2>;
template class ClassArray<voxel::SubdWeights>;
template class ClassArray<voxel::ABOcTreeLevel>;
template class ClassArray<voxel::ExShaderParam>;
template class ClassArray<voxel::VolumeObject>;
template class ClassArray<voxel::VoxTreeBranch>;
template class ClassArray<voxel::ExtraLight>;
template class ClassArray<voxel::DbgNumber>;
template class ClassArray<voxel::CurvElement>;
template class ClassArray<voxel::ShaderPreviewStrct>;

template class ClassPtr<voxel::BasePrim>;

template class _method<voxel::FreeFormPrim>;
template class _method<voxel::ExShaderParam>;
template class _method<voxel::VoxTreeBranch>;
template class _method<voxel::VoxelSculptTool>;
template class _method<voxel::ExtraLight>;
template class _method<voxel::RenderParams>;
template class _method<voxel::PickPtParams>;
template class _method<voxel::PickPtParams2>;
template class _method<voxel::PickPlaneParams>;

template class ui::wpcallback<voxel::VoxelSculptTool>;
template class ui::wpcallback<voxel::VoxTreeBranch>;
template class ui::wpcallback<voxel::CurvElement>;
