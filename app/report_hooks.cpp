#include "app/report_hooks.h"

#include "comms/core/cio.h"
#include "platform/win32/shell.h"

namespace app::report_hooks {

Table& Get() {
    static Table table;
    return table;
}

void OfferSaveWork() {
    if (auto fn = Get().offerSaveWork) fn();
}

int WorkerCount() {
    if (auto fn = Get().workerCount) return fn();
    return 1;
}

bool UseMultiCore() {
    if (auto fn = Get().useMultiCore) return fn();
    return true;
}

SceneSummary GetSceneSummary() {
    SceneSummary s;
    if (auto fn = Get().sceneSummary) fn(&s);
    return s;
}

std::string DescribeUndoSteps() {
    if (auto fn = Get().describeUndoSteps) return fn();
    return {};
}

std::string ActiveToolName() {
    if (auto fn = Get().activeToolName) return fn();
    return {};
}

void MeshLoads(int* count, int* secondsSince) {
    *count = 0;
    *secondsSince = 0;
    if (auto fn = Get().meshLoads) fn(count, secondsSince);
}

void ToolModes(int* voxel, int* retopo, int* uv) {
    *voxel = *retopo = *uv = 0;
    if (auto fn = Get().toolModes) fn(voxel, retopo, uv);
}

bool IsUnattended() {
    if (auto fn = Get().isUnattended) return fn();
    return false;
}

std::string UserDataPath(const char* name) {
    if (auto fn = Get().userDataPath) return fn(name);
    comms::cStr path(name);
    comms::cIO::MapToWriteFolder(path);
    comms::cStr full = comms::cIO::FullPath(path.text);
    std::string out = full.text;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool OpenDocument(const char* path) {
    if (auto fn = Get().openDocument) return fn(path);
    return win32::ShellOpen(path, nullptr, false);
}

bool StartProgram(const std::vector<std::string>& argv) {
    if (auto fn = Get().startProgram) return fn(argv);
    return win32::Spawn(argv, false, nullptr);
}

}  // namespace app::report_hooks
