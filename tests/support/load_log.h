#pragma once
// What a run of the program read, from its "Log.txt": the files it loaded
// and the loads that failed.

#include <string>
#include <vector>

namespace testing_support {

struct LoadLog {
    // The names of the files read, in log order: shaders, images, font
    // formats and XML files.
    std::vector<std::string> loaded;
    // The lines of the loads that failed ("Can't load ..." and "Can't
    // decode ..."). A shader that does not compile shows here too: its load
    // falls back to the "Low/" and "VeryLow/" variants, which are not shipped.
    std::vector<std::string> failed;

    bool Loaded(const std::string& name) const;
    // The failed lines, one per line, for a test message.
    std::string FailedText() const;
};

LoadLog ReadLoadLog(const std::string& logText);

}  // namespace testing_support
