/* A library that lacks GetRotation: loaded, never used. */
#include <stdbool.h>

#include "ui/options/nav_plugin_abi.h"

void InitDevice(void) {}
QuilNavVec3 GetTranslation(bool perspective) {
    (void)perspective;
    QuilNavVec3 t = {1, 1, 1};
    return t;
}
