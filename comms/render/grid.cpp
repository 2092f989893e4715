#include "comms/render/render.h"

namespace comms {

void GridParams::Validate() {}
void cRender::DrawGrid(GridParams) {}

}  // namespace comms
