/*
 * Captures log entries and turns objects into XML text for the tests. The log takes a plain
 * function as its listener, so Record finds the current recorder's lines through the shared
 * pointer g_lines; recorders must therefore not overlap.
 */
#include "test_records.h"

namespace class_tests {

namespace {
std::vector<std::string>* g_lines = nullptr;
void Record(const char* entry) {
    if (g_lines) g_lines->push_back(entry);
}
}  // namespace

LogRecorder::LogRecorder() {
    g_lines = &lines;
    comms::SetLogListener(Record);
}

LogRecorder::~LogRecorder() {
    comms::SetLogListener(nullptr);
    g_lines = nullptr;
}

bool LogRecorder::Logged(const std::string& text) const {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::string LogRecorder::All() const {
    std::string all;
    for (const std::string& l : lines) all += l;
    return all;
}

std::string SaveText(comms::cClass& object) {
    comms::cStr out;
    object.SaveToStr(out);
    return out.text;
}

}  // namespace class_tests
