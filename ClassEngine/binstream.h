#pragma once
// BinStream: the byte-stream interface through which binary files are written
// and read. Multi-byte values are little-endian, byte for byte as in memory.
// Streams are local objects of their concrete class and are never deleted
// through this interface.

#include <cstdint>

class BinStream {
public:
    virtual void Write(const void* data, int n) = 0;
    virtual int Read(void* data, int n) = 0;
    virtual void SaveAs(const char* path) = 0;
    virtual void Open(const char* path) = 0;
    virtual int Size() = 0;
    virtual void SetReadPos(int pos) = 0;
    virtual void SetWritePos(int pos) = 0;
    virtual int ReadPos() = 0;
    virtual int WritePos() = 0;
    virtual uint8_t* Data() = 0;
    virtual void Close() = 0;

    void WriteDWORD(int v) { WriteLE(static_cast<uint32_t>(v), 4); }
    void WriteWORD(int v) { WriteLE(static_cast<uint32_t>(v), 2); }
    void WriteBYTE(int v) { WriteLE(static_cast<uint32_t>(v), 1); }
    uint32_t ReadDWORD() { return ReadLE(4); }
    uint16_t ReadWORD() { return static_cast<uint16_t>(ReadLE(2)); }
    uint8_t ReadBYTE() { return static_cast<uint8_t>(ReadLE(1)); }

protected:
    ~BinStream() = default;

private:
    void WriteLE(uint32_t v, int n) {
        uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
        Write(b, n);
    }
    uint32_t ReadLE(int n) {
        uint8_t b[4] = {0, 0, 0, 0};
        Read(b, n);
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
};
