#include "paint/tools/still_image.h"

namespace paint {

float StillImage::PreviewOpacity = 0.5f;
float StillImage::PreviewOpacityIns = 0.25f;
bool StillImage::ShowAllPlanes = false;
bool StillImage::TransformAll = false;

void StillImageTool::ResetState() {
    StillImageReset();
    for (int slot = 0; slot < 3; ++slot) ReleaseStillImageSlot(slot);
}

StillImage* SImg() {
    static StillImage* planes = [] {
        auto* p = new StillImage[3];  // lives until exit, like the tools
        const comms::cVec3 normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const comms::cVec3 axesX[3] = {{0, 0, -1}, {1, 0, 0}, {1, 0, 0}};
        const comms::cVec3 axesY[3] = {{0, 1, 0}, {0, 0, -1}, {0, 1, 0}};
        for (int i = 0; i < 3; ++i) p[i].Normal = normals[i], p[i].AxisX = axesX[i], p[i].AxisY = axesY[i];
        return p;
    }();
    return planes;
}

StillImageTool& GetStillImageTool() {
    static StillImageTool* tool = new StillImageTool();  // lives until exit, like every tool
    return *tool;
}

}  // namespace paint

QUIL_MEMBERS(paint::StillImage)
AddMember<_TextureID>(&TextureID, "TextureID", "int", sizeof(int32_t));
AddMember<_bool>(&Visible, "Visible", "bool", sizeof(bool));
QUIL_MEMBER(_float, SizeX);
QUIL_MEMBER(_float, SizeY);
QUIL_MEMBER(_float, VisibleSizeX);
QUIL_MEMBER(_float, VisibleSizeY);
{
    static const char* const kNames[4][3] = {{"Center.x", "Center.y", "Center.z"},
                                             {"Normal.x", "Normal.y", "Normal.z"},
                                             {"AxisX.x", "AxisX.y", "AxisX.z"},
                                             {"AxisY.x", "AxisY.y", "AxisY.z"}};
    comms::cVec3* vectors[4] = {&Center, &Normal, &AxisX, &AxisY};
    for (int v = 0; v < 4; ++v)
        for (int a = 0; a < 3; ++a) AddMember<_float>(&(*vectors[v])[a], kNames[v][a], "float", sizeof(float));
}
SetPendingStatic();
AddMember<_float>(&PreviewOpacity, "PreviewOpacity", "float", sizeof(float));
SetPendingStatic();
AddMember<_float>(&PreviewOpacityIns, "PreviewOpacityIns", "float", sizeof(float));
SetPendingStatic();
AddMember<_bool>(&ShowAllPlanes, "ShowAllPlanes", "bool", sizeof(bool));
SetPendingStatic();
AddMember<_bool>(&TransformAll, "TransformAll", "bool", sizeof(bool));
QUIL_MEMBERS_END
