// Services of the io folder that are declared but not built yet: each gives
// the answer its callers take while the service is absent.
#include "io/exchange/brush_import.h"
#include "io/exchange/export_state.h"
#include "io/foreign/foreign_codecs.h"
#include "io/exchange/layer_exchange.h"
#include "io/exchange/map_files.h"
#include "io/exchange/model_import.h"
#include "scene/model/paint_scene.h"

namespace io {

// Will build and free the global box tree of the surface.
void BuildSurfaceBoxes() {}
void FreeSurfaceBoxes() {}



}  // namespace io
