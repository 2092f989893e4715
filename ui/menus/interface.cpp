#include "ui/menus/interface.h"

#include "ui/options/app_options.h"
#include "ui/kit/ui_basics.h"

namespace ui {


}  // namespace ui
