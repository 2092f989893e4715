#pragma once
// Benchmark automation: the "-openautomate" switch, the harness's command
// dispatcher, the option "CUDA Usage" and the twelve voxel benchmarks.

#include <cstdint>

#include "comms/core/str.h"

namespace comms {

struct AutomationState {
    uint8_t mode = 0;           // 1 while commands come from the harness
    uint8_t runRequested = 0;   // the harness asked for an interactive run
    int runningBenchmark = 0;   // 0 none, else the brush 1-3
    int frameCounter = 0;
    float penRadius = 10.0f;
    uint8_t cudaFlag = 1;
    cStr benchmarkName;
    int benchmarkCount = 0;
    cStr benchmarkNames[12];
};

AutomationState& Automation();

// The benchmark name of index i = 6 x pen + 2 x brush + path.
cStr AutomationBenchmarkName(int index);
// The argument after "-openautomate" (blanks skipped, at most 511 bytes,
// surrounding quotes dropped); false when the switch is absent.
bool AutomationArgument(const char* commandLine, cStr& argument);

void cWinMain_StartAutomation(const char* commandLine);
void cWinMain_RegisterAutomationOptions();
// Takes commands until one hands control back; false: the main loop ends.
bool cWinMain_HandleAutomationCommand();
void cWinMain_AutomationStartBenchmark();
void cWinMain_AutomationFrame(const char* text, float seconds);
void cWinMain_AutomationEndBenchmark();

}  // namespace comms
