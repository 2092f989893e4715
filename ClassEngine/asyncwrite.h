#pragma once
// Asynchronous file writer and the file-write error record.
//
// Buffered writers hand full buffers, and finally the closing of their file and
// the move of a temporary file onto its target, to one background thread through
// a first-in, first-out queue, so saving never stalls the frame loop. Failures of
// every file writer end up in one global record that the frame step shows later.

#include <cstdint>
#include <mutex>
#include <string>

// One queued request. `data` is the writer's private copy (null for a
// close-and-move job); names are private zero-terminated copies or null.
struct AsyncWriteJob {
    uint8_t* data;
    int size;
    int handle;
    char* source;
    char* target;
    bool recycle;  // `data` is a write buffer that goes back to the recycled blocks
    bool sync;     // the moved file's data is forced to the disk before the move
};

// The buffer size of the buffered writer.
constexpr int kWriteBufferSize = 8388608;
// An 8 MiB stream buffer (writers and the buffered reader): a recycled block when one is free
// (its pages are already mapped, so filling it costs no page faults).
uint8_t* AcquireWriteBuffer();
// Gives a write buffer back (kept for reuse while few are kept, else freed).
void ReleaseWriteBuffer(uint8_t* block);
// Hands a write buffer over: n bytes of it are written to `handle` in call order
// with the other requests, then the block is recycled. The caller no longer owns
// it. Synchronous when `UseMulticoreForSaving` is off.
void AsyncFileWriteBuffer(uint8_t* block, int n, int handle);

// With `data`: writes `size` bytes of it to `handle` (copied before the call
// returns). Without: closes `handle` (when not -1) and then, when both names are
// given and differ, moves `source` onto `target` (with no handle and no target it
// removes `source`, see CloseAndMoveNow). Requests run in call order.
// When `UseMulticoreForSaving` is off everything happens at once, after the jobs
// queued earlier.
// Without `sync` a move does not first force the data to the disk: for files
// of this session only, which a crash makes worthless anyway.
void AsyncFileWrite(const void* data, int size, int handle, const char* source, const char* target,
                    bool sync = true);

// Returns when every queued job has been carried out; afterwards no writer thread
// runs. Safe from several threads.
void WaitForAsyncWrites();

// Body of the writer thread.
void AsyncFileWriterThread();

// Moves the temporary file `source` onto `target` in one step. On failure the
// target stays whole, `source` is removed, and the target's name is recorded
// with code 1 when the disk was full (a move across file systems copies), else 2.
// True on success.
bool MoveFileOntoTarget(const char* source, const char* target, bool sync = true);

// Closes `handle` (when not -1) at once and, when both names are given and differ,
// moves `source` onto `target`, unless a write to the handle failed or `source` was
// closed after a failed write: then the incomplete source is removed, the target
// kept, and code 1 recorded with the target's name. A failed close with only a
// source remembers that source as failed. With no handle and a source alone, the
// source is an abandoned temporary file and is removed.
void CloseAndMoveNow(int handle, const char* source, const char* target, bool sync = true);

// Writes n bytes to a handle at once; a short write records code 1 (name kept)
// and marks the handle, so that a later close-and-move of it moves nothing.
// Returns true when every byte was written.
bool WriteHandleNow(int handle, const void* data, int n);

// The file-write error record: code 0 none, 1 fewer bytes written than asked
// (shown as a full disk), 2 a file could not be created or a temporary file
// could not be moved onto its target. Written from any thread.
class FileWriteErrorRecord {
public:
    // Sets the code and, when `name` is not null, the name.
    void Set(int code, const char* name);
    int Code() const;
    std::string Name() const;
    // Reads and resets: returns the code and hands out the name (emptied here).
    int Take(std::string* name);

private:
    mutable std::mutex mutex_;
    int code_ = 0;
    std::string name_;
};

FileWriteErrorRecord& FileWriteError();

// Tells whether one save failed. Made before the save writes anything: it waits
// for earlier writes and sets aside an error of theirs that has not been shown
// yet. `Succeeded` waits for the save's own writes and answers whether any of
// them failed; after a good save the earlier error is put back, so that it
// neither hides this save's failure nor is lost.
class SaveErrorCheck {
public:
    SaveErrorCheck();
    bool Succeeded();

private:
    int earlier_ = 0;
    std::string earlierName_;
};

// The frame step's presentation: when a code is set, builds its text, resets the
// record and shows the text in a box captioned "File write error!", unless the
// name contains "Undo". Returns the text (empty when nothing was pending).
std::string PresentFileWriteError();
