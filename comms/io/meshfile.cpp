#include "comms/io/meshfile.h"

#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/diskfile.h"

namespace comms {

// The read side: the buffered file reader, and the whole file as one block
// once ReadRest asks for it.
class cFileReader {
public:
    explicit cFileReader(const char* path) : stream(path) {}
    ~cFileReader() {
        if (mapped) munmap(mapped, mappedLength);
    }

    // The first `length` bytes of the file at path mapped read-only; null
    // when the file is shorter or cannot be mapped.
    const char* Map(const char* path, int length) {
        if (mapped) return length <= int(mappedLength) ? static_cast<const char*>(mapped) : nullptr;
        const int handle = diskfile::OpenRead(path);
        if (handle == -1) return nullptr;
        void* view = MAP_FAILED;
        if (length > 0 && diskfile::Size(handle) >= length)
            view = mmap(nullptr, size_t(length), PROT_READ, MAP_PRIVATE | MAP_POPULATE, handle, 0);
        diskfile::Close(handle);
        if (view == MAP_FAILED) return nullptr;
        mapped = view;
        mappedLength = size_t(length);
        return static_cast<const char*>(mapped);
    }

    FILE_ReadBinStream stream;
    void* mapped = nullptr;
    size_t mappedLength = 0;
    std::vector<char> copy;
};

// The write side: a buffered writer into a temporary file beside the target.
class cFileWriter {
public:
    explicit cFileWriter(const char* target) : target_(target), temp_(std::string(target) + ".quiltemp") {
        handle_ = diskfile::Create(temp_.c_str());
        if (handle_ == -1) {
            FileWriteError().Set(2, target);
            failed_ = true;
        }
    }
    ~cFileWriter() { Finish(); }

    bool IsOpen() const { return handle_ != -1; }

    void Write(const void* data, int n) {
        if (n <= 0 || !data) return;
        total_ += n;
        if (handle_ == -1) return;
        const char* p = static_cast<const char*>(data);
        if (fill_ + n > kBufferSize) Flush();
        if (n >= kBufferSize) {
            Emit(p, n);
            return;
        }
        std::memcpy(buffer_ + fill_, p, size_t(n));
        fill_ += n;
    }

    int Total() const { return total_; }

    // Flushes and closes; moves the file over the target when every byte
    // reached the disk. True on success.
    bool Finish() {
        if (finished_) return !failed_;
        finished_ = true;
        if (handle_ == -1) return false;
        Flush();
        if (!diskfile::Close(handle_)) failed_ = true;
        handle_ = -1;
        if (failed_) {
            diskfile::Remove(temp_.c_str());
            FileWriteError().Set(1, target_.c_str());
            return false;
        }
        int code = 0;
        if (!diskfile::MoveOnto(temp_.c_str(), target_.c_str(), &code)) {
            diskfile::Remove(temp_.c_str());
            FileWriteError().Set(code ? code : 2, target_.c_str());
            failed_ = true;
            return false;
        }
        return true;
    }

private:
    static constexpr int kBufferSize = 1 << 20;

    void Flush() {
        if (fill_ > 0) Emit(buffer_, fill_);
        fill_ = 0;
    }
    void Emit(const char* data, int n) {
        if (handle_ == -1 || failed_) return;
        if (diskfile::Write(handle_, data, n) != n) failed_ = true;
    }

    std::string target_, temp_;
    int handle_ = -1;
    bool failed_ = false;
    bool finished_ = false;
    int total_ = 0;
    int fill_ = 0;
    char buffer_[kBufferSize];
};

bool FileCanBeRead(const char* path) {
    if (!path || !*path) return false;
    const int h = diskfile::OpenRead(path);
    if (h == -1) return false;
    diskfile::Close(h);
    return true;
}

bool cFile::Open(const char* path, bool forWrite) {
    Close();
    Name.Set(path ? path : "");
    if (!path || !*path) return false;
    if (forWrite) {
        writer = new cFileWriter(path);
        return writer->IsOpen();
    }
    reader = new cFileReader(path);
    return reader->stream.IsOpen();
}

bool cFile::Close() {
    bool ok = true;
    if (writer) {
        ok = writer->Finish();
        delete writer;
        writer = nullptr;
    }
    delete reader;
    reader = nullptr;
    return ok;
}

void cFile::Rewind() {
    if (reader) reader->stream.Open(Name.text);
}

int cFile::Read(void* dst, int n) {
    if (!reader || !dst || n <= 0) return 0;
    return reader->stream.Read(dst, n);
}

namespace {
template <class T>
T ReadLittle(cFile& f) {
    uint8_t b[sizeof(T)] = {};
    f.Read(b, int(sizeof(T)));
    T v = 0;
    for (size_t i = sizeof(T); i-- > 0;) v = T((v << 8) | b[i]);
    return v;
}
}  // namespace

uint8_t cFile::ReadByte() { return ReadLittle<uint8_t>(*this); }
uint16_t cFile::ReadWord() { return ReadLittle<uint16_t>(*this); }
uint32_t cFile::ReadDWord() { return ReadLittle<uint32_t>(*this); }

float cFile::ReadFloat() {
    const uint32_t bits = ReadDWord();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool cFile::ReadToken(cStr& out, const char* separators, int n) {
    out.Clear();
    if (!reader) return false;
    if (!separators) separators = "";
    bool any = false;
    char c;
    for (int used = 0; used < n; ++used) {
        if (reader->stream.Read(&c, 1) != 1) break;
        any = true;
        const bool separator = c != 0 && std::strchr(separators, c) != nullptr;
        if (separator) {
            if (out.length > 0) return true;
            continue;
        }
        out.AppendChars(c, 1);
    }
    return any && (out.length > 0 || n <= 0 || !AtEnd());
}

const char* cFile::ReadRest(int& size) {
    size = 0;
    if (!reader) return nullptr;
    const int from = reader->stream.ReadPos(), total = reader->stream.Size();
    if (from >= total) return nullptr;
    if (const char* whole = reader->Map(Name.text, total)) {
        reader->stream.Skip(total - from);
        size = total - from;
        return whole + from;
    }
    reader->copy.resize(size_t(total - from));
    size = reader->stream.Read(reader->copy.data(), total - from);
    return size > 0 ? reader->copy.data() : nullptr;
}

void cFile::Write(const void* src, int n) {
    if (writer) writer->Write(src, n);
}

void cFile::WriteText(const char* text) {
    if (text) Write(text, int(std::strlen(text)));
}

void cFile::WriteByte(uint8_t v) { Write(&v, 1); }

void cFile::WriteWord(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void cFile::WriteDWord(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void cFile::WriteFloat(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteDWord(bits);
}

int cFile::Position() {
    if (reader) return reader->stream.ReadPos();
    if (writer) return writer->Total();
    return 0;
}

int cFile::Size() {
    if (reader) return reader->stream.Size();
    if (writer) return writer->Total();
    return 0;
}

bool cFile::AtEnd() { return !reader || reader->stream.ReadPos() >= reader->stream.Size(); }

}  // namespace comms
