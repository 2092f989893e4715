#pragma once
// Benchmark-automation client. It reads the harness's commands from a text
// file named by the initialisation text, one command a line:
//   exit | run | options | current_options | set_options | benchmarks |
//   run_benchmark <name>
// Blank lines and lines starting with "#" are skipped; an unknown word is
// passed on as code 7. The end of the file answers "exit". Everything the
// program reports back (options, values, benchmarks, frames) is kept in a
// transcript and, when the file "<command file>.out" can be written, appended
// to it. Without initialisation every call writes "OA not initialized." to
// the standard error stream and does nothing.

#include <string>
#include <vector>

namespace oa {

enum CommandType {
    kCmdExit = 0,
    kCmdRun = 1,
    kCmdGetAllOptions = 2,
    kCmdGetCurrentOptions = 3,
    kCmdSetOptions = 4,
    kCmdGetBenchmarks = 5,
    kCmdRunBenchmark = 6,
};

enum OptionDataType { kTypeString = 1, kTypeInt = 2, kTypeFloat = 3, kTypeEnum = 4, kTypeBool = 5 };

struct Command {
    int type = kCmdExit;
    std::string benchmarkName;
};

// A named option as the program declares it.
struct NamedOption {
    int structSize = static_cast<int>(sizeof(NamedOption));
    int dataType = kTypeString;
    const char* name = nullptr;
    const char* enumValue = nullptr;
    const char* parent = nullptr;
};

struct Version {
    int major = 1, minor = 0, custom = 0, build = 0;
};

// Sets every field to the client's defaults.
void InitNamedOption(NamedOption* option);

bool Init(const char* initText, const Version& version);
// Forgets the client (tests).
void Shutdown();

int GetNextCommand(Command* out);
void AddOption(const NamedOption* option);
void AddOptionValue(const char* name, int dataType, const char* value);
void AddBenchmark(const char* name);
// The next option the harness wants set; null when there is none.
const NamedOption* GetNextOption();
void StartBenchmark();
void DisplayFrame(double seconds);
void EndBenchmark();

// Lines the program reported, e.g. "option CUDA Usage=Enabled".
const std::vector<std::string>& Transcript();

}  // namespace oa
