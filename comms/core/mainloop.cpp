#include "comms/core/mainloop.h"

#include <pthread.h>
#include <sched.h>

#include "comms/core/cio.h"
#include "comms/core/namedbuffer.h"
#include "platform/win32/diskfile.h"

namespace comms {

namespace {

struct ProgramState {
    cStr title{"Quillom"};
    cStr commandLine;
    void* stackMarker = nullptr;
    bool haveProcessMask = false;
    cpu_set_t processMask;
};

ProgramState& P() {
    static ProgramState* p = new ProgramState;
    return *p;
}

}  // namespace

cStr& GetProgramTitle() { return P().title; }
cStr GetCommandLineText() { return P().commandLine; }
void SetCommandLineText(const char* text) { P().commandLine.Set(text); }
void* GetStackMarker() { return P().stackMarker; }

bool CopyToTempFile(const char* file, cStr& path) {
    std::string folder = win32::TempFolder();
    if (folder.empty()) return false;
    std::string temp = win32::MakeTempFile(folder.c_str());
    if (temp.empty()) return false;
    NamedBuffer buffer;
    if (!cIO::LoadFile(file, &buffer, false) || !cIO::SaveFile(temp.c_str(), buffer, false, false)) {
        win32::DeleteFile(temp.c_str());
        return false;
    }
    path = cIO::FullPath(temp.c_str());
    return true;
}

void PinMainThread() {
    ProgramState& p = P();
    if (!p.haveProcessMask) {
        CPU_ZERO(&p.processMask);
        p.haveProcessMask = sched_getaffinity(0, sizeof p.processMask, &p.processMask) == 0;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
}

void UseProcessAffinity() {
    ProgramState& p = P();
    if (p.haveProcessMask) pthread_setaffinity_np(pthread_self(), sizeof p.processMask, &p.processMask);
}

}  // namespace comms
