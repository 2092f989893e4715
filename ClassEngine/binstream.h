#pragma once
// Byte streams: the interface through which every binary file is written and read.
//
// Streams are local objects (or members) of their concrete class and are never
// deleted through a BinStream pointer; each concrete destructor calls Close.
// Multi-byte values are little-endian, byte for byte as they lie in memory.

#include <cstdint>
#include <string>

class BinStream {
public:
    // Appends n bytes at the write position.
    virtual void Write(const void* data, int n) = 0;
    // Copies up to n bytes from the read position; the number delivered.
    virtual int Read(void* data, int n) = 0;
    // Writers and the memory stream: commits the content to a file under `path`.
    virtual void SaveAs(const char* path) = 0;
    // Off for a file of this session only (an undo step): SaveAs then puts it
    // under its name without first forcing it to the disk.
    virtual void SetDurable(bool) {}
    // Readers and the memory stream: (re)loads from a file.
    virtual void Open(const char* path) = 0;
    // Bytes in the stream (file size for readers, bytes written for writers).
    virtual int Size() = 0;
    virtual void SetReadPos(int pos) = 0;
    virtual void SetWritePos(int pos) = 0;
    virtual int ReadPos() = 0;
    virtual int WritePos() = 0;
    // The memory stream's buffer; null for all others.
    virtual uint8_t* Data() = 0;
    // Releases file and buffer; the stream is empty afterwards.
    virtual void Close() = 0;

    // Typed helpers: the low 4, 2 or 1 bytes of v, little-endian.
    void WriteDWORD(int v);
    void WriteWORD(int v);
    void WriteBYTE(int v);
    // Bytes beyond the end of the stream read as 0.
    uint32_t ReadDWORD();
    uint16_t ReadWORD();
    uint8_t ReadBYTE();

protected:
    BinStream() = default;
    ~BinStream() = default;
};

// Reads one text line of at most maxLength bytes into buffer (which holds
// maxLength + 1). Line breaks before the text are skipped, so empty lines and
// the second byte of a CR LF pair never make a line of their own. 1 when a
// line ended at a break or filled the buffer (the byte after a full line stays
// for the next call); 0 at the end of the data (or a byte 0), with the last
// line's text, if any, in the buffer: handle the text before the result.
int ReadStreamLine(BinStream& stream, char* buffer, int maxLength);

// The file "tempfile.temp" in the user data folder; built once.
const char* GetTempFilePath();
// A temporary name of its own for one pathless writer: GetTempFilePath() with a
// process id and a counter appended, so that queued saves never share a file.
std::string NewTempFilePath();

// The two file readers: the writer-side operations do nothing; they add Skip.
// SetReadPos moves the read position as it does on the memory stream (clamped
// to the file), so that readers written against any stream can step over a
// refused record or go back to a record's start whatever they are reading.
class FileReaderStream : public BinStream {
public:
    void Write(const void*, int) override {}
    void SaveAs(const char*) override {}
    void SetWritePos(int) override {}
    int WritePos() override { return 0; }
    uint8_t* Data() override { return nullptr; }
    // Advances without copying; a negative count or one past the end stops at
    // the end. Answers the bytes skipped.
    virtual int Skip(int n) = 0;

protected:
    ~FileReaderStream() = default;
};

// The two file writers: the reader-side operations do nothing.
class FileWriterStream : public BinStream {
public:
    int Read(void*, int) override { return 0; }
    void Open(const char*) override {}
    void SetReadPos(int) override {}
    void SetWritePos(int) override {}
    int ReadPos() override { return 0; }
    uint8_t* Data() override { return nullptr; }

protected:
    ~FileWriterStream() = default;
};

class MemoryBinStream : public BinStream {
public:
    MemoryBinStream() = default;
    ~MemoryBinStream() { Close(); }
    MemoryBinStream(const MemoryBinStream&) = delete;
    MemoryBinStream& operator=(const MemoryBinStream&) = delete;

    void Write(const void* data, int n) override;
    int Read(void* data, int n) override;
    void SaveAs(const char* path) override;
    void SetDurable(bool on) override { durable = on; }
    void Open(const char* path) override;
    int Size() override { return size; }
    void SetReadPos(int pos) override { readPos = pos; }
    void SetWritePos(int pos) override { writePos = pos; }
    int ReadPos() override { return readPos; }
    int WritePos() override { return writePos; }
    uint8_t* Data() override { return data; }
    void Close() override;

    // Makes the block hold at least n bytes (growth in allocator size classes
    // while small, by half the capacity when large). False, the content
    // unchanged, when the allocator has no such block.
    bool Reserve(int n);
    int Capacity() const { return capacity; }
    // Wrapping sum of the little-endian 32-bit words from byte `from` to the end.
    int Checksum(int from) const;

private:
    uint8_t* data = nullptr;
    int size = 0;
    bool durable = true;
    int capacity = 0;
    int writePos = 0;
    int readPos = 0;
};

// Buffered file reader (8 MiB buffer). Its constructor first waits for the
// asynchronous writer, so files still being written are complete.
class FILE_ReadBinStream : public FileReaderStream {
public:
    explicit FILE_ReadBinStream(const char* path);
    ~FILE_ReadBinStream();
    FILE_ReadBinStream(const FILE_ReadBinStream&) = delete;
    FILE_ReadBinStream& operator=(const FILE_ReadBinStream&) = delete;

    int Read(void* data, int n) override;
    void Open(const char* path) override;
    int Size() override { return fileSize; }
    int ReadPos() override { return position; }
    void SetReadPos(int pos) override;
    void Close() override;
    int Skip(int n) override;

    bool IsOpen() const { return handle != -1; }

    static constexpr int kBufferSize = 8388608;

private:
    int handle = -1;
    int position = 0;
    int fileSize = 0;
    uint8_t* buffer = nullptr;
    int bufferSize = kBufferSize;
    int bufferOffset = 0;
    int bufferFill = 0;
};

// Unbuffered file reader.
class FileReadBinStream : public FileReaderStream {
public:
    explicit FileReadBinStream(const char* path);
    ~FileReadBinStream();
    FileReadBinStream(const FileReadBinStream&) = delete;
    FileReadBinStream& operator=(const FileReadBinStream&) = delete;

    int Read(void* data, int n) override;
    void Open(const char* path) override;
    int Size() override { return fileSize; }
    int ReadPos() override { return position; }
    void SetReadPos(int pos) override;
    void Close() override;
    int Skip(int n) override;

    bool IsOpen() const { return handle != -1; }

private:
    int handle = -1;
    int position = 0;
    int fileSize = 0;
};

// Buffered file writer (8 MiB buffer), optionally handing its buffers to the
// asynchronous writer. Without a path it writes a temporary file of its own that
// SaveAs moves onto the target; the path "none" only counts bytes.
class FILE_WriteBinStream : public FileWriterStream {
public:
    FILE_WriteBinStream(const char* path, bool asynchronous);
    ~FILE_WriteBinStream();
    FILE_WriteBinStream(const FILE_WriteBinStream&) = delete;
    FILE_WriteBinStream& operator=(const FILE_WriteBinStream&) = delete;

    void Write(const void* data, int n) override;
    // Pathless stream: closes it and moves its temporary file onto `path` after
    // its writes (nothing is moved when the temporary file failed). A stream given
    // a path is finished by Close alone.
    void SaveAs(const char* path) override;
    int Size() override { return total; }
    int WritePos() override { return total; }
    void Close() override;

    bool IsOpen() const { return handle != -1; }
    void SetDurable(bool on) override { durable = on; }
    // The path given at construction (empty for the temporary file).
    const std::string& Path() const { return path; }

    static constexpr int kBufferSize = 8388608;  // the writer's kWriteBufferSize

private:
    void Flush();
    void Emit(const void* data, int n);
    // Flushes, then closes the file (moving the temporary file onto `target`
    // when one is given) and empties the stream.
    void Finish(const char* target);

    int handle = -1;
    int total = 0;
    bool asynchronous = false;
    uint8_t* buffer = nullptr;
    int bufferSize = kBufferSize;
    int bufferFill = 0;
    std::string path;
    std::string tempPath;    // the temporary file of a pathless stream
    bool tempReady = false;   // the temporary file was created and awaits SaveAs
    bool tempFailed = false;  // the temporary file could not be created
    bool durable = true;      // SaveAs forces the data to the disk before the move
};

// Unbuffered file writer. Without a path it writes a temporary file of its own,
// which SaveAs moves onto the target at once.
class FileWriteBinStream : public FileWriterStream {
public:
    explicit FileWriteBinStream(const char* path);
    ~FileWriteBinStream();
    FileWriteBinStream(const FileWriteBinStream&) = delete;
    FileWriteBinStream& operator=(const FileWriteBinStream&) = delete;

    void Write(const void* data, int n) override;
    void SaveAs(const char* path) override;
    int Size() override { return total; }
    int WritePos() override { return total; }
    void Close() override;

    bool IsOpen() const { return handle != -1; }

private:
    int handle = -1;
    int total = 0;
    std::string tempPath;
    bool tempReady = false;   // the temporary file was created and awaits SaveAs
    bool tempFailed = false;  // the temporary file could not be created
};

// Counts the bytes written and stores nothing.
class BinStreamCounter : public BinStream {
public:
    BinStreamCounter() = default;
    ~BinStreamCounter() = default;

    void Write(const void*, int n) override;
    int Read(void*, int n) override { return n; }
    void SaveAs(const char*) override {}
    void Open(const char*) override {}
    int Size() override { return count; }
    void SetReadPos(int) override {}
    void SetWritePos(int) override {}
    int ReadPos() override { return 0; }
    int WritePos() override { return count; }
    uint8_t* Data() override { return nullptr; }
    void Close() override { count = 0; }

private:
    int count = 0;
};
