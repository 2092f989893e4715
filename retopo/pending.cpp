// Services of the retopology folder that are declared but not built yet:
// each gives the answer its callers take while the service is absent.
#include "retopo/auto/mesh_cleanup.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/mesh_edit_ops.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "retopo/uv/uv_pen_panel.h"
#include "retopo/uv/uv_rect.h"

namespace retopo {


// Will run the reduction preparation on a mesh.
void PrepareMeshForReduction(comms::PolyMesh&, int, int) {}





}  // namespace retopo
