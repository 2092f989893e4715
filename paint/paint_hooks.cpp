/*
 * Holds the program's single hook table, created on first use.
 */
#include "paint/paint_hooks.h"

namespace paint::paint_hooks {

Table& Get() {
    static Table table;
    return table;
}

}  // namespace paint::paint_hooks
