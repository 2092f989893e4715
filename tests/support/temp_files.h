#pragma once
// Small file helpers for tests that build a temporary folder tree.

#include <string>

namespace testing_support {

// The folder temporary files go in: $TMPDIR when it names one, else /tmp.
std::string TempRoot();
// Makes a new empty folder in TempRoot() whose name starts with prefix.
std::string MakeTempDir(const char* prefix);
// Removes a folder and everything below it (links are removed, not followed).
void RemoveTree(const std::string& path);

// A new empty folder of MakeTempDir for the object's life, removed with
// everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const char* prefix) : path(MakeTempDir(prefix)) {}
    ~TempDir() { RemoveTree(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string path;
};
// Writes text to root/rel, making the folders along the way.
void PutFile(const std::string& root, const std::string& rel, const std::string& text);
// The whole content of a file, empty when it cannot be read.
std::string ReadFile(const std::string& path);
// True when something (a file, folder or link) exists at the path.
bool PathExists(const std::string& path);
// The finished temporary files this process left behind after a save whose
// final move failed (they stay, being the only copy of what was saved):
// counted and removed.
int RemoveOwnTemporaries();

}  // namespace testing_support
