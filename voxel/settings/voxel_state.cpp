/*
 * Gives the shared measuring, lighting, shadow map and picking globals their starting values; the
 * shadow transform starts as the identity.
 */
#include "voxel/tool/voxel_tool.h"

namespace voxel {

float MeasurementScales[2] = {1.0f, 1.0f};
float LightDirection[3] = {-0.450733f, -0.013461f, 0.602237f};
float SceneLightColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
comms::cMat4 ShadowMapTransform = [] {
    comms::cMat4 m;
    m.SetIdentity();
    return m;
}();
int ShadowMapTexture = -1;
bool PickIncludesHidden = false;
bool PickSuspended = false;

}  // namespace voxel
