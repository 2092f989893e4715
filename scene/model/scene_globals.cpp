/*
 * Defines three process-wide paint model objects, constructed from top to bottom.
 */
#include "scene/model/scene_globals.h"

#include "paint/strokes/pattern_image.h"

namespace scene {

DynArray<int> PanelValueHistory;
paint::PatternImage GreyPattern;
comms::cStr PanelText;

}  // namespace scene
