#include "comms/core/automation.h"

#include <cstdio>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "comms/core/log.h"
#include "platform/openautomate/openautomate.h"

namespace comms {

namespace {

constexpr int kArgumentBuffer = 512;

struct Options {
    oa::NamedOption records[2];
    int count = 0;
};

Options& O() {
    static Options o;
    return o;
}

}  // namespace

AutomationState& Automation() {
    static AutomationState* s = new AutomationState;
    return *s;
}

cStr AutomationBenchmarkName(int index) {
    static const char* brushes[] = {"Draw with sphere", "Carve", "Carve with mask"};
    static const char* paths[] = {"CUDA", "CPU"};
    static const char* pens[] = {"thin pen(10)", "thick pen(40)"};
    if (index < 0 || index >= 12) return cStr();
    int pen = index / 6, brush = (index / 2) % 3, path = index % 2;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s: %s+%s", brushes[brush], paths[path], pens[pen]);
    return cStr(buf);
}

bool AutomationArgument(const char* commandLine, cStr& argument) {
    argument.Set("");
    if (!commandLine) return false;
    const char* sw = std::strstr(commandLine, "-openautomate");
    if (!sw) return false;
    size_t rest = std::strlen(sw);
    const char* p = rest >= 14 ? sw + 14 : sw + rest;  // the switch and one separator
    while (*p == ' ' || *p == '\t') ++p;
    char buf[kArgumentBuffer];
    size_t n = std::strlen(p);
    if (n > kArgumentBuffer - 1) n = kArgumentBuffer - 1;
    std::memcpy(buf, p, n);
    buf[n] = 0;
    const char* start = buf;
    if (buf[0] == '"') {
        // Drop the first and the last character (the quotes).
        if (n >= 2) {
            buf[n - 1] = 0;
            start = buf + 1;
        } else {
            start = buf + n;
        }
    }
    argument.Set(start);
    return true;
}

void cWinMain_StartAutomation(const char* commandLine) {
    cStr arg;
    if (!AutomationArgument(commandLine, arg)) return;
    LogMessage("oaInit args:%s", arg.text);
    if (!oa::Init(arg.text, oa::Version{}))
        LogMessage("oaInit failed");
    Automation().mode = 1;
}

void cWinMain_RegisterAutomationOptions() {
    auto& o = O();
    static const char* values[] = {"Enabled", "Disabled"};
    for (int i = 0; i < 2; ++i) {
        oa::InitNamedOption(&o.records[i]);
        o.records[i].dataType = oa::kTypeEnum;
        o.records[i].name = "CUDA Usage";
        o.records[i].enumValue = values[i];
    }
    o.count = 2;
}

bool cWinMain_HandleAutomationCommand() {
    auto& s = Automation();
    for (;;) {
        oa::Command cmd;
        switch (oa::GetNextCommand(&cmd)) {
            case oa::kCmdExit:
                s.mode = 0;
                s.runRequested = 0;
                LogMessage("OA_CMD_EXIT");
                return false;
            case oa::kCmdRun:
                s.mode = 0;
                s.runRequested = 1;
                LogMessage("OA_CMD_RUN");
                return true;
            case oa::kCmdGetAllOptions:
                for (int i = 0; i < O().count; ++i) oa::AddOption(&O().records[i]);
                LogMessage("OA_CMD_OPTIONS");
                break;
            case oa::kCmdGetCurrentOptions: {
                const oa::NamedOption& r = O().records[s.cudaFlag ? 0 : 1];
                if (O().count == 2) oa::AddOptionValue(r.name, r.dataType, r.enumValue);
                LogMessage("OA_CMD_GET_CURRENT_OPTIONS");
                break;
            }
            case oa::kCmdSetOptions:
                while (oa::GetNextOption()) {
                }
                LogMessage("OA_CMD_SET_OPTIONS");
                break;
            case oa::kCmdGetBenchmarks:
                s.benchmarkCount = 0;
                hooks::BenchmarkLogStart();
                for (int i = 0; i < 12; ++i) {
                    s.benchmarkNames[i] = AutomationBenchmarkName(i);
                    oa::AddBenchmark(s.benchmarkNames[i].text);
                    LogMessage("%d: %s", i, s.benchmarkNames[i].text);
                    s.benchmarkCount = i + 1;
                }
                LogMessage("OA_CMD_GET_BENCHMARKS");
                break;
            case oa::kCmdRunBenchmark: {
                int found = -1;
                for (int i = 0; i < s.benchmarkCount; ++i)
                    if (std::strcmp(s.benchmarkNames[i].text, cmd.benchmarkName.c_str()) == 0) {
                        found = i;
                        break;
                    }
                if (found >= 0) {
                    s.benchmarkName = s.benchmarkNames[found];
                    s.runningBenchmark = (found / 2) % 3 + 1;
                    s.frameCounter = 0;
                    s.penRadius = (found / 6) % 2 ? 40.0f : 10.0f;
                    s.cudaFlag = found % 2 == 0 ? 1 : 0;
                    oa::StartBenchmark();
                    LogMessage("Test: %s, CUDA:%d, R:%f", s.benchmarkName.text, s.cudaFlag,
                                      static_cast<double>(s.penRadius));
                }
                LogMessage("OA_CMD_RUN_BENCHMARK");
                return true;
            }
            default:
                break;
        }
    }
}

void cWinMain_AutomationStartBenchmark() { oa::StartBenchmark(); }

void cWinMain_AutomationFrame(const char*, float seconds) { oa::DisplayFrame(static_cast<double>(seconds)); }

void cWinMain_AutomationEndBenchmark() { oa::EndBenchmark(); }

}  // namespace comms
