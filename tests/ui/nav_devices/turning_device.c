/* A navigation device for the loader's test: no motion, a turn of 10
   degrees about z; counts its start-up. */
#include <stdbool.h>

#include "ui/options/nav_plugin_abi.h"

int quil_test_device_inits = 0;

void InitDevice(void) { ++quil_test_device_inits; }
QuilNavVec3 GetTranslation(bool perspective) {
    (void)perspective;
    QuilNavVec3 t = {0, 0, 0};
    return t;
}
QuilNavVec4 GetRotation(bool perspective) {
    QuilNavVec4 r = {0, 0, 1, perspective ? 10.0f : 5.0f};
    return r;
}
