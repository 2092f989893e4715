// The SVG outline import, fed whole documents: parsed and rendered through
// the outline callbacks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "io/svg/svg_outline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::SvgImportState state;
    io::svg::RenderSvg(std::string(reinterpret_cast<const char*>(data), size), io::SvgOutlineCallbacks(), &state);
    return 0;
}
