// Services of the scene folder that are declared but not built yet: each
// gives the answer its callers take while the service is absent.
#include "comms/core/log.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/layer_transfer.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/model/ray_tests.h"
#include "scene/file/scene_files.h"
#include "scene/draw/scene_render.h"
#include "scene/model/surface_pick.h"
#include "scene/file/undo_store.h"

namespace scene {












}  // namespace scene
