#include "ui/interface.h"

#include "ui/app_options.h"
#include "ui/ui_basics.h"

namespace ui {


}  // namespace ui
