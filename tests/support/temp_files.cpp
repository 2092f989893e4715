/*
 * Builds, fills, reads and removes temporary files for tests. MakeTempDir puts its folders under
 * TempRoot and returns an empty path on failure, which RemoveTree skips, so the two pair without a
 * check between them.
 */
#include "tests/support/temp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ClassEngine/binstream.h"

namespace testing_support {

std::string TempRoot() {
    const char* set = std::getenv("TMPDIR");
    std::string root = set && *set ? set : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    struct stat st;
    // stat follows links, so a TMPDIR that links to a folder is accepted.
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) root = "/tmp";
    return root;
}

std::string MakeTempDir(const char* prefix) {
    std::string pattern = TempRoot() + "/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

void PutFile(const std::string& root, const std::string& rel, const std::string& text) {
    std::string path = root + "/" + rel;
    // Starts past root, which must already exist: with rel "a/b/c.txt" it makes root/a, then
    // root/a/b. For a folder already there mkdir just fails, which is ignored.
    for (size_t i = root.size() + 1; (i = path.find('/', i)) != std::string::npos; ++i)
        mkdir(path.substr(0, i).c_str(), 0777);
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool PathExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

int RemoveOwnTemporaries() {
    std::string path = GetTempFilePath();
    for (char& c : path)
        if (c == '\\') c = '/';
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (dir.empty()) dir = ".";
    // The closing dot keeps process 12 from matching the files of process 123.
    const std::string prefix = "tempfile.temp." + std::to_string(::getpid()) + ".";
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) {
            std::filesystem::remove(e.path(), ec);
            ++n;
        }
    return n;
}

}  // namespace testing_support
