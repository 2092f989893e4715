// The main of every test executable: the dialogs that fail an unanswered box
// are in place before the first test.
//
// A test that opens windows (CTest label "gl", which sets
// QUIL_TEST_OWN_DISPLAY) gets a display server of its own for the whole
// process: nothing else draws on its screen, takes its pointer or its focus,
// so such tests run side by side like the others.
#include <dlfcn.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/dialogs.h"

namespace {

// Starts Xvfb on a display number it picks itself (the server writes the
// number it took once it listens, so two tests starting at once never share
// one), and points DISPLAY at it. The server ends with this process, also
// when the process dies.
pid_t StartOwnDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        const int out = dup(fds[1]);  // without close-on-exec
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, 0), dup2(null, 1), dup2(null, 2);
        const std::string fd = std::to_string(out);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    if (server < 0) {
        close(fds[0]);
        return -1;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // A loaded machine may take a while to bring a server up.
    for (char c = 0; number.find('\n') == std::string::npos && poll(&p, 1, 60000) == 1 && read(fds[0], &c, 1) == 1;)
        number += c;
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
        return -1;
    }
    number.pop_back();
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return server;
}

void StopOwnDisplay(pid_t server) {
    if (server <= 0) return;
    kill(server, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(server, nullptr, WNOHANG) == server) return;
        usleep(20000);
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
}

// Programs pin their main thread to the first processor they may run on.
// Tests running side by side all start on the same processors, so each one
// that runs a program is given a set that begins at a processor of its own
// (picked by its display number) among the first half: every set keeps at
// least half the processors, and the main threads spread.
void SpreadFirstProcessor(const char* display) {
    cpu_set_t allowed;
    if (!display || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    if (cpus.size() < 2) return;
    const size_t start = size_t(std::atoi(display + 1)) % ((cpus.size() + 1) / 2);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = start; i < cpus.size(); ++i) CPU_SET(cpus[i], &set);
    sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

int main(int argc, char** argv) {
    // The window layer loads the GL libraries when a GL window opens and
    // unloads them when it closes; the leak checker can then no longer name
    // the library behind a driver allocation and reports it as ours. Keeping
    // them loaded lets the driver suppressions match.
    for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing |= std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    pid_t server = -1;
    const char* own = std::getenv("QUIL_TEST_OWN_DISPLAY");
    if (own && std::strcmp(own, "1") == 0 && !listing) {
        for (int attempt = 0; attempt < 3 && server <= 0; ++attempt) server = StartOwnDisplay();
        if (server <= 0) {
            std::fprintf(stderr, "no display server of its own could be started (Xvfb)\n");
            return 1;
        }
        // Programs and helpers this test starts use this display as well.
        unsetenv("QUIL_TEST_OWN_DISPLAY");
        SpreadFirstProcessor(std::getenv("DISPLAY"));
    }
    ::testing::InitGoogleMock(&argc, argv);
    win32::SetDialogs(&testing_support::UnansweredDialogs());
    const int result = RUN_ALL_TESTS();
    StopOwnDisplay(server);
    return result;
}
