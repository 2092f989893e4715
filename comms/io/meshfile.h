#pragma once
// comms::cFile: the file stream that the mesh codec registry hands to a
// codec. A name and one stream, for reading or for writing.
//
// Reading goes through the buffered file reader; values past the end of the
// file read as 0. Writing goes to a temporary file beside the target, which
// Close moves over the target only when every byte was written, so that a
// failed save leaves the old file as it was.
//
// Every operation does nothing and answers 0, false or an empty text when the
// stream it needs is not open.

#include <cstdint>

#include "comms/core/str.h"

namespace comms {

class cFileReader;
class cFileWriter;

// True when the file can be opened for reading.
bool FileCanBeRead(const char* path);

class cFile {
public:
    cStr Name;  // the path given to Open

    cFile() = default;
    ~cFile() { Close(); }
    cFile(const cFile&) = delete;
    cFile& operator=(const cFile&) = delete;

    // Stores the path and opens it. False when it could not be opened (a file
    // to read that is missing or unreadable, a temporary file that could not
    // be created); a read stream of size 0 is kept open then.
    bool Open(const char* path, bool forWrite);
    // Closes the stream. A written file is moved over its target here; the
    // answer is false when the file could not be created or a write fell
    // short (the target is then left as it was). True for a read stream and
    // when nothing was open.
    bool Close();
    bool IsWriting() const { return writer != nullptr; }
    // Starts reading the same file again from its beginning.
    void Rewind();

    // Reads up to n bytes; answers n unless the end came first, then the
    // count really read.
    int Read(void* dst, int n);
    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDWord();
    float ReadFloat();
    // Clears out, skips separators, takes the characters up to the next
    // separator (which is consumed). At most n characters are consumed in
    // all. True when a token was read (also when n ran out), false at the end
    // of the file with nothing read.
    bool ReadToken(cStr& out, const char* separators, int n);

    // The bytes from the read position to the end of the file being read as
    // one read-only block, valid until Close (the file is mapped where the
    // system allows, else read into memory); the read position is at the end
    // afterwards. Null with size 0 when nothing is left to read.
    const char* ReadRest(int& size);

    void Write(const void* src, int n);
    void WriteText(const char* text);
    void WriteByte(uint8_t v);
    void WriteWord(uint16_t v);
    void WriteDWord(uint32_t v);
    void WriteFloat(float v);

    // The read position, else the bytes written; 0 when nothing is open.
    int Position();
    // The size of the file being read, else the bytes written.
    int Size();
    // True when no read stream is open or it has reached its end.
    bool AtEnd();

private:
    cFileReader* reader = nullptr;
    cFileWriter* writer = nullptr;
};

}  // namespace comms
