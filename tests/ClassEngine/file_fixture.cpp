#include "tests/support/temp_files.h"
#include "tests/ClassEngine/file_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "ClassEngine/hooks.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

struct Folder {
    std::string path;
    Folder() {
        path = testing_support::MakeTempDir("quil_streams_");
        if (path.empty()) path = "/tmp";
    }
    ~Folder() {
        std::error_code ec;
        if (path != "/tmp") fs::remove_all(path, ec);
    }
};

const char* UserDataPath(const char* relative) {
    static thread_local std::string text;
    text = ProcessFolder() + "/data/" + (relative ? relative : "");
    fs::create_directories(fs::path(text).parent_path());
    return text.c_str();
}

// Installed before any test runs, so that the kept temporary path lies in our folder.
const bool installed = [] {
    hooks::Get().getUserDataPath = UserDataPath;
    return true;
}();

}  // namespace

const std::string& ProcessFolder() {
    static Folder folder;
    return folder.path;
}

std::string FreshFolder(const char* name) {
    std::string p = ProcessFolder() + "/" + name;
    std::error_code ec;
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return fs::exists(path); }

long long FileSizeOnDisk(const std::string& path) {
    std::error_code ec;
    auto s = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(s);
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>((x >> 16) ^ (i >> 12));
    }
    return v;
}

int CountFiles(const std::string& folder, const std::string& prefix) {
    int n = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}

void RemoveFiles(const std::string& folder, const std::string& prefix) {
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) doomed.push_back(e.path());
    for (auto& p : doomed) fs::remove(p, ec);
}

}  // namespace testing_support
