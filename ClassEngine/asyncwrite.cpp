#include "ClassEngine/asyncwrite.h"

#include "ClassEngine/tempfiles.h"

#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "ClassEngine/diskfile.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/spinlock.h"
#include "ClassEngine/tempfiles.h"

namespace {

// Handles that saw a failed write, and temporary files closed after one: a later
// close-and-move of either moves nothing, so a broken file never replaces a good one.
struct Failures {
    std::mutex mutex;
    std::vector<int> handles;
    std::vector<std::string> temps;

    void AddHandle(int h) {
        std::lock_guard<std::mutex> g(mutex);
        for (int x : handles)
            if (x == h) return;
        handles.push_back(h);
    }
    bool TakeHandle(int h) {
        std::lock_guard<std::mutex> g(mutex);
        for (size_t i = 0; i < handles.size(); ++i)
            if (handles[i] == h) {
                handles.erase(handles.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    }
    void AddTemp(const char* path) {
        std::lock_guard<std::mutex> g(mutex);
        temps.emplace_back(path);
    }
    bool TakeTemp(const char* path) {
        std::lock_guard<std::mutex> g(mutex);
        for (size_t i = 0; i < temps.size(); ++i)
            if (temps[i] == path) {
                temps.erase(temps.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    }
};

Failures& GetFailures() {
    static Failures f;
    return f;
}

struct WriterState {
    DynArray<AsyncWriteJob> queue;
    std::atomic<uint8_t> lock{0};
    bool finished = false;  // under `lock`: the thread found the queue empty and leaves

    // Write buffers kept for reuse (under `lock`).
    static constexpr int kKeptBuffers = 4;
    uint8_t* kept[kKeptBuffers] = {};
    int keptCount = 0;

    std::mutex threadMutex;  // guards `running` and `thread`
    bool running = false;
    std::thread thread;
    std::atomic<std::thread::id> writerId{};

    WriterState() {
        // Constructed first so that they outlive the final join below.
        FileWriteError();
        GetFailures();
    }
    ~WriterState() {
        // Jobs queued before exit are still carried out.
        std::lock_guard<std::mutex> g(threadMutex);
        if (running && thread.joinable()) thread.join();
        running = false;
        for (int i = 0; i < keptCount; ++i) delete[] kept[i];
        keptCount = 0;
        for (int i = 0; i < queue.Count(); ++i) {
            delete[] queue[i].data;
            delete[] queue[i].source;
            delete[] queue[i].target;
        }
        queue.Free();
    }
};

WriterState& State() {
    static WriterState s;
    return s;
}

char* CopyName(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s) + 1;
    char* c = new char[n];
    std::memcpy(c, s, n);
    return c;
}

bool WriteNow(int handle, const void* data, int n, const char* nameOnFailure) {
    if (n <= 0) return true;
    if (diskfile::Write(handle, data, n) == n) return true;
    FileWriteError().Set(1, nameOnFailure);
    GetFailures().AddHandle(handle);
    return false;
}

}  // namespace

void CloseAndMoveNow(int handle, const char* source, const char* target, bool sync) {
    bool failed = false;
    if (handle != -1) {
        failed = GetFailures().TakeHandle(handle);
        if (!diskfile::Close(handle)) {
            FileWriteError().Set(1, "");
            failed = true;
        }
    }
    bool move = source && target && std::strcmp(source, target) != 0;
    if (!move) {
        if (handle == -1 && source && !target) {
            // An abandoned temporary file.
            GetFailures().TakeTemp(source);
            diskfile::RemoveSource(source);
        } else if (failed && source) {
            GetFailures().AddTemp(source);
        }
        return;
    }
    failed = GetFailures().TakeTemp(source) || failed;
    if (failed) {
        // The temporary file is incomplete: keep the old target and free the space.
        FileWriteError().Set(1, target);
        diskfile::Remove(source);
        return;
    }
    MoveFileOntoTarget(source, target, sync);
}

namespace {

void RunJob(const AsyncWriteJob& job) {
    if (job.data) {
        WriteNow(job.handle, job.data, job.size, "");
        if (job.recycle)
            ReleaseWriteBuffer(job.data);
        else
            delete[] job.data;
    } else {
        CloseAndMoveNow(job.handle, job.source, job.target, job.sync);
        delete[] job.source;
        delete[] job.target;
    }
}

void Enqueue(const AsyncWriteJob& job) {
    WriterState& s = State();
    {
        SpinLock::Scoped g(&s.lock);
        s.queue.Add(job);
    }
    // Queued by a job itself: the running thread takes it before it ends.
    if (s.writerId.load() == std::this_thread::get_id()) return;
    std::lock_guard<std::mutex> tg(s.threadMutex);
    if (s.running) {
        bool finished;
        {
            SpinLock::Scoped g(&s.lock);
            finished = s.finished;
        }
        // A thread that has not decided to end yet will see the job: it decides
        // under the queue lock, after our append.
        if (!finished) return;
        s.thread.join();
        s.running = false;
    }
    {
        SpinLock::Scoped g(&s.lock);
        s.finished = false;
    }
    try {
        s.thread = std::thread(AsyncFileWriterThread);
        s.running = true;
    } catch (const std::system_error&) {
        // No thread to be had: carry the queue out here.
        AsyncFileWriterThread();
    }
}

}  // namespace

void AsyncFileWriterThread() {
    WriterState& s = State();
    s.writerId.store(std::this_thread::get_id());
    for (;;) {
        AsyncWriteJob job;
        {
            SpinLock::Scoped g(&s.lock);
            if (s.queue.Count() == 0) {
                s.finished = true;
                break;
            }
            job = s.queue[0];
            s.queue.RemoveRange(0, 1);
        }
        RunJob(job);
    }
    s.writerId.store(std::thread::id());
}

void AsyncFileWrite(const void* data, int size, int handle, const char* source, const char* target, bool sync) {
    bool async = hooks::UseMulticoreForSaving();
    AsyncWriteJob job{nullptr, 0, handle, nullptr, nullptr, false, sync};
    if (data) {
        if (size <= 0) return;
        uint8_t* copy = async ? new (std::nothrow) uint8_t[static_cast<size_t>(size)] : nullptr;
        if (!copy) {
            WaitForAsyncWrites();
            WriteNow(handle, data, size, nullptr);
            return;
        }
        std::memcpy(copy, data, static_cast<size_t>(size));
        job.data = copy;
        job.size = size;
    } else {
        if (!async) {
            WaitForAsyncWrites();
            CloseAndMoveNow(handle, source, target, sync);
            return;
        }
        job.source = CopyName(source);
        job.target = CopyName(target);
    }
    Enqueue(job);
}

uint8_t* AcquireWriteBuffer() {
    WriterState& s = State();
    {
        SpinLock::Scoped g(&s.lock);
        if (s.keptCount > 0) return s.kept[--s.keptCount];
    }
    return new uint8_t[kWriteBufferSize];
}

void ReleaseWriteBuffer(uint8_t* block) {
    if (!block) return;
    WriterState& s = State();
    {
        SpinLock::Scoped g(&s.lock);
        if (s.keptCount < WriterState::kKeptBuffers) {
            s.kept[s.keptCount++] = block;
            return;
        }
    }
    delete[] block;
}

void AsyncFileWriteBuffer(uint8_t* block, int n, int handle) {
    if (!block) return;
    if (n <= 0 || !hooks::UseMulticoreForSaving()) {
        if (n > 0) {
            WaitForAsyncWrites();
            WriteNow(handle, block, n, nullptr);
        }
        ReleaseWriteBuffer(block);
        return;
    }
    Enqueue(AsyncWriteJob{block, n, handle, nullptr, nullptr, true, true});
}

void WaitForAsyncWrites() {
    WriterState& s = State();
    if (s.writerId.load() == std::this_thread::get_id()) return;  // called from a job
    std::lock_guard<std::mutex> tg(s.threadMutex);
    if (!s.running) return;
    s.thread.join();
    s.running = false;
    SpinLock::Scoped g(&s.lock);
    s.finished = false;
}

bool WriteHandleNow(int handle, const void* data, int n) { return WriteNow(handle, data, n, ""); }

bool MoveFileOntoTarget(const char* source, const char* target, bool sync) {
    if (!source || !target) return false;
    // The data must be on the disk before the name points at it.
    int h = sync ? diskfile::OpenRead(source) : -1;
    if (h >= 0) {
        diskfile::Sync(h);
        diskfile::Close(h);
    }
    // The rename replaces the target in one step, so it is not deleted
    // first: a move that fails leaves the old file as it was.
    auto hook = hooks::Get().moveFileOnto;
    int code = 2;
    bool ok = hook ? hook(source, target) : diskfile::MoveOnto(source, target, &code, sync);
    // The program's own move leaves the folder's new entry to the system.
    if (ok && hook && sync) diskfile::SyncParentFolder(target);
    if (!ok) {
        // The temporary file stays where it is: it is complete and closed, and
        // may now be the only whole copy of what was being saved.
        // The program's own move sets the record itself; a full disk it
        // found stays told as one.
        if (!hook || FileWriteError().Code() != 1) FileWriteError().Set(code, target);
    }
    // A save of this target that was killed while it copied across file
    // systems left its copy beside it: it goes now (the start-up sweep
    // reaches only the user data folder).
    tempfiles::RemoveStaleTemporariesOf(diskfile::DiskPath(target, true));
    return ok;
}

void FileWriteErrorRecord::Set(int code, const char* name) {
    std::lock_guard<std::mutex> g(mutex_);
    code_ = code;
    if (name) name_ = name;
}

int FileWriteErrorRecord::Code() const {
    std::lock_guard<std::mutex> g(mutex_);
    return code_;
}

std::string FileWriteErrorRecord::Name() const {
    std::lock_guard<std::mutex> g(mutex_);
    return name_;
}

int FileWriteErrorRecord::Take(std::string* name) {
    std::lock_guard<std::mutex> g(mutex_);
    int code = code_;
    code_ = 0;
    if (name) *name = std::move(name_);
    name_.clear();
    return code;
}

FileWriteErrorRecord& FileWriteError() {
    static FileWriteErrorRecord record;
    return record;
}

std::string PresentFileWriteError() {
    std::string name;
    int code = FileWriteError().Take(&name);
    // The path as the system writes it (the engine builds its paths with
    // backslashes).
    for (char& c : name)
        if (c == '\\') c = '/';
    std::string text;
    if (code == 1) {
        text = "There is not enough disk space to write the file.";
        if (!name.empty()) text += " The path to the file is\n" + name;
    } else if (code == 2) {
        text = "Unable to write file: \n" + name;
    } else {
        return text;
    }
    if (name.find("Undo") == std::string::npos) hooks::MessageBox("File write error!", text.c_str(), 2);
    return text;
}

SaveErrorCheck::SaveErrorCheck() {
    WaitForAsyncWrites();
    earlier_ = FileWriteError().Take(&earlierName_);
}

bool SaveErrorCheck::Succeeded() {
    WaitForAsyncWrites();
    if (FileWriteError().Code() != 0) return false;
    if (earlier_ != 0) FileWriteError().Set(earlier_, earlierName_.c_str());
    earlier_ = 0;
    return true;
}
