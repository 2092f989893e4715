#pragma once
// The binary object record: the compact form of a reflected object in which only
// the members that differ from their reset values are stored, each under its
// position in the class's member table (see BaseClass::WriteBinary/ReadBinary).
//
// Records come from scene and undo files, so the reader treats them as hostile:
// a record that cannot be read (an unknown element class, an index outside a
// member table, a count or string longer than the stream, nesting too deep)
// stops the whole read with one log line.

class BinStream;
class Enumerator;
struct DString;

// String form: 0-253 inline, 254 + 16-bit length, 255 + 16-bit dictionary entry
// (65535 the empty text). Texts longer than 65535 bytes are cut there.
void WriteBinaryString(BinStream* stream, const char* text, int length, Enumerator* dictionary);
// False when the read has failed (the text is then empty).
bool ReadBinaryString(BinStream* stream, DString* out, Enumerator* dictionary);

// Marks the current read as failed; logs the reason once per read.
void FailBinaryRead(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True once the current (or, after it returned, the last) read has failed.
bool BinaryReadFailed();
// Bytes left in a stream.
int BinaryBytesLeft(BinStream* stream);

// Brackets one nested read: the outermost scope starts a fresh read; nesting is
// bounded.
class BinaryReadScope {
public:
    BinaryReadScope();
    ~BinaryReadScope();
    BinaryReadScope(const BinaryReadScope&) = delete;
    BinaryReadScope& operator=(const BinaryReadScope&) = delete;
};

constexpr int kMaxBinaryNesting = 64;
