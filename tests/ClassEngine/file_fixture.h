#pragma once
// Files for the stream tests: every test process keeps its files, the temporary
// files of pathless writers included, in one folder of its own under /tmp.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The folder of this process (created on first use, removed at exit); the user
// data path hook points into it.
const std::string& ProcessFolder();
// A fresh, empty sub-folder for one test.
std::string FreshFolder(const char* name);

std::vector<uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);
long long FileSizeOnDisk(const std::string& path);
// Bytes 0..n-1 of a pattern in which every offset is recognisable.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 0);
// Files in a folder whose name starts with `prefix`.
int CountFiles(const std::string& folder, const std::string& prefix);
void RemoveFiles(const std::string& folder, const std::string& prefix);

}  // namespace testing_support
