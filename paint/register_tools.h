#pragma once
// Start-up registration of every tool and tool module.

namespace paint {

// Runs the start-up hooks of phase 0, loads or builds the ring offset cache,
// registers the TIFF codec, registers the tools in their fixed order and runs
// the start-up hooks of phase 2. Called once from the renderer-ready step.
void RegisterAllTools();

constexpr int kHookToolsRegistered = 2;

}  // namespace paint
