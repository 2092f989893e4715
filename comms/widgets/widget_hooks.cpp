#include "comms/widgets/widget_hooks.h"

namespace comms::widget_hooks {

Table& Get() {
    static Table table;
    return table;
}

int GetRendererKind() { return Get().getRendererKind ? Get().getRendererKind() : 0; }

}  // namespace comms::widget_hooks
