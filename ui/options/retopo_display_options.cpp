// The display settings of the retopology and UV mesh.
#include "ui/options/option_values.h"

namespace ui::opt {

float RtpOpacity = 0.625f;
int UVChecker = 1;
int CustomCheckerTexture = -1;

}  // namespace ui::opt
