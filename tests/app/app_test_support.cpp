#include "tests/app/app_test_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/reports/diagnostic_files.h"
#include "comms/core/log.h"

namespace app_test {

ScratchFolders::ScratchFolders() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quil_app_XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path_ = made ? made : "";
    app::GetAppFolders().programFolder = path_;
    app::GetAppFolders().writeFolder = path_;
}

ScratchFolders::~ScratchFolders() {
    app::GetAppFolders() = {};
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string ScratchFolders::Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ScratchFolders::Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = path_ + "/" + name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

bool ScratchFolders::Exists(const std::string& name) const { return access((path_ + "/" + name).c_str(), F_OK) == 0; }

namespace {
std::mutex g_lock;
std::vector<std::string>* g_lines = nullptr;
void Listen(const char* entry) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_lines) g_lines->push_back(entry);
}
}  // namespace

LogRecorder::LogRecorder() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_lines = new std::vector<std::string>;
    comms::SetLogListener(Listen);
}

LogRecorder::~LogRecorder() {
    comms::SetLogListener(nullptr);
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_lines;
    g_lines = nullptr;
}

std::vector<std::string> LogRecorder::Lines() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_lines ? *g_lines : std::vector<std::string>{};
}

int LogRecorder::Count(const std::string& text) {
    int n = 0;
    for (const std::string& l : Lines())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace app_test
