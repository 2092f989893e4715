#pragma once
// Start-up registration of every tool and tool module.

#include "comms/core/cio.h"

namespace paint {

// Registers the codec for "tif", "TIFF", "tiff" and "exr" (the table matches keys
// without case); a codec that no key kept is deleted. False for none or one
// not kept.
bool RegisterTiffCodec(comms::cIO::ImageCodec* codec);

// Runs the start-up hooks of phase 0, loads or builds the ring offset cache,
// registers the TIFF codec, registers the tools in their fixed order and runs
// the start-up hooks of phase 2. Called once from the renderer-ready step.
void RegisterAllTools();

constexpr int kHookToolsRegistered = 2;

}  // namespace paint
