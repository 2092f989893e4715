/*
 * Records hook calls in the vectors of the live RecordingHooks object. The lambdas capture nothing
 * and find it through one shared pointer, so recorders must not overlap: destroying either clears
 * the pointer for both.
 */
#include "tests/support/recording_hooks.h"

namespace testing_support {

namespace {
RecordingHooks* current = nullptr;
}

RecordingHooks::RecordingHooks() : saved_(hooks::Get()) {
    current = this;
    auto& t = hooks::Get();
    t.reportAssertion = [](const char* file, int line, const char* expr) {
        if (current) current->assertions.push_back({file ? file : "", line, expr ? expr : ""});
    };
    t.log = [](const char* text) {
        if (current) current->logLines.emplace_back(text ? text : "");
    };
    t.messageBox = [](const char* caption, const char* text, int kind) {
        // Without a live recorder the box answers -1; otherwise boxAnswer, read at each call.
        if (!current) return -1;
        current->boxes.push_back({caption ? caption : "", text ? text : "", kind});
        return current->boxAnswer;
    };
}

RecordingHooks::~RecordingHooks() {
    hooks::Get() = saved_;
    current = nullptr;
}

bool RecordingHooks::Logged(const std::string& text) const {
    for (const auto& l : logLines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace testing_support
