#pragma once
// Services of the higher layers that the diagnostics call upward: the save
// offer, the options, the scene and tool summaries of the crash report, the
// user data folder and the desktop's opener. The program fills the slots as those services start;
// an empty slot takes the quiet path documented beside its forwarder.

#include <string>
#include <vector>

namespace app::report_hooks {

struct SceneSummary {
    std::string name;      // the paint model's name text
    std::string path;      // the open scene file
    int vertices = 0, polygons = 0;
    int textureWidth = 0, textureHeight = 0;
};

struct Table {
    // Saves settings and offers to save the user's work (main thread only).
    void (*offerSaveWork)() = nullptr;
    // Worker count of the parallel run and the multi-core option.
    int (*workerCount)() = nullptr;
    bool (*useMultiCore)() = nullptr;
    void (*sceneSummary)(SceneSummary* out) = nullptr;
    // "(%d) " and the tags of the stored undo steps.
    std::string (*describeUndoSteps)() = nullptr;
    std::string (*activeToolName)() = nullptr;
    // Scene loads of this run and whole seconds since the last one.
    void (*meshLoads)(int* count, int* secondsSince) = nullptr;
    // Mode words of the voxel, retopology and UV tools.
    void (*toolModes)(int* voxel, int* retopo, int* uv) = nullptr;
    // True while a script applies tool operations without dialogs.
    bool (*isUnattended)() = nullptr;
    // The name placed under the user data folder (folders created).
    std::string (*userDataPath)(const char* name) = nullptr;
    // Opens a document with the desktop's opener; starts a program. Both take
    // their arguments as a vector.
    bool (*openDocument)(const char* path) = nullptr;
    bool (*startProgram)(const std::vector<std::string>& argv) = nullptr;
};

Table& Get();

// Nothing.
void OfferSaveWork();
// 1 worker; multi-core on (the option's default).
int WorkerCount();
bool UseMultiCore();
// An empty summary.
SceneSummary GetSceneSummary();
// Empty text.
std::string DescribeUndoSteps();
std::string ActiveToolName();
// No loads.
void MeshLoads(int* count, int* secondsSince);
// All modes 0.
void ToolModes(int* voxel, int* retopo, int* uv);
// Attended.
bool IsUnattended();
// The name under the engine's write folder (the user data folder once the
// start-up has set it), else under the program folder.
std::string UserDataPath(const char* name);
// The platform's opener and process start.
bool OpenDocument(const char* path);
bool StartProgram(const std::vector<std::string>& argv);

}  // namespace app::report_hooks
