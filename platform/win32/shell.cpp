#include "platform/win32/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <strings.h>
#include <thread>

#include "platform/win32/diskfile.h"

extern char** environ;

namespace win32 {

std::vector<std::string> SplitArguments(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    const char* p = text;
    while (true) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string arg;
        bool quoted = false;
        while (*p) {
            if (!quoted && (*p == ' ' || *p == '\t')) break;
            if (*p == '\\') {
                size_t n = 0;
                while (*p == '\\') {
                    ++n;
                    ++p;
                }
                if (*p == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (*p == '"') {
                if (quoted && p[1] == '"') {
                    arg += '"';
                    p += 2;
                    continue;
                }
                quoted = !quoted;
                ++p;
                continue;
            }
            arg += *p++;
        }
        out.push_back(std::move(arg));
    }
    return out;
}

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<char*> ArgPointers(const std::vector<std::string>& argv) {
    std::vector<char*> ptrs;
    for (const auto& a : argv) ptrs.push_back(const_cast<char*>(a.c_str()));
    ptrs.push_back(nullptr);
    return ptrs;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::mutex g_startedProcessorsLock;
bool g_haveStartedProcessors = false;
cpu_set_t g_startedProcessors;

// A child of posix_spawn takes its processors from the thread that starts it,
// and no spawn attribute sets them: the starting thread runs on the
// program's set for the start and goes back to its own set after it.
class OnStartedProcessors {
public:
    OnStartedProcessors() {
        cpu_set_t wanted;
        {
            std::lock_guard<std::mutex> hold(g_startedProcessorsLock);
            if (!g_haveStartedProcessors) return;
            wanted = g_startedProcessors;
        }
        CPU_ZERO(&own_);
        if (pthread_getaffinity_np(pthread_self(), sizeof own_, &own_) != 0 || CPU_EQUAL(&own_, &wanted)) return;
        widened_ = pthread_setaffinity_np(pthread_self(), sizeof wanted, &wanted) == 0;
    }
    ~OnStartedProcessors() {
        if (widened_) pthread_setaffinity_np(pthread_self(), sizeof own_, &own_);
    }
    OnStartedProcessors(const OnStartedProcessors&) = delete;
    OnStartedProcessors& operator=(const OnStartedProcessors&) = delete;

private:
    cpu_set_t own_;
    bool widened_ = false;
};

}  // namespace

void SetProcessorsForStartedPrograms(const cpu_set_t& processors) {
    std::lock_guard<std::mutex> hold(g_startedProcessorsLock);
    g_startedProcessors = processors;
    g_haveStartedProcessors = CPU_COUNT(&processors) > 0;
}

std::string FindProgram(const char* name) {
    if (!name || !*name) return {};
    if (std::strchr(name, '/')) return IsExecutableFile(name) ? std::string(name) : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t i = 0;
    while (i <= dirs.size()) {
        size_t j = dirs.find(':', i);
        if (j == std::string::npos) j = dirs.size();
        std::string d = dirs.substr(i, j - i);
        if (!d.empty()) {
            std::string cand = d + "/" + name;
            if (IsExecutableFile(cand)) return cand;
        }
        i = j + 1;
    }
    return {};
}

bool Spawn(const std::vector<std::string>& argv, bool wait, int* exitCode) {
    if (exitCode) *exitCode = -1;
    if (argv.empty() || argv[0].empty()) return false;
    std::string program = FindProgram(argv[0].c_str());
    if (program.empty()) return false;
    auto ptrs = ArgPointers(argv);
    pid_t pid = 0;
    int rc;
    {
        OnStartedProcessors processors;
        rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, ptrs.data(), environ);
    }
    if (rc != 0) return false;
    if (wait) {
        int code = WaitFor(pid);
        if (exitCode) *exitCode = code;
    } else {
        std::thread([pid] { WaitFor(pid); }).detach();
    }
    return true;
}

bool RunAndCapture(const std::vector<std::string>& argv, std::string* output, int* exitCode) {
    if (exitCode) *exitCode = -1;
    if (output) output->clear();
    if (argv.empty()) return false;
    std::string program = FindProgram(argv[0].c_str());
    if (program.empty()) return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    auto ptrs = ArgPointers(argv);
    pid_t pid = 0;
    int rc;
    {
        OnStartedProcessors processors;
        rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, ptrs.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    char buf[4096];
    while (true) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output) output->append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int code = WaitFor(pid);
    if (exitCode) *exitCode = code;
    return true;
}

namespace {

// "scheme:" + "//" (http, https, file ...) or "mailto:": an address for the
// desktop's opener, not a path below the working folder.
bool IsAddress(const char* text) {
    const char* p = text;
    if (!std::isalpha(static_cast<unsigned char>(*p))) return false;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.') ++p;
    if (*p != ':' || p - text < 2) return false;
    return std::strncmp(p, "://", 3) == 0 || std::strncmp(text, "mailto:", 7) == 0;
}

}  // namespace

bool ShellOpen(const char* file, const char* parameters, bool wait) {
    if (!file || !*file) return false;
    // An address goes to the opener as it stands: made a path, its "//"
    // would fold and the opener would look for a file under the folder.
    std::string disk = IsAddress(file) ? std::string(file) : DiskPath(file);
    std::vector<std::string> argv;
    const bool bare = !std::strchr(file, '/') && !std::strchr(file, '\\');
    if (IsExecutableFile(disk)) {
        argv.push_back(disk);
    } else if (bare && !FindProgram(file).empty()) {
        // A bare program name is looked up on the search path.
        argv.push_back(file);
    } else {
        argv.push_back("xdg-open");
        argv.push_back(disk);
    }
    for (auto& a : SplitArguments(parameters)) argv.push_back(std::move(a));
    int code = -1;
    if (!Spawn(argv, wait, &code)) return false;
    return !wait || code == 0;
}

bool IsProcessRunning(const char* namePrefix) {
    if (!namePrefix) return false;
    DIR* d = ::opendir("/proc");
    if (!d) return false;
    size_t n = std::strlen(namePrefix);
    bool found = false;
    while (!found) {
        dirent* e = ::readdir(d);
        if (!e) break;
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::string base = std::string("/proc/") + e->d_name;
        // The executable's file name: the link target's last component, else
        // the kernel's (possibly cut) command name.
        std::string name;
        char buf[4096];
        ssize_t len = ::readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
        if (len > 0) {
            buf[len] = 0;
            const char* slash = std::strrchr(buf, '/');
            name = slash ? slash + 1 : buf;
        } else {
            int fd = ::open((base + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ssize_t k = ::read(fd, buf, sizeof buf - 1);
                ::close(fd);
                if (k > 0) {
                    buf[k] = 0;
                    if (buf[k - 1] == '\n') buf[k - 1] = 0;
                    name = buf;
                }
            }
        }
        if (name.size() >= n && ::strncasecmp(name.c_str(), namePrefix, n) == 0) found = true;
    }
    ::closedir(d);
    return found;
}

}  // namespace win32
