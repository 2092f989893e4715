#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "ClassEngine/hooks.h"
#include "ClassEngine/tempfiles.h"
#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/services.h"
#include "comms/core/str.h"
#include "ui/options/user_folders.h"
#include "platform/win32/diskfile.h"

namespace app {

namespace {

struct UserDataState {
    comms::cStr folder;
    std::string unwritable;  // the folder refused at start-up, when one was
    std::string standIn;     // the temporary folder standing in for it
    bool named = false;  // by QUIL_FILES_PATH or "quil_data_path.txt"
    char dataFolderName[kDataFolderNameCapacity] = "QuillomV4";
};

UserDataState& U() {
    static UserDataState* s = new UserDataState;
    return *s;
}

// The first 511 bytes of a file as a C text (it ends at a zero byte).
bool ReadHead(const char* name, std::string* out) {
    comms::FileHandle h = comms::FileOpenRead(name);
    if (h == comms::kInvalidFileHandle) return false;
    char buffer[kPathFileBytes + 1];
    int n = comms::FileRead(h, buffer, kPathFileBytes);
    comms::FileClose(h);
    if (n < 0) n = 0;
    buffer[n] = 0;
    out->assign(buffer);
    return true;
}

// Copies at most capacity - 1 bytes of the first word of text.
void TakeFirstWord(const std::string& text, char* dst, size_t capacity) {
    size_t n = text.find(' ');
    if (n == std::string::npos) n = text.size();
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

// The head of "quil_data_path.txt" as a path: cut at 511 bytes and at a zero
// byte, carriage returns and line feeds removed from both ends.
std::string PathFromFile(const std::string& content) {
    std::string path = content.substr(0, std::min<size_t>(content.size(), kPathFileBytes));
    size_t z = path.find('\0');
    if (z != std::string::npos) path.resize(z);
    size_t b = 0, e = path.size();
    while (b < e && (path[b] == '\r' || path[b] == '\n')) ++b;
    while (e > b && (path[e - 1] == '\r' || path[e - 1] == '\n')) --e;
    return path.substr(b, e - b);
}

// True when a file can be made (and removed again) in `folder`.
bool TakesFiles(const std::string& folder) {
    const std::string probe = win32::DiskPath(folder.c_str()) + "/.quil_write_probe." + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// A fresh folder of this run in the system's temporary folder; empty when
// none could be made.
std::string MakeStandInFolder() {
    std::error_code error;
    std::string base = std::filesystem::temp_directory_path(error).string();
    if (error || base.empty()) base = "/tmp";
    std::string pattern = base + "/Quillom-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// The user's own settings (the small files at the top of the refused
// folder: options, the language chosen) are read through copies, so the run
// looks as it did.
void TakeSettingsOf(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status st = it->symlink_status(error);
        if (error || !fs::is_regular_file(st)) continue;
        const uintmax_t size = it->file_size(error);
        if (error || size > (1u << 20)) continue;
        fs::copy_file(it->path(), fs::path(to) / it->path().filename(), error);
    }
}

}  // namespace

std::string ResolveUserDataFolder(const char* environment, const std::string* pathFile,
                                  const std::string* titleFile, const std::string& documents) {
    std::string path;
    if (environment && *environment) path = environment;
    if (path.empty() && pathFile) {
        path = PathFromFile(*pathFile);
    }
    if (path.empty()) {
        char name[kDataFolderNameCapacity];
        std::strcpy(name, U().dataFolderName);
        if (titleFile) {
            std::string head = titleFile->substr(0, std::min<size_t>(titleFile->size(), kPathFileBytes));
            size_t z = head.find('\0');
            if (z != std::string::npos) head.resize(z);
            TakeFirstWord(head, name, sizeof name);
            std::strcpy(U().dataFolderName, name);
        }
        path = documents + "/" + name;
    }
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

void cMain_FindUserDataFolder() {
    // The program folder first: the files read below lie beside the program.
    comms::cIO::Init();
    comms::cStr env = comms::GetEnvironmentText("QUIL_FILES_PATH");
    const bool haveEnv = env.text && *env.text;
    std::string pathFile, titleFile, documents;
    const std::string* p = nullptr;
    const std::string* t = nullptr;
    if (!haveEnv && ReadHead("quil_data_path.txt", &pathFile)) p = &pathFile;
    // The default is built only when neither source gave a path.
    if (!haveEnv && (!p || PathFromFile(pathFile).empty())) {
        if (ReadHead("ToolsPresets/title.txt", &titleFile)) t = &titleFile;
        comms::cStr docs = comms::GetDocumentsFolder();
        documents = docs.text ? docs.text : "";
    }
    std::string folder = ResolveUserDataFolder(env.text, p, t, documents);
    // A folder named relative in the environment is taken in the folder the
    // program was started from, as a shell user means it.
    if (haveEnv && !folder.empty() && !comms::IsAbsolutePath(folder.c_str())) {
        const std::string here = win32::CurrentFolder();
        if (!here.empty()) folder = here + "/" + folder;
    }
    U().named = haveEnv || (p && !PathFromFile(pathFile).empty());
    U().unwritable.clear();
    comms::cIO::CreateFolders(folder.c_str());
    if (!TakesFiles(folder)) {
        // Nothing of this run goes there: no settings, caches or temporary
        // files; the write check at the first frame says so once.
        const std::string standIn = MakeStandInFolder();
        if (!standIn.empty()) {
            hooks::Log("The data folder %s cannot be written; this run writes into %s", folder.c_str(), standIn.c_str());
            U().unwritable = folder;
            U().standIn = standIn;
            TakeSettingsOf(folder, standIn);
            folder = standIn;
        }
    }
    U().folder.Set(folder.c_str());
    // Paths asked for before this point took the fallback root.
    ui::ForgetUserDataRoot();
    comms::cIO::SetWriteFolder(folder.c_str());
    // Temporary files that a killed run left behind.
    tempfiles::RemoveStaleTemporaries(folder.c_str());
}

const char* GetUserDataFolder() { return U().folder.text ? U().folder.text : ""; }
const char* UnwritableUserDataFolder() { return U().unwritable.c_str(); }

bool RemoveStandInUserDataFolder() {
    namespace fs = std::filesystem;
    const std::string folder = U().standIn;
    if (folder.empty()) return false;
    // A scene the user saved there stays, with the folder, and the log says
    // where: nothing of the user's goes with the run's own files.
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file(error) && (ext == ".qx" || ext == ".QX")) {
            hooks::Log("The stand-in data folder %s is kept: it holds %s", folder.c_str(), it->path().c_str());
            return false;
        }
    }
    fs::remove_all(folder, error);
    if (error) hooks::Log("The stand-in data folder %s could not be removed: %s", folder.c_str(), error.message().c_str());
    U().standIn.clear();
    return !error;
}
bool UserDataFolderIsNamed() { return U().named; }
void SetUserDataFolderForTesting(const char* folder, bool named) {
    U().folder.Set(folder ? folder : "");
    U().named = named;
    U().unwritable.clear();
    ui::ForgetUserDataRoot();
    std::strcpy(U().dataFolderName, "QuillomV4");
}

std::string UserDataFile(const char* relative) { return ui::GetUserDataPath(relative); }

std::string UserDataPath(const char* relative) { return ui::GetUserDataPath(relative); }

bool ParseWindowPlacement(const char* text, int& left, int& top, int& right, int& bottom) {
    if (!text) return false;
    long v[5] = {0, 0, 0, 0, 0};
    int count = 0;
    const char* s = text;
    while (count < 5) {
        while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n') ++s;
        if (!*s) break;
        char* end = nullptr;
        errno = 0;
        long x = std::strtol(s, &end, 10);
        if (end == s) break;  // not a number: reading stops
        if (errno == ERANGE || x < INT_MIN || x > INT_MAX) return false;
        v[count++] = x;
        s = end;
    }
    if (count < 4) return false;
    if (!(v[2] > v[0] && v[3] > v[1])) return false;
    left = int(v[0]);
    top = int(v[1]);
    right = int(v[2]);
    bottom = int(v[3]);
    if (v[4] != 0) bottom = -bottom;
    return true;
}

bool cMain_ReadWindowPlacement(int& left, int& top, int& right, int& bottom) {
    std::string name = UserDataFile("window.txt");
    FILE* f = std::fopen(win32::DiskPath(name.c_str()).c_str(), "rb");
    if (!f) return false;
    char buffer[512];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    return ParseWindowPlacement(buffer, left, top, right, bottom);
}

}  // namespace app
