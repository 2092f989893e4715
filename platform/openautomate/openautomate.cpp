/*
 * Feeds the program commands from a text script and records what it reports back. Init loads the
 * script, GetNextCommand hands out one line per call, and the reporting functions append lines to
 * a transcript in memory and to a file beside the script. All of them share one Client state and
 * do nothing but print a message until Init has succeeded.
 */
#include "platform/openautomate/openautomate.h"

#include <cstdio>
#include <fstream>

namespace oa {

namespace {

struct Client {
    bool ready = false;
    std::vector<std::string> lines;
    size_t next = 0;
    std::vector<std::string> transcript;
    std::string outFile;
};

// Built on first use, so calls made during static initialisation find it ready.
Client& C() {
    static Client c;
    return c;
}

bool Ready() {
    if (C().ready) return true;
    std::fputs("OA not initialized.\n", stderr);
    return false;
}

// The file is opened and closed for each line, so lines already reported survive a later crash.
// Append mode keeps the output of earlier runs. If the file cannot be opened, the transcript still
// gets the line.
void Report(std::string line) {
    auto& c = C();
    if (!c.outFile.empty()) {
        if (std::FILE* f = std::fopen(c.outFile.c_str(), "ab")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    c.transcript.push_back(std::move(line));
}

}  // namespace

void InitNamedOption(NamedOption* option) {
    if (option) *option = NamedOption{};
}

bool Init(const char* initText, const Version&) {
    // Ends any earlier session first, so a failed Init leaves the client not ready.
    Shutdown();
    if (!initText || !*initText) return false;
    std::ifstream in(initText);
    if (!in) return false;
    auto& c = C();
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        c.lines.push_back(line);
    }
    c.outFile = std::string(initText) + ".out";
    c.ready = true;
    return true;
}


// Also empties the transcript; the output file stays.
void Shutdown() { C() = Client{}; }

int GetNextCommand(Command* out) {
    Command cmd;
    if (Ready()) {
        auto& c = C();
        if (c.next < c.lines.size()) {
            const std::string& l = c.lines[c.next++];
            std::string word = l.substr(0, l.find(' '));
            // The position in this table is the command type, so the order must match the command
            // constants. An unknown word keeps type 7.
            static const char* names[] = {"exit", "run", "options", "current_options",
                                          "set_options", "benchmarks", "run_benchmark"};
            cmd.type = 7;
            for (int i = 0; i < 7; ++i)
                if (word == names[i]) cmd.type = i;
            // The rest of the line is the name, inner spaces included: "run_benchmark city night"
            // gives "city night".
            if (cmd.type == kCmdRunBenchmark && l.size() > word.size() + 1) cmd.benchmarkName = l.substr(word.size() + 1);
        }
    }
    if (out) *out = cmd;
    return cmd.type;
}

void AddOption(const NamedOption* option) {
    if (!Ready() || !option) return;
    Report(std::string("option ") + (option->name ? option->name : "") + "=" +
           (option->enumValue ? option->enumValue : ""));
}

void AddOptionValue(const char* name, int, const char* value) {
    if (!Ready()) return;
    Report(std::string("value ") + (name ? name : "") + "=" + (value ? value : ""));
}

void AddBenchmark(const char* name) {
    if (!Ready()) return;
    Report(std::string("benchmark ") + (name ? name : ""));
}

const NamedOption* GetNextOption() {
    if (!Ready()) return nullptr;
    return nullptr;
}

void StartBenchmark() {
    if (Ready()) Report("start");
}

void DisplayFrame(double seconds) {
    if (!Ready()) return;
    char buf[64];
    // A sixtieth of a second is reported as "frame 0.016667".
    std::snprintf(buf, sizeof buf, "frame %.6f", seconds);
    Report(buf);
}

void EndBenchmark() {
    if (Ready()) Report("end");
}

// Refers to the live state: later reports extend it and Shutdown or Init empties it, so copy it to
// keep it.
const std::vector<std::string>& Transcript() { return C().transcript; }

}  // namespace oa
