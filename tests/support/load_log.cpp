#include "tests/support/load_log.h"

#include <algorithm>
#include <sstream>

namespace testing_support {

namespace {

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The name between the first pair of double quotes of a line.
std::string Quoted(const std::string& line) {
    const size_t a = line.find('"'), b = a == std::string::npos ? a : line.find('"', a + 1);
    return b == std::string::npos ? std::string() : line.substr(a + 1, b - a - 1);
}

}  // namespace

bool LoadLog::Loaded(const std::string& name) const {
    return std::find(loaded.begin(), loaded.end(), name) != loaded.end();
}

std::string LoadLog::FailedText() const {
    std::string text;
    for (const std::string& line : failed) text += "  " + line + "\n";
    return text;
}

LoadLog ReadLoadLog(const std::string& logText) {
    LoadLog log;
    std::istringstream in(logText);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (StartsWith(line, "Can't load") || StartsWith(line, "Can't decode")) {
            log.failed.push_back(line);
        } else if (StartsWith(line, " * Loading shader ") || StartsWith(line, "Loaded image file ") ||
                   StartsWith(line, "Loaded font format file ") || StartsWith(line, "Loading Xml file ")) {
            const std::string name = Quoted(line);
            if (!name.empty()) log.loaded.push_back(name);
        }
    }
    return log;
}

}  // namespace testing_support
