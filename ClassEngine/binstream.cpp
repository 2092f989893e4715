#include "ClassEngine/binstream.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/tempfiles.h"

static_assert(FILE_WriteBinStream::kBufferSize == kWriteBufferSize && FILE_ReadBinStream::kBufferSize == kWriteBufferSize,
              "the streams share the recycled 8 MiB blocks");

namespace {

int SaturatedAdd(int a, int b) {
    long long s = static_cast<long long>(a) + b;
    return s > INT_MAX ? INT_MAX : static_cast<int>(s);
}

// Creates the temporary file of a pathless writer under a name of its own; a
// failure is recorded (code 2), and SaveAs then moves nothing.
int CreateTempFile(std::string& tempPath, bool& ready, bool& failed) {
    tempPath = NewTempFilePath();
    int handle = diskfile::Create(tempPath.c_str());
    ready = handle != -1;
    failed = handle == -1;
    if (failed) FileWriteError().Set(2, tempPath.c_str());
    return handle;
}

// Sizes of files are ints in the streams: larger files are read up to INT_MAX bytes.
int ClampedSize(int64_t size, const char* path) {
    if (size <= INT_MAX) return static_cast<int>(size);
    hooks::Log("File is larger than 2 GiB, only its start is read: %s", path ? path : "");
    return INT_MAX;
}

}  // namespace

// ---------------------------------------------------------------- typed helpers

void BinStream::WriteDWORD(int v) {
    uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    Write(b, 4);
}

void BinStream::WriteWORD(int v) {
    uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[2] = {uint8_t(u), uint8_t(u >> 8)};
    Write(b, 2);
}

void BinStream::WriteBYTE(int v) {
    uint8_t b = static_cast<uint8_t>(v);
    Write(&b, 1);
}

uint32_t BinStream::ReadDWORD() {
    uint8_t b[4] = {0, 0, 0, 0};
    Read(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t BinStream::ReadWORD() {
    uint8_t b[2] = {0, 0};
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint8_t BinStream::ReadBYTE() {
    uint8_t b = 0;
    Read(&b, 1);
    return b;
}

// ---------------------------------------------------------------- temporary files

const char* GetTempFilePath() {
    static const std::string path = [] {
        const char* p = hooks::GetUserDataPath("tempfile.temp");
        if (p && *p) return std::string(p);
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) return std::string(cwd) + "/tempfile.temp";
        return std::string("tempfile.temp");
    }();
    return path.c_str();
}

std::string NewTempFilePath() {
    static std::atomic<int> counter{0};
    int n = counter.fetch_add(1) + 1;
    return std::string(GetTempFilePath()) + "." + std::to_string(::getpid()) + "." + std::to_string(n);
}

// ---------------------------------------------------------------- MemoryBinStream

bool MemoryBinStream::Reserve(int n) {
    if (capacity >= n) return true;
    long long cap;
    if (n > 128) {
        cap = static_cast<long long>(n) + capacity / 2;
        if (cap > INT_MAX) cap = INT_MAX;
    } else {
        cap = 8;
        while (cap < n) cap *= 2;
    }
    auto* block = static_cast<uint8_t*>(GetSmallBlockAllocator().Realloc(data, capacity, static_cast<int>(cap)));
    if (!block) return false;  // no memory: the content stays as it was
    data = block;
    capacity = static_cast<int>(cap);
    return true;
}

void MemoryBinStream::Write(const void* src, int n) {
    if (n <= 0 || !src) return;
    if (writePos < 0) writePos = 0;
    long long end = static_cast<long long>(writePos) + n;
    if (end > INT_MAX) {
        hooks::Log("Memory stream cannot grow beyond 2 GiB; %d bytes dropped", n);
        return;
    }
    std::vector<uint8_t> own;
    const uint8_t* from = static_cast<const uint8_t*>(src);
    if (end > capacity && data && from >= data && from < data + capacity) {
        // Appending a part of the stream to itself: keep the bytes across the growth.
        own.assign(from, from + n);
        from = own.data();
    }
    if (!Reserve(static_cast<int>(end))) {
        hooks::Log("Memory stream: no memory for %lld bytes; %d bytes dropped", end, n);
        return;
    }
    // A write position set beyond the end leaves zeros between, not the
    // bytes of an earlier content of the block.
    if (writePos > size) std::memset(data + size, 0, static_cast<size_t>(writePos - size));
    std::memmove(data + writePos, from, static_cast<size_t>(n));
    writePos = static_cast<int>(end);
    if (size < writePos) size = writePos;
}

int MemoryBinStream::Read(void* dst, int n) {
    // A read position outside the content reads as the end.
    if (n <= 0 || readPos < 0 || readPos >= size) return 0;
    int count = size - readPos < n ? size - readPos : n;
    if (dst) std::memcpy(dst, data + readPos, static_cast<size_t>(count));
    readPos += count;
    return count;
}

void MemoryBinStream::SaveAs(const char* path) {
    if (!path || !*path) return;
    // Written beside the target and renamed over it once complete, so that a
    // failed save leaves the old file whole.
    const std::string target = diskfile::DiskPath(path, true);
    diskfile::MakeParentFolders(target);
    std::string part;
    int h = tempfiles::CreateBeside(target, &part);
    if (h < 0) {
        FileWriteError().Set(2, path);
        return;
    }
    bool ok = size <= 0 || diskfile::Write(h, data, size) == size;
    ok = diskfile::Close(h) && ok;
    if (!ok) {
        FileWriteError().Set(1, path);
        ::unlink(part.c_str());
        return;
    }
    MoveFileOntoTarget(part.c_str(), path, durable);
}

void MemoryBinStream::Open(const char* path) {
    Close();
    int h = diskfile::OpenRead(path);
    if (h < 0) return;
    int64_t length = diskfile::Size(h);
    if (length > INT_MAX) {
        hooks::Log("File is larger than 2 GiB, not loaded: %s", path);
        diskfile::Close(h);
        return;
    }
    if (!Reserve(static_cast<int>(length))) {
        hooks::Log("No memory to load %s", path);
        diskfile::Close(h);
        return;
    }
    size = length > 0 ? diskfile::Read(h, data, static_cast<int>(length)) : 0;
    diskfile::Close(h);
}

void MemoryBinStream::Close() {
    if (data) GetSmallBlockAllocator().Free(data, capacity);
    data = nullptr;
    size = capacity = writePos = readPos = 0;
}

int MemoryBinStream::Checksum(int from) const {
    if (from < 0 || from >= size) return 0;
    uint32_t sum = 0;
    int words = (size - from) / 4;
    const uint8_t* p = data + from;
    for (int i = 0; i < words; ++i, p += 4)
        sum += uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int>(sum);
}

// ---------------------------------------------------------------- text lines

int ReadStreamLine(BinStream& stream, char* buffer, int maxLength) {
    if (!buffer) return 0;
    buffer[0] = 0;
    if (maxLength < 1) return 0;
    int count = 0;
    bool leading = true;
    for (;;) {
        // Full: the next byte is left in the stream for the next call, so
        // no byte of the following text is lost.
        if (count == maxLength) {
            buffer[count] = 0;
            return 1;
        }
        const uint8_t c = stream.ReadBYTE();  // 0 past the end
        if (c == 13 || c == 10) {
            if (leading) continue;
            buffer[count] = 0;
            return 1;
        }
        leading = false;
        if (c == 0) {
            buffer[count] = 0;
            return 0;
        }
        buffer[count++] = static_cast<char>(c);
        if (stream.ReadPos() >= stream.Size()) {
            buffer[count] = 0;
            return 0;
        }
    }
}

// ---------------------------------------------------------------- FILE_ReadBinStream

FILE_ReadBinStream::FILE_ReadBinStream(const char* path) {
    WaitForAsyncWrites();
    buffer = AcquireWriteBuffer();
    Open(path);
}

FILE_ReadBinStream::~FILE_ReadBinStream() { Close(); }

void FILE_ReadBinStream::Open(const char* path) {
    if (handle != -1) diskfile::Close(handle);
    handle = -1;
    fileSize = position = 0;
    bufferOffset = bufferFill = 0;
    if (!buffer) buffer = AcquireWriteBuffer();
    if (!path) return;
    handle = diskfile::OpenRead(path);
    if (handle != -1) fileSize = ClampedSize(diskfile::Size(handle), path);
}

int FILE_ReadBinStream::Read(void* dst, int n) {
    int left = fileSize - position;
    if (n <= 0 || left <= 0 || !dst) return 0;
    if (n > left) n = left;
    uint8_t* out = static_cast<uint8_t*>(dst);
    int available = bufferFill - bufferOffset;
    if (available >= n) {
        std::memcpy(out, buffer + bufferOffset, static_cast<size_t>(n));
        bufferOffset += n;
        position += n;
        return n;
    }
    if (available > 0) {
        std::memcpy(out, buffer + bufferOffset, static_cast<size_t>(available));
        position += available;
        n -= available;
        out += available;
    } else {
        available = 0;
    }
    bufferOffset = bufferFill = 0;
    if (n > bufferSize) {
        int got = diskfile::Read(handle, out, n);
        position += got;
        return available + got;
    }
    bufferFill = diskfile::Read(handle, buffer, bufferSize);
    if (n > bufferFill) n = bufferFill;
    std::memcpy(out, buffer, static_cast<size_t>(n));
    bufferOffset = n;
    position += n;
    return available + n;
}

int FILE_ReadBinStream::Skip(int n) {
    int left = fileSize - position;
    if (n < 0 || n > left) n = left;
    if (n <= 0) return 0;
    const int skipped = n;
    if (bufferOffset + static_cast<long long>(n) <= bufferFill) {
        bufferOffset += n;
        position += n;
        return skipped;
    }
    int rest = bufferFill - bufferOffset;
    position += rest;
    n -= rest;
    bufferOffset = bufferFill = 0;
    if (n > bufferSize) {
        diskfile::Seek(handle, static_cast<int64_t>(position) + n);
    } else {
        bufferFill = diskfile::Read(handle, buffer, bufferSize);
        bufferOffset = n < bufferFill ? n : bufferFill;
    }
    position += n;
    return skipped;
}

void FILE_ReadBinStream::SetReadPos(int pos) {
    if (handle == -1) return;
    if (pos < 0) pos = 0;
    if (pos > fileSize) pos = fileSize;
    // Within the bytes buffered: only the offset moves.
    const long long bufferStart = static_cast<long long>(position) - bufferOffset;
    if (pos >= bufferStart && pos <= bufferStart + bufferFill) {
        bufferOffset = static_cast<int>(pos - bufferStart);
        position = pos;
        return;
    }
    bufferOffset = bufferFill = 0;
    diskfile::Seek(handle, pos);
    position = pos;
}

void FILE_ReadBinStream::Close() {
    ReleaseWriteBuffer(buffer);  // the same blocks as the writers use
    buffer = nullptr;
    if (handle != -1) diskfile::Close(handle);
    handle = -1;
    position = fileSize = 0;
    bufferOffset = bufferFill = 0;
}

// ---------------------------------------------------------------- FileReadBinStream

FileReadBinStream::FileReadBinStream(const char* path) { Open(path); }

FileReadBinStream::~FileReadBinStream() { Close(); }

void FileReadBinStream::Open(const char* path) {
    Close();
    handle = diskfile::OpenRead(path);
    if (handle != -1) fileSize = ClampedSize(diskfile::Size(handle), path);
}

int FileReadBinStream::Read(void* dst, int n) {
    int left = fileSize - position;
    if (handle == -1 || n <= 0 || left <= 0 || !dst) return 0;
    int got = diskfile::Read(handle, dst, n < left ? n : left);
    position += got;
    return got;
}

int FileReadBinStream::Skip(int n) {
    if (handle == -1) return 0;
    int left = fileSize - position;
    if (n < 0 || n > left) n = left;
    if (n <= 0) return 0;
    diskfile::Seek(handle, static_cast<int64_t>(position) + n);
    position += n;
    return n;
}

void FileReadBinStream::SetReadPos(int pos) {
    if (handle == -1) return;
    if (pos < 0) pos = 0;
    if (pos > fileSize) pos = fileSize;
    diskfile::Seek(handle, pos);
    position = pos;
}

void FileReadBinStream::Close() {
    if (handle != -1) diskfile::Close(handle);
    handle = -1;
    position = fileSize = 0;
}

// ---------------------------------------------------------------- FILE_WriteBinStream

FILE_WriteBinStream::FILE_WriteBinStream(const char* p, bool async) : asynchronous(async) {
    if (p) {
        path = p;
        if (path == "none") return;  // counts bytes only
        handle = diskfile::Create(p);
        if (handle == -1) FileWriteError().Set(2, p);
    } else {
        handle = CreateTempFile(tempPath, tempReady, tempFailed);
    }
    if (handle != -1) buffer = AcquireWriteBuffer();
}

FILE_WriteBinStream::~FILE_WriteBinStream() {
    Close();
    // A temporary file never moved onto a target is of no further use.
    if (tempReady) AsyncFileWrite(nullptr, 0, -1, tempPath.c_str(), nullptr);
}

void FILE_WriteBinStream::Emit(const void* data, int n) {
    if (asynchronous)
        AsyncFileWrite(data, n, handle, nullptr, nullptr);
    else
        WriteHandleNow(handle, data, n);
}

void FILE_WriteBinStream::Flush() {
    if (bufferFill > 0) {
        if (asynchronous) {
            // The full buffer itself goes to the writer; a recycled one takes its place.
            AsyncFileWriteBuffer(buffer, bufferFill, handle);
            buffer = nullptr;
        } else {
            WriteHandleNow(handle, buffer, bufferFill);
        }
    }
    bufferFill = 0;
}

void FILE_WriteBinStream::Write(const void* data, int n) {
    if (n <= 0) return;
    if (handle != -1 && data) {
        if (bufferFill + static_cast<long long>(n) >= bufferSize) Flush();
        if (n <= bufferSize) {
            if (!buffer) buffer = AcquireWriteBuffer();
            std::memcpy(buffer + bufferFill, data, static_cast<size_t>(n));
            bufferFill += n;
        } else {
            Emit(data, n);
        }
    }
    total = SaturatedAdd(total, n);
}

void FILE_WriteBinStream::Finish(const char* target) {
    const char* temp = tempReady ? tempPath.c_str() : nullptr;
    if (handle != -1) {
        Flush();
        if (asynchronous || target)
            AsyncFileWrite(nullptr, 0, handle, temp, target, durable);
        else
            CloseAndMoveNow(handle, temp, nullptr);
    } else if (target && temp) {
        AsyncFileWrite(nullptr, 0, -1, temp, target, durable);
    }
    if (target) tempReady = false;
    ReleaseWriteBuffer(buffer);
    buffer = nullptr;
    handle = -1;
    total = 0;
    bufferFill = 0;
}

void FILE_WriteBinStream::Close() { Finish(nullptr); }

void FILE_WriteBinStream::SaveAs(const char* target) {
    if (!path.empty() || !target || !*target) {
        // A stream given a path wrote its file directly: moving the temporary
        // file as well would put some other save's bytes over the target.
        Finish(nullptr);
        return;
    }
    if (tempFailed) {
        Finish(nullptr);
        FileWriteError().Set(2, target);  // nothing to move: the old target stays
        return;
    }
    Finish(target);
}

// ---------------------------------------------------------------- FileWriteBinStream

FileWriteBinStream::FileWriteBinStream(const char* path) {
    if (path) {
        handle = diskfile::Create(path);
        if (handle == -1) FileWriteError().Set(2, path);
        return;
    }
    handle = CreateTempFile(tempPath, tempReady, tempFailed);
}

FileWriteBinStream::~FileWriteBinStream() {
    Close();
    if (tempReady) CloseAndMoveNow(-1, tempPath.c_str(), nullptr);
}

void FileWriteBinStream::Write(const void* data, int n) {
    if (n <= 0) return;
    if (handle != -1 && data) WriteHandleNow(handle, data, n);
    total = SaturatedAdd(total, n);
}

void FileWriteBinStream::Close() {
    if (handle != -1) CloseAndMoveNow(handle, tempReady ? tempPath.c_str() : nullptr, nullptr);
    handle = -1;
    total = 0;
}

void FileWriteBinStream::SaveAs(const char* target) {
    if (!target || !*target || (!tempReady && !tempFailed)) {
        Close();
        return;
    }
    if (tempFailed) {
        Close();
        FileWriteError().Set(2, target);
        return;
    }
    CloseAndMoveNow(handle, tempPath.c_str(), target);
    tempReady = false;
    handle = -1;
    total = 0;
}

// ---------------------------------------------------------------- BinStreamCounter

void BinStreamCounter::Write(const void*, int n) {
    if (n > 0) count = SaturatedAdd(count, n);
}
