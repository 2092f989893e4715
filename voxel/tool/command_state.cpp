// The flags that commands and scripts set around the voxel tool's commands.
#include "voxel/tool/command_services.h"

namespace voxel {

uint8_t AlternateApply = 0;
int KeepScaleCount = 0;
int PrimitiveShapeIndex = 0;
bool MergeFromCommand = false;

}  // namespace voxel
