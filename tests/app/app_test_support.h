#pragma once
// Shared fixtures of the shell's tests: a scratch folder that receives the
// diagnostics' files, and a recorder of the program log.

#include <string>
#include <vector>

namespace app_test {

// A fresh folder under the system's temporary folder, removed at the end;
// the shell's program and write folders point into it meanwhile.
class ScratchFolders {
public:
    ScratchFolders();
    ~ScratchFolders();
    const std::string& Path() const { return path_; }
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& bytes) const;
    bool Exists(const std::string& name) const;

private:
    std::string path_;
};

// Entries of the program log while it lives.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    static std::vector<std::string> Lines();
    static int Count(const std::string& text);
};

}  // namespace app_test
