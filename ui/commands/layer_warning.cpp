// The hint shown when a paint operation meets a hidden current layer.
#include "ui/commands/commands.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"

namespace ui {

void WarnInvisibleLayer() { ShowTimedHint(GetLocalizedText("PAINT_INVIS_LAYER"), 2000); }

}  // namespace ui
