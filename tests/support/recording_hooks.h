#pragma once
// Test hooks: install recorders into the upward-call table for the life of the
// object and restore the previous table afterwards.

#include <string>
#include <vector>

#include "ClassEngine/hooks.h"

namespace testing_support {

struct AssertionCall {
    std::string file;
    int line;
    std::string expr;
};

struct MessageBoxCall {
    std::string caption;
    std::string text;
    int kind;
};

class RecordingHooks {
public:
    RecordingHooks();
    ~RecordingHooks();
    RecordingHooks(const RecordingHooks&) = delete;
    RecordingHooks& operator=(const RecordingHooks&) = delete;

    std::vector<AssertionCall> assertions;
    std::vector<std::string> logLines;
    std::vector<MessageBoxCall> boxes;
    int boxAnswer = 0;  // what the recorded message box answers

    // True when some log line contains the text.
    bool Logged(const std::string& text) const;

private:
    hooks::Table saved_;
};

}  // namespace testing_support
