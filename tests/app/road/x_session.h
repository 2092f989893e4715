#pragma once
// The real program in a display server of its own, driven as a person drives
// it: its own Xvfb with a window manager (openbox), the program started as
// a user starts it (a fresh user data folder, arguments on the command line),
// pointer and keys through xdotool at a person's pace, and what the screen
// shows read back with xwd. Every outside program is started with an
// argument vector, never through a shell.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace road {

// A screen read back with xwd, as 8-bit red, green and blue per pixel.
struct XShot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const {
        x = x < 0 ? 0 : (x >= width ? width - 1 : x);
        y = y < 0 ? 0 : (y >= height ? height - 1 : y);
        return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
    }
    // An XWD dump of a true-colour screen of 24 or 32 bits a pixel; false for
    // anything else or a cut file.
    bool Parse(const std::string& d) {
        if (d.size() < 100) return false;
        auto word = [&](size_t i) {
            const auto* p = reinterpret_cast<const uint8_t*>(d.data()) + 4 * i;
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        };
        const uint32_t header = word(0), w = word(4), h = word(5), order = word(7), bits = word(11), line = word(12);
        const uint32_t masks[3] = {word(14), word(15), word(16)}, colours = word(19);
        if ((bits != 32 && bits != 24) || w == 0 || h == 0 || w > 16384 || h > 16384 || line < w * (bits / 8))
            return false;
        const size_t start = size_t(header) + size_t(colours) * 12;
        if (start > d.size() || (d.size() - start) / line < h) return false;
        width = int(w), height = int(h);
        rgb.assign(size_t(w) * h * 3, 0);
        const int bytes = int(bits / 8);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(d.data()) + start + size_t(y) * line + size_t(x) * bytes;
                uint32_t v = 0;
                for (int k = 0; k < bytes; ++k) v |= uint32_t(p[k]) << (order == 0 ? 8 * k : 8 * (bytes - 1 - k));
                for (int c = 0; c < 3; ++c) {
                    uint32_t m = masks[c], s = 0;
                    if (!m) continue;
                    while (!(m & 1)) m >>= 1, ++s;
                    rgb[(size_t(y) * w + x) * 3 + c] = uint8_t(((v >> s) & m) * 255 / m);
                }
            }
        return true;
    }
};

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The full path of a program on PATH, or empty.
inline std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

class XSession {
public:
    // `work` is a folder of the test's own for the helpers' output.
    explicit XSession(std::string work) : user_(std::move(work)) {}
    ~XSession() {
        Stop();
        if (!here_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(here_, ignored);
        }
    }

    // Why the session cannot run here (a program it needs is missing), or
    // empty when it can.
    static std::string Missing() {
        std::string out;
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwd"})
            if (FindOnPath(tool).empty()) out += std::string(out.empty() ? "" : ", ") + tool;
        return out.empty() ? out : "needs " + out + " (scripts/setup installs them)";
    }

    // A display server with the window manager; false when none starts.
    bool StartDisplay() {
        for (int n = 140 + int(::getpid() % 40); n < 240; n += 7) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (FileExists(socket) || FileExists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            display_ = ":" + std::to_string(n);
            xvfb_ = Spawn({"Xvfb", display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, "", "/dev/null");
            for (int i = 0; i < 50 && !FileExists(socket) && Alive(xvfb_); ++i) Pause(100);
            // A server that lost the number to another one ends, but under
            // load not always within the pause: the number is ours only when
            // the lock file names our server.
            Pause(300);
            if (FileExists(socket) && Alive(xvfb_) && LockOwner(n) == xvfb_) {
                wm_ = Spawn({"openbox"}, "", "/dev/null");
                Pause(1500);
                return Alive(wm_);
            }
            End(xvfb_);
        }
        display_.clear();
        return false;
    }

    // The program started with a fresh user data folder, as a user starts
    // it, from a fresh empty working folder of its own (not the program's
    // folder: what it ships is found beside it all the same); the language
    // of that folder is the shipped English one, so that the first start
    // asks no question.
    bool StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& user) {
        const std::string folder = program.substr(0, program.rfind('/'));
        std::ofstream(user + "/text.xml", std::ios::binary) << ReadText(folder + "/Languages/English.xml");
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        if (here_.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/quil_here_XXXXXX";
            if (::mkdtemp(name.data())) here_ = name;
        }
        program_ = Spawn(argv, here_.empty() ? "/" : here_, user + "/out.log", {"QUIL_FILES_PATH=" + user});
        // The window seen is the answer: asked again, the moment the splash
        // gives way to the main window may show none.
        bool shown = false;
        for (int i = 0; i < 60 && !(shown = !Window().empty()); ++i) {
            int status = 0;
            if (program_ <= 0 || ::waitpid(program_, &status, WNOHANG) != 0) {
                // How it ended goes below what it printed, which a failed
                // start shows.
                std::ofstream(user + "/out.log", std::ios::app)
                    << "\n[the program ended before its window showed: "
                    << (program_ <= 0         ? std::string("not started")
                        : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                              : "exit code " + std::to_string(WEXITSTATUS(status)))
                    << "]\n";
                return false;
            }
            Pause(500);
        }
        return shown;
    }

    // What the program left in the folder it was started from (nothing, as
    // it writes only into the user data folder or where the user chose).
    std::vector<std::string> WorkingFolderEntries() const {
        std::vector<std::string> out;
        std::error_code error;
        if (here_.empty()) return out;
        for (const auto& e : std::filesystem::directory_iterator(here_, error)) out.push_back(e.path().filename());
        return out;
    }

    // Every name under a folder, sorted (to see that a run added none).
    static std::vector<std::string> TreeOf(const std::string& folder) {
        std::vector<std::string> out;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            out.push_back(it->path().lexically_relative(folder).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    void StopProgram() { End(program_); }
    // The display server alone goes, under the running program (the desktop
    // session ends, the server dies).
    void EndDisplayServer() { End(xvfb_); }
    // A signal to the program alone, not to its group.
    void SignalProgram(int sig) {
        if (program_ > 0) ::kill(program_, sig);
    }
    // Waits up to `ms` for the program to end by itself; true with its wait
    // status.
    bool WaitProgramEnd(int ms, int* status) {
        for (int waited = 0; program_ > 0 && waited <= ms; waited += 100) {
            if (::waitpid(program_, status, WNOHANG) == program_) {
                program_ = 0;
                return true;
            }
            Pause(100);
        }
        return false;
    }
    void Stop() {
        End(program_);
        End(wm_);
        End(xvfb_);
    }
    bool ProgramAlive() { return Alive(program_); }

    // xdotool with these arguments; its standard output.
    std::string Xdo(const std::vector<std::string>& args) {
        const std::string out = user_ + "/xdo.out";
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = Spawn(argv, "", out);
        Wait(pid);
        return ReadText(out);
    }
    // The program's main window (the largest of its windows: the splash
    // comes and goes beside it), or empty.
    std::string Window() {
        std::stringstream ids(Xdo({"search", "--onlyvisible", "--class", "QuillomGLS"}));
        std::string best;
        long bestArea = 0;
        for (std::string id; ids >> id;) {
            int g[4];
            if (!GeometryOf(id, g)) continue;
            const long area = long(g[2]) * g[3];
            if (area > bestArea) best = id, bestArea = area;
        }
        return best;
    }
    // How many windows of the program show.
    int WindowCount() {
        std::stringstream ids(Xdo({"search", "--onlyvisible", "--class", "QuillomGLS"}));
        int n = 0;
        for (std::string id; ids >> id;) ++n;
        return n;
    }
    // The main window's title, without the line end; empty without a window.
    std::string Title() {
        const std::string id = Window();
        if (id.empty()) return {};
        std::string title = Xdo({"getwindowname", id});
        while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
        return title;
    }
    // A window of that title is shown (the file dialogs are windows of
    // their own).
    bool WindowShown(const std::string& title) {
        return !Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}).empty();
    }
    // The main window's place on the screen: x, y, width, height.
    bool Geometry(int out[4]) {
        const std::string id = Window();
        return !id.empty() && GeometryOf(id, out);
    }
    bool GeometryOf(const std::string& id, int out[4]) {
        std::stringstream lines(Xdo({"getwindowgeometry", "--shell", id}));
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            const char* keys[4] = {"X", "Y", "WIDTH", "HEIGHT"};
            for (int k = 0; k < 4; ++k)
                if (key == keys[k]) out[k] = value, found |= 1 << k;
        }
        return found == 15;
    }

    // The hands of a person: the pointer moves, presses held a fifth of a
    // second, drags in steps of 60 ms, keys held while they are pressed.
    void MoveTo(int x, int y) {
        Xdo({"mousemove", std::to_string(x), std::to_string(y)});
        Pause(150);
    }
    void Click(int x, int y) {
        MoveTo(x, y);
        Xdo({"mousedown", "1"});
        Pause(200);
        Xdo({"mouseup", "1"});
        Pause(300);
    }
    // A drag with a button (1 left, 2 middle, 3 right), the keys by their X
    // names held down around it.
    void Drag(int x0, int y0, int x1, int y1, int steps, int button = 1, const std::vector<std::string>& held = {}) {
        MoveTo(x0, y0);
        for (const std::string& k : held) {
            Xdo({"keydown", k});
            Pause(80);
        }
        Pause(350);
        Xdo({"mousedown", std::to_string(button)});
        Pause(200);
        for (int s = 1; s <= steps; ++s) {
            Xdo({"mousemove", std::to_string(x0 + (x1 - x0) * s / steps), std::to_string(y0 + (y1 - y0) * s / steps)});
            Pause(60);
        }
        Pause(200);
        Xdo({"mouseup", std::to_string(button)});
        Pause(150);
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            Xdo({"keyup", *it});
            Pause(80);
        }
        Pause(300);
    }
    // Wheel notches at the pointer: up (away from the user) when positive.
    void Wheel(int notches) {
        for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
            Xdo({"click", notches > 0 ? "4" : "5"});
            Pause(120);
        }
        Pause(300);
    }
    // Keys by their X names, the modifiers first: all go down, then up in
    // the reverse order.
    // Answers the next box of the program with the keys, as a person does
    // once the box is there: the program's log names each box that waits for
    // its answer and each answer. False when no box waited, or the answer
    // was not taken, within the time.
    bool AnswerBox(const std::vector<std::string>& keys, int ms = 60000) {
        const auto count = [&](const char* what) {
            const std::string log = ReadText(user_ + "/Log.txt");
            int n = 0;
            for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
            return n;
        };
        const int answered = count("\" was answered (");
        if (!WaitFor(ms, [&] { return count("\" waits for its answer.") > answered; })) return false;
        Chord(keys);
        return WaitFor(ms, [&] { return count("\" was answered (") > answered; });
    }
    void Chord(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) {
            Xdo({"keydown", k});
            Pause(80);
        }
        Pause(150);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            Xdo({"keyup", *it});
            Pause(80);
        }
        Pause(300);
    }
    void Type(const std::string& text) { Xdo({"type", "--delay", "60", text}); }

    // Answers the "Save As" dialog a save has asked for as a person does:
    // waits for it (on a busy machine it can take a while), puts the typed
    // path in place of all the name field offers and presses Return. False
    // when the dialog never showed.
    bool SaveAsNamed(const std::string& path) {
        if (!WaitFor(20000, [&] { return WindowShown("Save As"); })) return false;
        Pause(1000);
        Chord({"Control_L", "a"});
        Pause(300);
        Type(path);
        Pause(500);
        Chord({"Return"});
        return true;
    }

    bool Shot(XShot& out) {
        const std::string file = user_ + "/screen.xwd";
        const pid_t pid = Spawn({"xwd", "-root", "-silent", "-out", file}, "", "/dev/null");
        Wait(pid);
        return out.Parse(ReadText(file));
    }
    // Waits up to `ms` for the condition, looking every 250 ms.
    template <class F>
    static bool WaitFor(int ms, F&& condition) {
        for (int waited = 0; waited <= ms; waited += 250) {
            if (condition()) return true;
            Pause(250);
        }
        return false;
    }

    const std::string& Display() const { return display_; }

private:
    pid_t Spawn(const std::vector<std::string>& argv, const std::string& folder, const std::string& output,
                const std::vector<std::string>& extra = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QUIL_FILES_PATH=", 16) != 0)
                env.push_back(*e);
        if (!display_.empty()) env.push_back("DISPLAY=" + display_);
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<char*> envp, args;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> copy = argv;
        for (std::string& a : copy) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // Each program in a group of its own, so that ending it ends its
        // helpers too.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t pid = 0;
        if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data()) != 0) pid = 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // The process that holds display n's lock file (its number as text), 0
    // when none can be read.
    static pid_t LockOwner(int n) {
        std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
        long pid = 0;
        return lock >> pid ? pid_t(pid) : 0;
    }
    static bool Alive(pid_t pid) {
        if (pid <= 0) return false;
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == 0;
    }
    static void Wait(pid_t pid) {
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
    }
    // Asks the program and its group to end, and makes sure after 2 s.
    static void End(pid_t& pid) {
        if (pid <= 0) return;
        ::kill(-pid, SIGTERM);
        for (int i = 0; i < 20 && Alive(pid); ++i) Pause(100);
        if (Alive(pid)) ::kill(-pid, SIGKILL);
        Wait(pid);
        pid = 0;
    }

    std::string display_, user_, here_;
    pid_t xvfb_ = 0, wm_ = 0, program_ = 0;
};

}  // namespace road
